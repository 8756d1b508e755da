// The column reports on the user's road: the Report menu's commands sent to the frame open each
// kind (the kinship and column-report commands reopen the kind shown last), the menu offers what
// is built, and File > Export View writes a PDF that pdftotext reads back with the heads on every
// page and the rows in order, and CSV and text files that Python's csv module reads back.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/reports/columns/tests/col_fixture.h"
#include "app/reports/narrative/gen_report.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/clipboard.h"
#include "platform/win/global_memory.h"
#include "wrapper/files.h"
#include "wrapper/string_res.h"

namespace {

class ReportRoadTest : public ColReportTest {
 protected:
  void SetUp() override {
    ColReportTest::SetUp();
    // The rich text goes through the narrative reports' pool, which gvx makes at start-up.
    GenRpt_InitMemory();
    // Enough people for several pages.
    for (int i = 0; i < 150; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file_, 1 + i % 2);
      StoredName name;
      const std::string text = "Person" + std::to_string(1000 + i) + " Zeller";
      Name_Parse(&name, text.c_str());
      Ind_SetName(file_, id, IND_NAME, name.bytes);
      Born(id, DateSet(1800 + i, 1 + i % 12, 1 + i % 28, kDateExact));
    }
    Frame_SetSelection(frame_, 6, 0);
  }
  void TearDown() override {
    ColReportTest::TearDown();
    GenRpt_FreeMemory();
  }
  // File > Export View with the file dialog given the name.
  void Export(int command, const std::string& path) {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(command);
  }
};

TEST_F(ReportRoadTest, EachCommandOpensItsReportAndTheLastKindsAreRemembered) {
  const struct {
    int command;
    int kind;
  } cases[] = {{248, 9},  {220, 24}, {205, 24}, {222, 26}, {223, 27}, {224, 28},
               {225, 29}, {226, 30}, {227, 31}, {228, 32}, {249, 35}, {208, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    Pump();
    EXPECT_EQ(State().view, c.kind);
    ColReportState* r = ColReportView_Record(State().view_window);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->reportKind, c.kind);
    ASSERT_NE(r->table, nullptr);
    EXPECT_EQ(r->table->pagesBuilt, 1u);
  }
  // The Report menu offers every report built here.
  Command(248);
  HMENU report = nullptr;
  for (int number = 0; number < 40 && report == nullptr; ++number) {
    HMENU popup = OpenPopup(number);
    if (popup != nullptr && ItemState(popup, 248)[0] != '-') report = popup;
  }
  ASSERT_NE(report, nullptr);
  for (int id : {248, 221, 222, 223, 224, 225, 226, 249, 205}) {
    EXPECT_EQ(ItemState(report, id).substr(0, 1), "E") << id;
  }
  EXPECT_EQ(ItemState(report, 248), "EC");
}

// The menus name the report shown in their Print, Batch Print, Save as Book Item and Save as
// Saved View items, by the view's own name, and its pages are headed by its own title.
TEST_F(ReportRoadTest, TheMenusAndTheStatusBarNameEachReportShown) {
  const auto without_ampersands = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
  };
  // With the heading each report's page starts with, and the status bar's text where the
  // report has one.
  const struct {
    int command;
    int kind;
    const char* heading;
    const char* status = nullptr;
  } cases[] = {{205, 6, "Kinship Report of ", "Kinship report of "},
               {248, 9, "Custom Report", "Custom report: "},
               {220, 24, "Kinship Report of ", "Relationship only kinship report of "},
               {221, 25, "Data Errors Report", "Data errors report: "},
               {222, 26, "Medical Information Report", "Medical information report: "},
               {223, 27, "Address Report", "Address report: "},
               {224, 28, "Birthday Report", "Birthday report: "},
               {225, 29, "Marriage Report", "Marriage report: "},
               {226, 30, "Parentage Report", "Parentage report: "},
               {227, 31, "LDS Ordinance Report", "LDS ordinance report: "},
               {228, 32, "LDS Sealing Report", "LDS sealing report: "},
               {249, 35, "Alternate Facts of ", "Alternate facts of "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    Pump();
    ASSERT_EQ(State().view, c.kind);
    ColReportState* r = ColReportView_Record(State().view_window);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->table->headingText).rfind(c.heading, 0), 0u) << r->table->headingText;
    if (c.status != nullptr) {
      const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(std::string(bar->panes[0].text).rfind(c.status, 0), 0u) << bar->panes[0].text;
    }
    const std::string name = String_Load(1248 + static_cast<unsigned>(c.kind));
    ASSERT_FALSE(name.empty());
    for (int id : {106, 107, 233, 425}) {
      HMENU holder = nullptr;
      for (int number = 0; number < 40 && holder == nullptr; ++number) {
        HMENU popup = OpenPopup(number);
        if (popup != nullptr && ItemState(popup, id)[0] != '-') holder = popup;
      }
      ASSERT_NE(holder, nullptr) << id;
      const std::string text = without_ampersands(ItemText(holder, id));
      EXPECT_NE(text.find(" " + name), std::string::npos) << id << ": " << text;
    }
  }
}

// Each kind greys the commands it does not offer; the kinship reports leave the People menu
// only its Soundex and date calculators, and show the tool bar's name row while they are up.
TEST_F(ReportRoadTest, EachKindGreysWhatItDoesNotOfferAndKinshipShowsTheNameRow) {
  const auto state_of = [&](int id) {
    for (int number = 0; number < 40; ++number) {
      HMENU popup = OpenPopup(number);
      if (popup != nullptr && ItemState(popup, id)[0] != '-')
        return ItemState(popup, id).substr(0, 1);
    }
    return std::string("-");
  };
  const struct {
    int command;
    std::vector<int> greyed;
    std::vector<int> offered;
  } cases[] = {
      {248, {107, 308, 250, 251, 252, 253, 255, 256, 257, 293, 294}, {290, 313, 254, 266}},
      {224, {250, 253, 290, 293, 294}, {266, 267}},
      {225, {250, 290, 295, 293}, {266}},
      {220, {107, 250, 251, 253, 254, 265, 290, 295, 294, 312, 313}, {266, 267}},
      {222, {250, 253, 254, 290, 293, 294}, {266, 267}},
      {249, {250, 290, 293, 312}, {266}},
  };
  HWND bar = State().current.tool_bar;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    Pump();
    for (int id : c.greyed) EXPECT_EQ(state_of(id), "G") << id;
    for (int id : c.offered) EXPECT_EQ(state_of(id), "E") << id;
    if (bar != nullptr) {
      const LRESULT flags = SendMessage(bar, kTbarMsgGetFlags, 0, 0);
      EXPECT_EQ((flags & kTbarFlagNameRow) != 0, c.command == 220) << flags;
      EXPECT_NE(flags & kTbarFlagButtons, 0);
    }
  }
  EXPECT_NE(bar, nullptr) << "the frame has its tool bar";
  // Leaving a kinship report for another kind of view takes the name row away again.
  Command(220);
  Pump();
  ShowView(kViewKindFamilyPage);
  Pump();
  if (bar != nullptr) {
    EXPECT_EQ(SendMessage(bar, kTbarMsgGetFlags, 0, 0) & kTbarFlagNameRow, 0);
  }
}

TEST_F(ReportRoadTest, ThePdfHoldsEveryRowInOrderWithTheHeadsOnEveryPage) {
  Set(kViewKindCustomListReport, kStyleKeyEveryPage, 1);
  Command(248);
  Pump();
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  ReportTable* t = r->table;
  ASSERT_GE(t->pageCount, 2) << "a report of several pages";
  ASSERT_EQ(State().view, kViewKindCustomListReport);
  const std::string pdf = Path("custom.pdf");
  Export(658, pdf);
  // The export builds the report again for the printer's page: its table is the new one.
  t = r->table;
  ASSERT_NE(t, nullptr);
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + info.find("Pages:") + 6), t->pageCount);
  const std::string name_head = t->columns[0].headText;
  const std::string birth_head = t->columns[1].headText;
  ASSERT_FALSE(name_head.empty());
  // Every name in the order the table walks them, each on the page it was placed on.
  const auto rows = Rows(r);
  ASSERT_EQ(rows.size(), 166u);
  std::size_t next = 0;
  for (int page = 1; page <= t->pageCount; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string text = CommandOutput("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                           std::to_string(page) + " '" + pdf + "' - 2>/dev/null");
    EXPECT_NE(text.find(name_head), std::string::npos);
    EXPECT_NE(text.find(birth_head), std::string::npos);
    std::size_t at = 0;
    while (next < rows.size()) {
      const std::size_t found = text.find(rows[next][0], at);
      if (found == std::string::npos) break;
      at = found + rows[next][0].size();
      ++next;
    }
  }
  EXPECT_EQ(next, rows.size()) << "rows in order up to "
                               << (next < rows.size() ? rows[next][0] : "");
}

// The lines of a PDF as pdftotext lays them out.
std::vector<std::string> PdfLines(const std::string& pdf) {
  std::vector<std::string> lines;
  std::istringstream in(CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> WordsOfLine(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A new file's birthday report heads its third column with what it shows, the age at the next
// birthday (it was headed with the birth place), and each row's age stands under that head.
TEST_F(ReportRoadTest, TheBirthdayReportHeadsItsAgeColumn) {
  Command(224);
  Pump();
  ASSERT_EQ(State().view, kViewKindBirthdaysReport);
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto rows = Rows(r);
  ASSERT_GE(rows.size(), 2u) << "the living born from 1906 on";
  // A row with an age (one born 120 years ago or more has none).
  std::vector<std::string> aged;
  for (const auto& row : rows) {
    if (!row[2].empty() && aged.empty()) aged = row;
  }
  ASSERT_FALSE(aged.empty());
  const std::string pdf = Path("birthdays.pdf");
  Export(658, pdf);
  const auto lines = PdfLines(pdf);
  std::size_t heads = lines.size();
  for (std::size_t i = 0; i < lines.size() && heads == lines.size(); ++i) {
    if (lines[i].find("Name") != std::string::npos) heads = i;
  }
  ASSERT_LT(heads, lines.size());
  EXPECT_NE(lines[heads].find("Age at next birthday"), std::string::npos) << lines[heads];
  EXPECT_EQ(lines[heads].find("place"), std::string::npos) << lines[heads];
  // That row: its name, its birth date and, last, its age below the third head.
  std::size_t row = heads + 1;
  while (row < lines.size() && lines[row].find(aged[0]) == std::string::npos) ++row;
  ASSERT_LT(row, lines.size()) << aged[0];
  const auto words = WordsOfLine(lines[row]);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), aged[2]);
  EXPECT_GE(lines[row].rfind(aged[2]), lines[heads].find("Age at next birthday"));
}

// The parentage report shows every parent of a member on a line of its own, the relationship to
// each beside it, under heads that say so (the widths grown to the texts laid each row on one
// line: only the first father showed); a row takes the height of its own lines.
TEST_F(ReportRoadTest, TheParentageReportShowsEveryParentOnItsOwnLine) {
  Command(226);
  Pump();
  ASSERT_EQ(State().view, kViewKindParentageReport);
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto rows = Rows(r);
  std::size_t sophie = rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][0] == "Sophie Vale") sophie = i;
  }
  ASSERT_LT(sophie + 1, rows.size());
  const std::string pdf = Path("parentage.pdf");
  Export(658, pdf);
  const auto lines = PdfLines(pdf);
  std::size_t heads = lines.size(), at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (heads == lines.size() && lines[i].find("Name") != std::string::npos) heads = i;
    if (lines[i].find("Sophie Vale") != std::string::npos) at = i;
  }
  ASSERT_LT(heads, lines.size());
  EXPECT_NE(lines[heads].find("Parents"), std::string::npos) << lines[heads];
  EXPECT_EQ(lines[heads].find("Husband"), std::string::npos) << lines[heads];
  ASSERT_LT(at + 4, lines.size());
  const std::string natural = FldValue_ParentageText(1, 1);
  const std::string adopted =
      FldValue_ParentageText(ParentLink_FatherRelation(kParentLinkAdopted), 1);
  const struct {
    const char* parent;
    std::string relation;
  } want[] = {{"Vale, Felix", natural},
              {"Brandt, Maria", natural},
              {"Weber, Paul", adopted},
              {"Weber, Ida", adopted}};
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(want[n].parent);
    const std::string& line = lines[at + n];
    const std::size_t parent = line.find(want[n].parent);
    ASSERT_NE(parent, std::string::npos) << line;
    EXPECT_NE(line.find(want[n].relation, parent), std::string::npos) << line;
  }
  // The next row follows Sophie's four lines, and a row of one line is one line high.
  EXPECT_NE(lines[at + 4].find(rows[sophie + 1][0]), std::string::npos) << lines[at + 4];
  for (std::size_t i = heads + 1; i + 1 < lines.size(); ++i) {
    const auto words = WordsOfLine(lines[i]);
    if (words.size() != 2 || words[1] != "Zeller") continue;
    const auto next = WordsOfLine(lines[i + 1]);
    if (next.size() != 2 || next[1] != "Zeller") continue;
    EXPECT_EQ(lines[i + 1].find(next[0]), lines[i].find(words[0])) << "one row a line";
    return;
  }
  ADD_FAILURE() << "no two people without parents one after the other";
}

// The printed heading and heads are set in the fonts of the view's title and cell items (a
// heading drawn in whatever font the printer's page held came out a fraction of its size).
TEST_F(ReportRoadTest, ThePrintedHeadingAndHeadsHaveTheirItemsSizes) {
  for (const int command : {248, 205, 221}) {
    SCOPED_TRACE(command);
    Command(command);
    Pump();
    ColReportState* r = ColReportView_Record(State().view_window);
    ASSERT_NE(r, nullptr);
    const std::string pdf = Path("sizes" + std::to_string(command) + ".pdf");
    Export(658, pdf);
    ReportTable* t = r->table;
    ASSERT_NE(t, nullptr);
    const std::string heading = t->headingText;
    const std::string head = t->columns[0].headText;
    ASSERT_FALSE(heading.empty());
    ASSERT_FALSE(head.empty());
    // The height of the first word on page 1 that is the given text's first word.
    const std::string words =
        CommandOutput("pdftotext -f 1 -l 1 -bbox '" + pdf + "' - 2>/dev/null");
    const auto height_of = [&](const std::string& text) {
      const std::string first = text.substr(0, text.find(' '));
      const std::size_t end = words.find(">" + first + "</word>");
      if (end == std::string::npos) return -1.0;
      const std::size_t start = words.rfind("<word", end);
      const auto value = [&](const char* name) {
        const std::size_t at = words.find(name, start);
        return std::atof(words.c_str() + at + std::strlen(name));
      };
      return value("yMax=\"") - value("yMin=\"");
    };
    // Points: the title item is 14 points by default, the cells 10.
    EXPECT_GT(height_of(heading), 12.0) << heading;
    EXPECT_GT(height_of(head), 8.0) << head;
  }
}

TEST_F(ReportRoadTest, CsvAndTextExportsHoldTheHeadingTheHeadsAndEveryRow) {
  Command(226);
  Pump();
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto rows = Rows(r);
  const std::string csv = Path("parentage.csv");
  Export(661, csv);
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), String_Load(3235)), boxes_.end())
      << "the completion message";
  const std::string read = CommandOutput(
      "/usr/bin/python3 -c \"import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
      "print(len(rows), len(rows[1]))\n"
      "print([r[0] for r in rows if r[0].startswith('Sophie')][0])\n"
      "print([r[1] for r in rows if r[0].startswith('Sophie')][0])\n"
      "print(rows[2][0])\" '" +
      csv + "'");
  std::istringstream in(read);
  std::size_t count = 0, columns = 0;
  std::string sophie, parents, first;
  in >> count >> columns;
  in.ignore();
  std::getline(in, sophie);
  std::getline(in, parents);
  std::getline(in, first);
  EXPECT_EQ(count, rows.size() + 2) << "the heading, the heads and every row: " << read;
  EXPECT_EQ(columns, r->table->columnCount);
  EXPECT_EQ(sophie, "Sophie Vale");
  // Four parents, one a line on the page, one field on one line of the file.
  std::string expected;
  for (const auto& row : rows) {
    if (row[0] != "Sophie Vale") continue;
    expected = row[1];
    for (char& c : expected) {
      if (c == '\r' || c == '\n') c = ' ';
    }
  }
  EXPECT_EQ(WordsOf(parents), WordsOf(expected));
  EXPECT_EQ(parents.find('\n'), std::string::npos);
  EXPECT_EQ(first, rows[0][0]);

  // The text file: tabs between cells, each cell as it is, so a cell's line breaks stay.
  const std::string txt = Path("parentage.txt");
  Export(659, txt);
  std::ifstream text(txt);
  std::string line;
  std::size_t lines = 0;
  while (std::getline(text, line)) ++lines;
  std::size_t expected_lines = 2;
  for (const auto& row : rows) {
    expected_lines += 1;
    for (const auto& cell : row) expected_lines += std::count(cell.begin(), cell.end(), '\n');
  }
  EXPECT_EQ(lines, expected_lines);
}

TEST_F(ReportRoadTest, RichTextExportIsReadByUnrtf) {
  Command(248);
  Pump();
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto rows = Rows(r);
  ASSERT_FALSE(rows.empty());
  const std::string rtf = Path("custom.rtf");
  Export(660, rtf);
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), String_Load(3235)), boxes_.end());
  const std::string words = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
  EXPECT_NE(words.find(WordsOf(r->table->headingText)), std::string::npos) << words;
  for (const auto& row : rows) {
    EXPECT_NE(words.find(WordsOf(row[0])), std::string::npos) << row[0];
  }

  // To Web Page: html5lib parses the page in its strict mode (any parse error fails it) and
  // finds every row's first cell in the table's text.
  const std::string htm = Path("custom.htm");
  boxes_.clear();
  Export(662, htm);
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), String_Load(3235)), boxes_.end());
  const std::string page =
      WordsOf(CommandOutput("/usr/bin/python3 -c \"import html5lib,sys\n"
                            "d=html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],'rb'))\n"
                            "print(' '.join(''.join(d.itertext()).split()))\" '" +
                            htm + "' 2>&1"));
  for (const auto& row : rows) {
    EXPECT_NE(page.find(WordsOf(row[0])), std::string::npos) << row[0] << page.substr(0, 300);
  }
}

// Export as rich text from each family of column report: the kinship walk's rows, the data
// errors collected before the table, a list with multi-line cells and the marriage list's own
// rows. unrtf reads the heading, every column head and every row's first cell back.
TEST_F(ReportRoadTest, EachKindOfReportExportsRichTextThatUnrtfReads) {
  // A living woman born in the future gives the data errors report a row.
  Born(7, DateSet(2990, 1, 1, kDateExact));
  const struct {
    int command;
    int kind;
  } cases[] = {{220, 24}, {221, 25}, {226, 30}, {225, 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    Pump();
    ColReportState* r = ColReportView_Record(State().view_window);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->reportKind, c.kind);
    const auto rows = Rows(r);
    EXPECT_FALSE(rows.empty());
    const std::string rtf = Path("kind" + std::to_string(c.kind) + ".rtf");
    boxes_.clear();
    Export(660, rtf);
    EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), String_Load(3235)), boxes_.end());
    const std::string words = WordsOf(CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null"));
    EXPECT_NE(words.find(WordsOf(r->table->headingText)), std::string::npos) << words;
    for (std::uint16_t k = 0; k < r->table->columnCount; ++k) {
      EXPECT_NE(words.find(WordsOf(r->table->columns[k].headText)), std::string::npos) << k;
    }
    for (const auto& row : rows) {
      if (!row[0].empty()) {
        EXPECT_NE(words.find(WordsOf(row[0])), std::string::npos) << row[0];
      }
    }
  }
}

TEST_F(ReportRoadTest, TheCustomReportAsTextAndAsCsvHoldsTheSameFields) {
  Command(248);
  Pump();
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto rows = Rows(r);
  const std::string csv = Path("custom.csv"), txt = Path("custom.txt");
  Export(661, csv);
  Export(659, txt);
  // Both read back by Python's csv module, each in its own dialect, into one list of rows.
  const std::string same = CommandOutput(
      "/usr/bin/python3 -c \"import csv,sys\n"
      "a=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
      "b=list(csv.reader(open(sys.argv[2],newline='',encoding='cp1252'),dialect='excel-tab'))\n"
      "print(a==b, len(a), a[0][0])\" '" +
      csv + "' '" + txt + "'");
  EXPECT_EQ(same, "True " + std::to_string(rows.size() + 2) + " " +
                      std::string(r->table->headingText) + "\n");
}

TEST_F(ReportRoadTest, ATargetAnotherProgramHoldsShowsItsWarningAndNoCompletion) {
  Command(248);
  Pump();
  const std::string csv = Path("held.csv");
  std::ofstream(csv) << "kept";
  FileOpenInfo info{};
  const int held = File_Open(csv.c_str(), &info, kFileShareExclusive);
  ASSERT_GE(held, 0);
  boxes_.clear();
  answer_ = IDYES;  // the save dialog asks before it replaces the file
  Export(661, csv);
  _lclose(held);
  // The replace question, then warning 204 (the wrapper's text of it).
  ASSERT_EQ(boxes_.size(), 2u) << testing::PrintToString(boxes_);
  EXPECT_NE(boxes_[1].find("another program is using it"), std::string::npos) << boxes_[1];
  EXPECT_EQ(std::find(boxes_.begin(), boxes_.end(), String_Load(3235)), boxes_.end());
  std::ifstream in(csv);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "kept");
}

TEST_F(ReportRoadTest, EditCopyPutsTheHeadingHeadsAndRowsOnTheClipboard) {
  Command(248);
  Pump();
  ColReportState* r = ColReportView_Record(State().view_window);
  ASSERT_NE(r, nullptr);
  const auto rows = Rows(r);
  Command(122);
  Pump();
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::string text, rtf;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
    GlobalUnlock(static_cast<HGLOBAL>(h));
  }
  if (HANDLE h = GetClipboardData(RegisterClipboardFormat("Rich Text Format"))) {
    rtf = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
    GlobalUnlock(static_cast<HGLOBAL>(h));
  }
  EmptyClipboard();
  CloseClipboard();
  std::string expected = std::string(r->table->headingText) + "\r\n";
  for (std::uint16_t c = 0; c < r->table->columnCount; ++c) {
    expected += std::string(r->table->columns[c].headText) +
                (c + 1 < r->table->columnCount ? "\t" : "\r\n");
  }
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      expected += row[c] + (c + 1 < row.size() ? "\t" : "\r\n");
    }
  }
  EXPECT_EQ(text, expected);
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << "the rows as rich text beside the text";
}

}  // namespace
