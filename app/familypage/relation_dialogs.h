// The four small dialogs that choose among an individual's marriages and parent families and
// shape new ones (resources/gvx/relation_dialogs.rc):
//   - Other Spouses (OtherSpouse_Dialog): go to, or copy to, one of the individual's marriages,
//     mark one as preferred, or ask for a new spouse;
//   - Other Parents (OtherParents_Dialog): choose one of the parent families, mark one as
//     preferred, or ask for new parents;
//   - New Parents (NewParents_Dialog, opened from Other Parents): two new parents, or a new
//     father or mother beside one that stays, with the relations to them;
//   - Set Relationship (SetRelParents_Dialog): a child's relations to a family's father and
//     mother.
// Each runs on a request record that begins with its size and a two-letter magic word; the
// dialog keeps the record in its record slot and writes its answer there. Only the two list
// dialogs change data, and only on OK or Create, inside the undo step they begin; creating the
// new spouse or parents is the caller's.
//
// An individual may hold at most 99 marriages and 99 parent families as the program makes them,
// but a file from elsewhere may hold more: the running numbers of unnamed rows are kept for the
// first 99 rows only, and rows past them show no number.
#pragma once

#include <cstdint>

#include "app/records/family_links.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr int kRelMaxFamilies = 99;

// Parent relation codes in the two orders a combo box offers them.
struct RelCodeList {
  const std::int32_t* codes;
  std::uint16_t count;
};
extern const RelCodeList kRelCodesWithNatural;     // 1, 2, 3, 0, 4, 5, 6
extern const RelCodeList kRelCodesWithoutNatural;  // 2, 3, 0, 4, 5, 6

// Results of the list dialogs.
constexpr std::int32_t kRelNothingChosen = 0;
constexpr std::int32_t kRelOtherChosen = 1;
constexpr std::int32_t kRelCreateNew = 2;

// Undo operations.
constexpr int kUndoOpOtherSpouse = 12;
constexpr int kUndoOpOtherParents = 55;

// Controls.
constexpr int kOtherSpouseList = 1005;
constexpr int kOtherSpousePreferred = 1006;
constexpr int kOtherSpouseCreate = 1007;
constexpr int kOtherSpouseMakeText = 1008;
constexpr int kOtherSpouseMakePreferred = 1009;
constexpr int kOtherParentsList = 1004;
constexpr int kOtherParentsFather = 1005;
constexpr int kOtherParentsMother = 1006;
constexpr int kOtherParentsCreate = 1007;
constexpr int kOtherParentsMakeText = 1008;
constexpr int kOtherParentsMakePreferred = 1009;
constexpr int kOtherParentsPreferredLabel = 1011;
constexpr int kNewParentsTwoNew = 1031;
constexpr int kNewParentsAnotherFather = 1032;
constexpr int kNewParentsAnotherMother = 1033;
constexpr int kNewParentsGroup = 1034;
constexpr int kNewParentsFatherLabel = 1035;
constexpr int kNewParentsFatherCombo = 1036;
constexpr int kNewParentsFatherFixed = 1037;
constexpr int kNewParentsMotherLabel = 1038;
constexpr int kNewParentsMotherCombo = 1039;
constexpr int kNewParentsMotherFixed = 1040;
constexpr int kSetRelHeader = 1063;
constexpr int kSetRelFatherLabel = 1064;
constexpr int kSetRelFatherCombo = 1066;
constexpr int kSetRelMotherLabel = 1067;
constexpr int kSetRelMotherCombo = 1069;

// Outside strings.
constexpr unsigned kStringRelUnnamedSpouse = 4220;  // "%d": the running number
constexpr unsigned kStringRelPreferredSpouse = 4217;
constexpr unsigned kStringRelOtherSpouses = 4218;  // caption, with the name
constexpr unsigned kStringRelPreferredMark = 4219;
constexpr unsigned kStringRelUnnamedParents = 4318;  // "%d"
constexpr unsigned kStringRelBothParents = 4319;     // wife, her relation, husband, his
constexpr unsigned kStringRelOneParent = 4320;       // the parent, the relation
constexpr unsigned kStringRelNoParentName = 4321;
constexpr unsigned kStringRelHeaderSiblings = 4322;
constexpr unsigned kStringRelHeader = 4323;
constexpr unsigned kStringRelParentRow = 4324;
constexpr unsigned kStringRelNoParent = 4325;
constexpr unsigned kStringRelPreferredFather = 4327;
constexpr unsigned kStringRelPreferredMother = 4328;

struct OtherSpouseRequest {
  std::uint16_t size = 0;
  std::uint16_t magic = 0;
  HWND hwndDialog = nullptr;
  std::int32_t allowCreate = 0;
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t marriage = 0;
  std::int32_t readOnly = 0;
  HBRUSH brushNormal = nullptr;
  HBRUSH brushSelected = nullptr;
  HBRUSH stockBrush = nullptr;
  COLORREF colorNormal = 0;
  COLORREF colorNormalText = 0;
  COLORREF colorSelected = 0;
  COLORREF colorSelectedText = 0;
  std::uint16_t marriageCount = 0;
  std::uint16_t preferred = 0;
  std::int32_t ksVariant = 0;
  std::uint8_t unnamedNumber[kRelMaxFamilies] = {};
  std::int32_t result = 0;
};
constexpr std::uint16_t kOtherSpouseMagic = 0x534F;

struct OtherParentsRequest {
  std::uint16_t size = 0;
  std::uint16_t magic = 0;
  HWND hwndDialog = nullptr;
  std::int32_t allowCreate = 0;
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t parents = 0;
  std::int32_t fatherRel = 0;
  std::int32_t motherRel = 0;
  std::uint16_t initialRow = 0;
  std::int32_t readOnly = 0;
  std::uint32_t keptFamily = 0;
  std::int32_t keepFather = 0;
  std::int32_t keepMother = 0;
  HBRUSH brushNormal = nullptr;
  HBRUSH brushSelected = nullptr;
  HBRUSH stockBrush = nullptr;
  COLORREF colorNormal = 0;
  COLORREF colorNormalText = 0;
  COLORREF colorSelected = 0;
  COLORREF colorSelectedText = 0;
  std::uint16_t parentCount = 0;
  std::uint16_t preferred = 0;
  std::uint8_t unnamedNumber[kRelMaxFamilies] = {};
  std::int32_t result = 0;
};
constexpr std::uint16_t kOtherParentsMagic = 0x504F;

struct NewParentsRequest {
  std::uint16_t size = 0;
  std::uint16_t magic = 0;
  HWND hwndDialog = nullptr;
  std::int32_t keepFather = 0;
  std::int32_t keepMother = 0;
  std::int32_t fatherRelByChoice[3] = {};
  std::int32_t motherRelByChoice[3] = {};
  std::int32_t fatherMayBeNatural = 0;
  std::int32_t motherMayBeNatural = 0;
  std::int32_t allowAnotherFather = 0;
  std::int32_t allowAnotherMother = 0;
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t family = 0;
  const std::int32_t* fatherCodes = nullptr;
  const std::int32_t* motherCodes = nullptr;
  std::uint16_t fatherCodeCount = 0;
  std::uint16_t motherCodeCount = 0;
  std::int32_t choice = 0;  // 0 two new parents, 1 another father, 2 another mother
  const char* caption = nullptr;
};
constexpr std::uint16_t kNewParentsMagic = 0x504E;

struct SetRelParentsRequest {
  std::uint16_t size = 0;
  std::uint16_t magic = 0;
  HWND hwndDialog = nullptr;
  FamilyFile* file = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t family = 0;
  std::uint8_t relation = 0;  // the link's relation byte, in and out
  std::int32_t withSiblings = 0;
  const std::int32_t* fatherCodes = nullptr;
  const std::int32_t* motherCodes = nullptr;
  std::uint16_t fatherCodeCount = 0;
  std::uint16_t motherCodeCount = 0;
};
constexpr std::uint16_t kSetRelParentsMagic = 0x5053;

// Without allowCreate and with at most one marriage no dialog opens: marriage becomes that
// marriage (or 0) and the answer is 1. Otherwise the request's result, with marriage the chosen
// one.
std::int32_t OtherSpouse_Dialog(FamilyFile* file, std::uint32_t individual, std::uint32_t* marriage,
                                int allowCreate, HWND parentWindow, int readOnly, int ksVariant);
// The request's result; link (when given) gets the chosen family and the relation codes in its
// relation byte (other bits kept); the three outs (when given) the kept family and sides.
std::int32_t OtherParents_Dialog(FamilyFile* file, std::uint32_t individual,
                                 std::uint16_t initialRow, ParentLink* link,
                                 std::uint32_t* keptFamily, std::int32_t* keepFather,
                                 std::int32_t* keepMother, int allowCreate, HWND parentWindow,
                                 int readOnly);
// 1 OK, 0 Cancel; the outs get the sides kept and the relation codes of the final choice.
std::int16_t NewParents_Dialog(FamilyFile* file, std::uint32_t individual, std::uint32_t family,
                               std::int32_t* keepFather, std::int32_t* keepMother,
                               std::int32_t* fatherRel, std::int32_t* motherRel,
                               int allowAnotherFather, int allowAnotherMother, const char* caption,
                               HWND parentWindow);
// The dialog's end code; on a non-zero one the link gets the family and the relation byte.
std::int32_t SetRelParents_Dialog(HWND parentWindow, FamilyFile* file, std::uint32_t individual,
                                  ParentLink* link, int withSiblings);

INT_PTR OtherSpouse_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR OtherParents_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR NewParents_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SetRelParents_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The running numbers of the rows without a spouse (without both parents): `blank` tells, per
// row from 1 to count, whether it is such a row. Only the first 99 rows are numbered.
void Rel_NumberUnnamed(std::uint32_t count, bool (*blank)(void* context, std::uint32_t row),
                       void* context, std::uint8_t (&numbers)[kRelMaxFamilies]);
// The code list a relation combo offers.
const RelCodeList& Rel_CodesFor(bool may_be_natural);
