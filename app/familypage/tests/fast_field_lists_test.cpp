// The 27 word lists of a family file: their streams as an independent reader sees them, damaged
// streams, which field codes and switches each list serves, copies, and what loading and writing
// leave changed (a list whose stream cannot be opened keeps its words; a file that refuses writes,
// or has nothing new, is not marked changed).
#include "app/familypage/fast_field_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/names/prefs.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/store/transaction.h"
#include "platform/storage/file_system.h"
#include "platform/win/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

class FastFieldListsTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    FastField_InitModule();
  }

  FamilyFile* Create(const std::string& name) {
    FamilyFile* file = nullptr;
    EXPECT_EQ(Raised([&] { file = DB_CreateDefault(Path(name).c_str()); }), 0);
    return file;
  }
  FamilyFile* Open(const std::string& name) {
    FamilyFile* file = nullptr;
    int version = 0;
    EXPECT_EQ(Raised([&] { file = DB_Open(Path(name).c_str(), &version, 0); }), 0);
    return file;
  }
  static void Add(FamilyFile* file, unsigned code, const char* text) {
    FastListSlot* slot = FastField_GetList(file, code);
    ASSERT_NE(slot, nullptr);
    FastList_Add(*slot, text);
  }
  static std::vector<std::string> Entries(FamilyFile* file, unsigned code) {
    std::vector<std::string> out;
    FastListSlot* slot = FastField_GetList(file, code);
    if (slot == nullptr) return out;
    for (int n = 0; n < FastList_Count(slot->get()); ++n) {
      out.emplace_back(FastList_GetText(slot->get(), n));
    }
    return out;
  }

  // The lists' streams as python3-olefile reads them, one line each: "name length size count
  // capacity entries", entries joined by "|" and decoded from the layout; "" when unreadable.
  std::string Decoded(const std::string& name) {
    const std::string path = Path(name);
    const std::string out = path + ".lists";
    const char* script = R"(
import sys, struct, olefile
o = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
lines = []
for p in o.listdir(streams=True, storages=False):
    if len(p) != 2 or p[0] != "QUICKEDIT.DB": continue
    data = o.openstream(p).read()
    magic, zero, count, capacity, size = struct.unpack_from("<5H", data, 0)
    area = 32 + 2 * count
    texts = []
    for n in range(count):
        start = area + 2 * struct.unpack_from("<H", data, 32 + 2 * n)[0]
        end = start
        while struct.unpack_from("<H", data, end)[0] != 0: end += 2
        texts.append(data[start:end].decode("utf-16-le"))
    lines.append("%s %d %d %d %d %s" % (p[1], len(data), size, count, capacity, "|".join(texts)))
open(sys.argv[2], "w").write("\n".join(sorted(lines, key=lambda l: int(l[5:].split(".")[0]))))
)";
    fs::remove(out);
    const int rc = run_program_and_wait("/usr/bin/python3",
                                        {"/usr/bin/python3", "-c", script, path, out}, 60000);
    if (rc != 0) return "";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Lets `change` alter the lists' storage of a closed file, and commits.
  void ChangeLists(const std::string& name, const std::function<void(IStorage*)>& change) {
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(Path(name).c_str(), nullptr, kMode, nullptr, 0, &root), S_OK);
    IStorage* lists = nullptr;
    ASSERT_EQ(root->OpenStorage(u"QUICKEDIT.DB", nullptr, kMode, nullptr, 0, &lists), S_OK);
    change(lists);
    lists->Release();
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
    root->Release();
  }
  static void Overwrite(IStorage* lists, const char16_t* name, const std::string& bytes) {
    IStream* stream = nullptr;
    ASSERT_EQ(lists->OpenStream(name, nullptr, kMode, 0, &stream), S_OK);
    ASSERT_EQ(stream->SetSize(bytes.size()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    stream->Release();
  }
};

TEST_F(FastFieldListsTest, StreamsHoldEachListByteForByte) {
  FamilyFile* file = Create("a.gvx");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(FastField_ListsLoaded(file));
  Add(file, IND_NAME, "Smith");
  Add(file, IND_NAME, "Jones");
  Add(file, IND_LINE_2, "Boston, Massachusetts");
  Add(file, SRC_LOCATION, "Salem library");
  DB_Close(file);
  EXPECT_FALSE(FastField_ListsLoaded(file));

  const std::string decoded = Decoded("a.gvx");
  ASSERT_FALSE(decoded.empty()) << "python3-olefile could not read the file";
  std::vector<std::string> lines;
  std::stringstream in(decoded);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 27u) << decoded;
  for (int n = 0; n < 27; ++n) {
    SCOPED_TRACE(lines[n]);
    std::stringstream fields(lines[n]);
    std::string name;
    int length = 0, size = 0, count = 0, capacity = 0;
    fields >> name >> length >> size >> count >> capacity;
    EXPECT_EQ(name, "QEDIT" + std::to_string(n) + ".DB");
    EXPECT_EQ(length, size);
    EXPECT_EQ(capacity, 50);
  }
  EXPECT_EQ(lines[22], "QEDIT22.DB 60 60 2 50 Jones|Smith");
  EXPECT_EQ(lines[1], "QEDIT1.DB 78 78 1 50 Boston, Massachusetts");
  EXPECT_EQ(lines[26], "QEDIT26.DB 62 62 1 50 Salem library");
  EXPECT_EQ(lines[0], "QEDIT0.DB 32 32 0 50 ");

  // Opened again, the lists are as they were.
  file = Open("a.gvx");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Entries(file, IND_NAME), (std::vector<std::string>{"Jones", "Smith"}));
  EXPECT_EQ(Entries(file, IND_LINE_2), (std::vector<std::string>{"Boston, Massachusetts"}));
  DB_Close(file);
}

TEST_F(FastFieldListsTest, ADamagedStreamLoadsEmptyAndIsWrittenBackSo) {
  FamilyFile* file = Create("d.gvx");
  ASSERT_NE(file, nullptr);
  Add(file, IND_NAME, "Smith");
  Add(file, IND_LINE_4, "Dover");  // list 3
  DB_Close(file);
  // The size field of QEDIT22 disagrees with its texts; QEDIT4 is shorter than a header.
  ChangeLists("d.gvx", [](IStorage* lists) {
    IStream* stream = nullptr;
    ASSERT_EQ(lists->OpenStream(u"QEDIT22.DB", nullptr, kMode, 0, &stream), S_OK);
    std::string bytes(44, '\0');
    ULONG read = 0;
    ASSERT_EQ(stream->Read(bytes.data(), 44, &read), S_OK);
    stream->Release();
    bytes[8] = 40;
    Overwrite(lists, u"QEDIT22.DB", bytes);
    Overwrite(lists, u"QEDIT2.DB", "QB\0\0");
  });
  file = Open("d.gvx");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(Entries(file, IND_NAME).empty());
  EXPECT_TRUE(FastList_IsChanged(FastField_GetList(file, IND_NAME)->get()));
  EXPECT_EQ(Entries(file, IND_LINE_4), (std::vector<std::string>{"Dover"}));
  DB_Close(file);
  const std::string decoded = Decoded("d.gvx");
  EXPECT_NE(decoded.find("QEDIT22.DB 32 32 0 50 \n"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("QEDIT2.DB 32 32 0 50 \n"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("QEDIT3.DB 46 46 1 50 Dover\n"), std::string::npos) << decoded;
}

TEST_F(FastFieldListsTest, FieldCodesAndSwitches) {
  struct Case {
    unsigned code;
    int list;
    int word;  // 0 A, 1 B, -1 none
    int bit;
  };
  const Case cases[] = {
      {IND_NAME, 22, 1, 2},       {IND_LINE_0, 0, 0, 1},       {IND_LINE_1, 0, 0, 1},
      {MRG_LINE_0, 0, 0, 1},      {MRG_LINE_2, 0, 0, 1},       {IND_LINE_2, 1, 0, 3},
      {IND_LINE_4, 3, 0, 5},      {IND_LINE_14, 13, 0, 15},    {IND_DEATH_CAUSE, 15, 0, 2},
      {ATTCH_CATEGORY, 16, 1, 0}, {IND_STREET_1, 17, 0, 0},    {IND_STREET_2, 17, 0, 0},
      {IND_CITY, 18, 0, 0},       {IND_COUNTRY, 21, 0, 0},     {SRC_TITLE, 23, 1, 1},
      {SRC_PUBFACTS, 25, 1, 1},   {SRC_LOCATION, 26, 1, 1},    {IND_DATE_0, -1, -1, 0},
      {MRG_DATE_1, -1, -1, 0},    {FIELDCODE_NONE, -1, -1, 0},
  };
  FamilyFile* file = Create("c.gvx");
  ASSERT_NE(file, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(FastField_ListIndex(c.code), c.list);
    const FastFieldSwitch s = FastField_SwitchOf(c.code);
    EXPECT_EQ(s.word, c.word);
    if (c.word >= 0) {
      EXPECT_EQ(s.bit, c.bit);
    }
    // A new file has every switch on.
    EXPECT_EQ(FastField_IsEnabled(file, c.code), c.word >= 0);
    EXPECT_EQ(FastField_GetList(file, c.code) != nullptr, c.list >= 0);
  }
  // The Preferences sheet's switches turn their fields off.
  Prefs_SetFastfieldNames(file, 0);
  Prefs_SetFastfieldAddress(file, 0);
  EXPECT_FALSE(FastField_IsEnabled(file, IND_NAME));
  EXPECT_FALSE(FastField_IsEnabled(file, IND_ZIP));
  EXPECT_TRUE(FastField_IsEnabled(file, IND_LINE_2));
  DB_Close(file);
}

TEST_F(FastFieldListsTest, CopiedEntriesComeFirstInReverseOrder) {
  FamilyFile* source = Create("s.gvx");
  FamilyFile* target = Create("t.gvx");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  Add(source, IND_CITY, "Y-town");
  Add(source, IND_CITY, "X-town");  // most recent
  Add(target, IND_CITY, "Z-town");
  FastField_CopyLists(source, target);
  EXPECT_EQ(Entries(target, IND_CITY), (std::vector<std::string>{"Y-town", "X-town", "Z-town"}));
  EXPECT_EQ(Entries(source, IND_CITY), (std::vector<std::string>{"X-town", "Y-town"}));

  // The preference copy saves both files' lists, loads them again and copies them.
  Add(source, IND_DEATH_CAUSE, "Fever");
  Prefs_CopyToFile(source, target, 0);
  EXPECT_EQ(Entries(target, IND_DEATH_CAUSE), (std::vector<std::string>{"Fever"}));
  EXPECT_EQ(Entries(target, IND_CITY).size(), 3u);
  DB_Close(source);
  DB_Close(target);
}

TEST_F(FastFieldListsTest, AListWhoseStreamCannotBeOpenedKeepsItsWords) {
  FamilyFile* file = Create("k.gvx");
  ASSERT_NE(file, nullptr);
  // QEDIT5.DB becomes a storage: the list's stream can neither be opened nor created.
  auto with_lists = [&](const std::function<void(IStorage*)>& work) {
    IStorage* lists = nullptr;
    ASSERT_EQ(
        DB_GetRootStorage(file)->OpenStorage(u"QUICKEDIT.DB", nullptr, kMode, nullptr, 0, &lists),
        S_OK);
    work(lists);
    lists->Release();
  };
  with_lists([](IStorage* lists) {
    ASSERT_EQ(lists->DestroyElement(u"QEDIT5.DB"), S_OK);
    IStorage* blocker = nullptr;
    ASSERT_EQ(lists->CreateStorage(u"QEDIT5.DB", kMode, 0, 0, &blocker), S_OK);
    blocker->Release();
  });
  Add(file, IND_LINE_6, "Lyme Regis");  // list 5
  Add(file, IND_LINE_7, "Exeter");      // list 6
  FastField_WriteChangedLists(file);
  EXPECT_TRUE(FastList_IsChanged(FastField_GetList(file, IND_LINE_6)->get()));
  // The pass went on past it.
  EXPECT_FALSE(FastList_IsChanged(FastField_GetList(file, IND_LINE_7)->get()));

  // Once the stream can be made, the next pass writes the words.
  with_lists([](IStorage* lists) { ASSERT_EQ(lists->DestroyElement(u"QEDIT5.DB"), S_OK); });
  FastField_WriteChangedLists(file);
  EXPECT_FALSE(FastList_IsChanged(FastField_GetList(file, IND_LINE_6)->get()));
  DB_Close(file);
  EXPECT_NE(Decoded("k.gvx").find("QEDIT5.DB 56 56 1 50 Lyme Regis"), std::string::npos);
}

TEST_F(FastFieldListsTest, LoadingMarksAFileChangedOnlyWhenItMadeSomething) {
  FamilyFile* file = Create("m.gvx");
  ASSERT_NE(file, nullptr);
  // The new file's streams were made: it has something to commit, and the lists to write.
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  FastField_SaveLists(file);
  DB_Commit(file);
  ASSERT_EQ(DB_GetMode(file), kModeClean);
  // Every stream is there and sound: nothing to commit, and nothing to write back.
  FastField_LoadLists(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  FastField_SaveLists(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  // A missing stream is created: the file is marked so that the next commit carries it.
  IStorage* lists = nullptr;
  ASSERT_EQ(
      DB_GetRootStorage(file)->OpenStorage(u"QUICKEDIT.DB", nullptr, kMode, nullptr, 0, &lists),
      S_OK);
  ASSERT_EQ(lists->DestroyElement(u"QEDIT9.DB"), S_OK);
  lists->Release();
  FastField_LoadLists(file);
  EXPECT_EQ(DB_GetMode(file), kModeChanged);
  DB_Close(file);
}

TEST_F(FastFieldListsTest, AFileThatRefusesWritesGetsNothingWritten) {
  FamilyFile* file = Create("r.gvx");
  ASSERT_NE(file, nullptr);
  Add(file, IND_NAME, "Smith");
  DB_Close(file);
  // The lists' storage goes, and the file becomes read-only.
  {
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(Path("r.gvx").c_str(), nullptr, kMode, nullptr, 0, &root), S_OK);
    ASSERT_EQ(root->DestroyElement(u"QUICKEDIT.DB"), S_OK);
    ASSERT_EQ(root->Commit(STGC_OVERWRITE), S_OK);
    root->Release();
  }
  // The medium takes no writes: the file is neither written, removed nor replaced.
  ReadOnlyFileSystem refusing(Path("r.gvx"), true);
  DB_SetFileSystem(&refusing);
  file = Open("r.gvx");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(DB_IsReadOnly(file));
  EXPECT_TRUE(FastField_ListsLoaded(file));
  EXPECT_EQ(FastField_GetList(file, IND_NAME)->get(), nullptr);
  // Nothing was made, and loading again leaves the file's state as it was.
  IStorage* lists = nullptr;
  EXPECT_TRUE(FAILED(DB_GetRootStorage(file)->OpenStorage(
      u"QUICKEDIT.DB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &lists)));
  DB_ClearMode(file);
  FastField_SaveLists(file);
  FastField_LoadLists(file);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  DB_Close(file);
  DB_SetFileSystem(nullptr);
  EXPECT_EQ(IndependentListing(Path("r.gvx")).find("QUICKEDIT.DB"), std::string::npos);
}

}  // namespace
