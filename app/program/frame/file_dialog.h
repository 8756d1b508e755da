// The one driver of the family-file dialogs: every File-menu command that opens, creates,
// imports, appends, restores, backs up, copies or exports a family file runs FileDlg_Run with a
// flags word that chooses the system dialog (open or save), the program's own template, the hook
// and the list of file kinds. When the user confirms a name, FileDlg_OnFileNameOK recognises what
// the chosen file is by its contents (probing in a fixed order) and opens, creates, imports,
// copies or exports it while the dialog is still up; a refusal keeps the dialog open.
//
// The work lands in the frame's incoming document; FileDlg_Run makes it current only once the new
// file is open, so a failure or a cancel leaves the open file as it was.
//
// Safety of the targets: a save never deletes the chosen file first. A new file, a copy or an
// export that goes where a file already is (with the overwrite confirmation on) is written
// elsewhere and replaces the old file in one rename once it is whole.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct OPENFILENAME;

// Flags of FileDlg_Run.
constexpr std::uint32_t kFdOpen = 0x1;           // an open-type dialog
constexpr std::uint32_t kFdNewFile = 0x2;        // the name is a new family file
constexpr std::uint32_t kFdOpenNew = 0x4;        // Open with the welcome text and New
constexpr std::uint32_t kFdNested = 0x8;         // a run inside another (second slot)
constexpr std::uint32_t kFdBuildFromDos = 0x10;  // build the new file from the DOS tables
constexpr std::uint32_t kFdCopyAndOpen = 0x20;   // copy the file there, then open the copy
constexpr std::uint32_t kFdWriteCopy = 0x40;     // write the open file there, nothing more
constexpr std::uint32_t kFdBackupName = 0x80;    // the backup-name dialog
constexpr std::uint32_t kFdFromCurrent = 0x100;  // start from the current file's path
constexpr std::uint32_t kFdBackupTemplate = 0x200;
constexpr std::uint32_t kFdOldVersions = 0x400;  // the type list offers older versions
constexpr std::uint32_t kFdRemovableOk = 0x800;
constexpr std::uint32_t kFdImportGedcom = 0x1000;  // import the GEDCOM file chosen before
constexpr std::uint32_t kFdExportView = 0x2000;    // export of the current view
constexpr std::uint32_t kFdImportPafMulti = 0x4000;
constexpr std::uint32_t kFdRestoreInto = 0x8000;  // restore the backup chosen before
constexpr std::uint32_t kFdCompactName = 0x10000;
constexpr std::uint32_t kFdGvqName = 0x20000;
constexpr std::uint32_t kFdGedcomName = 0x40000;
constexpr std::uint32_t kFdOffersGedcom = 0x80000;
constexpr std::uint32_t kFdImportPafSingle = 0x100000;
constexpr std::uint32_t kFdRestore = 0x200000;  // the Restore dialog
constexpr std::uint32_t kFdAppend = 0x400000;   // the Append dialog

// Errors of the dialogs.
constexpr std::int32_t kErrNoRoomForExtension = 102;
constexpr std::int32_t kErrOpenDialog = 104;
constexpr std::int32_t kErrSaveDialog = 105;
constexpr std::int32_t kErrGedcomName = 126;
constexpr std::int32_t kErrGedcomExists = 127;
constexpr std::int32_t kErrCompactName = 163;
constexpr std::int32_t kErrCompactExists = 164;
constexpr std::int32_t kErrTargetExists = 520;

// Nonzero when the incoming document holds a file that was opened or created.
int FileDlg_Run(HWND frame, HWND owner, std::uint32_t flags);
// 1 accepts the name (the dialog closes), 0 refuses it. dialog may be null (from_dialog false:
// the command that opens a named file).
int FileDlg_OnFileNameOK(HWND dialog, std::uint32_t flags, char* name, int size, bool append,
                         bool from_dialog);

// The system dialogs with the program's modeless dialogs disabled meanwhile; a failure of the
// dialog itself raises 104 (open) or 105 (save) with Retry.
BOOL CommDlg_OpenFile(OPENFILENAME* ofn);
void CommDlg_SaveFile(OPENFILENAME* ofn);

// Copies a family file (closed) under a progress box; on failure warning 182. With report an
// in-use error (532) gives no error box of its own.
void FamFile_CopyWithProgress(HWND owner, const char* target, const char* source, bool report);
// Writes the open family file under a new name.
void FamFile_SaveCopy(HWND owner, const char* name);
// Exports the marked individuals of the open file: types 2-7 as family files of versions 30-35,
// other types of a view export in the current version (36), GEDCOM through the file exchange.
void FamFile_ExportVersion(HWND owner, HWND view, FamilyFile* file, const char* name, int type,
                           int version);

// The pieces of a run, for tests: the filter list's string id, the template's name (null: none)
// and the title's string id (0: the system's own) for a flags word.
unsigned FileDlg_FilterId(std::uint32_t flags);
const char* FileDlg_TemplateName(std::uint32_t flags);
unsigned FileDlg_TitleId(std::uint32_t flags);
// The filter string of the string library as the system dialog takes it (its last character is
// the separator; each becomes a terminator).
std::string FileDlg_FilterList(const char* text);
// The default extension by the selected file kind s of an open-type dialog.
const char* FileDlg_OpenExtension(int s);

// Paths: the folder part (empty for a bare name), the path with the extension of a label
// ("GVX", "FBK"...), and whether a file is there (as the store sees it).
std::string FileDlg_FolderOf(const std::string& path);
std::string FileDlg_WithExtension(const std::string& path, int label);
bool FileDlg_Exists(const std::string& path);

// The append state: the user chose the Append file button or the Append dialog.
bool FileDlg_AppendState();
// The file a nested run builds from (the GEDCOM, PAF or DOS file or the backup chosen before).
void FileDlg_SetSource(const char* path);
const std::string& FileDlg_Source();
