// The modules above the store come in through the hook table: create, open, commit, undo and
// close call them in their order, what they write into pages is committed with the file, and
// the sizes they report grow the streams. The store's own modules (blocks, object storage) are
// called directly, in their places among the hooks. Also: the scoped override of one entry and
// the debug report of entries neither filled nor waiting.
#include "app/store/module_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/store/block.h"
#include "app/store/general_db.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/debug_output.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

std::vector<std::string> g_calls;

#define RECORD(name) hooks.name = [](FamilyFile*) { g_calls.push_back(#name); }

class ModuleHooksTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    g_calls.clear();
    StoreModuleHooks& hooks = Store_Hooks();
    RECORD(Search_InitCharMap);
    RECORD(Group_CreateCommon);
    RECORD(Group_SaveAll);
    RECORD(Group_Reload);
    RECORD(Group_FreeArrays);
    RECORD(Prefs_InitLabels);
    RECORD(Prefs_InitFromIntl);
    RECORD(Prefs_RepairRecord206);
    RECORD(Prefs_UpgradePass1);
    RECORD(Prefs_UpgradePass2);
    RECORD(Style_FlushCache);
    RECORD(FastField_LoadLists);
    RECORD(FastField_SaveLists);
    RECORD(PedWalk_FreeHash);
    RECORD(Books_EnsureFirst);
    RECORD(Obj_CloseFile);
    RECORD(KsList_Refresh);
    RECORD(KsFile_CompactStream);
    RECORD(KsReport_Drop);
    RECORD(KsList_ClearFileBuffer);
    RECORD(KsFile_FreeCache);
    RECORD(BirthIndex_Init);
    RECORD(NameIndex_ForgetCursor);
    RECORD(NameIndex_FreeMarks);
    RECORD(FactLabel_CreateCache);
    RECORD(FactMap_Create);
    RECORD(FactMap_Delete);
    hooks.Prefs_CreateRecord206 = [](FamilyFile*) -> std::uint32_t {
      g_calls.push_back("Prefs_CreateRecord206");
      return 206;
    };
    hooks.Style_InitDefaults = [](FamilyFile*, int, int reset, int) {
      g_calls.push_back(reset ? "Style_InitDefaults(reset)" : "Style_InitDefaults");
    };
    hooks.Style_ResetAll = [](FamilyFile*, int all) {
      g_calls.push_back(all ? "Style_ResetAll(all)" : "Style_ResetAll");
    };
    hooks.BookView_SetCurrent = [](FamilyFile*, int) { g_calls.push_back("BookView_SetCurrent"); };
    // The name index writes its first page when it is set up, as the real one does.
    hooks.NameIndex_Init = [](FamilyFile* file) {
      g_calls.push_back("NameIndex_Init");
      Cache_GetPageData(file, 0, kPageNameIndex, 1)[0] = 0x4E;
    };
  }

  // Where a call stands in the record; -1 when it is not there.
  static int At(const std::string& name) {
    const auto it = std::find(g_calls.begin(), g_calls.end(), name);
    return it == g_calls.end() ? -1 : int(it - g_calls.begin());
  }
};

TEST_F(ModuleHooksTest, CreateSetsUpTheModulesInOrderAndCommitsWhatTheyWrote) {
  const std::string path = Path("hooks.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  const char* order[] = {"Search_InitCharMap",    "NameIndex_Init",        "BirthIndex_Init",
                         "FactMap_Create",        "FactLabel_CreateCache", "Group_CreateCommon",
                         "Prefs_CreateRecord206", "Prefs_InitLabels",      "Style_InitDefaults",
                         "Prefs_InitFromIntl",    "Books_EnsureFirst",     "FastField_LoadLists"};
  int last = -1;
  for (const char* name : order) {
    EXPECT_GT(At(name), last) << name << " in " << ::testing::PrintToString(g_calls);
    last = At(name);
  }
  EXPECT_EQ(Le_Get32(DB_Image(file), kGdPrefHeaderBlock.offset), 206u);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  // The commit grew AUX.DB to whole pages of what the block layer asked for.
  const std::uint64_t aux = Stream_GetSize(file, DB_GetStream(file, kPageAux));
  EXPECT_GE(aux, Block_GetStreamBytes(file));
  EXPECT_EQ(aux % kPageSize, 0u);
  g_calls.clear();
  DB_Close(file);
  const char* closing[] = {"FactMap_Delete",   "FastField_SaveLists", "Obj_CloseFile",
                           "KsReport_Drop",    "NameIndex_FreeMarks", "PedWalk_FreeHash",
                           "Style_FlushCache", "Group_FreeArrays",    "KsList_ClearFileBuffer",
                           "KsFile_FreeCache"};
  last = -1;
  for (const char* name : closing) {
    EXPECT_GT(At(name), last) << name << " in " << ::testing::PrintToString(g_calls);
    last = At(name);
  }
  // What the name index wrote at creation is in the file.
  Store_ResetHooks();
  file = DB_OpenPath(path.c_str(), nullptr);
  EXPECT_EQ(Cache_GetPageData(file, 0, kPageNameIndex, 0)[0], 0x4E);
  DB_Close(file);
}

TEST_F(ModuleHooksTest, OpenRunsTheOpenStepsAndTheSettingsMayResetTheStyles) {
  const std::string path = Path("open.gvx");
  DB_Close(DB_CreateDefault(path.c_str()));
  g_calls.clear();
  Ini_Initialize(nullptr);
  Ini_PutBool(Label(401), "DeleteStyles", 1);
  FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
  Ini_PutString(Label(401), "DeleteStyles", nullptr);
  const char* order[] = {"Search_InitCharMap",        "Group_CreateCommon", "Style_ResetAll",
                         "Style_InitDefaults(reset)", "Prefs_UpgradePass1", "Prefs_UpgradePass2",
                         "FastField_LoadLists",       "Books_EnsureFirst",  "FactMap_Create",
                         "Prefs_RepairRecord206",     "KsList_Refresh",     "BookView_SetCurrent"};
  int last = -1;
  for (const char* name : order) {
    EXPECT_GT(At(name), last) << name << " in " << ::testing::PrintToString(g_calls);
    last = At(name);
  }
  // The file already has its preference header block: none is made.
  EXPECT_EQ(At("Prefs_CreateRecord206"), -1);
  DB_Close(file);
}

TEST_F(ModuleHooksTest, UndoLetsTheModulesForgetWhatTheyCached) {
  FamilyFile* file = DB_CreateDefault(Path("undo.gvx").c_str());
  WritePage(file, kPageAux, 0, 1);
  g_calls.clear();
  Txn_Undo(file);
  const char* order[] = {"Style_FlushCache", "NameIndex_ForgetCursor", "Group_Reload"};
  int last = -1;
  for (const char* name : order) {
    EXPECT_GT(At(name), last) << name << " in " << ::testing::PrintToString(g_calls);
    last = At(name);
  }
  DB_Close(file);
}

TEST(HookOverrideTest, SetsOneEntryForItsScopeAndPutsTheOldValueBack) {
  Store_ResetHooks();
  g_calls.clear();
  auto outer = [](FamilyFile*) { g_calls.push_back("outer"); };
  Store_Hooks().KsFile_FreeCache = outer;
  {
    HookOverride stand_in(Store_Hooks().KsFile_FreeCache,
                          [](FamilyFile*) { g_calls.push_back("stand-in"); });
    HookOverride other(Store_Hooks().KsReport_Drop, nullptr);
    Store_Hooks().KsFile_FreeCache(nullptr);
  }
  Store_Hooks().KsFile_FreeCache(nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"stand-in", "outer"}));
  EXPECT_EQ(Store_Hooks().KsReport_Drop, nullptr);
  Store_ResetHooks();
  g_calls.clear();
}

#ifndef NDEBUG
TEST(SeamsReportTest, NamesEveryEntryNeitherFilledNorWaitingAndAListThatMissesEntries) {
  std::vector<std::string> lines;
  set_debug_output_listener(
      [](const char* text, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
      },
      &lines);
  const SeamEntry entries[] = {
      {"Filled", true, nullptr}, {"Waiting", false, "books"}, {"Forgotten", false, nullptr}};
  EXPECT_EQ(Seams_Report("Table", entries, 3, 3), 1);
  EXPECT_EQ(Seams_Report("Table", entries, 2, 3), 1);
  // The store alone: only the data layer's entries are empty, and each is named.
  Store_ResetHooks();
  const int empty = Store_ReportSeams();
  set_debug_output_listener(nullptr, nullptr);
  ASSERT_EQ(lines.size(), 2u + std::size_t(empty));
  EXPECT_EQ(lines[0], "Table.Forgotten is neither filled nor waiting for a subsystem\n");
  EXPECT_EQ(lines[1], "Table: 2 entries listed of 3\n");
  EXPECT_GT(empty, 0);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("StoreModuleHooks.", 0), 0u) << lines[i];
  }
}
#endif

}  // namespace
