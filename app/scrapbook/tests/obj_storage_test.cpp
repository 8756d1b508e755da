// The object storage cache over real family files: open counts, the idle list's bound, creation
// on first use, forgetting and closing a file; and the retried write.
#include "app/scrapbook/obj_storage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/scrapbook/attach_data.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"

namespace {

class ObjStgTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    ObjStg_InitCache();
    file_ = Create("objects.gvx");
  }
  void TearDown() override {
    ObjStg_CloseFile(file_);
    ObjStg_FreeCache();
    set_message_box_answerer(nullptr);
    ObjectFileTest::TearDown();
  }
  FileId NewObject() { return ObjStore_NextFileId(file_, kFileIdForStorage); }
};

TEST_F(ObjStgTest, OpenTwiceSharesOneStorageUntilTheLastClose) {
  const FileId id = NewObject();
  IStorage* first = ObjStg_Open(file_, id);
  IStorage* second = ObjStg_Open(file_, id);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ObjStg_OpenCount(file_, id), 2);
  ObjStg_Close(file_, id, first);
  EXPECT_EQ(ObjStg_Counts().in_use, 1);
  ObjStg_Close(file_, id, second);
  EXPECT_EQ(ObjStg_Counts().in_use, 0);
  EXPECT_EQ(ObjStg_Counts().idle, 1);
  // Idle, it comes back from the cache: the same storage, no new entry.
  EXPECT_EQ(ObjStg_Open(file_, id), first);
  EXPECT_EQ(ObjStg_Counts().entries, 1);
  ObjStg_Close(file_, id, first);
}

TEST_F(ObjStgTest, AFullIdleListReleasesTheLongestIdleStorage) {
  ObjStg_SetCacheSize(1);
  const FileId a = NewObject(), b = NewObject();
  IStorage* sa = ObjStg_Open(file_, a);
  IStorage* sb = ObjStg_Open(file_, b);
  ObjStg_Close(file_, a, sa);
  EXPECT_EQ(ObjStg_OpenCount(file_, a), 0);
  ObjStg_Close(file_, b, sb);
  EXPECT_EQ(ObjStg_OpenCount(file_, a), -1);  // released for b
  EXPECT_EQ(ObjStg_OpenCount(file_, b), 0);
  const ObjStgCounts counts = ObjStg_Counts();
  EXPECT_EQ(counts.idle, 1);
  EXPECT_EQ(counts.free, 1);
  ObjStg_Forget(file_, b);
  EXPECT_EQ(ObjStg_Counts().entries, 0);  // nothing left: the array went
}

TEST_F(ObjStgTest, ClosingTheFileReleasesEveryEntryInUseOrIdle) {
  const FileId a = NewObject(), b = NewObject();
  IStorage* sa = ObjStg_Open(file_, a);
  IStorage* sb = ObjStg_Open(file_, b);
  ObjStg_Close(file_, b, sb);
  ObjStg_Forget(file_, a);  // in use: stays
  EXPECT_EQ(ObjStg_OpenCount(file_, a), 1);
  ObjStg_CloseFile(file_);
  EXPECT_EQ(ObjStg_OpenCount(file_, a), -1);
  EXPECT_EQ(ObjStg_OpenCount(file_, b), -1);
  EXPECT_EQ(ObjStg_Counts().entries, 0);
  (void)sa;
}

TEST_F(ObjStgTest, AFirstStreamCreatesTheSubStorageAndAnEmptyReadKeepsTheBuffer) {
  const std::uint32_t attachment = Attch_New(file_, 0);
  Attch_SetObj(file_, attachment, ATTCH_OBJ, NewObject());
  AttchData record;
  record.fill(0xAB);
  Attch_ReadData(file_, attachment, &record);
  EXPECT_EQ(record[0], 0xAB);
  EXPECT_EQ(record[801], 0xAB);
  AttchData_Init(file_, attachment, 3, &record);
  Attch_WriteData(file_, attachment, &record);
  AttchData back{};
  Attch_ReadData(file_, attachment, &back);
  EXPECT_EQ(back, record);
}

// A stream whose first writes fail, over a real one.
class FailingStream final : public IStream {
 public:
  FailingStream(IStream* inner, int failures) : inner_(inner), failures_(failures) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Read(void* b, ULONG n, ULONG* r) override { return inner_->Read(b, n, r); }
  HRESULT Write(const void* b, ULONG n, ULONG* w) override {
    if (failures_ > 0) {
      --failures_;
      // Half the bytes went out before the failure.
      inner_->Write(b, n / 2, nullptr);
      return STG_E_MEDIUMFULL;
    }
    return inner_->Write(b, n, w);
  }
  HRESULT Seek(LARGE_INTEGER m, DWORD o, ULARGE_INTEGER* p) override {
    return inner_->Seek(m, o, p);
  }
  HRESULT SetSize(ULARGE_INTEGER s) override { return inner_->SetSize(s); }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT Commit(DWORD f) override { return inner_->Commit(f); }
  HRESULT Revert() override { return inner_->Revert(); }
  HRESULT Stat(STATSTG* s, DWORD f) override { return inner_->Stat(s, f); }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  IStream* inner_;
  int failures_;
};

TEST_F(ObjStgTest, ARetriedWriteStartsWhereTheFailedOneDid) {
  const FileId id = NewObject();
  IStorage* storage = ObjStg_Open(file_, id);
  IStream* stream = ObjStg_OpenStream(file_, id, storage, kObjDataStream);
  const unsigned char head[4] = {1, 2, 3, 4};
  ObjStream_Write(stream, head, 4, nullptr);
  int asked = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++asked;
    return IDRETRY;
  });
  FailingStream failing(stream, 1);
  std::vector<unsigned char> body(802, 0x5A);
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { ObjStream_Write(&failing, body.data(), 802, nullptr); }), 0);
  EXPECT_EQ(asked, 1);
  std::uint64_t end = 0;
  ObjStream_Seek(stream, 0, STREAM_SEEK_END, &end);
  EXPECT_EQ(end, 806u);
  // Cancel ends the retries with the error for the caller's frame.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; });
  FailingStream always(stream, 1000);
  ErrorFrame second;
  EXPECT_EQ(second.Run([&] { ObjStream_Write(&always, body.data(), 802, nullptr); }),
            kErrObjStreamWrite);
  ErrorClear();
  ObjStg_CloseStream(file_, id, storage, kObjDataStream, stream);
  ObjStg_Close(file_, id, storage);
}

}  // namespace
