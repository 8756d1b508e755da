// The GEDCOM import's facts, addresses and links as tables over small texts: each text is
// imported whole into a new family file, read back through the data layer, and the problems its
// log names are checked with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/exchange/tests/support/ged_dialog_fixture.h"
#include "app/names/citation.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/code_page.h"
#include "wrapper/string_res.h"

namespace {

// Import puts this in front of each text and adds kSource and the trailer behind it, so a row's
// text holds only records, starting at level 0.
constexpr const char* kHead = "0 HEAD\n1 CHAR ANSI\n";
// The source record stands after the records that cite it, so each "SOUR @S1@" in the texts points
// forward to an id the reader has not met yet.
constexpr const char* kSource = "0 @S1@ SOUR\n1 TITL Register\n";

// Import builds a small file, Text reads it back, and the two meet only in file_. Each Import
// replaces that file, so record numbers and field codes taken from an earlier one must be looked
// up again; the table tests do so for each row.
class GedImportFactsTest : public GedDialogTest {
 protected:
  // Imports the text into a new family file (the fixture's file is replaced): the problem codes
  // its log names, in the order logged.
  std::vector<int> Import(const std::string& text) {
    const std::string path = (dir_ / "g.gvx").string();
    // The handle must be closed before the remove, because Windows does not delete a file that is
    // open in the ordinary way. Starting from a new file each time makes the numbering begin
    // again, which lets a test address its first individual as 1 in every row.
    DB_Close(file_);
    std::filesystem::remove(path);
    file_ = DB_CreateDefault(path.c_str());
    const std::string ged = (dir_ / "facts.ged").string();
    // Binary mode keeps the bare \n line ends of the texts. The stream is a temporary, so it is
    // flushed and closed at the end of this statement, before the import opens the file; a named
    // stream would still hold the text in its buffer.
    std::ofstream(ged, std::ios::binary) << kHead << text << kSource << "0 TRLR\n";
    // A count of -1 can match no list size, so an import that leaves the count unset fails the
    // comparison below.
    std::int32_t problems = -1;
    // The check must be an EXPECT: gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one. After a failure the log is therefore still read.
    EXPECT_EQ(Raised([&] {
                Ged_Import(file_, nullptr, file_, path.c_str(), ged.c_str(), 0, nullptr, &problems);
              }),
              0);
    const std::string log = (dir_ / "facts.LST").string();
    std::vector<int> codes = LoggedProblems(log);
    // This guards the log reader as well as the importer: an entry whose message is not recognised
    // yields no code, the two counts differ, and the whole log is printed.
    EXPECT_EQ(int(codes.size()), problems) << "a problem the log does not name:\n"
                                           << std::ifstream(log).rdbuf();
    return codes;
  }

  // The problem codes of a log, sorted: a problem's entry begins "Line n: ", maybe "Tag x: ",
  // then its message (11800 + code), wrapped with an indent; the ids never defined (codes 40
  // and 41) have lines of their own. The log's other lines are no problems.
  static std::vector<int> LoggedProblems(const std::string& log_path) {
    // Binary mode leaves the \r of each line end in place, so it is taken off by hand below.
    std::ifstream in(log_path, std::ios::binary);
    std::vector<std::string> entries;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Eight leading blanks mark the rest of a wrapped message. It is joined to its entry with
      // one blank, so the text can be compared as if it had never been wrapped.
      if (!entries.empty() && line.rfind("        ", 0) == 0) {
        entries.back() += " " + line.substr(line.find_first_not_of(' '));
      } else if (!line.empty()) {
        entries.push_back(line);
      }
    }
    std::vector<int> codes;
    for (std::string entry : entries) {
      if (entry.rfind("Line ", 0) == 0) entry = entry.substr(entry.find(": ") + 2);
      if (entry.rfind("Tag ", 0) == 0) entry = entry.substr(entry.find(": ") + 2);
      for (int code = 1; code <= 41; ++code) {
        std::string head = String_Load(11800 + unsigned(code));
        // The messages are format strings, so only the part before the first % is the same in each
        // entry. A message that begins with % leaves nothing to compare and is skipped below,
        // since an empty head would match every entry.
        head = head.substr(0, head.find('%'));
        if (!head.empty() && entry.rfind(head, 0) == 0) {
          codes.push_back(code);
          // An entry counts once, for the lowest code whose head fits.
          break;
        }
      }
    }
    // Sorting drops the log's order, so a test compares which problems came and how often. The
    // expected lists must therefore be written in ascending order of code.
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  // The value index counts from 0. A null answer becomes an empty string, so an expected "" covers
  // both a missing and an empty text.
  std::string Text(std::uint32_t ind, unsigned code, std::uint16_t value = 0) {
    const char* text = Ind_GetFactText(file_, ind, code, value);
    return text != nullptr ? ansi_to_utf8(text) : "";
  }
  std::string MrgText(std::uint32_t mrg, unsigned code, std::uint16_t value = 0) {
    const char* text = Mrg_GetFactText(file_, mrg, code, value);
    return text != nullptr ? ansi_to_utf8(text) : "";
  }
};

using Codes = std::vector<int>;

// Each row puts its lines below a single individual, finds the fact by its label and reads the
// last value's date, text line and citations. The last value is the one that shows whether a
// repeated EVEN was given a place of its own.
TEST_F(GedImportFactsTest, EventsNamedByTheirTypeBecomeUserDefinedFacts) {
  const struct {
    const char* name;
    std::string lines;  // below @I1@ INDI
    const char* label;  // the user-defined fact
    std::uint16_t values;
    const char* date;  // of the last value, a part of its text
    // The place comes first even where PLAC is the last line of the event. A user-defined fact
    // names the parts that follow it ("Oxford; Event: Honours; Quality: 3"), while the built-in
    // one lists them bare ("Oxford; Honours; 3").
    const char* line;  // of the last value
    std::uint32_t citations;
    Codes problems;
  } cases[] = {
      {"type, date, place and citation",
       "1 EVEN\n2 TYPE Prize day\n2 DATE 1 JUN 1900\n"
       "2 PLAC Oxford\n2 SOUR @S1@\n3 PAGE p. 4\n",
       "Prize day",
       1,
       "1900",
       "Oxford",
       1,
       {}},
      {"the value, a cause and a quality follow the place, named",
       "1 EVEN Honours\n2 QUAY 3\n"
       "2 TYPE Prize day\n2 CAUS Merit\n2 PLAC Oxford\n",
       "Prize day",
       1,
       "",
       "Oxford; Event: Honours; Quality: 3; Cause: Merit",
       0,
       {}},
      {"a built-in fact named by its type",
       "1 EVEN Honours\n2 QUAY 3\n2 TYPE Graduation\n"
       "2 PLAC Oxford\n2 DATE 1890\n",
       "Graduation",
       1,
       "1890",
       "Oxford; Honours; 3",
       0,
       {}},
      {"a second EVEN of the same type fills the second value",
       "1 EVEN\n2 TYPE Prize day\n2 DATE 1900\n1 EVEN\n2 TYPE Prize day\n2 DATE 1905\n"
       "2 PLAC Leeds\n",
       "Prize day",
       2,
       "1905",
       "Leeds",
       0,
       {}},
      {"a citation before the TYPE is dropped",
       "1 EVEN\n2 SOUR @S1@\n3 PAGE 1\n"
       "2 TYPE Prize day\n2 DATE 1901\n2 SOUR @S1@\n3 PAGE 2\n",
       "Prize day",
       1,
       "1901",
       "",
       1,
       {}},
      {"a date the parser refuses is kept in the notes",
       "1 EVEN\n2 TYPE Prize day\n2 DATE 45 FOO\n"
       "2 PLAC Oxford\n",
       "Prize day",
       1,
       "",
       "Oxford",
       0,
       {kGedProbDateKept}},
      {"commas are taken out of a date the parser refuses for them",
       "1 EVEN\n2 TYPE Prize day\n2 DATE 3 MAR, 1850\n",
       "Prize day",
       1,
       "1850",
       "",
       0,
       {}},
      {"a line it does not know",
       "1 EVEN\n2 TYPE Prize day\n2 FAMC @F1@\n2 DATE 1900\n",
       "Prize day",
       1,
       "1900",
       "",
       0,
       {kGedProbUnexpectedTag}},
      {"a line two levels down",
       "1 EVEN\n3 DATE 1800\n2 TYPE Prize day\n2 DATE 1900\n",
       "Prize day",
       1,
       "1900",
       "",
       0,
       {kGedProbLevelJump}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Codes problems = Import("0 @I1@ INDI\n1 NAME A /B/\n" + c.lines);
    EXPECT_EQ(problems, c.problems);
    // The first lookup is for user-defined facts; a label that is not one, such as the built-in
    // Graduation, is left to the second. The date's code then serves as the key from which the
    // fact's other parts are derived.
    FIELDCODE date = Fact_FindCustomInd(file_, c.label, kValueDate);
    if (date == kNoSuchFact) date = Fact_FindOrDefineInd(file_, c.label, 0, 0);
    // Everything below uses this code, so a failed lookup ends the test here, along with the rows
    // still to come.
    ASSERT_NE(date, kNoSuchFact);
    ASSERT_NE(date, 0);
    const FIELDCODE line = Field_FactPart(file_, date, kValueTextLine);
    const FIELDCODE cited = Field_FactPart(file_, date, kValueCitationList);
    EXPECT_EQ(Fact_ValueCount(file_, 1, 0, date), c.values);
    // The count starts at 1 and the index at 0: with two values, last is 1 and the row checks
    // "1905" and "Leeds", not the first event's 1900.
    const std::uint16_t last = std::uint16_t(c.values - 1);
    const std::string date_text = Text(1, date, last);
    // An empty date needs a check of its own, because find("") succeeds in any text and would let
    // a wrongly stored date pass.
    if (*c.date == '\0') {
      EXPECT_EQ(date_text, "");
    } else {
      EXPECT_NE(date_text.find(c.date), std::string::npos) << date_text;
    }
    EXPECT_EQ(Text(1, line, last), c.line);
    // The count is for the last value alone. In the row with a SOUR on each side of the TYPE it is
    // 1, the one that came after.
    EXPECT_EQ(Citation_CountInd(file_, 1, cited, last, kCitationListGeneral), c.citations);
  }
}

// With no TYPE to name the fact, the import falls back on the program's own name for the EVEN tag.
// The date is stored under it, and the citation is left out without a problem being logged.
TEST_F(GedImportFactsTest, AnEventWithoutTypeKeepsItsDateButNoCitation) {
  const Codes problems =
      Import("0 @I1@ INDI\n1 NAME A /B/\n1 EVEN\n2 DATE 1900\n2 SOUR @S1@\n3 PAGE 1\n");
  EXPECT_EQ(problems, Codes{});
  // The name is loaded from the string table, not written out here, so the test keeps up with a
  // change of its wording.
  const std::string name = String_Load(kGedNameTextBase + kGedEven);
  const FIELDCODE date = Fact_FindCustomInd(file_, name.c_str(), kValueDate);
  ASSERT_NE(date, kNoSuchFact) << name;
  EXPECT_NE(Text(1, date).find("1900"), std::string::npos);
  EXPECT_EQ(Citation_CountInd(file_, 1, Field_FactPart(file_, date, kValueCitationList), 0,
                              kCitationListGeneral),
            0u);
}

// A file says the same dates again and again: each fact that has one gets it, and each owner
// whose date is kept as written gets the note and the problem, however often the value came
// before (in the same record or another).
TEST_F(GedImportFactsTest, ADateSaidAgainIsReadAgainForEachFact) {
  const Codes problems = Import(
      "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 338 B.C.\n1 DEAT\n2 DATE 338 B.C.\n"
      "1 BURI\n2 DATE 12 MAR 1850\n"
      "0 @I2@ INDI\n1 NAME C /D/\n1 BIRT\n2 DATE 12 MAR 1850\n1 DEAT\n2 DATE 338 B.C.\n");
  // One problem per fact whose date is kept: birth and death of the first individual and death of
  // the second. The 12 MAR 1850 they share is readable and adds none.
  EXPECT_EQ(problems, (Codes{kGedProbDateKept, kGedProbDateKept, kGedProbDateKept}));
  // The buffer is zeroed first, so an individual for whom nothing is written reads as an empty
  // string.
  const auto notes = [&](std::uint32_t ind) {
    char16_t note[512] = {};
    Notes_GetIndText(file_, ind, note, 512);
    return std::u16string(note);
  };
  // The notes follow the order of the facts in the text, with a line break between two of them and
  // none after the last.
  EXPECT_EQ(notes(1), u"Birth, date as written: 338 B.C.\r\nDeath, date as written: 338 B.C.");
  EXPECT_EQ(notes(2), u"Death, date as written: 338 B.C.");
  const std::string burial = Text(1, Fact_FindOrDefineInd(file_, "Burial", 0, 0));
  EXPECT_NE(burial.find("1850"), std::string::npos) << burial;
  EXPECT_NE(Text(2, IND_DATE_0).find("1850"), std::string::npos) << Text(2, IND_DATE_0);
}

// Files write the dates a stored date holds in other common spellings: they are stored with no
// note and no problem. A double year without a month, whichever way its later year is written,
// is no year and month: its first year is stored and the value kept as written.
TEST_F(GedImportFactsTest, DatesReadInGedcomTermsKeepOnlyWhatTheStoredDateCannotHold) {
  // The rows differ in what is lost. With a month, a double year is stored whole and only its
  // display is shortened: 1637/1638 shows as 1637/38 and 1699/1700 as 1699/00. Without one,
  // 1675/76 is stored as 1675, so the note must carry the rest, in the file's own spelling.
  const struct {
    const char* value;
    const char* shown;  // the death date as the program shows it
    const char* note;   // the notes, empty for none
  } cases[] = {
      {"29 December 1812", "December 29, 1812", ""},
      {"3 june 1790", "June 3, 1790", ""},
      {"Sept. 1812", "September 1812", ""},
      {"29 Dec. 1812", "December 29, 1812", ""},
      {"12 MAR 1637/1638", "March 12, 1637/38", ""},
      {"5 JAN 1699/1700", "January 5, 1699/00", ""},
      {"ABT 8 MAR 1137/1138", "abt. March 8, 1137/38", ""},
      {"1675/76", "1675", "Death, date as written: 1675/76"},
      {"1675/1676", "1675", "Death, date as written: 1675/1676"},
      {"1700/01", "1700", "Death, date as written: 1700/01"},
      {"ABT 1103/04", "abt. 1103", "Death, date as written: ABT 1103/04"},
      {"BEF 1750/1751", "bef. 1750", "Death, date as written: BEF 1750/1751"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Codes problems =
        Import(std::string("0 @I1@ INDI\n1 NAME A /B/\n1 DEAT\n2 DATE ") + c.value + "\n");
    // The note column also decides the expected problem: a row without a note must log nothing,
    // and a row with one must log exactly one kept date.
    EXPECT_EQ(problems, *c.note == '\0' ? Codes{} : Codes{kGedProbDateKept});
    EXPECT_EQ(Text(1, IND_DATE_1), c.shown);
    char16_t note[512] = {};
    Notes_GetIndText(file_, 1, note, 512);
    // The note is UTF-16 and the table is narrow text, hence the two conversions; the expected
    // notes are plain ASCII, so nothing is lost on the way.
    EXPECT_EQ(ansi_to_utf8(wide_to_ansi(note)), c.note);
  }
}

// Where a country lands depends on what came before it. After CONT lines CTRY takes the next free
// line, so England ends up in the state field; after structured lines it goes to the country
// field.
TEST_F(GedImportFactsTest, AddressLinesFillTheAddressFieldsInTurn) {
  // Ten characters over the limit of 80, so the cut shows; no problem is expected for it.
  const std::string long_line(90, 'x');
  const struct {
    const char* name;
    std::string lines;  // below @I1@ INDI
    // Only the fields listed are checked. An empty text is therefore a real expectation: the empty
    // IND_COUNTRY in the first row shows that England was not stored there as well.
    std::map<unsigned, std::string> fields;
    Codes problems;
  } cases[] = {
      {"CONT lines then a country in the next free line",
       "1 ADDR 1 High St\n2 CONT Flat 2\n2 CONT Leeds\n2 CTRY England\n",
       {{IND_STREET_1, "1 High St"},
        {IND_STREET_2, "Flat 2"},
        {IND_CITY, "Leeds"},
        {IND_STATE, "England"},
        {IND_COUNTRY, ""}},
       {}},
      {"every structured line",
       "1 ADDR\n2 ADR1 1 High St\n2 ADR2 Flat 2\n2 CITY Leeds\n2 STAE Yorks\n2 POST LS1\n"
       "2 CTRY England\n2 PHON 0113\n",
       {{IND_STREET_1, "1 High St"},
        {IND_STREET_2, "Flat 2"},
        {IND_CITY, "Leeds"},
        {IND_STATE, "Yorks"},
        {IND_ZIP, "LS1"},
        {IND_COUNTRY, "England"},
        {IND_PHONE, "0113"}},
       {}},
      {"CONT lines run to the e-mail line and no further",
       "1 ADDR a\n2 CONT b\n2 CONT c\n2 CONT d\n2 CONT e\n2 CONT f\n2 CONT g\n2 CONT h\n2 CTRY i\n",
       {{IND_STREET_1, "a"},
        {IND_STREET_2, "b"},
        {IND_CITY, "c"},
        {IND_STATE, "d"},
        {IND_ZIP, "e"},
        {IND_COUNTRY, "f"},
        {IND_EMAIL, "g"}},
       {}},
      {"a long line is cut to 80 characters",
       "1 ADDR " + long_line + "\n",
       {{IND_STREET_1, long_line.substr(0, 80)}},
       {}},
      {"a line an address does not take",
       "1 ADDR a\n2 DATE 1900\n2 CITY Leeds\n",
       {{IND_STREET_1, "a"}, {IND_CITY, "Leeds"}},
       {kGedProbUnexpectedTag}},
      {"an individual's own phone",
       "1 PHON 555 1234\n2 DATE 1900\n",
       {{IND_PHONE, "555 1234"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Import("0 @I1@ INDI\n1 NAME A /B/\n" + c.lines), c.problems);
    // The row's name is in the trace already, so the message adds the field number to tell which
    // of its fields differs.
    for (const auto& [field, text] : c.fields) {
      EXPECT_EQ(Text(1, field), text) << "field " << field;
    }
  }
}

// Each row adds a child and its families to the same four parents and reads the links from the
// child's side. A link may be named by the family's CHIL, the child's FAMC or both, and must come
// out as one.
TEST_F(GedImportFactsTest, ChildrenAreLinkedOnceWithTheirRelationToEachFamily) {
  // Fathers @H1@ and @H2@, mother @W1@; the child @C1@.
  const std::string people =
      "0 @H1@ INDI\n1 NAME H /One/\n1 SEX M\n0 @H2@ INDI\n1 NAME H /Two/\n1 SEX M\n"
      "0 @W1@ INDI\n1 NAME W /One/\n1 SEX F\n0 @W2@ INDI\n1 NAME W /Two/\n1 SEX F\n";
  const struct {
    const char* name;
    std::string lines;  // the child and the families
    // Per parent family of the child, in order: the family's husband's name and the father's
    // and mother's relation.
    std::vector<std::tuple<std::string, int, int>> parents;
    // 0 is a sex not given. A _STEP line sets 1 when the record has none; against SEX F the record
    // keeps its 2 and the conflict is logged.
    int sex;  // the child's
    Codes problems;
  } cases[] = {
      {"CHIL and FAMC name the same link",
       "0 @C1@ INDI\n1 NAME C /One/\n1 FAMC @F1@\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C1@\n",
       {{"H One", 1, 1}},
       0,
       {}},
      {"a second family with another husband and the same wife",
       "0 @C1@ INDI\n1 NAME C /One/\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C1@\n"
       "0 @F2@ FAM\n1 HUSB @H2@\n1 WIFE @W1@\n1 CHIL @C1@\n",
       {{"H One", 1, 1}, {"H Two", 0, 1}},
       0,
       {}},
      {"a second family with other parents altogether",
       "0 @C1@ INDI\n1 NAME C /One/\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C1@\n"
       "0 @F2@ FAM\n1 HUSB @H2@\n1 WIFE @W2@\n1 CHIL @C1@\n",
       {{"H One", 1, 1}, {"H Two", 0, 0}},
       0,
       {}},
      {"ADOP below the child line",
       "0 @C1@ INDI\n1 NAME C /One/\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C1@\n2 ADOP\n",
       {{"H One", 2, 2}},
       0,
       {}},
      {"the foster tag on the child's own record",
       "0 @C1@ INDI\n1 NAME C /One/\n1 FAMC @F1@\n"
       "1 _FOST\n0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n",
       {{"H One", 3, 3}},
       0,
       {}},
      {"the father's and the mother's relation named below the child line",
       "0 @C1@ INDI\n1 NAME C /One/\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C1@\n2 _FREL Adopted\n2 _MREL Nonsense\n",
       {{"H One", 2, 1}},
       0,
       {}},
      // Code 3 is foster, as the foster tag writes it; 4 is step.
      {"foster and step relations named in words",
       "0 @C1@ INDI\n1 NAME C /One/\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C1@\n2 _FREL Foster\n2 _MREL Step\n",
       {{"H One", 3, 4}},
       0,
       {}},
      {"a child line that gives the sex",
       "0 @C1@ INDI\n1 NAME C /One/\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 _STEP @C1@\n",
       {{"H One", 1, 1}},
       1,
       {}},
      {"a sex that contradicts the record's is reported and the link made",
       "0 @C1@ INDI\n1 NAME C /One/\n1 SEX F\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 _STEP @C1@\n",
       {{"H One", 1, 1}},
       2,
       {kGedProbSexConflict}},
      // An id pointed to but never defined is logged, and its record made empty.
      {"links to ids not defined",
       "0 @C1@ INDI\n1 NAME C /One/\n1 FAMC @F9@\n"
       "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n1 CHIL @C9@\n1 CHIL\n",
       {{"", 1, 1}},
       0,
       {kGedProbNoXref, kGedLogUndefinedInd, kGedLogUndefinedFam}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Import(people + c.lines), c.problems);
    // The ids sort C1, H1, H2, W1, W2: the child is individual 1.
    ASSERT_EQ(Text(1, IND_NAME), "C One");
    EXPECT_EQ(int(Ind_GetSex(file_, 1, IND_SEX)), c.sex);
    // This must hold before the loop, which takes its expected values by position. Parent families
    // are numbered from 1, the table's entries from 0.
    ASSERT_EQ(Ind_GetParentsCount(file_, 1), c.parents.size());
    for (std::uint32_t i = 1; i <= c.parents.size(); ++i) {
      const auto& [husband, father, mother] = c.parents[i - 1];
      const ParentLink link = Ind_GetParentLink(file_, 1, i);
      // A family made only because a FAMC pointed to it has no husband, and his name then reads as
      // an empty string; the last row expects this for @F9@.
      EXPECT_EQ(Text(Mrg_GetHusband(file_, link.mrg), IND_NAME), husband);
      EXPECT_EQ(ParentLink_FatherRelation(link.relation), father) << "family " << i;
      EXPECT_EQ(ParentLink_MotherRelation(link.relation), mother) << "family " << i;
      // Seen from the family, the child must be there once, even where both CHIL and FAMC named
      // it.
      EXPECT_EQ(Mrg_GetChildCount(file_, link.mrg), 1u);
    }
  }
}

// Both limits are tried in one import, each exceeded by exactly one, so each problem is expected
// once and the first 99 links must survive.
TEST_F(GedImportFactsTest, LinksStopAtNinetyNine) {
  // A family of 100 children, and an individual who is child of 100 families.
  std::ostringstream text;
  text << "0 @A@ INDI\n1 NAME A /Many/\n";
  text << "0 @F0@ FAM\n";
  // These ids are defined further down, so the family's links are all forward references.
  for (int i = 1; i <= 100; ++i) text << "1 CHIL @K" << i << "@\n";
  for (int i = 1; i <= 100; ++i) {
    text << "0 @K" << i << "@ INDI\n1 NAME K /" << i << "/\n";
    text << "0 @G" << i << "@ FAM\n1 CHIL @A@\n";
  }
  const Codes problems = Import(text.str());
  EXPECT_EQ(problems, (Codes{kGedProbParents99, kGedProbChildren99}));
  EXPECT_EQ(Ind_GetParentsCount(file_, 1), 99u);
  // The number of the large family is not assumed. The loop visits the families that each
  // individual is a child of and keeps the largest child count; the @G@ families have one child
  // each, so 99 can only come from @F0@. A child that was refused its link has no parents and is
  // passed over.
  std::uint32_t largest = 0;
  for (std::uint32_t ind = 1; ind < Ind_Limit(file_); ++ind) {
    for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file_, ind); ++i) {
      largest = std::max(largest, Mrg_GetChildCount(file_, Ind_GetParentLink(file_, ind, i).mrg));
    }
  }
  EXPECT_EQ(largest, 99u);
}

// The tag gives a spouse's first choice of place, not a fixed one. With two WIFE lines, @W1@ takes
// the wife's place and @M1@ the husband's, which is still free; a third spouse finds neither.
// Naming @M1@ twice must not put him in both places, so the wife stays empty.
TEST_F(GedImportFactsTest, SpousesTakeTheFreePlaceAndAThirdIsRefused) {
  const struct {
    const char* name;
    std::string family;
    const char* husband;
    const char* wife;
    Codes problems;
  } cases[] = {
      {"husband and wife", "1 HUSB @M1@\n1 WIFE @W1@\n", "M One", "W One", {}},
      {"two WIFE lines", "1 WIFE @W1@\n1 WIFE @M1@\n", "M One", "W One", {}},
      {"a third spouse",
       "1 HUSB @M1@\n1 WIFE @W1@\n1 WIFE @W2@\n",
       "M One",
       "W One",
       {kGedProbTwoSpouses}},
      {"the same spouse twice", "1 HUSB @M1@\n1 HUSB @M1@\n", "M One", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // None of the individuals has a SEX line, so the outcome rests on the tags and their order
    // alone.
    EXPECT_EQ(Import("0 @M1@ INDI\n1 NAME M /One/\n0 @W1@ INDI\n1 NAME W /One/\n"
                     "0 @W2@ INDI\n1 NAME W /Two/\n0 @F1@ FAM\n" +
                     c.family),
              c.problems);
    ASSERT_EQ(Ind_GetMarriageCount(file_, 1), 1u);  // the ids sort M1, W1, W2
    // Marriages are numbered from 1, and the check above makes sure that the first one exists.
    const std::uint32_t mrg = Ind_GetMarriage(file_, 1, 1);
    EXPECT_EQ(Text(Mrg_GetHusband(file_, mrg), IND_NAME), c.husband);
    EXPECT_EQ(Text(Mrg_GetWife(file_, mrg), IND_NAME), c.wife);
  }
}

// The level of a SOUR line decides what it supports: below _MDCL it belongs to the medical text,
// and below CAUS, one level deeper than the death's own lines, to the cause and not to the death.
TEST_F(GedImportFactsTest, MedicalTextsAndCausesOfDeathKeepTheirCitations) {
  const Codes problems = Import(
      "0 @I1@ INDI\n1 NAME A /B/\n1 _MDCL Asthma since childhood\n2 SOUR @S1@\n3 PAGE 7\n"
      "2 DATE 1900\n1 DEAT\n2 DATE 1950\n2 CAUS Fever\n3 SOUR @S1@\n4 PAGE 9\n"
      "0 @F1@ FAM\n1 _MDCL no place for it\n");
  // A date below the medical text, and a medical text of a family, have no place.
  EXPECT_EQ(problems, (Codes{kGedProbUnexpectedTag, kGedProbUnexpectedTag}));
  // The DATE refused below this text must cost neither the text nor the citation read before it.
  EXPECT_EQ(Text(1, IND_MEDICAL), "Asthma since childhood");
  EXPECT_EQ(Citation_CountInd(file_, 1, IND_MEDICAL_SOURCE, 0, kCitationListGeneral), 1u);
  EXPECT_EQ(Text(1, IND_DEATH_CAUSE), "Fever");
  EXPECT_EQ(Citation_CountInd(file_, 1, IND_DEATH_CAUSE_SOURCE, 0, kCitationListGeneral), 1u);
}

// This test calls the importer directly on the fixture's file. Import would replace that file, and
// with it the fact and the mapping that have to be there before the text is read.
TEST_F(GedImportFactsTest, ATextInMemoryGoesToTheUserFactItsTagIsMappedTo) {
  // The copy mapping (set 28) maps OCCU onto the user-defined fact "Trade".
  const FIELDCODE trade = Fact_FindOrDefineInd(file_, "Trade", 1, 1);
  ASSERT_NE(trade, 0);
  const StyleSet set = Style_GetSet(file_, 28);
  // A mapping is a pair of entries with the same index, here 1: this one holds the tag, and the
  // one at 0x30000 + 1 holds the field it goes to.
  Style_SetValue(file_, set, 0, 0, 1, kGedOccu, 0);
  Style_SetValue(file_, set, 0, 0, 0x30000 + 1, trade, 0);
  // The import writes the number of the new individual here. It starts at 0 so that an import that
  // made none is caught before the number is used.
  std::uint32_t record = 0;
  std::int32_t problems = -1;
  ASSERT_EQ(Raised([&] {
              Ged_ImportFile(file_, nullptr, file_, &record, DB_GetPath(file_),
                             "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n1 OCCU Smith\n0 TRLR\n", 0,
                             nullptr, &problems);
            }),
            0);
  ASSERT_NE(record, 0u);
  // Trade was defined before the import, so its code is still good, and finding the text under it
  // shows that OCCU followed the mapping.
  EXPECT_EQ(Text(record, Field_FactPart(file_, trade, kValueTextLine)), "Smith");
}

}  // namespace
