// The Date Calculator: a small modal dialog that relates the date of an event, the age at that
// event (years, months, days) and the birth date; given any two it computes the third. It opens
// from the main window's menu, the Family Page, the facts pages and the dialog library's
// services, and may be pre-filled from one individual or marriage of the open family file.
//
// Dialog GVXDlgDateCalculator (resources/gvx/date_calculator.rc): event date 1001 with its
// weekday label 1000 and Copy 1005; age edits 2000 years, 2001 months, 2002 days with Copy 2005;
// birth date 3001 with weekday label 3000 and Copy 3005; Calculate 4000, Clear 4001, Close 4002,
// Help 7500, a hidden cancel button 2 and the status line 4003. With all three fields filled,
// GVXDlgDateCalcWhichField asks which one to compute (10000 event date, 10001 age, 10002 birth).
#pragma once

#include <cstdint>

#include "app/familypage/interval.h"
#include "platform/win/dialog.h"
#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

constexpr std::uint16_t kDateCalcMagic = 0x4344;

// The dialog's controls.
constexpr int kDateCalcEventLabel = 1000;
constexpr int kDateCalcEvent = 1001;
constexpr int kDateCalcEventCopy = 1005;
constexpr int kDateCalcYears = 2000;
constexpr int kDateCalcMonths = 2001;
constexpr int kDateCalcDays = 2002;
constexpr int kDateCalcAgeCopy = 2005;
constexpr int kDateCalcBirthLabel = 3000;
constexpr int kDateCalcBirth = 3001;
constexpr int kDateCalcBirthCopy = 3005;
constexpr int kDateCalcCalculate = 4000;
constexpr int kDateCalcClear = 4001;
constexpr int kDateCalcClose = 4002;
constexpr int kDateCalcStatus = 4003;
constexpr int kDateCalcWhichEvent = 10000;
constexpr int kDateCalcWhichAge = 10001;
constexpr int kDateCalcWhichBirth = 10002;
// Posted to the dialog when a date field lost the focus: wParam the field's id.
constexpr UINT kMsgDateCalcParse = 2209;

// Outside strings and messages.
constexpr unsigned kStringDateCalcBirthIncomplete = 93401;
constexpr unsigned kStringDateCalcEventIncomplete = 93402;
constexpr unsigned kStringDateCalcNoCompleteDate = 93403;
constexpr unsigned kStringDateCalcReady = 93412;
constexpr unsigned kStringDateCalcCrossCheck = 93413;
constexpr unsigned kMsgDateCalcBirthAfterEvent = 27871;
constexpr unsigned kMsgDateCalcTwoFields = 27872;
constexpr unsigned kMsgDateCalcIncomplete = 27874;
constexpr unsigned kMsgDateCalcOutOfRange = 27875;

struct DateCalcRequest {
  std::uint16_t magic = 0;
  HWND hwnd = nullptr;
  FamilyFile* const* pFile = nullptr;  // the main window's family-file field
  std::uint32_t record = 0;            // individual or marriage to pre-fill from; 0 none
  std::int32_t isMarriage = 0;
  std::uint32_t eventField = 0;
  std::uint32_t birthField = 0;
  std::uint16_t eventIndex = 0;
  std::uint16_t birthIndex = 0;
  PackedDate eventDate = 0;
  PackedDate birthDate = 0;
  Interval age;
  std::uint32_t calcPending = 0;
};

// Opens the calculator over parent with the main window's document; the dialog's result (1
// Close, 0 Escape).
int DateCalc_Run(HWND parent, std::uint32_t record, bool isMarriage, unsigned birthField,
                 unsigned eventField, unsigned birthIndex, unsigned eventIndex);
// The same over a given family-file field (tests, and callers with a document of their own).
int DateCalc_RunWith(HWND parent, FamilyFile* const* file, std::uint32_t record, bool isMarriage,
                     unsigned birthField, unsigned eventField, unsigned birthIndex,
                     unsigned eventIndex);
INT_PTR DateCalc_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
