// The storage calls as the store uses them: creating and opening, streams, storages, names,
// enumeration, copying, class ids, sharing, and the byte-array backend.
#include "platform/storage/storage.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/storage/file_system.h"
#include "support/storage_helpers.h"

namespace gvx::storage::testing {
namespace {

namespace stdfs = std::filesystem;

// Checks the storage calls by their exact results and by the content found afterwards. Most tests
// share a fixture that holds one root on a memory file system; the posix fixture uses real files
// in a directory of its own, for locks between openers and errors from the system; the last test
// limits the space available. Changes made through a root last only once Commit has succeeded, so
// tests commit, release the root and open again to see what was kept. Interfaces are counted by
// hand: what a test opens or creates it also releases, and a fixture root released early is set to
// null.
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_DENY_WRITE;
// The same id as the text {00025700-0000-0000-C000-000000000046} parsed further down; the last two
// groups of the text fill the eight-byte array.
constexpr CLSID kFamilyClass = {0x00025700, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_ = NewMemoryFileSystem();
    ASSERT_EQ(StgCreateDocfileOn(fs_.get(), "f.cfb", kRW, &root_), S_OK);
  }
  void TearDown() override {
    // Runs before fs_ is destroyed, so the root never outlives its file system. A test that
    // releases root_ itself must null it, or it would be released twice here.
    if (root_) root_->Release();
  }
  // Releases without committing, so whatever was not committed before the call is gone from the
  // storage that comes back.
  void Reopen(DWORD mode = kRW) {
    if (root_) root_->Release();
    root_ = nullptr;
    ASSERT_EQ(StgOpenStorageOn(fs_.get(), "f.cfb", mode, &root_), S_OK);
  }
  // The caller owns the returned stream and must release it before opening the same name again.
  // With create set, STGM_CREATE replaces a stream already there; without it, the stream must
  // exist.
  IStream* Stream(const std::string& name, bool create = true) {
    IStream* s = nullptr;
    HRESULT hr = create ? root_->CreateStream(U16(name).c_str(), kRW | STGM_CREATE, 0, 0, &s)
                        : root_->OpenStream(U16(name).c_str(), nullptr, kRW, 0, &s);
    EXPECT_EQ(hr, S_OK) << name;
    return s;
  }
  std::unique_ptr<FileSystem> fs_;
  IStorage* root_ = nullptr;
};

TEST_F(StorageTest, CreateNeverReplacesUnlessAsked) {
  ASSERT_EQ(PutStream(root_, "KEEP", "kept"), S_OK);
  ASSERT_EQ(root_->Commit(STGC_OVERWRITE), S_OK);
  root_->Release();
  root_ = nullptr;
  IStorage* other = nullptr;
  // Without STGM_CREATE an existing file is refused and the out pointer stays null. The reopen
  // below shows that the refusal left the committed stream in place.
  EXPECT_EQ(StgCreateDocfileOn(fs_.get(), "f.cfb", kRW, &other), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(other, nullptr);
  Reopen();
  std::string bytes;
  EXPECT_EQ(GetStream(root_, "KEEP", &bytes), S_OK);
  root_->Release();
  root_ = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(fs_.get(), "f.cfb", kRW | STGM_CREATE, &root_), S_OK);
  // STGM_CREATE started an empty storage, so the old stream is gone.
  EXPECT_EQ(GetStream(root_, "KEEP", &bytes), STG_E_FILENOTFOUND);
}

TEST_F(StorageTest, StreamSizesAcrossTheMiniCutoffKeepTheirBytes) {
  // Each row grows or shrinks one stream through SetSize and Write; the kept prefix must
  // survive the moves between mini sectors and regular sectors, and growth reads as zeros.
  struct Row {
    std::size_t first, second;
  };
  // The pairs 4095 to 4096 and back cross the cutoff by one byte in each direction, and 64 to 65
  // needs a second 64-byte mini sector. The others cross it by a wide margin, go to or from empty,
  // or stay on one side.
  const Row rows[] = {{0, 10},      {10, 4095}, {4095, 4096}, {4096, 4095}, {100, 100000},
                      {100000, 64}, {5000, 0},  {0, 5000},    {64, 65},     {70000, 70001}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.first << " -> " << r.second);
    const std::string name = "S" + std::to_string(n++);
    // n has already been incremented, so S0 is filled with seed 1, S1 with seed 2, and each row
    // has its own bytes.
    const std::string start = Pattern(r.first, n);
    ASSERT_EQ(PutStream(root_, name, start), S_OK);
    IStream* s = Stream(name, false);
    ASSERT_EQ(s->SetSize(r.second), S_OK);
    s->Release();
    // For 10 to 4095 this is the 10 pattern bytes followed by 4085 zeros; for 100000 to 64 it is
    // the first 64 bytes alone.
    std::string want = start.substr(0, std::min(r.first, r.second));
    want.resize(r.second, '\0');
    std::string got;
    ASSERT_EQ(GetStream(root_, name, &got), S_OK);
    EXPECT_EQ(got, want);
  }
  Reopen(kRO);  // nothing was committed after creation
  std::string got;
  EXPECT_EQ(GetStream(root_, "S0", &got), STG_E_FILENOTFOUND);
}

TEST_F(StorageTest, SeekReadWriteAndStat) {
  IStream* s = Stream("GENERAL.DB");
  ULARGE_INTEGER pos = 0;
  ULONG n = 0;
  // Writing past the end leaves zeros in the gap.
  ASSERT_EQ(s->Seek(5000, STREAM_SEEK_SET, &pos), S_OK);
  // Three bytes at 5000 make the size 5003, which the seek from the end and the Stat below rely
  // on.
  ASSERT_EQ(s->Write("abc", 3, &n), S_OK);
  EXPECT_EQ(n, 3u);
  // 5003 - 6 = 4997, three bytes before the written text, so the read covers the end of the gap as
  // well.
  ASSERT_EQ(s->Seek(-6, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 4997u);
  char buf[16] = {};
  // Asking for 16 bytes with 6 left is not an error: the call succeeds and the count tells how
  // many came.
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  EXPECT_EQ(n, 6u);
  // The length is given because the literal starts with zero bytes and would otherwise make an
  // empty string.
  EXPECT_EQ(std::string(buf, 6), std::string("\0\0\0abc", 6));
  // Reading at the end gives nothing and succeeds; seeking before the start fails.
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  // 7 is none of the three seek origins.
  EXPECT_EQ(s->Seek(0, 7, &pos), STG_E_INVALIDFUNCTION);
  STATSTG st;
  ASSERT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.type, STGTY_STREAM);
  EXPECT_EQ(st.cbSize, 5003u);
  EXPECT_EQ(std::u16string(st.pwcsName), u"GENERAL.DB");
  // Stat with the default flag allocates the name, and the caller frees it.
  CoTaskMemFree(st.pwcsName);
  s->Release();
}

TEST_F(StorageTest, StreamCopyToMovesOnePageBetweenPositions) {
  // The commit's spill copy: 4096 bytes from one stream's slot to another stream's page.
  ASSERT_EQ(PutStream(root_, "SPILLLIST.DB", Pattern(3 * 4096, 1)), S_OK);
  ASSERT_EQ(PutStream(root_, "AUX.DB", Pattern(8 * 4096, 2)), S_OK);
  IStream* from = Stream("SPILLLIST.DB", false);
  IStream* to = Stream("AUX.DB", false);
  // Slot 2 is the last of the three pages in the source, and page 5 lies inside the target, so
  // pages before and after it must stay as they were.
  ASSERT_EQ(from->Seek(2 * 4096, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(to->Seek(5 * 4096, STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER read = 0, written = 0;
  // The copy starts at the current position of each stream, which is why both were moved first.
  ASSERT_EQ(from->CopyTo(to, 4096, &read, &written), S_OK);
  EXPECT_EQ(read, 4096u);
  EXPECT_EQ(written, 4096u);
  from->Release();
  to->Release();
  std::string aux;
  ASSERT_EQ(GetStream(root_, "AUX.DB", &aux), S_OK);
  std::string want = Pattern(8 * 4096, 2);
  // Bytes 20480 to 24575 are replaced by the last 4096 of the 12288 source bytes; everything else
  // keeps its own pattern.
  want.replace(5 * 4096, 4096, Pattern(3 * 4096, 1).substr(2 * 4096));
  EXPECT_EQ(aux, want);
}

TEST_F(StorageTest, ElementsByNameEnumerateDestroyRename) {
  IStorage* sub = nullptr;
  ASSERT_EQ(root_->CreateStorage(u"F800000000000.FIN", kRW, 0, 0, &sub), S_OK);
  // The name starts with the control character 3. The hex escape ends there because O is not a hex
  // digit; a letter from A to F would be taken into it.
  ASSERT_EQ(PutStream(sub, "\x03OBJDATA.DB", "data"), S_OK);
  sub->Release();
  // Each stream holds its own name, so a lookup or rename that reached the wrong entry would show
  // in the content.
  for (const char* n : {"IND.DB", "AUX.DB", "GENERAL.DB", "NAME.NDX", "CHUNK00000"})
    ASSERT_EQ(PutStream(root_, n, n), S_OK);
  // Names compare without regard to case; the enumeration is in the directory's order.
  std::string bytes;
  EXPECT_EQ(GetStream(root_, "general.db", &bytes), S_OK);
  EXPECT_EQ(bytes, "GENERAL.DB");
  IEnumSTATSTG* e = nullptr;
  ASSERT_EQ(root_->EnumElements(0, nullptr, 0, &e), S_OK);
  STATSTG st[8];
  ULONG got = 0;
  // Six elements answer a request for eight, so the result is S_FALSE and got gives the number of
  // entries that are filled.
  EXPECT_EQ(e->Next(8, st, &got), S_FALSE);
  std::vector<std::string> names;
  for (ULONG i = 0; i < got; ++i) {
    names.push_back(Narrow(st[i].pwcsName) + (st[i].type == STGTY_STORAGE ? "/" : ""));
    CoTaskMemFree(st[i].pwcsName);
  }
  e->Release();
  // The directory orders by length first and by characters second: six letters, then eight, then
  // ten, with the 17-letter storage last although F comes before G. The slash is added by the loop
  // above.
  EXPECT_EQ(names, (std::vector<std::string>{"AUX.DB", "IND.DB", "NAME.NDX", "CHUNK00000",
                                             "GENERAL.DB", "F800000000000.FIN/"}));

  // Differs from AUX.DB only in case, so the target name counts as taken.
  EXPECT_EQ(root_->RenameElement(u"IND.DB", u"aux.db"), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(root_->RenameElement(u"MISSING", u"X"), STG_E_FILENOTFOUND);
  ASSERT_EQ(root_->RenameElement(u"IND.DB", u"ind.db"), S_OK);  // a change of case only
  // One call removes the storage together with the stream inside it.
  ASSERT_EQ(root_->DestroyElement(u"F800000000000.FIN"), S_OK);
  EXPECT_EQ(root_->DestroyElement(u"F800000000000.FIN"), STG_E_FILENOTFOUND);
  ASSERT_EQ(root_->Commit(STGC_OVERWRITE), S_OK);
  Reopen(kRO);
  Tree tree;
  ASSERT_EQ(DumpTree(root_, &tree), S_OK);
  // The renamed stream appears under its new spelling and still holds the text written under the
  // old one.
  EXPECT_EQ(tree, (Tree{{"AUX.DB", "AUX.DB"},
                        {"ind.db", "IND.DB"},
                        {"NAME.NDX", "NAME.NDX"},
                        {"CHUNK00000", "CHUNK00000"},
                        {"GENERAL.DB", "GENERAL.DB"}}));
}

TEST_F(StorageTest, BadNamesAndFlags) {
  IStream* s = nullptr;
  // One character over the limit: a directory entry has room for 31 and a terminator.
  const std::u16string too_long(32, u'A');
  // An empty name, one that is too long, and one name for each of the four forbidden characters.
  for (const char16_t* bad : {u"", too_long.c_str(), u"a/b", u"a\\b", u"a:b", u"a!b"})
    EXPECT_EQ(root_->CreateStream(bad, kRW, 0, 0, &s), STG_E_INVALIDNAME);
  EXPECT_EQ(root_->CreateStream(nullptr, kRW, 0, 0, &s), STG_E_INVALIDPOINTER);
  // The access mode is a value, not a set of bits to combine: write and read-write together name
  // no mode.
  EXPECT_EQ(root_->CreateStream(u"x", STGM_WRITE | STGM_READWRITE, 0, 0, &s), STG_E_INVALIDFLAG);
  const std::u16string longest(31, u'A');
  ASSERT_EQ(root_->CreateStream(longest.c_str(), kRW, 0, 0, &s), S_OK);
  s->Release();
  // The longest name was accepted above, so it now exists, and without STGM_CREATE it is not
  // replaced.
  EXPECT_EQ(root_->CreateStream(longest.c_str(), kRW, 0, 0, &s), STG_E_FILEALREADYEXISTS);
  IStorage* sub = nullptr;
  EXPECT_EQ(root_->OpenStorage(longest.c_str(), nullptr, kRW, nullptr, 0, &sub),
            STG_E_FILENOTFOUND);  // a stream is not a storage
}

TEST_F(StorageTest, OpenElementsAreHeldOnceAndRevertWhenDestroyed) {
  IStream* a = Stream("IND.DB");
  IStream* b = nullptr;
  // An element can be open once at a time. While it is held, a second open, a replacing create and
  // a rename are refused.
  EXPECT_EQ(root_->OpenStream(u"IND.DB", nullptr, kRW, 0, &b), STG_E_ACCESSDENIED);
  EXPECT_EQ(root_->CreateStream(u"IND.DB", kRW | STGM_CREATE, 0, 0, &b), STG_E_ACCESSDENIED);
  EXPECT_EQ(root_->RenameElement(u"IND.DB", u"X"), STG_E_ACCESSDENIED);
  // Destroying is allowed while the stream is open. The old pointer stays valid as an object, but
  // its calls return STG_E_REVERTED, and it must still be released.
  ASSERT_EQ(root_->DestroyElement(u"IND.DB"), S_OK);
  ULONG n = 0;
  EXPECT_EQ(a->Write("x", 1, &n), STG_E_REVERTED);
  a->Release();
  // Releasing the root ends every object opened below it.
  IStream* c = Stream("AUX.DB");
  // Released with the stream still open on purpose: the stream object survives its storage and
  // refuses the write.
  root_->Release();
  root_ = nullptr;
  EXPECT_EQ(c->Write("x", 1, &n), STG_E_REVERTED);
  c->Release();
}

// The direct read gives what OpenStream and one Read from the start give, with the same
// refusals, and finds names in any case as OpenStream does.
TEST_F(StorageTest, DirectReadMatchesOpenAndRead) {
  IStream* s = Stream("F0000000000001.FIN");
  const std::string bytes = "note text in two-byte units!";
  ULONG n = 0;
  ASSERT_EQ(s->Write(bytes.data(), ULONG(bytes.size()), &n), S_OK);
  s->Release();
  IStream* holder = Stream("Holder");  // open, so held

  // cb is the room offered, read the number of bytes expected in the buffer, and size the full
  // length expected of the stream.
  struct Case {
    const char16_t* name;
    ULONG cb;
    HRESULT hr;
    ULONG read;
    std::uint64_t size;
  };
  const std::u16string too_long(32, u'A');
  // The stream is 28 bytes long. Room for 64 reads 28, room for 4 reads 4, and room for 0 reads
  // nothing, yet size is 28 each time. A refused call reports 0 for both.
  for (const Case& c : std::initializer_list<Case>{
           {u"F0000000000001.FIN", 64, S_OK, ULONG(bytes.size()), bytes.size()},
           {u"f0000000000001.fin", 64, S_OK, ULONG(bytes.size()), bytes.size()},
           {u"F0000000000001.FIN", 4, S_OK, 4, bytes.size()},
           {u"F0000000000001.FIN", 0, S_OK, 0, bytes.size()},
           {u"F0000000000002.FIN", 64, STG_E_FILENOTFOUND, 0, 0},
           {u"Holder", 64, STG_E_ACCESSDENIED, 0, 0},
           {too_long.c_str(), 64, STG_E_INVALIDNAME, 0, 0},
           {u"a/b", 64, STG_E_INVALIDNAME, 0, 0},
       }) {
    char out[64] = {};
    // Both start at 99 so that a call which left them untouched would fail the comparison with 0.
    ULONG read = 99;
    std::uint64_t size = 99;
    EXPECT_EQ(Stg_ReadStream(root_, c.name, out, c.cb, &read, &size), c.hr);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::string(out, read), bytes.substr(0, read));
  }
  IStorage* sub = nullptr;
  ASSERT_EQ(root_->CreateStorage(u"Sub", kRW, 0, 0, &sub), S_OK);
  sub->Release();
  char out[8];
  // A storage is not found as a stream, and both count pointers may be null.
  EXPECT_EQ(Stg_ReadStream(root_, u"Sub", out, 8, nullptr, nullptr), STG_E_FILENOTFOUND);
  holder->Release();
}

TEST_F(StorageTest, ReadOnlyRefusesEveryChange) {
  ASSERT_EQ(PutStream(root_, "GENERAL.DB", "abc"), S_OK);
  ASSERT_EQ(root_->Commit(STGC_OVERWRITE), S_OK);
  Reopen(kRO);
  IStream* s = nullptr;
  ULONG n = 0;
  EXPECT_EQ(root_->CreateStream(u"NEW", kRW, 0, 0, &s), STG_E_ACCESSDENIED);
  // The element asks for more access than its read-only root has, so the open itself is refused;
  // the same open for reading succeeds below.
  EXPECT_EQ(root_->OpenStream(u"GENERAL.DB", nullptr, kRW, 0, &s), STG_E_ACCESSDENIED);
  ASSERT_EQ(root_->OpenStream(u"GENERAL.DB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s),
            S_OK);
  EXPECT_EQ(s->Write("x", 1, &n), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(0), STG_E_ACCESSDENIED);
  s->Release();
  EXPECT_EQ(root_->DestroyElement(u"GENERAL.DB"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root_->RenameElement(u"GENERAL.DB", u"X"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root_->SetClass(kFamilyClass), STG_E_ACCESSDENIED);
  // With nothing changed, a commit on a read-only storage succeeds, so a caller need not check the
  // mode first.
  EXPECT_EQ(root_->Commit(STGC_OVERWRITE), S_OK);
}

TEST_F(StorageTest, CopyToAnotherFileTakesEverythingButTheExcluded) {
  ASSERT_EQ(root_->SetClass(kFamilyClass), S_OK);
  ASSERT_EQ(PutStream(root_, "GENERAL.DB", Pattern(6716, 1)), S_OK);
  ASSERT_EQ(PutStream(root_, "EXTRA.DB", Pattern(100, 2)), S_OK);
  IStorage* sub = nullptr;
  ASSERT_EQ(root_->CreateStorage(u"OBJ", kRW, 0, 0, &sub), S_OK);
  // A class id of its own, different from the root's, to show that ids are copied at each level.
  ASSERT_EQ(sub->SetClass({1, 2, 3, {4}}), S_OK);
  ASSERT_EQ(PutStream(sub, "DATA", Pattern(9000, 3)), S_OK);
  // A copy into its own sub-storage would never end.
  EXPECT_EQ(root_->CopyTo(0, nullptr, nullptr, sub), STG_E_ACCESSDENIED);
  sub->Release();

  IStorage* copy = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(fs_.get(), "copy.cfb", kRW, &copy), S_OK);
  // An element of the same name in the target must be replaced by the copied one, not kept or
  // merged.
  ASSERT_EQ(PutStream(copy, "GENERAL.DB", "old"), S_OK);
  // The exclusion list takes pointers to writable characters, so the name is an array and not a
  // literal. The list itself ends with a null pointer.
  OLECHAR extra[] = u"EXTRA.DB";
  OLECHAR* exclude[] = {extra, nullptr};
  ASSERT_EQ(root_->CopyTo(0, nullptr, exclude, copy), S_OK);
  ASSERT_EQ(copy->Commit(STGC_OVERWRITE), S_OK);
  copy->Release();
  ASSERT_EQ(StgOpenStorageOn(fs_.get(), "copy.cfb", kRO, &copy), S_OK);
  Tree tree;
  ASSERT_EQ(DumpTree(copy, &tree), S_OK);
  // EXTRA.DB is missing, the old GENERAL.DB has given way to the copied one, and the sub-storage
  // came with its stream.
  EXPECT_EQ(tree,
            (Tree{{"GENERAL.DB", Pattern(6716, 1)}, {"OBJ/", ""}, {"OBJ/DATA", Pattern(9000, 3)}}));
  CLSID clsid;
  ASSERT_EQ(ReadClassStg(copy, &clsid), S_OK);
  EXPECT_EQ(clsid, kFamilyClass);
  ASSERT_EQ(copy->OpenStorage(u"OBJ", nullptr, kRO, nullptr, 0, &sub), S_OK);
  ASSERT_EQ(ReadClassStg(sub, &clsid), S_OK);
  EXPECT_EQ(clsid, (CLSID{1, 2, 3, {4}}));
  sub->Release();
  copy->Release();
}

TEST_F(StorageTest, ByteArrayBackend) {
  ILockBytes* bytes = nullptr;
  ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, &bytes), S_OK);
  IStorage* mem = nullptr;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kRW, 0, &mem), S_OK);
  ASSERT_EQ(PutStream(mem, "A", Pattern(20000, 1)), S_OK);
  ASSERT_EQ(mem->Commit(STGC_OVERWRITE), S_OK);
  // Written after the commit and never committed, so the reopened storage must show A alone.
  ASSERT_EQ(PutStream(mem, "B", "uncommitted"), S_OK);
  mem->Release();
  // The byte array is a separate object that outlives the storage opened on it, so the committed
  // state can be opened from it again.
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &mem), S_OK);
  Tree tree;
  ASSERT_EQ(DumpTree(mem, &tree), S_OK);
  EXPECT_EQ(tree, (Tree{{"A", Pattern(20000, 1)}}));
  mem->Release();
  // The bytes of a file on disk, handed over as a byte array, open the same.
  STATSTG st;
  // STATFLAG_NONAME leaves the name out, so there is nothing to free afterwards.
  ASSERT_EQ(bytes->Stat(&st, STATFLAG_NONAME), S_OK);
  std::string image(static_cast<std::size_t>(st.cbSize), '\0');
  ULONG n = 0;
  ASSERT_EQ(bytes->ReadAt(0, image.data(), static_cast<ULONG>(image.size()), &n), S_OK);
  bytes->Release();
  ILockBytes* copy = nullptr;
  // A second byte array starts out with the image as its content, so this open depends on the
  // bytes alone and not on the object that first wrote them.
  ASSERT_EQ(CreateMemoryLockBytes(image.data(), image.size(), &copy), S_OK);
  ASSERT_EQ(StgOpenStorageOnILockBytes(copy, nullptr, kRO, nullptr, 0, &mem), S_OK);
  std::string a;
  EXPECT_EQ(GetStream(mem, "A", &a), S_OK);
  EXPECT_EQ(a, Pattern(20000, 1));
  mem->Release();
  copy->Release();
}

TEST(ClassIds, ParseTheTemplateTextAsNoClass) {
  CLSID id;
  ASSERT_EQ(CLSIDFromString("{00025700-0000-0000-C000-000000000046}", &id), S_OK);
  EXPECT_EQ(id, kFamilyClass);
  EXPECT_EQ(CLSIDFromString("{000257xx-0000-0000-C000-000000000046}", &id), E_INVALIDARG);
  // id held the family class from the call before, so this shows that a failed parse clears the
  // result and does not leave the old value.
  EXPECT_EQ(id, CLSID_NULL);
}

// Sharing and failures on the real file system.
class PosixStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = stdfs::path(GVX_BINARY_DIR) / "testhome" / "storage_posix" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each test has a directory named after it. It is emptied at the start because a file left
    // from an earlier run would make StgCreateDocfile fail; nothing is removed at the end.
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
    path_ = (dir_ / "family.gvx").string();
  }
  stdfs::path dir_;
  std::string path_;
};

TEST_F(PosixStorageTest, WritersAreExclusiveAndReadersShare) {
  IStorage* writer = nullptr;
  ASSERT_EQ(StgCreateDocfile(path_.c_str(), kRW, 0, &writer), S_OK);
  IStorage* other = nullptr;
  // The lock also holds between two opens within one process, and a writer keeps out readers as
  // well as other writers.
  EXPECT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRW, nullptr, 0, &other), STG_E_LOCKVIOLATION);
  EXPECT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRO, nullptr, 0, &other), STG_E_LOCKVIOLATION);
  writer->Release();
  IStorage* r1 = nullptr;
  IStorage* r2 = nullptr;
  ASSERT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRO, nullptr, 0, &r1), S_OK);
  ASSERT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRO, nullptr, 0, &r2), S_OK);
  // Two readers share the file, but a writer has to wait until both have released it.
  EXPECT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRW, nullptr, 0, &other), STG_E_LOCKVIOLATION);
  r1->Release();
  r2->Release();
  ASSERT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRW, nullptr, 0, &other), S_OK);
  other->Release();
}

// What another process gets when it opens the file with `mode`.
HRESULT OpenInAnotherProcess(const std::string& path, DWORD mode) {
  // The child opens the file itself and reports through its exit status. That has room for only
  // eight bits, so the result travels as 0 for success, 1 for a lock violation and 2 for anything
  // else, and is turned back into an HRESULT here.
  const pid_t pid = fork();
  if (pid == 0) {
    IStorage* stg = nullptr;
    const HRESULT hr = StgOpenStorage(path.c_str(), nullptr, mode, nullptr, 0, &stg);
    if (stg) stg->Release();
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test program.
    _exit(hr == S_OK ? 0 : hr == STG_E_LOCKVIOLATION ? 1 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that did not exit normally counts as 3, which becomes E_FAIL like code 2, so it cannot
  // pass for an expected result.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
  return code == 0 ? S_OK : code == 1 ? STG_E_LOCKVIOLATION : E_FAIL;
}

TEST_F(PosixStorageTest, AnotherProcessIsKeptOutWhileWeWrite) {
  IStorage* writer = nullptr;
  ASSERT_EQ(StgCreateDocfile(path_.c_str(), kRW, 0, &writer), S_OK);
  EXPECT_EQ(OpenInAnotherProcess(path_, kRW), STG_E_LOCKVIOLATION);
  EXPECT_EQ(OpenInAnotherProcess(path_, kRO), STG_E_LOCKVIOLATION);
  writer->Release();
  IStorage* reader = nullptr;
  ASSERT_EQ(StgOpenStorage(path_.c_str(), nullptr, kRO, nullptr, 0, &reader), S_OK);
  EXPECT_EQ(OpenInAnotherProcess(path_, kRO), S_OK);
  EXPECT_EQ(OpenInAnotherProcess(path_, kRW), STG_E_LOCKVIOLATION);
  reader->Release();
  // With the reader released, the other process gets write access, so the refusals above came from
  // the open storages and not from the file.
  EXPECT_EQ(OpenInAnotherProcess(path_, kRW), S_OK);
}

TEST_F(PosixStorageTest, FailuresComeBackAsStorageResults) {
  IStorage* stg = nullptr;
  // The temporary stream is closed at the end of the statement, so the text is written out before
  // the file is opened below.
  std::ofstream(dir_ / "text.txt") << "not a compound file, only some text of no consequence";
  std::ofstream(dir_ / "empty.txt");
  stdfs::create_directories(dir_ / "folder");
  struct Row {
    std::string path;
    HRESULT open;
  };
  const Row rows[] = {
      {(dir_ / "missing.gvx").string(), STG_E_FILENOTFOUND},
      {(dir_ / "text.txt").string(), STG_E_INVALIDHEADER},
      {(dir_ / "empty.txt").string(), STG_E_INVALIDHEADER},
      {(dir_ / "folder").string(), STG_E_ACCESSDENIED},
  };
  for (const Row& r : rows) {
    // A missing file, a wrong or absent header and a directory each have a result of their own,
    // and none of them hands back a storage.
    EXPECT_EQ(StgOpenStorage(r.path.c_str(), nullptr, kRO, nullptr, 0, &stg), r.open) << r.path;
    EXPECT_EQ(stg, nullptr);
  }
  const std::string nowhere = (dir_ / "no" / "such" / "f.gvx").string();
  // Here the directories are missing, not just the file, which gives a different result from the
  // missing file in the table.
  EXPECT_EQ(StgCreateDocfile(nowhere.c_str(), kRW, 0, &stg), STG_E_PATHNOTFOUND);
  // S_FALSE is an answer, the file exists and is no storage, while a missing file is an error.
  EXPECT_EQ(StgIsStorageFile((dir_ / "text.txt").c_str()), S_FALSE);
  EXPECT_EQ(StgIsStorageFile((dir_ / "missing.gvx").c_str()), STG_E_FILENOTFOUND);

  ASSERT_EQ(StgCreateDocfile(path_.c_str(), kRW, 0, &stg), S_OK);
  ASSERT_EQ(stg->SetClass(kFamilyClass), S_OK);
  ASSERT_EQ(stg->Commit(STGC_OVERWRITE), S_OK);
  stg->Release();
  CLSID clsid;
  // Works from the path alone, after the storage has been released, so the class id must have
  // reached the file with the commit.
  ASSERT_EQ(GetClassFile(path_.c_str(), &clsid), S_OK);
  EXPECT_EQ(clsid, kFamilyClass);
  EXPECT_EQ(StgIsStorageFile(path_.c_str()), S_OK);
}

TEST(FaultStorage, DiskFullComesBackAsMediumFullAndCanBeRetried) {
  auto mem = NewMemoryFileSystem();
  // Wraps the memory file system without owning it. Being declared later, it is destroyed first.
  FaultFileSystem fault(mem.get());
  IStorage* stg = nullptr;
  ASSERT_EQ(StgCreateDocfileOn(&fault, "f.cfb", kRW, &stg), S_OK);
  ASSERT_EQ(PutStream(stg, "AUX.DB", Pattern(200000, 1)), S_OK);
  fault.SetSpaceLimit(50000);
  // 200000 bytes cannot fit into 50000, so the commit must fail with the result for a full medium.
  EXPECT_EQ(stg->Commit(STGC_OVERWRITE), STG_E_MEDIUMFULL);
  fault.SetSpaceLimit(-1);  // the user made room and chose Retry
  // The same storage commits again without the stream being written a second time, so the failed
  // commit must have kept the pending changes.
  ASSERT_EQ(stg->Commit(STGC_OVERWRITE), S_OK);
  stg->Release();
  ASSERT_EQ(StgOpenStorageOn(&fault, "f.cfb", kRO, &stg), S_OK);
  std::string aux;
  EXPECT_EQ(GetStream(stg, "AUX.DB", &aux), S_OK);
  EXPECT_EQ(aux, Pattern(200000, 1));
  stg->Release();
}

}  // namespace
}  // namespace gvx::storage::testing
