/*
 * Runs the operator's modal dialogs for a CD run and turns the answers into plain values. The
 * options and number dialogs each keep a record in their Run function and pass its address along;
 * the dialog procedure binds it to the window at WM_INITDIALOG, fetches it again for each command
 * and fills it on OK. The caller's data is written only when the dialog ended with 1. The two
 * pickers share one open-file routine and split the path it returns.
 */
#include "app/production/zkr_cd_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_strings.h"
#include "platform/win/button.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr std::uint16_t kCdOptionsTag = 0x4F46;  // "FO" in memory order
constexpr std::uint16_t kCdNumTag = 0x4346;      // "FC"

// The options dialog's record.
struct CdOptionsRecord {
  std::uint16_t size = 52;
  std::uint16_t tag = kCdOptionsTag;
  HWND window = nullptr;
  CdOptions options;
};

// The CD number dialog's record.
struct CdNumRecord {
  std::uint16_t size = 522;
  std::uint16_t tag = kCdNumTag;
  HWND window = nullptr;
  std::int16_t volume = 0;
  char caption[kCdNumTextMax] = {};
};

// Cancel (or Exit) ends a dialog with 0.
INT_PTR ends_on_cancel(HWND dialog, int id) {
  // The 0 makes CdOptionsDlg_Run and CdNumDlg_Run return 0 and leave the caller's data alone;
  // FALSE tells the dialog manager that the command was not handled.
  if (id != IDCANCEL) return FALSE;
  EndDialog(dialog, 0);
  return TRUE;
}

int option_switch(int option) { return kCdOptionsFirstSwitch + option; }

bool is_checked(HWND dialog, int option) {
  return IsDlgButtonChecked(dialog, option_switch(option)) == BST_CHECKED;
}

void check(HWND dialog, int option, bool on) {
  CheckDlgButton(dialog, option_switch(option), on ? BST_CHECKED : BST_UNCHECKED);
}

// A report switch is open only while the processing step it reports on is on.
void apply_enabling(HWND dialog, int option) {
  // Other options have no dependent switch, so callers may pass any option. Disabling a switch
  // leaves its check mark as it was, and OK reads the mark whether the switch is enabled or not.
  if (option == kCdDataStandardization) {
    EnableWindow(GetDlgItem(dialog, option_switch(kCdStandardsChanges)),
                 is_checked(dialog, kCdDataStandardization));
  } else if (option == kCdCollection) {
    EnableWindow(GetDlgItem(dialog, option_switch(kCdApproximateLocations)),
                 is_checked(dialog, kCdCollection));
  }
}

// Sets switches first..last (inclusive) to on.
void set_range(HWND dialog, int first, int last, bool on) {
  for (int o = first; o <= last; ++o) check(dialog, o, on);
}

// Preliminary turns options 5 to 9 on and 0 to 4 off; production turns 2 to 5 on and 0, 1 and 6 to
// 9 off. The ranges of a preset must cover 0 to 9 without a gap, or a switch would keep its state
// from before the button was pressed.
void apply_preset(HWND dialog, int button) {
  if (button == kCdOptionsPreliminary) {
    set_range(dialog, 0, 4, false);
    set_range(dialog, 5, 9, true);
  } else {
    set_range(dialog, 0, 1, false);
    set_range(dialog, 2, 5, true);
    set_range(dialog, 6, 9, false);
  }
  check(dialog, kCdFormatConversion, false);
  // CheckDlgButton sends no click notification, so the dependent switches are brought up to date
  // here. The loop reaches options 3 and 4; the preliminary preset turns both off, so 8 and 9 end
  // up checked but disabled.
  for (int o = 0; o <= kCdSubmitterVerification; ++o) apply_enabling(dialog, o);
}

INT_PTR cd_options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      GvxDlg_BindRecord<CdOptionsRecord>(dialog, lparam, kCdOptionsTag);
      // The dialog opens with options 2 to 9 on and 0, 1 and 10 off, whatever the caller's
      // CdOptions hold. As 3 and 4 start on, their report switches need no disabling.
      for (int o = 0; o < kCdOptionCount; ++o) {
        check(dialog, o, o >= kCdDateEstimation && o <= kCdApproximateLocations);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      auto* record =
          reinterpret_cast<CdOptionsRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      if (id >= kCdOptionsFirstSwitch && id < kCdOptionsFirstSwitch + kCdOptionCount) {
        apply_enabling(dialog, id - kCdOptionsFirstSwitch);
        return TRUE;
      }
      if (id == kCdOptionsPreliminary || id == kCdOptionsProduction) {
        apply_preset(dialog, id);
        return TRUE;
      }
      if (id == IDOK && record != nullptr) {
        for (int o = 0; o < kCdOptionCount; ++o) record->options.flags[o] = is_checked(dialog, o);
        EndDialog(dialog, 1);
        return TRUE;
      }
      return ends_on_cancel(dialog, id);
    }
    default:
      return FALSE;
  }
}

void join(std::string* text, unsigned separator, const std::string& part) {
  if (part.empty()) return;
  if (!text->empty()) *text += Zkr_String(separator);
  *text += part;
}

// The names of the listed options whose flag equals `on`, separated by text 9889.
std::string names_of(const CdOptions& o, std::initializer_list<std::pair<int, unsigned>> names,
                     bool on) {
  // Names come out in the order of the list given, and any flag other than 0 counts as on. With on
  // false, options 2 and 4 off and 3 on, CdOptions_Describe gets texts 9877 and 9879 with 9889
  // between them.
  std::string out;
  for (const auto& [option, id] : names) {
    if ((o.flags[option] != 0) != on) continue;
    if (!out.empty()) out += Zkr_String(9889);
    out += Zkr_String(id);
  }
  return out;
}

INT_PTR cd_num_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* record = GvxDlg_BindRecord<CdNumRecord>(dialog, lparam, kCdNumTag);
      Zkr_AppendVersionText(dialog, kCdNumVersion, kZkrTextVersionMajor, kZkrTextVersionMinor);
      if (record->caption[0] != '\0') SetWindowText(dialog, record->caption);
      SendDlgItemMessage(dialog, kCdNumEdit, EM_LIMITTEXT, kCdNumTextMax, 0);
      char number[32] = "";
      if (record->volume != 0) std::snprintf(number, sizeof number, "%ld", long{record->volume});
      SetDlgItemText(dialog, kCdNumEdit, number);
      SetFocus(GetDlgItem(dialog, kCdNumEdit));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      auto* record = reinterpret_cast<CdNumRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      if (id == IDOK && record != nullptr) {
        char text[kCdNumTextMax + 1] = "";
        GetDlgItemText(dialog, kCdNumEdit, text, sizeof text);
        char* end = nullptr;
        // Text that does not begin with a number gives 0, and a number too large for a long gives
        // LONG_MAX, so both fail the range check below; an empty box is refused the same way.
        const long n = std::strtol(text, &end, 10);
        if (n < 1 || n > kCdNumberMax) {
          char message_text[kZkrStringSize];
          std::snprintf(message_text, sizeof message_text, Zkr_String(kZkrTextCdNumberRange),
                        static_cast<int>(kCdNumberMax));
          MessageBox(dialog, message_text, "Zorvane CD", MB_OK | MB_ICONSTOP);
          SetFocus(GetDlgItem(dialog, kCdNumEdit));
          SendDlgItemMessage(dialog, kCdNumEdit, EM_SETSEL, 0, -1);
          return TRUE;
        }
        record->volume = static_cast<std::int16_t>(n);
        EndDialog(dialog, 1);
        return TRUE;
      }
      return ends_on_cancel(dialog, id);
    }
    default:
      return FALSE;
  }
}

// The filter pairs with their separator (the text's last character) turned into NULs; the text
// ends with two NULs.
std::string picker_filter(const char* filter) {
  // The dialog needs name and pattern pairs, each string ended by a NUL and the whole by one more:
  // "Lists|*.LST|" becomes Lists NUL *.LST NUL NUL.
  std::string text = filter != nullptr ? filter : "";
  if (text.empty()) return std::string(2, '\0');
  // back() needs a non-empty text, hence the early return; the separator is copied because the
  // loop overwrites the character it came from.
  const char separator = text.back();
  for (char& c : text) {
    if (c == separator) c = '\0';
  }
  return text + '\0';
}

// Splits a path at its last folder separator: the folder (with it) and the name.
void split_path(const char* path, std::string* folder, std::string* name) {
  const std::string text = path != nullptr ? path : "";
  const std::size_t at = text.find_last_of("/\\");
  *folder = at == std::string::npos ? "" : text.substr(0, at + 1);
  *name = at == std::string::npos ? text : text.substr(at + 1);
}

// Runs the open-file dialog; the chosen path, or empty when cancelled.
std::string pick(HWND owner, const char* title, const char* filter, const std::string& folder,
                 const std::string& name) {
  const std::string filters = picker_filter(filter);
  char file[kZkrPathSize] = {};
  std::snprintf(file, sizeof file, "%s", name.c_str());
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title;
  // The template is named but not enabled, as the production tools have always done.
  ofn.lpTemplateName = "ZKRDlgCDFile";
  // No flag asks for an existing file, and OFN_NOVALIDATE lets unusual names through, so the
  // callers must cope with whatever was typed, a name without a folder included.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOVALIDATE;
  // A failure of the dialog, such as a path too long for the buffer, looks the same as a cancel.
  if (!GetOpenFileName(&ofn)) return "";
  return file;
}

std::string current_folder() {
  // The error_code form reports a failure without throwing; the pickers take the empty string as a
  // reason to return 0.
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string() : here.string();
}

}  // namespace

void Zkr_AppendVersionText(HWND dialog, int control, unsigned major_text, unsigned minor_text) {
  // Room for two texts: GetDlgItemText fills at most kZkrStringSize bytes and version is no
  // longer, so the joined label fits with its NUL.
  char label[kZkrStringSize * 2] = "";
  GetDlgItemText(dialog, control, label, kZkrStringSize);
  const std::string major = Zkr_String(major_text);
  const std::string minor = Zkr_String(minor_text);
  char version[kZkrStringSize];
  std::snprintf(version, sizeof version, Zkr_String(kZkrTextVersion), major.c_str(), minor.c_str());
  std::strncat(label, version, sizeof label - std::strlen(label) - 1);
  SetDlgItemText(dialog, control, label);
}

int CdOptionsDlg_Run(HWND parent, CdOptions* options) {
  CdOptionsRecord record;
  const INT_PTR answer = GvxDlg_Box("ZKRDlgCDOptions", parent, nullptr, cd_options_proc,
                                    reinterpret_cast<LPARAM>(&record));
  if (answer != 1) return 0;
  if (options != nullptr) *options = record.options;
  return 1;
}

// Builds up to three parts, processing, reports and rejection, with text 9888 between them.
// Options 5 and 10 do not appear in the description.
char* CdOptions_Describe(const CdOptions& o, char* text) {
  if (text == nullptr) return nullptr;
  const auto on = [&](int option) { return o.flags[option] != 0; };
  std::string processing;
  if (on(kCdDateEstimation) && on(kCdDataStandardization) && on(kCdCollection)) {
    processing = Zkr_String(9875);
  } else if (!on(kCdDateEstimation) && !on(kCdDataStandardization) && !on(kCdCollection)) {
    processing = Zkr_String(9876);
  } else {
    // Processing is described by what is left out: text 9880 is followed by the names of the steps
    // that are off.
    processing = std::string(Zkr_String(9880)) +
                 names_of(o, {{kCdDateEstimation, 9877}, {kCdDataStandardization, 9878},
                              {kCdCollection, 9879}},
                          false);
  }
  std::string reports;
  // A report whose step is off is not counted as missing. With 4, 6, 7 and 9 on and 3 and 8 off,
  // the condition still holds and text 9881 is used.
  if (on(kCdBogonDetection) && on(kCdBogonTriggerWords) &&
      (on(kCdStandardsChanges) || !on(kCdDataStandardization)) &&
      (on(kCdApproximateLocations) || !on(kCdCollection))) {
    reports = Zkr_String(9881);
  } else if (!on(kCdBogonDetection) && !on(kCdBogonTriggerWords) && !on(kCdStandardsChanges) &&
             !on(kCdApproximateLocations)) {
    reports = Zkr_String(9882);
  } else {
    // At least one report is on here, because the branch above took the case of none, so text 9887
    // follows a list that is not empty.
    reports = names_of(o,
                       {{kCdBogonDetection, 9883},
                        {kCdBogonTriggerWords, 9884},
                        {kCdStandardsChanges, 9885},
                        {kCdApproximateLocations, 9886}},
                       true) +
              Zkr_String(9887);
  }
  std::string rejection;
  if (on(kCdBogonRejection) && on(kCdSanityRejection)) {
    rejection = Zkr_String(9874);
  } else if (on(kCdBogonRejection)) {
    rejection = Zkr_String(9872);
  } else if (on(kCdSanityRejection)) {
    rejection = Zkr_String(9873);
  }
  std::string result = processing;
  join(&result, 9888, reports);
  join(&result, 9888, rejection);
  std::snprintf(text, kZkrTextSize, "%s", result.c_str());
  return text;
}

int CdNumDlg_Run(HWND parent, const char* caption, long* volume) {
  CdNumRecord record;
  // A start outside 1 to 9999 is dropped and the box opens empty; the test also keeps the value
  // within 16 bits.
  if (volume != nullptr && *volume > 0 && *volume <= kCdNumberMax) {
    record.volume = static_cast<std::int16_t>(*volume);
  }
  if (caption != nullptr) std::snprintf(record.caption, sizeof record.caption, "%s", caption);
  const INT_PTR answer = GvxDlg_Box("ZKRDlgCDNum", parent, nullptr, cd_num_proc,
                                    reinterpret_cast<LPARAM>(&record));
  if (answer != 1) return 0;
  if (volume != nullptr) *volume = record.volume;
  return 1;
}

int CdFile_PickList(HWND owner, const char* title, const char* filter, char* path) {
  std::string folder, name;
  split_path(path, &folder, &name);
  const std::string chosen = pick(owner, title, filter, folder, name.empty() ? "*.LST" : name);
  if (chosen.empty()) return 0;
  std::string chosen_folder, chosen_name;
  split_path(chosen.c_str(), &chosen_folder, &chosen_name);
  if (chosen_folder.empty()) {
    chosen_folder = current_folder();
    if (chosen_folder.empty()) return 0;
  }
  if (chosen_folder.back() != '/' && chosen_folder.back() != '\\') chosen_folder += '/';
  const std::string result = chosen_folder + chosen_name;
  // A path that does not fit is refused rather than cut, and before path is written, so the
  // caller's text stays as it was.
  if (result.size() >= static_cast<std::size_t>(kZkrPathSize)) return 0;
  std::snprintf(path, kZkrPathSize, "%s", result.c_str());
  return 1;
}

int CdFile_PickFolder(HWND owner, const char* title, const char* filter, char* folder) {
  std::string start, name;
  // The start's folder is all that is used; name takes the part that is not needed, here and in
  // the second split.
  split_path(folder, &start, &name);
  const std::string chosen = pick(owner, title, filter, start, "*.GVX");
  if (chosen.empty()) return 0;
  // The folder the operator chose the file in: the chosen path's own folder, or the current
  // folder for a bare name.
  std::string chosen_folder;
  split_path(chosen.c_str(), &chosen_folder, &name);
  if (chosen_folder.empty()) {
    chosen_folder = current_folder();
    if (chosen_folder.empty()) return 0;
    chosen_folder += '/';
  }
  if (chosen_folder.size() >= static_cast<std::size_t>(kZkrPathSize)) return 0;
  std::snprintf(folder, kZkrPathSize, "%s", chosen_folder.c_str());
  return 1;
}
