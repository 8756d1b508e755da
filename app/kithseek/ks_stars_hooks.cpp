/*
 * Plugs Kithseek functions into the hook tables of the store, the data layer and the checker, and
 * takes them out again. KsReport_Drop gives up just the star cache and leaves the stored report
 * alone, while KsReport_Delete also destroys the report's stream and resets the match list.
 */
#include "app/kithseek/ks_stars_hooks.h"

#include "app/kithseek/ks_check.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_stars.h"
#include "app/kithseek/ks_todo.h"
#include "app/records/data_hooks.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/module_hooks.h"
#include "app/store/undo_steps.h"

void KsStars_Start() {
  StoreModuleHooks& store = Store_Hooks();
  store.KsList_Refresh = KsList_Refresh;
  store.KsReport_Drop = KsReport_Drop;
  store.KsList_ClearFileBuffer = KsList_ClearFileBuffer;
  store.KsFile_FreeCache = KsFile_FreeCache;
  Data_Hooks().KsFile_ClearMatchFlags = KsFile_ClearMatchFlags;
  Check_Hooks().KsReport_Rebuild = KsCheck_Run;
}

void KsStars_Stop() {
  StoreModuleHooks& store = Store_Hooks();
  store.KsList_Refresh = nullptr;
  store.KsReport_Drop = nullptr;
  store.KsList_ClearFileBuffer = nullptr;
  store.KsFile_FreeCache = nullptr;
  Data_Hooks().KsFile_ClearMatchFlags = nullptr;
  Check_Hooks().KsReport_Rebuild = nullptr;
}

void KsReport_Delete(FamilyFile* file) {
  if (file == nullptr || DB_IsReadOnly(file)) return;
  // Stars computed from the report must not outlive it; the next question then builds a cache from
  // what the file holds.
  KsFile_FreeCache(file);
  if (KsFile_Exists(file)) {
    Stream_Destroy(file, kKsStreamName, 1);
    DB_SetChanged(file);
    Undo_Begin(file, 0);
  }
  // The list's items name matches of the report by their place in it.
  KsList_ResetFile(file);
}

void KsReport_Drop(FamilyFile* file) { KsFile_FreeCache(file); }

void TodoList_CopyFileData(FamilyFile* source, FamilyFile* target, int target_exists) {
  // A target that existed before keeps its own journal.
  if (target_exists || source == nullptr || target == nullptr) return;
  TodoList list;
  TodoList_Construct(&list);
  TodoList_CopyTo(&list, source, target);
  TodoList_Destroy(&list);
}
