// The descendant tree view in the real main frame: opened through the view switch over a small
// family, its boxes found by point, the lines that join them, and the view exported as PDF and
// read back with poppler's pdftotext. The hit test's rules as a table over a hand-made row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/style_keys.h"
#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_draw.h"
#include "app/trees/descendant/desc_geometry.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_move.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

// View > Family Page.
constexpr int kCmdFamilyPage = 201;

// ---- The hit test over a hand-made row ----

DescLayoutRow RowOf(const std::vector<RECT>& boxes) {
  DescLayoutRow row;
  row.nodes.resize(boxes.size() + 1);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    DescNode& n = row.nodes[i + 1];
    n.kind = 1;
    n.word1 = static_cast<std::uint32_t>(100 + i);
    n.x = boxes[i].left;
    n.y = boxes[i].top;
    n.width = boxes[i].right - boxes[i].left;
    n.height = boxes[i].bottom - boxes[i].top;
  }
  row.nodeCount = static_cast<std::uint32_t>(boxes.size());
  return row;
}

TEST(DescHit, APointFindsTheTopmostBoxThatHoldsIt) {
  // Box 2 overlaps box 1's right half; box 3 stands apart.
  const DescLayoutRow row =
      RowOf({{0, 0, 1000, 500}, {500, 0, 1500, 500}, {3000, 1000, 4000, 1600}});
  struct Case {
    std::int32_t x, y;
    std::uint32_t node;
  } const cases[] = {
      {10, 10, 1},   {499, 499, 1},   {500, 0, 2},  // the later box is drawn over the earlier
      {1499, 10, 2}, {1500, 10, 0},                 // right and bottom edges lie outside
      {10, 500, 0},  {3000, 1000, 3}, {3999, 1599, 3}, {2000, 700, 0}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(DescHit_Test(row, c.x, c.y), c.node);
  }
  EXPECT_EQ(DescHit_NodeOf(row, 101), 2u);
  EXPECT_EQ(DescHit_NodeOf(row, 7), 0u);
  // Nodes outside the row have no box, and an empty row finds nothing.
  const RECT none = DescHit_NodeRect(row, 4);
  EXPECT_EQ(none.right - none.left, 0);
  EXPECT_EQ(DescHit_Test(DescLayoutRow{}, 0, 0), 0u);
}

// ---- The view in the main frame ----

// A book whose main chart sends the second child of a marriage, with those after it, on to a
// chart of its own; every chart is laid out once, as it stands.
class SecondChildGoesOn : public DescBookQueries {
 public:
  bool ChildStartsElsewhere(const DescLayoutRow& row, std::uint32_t, std::uint16_t k) override {
    return row.number == 1 && k == 2;
  }
};

std::uint16_t AbelOnChartTwo(DescView* view, std::uint32_t root, const DescBuildOptions& options) {
  static SecondChildGoesOn book;
  view->book = &book;
  view->book_layout = true;
  for (std::uint16_t r = 1; r <= view->row_count; ++r) {
    const std::uint16_t result = DescLayout_Build(view, r, r == 1 ? root : 0, options);
    if (result != kDescLaidOut) return result;
  }
  return kDescLaidOut;
}

class DescViewTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    PrinterList list{{"Office", "PDF file"}, "PDF file"};
    printer_list_set_for_tests(&list);
    DescTreeView_Register();
  }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    // Adam and Eve with their sons Cain and Abel; Cain, married to Ada, has Enoch.
    MakeFile(Path("Desc.gvx"), 2);
    OpenFile(Path("Desc.gvx"));
    const AdamsFamily family = AddAdamsFamily();
    cain_ = family.cain;
    abel_ = family.abel;
    ada_ = family.ada;
    enoch_ = family.enoch;
    Ini_PutString("Options", "Warnings", "False");
  }
  void TearDown() override {
    Print_Reset();
    FrameFixture::TearDown();
    DescTreeView_Unregister();
    DescTreeView_SetBookBuilder(nullptr);
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }

  HWND Show() {
    ShowView(kViewKindDescendantTree);
    return State().view_window;
  }
  static std::uint32_t Selected(HWND view) {
    return static_cast<std::uint32_t>(SendMessage(view, kMsgViewSelectedInd, 0, 0));
  }
  // The individuals the tree's boxes show.
  static std::set<std::uint32_t> Shown(HWND view) {
    std::set<std::uint32_t> shown;
    const DescLayoutRow* row = DescTreeView_Chart(view);
    for (std::uint32_t i = 1; row != nullptr && i <= row->nodeCount; ++i)
      shown.insert(DscTree_GetNodeIndividual(*row, i));
    return shown;
  }

  std::uint32_t cain_ = 0, abel_ = 0, ada_ = 0, enoch_ = 0;
};

TEST_F(DescViewTest, TheSwitchShowsEveryDescendantAndAClickSelectsTheBoxUnderIt) {
  HWND view = Show();
  ASSERT_NE(DescTreeView_Record(view), nullptr);
  const DescLayoutRow* row = DescTreeView_Chart(view);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Shown(view), (std::set<std::uint32_t>{1, 2, cain_, abel_, ada_, enoch_}));
  // The root starts selected.
  EXPECT_EQ(Selected(view), 1u);

  // Each box's middle selects its individual; a point between boxes leaves the selection.
  for (std::uint32_t ind : {enoch_, ada_, abel_, 2u}) {
    SCOPED_TRACE(ind);
    const RECT r = DescHit_NodeRect(*row, DescHit_NodeOf(*row, ind));
    EXPECT_TRUE(DescTreeView_SelectAt(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(Selected(view), ind);
  }
  EXPECT_FALSE(DescTreeView_SelectAt(view, 1, 1));
  EXPECT_EQ(Selected(view), 2u);

  // The frame asks for the selected box's place to scroll to it.
  ViewLocation where{};
  ASSERT_EQ(SendMessage(view, kMsgViewCurrentBox, 0, reinterpret_cast<LPARAM>(&where)), 1);
  const RECT eve = DescHit_NodeRect(*row, DescHit_NodeOf(*row, 2));
  EXPECT_EQ(where.rect.left, eve.left);
  EXPECT_EQ(where.rect.top, eve.top);

  // A rebuild keeps the selection on the same individual.
  View_Rebuild(View_GetState(view));
  EXPECT_EQ(Selected(view), 2u);
}

// Leaving the tree for the Family Page goes on with the individual of the box clicked last: the
// frame takes that individual as its current one and hears that it changed, so that the page
// shows that individual's family rather than the one it showed before. A continuation box stands
// for the box it hangs from: in a book that sends Abel on to a chart of his own, the box on the
// main chart that says so and the box on Abel's chart that says where he comes from hand over
// the parent whose children they continue.
TEST_F(DescViewTest, LeavingTheTreeMakesTheClickedBoxsIndividualCurrent) {
  DescTreeView_SetBookBuilder(AbelOnChartTwo);
  enum class Box { kIndividual, kContinuedOn, kContinuedFrom };
  struct Case {
    const char* name;
    bool book;
    std::uint16_t chart;
    Box box;
    std::uint32_t expected;
  } const cases[] = {
      {"Cain's box", false, 1, Box::kIndividual, cain_},
      {"continued on chart 2", true, 1, Box::kContinuedOn, 2},
      {"continued from chart 1", true, 2, Box::kContinuedFrom, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().current.current_ind = 1;
    HWND view = Show();
    ViewState* v = View_GetState(view);
    Style_SetValue(State().current.file, v->styleSet, 0, 0, kStyleKeyDescBookLayout, c.book ? 1 : 0,
                   0);
    View_Rebuild(v);
    const DescLayoutRow* row = DescTreeView_ChartOfPage(view, c.chart);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->number, c.chart);
    std::uint32_t node = 0;
    for (std::uint32_t n = 1; n <= row->nodeCount && node == 0; ++n) {
      const DescNode& d = row->nodes[n];
      const bool hit = c.box == Box::kIndividual  ? d.kind == 1 && d.word1 == cain_
                       : c.box == Box::kContinuedOn ? d.kind == 0 && DscTree_IsContOn(*row, n)
                                                    : d.kind == 0 && DscTree_IsContFrom(*row, n);
      if (hit) node = n;
    }
    ASSERT_NE(node, 0u);
    const RECT r = DescHit_NodeRect(*row, node);
    ViewPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, c.chart};
    SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&p));
    ASSERT_EQ(DescTreeView_SelectedChart(view), c.book ? c.chart : 1);
    EXPECT_EQ(Selected(view), c.expected);
    State().current.changed = false;
    ASSERT_TRUE(Choose(kCmdFamilyPage));
    Pump();
    EXPECT_EQ(State().current.current_ind, c.expected);
    EXPECT_EQ(State().current.current_mrg, 0u);
    EXPECT_TRUE(State().current.changed);
  }
}

TEST_F(DescViewTest, LinesJoinEachChildToItsParentsAndEachSpouseToTheDescendant) {
  HWND view = Show();
  const DescLayoutRow* row = DescTreeView_Chart(view);
  ASSERT_NE(row, nullptr);
  const std::vector<DescSegment> lines = DescDraw_Connectors(*row);
  const auto has = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return std::any_of(lines.begin(), lines.end(), [&](const DescSegment& s) {
      return (s.x1 == x1 && s.y1 == y1 && s.x2 == x2 && s.y2 == y2) ||
             (s.x1 == x2 && s.y1 == y2 && s.x2 == x1 && s.y2 == y1);
    });
  };
  // Every child has a riser ending on the middle of its box's top edge, and every riser meets a
  // line that comes down from a parent's box.
  for (std::uint32_t child : {cain_, abel_, enoch_}) {
    SCOPED_TRACE(child);
    const RECT c = DescHit_NodeRect(*row, DescHit_NodeOf(*row, child));
    const std::int32_t x = (c.left + c.right) / 2;
    const auto riser = std::find_if(lines.begin(), lines.end(), [&](const DescSegment& s) {
      return s.x1 == x && s.x2 == x && s.y2 == c.top && s.y1 < c.top;
    });
    ASSERT_NE(riser, lines.end());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const DescSegment& s) {
                              return s.y1 == riser->y1 && s.y2 == riser->y1 &&
                                     std::min(s.x1, s.x2) <= x && std::max(s.x1, s.x2) >= x;
                            }) ||
                has(x, riser->y1, x, riser->y1));
  }
  // Each marriage is two lines 48 apart spanning the gap between the two boxes.
  const std::pair<std::uint32_t, std::uint32_t> couples[] = {{1, 2}, {cain_, ada_}};
  for (const auto& [one, other] : couples) {
    SCOPED_TRACE(one);
    const RECT a = DescHit_NodeRect(*row, DescHit_NodeOf(*row, one));
    const RECT b = DescHit_NodeRect(*row, DescHit_NodeOf(*row, other));
    const std::int32_t x1 = a.right <= b.left ? a.right : b.right;
    const std::int32_t x2 = a.right <= b.left ? b.left : a.left;
    const std::int32_t mid = (std::max(a.top, b.top) + std::min(a.bottom, b.bottom)) / 2;
    EXPECT_TRUE(has(x1, mid - 24, x2, mid - 24));
    EXPECT_TRUE(has(x1, mid + 24, x2, mid + 24));
  }
}

// A box is as wide as its widest line with room to spare: the line is measured with the
// printer's fonts, and the screen's may set it wider. Long names, wrapped or not, keep clear of
// the box's edges at 100 %, where a frame is two pixels.
TEST_F(DescViewTest, EveryNameStandsClearOfItsBoxsEdges) {
  FamilyFile* file = State().current.file;
  const std::pair<std::uint32_t, const char*> names[] = {
      {cain_, "Charles Philip Arthur George Windsor"},
      {abel_, "Louis Francis Albert Victor Nicholas"},
      {enoch_, "Wilhelmina Margaretha Sophia"},
      {ada_, "Mmmmmm Wwwwww"}};
  for (const auto& [ind, name] : names) {
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file, ind, IND_NAME, stored.bytes);
  }
  HWND view = Show();
  // At 100 %, where the screen's small type runs widest against the measure.
  View_ApplyZoom(View_GetState(view), 100);
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  const DescLayoutRow* row = DescTreeView_Chart(view);
  ASSERT_NE(row, nullptr);
  HDC dc = GetDC(view);
  const auto dark = [&](int x, int y) {
    const COLORREF c = GetPixel(dc, x, y);
    return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
  };
  for (const auto& [ind, name] : names) {
    SCOPED_TRACE(name);
    const RECT r = DescHit_NodeRect(*row, DescHit_NodeOf(*row, ind));
    POINT from{}, to{};
    View_LPtoDP(view, ViewPoint{r.left, r.top, 0, 1}, &from);
    View_LPtoDP(view, ViewPoint{r.right, r.bottom, 0, 1}, &to);
    // The border is the box's outermost pixels; inside it, the text's ink.
    int ink_left = to.x, ink_right = from.x;
    for (int y = from.y + 3; y < to.y - 3; ++y) {
      for (int x = from.x + 3; x < to.x - 3; ++x) {
        if (!dark(x, y)) continue;
        ink_left = std::min(ink_left, x);
        ink_right = std::max(ink_right, x + 1);
      }
    }
    ASSERT_GT(ink_right, ink_left) << "no text in the box";
    // Some room between the text and each side of the frame, and the text in the middle.
    EXPECT_GE(to.x - ink_right, 4) << "the text reaches the right edge";
    EXPECT_GE(ink_left - from.x, 4) << "the text reaches the left edge";
    EXPECT_NEAR(ink_left - from.x, to.x - ink_right, 3);
  }
  ReleaseDC(view, dc);
}

// The tree's boxes take the box style chosen for men, women and the unknown (fill, shadow, frame
// colour and frame kind), or in colour-coded mode their generation's colour on white; the screen
// shows each box's fill all round its text, with no white left behind the letters.
TEST_F(DescViewTest, BoxesTakeTheBoxStyleOfTheirSexOrTheirGenerationsColour) {
  FamilyFile* file = State().current.file;
  HWND view = Show();
  ViewState* v = View_GetState(view);
  const StyleSet set = v->styleSet;
  // Men pale blue in a single frame, women pale red in a double frame, the unknown pale green
  // with a shadow; each frame in its own colour.
  const struct {
    StyleKey fill, shadow, line, style;
    COLORREF fill_colour, line_colour;
    std::uint32_t box_style;
  } sexes[] = {
      {0x6F000, 0x6F800, 0x70000, 0x77000, RGB(200, 220, 255), RGB(0, 0, 160), 1},
      {0x70800, 0x71000, 0x71800, 0x77800, RGB(255, 210, 210), RGB(160, 0, 0), 3},
      {0x72000, 0x72800, 0x73000, 0x78000, RGB(210, 255, 210), RGB(0, 120, 0), 5},
  };
  for (const auto& s : sexes) {
    Style_SetValue(file, set, 0, 0, s.fill, s.fill_colour, 0);
    Style_SetValue(file, set, 0, 0, s.shadow, RGB(90, 90, 90), 0);
    Style_SetValue(file, set, 0, 0, s.line, s.line_colour, 0);
    Style_SetValue(file, set, 0, 0, s.style, s.box_style, 0);
  }
  for (const std::uint32_t by_generation : {0u, 1u}) {
    SCOPED_TRACE(by_generation != 0 ? "by generation" : "by sex");
    Style_SetValue(file, set, 0, 0, kStyleKeyColorByGeneration, by_generation, 0);
    View_Rebuild(v);
    View_ApplyZoom(v, 100);
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    const DescLayoutRow* row = DescTreeView_Chart(view);
    ASSERT_NE(row, nullptr);
    HDC dc = GetDC(view);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      const std::uint32_t ind = DscTree_GetNodeIndividual(*row, n);
      SCOPED_TRACE(ind);
      const unsigned sex = Ind_GetSex(file, ind, IND_SEX);
      const auto& s = sexes[sex == 1 ? 0 : sex == 2 ? 1 : 2];
      const BoxFormat f = DescDraw_BoxLook(v, *row, n);
      const COLORREF fill = by_generation != 0 ? RGB(255, 255, 255) : s.fill_colour;
      EXPECT_EQ(f.fill, fill);
      EXPECT_EQ(f.ring[0].color, by_generation != 0
                                     ? Color_ByIndex(row->nodes[n].generation + row->captionOffset)
                                     : s.line_colour);
      EXPECT_GT(f.ring[0].width, 0);
      if (by_generation == 0) {
        EXPECT_EQ(f.ring[1].width > 0, s.box_style == 3);
        EXPECT_EQ(f.shadow_kind != 0, s.box_style == 5);
      }
      // Inside the frame no pixel is white but the fill: no patch behind the text (the selected
      // box shows inverted).
      if (ind == Selected(view)) continue;
      const RECT r = DescHit_NodeRect(*row, n);
      POINT from{}, to{};
      View_LPtoDP(view, ViewPoint{r.left, r.top, 0, 1}, &from);
      View_LPtoDP(view, ViewPoint{r.right, r.bottom, 0, 1}, &to);
      int filled = 0, white = 0;
      for (int y = from.y + 6; y < to.y - 6; ++y) {
        for (int x = from.x + 6; x < to.x - 6; ++x) {
          const COLORREF c = GetPixel(dc, x, y);
          if (c == fill) {
            ++filled;
          } else if (c == RGB(255, 255, 255)) {
            ++white;
          }
        }
      }
      EXPECT_GT(filled, 0);
      EXPECT_EQ(white, 0);
    }
    ReleaseDC(view, dc);
  }
}

TEST_F(DescViewTest, ExportViewWritesThePeopleOfTheTreeIntoAPdf) {
  HWND view = Show();
  const std::string pdf = Path("tree.pdf");
  ASSERT_NE(SendMessage(view, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0);
  // The tree's own settings may wrap a name inside its box: lines are joined before searching.
  std::string text = PdfText(pdf);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  for (const char* name : {"Adam Lee", "Eve Lee", "Cain Lee", "Abel Lee", "Ada Ray", "Enoch Lee"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name << " in:\n" << text;
  }
}

TEST_F(DescViewTest, TheCutTextWarningShowsOncePerBuildAndOnlyOnTheScreen) {
  int warnings = 0;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT type) {
    if (std::string(text).find("too small") != std::string::npos) {
      ++warnings;
      EXPECT_NE(type & MB_ICONEXCLAMATION, 0u);
    }
    return IDOK;
  });
  HWND view = Show();
  Pump();
  EXPECT_EQ(warnings, 0);
  // A box made too short for its lines, as when paper and screen measure text differently.
  const auto squeeze = [&] {
    DescLayoutRow* row = const_cast<DescLayoutRow*>(DescTreeView_Chart(view));
    row->nodes[DescHit_NodeOf(*row, cain_)].height = 200;
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    Pump();
  };
  squeeze();
  EXPECT_EQ(warnings, 1);
  // Repaints and an exported copy paint every box again without a word.
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
  }
  const std::string pdf = Path("cut.pdf");
  ASSERT_NE(SendMessage(view, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0);
  Pump();
  EXPECT_EQ(warnings, 1);
  // A new build tells again when its boxes are cut.
  View_Rebuild(View_GetState(view));
  squeeze();
  EXPECT_EQ(warnings, 2);
  set_message_box_answerer(nullptr);
}

// Enoch's 10,100 children (100 in each of his 101 marriages) make a tree of 10,106
// boxes: the view asks before it lays them out, and each Cancel shows a generation fewer until
// the count is small.
TEST_F(DescViewTest, ALargeTreeAsksFirstAndCancelShowsFewerGenerations) {
  FamilyFile* file = State().current.file;
  for (int m = 0; m < 101; ++m) {
    const std::uint32_t family = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, enoch_, family, 1, 0);
    for (int k = 0; k < 100; ++k) {
      Ind_AddToParents(file, Fam_NewIndividual(file, 1), family, kParentLinkNatural, 0, 0);
    }
  }
  std::vector<std::string> asked;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT type) {
    asked.push_back(text);
    EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
    return IDCANCEL;
  });
  HWND view = Show();
  Pump();
  set_message_box_answerer(nullptr);
  // All generations, then four, are refused; three hold Adam's family down to Enoch.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find("This tree has 10106 boxes"), std::string::npos) << asked[0];
  EXPECT_EQ(Shown(view), (std::set<std::uint32_t>{1, 2, cain_, abel_, ada_, enoch_}));
}

// The automatic arrangement (the default) keeps the arrangement on fewer pages: Enoch's thirty
// children side by side span several pages across, stacked they do not. Horizontal and one
// column, chosen, stand as chosen.
TEST_F(DescViewTest, TheAutomaticArrangementStacksAWideFamilyAndAChosenOneStands) {
  FamilyFile* file = State().current.file;
  const std::uint32_t family = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, enoch_, family, 1, 0);
  for (int k = 0; k < 30; ++k) {
    Ind_AddToParents(file, Fam_NewIndividual(file, 1), family, kParentLinkNatural, 0, 0);
  }
  HWND view = Show();
  ViewState* v = View_GetState(view);
  const struct {
    std::uint32_t arrangement;
    bool one_column;
  } cases[] = {{0, true}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrangement);
    Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyDescArrangement, c.arrangement, 0);
    View_Rebuild(v);
    const DescLayoutRow* row = DescTreeView_Chart(view);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((row->flags & kDescOneColumn) != 0, c.one_column);
    EXPECT_EQ(row->nodeCount, 36u);
  }
}

TEST_F(DescViewTest, APageEdgeThatWouldCutABoxMovesItsGenerationOntoTheNextPage) {
  HWND view = Show();
  ViewState* v = View_GetState(view);
  const RECT cain =
      DescHit_NodeRect(*DescTreeView_Chart(view), DescHit_NodeOf(*DescTreeView_Chart(view), cain_));
  // Pages whose first edge falls through the middle of the children's boxes.
  const std::int32_t step = (cain.top + cain.bottom) / 2;
  v->bodyHeight = static_cast<std::uint32_t>(step + static_cast<std::int32_t>(v->overlapY));
  // The setting that lets boxes overlap page breaks, turned off.
  Style_SetValue(State().current.file, v->styleSet, 0, 0, kStyleKeyOverlapPages, 0, 0);
  SendMessage(view, kMsgViewRebuild, 0, 0);
  const DescLayoutRow* row = DescTreeView_Chart(view);
  ASSERT_NE(row, nullptr);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const RECT r = DescHit_NodeRect(*row, n);
    SCOPED_TRACE(n);
    EXPECT_EQ(r.top / step, (r.bottom - 1) / step) << r.top << ".." << r.bottom;
  }
  EXPECT_GE(DescHit_NodeRect(*row, DescHit_NodeOf(*row, cain_)).top, step);
  // The document grew to hold the boxes moved down.
  EXPECT_GE(static_cast<std::int64_t>(v->extentHeight),
            DescHit_NodeRect(*row, DescHit_NodeOf(*row, enoch_)).bottom);
}

// The view's settings of generation captions and of the chart's title (the footnote text that
// the title dialog keeps).

// Whether a dark pixel lies within a pixel of the document point, as the window shows it.
bool DarkNear(HWND window, std::int32_t x, std::int32_t y) {
  POINT at{};
  View_LPtoDP(window, ViewPoint{x, y, 0, 1}, &at);
  HDC dc = GetDC(window);
  bool dark = false;
  for (int dy = -1; dy <= 1 && !dark; ++dy) {
    for (int dx = -1; dx <= 1 && !dark; ++dx) {
      const COLORREF c = GetPixel(dc, at.x + dx, at.y + dy);
      dark = (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
    }
  }
  ReleaseDC(window, dc);
  return dark;
}

bool AnyDarkIn(HWND window, const RECT& r) {
  for (std::int32_t y = r.top + 20; y < r.bottom; y += 40) {
    for (std::int32_t x = r.left + 20; x < r.right; x += 40) {
      if (DarkNear(window, x, y)) return true;
    }
  }
  return false;
}

TEST_F(DescViewTest, GenerationCaptionsNameEachRowBelowTheRoot) {
  const struct {
    std::uint16_t generation;
    const char* text;
  } cases[] = {
      {1, ""},
      {2, "Children"},
      {3, "Grandchildren"},
      {4, "Great-grandchildren"},
      {5, "2nd great-grandchildren"},
      {6, "3rd great-grandchildren"},
      {7, "4th great-grandchildren"},
      {14, "11th great-grandchildren"},
      {15, "12th great-grandchildren"},
      {24, "21st great-grandchildren"},
      {25, "22nd great-grandchildren"},
      {26, "23rd great-grandchildren"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescDraw_CaptionText(c.generation), c.text) << c.generation;
  }
}

TEST_F(DescViewTest, CaptionsAndTheTitleStandBesideAndUnderTheTreeOnScreenAndInThePdf) {
  HWND view = Show();
  ViewState* v = View_GetState(view);
  FamilyFile* file = State().current.file;
  Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyLabelRows, 1, 0);
  Style_SetString(file, v->styleSet, 0, 0, kStyleKeyFootnote, "The Lee family");
  View_Rebuild(v);
  const DescLayoutRow* row = DescTreeView_Chart(view);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->flags & kDescCaptions, 0u);
  ASSERT_NE(row->flags & kDescHasTitle, 0u);
  ASSERT_EQ(row->bandsUsed, 3u);

  // No caption for the root's row; the others left of every box, level with their row.
  EXPECT_EQ(DescDraw_CaptionRect(*row, 1).right, 0);
  std::int32_t lowest = 0;
  std::int32_t leftmost = std::numeric_limits<std::int32_t>::max();
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const RECT r = DescHit_NodeRect(*row, n);
    lowest = std::max<std::int32_t>(lowest, r.bottom);
    leftmost = std::min<std::int32_t>(leftmost, r.left);
  }
  for (std::uint16_t band = 2; band <= 3; ++band) {
    SCOPED_TRACE(band);
    const RECT c = DescDraw_CaptionRect(*row, band);
    ASSERT_GT(c.right, c.left);
    ASSERT_GT(c.bottom, c.top);
    EXPECT_LE(c.right + kDescBandGap, leftmost);
    EXPECT_EQ(c.top, row->bands[band].y);
  }
  // The title under the lowest box, a gap below it, inside the document.
  const RECT t = DescDraw_TitleRect(*row, false);
  ASSERT_GT(t.right, t.left);
  EXPECT_EQ(t.top, lowest + 480);
  EXPECT_LE(t.bottom, static_cast<std::int32_t>(v->extentHeight));

  // On screen: ink in the caption column and in the title block.
  UpdateWindow(view);
  EXPECT_TRUE(AnyDarkIn(view, DescDraw_CaptionRect(*row, 2)));
  // The title stands below the window's first screenful.
  ViewLocation title{};
  title.rect = t;
  title.page = 1;
  View_ScrollToRect(view, v, &title);
  UpdateWindow(view);
  EXPECT_TRUE(AnyDarkIn(view, t));
  // Exported: the captions and the title are on the page with the people.
  const std::string pdf = Path("captions.pdf");
  ASSERT_NE(SendMessage(view, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0);
  std::string text = PdfText(pdf);
  for (char& c : text) c = c == '\n' ? ' ' : c;
  for (const char* words : {"Children", "Grandchildren", "The Lee family", "Enoch Lee"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text;
  }

  // With the lowest row's boxes moved up, the title stays under that row's caption.
  // (The export built the chart again.)
  DescLayoutRow moved = *DescTreeView_Chart(view);
  for (std::uint32_t n = 1; n <= moved.nodeCount; ++n) {
    if (moved.nodes[n].generation == 3) moved.nodes[n].y -= 2400;
  }
  EXPECT_GE(DescDraw_TitleRect(moved, false).top, DescDraw_CaptionRect(moved, 3).bottom + 480);

  // Turned off, neither is drawn and the boxes move back to the left.
  Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyLabelRows, 0, 0);
  Style_SetString(file, v->styleSet, 0, 0, kStyleKeyFootnote, nullptr);
  View_Rebuild(v);
  row = DescTreeView_Chart(view);
  EXPECT_EQ(DescDraw_CaptionRect(*row, 2).right, 0);
  EXPECT_EQ(DescDraw_TitleRect(*row, false).right, 0);
  EXPECT_LT(DescHit_NodeRect(*row, 1).left, leftmost);
}

TEST_F(DescViewTest, ATreeWiderThanAPagePrintsToAsManyPdfPagesAsTheViewCountsEachNameOnItsPage) {
  // Cain and Ada get fifteen more children: side by side (the horizontal arrangement) their row
  // is wider than a page.
  FamilyFile* file = State().current.file;
  const std::uint32_t family = Ind_GetPreferredParents(file, enoch_);
  std::map<std::uint32_t, std::string> given;
  for (int k = 1; k <= 15; ++k) {
    const std::uint32_t kid = Fam_NewIndividual(file, k % 2 + 1);
    Ind_AddToParents(file, kid, family, kParentLinkNatural, 0, 0);
    char name[32];
    std::snprintf(name, sizeof name, "Kid%02d Lee", k);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file, kid, IND_NAME, stored.bytes);
    given[kid] = std::string(name, 5);
  }
  HWND view = Show();
  ViewState* v = View_GetState(view);
  Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyDescArrangement, 1, 0);
  const std::string pdf = Path("wide.pdf");
  PRINTDLG pd{};
  ASSERT_EQ(Pdf_PrintSetup(v, frame_, &pd), 1);
  View_Rebuild(v);
  const std::uint32_t pages = v->pagesAcross * v->pagesDown;
  ASSERT_GT(v->pagesAcross, 1u);
  const int printed = Print_Job(v, frame_, &pd, true, pdf.c_str());
  // The pages' geometry while printing, for the page each box lies on.
  const std::int32_t step = static_cast<std::int32_t>(v->bodyWidth - v->overlapX);
  const std::int32_t body = static_cast<std::int32_t>(v->bodyWidth);
  const std::int32_t origin = v->docOriginX;
  const DescLayoutRow row = *DescTreeView_Chart(view);
  Print_End(v, frame_, &pd, true);
  ASSERT_GE(printed, 0);
  ASSERT_EQ(PdfPageCount(pdf), static_cast<int>(pages));

  std::vector<std::string> texts(pages + 1);
  for (std::uint32_t p = 1; p <= pages; ++p) {
    texts[p] = CommandOutput("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                             " '" + pdf + "' - 2>/dev/null");
  }
  int checked = 0;
  for (const auto& [kid, name] : given) {
    SCOPED_TRACE(name);
    const RECT r = DescHit_NodeRect(row, DescHit_NodeOf(row, kid));
    std::set<std::uint32_t> holding;  // the pages that hold the whole box
    for (std::uint32_t column = 1; column <= v->pagesAcross; ++column) {
      const std::int32_t left = static_cast<std::int32_t>(column - 1) * step - origin;
      if (r.left >= left && r.right <= left + body) holding.insert(column);
    }
    for (std::uint32_t p = 1; p <= pages; ++p) {
      if (holding.count(p) != 0) {
        EXPECT_NE(texts[p].find(name), std::string::npos) << "page " << p << ":\n" << texts[p];
      } else if (r.right <= static_cast<std::int32_t>(p - 1) * step - origin ||
                 r.left >= static_cast<std::int32_t>(p - 1) * step - origin + body) {
        EXPECT_EQ(texts[p].find(name), std::string::npos) << "page " << p;
      }
    }
    checked += holding.empty() ? 0 : 1;
  }
  EXPECT_GE(checked, 12);
}

// ---- Moving boxes and their stored positions ----

// The family of the view tests, with Ada married a second time, to Abel: she has a box beside
// each husband.
class DescMoveTest : public DescViewTest {
 protected:
  void SetUp() override {
    DescViewTest::SetUp();
    FamilyFile* file = State().current.file;
    third_ = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, abel_, third_, 1, 0);
    Fam_AttachSpouse(file, ada_, third_, 0, 0);
    view_ = Show();
    ASSERT_NE(DescTreeView_Chart(view_), nullptr);
  }
  void TearDown() override {
    if (ViewState* v = View_GetState(view_)) BoxPos_FreeCopy(&v->positions);
    DescMoveTest::DescViewTest::TearDown();
  }

  const DescLayoutRow& Row() const { return *DescTreeView_Chart(view_); }
  // The node of the n-th box of an individual.
  std::uint32_t NodeOf(std::uint32_t ind, std::uint32_t occurrence = 1) const {
    const DescLayoutRow& row = Row();
    for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
      if (row.nodes[n].kind == 1 && row.nodes[n].word1 == ind && --occurrence == 0) return n;
    }
    return 0;
  }
  POINT Corner(std::uint32_t ind, std::uint32_t occurrence = 1) const {
    const RECT r = DescHit_NodeRect(Row(), NodeOf(ind, occurrence));
    return {r.left, r.top};
  }
  std::map<std::pair<std::uint32_t, std::uint32_t>, POINT> Corners() const {
    std::map<std::pair<std::uint32_t, std::uint32_t>, POINT> out;
    std::map<std::uint32_t, std::uint32_t> seen;
    const DescLayoutRow& row = Row();
    for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
      if (row.nodes[n].kind != 1) continue;
      const std::uint32_t ind = row.nodes[n].word1;
      out[{ind, ++seen[ind]}] = {row.nodes[n].x, row.nodes[n].y};
    }
    return out;
  }
  // Selects the box and drops it by (dx, dy) as the framework does after a drag.
  void Drop(std::uint32_t ind, std::uint32_t occurrence, bool alone, std::int32_t dx,
            std::int32_t dy) {
    const RECT r = DescHit_NodeRect(Row(), NodeOf(ind, occurrence));
    ASSERT_TRUE(DescTreeView_SelectAt(view_, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SendMessage(view_, kMsgViewDragStart, alone ? 0 : 1, 0);
    View_EndBoxDrag(view_);
    RECT offset{dx, dy, 0, 0};
    SendMessage(view_, kMsgViewDropped, 0, reinterpret_cast<LPARAM>(&offset));
  }
  std::vector<BoxPosEntry> Stored() {
    ViewBoxList copy{};
    std::vector<BoxPosEntry> out;
    ViewState* v = View_GetState(view_);
    if (BoxPos_Load(State().current.file, &copy, v->styleSet, 0, false, nullptr)) {
      const BoxPosEntry* e = BoxPos_Entries(copy);
      out.assign(e, e + BoxPos_ReadHeader(copy).count);
    }
    BoxPos_FreeCopy(&copy);
    return out;
  }

  std::uint32_t third_ = 0;
  HWND view_ = nullptr;
};

TEST_F(DescMoveTest, AMoveCarriesWhatHangsBelowUnlessAloneAndIsKeptAcrossRebuilds) {
  ASSERT_NE(NodeOf(ada_, 2), 0u) << "Ada has a box beside each husband";
  using Key = std::pair<std::uint32_t, std::uint32_t>;
  struct Move {
    std::uint32_t ind, occurrence;
    bool alone;
    std::int32_t dx, dy;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    std::set<Key> moved;                // the boxes that travel by the moves' sum
    std::vector<BoxPosEntry> expected;  // what the list holds (check: boxes of the individual)
  };
  const Case cases[] = {
      {"Ctrl moves the box alone",
       {{cain_, 1, true, 2400, 4800}},
       {{cain_, 1}},
       {{cain_, 1, 1, 2400, 4800, 0, 0}}},
      {"a subtree move takes the spouses and the descendants, one entry records it",
       {{cain_, 1, false, 2400, 4800}},
       {{cain_, 1}, {ada_, 1}, {enoch_, 1}},
       {{cain_, 1, 1, 0, 0, 2400, 4800}}},
      {"two moves of one box add up in its entry",
       {{abel_, 1, true, 0, 9600}, {abel_, 1, true, 1200, 2400}},
       {{abel_, 1}},
       {{abel_, 1, 1, 1200, 12000, 0, 0}}},
      {"each box of an individual shown twice has its own entry",
       {{ada_, 2, true, 2400, 4800}},
       {{ada_, 2}},
       {{ada_, 2, 2, 2400, 4800, 0, 0}}},
      {"a zero drop stores nothing", {{enoch_, 1, true, 0, 0}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxPos_Reset(State().current.file, View_GetState(view_)->styleSet, 0);
    View_Rebuild(View_GetState(view_));
    const auto before = Corners();
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    for (const Move& m : c.moves) {
      Drop(m.ind, m.occurrence, m.alone, m.dx, m.dy);
      dx += m.dx;
      dy += m.dy;
    }
    // The chart may be shifted as a whole to keep every box inside the document: compare
    // against a box that did not move.
    const auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      const auto after = Corners();
      ASSERT_EQ(after.size(), before.size());
      const POINT still = after.at({1, 1});
      const POINT was = before.at({1, 1});
      for (const auto& [key, corner] : before) {
        const bool moves = c.moved.count(key) != 0;
        EXPECT_EQ(after.at(key).x - still.x, corner.x - was.x + (moves ? dx : 0)) << key.first;
        EXPECT_EQ(after.at(key).y - still.y, corner.y - was.y + (moves ? dy : 0)) << key.first;
      }
    };
    check("after the drop");
    const std::vector<BoxPosEntry> stored = Stored();
    ASSERT_EQ(stored.size(), c.expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const BoxPosEntry& got = stored[i];
      const BoxPosEntry& want = c.expected[i];
      EXPECT_EQ(got.key, want.key);
      EXPECT_EQ(got.sub, want.sub);
      EXPECT_EQ(got.check, want.check);
      EXPECT_EQ(std::tie(got.dx1, got.dy1, got.dx2, got.dy2),
                std::tie(want.dx1, want.dy1, want.dx2, want.dy2));
    }
    View_Rebuild(View_GetState(view_));
    check("after a rebuild");
    // The boxes with an entry carry the moved mark.
    for (const auto& [key, corner] : before) {
      const bool entry = std::any_of(
          c.expected.begin(), c.expected.end(),
          [&, key = key](const auto& e) { return e.key == key.first && e.sub == key.second; });
      EXPECT_EQ((Row().nodes[NodeOf(key.first, key.second)].nodeFlags & kDescNodeMoved) != 0, entry)
          << key.first;
    }
  }
}

TEST_F(DescMoveTest, ARebuildDropsTheEntriesThatNoLongerFit) {
  // Abel alone, Enoch alone, and Ada's box beside Cain with her family group.
  Drop(abel_, 1, true, 2400, 0);
  Drop(enoch_, 1, true, 0, 2400);
  Drop(ada_, 1, false, 1200, 1200);
  ASSERT_EQ(Stored().size(), 3u);

  // Ada leaves Abel: she now has one box, so her entries and those of everything hanging below
  // her box (Cain beside her, their son Enoch) no longer say where to go; Abel's still does.
  Ind_RemoveMarriage(State().current.file, ada_, third_);
  View_Rebuild(View_GetState(view_));
  ASSERT_EQ(NodeOf(ada_, 2), 0u);
  const std::vector<BoxPosEntry> left = Stored();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].key, abel_);
  for (const std::uint32_t ind : {abel_, cain_, ada_, enoch_}) {
    EXPECT_EQ((Row().nodes[NodeOf(ind)].nodeFlags & kDescNodeMoved) != 0, ind == abel_) << ind;
  }

  // Abel leaves the tree: the last entry goes with him, and the list with it.
  Mrg_RemoveChild(State().current.file, Ind_GetPreferredParents(State().current.file, abel_),
                  abel_);
  View_Rebuild(View_GetState(view_));
  EXPECT_TRUE(Stored().empty());
  EXPECT_FALSE(BoxPos_Exists(View_GetState(view_), View_GetState(view_)->styleSet, 0));
}

TEST_F(DescMoveTest, AMouseDragMovesTheSubtreeAndCtrlTheBoxAlone) {
  ViewState* v = View_GetState(view_);
  struct Case {
    WPARAM keys;
    bool enoch_moves;
  } const cases[] = {{MK_LBUTTON, true}, {MK_LBUTTON | MK_CONTROL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enoch_moves);
    BoxPos_Reset(State().current.file, v->styleSet, 0);
    View_Rebuild(v);
    const POINT adam = Corner(1);
    const POINT cain = Corner(cain_);
    const POINT enoch = Corner(enoch_);
    const RECT r = DescHit_NodeRect(Row(), NodeOf(cain_));
    POINT at{};
    View_LPtoDP(view_, ViewPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 1}, &at);
    SendMessage(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // A press selects the box and makes Cain the frame's current individual.
    EXPECT_EQ(Selected(view_), cain_);
    EXPECT_EQ(State().current.current_ind, cain_);
    SendMessage(view_, WM_MOUSEMOVE, c.keys, MAKELPARAM(at.x + 30, at.y + 40));
    SendMessage(view_, WM_MOUSEMOVE, c.keys, MAKELPARAM(at.x + 60, at.y + 80));
    SendMessage(view_, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 60, at.y + 80));
    // Positions against Adam's box, which stays where the layout put it.
    const POINT now = Corner(1);
    EXPECT_GT(Corner(cain_).x - now.x, cain.x - adam.x);
    EXPECT_GT(Corner(cain_).y - now.y, cain.y - adam.y);
    EXPECT_EQ(Corner(enoch_).y - now.y != enoch.y - adam.y, c.enoch_moves);
    // The tree keeps its root although the current individual changed.
    View_Rebuild(v);
    EXPECT_EQ(DscTree_GetNodeIndividual(Row(), Row().rootNode), 1u);
  }
}

// ---- The lines of moved boxes ----

bool HasLine(const std::vector<DescSegment>& lines, std::int32_t x1, std::int32_t y1,
             std::int32_t x2, std::int32_t y2) {
  return std::any_of(lines.begin(), lines.end(), [&](const DescSegment& s) {
    return (s.x1 == x1 && s.y1 == y1 && s.x2 == x2 && s.y2 == y2) ||
           (s.x1 == x2 && s.y1 == y2 && s.x2 == x1 && s.y2 == y1);
  });
}

// Whether a line runs through the inside of a box.
bool CrossesBox(const std::vector<DescSegment>& lines, const RECT& r) {
  return std::any_of(lines.begin(), lines.end(), [&](const DescSegment& s) {
    const std::int32_t left = std::min(s.x1, s.x2), right = std::max(s.x1, s.x2);
    const std::int32_t top = std::min(s.y1, s.y2), bottom = std::max(s.y1, s.y2);
    return left < r.right - 1 && right > r.left && top < r.bottom - 1 && bottom > r.top;
  });
}

// The left and right edges of the boxes of a node's family unit.
std::pair<std::int32_t, std::int32_t> UnitSpan(const DescLayoutRow& row, std::uint32_t node) {
  const std::uint32_t unit = DescLayout_UnitAt(row, node);
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  std::int32_t right = std::numeric_limits<std::int32_t>::min();
  for (std::uint32_t i = DescLayout_UnitFirst(row, unit); i < DescLayout_UnitEnd(row, unit); ++i) {
    const RECT r = DescHit_NodeRect(row, i);
    left = std::min<std::int32_t>(left, r.left);
    right = std::max<std::int32_t>(right, r.right);
  }
  return {left, right};
}

TEST_F(DescMoveTest, TheLinesOfAMovedBoxFollowItToWhereItStands) {
  const std::int32_t half = kDescBandGap / 2;
  struct Case {
    const char* what;
    std::function<void(DescLayoutRow&, std::uint32_t enoch, std::uint32_t ada)> move;
    std::function<void(const DescLayoutRow&, const std::vector<DescSegment>&, std::uint32_t enoch,
                       std::uint32_t ada)>
        check;
  };
  const std::uint32_t cain = NodeOf(cain_);
  const Case cases[] = {
      {"a child moved above its parent, to the left, hangs from a riser beside the family",
       [&](DescLayoutRow& row, std::uint32_t enoch, std::uint32_t) {
         DescNode& e = row.nodes[enoch];
         e.x = row.nodes[cain].x - e.width - 1200;
         e.y = row.nodes[cain].y - 2400;
       },
       [&](const DescLayoutRow& row, const std::vector<DescSegment>& lines, std::uint32_t enoch,
           std::uint32_t) {
         const std::uint32_t parent = DscTree_GetParentNode(row, enoch);
         const RECT p = DescHit_NodeRect(row, parent);
         const RECT e = DescHit_NodeRect(row, enoch);
         const std::int32_t level = p.bottom + half;
         const std::int32_t upper = e.top - half;
         const std::int32_t riser = UnitSpan(row, parent).first - half;
         const std::int32_t centre = (e.left + e.right) / 2;
         EXPECT_TRUE(
             HasLine(lines, (p.left + p.right) / 2, p.bottom, (p.left + p.right) / 2, level));
         EXPECT_TRUE(HasLine(lines, riser, level, (p.left + p.right) / 2, level));
         EXPECT_TRUE(HasLine(lines, riser, level, riser, upper));
         EXPECT_TRUE(HasLine(lines, centre, upper, riser, upper));
         EXPECT_TRUE(HasLine(lines, centre, upper, centre, e.top));
         for (std::uint32_t n = 1; n <= row.nodeCount; ++n) {
           if (row.nodes[n].generation == row.nodes[parent].generation) {
             EXPECT_FALSE(CrossesBox(lines, DescHit_NodeRect(row, n))) << n;
           }
         }
       }},
      {"a child moved above its parent, to the right, hangs from a riser on that side",
       [&](DescLayoutRow& row, std::uint32_t enoch, std::uint32_t) {
         const auto [left, right] = UnitSpan(row, DscTree_GetParentNode(row, enoch));
         (void)left;
         DescNode& e = row.nodes[enoch];
         e.x = right + 24000;
         e.y = row.nodes[cain].y - 2400;
       },
       [&](const DescLayoutRow& row, const std::vector<DescSegment>& lines, std::uint32_t enoch,
           std::uint32_t) {
         const std::uint32_t parent = DscTree_GetParentNode(row, enoch);
         const RECT p = DescHit_NodeRect(row, parent);
         const RECT e = DescHit_NodeRect(row, enoch);
         const std::int32_t riser = UnitSpan(row, parent).second + half;
         EXPECT_TRUE(HasLine(lines, riser, p.bottom + half, riser, e.top - half));
         EXPECT_TRUE(HasLine(lines, riser, e.top - half, (e.left + e.right) / 2, e.top - half));
       }},
      {"a child moved down lowers the bus to half a gap above it",
       [&](DescLayoutRow& row, std::uint32_t enoch, std::uint32_t) { row.nodes[enoch].y += 4800; },
       [&](const DescLayoutRow& row, const std::vector<DescSegment>& lines, std::uint32_t enoch,
           std::uint32_t) {
         const RECT p = DescHit_NodeRect(row, DscTree_GetParentNode(row, enoch));
         const RECT e = DescHit_NodeRect(row, enoch);
         const std::int32_t pc = (p.left + p.right) / 2;
         EXPECT_TRUE(HasLine(lines, pc, p.bottom, pc, e.top - half));
         EXPECT_TRUE(
             HasLine(lines, (e.left + e.right) / 2, e.top - half, (e.left + e.right) / 2, e.top));
       }},
      {"a spouse moved apart across: the double line joins the sides that face each other",
       [&](DescLayoutRow& row, std::uint32_t, std::uint32_t ada) { row.nodes[ada].x += 24000; },
       [&](const DescLayoutRow& row, const std::vector<DescSegment>& lines, std::uint32_t,
           std::uint32_t ada) {
         const RECT c = DescHit_NodeRect(row, cain);
         const RECT a = DescHit_NodeRect(row, ada);
         const std::int32_t mid = c.top + std::max(c.bottom - c.top, a.bottom - a.top) / 2;
         EXPECT_TRUE(HasLine(lines, c.right - 1, mid + 24, a.left, mid + 24));
         EXPECT_TRUE(HasLine(lines, c.right - 1, mid - 24, a.left, mid - 24));
       }},
      {"a spouse moved under the descendant: the double line runs down between them",
       [&](DescLayoutRow& row, std::uint32_t, std::uint32_t ada) {
         row.nodes[ada].x = row.nodes[cain].x;
         row.nodes[ada].width = row.nodes[cain].width;
         row.nodes[ada].y = row.nodes[cain].y + 9600;
       },
       [&](const DescLayoutRow& row, const std::vector<DescSegment>& lines, std::uint32_t,
           std::uint32_t ada) {
         const RECT c = DescHit_NodeRect(row, cain);
         const RECT a = DescHit_NodeRect(row, ada);
         const std::int32_t x = (c.left + c.right) / 2;
         const std::int32_t foot = c.top + std::max(c.bottom - c.top, a.bottom - a.top) - 1;
         EXPECT_TRUE(HasLine(lines, x + 24, foot, x + 24, a.top));
         EXPECT_TRUE(HasLine(lines, x - 24, foot, x - 24, a.top));
       }},
      {"a spouse moved over the descendant: from the upper box's facing side to the other's top",
       [&](DescLayoutRow& row, std::uint32_t, std::uint32_t ada) {
         row.nodes[ada].x = row.nodes[cain].x + 600;
         row.nodes[ada].y = row.nodes[cain].y + 120;
       },
       [&](const DescLayoutRow& row, const std::vector<DescSegment>& lines, std::uint32_t,
           std::uint32_t ada) {
         const RECT a = DescHit_NodeRect(row, ada);
         const std::int32_t x = (a.left + a.right) / 2;
         const auto ends_on_top = [&](std::int32_t at) {
           return std::any_of(lines.begin(), lines.end(), [&](const DescSegment& s) {
             return s.x1 == at && s.x2 == at && (s.y1 == a.top || s.y2 == a.top);
           });
         };
         EXPECT_TRUE(ends_on_top(x + 24));
         EXPECT_TRUE(ends_on_top(x - 24));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DescLayoutRow row = Row();
    const std::uint32_t enoch = NodeOf(enoch_);
    const std::uint32_t ada = NodeOf(ada_);
    ASSERT_EQ(row.nodes[ada].word2, cain);
    c.move(row, enoch, ada);
    // Without the moved mark the lines keep the layout's shape; with it they follow.
    for (const std::uint32_t n : {enoch, ada}) row.nodes[n].nodeFlags |= kDescNodeMoved;
    c.check(row, DescDraw_Connectors(row), enoch, ada);
  }
}

TEST_F(DescMoveTest, AStackedChildMovedAboveItsParentIsReachedByTheDropRunningUp) {
  // The one-column arrangement stacks Enoch, a leaf, under the box he hangs from.
  ViewState* v = View_GetState(view_);
  Style_SetValue(State().current.file, v->styleSet, 0, 0, kStyleKeyDescArrangement, 2, 0);
  View_Rebuild(v);
  DescLayoutRow row = Row();
  const std::uint32_t enoch = NodeOf(enoch_);
  ASSERT_NE(row.nodes[enoch].nodeFlags & kDescNodeStacked, 0u);
  const std::uint32_t parent = DscTree_GetParentNode(row, enoch);
  const RECT p = DescHit_NodeRect(row, parent);
  const std::int32_t x = p.left + 240;
  struct Case {
    const char* what;
    std::int32_t dx, dy;  // Enoch's move, from his laid-out place
  } const cases[] = {
      {"moved above the parent", 0, -(DescHit_NodeRect(row, enoch).bottom - p.top) - 2400},
      {"moved above and left of the drop", -24000,
       -(DescHit_NodeRect(row, enoch).bottom - p.top) - 2400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DescLayoutRow moved = row;
    moved.nodes[enoch].x += c.dx;
    moved.nodes[enoch].y += c.dy;
    moved.nodes[enoch].nodeFlags |= kDescNodeMoved;
    const RECT e = DescHit_NodeRect(moved, enoch);
    const std::int32_t mid = (e.top + e.bottom) / 2;
    const std::vector<DescSegment> lines = DescDraw_Connectors(moved);
    EXPECT_TRUE(HasLine(lines, x, p.top, x, mid));
    EXPECT_TRUE(HasLine(lines, x, mid, e.right <= x ? e.right : e.left, mid));
    EXPECT_FALSE(CrossesBox(lines, p));
  }
}

TEST_F(DescMoveTest, TheMarkedRelationshipsLinesAreTheOnesBetweenTwoMarkedBoxes) {
  DescLayoutRow row = Row();
  // Cain and the box he hangs from marked: his line and the bus over to it, not Abel's line.
  const std::uint32_t parent = DscTree_GetParentNode(row, NodeOf(cain_));
  ASSERT_EQ(DscTree_GetParentNode(row, NodeOf(abel_)), parent);
  for (const std::uint32_t n : {parent, NodeOf(cain_)}) {
    row.nodes[n].nodeFlags |= kDescNodeRelationship;
  }
  const std::vector<DescSegment> lines = DescDraw_Connectors(row);
  const auto riser_to = [&](std::uint32_t ind) -> const DescSegment* {
    const RECT c = DescHit_NodeRect(row, NodeOf(ind));
    const std::int32_t x = (c.left + c.right) / 2;
    for (const DescSegment& s : lines) {
      if (s.x1 == x && s.x2 == x && s.y2 == c.top) return &s;
    }
    return nullptr;
  };
  ASSERT_NE(riser_to(cain_), nullptr);
  ASSERT_NE(riser_to(abel_), nullptr);
  ASSERT_NE(riser_to(enoch_), nullptr);
  EXPECT_TRUE(riser_to(cain_)->highlight);
  EXPECT_FALSE(riser_to(abel_)->highlight);
  EXPECT_FALSE(riser_to(enoch_)->highlight);
  // The bus is drawn again, lit, from the parent's centre to Cain's.
  const RECT p = DescHit_NodeRect(row, parent);
  const RECT c = DescHit_NodeRect(row, NodeOf(cain_));
  const std::int32_t level = riser_to(cain_)->y1;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const DescSegment& s) {
    return s.highlight && s.y1 == level && s.y2 == level &&
           std::min(s.x1, s.x2) == std::min((p.left + p.right) / 2, (c.left + c.right) / 2) &&
           std::max(s.x1, s.x2) == std::max((p.left + p.right) / 2, (c.left + c.right) / 2);
  }));
}

TEST_F(DescMoveTest, AChildMovedAboveItsParentIsDrawnJoinedToTheSideRiser) {
  // Enoch dragged alone up beside his father, to his left.
  const RECT cain = DescHit_NodeRect(Row(), NodeOf(cain_));
  const RECT enoch = DescHit_NodeRect(Row(), NodeOf(enoch_));
  Drop(enoch_, 1, true, cain.left - 1200 - enoch.right, cain.top - enoch.top);
  const DescLayoutRow& row = Row();
  ASSERT_NE(row.nodes[NodeOf(enoch_)].nodeFlags & kDescNodeMoved, 0u);
  const std::uint32_t parent = DscTree_GetParentNode(row, NodeOf(enoch_));
  const RECT p = DescHit_NodeRect(row, parent);
  const RECT e = DescHit_NodeRect(row, NodeOf(enoch_));
  const std::int32_t riser = UnitSpan(row, parent).first - kDescBandGap / 2;
  const std::int32_t level = p.bottom + kDescBandGap / 2;
  const std::int32_t upper = e.top - kDescBandGap / 2;
  ViewLocation where{};
  where.rect = RECT{e.left, upper - 240, p.right, level + 240};
  where.page = 1;
  View_ScrollToRect(view_, View_GetState(view_), &where);
  UpdateWindow(view_);
  // The riser beside the family, the line over Enoch and his own line down to his box.
  EXPECT_TRUE(DarkNear(view_, riser, (level + upper) / 2));
  EXPECT_TRUE(DarkNear(view_, (riser + (e.left + e.right) / 2) / 2, upper));
  EXPECT_TRUE(DarkNear(view_, (e.left + e.right) / 2, (upper + e.top) / 2));
  // Nothing between the riser and the parent's box at mid-height: no line runs through it.
  EXPECT_FALSE(DarkNear(view_, riser + kDescBandGap / 4, (p.top + p.bottom) / 2));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(DescMoveTest, AMoveIsRecordedInTheUsageLogWithItsNumberOfOutlines) {
  const std::string log = Path("usage.log");
  struct Case {
    bool alone;
    const char* count;
  } const cases[] = {{true, "1"}, {false, "3"}};  // Cain alone; Cain with Ada and Enoch
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::remove(log.c_str());
    usage_record_to(log.c_str());
    Drop(cain_, 1, c.alone, 240, 240);
    usage_record_to(nullptr);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("\tevent\tDescendent Tree Box"), std::string::npos) << text;
    EXPECT_NE(text.find("Moved Object Count\n\tDescendent Tree Box Count\t" + std::string(c.count)),
              std::string::npos)
        << text;
  }
}

TEST_F(DescMoveTest, APictureBoxPlacedOnTheTreeIsDraggedWithTheMouse) {
  ViewState* v = View_GetState(view_);
  const RECT tree = DescTree_RowBounds(Row());
  const POINT corner{tree.right + 1200, tree.top};
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, corner.x, corner.y, 7, 100));
  PlacedObj_SetSize(v, 0, 1200, 1200);
  const std::uint32_t selected = Selected(view_);
  ASSERT_NE(selected, 0u);
  const std::string log = Path("picture.log");
  std::remove(log.c_str());
  usage_record_to(log.c_str());
  POINT at{};
  View_LPtoDP(view_, ViewPoint{corner.x + 600, corner.y + 600, 0, 1}, &at);
  SendMessage(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  // The press lets the tree's box go and makes the picture current.
  EXPECT_EQ(Selected(view_), 0u);
  EXPECT_TRUE(View_HasCurrentBox(v));
  SendMessage(view_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 20, at.y + 10));
  SendMessage(view_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 40, at.y + 20));
  SendMessage(view_, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 40, at.y + 20));
  usage_record_to(nullptr);
  const BoxPosEntry& e = BoxPos_Entries(v->placedItems)[0];
  EXPECT_GT(e.dx1, corner.x);
  EXPECT_GT(e.dy1, corner.y);
  // No box of the tree moved and none has an entry.
  EXPECT_TRUE(Stored().empty());
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("\tevent\tPicture Box"), std::string::npos) << text;
  EXPECT_NE(text.find("\tPicture Box Count\t1"), std::string::npos) << text;
  // A press on a box selects it again and lets the picture go.
  const RECT cain = DescHit_NodeRect(Row(), NodeOf(cain_));
  ASSERT_TRUE(DescTreeView_SelectAt(view_, cain.left + 10, cain.top + 10));
  View_LPtoDP(view_, ViewPoint{cain.left + 10, cain.top + 10, 0, 1}, &at);
  SendMessage(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessage(view_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(Selected(view_), cain_);
  EXPECT_FALSE(View_HasCurrentBox(v));
}

TEST_F(DescMoveTest, ThePointerOverABoxShowsThatItMoves) {
  const RECT cain = DescHit_NodeRect(Row(), NodeOf(cain_));
  constexpr unsigned kFourWay = 32646;  // the system cursors that stand in for the move cursors
  constexpr unsigned kHand = 32649;
  const POINT on_box{(cain.left + cain.right) / 2, (cain.top + cain.bottom) / 2};
  struct Case {
    POINT at;
    bool ctrl;
    unsigned cursor;  // 0: the view's own, neither move cursor
  } const cases[] = {
      {on_box, false, kFourWay},                     // the box with its subtree
      {on_box, true, kHand},                         // the box alone
      {{cain.left - 60, cain.top - 120}, false, 0},  // between boxes
  };
  const auto take_keys = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cursor) + (c.ctrl ? " with Ctrl" : ""));
    input_key(VK_CONTROL, c.ctrl);
    take_keys();
    POINT screen{};
    View_LPtoDP(view_, ViewPoint{c.at.x, c.at.y, 0, 1}, &screen);
    ClientToScreen(view_, &screen);
    SetCursorPos(screen.x, screen.y);
    SetCursor(nullptr);
    SendMessage(view_, WM_SETCURSOR, reinterpret_cast<WPARAM>(view_), HTCLIENT);
    const unsigned shown = cursor_system_id(GetCursor());
    if (c.cursor != 0) {
      EXPECT_EQ(shown, c.cursor);
    } else {
      EXPECT_NE(shown, kFourWay);
      EXPECT_NE(shown, kHand);
    }
  }
  input_key(VK_CONTROL, false);
  take_keys();
  input_reset();
}

}  // namespace
