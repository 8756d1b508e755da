// The GEDCOM export's rules, each shown by a small family file and the lines it must give: ids
// and their widths, the selection of marked individuals, long texts and their continuation lines,
// "@" in values, dates, names, facts by name, citations, addresses and notes in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/tests/support/ged_export_fixture.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/names/stored_name.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "platform/win/code_page.h"

namespace {

// One case: a family file made by `build`, exported with `options`; `expected` must stand in the
// output as one run of consecutive lines, and no line may equal one of `absent`.
struct Case {
  const char* name;
  std::function<void(FamilyFile*)> build;
  // An empty pair of braces in the table keeps the defaults of GedExportOptions, which the cases
  // take as destination 1 in the GEDCOM 5.5 form.
  GedExportOptions options;
  // Whole lines, without their line ends. A run that closes with "0 TRLR" also shows that nothing
  // else comes between the last record named and the end of the file.
  std::vector<std::string> expected;
  // Defaults to empty so that a case with nothing to rule out can end at its expected run.
  std::vector<std::string> absent = {};
};

// Compares whole lines in order and without gaps, so an extra, missing or swapped line inside the
// run makes the search fail. The run may start anywhere in the output.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// The exported text for a failure message, one line each, so that a missing run can be looked up
// in what was really written.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A user-defined individual fact with a date and a place on the individual.
void UserFact(FamilyFile* file, std::uint32_t id, const char* label, PackedDate date,
              const char16_t* place) {
  // A user fact is reached in steps: the label gives a fact number, the file's fact map turns that
  // into the field code of the date, and Field_FactPart derives the code of the text line from it.
  // The codes belong to this file and can't be carried over to another.
  const FACTNUM n = FactLabel_FindOrDefine(file, 0, label, 1);
  const FIELDCODE code = FactMap_FieldForFactNum(FactMap_Of(file), n, 0);
  Ind_SetFactDateEx(file, id, code, date_low(date), date_high(date), 0);
  if (place != nullptr)
    Ind_SetFactLineEx(file, id, Field_FactPart(file, code, kValueTextLine), place, 0);
}

std::u16string Repeat(const std::u16string& word, int times) {
  std::u16string text;
  for (int i = 0; i < times; ++i) text += word;
  return text;
}

// The form defaults to 1, the GEDCOM 5.5 form with note records; 0 is the older form, which writes
// notes in place.
GedExportOptions Destination(int destination, int form = 1) {
  GedExportOptions options;
  options.destination = destination;
  options.form = form;
  return options;
}

// Destination 0 is set along with the character set, so these cases differ from the default
// options in two fields, not one.
GedExportOptions Charset(int charset) {
  GedExportOptions options;
  options.destination = 0;
  options.charset = charset;
  return options;
}

// Repeats a byte sequence, not a letter: one ANSEL letter with its accent is two bytes, so 200
// times gives 400 bytes.
std::string Repeat8(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Limits the export to individuals whose IND_TEMP_1 flag is set; the case sets that flag with
// Ind_SetFlag before exporting.
GedExportOptions Marked() {
  GedExportOptions options;
  options.flagField = IND_TEMP_1;
  return options;
}

// 450 characters: words of nine letters and a blank.
const std::u16string kLongTitle = Repeat(u"Abcdefgh ", 50);

// Runs the table below, a new family file for each case, so ids start again at 1 and the expected
// lines can name them outright. To add a rule, add a case; the loop at the end needs no change.
TEST_F(GedExportTest, EachRuleGivesItsLines) {
  const PackedDate birth = DateSet(1850, 3, 12, kDateExact);
  const std::vector<Case> cases = {
      {"an individual limit of three digits writes I001",
       [](FamilyFile* f) {
         while (Ind_Limit(f) < 100) Person(f, "A B", 0);
         // The width of an id follows the file's limit, not the id itself: individual 1 is I001
         // once the limit is 100. The check catches a limit that has jumped past three digits,
         // which would make the expected I001 wrong. ASSERT_LT leaves just this lambda, so the
         // export still runs after a failure.
         ASSERT_LT(Ind_Limit(f), 1000u);
       },
       {},
       {"0 @I001@ INDI"}},
      {"an individual limit of four digits writes I0001",
       [](FamilyFile* f) {
         while (Ind_Limit(f) < 1000) Person(f, "A B", 0);
       },
       {},
       {"0 @I0001@ INDI"}},
      {"two marked spouses: HUSB and WIFE, no CHIL; a family of one marked member is left out",
       [](FamilyFile* f) {
         // The order of creation fixes the ids in the expected lines: h is I01, w I02, c I03 and x
         // I04. Creating them in another order would break the case.
         const auto h = Person(f, "Hal Smith", 1), w = Person(f, "Wanda Roe", 2);
         const auto c = Person(f, "Cy Smith", 1), x = Person(f, "Xena Doe", 2);
         Family(f, h, w, {c});
         Family(f, c, x, {});
         Ind_SetFlag(f, h, IND_TEMP_1, 1);
         Ind_SetFlag(f, w, IND_TEMP_1, 1);
         // Leaves c as the one unmarked individual. F1 keeps both spouses but loses its CHIL line,
         // while F2 has x as its single marked member and goes, together with the FAMS line that
         // would point to it.
         Ind_SetFlag(f, x, IND_TEMP_1, 1);
       },
       Marked(),
       {"0 @F1@ FAM", "1 HUSB @I01@", "1 WIFE @I02@", "0 TRLR"},
       {"0 @I03@ INDI", "1 CHIL @I03@", "1 FAMS @F2@", "0 @F2@ FAM"}},
      {"a source comment of 450 characters: a note of lines of at most 200, split between letters",
       [](FamilyFile* f) {
         const auto p = Person(f, "Ann Lee", 2);
         // The entries not named stay null, which stands for texts that aren't set.
         const char16_t* texts[kMasterSourceTexts] = {u"Book"};
         // The title is 50 times eight letters and a blank, 450 characters, and gives pieces of
         // 200, 200 and 50. The cuts at 200 and 400 fall after "Ab" and "Abcd", inside a word, so
         // neither has to move. The last piece keeps its closing blank.
         texts[kSourceComments] = kLongTitle.c_str();
         const auto s = MasterSource_CreateWithFields(f, 0, texts, 0);
         Citation_SetInd(f, p, IND_DATE_0, s, u"", u"", nullptr, nullptr, 0, 0, 0);
       },
       {},
       {"0 @NS15651@ NOTE " + wide_to_ansi(kLongTitle.substr(0, 200)),
        "1 CONC " + wide_to_ansi(kLongTitle.substr(200, 200)),
        "1 CONC " + wide_to_ansi(kLongTitle.substr(400))}},
      {"A, CR LF, CR LF, B: A, a CONT with a single blank, a CONT with B",
       [](FamilyFile* f) { Notes_SetIndText(f, Person(f, "Ann Lee", 2), u"A\r\n\r\nB"); },
       {},
       {"0 @NI01@ NOTE A", "1 CONT  ", "1 CONT B"}},
      {"\"@\" in a value is doubled, ids are not",
       [](FamilyFile* f) {
         // With an empty date the birth has a place alone, so PLAC must follow BIRT directly,
         // without a DATE line between them.
         SetFact(f, Person(f, "Ann Lee", 2), IND_DATE_0, DateEmpty(), u"x@y.org");
       },
       {},
       {"0 @I01@ INDI", "1 NAME Ann /Lee/", "1 SEX F", "1 BIRT", "2 PLAC x@@y.org"}},
      {"an unknown date for destination 3 is a bare DATE",
       [](FamilyFile* f) {
         // The status takes the place of the month here, with year and day 0; it is not a calendar
         // date.
         SetFact(f, Person(f, "Ann Lee", 2), IND_DATE_1, DateSet(0, kDateStatusUnknown, 0, 0),
                 nullptr);
       },
       Destination(3),
       {"1 DEAT", "2 DATE"}},
      {"dates: day, month and year; qualifiers; no commas or periods",
       [&](FamilyFile* f) {
         const auto p = Person(f, "Ann Lee", 2);
         SetFact(f, p, IND_DATE_0, birth, nullptr);
         // Month and day 0 mean that they aren't known, so just the qualifier and the year are
         // written: ABT 1901.
         SetFact(f, p, IND_DATE_1, DateSet(1901, 0, 0, kDateAbout), nullptr);
       },
       {},
       {"1 BIRT", "2 DATE 12 MAR 1850", "1 DEAT", "2 DATE ABT 1901"}},
      {"dates keep GEDCOM's forms whatever the display format; a double year up to the file's "
       "cut-off in GEDCOM's dual form",
       [&](FamilyFile* f) {
         // Day first, numeric months, "." between the parts; cut-off 1752.
         Prefs_SetDateFormat(f, 0x01 | 0x48 | 0x30);
         // Years up to 1752 get the dual form in the early months. The stored year is the later
         // one: 5 January 1700 becomes 1699/00. February 1760 lies past the cut-off and keeps its
         // single year.
         Prefs_SetDoubleDateYear(f, 1752);
         const auto p = Person(f, "Ann Lee", 2);
         SetFact(f, p, IND_DATE_0, DateSet(1700, 1, 5, kDateExact), nullptr);
         SetFact(f, p, IND_DATE_1, DateSet(1760, 2, 3, kDateAbout), nullptr);
       },
       {},
       {"1 BIRT", "2 DATE 5 JAN 1699/00", "1 DEAT", "2 DATE ABT 3 FEB 1760"}},
      {"an individual whose only name is empty has no NAME line but its facts",
       [&](FamilyFile* f) { SetFact(f, Person(f, "", 0), IND_DATE_0, birth, u"Rome"); },
       {},
       {"0 @I01@ INDI", "1 BIRT", "2 DATE 12 MAR 1850", "2 PLAC Rome"}},
      {"a user fact named like a GEDCOM fact takes its tag; another is EVEN with TYPE",
       [&](FamilyFile* f) {
         // Both facts are made in the same way; the label alone decides between the tag BARM and
         // the general EVEN, whose TYPE line then carries the label.
         const auto p = Person(f, "Ann Lee", 2);
         UserFact(f, p, "Bar Mitzvah", birth, u"Leeds");
         UserFact(f, p, "Hobby hour", birth, u"Chess");
       },
       {},
       {"1 BARM", "2 DATE 12 MAR 1850", "2 PLAC Leeds", "1 EVEN", "2 TYPE Hobby hour",
        "2 DATE 12 MAR 1850", "2 PLAC Chess"}},
      {"a second birth is a second BIRT block; CAUS only under the death",
       [&](FamilyFile* f) {
         const auto p = Person(f, "Ann Lee", 2);
         SetFact(f, p, IND_DATE_0, birth, u"York");
         // The last argument picks the instance of the fact: 1 is the second birth, while SetFact
         // filled the first. The second has no place, so its block is BIRT and DATE alone.
         Ind_SetFactDateEx(f, p, IND_DATE_0, date_low(DateSet(1851, 0, 0, kDateExact)), 0, 1);
         SetFact(f, p, IND_DATE_1, DateSet(1920, 0, 0, kDateExact), nullptr);
         // The cause is a field of its own beside the death's date. The expected run has no CAUS
         // in either BIRT block and one after the date of DEAT.
         Ind_SetFactLine(f, p, IND_DEATH_CAUSE, u"Fever");
       },
       {},
       {"1 BIRT", "2 DATE 12 MAR 1850", "2 PLAC York", "1 BIRT", "2 DATE 1851", "1 DEAT",
        "2 DATE 1920", "2 CAUS Fever"}},
      {"a cause of death alone still writes DEAT with CAUS",
       [](FamilyFile* f) {
         // Neither date nor place is set, so the cause by itself must be enough to open the DEAT
         // block.
         Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_DEATH_CAUSE, u"Fever");
       },
       {},
       {"1 DEAT", "2 CAUS Fever"}},
      {"a citation without master source writes its footnote; no SOUR record follows",
       [&](FamilyFile* f) {
         const auto p = Person(f, "Ann Lee", 2);
         SetFact(f, p, IND_DATE_0, birth, nullptr);
         // Master source 0 means none, so the SOUR line holds the footnote text instead of a
         // pointer. The export closes it with a period: "page 4" becomes "page 4.".
         Citation_SetInd(f, p, IND_DATE_0, 0, u"", u"page 4", nullptr, nullptr, 0, 0, 0);
       },
       {},
       {"1 BIRT", "2 DATE 12 MAR 1850", "2 SOUR page 4."},
       {"0 @S"}},
      {"a cited master source: pointer, PAGE, DATA with TEXT; the SOUR record once",
       [&](FamilyFile* f) {
         const auto p = Person(f, "Ann Lee", 2), q = Person(f, "Bo Lee", 1);
         const char16_t* texts[kMasterSourceTexts] = {
             u"Parish book", u"Clerk", u"1901", u"Book", u"C-1", u"Hall", u"Kept well", u"Good"};
         // One master source is shared by both citations, so both refer to the same record id.
         const auto s = MasterSource_CreateWithFields(f, 0, texts, 0);
         SetFact(f, p, IND_DATE_0, birth, nullptr);
         SetFact(f, q, IND_DATE_0, birth, nullptr);
         // The text after the source id comes out as TEXT under DATA, and the one after that as
         // PAGE. The second citation has an empty text and just a page.
         Citation_SetInd(f, p, IND_DATE_0, s, u"Born at home", u"p. 7", nullptr, nullptr, 0, 0, 0);
         Citation_SetInd(f, q, IND_DATE_0, s, u"", u"p. 8", nullptr, nullptr, 0, 0, 0);
       },
       {},
       {"2 SOUR @S1565@", "3 PAGE p. 7", "3 DATA", "4 TEXT Born at home"}},
      {"destination 1 writes seven address lines when only the e-mail address is set",
       [](FamilyFile* f) {
         // Destination 1 keeps a fixed place for each part of the address: ADDR and five CONT
         // lines stay empty so that the e-mail address stands on the seventh line. Its "@" is
         // doubled as in other values.
         Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_EMAIL, u"ann@lee.org");
       },
       {},
       {"1 ADDR", "2 CONT", "2 CONT", "2 CONT", "2 CONT", "2 CONT", "2 CONT ann@@lee.org"}},
      {"destination 0 writes the e-mail address alone as ADDR",
       [](FamilyFile* f) {
         // The same data as in the case before. Here the empty parts are dropped and the address
         // moves up to the ADDR line itself.
         Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_EMAIL, u"ann@lee.org");
       },
       Destination(0),
       {"1 SEX F", "1 ADDR ann@@lee.org", "0 TRLR"}},
      {"a note of three paragraphs in the older form: NOTE and CONT only",
       [](FamilyFile* f) {
         // The text stands under the individual, so its continuation lines are at level 2, and
         // TRLR right after them shows that no note record follows.
         Notes_SetIndText(f, Person(f, "Ann Lee", 2), u"One.\r\nTwo.\r\nThree.");
       },
       Destination(1, 0),
       {"1 NOTE One.", "2 CONT Two.", "2 CONT Three.", "0 TRLR"}},
      {"a note of three paragraphs in GEDCOM 5.5: a pointer, then the note record",
       [](FamilyFile* f) {
         // The text moves to a record at level 0, so its continuation lines are at level 1; the
         // individual keeps just the pointer.
         Notes_SetIndText(f, Person(f, "Ann Lee", 2), u"One.\r\nTwo.\r\nThree.");
       },
       {},
       {"1 NOTE @NI01@", "0 @NI01@ NOTE One.", "1 CONT Two.", "1 CONT Three.", "0 TRLR"}},
      {"a long note goes on CONC lines split between letters, never after a blank",
       [](FamilyFile* f) {
         // The text has 250 characters with a blank at each fifth. A cut at 200 would end a piece
         // with a blank and one at 199 would start the next with it, so the cut moves back to 198,
         // between "wor" and "d". The remaining 52 characters go on the CONC line.
         Notes_SetIndText(f, Person(f, "Ann Lee", 2), Repeat(u"word ", 50).c_str());
       },
       {},
       {"0 @NI01@ NOTE " + wide_to_ansi(Repeat(u"word ", 39) + u"wor"),
        "1 CONC d " + wide_to_ansi(Repeat(u"word ", 9) + u"word ")}},
      {"HEAD names the file alone, never its folder",
       [](FamilyFile*) {},
       {},
       {"1 CHAR ANSI", "1 SUBM @SUBM@", "1 FILE out.ged", "1 GEDC", "2 VERS 5.5",
        "2 FORM LINEAGE-LINKED"}},
      {"a family: its facts, kind and status in destination 1; DIV elsewhere",
       [&](FamilyFile* f) {
         const auto h = Person(f, "Hal Smith", 1), w = Person(f, "Wanda Roe", 2);
         const auto m = Family(f, h, w, {});
         Mrg_SetFactDate(f, m, MRG_DATE_0, date_low(birth), date_high(birth));
         // Status 2 is what destination 0 writes as DIV, after the marriage's own lines.
         Mrg_SetStatus(f, m, MRG_STATUS, 2);
       },
       Destination(0),
       {"0 @F1@ FAM", "1 HUSB @I01@", "1 WIFE @I02@", "1 MARR", "2 DATE 12 MAR 1850", "1 DIV"}},
      {"ANSEL: \u00e9 is E2 65 and \u00df is CF",
       [](FamilyFile* f) {
         // In ANSEL the accent comes before its letter. The expected bytes are given as two
         // literals because the letter e is also a hex digit and would be taken into the escape
         // \xE2.
         Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_LINE_0, u"\u00e9\u00df");
       },
       Charset(kGedAnsel),
       {"1 BIRT",
        "2 PLAC \xE2"
        "e\xCF"}},
      {"Macintosh: \u00e9 is 8E and \u00df is A7",
       [](FamilyFile* f) {
         // Both letters are single bytes in this set, so nothing is reordered as it is in ANSEL.
         Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_LINE_0, u"\u00e9\u00df");
       },
       Charset(kGedMacintosh),
       {"1 BIRT", "2 PLAC \x8E\xA7"}},
      {"UTF-8: \u00e9 is C3 A9",
       [](FamilyFile* f) { Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_LINE_0, u"\u00e9"); },
       Charset(kGedUtf8),
       {"1 BIRT", "2 PLAC \xC3\xA9"}},
      {"a place of 300 accented letters in ANSEL: pieces of 200 letters, no line lost or cut",
       [](FamilyFile* f) {
         // The limit counts letters before they are converted: 200 letters make 400 bytes, and
         // with "2 PLAC " the line has 407, which stays under the 420 allowed below. Cutting by
         // bytes could part an accent from its letter.
         Ind_SetFactLine(f, Person(f, "Ann Lee", 2), IND_LINE_0,
                         std::u16string(300, u'\u00e9').c_str());
       },
       Charset(kGedAnsel),
       {"2 PLAC " + Repeat8("\xE2"
                            "e",
                            200),
        "3 CONC " + Repeat8("\xE2"
                            "e",
                            100)}},
      {"an adopted child: ADOP under CHIL outside destination 1",
       [](FamilyFile* f) {
         const auto h = Person(f, "Hal Smith", 1), c = Person(f, "Cy Smith", 1);
         const auto m = Family(f, h, 0, {});
         // The family is made without children and the child is put in here, because the kind of
         // parent link has to be passed with it; ADOP comes from that link.
         Mrg_InsertChild(f, m, ParentLink_Make(2, 1, 0, 0), c, 0, 0);
       },
       Destination(2),
       {"1 CHIL @I02@", "2 ADOP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position of the case in the table goes into the file name (case0.gvx, case1.gvx and so
    // on), so that no case opens the family file of an earlier one.
    FamilyFile* file = NewFile(std::string("case") + std::to_string(&c - cases.data()) + ".gvx");
    c.build(file);
    // No output name is given, so the default of Export applies; the HEAD case counts on that
    // being out.ged.
    const std::vector<std::string> lines = Lines(Export(file, c.options));
    EXPECT_TRUE(HasRun(lines, c.expected)) << Joined(lines);
    for (const std::string& line : c.absent) {
      EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // A piece is at most 200 characters, whatever the character set makes of it in bytes.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 420u) << line;
    // Closed here because the loop opens a new file for each case. The fixture's pointer is
    // cleared with it, so that it doesn't go on pointing at a closed file.
    DB_Close(file);
    file_ = nullptr;
  }
}

}  // namespace
