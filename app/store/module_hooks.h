// The calls the family-file store makes into the modules above it (records, names and
// preferences, style sets, groups, books, objects, Kithseek, fast-fill lists, the shell's menu)
// and into its own later layers (blocks, attachments, object storage, paged tables). The store
// sits below all of them, so it reaches them only through this table: each module fills in its
// entries when it starts (Store_Hooks().x = ...), and an entry left null is skipped, with the
// neutral result its comment names. The store runs complete on its own with an empty table.
//
// Every hook runs on the user-interface thread, inside the store's own error frames where the
// store has one; a hook reports failure by raising its numbered error.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;

struct StoreModuleHooks {
  // Text searches: builds the file's case and accent folding map (at create and open).
  void (*Search_InitCharMap)(FamilyFile* file) = nullptr;

  // Individual groups.
  void (*Group_CreateCommon)(FamilyFile* file) = nullptr;
  // The pre-commit writer of the groups; also releases the individuals deleted since the last
  // commit.
  void (*Group_SaveAll)(FamilyFile* file) = nullptr;
  void (*Group_Reload)(FamilyFile* file) = nullptr;
  void (*Group_ClearFlags)(FamilyFile* file, int group) = nullptr;
  void (*Group_FreeArrays)(FamilyFile* file) = nullptr;

  // Marriages and individuals: the passes of the version-25 upgrade.
  void (*Mrg_UpgradeAll)(FamilyFile* file) = nullptr;
  void (*Ind_UpgradeFlagWord)(FamilyFile* file) = nullptr;

  // Preferences. Prefs_CreateRecord206 returns the new header block (0 when absent).
  std::uint32_t (*Prefs_CreateRecord206)(FamilyFile* file) = nullptr;
  void (*Prefs_RepairRecord206)(FamilyFile* file) = nullptr;
  void (*Prefs_InitLabels)(FamilyFile* file) = nullptr;
  void (*Prefs_AddMissingFactNames)(FamilyFile* file) = nullptr;
  void (*Prefs_FixDefaultFacts)(FamilyFile* file) = nullptr;
  void (*Prefs_InitFromIntl)(FamilyFile* file) = nullptr;
  // True when the saved sort locale needs the indexes rebuilt (absent: false).
  bool (*Prefs_CheckLocaleSupport)(FamilyFile* file, int version) = nullptr;
  // Sets or clears bit 14 of preference word 156 (absent: the store clears the bit itself).
  void (*Prefs_SetFlag4000)(FamilyFile* file, int on) = nullptr;
  void (*Prefs_UpgradePass1)(FamilyFile* file) = nullptr;
  void (*Prefs_UpgradePass2)(FamilyFile* file) = nullptr;
  // The collation of the file's text comparisons (absent: the program locale).
  std::uint32_t (*Prefs_GetSortLocale)(FamilyFile* file) = nullptr;
  // Deletes every master source no citation uses; the count deleted.
  std::uint32_t (*MasterSource_PurgeUnused)(FamilyFile* file) = nullptr;

  // Style sets.
  std::uint32_t (*Style_GetValue)(FamilyFile* file, int set, std::uint32_t key) = nullptr;
  void (*Style_InitDefaults)(FamilyFile* file, int version, int reset, int flag) = nullptr;
  void (*Style_ResetAll)(FamilyFile* file, int all) = nullptr;
  void (*Style_FlushCache)(FamilyFile* file) = nullptr;

  // The shell's menu (the Undo item).
  void (*Menu_SetItemText)(HMENU menu, int id, const char* text) = nullptr;
  void (*Menu_EnableItem)(HMENU menu, int id) = nullptr;
  void (*Menu_GrayItem)(HMENU menu, int id) = nullptr;

  // Fast-fill word lists.
  void (*FastField_LoadLists)(FamilyFile* file) = nullptr;
  void (*FastField_SaveLists)(FamilyFile* file) = nullptr;

  // Pedigree walks.
  void (*PedWalk_FreeHash)(FamilyFile* file) = nullptr;

  // Books.
  void (*Books_EnsureFirst)(FamilyFile* file) = nullptr;
  void (*Book_CheckTreeItems)(FamilyFile* file) = nullptr;
  void (*BookView_SetCurrent)(FamilyFile* file, int view_kind) = nullptr;

  // Embedded objects and object storage.
  void (*Obj_CloseFile)(FamilyFile* file) = nullptr;
  void (*ObjStore_CreateChunks)(FamilyFile* file) = nullptr;
  void (*ObjStore_Preallocate)(FamilyFile* file) = nullptr;
  void (*ObjStore_OnCommit)(FamilyFile* file) = nullptr;
  void (*ObjStore_RestoreFromTemp)(FamilyFile* file) = nullptr;
  void (*ObjStore_Close)(FamilyFile* file) = nullptr;
  void (*ObjStore_UpgradeNames)(FamilyFile* file) = nullptr;

  // Master sources.
  std::uint64_t (*SourceIndex_StoreSize)(FamilyFile* file) = nullptr;
  void (*SrcImages_RebuildAll)(FamilyFile* file) = nullptr;

  // Kithseek match list, report stream and caches.
  void (*KsList_Refresh)(FamilyFile* file) = nullptr;
  void (*KsFile_CompactStream)(FamilyFile* file) = nullptr;
  void (*KsReport_Drop)(FamilyFile* file) = nullptr;
  void (*KsList_ClearFileBuffer)(FamilyFile* file) = nullptr;
  void (*KsFile_FreeCache)(FamilyFile* file) = nullptr;

  // Blocks (AUX.DB) and attachments.
  std::uint64_t (*Block_GetStreamBytes)(FamilyFile* file) = nullptr;
  void (*Attch_Delete)(FamilyFile* file, std::uint32_t attachment) = nullptr;
  void (*Attch_PushClipSlot)(FamilyFile* file, std::uint32_t attachment) = nullptr;
  void (*Attch_UpgradeAll)(FamilyFile* file) = nullptr;

  // Paged record tables.
  void (*PagedFile_InvalidateAll)() = nullptr;

  // Individual records (IND.DB).
  std::uint64_t (*Ind_StoreSize)(FamilyFile* file) = nullptr;
  // Frees the file's marked-rank index, when one is left (at close).
  void (*Ind_FreeMarkIndex)(FamilyFile* file) = nullptr;

  // Name index (NAME.NDX) and birth-date index (BIRTH.NDX).
  void (*NameIndex_Init)(FamilyFile* file) = nullptr;
  std::uint64_t (*NameIndex_StoreSize)(FamilyFile* file) = nullptr;
  void (*NameIndex_ForgetCursor)(FamilyFile* file) = nullptr;
  void (*NameIndex_FreeMarks)(FamilyFile* file) = nullptr;
  // Rebuilds the name and the birth-date index (after a change of collation).
  void (*NameIndex_RebuildAll)(FamilyFile* file) = nullptr;
  void (*BirthIndex_Init)(FamilyFile* file) = nullptr;
  std::uint64_t (*BirthIndex_StoreSize)(FamilyFile* file) = nullptr;
  void (*BirthIndex_ForgetCursor)(FamilyFile* file) = nullptr;
  void (*BirthIndex_FreeMarks)(FamilyFile* file) = nullptr;

  // Fact labels, the fact map and the field-number map.
  void (*FactLabel_CreateCache)(FamilyFile* file) = nullptr;
  void (*FactLabel_ClearCache)(FamilyFile* file) = nullptr;
  void (*FactLabel_FreeCache)(FamilyFile* file) = nullptr;
  void (*FactMap_Create)(FamilyFile* file) = nullptr;
  void (*FactMap_Delete)(FamilyFile* file) = nullptr;

  // The repair open ([Options] OpenDashNine); absent: the ordinary open runs.
  FamilyFile* (*DB_OpenRepair)(const char* path, int* version_out, int style_flag) = nullptr;
};

// The program's one table.
StoreModuleHooks& Store_Hooks();
// Empties the table (tests).
void Store_ResetHooks();
