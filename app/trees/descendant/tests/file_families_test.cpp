// The descendant layout over a real family file: marriages with and without a known spouse, and
// a child kept out of trees on the descending parent's side only.
#include <gtest/gtest.h>

#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_file_families.h"
#include "app/trees/descendant/tests/support/desc_fixture.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

namespace {

class DescFileTest : public PedigreeTest {};

TEST_F(DescFileTest, LinksOfTheFileBecomeUnitsAndChildren) {
  const std::uint32_t father = Person(kSexMale);
  const std::uint32_t mother = Person(kSexFemale);
  const std::uint32_t family = Couple(father, mother);
  const std::uint32_t kept = NewChild(family);
  const std::uint32_t left_out = NewChild(family);
  Exclude(left_out, family, true);
  const std::uint32_t alone = Couple(father, 0);
  const std::uint32_t own = NewChild(alone);

  DescFileFamilies families(file_);
  const std::vector<DescMarriage> marriages = families.Marriages(father);
  ASSERT_EQ(marriages.size(), 2u);
  // Seen from the mother's side the father-side exclusion does not apply.
  const std::vector<DescChild> from_mother = families.Children(family, mother);
  ASSERT_EQ(from_mother.size(), 2u);
  EXPECT_FALSE(from_mother[1].excluded);

  SetSizes sizes;
  DescView view;
  view.services = &sizes;
  view.family = &families;
  DescLayoutRow_Add(&view);
  ASSERT_EQ(DescLayout_Build(&view, 1, father, DescBuildOptions{}), kDescLaidOut);
  const DescLayoutRow& row = view.rows[1];
  std::vector<std::uint32_t> shown;
  for (std::uint32_t i = 1; i <= row.nodeCount; ++i) shown.push_back(row.nodes[i].word1);
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{father, mother, own, kept}));
  EXPECT_EQ(row.nodes[row.rootNode].word3, 3u);  // the child of the unknown spouse
}

}  // namespace
