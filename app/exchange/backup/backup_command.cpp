/*
 * Asks where a family file's backup should go, runs it through the store's copy driver and, for
 * the CD choice, hands the finished file to a separate writer program. Backup_ToCD takes a
 * destination from its caller or from the dialog behind BackupDest_Box, fills a BackupJob on its
 * stack and learns the outcome from the job's status. The dialog's functions share one
 * BackupDestination, reached through the window's user slot once WM_INITDIALOG has stored it; OK
 * turns the checked choice into a path in the caller's buffer. Backup_RunFamilyFile shows no
 * dialog: it reads the header values from the file, closes it and calls Backup_Run.
 */
#include "app/exchange/backup/backup_command.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "app/exchange/backup/backup.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "platform/win/button.h"
#include "platform/win/child_process.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/drives.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/program_start.h"
#include "wrapper/string_res.h"

namespace {

// The first two labels name the INI section and key that remember the custom backup folder; the
// other two name dialog templates.
constexpr int kLabelDirectories = 387;
constexpr int kLabelBackupKey = 390;
constexpr int kLabelDestTemplate = 854;
constexpr int kLabelChangeTemplate = 855;

// Null and empty text both fail, so an unset INI speed adds no argument.
bool all_digits(const char* text) {
  if (text == nullptr || *text == 0) return false;
  for (const char* p = text; *p != 0; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// The writer's address: digits with colons as the second and fourth characters ("0:1:0").
bool is_writer_address(const char* text) {
  const std::size_t n = text != nullptr ? std::strlen(text) : 0;
  // The length test comes first so that text[1] and text[3] lie inside the string. Only the last
  // part may be longer than one digit: "0:1:12" passes, "10:1:0" does not.
  if (n < 5 || text[1] != ':' || text[3] != ':') return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 1 || i == 3) continue;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Folders are kept with a closing '/' so that BackupDest_Path can append the file name directly.
// An empty folder stays empty instead of turning into the root.
std::string with_separator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The family file's name with the backup extension; empty when there is no path.
std::string backup_name(const char* family_path) {
  if (family_path == nullptr || *family_path == 0) return "";
  std::string name = std::filesystem::path(family_path).filename().string();
  const std::size_t dot = name.find_last_of('.');
  // Only the last extension is dropped: "smith.old.fam" keeps "smith.old". A name without a dot is
  // kept whole.
  if (dot != std::string::npos) name.resize(dot);
  return name + String_Load(kStringBackupExtension);
}

// Callers must accept null as "no record". The magic is read through the pointer, so the slot has
// to hold null or a BackupDestination that is still alive.
BackupDestination* record_of(HWND dialog) {
  auto* dest = reinterpret_cast<BackupDestination*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return dest != nullptr && dest->magic == kBackupDestMagic ? dest : nullptr;
}

void set_choice_text(HWND dialog, int id, unsigned format, const std::string& folder) {
  // The folder stands last in the text: it is what gets shortened.
  char text[kMaxPath + 256];
  std::snprintf(text, sizeof text, String_Load(format), folder.c_str());
  const std::string shown = text;
  // Searching from the end finds the folder even if the wording before it contains the same
  // characters. If the folder was cut off by the buffer and is not found, shortening starts at 0.
  const std::size_t at = shown.rfind(folder);
  const HWND control = GetDlgItem(dialog, id);
  SetWindowText(control,
                BackupDest_FitPath(control, shown, at == std::string::npos ? 0 : at).c_str());
}

// Works as a radio group by hand: checks id and clears the others from kBackupDestFloppy1 to last,
// which relies on the control ids being consecutive.
void select_alone(HWND dialog, int id, int last) {
  for (int i = kBackupDestFloppy1; i <= last; ++i) {
    CheckDlgButton(dialog, i, i == id ? BST_CHECKED : BST_UNCHECKED);
  }
}

void dest_init(HWND dialog, BackupDestination* dest) {
  char folder[kMaxPath];
  dest->program_folder = with_separator(File_ModulePath(folder, 1));
  const std::string remembered =
      Ini_GetString(Label(kLabelDirectories), Label(kLabelBackupKey), "");
  // The folder last used for backups, else the user's documents folder: the program's own
  // folder is read-only here.
  dest->custom_folder = !remembered.empty() && File_DirectoryExists(remembered.c_str(), 0, nullptr)
                            ? with_separator(remembered)
                            : with_separator(documents_folder());
  int found = 0;
  // Every letter, not only those counted at start-up: a stick may have been put in since.
  for (int drive = 0; drive < 26 && found < 2; ++drive) {
    if (Drive_GetType(drive) != DRIVE_REMOVABLE) continue;
    // The first two removable drives in letter order fill the two floppy choices. With removable D
    // and F, floppy1 is 3 and floppy2 is 5, and 'A' + 3 gives the D shown in the text.
    const int id = found == 0 ? kBackupDestFloppy1 : kBackupDestFloppy2;
    (found == 0 ? dest->floppy1 : dest->floppy2) = static_cast<std::uint16_t>(drive);
    (found == 0 ? dest->has_floppy1 : dest->has_floppy2) = true;
    char text[256];
    std::snprintf(text, sizeof text, String_Load(kStringFloppyChoice), 'A' + drive);
    SetDlgItemText(dialog, id, text);
    ++found;
  }
  // A choice without a drive is disabled, so the user cannot pick a drive number that was never
  // filled in.
  EnableWindow(GetDlgItem(dialog, kBackupDestFloppy1), dest->has_floppy1);
  EnableWindow(GetDlgItem(dialog, kBackupDestFloppy2), dest->has_floppy2);
  EnableWindow(GetDlgItem(dialog, kBackupDestCd), TRUE);
  set_choice_text(dialog, kBackupDestProgramFolder, kStringProgramFolderChoice,
                  dest->program_folder);
  set_choice_text(dialog, kBackupDestCustomFolder, kStringCustomFolderChoice, dest->custom_folder);
  select_alone(dialog, kBackupDestCustomFolder, kBackupDestCd);
}

// The Change dialog's hook, a child of the open dialog: the OK button says "Choose", the file
// types are hidden, and a name without the backup extension is refused (message 2703) and asked
// for again.
INT_PTR change_hook(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_NOTIFY) return FALSE;
  const auto* note = reinterpret_cast<const OFNOTIFY*>(lparam);
  const HWND main = GetParent(dialog);
  if (note->hdr.code == CDN_INITDONE) {
    // The button and the type controls belong to the open dialog, not to this child, so the
    // messages go to the parent.
    SendMessage(main, CDM_SETCONTROLTEXT, IDOK,
                reinterpret_cast<LPARAM>(String_Load(kStringChooseButton)));
    SendMessage(main, CDM_HIDECONTROL, cmb1, 0);
    SendMessage(main, CDM_HIDECONTROL, stc2, 0);
  } else if (note->hdr.code == CDN_FILEOK) {
    const std::string path = note->lpOFN->lpstrFile;
    const std::string extension = String_Load(kStringBackupExtension);
    // The size test keeps the pointer to the tail inside the string; the comparison ignores case.
    const bool has =
        path.size() > extension.size() &&
        strcasecmp(path.c_str() + path.size() - extension.size(), extension.c_str()) == 0;
    if (!has) {
      MsgBox_StringId(dialog, kMsgBackupWrongExtension, MB_OK | MB_ICONEXCLAMATION);
      // A nonzero DWLP_MSGRESULT together with returning TRUE keeps the open dialog up; returning
      // FALSE would let it close with the refused name.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return FALSE;
}

bool dest_change(HWND dialog, BackupDestination* dest) {
  char file[kMaxPath] = {};
  std::snprintf(file, sizeof file, "%s", dest->file_name.c_str());
  const std::string extension = String_Load(kStringBackupExtension);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(dialog, GWLP_HINSTANCE));
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dest->custom_folder.c_str();
  // The default extension is given without its dot. The pointer goes into the local string, which
  // must live until GetOpenFileName returns.
  ofn.lpstrDefExt = extension.c_str() + (extension[0] == '.' ? 1 : 0);
  ofn.Flags =
      OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  ofn.lpfnHook = change_hook;
  ofn.lpTemplateName = Label(kLabelChangeTemplate);
  // Cancelling leaves the record as it was, so the caller must not save or redraw anything.
  if (!GetOpenFileName(&ofn)) return false;
  const std::filesystem::path chosen(file);
  dest->custom_folder = with_separator(chosen.parent_path().string());
  // The new name applies to every choice that is a path, not just the custom folder, because
  // BackupDest_Path appends the same file_name to each.
  dest->file_name = chosen.filename().string();
  return true;
}

void dest_ok(HWND dialog, BackupDestination* dest) {
  // The CD button is not looked at: CD is what remains when none of the other choices is checked.
  // If several are checked, the lowest id wins.
  int choice = kBackupDestCd;
  for (int id = kBackupDestFloppy1; id <= kBackupDestCustomFolder; ++id) {
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
      choice = id;
      break;
    }
  }
  // The caller's buffer must hold kMaxPath characters. It is written only here, so a cancelled
  // dialog leaves it untouched.
  std::snprintf(dest->output, kMaxPath, "%s", BackupDest_Path(*dest, choice).c_str());
  Dialog_End(dialog, 1);
}

LRESULT dest_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // On this message lparam carries the record's address that BackupDest_Box passed in. It has to
    // be stored before record_of can find it for later commands.
    auto* dest = reinterpret_cast<BackupDestination*>(lparam);
    dest->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    dest_init(dialog, dest);
  } else if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    BackupDestination* dest = record_of(dialog);
    const int id = LOWORD(wparam);
    if (dest != nullptr && id >= kBackupDestFloppy1 && id <= kBackupDestCd) {
      select_alone(dialog, id, kBackupDestCd);
      return 0;
    }
    if (dest != nullptr && id == kBackupDestChange) {
      if (dest_change(dialog, dest)) {
        // The folder is remembered at once, even if the user then cancels the backup dialog.
        Ini_PutString(Label(kLabelDirectories), Label(kLabelBackupKey),
                      dest->custom_folder.c_str());
        set_choice_text(dialog, kBackupDestCustomFolder, kStringCustomFolderChoice,
                        dest->custom_folder);
        select_alone(dialog, kBackupDestCustomFolder, kBackupDestCustomFolder);
      }
      return 0;
    }
    if (dest != nullptr && id == IDOK) {
      dest_ok(dialog, dest);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The staging file of a CD backup: the program's temporary folder, two folders of our own, and
// the backup file's name.
std::string stage_path(const char* family_path) {
  char temp[kMaxPath];
  std::filesystem::path path = File_TempDirPath(temp, 0);
  path /= String_Load(kStringBackupStageFolder);
  path /= String_Load(kStringBackupStageSubfolder);
  std::error_code ec;
  // The error_code form does not throw. Any error is dropped here, and the path is returned either
  // way.
  std::filesystem::create_directories(path, ec);
  return (path / backup_name(family_path)).string();
}

}  // namespace

std::string BackupDest_Path(const BackupDestination& dest, int choice) {
  switch (choice) {
    case kBackupDestFloppy1:
    case kBackupDestFloppy2: {
      // Drive numbers count from A as 0, so drive 3 gives "D:\" followed by the file name.
      const int drive = choice == kBackupDestFloppy1 ? dest.floppy1 : dest.floppy2;
      char path[kMaxPath];
      std::snprintf(path, sizeof path, "%c:\\%s", 'A' + drive, dest.file_name.c_str());
      return path;
    }
    case kBackupDestProgramFolder:
      return dest.program_folder + dest.file_name;
    case kBackupDestCustomFolder:
      return dest.custom_folder + dest.file_name;
    default:
      // This is a marker, not a path; Backup_ToCD compares against it to recognise a CD backup.
      return kBackupCdDestination;
  }
}

std::string BackupDest_FitPath(HWND control, const std::string& text, std::size_t from) {
  RECT rect{};
  GetClientRect(control, &rect);
  const int width = rect.right - rect.left;
  HDC dc = GetDC(control);
  if (dc == nullptr) return text;
  // Widths depend on the font, so the control's own is selected for measuring. The previous one is
  // put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0)));
  const auto fits = [&](const std::string& t) {
    SIZE size{};
    // Text that cannot be measured counts as not fitting.
    return GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size) &&
           size.cx <= width;
  };
  std::string result = text;
  if (from < text.size() && !fits(text)) {
    // The path's first three characters, "..." and its tail from a separator: the first that
    // fits, from the left, else the one from the last separator (not before the seventh).
    const std::string head = text.substr(0, from + 3) + "...";
    const std::size_t last = text.find_last_of('/');
    // This fallback is not measured, so it may still be too wide. When the last separator comes
    // too early, the full text remains the fallback.
    if (last != std::string::npos && last >= from + 6) result = head + text.substr(last);
    // With "Folder: C:/Users/ann/docs/backup/" and from 8, the head is "Folder: C:/...". The tails
    // tried are "/ann/docs/backup/", "/docs/backup/" and "/backup/"; if none fits, the closing "/"
    // alone follows the head.
    for (std::size_t at = text.find('/', from + 3); at != std::string::npos && at < last;
         at = text.find('/', at + 1)) {
      const std::string candidate = head + text.substr(at);
      if (fits(candidate)) {
        result = candidate;
        break;
      }
    }
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return result;
}

bool BackupDest_Box(HWND owner, char* output, const char* family_path) {
  // The record lives on this stack frame and the dialog keeps only its address, so it must stay
  // valid until GvxDlg_Box returns.
  BackupDestination dest;
  dest.output = output;
  dest.file_name = backup_name(family_path);
  return GvxDlg_Box(Label(kLabelDestTemplate), owner, dest_proc, nullptr,
                    reinterpret_cast<LPARAM>(&dest)) == 1;
}

std::vector<std::string> Backup_CdWriterArgs(const std::string& backup_file, const char* address,
                                             const char* speed) {
  std::vector<std::string> args = {"gvxr",    backup_file, "/DEDUP",   "/SESSION",
                                   "/IMPORT", "/JOLIET",   "/RECURSE", "/VERIFY",
                                   "/HIDDEN", "/DELETE",   "/EJECT"};
  // A malformed address or speed is left out, not passed on: "0:1:0" adds "/ID=0:1:0", while a
  // speed of "fast" adds nothing.
  if (is_writer_address(address)) args.push_back(std::string("/ID=") + address);
  if (all_digits(speed)) args.push_back(std::string("/SPEED=") + speed);
  return args;
}

bool Backup_ToCD(HWND owner, FamilyFile** file, const char* family_path, const char* destination,
                 bool quiet) {
  char chosen[kMaxPath] = {};
  if (destination == nullptr) {
    // Cancelling the dialog ends the call with false and no message, even when quiet is not set.
    if (!BackupDest_Box(owner, chosen, family_path)) return false;
    destination = chosen;
  }
  const bool cd = strcasecmp(destination, kBackupCdDestination) == 0;
  std::string target = destination;
  if (cd) {
    // No recording layer to install here: without a recorder there is nothing to hand over.
    if (!Drive_SystemHasWORM()) {
      MsgBox_StringId(owner, kMsgNoCdRecorder, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    // A CD backup is first written as an ordinary backup to this staging file, which later becomes
    // the writer's input.
    target = stage_path(family_path);
  }
  BackupJob job;
  job.open_file = file != nullptr ? *file : nullptr;
  job.parent = owner;
  // Strings are built from family_path here, so it must not be null, although BackupDest_Box
  // accepts null.
  job.name_path = family_path;
  job.source_path = family_path;
  // These values are read before the copy driver runs, since it closes the open family file around
  // the writer. Without an open file they stay 0.
  if (job.open_file != nullptr) {
    job.individuals = Ind_InUseCount(job.open_file);
    job.word4 = DB_GetHeaderWord4(job.open_file);
    job.word6 = DB_GetHeaderWord6(job.open_file);
    job.version = static_cast<std::uint16_t>(DB_GetVersion(job.open_file));
  }
  job.target_path = target;
  job.removable = File_IsInRemovableMedia(target.c_str()) != 0;
  BackupHeader_Init(&job);
  // On a removable disk no single target is given to the driver, as the backup may span several
  // volumes; the writer then uses the job's target_path.
  DB_WriteFileVia(owner, file, family_path, job.removable ? nullptr : target.c_str(), 0, &job,
                  kWriteBackup);
  // The status starts at 2, not done, so a run that never reaches its end counts as failed. A
  // failed CD backup falls through to the message below.
  if (cd && job.status == 0) {
    // The writer is started and left to itself: its outcome is its own to report.
    const std::string writer = find_program("gvxr");
    const std::string address = Ini_GetString("Options", "BackupCD", "");
    const std::string speed = Ini_GetString("Options", "BackupCDSpeed", "");
    if (!writer.empty()) {
      start_program(writer, Backup_CdWriterArgs(target, address.c_str(), speed.c_str()), 0);
    }
    // True here means that the staging file was completed; it says nothing about the disc.
    return true;
  }
  if (!quiet) {
    MsgBox_StringId(owner, job.status == 0 ? kMsgBackupDone : kMsgBackupNotDone,
                    MB_OK | MB_ICONINFORMATION, family_path);
  }
  return job.status == 0;
}

bool Backup_RunFamilyFile(HWND owner, const char* source, const char* target) {
  // The header names the file's individuals, words and version: read them from the closed file.
  std::uint32_t individuals = 0;
  std::uint16_t word4 = 0, word6 = 0, version = 0;
  // If the file cannot be opened, the values stay 0 and Backup_Run is still called, so its result
  // decides.
  if (FamilyFile* file = DB_OpenPath(source, nullptr)) {
    individuals = Ind_InUseCount(file);
    word4 = DB_GetHeaderWord4(file);
    word6 = DB_GetHeaderWord6(file);
    version = static_cast<std::uint16_t>(DB_GetVersion(file));
    // Backup_Run expects a closed family file, so this must come before it.
    DB_Close(file);
  }
  return Backup_Run(owner, source, individuals, word4, word6, version, source, target);
}
