/*
 * Keeps the links between individuals and marriages, which are stored on both sides: a marriage
 * names its husband, wife and children, while a person holds a list of marriages and a list of
 * parent families, the latter with a relation byte for each entry. Attaching or removing a spouse
 * or child updates both sides, usually by reading a list into memory and writing the shifted
 * entries back. List positions count from 1, and id 0 means nobody. The preferred marriage is a
 * stored position that has to follow every reordering; the preferred parent family is simply the
 * first entry.
 */
#include "app/records/family_links.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/stored_name.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "platform/le_bytes.h"
#include "wrapper/date_compare.h"
#include "wrapper/locale.h"

namespace {

// The pair of a parent-family link, read and written field by field through the individual's
// list storage.
ParentLink ReadLink(FamilyFile* file, std::uint32_t ind, std::uint32_t i) {
  ParentLink link;
  link.mrg = Ind_GetLink(file, ind, IND_PARENTS_MARRIAGES, i);
  // Without a family there is no relation to read, so the link keeps its default one.
  if (link.mrg == 0) return link;
  link.relation = ParentLink_Make(Ind_GetParentage(file, ind, IND_PARENTAGES_1, i),
                                  Ind_GetParentage(file, ind, IND_PARENTAGES_2, i),
                                  Ind_GetParentUseFlag(file, ind, IND_IN_TREES_REPORTS_1, i),
                                  Ind_GetParentUseFlag(file, ind, IND_IN_TREES_REPORTS_2, i));
  return link;
}

// Reads the whole parent-family list in one call instead of field by field as ReadLink does. The
// result is a snapshot: CloseGap, OpenGap and the relation functions rely on it staying unchanged
// while they write to the file.
std::vector<ParentLink> AllLinks(FamilyFile* file, std::uint32_t ind) {
  std::vector<std::uint32_t> families;
  std::vector<std::uint8_t> relations;
  Ind_ReadLinks(file, ind, IND_PARENTS_MARRIAGES, &families, &relations);
  std::vector<ParentLink> links(families.size());
  for (std::size_t i = 0; i < links.size(); ++i) links[i] = {families[i], relations[i]};
  return links;
}

// Passes no vector for relation bytes, since marriages carry none. Entry k of the result is list
// position k + 1.
std::vector<std::uint32_t> AllMarriages(FamilyFile* file, std::uint32_t ind) {
  std::vector<std::uint32_t> ids;
  Ind_ReadLinks(file, ind, IND_MARRIAGES, &ids, nullptr);
  return ids;
}

// Returns the children in family order. Stored positions run from 1 and vector indexes from 0,
// hence the i - 1.
std::vector<std::uint32_t> AllChildren(FamilyFile* file, std::uint32_t mrg) {
  const std::uint32_t count = Mrg_CountChildren(file, mrg);
  std::vector<std::uint32_t> ids(count);
  for (std::uint32_t i = 1; i <= count; ++i) ids[i - 1] = Mrg_GetLink(file, mrg, MRG_CHILDREN, i);
  return ids;
}

int SexOf(FamilyFile* file, std::uint32_t ind) { return int(Ind_GetSex(file, ind, IND_SEX)); }

PackedDate MarriageDate(FamilyFile* file, std::uint32_t mrg) {
  return Mrg_GetFactDate(file, mrg, MRG_DATE_0);
}

// This is a position in the person's marriage list, not a marriage id, so code that inserts,
// removes or reorders marriages has to adjust it. 0 means that none is set.
std::uint32_t PreferredMarriage(FamilyFile* file, std::uint32_t ind) {
  return std::uint32_t(Ind_GetNumber(file, ind, IND_PREF_MRG));
}
// Skips the write when the stored position is already p, so a reordering that leaves it alone does
// not touch the field.
void SetPreferredMarriage(FamilyFile* file, std::uint32_t ind, std::uint32_t p) {
  if (PreferredMarriage(file, ind) != p) Ind_SetNumber(file, ind, IND_PREF_MRG, p);
}

// The preferred position follows its marriage when positions j and j + 1 change places.
std::uint32_t FollowSwap(std::uint32_t p, std::uint32_t j) {
  // For example, with p = 2 a swap at j = 2 gives 3, a swap at j = 1 gives 1, and a swap at j = 3
  // leaves 2.
  if (p == j) return j + 1;
  if (p == j + 1) return j;
  return p;
}

// Replaces one side (the four bits of kFatherSideBits or kMotherSideBits) of a relation byte.
std::uint8_t WithSide(std::uint8_t relation, bool father_side, std::uint8_t side_bits) {
  // Masks both operands, so the other side's relation and flag survive whatever else side_bits
  // holds. With the father in the low four bits, relation 0x52 and father bits 0x05 give 0x55.
  const std::uint8_t mask = father_side ? kFatherSideBits : kMotherSideBits;
  return std::uint8_t((relation & ~mask) | (side_bits & mask));
}
// One side of a relation byte moved to the other side's bits.
std::uint8_t SideMovedTo(std::uint8_t relation, bool from_father, bool to_father) {
  // The father's side lies in the low four bits and the mother's in the high four. From 0x52, the
  // mother's side moved to the father's bits is 0x05, and the father's side moved to the mother's
  // bits is 0x20. Relation and flag travel together.
  const std::uint8_t bits = from_father ? (relation & kFatherSideBits) : (relation >> 4);
  return to_father ? bits : std::uint8_t(bits << 4);
}

// Removes entry `position` (from 1) of a list by moving every later entry down one, clearing the
// last entry first so that the list shortens without ever cutting a later entry.
template <typename Entry, typename Store>
void CloseGap(const std::vector<Entry>& entries, std::uint32_t position, Entry empty, Store store) {
  // The entries are a copy taken before the first write, so overwriting a stored position loses
  // nothing. For A, B, C, D and position 2 the writes are 4 = empty, 3 = D, 2 = C, which leaves A,
  // C, D. The position must be a real one: with 0 every entry would move down and the first would
  // be lost.
  const std::uint32_t count = std::uint32_t(entries.size());
  for (std::uint32_t k = count; k >= position && k >= 1; --k) {
    store(k, k == count ? empty : entries[k]);
  }
}

// Opens a gap at `position` (from 1) by moving entries position .. count up one, from the last.
template <typename Entry, typename Store>
void OpenGap(const std::vector<Entry>& entries, std::uint32_t position, Store store) {
  // Working from the end makes the list grow by one entry and never leaves a hole past its end.
  // For A, B, C and position 2 the writes are 4 = C, 3 = B; the caller then has to store the new
  // entry at 2, which still holds B. A position of count + 1 moves nothing.
  const std::uint32_t count = std::uint32_t(entries.size());
  for (std::uint32_t k = count; k >= position && k >= 1; --k) store(k + 1, entries[k - 1]);
}

// Gives the position from 1 of the first match and 0 when the id is absent; callers have to test
// for 0 before they pass the result to CloseGap.
std::uint32_t Position(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  for (std::uint32_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == id) return i + 1;
  }
  return 0;
}

// The two natural-parent searches: which of two distinct candidates (found from the last parent
// family to the first) is the father or the mother.
std::uint32_t ChooseNatural(FamilyFile* file, std::uint32_t ind, bool father) {
  // Holds at most two different people. Someone who is a natural parent through several families
  // counts once, because a second find is compared with the first.
  std::uint32_t found[2] = {0, 0};
  int n = 0;
  const std::vector<ParentLink> links = AllLinks(file, ind);
  // The index is decremented inside the condition, so the unsigned counter stops at 0 without
  // wrapping. The scan ends as soon as two candidates are known, which gives the later families
  // precedence.
  for (std::size_t i = links.size(); i-- > 0 && n < 2;) {
    const ParentLink& link = links[i];
    if (link.mrg == 0) continue;
    const std::uint32_t husband = Mrg_GetHusband(file, link.mrg);
    const std::uint32_t wife = Mrg_GetWife(file, link.mrg);
    for (const auto& [who, relation] :
         {std::pair{husband, ParentLink_FatherRelation(link.relation)},
          std::pair{wife, ParentLink_MotherRelation(link.relation)}}) {
      // The role in the family only decides which half of the relation byte applies to the person.
      // Whether the person is father or mother is settled below by sex, so a husband recorded as
      // female can be returned by the mother search.
      if (n < 2 && who != 0 && relation == kRelationNatural && (n == 0 || found[0] != who)) {
        found[n++] = who;
      }
    }
  }
  const int wanted = father ? kSexMale : kSexFemale;
  if (n == 0) return 0;
  // A single candidate must have exactly the wanted sex. One of unknown sex is returned by neither
  // search, since nothing tells which parent it is.
  if (n == 1) return SexOf(file, found[0]) == wanted ? found[0] : 0;
  // Sorting by id makes the choice below independent of the order in which the families list the
  // two people.
  const std::uint32_t low = std::min(found[0], found[1]);
  const std::uint32_t high = std::max(found[0], found[1]);
  const int low_sex = SexOf(file, low);
  const int high_sex = SexOf(file, high);
  // Of two parents of unknown sex the smaller id is taken for the father, the larger for the
  // mother, so that the two searches never give the same person.
  if (father) {
    if (low_sex == kSexMale) return low;
    if (high_sex == kSexMale) return high;
    // The smaller id has a known sex that is not male, so the person of unknown sex is the better
    // father. The mother search then returns the smaller id, either as female or by its own rule.
    if (low_sex != kSexUnknown && high_sex == kSexUnknown) return high;
    return low;
  }
  if (high_sex == kSexFemale) return high;
  if (low_sex == kSexFemale) return low;
  if (high_sex != kSexUnknown && low_sex == kSexUnknown) return low;
  return high;
}

// The position of mrg in the individual's parent families (IND_PARENTS_MARRIAGES) or marriages
// (IND_MARRIAGES); 0 when absent.
std::uint32_t FindLink(FamilyFile* file, std::uint32_t ind, unsigned code, std::uint32_t mrg) {
  // An empty id has to be refused here, because a cleared entry reads as 0 and would otherwise
  // match a search for mrg 0.
  if (ind == 0 || mrg == 0) return 0;
  const std::uint32_t count =
      code == IND_MARRIAGES ? Ind_CountMarriages(file, ind) : Ind_CountParents(file, ind);
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (Ind_GetLink(file, ind, code, i) == mrg) return i;
  }
  return 0;
}

// The husband (father side) or wife of the family of link i (from 1); 0 when none.
std::uint32_t LinkParent(FamilyFile* file, const std::vector<ParentLink>& links, std::uint32_t i,
                         int father_side) {
  // Position 0 and positions past the end give nobody, so callers can pass the result of a failed
  // search.
  if (i == 0 || i > links.size() || links[i - 1].mrg == 0) return 0;
  const std::uint32_t mrg = links[i - 1].mrg;
  return father_side ? Mrg_GetHusband(file, mrg) : Mrg_GetWife(file, mrg);
}

// Where person stands in a family: 1 as its husband, 0 as its wife, -1 not at all.
int RoleIn(FamilyFile* file, std::uint32_t mrg, std::uint32_t person) {
  // The person must not be 0: in a family without a husband, 0 would equal the empty role and come
  // back as 1. Callers rule that out first. They also test for -1 before using the result as a
  // side, because -1 converted to bool would mean the father.
  if (mrg == 0) return -1;
  if (Mrg_GetHusband(file, mrg) == person) return 1;
  return Mrg_GetWife(file, mrg) == person ? 0 : -1;
}

// The husband (father) or wife of parent family i; with natural_only, 0 when that relation is not
// natural and the side's flag is set.
std::uint32_t ParentIn(FamilyFile* file, std::uint32_t ind, int natural_only, std::uint32_t i,
                       bool father) {
  if (ind == 0) return 0;
  // Position 0 asks for the last parent family. Without parent families it stays 0, and the lookup
  // below yields no family.
  if (i == 0) i = Ind_CountParents(file, ind);
  const std::uint32_t mrg = i != 0 ? Ind_GetLink(file, ind, IND_PARENTS_MARRIAGES, i) : 0;
  if (mrg == 0) return 0;
  if (natural_only) {
    const ParentLink link = ReadLink(file, ind, i);
    const int relation = father ? ParentLink_FatherRelation(link.relation)
                                : ParentLink_MotherRelation(link.relation);
    const int flag =
        father ? ParentLink_FatherFlag(link.relation) : ParentLink_MotherFlag(link.relation);
    if (relation != kRelationNatural && flag) return 0;
  }
  return father ? Mrg_GetHusband(file, mrg) : Mrg_GetWife(file, mrg);
}

// Whether the two spouses stand in the wrong roles for their sexes.
bool RolesSwapped(FamilyFile* file, std::uint32_t husband, std::uint32_t wife) {
  // An empty role gets an unknown sex here, but the two tests for a missing spouse decide before
  // that value could count.
  const int h = husband != 0 ? SexOf(file, husband) : kSexUnknown;
  const int w = wife != 0 ? SexOf(file, wife) : kSexUnknown;
  // A lone wife belongs in the husband's role unless she is female, so one of unknown sex moves
  // too. A lone husband moves only when female. The two rules differ so that a person of unknown
  // sex, once moved, stays put on the next run.
  if (husband == 0) return wife != 0 && w != kSexFemale;
  if (wife == 0) return h == kSexFemale;
  // An exchange needs a reason from at least one known sex: a female husband with a wife who is
  // not female, or a husband of unknown sex with a male wife. Two spouses of the same sex, or both
  // of unknown sex, keep their roles. No pair qualifies again after being exchanged.
  return (h == kSexFemale && w != kSexFemale) || (h == kSexUnknown && w == kSexMale);
}

// A stored name shown in name format 14, as an 8-bit text of at most 106 characters.
constexpr int kNameFormatSurnameUpper = 14;
constexpr std::size_t kNameText = 107;

// The name of code (IND_NAME or IND_AKA) in format 14; empty when it has none.
void FormattedName(FamilyFile* file, std::uint32_t ind, unsigned code, char* out) {
  // The caller's buffer must hold kNameText bytes. A missing name gives an empty text, which
  // Ind_NameDiffersFromHusbands leaves out of its comparison.
  StoredName name{};
  if (Ind_GetName(file, ind, code, name.bytes) == nullptr) {
    out[0] = 0;
    return;
  }
  Name_Format(&name, nullptr, out, kNameText, kNameFormatSurnameUpper, 0);
}

}  // namespace

// Returns 0 when no record could be created; the sex is set only on a real record.
std::uint32_t Fam_NewIndividual(FamilyFile* file, int sex) {
  const std::uint32_t ind = Ind_Create(file);
  if (ind != 0) Ind_SetSex(file, ind, IND_SEX, unsigned(sex));
  return ind;
}

// Returns 0 when creation fails. The new marriage has neither spouses nor children until
// Fam_AttachSpouse and Mrg_InsertChild link them.
std::uint32_t Fam_NewMarriage(FamilyFile* file) {
  const std::uint32_t mrg = Mrg_Create(file, 0);
  if (mrg != 0) Mrg_SetKind(file, mrg, MRG_KIND, kMrgFamilyKind);
  return mrg;
}

std::uint32_t Ind_GetParentsCount(FamilyFile* file, std::uint32_t ind) {
  return ind != 0 ? Ind_CountParents(file, ind) : 0;
}

std::uint32_t Ind_GetParents(FamilyFile* file, std::uint32_t ind, std::uint32_t i) {
  return ind != 0 ? Ind_GetLink(file, ind, IND_PARENTS_MARRIAGES, i) : 0;
}

// No separate field marks the preferred parents: the first entry is preferred, and
// Ind_MakePreferredParents changes it by exchanging entries.
std::uint32_t Ind_GetPreferredParents(FamilyFile* file, std::uint32_t ind) {
  return Ind_GetParents(file, ind, 1);
}

// Position 0 means the last parent family, as in ParentIn. A person without parent families gets a
// default link.
ParentLink Ind_GetParentLink(FamilyFile* file, std::uint32_t ind, std::uint32_t i) {
  if (ind == 0) return {};
  if (i == 0) i = Ind_CountParents(file, ind);
  return i != 0 ? ReadLink(file, ind, i) : ParentLink{};
}

ParentLink Ind_GetFirstParentLink(FamilyFile* file, std::uint32_t ind) {
  return Ind_GetParentLink(file, ind, 1);
}

std::uint32_t Ind_FindParents(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind) {
  return FindLink(file, ind, IND_PARENTS_MARRIAGES, mrg);
}

// Looks only at the family roles. The relation does not matter, so an adoptive or other
// non-natural parent counts as well.
bool Ind_IsChildOf(FamilyFile* file, std::uint32_t ind, std::uint32_t person) {
  if (ind == 0 || person == 0) return false;
  const std::uint32_t count = Ind_CountParents(file, ind);
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t mrg = Ind_GetLink(file, ind, IND_PARENTS_MARRIAGES, i);
    if (mrg != 0 && (Mrg_GetHusband(file, mrg) == person || Mrg_GetWife(file, mrg) == person)) {
      return true;
    }
  }
  return false;
}

int Ind_RelationToParent(FamilyFile* file, std::uint32_t ind, std::uint32_t person) {
  if (ind == 0 || person == 0) return 0;
  // Searches from the last family to the first, so when the person is a parent in several families
  // the last one decides. The result is the relation of the side on which the person stands there,
  // or 0 when the person is no parent of ind.
  for (std::uint32_t i = Ind_CountParents(file, ind); i >= 1; --i) {
    const ParentLink link = ReadLink(file, ind, i);
    const int role = RoleIn(file, link.mrg, person);
    if (role == 1) return ParentLink_FatherRelation(link.relation);
    if (role == 0) return ParentLink_MotherRelation(link.relation);
  }
  return 0;
}

// Finds the last parent family that has both spouses and a natural relation on both sides. A
// family with only one spouse never qualifies, even if that parent is natural.
std::uint32_t Ind_GetNaturalParents(FamilyFile* file, std::uint32_t ind) {
  if (ind == 0) return 0;
  for (std::uint32_t i = Ind_CountParents(file, ind); i >= 1; --i) {
    const ParentLink link = ReadLink(file, ind, i);
    if (link.mrg != 0 && Mrg_HasBothSpouses(file, link.mrg) &&
        ParentLink_FatherRelation(link.relation) == kRelationNatural &&
        ParentLink_MotherRelation(link.relation) == kRelationNatural) {
      return link.mrg;
    }
  }
  return 0;
}

std::uint32_t Ind_GetFatherIn(FamilyFile* file, std::uint32_t ind, int natural_only,
                              std::uint32_t i) {
  return ParentIn(file, ind, natural_only, i, true);
}

std::uint32_t Ind_GetMotherIn(FamilyFile* file, std::uint32_t ind, int natural_only,
                              std::uint32_t i) {
  return ParentIn(file, ind, natural_only, i, false);
}

// The two modes answer differently: without natural it is whoever holds the husband's role in the
// first parent family, whatever the sex or relation; with natural all parent families are searched
// and sex decides.
std::uint32_t Ind_GetFather(FamilyFile* file, std::uint32_t ind, int natural) {
  return natural ? Ind_FindNaturalFathers(file, ind) : ParentIn(file, ind, 0, 1, true);
}

std::uint32_t Ind_GetMother(FamilyFile* file, std::uint32_t ind, int natural) {
  return natural ? Ind_FindNaturalMothers(file, ind) : ParentIn(file, ind, 0, 1, false);
}

std::uint32_t Ind_FindNaturalFathers(FamilyFile* file, std::uint32_t ind) {
  return ind != 0 ? ChooseNatural(file, ind, true) : 0;
}

std::uint32_t Ind_FindNaturalMothers(FamilyFile* file, std::uint32_t ind) {
  return ind != 0 ? ChooseNatural(file, ind, false) : 0;
}

// Siblings are neighbours in the child list of parent family i, so the result follows the stored
// order, which need not be birth order. The first child has no previous sibling, and position 0 is
// never asked for.
std::uint32_t Ind_GetSibling(FamilyFile* file, std::uint32_t ind, std::uint32_t i, int forward) {
  const std::uint32_t mrg = Ind_GetParents(file, ind, i);
  if (mrg == 0) return 0;
  const std::uint32_t position = Mrg_FindChild(file, mrg, ind);
  if (position == 0) return 0;
  if (forward) return Mrg_GetLink(file, mrg, MRG_CHILDREN, position + 1);
  return position > 1 ? Mrg_GetLink(file, mrg, MRG_CHILDREN, position - 1) : 0;
}

std::uint32_t Ind_GetMarriageCount(FamilyFile* file, std::uint32_t ind) {
  return ind != 0 ? Ind_CountMarriages(file, ind) : 0;
}

std::uint32_t Ind_GetMarriage(FamilyFile* file, std::uint32_t ind, std::uint32_t i) {
  return ind != 0 ? Ind_GetLink(file, ind, IND_MARRIAGES, i) : 0;
}

// This getter can write to the file: a preferred position that is unset or past the end of the
// list is replaced by 1 and stored. A person without marriages returns 0 before that, and the
// stored position is left alone.
std::uint32_t Ind_GetPreferredMarriage(FamilyFile* file, std::uint32_t ind) {
  if (ind == 0) return 0;
  const std::uint32_t count = Ind_CountMarriages(file, ind);
  if (count == 0) return 0;
  std::uint32_t p = PreferredMarriage(file, ind);
  if (p == 0 || p > count) {
    p = 1;
    SetPreferredMarriage(file, ind, p);
  }
  return Ind_GetMarriageOf(file, ind, p);
}

std::uint32_t Ind_FindMarriage(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind) {
  return FindLink(file, ind, IND_MARRIAGES, mrg);
}

std::uint32_t Mrg_GetHusband(FamilyFile* file, std::uint32_t mrg) {
  return mrg != 0 ? Mrg_GetLink(file, mrg, MRG_HUSBAND, 0) : 0;
}

std::uint32_t Mrg_GetWife(FamilyFile* file, std::uint32_t mrg) {
  return mrg != 0 ? Mrg_GetLink(file, mrg, MRG_WIFE, 0) : 0;
}

// Anyone who is not the husband is taken for the wife and gets the husband back, so ind has to be
// one of the two spouses for the result to mean anything.
std::uint32_t Mrg_GetSpouseOf(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg) {
  if (mrg == 0) return 0;
  const std::uint32_t husband = Mrg_GetHusband(file, mrg);
  return husband == ind ? Mrg_GetWife(file, mrg) : husband;
}

std::uint32_t Mrg_GetChildCount(FamilyFile* file, std::uint32_t mrg) {
  return mrg != 0 ? Mrg_CountChildren(file, mrg) : 0;
}

std::uint32_t Mrg_GetChild(FamilyFile* file, std::uint32_t mrg, std::uint32_t i) {
  return mrg != 0 ? Mrg_GetLink(file, mrg, MRG_CHILDREN, i) : 0;
}

std::uint32_t Mrg_FindChild(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind) {
  if (mrg == 0 || ind == 0) return 0;
  return Position(AllChildren(file, mrg), ind);
}

// Equal dates are ordered by id, so two different marriages never compare as 0 and their order in
// a list does not depend on how it was built. With equal dates, marriage 12 comes before 15. The
// date of a is passed in because callers compare one marriage with several others and need to read
// it only once.
int Mrg_CompareDate(FamilyFile* file, std::uint32_t a, PackedDate a_date, std::uint32_t b) {
  const int order = DateCompare(a_date, MarriageDate(file, b));
  if (order != 0) return order;
  return a < b ? -1 : (a > b ? 1 : 0);
}

void Fam_AttachSpouse(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, int as_husband,
                      int keep_child_relations) {
  if (mrg == 0) return;
  if (ind != 0) {
    const PackedDate date = MarriageDate(file, mrg);
    // Starts one past the end and moves later marriages up until an earlier one is met. This
    // relies on the list already being in date order and on mrg not being in it yet. If the new
    // marriage belongs second among A, B, C, then C goes to 4, B to 3 and mrg to 2.
    std::uint32_t position = Ind_CountMarriages(file, ind) + 1;
    while (position > 1) {
      const std::uint32_t before = Ind_GetLink(file, ind, IND_MARRIAGES, position - 1);
      if (Mrg_CompareDate(file, mrg, date, before) > 0) break;
      Ind_SetLink(file, ind, IND_MARRIAGES, position, before);
      --position;
    }
    Ind_SetLink(file, ind, IND_MARRIAGES, position, mrg);
    const std::uint32_t p = PreferredMarriage(file, ind);
    // The preferred position keeps pointing at the same marriage: with position 2, a preferred 2
    // becomes 3 and a preferred 1 stays. A person with no preferred marriage gets the first one.
    SetPreferredMarriage(file, ind, p == 0 ? 1 : (p >= position ? p + 1 : p));
  }
  // Overwrites whoever held the role without touching that person's marriage list, so a former
  // spouse has to be taken out with Ind_RemoveMarriage first. With ind 0 the role is cleared. The
  // write must precede the loop over the children, which reads the new parent from the marriage.
  Mrg_SetLink(file, mrg, as_husband ? MRG_HUSBAND : MRG_WIFE, 0, ind);
  const std::vector<std::uint32_t> children = AllChildren(file, mrg);
  for (std::size_t k = children.size(); k-- > 0;) {
    const std::uint32_t p = Ind_FindParents(file, mrg, children[k]);
    if (p == 0) continue;
    // A child may already have this parent through another family. Either the relation in this
    // family is carried over to those others, or this family takes over the relation found there.
    if (keep_child_relations) {
      Ind_CopyParentRelation(file, children[k], p, as_husband);
    } else {
      Ind_AdoptParentRelation(file, children[k], p, as_husband);
    }
  }
}

// Undoes both sides of a spouse link. The children stay in the marriage and keep their relation
// bytes, including the half that belonged to the removed spouse.
void Ind_RemoveMarriage(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg) {
  if (ind == 0 || mrg == 0) return;
  const std::vector<std::uint32_t> marriages = AllMarriages(file, ind);
  const std::uint32_t position = Position(marriages, mrg);
  if (position != 0) {
    CloseGap(marriages, position, std::uint32_t{0}, [&](std::uint32_t k, std::uint32_t id) {
      Ind_SetLink(file, ind, IND_MARRIAGES, k, id);
    });
    // The vector still holds the list as it was before the removal. A preferred marriage behind
    // the gap moves down with its entry, for example from 3 to 2 when position 1 goes. If the
    // preferred one itself was removed, the first remaining marriage takes over, or 0 when none
    // remains.
    const std::uint32_t p = PreferredMarriage(file, ind);
    if (p > position) {
      SetPreferredMarriage(file, ind, p - 1);
    } else if (p == position) {
      SetPreferredMarriage(file, ind, marriages.size() > 1 ? 1 : 0);
    }
  }
  // Runs even when the marriage was not in the person's list, so a link present only on the
  // marriage's side is cleared too.
  if (Mrg_GetHusband(file, mrg) == ind) {
    Mrg_SetLink(file, mrg, MRG_HUSBAND, 0, 0);
  } else if (Mrg_GetWife(file, mrg) == ind) {
    Mrg_SetLink(file, mrg, MRG_WIFE, 0, 0);
  }
}

void Mrg_InsertChild(FamilyFile* file, std::uint32_t mrg, std::uint8_t relation,
                     std::uint32_t child, std::uint32_t child_pos, std::uint32_t parent_pos) {
  if (mrg == 0 || child == 0) return;
  const std::vector<std::uint32_t> children = AllChildren(file, mrg);
  const std::uint32_t child_count = std::uint32_t(children.size());
  // Position 0, or one that would leave a hole behind the last child, means the end of the list.
  if (child_pos == 0 || child_pos > child_count + 1) child_pos = child_count + 1;
  OpenGap(children, child_pos,
          [&](std::uint32_t k, std::uint32_t id) { Mrg_SetLink(file, mrg, MRG_CHILDREN, k, id); });
  Mrg_SetLink(file, mrg, MRG_CHILDREN, child_pos, child);

  // This is the other half of the link, in the child's own record. Neither half checks for an
  // existing link, so the child must not already belong to this family.
  const std::vector<ParentLink> links = AllLinks(file, child);
  const std::uint32_t link_count = std::uint32_t(links.size());
  if (parent_pos == 0 || parent_pos > link_count + 1) parent_pos = link_count + 1;
  OpenGap(links, parent_pos, [&](std::uint32_t k, const ParentLink& link) {
    Ind_SetParentLink(file, child, k, link.mrg, link.relation);
  });
  Ind_SetParentLink(file, child, parent_pos, mrg, relation);
  // Both calls read the stored link, so they have to follow the write above. Should the child have
  // the same father or mother in another parent family, that link takes over the relation given
  // here.
  Ind_CopyParentRelation(file, child, parent_pos, 1);
  Ind_CopyParentRelation(file, child, parent_pos, 0);
}

void Ind_AddToParents(FamilyFile* file, std::uint32_t child, std::uint32_t mrg,
                      std::uint8_t relation, std::uint32_t parent_pos, std::uint32_t child_pos) {
  Mrg_InsertChild(file, mrg, relation, child, child_pos, parent_pos);
}

// The two halves are removed independently, so a link stored on only one side goes away as well.
// If the family was the child's first, the next one becomes the preferred parents.
void Mrg_RemoveChild(FamilyFile* file, std::uint32_t mrg, std::uint32_t child) {
  if (mrg == 0 || child == 0) return;
  const std::vector<std::uint32_t> children = AllChildren(file, mrg);
  if (const std::uint32_t position = Position(children, child)) {
    CloseGap(children, position, std::uint32_t{0}, [&](std::uint32_t k, std::uint32_t id) {
      Mrg_SetLink(file, mrg, MRG_CHILDREN, k, id);
    });
  }
  const std::vector<ParentLink> links = AllLinks(file, child);
  for (std::uint32_t i = 1; i <= links.size(); ++i) {
    if (links[i - 1].mrg != mrg) continue;
    CloseGap(links, i, ParentLink{}, [&](std::uint32_t k, const ParentLink& link) {
      Ind_SetParentLink(file, child, k, link.mrg, link.relation);
    });
    // The snapshot no longer matches the stored positions once the gap is closed, so only the
    // first link to the family is removed.
    break;
  }
}

void Mrg_MoveChildrenTo(FamilyFile* file, std::uint32_t from, std::uint32_t to) {
  if (from == 0 || to == 0 || from == to) return;
  // Each round takes one child away, so the rounds are bounded by the count.
  for (std::uint32_t rounds = Mrg_CountChildren(file, from); rounds > 0; --rounds) {
    // Child 1 is taken each time because every removal moves the rest down. Since each is appended
    // to the new family, the children keep their order.
    const std::uint32_t child = Mrg_GetLink(file, from, MRG_CHILDREN, 1);
    if (child == 0) break;
    const std::uint32_t p = Ind_FindParents(file, from, child);
    // The relation has to be read before Mrg_RemoveChild deletes the link that holds it. A child
    // without a link back to the family is treated as natural to both parents.
    const std::uint8_t relation = p != 0 ? ReadLink(file, child, p).relation : kParentLinkNatural;
    Mrg_RemoveChild(file, from, child);
    Mrg_InsertChild(file, to, relation, child, 0, 0);
  }
}

// Position 0 appends. The family id is written first and the relation byte is spread over its four
// fields. A family of 0 clears the entry and stops there, which is how CloseGap shortens the list.
void Ind_SetParentLink(FamilyFile* file, std::uint32_t ind, std::uint32_t i, std::uint32_t mrg,
                       std::uint8_t relation) {
  if (ind == 0) return;
  if (i == 0) i = Ind_CountParents(file, ind) + 1;
  Ind_SetLink(file, ind, IND_PARENTS_MARRIAGES, i, mrg);
  if (mrg == 0) return;
  Ind_SetParentage(file, ind, IND_PARENTAGES_1, i, ParentLink_FatherRelation(relation));
  Ind_SetParentage(file, ind, IND_PARENTAGES_2, i, ParentLink_MotherRelation(relation));
  Ind_SetParentUseFlag(file, ind, IND_IN_TREES_REPORTS_1, i, ParentLink_FatherFlag(relation));
  Ind_SetParentUseFlag(file, ind, IND_IN_TREES_REPORTS_2, i, ParentLink_MotherFlag(relation));
}

void Ind_MakePreferredParents(FamilyFile* file, std::uint32_t ind, std::uint32_t i) {
  // The first entry is already preferred, and positions outside the list are ignored. The two
  // links change places with their relations, while the others keep their positions.
  if (ind == 0 || i < 2 || i > Ind_CountParents(file, ind)) return;
  const ParentLink first = ReadLink(file, ind, 1);
  const ParentLink other = ReadLink(file, ind, i);
  Ind_SetParentLink(file, ind, 1, other.mrg, other.relation);
  Ind_SetParentLink(file, ind, i, first.mrg, first.relation);
}

void Ind_CopyParentRelation(FamilyFile* file, std::uint32_t ind, std::uint32_t i, int father_side) {
  // Only another parent family of the child can share the parent: a child of one family (nearly
  // every child linked) has nothing to compare, and its links need not be read.
  if (Ind_CountParents(file, ind) < 2) return;
  const std::vector<ParentLink> links = AllLinks(file, ind);
  const std::uint32_t parent = LinkParent(file, links, i, father_side);
  if (parent == 0) return;
  for (std::uint32_t j = 1; j <= links.size(); ++j) {
    const ParentLink& link = links[j - 1];
    // The family itself is skipped, since it is the source. The parent may hold the other role
    // elsewhere: a father relation of 3 in family i becomes 0x30 when the same person is the wife
    // in family j, and only that half of the other link changes.
    const int role = j != i ? RoleIn(file, link.mrg, parent) : -1;
    if (role < 0) continue;
    const std::uint8_t side = SideMovedTo(links[i - 1].relation, father_side, role);
    Ind_SetParentLink(file, ind, j, link.mrg, WithSide(link.relation, role, side));
  }
}

// Works in the opposite direction to Ind_CopyParentRelation: link i is the one changed, and the
// first other family with the same parent supplies the relation. Without such a family the link
// stays as it is.
void Ind_AdoptParentRelation(FamilyFile* file, std::uint32_t ind, std::uint32_t i,
                             int father_side) {
  // As above: a child of one parent family has no other link to take the relation from.
  if (Ind_CountParents(file, ind) < 2) return;
  const std::vector<ParentLink> links = AllLinks(file, ind);
  const std::uint32_t parent = LinkParent(file, links, i, father_side);
  if (parent == 0) return;
  for (std::uint32_t j = 1; j <= links.size(); ++j) {
    const ParentLink& link = links[j - 1];
    const int role = j != i ? RoleIn(file, link.mrg, parent) : -1;
    if (role < 0) continue;
    const ParentLink& target = links[i - 1];
    const std::uint8_t side = SideMovedTo(link.relation, role, father_side);
    Ind_SetParentLink(file, ind, i, target.mrg, WithSide(target.relation, father_side, side));
    return;
  }
}

void Mrg_FixSpouseOrder(FamilyFile* file, std::uint32_t mrg) {
  if (mrg == 0) return;
  const std::uint32_t husband = Mrg_GetHusband(file, mrg);
  const std::uint32_t wife = Mrg_GetWife(file, mrg);
  if (!RolesSwapped(file, husband, wife)) return;
  // The spouses' own marriage lists need no change, as they name the marriage and not the role.
  // From here on the local wife is the person in the husband's role, and the local husband the one
  // in the wife's.
  Mrg_SetLink(file, mrg, MRG_HUSBAND, 0, wife);
  Mrg_SetLink(file, mrg, MRG_WIFE, 0, husband);
  const std::vector<std::uint32_t> children = AllChildren(file, mrg);
  for (std::size_t k = children.size(); k-- > 0;) {
    const std::uint32_t child = children[k];
    const std::uint32_t p = Ind_FindParents(file, mrg, child);
    if (p == 0) continue;
    const std::uint8_t old = ReadLink(file, child, p).relation;
    // Each relation and flag changes sides together with its person, so that it still describes
    // the same parent.
    int father = ParentLink_MotherRelation(old);
    int mother = ParentLink_FatherRelation(old);
    const int father_flag = ParentLink_MotherFlag(old);
    const int mother_flag = ParentLink_FatherFlag(old);
    Ind_SetParentLink(file, child, p, mrg,
                      ParentLink_Make(father, mother, father_flag, mother_flag));
    // A natural relation stays only with the person the natural-parent search finds. The search
    // runs on the exchanged relations: on the old ones it would weigh each relation against the
    // other spouse and drop the natural relation of every child natural to one parent only.
    const bool drop_father =
        father == kRelationNatural && Ind_FindNaturalFathers(file, child) != wife;
    const bool drop_mother =
        mother == kRelationNatural && Ind_FindNaturalMothers(file, child) != husband;
    // Both searches have run before either relation is cleared, so dropping one cannot affect the
    // test of the other. The flags are kept.
    if (drop_father) father = 0;
    if (drop_mother) mother = 0;
    if (drop_father || drop_mother) {
      Ind_SetParentLink(file, child, p, mrg,
                        ParentLink_Make(father, mother, father_flag, mother_flag));
    }
  }
}

void Ind_FixSpouseOrderAll(FamilyFile* file, std::uint32_t ind) {
  if (ind == 0) return;
  // The list can be read once up front, because Mrg_FixSpouseOrder changes roles and children's
  // links but not the order of anyone's marriages.
  const std::vector<std::uint32_t> marriages = AllMarriages(file, ind);
  for (std::size_t k = marriages.size(); k-- > 0;) Mrg_FixSpouseOrder(file, marriages[k]);
}

void Mrg_SortChildrenByBirth(FamilyFile* file, std::uint32_t mrg) {
  if (mrg == 0) return;
  std::vector<std::uint32_t> children = AllChildren(file, mrg);
  std::vector<PackedDate> births(children.size());
  for (std::size_t k = 0; k < children.size(); ++k) {
    births[k] = Ind_GetFactDate(file, children[k], IND_DATE_0);
  }
  const std::vector<std::uint32_t> before = children;
  // A bubble sort that exchanges neighbours only when the first is later, so children with equal
  // dates, such as twins, keep their order. With births in 1903, 1900 and 1900, the first child
  // moves to the end and the other two stay in sequence.
  for (std::size_t i = children.size(); i-- > 1;) {
    for (std::size_t j = 0; j < i; ++j) {
      if (DateCompare(births[j], births[j + 1]) == 1) {
        std::swap(children[j], children[j + 1]);
        std::swap(births[j], births[j + 1]);
      }
    }
  }
  for (std::uint32_t k = 0; k < children.size(); ++k) {
    // Only positions whose child changed are written, so a family already in order causes no
    // writes.
    if (children[k] != before[k]) Mrg_SetLink(file, mrg, MRG_CHILDREN, k + 1, children[k]);
  }
}

void Ind_SortMarriagesByDate(FamilyFile* file, std::uint32_t ind) {
  if (ind == 0) return;
  std::vector<std::uint32_t> marriages = AllMarriages(file, ind);
  if (marriages.empty()) return;
  std::vector<PackedDate> dates(marriages.size());
  for (std::size_t k = 0; k < marriages.size(); ++k) dates[k] = MarriageDate(file, marriages[k]);
  std::uint32_t p = PreferredMarriage(file, ind);
  // An unset preference counts as the first marriage, so that it is tied to a particular marriage
  // before the entries move.
  if (p == 0) p = 1;
  const std::vector<std::uint32_t> before = marriages;
  for (std::size_t i = marriages.size(); i-- > 1;) {
    for (std::size_t j = 0; j < i; ++j) {
      if (Mrg_CompareDate(file, marriages[j], dates[j], marriages[j + 1]) == 1) {
        std::swap(marriages[j], marriages[j + 1]);
        std::swap(dates[j], dates[j + 1]);
        // The loop index counts from 0 and the preferred position from 1, hence j + 1. If the
        // first two marriages change places and the first was preferred, p goes from 1 to 2.
        p = FollowSwap(p, std::uint32_t(j + 1));
      }
    }
  }
  for (std::uint32_t k = 0; k < marriages.size(); ++k) {
    if (marriages[k] != before[k]) Ind_SetLink(file, ind, IND_MARRIAGES, k + 1, marriages[k]);
  }
  SetPreferredMarriage(file, ind, p);
}

// Moves only this marriage within the list of one spouse and leaves the others in their relative
// order, which is enough when just its date has changed. The other spouse's list needs a call with
// the other role.
void Mrg_ResortInSpouse(FamilyFile* file, std::uint32_t mrg, unsigned role) {
  if (mrg == 0 || (role != MRG_HUSBAND && role != MRG_WIFE)) return;
  const std::uint32_t spouse = Mrg_GetLink(file, mrg, role, 0);
  if (spouse == 0) return;
  std::vector<std::uint32_t> marriages = AllMarriages(file, spouse);
  std::uint32_t at = 0;  // from 1, found from the end
  for (std::uint32_t k = std::uint32_t(marriages.size()); k >= 1 && at == 0; --k) {
    if (marriages[k - 1] == mrg) at = k;
  }
  if (at == 0) return;
  const PackedDate date = MarriageDate(file, mrg);
  std::uint32_t p = PreferredMarriage(file, spouse);
  if (p == 0) p = 1;
  const std::vector<std::uint32_t> before = marriages;
  // Since at counts from 1, marriages[at] is the entry after mrg and marriages[at - 2] the one
  // before it. If A in A, B, C becomes the latest, the list turns into B, A, C and then B, C, A,
  // and a preferred position of 1 follows it to 3.
  while (at < marriages.size() && Mrg_CompareDate(file, mrg, date, marriages[at]) == 1) {
    std::swap(marriages[at - 1], marriages[at]);
    p = FollowSwap(p, at);
    ++at;
  }
  while (at > 1 && Mrg_CompareDate(file, mrg, date, marriages[at - 2]) == -1) {
    std::swap(marriages[at - 2], marriages[at - 1]);
    p = FollowSwap(p, at - 1);
    --at;
  }
  for (std::uint32_t k = 0; k < marriages.size(); ++k) {
    if (marriages[k] != before[k]) Ind_SetLink(file, spouse, IND_MARRIAGES, k + 1, marriages[k]);
  }
  SetPreferredMarriage(file, spouse, p);
}

bool Ind_NameDiffersFromHusbands(FamilyFile* file, std::uint32_t ind, int own_alternative,
                                 int spouse_alternative) {
  if (ind == 0) return true;
  // The alternative names start as empty texts and are filled only on request, so pairs with a
  // name that was not asked for drop out of the comparison below.
  char own[kNameText], own_alt[kNameText] = "";
  FormattedName(file, ind, IND_NAME, own);
  if (own_alternative) FormattedName(file, ind, IND_AKA, own_alt);
  const std::vector<std::uint32_t> marriages = AllMarriages(file, ind);
  for (std::size_t k = marriages.size(); k-- > 0;) {
    const std::uint32_t partner = Mrg_GetSpouseOf(file, ind, marriages[k]);
    // Only partners recorded as male count; marriages without a partner, or with one of female or
    // unknown sex, are passed over. A person with no male partner therefore gets true.
    if (partner == 0 || SexOf(file, partner) != kSexMale) continue;
    char his[kNameText], his_alt[kNameText] = "";
    FormattedName(file, partner, IND_NAME, his);
    if (spouse_alternative) FormattedName(file, partner, IND_AKA, his_alt);
    for (const auto& [a, b] : {std::pair<const char*, const char*>{own, his},
                               {own_alt, his},
                               {own, his_alt},
                               {own_alt, his_alt}}) {
      // Empty names are skipped, so two people without a name are not taken to share one. The
      // lengths of -1 mark the texts as null-terminated.
      if (a[0] != 0 && b[0] != 0 &&
          Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0) {
        return false;
      }
    }
  }
  return true;
}
