/*
 * Runs the modal dialog in which the operator checks one submission record, and a smaller one that
 * asks for a disk. The record is edited as a copy in the dialog's context: the start fills
 * controls from it, Done reads them back group by group, and a field the operator wants to correct
 * stops Done with the focus there. The caller's record takes the copy only when the dialog ends
 * with 1. The information block is shared, not copied, so a reload or stored edits reach the
 * caller's handle at once. The customer check comes last because its key is built from the fields
 * already read and standardised.
 */
#include "app/production/zkr_entry_dialogs.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/names/ansi_chars.h"
#include "app/production/zkr_cd_dialogs.h"
#include "app/production/zkr_error.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr std::uint16_t kEntryTag = 0x4550;  // "PE" in memory order
constexpr const char* kEntryCaption = "Zorvane Data Entry";
constexpr int kNumberLimit = 16;  // the customer id and the mailing number
// The control takes up to 16 characters, but only a text of exactly 7 digits is looked up in the
// map; leading zeros count, so "0000012" is customer 12.
constexpr int kCustomerIdDigits = 7;
// The longest submitter information file the stage loads.
constexpr int kInfoLimit = 65535;
constexpr int kTemplateSize = 64;

// The dialog's record, handed to it as its creation value.
struct EntryContext {
  std::uint16_t size = 5161;
  // Must equal the tag entry_proc passes to GvxDlg_BindRecord.
  std::uint16_t tag = kEntryTag;
  HWND window = nullptr;
  SubmissionRecord record{};
  HGLOBAL* info_text = nullptr;  // the stage's block; the dialog may replace it
  std::int32_t disk_first = 0;
  const CustomerMap* map = nullptr;
  // Kept because show_info overwrites the control's "%s" with a value, and a reload has to fill
  // the template again.
  char from_template[kTemplateSize] = {};  // text 141 as the template has it
};

// The record's text fields the edit controls hold.
struct EntryField {
  int id;
  std::size_t offset;
  std::size_t size;
};
// Ties each control to its place in the record, so reading, showing and limiting the fields share
// one description. A new control needs a row here and its id in one of the group lists below;
// without the row read_field skips it silently and show_fields passes on a null text.
constexpr EntryField kEntryFields[] = {
    {kEntryLastName, offsetof(SubmissionRecord, last_name), kSubTextSize},
    {kEntryFirstName, offsetof(SubmissionRecord, first_name), kSubTextSize},
    {kEntryMiddleName, offsetof(SubmissionRecord, middle_name), kSubTextSize},
    {kEntryAddress1, offsetof(SubmissionRecord, address1), kSubTextSize},
    {kEntryAddress2, offsetof(SubmissionRecord, address2), kSubTextSize},
    {kEntryCity, offsetof(SubmissionRecord, city), kSubTextSize},
    {kEntryState, offsetof(SubmissionRecord, state), kSubTextSize},
    {kEntryZip, offsetof(SubmissionRecord, zip), kSubTextSize},
    {kEntryCountry, offsetof(SubmissionRecord, country), kSubTextSize},
    {kEntryPhone, offsetof(SubmissionRecord, phone), kSubTextSize},
    {kEntryEmail, offsetof(SubmissionRecord, email), kSubTextSize},
    {kEntryMisc1, offsetof(SubmissionRecord, misc1), kSubMiscSize},
    {kEntryMisc1 + 1, offsetof(SubmissionRecord, misc2), kSubMiscSize},
    {kEntryMisc1 + 2, offsetof(SubmissionRecord, misc3), kSubMiscSize},
    {kEntryMisc1 + 3, offsetof(SubmissionRecord, misc4), kSubMiscSize},
};

// The field of an edit control, with its size; null for another id.
char* field_of(SubmissionRecord& r, int id, std::size_t* size) {
  for (const EntryField& f : kEntryFields) {
    if (f.id != id) continue;
    *size = f.size;
    return reinterpret_cast<char*>(&r) + f.offset;
  }
  return nullptr;
}

// The groups follow the checks of Done: each one is read, checked and, after a refusal, shown
// again as a whole.
constexpr int kNameFields[] = {kEntryLastName, kEntryFirstName, kEntryMiddleName};
constexpr int kAddressFields[] = {kEntryAddress1, kEntryAddress2, kEntryCity,  kEntryState,
                                  kEntryZip,      kEntryCountry,  kEntryPhone, kEntryEmail};
constexpr int kMiscFields[] = {kEntryMisc1, kEntryMisc1 + 1, kEntryMisc1 + 2, kEntryMisc1 + 3};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A plain range test takes a char of any value, where the <cctype> functions require one that fits
// unsigned char.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The edit's text, at most size - 1 characters, without leading and trailing blanks.
void read_text(HWND dialog, int id, char* out, std::size_t size) {
  std::string text(size, '\0');
  GetDlgItemText(dialog, id, text.data(), static_cast<int>(size));
  // The buffer was filled with NULs beforehand, so the length is right even when the control gives
  // no text at all.
  text.resize(std::strlen(text.c_str()));
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  // Copies only the part between the blanks: "  Ann " has begin 2 and end 5, so 3 characters are
  // written. A text of blanks alone gives an empty field, which the checks of Done then treat as
  // missing.
  std::snprintf(out, size, "%.*s", static_cast<int>(end - begin), text.c_str() + begin);
}

void read_field(HWND dialog, SubmissionRecord& r, int id) {
  std::size_t size = 0;
  if (char* field = field_of(r, id, &size)) read_text(dialog, id, field, size);
}

// Writes up to kSubTextSize bytes whatever the field's real size, so the target must be at least
// that large.
void set_text(char* field, const char* text) { std::snprintf(field, kSubTextSize, "%s", text); }

// A whole number above 0 that fits the record, written in digits alone.
bool positive_number(const char* text, long* value) {
  // Ten characters are enough for the largest number the record holds, 2147483647.
  if (text[0] == '\0' || std::strlen(text) > 10) return false;
  long n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Signs, blanks and points fail here, so "+12" and "1 2" are refused; read_text has already
    // removed blanks at the ends.
    if (!is_digit(*p)) return false;
    n = n * 10 + (*p - '0');
  }
  if (n < 1 || n > 0x7FFFFFFFL) return false;
  *value = n;
  return true;
}

std::string upper(const char* text) {
  std::string out = text;
  // The cast to unsigned char keeps accented letters, which are negative in a signed char, from
  // reaching the upper-casing as negative codes.
  for (char& c : out) c = static_cast<char>(names::Ansi_Upper(static_cast<unsigned char>(c)));
  return out;
}

// Whether ";" + the text + ";" occurs in the list text.
bool listed(unsigned list_id, const std::string& text) {
  const std::string list = Zkr_String(list_id);
  // The semicolons on both sides make only whole entries match: in ";AB;CD;" the text "AB" is
  // found and "A" is not. The list must therefore begin and end with a semicolon, or its outer
  // entries are never found.
  return list.find(";" + text + ";") != std::string::npos;
}

// The static's template with its "%s" replaced by the value.
std::string filled(const char* format, const char* value) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  // Plain replacement of the first "%s", not printf, so another percent sign in the template or
  // the value does no harm. "No. %s" with "12" becomes "No. 12"; a text without "%s" is returned
  // unchanged.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void select_field(HWND dialog, int id) {
  // Selects the whole text, so that typing replaces the refused value.
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, id));
}

// Yes: the operator will correct the field (text 9545 with the field's name).
bool operator_corrects(HWND dialog, unsigned name_id) {
  const std::string format = Zkr_String(kZkrTextCorrectField);
  const std::string question = filled(format.c_str(), Zkr_String(name_id));
  return MessageBox(dialog, question.c_str(), kEntryCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void show_mailing(HWND dialog, const SubmissionRecord& r) {
  char number[32] = "";
  // 0 (unsolicited) and -1 (none yet) are shown as an empty number; only the radio button below
  // tells them apart.
  if (r.mailing != 0 && r.mailing != -1) std::snprintf(number, sizeof number, "%d", r.mailing);
  SetDlgItemText(dialog, kEntryMailing, number);
  // Set after the text, because changing the text sends EN_CHANGE, whose handler may move the
  // radio button itself.
  CheckRadioButton(dialog, kEntryMailingRadio, kEntryUnsolicitedRadio,
                   r.mailing == 0 ? kEntryUnsolicitedRadio : kEntryMailingRadio);
}

void show_fields(HWND dialog, SubmissionRecord& r, const int* ids, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t size = 0;
    SetDlgItemText(dialog, ids[i], field_of(r, ids[i], &size));
  }
}

// The domestic address's country in its standard name, the state and phone standardised where
// their rules pass.
void standardise_address(SubmissionRecord& r) {
  // A foreign address is left exactly as it was entered; the state and phone rules hold only for
  // domestic ones.
  if (!ZkrEntry_IsDomestic(r.country)) return;
  set_text(r.country, Zkr_String(kZkrTextHomeCountry));
  // The answers are ignored on purpose: a field that fails stays as it is, and the operator is
  // asked about it only on Done.
  ZkrEntry_StandardState(r.state);
  ZkrEntry_StandardPhone(r.phone);
}

// The disk's submitter information and where it came from, or the information controls disabled
// when there is none.
void show_info(HWND dialog, EntryContext* c) {
  const HGLOBAL block = c->info_text != nullptr ? *c->info_text : nullptr;
  std::string text;
  if (block != nullptr) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
      // The block can be larger than its text, and its size bounds the search in case no NUL is
      // found.
      text.assign(bytes, strnlen(bytes, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  const bool has_info = block != nullptr;
  SetDlgItemText(dialog, kEntryInfoFrom,
                 filled(c->from_template, has_info ? c->record.orig_id : "").c_str());
  SetDlgItemText(dialog, kEntryInfoText, text.c_str());
  for (const int id : {kEntryInfoText, kEntryInfoFrom, kEntryInfoReload, kEntryInfoGroup}) {
    EnableWindow(GetDlgItem(dialog, id), has_info);
  }
}

void entry_start(HWND dialog, EntryContext* c) {
  SubmissionRecord& r = c->record;
  // The limit matches the buffers of kNumberLimit + 1 bytes into which Done reads both numbers.
  SendDlgItemMessage(dialog, kEntryCustomerId, EM_LIMITTEXT, kNumberLimit, 0);
  SendDlgItemMessage(dialog, kEntryMailing, EM_LIMITTEXT, kNumberLimit, 0);
  SendDlgItemMessage(dialog, kEntryInfoText, EM_LIMITTEXT, kInfoLimit, 0);
  // Every character the operator can type fits the field.
  for (const EntryField& f : kEntryFields) {
    SendDlgItemMessage(dialog, f.id, EM_LIMITTEXT, f.size - 1, 0);
  }
  show_mailing(dialog, r);
  show_fields(dialog, r, kNameFields, std::size(kNameFields));
  // Must run between reading the record and showing the address, so that the operator sees the
  // standard forms.
  standardise_address(r);
  show_fields(dialog, r, kAddressFields, std::size(kAddressFields));

  char format[kTemplateSize] = "";
  char number[kZkrShortTextSize];
  // The control's own text is the format, so it can be filled only once; the info control's
  // template is saved further down for that reason.
  GetDlgItemText(dialog, kEntrySubmissionText, format, sizeof format);
  SetDlgItemText(dialog, kEntrySubmissionText,
                 filled(format, Zkr_ErrorNumberText(r.sequence, number)).c_str());
  char id[32] = "";
  if (r.customer_id != 0) std::snprintf(id, sizeof id, "%d", r.customer_id);
  SetDlgItemText(dialog, kEntryCustomerId, id);
  const bool bad_disk = (r.status & kSubStatusDiskBad) != 0;
  CheckDlgButton(dialog, kEntryBadDisk, bad_disk ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kEntryCommentUnusable,
                 (r.status & kSubStatusComment) != 0 ? BST_CHECKED : BST_UNCHECKED);
  // The operator sees the bad-disk mark but can't change it. Done still reads the box, so the bit
  // comes back as it was set here.
  EnableWindow(GetDlgItem(dialog, kEntryBadDisk), FALSE);
  if (!bad_disk) ShowWindow(GetDlgItem(dialog, kEntryBadDisk), SW_HIDE);

  // Must come before show_info, which replaces the template in the control.
  GetDlgItemText(dialog, kEntryInfoFrom, c->from_template, sizeof c->from_template);
  show_info(dialog, c);
  SetFocus(GetDlgItem(dialog, kEntryFirstName));
}

// The checks of Done, group by group: 0 when the group passed, else the control the operator
// corrects.
int done_mailing(HWND dialog, SubmissionRecord& r) {
  if (checked(dialog, kEntryUnsolicitedRadio)) {
    r.mailing = 0;
    return 0;
  }
  char text[kNumberLimit + 1];
  read_text(dialog, kEntryMailing, text, sizeof text);
  long value = 0;
  // On failure the record keeps its earlier mailing number, and entry_done shows that one again in
  // place of the refused text.
  if (positive_number(text, &value)) {
    r.mailing = static_cast<std::int32_t>(value);
    return 0;
  }
  // With verification skipped, an empty or malformed number such as "12a" makes the submission
  // unsolicited instead of stopping Done.
  if (r.skip_verification != 0) {
    r.mailing = 0;
    return 0;
  }
  MessageBox(dialog, Zkr_String(kZkrTextMailingInvalid), kEntryCaption, MB_OK | MB_ICONEXCLAMATION);
  return kEntryMailing;
}

int done_names(HWND dialog, SubmissionRecord& r) {
  // The fields are read even when verification is skipped, since this is also what stores the
  // edits in the record.
  for (const int id : kNameFields) read_field(dialog, r, id);
  if (r.skip_verification != 0) return 0;
  bool accepted = false;
  if (r.last_name[0] == '\0') {
    if (operator_corrects(dialog, 9546)) return kEntryLastName;
    accepted = true;
  }
  if (r.first_name[0] == '\0') {
    if (operator_corrects(dialog, 9547)) return kEntryFirstName;
    accepted = true;
  }
  // Set only after both questions, so going back to correct the first name doesn't mark the record
  // incomplete just because an empty last name was accepted before it.
  if (accepted) r.status |= kSubStatusIncomplete;
  return 0;
}

int done_address(HWND dialog, SubmissionRecord& r) {
  for (const int id : kAddressFields) read_field(dialog, r, id);
  const bool domestic = ZkrEntry_IsDomestic(r.country);
  if (domestic) set_text(r.country, Zkr_String(kZkrTextHomeCountry));
  // A domestic state and phone that pass their rules are kept in their standard forms.
  const bool state_ok = domestic && ZkrEntry_StandardState(r.state);
  // The test of domestic comes first in each of these, so a foreign state or phone is never
  // rewritten. They run before the skip test, which means standard forms are stored even when no
  // question is asked.
  const bool zip_ok = domestic && ZkrEntry_ValidZip(r.zip);
  const bool phone_ok = domestic && ZkrEntry_StandardPhone(r.phone);
  if (r.skip_verification != 0) return 0;
  struct Rule {
    bool passed;
    unsigned name_id;
    int control;
  };
  // All results are settled before the first question, and the questions then follow this order.
  // For a foreign address the last three rules pass whatever the fields hold, leaving only the
  // street and the city required.
  const Rule rules[] = {
      {r.address1[0] != '\0', 9548, kEntryAddress1}, {r.city[0] != '\0', 9549, kEntryCity},
      {!domestic || state_ok, 9550, kEntryState},    {!domestic || zip_ok, 9551, kEntryZip},
      {!domestic || phone_ok, 9552, kEntryPhone},
  };
  bool accepted = false;
  for (const Rule& rule : rules) {
    if (rule.passed) continue;
    // The caller puts the focus on this control; rules further down are not asked about until the
    // next Done.
    if (operator_corrects(dialog, rule.name_id)) return rule.control;
    accepted = true;
  }
  if (accepted) r.status |= kSubStatusIncomplete;
  return 0;
}

// The disk's submitter information takes the operator's edits.
void done_info(HWND dialog, EntryContext* c) {
  if (c->info_text == nullptr || *c->info_text == nullptr) return;
  const int length = GetWindowTextLength(GetDlgItem(dialog, kEntryInfoText));
  // The text gets two NULs: for 10 characters the block has 12 bytes, with NULs at 10 and 11. The
  // block may move, so the new handle has to be stored back before anything else uses it.
  HGLOBAL block = GlobalReAlloc(*c->info_text, static_cast<std::size_t>(length) + 2, GMEM_MOVEABLE);
  // Zkr_Error doesn't return, so the null handle never reaches the caller, whose old block is
  // still valid after a failed reallocation.
  if (block == nullptr) Zkr_Error(kZkrOutOfMemory, __FILE__, __LINE__);
  *c->info_text = block;
  char* bytes = static_cast<char*>(GlobalLock(block));
  if (bytes == nullptr) Zkr_Error(kZkrOutOfMemory, __FILE__, __LINE__);
  GetDlgItemText(dialog, kEntryInfoText, bytes, length + 1);
  bytes[length + 1] = '\0';
  GlobalUnlock(block);
}

// A key as the operator sees it: no key is 8 blanks.
std::string shown_key(const CustomerKey& key) {
  return CustomerKey_IsNone(key) ? std::string(kCustomerKeyLength, ' ')
                                 : std::string(key.text, kCustomerKeyLength);
}

// The customer id checked against the map: false when the operator goes back to it.
bool done_customer(HWND dialog, EntryContext* c) {
  SubmissionRecord& r = c->record;
  // Cleared first, so each way out except a confirmed match leaves the record without a customer
  // id.
  r.customer_id = 0;
  char text[kNumberLimit + 1];
  read_text(dialog, kEntryCustomerId, text, sizeof text);
  long id = 0;
  // An absent or malformed id is no error: Done goes on with id 0 and no question.
  if (std::strlen(text) != kCustomerIdDigits || !positive_number(text, &id)) return true;
  // Stands in for a missing map, so the calls below needn't test for null.
  static const CustomerMap closed_map;
  const CustomerMap* map = c->map != nullptr ? c->map : &closed_map;
  const std::int64_t last_mailing = CustomerMap_LastMailing(map);
  // A mailing newer than the map's last one only brings a warning; the lookup still takes place.
  if (r.mailing != 0 && r.mailing > last_mailing) {
    char message[kZkrTextSize];
    // The reference must be set for this same class just before Zkr_ErrorText, which drops a
    // reference remembered for another class.
    Zkr_SetErrorText(kZkrCustomerOutdated, Zkr_String(kZkrTextCustomerMap));
    MessageBox(dialog, Zkr_ErrorText(kZkrCustomerOutdated, message), kEntryCaption,
               MB_OK | MB_ICONEXCLAMATION);
  }
  CustomerKey map_key;
  CustomerMap_GetKey(map, id, &map_key);
  // Built from the edited name and address, so done_names and done_address must have run before.
  const CustomerKey own_key = CustomerMap_MakeKey(r, ZkrEntry_IsDomestic(r.country));
  // Two keys that are both "none" may compare equal but prove nothing, so they don't count as a
  // match.
  if (CustomerKey_Equal(map_key, own_key) && !CustomerKey_IsNone(map_key) &&
      !CustomerKey_IsNone(own_key)) {
    r.customer_id = static_cast<std::int32_t>(id);
    set_text(r.customer_key, map_key.text);
    return true;
  }
  char question[kZkrTextSize];
  if (CustomerKey_IsNone(map_key)) {
    const std::string format = Zkr_String(kZkrTextCustomerUnknown);
    std::snprintf(question, sizeof question, format.c_str(), static_cast<long>(last_mailing),
                  shown_key(own_key).c_str());
  } else {
    const std::string format = Zkr_String(kZkrTextCustomerMismatch);
    std::snprintf(question, sizeof question, format.c_str(), shown_key(map_key).c_str(),
                  shown_key(own_key).c_str());
  }
  // Yes accepts the submission without a customer id, as it was cleared above; No returns to the
  // id field.
  if (MessageBox(dialog, question, kEntryCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) return true;
  select_field(dialog, kEntryCustomerId);
  return false;
}

void entry_done(HWND dialog, EntryContext* c) {
  SubmissionRecord& r = c->record;
  // Read before the groups, because each of them looks at it to decide whether to ask.
  r.skip_verification = checked(dialog, kEntrySkipVerification) ? 1 : 0;
  if (const int control = done_mailing(dialog, r)) {
    show_mailing(dialog, r);
    select_field(dialog, control);
    return;
  }
  if (const int control = done_names(dialog, r)) {
    show_fields(dialog, r, kNameFields, std::size(kNameFields));
    select_field(dialog, control);
    return;
  }
  if (const int control = done_address(dialog, r)) {
    show_fields(dialog, r, kAddressFields, std::size(kAddressFields));
    select_field(dialog, control);
    return;
  }
  // Clears the bit as well as setting it, so a box unchecked since an earlier Done takes its mark
  // away.
  const auto set_bit = [&](std::uint32_t bit, bool on) {
    r.status = on ? r.status | bit : r.status & ~bit;
  };
  set_bit(kSubStatusDiskBad, checked(dialog, kEntryBadDisk));
  set_bit(kSubStatusComment, checked(dialog, kEntryCommentUnusable));
  for (const int id : kMiscFields) read_field(dialog, r, id);
  done_info(dialog, c);
  if (!done_customer(dialog, c)) return;
  r.entered = 1;
  EndDialog(dialog, 1);
}

void entry_reload(HWND dialog, EntryContext* c) {
  if (c->info_text == nullptr) return;
  {
    WaitCursorScope wait;
    // The handle is emptied between the free and the load, so the stage isn't left with a freed
    // block should the load not return.
    if (*c->info_text != nullptr) GlobalFree(*c->info_text);
    *c->info_text = nullptr;
    *c->info_text = ZkrData_LoadInfoText(c->disk_first);
  }
  show_info(dialog, c);
}

INT_PTR entry_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      entry_start(dialog, GvxDlg_BindRecord<EntryContext>(dialog, lparam, kEntryTag));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      // A command that arrives while no record is bound is left unhandled.
      auto* c = reinterpret_cast<EntryContext*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
      if (c == nullptr) return FALSE;
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      switch (id) {
        case IDOK:
          entry_done(dialog, c);
          return TRUE;
        case IDCANCEL:
          if (MessageBox(dialog, Zkr_String(kZkrTextExitProgram), kEntryCaption,
                         MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            EndDialog(dialog, 0);
          }
          return TRUE;
        case kEntryUnsolicitedRadio:
          if (code == BN_CLICKED) SetDlgItemText(dialog, kEntryMailing, "");
          return TRUE;
        case kEntryMailing:
          // Typing a number selects the mailing button. The length test matters because choosing
          // "unsolicited" clears this control, and that change must not switch the button back.
          if (code == EN_CHANGE && GetWindowTextLength(GetDlgItem(dialog, kEntryMailing)) > 0) {
            CheckRadioButton(dialog, kEntryMailingRadio, kEntryUnsolicitedRadio,
                             kEntryMailingRadio);
          }
          return TRUE;
        case kEntryInfoReload:
          if (code == BN_CLICKED) entry_reload(dialog, c);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

INT_PTR request_disk_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char label[kZkrStringSize * 2] = "";
      GetDlgItemText(dialog, kEntryDiskVersion, label, kZkrStringSize);
      const std::string major = Zkr_String(kZkrTextDataVersion);
      const std::string minor = Zkr_String(kZkrTextToolsVersionMinor);
      const std::string format = Zkr_String(kZkrTextVersion);
      char version[kZkrStringSize];
      std::snprintf(version, sizeof version, format.c_str(), major.c_str(), minor.c_str());
      // The label and the version each hold fewer than kZkrStringSize characters, so together they
      // fit the doubled buffer.
      std::strncat(label, version, sizeof label - std::strlen(label) - 1);
      SetDlgItemText(dialog, kEntryDiskVersion, label);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // The OK and Exit ids, 1 and 2, are also IDOK and IDCANCEL, so Enter and Escape answer the
      // dialog too.
      if (id != kEntryDiskOk && id != kEntryDiskExit && id != kEntryDiskBad) return FALSE;
      EndDialog(dialog, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int ZkrEntry_RunDialog(HWND owner, SubmissionRecord* record, HGLOBAL* info_text, long disk_first,
                       const CustomerMap* map) {
  // Owned outside Zkr_Run, so it is released whether the dialog ends normally or an error jumps
  // out of it.
  auto context = std::make_unique<EntryContext>();
  context->record = *record;
  context->info_text = info_text;
  context->disk_first = static_cast<std::int32_t>(disk_first);
  context->map = map;
  INT_PTR answer = 0;
  const ZkrError failed = Zkr_Run(kZkrSubmitMissing, nullptr, [&] {
    answer = GvxDlg_Box("ZKRDlgEntryData", owner, nullptr, entry_proc,
                        reinterpret_cast<LPARAM>(context.get()));
  });
  // An error leaves the answer at 0, and a dialog that could not be opened doesn't answer 1
  // either, so neither touches the caller's record.
  if (failed != kZkrNone || answer != 1) return 0;
  *record = context->record;
  return 1;
}

int ZkrEntry_RequestDisk(HWND owner) {
  return static_cast<int>(
      GvxDlg_Box("ZKRDlgEntryRequestDisk", owner, nullptr, request_disk_proc, 0));
}

bool ZkrEntry_IsDomestic(const char* country) {
  return country[0] == '\0' || listed(kZkrTextHomeCountryNames, upper(country));
}

bool ZkrEntry_StandardState(char* state) {
  // An empty state fails here, so a domestic address without one brings a question on Done.
  if (std::strlen(state) != 2) return false;
  const std::string code = upper(state);
  if (!listed(kZkrTextHomeStates, code)) return false;
  set_text(state, code.c_str());
  return true;
}

bool ZkrEntry_ValidZip(const char* zip) {
  for (int i = 0; i < 5; ++i) {
    // A NUL is no digit, so a short text ends the loop before anything past its end is read.
    // "12345" and "12345-6789" pass; "123456" fails at the sixth character.
    if (!is_digit(zip[i])) return false;
  }
  if (zip[5] == '\0') return true;
  if (zip[5] != '-') return false;
  for (int i = 6; i < 10; ++i) {
    if (!is_digit(zip[i])) return false;
  }
  return zip[10] == '\0';
}

bool ZkrEntry_StandardPhone(char* phone) {
  // A missing phone passes, so the operator is never asked for one.
  if (phone[0] == '\0') return true;
  const char* p = phone;
  while (*p == ' ' || *p == '(') ++p;
  std::string groups[3];
  const int lengths[3] = {3, 3, 4};
  // "(801) 555-0123" gives 801, 555 and 0123, the separators being skipped before each group.
  // Points are not separators, so "801.555.0123" fails at the first point.
  for (int g = 0; g < 3; ++g) {
    if (g > 0) {
      while (*p == ' ' || *p == '(' || *p == ')' || *p == '-') ++p;
    }
    for (int i = 0; i < lengths[g]; ++i, ++p) {
      // The digits are gathered apart from the field, so a failure midway leaves the phone as it
      // was typed.
      if (!is_digit(*p)) return false;
      groups[g] += *p;
    }
  }
  const std::string format = Zkr_String(kZkrTextPhoneFormat);
  char text[kSubTextSize];
  std::snprintf(text, sizeof text, format.c_str(), groups[0].c_str(), groups[1].c_str(),
                groups[2].c_str());
  set_text(phone, text);
  return true;
}
