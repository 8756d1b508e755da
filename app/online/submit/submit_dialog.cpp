/*
 * Runs the modal contact dialog: it fills the fields from the submitter's style set, checks them
 * on OK and writes them back to the same set. A SubmitRecord on the stack of SubmitDlg_Run carries
 * the file and set, reaching the dialog procedure through WM_INITDIALOG and staying in the
 * dialog's user slot. The controls themselves hold the working data: the checks may rewrite a
 * field, and store() reads the controls again. Storing therefore has to follow a successful check,
 * and Cancel or a refusal leaves the stored texts as they were.
 */
#include "app/online/submit/submit_dialog.h"

#include <array>
#include <cstdint>
#include <string>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/online/submit/submit_checks.h"
#include "app/records/keywords.h"
#include "app/shell/help/user_info.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kSubmitterSet = 15;
constexpr std::uint16_t kSubmitRecordTag = 0x5346;  // "FS"
constexpr unsigned kStringTodayForm = 2420;
constexpr unsigned kDateFieldCode = 108;

// The tag lets record_of tell this record from other contents of the user slot. The record lives
// only as long as the call of SubmitDlg_Run, which outlasts the modal dialog.
struct SubmitRecord {
  std::uint16_t tag = kSubmitRecordTag;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  StyleSet set = 0;
  const char* path = nullptr;
};

// Ties a control to the style key its text is kept under. kOpenFirst drives the filling and
// kStored the saving, so a new plain text field needs an entry in both; date, country, telephone
// and e-mail are filled by hand in fill().
struct TextField {
  int control;
  StyleKey key;
};
// The texts filled at opening, before the country list.
constexpr TextField kOpenFirst[] = {
    {kSubmitFirst, kStyleKeyUserFirst},       {kSubmitMiddle, kStyleKeyUserMiddle},
    {kSubmitLast, kStyleKeyUserLast},         {kSubmitAddress1, kStyleKeyUserAddress1},
    {kSubmitAddress2, kStyleKeyUserAddress2}, {kSubmitCity, kStyleKeyUserCity},
    {kSubmitState, kStyleKeyUserState},       {kSubmitZip, kStyleKeyUserZip}};
// The twelve texts stored after OK, in their order.
constexpr TextField kStored[] = {
    {kSubmitDate, kStyleKeyUserDate},         {kSubmitFirst, kStyleKeyUserFirst},
    {kSubmitMiddle, kStyleKeyUserMiddle},     {kSubmitLast, kStyleKeyUserLast},
    {kSubmitAddress1, kStyleKeyUserAddress1}, {kSubmitAddress2, kStyleKeyUserAddress2},
    {kSubmitCity, kStyleKeyUserCity},         {kSubmitState, kStyleKeyUserState},
    {kSubmitZip, kStyleKeyUserZip},           {kSubmitCountry, kStyleKeyUserCountry},
    {kSubmitPhone, kStyleKeyUserPhone},       {kSubmitEmail, kStyleKeyUserEmail}};

// Gives null before WM_INITDIALOG has set the slot, so callers must test the result.
SubmitRecord* record_of(HWND dialog) {
  auto* r = reinterpret_cast<SubmitRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kSubmitRecordTag ? r : nullptr;
}

std::string stored_text(const SubmitRecord& r, StyleKey key) {
  // The zeroed buffer makes the result an empty string if the call writes nothing.
  std::array<char, kSubmitTextSize> text{};
  Style_GetString(r.file, r.set, 0, 0, key, text.data(), text.size());
  return text.data();
}

std::string item_text(HWND dialog, int control) {
  if (control == kSubmitCountry) {
    const HWND list = GetDlgItem(dialog, kSubmitCountry);
    const LRESULT at = SendMessage(list, CB_GETCURSEL, 0, 0);
    // With no row selected CB_GETCURSEL gives CB_ERR, which is negative, and the country is then
    // empty. Mapping the row through kSubmitCountries requires a combo box that keeps the order of
    // insertion.
    if (at < 0 || at >= static_cast<LRESULT>(kSubmitCountryCount)) return {};
    return kSubmitCountries[static_cast<std::size_t>(at)];
  }
  std::array<char, kSubmitTextSize> text{};
  GetDlgItemText(dialog, control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

std::string date_text(FamilyFile* file, PackedDate date) {
  std::array<char, 64> text{};
  DateToString(file, date_low(date), date_high(date), text.data(), text.size());
  return text.data();
}

void fill(HWND dialog, SubmitRecord& r) {
  SetDlgItemText(dialog, kSubmitDate, date_text(r.file, DateSystem()).c_str());
  // Read-only stops typing only; check_date can still replace the text through SetDlgItemText.
  SendDlgItemMessage(dialog, kSubmitDate, EM_SETREADONLY, TRUE, 0);
  for (const TextField& f : kOpenFirst) {
    // One less than the buffer size, so that a typed text and its terminator fit the buffer in
    // item_text.
    SendDlgItemMessage(dialog, f.control, EM_LIMITTEXT, kSubmitTextSize - 1, 0);
    SetDlgItemText(dialog, f.control, stored_text(r, f.key).c_str());
  }
  CheckDlgButton(dialog, kSubmitEmailNews, BST_CHECKED);
  CheckDlgButton(dialog, kSubmitPostalMail, BST_CHECKED);
  const HWND list = GetDlgItem(dialog, kSubmitCountry);
  EnableWindow(list, FALSE);
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  for (const char* name : kSubmitCountries) {
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  int at = SubmitDlg_CountryIndex(stored_text(r, kStyleKeyUserCountry));
  // A stored country that is missing or not in the table gives -1, and the home country is
  // selected instead.
  if (at < 0) at = SubmitDlg_CountryIndex(String_Load(kStringSubmitHomeCountry));
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  EnableWindow(list, TRUE);
  for (int control : {kSubmitPhone, kSubmitEmail}) {
    SendDlgItemMessage(dialog, control, EM_LIMITTEXT, kSubmitTextSize - 1, 0);
  }
  SetDlgItemText(dialog, kSubmitPhone, stored_text(r, kStyleKeyUserPhone).c_str());
  SetDlgItemText(dialog, kSubmitEmail, stored_text(r, kStyleKeyUserEmail).c_str());
}

// Its result is false in every case, so that check() can show the message, move the focus and
// leave in one statement.
bool refuse(HWND dialog, unsigned message, int control) {
  MsgBox_StringId(dialog, message, MB_OK | MB_ICONHAND);
  SetFocus(GetDlgItem(dialog, control));
  return false;
}

// The date of the contribution: a text the date reader cannot take goes to the date check,
// which may correct it; the field then shows what was taken, and the user looks again.
bool check_date(HWND dialog, FamilyFile* file) {
  std::string text = item_text(dialog, kSubmitDate);
  if (text.empty()) {
    const PackedDate today = DateSystem();
    text = osprintf_string(String_Load(kStringTodayForm), unsigned(DateGetMonth(today)),
                           unsigned(DateGetDay(today)), unsigned(DateGetYear(today)));
  }
  int code = 0;
  PackedDate date = DateFromString(file, text.c_str(), 0, 0, &code);
  // The parsed date itself is not kept; only the field's text is stored later.
  if (code == 0) return true;
  // string::copy adds no terminator and takes at most kDateEntryChars characters; the zeroed extra
  // element ends the text.
  std::array<char, kDateEntryChars + 1> entry{};
  text.copy(entry.data(), kDateEntryChars);
  if (Date_CheckField(file, &date, code, 1, dialog, kDateFieldCode, entry.data()) == 0) {
    SetDlgItemText(dialog, kSubmitDate, date_text(file, date).c_str());
  }
  SetFocus(GetDlgItem(dialog, kSubmitDate));
  return false;
}

// The checks in their order; false after the first refusal, the focus on its field.
bool check(HWND dialog, SubmitRecord& r) {
  if (!check_date(dialog, r.file)) return false;
  if (item_text(dialog, kSubmitFirst).empty()) {
    return refuse(dialog, kMsgSubmitNeedName, kSubmitFirst);
  }
  if (item_text(dialog, kSubmitLast).empty()) {
    return refuse(dialog, kMsgSubmitNeedName, kSubmitLast);
  }
  if (item_text(dialog, kSubmitAddress1).empty()) {
    return refuse(dialog, kMsgSubmitNeedAddress, kSubmitAddress1);
  }
  if (item_text(dialog, kSubmitCity).empty()) {
    return refuse(dialog, kMsgSubmitNeedAddress, kSubmitCity);
  }
  const std::string country = item_text(dialog, kSubmitCountry);
  if (SubmitDlg_IsRefusedCountry(country)) {
    return refuse(dialog, kMsgSubmitRefusedCountry, kSubmitCountry);
  }
  // The test for >= 0 is needed because an unknown country and an unlisted home country name would
  // both give -1 and so compare as equal.
  const bool home = SubmitDlg_CountryIndex(country) >= 0 &&
                    SubmitDlg_CountryIndex(country) ==
                        SubmitDlg_CountryIndex(String_Load(kStringSubmitHomeCountry));
  // State and ZIP are required and checked for the home country only; elsewhere they may be empty
  // or have any form.
  if (home) {
    const std::string state = item_text(dialog, kSubmitState);
    if (state.empty()) return refuse(dialog, kMsgSubmitNeedAddress, kSubmitState);
    const std::string normal = LocApprox_StateName(state);
    // The normalized name goes into the field before it is judged, so store() later saves that
    // form. A state that was not recognized leaves the field empty, ready for a new entry.
    SetDlgItemText(dialog, kSubmitState, normal.c_str());
    if (normal.empty()) return refuse(dialog, kMsgSubmitBadState, kSubmitState);
    const std::string zip = item_text(dialog, kSubmitZip);
    if (zip.empty()) return refuse(dialog, kMsgSubmitNeedAddress, kSubmitZip);
    if (!SubmitDlg_ZipValid(zip)) return refuse(dialog, kMsgSubmitBadZip, kSubmitZip);
  }
  const std::string email = item_text(dialog, kSubmitEmail);
  if (email.empty()) return refuse(dialog, kMsgSubmitNeedEmail, kSubmitEmail);
  if (!SubmitDlg_EmailValid(email)) return refuse(dialog, kMsgSubmitBadEmail, kSubmitEmail);
  const std::string phone = item_text(dialog, kSubmitPhone);
  // The telephone is optional everywhere, and its form is checked only for the home country; the
  // e-mail above is required for every country.
  if (home && !phone.empty() && !SubmitDlg_PhoneValid(phone)) {
    return refuse(dialog, kMsgSubmitBadPhone, kSubmitPhone);
  }
  return true;
}

void store(HWND dialog, SubmitRecord& r) {
  Style_SetValue(r.file, r.set, 0, 0, kStyleKeyUserEmailOptIn,
                 IsDlgButtonChecked(dialog, kSubmitEmailNews) == BST_CHECKED ? 1 : 0, 0);
  Style_SetValue(r.file, r.set, 0, 0, kStyleKeyUserMailOptIn,
                 IsDlgButtonChecked(dialog, kSubmitPostalMail) == BST_CHECKED ? 1 : 0, 0);
  // The texts come from the controls, not from values kept by check(), so the normalized state is
  // what gets saved. The country is saved under its name in the table, which is how fill() finds
  // its row at the next opening.
  for (const TextField& f : kStored) {
    Style_SetString(r.file, r.set, 0, 0, f.key, item_text(dialog, f.control).c_str());
  }
}

LRESULT submit_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<SubmitRecord*>(lparam);
    // The record arrives only with this message, so it is put in the user slot here for the button
    // clicks that follow.
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    fill(dialog, *r);
    SetFocus(GetDlgItem(dialog, kSubmitFirst));
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    SubmitRecord* r = record_of(dialog);
    const int id = LOWORD(wparam);
    if (id == IDOK && r != nullptr) {
      Undo_Begin(r->file, 0);
      // After a refusal the dialog stays open with the focus on the refused field, and nothing has
      // been stored.
      if (check(dialog, *r)) {
        store(dialog, *r);
        Dialog_End(dialog, 1);
      }
      return 0;
    }
    // Cancel works without a record, unlike OK, which goes to the default procedure when there is
    // none.
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

int SubmitDlg_Run(HWND parent, FamilyFile* file, const char* family_path) {
  SubmitRecord record;
  record.file = file;
  record.set = Style_GetSet(file, kSubmitterSet);
  record.path = family_path;
  // Only the 1 that follows a completed store counts as success; any other result of the box, such
  // as one for a dialog that did not open, becomes 0.
  return GvxDlg_Box("GvxDlgSubmitOnline", parent, submit_proc, nullptr,
                    reinterpret_cast<LPARAM>(&record)) == 1
             ? 1
             : 0;
}
