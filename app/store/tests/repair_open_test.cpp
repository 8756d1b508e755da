// The repair open (copy, step-by-step upgrade with questions, rebuild) and the closes that write
// older formats.
#include "app/store/repair_open.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/store/family_file_internal.h"
#include "app/store/module_hooks.h"
#include "app/store/stg_ref.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

std::vector<std::string> g_calls;

class RepairOpenTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    g_calls.clear();
    StoreModuleHooks& hooks = Store_Hooks();
    hooks.Style_ResetAll = [](FamilyFile*, int all) {
      g_calls.push_back("Style_ResetAll(" + std::to_string(all) + ")");
    };
    hooks.Style_InitDefaults = [](FamilyFile*, int version, int, int) {
      g_calls.push_back("Style_InitDefaults(" + std::to_string(version) + ")");
    };
    hooks.Ind_UpgradeFlagWord = [](FamilyFile*) { g_calls.push_back("Ind_UpgradeFlagWord"); };
    hooks.Group_ClearFlags = [](FamilyFile*, int group) {
      g_calls.push_back("Group_ClearFlags(" + std::to_string(group) + ")");
    };
    // The user's answers, in order; each question asked is recorded.
    set_message_box_answerer([this](HWND, LPCSTR, LPCSTR, UINT type) {
      ++boxes_;
      if ((type & 0xF) != MB_YESNO) return IDOK;
      asked_ += 1;
      if (answers_.empty()) return IDNO;
      const bool yes = answers_.front();
      answers_.pop_front();
      return yes ? IDYES : IDNO;
    });
    Ini_Initialize(nullptr);
  }
  void TearDown() override {
    Ini_PutString(Label(401), "OpenDashNine", nullptr);
    FamilyFileTest::TearDown();
  }

  // A closed family file whose AUX.DB page 1 holds the value and whose stored version is the
  // one given (the rest of its header stays that of the current version).
  std::string MakeFile(const std::string& name, std::uint8_t value, int version = 36) {
    const std::string path = Path(name);
    FamilyFile* f = DB_CreateDefault(path.c_str());
    WritePage(f, kPageAux, 1, value);
    Le_Put32(DB_Image(f), kGdStyleSets.offset + 4 * 60, 1234);
    DB_Commit(f);
    DB_Close(f);
    if (version != 36) {
      ChangeGeneralStream(path, [&](IStream* s) {
        unsigned char word[2] = {static_cast<unsigned char>(version), 0};
        ULONG n = 0;
        s->Seek(8, STREAM_SEEK_SET, nullptr);
        s->Write(word, 2, &n);
      });
    }
    g_calls.clear();
    return path;
  }

  // The GENERAL.DB stream of a closed file.
  static std::string General(const std::string& path) {
    StgRef<IStorage> root;
    EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                             root.out()),
              S_OK);
    StgRef<IStream> stream;
    EXPECT_EQ(
        root->OpenStream(u"GENERAL.DB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out()),
        S_OK);
    std::string bytes(8000, '\0');
    ULONG got = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &got);
    bytes.resize(got);
    return bytes;
  }

  std::deque<bool> answers_;
  int asked_ = 0;
};

std::uint16_t Word(const std::string& bytes, std::size_t at) {
  return Le_Get16(reinterpret_cast<const unsigned char*>(bytes.data()), at);
}
bool ZeroFrom(const std::string& bytes, std::size_t from) {
  return bytes.find_first_not_of('\0', from) == std::string::npos;
}

TEST_F(RepairOpenTest, ClosingAsAVersionWritesItsFormatWords) {
  struct Case {
    int version;
    std::uint16_t revision;
    std::uint16_t written;
  } cases[] = {{30, 5, 30}, {33, 8, 33}, {35, 10, 35}, {36, 11, 36}};
  for (const Case& c : cases) {
    const std::string path = Path("v" + std::to_string(c.version) + ".gvx");
    FamilyFile* f = DB_Create(path.c_str(), 1, c.version, 0);
    WritePage(f, kPageAux, 1, 4);
    DB_CloseAsVersion(f, c.version);
    const std::string g = General(path);
    EXPECT_EQ(g.size(), 6716u) << c.version;
    EXPECT_EQ(Word(g, 4), c.revision) << c.version;
    EXPECT_EQ(Word(g, 8), c.written) << c.version;
    int found = 0;
    FamilyFile* back = DB_Open(path.c_str(), &found, 0);
    EXPECT_EQ(found, c.version);
    EXPECT_EQ(ReadPage(back, kPageAux, 1), 4) << c.version;
    DB_Close(back);
  }
}

TEST_F(RepairOpenTest, ClosingAsVersion28Or29RewritesGeneralInThatSize) {
  struct Case {
    int version;
    std::size_t size;
    std::uint16_t revision;
    std::size_t zero_from;
    bool source_index;
  } cases[] = {{28, 4700, 3, 3988, false}, {29, 6716, 4, 4962, true}, {27, 4700, 3, 3988, false}};
  for (const Case& c : cases) {
    const std::string path = Path("old" + std::to_string(c.version) + ".gvx");
    FamilyFile* f = DB_Create(path.c_str(), 1, c.version, 0);
    WritePage(f, kPageAux, 1, 6);
    Le_Put32(DB_Image(f), 4962, 0xFFFFFFFF);  // cleared in both
    DB_CloseAsOldVersion(f, c.version);
    const std::string g = General(path);
    EXPECT_EQ(g.size(), c.size) << c.version;
    EXPECT_EQ(Word(g, 4), c.revision) << c.version;
    EXPECT_EQ(Word(g, 8), c.version <= 28 ? 28 : 29) << c.version;
    EXPECT_TRUE(ZeroFrom(g, c.zero_from)) << c.version;
    EXPECT_NE(Word(g, 12), 0) << "the banner stays";
    const std::string listing = IndependentListing(path);
    ASSERT_FALSE(listing.empty());
    EXPECT_NE(listing.find("GENERAL.DB " + std::to_string(c.size)), std::string::npos);
    EXPECT_EQ(listing.find("SOURCE.NDX") != std::string::npos, c.source_index) << listing;
    EXPECT_EQ(listing.find("SPILL"), std::string::npos);  // the scratch streams went
    // The program opens what it wrote, upgrading it.
    int found = 0;
    FamilyFile* back = DB_Open(path.c_str(), &found, 0);
    EXPECT_EQ(found, c.version <= 28 ? 28 : 29);
    EXPECT_EQ(DB_GetVersion(back), 36);
    EXPECT_NE(DB_GetStream(back, kPageSourceIndex), nullptr);
    EXPECT_EQ(ReadPage(back, kPageAux, 1), 6);
    DB_Close(back);
  }
}

// The INI switch sends the next open to the repair: declining every question leaves the file at
// version 36 with only the table's insertions, every style set reset and no step routine run.
TEST_F(RepairOpenTest, DecliningEveryQuestionUpgradesWithInsertionsOnly) {
  const std::string path = MakeFile("declined.gvx", 3, 25);
  Ini_PutBool(Label(401), "OpenDashNine", 1);
  int found = 0;
  FamilyFile* f = DB_Open(path.c_str(), &found, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(Ini_GetBool(Label(401), "OpenDashNine", 1));  // one repair, then ordinary opens
  EXPECT_EQ(found, 25);
  EXPECT_EQ(DB_GetVersion(f), 36);
  EXPECT_EQ(DB_GetOpenedVersion(f), 25);
  // Copy? Three step routines (25, 28, 31)? Default styles? No rebuild hook: not asked.
  EXPECT_EQ(asked_, 5);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Style_ResetAll(1)", "Group_ClearFlags(2)"}));
  EXPECT_EQ(DB_GetMode(f), kModeClean);  // committed
  DB_Close(f);
}

TEST_F(RepairOpenTest, AStepRunsOnlyWhenTheUserSaysYes) {
  const std::string path = MakeFile("steps.gvx", 3, 30);
  // No copy; yes to the version-31 step; yes to the default styles.
  answers_ = {false, true, true};
  int found = 0;
  FamilyFile* f = DB_OpenRepair(path.c_str(), &found, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(found, 30);
  // The version-31 step moved style-set entry 60 down to 10.
  EXPECT_EQ(Le_Get32(DB_Image(f), kGdStyleSets.offset + 4 * 10), 1234u);
  EXPECT_EQ(Le_Get32(DB_Image(f), kGdStyleSets.offset + 4 * 60), 0u);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Style_ResetAll(1)", "Style_InitDefaults(30)",
                                               "Group_ClearFlags(2)"}));
  EXPECT_EQ(ReadPage(f, kPageAux, 1), 3);
  DB_Close(f);
}

TEST_F(RepairOpenTest, TheCopyTakesTheFilesPlaceAndOpens) {
  const std::string path = MakeFile("copied.gvx", 8);
  answers_ = {true};
  int found = 0;
  FamilyFile* f = DB_OpenRepair(path.c_str(), &found, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(found, 36);
  EXPECT_EQ(ReadPage(f, kPageAux, 1), 8);
  EXPECT_EQ(asked_, 1);
  DB_Close(f);
  EXPECT_FALSE(File_Exists(Repair_NewPath(path.c_str()).c_str()));
  // A file whose new path is its own path cannot be copied: it stays as it was.
  const std::string z = MakeFile("copied.gvZ", 9);
  answers_ = {true};
  EXPECT_EQ(DB_OpenRepair(z.c_str(), &found, 0), nullptr);
  FamilyFile* again = DB_OpenPath(z.c_str(), nullptr);
  EXPECT_EQ(ReadPage(again, kPageAux, 1), 9);
  DB_Close(again);
}

}  // namespace
