// A box tree's layout changed by dragging, as the main frame sees it: while the ancestor or the
// descendant tree has moved boxes not yet kept, the File menu keeps the file where it is; the
// user's reset of the moves ends that, and closing the file first offers the layout as a saved
// view, which the user may refuse (the file stays open) or accept. The books, where saved views
// live, are not built yet: their offer is stood in for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdNew = 100;
constexpr int kCmdOpen = 101;
constexpr unsigned kCaptionCustomized = 1547;

// Three generations: 1 the child, 2 and 3 the parents, 4 to 7 the grandparents.
const char* const kTreeNames[] = {"Ada Vale",  "Ben Vale",  "Cora Holt", "Dan Vale",
                                  "Eve Marsh", "Fred Holt", "Gwen Holt"};

int offers = 0;
int offer_answer = 0;

class TreeLayoutTest : public ViewFrameFixture {
 protected:
  void AddHooks(ShellHooks& hooks) override {
    offers = 0;
    offer_answer = 0;
    hooks.commands.BookView_OfferSave = [](FrameState&, int, bool) {
      ++offers;
      return offer_answer;
    };
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Tree.gvx"), 0);
    OpenFile(Path("Tree.gvx"));
    Undo_Begin(State().current.file, 0);
    AddThreeGenerations(kTreeNames);
  }
  void TearDown() override {
    FrameFixture::TearDown();
    Draw_Term();
  }

  // Shows the tree of the kind for the individual; the ancestor tree as a Custom tree, whose boxes
  // move.
  void Show(int kind, std::uint32_t individual) {
    ShowView(kind);
    if (kind == kViewKindAncestorTree) {
      ViewState* v = View_GetState(State().view_window);
      Style_SetValue(State().current.file, v->styleSet, 0, 0, kStyleKeyTreeType, kAncCustom, 0);
    }
    Frame_SetSelection(frame_, individual, 0);
    SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  }
  // The window point of the centre of the box that shows Ben (2), the tree's second box.
  POINT BenBox(int kind) {
    HWND window = State().view_window;
    RECT box{};
    if (kind == kViewKindAncestorTree) {
      AncTreeState* record = AncTree_State(window);
      box = AncTree_BoxRect(record, AncNode_UpperParent(AncView_Row(record->anc, 1), 1));
    } else {
      const DescLayoutRow* row = DescTreeView_Chart(window);
      box = DescHit_NodeRect(*row, DescHit_NodeOf(*row, 2));
    }
    POINT at{};
    View_LPtoDP(window, ViewPoint{(box.left + box.right) / 2, (box.top + box.bottom) / 2, 0, 1},
                &at);
    return at;
  }
  // Drags Ben's box with the mouse, Ctrl held so that it moves alone.
  void DragBen(int kind) {
    HWND window = State().view_window;
    const POINT at = BenBox(kind);
    const WPARAM keys = MK_LBUTTON | MK_CONTROL;
    SendMessage(window, WM_LBUTTONDOWN, keys, MAKELPARAM(at.x, at.y));
    SendMessage(window, WM_MOUSEMOVE, keys, MAKELPARAM(at.x, at.y));
    SendMessage(window, WM_MOUSEMOVE, keys, MAKELPARAM(at.x + 20, at.y + 15));
    SendMessage(window, WM_MOUSEMOVE, keys, MAKELPARAM(at.x + 40, at.y + 30));
    SendMessage(window, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(at.x + 40, at.y + 30));
    Pump();
  }
  std::string Caption() {
    char text[512] = {};
    GetWindowText(frame_, text, sizeof text);
    return text;
  }
  std::string NewAndOpen() {
    HMENU file_menu = OpenPopup(kPopupFile);
    return ItemState(file_menu, kCmdNew) + ItemState(file_menu, kCmdOpen);
  }
  bool Stored() {
    ViewState* v = View_GetState(State().view_window);
    return BoxPos_Exists(v, v->styleSet, 0) || BoxPos_Exists(v, v->styleSet, 1) ||
           BoxPos_Exists(v, v->styleSet, 2);
  }
};

TEST_F(TreeLayoutTest, MovedBoxesKeepTheFileWhereItIsUntilTheUserResetsThem) {
  // The descendant tree of Dan (4): Dan, Ben, Ada.
  const struct {
    int kind;
    std::uint32_t individual;
  } cases[] = {{kViewKindAncestorTree, 1}, {kViewKindDescendantTree, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Show(c.kind, c.individual);
    EXPECT_EQ(NewAndOpen(), "EE");
    DragBen(c.kind);
    ASSERT_TRUE(Stored()) << "the move is kept in the tree's settings";
    EXPECT_EQ(NewAndOpen(), "GG");
    // Elsewhere the file may be left; back on the tree the change is still there.
    Command(201);
    EXPECT_EQ(NewAndOpen(), "EE");
    Frame_SetSelection(frame_, c.individual, 0);
    Frame_SwitchView(frame_, c.kind, true, false, false, true, false);
    EXPECT_EQ(NewAndOpen(), "GG");
    // The caption says the tree is customized.
    EXPECT_EQ(Caption(), "Tree.gvx (" + std::string(String_Load(kCaptionCustomized)) + ") - " +
                             Gvx_GetAppName());
    // The view's Reset of the moved boxes, confirmed: nothing is left to keep.
    answers_ = {IDOK};
    Command(kViewCmdResetBoxPositions);
    Pump();
    EXPECT_FALSE(Stored());
    EXPECT_EQ(NewAndOpen(), "EE");
    EXPECT_EQ(Caption(), "Tree.gvx - " + std::string(Gvx_GetAppName()));
  }
}

TEST_F(TreeLayoutTest, ClosingTheFileOffersTheChangedLayoutFirst) {
  Show(kViewKindDescendantTree, 4);
  SendMessage(frame_, kMsgFrameCloseFile, 1, 0);  // nothing changed: no offer
  EXPECT_EQ(offers, 0);
  ASSERT_EQ(State().current.file, nullptr);
  OpenFile(Path("Tree.gvx"));
  Show(kViewKindDescendantTree, 4);
  DragBen(kViewKindDescendantTree);
  ASSERT_TRUE(Stored());
  ASSERT_EQ(NewAndOpen(), "GG");
  offer_answer = 0;  // refused: the file stays open with the change
  SendMessage(frame_, kMsgFrameCloseFile, 1, 0);
  EXPECT_EQ(offers, 1);
  ASSERT_NE(State().current.file, nullptr);
  EXPECT_EQ(NewAndOpen(), "GG");
  offer_answer = 1;  // kept as a saved view: the file closes
  SendMessage(frame_, kMsgFrameCloseFile, 1, 0);
  EXPECT_EQ(offers, 2);
  EXPECT_EQ(State().current.file, nullptr);
}

}  // namespace
