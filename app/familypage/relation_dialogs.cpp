// Other Spouses, Other Parents, New Parents and Set Relationship.
#include "app/familypage/relation_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/names/prefs_locale.h"
#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_text.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Display order of the relationship combos. The two lists differ only in code 1, which is offered
// just where the parent may be the natural one. Each entry's code travels as item data, so the
// order here has no effect on what is stored.
constexpr std::int32_t kCodesWithNatural[] = {1, 2, 3, 0, 4, 5, 6};
constexpr std::int32_t kCodesWithoutNatural[] = {2, 3, 0, 4, 5, 6};
// Format numbers handed to Ind_FormatName. The given-first form is used only for the two radio
// button texts of the New Parents dialog.
constexpr int kNameFormatPlain = 0;
constexpr int kNameFormatGivenFirst = 2;
// Row geometry of the two list dialogs (pixels from the row's left edge).
constexpr int kMarkLeft = 2;
// The mark occupies pixels 2 to 15 of a row and the text starts at 20, so the two never overlap.
constexpr int kMarkRight = 15;
constexpr int kTextLeft = 20;
constexpr int kSpouseNameRight = 362;
constexpr int kSpouseDateLeft = 372;
constexpr int kParentsRightMargin = 5;
constexpr int kRowWidth = 300;
constexpr int kRowHeightLarge = 16;  // at 120 pixels per inch
constexpr int kRowHeightSmall = 14;
constexpr int kLargeFontDpi = 120;

// Individual 0 and a null result both give an empty string, so callers may pass an unset spouse or
// parent. The text is copied at once, which lets parents_text use two names in one call whatever
// Ind_FormatName does with its buffer.
std::string name_of(FamilyFile* file, std::uint32_t individual, int format = kNameFormatPlain) {
  if (individual == 0) return {};
  const char* name = Ind_FormatName(file, individual, 0, format, 0, 0);
  return name != nullptr ? name : "";
}

// The string resource is itself the format and must take exactly one string argument.
std::string formatted(unsigned id, const std::string& a) {
  return osprintf_string(String_Load(id), a.c_str());
}

// Text longer than 255 characters is cut to fit the buffer; a missing control gives an empty
// string because the buffer starts zeroed.
std::string item_text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// The two row brushes and the four colours of a list dialog's request.
template <typename Request>
void make_brushes(Request* req) {
  // The colours are read from the system on each call, so after a change of scheme the dialog
  // deletes its brushes and calls this again. Calling it twice without delete_brushes between
  // would leak the first pair.
  req->colorNormal = GetSysColor(COLOR_WINDOW);
  req->colorNormalText = GetSysColor(COLOR_WINDOWTEXT);
  req->colorSelected = GetSysColor(COLOR_HIGHLIGHT);
  req->colorSelectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  req->brushNormal = CreateSolidBrush(req->colorNormal);
  req->brushSelected = CreateSolidBrush(req->colorSelected);
  // A stock brush belongs to Windows, which is why delete_brushes leaves it alone.
  req->stockBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// Frees just the two brushes that make_brushes created. Setting them to null means a second call
// deletes nothing, and a later make_brushes can fill them again.
template <typename Request>
void delete_brushes(Request* req) {
  if (req->brushNormal != nullptr) DeleteObject(req->brushNormal);
  if (req->brushSelected != nullptr) DeleteObject(req->brushSelected);
  req->brushNormal = nullptr;
  req->brushSelected = nullptr;
}

// Uses the screen's resolution and nothing from the request: Windows asks for the height of a
// fixed-height owner-drawn list before WM_INITDIALOG, when no request is attached to the dialog
// yet.
void measure_row(LPARAM lparam) {
  auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // Only a resolution of exactly 120 gets the 16 pixel row; any other value, such as 96, gets 14.
  m->itemHeight = dpi == kLargeFontDpi ? kRowHeightLarge : kRowHeightSmall;
  m->itemWidth = kRowWidth;
}

// Fills the row and sets its colours; answers whether it is selected.
template <typename Request>
bool begin_row(const Request* req, const DRAWITEMSTRUCT* d) {
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  FillRect(d->hDC, &d->rcItem, selected ? req->brushSelected : req->brushNormal);
  // Without the transparent mode the text would paint its own background box over the fill made
  // just above.
  SetBkMode(d->hDC, TRANSPARENT);
  SetTextColor(d->hDC, selected ? req->colorSelectedText : req->colorNormalText);
  return selected;
}

void draw_mark(const DRAWITEMSTRUCT* d) {
  // The mark string is drawn in the OEM character set, so it needs this font. The font is a stock
  // object and is not deleted, but the old one must go back because the DC belongs to the list's
  // drawing message.
  HGDIOBJ old = SelectObject(d->hDC, GetStockObject(OEM_FIXED_FONT));
  RECT mark{d->rcItem.left + kMarkLeft, d->rcItem.top, d->rcItem.left + kMarkRight,
            d->rcItem.bottom};
  DrawText(d->hDC, String_Load(kStringRelPreferredMark), -1, &mark,
           DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(d->hDC, old);
}

// The rectangle is taken by value because DrawText wants one it may change. DT_NOPREFIX keeps an
// ampersand in a name visible instead of turning it into an underline.
void draw_text_at(HDC dc, const std::string& text, RECT rect) {
  DrawText(dc, text.c_str(), -1, &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The running number of an unnamed row: kept for the first rows, counted for any later one.
std::uint32_t unnamed_number(const std::uint8_t (&numbers)[kRelMaxFamilies], std::uint32_t row,
                             bool (*blank)(void*, std::uint32_t), void* context) {
  // The table holds kRelMaxFamilies entries for rows counted from 1, so row 1 is at index 0.
  // Rel_NumberUnnamed must have filled it before this is called.
  if (row >= 1 && row <= kRelMaxFamilies) return numbers[row - 1];
  // Beyond the table the number is found by counting the blank rows up to and including this one.
  // With rows 1 and 4 blank, row 4 gets 2.
  std::uint32_t n = 0;
  for (std::uint32_t r = 1; r <= row; ++r) n += blank(context, r) ? 1 : 0;
  return n;
}

// Creating needs room in two places: one more entry in the person's own list, and one more
// individual record in the file. The comparisons are strict because the new entry still has to
// fit. Both list dialogs use this to decide on their Create button.
bool creation_room(FamilyFile* file, std::uint32_t count) {
  return count < static_cast<std::uint32_t>(kRelMaxFamilies) &&
         Ind_InUseCount(file) < Ind_MaxCount(file);
}

// Gives an index counted from 0, or LB_ERR when nothing is selected. Rows in the family file count
// from 1, so callers add one or read the item data.
int list_selection(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); }

// ---- Other Spouses.

struct SpouseBlank {
  // Context for spouse_blank, passed through the untyped pointer of the numbering functions. It
  // lives on the caller's stack and is used only during that call.
  FamilyFile* file;
  std::uint32_t individual;
};
// A marriage counts as unnamed when it has no spouse of this individual recorded. The row counts
// from 1, as in Ind_GetMarriage.
bool spouse_blank(void* context, std::uint32_t row) {
  auto* c = static_cast<SpouseBlank*>(context);
  const std::uint32_t marriage = Ind_GetMarriage(c->file, c->individual, row);
  return Mrg_GetSpouseOf(c->file, c->individual, marriage) == 0;
}

// The pointer is stored by spouse_init. Messages that come before it, or after a rejected request,
// find null here, so each handler tests the result before use.
OtherSpouseRequest* spouse_request(HWND dialog) {
  return reinterpret_cast<OtherSpouseRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The spouse's name, or a numbered placeholder when none is recorded, so that several unnamed
// spouses can be told apart. The placeholder number comes from the table that spouse_init fills.
std::string spouse_text(const OtherSpouseRequest* req, std::uint32_t row) {
  const std::uint32_t marriage = Ind_GetMarriage(req->file, req->individual, row);
  const std::uint32_t spouse = Mrg_GetSpouseOf(req->file, req->individual, marriage);
  if (spouse != 0) return name_of(req->file, spouse);
  SpouseBlank blank{req->file, req->individual};
  const std::uint32_t n = unnamed_number(req->unnamedNumber, row, spouse_blank, &blank);
  return osprintf_string(String_Load(kStringRelUnnamedSpouse), n);
}

// Shows the preferred row held in the request, which may differ from the one in the file until the
// dialog is closed. With no marriages the text is formatted with an empty name and the controls
// for choosing a preference are disabled.
void show_preferred_spouse(HWND dialog, OtherSpouseRequest* req) {
  if (req->marriageCount > 0) {
    const std::string text = formatted(kStringRelPreferredSpouse, spouse_text(req, req->preferred));
    SetDlgItemText(dialog, kOtherSpousePreferred, text.c_str());
    return;
  }
  SetDlgItemText(dialog, kOtherSpousePreferred, formatted(kStringRelPreferredSpouse, "").c_str());
  for (int id : {kOtherSpousePreferred, kOtherSpouseMakeText, kOtherSpouseMakePreferred}) {
    EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
}

void draw_spouse_row(const OtherSpouseRequest* req, const DRAWITEMSTRUCT* d) {
  // Windows sends item -1 for an empty list that gets the focus; there is no row to draw then.
  if (d->itemID == static_cast<UINT>(-1)) return;
  begin_row(req, d);
  // Rows were added in marriage order, so the list index plus one is the marriage row. The item
  // data holds the marriage's number instead, which is what the record calls below need.
  const std::uint32_t row = d->itemID + 1;
  // The variant dialog shows no mark for the preferred spouse.
  if (req->ksVariant == 0 && row == req->preferred) draw_mark(d);
  const LONG x = d->rcItem.left;
  const std::uint32_t marriage = static_cast<std::uint32_t>(d->itemData);
  const std::uint32_t spouse = Mrg_GetSpouseOf(req->file, req->individual, marriage);
  RECT name{x + kTextLeft, d->rcItem.top, x + kSpouseNameRight, d->rcItem.bottom};
  // A recorded spouse is drawn through the field drawing code, and an unnamed one as plain
  // placeholder text.
  if (spouse != 0) {
    Draw_FieldText(req->file, spouse, IND_NAME, kNameFormatPlain, 0, d->hDC, d->hDC, &name, 0);
  } else {
    draw_text_at(d->hDC, spouse_text(req, row), name);
  }
  RECT date{x + kSpouseDateLeft, d->rcItem.top, d->rcItem.right, d->rcItem.bottom};
  Draw_MrgFieldText(req->file, marriage, MRG_DATE_0, Prefs_GetDateFormat(req->file), d->hDC, d->hDC,
                    &date, 0);
}

// Writes the preference held in the request back to the file. Both OK and Create call it after
// Undo_Begin; Cancel does not, which is how a changed preference is dropped.
void store_preferred_spouse(const OtherSpouseRequest* req) {
  if (req->readOnly != 0 || req->marriageCount == 0) return;
  // An equal value is not written again. The request holds a corrected row, so a stored 5 for a
  // person with 3 marriages came in as 1 and is replaced by 1 here even if the user changed
  // nothing.
  if (Ind_GetNumber(req->file, req->individual, IND_PREF_MRG) != req->preferred) {
    Ind_SetNumber(req->file, req->individual, IND_PREF_MRG, req->preferred);
  }
}

void spouse_ok(HWND dialog, OtherSpouseRequest* req) {
  // The undo step has to be open before store_preferred_spouse writes to the file.
  Undo_Begin(req->file, kUndoOpOtherSpouse);
  HWND list = GetDlgItem(dialog, kOtherSpouseList);
  const int selected = list_selection(list);
  // Choosing the marriage the caller came with counts as nothing chosen: the result stays so and
  // only the preference may be stored. The dialog still ends with 1.
  req->result = kRelNothingChosen;
  if (selected != LB_ERR) {
    const auto marriage =
        static_cast<std::uint32_t>(SendMessage(list, LB_GETITEMDATA, selected, 0));
    if (marriage != req->marriage) {
      req->marriage = marriage;
      req->result = kRelOtherChosen;
    }
  }
  store_preferred_spouse(req);
  EndDialog(dialog, 1);
}

// Attaches the request, fills the list, picks the starting row and then disables what the request
// does not allow. The order matters: the unnamed numbers must exist before the preferred text is
// shown, and the list must be enabled again before it can take the focus.
void spouse_init(HWND dialog, OtherSpouseRequest* req) {
  req->hwndDialog = dialog;
  // The request lives on the stack of OtherSpouse_Dialog, which waits in the modal dialog call, so
  // the pointer holds as long as the dialog does.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(req));
  make_brushes(req);
  HWND list = GetDlgItem(dialog, kOtherSpouseList);
  EnableWindow(list, FALSE);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (std::uint32_t row = 1; row <= req->marriageCount; ++row) {
    const std::uint32_t marriage = Ind_GetMarriage(req->file, req->individual, row);
    // The row gets no string, since draw_spouse_row builds the text from the item data set next.
    const auto at = SendMessage(list, LB_ADDSTRING, 0, 0);
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(marriage));
  }
  SpouseBlank blank{req->file, req->individual};
  Rel_NumberUnnamed(req->marriageCount, spouse_blank, &blank, req->unnamedNumber);
  // The starting row is the caller's marriage if this individual has it, else the preferred one.
  // With preferred row 2 and the caller's marriage found at row 3, the index goes from 1 to 2. An
  // index of -1 selects nothing.
  int start = req->preferred > 0 ? req->preferred - 1 : -1;
  if (req->marriage != 0) {
    const std::uint32_t found = Ind_FindMarriage(req->file, req->marriage, req->individual);
    if (found != 0) start = static_cast<int>(found) - 1;
  }
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(start), 0);
  EnableWindow(list, TRUE);
  show_preferred_spouse(dialog, req);
  const std::string caption =
      formatted(kStringRelOtherSpouses, name_of(req->file, req->individual));
  SetWindowText(dialog, caption.c_str());
  if (req->allowCreate == 0 || !creation_room(req->file, req->marriageCount)) {
    EnableWindow(GetDlgItem(dialog, kOtherSpouseCreate), FALSE);
  }
  // Read-only leaves the list usable for looking and for OK, but blocks creating and changing the
  // preference. Double-clicks are turned off separately in the dialog procedure.
  if (req->readOnly != 0) {
    for (int id : {kOtherSpouseCreate, kOtherSpousePreferred, kOtherSpouseMakeText,
                   kOtherSpouseMakePreferred}) {
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  }
  // If the starting index could not be selected, the first row is taken so that OK has a marriage
  // to work with.
  if (list_selection(list) == LB_ERR && req->marriageCount > 0) {
    SendMessage(list, LB_SETCURSEL, 0, 0);
  }
  // The focus is set by hand, so WM_INITDIALOG must return FALSE or Windows would move it to its
  // default control.
  SetFocus(list);
}

// ---- Other Parents.

struct ParentsBlank {
  FamilyFile* file;
  std::uint32_t individual;
};
// A family is unnamed only when both husband and wife are missing; a single known parent is enough
// for parents_text to show a name.
bool parents_blank(void* context, std::uint32_t row) {
  auto* c = static_cast<ParentsBlank*>(context);
  const std::uint32_t family = Ind_GetParents(c->file, c->individual, row);
  return Mrg_GetHusband(c->file, family) == 0 && Mrg_GetWife(c->file, family) == 0;
}

OtherParentsRequest* parents_request(HWND dialog) {
  return reinterpret_cast<OtherParentsRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The long or short wording is chosen by the second argument: list rows pass 1 here, while the
// combos pass 0. An unknown code that gives null becomes empty text.
std::string relation_text(int code) {
  const char* text = FldValue_ParentageText(code, 1);
  return text != nullptr ? text : "";
}

std::string parents_text(const OtherParentsRequest* req, std::uint32_t row) {
  // The link joins the family number with one byte that packs both relations, so the father's and
  // the mother's are taken out separately.
  const ParentLink link = Ind_GetParentLink(req->file, req->individual, row);
  const std::uint32_t husband = Mrg_GetHusband(req->file, link.mrg);
  const std::uint32_t wife = Mrg_GetWife(req->file, link.mrg);
  const std::string father_rel = relation_text(ParentLink_FatherRelation(link.relation));
  const std::string mother_rel = relation_text(ParentLink_MotherRelation(link.relation));
  // The mother's name and relation come before the father's; the string resource depends on this
  // argument order.
  if (husband != 0 && wife != 0) {
    return osprintf_string(String_Load(kStringRelBothParents), name_of(req->file, wife).c_str(),
                           mother_rel.c_str(), name_of(req->file, husband).c_str(),
                           father_rel.c_str());
  }
  // With one parent known, the name and the relation must come from the same side, hence the same
  // test on the husband in both arguments.
  if (husband != 0 || wife != 0) {
    return osprintf_string(String_Load(kStringRelOneParent),
                           name_of(req->file, husband != 0 ? husband : wife).c_str(),
                           (husband != 0 ? father_rel : mother_rel).c_str());
  }
  ParentsBlank blank{req->file, req->individual};
  const std::uint32_t n = unnamed_number(req->unnamedNumber, row, parents_blank, &blank);
  return osprintf_string(String_Load(kStringRelUnnamedParents), n);
}

void draw_parents_row(const OtherParentsRequest* req, const DRAWITEMSTRUCT* d) {
  if (d->itemID == static_cast<UINT>(-1)) return;
  begin_row(req, d);
  // Here the item data is the row number counted from 1, not a family number as in the spouse
  // list, so it can be compared with the preferred row directly.
  const auto row = static_cast<std::uint32_t>(d->itemData);
  if (row == req->preferred) draw_mark(d);
  RECT text{d->rcItem.left + kTextLeft, d->rcItem.top, d->rcItem.right - kParentsRightMargin,
            d->rcItem.bottom};
  draw_text_at(d->hDC, parents_text(req, row), text);
}

// Shows the father and mother of the preferred row, with a fixed text for a missing one. Without
// parent families both lines are formatted with an empty name and the preference controls are
// disabled.
void show_preferred_parents(HWND dialog, OtherParentsRequest* req) {
  if (req->parentCount > 0) {
    const std::uint32_t family = Ind_GetParents(req->file, req->individual, req->preferred);
    for (auto [id, parent] : {std::pair{kOtherParentsFather, Mrg_GetHusband(req->file, family)},
                              std::pair{kOtherParentsMother, Mrg_GetWife(req->file, family)}}) {
      const std::string text =
          parent != 0 ? name_of(req->file, parent) : String_Load(kStringRelNoParentName);
      SetDlgItemText(dialog, id, text.c_str());
    }
    return;
  }
  SetDlgItemText(dialog, kOtherParentsFather, formatted(kStringRelPreferredFather, "").c_str());
  SetDlgItemText(dialog, kOtherParentsMother, formatted(kStringRelPreferredMother, "").c_str());
  for (int id : {kOtherParentsFather, kOtherParentsMother, kOtherParentsMakeText,
                 kOtherParentsMakePreferred}) {
    EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
}

// Row 1 already is the preferred family, and OtherParents_Dialog starts the request there. A value
// of 0 or 1 therefore means there is nothing to change.
void store_preferred_parents(const OtherParentsRequest* req) {
  if (req->readOnly != 0 || req->preferred <= 1) return;
  Ind_MakePreferredParents(req->file, req->individual, req->preferred);
}

void parents_ok(HWND dialog, OtherParentsRequest* req) {
  Undo_Begin(req->file, kUndoOpOtherParents);
  HWND list = GetDlgItem(dialog, kOtherParentsList);
  const int selected = list_selection(list);
  req->result = kRelNothingChosen;
  if (selected != LB_ERR) {
    const auto row = static_cast<std::uint32_t>(SendMessage(list, LB_GETITEMDATA, selected, 0));
    // The link is read by row before the preference is stored, so any change of row order made by
    // that store cannot turn the selected row into another family.
    const ParentLink link = Ind_GetParentLink(req->file, req->individual, row);
    if (link.mrg != req->parents) {
      req->parents = link.mrg;
      // The relations are handed out with the family, so the caller's link can be rebuilt from the
      // same row.
      req->fatherRel = ParentLink_FatherRelation(link.relation);
      req->motherRel = ParentLink_MotherRelation(link.relation);
      req->result = kRelOtherChosen;
    }
  }
  store_preferred_parents(req);
  EndDialog(dialog, 1);
}

// Asks for the new parents in a nested dialog and ends this one only when that is confirmed.
// Nothing is created here: the request carries the choices back to the caller, marked
// kRelCreateNew.
void parents_create(HWND dialog, OtherParentsRequest* req) {
  HWND list = GetDlgItem(dialog, kOtherParentsList);
  const int selected = list_selection(list);
  // Without a selection the last row serves as the model for the new parents. A person with no
  // parent family gives row 0, and the link then keeps its initial values.
  std::uint32_t row =
      selected != LB_ERR
          ? static_cast<std::uint32_t>(SendMessage(list, LB_GETITEMDATA, selected, 0))
          : req->parentCount;
  ParentLink link;
  if (row != 0) link = Ind_GetParentLink(req->file, req->individual, row);
  req->fatherRel = ParentLink_FatherRelation(link.relation);
  req->motherRel = ParentLink_MotherRelation(link.relation);
  std::int32_t keep_father = 0;
  std::int32_t keep_mother = 0;
  if (NewParents_Dialog(req->file, req->individual, link.mrg, &keep_father, &keep_mother,
                        &req->fatherRel, &req->motherRel, 1, 1, nullptr, dialog) == 0) {
    // Cancel in the nested dialog returns to the list, still open, with no undo step begun.
    return;
  }
  Undo_Begin(req->file, kUndoOpOtherParents);
  // The family is recorded only if one of its parents is to stay. For two new parents there is no
  // family to take a parent from.
  if (keep_father != 0 || keep_mother != 0) {
    req->keptFamily = link.mrg;
    req->keepFather = keep_father;
    req->keepMother = keep_mother;
  }
  req->result = kRelCreateNew;
  store_preferred_parents(req);
  EndDialog(dialog, 1);
}

void parents_init(HWND dialog, OtherParentsRequest* req) {
  req->hwndDialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(req));
  make_brushes(req);
  HWND list = GetDlgItem(dialog, kOtherParentsList);
  EnableWindow(list, FALSE);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The item data is the row number, which is what the drawing, OK, Create and Make Preferred code
  // reads back.
  for (std::uint32_t row = 1; row <= req->parentCount; ++row) {
    const auto at = SendMessage(list, LB_ADDSTRING, 0, 0);
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(row));
  }
  ParentsBlank blank{req->file, req->individual};
  Rel_NumberUnnamed(req->parentCount, parents_blank, &blank, req->unnamedNumber);
  // The initial row counts from 1. Row 3 selects index 2, and row 0 gives -1, which leaves the
  // list without a selection. The cast to int comes first so that the subtraction can go below
  // zero.
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(static_cast<int>(req->initialRow) - 1), 0);
  EnableWindow(list, TRUE);
  show_preferred_parents(dialog, req);
  // The template's caption holds the place of the name.
  char title[256] = {};
  // The caption is used as a format once, with the individual's name as its argument.
  GetWindowText(dialog, title, sizeof title);
  SetWindowText(dialog,
                osprintf_string(title, name_of(req->file, req->individual).c_str()).c_str());
  // The count tested is that of parent families, against the same limit as marriages.
  if (req->allowCreate == 0 || !creation_room(req->file, req->parentCount)) {
    EnableWindow(GetDlgItem(dialog, kOtherParentsCreate), FALSE);
  }
  if (req->readOnly != 0) {
    for (int id :
         {kOtherParentsCreate, kOtherParentsFather, kOtherParentsMother, kOtherParentsMakeText,
          kOtherParentsMakePreferred, kOtherParentsPreferredLabel}) {
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  }
  SetFocus(list);
}

// ---- New Parents.

NewParentsRequest* new_parents_request(HWND dialog) {
  return reinterpret_cast<NewParentsRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The code is attached to the index the combo returned, so the entries stay matched to their codes
// even if the combo sorts them. Earlier entries are removed first.
void fill_codes(HWND combo, const std::int32_t* codes, std::uint16_t count) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (std::uint16_t i = 0; i < count; ++i) {
    const char* text = FldValue_ParentageText(codes[i], 0);
    const auto at = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), codes[i]);
  }
}

// Selects the entry of the code; none when the list lacks it.
void select_code(HWND combo, std::int32_t code) {
  const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == code) {
      SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The code of the selected entry, or keep when none is selected.
std::int32_t selected_code(HWND combo, std::int32_t keep) {
  const auto at = SendMessage(combo, CB_GETCURSEL, 0, 0);
  // Lets a caller pass the value it already has, so a combo without a selection does not replace
  // it.
  if (at == CB_ERR) return keep;
  return static_cast<std::int32_t>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Fits the controls to the radio choice: 0 for two new parents, 1 for another father beside the
// present mother, 2 for another mother beside the present father. The parent who stays is shown as
// fixed text in place of a combo. The visible combos are reloaded from the relations remembered
// for that choice.
void new_parents_layout(HWND dialog, NewParentsRequest* req) {
  const int c = req->choice;
  const auto show = [&](int id, bool on) {
    ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE);
  };
  show(kNewParentsFatherLabel, c != 2);
  show(kNewParentsFatherCombo, c != 2);
  show(kNewParentsFatherFixed, c == 2);
  show(kNewParentsMotherLabel, c != 1);
  show(kNewParentsMotherCombo, c != 1);
  show(kNewParentsMotherFixed, c == 1);
  if (c != 2) select_code(GetDlgItem(dialog, kNewParentsFatherCombo), req->fatherRelByChoice[c]);
  if (c != 1) select_code(GetDlgItem(dialog, kNewParentsMotherCombo), req->motherRelByChoice[c]);
}

// The control's own text from the template is the pattern and is overwritten by the result. Each
// control may be formatted only once, as the place for the name is gone afterwards.
void set_formatted(HWND dialog, int id, const std::string& a, const std::string& b = {}) {
  const std::string pattern = item_text(dialog, id);
  SetDlgItemText(dialog, id, osprintf_string(pattern.c_str(), a.c_str(), b.c_str()).c_str());
}

void new_parents_init(HWND dialog, NewParentsRequest* req) {
  req->hwndDialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(req));
  // A null or empty caption keeps the one in the template.
  if (req->caption != nullptr && req->caption[0] != '\0') SetWindowText(dialog, req->caption);
  const std::uint32_t husband = Mrg_GetHusband(req->file, req->family);
  const std::uint32_t wife = Mrg_GetWife(req->file, req->family);
  EnableWindow(GetDlgItem(dialog, kNewParentsAnotherFather), req->allowAnotherFather != 0);
  // The button for another father names the wife, since she is the parent who stays; the one for
  // another mother names the husband.
  set_formatted(dialog, kNewParentsAnotherFather, name_of(req->file, wife, kNameFormatGivenFirst));
  EnableWindow(GetDlgItem(dialog, kNewParentsAnotherMother), req->allowAnotherMother != 0);
  set_formatted(dialog, kNewParentsAnotherMother,
                name_of(req->file, husband, kNameFormatGivenFirst));
  const auto short_text = [](std::int32_t code) {
    const char* t = FldValue_ParentageText(code, 0);
    return std::string(t != nullptr ? t : "");
  };
  // The fixed father text belongs to choice 2, so it shows the relation remembered there, which is
  // the one the caller passed in. The fixed mother text does the same with choice 1.
  set_formatted(dialog, kNewParentsFatherFixed, name_of(req->file, husband),
                short_text(req->fatherRelByChoice[2]));
  set_formatted(dialog, kNewParentsMotherFixed, name_of(req->file, wife),
                short_text(req->motherRelByChoice[1]));
  set_formatted(dialog, kNewParentsGroup, name_of(req->file, req->individual));
  CheckRadioButton(dialog, kNewParentsTwoNew, kNewParentsAnotherMother, kNewParentsTwoNew);
  req->choice = 0;
  // The combos must be filled before the layout runs, because select_code searches their entries.
  fill_codes(GetDlgItem(dialog, kNewParentsFatherCombo), req->fatherCodes, req->fatherCodeCount);
  fill_codes(GetDlgItem(dialog, kNewParentsMotherCombo), req->motherCodes, req->motherCodeCount);
  new_parents_layout(dialog, req);
}

void new_parents_ok(HWND dialog, NewParentsRequest* req) {
  const int c = req->choice;
  HWND father = GetDlgItem(dialog, kNewParentsFatherCombo);
  HWND mother = GetDlgItem(dialog, kNewParentsMotherCombo);
  // Choice 2 keeps the father and choice 1 the mother; choice 0 keeps neither.
  req->keepFather = c == 2 ? 1 : 0;
  req->keepMother = c == 1 ? 1 : 0;
  // Only a combo that is visible under this choice is read. The parent who stays keeps the
  // relation that came in.
  if (c != 2) req->fatherRelByChoice[c] = selected_code(father, req->fatherRelByChoice[c]);
  if (c != 1) req->motherRelByChoice[c] = selected_code(mother, req->motherRelByChoice[c]);
  EndDialog(dialog, 1);
}

// ---- Set Relationship.

SetRelParentsRequest* set_rel_request(HWND dialog) {
  return reinterpret_cast<SetRelParentsRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// Sets up one parent's line. A missing parent gets a fixed text and a disabled label and combo;
// set_rel_take relies on that disabled state to leave the relation of that side alone.
void set_rel_row(HWND dialog, const SetRelParentsRequest* req, std::uint32_t parent, int label,
                 int combo, const std::int32_t* codes, std::uint16_t count, int current) {
  if (parent != 0) {
    fill_codes(GetDlgItem(dialog, combo), codes, count);
    select_code(GetDlgItem(dialog, combo), current);
    SetDlgItemText(dialog, label,
                   formatted(kStringRelParentRow, name_of(req->file, parent)).c_str());
    return;
  }
  SetDlgItemText(dialog, label, String_Load(kStringRelNoParent));
  EnableWindow(GetDlgItem(dialog, label), FALSE);
  EnableWindow(GetDlgItem(dialog, combo), FALSE);
}

// Fills both lines from the husband and wife of the family, each with its own code list and its
// part of the relation byte. A relation that is not in the list leaves its combo without a
// selection.
void set_rel_init(HWND dialog, SetRelParentsRequest* req) {
  req->hwndDialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(req));
  const unsigned header = req->withSiblings != 0 ? kStringRelHeaderSiblings : kStringRelHeader;
  SetDlgItemText(dialog, kSetRelHeader,
                 formatted(header, name_of(req->file, req->individual)).c_str());
  set_rel_row(dialog, req, Mrg_GetHusband(req->file, req->family), kSetRelFatherLabel,
              kSetRelFatherCombo, req->fatherCodes, req->fatherCodeCount,
              ParentLink_FatherRelation(req->relation));
  set_rel_row(dialog, req, Mrg_GetWife(req->file, req->family), kSetRelMotherLabel,
              kSetRelMotherCombo, req->motherCodes, req->motherCodeCount,
              ParentLink_MotherRelation(req->relation));
}

// A combo without a selected entry leaves its relation as it was.
void set_rel_take(HWND dialog, SetRelParentsRequest* req) {
  HWND father = GetDlgItem(dialog, kSetRelFatherCombo);
  HWND mother = GetDlgItem(dialog, kSetRelMotherCombo);
  if (IsWindowEnabled(father) && SendMessage(father, CB_GETCURSEL, 0, 0) != CB_ERR) {
    const int code = selected_code(father, 0);
    // The father's code sits in bits 1 to 3, and the other bits must survive. With relation 0x24
    // and code 3, clearing gives 0x20 and the shifted code 0x06 makes 0x26.
    req->relation = static_cast<std::uint8_t>((req->relation & ~0x0E) | ((code & 7) << 1));
  }
  if (IsWindowEnabled(mother) && SendMessage(mother, CB_GETCURSEL, 0, 0) != CB_ERR) {
    const int code = selected_code(mother, 0);
    // The mother's code sits in bits 5 to 7. Going on from 0x26 with code 4, clearing gives 0x06
    // and the shifted code 0x80 makes 0x86.
    req->relation = static_cast<std::uint8_t>((req->relation & ~0xE0) | ((code & 7) << 5));
  }
}

}  // namespace

// The counts are written by hand and must be changed together with the arrays above, since
// fill_codes reads exactly that many entries.
const RelCodeList kRelCodesWithNatural{kCodesWithNatural, 7};
const RelCodeList kRelCodesWithoutNatural{kCodesWithoutNatural, 6};

// Returns a reference to a constant that lives for the whole program, so the requests can keep its
// code pointer while their dialog runs.
const RelCodeList& Rel_CodesFor(bool may_be_natural) {
  return may_be_natural ? kRelCodesWithNatural : kRelCodesWithoutNatural;
}

// Gives blank rows the numbers 1, 2, 3 and so on in row order, and named rows 0. Rows blank,
// named, blank give 1, 0, 2. Entries past the count are not touched, and rows past the table are
// left to unnamed_number.
void Rel_NumberUnnamed(std::uint32_t count, bool (*blank)(void* context, std::uint32_t row),
                       void* context, std::uint8_t (&numbers)[kRelMaxFamilies]) {
  std::uint32_t running = 0;
  for (std::uint32_t row = 1; row <= count && row <= kRelMaxFamilies; ++row) {
    numbers[row - 1] = blank(context, row) ? static_cast<std::uint8_t>(++running) : 0;
  }
}

// Procedure of the Other Spouses dialog. Changes gather in the request while it is open; only OK,
// a double-click and Create write the preference to the file, each within an undo step. The result
// code tells the caller whether to move to another marriage, create one or do nothing.
INT_PTR OtherSpouse_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* req = reinterpret_cast<OtherSpouseRequest*>(lparam);
      // The size and the magic number guard the cast: a pointer to some other structure ends the
      // dialog before it is stored, so the later messages find no request.
      if (req == nullptr || req->size != sizeof(OtherSpouseRequest) ||
          req->magic != kOtherSpouseMagic) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      spouse_init(dialog, req);
      return FALSE;
    }
    case WM_MEASUREITEM:
      measure_row(lparam);
      return TRUE;
    case WM_DRAWITEM:
      if (OtherSpouseRequest* req = spouse_request(dialog)) {
        draw_spouse_row(req, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      }
      return TRUE;
    case WM_COMMAND: {
      OtherSpouseRequest* req = spouse_request(dialog);
      if (req == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          spouse_ok(dialog, req);
          return TRUE;
        case IDCANCEL:
          // The request's marriage is left as it came, so the caller gets its own value back.
          req->result = kRelNothingChosen;
          EndDialog(dialog, 0);
          return TRUE;
        case kOtherSpouseList:
          // A double-click acts as OK, except in a read-only dialog.
          if (HIWORD(wparam) == LBN_DBLCLK && req->readOnly == 0) spouse_ok(dialog, req);
          return TRUE;
        case kOtherSpouseCreate:
          Undo_Begin(req->file, kUndoOpOtherSpouse);
          req->result = kRelCreateNew;
          store_preferred_spouse(req);
          EndDialog(dialog, 1);
          return TRUE;
        case kOtherSpouseMakePreferred: {
          const int selected = list_selection(GetDlgItem(dialog, kOtherSpouseList));
          // The index counts from 0 and the preferred row from 1, so index 2 makes row 3
          // preferred. Only the request changes here; the file is written when the dialog closes
          // with OK or Create.
          if (selected != LB_ERR && selected + 1 != req->preferred) {
            req->preferred = static_cast<std::uint16_t>(selected + 1);
            show_preferred_spouse(dialog, req);
            // The whole list is redrawn because the mark leaves one row and appears on another.
            InvalidateRect(GetDlgItem(dialog, kOtherSpouseList), nullptr, TRUE);
          }
          return TRUE;
        }
        default:
          return FALSE;
      }
    }
    case WM_SYSCOLORCHANGE:
      if (OtherSpouseRequest* req = spouse_request(dialog)) {
        // The old brushes hold the former colours, and must be deleted before new ones take their
        // place in the request.
        delete_brushes(req);
        make_brushes(req);
      }
      return FALSE;
    case WM_DESTROY:
      if (OtherSpouseRequest* req = spouse_request(dialog)) {
        // The request outlives the window, so its brushes are freed and its window handle is
        // cleared here.
        delete_brushes(req);
        req->hwndDialog = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Procedure of the Other Parents dialog, built like that of Other Spouses. It differs in that list
// rows carry row numbers, and in that Create first opens the New Parents dialog and may return to
// this one.
INT_PTR OtherParents_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* req = reinterpret_cast<OtherParentsRequest*>(lparam);
      if (req == nullptr || req->size != sizeof(OtherParentsRequest) ||
          req->magic != kOtherParentsMagic) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      parents_init(dialog, req);
      return FALSE;
    }
    case WM_MEASUREITEM:
      measure_row(lparam);
      return TRUE;
    case WM_DRAWITEM:
      if (OtherParentsRequest* req = parents_request(dialog)) {
        draw_parents_row(req, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      }
      return TRUE;
    case WM_COMMAND: {
      OtherParentsRequest* req = parents_request(dialog);
      if (req == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          parents_ok(dialog, req);
          return TRUE;
        case IDCANCEL:
          req->result = kRelNothingChosen;
          EndDialog(dialog, 0);
          return TRUE;
        case kOtherParentsList:
          if (HIWORD(wparam) == LBN_DBLCLK && req->readOnly == 0) parents_ok(dialog, req);
          return TRUE;
        case kOtherParentsCreate:
          parents_create(dialog, req);
          return TRUE;
        case kOtherParentsMakePreferred: {
          HWND list = GetDlgItem(dialog, kOtherParentsList);
          const int selected = list_selection(list);
          if (selected == LB_ERR) return TRUE;
          // The row comes from the item data and already counts from 1, so nothing is added as in
          // the spouse dialog.
          const auto row =
              static_cast<std::uint16_t>(SendMessage(list, LB_GETITEMDATA, selected, 0));
          if (row != req->preferred) {
            req->preferred = row;
            show_preferred_parents(dialog, req);
            InvalidateRect(list, nullptr, TRUE);
          }
          return TRUE;
        }
        default:
          return FALSE;
      }
    }
    case WM_SYSCOLORCHANGE:
      if (OtherParentsRequest* req = parents_request(dialog)) {
        delete_brushes(req);
        make_brushes(req);
      }
      return FALSE;
    case WM_DESTROY:
      if (OtherParentsRequest* req = parents_request(dialog)) {
        delete_brushes(req);
        req->hwndDialog = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Procedure of the New Parents dialog. It touches only the request: each radio choice has its own
// pair of remembered relations, and OK records the final pair and which parent stays. Writing to
// the caller's variables is left to NewParents_Dialog.
INT_PTR NewParents_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* req = reinterpret_cast<NewParentsRequest*>(lparam);
      if (req == nullptr || req->size != sizeof(NewParentsRequest) ||
          req->magic != kNewParentsMagic) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      new_parents_init(dialog, req);
      return TRUE;
    }
    case WM_COMMAND: {
      NewParentsRequest* req = new_parents_request(dialog);
      if (req == nullptr) return FALSE;
      const int id = LOWORD(wparam);
      switch (id) {
        case kNewParentsTwoNew:
        case kNewParentsAnotherFather:
        case kNewParentsAnotherMother:
          // The three radio button ids must be consecutive, with two new parents first, because
          // their distance from it is the choice used to index the relation arrays.
          req->choice = id - kNewParentsTwoNew;
          CheckRadioButton(dialog, kNewParentsTwoNew, kNewParentsAnotherMother, id);
          new_parents_layout(dialog, req);
          return TRUE;
        case kNewParentsFatherCombo:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            // Each change is remembered under the present choice at once. Switching to another
            // radio button and back then shows the same relation again, as the layout reloads the
            // combos from these arrays.
            req->fatherRelByChoice[req->choice] = selected_code(
                GetDlgItem(dialog, kNewParentsFatherCombo), req->fatherRelByChoice[req->choice]);
          }
          return TRUE;
        case kNewParentsMotherCombo:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            req->motherRelByChoice[req->choice] = selected_code(
                GetDlgItem(dialog, kNewParentsMotherCombo), req->motherRelByChoice[req->choice]);
          }
          return TRUE;
        case IDOK:
          new_parents_ok(dialog, req);
          return TRUE;
        case IDCANCEL:
          // Ending with 0 makes NewParents_Dialog leave the caller's variables untouched.
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_DESTROY:
      if (NewParentsRequest* req = new_parents_request(dialog)) req->hwndDialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// Procedure of the Set Relationship dialog. The relation byte in the request changes only when the
// dialog is closed, and SetRelParents_Dialog then copies it to the caller's link.
INT_PTR SetRelParents_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* req = reinterpret_cast<SetRelParentsRequest*>(lparam);
      if (req == nullptr || req->size != sizeof(SetRelParentsRequest) ||
          req->magic != kSetRelParentsMagic) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      set_rel_init(dialog, req);
      // TRUE lets Windows put the focus on its default control, as this dialog sets none itself.
      return TRUE;
    }
    case WM_COMMAND: {
      SetRelParentsRequest* req = set_rel_request(dialog);
      if (req == nullptr) return FALSE;
      // No Cancel: Escape ends the dialog as OK does.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        set_rel_take(dialog, req);
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (SetRelParentsRequest* req = set_rel_request(dialog)) req->hwndDialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

std::int32_t OtherSpouse_Dialog(FamilyFile* file, std::uint32_t individual, std::uint32_t* marriage,
                                int allowCreate, HWND parentWindow, int readOnly, int ksVariant) {
  const std::uint32_t count = Ind_GetMarriageCount(file, individual);
  // When nothing can be created and there is at most one marriage, there is nothing to choose. The
  // dialog is skipped and the sole marriage, or 0, is reported as chosen.
  if (allowCreate == 0 && count <= 1) {
    if (marriage != nullptr) *marriage = count == 1 ? Ind_GetMarriage(file, individual, 1) : 0;
    return kRelOtherChosen;
  }
  OtherSpouseRequest req;
  req.size = sizeof req;
  req.magic = kOtherSpouseMagic;
  req.allowCreate = allowCreate;
  req.file = file;
  req.individual = individual;
  req.marriage = marriage != nullptr ? *marriage : 0;
  req.readOnly = readOnly;
  // The request keeps a 16-bit count, so a larger one is held at 65535 instead of wrapping to a
  // small number.
  req.marriageCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
  const std::uint32_t preferred = Ind_GetNumber(file, individual, IND_PREF_MRG);
  // Makes the preferred row valid for the list. No marriages give 0; with 3 marriages, a stored 0
  // or 5 gives 1 and a stored 2 stays 2.
  req.preferred = static_cast<std::uint16_t>(
      count == 0 ? 0 : (preferred == 0 || preferred > req.marriageCount ? 1 : preferred));
  req.ksVariant = ksVariant;
  GvxDlg_Box(ksVariant != 0 ? "GVXDlgKSOtherSpouse" : "GVXDlgOtherSpouse", parentWindow, nullptr,
             OtherSpouse_DlgProc, reinterpret_cast<LPARAM>(&req));
  if (marriage != nullptr) *marriage = req.marriage;
  return req.result;
}

std::int32_t OtherParents_Dialog(FamilyFile* file, std::uint32_t individual,
                                 std::uint16_t initialRow, ParentLink* link,
                                 std::uint32_t* keptFamily, std::int32_t* keepFather,
                                 std::int32_t* keepMother, int allowCreate, HWND parentWindow,
                                 int readOnly) {
  OtherParentsRequest req;
  req.size = sizeof req;
  req.magic = kOtherParentsMagic;
  req.allowCreate = allowCreate;
  req.file = file;
  req.individual = individual;
  req.initialRow = initialRow;
  req.readOnly = readOnly;
  const std::uint32_t count = Ind_GetParentsCount(file, individual);
  req.parentCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
  // Row 1 is the preferred parent family, so any person with parents starts there, and
  // store_preferred_parents acts only on a higher row.
  req.preferred = count > 0 ? 1 : 0;
  GvxDlg_Box("GVXDlgOtherParents", parentWindow, nullptr, OtherParents_DlgProc,
             reinterpret_cast<LPARAM>(&req));
  if (link != nullptr) {
    link->mrg = req.parents;
    // Bits 0 and 4 of the caller's byte are kept and both codes are replaced. An old byte 0x01
    // with father 2 and mother 4 gives 0x01, 0x04 and 0x80 together, which is 0x85.
    link->relation = static_cast<std::uint8_t>(
        (link->relation & 0x11) | ((req.fatherRel & 7) << 1) | ((req.motherRel & 7) << 5));
  }
  if (keptFamily != nullptr) *keptFamily = req.keptFamily;
  if (keepFather != nullptr) *keepFather = req.keepFather;
  if (keepMother != nullptr) *keepMother = req.keepMother;
  return req.result;
}

std::int16_t NewParents_Dialog(FamilyFile* file, std::uint32_t individual, std::uint32_t family,
                               std::int32_t* keepFather, std::int32_t* keepMother,
                               std::int32_t* fatherRel, std::int32_t* motherRel,
                               int allowAnotherFather, int allowAnotherMother, const char* caption,
                               HWND parentWindow) {
  NewParentsRequest req;
  req.size = sizeof req;
  req.magic = kNewParentsMagic;
  req.file = file;
  req.individual = individual;
  req.family = family;
  req.caption = caption;
  const std::int32_t father_code = fatherRel != nullptr ? *fatherRel : 0;
  const std::int32_t mother_code = motherRel != nullptr ? *motherRel : 0;
  // Each choice starts with its own relations. Two new parents both get 2; a new parent beside one
  // who stays gets 4, and the one who stays keeps the relation the caller passed in, or 0 without
  // one.
  req.fatherRelByChoice[0] = 2;
  req.fatherRelByChoice[1] = 4;
  req.fatherRelByChoice[2] = father_code;
  req.motherRelByChoice[0] = 2;
  req.motherRelByChoice[1] = mother_code;
  req.motherRelByChoice[2] = 4;
  const std::uint32_t natural_father = Ind_GetFather(file, individual, 1);
  const std::uint32_t natural_mother = Ind_GetMother(file, individual, 1);
  const std::uint32_t husband = Mrg_GetHusband(file, family);
  const std::uint32_t wife = Mrg_GetWife(file, family);
  // Code 1 is offered for a side only while the individual has no natural parent on that side, so
  // that a second one cannot be picked.
  req.fatherMayBeNatural = natural_father == 0 ? 1 : 0;
  req.motherMayBeNatural = natural_mother == 0 ? 1 : 0;
  // With neither parent replaceable and a family given, the natural parent may be this family's
  // own husband or wife. Code 1 then stays on offer for that side.
  if (allowAnotherFather == 0 && allowAnotherMother == 0 && family != 0) {
    if (natural_father == husband) req.fatherMayBeNatural = 1;
    if (natural_mother == wife) req.motherMayBeNatural = 1;
  }
  const RelCodeList& father_codes = Rel_CodesFor(req.fatherMayBeNatural != 0);
  const RelCodeList& mother_codes = Rel_CodesFor(req.motherMayBeNatural != 0);
  req.fatherCodes = father_codes.codes;
  req.fatherCodeCount = father_codes.count;
  req.motherCodes = mother_codes.codes;
  req.motherCodeCount = mother_codes.count;
  // The parent who stays gets a new marriage: only while there is room for one.
  const auto has_room = [&](std::uint32_t parent) {
    // Checked for the parent who stays: there must be a family, that parent must exist, and the
    // marriages must be below the limit.
    return family != 0 && parent != 0 &&
           Ind_GetMarriageCount(file, parent) < static_cast<std::uint32_t>(kRelMaxFamilies);
  };
  // The tests cross over: another mother means a further marriage for the husband, and another
  // father one for the wife.
  req.allowAnotherMother = allowAnotherMother != 0 && has_room(husband) ? 1 : 0;
  req.allowAnotherFather = allowAnotherFather != 0 && has_room(wife) ? 1 : 0;
  const INT_PTR end = GvxDlg_Box("GVXDlgNewParents", parentWindow, nullptr, NewParents_DlgProc,
                                 reinterpret_cast<LPARAM>(&req));
  // Only a confirmed dialog writes to the caller's variables. OtherParents_Dialog's Create path
  // relies on the 0 to stay open.
  if (end != 1) return 0;
  if (keepFather != nullptr) *keepFather = req.keepFather;
  if (keepMother != nullptr) *keepMother = req.keepMother;
  // Both relations are taken from the final choice. After choice 2 the father's is the one that
  // came in and the mother's is the one picked in the combo.
  if (fatherRel != nullptr) *fatherRel = req.fatherRelByChoice[req.choice];
  if (motherRel != nullptr) *motherRel = req.motherRelByChoice[req.choice];
  return 1;
}

std::int32_t SetRelParents_Dialog(HWND parentWindow, FamilyFile* file, std::uint32_t individual,
                                  ParentLink* link, int withSiblings) {
  SetRelParentsRequest req;
  req.size = sizeof req;
  req.magic = kSetRelParentsMagic;
  req.file = file;
  req.individual = individual;
  // Without a link the dialog runs on family 0 and relation 0, and its result is not passed on.
  req.family = link != nullptr ? link->mrg : 0;
  req.relation = link != nullptr ? link->relation : 0;
  req.withSiblings = withSiblings;
  const std::uint32_t husband = Mrg_GetHusband(file, req.family);
  const std::uint32_t wife = Mrg_GetWife(file, req.family);
  const std::uint32_t natural_father = Ind_GetFather(file, individual, 1);
  const std::uint32_t natural_mother = Ind_GetMother(file, individual, 1);
  // Code 1 is offered if the individual has no natural father yet, or if this husband is that
  // father, so an existing natural relation can still be shown and kept. The mother's side follows
  // the same rule.
  const RelCodeList& father_codes =
      Rel_CodesFor(natural_father == 0 || (husband != 0 && husband == natural_father));
  const RelCodeList& mother_codes =
      Rel_CodesFor(natural_mother == 0 || (wife != 0 && wife == natural_mother));
  req.fatherCodes = father_codes.codes;
  req.fatherCodeCount = father_codes.count;
  req.motherCodes = mother_codes.codes;
  req.motherCodeCount = mother_codes.count;
  const INT_PTR end = GvxDlg_Box("GVXDlgSetRelParents", parentWindow, nullptr,
                                 SetRelParents_DlgProc, reinterpret_cast<LPARAM>(&req));
  // The link is updated only when the dialog ended through its own closing path; a rejected
  // request ends with 0 and leaves it as it was.
  if (end != 0 && link != nullptr) {
    link->mrg = req.family;
    link->relation = req.relation;
  }
  return static_cast<std::int32_t>(end);
}
