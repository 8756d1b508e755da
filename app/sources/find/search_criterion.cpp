// The folding map, the start of a search and the criterion setters.
#include <cstring>

#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/sources/find/search_internal.h"
#include "app/store/page_pool.h"
#include "platform/win/code_page.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"

namespace {

// One state serves the whole process. The folding maps outlive a search, while the file, the
// criterion, its count and lastFound are reset by Search_Begin.
SearchState g_state;

bool IsSeparator(char c) { return (Char_TypeLC(c, Locale_Id()) & (C1_SPACE | C1_PUNCT)) != 0; }

// The typed text folded and widened: what the 16-bit tests compare.
void FoldTyped(const SearchState& s, const char* text, std::size_t n, char16_t* out) {
  // The cast keeps bytes from 0x80 up from becoming negative indexes. out needs room for n + 1
  // units, because the end mark follows the text.
  for (std::size_t i = 0; i < n; ++i) out[i] = s.fold16[static_cast<unsigned char>(text[i])];
  out[n] = 0;
}

// The word list of the search text: separators (blanks and punctuation in the user's locale)
// split it; 116 past eight words and 115 for none, except for the all-text search, which keeps
// the first eight and may have none.
void BuildWords(SearchState& s, unsigned field, const char* lowered) {
  SearchCriterion& c = s.criterion;
  const bool all_text = field == SRCH_TEXT_ALL;
  const std::size_t n = std::strlen(lowered);
  std::size_t i = 0;
  while (i < n) {
    if (IsSeparator(lowered[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && !IsSeparator(lowered[end])) ++end;
    // The count is tested before a slot is taken, so k stays within 0 to 7. "Smith, John" arrives
    // here as "smith, john" and gives the words "smith" (length 5) and "john" (length 4).
    if (c.wordCount == kSearchMaxWords) {
      if (all_text) break;
      Error(kErrSearchTooManyWords, 0);
    }
    const int k = c.wordCount++;
    FoldTyped(s, lowered + i, end - i, c.words[k]);
    c.wordLength[k] = static_cast<std::uint16_t>(end - i);
    i = end;
  }
  if (c.wordCount == 0 && !all_text) Error(kErrSearchNoWord, 0);
}

// Each setter starts from an empty criterion: a setter called again without Search_Begin (a
// second search over the first one's marks) keeps nothing of the first.
SearchCriterion& Fresh() {
  g_state.criterion = SearchCriterion{};
  // The count stays 0 until Search_StoreCriterion, the last step of each setter. A setter left
  // early through error 115 or 116 therefore leaves no criterion in force, and Search_FindNext
  // answers 0.
  g_state.criterionCount = 0;
  return g_state.criterion;
}

// "Is not" keeps the value and sets negated: with op 1 and value 2, a record holding 2 fails and
// one holding 0 matches.
void SetChoice(unsigned field, unsigned op, unsigned value) {
  Fresh().choice = value;
  Search_StoreCriterion(field, op == kSearchOpNot ? 1 : 0, op);
}

}  // namespace

SearchState& Search_State() { return g_state; }
const SearchCriterion& Search_Criterion() { return g_state.criterion; }
FamilyFile* Search_File() { return g_state.searchFile; }

void Search_InitCharMap(FamilyFile*) {
  SearchState& s = g_state;
  char map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<char>(i);
  map[13] = ' ';
  // The length is given as 256 because map[0] is NUL, so the table cannot be treated as a
  // NUL-terminated string.
  Locale_StringMap(Locale_Id(), LCMAP_LOWERCASE, map, 256, map, 256);
  std::memcpy(s.foldMap, map, sizeof map);
  char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  WCHAR wide[256] = {};
  MultiByteToWideChar(CP_ACP, 0, bytes, 256, wide, 256);
  // Each byte is folded first and widened second: in Windows-1252, Œ is 0x8C, folds to 0x9C and
  // widens to U+0153.
  for (int i = 0; i < 256; ++i) s.fold16[i] = static_cast<char16_t>(wide[s.foldMap[i]]);
  s.highCount = 0;
  // fold16 must be complete before this loop reads it. The row has 32 bytes, as many as high has
  // entries, so the list cannot overflow.
  for (int b = 0x80; b < 0xA0; ++b) {
    if (wide[b] >= 256) s.high[s.highCount++] = {static_cast<char16_t>(wide[b]), s.fold16[b]};
  }
  s.mapReady = true;
}

void Search_EnsureCharMap() {
  if (!g_state.mapReady) Search_InitCharMap(nullptr);
}

void Search_Begin(FamilyFile* file) {
  Search_EnsureCharMap();
  g_state.searchFile = file;
  g_state.criterion = SearchCriterion{};
  g_state.criterionCount = 0;
  g_state.lastFound = 0;
  if (file != nullptr) Ind_ClearAllMarks(file);
}

void Search_StoreCriterion(unsigned field, unsigned negated, unsigned op) {
  SearchCriterion& c = g_state.criterion;
  c.fieldCode = field;
  c.factCode = field == SRCH_DATES_ALL || field == SRCH_TEXT_ALL ? 0 : field;
  c.negated = negated;
  c.op = op;
  ++g_state.criterionCount;
}

void Search_SetFlag(FamilyFile*, unsigned field, unsigned op, unsigned value) {
  // The flag tests compare with 0 or 1, so only the low bit of the value may be kept.
  SetChoice(field, op, value & 1u);
}

void Search_SetDate(FamilyFile*, unsigned field, unsigned op, PackedDate date, unsigned op2,
                    PackedDate date2) {
  SearchCriterion& c = Fresh();
  c.date = date;
  c.op2 = op2;
  c.date2 = date2;
  Search_StoreCriterion(field, op == kSearchOpNot || op == kSearchOpNotEmpty ? 1 : 0, op);
}

void Search_SetNumber(FamilyFile*, unsigned field, unsigned op, float lower, unsigned op2,
                      float upper) {
  SearchCriterion& c = Fresh();
  c.lower = lower;
  c.op2 = op2;
  c.upper = upper;
  // For a range from 160 to 170, op2 5 ("<") keeps 170 out and op2 4 ("<=") lets it in.
  c.upperExclusive = op2 == kSearchOpBefore ? 0xFFFF : 0;
  Search_StoreCriterion(field, op == kSearchOpNot ? 1 : 0, op);
}

void Search_SetParentage(unsigned field, unsigned op, unsigned value) {
  SetChoice(field, op, value);
}
void Search_SetImportStatus(unsigned field, unsigned op, unsigned value) {
  SetChoice(field, op, value);
}
void Search_SetMarriageKind(unsigned field, unsigned op, unsigned value) {
  SetChoice(field, op, value);
}
void Search_SetMarriageStatus(unsigned field, unsigned op, unsigned value) {
  SetChoice(field, op, value);
}
void Search_SetObjectType(unsigned field, unsigned op, unsigned value) {
  SetChoice(field, op, value);
}
void Search_SetSex(unsigned field, unsigned op, unsigned value) { SetChoice(field, op, value); }

void Search_SetText(FamilyFile* file, unsigned field, unsigned op, const char* text) {
  Search_EnsureCharMap();
  SearchState& s = g_state;
  SearchCriterion& c = Fresh();
  if (op == kSearchOpContains) {
    // The typed text, lower-cased through the same map as the records.
    char lowered[kSearchTextChars + 1] = {};
    std::size_t n = 0;
    // At most 80 characters are taken into 81 zeroed cells, so the text stays terminated and the
    // copy of n + 1 bytes below includes its end mark.
    for (; text != nullptr && text[n] != '\0' && n < kSearchTextChars; ++n) {
      lowered[n] = static_cast<char>(s.foldMap[static_cast<unsigned char>(text[n])]);
    }
    const bool name = Field_GetValueType(file, field) == kValuePersonalName;
    if (!name) {
      std::memcpy(c.value, lowered, n + 1);
      c.textLength = static_cast<std::uint16_t>(n);
      // A pattern of n characters can start at 12 - n places in an 11-character reference number:
      // 7 places for n = 5. The test on n keeps the subtraction from wrapping for longer texts.
      c.refNumStarts = n > 12 ? 0 : static_cast<std::uint16_t>(12 - n);
      FoldTyped(s, lowered, n, c.pattern);
    }
    // The all-text search needs both forms: the word list for names and the pattern for the other
    // texts.
    if (name || field == SRCH_TEXT_ALL) BuildWords(s, field, lowered);
  }
  Search_StoreCriterion(field, 0, op);
}

void Search_SetNoValue(unsigned field) {
  Fresh();
  Search_StoreCriterion(field, 0, kSearchOpEqual);
}
