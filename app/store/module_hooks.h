// The store's seams: the calls the family-file store makes into the layers above it (the data
// layer: records, names and preferences, style sets, groups, fact labels, indexes; and the
// subsystems not built yet: books, embedded objects, Kithseek, fast-fill lists, source tools,
// backups, the shell's menu). The store sits below all of them, so it reaches them only through
// this table; the checker's own table, CheckHooks, is in check_context.h. Everything the store
// asks of its own modules is a direct call.
//
// Each entry is filled by the start-up of the layer that owns it (Data_Start for the data layer)
// and is otherwise null: the store then skips it, with the neutral result its comment names, so
// the store runs complete on its own. The folder README lists every entry with the subsystem
// that fills it, and Store_ReportSeams (module_hooks.cpp) marks those still waiting for a
// subsystem; Seams_Report checks the table against it in debug builds.
//
// Every hook runs on the user-interface thread, inside the store's own error frames where the
// store has one; a hook reports failure by raising its numbered error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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
  // Takes every citation list of the file down to the five-field form of the formats below 34,
  // just before the file is written in one of them.
  void (*Citation_NarrowAll)(FamilyFile* file) = nullptr;

  // Style sets.
  std::uint32_t (*Style_GetValue)(FamilyFile* file, int set, std::uint32_t key) = nullptr;
  void (*Style_InitDefaults)(FamilyFile* file, int version, int reset, int flag) = nullptr;
  void (*Style_ResetAll)(FamilyFile* file, int all) = nullptr;
  void (*Style_FlushCache)(FamilyFile* file) = nullptr;

  // Fast-fill word lists.
  void (*FastField_LoadLists)(FamilyFile* file) = nullptr;
  void (*FastField_SaveLists)(FamilyFile* file) = nullptr;

  // Pedigree walks.
  void (*PedWalk_FreeHash)(FamilyFile* file) = nullptr;

  // Books.
  void (*Books_EnsureFirst)(FamilyFile* file) = nullptr;
  void (*Book_CheckTreeItems)(FamilyFile* file) = nullptr;
  // Ends a book item's occupation of the style set (0: of whatever set is occupied).
  void (*BookView_SetCurrent)(FamilyFile* file, int style_set) = nullptr;
  // The file closes: the page references collected from its books are forgotten, so a file
  // opened later at the same address does not count as laid out.
  void (*Books_CloseFile)(FamilyFile* file) = nullptr;

  // Embedded objects.
  void (*Obj_CloseFile)(FamilyFile* file) = nullptr;
  // The object of this FILEID (48-bit stored value) changes or goes: caches and object sites
  // forget it.
  void (*Obj_NotifyRecordChange)(FamilyFile* file, std::uint64_t id) = nullptr;
  // An attachment goes: its object sites forget it.
  void (*Obj_ForwardSite)(FamilyFile* file, std::uint32_t attachment) = nullptr;
  // The 802-byte attachment data; false when there is none (absent: no data is copied with an
  // attachment).
  bool (*Attch_ReadData)(FamilyFile* file, std::uint32_t attachment, unsigned char* data) = nullptr;
  void (*Attch_WriteData)(FamilyFile* file, std::uint32_t attachment,
                          const unsigned char* data) = nullptr;

  // Record copies. Copies every individual of the source that is not deleted into the empty
  // target, with their families, attachments and sources (the repair open's rebuild; absent: no
  // rebuild is offered).
  void (*CopyRec_CopyAllRecords)(FamilyFile* source, FamilyFile* target) = nullptr;
  // How many other attachments of a's ring the copy under way copies too (owners selected by the
  // yes/no field, picture captions and source attachments; absent: none).
  std::uint32_t (*CopyRec_CountObjectSharers)(FamilyFile* source, std::uint32_t a,
                                              unsigned flag) = nullptr;

  // The backup writer and reader of the file-exchange layer; each writes target from source and
  // returns true on success (absent: a backup or restore fails).
  bool (*Backup_Write)(HWND window, const char* source, const char* target, void* state) = nullptr;
  bool (*Backup_Read)(HWND window, const char* source, const char* target, void* state) = nullptr;

  // Master sources.
  std::uint64_t (*SourceIndex_StoreSize)(FamilyFile* file) = nullptr;
  void (*SrcImages_RebuildAll)(FamilyFile* file) = nullptr;

  // Kithseek match list, report stream and caches.
  void (*KsList_Refresh)(FamilyFile* file) = nullptr;
  void (*KsFile_CompactStream)(FamilyFile* file) = nullptr;
  void (*KsReport_Drop)(FamilyFile* file) = nullptr;
  void (*KsList_ClearFileBuffer)(FamilyFile* file) = nullptr;
  void (*KsFile_FreeCache)(FamilyFile* file) = nullptr;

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
};

// The program's one table.
StoreModuleHooks& Store_Hooks();
// Empties the table: the store alone, as its own tests run it.
void Store_ResetHooks();

// One entry of a table of seams as the debug check sees it: its name, whether it is filled, and
// the subsystem it waits for (null when a layer that is built fills it).
struct SeamEntry {
  const char* name;
  bool filled;
  const char* waiting_for;
};
// Debug builds: writes one debug-output line for each entry that is neither filled nor waiting,
// and one when the list does not cover the table (entries counts the table's entries); returns
// how many it wrote. Release builds write nothing.
int Seams_Report(const char* table, const SeamEntry* entries, std::size_t count,
                 std::size_t table_entries);
// The store's table against the store's list of entries waiting for a subsystem.
int Store_ReportSeams();

// Sets one entry of a table of seams for the length of a scope and puts the old value back at
// its end; tests use it to stand in for a subsystem:
//   HookOverride sort(Data_Hooks().BoxPos_Sort, [](unsigned char*, std::uint32_t) {...});
template <typename Fn>
class HookOverride {
 public:
  HookOverride(Fn& entry, std::type_identity_t<Fn> value) : entry_(entry), saved_(entry) {
    entry_ = value;
  }
  ~HookOverride() { entry_ = saved_; }
  HookOverride(const HookOverride&) = delete;
  HookOverride& operator=(const HookOverride&) = delete;

 private:
  Fn& entry_;
  Fn saved_;
};
