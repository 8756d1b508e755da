// The timeline view in the real main frame: View > Timeline (246) opens it over a small dated
// family, the bars stand at their years, a press selects the row under it, the undated
// individuals are told about once a build, moving through individuals leaves the user's last
// edit on top of the undo list, and File > Export View writes every name into a PDF read back
// with poppler's pdftotext, with the words famtool renders. The scale's arithmetic and the bars'
// edge marks as tables; the bars' ends, edge marks and the selection probed on the screen; the
// format dialog driven from the Format menu.
#include "app/charts/timeline/timeline_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_format.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_messages.h"
#include "platform/win/button.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "tools/famtool/tests/support/run_famtool.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr int kCmdExportPdf = 658;

TEST(TimelineScale, LabelsEveryKthTickAndTheLastTickYear) {
  const struct {
    std::int32_t label_width, step, every;
  } labels[] = {
      {960, 960, 1}, {961, 960, 2}, {500, 480, 2}, {500, -480, 2}, {0, 240, 1}, {3000, 240, 13},
  };
  for (const auto& c : labels) {
    SCOPED_TRACE(std::to_string(c.label_width) + "/" + std::to_string(c.step));
    EXPECT_EQ(Timeline_LabelEvery(c.label_width, c.step), c.every);
  }
  const struct {
    std::int32_t first, tick, year, last;
  } ticks[] = {{1840, 20, 2026, 2040},
               {1850, 20, 2026, 2040},
               {1800, 100, 2026, 2100},
               {1840, 10, 2030, 2030},
               {1845, 20, 2026, 2040}};
  for (const auto& c : ticks) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(Timeline_LastTick(c.first, c.tick, c.year), c.last);
  }
  // Two decades at 50 years an inch: ticks 960 units apart.
  EXPECT_EQ(48 * 20, 960);
}

TEST(TimelineScale, EdgeMarksFollowTheFlow) {
  TimelineView view{};
  const struct {
    std::uint32_t flow, first_est, last_est, open;
    std::uint16_t marks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 1, 0, 0, kLeftContinued},
      {0, 0, 1, 0, kRightContinued},
      {0, 1, 1, 1, kLeftContinued | kRightOpen},
      {1, 1, 0, 0, kRightContinued},
      {1, 0, 1, 0, kLeftContinued},
      {1, 1, 1, 1, kRightContinued | kLeftOpen},
  };
  for (const auto& c : cases) {
    view.flow = c.flow;
    TimelineRow row{};
    row.first_estimated = c.first_est;
    row.last_estimated = c.last_est;
    row.open_end = c.open;
    EXPECT_EQ(Timeline_EdgeMarks(&view, row), c.marks);
  }
}

class TimelineViewTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    PrinterList list{{"Office", "PDF file"}, "PDF file"};
    printer_list_set_for_tests(&list);
    Timeline_Register();
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Times.gvx"), 0);
    OpenFile(Path("Times.gvx"));
    FamilyFile* file = State().current.file;
    const struct {
      const char* name;
      int sex;
      std::uint16_t born, died;
    } people[] = {{"Walter Hale", 1, 1848, 1903},
                  {"Edith Hale", 2, 1852, 1931},
                  {"Thomas Hale", 1, 1880, 1950},
                  {"Nobody Dated", 1, 0, 0}};
    for (const auto& p : people) {
      const std::uint32_t id = Fam_NewIndividual(file, p.sex);
      StoredName name;
      Name_Parse(&name, p.name);
      Ind_SetName(file, id, IND_NAME, name.bytes);
      if (p.born != 0) {
        Ind_SetFactDate(file, id, IND_DATE_0, date_low(DateSet(p.born, 1, 1, kDateExact)), 0);
        Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(p.died, 1, 1, kDateExact)), 0);
      }
      ids_.push_back(id);
    }
    const StyleSet set = Style_GetSet(file, kTimelineStyleSet);
    Style_SetValue(file, set, 0, 0, kStyleKeyShowEvents, 0, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTimelineScale, 1, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTickEvery, 2, 0);
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      told_.push_back(text != nullptr ? text : "");
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    FrameFixture::TearDown();
    Timeline_Unregister();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }
  HWND Show() {
    State().current.current_ind = 1;
    EXPECT_TRUE(Choose(246));
    Pump();
    return State().view_window;
  }
  std::vector<std::uint32_t> ids_;
  std::vector<std::string> told_;
};

TEST_F(TimelineViewTest, ViewTimelineShowsEachDatedLifeAtItsYears) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  ASSERT_NE(tl, nullptr);
  ASSERT_EQ(tl->row_count, 3u);
  const TimelineEntry& e = tl->entries[1];
  EXPECT_EQ(e.first_year, 1840);
  for (std::uint32_t r = 1; r <= tl->row_count; ++r) {
    const TimelineRow& row = tl->rows[r];
    SCOPED_TRACE(row.record);
    EXPECT_EQ(row.bar_x, e.origin_x + (row.first_year - e.first_year) * 48);
    EXPECT_GE(row.bar_width, (row.last_year - row.first_year) * 48);
  }
  // The one individual without a year is told about by name, once.
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("Nobody Dated"), std::string::npos) << told_[0];
  SendMessage(view, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(told_.size(), 1u);
  // A press on Edith's bar selects her; on the gap left of every bar nothing.
  const TimelineRow* edith = nullptr;
  for (std::uint32_t r = 1; r <= tl->row_count; ++r) {
    if (tl->rows[r].record == ids_[1]) edith = &tl->rows[r];
  }
  ASSERT_NE(edith, nullptr);
  ViewPoint p{edith->bar_x + 10, edith->bar_y + 10, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(SendMessage(view, kMsgViewSelectedInd, 0, 0), static_cast<LRESULT>(ids_[1]));
  ViewPoint right{edith->bar_x + 10, edith->bar_y + 10, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_RBUTTONDOWN, reinterpret_cast<LPARAM>(&right));
  EXPECT_EQ(SendMessage(view, kMsgViewSelectedInd, 0, 0), 0);
}

TEST_F(TimelineViewTest, MovingThroughIndividualsLeavesTheUsersLastEditToUndo) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  FamilyFile* file = State().current.file;
  // The user's edit, in its own step.
  Undo_Begin(file, 7);
  StoredName name;
  Name_Parse(&name, "Walter Changed");
  Ind_SetName(file, ids_[0], IND_NAME, name.bytes);
  for (std::uint32_t id : ids_) {
    State().current.current_ind = id;
    SendMessage(view, kMsgViewIndChanged, 0, 0);
  }
  EXPECT_EQ(Undo_GetOp(file), 7);
  Undo_Toggle(file);
  StoredName back;
  Ind_GetName(file, ids_[0], IND_NAME, back.bytes);
  char text[64];
  Name_Format(&back, nullptr, text, sizeof text, 1, 0);
  EXPECT_EQ(std::string(text).find("Changed"), std::string::npos) << text;
}

TEST_F(TimelineViewTest, SeveralUndatedAndNoneDatedAreToldOnceABuild) {
  FamilyFile* file = State().current.file;
  const std::uint32_t other = Fam_NewIndividual(file, 2);
  StoredName name;
  Name_Parse(&name, "Also Undated");
  Ind_SetName(file, other, IND_NAME, name.bytes);
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_TRUE(Says(told_[0], kTimelineMsgSomeUndated)) << told_[0];
  SendMessage(view, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(told_.size(), 1u);
  // A group of the two undated alone: nobody of it has a year.
  const std::uint32_t group = Group_New(file);
  Group_Add(file, group, ids_[3]);
  Group_Add(file, group, other);
  Group_Save(file, group);
  Style_SetValue(file, Style_GetSet(file, kTimelineStyleSet), 0, 0, kStyleKeyGroup, group, 0);
  SendMessage(view, kMsgViewRebuild, 0, 0);
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_TRUE(Says(told_[1], kTimelineMsgNoneDated)) << told_[1];
  EXPECT_EQ(Timeline_Record(view)->row_count, 0u);
}

TEST_F(TimelineViewTest, ExportViewWritesEveryNameIntoAPdfAsFamtoolRendersIt) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  // File > Export View to PDF, the file named in the save dialog.
  const std::string pdf = Path("timeline.pdf");
  {
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
  }
  const std::string text = WordsOf(PdfText(pdf));
  for (const char* who : {"Walter", "Edith", "Thomas"}) {
    EXPECT_NE(text.find(who), std::string::npos) << who << " in:\n" << text;
  }
  // The scale's year labels are on the page too.
  EXPECT_NE(text.find("1860"), std::string::npos) << text;
  // famtool renders the file's timeline with the same words, once the file is closed here.
  DB_Commit(State().current.file);
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  const std::string rendered = Path("rendered.pdf");
  const FamtoolOutcome run = RunFamtool({"render", Path("Times.gvx"), rendered, "--view", "53"},
                                        Path("render.out"), Path("render.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WordsOf(PdfText(rendered)), text);
}

// How many texts a PDF shows: its text-showing operations, read from its content streams with
// Python (poppler's pdftotext keeps only the first 50,000 characters of a page that are tinier
// than 3 points, and a page of thousands of names reduced to 1 % holds more).
long PdfTextCount(const std::string& pdf) {
  const std::string count = CommandOutput(
      "/usr/bin/python3 -c \"import re,sys,zlib\n"
      "data=open(sys.argv[1],'rb').read()\n"
      "shown=0\n"
      "for s in re.findall(rb'stream\\r?\\n(.*?)\\r?\\nendstream',data,re.S):\n"
      "  try: text=zlib.decompress(s)\n"
      "  except zlib.error: continue\n"
      "  shown+=len(re.findall(rb'(?:\\)Tj|\\]TJ)',text))\n"
      "print(shown)\" '" +
      pdf + "'");
  return std::atol(count.c_str());
}

// A timeline of thousands exported as one PDF page is reduced to 1 %, where the export printer's
// sheet, in the view's units, is narrower than the overlap of its pages: the page still draws
// every row (its drawing area was the view's grid of one sheet, and the rows beyond it were
// left out).
TEST_F(TimelineViewTest, OneLargePdfPageOfThousandsDrawsEveryRow) {
  const std::string big = Path("Thousands.gvx");
  // Made by the benchmarks' generator, run as its users run it.
  CommandOutput(std::string("'") + MAKE_FAMILY_PROGRAM + "' '" + big + "' 8000 1 --commit-every 0");
  OpenFile(big);
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  const TimelineView* timeline = Timeline_Record(view);
  ASSERT_NE(timeline, nullptr);
  const std::uint32_t rows = timeline->row_count;
  ASSERT_GT(rows, 7000u);
  const std::string pdf = Path("thousands.pdf");
  {
    // The file's name, then One large page.
    DialogScript user({[&] { DialogScript::EnterName(pdf); }, DialogScript::PressOk,
                       DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
  }
  // A text a row, and the scale's year labels above and below.
  EXPECT_GE(PdfTextCount(pdf), static_cast<long>(rows));
}

// The status bar's size pane holds the timeline's size, which grows with the people shown (about
// half an inch each): a few hundred give a height of three digits, a few thousand one of four, in
// inches or in centimetres. (The pane was measured as if it held the page count.)
TEST_F(TimelineViewTest, TheStatusBarShowsTheWholeSizeOfALongTimeline) {
  const struct {
    int people;
    std::uint16_t measure;  // 1 inches, 0 centimetres
  } cases[] = {{300, 1}, {3000, 1}, {300, 0}, {3000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.people) + (c.measure == 1 ? " inches" : " cm"));
    const std::string family = Path("Long" + std::to_string(c.people) + ".gvx");
    CommandOutput(std::string("'") + MAKE_FAMILY_PROGRAM + "' '" + family + "' " +
                  std::to_string(c.people) + " 1 --commit-every 0");
    OpenFile(family);
    Prefs_SetMeasureSystem(State().current.file, c.measure);
    ASSERT_NE(Show(), nullptr);
    const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count, 3);
    const StatusPane& size = bar->panes[2];
    EXPECT_EQ(std::string(size.text).rfind("Size: ", 0), 0u) << size.text;
    EXPECT_LE(StatusBar_MeasureText(1, size.text), size.width) << size.text;
  }
}

// ---- What the window shows, read back pixel by pixel ----

// The window's pixel at a document point, as the screen shows it.
COLORREF PixelAt(HWND window, std::int32_t x, std::int32_t y, int dx = 0) {
  POINT at{};
  View_LPtoDP(window, ViewPoint{x, y, 0, 1}, &at);
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, at.x + dx, at.y);
  ReleaseDC(window, dc);
  return c;
}

bool Dark(COLORREF c) {
  return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
}
bool Light(COLORREF c) {
  return (c & 0xFF) >= 0x80 && ((c >> 8) & 0xFF) >= 0x80 && ((c >> 16) & 0xFF) >= 0x80;
}

// How the window draws the vertical edge of a bar at document x: the share of dark pixels down
// the bar's inside (its top and bottom lines left out), in the darkest of the screen columns
// within a pixel of x.
double EdgeInk(HWND window, const TimelineRow& row, std::int32_t x, int offset = 0) {
  POINT top{}, bottom{};
  View_LPtoDP(window, ViewPoint{x, row.bar_y, 0, 1}, &top);
  View_LPtoDP(window, ViewPoint{x, row.bar_y + row.bar_height, 0, 1}, &bottom);
  HDC dc = GetDC(window);
  double best = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    int dark = 0, all = 0;
    for (int y = top.y + 3; y <= bottom.y - 3; ++y, ++all) {
      if (Dark(GetPixel(dc, top.x + offset + dx, y))) ++dark;
    }
    if (all > 0) best = std::max(best, double(dark) / all);
  }
  ReleaseDC(window, dc);
  return best;
}

class TimelinePixelsTest : public TimelineViewTest {
 protected:
  void SetUp() override {
    TimelineViewTest::SetUp();
    FamilyFile* file = State().current.file;
    // Born about 1990 with no death: an estimated start and an end that may still be open.
    about_ = Person("Abby Guess", 2, DateSet(1990, 1, 1, kDateAbout), 0);
    // Born 1850, died about 1900: an estimated end.
    late_ = Person("Carl Guess", 1, DateSet(1850, 1, 1, kDateExact),
                   date_low(DateSet(1900, 1, 1, kDateAbout)));
    Style_SetValue(file, Style_GetSet(file, kTimelineStyleSet), 0, 0, kStyleKeyEstimated, 1, 0);
  }
  std::uint32_t Person(const char* text, int sex, PackedDate born, std::uint32_t died) {
    FamilyFile* file = State().current.file;
    const std::uint32_t id = Fam_NewIndividual(file, sex);
    StoredName name;
    Name_Parse(&name, text);
    Ind_SetName(file, id, IND_NAME, name.bytes);
    Ind_SetFactDate(file, id, IND_DATE_0, date_low(born), 0);
    if (died != 0) Ind_SetFactDate(file, id, IND_DATE_1, died, 0);
    return id;
  }
  const TimelineRow* RowOf(TimelineView* tl, std::uint32_t id) {
    for (std::uint32_t r = 1; r <= tl->row_count; ++r) {
      if (tl->rows[r].record == id) return &tl->rows[r];
    }
    return nullptr;
  }
  // The document x of a year on the current entry's scale.
  static std::int32_t YearX(const TimelineView* tl, int year) {
    const TimelineEntry& e = tl->entries[tl->current_entry];
    return e.origin_x + (year - e.first_year) * 48;
  }
  HWND ShowPainted() {
    HWND view = Show();
    if (view != nullptr) {
      InvalidateRect(view, nullptr, TRUE);
      UpdateWindow(view);
    }
    return view;
  }
  std::uint32_t about_ = 0, late_ = 0;
};

TEST_F(TimelinePixelsTest, BarsEndAtTheirYearsWithStrokesOnEstimatedEndsAndNoneOnOpenOnes) {
  HWND view = ShowPainted();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  const TimelineRow* walter = RowOf(tl, ids_[0]);
  const TimelineRow* abby = RowOf(tl, about_);
  const TimelineRow* carl = RowOf(tl, late_);
  ASSERT_NE(walter, nullptr);
  ASSERT_NE(abby, nullptr);
  ASSERT_NE(carl, nullptr);
  ASSERT_EQ(abby->open_end, 1u);
  // Walter's exact years: a whole line at 1848 and at 1903, and paper a few pixels outside.
  EXPECT_GT(EdgeInk(view, *walter, YearX(tl, 1848)), 0.9);
  EXPECT_GT(EdgeInk(view, *walter, YearX(tl, 1903)), 0.9);
  EXPECT_EQ(EdgeInk(view, *walter, YearX(tl, 1848), -4), 0.0);
  EXPECT_EQ(EdgeInk(view, *walter, YearX(tl, 1903), 4), 0.0);
  // Carl's estimated death: short strokes, neither a whole line nor none.
  EXPECT_GT(EdgeInk(view, *carl, YearX(tl, 1850)), 0.9);
  const double strokes = EdgeInk(view, *carl, YearX(tl, 1900));
  EXPECT_GT(strokes, 0.1);
  EXPECT_LT(strokes, 0.9);
  // Abby's estimated birth has strokes; her open end no line at all.
  const double birth = EdgeInk(view, *abby, abby->bar_x);
  EXPECT_GT(birth, 0.1);
  EXPECT_LT(birth, 0.9);
  EXPECT_EQ(EdgeInk(view, *abby, abby->bar_x + abby->bar_width), 0.0);
  EXPECT_EQ(EdgeInk(view, *abby, abby->bar_x + abby->bar_width - 24), 0.0);
}

TEST_F(TimelinePixelsTest, TheSelectedRowIsShownInvertedAndOnlyOnTheScreen) {
  HWND view = ShowPainted();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  const TimelineRow* walter = RowOf(tl, ids_[0]);
  const TimelineRow* edith = RowOf(tl, ids_[1]);
  ASSERT_NE(walter, nullptr);
  ASSERT_NE(edith, nullptr);
  // Inside the bars near their right ends, clear of the names.
  const auto inside = [&](const TimelineRow* row) {
    return PixelAt(view, row->bar_x + row->bar_width - 120, row->bar_y + row->bar_height / 2);
  };
  ASSERT_TRUE(Light(inside(walter)));
  ASSERT_TRUE(Light(inside(edith)));
  ViewPoint p{walter->bar_x + walter->bar_width - 120, walter->bar_y + 10, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
  UpdateWindow(view);
  EXPECT_TRUE(Dark(inside(walter)));
  EXPECT_TRUE(Light(inside(edith)));
  // A press on the empty paper below every bar clears the selection: the bar is light again.
  std::int32_t below = 0;
  for (std::uint32_t r = 1; r <= tl->row_count; ++r)
    below = std::max(below, tl->rows[r].bar_y + tl->rows[r].bar_height + 240);
  ViewPoint away{walter->bar_x + 10, below, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&away));
  UpdateWindow(view);
  EXPECT_EQ(SendMessage(view, kMsgViewSelectedInd, 0, 0), 0);
  EXPECT_TRUE(Light(inside(walter)));
  // The exported page shows the chart alone: the same pixels with the row selected as without.
  const auto page = [&](const std::string& name) {
    const std::string pdf = Path(name + ".pdf");
    EXPECT_NE(SendMessage(view, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0);
    const std::string png = Path(name);
    EXPECT_EQ(std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + png + "'").c_str()),
              0);
    return png + ".png";
  };
  const std::string plain = page("plain");
  SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
  ASSERT_EQ(SendMessage(view, kMsgViewSelectedInd, 0, 0), static_cast<LRESULT>(ids_[0]));
  const std::string selected = page("selected");
  const std::string differ =
      CommandOutput("compare -metric AE '" + plain + "' '" + selected + "' null: 2>&1");
  EXPECT_EQ(std::atoi(differ.c_str()), 0) << differ;
}

// A name stands on its bar's fill: the text leaves the colour around its letters as it is, with
// no white patch behind it.
TEST_F(TimelinePixelsTest, NamesAreWrittenOnTheColouredFillOfTheirBars) {
  FamilyFile* file = State().current.file;
  const StyleSet set = Style_GetSet(file, kTimelineStyleSet);
  const COLORREF men = RGB(200, 220, 255), women = RGB(255, 210, 210);
  Style_SetValue(file, set, 0, 0, 0x6F000, men, 0);
  Style_SetValue(file, set, 0, 0, 0x70800, women, 0);
  HWND view = ShowPainted();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  HDC dc = GetDC(view);
  int looked = 0;
  for (std::uint32_t id : {ids_[0], ids_[1], ids_[2], about_, late_}) {
    SCOPED_TRACE(id);
    const TimelineRow* row = RowOf(tl, id);
    EXPECT_NE(row, nullptr);
    if (row == nullptr) continue;
    // Where the name's box lies over the bar, a few pixels in from the bar's frame (a name too
    // long for its bar stands beside it).
    const RECT over{std::max(row->bar_x, row->label_x), std::max(row->bar_y, row->label_y),
                    std::min(row->bar_x + row->bar_width, row->label_x + row->label_width),
                    std::min(row->bar_y + row->bar_height, row->label_y + row->label_height)};
    if (over.right - over.left < 480 || over.bottom <= over.top) continue;
    ++looked;
    POINT from{}, to{};
    View_LPtoDP(view, ViewPoint{over.left, over.top, 0, 1}, &from);
    View_LPtoDP(view, ViewPoint{over.right, over.bottom, 0, 1}, &to);
    const COLORREF fill = Ind_GetSex(file, id, IND_SEX) == 2 ? women : men;
    int filled = 0, dark = 0, white = 0;
    for (int y = from.y + 4; y < to.y - 4; ++y) {
      for (int x = from.x + 4; x < to.x - 4; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        filled += c == fill ? 1 : 0;
        dark += Dark(c) ? 1 : 0;
        white += c == RGB(255, 255, 255) ? 1 : 0;
      }
    }
    EXPECT_GT(filled, 0);
    EXPECT_GT(dark, 0) << "no name drawn";
    EXPECT_EQ(white, 0);
  }
  ReleaseDC(view, dc);
  EXPECT_GE(looked, 3);
}

// A historical event whose name fits within its bar keeps the bar's frame: the name is written
// on the bar, and the frame shows at both of the bar's ends as it does for an event named beside
// its bar.
TEST_F(TimelinePixelsTest, AnEventsBarKeepsItsFrameWhenItsNameStandsWithinIt) {
  FamilyFile* file = State().current.file;
  Style_SetValue(file, Style_GetSet(file, kTimelineStyleSet), 0, 0, kStyleKeyShowEvents, 1, 0);
  HWND view = ShowPainted();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  RECT client{};
  GetClientRect(view, &client);
  // The rows the window shows whole.
  const auto shown = [&](const TimelineRow& row) {
    POINT from{}, to{};
    View_LPtoDP(view, ViewPoint{row.bar_x, row.bar_y, 0, 1}, &from);
    View_LPtoDP(view, ViewPoint{row.bar_x + row.bar_width, row.bar_y + row.bar_height, 0, 1},
                &to);
    return from.x > 1 && from.y > 1 && to.x < client.right - 1 && to.y < client.bottom - 1;
  };
  int within = 0, beside = 0;
  for (std::uint32_t r = 1; r <= tl->row_count; ++r) {
    const TimelineRow& row = tl->rows[r];
    if (row.is_individual != 0 || row.bar_width < 480) continue;
    ViewLocation at{0, {row.bar_x, row.bar_y, row.bar_x + row.bar_width, row.bar_y + row.bar_height},
                    0, 1};
    View_ScrollToRect(view, &tl->head, &at);
    UpdateWindow(view);
    if (!shown(row)) continue;
    const bool inside = row.label_x == row.bar_x && row.label_width == row.bar_width;
    ++(inside ? within : beside);
    SCOPED_TRACE(std::string(inside ? "within, row " : "beside, row ") + std::to_string(r));
    EXPECT_GT(EdgeInk(view, row, row.bar_x), 0.9);
    EXPECT_GT(EdgeInk(view, row, row.bar_x + row.bar_width), 0.9);
  }
  EXPECT_GT(within, 0);
  EXPECT_GT(beside, 0);
}

// ---- Format > Timeline Format, driven as the user drives it ----

constexpr int kCmdFormat = 309;
constexpr int kCmdUndo = 120;

class TimelineFormatTest : public TimelineViewTest {
 protected:
  void Run(std::deque<std::function<void(HWND)>> steps) {
    std::deque<std::function<void()>> script;
    for (auto& step : steps) script.push_back([step] { step(GetActiveWindow()); });
    DialogScript user(std::move(script));
    SendMessage(State().view_window, WM_COMMAND, static_cast<WPARAM>(kCmdFormat), 0);
    Pump();
  }
  static void Press(HWND dialog, int id) { SendMessage(dialog, WM_COMMAND, WPARAM(id), 0); }
  // A click on a radio button or check box, as the mouse gives it.
  static void Pick(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
  std::uint32_t Key(StyleKey key) {
    FamilyFile* file = State().current.file;
    return Style_GetValue(file, Style_GetSet(file, kTimelineStyleSet), 0, 0, key);
  }
};

TEST_F(TimelineFormatTest, TheScaleAndFlowChosenRedrawTheTimelineAndOneUndoTakesThemBack) {
  HWND view = Show();
  ASSERT_NE(view, nullptr);
  TimelineView* tl = Timeline_Record(view);
  const auto walter = [&] {
    for (std::uint32_t r = 1; r <= tl->row_count; ++r)
      if (tl->rows[r].record == ids_[0]) return tl->rows[r];
    return TimelineRow{};
  };
  const auto thomas_x = [&] {
    for (std::uint32_t r = 1; r <= tl->row_count; ++r)
      if (tl->rows[r].record == ids_[2]) return tl->rows[r].bar_x;
    return 0;
  };
  ASSERT_EQ(walter().bar_width, 55 * 48);
  ASSERT_GT(thomas_x(), walter().bar_x);

  // Cancel stores nothing and the chart stays.
  Run({[](HWND d) {
    char caption[64] = {};
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Format for Timeline");
    Pick(d, 1002);
    Press(d, IDCANCEL);
  }});
  EXPECT_EQ(Key(kStyleKeyTimelineScale), 1u);
  EXPECT_EQ(walter().bar_width, 55 * 48);

  // 100 years an inch, right to left: half as long, later lives further left.
  Run({[](HWND d) {
    EXPECT_TRUE(IsDlgButtonChecked(d, 1001));
    EXPECT_TRUE(IsDlgButtonChecked(d, 1004));
    Pick(d, 1002);
    Pick(d, 1005);
    Press(d, IDOK);
  }});
  EXPECT_EQ(Key(kStyleKeyTimelineScale), 2u);
  EXPECT_EQ(Key(kStyleKeyFlow), 1u);
  EXPECT_EQ(walter().bar_width, 55 * 24);
  EXPECT_LT(thomas_x(), walter().bar_x);

  // Edit > Undo takes the whole format back, and the chart with it.
  SendMessage(frame_, WM_COMMAND, kCmdUndo, 0);
  Pump();
  EXPECT_EQ(Key(kStyleKeyTimelineScale), 1u);
  EXPECT_EQ(Key(kStyleKeyFlow), 0u);
  tl = Timeline_Record(State().view_window);
  ASSERT_NE(tl, nullptr);
  EXPECT_EQ(walter().bar_width, 55 * 48);
  EXPECT_GT(thomas_x(), walter().bar_x);
}

}  // namespace
