// famtool render as its users run it, on a small family of three generations: every kind this
// build renders, in each export format, read back with poppler's pdfinfo and pdftotext; the
// frame's own File > Export View command and famtool writing the same text for the same view;
// and the bad inputs, each ending with status 2, one message, no output and the family file's
// bytes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/view_switch.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/richtext/notes.h"
#include "app/scrapbook/pic_insert.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "tools/famtool/tests/support/run_famtool.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"

namespace {

namespace fs = std::filesystem;

// 1 Albert; his parents 2 and 3; their parents 4 and 5 (2's), 6 and 7 (3's); 8 Albert's son;
// 9 made and deleted.
const char* const kPeople[] = {
    "Albert Quennell",        "Bartholomew Quennell",  "Constance Featherstone",
    "Desmond Quennell",       "Euphemia Cholmondeley", "Ferdinand Featherstone",
    "Georgiana Marjoribanks", "Hugo Quennell",         "Ignatius Gone"};
constexpr std::uint32_t kDeleted = 9;

int PdfPages(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The people of the fixture whose names a text holds.
std::set<std::string> NamesIn(const std::string& text) {
  const std::string words = WordsOf(text);
  std::set<std::string> names;
  for (const char* name : kPeople) {
    if (words.find(name) != std::string::npos) names.insert(name);
  }
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

class RenderTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    ASSERT_TRUE(AncTree_Register());
    ASSERT_TRUE(DescTreeView_Register());
  }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    list_ = PrinterList{{kPdfPrinter}, kPdfPrinter};
    printer_list_set_for_tests(&list_);
    Ini_PutString("Options", "Warnings", "False");
    file_ = Path("Family.gvx");
    MakeFamily(file_);
    bytes_ = FamtoolReadAll(file_);
  }

  void TearDown() override {
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    DescTreeView_Unregister();
    AncTree_Unregister();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
  }

  static void MakeFamily(const std::string& path) {
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 9; ++i) {
      const bool male = i == 0 || i == 1 || i == 3 || i == 5 || i == 7 || i == 8;
      const std::uint32_t id = Fam_NewIndividual(file, male ? 1 : 2);
      StoredName name;
      Name_Parse(&name, kPeople[i]);
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0,
                      date_low(DateSet(1900 - 25 * (i / 2), 5, 1, kDateExact)), 0);
    }
    const auto couple = [&](std::uint32_t husband, std::uint32_t wife, std::uint32_t child) {
      const std::uint32_t family = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, husband, family, 1, 1);
      if (wife != 0) Fam_AttachSpouse(file, wife, family, 0, 1);
      Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
    };
    couple(2, 3, 1);
    couple(4, 5, 2);
    couple(6, 7, 3);
    couple(1, 0, 8);
    Ind_Delete(file, kDeleted);
    DB_Close(file);
  }

  FamtoolOutcome Run(const std::vector<std::string>& args) {
    return RunFamtool(args, Path("famtool.out"), Path("famtool.err"));
  }

  // The family file is as it was made, byte for byte.
  void ExpectFamilyUnchanged() const {
    EXPECT_TRUE(FamtoolReadAll(file_) == bytes_) << "the family file changed";
  }

  PrinterList list_;
  std::string file_;
  std::string bytes_;
};

TEST_F(RenderTest, ListNamesTheKindsThisBuildRenders) {
  const FamtoolOutcome list = Run({"render", "--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::set<std::string> keys;
  for (const std::string& line : Lines(list.out)) keys.insert(line.substr(0, line.find('\t')));
  // The index (44) and the contents (45) share their view name, "book-item".
  EXPECT_EQ(keys, (std::set<std::string>{"ancestor-tree",
                                         "pedigree-tree",
                                         "descendant-tree",
                                         "outline-descendant-tree",
                                         "kinship-report",
                                         "custom-report",
                                         "data-errors-report",
                                         "relationship-only-kinship-report",
                                         "medical-information-report",
                                         "address-report",
                                         "birthday-report",
                                         "marriage-report",
                                         "parentage-report",
                                         "lds-ordinance-report",
                                         "lds-sealing-report",
                                         "alternate-facts-report",
                                         "timeline",
                                         "fan-ancestor-chart",
                                         "fan-descendant-chart",
                                         "fan-hourglass-chart",
                                         "hourglass-tree",
                                         "vertical-ancestor-tree",
                                         "all-in-one-tree",
                                         "kithseek-report",
                                         "research-journal",
                                         "kithseek-center",
                                         "map",
                                         "genealogy-report",
                                         "ngs-quarterly-report",
                                         "ahnentafel-report",
                                         "documented-events-report",
                                         "bibliography-report",
                                         "calendar",
                                         "family-group-sheet",
                                         "labels-and-cards",
                                         "scrapbook",
                                         "picture-page",
                                         "picture-view",
                                         "book-item"}))
      << list.out;
}

// Each column report as comma-separated values, read back with Python's csv module: the heading,
// the heads, then a row a line. One case a report, so that the test program's shards share them.
struct ColumnReportCase {
  const char* view;
  std::size_t rows;  // without the heads
};

class RenderColumnReportTest : public RenderTest,
                               public ::testing::WithParamInterface<ColumnReportCase> {};

TEST_P(RenderColumnReportTest, WritesItsRows) {
  const ColumnReportCase& c = GetParam();
  const std::string out = Path("out.csv");
  const FamtoolOutcome run = Run({"render", file_, out, "--view", c.view, "--ind", "1"});
  ExpectFamilyUnchanged();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string count = CommandOutput(
      "/usr/bin/python3 -c \"import csv,sys; print(len(list(csv.reader(open(sys.argv[1], "
      "newline='', encoding='cp1252')))))\" '" +
      out + "'");
  EXPECT_EQ(std::atoi(count.c_str()), static_cast<int>(c.rows + 2)) << count;
}

INSTANTIATE_TEST_SUITE_P(EveryColumnReport, RenderColumnReportTest,
                         ::testing::Values(ColumnReportCase{"custom-report", 8},
                                           ColumnReportCase{"kinship-report", 8},
                                           ColumnReportCase{"relationship-only-kinship-report", 8},
                                           ColumnReportCase{"medical-information-report", 0},
                                           ColumnReportCase{"birthday-report", 0},
                                           ColumnReportCase{"marriage-report", 3},
                                           ColumnReportCase{"parentage-report", 8},
                                           ColumnReportCase{"lds-ordinance-report", 8},
                                           ColumnReportCase{"lds-sealing-report", 3},
                                           ColumnReportCase{"alternate-facts-report", 0},
                                           ColumnReportCase{"address-report", 0}),
                         [](const ::testing::TestParamInfo<ColumnReportCase>& info) {
                           std::string name;
                           for (const char* p = info.param.view; *p != '\0'; ++p) {
                             if (*p != '-') name += *p;
                           }
                           return name;
                         });

// The custom report as a PDF and as rich text that name everybody.
TEST_F(RenderTest, TheCustomReportNamesEverybodyInPdfAndRtf) {
  const std::string pdf = Path("custom.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--view", "custom-report"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> living(std::begin(kPeople), std::end(kPeople) - 1);
  EXPECT_EQ(NamesIn(PdfText(pdf)), living);
  const std::string rtf = Path("custom.rtf");
  const FamtoolOutcome rich = Run({"render", file_, rtf, "--view", "custom-report"});
  ASSERT_EQ(rich.status, 0) << rich.err;
  EXPECT_EQ(NamesIn(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null")), living);
}

// The timeline as a PDF: a bar for everybody born, named in it.
TEST_F(RenderTest, TimelineWritesEveryDatedIndividual) {
  const std::string pdf = Path("timeline.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--view", "53"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> living(std::begin(kPeople), std::end(kPeople) - 1);
  EXPECT_EQ(NamesIn(PdfText(pdf)), living);
}

// The map as a PDF: every place label, and the people of each place, from a file with places.
// The report document views render as every view does: the Register of Desmond to PDF and to
// RTF (read back by pdftotext and unrtf), the documented events report to RTF, the Ahnentafel of
// Albert with its numbers, and the bibliography of a file without sources: its title alone.
TEST_F(RenderTest, TheReportViewsRenderToPdfAndRtf) {
  const std::string pdf = Path("register.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--view", "41", "--ind", "4"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string printed = WordsOf(PdfText(pdf));
  for (const char* name : {"DESMOND", "BARTHOLOMEW", "ALBERT", "HUGO"}) {
    EXPECT_NE(printed.find(name), std::string::npos) << name << "\n" << printed;
  }
  // The lineage numbers after the names are superscripts on the names' own line: each small
  // number that follows a word directly sits within that word's height, not lines above it.
  {
    const std::string boxes = CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    const std::regex word(
        "xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">"
        "([^<]*)<");
    struct Box {
      double x0, y0, x1, y1;
      std::string text;
    };
    std::vector<Box> words;
    for (std::sregex_iterator it(boxes.begin(), boxes.end(), word), end; it != end; ++it) {
      words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                       std::stod((*it)[4]), (*it)[5]});
    }
    int superscripts = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const Box& n = words[i];
      const Box& name = words[i - 1];
      const bool digits = !n.text.empty() && std::all_of(n.text.begin(), n.text.end(), ::isdigit);
      if (!digits || n.y1 - n.y0 >= 0.85 * (name.y1 - name.y0)) continue;
      if (std::abs(n.x0 - name.x1) > 0.5) continue;  // not set right after a word
      ++superscripts;
      const double middle = (n.y0 + n.y1) / 2;
      EXPECT_TRUE(middle > name.y0 && middle < name.y1)
          << n.text << " after " << name.text << " at " << n.y0 << ", the word at " << name.y0;
    }
    EXPECT_GT(superscripts, 0) << boxes;
  }
  const std::string rtf = Path("register.rtf");
  ASSERT_EQ(Run({"render", file_, rtf, "--view", "41", "--ind", "4", "--format", "rtf"}).status, 0);
  const auto unrtf = [](const std::string& path) {
    return WordsOf(CommandOutput("unrtf --text '" + path + "' 2>/dev/null"));
  };
  EXPECT_NE(unrtf(rtf).find("EUPHEMIA CHOLMONDELEY"), std::string::npos) << unrtf(rtf);
  // The same as a web page, read by html5lib's strict parser.
  const std::string htm = Path("register.html");
  ASSERT_EQ(Run({"render", file_, htm, "--view", "41", "--ind", "4"}).status, 0);
  const std::string page = WordsOf(CommandOutput(
      "/usr/bin/python3 -c \"import html5lib,sys\n"
      "d=html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))\n"
      "print(' '.join(''.join(d.itertext()).split()))\" '" + htm + "' 2>&1"));
  EXPECT_NE(page.find("EUPHEMIA CHOLMONDELEY"), std::string::npos) << page;
  const std::string events = Path("events.rtf");
  ASSERT_EQ(Run({"render", file_, events, "--view", "33", "--ind", "4", "--format", "rtf"}).status,
            0);
  EXPECT_NE(unrtf(events).find("Desmond Quennell"), std::string::npos) << unrtf(events);
  // Albert's Ahnentafel: his parents and grandparents under their numbers.
  const std::string ahnentafel = Path("kind43.pdf");
  ASSERT_EQ(Run({"render", file_, ahnentafel, "--view", "43", "--ind", "1"}).status, 0);
  const std::string numbered = WordsOf(PdfText(ahnentafel));
  for (const char* entry :
       {"1. Albert Quennell", "2. Bartholomew Quennell", "3. Constance Featherstone",
        "4. Desmond Quennell", "7. Georgiana Marjoribanks"}) {
    EXPECT_NE(numbered.find(entry), std::string::npos) << entry << "\n" << numbered;
  }
  const std::string out = Path("kind34.pdf");
  ASSERT_EQ(Run({"render", file_, out, "--view", "34", "--ind", "4"}).status, 0);
  const std::string bibliography = WordsOf(PdfText(out));
  EXPECT_NE(bibliography.find("Documented Facts of Desmond Quennell"), std::string::npos)
      << bibliography;
}

// The bibliography is asked for by its own name, apart from the kinship report (kind 6): a source
// Desmond cites, written to PDF and to the laid-out text, both naming it.
TEST_F(RenderTest, TheBibliographyRendersByItsOwnNameToPdfAndText) {
  const std::string path = Path("Sourced.gvx");
  std::filesystem::copy_file(file_, path);
  FamilyFile* file = DB_Open(path.c_str(), nullptr, 0);
  ASSERT_NE(file, nullptr);
  const char16_t* fields[kMasterSourceTexts] = {u"Parish Registers of Quarrington", u"Brown, Ann"};
  const std::uint32_t source = MasterSource_CreateWithFields(file, 0, fields, 0);
  ASSERT_NE(source, 0u);
  ASSERT_TRUE(Citation_SetInd(file, 4, IND_SOURCE_0, source, nullptr, nullptr, nullptr, nullptr, 0,
                              0, kCitationListGeneral));
  DB_Commit(file);
  DB_Close(file);
  const std::string pdf = Path("bibliography.pdf");
  const FamtoolOutcome run =
      Run({"render", path, pdf, "--view", "bibliography-report", "--ind", "4"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string printed = WordsOf(PdfText(pdf));
  EXPECT_NE(printed.find("Brown, Ann"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Parish Registers of Quarrington"), std::string::npos) << printed;
  const std::string txt = Path("bibliography.txt");
  ASSERT_EQ(Run({"render", path, txt, "--view", "bibliography-report", "--ind", "4"}).status, 0);
  std::ifstream in(txt, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(WordsOf(text).find("Parish Registers of Quarrington"), std::string::npos) << text;
  // The kinship report keeps its name: its rows, comma-separated.
  const std::string csv = Path("kinship.csv");
  ASSERT_EQ(Run({"render", path, csv, "--view", "kinship-report", "--ind", "1"}).status, 0);
}

TEST_F(RenderTest, TheMapNamesEveryPlaceAndItsPeople) {
  const std::string path = Path("Places.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  ASSERT_NE(file, nullptr);
  const struct {
    const char* name;
    const char16_t* birth;
  } people[] = {{"Albert Quennell", u"Lyon, France"},
                {"Constance Featherstone", u"Toronto, Ontario, Canada"},
                {"Hugo Quennell", u"Atlantis"}};
  for (const auto& p : people) {
    const std::uint32_t id = Fam_NewIndividual(file, 1);
    StoredName name;
    Name_Parse(&name, p.name);
    Ind_SetName(file, id, IND_NAME, name.bytes);
    Ind_SetFactLine(file, id, IND_LINE_0, p.birth);
  }
  DB_Close(file);
  const std::string pdf = Path("map.pdf");
  const FamtoolOutcome run = Run({"render", path, pdf, "--view", "56"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("individuals 3"), std::string::npos) << run.out;
  EXPECT_EQ(PdfPages(pdf), 1);
  const std::string words = WordsOf(PdfText(pdf));
  for (const char* text :
       {"France", "Canada", "Ontario", "Lyon, France", "Toronto, Ontario, Canada", "Atlantis",
        "Albert Quennell", "Constance Featherstone", "Hugo Quennell"}) {
    EXPECT_NE(words.find(text), std::string::npos) << text << "\n" << words;
  }
}

// famtool opens the family file read-only, so a fan set to fit its page cannot be made smaller:
// one too big for the page is laid out at its own size, never cut at the page's edges. The
// hourglass fan takes the generations both ways: Albert's six forebears and his son.
TEST_F(RenderTest, AFanTooBigForItsPageIsWrittenWhole) {
  const struct {
    const char *view, *ind, *shown;
  } cases[] = {{"47", "1", "individuals 7\n"},
               {"48", "4", "individuals 6\n"},
               {"49", "1", "individuals 8\n"}};
  for (const auto& [view, ind, shown] : cases) {
    SCOPED_TRACE(view);
    const std::string out = Path(std::string("whole") + view + ".pdf");
    const FamtoolOutcome run =
        Run({"render", file_, out, "--view", view, "--ind", ind, "--generations", "4"});
    ExpectFamilyUnchanged();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(shown), std::string::npos) << run.out;
    int words = 0;
    const std::vector<std::string> off = PdfWordsOffThePage(out, &words);
    EXPECT_GT(words, 0);
    EXPECT_TRUE(off.empty()) << off.size() << " of " << words << " words off the page, the first "
                             << (off.empty() ? "" : off[0]);
  }
}

// The fans and the all-in-one tree as PDFs of the charts of the individual asked for, famtool
// counting the people each shows. Text along a radius comes out a few letters a line, so the
// names are read from the drawing order without spaces.
TEST_F(RenderTest, TheFansAndTheAllInOneTreeNameEverybodyTheyShow) {
  const std::set<std::string> ancestors = {kPeople[0], kPeople[1], kPeople[2], kPeople[3],
                                           kPeople[4], kPeople[5], kPeople[6]};
  const struct {
    const char* view;
    const char* ind;
    std::set<std::string> shown;  // empty: the chart's own count is checked against the names
  } cases[] = {
      {"47", "1", ancestors},
      {"fan-descendant-chart",
       "4",
       {kPeople[3], kPeople[4], kPeople[1], kPeople[2], kPeople[0], kPeople[7]}},
      {"fan-hourglass-chart", "1", {}},
      {"all-in-one-tree", "1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const std::string out = Path("chart.pdf");
    const FamtoolOutcome run = Run({"render", file_, out, "--view", c.view, "--ind", c.ind});
    ExpectFamilyUnchanged();
    ASSERT_EQ(run.status, 0) << run.err;
    std::string drawn;
    for (char ch : CommandOutput("pdftotext -raw '" + out + "' - 2>/dev/null")) {
      if (ch != ' ' && ch != '\n' && ch != '\f') drawn += ch;
    }
    std::set<std::string> named;
    for (const char* name : kPeople) {
      std::string joined;
      for (const char* p = name; *p != 0; ++p) {
        if (*p != ' ') joined += *p;
      }
      if (drawn.find(joined) != std::string::npos) named.insert(name);
    }
    // Nobody the chart does not show; famtool counts the people it shows. A box squeezed by the
    // fitting to one page may be left without a line that fits it, so a name can be missing.
    EXPECT_EQ(named.count(kPeople[kDeleted - 1]), 0u);
    EXPECT_FALSE(named.empty()) << drawn;
    const std::size_t at = run.out.find("individuals ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const auto counted = std::size_t(std::atoi(run.out.c_str() + at + 12));
    if (!c.shown.empty()) {
      EXPECT_TRUE(std::includes(c.shown.begin(), c.shown.end(), named.begin(), named.end()))
          << drawn;
      EXPECT_EQ(counted, c.shown.size()) << run.out;
    } else {
      EXPECT_GE(counted, named.size()) << run.out << drawn;
    }
    EXPECT_EQ(PdfPages(out), 1);
    fs::remove(out);
  }
}

// The data errors report reads the family and leaves it as it was: its name checks report, they
// never correct. Its PDF has the three heads.
TEST_F(RenderTest, TheDataErrorsReportRendersAndChangesNothing) {
  const std::string pdf = Path("errors.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--view", "25"});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFamilyUnchanged();
  const std::string text = PdfText(pdf);
  for (const char* head : {"Name", "Birth date", "Error"}) {
    EXPECT_NE(text.find(head), std::string::npos) << head << "\n" << text;
  }
}

// Each kind in each format: a PDF holds the people the view shows, its pages as famtool said and
// as many of the family as famtool counted; a format the view does not offer writes nothing.
TEST_F(RenderTest, EveryKindInEveryFormat) {
  struct Case {
    const char* view;
    const char* ind;
    const char* format;
    std::set<std::string> shown;  // empty: the view offers no such export
  };
  const std::set<std::string> ancestors = {kPeople[0], kPeople[1], kPeople[2], kPeople[3],
                                           kPeople[4], kPeople[5], kPeople[6]};
  const Case cases[] = {
      {"ancestor-tree", "1", "pdf", ancestors},
      {"pedigree-tree", "1", "pdf", ancestors},
      {"3", "1", "pdf", ancestors},
      {"descendant-tree",
       "4",
       "pdf",
       {kPeople[3], kPeople[4], kPeople[1], kPeople[2], kPeople[0], kPeople[7]}},
      {"ancestor-tree", "1", "text", {}},
      {"pedigree-tree", "1", "rtf", {}},
      {"descendant-tree", "4", "csv", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " as " + c.format);
    const std::string out = Path(std::string("out.") + c.format);
    const FamtoolOutcome run =
        Run({"render", file_, out, "--view", c.view, "--ind", c.ind, "--format", c.format});
    ExpectFamilyUnchanged();
    if (c.shown.empty()) {
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find("offers no export as"), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0].rfind("view ", 0), 0u) << run.out;
    EXPECT_EQ(lines[1], "pages " + std::to_string(PdfPages(out)));
    EXPECT_EQ(lines[2], "individuals " + std::to_string(c.shown.size()));
    EXPECT_EQ(lines[3], "wrote " + out);
    EXPECT_EQ(NamesIn(PdfText(out)), c.shown);
    fs::remove(out);
  }
}

// The scrapbook of an individual with three captioned pictures and a caption-only item: one
// page naming the individual and every caption, one image a picture.
TEST_F(RenderTest, TheScrapbookWritesItsCaptionsAndOneImageAPicture) {
  const std::string family = Path("album.gvx");
  FamilyFile* file = DB_CreateDefault(family.c_str());
  ASSERT_NE(file, nullptr);
  const std::uint32_t person = Fam_NewIndividual(file, 1);
  StoredName name;
  Name_Parse(&name, "Albert Quennell");
  Ind_SetName(file, person, IND_NAME, name.bytes);
  const char* const captions[] = {"Harvest at Quennell Farm", "The Wedding Party",
                                  "Sailing from Leith", "Only a caption"};
  for (int k = 0; k < 4; ++k) {
    std::uint32_t a = 0;
    if (k < 3) {
      const std::string png = Path("p" + std::to_string(k) + ".png");
      ASSERT_EQ(std::system(("convert -size " + std::to_string(60 + 20 * k) +
                             "x50 gradient:navy-gold '" + png + "'")
                                .c_str()),
                0);
      a = Pic_InsertFromFile(file, png.c_str(), 0);
    } else {
      a = Attch_New(file, person);
    }
    ASSERT_NE(a, 0u);
    std::string text = captions[k];
    Rec_SetFieldFromText(file, a, ATTCH_CAPTION, text.data(), nullptr, 0);
    Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, person);
    Ind_SetAttach(file, person, IND_ATTCHS, std::max(Ind_GetAttachCount(file, person) + 1, 10u), a);
  }
  DB_Close(file);
  const std::string out = Path("album.pdf");
  const FamtoolOutcome run = Run({"render", family, out, "--view", "scrapbook", "--ind", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("individuals 1"), std::string::npos) << run.out;
  EXPECT_EQ(PdfPages(out), 1);
  const std::string words = WordsOf(PdfText(out));
  EXPECT_NE(words.find("Albert Quennell"), std::string::npos) << words;
  for (const char* caption : captions) EXPECT_NE(words.find(caption), std::string::npos) << words;
  // pdfimages lists two heading lines, then one line an image.
  const std::vector<std::string> images = Lines(CommandOutput("pdfimages -list '" + out + "'"));
  EXPECT_EQ(images.size(), 2u + 3u) << CommandOutput("pdfimages -list '" + out + "'");
}

// The same album's three pictures marked for the printed scrapbook on a picture page of four
// slots, and its first picture alone in the picture view: one image a filled slot, the captions
// beside them.
TEST_F(RenderTest, ThePicturePageAndThePictureViewWriteTheAlbumsPictures) {
  const std::string family = Path("pages.gvx");
  FamilyFile* file = DB_CreateDefault(family.c_str());
  ASSERT_NE(file, nullptr);
  const std::uint32_t person = Fam_NewIndividual(file, 1);
  const char* const captions[] = {"Harvest at Quennell Farm", "The Wedding Party",
                                  "Sailing from Leith"};
  for (int k = 0; k < 3; ++k) {
    const std::string png = Path("q" + std::to_string(k) + ".png");
    ASSERT_EQ(std::system(("convert -size " + std::to_string(80 + 20 * k) +
                           "x60 gradient:navy-gold '" + png + "'")
                              .c_str()),
              0);
    const std::uint32_t a = Pic_InsertFromFile(file, png.c_str(), 0);
    ASSERT_NE(a, 0u);
    std::string text = captions[k];
    Rec_SetFieldFromText(file, a, ATTCH_CAPTION, text.data(), nullptr, 0);
    Attch_SetFlag(file, a, ATTCH_IN_SCRAPBOOK, 1);
    Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, person);
    Ind_SetAttach(file, person, IND_ATTCHS, std::max(Ind_GetAttachCount(file, person) + 1, 10u), a);
  }
  DB_Close(file);
  const std::string page = Path("page.pdf");
  const FamtoolOutcome run = Run({"render", family, page, "--view", "12", "--ind", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("view Picture Page\n"), std::string::npos) << run.out;
  EXPECT_EQ(PdfPages(page), 1);
  const std::string words = WordsOf(PdfText(page));
  for (const char* caption : captions) EXPECT_NE(words.find(caption), std::string::npos) << words;
  EXPECT_EQ(Lines(CommandOutput("pdfimages -list '" + page + "'")).size(), 2u + 3u);

  const std::string one = Path("one.pdf");
  const FamtoolOutcome picture = Run({"render", family, one, "--view", "60", "--ind", "1"});
  ASSERT_EQ(picture.status, 0) << picture.err;
  EXPECT_NE(picture.out.find("view Picture View\npages 1\n"), std::string::npos) << picture.out;
  EXPECT_EQ(PdfPages(one), 1);
  EXPECT_EQ(WordsOf(PdfText(one)), captions[0]);
  EXPECT_EQ(Lines(CommandOutput("pdfimages -list '" + one + "'")).size(), 2u + 1u);
  // An individual without pictures has no picture view: status 2 and nothing written.
  const FamtoolOutcome none =
      Run({"render", file_, Path("none.pdf"), "--view", "60", "--ind", "1"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no picture in the scrapbook"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(Path("none.pdf")));
}

TEST_F(RenderTest, GenerationsLimitTheTreeWithoutChangingTheFile) {
  const std::string out = Path("two.pdf");
  const FamtoolOutcome run =
      Run({"render", file_, out, "--view", "ancestor-tree", "--ind", "1", "--generations", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("individuals 3\n"), std::string::npos) << run.out;
  EXPECT_EQ(NamesIn(PdfText(out)), (std::set<std::string>{kPeople[0], kPeople[1], kPeople[2]}));
  ExpectFamilyUnchanged();
}

// The user's road: the individual chosen in the frame, the ancestor tree shown and exported with
// File > Export View > PDF, the file closed (which keeps the chosen individual as the file's
// current one). famtool, asked for no individual, renders the same view into the same text.
TEST_F(RenderTest, MenuExportAndRenderWriteTheSameText) {
  OpenFile(file_);
  Frame_SetSelection(frame_, 2, 0);
  Frame_SwitchView(frame_, kViewKindAncestorTree, true, false, false, true, false);
  ASSERT_NE(State().view_window, nullptr);
  const std::string menu = Path("menu.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(menu); }, DialogScript::Nothing});
    ASSERT_TRUE(Choose(658));
  }
  Frame_CloseFile(frame_, true);
  const std::string menu_text = PdfText(menu);
  ASSERT_FALSE(NamesIn(menu_text).empty()) << "File > Export View wrote no names";

  const std::string rendered = Path("rendered.pdf");
  const FamtoolOutcome run = Run({"render", file_, rendered, "--view", "ancestor-tree"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WordsOf(PdfText(rendered)), WordsOf(menu_text));
  EXPECT_EQ(PdfPages(rendered), PdfPages(menu));
  EXPECT_EQ(NamesIn(menu_text), (std::set<std::string>{kPeople[1], kPeople[3], kPeople[4]}));
}

// The user's road to a sorted report: the ordinance list shown, its Sort command answered
// "youngest first", the file closed. famtool renders the list in that order, the order the
// frame's own report was built again in.
TEST_F(RenderTest, ASortChosenInTheFrameIsTheOrderFamtoolRenders) {
  OpenFile(file_);
  Frame_SetSelection(frame_, 1, 0);
  Frame_SwitchView(frame_, kViewKindIndividualOrdinancesReport, true, false, false, true, false);
  ASSERT_NE(State().view_window, nullptr);
  {
    DialogScript user({[] {
                         CheckRadioButton(GetActiveWindow(), 200, 204, 203);
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    ASSERT_TRUE(Choose(313));
  }
  Frame_CloseFile(frame_, true);
  const std::string pdf = Path("sorted.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--view", "lds-ordinance-report"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = PdfText(pdf);
  // Born 1900 - 25 * (i / 2): each pair of the fixture before the pair born 25 years earlier.
  std::size_t last = 0;
  for (int pair = 0; pair < 4; ++pair) {
    std::size_t latest = 0;
    for (int i = pair * 2; i < pair * 2 + 2; ++i) {
      const std::string given =
          std::string(kPeople[i]).substr(0, std::string(kPeople[i]).find(' '));
      const std::size_t at = text.find(given);
      ASSERT_NE(at, std::string::npos) << given << " is not in the report:\n" << text;
      EXPECT_GT(at, last) << given << " comes before someone born after " << (1900 - 25 * pair);
      latest = std::max(latest, at);
    }
    last = latest;
  }
}

// The labels, the calendar and the family group sheet as File > Export View > PDF writes them
// and as famtool renders them: the same text on as many pages, the labels on their stock's
// letter paper.
TEST_F(RenderTest, TheLabelsTheCalendarAndTheSheetRenderAsTheMenuExportsThem) {
  for (const int kind : {kViewKindLabelsAndCards, kViewKindCalendar, kViewKindFamilyGroupSheet}) {
    SCOPED_TRACE(kind);
    OpenFile(file_);
    Frame_SetSelection(frame_, 2, 0);
    Frame_SwitchView(frame_, kind, true, false, false, true, false);
    ASSERT_NE(State().view_window, nullptr);
    const std::string menu = Path("menu" + std::to_string(kind) + ".pdf");
    {
      DialogScript user({[&] { DialogScript::EnterName(menu); }, DialogScript::Nothing});
      ASSERT_TRUE(Choose(658));
    }
    Frame_CloseFile(frame_, true);
    const std::string rendered = Path("rendered" + std::to_string(kind) + ".pdf");
    const FamtoolOutcome run = Run({"render", file_, rendered, "--view", std::to_string(kind)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string menu_text = PdfText(menu);
    EXPECT_EQ(WordsOf(PdfText(rendered)), WordsOf(menu_text));
    EXPECT_EQ(PdfPages(rendered), PdfPages(menu));
    EXPECT_FALSE(NamesIn(menu_text).empty()) << menu_text;
    if (kind == kViewKindLabelsAndCards) {
      EXPECT_NE(CommandOutput("pdfinfo '" + menu + "'").find("612 x 792"), std::string::npos);
    }
  }
}

// The standard hourglass chart (View > Hourglass Tree > Standard) and the vertical ancestor tree
// (View > Ancestor Tree > Vertical) exported from the menu and rendered by famtool: the same text.
TEST_F(RenderTest, TheHourglassChartsRenderAsFileExportViewWritesThem) {
  for (const auto& [command, view] : {std::pair{247, "hourglass-tree"}, {418, "54"}}) {
    SCOPED_TRACE(view);
    OpenFile(file_);
    Frame_SetSelection(frame_, 1, 0);
    ASSERT_TRUE(Choose(command));
    Pump();
    ASSERT_NE(State().view_window, nullptr);
    const std::string menu = Path("menu.pdf");
    {
      // A chart wider than a page is written on its pages, as the question offers first.
      DialogScript user(
          {[&] { DialogScript::EnterName(menu); }, DialogScript::PressOk, DialogScript::Nothing});
      ASSERT_TRUE(Choose(658));
    }
    Frame_CloseFile(frame_, true);
    const std::string menu_text = PdfText(menu);
    EXPECT_TRUE(NamesIn(menu_text).count(kPeople[0])) << menu_text;
    // The chart's first showing stores its direct-line choice for the root; famtool changes
    // nothing.
    const std::string before = FamtoolReadAll(file_);
    const std::string rendered = Path("rendered.pdf");
    const FamtoolOutcome run = Run({"render", file_, rendered, "--view", view, "--ind", "1"});
    EXPECT_TRUE(FamtoolReadAll(file_) == before) << "famtool changed the family file";
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WordsOf(PdfText(rendered)), WordsOf(menu_text));
    EXPECT_EQ(PdfPages(rendered), PdfPages(menu));
    fs::remove(menu);
    fs::remove(rendered);
  }
}

// The user saves the ancestor tree shown for two generations as a saved view from the Books menu
// (Save View as Saved View, its dialog naming it), then makes the file's own tree show five and
// closes the file. famtool renders the saved view with its own settings and individual.
TEST_F(RenderTest, ASavedViewRendersWithItsOwnSettings) {
  constexpr int kSaveAsSavedView = 425;
  OpenFile(file_);
  FamilyFile* file = State().current.file;
  Frame_SetSelection(frame_, 1, 0);
  Frame_SwitchView(frame_, kViewKindAncestorTree, true, false, false, true, false);
  const int set = View_KindToStyleSet(kViewKindAncestorTree);
  Style_SetValue(file, Style_GetSet(file, set), 0, 0, kStyleKeyGenerations, 2, 0);
  {
    DialogScript user({[&] {
                         SetDlgItemText(GetActiveWindow(), 1005, "Albert Two");
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    ASSERT_TRUE(Choose(kSaveAsSavedView));
  }
  ASSERT_TRUE(BookView_IsCurrent(file, set)) << "the saved view is shown as a book item";
  // Close Book Item, and the file's own tree goes to five generations.
  ASSERT_TRUE(Choose(235));
  Style_SetValue(file, Style_GetSet(file, set), 0, 0, kStyleKeyGenerations, 5, 0);
  Frame_SetSelection(frame_, 2, 0);
  Frame_CloseFile(frame_, true);
  const std::string before = FamtoolReadAll(file_);

  const std::string saved = Path("saved.pdf");
  const FamtoolOutcome run = Run({"render", file_, saved, "--book", "albert two"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("book item albert two\n"), std::string::npos) << run.out;
  EXPECT_EQ(NamesIn(PdfText(saved)), (std::set<std::string>{kPeople[0], kPeople[1], kPeople[2]}));
  const std::string own = Path("own.pdf");
  ASSERT_EQ(Run({"render", file_, own, "--view", "ancestor-tree", "--ind", "1"}).status, 0);
  EXPECT_EQ(NamesIn(PdfText(own)).size(), 7u);
  EXPECT_TRUE(FamtoolReadAll(file_) == before) << "rendering wrote the family file";
}

// A book of the file (a title page, Albert's ancestors, Desmond's descendants on a right-hand
// page) rendered whole by its title: famtool names the pages pagination gave each item, pdfinfo
// counts them and pdftotext finds each page's header, footer and people where it says.
TEST_F(RenderTest, AWholeBookRendersByItsTitleWithThePagesPaginationGives) {
  {
    FamilyFile* file = DB_OpenPath(file_.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ItemList_Free(file, Book_CreateDefault(file, "Quennell Book", "Hugo"), 0);
    const std::uint32_t book = Book_All(file).back();
    const std::uint16_t anc =
        Book_AddItemOfKind(file, book, kBookItemStdAncTree, "Forebears", 1, 0);
    const std::uint16_t des = Book_AddItemOfKind(file, book, kBookItemStdDesTree, "Heirs", 4, 0);
    for (std::uint16_t slot : {anc, des}) {
      Book_SetItemFlag(file, book, slot, 2, true);
      Book_SetItemFlag(file, book, slot, 3, true);
    }
    Book_SetItemFlag(file, book, des, 1, true);
    const StyleSet own = Book_GetSettings(file, book);
    Style_SetValue(file, own, 0, 0, kStyleKeyHeaderKind, kBookFieldTitleChapter, 0);
    Style_SetValue(file, own, 0, 0, kStyleKeyFooterKind, kBookFieldChapterPage, 0);
    DB_Commit(file);
    DB_Close(file);
  }
  const std::string before = FamtoolReadAll(file_);
  const std::string pdf = Path("book.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--book", "quennell book"});
  ASSERT_EQ(run.status, 0) << run.err;
  // "item <position>\t<first page>\t<pages>\t<name>" lines after "pages <n>".
  std::vector<std::vector<std::string>> items;
  int pages = -1;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind("pages ", 0) == 0) pages = std::atoi(line.c_str() + 6);
    if (line.rfind("item ", 0) != 0) continue;
    std::vector<std::string> fields;
    std::size_t from = 5;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    items.push_back(fields);
  }
  ASSERT_EQ(items.size(), 3u) << run.out;
  EXPECT_EQ(items[1], (std::vector<std::string>{"1", "1", "1", "Forebears"}));
  EXPECT_EQ(items[2][1], "3") << "after the blank page 2";
  const int heirs = std::atoi(items[2][2].c_str());
  ASSERT_EQ(pages, 1 + 1 + 1 + heirs)
      << run.out << CommandOutput("pdftotext '" + pdf + "' - 2>/dev/null");
  ASSERT_EQ(PdfPages(pdf), pages);
  const auto page = [&](int p) {
    return WordsOf(CommandOutput("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                 " '" + pdf + "' - 2>/dev/null"));
  };
  EXPECT_NE(page(1).find("Quennell Book"), std::string::npos) << page(1);
  const std::string forebears = page(2);
  EXPECT_NE(forebears.find("Quennell Book: Forebears"), std::string::npos) << forebears;
  EXPECT_NE(forebears.find("Forebears: 1"), std::string::npos) << forebears;
  EXPECT_EQ(NamesIn(forebears).size(), 7u) << forebears;
  EXPECT_TRUE(NamesIn(page(3)).empty()) << page(3);
  const std::string descendants = page(4);
  EXPECT_NE(descendants.find("Quennell Book: Heirs"), std::string::npos) << descendants;
  EXPECT_NE(descendants.find("Heirs: 3"), std::string::npos) << descendants;
  EXPECT_NE(NamesIn(descendants).count(kPeople[3]), 0u) << descendants;
  EXPECT_TRUE(FamtoolReadAll(file_) == before) << "rendering wrote the family file";
}

// A book of a title page, its contents, Albert's ancestors, Desmond's descendants and its index:
// `--view 45` and `--view 44` render the contents and the index of the file's book, and `--book`
// the index item by its name. pdftotext reads every contents line with the page its item starts
// on, which is where the whole book's PDF shows the item, and each index row with its pages.
TEST_F(RenderTest, TheContentsAndTheIndexRenderWithTheirBooksPages) {
  {
    FamilyFile* file = DB_OpenPath(file_.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ItemList_Free(file, Book_CreateDefault(file, "Quennell Book", "Hugo"), 0);
    const std::uint32_t book = Book_All(file).back();
    Book_AddItemOfKind(file, book, kBookItemContents, "Contents", 0, 0);
    Book_AddItemOfKind(file, book, kBookItemStdAncTree, "Forebears", 1, 0);
    const std::uint16_t des = Book_AddItemOfKind(file, book, kBookItemStdDesTree, "Heirs", 4, 0);
    Book_AddItemOfKind(file, book, kBookItemIndex, "Names", 0, 0);
    Book_SetItemFlag(file, book, des, 1, true);
    DB_Commit(file);
    DB_Close(file);
  }
  const std::string before = FamtoolReadAll(file_);
  const std::string whole = Path("book.pdf");
  ASSERT_EQ(Run({"render", file_, whole, "--book", "quennell book"}).status, 0);
  const auto page_of = [&](const std::string& pdf, int p) {
    return WordsOf(CommandOutput("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                 " '" + pdf + "' - 2>/dev/null"));
  };
  // The title page, the contents (1), the ancestors (2), the descendants (3, a right-hand page),
  // the index (4).
  EXPECT_NE(page_of(whole, 3).find(kPeople[6]), std::string::npos) << page_of(whole, 3);
  EXPECT_NE(page_of(whole, 4).find(kPeople[7]), std::string::npos) << page_of(whole, 4);

  const std::string contents = Path("contents.pdf");
  const FamtoolOutcome toc = Run({"render", file_, contents, "--view", "45"});
  ASSERT_EQ(toc.status, 0) << toc.err;
  // Each contents line, as pdftotext keeps the page's layout: the item's name, then its page.
  const std::string toc_text = CommandOutput("pdftotext -layout '" + contents + "' - 2>/dev/null");
  for (const auto& [name, page] :
       {std::pair<std::string, std::string>{"Forebears", "2"}, {"Heirs", "3"}, {"Names", "4"}}) {
    bool found = false;
    for (const std::string& line : Lines(toc_text)) {
      const std::size_t at = line.find(name);
      if (at == std::string::npos) continue;
      found = true;
      std::string rest = line.substr(at + name.size());
      rest.erase(0, rest.find_first_not_of(" ."));
      EXPECT_EQ(rest.substr(0, rest.find_last_not_of(' ') + 1), page) << line;
    }
    EXPECT_TRUE(found) << name << "\n" << toc_text;
  }

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--view", "44"}, std::vector<std::string>{"--book", "names"}}) {
    SCOPED_TRACE(args[0]);
    const std::string index = Path("index.pdf");
    std::vector<std::string> command = {"render", file_, index};
    command.insert(command.end(), args.begin(), args.end());
    const FamtoolOutcome run = Run(command);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = WordsOf(PdfText(index));
    // A new file's index groups the people under their surnames. Albert is on the ancestors'
    // page and the descendants', his son Hugo on the descendants' alone, his grandmother
    // Georgiana on the ancestors' alone.
    EXPECT_NE(text.find("Quennell Albert 2, 3 Bartholomew 2, 3 Desmond 2, 3 Hugo 3"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Marjoribanks Georgiana 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ignatius"), std::string::npos) << text;
    fs::remove(index);
  }
  EXPECT_TRUE(FamtoolReadAll(file_) == before) << "rendering wrote the family file";
}

// The index of a book whose items are tables of rows (a custom report of everybody, page 1,
// Albert's kinship report, page 2, Bartholomew's outline descendant tree, page 3) names the pages
// of each: the report table told the book of no row it placed.
TEST_F(RenderTest, TheIndexNamesThePagesOfTheColumnReports) {
  {
    FamilyFile* file = DB_OpenPath(file_.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ItemList_Free(file, Book_CreateDefault(file, "Report Book", "Hugo"), 0);
    const std::uint32_t book = Book_All(file).back();
    Book_AddItemOfKind(file, book, kBookItemCustomReport, "Everyone", 0, 0);
    Book_AddItemOfKind(file, book, kBookItemKinReport, "Kin", 1, 0);
    Book_AddItemOfKind(file, book, kBookItemOutDecTree, "Line", 2, 0);
    Book_AddItemOfKind(file, book, kBookItemIndex, "Names", 0, 0);
    DB_Commit(file);
    DB_Close(file);
  }
  const std::string pdf = Path("book.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--book", "report book"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(PdfPages(pdf), 5) << run.out;
  const std::string index = WordsOf(
      CommandOutput("pdftotext -f 5 -l 5 '" + pdf + "' - 2>/dev/null"));
  // Bartholomew's outline (page 3) lists him, his wife, Albert and Hugo, and nobody else: its
  // rows hold their marriages beside them, which name no one. The page's own number ends it.
  EXPECT_NE(index.find("Cholmondeley Euphemia 1, 2 Featherstone Constance 1-3 Ferdinand 1, 2 "
                       "Marjoribanks Georgiana 1, 2 Quennell Albert 1-3 Bartholomew 1-3 Desmond "
                       "1, 2 Hugo 1-3 4"),
            std::string::npos)
      << index;
}

// The family group sheet of a couple printed to PDF: the husband, the wife and their child in
// that order, the husband's parents named, the file untouched; a sheet asked for with a view, as
// text, or of a deleted individual is refused.
TEST_F(RenderTest, TheFamilyGroupSheetPrintsTheCoupleThenTheirChild) {
  const std::string pdf = Path("sheet.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--sheet", "--ind", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("view Family Group Sheet"), std::string::npos) << run.out;
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  std::size_t at = 0;
  for (const char* name : {"Bartholomew Quennell", "Constance Featherstone", "Albert Quennell"}) {
    const std::size_t next = text.find(name, at);
    ASSERT_NE(next, std::string::npos) << name << " in\n" << text;
    at = next;
  }
  // The husband's father is named in his block; the child's own child is on no page of it.
  EXPECT_NE(text.find("Desmond Quennell"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hugo"), std::string::npos) << text;
  ExpectFamilyUnchanged();
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::string out = Path("refused.pdf");
  const Case cases[] = {
      {{"render", file_, out, "--sheet", "--view", "3"}, "--sheet names the view"},
      {{"render", file_, Path("sheet.txt"), "--sheet"}, "--sheet writes a PDF file"},
      {{"render", file_, out, "--sheet", "--ind", "9"}, "no individual 9"},
  };
  for (const Case& c : cases) {
    const FamtoolOutcome refused = Run(c.args);
    EXPECT_EQ(refused.status, 2) << c.said;
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.said;
  }
}

TEST_F(RenderTest, BadInputEndsWithStatusTwoAndLeavesEverythingAsItWas) {
  const std::string damaged = Path("Damaged.gvx");
  {
    std::string bytes = bytes_;
    for (std::size_t i = 512; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  const std::string damaged_bytes = FamtoolReadAll(damaged);
  const std::string blocker = Path("blocker");
  std::ofstream(blocker) << "a file, not a folder";
  const std::string existing = Path("existing.pdf");
  std::ofstream(existing) << "kept";

  struct Case {
    const char* what;
    std::vector<std::string> args;  // the output is the second file named
    std::string out;
    std::string said;  // part of the message
  };
  const std::string out = Path("out.pdf");
  const std::vector<std::string> tree = {"--view", "ancestor-tree", "--ind", "1"};
  const auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {"unknown kind", {"render", file_, out, "--view", "fan-chart"}, out, "unknown view kind"},
      {"individual out of range",
       {"render", file_, out, "--view", "3", "--ind", "99"},
       out,
       "no individual 99"},
      {"deleted individual",
       {"render", file_, out, "--view", "3", "--ind", "9"},
       out,
       "individual 9 was deleted"},
      {"generations out of range", with({"render", file_, out, "--generations", "100"}, tree), out,
       "--generations takes"},
      {"unknown format", with({"render", file_, Path("out.doc")}, tree), Path("out.doc"),
       "no format for its extension"},
      {"no such book item",
       {"render", file_, out, "--book", "Mine"},
       out,
       "no book or book item named 'Mine'"},
      {"view and book item", with({"render", file_, out, "--book", "Mine"}, tree), out,
       "--view and --book name one view"},
      // Refused by Export View's file dialog, as the user would be.
      {"output in no folder", with({"render", file_, blocker + "/out.pdf"}, tree),
       blocker + "/out.pdf", "Path does not exist"},
      {"full disk", with({"--fsize-limit", "1500", "render", file_, out}, tree), out, "(error "},
      {"output exists", with({"render", file_, existing}, tree), existing, "already exists"},
      {"damaged file", with({"render", damaged, out}, tree), out, "(error "},
      {"no such file", with({"render", Path("None.gvx"), out}, tree), out, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FamtoolOutcome run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("famtool: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    if (c.out == existing) {
      EXPECT_EQ(FamtoolReadAll(existing), "kept");
    } else {
      EXPECT_FALSE(fs::exists(c.out));
    }
    ExpectFamilyUnchanged();
    EXPECT_TRUE(FamtoolReadAll(damaged) == damaged_bytes) << "the damaged file changed";
  }
  // Nothing is left beside the files: no journal, no backup, no part of an output.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"Family.gvx", "Damaged.gvx", "blocker", "existing.pdf"}));
}

// The program has a copy of the family file open for writing (a copy made with cp, or with
// File > Copy/Export, then opened): the original renders, and only the copy held is refused,
// saying why though the warnings are off.
TEST_F(RenderTest, AFileHeldForWritingIsRefusedWhileItsCopyRenders) {
  const std::string copy = Path("Family copy.gvx");
  fs::copy_file(file_, copy);
  FamilyFile* held = DB_OpenPath(copy.c_str(), nullptr);
  ASSERT_NE(held, nullptr);
  const std::vector<std::string> tree = {"--view", "ancestor-tree", "--ind", "1"};
  const auto render = [&](const std::string& in, const std::string& out) {
    std::vector<std::string> args = {"render", in, out};
    args.insert(args.end(), tree.begin(), tree.end());
    return Run(args);
  };
  const FamtoolOutcome original = render(file_, Path("original.pdf"));
  EXPECT_EQ(original.status, 0) << original.err;
  EXPECT_TRUE(fs::exists(Path("original.pdf")));
  const FamtoolOutcome refused = render(copy, Path("copy.pdf"));
  EXPECT_EQ(refused.status, 2);
  // Warnings are off here, and the program shows no box: the refusal is still said.
  EXPECT_NE(refused.err.find(copy + ": The file is in use by another program"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(Path("copy.pdf")));
  DB_Close(held);
  ExpectFamilyUnchanged();
}

// With the program's warnings on, opening the file read-only says so in a box, and the render
// goes on. A later step that fails without a box of its own is not put down to that box: the
// file has no book, so its index has no text to write.
TEST_F(RenderTest, AFailedStepIsNotPutDownToTheBoxTheOpenShowed) {
  Ini_PutString("Options", "Warnings", "True");
  const std::string out = Path("index.txt");
  const FamtoolOutcome run = Run({"render", file_, out, "--view", "44", "--format", "text"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(out + ": nothing was written"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("read-only"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
  // The box of a step that fails is still what famtool says.
  const FamtoolOutcome missing =
      Run({"render", file_, Path("no/such/folder.pdf"), "--view", "3", "--ind", "1"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("Path does not exist"), std::string::npos) << missing.err;
  ExpectFamilyUnchanged();
}

// The text format chosen with the ancestor tree's Format > Text Font command (every item set in
// Courier New) is what famtool renders the tree with: pdffonts names the face embedded.
TEST_F(RenderTest, TheTextFontChosenInTheTreeIsTheFontOfTheRenderedChart) {
  const std::string before = Path("before.pdf");
  ASSERT_EQ(Run({"render", file_, before, "--view", "ancestor-tree", "--ind", "1"}).status, 0);
  const std::string before_fonts = CommandOutput("pdffonts '" + before + "' 2>&1");
  EXPECT_EQ(before_fonts.find("Mono"), std::string::npos) << before_fonts;

  OpenFile(file_);
  Frame_SetSelection(frame_, 1, 0);
  Frame_SwitchView(frame_, kViewKindAncestorTree, true, false, false, true, false);
  ASSERT_NE(State().view_window, nullptr);
  {
    DialogScript user({[] {
                         HWND dialog = GetActiveWindow();
                         HWND list = GetDlgItem(dialog, 1011);
                         SendMessage(list, LB_SETSEL, TRUE, -1);
                         SendMessage(dialog, WM_COMMAND, MAKEWPARAM(1011, LBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(list));
                         HWND face = GetDlgItem(dialog, 1001);
                         const LRESULT at = SendMessage(face, CB_FINDSTRING, WPARAM(-1),
                                                        reinterpret_cast<LPARAM>("Courier New"));
                         ASSERT_GE(at, 0);
                         SendMessage(face, CB_SETCURSEL, WPARAM(at), 0);
                         SendMessage(dialog, WM_COMMAND, MAKEWPARAM(1001, CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(face));
                       },
                       DialogScript::PressOk});
    ASSERT_TRUE(Choose(311));
  }
  Frame_CloseFile(frame_, true);

  const std::string after = Path("after.pdf");
  const FamtoolOutcome run = Run({"render", file_, after, "--view", "ancestor-tree", "--ind", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string fonts = CommandOutput("pdffonts '" + after + "' 2>&1");
  EXPECT_NE(fonts.find("LiberationMono"), std::string::npos) << fonts;
  EXPECT_EQ(NamesIn(PdfText(after)), NamesIn(PdfText(before)));
}

// A family whose names hold letters outside ASCII, the father first: \xc9mile Bront\xeb and
// his daughter Anne, in the program's code page. The father and the marriage have notes.
constexpr char16_t kFatherNote[] = u"Curate at Haworth, n\u00e9 in County Down.";
constexpr char16_t kMarriageNote[] = u"Married at Guiseley by William Morgan.";

std::string MakeAccentedFamily(const std::string& path) {
  FamilyFile* file = DB_CreateDefault(path.c_str());
  EXPECT_NE(file, nullptr);
  std::uint32_t ids[2] = {};
  const char* const names[] = {"\xc9mile Bront\xeb", "Anne Bront\xeb"};
  for (int i = 0; i < 2; ++i) {
    ids[i] = Fam_NewIndividual(file, i == 0 ? 1 : 2);
    StoredName name;
    Name_Parse(&name, names[i]);
    Ind_SetName(file, ids[i], IND_NAME, name.bytes);
    Ind_SetFactDate(file, ids[i], IND_DATE_0, date_low(DateSet(1820 + 30 * i, 5, 1, kDateExact)),
                    0);
  }
  const std::uint32_t family = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, ids[0], family, 1, 1);
  Ind_AddToParents(file, ids[1], family, kParentLinkNatural, 0, 0);
  Notes_SetIndText(file, ids[0], kFatherNote);
  Notes_SetMrgText(file, family, kMarriageNote);
  DB_Close(file);
  return std::to_string(ids[0]);
}

// The Register report sets its names in small capitals: an accented letter is a capital there
// too, in the PDF and in the plain text (the program's code page), never left in lower case.
TEST_F(RenderTest, TheRegisterReportCapitalisesAccentedLetters) {
  const std::string family = Path("Accented.gvx");
  const std::string father = MakeAccentedFamily(family);
  const std::string pdf = Path("register.pdf");
  FamtoolOutcome run = Run({"render", family, pdf, "--view", "41", "--ind", father});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string printed = WordsOf(PdfText(pdf));
  for (const char* name : {"\u00c9MILE1 BRONT\u00cb", "ANNE2 BRONT\u00cb"}) {
    EXPECT_NE(printed.find(name), std::string::npos) << name << "\n" << printed;
  }
  EXPECT_EQ(printed.find("BRONT\u00eb"), std::string::npos) << printed;
  const std::string text = Path("register.txt");
  run = Run({"render", family, text, "--view", "41", "--ind", father, "--format", "text"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string written =
      WordsOf(CommandOutput("iconv -f WINDOWS-1252 -t UTF-8 '" + text + "' 2>&1"));
  EXPECT_NE(written.find("ANNE2 BRONT\u00cb"), std::string::npos) << written;
  EXPECT_EQ(written.find("BRONT\u00eb"), std::string::npos) << written;
}

// The family group sheet prints the notes of the people and the marriage under their headings,
// letters outside ASCII as they are stored.
TEST_F(RenderTest, TheFamilyGroupSheetPrintsTheNotes) {
  const std::string family = Path("Accented.gvx");
  const std::string father = MakeAccentedFamily(family);
  const std::string pdf = Path("sheet.pdf");
  const FamtoolOutcome run = Run({"render", family, pdf, "--view", "8", "--ind", father});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string printed = WordsOf(PdfText(pdf));
  for (const char* note : {"Notes Curate at Haworth, n\u00e9 in County Down.",
                           "Married at Guiseley by William Morgan."}) {
    EXPECT_NE(printed.find(note), std::string::npos) << note << "\n" << printed;
  }
}

// The fonts of a PDF file's pages from..to, by name without the subset prefix.
std::set<std::string> PdfFonts(const std::string& pdf, int from, int to) {
  const std::string listed = CommandOutput("pdffonts -f " + std::to_string(from) + " -l " +
                                           std::to_string(to) + " '" + pdf + "' 2>/dev/null");
  std::set<std::string> fonts;
  for (const std::string& line : Lines(listed)) {
    const std::size_t plus = line.find('+');
    if (plus == std::string::npos || plus > 6) continue;
    fonts.insert(line.substr(plus + 1, line.find(' ') - plus - 1));
  }
  return fonts;
}

// Printed in a whole book, each item keeps its own fonts, labels and boxes: Bartholomew's family
// group sheet and Albert's ancestors come out as each renders alone. The items read their formats
// from the book's settings instead, and the sheet printed every text in its title's bold italic.
// A new book's pages have its title above and their numbers below.
TEST_F(RenderTest, EachItemOfAWholeBookPrintsAsItsViewShowsIt) {
  {
    FamilyFile* file = DB_OpenPath(file_.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ItemList_Free(file, Book_CreateDefault(file, "Look Book", "Hugo"), 0);
    const std::uint32_t book = Book_All(file).back();
    Book_AddItemOfKind(file, book, kBookItemFamGrpSheet, "Sheet", 2, 0);
    Book_AddItemOfKind(file, book, kBookItemStdAncTree, "Forebears", 1, 0);
    DB_Commit(file);
    DB_Close(file);
  }
  const std::string pdf = Path("book.pdf");
  const FamtoolOutcome run = Run({"render", file_, pdf, "--book", "Look Book"});
  ASSERT_EQ(run.status, 0) << run.err;
  // "item <position>\t<first page>\t<pages>\t<name>": the title page is page 1.
  std::vector<std::string> items;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind("item ", 0) == 0) items.push_back(line);
  }
  ASSERT_EQ(items.size(), 3u) << run.out;
  for (const char* name : {"Sheet", "Forebears"}) {
    SCOPED_TRACE(name);
    const std::string alone = Path(std::string(name) + ".pdf");
    const FamtoolOutcome item = Run({"render", file_, alone, "--book", name});
    ASSERT_EQ(item.status, 0) << item.err;
    const std::string& line = items[std::string(name) == "Sheet" ? 1 : 2];
    int position = 0, first = 0, pages = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "item %d\t%d\t%d", &position, &first, &pages), 3) << line;
    EXPECT_EQ(pages, PdfPages(alone)) << line;
    EXPECT_EQ(PdfFonts(pdf, first + 1, first + pages), PdfFonts(alone, 1, PdfPages(alone))) << line;
    // A new book heads each page with its title and foots it with its number.
    for (int p = first + 1; p <= first + pages; ++p) {
      std::vector<std::string> lines;
      for (const std::string& text :
           Lines(CommandOutput("pdftotext -layout -f " + std::to_string(p) + " -l " +
                               std::to_string(p) + " '" + pdf + "' - 2>/dev/null"))) {
        if (!WordsOf(text).empty()) lines.push_back(text);
      }
      ASSERT_GE(lines.size(), 2u) << p;
      EXPECT_EQ(WordsOf(lines.front()), "Look Book") << p;
      // The item's first page is PDF page first + 1: the title page before the body has no number.
      EXPECT_EQ(WordsOf(lines.back()), std::to_string(first + (p - first - 1))) << p;
    }
  }
}

}  // namespace
