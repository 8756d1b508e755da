// Date estimates and privatizing of the MUNGE stage.
#include "app/production/zkr_estimates.h"

#include <string>

#include "app/familypage/estimate/count_vector.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/production/zkr_strings.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/records/privacy.h"
#include "platform/win/folders.h"
#include "wrapper/date_compare.h"

namespace {

// The dates of the fixed fact slots of an individual and of a marriage.
constexpr unsigned kIndSlots = 15;
// Bounds the loops over a marriage's line and source fields, which reach each slot as MRG_LINE_0 +
// k or MRG_SOURCE_0 + k. Those field codes must therefore stay consecutive.
constexpr unsigned kMrgSlots = 3;

PackedDate private_date() { return Privacy_PrivateMarker(); }

bool missing(PackedDate date) { return date == DateEmpty() || DateIsUnknown(date); }

PackedDate ind_date(FamilyFile* file, std::uint32_t individual, unsigned code) {
  return Ind_GetFactDateEx(file, individual, code, 0);
}

void set_ind_date(FamilyFile* file, std::uint32_t individual, unsigned code, PackedDate date) {
  Ind_SetFactDateEx(file, individual, code, date_low(date), date_high(date), 0);
}

void set_mrg_date(FamilyFile* file, std::uint32_t marriage, unsigned code, PackedDate date) {
  Mrg_SetFactDateEx(file, marriage, code, date_low(date), date_high(date), 0);
}

// The estimated date of an interval: both years set, else the empty date.
PackedDate estimated(std::uint32_t interval) {
  const std::int16_t first = CountVec_RangeLow(interval);
  const std::int16_t last = CountVec_RangeHigh(interval);
  // A zero year at either end means there is no interval, so the 0 that ZkrEstimate_Cut returns
  // becomes the empty date here and not an error.
  if (first == 0 || last == 0) return DateEmpty();
  return DateRangeSet(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                      kDateEstimatedRange);
}

// Must run inside a Zkr_Run frame, because Zkr_Error does not return. The second pointer is
// whatever else the caller needs: the result variable in the estimates, the family file in
// ZkrEstimate_Finish and ZkrEstimate_MayBeLiving.
void need_table(DateEstRules* table, const void* out) {
  if (table == nullptr || out == nullptr) Zkr_Error(kZkrEstimateCant, __FILE__, __LINE__);
}

// The birth estimate, raising on a failure (the ordinance rule and the birth routine share it).
PackedDate birth_estimate(DateEstRules* table, FamilyFile* file, std::uint32_t individual) {
  const std::uint32_t interval = DateEst_Individual(table, file, individual);
  return estimated(ZkrEstimate_Cut(file, individual, interval));
}

// A marriage's own date fact and its variants (the kind's variant keeps its values under the
// marriage date) stay when a privatized person's marriages lose their other facts.
bool marriage_date_fact(FamilyFile* file, unsigned code) {
  return code == MRG_DATE_0 || Fact_CustomPairType(file, code) == MRG_DATE_0;
}

void privatize_marriage(FamilyFile* file, std::uint32_t marriage) {
  // One marriage can be reached from both spouses. The kind set below makes a second visit return
  // here without touching the fields again.
  if (Mrg_GetKind(file, marriage, MRG_KIND) == kPrivateMrgKind) return;
  Mrg_SetStatus(file, marriage, MRG_STATUS, kPrivateMrgStatus);
  Mrg_SetKind(file, marriage, MRG_KIND, kPrivateMrgKind);
  Mrg_SetRefNum(file, marriage, MRG_REF_NUM, u"");
  set_mrg_date(file, marriage, MRG_DATE_0, private_date());
  set_mrg_date(file, marriage, MRG_DATE_1, DateEmpty());
  set_mrg_date(file, marriage, MRG_DATE_2, private_date());
  for (unsigned k = 0; k < kMrgSlots; ++k)
    Mrg_SetFactLineEx(file, marriage, MRG_LINE_0 + k, u"", 0);
  // The test compares k before lowering it, so the body sees 2, 1, 0 and the unsigned counter ends
  // the loop without being used after it wraps.
  for (unsigned k = kMrgSlots; k-- > 0;)
    Privacy_DeleteCitations(file, marriage, true, MRG_SOURCE_0 + k);
  Privacy_RemoveAttachments(file, marriage, true);
}

}  // namespace

ZkrError ZkrEstimate_Start(DateEstRules** table) {
  const std::string name = Zkr_String(kZkrTextEstimateRules);
  const std::string path = find_data_file(name);
  // name and path are declared outside the work because the reference pointer must still be valid
  // when a failure is recorded. When no file was found, the bare name stands in for the path.
  return Zkr_Run(kZkrEstimateInit, path.empty() ? name.c_str() : path.c_str(), [&] {
    if (table == nullptr) Zkr_Error(kZkrEstimateInit, __FILE__, __LINE__);
    *table = path.empty() || name.empty() ? nullptr : DateEst_LoadRulesFile(path.c_str());
    // An unfound file and a loader that returns null both arrive here, with the caller's variable
    // already set to null.
    if (*table == nullptr) Zkr_Error(kZkrEstimateInit, __FILE__, __LINE__);
  });
}

void ZkrEstimate_Stop(DateEstRules** table) {
  if (table != nullptr) DateEst_FreeRules(table);
}

int ZkrEstimate_Needed(PackedDate date) {
  if (missing(date)) return 1;
  // An ordinary date needs no estimate. Only a status date goes on to the month test, where 26
  // gives 1 and 19 gives 0.
  if (!DateIsLDS(date)) return 0;
  const std::uint16_t status = DateGetMonth(date);
  return status == kZkrStatusDead26 || status == kZkrStatusDead27 ? 1 : 0;
}

std::uint32_t ZkrEstimate_Cut(FamilyFile* file, std::uint32_t individual, std::uint32_t interval) {
  const std::int32_t first = CountVec_RangeLow(interval);
  const std::int32_t last = CountVec_RangeHigh(interval);
  // Passing a zero individual through unchanged lets the marriage estimate cut by both spouses
  // without first checking that each exists.
  if (individual == 0 || first == 0 || last == 0) return interval;
  const PackedDate death = ind_date(file, individual, IND_DATE_1);
  std::int32_t limit = DateIsRange(death) ? DateGetLastYear(death) : DateGetYear(death);
  // A death without a year, such as the bare status code that ZkrEstimate_Ordinances stores,
  // leaves this year as the limit.
  if (limit == 0) limit = DateGetYear(DateSystem());
  // With a death in 1880, the interval 1850 to 1900 becomes 1850 to 1880, while 1885 to 1900
  // starts too late and gives 0.
  if (first > limit) return 0;
  return CountVec_MakeRange(first < limit ? first : limit, last < limit ? last : limit);
}

ZkrError ZkrEstimate_Birth(DateEstRules* table, FamilyFile* file, std::uint32_t individual,
                           PackedDate* out) {
  // The null reference keeps whatever reference the failure itself left. The result is assigned
  // only after the estimate has returned, so a raise on the way leaves *out alone.
  return Zkr_Run(kZkrEstimateCant, nullptr, [&] {
    need_table(table, out);
    *out = birth_estimate(table, file, individual);
  });
}

ZkrError ZkrEstimate_Death(DateEstRules* table, FamilyFile* file, std::uint32_t individual,
                           PackedDate* out) {
  // Unlike births and marriages, the interval is used just as the estimator returns it, without
  // ZkrEstimate_Cut.
  return Zkr_Run(kZkrEstimateCant, nullptr, [&] {
    need_table(table, out);
    *out = estimated(DateEst_DeathYearRange(table, file, individual));
  });
}

ZkrError ZkrEstimate_Marriage(DateEstRules* table, FamilyFile* file, std::uint32_t marriage,
                              PackedDate* out) {
  return Zkr_Run(kZkrEstimateCant, nullptr, [&] {
    need_table(table, out);
    std::uint32_t interval = DateEst_MarriageYearRange(table, file, marriage);
    // The two cuts add up, so the earlier death wins: 1870 to 1910 with deaths in 1900 and 1890
    // becomes 1870 to 1900, then 1870 to 1890. Once a cut gives 0, the next one passes it on.
    interval = ZkrEstimate_Cut(file, Mrg_GetHusband(file, marriage), interval);
    interval = ZkrEstimate_Cut(file, Mrg_GetWife(file, marriage), interval);
    *out = estimated(interval);
  });
}

int ZkrEstimate_Ordinances(DateEstRules* table, FamilyFile* file, std::uint32_t individual) {
  const PackedDate birth = ind_date(file, individual, IND_DATE_0);
  const PackedDate death = ind_date(file, individual, IND_DATE_1);
  if (!missing(birth) && !missing(death)) return 0;
  std::uint16_t status = 0;
  // At least one date is missing by now, so at most one of these two lines can set the status. If
  // both are missing it stays 0 and the rule does not apply.
  if (DateIsLDS(birth) && !missing(birth)) status = DateGetMonth(birth);
  if (DateIsLDS(death) && !missing(death)) status = DateGetMonth(death);
  if (status != kZkrStatusChild && status != kZkrStatusChild20 && status != kZkrStatusChild24)
    return 0;
  PackedDate estimate = DateEmpty();
  // The birth estimate serves both cases: for status 19 it is stored as the death date. It is
  // worked out before either date is written, and a failure leaves the record as it was.
  if (ZkrEstimate_Birth(table, file, individual, &estimate) != kZkrNone) return 0;
  // The status sits in the month field with day and year 0, which is where DateGetMonth finds it
  // again.
  const PackedDate code = DateSet(0, status, 0, kDateExact);
  const ZkrError stored = Zkr_Run(kZkrEstimateCant, nullptr, [&] {
    if (status == kZkrStatusChild) {
      set_ind_date(file, individual, IND_DATE_0, code);
      set_ind_date(file, individual, IND_DATE_1, estimate);
    } else {
      // A status 24 found in the birth moves to the death here, and the estimate takes its place.
      // Found in the death, it is simply written back.
      set_ind_date(file, individual, IND_DATE_0, estimate);
      set_ind_date(file, individual, IND_DATE_1, code);
    }
  });
  return stored == kZkrNone ? 1 : 0;
}

ZkrError ZkrEstimate_Finish(DateEstRules* table, FamilyFile* file) {
  return Zkr_Run(kZkrEstimateCant, nullptr, [&] {
    need_table(table, file);
    DateEst_NarrowEstimatedDeaths(file);
  });
}

int ZkrEstimate_MayBeLiving(DateEstRules* table, FamilyFile* file, std::uint32_t individual) {
  int living = 1;
  // The returned class is dropped on purpose: living changes only as evidence is found, so after a
  // failure it still holds the last answer reached.
  Zkr_Run(kZkrEstimateCant, nullptr, [&] {
    const PackedDate death = ind_date(file, individual, IND_DATE_1);
    if (death != DateEmpty() && !DateIsOMS(death)) living = 0;
    // Text in the death slot's line counts as a recorded death even when no date settles the
    // question.
    if (living != 0 && Ind_GetFactText(file, individual, IND_LINE_1, 0)[0] != '\0') living = 0;
    const PackedDate birth = ind_date(file, individual, IND_DATE_0);
    if (DateIsLDS(birth)) {
      switch (DateGetMonth(birth)) {
        case kZkrStatusDead26:
        case kZkrStatusDead27:
        case kZkrStatusChild:
        case kZkrStatusChild20:
        case kZkrStatusChild24:
          living = 0;
          break;
        default:
          break;
      }
    }
    // The table is needed only when the records leave the question open, so a person already
    // settled as dead gets 0 even with a null table.
    if (living != 0) {
      need_table(table, file);
      living = DateEst_MayBeLiving(table, file, individual, DateSystem());
    }
  });
  return living;
}

ZkrError ZkrEstimate_PrivatizeMarriage(FamilyFile* file, std::uint32_t marriage) {
  return Zkr_Run(kZkrEstimateRemoving, nullptr, [&] { privatize_marriage(file, marriage); });
}

ZkrError ZkrEstimate_Privatize(DateEstRules* /*table*/, FamilyFile* file,
                               std::uint32_t individual) {
  return Zkr_Run(kZkrEstimateRemoving, nullptr, [&] {
    // Birth private without a place, and the person's citations, addresses, medical texts,
    // reference number, height and weight, note and later scrapbook entries gone.
    Privacy_ClearPerson(file, individual);
    set_ind_date(file, individual, IND_DATE_1, DateEmpty());
    Ind_SetFactLineEx(file, individual, IND_LINE_1, u"", 0);
    // Slot 2 keeps a private marker as its date while its line is blanked by the second loop
    // below. The dates from slot 3 on are emptied.
    set_ind_date(file, individual, IND_DATE_2, private_date());
    for (unsigned k = 3; k < kIndSlots; ++k)
      set_ind_date(file, individual, IND_DATE_0 + k, DateEmpty());
    for (unsigned k = 2; k < kIndSlots; ++k)
      Ind_SetFactLineEx(file, individual, IND_LINE_0 + k, u"", 0);
    Privacy_RemoveIndFacts(file, individual);
    for (std::uint32_t i = 1, n = Ind_CountParents(file, individual); i <= n; ++i)
      Privacy_ClearParentLink(file, individual, i);
    // Parents and marriages are numbered from 1, and the count is read once before the loop, so
    // the body must not add or remove links.
    for (std::uint32_t i = 1, n = Ind_CountMarriages(file, individual); i <= n; ++i) {
      const std::uint32_t marriage = Ind_GetMarriage(file, individual, i);
      if (marriage == 0) continue;
      // The helper is called directly, so a failure unwinds to this routine's frame and ends the
      // whole run. Through ZkrEstimate_PrivatizeMarriage it would come back as a class to be
      // checked.
      privatize_marriage(file, marriage);
      // Runs for a marriage that was already private too, since the early return above leaves only
      // the helper.
      Privacy_RemoveMrgFacts(file, marriage, marriage_date_fact);
    }
  });
}
