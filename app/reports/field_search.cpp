#include "app/reports/field_search.h"

#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "wrapper/date_compare.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStringBurialLabel = 18506;

// Months a check allows between its two dates.
constexpr int kMonthsParentMin = 156;
constexpr int kMonthsMotherMax = 600;
constexpr int kMonthsFatherMax = 960;
constexpr int kMonthsAfterFatherDied = 10;
constexpr int kMonthsAfterMarriage = 240;
constexpr int kMonthsLifeMax = 1440;
constexpr int kMonthsMarriageMin = 120;

struct Day {
  int year, month, day;
};

Day start_of(const DateBounds& b) { return {b.startYear, b.startMonth, b.startDay}; }
Day end_of(const DateBounds& b) { return {b.endYear, b.endMonth, b.endDay}; }

bool usable(const DateBounds& b) { return b.startYear != 0 && b.endYear != 0; }

// Whole months from a to b (negative when b is earlier); the days decide the last month.
int months(const Day& a, const Day& b) {
  int n = (b.year - a.year) * 12 + (b.month - a.month);
  if (n > 0 && b.day < a.day) --n;
  if (n < 0 && b.day > a.day) ++n;
  return n;
}

bool before(const Day& a, const Day& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

// Whether the interval from a to b surely exceeds `limit` months (b later than a by more).
bool more_than(const Day& a, const Day& b, int limit) { return months(a, b) > limit; }

PackedDate today_if_empty(PackedDate date) {
  return date_low(date) == kDateEmptyLow ? DateSystem() : date;
}

PackedDate birth(FamilyFile* file, std::uint32_t ind) {
  return Ind_GetFactDateEx(file, ind, IND_DATE_0, 0);
}
PackedDate death(FamilyFile* file, std::uint32_t ind) {
  return Ind_GetFactDateEx(file, ind, IND_DATE_1, 0);
}

}  // namespace

DateBounds Date_Bounds(PackedDate date) {
  DateBounds b;
  const std::uint32_t low = date_low(date);
  const std::uint32_t high = date_high(date);
  if (low == kDateEmptyLow || DateIsLDS(low, high) || DateIsUnknown(low, high)) return b;
  const PackedDate range = DateFullRange(low, high, 1);
  const std::uint32_t first = date_low(range);
  const std::uint32_t last = date_high(range);
  const auto start_year = static_cast<std::uint16_t>(first >> 16);
  const auto end_year = static_cast<std::uint16_t>(last >> 16);
  if (start_year == 0 && end_year == 0) return b;
  // An open start (a before-date) is as early as a date can be.
  b.startYear = start_year != 0 ? start_year : kDateMinYear;
  b.startMonth = static_cast<std::uint16_t>((first >> 9) & 0x7F);
  b.startDay = static_cast<std::uint16_t>((first >> 3) & 0x3F);
  if (b.startMonth == 0 || b.startMonth > 12) b.startMonth = 1;
  if (b.startDay == 0) b.startDay = 1;
  b.endYear = end_year != 0 ? end_year : b.startYear;
  b.endMonth = static_cast<std::uint16_t>((last >> 9) & 0xF);
  b.endDay = static_cast<std::uint16_t>((last >> 3) & 0x3F);
  if (b.endMonth == 0 || b.endMonth > 12) b.endMonth = 12;
  if (b.endDay == 0) b.endDay = DateLastDayOfMonth(b.endMonth, b.endYear);
  return b;
}

std::uint16_t FieldSearch_CheckDates(PackedDate first, PackedDate second, std::uint16_t code,
                                     CheckResult* result) {
  CheckResult r;
  r.code = code;
  r.firstDate = first;
  r.secondDate = second;
  const DateBounds a = Date_Bounds(first);
  const DateBounds b = Date_Bounds(second);
  bool problem = false;
  if (usable(a) && usable(b)) {
    switch (code) {
      case kCheckParentTooYoung:
      case kCheckFatherTooYoung:
        // The parent's oldest possible age at the child's birth is still under 13.
        problem = months(start_of(b), end_of(a)) < kMonthsParentMin;
        break;
      case kCheckMotherTooOld:
        problem = more_than(end_of(b), start_of(a), kMonthsMotherMax);
        break;
      case kCheckFatherTooOld:
        problem = more_than(end_of(b), start_of(a), kMonthsFatherMax);
        break;
      case kCheckAfterMotherDied:
        problem = before(end_of(b), start_of(a));
        break;
      case kCheckAfterFatherDied:
        problem = more_than(end_of(b), start_of(a), kMonthsAfterFatherDied);
        break;
      case kCheckBeforeMarriage:
        problem = before(end_of(a), start_of(b));
        break;
      case kCheckLongAfterMarriage:
        problem = more_than(end_of(b), start_of(a), kMonthsAfterMarriage);
        break;
      case kCheckTooOld:
        problem = more_than(end_of(a), start_of(b), kMonthsLifeMax);
        break;
      case kCheckDiedBeforeBorn:
      case kCheckBuriedBeforeBorn:
      case kCheckBuriedBeforeDied:
      case kCheckMarriedAfterDeath:
        // The second event ends before the first can have begun (a marriage after the death:
        // the death ends before the marriage begins).
        problem = code == kCheckMarriedAfterDeath ? before(end_of(a), start_of(b))
                                                  : before(end_of(b), start_of(a));
        break;
      case kCheckMarriedTooYoung:
        problem = months(start_of(a), end_of(b)) < kMonthsMarriageMin;
        break;
      case kCheckBeforeElderSibling:
        problem = before(end_of(b), start_of(a));
        break;
      default:
        break;
    }
  }
  r.problem = problem ? code : 0;
  if (result != nullptr) *result = r;
  return r.problem;
}

PackedDate FieldSearch_BurialDate(FamilyFile* file, std::uint32_t individual) {
  const FIELDCODE code = Fact_FindCustomInd(file, String_Load(kStringBurialLabel), kValueDate);
  return code != kNoSuchFact ? Ind_GetFactDateEx(file, individual, code, 0) : DateEmpty();
}

int FieldSearch_MatchDates(FamilyFile* file, std::uint32_t individual, const std::uint16_t* codes,
                           int count, CheckCallback callback, void* data) {
  if (file == nullptr || individual == 0 || codes == nullptr || count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = codes[i];
    PackedDate first = birth(file, individual);
    PackedDate second = 0;
    switch (code) {
      case kCheckTooOld:
      case kCheckDiedBeforeBorn:
        second = today_if_empty(death(file, individual));
        break;
      case kCheckBuriedBeforeBorn:
        second = today_if_empty(FieldSearch_BurialDate(file, individual));
        break;
      case kCheckBuriedBeforeDied:
        first = death(file, individual);
        second = today_if_empty(FieldSearch_BurialDate(file, individual));
        break;
      default:
        continue;
    }
    CheckResult result;
    if (FieldSearch_CheckDates(first, second, code, &result) != 0 && callback != nullptr) {
      callback(file, individual, 0, result, data);
    }
  }
  return 1;
}

int FieldSearch_MatchParent(FamilyFile* file, std::uint32_t family, std::uint32_t parent,
                            std::uint32_t child, const std::uint16_t* codes, int count,
                            CheckCallback callback, void* data) {
  if (file == nullptr || child == 0 || codes == nullptr) return 1;
  const unsigned sex = parent != 0 ? Ind_GetSex(file, parent, IND_SEX) : 0;
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = codes[i];
    PackedDate first = birth(file, child);
    PackedDate second = 0;
    switch (code) {
      case kCheckParentTooYoung:
      case kCheckFatherTooYoung:
        second = parent != 0 ? birth(file, parent) : DateEmpty();
        break;
      case kCheckMotherTooOld:
      case kCheckFatherTooOld:
        if (sex != (code == kCheckMotherTooOld ? 2u : 1u)) continue;
        second = birth(file, parent);
        break;
      case kCheckAfterMotherDied:
      case kCheckAfterFatherDied:
        if (sex != (code == kCheckAfterMotherDied ? 2u : 1u)) continue;
        second = death(file, parent);
        break;
      case kCheckBeforeMarriage:
      case kCheckLongAfterMarriage:
        second = family != 0 ? Mrg_GetFactDate(file, family, MRG_DATE_0) : DateEmpty();
        break;
      case kCheckBeforeElderSibling: {
        // The child listed just before this one in the family.
        std::uint32_t elder = 0;
        const std::uint32_t n = family != 0 ? Mrg_GetChildCount(file, family) : 0;
        for (std::uint32_t k = 2; k <= n && elder == 0; ++k) {
          if (Mrg_GetChild(file, family, k) == child) elder = Mrg_GetChild(file, family, k - 1);
        }
        if (elder == 0) continue;
        first = birth(file, elder);
        second = birth(file, child);
        break;
      }
      default:
        continue;
    }
    CheckResult result;
    if (FieldSearch_CheckDates(first, second, code, &result) != 0 && callback != nullptr) {
      callback(file, child, parent, result, data);
    }
  }
  return 1;
}

int FieldSearch_MatchMarriage(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                              const std::uint16_t* codes, int count, CheckCallback callback,
                              void* data) {
  if (file == nullptr || marriage == 0 || individual == 0 || codes == nullptr) return 1;
  const PackedDate married = Mrg_GetFactDate(file, marriage, MRG_DATE_0);
  for (int i = 0; i < count; ++i) {
    const std::uint16_t code = codes[i];
    PackedDate first = 0;
    if (code == kCheckMarriedTooYoung) {
      first = birth(file, individual);
    } else if (code == kCheckMarriedAfterDeath) {
      first = death(file, individual);
    } else {
      continue;
    }
    CheckResult result;
    if (FieldSearch_CheckDates(first, married, code, &result) != 0 && callback != nullptr) {
      callback(file, individual, marriage, result, data);
    }
  }
  return 1;
}
