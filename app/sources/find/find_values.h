// The find dialogs' values turned into the engine's one criterion (search.h). A dialog keeps
// what the user chose in the criteria block of its SearchContext: the field, the typed value
// (text, category or name) and the indexes of its choice lists. Before every search
// FindDlg_BuildCriterion reads them: dates and numbers get their operators and ranges from the
// typed text, are checked, and the date is written back in a canonical form ("> 1 Jan 1850",
// "1800 .. < 1900"); texts take "=" (the field is empty) and "!=" (not empty) and otherwise
// search for what was typed.
//
// Operators typed in front of a date or number: "<=", "<", ">=", ">"; a range is two values
// joined by ".." (the first may carry ">=" or ">", the second "<=" or "<"; without one they mean
// ">=" and "<="). A date typed as before or after a date ("bef 1850") searches with "<" or ">"
// on the plain date and may not carry an operator of its own. Heights and weights are typed in
// the file's units and compared in stored units.
//
// Refusals show one message and set no criterion: 4279 for an empty value, 4278 for one that
// cannot be read, the dialog kind's not-found message (4280, 4281 for Find Picture/Object) for a
// range whose first value lies after its second. Errors the engine raises while the text tables
// are built (115 no word, 116 more than eight words) are shown by the error road and refuse the
// value too.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/types.h"
#include "wrapper/date_packed.h"

struct FamilyFile;

// Dialog kinds.
constexpr std::uint32_t kFindKindIndividual = 0;
constexpr std::uint32_t kFindKindObject = 1;
constexpr std::uint32_t kFindKindAdd = 2;
constexpr std::uint32_t kFindKindAddOther = 3;
constexpr std::uint32_t kFindKindNone = 4;

// Value controls of the dialogs.
constexpr int kFindValueEdit = 1005;
constexpr int kFindNameEdit = 1006;
constexpr int kFindCategoryCombo = 1009;

// Messages (string ids).
constexpr unsigned kMsgFindUnreadable = 4278;
constexpr unsigned kMsgFindEmpty = 4279;
constexpr unsigned kMsgFindNoIndividual = 4280;
constexpr unsigned kMsgFindNoObject = 4281;

constexpr int kFindTextChars = 80;
constexpr int kFindNameChars = 48;

// The criteria block: saved and restored as a whole by the dialogs.
struct SearchCriteria {
  std::uint32_t state = 0;  // 0 no search yet, 1 searching, 2 finished
  std::uint32_t position = 0;
  std::uint32_t current = 0;
  std::uint32_t count = 0;
  std::uint16_t listIndex = 0;
  std::uint32_t fieldCode = 1;  // IND_NAME
  char text[kFindTextChars + 1] = {};
  char category[kFindTextChars + 1] = {};
  char nameText[kFindNameChars + 1] = {};
  PackedDate lastDate = 0;
  // The choice lists' indexes (a negated entry past the plain ones).
  std::uint16_t yesNo = 0;
  std::uint16_t prefYesNo = 0;
  std::uint16_t parentage = 0;
  std::uint16_t marriageKind = 1;
  std::uint16_t marriageStatus = 0;
  std::uint16_t objectType = 2;
  std::uint16_t sex = 0;
  std::uint16_t importStatus = 0;
};

// The state of one find dialog, kept in the frame's file state.
struct SearchContext {
  std::uint16_t magic = 313;
  std::uint16_t magic2 = 0x4946;
  HWND dialog = nullptr;
  std::uint32_t kind = kFindKindNone;
  FamilyFile* file = nullptr;
  HWND owner = nullptr;
  std::uint32_t active = 0;
  std::uint32_t shown = 0;
  std::uint32_t nextRequested = 0;
  std::uint16_t busy = 0;
  std::vector<std::uint32_t> fieldList;
  std::uint32_t scopeInd = 0;
  std::uint32_t scopeMrg = 0;
  SearchCriteria criteria;
  SearchCriteria* savedCriteria = nullptr;
  std::int16_t valueControl = -1;
};

// Sets the criterion from the context's values: 1 when set, 0 when the value was refused (its
// message shown, the focus on the value control).
int FindDlg_BuildCriterion(SearchContext* context);
// Read the date (number) value of the field from text, set the criterion and, for a date,
// rewrite text in the canonical form: 1, or 0 after the refusal's message. text holds
// kFindTextChars + 1 characters.
int FindDlg_ParseDate(SearchContext* context, char* text, unsigned field);
int FindDlg_ParseNumber(SearchContext* context, char* text, unsigned field);
