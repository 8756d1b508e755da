// The sentence machinery through a small report over a descendant list: generation headings,
// person numbers, generation marks and lineages as the engine's reader shows them; end notes
// with repeated and alternating citations, also with an overflow forced in every step; name and
// couple pieces of hostile names saved as RTF and read by unrtf, and imported by the engine,
// whose index entries must name the right individuals and no others.
#include "app/reports/narrative/sentence_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/reports/narrative/rtf_escape.h"
#include "app/reports/narrative/tests/support/narrative_fixture.h"
#include "app/store/field_table.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/richtext/xlat_context.h"
#include "wrapper/error.h"

namespace {

// A sentence report over a descendant list whose steps cite the texts a test gives them, and
// that can force an overflow once in every step after its citations were written.
class ProseReport : public SentenceReport {
 public:
  ProseReport(FamilyFile* records, StyleSet props, std::uint32_t from, std::uint16_t generations)
      : SentenceReport(nullptr, records, props) {
    root = from;
    generationList = new DescGenerationList(records, from, generations);
  }
  std::uint32_t ChildReference(char*, std::uint32_t, std::uint32_t, bool* isEntry) override {
    *isEntry = false;
    return 0;
  }
  std::uint32_t ChildListFormat(char*, std::int32_t) override { return 0; }
  std::uint32_t ChildTextFormat(char*, std::int32_t) override { return 0; }
  std::uint32_t VitalSentence(char*, std::uint32_t, std::uint32_t, bool, bool) override {
    return 0;
  }
  std::uint32_t NotesAndFacts(char* out, std::uint32_t step, std::uint32_t, bool) override {
    std::uint32_t n = 0;
    if (step < citations.size()) {
      const auto& list = citations[step];
      for (std::size_t i = 0; i < list.size(); ++i) {
        n += EndNoteRef(out + n, list[i], i + 1 < list.size());
      }
    }
    if (forceOverflow && overflowed.insert(step).second) ErrorLongJmp(kErrReportBufferFull);
    return n;
  }

  std::vector<std::vector<std::string>> citations;
  bool forceOverflow = false;
  std::set<std::uint32_t> overflowed;
};

using SentenceReportTest = NarrativeFamilyTest;

// A root with three known fathers above him and three generations below.
TEST_F(SentenceReportTest, HeadingsNumbersMarksAndLineages) {
  const std::uint32_t f3 = Named("David Root"), f2 = Named("Carl root"), f1 = Named("Brian Root");
  Child(Couple(f3, 0), f2);
  Child(Couple(f2, 0), f1);
  const std::uint32_t root = Named("Adam Root");
  Child(Couple(f1, 0), root);
  const std::uint32_t f0 = Couple(root, Named("Eve Stone", kSexFemale));
  const std::uint32_t son = Named("Cain Root"), daughter = Named("Awan Root", kSexFemale);
  Child(f0, son);
  Child(f0, daughter);
  const std::uint32_t fs = Couple(son, Named("Nora Hill", kSexFemale));
  const std::uint32_t fd = Couple(Named("Seth Dale"), daughter);
  const std::uint32_t grandson = Named("Enoch Root");
  Child(fs, grandson);
  NewChild(fd);  // daughter's child without children: no entry of its own
  NewChild(Couple(grandson, Named("Ada Moor", kSexFemale)));

  const struct {
    const char* name;
    std::uint32_t lettered;
    std::vector<std::string> lines;  // the person lines, in order
  } rows[] = {
      {"numbered from the oldest father",
       0,
       {"1.  Adam4 Root  (Brian3, Carl2, David1).  He married Eve Stone.",
        "2.  Cain5 Root (Adam4, Brian3, Carl2, David1).  He married Nora Hill.",
        "3.  Awan5 Root (Adam4, Brian3, Carl2, David1).  She married Seth Dale.",
        "4.  Enoch6 Root (Cain5, Adam4, Brian3, Carl2, David1).  He married Ada Moor."}},
      {"fathers lettered",
       1,
       {"1.  Adam1 Root  (BrianA, CarlB, DavidC).  He married Eve Stone.",
        "2.  Cain2 Root (Adam1, BrianA, CarlB, DavidC).  He married Nora Hill.",
        "3.  Awan2 Root (Adam1, BrianA, CarlB, DavidC).  She married Seth Dale.",
        "4.  Enoch3 Root (Cain2, Adam1, BrianA, CarlB, DavidC).  He married Ada Moor."}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Set(kStyleKeyLetteredLineage, row.lettered);
    ProseReport report(file_, props_, root, 4);
    const std::string shown = Shown(&report);
    std::vector<std::string> lines;
    for (int n = 1; n <= 4; ++n) lines.push_back(LineOf(shown, std::to_string(n) + ".  "));
    EXPECT_EQ(lines, row.lines) << shown;
    // One heading before the first person of each generation, in order.
    std::size_t at = 0;
    for (const char* heading :
         {"Generation 1", "Adam", "Generation 2", "Cain", "Awan", "Generation 3", "Enoch"}) {
      const std::size_t found = shown.find(heading, at);
      ASSERT_NE(found, std::string::npos) << heading << " after " << at << " in " << shown;
      at = found;
    }
    EXPECT_EQ(shown.find("Generation 4"), std::string::npos);
  }

  // The grandson's own fathers are the lineage of a report about him; a root without a known
  // father has no parenthesis at all in generation 1.
  Set(kStyleKeyLetteredLineage, 0);
  ProseReport from_grandson(file_, props_, grandson, 2);
  EXPECT_EQ(LineOf(Shown(&from_grandson), "1.  "),
            "1.  Enoch6 Root  (Cain5, Adam4, Brian3, Carl2, David1).  He married Ada Moor.");
  const std::uint32_t lone = Named("Lone Wolf");
  NewChild(Couple(NewKidNamed(Couple(lone, 0), "Cub Wolf"), 0));
  ProseReport from_lone(file_, props_, lone, 2);
  const std::string shown = Shown(&from_lone);
  EXPECT_EQ(LineOf(shown, "1.  "), "1.  Lone1 Wolf.") << shown;
  EXPECT_EQ(LineOf(shown, "2.  "), "2.  Cub2 Wolf (Lone1).") << shown;
}

}  // namespace

namespace {

// The numbers of the references in a report's text, and the notes the reader shows after the
// notes' heading.
std::vector<int> References(std::string rtf) {
  // The generation marks inside the name pieces are superscripts too.
  for (std::size_t at; (at = rtf.find("\\gvxnamebegin ")) != std::string::npos;) {
    const std::size_t end = rtf.find("\\gvxnameend ", at);
    rtf.erase(at, end == std::string::npos ? std::string::npos : end + 12 - at);
  }
  std::vector<int> numbers;
  const std::string super = "{\\super ";
  for (std::size_t at = rtf.find(super); at != std::string::npos; at = rtf.find(super, at + 1)) {
    numbers.push_back(std::atoi(rtf.c_str() + at + super.size()));
  }
  return numbers;
}

TEST_F(SentenceReportTest, EndNotesKeepTheirNumbersThroughOverflows) {
  const std::uint32_t root = Named("Adam Root");
  const std::uint32_t f0 = Couple(root, Named("Eve Stone", kSexFemale));
  NewChild(Couple(NewKidNamed(f0, "Cain Root"), 0));
  NewChild(Couple(NewKidNamed(f0, "Abel Root"), 0));
  const std::vector<std::vector<std::string>> citations = {
      {"Parish book", "Parish book", "Parish book"},
      {"Parish book", "Census 1850", "Parish book"},
      {"Census 1850", "Census 1850", "Deed {\\b 7}"}};
  const std::vector<int> references = {1, 1, 1, 1, 2, 3, 4, 4, 5};
  const std::vector<std::string> notes = {"1. Parish book", "2. Census 1850", "3. Parish book",
                                          "4. Census 1850", "5. Deed {\\b 7}"};
  Set(kStyleKeySources, kSourcesEndNotes);
  std::string unhindered;
  for (bool overflow : {false, true}) {
    SCOPED_TRACE(overflow ? "an overflow in every step" : "no overflow");
    ProseReport report(file_, props_, root, 3);
    ASSERT_EQ(report.StepCount(), 3u);
    report.citations = citations;
    report.forceOverflow = overflow;
    const std::string rtf = GenRpt_BuildText(&report);
    EXPECT_TRUE(RtfEscape_Balanced(rtf));
    EXPECT_EQ(References(rtf), references);
    if (!overflow) {
      unhindered = rtf;
    } else {
      EXPECT_EQ(report.overflowed.size(), 3u);
      EXPECT_EQ(rtf, unhindered) << "retried steps write what an unhindered run writes";
    }
    report.overflowed.clear();
    const std::string shown = Shown(&report);
    const std::size_t heading = shown.rfind("Notes");
    ASSERT_NE(heading, std::string::npos) << shown;
    EXPECT_EQ(WordsOf(shown.substr(heading)), WordsOf("Notes " + notes[0] + " " + notes[1] + " " +
                                                      notes[2] + " " + notes[3] + " " + notes[4]));
  }

  // No sources, or sources inline: no references and no notes from the end-note machinery.
  for (std::uint32_t sources : {0u, 2u}) {
    Set(kStyleKeySources, sources);
    ProseReport report(file_, props_, root, 3);
    report.citations = citations;
    const std::string rtf = GenRpt_BuildText(&report);
    EXPECT_TRUE(References(rtf).empty()) << sources;
    EXPECT_EQ(Shown(&report).find("Notes"), std::string::npos) << sources;
  }
}

TEST_F(SentenceReportTest, AnEmptyListWritesOnlyTheHeaderAndTheTrailer) {
  ProseReport report(file_, props_, Named("Adam Root"), 1);
  delete report.generationList;
  report.generationList = nullptr;
  EXPECT_EQ(report.StepCount(), 0u);
  const std::string rtf = GenRpt_BuildText(&report);
  EXPECT_EQ(rtf.substr(rtf.size() - 17), "\\deftab360\r\n\\par}") << rtf;
}

TEST_F(SentenceReportTest, GenerationMarksAndSmallCapitals) {
  const struct {
    std::int32_t shown;
    const char* mark;
  } marks[] = {{1, "1"},    {12, "12"},   {-1, "A"},     {-26, "Z"}, {-27, "AA"},
               {-28, "AB"}, {-702, "ZZ"}, {-703, "AAA"}, {0, ""}};
  for (const auto& m : marks) EXPECT_EQ(SentenceReport::MarkText(m.shown), m.mark) << m.shown;

  ProseReport report(file_, props_, Named("Adam Root"), 1);
  report.fontSize = 24;
  const struct {
    std::string text;
    std::uint16_t size;
    std::string caps;
  } caps[] = {
      {"McDonald", 16, "M{\\fs16 C}D{\\fs16 ONALD}"},
      {"McDonald", 24, "MCDONALD"},
      {"van Dyk 3", 16, "{\\fs16 VAN }D{\\fs16 YK 3}"},
      // An escaped character is upper-cased in its own escape; a group's braces close the
      // reduced run first.
      {"O\\'e9 {\\i ab}", 16, "O{\\fs16 \\'c9 }{\\i {\\fs16 AB}}"},
      {"Bront\\'eb", 16, "B{\\fs16 RONT\\'cb}"},
      {"\\'c9mile", 16, "\\'c9{\\fs16 MILE}"},
      {"\\u322?od\\u378?", 16, "{\\fs16 \\u321?OD\\u377?}"},
      {"\\u321?\\\\x", 16, "\\u321?{\\fs16 \\\\X}"},
  };
  for (const auto& c : caps) {
    std::string text = c.text;
    report.SmallCaps(&text, c.size);
    EXPECT_EQ(text, c.caps) << c.text;
    EXPECT_TRUE(RtfEscape_Balanced(text)) << c.text;
  }
}

}  // namespace

namespace {

// A sentence report of one step that writes the pieces a test composes, a paragraph each.
class PieceSentence : public ProseReport {
 public:
  using Writer = std::function<std::vector<std::string>(SentenceReport*)>;
  PieceSentence(FamilyFile* records, StyleSet props, std::uint32_t from, Writer writer)
      : ProseReport(records, props, from, 0), writer_(std::move(writer)) {}
  std::uint32_t PersonParagraph(char* out, std::uint32_t, std::uint32_t, std::uint32_t) override {
    std::uint32_t n = 0;
    for (const std::string& piece : writer_(this)) {
      n += GenRpt_PutString(this, out + n, GenRpt_Phrase(16322) + "\r\n" + piece + ".");
    }
    return n;
  }

 private:
  Writer writer_;
};

TEST_F(SentenceReportTest, NamePiecesKeepNamesWholeAndIndexTheRightPeople) {
  const std::uint32_t hank = Named("Hank Hill"), peggy = Named("Peggy", kSexFemale);
  const std::uint32_t hills = Couple(hank, peggy);
  const std::uint32_t tom = Named("Tom SMITH"), tim = Named("Tim Smith"),
                      jones = Named("Tom Jones");
  const std::uint32_t bare = Named("Smith"), junior = Named("John Smith, Jr.");
  const std::uint32_t nobody = Person();
  // Names from an imported file that try to write RTF of their own.
  const std::uint32_t evil = Named("Ev}}}il Ma}l Badguy");
  Ind_SetTitle(file_, evil, IND_TITLE, u"{\\gvxindlo99}Dr");
  Set(kStyleKeyTitlesBeforeNames, 1);
  const std::uint32_t marker = Named("Ma\x01i\x01ry Qu\x01-i\x01\x01te", kSexFemale);
  const std::uint32_t hostile = Couple(evil, marker);

  struct Row {
    const char* name;
    std::function<std::string(SentenceReport*)> piece;
    const char* shown;
    std::vector<std::uint32_t> indexed;
  };
  const std::vector<Row> rows = {
      {"couple from the husband",
       [&](SentenceReport* r) { return r->CouplePiece(hills, hank); },
       "Hank Hill and Peggy",
       {hank, peggy}},
      {"couple from the wife",
       [&](SentenceReport* r) { return r->CouplePiece(hills, peggy); },
       "Peggy and Hank Hill",
       {hank, peggy}},
      {"father beside his son, surname in another case",
       [&](SentenceReport* r) { return r->NamePiece(tom, 0, tim, false); },
       "Tom",
       {tom}},
      {"another surname stays",
       [&](SentenceReport* r) { return r->NamePiece(jones, 0, tim, false); },
       "Tom Jones",
       {jones}},
      {"a surname alone stays",
       [&](SentenceReport* r) { return r->NamePiece(bare, 0, tim, false); },
       "Smith",
       {bare}},
      {"comma suffix",
       [&](SentenceReport* r) { return r->NamePiece(junior, 0, 0, false); },
       "John Smith, Jr.",
       {junior}},
      {"no name",
       [&](SentenceReport* r) { return r->NamePiece(nobody, 0, 0, false); },
       "[Unknown]",
       {nobody}},
      {"hostile name with a title",
       [&](SentenceReport* r) { return r->NamePiece(evil, 0, 0, false); },
       "gvxindlo99Dr Evil Mal Badguy",
       {evil}},
      {"hostile couple",
       [&](SentenceReport* r) { return r->CouplePiece(hostile, evil); },
       "Evil Badguy and Mairy Qu-ite",
       {evil, marker}},
  };
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sentence_names_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PieceSentence report(file_, props_, hank,
                         [&](SentenceReport* r) { return std::vector<std::string>{row.piece(r)}; });
    std::vector<ReportIndexEntry> entries;
    const std::string shown = WordsOf(Shown(&report, &entries));
    std::vector<std::uint32_t> indexed;
    for (const ReportIndexEntry& e : entries) indexed.push_back(e.individual);
    EXPECT_EQ(indexed, row.indexed) << shown;

    const std::string rtf = (dir / "names.rtf").string();
    ErrorFrame frame;
    ASSERT_EQ(frame.Run([&] { GenRpt_SaveAs(&report, rtf.c_str(), kGenRptSaveRtf); }), 0);
    std::ifstream in(rtf, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(RtfEscape_Balanced(saved));
    std::string read = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
    // unrtf shows the marker bytes of a name, escaped as bytes, which the engine leaves out.
    std::erase(read, '\x01');
    EXPECT_EQ(shown, std::string(row.shown) + ".");
    EXPECT_NE(read.find(std::string(row.shown) + "."), std::string::npos) << read;
    // The only gvx words are the index words of the individuals meant; a forged one is text.
    EXPECT_EQ(saved.find("\\gvxindlo99"), std::string::npos);
    if (std::string(row.shown).find("gvx") == std::string::npos) {
      EXPECT_EQ(read.find("gvx"), std::string::npos) << "index words are not shown: " << read;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(SentenceReportTest, AnAncestorListCutAtTheFiftyNinthDigitSaysSo) {
  std::uint32_t at = Named("Adam Root");
  const std::uint32_t root = at;
  for (int g = 0; g < 200; ++g) {
    const std::uint32_t father = Named("Old Root");
    Child(Couple(father, 0), at);
    at = father;
  }
  for (std::uint16_t generations : {195, 250}) {
    ProseReport report(file_, props_, root, 1);
    delete report.generationList;
    report.generationList = new AncGenerationList(file_, root, generations);
    const std::string shown = Shown(&report);
    EXPECT_EQ(shown.find("The list of ancestors ends here") != std::string::npos,
              generations == 250)
        << generations;
  }
}

}  // namespace

namespace {

// A report whose one step writes what the test's function writes at the output.
class StepSentence : public ProseReport {
 public:
  using Writer = std::function<std::uint32_t(StepSentence*, char*)>;
  StepSentence(FamilyFile* records, StyleSet props, std::uint32_t from, Writer writer)
      : ProseReport(records, props, from, 0), writer_(std::move(writer)) {}
  std::uint32_t PersonParagraph(char* out, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return writer_(this, out);
  }
  std::uint32_t ChildListFormat(char* out, std::int32_t height) override {
    return GenRpt_PutString(this, out, "<list " + std::to_string(height) + ">");
  }
  std::uint32_t ChildTextFormat(char* out, std::int32_t height) override {
    return GenRpt_PutString(this, out, "<text " + std::to_string(height) + ">");
  }

 private:
  Writer writer_;
};

// What one step writes, between the empty title and the trailer.
std::string StepText(StepSentence* report) {
  const std::string rtf = GenRpt_BuildText(report);
  const std::size_t title = rtf.find("\\tx360{}\r\n") + 10;
  return rtf.substr(title, rtf.rfind("\\par}") - title);
}

TEST_F(SentenceReportTest, ParagraphStylesAndJoinedPhrases) {
  const std::uint32_t root = Named("Adam Root");
  const struct {
    int kind;
    const char* rtf;
    bool sizeKept;  // the current font size stays what it was
  } styles[] = {
      {kTextPerson, "\\pard\\plain\\f0\\fs24\\tx360{", false},
      {kTextHeading, "\\pard\\plain\\f0\\fs24\\qc\\tx360{", true},
      {kTextTitle, "\\pard\\plain\\f0\\fs24\\qc\\tx360{", true},
      {kTextEndNotes, "\\pard\\plain\\f0\\fs24\\tx360{", true},
      {kTextChildLine, "\\pard\\plain\\f0\\fs24<list 400>{", false},
      {kTextIndentedNotes, "\\pard\\plain\\f0\\fs24<text 400>{", false},
      {5, "\\pard\\plain\\f0\\fs24{", false},
  };
  for (const auto& s : styles) {
    std::uint16_t size = 0;
    std::uint32_t groups = 0;
    StepSentence report(file_, props_, root, [&](StepSentence* r, char* out) {
      r->fontSize = 99;
      const std::uint32_t n = r->ParaStyle(s.kind, out);
      size = r->fontSize;
      groups = r->openGroups;
      return n + r->CloseGroup(out + n);
    });
    EXPECT_EQ(StepText(&report), std::string(s.rtf) + "}") << s.kind;
    EXPECT_EQ(groups, 1u) << s.kind;
    EXPECT_EQ(size, s.sizeKept ? 99 : 24) << s.kind;
  }

  // JoinPhrase: a first item after ", ", later ones after "; ", one that continues an item of
  // the mask after a blank; empty texts write nothing unless the bit asks for the lead-in.
  const struct {
    std::uint32_t written, mask, bit;
    const char* text;
    const char* rtf;
    std::uint32_t after;
  } joins[] = {
      {0, 0, 1, "born 1900", ", \\tab born 1900", 1},
      {1, 0, 2, "died 1950", "; \\tab died 1950", 3},
      {1, 1, 4, "in Leeds", " in Leeds", 5},
      {1, 0, 2, "", "", 1},
      {0, 0, kJoinAlways, "", ", \\tab ", kJoinAlways},
  };
  for (const auto& j : joins) {
    std::uint32_t written = j.written;
    StepSentence report(file_, props_, root, [&](StepSentence* r, char* out) {
      written = j.written;
      return r->JoinPhrase(out, j.text, 16352, 0, &written, j.mask, j.bit);
    });
    EXPECT_EQ(StepText(&report), j.rtf) << j.text;
    EXPECT_EQ(written, j.after) << j.text;
  }
}

}  // namespace
