// The facts pages' lists: the fact types the entry combo offers and the rows of the grid, one per
// stored fact value, in the order the grid shows them; the reserved names that never become
// fact types; a typed fact name turned into the form that is stored and looked up; and two small
// text operations other parts of the program use on labels.
//
// Rows follow the fact-type list (labels in natural order, two types of one fact by code) and,
// within a fact, ascending value index. With [Preferences] FactsPageSort=1 they are ordered by
// date, then name, comment, the preferred value and value index (FactRow_Compare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wrapper/date_packed.h"

struct FamilyFile;
struct MoreAboutState;

// A fact name is at most 25 characters wherever it is typed, shown or stored.
constexpr int kFactNameChars = 25;
constexpr int kFactCommentChars = 257;
// The label form the facts pages show, sort and look names up by ("Birth", "Occupation").
constexpr int kFactLabelForm = 2;

// One fact value of the individual or marriage shown.
struct FactRow {
  char name[kFactNameChars + 1];        // the fact's label, the same for every value
  std::int32_t factType;                // the code of the fact's date part (IND_NAME for names)
  std::int16_t valueIndex;              // 0 first
  PackedDate date;                      // the empty date when the fact has no date part
  char comment[kFactCommentChars + 1];  // the line text; for a name, the name's text
  std::int32_t preferred;               // shown first in charts and reports
};

// The row array a page (or another caller) owns.
struct FactRowList {
  std::vector<FactRow> rows;
};

// The built-in fact types of each page, each list ended by FIELDCODE_LAST.
const std::uint32_t* FactList_BuiltInInd();
const std::uint32_t* FactList_BuiltInMrg();

// Frees the page's fact-type list and builds it again: the page's built-in list (unless
// noBuiltIns) with the user facts of the individual (withInd) or marriage (withMrg) kind, sorted
// by label without repeats. Returns the count. A failure frees the partial list and passes on.
std::uint32_t MoreAbout_LoadFactTypes(MoreAboutState* state, int noBuiltIns, int withInd,
                                      int withMrg);
// Frees the page's fact-type list.
void MoreAbout_FreeFactTypes(MoreAboutState* state);

// Builds the rows of the individual (of the marriage) from typeCount types into rows (its old
// contents dropped) and answers their number.
int MoreAbout_SortFacts(FactRowList* rows, FamilyFile* file, std::uint32_t individual,
                        std::uint32_t marriage, std::uint32_t typeCount,
                        const std::uint32_t* types);
int MoreAbout_SortFactsMarriage(FactRowList* rows, FamilyFile* file, std::uint32_t individual,
                                std::uint32_t marriage, std::uint32_t typeCount,
                                const std::uint32_t* types);
// The date order of two rows: negative when a sorts first.
int FactRow_Compare(const FactRow& a, const FactRow& b);

// 1 when the name is one of the 35 reserved fact names (compared with case).
int FactName_IsReserved(const char* name);
// Rewrites a typed fact name in place (name holds at least kFactNameChars + 1 bytes) into its
// stored form: the stored wording of a built-in label, first letter upper case, a field name
// that is not a fact's given the fact suffix, at most 25 characters, trimmed.
void FactName_Normalize(char* name, bool isMarriage);

// Removes accelerator marks ("&&" leaves one "&") while the text's room in size bytes allows:
// one mark per spare byte; a text of size - 1 characters keeps its marks, a longer one loses
// every mark.
void Text_StripAmpersands(char* text, std::size_t size);
// Removes every tab of the text.
void Text_RemoveTabs(char* text);
