// Filling the Family Page: the current couple's texts, marks, captions, button pictures, the
// enabled state of each block, the child rows with their numbers and scroll bar, the tool bar
// and the three status-bar panes. It reads the file only through the record layer and writes
// only into the page's controls.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/familypage/fpage.h"
#include "app/familypage/source_calls.h"
#include "app/kithseek/ks_stars.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/shell/services/shell_services.h"
#include "platform/win/caret.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// The spouses and children strings are formats that take one count each and fill panes 2 and 1 of
// the status bar. The multiple string is shown as it stands beside a fact with more than one
// value.
constexpr unsigned kStringSpouses = 1621;
constexpr unsigned kStringChildren = 1622;
constexpr unsigned kStringMultiple = 4265;

// Label numbers of the button pictures.
constexpr int kBmpStarNew = 75;
constexpr int kBmpStarOld = 76;
constexpr int kBmpMoreAboutFull = 91;
constexpr int kBmpMoreAboutEmpty = 92;
constexpr int kBmpHusbandsFull = 93;
constexpr int kBmpHusbandsEmpty = 94;
constexpr int kBmpWifesEmpty = 95;
constexpr int kBmpWifesFull = 96;
constexpr int kBmpScrapbookFull = 97;
constexpr int kBmpScrapbookEmpty = 98;

// Gives null when the page has no owner or the owner has no file, so an entry point that may run
// in that state has to test the result before it passes it to the record layer.
FamilyFile* file_of(const FamPageState* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}

HWND item(const FamPageState* r, int id) { return GetDlgItem(r->hwndPage, id); }

// Writes a control's text only when it changes: most fills rewrite few fields, and an unchanged
// field then neither flickers nor repaints.
void set_text(HWND control, const char* text) {
  if (control == nullptr) return;
  // A text of 300 characters or more is read back cut to 299, so it compares as different and is
  // written again on each fill. That costs a repaint but never leaves an old text standing.
  char now[300];
  GetWindowText(control, now, static_cast<int>(sizeof now));
  if (std::strcmp(now, text) != 0) SetWindowText(control, text);
}

void enable(HWND control, bool on) {
  // IsWindowEnabled returns a BOOL, so it is turned into a true bool before the comparison.
  // EnableWindow then runs only when the state really changes.
  if (control != nullptr && (IsWindowEnabled(control) != 0) != on) EnableWindow(control, on);
}

std::string capitalised(const char* text) {
  std::string s = text != nullptr ? text : "";
  // The cast to unsigned char matters: toupper is undefined for the negative values that accented
  // letters have where char is signed. A null text has already become an empty string here.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// The page's marriage for a row of the husband, wife or marriage; 0 for the others.
bool is_person_row(int who) {
  return who == kWhoHusband || who == kWhoWife || (who >= kWhoChildRow1 && who <= kWhoChildRow4);
}

// The mask bit that refreshes a row's fields.
int mask_bit(int who) {
  // A row of no known block gets 0, which matches no mask, so its edits, citation marks and combo
  // are left alone by fill_row.
  if (who == kWhoHusband) return kFillHusband;
  if (who == kWhoWife) return kFillWife;
  if (who == kWhoMarriage) return kFillMarriage;
  if (who >= kWhoChildRow1 && who <= kWhoChildRow4) return kFillChildren;
  return 0;
}

// Returns a pointer that may lead to a shared buffer, so the caller has to use it before asking
// for another field. A missing field code, person or marriage gives an empty text, which clears
// what the control showed for the previous couple.
const char* field_text(FamPageState* r, const FamPageControl& row, std::uint32_t code) {
  FamilyFile* file = file_of(r);
  if (code == 0) return "";
  if (row.who == kWhoMarriage) {
    return r->marriage != 0 ? Mrg_GetFactText(file, r->marriage, code, 0) : "";
  }
  const std::uint32_t person = FamPage_PersonOf(r, row.who);
  if (person == 0) return "";
  // The sex field holds one letter: the first of the keyword's short text; an unknown sex shows
  // nothing.
  if (code == IND_SEX) {
    // Static because the pointer outlives the call. The next sex field overwrites it, which does
    // no harm while fill_row copies the text into its control before moving on.
    static char letter[2];
    const unsigned sex = Ind_GetSex(file, person, IND_SEX);
    letter[0] = sex != 0 ? FldValue_SexText(static_cast<int>(sex), 0)[0] : '\0';
    letter[1] = '\0';
    return letter;
  }
  return Ind_GetFactText(file, person, code, 0);
}

const char* citation_text(FamPageState* r, const FamPageControl& row, std::uint32_t code) {
  FamilyFile* file = file_of(r);
  if (code == 0) return "";
  // Citations are stored under their own part of the fact, so the field's code is first turned
  // into the code of its citation list. A fact without such a part shows no mark.
  const FIELDCODE citations =
      Field_FactPart(file, static_cast<FIELDCODE>(code), kValueCitationList);
  if (citations == 0 || citations == kNoSuchFact) return "";
  std::uint16_t count = 0;
  if (row.who == kWhoMarriage) {
    if (r->marriage != 0) count = Mrg_FieldCitationCount(file, r->marriage, citations, 0);
  } else if (const std::uint32_t person = FamPage_PersonOf(r, row.who); person != 0) {
    count = Ind_FieldCitationCount(file, person, citations, 0);
  }
  return count > 0 ? String_Load(kStringCitationMarkText) : "";
}

const char* multiple_text(FamPageState* r, const FamPageControl& row, std::uint32_t code) {
  FamilyFile* file = file_of(r);
  if (code == 0) return "";
  // Stays 0 when the row has no person or marriage, so the mark is empty. One value gives no mark
  // either; two or more give it.
  std::uint16_t values = 0;
  if (row.who == kWhoMarriage) {
    if (r->marriage != 0) values = Fact_ValueCount(file, 0, r->marriage, code);
  } else if (const std::uint32_t person = FamPage_PersonOf(r, row.who); person != 0) {
    values = Fact_ValueCount(file, person, 0, code);
  }
  return values > 1 ? String_Load(kStringMultiple) : "";
}

// The picture a button of the page shows for its person or marriage.
int button_picture(FamPageState* r, int id) {
  FamilyFile* file = file_of(r);
  const FamPageControl* row = FamPage_Control(id);
  if (row == nullptr || row->kind != kFpButton) return 0;
  const bool marriage = row->who == kWhoMarriage;
  const std::uint32_t person = marriage ? 0 : FamPage_PersonOf(r, row->who);
  // The wife's controls lie 29 ids after the husband's (134 against 105), so the remainder is the
  // same for matching controls and one test serves both blocks.
  const int offset = (id - kFamPageFirstId) % 29;  // the place in a husband or wife block
  const bool child = row->who >= kWhoChildRow1;
  // Child rows are ten ids apart from 170 on, so the last digit picks the button: 176, 186, 196
  // and 206 pass this test, and 177, 187, 197 and 207 the scrapbook test below.
  const bool more = child ? (id - 170) % 10 == 6 : (marriage ? id == 161 : offset == 6);
  const bool scrapbook = child ? (id - 170) % 10 == 7 : (marriage ? id == 163 : offset == 10);
  if (more) {
    const bool full = marriage ? (r->marriage != 0 && Mrg_IsNotBlank(file, r->marriage))
                               : (person != 0 && Ind_IsNotBlank(file, person) != 0);
    return full ? kBmpMoreAboutFull : kBmpMoreAboutEmpty;
  }
  if (scrapbook) {
    const bool full = marriage ? (r->marriage != 0 && Mrg_HasManyAttach(file, r->marriage))
                               : (person != 0 && Ind_HasManyAttach(file, person) != 0);
    return full ? kBmpScrapbookFull : kBmpScrapbookEmpty;
  }
  // The spouses buttons: the husband's shows wives, the wife's husbands.
  const bool many = person != 0 && Ind_GetMarriageCount(file, person) > 1;
  if (row->who == kWhoHusband) return many ? kBmpWifesFull : kBmpWifesEmpty;
  return many ? kBmpHusbandsFull : kBmpHusbandsEmpty;
}

// Fills one control by its kind. The mask limits edits, citation marks and the combo to the blocks
// asked for, while the multiple marks and the stars are brought up to date on every fill.
void fill_row(FamPageState* r, const FamPageControl& row, int mask) {
  FamilyFile* file = file_of(r);
  const int id = static_cast<int>(row.id);
  const bool selected = (mask & mask_bit(row.who)) != 0;
  switch (row.kind) {
    case kFpEdit:
      if (selected) set_text(item(r, id), field_text(r, row, FamPage_FieldCode(file, id)));
      break;
    case kFpCitation:
      if (selected) set_text(item(r, id), citation_text(r, row, FamPage_FieldCode(file, id)));
      break;
    case kFpMultiple: {
      HWND mark = item(r, id);
      const char* text = multiple_text(r, row, FamPage_FieldCode(file, id));
      // Comparing lengths is enough, because the text is either empty or the one mark string. The
      // area is invalidated only when the mark appears or goes.
      if (mark != nullptr && GetWindowTextLength(mark) != static_cast<int>(std::strlen(text))) {
        // The mark is drawn transparent over the page: what lay under the old text goes too.
        RECT area{};
        GetWindowRect(mark, &area);
        // GetWindowRect answers in screen coordinates, and a null source window means the screen.
        // The count of 2 converts both corners of the RECT, read as two points.
        MapWindowPoints(nullptr, r->owner->owner, reinterpret_cast<POINT*>(&area), 2);
        FamPage_InvalidateUnder(r, area);
      }
      set_text(mark, text);
      break;
    }
    case kFpCombo:
      if (selected && r->marriage != 0) {
        // Kinds count from 1 and combo entries from 0: kind 1 selects entry 0, and kind 0 becomes
        // -1, which clears the selection. Without a marriage FamPage_UpdateEnabling has already
        // cleared it.
        const int kind = Mrg_GetKind(file, r->marriage, MRG_KIND);
        SendMessage(item(r, id), CB_SETCURSEL, static_cast<WPARAM>(kind >= 1 ? kind - 1 : -1), 0);
      }
      break;
    case kFpStar: {
      // The help id follows the star: it is set while the star is shown and taken back to 0 when
      // it is hidden.
      const int shown = FamPage_SetStar(r, FamPage_PersonOf(r, row.who), item(r, id));
      FamPage_SetHelpId(id, static_cast<std::uint16_t>(shown != 0 ? 123 : 0));
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Returns 0 for the marriage row, for no row and for an empty place, so callers need only the one
// test before they read a person.
std::uint32_t FamPage_PersonOf(const FamPageState* r, int who) {
  if (who == kWhoHusband) return r->husband;
  if (who == kWhoWife) return r->wife;
  if (who >= kWhoChildRow1 && who <= kWhoChildRow4) return FamPage_ChildAt(r, who);
  return 0;
}

std::uint32_t FamPage_ChildAt(const FamPageState* r, int row) {
  if (row < kWhoChildRow1 || row > kWhoChildRow4) return 0;
  // Without a marriage there is no child list to read, so a lone child can stand in the first row
  // only.
  if (r->marriage == 0) return row == kWhoChildRow1 ? r->loneChild : 0;
  // Children count from 1. With firstChild 3 the second row asks for child 4; if childCount is 3,
  // that is past the end and the row is empty.
  const std::uint32_t n = static_cast<std::uint32_t>(r->firstChild + row - kWhoChildRow1);
  if (n == 0 || n > r->childCount) return 0;
  return Mrg_GetChild(file_of(r), r->marriage, n);
}

void FamPage_Fill(FamPageState* r, int mask) {
  if (r == nullptr || r->hwndPage == nullptr || file_of(r) == nullptr) return;
  // While busy is set, FamPage_OnFieldChange ignores the change messages that writing the edits
  // sends. Otherwise a fill would be taken for typing and begin an undo step.
  r->busy = 1;
  HideCaret(nullptr);
  FamPage_UpdateEnabling(r);
  for (int id = kFamPageFirstId; id <= kFamPageLastId; ++id) {
    const FamPageControl* row = FamPage_Control(id);
    fill_row(r, *row, mask);
    // The captions depend on the couple and its marriage, so they are redone only when the
    // marriage block is refreshed. FamPage_OnStatusChange redoes them itself after storing a new
    // kind.
    if (id == kFpStatusBox && (mask & kFillMarriage) != 0) FamPage_UpdateLabels(r);
  }
  FamPage_RedrawTabs(r, mask, false);
  ShowCaret(nullptr);
  r->busy = 0;
  // The field in focus may show someone else now (a row after a removal, a rebuilt page after an
  // Undo) without the focus moving: the panes are written again for what it shows.
  FamPage_UpdateStatusBar(r, true, false);
}

void FamPage_InvalidateUnder(const FamPageState* r, const RECT& area) {
  if (r == nullptr || r->owner == nullptr) return;
  // The area has to be in client coordinates of the owner's window. The flags only mark it and the
  // child windows in it for erasing and painting, so several calls can be painted together later.
  RedrawWindow(r->owner->owner, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void FamPage_UpdateLabels(FamPageState* r) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || r->hwndPage == nullptr) return;
  UpdateWindow(r->owner->owner);
  const auto put = [&](int id, const std::string& text) {
    HWND label = item(r, id);
    if (label == nullptr) return;
    char now[300];
    GetWindowText(label, now, static_cast<int>(sizeof now));
    if (Locale_StringCompare(Locale_Id(), 0, now, -1, text.c_str(), -1) == 0) return;
    RECT area{};
    GetWindowRect(label, &area);
    MapWindowPoints(nullptr, r->owner->owner, reinterpret_cast<POINT*>(&area), 2);
    FamPage_InvalidateUnder(r, area);
    SetWindowText(label, text.c_str());
  };
  // The marriage is passed along with the person, and the two marriage captions pass 0 as the
  // person. The first letter is raised because the label starts a line on the page.
  const auto caption = [&](std::uint32_t person, unsigned code) {
    return capitalised(Fact_LabelText(file, person, r->marriage, code, 1, 1, 0, 0, 0));
  };
  put(kFpHusbandCaption, caption(r->husband, MRG_HUSBAND));
  put(kFpWifeCaption, caption(r->wife, MRG_WIFE));
  put(kFpMarriageCaption, caption(0, MRG_DATE_0));
  put(kFpMarriagePlaceCaption, caption(0, MRG_LINE_0));
  // The place labels name the place field as the file names it, as the charts do.
  const std::string place = Fact_Name(file, IND_LINE_0);
  // The first three ids belong to the husband's block, the last three to the wife's, each 29
  // further on.
  for (int id : {113, 119, 125, 142, 148, 154}) put(id, place);
}

// Returns 1 when the star is shown and 0 when it is hidden or the control is missing; fill_row
// sets the star's help id by this.
int FamPage_SetStar(FamPageState* r, std::uint32_t person, HWND star) {
  if (star == nullptr) return 0;
  // Only unchecked matches earn a star on the page: new ones (3) or older ones (2).
  const int stars = KsFile_MatchStars(file_of(r), person);
  const bool show =
      Ini_GetBool("Preferences", "KithseekShowStars", 1) != 0 && (stars == 2 || stars == 3);
  if (!show) {
    // The page may not be shown yet: the star's own style says whether it is.
    if ((GetWindowLong(star, GWL_STYLE) & WS_VISIBLE) != 0) {
      RECT area{};
      GetWindowRect(star, &area);
      MapWindowPoints(nullptr, r->owner->owner, reinterpret_cast<POINT*>(&area), 2);
      FamPage_InvalidateUnder(r, area);
      ShowWindow(star, SW_HIDE);
    }
    return 0;
  }
  // The picture is set before the star is shown, so it does not appear with the picture of the
  // person shown before. It is enabled as well, since the block's range may have been turned off.
  BmCtrl_SetText(star, Label(stars == 2 ? kBmpStarOld : kBmpStarNew));
  ShowWindow(star, SW_SHOW);
  enable(star, true);
  return 1;
}

// Both ends of the range are included, and ids without a control are skipped. Buttons also get
// their picture again, even if their enabled state stays the same, because the person behind them
// may have changed.
void FamPage_EnableRange(HWND page, bool on, int first_id, int last_id, FamPageState* r) {
  for (int id = first_id; id <= last_id; ++id) {
    HWND control = GetDlgItem(page, id);
    if (control == nullptr) continue;
    enable(control, on);
    const FamPageControl* row = FamPage_Control(id);
    if (row != nullptr && row->kind == kFpButton)
      BmButton_SetText(control, Label(button_picture(r, id)));
  }
}

void FamPage_UpdateEnabling(FamPageState* r) {
  FamilyFile* file = file_of(r);
  HWND page = r->hwndPage;
  FamPage_EnableRange(page, r->husband != 0, 105, 128, r);
  FamPage_EnableRange(page, r->wife != 0, 134, 157, r);
  // A burial field shows nothing and stores nothing while the file has no burial fact.
  const bool burial = FamPage_FieldCode(file, 124) != 0 && FamPage_FieldCode(file, 126) != 0;
  if (!burial) {
    // This has to follow the two ranges above, which would turn these fields on again for a
    // husband or wife who is shown.
    for (int id : {124, 126, 153, 155}) enable(item(r, id), false);
  }
  if (r->marriage == 0) {
    SendMessage(item(r, kFpStatusBox), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // A person shown without a marriage here may still have marriages elsewhere, and then these
    // controls stay usable. They are turned off only when the person has none at all.
    if (r->husband != 0 && Ind_GetMarriageCount(file, r->husband) == 0) {
      enable(item(r, 107), false);
      enable(item(r, kFpHusbandSpouses), false);
    }
    if (r->wife != 0 && Ind_GetMarriageCount(file, r->wife) == 0) {
      enable(item(r, 136), false);
      enable(item(r, kFpWifeSpouses), false);
    }
  }
  FamPage_EnableRange(page, r->marriage != 0, 158, 169, r);
  FamPage_UpdateChildRows(r, r->childCount);
  // Comes after the marriage range, which enables the status box whenever there is a marriage;
  // done earlier, a read-only file would get the box back.
  if (r->readOnly != 0) enable(item(r, kFpStatusBox), false);
  FamPage_UpdateToolbar(r, false);
}

// The count is passed in because it can run ahead of the record: while a new child's name is being
// typed, FamPage_OnFieldChange passes childCount + 1, so the next row opens before the child is
// stored.
void FamPage_UpdateChildRows(FamPageState* r, int n) {
  FamilyFile* file = file_of(r);
  for (int row = 0; row < 4; ++row) {
    const std::uint32_t child = FamPage_ChildAt(r, kWhoChildRow1 + row);
    const bool more = child != 0 && Ind_IsNotBlank(file, child) != 0;
    const bool many = child != 0 && Ind_HasManyAttach(file, child) != 0;
    BmButton_SetText(item(r, kFpChildMore + 10 * row),
                     Label(more ? kBmpMoreAboutFull : kBmpMoreAboutEmpty));
    BmButton_SetText(item(r, kFpChildScrapbook + 10 * row),
                     Label(many ? kBmpScrapbookFull : kBmpScrapbookEmpty));
  }
  // The row after the last child offers its name field for a new child.
  int last = 209;
  // With no children only 170, the first name field, is open; with one child everything up to 180.
  // In a longer list the last row is cut to its name field when three children are in view: n 5
  // and firstChild 3 show children 3, 4 and 5 and stop at 200.
  if (n == 0) {
    last = 170;
  } else if (n == 1) {
    last = 180;
  } else if (n == 2) {
    last = 190;
  } else if (n - r->firstChild == 2) {
    last = 200;
  }
  for (int id = 170; id <= 209; ++id) enable(item(r, id), id <= last);
  HWND bar = item(r, kFpChildrenScroll);
  if (bar != nullptr) {
    // Four rows hold three children and the empty row for a new one, so scrolling starts with the
    // fourth child.
    if (n > 3) {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      info.nMin = 1;
      // The extra unit makes room for the new child's row. With 6 children the range is 1 to 7,
      // and a page of 4 lets the position go up to 7 - 4 + 1 = 4, which shows children 4 to 6 and
      // the empty row. The range stops at 99.
      info.nMax = n >= 99 ? 99 : n + 1;
      info.nPage = 4;
      info.nPos = r->firstChild;
      SetScrollInfo(bar, SB_CTL, &info, TRUE);
    }
    ShowWindow(bar, n > 3 ? SW_SHOW : SW_HIDE);
  }
  for (int row = 0; row < 4; ++row) {
    char number[16];
    // Rows are numbered whether or not they hold a child: with firstChild 3 they read "3." to
    // "6.".
    std::snprintf(number, sizeof number, "%i.", r->firstChild + row);
    HWND label = item(r, kFpChildNumber + 10 * row);
    if (label == nullptr) continue;
    char now[16];
    GetWindowText(label, now, static_cast<int>(sizeof now));
    if (std::strcmp(now, number) == 0) continue;
    RECT area{};
    GetWindowRect(label, &area);
    MapWindowPoints(nullptr, r->owner->owner, reinterpret_cast<POINT*>(&area), 2);
    FamPage_InvalidateUnder(r, area);
    SetWindowText(label, number);
  }
}

void FamPage_UpdateToolbar(FamPageState* r, bool force) {
  FrameDoc* doc = r->owner;
  if (doc == nullptr || doc->tool_bar == nullptr) return;
  // A file without people has nothing for most commands to work on. FamPage_OnFieldChange passes
  // force while the first name is being typed, before the person exists in the file.
  const bool any = force || (doc->file != nullptr && Ind_InUseCount(doc->file) != 0);
  Tbar_EnableAll(doc->tool_bar, any ? 1 : 0);
  // These three commands stay usable even in an empty file, so they are enabled after the call
  // that may have turned the whole bar off.
  for (int command : {201, 219, 229}) Tbar_EnableButton(doc->tool_bar, command, 1);
  History_UpdateButtons(doc);
}

// With update false the panes are only marked for repainting with the texts they have; with update
// true the texts are worked out again from the field in focus. The now flag is handed on to the
// status bar with each text.
void FamPage_UpdateStatusBar(FamPageState* r, bool update, bool now) {
  FrameDoc* doc = r->owner;
  if (doc == nullptr || doc->status_bar == nullptr || !Paint_Allowed() ||
      r->moveChildPending != 0) {
    return;
  }
  HWND bar = doc->status_bar;
  if (!update) {
    InvalidateRect(bar, nullptr, TRUE);
    return;
  }
  FamilyFile* file = doc->file;
  const FamPageControl* row = FamPage_Control(r->focusId);
  const int who = row != nullptr ? row->who : kWhoNone;
  const std::uint32_t person = is_person_row(who) ? FamPage_PersonOf(r, who) : 0;
  const bool child = who >= kWhoChildRow1 && who <= kWhoChildRow4;
  const int format = App_StringNumber1546();
  std::string pane0;
  std::uint32_t marriage = 0;
  // For the couple's own rows this is the marriage shown on the page; for a child it is replaced
  // below by the child's preferred marriage. Pane 1 then counts the children of whichever was
  // chosen.
  if (who == kWhoHusband || who == kWhoWife || who == kWhoMarriage) marriage = r->marriage;
  if (person != 0 && file != nullptr) {
    if (!child) {
      pane0 = capitalised(Fact_LabelText(file, person, 0, IND_PARENTS, 1, 1, 0, 0, 0));
      const std::uint32_t parents = Ind_GetParents(file, person, 1);
      if (parents != 0) {
        pane0 += ' ';
        pane0 += Mrg_FormatCoupleName(file, parents, 0, 0, 0, format, 0, 0);
      }
    } else {
      // A child's parents are already on the page, so pane 0 names the spouse instead. A child
      // without a marriage leaves just the label.
      marriage = Ind_GetPreferredMarriage(file, person);
      pane0 = capitalised(Fact_LabelText(file, person, marriage, IND_SPOUSE, 1, 1, 0, 0, 0));
      if (marriage != 0) {
        pane0 += ' ';
        pane0 += Ind_FormatName(file, Mrg_GetSpouseOf(file, person, marriage), 0, format, 0, 0);
      }
    }
  }
  // Each pane is written even when its text is empty, so that nothing remains from the field that
  // had the focus before.
  StatusBar_SetText(bar, 0, pane0.c_str(), now ? 1 : 0);
  std::string pane1;
  if (marriage != 0 && file != nullptr) {
    pane1 = osprintf_string(String_Load(kStringChildren),
                            static_cast<int>(Mrg_GetChildCount(file, marriage)));
  }
  StatusBar_SetText(bar, 1, pane1.c_str(), now ? 1 : 0);
  std::string pane2;
  if (person != 0 && file != nullptr) {
    const auto count = static_cast<int>(Ind_GetMarriageCount(file, person));
    // No marriages leave the pane empty, whereas pane 1 does show a count of 0 children for a
    // marriage that has none.
    if (count != 0) pane2 = osprintf_string(String_Load(kStringSpouses), count);
  }
  StatusBar_SetText(bar, 2, pane2.c_str(), now ? 1 : 0);
}
