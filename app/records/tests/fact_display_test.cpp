// Fact display texts of the shared test family (John Paul Smith, Mary Jones, their daughter Ann).
#include "app/records/fact_display.h"

#include <gtest/gtest.h>

#include <string>

#include "app/names/prefs.h"
#include "app/records/tests/family_text_fixture.h"

namespace {

// Checks the texts made from stored facts: numbers, dates, names, couples and citation counts,
// read back from the family that the base fixture builds. The individual field texts are returned
// in one shared buffer, so SetUp creates it after the family and TearDown frees it before the
// family goes. A result that must outlive another formatting call is copied into a std::string
// first. Two groups of checks run without the fixture: the plain number formatting, which needs no
// file, and the buffer's own life cycle.
class FactDisplayTest : public FieldTextTest {
 protected:
  void SetUp() override {
    FieldTextTest::SetUp();
    FactText_InitBuffer();
  }
  void TearDown() override {
    FactText_FreeBuffer();
    FieldTextTest::TearDown();
  }
  std::string Label(unsigned code) { return Fact_LabelText(file_, 0, 0, code, 1, 0, 1, 0, 0); }
};

// Heights are divided by 100 and weights by 1000. 172 gives 1.72, while 1234 would be 12.34 and
// comes out as 12.3. Whole kilograms lose their decimals, so 80000 gives 80 but 80500 gives 80.5.
// Values too small to show, such as 0.3 or 40, give an empty text instead of a zero.
TEST(FactDisplayNumbers, MetricHeightsAndWeights) {
  struct Case {
    bool height;
    float stored;
    const char* text;
  } cases[] = {
      {true, 172.0f, "1.72"},  {true, 0.3f, ""},          {true, 1234.0f, "12.3"},
      {false, 80000.0f, "80"}, {false, 80500.0f, "80.5"}, {false, 40.0f, ""},
  };
  for (const Case& c : cases) {
    char out[32];
    if (c.height)
      FactText_MetricHeight(c.stored, out, sizeof out);
    else
      FactText_MetricWeight(c.stored, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.stored;
  }
}

TEST_F(FactDisplayTest, IndividualFieldsByValueType) {
  EXPECT_EQ(std::string(Ind_GetFactText(file_, john_, IND_DATE_0, 0)),
            Date(DateSet(1920, 3, 5, kDateExact)));
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_LINE_0, 0), "London");
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_NAME, 0), "John Paul Smith");
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_TITLE, 0), "Dr.");
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_REF_NUM, 0), "A12");
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_SEX, 0), FldValue_SexText(kSexMale, 1));
  // Metric: the height as metres, in the number field and in the sentence.
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_HEIGHT_DIV, 0), "1.80");
  // The copy keeps the field text intact whatever the label call on the expected side does, since
  // the order in which the two arguments are evaluated is not fixed.
  EXPECT_EQ(std::string(Ind_GetFactText(file_, john_, IND_HEIGHT, 0)),
            "1.80 " + Label(IND_HEIGHT_DIV));
  // The sentence form leaves out the unit label too when there is no number to show.
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_WEIGHT, 0), "");
  // Nothing for no individual or a type not shown here.
  EXPECT_STREQ(Ind_GetFactText(file_, 0, IND_NAME, 0), "");
  EXPECT_STREQ(Ind_GetFactText(file_, john_, IND_GROUP_D, 0), "");
}

TEST_F(FactDisplayTest, EnglishMeasuresAreWholeNumbers) {
  Prefs_SetMeasureSystem(file_, kMeasureEnglish);
  // The expected numbers are read from the record, so this pins how the parts are put together,
  // not the conversion from the stored height.
  const std::string feet = std::to_string(Ind_GetNumber(file_, john_, IND_HEIGHT_DIV));
  const std::string inches = std::to_string(Ind_GetNumber(file_, john_, IND_HEIGHT_MOD));
  EXPECT_EQ(std::string(Ind_GetFactText(file_, john_, IND_HEIGHT_DIV, 0)), feet);
  EXPECT_EQ(std::string(Ind_GetFactText(file_, john_, IND_HEIGHT, 0)),
            feet + " " + Label(IND_HEIGHT_DIV) + " " + inches + " " + Label(IND_HEIGHT_MOD));
}

TEST_F(FactDisplayTest, MarriageAndAttachmentFields) {
  EXPECT_EQ(std::string(Mrg_GetFactText(file_, mrg_, MRG_DATE_0, 0)),
            Date(DateSet(1945, 0, 0, kDateExact)));
  EXPECT_STREQ(Mrg_GetFactText(file_, mrg_, MRG_LINE_0, 0), "York");
  EXPECT_STREQ(Mrg_GetFactText(file_, mrg_, MRG_KIND, 0), FldValue_KindText(2, 1));
  // Record number 0 yields an empty string rather than a null pointer, so callers can use the
  // result directly.
  EXPECT_STREQ(Mrg_GetFactText(file_, 0, MRG_DATE_0, 0), "");
  EXPECT_STREQ(Rec_GetFieldText(file_, 0, MRG_DATE_0), "");
}

TEST_F(FactDisplayTest, CitationCountsAndTests) {
  EXPECT_EQ(Ind_FieldCitationCount(file_, john_, IND_DATE_0, 0), 1);
  // The count depends on the field code: the date has one citation, yet asking through the source
  // field gives 0.
  EXPECT_EQ(Ind_FieldCitationCount(file_, john_, IND_SOURCE_0, 0), 0);
  EXPECT_EQ(Ind_FieldCitationCount(file_, 0, IND_DATE_0, 0), 0);
  EXPECT_EQ(Mrg_FieldCitationCount(file_, mrg_, MRG_DATE_0, 0), 1);
  EXPECT_STREQ(Ind_GetCitationText(file_, john_, IND_DATE_0, 1, 0), "");

  // A place with a date is not "no date, no citation"; Ann's empty death place is.
  EXPECT_FALSE(Ind_FactNoDateNoCitation(file_, john_, IND_LINE_0, 0, kValueTextLine));
  EXPECT_TRUE(Ind_FactNoDateNoCitation(file_, ann_, IND_LINE_1, 0, kValueTextLine));
  // The same empty field gives false once it is asked about as a date.
  EXPECT_FALSE(Ind_FactNoDateNoCitation(file_, ann_, IND_LINE_1, 0, kValueDate));
  EXPECT_FALSE(Mrg_FactNoDateNoCitation(file_, mrg_, MRG_LINE_0, 0, kValueTextLine));

  // Empty reference numbers count only while automatic numbers are on.
  EXPECT_FALSE(Ind_RefNumIsEmpty(file_, ann_, IND_REF_NUM));
  Prefs_SetIndRefNumAuto(file_, 1);
  // Three conditions must hold together: automatic numbers are on, the field is a reference
  // number, and it is empty. John fails with A12, and IND_NAME fails as another kind of field.
  EXPECT_TRUE(Ind_RefNumIsEmpty(file_, ann_, IND_REF_NUM));
  EXPECT_FALSE(Ind_RefNumIsEmpty(file_, john_, IND_REF_NUM));
  EXPECT_FALSE(Ind_RefNumIsEmpty(file_, ann_, IND_NAME));
}

TEST_F(FactDisplayTest, NamesAndCouples) {
  // For individual 0 the fifth argument decides between the missing-name string and an empty text.
  EXPECT_STREQ(Ind_FormatName(file_, 0, 0, 1, 1, 0), String_Load(kStringMissingName));
  EXPECT_STREQ(Ind_FormatName(file_, 0, 0, 1, 0, 0), "");
  EXPECT_STREQ(Ind_FormatName(file_, john_, 0, 1, 0, 0), "John Paul Smith");
  char first[kNamePartSize], middle[kNamePartSize], surname[kNamePartSize], suffix[kNamePartSize];
  Ind_GetNameParts(file_, john_, 1, 0, 0, first, middle, surname, suffix);
  EXPECT_STREQ(first, "John");
  EXPECT_STREQ(surname, "Smith");

  const std::string couple = Mrg_FormatCoupleName(file_, mrg_, 0, 0, 0, 1, 0, 0);
  EXPECT_NE(couple.find("John"), std::string::npos);
  EXPECT_NE(couple.find("Mary"), std::string::npos);
  EXPECT_STREQ(Mrg_FormatCoupleName(file_, mrg_, 0, 1, 2, 1, 0, 0), "");
  EXPECT_STREQ(Mrg_FormatCoupleName(file_, 0, 0, 0, 0, 1, 0, 0), "");
  EXPECT_STREQ(Mrg_FormatCoupleName(file_, 0, ann_, 0, 0, 1, 0, 0), "Ann Smith");
  // Ann is the daughter, not a spouse of this marriage, and the result is John's name instead of
  // hers.
  EXPECT_STREQ(Mrg_FormatCoupleName(file_, mrg_, ann_, 0, 0, 1, 0, 0), "John Paul Smith");

  // The wife under her husband's surname, unless the union is of kind 4.
  const std::string married = Mrg_FormatCoupleName(file_, mrg_, mary_, 0, 0, 1, 1, 0);
  const std::string plain = Mrg_FormatCoupleName(file_, mrg_, mary_, 0, 0, 1, 0, 0);
  EXPECT_NE(married, plain);
  // The kind is changed only after both texts are taken, because the married form has to be read
  // while the union still has its first kind.
  Mrg_SetKind(file_, mrg_, MRG_KIND, 4);
  EXPECT_EQ(std::string(Mrg_FormatCoupleName(file_, mrg_, mary_, 0, 0, 1, 1, 0)), plain);
}

// Uses no fixture, since SetUp would already have made the buffer and the fallback could not be
// seen.
TEST(FactTextBuffer, OneSharedBufferAndAFallback) {
  EXPECT_STREQ(FactText_Buffer(), "");  // before start-up: the fallback
  FactText_InitBuffer();
  char* shared = FactText_Buffer();
  // Compares addresses, not contents: even the empty result for individual 0 without a file is
  // handed out in the shared buffer.
  EXPECT_EQ(Ind_GetFactText(nullptr, 0, IND_NAME, 0), shared);
  FactText_FreeBuffer();
}

}  // namespace
