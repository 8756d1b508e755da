// The description lines of included items, as one table over field codes, style sets and
// stored formats, and the date pattern of the date format dialog's sample over date formats.
#include "app/fgs/items/item_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/fgs/items/tests/support/items_fixture.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/records/field_text.h"
#include "app/records/format_record.h"
#include "app/store/field_table.h"

namespace {

class ItemText : public ItemsTest {
 protected:
  std::string Describe(int set, const std::vector<std::pair<StyleKey, std::uint32_t>>& keys,
                       std::uint32_t code) {
    Include(set, {code});
    for (const auto& [base, value] : keys) PutItem(set, base, 1, value);
    const std::string text = ItemFmt_ItemText(File(), Props(set), set, 1);
    for (const auto& [base, value] : keys) PutItem(set, base, 1, 0);
    return text;
  }
};

struct DescriptionCase {
  const char* what;
  int set;
  std::uint32_t code;
  std::vector<std::pair<StyleKey, std::uint32_t>> keys;
  const char* expected;
};

TEST_F(ItemText, EachItemIsNamedByItsLabelAndASummaryOfItsFormat) {
  const std::vector<DescriptionCase> cases = {
      // Dates (flags of 0 are the set's defaults, which the dates' own table shows).
      {"date only", 1, IND_DATE_1, {{kItemKeyDateFlags, 0x01}}, "Death: Date"},
      {"with its source", 1, IND_DATE_0, {{kItemKeyDateFlags, 0x41}}, "Birth: Date + Source"},
      {"a marriage range keeps its label",
       1,
       MRG_DATE_0,
       {{kItemKeyDateFlags, 0x20}},
       "Married: Date beginning - date ending"},
      {"unknown bits change nothing",
       1,
       IND_DATE_1,
       {{kItemKeyDateFlags, 0xfffff401}},
       "Death: Date"},
      // Names.
      {"a name format", 1, IND_NAME, {{kItemKeyNameFormat, 1}}, "John Paul Smith"},
      {"the title in a tree set",
       1,
       IND_NAME,
       {{kItemKeyNameFormat, 3}, {kItemKeyTitle, 1}},
       "Mr. John Smith"},
      {"no title outside the tree sets",
       9,
       IND_NAME,
       {{kItemKeyNameFormat, 3}, {kItemKeyTitle, 1}},
       "John Smith"},
      {"the surname in capitals", 2, IND_NAME, {{kItemKeyNameFormat, 8}}, "John Paul SMITH"},
      {"a marked format", 1, IND_NAME, {{kItemKeyNameFormat, 34}}, "John Paul Smith / "},
      {"the aka between middle and last name, trimmed",
       1,
       IND_NAME,
       {{kItemKeyNameFormat, 1}, {kItemKeyUseAka, 1}, {kItemKeyAkaPosition, 1}},
       "John Paul \"Jack\" Smith"},
      {"the number marker",
       1,
       IND_NAME,
       {{kItemKeyNameFormat, 3}, {kItemKeyRefNumber, 1}},
       "#. John Smith"},
      {"a format in no row: only the marker",
       1,
       IND_NAME,
       {{kItemKeyNameFormat, 6}, {kItemKeyStdNumber, 1}},
       "#. "},
      {"father with a format in no row", 1, IND_FATHER, {{kItemKeyNameFormat, 6}}, "Father: "},
      {"spouse", 2, IND_SPOUSE, {{kItemKeyNameFormat, 2}}, "Spouse: John P. Smith"},
      {"the aka shows no number marker",
       1,
       IND_AKA,
       {{kItemKeyNameFormat, 1}, {kItemKeyRefNumber, 1}},
       "Aka: John Paul Smith"},
      // The list and scrapbook sets read nothing but the name format.
      {"list: a date is its label", 8, IND_DATE_0, {{kItemKeyDateFlags, 0x41}}, "Birth"},
      {"list: a plain name",
       8,
       IND_MOTHER,
       {{kItemKeyNameFormat, 1}, {kItemKeyTitle, 1}},
       "Mother: John Paul Smith"},
      {"scrapbook: the aka", 13, IND_AKA, {{kItemKeyNameFormat, 2}}, "Aka: John P. Smith"},
      // Report elements.
      {"picture choice 2", 1, IND_PHOTO_OBJ, {{kItemKeyPictureChoice, 1}}, "Photo: Picture #2"},
      {"picture choice out of range", 1, IND_PHOTO_OBJ, {{kItemKeyPictureChoice, 9}}, "Photo"},
      {"picture by category with no category",
       1,
       MRG_PHOTO_OBJ,
       {{kItemKeyPictureChoice, 3}},
       "Family photo"},
      {"a plain element", 1, RPT_BLANKROW, {}, "Blank row"},
      {"an unused code gives its empty label", 1, 1000, {}, ""},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Describe(c.set, c.keys, c.code), c.expected);
  }
}

TEST_F(ItemText, ADateItemInAListNamesItsFieldAndSumsUpItsFlags) {
  const std::string place = Fact_Name(File(), IND_LINE_0);
  struct Case {
    const char* what;
    unsigned code;
    std::uint32_t flags;
    std::string expected;
  };
  const Case cases[] = {
      {"no flags: the full label is forced", IND_DATE_0, 0, "Birth: "},
      {"the abbreviated label instead", IND_DATE_0, 0x100,
       ItemFmt_Label(File(), IND_DATE_0, 4, 1) + ": "},
      {"date and place on one line", IND_DATE_0, 0x02, "Birth: Date Comment/Location"},
      {"place on the next line", IND_DATE_0, 0x04, "Birth: Date / Comment/Location"},
      {"place only with the place word: no colon", IND_DATE_0, 0x210, "Birth " + place + " Place"},
      {"the lifespan of the birth shows no label", IND_DATE_0, 0x1a0,
       "Date beginning - date ending"},
      {"a source without a date shown adds nothing", IND_DATE_0, 0x40, "Birth: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemFmt_DateText(File(), c.code, c.flags, 0), c.expected);
  }
}

TEST_F(ItemText, TextsFromTheSettingsAreShownWholeAndBounded) {
  Include(1, {RPT_CUSTOMFLD, IND_PHOTO_OBJ});
  Style_SetString(File(), Props(1), 0, 0, kItemKeyCustomText | 1, "Family of the Ridge");
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(1), 1, 1), "Custom field: Family of the Ridge");
  // A category holds up to 511 characters: the description keeps them all.
  const std::string category(511, 'c');
  PutItem(1, kItemKeyPictureChoice, 2, 3);
  Style_SetString(File(), Props(1), 0, 0, kItemKeyPictureCategory | 2, category.c_str());
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(1), 1, 2), "Photo: " + category);
  // A custom text longer than its 80 characters is read cut.
  Style_SetString(File(), Props(1), 0, 0, kItemKeyCustomText | 1, std::string(200, 'x').c_str());
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(1), 1, 1), "Custom field: " + std::string(79, 'x'));
}

TEST_F(ItemText, ALabelsNameTellsWhetherTheAkaStandsBetweenTheNames) {
  Include(12, {IND_NAME});
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(12), 12, 1), "Name");
  FmtRecord record = FmtRec_Defaults();
  FmtRec_SetBit0(&record, 1);
  FmtRec_SetNumber(&record, 1);
  Style_SetFormatRecord(File(), Props(12), 0, 0, kItemKeyLabelsName | 1, &record);
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(12), 12, 1), "Name (aka) ");
  FmtRec_SetNumber(&record, 0);
  Style_SetFormatRecord(File(), Props(12), 0, 0, kItemKeyLabelsName | 1, &record);
  EXPECT_EQ(ItemFmt_ItemText(File(), Props(12), 12, 1), "Name");
}

TEST_F(ItemText, TheSampleShowsTheFilesDatePattern) {
  struct Case {
    std::uint32_t word;
    const char* expected;
  };
  // Order in bits 0-2, month form in bits 3 and 6, separator in bits 4-5, padded day in bit 7.
  const Case cases[] = {
      {0x00, "Mmmm d, yyyy"}, {0x40, "mmm d, yyyy"},      {0x98, "m/dd/yyyy"},   {0x29, "d-m-yyyy"},
      {0xc9, "dd mm yyyy"},   {0x39 | 0x40, "d.mm.yyyy"}, {0x01, "d Mmmm yyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Prefs_SetDateFormat(File(), c.word);
    std::string pattern;
    ItemFmt_DatePattern(File(), 1, pattern);
    EXPECT_EQ(pattern, c.expected);
  }
  std::string list;
  ItemFmt_DatePattern(File(), 0, list);
  EXPECT_EQ(list, "Date");
  Prefs_SetDateFormat(File(), 0x01);
  EXPECT_EQ(ItemFmt_DateText(File(), IND_DATE_0, 0x104, 1), "b.: d Mmmm yyyy\nComment/Location");
  EXPECT_EQ(ItemFmt_DateText(File(), IND_DATE_0, 0xc2, 1),
            "Birth: d Mmmm yyyy Comment/Location (Source: Citation)");
}

}  // namespace
