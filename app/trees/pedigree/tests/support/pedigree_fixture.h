// What the pedigree tests share: an open family file with the data layer and the pedigree walk
// started as gvx starts them, helpers that build small families, and a copy of the visit hash
// that two markings can be compared by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/records/family_links.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/trees/pedigree/relatives.h"

class PedigreeTest : public IndRecordTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::uint32_t Person(int sex = kSexMale);
  // A family of the two spouses (either may be 0).
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife);
  // Appends child to the family's children and the family to the child's parent families.
  void Child(std::uint32_t family, std::uint32_t child, std::uint8_t relation = kParentLinkNatural);
  // A new child of the family.
  std::uint32_t NewChild(std::uint32_t family, int sex = kSexMale,
                         std::uint8_t relation = kParentLinkNatural);
  // Leaves the child's father (father_side) or mother link to the family out of trees.
  void Exclude(std::uint32_t child, std::uint32_t family, bool father_side);
  // The walk node of a family without parents.
  std::uint32_t Node(std::uint32_t family) const;

  // The records of the id that PedWalk_FindVisit gives, in order.
  std::vector<PedVisit> Visible(std::uint32_t id) const;
  // Every record of the id in its chain, hidden ones too.
  std::vector<PedVisit> All(std::uint32_t id) const;
  // The individuals carrying IND_TEMP_1, in id order (below limit, 0: Ind_Limit).
  std::vector<std::uint32_t> Marked(std::uint32_t limit = 0) const;
};

// The bytes of the file's visit hash: the record count, the bucket heads and the records in use
// (empty when the file holds none).
std::string HashBytes(FamilyFile* file);

// "up/down class flags" of a record, for failure messages.
std::string Describe(const PedVisit& v);
