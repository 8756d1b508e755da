#include "app/kithseek/ks_score.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/archivedb/year_codes.h"
#include "app/familypage/estimate/count_vector.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/store/check_tables.h"
#include "wrapper/date_compare.h"

namespace {

double ks_score_limit(double x) {
  if (std::isnan(x)) return 0.0;
  return std::clamp(x, -1.0, 1.0);
}

}  // namespace

std::uint32_t KsScore_ToNibble(double x) {
  // 7x + 7 is never negative here, so rounding half away from zero is rounding half up.
  return static_cast<std::uint32_t>(std::lround(7.0 * ks_score_limit(x) + 7.0));
}

double KsScore_FromNibble(std::uint32_t v) { return (static_cast<double>(v & 0xFu) - 7.0) / 7.0; }

double KsScore_Combine(double a, double b) {
  double result;
  if (a >= 0.0 && b >= 0.0) {
    result = a + b - a * b;
  } else if (a <= 0.0 && b <= 0.0) {
    result = a + b + a * b;
  } else if ((a >= 1.0 && b <= -1.0) || (a <= -1.0 && b >= 1.0)) {
    // The rule's denominator is 0 there: certainty against certainty says nothing.
    result = 0.0;
  } else {
    result = (a + b) / (1.0 - std::min(std::fabs(a), std::fabs(b)));
  }
  return ks_score_limit(result);
}

// ---- Date and place tables.

namespace {

// A[year][month][day], as single-precision reals of the decimals.
constexpr float kKsDateTable[kKsCodes][kKsCodes][kKsCodes] = {
    {{0, 0, 0, 0, 0},
     {-0.1f, -0.1f, 0, 0, 0},
     {-0.1f, 0, -0.1f, 0, 0},
     {-1, -1, -1, -1, -0.5f},
     {0.1f, 0.05f, 0.05f, -0.7f, 0.3f}},
    {{-0.1f, 0, 0, 0, 0},
     {-0.1f, -0.1f, 0, 0, 0},
     {-0.1f, 0, -0.1f, 0, 0},
     {-1, -1, -1, -1, -1},
     {0.1f, 0.1f, 0.1f, -0.9f, 0.2f}},
    {{-0.1f, 0, 0, 0, 0},
     {-0.1f, -0.1f, 0, 0, 0},
     {-0.1f, 0, -0.1f, 0, 0},
     {-1, -1, -1, -1, -1},
     {0.1f, 0.1f, 0.1f, -0.9f, 0.2f}},
    {{-1, 0, 0, 0, 0},
     {-1, -1, 0, 0, 0},
     {-1, 0, -1, 0, 0},
     {-1, -1, -1, -1, -1},
     {-1, -1, -1, -1, -0.7f}},
    {{0.9f, 0, 0, 0, 0},
     {0.8f, 0.7f, 0, 0, 0},
     {0.8f, 0, 0.7f, 0, 0},
     {-0.4f, -0.4f, -0.4f, -0.7f, -0.2f},
     {0.9f, 0.8f, 0.8f, -0.5f, 1}},
};

// B[4][l3][l4][l56]: both have a country and it is the same.
constexpr float kKsSameCountry[kKsCodes][kKsCodes][kKsCodes] = {
    {{0.3f, 0.2f, 0.2f, -0.4f, 0.9f},
     {0.3f, 0.2f, 0.2f, -0.7f, 0.4f},
     {0.3f, 0.2f, 0.2f, -0.7f, 0.4f},
     {-0.4f, -0.5f, -0.5f, -0.7f, -0.4f},
     {0.9f, 0.8f, 0.8f, -0.4f, 1}},
    {{0.3f, 0.2f, 0.2f, -0.4f, 0.8f},
     {0.3f, 0.2f, 0.2f, -0.5f, 0.8f},
     {-0.3f, -0.3f, -0.3f, -1, -0.3f},
     {-1, -1, -1, -1, -1},
     {-0.1f, -0.1f, -0.1f, -1, 0.5f}},
    {{0.3f, 0.7f, 0.3f, -0.4f, 0.9f},
     {-0.3f, -0.3f, -0.3f, -1, -0.3f},
     {0.3f, 0.2f, 0.3f, -0.4f, 0.9f},
     {-1, -1, -1, -1, -1},
     {-0.1f, -0.1f, -0.1f, -1, 0.5f}},
    {{-0.4f, -0.5f, -0.5f, -0.7f, -0.4f},
     {-0.4f, -0.4f, -0.5f, -0.7f, -0.4f},
     {-0.5f, -0.5f, -0.5f, -0.7f, -0.4f},
     {-0.7f, -0.7f, -0.7f, -0.7f, -0.5f},
     {-0.5f, -0.5f, -0.5f, -0.7f, -0.4f}},
    {{1, 0.9f, 0.9f, -0.4f, 1},
     {0.9f, 0.9f, 0.8f, -0.4f, 0.9f},
     {0.9f, 0.8f, 0.9f, -0.4f, 0.9f},
     {-0.2f, -0.3f, -0.3f, -0.5f, -0.1f},
     {1, 1, 1, -0.2f, 1}},
};

int ks_code(int code) { return code >= 0 && code < kKsCodes ? code : kKsCodeNeither; }

// Only one side names a country: a little against when the other levels show nothing more than
// that side's own places (each code 0 or `side`).
float ks_one_sided(int side, int l3, int l4, int l56) {
  const auto quiet = [side](int c) { return c == kKsCodeNeither || c == side; };
  return quiet(l3) && quiet(l4) && quiet(l56) ? -0.1f : 0.0f;
}

std::uint16_t ks_part(PackedDate date, int part) {
  switch (part) {
    case kKsPartYear:
      return DateGetYear(date);
    case kKsPartMonth:
      return DateGetMonth(date);
    case kKsPartDay:
      return DateGetDay(date);
    default:
      return 0;
  }
}

// A date the comparison can rest on.
bool ks_usable(PackedDate date) {
  return date_low(date) != kDateEmptyLow && !DateIsUnknown(date) &&
         Date_IsPlausible(date_low(date), date_high(date)) && DateGetYear(date) != 0 &&
         !DateIsLDS(date);
}

// The present year, read from the clock at most once a minute: a search scores a million hits,
// and each vague one asks twice.
// The uniform vector over a..b, kept for the next call: the hits of one individual, scored in a
// row, are all weighed against the same window of his date.
const CountVector* ks_uniform(int a, int b) {
  struct Memo {
    int a = 0;
    int b = -1;
    CountVector* v = nullptr;
    ~Memo() { CountVec_Free(&v); }
  };
  thread_local Memo memo;
  if (memo.v == nullptr || memo.a != a || memo.b != b) {
    CountVector* v = CountVec_NewUniform(a, b);
    CountVec_Free(&memo.v);
    memo.v = v;
    memo.a = a;
    memo.b = b;
  }
  return memo.v;
}

int ks_present_year() {
  static std::time_t read_at = 0;
  static int year = 0;
  const std::time_t now = std::time(nullptr);
  if (year == 0 || now < read_at || now - read_at >= 60) {
    year = DateGetYear(DateSystem());
    read_at = now;
  }
  return year;
}

}  // namespace

float KsScore_DateTable(int year, int month, int day) {
  return kKsDateTable[ks_code(year)][ks_code(month)][ks_code(day)];
}

float KsScore_PlaceTable(int l2, int l3, int l4, int l56) {
  l2 = ks_code(l2);
  l3 = ks_code(l3);
  l4 = ks_code(l4);
  l56 = ks_code(l56);
  switch (l2) {
    case kKsCodeIndOnly:
    case kKsCodeHitOnly:
      return ks_one_sided(l2, l3, l4, l56);
    case kKsCodeDiffer:
      return -1.0f;
    case kKsCodeEqual:
      return kKsSameCountry[l3][l4][l56];
    default:
      return 0.0f;
  }
}

int KsScore_CombineCodes(int level5, int level6) {
  if ((level5 == kKsCodeHitOnly && level6 == kKsCodeIndOnly) ||
      (level5 == kKsCodeIndOnly && level6 == kKsCodeHitOnly)) {
    return kKsCodeDiffer;
  }
  return level5 != kKsCodeNeither ? level5 : level6;
}

namespace {

int ks_code_of(std::uint16_t a, std::uint16_t b) {
  if (a == 0) return b == 0 ? kKsCodeNeither : kKsCodeHitOnly;
  if (b == 0) return kKsCodeIndOnly;
  return a == b ? kKsCodeEqual : kKsCodeDiffer;
}

}  // namespace

int KsScore_PartCode(PackedDate individual, PackedDate hit, int part) {
  if (part < kKsPartYear || part > kKsPartDay) return kKsCodeNeither;
  if (DateIsRange(individual) || DateIsRange(hit)) return kKsCodeNeither;
  return ks_code_of(ks_part(individual, part), ks_part(hit, part));
}

float KsScore_ExactDates(PackedDate individual, PackedDate hit) {
  // The three part codes at once: a range on either side leaves them all "neither".
  if (DateIsRange(individual) || DateIsRange(hit)) return KsScore_DateTable(0, 0, 0);
  return KsScore_DateTable(ks_code_of(DateGetYear(individual), DateGetYear(hit)),
                           ks_code_of(DateGetMonth(individual), DateGetMonth(hit)),
                           ks_code_of(DateGetDay(individual), DateGetDay(hit)));
}

bool KsScore_IsVague(PackedDate date) {
  if (DateIsRange(date)) return true;
  const std::uint16_t q = DateGetQualifier(date);
  return q == kDateBefore || q == kDateAbout || q == kDateAfter;
}

void KsScore_YearWindow(PackedDate date, int* first, int* last) {
  const int f = DateGetFirstYear(date);
  const int l = DateGetLastYear(date);
  const int y = ks_present_year();
  int a = f;
  int b = l;
  if (!DateIsRange(date)) {
    switch (DateGetQualifier(date)) {
      case kDateBefore:
        a = f > 119 ? f - 20 : 100;
        b = l > 100 ? l - 1 : 100;
        break;
      case kDateAbout:
        a = f > 107 ? f - 8 : 100;
        b = y >= l + 8 ? l + 8 : y;
        break;
      case kDateAfter:
        a = y >= f + 1 ? f + 1 : y;
        b = y >= l + 20 ? l + 20 : y;
        break;
      default:
        break;
    }
  }
  *first = a;
  *last = b;
}

float KsScore_Date(FamilyFile* file, std::uint32_t individual, std::uint32_t hit_date,
                   unsigned field, const CountVector* years, bool marriage) {
  if (hit_date == kDateEmptyLow) return 0.0f;
  PackedDate own = DateEmpty();
  if (marriage) {
    const std::uint32_t mrg = Ind_GetPreferredMarriage(file, individual);
    if (mrg == 0) return 0.0f;
    own = Mrg_GetFactDateEx(file, mrg, field, 0);
  } else {
    own = Ind_GetFactDateEx(file, individual, field, 0);
  }
  const bool own_usable = ks_usable(own);
  if (!own_usable && years == nullptr) return 0.0f;
  const PackedDate hit = DateNew(hit_date);
  if (!ks_usable(hit)) return 0.0f;
  const bool own_vague = own_usable && KsScore_IsVague(own);
  const bool hit_vague = KsScore_IsVague(hit);
  // An individual's date that cannot be used is compared through the estimate of his years, as
  // a vague one is; comparing it part by part would only ever say "the hit has a year".
  if (own_usable && !own_vague && !hit_vague) return KsScore_ExactDates(own, hit);

  const CountVector* built = nullptr;
  if (own_usable) {
    int a = 0;
    int b = 0;
    KsScore_YearWindow(own, &a, &b);
    built = ks_uniform(a, b);
  }
  const CountVector* spread = built != nullptr ? built : years;
  int first = 0;
  int last = 0;
  KsScore_YearWindow(hit, &first, &last);
  if (last < first) return 0.0f;
  double p = CountVec_SumRange(spread, first, last);
  if ((p == 1.0 || built == nullptr) && (!own_vague || !hit_vague)) p /= 2.0;
  if (p == 0.0) return -1.0f;

  int month = 0;
  int day = 0;
  if (DateIsRange(hit)) {
    month = own_usable && DateGetMonth(own) != 0 ? kKsCodeIndOnly : kKsCodeNeither;
    day = own_usable && DateGetDay(own) != 0 ? kKsCodeIndOnly : kKsCodeNeither;
  } else {
    month = DateGetMonth(hit) != 0 ? kKsCodeHitOnly : kKsCodeNeither;
    day = DateGetDay(hit) != 0 ? kKsCodeHitOnly : kKsCodeNeither;
  }
  const float g = KsScore_DateTable(kKsCodeEqual, month, day);
  const float pf = static_cast<float>(p);
  return g > 0.0f ? g * pf : (g + 1.0f) * pf - 1.0f;
}

int KsScore_PeriodCode(std::uint32_t compact) {
  const PackedDate date = DateNew(compact);
  if (DateIsLDS(date) && DateIsPrivate(date)) return kYearCodePrivate;
  const bool empty = date_low(date) == kDateEmptyLow;
  const int f = empty ? 0 : DateGetFirstYear(date);
  const int l = empty ? 0 : DateGetLastYear(date);
  const int y = ks_present_year();
  if (f > y || l > y || f == 0 || l == 0) return kYearCodeNone;
  return Period_FromYears(f, l);
}
