// The field selection dialog of every chart and report: loading what the report offers, the
// included list read from the view's settings, add (with its limits, defaults and the new item's
// format dialog), remove, remove all, move, the button states and the usage record.
#include "app/fgs/items/field_select.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/shell/services/shell_services.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// FieldSel_Box picks the template for the set, builds a record and runs the dialog with it;
// FieldSel_Proc passes the record to init and to the commands. Three things must stay in step
// throughout: the included list box, lists.included and the numbered style keys, where list
// position p belongs to key number p + 1. Edits go into the settings at once, under the undo step
// that init opens. So finish mainly reports whether the file changed, and cancel toggles that step
// back.
constexpr int kTplFieldSel = 689;
constexpr int kTplFieldSelCal = 690;
constexpr int kSetCalendar = 3;
constexpr int kSetSheet = 4;
constexpr int kSetOutline = 9;
constexpr int kSetTimeline = 47;

// Per-item keys the add button writes (key = base + n).
constexpr StyleKey kKeyColumnWidth = 0x4d800;
constexpr StyleKey kKeyColumnSpace = 0x4e000;
constexpr StyleKey kKeyPicturePlace = 0xb800;
constexpr StyleKey kKeyWordWrap = 0x4800;
constexpr StyleKey kKeyEmptyLabels = 0xc000;
constexpr StyleKey kKeyNameRecord = kItemKeyLabelsName;
constexpr StyleKey kKeySource = 0x3800;

// Only one field selection dialog is up at a time: its lists live here from its opening to its
// end.
struct Lists {
  // The codes in the order of the available list box, so a row there is an index here. It must not
  // change while the dialog is up, because included holds positions in it.
  std::vector<std::uint32_t> available;
  std::vector<std::uint16_t> included;  // available positions, one per included item
  // How many stored items init reads at most; add_item has its own limits.
  std::size_t room = 0;
};
// Emptied when init starts, when init fails and when the window is destroyed.
Lists lists;

// Null until FieldSel_SetFontDialog is called, and the font button stays disabled that long.
FieldSelFontDialog font_dialog = nullptr;

// The notification with which a double click in the available list asks for the add.
constexpr int kAddFromDoubleClick = 0x7f01;

// Null before init has stored the record, so FieldSel_Proc drops commands that come earlier.
FieldSelRecord* record_of(HWND dialog) {
  auto* r = reinterpret_cast<FieldSelRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kFieldSelTag ? r : nullptr;
}

FamilyFile* file_of(const FieldSelRecord* r) { return r->file != nullptr ? *r->file : nullptr; }

bool in(int set, std::initializer_list<int> sets) {
  for (int s : sets)
    if (s == set) return true;
  return false;
}

LRESULT send(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessage(dialog, id, message, wparam, lparam);
}

int included_count(HWND dialog) { return int(send(dialog, kFieldSelIncluded, LB_GETCOUNT)); }

std::vector<int> selected_items(HWND dialog) {
  const int count = int(send(dialog, kFieldSelIncluded, LB_GETSELCOUNT));
  // LB_GETSELCOUNT can answer -1 for an error, which must not become a vector size.
  std::vector<int> items(std::size_t(std::max(count, 0)));
  if (count > 0)
    send(dialog, kFieldSelIncluded, LB_GETSELITEMS, WPARAM(count),
         reinterpret_cast<LPARAM>(items.data()));
  return items;
}

void set_float(FamilyFile* file, StyleSet set, StyleKey key, float value) {
  // The settings hold 32-bit integers, so the float's bit pattern is stored unconverted: 0.25f is
  // kept as 0x3e800000. A reader has to turn it back the same way.
  Style_StoreValue(file, set, 0, 0, key, std::bit_cast<std::uint32_t>(value), 0);
}

// An item's label in the list's form; the report elements have no wording in some forms, and a
// blank entry would name nothing, so their plain display name stands in.
std::string offered_label(FamilyFile* file, unsigned code, int form) {
  std::string text = ItemFmt_Label(file, code, form);
  // Form 4 is tried before form 1, and a text once found is kept. The result is still empty if
  // none of the forms has a wording.
  for (int other : {4, 1})
    if (text.empty()) text = ItemFmt_Label(file, code, other);
  return text;
}

// The list texts of an available item as the add button words them.
std::string added_text(FamilyFile* file, int set, unsigned code) {
  // The first test wins: a custom field in a list or scrapbook set takes form 5, and form 3
  // elsewhere.
  const int form = in(set, {kItemSetList, kItemSetScrapbook}) ? 5 : code == RPT_CUSTOMFLD ? 3 : 4;
  std::string text = offered_label(file, code, form);
  // init indents by the same rule, so that added and loaded items line up; the page item stands at
  // the margin.
  if (set == kSetSheet && code != FGS_FGS_PAGE) text = String_Load(kStrFieldSelIndent) + text;
  return text;
}

// The item list resource as three sections, each ended by FIELDCODE_LAST. A resource that ends
// early gets the missing ends, so that a damaged pack offers less instead of reading past it.
std::vector<std::uint32_t> load_runs(unsigned resource) {
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  // The pack is loaded the first time a dialog needs it (a missing pack raises 622).
  ResLib_Load();
  const auto* data = static_cast<const unsigned char*>(
      ResLib_LoadResource(MAKEINTRESOURCE(resource), &size, &handle));
  std::vector<std::uint32_t> runs;
  int ends = 0;
  // Codes are two bytes, low byte first: 0x34 0x12 gives 0x1234. Testing at + 1 leaves out a lone
  // last byte, so 5 bytes give two codes. Without data the loop is skipped and the result is three
  // end marks.
  for (DWORD at = 0; data != nullptr && at + 1 < size && ends < 3; at += 2) {
    const std::uint32_t code = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8;
    runs.push_back(code);
    if (code == FIELDCODE_LAST) ++ends;
  }
  for (; ends < 3; ++ends) runs.push_back(FIELDCODE_LAST);
  // The codes have been copied into runs by now, so the resource can go.
  Resource_Delete(&size, &handle);
  return runs;
}

void load_available(FamilyFile* file, const FieldSelSetRow& row) {
  const std::vector<std::uint32_t> runs = load_runs(row.resource);
  std::uint32_t count = 0;
  const int user = row.userFacts ? 1 : 0;
  std::uint32_t* codes = Fact_BuildTypeList(file, user, user, row.variants ? 1 : 0, row.labelForm,
                                            runs.data(), &count);
  // It may shorten the list and lower count, so it has to run before the codes are copied.
  Fact_ListDropSpouseVariant(file, codes, &count);
  lists.available.assign(codes, codes + count);
  // Huge_Free takes the address of a void pointer, hence the extra variable. The array is this
  // function's to free once its codes are in lists.available.
  void* owned = codes;
  Huge_Free(&owned);
}

// The first match counts, so a code offered twice is found at its first row. -1 tells init that
// the report doesn't offer the code.
int available_position(std::uint32_t code) {
  const auto at = std::find(lists.available.begin(), lists.available.end(), code);
  return at == lists.available.end() ? -1 : int(at - lists.available.begin());
}

// Goes from included position to available position to code. A position out of range, such as one
// from a list box that is ahead of lists.included, gives 0.
std::uint32_t included_code(int position) {
  if (position < 0 || std::size_t(position) >= lists.included.size()) return 0;
  return FieldSel_FieldAt(lists.included[std::size_t(position)]);
}

void update_buttons(HWND dialog) {
  FieldSelRecord* r = record_of(dialog);
  if (r == nullptr) return;
  const std::vector<int> selected = selected_items(dialog);
  const int count = included_count(dialog);
  // A map's items have a fixed order, which rules out both move buttons.
  const bool one = selected.size() == 1 && r->fixedOrder == 0;
  HWND focus = GetFocus();
  const auto enable = [&](int id, bool on) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) return;
    // The focus has to leave a button before it is disabled, or the keyboard would stay with a
    // control that takes no keys.
    if (!on && focus == item) SetFocus(GetDlgItem(dialog, kFieldSelIncluded));
    EnableWindow(item, on ? TRUE : FALSE);
  };
  // Of three items, position 0 can go down but not up, and position 2 up but not down.
  enable(kFieldSelMoveUp, one && count > 1 && selected[0] > 0);
  enable(kFieldSelMoveDown, one && count > 1 && selected[0] < count - 1);
  bool font = !selected.empty() && r->noFont == 0 && font_dialog != nullptr;
  // One blank row or line in the selection is enough to turn the font button off for the whole of
  // it.
  for (int p : selected) {
    const std::uint32_t code = included_code(p);
    if (code == RPT_BLANKROW || code == RPT_LINE) font = false;
  }
  enable(kFieldSelFont, font);
  // The size is tested first, so selected[0] is read only when it exists. Items without a format
  // dialog have template 0.
  enable(kFieldSelOptions,
         selected.size() == 1 &&
             ItemFmt_DialogTemplate(file_of(r), included_code(selected[0]), r->setNumber) != 0);
}

// For the moments when no included item is selected: after init, after remove all, and when the
// available list takes the focus.
void disable_item_buttons(HWND dialog) {
  for (int id : {kFieldSelFont, kFieldSelOptions, kFieldSelMoveUp, kFieldSelMoveDown})
    EnableWindow(GetDlgItem(dialog, id), FALSE);
}

// Takes included item position out: its list entry, its index and its keys.
void take_out(HWND dialog, FieldSelRecord* r, int position) {
  // The three removals belong together: later items move down one place in each, so position p
  // still matches key p + 1. A caller that takes out several must start with the highest position.
  send(dialog, kFieldSelIncluded, LB_DELETESTRING, WPARAM(position));
  if (std::size_t(position) < lists.included.size())
    lists.included.erase(lists.included.begin() + position);
  Style_DeleteIndex(file_of(r), r->set, 0, 0, std::uint32_t(position) + 1);
}

// The format dialog of included item position; for a labels name the format record, word wrap
// and source travel through the request and are stored back whatever the answer.
int run_format(HWND dialog, FieldSelRecord* r, int position) {
  ItemFormatRequest request;
  request.set = r->set;
  request.setNumber = r->setNumber;
  request.file = r->file;
  request.list = GetDlgItem(dialog, kFieldSelIncluded);
  request.owner = dialog;
  request.listId = kFieldSelIncluded;
  request.position = std::uint32_t(position);
  request.ownerWord = r->requestValue;
  request.fieldCode = included_code(position);
  FamilyFile* file = file_of(r);
  // Positions count from 0 and the item keys from 1.
  const StyleKey n = StyleKey(position + 1);
  const bool labels_name = r->setNumber == kItemSetLabels && request.fieldCode == IND_NAME;
  FmtRecord name = FmtRec_Defaults();
  if (labels_name) {
    Style_GetFormatRecord(file, r->set, 0, 0, kKeyNameRecord + n, &name);
    // The request points at the local record, so the edited values must be stored before this
    // function returns.
    request.nameFormat = &name;
    request.wordWrap = Style_GetValue(file, r->set, 0, 0, kKeyWordWrap + n);
    request.source = Style_GetValue(file, r->set, 0, 0, kKeySource + n);
  }
  const int result = ItemFmt_RunDialog(dialog, &request);
  if (labels_name) {
    Style_SetFormatRecord(file, r->set, 0, 0, kKeyNameRecord + n, &name);
    Style_SetValue(file, r->set, 0, 0, kKeyWordWrap + n, request.wordWrap, 0);
    Style_SetValue(file, r->set, 0, 0, kKeySource + n, request.source, 0);
  }
  // add_item takes 0 as a refusal and drops the new item; the options button ignores the answer.
  return result;
}

// The date class a user-defined fact counts as for the defaults.
unsigned default_class(FamilyFile* file, unsigned code) {
  // Built-in codes stand for themselves. A custom fact paired with MRG_DATE_0 gets the defaults of
  // IND_DATE_0, one paired with MRG_DATE_1 those of MRG_DATE_1, and other custom facts those of
  // IND_DATE_2.
  if (!Field_IsCustom(file, code)) return code;
  const FIELDCODE pair = Fact_CustomPairType(file, FIELDCODE(code));
  if (pair == MRG_DATE_0) return IND_DATE_0;
  if (pair == MRG_DATE_1) return MRG_DATE_1;
  return IND_DATE_2;
}

// Writes the starting values of new item n. What gets a value depends first on the set and then on
// the kind of field; a set in none of the branches gets nothing.
void write_defaults(FamilyFile* file, StyleSet set, int set_number, unsigned code, StyleKey n) {
  const auto put = [&](StyleKey base, std::uint32_t value) {
    Style_SetValue(file, set, 0, 0, base + n, value, 0);
  };
  const unsigned kind = default_class(file, code);
  const bool birth = kind == IND_DATE_0 || kind == IND_DATE_1 || kind == MRG_DATE_0;
  // Starting at IND_DATE_2 keeps this apart from birth, which takes IND_DATE_0 and IND_DATE_1, so
  // an IND date matches one of the two at most.
  const bool other_date = kind >= IND_DATE_2 && kind <= IND_DATE_14;
  if (set_number == kItemSetList) {
    put(kKeyWordWrap, 0);
    put(kItemKeyDateFlags, 1);
  } else if (set_number == kSetOutline) {
    put(kKeyWordWrap, 0);
    // For example, a custom fact paired with MRG_DATE_0 counts as birth and gets 770 here, with
    // word wrap 0.
    if (birth) put(kItemKeyDateFlags, 770);
    if (kind == MRG_DATE_1 || kind == MRG_DATE_2) put(kItemKeyDateFlags, 642);
    if (other_date) put(kItemKeyDateFlags, 130);
  } else if (set_number == kItemSetMap) {
    put(kKeyWordWrap, 1);
    put(kItemKeyDateFlags, 130);
  } else if (in(set_number, {1, 2, 4, 12, 16, 32, 33, 34, 42, 43, 44, 45, 46, 47, 54})) {
    if (kind == IND_NAME) put(kKeyWordWrap, 1);
    // The birth flags go to four of these sets only. In set 2, for instance, a birth date gets no
    // date flags here, while an IND_DATE_2 gets 132 below.
    if (birth && in(set_number, {1, 43, 47, 54})) put(kItemKeyDateFlags, 770);
    if (kind == IND_FATHER || kind == IND_MOTHER) {
      put(kKeyEmptyLabels, 1);
      put(kKeyWordWrap, 0);
    }
    if (kind == IND_SPOUSE) put(kKeyWordWrap, 0);
    if (other_date) put(kItemKeyDateFlags, 132);
  }
}

// The refusals come first, before anything is changed. Then the item is appended to the list, the
// list box and the settings, and its format dialog runs last, because it works on an item that
// already exists.
void add_item(HWND dialog, FieldSelRecord* r, bool double_click) {
  FamilyFile* file = file_of(r);
  const int count = int(lists.included.size());
  const int limit = r->setNumber == kItemSetList ? kFieldSelLimitList : kFieldSelLimit;
  // The count is taken before the add, so reaching the limit already refuses: with a limit of 10,
  // the tenth item goes in and the eleventh doesn't.
  if (count >= limit) {
    MessageBeep(0);
    const unsigned message =
        r->setNumber == kItemSetList || in(r->setNumber, {kSetSheet, kSetTimeline})
            ? kStrFieldSelReportLimit
            : kStrFieldSelChartLimit;
    MsgBox_StringId(dialog, message, MB_OK | MB_ICONEXCLAMATION, limit);
    return;
  }
  const int chosen = int(send(dialog, kFieldSelAvailable, LB_GETCURSEL));
  // With no row chosen LB_GETCURSEL answers -1, and the add does nothing.
  if (chosen < 0 || std::size_t(chosen) >= lists.available.size()) return;
  const std::uint32_t code = lists.available[std::size_t(chosen)];
  // These two sets take a field once. The map tells the user why, while the scrapbook ignores the
  // request without a message.
  if (in(r->setNumber, {kItemSetScrapbook, kItemSetMap})) {
    for (std::uint16_t p : lists.included) {
      if (FieldSel_FieldAt(p) != code) continue;
      if (r->setNumber == kItemSetMap)
        MsgBox_StringId(dialog, kStrFieldSelOnMap, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  const std::string text = added_text(file, r->setNumber, code);
  lists.included.push_back(std::uint16_t(chosen));
  send(dialog, kFieldSelIncluded, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Taken after push_back, so it is already the new item's number: the third item has n = 3 and
  // position 2.
  const StyleKey n = StyleKey(lists.included.size());
  // The plain key n holds the field code, and the other keys of the item are a base plus the same
  // n.
  Style_SetValue(file, r->set, 0, 0, n, code, 0);
  const unsigned width = FieldSel_ColumnWidth(code);
  // FieldSel_ColumnWidth counts in hundredths: 125 is stored as 1.25, and a code it doesn't list
  // as 0.
  set_float(file, r->set, kKeyColumnWidth + n, float(width) * 0.01f);
  set_float(file, r->set, kKeyColumnSpace + n, 0.25f);
  if (code == IND_PHOTO_OBJ || code == MRG_PHOTO_OBJ)
    Style_SetValue(file, r->set, 0, 0, kKeyPicturePlace + n, 2, 0);
  write_defaults(file, r->set, r->setNumber, code, n);
  const int position = int(lists.included.size()) - 1;
  if (ItemFmt_DialogProc(file, code, r->setNumber) != nullptr) {
    // Index -1 clears the whole selection, so the new item is the only one selected while its
    // format dialog is up.
    send(dialog, kFieldSelIncluded, LB_SETSEL, FALSE, -1);
    send(dialog, kFieldSelIncluded, LB_SETSEL, TRUE, position);
    // A refused format dialog undoes the add in the list box, the list and the settings. The row
    // in the available list stays chosen, so the user can try again.
    if (run_format(dialog, r, position) == 0) {
      take_out(dialog, r, position);
      update_buttons(dialog);
      return;
    }
  }
  RECT client{};
  GetClientRect(GetDlgItem(dialog, kFieldSelIncluded), &client);
  // At least 1, since the next line divides by it and LB_GETITEMHEIGHT can answer with an error.
  const int height = std::max(1, int(send(dialog, kFieldSelIncluded, LB_GETITEMHEIGHT)));
  const int visible = std::max(1, int(client.bottom - client.top) / height);
  // Scrolls so that the new item is the last visible row. With 10 rows visible, position 12 makes
  // row 3 the top one; position 4 would give a negative row and is held at 0.
  send(dialog, kFieldSelIncluded, LB_SETTOPINDEX, WPARAM(std::max(0, position - visible + 1)));
  // Moves on to the next field, so that repeated adds walk down the list; on the last row the
  // choice stays.
  if (std::size_t(chosen) + 1 < lists.available.size())
    send(dialog, kFieldSelAvailable, LB_SETCURSEL, WPARAM(chosen + 1));
  send(dialog, kFieldSelIncluded, LB_SETSEL, FALSE, -1);
  // The focus goes where the add came from, so the same key or double click can add the next
  // field.
  SetFocus(GetDlgItem(dialog, double_click ? kFieldSelAvailable : kFieldSelAdd));
  update_buttons(dialog);
}

void remove_selected(HWND dialog, FieldSelRecord* r) {
  std::vector<int> selected = selected_items(dialog);
  if (selected.empty()) return;
  std::sort(selected.begin(), selected.end());
  // Highest position first, because a removal shifts the items after it. Taking out 1 and then 3
  // would remove what was item 4.
  for (auto at = selected.rbegin(); at != selected.rend(); ++at) take_out(dialog, r, *at);
  const int count = included_count(dialog);
  if (count == 0) {
    send(dialog, kFieldSelAvailable, LB_SETCURSEL, 0);
  } else {
    // Selects the item that moved into the first freed place, or the last one if there is none.
    // Taking 3 and 4 out of five items leaves three, so min(3, 2) selects position 2.
    send(dialog, kFieldSelIncluded, LB_SETSEL, TRUE, std::min(selected.front(), count - 1));
  }
  update_buttons(dialog);
}

void remove_all(HWND dialog, FieldSelRecord* r) {
  // Counts down so that the remaining positions stay valid; an empty list starts at -1 and skips
  // the loop.
  for (int p = included_count(dialog) - 1; p >= 0; --p) take_out(dialog, r, p);
  if (send(dialog, kFieldSelAvailable, LB_GETCURSEL) < 0)
    send(dialog, kFieldSelAvailable, LB_SETCURSEL, 0);
  disable_item_buttons(dialog);
}

// Swaps the item with its neighbour in the settings, in lists.included and in the list box. The
// buttons are normally disabled when no move is possible, but the same conditions are tested here
// again.
void move_item(HWND dialog, FieldSelRecord* r, bool up) {
  const std::vector<int> selected = selected_items(dialog);
  if (selected.size() != 1 || r->fixedOrder != 0) return;
  const int p = selected[0];
  const int q = up ? p - 1 : p + 1;
  if (q < 0 || q >= included_count(dialog)) return;
  Style_SwapIndexes(file_of(r), r->set, std::uint32_t(p) + 1, std::uint32_t(q) + 1);
  std::swap(lists.included[std::size_t(p)], lists.included[std::size_t(q)]);
  const int length = int(send(dialog, kFieldSelIncluded, LB_GETTEXTLEN, WPARAM(p)));
  // One more than the length, for the terminator that LB_GETTEXT writes.
  std::string text(std::size_t(std::max(length, 0)) + 1, '\0');
  send(dialog, kFieldSelIncluded, LB_GETTEXT, WPARAM(p), reinterpret_cast<LPARAM>(text.data()));
  // The text has to be read before this. The target index q fits both directions: moving 2 down
  // deletes it, old item 3 becomes 2, and inserting at 3 puts the text after it.
  send(dialog, kFieldSelIncluded, LB_DELETESTRING, WPARAM(p));
  send(dialog, kFieldSelIncluded, LB_INSERTSTRING, WPARAM(q),
       reinterpret_cast<LPARAM>(text.c_str()));
  send(dialog, kFieldSelIncluded, LB_SETSEL, FALSE, -1);
  send(dialog, kFieldSelIncluded, LB_SETSEL, TRUE, q);
  update_buttons(dialog);
}

void run_font(HWND dialog, FieldSelRecord* r) {
  const std::vector<int> selected = selected_items(dialog);
  if (font_dialog == nullptr || selected.empty()) return;
  // The request carries a bare pointer to the selected positions, so selected has to live until
  // the font dialog returns.
  FieldSelFontRequest request{
      r->set, r->file, r->setNumber, r->dc, selected.data(), int(selected.size()), r->fontSize};
  font_dialog(dialog, request);
}

void finish(HWND dialog, FieldSelRecord* r) {
  FamilyFile* file = file_of(r);
  // An empty selection is refused and the dialog stays open, with the undo step still running.
  if (lists.included.empty()) {
    MsgBox_StringId(dialog, r->setNumber == kSetSheet ? kStrFieldSelEmptySheet : kStrFieldSelEmpty,
                    MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (Aq_record_group_start("Items2Include") != 0) {
    for (std::size_t n = 1; n <= lists.included.size(); ++n)
      Aq_record_group_add("Item", ItemFmt_ItemText(file, r->set, r->setNumber, int(n)).c_str());
  }
  // Read once, before Undo_Begin, and used for both the undo call and the result. OK without a
  // change therefore ends with 0, just as Cancel does.
  const bool changed = DB_IsChanged(file);
  if (!changed) Undo_Begin(file, 0);
  EndDialog(dialog, changed ? 1 : 0);
}

void cancel(HWND dialog, FieldSelRecord* r) {
  FamilyFile* file = file_of(r);
  // Every key written since the dialog opened goes back, the dropped items included.
  Undo_Toggle(file);
  // Must follow Undo_Toggle, which needs the step opened by init to be the current one.
  Undo_Begin(file, 0);
  EndDialog(dialog, 0);
}

// The order matters: the offered codes are loaded first, since stored items are looked up in them,
// and the undo step starts before the stored list is read, because reading can already change it.
void init(HWND dialog, FieldSelRecord* r) {
  r->dialog = dialog;
  r->tag = kFieldSelTag;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  FamilyFile* file = file_of(r);
  lists = Lists{};
  lists.room = r->setNumber == kItemSetList ? kFieldSelRoomList : kFieldSelRoom;
  lists.included.reserve(lists.room);
  const FieldSelSetRow row = FieldSel_SetRow(file, r->setNumber);
  load_available(file, row);
  // A caption, list caption or help number of 0 leaves the template's own text in place.
  if (row.caption != 0) SetWindowText(dialog, String_Load(row.caption));
  if (row.listCaption != 0)
    SetDlgItemText(dialog, kFieldSelListCaption, String_Load(row.listCaption));
  if (row.help != 0) SetDlgItemText(dialog, kFieldSelHelpRef, std::to_string(row.help).c_str());
  // Has to come before the loop over the stored items, which may rewrite or delete some of them;
  // those changes then belong to the step that Cancel takes back.
  Undo_Begin(file, kUndoOpItemsToInclude);
  for (std::uint32_t code : lists.available) {
    std::string text = offered_label(file, code, row.labelForm);
    if (r->setNumber == kSetSheet && code != FGS_FGS_PAGE)
      text = String_Load(kStrFieldSelIndent) + text;
    // Added in the order of lists.available, as later code uses the row as an index into it. A
    // list box that sorts its entries would break this.
    send(dialog, kFieldSelAvailable, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  const bool lds = Prefs_GetLdsFormats(file) != 0;
  // A stored list longer than the dialog has room for is read up to its room; the items past it
  // stay in the settings untouched.
  for (std::uint32_t n = 1; lists.included.size() < lists.room;) {
    // n is the number of included items plus 1 on each turn, so the stored numbers and the list
    // positions agree when the loop ends.
    std::uint32_t code = Style_GetValue(file, r->set, 0, 0, n);
    if (code == 0) break;
    // Replaced in the settings too, and before the lookup, so that the code looked up, shown and
    // stored is the same.
    if (lds && code == FGS_FGS_OBJ_PAGE) {
      code = FGS_FGS_PAGE;
      Style_SetValue(file, r->set, 0, 0, n, code, 0);
    }
    const int position = available_position(code);
    if (position < 0) {
      // The report no longer offers it: out of the settings (Cancel brings it back).
      Style_DeleteIndex(file, r->set, 0, 0, n);
      // n stays as it is, since the next item has moved into its place. With A, X and B stored and
      // X no longer offered, X is deleted at 2 and the next turn reads B at 2.
      continue;
    }
    std::string text = ItemFmt_ItemText(file, r->set, r->setNumber, int(n));
    if (r->setNumber == kSetSheet && code != FGS_FGS_PAGE)
      text = String_Load(kStrFieldSelIndent) + text;
    send(dialog, kFieldSelIncluded, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    lists.included.push_back(std::uint16_t(position));
    ++n;
  }
  if (r->noFont != 0) ShowWindow(GetDlgItem(dialog, kFieldSelFont), SW_HIDE);
  disable_item_buttons(dialog);
}

void on_command(HWND dialog, FieldSelRecord* r, int id, int code) {
  switch (id) {
    case IDOK:
      finish(dialog, r);
      return;
    case IDCANCEL:
      cancel(dialog, r);
      return;
    case kFieldSelAdd:
      // A click on the button sends another notification code, so this value tells the double
      // click apart.
      add_item(dialog, r, code == kAddFromDoubleClick);
      return;
    case kFieldSelRemove:
      remove_selected(dialog, r);
      return;
    case kFieldSelRemoveAll:
      remove_all(dialog, r);
      return;
    case kFieldSelMoveUp:
    case kFieldSelMoveDown:
      move_item(dialog, r, id == kFieldSelMoveUp);
      return;
    case kFieldSelFont:
      run_font(dialog, r);
      return;
    case kFieldSelOptions: {
      const std::vector<int> selected = selected_items(dialog);
      // A refused options dialog leaves the item in the list, unlike a refused one during an add.
      if (selected.size() == 1) run_format(dialog, r, selected[0]);
      update_buttons(dialog);
      return;
    }
    case kFieldSelAvailable:
      if (code == LBN_DBLCLK) {
        // The item's format dialog may open at once: it runs after the list is done with the
        // mouse, as the add button's command, not inside the list's own click.
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(kFieldSelAdd, kAddFromDoubleClick), 0);
      } else if (code == LBN_SETFOCUS) {
        // Each list clears the other's selection when it takes the focus, so the item buttons stay
        // off while the user is choosing from the available fields.
        send(dialog, kFieldSelIncluded, LB_SETSEL, FALSE, -1);
        disable_item_buttons(dialog);
      }
      return;
    case kFieldSelIncluded:
      if (code == LBN_DBLCLK) {
        remove_selected(dialog, r);
      } else if (code == LBN_SETFOCUS) {
        // Index -1 removes the choice, after which the add button does nothing until a field is
        // chosen again.
        send(dialog, kFieldSelAvailable, LB_SETCURSEL, WPARAM(-1));
        update_buttons(dialog);
      } else if (code == LBN_SELCHANGE) {
        update_buttons(dialog);
      }
      return;
    default:
      return;
  }
}

}  // namespace

// Must know the sets that FieldSel_Template sends to this dialog. One added there alone would fall
// to the default row, which has resource 0 and no captions.
FieldSelSetRow FieldSel_SetRow(FamilyFile* file, int set) {
  switch (set) {
    case 1:
    case 54:
      return {1900, 2240, 0, 11000000, 2, true, false};
    case 2:
    case 46:
      return {1901, set == 46 ? 2256u : 2241u, 0, 11000000, 2, true, false};
    case 16:
      return {1901, 2369, 0, 11000000, 2, true, false};
    case 42:
      return {1901, 2240, 0, 11000000, 2, true, false};
    case 4:
      // The sheet's field list depends on the family file's LDS setting; without a file the plain
      // list, 1903, is taken.
      return {file != nullptr && Prefs_GetLdsFormats(file) != 0 ? 1902u : 1903u,
              2242,
              2248,
              11000000,
              2,
              false,
              false};
    case 8:
      return {1908, 2246, 2252, 11000000, 5, true, true};
    case 32:
    case 33:
    case 34:
      return {1908, 2246, 2252, 11000000, 2, true, false};
    case 9:
      return {1904, 2243, 2249, 11000000, 2, true, false};
    case 12:
      return {1909, 2247, 2320, 11000010, 2, true, false};
    case 13:
      return {1910, 2281, 2144, 11020000, 5, false, false};
    case 43:
    case 44:
    case 45:
      // The three sets have captions in a row: 43 gives 2362, 44 gives 2363 and 45 gives 2364.
      return {1912, 2362u + unsigned(set - 43), 0, 0, 2, true, false};
    case 47:
      return {1913, 2178, 0, 11000000, 2, true, false};
    case 50:
      return {1914, 2370, 2371, 11000000, 2, true, false};
    default:
      return {0, 0, 0, 0, 2, false, false};
  }
}

// The width is in hundredths of the unit that add_item stores. The tests run from top to bottom
// and the first match wins, so a code listed twice would take the upper width.
unsigned FieldSel_ColumnWidth(unsigned code) {
  // Codes past the built-in ones, such as user-defined facts, share one width.
  if (code >= unsigned(kBuiltInFieldCodes)) return 100;
  const auto range = [&](unsigned first, unsigned last) { return code >= first && code <= last; };
  const auto any = [&](std::initializer_list<unsigned> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  if (any({IND_NAME, IND_AKA, IND_DEATH_CAUSE, IND_DEATH_CAUSE_SOURCE, IND_MEDICAL_SOURCE,
           IND_SPOUSE, IND_SPOUSE_AKA, IND_NAME_SOURCE, IND_PRNTREL_MULTILINE}) ||
      range(IND_LINE_0, IND_SOURCE_14) || range(MRG_LINE_0, MRG_SOURCE_2))
    return 200;
  if (any({IND_MEDICAL, IND_ADDR_MULTILINE, IND_PARENT_MULTILINE})) return 300;
  if (any({IND_STREET_1, IND_STREET_2, IND_CITY, IND_STATE, IND_EMAIL})) return 225;
  if (range(IND_DATE_0, IND_DATE_14) || range(MRG_DATE_0, MRG_DATE_2) ||
      any({MRG_STATUS, MRG_KIND}))
    return 125;
  if (any({IND_PARENTAGES_1, IND_PHONE, SRCH_PARENTAGE})) return 150;
  if (any({IND_ZIP, IND_COUNTRY, IND_REF_NUM, MRG_REF_NUM})) return 100;
  if (any({SRC_COMMENTS, SRC_TEXT, SRC_FOOTNOTE})) return 250;
  if (any({IND_HEIGHT, IND_WEIGHT, IND_AGEATNEXTBDAY, SRC_TITLE, SRC_AUTHOR, SRC_PUBFACTS,
           SRC_CALLNUM, SRC_LOCATION, SRC_QUALITY, SRC_MEDIUM, SRC_PAGE}))
    return 50;
  if (any({IND_SEX, RPT_AGEBIRTHFIRSTCHLD, RPT_AGEBIRTHLASTCHLD, RPT_AGEDEATH, RPT_AGEMRG}))
    return 25;
  // A built-in code in none of the lists has no default width, and add_item stores 0 for it.
  return 0;
}

// Answers from the lists of the dialog that is up. Once they are emptied it gives 0, as it does
// for a position out of range.
std::uint32_t FieldSel_FieldAt(int n) {
  if (n < 0 || std::size_t(n) >= lists.available.size()) return 0;
  return lists.available[std::size_t(n)];
}

// 0 means that the set has no selection dialog, and FieldSel_Box then returns without opening one.
int FieldSel_Template(int set) {
  if (set == kSetCalendar) return kTplFieldSelCal;
  return in(set, {1, 2, 4, 8, 9, 12, 13, 16, 32, 33, 34, 42, 43, 44, 45, 46, 47, 50, 54})
             ? kTplFieldSel
             : 0;
}

// The pointer is read whenever the buttons are updated, so it should be set before a dialog opens.
void FieldSel_SetFontDialog(FieldSelFontDialog dialog) { font_dialog = dialog; }

int FieldSel_Box(HWND parent, StyleSet set, int set_number, FamilyFile** file, HDC dc,
                 int font_size, std::uint32_t request_value) {
  const int tpl = FieldSel_Template(set_number);
  // Answers 0, the same as a dialog that changed nothing, so the caller can't tell the two apart.
  if (tpl == 0 || file == nullptr || *file == nullptr) return 0;
  // The record can be a local because GvxDlg_Box returns only when the dialog has ended; the
  // window keeps a pointer to it until then.
  FieldSelRecord record;
  record.file = file;
  record.set = set;
  record.setNumber = std::uint16_t(set_number);
  record.dc = dc;
  record.fontSize = font_size;
  // Makes init hide the font button, and update_buttons keep it disabled.
  record.noFont = in(set_number, {kItemSetList, kSetOutline, kItemSetMap}) ? 1 : 0;
  record.fixedOrder = set_number == kItemSetMap ? 1 : 0;
  record.requestValue = request_value;
  WNDPROC proc = set_number == kSetCalendar ? FieldSelCal_Proc : FieldSel_Proc;
  const INT_PTR result =
      GvxDlg_Box(Label(tpl), parent, proc, nullptr, reinterpret_cast<LPARAM>(&record));
  // A negative answer from the dialog manager counts as no change.
  return result > 0 ? int(result) : 0;
}

LRESULT FieldSel_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* r = reinterpret_cast<FieldSelRecord*>(lparam);
      if (r == nullptr) return 1;
      ErrorFrame frame;
      // A failure while the lists are made frees them and ends the dialog with the error.
      if (const ErrorCode code = frame.Run([&] { init(dialog, r); }); code != 0) {
        // The lists outlive init, so leaving it through an error wouldn't empty them. The error is
        // then raised again for the caller of the dialog.
        lists = Lists{};
        ErrorLongJmp(code);
      }
      return 1;
    }
    case WM_COMMAND:
      if (FieldSelRecord* r = record_of(dialog))
        on_command(dialog, r, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_DESTROY:
      // Covers each way the dialog can end, so finish and cancel don't have to empty the lists
      // themselves.
      lists = Lists{};
      return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
    default:
      return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
}
