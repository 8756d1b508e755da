// Storing what is typed into the facts grid: a cell saved as a new date, comment (or name) or
// fact name, an emptied value deleted, the entry row's fact added, a new fact type defined; the
// checks on fact names and the confirmation before the primary name changes. Every change is
// one undo step of the file.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/familypage/fact_services.h"
#include "app/familypage/facts_dialogs.h"
#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/fpage_edit.h"
#include "app/names/citation.h"
#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/reports/find_error.h"
#include "app/shell/frame/frame_messages.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Takes the text typed into a grid cell or the entry row and stores it in the family file. A cell
// save copies its row and goes by column to the date, comment or name path; each compares with
// what is stored, then deletes an emptied value or begins an undo step, writes, rebuilds the rows
// and refills the grid. The entry row has its name checked and resolved to a fact type before a
// value is appended and filled. Flags in the page state tie these paths together: promptUp and
// deletingRow hold back saves set off by focus changes, and addCancelled carries a refusal back to
// the caller.
constexpr unsigned kAskLongComment = 217;
constexpr unsigned kAskDateAndLongComment = 218;
constexpr unsigned kWarnNameWithoutText = 219;
constexpr unsigned kWarnPrimaryName = 220;
constexpr unsigned kAskDate = 221;
constexpr unsigned kInfoNameEmpty = 6000;
constexpr unsigned kAskRenameSelf = 6001;
constexpr unsigned kInfoNotRenamed = 6002;
constexpr unsigned kAskRenameSpouse = 6004;
constexpr unsigned kAskRenameParent = 6028;
constexpr int kNameChars = 48;
constexpr int kDateChars = 49;
constexpr int kEntryDateChars = 50;
constexpr int kCommentChars = 256;
// Errors inside an addition or a rename that stand for the user declining.
constexpr ErrorCode kErrRefused = kErrValueRefused;

FamilyFile* file_of(const MoreAboutState* s) { return s->pFile != nullptr ? *s->pFile : nullptr; }
// Both record pointers must be set on either kind of page, because the label lookups below read
// the individual and the marriage together.
std::uint32_t ind_of(const MoreAboutState* s) { return *s->pCurInd; }
std::uint32_t mrg_of(const MoreAboutState* s) { return *s->pCurMrg; }
bool marriage_page(const MoreAboutState* s) { return FactsGrid_IsMarriage(s); }
HWND item(const MoreAboutState* s, int id) { return GetDlgItem(s->hwndPage, id); }
// Returns a reference, so the caller can also assign which control of this page kind gets the
// focus back.
int& remembered(MoreAboutState* s) { return s->focusId[static_cast<std::size_t>(s->pageKind)]; }

std::string read(MoreAboutState* s, int id, int chars) {
  std::string text(static_cast<std::size_t>(chars) + 1, '\0');
  HWND control = item(s, id);
  // The size passed includes the terminator, hence chars + 1. A missing control reads as empty
  // text.
  const int n = control != nullptr ? GetWindowText(control, text.data(), chars + 1) : 0;
  text.resize(static_cast<std::size_t>(std::max(0, n)));
  Text_RemoveTabs(text.data());
  // Text_RemoveTabs shortens the text only up to its new terminator, so the string's length must
  // be brought into line. Tabs go before the blanks are trimmed, so "\t John " gives "John".
  text.resize(std::strlen(text.c_str()));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void show(MoreAboutState* s, int id, const char* text) {
  if (HWND control = item(s, id)) {
    // The old value is put back afterwards and not simply 0, so a call made during a refill does
    // not end the refill early.
    const int was = s->refilling;
    s->refilling = 1;
    SetWindowText(control, text);
    // Text set by the program must not look typed, since save_date asks for this flag.
    SendMessage(control, EM_SETMODIFY, 0, 0);
    s->refilling = was;
  }
}

bool equal_ignoring_case(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}

// The page's fact type whose label is the name (without regard to case); 0 when none.
std::uint32_t type_named(MoreAboutState* s, const char* name) {
  FamilyFile* file = file_of(s);
  for (std::uint32_t k = 0; k < s->factTypeCount; ++k) {
    const std::uint32_t type = s->factTypes[k];
    // The end mark can stand in the list and has no label to compare.
    if (type == FIELDCODE_LAST) continue;
    const char* label =
        Fact_LabelText(file, ind_of(s), mrg_of(s), type, kFactLabelForm, 0, 0, 0, 0);
    if (label != nullptr && label[0] != '\0' && equal_ignoring_case(label, name)) return type;
  }
  return 0;
}

bool value_has_line(MoreAboutState* s, const FactRow& row) {
  // The comment of a name row holds the name itself, so it does not count as a line beside the
  // value.
  if (marriage_page(s) || row.factType != IND_NAME) return row.comment[0] != '\0';
  return false;
}

void reload_types(MoreAboutState* s) {
  // The built-in types stay in, together with the user facts of this page's kind only.
  MoreAbout_LoadFactTypes(s, 0, marriage_page(s) ? 0 : 1, marriage_page(s) ? 1 : 0);
}

void refill(MoreAboutState* s) {
  if (marriage_page(s)) {
    MoreAbout_FillFactRowsMarriage(s);
  } else {
    MoreAbout_FillFactRows(s);
  }
}

int ask(MoreAboutState* s, unsigned id, UINT style) {
  // A message box takes the focus from the cell. While this flag is set, save_date, save_comment
  // and add_fact return without doing anything, so that loss of focus cannot start a second save.
  s->promptUp = 1;
  const int answer = MsgBox_StringId(s->hwndPage, id, style);
  s->promptUp = 0;
  return answer;
}

// Deletes the row's value as one step, then shows the grid again.
void delete_value(MoreAboutState* s, int row, int controlId) {
  // Must be worked out before the deletion lowers the row count.
  const bool was_last = row == s->factRowCount - 1;
  MoreAbout_BeginStep(s, kFactOpDelete, false);
  // Holds back MoreAbout_SaveFact until the grid shows the rebuilt rows again.
  s->deletingRow = 1;
  MoreAbout_DeleteRow(s, row);
  MoreAbout_RebuildRows(s);
  s->editPending = 0;
  refill(s);
  s->deletingRow = 0;
  if (s->factRowCount == 0) {
    FactsGrid_Focus(s, FactsGrid_EntryCombo(s));
  } else if (was_last) {
    // Deleting row 4 of rows 0-4 leaves 4 rows, so min(4, 4) - 1 = 3 is the new last row. After a
    // deletion further up, the focus is not moved, and its line shows the row that followed.
    FactsGrid_Focus(s, MoreAbout_ControlOfRow(s, std::min(row, s->factRowCount) - 1));
  }
  (void)controlId;
}

// Stores text into the value's date (parsed by the data layer, which tells the user what it
// cannot read).
int store_date(MoreAboutState* s, int type, int value, const std::string& typed) {
  FamilyFile* file = file_of(s);
  // The data layer writes the text back rewritten, up to a field's full size.
  char text[kFactEntryTextSize] = {};
  std::strncpy(text, typed.c_str(), sizeof text - 1);
  // add_fact takes a non-zero result to mean that a date was stored; save_date ignores the result
  // and reads the date back from the file.
  if (marriage_page(s)) {
    return Mrg_SetFieldFromText(file, mrg_of(s), static_cast<unsigned>(type),
                                static_cast<std::uint16_t>(value), text, s->hwndPage, 1);
  }
  return Ind_SetFieldFromText(file, ind_of(s), static_cast<unsigned>(type),
                              static_cast<std::uint16_t>(value), text, s->hwndPage, 1);
}

void store_line(MoreAboutState* s, int type, int value, const std::string& text) {
  FamilyFile* file = file_of(s);
  char16_t wide[kFactCommentChars + 1] = {};
  WStr_FromNarrowN(text.c_str(), wide, kFactCommentChars);
  // The setters want the code of the fact's text line, not the code of the fact that the row
  // carries.
  const unsigned line = FactsGrid_Part(s, type, kValueTextLine);
  if (marriage_page(s)) {
    Mrg_SetFactLineEx(file, mrg_of(s), line, wide, static_cast<std::uint32_t>(value));
  } else {
    Ind_SetFactLineEx(file, ind_of(s), line, wide, static_cast<std::uint32_t>(value));
  }
}

// Stores a name value and runs the checks that follow a stored name.
void store_name(MoreAboutState* s, int value, std::string text) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  StoredName old{};
  // The old name must be read before the new one is stored, because the warnings below compare
  // with the given names and surname it had.
  Ind_GetNameEx(file, ind, IND_NAME, old.bytes, static_cast<std::uint32_t>(value));
  char given[kNamePartSize] = {};
  char surname[kNamePartSize] = {};
  Name_GetParts(&old, given, nullptr, surname, nullptr);
  char name[kFactEntryTextSize] = {};
  // Cut to 48 characters; the rest of the zeroed buffer ends the text.
  std::strncpy(name, text.c_str(), kNameChars);
  Name_SqueezeBlanks(name);
  // A copy is kept for the surname warning, since storing may rewrite the buffer.
  text = name;
  Ind_SetFieldFromText(file, ind, IND_NAME, static_cast<std::uint16_t>(value), name, s->hwndPage,
                       1);
  s->promptUp = 1;
  // The name checks of the value just stored, before the warnings about the family's names.
  FindError_CheckEntry(s->hwndPage, file, ind, true, false, value, s->titleKeys);
  NameEdit_WarnSpouseSurname(s->hwndPage, file, ind, IND_NAME, text.c_str(), surname, value);
  NameEdit_WarnGivenNames(s->hwndPage, file, ind, IND_NAME, given, value);
  s->promptUp = 0;
}

std::uint32_t citations(MoreAboutState* s, const FactRow& row) {
  return FactsGrid_Citations(s, row.factType, row.valueIndex);
}

// The unlikely-date checks after value `value` of a fact got a date: the individual's after the
// preferred birth or death, both partners' after the preferred marriage.
void check_after_date(MoreAboutState* s, int type, int value) {
  s->promptUp = 1;
  FactSvc_CheckAfterDate(s->hwndPage, file_of(s), marriage_page(s) ? 0 : ind_of(s),
                         marriage_page(s) ? mrg_of(s) : 0, type, value);
  s->promptUp = 0;
}

void save_date(MoreAboutState* s, int controlId, int row_index, FactRow& row) {
  // On the individual's page, names and facts without a date part have nothing to store here.
  if (s->promptUp || !(marriage_page(s) ||
                       (row.factType != IND_NAME &&
                        Field_IsIndFactPart(file_of(s), static_cast<FIELDCODE>(row.factType))))) {
    return;
  }
  FamilyFile* file = file_of(s);
  const std::string text = read(s, controlId, kDateChars);
  char stored[kEntryDateChars + 1] = {};
  DateToString(file, row.date, stored, sizeof stored);
  const bool modified = SendMessage(item(s, controlId), EM_GETMODIFY, 0, 0) != 0;
  // Both conditions are needed to skip the save: a cell that was edited is stored again even if
  // its text now matches the stored date.
  if (!modified && text == stored) return;
  // With the date gone and neither comment nor citation left, the value has no content, so it is
  // deleted in a step of its own.
  if (text.empty() && !value_has_line(s, row) && citations(s, row) == 0) {
    delete_value(s, row_index, controlId);
    return;
  }
  MoreAbout_BeginStep(s, kFactOpChange, false);
  store_date(s, row.factType, row.valueIndex, text);
  check_after_date(s, row.factType, row.valueIndex);
  // The typed text may not have given a date, so the outcome is read from the file and not judged
  // by the text. The comment can still be taken from the row copy, as only the date was written.
  const bool empty_now =
      !value_has_line(s, row) && citations(s, row) == 0 &&
      (marriage_page(s)
           ? Mrg_GetFactDateEx(file, mrg_of(s), row.factType, row.valueIndex) == DateEmpty()
           : Ind_GetFactDateEx(file, ind_of(s), static_cast<unsigned>(row.factType),
                               static_cast<std::uint32_t>(row.valueIndex)) == DateEmpty());
  if (empty_now) {
    // Deleted directly and not through delete_value, so that the change and the deletion stay
    // within the one undo step begun above.
    MoreAbout_DeleteRow(s, row_index);
  }
  MoreAbout_RebuildRows(s);
  refill(s);
}

void save_comment(MoreAboutState* s, int controlId, int row_index, FactRow& row) {
  if (s->promptUp) return;
  const std::string text = read(s, controlId, kCommentChars);
  if (text == row.comment) return;
  const bool marriage = marriage_page(s);
  const bool name_fact = !marriage && row.factType == IND_NAME;
  // Value 0 of the name fact is the primary name. An emptied one is not deleted but goes on to
  // MoreAbout_CheckNameFact, which refuses empty text.
  const bool primary = name_fact && row.valueIndex == 0;
  const bool dated =
      marriage ||
      (!name_fact && Field_IsIndFactPart(file_of(s), static_cast<FIELDCODE>(row.factType)));
  const bool has_date = dated && row.date != DateEmpty();
  if (text.empty() && !has_date && citations(s, row) == 0 && !primary) {
    delete_value(s, row_index, controlId);
    return;
  }
  // The answer is 0 for refused, 1 for go ahead, or kNameChangeConfirmed; values other than the
  // primary name need no check.
  const int agreed = primary ? MoreAbout_CheckNameFact(s, text.c_str()) : 1;
  if (agreed == 0) {
    // After a refusal the rebuild and refill put the stored name back into the cell.
    MoreAbout_RebuildRows(s);
    refill(s);
    return;
  }
  // A confirmed change of the primary name began its own step.
  if (agreed != kNameChangeConfirmed) MoreAbout_BeginStep(s, kFactOpChange, false);
  if (name_fact) {
    store_name(s, row.valueIndex, text);
  } else {
    store_line(s, row.factType, row.valueIndex, text);
  }
  MoreAbout_RebuildRows(s);
  refill(s);
}

// The fact type a new name resolves to, defined as a user fact when new.
std::uint32_t resolve(MoreAboutState* s) {
  // Reads entryName and entryNameNew, so the caller must set both first. The row it appends is
  // temporary and is dropped when the caller rebuilds the rows; the type list is loaded again so
  // that it includes the new type.
  MoreAbout_AppendEntryRow(s);
  reload_types(s);
  return static_cast<std::uint32_t>(s->curFactType);
}

void save_name(MoreAboutState* s, int controlId, int row_index, FactRow& row) {
  FamilyFile* file = file_of(s);
  const bool marriage = marriage_page(s);
  char typed[kFactNameChars + 1] = {};
  std::strncpy(typed, read(s, controlId, kFactNameChars).c_str(), kFactNameChars);
  // A change of case alone is no rename, so the label's own spelling is shown again.
  if (typed[0] != '\0' && equal_ignoring_case(typed, row.name)) {
    show(s, controlId, row.name);
    return;
  }
  FactName_Normalize(typed, marriage);
  std::memcpy(s->prevName, row.name, sizeof s->prevName);
  std::memcpy(s->entryName, typed, sizeof s->entryName);
  const std::uint32_t old_type = static_cast<std::uint32_t>(row.factType);
  s->curFactType = row.factType;
  const std::uint32_t found = typed[0] != '\0' ? type_named(s, typed) : 0;
  // After normalising, the name may turn out to mean the fact the row already has; then there is
  // nothing to change.
  if (found == old_type && typed[0] != '\0') {
    show(s, controlId, s->prevName);
    return;
  }
  const bool primary = !marriage && row.factType == IND_NAME && row.valueIndex == 0;
  // Emptying the name cell means deleting the value, except for the primary name, which gets a
  // warning and its old label back.
  if (typed[0] == '\0') {
    if (primary) {
      s->promptUp = 1;
      MsgBox_Warning(s->hwndPage, kWarnPrimaryName);
      s->promptUp = 0;
      s->editPending = 0;
      show(s, controlId, s->prevName);
      FactsGrid_Focus(s, controlId);
      return;
    }
    delete_value(s, row_index, controlId);
    return;
  }
  // Looks for a conflict with the other kind of fact and for room under the limit before anything
  // is written.
  if (!FactName_CheckKind(s->hwndPage, file, ind_of(s), mrg_of(s), typed, marriage ? 0 : 1,
                          s->factTypeCount)) {
    show(s, controlId, s->prevName);
    return;
  }
  const bool is_new = found == 0;
  if (is_new && FactName_IsReserved(typed)) {
    show(s, controlId, s->prevName);
    return;
  }
  // MoreAbout_AppendEntryRow reads these two fields if the new type has to be defined below.
  s->entryNameNew = is_new ? 1 : 0;
  s->entryFactType = static_cast<std::int32_t>(found);
  if (is_new && FactName_ConfirmOn()) FactName_Box(s->hwndPage, s);
  if (!s->addCancelled && !marriage) {
    if (found == IND_NAME) {
      // A name has no date and holds 48 characters, so turning a fact into a name would lose the
      // date or the end of a long comment. A dated fact with a comment of 60 characters gets
      // kAskDateAndLongComment, the same one without a date kAskLongComment.
      const bool long_comment = std::strlen(row.comment) > static_cast<std::size_t>(kNameChars);
      const bool dated = row.date != DateEmpty();
      if (dated || long_comment) {
        const unsigned question =
            dated && long_comment ? kAskDateAndLongComment : (dated ? kAskDate : kAskLongComment);
        if (ask(s, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) s->addCancelled = 1;
      }
    } else if (primary) {
      // The primary name cannot be turned into another fact; it takes the same way back as a
      // declined question.
      s->promptUp = 1;
      MsgBox_Warning(s->hwndPage, kWarnPrimaryName);
      s->promptUp = 0;
      s->addCancelled = 1;
    }
  }
  if (s->addCancelled) {
    show(s, controlId, s->prevName);
    FactsGrid_Focus(s, remembered(s));
    // Must be reset, because add_fact returns at once while it is set.
    s->addCancelled = 0;
    return;
  }
  ErrorFrame frame;
  // An error raised inside comes back as a code, so a full target fact can be handled below
  // without leaving the page in a half-changed state.
  const ErrorCode code = frame.Run([&] {
    // Only a fact type with an editable label leads to the question whether to rename it
    // everywhere; for other types just this value is moved.
    const bool flag_a = Fact_CustomIsEditable(file, static_cast<FIELDCODE>(old_type)) != 0;
    s->changeAllAnswer = 0;
    if (flag_a) FactChangeName_Box(s->hwndPage, s);
    if (s->changeAllAnswer && is_new && flag_a) {
      // With a new name for all values no value has to move: the type keeps its code and gets
      // another label.
      MoreAbout_BeginStep(s, kFactOpRename, false);
      Fact_CustomSetLabel(file, static_cast<FIELDCODE>(old_type), typed);
      reload_types(s);
    } else if (s->changeAllAnswer) {
      MoreAbout_BeginStep(s, kFactOpRename, false);
      const std::uint32_t target = is_new ? resolve(s) : found;
      s->deletingRow = 1;
      if (marriage) {
        Fact_MrgRetypeAll(file, static_cast<FIELDCODE>(old_type), static_cast<FIELDCODE>(target));
      } else {
        Fact_IndRetypeAll(file, static_cast<FIELDCODE>(old_type), static_cast<FIELDCODE>(target));
      }
      // The old label goes only after its values have moved to the target type, and the type list
      // is then loaded again without it.
      if (flag_a) {
        Fact_CustomRemoveLabel(file, static_cast<FIELDCODE>(old_type));
        reload_types(s);
      }
    } else {
      s->deletingRow = 1;
      MoreAbout_BeginStep(s, kFactOpRename, false);
      // The type is resolved after the step has begun, so undoing the rename also covers a type
      // defined for it.
      const std::uint32_t target = is_new ? resolve(s) : found;
      if (marriage) {
        Fact_MrgChangeType(file, mrg_of(s), static_cast<FIELDCODE>(old_type),
                           static_cast<FIELDCODE>(target),
                           static_cast<std::uint32_t>(row.valueIndex));
      } else {
        Fact_IndChangeType(file, ind_of(s), static_cast<FIELDCODE>(old_type),
                           static_cast<FIELDCODE>(target),
                           static_cast<std::uint32_t>(row.valueIndex));
      }
    }
    MoreAbout_RebuildRows(s);
  });
  // The target has no room for another value: the error is dropped and the old name is shown
  // again.
  if (code == kErrIndFactsFull || code == kErrMrgFactsFull) {
    ErrorClear();
    s->changeAllAnswer = 0;
    // The normal reset further down is not reached on this path, and a flag left set would make
    // MoreAbout_SaveFact ignore later edits.
    s->deletingRow = 0;
    s->addCancelled = 1;
    show(s, controlId, s->prevName);
    return;
  }
  // Other errors are passed on to the enclosing frame.
  if (code != 0) ErrorLongJmp(code);
  s->deletingRow = 0;
  refill(s);
  if (s->factRowCount == 0) FactsGrid_Focus(s, FactsGrid_EntryCombo(s));
}

int add_fact(MoreAboutState* s) {
  const bool marriage = marriage_page(s);
  const int combo = FactsGrid_EntryCombo(s);
  // Keeps an addition from starting inside another one's message box, or again after it was called
  // off.
  if (s->promptUp || s->nameDialogUp || s->addCancelled) return 0;
  const std::string date = read(s, FactsGrid_EntryDate(s), kEntryDateChars);
  const std::string comment = read(s, FactsGrid_EntryComment(s), kCommentChars);
  // Refusals below end this way: the combo is remembered and focused, and 0 tells the caller that
  // nothing was added.
  auto back_to_combo = [&] {
    remembered(s) = combo;
    FactsGrid_Focus(s, combo);
    return 0;
  };
  // An entry without date and comment is added only for the Source command, which sets addingFact
  // because the value is to carry citations.
  if (date.empty() && comment.empty() && !s->addingFact) return back_to_combo();
  if (s->entryName[0] == '\0') {
    std::strncpy(s->entryName, read(s, combo, kFactNameChars).c_str(), kFactNameChars);
  }
  FactName_Normalize(s->entryName, marriage);
  if (s->entryName[0] == '\0') return back_to_combo();
  FamilyFile* file = file_of(s);
  if (!FactName_CheckKind(s->hwndPage, file, ind_of(s), mrg_of(s), s->entryName, marriage ? 0 : 1,
                          s->factTypeCount)) {
    return back_to_combo();
  }
  const bool is_new = MoreAbout_LookupEntryName(s) != 0;
  // A reserved name never becomes a fact type of its own.
  if (is_new && FactName_IsReserved(s->entryName)) {
    s->addCancelled = 1;
    return back_to_combo();
  }
  if (is_new && FactName_ConfirmOn()) FactName_Box(s->hwndPage, s);
  // entryFactType is valid only for a name that was found, so is_new must be ruled out first.
  const bool name_fact = !marriage && !is_new && s->entryFactType == IND_NAME;
  if (!s->addCancelled && name_fact) {
    const bool long_comment = comment.size() > static_cast<std::size_t>(kNameChars);
    if (!date.empty() || long_comment) {
      const unsigned question = !date.empty() && long_comment
                                    ? kAskDateAndLongComment
                                    : (!date.empty() ? kAskDate : kAskLongComment);
      if (ask(s, question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) s->addCancelled = 1;
    }
  }
  if (s->addCancelled) return back_to_combo();
  // Read before the step begins, while the entry row is still as the user left it.
  const bool box = IsDlgButtonChecked(s->hwndPage, FactsGrid_EntryBox(s)) == BST_CHECKED;
  MoreAbout_BeginStep(s, kFactOpAdd, false);
  s->fieldUndoCtl = combo;
  std::memcpy(s->prevName, s->entryName, sizeof s->prevName);
  bool stopped = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Sets curFactType and curValue to the new value's place, which the stores below write to.
    MoreAbout_AppendEntryRow(s);
    const int type = s->curFactType;
    const int value = s->curValue;
    const bool dated =
        marriage || (type != IND_NAME && Field_IsIndFactPart(file, static_cast<FIELDCODE>(type)));
    bool stored = false;
    if (dated && !date.empty()) {
      s->promptUp = 1;
      stored = store_date(s, type, value, date) != 0;
      s->promptUp = 0;
    }
    s->commentLen = static_cast<int>(comment.size());
    if (!comment.empty()) {
      if (name_fact || type == IND_NAME) {
        store_name(s, value, comment);
      } else {
        store_line(s, type, value, comment);
      }
      stored = true;
    }
    if (!stored && !s->addingFact) {
      // Nothing could be stored (a date the data layer refused): nothing is added.
      show(s, FactsGrid_EntryDate(s), "");
      stopped = true;
      return;
    }
    // Value 0 is already the first one, so the box matters only for a later value.
    if (box && value != 0) {
      // A name without text cannot become the preferred name, so the box is cleared and the value
      // stays where it was added.
      if (type == IND_NAME && comment.empty()) {
        s->promptUp = 1;
        MsgBox_Warning(s->hwndPage, kWarnNameWithoutText);
        s->promptUp = 0;
        CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), BST_UNCHECKED);
      } else {
        if (marriage) {
          Fact_MrgMoveToFirst(file, mrg_of(s), static_cast<FIELDCODE>(type),
                              static_cast<std::uint32_t>(value));
        } else {
          Fact_IndMoveToFirst(file, ind_of(s), static_cast<FIELDCODE>(type),
                              static_cast<std::uint32_t>(value));
        }
        // The moved value now stands first. The date check below depends on this index, as does a
        // caller that goes on with the current value.
        s->curValue = 0;
        if (type == IND_NAME && s->hwndContainer != nullptr) {
          SendMessage(s->hwndContainer, kMsgViewRebuild, 0, 0);
        }
      }
    }
    // A dated entry that is now its fact's preferred value is checked as a changed date is.
    if (dated && !date.empty() && s->curValue == 0) check_after_date(s, type, 0);
    s->entryPending = 0;
    if (s->entryNameNew) {
      reload_types(s);
      s->entryNameNew = 0;
    }
    // With addingFact set the Source command rebuilds the rows itself, once its dialog is done.
    if (!s->addingFact) MoreAbout_RebuildRows(s);
  });
  // These codes mean that the fact type was refused or the record is full. They end the addition
  // quietly, and the entry row is not cleared.
  if (code == kErrRefused || code == kErrIndFactsFull || code == kErrMrgFactsFull) {
    ErrorClear();
    s->addCancelled = 1;
    return back_to_combo();
  }
  if (code != 0) ErrorLongJmp(code);
  if (stopped) {
    // The step began for the addition holds nothing; the entry row stays as it was typed.
    s->addCancelled = 1;
    return back_to_combo();
  }
  return 1;
}

}  // namespace

unsigned FactsGrid_Part(MoreAboutState* s, int factType, int valueType) {
  // The name fact has fixed codes: one for its citation list, and the name's own code for any
  // other part asked for.
  if (!marriage_page(s) && factType == IND_NAME) {
    return valueType == kValueCitationList ? IND_NAME_SOURCE : IND_NAME;
  }
  return Field_FactPart(file_of(s), static_cast<FIELDCODE>(factType), valueType);
}

std::uint32_t FactsGrid_Citations(MoreAboutState* s, int factType, int valueIndex) {
  FamilyFile* file = file_of(s);
  const FIELDCODE code = static_cast<FIELDCODE>(FactsGrid_Part(s, factType, kValueCitationList));
  if (marriage_page(s)) {
    return Citation_CountMrg(file, mrg_of(s), code, static_cast<std::uint32_t>(valueIndex),
                             kCitationListGeneral);
  }
  return Citation_CountInd(file, ind_of(s), code, static_cast<std::uint32_t>(valueIndex),
                           kCitationListGeneral);
}

void MoreAbout_SaveFact(MoreAboutState* s, int controlId) {
  // A deletion in progress or an empty grid leaves no row that the control's text could belong to.
  if (s->deletingRow || s->factRowCount == 0 || s->factRows == nullptr) return;
  // These controls do not show a stored fact value, so only the pending mark is dropped.
  if (FactsGrid_IsEntry(s, controlId) || controlId == kMrgRefNum) {
    s->editPending = 0;
    return;
  }
  if (!FactsGrid_IsCell(s, controlId)) return;
  const int row_index = MoreAbout_RowOfControl(s, controlId);
  FactRow* found = FactsGrid_Row(s, row_index);
  if (found == nullptr) return;
  // A copy is needed because the paths below rebuild the rows or append to them, which can leave a
  // pointer into the row array dangling, while they still read the old values.
  FactRow row = *found;
  // A name waiting in the entry row survives the save.
  char entry[kFactNameChars + 1] = {};
  const bool entry_waiting = s->entryPending != 0;
  const int entry_new = s->entryNameNew;
  if (entry_waiting) {
    std::strncpy(entry, read(s, FactsGrid_EntryCombo(s), kFactNameChars).c_str(), kFactNameChars);
    // Both marks are cleared because save_name uses the same entry fields for the name typed into
    // the cell; the waiting name is put back after the switch.
    s->entryNameNew = 0;
    s->entryPending = 0;
  }
  switch (MoreAbout_ColumnOf(s, controlId)) {
    case kColDate:
      save_date(s, controlId, row_index, row);
      break;
    case kColComment:
      save_comment(s, controlId, row_index, row);
      break;
    case kColName:
      save_name(s, controlId, row_index, row);
      break;
    default:
      break;
  }
  s->editPending = 0;
  if (entry_waiting) {
    std::memcpy(s->entryName, entry, sizeof entry);
    s->entryNameNew = entry_new;
    // Shown through show, so the restored text does not count as typed.
    show(s, FactsGrid_EntryCombo(s), entry);
    s->entryPending = 1;
    EnableWindow(item(s, FactsGrid_EntryDate(s)), TRUE);
    EnableWindow(item(s, FactsGrid_EntryComment(s)), TRUE);
  }
}

void MoreAbout_SaveAndCalc(HWND page, MoreAboutState* s, int controlId) {
  // The save must come first, so that the button's action finds the typed text already stored.
  MoreAbout_SaveFact(s, controlId);
  if (HWND button = GetDlgItem(page, kDateCalcButton)) {
    SendMessage(button, WM_LBUTTONUP, 0, 0);
  }
}

// Both names run the same code, which tells the two kinds of page apart by the state.
int MoreAbout_AddFact(MoreAboutState* s) { return add_fact(s); }
int MoreAbout_AddFactMarriage(MoreAboutState* s) { return add_fact(s); }

int FactName_CheckKind(HWND parent, FamilyFile* file, std::uint32_t individual,
                       std::uint32_t marriage, const char* name, int isIndividualPage,
                       std::uint32_t typeCount) {
  // A fact of the other kind whose label may not be edited cannot be used here.
  const FIELDCODE other = isIndividualPage ? Fact_FindCustomMrg(file, name, kValueDate)
                                           : Fact_FindCustomInd(file, name, kValueDate);
  // Both kNoSuchFact and 0 count as not found. The box tells the user why the name cannot be used
  // here.
  if (other != kNoSuchFact && other != 0 && Fact_CustomIsEditable(file, other) == 0) {
    FactMrgOnInd_Box(parent, isIndividualPage, name);
    return 0;
  }
  const FIELDCODE own = isIndividualPage ? Fact_FindCustomInd(file, name, kValueDate)
                                         : Fact_FindCustomMrg(file, name, kValueDate);
  if (own == kNoSuchFact || own == 0) {
    // A name that is not yet a fact type needs room in the type list; an existing one, tested
    // below, needs room for one more value in this record. At the limit the answer is 0 without a
    // message.
    return typeCount >= static_cast<std::uint32_t>(kFactLimit) ? 0 : 1;
  }
  const int values = Fact_ValueCount(file, isIndividualPage ? individual : 0,
                                     isIndividualPage ? 0 : marriage, own);
  return values >= kFactLimit ? 0 : 1;
}

int MoreAbout_LookupEntryName(MoreAboutState* s) {
  // The result is 1 for a new name and 0 for a known one. For a new name entryFactType keeps its
  // old value, so the caller must look at the result before using it.
  const std::uint32_t type = type_named(s, s->entryName);
  if (type == 0) {
    s->entryNameNew = 1;
    return 1;
  }
  s->entryNameNew = 0;
  s->entryFactType = static_cast<std::int32_t>(type);
  FamilyFile* file = file_of(s);
  const char* label = Fact_LabelText(file, ind_of(s), mrg_of(s), type, kFactLabelForm, 0, 0, 0, 0);
  // A known fact takes over its label's spelling, so typing in another case still gives the stored
  // form.
  std::strncpy(s->entryName, label, kFactNameChars);
  s->entryName[kFactNameChars] = '\0';
  // The text goes to the cell being edited if an edit is pending, otherwise to the entry combo.
  show(s, s->editPending ? s->editCtlId : FactsGrid_EntryCombo(s), s->entryName);
  if (!marriage_page(s)) {
    HWND comment = item(s, kIndEntryComment);
    if (comment != nullptr) {
      const bool name = type == IND_NAME;
      FastField_Attach(file, comment, name ? IND_NAME : 25);
      // A name takes 48 characters and another fact's comment 256, so the limit has to follow the
      // fact chosen in the combo.
      SendMessage(comment, EM_LIMITTEXT, name ? kNameChars : kCommentChars, 0);
    }
  }
  return 0;
}

int MoreAbout_EntryFactHasValues(MoreAboutState* s, int isMarriage, int useCompanion) {
  // A new name cannot have values yet. For a known name the lookup also updates the entry fields
  // and the text shown.
  if (MoreAbout_LookupEntryName(s) != 0) return 0;
  int type = s->entryFactType;
  if (useCompanion) type = Fact_CustomPairType(file_of(s), static_cast<FIELDCODE>(type));
  (void)isMarriage;
  return MoreAbout_FactValueCount(s, type) > 0 ? 1 : 0;
}

int MoreAbout_RowIsEmpty(MoreAboutState* s, int currentRow) {
  if (!currentRow) {
    // The entry row has no stored value, so only its typed date and comment count.
    return read(s, FactsGrid_EntryDate(s), kDateChars).empty() &&
                   read(s, FactsGrid_EntryComment(s), kCommentChars).empty()
               ? 1
               : 0;
  }
  const int index = MoreAbout_FindRow(s, s->curFactType, s->curValue);
  const FactRow* row = FactsGrid_Row(s, index);
  // A value without a row is reported as not empty, which keeps the Source command from deleting
  // on this answer.
  if (row == nullptr) return 0;
  return row->date == DateEmpty() && row->comment[0] == '\0' && citations(s, *row) == 0 ? 1 : 0;
}

int MoreAbout_CellIsBlank(MoreAboutState* s, int controlId) {
  if (!FactsGrid_IsCell(s, controlId)) return 0;
  const int column = MoreAbout_ColumnOf(s, controlId);
  // The column is the control's offset within its line, so taking it off gives the line's first
  // id.
  const int base = controlId - column;
  if (!read(s, controlId, kCommentChars).empty()) return 0;
  // An empty name cell is enough by itself; a date or comment cell also needs its partner empty
  // and no citations on the value.
  if (column == kColName) return 1;
  const int other = column == kColDate ? base + kColComment : base + kColDate;
  if (!read(s, other, kCommentChars).empty()) return 0;
  const FactRow* row = FactsGrid_Row(s, MoreAbout_RowOfControl(s, controlId));
  return row == nullptr || citations(s, *row) == 0 ? 1 : 0;
}

void MoreAbout_AppendEntryRow(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  std::uint32_t type = static_cast<std::uint32_t>(s->entryFactType);
  if (s->entryNameNew) {
    type = marriage_page(s) ? Fact_FindOrDefineMrg(file, s->entryName, 1, 1)
                            : Fact_FindOrDefineInd(file, s->entryName, 1, 1);
    // Raised as an error so that add_fact, which runs this in a frame, treats it as a declined
    // addition.
    if (type == 0) ErrorSet(kErrRefused);
    const char* label =
        Fact_LabelText(file, ind_of(s), mrg_of(s), type, kFactLabelForm, 0, 0, 0, 0);
    // The label is read back from the file, so the row carries the name as the new type now shows
    // it.
    std::strncpy(s->entryName, label, kFactNameChars);
    s->entryName[kFactNameChars] = '\0';
  }
  s->curFactType = static_cast<std::int32_t>(type);
  // The count of existing values is the next free index: with values 0 and 1 stored, the new one
  // is 2.
  s->curValue = static_cast<std::int16_t>(MoreAbout_FactValueCount(s, static_cast<int>(type)));
  if (s->factRows == nullptr) s->factRows = new FactRowList;
  FactRow row{};
  std::memcpy(row.name, s->entryName, sizeof row.name);
  row.factType = static_cast<std::int32_t>(type);
  row.valueIndex = s->curValue;
  row.date = DateEmpty();
  // The row goes to the end of the list whatever the sort order; the next rebuild puts it in its
  // place.
  s->factRows->rows.push_back(row);
  s->factRowCount = static_cast<int>(s->factRows->rows.size());
  s->addedRow = s->factRowCount - 1;
}

int MoreAbout_CheckNameFact(MoreAboutState* s, const char* text) {
  FamilyFile* file = file_of(s);
  const std::uint32_t ind = ind_of(s);
  // A primary name may not be empty, so the user is told and the change is refused without a
  // question.
  if (text[0] == '\0') {
    s->promptUp = 1;
    MsgBox_StringId(s->hwndContainer, kInfoNameEmpty, MB_OK | MB_ICONINFORMATION);
    s->promptUp = 0;
    return 0;
  }
  StoredName typed{};
  Name_Parse(&typed, text);
  StoredName stored{};
  Ind_GetName(file, ind, IND_NAME, stored.bytes);
  const char* formatted = Ind_FormatName(file, ind, 0, 0, 0, 0);
  // No question is needed when the names compare as equal, or when the individual has no name to
  // show yet.
  if (Name_Compare(&typed, &stored) == 0 || formatted == nullptr || formatted[0] == '\0') {
    return 1;
  }
  // The question names someone the user knows this individual by.
  std::uint32_t spouse = 0;
  std::uint32_t child = 0;
  const std::uint32_t count = Ind_CountMarriages(file, ind);
  for (std::uint32_t k = 1; k <= count && spouse == 0; ++k) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, k);
    // The marriage shown on the page is passed over. The loop stops at the first spouse found; the
    // first child of a marriage without a spouse is only a fallback. So a child from marriage 1
    // gives way to a spouse from marriage 2.
    if (mrg == 0 || mrg == mrg_of(s)) continue;
    spouse = Mrg_GetSpouseOf(file, ind, mrg);
    if (spouse == 0 && child == 0) child = Mrg_GetChild(file, mrg, 1);
  }
  const std::uint32_t named = spouse != 0 ? spouse : (child != 0 ? child : ind);
  const unsigned question =
      spouse != 0 ? kAskRenameSpouse : (child != 0 ? kAskRenameParent : kAskRenameSelf);
  const std::string who = Ind_FormatName(file, named, 0, 0, 0, 0);
  s->promptUp = 1;
  // No is the default button, so pressing Enter by mistake does not rename anyone.
  const int answer = MsgBox_StringId(s->hwndPage, question,
                                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, text, who.c_str());
  s->promptUp = 0;
  if (answer == IDYES) {
    // The step begins here under its own kind, and the special result tells save_comment not to
    // begin a second one.
    MoreAbout_BeginStep(s, kFactOpPrimaryName, false);
    return kNameChangeConfirmed;
  }
  s->promptUp = 1;
  MsgBox_StringId(s->hwndPage, kInfoNotRenamed, MB_OK | MB_ICONINFORMATION);
  s->promptUp = 0;
  return 0;
}
