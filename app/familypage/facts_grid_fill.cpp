// Filling the facts grid: each line from its row, the entry row's fact names, the marriage's own
// fields, and the rows read from the file.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/familypage/date_calc.h"
#include "app/familypage/facts_dialogs.h"
#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_grid_internal.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/source_calls.h"
#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/window/key_navigate.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

// Shows the facts of an individual or a marriage in the page's controls. A fill first reads the
// fact types and rows again if reloadRows asks for it, then writes the grid lines, the entry row,
// the marriage's own fields and the scroll bar. Line L takes row topRow + L, so scrolling needs
// only a new topRow and another fill. The entry combo's edit is also subclassed here, to pass
// navigation keys to the page. The row list is created by MoreAbout_RebuildRows and lives until
// MoreAbout_FreeRows.
void facts_grid::fill_line(MoreAboutState* s, int line) {
  FamilyFile* file = facts_grid::file_of(s);
  const bool marriage = FactsGrid_IsMarriage(s);
  const int base = FactsGrid_First(s) + 5 * line;
  const int index = s->topRow + line;
  FactRow* row = FactsGrid_Row(s, index);
  HWND name = facts_grid::item(s, base);
  HWND date = facts_grid::item(s, base + kColDate);
  HWND comment = facts_grid::item(s, base + kColComment);
  HWND box = facts_grid::item(s, base + kColBox);
  for (HWND cell : {name, date, comment}) {
    // Read-only rather than disabled, so the text of a locked page can still be selected and
    // copied.
    if (cell != nullptr) SendMessage(cell, EM_SETREADONLY, s->readOnly ? 1 : 0, 0);
  }
  if (name != nullptr) SendMessage(name, EM_LIMITTEXT, kFactNameChars, 0);
  if (date != nullptr) SendMessage(date, EM_LIMITTEXT, facts_grid::kDateLimit, 0);
  if (row == nullptr) {
    for (int col : {kColName, kColDate, kColComment}) {
      facts_grid::set_text(s, base + col, "");
      facts_grid::enable(s, base + col, false);
    }
    facts_grid::set_text(s, base + kColMark, "");
    if (box != nullptr) {
      CheckDlgButton(s->hwndPage, base + kColBox, BST_UNCHECKED);
      EnableWindow(box, FALSE);
      ShowWindow(box, SW_HIDE);
    }
    return;
  }
  facts_grid::set_text(s, base, row->name);
  facts_grid::enable(s, base, true);
  // A fact without a date part gets an empty, disabled date cell, while its name and comment stay
  // enabled.
  if (facts_grid::has_date_part(s, row->factType)) {
    char text[facts_grid::kDateTextSize + 1] = {};
    DateToString(file, row->date, text, sizeof text);
    facts_grid::set_text(s, base + kColDate, text);
    facts_grid::enable(s, base + kColDate, true);
  } else {
    facts_grid::set_text(s, base + kColDate, "");
    facts_grid::enable(s, base + kColDate, false);
  }
  const bool name_row = !marriage && row->factType == IND_NAME;
  if (comment != nullptr) {
    // Limit and lookup list are set again at each fill because scrolling can bring a name row to a
    // line that held another fact. The marriage page attaches no list.
    SendMessage(comment, EM_LIMITTEXT,
                name_row ? facts_grid::kNameCommentLimit : facts_grid::kCommentLimit, 0);
    if (!marriage)
      FastField_Attach(file, comment,
                       name_row ? facts_grid::kListNames : facts_grid::kListIndPlaces);
  }
  facts_grid::set_text(s, base + kColComment, row->comment);
  facts_grid::enable(s, base + kColComment, true);
  // The mark belongs to this one value: two values of the same fact can differ in it.
  const bool cited = FactsGrid_Citations(s, row->factType, row->valueIndex) != 0;
  facts_grid::set_text(s, base + kColMark, cited ? String_Load(kStringCitationMarkText) : "");
  if (box != nullptr) {
    ShowWindow(box, SW_SHOW);
    int type = row->factType;
    // A marriage fact that Fact_CustomPairType pairs with MRG_DATE_0 or MRG_DATE_1 is counted
    // under that code instead of its own; other pairs leave the type alone.
    if (marriage) {
      const FIELDCODE pair = Fact_CustomPairType(file, static_cast<FIELDCODE>(type));
      if (pair == MRG_DATE_0 || pair == MRG_DATE_1) type = pair;
    }
    const bool single = MoreAbout_FactValueCount(s, type) < 2;
    // A fact's sole value counts as preferred whatever the row said. This changes the row in
    // memory only, and the box is disabled because there is nothing to choose between; from two
    // values on it can be clicked.
    if (single) row->preferred = 1;
    CheckDlgButton(s->hwndPage, base + kColBox, row->preferred ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(box, single || s->readOnly ? FALSE : TRUE);
  }
}

// The entry combo's edit hands the navigation keys to the page first, as the grid's cells do,
// so that Tab, Enter and the scrolling keys act on the entry row as on the cells.
WNDPROC combo_edit_proc = nullptr;

namespace {

LRESULT combo_edit_wndproc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  // Enter in an open list is the list's: it closes and takes the item it highlights (the fact
  // the typed letters begin), as a combo box does, before the page moves on at the next Enter.
  // Handed to the page while the list is open, the focus would leave first and the list close
  // without its choice, keeping the letters typed as a fact name of their own.
  if ((message == WM_KEYDOWN && wparam == VK_RETURN) || (message == WM_CHAR && wparam == '\r')) {
    if (SendMessage(GetParent(edit), CB_GETDROPPEDSTATE, 0, 0) != FALSE) {
      return CallWindowProc(combo_edit_proc, edit, message, wparam, lparam);
    }
  }
  if (message == WM_KEYDOWN) {
    switch (wparam) {
      case VK_TAB:
      case VK_RETURN:
      case VK_PRIOR:
      case VK_NEXT:
        // The edit's parent is the combo and the combo's parent the page. A nonzero answer means
        // the page used the key, so the edit must not see it; on zero the edit handles it as
        // usual.
        if (SendMessage(GetParent(GetParent(edit)), WM_KEYDOWN, wparam, lparam) != 0) return 0;
        break;
      default:
        break;
    }
  }
  // The character message that follows a Tab or Enter key press is swallowed, since a single-line
  // edit would beep at it.
  if (message == WM_CHAR && (wparam == '\t' || wparam == '\r')) return 0;
  return CallWindowProc(combo_edit_proc, edit, message, wparam, lparam);
}

}  // namespace

void facts_grid::route_combo_keys(HWND combo) {
  HWND edit = GetWindow(combo, GW_CHILD);
  if (edit == nullptr) return;
  const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(edit, GWLP_WNDPROC));
  // This runs at each fill of the combo. Without the test a second call would save the new
  // procedure as the original, and it would then call itself without end. The one saved procedure
  // serves both pages' combos, so their edits must start out with the same one.
  if (proc == combo_edit_wndproc) return;
  combo_edit_proc = proc;
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&combo_edit_wndproc));
}

void facts_grid::fill_entry_combo(MoreAboutState* s) {
  FamilyFile* file = facts_grid::file_of(s);
  HWND combo = facts_grid::item(s, FactsGrid_EntryCombo(s));
  if (combo == nullptr) return;
  facts_grid::route_combo_keys(combo);
  EnableWindow(combo, FALSE);
  // Resetting also clears the edit part, which is why a pending entry's name is put back from
  // entryName further down.
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  const bool every = DB_GetStringsMatch(file) != 0;
  for (std::uint32_t k = 0; k < s->factTypeCount; ++k) {
    const std::uint32_t type = s->factTypes[k];
    if (type == FIELDCODE_LAST) continue;
    // Built-in facts are always offered; user facts when their label says they are listed.
    const bool listed = type < kFirstCustomFieldCode || every ||
                        Fact_CustomIsListed(file, static_cast<FIELDCODE>(type)) != 0;
    if (!listed) continue;
    const std::string label = Fact_LabelText(file, facts_grid::ind_of(s), facts_grid::mrg_of(s),
                                             type, kFactLabelForm, 0, 0, 0, 0);
    if (label.empty() || FactName_IsReserved(label.c_str())) continue;
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
  }
  SendMessage(combo, CB_LIMITTEXT, kFactNameChars, 0);
  if (s->entryPending && !s->readOnly) {
    SetWindowText(combo, s->entryName);
    facts_grid::enable(s, FactsGrid_EntryDate(s), true);
    facts_grid::enable(s, FactsGrid_EntryComment(s), true);
  } else if (FactsGrid_IsMarriage(s)) {
    SetWindowText(combo, "");
  }
  EnableWindow(combo, s->readOnly ? FALSE : TRUE);
}

void facts_grid::fill_marriage_fields(MoreAboutState* s) {
  FamilyFile* file = facts_grid::file_of(s);
  const std::uint32_t mrg = facts_grid::mrg_of(s);
  if (HWND ref = facts_grid::item(s, kMrgRefNum)) {
    SendMessage(ref, EM_LIMITTEXT, facts_grid::kRefNumLimit, 0);
    SendMessage(ref, EM_SETREADONLY, s->readOnly ? 1 : 0, 0);
    facts_grid::set_text(s, kMrgRefNum, Mrg_GetFactText(file, mrg, MRG_REF_NUM, 0));
    s->refNumMissing = Mrg_RefNumIsEmpty(file, mrg, MRG_REF_NUM) ? 1 : 0;
  }
  if (HWND status = facts_grid::item(s, kMrgStatus)) {
    EnableWindow(status, FALSE);
    SendMessage(status, CB_RESETCONTENT, 0, 0);
    for (int k = 0; k < facts_grid::kStatusTexts; ++k) {
      SendMessage(status, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FldValue_StatusText(k, 0)));
    }
    // The texts were added in the order of their numbers, so the stored status serves as the item
    // index. A combo that sorts its items would break this.
    SendMessage(status, CB_SETCURSEL, static_cast<WPARAM>(Mrg_GetStatus(file, mrg, MRG_STATUS)), 0);
    // The status can be changed only while the marriage has at most one MRG_DATE_1 value; with two
    // or more it is shown but locked.
    const bool one_ending = Fact_ValueCount(file, 0, mrg, MRG_DATE_1) <= 1;
    EnableWindow(status, !s->readOnly && one_ending ? TRUE : FALSE);
  }
}

void facts_grid::fill(MoreAboutState* s) {
  if (s->hwndPage == nullptr || facts_grid::file_of(s) == nullptr) return;
  const bool marriage = FactsGrid_IsMarriage(s);
  if (s->reloadRows) {
    MoreAbout_LoadFactTypes(s, 0, marriage ? 0 : 1, marriage ? 1 : 0);
    MoreAbout_RebuildRows(s);
    s->reloadRows = 0;
    s->releaseRows = 0;
    s->deletingRow = 0;
    if (marriage) {
      s->editPending = 0;
      s->entryFromList = 0;
    }
    // The old scroll position may lie past the end of the new rows.
    s->topRow = 0;
  }
  // This comes after the reload on purpose: with a prompt up the rows are still brought up to date
  // and only the writing is put off. As reloadRows is cleared by then, a later fill just shows
  // them. The refilling test stops a fill started from within a fill.
  if (s->promptUp || s->nameDialogUp || s->addCancelled || s->refilling) return;
  const int lines = FactsGrid_Lines(s);
  MorePageDef& def = MoreAbout_PageDef(s->pageKind);
  def.rowTotal = static_cast<std::uint32_t>(s->factRowCount);
  // The cells' change notifications are not edits while the page writes them.
  s->refilling = 1;
  for (int line = 0; line < lines; ++line) facts_grid::fill_line(s, line);
  // The entry row's date, comment and box open only once a fact is pending there; until then the
  // combo is the way in.
  const bool entry = s->entryPending != 0;
  for (int id : {FactsGrid_EntryDate(s), FactsGrid_EntryComment(s)}) {
    facts_grid::enable(s, id, entry);
    if (HWND control = facts_grid::item(s, id)) {
      SendMessage(
          control, EM_LIMITTEXT,
          id == FactsGrid_EntryDate(s) ? facts_grid::kDateTextSize : facts_grid::kCommentLimit, 0);
    }
  }
  facts_grid::enable(s, FactsGrid_EntryBox(s), entry);
  facts_grid::fill_entry_combo(s);
  if (marriage) facts_grid::fill_marriage_fields(s);
  if (HWND bar = facts_grid::item(s, marriage ? kMrgScroll : kIndScroll)) {
    // The bar counts from 1, topRow from 0. With 14 rows on 13 lines the range is 1 to 14 and the
    // page 13, so the furthest position is 2: topRow 1, with the last row on the last line. With
    // 13 rows the bar is hidden.
    const bool scrolls = s->factRowCount > lines;
    if (scrolls) {
      GVX_SetScrollInfo(bar, SB_CTL, s->topRow + 1, 1, s->factRowCount, static_cast<UINT>(lines),
                        kScrollSetPosition | kScrollSetRange | kScrollSetPage, TRUE);
    }
    ShowWindow(bar, scrolls ? SW_SHOW : SW_HIDE);
  }
  s->refilling = 0;
}

void MoreAbout_FillFactRows(MoreAboutState* s) { facts_grid::fill(s); }
void MoreAbout_FillFactRowsMarriage(MoreAboutState* s) { facts_grid::fill(s); }

// Fact types already loaded are used as they stand, so a caller who needs them fresh must load
// them first, as the reload in fill does. The list object is made once and refilled after that.
void MoreAbout_RebuildRows(MoreAboutState* s) {
  FamilyFile* file = facts_grid::file_of(s);
  if (file == nullptr) return;
  if (s->factRows == nullptr) s->factRows = new FactRowList;
  if (s->factTypes == nullptr) {
    const bool marriage = FactsGrid_IsMarriage(s);
    MoreAbout_LoadFactTypes(s, 0, marriage ? 0 : 1, marriage ? 1 : 0);
  }
  s->factRowCount =
      FactsGrid_IsMarriage(s)
          ? MoreAbout_SortFactsMarriage(s->factRows, file, facts_grid::ind_of(s),
                                        facts_grid::mrg_of(s), s->factTypeCount, s->factTypes)
          : MoreAbout_SortFacts(s->factRows, file, facts_grid::ind_of(s), 0, s->factTypeCount,
                                s->factTypes);
}

// The count is zeroed along with the pointer, so that nothing goes on counting rows of a deleted
// list. Deleting a null list does nothing, so this also works before the first rebuild.
void MoreAbout_FreeRows(MoreAboutState* s) {
  delete s->factRows;
  s->factRows = nullptr;
  s->factRowCount = 0;
  MoreAbout_FreeFactTypes(s);
}
