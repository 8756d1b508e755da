// The birth-date index: its own key order over the same entries as the name index.
#include "app/records/birth_index.h"

#include <gtest/gtest.h>

#include "app/records/ind_record.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/index_fixture.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "platform/le_bytes.h"

namespace {

using Entries = std::vector<std::pair<std::uint32_t, int>>;

Person Born(const std::string& surname, std::uint32_t birth, NameParts alias = {}) {
  Person p;
  p.name = {"Ann", "", surname, ""};
  p.alias = alias;
  p.birth = birth;
  return p;
}

using BirthIndexTest = IndexTest;

TEST_F(BirthIndexTest, EntriesOrderByBirthThenNameThenIdThenKind) {
  const std::uint32_t no_date_b = Add(Born("Brown", 2));
  const std::uint32_t no_date_a = Add(Born("Adams", 2));
  const std::uint32_t late = Add(Born("Adams", BirthOf(1950, 6, 1)));
  // Both entries of one individual share its date and go by their names.
  const std::uint32_t both = Add(Born("Young", BirthOf(1900, 3, 1), {"Al", "", "Baker", ""}));
  const std::uint32_t same_day = Add(Born("Carter", BirthOf(1900, 3, 1)));
  const std::uint32_t early = Add(Born("Zorn", BirthOf(1750, 1, 1)));
  const std::uint32_t twin = Add(Born("Carter", BirthOf(1900, 3, 1)));
  const Entries expected = {{no_date_a, 0}, {no_date_b, 0}, {early, 0}, {both, 1},
                            {same_day, 0},  {twin, 0},      {both, 0},  {late, 0}};
  EXPECT_EQ(BirthList(), expected);
  EXPECT_EQ(BirthIndex_FindPosition(file_, both, 1, kIndexViewAll), 3u);
  EXPECT_EQ(BirthIndex_FindPosition(file_, late, 1, kIndexViewAll), 8u);  // no alias
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});

  // A new birth date moves both entries; the count stays.
  Change(both, Born("Young", BirthOf(2000, 1, 1), {"Al", "", "Baker", ""}));
  const Entries moved = {{no_date_a, 0}, {no_date_b, 0}, {early, 0}, {same_day, 0},
                         {twin, 0},      {late, 0},      {both, 1},  {both, 0}};
  EXPECT_EQ(BirthList(), moved);
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
  EXPECT_EQ(NameCodes(), std::vector<unsigned>{});
}

TEST_F(BirthIndexTest, ItsCheckHasNoLetterSlotsToCompare) {
  for (int n = 0; n < 50; ++n) Add(Born("Name" + std::to_string(n), BirthOf(1800 + n, 1, 1)));
  // Letter slots belong to the name index alone: damage there is no business of this check.
  Le_Put32(DB_Image(file_), kGdLetterSlots.offset + kLetterPosition, 9);
  EXPECT_EQ(BirthCodes(), std::vector<unsigned>{});
  EXPECT_NE(NameCodes(), std::vector<unsigned>{});
}

}  // namespace
