#include "app/program/frame/file_dialog.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/exchange/backup/backup.h"
#include "app/exchange/backup/backup_command.h"
#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_export.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/paf/paf_import.h"
#include "app/familypage/fast_field_lists.h"
#include "app/online/oms_sources.h"
#include "app/program/frame/append.h"
#include "app/program/frame/document.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/view_switch.h"
#include "app/records/copy_records.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/tools/find_file.h"
#include "app/store/family_file.h"
#include "app/store/file_copy.h"
#include "app/store/part_file.h"
#include "app/store/progress.h"
#include "app/store/repair_open.h"
#include "platform/storage/file_system.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Labels.
constexpr int kLabelGvx = 337;
constexpr int kLabelFbk = 338;
constexpr int kLabelFbc = 339;
constexpr int kLabelGed = 341;
constexpr int kLabelGvq = 344;
constexpr int kLabelPaf = 345;
constexpr int kLabelDirectories = 387;
constexpr int kLabelDataDir = 388;

// Strings.
constexpr unsigned kTitleExport = 235;
constexpr unsigned kPromptExport = 236;
constexpr unsigned kLabelCopying = 262;
constexpr unsigned kLabelCopyingReported = 263;
constexpr unsigned kOkAppend = 1191;
constexpr unsigned kOkRestore = 1192;
constexpr unsigned kViewNames = 1248;
constexpr unsigned kViewName49 = 1299;

// Warnings and questions.
constexpr unsigned kWarnNewOnRemovable = 180;
constexpr unsigned kWarnOpenOnRemovable = 181;
constexpr unsigned kWarnCopyFailed = 182;
constexpr unsigned kAskOpenBackup = 183;
constexpr unsigned kAskBackupBeside = 184;
constexpr unsigned kWarnUnknownFile = 187;
constexpr unsigned kWarnReadOnly = 211;

// Controls of the program's templates.
constexpr int kIdAppendButton = 1;
constexpr int kIdNewButton = 100;
constexpr int kIdBackupName = 102;
constexpr int kIdAppendCleared = 103;
constexpr int kIdWelcome = 104;
constexpr int kIdFindFile = 999;
constexpr int kIdPrompt = 1092;
constexpr int kIdHelp = 7500;
constexpr int kIdHelpContext = 7501;
constexpr std::uint32_t kHelpContextExport = 17670000;

constexpr int kLevelKept = 5;  // errors up to this level refuse a name and are cleared

bool append_state = false;
std::string kept_source;
UINT fileok_message = 0;

FrameState& frame_state() {
  FrameState* state = Frame_GetState(GlobalWnd());
  if (state == nullptr) Error(kErrDbInternal, 0);
  return *state;
}

void set_path(FramePath& out, const std::string& text) {
  std::snprintf(out.data(), out.size(), "%s", text.c_str());
}

bool same_path(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (a == b) return true;
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

// The selected type of a save dialog, through the map of a view export.
int selected_type(const OPENFILENAME* ofn, std::uint32_t flags) {
  const int index = ofn != nullptr && ofn->nFilterIndex > 0 ? int(ofn->nFilterIndex) - 1 : 0;
  if ((flags & kFdExportView) == 0) return index;
  static constexpr int kViewExportTypes[] = {0, 8, 9, 10};
  return index >= 0 && index < 4 ? kViewExportTypes[index] : 0;
}

// The program's private temporary folder holds files that are made whole before they take the
// place of a file the user chose.
std::string private_temp_name(const char* extension) {
  static unsigned counter = 0;
  char folder[kMaxPath];
  File_TempDirPath(folder, 1);
  return std::string(folder) + "new-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
         "." + extension;
}

// Puts a finished file (closed) in the target's place: through a temporary sibling of the target
// and one rename, so that the old target stays whole until the new one is. A failure the user
// was told of raises 161.
void replace_with(HWND owner, const std::string& made, const std::string& target) {
  bool done = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    done = DB_WriteFileVia(owner, nullptr, made.c_str(), target.c_str(), 0, nullptr, kWriteCopy);
  });
  DB_FileSystem()->Remove(made);
  if (code != 0) ErrorLongJmp(code);
  if (!done) Error(kErrSilent, 0);
}

// A new family file at the chosen name. An existing file there (the overwrite was confirmed) is
// replaced only by a whole new file.
FamilyFile* create_family_file(HWND owner, const std::string& name) {
  if (!FileDlg_Exists(name)) return DB_CreateDefault(name.c_str());
  const std::string made = private_temp_name(Label(kLabelGvx));
  // A new file that could not be made whole leaves nothing in the private folder either.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { DB_Close(DB_CreateDefault(made.c_str())); });
  if (code != 0) {
    DB_FileSystem()->Remove(made);
    DB_FileSystem()->Remove(made + "-journal");
    ErrorLongJmp(code);
  }
  replace_with(owner, made, name);
  int version = 0;
  return DB_OpenPath(name.c_str(), &version);
}

FamilyFile* open_family_file(HWND owner, const std::string& path, bool warn_read_only) {
  int version = 0;
  FamilyFile* file = DB_OpenPath(path.c_str(), &version);
  if (file != nullptr && DB_IsReadOnly(file) && warn_read_only) {
    MsgBox_Warning(owner, kWarnReadOnly);
  }
  return file;
}

// The file kinds other than family files, in their probing order; the first that claims the file
// handles it. 1 accepts, 0 refuses, -1: no kind claimed it. Appended into an open file, the file
// is read into a temporary family file and merged (Frame_AppendImport).
int probe_other_kinds(HWND owner, HWND frame, FrameState& state, const char* name, bool append) {
  FrameDoc& cur = state.current;
  FrameDoc& in = state.incoming;
  const bool into_open = append && cur.file != nullptr;
  if (DosImport_Open(name) != 0) {
    DosImport_Run(name);
    if (into_open) {
      ErrorFrame appending;
      const ErrorCode code =
          appending.Run([&] { Frame_AppendImport(owner, &cur, AppendSource::kDos, name); });
      DosImport_FreeTables();
      if (code != 0) ErrorLongJmp(code);
      cur.changed = true;
      return 1;
    }
    kept_source = name;
    set_path(in.import_path, name);
    FileDlg_Run(frame, owner, kFdNested | kFdNewFile | kFdBuildFromDos);
    DosImport_FreeTables();
    return in.file != nullptr ? 1 : 0;
  }
  if (Ged_ProbeFile(name)) {
    if (into_open) {
      Frame_AppendImport(owner, &cur, AppendSource::kGedcom, name);
      cur.changed = true;
      return 1;
    }
    kept_source = name;
    FileDlg_Run(frame, owner, kFdNested | kFdNewFile | kFdImportGedcom);
    return in.file != nullptr ? 1 : 0;
  }
  const bool multi = Paf_IsMultiFile(name);
  if (multi || Paf_IsSingleFile(name)) {
    if (into_open) {
      Frame_AppendImport(owner, &cur, multi ? AppendSource::kPafMulti : AppendSource::kPafSingle,
                         name);
      cur.changed = true;
      return 1;
    }
    kept_source = name;
    FileDlg_Run(frame, owner,
                kFdNested | kFdNewFile | (multi ? kFdImportPafMulti : kFdImportPafSingle));
    return in.file != nullptr ? 1 : 0;
  }
  if (Backup_IsBackupFile(name)) {
    kept_source = name;
    FileDlg_Run(frame, owner, kFdNested | kFdNewFile | kFdRestoreInto);
    return in.file != nullptr ? 1 : 0;
  }
  return -1;
}

// The open types: what the chosen file is decides what happens. 1 accepts, 0 refuses.
int open_chosen(HWND owner, HWND frame, FrameState& state, const char* name, bool append) {
  const int other = probe_other_kinds(owner, frame, state, name, append);
  if (other >= 0) return other;
  const bool family = File_CheckExt(name, Label(kLabelGvx)) != 0;
  if (!family && !File_CheckExt(name, Label(kLabelFbk))) {
    MsgBox_Warning(owner, kWarnUnknownFile);
    return 0;
  }
  if (File_WarnIfReadOnly(owner, name)) return 0;
  FrameDoc& cur = state.current;
  FrameDoc& in = state.incoming;
  if (append && cur.file != nullptr) {
    // The merge's dialogs run while the file dialog is still up: they are the file dialog's own,
    // so that it cannot stand in front of them.
    return Merge_FileInto(owner, &cur, cur.file, name, 0) ? 1 : 0;
  }
  set_path(in.data_folder, FileDlg_FolderOf(name));
  set_path(in.file_path, name);
  if (!family) {
    // A backup made on close: copied under a family-file name first.
    FileDlg_Run(frame, owner, kFdNested | kFdNewFile | kFdCopyAndOpen | kFdBackupTemplate);
    return in.file != nullptr ? 1 : 0;
  }
  if (!state.removable_media && File_IsInRemovableMedia(name)) {
    MsgBox_Warning(owner, kWarnOpenOnRemovable);
    FileDlg_Run(frame, owner, kFdNested | kFdNewFile | kFdCopyAndOpen);
    return in.file != nullptr ? 1 : 0;
  }
  in.file = open_family_file(owner, name, false);
  if (in.file != nullptr && DB_IsReadOnly(in.file)) MsgBox_Warning(owner, kWarnReadOnly);
  return 1;
}

// The kinds of import that fill a new family file.
constexpr std::uint32_t kFdImports =
    kFdImportGedcom | kFdBuildFromDos | kFdImportPafMulti | kFdImportPafSingle;

// What fills a new family file: an import, into a part file beside the chosen name that takes
// that name only when whole. An import that fails or is cut short leaves no file of that name
// (nor a journal that would refuse the next try), and a file the user agreed to replace stays
// whole until the new one takes its place.
void import_into_new(HWND owner, FrameDoc& in, const std::string& name, std::uint32_t flags) {
  PartFile part(name);
  FamilyFile* made = part.Create();
  // The import names the family file it fills (its closing message, a log beside it) by the
  // document's path, not by the part's.
  set_path(in.file_path, name);
  if (flags & kFdImportGedcom) {
    Ged_Import(made, owner, made, in.file_path.data(), kept_source.c_str(), 0, nullptr, nullptr);
  }
  if (flags & kFdBuildFromDos) {
    if (flags & kFdFromCurrent) DosImport_Run(in.import_path.data());
    DosImport_BuildFile(&in, owner, made, 0, in.import_path.data());
  }
  if (flags & (kFdImportPafMulti | kFdImportPafSingle)) {
    char database[kMaxPath] = {};
    std::snprintf(database, sizeof database, "%s", kept_source.c_str());
    if (flags & kFdImportPafMulti) {
      Paf_ImportMulti(made, owner, made, database, in.file_path.data(), 0, nullptr, nullptr);
    } else {
      Paf_ImportSingle(made, owner, made, database, in.file_path.data(), 0, nullptr, nullptr);
    }
  }
  part.Close();
  if (FileDlg_Exists(name)) {
    replace_with(owner, part.path(), name);
    part.Release();
  } else if (!part.Link()) {
    Error(kErrTargetExists, 0);
  }
  in.file = open_family_file(owner, name, false);
  in.imported = true;
}

// The save types: the checks of the chosen name by the type, then what the type does. Returns
// with the name as it was written (an extension may have been added).
void save_chosen(HWND owner, HWND frame, FrameState& state, std::string& name, std::uint32_t flags,
                 int type) {
  FrameDoc& cur = state.current;
  FrameDoc& in = state.incoming;
  const bool gedcom = (type == 8 || type == 9) && (flags & (kFdExportView | kFdOldVersions));
  const bool compact = type == 10 && (flags & kFdExportView);
  if ((flags & kFdBackupName) == 0) {
    if (gedcom) {
      if (!File_CheckExt(name.c_str(), Label(kLabelGed))) Error(kErrGedcomName, 0);
      if (FileDlg_Exists(name) && !state.overwrite_confirm) Error(kErrGedcomExists, 0);
    } else if (compact) {
      if (!File_CheckExt(name.c_str(), Label(kLabelFbc))) Error(kErrCompactName, 0);
      if (FileDlg_Exists(name) && !state.overwrite_confirm) Error(kErrCompactExists, 0);
    } else {
      char buffer[kMaxPath];
      std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
      if (!File_CheckExt(buffer, Label(kLabelGvx)) &&
          !File_AddExtToLongFilename(buffer, kFramePathSize - 1, Label(kLabelGvx))) {
        Error(kErrNoRoomForExtension, 0);
      }
      name = buffer;
      // The open file itself is never the target; neither is an existing file unless the user
      // confirmed replacing it. The chosen file is not deleted here: what replaces it is made
      // whole first.
      if (same_path(name, cur.file_path.data()) ||
          (FileDlg_Exists(name) && !state.overwrite_confirm)) {
        Error(kErrTargetExists, 0);
      }
    }
  }
  if ((flags & kFdOffersGedcom) && (type == 8 || type == 9)) {
    Ged_Export(owner, cur.file, name.c_str(), type, 0, nullptr);
  } else if ((flags & kFdOldVersions) && type == 1) {
    // The export into an older family file asks which facts go into its fixed fact slots.
    if (Ged_MappingBox(owner, kMapFileExport, cur.file, nullptr, 0)) {
      const std::string made = private_temp_name(Label(kLabelGvx));
      FamilyFile* target = DB_Create(made.c_str(), 1, 29, 0);
      DB_Append(cur.file, target, 237, 29);
      DB_CloseAsOldVersion(target, 29);
      replace_with(owner, made, name);
    }
  } else if ((flags & kFdOldVersions) && type >= 2 && type <= 7) {
    FamFile_ExportVersion(owner, state.view_window, cur.file, name.c_str(), type, 28 + type);
  } else if ((flags & kFdWriteCopy) && type == 0) {
    FamFile_SaveCopy(owner, name.c_str());
  } else if ((flags & kFdCopyAndOpen) && type == 0) {
    FamFile_CopyWithProgress(owner, name.c_str(), in.file_path.data(), false);
    if (FileDlg_Exists(name)) in.file = open_family_file(owner, name, true);
  } else if (flags & kFdExportView) {
    FamFile_ExportVersion(owner, state.view_window, cur.file, name.c_str(), type, 36);
  } else if ((flags & (kFdRestoreInto | kFdImports)) == 0) {
    in.file = create_family_file(owner, name);
  }
  if (flags & kFdImports) import_into_new(owner, in, name, flags);
  if (flags & kFdRestoreInto) {
    if (Backup_RestoreRun(owner, name.c_str(), kept_source.c_str())) {
      in.file = open_family_file(owner, name, true);
      in.imported = true;
    }
  }
  (void)frame;
}

// ---- The hooks ----

OPENFILENAME* dialog_record(HWND child) {
  return reinterpret_cast<OPENFILENAME*>(GetWindowLongPtr(child, GWLP_USERDATA));
}

std::uint32_t dialog_flags(HWND child) {
  const OPENFILENAME* ofn = dialog_record(child);
  return ofn != nullptr ? static_cast<std::uint32_t>(ofn->lCustData) : 0;
}

bool family_page_writable() {
  FrameState* state = Frame_GetState(GlobalWnd());
  return state != nullptr && state->view == kViewKindFamilyPage && state->current.file != nullptr &&
         !DB_IsReadOnly(state->current.file);
}

std::string current_name_with(int label) {
  FrameState* state = Frame_GetState(GlobalWnd());
  if (state == nullptr) return std::string();
  char title[kFramePathSize] = {};
  File_Split(state->current.file_path.data(), nullptr, title, 0);
  return FileDlg_WithExtension(title, label);
}

char default_extension[8] = "GVX";

void set_default_extension(HWND child, const char* extension) {
  std::snprintf(default_extension, sizeof default_extension, "%s", extension);
  SendMessage(GetParent(child), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(default_extension));
}

void set_name_field(HWND child, const std::string& text) {
  SendMessage(GetParent(child), CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(text.c_str()));
}

// A new selection in the list of file kinds.
void type_change(HWND child) {
  const std::uint32_t flags = dialog_flags(child);
  const LRESULT index = SendMessage(GetDlgItem(GetParent(child), cmb1), CB_GETCURSEL, 0, 0);
  int s = index < 0 ? 0 : static_cast<int>(index);
  if (flags & kFdExportView) {
    static constexpr int kMap[] = {0, 8, 9, 10};
    s = s < 4 ? kMap[s] : 0;
  }
  const bool was_paf = std::strcmp(default_extension, Label(kLabelPaf)) == 0;
  set_default_extension(child, Label(kLabelGvx));
  if (flags & kFdOpen) {
    if (was_paf) set_name_field(child, "");
    set_default_extension(child, FileDlg_OpenExtension(s));
    if (HWND append = GetDlgItem(child, kIdAppendButton)) {
      EnableWindow(append, s != 3 && family_page_writable());
    }
  } else if (flags & kFdBackupName) {
    set_default_extension(child, Label(kLabelFbk));
  } else if ((flags & (kFdExportView | kFdOldVersions)) == (kFdExportView | kFdOldVersions) ||
             (flags & kFdExportView)) {
    if (s == 8 || s == 9) {
      set_default_extension(child, Label(kLabelGed));
      set_name_field(child, current_name_with(kLabelGed));
    } else if (s == 10) {
      set_default_extension(child, Label(kLabelFbc));
      set_name_field(child, current_name_with(kLabelFbc));
    } else {
      set_name_field(child, "");
    }
  }
}

void init_dialog(HWND child, OPENFILENAME* ofn, bool nested) {
  SetWindowLongPtr(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ofn));
  const auto flags = static_cast<std::uint32_t>(ofn->lCustData);
  std::snprintf(default_extension, sizeof default_extension, "%s", Label(kLabelGvx));
  if (nested) {
    Dialog_Stagger(GetParent(child), 35, 35);
  } else {
    append_state = false;
  }
  if (fileok_message == 0) fileok_message = RegisterWindowMessage(FILEOKSTRING);
  if (flags & kFdOpenNew) {
    if (HWND welcome = GetDlgItem(child, kIdWelcome)) Window_ReplaceTextTokens(welcome);
    if (HWND button = GetDlgItem(child, kIdNewButton)) ShowWindow(button, SW_SHOW);
  }
  if (flags & kFdBackupName) {
    const std::string backup = current_name_with(kLabelFbk);
    SetDlgItemText(child, kIdBackupName, backup.c_str());
    set_name_field(child, backup);
  }
  if (nested) return;
  if (flags & kFdExportView) {
    const unsigned view = (flags >> 24) & 0xFF;
    const std::string view_name =
        String_Load(view == kViewKindFanHourglassChart ? kViewName49
                                                       : kViewNames + static_cast<unsigned>(view));
    SetDlgItemText(child, kIdPrompt,
                   osprintf_string(String_Load(kPromptExport), view_name.c_str()).c_str());
    SetDlgItemText(child, kIdHelpContext, std::to_string(kHelpContextExport).c_str());
  }
  if (flags & kFdAppend) {
    SetDlgItemText(GetParent(child), IDOK, String_Load(kOkAppend));
    append_state = true;
  } else if (flags & kFdRestore) {
    SetDlgItemText(GetParent(child), IDOK, String_Load(kOkRestore));
    append_state = false;
  }
  if (HWND append = GetDlgItem(child, kIdAppendButton)) {
    char text[64] = {};
    GetWindowText(append, text, sizeof text);
    if (std::strchr(text, '&') != nullptr) EnableWindow(append, family_page_writable());
  }
}

INT_PTR on_file_ok(HWND child, bool nested) {
  OPENFILENAME* ofn = dialog_record(child);
  if (ofn == nullptr) return FALSE;
  const auto flags = static_cast<std::uint32_t>(ofn->lCustData);
  const int accepted =
      FileDlg_OnFileNameOK(child, flags, ofn->lpstrFile, static_cast<int>(ofn->nMaxFile),
                           nested ? false : append_state, true);
  if (accepted) return FALSE;
  if (!nested) append_state = (flags & kFdAppend) != 0;
  HWND system = GetParent(child);
  PostMessage(system, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(system, edt1)), TRUE);
  SetWindowLongPtr(child, DWLP_MSGRESULT, 1);
  return TRUE;
}

INT_PTR hook(HWND child, UINT message, WPARAM wparam, LPARAM lparam, bool nested) {
  switch (message) {
    case WM_INITDIALOG:
      init_dialog(child, reinterpret_cast<OPENFILENAME*>(lparam), nested);
      return TRUE;
    case WM_NOTIFY: {
      const auto* notify = reinterpret_cast<const OFNOTIFY*>(lparam);
      if (notify != nullptr && notify->hdr.code == CDN_TYPECHANGE) type_change(child);
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      HWND system = GetParent(child);
      if (id == kIdAppendButton && !nested) {
        // The Append file button confirms the name as OK does, with the append state set for
        // that one confirmation.
        append_state = true;
        PostMessage(system, WM_COMMAND, IDOK, 0);
        PostMessage(child, WM_COMMAND, kIdAppendCleared, 0);
        return TRUE;
      }
      if (id == kIdAppendCleared && !nested) {
        append_state = (dialog_flags(child) & kFdAppend) != 0;
        return TRUE;
      }
      if (id == kIdNewButton) {
        if (FileDlg_Run(GlobalWnd(), child, kFdNested | kFdNewFile)) {
          PostMessage(system, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
      }
      if (id == kIdFindFile) {
        // A family file or backup found anywhere on the drives goes into the name field and is
        // confirmed as if typed.
        char found[kFindFilePathSize] = "";
        if (FindFile_Box(child, String_Load(kStrFindFamilyFilters), found) != 0 && found[0] != 0) {
          SetDlgItemText(system, edt1, found);
          PostMessage(system, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
      }
      if (id == kIdHelp) {
        DlgBoxPostHelpMsg(child);
        return TRUE;
      }
      return FALSE;
    }
    default:
      if (fileok_message != 0 && message == fileok_message) return on_file_ok(child, nested);
      return FALSE;
  }
}

INT_PTR main_hook(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  return hook(child, message, wparam, lparam, false);
}

INT_PTR nested_hook(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  return hook(child, message, wparam, lparam, true);
}

// Tells the modeless dialogs to stay out of the way while the system dialog runs.
template <typename Show>
BOOL run_system_dialog(OPENFILENAME* ofn, ErrorCode failure, Show show) {
  for (;;) {
    HWND focus = nullptr;
    Dialog_EnableModeless(FALSE, &focus);
    const BOOL chosen = show(ofn);
    const DWORD error = chosen ? 0 : CommDlgExtendedError();
    Dialog_EnableModeless(TRUE, &focus);
    if (chosen || error == 0) return chosen;
    Error(failure, 1);
  }
}

// Where a save dialog starts: the folder asked for, else the document's, else the folder last
// used for family files, else the user's documents folder. The program's own folder is
// read-only: a folder that cannot be written to gives the documents folder too.
std::string writable_folder(const std::string& folder, const FrameDoc& doc) {
  std::string chosen = folder;
  if (chosen.empty()) chosen = doc.data_folder.data();
  if (chosen.empty()) chosen = Ini_GetString(Label(kLabelDirectories), Label(kLabelDataDir), "");
  if (chosen.empty()) return documents_folder();
  const std::string probe = chosen + "/TMP" + std::to_string(getpid()) + ".TMP";
  FileOpenInfo info{};
  const int handle = File_Open(probe.c_str(), &info, kFileCreate | kFileReadWrite);
  if (handle < 0) return documents_folder();
  _lclose(handle);
  std::remove(probe.c_str());
  return chosen;
}

}  // namespace

std::string FileDlg_FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileDlg_WithExtension(const std::string& path, int label) {
  char buffer[kMaxPath];
  std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
  File_SetExt(buffer, Label(label));
  return buffer;
}

bool FileDlg_Exists(const std::string& path) {
  bool found = false;
  return !path.empty() && DB_FileSystem()->Exists(path, &found) == gvx::storage::FsStatus::kOk &&
         found;
}

bool FileDlg_AppendState() { return append_state; }
void FileDlg_SetSource(const char* path) { kept_source = path != nullptr ? path : ""; }
const std::string& FileDlg_Source() { return kept_source; }

const char* FileDlg_OpenExtension(int s) {
  switch (s) {
    case 1:
      return Label(kLabelGvq);
    case 2:
      return Label(kLabelFbk);
    case 3:
      return Label(kLabelFbc);
    case 4:
      return Label(kLabelGed);
    case 5:
      return Label(kLabelPaf);
    default:
      return Label(kLabelGvx);
  }
}

unsigned FileDlg_FilterId(std::uint32_t flags) {
  if (flags & kFdOldVersions) return 1690;
  if (flags & kFdExportView) return 1598;
  if (flags & kFdFromCurrent) return 1608;
  if (flags & kFdRestore) return 1609;
  if (flags & kFdNewFile) return 1572;
  if (flags & kFdAppend) return 1680;
  return 1570;
}

const char* FileDlg_TemplateName(std::uint32_t flags) {
  // This system always has the new shell: the explorer-style templates.
  if (flags & kFdOpen) {
    if (flags & kFdAppend) return Label(273);
    if (flags & kFdRestore) return "GVXDlgRestore95";
    return Label((flags & kFdOpenNew) ? 271 : 268);
  }
  if (flags & kFdBackupName) return Label(278);
  if (flags & kFdBackupTemplate) return Label(280);
  if (flags & kFdCompactName) return Label(281);
  if (flags & kFdGvqName) return Label(282);
  if (flags & kFdGedcomName) return Label(283);
  if ((flags & (kFdExportView | kFdOldVersions)) != 0) return Label(277);
  return Label(275);
}

unsigned FileDlg_TitleId(std::uint32_t flags) {
  if (flags & kFdExportView) return kTitleExport;
  if (flags & kFdOpen) {
    if (flags & kFdAppend) return 1875;
    if (flags & kFdRestore) return 1871;
    return 1868;
  }
  // Every copying run also names a new file (Copy/Export, a backup or a file on removable media
  // copied under a new name): the copy's own title comes first, or it would never show.
  if (flags & kFdCopyAndOpen) return 1870;
  if (flags & kFdNewFile) return 1869;
  if (flags & kFdFromCurrent) {
    if (flags & kFdBackupTemplate) return 1871;
    if (flags & kFdCompactName) return 1872;
    if (flags & kFdGedcomName) return 1873;
    if (flags & kFdGvqName) return 1874;
  }
  return 0;
}

std::string FileDlg_FilterList(const char* text) {
  std::string list = text != nullptr ? text : "";
  if (list.empty()) return std::string(2, '\0');
  const char separator = list.back();
  for (char& c : list) {
    if (c == separator) c = '\0';
  }
  list.push_back('\0');
  return list;
}

BOOL CommDlg_OpenFile(OPENFILENAME* ofn) {
  return run_system_dialog(ofn, kErrOpenDialog, [](OPENFILENAME* o) { return GetOpenFileName(o); });
}

void CommDlg_SaveFile(OPENFILENAME* ofn) {
  run_system_dialog(ofn, kErrSaveDialog, [](OPENFILENAME* o) { return GetSaveFileName(o); });
}

int FileDlg_Run(HWND frame, HWND owner, std::uint32_t flags) {
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr) return 0;
  FrameState& state = *found;
  FrameDoc& in = state.incoming;
  const bool nested = (flags & kFdNested) != 0;
  // 1. The incoming document starts as a copy of the current one, without its file.
  if (!nested) {
    in = state.current;
    FrameDoc_Init(&in, frame);
    in.file = nullptr;
    if (flags & kFdFromCurrent) {
      in.file_path = state.current.file_path;
      if (flags & kFdBuildFromDos) in.import_path = state.current.file_path;
    }
  }
  // 2. The kinds of file offered.
  const std::string filter = FileDlg_FilterList(String_Load(FileDlg_FilterId(flags)));
  // 3. Where the dialog starts and the name it proposes.
  char name[kFramePathSize] = {};
  std::string folder;
  if (in.file_path[0] != 0) {
    char title[kFramePathSize] = {};
    char dir[kFramePathSize] = {};
    File_Split(in.file_path.data(), dir, title, 0);
    folder = dir;
    if (nested || (flags & kFdFromCurrent)) File_SetExt(title, Label(kLabelGvx));
    std::snprintf(name, sizeof name, "%s", title);
  } else {
    folder = in.data_folder.data();
  }
  // 6. The title.
  std::string title;
  if (flags & kFdExportView) {
    const unsigned view = state.view;
    flags = (flags & 0x00FFFFFF) | (std::uint32_t(view & 0xFF) << 24);
    const std::string view_name =
        String_Load(view == kViewKindFanHourglassChart ? kViewName49
                                                       : kViewNames + static_cast<unsigned>(view));
    title = osprintf_string(String_Load(kTitleExport), view_name.c_str());
  } else if (const unsigned id = FileDlg_TitleId(flags)) {
    title = String_Load(id);
  }
  // 4, 5. The dialog description.
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Instance();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = Label(kLabelGvx);
  ofn.lCustData = static_cast<LPARAM>(flags);
  ofn.lpfnHook = nested ? nested_hook : main_hook;
  ofn.lpTemplateName = FileDlg_TemplateName(flags);
  const bool open_type = (flags & kFdOpen) != 0;
  ofn.Flags =
      OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (open_type) {
    ofn.Flags |= OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
  } else if (flags & kFdBackupName) {
    ofn.Flags |= OFN_NOREADONLYRETURN;
  } else {
    ofn.Flags |= OFN_NOREADONLYRETURN | OFN_HIDEREADONLY;
    if (state.overwrite_confirm) ofn.Flags |= OFN_OVERWRITEPROMPT;
  }
  std::string initial = folder;
  OPENFILENAME*& slot = state.file_dialog[nested ? 1 : 0];
  OPENFILENAME* outer = slot;
  slot = &ofn;
  // 7. Show it.
  ErrorFrame error_frame;
  const ErrorCode code = error_frame.Run([&] {
    if (open_type) {
      ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
      CommDlg_OpenFile(&ofn);
    } else {
      initial = writable_folder(initial, in);
      ofn.lpstrInitialDir = initial.c_str();
      CommDlg_SaveFile(&ofn);
    }
  });
  // The frame may have gone while the dialog was up (its program is ending).
  if (Frame_GetState(frame) != &state) {
    if (code != 0) ErrorLongJmp(code);
    return 0;
  }
  slot = outer;
  // 8. A pending error goes to the caller.
  if (code != 0) ErrorLongJmp(code);
  if (ErrorGet() != 0) ErrorLongJmp(ErrorGet());
  // 9. What the frame does with the outcome.
  if (nested || (flags & (kFdWriteCopy | kFdExportView))) return in.file != nullptr ? 1 : 0;
  const bool opened = in.file != nullptr;
  FrameDoc& cur = state.current;
  // The chosen file opens in this copy, in the open file's place: the user asked this window for
  // it, and another process started over this one would fight it for the file just closed.
  if (opened) {
    Frame_AdoptIncoming(frame);
    // The session may have ended while the new file's start wizard was up: the frame closed
    // the file and went, its state with it.
    if (!IsWindow(frame)) return 0;
  } else if (cur.file == nullptr) {
    Frame_CloseAndReset(frame, false);
    FrameState_Init(&state, frame, false);
  } else if (cur.changed && state.view_window != nullptr) {
    Window_SendMessage(state.view_window, kMsgViewIndChanged, 0, 0);
  }
  if (state.current.file != nullptr) Frame_NoteOpenedFile(state.current.file_path.data());
  Frame_UpdateCaption(frame, "");
  return opened ? 1 : 0;
}

int FileDlg_OnFileNameOK(HWND dialog, std::uint32_t flags, char* name, int size, bool append,
                         bool from_dialog) {
  HWND frame = GlobalWnd();
  FrameState* found = Frame_GetState(frame);
  if (found == nullptr || name == nullptr || size <= 0) return 0;
  FrameState& state = *found;
  HWND owner = dialog != nullptr ? dialog : frame;
  FrameDoc& cur = state.current;
  FrameDoc& in = state.incoming;
  (void)from_dialog;
  // 1. A backup always takes the family file's name.
  if (flags & kFdBackupName) {
    const std::string folder = FileDlg_FolderOf(name);
    const std::string backup = folder + "/" + current_name_with(kLabelFbk);
    std::snprintf(name, static_cast<std::size_t>(size), "%s", backup.c_str());
    if (state.backup_on_close && folder == FileDlg_FolderOf(cur.file_path.data()) &&
        MsgBox_StringId(owner, kAskBackupBeside, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      return 0;
    }
  }
  // 2. A new file goes on removable media only when allowed.
  if ((flags & kFdNewFile) && !(flags & kFdRemovableOk) && !state.removable_media &&
      File_IsInRemovableMedia(name)) {
    MsgBox_Warning(owner, kWarnNewOnRemovable);
    return 0;
  }
  std::string chosen = name;
  for (;;) {
    int accepted = 1;
    ErrorFrame error_frame;
    const ErrorCode code = error_frame.Run([&] {
      if (flags & kFdOpen) {
        accepted = open_chosen(owner, frame, state, chosen.c_str(), append);
      } else {
        const OPENFILENAME* ofn = state.file_dialog[(flags & kFdNested) ? 1 : 0];
        save_chosen(owner, frame, state, chosen, flags, selected_type(ofn, flags));
        if ((flags & (kFdExportView | kFdWriteCopy)) == 0) {
          set_path(in.data_folder, FileDlg_FolderOf(chosen));
          set_path(in.file_path, chosen);
        }
      }
    });
    if (code == 0) {
      std::snprintf(name, static_cast<std::size_t>(size), "%s", chosen.c_str());
      if (!accepted) return 0;
      // An append into the open file has done its work though no new file came: the dialog
      // closes.
      if ((flags & kFdOpen) && append && cur.file != nullptr) return 1;
      return in.file != nullptr || (flags & (kFdExportView | kFdWriteCopy)) ? 1 : 0;
    }
    // Opening failed: the backup made on close may stand in for the file.
    if ((flags & kFdOpen) && ErrorLevel(code) < 6 && code != kErrDbInUse &&
        File_CheckExt(chosen.c_str(), Label(kLabelGvx)) &&
        FileDlg_Exists(FileDlg_WithExtension(chosen, kLabelFbk)) && in.file == nullptr) {
      if (MsgBox_StringId(owner, kAskOpenBackup, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
        ErrorClear();
        chosen = FileDlg_WithExtension(chosen, kLabelFbk);
        continue;
      }
    }
    if (flags & kFdOpen) {
      DosImport_FreeTables();
    }
    if (in.file != nullptr) {
      if ((flags & kFdWriteCopy) && cur.file == nullptr) return 1;
      if ((flags & kFdWriteCopy) == 0) {
        FamilyFile* file = in.file;
        in.file = nullptr;
        ErrorFrame close_frame;
        close_frame.Run([&] { DB_Close(file); });
        // An import's file takes the chosen name only when whole: what is there is kept.
        if ((flags & kFdNewFile) && (flags & kFdImports) == 0) DB_DeleteFile(chosen.c_str());
      }
    }
    if (ErrorLevel(code) > kLevelKept) {
      ErrorSet(code);
      return 1;
    }
    ErrorClear();
    if ((flags & kFdNested) && (flags & kFdBuildFromDos) && (code < 101 || code > 103)) return 1;
    return 0;
  }
}

void FamFile_CopyWithProgress(HWND owner, const char* target, const char* source, bool report) {
  bool copied = false;
  // An in-use target or source was already explained by the warning below.
  const ErrorFilter quiet_in_use = [](ErrorCode* code, int*, std::intptr_t) {
    return *code == kErrDbInUse ? 0 : 1;
  };
  ErrorFrame frame(report ? quiet_in_use : nullptr);
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100,
                           static_cast<int>(report ? kLabelCopyingReported : kLabelCopying));
    copied = DB_WriteFileVia(owner, nullptr, source, target, 0, nullptr, kWriteCopy);
  });
  if (code != 0 && ErrorLevel(code) > kLevelKept) ErrorLongJmp(code);
  if (code != 0) ErrorClear();
  if (!copied) {
    if (report) Paint_Disallow();
    MsgBox_Warning(owner, kWarnCopyFailed);
    if (report) Paint_Allow();
  }
}

void FamFile_SaveCopy(HWND owner, const char* name) {
  FrameState& state = frame_state();
  FrameDoc& cur = state.current;
  if (cur.file == nullptr || File_IsInUse(name)) return;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, static_cast<int>(kLabelCopying));
    // The copy carries the fast-fill words added since the last view switch.
    FastField_WriteChangedLists(cur.file);
    DB_WriteFileVia(owner, &cur.file, cur.file_path.data(), name, 0, nullptr, kWriteCopy);
    // A copy of a collection tree carries the tree's ids and sources.
    if (cur.cd_tree_mode && cur.cd_origin != nullptr) {
      FamilyFile* copy = DB_OpenPath(name, nullptr);
      if (copy != nullptr) {
        ErrorFrame tag;
        const ErrorCode tagged =
            tag.Run([&] { OmsSubmit_Build(nullptr, copy, 1, *cur.cd_origin); });
        DB_Close(copy);
        if (tagged != 0) ErrorLongJmp(tagged);
      }
    }
  });
  if (code != 0 && ErrorLevel(code) > kLevelKept) ErrorLongJmp(code);
  if (code != 0) ErrorClear();
}

void FamFile_ExportVersion(HWND owner, HWND view, FamilyFile* file, const char* name, int type,
                           int version) {
  if (file == nullptr) return;
  // 1. What goes: every individual not deleted for the older versions, else what the view shows.
  if (type >= 2 && type <= 7) {
    const std::uint32_t limit = Ind_Limit(file);
    for (std::uint32_t n = 1; n < limit; ++n) {
      const bool keep = Ind_GetFlag(file, n, IND_DELETED) == 0;
      Ind_SetFlag(file, n, IND_TEMP_1, keep ? 1 : 0);
    }
  } else if (view != nullptr) {
    Window_SendMessage(view, kMsgViewMarkShown, IND_TEMP_1, 0);
  }
  if (type == 8 || type == 9) {
    Ged_Export(owner, file, name, type, IND_TEMP_1, nullptr);
    return;
  }
  const bool compact = type == 10;
  // 3. The target is made in the private folder and replaces the chosen file when whole.
  const std::string made = private_temp_name(Label(kLabelGvx));
  FamilyFile* target = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    {
      ProgressLevel progress(0, compact ? 50 : 100, 0);
      target =
          version == 36 ? DB_CreateDefault(made.c_str()) : DB_Create(made.c_str(), 1, version, 0);
      std::uint32_t current = 0;
      DB_CopyRecords(file, target, IND_TEMP_1, 0, 1, 1, 0, 1, version, 0, &current);
    }
    FamilyFile* done = target;
    target = nullptr;
    if (version == 36) {
      DB_Close(done);
    } else {
      DB_CloseAsVersion(done, version);
    }
    if (compact) {
      ProgressLevel progress(50, 100, 0);
      const std::string packed = private_temp_name(Label(kLabelFbc));
      const bool written = Backup_RunFamilyFile(owner, made.c_str(), packed.c_str());
      DB_FileSystem()->Remove(made);
      if (!written) Error(kErrSilent, 0);
      replace_with(owner, packed, name);
    } else {
      replace_with(owner, made, name);
    }
  });
  if (code != 0) {
    if (target != nullptr) {
      ErrorFrame close_frame;
      close_frame.Run([&] { DB_Close(target); });
    }
    DB_FileSystem()->Remove(made);
    ErrorLongJmp(code);
  }
}
