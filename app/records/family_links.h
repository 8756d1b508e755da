// The family graph: who the parents, spouses and children of an individual are, in which order,
// and the paired operations that make and break links so that both ends agree. The links live
// in three lists: an individual's parent families and marriages (the individual record) and a
// marriage's husband, wife and children (the marriage record); this layer adds the rules.
//
// Invariants the changing operations keep (given a graph that keeps them):
//   (1) an individual lists marriage M among its marriages exactly when it is M's husband or
//       wife;
//   (2) an individual lists M among its parent families exactly when it is one of M's children;
//   (3) an individual's marriages stand in the order of Mrg_CompareDate: the date of the first
//       fact, then the smaller marriage id;
//   (4) IND_PREF_MRG names the same marriage before and after a move of the marriages.
//
// Each parent-family link carries a relation byte (ParentLink): bit 0 the father-side flag
// (IND_IN_TREES_REPORTS_1), bits 1-3 the relation to the husband (IND_PARENTAGES_1), bit 4 the
// mother-side flag (IND_IN_TREES_REPORTS_2), bits 5-7 the relation to the wife
// (IND_PARENTAGES_2); relation 1 is natural. Sex codes: 0 unknown, 1 male, 2 female.
//
// Positions count from 1; 0 means the last entry when reading and appending when writing.
// Ids of 0 give 0 or do nothing; an id that is no valid record raises 523. The changing
// operations write inside the caller's undo step and open none themselves.
#pragma once

#include <cstdint>

#include "wrapper/date_packed.h"

struct FamilyFile;

struct ParentLink {
  std::uint32_t mrg = 0;
  std::uint8_t relation = 0;
};

constexpr std::uint8_t kRelationNatural = 1;
constexpr int kSexUnknown = 0;
constexpr int kSexMale = 1;
constexpr int kSexFemale = 2;

// The fields of a relation byte.
constexpr int ParentLink_FatherRelation(std::uint8_t b) { return (b >> 1) & 7; }
constexpr int ParentLink_MotherRelation(std::uint8_t b) { return (b >> 5) & 7; }
constexpr int ParentLink_FatherFlag(std::uint8_t b) { return b & 1; }
constexpr int ParentLink_MotherFlag(std::uint8_t b) { return (b >> 4) & 1; }
// The four bits of one side (relation and flag), as they stand in the byte.
constexpr std::uint8_t kFatherSideBits = 0x0F;
constexpr std::uint8_t kMotherSideBits = 0xF0;
constexpr std::uint8_t ParentLink_Make(int father, int mother, int father_flag, int mother_flag) {
  return std::uint8_t((father & 7) << 1 | (father_flag & 1) | (mother & 7) << 5 |
                      (mother_flag & 1) << 4);
}
// Both parents natural, no flags.
constexpr std::uint8_t kParentLinkNatural = ParentLink_Make(1, 1, 0, 0);

// Creation.
std::uint32_t Fam_NewIndividual(FamilyFile* file, int sex);
// A marriage of kind 2 (a family made here).
std::uint32_t Fam_NewMarriage(FamilyFile* file);

// Parents.
std::uint32_t Ind_GetParentsCount(FamilyFile* file, std::uint32_t ind);
std::uint32_t Ind_GetParents(FamilyFile* file, std::uint32_t ind, std::uint32_t i);
std::uint32_t Ind_GetPreferredParents(FamilyFile* file, std::uint32_t ind);
ParentLink Ind_GetParentLink(FamilyFile* file, std::uint32_t ind, std::uint32_t i);
ParentLink Ind_GetFirstParentLink(FamilyFile* file, std::uint32_t ind);
// The marriage's position among the individual's parent families, 0 when absent.
std::uint32_t Ind_FindParents(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind);
bool Ind_IsChildOf(FamilyFile* file, std::uint32_t ind, std::uint32_t person);
// The relation to person of the last parent family that has person as husband (father side) or
// wife (mother side); 0 when person is in none.
int Ind_RelationToParent(FamilyFile* file, std::uint32_t ind, std::uint32_t person);
// The last parent family with both spouses and both relations natural; 0 when none.
std::uint32_t Ind_GetNaturalParents(FamilyFile* file, std::uint32_t ind);
// The husband (wife) of parent family i; with natural_only, 0 when that relation is not
// natural and the side's flag is set.
std::uint32_t Ind_GetFatherIn(FamilyFile* file, std::uint32_t ind, int natural_only,
                              std::uint32_t i);
std::uint32_t Ind_GetMotherIn(FamilyFile* file, std::uint32_t ind, int natural_only,
                              std::uint32_t i);
// natural 0: the husband (wife) of parent family 1; else the natural father (mother).
std::uint32_t Ind_GetFather(FamilyFile* file, std::uint32_t ind, int natural);
std::uint32_t Ind_GetMother(FamilyFile* file, std::uint32_t ind, int natural);
// The natural father (mother) over every parent family, chosen by sex from the first two
// distinct natural parents found from the last family to the first.
std::uint32_t Ind_FindNaturalFathers(FamilyFile* file, std::uint32_t ind);
std::uint32_t Ind_FindNaturalMothers(FamilyFile* file, std::uint32_t ind);
// Within parent family i: the child after (forward) or before the individual; 0 at either end.
std::uint32_t Ind_GetSibling(FamilyFile* file, std::uint32_t ind, std::uint32_t i, int forward);

// Marriages.
std::uint32_t Ind_GetMarriageCount(FamilyFile* file, std::uint32_t ind);
std::uint32_t Ind_GetMarriage(FamilyFile* file, std::uint32_t ind, std::uint32_t i);
// Marriage number IND_PREF_MRG; 0 without marriages. A number of 0 or past the count is
// rewritten to 1.
std::uint32_t Ind_GetPreferredMarriage(FamilyFile* file, std::uint32_t ind);
std::uint32_t Ind_FindMarriage(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind);
std::uint32_t Mrg_GetHusband(FamilyFile* file, std::uint32_t mrg);
std::uint32_t Mrg_GetWife(FamilyFile* file, std::uint32_t mrg);
// The wife when ind is the husband, else the husband.
std::uint32_t Mrg_GetSpouseOf(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg);
std::uint32_t Mrg_GetChildCount(FamilyFile* file, std::uint32_t mrg);
std::uint32_t Mrg_GetChild(FamilyFile* file, std::uint32_t mrg, std::uint32_t i);
std::uint32_t Mrg_FindChild(FamilyFile* file, std::uint32_t mrg, std::uint32_t ind);

// The order of marriages: DateCompare of a's date with b's first-fact date, then the ids.
int Mrg_CompareDate(FamilyFile* file, std::uint32_t a, PackedDate a_date, std::uint32_t b);

// Changing the graph.
// Enters the marriage in the individual's list at its place by date (ind 0: none), makes the
// individual its husband (as_husband) or wife, and spreads the children's relations to the new
// spouse: copied from this family to the others (keep_child_relations) or adopted from them.
void Fam_AttachSpouse(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, int as_husband,
                      int keep_child_relations);
// Takes the marriage out of the individual's list and clears the individual's role in it. A
// marriage the individual does not list leaves the list alone.
void Ind_RemoveMarriage(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg);
// Puts the child at position child_pos of the marriage's children and the marriage, with the
// relation byte, at position parent_pos of the child's parent families (0: append), then copies
// the child's relations to this family's spouses into its other families.
void Mrg_InsertChild(FamilyFile* file, std::uint32_t mrg, std::uint8_t relation,
                     std::uint32_t child, std::uint32_t child_pos, std::uint32_t parent_pos);
void Ind_AddToParents(FamilyFile* file, std::uint32_t child, std::uint32_t mrg,
                      std::uint8_t relation, std::uint32_t parent_pos, std::uint32_t child_pos);
// Takes the child out of the marriage's children and the marriage out of the child's parent
// families; a side that does not hold the link is left alone.
void Mrg_RemoveChild(FamilyFile* file, std::uint32_t mrg, std::uint32_t child);
void Mrg_MoveChildrenTo(FamilyFile* file, std::uint32_t from, std::uint32_t to);
// Stores link i; a marriage id other than 0 also stores the relation byte.
void Ind_SetParentLink(FamilyFile* file, std::uint32_t ind, std::uint32_t i, std::uint32_t mrg,
                       std::uint8_t relation);
// Links 1 and i change places.
void Ind_MakePreferredParents(FamilyFile* file, std::uint32_t ind, std::uint32_t i);
// Writes the relation to the father (mother) of family i into every other family of the
// individual that has that person as husband or wife.
void Ind_CopyParentRelation(FamilyFile* file, std::uint32_t ind, std::uint32_t i, int father_side);
// Takes the relation to the father (mother) of family i from the first other family that has
// that person.
void Ind_AdoptParentRelation(FamilyFile* file, std::uint32_t ind, std::uint32_t i, int father_side);
// Exchanges husband and wife when their sexes say they stand in the wrong roles, with the
// children's relations.
void Mrg_FixSpouseOrder(FamilyFile* file, std::uint32_t mrg);
void Ind_FixSpouseOrderAll(FamilyFile* file, std::uint32_t ind);
// Stable sorts: the children by birth date, the marriages by Mrg_CompareDate.
void Mrg_SortChildrenByBirth(FamilyFile* file, std::uint32_t mrg);
void Ind_SortMarriagesByDate(FamilyFile* file, std::uint32_t ind);
// After the first-fact date changed: moves the marriage to its place in the list of its
// husband (code MRG_HUSBAND) or wife (MRG_WIFE).
void Mrg_ResortInSpouse(FamilyFile* file, std::uint32_t mrg, unsigned role);

// False when the individual's name (with own_alternative also its alias) shows, in name format
// 14, the same as the name of a male partner (with spouse_alternative also his alias), without
// regard to case; true otherwise: whether a wife kept a name of her own.
bool Ind_NameDiffersFromHusbands(FamilyFile* file, std::uint32_t ind, int own_alternative,
                                 int spouse_alternative);
