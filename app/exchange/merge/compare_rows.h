// The rows of the comparison of two individuals, apart from their windows: which rows a pair
// gets and in what order, where each choice starts, the texts each side shows, and the choice
// lists the rows give the record merge. The dialog (compare_dialogs.cpp) adds the windows.
//
// Side 0 is the left column (B, the individual merged away), side 1 the right (A, who stays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/exchange/merge/fact_pairing.h"
#include "platform/win/types.h"

struct FamilyFile;

enum MergeRowKind : std::uint8_t {
  kRowSeparator = 0,
  kRowChoice = 1,     // a built-in field of the individuals
  kRowInfo = 2,       // both values are kept
  kRowParent = 3,     // sub 0 father, 1 mother; code the parent pair number
  kRowMrgChoice = 4,  // a built-in field of two marriages with the same spouse
  kRowMrgInfo = 5,    // a user-defined fact of those marriages, or their heading
};

// Pseudo codes: rows that show a spouse's name rather than a field.
constexpr std::uint32_t kCodeOtherMarriage = 339;
constexpr std::uint32_t kCodeSharedSpouse = 340;
constexpr std::uint32_t kCodeSourceFile = 338;
inline bool MergeRow_IsPseudo(std::uint32_t code) { return code >= 338 && code <= 357; }
// Separator styles (the code of a separator row).
constexpr std::uint32_t kSeparatorValues = 0;  // across the value columns
constexpr std::uint32_t kSeparatorFull = 1;    // across the whole area

struct MergeRow {
  std::uint8_t kind = 0;
  std::uint8_t sub = 0;
  std::uint8_t highlight = 0;
  std::uint8_t choice = 0;  // choice rows: 0 the left value survives, 1 the right one
  std::uint32_t code = 0;
  std::uint16_t value_index = 0;
  std::uint32_t composite = 0;
  std::uint16_t offset = 0;
  std::uint32_t left_record = 0;
  std::uint32_t right_record = 0;
  HWND label_window = nullptr;
  HWND left_window = nullptr;
  HWND right_window = nullptr;
  std::uint16_t label_height = 0;
  std::uint16_t left_height = 0;
  std::uint16_t right_height = 0;
  std::uint16_t lines = 1;
  std::uint32_t active = 0;
};

// A pair of marriages with the same spouse and nothing differing: merged with an empty list.
struct MergePlainMarriages {
  std::uint32_t left = 0;
  std::uint32_t right = 0;
};

struct MergeRowSet {
  std::vector<MergeRow> rows;
  std::vector<MergePlainMarriages> plain;
};

// Sorts a difference list (ended by code 0) by label, each field's values by value index, then
// puts the built-in fields before the user-defined facts.
void MergeDlg_SortDifferences(FamilyFile* file, FactPair* list);

// Every row of the pair (b merged away, a kept), with each choice where it starts.
MergeRowSet MergeDlg_BuildRows(FamilyFile* file, std::uint32_t b, std::uint32_t a);

// The label text and the value text of one side of a row, as the dialog shows them.
std::string MergeDlg_RowLabel(FamilyFile* file, const MergeRow& row, bool first_of_code);
std::string MergeDlg_RowText(FamilyFile* file, std::uint32_t b, std::uint32_t a,
                             const MergeRow& row, int side);

// The choice list of the individual's rows (kinds 1 and 2), or of the marriage rows from
// `begin` that carry the same two marriages (kinds 4 and 5; *end receives where they stop):
// the chosen left values and the kept information rows, ended by code 0.
std::vector<FactPair> MergeDlg_IndChoices(const std::vector<MergeRow>& rows);
std::vector<FactPair> MergeDlg_MrgChoices(const std::vector<MergeRow>& rows, std::size_t begin,
                                          std::size_t* end);
