// Edit controls driven by typing, keys, the mouse, the clipboard and messages: the text, the
// selection, undo, limits, styles that filter what is typed, lines of multi-line edits, and the
// notifications the parent hears in their order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/caret.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives edit windows through the fixture's parent window and reads their state back by message,
// so a test sees what an application would see. Edit creates a control; Focused also gives it the
// focus and empties the log, so later checks see only what the test itself caused. Type and Key
// take no window: the edit under test must have the focus before they are called. The message log
// and the clipboard are shared by the windows of a test, so tests clear the log or put known text
// on the clipboard just before the step they check.
class EditTest : public ControlTest {
 protected:
  // Edits made here share the corner (10, 10) and get a border on top of the given style. A test
  // that needs several at once passes different ids, since the default is 5 for each.
  HWND Edit(DWORD style, const char* text = "", int w = 150, int h = 22, int id = 5) {
    HWND e = Control("edit", text, style | WS_BORDER, 10, 10, w, h, id);
    return e;
  }
  HWND Focused(DWORD style, const char* text = "", int w = 150, int h = 22) {
    HWND e = Edit(style, text, w, h);
    SetFocus(e);
    // The pump must come before the clear: messages from taking the focus, EN_SETFOCUS among them,
    // would otherwise end up in the list a test compares exactly.
    Pump();
    message_log().Clear();
    return e;
  }
  static std::string Text(HWND e) {
    char buffer[512] = {};
    // GetWindowText cuts the text to the buffer, so at most 511 characters and the terminator come
    // back.
    GetWindowText(e, buffer, sizeof buffer);
    return buffer;
  }
  static std::pair<int, int> Sel(HWND e) {
    DWORD start = 0, end = 0;
    // EM_GETSEL fills in the lower position first whatever the direction of the selection, so a
    // pair such as (6, 11) does not tell which end the caret is on.
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
  }
  static void PutOnClipboard(const char* text) {
    OpenClipboard(nullptr);
    EmptyClipboard();
    // CF_TEXT data ends in a null, hence one byte more than the length, both here and in the copy.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(g), text, std::strlen(text) + 1);
    GlobalUnlock(g);
    // A successful SetClipboardData hands the memory to the system, so it is unlocked before this
    // and not freed afterwards.
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
  }
  static std::string ClipboardText() {
    std::string out;
    OpenClipboard(nullptr);
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      // The handle still belongs to the clipboard: the text is copied into a string while locked,
      // and the handle is never freed here. With no text on the clipboard the result is an empty
      // string.
      out = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)));
      GlobalUnlock(static_cast<HGLOBAL>(h));
    }
    CloseClipboard();
    return out;
  }
};

TEST_F(EditTest, TypingInsertsAndTellsUpdateThenChangeForEachCharacter) {
  HWND e = Edit(ES_AUTOHSCROLL);
  SetFocus(e);
  Pump();
  EXPECT_THAT(Codes(e), ElementsAre(EN_SETFOCUS));
  message_log().Clear();
  Type("Hi");
  EXPECT_EQ(Text(e), "Hi");
  EXPECT_EQ(Sel(e), std::make_pair(2, 2));
  // Two characters give two full pairs; the edit may not merge them into one notification for the
  // run.
  EXPECT_THAT(Codes(e), ElementsAre(EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE));
  EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
  EXPECT_TRUE(caret_showing());
  POINT caret;
  GetCaretPos(&caret);
  // Position 2 is the place after the last character, where the next one would go. The low word is
  // cast to SHORT because a client coordinate can be negative when the text is scrolled.
  EXPECT_EQ(caret.x, static_cast<SHORT>(LOWORD(SendMessage(e, EM_POSFROMCHAR, 2, 0))));
  message_log().Clear();
  HWND other = Edit(0, "", 50, 22, 6);
  SetFocus(other);
  EXPECT_THAT(Codes(e), ElementsAre(EN_KILLFOCUS));
}

TEST_F(EditTest, KeysMoveAndSelectAndTypingReplacesTheSelection) {
  HWND e = Focused(ES_AUTOHSCROLL, "alpha beta gamma");
  SendMessage(e, EM_SETSEL, 0, 0);
  Key(VK_END);
  EXPECT_EQ(Sel(e), std::make_pair(16, 16));
  // In "alpha beta gamma" the words start at 0, 6 and 11, so from 16 this lands on 11.
  Key(VK_LEFT, false, true);  // Ctrl+Left: the start of the word
  EXPECT_EQ(Sel(e), std::make_pair(11, 11));
  Key(VK_LEFT, true, true);  // Ctrl+Shift+Left extends over "beta "
  EXPECT_EQ(Sel(e), std::make_pair(6, 11));
  // The anchor stays at 11 and the caret is at 6, so moving right shrinks the selection from its
  // left end to (7, 11).
  Key(VK_RIGHT, true);  // Shift+Right takes one back
  EXPECT_EQ(Sel(e), std::make_pair(7, 11));
  // Positions 7 to 11 hold "eta "; the X replaces them and leaves the caret at 8, which is why
  // Shift+Home next gives (0, 8).
  Type("X");
  EXPECT_EQ(Text(e), "alpha bXgamma");
  Key(VK_HOME, true);
  EXPECT_EQ(Sel(e), std::make_pair(0, 8));
  Key(VK_DELETE);
  EXPECT_EQ(Text(e), "gamma");
  // Deleting the selection left the caret at 0, where Backspace has nothing to remove; one step
  // right lets it take the "g".
  Key(VK_RIGHT);
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "amma");
  // Left with a selection goes to its start.
  SendMessage(e, EM_SETSEL, 1, 3);
  Key(VK_LEFT);
  EXPECT_EQ(Sel(e), std::make_pair(1, 1));
  // EM_SETSEL -1 drops the selection; 0, -1 selects everything.
  SendMessage(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(Sel(e), std::make_pair(0, 4));
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  // The caret stays at the end of the dropped selection, 4, and does not go back to 0.
  EXPECT_EQ(Sel(e), std::make_pair(4, 4));
}

TEST_F(EditTest, UndoTakesBackTheTypedWordAndThenRedoesIt) {
  HWND e = Focused(ES_AUTOHSCROLL, "x");
  SendMessage(e, EM_SETSEL, 1, 1);
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
  Type(" yes");
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), TRUE);
  message_log().Clear();
  // The four typed characters form one undo step, so a single Ctrl+Z goes from "x yes" back to
  // "x".
  Key('Z', false, true);  // Ctrl+Z
  EXPECT_EQ(Text(e), "x");
  EXPECT_THAT(Codes(e), ElementsAre(EN_UPDATE, EN_CHANGE));
  // There is one level of undo, and undoing swaps the step with its reverse, so a second undo puts
  // the word back.
  EXPECT_EQ(SendMessage(e, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(Text(e), "x yes");
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_EQ(SendMessage(e, EM_UNDO, 0, 0), FALSE);
  // Text set by message is not undoable and clears the modified flag.
  SetWindowText(e, "fresh");
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), FALSE);
  // EM_REPLACESEL may or may not be undoable.
  SendMessage(e, EM_SETSEL, 5, 5);
  // With FALSE the change leaves nothing to undo, so the step recorded by the next call starts
  // from "fresh!" and its undo removes only the "?".
  SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("?"));
  EXPECT_EQ(Text(e), "fresh!?");
  SendMessage(e, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "fresh!");
}

TEST_F(EditTest, TheLimitStopsTypingAndCutsPastesWithMaxText) {
  HWND e = Focused(ES_AUTOHSCROLL);
  SendMessage(e, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 4);
  Type("abcdef");
  EXPECT_EQ(Text(e), "abcd");
  const std::vector<int> codes = Codes(e);
  // An ASSERT, because the next check indexes the vector. Four accepted characters give eight
  // codes, at 0 to 7, and the two refused ones add at least one each.
  ASSERT_GE(codes.size(), 10u);
  EXPECT_EQ(codes[8], EN_MAXTEXT);  // after four changes, each later character is refused
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 4);
  message_log().Clear();
  SendMessage(e, EM_SETSEL, 1, 1);
  PutOnClipboard("XYZ");
  // The edit is full and nothing is selected, so no part of "XYZ" fits. The text does not change,
  // and so neither EN_UPDATE nor EN_CHANGE is sent.
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "abcd");
  EXPECT_THAT(Codes(e), ElementsAre(EN_MAXTEXT));
  SendMessage(e, EM_SETSEL, 1, 3);  // two freed: two fit
  message_log().Clear();
  // Replacing "bc" leaves room for "XY" and the "Z" is dropped. EN_MAXTEXT comes before the pair
  // that reports the part that went in.
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "aXYd");
  EXPECT_THAT(Codes(e), ElementsAre(EN_MAXTEXT, EN_UPDATE, EN_CHANGE));
  // Text set by message may pass the limit.
  SetWindowText(e, "longer than four");
  EXPECT_EQ(Text(e), "longer than four");
  // A new edit holds 32767 characters; 0 lifts the limit.
  HWND f = Edit(0, "", 50, 22, 7);
  EXPECT_EQ(SendMessage(f, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessage(f, EM_LIMITTEXT, 0, 0);
  EXPECT_GT(SendMessage(f, EM_GETLIMITTEXT, 0, 0), 32767);
}

TEST_F(EditTest, WithoutAutoScrollTheTextStaysInsideTheEdit) {
  HWND narrow = Focused(0, "", 40, 22);
  Type("abcdefghijklmnopqrstuvwxyz");
  const std::string kept = Text(narrow);
  // The exact count depends on the font, so the test only asks that some characters went in and
  // some were refused.
  EXPECT_LT(kept.size(), 26u);
  EXPECT_GT(kept.size(), 0u);
  EXPECT_THAT(Codes(narrow), ::testing::Contains(EN_MAXTEXT));
  // With ES_AUTOHSCROLL everything goes in and the view follows the caret.
  HWND wide = Edit(ES_AUTOHSCROLL, "", 40, 22, 8);
  SetFocus(wide);
  Type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(Text(wide).size(), 26u);
  // For a single-line edit this message returns the index of the first visible character, not a
  // line, so a value above 0 means the view has scrolled sideways.
  EXPECT_GT(SendMessage(wide, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_LT(caret.x, 40);
}

TEST_F(EditTest, ClipboardCutCopyPasteAndClear) {
  HWND e = Focused(ES_AUTOHSCROLL, "copy this text");
  SendMessage(e, EM_SETSEL, 5, 9);
  Key('C', false, true);
  EXPECT_EQ(ClipboardText(), "this");
  // End drops the selection first; otherwise the paste would replace "this" with itself and the
  // text would not grow.
  Key(VK_END);
  Key('V', false, true);
  EXPECT_EQ(Text(e), "copy this textthis");
  SendMessage(e, EM_SETSEL, 0, 5);
  Key('X', false, true);
  EXPECT_EQ(Text(e), "this textthis");
  EXPECT_EQ(ClipboardText(), "copy ");
  SendMessage(e, EM_SETSEL, 0, 4);
  // WM_CLEAR deletes without copying, so the clipboard still holds "copy " from the cut, and the
  // Shift+Insert below brings that back at position 0.
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(e), " textthis");
  Key(VK_INSERT, true);  // Shift+Insert pastes
  EXPECT_EQ(Text(e), "copy  textthis");
  // A single-line edit takes the first line of what is pasted.
  PutOnClipboard("one\r\ntwo");
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "one");
}

TEST_F(EditTest, PasswordAndReadOnlyEditsKeepTheirText) {
  HWND secret = Focused(ES_PASSWORD | ES_AUTOHSCROLL, "");
  Type("abc");
  EXPECT_EQ(Text(secret), "abc");
  EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
  PutOnClipboard("keep");
  SendMessage(secret, EM_SETSEL, 0, -1);
  // "keep" is a marker: had either the copy or the cut worked, the clipboard would hold "abc"
  // instead.
  SendMessage(secret, WM_COPY, 0, 0);
  SendMessage(secret, WM_CUT, 0, 0);
  EXPECT_EQ(ClipboardText(), "keep");
  EXPECT_EQ(Text(secret), "abc");
  // It shows one password character for each character.
  HWND stars = Edit(ES_AUTOHSCROLL, "***", 150, 22, 9);
  // The earlier select-all would be drawn highlighted in the focused edit, and its picture would
  // then differ from that of the plain stars.
  SendMessage(secret, EM_SETSEL, 3, 3);
  auto a = Render(secret);
  auto b = Render(stars);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // Without this, two blank pictures would compare equal and the next check would pass for
  // nothing.
  EXPECT_GT(a->Count(ink), 0);
  EXPECT_EQ(a->Picture(ink), b->Picture(ink));
  SendMessage(secret, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_NE(Render(secret)->Picture(ink), b->Picture(ink));

  HWND fixed = Focused(ES_READONLY | ES_AUTOHSCROLL, "fixed");
  Type("zz");
  Key(VK_BACK);
  SendMessage(fixed, EM_SETSEL, 0, -1);
  Key('X', false, true);
  SendMessage(fixed, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(fixed), "fixed");
  SendMessage(fixed, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(), "fixed");
  // Typing, Backspace, cut and paste were all tried since the log was emptied, and none of them
  // may send the parent a notification.
  EXPECT_THAT(Commands(fixed), IsEmpty());
}

TEST_F(EditTest, StylesFilterWhatIsTyped) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {ES_UPPERCASE, "Mixed Case", "MIXED CASE"},
      {ES_LOWERCASE, "Mixed Case", "mixed case"},
      {ES_NUMBER, "a1b2c3", "123"},
  };
  for (const Case& c : cases) {
    HWND e = Focused(c.style | ES_AUTOHSCROLL);
    Type(c.typed);
    EXPECT_EQ(Text(e), c.kept) << c.style;
    // Destroyed on each turn, because the next edit takes the same place and the same id.
    DestroyWindow(e);
  }
}

TEST_F(EditTest, MultiLineEditKeepsLinesAndMovesBetweenThem) {
  HWND e = Focused(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, "", 150, 80);
  // Each typed return is stored as two characters, "\r\n", and the offsets below count both: the
  // lines start at 0, 7 and 20.
  Type("first\rsecond line\rthird");
  EXPECT_EQ(Text(e), "first\r\nsecond line\r\nthird");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), 20);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), -1);
  // EM_LINELENGTH takes a character position, not a line number; position 8 lies in "second line",
  // which has 11 characters.
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 8, 0), 11);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 22, 0), 2);
  char line[32] = {};
  *reinterpret_cast<WORD*>(line) = 6;
  // EM_GETLINE reads the room available from the first word of the buffer and writes no
  // terminator, so the string below is built with an explicit length.
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 6);
  EXPECT_EQ(std::string(line, 6), "second");
  // Up keeps the column it started from, across a shorter line.
  SendMessage(e, EM_SETSEL, 18, 18);  // "second li|ne"... column 11 of line 1
  Key(VK_UP);
  EXPECT_EQ(Sel(e).first, 5);  // end of "first"
  // The column wanted is still 11 although the caret stood at column 5 on the short line: 7 + 11 =
  // 18. On the last line, 20 + 11 is past the end, so the caret stops at 25.
  Key(VK_DOWN);
  EXPECT_EQ(Sel(e).first, 18);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(e).first, 25);  // end of "third"
  // Backspace at a line's start joins the lines.
  SendMessage(e, EM_SETSEL, 20, 20);
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "first\r\nsecond linethird");
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
}

TEST_F(EditTest, LongLinesWrapUnlessTheEditScrollsSideways) {
  const char* text = "the quick brown fox jumps over the lazy dog";
  HWND wrapping = Edit(ES_MULTILINE, text, 80, 200);
  HWND scrolling = Edit(ES_MULTILINE | ES_AUTOHSCROLL, text, 80, 200, 6);
  EXPECT_GT(SendMessage(wrapping, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(scrolling, EM_GETLINECOUNT, 0, 0), 1);
  // Every wrapped line starts with a word.
  const int lines = static_cast<int>(SendMessage(wrapping, EM_GETLINECOUNT, 0, 0));
  for (int i = 1; i < lines; ++i) {
    const auto start = static_cast<std::size_t>(SendMessage(wrapping, EM_LINEINDEX, i, 0));
    EXPECT_EQ(text[start - 1], ' ') << i;
  }
  // A multi-line edit that does not scroll refuses lines it cannot show.
  HWND short_edit = Focused(ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN, "", 100, 40);
  Type("1\r2\r3\r4\r5");
  EXPECT_LT(SendMessage(short_edit, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_THAT(Codes(short_edit), ::testing::Contains(EN_MAXTEXT));
}

TEST_F(EditTest, ScrollBarsAndScrollingFollowTheCaret) {
  HWND e = Focused(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_WANTRETURN, "", 120, 60);
  for (int i = 0; i < 10; ++i) Type("line\r");
  // Ten returns end ten lines and leave the caret on an empty eleventh.
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 11);
  const int first = static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, 5);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(e, SB_VERT, &si);
  // The scroll range counts lines from 0, so eleven lines give a maximum of 10.
  EXPECT_EQ(si.nMax, 10);
  EXPECT_EQ(si.nPos, first);
  message_log().Clear();
  SendMessage(e, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_THAT(Codes(e), ElementsAre(EN_VSCROLL));
  // The result carries the number of lines scrolled in its low word and TRUE in its high word.
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_LINEDOWN, 0), MAKELRESULT(1, TRUE));
  // Scrolling by message moved the view but not the caret, which is still on the last line, so
  // showing it returns to the same first line as after typing.
  SendMessage(e, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first);
  SendMessage(e, EM_LINESCROLL, 0, -3);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first - 3);
}

TEST_F(EditTest, MouseClicksPlaceTheCaretAndDragsSelect) {
  HWND e = Edit(ES_AUTOHSCROLL, "mouse selection test");
  // Coordinates come from the edit itself, so the test does not depend on the width of the font.
  // "selection" runs from 6 to 15.
  const LRESULT at6 = SendMessage(e, EM_POSFROMCHAR, 6, 0);
  const LRESULT at15 = SendMessage(e, EM_POSFROMCHAR, 15, 0);
  const int x6 = static_cast<SHORT>(LOWORD(at6)), x15 = static_cast<SHORT>(LOWORD(at15));
  const int y = static_cast<SHORT>(HIWORD(at6)) + 5;
  Click(e, x6 + 1, y);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Sel(e), std::make_pair(6, 6));
  EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x15, y))), 15);
  MouseDown(e, x6, y);
  MouseMove(e, x15, y);
  MouseUp(e, x15, y);
  EXPECT_EQ(Sel(e), std::make_pair(6, 15));
  // The edit has to release the mouse when the button goes up, or later clicks elsewhere would
  // still go to it.
  EXPECT_EQ(GetCapture(), nullptr);
  // Shift+click extends from the anchor; a double click takes the word.
  input_key(VK_SHIFT, true);
  Click(e, 2, y);
  // Shift must be up, and that message handled, before the double click, which would otherwise be
  // taken with Shift held.
  input_key(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(0, 6));
  DoubleClick(e, x6 + 12, y);
  // The double click takes "selection" without the blank at 15, unlike Ctrl+Left, which steps over
  // blanks.
  EXPECT_EQ(Sel(e), std::make_pair(6, 15));
}

TEST_F(EditTest, SetTextTellsTheParentOnlyForSingleLineEdits) {
  HWND single = Edit(0, "", 100, 22, 10);
  HWND multi = Edit(ES_MULTILINE, "", 100, 60, 11);
  message_log().Clear();
  SetWindowText(single, "a");
  SetWindowText(multi, "b");
  EXPECT_THAT(Codes(single), ElementsAre(EN_UPDATE, EN_CHANGE));
  EXPECT_THAT(Commands(multi), IsEmpty());
  // Shows that the text did arrive, so the silence above is not just a failed call.
  EXPECT_EQ(GetWindowTextLength(multi), 1);
}

TEST_F(EditTest, DialogCodes) {
  HWND single = Edit(0);
  HWND multi = Edit(ES_MULTILINE, "", 100, 60, 6);
  HWND wants_return = Edit(ES_MULTILINE | ES_WANTRETURN, "", 100, 60, 7);
  const LRESULT base = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  EXPECT_EQ(SendMessage(single, WM_GETDLGCODE, 0, 0), base);
  EXPECT_EQ(SendMessage(multi, WM_GETDLGCODE, 0, 0), base | DLGC_WANTALLKEYS);
  MSG enter{multi, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  // Given the Enter key itself, an edit without ES_WANTRETURN no longer asks for all keys, which
  // lets a dialog use Enter for its default button.
  EXPECT_EQ(SendMessage(multi, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)), base);
  enter.hwnd = wants_return;
  EXPECT_EQ(SendMessage(wants_return, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)),
            base | DLGC_WANTALLKEYS);
}

TEST_F(EditTest, ParentMayDestroyTheEditWhileHearingOfAChange) {
  HWND e = Focused(ES_AUTOHSCROLL);
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    // The high word of wParam is the code and lParam is the edit's handle. EN_UPDATE comes before
    // EN_CHANGE, so the edit is destroyed in the middle of handling "a" and must not use its
    // window or state once the send returns.
    if (m == WM_COMMAND && HIWORD(w) == EN_UPDATE) DestroyWindow(reinterpret_cast<HWND>(l));
    return std::nullopt;
  });
  Type("ab");
  EXPECT_FALSE(IsWindow(e));
}

// ---- Drawing facts ----

TEST_F(EditTest, SelectionShowsWhileFocusedAndDisabledTextIsGrey) {
  HWND e = Edit(ES_AUTOHSCROLL, "selected", 100, 22);
  SendMessage(e, EM_SETSEL, 0, -1);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(Render(e)->Count(highlight), 0);  // hidden without the focus
  SetFocus(e);
  Pump();
  EXPECT_GT(Render(e)->Count(highlight), 50);
  HWND keeps = Edit(ES_AUTOHSCROLL | ES_NOHIDESEL, "kept", 100, 22, 6);
  SendMessage(keeps, EM_SETSEL, 0, -1);
  // The other edit still has the focus, so the highlight here comes from ES_NOHIDESEL alone.
  EXPECT_GT(Render(keeps)->Count(highlight), 20);

  HWND off = Edit(ES_AUTOHSCROLL | WS_DISABLED, "disabled", 100, 22, 7);
  auto c = Render(off);
  EXPECT_EQ(c->Count(GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_GT(c->Count(GetSysColor(COLOR_GRAYTEXT)), 10);
}

TEST_F(EditTest, ReadOnlyAndDisabledEditsAskForStaticColours) {
  HWND normal = Edit(0, "a", 60, 22, 5);
  HWND fixed = Edit(ES_READONLY, "b", 60, 22, 6);
  // Cleared after both edits exist, so that only the colour requests made by the two renders are
  // counted.
  message_log().Clear();
  Render(normal);
  Render(fixed);
  EXPECT_EQ(message_log().Count(parent_, WM_CTLCOLOREDIT), 1);
  EXPECT_EQ(message_log().Count(parent_, WM_CTLCOLORSTATIC), 1);
}

TEST_F(EditTest, GalleryRendersToPng) {
  HWND a = Edit(ES_AUTOHSCROLL, "Single line", 150, 22, 1);
  // Made through Control directly, since Edit would add WS_BORDER and fix the position.
  // ES_NOHIDESEL keeps the selection in the picture while the first edit has the focus.
  HWND b = Control("edit", "Selected part", ES_AUTOHSCROLL | ES_NOHIDESEL, 170, 10, 150, 22, 2,
                   nullptr, WS_EX_CLIENTEDGE);
  SendMessage(b, EM_SETSEL, 0, 8);
  Control("edit", "secret", ES_PASSWORD | WS_BORDER, 10, 40, 150, 22, 3);
  Control("edit", "Disabled", WS_DISABLED | WS_BORDER, 170, 40, 150, 22, 4);
  Control("edit", "Multi-line text that wraps at the edge of the edit\r\nand a second paragraph",
          ES_MULTILINE | WS_BORDER | WS_VSCROLL, 10, 70, 200, 70, 5);
  Control("edit", "Right", ES_RIGHT | WS_BORDER, 220, 70, 100, 22, 6);
  SetFocus(a);
  Pump();
  // No pixels are compared; the picture is there to be looked at, and the test fails only if
  // SavePng returns an empty result.
  EXPECT_FALSE(SavePng(parent_, "edits").empty());
}

}  // namespace
