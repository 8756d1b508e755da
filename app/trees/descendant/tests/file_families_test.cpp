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

// Direct-line mode over the file: the pedigree walk marks the line end's ancestors, and only
// the marked line is shown, with the line's other children when asked for.
TEST_F(DescFileTest, DirectLineShowsTheMarkedLine) {
  const std::uint32_t root = Person(kSexMale);
  const std::uint32_t grandmother = Person(kSexFemale);
  const std::uint32_t family = Couple(root, grandmother);
  const std::uint32_t father = NewChild(family);
  const std::uint32_t uncle = NewChild(family);
  const std::uint32_t mother = Person(kSexFemale);
  const std::uint32_t line = Couple(father, mother);
  Couple(father, Person(kSexFemale));  // a second wife, not of the line
  const std::uint32_t end = NewChild(line);
  const std::uint32_t later = Couple(end, Person(kSexFemale));
  NewChild(later);  // below the line end
  NewChild(Couple(uncle, Person(kSexFemale)));

  struct Case {
    bool others;
    std::vector<std::uint32_t> shown;
  };
  const Case cases[] = {
      {false, {root, grandmother, father, mother, end}},
      {true, {root, grandmother, father, mother, uncle, end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.others);
    DescFileFamilies families(file_);
    SetSizes sizes;
    DescView view;
    view.services = &sizes;
    view.family = &families;
    DescLayoutRow_Add(&view);
    DescBuildOptions options;
    options.direct_line = true;
    options.direct_others = c.others;
    options.line_end = end;
    ASSERT_EQ(DescLayout_Build(&view, 1, root, options), kDescLaidOut);
    const DescLayoutRow& row = view.rows[1];
    std::vector<std::uint32_t> shown;
    for (std::uint32_t i = 1; i <= row.nodeCount; ++i) shown.push_back(row.nodes[i].word1);
    EXPECT_EQ(shown, c.shown);
    // The count pass follows every marriage of the line, so it counts the second wife too.
    EXPECT_EQ(view.box_count, c.shown.size() + 1);
  }
}

TEST_F(DescFileTest, AdoptedChildIsNotANaturalChild) {
  const std::uint32_t father = Person(kSexMale);
  const std::uint32_t family = Couple(father, Person(kSexFemale));
  const std::uint32_t born = NewChild(family);
  const std::uint32_t adopted = NewChild(family, kSexFemale, ParentLink_Make(2, 2, 0, 0));
  DescFileFamilies families(file_);
  EXPECT_TRUE(families.NaturalParents(born));
  EXPECT_FALSE(families.NaturalParents(adopted));
  SetSizes sizes;
  DescView view;
  view.services = &sizes;
  view.family = &families;
  DescLayoutRow_Add(&view);
  ASSERT_EQ(DescLayout_Build(&view, 1, father, DescBuildOptions{}), kDescLaidOut);
  const DescLayoutRow& row = view.rows[1];
  ASSERT_EQ(row.nodeCount, 4u);
  EXPECT_EQ(row.nodes[3].word1, born);
  EXPECT_TRUE(DscTree_IsNaturalChild(row, 3));
  EXPECT_EQ(row.nodes[4].word1, adopted);
  EXPECT_FALSE(DscTree_IsNaturalChild(row, 4));
}

}  // namespace
