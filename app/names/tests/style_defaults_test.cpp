/*
 * Runs the routine that fills a file with default style sets, and checks what it makes and what it
 * leaves alone. The fixture has already run it once on an empty root; most tests then change
 * values, free a set or drop a marker and run it again with a file version and a force flag.
 * Values unlike the defaults, such as 333 where a fresh set has 470, show whether a set was kept
 * or made anew. Markers in set 0 record which blocks of defaults have run. The last test covers
 * border and line names.
 */
#include "app/names/style_defaults.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "app/names/style_copy.h"
#include "app/names/tests/support/style_file_fixture.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/module_hooks.h"

namespace {

class StyleDefaultsTest : public StyleFileTest {
 protected:
  void SetUp() override {
    StyleFileTest::SetUp();
    StartDataLayer();
    Style_InitDefaults(file_, 36, 0, 0);  // set 0 is a fresh empty root: everything is made
  }

  // Every set's record as its chain holds it, by slot.
  std::map<int, std::vector<unsigned char>> AllSets(FamilyFile* file = nullptr) {
    // C++ does not allow a member such as file_ as a default argument, so a null pointer selects
    // it here.
    if (file == nullptr) file = file_;
    std::map<int, std::vector<unsigned char>> sets;
    for (int n = 0; n < kStyleSetCount; ++n) sets[n] = Stored(Style_GetSet(file, n), file);
    return sets;
  }
  // Style values are 32-bit words; a float is kept as its bit pattern and read back without
  // conversion.
  float Float(StyleSet set, StyleKey key) { return std::bit_cast<float>(Get(set, key)); }
  void Drop(StyleSet set, StyleKey key) {
    // The callback captures nothing, so the key reaches it through a static. It is assigned on
    // each call because an initialiser would run only the first time.
    static StyleKey dropped;
    dropped = key;
    Style_RemoveIf(
        file_, set,
        [](std::uint32_t, std::uint32_t, std::uint32_t word, void*) {
          // The last entry of a bucket carries the end mark in its key word. Without masking it
          // off, a key in that position would not match.
          return (word & ~kStyleEndMark) == dropped ? 1 : 0;
        },
        nullptr);
  }
};

TEST_F(StyleDefaultsTest, ANewFileGetsEverySetUnderSetZero) {
  const std::string path = Path("new.gvx");
  // No call to Style_InitDefaults follows: with the data layer started, creating a file must
  // produce the sets by itself.
  FamilyFile* fresh = DB_CreateDefault(path.c_str());
  ASSERT_NE(fresh, nullptr);
  const StyleSet root = Style_GetRootSet(fresh);
  ASSERT_NE(root, 0u);
  for (int n = 1; n < kStyleSetCount; ++n) {
    SCOPED_TRACE(n);
    const StyleSet set = Style_GetSet(fresh, n);
    ASSERT_NE(set, 0u);
    EXPECT_EQ(Le_Get32(Stored(set, fresh).data(), kStyleParent), root);
    EXPECT_EQ(Get(set, 0x1800, fresh), 644u);
  }
  EXPECT_EQ(Get(root, kStyleKeyStamp, fresh), kStyleStamp);
  EXPECT_EQ(Get(root, kStyleKeyMarker30, fresh), kStyleMarker30);
  EXPECT_EQ(Get(root, kStyleKeyMarker32, fresh), kStyleMarker32);
  EXPECT_EQ(Get(root, 0x61000, fresh), 2u);
  EXPECT_EQ(Get(root, 0x11800, fresh), 0x9fc8ffu);
  // Values the charts and reports read from their own sets.
  EXPECT_EQ(Get(Style_GetSet(fresh, 1), StyleKey_Make(0, 3), fresh), unsigned{MRG_DATE_0});
  EXPECT_EQ(std::bit_cast<float>(Get(Style_GetSet(fresh, 1), 0x19000, fresh)), 0.75f);
  EXPECT_EQ(Get(Style_GetSet(fresh, 4), StyleKey_Make(0, 2), fresh), unsigned{FGS_LINEAGE});
  EXPECT_EQ(Get(Style_GetSet(fresh, 41), kStyleKeyGroup74, fresh), 2u);
  // The Kithseek report shows every star level and searches online; the journal's sort word
  // is under its own key.
  EXPECT_EQ(Get(Style_GetSet(fresh, 41), 0x60000, fresh), 1u);
  EXPECT_EQ(Get(Style_GetSet(fresh, 41), 0x64800, fresh), 1u);
  EXPECT_EQ(Get(Style_GetSet(fresh, 52), 0x6a000, fresh), 454u);
  EXPECT_EQ(Text(Style_GetSet(fresh, 54), 0xa800, fresh), "Notes:");
  const StyleSet timeline = Style_GetSet(fresh, 47);
  EXPECT_EQ(Get(timeline, kStyleKeyTimelineScale, fresh), 1u);
  EXPECT_EQ(Get(timeline, kStyleKeyTickEvery, fresh), 2u);
  EXPECT_EQ(Get(timeline, kStyleKeyShowEvents, fresh), 1u);
  EXPECT_EQ(Get(timeline, kStyleKeyEventMask, fresh), 0xFFFFFFFFu);
  LOGFONT font{};
  Style_GetFont(fresh, Style_GetSet(fresh, 7), 0, 0, 0x2fff, &font);
  EXPECT_EQ(font.lfHeight, 14);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_STREQ(font.lfFaceName, "Times New Roman");
  DB_Close(fresh);
}

TEST_F(StyleDefaultsTest, TheCalendarStartsInThisYear) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so a value of 100 means the year 2000.
  EXPECT_EQ(Get(Style_GetSet(file_, 3), 0x20000), std::uint32_t(local.tm_year + 1900));
}

TEST_F(StyleDefaultsTest, AnUpToDateFileGetsOnlyWhatItLacks) {
  Set(Style_GetSet(file_, 12), 0x39000, 333);  // the user's own setting
  const auto before = AllSets();
  const std::uint32_t blocks = BlocksInUse();
  // A second run with nothing to add. Records are compared byte for byte and the blocks counted,
  // so neither a rewritten value nor a leaked copy goes unseen.
  Style_InitDefaults(file_, 36, 0, 0);
  EXPECT_EQ(AllSets(), before);
  EXPECT_EQ(BlocksInUse(), blocks);

  // A marker-guarded block that has not run: only it is written.
  Drop(root_, kStyleKeyMarker32);
  // The block writes 1 here, so a 7 makes it visible that it ran. Dropping its marker is what
  // makes it due again.
  Set(root_, 0x95800, 7);
  const StyleSet set1 = Style_GetSet(file_, 1);
  Style_InitDefaults(file_, 36, 0, 0);
  EXPECT_EQ(Get(root_, kStyleKeyMarker32), kStyleMarker32);
  EXPECT_EQ(Get(root_, 0x95800), 1u);
  EXPECT_EQ(Style_GetSet(file_, 1), set1);
  EXPECT_EQ(Get(Style_GetSet(file_, 12), 0x39000), 333u);
}

TEST_F(StyleDefaultsTest, AMissingSetIsMadeAndTheOthersKeepTheirSettings) {
  Set(Style_GetSet(file_, 12), 0x39000, 333);
  StyleSet gone = Style_GetSet(file_, 20);
  Style_FreeSet(file_, &gone);
  // Freeing works on a local copy of the handle, so the slot is set to 0 as well; that is what
  // marks the set as missing.
  Style_PutSet(file_, 20, 0);
  StyleSet pedigree = Style_GetSet(file_, 54);
  Style_FreeSet(file_, &pedigree);
  Style_PutSet(file_, 54, 0);
  Style_InitDefaults(file_, 36, 0, 0);
  EXPECT_NE(Style_GetSet(file_, 20), 0u);
  EXPECT_EQ(Float(Style_GetSet(file_, 20), 0x4d804), 2.5f);
  EXPECT_NE(Style_GetSet(file_, 54), 0u);
  EXPECT_EQ(Get(Style_GetSet(file_, 12), 0x39000), 333u);
}

TEST_F(StyleDefaultsTest, AForcedRebuildFreesTheOldSets) {
  const std::uint32_t blocks = BlocksInUse();
  Set(Style_GetSet(file_, 12), 0x39000, 333);
  // With the force flag at 1 the user's 333 gives way to the default 470, and the unchanged block
  // count shows that the replaced sets were freed.
  Style_InitDefaults(file_, 36, 1, 0);
  EXPECT_EQ(Get(Style_GetSet(file_, 12), 0x39000), 470u);
  EXPECT_EQ(BlocksInUse(), blocks);
  // The maintenance reset of the open path, then the defaults: the same again.
  Style_ResetAll(file_, 1);
  Style_InitDefaults(file_, 36, 0, 0);
  EXPECT_EQ(Style_GetRootSet(file_), root_);
  EXPECT_EQ(Get(root_, 0x1800), 644u);
  EXPECT_EQ(BlocksInUse(), blocks);
}

TEST_F(StyleDefaultsTest, AVersion29FileGetsItsExchangeSetsAfreshAndPerBoxColours) {
  std::map<int, StyleSet> kept;
  for (int n : {10, 11, 45, 48, 12}) {
    Set(Style_GetSet(file_, n), 0x55000, 5);
    kept[n] = Style_GetSet(file_, n);
  }
  const StyleSet tree = Style_GetSet(file_, 1);
  // This one colour must spread to the five per-box keys checked below, and the 9 under 0x10000
  // must turn up under 0x77000.
  Set(tree, 0x5000, 0x123456);
  Set(tree, 0x10000, 9);
  // The fixture's run already left this marker. It is dropped so that the file looks as old as the
  // version 29 passed next.
  Drop(root_, kStyleKeyMarker30);
  Style_InitDefaults(file_, 29, 0, 0);
  for (int n : {10, 11, 45, 48}) {
    SCOPED_TRACE(n);
    EXPECT_NE(Style_GetSet(file_, n), 0u);
    EXPECT_EQ(Get(Style_GetSet(file_, n), 0x55000), 0u);
  }
  EXPECT_EQ(Get(Style_GetSet(file_, 12), 0x55000), 5u);
  EXPECT_EQ(Style_GetSet(file_, 1), tree);
  for (StyleKey key : {0x6f000u, 0x70800u, 0x72000u, 0x96000u, 0x98000u}) {
    EXPECT_EQ(Get(tree, key), 0x123456u) << std::hex << key;
  }
  EXPECT_EQ(Get(tree, 0x77000), 9u);
  EXPECT_EQ(Get(root_, kStyleKeyMarker30), kStyleMarker30);
}

TEST_F(StyleDefaultsTest, AVersion31FileKeepsItsKithseekSettingsInTheJournalSet) {
  StyleSet journal = Style_GetSet(file_, 52);
  Style_FreeSet(file_, &journal);
  Style_PutSet(file_, 52, 0);
  const StyleSet old41 = Style_GetSet(file_, 41);
  // 1234 differs from the default 387, so it can be followed: it must turn up in slot 52, while
  // slot 41 ends with 387.
  Set(old41, 0x6a800, 1234);
  Style_InitDefaults(file_, 31, 0, 0);
  EXPECT_EQ(Get(Style_GetSet(file_, 52), 0x6a800), 1234u);
  EXPECT_EQ(Get(Style_GetSet(file_, 41), 0x6a800), 387u);
}

TEST(StyleNames, BordersAndLinesHaveTheirNames) {
  char buffer[32];
  const struct {
    // The three functions share a signature, so one table covers them. For borders, numbers
    // without a name such as 0, 6 and -1 give None, whereas 0 is Solid for lines.
    char* (*name)(int, char*, std::size_t);
    int style;
    const char* text;
  } cases[] = {
      {Style_BorderName, 1, "Solid"},          {Style_BorderName, 4, "Notched with Shadow"},
      {Style_BorderName, 5, "Shadow"},         {Style_BorderName, 0, "None"},
      {Style_BorderName, 6, "None"},           {Style_PageBorderName, 2, "Single Fancy"},
      {Style_PageBorderName, 5, "Double Box"}, {Style_PageBorderName, -1, "None"},
      {Style_LineName, 1, "Dashed"},           {Style_LineName, 2, "Dotted"},
      {Style_LineName, 6, "Inside Frame"},     {Style_LineName, 0, "Solid"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.name(c.style, buffer, sizeof buffer), c.text);
  // Room for four characters and the terminator: the name is cut to fit and still ends properly.
  char small[5];
  EXPECT_STREQ(Style_BorderName(4, small, sizeof small), "Notc");
}

}  // namespace
