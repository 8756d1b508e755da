/*
 * Owns the table of function pointers through which the store calls upwards, and checks in debug
 * builds that no entry is empty without a stated reason. Store_ReportSeams takes a snapshot of the
 * table as a list of names, filled states and awaited subsystems, and Seams_Report turns that list
 * into messages and a count. The check is meaningful only after start-up code has filled its
 * entries through Store_Hooks.
 */
#include "app/store/module_hooks.h"

#include <cstdio>
#include <iterator>

#include "platform/win/debug_output.h"

namespace {
// The members' null defaults are constants, so the table is already empty and usable before any
// start-up code runs.
StoreModuleHooks g_hooks;

// The subsystems an entry may wait for, named once.
constexpr const char* kBooks = "books";
constexpr const char* kObjects = "embedded objects";
constexpr const char* kExchange = "file exchange (backups)";
constexpr const char* kFastFill = "fast-fill lists";
constexpr const char* kKithseek = "Kithseek";
constexpr const char* kSearch = "text searches";
constexpr const char* kSources = "source tools";
constexpr const char* kTrees = "pedigree walks (trees)";
}  // namespace

StoreModuleHooks& Store_Hooks() { return g_hooks; }
// Assigning a fresh table gives each entry its null default again; references obtained from
// Store_Hooks stay valid.
void Store_ResetHooks() { g_hooks = StoreModuleHooks{}; }

int Seams_Report(const char* table, const SeamEntry* entries, std::size_t count,
                 std::size_t table_entries) {
#ifdef NDEBUG
  (void)table, (void)entries, (void)count, (void)table_entries;
  return 0;
#else
  int reported = 0;
  // Sends one message to both the debugger and stderr and counts it once, so the result is the
  // number of messages, not of outputs.
  auto report = [&](const char* text) {
    OutputDebugStringA(text);
    std::fputs(text, stderr);
    ++reported;
  };
  // snprintf cuts a message to 199 characters and a terminator; a longer one would lose its line
  // break.
  char line[200];
  // A mismatch is reported but does not end the check: the entries that are listed are still
  // tested below.
  if (count != table_entries) {
    std::snprintf(line, sizeof line, "%s: %zu entries listed of %zu\n", table, count,
                  table_entries);
    report(line);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Only whether waiting_for is null matters here, and its text is not printed. A filled entry
    // passes even when it is still marked as waiting.
    if (entries[i].filled || entries[i].waiting_for != nullptr) continue;
    std::snprintf(line, sizeof line, "%s.%s is neither filled nor waiting for a subsystem\n", table,
                  entries[i].name);
    report(line);
  }
  return reported;
#endif
}

int Store_ReportSeams() {
// One token gives both the printed name and the member tested, so the two cannot drift apart, and
// a name that is not a member does not compile.
#define GVX_SEAM(entry, waiting) \
  SeamEntry { #entry, g_hooks.entry != nullptr, waiting }
  // A hook added to StoreModuleHooks needs a line here too. Give nullptr when a layer that is
  // built fills it, so that an empty entry is reported, or a subsystem name when it may stay empty
  // for now.
  const SeamEntry entries[] = {
      GVX_SEAM(Search_InitCharMap, kSearch),
      GVX_SEAM(Group_CreateCommon, nullptr),
      GVX_SEAM(Group_SaveAll, nullptr),
      GVX_SEAM(Group_Reload, nullptr),
      GVX_SEAM(Group_ClearFlags, nullptr),
      GVX_SEAM(Group_FreeArrays, nullptr),
      GVX_SEAM(Mrg_UpgradeAll, nullptr),
      GVX_SEAM(Ind_UpgradeFlagWord, nullptr),
      GVX_SEAM(Prefs_CreateRecord206, nullptr),
      GVX_SEAM(Prefs_RepairRecord206, nullptr),
      GVX_SEAM(Prefs_InitLabels, nullptr),
      GVX_SEAM(Prefs_AddMissingFactNames, nullptr),
      GVX_SEAM(Prefs_FixDefaultFacts, nullptr),
      GVX_SEAM(Prefs_InitFromIntl, nullptr),
      GVX_SEAM(Prefs_CheckLocaleSupport, nullptr),
      GVX_SEAM(Prefs_SetFlag4000, nullptr),
      GVX_SEAM(Prefs_UpgradePass1, nullptr),
      GVX_SEAM(Prefs_UpgradePass2, nullptr),
      GVX_SEAM(Prefs_GetSortLocale, nullptr),
      GVX_SEAM(MasterSource_PurgeUnused, nullptr),
      GVX_SEAM(Citation_NarrowAll, nullptr),
      GVX_SEAM(Style_GetValue, nullptr),
      GVX_SEAM(Style_InitDefaults, nullptr),
      GVX_SEAM(Style_ResetAll, nullptr),
      GVX_SEAM(Style_FlushCache, nullptr),
      GVX_SEAM(FastField_LoadLists, kFastFill),
      GVX_SEAM(FastField_SaveLists, kFastFill),
      GVX_SEAM(PedWalk_FreeHash, kTrees),
      GVX_SEAM(Books_EnsureFirst, kBooks),
      GVX_SEAM(Book_CheckTreeItems, kBooks),
      GVX_SEAM(BookView_SetCurrent, kBooks),
      GVX_SEAM(Books_CloseFile, kBooks),
      GVX_SEAM(Obj_CloseFile, kObjects),
      GVX_SEAM(Obj_NotifyRecordChange, kObjects),
      GVX_SEAM(Obj_ForwardSite, kObjects),
      GVX_SEAM(Attch_ReadData, kObjects),
      GVX_SEAM(Attch_WriteData, kObjects),
      GVX_SEAM(CopyRec_CopyAllRecords, nullptr),
      GVX_SEAM(CopyRec_CountObjectSharers, nullptr),
      GVX_SEAM(Backup_Write, kExchange),
      GVX_SEAM(Backup_Read, kExchange),
      GVX_SEAM(SourceIndex_StoreSize, kSources),
      GVX_SEAM(SrcImages_RebuildAll, kSources),
      GVX_SEAM(KsList_Refresh, kKithseek),
      GVX_SEAM(KsFile_CompactStream, kKithseek),
      GVX_SEAM(KsReport_Drop, kKithseek),
      GVX_SEAM(KsList_ClearFileBuffer, kKithseek),
      GVX_SEAM(KsFile_FreeCache, kKithseek),
      GVX_SEAM(Ind_StoreSize, nullptr),
      GVX_SEAM(Ind_FreeMarkIndex, nullptr),
      GVX_SEAM(NameIndex_Init, nullptr),
      GVX_SEAM(NameIndex_StoreSize, nullptr),
      GVX_SEAM(NameIndex_ForgetCursor, nullptr),
      GVX_SEAM(NameIndex_FreeMarks, nullptr),
      GVX_SEAM(NameIndex_RebuildAll, nullptr),
      GVX_SEAM(BirthIndex_Init, nullptr),
      GVX_SEAM(BirthIndex_StoreSize, nullptr),
      GVX_SEAM(BirthIndex_ForgetCursor, nullptr),
      GVX_SEAM(BirthIndex_FreeMarks, nullptr),
      GVX_SEAM(FactLabel_CreateCache, nullptr),
      GVX_SEAM(FactLabel_ClearCache, nullptr),
      GVX_SEAM(FactLabel_FreeCache, nullptr),
      GVX_SEAM(FactMap_Create, nullptr),
      GVX_SEAM(FactMap_Delete, nullptr),
  };
#undef GVX_SEAM
  // The struct holds nothing but function pointers, so its size divided by that of one pointer is
  // the number of entries: three pointers of 8 bytes would give 24 / 8 = 3. A member of another
  // type would upset this count.
  return Seams_Report("StoreModuleHooks", entries, std::size(entries),
                      sizeof(StoreModuleHooks) / sizeof(void (*)()));
}
