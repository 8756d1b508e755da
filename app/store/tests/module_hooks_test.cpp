// The modules above the store come in through the hook table: create, open, commit, undo and
// close call them in their order, what they write into pages is committed with the file, and
// the sizes they report grow the streams.
#include "app/store/module_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/store/general_db.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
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
    RECORD(ObjStore_CreateChunks);
    RECORD(ObjStore_Preallocate);
    RECORD(ObjStore_OnCommit);
    RECORD(ObjStore_RestoreFromTemp);
    RECORD(ObjStore_Close);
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
    // The block layer says how large AUX.DB must be.
    hooks.Block_GetStreamBytes = [](FamilyFile*) -> std::uint64_t { return 3 * kPageSize + 1; };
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
  const char* order[] = {"Search_InitCharMap",    "ObjStore_CreateChunks", "ObjStore_Preallocate",
                         "NameIndex_Init",        "BirthIndex_Init",       "FactMap_Create",
                         "FactLabel_CreateCache", "Group_CreateCommon",    "Prefs_CreateRecord206",
                         "Prefs_InitLabels",      "Style_InitDefaults",    "Prefs_InitFromIntl",
                         "Books_EnsureFirst",     "ObjStore_OnCommit",     "FastField_LoadLists"};
  int last = -1;
  for (const char* name : order) {
    EXPECT_GT(At(name), last) << name << " in " << ::testing::PrintToString(g_calls);
    last = At(name);
  }
  EXPECT_EQ(Le_Get32(DB_Image(file), kGdPrefHeaderBlock.offset), 206u);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  // The commit grew AUX.DB to whole pages of what the block layer asked for.
  EXPECT_EQ(Stream_GetSize(file, DB_GetStream(file, kPageAux)), 4u * kPageSize);
  g_calls.clear();
  DB_Close(file);
  const char* closing[] = {"FactMap_Delete",         "FastField_SaveLists", "Obj_CloseFile",
                           "KsReport_Drop",          "NameIndex_FreeMarks", "PedWalk_FreeHash",
                           "ObjStore_Close",         "Style_FlushCache",    "Group_FreeArrays",
                           "KsList_ClearFileBuffer", "KsFile_FreeCache"};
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
  const char* order[] = {"Style_FlushCache", "NameIndex_ForgetCursor", "Group_Reload",
                         "ObjStore_RestoreFromTemp"};
  int last = -1;
  for (const char* name : order) {
    EXPECT_GT(At(name), last) << name << " in " << ::testing::PrintToString(g_calls);
    last = At(name);
  }
  DB_Close(file);
}

}  // namespace
