/*
 * Estimates birth, marriage and death years for people without a usable stated year, and answers
 * each as a packed range of years. For a birth it searches outward over relatives until some have
 * a known year, shifts a loaded rule vector to each such year, cuts it by what the records rule
 * out and convolves it back link by link to the person; the estimates are then merged and their
 * central part is the answer. Marriage and death estimates convolve further from the distribution
 * the birth estimate leaves in the result vector. All of them share the vectors of one
 * DateEstRules and the search also uses a mark flag in the family file, so a new estimate
 * overwrites the distribution of the one before. The data layer reaches the living test through a
 * hook that is set at start and removed at stop.
 */
#include "app/familypage/estimate/date_estimate.h"

#include <new>
#include <string>
#include <vector>

#include "app/names/program_data.h"
#include "app/records/data_hooks.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "wrapper/date_compare.h"
#include "wrapper/files.h"
#include "wrapper/memory.h"

namespace {

constexpr std::uint32_t kCentralPercent = 95;
// A wider share than the one above moves the upper end of the range later or leaves it, so the
// living test rules out fewer people.
constexpr double kLivingPercent = 98.0;
constexpr int kKindFamily = 2;  // a marriage made as a family: the only kind that dates a union
constexpr int kRelationBirth = 1;
constexpr int kRelationSealed = 6;
// Ordinance statuses of a date that say when, or that, someone died.
constexpr unsigned kStatusDiedAtBirth = 19;
constexpr unsigned kStatusDiedInfant = 20;
constexpr unsigned kStatusDiedChild = 24;

// Relation codes: how a queued relative was reached from the entry before it.
enum Relation : std::uint16_t {
  kMotherOfMale = 1,
  kMotherOfOther = 2,
  kFatherOfMale = 3,
  kFatherOfOther = 4,
  kHusbandOfWife = 5,
  kWifeOfHusband = 6,
  kSonOfMother = 7,
  kSonOfFather = 8,
  kDaughterOfMother = 9,
  kDaughterOfFather = 10,
};

// The rule that carries a distribution back along a link: from the relative's birth to the
// birth of the one it was reached from. -1 for a code outside 1-10.
int RuleBack(std::uint16_t relation) {
  // Codes that differ only in male/other or son/daughter share a rule, so only the kind of link
  // decides how a distribution is carried.
  switch (relation) {
    case kMotherOfMale:
    case kMotherOfOther:
      return kRuleMotherToChild;
    case kFatherOfMale:
    case kFatherOfOther:
      return kRuleFatherToChild;
    case kHusbandOfWife:
      return kRuleHusbandToWife;
    case kWifeOfHusband:
      return kRuleWifeToHusband;
    case kSonOfMother:
    case kDaughterOfMother:
      return kRuleChildToMother;
    case kSonOfFather:
    case kDaughterOfFather:
      return kRuleChildToFather;
    default:
      return -1;
  }
}

// Year 0 means no usable year, and record 0 gives it too, so callers may pass a relative that does
// not exist.
std::uint16_t BirthYear(FamilyFile* file, std::uint32_t ind) {
  return ind == 0 ? 0 : DateEst_UsableYear(Ind_GetFactDate(file, ind, IND_DATE_0));
}
std::uint16_t DeathYear(FamilyFile* file, std::uint32_t ind) {
  return ind == 0 ? 0 : DateEst_UsableYear(Ind_GetFactDate(file, ind, IND_DATE_1));
}
// Unlike the two above, this has no test for record 0; callers skip an empty marriage first.
std::uint16_t MarriageYear(FamilyFile* file, std::uint32_t mrg, unsigned code) {
  return DateEst_UsableYear(Mrg_GetFactDate(file, mrg, code));
}

// The status code of an ordinance-status date, 0 for any other date.
unsigned StatusOf(PackedDate date) {
  // An ordinance-status date keeps its status code where other dates keep the month.
  return date_low(date) != kDateEmptyLow && DateIsLDS(date) ? DateGetMonth(date) : 0;
}

// The father (mother) of the first parent family when the relation to him (her) is by birth or
// sealing; 0 otherwise.
std::uint32_t ParentOf(FamilyFile* file, std::uint32_t ind, bool father) {
  if (Ind_GetParentsCount(file, ind) == 0) return 0;
  const ParentLink link = Ind_GetFirstParentLink(file, ind);
  if (link.mrg == 0) return 0;
  const int relation =
      father ? ParentLink_FatherRelation(link.relation) : ParentLink_MotherRelation(link.relation);
  // With another relation the parent counts as absent, both as a step of the search and as a
  // bound.
  if (relation != kRelationBirth && relation != kRelationSealed) return 0;
  return father ? Mrg_GetHusband(file, link.mrg) : Mrg_GetWife(file, link.mrg);
}

// At most year + offset, and above year + offset, when the year is usable.
void AtMost(CountVector* v, std::uint16_t year, int offset) {
  // An unknown year must cut nothing. With year 1850 and offset -10 the values up to 1840 stay.
  if (year != 0) CountVec_CutAbove(v, year + offset);
}
void Above(CountVector* v, std::uint16_t year, int offset) {
  // With year 1800 and offset 12 the values up to 1812 go and 1813 is the first left. A bound at
  // or before the vector's first value cuts nothing.
  if (year != 0) CountVec_CutBelow(v, year + offset);
}

bool HasRange(std::uint32_t range) { return (range & 0xFFFF) != 0 && (range >> 16) != 0; }

// A range that reaches into the future ends at the current year.
std::uint32_t LimitToPresent(std::uint32_t range) {
  if (!HasRange(range)) return range;
  std::uint32_t now = DateGetYear(DateSystem());
  if (now >= 4096) now = kDateMaxYear;
  std::uint32_t low = range & 0xFFFF, high = range >> 16;
  // Both ends are limited, so low cannot end up after high: with the present at 2000, 1990-2040
  // becomes 1990-2000 and 2010-2040 becomes 2000-2000.
  if (low >= now) low = now;
  if (high >= now) high = now;
  return high << 16 | low;
}

// Besides holding the answer, this vector is how estimates are chained: DateEst_Individual leaves
// the birth distribution here and its callers convolve it on into a marriage or a death.
CountVector*& Result(DateEstRules* rules) { return rules->v[DateEstRules::kResult]; }
CountVector*& Second(DateEstRules* rules) { return rules->v[DateEstRules::kSecondResult]; }

// Clears the work vectors used and the result vector (not the second result).
void ClearWork(DateEstRules* rules) {
  // The second result is left alone because the marriage estimate keeps the husband's distribution
  // there while the wife's birth is estimated, which runs this again.
  for (int i = 0; i < rules->work_used; ++i) CountVec_Clear(rules->v[DateEstRules::kFirstWork + i]);
  rules->work_used = 0;
  CountVec_Clear(Result(rules));
}

// Rule `slot` shifted by a year: the distribution of a year that lies the rule's difference
// after the year given.
void RuleAt(DateEstRules* rules, int slot, std::uint16_t year, CountVector* out) {
  // The rule is copied first because it must stay unshifted for the next use. An entry for a
  // difference of 25 stands for 1875 after a shift by 1850.
  CountVec_CopyInto(out, rules->v[slot]);
  out->first += year;
}

// Fills the slots in order: the first kDateEstRuleCount come from the bytes, one vector after the
// other, and the rest start as empty vectors that grow when used.
void Load(DateEstRules* rules, const unsigned char* bytes, std::size_t size) {
  const unsigned char* cursor = bytes;
  const unsigned char* end = bytes + size;
  for (int slot = 0; slot < kDateEstRuleCount; ++slot) {
    CountVector* v = CountVec_ReadMem(&cursor, end);
    // Stored before it is checked, so that the caller's cleanup also frees a vector that is
    // refused below.
    rules->v[slot] = v;
    // A rule stands for probability 1: it must have counts, and they must be its total.
    std::uint64_t sum = 0;
    // The sum is 64 bits wide so that it cannot wrap: 65535 counts of 32 bits fit, and a sum too
    // large by 2^32 does not pass for the total.
    for (std::uint32_t i = 0; i < v->count; ++i) sum += v->counts[i];
    if (v->count == 0 || v->total == 0 || sum != v->total) Error(kErrCountVecDamaged, 0);
  }
  // Bytes left over mean that the data is not exactly this set of rules, so it is refused as a
  // whole.
  if (cursor != end) Error(kErrCountVecDamaged, 0);
  for (int slot = kDateEstRuleCount; slot < DateEstRules::kSlots; ++slot) {
    rules->v[slot] = new CountVector(nullptr, 0, 0);
  }
}

// ---- The search over relatives (DateEst_Individual).

struct QueueEntry {
  std::uint32_t ind;
  std::uint16_t from;      // queue index of the entry it was reached from
  std::uint16_t relation;  // Relation; 0 for entry 0
  std::uint16_t depth;     // entries on the way back to entry 0, entry 0 not counted
};

// A breadth-first search over parents, spouses and children. The queue is both the list of people
// to visit and the record of the way back: entries are never removed, so the `from` indices stay
// valid. People are marked in the file as they are queued, which keeps circular family links from
// queuing anyone twice.
class Search {
 public:
  Search(DateEstRules* rules, FamilyFile* file, std::uint32_t ind) : rules_(rules), file_(file) {
    queue_.reserve(64);
    male_ = Ind_GetSex(file, ind, IND_SEX) == kSexMale;
    Ind_ClearAllMarks(file);
    // A mark means already queued, and a finished search leaves its marks set, so they are cleared
    // before entry 0 gets its own.
    Ind_SetFlag(file, ind, IND_TEMP_1, 1);
    queue_.push_back({ind, 0, 0, 0});
  }

  void Run() {
    // Visit appends to the queue, so the size is read anew on each pass and the entry is copied; a
    // reference into the vector could dangle once it grows.
    for (std::size_t k = 0; k < queue_.size() && k < kDateEstQueueSize; ++k) {
      const QueueEntry entry = queue_[k];
      // Depths never fall along the queue. Once an entry at depth 1 has given an estimate, the
      // others at depth 1 are still visited, and the first at depth 2 ends the search.
      if (estimated_depth_ >= 0 && entry.depth > estimated_depth_) break;
      Visit(static_cast<std::uint16_t>(k), entry.ind);
    }
  }

 private:
  bool Marked(std::uint32_t ind) { return Ind_GetFlag(file_, ind, IND_TEMP_1) != 0; }

  void Enqueue(std::uint32_t ind, std::uint16_t from, std::uint16_t relation) {
    // When the queue is full the relative is dropped without a mark and the search goes on with
    // those already queued.
    if (queue_.size() >= kDateEstQueueSize) return;
    Ind_SetFlag(file_, ind, IND_TEMP_1, 1);
    queue_.push_back({ind, from, relation, std::uint16_t(queue_[from].depth + 1)});
  }

  // A relative with a usable birth year gives an estimate at once and is not queued; one without
  // is queued to be searched through later. Marked relatives are skipped, among them the one this
  // entry was reached from. The order of the visits also decides which estimates get the limited
  // work vectors.
  void Visit(std::uint16_t k, std::uint32_t n) {
    const std::uint32_t father = ParentOf(file_, n, true);
    if (father != 0 && !Marked(father)) {
      if (const std::uint16_t year = BirthYear(file_, father); year != 0) {
        Estimate(k, kRuleFatherToChild, year);
      } else {
        Enqueue(father, k, male_ ? kFatherOfMale : kFatherOfOther);
      }
    }
    const std::uint32_t mother = ParentOf(file_, n, false);
    if (mother != 0 && !Marked(mother)) {
      if (const std::uint16_t year = BirthYear(file_, mother); year != 0) {
        Estimate(k, kRuleMotherToChild, year);
      } else {
        Enqueue(mother, k, male_ ? kMotherOfMale : kMotherOfOther);
      }
    }
    for (std::uint32_t i = Ind_GetMarriageCount(file_, n); i >= 1; --i) {
      const std::uint32_t mrg = Ind_GetMarriage(file_, n, i);
      if (mrg == 0) continue;
      // The side n takes in the marriage picks every rule and code below; a marriage that names n
      // on neither side is skipped.
      const bool husband = Mrg_GetHusband(file_, mrg) == n;
      if (!husband && Mrg_GetWife(file_, mrg) != n) continue;
      // The marriage year is evidence by itself, whether or not the spouse is known or already
      // marked.
      if (const std::uint16_t year = MarriageYear(file_, mrg, MRG_DATE_0);
          year != 0 && Mrg_GetKind(file_, mrg, MRG_KIND) == kKindFamily) {
        Estimate(k, husband ? kRuleMarriageToHusband : kRuleMarriageToWife, year);
      }
      const std::uint32_t spouse = Mrg_GetSpouseOf(file_, n, mrg);
      if (spouse != 0 && spouse != n && !Marked(spouse)) {
        if (const std::uint16_t year = BirthYear(file_, spouse); year != 0) {
          Estimate(k, husband ? kRuleWifeToHusband : kRuleHusbandToWife, year);
        } else {
          Enqueue(spouse, k, husband ? kWifeOfHusband : kHusbandOfWife);
        }
      }
      for (std::uint32_t j = Mrg_GetChildCount(file_, mrg); j >= 1; --j) {
        const std::uint32_t child = Mrg_GetChild(file_, mrg, j);
        if (child == 0) continue;
        const std::uint16_t year = BirthYear(file_, child);
        const bool marked = Marked(child);
        if (year == 0 || marked) {
          if (marked) continue;
          const bool son = Ind_GetSex(file_, child, IND_SEX) == kSexMale;
          Enqueue(child, k,
                  husband ? (son ? kSonOfFather : kDaughterOfFather)
                          : (son ? kSonOfMother : kDaughterOfMother));
        } else {
          Estimate(k, husband ? kRuleChildToFather : kRuleChildToMother, year);
        }
      }
    }
  }

  // A distribution of entry k's birth from a relative's year, carried back to entry 0.
  void Estimate(std::uint16_t k, int slot, std::uint16_t year) {
    // When the work vectors run out, further estimates are dropped and the merge uses those
    // already made.
    if (rules_->work_used >= kDateEstWorkVectors) return;
    CountVector* w = rules_->v[DateEstRules::kFirstWork + rules_->work_used++];
    RuleAt(rules_, slot, year, w);
    DateEst_BirthBounds(file_, queue_[k].ind, w);
    // Walks back to entry 0, one convolution per link. Say entry 1 is the mother of entry 0 and
    // her father was born in 1800: a difference of 30 puts her birth at 1830, and a
    // mother-to-child difference of 25 then puts entry 0 at 1855. For k = 0 the loop does not run.
    for (std::uint16_t e = k; e != 0; e = queue_[e].from) {
      const int rule = RuleBack(queue_[e].relation);
      if (rule >= 0) CountVec_Convolve(w, rules_->v[rule]);
      // After each step the vector describes the birth of the person one link nearer, so that
      // person's own records cut it before the next step widens it again.
      DateEst_BirthBounds(file_, queue_[queue_[e].from].ind, w);
    }
    estimated_depth_ = queue_[k].depth;
  }

  DateEstRules* rules_;
  FamilyFile* file_;
  bool male_ = false;
  // Depth of the entries that gave estimates, -1 while there are none. Run stops at the first
  // deeper entry, so it does not change once set.
  int estimated_depth_ = -1;
  std::vector<QueueEntry> queue_;
};

// The distribution of a death year from the stated birth year or, without one, from the
// estimated birth; false with *range the birth's answer when the birth cannot be estimated.
// With ordinances, the ordinance statuses of the death date narrow it.
bool DeathDistribution(DateEstRules* rules, FamilyFile* file, std::uint32_t ind, bool ordinances,
                       std::uint32_t* range) {
  const int rule =
      Ind_GetSex(file, ind, IND_SEX) == kSexMale ? kRuleManLifespan : kRuleWomanLifespan;
  CountVector* result = Result(rules);
  if (const std::uint16_t b = BirthYear(file, ind); b != 0) {
    // This branch does not go through DateEst_Individual, which would otherwise clear what the
    // previous estimate left.
    ClearWork(rules);
    RuleAt(rules, rule, b, result);
    // The limits count from the stated birth year, so they apply on this branch only.
    if (ordinances) {
      switch (StatusOf(Ind_GetFactDate(file, ind, IND_DATE_1))) {
        case kStatusDiedAtBirth:
          CountVec_CutAbove(result, b);
          break;
        case kStatusDiedInfant:
          CountVec_CutAbove(result, b + 1);
          break;
        case kStatusDiedChild:
          // For a birth in 1850 this leaves deaths from 1852 to 1867, and the scaling cuts the
          // weight of 1858 to 1867 to a tenth.
          CountVec_CutBelow(result, b + 1);
          CountVec_CutAbove(result, b + 17);
          CountVec_ScaleRange(result, b + 8, b + 17, 0.1);
          break;
        default:
          break;
      }
    }
    return true;
  }
  *range = DateEst_Individual(rules, file, ind);
  if (!HasRange(*range)) return false;
  // The result vector still holds the whole birth distribution, since only the returned range was
  // limited to the present. Adding the lifespan to it gives the death year.
  CountVec_Convolve(result, rules->v[rule]);
  return true;
}

}  // namespace

// The one test of whether a date can serve as evidence. Empty, unknown, status and range dates all
// give 0, which the bounds and the search take as no year.
std::uint16_t DateEst_UsableYear(PackedDate date) {
  if (date_low(date) == kDateEmptyLow) return 0;
  if (DateIsUnknown(date) || DateIsLDS(date) || DateIsRange(date)) return 0;
  return DateGetYear(date);
}

// The table is built in place in a block from Far_Alloc, so it must be released with
// DateEst_FreeRules and not with delete.
DateEstRules* DateEst_LoadRulesMem(const unsigned char* bytes, std::size_t size) {
  auto* rules = static_cast<DateEstRules*>(Far_Alloc(sizeof(DateEstRules), kErrCountVecNew));
  new (rules) DateEstRules();
  ErrorFrame frame;
  // A failure inside Load would otherwise leave this function without freeing the vectors already
  // read. The frame catches it, the table is freed and the same error is raised again.
  const ErrorCode code = frame.Run([&] { Load(rules, bytes, size); });
  if (code != 0) {
    DateEst_FreeRules(&rules);
    ErrorLongJmp(code);
  }
  return rules;
}

DateEstRules* DateEst_LoadRules(int id) {
  std::size_t size = 0;
  const char* data = names::ProgramData(id, &size);
  return DateEst_LoadRulesMem(reinterpret_cast<const unsigned char*>(data), size);
}

// A null path or a file that cannot be read gives null, while a file with unusable contents raises
// 543, so a caller has to handle both.
DateEstRules* DateEst_LoadRulesFile(const char* path) {
  if (path == nullptr) return nullptr;
  const std::uint64_t size = File_Size(path);
  if (size == 0xFFFFFFFFu) return nullptr;
  // A file that opens but is empty, or larger than fourteen vectors can be, holds no rules.
  if (size == 0 || size > kDateEstRulesMaxBytes) Error(kErrCountVecDamaged, 0);
  std::string bytes;
  if (!names::ReadDataFile(path, kDateEstRulesMaxBytes + 1, &bytes)) return nullptr;
  return DateEst_LoadRulesMem(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void DateEst_FreeRules(DateEstRules** rules) {
  if (rules == nullptr || *rules == nullptr) return;
  // The loop covers every slot, so the result and work vectors go along with the rules. The block
  // itself is released last because the slots lie inside it.
  for (CountVector*& v : (*rules)->v) CountVec_Free(&v);
  (*rules)->~DateEstRules();
  void* block = *rules;
  Far_Free(&block);
  *rules = nullptr;
}

// ---- Bounds.

void DateEst_BirthBounds(FamilyFile* file, std::uint32_t ind, CountVector* v) {
  // Each known year of the person or a close relative removes impossible birth years; a death in
  // 1900 leaves 1781 to 1900. A bound that falls outside the vector's window changes nothing, so
  // records that contradict the whole distribution leave it as it is instead of emptying it.
  const std::uint16_t death = DeathYear(file, ind);
  AtMost(v, death, 0);
  Above(v, death, -120);
  if (const std::uint32_t father = ParentOf(file, ind, true); father != 0) {
    Above(v, BirthYear(file, father), 12);
    // A child can be born after the father's death, so two more years stay possible; for the
    // mother below it is one.
    AtMost(v, DeathYear(file, father), 2);
  }
  if (const std::uint32_t mother = ParentOf(file, ind, false); mother != 0) {
    Above(v, BirthYear(file, mother), 10);
    AtMost(v, DeathYear(file, mother), 1);
  }
  for (std::uint32_t i = Ind_GetMarriageCount(file, ind); i >= 1; --i) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, i);
    if (mrg == 0) continue;
    AtMost(v, MarriageYear(file, mrg, MRG_DATE_0), -10);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, ind, mrg);
    // Without a spouse the number is 0, which gives year 0 and cuts nothing.
    if (spouse != ind) AtMost(v, DeathYear(file, spouse), -10);
    for (std::uint32_t j = Mrg_GetChildCount(file, mrg); j >= 1; --j) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, j);
      if (child == 0) continue;
      AtMost(v, BirthYear(file, child), -10);
      AtMost(v, DeathYear(file, child), -10);
    }
  }
}

void DateEst_DeathBounds(FamilyFile* file, std::uint32_t ind, CountVector* v) {
  // A cut at the vector's first value does nothing, so a distribution that begins in the birth
  // year keeps that year; one that begins earlier keeps only later years.
  Above(v, BirthYear(file, ind), 0);
  if (const std::uint32_t father = ParentOf(file, ind, true); father != 0) {
    Above(v, BirthYear(file, father), 12);
  }
  if (const std::uint32_t mother = ParentOf(file, ind, false); mother != 0) {
    Above(v, BirthYear(file, mother), 10);
  }
  for (std::uint32_t i = Ind_GetMarriageCount(file, ind); i >= 1; --i) {
    const std::uint32_t mrg = Ind_GetMarriage(file, ind, i);
    if (mrg == 0) continue;
    Above(v, MarriageYear(file, mrg, MRG_DATE_0), 0);
    const std::uint32_t spouse = Mrg_GetSpouseOf(file, ind, mrg);
    if (spouse != ind) Above(v, BirthYear(file, spouse), 10);
    for (std::uint32_t j = Mrg_GetChildCount(file, mrg); j >= 1; --j) {
      // A child born in 1850 keeps deaths from 1849 on, which leaves room for a parent who died
      // before the birth. An empty child slot gives year 0 and cuts nothing.
      Above(v, BirthYear(file, Mrg_GetChild(file, mrg, j)), -2);
    }
  }
}

// Cuts a marriage distribution by both partners: one born in 1850 leaves 1861 and later, and
// neither partner's death may come before the marriage.
void DateEst_MarriageBounds(FamilyFile* file, std::uint32_t mrg, CountVector* v) {
  AtMost(v, MarriageYear(file, mrg, MRG_DATE_1), 0);
  for (const std::uint32_t partner : {Mrg_GetHusband(file, mrg), Mrg_GetWife(file, mrg)}) {
    if (partner == 0) continue;
    Above(v, BirthYear(file, partner), 10);
    AtMost(v, DeathYear(file, partner), 0);
  }
}

// ---- Estimates.

std::uint32_t DateEst_Individual(DateEstRules* rules, FamilyFile* file, std::uint32_t ind) {
  ClearWork(rules);
  // A stated birth year needs no estimate, and 0 is returned with the result vector empty. Callers
  // that want to build on the birth test for a stated year first.
  if (BirthYear(file, ind) != 0) return 0;
  Search search(rules, file, ind);
  search.Run();
  CountVector* result = Result(rules);
  std::uint32_t range = 0;
  if (rules->work_used > 0) {
    // The work vectors lie next to each other in the slot array, so the merge can take them as one
    // list of work_used entries.
    CountVec_Merge(result, rules->v.data() + DateEstRules::kFirstWork,
                   std::uint32_t(rules->work_used));
    range = CountVec_CentralRange(result, kCentralPercent);
  }
  // Reached when no relative gave an estimate or the merged one has no range. The person's own
  // death year is then the last evidence, and this distribution replaces the merged one.
  if (!HasRange(range)) {
    if (const std::uint16_t death = DeathYear(file, ind); death != 0) {
      const bool male = Ind_GetSex(file, ind, IND_SEX) == kSexMale;
      RuleAt(rules, male ? kRuleManDeathToBirth : kRuleWomanDeathToBirth, death, result);
      // This is a distribution of the birth, so the birth's bounds narrow it.
      DateEst_BirthBounds(file, ind, result);
      range = CountVec_CentralRange(result, kCentralPercent);
    }
  }
  return LimitToPresent(range);
}

std::uint32_t DateEst_MarriageYearRange(DateEstRules* rules, FamilyFile* file, std::uint32_t mrg) {
  if (mrg == 0 || Mrg_GetKind(file, mrg, MRG_KIND) != kKindFamily) return 0;
  const std::uint32_t husband = Mrg_GetHusband(file, mrg);
  const std::uint32_t wife = Mrg_GetWife(file, mrg);
  if (husband == 0 && wife == 0) return 0;
  ClearWork(rules);
  CountVector* result = Result(rules);
  CountVector* second = Second(rules);
  bool have_husband = false, have_wife = false;
  if (husband != 0) {
    if (const std::uint16_t year = BirthYear(file, husband); year != 0) {
      // The husband's distribution goes to the second result because estimating the wife's birth
      // clears the first.
      RuleAt(rules, kRuleHusbandToMarriage, year, second);
      have_husband = true;
    } else {
      const std::uint32_t range = DateEst_Individual(rules, file, husband);
      if (HasRange(range)) {
        CountVec_Convolve(result, rules->v[kRuleHusbandToMarriage]);
        CountVec_CopyInto(second, result);
        have_husband = true;
      } else if (wife == 0) {
        // With no wife to fall back on, the unsuccessful birth answer is the final one.
        return range;
      }
    }
  }
  if (wife != 0) {
    if (const std::uint16_t year = BirthYear(file, wife); year != 0) {
      RuleAt(rules, kRuleWifeToMarriage, year, result);
      have_wife = true;
    } else {
      const std::uint32_t range = DateEst_Individual(rules, file, wife);
      if (HasRange(range)) {
        CountVec_Convolve(result, rules->v[kRuleWifeToMarriage]);
        have_wife = true;
      } else if (husband == 0) {
        return range;
      }
    }
  }
  if (have_husband && have_wife) {
    CountVector* both[] = {second, result};
    // Both result vectors are inputs of the merge, so a work vector takes its output. Its earlier
    // contents are no longer needed, since the partners' estimates have already been carried into
    // the results.
    CountVector* merged = rules->v[DateEstRules::kFirstWork];
    CountVec_Merge(merged, both, 2);
    CountVec_CopyInto(result, merged);
    // This slot may not be counted in work_used, for example when both birth years are stated, and
    // ClearWork would then pass over it.
    CountVec_Clear(merged);
  } else if (have_husband) {
    CountVec_CopyInto(result, second);
  } else if (!have_wife) {
    return 0;
  }
  DateEst_MarriageBounds(file, mrg, result);
  return LimitToPresent(CountVec_CentralRange(result, kCentralPercent));
}

// When no birth can be found or estimated, the answer is the empty range of the birth estimate.
std::uint32_t DateEst_DeathYearRange(DateEstRules* rules, FamilyFile* file, std::uint32_t ind) {
  std::uint32_t range = 0;
  if (!DeathDistribution(rules, file, ind, true, &range)) return range;
  CountVector* result = Result(rules);
  DateEst_DeathBounds(file, ind, result);
  return LimitToPresent(CountVec_CentralRange(result, kCentralPercent));
}

// Goes from certain to estimated: a stated death up to the reference year, then a status that says
// the person died, then the estimated death year. The reference is the last year of the date
// given.
int DateEst_MayBeLiving(DateEstRules* rules, FamilyFile* file, std::uint32_t ind, PackedDate date) {
  const std::uint16_t reference = DateGetLastYear(date);
  const PackedDate death = Ind_GetFactDate(file, ind, IND_DATE_1);
  if (const std::uint16_t year = DateEst_UsableYear(death); year != 0 && year <= reference) {
    return 0;
  }
  // The birth date is looked at too, because a status that tells of a death can be entered there.
  for (const unsigned status :
       {StatusOf(death), StatusOf(Ind_GetFactDate(file, ind, IND_DATE_0))}) {
    if (status == kStatusDiedAtBirth || status == kDateStatusDeadA || status == kDateStatusDeadB) {
      return 0;
    }
  }
  std::uint32_t range = 0;
  // Without any basis for an estimate the person counts as possibly living.
  if (!DeathDistribution(rules, file, ind, false, &range)) return 1;
  CountVector* result = Result(rules);
  DateEst_DeathBounds(file, ind, result);
  // Only the upper end matters: for the reference year 2000, an upper end of 2010 gives 1 and one
  // of 1999 gives 0.
  const std::uint32_t upper = CountVec_PercentRange(result, kLivingPercent) >> 16;
  return upper >= reference ? 1 : 0;
}

// Raises the start of an estimated death range to the latest first year among the person's
// marriages and children's births, where those dates pass DateIsOMS as well. A death in 1850-1900
// with a marriage in 1860 and a child in 1872 becomes 1872-1900.
void DateEst_NarrowEstimatedDeaths(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t ind = 1; ind < limit; ++ind) {
    if (Ind_GetFlag(file, ind, IND_DELETED)) continue;
    const PackedDate death = Ind_GetFactDate(file, ind, IND_DATE_1);
    if (date_low(death) == kDateEmptyLow || !DateIsOMS(death)) continue;
    const std::uint16_t first = DateGetFirstYear(death);
    const std::uint16_t last = DateGetLastYear(death);
    std::uint16_t latest = first;
    auto consider = [&](PackedDate date) {
      if (date_low(date) != kDateEmptyLow && DateIsOMS(date) && DateGetFirstYear(date) > latest) {
        latest = DateGetFirstYear(date);
      }
    };
    for (std::uint32_t i = Ind_GetMarriageCount(file, ind); i >= 1; --i) {
      const std::uint32_t mrg = Ind_GetMarriage(file, ind, i);
      if (mrg == 0) continue;
      consider(Mrg_GetFactDate(file, mrg, MRG_DATE_0));
      for (std::uint32_t j = Mrg_GetChildCount(file, mrg); j >= 1; --j) {
        const std::uint32_t child = Mrg_GetChild(file, mrg, j);
        if (child != 0) consider(Ind_GetFactDate(file, child, IND_DATE_0));
      }
    }
    // Written only when the range really shrinks and still spans more than one year. Evidence at
    // or after its last year leaves the record unchanged.
    if (latest > first && latest < last) {
      const PackedDate narrowed = DateRangeSet(latest, last, kDateEstimatedRange);
      Ind_SetFactDate(file, ind, IND_DATE_1, date_low(narrowed), date_high(narrowed));
    }
  }
}

// ---- The program's table for the data layer's lifespan rules.

namespace {

// Loaded at the first living test and owned here until DateEst_Stop.
DateEstRules* g_program_rules = nullptr;

// Fits the hook's signature, which has no place for the rules, by supplying the shared table.
int ProgramMayBeLiving(FamilyFile* file, std::uint32_t ind, PackedDate today) {
  if (g_program_rules == nullptr) g_program_rules = DateEst_LoadRules(kDateEstRulesResource);
  return DateEst_MayBeLiving(g_program_rules, file, ind, today);
}

}  // namespace

// Sets only the hook; the rules are not loaded until someone asks.
void DateEst_Start() { Data_Hooks().DateEst_MayBeLiving = ProgramMayBeLiving; }

// The hook goes first, so that no call through it can load the table again after it is freed, and
// only if it is still this one. A second call does no harm, because freeing sets the table pointer
// to null.
void DateEst_Stop() {
  if (Data_Hooks().DateEst_MayBeLiving == ProgramMayBeLiving) {
    Data_Hooks().DateEst_MayBeLiving = nullptr;
  }
  DateEst_FreeRules(&g_program_rules);
}
