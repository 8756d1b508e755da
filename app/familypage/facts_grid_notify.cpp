// The notifications of the facts grid's cells and of its entry row: what a cell or the entry row
// does when typed into, chosen from or left, and adding the entry row's fact.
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

// What follows adding the entry row's fact by a key or a focus change: the new value shown or,
// when nothing was added, the entry row as it was.
void facts_grid::after_add(MoreAboutState* s, bool added, bool move_to_new) {
  if (!added) {
    // entryName holds the name accepted when the combo was left, so the user finds the row ready
    // for another try. The entry stays pending, and is tried again at the next focus change into
    // the grid, unless the add was cancelled.
    SetWindowText(facts_grid::item(s, FactsGrid_EntryCombo(s)), s->entryName);
    facts_grid::enable(s, FactsGrid_EntryDate(s), true);
    facts_grid::enable(s, FactsGrid_EntryComment(s), true);
    s->entryPending = s->addCancelled ? 0 : 1;
    return;
  }
  // The rows must be rebuilt before the search, or the new value would not be among them.
  MoreAbout_RebuildRows(s);
  if (move_to_new) {
    const int row = MoreAbout_FindRow(s, s->curFactType, 0);
    if (row >= 0) MoreAbout_ShowRow(s, row, kColName);
  }
  MoreAbout_ClearEntryRow(s);
  s->entryPending = 0;
  facts_grid::fill(s);
}

bool facts_grid::entry_row_empty(MoreAboutState* s) { return MoreAbout_RowIsEmpty(s, 0) != 0; }

// Both page kinds report success as a nonzero result, and after_add deals with either outcome, so
// callers need not look at it.
void facts_grid::add_entry(MoreAboutState* s, bool move_to_new) {
  const int added = FactsGrid_IsMarriage(s) ? MoreAbout_AddFactMarriage(s) : MoreAbout_AddFact(s);
  facts_grid::after_add(s, added != 0, move_to_new);
}

// Offers the person's surname once the first letter of a name is typed. It acts only when the text
// grows from no characters to exactly one, judged by commentLen from the previous call; pasting
// several characters at once gets no suggestion. With the surname Hill, typing "J" gives "J Hill"
// with the caret after the J, so that the rest of the given name is typed in front of the surname.
void facts_grid::suggest_surname(MoreAboutState* s, HWND control) {
  const std::string text = facts_grid::text_of(control);
  const int was = s->commentLen;
  s->commentLen = static_cast<int>(text.size());
  if (was != 0 || text.size() != 1) return;
  FamilyFile* file = facts_grid::file_of(s);
  if (!FastField_IsEnabled(file, facts_grid::kListNames)) return;
  StoredName name{};
  char surname[kNameSurnameTextSize] = {};
  Ind_GetName(file, facts_grid::ind_of(s), IND_NAME, name.bytes);
  Name_GetSurnameText(&name, surname);
  if (surname[0] == '\0') return;
  std::string suggested = text + " " + surname;
  // The suggestion is cut to the 48 characters a name comment may have, which shortens the surname
  // and keeps the typed letter.
  if (suggested.size() > static_cast<std::size_t>(facts_grid::kNameCommentLimit)) {
    suggested.resize(facts_grid::kNameCommentLimit);
  }
  // SetWindowText sends EN_CHANGE before it returns. With refilling set, MoreAbout_FactsNotify
  // ignores it, so this method is not entered again for its own text.
  s->refilling = 1;
  SetWindowText(control, suggested.c_str());
  s->refilling = 0;
  SendMessage(control, EM_SETSEL, 1, 1);
  // Setting the text clears the edit control's modified flag; it is set again because the cell
  // does hold a change by the user.
  SendMessage(control, EM_SETMODIFY, 1, 0);
  // Recording the full length makes the next keystroke start from a nonzero length, so the surname
  // is not added twice.
  s->commentLen = static_cast<int>(suggested.size());
}

// Judges the entry row's name when the user is done with it. An accepted name is kept in entryName
// in normalized form and makes the entry pending; a rejected one is removed from the combo. An
// empty name skips the check and just ends the pending entry.
void facts_grid::entry_name_left(MoreAboutState* s, HWND combo) {
  const bool marriage = FactsGrid_IsMarriage(s);
  std::string name = facts_grid::trimmed(facts_grid::text_of(combo));
  if (!name.empty() &&
      FactName_CheckKind(s->hwndPage, facts_grid::file_of(s), facts_grid::ind_of(s),
                         facts_grid::mrg_of(s), name.c_str(), marriage ? 0 : 1, s->factTypeCount)) {
    s->entryPending = 1;
    s->addCancelled = 0;
    std::strncpy(s->entryName, name.c_str(), kFactNameChars);
    // strncpy adds no terminator when the name fills the limit, so entryName needs room for
    // kFactNameChars + 1 characters.
    s->entryName[kFactNameChars] = '\0';
    FactName_Normalize(s->entryName, marriage);
    const bool has_values = MoreAbout_EntryFactHasValues(s, marriage ? 1 : 0, marriage ? 1 : 0);
    // A fact's first value is necessarily preferred.
    CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), has_values ? BST_UNCHECKED : BST_CHECKED);
    // The box can be changed only if the fact already has values; for a first value it stays
    // checked and disabled.
    facts_grid::enable(s, FactsGrid_EntryBox(s), has_values);
    return;
  }
  facts_grid::enable(s, FactsGrid_EntryComment(s), false);
  facts_grid::enable(s, FactsGrid_EntryBox(s), false);
  if (!name.empty()) SetWindowText(combo, "");
  s->entryPending = 0;
}

void facts_grid::combo_notify(MoreAboutState* s, int id, HWND combo, int code) {
  const bool marriage = FactsGrid_IsMarriage(s);
  switch (code) {
    case CBN_SELCHANGE: {
      const LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives -1 when nothing is selected, and the text is then left alone.
      if (at >= 0) {
        char label[kFactCommentChars + 1] = {};
        // CB_GETLBTEXT takes no buffer size, so the list's labels have to stay within
        // kFactCommentChars characters.
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(label));
        // During CBN_SELCHANGE the edit part still shows the old text, so the chosen label is put
        // there for the code that reads the combo's text.
        SetWindowText(combo, label);
      }
      facts_grid::enable(s, FactsGrid_EntryDate(s), true);
      facts_grid::enable(s, FactsGrid_EntryComment(s), true);
      s->entryPending = 1;
      s->entryFromList = 1;
      break;
    }
    case CBN_SETFOCUS:
      MoreAbout_SetCurrent(s, id);
      facts_grid::remembered(s) = id;
      // Coming back to the name starts a new attempt; while addCancelled is set, edit_notify posts
      // no save for a cell that is left.
      s->addCancelled = 0;
      if (s->entryFromList) {
        // The range 0 to -1 selects the whole text, so typing replaces a name that came from the
        // list. The flag is cleared, so this happens once for each choice.
        SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        s->entryFromList = 0;
      }
      break;
    case CBN_EDITCHANGE: {
      const std::string name = facts_grid::trimmed(facts_grid::text_of(combo));
      if (name.empty()) {
        facts_grid::enable(s, FactsGrid_EntryDate(s), false);
        facts_grid::enable(s, FactsGrid_EntryComment(s), false);
        if (!marriage) facts_grid::enable(s, FactsGrid_EntryBox(s), false);
        s->entryPending = 0;
        break;
      }
      facts_grid::enable(s, FactsGrid_EntryComment(s), true);
      // The date cell follows the name as it is typed: it is disabled as soon as the text matches
      // the individual page's fact without a date, and enabled again when it no longer does.
      facts_grid::enable(s, FactsGrid_EntryDate(s),
                         marriage || name != String_Load(facts_grid::kStringNoDateFact));
      s->entryPending = 1;
      break;
    }
    case CBN_CLOSEUP:
      // On a marriage page the name is checked when the focus leaves the combo, through
      // MoreAbout_CommitField, and not when the list closes.
      if (marriage) break;
      facts_grid::entry_name_left(s, combo);
      break;
    case CBN_KILLFOCUS:
      if (marriage) {
        if (s->pageReady) MoreAbout_CommitField(s, combo, id, 1);
      } else {
        facts_grid::entry_name_left(s, combo);
      }
      break;
    default:
      break;
  }
}

// Makes the preferred boxes work like radio buttons: checking one makes its value preferred, and
// unchecking the current one is taken back. The entry row's box lies outside the grid and simply
// keeps its new state.
void facts_grid::box_clicked(MoreAboutState* s, int id) {
  MoreAbout_SetCurrent(s, id);
  facts_grid::remembered(s) = id;
  if (!facts_grid::in_grid(s, id)) return;
  const int row_index = MoreAbout_RowOfControl(s, id);
  FactRow* row = FactsGrid_Row(s, row_index);
  if (row == nullptr) return;
  const bool checked = IsDlgButtonChecked(s->hwndPage, id) == BST_CHECKED;
  if (!checked) {
    // A preferred value stays until another is chosen.
    CheckDlgButton(s->hwndPage, id, BST_CHECKED);
    return;
  }
  if (!FactsGrid_IsMarriage(s) && row->factType == IND_NAME && row->comment[0] == '\0') {
    // The message box moves the focus, and promptUp makes MoreAbout_FactsNotify ignore the
    // notifications this causes.
    s->promptUp = 1;
    MsgBox_Warning(s->hwndPage, facts_grid::kWarnNameWithoutText);
    s->promptUp = 0;
    CheckDlgButton(s->hwndPage, id, BST_UNCHECKED);
    return;
  }
  MoreAbout_MakePreferred(s, row_index);
}

void facts_grid::edit_notify(MoreAboutState* s, int id, HWND control, int code) {
  const bool marriage = FactsGrid_IsMarriage(s);
  const bool entry_date = id == FactsGrid_EntryDate(s);
  const bool entry_comment = id == FactsGrid_EntryComment(s);
  switch (code) {
    case EN_KILLFOCUS:
      if (marriage && id == kMrgRefNum) {
        if (SendMessage(control, EM_GETMODIFY, 0, 0) != 0) MoreAbout_CommitField(s, control, id, 1);
      } else if (!FactsGrid_IsEntry(s, id) && s->editPending && !s->addCancelled) {
        // The save is posted, not called, so the focus change is complete before the page handles
        // it. A cell without a pending edit posts nothing.
        PostMessage(s->hwndPage, facts_grid::kMsgSaveAndCalc, static_cast<WPARAM>(id), 0);
      }
      SendMessage(control, EM_SETSEL, 0, 0);
      break;
    case EN_SETFOCUS: {
      MoreAbout_SetCurrent(s, id);
      facts_grid::remembered(s) = id;
      const std::string text = facts_grid::text_of(control);
      std::strncpy(s->focusText, text.c_str(), sizeof s->focusText - 1);
      // A name has no date, so its date cell is disabled and the focus passes on to the comment.
      if (entry_date && !marriage && s->entryFactType == IND_NAME) {
        facts_grid::enable(s, id, false);
        facts_grid::focus_on(s, FactsGrid_EntryComment(s));
        break;
      }
      if (entry_comment) {
        // This is the length suggest_surname compares with: a comment entered while empty can get
        // a suggestion, one that already has text cannot.
        s->commentLen = static_cast<int>(text.size());
        break;
      }
      if (entry_date || id == FactsGrid_EntryBox(s)) break;
      // Moving into the grid is what adds a finished entry row. Passing false leaves the rows
      // where they are, so the view does not jump to the new value while the user is going to
      // another cell.
      if (s->entryPending && !s->promptUp && facts_grid::in_grid(s, id)) {
        if (facts_grid::entry_row_empty(s)) break;
        facts_grid::add_entry(s, false);
      }
      break;
    }
    case EN_CHANGE:
      if (marriage && id == kMrgRefNum) {
        s->refNumMissing = 0;
        break;
      }
      if (!marriage) {
        FactRow* row = facts_grid::in_grid(s, id) && MoreAbout_ColumnOf(s, id) == kColComment
                           ? FactsGrid_Row(s, MoreAbout_RowOfControl(s, id))
                           : nullptr;
        const bool name_cell = row != nullptr && row->factType == IND_NAME;
        if (name_cell || (entry_comment && s->entryFactType == IND_NAME)) {
          facts_grid::suggest_surname(s, control);
        }
      }
      if (!entry_date && !entry_comment) {
        // Entry cells are left out because they are stored by adding a fact. For other cells the
        // id is kept so that MoreAbout_Release can save an edit still open when the page goes.
        s->editPending = 1;
        s->editCtlId = id;
      }
      break;
    default:
      break;
  }
}

void MoreAbout_FactsNotify(MoreAboutState* s, int id, HWND control, int code) {
  // Notifications that come from an open dialog or prompt, or from the program filling the cells
  // itself, must not be taken for user input.
  if (s->nameDialogUp || s->promptUp || s->refilling) return;
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  if (def == nullptr) return;
  if (def->role == kRoleCheck) {
    if (code == BN_CLICKED) facts_grid::box_clicked(s, id);
    if (code == BN_SETFOCUS) facts_grid::remembered(s) = id;
  } else if (id == FactsGrid_EntryCombo(s)) {
    facts_grid::combo_notify(s, id, control, code);
  } else if (def->role == kRoleCombo) {
    // The marriage's ending status: stored when the choice changes.
    if (code == CBN_SELCHANGE) MoreAbout_CommitField(s, control, id, 1);
    if (code == CBN_SETFOCUS) facts_grid::remembered(s) = id;
  } else if (def->role == kRoleEdit) {
    facts_grid::edit_notify(s, id, control, code);
  }
  // Rows are freed only after the handlers have returned, since they work with pointers into them.
  if (s->releaseRows) MoreAbout_FreeRows(s);
}

int MoreAbout_CommitFactsField(MoreAboutState*, HWND, int, int) {
  // The individual page's cells are stored as facts when they are saved, not field by field.
  return 1;
}

int MoreAbout_CommitMarriageField(MoreAboutState* s, HWND control, int id, int mayPrompt) {
  FamilyFile* file = facts_grid::file_of(s);
  const std::uint32_t mrg = facts_grid::mrg_of(s);
  if (id == kMrgRefNum) {
    const int result = Mrg_FactEditSync(file, mrg, MRG_REF_NUM, 0, control, mayPrompt);
    // Looked up again in the record after the sync, so the flag tells what is stored and not what
    // was typed.
    s->refNumMissing = Mrg_RefNumIsEmpty(file, mrg, MRG_REF_NUM) ? 1 : 0;
    return result;
  }
  if (id == kMrgStatus) {
    const LRESULT at = SendMessage(control, CB_GETCURSEL, 0, 0);
    if (at < 0) return 1;
    const std::string chosen = FldValue_StatusText(static_cast<int>(at), 0);
    const std::string now = FldValue_StatusText(Mrg_GetStatus(file, mrg, MRG_STATUS), 0);
    // The texts are compared, not the list position with the stored code. An unchanged status
    // returns here, before an undo step is begun.
    if (chosen == now) return 1;
    // The step has to begin before the write, so that the change belongs to it and can be undone.
    MoreAbout_BeginStep(s, kFactOpChangeMarriage, false);
    char text[kFactEntryTextSize] = {};
    std::strncpy(text, chosen.c_str(), sizeof text - 1);
    const int result = Mrg_SetFieldFromText(file, mrg, MRG_STATUS, 0, text, s->hwndPage, mayPrompt);
    MoreAbout_RebuildRows(s);
    facts_grid::fill(s);
    return result;
  }
  if (id == kMrgEntryCombo) {
    const std::string name = facts_grid::trimmed(facts_grid::text_of(control));
    std::strncpy(s->entryName, name.c_str(), kFactNameChars);
    s->entryName[kFactNameChars] = '\0';
    // A name that passes leaves the entry pending for a later add. An empty or rejected one closes
    // the date and comment cells, so no values can be typed for it.
    if (!name.empty() && FactName_CheckKind(s->hwndPage, file, facts_grid::ind_of(s), mrg,
                                            name.c_str(), 0, s->factTypeCount)) {
      s->entryPending = 1;
      const bool has_values = MoreAbout_EntryFactHasValues(s, 1, 1) != 0;
      CheckDlgButton(s->hwndPage, kMrgEntryBox, has_values ? BST_UNCHECKED : BST_CHECKED);
      facts_grid::enable(s, kMrgEntryBox, has_values);
      return 1;
    }
    facts_grid::enable(s, kMrgEntryDate, false);
    facts_grid::enable(s, kMrgEntryComment, false);
    if (!name.empty()) SetWindowText(control, "");
    s->entryPending = 0;
  }
  return 1;
}
