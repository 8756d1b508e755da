// The ancestor tree view in the real main frame: opened through the view switch, its boxes laid
// out by the layout and found again by hit testing, a press selecting the box's individual, a
// double click going to that individual, and the chart exported as PDF with its names.
#include "app/trees/ancestor/anc_view_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/tests/support/frame_fixture.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/views/draw_ctx.h"
#include "app/views/pdf_export.h"
#include "app/views/view_coords.h"
#include "app/views/view_frame.h"
#include "app/views/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Three generations: 1 the child, 2 and 3 the parents, 4 to 7 the grandparents.
const char* const kNames[] = {"Ada Vale",  "Ben Vale",  "Cora Holt", "Dan Vale",
                              "Eve Marsh", "Fred Holt", "Gwen Holt"};

class AncViewWindowTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    ScrollPane_Register();
  }
  static void TearDownTestSuite() { ScrollPane_Unregister(); }
  void AddHooks(ShellHooks& hooks) override { View_InstallShellHooks(hooks); }

  void SetUp() override {
    Draw_Init();
    ASSERT_TRUE(AncTree_Register());
    FrameFixture::SetUp();
    MakeFile(Path("Tree.gvx"), 0);
    OpenFile(Path("Tree.gvx"));
    FamilyFile* file = State().current.file;
    for (int i = 0; i < 7; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, i == 0 || i % 2 == 1 ? 1 : 2);
      StoredName name;
      Name_Parse(&name, kNames[i]);
      Ind_SetName(file, id, IND_NAME, name.bytes);
    }
    const auto couple = [&](std::uint32_t husband, std::uint32_t wife, std::uint32_t child) {
      const std::uint32_t family = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, husband, family, 1, 1);
      Fam_AttachSpouse(file, wife, family, 0, 1);
      Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
    };
    couple(2, 3, 1);
    couple(4, 5, 2);
    couple(6, 7, 3);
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

TEST_F(AncViewWindowTest, TheExportedChartNamesEveryAncestor) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  const std::string pdf = Path("tree.pdf");
  ASSERT_NE(SendMessage(State().view_window, kMsgViewExportFile, 0,
                        reinterpret_cast<LPARAM>(pdf.c_str())),
            0)
      << (boxes_.empty() ? "" : boxes_.back());
  std::istringstream words(run("pdftotext '" + pdf + "' - 2>/dev/null"));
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
