// The fact-name dialogs of the facts pages.
#include "app/familypage/facts_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/familypage/facts_list.h"
#include "app/familypage/more_about.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Shows the fact-name dialogs as modal boxes and carries their answers back. Each Box function
// hands a pointer to its record to the dialog as the creation parameter, and the dialog procedure
// builds its message from that record in WM_INITDIALOG. The buttons all end the dialog with 1, so
// the user's choice is found in the record's addCancelled and changeAllAnswer, not in the result.
// While one of the two record-based boxes is up, nameDialogUp is set so that the page can tell
// that a dialog covers it.
constexpr unsigned kStringNewFact = 15714;
constexpr unsigned kStringChangeAll = 15715;
constexpr unsigned kStringIndFactOnMarriage = 15716;
constexpr unsigned kStringMrgFactOnInd = 15717;
constexpr unsigned long kHelpIndPage = 19710000;
constexpr unsigned long kHelpMrgPage = 19740000;

// The dialogs' records: the page's record, or the wrong-kind notice's arguments.
struct KindNotice {
  int isIndividualPage;
  const char* name;
};

// Prepares a name for a static text, where an ampersand would be taken as a shortcut prefix. The
// zeroed buffer is one byte longer than the copy limit, which keeps it terminated even when
// strncpy fills all kFactNameChars.
std::string plain_name(const char* name) {
  char text[kFactNameChars + 1] = {};
  std::strncpy(text, name, kFactNameChars);
  Text_StripAmpersands(text, sizeof text);
  return text;
}

// Gives null until WM_INITDIALOG has stored the pointer, which is why the command handlers test it
// before writing an answer.
MoreAboutState* record_of(HWND dialog) {
  return reinterpret_cast<MoreAboutState*>(GetWindowLongPtr(dialog, DWLP_USER));
}

INT_PTR FactName_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, DWLP_USER, lparam);
    auto* s = reinterpret_cast<MoreAboutState*>(lparam);
    const std::string text =
        osprintf_string(String_Load(kStringNewFact), plain_name(s->entryName).c_str());
    SetDlgItemText(dialog, kFactNameMessage, text.c_str());
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  MoreAboutState* s = record_of(dialog);
  switch (LOWORD(wparam)) {
    case IDOK:
      // The box counts only together with OK; cancelling with it checked leaves the preference as
      // it was.
      if (IsDlgButtonChecked(dialog, kFactNameDontAsk) == BST_CHECKED) {
        Ini_PutBool("Preferences", "FactNameConfirm", 0);
      }
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      // The flag is only raised here. The page lowers it when the entry combo next gets the focus
      // or an entered name is accepted.
      if (s != nullptr) s->addCancelled = 1;
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR FactChangeName_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, DWLP_USER, lparam);
    auto* s = reinterpret_cast<MoreAboutState*>(lparam);
    const std::string text =
        osprintf_string(String_Load(kStringChangeAll), plain_name(s->prevName).c_str(),
                        plain_name(s->entryName).c_str());
    SetDlgItemText(dialog, kFactChangeMessage, text.c_str());
    // Changing only the one value is the safer answer: No has the focus.
    PostMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDCANCEL)),
                TRUE);
    // TRUE lets the dialog manager set its default focus after this returns. The WM_NEXTDLGCTL
    // above is posted, not sent, so it arrives later and the focus ends on No.
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  MoreAboutState* s = record_of(dialog);
  const int id = LOWORD(wparam);
  if (id != IDOK && id != IDCANCEL) return FALSE;
  if (s != nullptr) s->changeAllAnswer = id == IDOK ? 1 : 0;
  EndDialog(dialog, 1);
  return TRUE;
}

namespace {

INT_PTR FactMrgOnInd_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The notice lies on the stack of FactMrgOnInd_Box and is read only here, while that call is
    // still running.
    const auto* notice = reinterpret_cast<const KindNotice*>(lparam);
    char help[16] = {};
    if (notice->isIndividualPage) {
      const std::string text =
          osprintf_string(String_Load(kStringMrgFactOnInd), plain_name(notice->name).c_str());
      SetDlgItemText(dialog, kFactKindMessage, text.c_str());
      std::snprintf(help, sizeof help, "%lu", kHelpIndPage);
    } else {
      SetDlgItemText(dialog, kFactKindMessage, String_Load(kStringIndFactOnMarriage));
      std::snprintf(help, sizeof help, "%lu", kHelpMrgPage);
    }
    // The help number travels as the text of a control in the dialog, so one template serves both
    // pages.
    SetDlgItemText(dialog, kFactDlgHelpContext, help);
    return TRUE;
  }
  // Only OK closes the notice: Escape, which asks for Cancel, is ignored.
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR FactName_Box(HWND parent, MoreAboutState* state) {
  state->nameDialogUp = 1;
  const INT_PTR result = GvxDlg_Box("GVXDlgFactName", parent, nullptr, FactName_DlgProc,
                                    reinterpret_cast<LPARAM>(state));
  state->nameDialogUp = 0;
  return result;
}

INT_PTR FactChangeName_Box(HWND parent, MoreAboutState* state) {
  state->nameDialogUp = 1;
  const INT_PTR result = GvxDlg_Box("GVXDlgFactChangeName", parent, nullptr, FactChangeName_DlgProc,
                                    reinterpret_cast<LPARAM>(state));
  state->nameDialogUp = 0;
  return result;
}

INT_PTR FactMrgOnInd_Box(HWND parent, int isIndividualPage, const char* name) {
  // A null name becomes an empty one because plain_name passes it straight to strncpy.
  KindNotice notice{isIndividualPage, name != nullptr ? name : ""};
  return GvxDlg_Box("GVXDlgFactMrgOnInd", parent, nullptr, FactMrgOnInd_DlgProc,
                    reinterpret_cast<LPARAM>(&notice));
}

bool FactName_ConfirmOn() { return Ini_GetBool("Preferences", "FactNameConfirm", 1) != 0; }
