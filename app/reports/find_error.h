// Find Error's scan of an individual's dates and the Data Error dialog that shows the problem it
// finds, for the check right after data entry: the Family Page (and the other editing roads)
// hand it the individual just stored, and when the file's preferences ask for unlikely dates to
// be checked and a problem is found, the dialog shows the dates concerned for correction, with
// OK and Cancel.
#pragma once

#include <cstdint>

#include "platform/win/dialog.h"
#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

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
};

// Data error kinds of the date checks.
constexpr std::uint32_t kDataErrorFirstDateKind = 11;
constexpr std::uint32_t kDataErrorLastDateKind = 22;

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

// The dialog's procedure (template GVXDLGDATAERROR).
INT_PTR DataErrDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
