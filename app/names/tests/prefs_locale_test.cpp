// Date, measurement and locale preferences: the date word of long-date pictures, the record of a
// new file, the qualifier style of the INI file, the upgrade of older records with the collation
// check (an unchanged system never warns or rebuilds), locale sorting of the name indexes, and
// the wrapper's callbacks answering from the open file.
#include "app/names/prefs_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/tests/support/prefs_fixture.h"
#include "app/store/undo_steps.h"
#include "platform/win/ini_file.h"
#include "platform/win/nls.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

TEST(PrefsDatePicture, LongDatePicturesThatBeginWithTheWeekdayGiveTheWord) {
  struct Case {
    const char* picture;
    bool applies;
    std::uint32_t word;
  };
  const Case cases[] = {
      {"dddd, MMMM dd, yyyy", true, 0x80},  // month first, four letters, separator 'y': blank
      {"dddd, d. MMMM yyyy", true, 0x01},   // day first, one-digit day
      {"dddd, yyyy.MM.dd.", true, 0xF9},    // year first, two-digit month and day, '.'
      {"dddd d-MMM-y/", true, 0x01 | 0x40 | 0x10},
      {"dddd dd-MMM-yy-", true, 0x01 | 0x80 | 0x40 | 0x20},
      {"dddd MMMMMMM d", true, 0x08},  // more than four M count as one
      {"dd/MM/yyyy", true, 0x48},      // the leading d run is taken for the weekday
      {"d", true, 0x09},
      {"MMMM d, yyyy", false, 0},  // the word then comes from the short-date order
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t word = 7;
    EXPECT_EQ(Prefs_DateWordFromPicture(c.picture, &word), c.applies) << c.picture;
    EXPECT_EQ(word, c.word) << c.picture;
  }
}

// The collation version the upgrade reads, set by each test.
struct Collation {
  bool ok = true;
  std::uint32_t high = 0x00090001, low = 0x00020003;
};
Collation g_collation;
bool TestCollation(std::uint32_t* high, std::uint32_t* low) {
  *high = g_collation.high;
  *low = g_collation.low;
  return g_collation.ok;
}

class PrefsLocaleTest : public PrefsTest {
 protected:
  void SetUp() override {
    ini_reset();
    prefs_locale_reset();
    PrefsTest::SetUp();
  }
  void TearDown() override {
    prefs_set_collation_source(nullptr);
    prefs_locale_reset();
    PrefsTest::TearDown();
  }
  void UseTestCollation() {
    g_collation = Collation{};
    prefs_set_collation_source(TestCollation);
  }
  std::vector<std::uint32_t> NameOrder() {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t p = 0; p < NameIndex_GetCount(file_, 0); ++p) {
      int kind = 0;
      ids.push_back(NameIndex_GetAt(file_, p, 0, &kind));
    }
    return ids;
  }
};

TEST_F(PrefsLocaleTest, ANewFileTakesItsRecordFromTheInternationalSettings) {
  char picture[27] = {};
  GetProfileString("intl", "sLongDate", "", picture, sizeof picture);
  std::uint32_t word = 0;
  if (!Prefs_DateWordFromPicture(picture, &word)) word = Prefs_DefaultDateOrder();
  EXPECT_EQ(U16(kPrefDateFormat), word | 0x100) << picture;
  EXPECT_EQ(Record()[kPrefFlagsA], 0x0F);
  EXPECT_EQ(Record()[kPrefFlagsB], 0);
  EXPECT_EQ(U16(kPrefFlagWordA), 0xFFFF);
  EXPECT_EQ(U16(kPrefFlagWordB), 0x0337);
  EXPECT_EQ(U16(kPrefDoubleDateYear), 1752);
  EXPECT_EQ(U16(kPrefRptFormatCode), 32);
  EXPECT_EQ(U16(kPrefWord120), 6);
  EXPECT_EQ(U16(kPrefWord122), 9);
  EXPECT_EQ(U16(kPrefChildAge), 13);
  EXPECT_EQ(U16(kPrefPictureCompression), 2);
  EXPECT_EQ(U16(kPrefPhotoCdResolution), 2);
  EXPECT_EQ(U16(kPrefMeasure), GetProfileInt("intl", "iMeasure", 1));
  EXPECT_EQ(U32(kPrefSortLocale), Locale_Id());
  std::uint32_t high = 0, low = 0;
  ASSERT_TRUE(Prefs_CollationVersion(&high, &low));
  EXPECT_NE(high | low, 0u);  // ICU's collation version
  EXPECT_EQ(U32(kPrefCollationHigh), high);
  EXPECT_EQ(U32(kPrefCollationLow), low);
  for (int n = 0; n < kPrefLabelSlots; ++n) EXPECT_EQ(U32(4 * n), 0u) << n;
  for (int n = 0; n < kPrefSalutationSlots; ++n) EXPECT_EQ(U32(126 + 4 * n), 0u) << n;
  for (int n = 0; n < kPrefAffixSlots; ++n) EXPECT_EQ(U32(162 + 4 * n), 0u) << n;
  for (std::uint32_t at = kPrefsSize; at < kUIInfoPermSize; ++at) EXPECT_EQ(Record()[at], 0) << at;
  for (auto get :
       {Prefs_GetFastfieldNames, Prefs_GetFastfieldIndFacts, Prefs_GetFastfieldMrgFacts,
        Prefs_GetFastfieldSources, Prefs_GetFastfieldCauseOfDeath, Prefs_GetFastfieldCategory,
        Prefs_GetFastfieldAddress, Prefs_GetCheckNameErrors, Prefs_GetCheckUnlikelyDates}) {
    EXPECT_EQ(get(file_), -1);
  }
  EXPECT_EQ(Prefs_GetSoundexCdSearch(file_), 0);
  EXPECT_EQ(Prefs_GetIndRefNumAuto(file_), 0);
  EXPECT_EQ(Prefs_GetLocaleSort(file_), 1);

  // Opening it again on the same system neither warns nor rebuilds the indexes.
  Reopen();
  EXPECT_EQ(boxes_, 0);
  EXPECT_EQ(Prefs_Upgrade(file_, kPrefsCurrentVersion), 0);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(PrefsLocaleTest, TheQualifierStyleComesFromTheIniFileWhateverIsStored) {
  ini_reset();
  ASSERT_EQ(Ini_Initialize(nullptr), 1);
  prefs_locale_reset();
  Ini_PutString("Options", "DateQAbbrev", nullptr);
  Ini_PutString("Options", "DateQLower", nullptr);
  Ini_PutBool("Options", "DateQUpper", 1);
  for (std::uint16_t stored : {0x0000, 0x0700, 0x0481}) {
    PutU16(kPrefDateFormat, stored);
    const std::uint32_t word = Prefs_GetDateFormat(file_);
    EXPECT_EQ(word & 0x700, 0x300u) << stored;
    EXPECT_EQ(word & ~0x700u, stored & ~0x700u) << stored;
  }
  // Read once a run: a later change of the INI file shows only after the style is read again.
  Ini_PutBool("Options", "DateQAbbrev", 0);
  EXPECT_EQ(Prefs_GetDateFormat(file_) & 0x700, 0x300u);
  prefs_locale_reset();
  EXPECT_EQ(Prefs_GetDateFormat(file_) & 0x700, 0x200u);
  EXPECT_EQ(Prefs_GetDateFormat(nullptr) & ~0x700u, Prefs_DefaultDateOrder());
  Ini_PutString("Options", "DateQAbbrev", nullptr);
  Ini_PutString("Options", "DateQUpper", nullptr);
}

TEST_F(PrefsLocaleTest, TheUpgradeRebuildsOnlyWhenTheRulesOrTheLocaleChanged) {
  UseTestCollation();
  ASSERT_EQ(Prefs_Upgrade(file_, 36), 1);  // the test's version differs from ICU's
  EXPECT_EQ(U32(kPrefCollationHigh), g_collation.high);
  EXPECT_EQ(U32(kPrefCollationLow), g_collation.low);
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 0);  // unchanged

  g_collation.low += 1;  // new rules
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 1);
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 0);

  PutU32(kPrefSortLocale, 0x040C);  // sorted on a French system
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 1);
  EXPECT_EQ(U32(kPrefSortLocale), Locale_Id());

  // Without locale sorting nothing needs rebuilding, whatever changed.
  Record()[kPrefFlagsA] &= ~kPrefALocaleSort;
  g_collation.high += 1;
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 0);

  // Rules that cannot be read: a warning, the version taken as 0.0, a rebuild when sorting by
  // locale.
  EXPECT_EQ(boxes_, 0);
  g_collation.ok = false;
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 0);
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(U32(kPrefCollationHigh), 0u);
  Record()[kPrefFlagsA] |= kPrefALocaleSort;
  EXPECT_EQ(Prefs_Upgrade(file_, 36), 1);
  EXPECT_EQ(boxes_, 2);
}

TEST_F(PrefsLocaleTest, OlderRecordsAreBroughtUpToDate) {
  UseTestCollation();
  Prefs_Upgrade(file_, 36);
  // A version-27 file always rebuilds and turns locale sorting on; its first affix slot held
  // something else and is let go.
  Record()[kPrefFlagsA] = 0x01;
  Record()[kPrefFlagsB] = 0xFF;
  PutU16(kPrefSpare114, 0xABCD);
  PutU16(kPrefWord120, 3);
  PutU16(kPrefRptFormatCode, 33);
  PutU32(kPrefAffixChains, 12345);
  EXPECT_EQ(Prefs_Upgrade(file_, 27), 1);
  EXPECT_EQ(Record()[kPrefFlagsA], 0x09);
  EXPECT_EQ(Record()[kPrefFlagsB], 0x01);
  EXPECT_EQ(U16(kPrefSpare114), 0);
  EXPECT_EQ(U16(kPrefWord120), 6);
  EXPECT_EQ(U16(kPrefWord122), 9);
  EXPECT_EQ(U16(kPrefRptFormatCode), 32);
  EXPECT_EQ(U32(kPrefAffixChains), 0u);

  // Version 22 and 25 settings.
  PutU16(kPrefFlagWordA, 0);
  PutU16(kPrefFlagWordB, 0x0008);
  PutU16(kPrefChildAge, 0);
  Prefs_Upgrade(file_, 22);
  EXPECT_EQ(U16(kPrefFlagWordA), 0xFFFF);
  EXPECT_EQ(U16(kPrefFlagWordB), 0x0337);
  EXPECT_EQ(U16(kPrefChildAge), 13);
  EXPECT_EQ(U16(kPrefPictureCompression), 2);

  // A version-36 file keeps what it holds.
  PutU16(kPrefWord120, 3);
  PutU16(kPrefRptFormatCode, 33);
  PutU16(kPrefFlagWordB, 0x0008);
  Prefs_Upgrade(file_, 36);
  EXPECT_EQ(U16(kPrefWord120), 3);
  EXPECT_EQ(U16(kPrefRptFormatCode), 33);
  EXPECT_EQ(U16(kPrefFlagWordB), 0x0008);
}

TEST_F(PrefsLocaleTest, AffixesOfVersion30FilesBecomeSixteenBitText) {
  UseTestCollation();
  PutU32(kPrefAffixChains + 4, RawChain({'a', 'b'}));   // old 8-bit text
  PutU32(kPrefAffixChains + 8, RawChain(Cells("xy")));  // already 16-bit
  PutU32(kPrefAffixChains + 12, RawChain({'L', 'O', 'N', 'G', 'E', 'R'}));
  PutU32(kPrefAffixChains, RawChain(std::vector<unsigned char>(260, 'q')));  // 6 blocks
  Prefs_Upgrade(file_, 30);
  EXPECT_EQ(U32(kPrefAffixChains), 0u);  // more than 4 blocks: not an affix
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains + 4)), Cells("ab"));
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains + 8)), Cells("xy"));
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains + 12)), Cells("LONG"));
  char buffer[10];
  EXPECT_STREQ(Prefs_GetRefNumAffix(file_, 1, buffer, sizeof buffer), "ab");

  // A first affix whose chain is damaged is emptied, and a later one left for the check.
  PutU32(kPrefAffixChains, Block_GetCount(file_) + 3);
  PutU32(kPrefAffixChains + 4, Block_GetCount(file_) + 4);
  Prefs_Upgrade(file_, 30);
  EXPECT_EQ(U32(kPrefAffixChains), 0u);
  EXPECT_EQ(U32(kPrefAffixChains + 4), Block_GetCount(file_) + 4);
  // A version-31 file's affixes are left as they are.
  PutU32(kPrefAffixChains + 4, RawChain({'c', 'd'}));
  Prefs_Upgrade(file_, 31);
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains + 4)), std::vector<unsigned char>({'c', 'd'}));
}

TEST_F(PrefsLocaleTest, LocaleSortingOrdersTheIndexesByTheFilesCollation) {
  // A new file sorts by locale: the index order is the collation's.
  const std::uint32_t young = Person(1, "Zachary Young");
  const std::uint32_t emile = Person(1, "Paul \xC9mile");
  const std::uint32_t adams = Person(2, "Mary Adams");
  const std::uint32_t eve = Person(2, "Ann Eve");
  EXPECT_EQ(NameOrder(), (std::vector<std::uint32_t>{adams, emile, eve, young}));
  EXPECT_TRUE(Index_CheckAll(file_, 0));

  Prefs_DisableLocaleSort(file_);
  EXPECT_EQ(Prefs_GetLocaleSort(file_), 0);
  EXPECT_TRUE(Index_CheckAll(file_, 0));  // rebuilt in the folded order of name keys
  // The switch and its rebuild are committed at once: there is nothing to undo.
  EXPECT_FALSE(Undo_CanUndo(file_));
  Undo_Toggle(file_);
  EXPECT_EQ(Prefs_GetLocaleSort(file_), 0);

  PutU32(kPrefSortLocale, 0);
  Prefs_EnableLocaleSort(file_);
  EXPECT_EQ(Prefs_GetLocaleSort(file_), 1);
  EXPECT_EQ(Prefs_GetSortLocale(file_), Locale_Id());
  EXPECT_EQ(NameOrder(), (std::vector<std::uint32_t>{adams, emile, eve, young}));
  EXPECT_TRUE(Index_CheckAll(file_, 0));
  EXPECT_EQ(Prefs_GetSortLocale(nullptr), Locale_Id());
}

// Started as the program starts the data layer, the wrapper already asks the file.
TEST_F(PrefsLocaleTest, TheWrapperAsksTheOpenFileForItsDateFormatAndCutOff) {
  ASSERT_EQ(Wrapper_Callbacks().cutoff_year, &Prefs_GetDoubleDateYear);
  ASSERT_EQ(Wrapper_Callbacks().date_format, &Prefs_GetDateFormat);
  const PackedDate date = DateSet(1900, 3, 4, kDateExact);
  char text[64];
  Prefs_SetDateFormat(file_, 0x00);  // month first
  const std::string month_first = DateToString(file_, date, text, sizeof text);
  Prefs_SetDateFormat(file_, 0x01);  // day first
  const std::string day_first = DateToString(file_, date, text, sizeof text);
  EXPECT_NE(month_first, day_first);
  EXPECT_LT(day_first.find('4'), day_first.find_first_of("M"));
  EXPECT_GT(month_first.find('4'), month_first.find_first_of("M"));
  EXPECT_EQ(Wrapper_Callbacks().cutoff_year(file_), 1752);
  EXPECT_EQ(Wrapper_Callbacks().cutoff_year(nullptr), 1752);
}

TEST_F(PrefsLocaleTest, ChartsShowTheCountrysAddressField) {
  EXPECT_EQ(Prefs_LocaleFieldId(), IND_CITYSTZIP);  // string 15735 holds 0
}

}  // namespace
