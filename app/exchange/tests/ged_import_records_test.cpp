// The GEDCOM import's record parsers: names, places, yes/no values, and small texts imported
// whole, read back through the data layer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/code_page.h"

namespace {

class GedImportRecordsTest : public GedDialogTest {
 protected:
  // Builds a fresh context for calling one parser directly, without a run of the import. The
  // context holds only a plain pointer to the import state, so import_ has to stay alive as long
  // as the context is used.
  GedContext* Context() {
    ctx_ = std::make_unique<GedContext>();
    import_ = std::make_unique<GedImport>();
    ctx_->import = import_.get();
    ctx_->file = file_;
    // Problems are counted in the third pass only; with another pass number the count checked in
    // the place test would stay 0.
    import_->pass = 3;
    return ctx_.get();
  }
  // Imports the text as a GEDCOM file into the fixture's file: the problem count.
  std::int32_t Import(const std::string& text) {
    const std::string path = (dir_ / "records.ged").string();
    std::ofstream(path, std::ios::binary) << text;
    // Starts at -1, a count no import gives, so a run that ends without setting it can't pass for
    // one with 0 problems.
    std::int32_t problems = -1;
    EXPECT_EQ(Raised([&] {
                // The null owner window keeps the options dialog and the closing message away, so
                // the run needs no answers.
                Ged_Import(file_, nullptr, file_, DB_GetPath(file_), path.c_str(), 1, nullptr,
                           &problems);
              }),
              0);
    return problems;
  }
  // The individual made for the n-th id in id order (ids I1, I2... below sort alike).
  std::string Text(std::uint32_t ind, unsigned code, std::uint16_t value = 0) {
    // A missing fact comes back as null and is turned into an empty string, so a comparison fails
    // with a readable message instead of crashing.
    const char* text = Ind_GetFactText(file_, ind, code, value);
    return text != nullptr ? ansi_to_utf8(text) : "";
  }

  std::unique_ptr<GedContext> ctx_;
  std::unique_ptr<GedImport> import_;
};

// A stored name marks the surname with backslashes, but needs no marks when the surname ends the
// name: "John /Smith/" becomes John Smith. A name without slashes gets an empty pair at its end,
// which says that it has no surname. Since the backslash is the mark, one in the input turns into
// a slash. Only the outer slashes bound a surname, so "/Smith/Jones/" keeps its inner one.
TEST_F(GedImportRecordsTest, NamesBecomeStoredNameTexts) {
  const struct {
    const char* gedcom;
    const char* stored;
    // The number of slashes in the input, not of marks in the result: "/Smith/Jones/" gives 3, and
    // an unclosed "/Smith" gives 1.
    int slashes;
    bool cut;
  } cases[] = {
      {"John /Smith/", "John Smith", 2, false},
      {"John Smith", "John Smith\\\\", 0, false},
      {"/Smith/ John", "\\Smith\\ John", 2, false},
      {"Jo\\hn /Smith/", "Jo/hn Smith", 2, false},
      {"Mary Ann /Smith/Jones/", "Mary Ann Smith/Jones", 3, false},
      {"John /Smith", "John Smith", 1, false},
  };
  GedContext* context = Context();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gedcom);
    // Both outputs start with values that no case expects, so one left unset by the call is
    // noticed.
    int slashes = -1;
    bool cut = true;
    EXPECT_EQ(GedImp_ConvertName(context, c.gedcom, &slashes, &cut), c.stored);
    EXPECT_EQ(slashes, c.slashes);
    EXPECT_EQ(cut, c.cut);
  }
  // With this option an underscore in a name becomes a blank; the cases above ran with it off.
  import_->noUnderscore = 1;
  int slashes = 0;
  bool cut = false;
  EXPECT_EQ(GedImp_ConvertName(context, "Anna_Maria /Lee/", &slashes, &cut), "Anna Maria Lee");
}

TEST_F(GedImportRecordsTest, LongNamesLoseGivenNamesWordByWord) {
  // The surname with its marks takes 9 characters and is kept. "Alpha Beta Gamma " adds 17, which
  // makes 26; Delta and its blank would make 32, over the limit of 30.
  std::string name = "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta \\Surname\\";
  EXPECT_TRUE(GedImp_CutName(&name, 30));
  EXPECT_EQ(name, "Alpha Beta Gamma \\Surname\\");
  // Without a marked surname the words go from the end: "Alpha Beta" has 10 characters, and Gamma
  // would make it 16, over 12.
  std::string plain = "Alpha Beta Gamma Delta";
  EXPECT_TRUE(GedImp_CutName(&plain, 12));
  EXPECT_EQ(plain, "Alpha Beta");
  // A name within the limit is left untouched, and the result false says that nothing was cut.
  std::string fits = "Ann \\Lee\\";
  EXPECT_FALSE(GedImp_CutName(&fits, 50));
  EXPECT_EQ(fits, "Ann \\Lee\\");
}

TEST_F(GedImportRecordsTest, PlacesAreSpacedAndCutToTheirField) {
  GedContext* context = Context();
  // With the last argument 1, empty parts in the middle and at the end are dropped and a blank
  // follows each comma that is left.
  EXPECT_EQ(GedImp_FitPlace(context, "Leeds,,Yorkshire,England,", 256, 1),
            "Leeds, Yorkshire, England");
  // Leading commas stay, and without blanks, so the empty first parts of a place keep their
  // positions.
  EXPECT_EQ(GedImp_FitPlace(context, ",,Leeds,Yorkshire", 256, 1), ",,Leeds, Yorkshire");
  EXPECT_EQ(GedImp_FitPlace(context, "Leeds,Yorkshire", 256, 0), "Leeds,Yorkshire");
  const std::string long_place = std::string(100, 'a') + std::string(200, 'z');
  import_->keepEnd = 1;
  // The place has 300 characters for a field of 256. Keeping the end drops the first 44, which
  // leaves 56 times a and the 200 times z.
  EXPECT_EQ(GedImp_FitPlace(context, long_place, 256, 0), long_place.substr(44));
  import_->keepEnd = 0;
  EXPECT_EQ(GedImp_FitPlace(context, long_place, 256, 0), long_place.substr(0, 256));
  // Each of the two cuts counts as one problem; the spacing done in the calls before them counts
  // as none.
  EXPECT_EQ(import_->problemCount, 2);
}

TEST_F(GedImportRecordsTest, ATrailingYesOrNoIsTakenOff) {
  const struct {
    const char* value;
    bool result;
    // What is left of the value after the answer is removed. The blank before it stays, as in
    // "1990 ". An empty value counts as yes, because a bare tag states that the event took place.
    const char* left;
  } cases[] = {
      {"", true, ""},           {"Y", true, ""},
      {"Yes", true, ""},        {"N", false, ""},
      {"no", false, ""},        {"1990 Y", true, "1990 "},
      {"Brown", false, "Brow"}, {"anything", true, "anything"},
  };
  GedContext* context = Context();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string value = c.value;
    EXPECT_EQ(GedImp_TakeYesNo(context, &value), c.result);
    EXPECT_EQ(value, c.left);
  }
}

TEST_F(GedImportRecordsTest, IndividualsFamiliesNotesAndSourcesAreFilled) {
  // The individuals point to the family, the notes and the source before those records appear, so
  // the links can't depend on the order of the file. I4 has no FAMC line: only the family's CHIL
  // line, with ADOP below it, ties him to his parents.
  const std::string text =
      "0 HEAD\n1 CHAR ANSI\n"
      "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1850\n2 PLAC Leeds\n"
      "2 SOUR @S1@\n3 PAGE f. 12\n2 CAUS no place for a cause\n"
      "1 DEAT\n2 DATE 1900\n2 CAUS Fever\n1 FAMS @F1@\n1 NOTE @N1@\n1 NOTE Inline \n2 CONC text\n"
      "1 TITL Dr.\n1 SEX F\n"
      "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n"
      "0 @I3@ INDI\n1 NAME Ann /Smith/\n1 FAMC @F1@\n"
      "0 @I4@ INDI\n1 NAME Bob /Smith/\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n2 ADOP\n"
      "1 MARR\n2 DATE 1 JUN 1875\n1 DIV N\n"
      "0 @N1@ NOTE First line\n1 CONT second li\n1 CONC ne\n"
      "0 @S1@ SOUR\n1 TITL Parish register\n1 AUTH The vicar\n1 REPO @R1@\n2 CALN 12/B\n"
      "3 MEDI Book\n"
      "0 @R1@ REPO\n1 NAME County archive\n"
      "0 TRLR\n";
  const std::int32_t problems = Import(text);
  // The second SEX line contradicts the first; a birth has no cause.
  EXPECT_EQ(problems, 2);
  // The fixture's file starts empty, so the four ids get the record numbers 1 to 4.
  const std::uint32_t john = 1, mary = 2, ann = 3, bob = 4;
  EXPECT_EQ(Text(john, IND_NAME), "John Smith");
  // Sex is stored as 1 for M and 2 for F. The first SEX line wins; the later F is only reported.
  EXPECT_EQ(Ind_GetSex(file_, john, IND_SEX), 1u);
  EXPECT_EQ(Ind_GetSex(file_, mary, IND_SEX), 2u);
  // Only the year is looked for, so the test doesn't depend on the form in which dates are shown.
  // The fields ending in 0 hold the birth, those ending in 1 the death.
  EXPECT_NE(Text(john, IND_DATE_0).find("1850"), std::string::npos) << Text(john, IND_DATE_0);
  EXPECT_EQ(Text(john, IND_LINE_0), "Leeds");
  EXPECT_NE(Text(john, IND_DATE_1).find("1900"), std::string::npos);
  EXPECT_EQ(Text(john, IND_TITLE), "Dr.");
  EXPECT_EQ(Text(john, IND_DEATH_CAUSE), "Fever");
  // The birth's citation names the master source and its page.
  ASSERT_EQ(Citation_CountInd(file_, john, IND_SOURCE_0, 0, kCitationListGeneral), 1u);
  std::uint32_t source = 0, images = 0;
  char16_t cited_text[kCitationTextUnits] = {}, page[kCitationPageUnits] = {},
           footnote[kCitationFootnoteUnits] = {}, flag[kCitationFlagUnits] = {};
  // Citations of a fact are counted from 1, while MasterSource_At below counts from 0.
  Citation_GetNthInd(file_, john, IND_SOURCE_0, 1, &source, cited_text, page, footnote, flag, 0,
                     &images, kCitationListGeneral);
  EXPECT_EQ(source, MasterSource_At(file_, 0));
  EXPECT_EQ(std::u16string(page), u"f. 12");
  // The family and its links.
  ASSERT_EQ(Ind_GetMarriageCount(file_, john), 1u);
  const std::uint32_t family = Ind_GetMarriage(file_, john, 1);
  EXPECT_EQ(Mrg_GetHusband(file_, family), john);
  EXPECT_EQ(Mrg_GetWife(file_, family), mary);
  ASSERT_EQ(Mrg_GetChildCount(file_, family), 2u);
  EXPECT_EQ(Mrg_GetChild(file_, family, 1), ann);
  EXPECT_EQ(Ind_GetParentsCount(file_, ann), 1u);  // CHIL and FAMC link once
  // Bob's link exists through the CHIL line alone. The bare ADOP below it names neither parent, so
  // the relation to both becomes 2.
  const ParentLink adopted = Ind_GetParentLink(file_, bob, 1);
  EXPECT_EQ(ParentLink_FatherRelation(adopted.relation), 2);
  EXPECT_EQ(ParentLink_MotherRelation(adopted.relation), 2);
  EXPECT_EQ(Mrg_GetStatus(file_, family, MRG_STATUS) == 2, false);  // DIV N sets no status
  // The notes: the record's text, then the inline note, CONC joined without a separator.
  char16_t note[512] = {};
  // The inline text comes out first, although the pointer to N1 stands above it in the record. The
  // blank at the end of "Inline " survives because a CONC line follows.
  Notes_GetIndText(file_, john, note, 512);
  EXPECT_EQ(std::u16string(note), u"Inline text\r\nFirst line\r\nsecond line");
  // The master source with its repository's text as location.
  ASSERT_EQ(MasterSource_Count(file_), 1u);
  char title[200] = {};
  MasterSource_GetTitle(file_, MasterSource_At(file_, 0), title, sizeof title);
  EXPECT_STREQ(title, "Parish register");
  char field[300] = {};
  MasterSource_GetField(file_, MasterSource_At(file_, 0), SRC_CALLNUM, field, sizeof field);
  EXPECT_STREQ(field, "12/B");
  MasterSource_GetField(file_, MasterSource_At(file_, 0), SRC_MEDIUM, field, sizeof field);
  EXPECT_STREQ(field, "Book");
  // The repository's lines are kept as text with their tags, which is why the location begins with
  // NAME.
  MasterSource_GetField(file_, MasterSource_At(file_, 0), SRC_LOCATION, field, sizeof field);
  EXPECT_STREQ(field, "NAME County archive");
}

}  // namespace
