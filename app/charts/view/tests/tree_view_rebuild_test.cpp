// The rebuild of the tree-chart view on the user's road: an all-in-one tree refused as too large
// is built again with fewer generations, under the wait cursor and the progress box, whose Cancel
// ends the rebuild quietly; the hourglass fan takes the arrangement of the smaller area; Edit >
// Copy puts the chart's names on the clipboard as a picture.
#include <cmath>
#include <string>
#include <vector>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/view/tests/tree_view_fixture.h"
#include "app/charts/view/tree_boxes.h"
#include "app/records/fact_display.h"
#include "app/records/ind_record.h"
#include "app/store/transaction.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/clipboard.h"
#include "platform/win/cursor.h"
#include "platform/win/global_memory.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/tests/support/drawing_support.h"
#include "wrapper/tests/support/progress_cancel.h"
#include "wrapper/wait_box.h"

namespace {

class TreeViewRebuildTest : public TreeViewTest {
 protected:
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    TreeViewTest::TearDown();
  }
  std::string Name(std::uint32_t id) {
    const char* text = Ind_FormatName(file_, id, 0, 0, 0, 0);
    return text != nullptr ? text : "";
  }
  // The texts the copied picture writes.
  static std::string PictureText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_METAFILEPICT)) {
      const auto g = static_cast<HGLOBAL>(h);
      const METAFILEPICT picture = *static_cast<const METAFILEPICT*>(GlobalLock(g));
      GlobalUnlock(g);
      for (const Recorded& call : recorded_calls(picture.hMF, kRecExtTextOut)) {
        text += recorded_text(call) + "|";
      }
    }
    CloseClipboard();
    return text;
  }
};

// More than 10,000 boxes in all generations: the user refuses the size question and the tree is
// built again with at most four generations each way and all generations off, under the wait
// cursor, asked once.
TEST_F(TreeViewRebuildTest, ARefusedAllInOneTreeIsBuiltAgainWithFewerGenerations) {
  // Four generations of only children below a man, then 100 children with 100 children each.
  std::uint32_t top = Person("Abel Line");
  for (int g = 0; g < 4; ++g) {
    const std::uint32_t child = Person("Line" + std::to_string(g) + " Line");
    Couple(top, 0, {child});
    top = child;
  }
  const std::uint32_t wide = Couple(top, 0, {});
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t child = Fam_NewIndividual(file_, 1);
    Ind_AddToParents(file_, child, wide, kParentLinkNatural, 0, 0);
    const std::uint32_t family = Couple(child, 0, {});
    for (int k = 0; k < 100; ++k) {
      Ind_AddToParents(file_, Fam_NewIndividual(file_, 1), family, kParentLinkNatural, 0, 0);
    }
  }
  const std::uint32_t root = ids_["Abel Line"];
  // The tree shown small first; then the user asks for every generation and the view rebuilds.
  Set(kSetAllInOne, kStyleKeyAncestors, 1);
  Set(kSetAllInOne, kStyleKeyDescendants, 1);
  Set(kSetAllInOne, kStyleKeyShowAll, 0);
  TreeViewState* tv = Show(kCmdAllInOne, root);
  ASSERT_NE(tv, nullptr);
  ASSERT_TRUE(told_.empty());
  Set(kSetAllInOne, kStyleKeyAncestors, 9);
  Set(kSetAllInOne, kStyleKeyDescendants, 9);
  Set(kSetAllInOne, kStyleKeyShowAll, 1);
  DB_Commit(file_);
  const int cursors = Cursor_GetStackPtr();
  HCURSOR under = nullptr;
  int ranges_open = 0;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    told_.push_back(text != nullptr ? text : "");
    // The message box shows the arrow over the wait cursor the rebuild set.
    HCURSOR arrow = Cursor_Restore();
    under = GetCursor();
    Cursor_Set(arrow);
    ranges_open = WaitBox_ActiveRanges();
    return IDCANCEL;
  });
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("10001 boxes"), std::string::npos) << told_[0];
  EXPECT_EQ(under, Cursor_Load(nullptr, IDC_WAIT));
  EXPECT_GE(ranges_open, 1) << "the build runs inside the progress box";
  EXPECT_EQ(Get(kSetAllInOne, kStyleKeyAncestors), 4u);
  EXPECT_EQ(Get(kSetAllInOne, kStyleKeyDescendants), 4u);
  EXPECT_EQ(Get(kSetAllInOne, kStyleKeyShowAll), 0u);
  ASSERT_NE(tv->aioLayout, nullptr);
  EXPECT_FALSE(tv->chart->Refused());
  // The root and four generations below him: the wide families are out of the window.
  EXPECT_LT(tv->chart->TotalNodes(), 100u);
  EXPECT_EQ(Cursor_GetStackPtr(), cursors);
  EXPECT_NE(GetCursor(), Cursor_Load(nullptr, IDC_WAIT));
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
}

// Cancel in the progress box while the all-in-one tree is built: the user is asked, the view
// shows nothing, no range stays open, no error is left and the cursor is back; the next rebuild
// shows the tree.
TEST_F(TreeViewRebuildTest, CancelInTheProgressBoxEndsTheAllInOneBuildQuietly) {
  // Enough people for the build to report its progress.
  const std::uint32_t root = SmallFamily();
  const std::uint32_t family = Couple(ids_["Tobias Root"], Person("Tina Vale", 2), {});
  for (int i = 0; i < 300; ++i) {
    Ind_AddToParents(file_, Fam_NewIndividual(file_, 1), family, kParentLinkNatural, 0, 0);
  }
  TreeViewState* tv = Show(kCmdAllInOne, root);
  ASSERT_NE(tv, nullptr);
  ASSERT_NE(tv->aioLayout, nullptr);
  const int cursors = Cursor_GetStackPtr();
  told_.clear();
  replies_ = {IDYES};
  {
    PendingProgressCancel cancel;
    ASSERT_TRUE(cancel.Armed());
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  }
  EXPECT_EQ(told_.size(), 1u) << "the user was not asked whether to stop";
  EXPECT_EQ(tv->aioLayout, nullptr);
  EXPECT_EQ(tv->chart, nullptr);
  EXPECT_EQ(Selected(), 0u);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(Cursor_GetStackPtr(), cursors);
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  ASSERT_NE(tv->aioLayout, nullptr);
  EXPECT_TRUE(tv->aioLayout->LaidOut());
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
}

// Arrangement 2 of the hourglass fan keeps whichever of (ancestors over three quarters of a turn,
// descendants a quarter) and the reverse has the smaller bounds; on equal areas, the second.
TEST_F(TreeViewRebuildTest, TheHourglassFanTakesTheArrangementOfTheSmallerArea) {
  // Many ancestors and no descendants; many descendants and no ancestors; a person alone.
  const std::uint32_t up = Pedigree("Up", 5);
  const std::uint32_t down = Person("Adam Down");
  std::vector<std::uint32_t> row = {down};
  for (int g = 0; g < 3; ++g) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t parent : row) {
      std::vector<std::uint32_t> kids;
      for (int k = 0; k < 3; ++k) kids.push_back(Person("Kid" + std::to_string(parent * 3 + k)));
      Couple(parent, Person("Wife" + std::to_string(parent), 2), {kids[0], kids[1], kids[2]});
      next.insert(next.end(), kids.begin(), kids.end());
    }
    row = next;
  }
  const std::uint32_t alone = Person("Lone Person");
  Set(kSetFanHourglass, kStyleKeyTreeType, 1);
  Set(kSetFanHourglass, kStyleKeyAncestors, 5);
  Set(kSetFanHourglass, kStyleKeyDescendants, 4);
  Set(kSetFanHourglass, kStyleKeyFanShape, 2);
  const double quarter = Fan_Pi / 2;
  std::vector<double> chosen;
  for (std::uint32_t root : {up, down, alone}) {
    SCOPED_TRACE(Name(root));
    TreeViewState* tv = Show(kCmdHourglassFan, root);
    ASSERT_NE(tv, nullptr);
    auto* pair = dynamic_cast<HrgFanShape*>(tv->shape);
    ASSERT_NE(pair, nullptr);
    // Both arrangements built again on the view's own layout and boxes.
    RECT area[2];
    const double ups[2] = {3 * quarter, quarter};
    for (int i = 0; i < 2; ++i) {
      HrgFanShape shape(0.0, ups[i], tv->fanLayout->AncestorGenerations(), 0.0,
                        4 * quarter - ups[i], tv->fanLayout->DescendantGenerations(), kFanRingGap,
                        kFanItemGap);
      shape.Build(file_, tv->head.styleSet, tv->fanLayout, tv->fanBoxes, 0);
      area[i] = shape.GetBounds();
    }
    const bool first_smaller = TreeView_AreaSmaller(area[1], area[0]);
    const double want = first_smaller ? ups[0] : ups[1];
    EXPECT_NEAR(pair->Ancestors().endAngle, want, 1e-9);
    EXPECT_NEAR(pair->Descendants().endAngle, 4 * quarter - want, 1e-9);
    chosen.push_back(pair->Ancestors().endAngle);
    if (root == alone) {
      EXPECT_FALSE(TreeView_AreaSmaller(area[0], area[1]) || first_smaller);
    }
  }
  EXPECT_NE(chosen[0], chosen[1]) << "both families should not take the same arrangement";
}

// Edit > Copy of each chart puts a picture on the clipboard that writes every shown name.
TEST_F(TreeViewRebuildTest, EditCopyPutsTheChartsNamesOnTheClipboard) {
  const std::uint32_t root = SmallFamily();
  for (int set : {kSetFanAncestor, kSetFanDescendant, kSetFanHourglass}) {
    Set(set, kStyleKeyTreeType, 1);
  }
  Set(kSetFanHourglass, kStyleKeyAncestors, 3);
  Set(kSetFanHourglass, kStyleKeyDescendants, 3);
  const struct {
    int command;
    std::vector<const char*> names;
  } cases[] = {
      {kCmdAncestorFan, {"Walter", "Francis", "Mary", "George", "Helen"}},
      {kCmdDescendantFan, {"Walter", "Wilma", "Samuel", "Sara", "Tobias"}},
      {kCmdHourglassFan, {"Walter", "Francis", "Samuel"}},
      {kCmdAllInOne, {"Walter", "Grace", "Henry", "Wilma", "Tobias"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_NE(Show(c.command, root), nullptr);
    ASSERT_TRUE(Choose(kViewCmdCopy));
    Pump();
    const std::string text = PictureText();
    for (const char* name : c.names) {
      EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
    }
  }
}

}  // namespace
