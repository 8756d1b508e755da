/*
 * Answers the tree's two questions, whom a person married and which children a marriage has, by
 * reading the family file afresh on each call.
 */
#include "app/trees/descendant/desc_file_families.h"

#include "app/records/family_links.h"

std::vector<DescMarriage> DescFileFamilies::Marriages(std::uint32_t individual) {
  std::vector<DescMarriage> marriages;
  const std::uint32_t count = Ind_GetMarriageCount(file_, individual);
  // Marriages count from 1; an empty slot is skipped, so the list can be shorter than the count.
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t marriage = Ind_GetMarriage(file_, individual, i);
    if (marriage == 0) continue;
    marriages.push_back({marriage, Mrg_GetSpouseOf(file_, individual, marriage)});
  }
  return marriages;
}

std::vector<DescChild> DescFileFamilies::Children(std::uint32_t marriage, std::uint32_t parent) {
  std::vector<DescChild> children;
  const std::uint32_t count = Mrg_GetChildCount(file_, marriage);
  // Any parent other than the husband is judged by the mother's flag.
  const bool father_side = Mrg_GetHusband(file_, marriage) == parent;
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::uint32_t child = Mrg_GetChild(file_, marriage, i);
    if (child == 0) continue;
    const std::uint32_t position = Ind_FindParents(file_, marriage, child);
    const ParentLink link = Ind_GetParentLink(file_, child, position);
    const int flag =
        father_side ? ParentLink_FatherFlag(link.relation) : ParentLink_MotherFlag(link.relation);
    // An excluded child stays in the list, only marked.
    children.push_back({child, flag != 0});
  }
  return children;
}
