// The three small modal dialogs that guard fact names on the facts pages: before a new user fact
// type is made (it can turn itself off through [Preferences] FactNameConfirm), whether a changed
// fact name applies to every value of the fact or only the one edited, and a fact name of the
// wrong kind (a marriage fact on an individual's page, or the reverse). The first two read and
// answer through the page's record: entryName, prevName, addCancelled, changeAllAnswer.
#pragma once

#include "platform/win/dialog.h"
#include "platform/win/types.h"

struct MoreAboutState;

// Ids of the dialogs' message texts and controls.
constexpr int kFactNameMessage = 101;
constexpr int kFactNameDontAsk = 100;
constexpr int kFactChangeMessage = 102;
constexpr int kFactKindMessage = 103;
constexpr int kFactDlgHelpContext = 7501;

// "New Fact Name": OK with the box checked writes FactNameConfirm=false; Cancel (or Escape) sets
// addCancelled. Answers the dialog's result.
INT_PTR FactName_Box(HWND parent, MoreAboutState* state);
// "Change Fact Name": Yes sets changeAllAnswer to 1 (every value), No (the focused button, and
// Escape) to 0 (only this value).
INT_PTR FactChangeName_Box(HWND parent, MoreAboutState* state);
INT_PTR FactChangeName_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The wrong-kind notice about name; only OK closes it.
INT_PTR FactMrgOnInd_Box(HWND parent, int isIndividualPage, const char* name);
// True while FactNameConfirm asks before a new fact name is made.
bool FactName_ConfirmOn();
