/*
 * Runs the calculator as a modal dialog around one SoundexRequest that lives on Soundex_Command's
 * stack and reaches the dialog procedure through g_soundex. Text flows one way: the request gives
 * a name, the name goes into the edit field, and the value is computed from what that field holds.
 * Typing therefore changes the value but never the request, while picking from the index changes
 * the request and refills the field.
 */
#include "app/sources/tools/soundex_calc.h"

#include <cstring>

#include "app/familypage/ind_ndx.h"
#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/names/soundex.h"
#include "app/names/stored_name.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/locale.h"

namespace {

constexpr std::int32_t kSoundexNameFormat = 7;
constexpr std::uint16_t kSoundexNameTextMost = 257;
constexpr int kSoundexReadMost = 256;
constexpr DWORD kSoundexUpperCase = 0x200;

void soundex_show_value(HWND dialog) {
  char text[kSoundexReadMost + 1] = "";
  GetDlgItemText(dialog, kSoundexName, text, sizeof text);
  SetDlgItemText(dialog, kSoundexValue, Soundex_Value(text).c_str());
}

void soundex_show_name(HWND dialog, const SoundexRequest* request) {
  SetDlgItemText(dialog, kSoundexName, Soundex_NameText(request).c_str());
  soundex_show_value(dialog);
}

// A cancelled index leaves the request and the typed text as they were. The focus goes to OK on
// every path, even without a document.
void soundex_choose(HWND dialog, SoundexRequest* request) {
  if (request->document != nullptr) {
    IndNdxRequest index;
    IndNdx_InitRequest(&index, request->document);
    index.hwndParent = dialog;
    index.individual = request->individual;
    if (IndNdx_Box(&index) == kIndNdxChosen) {
      request->individual = index.individual;
      request->nameField = index.chosenIsAka != 0 ? IND_AKA : IND_NAME;
      // The index does not tell a married-name row apart from the person's own.
      request->married = 0;
      soundex_show_name(dialog, request);
    }
  }
  SetFocus(GetDlgItem(dialog, IDOK));
}

// The request of the dialog that is open (the calculator is modal: one at a time).
SoundexRequest* g_soundex = nullptr;

LRESULT soundex_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  SoundexRequest* request = g_soundex;
  if (message == WM_INITDIALOG) {
    if (request != nullptr) request->dialog = dialog;
    SendDlgItemMessage(dialog, kSoundexName, EM_LIMITTEXT, kSoundexNameMost, 0);
    if (request != nullptr) soundex_show_name(dialog, request);
    return TRUE;
  }
  if (message == WM_COMMAND && request != nullptr) {
    switch (LOWORD(wparam)) {
      case kSoundexName:
        // Reads the field again on every edit, so the value follows the text and not the
        // individual last picked.
        if (HIWORD(wparam) == EN_CHANGE) soundex_show_value(dialog);
        return 0;
      case kSoundexChoose:
        soundex_choose(dialog, request);
        return 0;
      case IDOK:
      // OK and Cancel end alike: the dialog hands nothing back, and Soundex_Command ignores the
      // result.
      case IDCANCEL:
        EndDialog(dialog, 1);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

std::string Soundex_Value(const char* text) {
  const char* p = text != nullptr ? text : "";
  while (*p != '\0' && (Char_Type(*p) & C1_ALPHA) == 0) ++p;
  // Any character that is not a letter keeps equal codes apart here; the searches keep their
  // own mode.
  const int mode = Soundex_GetMode();
  // The mode is shared with the searches, so it is saved before this and put back right after the
  // one call that needs it.
  Soundex_SetMode(3);
  char code[5];
  Soundex_Code(code, p);
  Soundex_SetMode(mode);
  // With "'t Hooft" the skip stops at "t" and the code's first character becomes "T". Text with no
  // letters leaves p at the terminator, and the code stays as Soundex_Code wrote it.
  if (*p != '\0') code[0] = Char_To(Char_StripAccent(code[0]), kSoundexUpperCase);
  return code;
}

std::string Soundex_NameText(const SoundexRequest* request) {
  if (request == nullptr || request->document == nullptr || request->document->file == nullptr ||
      request->individual == 0) {
    return {};
  }
  FamilyFile* file = request->document->file;
  StoredName name{};
  // The married name wins over nameField, so a stale flag would hide the name or also-known-as
  // choice made in the index.
  if (request->married != 0) {
    Name_MarriedName(file, request->individual, &name);
  } else {
    Ind_GetName(file, request->individual, request->nameField == 2 ? IND_AKA : IND_NAME,
                name.bytes);
  }
  char text[kSoundexNameTextMost] = "";
  Name_Format(&name, nullptr, text, sizeof text, kSoundexNameFormat, 0);
  return text;
}

void Soundex_Command(HWND frame) {
  SoundexRequest request;
  request.document = Frame_GetDoc(frame);
  if (request.document != nullptr) request.individual = request.document->current_ind;
  // Put back on every way out, an error raised inside the dialog included.
  struct Open {
    SoundexRequest* outer = g_soundex;
    ~Open() { g_soundex = outer; }
  } open;
  // Must follow the declaration of open, which saves the previous pointer. Being declared after
  // request, open is destroyed first, so g_soundex never points at a dead request.
  g_soundex = &request;
  GvxDlg_Box("GVXDlgSoundexCalculator", frame, soundex_proc, nullptr, 0);
}
