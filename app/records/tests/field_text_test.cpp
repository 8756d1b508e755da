// Field texts on a small family (family_text_fixture.h).
#include "app/records/field_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/family_queries.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/block.h"
#include "app/store/field_table.h"

namespace {

// The expected texts follow from the fixture's data. John is born on 5 March 1920 and dies on 4
// March 1990, a day before his 70th birthday, so his age at death is 69; Ann's birth on 1 June
// 1950 finds him aged 30. The marriage date is a year alone, so 1945 - 1920 = 25 is shown with
// "abt.". The rows with an empty text also show that no label is left standing without a value.
TEST_F(FieldTextTest, TheFamilysFieldsAsLabelledTexts) {
  const std::string born = Date(DateSet(1920, 3, 5, kDateExact));
  const struct Row {
    std::uint32_t ind;
    bool marriage;
    unsigned code;
    std::uint32_t format;
    std::string text;
  } rows[] = {
      {john_, false, IND_NAME, 0, "Name: John Paul Smith"},
      {john_, false, IND_NAME, kNameFormatSurnameFirst, "Name: Smith, John Paul"},
      {john_, false, IND_NAME, 8, "Name: John Paul SMITH"},
      {john_, false, IND_SEX, 0, "Sex: Male"},
      {mary_, false, IND_SEX, 0, "Sex: Female"},
      {john_, false, IND_DATE_0, 0, "Born: " + born},
      {john_, false, IND_LINE_0, 0, "Place: London"},
      {john_, false, IND_DATE_5, 0, ""},  // no value, and no label for it in form 0
      {john_, false, IND_DEATH_CAUSE, 0, "Cause of death: Fever"},
      {john_, false, IND_TITLE, 0, "Title: Dr."},
      {john_, false, IND_REF_NUM, 0, "Reference number: A12"},
      {john_, false, IND_REF_NUM, 1, "Reference number: ************"},
      {john_, false, IND_HEIGHT, 0, "Height: 1 m 80 cm"},
      {john_, false, IND_SPOUSE, 0, "Spouse: Mary Jones"},
      {john_, false, IND_FATHER, 0, ""},
      {ann_, false, IND_FATHER, 0, "Father: John Paul Smith"},
      {ann_, false, IND_MOTHER, 0, "Mother: Mary Jones"},
      {ann_, false, IND_PARENTS, 0, "Parents: John Paul Smith and Mary Jones"},
      {ann_, false, IND_PARENTAGES_1, 0, "Relation to father: Natural child"},
      {ann_, false, IND_PARENTAGES_1, 1, "Relation to father: Natural"},
      {john_, false, IND_PARENTAGES_1, 0, ""},  // no parents at all
      {john_, false, IND_CITYSTZIP, 0, "City, state and postal code: Leeds, WY  LS1"},
      {john_, false, IND_ZIPCITY, 0, "Postal code and city: LS1 Leeds"},
      {john_, false, IND_PHONE_EMAIL, 0, "Phone and e-mail: 555\r\nj@x.org"},
      {john_, false, IND_CITY, 0, "City: Leeds"},
      {john_, false, RPT_NUMCHILD, 0, "Number of children: 1"},
      {john_, false, RPT_NUMCHILD, 1, "Number of children: *****"},
      {mary_, false, RPT_NUMCHILD, 0, "Number of children: 1"},
      {ann_, false, RPT_NUMCHILD, 0, ""},
      {john_, false, RPT_AGEBIRTHFIRSTCHLD, 0, "Age at first child's birth: 30"},
      {john_, false, RPT_AGEDEATH, 0, "Age at death: 69"},
      {john_, false, RPT_AGEDEATH, 2, "Age at death: *****"},
      {john_, false, RPT_AGEMRG, 0, "Age at marriage: abt. 25"},
      {mary_, false, RPT_AGEDEATH, 0, ""},  // no death date: no age
      {0, true, MRG_DATE_0, 0, "Marriage date: " + Date(DateSet(1945, 0, 0, kDateExact))},
      {0, true, MRG_LINE_0, 0, "Marriage place: York"},
      {0, true, MRG_KIND, 0, "Relationship: Married couple"},
      {0, true, MRG_KIND, 1, "Relationship: Married"},
      {0, true, MRG_STATUS, 0, ""},   // status 3 shows nothing
      {0, true, MRG_HUSBAND, 0, ""},  // a link, not a value with a text
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(FieldCode_Name(r.code)) + " format " + std::to_string(r.format));
    // Rows about a person pass marriage 0, so the spouse, the number of children and the age at
    // marriage have to be found from the person alone. The marriage rows pass individual 0 in
    // turn.
    EXPECT_EQ(Text(r.ind, r.marriage ? mrg_ : 0, r.code, r.format), r.text);
  }
}

TEST_F(FieldTextTest, ASentenceNameIsHandedThePreferredMarriage) {
  // Static, so that the lambda can write to it without a capture.
  static std::uint32_t handed = 99;
  const ScopedHook sentence(Data_Hooks().Name_Sentence,
                            [](FamilyFile*, std::uint32_t, std::uint32_t marriage, unsigned,
                               const FmtRecord*, std::uint32_t, char* out, std::size_t size) {
                              handed = marriage;
                              std::snprintf(out, size, "%s", "sentence");
                            });
  // The call names no marriage, yet the hook is handed mrg_, so it was looked up from john_. The
  // hook's text takes the place of the name, and the label is still put before it.
  EXPECT_EQ(Text(john_, 0, IND_NAME, 0), "Name: sentence");
  EXPECT_EQ(handed, mrg_);
}

TEST_F(FieldTextTest, EveryCodeInEveryFormGivesABoundedText) {
  const FACTNUM user = FactLabel_FindOrDefine(file_, kLabelListInd, "Occupation", 1);
  std::vector<unsigned> codes;
  for (unsigned c = 0; c < unsigned(kBuiltInFieldCodes); ++c) codes.push_back(c);
  // A user-defined fact takes six codes in a row, counted from its part 0. They lie outside the
  // built-in range, so the loop above does not reach them.
  for (unsigned p = 0; p < 6; ++p) codes.push_back(Fact_FieldForNumber(file_, user, 0) + p);
  // The fields of a picture are read from an attachment record, which takes the individual's
  // place in the call.
  const std::uint32_t picture = Block_Alloc(file_, AUX_ATTCH, john_, 0);
  for (unsigned code : codes) {
    SCOPED_TRACE(code);
    // Each form is tried in the long and the short wording. Form 0 asks for no label and must stay
    // empty in both.
    for (int form = 0; form <= 8; ++form) {
      for (int s : {0, 1}) {
        const std::string label = LabelForm(code, form, s, john_, mrg_);
        // Strictly less, because the size of the buffer includes the terminating null.
        EXPECT_LT(label.size(), kValueTextSize);
        if (form == 0) {
          EXPECT_EQ(label, "");
        }
      }
    }
    for (std::uint32_t format : {0u, 1u, 15u, 0x401u}) {
      const FieldCodeInfo* row = FieldTable_Row(code);
      // A code without a row counts as no attachment field, so john_ stays the record that is
      // passed in.
      const bool attachment = row != nullptr && row->record_class == kRecordClassAttachment;
      const std::string text = Fact_Text(file_, attachment ? picture : john_, mrg_, 0, 0, 0, code,
                                         format, 1, code, 1, 1, 0, 0, 0, 1, 0);
      EXPECT_LT(text.size(), kFullTextSize);
    }
  }
  // The display names: form 1 of every code that users meet names it.
  for (unsigned code : {IND_NAME, IND_SEX, IND_DATE_0, MRG_KIND, IND_TITLE, RPT_AGEMRG}) {
    EXPECT_STRNE(Fact_NameForm(code, 1), "") << code;
  }
  EXPECT_STREQ(Fact_NameForm(IND_DATE_0, 2), "Birth");
  // 338 is one past FIELDCODE_LAST. Both an unknown code and a form without a wording give an
  // empty string, not null, so callers can use the result as text.
  EXPECT_STREQ(Fact_NameForm(338, 1), "");
  EXPECT_STREQ(Fact_NameForm(IND_NAME, 8), "");
  EXPECT_EQ(Field_LookupName("christening", 2), IND_DATE_2);  // the fact types read our names
}

TEST_F(FieldTextTest, TheFilesOwnNamesComeFirst) {
  // A new file has a label for every built-in fact; without one the name is form 1.
  EXPECT_TRUE(Fact_HasFileLabel(file_, IND_DATE_0));
  // Label 0 belongs to IND_DATE_0. The assertion is fatal since the next lines rely on the label
  // being gone.
  ASSERT_EQ(FactLabel_Remove(file_, 0), 1);
  EXPECT_FALSE(Fact_HasFileLabel(file_, IND_DATE_0));
  EXPECT_STREQ(Fact_Name(file_, IND_DATE_0), "Born");  // form 1
  // Puts the label back with a text that differs from form 1, so that "Birth" from the file can be
  // told from the default "Born".
  FactLabel_Store(file_, kLabelListInd, "Birth", 0, 0);
  EXPECT_TRUE(Fact_HasFileLabel(file_, IND_DATE_0));
  EXPECT_STREQ(Fact_Name(file_, IND_DATE_0), "Birth");  // a date part: the label itself
  EXPECT_STREQ(Fact_Name(file_, IND_LINE_0), "Place");  // a line part goes on with its code
  // The place word from the preferences.
  SetSlotLabel(20, "Location");
  EXPECT_STREQ(Fact_Name(file_, IND_LINE_0), "Location");
  EXPECT_EQ(Text(john_, 0, IND_LINE_0), "Location: London");
  // John has no value in IND_LINE_3, so the new place word does not appear on its own either.
  EXPECT_EQ(Text(john_, 0, IND_LINE_3), "");
  // A label chain longer than the file label holds is cut to it.
  SetSlotLabel(18, std::string(80, 'a'));
  // Slot 18 is also the word that the date writer puts before an approximate date, as the next
  // test shows.
  EXPECT_EQ(std::string(Fact_Name(file_, GLB_ABOUT)), std::string(kFileLabelChars, 'a'));
  // Without a file: form 1; ordinance formats: form 6 where there is one.
  EXPECT_STREQ(Fact_Name(nullptr, IND_HEIGHT), "Height");
  // Written straight into the preferences record as a 16-bit number. From here on IND_HEIGHT takes
  // its form 6, while IND_SEX, which has none, stays with form 1.
  Le_Put16(DB_GetPrefs(file_), kPrefsLdsFormatsAt, 1);
  EXPECT_STREQ(Fact_Name(file_, IND_HEIGHT), "Height (metres)");
  EXPECT_STREQ(Fact_Name(file_, IND_SEX), "Sex");
}

TEST_F(FieldTextTest, TheDateWriterTakesTheFilesWordForAbout) {
  // Month and day 0 make this a year alone, so the text is just the word and the year.
  const PackedDate about = DateSet(1900, 0, 0, kDateAbout);
  char text[64];
  DateToStringFormat(file_, date_low(about), 0, text, sizeof text, 0);
  EXPECT_STREQ(text, "about 1900");
  SetSlotLabel(18, "circa");
  // The same call for the same date: the word is read when the date is written out, so a changed
  // preference shows at once.
  DateToStringFormat(file_, date_low(about), 0, text, sizeof text, 0);
  EXPECT_STREQ(text, "circa 1900");
}

TEST_F(FieldTextTest, LabelsOfDatesWithAndWithoutTheFilesLabel) {
  // Form 2 of a fact with a label equal to the table's text (a new file's): the table's text.
  EXPECT_EQ(LabelForm(IND_DATE_5, 2), "Cremation");
  // ... and a label of its own replaces it; form 5 puts it in the pattern.
  FactLabel_SetText(file_, 2, "Dedication");
  // Burial without its label.
  ASSERT_EQ(FactLabel_Remove(file_, 3), 1);
  // Label numbers go with the date fields: label 2 belongs to IND_DATE_2 and label 3 to
  // IND_DATE_3. The renamed label 2 also reaches the line and source parts of its fact, where form
  // 5 adds "place" or "sources" to it.
  EXPECT_EQ(LabelForm(IND_DATE_2, 2), "Dedication");
  EXPECT_EQ(LabelForm(IND_DATE_2, 5), "Dedication");
  EXPECT_EQ(LabelForm(IND_LINE_2, 5), "Dedication place");
  EXPECT_EQ(LabelForm(IND_SOURCE_2, 5), "Dedication sources");
  EXPECT_EQ(LabelForm(IND_DATE_3, 5), "Burial");  // no label: the pattern alone
  EXPECT_EQ(LabelForm(IND_LINE_3, 5), "Burial place");
  EXPECT_EQ(LabelForm(IND_DATE_2, 1), "Dedication");  // the file's name
  // Unlike form 5, form 1 of a line is the general place word and does not tell which fact it
  // belongs to.
  EXPECT_EQ(LabelForm(IND_LINE_2, 1), "Place");
  // Short: the label's first letter, lower case in the label text; else the abbreviation.
  EXPECT_EQ(LabelForm(IND_DATE_2, 1, 1), "D");
  EXPECT_STREQ(Fact_LabelText(file_, john_, 0, IND_DATE_2, 1, 0, 1, 0, 0), "d");
  EXPECT_EQ(LabelForm(IND_DATE_3, 1, 1), "bur.");
  EXPECT_EQ(LabelForm(IND_SOURCE_0, 3, 1), "src.");
  // With no abbreviation to use, the short wording falls back on the long one.
  EXPECT_EQ(LabelForm(IND_SEX, 1, 1), "Sex");
}

TEST_F(FieldTextTest, LabelsOfUserDefinedFacts) {
  const FACTNUM n = FactLabel_FindOrDefine(file_, kLabelListInd, "Occupation", 1);
  // This is the code of the fact's part 0, its date. The line and the source are the next two
  // codes, which is why the calls below add 1 and 2.
  const FIELDCODE date = Fact_FieldForNumber(file_, n, 0);
  EXPECT_EQ(LabelForm(date, 1), "Occupation");
  EXPECT_EQ(LabelForm(date, 3), "Occupation date");
  EXPECT_EQ(LabelForm(date + 1, 1), "Place");  // forms 1 and 4 of a line: the place word
  EXPECT_EQ(LabelForm(date + 1, 4), "Place");
  EXPECT_EQ(LabelForm(date + 1, 2), "Occupation place");
  EXPECT_EQ(LabelForm(date + 2, 3, 1), "src.");
  EXPECT_EQ(LabelForm(date + 2, 2), "Occupation sources");
  EXPECT_STREQ(Fact_Name(file_, date), "Occupation");
  EXPECT_STREQ(Fact_Name(file_, date + 1), "Place");
  EXPECT_STREQ(Fact_CustomLabel(file_, date + 2, 1, 1), "Occupation 2");
  EXPECT_STREQ(Fact_CustomLabel(file_, IND_MEDICAL_SOURCE, 0, 0), "Medical information sources");
  EXPECT_STREQ(Fact_CustomLabel(file_, IND_DEATH_CAUSE_SOURCE, 0, 0), "Cause of death sources");
  // The two citation codes above are named after their facts, but the cause of death itself is
  // neither a citation nor user-defined and gets the general word.
  EXPECT_STREQ(Fact_CustomLabel(file_, IND_DEATH_CAUSE, 0, 0), "Fact");
}

TEST_F(FieldTextTest, NumberedAndColonLabels) {
  // Index 2 is shown as 3 here, counted from one and set off by a space. Fact_LabelTextNumbered
  // below prints the same index as it is given and without the space: "Born2:".
  EXPECT_STREQ(Fact_LabelText(file_, 0, 0, IND_DATE_0, 1, 1, 0, 1, 2), "Born 3:");
  EXPECT_STREQ(Fact_LabelText(file_, 0, 0, IND_DATE_0, 0, 1, 0, 1, 2), "");  // form 0: nothing
  EXPECT_STREQ(Fact_LabelTextNumbered(file_, 0, 0, IND_DATE_0, 1, 1, 0, 2), "Born2:");
  // With form 0 the number is all that remains: it goes into parentheses and the colon is dropped,
  // where Fact_LabelText gives nothing at all.
  EXPECT_STREQ(Fact_LabelTextNumbered(file_, 0, 0, IND_DATE_0, 0, 1, 0, 2), "(2)");
}

TEST_F(FieldTextTest, TheWordingsOfTheKindsOfUnion) {
  // The kind of the union chooses the words. The fixture sets kind 2, a marriage, so these checks
  // have to come before the first change of kind below.
  EXPECT_STREQ(Fact_SpouseRoleLabel(file_, mrg_), "Marriage");
  EXPECT_STREQ(Fact_SpouseRoleWord(file_, mrg_, 0, 0), "marriage");
  EXPECT_EQ(LabelForm(MRG_DATE_0, 1, 0, 0, mrg_), "Marriage date");
  EXPECT_EQ(LabelForm(MRG_DATE_0, 3, 0, 0, mrg_), "Married");
  EXPECT_EQ(LabelForm(MRG_DATE_1, 3, 0, 0, mrg_), "Marriage ended");
  EXPECT_EQ(LabelForm(MRG_HUSBAND, 1, 0, 0, mrg_), "Husband");
  // Here the marriage is given as 0 and only john_ is handed in.
  EXPECT_EQ(LabelForm(RPT_AGEMRG, 3, 0, john_, 0), "Age at Marriage");
  // The kind is read when a label is asked for, so changing it on the same record is enough. The
  // husband's label becomes "Partner", with no sign of the sex.
  Mrg_SetKind(file_, mrg_, MRG_KIND, 4);
  EXPECT_STREQ(Fact_SpouseRoleLabel(file_, mrg_), "Partnership");
  EXPECT_STREQ(Fact_SpouseRoleLabelShort(file_, mrg_), "Partn.");
  EXPECT_STREQ(Fact_MarriedLabel(file_, mrg_), "Together");
  EXPECT_EQ(LabelForm(MRG_DATE_0, 1, 0, 0, mrg_), "Partnership date");
  EXPECT_EQ(LabelForm(MRG_HUSBAND, 1, 0, 0, mrg_), "Partner");
  EXPECT_EQ(LabelForm(IND_SPOUSE, 3, 0, 0, mrg_), "Partner");
  Mrg_SetKind(file_, mrg_, MRG_KIND, 3);
  EXPECT_EQ(LabelForm(MRG_WIFE, 1, 0, 0, mrg_), "Friend");
  // The file's word for a marriage.
  Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
  SetSlotLabel(16, "Wedding");
  EXPECT_STREQ(Fact_SpouseRoleLabel(file_, mrg_), "Wedding");
  // The file's word comes without an abbreviation, so the short label is the whole word, unlike
  // "Partn." above.
  EXPECT_STREQ(Fact_SpouseRoleLabelShort(file_, mrg_), "Wedding");
  EXPECT_EQ(LabelForm(MRG_LINE_0, 1, 0, 0, mrg_), "Wedding place");
}

// The footnotes of a stand-in source layer.
void CitationText(FamilyFile*, std::uint32_t, int, unsigned, std::uint32_t n, std::uint32_t,
                  std::uint32_t, char* out, std::size_t size) {
  // n tells the citations apart: 2 gives "Census 2" and "page 20". The line break in the middle
  // lets the test below tell a break inside a citation from the separator between two citations.
  std::snprintf(out, size, "Census %u\r\npage %u", n, 10 * n);
}

TEST_F(FieldTextTest, EachCitationGetsItsNumberedLabel) {
  // Three citations give the numbering and the separators a first, a middle and a last item to
  // work on.
  for (const char16_t* text : {u"first", u"second", u"third"}) {
    ASSERT_TRUE(Citation_SetInd(file_, john_, IND_SOURCE_0, 0, text, nullptr, nullptr, nullptr, 0,
                                0, kCitationListGeneral));
  }
  for (const char16_t* text : {u"first", u"second", u"third"}) {
    ASSERT_TRUE(Citation_SetMrg(file_, mrg_, MRG_SOURCE_0, 0, text, nullptr, nullptr, nullptr, 0, 0,
                                kCitationListGeneral));
  }
  const ScopedHook footnotes(Data_Hooks().Citation_Text, CitationText);
  // A citation field counts its citations, and a date counts as one value. With individual 0 there
  // is nothing to count.
  EXPECT_EQ(Fact_IndValueCount(file_, john_, IND_SOURCE_0, 0), 3);
  EXPECT_EQ(Fact_IndValueCount(file_, john_, IND_DATE_0, 0), 1);
  EXPECT_EQ(Fact_IndValueCount(file_, 0, IND_SOURCE_0, 0), 0);
  // In format 0 the break within a citation and the one between citations are both CR LF, and none
  // follows the last citation.
  EXPECT_EQ(Text(john_, 0, IND_SOURCE_0),
            "Sources1: Census 1\r\npage 10\r\nSources2: Census 2\r\npage 20\r\n"
            "Sources3: Census 3\r\npage 30");
  // 0x400 brings everything onto one line, and the CR LF inside a citation becomes two spaces. The
  // lowest bit chooses the separator between citations: a comma and a space when it is set, a
  // single space when it is not.
  EXPECT_EQ(
      Text(john_, 0, IND_SOURCE_0, 0x401),
      "Sources1: Census 1  page 10, Sources2: Census 2  page 20, Sources3: Census 3  page 30");
  EXPECT_EQ(Text(john_, 0, IND_SOURCE_0, 0x400),
            "Sources1: Census 1  page 10 Sources2: Census 2  page 20 Sources3: Census 3  page 30");
  // 19 characters reach just past "Census 1", enough to show that a marriage's citations get the
  // same numbering and go through the same hook.
  EXPECT_EQ(Text(0, mrg_, MRG_SOURCE_0, 0x401).substr(0, 19), "Sources1: Census 1 ");
}

TEST_F(FieldTextTest, AddressesOfThePersonWhoseAddressApplies) {
  // Ann has no address of her own; her father's is shown.
  EXPECT_FALSE(Ind_HasAddress(file_, ann_, 1));
  EXPECT_EQ(Text(ann_, 0, IND_CITY), "City: Leeds");
  EXPECT_EQ(Text(ann_, 0, IND_ADDR_MULTILINE).substr(0, 39),
            "Address (all lines): 1 High St\r\nFlat 2");
  // Places go through the place layer; the address's own lines too.
  const ScopedHook places(
      Data_Hooks().Place_Normalize, [](char* text, std::size_t size, std::uint32_t) {
        // The text is rewritten in its own buffer, so it is first copied into a temporary string,
        // which lives until the call returns. Handing text itself to snprintf as source and target
        // would be undefined.
        std::snprintf(text, size, "%s", ("<" + std::string(text) + ">").c_str());
      });
  // The brackets show which fields pass through the hook: the place of a fact and the state do,
  // the city does not.
  EXPECT_EQ(Text(john_, 0, IND_LINE_0), "Place: <London>");
  EXPECT_EQ(Text(john_, 0, IND_STATE), "State: <WY>");
  EXPECT_EQ(Text(john_, 0, IND_CITY), "City: Leeds");
}

TEST_F(FieldTextTest, MetricAndImperialMeasures) {
  // The fixture sets measure system 2, which is metric; 1 below is imperial.
  EXPECT_EQ(LabelForm(IND_HEIGHT, 5), "Height (metres)");
  EXPECT_EQ(LabelForm(IND_HEIGHT_DIV, 1), "Metres");  // the metric form after form 1
  Prefs_SetMeasureSystem(file_, 1);
  EXPECT_EQ(LabelForm(IND_HEIGHT, 5), "Height (feet and inches)");
  EXPECT_EQ(LabelForm(IND_HEIGHT_DIV, 1), "Feet");
  // 180 cm / 2.54 = 70.9 inches, rounded to 71, which is 5 ft 11 in. The stored height is
  // untouched by the new setting; only its text changes.
  EXPECT_EQ(Text(john_, 0, IND_HEIGHT), "Height: 5 ft 11 in");
  EXPECT_EQ(LabelForm(IND_HEIGHT, 3, 1), "Ht.");
}

TEST_F(FieldTextTest, TextHelpers) {
  // The text is cut at the first separator only, so a later one stays in the result. Without a
  // separator the whole text comes back, and null gives an empty string.
  EXPECT_STREQ(Text_AfterFirst("Birth, Naissance, x", ", "), "Naissance, x");
  EXPECT_STREQ(Text_AfterFirst("Birth", ", "), "Birth");
  EXPECT_STREQ(Text_AfterFirst(nullptr, ", "), "");
  char stars[8];
  // Five stars and the terminating null fit into the 8 bytes. A count of 0 must still end the
  // string, or the old stars would remain.
  Text_Stars(stars, 5);
  EXPECT_STREQ(stars, "*****");
  Text_Stars(stars, 0);
  EXPECT_STREQ(stars, "");
}

}  // namespace
