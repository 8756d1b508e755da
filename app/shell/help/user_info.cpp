/*
 * Shows, checks and stores the texts that describe the user, all kept in one property set of the
 * family file. The read-only dialog can end with a request to update, which optionally links an
 * individual and then opens the editable dialog. There OK runs every check before the first write,
 * stores the texts, fills gaps in the family group sheet's own set and has an open sheet view
 * rebuilt. Both dialogs find the frame state through a record on the stack of the function that
 * opened them, stored in the dialog window at WM_INITDIALOG. A missing file or set reads as empty
 * texts and turns writes into no-ops.
 */
#include "app/shell/help/user_info.h"

#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/names/region_table.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kSubmitterSet = 15;
constexpr int kGroupSheetSet = 4;
// Counts the terminator: the read buffers take 511 characters and the edit controls are limited to
// the same number, so what can be typed also fits when it is read back.
constexpr std::size_t kTextSize = 512;

constexpr unsigned kStringHomeCountry = 2430;
constexpr unsigned kMsgBadState = 2433;
constexpr unsigned kMsgBadZip = 2434;
constexpr unsigned kMsgBadPhone = 2452;
constexpr unsigned kMsgBadEmail = 2846;
constexpr unsigned kMsgChooseYourself = 93000;
constexpr unsigned kMsgPickYourself = 93001;
constexpr const char* kNone = "<none>";

// Ties a dialog control to the property key its text is kept under, so that loading, storing and
// the emptiness test can loop over one table.
struct Field {
  int control;
  std::uint32_t key;
};
// The editable dialog's texts in the order they are stored.
constexpr Field kFields[] = {
    {kUserFirst, kStyleKeyUserFirst},       {kUserMiddle, kStyleKeyUserMiddle},
    {kUserLast, kStyleKeyUserLast},         {kUserAddress1, kStyleKeyUserAddress1},
    {kUserAddress2, kStyleKeyUserAddress2}, {kUserCity, kStyleKeyUserCity},
    {kUserState, kStyleKeyUserState},       {kUserZip, kStyleKeyUserZip},
    {kUserCountry, kStyleKeyUserCountry},   {kUserPhone, kStyleKeyUserPhone},
    {kUserEmail, kStyleKeyUserEmail},       {kUserDate, kStyleKeyUserDate}};

// The postal abbreviations of the home country's states, with their names.
bool all_digits_but(const std::string& text, std::initializer_list<std::size_t> dash_at) {
  // Positions count from 0, and a dash is allowed there but not required. With dash_at {5},
  // "12345-6789" passes and so does "1234567890", while "123-456789" fails at index 3. An empty
  // text passes, so callers check the length themselves.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    bool dash_allowed = false;
    for (std::size_t at : dash_at) dash_allowed = dash_allowed || at == i;
    if (!digit && !(dash_allowed && text[i] == '-')) return false;
  }
  return true;
}

// Set 0 stands for "no set" throughout; the readers and writers below test for it instead of
// testing the file again.
StyleSet set_of(FamilyFile* file, int n) { return file != nullptr ? Style_GetSet(file, n) : 0; }

std::string get_text(FamilyFile* file, StyleSet set, std::uint32_t key) {
  // Zeroed at the start, so the result is an empty text if the call writes nothing.
  std::array<char, kTextSize> text{};
  if (set == 0) return "";
  Style_GetString(file, set, 0, 0, key, text.data(), text.size());
  return text.data();
}

bool strings_match(FamilyFile* file) { return file != nullptr && DB_GetStringsMatch(file) != 0; }

bool is_home_country(const std::string& country) {
  // The name comes from the string resources, so the loaded string decides which country's users
  // get the state, zip and phone checks.
  const std::string home = String_Load(kStringHomeCountry);
  return Locale_StringCompare(Locale_Id(), 0, country.c_str(), -1, home.c_str(), -1) == 0;
}

// The stored country, or the home country when the file's locale agrees and none is stored.
std::string shown_country(FamilyFile* file) {
  std::string country = UserInfo_Get(file, kStyleKeyUserCountry);
  // The fallback is only displayed at this point. It gets stored when the user confirms the
  // editable dialog, because OK writes back whatever the control holds.
  if (country.empty() && strings_match(file)) country = String_Load(kStringHomeCountry);
  return country;
}

std::string item_text(HWND dialog, int control) {
  std::array<char, kTextSize> text{};
  GetDlgItemText(dialog, control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// Only the read-only dialog uses this. Its controls are never read back, so the placeholder cannot
// end up stored as a real value.
std::string or_none(const std::string& text) { return text.empty() ? kNone : text; }

std::string today_text(FamilyFile* file) {
  const PackedDate today = DateSystem();
  std::array<char, 64> text{};
  DateToString(file, date_low(today), date_high(today), text.data(), text.size());
  return text.data();
}

// Lives on the stack of the function that opens the dialog. The window holds a bare pointer to it,
// which is good only until that modal call returns.
struct UserDialog {
  HWND main_window;
  FrameState* state;
};

UserDialog* dialog_record(HWND dialog) {
  return reinterpret_cast<UserDialog*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

FamilyFile* file_of(HWND dialog) {
  UserDialog* record = dialog_record(dialog);
  // Null when no record has been stored in the window yet, and also when the frame has no file;
  // callers treat both as "no file".
  return record != nullptr ? record->state->current.file : nullptr;
}

void static_init(HWND dialog, FamilyFile* file) {
  std::string name = UserInfo_JoinName(UserInfo_Get(file, kStyleKeyUserFirst),
                                       UserInfo_Get(file, kStyleKeyUserMiddle),
                                       UserInfo_Get(file, kStyleKeyUserLast));
  const std::uint32_t individual = UserInfo_GetIndividual(file);
  // The joined name is empty only when all three parts are. If an individual is linked all the
  // same, the name is taken from that record and also written to the user's set, so the next
  // opening finds it there.
  if (name.empty() && individual != 0) {
    DB_Commit(file);
    StoredName stored{};
    Ind_GetName(file, individual, IND_NAME, stored.bytes);
    std::array<char, kNamePartSize> text{};
    name = Name_GetText(&stored, text.data());
    UserInfo_SetFromIndividual(file, individual);
  }
  SetDlgItemText(dialog, kUserFirst, or_none(name).c_str());
  const Field none_when_empty[] = {
      {kUserAddress1, kStyleKeyUserAddress1}, {kUserCity, kStyleKeyUserCity},
      {kUserState, kStyleKeyUserState},       {kUserZip, kStyleKeyUserZip},
      {kUserPhone, kStyleKeyUserPhone},       {kUserEmail, kStyleKeyUserEmail}};
  for (const Field& f : none_when_empty) {
    SetDlgItemText(dialog, f.control, or_none(UserInfo_Get(file, f.key)).c_str());
  }
  // The second address line and the country stay blank when empty instead of showing the
  // placeholder.
  SetDlgItemText(dialog, kUserAddress2, UserInfo_Get(file, kStyleKeyUserAddress2).c_str());
  SetDlgItemText(dialog, kUserCountry, shown_country(file).c_str());
}

LRESULT static_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Must come before file_of, which reads the record back from the window.
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    static_init(dialog, file_of(dialog));
    return 0;
  }
  // A button click has 0 in the high word; notifications from edit controls carry other codes and
  // go on to the default procedure.
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    const int id = LOWORD(wparam);
    if (id == IDOK) {
      Dialog_End(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      // The Update button.
      Dialog_End(dialog, 2);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void edit_init(HWND dialog, FamilyFile* file) {
  for (const Field& f : kFields) {
    const std::string text =
        f.key == kStyleKeyUserCountry ? shown_country(file) : UserInfo_Get(file, f.key);
    SetDlgItemText(dialog, f.control, text.c_str());
    SendDlgItemMessage(dialog, f.control, EM_LIMITTEXT, kTextSize - 1, 0);
    // Without a file the controls are disabled altogether; with a read-only file they stay
    // enabled, so their text can still be selected and copied.
    if (file == nullptr) {
      EnableWindow(GetDlgItem(dialog, f.control), FALSE);
    } else if (DB_IsReadOnly(file)) {
      SendDlgItemMessage(dialog, f.control, EM_SETREADONLY, TRUE, 0);
    }
  }
  // Comes after the loop to replace the stored date with today's. As the date is also in kFields,
  // OK stores the day of the last confirmed edit.
  SetDlgItemText(dialog, kUserDate, today_text(file).c_str());
  SendDlgItemMessage(dialog, kUserDate, EM_SETREADONLY, TRUE, 0);
}

// Returns false in every case so that a check can report, move the focus and fail in a single
// return statement.
bool refuse(HWND dialog, unsigned message, int control) {
  MsgBox_StringId(dialog, message, MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(dialog, control));
  return false;
}

// The checks in their order; false after the first refusal, the focus on its field.
bool check_fields(HWND dialog) {
  const bool home = is_home_country(item_text(dialog, kUserCountry));
  const std::string state = item_text(dialog, kUserState);
  if (home && !state.empty()) {
    const std::string normal = LocApprox_StateName(state);
    if (normal.empty()) return refuse(dialog, kMsgBadState, kUserState);
    // The normal form goes into the control itself, because edit_ok reads the controls again when
    // it stores. It stays there even if a later check refuses.
    SetDlgItemText(dialog, kUserState, normal.c_str());
  }
  if (home && !UserInfo_ZipValid(item_text(dialog, kUserZip))) {
    return refuse(dialog, kMsgBadZip, kUserZip);
  }
  // Unlike the state, zip and phone, the e-mail is checked whatever the country.
  const std::string email = item_text(dialog, kUserEmail);
  if (!email.empty() && !UserInfo_EmailValid(email)) {
    return refuse(dialog, kMsgBadEmail, kUserEmail);
  }
  const std::string phone = item_text(dialog, kUserPhone);
  if (home && !phone.empty() && !UserInfo_PhoneValid(phone)) {
    return refuse(dialog, kMsgBadPhone, kUserPhone);
  }
  return true;
}

void seed_if_missing(FamilyFile* file, StyleSet sheet, std::uint32_t key, const std::string& text) {
  // Nothing is written when there is no text to give or when the sheet already has its own, so a
  // preparer entered on the sheet survives.
  if (text.empty() || !get_text(file, sheet, key).empty()) return;
  Style_SetString(file, sheet, 0, 0, key, text.c_str());
}

// The family group sheet takes the user as its preparer where it has none of its own.
void seed_group_sheet(FamilyFile* file) {
  const StyleSet sheet = set_of(file, kGroupSheetSet);
  if (sheet == 0) return;
  // Puts the separator only between two non-empty parts: "Ann", "" and "Lee" give "Ann Lee", and a
  // lone "Ann" gets no trailing blank, which UserInfo_JoinName would add.
  auto join = [](std::string a, const std::string& separator, const std::string& b) {
    if (!b.empty()) a += a.empty() ? b : separator + b;
    return a;
  };
  const std::string name = join(
      join(UserInfo_Get(file, kStyleKeyUserFirst), " ", UserInfo_Get(file, kStyleKeyUserMiddle)),
      " ", UserInfo_Get(file, kStyleKeyUserLast));
  // The first name decides: a user with only a last name is not seeded as preparer.
  if (!UserInfo_Get(file, kStyleKeyUserFirst).empty())
    seed_if_missing(file, sheet, kStyleKeyUserFirst, name);
  // The address goes over as a block, decided by its first line alone. Testing each line
  // separately could mix the user's lines with those of another address already on the sheet.
  if (!UserInfo_Get(file, kStyleKeyUserAddress1).empty() &&
      get_text(file, sheet, kStyleKeyUserAddress1).empty()) {
    Style_SetString(file, sheet, 0, 0, kStyleKeyUserAddress1,
                    UserInfo_Get(file, kStyleKeyUserAddress1).c_str());
    Style_SetString(file, sheet, 0, 0, kStyleKeyUserAddress2,
                    UserInfo_Get(file, kStyleKeyUserAddress2).c_str());
    // The sheet keeps city, state and zip in one text under the city key: "Springfield", "IL" and
    // "62701" become "Springfield, IL  62701", with two blanks before the zip.
    const std::string place = join(
        join(UserInfo_Get(file, kStyleKeyUserCity), ", ", UserInfo_Get(file, kStyleKeyUserState)),
        "  ", UserInfo_Get(file, kStyleKeyUserZip));
    Style_SetString(file, sheet, 0, 0, kStyleKeyUserCity, place.c_str());
  }
  seed_if_missing(file, sheet, kStyleKeyUserPhone, UserInfo_Get(file, kStyleKeyUserPhone));
  seed_if_missing(file, sheet, kStyleKeyUserDate, UserInfo_Get(file, kStyleKeyUserDate));
}

bool edit_ok(HWND dialog) {
  UserDialog* record = dialog_record(dialog);
  FamilyFile* file = file_of(dialog);
  if (file == nullptr || DB_IsReadOnly(file)) return false;
  // All checks come before the first write, so a refusal leaves the stored texts as they were.
  if (!check_fields(dialog)) return false;
  for (const Field& f : kFields) UserInfo_Set(file, f.key, item_text(dialog, f.control));
  seed_group_sheet(file);
  FrameState& state = *record->state;
  // The open group sheet may show the preparer texts just seeded, so it is rebuilt after them, not
  // before.
  if (state.view == kViewKindFamilyGroupSheet && state.view_window != nullptr) {
    Window_SendMessage(state.view_window, kMsgViewRebuild, 0, 0);
  }
  return true;
}

LRESULT edit_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    edit_init(dialog, file_of(dialog));
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    const int id = LOWORD(wparam);
    if (id == IDOK) {
      FamilyFile* file = file_of(dialog);
      // With nothing to write to, OK just closes with 0. Otherwise the dialog ends only when
      // edit_ok succeeds, and a refused field leaves it open with the typed texts intact.
      if (file == nullptr || DB_IsReadOnly(file)) {
        Dialog_End(dialog, 0);
      } else if (edit_ok(dialog)) {
        Dialog_End(dialog, 1);
      }
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

std::string LocApprox_StateName(const std::string& text) {
  const RegionState* state = Region_State(Region_StateCode(text.c_str()));
  return state != nullptr ? state->postal : "";
}

bool UserInfo_ZipValid(const std::string& zip) {
  // "1234" passes unchecked, "12345-6789" passes the digit test and "1234a" fails it. An empty zip
  // passes too, which makes the field optional.
  if (zip.size() != 5 && zip.size() != 10) return true;
  return all_digits_but(zip, {5});
}

bool UserInfo_PhoneValid(const std::string& phone) {
  // "5551234567" and "555-123-4567" pass; an empty text fails on its length, so check_fields asks
  // only when something was typed.
  if (phone.size() != 10 && phone.size() != 12) return false;
  return all_digits_but(phone, {3, 7});
}

bool UserInfo_EmailValid(const std::string& email) {
  const std::size_t at = email.find('@');
  // Refuses a text without "@", one that starts with it, and one that has a second.
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) {
    return false;
  }
  for (char c : email) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) return false;
  }
  const std::string domain = email.substr(at + 1);
  std::size_t start = 0;
  int labels = 0;
  std::string last;
  // Cuts the domain at each dot and counts the pieces. "ab.cd.ef" ends with labels 3 and last
  // "ef"; "ab..ef" and "ab.cd." are refused for an empty piece, and "ab" later for having only
  // one.
  while (true) {
    const std::size_t dot = domain.find('.', start);
    last = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (last.empty()) return false;
    ++labels;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (labels < 2 || last.size() < 2) return false;
  for (char c : last) {
    if (std::isalpha(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

std::string UserInfo_JoinName(const std::string& first, const std::string& middle,
                              const std::string& last) {
  // Each blank depends only on the part before it, so "Ann" alone gives "Ann " with the blank
  // kept. Three empty parts give an empty text, which static_init relies on to detect a missing
  // name.
  std::string name = first;
  if (!first.empty()) name += ' ';
  name += middle;
  if (!middle.empty()) name += ' ';
  return name + last;
}

std::string UserInfo_Get(FamilyFile* file, std::uint32_t key) {
  return get_text(file, set_of(file, kSubmitterSet), key);
}

void UserInfo_Set(FamilyFile* file, std::uint32_t key, const std::string& text) {
  const StyleSet set = set_of(file, kSubmitterSet);
  if (set != 0) Style_SetString(file, set, 0, 0, key, text.c_str());
}

std::uint32_t UserInfo_GetIndividual(FamilyFile* file) {
  const StyleSet set = set_of(file, kSubmitterSet);
  return set != 0 ? Style_GetValue(file, set, 0, 0, kStyleKeyViewIndividual) : 0;
}

void UserInfo_SetIndividual(FamilyFile* file, std::uint32_t individual) {
  const StyleSet set = set_of(file, kSubmitterSet);
  if (set != 0) Style_SetValue(file, set, 0, 0, kStyleKeyViewIndividual, individual, 0);
}

bool UserInfo_IsEmpty(FamilyFile* file) {
  for (const Field& f : kFields) {
    // The date says nothing about whether a user was entered, since the editable dialog fills it
    // in by itself.
    if (f.key != kStyleKeyUserDate && !UserInfo_Get(file, f.key).empty()) return false;
  }
  return true;
}

void UserInfo_SetFromIndividual(FamilyFile* file, std::uint32_t individual) {
  // Copies only the name parts. The link to the individual is separate, and a caller that wants it
  // must also call UserInfo_SetIndividual.
  StoredName stored{};
  Ind_GetName(file, individual, IND_NAME, stored.bytes);
  std::array<char, kNamePartSize> first{};
  std::array<char, kNamePartSize> middle{};
  std::array<char, kNamePartSize> last{};
  Name_GetParts(&stored, first.data(), middle.data(), last.data(), nullptr);
  UserInfo_Set(file, kStyleKeyUserFirst, first.data());
  UserInfo_Set(file, kStyleKeyUserMiddle, middle.data());
  UserInfo_Set(file, kStyleKeyUserLast, last.data());
}

void UserInfo_ClearIfIndividual(FamilyFile* file, std::uint32_t individual) {
  // The test for 0 comes first because UserInfo_GetIndividual returns 0 when nobody is linked;
  // without it, passing 0 would match and wipe a name typed by hand.
  if (individual == 0 || UserInfo_GetIndividual(file) != individual) return;
  for (std::uint32_t key : {kStyleKeyUserFirst, kStyleKeyUserMiddle, kStyleKeyUserLast})
    UserInfo_Set(file, key, "");
  UserInfo_SetIndividual(file, 0);
}

void UserInfoStatic_Box(HWND main_window, FrameState& state) {
  UserDialog record{main_window, &state};
  const INT_PTR result = GvxDlg_Box("GVXDlgUserStatic", main_window, static_proc, nullptr,
                                    reinterpret_cast<LPARAM>(&record));
  if (result != 2) return;
  FamilyFile* file = state.current.file;
  if (file != nullptr && !DB_IsReadOnly(file)) {
    const char* path = state.current.file_path.data();
    const char* slash = std::strrchr(path, '/');
    // Only the part after the last "/" goes into the question: "docs/tree.fam" is shown as
    // "tree.fam", and a path without a slash is shown whole.
    const std::string name = slash != nullptr ? slash + 1 : path;
    if (MsgBox_StringId(main_window, kMsgChooseYourself, MB_YESNO | MB_ICONQUESTION, name) !=
        IDYES) {
      // Answering No drops the link but keeps the stored name, which the user can then edit.
      UserInfo_SetIndividual(file, 0);
    } else if (const auto pick = Shell_Hooks().pick_individual; pick != nullptr) {
      // The user picks himself in the Index of Individuals; his name becomes the user's.
      MsgBox_StringId(main_window, kMsgPickYourself, MB_OK | MB_ICONINFORMATION);
      const std::uint32_t chosen = pick(state);
      // A pick of 0 changes nothing, so an earlier link and name stay.
      if (chosen != 0) {
        UserInfo_SetFromIndividual(file, chosen);
        UserInfo_SetIndividual(file, chosen);
      }
    }
  }
  // Opens whatever happened above, even for a read-only file. It comes last because edit_init
  // reads the stored texts and so shows a name picked just before.
  UserInfo_Box(main_window, state);
}

int UserInfo_Box(HWND main_window, FrameState& state) {
  UserDialog record{main_window, &state};
  return static_cast<int>(GvxDlg_Box("GVXDlgUserInfo", main_window, edit_proc, nullptr,
                                     reinterpret_cast<LPARAM>(&record)));
}

void Text_SetNone(char* buffer) {
  if (buffer != nullptr) std::strcpy(buffer, kNone);
}
