// The facts pages' fact-type list and rows, the reserved fact names and fact-name normalising.
#include "app/familypage/facts_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/familypage/more_about.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/family_file.h"
#include "platform/win/nls.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Builds the data behind the facts grid: the list of fact types a page offers, and one row per
// stored value of each type. The type list is loaded into the page state first and its types are
// then passed to the row builders, which clear the caller's row list, read labels, dates and texts
// from the file and sort by date if the preference asks for it. Separate from that path, typed
// fact names are brought into their stored form and compared with a fixed set of reserved names.
// The type list belongs to the page state and is released before a new one is built.
constexpr std::uint32_t kBuiltInInd[] = {
    IND_NAME,    IND_DATE_0,  IND_DATE_1,  IND_DATE_2,  IND_DATE_3,    IND_DATE_4,
    IND_DATE_5,  IND_DATE_6,  IND_DATE_7,  IND_DATE_8,  IND_DATE_9,    IND_DATE_10,
    IND_DATE_11, IND_DATE_12, IND_DATE_13, IND_DATE_14, FIELDCODE_LAST};
constexpr std::uint32_t kBuiltInMrg[] = {MRG_DATE_2, FIELDCODE_LAST};

constexpr unsigned kStringFirstSlotLabel = 12010;  // IND_DATE_2 ... IND_DATE_14: 12010-12022
constexpr int kSlotLabels = 13;
constexpr unsigned kStringFactSuffix = 15710;
constexpr unsigned kStringFamilyFactSuffix = 15711;
constexpr unsigned kReservedOthers[] = {15598, 8543, 8544, 8545, 8547, 8548, 8551, 8556, 8557};
// Each slot label counts twice, with and without a colon: 2 * 13 + 9 = 35.
constexpr std::size_t kReservedCount = 2 * kSlotLabels + std::size(kReservedOthers);
static_assert(kReservedCount == 35);

// Loaded from the string library on first use, kept for the program's life.
const std::array<std::string, kReservedCount>& reserved_names() {
  // The static is filled by one call of the lambda, so the strings are loaded once. Entries 0-12
  // hold the labels with a colon, 13-25 the plain labels and 26-34 the other names.
  static const std::array<std::string, kReservedCount> names = [] {
    std::array<std::string, kReservedCount> out;
    for (int k = 0; k < kSlotLabels; ++k) {
      const std::string label = String_Load(kStringFirstSlotLabel + static_cast<unsigned>(k));
      out[static_cast<std::size_t>(k)] = label + ":";
      out[static_cast<std::size_t>(kSlotLabels + k)] = label;
    }
    for (std::size_t k = 0; k < std::size(kReservedOthers); ++k) {
      out[2 * kSlotLabels + k] = String_Load(kReservedOthers[k]);
    }
    return out;
  }();
  return names;
}

// A null text becomes an empty one, and a text too long for the buffer is cut so that the last
// byte stays a terminator.
void copy_text(char* out, std::size_t size, const char* text) {
  std::strncpy(out, text != nullptr ? text : "", size - 1);
  out[size - 1] = '\0';
}

FactRow make_row(std::uint32_t type, const char* label, int index) {
  // Zeroing the row leaves the comment empty and the preferred mark off, so a builder only sets
  // what the value really has.
  FactRow row{};
  copy_text(row.name, sizeof row.name, label);
  row.factType = static_cast<std::int32_t>(type);
  row.valueIndex = static_cast<std::int16_t>(index);
  row.date = DateEmpty();
  return row;
}

// The setting is read again on each build of the rows, so a change shows at the next rebuild.
bool sorting_by_date() { return Ini_GetInt("Preferences", "FactsPageSort", 0) == 1; }

void sort_rows(std::vector<FactRow>& rows) {
  std::sort(rows.begin(), rows.end(),
            [](const FactRow& a, const FactRow& b) { return FactRow_Compare(a, b) < 0; });
}

// Callers read 0 as equal; a length of -1 means that the text ends at its terminator.
int locale_compare(const char* a, const char* b, DWORD flags) {
  return Locale_StringCompare(Locale_Id(), flags, a, -1, b, -1);
}

}  // namespace

const std::uint32_t* FactList_BuiltInInd() { return kBuiltInInd; }
const std::uint32_t* FactList_BuiltInMrg() { return kBuiltInMrg; }

std::uint32_t MoreAbout_LoadFactTypes(MoreAboutState* state, int noBuiltIns, int withInd,
                                      int withMrg) {
  // The old list goes first, so without an open file the page is left with an empty list and not
  // with a stale one.
  MoreAbout_FreeFactTypes(state);
  FamilyFile* file = state->pFile != nullptr ? *state->pFile : nullptr;
  if (file == nullptr) return 0;
  // A list of just the end mark stands for no built-in types.
  const std::uint32_t none[] = {FIELDCODE_LAST};
  const std::uint32_t* source =
      noBuiltIns ? none : (state->pageKind == kPageMrgFacts ? kBuiltInMrg : kBuiltInInd);
  std::uint32_t count = 0;
  // The list is made whole or not at all: a failure inside leaves nothing behind.
  std::uint32_t* types =
      Fact_BuildSortedTypeList(file, withInd, withMrg, 0, kFactLabelForm, source, &count, 1);
  // Set only once the build has returned. If it fails, the state keeps the null pointer and zero
  // count that the release above left.
  state->factTypes = types;
  state->factTypeCount = count;
  return count;
}

void MoreAbout_FreeFactTypes(MoreAboutState* state) {
  if (state->factTypes != nullptr) {
    // Huge_Free takes the address of a pointer, so it works on a local copy and the state's own
    // fields are cleared below. A second call finds null and frees nothing.
    void* types = state->factTypes;
    Huge_Free(&types);
  }
  state->factTypes = nullptr;
  state->factTypeCount = 0;
}

int MoreAbout_SortFacts(FactRowList* list, FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                        std::uint32_t typeCount, const std::uint32_t* types) {
  const bool by_date = sorting_by_date();
  std::vector<FactRow>& rows = list->rows;
  rows.clear();
  // This sort must come before the reading loop, because the value numbers kept in the rows have
  // to match the order in the file.
  if (DB_GetMode(file) == kModeChanged) Fact_SortIndFacts(file, ind);
  for (std::uint32_t t = 0; t < typeCount; ++t) {
    const std::uint32_t type = types[t];
    if (type == FIELDCODE_LAST) continue;
    const int values = Fact_ValueCount(file, ind, 0, static_cast<FIELDCODE>(type));
    const std::string label = Fact_LabelText(file, ind, mrg, type, kFactLabelForm, 0, 0, 0, 0);
    const bool has_date = Field_IsIndFactPart(file, static_cast<FIELDCODE>(type));
    for (int n = 0; n < values; ++n) {
      FactRow row = make_row(type, label.c_str(), n);
      if (type == IND_NAME) {
        StoredName name{};
        char text[kNamePartSize] = {};
        // A name has no text line of its own, so its row shows the text of name value n as the
        // comment and keeps the empty date.
        Ind_GetNameEx(file, ind, IND_NAME, name.bytes, static_cast<std::uint32_t>(n));
        copy_text(row.comment, sizeof row.comment, Name_GetText(&name, text));
      } else {
        if (has_date) row.date = Ind_GetFactDateEx(file, ind, type, static_cast<std::uint32_t>(n));
        const FIELDCODE line = Field_FactPart(file, static_cast<FIELDCODE>(type), kValueTextLine);
        copy_text(row.comment, sizeof row.comment,
                  Ind_GetFactText(file, ind, line, static_cast<std::uint16_t>(n)));
      }
      row.preferred = n == 0 ? 1 : 0;
      rows.push_back(row);
    }
  }
  // Without the date order the rows stay as they were read: by the type list, then by value index.
  if (by_date) sort_rows(rows);
  return static_cast<int>(rows.size());
}

int MoreAbout_SortFactsMarriage(FactRowList* list, FamilyFile* file, std::uint32_t ind,
                                std::uint32_t mrg, std::uint32_t typeCount,
                                const std::uint32_t* types) {
  const bool by_date = sorting_by_date();
  std::vector<FactRow>& rows = list->rows;
  rows.clear();
  if (DB_GetMode(file) == kModeChanged) Fact_SortMrgFacts(file, mrg);
  for (std::uint32_t t = 0; t < typeCount; ++t) {
    const std::uint32_t type = types[t];
    if (type == FIELDCODE_LAST) continue;
    const FIELDCODE code = static_cast<FIELDCODE>(type);
    const int values = Fact_ValueCount(file, 0, mrg, code);
    const std::string label = Fact_LabelText(file, ind, mrg, type, kFactLabelForm, 0, 0, 0, 0);
    const FIELDCODE pair = Fact_CustomPairType(file, code);
    const bool variant = pair == MRG_DATE_0 || pair == MRG_DATE_1;
    // The values of the first two marriage facts are kept under their base fact: only the
    // variant the marriage's kind (status) picks has its first value preferred.
    const bool chosen = !variant || Field_MrgFactVariant(file, mrg, pair) == code;
    const FIELDCODE line = Field_FactPart(file, code, kValueTextLine);
    for (int n = 0; n < values; ++n) {
      FactRow row = make_row(type, label.c_str(), n);
      row.date = Mrg_GetFactDateEx(file, mrg, type, n);
      copy_text(row.comment, sizeof row.comment,
                Mrg_GetFactText(file, mrg, line, static_cast<std::uint16_t>(n)));
      row.preferred = n == 0 && chosen ? 1 : 0;
      rows.push_back(row);
    }
  }
  if (by_date) sort_rows(rows);
  return static_cast<int>(rows.size());
}

int FactRow_Compare(const FactRow& a, const FactRow& b) {
  if (const int c = DateCompare(a.date, b.date); c != 0) return c;
  if (const int c = locale_compare(a.name, b.name, NORM_IGNORECASE); c != 0) return c;
  if (const int c = locale_compare(a.comment, b.comment, NORM_IGNORECASE); c != 0) return c;
  // Reached only when date, name and comment are equal; the preferred value then goes first, and
  // the value index settles what is left.
  if (a.preferred != b.preferred) return a.preferred ? -1 : 1;
  return a.valueIndex < b.valueIndex ? -1 : (a.valueIndex > b.valueIndex ? 1 : 0);
}

int FactName_IsReserved(const char* name) {
  for (const std::string& reserved : reserved_names()) {
    // Flags of 0 make case count. The callers in the grid pass a name that FactName_Normalize has
    // already rewritten.
    if (locale_compare(name, reserved.c_str(), 0) == 0) return 1;
  }
  return 0;
}

void FactName_Normalize(char* name, bool isMarriage) {
  // The typed text is kept because the lookup and the suffixed form below need it as it was typed,
  // while name is overwritten at the end.
  const std::string typed = name;
  char work[kFactCommentChars + 1] = {};
  copy_text(work, sizeof work,
            FactLabel_Translate(isMarriage ? kLabelListMrg : kLabelListInd, typed.c_str(), 1));
  String_Trim(work);
  if (work[0] != '\0') work[0] = Char_To(work[0], LCMAP_UPPERCASE);
  // A fact never takes the name of another field: such a name gets the fact suffix.
  const FIELDCODE field = Field_LookupName(typed.c_str(), kNameFormTyped);
  // Names that match no field pass, as do the individual's name and field codes 8 to 52. Another
  // match means the name belongs to some other kind of field.
  const bool fact_part = field == 0 || field == IND_NAME || (field >= 8 && field <= 52);
  if (!fact_part) {
    const std::string suffix =
        String_Load(isMarriage ? kStringFamilyFactSuffix : kStringFactSuffix);
    osprintf(work, sizeof work, "%s1 %s2", typed.c_str(), suffix.c_str());
  }
  work[kFactNameChars] = '\0';
  // Trimmed a second time because the cut can leave a blank at the end, for instance when
  // character 25 falls between two words.
  String_Trim(work);
  std::memcpy(name, work, std::strlen(work) + 1);
}

void Text_StripAmpersands(char* text, std::size_t size) {
  // With size 10 and "&File" (5 characters) the allowance is 4. With size 6 it is 0 and the loop
  // does not start; a negative allowance does not count down to 0, so it stops nothing.
  long allowance = static_cast<long>(size) - static_cast<long>(std::strlen(text)) - 1;
  char* p = text;
  while (allowance != 0 && *p != '\0') {
    if (*p == '&') {
      // The move includes the terminator, and the step below then passes the character that moved
      // up. So in "A&&B" the first mark goes and the second stays.
      std::memmove(p, p + 1, std::strlen(p + 1) + 1);
      --allowance;
      // A mark at the very end leaves p on the terminator, and one more step would run past the
      // text.
      if (*p == '\0') break;
    }
    ++p;
  }
}

void Text_RemoveTabs(char* text) {
  // Works in place: out never gets ahead of in, so no character is overwritten before it is read.
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != '\t') *out++ = *in;
  }
  *out = '\0';
}
