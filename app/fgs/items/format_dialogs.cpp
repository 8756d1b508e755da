// The format dialogs of names, alternate names, dates, report columns, text fields, the standard
// number, custom text and the family group sheet's detail sections. Each reads the item's keys
// when it opens and writes them on OK only.
#include <cstdio>
#include <string>

#include "app/fgs/items/item_dialog_util.h"
#include "app/fgs/items/item_format.h"
#include "app/fgs/items/item_text.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/store/field_table.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

using items::Enable;
using items::Get;
using items::GetSet;
using items::IsOn;
using items::kIdBetween;
using items::kIdCaps;
using items::kIdEmptyLabels;
using items::kIdFull;
using items::kIdFullSample;
using items::kIdInstead;
using items::kIdMarried;
using items::kIdShort;
using items::kIdShortSample;
using items::kIdSource;
using items::kIdSourceLabel;
using items::kIdUseAka;
using items::kIdWrap;
using items::Put;
using items::SetOn;

namespace {

// Keys of the format options (key = base | n).
constexpr StyleKey kKeySource = 0x3800;
constexpr StyleKey kKeyWordWrap = 0x4800;
constexpr StyleKey kKeyEmptyLabels = 0xc000;
constexpr StyleKey kKeyStartNumber = 0xd000;
// A separate key from the one that shows the label, so the choice between full and short survives
// while the label is hidden.
constexpr StyleKey kKeyShortLabel = 0x1c800;
constexpr StyleKey kKeyShowLabel = 0x1d000;
constexpr StyleKey kKeyMarriedNames = 0x21000;
constexpr StyleKey kKeyAllValues = 0x75800;   // 0: only the preferred value
constexpr StyleKey kKeySetWordWrap = 0xf000;  // set level

constexpr unsigned kStrBadNumber = 2162;
constexpr unsigned kStrTitleMr = 2450;
constexpr unsigned kStrTitleMiss = 2451;
constexpr unsigned kStrNameMarker = 2210;
constexpr unsigned kStrFormatsFirst = 2437;
// Six digits, which is why the dialogs cut the stored number to six characters when they show it.
constexpr std::uint32_t kLargestNumber = 999999;

bool in(int set, std::initializer_list<int> sets) {
  for (int s : sets)
    if (s == set) return true;
  return false;
}

// Word wrap is off for the pedigree trees while their set's wrapping is off.
bool wrap_ruled_out(const ItemFormatRequest* r) {
  return in(r->setNumber, {1, 54}) && GetSet(r, kKeySetWordWrap) == 0;
}

unsigned command_id(WPARAM wparam) { return LOWORD(wparam); }

// ---- Names and alternate names ----

constexpr int kIdFormat = 1000;
constexpr int kIdTitle = 1001;
constexpr int kIdStdNumber = 1005;
constexpr int kIdRefNumber = 1006;
constexpr int kIdStart = 1007;
constexpr int kIdStartLabel = 1008;
constexpr int kIdSample = 1009;

bool std_number_offered(const ItemFormatRequest* r) {
  return in(r->setNumber, {1, 54}) && r->fieldCode == IND_NAME;
}
// Set 43 is included here although name_open disables the number controls for it. OK therefore
// writes both number keys in that set too, with a start of 0 while the box is off.
bool std_number_stored(const ItemFormatRequest* r) {
  return in(r->setNumber, {1, 54, 43}) && r->fieldCode == IND_NAME;
}

int list_selection(HWND dialog) {
  return static_cast<int>(SendDlgItemMessage(dialog, kIdFormat, LB_GETCURSEL, 0, 0));
}

// The table row the format list and the capitals box choose; -1 with no selection.
int chosen_row(HWND dialog) {
  const int selection = list_selection(dialog);
  if (selection < 0) return -1;
  // The capitals variants repeat the plain rows at a fixed distance, so one list entry stands for
  // two table rows. fill_formats takes the pair apart again with the remainder and the comparison.
  return selection + (IsOn(dialog, kIdCaps) ? kItemNameFormatCapsOffset : 0);
}

void fill_formats(HWND dialog, const ItemFormatRequest* r) {
  // Tree sets show strings 2437 to 2449, the others only 2437 to 2443. Entries 7 to 12 therefore
  // exist in tree sets alone.
  const unsigned rows = ItemFmt_IsTreeSet(r->setNumber) ? 13 : 7;
  items::FillList(dialog, kIdFormat, kStrFormatsFirst, kStrFormatsFirst + rows - 1, false);
  const int row = ItemFmt_FindNameRow(Get(r, kItemKeyNameFormat));
  // A stored format that matches no table row leaves the list without a selection. chosen_format
  // then hands the stored value back on OK, so merely opening the dialog does not replace it.
  if (row < 0) return;
  const int selection = row % kItemNameFormatCapsOffset;
  // A stored choice beyond this set's list, such as entry 9 where only 7 are shown, selects
  // nothing.
  if (unsigned(selection) < rows)
    SendDlgItemMessage(dialog, kIdFormat, LB_SETCURSEL, WPARAM(selection), 0);
  SetOn(dialog, kIdCaps, row >= kItemNameFormatCapsOffset);
}

std::string label_with_colon(FamilyFile* file, unsigned code, int short_label) {
  return ItemFmt_Label(file, code, 3, short_label) + ":";
}

// Joins the number, the reference marker and the name into one format string, whose placeholders
// are filled in a single step at the end. refresh_title also rewrites the caption of the title
// box, which depends only on the married names box, so other clicks pass false.
void name_sample(HWND dialog, bool refresh_title) {
  if (refresh_title && GetDlgItem(dialog, kIdMarried) != nullptr)
    items::SetText(dialog, kIdTitle,
                   String_Load(IsOn(dialog, kIdMarried) ? kStrTitleMiss : kStrTitleMr));
  else if (refresh_title)
    items::SetText(dialog, kIdTitle, String_Load(kStrTitleMr));
  std::string format;
  if (IsOn(dialog, kIdStdNumber)) {
    std::uint32_t start = 0;
    const std::string typed = items::Text(dialog, kIdStart, 10);
    // The sample follows typing, so an unusable number is shown as 1 instead of raising a message:
    // 1000000 is above the limit and gives "1 ". The complaint is left to name_save.
    if (Number_ParseUnsigned(&start, typed.c_str(), 0) != 1 || start > kLargestNumber) start = 1;
    format = std::to_string(start) + " ";
  }
  if (IsOn(dialog, kIdRefNumber)) format += String_Load(kStrItemNumberMarker);
  const int row = chosen_row(dialog);
  if (row >= 0) {
    const ItemNameFormatRow& r = ItemFmt_NameRow(row);
    if (IsOn(dialog, kIdUseAka) && IsOn(dialog, kIdBetween)) {
      format += String_Load(r.aka_between);
    } else if (IsOn(dialog, kIdUseAka)) {
      // Here the alternate name stands alone in place of the name, so the spaces that set it apart
      // inside a name are trimmed. A string of spaces only adds nothing.
      std::string aka = String_Load(kStrItemAkaBetween);
      const std::size_t first = aka.find_first_not_of(' ');
      const std::size_t last = aka.find_last_not_of(' ');
      format += first == std::string::npos ? "" : aka.substr(first, last - first + 1);
    } else {
      format += String_Load(r.sample);
    }
  }
  // The bare list index is used, not the table row, so the marker test for entries 7 to 12 gives
  // the same answer with capitals on or off.
  const int selection = list_selection(dialog);
  const std::string title = IsOn(dialog, kIdTitle) ? String_Load(kStrItemTitleSample) : "";
  const std::string marker = selection >= 7 && selection <= 12 ? String_Load(kStrNameMarker) : "";
  items::SetText(dialog, kIdSample, osprintf_string(format.c_str(), title, marker));
}

// Runs after opening and again after a command has changed the boxes. For names the controls form
// a chain: the source box opens the label box, and both together open the label's details. The
// alternate name dialog starts the chain at the label box.
void name_enabling(HWND dialog, const ItemFormatRequest* r, bool aka_dialog) {
  if (aka_dialog) {
    const bool label = IsOn(dialog, kIdSourceLabel);
    // The loop relies on the ids from kIdFull to kIdEmptyLabels being consecutive; a new control
    // id inside that span would be switched along with them.
    for (int id = kIdFull; id <= kIdEmptyLabels; ++id) Enable(dialog, id, label);
    return;
  }
  const bool source = IsOn(dialog, kIdSource);
  const bool label = source && IsOn(dialog, kIdSourceLabel);
  if (r->setNumber != kItemSetList && r->setNumber != kItemSetMap)
    Enable(dialog, kIdSourceLabel, source);
  for (int id = kIdFull; id <= kIdEmptyLabels; ++id) {
    // name_open has disabled this box for maps, and the loop must not enable it again.
    if (id == kIdEmptyLabels && r->setNumber == kItemSetMap) continue;
    Enable(dialog, id, label);
  }
  Enable(dialog, kIdInstead, IsOn(dialog, kIdUseAka));
  Enable(dialog, kIdBetween, IsOn(dialog, kIdUseAka));
}

void name_open(HWND dialog, ItemFormatRequest* r, bool aka_dialog) {
  FamilyFile* file = ItemFmt_File(r);
  ItemFmtDlg_SetCaption(dialog);
  // No control of this dialog edits the date flags. They are kept in work and written back as read
  // when the dialog is saved.
  r->work = Get(r, kItemKeyDateFlags);
  fill_formats(dialog, r);
  SetOn(dialog, kIdTitle, Get(r, kItemKeyTitle) != 0);
  SetOn(dialog, kIdWrap, Get(r, kKeyWordWrap) != 0);
  const bool map = r->setNumber == kItemSetMap;
  // On a map these boxes open as off whatever is stored, and OK then saves what the boxes show.
  SetOn(dialog, kIdEmptyLabels, !map && Get(r, kKeyEmptyLabels) != 0);
  SetOn(dialog, kIdSourceLabel, !map && Get(r, kKeyShowLabel) != 0);
  const bool short_label = Get(r, kKeyShortLabel) == 1;
  SetOn(dialog, kIdFull, !short_label);
  SetOn(dialog, kIdShort, short_label);
  // The alternate name dialog samples the label of its own field, while the name dialog samples
  // the label of the name's source.
  const unsigned label_code = aka_dialog ? IND_AKA : IND_NAME_SOURCE;
  items::SetText(dialog, kIdFullSample, label_with_colon(file, label_code, 0));
  items::SetText(dialog, kIdShortSample, label_with_colon(file, label_code, 1));
  if (!aka_dialog) {
    SetOn(dialog, kIdMarried, Get(r, kKeyMarriedNames) != 0);
    SetOn(dialog, kIdUseAka, Get(r, kItemKeyUseAka) != 0);
    const std::uint32_t position = Get(r, kItemKeyAkaPosition);
    SetOn(dialog, kIdInstead, position == 0);
    SetOn(dialog, kIdBetween, position == 1);
    SetOn(dialog, kIdRefNumber, Get(r, kItemKeyRefNumber) != 0);
    SetOn(dialog, kIdSource, !map && Get(r, kKeySource) != 0);
    // The start number is loaded only where numbering is offered; elsewhere its three controls are
    // disabled.
    const bool offered = std_number_offered(r);
    for (int id : {kIdStdNumber, kIdStartLabel, kIdStart}) Enable(dialog, id, offered);
    if (offered) {
      SetOn(dialog, kIdStdNumber, Get(r, kItemKeyStdNumber) != 0);
      items::SetText(dialog, kIdStart, std::to_string(Get(r, kKeyStartNumber)).substr(0, 6));
    }
    if (r->setNumber == kItemSetList) {
      Enable(dialog, kIdRefNumber, false);
      Enable(dialog, kIdSource, false);
    }
    if (map) {
      Enable(dialog, kIdSource, false);
      Enable(dialog, kIdEmptyLabels, false);
    }
  }
  // Sets 8, 9 and 50 rule out wrapping in both dialogs, set 47 for alternate names only.
  const bool no_wrap =
      wrap_ruled_out(r) || in(r->setNumber, aka_dialog ? std::initializer_list<int>{9, 47, 8, 50}
                                                       : std::initializer_list<int>{9, 8, 50});
  // name_enabling does not touch this box, so it stays disabled until the dialog closes.
  if (no_wrap) Enable(dialog, kIdWrap, false);
  name_enabling(dialog, r, aka_dialog);
  items::RefreshEntry(r);
  name_sample(dialog, true);
}

// The stored format: the chosen row's, or the stored one while the list has no selection.
std::uint32_t chosen_format(HWND dialog, const ItemFormatRequest* r) {
  const int row = chosen_row(dialog);
  // Without a selection there is no row to take a format from, and the stored value is returned so
  // that saving changes nothing.
  return row >= 0 ? ItemFmt_NameRow(row).format : Get(r, kItemKeyNameFormat);
}

// The number is checked before the first Put, so a refusal leaves all stored options as they were.
// False tells name_like_proc to keep the dialog open.
bool name_save(HWND dialog, ItemFormatRequest* r) {
  std::uint32_t start = 0;
  if (std_number_stored(r)) {
    const std::string typed = items::Text(dialog, kIdStart, 10);
    const bool good = Number_ParseUnsigned(&start, typed.c_str(), 0) == 1 && start >= 1 &&
                      start <= kLargestNumber;
    // Bad text matters only while numbering is on. With the box off the text is ignored and 0 is
    // stored: 25 is kept as 25 when the box is on and becomes 0 when it is off.
    if (!good && IsOn(dialog, kIdStdNumber)) {
      MsgBox_FormatStop(dialog, kStrBadNumber, 1, int(kLargestNumber));
      SetFocus(GetDlgItem(dialog, kIdStart));
      return false;
    }
    if (!IsOn(dialog, kIdStdNumber)) start = 0;
  }
  Put(r, kItemKeyDateFlags, r->work);
  Put(r, kItemKeyNameFormat, chosen_format(dialog, r));
  Put(r, kItemKeyUseAka, IsOn(dialog, kIdUseAka));
  // Anything but "instead" is stored as 1. That includes the state after alternate names are
  // switched off, when both position buttons are clear.
  Put(r, kItemKeyAkaPosition, IsOn(dialog, kIdInstead) ? 0 : 1);
  Put(r, kKeyWordWrap, IsOn(dialog, kIdWrap));
  Put(r, kKeySource, IsOn(dialog, kIdSource));
  Put(r, kItemKeyRefNumber, IsOn(dialog, kIdRefNumber));
  Put(r, kItemKeyTitle, IsOn(dialog, kIdTitle));
  Put(r, kKeyMarriedNames, IsOn(dialog, kIdMarried));
  Put(r, kKeyEmptyLabels, IsOn(dialog, kIdEmptyLabels));
  Put(r, kKeyShortLabel, IsOn(dialog, kIdShort));
  Put(r, kKeyShowLabel, IsOn(dialog, kIdSourceLabel));
  if (std_number_stored(r)) {
    Put(r, kItemKeyStdNumber, IsOn(dialog, kIdStdNumber));
    Put(r, kKeyStartNumber, start);
  }
  // Comes after the last Put because the refresh is given the file and the set, not the state of
  // the boxes.
  items::RefreshEntry(r);
  return true;
}

// Nothing typed needs checking here, so unlike name_save it cannot refuse. It also leaves alone
// the keys for source, numbering, married names and the alternate name's position.
void aka_save(HWND dialog, ItemFormatRequest* r) {
  Put(r, kItemKeyDateFlags, r->work);
  Put(r, kItemKeyNameFormat, chosen_format(dialog, r));
  Put(r, kKeyWordWrap, IsOn(dialog, kIdWrap));
  Put(r, kItemKeyTitle, IsOn(dialog, kIdTitle));
  Put(r, kKeyEmptyLabels, IsOn(dialog, kIdEmptyLabels));
  Put(r, kKeyShortLabel, IsOn(dialog, kIdShort));
  Put(r, kKeyShowLabel, IsOn(dialog, kIdSourceLabel));
  items::RefreshEntry(r);
}

LRESULT name_like_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, bool aka_dialog) {
  if (message == WM_INITDIALOG) {
    if (ItemFormatRequest* r = items::Attach(dialog, lparam)) name_open(dialog, r, aka_dialog);
    // A nonzero answer to WM_INITDIALOG lets Windows give the focus to the default control.
    return 1;
  }
  if (message != WM_COMMAND) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  ItemFormatRequest* r = ItemFmt_Request(dialog);
  if (r == nullptr) return 0;
  switch (command_id(wparam)) {
    case IDOK:
      if (aka_dialog) {
        aka_save(dialog, r);
        EndDialog(dialog, 1);
      } else if (name_save(dialog, r)) {
        EndDialog(dialog, 1);
      }
      return 0;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return 0;
    // Ticking the box starts at "instead", and clearing it clears both positions. An earlier
    // "between" is therefore not restored when the box is ticked again.
    case kIdUseAka:
      SetOn(dialog, kIdInstead, IsOn(dialog, kIdUseAka));
      SetOn(dialog, kIdBetween, false);
      name_sample(dialog, false);
      break;
    // The label box brings the full form with it. Clearing it clears both forms, since IsOn
    // already reports the new state.
    case kIdSourceLabel:
      SetOn(dialog, kIdFull, IsOn(dialog, kIdSourceLabel));
      if (!IsOn(dialog, kIdSourceLabel)) SetOn(dialog, kIdShort, false);
      break;
    // The only click that changes the title caption, so the sample is rebuilt with its refresh.
    case kIdMarried:
      name_sample(dialog, true);
      break;
    // The notification code is not examined, so a change in the edit field or the list updates the
    // sample in the same way as a click.
    case kIdFormat:
    case kIdTitle:
    case kIdCaps:
    case kIdStdNumber:
    case kIdRefNumber:
    case kIdStart:
    case kIdInstead:
    case kIdBetween:
      name_sample(dialog, false);
      break;
    default:
      break;
  }
  // Must follow the switch, because it reads the boxes the cases above may just have changed.
  name_enabling(dialog, r, aka_dialog);
  return 0;
}

// ---- Dates ----

constexpr int kIdDateOnly = 1001;
constexpr int kIdRange = 1005;
constexpr int kIdDateThenPlace = 1003;
constexpr int kIdPlaceText = 1020;
constexpr int kIdDatePlace = 1002;
constexpr int kIdPlaceOnly = 1004;
constexpr int kIdLabel = 1009;
constexpr int kIdLabelFull = 1010;
constexpr int kIdLabelShort = 1011;
constexpr int kIdLabelFullSample = 1012;
constexpr int kIdLabelShortSample = 1013;
constexpr int kIdPlaceWord = 1014;
constexpr int kIdDateEmpty = 1015;
constexpr int kIdDateSource = 1017;
constexpr int kIdDateWrap = 1018;
constexpr int kIdDateSample = 1019;
constexpr int kIdPreferred = 1021;

// The radio buttons 1001-1005 stand for these display bits.
constexpr std::uint32_t kDateChoiceBits[] = {
    kItemDateOnly, kItemDateAndPlace, kItemDatePlaceNextLine, kItemPlaceOnly, kItemDateRange};

// The four choices that print a date or a place in full. The range is left out because it shows no
// source.
constexpr std::uint32_t kDateShows =
    kItemDateOnly | kItemDateAndPlace | kItemDatePlaceNextLine | kItemPlaceOnly;

// Decides from the flags in work rather than from the radio buttons, so callers must bring work up
// to date first.
void date_enabling(HWND dialog, const ItemFormatRequest* r) {
  const std::uint32_t w = r->work;
  const bool map = r->setNumber == kItemSetMap;
  Enable(dialog, kIdDateSource, (w & kDateShows) != 0);
  // date_click may have dropped the source flag when a range was chosen, so the box is set again
  // from the flags.
  SetOn(dialog, kIdDateSource, (w & kItemDateSource) != 0);
  Enable(dialog, kIdPlaceWord,
         !map && (w & (kItemDateAndPlace | kItemDatePlaceNextLine | kItemPlaceOnly)) != 0);
  Enable(dialog, kIdPreferred, (w & kItemDateRange) == 0);
  // Choosing the range takes the label controls away, except for MRG_DATE_0, which keeps them.
  const bool label = (w & kItemDateRange) == 0 || r->fieldCode == MRG_DATE_0;
  Enable(dialog, kIdLabel, label);
  const bool label_parts = label && (w & (kItemDateLabel | kItemDateShortLabel)) != 0;
  for (int id = kIdLabelFull; id <= kIdLabelShortSample; ++id) Enable(dialog, id, label_parts);
  Enable(dialog, kIdDateEmpty, label_parts && !map);
}

// The text is made from the unsaved flags in work, so the sample shows what OK would store.
void date_sample(HWND dialog, const ItemFormatRequest* r) {
  date_enabling(dialog, r);
  items::SetText(dialog, kIdDateSample,
                 ItemFmt_DateText(ItemFmt_File(r), r->fieldCode, r->work, 1));
}

void date_open(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  ItemFmtDlg_SetCaption(dialog);
  // All flag edits are made on this copy and reach the store only in date_save, so Cancel has
  // nothing to undo.
  r->work = Get(r, kItemKeyDateFlags);
  SetOn(dialog, kIdDateEmpty, Get(r, kKeyEmptyLabels) != 0);
  SetOn(dialog, kIdDateWrap, Get(r, kKeyWordWrap) != 0);
  // The box and the key are opposites: a stored 0 means only the preferred value, so it ticks the
  // box.
  SetOn(dialog, kIdPreferred, Get(r, kKeyAllValues) == 0);
  // Control 1001 + i belongs to kDateChoiceBits[i], so i = 3 is control 1004 with kItemPlaceOnly.
  // The ids and the array must keep the same order.
  for (int i = 0; i < 5; ++i) SetOn(dialog, kIdDateOnly + i, (r->work & kDateChoiceBits[i]) != 0);
  const bool map = r->setNumber == kItemSetMap;
  if (map) {
    items::SetText(dialog, kIdDatePlace, String_Load(2483));
    items::SetText(dialog, kIdPlaceText, String_Load(2193));
    items::SetText(dialog, kIdPlaceOnly, String_Load(2484));
  }
  if (r->fieldCode == IND_DATE_0) items::SetText(dialog, kIdRange, String_Load(2293));
  items::SetText(dialog, kIdLabelFullSample, std::string(String_Load(2198)) + ":");
  items::SetText(dialog, kIdLabelShortSample, std::string(String_Load(2199)) + ":");
  // The label box has no flag of its own; it is on when either form of the label is set.
  SetOn(dialog, kIdLabel, (r->work & (kItemDateLabel | kItemDateShortLabel)) != 0);
  SetOn(dialog, kIdLabelFull, (r->work & kItemDateLabel) != 0);
  SetOn(dialog, kIdLabelShort, (r->work & kItemDateShortLabel) != 0);
  SetOn(dialog, kIdDateSource, (r->work & kItemDateSource) != 0);
  SetOn(dialog, kIdPlaceWord, (r->work & kItemDatePlaceWord) != 0);
  const char* word = Fact_Name(file, IND_LINE_0);
  items::SetText(dialog, kIdPlaceWord,
                 ItemFmt_FillLabel(String_Load(map ? 2482 : 2200), word != nullptr ? word : ""));
  // Ranges are offered only for the first individual and first marriage date codes, and not on
  // maps.
  const bool range_offered = (r->fieldCode == IND_DATE_0 || r->fieldCode == MRG_DATE_0) && !map;
  if (!range_offered) Enable(dialog, kIdRange, false);
  // The choice and its separate caption text are disabled together, so they do not look half
  // available.
  if (in(r->setNumber, {9, 50})) {
    Enable(dialog, kIdDateThenPlace, false);
    Enable(dialog, kIdPlaceText, false);
  }
  if (wrap_ruled_out(r) || in(r->setNumber, {47, 9, 50})) Enable(dialog, kIdDateWrap, false);
  date_sample(dialog, r);
  items::RefreshEntry(r);
}

void date_click(HWND dialog, ItemFormatRequest* r, int id, int) {
  std::uint32_t& w = r->work;
  if (id >= kIdDateOnly && id <= kIdRange) {
    // Clears the whole group first, so the flag of the previous choice cannot survive next to the
    // new one.
    w &= ~kItemDateChoices;
    for (int i = 0; i < 5; ++i)
      if (IsOn(dialog, kIdDateOnly + i)) w |= kDateChoiceBits[i];
    // These two choices print no place, so the place word's flag is dropped, but its box stays
    // ticked. Going from 1002 to 1001 clears the flag, and going back to 1002 reads the box and
    // sets it again.
    if ((w & (kItemDateOnly | kItemDateRange)) != 0)
      w &= ~kItemDatePlaceWord;
    else if (IsOn(dialog, kIdPlaceWord))
      w |= kItemDatePlaceWord;
    else
      w &= ~kItemDatePlaceWord;
    // Unlike the place word, the source is not remembered: date_enabling clears the box from the
    // flags, so it remains off after the range is left.
    if ((w & kItemDateRange) != 0) w &= ~kItemDateSource;
  } else if (id == kIdLabel) {
    // Switching the label on starts with the full form; switching it off removes both forms and
    // their flags.
    if (IsOn(dialog, kIdLabel)) {
      SetOn(dialog, kIdLabelFull, true);
      w |= kItemDateLabel;
    } else {
      SetOn(dialog, kIdLabelFull, false);
      SetOn(dialog, kIdLabelShort, false);
      w &= ~(kItemDateLabel | kItemDateShortLabel);
    }
  } else {
    // Copies one box into one flag. The boxes for wrapping, empty labels and the preferred value
    // have no flag in work, so clicks on them change nothing here and date_save reads them
    // directly.
    const auto follow = [&](int control, std::uint32_t bit) {
      if (IsOn(dialog, control))
        w |= bit;
      else
        w &= ~bit;
    };
    if (id == kIdLabelFull) follow(kIdLabelFull, kItemDateLabel);
    if (id == kIdLabelShort) follow(kIdLabelShort, kItemDateShortLabel);
    if (id == kIdPlaceWord) follow(kIdPlaceWord, kItemDatePlaceWord);
    if (id == kIdDateSource) follow(kIdDateSource, kItemDateSource);
  }
  date_sample(dialog, r);
}

// The source choice is stored twice, as a flag within the date flags and under its own key. A
// range clears both so that they agree.
void date_save(HWND dialog, ItemFormatRequest* r) {
  std::uint32_t source = IsOn(dialog, kIdDateSource) ? 1 : 0;
  const bool range = (r->work & kItemDateRange) != 0;
  if (range) {
    r->work &= ~kItemDateSource;
    source = 0;
  }
  Put(r, kItemKeyDateFlags, r->work);
  Put(r, kKeyEmptyLabels, IsOn(dialog, kIdDateEmpty));
  Put(r, kKeyWordWrap, IsOn(dialog, kIdDateWrap));
  Put(r, kKeySource, source);
  // A range counts as preferred only, whatever the disabled box shows: it stores 0, and 1 is
  // stored only with the box off and no range.
  Put(r, kKeyAllValues, IsOn(dialog, kIdPreferred) || range ? 0 : 1);
  items::RefreshEntry(r);
}

// ---- Small dialogs ----

constexpr int kIdColumnPreferred = 1021;
constexpr int kIdTextLabel = 1009;
constexpr int kIdTextFull = 1010;
constexpr int kIdTextShort = 1011;
constexpr int kIdTextEmpty = 1015;
constexpr int kIdTextSource = 1017;
constexpr int kIdTextWrap = 1018;
constexpr int kIdNumber = 1001;
constexpr int kIdCustomText = 101;
constexpr int kIdCustomWrap = 1018;
constexpr int kIdDetailEmpty = 1015;
constexpr int kIdDetailSource = 1017;
constexpr int kIdDetailPreferred = 1021;

// Depends on labelChoosable and hasSource, which text_open must have set. The loop covers ids 1010
// to 1013, which have to stay consecutive.
void text_enabling(HWND dialog, const ItemFormatRequest* r) {
  const bool label = IsOn(dialog, kIdTextLabel);
  for (int id = kIdTextFull; id <= 1013; ++id) Enable(dialog, id, label && r->labelChoosable != 0);
  Enable(dialog, kIdTextSource, label && r->hasSource != 0);
  Enable(dialog, kIdTextEmpty, label);
}

void text_open(HWND dialog, ItemFormatRequest* r) {
  FamilyFile* file = ItemFmt_File(r);
  ItemFmtDlg_SetCaption(dialog);
  // The cause of death has no choice between full and short label, so its form controls stay
  // disabled.
  r->labelChoosable = r->fieldCode != IND_DEATH_CAUSE ? 1 : 0;
  const FieldCodeInfo* row = FieldTable_Row(r->fieldCode);
  // The file's own facts can always show a source. A built-in field needs a citation in its table
  // row, and a code without a row counts as having none.
  r->hasSource =
      Field_IsCustom(file, r->fieldCode) || (row != nullptr && row->citation != 0) ? 1 : 0;
  SetOn(dialog, kIdTextLabel, Get(r, kKeyShowLabel) != 0);
  SetOn(dialog, kIdTextEmpty, Get(r, kKeyEmptyLabels) != 0);
  SetOn(dialog, kIdTextSource, Get(r, kKeySource) != 0);
  SetOn(dialog, kIdTextWrap, Get(r, kKeyWordWrap) != 0);
  if (r->labelChoosable != 0) {
    const bool short_label = Get(r, kKeyShortLabel) != 0;
    SetOn(dialog, kIdTextFull, !short_label);
    SetOn(dialog, kIdTextShort, short_label);
  }
  // Reads the label box, so it has to come after the boxes are filled from the store.
  text_enabling(dialog, r);
  if (wrap_ruled_out(r) || r->setNumber == 9) Enable(dialog, kIdTextWrap, false);
  items::RefreshEntry(r);
}

// Disabled boxes are read as well. Hiding the label therefore keeps the choices for source and
// empty labels for when it is shown again.
void text_save(HWND dialog, ItemFormatRequest* r) {
  Put(r, kKeyShortLabel, IsOn(dialog, kIdTextShort));
  Put(r, kKeySource, IsOn(dialog, kIdTextSource));
  Put(r, kKeyShowLabel, IsOn(dialog, kIdTextLabel));
  Put(r, kKeyEmptyLabels, IsOn(dialog, kIdTextEmpty));
  Put(r, kKeyWordWrap, IsOn(dialog, kIdTextWrap));
  items::RefreshEntry(r);
}

// For dialogs whose controls do not depend on each other and which have no sample to redraw.
void no_click(HWND, ItemFormatRequest*, int, int) {}

}  // namespace

LRESULT ItemFmt_NameProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return name_like_proc(dialog, message, wparam, lparam, false);
}

LRESULT ItemFmt_AkaProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return name_like_proc(dialog, message, wparam, lparam, true);
}

LRESULT ItemFmt_DateProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // date_save has nothing to refuse, so the wrapper answers true every time.
  return items::FormatProc(
      dialog, message, wparam, lparam, true, date_open,
      [](HWND d, ItemFormatRequest* r) {
        date_save(d, r);
        return true;
      },
      date_click);
}

LRESULT ItemFmt_RepColProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(
      dialog, message, wparam, lparam, true,
      [](HWND d, ItemFormatRequest* r) {
        ItemFmtDlg_SetCaption(d);
        SetOn(d, kIdColumnPreferred, Get(r, kKeyAllValues) == 0);
        items::RefreshEntry(r);
      },
      [](HWND d, ItemFormatRequest* r) {
        // Ticked stores 0 and clear stores 1, the reverse of the box, matching the way the box is
        // set on opening.
        Put(r, kKeyAllValues, IsOn(d, kIdColumnPreferred) ? 0 : 1);
        return true;
      },
      no_click);
}

LRESULT ItemFmt_TextProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(
      dialog, message, wparam, lparam, true, text_open,
      [](HWND d, ItemFormatRequest* r) {
        text_save(d, r);
        return true;
      },
      [](HWND d, ItemFormatRequest* r, int id, int) {
        // Only the label box decides whether other controls are available; the rest are simply
        // read when the dialog is saved.
        if (id == kIdTextLabel) text_enabling(d, r);
      });
}

LRESULT ItemFmt_StdNumProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(
      dialog, message, wparam, lparam, true,
      [](HWND d, ItemFormatRequest* r) {
        ItemFmtDlg_SetCaption(d);
        items::SetText(d, kIdNumber, std::to_string(Get(r, kKeyStartNumber)).substr(0, 6));
      },
      [](HWND d, ItemFormatRequest* r) {
        std::uint32_t number = 0;
        const std::string typed = items::Text(d, kIdNumber, 10);
        // Zero is accepted here, unlike in name_save, so the message names 0 as the lower bound.
        // The check comes before the Put, and a bad number leaves the stored one in place.
        if (Number_ParseUnsigned(&number, typed.c_str(), 0) != 1 || number > kLargestNumber) {
          MsgBox_FormatStop(d, kStrBadNumber, 0, int(kLargestNumber));
          SetFocus(GetDlgItem(d, kIdNumber));
          return false;
        }
        Put(r, kKeyStartNumber, number);
        return true;
      },
      no_click);
}

LRESULT ItemFmt_CustomProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(
      dialog, message, wparam, lparam, true,
      [](HWND d, ItemFormatRequest* r) {
        ItemFmtDlg_SetCaption(d);
        // One character longer than the edit field's limit, for the terminator, and zeroed so that
        // it is a valid empty string from the start.
        char text[kItemCustomTextChars + 1] = {};
        Style_GetString(ItemFmt_File(r), r->set, 0, 0,
                        kItemKeyCustomText | StyleKey(ItemFmt_SubIndex(r)), text, sizeof text);
        // Keeps typed text within the length that the save reads back, so nothing is cut off on
        // OK.
        SendDlgItemMessage(d, kIdCustomText, EM_LIMITTEXT, kItemCustomTextChars, 0);
        items::SetText(d, kIdCustomText, text);
        SetOn(d, kIdCustomWrap, Get(r, kKeyWordWrap) != 0);
        if (r->setNumber == 9) Enable(d, kIdCustomWrap, false);
      },
      [](HWND d, ItemFormatRequest* r) {
        const std::string text = items::Text(d, kIdCustomText, kItemCustomTextChars);
        Style_SetString(ItemFmt_File(r), r->set, 0, 0,
                        kItemKeyCustomText | StyleKey(ItemFmt_SubIndex(r)), text.c_str());
        Put(r, kKeyWordWrap, IsOn(d, kIdCustomWrap));
        items::RefreshEntry(r);
        // The list entry contains the custom text itself, so it is rebuilt from the new text
        // placed in the field's label and then selected again.
        items::ReplaceEntry(
            r, ItemFmt_FillLabel(ItemFmt_Label(ItemFmt_File(r), r->fieldCode, 4), text));
        return true;
      },
      no_click);
}

LRESULT ItemFmt_DetailProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return items::FormatProc(
      dialog, message, wparam, lparam, true,
      [](HWND d, ItemFormatRequest* r) {
        ItemFmtDlg_SetCaption(d);
        SetOn(d, kIdDetailSource, Get(r, kKeySource) != 0);
        SetOn(d, kIdDetailEmpty, Get(r, kKeyEmptyLabels) != 0);
        SetOn(d, kIdDetailPreferred, Get(r, kKeyAllValues) == 0);
        if (r->fieldCode == FGS_ADDRESS) Enable(d, kIdDetailSource, false);
        // Only the two fact sections can be limited to preferred values, and they in turn have no
        // choice about empty labels.
        const bool facts = r->fieldCode == FGS_FACTS_IND || r->fieldCode == FGS_FACTS_MRG;
        Enable(d, kIdDetailPreferred, facts);
        if (facts) Enable(d, kIdDetailEmpty, false);
      },
      [](HWND d, ItemFormatRequest* r) {
        // Disabled boxes are written too. They were filled from the store on opening and could not
        // be clicked, so the stored choice comes through unchanged.
        Put(r, kKeySource, IsOn(d, kIdDetailSource));
        Put(r, kKeyEmptyLabels, IsOn(d, kIdDetailEmpty));
        Put(r, kKeyAllValues, IsOn(d, kIdDetailPreferred) ? 0 : 1);
        return true;
      },
      no_click);
}
