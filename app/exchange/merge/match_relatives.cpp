// The relatives comparison of the match scoring (parents, spouses, children) and the merge
// report's reasons built on it.
//
// Each of the three comparisons pairs the items of the individual with fewer relatives (the
// first) with those of the other (the second) in two passes: exact partners first, then similar
// ones among what is left. 6 points for every exact pair, 3 for every similar one; exact when
// every item of the first found an exact partner.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/exchange/merge/match_internal.h"
#include "app/exchange/merge/match_score.h"
#include "app/records/family_links.h"

namespace {

// kVeto is stronger than kNo: PairItems stops at once on it, and Score() then drops the points
// gathered so far.
enum class Exactness { kNo, kYes, kVeto };
// kNearMiss sets a flag and may be remembered as the detail pair, but uses up neither item and
// gives no points, so a later item can still become the similar partner.
enum class Likeness { kNo, kYes, kNearMiss };

// Starts out as the result for no items, 0 points and exact, and PairItems takes exactness away as
// items fail. Score() reads points, exact and veto; the other fields serve the merge report.
struct Pairing {
  std::uint32_t points = 0;
  bool exact = true;
  bool veto = false;
  bool counts_equal = true;
  bool near_miss = false;
  // The remembered pair (or, when the counts differ, the first unpaired item of each side), as
  // item positions + 1; 0 for none.
  std::size_t detail_first = 0;
  std::size_t detail_second = 0;

  MatchScore Score() const {
    if (veto) return kMatchVeto;
    return (points & kMatchPointsMask) | (exact ? kMatchExactBits : 0);
  }
};

// Pairing is greedy: an item takes the first free partner that fits and no choice is undone, so
// item order can change the result. With 2 items against 3, where item 0 fits 1 exactly and item 1
// resembles 0, the points are 6 + 3 = 9, exact is false, detail_first is 0 and detail_second is 3.
template <typename ExactFn, typename SimilarFn>
Pairing PairItems(std::size_t n1, std::size_t n2, ExactFn exact, SimilarFn similar) {
  Pairing r;
  std::vector<bool> used1(n1, false), used2(n2, false);
  for (std::size_t i = 0; i < n1; ++i) {
    for (std::size_t j = 0; j < n2; ++j) {
      if (used2[j]) continue;
      const Exactness e = exact(i, j);
      // Returns before the counts are compared, so counts_equal keeps its default of true and a
      // caller must look at veto first.
      if (e == Exactness::kVeto) {
        r.veto = true;
        r.detail_first = i + 1;
        r.detail_second = j + 1;
        return r;
      }
      if (e == Exactness::kYes) {
        used1[i] = used2[j] = true;
        r.points += 6;
        break;
      }
    }
    // Unpaired items of the first cost exactness; leftovers of the second do not and show in
    // counts_equal instead.
    if (!used1[i]) r.exact = false;
  }
  bool remembered = false;
  for (std::size_t i = 0; i < n1; ++i) {
    if (used1[i]) continue;
    for (std::size_t j = 0; j < n2; ++j) {
      if (used2[j]) continue;
      const Likeness s = similar(i, j);
      if (s == Likeness::kNo) continue;
      if (!remembered) {
        remembered = true;
        r.detail_first = i + 1;
        r.detail_second = j + 1;
      }
      if (s == Likeness::kNearMiss) {
        r.near_miss = true;
        continue;
      }
      used1[i] = used2[j] = true;
      r.points += 3;
      break;
    }
  }
  r.counts_equal = n1 == n2;
  // Must run after both passes, since it overwrites the remembered pair and reads the final used
  // marks. A side with nothing left over yields 0.
  if (!r.counts_equal) {
    auto first_unused = [](const std::vector<bool>& used) -> std::size_t {
      for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) return i + 1;
      }
      return 0;
    };
    r.detail_first = first_unused(used1);
    r.detail_second = first_unused(used2);
  }
  return r;
}

struct Relatives {
  FamilyFile* file;
  MatchContext* context;

  const MatchPerson& Person(std::uint32_t ind, std::optional<MatchPerson>* scratch) const {
    return Match_Person(file, context, ind, scratch);
  }
  // The same record (two absent ones too), or identical stored names.
  bool SamePerson(std::uint32_t x, std::uint32_t y) const {
    if (x == y) return true;
    if (x == 0 || y == 0) return false;
    // Two scratch places are needed: with one, reading y would destroy the person px may still
    // refer to.
    std::optional<MatchPerson> sx, sy;
    const MatchPerson& px = Person(x, &sx);
    const MatchPerson& py = Person(y, &sy);
    return Match_SameName(context, px, py);
  }
  // The same record, or surnames with the same first letter and similar name parts.
  bool SimilarPerson(std::uint32_t x, std::uint32_t y) const {
    if (x == y) return true;
    if (x == 0 || y == 0) return false;
    std::optional<MatchPerson> sx, sy;
    const MatchPerson& px = Person(x, &sx);
    const MatchPerson& py = Person(y, &sy);
    // Stricter than Match_CompareNameParts, which lets an empty surname pass against a filled one;
    // here the terminating zero differs from a letter and the pair fails.
    if (px.surname[0] != py.surname[0]) return false;
    return Match_CompareNameParts(context, px, py, px.sex);
  }

  std::vector<std::uint32_t> ParentFamilies(std::uint32_t ind) const {
    std::vector<std::uint32_t> families;
    const std::uint32_t n = Ind_GetParentsCount(file, ind);
    for (std::uint32_t i = 1; i <= n; ++i) families.push_back(Ind_GetParents(file, ind, i));
    return families;
  }
  std::vector<std::uint32_t> Marriages(std::uint32_t ind) const {
    std::vector<std::uint32_t> marriages;
    const std::uint32_t n = Ind_GetMarriageCount(file, ind);
    for (std::uint32_t i = 1; i <= n; ++i) marriages.push_back(Ind_GetMarriage(file, ind, i));
    return marriages;
  }
  std::vector<std::uint32_t> Children(std::uint32_t ind) const {
    std::vector<std::uint32_t> children;
    for (std::uint32_t mrg : Marriages(ind)) {
      if (mrg == 0) continue;
      const std::uint32_t n = Mrg_GetChildCount(file, mrg);
      for (std::uint32_t i = 1; i <= n; ++i) children.push_back(Mrg_GetChild(file, mrg, i));
    }
    return children;
  }
  // Adds up parent families, marriages and children, an empty marriage entry counting as 1. One
  // parent family and two marriages with 3 and 0 children give 1 + 2 + 3 = 6.
  std::uint32_t Count(std::uint32_t ind) const {
    std::uint32_t n = Ind_GetParentsCount(file, ind);
    for (std::uint32_t mrg : Marriages(ind)) {
      ++n;
      if (mrg != 0) n += Mrg_GetChildCount(file, mrg);
    }
    return n;
  }

  // The child's relationship to the husband (father side) or wife of one of its families.
  int Relation(std::uint32_t child, std::uint32_t family, bool father_side) const {
    const std::uint32_t position = Ind_FindParents(file, family, child);
    if (position == 0) return 0;
    const std::uint8_t relation = Ind_GetParentLink(file, child, position).relation;
    return father_side ? ParentLink_FatherRelation(relation) : ParentLink_MotherRelation(relation);
  }
  // The relationships to each parent the first family has agree.
  bool RelationsAgree(std::uint32_t first, std::uint32_t f1, std::uint32_t second,
                      std::uint32_t f2) const {
    // Both callers first match husband with husband and wife with wife, and an absent person
    // matches only another absent one. A parent missing from f1 is therefore missing from f2 too
    // and needs no test.
    if (Mrg_GetHusband(file, f1) != 0 && Relation(first, f1, true) != Relation(second, f2, true)) {
      return false;
    }
    return Mrg_GetWife(file, f1) == 0 || Relation(first, f1, false) == Relation(second, f2, false);
  }

  Pairing Parents(std::uint32_t first, std::uint32_t second, std::vector<std::uint32_t>* out1,
                  std::vector<std::uint32_t>* out2) const {
    const std::vector<std::uint32_t> f1 = ParentFamilies(first), f2 = ParentFamilies(second);
    Pairing r = PairItems(
        f1.size(), f2.size(),
        [&](std::size_t i, std::size_t j) {
          const std::uint32_t a = f1[i], b = f2[j];
          // Two empty entries are no match, and the tests for 0 must precede the lookups in the
          // families. The same parents with a different relationship fail here and can come back
          // in the second pass as a near miss.
          const bool same = a != 0 && b != 0 &&
                            SamePerson(Mrg_GetHusband(file, a), Mrg_GetHusband(file, b)) &&
                            SamePerson(Mrg_GetWife(file, a), Mrg_GetWife(file, b)) &&
                            RelationsAgree(first, a, second, b);
          return same ? Exactness::kYes : Exactness::kNo;
        },
        [&](std::size_t i, std::size_t j) {
          const std::uint32_t a = f1[i], b = f2[j];
          if (a == 0 || b == 0) return Likeness::kNo;
          if (!SimilarPerson(Mrg_GetHusband(file, a), Mrg_GetHusband(file, b)) ||
              !SimilarPerson(Mrg_GetWife(file, a), Mrg_GetWife(file, b))) {
            return Likeness::kNo;
          }
          return RelationsAgree(first, a, second, b) ? Likeness::kYes : Likeness::kNearMiss;
        });
    if (out1 != nullptr) *out1 = f1;
    if (out2 != nullptr) *out2 = f2;
    return r;
  }

  Pairing Spouses(std::uint32_t first, std::uint32_t second, bool details,
                  std::vector<std::uint32_t>* out1, std::vector<std::uint32_t>* out2) const {
    const std::vector<std::uint32_t> m1 = Marriages(first), m2 = Marriages(second);
    if (out1 != nullptr) *out1 = m1;
    if (out2 != nullptr) *out2 = m2;
    // Fewer relatives in total does not mean fewer marriages: 2 childless marriages (count 2) come
    // before 1 marriage with 4 children (count 5), and 2 > 1 is a veto. With details set the check
    // is skipped so that the pairing can name a marriage left over.
    if (!details && m1.size() > m2.size()) {
      Pairing r;
      r.veto = true;
      return r;
    }
    return PairItems(
        m1.size(), m2.size(),
        [&](std::size_t i, std::size_t j) {
          const std::uint32_t a = m1[i], b = m2[j];
          if (a != 0 && a == b) return Exactness::kVeto;  // the two are married to each other
          if (a == 0 || b == 0) return Exactness::kNo;
          if (!SamePerson(Mrg_GetSpouseOf(file, first, a), Mrg_GetSpouseOf(file, second, b))) {
            return Exactness::kNo;
          }
          // The same spouse is not enough for 6 points; the marriage facts must agree exactly too.
          // Otherwise the marriage is left to the second pass, which looks at the spouses alone.
          return MatchScore_IsExact(Match_MrgFactsScore(file, a, b)) ? Exactness::kYes
                                                                     : Exactness::kNo;
        },
        [&](std::size_t i, std::size_t j) {
          const std::uint32_t a = m1[i], b = m2[j];
          if (a == 0 || b == 0) return Likeness::kNo;
          return SimilarPerson(Mrg_GetSpouseOf(file, first, a), Mrg_GetSpouseOf(file, second, b))
                     ? Likeness::kYes
                     : Likeness::kNo;
        });
  }

  Pairing ChildrenOf(std::uint32_t first, std::uint32_t second, std::vector<std::uint32_t>* out1,
                     std::vector<std::uint32_t>* out2) const {
    const std::vector<std::uint32_t> c1 = Children(first), c2 = Children(second);
    if (out1 != nullptr) *out1 = c1;
    if (out2 != nullptr) *out2 = c2;
    return PairItems(
        c1.size(), c2.size(),
        [&](std::size_t i, std::size_t j) {
          // SamePerson takes two absent records as equal, so 0 is ruled out first.
          return c1[i] != 0 && c2[j] != 0 && SamePerson(c1[i], c2[j]) ? Exactness::kYes
                                                                      : Exactness::kNo;
        },
        [&](std::size_t i, std::size_t j) {
          return SimilarPerson(c1[i], c2[j]) ? Likeness::kYes : Likeness::kNo;
        });
  }
};

struct Order {
  std::uint32_t first;
  std::uint32_t second;
  bool balanced;
};

// The one with fewer relatives comes first; on a tie the second argument does.
Order OrderPair(const Relatives& rel, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t na = rel.Count(a), nb = rel.Count(b);
  // A first without relatives has nothing that could fail, so its three comparisons come out
  // exact. For 0 relatives against 3, balanced is false and keeps that from counting as full
  // agreement.
  Order order{b, a, (na > 0) == (nb > 0)};
  if (na < nb) order = Order{a, b, order.balanced};
  return order;
}

std::uint32_t At(const std::vector<std::uint32_t>& items, std::size_t position) {
  return position == 0 || position > items.size() ? 0 : items[position - 1];
}

}  // namespace

// Makes the three comparisons with the same first and second and adds them up; a veto returns
// before the rest are made. One exact parent family, one similar spouse and two exact children
// give 6 + 3 + 12 = 21 points, not exact.
MatchScore Match_CompareRelatives(FamilyFile* file, MatchContext* context, std::uint32_t a,
                                  std::uint32_t b) {
  const Relatives rel{file, context};
  const Order order = OrderPair(rel, a, b);
  const MatchScore parents = rel.Parents(order.first, order.second, nullptr, nullptr).Score();
  if (parents == kMatchVeto) return kMatchVeto;
  const MatchScore spouses =
      rel.Spouses(order.first, order.second, false, nullptr, nullptr).Score();
  if (spouses == kMatchVeto) return kMatchVeto;
  const MatchScore children = rel.ChildrenOf(order.first, order.second, nullptr, nullptr).Score();
  if (children == kMatchVeto) return kMatchVeto;
  const std::uint32_t points =
      MatchScore_Points(parents) + MatchScore_Points(spouses) + MatchScore_Points(children);
  const bool exact = MatchScore_IsExact(parents) && MatchScore_IsExact(spouses) &&
                     MatchScore_IsExact(children) && order.balanced;
  return (points & kMatchPointsMask) | (exact ? kMatchExactBits : 0);
}

// Gives at most one reason for each of the three comparisons and closes the list with an empty
// entry, so reasons needs room for 4. The returned count leaves the closing entry out.
int Match_ReasonList(FamilyFile* file, std::uint32_t ind1, std::uint32_t ind2,
                     MatchContext* context, FactPair* reasons) {
  const Relatives rel{file, Match_ContextFor(context, file)};
  const Order order = OrderPair(rel, ind1, ind2);
  int n = 0;
  auto add = [&](std::uint32_t id) { reasons[n++] = FactPair{id, 0, 0}; };

  const Pairing parents = rel.Parents(order.first, order.second, nullptr, nullptr);
  if (parents.near_miss) {
    add(kReasonParentRelation);
  } else if (parents.veto) {
    add(kReasonParentsRuledOut);
  } else if (!parents.counts_equal) {
    add(kReasonParentsCount);
  } else if (!parents.exact) {
    add(kReasonParentsNotExact);
  }
  const Pairing spouses = rel.Spouses(order.first, order.second, false, nullptr, nullptr);
  // Has to be the first test: a veto leaves counts_equal true and may leave exact true, so the
  // tests below could miss it and report nothing.
  if (spouses.veto) {
    add(kReasonSpousesRuledOut);
  } else if (!spouses.counts_equal) {
    add(kReasonSpousesCount);
  } else if (!spouses.exact) {
    add(kReasonSpousesNotExact);
  }
  const Pairing children = rel.ChildrenOf(order.first, order.second, nullptr, nullptr);
  if (children.veto) {
    add(kReasonChildrenRuledOut);
  } else if (!children.counts_equal) {
    add(kReasonChildrenCount);
  } else if (!children.exact) {
    add(kReasonChildrenNotExact);
  }
  reasons[n] = FactPair{};
  return n;
}

// Repeats the comparison behind the reason, ordered as in Match_ReasonList, and turns its detail
// positions into records. Parent reasons fill the families, the others the persons; what does not
// apply stays 0.
void Match_ReasonDetail(FamilyFile* file, std::uint32_t ind1, std::uint32_t ind2,
                        MatchContext* context, std::uint32_t reason, std::uint32_t* person1,
                        std::uint32_t* person2, std::uint32_t* family1, std::uint32_t* family2) {
  *person1 = *person2 = *family1 = *family2 = 0;
  // Relies on the relatives reasons forming one run of values. A new one inside the run without
  // its own case would be treated as a children reason.
  if (reason < kReasonChildrenCount || reason > kReasonParentsNotExact) return;
  const Relatives rel{file, Match_ContextFor(context, file)};
  const Order order = OrderPair(rel, ind1, ind2);
  // On a tie OrderPair puts ind2 first, so the first's record then belongs on side 2.
  const bool ind1_first = order.first == ind1 && order.first != order.second;
  // The first's record goes to ind1's side when ind1 is the first, the second's when it is not.
  auto place = [&](std::uint32_t of_first, std::uint32_t of_second, std::uint32_t* side1,
                   std::uint32_t* side2) {
    *side1 = ind1_first ? of_first : of_second;
    *side2 = ind1_first ? of_second : of_first;
  };
  std::vector<std::uint32_t> items1, items2;
  switch (reason) {
    case kReasonParentsCount:
    case kReasonParentsRuledOut:
    case kReasonParentRelation:
    case kReasonParentsNotExact: {
      const Pairing p = rel.Parents(order.first, order.second, &items1, &items2);
      place(At(items1, p.detail_first), At(items2, p.detail_second), family1, family2);
      break;
    }
    case kReasonSpousesCount:
    case kReasonSpousesRuledOut:
    case kReasonSpousesNotExact: {
      // With details true, a first with more marriages still yields its first unpaired one instead
      // of a bare veto. Two people married to each other still stop the pairing, at their common
      // marriage.
      const Pairing p = rel.Spouses(order.first, order.second, true, &items1, &items2);
      const std::uint32_t m1 = At(items1, p.detail_first), m2 = At(items2, p.detail_second);
      place(m1 != 0 ? Mrg_GetSpouseOf(file, order.first, m1) : 0,
            m2 != 0 ? Mrg_GetSpouseOf(file, order.second, m2) : 0, person1, person2);
      break;
    }
    default: {
      const Pairing p = rel.ChildrenOf(order.first, order.second, &items1, &items2);
      place(At(items1, p.detail_first), At(items2, p.detail_second), person1, person2);
      break;
    }
  }
}
