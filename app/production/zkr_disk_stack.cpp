#include "app/production/zkr_disk_stack.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/production/zkr_cd_dialogs.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_utilities.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/edit.h"
#include "platform/win/files.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"

namespace {

constexpr int kStackLabelTries = 3;

// ---- The stack-load dialog (ZKRDlgStackLoad) ----
constexpr std::uint16_t kStackLoadTag = 0x5350;
constexpr int kStackLoadInstructions = 201;
constexpr int kStackLoadMailingRadio = 203;
constexpr int kStackLoadUnsolicited = 204;
constexpr int kStackLoadEdit = 205;
constexpr int kStackLoadVersion = 206;
constexpr int kStackLoadEditLimit = 16;
constexpr char kStackLoadCaption[] = "Zorvane Stack Load";

// ---- The rejects dialog (ZKRDlgStackRejects) ----
constexpr int kStackRejectsFirstLine = 201;
constexpr int kStackRejectsFirstTemplate = 202;
constexpr int kStackRejectsLastLine = 217;
constexpr int kStackRejectsLines = kStackRejectsLastLine - kStackRejectsFirstLine + 1;
constexpr int kStackTemplateSize = 256;

// The request the stack-load dialog works on.
struct StackLoadRequest {
  std::uint16_t size = 0;
  std::uint16_t tag = kStackLoadTag;
  HWND window = nullptr;
  std::int32_t mailing = -1;       // -1 none yet, 0 unsolicited, else the mailing number
  std::int16_t instructions = -1;  // string id replacing the loader's instructions; -1 none
};

ZkrError stack_result(DiskStack* stack, std::int32_t status) {
  stack->status = status;
  return DiskStack_StatusClass(status);
}

bool stack_is_separator(char c) { return c == '/' || c == '\\'; }

// The path's levels: its separators, plus one when it does not end in one.
int stack_levels(const std::string& path) {
  const int separators =
      static_cast<int>(std::count_if(path.begin(), path.end(), stack_is_separator));
  return separators + (path.empty() || !stack_is_separator(path.back()) ? 1 : 0);
}

// The root of the loader's drive as the system names it, with its '/'.
std::string stack_drive_root(char drive) {
  std::string root = native_path(std::string(1, drive) + ":\\");
  if (root.empty() || root.back() != '/') root += '/';
  return root;
}

void stack_copy(char* out, int size, const std::string& text) {
  std::snprintf(out, static_cast<std::size_t>(size), "%s", text.c_str());
}

// The disk folder's name: the present disk's path less the base and its last '/'.
std::string stack_folder_name(const DiskStack* stack) {
  std::string name(stack->path + stack->base_length);
  if (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

bool stack_was_rejected(const DiskStack* stack, const std::string& name) {
  return std::find(stack->rejected_folders.begin(), stack->rejected_folders.end(), name) !=
         stack->rejected_folders.end();
}

// The first disk folder, in name order, whose extension begins with the letter.
std::string stack_find_folder(const DiskStack* stack, char letter) {
  const std::string base(stack->path, stack->base_length);
  const std::string pattern = base + "*." + std::string(1, letter) + "*";
  WIN32_FIND_DATA found;
  const HANDLE search = FindFirstFile(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  std::string first;
  do {
    const std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || name.empty() ||
        name[0] == '.' || stack_was_rejected(stack, name)) {
      continue;
    }
    // Only a name that fits a production path can become the disk's path.
    if (base.size() + name.size() + 1 >= static_cast<std::size_t>(kZkrPathSize)) continue;
    if (first.empty() || name < first) first = name;
  } while (FindNextFile(search, &found));
  FindClose(search);
  return first;
}

// Folder mode: the label a folder name stands for ("NAME.EXT" -> "NAME    EXT").
void stack_label_from_name(const std::string& name, char* label) {
  const std::size_t dot = name.find('.');
  std::string text;
  if (dot == std::string::npos) {
    text = name.substr(0, 11);
  } else {
    text = name.substr(0, std::min<std::size_t>(dot, 8));
    text.resize(8, ' ');
    text += name.substr(dot + 1, 3);
  }
  stack_copy(label, kStackLabelSize, text);
}

// The line template of a rejection's reason: the control whose text it is.
int stack_template_control(std::int32_t reason) {
  if (reason <= 0) return 202;
  switch (ZkrData_StatusFromError(reason)) {
    case kSubStatusDiskBad:
      return 203;
    case kSubStatusDiskBad | kSubStatusDiskRead:
      return 210;
    case kSubStatusWriteProtected:
      return 204;
    case kSubStatusCantVolume:
    case kSubStatusVolumeCantCreate:
      return 205;
    case kSubStatusTooMany:
      return 207;
    case kSubStatusNonSubmission:
      return 206;
    case kSubStatusFileBad:
      return 214;
    case kSubStatusOmnicheck:
      return 215;
    case kSubStatusMfbc:
      return 209;
    case kSubStatusGedcom:
      return 216;
    case kSubStatusZipped:
      return 211;
    case kSubStatusIndRemoved:
      return 217;
    default:
      break;
  }
  switch (reason) {
    case kZkrProcessedAlready:
      return 208;
    case kZkrProcessedNot:
      return 212;
    case kZkrDatMissing:
      return 213;
    default:
      return 202;
  }
}

// The template with its first "%s" replaced by the text (the rest stands as it is).
std::string stack_fill_template(const std::string& line_template, const std::string& text) {
  const std::size_t at = line_template.find("%s");
  if (at == std::string::npos) return line_template;
  return line_template.substr(0, at) + text + line_template.substr(at + 2);
}

// A whole number above 0 (blanks around it allowed) from the edit's text; 0 for anything else.
std::int32_t stack_parse_mailing(const char* text) {
  while (*text == ' ') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  while (*end == ' ') ++end;
  if (*end != '\0' || errno == ERANGE || value < 1 || value > 0x7FFFFFFF) return 0;
  return static_cast<std::int32_t>(value);
}

void stack_load_init(HWND dialog, StackLoadRequest* request) {
  Zkr_AppendVersionText(dialog, kStackLoadVersion, kZkrTextDataVersion, kZkrTextStackVersionMinor);
  if (request->instructions != -1) {
    SetDlgItemText(dialog, kStackLoadInstructions,
                   Zkr_String(static_cast<std::uint16_t>(request->instructions)));
  }
  SendDlgItemMessage(dialog, kStackLoadEdit, EM_LIMITTEXT, kStackLoadEditLimit, 0);
  char number[32] = "";
  if (request->mailing != 0 && request->mailing != -1) {
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(request->mailing));
  }
  SetDlgItemText(dialog, kStackLoadEdit, number);
  CheckRadioButton(dialog, kStackLoadMailingRadio, kStackLoadUnsolicited,
                   request->mailing == 0 ? kStackLoadUnsolicited : kStackLoadMailingRadio);
  SetFocus(GetDlgItem(dialog, kStackLoadEdit));
}

void stack_load_start(HWND dialog, StackLoadRequest* request) {
  if (IsDlgButtonChecked(dialog, kStackLoadUnsolicited) == BST_CHECKED) {
    request->mailing = 0;
    EndDialog(dialog, 1);
    return;
  }
  char text[kStackLoadEditLimit + 8] = "";
  GetDlgItemText(dialog, kStackLoadEdit, text, sizeof text);
  const std::int32_t mailing = stack_parse_mailing(text);
  if (mailing < 1) {
    MessageBox(dialog, Zkr_String(kZkrTextStackMailingBad), kStackLoadCaption, MB_OK | MB_ICONSTOP);
    SetFocus(GetDlgItem(dialog, kStackLoadEdit));
    SendDlgItemMessage(dialog, kStackLoadEdit, EM_SETSEL, 0, -1);
    return;
  }
  request->mailing = mailing;
  EndDialog(dialog, 1);
}

INT_PTR stack_load_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      stack_load_init(dialog, GvxDlg_BindRecord<StackLoadRequest>(dialog, lparam, kStackLoadTag));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      auto* request =
          reinterpret_cast<StackLoadRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      if (id == kStackLoadUnsolicited) {
        SetDlgItemText(dialog, kStackLoadEdit, "");
        return TRUE;
      }
      if (id == kStackLoadEdit && HIWORD(wparam) == EN_CHANGE) {
        if (GetWindowTextLength(GetDlgItem(dialog, kStackLoadEdit)) > 0) {
          CheckRadioButton(dialog, kStackLoadMailingRadio, kStackLoadUnsolicited,
                           kStackLoadMailingRadio);
        }
        return TRUE;
      }
      if (id == IDOK && request != nullptr) {
        stack_load_start(dialog, request);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void stack_rejects_fill(HWND dialog, const DiskStack* stack) {
  std::string templates[kStackRejectsLastLine - kStackRejectsFirstTemplate + 1];
  for (int id = kStackRejectsFirstTemplate; id <= kStackRejectsLastLine; ++id) {
    char text[kStackTemplateSize] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    templates[id - kStackRejectsFirstTemplate] = text;
  }
  const int count = std::min<int>(stack->reject_count, kStackRejectsLines);
  int line = 0;
  for (; line < count; ++line) {
    // The last rejected disk lies on top of the reject bin.
    const int k = count - 1 - line;
    char position[kStackNameSize + 8];
    if (stack->uses_loader) {
      std::snprintf(position, sizeof position, "%2d.", line + 1);
    } else {
      stack_copy(position, sizeof position, stack->reject_names[k]);
    }
    const int control = stack_template_control(stack->reject_reasons[k]);
    const std::string text =
        stack_fill_template(templates[control - kStackRejectsFirstTemplate], position);
    SetDlgItemText(dialog, kStackRejectsFirstLine + line, text.c_str());
  }
  for (; line < kStackRejectsLines; ++line) {
    SetDlgItemText(dialog, kStackRejectsFirstLine + line, "");
  }
}

INT_PTR stack_rejects_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      stack_rejects_fill(dialog, reinterpret_cast<const DiskStack*>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

ZkrError DiskStack_StatusClass(std::int32_t status) {
  switch (status) {
    case kStackFine:
      return kZkrNone;
    case kStackNoFurtherDisk:
      return kZkrStackEmpty;
    case kStackLoaderFailure:
      return kZkrStackInternal;
    case kStackNotAnswering:
      return kZkrStackOffline;
    case kStackOutOfOrder:
      return kZkrStackSequence;
    case kStackIsJammed:
      return kZkrStackJammed;
    case kStackRejectLimit:
      return kZkrStackManyRejects;
    default:
      return kZkrUnknown;
  }
}

ZkrError DiskStack_Open(DiskStack* stack, const char* path, bool folder_mode, HWND window) {
  std::string given = path != nullptr ? path : "";
  if (!folder_mode && stack_levels(given) > 1) return kZkrStackSubIllegal;
  int limit = Ini_GetInt("Options", "ZKRload_Rejects", kStackDefaultRejectLimit);
  if (limit < 1) limit = 0;
  if (limit > 14) limit = kStackRejectsMax;
  *stack = DiskStack{};
  stack->reject_limit = static_cast<std::int16_t>(limit);
  stack->uses_loader = !folder_mode;
  std::string base;
  if (!folder_mode) {
    stack->status = DiskLoader_Open(&stack->loader, given.empty() ? '\0' : given[0], window);
    // A loader that was not found has no drive: the stack has no base then.
    const char drive = DiskLoader_Drive(&stack->loader);
    if (drive != '\0') base = stack_drive_root(drive);
  } else {
    // A bare drive letter is that drive's root; a path with a drive letter goes through the
    // drives layer; any other path is a folder of this system.
    if (given.size() == 1 && std::isalpha(static_cast<unsigned char>(given[0]))) given += ":\\";
    base = given.size() >= 2 && given[1] == ':' ? native_path(given) : given;
    if (base.empty() || base.back() != '/') base += '/';
  }
  // A folder stack is a folder the operator names: like the production folders, an absolute
  // path without "..", never the current folder or one found through a parent.
  if (base.size() >= static_cast<std::size_t>(kZkrPathSize) ||
      (folder_mode && (given.empty() || !ZkrFolder_IsAcceptable(base)))) {
    Zkr_SetErrorText(kZkrStackSubIllegal, base.c_str());
    if (stack->uses_loader) DiskLoader_Close(&stack->loader);
    *stack = DiskStack{};
    return kZkrStackSubIllegal;
  }
  stack_copy(stack->path, kZkrPathSize, base);
  stack->base_length = static_cast<std::uint16_t>(base.size());
  return DiskStack_StatusClass(stack->status);
}

ZkrError DiskStack_Close(DiskStack* stack) {
  if (stack->disk_present) return stack_result(stack, kStackOutOfOrder);
  std::int32_t status = kStackFine;
  if (stack->uses_loader) status = DiskLoader_Close(&stack->loader);
  *stack = DiskStack{};
  return DiskStack_StatusClass(status);
}

ZkrError DiskStack_Next(DiskStack* stack, char letter) {
  if (stack->disk_present) return stack_result(stack, kStackOutOfOrder);
  stack->label[0] = '\0';
  stack->path[stack->base_length] = '\0';
  if (stack->uses_loader) {
    stack->status = DiskLoader_Load(&stack->loader);
    if (stack->status == kStackFine) {
      // The drive's mount is looked up again: it is there only while a disk is.
      const std::string root = stack_drive_root(DiskLoader_Drive(&stack->loader));
      if (root.size() < static_cast<std::size_t>(kZkrPathSize)) {
        stack_copy(stack->path, kZkrPathSize, root);
      }
    }
  } else {
    const std::string name = stack_find_folder(stack, letter);
    if (name.empty()) {
      stack->status = kStackNoFurtherDisk;
    } else {
      stack_copy(stack->path + stack->base_length, kZkrPathSize - stack->base_length, name + "/");
      stack->status = kStackFine;
    }
  }
  if (stack->status == kStackFine) {
    stack->disk_present = 1;
    ++stack->disk_count;
    if (!stack->uses_loader) stack_label_from_name(stack_folder_name(stack), stack->label);
  }
  return DiskStack_StatusClass(stack->status);
}

ZkrError DiskStack_Accept(DiskStack* stack) {
  if (!stack->disk_present) return stack_result(stack, kStackOutOfOrder);
  stack->status = stack->uses_loader ? DiskLoader_Accept(&stack->loader) : kStackFine;
  if (stack->status == kStackFine) stack->disk_present = 0;
  return DiskStack_StatusClass(stack->status);
}

ZkrError DiskStack_Reject(DiskStack* stack, std::int32_t error_class) {
  if (!stack->disk_present) return stack_result(stack, kStackOutOfOrder);
  char name[kStackNameSize];
  DiskStack_GetName(stack, name);
  const std::string folder = stack->uses_loader ? "" : stack_folder_name(stack);
  stack->status = stack->uses_loader ? DiskLoader_Reject(&stack->loader) : kStackFine;
  if (stack->status != kStackFine) return DiskStack_StatusClass(stack->status);
  stack->disk_present = 0;
  if (stack->reject_count < kStackRejectsMax) {
    const int at = stack->reject_count;
    const std::int64_t reason = std::llabs(std::int64_t{error_class});
    stack->reject_reasons[at] = static_cast<std::int16_t>(std::min<std::int64_t>(reason, 0x7FFF));
    stack_copy(stack->reject_names[at], kStackNameSize, name);
    ++stack->reject_count;
  }
  // A rejected folder keeps its name: offered again, it would come back without end (also
  // under a limit, since a stage may empty the reject list after each disk).
  if (!folder.empty()) stack->rejected_folders.push_back(folder);
  if (stack->reject_limit != 0 && stack->reject_count >= stack->reject_limit) {
    stack->status = kStackRejectLimit;
  }
  return DiskStack_StatusClass(stack->status);
}

ZkrError DiskStack_Check(DiskStack* stack) {
  if (stack->status == kStackFine && stack->uses_loader) {
    stack->status = DiskLoader_Check(&stack->loader);
  }
  return DiskStack_StatusClass(stack->status);
}

ZkrError DiskStack_TestDisk(DiskStack* stack, bool write_test) {
  if (!stack->disk_present) return kZkrDriveEmpty;
  if (!stack->uses_loader) return kZkrNone;
  return Zkr_TestDisk(DiskLoader_Drive(&stack->loader), write_test);
}

ZkrError DiskStack_GetLabel(DiskStack* stack, char* buffer) {
  buffer[0] = '\0';
  if (!stack->disk_present) return kZkrDriveEmpty;
  if (stack->uses_loader) {
    char label[512];
    const ZkrError result = Zkr_GetVolumeLabel(DiskLoader_Drive(&stack->loader), label);
    stack_copy(buffer, kStackLabelSize, label);
    return result;
  }
  stack_label_from_name(stack_folder_name(stack), buffer);
  return kZkrNone;
}

ZkrError DiskStack_SetLabel(DiskStack* stack, const char* label) {
  if (!stack->disk_present) return kZkrDriveEmpty;
  const std::string text = label != nullptr ? label : "";
  // A label is one name: a separator in it would move a disk folder out of the stack.
  if (text.size() > static_cast<std::size_t>(kSubLabelLength) ||
      text.find_first_of("/\\") != std::string::npos || (!stack->uses_loader && text.empty())) {
    Zkr_SetErrorText(kZkrDiskCantVolume, text.c_str());
    return kZkrDiskCantVolume;
  }
  if (stack->uses_loader) {
    ZkrError result = kZkrDiskCantVolume;
    for (int i = 0; i < kStackLabelTries; ++i) {
      result = Zkr_SetVolumeLabel(DiskLoader_Drive(&stack->loader), text.c_str());
      if (result == kZkrNone) break;
    }
    return result;
  }
  std::string name = text.substr(0, 8);
  if (text.size() > 8) name += "." + text.substr(8);
  const std::string base(stack->path, stack->base_length);
  const std::string target = base + name;
  if (target.size() + 1 >= static_cast<std::size_t>(kZkrPathSize)) {
    Zkr_SetErrorText(kZkrDiskCantVolume, target.c_str());
    return kZkrDiskCantVolume;
  }
  const std::string old_path = base + stack_folder_name(stack);
  const ZkrError result = Zkr_RenameFolder(target.c_str(), old_path.c_str());
  if (result != kZkrNone) return result;
  stack_copy(stack->path, kZkrPathSize, target + "/");
  stack_label_from_name(name, stack->label);
  return kZkrNone;
}

ZkrError DiskStack_GetName(DiskStack* stack, char* buffer) {
  buffer[0] = '\0';
  if (!stack->disk_present) return kZkrDriveEmpty;
  std::string name;
  const std::size_t length = std::strlen(stack->label);
  for (std::size_t i = 0; i < 8 && i < length; ++i) {
    if (stack->label[i] != ' ') name += stack->label[i];
  }
  if (length > 8) {
    name += '.';
    for (std::size_t i = 8; i < 11 && i < length; ++i) {
      if (stack->label[i] != ' ') name += stack->label[i];
    }
  }
  stack_copy(buffer, kStackNameSize, name);
  return kZkrNone;
}

ZkrError DiskStack_Signal(DiskStack* stack) {
  if (stack->uses_loader) return DiskStack_StatusClass(DiskLoader_Signal(&stack->loader));
  MessageBeep(MB_ICONHAND);
  return kZkrNone;
}

const char* DiskStack_CurrentPath(const DiskStack* stack) {
  return stack->disk_present ? stack->path : nullptr;
}

bool DiskStack_UsesLoader(const DiskStack* stack) { return stack->uses_loader != 0; }

bool DiskStack_IsAutomatic(const DiskStack* stack) {
  return stack->uses_loader != 0 && !DiskLoader_IsManual(&stack->loader);
}

std::int32_t DiskStack_Count(const DiskStack* stack) { return stack->disk_count; }

void DiskStack_ClearRejects(DiskStack* stack) {
  std::memset(stack->reject_reasons, 0, sizeof stack->reject_reasons);
  std::memset(stack->reject_names, 0, sizeof stack->reject_names);
  stack->reject_count = 0;
}

int DiskStack_AskLoad(HWND parent, DiskStack* stack, std::int32_t* mailing) {
  StackLoadRequest request;
  request.size = sizeof request;
  request.mailing = mailing != nullptr ? *mailing : -1;
  if (!stack->uses_loader) {
    request.instructions = static_cast<std::int16_t>(kZkrTextStackFolders);
  } else if (DiskLoader_IsManual(&stack->loader)) {
    request.instructions = static_cast<std::int16_t>(kZkrTextStackManual);
  }
  const INT_PTR answer = GvxDlg_Box("ZKRDlgStackLoad", parent, nullptr, stack_load_proc,
                                    reinterpret_cast<LPARAM>(&request));
  if (answer != 1) return 0;
  if (mailing != nullptr) *mailing = request.mailing;
  return 1;
}

void DiskStack_ShowRejects(HWND parent, const DiskStack* stack) {
  if (stack->reject_count <= 0) return;
  GvxDlg_Box("ZKRDlgStackRejects", parent, nullptr, stack_rejects_proc,
             reinterpret_cast<LPARAM>(stack));
}
