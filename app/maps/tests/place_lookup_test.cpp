// Place lookup over the generated gazetteer: place texts as users write them, to the entries
// they name. Texts are in the program's code page (Windows-1252), hence the \x escapes.
#include "app/maps/place_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/maps/gazetteer.h"

namespace {

// The one gazetteer all the fixture's tests share; they read it and leave it open.
const Gazetteer* Global() { return Gazetteer_Get(nullptr); }

// Turns a code into the id a MapList holds, which is the entry's offset and not its number.
// Entries are numbered from 1, so the loop runs up to and including the count.
std::uint32_t IdOf(const std::string& code) {
  for (std::uint32_t n = 1; n <= Gazetteer_Count(Global()); ++n) {
    if (code == Gazetteer_EntryRecord(Global(), n)->code) return Gazetteer_EntryOffset(Global(), n);
  }
  ADD_FAILURE() << "no entry " << code;
  return 0;
}

class PlaceLookupTest : public ::testing::Test {
 protected:
  // One call sets up both the index and the list, so each test starts with an empty list.
  void SetUp() override { MapList_Init(&lookup_, Global(), &list_); }
  void TearDown() override {
    MapList_Destroy(&list_);
    MapIndex_Destroy(&lookup_);
  }
  // The codes the text names, in id order.
  std::vector<std::string> Lookup(const std::string& text, int* flags = nullptr) {
    // MapIndex_AddText adds to what the list already holds, so without the reset one row's entries
    // would show up in the next. Starting empty is also why the returned number must equal the
    // list's count.
    MapList_Reset(&list_);
    const int n = MapIndex_AddText(&lookup_, text.c_str(), &list_, flags, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(n), MapList_Count(&list_)) << text;
    std::vector<std::string> codes;
    for (std::uint32_t i = 0; i < MapList_Count(&list_); ++i) {
      // The list gives offsets, while Gazetteer_EntryRecord takes entry numbers, hence the step
      // through Gazetteer_IndexOf.
      codes.push_back(
          Gazetteer_EntryRecord(Global(), Gazetteer_IndexOf(Global(), MapList_At(&list_, i)))
              ->code);
    }
    return codes;
  }
  MapIndex lookup_;
  MapList list_;
};

using Codes = std::vector<std::string>;

// The narrowest known part wins: "Springfield, Illinois, USA" gives US-IL and not the country,
// while "Lyon, France" falls back to FR because no entry matches Lyon.
TEST_F(PlaceLookupTest, PlaceTextsNameTheirEntries) {
  const struct {
    std::string text;
    Codes codes;
  } cases[] = {
      {"Springfield, Illinois, USA", {"US-IL"}},
      {"Springfield, IL, United States", {"US-IL"}},
      {"  springfield ,   ILLINOIS  ", {"US-IL"}},
      {"Bayern/Deutschland", {"DE-BY"}},  // the last part names nothing known
      {"M\xFCnchen, Bayern, Germany", {"DE-BY"}},
      {"Zurich, Switzerland", {"CH-ZH"}},  // written without the accent
      {"Z\xFCrich", {"CH-ZH"}},
      {"Paris, \xCEle-de-France, France", {"FR-75"}},
      {"Paris, ile de france", {"FR-75"}},
      {"Lyon, France", {"FR"}},
      {"Cote d'Ivoire", {"CI"}},
      {"Korea, Republic of", {"KR"}},  // a name with a comma: the whole text
      {"Seoul, South Korea", {"KR"}},
      {"Atlanta, GA, USA", {"US-GA"}},
      {"Smalltown, Georgia", {}},  // filled below: both Georgias
      {"Quebec, Canada", {"CA-QC"}},
      {"Nowhere Town", {}},
      {"", {}},
      {"   ", {}},
      {" , / ,, ", {}},
  };
  for (const auto& c : cases) {
    Codes want = c.codes;
    // The order of the two Georgias depends on their offsets in the gazetteer, so the expected
    // order is worked out here and not fixed in the table.
    if (c.text.rfind("Smalltown", 0) == 0) {
      want = IdOf("GE") < IdOf("US-GA") ? Codes{"GE", "US-GA"} : Codes{"US-GA", "GE"};
    }
    EXPECT_EQ(Lookup(c.text), want) << c.text;
  }
}

TEST_F(PlaceLookupTest, FlagsTellFoundAndAmbiguous) {
  // Starts at -1, a value no result has, so a call that left the flags alone would fail. An
  // ambiguous text counts as found too and carries both bits; adding "USA" settles on the state
  // and drops the ambiguous one.
  int flags = -1;
  Lookup("Georgia", &flags);
  EXPECT_EQ(flags, kMapTextFound | kMapTextAmbiguous);
  Lookup("Georgia, USA", &flags);
  EXPECT_EQ(flags, kMapTextFound);
  Lookup("Atlantis", &flags);
  EXPECT_EQ(flags, 0);
}

// The list is not reset between the calls. The third text names US-IL again, so three texts with
// four matches leave three entries, sorted by id whatever the order they were added in.
TEST_F(PlaceLookupTest, CandidatesAccumulateInIdOrderWithoutRepeats) {
  MapIndex_AddText(&lookup_, "Illinois, USA", &list_, nullptr, nullptr);
  MapIndex_AddText(&lookup_, "Georgia", &list_, nullptr, nullptr);
  MapIndex_AddText(&lookup_, "IL, USA", &list_, nullptr, nullptr);
  std::vector<std::uint32_t> want = {IdOf("US-IL"), IdOf("GE"), IdOf("US-GA")};
  std::sort(want.begin(), want.end());
  ASSERT_EQ(MapList_Count(&list_), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(MapList_At(&list_, i), want[i]);
  EXPECT_EQ(MapList_At(&list_, 3), 0u);  // past the list
}

TEST_F(PlaceLookupTest, LongTextsAndOddBytes) {
  // The known part comes last, after 1990 unknown letters, so a lookup that cut the text short
  // would miss France.
  const std::string filler(1990, 'x');
  EXPECT_EQ(Lookup(filler + ", France"), Codes{"FR"});
  EXPECT_EQ(Lookup(std::string(2000, ',')), Codes{});
  EXPECT_EQ(Lookup("\x81\x8D\x8F\x90\x9D, France"), Codes{"FR"});  // bytes the code page lacks
}

TEST(PlaceLookup, WithoutGazetteerNothingIsFound) {
  MapIndex lookup;
  MapList list;
  ErrorCode error = 0;
  Gazetteer* damaged = Gazetteer_FromBytes("short", &error);
  MapList_Init(&lookup, damaged, &list);
  // Over bytes that are no gazetteer the lookup must still write the flags, turning -1 into 0, and
  // add nothing.
  int flags = -1;
  EXPECT_EQ(MapIndex_AddText(&lookup, "France", &list, &flags, nullptr), 0);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(MapList_Count(&list), 0u);
  Gazetteer_Close(damaged);
  // A null index is accepted as well and finds nothing.
  EXPECT_EQ(MapIndex_AddText(nullptr, "France", &list, nullptr, nullptr), 0);
}

}  // namespace
