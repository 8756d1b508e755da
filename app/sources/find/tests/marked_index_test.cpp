// The name and birth-date indexes step through the individuals a search marked under the name
// that matched: after a name search an individual found by its alias is listed by its alias
// only; after any other search every entry of a marked individual stays.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/records/birth_index.h"
#include "app/records/name_index.h"
#include "app/sources/find/tests/support/find_fixture.h"

namespace {

class MarkedIndexTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    anna_ = Person("Anna Jones");
    SetName(anna_, IND_AKA, "Anna Smith");
    SetDate(anna_, IND_DATE_0, "1850");
    john_ = Person("John Smith");
    SetName(john_, IND_AKA, "Johnny Brown");
    SetDate(john_, IND_DATE_0, "1851");
    Person("Carl Berg");
  }
  // The marked list of an index as (individual, alias entry) pairs.
  template <typename Build, typename Count, typename At>
  std::vector<std::pair<std::string, bool>> Listed(Build build, Count count, At at) {
    build(file_);
    std::vector<std::pair<std::string, bool>> rows;
    for (std::uint32_t i = 0; i < count(file_, 1); ++i) {
      int kind = 0;
      const std::uint32_t id = at(file_, i, 1, &kind);
      rows.emplace_back(NameOf(id), kind != 0);
    }
    return rows;
  }
  std::vector<std::pair<std::string, bool>> ByName() {
    return Listed(NameIndex_BuildMarkedList, NameIndex_GetCount, NameIndex_GetAt);
  }
  std::vector<std::pair<std::string, bool>> ByBirth() {
    return Listed(BirthIndex_BuildMarkedList, BirthIndex_GetCount, BirthIndex_GetAt);
  }

  std::uint32_t anna_ = 0, john_ = 0;
};

TEST_F(MarkedIndexTest, ANameSearchListsTheNameThatMatched) {
  ASSERT_EQ(Build(IND_NAME, "smith"), 1);
  FindAll();
  // Anna matched under her alias only, John under his name only.
  ASSERT_EQ(Build(IND_AKA, "smith"), 1);
  FindAll();
  const std::vector<std::pair<std::string, bool>> aka_only = {{"Anna Jones", true}};
  EXPECT_EQ(ByName(), aka_only);
  EXPECT_EQ(ByBirth(), aka_only);

  ASSERT_EQ(Build(IND_NAME, "smith"), 1);
  FindAll();
  EXPECT_EQ(ByName(), (std::vector<std::pair<std::string, bool>>{{"John Smith", false}}));
  // "ann" is in both of Anna's names: both entries stay.
  ASSERT_EQ(Build(IND_NAME, "ann"), 1);
  FindAll();
  EXPECT_EQ(ByName().size(), 2u);
  EXPECT_EQ(ByBirth().size(), 2u);
}

TEST_F(MarkedIndexTest, OtherSearchesKeepEveryEntry) {
  ASSERT_EQ(Build(IND_DATE_0, "1850 .. 1851"), 1);
  FindAll();
  const auto rows = ByName();
  EXPECT_EQ(rows.size(), 4u);  // both names of Anna and of John
}

}  // namespace
