// Edit > Copy in the ancestor tree: the picture on the clipboard writes every line the boxes show
// on the screen, and the text is the tree as an outline, the father's line before the mother's.
#include "app/trees/ancestor/anc_copy_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/ancestor/tests/support/anc_screen_lines.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_frame.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/global_memory.h"
#include "platform/win/message_queue.h"
#include "platform/win/metafile.h"
#include "platform/win/paint.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/tests/support/clipboard_text.h"
#include "platform/win/window.h"
#include "wrapper/date_packed.h"
#include "wrapper/g32.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

// Three generations, each with a birth and a death: 1 the child, 2 and 3 the parents, 4 to 7
// the grandparents.
const char* const kNames[] = {"Ada Vale",  "Ben Vale",  "Cora Holt", "Dan Vale",
                              "Eve Marsh", "Fred Holt", "Gwen Holt"};

class AncCopyTextTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override { ASSERT_TRUE(AncTree_Register()); }

  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Tree.gvx"), 0);
    OpenFile(Path("Tree.gvx"));
    FamilyFile* file = State().current.file;
    for (int i = 0; i < 7; ++i) {
      const std::uint32_t id = Fam_NewIndividual(file, i == 0 || i % 2 == 1 ? 1 : 2);
      StoredName name;
      Name_Parse(&name, kNames[i]);
      Ind_SetName(file, id, IND_NAME, name.bytes);
      Ind_SetFactDate(file, id, IND_DATE_0,
                      date_low(DateSet(1900 - 25 * (i / 2), 4, 12, kDateExact)), 0);
      Ind_SetFactDate(file, id, IND_DATE_1, date_low(DateSet(1970 - 3 * i, 11, 2, kDateExact)), 0);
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
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    FrameFixture::TearDown();
    AncTree_Unregister();
    Draw_Term();
  }

  AncTreeState* Show() {
    ShowView(kViewKindAncestorTree);
    return AncTree_State(State().view_window);
  }

  static std::vector<std::string> ScreenLines(AncTreeState* record) {
    std::vector<std::string> lines;
    for (const AncScreenLine& line : AncScreenLines(record)) lines.push_back(line.text);
    return lines;
  }

  // The texts the copied picture writes, and the copied text.
  static std::vector<std::string> PictureTexts() {
    std::vector<std::string> texts;
    if (!OpenClipboard(nullptr)) return texts;
    if (HANDLE h = GetClipboardData(CF_METAFILEPICT)) {
      const auto g = static_cast<HGLOBAL>(h);
      const METAFILEPICT picture = *static_cast<const METAFILEPICT*>(GlobalLock(g));
      GlobalUnlock(g);
      for (const Recorded& call : recorded_calls(picture.hMF, kRecExtTextOut)) {
        texts.push_back(recorded_text(call));
      }
    }
    CloseClipboard();
    return texts;
  }
};

TEST_F(AncCopyTextTest, ThePictureWritesEveryLineTheBoxesShowOnTheScreen) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  HWND view = State().view_window;
  for (const int zoom : {100, 50}) {
    SCOPED_TRACE(testing::Message() << "zoom " << zoom);
    View_ApplyZoom(&record->head, static_cast<std::uint16_t>(zoom));
    UpdateWindow(view);
    const std::vector<std::string> screen = ScreenLines(record);
    ASSERT_GE(screen.size(), 21u) << "a name, a birth and a death in each of the 7 boxes";
    SendMessage(view, WM_COMMAND, kViewCmdCopy, 0);
    std::vector<std::string> picture = PictureTexts();
    for (const std::string& line : screen) {
      const auto found = std::find(picture.begin(), picture.end(), line);
      EXPECT_NE(found, picture.end()) << "the picture lacks \"" << line << "\"";
      if (found != picture.end()) picture.erase(found);
    }
  }
}

TEST_F(AncCopyTextTest, TheTextIsTheTreeAsAnOutline) {
  AncTreeState* record = Show();
  ASSERT_NE(record, nullptr);
  SendMessage(State().view_window, WM_COMMAND, kViewCmdCopy, 0);
  const std::string text = ClipboardText();
  // Each name at its generation's depth, a person's father's line before the mother's; the
  // box's next line (the birth) at the same depth.
  const struct {
    const char* name;
    const char* indent;
  } order[] = {{"Ada Vale", ""},      {"Ben Vale", "\t"},  {"Dan Vale", "\t\t"},
               {"Eve Marsh", "\t\t"}, {"Cora Holt", "\t"}, {"Fred Holt", "\t\t"},
               {"Gwen Holt", "\t\t"}};
  const std::string lines = "\n" + text;
  std::size_t at = 0;
  for (const auto& o : order) {
    SCOPED_TRACE(o.name);
    const std::string head = std::string("\n") + o.indent + o.name + "\r\n";
    const std::size_t found = lines.find(head, at);
    ASSERT_NE(found, std::string::npos) << text;
    const std::size_t next = found + head.size();
    EXPECT_EQ(lines.substr(next, std::strlen(o.indent)), o.indent);
    EXPECT_NE(lines[next + std::strlen(o.indent)], '\t');
    at = next;
  }
  EXPECT_NE(text.find("1900"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
  // The same text when asked directly, as other callers ask.
  HGLOBAL direct = AncTree_CopyText(record);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(direct))), text);
  GlobalUnlock(direct);
  GlobalFree(direct);
}

}  // namespace
