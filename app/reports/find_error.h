// Find Error: a scan of the individuals of the family file with the check engine's name checks
// and unlikely-date checks, stopping at each problem to show it in the Data Error dialog, where
// the user corrects the values by hand or with AutoFix, or ticks Ignore error to accept the
// problem for that individual. The Find Error command (Edit > Find Error) asks which problems to
// look for first. The same machinery checks one individual right after data entry: the Family
// Page (and the other editing roads) hand it the individual just stored, and when the file's
// preferences ask for the check and a problem is found, the dialog offers OK and Cancel.
#pragma once

#include <cstdint>

#include "platform/win/dialog.h"
#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct NameKeyContext;

constexpr int kFindErrorTextSize = 257;

// The scan state, owned by the caller, zeroed before use (FindErrorState{}).
struct FindErrorState {
  std::uint32_t kind = 0;    // the data error kind of the problem found (0 none; 11-22 dates)
  std::uint32_t single = 0;  // 1: the scan covers one individual only
  char texts[4][kFindErrorTextSize] = {};  // shown in the dialog's value fields
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t related = 0;   // the parent of a parent check
  std::uint32_t marriage = 0;  // of a marriage check
  PackedDate firstDate = 0;
  PackedDate secondDate = 0;
  std::uint16_t stage = 0;  // 0 names, 1 dates, 2 and 3 passing
  std::uint16_t index = 0;  // position within the stage's list
  std::uint32_t checkNames = 0;
  std::uint32_t checkDates = 0;
  std::int16_t nameValue = 0;
  // The titles key set the whole-name checks read; made by the caller (FindError_Next makes one
  // for the call when it is null).
  const NameKeyContext* context = nullptr;
  // AutoFix's proposal: the name as it would make it, and the title or also-known-as name.
  char proposals[2][kFindErrorTextSize] = {};
  std::uint16_t foundCode = 0;  // the check whose problem set the kind
};

// Data error kinds: 1-10 name kinds, 11-22 date kinds.
constexpr std::uint32_t kDataErrorFirstDateKind = 11;
constexpr std::uint32_t kDataErrorLastDateKind = 22;
// The dialog layout of a kind: 1 one value, 2 two, 3 a name and two dates, 4 the individual, a
// date, the parent and a date; 0 for no kind.
int DataError_Layout(std::uint32_t kind);
// The kind a name check's problem is shown as (0: not shown).
std::uint32_t DataError_NameKind(std::uint16_t code, std::uint16_t problem);

// Binds the state to the file; the stage starts at 0, or 1 (2) when the individual is marked to
// have its name (and date) errors ignored.
void FindError_Init(FamilyFile* file, FindErrorState* state);
// Checks the individual the caller put in the state, with the data-entry preferences deciding
// whether names and dates are checked; a problem found is shown in the Data Error dialog owned
// by window (after an undo step when start_undo). 1 when the user ended with Cancel, else 0.
int FindError_Next(HWND window, FamilyFile* file, FindErrorState* state, bool start_undo);
// Runs the checks from the state's position to the next problem (kind set) or the end (0).
std::uint32_t FindError_Scan(FindErrorState* state);
void FindError_Reset(FindErrorState* state);
// The check right after data entry: the name checks of name value name_value (when names) and the
// unlikely-date checks (when dates) of one individual, as far as the file's preferences ask for
// them, with a problem shown in the Data Error dialog owned by owner (OK and Cancel). Any
// correction joins the caller's undo step. 1 when the user ended with Cancel, else 0. The name
// checks recognise titles by `titles`, the caller's titles list (null: one made for the call).
int FindError_CheckEntry(HWND owner, FamilyFile* file, std::uint32_t individual, bool names,
                         bool dates, int name_value = 0, const NameKeyContext* titles = nullptr);

// The Find Error command: the options dialog (GVXDLGFINDERROR), then the scan of the file from
// its first individual with the Data Error dialog on each problem. 0 when the options dialog was
// cancelled, else 1. The view (when given) shows the record of each problem and is rebuilt after
// each correction.
int DataErrDlg_Run(HWND frame, FamilyFile* file, HWND view = nullptr);

// The dialogs' procedures (templates GVXDLGDATAERROR and GVXDLGFINDERROR).
INT_PTR DataErrDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR FindErrorDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
