// Index of Individuals item lists over a small family file: the Smiths (Adam, John and Zoe),
// Mary Jones married to John, and women who keep their own names for each reason there is.
#include "app/names/index_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/index_tree.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/index_fixture.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

using Items = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class IndexListsTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    StartDataLayer();
    String_Initialize();
    locale_reset();
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    FactText_InitBuffer();

    adam_ = Add({{"Adam", "", "Smith", ""}, {}, BirthOf(1900, 1, 1)});
    john_ = Add({{"John", "", "Smith", ""}, {"Jack", "", "Smith", ""}, BirthOf(1910, 1, 1)});
    zoe_ = Add({{"Zoe", "", "Smith", ""}, {}, BirthOf(1920, 1, 1)});
    mary_ = Add({{"Mary", "", "Jones", ""}, {}, BirthOf(1912, 1, 1)});
    Marry(john_, mary_, 1);
    // Kind 4, name style 2, a husband without a surname: each keeps her own name.
    ann_ = Add({{"Ann", "", "Green", ""}, {}, BirthOf(1930, 1, 1)});
    Marry(Add({{"Peter", "", "Brown", ""}, {}, 2}), ann_, 4);
    kate_ = Add({{"Kate", "", "White", ""}, {}, BirthOf(1931, 1, 1)});
    Marry(Add({{"Tom", "", "Black", ""}, {}, 2}), kate_, 1);
    Ind_SetNumber(file_, kate_, IND_NAME_FMT, 2);
    lucy_ = Add({{"Lucy", "", "Grey", ""}, {}, BirthOf(1932, 1, 1)});
    Marry(Add({{"Bob", "", "", ""}, {}, 2}), lucy_, 1);
    eve_ = Add({{"Eve", "", "", ""}, {}, BirthOf(1940, 1, 1)});
  }
  void TearDown() override {
    FactText_FreeBuffer();
    Locale_Uninitialize();
    locale_reset();
    IndexTest::TearDown();
  }

  void Marry(std::uint32_t husband, std::uint32_t wife, int kind) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, husband, m, 1, 1);
    Fam_AttachSpouse(file_, wife, m, 0, 1);
    Mrg_SetKind(file_, m, MRG_KIND, kind);
  }

  static Items ItemsOf(NameItemList* list) {
    Items items;
    for (std::uint32_t i = 0; i < list->count; ++i)
      items.emplace_back(list->items()[i].id, list->items()[i].kind);
    EXPECT_LE(list->count, list->capacity);
    NameList_Free(&list);
    return items;
  }
  Items Build(int view, int second_names, int group) {
    return ItemsOf(NameList_Build(file_, view, second_names, &group));
  }
  // The kinds an individual is listed with, in list order.
  static std::vector<std::uint32_t> KindsOf(const Items& items, std::uint32_t id) {
    std::vector<std::uint32_t> kinds;
    for (const auto& [item, k] : items)
      if (item == id) kinds.push_back(k);
    return kinds;
  }
  static std::size_t Where(const Items& items, std::uint32_t id) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].first == id) return i;
    return items.size();
  }

  std::uint32_t adam_, john_, zoe_, mary_, ann_, kate_, lucy_, eve_;
};

TEST_F(IndexListsTest, OneEntryEachUnlessSecondNamesAreAsked) {
  const Items plain = Build(kIndexViewAll, 0, 0);
  EXPECT_EQ(plain.size(),
            NameIndex_GetCount(file_, kIndexViewAll) - 1);  // John's second name left out
  for (const auto& [id, kind] : plain) EXPECT_EQ(kind, kNameItemName) << id;
  const Items both = Build(kIndexViewAll, 1, 0);
  EXPECT_EQ(both.size(), plain.size() + 1);
  // Jack Smith (John's second name) sorts before John Smith.
  EXPECT_EQ(KindsOf(both, john_), (std::vector<std::uint32_t>{kNameItemSecondName, kNameItemName}));

  // Birth order: Adam, John, Mary, Zoe, ...
  const Items births = ItemsOf(NameList_BuildPlain(file_, kIndexViewAll, 0));
  EXPECT_EQ(births.size(), plain.size());
  EXPECT_LT(Where(births, adam_), Where(births, john_));
  EXPECT_LT(Where(births, john_), Where(births, mary_));
  EXPECT_LT(Where(births, mary_), Where(births, zoe_));
  EXPECT_LT(Where(births, zoe_), Where(births, eve_));
}

TEST_F(IndexListsTest, AMarriedWomanStandsAmongHerHusbandsSurname) {
  const Items plain = Build(kIndexViewAll, 0, 0);
  const Items grouped = Build(kIndexViewAll, 0, 1);
  ASSERT_EQ(grouped.size(), plain.size());
  // Mary once, as her married name, between John and Zoe Smith.
  Items smiths;
  for (const auto& item : grouped)
    if (item.first == adam_ || item.first == john_ || item.first == zoe_ || item.first == mary_)
      smiths.push_back(item);
  const Items expected = {{adam_, kNameItemName},
                          {john_, kNameItemName},
                          {mary_, kNameItemMarriedName},
                          {zoe_, kNameItemName}};
  EXPECT_EQ(smiths, expected);
  EXPECT_EQ(Where(grouped, mary_) + 1, Where(grouped, zoe_));
  // Kind 4, name style 2 and a husband without a surname keep their own names; so does Eve, whose
  // block is her given name.
  for (std::uint32_t own : {ann_, kate_, lucy_, eve_})
    EXPECT_EQ(KindsOf(grouped, own), std::vector<std::uint32_t>{kNameItemName});
  // Everything else stands as in the plain list.
  Items rest_plain, rest_grouped;
  for (const auto& item : plain)
    if (item.first != mary_) rest_plain.push_back(item);
  for (const auto& item : grouped)
    if (item.first != mary_) rest_grouped.push_back(item);
  EXPECT_EQ(rest_grouped, rest_plain);
}

TEST_F(IndexListsTest, AMarkedWifeWithoutHerHusbandsSurnameIsStillListed) {
  Mark(mary_);
  Mark(ann_);
  ASSERT_EQ(NameIndex_BuildMarkedList(file_), 2u);
  const Items grouped = Build(kIndexViewMarked, 0, 1);
  ASSERT_EQ(grouped.size(), 2u);
  EXPECT_EQ(KindsOf(grouped, mary_), std::vector<std::uint32_t>{kNameItemMarriedName});
  EXPECT_EQ(KindsOf(grouped, ann_), std::vector<std::uint32_t>{kNameItemName});
}

TEST(IndexLists, NamesCompareBlindToHyphensAndApostrophes) {
  EXPECT_EQ(NameList_CompareNames("Smith-Jones", "SmithJones"), 0);
  EXPECT_EQ(NameList_CompareNames("O'Neil", "ONeil"), 0);
  EXPECT_EQ(NameList_CompareNames("smith", "SMITH"), 0);
  EXPECT_LT(NameList_CompareNames("Adams", "Baker"), 0);
  EXPECT_GT(NameList_CompareNames("Baker", "Adams"), 0);
}

// The group table stays at most half full, so its probing always ends.
TEST(IndexLists, GroupTableIsAPrimeOfTwiceTheCount) {
  for (std::uint32_t count : {0u, 10u, 509u, 510u, 132049u, 132050u, 400000u}) {
    const std::uint32_t size = NameList_GroupTableSize(count);
    EXPECT_GE(size, 2 * count + 1);
    EXPECT_GE(size, 1019u);
    for (std::uint32_t d = 2; d * d <= size; ++d) ASSERT_NE(size % d, 0u) << size;
  }
}

}  // namespace
