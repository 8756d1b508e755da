/*
 * Plays the user of the contribution dialogs from the headless idle handler. Between
 * Contributor_Start and Contributor_Stop, an idle call looks at the active window, answers the
 * agreement or fills in the contact form, and logs what it met in the caller's Contributor. The
 * handle of the last dialog answered tells a fresh dialog from one that stayed open.
 */
#include "app/program/tests/support/contributor.h"

#include <cstring>

#include "app/online/submit/submit_dialog.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

HWND handled = nullptr;

// Posted rather than sent, so the idle handler returns before the dialog acts on the click.
void click(HWND dialog, int id) {
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool is_agreement(HWND dialog) {
  char caption[64] = {};
  GetWindowText(dialog, caption, sizeof caption);
  return std::strcmp(caption, "Contribution Agreement") == 0;
}

void answer(Contributor* user) {
  HWND dialog = GetActiveWindow();
  if (dialog == nullptr) return;
  if (dialog == handled) {
    // Still open after OK: an entry was refused.
    if (GetDlgItem(dialog, kSubmitEmail) != nullptr) {
      const HWND focus = GetFocus();
      // Records the control the refusal left the focus on, or 0 when nothing has it.
      user->refused_focus.push_back(focus != nullptr ? GetDlgCtrlID(focus) : 0);
      handled = nullptr;
      click(dialog, IDCANCEL);
    }
    return;
  }
  if (is_agreement(dialog)) {
    handled = dialog;
    user->seen.push_back("agreement");
    click(dialog, user->agree ? IDOK : IDCANCEL);
    return;
  }
  if (GetDlgItem(dialog, kSubmitEmail) == nullptr ||
      GetDlgItem(dialog, kSubmitCountry) == nullptr) {
    return;
  }
  handled = dialog;
  user->seen.push_back("contact");
  for (const auto& [control, text] : user->texts) SetDlgItemText(dialog, control, text.c_str());
  // The search starts at -1, the top of the list. A country not listed gives CB_ERR (-1), which
  // CB_SETCURSEL takes as no selection.
  const LRESULT at =
      SendDlgItemMessage(dialog, kSubmitCountry, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(user->country.c_str()));
  SendDlgItemMessage(dialog, kSubmitCountry, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  CheckDlgButton(dialog, kSubmitEmailNews, user->email_news ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kSubmitPostalMail, user->postal_mail ? BST_CHECKED : BST_UNCHECKED);
  click(dialog, IDOK);
}

}  // namespace

Contributor Contributor_Complete() {
  Contributor user;
  user.texts = {{kSubmitFirst, "Ada"},          {kSubmitLast, "Lovelace"},
                {kSubmitAddress1, "1 Main St"}, {kSubmitCity, "Springfield"},
                {kSubmitState, "Illinois"},     {kSubmitZip, "62701"},
                {kSubmitPhone, "217-555-0100"}, {kSubmitEmail, "ada@example.org"}};
  return user;
}

// The handler keeps the bare pointer, so `user` must outlive the run up to Contributor_Stop.
void Contributor_Start(Contributor* user) {
  handled = nullptr;
  headless_set_idle_handler([user] { answer(user); });
}

void Contributor_Stop() {
  headless_set_idle_handler(nullptr);
  handled = nullptr;
}
