// The fans and the all-in-one tree on the user's road: the View menu's commands open each chart
// of the current individual in the real main frame, a click selects the box under it (a table of
// points), the go-to commands follow the selection and a deleted current individual shows
// nothing, a fan too big for its page becomes a custom-sized chart after No and stays one page
// after Yes, another fan built off screen leaves the fan on the screen where it was, and File >
// Export View writes the chart's names into a PDF that pdfinfo and pdftotext read back.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/view/tests/tree_view_fixture.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/names/prefs.h"
#include "app/shell/bars/status_bar.h"
#include "app/trees/settings/settings_internal.h"
#include "app/trees/settings/tree_styles.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"

namespace {

constexpr int kCmdExportPdf = 658;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TreeViewRoadTest : public TreeViewTest {
 protected:
  // The fans at their own size, the hourglass fan three generations each way: nothing is fitted
  // to a page.
  void AtOwnSize() {
    for (int set : {kSetFanAncestor, kSetFanDescendant, kSetFanHourglass}) {
      Set(set, kStyleKeyTreeType, 1);
    }
    Set(kSetFanHourglass, kStyleKeyAncestors, 3);
    Set(kSetFanHourglass, kStyleKeyDescendants, 3);
  }
  void Export(const std::string& path) {
    DialogScript user({[&] { DialogScript::EnterName(path); }, DialogScript::Nothing});
    Command(kCmdExportPdf);
    Pump();
  }
};

TEST_F(TreeViewRoadTest, EachCommandOpensItsChartOfTheCurrentIndividual) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  const struct {
    int command, kind, nodes;
  } cases[] = {
      // Root, parents and grandparents; root, wife, son, his wife and grandson; both.
      {kCmdAncestorFan, kViewKindFanAncestorChart, 7},
      {kCmdDescendantFan, kViewKindFanDescendantChart, 5},
      {kCmdHourglassFan, kViewKindFanHourglassChart, 11},
      {kCmdAllInOne, kViewKindAllInOneTree, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TreeViewState* tv = Show(c.command, root);
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(State().view, c.kind);
    EXPECT_EQ(tv->kind, c.kind);
    EXPECT_EQ(tv->root, root);
    ASSERT_NE(tv->chart, nullptr);
    if (c.kind == kViewKindAllInOneTree) {
      ASSERT_NE(tv->aioLayout, nullptr);
      EXPECT_TRUE(tv->aioLayout->LaidOut());
      EXPECT_EQ(tv->shape, nullptr);
    } else {
      ASSERT_NE(tv->fanLayout, nullptr);
      EXPECT_EQ(tv->fanLayout->NodeCount(), c.nodes);
      ASSERT_NE(tv->shape, nullptr);
      EXPECT_GT(tv->widestBox, 0);
    }
    // The status bar counts the generations the chart shows, not individuals.
    const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
    ASSERT_NE(bar, nullptr);
    const int generations = c.kind == kViewKindAllInOneTree
                                ? ChartTree_GenerationCount(tv->chart->Tree(1))
                                : tv->fanLayout->Generations();
    EXPECT_GT(generations, 1);
    EXPECT_EQ(std::string(bar->panes[1].text), "Generations: " + std::to_string(generations));
    // Nothing is selected yet: the go-to commands have nobody.
    EXPECT_EQ(Selected(), 0u);
    ViewLocation first{};
    first.mode = 0;
    ASSERT_EQ(
        SendMessage(State().view_window, kMsgViewCurrentBox, 0, reinterpret_cast<LPARAM>(&first)),
        1);
    EXPECT_EQ(first.rect.right, LONG(tv->head.docWidth));
    EXPECT_EQ(first.rect.bottom, LONG(tv->head.docHeight));
  }
}

// A new file's settings: the hourglass fan shows as many generations above the individual as
// the ancestor fan does, and as many below. At its own size nothing is taken away to fit a page,
// and the View menu's chart shows the whole small family.
TEST_F(TreeViewRoadTest, TheHourglassFanOfANewFileShowsTheAncestorFansGenerationsEachWay) {
  const std::uint32_t root = SmallFamily();
  const std::uint32_t generations = Get(kSetFanAncestor, kStyleKeyGenerations);
  EXPECT_EQ(generations, 4u);
  EXPECT_EQ(Get(kSetFanHourglass, kStyleKeyAncestors), generations);
  EXPECT_EQ(Get(kSetFanHourglass, kStyleKeyDescendants), generations);
  for (int set : {kSetFanAncestor, kSetFanHourglass}) Set(set, kStyleKeyTreeType, 1);
  TreeViewState* fan = Show(kCmdAncestorFan, root);
  ASSERT_NE(fan, nullptr);
  ASSERT_NE(fan->fanLayout, nullptr);
  const int upwards = fan->fanLayout->AncestorGenerations();
  TreeViewState* hourglass = Show(kCmdHourglassFan, root);
  ASSERT_NE(hourglass, nullptr);
  ASSERT_NE(hourglass->fanLayout, nullptr);
  EXPECT_EQ(hourglass->fanLayout->AncestorGenerations(), upwards);
  // Root, parents and grandparents; wife, son, his wife and grandson.
  EXPECT_EQ(hourglass->fanLayout->NodeCount(), 11);
}

// A file made before the hourglass fan's set had its generations stores 0 each way, which the
// generations dialog never gives: the chart shows the default generations, and the stored 0
// stays as it is until the user sets the generations.
TEST_F(TreeViewRoadTest, AnOlderFilesHourglassFanWithoutGenerationsShowsTheDefaultEachWay) {
  const std::uint32_t root = SmallFamily();
  Set(kSetFanHourglass, kStyleKeyTreeType, 1);
  Set(kSetFanHourglass, kStyleKeyAncestors, 0);
  Set(kSetFanHourglass, kStyleKeyDescendants, 0);
  TreeViewState* hourglass = Show(kCmdHourglassFan, root);
  ASSERT_NE(hourglass, nullptr);
  ASSERT_NE(hourglass->fanLayout, nullptr);
  // Root, parents and grandparents; wife, son, his wife and grandson.
  EXPECT_EQ(hourglass->fanLayout->NodeCount(), 11);
  EXPECT_EQ(hourglass->fanLayout->AncestorGenerations(), 3);
  EXPECT_EQ(hourglass->fanLayout->DescendantGenerations(), 3);
  EXPECT_EQ(Get(kSetFanHourglass, kStyleKeyAncestors), 0u);
  EXPECT_EQ(Get(kSetFanHourglass, kStyleKeyDescendants), 0u);
}

TEST_F(TreeViewRoadTest, AClickSelectsTheBoxUnderItInEveryFan) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  for (int command : {kCmdAncestorFan, kCmdDescendantFan}) {
    SCOPED_TRACE(command);
    TreeViewState* tv = Show(command, root);
    ASSERT_NE(tv, nullptr);
    auto& shape = *dynamic_cast<ChartShape*>(tv->shape);
    int checked = 0;
    for (int ring = 1; ring < shape.RingCount(); ++ring) {
      for (int s = 1; s <= shape.SectorCount(ring); ++s) {
        const POINT p = Middle(tv, shape, ring, s);
        Click(p.x, p.y);
        EXPECT_EQ(Selected(), tv->fanLayout->Record(shape.Sector(ring, s).node))
            << "ring " << ring << " sector " << s;
        ++checked;
        // The selected box's rectangle holds the point clicked.
        ViewLocation where{};
        ASSERT_EQ(SendMessage(State().view_window, kMsgViewSelectedRect, 0,
                              reinterpret_cast<LPARAM>(&where)),
                  1);
        EXPECT_TRUE(p.x >= where.rect.left && p.x <= where.rect.right && p.y >= where.rect.top &&
                    p.y <= where.rect.bottom);
      }
    }
    EXPECT_EQ(checked, tv->fanLayout->NodeCount());
    // Far outside every ring: nothing, and the go-to commands have nobody again.
    Click(std::int32_t(tv->centreX) + 2000000, std::int32_t(tv->centreY));
    EXPECT_EQ(Selected(), 0u);
  }
  // The hourglass fan: its centre disc is the starting person, the rings above and below the
  // others.
  TreeViewState* tv = Show(kCmdHourglassFan, root);
  ASSERT_NE(tv, nullptr);
  Click(std::int32_t(tv->centreX), std::int32_t(tv->centreY));
  EXPECT_EQ(Selected(), root);
  auto* pair = dynamic_cast<HrgFanShape*>(tv->shape);
  ASSERT_NE(pair, nullptr);
  for (ChartShape* half : {static_cast<ChartShape*>(&pair->Ancestors()),
                           static_cast<ChartShape*>(&pair->Descendants())}) {
    for (int ring = 2; ring < half->RingCount(); ++ring) {
      for (int s = 1; s <= half->SectorCount(ring); ++s) {
        const POINT p = Middle(tv, *half, ring, s);
        Click(p.x, p.y);
        EXPECT_EQ(Selected(), tv->fanLayout->Record(half->Sector(ring, s).node))
            << "ring " << ring << " sector " << s;
      }
    }
  }
}

TEST_F(TreeViewRoadTest, AClickSelectsTheAllInOneBoxUnderIt) {
  const std::uint32_t root = SmallFamily();
  TreeViewState* tv = Show(kCmdAllInOne, root);
  ASSERT_NE(tv, nullptr);
  ChartTree* tree = tv->chart->Tree(1);
  ASSERT_NE(tree, nullptr);
  int boxes = 0;
  for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
    for (ChartElem* n = row->first; n != nullptr; n = n->next) {
      if (n->kind != kNodeBox || n->individual <= 0) continue;
      Click(n->x + n->width / 2, n->y + n->height / 2);
      EXPECT_EQ(Selected(), std::uint32_t(n->individual));
      ++boxes;
    }
  }
  EXPECT_EQ(boxes, 11) << "everybody of the small family";
  // The gap above the first row is nobody's.
  Click(-500, -500);
  EXPECT_EQ(Selected(), 0u);
}

TEST_F(TreeViewRoadTest, ASelectionOfADeletedIndividualAndADeletedCurrentOneGiveNobody) {
  const std::uint32_t root = SmallFamily();
  TreeViewState* tv = Show(kCmdAncestorFan, root);
  ASSERT_NE(tv, nullptr);
  auto& shape = *dynamic_cast<ChartShape*>(tv->shape);
  const POINT father = Middle(tv, shape, 2, 1);
  Click(father.x, father.y);
  const std::uint32_t picked = Selected();
  ASSERT_NE(picked, 0u);
  Ind_Delete(file_, picked);
  EXPECT_EQ(Selected(), 0u);
  // Deleting the chart's own root: the rebuilt view shows nothing.
  Ind_Delete(file_, root);
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  tv = TreeView_Record(State().view_window);
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(tv->shape, nullptr);
  EXPECT_EQ(tv->chart, nullptr);
  Click(0, 0);
  EXPECT_EQ(Selected(), 0u);
  UpdateWindow(State().view_window);
}

TEST_F(TreeViewRoadTest, AFanTooBigForItsPageTurnsCustomAfterNoAndFitsAfterYes) {
  // A full pedigree of seven generations above a man, far too wide for one page.
  const std::uint32_t root = Pedigree("Deep", 7);
  Set(kSetFanAncestor, kStyleKeyGenerations, 7);
  Set(kSetFanAncestor, kStyleKeyTreeType, 0);
  Set(kSetFanAncestor, kStyleKeyFanAngle, 360);
  Set(kSetFanAncestor, kStyleKeyFanDensityAncestors, 1);
  // No: the fan is shown at its own size.
  replies_ = {IDNO};
  TreeViewState* tv = Show(kCmdAncestorFan, root);
  ASSERT_NE(tv, nullptr);
  ASSERT_FALSE(told_.empty());
  EXPECT_TRUE(Says(told_[0], 16513)) << told_[0];
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyTreeType), 1u);
  EXPECT_EQ(tv->flags & kTreeViewFitToPage, 0);
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyGenerations), 7u);
  EXPECT_GT(tv->head.docWidth, tv->head.bodyWidth);
  // Yes: the settings give way until the fan fits one page.
  told_.clear();
  Set(kSetFanAncestor, kStyleKeyTreeType, 0);
  replies_ = {IDYES};
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  tv = TreeView_Record(State().view_window);
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(Get(kSetFanAncestor, kStyleKeyTreeType), 0u);
  EXPECT_NE(tv->flags & kTreeViewFitToPage, 0);
  EXPECT_LT(Get(kSetFanAncestor, kStyleKeyGenerations), 7u);
  const std::string pdf = Path("fitted.pdf");
  Export(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 1);
}

TEST_F(TreeViewRoadTest, AnotherFanBuiltOffScreenLeavesTheFanOnTheScreenWhereItWas) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  TreeViewState* tv = Show(kCmdAncestorFan, root);
  ASSERT_NE(tv, nullptr);
  HWND view = State().view_window;
  const std::string before = Path("before.png");
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  ASSERT_TRUE(window_save_png(view, before.c_str()));
  const double x = tv->centreX, y = tv->centreY;
  // A fan of another individual with other settings, built as books build their items.
  Set(kSetFanAncestor, kStyleKeyFanAngle, 360);
  ViewRecordBuffer buffer;
  Frame_SetSelection(frame_, ids_["Samuel Root"], 0);
  ASSERT_TRUE(View_InitByKind(frame_, kViewKindFanAncestorChart, &buffer, true));
  HWND other =
      View_CreateByKind(kViewKindFanAncestorChart, reinterpret_cast<ViewState*>(buffer.bytes), 0);
  ASSERT_NE(other, nullptr);
  SendMessage(other, kMsgViewRebuild, 0, 0);
  const TreeViewState* off = TreeView_Record(other);
  ASSERT_NE(off, nullptr);
  EXPECT_NE(off->root, root);
  EXPECT_EQ(tv->centreX, x);
  EXPECT_EQ(tv->centreY, y);
  const std::string after = Path("after.png");
  InvalidateRect(view, nullptr, TRUE);
  UpdateWindow(view);
  ASSERT_TRUE(window_save_png(view, after.c_str()));
  DestroyWindow(other);
  EXPECT_EQ(Bytes(before), Bytes(after)) << "the fan on the screen moved";
}

// A part of the window drawn again (where a dialog stood) looks as it did when the whole window
// was drawn: every box's text within it comes back, at the part's edges too. (A line cut to the
// part may fall a pixel aside; a lost text differs in hundreds.)
TEST_F(TreeViewRoadTest, APartOfTheFanDrawnAgainLooksAsTheWholeDid) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  const auto pixels = [](HWND view, const RECT& r) {
    std::vector<COLORREF> out;
    HDC dc = GetDC(view);
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(view, dc);
    return out;
  };
  for (int command : {kCmdAncestorFan, kCmdDescendantFan, kCmdHourglassFan}) {
    SCOPED_TRACE(command);
    ASSERT_NE(Show(command, root), nullptr);
    HWND view = State().view_window;
    // The page lines are left out: a dotted line cut to the part starts its dots where it does.
    View_GetState(view)->showPageLines = 0;
    RECT client{};
    GetClientRect(view, &client);
    const LONG w = client.right, h = client.bottom;
    // Bands across the chart's middle, as a dialog leaves them.
    const RECT parts[] = {{w / 4, h / 3, 3 * w / 4, h / 2},
                          {0, h / 2, w, 3 * h / 4},
                          {w / 3, h / 5, 2 * w / 3, 4 * h / 5}};
    for (const RECT& part : parts) {
      SCOPED_TRACE(testing::Message() << part.left << "," << part.top << " " << part.right << ","
                                      << part.bottom);
      InvalidateRect(view, nullptr, TRUE);
      UpdateWindow(view);
      const std::vector<COLORREF> whole = pixels(view, part);
      // The part is wiped first, so that only what the repaint draws shows there.
      HDC dc = GetDC(view);
      FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      ReleaseDC(view, dc);
      InvalidateRect(view, &part, TRUE);
      UpdateWindow(view);
      const std::vector<COLORREF> again = pixels(view, part);
      ASSERT_EQ(again.size(), whole.size());
      int differ = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) differ += again[i] != whole[i];
      EXPECT_LT(differ, 8) << "pixels that differ from the whole window's";
    }
  }
}

TEST_F(TreeViewRoadTest, ExportViewWritesTheChartsNamesIntoAPdf) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  // The fans fitted to one page (the fit's question answered Yes), the all-in-one tree as it is.
  for (int set : {kSetFanAncestor, kSetFanDescendant, kSetFanHourglass}) {
    Set(set, kStyleKeyTreeType, 0);
  }
  for (int command : {kCmdAncestorFan, kCmdDescendantFan, kCmdHourglassFan, kCmdAllInOne}) {
    SCOPED_TRACE(command);
    TreeViewState* tv = Show(command, root);
    ASSERT_NE(tv, nullptr);
    std::set<std::uint32_t> shown;
    if (tv->fanLayout != nullptr) {
      for (int n = 1; n <= tv->fanLayout->NodeCount(); ++n) shown.insert(tv->fanLayout->Record(n));
    } else {
      for (ChartRow* row = ChartTree_FirstRow(tv->chart->Tree(1)); row != nullptr;
           row = row->below) {
        for (ChartElem* n = row->first; n != nullptr; n = n->next) {
          if (n->individual > 0) shown.insert(std::uint32_t(n->individual));
        }
      }
    }
    ASSERT_GE(shown.size(), 2u);
    const std::string pdf = Path("chart" + std::to_string(command) + ".pdf");
    Export(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // Text along a radius comes out a few letters a line: the names are read without spaces.
    std::string text;
    for (char ch : CommandOutput("pdftotext -raw '" + pdf + "' - 2>/dev/null")) {
      if (ch != ' ' && ch != '\n' && ch != '\f') text += ch;
    }
    for (const auto& [name, id] : ids_) {
      std::string joined;
      for (char ch : name) {
        if (ch != ' ') joined += ch;
      }
      EXPECT_EQ(text.find(joined) != std::string::npos, shown.count(id) != 0) << name << " in:\n"
                                                                              << text;
    }
  }
}

TEST_F(TreeViewRoadTest, TheLineStyleSheetRefusesAPairTheAllInOneTreeDoesNotJoin) {
  const std::uint32_t root = SmallFamily();
  const std::uint32_t stranger = Person("Zed Alone");
  Set(kSetAllInOne, kAioKeyUnrelated, 1);
  Set(kSetAllInOne, kAioKeySolitary, 1);
  ASSERT_NE(Show(kCmdAllInOne, root), nullptr);
  static std::vector<int> answers;
  static std::uint32_t pairs[3][2];
  pairs[0][0] = root;
  pairs[0][1] = ids_["Tobias Root"];
  pairs[1][0] = root;
  pairs[1][1] = stranger;
  pairs[2][0] = stranger;
  pairs[2][1] = stranger;
  answers.clear();
  const auto saved = Settings_Library().TreeStylesDialog;
  Settings_Library().TreeStylesDialog = [](HWND owner, std::int32_t type, TreeStyleRec* rec) {
    EXPECT_EQ(type, 3);
    for (const auto& pair : pairs) {
      answers.push_back(rec->pair_check(owner, rec->view_context, pair[0], pair[1], 1));
    }
    return std::int32_t{0};
  };
  told_.clear();
  SendMessage(State().view_window, WM_COMMAND, 310, 0);
  Pump();
  Settings_Library().TreeStylesDialog = saved;
  // Joined through the son; the stranger's own tree holds nobody else; one person is always
  // joined to himself.
  EXPECT_EQ(answers, (std::vector<int>{1, 0, 1}));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_TRUE(Says(told_[0], 2586)) << told_[0];
}

TEST_F(TreeViewRoadTest, TheMarksGoToEveryoneTheChartShows) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  const struct {
    int command;
    std::vector<std::string> shown;
  } cases[] = {
      {kCmdAncestorFan,
       {"Walter Root", "Francis Root", "Mary Beck", "George Root", "Grace Hall", "Henry Beck",
        "Helen Lowe"}},
      {kCmdDescendantFan, {"Walter Root", "Wilma Dale", "Samuel Root", "Sara Moss", "Tobias Root"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_NE(Show(c.command, root), nullptr);
    // A mark left from before goes.
    Ind_SetFlag(file_, ids_["Wilma Dale"], IND_TEMP_1, 1);
    SendMessage(State().view_window, kMsgViewMarkShown, IND_TEMP_1, 0);
    for (const auto& [name, id] : ids_) {
      const bool wanted = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
      EXPECT_EQ(Ind_GetFlag(file_, id, IND_TEMP_1) != 0, wanted) << name;
    }
  }
}

TEST_F(TreeViewRoadTest, TheDescendantFanGreysItsGenerationsOnADirectLine) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  constexpr int kCmdGenerations = 293;
  const auto state = [&] {
    for (int number = 0; number < 40; ++number) {
      HMENU popup = OpenPopup(number);
      if (popup != nullptr && ItemState(popup, kCmdGenerations)[0] != '-') {
        return ItemState(popup, kCmdGenerations).substr(0, 1);
      }
    }
    return std::string("-");
  };
  Set(kSetFanDescendant, kStyleKeyDirectLine, 1);
  ASSERT_NE(Show(kCmdDescendantFan, root), nullptr);
  EXPECT_EQ(state(), "E");
  Set(kSetFanDescendant, kStyleKeyDirectLine, 0);
  Set(kSetFanDescendant, kStyleKeyIndA, root);
  Set(kSetFanDescendant, kStyleKeyIndB, ids_["Tobias Root"]);
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(state(), "G");
}

TEST_F(TreeViewRoadTest, AShapeOutOfRangeIsReadAsAHalfCircle) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  const struct {
    std::uint32_t stored;
    double sweep;
  } cases[] = {{90, 0.5}, {180, 1}, {360, 2}, {0, 1}, {45, 1}, {0xFFFFFFFF, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Set(kSetFanAncestor, kStyleKeyFanAngle, c.stored);
    TreeViewState* tv = Show(kCmdAncestorFan, root);
    ASSERT_NE(tv, nullptr);
    auto* shape = dynamic_cast<ChartShape*>(tv->shape);
    ASSERT_NE(shape, nullptr);
    EXPECT_NEAR(shape->endAngle - shape->startAngle, c.sweep * Fan_Pi, 1e-9);
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  }
}

// Boxes are measured on the screen and printed on the PDF printer, whose glyphs run a little
// wider: every line of every box is still drawn whole along its radius.
TEST_F(TreeViewRoadTest, APrintedFanDrawsEveryLineWhole) {
  const std::uint32_t root = SmallFamily();
  AtOwnSize();
  Set(kSetFanAncestor, kStyleKeyTreeType, 0);
  for (const auto& [name, id] : ids_) {
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(DateSet(1900, 5, 1, kDateExact)), 0);
  }
  ASSERT_NE(Show(kCmdAncestorFan, root), nullptr);
  const std::string pdf = Path("dated.pdf");
  Export(pdf);
  std::string text;
  for (char ch : CommandOutput("pdftotext -raw '" + pdf + "' - 2>/dev/null")) {
    if (ch != ' ' && ch != '\n' && ch != '\f') text += ch;
  }
  for (const char* who : {"WalterRoot", "FrancisRoot", "MaryBeck", "GeorgeRoot", "GraceHall",
                          "HenryBeck", "HelenLowe"}) {
    EXPECT_NE(text.find(std::string(who) + "Birthdate:May1,1900"), std::string::npos)
        << who << " in:\n"
        << text;
  }
}

// The sectors of every ring of a shape follow each other without overlapping, within one turn.
void ExpectRingsApart(ChartShape& shape, const char* half) {
  for (int g = 1; g < shape.RingCount(); ++g) {
    for (int i = 2; i <= shape.SectorCount(g); ++i) {
      EXPECT_LE(shape.Sector(g, i - 1).End(), shape.Sector(g, i).start + 1e-9)
          << half << " ring " << g << " sectors " << i - 1 << " and " << i;
    }
    if (shape.SectorCount(g) > 1) {
      EXPECT_LE(shape.Sector(g, shape.SectorCount(g)).End() - shape.Sector(g, 1).start,
                2 * Fan_Pi + 1e-9)
          << half << " ring " << g;
    }
  }
}

void ExpectRingsApart(ShapeBase* shape) {
  if (auto* pair = dynamic_cast<HrgFanShape*>(shape)) {
    ExpectRingsApart(pair->Ancestors(), "ancestors");
    ExpectRingsApart(pair->Descendants(), "descendants");
  } else {
    ASSERT_NE(dynamic_cast<ChartShape*>(shape), nullptr);
    ExpectRingsApart(*dynamic_cast<ChartShape*>(shape), "fan");
  }
}

// Every fan, fitted to its page or at its own size, in half and full circles: the document is
// the page (or the chart) and the status bar says so, the sectors of a ring never overlap, and
// the exported PDF holds every word inside its page.
TEST_F(TreeViewRoadTest, EveryFanLiesWholeOnItsDocumentWithItsRingsApart) {
  // Five generations above Adam Deep; his three children with two children each below him.
  const std::uint32_t root = Pedigree("Deep", 5);
  const std::uint32_t family = Couple(root, Person("Eve Deep", 2), {});
  for (const char* name : {"Abel", "Beth", "Cain"}) {
    const int sex = name[0] == 'B' ? 2 : 1;
    const std::uint32_t child = Person(std::string(name) + " Deep", sex);
    const std::uint32_t spouse = Person(std::string(name) + " Spouse", 3 - sex);
    Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
    Couple(sex == 1 ? child : spouse, sex == 1 ? spouse : child,
           {Person(std::string(name) + "son Deep"), Person(std::string(name) + "daughter Deep", 2)});
  }
  const struct {
    int command, set, degrees;
    std::uint32_t custom;
  } cases[] = {
      {kCmdAncestorFan, kSetFanAncestor, 180, 0},   {kCmdAncestorFan, kSetFanAncestor, 360, 0},
      {kCmdAncestorFan, kSetFanAncestor, 360, 1},   {kCmdDescendantFan, kSetFanDescendant, 180, 0},
      {kCmdDescendantFan, kSetFanDescendant, 360, 1}, {kCmdHourglassFan, kSetFanHourglass, 180, 0},
      {kCmdHourglassFan, kSetFanHourglass, 360, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + (c.custom != 0 ? " custom " : " fitted ") +
                 std::to_string(c.degrees));
    Set(c.set, kStyleKeyTreeType, c.custom);
    Set(c.set, kStyleKeyFanAngle, c.degrees);
    Set(c.set, kStyleKeyFanDensityAncestors, 1);
    // At its own size a fan of fewer generations, so that the printer takes it on its pages.
    Set(c.set, kStyleKeyGenerations, c.custom != 0 ? 3 : 5);
    Set(c.set, kStyleKeyAncestors, c.custom != 0 ? 2 : 4);
    Set(c.set, kStyleKeyDescendants, c.custom != 0 ? 2 : 3);
    Set(c.set, kStyleKeyFanShape, c.degrees == 360 ? 2 : 1);
    replies_ = {IDYES};
    TreeViewState* tv = Show(c.command, root);
    ASSERT_NE(tv, nullptr);
    ASSERT_NE(tv->shape, nullptr);
    const ViewState& v = tv->head;
    const std::int32_t width = tv->bounds.right - tv->bounds.left;
    const std::int32_t height = tv->bounds.bottom - tv->bounds.top;
    if (c.custom == 0) {
      ASSERT_NE(tv->flags & kTreeViewFitToPage, 0);
      EXPECT_EQ(v.docWidth, v.bodyWidth);
      EXPECT_EQ(v.docHeight, v.bodyHeight);
      EXPECT_EQ(v.pagesAcross * v.pagesDown, 1u);
      EXPECT_LE(width, std::int32_t(v.bodyWidth));
      EXPECT_LE(height, std::int32_t(v.bodyHeight));
    } else {
      EXPECT_EQ(tv->flags & kTreeViewFitToPage, 0);
      EXPECT_GE(std::int32_t(v.docWidth), width);
      EXPECT_GE(std::int32_t(v.docHeight), height);
    }
    const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(std::string(bar->panes[2].text), View_SizeText(v.docWidth, v.docHeight, Prefs_GetMeasureSystem(file_) == 1));
    ExpectRingsApart(tv->shape);
    const std::string pdf = Path("whole" + std::to_string(&c - cases) + ".pdf");
    if (c.custom == 0) {
      Export(pdf);
    } else {
      // A chart larger than a page: the export's choice of one large page is taken as offered.
      DialogScript user(
          {[&] { DialogScript::EnterName(pdf); }, DialogScript::PressOk, DialogScript::Nothing});
      Command(kCmdExportPdf);
      Pump();
    }
    if (c.custom == 0) EXPECT_EQ(PdfPageCount(pdf), 1);
    int words = 0;
    const std::vector<std::string> off = PdfWordsOffThePage(pdf, &words);
    EXPECT_GT(words, 10);
    EXPECT_TRUE(off.empty()) << off.size() << " words off the page, the first " << (off.empty() ? "" : off[0]);
  }
}

}  // namespace
