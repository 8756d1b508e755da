// Edit > Copy in the descendant tree: the text on the clipboard holds every box's lines, each
// generation one tab deeper than its parents', and the picture beside it.
#include "app/trees/descendant/desc_copy_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_frame.h"
#include "platform/win/clipboard.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/tests/support/clipboard_text.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

namespace {

class DescCopyTextTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override { DescTreeView_Register(); }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    // Adam and Eve with their sons Cain and Abel; Cain, married to Ada, has Enoch.
    MakeFile(Path("Desc.gvx"), 2);
    OpenFile(Path("Desc.gvx"));
    AddAdamsFamily();
  }
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    FrameFixture::TearDown();
    DescTreeView_Unregister();
    Draw_Term();
    ErrorClear();
  }

  // The tabs before the line that starts with `name` (-1 when there is none).
  static int DepthOf(const std::string& text, const std::string& name) {
    const std::string lines = "\n" + text;
    for (int depth = 0; depth < 8; ++depth) {
      if (lines.find("\n" + std::string(static_cast<std::size_t>(depth), '\t') + name + "\r\n") !=
          std::string::npos) {
        return depth;
      }
    }
    return -1;
  }
};

TEST_F(DescCopyTextTest, CopyPutsEveryBoxOnTheClipboardByGeneration) {
  ShowView(kViewKindDescendantTree);
  HWND view = State().view_window;
  ASSERT_NE(DescTreeView_Record(view), nullptr);
  SendMessage(view, WM_COMMAND, kViewCmdCopy, 0);
  const std::string text = ClipboardText();
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  // The root couple at the top, their sons and Cain's wife a level down, the grandson below.
  const struct {
    const char* name;
    int depth;
  } expected[] = {{"Adam Lee", 0}, {"Eve Lee", 0},  {"Cain Lee", 1},
                  {"Ada Ray", 1},  {"Abel Lee", 1}, {"Enoch Lee", 2}};
  for (const auto& e : expected) {
    EXPECT_EQ(DepthOf(text, e.name), e.depth) << e.name << " in\n" << text;
  }
  EXPECT_LT(text.find("Adam Lee"), text.find("Enoch Lee"));
  // Asked directly, the view answers the same text.
  HGLOBAL direct = DescTreeView_CopyText(view);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(direct))), text);
  GlobalUnlock(direct);
  GlobalFree(direct);
}

}  // namespace
