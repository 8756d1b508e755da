// Typing on the Family Page: storing a field when it loses the focus (or when a command or the
// frame needs it stored), creating the husband, wife or child and the marriage that links them
// from what is typed, dropping a fact whose date and place were both emptied, the page's copies
// that let Undo and Redo bring back the couple shown, in-field Undo of the typing; and the
// page's moves that go with editing: scrolling the children, siblings, showing an individual or
// a marriage at a field.
#pragma once

#include <cstdint>

#include "app/familypage/fpage.h"

struct FamilyFile;

// Undo operation codes of the page's steps.
constexpr int kFpOpSettle = 0;
constexpr int kFpOpTyping = 2;  // the typing in a field, as the Undo item names it
constexpr int kFpOpNewSpouse = 12;
constexpr int kFpOpNewHusband = 13;
constexpr int kFpOpNewWife = 14;
constexpr int kFpOpNewChild = 15;
constexpr int kFpOpOtherParents = 55;

// The open file of the page's document (null: none), and the `who` of a control id.
FamilyFile* FamPage_File(const FamPageState* record);
int FamPage_WhoOf(int id);

// Stores the field `id` (its edit control `edit`, null: the page's own): 1 when it was stored or
// had nothing to store, 0 when storing was refused or failed.
int FamPage_SaveField(FamPageState* record, HWND edit, int id, bool interactive);
// True when a person just created on the page brings the submission hint: the individuals in use
// are a non-zero multiple of 100 and [Options] OMSSubmitHint is on.
bool FamPage_SubmitHintDue(FamilyFile* file);
// Stores the current field; what the frame asks before it acts (2024).
int FamPage_SaveCurrent(FamPageState* record, bool interactive);
// Ends the typing: with only_after_undo, only when the file was just undone, redone or is in
// maintenance; otherwise the record is copied for Undo. begin_step starts the file's step `op`.
int FamPage_EndEdit(FamPageState* record, int op, bool only_after_undo, bool begin_step);
// The Undo command of the page (120).
void FamPage_Undo(FamPageState* record);
// Swaps the typed text of the field being edited with what it held before.
void FamPage_UndoTyping(FamPageState* record);
// Deletes value 0 of the fact of an emptied date or place field whose other part is empty and
// has no citation: 1 when it dealt with the field (deleted, or the user kept the fact).
int FamPage_DropEmptyFact(FamPageState* record, int id, std::uint32_t code,
                          std::uint32_t individual, std::uint32_t marriage);
// 1 when the field holds nothing or only blanks (which it then empties).
int FamPage_FieldIsBlank(HWND page, int id);
// Attaches the partners shown and the lone child to the marriage shown.
void FamPage_SettleLinks(FamPageState* record);
// A new individual for the current slot (2094); 0 when no field is current.
std::uint32_t FamPage_NewForFocus(FamPageState* record);
// A change notification of field `id` (typing).
void FamPage_OnFieldChange(FamPageState* record, int id);
// The marriage status box's selection changed.
void FamPage_OnStatusChange(FamPageState* record);

// ---- Moves (fpage_nav.cpp).

// Scrolls the children rows by a key (0: to `position`); see the keys below. 1 when the move
// was made (or, without do_it, could be made).
int FamPage_ScrollChildren(FamPageState* record, int key, bool do_it, int position, bool store);
// A key for the page (down: key down): 1 when the page used it.
int FamPage_OnKey(HWND page, int key, bool down);
// The children's scroll bar.
void FamPage_OnScrollBar(FamPageState* record, int code, int position);
// Next (forward) or previous sibling of the husband or wife; elsewhere the children scroll.
void FamPage_Sibling(FamPageState* record, bool forward);
// Shows an individual (2033) or a marriage (2034 husband's side, 2035 wife's) at a field code.
void FamPage_GoToIndividual(FamPageState* record, std::uint32_t code, std::uint32_t individual);
void FamPage_GoToMarriage(FamPageState* record, std::uint32_t code, std::uint32_t marriage,
                          bool wife_side);
// Other Spouses for the husband or wife shown; Other Parents for a child (fpage_relations.cpp).
void FamPage_OtherSpouses(FamPageState* record, std::uint32_t person);
void FamPage_OtherParents(FamPageState* record, std::uint32_t child);
// A history entry of the page for Back and Forward.
void FamPage_PushHistory(FamPageState* record, std::uint32_t individual, std::uint32_t marriage);

// ---- Checks around storing a name (name_checks.cpp).

// True when the edit's text may be stored into field `id` of the individual: a changed name of
// an existing person is confirmed by the user, who is shown one of its relatives.
bool FamPage_ConfirmNameChange(FamPageState* record, int id, std::uint32_t individual, HWND edit,
                               bool interactive);
// After a name was stored: warns when the new surname is a spouse's surname. The answer of the
// warning, else the individual's marriage count.
int NameEdit_WarnSpouseSurname(HWND window, FamilyFile* file, std::uint32_t individual,
                               std::uint32_t code, const char* new_text, const char* old_surname,
                               int name_number);
// After a name was stored: warns when the given names changed and begin with a listed word.
void NameEdit_WarnGivenNames(HWND window, FamilyFile* file, std::uint32_t individual,
                             std::uint32_t code, const char* old_given, int name_number);
