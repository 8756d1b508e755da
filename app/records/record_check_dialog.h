// The file checker's two dialogs and the auto file fixer.
//
// "GVXDlgCheck" (Family File Checker) and "GVXDlgCheckAFF" (with the File Fixer) share one
// layout: the list of findings (item 100, under the headings "#", "Test #" and "Error
// Description"), the total (102), Start (101), OK and Cancel. Start empties the list, shows
// "Checking...", runs the checker and shows "Done" or "No errors" and "Total Errors: n"; when the
// list ran out of room its second line says how many findings it does not show. The fixer
// dialog's runs are repair runs; when one logged findings it offers to try to fix them, runs
// again and then the auto fixer.
//
// The auto fixer reads the journal of the last repair run: the individuals that passed (and
// those whose check raised an error) are copied into a new family file, and the others, with
// those whose check raised an error, are listed by number and name in a problem list
// ("%ld|%s\n", "Unidentified" for a name that cannot be read). The user names both files in the
// "DBOpen" dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct CheckContext;
struct FamilyFile;

constexpr unsigned kStringFixerList = 4433;
constexpr unsigned kStringFixerNewFile = 4434;
constexpr unsigned kStringFixerNoProblems = 4435;
constexpr unsigned kStringFixerNoList = 4437;
constexpr int kCheckFileNameEdit = 201;
constexpr int kStringFixerCopyLabel = 237;

// The dialogs' results: 1 for OK, 0 for Cancel.
int Check_RunDialog(HWND owner, FamilyFile* file);
int Check_RunFixerDialog(HWND owner, FamilyFile* file);

// The room of the dialogs' list (tests lower it; kCheckListCapacity otherwise).
void Check_SetDialogListCapacity(std::uint32_t capacity);

// The fixer after a repair run of the context. Errors of level 5 or below end it quietly.
void Check_AutoFix(CheckContext* context);

// The "DBOpen" dialog: the caption, the edit prefilled with *answer; OK copies the edit (at most
// 600 characters) into *answer and answers true, Cancel leaves it and answers false.
bool Check_AskFileName(HWND owner, const char* caption, std::string* answer);
