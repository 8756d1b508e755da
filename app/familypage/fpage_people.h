// The People menu's structure edits on the Family Page: adding an unrelated individual, inserting,
// moving and sorting children, detaching a child or a spouse; and the small routines they share
// (who is on the page, dropping an emptied marriage, the focus after a removal).
//
// Every command acts on the person of the current field and the couple shown, asks before it
// changes anything, puts its changes into one undo step of the file (begun through
// FamPage_EndEdit, so that Undo brings the page back as well) and leaves the page on a sensible
// couple. While the random-edit self-test runs (`randomEditRunning`) nothing is shown and every
// question counts as Yes.
#pragma once

#include <cstdint>

#include "app/familypage/fpage.h"

struct FamilyFile;

// Undo operation codes of the commands.
constexpr int kFpOpDeleteIndividual = 4;
constexpr int kFpOpDetachChild = 6;
constexpr int kFpOpDetachSpouse = 8;
constexpr int kFpOpInsertChild = 9;
constexpr int kFpOpMoveChild = 10;
constexpr int kFpOpSortChildren = 11;

// A family holds at most this many children, an individual this many marriages or parent
// families.
constexpr std::uint32_t kFamLinkLimit = 99;

// ---- Shared routines.

// The people shown: the husband, the wife, and the marriage's children (without a marriage, the
// lone child).
std::uint16_t FamPage_PersonCount(const FamPageState* record);
bool FamPage_HasSeveralPersons(const FamPageState* record);
// The husband, else the wife, else the lone child.
std::uint32_t FamPage_FirstPerson(const FamPageState* record);
// The person of the current field: the husband's or wife's fields, a child row's child; none on
// the marriage's fields.
std::uint32_t FamPage_FocusedPerson(const FamPageState* record);
// Deletes marriage m, which a command emptied, and moves the file's and the document's current
// marriage off it.
void FamPage_DropMarriage(FamilyFile* file, FamPageState* record, std::uint32_t m);
// After individual x was deleted or merged away: the page forgets it as the last one stored and,
// when it was the file's current individual, someone shown (else the first of the name index)
// takes that place.
void FamPage_AfterRemoval(FamilyFile* file, FamPageState* record, std::uint32_t x,
                          std::uint32_t previous_current);
// When the current field was greyed by a removal, the focus goes to the nearest name field.
void FamPage_RefocusAfterRemoval(FamPageState* record);
// True when marriage m, about to disappear with at most two members (children counted when
// asked, else counted as one), holds data the user would lose: a date, a place, citations, a
// kind other than the default, more than the bare record or many attachments.
bool Mrg_HoldsData(FamilyFile* file, std::uint32_t m, bool count_children);

// ---- The commands.

void FamPage_AddUnrelated(FamPageState* record);      // 250
void FamPage_InsertChild(FamPageState* record);       // 251
void FamPage_MoveChild(FamPageState* record);         // 252, two steps
void FamPage_DeleteIndividual(FamPageState* record);  // 253
void FamPage_SortChildren(FamPageState* record);      // 255
void FamPage_DetachChild(FamPageState* record);       // 260
void FamPage_DetachSpouse(FamPageState* record);      // 261
// Attach Child and Attach Spouse (fpage_attach.cpp): an individual picked in the Index of
// Individuals becomes a child (with the brothers and sisters when the user wants) or a spouse of
// the couple shown, after the checks that keep the file consistent: nobody becomes an ancestor
// of himself, no family or individual passes its limit of 99, no link is made twice.
void FamPage_AttachChild(FamPageState* record);  // 262
// The checks of the two commands on the individual picked, before any question: true when it
// may not become a child (a parent shown, an ancestor of one, a child already, 99 parent
// families) or a spouse (the partner shown, a descendant of a child shown, 99 marriages) of the
// couple shown. The pedigree walk's 427 passes to the caller.
bool FamPage_ChildRefused(const FamPageState* record, std::uint32_t k);
bool FamPage_SpouseRefused(const FamPageState* record, std::uint32_t s);
void FamPage_AttachSpouse(FamPageState* record);  // 263

// ---- The page's commands and menus (fpage_commands.cpp).

// True when the page takes a menu or accelerator command before the frame looks at it.
bool FamPage_TakesCommand(const FamPageState* record, int command);
// A menu or accelerator command handed to the page.
void FamPage_MenuCommand(FamPageState* record, HWND page, int command);
// Cut, Copy, Paste, Delete (121, 122, 123, 650) on the current field while it has the keyboard
// focus, and 651, which selects its whole text.
void FamPage_EditCommand(FamPageState* record, HWND page, int command);
// The historical-context help of the field in focus (command 361): the event of its fact for the
// person it belongs to.
void FamPage_HistoryHelp(HWND page, FamPageState* record);
// The right-click menu of an edit field at a point of the page's client area: the edit commands,
// the main menu's Copy submenu, select all and the historical context; the chosen command goes
// to the main window, which hands it back to the page. Elsewhere no menu.
void FamPage_ContextMenu(HWND page, POINT point);
// The states of a popup of the main menu while the page is the active view.
void FamPage_OnInitMenu(FamPageState* record, HMENU popup);
// The page's current object: the first picture or object in the scrapbook of the current
// individual (FamPage_CurrentPerson), the one that person's scrapbook opens on; 0 when the
// scrapbook is empty. The Picture/Object menu names it and its verbs act on it.
std::uint32_t FamPage_CurrentObject(FamPageState* record);
