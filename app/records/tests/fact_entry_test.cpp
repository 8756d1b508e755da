// Typed entry of the shared test family's fields, without a user unless a test says otherwise.
#include "app/records/fact_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "app/records/fact_display.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/store/attachment.h"
#include "app/store/undo_steps.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/date_parse.h"

namespace {

class FactEntryTest : public FieldTextTest {
 protected:
  void SetUp() override {
    FieldTextTest::SetUp();
    FactText_InitBuffer();
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    FactText_FreeBuffer();
    FieldTextTest::TearDown();
  }
  // Enters text into an individual's field; the text as rewritten, or "rejected".
  std::string Ind(std::uint32_t id, unsigned code, const char* typed, int interactive = 0) {
    char text[kFactEntryTextSize];
    std::snprintf(text, sizeof text, "%s", typed);
    return Ind_SetFieldFromText(file_, id, code, 0, text, nullptr, interactive) ? text : "rejected";
  }
  std::string Mrg(std::uint32_t id, unsigned code, const char* typed) {
    char text[kFactEntryTextSize];
    std::snprintf(text, sizeof text, "%s", typed);
    return Mrg_SetFieldFromText(file_, id, code, 0, text, nullptr, 0) ? text : "rejected";
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
};

// The statuses a date may carry depend on the field: dead only in the death date, married only
// in the marriage date. Without a user a refused status rejects the entry (the correction dialog
// would otherwise be asked again and again).
TEST_F(FactEntryTest, DateStatusesByField) {
  EXPECT_NE(Ind(ann_, IND_DATE_0, "Dec"), "rejected");
  const PackedDate birth = Ind_GetFactDateEx(file_, ann_, IND_DATE_0, 0);
  EXPECT_EQ(DateGetMonth(birth), 12);
  EXPECT_FALSE(DateIsDead(birth));
  EXPECT_EQ(Ind(ann_, IND_DATE_0, "dead"), "rejected");
  EXPECT_EQ(Ind(ann_, IND_DATE_0, "wedded"), "rejected");
  EXPECT_EQ(Ind_GetFactDateEx(file_, ann_, IND_DATE_0, 0), birth);
  EXPECT_NE(Ind(ann_, IND_DATE_1, "dead"), "rejected");
  EXPECT_TRUE(DateIsDead(Ind_GetFactDateEx(file_, ann_, IND_DATE_1, 0)));

  EXPECT_EQ(Mrg(mrg_, MRG_DATE_1, "wedded"), "rejected");
  EXPECT_EQ(Mrg(mrg_, MRG_DATE_0, "dead"), "rejected");
  EXPECT_NE(Mrg(mrg_, MRG_DATE_0, "wedded"), "rejected");
  EXPECT_TRUE(DateIsMarried(Mrg_GetFactDateEx(file_, mrg_, MRG_DATE_0, 0)));
}

TEST_F(FactEntryTest, DatesAreStoredAndRewritten) {
  EXPECT_EQ(Ind(ann_, IND_DATE_0, "2 jan 1951"), Date(DateSet(1951, 1, 2, kDateExact)));
  EXPECT_EQ(Ind_GetFactDateEx(file_, ann_, IND_DATE_0, 0), DateSet(1951, 1, 2, kDateExact));
  // A date the check refuses, without a user: rejected, the old date kept.
  const PackedDate before = Ind_GetFactDateEx(file_, john_, IND_DATE_0, 0);
  EXPECT_EQ(Ind(john_, IND_DATE_0, "32 Feb 1920 or so xyz"), "rejected");
  EXPECT_EQ(Ind_GetFactDateEx(file_, john_, IND_DATE_0, 0), before);
}

TEST_F(FactEntryTest, ClearingABareBirthDateRemovesTheFactValue) {
  // Mary's birth has no place and no citation: the value goes, in an undo step of its own.
  EXPECT_EQ(Ind(mary_, IND_DATE_0, ""), "");
  EXPECT_EQ(Undo_GetOp(file_), kUndoOpRemoveFact);
  EXPECT_EQ(Fact_ValueCount(file_, mary_, 0, IND_DATE_0), 0);
  EXPECT_STREQ(Ind_GetFactText(file_, mary_, IND_DATE_0, 0), "");
  // John was born in London: an empty date is stored and the place stays.
  Undo_Begin(file_, 0);
  EXPECT_EQ(Ind(john_, IND_DATE_0, ""), "");
  EXPECT_NE(Undo_GetOp(file_), kUndoOpRemoveFact);
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_LINE_0, 0), "London");
  // Emptying Ann's birth place, with her birth date set, stores an empty place.
  EXPECT_EQ(Ind(ann_, IND_LINE_0, ""), "");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_LINE_0, 0), "");
  EXPECT_NE(Undo_GetOp(file_), kUndoOpRemoveFact);
}

TEST_F(FactEntryTest, KeywordsNamesAndTexts) {
  EXPECT_EQ(Mrg(mrg_, MRG_KIND, Lower(FldValue_KindText(2, 1)).c_str()), FldValue_KindText(2, 1));
  EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 2);
  EXPECT_EQ(Mrg(mrg_, MRG_STATUS, Lower(FldValue_StatusText(1, 1)).c_str()),
            FldValue_StatusText(1, 0));
  EXPECT_EQ(Mrg(mrg_, MRG_KIND, "no such kind"), "rejected");
  EXPECT_EQ(Mrg_GetKind(file_, mrg_, MRG_KIND), 2);

  EXPECT_EQ(Ind(ann_, IND_SEX, Lower(FldValue_SexText(kSexMale, 1)).c_str()),
            FldValue_SexText(kSexMale, 1));
  EXPECT_EQ(Ind(ann_, IND_SEX, "q"), "rejected");
  EXPECT_EQ(Ind_GetSex(file_, ann_, IND_SEX), static_cast<unsigned>(kSexMale));

  EXPECT_NE(Ind(ann_, IND_NAME, "Ann   Mary  Brown"), "rejected");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_NAME, 0), "Ann Mary Brown");
  EXPECT_NE(Ind(ann_, IND_TITLE, "Lady"), "rejected");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_TITLE, 0), "Lady");
  EXPECT_NE(Ind(ann_, IND_REF_NUM, "R7"), "rejected");
  EXPECT_STREQ(Ind_GetFactText(file_, ann_, IND_REF_NUM, 0), "R7");
  EXPECT_NE(Mrg(mrg_, MRG_LINE_0, "Hull"), "rejected");
  EXPECT_STREQ(Mrg_GetFactText(file_, mrg_, MRG_LINE_0, 0), "Hull");
  // No citation layer: a citation is refused rather than lost.
  EXPECT_EQ(Ind(ann_, IND_SOURCE_0, "Parish register"), "rejected");
}

TEST_F(FactEntryTest, Numbers) {
  EXPECT_EQ(Ind(ann_, IND_HEIGHT_DIV, "1.72"), "1.72");
  EXPECT_FLOAT_EQ(Ind_GetHeightWeight(file_, ann_, IND_HEIGHT), 172.0f);
  int boxes = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
  });
  EXPECT_EQ(Ind(ann_, IND_HEIGHT_DIV, "tall", 1), "rejected");
  EXPECT_EQ(Ind(ann_, IND_HEIGHT_DIV, "-2"), "rejected");
  EXPECT_FLOAT_EQ(Ind_GetHeightWeight(file_, ann_, IND_HEIGHT), 172.0f);
  (void)boxes;
  Prefs_SetMeasureSystem(file_, kMeasureEnglish);
  EXPECT_EQ(Ind(ann_, IND_PREF_MRG, " 1 "), "1");
  EXPECT_EQ(Ind(ann_, IND_PREF_MRG, "x1"), "rejected");
}

TEST_F(FactEntryTest, AMarriageDateMovesTheMarriageInBothSpousesLists) {
  const std::uint32_t later = Fam_NewMarriage(file_);
  Fam_AttachSpouse(file_, john_, later, 1, 1);
  Fam_AttachSpouse(file_, mary_, later, 0, 1);
  Mrg_SetFactDate(file_, later, MRG_DATE_0, date_low(DateSet(1960, 0, 0, kDateExact)), 0);
  Ind_SortMarriagesByDate(file_, john_);
  Ind_SortMarriagesByDate(file_, mary_);
  ASSERT_EQ(Ind_GetMarriage(file_, john_, 1), mrg_);
  EXPECT_NE(Mrg(later, MRG_DATE_0, "1930"), "rejected");
  EXPECT_EQ(Ind_GetMarriage(file_, john_, 1), later);
  EXPECT_EQ(Ind_GetMarriage(file_, mary_, 1), later);
  // The dead status has no place in a marriage date; "Dec" is the month there.
  EXPECT_NE(Mrg(later, MRG_DATE_0, "Dec"), "rejected");
  EXPECT_EQ(DateGetMonth(Mrg_GetFactDateEx(file_, later, MRG_DATE_0, 0)), 12);
}

TEST_F(FactEntryTest, AttachmentDatesRejectedKeepTheOldDate) {
  const std::uint32_t picture = Attch_New(file_, john_);
  char text[kFactEntryTextSize] = "5 May 1930";
  ASSERT_EQ(Rec_SetFieldFromText(file_, picture, ATTCH_DATE_ORIGIN, text, nullptr, 0), 1);
  const PackedDate stored = Attch_GetDateOrigin(file_, picture, ATTCH_DATE_ORIGIN);
  EXPECT_EQ(stored, DateSet(1930, 5, 5, kDateExact));
  std::snprintf(text, sizeof text, "%s", "32 Feb 1920 or so xyz");
  EXPECT_EQ(Rec_SetFieldFromText(file_, picture, ATTCH_DATE_ORIGIN, text, nullptr, 0), 0);
  EXPECT_EQ(Attch_GetDateOrigin(file_, picture, ATTCH_DATE_ORIGIN), stored);
  EXPECT_EQ(std::string(text), Date(stored));
  // "Dec" means the month here too, not the dead status.
  std::snprintf(text, sizeof text, "%s", "Dec");
  EXPECT_EQ(Rec_SetFieldFromText(file_, picture, ATTCH_DATE_ORIGIN, text, nullptr, 0), 1);
  EXPECT_FALSE(DateIsDead(Attch_GetDateOrigin(file_, picture, ATTCH_DATE_ORIGIN)));
}

}  // namespace
