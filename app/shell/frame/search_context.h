// The state of the find dialogs (Find Individual, Find Picture/Object, Add Individuals) that each
// frame keeps in its file state: which dialog runs, the window it belongs to, whether the user
// has it open and whether the current view allows it, and the criteria block (the field, the
// value typed or chosen and the position among the matches) that outlives the dialog window.
// The find tools (app/sources/find and its dialogs) own every value; the shell only holds it.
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
