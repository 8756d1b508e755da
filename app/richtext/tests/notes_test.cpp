// Note streams: their bytes as an independent reader sees them, the code page on the way in and
// out, loads bounded by the caller's buffer whatever the stream holds, copies, and a read-only
// file left as it was.
#include "app/richtext/notes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/storage/file_system.h"
#include "platform/win/child_process.h"

namespace {

class NotesTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    path_ = Path("notes.gvx");
    file_ = DB_CreateDefault(path_.c_str());
    ASSERT_NE(file_, nullptr);
    id_ = Ind_Create(file_);
  }
  void TearDown() override {
    if (file_ != nullptr) DB_Close(file_);
    FamilyFileTest::TearDown();
  }
  FileId NoteId() { return Attch_GetObj(file_, Notes_IndAttachment(file_, id_), ATTCH_OBJ); }

  // The bytes of a root stream as python3-olefile reads them, in hex; "missing" when absent.
  std::string StreamBytes(const std::u16string& name) {
    const std::string out = path_ + ".bytes";
    const char* script = R"(
import sys, olefile
o = olefile.OleFileIO(sys.argv[1])
n = sys.argv[2]
open(sys.argv[3], "w").write(o.openstream(n).read().hex() if o.exists(n) else "missing")
)";
    const std::string narrow(name.begin(), name.end());
    const int rc = run_program_and_wait(
        "/usr/bin/python3", {"/usr/bin/python3", "-c", script, path_, narrow, out}, 60000);
    if (rc != 0) return "reader failed";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string path_;
  FamilyFile* file_ = nullptr;
  std::uint32_t id_ = 0;
};

TEST_F(NotesTest, AStreamHoldsTwoBytesACharacterAndNothingElse) {
  Notes_SetIndText(file_, id_, u"abc");
  const FileId id = NoteId();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Attch_GetType(file_, Notes_IndAttachment(file_, id_), ATTCH_TYPE), kAttchTypeNote);
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(id)), "610062006300");
  // A shorter text over a longer one leaves the shorter length.
  Notes_SetIndText(file_, id_, u"abcdefgh");
  Notes_SetIndText(file_, id_, u"z");
  EXPECT_EQ(Notes_GetSize(file_, id), 2u);
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(id)), "7a00");
}

TEST_F(NotesTest, TextsPassThroughTheCodePageBothWays) {
  // 233 is the same character in both; 0x80 is the euro sign, U+20AC, in the code page.
  char16_t wide[8];
  Text_NarrowToWide("\xE9\x80\r\n", wide);
  EXPECT_EQ(std::u16string(wide), u"\u00E9\u20AC\r\n");
  Notes_SetIndText(file_, id_, wide);
  DB_Commit(file_);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(NoteId())), "e900ac200d000a00");
  char16_t back[kNoteBufferUnits];
  EXPECT_EQ(Notes_GetIndText(file_, id_, back, kNoteBufferUnits), 4u);
  char narrow[8];
  Text_WideToNarrow(back, narrow);
  EXPECT_STREQ(narrow, "\xE9\x80\r\n");
}

TEST_F(NotesTest, ALoadNeverWritesPastTheBufferHoweverLongTheStreamIs) {
  Notes_SetIndText(file_, id_, u"x");
  const FileId id = NoteId();
  // A stream longer than any note may be, as a damaged or foreign file can hold.
  IStream* stream = Stream_Open(file_, ObjStore_StreamName(id).c_str());
  ASSERT_NE(stream, nullptr);
  const std::vector<unsigned char> bytes(2 * 70000, 'q');
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
  stream->Release();
  EXPECT_EQ(Notes_GetSize(file_, id), 140000u);
  std::vector<char16_t> big(kNoteBufferUnits + 100, u'#');
  EXPECT_EQ(Notes_Load(file_, id, big.data(), kNoteBufferUnits), kNoteMaxChars);
  EXPECT_EQ(big[kNoteMaxChars], 0);
  EXPECT_EQ(big[kNoteMaxChars + 1], u'#');
  char16_t small[10];
  EXPECT_EQ(Notes_Load(file_, id, small, 10), 9u);
  EXPECT_EQ(small[9], 0);
  // No text, or no stream: empty.
  EXPECT_EQ(Notes_Load(file_, 0, small, 10), 0u);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(Notes_Load(file_, id + 1000, small, 10), 0u);
  EXPECT_EQ(Notes_GetSize(file_, id + 1000), 0u);
}

TEST_F(NotesTest, ACopyIsANewAttachmentWithItsOwnStream) {
  Notes_SetIndText(file_, id_, u"Born at sea.");
  const std::uint32_t other = Ind_Create(file_);
  const std::uint32_t copy = Notes_Copy(file_, Notes_IndAttachment(file_, id_), other);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(Attch_GetObj(file_, copy, ATTCH_OBJ), NoteId());
  char16_t text[32];
  EXPECT_EQ(Notes_Load(file_, Attch_GetObj(file_, copy, ATTCH_OBJ), text, 32), 12u);
  EXPECT_EQ(std::u16string(text), u"Born at sea.");
  // An attachment without text gives nothing.
  const std::uint32_t empty = Attch_New(file_, id_);
  EXPECT_EQ(Notes_Copy(file_, empty, other), 0u);
}

// Refuses writes to one path, as a file the user may only read does (whoever runs the test).
class RefusingFileSystem : public gvx::storage::FileSystem {
 public:
  explicit RefusingFileSystem(std::string path) : path_(std::move(path)) {}
  gvx::storage::FsStatus Open(const std::string& path, gvx::storage::OpenAccess access,
                              gvx::storage::OpenDisposition disposition,
                              std::unique_ptr<gvx::storage::File>* file) override {
    if (path == path_ && access == gvx::storage::OpenAccess::kReadWrite) {
      return gvx::storage::FsStatus::kAccessDenied;
    }
    return base()->Open(path, access, disposition, file);
  }
  gvx::storage::FsStatus Remove(const std::string& path) override {
    return path == path_ ? gvx::storage::FsStatus::kAccessDenied : base()->Remove(path);
  }
  gvx::storage::FsStatus Rename(const std::string& from, const std::string& to) override {
    return to == path_ || from == path_ ? gvx::storage::FsStatus::kAccessDenied
                                        : base()->Rename(from, to);
  }
  gvx::storage::FsStatus SyncDir(const std::string& dir) override { return base()->SyncDir(dir); }
  gvx::storage::FsStatus Exists(const std::string& path, bool* exists) override {
    return base()->Exists(path, exists);
  }

 private:
  static gvx::storage::FileSystem* base() { return gvx::storage::PosixFileSystem(); }
  std::string path_;
};

TEST_F(NotesTest, AReadOnlyFileKeepsItsNotes) {
  Notes_SetIndText(file_, id_, u"kept");
  const FileId id = NoteId();
  DB_Close(file_);
  RefusingFileSystem refusing(path_);
  DB_SetFileSystem(&refusing);
  file_ = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(file_, nullptr);
  ASSERT_TRUE(DB_IsReadOnly(file_));
  Notes_Save(file_, id, u"changed");
  char16_t text[16];
  Notes_Load(file_, id, text, 16);
  EXPECT_EQ(std::u16string(text), u"kept");
  DB_Close(file_);
  file_ = nullptr;
  DB_SetFileSystem(nullptr);
  EXPECT_EQ(StreamBytes(ObjStore_StreamName(id)), "6b00650070007400");
}

TEST_F(NotesTest, ATextFileGetsTheNoteWithoutATerminator) {
  const std::string out = Path("note.txt");
  Notes_WriteTextFile(out.c_str(), "line one\r\nline two");
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "line one\r\nline two");
}

}  // namespace
