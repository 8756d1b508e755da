// The ancestor tree view in the real main frame: opened through the view switch, its boxes laid
// out by the layout and found again by hit testing, a press selecting the box's individual, a
// double click going to that individual, and the chart exported as PDF with its names.
#include "app/trees/ancestor/anc_view_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"

namespace {

// View > Family Page.
constexpr int kCmdFamilyPage = 201;

// Three generations: 1 the child, 2 and 3 the parents, 4 to 7 the grandparents.
const char* const kNames[] = {"Ada Vale",  "Ben Vale",  "Cora Holt", "Dan Vale",
                              "Eve Marsh", "Fred Holt", "Gwen Holt"};

class AncViewWindowTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override { ASSERT_TRUE(AncTree_Register()); }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Tree.gvx"), 0);
    OpenFile(Path("Tree.gvx"));
    AddThreeGenerations(kNames);
  }

  void TearDown() override {
    FrameFixture::TearDown();
    AncTree_Unregister();
    Draw_Term();
  }

  AncTreeState* Show() {
    ShowView(kViewKindAncestorTree);
    return AncTree_State(State().view_window);
  }
  static const AncLayoutRow* Row(const AncTreeState* record) { return AncView_Row(record->anc, 1); }
  // Whether a dark pixel lies within a pixel of the logical point, as the window shows it.
  static bool DarkNear(HWND window, std::int32_t x, std::int32_t y) {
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
  // The window point of a box's centre.
  static LPARAM CentreOf(HWND window, const RECT& box) {
    ViewPoint p{(box.left + box.right) / 2, (box.top + box.bottom) / 2, 0, 1};
    POINT out{};
    View_LPtoDP(window, p, &out);
    return MAKELPARAM(out.x, out.y);
  }
};

TEST_F(AncViewWindowTest, TheViewSwitchOpensTheTreeWithEachBoxBetweenItsParents) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const AncLayoutRow* row = Row(record);
  ASSERT_EQ(row->nodeCount, 7u);
  EXPECT_EQ(AncNode_Individual(row, 1), 1u);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    SCOPED_TRACE(n);
    const RECT box = AncTree_BoxRect(record, n);
    EXPECT_GT(box.right, box.left);
    EXPECT_GT(box.bottom, box.top);
    // The box is found again at its centre, and nothing just left of the chart.
    EXPECT_EQ(
        AncTree_HitTest(record, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}), n);
    const std::uint32_t upper = AncNode_UpperParent(row, n);
    const std::uint32_t lower = AncNode_LowerParent(row, n);
    if (upper == 0 || lower == 0) continue;
    const RECT u = AncTree_BoxRect(record, upper);
    const RECT l = AncTree_BoxRect(record, lower);
    EXPECT_GT(u.left, box.left);
    EXPECT_LE(u.top, box.top);
    EXPECT_GE(l.bottom, box.bottom);
    // The father is the upper parent.
    EXPECT_EQ(AncNode_Individual(row, upper) % 2, 0u) << AncNode_Individual(row, upper);
  }
  EXPECT_EQ(AncTree_HitTest(record, POINT{-100, -100}), 0u);
  // The document holds the whole chart.
  EXPECT_GE(static_cast<std::int32_t>(record->head.docWidth), row->documentWidth);
}

TEST_F(AncViewWindowTest, EachParentsConnectorMeetsItsBoxAndTheSelectedBoxIsRinged) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND window = State().view_window;
  UpdateWindow(window);
  const AncLayoutRow* row = Row(record);
  for (std::uint32_t n = 2; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // The connector comes into the parent's box at the middle of its left edge.
    const RECT parent = AncTree_BoxRect(record, n);
    const std::int32_t mid = (parent.top + parent.bottom) / 2;
    EXPECT_TRUE(DarkNear(window, parent.left - 60, mid));
    // Nothing is drawn above the parent's box there.
    EXPECT_FALSE(DarkNear(window, parent.left - 60, parent.top - 240));
  }
  ASSERT_EQ(AncNode_Individual(row, 2), 2u);
  const RECT father = AncTree_BoxRect(record, 2);
  const std::int32_t mid = (father.left + father.right) / 2;
  EXPECT_FALSE(DarkNear(window, mid, father.top - 48));
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(window, father));
  UpdateWindow(window);
  EXPECT_TRUE(DarkNear(window, mid, father.top - 48));
}

TEST_F(AncViewWindowTest, APressSelectsABoxAndADoubleClickGoesToItsIndividual) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND window = State().view_window;
  const AncLayoutRow* row = Row(record);
  const std::uint32_t father = AncNode_UpperParent(row, 1);
  ASSERT_NE(father, 0u);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON,
              CentreOf(window, AncTree_BoxRect(record, father)));
  EXPECT_EQ(SendMessage(window, kMsgViewSelectedInd, 0, 0), 2);
  // A press beside every box selects nothing.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
  EXPECT_EQ(SendMessage(window, kMsgViewSelectedInd, 0, 0), 0);
  // Going to the father: he is the chart's root and the frame's current individual, with his
  // own parents beside him.
  SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON,
              CentreOf(window, AncTree_BoxRect(record, father)));
  EXPECT_EQ(State().current.current_ind, 2u);
  row = Row(record);
  EXPECT_EQ(AncNode_Individual(row, 1), 2u);
  EXPECT_EQ(row->nodeCount, 3u);
}

// Leaving the tree for the Family Page goes on with the individual of the box selected last:
// the frame takes that individual as its current one and hears that it changed, so that the page
// shows that individual's family.
TEST_F(AncViewWindowTest, LeavingTheTreeMakesTheSelectedBoxsIndividualCurrent) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND window = State().view_window;
  const std::uint32_t mother = AncNode_LowerParent(Row(record), 1);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON,
              CentreOf(window, AncTree_BoxRect(record, mother)));
  ASSERT_EQ(SendMessage(window, kMsgViewSelectedInd, 0, 0), 3);
  State().current.changed = false;
  ASSERT_TRUE(Choose(kCmdFamilyPage));
  Pump();
  EXPECT_EQ(State().current.current_ind, 3u);
  EXPECT_EQ(State().current.current_mrg, 0u);
  EXPECT_TRUE(State().current.changed);
}

TEST_F(AncViewWindowTest, TheExportedChartNamesEveryAncestor) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const std::string pdf = Path("tree.pdf");
  ASSERT_NE(SendMessage(State().view_window, kMsgViewExportFile, 0,
                        reinterpret_cast<LPARAM>(pdf.c_str())),
            0)
      << (boxes_.empty() ? "" : boxes_.back());
  std::istringstream words(PdfText(pdf));
  std::string word, text;
  while (words >> word) text += word + " ";
  for (const char* name : kNames) {
    const std::string last = std::string(name).substr(std::string(name).find(' ') + 1);
    const std::string first = std::string(name).substr(0, std::string(name).find(' '));
    EXPECT_NE(text.find(first), std::string::npos) << name << " in: " << text;
    EXPECT_NE(text.find(last), std::string::npos) << name;
  }
}

}  // namespace

namespace {

TEST_F(AncViewWindowTest, AMovedBoxGoesAloneOrWithItsAncestorsAndStoredMovesComeBack) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const AncLayoutRow* row = AncView_Row(record->anc, 1);
  ASSERT_EQ(row->nodeCount, 7u);
  const auto where = [&] {
    std::vector<RECT> boxes;
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) boxes.push_back(AncTree_BoxRect(record, n));
    return boxes;
  };
  const std::vector<RECT> before = where();
  const std::uint32_t father = AncNode_UpperParent(row, 1);
  const std::uint32_t mother = AncNode_LowerParent(row, 1);
  const auto moved = [&](std::uint32_t n, const std::vector<RECT>& now) {
    return now[n - 1].left != before[n - 1].left || now[n - 1].top != before[n - 1].top;
  };
  // Alone: only the father's box.
  ASSERT_TRUE(AncTree_MoveBox(record, father, 240, -120, false));
  std::vector<RECT> now = where();
  for (std::uint32_t n = 1; n <= 7; ++n) EXPECT_EQ(moved(n, now), n == father) << n;
  EXPECT_EQ(now[father - 1].left, before[father - 1].left + 240);
  // With his ancestors: he and his parents move again, the mother's side stays.
  ASSERT_TRUE(AncTree_MoveBox(record, father, 0, 24000, true));
  now = where();
  EXPECT_TRUE(moved(AncNode_UpperParent(row, father), now));
  EXPECT_TRUE(moved(AncNode_LowerParent(row, father), now));
  EXPECT_FALSE(moved(mother, now));
  EXPECT_FALSE(moved(AncNode_UpperParent(row, mother), now));
  EXPECT_FALSE(AncTree_MoveBox(record, 99, 1, 1, false));
  // The document grew to hold the boxes moved down past it.
  EXPECT_GE(record->head.docHeight, static_cast<std::uint32_t>(AncTree_ChartRect(record).bottom));
  // A build lays the chart out afresh; the stored moves put the boxes back where they were.
  View_Rebuild(&record->head);
  row = AncView_Row(record->anc, 1);
  EXPECT_EQ(where()[father - 1].left, before[father - 1].left);
  const AncMovedBox stored[] = {{AncNode_Individual(row, father), 1, 240, -120, 0, 24000},
                                {AncNode_Individual(row, father), 2, 999, 999, 0, 0}};
  AncTree_ApplyStoredPositions(record, stored, 2);
  const std::vector<RECT> again = where();
  for (std::uint32_t n = 1; n <= 7; ++n) {
    EXPECT_EQ(again[n - 1].left, now[n - 1].left) << n;
    EXPECT_EQ(again[n - 1].top, now[n - 1].top) << n;
  }
  EXPECT_EQ(AncTree_Occurrence(record, father), 1u);
}

}  // namespace

// Boxes dragged with the mouse in a Custom tree: the moves stored in the view's settings set and
// put back by the next build, and the stored moves that no longer fit the tree dropped.
namespace {

class AncMovedBoxTest : public AncViewWindowTest {
 protected:
  // Shows the tree as a Custom tree, whose boxes move, rooted at the child: a tree shown already
  // lets its selection go first, which leaving it would make the current individual.
  AncTreeState* ShowCustom() {
    if (AncTree_State(State().view_window) != nullptr)
      SendMessage(State().view_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    AncTreeState* record = Show();
    if (record == nullptr) return nullptr;
    SetTreeType(record, kAncCustom);
    return record;
  }
  void SetTreeType(AncTreeState* record, std::uint32_t type) {
    Style_SetValue(State().current.file, record->head.styleSet, 0, 0, kStyleKeyTreeType, type, 0);
    View_Rebuild(&record->head);
  }
  // Presses on node n's box, drags it by (dx, dy) pixels, Ctrl held or not, and lets go.
  void Drag(AncTreeState* record, std::uint32_t n, int dx, int dy, bool ctrl) {
    HWND window = State().view_window;
    const LPARAM at = CentreOf(window, AncTree_BoxRect(record, n));
    const int x = GET_X_LPARAM(at);
    const int y = GET_Y_LPARAM(at);
    const WPARAM keys = MK_LBUTTON | (ctrl ? MK_CONTROL : 0);
    SendMessage(window, WM_LBUTTONDOWN, keys, at);
    SendMessage(window, WM_MOUSEMOVE, keys, at);
    SendMessage(window, WM_MOUSEMOVE, keys, MAKELPARAM(x + dx / 2, y + dy / 2));
    SendMessage(window, WM_MOUSEMOVE, keys, MAKELPARAM(x + dx, y + dy));
    SendMessage(window, WM_LBUTTONUP, ctrl ? MK_CONTROL : 0, MAKELPARAM(x + dx, y + dy));
  }
  std::vector<BoxPosEntry> Stored(AncTreeState* record) {
    ViewState* v = &record->head;
    BoxPos_LoadForView(v, v->styleSet, kAncPositionsKind);
    const BoxPosEntry* e = BoxPos_Entries(v->positions);
    return std::vector<BoxPosEntry>(e, e + BoxPos_ReadHeader(v->positions).count);
  }
  static std::vector<RECT> Boxes(const AncTreeState* record) {
    std::vector<RECT> boxes{RECT{}};  // 1-based, as the nodes
    for (std::uint32_t n = 1; n <= Row(record)->nodeCount; ++n)
      boxes.push_back(AncTree_BoxRect(record, n));
    return boxes;
  }
  static bool Moved(const RECT& a, const RECT& b) { return a.left != b.left || a.top != b.top; }
};

TEST_F(AncMovedBoxTest, ADragStoresOneEntryAndTheNextBuildPutsTheBoxesBack) {
  struct Case {
    const char* name;
    bool ctrl;            // Ctrl moves the box alone
    bool ancestors_move;  // the father's parents go with him
  };
  const Case cases[] = {{"alone", true, false}, {"with ancestors", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AncTreeState* record = ShowCustom();
    ASSERT_NE(record, nullptr);
    BoxPos_Reset(State().current.file, record->head.styleSet, kAncPositionsKind);
    View_Rebuild(&record->head);
    const AncLayoutRow* row = Row(record);
    const std::uint32_t father = AncNode_UpperParent(row, 1);
    const std::uint32_t grandfather = AncNode_UpperParent(row, father);
    const std::uint32_t mother = AncNode_LowerParent(row, 1);
    const std::vector<RECT> before = Boxes(record);
    Drag(record, father, 40, 30, c.ctrl);
    const std::vector<RECT> after = Boxes(record);
    ASSERT_TRUE(Moved(before[father], after[father]));
    EXPECT_EQ(Moved(before[grandfather], after[grandfather]), c.ancestors_move);
    EXPECT_FALSE(Moved(before[mother], after[mother]));
    EXPECT_FALSE(Moved(before[1], after[1]));
    const std::int32_t dx = after[father].left - before[father].left;
    const std::int32_t dy = after[father].top - before[father].top;
    // One entry: the father's first box, its offset as its own or as its subtree's.
    const std::vector<BoxPosEntry> stored = Stored(record);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].key, AncNode_Individual(row, father));
    EXPECT_EQ(stored[0].sub, 1u);
    EXPECT_EQ(stored[0].check, 1u);
    const POINT own{c.ctrl ? dx : 0, c.ctrl ? dy : 0};
    const POINT subtree{c.ctrl ? 0 : dx, c.ctrl ? 0 : dy};
    EXPECT_EQ(stored[0].dx1, own.x);
    EXPECT_EQ(stored[0].dy1, own.y);
    EXPECT_EQ(stored[0].dx2, subtree.x);
    EXPECT_EQ(stored[0].dy2, subtree.y);
    // A fresh layout comes back with every box where the drag left it.
    View_Rebuild(&record->head);
    const std::vector<RECT> rebuilt = Boxes(record);
    for (std::uint32_t n = 1; n < rebuilt.size(); ++n) {
      EXPECT_FALSE(Moved(rebuilt[n], after[n])) << n;
    }
    EXPECT_GE(record->head.docHeight, static_cast<std::uint32_t>(rebuilt[father].bottom));
  }
}

TEST_F(AncMovedBoxTest, ARepeatedIndividualsSecondBoxIsStoredAndRestoredAlone) {
  // Dan Vale is the father of both parents: he shows twice, on each side.
  FamilyFile* file = State().current.file;
  const std::uint32_t family = Ind_GetPreferredParents(file, 3);
  ASSERT_NE(family, 0u);
  Mrg_RemoveChild(file, family, 3);
  Ind_AddToParents(file, 3, Ind_GetPreferredParents(file, 2), kParentLinkNatural, 0, 0);
  AncTreeState* record = ShowCustom();
  ASSERT_NE(record, nullptr);
  const AncLayoutRow* row = Row(record);
  std::vector<std::uint32_t> dans;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    if (AncNode_Individual(row, n) == 4 && row->boxes[n].link == 0) dans.push_back(n);
  }
  ASSERT_EQ(dans.size(), 2u);
  EXPECT_EQ(AncTree_Occurrence(record, dans[1]), 2u);
  const std::vector<RECT> before = Boxes(record);
  Drag(record, dans[1], 0, 40, true);
  const std::vector<BoxPosEntry> stored = Stored(record);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].key, 4u);
  EXPECT_EQ(stored[0].sub, 2u);
  EXPECT_EQ(stored[0].check, 2u);
  View_Rebuild(&record->head);
  const std::vector<RECT> rebuilt = Boxes(record);
  EXPECT_FALSE(Moved(before[dans[0]], rebuilt[dans[0]]));
  EXPECT_TRUE(Moved(before[dans[1]], rebuilt[dans[1]]));
  EXPECT_EQ(rebuilt[dans[1]].top - before[dans[1]].top, stored[0].dy1);
}

TEST_F(AncMovedBoxTest, StaleEntriesAreDroppedAndOutdatedOnesTakeTheirAncestorsWithThem) {
  AncTreeState* record = ShowCustom();
  ASSERT_NE(record, nullptr);
  ViewState* v = &record->head;
  // Each individual shows once; a check of 2 says the entry was stored for another tree.
  struct Entry {
    std::uint32_t individual;
    std::uint16_t check;
    bool kept;
  };
  const Entry entries[] = {
      {2, 2, false},   // the father, outdated
      {4, 1, false},   // his father: above an outdated box
      {3, 1, true},    // the mother, sound
      {7, 1, true},    // her mother, sound
      {99, 1, false},  // not in the tree
  };
  for (const Entry& e : entries) {
    ASSERT_TRUE(BoxPos_Add(v, v->styleSet, e.individual, 1, e.check, kBoxPosModeFirst, 120, 0,
                           kAncPositionsKind));
  }
  Style_SetValue(State().current.file, v->styleSet, 0, 0, kStyleKeyViewIndividual, 1, 0);
  const std::vector<RECT> plain = Boxes(record);
  View_Rebuild(v);
  const std::vector<BoxPosEntry> stored = Stored(record);
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.individual);
    const bool found = std::any_of(stored.begin(), stored.end(),
                                   [&](const BoxPosEntry& s) { return s.key == e.individual; });
    EXPECT_EQ(found, e.kept);
  }
  // The kept entries moved their boxes; the dropped ones did not.
  const AncLayoutRow* row = Row(record);
  const std::vector<RECT> now = Boxes(record);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const std::uint32_t ind = AncNode_Individual(row, n);
    EXPECT_EQ(now[n].left - plain[n].left, ind == 3 || ind == 7 ? 120 : 0) << ind;
  }
}

TEST_F(AncMovedBoxTest, BuildingAgainLeavesACleanFileClean) {
  AncTreeState* record = ShowCustom();
  ASSERT_NE(record, nullptr);
  Drag(record, AncNode_UpperParent(Row(record), 1), 20, 20, false);
  ASSERT_EQ(Stored(record).size(), 1u);
  FamilyFile* file = State().current.file;
  Undo_Begin(file, 0);  // commits the move
  ASSERT_EQ(DB_GetMode(file), kModeClean);
  // The root and the tree's size are stored already: a build writes nothing.
  View_Rebuild(&record->head);
  EXPECT_EQ(DB_GetMode(file), kModeClean);
  EXPECT_EQ(Stored(record).size(), 1u);
}

TEST_F(AncMovedBoxTest, AnotherRootOrTreeTypeDropsEveryStoredPosition) {
  struct Case {
    const char* name;
    std::uint32_t root;
    std::uint32_t type;
    bool kept;
  };
  const Case cases[] = {{"same root, Custom", 1, kAncCustom, true},
                        {"another root", 2, kAncCustom, false},
                        {"Fit to page", 1, kAncFitToPage, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AncTreeState* record = ShowCustom();
    ASSERT_NE(record, nullptr);
    State().current.current_ind = 1;
    View_Rebuild(&record->head);
    const std::uint32_t father = AncNode_UpperParent(Row(record), 1);
    Drag(record, father, 20, 20, true);
    ASSERT_EQ(Stored(record).size(), 1u);
    State().current.current_ind = c.root;
    SetTreeType(record, c.type);
    EXPECT_EQ(BoxPos_Exists(&record->head, record->head.styleSet, kAncPositionsKind), c.kept);
    SetTreeType(record, kAncCustom);
    BoxPos_Reset(State().current.file, record->head.styleSet, kAncPositionsKind);
  }
}

}  // namespace

// What the view tells the rest of the program: the individuals it shows, the bubble over a box,
// and the column captions it draws.
namespace {

TEST_F(AncViewWindowTest, MarkingSetsExactlyTheShownIndividualsAndTheShownSiblings) {
  FamilyFile* file = State().current.file;
  // Hal, not in the tree, was marked by an earlier question; Ida is Ada's sister.
  const std::uint32_t hal = Fam_NewIndividual(file, 1);
  const std::uint32_t ida = Fam_NewIndividual(file, 2);
  Ind_AddToParents(file, ida, Ind_GetPreferredParents(file, 1), kParentLinkNatural, 0, 0);
  struct Case {
    const char* name;
    std::uint32_t siblings;  // the setting that shows the root's siblings in its box
    bool ida_marked;
  };
  const Case cases[] = {{"without siblings", 0, false}, {"with siblings", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AncTreeState* record = Show();
    ASSERT_NE(record, nullptr);
    Style_SetValue(file, record->head.styleSet, 0, 0, kStyleKeySiblings, c.siblings, 0);
    View_Rebuild(&record->head);
    Ind_SetFlag(file, hal, IND_TEMP_1, 1);
    SendMessage(State().view_window, kMsgViewMarkShown, IND_TEMP_1, 0);
    for (std::uint32_t ind = 1; ind <= 7; ++ind)
      EXPECT_EQ(Ind_GetFlag(file, ind, IND_TEMP_1), 1) << ind;
    EXPECT_EQ(Ind_GetFlag(file, hal, IND_TEMP_1), 0);
    EXPECT_EQ(Ind_GetFlag(file, ida, IND_TEMP_1), c.ida_marked ? 1 : 0);
  }
}

TEST_F(AncViewWindowTest, TheBubbleCoversTheBoxUnderTheMouse) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND window = State().view_window;
  const RECT father = AncTree_BoxRect(record, AncNode_UpperParent(Row(record), 1));
  const auto ask = [&](LPARAM client) {
    POINT at{GET_X_LPARAM(client), GET_Y_LPARAM(client)};
    ClientToScreen(window, &at);
    BubbleRequest request{};
    request.x = at.x;
    request.y = at.y;
    const LRESULT answered =
        SendMessage(window, kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request));
    return std::make_pair(answered, request);
  };
  const auto [answered, request] = ask(CentreOf(window, father));
  ASSERT_EQ(answered, 1);
  EXPECT_EQ(request.id, 205);
  POINT corner{};
  View_LPtoDP(window, ViewPoint{father.left, father.top, 0, 1}, &corner);
  ClientToScreen(window, &corner);
  EXPECT_EQ(request.left, corner.x);
  EXPECT_EQ(request.top, corner.y);
  EXPECT_GT(request.right, request.left);
  EXPECT_GT(request.bottom, request.top);
  EXPECT_EQ(ask(MAKELPARAM(0, 0)).first, 0);
}

TEST_F(AncViewWindowTest, CaptionsNameEachParentsGenerationAboveItsColumn) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const RECT root_before = AncTree_BoxRect(record, 1);
  Style_SetValue(State().current.file, record->head.styleSet, 0, 0, kStyleKeyLabelRows, 1, 0);
  View_Rebuild(&record->head);
  const AncLayoutRow* row = Row(record);
  ASSERT_GT(row->labelHeight, 0);
  // Room is made above the boxes: nothing overlaps the captions' band.
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    EXPECT_GE(AncTree_BoxRect(record, n).top, row->topOffset + row->labelHeight) << n;
  }
  EXPECT_GE(AncTree_BoxRect(record, 1).top, root_before.top);
  HWND window = State().view_window;
  UpdateWindow(window);
  const AncGeneration& parents = row->generations[2];
  bool inked = false;
  for (std::int32_t x = parents.caption_x; x < parents.caption_x + parents.caption_width && !inked;
       x += 20) {
    inked = DarkNear(window, x, row->topOffset + (row->labelHeight - 480) / 2);
  }
  EXPECT_TRUE(inked);
  const std::string pdf = Path("captions.pdf");
  ASSERT_NE(SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 0);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Generation 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Generation 3"), std::string::npos) << text;
}

}  // namespace

// The chart's title and captions, drawn, exported, and moved as objects; the boxes' colours and
// family boxes; the boxes the view scrolls to.
namespace {

class AncObjectTest : public AncMovedBoxTest {
 protected:
  std::vector<BoxPosEntry> Placed(AncTreeState* record) {
    ViewState* v = &record->head;
    BoxPos_LoadForView(v, v->styleSet, kBoxPosPlacedKind);
    if (v->placedItems.entries == nullptr) return {};
    const BoxPosEntry* e = BoxPos_Entries(v->placedItems);
    return std::vector<BoxPosEntry>(e, e + BoxPos_ReadHeader(v->placedItems).count);
  }
  // Presses at the centre of a logical rectangle, drags by (dx, dy) pixels and lets go.
  void DragRect(const RECT& r, int dx, int dy) {
    HWND window = State().view_window;
    const LPARAM at = CentreOf(window, r);
    const int x = GET_X_LPARAM(at);
    const int y = GET_Y_LPARAM(at);
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, at);
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, y + dy / 2));
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
  }
  std::string ExportText(const char* name) {
    const std::string pdf = Path(name);
    if (SendMessage(State().view_window, kMsgViewExportFile, 0,
                    reinterpret_cast<LPARAM>(pdf.c_str())) == 0) {
      return "";
    }
    return PdfText(pdf);
  }
};

TEST_F(AncObjectTest, TheTitleStandsBelowTheTreeOnScreenAndInTheExport) {
  struct Case {
    const char* text;
    bool titled;
  };
  const Case cases[] = {{"", false}, {"The Vale and Holt Families", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AncTreeState* record = Show();
    ASSERT_NE(record, nullptr);
    Style_SetString(State().current.file, record->head.styleSet, 0, 0, kStyleKeyFootnote, c.text);
    View_Rebuild(&record->head);
    const AncLayoutRow* row = Row(record);
    const RECT title = AncTree_ObjectRect(record, kAncTitleObject);
    EXPECT_EQ((row->flags & kAncRowTitle) != 0, c.titled);
    EXPECT_EQ(title.right > title.left, c.titled);
    const std::string text = ExportText("titled.pdf");
    ASSERT_EQ(AncTree_ObjectRect(record, kAncTitleObject).top, title.top);
    EXPECT_EQ(text.find("Vale and Holt") != std::string::npos, c.titled) << text;
    if (!c.titled) continue;
    // Below every box, inside the document, and inked on the screen (the export laid the
    // chart out again).
    row = Row(record);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n)
      EXPECT_GE(title.top, AncTree_BoxRect(record, n).bottom) << n;
    EXPECT_LE(title.bottom, static_cast<std::int32_t>(record->head.docHeight));
    HWND window = State().view_window;
    SendMessage(window, WM_VSCROLL, SB_BOTTOM, 0);
    UpdateWindow(window);
    bool inked = false;
    for (std::int32_t x = title.left; x < title.right && !inked; x += 20)
      inked = DarkNear(window, x, (title.top + title.bottom) / 2);
    EXPECT_TRUE(inked);
    EXPECT_EQ(AncTree_ObjectAt(
                  record, POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2}),
              kAncTitleObject);
  }
}

TEST_F(AncObjectTest, TheTitleAndACaptionMoveAsObjectsAndStayWhereTheyWereDropped) {
  struct Case {
    const char* name;
    std::uint32_t object;
  };
  const Case cases[] = {{"title", kAncTitleObject}, {"parents' caption", kAncCaptionObject + 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AncTreeState* record = ShowCustom();
    ASSERT_NE(record, nullptr);
    FamilyFile* file = State().current.file;
    const StyleSet set = record->head.styleSet;
    BoxPos_Reset(file, set, kBoxPosPlacedKind);
    BoxPos_Reset(file, set, kAncPositionsKind);
    Style_SetString(file, set, 0, 0, kStyleKeyFootnote, "Vale");
    Style_SetValue(file, set, 0, 0, kStyleKeyLabelRows, 1, 0);
    View_Rebuild(&record->head);
    const std::vector<RECT> boxes = Boxes(record);
    const RECT before = AncTree_ObjectRect(record, c.object);
    ASSERT_GT(before.right, before.left);
    DragRect(before, 30, 20);
    const RECT after = AncTree_ObjectRect(record, c.object);
    const std::int32_t dx = after.left - before.left;
    const std::int32_t dy = after.top - before.top;
    EXPECT_GT(dx, 0);
    EXPECT_GT(dy, 0);
    // One placed entry names the object and holds its move; no box moved and none is stored.
    const std::vector<BoxPosEntry> placed = Placed(record);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].key, 0u);
    EXPECT_EQ(placed[0].sub, c.object);
    EXPECT_EQ(placed[0].dx1, dx);
    EXPECT_EQ(placed[0].dy1, dy);
    EXPECT_TRUE(Stored(record).empty());
    const std::vector<RECT> unmoved = Boxes(record);
    for (std::uint32_t n = 1; n < boxes.size(); ++n) EXPECT_FALSE(Moved(boxes[n], unmoved[n])) << n;
    // A fresh layout puts the object back where it was dropped; one Undo takes the move back.
    View_Rebuild(&record->head);
    const RECT rebuilt = AncTree_ObjectRect(record, c.object);
    EXPECT_EQ(rebuilt.left, after.left);
    EXPECT_EQ(rebuilt.top, after.top);
    EXPECT_GE(record->head.docHeight, static_cast<std::uint32_t>(rebuilt.bottom));
    Style_SetString(file, set, 0, 0, kStyleKeyFootnote, "");
    Style_SetValue(file, set, 0, 0, kStyleKeyLabelRows, 0, 0);
  }
}

TEST_F(AncObjectTest, ObjectsStayPutOutsideACustomTreeAndInAReadOnlyFile) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  FamilyFile* file = State().current.file;
  const StyleSet set = record->head.styleSet;
  Style_SetString(file, set, 0, 0, kStyleKeyFootnote, "Vale");
  SetTreeType(record, kAncFitToPage);
  const RECT before = AncTree_ObjectRect(record, kAncTitleObject);
  ASSERT_GT(before.right, before.left);
  DragRect(before, 30, 20);
  EXPECT_EQ(AncTree_ObjectRect(record, kAncTitleObject).top, before.top);
  EXPECT_TRUE(Placed(record).empty());
  // No such object: nothing is stored.
  EXPECT_FALSE(AncTree_MoveObject(record, kAncCaptionObject + 2, 10, 10));
  EXPECT_FALSE(AncTree_MoveObject(record, 12345, 10, 10));
}

TEST_F(AncObjectTest, BoxesAreColouredBySexOrByGeneration) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  FamilyFile* file = State().current.file;
  const StyleSet set = record->head.styleSet;
  // Fills by sex: males (style 0x70000 items) pale blue, females pale red; frames on.
  Style_SetValue(file, set, 0, 0, 0x6F000, RGB(200, 220, 255), 0);
  Style_SetValue(file, set, 0, 0, 0x70800, RGB(255, 210, 210), 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyMaleStyle, 1, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyFemaleStyle, 1, 0);
  struct Case {
    const char* name;
    std::uint32_t by_generation;
  };
  const Case cases[] = {{"by sex", 0}, {"by generation", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Style_SetValue(file, set, 0, 0, kStyleKeyColorByGeneration, c.by_generation, 0);
    View_Rebuild(&record->head);
    const AncLayoutRow* row = Row(record);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      SCOPED_TRACE(n);
      const BoxFormat f = AncTree_BoxLook(record, 1, n);
      const bool male = AncNode_Individual(row, n) % 2 == 0 || AncNode_Individual(row, n) == 1;
      if (c.by_generation != 0) {
        EXPECT_EQ(f.fill, RGB(255, 255, 255));
        EXPECT_EQ(f.ring[0].color, Color_ByIndex(row->boxes[n].generation));
        EXPECT_GT(f.ring[0].width, 0);
      } else {
        EXPECT_EQ(f.fill, male ? RGB(200, 220, 255) : RGB(255, 210, 210));
      }
    }
    // The screen shows the fill inside a box.
    HWND window = State().view_window;
    SendMessage(window, WM_VSCROLL, SB_TOP, 0);
    UpdateWindow(window);
    const RECT father = AncTree_BoxRect(record, AncNode_UpperParent(row, 1));
    POINT at{};
    View_LPtoDP(window, ViewPoint{father.left, father.bottom, 0, 1}, &at);
    HDC dc = GetDC(window);
    // Inside the frame and its gap, below the text.
    const COLORREF pixel = GetPixel(dc, at.x + 10, at.y - 4);
    // The frame line, in the generation's colour when the view colours by generation.
    const COLORREF frame = GetPixel(dc, at.x, at.y - 4);
    ReleaseDC(window, dc);
    EXPECT_EQ(pixel, c.by_generation != 0 ? RGB(255, 255, 255) : RGB(200, 220, 255));
    if (c.by_generation != 0) {
      EXPECT_EQ(frame, Color_ByIndex(2));
    }
  }
}

TEST_F(AncObjectTest, AFamilyBoxShowsTheBrothersAndSistersItWasMeasuredFor) {
  FamilyFile* file = State().current.file;
  const std::uint32_t ida = Fam_NewIndividual(file, 2);
  StoredName name;
  Name_Parse(&name, "Ida Vale");
  Ind_SetName(file, ida, IND_NAME, name.bytes);
  Ind_AddToParents(file, ida, Ind_GetPreferredParents(file, 1), kParentLinkNatural, 0, 0);
  struct Case {
    std::uint32_t siblings;
    bool ida_shown;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.siblings);
    AncTreeState* record = Show();
    ASSERT_NE(record, nullptr);
    Style_SetValue(file, record->head.styleSet, 0, 0, kStyleKeySiblings, c.siblings, 0);
    View_Rebuild(&record->head);
    const std::string text = ExportText("siblings.pdf");
    EXPECT_EQ(text.find("Ida") != std::string::npos, c.ida_shown) << text;
    EXPECT_NE(text.find("Ada"), std::string::npos);
  }
}

TEST_F(AncObjectTest, TheViewScrollsToTheRootOrToTheLowestColumnEnd) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND window = State().view_window;
  const AncLayoutRow* row = Row(record);
  std::uint32_t lowest = 1;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n)
    if (row->boxes[n].y > row->boxes[lowest].y) lowest = n;
  struct Case {
    std::uint32_t selector;
    LRESULT answer;
    std::uint32_t node;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, lowest}, {2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    ViewLocation where{};
    where.mode = c.selector;
    EXPECT_EQ(SendMessage(window, kMsgViewCurrentBox, 0, reinterpret_cast<LPARAM>(&where)),
              c.answer);
    if (c.answer == 0) continue;
    EXPECT_EQ(where.rect.top, AncTree_BoxRect(record, c.node).top);
    EXPECT_EQ(where.rect.left, AncTree_BoxRect(record, c.node).left);
  }
}

}  // namespace

// What the tree tells the books: the pages its individuals show on, and the warning about a
// tree that changed much since its boxes were moved.
namespace {

struct BookRecording {
  bool active = true;
  bool holds_set = false;
  int begun = 0;
  int ended = 0;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> added;
};
BookRecording* g_recording = nullptr;

class AncBookHookTest : public AncObjectTest {
 protected:
  void SetUp() override {
    AncObjectTest::SetUp();
    g_recording = &recording_;
    AncBookHooks hooks;
    hooks.view_is_current = [](FamilyFile*, StyleSet) { return g_recording->holds_set; };
    AncTree_SetBookHooks(hooks);
    saved_refs_ = Print_BookRefHooks();
    BookRefHooks refs;
    refs.is_active = [](ViewState*) { return g_recording->active; };
    refs.begin_item = [](ViewState*) { ++g_recording->begun; };
    refs.add = [](ViewState*, std::uint32_t page, const std::uint32_t* inds, std::uint32_t n) {
      g_recording->added.emplace_back(page, std::vector<std::uint32_t>(inds, inds + n));
    };
    refs.end_item = [](ViewState*) { ++g_recording->ended; };
    Print_SetBookRefHooks(refs);
  }
  void TearDown() override {
    AncTree_SetBookHooks(AncBookHooks{});
    Print_SetBookRefHooks(saved_refs_);
    g_recording = nullptr;
    AncObjectTest::TearDown();
  }
  BookRecording recording_;
  BookRefHooks saved_refs_;
};

TEST_F(AncBookHookTest, ABookItemListsEachChartsIndividualsOnceAndEachShownSiblingAlone) {
  FamilyFile* file = State().current.file;
  const std::uint32_t ida = Fam_NewIndividual(file, 2);
  Ind_AddToParents(file, ida, Ind_GetPreferredParents(file, 1), kParentLinkNatural, 0, 0);
  struct Case {
    const char* name;
    bool active;
    std::uint32_t siblings;
    std::size_t lists;  // calls of the book's add
  };
  const Case cases[] = {{"not a book item", false, 0, 0},
                        {"book item", true, 0, 1},
                        {"book item with the root's sister", true, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recording_ = BookRecording{};
    recording_.active = c.active;
    AncTreeState* record = Show();
    ASSERT_NE(record, nullptr);
    Style_SetValue(file, record->head.styleSet, 0, 0, kStyleKeySiblings, c.siblings, 0);
    recording_.added.clear();
    recording_.begun = recording_.ended = 0;
    View_Rebuild(&record->head);
    ASSERT_EQ(recording_.added.size(), c.lists);
    EXPECT_EQ(recording_.begun, c.active ? 1 : 0);
    EXPECT_EQ(recording_.ended, c.active ? 1 : 0);
    if (c.lists == 0) continue;
    std::vector<std::uint32_t> shown = recording_.added[0].second;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(recording_.added[0].first, 1u);
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    if (c.lists > 1) {
      EXPECT_EQ(recording_.added[1].second, std::vector<std::uint32_t>{ida});
    }
  }
}

TEST_F(AncBookHookTest, AMovedTreeThatChangedMuchIsToldOnceWhenABookHoldsItsSettings) {
  AncTreeState* record = ShowCustom();
  ASSERT_NE(record, nullptr);
  FamilyFile* file = State().current.file;
  const StyleSet set = record->head.styleSet;
  const std::uint32_t width = record->head.layoutWidth;
  const std::uint32_t height = record->head.layoutHeight;
  ASSERT_GT(width, 0u);
  struct Case {
    const char* name;
    bool holds_set;
    std::uint32_t stored_width;
    bool told;
  };
  const Case cases[] = {{"same size", true, width, false},
                        {"three times as wide", true, width * 3, true},
                        {"no book holds the set", false, width * 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowView(kViewKindStandardPedigree);
    BoxPos_Reset(file, set, kAncPositionsKind);
    ASSERT_TRUE(
        BoxPos_Add(&record->head, set, 2, 1, 1, kBoxPosModeFirst, 120, 0, kAncPositionsKind));
    Style_SetValue(file, set, 0, 0, kStyleKeyViewIndividual, 1, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeWidth, c.stored_width, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeHeight, height, 0);
    recording_.holds_set = c.holds_set;
    boxes_.clear();
    record = Show();
    ASSERT_NE(record, nullptr);
    const bool told = std::any_of(boxes_.begin(), boxes_.end(),
                                  [](const std::string& text) { return Says(text, 6688); });
    EXPECT_EQ(told, c.told);
    // Told once: the next build of the same window says nothing.
    boxes_.clear();
    View_Rebuild(&record->head);
    EXPECT_TRUE(boxes_.empty());
  }
}

}  // namespace

namespace {

TEST_F(AncViewWindowTest, TheStandardPedigreeMakesItsSettingsWhenMissingAndLeavesACleanFileClean) {
  FamilyFile* file = State().current.file;
  struct Case {
    const char* name;
    bool missing;
  };
  for (const Case c : {Case{"set missing", true}, Case{"set present", false}}) {
    SCOPED_TRACE(c.name);
    Show();  // another kind first, so that the pedigree's window is made anew
    if (c.missing) Style_PutSet(file, 54, 0);
    Undo_Begin(file, 0);  // commits what the test wrote
    const std::uint32_t mode = DB_GetMode(file);
    ShowView(kViewKindStandardPedigree);
    AncTreeState* record = AncTree_State(State().view_window);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(Style_GetSet(file, 54), 0u);
    EXPECT_EQ(record->head.styleSet, Style_GetSet(file, 54));
    // The standard pedigree's four generations, from its fixed defaults.
    EXPECT_EQ(Style_GetValue(file, record->head.styleSet, 0, 0, kStyleKeyGenerations), 4u);
    EXPECT_EQ(Row(record)->generationCount, 3u);  // the file holds three
    if (!c.missing) {
      EXPECT_EQ(DB_GetMode(file), mode);
    }
  }
}

}  // namespace

namespace {

TEST_F(AncViewWindowTest, TheFrameReadsTheIndividualOfTheSelectedBox) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND window = State().view_window;
  bool has_selection = false;
  std::uint32_t ind = 0;
  // As the tree opens, the frame reads whatever the tree has selected (the root's box when the
  // frame's current individual changed on the way, else none).
  EXPECT_EQ(Frame_GetTreeSelection(&State(), &has_selection, &ind), 1);
  EXPECT_EQ(ind, static_cast<std::uint32_t>(SendMessage(window, kMsgViewSelectedInd, 0, 0)));
  EXPECT_EQ(has_selection, ind != 0);
  const std::uint32_t mother = AncNode_LowerParent(Row(record), 1);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON,
              CentreOf(window, AncTree_BoxRect(record, mother)));
  Frame_GetTreeSelection(&State(), &has_selection, &ind);
  EXPECT_TRUE(has_selection);
  EXPECT_EQ(ind, 3u);
  // A press beside every box leaves none selected.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
  Frame_GetTreeSelection(&State(), &has_selection, &ind);
  EXPECT_FALSE(has_selection);
  EXPECT_EQ(ind, 0u);
}

}  // namespace
