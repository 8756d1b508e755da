// The engine over one small family: a table of fields and typed values by value kind (equal,
// ranges, empty, not empty, contains, negated choices) with the individuals each must find, the
// scan's own rules (marks, restarts, deleted individuals), letters above 255 and the records it
// must survive.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/sources/find/tests/support/find_fixture.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "platform/le_bytes.h"

namespace {

using Names = std::set<std::string>;

class SearchEngineTest : public FindTest {
 protected:
  void SetUp() override {
    FindTest::SetUp();
    john_ = Person("John Smith");
    SetDate(john_, IND_DATE_0, "1 Jan 1850");
    Ind_SetFactLine(file_, john_, IND_LINE_0, u"London\rEngland");
    Ind_SetFactLine(file_, john_, IND_CITY, u"Leeds");
    Ind_SetHeightWeight(file_, john_, IND_HEIGHT, 175);
    Ind_SetRefNum(file_, john_, IND_REF_NUM, u"R-17");
    Notes_SetIndText(file_, john_, u"Went to\r\nsea in 1870");
    Cite(john_, IND_DATE_0, u"Parish register of Leeds", u"p. 12");
    Picture(john_, u"The old farm", u"Houses");

    mary_ = Person("Mary Goldsmith", kSexFemale);
    Ind_SetFactLine(file_, mary_, IND_LINE_1, u"Paris");
    Ind_SetFlag(file_, mary_, IND_IN_CALENDAR, 0);

    peter_ = Person("Peter Smithson");
    SetDate(peter_, IND_DATE_0, "1900");
    Ind_SetHeightWeight(file_, peter_, IND_HEIGHT, 182);
    Ind_SetImportStatus(file_, peter_, IND_IMPORT_STATUS, 1);

    anna_ = Person("Anna Jones", kSexFemale);
    SetName(anna_, IND_AKA, "Anna Smith");

    nameless_ = Fam_NewIndividual(file_, 0);
    names_[nameless_] = "(no name)";

    const std::uint32_t m = Marry(john_, mary_);
    const PackedDate wed = Date("12 May 1875");
    Mrg_SetFactDate(file_, m, MRG_DATE_0, date_low(wed), date_high(wed));
    Mrg_SetFactLine(file_, m, MRG_LINE_0, u"St Mary's, York");
    Mrg_SetKind(file_, m, MRG_KIND, 1);
    Ind_AddToParents(file_, peter_, m, ParentLink_Make(2, 1, 0, 0), 0, 0);

    // Never found, whatever the criterion.
    const std::uint32_t gone = Person("Smith Gone");
    SetDate(gone, IND_DATE_0, "1850");
    Ind_Delete(file_, gone);
  }

  std::uint32_t john_ = 0, mary_ = 0, peter_ = 0, anna_ = 0, nameless_ = 0;
};

const Names kAll = {"John Smith", "Mary Goldsmith", "Peter Smithson", "Anna Jones", "(no name)"};

TEST_F(SearchEngineTest, TypedValuesByKind) {
  struct Case {
    unsigned field;
    const char* typed;
    Names expected;
  };
  const Case cases[] = {
      // Names: words anywhere in the name, in any order, every word needed.
      {IND_NAME, "smith", {"John Smith", "Mary Goldsmith", "Peter Smithson"}},
      {IND_NAME, "john smith", {"John Smith"}},
      {IND_NAME, "SMITH, John", {"John Smith"}},
      {IND_NAME, "john jones", {}},
      {IND_NAME, "=", {"(no name)"}},
      {IND_NAME, "!=", {"John Smith", "Mary Goldsmith", "Peter Smithson", "Anna Jones"}},
      {IND_AKA, "smith", {"Anna Jones"}},
      // Dates: "=" finds the empty ones; ranges compare whole day ranges.
      {IND_DATE_0, "=", {"Mary Goldsmith", "Anna Jones", "(no name)"}},
      {IND_DATE_0, "!=", {"John Smith", "Peter Smithson"}},
      {IND_DATE_0, "1850", {"John Smith"}},
      {IND_DATE_0, "< 1880", {"John Smith"}},
      {IND_DATE_0, "bef 1880", {"John Smith"}},
      {IND_DATE_0, "> 1850", {"Peter Smithson"}},
      {IND_DATE_0, "1840 .. 1860", {"John Smith"}},
      {IND_DATE_0, "1851 .. < 1900", {}},
      {IND_DATE_0, "1851 .. 1900", {"Peter Smithson"}},
      {MRG_DATE_0, "1875", {"John Smith", "Mary Goldsmith"}},
      {MRG_DATE_0, "=", {"Peter Smithson", "Anna Jones", "(no name)"}},
      {SRCH_DATES_ALL, "1875", {"John Smith", "Mary Goldsmith"}},
      // Texts: contained, folded; a carriage return matches a blank.
      {IND_LINE_0, "london england", {"John Smith"}},
      {IND_LINE_0, "DON", {"John Smith"}},
      {IND_LINE_1, "=", {"John Smith", "Peter Smithson", "Anna Jones", "(no name)"}},
      {IND_LINE_1, "!=", {"Mary Goldsmith"}},
      {IND_CITY, "leeds", {"John Smith"}},
      {IND_STREET_1, "leeds", {}},
      {IND_STREET_1, "=", kAll},
      {MRG_LINE_0, "mary's", {"John Smith", "Mary Goldsmith"}},
      {IND_REF_NUM, "r-1", {"John Smith"}},
      {IND_SOURCE_0, "register", {"John Smith"}},
      {IND_SOURCE_0, "=", {"Mary Goldsmith", "Peter Smithson", "Anna Jones", "(no name)"}},
      // Notes: CR LF together match one blank.
      {ATTCH_OBJ, "to sea", {"John Smith"}},
      {ATTCH_OBJ, "=", {"Mary Goldsmith", "Peter Smithson", "Anna Jones", "(no name)"}},
      {ATTCH_CAPTION, "old farm", {"John Smith"}},
      {ATTCH_CATEGORY, "house", {"John Smith"}},
      {SRCH_TEXT_ALL, "paris", {"Mary Goldsmith", "John Smith"}},  // Paris, Parish register
      {SRCH_TEXT_ALL, "sea in", {"John Smith"}},
      {SRCH_TEXT_ALL, "york", {"John Smith", "Mary Goldsmith"}},
      {SRCH_TEXT_ALL, "leeds", {"John Smith"}},
      // Heights in metres, compared in centimetres; no height never matches a bound.
      {IND_HEIGHT, "1.75", {"John Smith"}},
      {IND_HEIGHT, "1.70 .. 1.80", {"John Smith"}},
      {IND_HEIGHT, "< 1.80", {"John Smith"}},
      {IND_HEIGHT, "> 1.70 .. < 1.82", {"John Smith"}},
      {IND_HEIGHT, "> 1.70 .. 1.82", {"John Smith", "Peter Smithson"}},
      {IND_HEIGHT, "=", {"Mary Goldsmith", "Anna Jones", "(no name)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " \"" + c.typed + "\"");
    ASSERT_EQ(Build(c.field, c.typed), 1);
    EXPECT_EQ(FindSet(), c.expected);
  }
}

TEST_F(SearchEngineTest, ChoicesAndFlagsWithTheirNegations) {
  struct Case {
    unsigned field;
    std::uint16_t SearchCriteria::*index;
    std::uint16_t value;
    Names expected;
  };
  const Case cases[] = {
      {IND_SEX, &SearchCriteria::sex, 2, {"Mary Goldsmith", "Anna Jones"}},
      {IND_SEX, &SearchCriteria::sex, 3 + 1, {"Mary Goldsmith", "Anna Jones", "(no name)"}},
      {IND_IMPORT_STATUS, &SearchCriteria::importStatus, 1, {"Peter Smithson"}},
      {IND_IMPORT_STATUS, &SearchCriteria::importStatus, 3 + 0, {"Peter Smithson"}},
      {MRG_KIND, &SearchCriteria::marriageKind, 1, {"John Smith", "Mary Goldsmith"}},
      {MRG_KIND, &SearchCriteria::marriageKind, 8 + 1, {}},
      // Peter is adopted by his father (2) and natural to his mother (1).
      {SRCH_PARENTAGE, &SearchCriteria::parentage, 2, {"Peter Smithson"}},
      {IND_IN_CALENDAR, &SearchCriteria::yesNo, 1, {"Mary Goldsmith"}},
      {ATTCH_OBJ_TYPE, &SearchCriteria::objectType, 3, {"John Smith"}},
      {ATTCH_OBJ_TYPE, &SearchCriteria::objectType, 10 + 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " index " + std::to_string(c.value));
    context_.criteria = SearchCriteria{};
    context_.criteria.fieldCode = c.field;
    context_.criteria.*c.index = c.value;
    ASSERT_EQ(FindDlg_BuildCriterion(&context_), 1);
    EXPECT_EQ(FindSet(), c.expected);
  }
  context_.criteria.fieldCode = SRCH_NO_CHILDREN_OR_PARENTS;
  ASSERT_EQ(FindDlg_BuildCriterion(&context_), 1);
  EXPECT_EQ(FindSet(), (Names{"Anna Jones", "(no name)"}));
}

TEST_F(SearchEngineTest, MarksStayUntilTheNextBeginAndTheScanStartsAgain) {
  ASSERT_EQ(Build(IND_NAME, "smith"), 1);
  EXPECT_EQ(Search_FindNext(), john_);
  EXPECT_EQ(Ind_GetFlag(file_, john_, IND_TEMP_1), 1);
  // A second criterion without Search_Begin passes over the first one's marks.
  Search_SetText(file_, IND_NAME, kSearchOpContains, "john");
  EXPECT_EQ(Search_FindNext(), 0u);
  // After 0 the scan starts at id 1 again and still skips what it found before.
  Search_SetText(file_, IND_NAME, kSearchOpContains, "smith");
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"Mary Goldsmith", "Peter Smithson"}));
  EXPECT_EQ(Search_FindNext(), 0u);
  // Search_Begin clears every mark.
  ASSERT_EQ(Build(IND_NAME, "john"), 1);
  EXPECT_EQ(Ind_GetFlag(file_, mary_, IND_TEMP_1), 0);
  EXPECT_EQ(FindAll(), (std::vector<std::string>{"John Smith"}));
}

TEST_F(SearchEngineTest, TheMarriageThatMatchedAndTheIndexTest) {
  const std::uint32_t second = Marry(peter_, anna_);
  Mrg_SetFactLine(file_, second, MRG_LINE_0, u"Bath");
  Marry(peter_, 0);
  ASSERT_EQ(Build(MRG_LINE_0, "bath"), 1);
  EXPECT_EQ(Search_FirstMatchingMarriage(peter_), second);
  EXPECT_EQ(Search_FirstMatchingMarriage(john_), 0u);

  ASSERT_EQ(Build(IND_NAME, "smith anna"), 1);
  EXPECT_FALSE(Search_MatchRecord(anna_, IND_NAME));
  EXPECT_TRUE(Search_MatchRecord(anna_, IND_AKA));
}

TEST_F(SearchEngineTest, ScrapbookObjectsByPosition) {
  const std::uint32_t barn = Picture(john_, u"A barn", u"Farms", 4);
  Ind_SetAttach(file_, john_, IND_ATTCHS, 4, barn);  // the first tree's preferred picture
  const std::uint32_t barn_at = Ind_GetAttachCount(file_, john_);
  const std::uint32_t farm_at = kAttachFirstScrapbook;
  ASSERT_EQ(Build(ATTCH_CAPTION, "barn"), 1);
  EXPECT_EQ(Search_MatchScrapbookObject(file_, john_, 0, barn_at), barn_at);
  EXPECT_EQ(Search_MatchScrapbookObject(file_, john_, 0, farm_at), 0u);
  context_.kind = kFindKindObject;
  context_.criteria.fieldCode = SRCH_PREF_TREE_1;
  ASSERT_EQ(FindDlg_BuildCriterion(&context_), 1);
  EXPECT_EQ(Search_MatchScrapbookObject(file_, john_, 0, barn_at), barn_at);
  EXPECT_EQ(Search_MatchScrapbookObject(file_, john_, 0, farm_at), 0u);
}

TEST_F(SearchEngineTest, CodePageLettersAboveTheByteRangeAreFound) {
  const std::uint32_t oeuvre = Person("Jean Lef\xE8vre");
  Ind_SetFactLine(file_, oeuvre, IND_LINE_0, u"Œuvre de Š, price 5 €");
  names_[oeuvre] = "Jean";
  // A letter outside the code page is compared as it is and never read through the tables.
  const std::uint32_t greek = Person("Nikos");
  Ind_SetFactLine(file_, greek, IND_LINE_0, u"Ωmega \u0100x");
  struct Case {
    const char* typed;  // in the code page, as a dialog passes it
    Names expected;
  };
  const Case cases[] = {
      {"\x8C"
       "uvre",
       {"Jean"}},  // Œuvre typed with a capital
      {"\x9C"
       "uvre",
       {"Jean"}},             // and with the small letter
      {"de \x8A", {"Jean"}},  // Š
      {"5 \x80", {"Jean"}},   // €
      {"mega", {"Nikos"}},
      {"\xE8", {}},  // è is in no place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(Build(IND_LINE_0, c.typed), 1);
    EXPECT_EQ(FindSet(), c.expected);
  }
  ASSERT_EQ(Build(IND_NAME, "lef\xC8vre"), 1);  // È folds to the stored è
  EXPECT_EQ(FindSet(), (Names{"Jean"}));
}

TEST_F(SearchEngineTest, NineWordsAndNoWordAreRefused) {
  std::vector<std::string> shown;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    shown.push_back(text);
    return IDOK;
  });
  EXPECT_EQ(Build(IND_NAME, "a b c d e f g h i"), 0);
  EXPECT_EQ(Build(IND_NAME, "- , ;"), 0);
  EXPECT_EQ(Build(IND_NAME, "a b c d e f g h"), 1);
  set_message_box_answerer(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], Error_Text(kErrSearchTooManyWords));
  EXPECT_EQ(shown[1], Error_Text(kErrSearchNoWord));
  // Nothing is marked by a refused value.
  ASSERT_EQ(Build(IND_NAME, "a b c d e f g h i"), 0);
  EXPECT_EQ(Search_FindNext(), 0u);
}

// Damage in one record ends that record's test; the others are still found.
TEST_F(SearchEngineTest, DamagedRecordsAreNoMatchAndTheScanGoesOn) {
  const std::uint32_t loop = Person("Paul Looping");
  Ind_SetFactLine(file_, loop, IND_LINE_0,
                  u"a place long enough to need three blocks of its chain");
  const std::uint32_t after = Person("Paula After");
  Ind_SetFactLine(file_, after, IND_LINE_0, u"a place of Paula");
  const std::uint32_t short_chain = Person("Paul Short");
  Ind_SetFactLine(file_, short_chain, IND_LINE_0, u"a place cut short in the file itself");
  const std::uint32_t stray = Person("Paul Stray");
  const std::uint32_t farm = Picture(stray, u"A place in a picture", u"");

  // The first chain's last block leads back to its first; the second claims more text than its
  // blocks hold; the third's picture slot names a text block instead of an attachment.
  const std::uint32_t first = Ind_GetFactLine(file_, loop, IND_LINE_0);
  std::uint32_t last = first;
  while (Le_Get32(Block_Get(file_, last, 0), kChainNext) != 0) {
    last = Le_Get32(Block_Get(file_, last, 0), kChainNext);
  }
  Le_Put32(Block_Get(file_, last, 1), kChainNext, first);
  Le_Put32(Block_Get(file_, first, 1), kChainLength, 2000);
  const std::uint32_t cut = Ind_GetFactLine(file_, short_chain, IND_LINE_0);
  Le_Put32(Block_Get(file_, cut, 1), kChainLength, 3000);
  const std::uint32_t text = Attch_GetTextChain(file_, farm, ATTCH_CAPTION);
  Ind_SetAttach(file_, stray, IND_ATTCHS, kAttachFirstScrapbook, text);

  for (unsigned field : {IND_LINE_0, SRCH_TEXT_ALL}) {
    SCOPED_TRACE(field);
    ASSERT_EQ(Build(field, "paula"), 1);
    EXPECT_EQ(FindSet(), (Names{"Paula After"}));
    ASSERT_EQ(Build(field, "place"), 1);
    EXPECT_EQ(FindSet(), (Names{"Paula After"}));
  }
  // An unterminated name: all 49 cells filled with letters.
  StoredName name{};
  Name_Parse(&name, "Aaron");
  for (std::size_t i = kNameTextOffset; i < kStoredNameBytes; i += 2) Le_Put16(name.bytes, i, u'a');
  Ind_SetName(file_, after, IND_NAME, name.bytes);
  ASSERT_EQ(Build(IND_NAME, "aaa"), 1);
  EXPECT_EQ(FindSet(), Names{});
}

}  // namespace
