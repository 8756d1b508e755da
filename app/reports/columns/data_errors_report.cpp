// The data errors report: the check engine's name checks, the date checks, likely duplicates,
// lonely individuals and texts written all in capitals, run over the group the report's settings
// choose, one row per problem found. Unlike the other column reports it collects its rows first:
// a problem is only known once every check of its individual has run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/name_check.h"
#include "app/names/name_format.h"
#include "app/names/name_key.h"
#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/field_search.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/view_items.h"
#include "platform/win/nls.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr unsigned kStrDeNoName = 1652;
constexpr unsigned kStrDeHeads[] = {6416, 6417, 6418};
constexpr unsigned kStrDeWaitLabel = 6419;
constexpr unsigned kStrDeProgress = 6420;
constexpr unsigned kStrDeCapitals = 6415;
constexpr unsigned kStrDeSameSurname = 6390;
constexpr ErrorCode kErrDeAlloc = 406;
constexpr std::uint32_t kDeGrowth = 256;
constexpr std::uint32_t kTitleKeyVersion = 0x50002;
constexpr std::int32_t kDeNameFormat = 15;
constexpr std::int32_t kDeHusbandFormat = 1;
constexpr std::int32_t kDeGap = 1200;
// A damaged record claiming more marriages or parent links is read no further.
constexpr std::uint32_t kDeMostLinks = 64;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;
constexpr std::uint32_t kDeProgressStep = 64;

// The check switches, in the record's order.
enum Switch { kFieldChecks, kDateChecks, kDuplicates, kNoRelatives, kSiblingOrder, kCapitals };

// The five field-check groups: the first match of a group is its one error.
constexpr std::uint16_t kGroup1[] = {514};
constexpr std::uint16_t kGroup2[] = {515, 770};
constexpr std::uint16_t kGroup3[] = {516, 771, 772, 517, 518, 520, 513, 775, 776, 769, 522, 521};
constexpr std::uint16_t kGroup4[] = {524, 778};
constexpr std::uint16_t kGroup5[] = {1025, 1026, 1027};
struct CheckGroup {
  const std::uint16_t* codes;
  int count;
  bool capitals;  // runs only with the name capitalization option
};
constexpr CheckGroup kGroups[] = {
    {kGroup1, 1, false}, {kGroup2, 2, false}, {kGroup3, 12, false},
    {kGroup4, 2, true},  {kGroup5, 3, false},
};

ColReportState* de_rec(ReportTable* t) { return static_cast<ColReportState*>(t->owner); }

void add_error(ColReportState* r, std::uint32_t individual, std::uint32_t related,
               std::uint16_t code, std::uint16_t problem, std::uint32_t marriage) {
  // A name the rules rejected outright is no error the user can act on here.
  if (problem == kCheckRejected && code < kCheckParentTooYoung) return;
  if (r->errorCount == r->errorCapacity) {
    const std::uint32_t capacity = r->errorCapacity + kDeGrowth;
    void* grown = Huge_ReAlloc(r->errors, sizeof(DataErrorEntry) * capacity, kErrDeAlloc);
    r->errors = static_cast<DataErrorEntry*>(grown);
    r->errorCapacity = capacity;
  }
  DataErrorEntry& e = r->errors[r->errorCount++];
  e.individual = individual;
  e.related = related;
  e.code = code | static_cast<std::uint32_t>(problem) << 16;
  e.marriage = marriage;
}

// ---- Field checks ----

// The first match of each group, found in one run of the engine over every group's codes (the
// name is read once; report mode changes nothing, so each code sees the name as stored).
struct GroupMatches {
  std::uint16_t code[5] = {};
  std::uint16_t problem[5] = {};
};

int group_of(std::uint16_t code) {
  for (int g = 0; g < 5; ++g) {
    for (int k = 0; k < kGroups[g].count; ++k) {
      if (kGroups[g].codes[k] == code) return g;
    }
  }
  return -1;
}

int first_of_group(FamilyFile*, std::uint32_t, std::uint32_t, const CheckResult& result,
                   void* data) {
  auto* matches = static_cast<GroupMatches*>(data);
  const int g = group_of(result.code);
  if (g >= 0 && matches->code[g] == 0) {
    matches->code[g] = result.code;
    matches->problem[g] = result.problem;
  }
  return 0;
}

void surname_of(FamilyFile* file, std::uint32_t ind, char* out) {
  StoredName name{};
  Ind_GetName(file, ind, IND_NAME, name.bytes);
  Name_GetSurnameText(&name, out);
}

// The surname text of a name whose surname is empty still holds the backslashes that fence it
// ("Ada \\"): only a letter or another mark makes a surname two people can share.
bool has_surname(const char* text) {
  for (const char* c = text; *c != 0; ++c) {
    if (*c != '\\' && *c != ' ') return true;
  }
  return false;
}

void field_checks(ColReportState* r, FamilyFile* file, std::uint32_t ind) {
  std::uint16_t codes[24];
  int n = 0;
  for (const CheckGroup& g : kGroups) {
    if (g.capitals && r->errorOptions[0] == 0) continue;
    for (int k = 0; k < g.count; ++k) codes[n++] = g.codes[k];
  }
  GroupMatches matches;
  FieldSearch_Match(file, ind, r->errorTitles, codes, n, kCheckReport, first_of_group, &matches, 0);
  for (int g = 0; g < 5; ++g) {
    if (matches.code[g] != 0) add_error(r, ind, 0, matches.code[g], matches.problem[g], 0);
  }
  // A wife who carries her husband's surname as her own: a married name typed as her name.
  const std::uint32_t marriages = std::min(Ind_GetMarriageCount(file, ind), kDeMostLinks);
  char own[kNameSurnameTextSize] = {}, his[kNameSurnameTextSize] = {};
  surname_of(file, ind, own);
  for (std::uint32_t i = marriages; i >= 1; --i) {
    const std::uint32_t m = Ind_GetMarriage(file, ind, i);
    if (m == 0 || Mrg_GetWife(file, m) != ind) continue;
    const std::uint32_t husband = Mrg_GetHusband(file, m);
    if (husband == 0) continue;
    surname_of(file, husband, his);
    if (has_surname(own) &&
        CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, own, -1, his, -1) == CSTR_EQUAL) {
      add_error(r, ind, husband, kCheckSameSurname, 0, m);
    }
  }
}

// ---- Date checks ----

// Empty, of unknown month, without a year or an ordinance status: no check can use it.
bool usable(PackedDate d) {
  const std::uint32_t low = date_low(d), high = date_high(d);
  if (low == kDateEmptyLow || DateIsLDS(low, high) || DateIsUnknown(low, high)) return false;
  return DateGetFirstYear(low, high) != 0;
}

bool empty(PackedDate d) { return date_low(d) == kDateEmptyLow; }

PackedDate ind_date(FamilyFile* file, std::uint32_t ind, unsigned code) {
  return Ind_GetFactDateEx(file, ind, code, 0);
}

// One date rule on two dates, read as Find Error reads them; the error is added when it fires.
void date_rule(ColReportState* r, std::uint32_t ind, std::uint32_t related, std::uint32_t marriage,
               std::uint16_t code, PackedDate first, PackedDate second) {
  if (FieldSearch_CheckDates(first, second, code, nullptr) == code) {
    add_error(r, ind, related, code, 0, marriage);
  }
}

void parent_rules(ColReportState* r, FamilyFile* file, std::uint32_t ind, PackedDate born,
                  std::uint32_t parent, const std::uint16_t (&by_birth)[2],
                  std::uint16_t by_death) {
  if (parent == 0) return;
  const PackedDate parent_born = ind_date(file, parent, IND_DATE_0);
  if (usable(parent_born)) {
    for (std::uint16_t code : by_birth) date_rule(r, ind, parent, 0, code, born, parent_born);
  }
  const PackedDate parent_died = ind_date(file, parent, IND_DATE_1);
  if (usable(parent_died)) date_rule(r, ind, parent, 0, by_death, born, parent_died);
}

void date_checks(ColReportState* r, FamilyFile* file, std::uint32_t ind) {
  const std::uint32_t marriages = std::min(Ind_GetMarriageCount(file, ind), kDeMostLinks);
  const PackedDate born = ind_date(file, ind, IND_DATE_0);
  if (r->errorChecks[kNoRelatives] != 0 && marriages == 0 && Ind_GetParentsCount(file, ind) == 0) {
    add_error(r, ind, 0, kCheckNoRelatives, 0, 0);
  }
  if (r->errorChecks[kSiblingOrder] != 0 && usable(born)) {
    const std::uint32_t next = Ind_GetSibling(file, ind, 1, 1);
    const PackedDate next_born = next != 0 ? ind_date(file, next, IND_DATE_0) : DateEmpty();
    if (usable(next_born) && DateCompare(next_born, born) < 0) {
      add_error(r, ind, 0, kCheckBeforeElderSibling, 0, 0);
    }
  }
  if (r->errorOptions[1] != 0) {
    if (empty(born)) add_error(r, ind, 0, kCheckNoBirthDate, 0, 0);
    for (std::uint32_t i = 1; i <= marriages; ++i) {
      const std::uint32_t m = Ind_GetMarriage(file, ind, i);
      const std::uint32_t spouse = m != 0 ? Mrg_GetSpouseOf(file, ind, m) : 0;
      if (spouse != 0 && empty(Mrg_GetFactDate(file, m, MRG_DATE_0))) {
        add_error(r, ind, spouse, kCheckNoMarriageDate, 0, m);
      }
    }
  }
  if (!usable(born)) return;
  parent_rules(r, file, ind, born, Ind_FindNaturalFathers(file, ind),
               {kCheckFatherTooYoung, kCheckFatherTooOld}, kCheckAfterFatherDied);
  parent_rules(r, file, ind, born, Ind_FindNaturalMothers(file, ind),
               {kCheckParentTooYoung, kCheckMotherTooOld}, kCheckAfterMotherDied);
  const PackedDate died = ind_date(file, ind, IND_DATE_1);
  if (usable(died)) {
    date_rule(r, ind, 0, 0, kCheckDiedBeforeBorn, born, died);
    date_rule(r, ind, 0, 0, kCheckTooOld, born, died);
  }
  for (std::uint32_t i = marriages; i >= 1; --i) {
    const std::uint32_t m = Ind_GetMarriage(file, ind, i);
    const std::uint32_t spouse = m != 0 ? Mrg_GetSpouseOf(file, ind, m) : 0;
    const PackedDate married = m != 0 ? Mrg_GetFactDate(file, m, MRG_DATE_0) : DateEmpty();
    if (spouse != 0 && usable(married)) {
      date_rule(r, ind, spouse, m, kCheckMarriedTooYoung, born, married);
    }
  }
  const std::uint32_t parents = Ind_GetNaturalParents(file, ind);
  const PackedDate parents_married =
      parents != 0 ? Mrg_GetFactDate(file, parents, MRG_DATE_0) : DateEmpty();
  if (usable(parents_married)) {
    date_rule(r, ind, 0, parents, kCheckLongAfterMarriage, born, parents_married);
    date_rule(r, ind, 0, parents, kCheckBeforeMarriage, born, parents_married);
  }
}

// ---- Duplicates and capitals ----

bool known(PackedDate d) { return !empty(d) && !DateIsUnknown(date_low(d), date_high(d)); }

bool same_person(FamilyFile* file, std::uint32_t ind, std::uint32_t other, PackedDate born) {
  if (other == 0 || other == ind) return false;
  const PackedDate other_born = ind_date(file, other, IND_DATE_0);
  if (!known(other_born) || DateCompare(born, other_born) != 0) return false;
  StoredName a{}, b{};
  Ind_GetName(file, ind, IND_NAME, a.bytes);
  Ind_GetName(file, other, IND_NAME, b.bytes);
  return Name_Compare(&a, &b) == 0;
}

// Where each individual's own name stands in the name index, read in one pass over the index
// (looking each up by itself would search the index tree once per individual).
std::vector<std::uint32_t> index_positions(FamilyFile* file) {
  std::vector<std::uint32_t> positions(Ind_Limit(file), kNoPosition);
  const std::uint32_t count = NameIndex_GetCount(file, 0);
  for (std::uint32_t p = 0; p < count; ++p) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, p, 0, &kind);
    if (kind == 0 && id < positions.size()) positions[id] = p;
  }
  return positions;
}

void duplicate_check(ColReportState* r, FamilyFile* file, std::uint32_t ind,
                     const std::vector<std::uint32_t>& positions) {
  const PackedDate born = ind_date(file, ind, IND_DATE_0);
  if (!known(born)) return;
  const std::uint32_t position =
      ind < positions.size() ? positions[ind] : NameIndex_FindPosition(file, ind, 0, 0);
  const std::uint32_t count = NameIndex_GetCount(file, 0);
  if (position >= count) return;
  int kind = 0;
  const std::uint32_t before = position > 0 ? NameIndex_GetAt(file, position - 1, 0, &kind) : 0;
  if (same_person(file, ind, before, born)) {
    add_error(r, ind, 0, kCheckDuplicate, 0, 0);
    return;
  }
  const std::uint32_t after =
      position + 1 < count ? NameIndex_GetAt(file, position + 1, 0, &kind) : 0;
  if (same_person(file, ind, after, born)) add_error(r, ind, 0, kCheckDuplicate, 0, 0);
}

// Windows-1252's small letters: a-z and the accented ones from 0xDF (but the division sign),
// with the three small letters of the 0x80 row.
bool is_small_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7) || c == 0x9A || c == 0x9C || c == 0x9E;
}

void capitals_check(ColReportState* r, FamilyFile* file, std::uint32_t ind) {
  unsigned codes[17];
  for (unsigned n = 0; n < 15; ++n) codes[n] = IND_LINE_0 + n;
  codes[15] = IND_DEATH_CAUSE;
  codes[16] = IND_MEDICAL;
  for (unsigned code : codes) {
    // Most individuals hold few of these texts: a field without its text chain is passed over
    // before its text is made.
    if (Ind_GetFactLine(file, ind, code) == 0) continue;
    const char* text = Fact_Text(file, ind, 0, 0, 0, code, code, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (text == nullptr || text[0] == 0) continue;
    const std::size_t n = std::strlen(text);
    // Two letters in capitals are a state's or a country's code, not a text typed in capitals.
    if (n == 2) continue;
    bool small = false;
    for (std::size_t i = 0; i < n && !small; ++i) {
      small = is_small_letter(static_cast<unsigned char>(text[i]));
    }
    if (!small) add_error(r, ind, code, kCheckAllCapitals, 0, 0);
  }
}

// ---- Collection ----

void collect(ColReportState* r, FamilyFile* file) {
  ListReport_SortGroup(r);
  const std::uint32_t count = Group_GetCount(file, r->group);
  const std::vector<std::uint32_t> positions =
      r->errorChecks[kDuplicates] != 0 ? index_positions(file) : std::vector<std::uint32_t>{};
  // Cancel in the progress box unwinds from inside the loop: the range closes on the way.
  struct Progress {
    Progress() { WaitBox_Begin(); }
    ~Progress() { WaitBox_End(); }
  } progress;
  WaitBox_SetLabel(static_cast<int>(kStrDeProgress));
  WaitBox_SetRange(0, 100);
  for (std::uint32_t position = 0; position < count; ++position) {
    int kind = 0;
    const std::uint32_t ind = Group_GetAt(file, r->group, position, &kind);
    if (ind == 0) break;
    if (kind != 0) continue;
    // The progress box (and its Cancel) is served every few individuals: each call pumps.
    if (position % kDeProgressStep == 0) WaitBox(position, count, 1);
    if (r->errorChecks[kFieldChecks] != 0) field_checks(r, file, ind);
    if (r->errorChecks[kDateChecks] != 0) date_checks(r, file, ind);
    if (r->errorChecks[kDuplicates] != 0) duplicate_check(r, file, ind, positions);
    if (r->errorChecks[kCapitals] != 0) capitals_check(r, file, ind);
  }
}

// ---- Rows and cells ----

void de_next_row(ReportTable* t, ReportRow* row) {
  ColReportState* r = de_rec(t);
  const std::uint32_t next = row->value[0] == 0 && row->value[4] == 0 ? 0 : row->value[2] + 1;
  if (next >= r->errorCount) {
    *row = ReportRow{};
    return;
  }
  row->value[0] = r->errors[next].individual;
  row->value[1] = r->errors[next].related;
  row->value[2] = next;
  row->value[3] = r->errors[next].marriage;
  row->value[4] = next + 1;
}

bool de_is_row(ReportTable*, const ReportRow* row) { return row->value[0] != 0; }
void de_reset_row(ReportTable*, ReportRow* row) { *row = ReportRow{}; }

void de_put(char* out, const char* text) {
  std::snprintf(out, static_cast<std::size_t>(kColRowText) + 1, "%s", text != nullptr ? text : "");
}

std::string with_name(unsigned id, const char* name) {
  std::string text = String_Load(id);
  if (const std::size_t at = text.find("%s"); at != std::string::npos) {
    text.replace(at, 2, name != nullptr ? name : "");
  }
  return text;
}

int de_cell_text(ReportTable* t, ReportRow* row, std::uint16_t column, int shrink, char* out) {
  out[0] = 0;
  ColReportState* r = de_rec(t);
  FamilyFile* file = ColReport_File(r);
  const std::uint32_t at = row->value[2];
  if (file == nullptr || row->value[0] == 0 || at >= r->errorCount) return 1;
  const DataErrorEntry& e = r->errors[at];
  // The name and birth date head the first of an individual's rows only.
  const bool continued = at > 0 && r->errors[at - 1].individual == e.individual;
  switch (column) {
    case 1: {
      if (continued) break;
      const std::int32_t format =
          shrink > 0
              ? NameFormat_Step(kDeNameFormat, static_cast<std::uint16_t>(shrink), 0, nullptr)
              : kDeNameFormat;
      const char* name = Ind_FormatName(file, e.individual, 0, format, 0, 0);
      de_put(out, name != nullptr && name[0] != 0 ? name : String_Load(kStrDeNoName));
      break;
    }
    case 2: {
      if (continued) break;
      const DateFormatWord format = Prefs_GetDateFormat(file);
      const std::uint32_t stepped =
          shrink > 0 ? DateNewFormat(format, static_cast<std::uint16_t>(shrink), 0, nullptr)
                     : format;
      const PackedDate born = ind_date(file, e.individual, IND_DATE_0);
      char text[64] = {};
      DateToStringFormat(file, date_low(born), date_high(born), text, sizeof text, stepped);
      de_put(out, text);
      break;
    }
    case 3: {
      const auto code = static_cast<std::uint16_t>(e.code & 0xFFFF);
      const auto problem = static_cast<std::uint16_t>(e.code >> 16);
      if (code == kCheckAllCapitals) {
        const char* label = Fact_LabelText(file, e.individual, 0, e.related, 5, 0, 0, 0, 0);
        de_put(out, with_name(kStrDeCapitals, label).c_str());
      } else if (code == kCheckSameSurname) {
        const char* husband = Ind_FormatName(file, e.related, 0, kDeHusbandFormat, 1, 0);
        de_put(out, with_name(kStrDeSameSurname, husband).c_str());
      } else {
        FieldSearch_ValueText(code, problem, file, e.individual, e.related, e.marriage, out,
                              static_cast<std::size_t>(kColRowText) + 1);
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

void configure_table(ColReportState* r, FamilyFile* file) {
  ReportTable* t = r->table;
  t->owner = r;
  t->reportKind = r->reportKind;
  t->file = file;
  t->cb.NextRow = de_next_row;
  t->cb.ResetRow = de_reset_row;
  t->cb.IsRow = de_is_row;
  t->rowCount = r->errorCount;
  t->waitLabel = static_cast<std::uint16_t>(kStrDeWaitLabel);
  t->headingEveryPage = 1;
  t->headsGap = 480;
  t->headingGap = 1200;
  ColReport_SetTitleFormat(r);
  t->wrapCells = 1;
  t->maximumLines = 99;
  ColReport_KeepRowSizes(r);
  const ViewItem* cells = View_GetItem(&r->head, kItemNumberBlock);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    column.CellText = de_cell_text;
    column.defaultFont = cells->Font;
    column.defaultStyleA = static_cast<std::int32_t>(cells->TextColor);
    column.columnId = static_cast<std::uint16_t>(c + 1);
    column.spaceBefore = c == 0 ? 0 : kDeGap;
    ReportColumn_SetHead(&column, String_Load(kStrDeHeads[c]));
  }
}

std::uint32_t current_individual(const ColReportState* r) {
  return r->owner != nullptr ? r->owner->current_ind : 0;
}

}  // namespace

void DataErrors_Create(ColReportState* r) {
  if (r->freeTable != nullptr) r->freeTable(r);
  ReportTable_Free(r->table);
  // The view's items give the title's and the cells' fonts.
  View_LoadItems(&r->head, 0);
  r->table = ReportTable_New(&r->head, kReportColumns, 3, kColRowText + 1);
}

void DataErrors_Free(ColReportState* r) {
  void* list = r->errors;
  Huge_Free(&list);
  r->errors = nullptr;
  r->errorCount = 0;
  r->errorCapacity = 0;
  r->errorsCollected = 0;
}

void DataErrors_Build(ColReportState* r) {
  FamilyFile* file = ColReport_File(r);
  r->createTable(r);
  if (file == nullptr || r->table == nullptr) return;
  {
    if (current_individual(r) != 0) {
      std::fill(std::begin(r->errorChecks), std::end(r->errorChecks), std::uint8_t{1});
      r->errorOptions[0] = Style_GetValue(file, r->head.styleSet, 0, 0, kStyleKeyNameCapitals);
      r->errorOptions[1] = Style_GetValue(file, r->head.styleSet, 0, 0, kStyleKeyEmptyDates);
    }
    if (r->errorsCollected == 0) {
      r->errorsCurrent = current_individual(r);
      r->errorTitles = NameKey_NewBuiltIn(kTitleKeyVersion, 0);
      if (r->errorTitles == nullptr) ErrorLongJmp(kErrDeAlloc);
      // An error inside the collection unwinds to the view framework's guard; the key set goes
      // on the way.
      struct TitlesGuard {
        ColReportState* r;
        ~TitlesGuard() {
          NameKey_Free(r->errorTitles);
          r->errorTitles = nullptr;
        }
      } guard{r};
      collect(r, file);
      r->errorsCollected = 1;
    }
  }
  configure_table(r, file);
}
