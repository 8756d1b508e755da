// The Family Page's control table: one row per control id 100 to 216, built once from the
// husband's block (the wife's repeats it 29 ids further on), the marriage's block and the child
// row pattern (the four rows ten ids apart).
#include <array>

#include "app/familypage/fpage.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "wrapper/string_res.h"

namespace {

// Maps a control id to what the page needs to know about it: stored field, owner, control kind,
// text limit, citation mark and help id. The table is built on first use and then shared by every
// caller, so a help id set later shows through pointers already handed out. Burial rows carry no
// code of their own; FamPage_FieldCode looks theirs up in the family file and caches them until
// FamPage_ResetFieldCodes.
constexpr unsigned kStringBurialLabel = 18506;

// Which part of the burial fact a row shows: 1 the date, 2 the place, 0 none.
int burial_part(int id) {
  // The ids follow from put_person: the third event block starts at base + 23, so 123 for the
  // husband and 152 for the wife. The multiple mark goes with the date, the citation mark with the
  // place.
  switch (id) {
    case 124:
    case 128:
    case 153:
    case 157:
      return 1;
    case 126:
    case 127:
    case 155:
    case 156:
      return 2;
    default:
      return 0;
  }
}

using Table = std::array<FamPageControl, kFamPageRows>;

// The id is turned into an index without a range check, so it must lie within the table. A mark of
// -1 means the field has no citation mark.
void put(Table& t, int id, std::uint32_t code, int who, std::uint32_t kind, std::uint32_t limit = 0,
         int mark = -1, int help = 0) {
  t[static_cast<std::size_t>(id - kFamPageFirstId)] = FamPageControl{
      static_cast<std::uint32_t>(id),  code, who, kind, limit, static_cast<std::int16_t>(mark),
      static_cast<std::uint16_t>(help)};
}

void put_person(Table& t, int base, int who) {
  const bool wife = who == kWhoWife;
  put(t, base + 0, 0, who, kFpLabel, 0, -1, 117);
  put(t, base + 1, IND_NAME, who, kFpEdit, 48, base + 2, wife ? 119 : 118);
  put(t, base + 2, IND_NAME, who, kFpCitation);
  put(t, base + 3, IND_NAME, who, kFpMultiple);
  put(t, base + 4, 0, who, kFpStar);
  put(t, base + 5, 0, who, kFpLabel);
  put(t, base + 6, 0, who, kFpButton, 0, -1, wife ? 103 : 100);
  put(t, base + 7, 0, who, kFpLabel);
  put(t, base + 8, 0, who, kFpButton, 0, -1, wife ? 105 : 102);
  put(t, base + 9, 0, who, kFpLabel);
  put(t, base + 10, 0, who, kFpButton, 0, -1, wife ? 104 : 101);
  // Birth, death and burial: caption, date, place-part caption, place, citation, multiple.
  const std::uint32_t dates[] = {IND_DATE_0, IND_DATE_1, 0};
  // The zero in the burial slot is a placeholder, since that fact's codes depend on the file.
  const std::uint32_t places[] = {IND_LINE_0, IND_LINE_1, 0};
  for (int k = 0; k < 3; ++k) {
    // For the wife's death, 129 + 11 + 6 gives 146, so its date is 147 and its place 149.
    const int b = base + 11 + 6 * k;
    put(t, b, 0, who, kFpLabel);
    // Date and place name the same citation control, b + 4.
    put(t, b + 1, dates[k], who, kFpEdit, 49, b + 4, 120);
    put(t, b + 2, 0, who, kFpLabel, 0, -1, 117);
    put(t, b + 3, places[k], who, kFpEdit, 256, b + 4, 121);
    put(t, b + 4, places[k], who, kFpCitation);
    put(t, b + 5, dates[k], who, kFpMultiple);
  }
}

// An id left out would keep a zeroed row, whose markId of 0 does not read as "no mark"; hence even
// the unused ids 213 and b + 3 get one.
Table build_table() {
  Table t{};
  put_person(t, 100, kWhoHusband);
  put_person(t, 129, kWhoWife);
  put(t, 158, 0, kWhoMarriage, kFpLabel, 0, -1, 117);
  put(t, 159, MRG_DATE_0, kWhoMarriage, kFpEdit, 49, 166, 120);
  put(t, 160, 0, kWhoMarriage, kFpLabel);
  put(t, 161, 0, kWhoMarriage, kFpButton, 0, -1, 114);
  put(t, 162, 0, kWhoMarriage, kFpLabel);
  put(t, 163, 0, kWhoMarriage, kFpButton, 0, -1, 115);
  put(t, 164, 0, kWhoMarriage, kFpLabel);
  put(t, 165, MRG_LINE_0, kWhoMarriage, kFpEdit, 256, 166, 121);
  put(t, 166, MRG_LINE_0, kWhoMarriage, kFpCitation);
  put(t, 167, MRG_DATE_0, kWhoMarriage, kFpMultiple);
  put(t, 168, 0, kWhoMarriage, kFpLabel);
  put(t, 169, MRG_KIND, kWhoMarriage, kFpCombo, 0, -1, 122);
  for (int r = 0; r < 4; ++r) {
    // The third row starts at 190, so its citation marks are 194 and 198.
    const int b = 170 + 10 * r;
    const int who = kWhoChildRow1 + r;
    put(t, b, IND_NAME, who, kFpEdit, 48, b + 8, 118);
    put(t, b + 1, IND_SEX, who, kFpEdit, 1);
    put(t, b + 2, IND_DATE_0, who, kFpEdit, 49, b + 4, 120);
    put(t, b + 3, 0, who, kFpNoControl);
    put(t, b + 4, IND_DATE_0, who, kFpCitation);
    put(t, b + 5, 0, who, kFpStar);
    put(t, b + 6, 0, who, kFpButton, 0, -1, 112);
    put(t, b + 7, 0, who, kFpButton, 0, -1, 113);
    put(t, b + 8, IND_NAME, who, kFpCitation);
    put(t, b + 9, 0, who, kFpLabel);
  }
  for (int id : {210, 211, 212, 214}) put(t, id, 0, kWhoChildrenHeader, kFpLabel);
  put(t, 213, 0, kWhoChildrenHeader, kFpNoControl);
  put(t, 215, 0, kWhoChildrenHeader, kFpScroll);
  put(t, 216, 0, kWhoTabs, kFpTabs);
  return t;
}

Table& table() {
  static Table t = build_table();
  return t;
}

// The burial fact's two codes as last looked up (0: not yet, or the file has none).
std::uint32_t burial_codes[3] = {0, 0, 0};

}  // namespace

const FamPageControl* FamPage_Control(int id) {
  if (id < kFamPageFirstId || id > kFamPageLastId) return nullptr;
  return &table()[static_cast<std::size_t>(id - kFamPageFirstId)];
}

std::uint32_t FamPage_FieldCode(FamilyFile* file, int id) {
  const FamPageControl* row = FamPage_Control(id);
  if (row == nullptr) return 0;
  // Husband and wife share the cached codes: 124 and 153 both use slot 1.
  const int part = burial_part(id);
  if (part == 0) return row->fieldCode;
  if (burial_codes[part] == 0 && file != nullptr) {
    const FIELDCODE code = Fact_FindCustomInd(file, String_Load(kStringBurialLabel),
                                              part == 1 ? kValueDate : kValueTextLine);
    // A miss is stored as 0, so the next call searches again.
    burial_codes[part] = code == kNoSuchFact ? 0 : code;
  }
  return burial_codes[part];
}

// The cache does not record which file its codes came from.
void FamPage_ResetFieldCodes() { burial_codes[1] = burial_codes[2] = 0; }

void FamPage_SetHelpId(int id, std::uint16_t help) {
  if (id >= kFamPageFirstId && id <= kFamPageLastId) {
    table()[static_cast<std::size_t>(id - kFamPageFirstId)].helpId = help;
  }
}
