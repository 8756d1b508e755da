// The source index run modally over a family file of forty master sources, and through the
// citation dialog's Find Master Source: type-ahead, the keys at the ends of the list, Escape, a
// start source, a list shorter than the window and a file without sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/names/master_source.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/citations/tests/support/source_fixture.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"

namespace source_test {
namespace {

// The request is a member, so steps can read its rows and window handles while the index is open,
// and the test can read the picked source after it has closed.
class SourceIndexTest : public SourceFixture {
 protected:
  // Sources "Title 00" to "Title <count - 1>".
  void OpenSources(int count) {
    // Two-digit numbers make title order equal number order for up to 100 sources, so the source
    // at position 7 is "Title 07".
    OpenCouple([&] {
      for (int i = 0; i < count; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "Title %02d", i);
        Source(title);
      }
    });
  }
  int Index(std::vector<std::function<void()>> steps, std::uint32_t start = 0) {
    SrcNdx_InitRequest(&req_, frame_, File(), start);
    // A value the checks don't expect, so a box that never ran can't pass for a cancel (0) or a
    // pick (1).
    int result = -1;
    RunScript(std::move(steps), [&] { result = SrcNdx_Box(&req_); });
    return result;
  }
  // Sends a key to the control with the focus. The message goes straight to its window procedure
  // and does not pass through the dialog loop's key handling.
  void Key(UINT key, bool ctrl = false) {
    BYTE state[256] = {};
    // The high bit marks a key as held down, which is how a handler that asks for the key state
    // sees Ctrl.
    if (ctrl) state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    // Taken once, because the key may move the focus. The release must go to the window that got
    // the press.
    HWND focus = GetFocus();
    SendMessage(focus, WM_KEYDOWN, key, 1);
    SendMessage(focus, WM_KEYUP, key, 0xC0000001);
    BYTE none[256] = {};
    // Without this reset Ctrl would still count as held for the keys that follow.
    SetKeyboardState(none);
  }
  // selRow counts from the top of the window, so the two are added for the position in the whole
  // list: top 20 and row 9 give position 29.
  std::string SelectedTitle() { return Title(MasterSource_At(File(), req_.top + req_.selRow)); }
  SrcNdxRequest req_{};
};

// Called without a script, since no window opens and steps would have nothing to act on. The
// result is 0, as for a cancel.
TEST_F(SourceIndexTest, AFileWithoutSourcesShowsNothing) {
  OpenCouple();
  SrcNdx_InitRequest(&req_, frame_, File(), 0);
  EXPECT_EQ(SrcNdx_Box(&req_), 0);
  EXPECT_EQ(req_.hwndDialog, nullptr);
}

TEST_F(SourceIndexTest, TypeAheadAndKeysMoveTheSelection) {
  OpenSources(40);
  std::string typed, beyond, after_down, at_end, after_page_down;
  std::uint32_t visible = 0;
  const int result = Index({[&] {
                              visible = req_.visible;
                              // Type-ahead ignores case and goes to the first title that begins
                              // so, "Title 20". The "zzz" after it matches nothing and must leave
                              // the selection there.
                              Put(kSrcNdxTitleBox, "title 2");
                              typed = SelectedTitle();
                              Put(kSrcNdxTitleBox, "zzz");
                              beyond = SelectedTitle();
                              SetFocus(req_.hwndList);
                              // Down moves on from the match, from 20 to 21, and also empties the
                              // title box.
                              Key(VK_DOWN);
                              after_down = SelectedTitle();
                              EXPECT_EQ(TextOf(kSrcNdxTitleBox), "");
                              Key(VK_END, true);
                              at_end = SelectedTitle();
                              // Down and Page Down at the last source must both stay on "Title
                              // 39".
                              Key(VK_DOWN);
                              Key(VK_NEXT);
                              after_page_down = SelectedTitle();
                              Key(VK_HOME, true);
                              // The next step's message was posted before this step ran. The empty
                              // step takes it; with no step left, that message would fail the test
                              // if it found the index still open.
                              Key(VK_RETURN);
                            },
                            [] {}});
  EXPECT_EQ(result, 1);
  // The list must be longer than the window, or the moves above would not scroll it.
  ASSERT_GT(visible, 2u);
  ASSERT_LT(visible, 40u);
  EXPECT_EQ(typed, "Title 20");
  EXPECT_EQ(beyond, "Title 20");
  EXPECT_EQ(after_down, "Title 21");
  EXPECT_EQ(at_end, "Title 39");
  EXPECT_EQ(after_page_down, "Title 39");
  EXPECT_EQ(Title(req_.selected), "Title 00");
}

TEST_F(SourceIndexTest, EscapeClearsTheTitleFirstAndAStartSourceIsSelected) {
  OpenSources(40);
  const std::uint32_t start = MasterSource_At(File(), 30);
  std::string selected, box_after_escape;
  bool scroll_on = false;
  const int result = Index({[&] {
                              selected = SelectedTitle();
                              scroll_on = IsWindowEnabled(req_.hwndScroll) != 0;
                              Put(kSrcNdxTitleBox, "Title 1");
                              // Put left the focus in the title box, so Escape goes there. With
                              // text in the box it clears the text and the index stays open; the
                              // second Escape finds the box empty and closes the index with 0.
                              Key(VK_ESCAPE);
                              box_after_escape = TextOf(kSrcNdxTitleBox);
                              EXPECT_NE(Top(), nullptr);
                              Key(VK_ESCAPE);
                            },
                            [] {}},
                           start);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(selected, "Title 30");
  EXPECT_TRUE(scroll_on);
  EXPECT_EQ(box_after_escape, "");
}

TEST_F(SourceIndexTest, AShortListShowsOnlyItsRowsWithoutAScrollBar) {
  OpenSources(3);
  std::uint32_t visible = 0;
  bool scroll_on = true;
  Index({[&] {
           visible = req_.visible;
           scroll_on = IsWindowEnabled(req_.hwndScroll) != 0;
           // A click on the last row picks it; a double click is OK.
           const LPARAM at = MAKELPARAM(5, 2 * req_.rowHeight + 2);
           SendMessage(req_.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
           SendMessage(req_.hwndList, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
         },
         [] {}});
  EXPECT_EQ(visible, 3u);
  EXPECT_FALSE(scroll_on);
  EXPECT_EQ(Title(req_.selected), "Title 02");
}

TEST_F(SourceIndexTest, TheCitationDialogsFindTakesThePickedSource) {
  OpenSources(5);
  std::string title, focused_page;
  CiteBirth({[&] {
               // With the title empty the index opens on the first source, so one Down picks
               // "Title 01".
               Put(kSrcTitle, "");
               Press(kSrcFind);
             },
             [&] {
               // The source index, on top of the citation dialog.
               SetFocus(GetDlgItem(Top(), kSrcNdxList));
               SendMessage(GetDlgItem(Top(), kSrcNdxList), WM_KEYDOWN, VK_DOWN, 1);
               SendMessage(Top(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
             },
             [&] {
               title = TextOf(kSrcTitle);
               // Noted before the Put below, which itself moves the focus to the page.
               focused_page = GetFocus() == Ctl(kSrcPage) ? "page" : "elsewhere";
               Put(kSrcPage, "p. 3");
               Press(IDOK);
             }});
  EXPECT_EQ(title, "Title 01");
  EXPECT_EQ(focused_page, "page");
  ASSERT_EQ(Count(1), 1u);
  EXPECT_EQ(Read(1, 1).title, "Title 01");
}

}  // namespace
}  // namespace source_test
