// The one table through which the shell reaches the modules above it (the views, the Family
// Page, the books, the embedded objects, the file exchange...). The gvx program's entry fills it
// before start-up; tests fill it with their own stand-ins. An empty entry answers neutrally: a
// view kind without a creator shows no view, an absent book layer has no current book item and
// never refuses a switch, an absent object layer always agrees, an absent probe says "not this
// kind", and an absent import, export, merge, backup or restore raises error 165 (not available),
// which refuses what was chosen and changes nothing.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct FrameState;

constexpr int kViewKindCount = 62;  // view kinds 0..61

// Raised for a file exchange whose module is not in this program.
constexpr std::int32_t kErrExchangeMissing = 165;

// The routines an edit class of the fast-fill fields is registered with (controls/
// superclassed_controls.h): each gets the class's superclass index.
using EditKeyRoutine = LRESULT (*)(int index, HWND window, UINT key, bool down, int repeat,
                                   UINT flags);
using EditCharRoutine = void (*)(int index, HWND window, UINT character, LPARAM key_data);

// What a view's creator is given.
struct ViewCreateContext {
  HWND frame;
  FrameState* state;
  int kind;
  // The family file may be edited in the view (not read-only, not a privatized copy).
  bool editing_allowed;
  // The view is not the family file's current book item view.
  bool not_book_item;
};
// The new view window, or null when none was created.
using ViewCreateFn = HWND (*)(const ViewCreateContext& context);

// The file exchange: the probes that recognise a chosen file's kind, and the imports, exports,
// merges, backups and restores behind the File menu. Each import builds into `file` (the open
// file when appending, else the new file of the incoming document `doc`).
struct ShellExchangeHooks {
  // An older DOS-format family file: the probe, reading it into the staging tables, building a
  // family file from them (append: into the open file) and freeing them.
  bool (*DosImport_Open)(const char* path) = nullptr;
  void (*DosImport_Run)(const char* path) = nullptr;
  void (*DosImport_BuildFile)(FrameDoc* doc, HWND owner, FamilyFile* file, bool append,
                              const char* path) = nullptr;
  void (*DosImport_FreeTables)() = nullptr;
  // GEDCOM: the probe, the import and the export in form 8 or 9 of the individuals marked with
  // the temporary mark (cd_tree: with the CD tree numbers).
  bool (*Ged_ProbeFile)(const char* path) = nullptr;
  void (*Ged_Import)(FrameDoc* doc, HWND owner, FamilyFile* file, const char* ged_path,
                     bool append) = nullptr;
  void (*Ged_Export)(HWND owner, FamilyFile* file, const char* path, int form,
                     bool cd_tree) = nullptr;
  // The import-mapping dialog of the version-29 export; true when confirmed.
  bool (*Ged_MappingBox)(HWND owner, FamilyFile* file) = nullptr;
  // PAF databases: the two probes, the import of a multi-file database by its folder and base
  // name (Paf_SplitPath) and of a single file.
  bool (*Paf_IsMultiFile)(const char* path) = nullptr;
  bool (*Paf_IsSingleFile)(const char* path) = nullptr;
  void (*Paf_Import)(FrameDoc* doc, HWND owner, FamilyFile* file, const char* path, bool multi,
                     bool append) = nullptr;
  // Backups: the probe of a backup volume header; restoring a backup into a family file path;
  // writing a compact backup of a family file; the Backup command's routine, which asks the
  // target itself (0: cancelled or failed).
  bool (*Backup_IsBackupFile)(const char* path) = nullptr;
  bool (*Backup_RestoreRun)(HWND owner, const char* target, const char* backup) = nullptr;
  bool (*Backup_Run)(HWND owner, const char* source, const char* target) = nullptr;
  int (*Backup_ToCD)(HWND frame, FamilyFile** file, const char* path) = nullptr;
  // Merges a second family file into the open one; true when merged.
  bool (*Merge_Files)(HWND frame, FrameDoc* doc, FamilyFile* file, const char* path) = nullptr;
  // The family file's companion copies (which 0: FBM, 1: FBP): whether one exists, and its
  // removal.
  bool (*FamCopy_Exists)(FrameDoc* doc, int which) = nullptr;
  void (*FamCopy_Delete)(FrameDoc* doc, int which) = nullptr;
};

struct ShellHooks {
  ViewCreateFn create_view[kViewKindCount] = {};
  // The per-view blocks of the frame record: made with the record, freed with it.
  void (*init_view_blocks)(FrameState& state) = nullptr;
  void (*free_view_blocks)(FrameState& state) = nullptr;
  // The book layer: whether the view kind's settings are the file's current book item view, and
  // whether a switch may go ahead (0 abandons it).
  bool (*book_view_is_current)(FrameState& state, int kind) = nullptr;
  int (*book_view_prepare_switch)(FrameState& state, int new_kind, bool has_selection,
                                  std::uint32_t selected) = nullptr;
  // The book layer's leave check before a file command: a current book-item view may save its
  // state or refuse (false ends the command).
  bool (*book_leave_check)(FrameState& state) = nullptr;
  // The embedded-object layer agrees to let the file be replaced or closed (ask: it may ask the
  // user first); false ends the command.
  bool (*objects_prepare_file)(FrameState& state, bool ask) = nullptr;
  // The tree views: the selected individual of a tree view kind (3, 4, 61), false for none.
  bool (*tree_selection)(FrameState& state, int kind, std::uint32_t* ind) = nullptr;
  // The fast-fill fields of the Family Page: registers one of their edit classes (start-up; the
  // superclass index, 0 when it failed), and writes the open file's changed word lists (at every
  // view switch and before a copy of the file is written). Absent: the classes are not
  // registered and there are no lists to write.
  int (*FastField_RegisterClass)(const char* name, EditKeyRoutine key, EditCharRoutine character,
                                 bool wants_all_keys) = nullptr;
  void (*FastField_WriteChangedLists)(FamilyFile* file) = nullptr;
  // The Date Calculator over parent, pre-filled from an individual or marriage (record 0: none)
  // with the given birth and event fields and value numbers; absent: the command is the view's.
  int (*DateCalc_Run)(HWND parent, std::uint32_t record, bool is_marriage, unsigned birth_field,
                      unsigned event_field, unsigned birth_index, unsigned event_index) = nullptr;
  // The Index of Individuals: registers its list class (start-up), and runs the frame's own
  // request for the Index command over the document, with the spouse choice the view asks for
  // (0 cancelled, 1 go to the Family Page, 2 chosen). Absent: no class, and the command does
  // nothing.
  void (*IndNdx_Register)() = nullptr;
  int (*IndNdx_FrameBox)(FrameDoc* doc, bool pick_marriage, bool allow_no_marriage) = nullptr;
  ShellExchangeHooks exchange;
};

// Replaces the table (a copy is kept).
void Shell_SetHooks(const ShellHooks& hooks);
const ShellHooks& Shell_Hooks();
// Raises error 165: the file exchange asked for is not in this program.
[[noreturn]] void Shell_ExchangeMissing();
