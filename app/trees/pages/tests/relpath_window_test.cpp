// The relationship highlight as the user sets it: in the real main frame, the view's Box, Line
// and Border Styles command (310) opens the styles sheet, its Lines page is driven to highlight
// the pair the view's settings hold in a colour picked there, and the tree drawn again shows that
// colour on the connectors of the chain and nowhere else; turned off, on none.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_draw.h"
#include "app/trees/descendant/desc_layout.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/pages/tests/support/tree_window_fixture.h"
#include "app/trees/relpath/relpath.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/property_sheet.h"
#include "platform/win/shapes.h"

namespace {

constexpr int kHighlightBox = 1091;
constexpr int kRelationColorCombo = 1097;
constexpr int kChangeSecond = 1095;
constexpr int kIndexNameBox = 101;  // the Index of Individuals' name box
constexpr COLORREF kBlue = RGB(0, 0, 255);

bool Bluish(COLORREF c) {
  const int r = c & 0xFF;
  const int g = (c >> 8) & 0xFF;
  const int b = (c >> 16) & 0xFF;
  return b > 0x90 && b > r + 0x40 && b > g + 0x40;
}

class RelPathWindowTest : public TreeWindowFixture {
 protected:
  // The pair a former session left in the view's settings, the highlight off.
  void StorePair(std::uint32_t first, std::uint32_t second) {
    ViewState* v = View_GetState(State().view_window);
    Style_SetValue(File(), v->styleSet, 0, 0, kStyleKeyHighlightFirst, first, 0);
    Style_SetValue(File(), v->styleSet, 0, 0, kStyleKeyHighlightSecond, second, 0);
  }

  // 1 and 2 the grandparents with sons 3 and 4; 3 with 5 has 7, 4 with 6 has 8.
  std::vector<std::uint32_t> Cousins() {
    std::vector<std::uint32_t> id;
    for (int sex : {1, 2, 1, 1, 2, 2, 1, 2}) id.push_back(Person(sex));
    const std::uint32_t g = Couple(id[0], id[1]);
    Child(g, id[2]);
    Child(g, id[3]);
    Child(Couple(id[2], id[4]), id[6]);
    Child(Couple(id[3], id[5]), id[7]);
    return id;
  }

  static HWND LinesPage() {
    return reinterpret_cast<HWND>(SendMessage(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
  }

  // Command 310 with the Lines page driven: the steps `first` (the user's other choices on the
  // page), then the highlight box set (or cleared), the colour picked, OK; then the view drawn
  // again.
  void Styles(bool highlight, std::deque<std::function<void()>> first = {}) {
    std::deque<std::function<void()>> steps{
        [] { SendMessage(GetActiveWindow(), PSM_SETCURSEL, 2, 0); }};
    steps.insert(steps.end(), first.begin(), first.end());
    steps.insert(
        steps.end(),
        {
            [highlight] {
              HWND lines = LinesPage();
              CheckDlgButton(lines, kHighlightBox, highlight ? BST_CHECKED : BST_UNCHECKED);
              SendMessage(lines, WM_COMMAND, MAKEWPARAM(kHighlightBox, BN_CLICKED),
                          reinterpret_cast<LPARAM>(GetDlgItem(lines, kHighlightBox)));
              HWND combo = GetDlgItem(lines, kRelationColorCombo);
              const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
              for (LRESULT i = 0; i < count; ++i) {
                if (static_cast<COLORREF>(SendMessage(combo, CB_GETITEMDATA, i, 0)) == kBlue) {
                  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                }
              }
              DialogScript::PressOk();
            },
            DialogScript::Nothing,
        });
    DialogScript script(std::move(steps));
    SendMessage(State().view_window, WM_COMMAND, kViewCmdStyles, 0);
    Pump();
    InvalidateRect(State().view_window, nullptr, TRUE);
    UpdateWindow(State().view_window);
  }

  // Whether the colour shows within a pixel of a logical point of page 1.
  bool BlueAt(std::int32_t x, std::int32_t y) {
    HWND window = State().view_window;
    POINT at{};
    View_LPtoDP(window, ViewPoint{x, y, 0, 1}, &at);
    HDC dc = GetDC(window);
    bool blue = false;
    for (int dy = -1; dy <= 1 && !blue; ++dy) {
      for (int dx = -1; dx <= 1 && !blue; ++dx) blue = Bluish(GetPixel(dc, at.x + dx, at.y + dy));
    }
    ReleaseDC(window, dc);
    return blue;
  }
};

TEST_F(RelPathWindowTest, TheAncestorTreeDrawsTheChainBetweenTheGrandparentsOfBothSides) {
  // 1 the child; 2 and 3 the parents; 4, 5 the father's and 6, 7 the mother's parents.
  std::vector<std::uint32_t> id;
  for (int sex : {1, 1, 2, 1, 2, 1, 2}) id.push_back(Person(sex));
  Child(Couple(id[1], id[2]), id[0]);
  Child(Couple(id[3], id[4]), id[1]);
  Child(Couple(id[5], id[6]), id[2]);
  ShowView(kViewKindAncestorTree);
  StorePair(id[3], id[6]);
  const auto connectors = [&] {
    // Each connector's last stretch, into its parent's box, and whether both boxes are marked.
    std::vector<std::pair<bool, bool>> out;  // marked, blue
    const AncTreeState* record = AncTree_State(State().view_window);
    const AncLayoutRow* row = AncView_Row(record->anc, 1);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      for (const std::uint32_t p : {AncNode_UpperParent(row, n), AncNode_LowerParent(row, n)}) {
        if (p == 0) continue;
        const RECT child = AncTree_BoxRect(record, n);
        const RECT parent = AncTree_BoxRect(record, p);
        // The stretch the connector has alone: into the parent's side when the parent's column
        // starts right of the box, else the drop beside the parent's column.
        const std::int32_t y1 = (parent.top + parent.bottom) / 2;
        const bool across = parent.left > child.right;
        const std::int32_t bend =
            across ? (child.right + parent.left) / 2 : std::max(child.left, parent.left - 120);
        const std::int32_t y0 = p == AncNode_UpperParent(row, n) ? child.top : child.bottom;
        const bool marked =
            (row->boxes[n].flags & row->boxes[p].flags & kAncBoxRelationshipMark) != 0;
        out.push_back(
            {marked, across ? BlueAt((bend + parent.left) / 2, y1) : BlueAt(bend, (y0 + y1) / 2)});
      }
    }
    return out;
  };
  Styles(true);
  int lit = 0;
  for (const auto& [marked, blue] : connectors()) {
    EXPECT_EQ(blue, marked);
    lit += marked ? 1 : 0;
  }
  // 4 - 2 - 1 - 3 - 7: four connectors.
  EXPECT_EQ(lit, 4);
  Styles(false);
  for (const auto& [marked, blue] : connectors()) {
    EXPECT_FALSE(marked);
    EXPECT_FALSE(blue);
  }
}

TEST_F(RelPathWindowTest, TheDescendantTreeDrawsTheChainBetweenTwoCousins) {
  const std::vector<std::uint32_t> id = Cousins();
  ShowView(kViewKindDescendantTree);
  StorePair(id[6], id[7]);
  const auto segments = [&] {
    std::vector<std::pair<bool, bool>> out;  // marked, blue
    const DescLayoutRow* row = DescTreeView_Chart(State().view_window);
    const std::vector<DescSegment> all = DescDraw_Connectors(*row);
    const auto on_lit = [&](std::int32_t x, std::int32_t y) {
      for (const DescSegment& s : all) {
        if (s.highlight && std::min(s.x1, s.x2) - 24 <= x && x <= std::max(s.x1, s.x2) + 24 &&
            std::min(s.y1, s.y2) - 24 <= y && y <= std::max(s.y1, s.y2) + 24) {
          return true;
        }
      }
      return false;
    };
    for (const DescSegment& s : all) {
      const std::int32_t x = (s.x1 + s.x2) / 2;
      const std::int32_t y = (s.y1 + s.y2) / 2;
      // An unmarked line under a marked one (the bus) is covered where they meet.
      if (!s.highlight && on_lit(x, y)) continue;
      out.push_back({s.highlight, BlueAt(x, y)});
    }
    return out;
  };
  Styles(true);
  int lit = 0;
  for (const auto& [marked, blue] : segments()) {
    EXPECT_EQ(blue, marked);
    lit += marked ? 1 : 0;
  }
  // 7 - 5 - 3 - 2 - 4 - 6 - 8: a riser and a drop for each child, two marriage lines a couple.
  EXPECT_GE(lit, 10);
  Styles(false);
  for (const auto& [marked, blue] : segments()) {
    EXPECT_FALSE(marked);
    EXPECT_FALSE(blue);
  }
}

// The second individual chosen on the Lines page through Change..., in the Index of the people
// the chart shows, as the user picks a cousin there: the Index lists them, the choice is kept,
// and the chart keeps its root and shows the chain.
TEST_F(RelPathWindowTest, TheSecondIndividualIsPickedInTheIndexOfThePeopleTheChartShows) {
  const std::vector<std::uint32_t> id = Cousins();
  ShowView(kViewKindDescendantTree);
  StorePair(id[6], id[0]);
  const std::uint32_t root = State().current.current_ind;
  const std::string cousin = "Holt, " + Given(id[7]);
  Styles(true, {
                   [] {
                     HWND lines = LinesPage();
                     PostMessage(lines, WM_COMMAND, MAKEWPARAM(kChangeSecond, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(lines, kChangeSecond)));
                   },
                   [cousin] {
                     HWND index = GetActiveWindow();
                     ASSERT_NE(GetDlgItem(index, kIndexNameBox), nullptr);
                     SetDlgItemText(index, kIndexNameBox, cousin.c_str());
                     DialogScript::PressOk();
                   },
               });
  ViewState* v = View_GetState(State().view_window);
  EXPECT_EQ(Style_GetValue(File(), v->styleSet, 0, 0, kStyleKeyHighlightSecond), id[7]);
  EXPECT_EQ(State().current.current_ind, root);
  // 7 - 5 - 3 - 2 - 4 - 6 - 8: a riser and a drop for each child, two marriage lines a couple.
  int lit = 0;
  for (const DescSegment& segment : DescDraw_Connectors(*DescTreeView_Chart(State().view_window))) {
    lit += segment.highlight ? 1 : 0;
  }
  EXPECT_GE(lit, 10);
}

}  // namespace
