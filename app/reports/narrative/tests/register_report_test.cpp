// The Register and NGS reports over small families, read back as the engine's reader shows them
// and, saved as RTF, as unrtf and LibreOffice read them: the person paragraph's sentences chosen
// by the parts present, marriages with numbered spouses and their parents, notes and fact lists
// with inline and end-note sources, children lists numbered as each system numbers them (and
// every child reference leading to the paragraph of that number), and the notes of books.
#include "app/reports/narrative/register_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/reports/narrative/ngs_report.h"
#include "app/reports/narrative/rtf_escape.h"
#include "app/reports/narrative/tests/support/narrative_fixture.h"
#include "app/richtext/notes.h"
#include "app/sources/sources_start.h"
#include "app/store/field_table.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/richtext/xlat_context.h"
#include "wrapper/date_packed.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

std::string register_read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string register_quoted(const std::string& path) { return "'" + path + "'"; }

// Follows every child reference of a report's RTF to the paragraph mark of its number. The
// format reads the reference's generation and number and the number printed on the child line,
// which must be the same. Answers the count of references.
int FollowReferences(const std::string& rtf, const char* format) {
  int refs = 0;
  const std::string head = "{\\gvxrefgen";
  for (std::size_t at = rtf.find(head); at != std::string::npos; at = rtf.find(head, at + 1)) {
    unsigned generation = 0, number = 0, printed = 0;
    EXPECT_EQ(std::sscanf(rtf.c_str() + at, format, &generation, &number, &printed), 3)
        << rtf.substr(at, 40);
    EXPECT_EQ(number, printed);
    const std::string mark =
        "\\gvxmarkgen" + std::to_string(generation) + "\\gvxmarknum" + std::to_string(number) + "}";
    EXPECT_NE(rtf.find(mark), std::string::npos) << mark;
    ++refs;
  }
  return refs;
}

class RegisterTest : public NarrativeFamilyTest {
 protected:
  void SetUp() override {
    NarrativeFamilyTest::SetUp();
    Sources_Start();
  }
  void TearDown() override {
    Sources_Stop();
    NarrativeFamilyTest::TearDown();
  }
  std::uint32_t Kid(std::uint32_t family, const char* text, int sex = kSexMale) {
    return NewKidNamed(family, text, sex);
  }
  static PackedDate DateOf(const char* text) {
    return DateFromString(nullptr, text, 0, 0, nullptr);
  }
  void Fact(std::uint32_t id, unsigned dateCode, const char* date, const char16_t* place) {
    if (date != nullptr) {
      const PackedDate d = DateOf(date);
      Ind_SetFactDate(file_, id, dateCode, date_low(d), date_high(d));
    }
    if (place != nullptr) Ind_SetFactLine(file_, id, dateCode + (IND_LINE_0 - IND_DATE_0), place);
  }
  void Wed(std::uint32_t family, const char* date, const char16_t* place) {
    if (date != nullptr) {
      const PackedDate d = DateOf(date);
      Mrg_SetFactDate(file_, family, MRG_DATE_0, date_low(d), date_high(d));
    }
    if (place != nullptr) Mrg_SetFactLine(file_, family, MRG_LINE_0, place);
  }
  std::uint32_t Source(const char16_t* title) {
    const char16_t* texts[kMasterSourceTexts] = {title, u""};
    return MasterSource_CreateWithFields(file_, 0, texts, 0);
  }
  void Cite(std::uint32_t id, FIELDCODE code, std::uint32_t source, const char16_t* footnote) {
    ASSERT_TRUE(Citation_SetInd(file_, id, code, source, u"", u"", footnote, u"", 0, 0,
                                kCitationListGeneral));
  }
  // The report saved as RTF and read by a reader: "unrtf" or "soffice".
  std::string ReadBack(GenRpt* report, const std::string& name, const std::string& reader) {
    const std::string rtf = Path(name + ".rtf");
    ErrorFrame frame;
    EXPECT_EQ(frame.Run([&] { GenRpt_SaveAs(report, rtf.c_str(), kGenRptSaveRtf); }), 0);
    EXPECT_TRUE(RtfEscape_Balanced(register_read_all(rtf))) << name;
    if (reader == "unrtf")
      return CommandOutput("unrtf --text " + register_quoted(rtf) + " 2>/dev/null");
    const std::string dir = Path("lo");
    CommandOutput("soffice --headless -env:UserInstallation=file://" + Path("profile") +
                  " --convert-to 'txt:Text (encoded):UTF8' --outdir " + register_quoted(dir) + " " +
                  register_quoted(rtf) + " >/dev/null 2>&1");
    std::string text = register_read_all(dir + "/" + name + ".txt");
    // LibreOffice keeps a run of blanks as narrow and no-break spaces.
    for (const char* space : {"\xc2\xa0", "\xe2\x80\x86"}) {
      for (std::size_t at; (at = text.find(space)) != std::string::npos;)
        text.replace(at, std::strlen(space), " ");
    }
    return text;
  }
};

// The head sentence: the template follows the parts present, and a fact without a date but
// with sources still takes its date's place so that its sources have one.
TEST_F(RegisterTest, HeadSentenceFollowsThePartsPresent) {
  Set(kStyleKeySources, 2);  // inline
  const std::uint32_t birthSource = Source(u"Parish Register");
  const struct {
    const char* name;
    const char* birth;
    const char16_t* birthPlace;
    const char* death;
    const char16_t* deathPlace;
    bool birthCited;
    const char* line;
  } rows[] = {
      {"nothing known", nullptr, nullptr, nullptr, nullptr, false, "1.  ADAM1 ROOT."},
      {"birth place only", nullptr, u"York", nullptr, nullptr, false,
       "1.  ADAM1 ROOT was born in York."},
      {"birth date only", "1850", nullptr, nullptr, nullptr, false,
       "1.  ADAM1 ROOT was born 1850."},
      {"death date and place", nullptr, nullptr, "1920", u"Leeds", false,
       "1.  ADAM1 ROOT died 1920 in Leeds."},
      {"everything", "1850", u"York", "1920", u"Leeds", false,
       "1.  ADAM1 ROOT was born 1850 in York, and died 1920 in Leeds."},
      {"a cited birth without date", nullptr, nullptr, "1920", nullptr, true,
       "1.  ADAM1 ROOT was born  (Sources: Parish Register.), and died 1920."},
      // A death known only as "dead" is told without a date.
      {"death only as the status dead", "1850", nullptr, "dead", nullptr, false,
       "1.  ADAM1 ROOT was born 1850, and died."},
      {"the status dead with a place", nullptr, nullptr, "dead", u"Leeds", false,
       "1.  ADAM1 ROOT died in Leeds."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t root = Named("Adam Root");
    Fact(root, IND_DATE_0, row.birth, row.birthPlace);
    Fact(root, IND_DATE_1, row.death, row.deathPlace);
    if (row.birthCited) Cite(root, IND_DATE_0, birthSource, u"Baptism book");
    RegisterReport report(file_, props_, root, 1);
    EXPECT_EQ(LineOf(Shown(&report), "1."), row.line);
  }
  // Sources of the name alone give the bare template, which carries them.
  const std::uint32_t named = Named("Cited Person");
  Cite(named, IND_NAME, Source(u"Census"), u"");
  RegisterReport report(file_, props_, named, 1);
  EXPECT_EQ(LineOf(Shown(&report), "1."), "1.  CITED1 PERSON (Sources: Census.).");
}

// Marriage sentences: a number before each spouse only when there are several, the spouse's
// parents with the relation word when known, the union's own verb for a marriage of another
// kind, and the spouse's own birth and death after it.
TEST_F(RegisterTest, MarriageSentencesNameSpousesTheirParentsAndTheirLives) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t eve = Named("Eve Stone", kSexFemale);
  const std::uint32_t first = Couple(root, eve);
  Mrg_SetKind(file_, first, MRG_KIND, 2);
  Wed(first, "1870", u"York");
  Child(Couple(Named("Abel Stone"), Named("Ada Moor", kSexFemale)), eve);
  Fact(eve, IND_DATE_0, "1852", nullptr);
  const std::uint32_t second = Couple(root, Named("Lil Dale", kSexFemale));
  Mrg_SetKind(file_, second, MRG_KIND, 4);

  RegisterReport two(file_, props_, root, 1);
  // The data layer keeps the later marriage first.
  EXPECT_EQ(LineOf(Shown(&two), "1."),
            "1.  ADAM1 ROOT.  He had a relationship with (1) LIL DALE.  He married (2) EVE STONE, "
            "daughter of ABEL STONE and ADA MOOR, on 1870 in York.  She was born 1852.");

  const std::uint32_t lone = Named("Lone Wolf", kSexFemale);
  Couple(Named("Rex Hart"), lone);
  RegisterReport one(file_, props_, lone, 1);
  EXPECT_EQ(LineOf(Shown(&one), "1."), "1.  LONE1 WOLF.  She married REX HART.");
}

// Register numbering: only people with children of their own carry numbers; a child line points
// at that number; the children of all marriages are one series of roman numerals; a couple who
// both have entries lists the children once, under the first, and the other refers there.
TEST_F(RegisterTest, RegisterNumbersPeopleWithChildrenAndListsChildrenInOneSeries) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t f1 = Couple(root, Named("Eve Stone", kSexFemale));
  const std::uint32_t f2 = Couple(root, Named("Lil Dale", kSexFemale));
  const std::uint32_t cain = Kid(f1, "Cain Root");
  Kid(f1, "Abel Root");
  const std::uint32_t awan = Kid(f2, "Awan Root", kSexFemale);
  Kid(f2, "Seth Root");
  Kid(Couple(cain, Named("Nora Hill", kSexFemale)), "Enoch Root");
  // Cain's son by Nora marries Awan's daughter: both have entries in generation 3.
  const std::uint32_t fa = Couple(Named("Tom Vale"), awan);
  const std::uint32_t ada = Kid(fa, "Ada Vale", kSexFemale);
  const std::uint32_t enoch = Mrg_GetChild(file_, Ind_GetMarriage(file_, cain, 1), 1);
  const std::uint32_t cousins = Couple(enoch, ada);
  Kid(cousins, "Irad Root");

  RegisterReport report(file_, props_, root, 4);
  const std::string shown = Shown(&report);
  EXPECT_EQ(LineOf(shown, "2.\ti."), "2.\ti.\tCAIN2 ROOT.") << shown;
  // The children of the second marriage continue the series.
  EXPECT_NE(shown.find("ii.\tABEL ROOT."), std::string::npos) << shown;
  EXPECT_NE(shown.find("3.\tiii.\tAWAN2 ROOT."), std::string::npos) << shown;
  EXPECT_NE(shown.find("iv.\tSETH ROOT."), std::string::npos) << shown;
  // Numbered people: the root, Cain and Awan, then Enoch and Ada, then nobody else (Irad has
  // no children).
  for (const char* line :
       {"1.  ADAM1 ROOT", "2.  CAIN2 ROOT", "3.  AWAN2 ROOT", "4.  ENOCH3 ROOT", "5.  ADA3 VALE"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
  }
  EXPECT_EQ(shown.find("6.  "), std::string::npos) << shown;
  // Enoch's entry comes first: the cousins' child is listed there, and Ada's entry refers to it.
  EXPECT_NE(shown.find("The child of this family is listed with Enoch Root (number 4)."),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("IRAD"), shown.rfind("IRAD")) << "listed once: " << shown;

  // Every reference names the generation and number of a paragraph that exists, and the
  // reference's number is the number printed in front of the child.
  const int refs = FollowReferences(GenRpt_BuildText(&report), "{\\gvxrefgen%u\\gvxrefnum%u %u.}");
  EXPECT_EQ(refs, 4);  // Cain, Awan, Enoch and Ada
}

// NGS numbering: every child takes the next number of one running series, children with
// paragraphs are marked "+", and their paragraphs carry the number of their line, also when
// the text is written again after the report's memory grew.
TEST_F(RegisterTest, NgsNumbersEveryChildAndCarriesTheNumbersIntoTheParagraphs) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t f1 = Couple(root, Named("Eve Stone", kSexFemale));
  Kid(f1, "Abel Root");
  const std::uint32_t cain = Kid(f1, "Cain Root");
  const std::uint32_t nora = Named("Nora Hill", kSexFemale);
  const std::uint32_t fc = Couple(cain, nora);
  Wed(fc, "1870", nullptr);
  Kid(fc, "Enoch Root");
  Kid(fc, "Irad Root");
  const std::uint32_t lamech = Kid(fc, "Lamech Root");
  Kid(Couple(lamech, Named("Zil Moor", kSexFemale)), "Jabal Root");
  // Abel married without children: his marriage is told in his child line.
  const std::uint32_t abel = Mrg_GetChild(file_, f1, 1);
  Wed(Couple(abel, Named("Mara Dale", kSexFemale)), nullptr, u"Nod");

  NgsReport report(file_, props_, root, 4);
  const std::string shown = Shown(&report);
  EXPECT_NE(shown.find("\t2\ti.\tAbel2 Root.  He married Mara Dale in Nod."), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("+\t3\tii.\tCain Root."), std::string::npos) << shown;
  EXPECT_NE(shown.find("\t4\ti.\tEnoch3 Root.\r\t5\tii.\tIrad Root."), std::string::npos) << shown;
  EXPECT_NE(shown.find("+\t6\tiii.\tLamech Root."), std::string::npos) << shown;
  EXPECT_NE(shown.find("\t7\ti.\tJabal4 Root."), std::string::npos) << shown;
  // The paragraphs: the root 1, Cain 3, Lamech 6, in bold with a leading tab.
  EXPECT_EQ(LineOf(shown, "1."), "1.  Adam1 Root.  He married Eve Stone.") << shown;
  EXPECT_EQ(LineOf(shown, "3."), "3.  Cain2 Root (Adam1).  He married Nora Hill on 1870.") << shown;
  EXPECT_EQ(LineOf(shown, "6."), "6.  Lamech3 Root (Cain2, Adam1).  He married Zil Moor.") << shown;

  // Each "+" leads to the paragraph whose mark carries the number printed after it.
  EXPECT_EQ(FollowReferences(GenRpt_BuildText(&report), "{\\gvxrefgen%u\\gvxrefnum%u +}\\tab %u"),
            2);  // Cain and Lamech

  // A second rendering numbers from 1 again, and an overflow forced in every step hands out the
  // same numbers (the step's checkpoint keeps the running number).
  const std::string again = Shown(&report);
  EXPECT_EQ(again, shown);
  Ini_PutString("Options", "GenReportsMemSize", "262144");
  GenRpt_InitMemory();
  Notes_SetIndText(file_, cain, std::u16string(60000, u'{').c_str());
  Set(kStyleKeyPersonNotes, 1);
  NgsReport grown(file_, props_, root, 4);
  const std::string big = Shown(&grown);
  Ini_PutString("Options", "GenReportsMemSize", nullptr);
  EXPECT_NE(big.find("+\t6\tiii.\tLamech Root."), std::string::npos);
  EXPECT_EQ(LineOf(big, "6."), LineOf(shown, "6."));
}

// The sentence of a child without a paragraph of its own: birth, death and the relation to the
// parent joined by each report's own joiner, then every marriage (a marriage without a spouse
// still gives its date in the Register; NGS tells marriages in sentences of their own, the
// spouse's birth taking the place of the full stop).
TEST_F(RegisterTest, ChildLinesTellBirthDeathRelationAndMarriages) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t family = Couple(root, Named("Eve Stone", kSexFemale));
  const std::uint32_t cain = Named("Cain Root");
  Child(family, cain, ParentLink_Make(2, 1, 0, 0));  // adopted by his father
  Fact(cain, IND_DATE_0, "1850", u"York");
  Fact(cain, IND_DATE_1, nullptr, u"Leeds");
  const std::uint32_t nora = Named("Nora Hill", kSexFemale);
  Fact(nora, IND_DATE_0, "1852", nullptr);
  Wed(Couple(cain, nora), "1870", nullptr);
  Wed(Couple(cain, 0), "1880", u"Hull");

  const struct {
    const char* report;
    const char* line;
  } rows[] = {
      {"Register",
       "i.\tCAIN2 ROOT, born 1850, York; died Leeds; was adopted; married 1880, Hull; married (2) "
       "NORA HILL, 1870 (born 1852)."},
      {"NGS",
       "2\ti.\tCain2 Root, born 1850 in York; died in Leeds; was adopted.  He married (2) Nora "
       "Hill on 1870.  She was born 1852."},
  };
  RegisterReport registerReport(file_, props_, root, 2);
  NgsReport ngsReport(file_, props_, root, 2);
  GenRpt* reports[] = {&registerReport, &ngsReport};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(rows[k].report);
    const std::string shown = Shown(reports[k]);
    EXPECT_EQ(LineOf(shown, k == 0 ? "i." : "2\t"), rows[k].line) << shown;
  }
}

// Notes as long as they are stored, made of braces, backslashes, tabs and line breaks, come out
// whole in both reports: nothing overruns the text and every character reaches the reader.
TEST_F(RegisterTest, NotesOfTheGreatestLengthComeOutWhole) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t kid = Kid(Couple(root, Named("Eve Stone", kSexFemale)), "Cain Root");
  std::u16string note;
  std::size_t pairs = 0;
  for (; note.size() + 14 <= kNoteMaxChars; ++pairs) note += u"{}\r\n";
  const std::size_t backslashes = kNoteMaxChars - note.size();
  note.resize(kNoteMaxChars, u'\\');
  Notes_SetIndText(file_, root, note.c_str());
  Notes_SetIndText(file_, kid, u"Cain's note: {braced}\ttabbed\r\nsecond line");
  Set(kStyleKeyPersonNotes, 1);

  RegisterReport registerReport(file_, props_, root, 2);
  NgsReport ngsReport(file_, props_, root, 2);
  for (GenRpt* report : std::initializer_list<GenRpt*>{&registerReport, &ngsReport}) {
    const std::string text = ReadBack(report, "notes", "unrtf");
    std::size_t open = 0, close = 0, back = 0;
    for (char c : text) {
      open += c == '{';
      close += c == '}';
      back += c == '\\';
    }
    // Cain's own note holds one pair more.
    EXPECT_EQ(open, pairs + 1);
    EXPECT_EQ(close, pairs + 1);
    EXPECT_EQ(back, backslashes);
    EXPECT_TRUE(text.find("Notes for ADAM ROOT") != std::string::npos ||
                text.find("Notes for Adam Root") != std::string::npos);
    EXPECT_NE(WordsOf(text).find("Cain's note: {braced} tabbed second line"), std::string::npos)
        << "the child's note, indented under the child line";
  }
}

// Fact lists and sources: inline lists with item numbers only for several sources, end notes
// numbered once per repeated citation, nothing at all with sources off; facts with a date but
// no place and a place but no date; a citation whose source is gone leaves no empty brackets;
// an individual without other facts gets no heading.
TEST_F(RegisterTest, FactListsAndSourcesInlineAsEndNotesOrNone) {
  const std::uint32_t root = Named("Adam Root");
  Fact(root, IND_DATE_0, "1850", u"York");
  const std::uint32_t parish = Source(u"Parish"), census = Source(u"Census");
  Cite(root, IND_DATE_0, parish, u"Parish book");
  Cite(root, IND_DATE_0, census, u"Census 1851");
  Cite(root, IND_DATE_1, 4242, u"");  // a source that is gone: no text
  Fact(root, IND_DATE_2, "1851", nullptr);
  Fact(root, IND_DATE_3, nullptr, u"Hull");
  Cite(root, IND_DATE_3, census, u"Census 1851");
  Set(kStyleKeyPersonFacts, 1);
  const std::uint32_t wife = Named("Eve Stone", kSexFemale);
  Couple(root, wife);

  const struct {
    std::uint32_t sources;
    const char* head;
    std::vector<const char*> present, absent;
  } rows[] = {
      {kSourcesNone,
       "1.  ADAM1 ROOT was born 1850 in York.  He married EVE STONE.",
       {"Burial: Hull", "Christening: 1851"},
       {"Sources", "Notes"}},
      {2,
       "1.  ADAM1 ROOT was born 1850 in York (Sources: 1. Parish., 2. Census.).  He married EVE "
       "STONE.",
       {"Burial: Hull (Sources: Census.)"},
       {"()", "( )", "Notes"}},
      {kSourcesEndNotes,
       "1.  ADAM1 ROOT was born 1850 in York1,2.  He married EVE STONE.",
       {"Burial: Hull2", "1.  Parish.", "2.  Census."},
       {"3.  ", "Sources"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sources);
    Set(kStyleKeySources, row.sources);
    RegisterReport report(file_, props_, root, 1);
    const std::string shown = Shown(&report);
    EXPECT_EQ(LineOf(shown, "1."), row.head) << shown;
    EXPECT_NE(shown.find("More about ADAM ROOT:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("More about EVE STONE:"), std::string::npos) << "no facts, no heading";
    for (const char* text : row.present) EXPECT_NE(shown.find(text), std::string::npos) << text;
    for (const char* text : row.absent) EXPECT_EQ(shown.find(text), std::string::npos) << text;
  }
}

// The notes the books show: the marriage's when one is given, else the individual's, escaped
// and closed; nothing but the end for a record without notes.
TEST_F(RegisterTest, RegisterCreateTurnsNotesIntoReportText) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t family = Couple(root, Named("Eve Stone", kSexFemale));
  Notes_SetIndText(file_, root, u"a {b}\\c\r\nnext");
  Notes_SetMrgText(file_, family, u"wed\tday");
  std::string text;
  RegisterReport_Create(nullptr, file_, root, 0, &text);
  // The line after a break stays text: "\\parnext" would be a word of its own.
  EXPECT_EQ(text, "a \\{b\\}\\\\c\r\n\\par next\r\n");
  RegisterReport_Create(nullptr, file_, root, family, &text);
  EXPECT_EQ(text, "wed\\tab day\r\n");
  RegisterReport_Create(nullptr, file_, Named("Nobody Else"), 0, &text);
  EXPECT_EQ(text, "\r\n");
}

// Both reports of one small family, converted by LibreOffice: the Register numbers only people
// with descendants and numbers children with roman numerals across marriages; the NGS report
// numbers every child and marks continued lines with "+". A person with dozens of marriages and
// a child in two families of one parent give well-formed reports.
TEST_F(RegisterTest, BothReportsReadByLibreOffice) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t f1 = Couple(root, Named("Eve Stone", kSexFemale));
  const std::uint32_t cain = Kid(f1, "Cain Root");
  Kid(Couple(cain, Named("Nora Hill", kSexFemale)), "Enoch Root");
  for (int i = 0; i < 30; ++i)
    Couple(root, Named(("Wife" + std::to_string(i) + " Many").c_str(), kSexFemale));
  const std::uint32_t twice = Kid(f1, "Twice Root");
  Child(Ind_GetMarriage(file_, root, 5), twice);

  RegisterReport registerReport(file_, props_, root, 3);
  const std::string reg = WordsOf(ReadBack(&registerReport, "register", "soffice"));
  ASSERT_FALSE(reg.empty());
  EXPECT_NE(reg.find("1. ADAM1 ROOT"), std::string::npos) << reg;
  EXPECT_NE(reg.find("2. i. CAIN2 ROOT."), std::string::npos) << reg;
  EXPECT_NE(reg.find("ii. TWICE ROOT."), std::string::npos) << reg;
  EXPECT_NE(reg.find("(31) WIFE29 MANY"), std::string::npos) << reg;
  EXPECT_NE(reg.find("2. CAIN2 ROOT"), std::string::npos) << reg;
  EXPECT_EQ(reg.find("gvx"), std::string::npos);

  NgsReport ngsReport(file_, props_, root, 3);
  const std::string ngs = WordsOf(ReadBack(&ngsReport, "ngs", "soffice"));
  ASSERT_FALSE(ngs.empty());
  EXPECT_NE(ngs.find("+ 2 i. Cain2 Root."), std::string::npos) << ngs;
  EXPECT_NE(ngs.find("3 ii. Twice Root."), std::string::npos) << ngs;
  EXPECT_NE(ngs.find("2. Cain2 Root"), std::string::npos) << ngs;
  EXPECT_NE(ngs.find("4 i. Enoch3 Root."), std::string::npos) << ngs;
}

}  // namespace
