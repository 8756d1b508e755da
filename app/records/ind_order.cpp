/*
 * Picks a child or a marriage by date, counts the different children of an individual and works
 * out ages in whole years. The searches read the lists through Ind_GetLink and the Mrg_ calls,
 * offer the non-zero candidates with their dates to a Chooser and return the id it ends with, 0
 * when nothing was offered. A search over all of an individual's children has two stages: a winner
 * for each marriage, then a choice among the winners. No state is kept here between calls.
 */
#include "app/records/ind_order.h"

#include <algorithm>

#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/date_compare.h"
#include "wrapper/memory.h"

namespace {

constexpr ErrorCode kErrChildTable = 406;

std::uint64_t BirthDate(FamilyFile* file, std::uint32_t id) {
  return Ind_GetFactDate(file, id, IND_DATE_0);
}

// Marriage 0 has no record to read, so it gets the empty date, which AgeFrom then reports as not
// computable.
std::uint64_t MarriageDate(FamilyFile* file, std::uint32_t marriage) {
  return marriage != 0 ? Mrg_GetFactDate(file, marriage, MRG_DATE_0) : make_date(kDateEmptyLow, 0);
}

// Answering 0 for marriage 0 keeps the child loops from running, so Child is not asked about it.
std::uint32_t ChildCount(FamilyFile* file, std::uint32_t marriage) {
  return marriage != 0 ? Mrg_GetChildCount(file, marriage) : 0;
}

std::uint32_t Child(FamilyFile* file, std::uint32_t marriage, std::uint32_t position) {
  return Mrg_GetChild(file, marriage, position);
}

// The choice by date among candidates offered last to first.
class Chooser {
 public:
  explicit Chooser(bool earliest) : earliest_(earliest) {}
  void Offer(std::uint32_t candidate, std::uint64_t date) {
    if (candidate == 0) return;
    // The first candidate has nothing to be compared with. Offered 1900, 1880, 1880 in that order,
    // the earliest search takes 1900, moves to the first 1880 and refuses the second, which
    // compares equal. Offered 1880, 1900, 1900, the latest search ends on the last one.
    const int order = best_ == 0 ? 0 : DateCompare(date, date_);
    if (best_ == 0 || (earliest_ ? order < 0 : order >= 0)) {
      best_ = candidate;
      date_ = date;
    }
  }
  std::uint32_t best() const { return best_; }

 private:
  bool earliest_;
  // 0 stands for no choice yet, which is why Offer must refuse a candidate of 0.
  std::uint32_t best_ = 0;
  std::uint64_t date_ = 0;
};

int AgeFrom(std::uint64_t start, std::uint32_t low, std::uint32_t high, std::uint16_t* status) {
  std::uint16_t s = kAgeExact;
  int years = 0;
  const std::uint64_t end = make_date(low, high);
  // The end date is tested first, so an empty end gives kAgeNoDate even when the start date is
  // empty too. In both failing cases the years stay 0.
  if (low == kDateEmptyLow) {
    s = kAgeNoDate;
  } else if (date_low(start) != kDateEmptyLow && !DateIsLDS(start) && !DateIsLDS(end) &&
             !DateIsUnknown(start) && !DateIsUnknown(end) && DateGetYear(start) != 0 &&
             DateGetYear(end) != 0) {
    years = DateDeltaYears(start, end);
    // The years are computed either way; a missing day or a qualifier other than exact on either
    // side only lowers the status to approximate.
    const bool exact = DateGetQualifier(start) == kDateExact &&
                       DateGetQualifier(end) == kDateExact && DateGetDay(start) != 0 &&
                       DateGetDay(end) != 0;
    s = exact ? kAgeExact : kAgeApproximate;
  } else {
    s = kAgeNotComputable;
  }
  if (status != nullptr) *status = s;
  return years;
}

}  // namespace

std::uint32_t Mrg_ChildByBirth(FamilyFile* file, std::uint32_t marriage, int earliest) {
  Chooser chooser(earliest != 0);
  // The position is unsigned: the loop ends when it reaches 0, and a count of 0 skips it.
  for (std::uint32_t p = ChildCount(file, marriage); p >= 1; --p) {
    const std::uint32_t child = Child(file, marriage, p);
    if (child != 0) chooser.Offer(child, BirthDate(file, child));
  }
  return chooser.best();
}

std::uint32_t Mrg_FirstBornChild(FamilyFile* file, std::uint32_t marriage) {
  return Mrg_ChildByBirth(file, marriage, 1);
}

std::uint32_t Mrg_LastBornChild(FamilyFile* file, std::uint32_t marriage) {
  return Mrg_ChildByBirth(file, marriage, 0);
}

std::uint32_t Ind_ChildByBirth(FamilyFile* file, std::uint32_t id, int earliest) {
  if (id == 0) return 0;
  Chooser chooser(earliest != 0);
  for (std::uint32_t p = Ind_CountMarriages(file, id); p >= 1; --p) {
    // A marriage without children, or a link of 0, yields 0 here and does not take part in the
    // second stage.
    const std::uint32_t child =
        Mrg_ChildByBirth(file, Ind_GetLink(file, id, IND_MARRIAGES, p), earliest);
    if (child != 0) chooser.Offer(child, BirthDate(file, child));
  }
  return chooser.best();
}

std::uint32_t Ind_FirstBornChild(FamilyFile* file, std::uint32_t id) {
  return Ind_ChildByBirth(file, id, 1);
}

std::uint32_t Ind_LastBornChild(FamilyFile* file, std::uint32_t id) {
  return Ind_ChildByBirth(file, id, 0);
}

std::uint32_t Ind_MarriageByDate(FamilyFile* file, std::uint32_t id, int earliest) {
  if (id == 0) return 0;
  Chooser chooser(earliest != 0);
  for (std::uint32_t p = Ind_CountMarriages(file, id); p >= 1; --p) {
    const std::uint32_t marriage = Ind_GetLink(file, id, IND_MARRIAGES, p);
    if (marriage != 0) chooser.Offer(marriage, MarriageDate(file, marriage));
  }
  return chooser.best();
}

std::uint32_t Ind_FirstMarriage(FamilyFile* file, std::uint32_t id) {
  return Ind_MarriageByDate(file, id, 1);
}

std::uint32_t Ind_LastMarriage(FamilyFile* file, std::uint32_t id) {
  return Ind_MarriageByDate(file, id, 0);
}

std::uint32_t Ind_CountDistinctChildren(FamilyFile* file, std::uint32_t id) {
  if (id == 0) return 0;
  const std::uint32_t marriages = Ind_CountMarriages(file, id);
  std::uint64_t sum = 0;
  for (std::uint32_t p = 1; p <= marriages; ++p) {
    sum += ChildCount(file, Ind_GetLink(file, id, IND_MARRIAGES, p));
  }
  // A single list is not searched for duplicates, so its count is returned as it stands and no
  // table is needed.
  if (marriages <= 1 || sum <= 1) return std::uint32_t(sum);
  // A table as large as all the children together: each marriage may list up to 65,535.
  struct Table {
    std::uint32_t* ids;
    // The destructor releases the table on leaving the function, so the return below needs no call
    // of its own.
    ~Table() { Far_Free(reinterpret_cast<void**>(&ids)); }
  } table{static_cast<std::uint32_t*>(Far_Alloc(sum * sizeof(std::uint32_t), kErrChildTable))};
  std::uint32_t added = 0;
  for (std::uint32_t p = marriages; p >= 1; --p) {
    const std::uint32_t marriage = Ind_GetLink(file, id, IND_MARRIAGES, p);
    // The counts are read a second time here; the test against sum keeps the writes inside the
    // table whatever they say now.
    for (std::uint32_t c = ChildCount(file, marriage); c >= 1 && added < sum; --c) {
      const std::uint32_t child = Child(file, marriage, c);
      // With children 5, 6 in the first marriage and 6, 7 in the second, sum is 4; the walk stores
      // 7 and 6, finds 6 again, stores 5 and returns 3. The search is linear, so the cost grows
      // with the square of the children.
      if (child != 0 && std::find(table.ids, table.ids + added, child) == table.ids + added) {
        table.ids[added++] = child;
      }
    }
  }
  return added;
}

int Fact_AgeAtDate(FamilyFile* file, std::uint32_t id, std::uint32_t low, std::uint32_t high,
                   std::uint16_t* status) {
  return AgeFrom(BirthDate(file, id), low, high, status);
}

int Fact_MarriageAgeAtDate(FamilyFile* file, std::uint32_t marriage, std::uint32_t low,
                           std::uint32_t high, std::uint16_t* status) {
  return AgeFrom(MarriageDate(file, marriage), low, high, status);
}
