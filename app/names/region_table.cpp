/*
 * Translates region codes to table rows and back. A code is its row's index plus one, so looking
 * up a code takes only a range check and a subtraction. Looking up text reduces it to a plain form
 * and compares that with both strings of the rows in turn. The rows are constant static data, so
 * returned pointers stay valid.
 */
#include "app/names/region_table.h"

#include <cctype>
#include <string>

namespace {

// Position is the code: DC at index 7 is code 8. Inserting or reordering a row renumbers those
// after it.
constexpr RegionState kStates[kRegionStateLast] = {
    {"AK", "Alaska"},         {"AL", "Alabama"},
    {"AR", "Arkansas"},       {"AZ", "Arizona"},
    {"CA", "California"},     {"CO", "Colorado"},
    {"CT", "Connecticut"},    {"DC", "District of Columbia"},
    {"DE", "Delaware"},       {"FL", "Florida"},
    {"GA", "Georgia"},        {"GU", "Guam"},
    {"HI", "Hawaii"},         {"IA", "Iowa"},
    {"ID", "Idaho"},          {"IL", "Illinois"},
    {"IN", "Indiana"},        {"KS", "Kansas"},
    {"KY", "Kentucky"},       {"LA", "Louisiana"},
    {"MA", "Massachusetts"},  {"MD", "Maryland"},
    {"ME", "Maine"},          {"MI", "Michigan"},
    {"MN", "Minnesota"},      {"MO", "Missouri"},
    {"MS", "Mississippi"},    {"MT", "Montana"},
    {"NC", "North Carolina"}, {"ND", "North Dakota"},
    {"NE", "Nebraska"},       {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},
    {"NV", "Nevada"},         {"NY", "New York"},
    {"OH", "Ohio"},           {"OK", "Oklahoma"},
    {"OR", "Oregon"},         {"PA", "Pennsylvania"},
    {"PR", "Puerto Rico"},    {"RI", "Rhode Island"},
    {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"},      {"TX", "Texas"},
    {"UT", "Utah"},           {"VA", "Virginia"},
    {"VI", "Virgin Islands"}, {"VT", "Vermont"},
    {"WA", "Washington"},     {"WI", "Wisconsin"},
    {"WV", "West Virginia"},  {"WY", "Wyoming"}};

// Lower case, dots dropped, blank runs as one blank, no blanks at the ends.
std::string Plain(const char* text) {
  std::string out;
  bool blank = false;
  for (const char* p = text; *p != 0; ++p) {
    const char c = *p;
    if (c == '.') continue;
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written before the next kept character, so leading and
      // trailing ones vanish: " N.  Dakota " gives "n dakota".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

const RegionState* Region_State(int code) {
  if (code < kRegionStateFirst || code > kRegionStateLast) return nullptr;
  return &kStates[code - kRegionStateFirst];
}

int Region_StateCode(const char* text) {
  if (text == nullptr) return 0;
  const std::string wanted = Plain(text);
  if (wanted.empty()) return 0;
  for (int code = kRegionStateFirst; code <= kRegionStateLast; ++code) {
    const RegionState& s = kStates[code - kRegionStateFirst];
    // The row's strings take the same plain form, so "N.Y." and "NY" both compare as "ny".
    if (wanted == Plain(s.postal) || wanted == Plain(s.name)) return code;
  }
  return 0;
}
