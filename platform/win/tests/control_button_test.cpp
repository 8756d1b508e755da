// Buttons driven by the mouse, the space bar and messages: clicks and their notifications, check
// box and radio group states, dialog codes, owner drawing, and a few drawing facts by pixel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Creates buttons under the fixture's parent window and reads their notifications back from its
// message log. The default size is 90 by 24 at (10, 10), so tests with several buttons give each
// its own y to keep them from overlapping.
class ButtonTest : public ControlTest {
 protected:
  HWND Button(const char* text, DWORD style, int id, int x = 10, int y = 10, int w = 90,
              int h = 24) {
    return Control("button", text, style, x, y, w, h, id);
  }
  LRESULT Check(HWND b) { return SendMessage(b, BM_GETCHECK, 0, 0); }
};

TEST_F(ButtonTest, MouseClickNotifiesOnceAndOnlyWhenReleasedOverTheButton) {
  HWND b = Button("OK", BS_PUSHBUTTON, 1);
  MouseDown(b, 10, 10);
  EXPECT_EQ(GetFocus(), b);
  // The capture is what lets the button hear of moves and of the release once the pointer has left
  // it.
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_THAT(Commands(b), IsEmpty());  // nothing until the button goes up
  MouseUp(b, 10, 10);
  EXPECT_THAT(Commands(b), ElementsAre(Notification{1, BN_CLICKED, b}));
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(GetCapture(), nullptr);

  // Sliding off cancels; sliding back on before letting go clicks after all.
  message_log().Clear();
  MouseDown(b, 10, 10);
  // Mouse positions count from the button's own corner, so x = 150 is well past its width of 90,
  // while (20, 12) below is inside again.
  MouseMove(b, 150, 10);
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  MouseUp(b, 150, 10);
  EXPECT_THAT(Commands(b), IsEmpty());
  MouseDown(b, 10, 10);
  MouseMove(b, 150, 10);
  MouseMove(b, 20, 12);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  MouseUp(b, 20, 12);
  EXPECT_THAT(Codes(b), ElementsAre(BN_CLICKED));
}

TEST_F(ButtonTest, SpaceBarPressesWhileDownAndClicksWhenReleased) {
  HWND b = Button("Go", BS_PUSHBUTTON, 2);
  SetFocus(b);
  Pump();
  // Cleared after the focus has settled, so that the checks below see only what the key does.
  message_log().Clear();
  input_key(VK_SPACE, true);
  Pump();
  // The whole state is compared, not one bit, so a stray check or highlight bit would fail here as
  // well.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  input_key(VK_SPACE, true);  // auto-repeat does not click
  Pump();
  EXPECT_THAT(Commands(b), IsEmpty());
  input_key(VK_SPACE, false);
  Pump();
  EXPECT_THAT(Codes(b), ElementsAre(BN_CLICKED));
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS));
  // Losing the focus while the space bar is held cancels the click.
  message_log().Clear();
  HWND other = Button("Other", BS_PUSHBUTTON, 3, 10, 40);
  input_key(VK_SPACE, true);
  Pump();
  // The focus moves between press and release, so the release reaches a button that never saw the
  // press. The first button must drop its pushed state on losing the focus, or it would stay down.
  SetFocus(other);
  input_key(VK_SPACE, false);
  Pump();
  EXPECT_THAT(Commands(b), IsEmpty());
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), 0);
}

TEST_F(ButtonTest, AutomaticCheckBoxesChangeStateBeforeTheParentHears) {
  HWND check = Button("Check", BS_AUTOCHECKBOX, 10);
  HWND three = Button("Three", BS_AUTO3STATE, 11, 10, 40);
  HWND manual = Button("Manual", BS_CHECKBOX, 12, 10, 70);
  // No check state is -1, so a notification that never came cannot pass for one.
  LRESULT seen_at_notify = -1;
  // The handler runs inside the click, while the button is still notifying, so the state it reads
  // is the one a parent would see. Returning nullopt lets the message go on to its usual handling.
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_COMMAND && LOWORD(w) == 10) {
      seen_at_notify = SendMessage(reinterpret_cast<HWND>(l), BM_GETCHECK, 0, 0);
    }
    return std::nullopt;
  });
  Click(check, 5, 10);
  EXPECT_EQ(Check(check), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(seen_at_notify, static_cast<LRESULT>(BST_CHECKED));
  Click(check, 5, 10);
  EXPECT_EQ(Check(check), static_cast<LRESULT>(BST_UNCHECKED));

  std::vector<LRESULT> cycle;
  // Four clicks, one more than there are states, so the wrap from unchecked back to checked is
  // covered too.
  for (int i = 0; i < 4; ++i) {
    Click(three, 5, 10);
    cycle.push_back(Check(three));
  }
  EXPECT_THAT(cycle, ElementsAre(BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED));

  // A plain check box only tells; the parent decides.
  message_log().Clear();
  Click(manual, 5, 10);
  EXPECT_EQ(Check(manual), static_cast<LRESULT>(BST_UNCHECKED));
  EXPECT_THAT(Codes(manual), ElementsAre(BN_CLICKED));
  // A two-state box takes the third state as checked; push buttons have no check.
  SendMessage(manual, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(Check(manual), static_cast<LRESULT>(BST_CHECKED));
  HWND push = Button("Push", BS_PUSHBUTTON, 13, 10, 100);
  SendMessage(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Check(push), 0);
  // Setters tell nobody.
  message_log().Clear();
  // Two clicks left this box unchecked, so the message really changes its state, and still nothing
  // is sent.
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_THAT(Commands(), IsEmpty());
}

TEST_F(ButtonTest, RadioGroupKeepsOneCheckedAndTheTabStopOnIt) {
  // A group runs from a button with WS_GROUP up to the next one that has it, in order of creation.
  // A, B and C belong together and D starts another, so the order of these four lines matters.
  HWND a = Button("A", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 21, 10, 10);
  HWND b = Button("B", BS_AUTORADIOBUTTON, 22, 10, 40);
  HWND c = Button("C", BS_AUTORADIOBUTTON, 23, 10, 70);
  HWND d = Button("D", BS_AUTORADIOBUTTON | WS_GROUP, 24, 10, 100);  // the next group
  SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);
  message_log().Clear();

  Click(b, 5, 10);
  EXPECT_EQ(Check(a), 0);
  EXPECT_EQ(Check(b), 1);
  EXPECT_EQ(Check(c), 0);
  EXPECT_EQ(Check(d), 1);  // another group
  // The tab stop follows the check, so that Tab enters the group at the chosen button.
  EXPECT_FALSE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
  EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP);
  // The log is read for all buttons here: A loses its check without a notification of its own, and
  // only the clicked button reports.
  EXPECT_THAT(Commands(), ElementsAre(Notification{22, BN_CLICKED, b}));

  // The focus alone checks nothing; BM_CLICK (what the dialog manager sends as the arrow keys
  // move through the group) selects.
  message_log().Clear();
  SetFocus(c);
  Pump();
  EXPECT_EQ(Check(c), 0);
  // Unlike the focus alone, this goes through the whole click: B is cleared, C is checked and the
  // parent is told.
  SendMessage(c, BM_CLICK, 0, 0);
  EXPECT_EQ(Check(b), 0);
  EXPECT_EQ(Check(c), 1);
  EXPECT_THAT(Commands(), ElementsAre(Notification{23, BN_CLICKED, c}));
  // Plain radio buttons are left to the parent.
  HWND plain = Button("P", BS_RADIOBUTTON | WS_GROUP, 25, 10, 130);
  Click(plain, 5, 10);
  EXPECT_EQ(Check(plain), 0);
}

TEST_F(ButtonTest, DialogCodesTellTheKindOfButton) {
  struct Case {
    DWORD style;
    LRESULT code;
  };
  const Case cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, DLGC_BUTTON},
      {BS_AUTO3STATE, DLGC_BUTTON},
      {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
      {BS_OWNERDRAW, DLGC_BUTTON},
  };
  // Each button is destroyed before the next is made, so the id and place can be used again and
  // the two radio styles never form a group.
  for (const Case& c : cases) {
    HWND b = Button("x", c.style, 30);
    // The style is printed on failure because all the cases share this one line.
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << "style " << c.style;
    DestroyWindow(b);
  }
  // The dialog manager moves the default with BM_SETSTYLE.
  HWND b = Button("x", BS_PUSHBUTTON | WS_TABSTOP, 31);
  // BM_SETSTYLE replaces the button style in the low word of the window style. WS_TABSTOP lies in
  // the high word and has to survive, or the button would drop out of the tab order.
  SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP);  // window styles stay
}

TEST_F(ButtonTest, ClickMessageActsLikeTheMouseUnlessDisabled) {
  // A check box that toggles itself shows a click twice over, in its state and in its
  // notification. After disabling, the state staying at 1 proves that the second click did not
  // toggle it.
  HWND b = Button("x", BS_AUTOCHECKBOX, 40);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Check(b), 1);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_THAT(Codes(b), ElementsAre(BN_CLICKED));
  message_log().Clear();
  EnableWindow(b, FALSE);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Check(b), 1);
  EXPECT_THAT(Commands(b), IsEmpty());
}

TEST_F(ButtonTest, FocusNotificationsOnlyWithNotifyStyle) {
  HWND plain = Button("a", BS_PUSHBUTTON, 50);
  HWND notify = Button("b", BS_PUSHBUTTON | BS_NOTIFY, 51, 10, 40);
  // The focus goes to plain, to notify and back, so notify gains and loses it once and reports
  // both. Plain gains it twice and reports neither.
  SetFocus(plain);
  SetFocus(notify);
  SetFocus(plain);
  Pump();
  EXPECT_THAT(Commands(plain), IsEmpty());
  EXPECT_THAT(Codes(notify), ElementsAre(BN_SETFOCUS, BN_KILLFOCUS));
  // A double click is a second press for a push button, a notification with BS_NOTIFY.
  message_log().Clear();
  DoubleClick(plain, 5, 5);
  EXPECT_THAT(Codes(plain), ElementsAre(BN_CLICKED, BN_CLICKED));
  message_log().Clear();
  // The press first takes the focus from the other button, hence BN_SETFOCUS. The first release
  // then clicks, and the second press is reported as a double click in place of another click.
  DoubleClick(notify, 5, 5);
  EXPECT_THAT(Codes(notify), ElementsAre(BN_SETFOCUS, BN_CLICKED, BN_DOUBLECLICKED));
}

TEST_F(ButtonTest, OwnerDrawnButtonGetsItsStateInTheDrawItemRecord) {
  std::vector<DRAWITEMSTRUCT> drawn;
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_DRAWITEM) {
      // The record is copied because the pointer is good only while the message is handled. The
      // same holds for its device context, which is compared with null later but not drawn on.
      drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      return TRUE;
    }
    return std::nullopt;
  });
  HWND b = Button("", BS_OWNERDRAW, 60, 10, 10, 50, 30);
  // Painting is normally left for later; this forces it now, so that the record is there to be
  // checked.
  UpdateWindow(parent_);
  ASSERT_FALSE(drawn.empty());
  DRAWITEMSTRUCT d = drawn.back();
  EXPECT_EQ(d.CtlType, ODT_BUTTON);
  EXPECT_EQ(d.CtlID, 60u);
  EXPECT_EQ(d.hwndItem, b);
  EXPECT_EQ(d.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(d.itemState, 0u);
  EXPECT_EQ(d.rcItem.right, 50);
  EXPECT_EQ(d.rcItem.bottom, 30);
  EXPECT_NE(d.hDC, nullptr);

  // Emptied before each change, so that the last record must come from a repaint the change
  // caused.
  drawn.clear();
  MouseDown(b, 5, 5);
  UpdateWindow(parent_);
  ASSERT_FALSE(drawn.empty());
  // A mouse press also gives the button the focus, so both bits are expected.
  EXPECT_EQ(drawn.back().itemState, ODS_SELECTED | ODS_FOCUS);
  MouseUp(b, 5, 5);
  drawn.clear();
  EnableWindow(b, FALSE);
  UpdateWindow(parent_);
  ASSERT_FALSE(drawn.empty());
  // Compared as a whole: a disabled button shows no focus bit, although the press before had given
  // it the focus.
  EXPECT_EQ(drawn.back().itemState, ODS_DISABLED);
}

TEST_F(ButtonTest, ParentMayDestroyTheButtonWhileHearingOfTheClick) {
  HWND b = Button("x", BS_AUTORADIOBUTTON | WS_GROUP, 70);
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // The button's own code is still running when its window goes. It must touch nothing of the
    // window after the notification returns, and the capture must have been let go.
    if (m == WM_COMMAND) DestroyWindow(reinterpret_cast<HWND>(l));
    return std::nullopt;
  });
  Click(b, 5, 5);
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, FontIsKeptAndGivenBack) {
  HWND b = Button("x", BS_PUSHBUTTON, 80);
  // Zero means that no font has been set and the system font is used.
  EXPECT_EQ(SendMessage(b, WM_GETFONT, 0, 0), 0);
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(b, WM_GETFONT, 0, 0)), font);
  // WM_SETFONT does not pass ownership, so the test deletes the font, and only once the button
  // that used it is gone.
  DestroyWindow(b);
  DeleteObject(font);
}

// ---- Drawing facts ----

int count_in(const Canvas& c, COLORREF color, int x0, int y0, int x1, int y1) {
  return c.Count(color, x0, y0, x1, y1);
}

TEST_F(ButtonTest, CheckedBoxDrawsItsCheckAndIndeterminateDrawsItGrey) {
  // In a button 20 pixels high the 13-pixel box starts at (20 - 13) / 2 = 3. Its border takes 2
  // pixels, so the inside spans 2 to 11 across and 5 to 14 down, which is the area counted below.
  HWND b = Button("", BS_AUTO3STATE, 90, 10, 10, 40, 20);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  auto unchecked = Render(b);
  // The box is 13 pixels square at the left, centred vertically: its inside is 9 pixels.
  EXPECT_EQ(count_in(*unchecked, ink, 2, 5, 11, 14), 0);
  EXPECT_EQ(unchecked->At(6, 6), GetSysColor(COLOR_WINDOW));
  SendMessage(b, BM_SETCHECK, BST_CHECKED, 0);
  auto checked = Render(b);
  EXPECT_GT(count_in(*checked, ink, 2, 5, 11, 14), 10);
  SendMessage(b, BM_SETCHECK, BST_INDETERMINATE, 0);
  auto mixed = Render(b);
  // Not one pixel of the normal ink may remain: the grey check has to replace the black one, not
  // lie over it.
  EXPECT_EQ(count_in(*mixed, ink, 2, 5, 11, 14), 0);
  EXPECT_GT(count_in(*mixed, GetSysColor(COLOR_3DSHADOW), 2, 5, 11, 14), 10);
}

TEST_F(ButtonTest, DisabledTextIsGrey) {
  HWND b = Button("Disabled", BS_PUSHBUTTON, 91, 10, 10, 90, 24);
  const COLORREF black = GetSysColor(COLOR_BTNTEXT);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  auto enabled = Render(b);
  // The area stays 4 pixels clear of each edge, so the border's dark lines are not counted as
  // text.
  EXPECT_GT(enabled->Count(black, 4, 4, 86, 20), 20);
  EnableWindow(b, FALSE);
  auto disabled = Render(b);
  EXPECT_EQ(disabled->Count(black, 4, 4, 86, 20), 0);
  EXPECT_GT(disabled->Count(grey, 4, 4, 86, 20), 20);
}

TEST_F(ButtonTest, CheckBoxStandsOnTheBrushTheParentGives) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // A check box asks for its colours with the message for static controls, not the one for
  // buttons. The answer has two parts: the text colour set on the context in wparam, and the brush
  // for the background.
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLORSTATIC) {
      SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 255));
      return reinterpret_cast<LRESULT>(red);
    }
    return std::nullopt;
  });
  HWND b = Button("Coloured", BS_CHECKBOX, 92, 10, 10, 100, 20);
  auto c = Render(b);
  // Near the top right corner, away from both the box and the text, so only the background can be
  // there.
  EXPECT_EQ(c->At(98, 1), RGB(255, 0, 0));
  // Counting starts at x = 17, to the right of the 13-pixel box, so only the text is measured.
  EXPECT_GT(c->Count(RGB(0, 0, 255), 17, 0, 100, 20), 10);
  EXPECT_EQ(message_log().Count(parent_, WM_CTLCOLORSTATIC), 1);
  // The button goes before the brush, since a repaint in between would ask the handler for a
  // deleted one.
  DestroyWindow(b);
  DeleteObject(red);
}

// A radio button on a see-through background (the parent answers the hollow brush and paints
// a colour beneath) that had the focus and lost it looks as one that never had it: its focus
// frame and its text are not left drawn over themselves.
TEST_F(ButtonTest, ASeeThroughRadioButtonLeavesNoFocusFrameBehind) {
  const COLORREF page = RGB(255, 245, 203);
  HBRUSH page_brush = CreateSolidBrush(page);
  set_message_handler([&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (w != parent_) return std::nullopt;
    if (m == WM_CTLCOLORSTATIC) {
      // With a hollow brush and a transparent text background the button erases nothing itself.
      // Old pixels go only if the parent's background is painted again beneath it, and that is
      // what this test depends on.
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
    }
    if (m == WM_ERASEBKGND) {
      RECT r{};
      GetClientRect(parent_, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, page_brush);
      // A result other than zero says that the background has been erased.
      return 1;
    }
    return std::nullopt;
  });
  // The two radio buttons have the same text, size and x and lie 30 pixels apart, so they can be
  // compared point by point. Each has its own WS_GROUP, so both can stay checked at once.
  HWND focused = Button("Male", BS_AUTORADIOBUTTON | WS_GROUP, 94, 10, 10, 90, 20);
  HWND never = Button("Male", BS_AUTORADIOBUTTON | WS_GROUP, 95, 10, 40, 90, 20);
  HWND elsewhere = Button("Other", BS_PUSHBUTTON, 96, 10, 70, 90, 24);
  RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  UpdateWindow(parent_);
  // The user picks the first with its mnemonic (focus, then the check), then goes on.
  SetFocus(focused);
  Pump();
  // Painted after each step on purpose. Without it the changes would merge into one repaint, the
  // focus frame would never reach the screen, and there would be nothing to leave behind.
  UpdateWindow(parent_);
  SendMessage(focused, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(never, BM_SETCHECK, BST_CHECKED, 0);
  Pump();
  UpdateWindow(parent_);
  SetFocus(elsewhere);
  Pump();
  UpdateWindow(parent_);
  HDC dc = GetDC(parent_);
  int differing = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 90; ++x) {
      // Compares the same point in both buttons, whose tops are at 10 and 40. The comparison
      // yields 0 or 1, so the sum is the number of pixels that differ.
      differing += GetPixel(dc, 10 + x, 10 + y) != GetPixel(dc, 10 + x, 40 + y);
    }
  }
  ReleaseDC(parent_, dc);
  EXPECT_EQ(differing, 0);
  // The handler fills with the brush deleted on the next line, so it has to be removed first.
  set_message_handler(nullptr);
  DeleteObject(page_brush);
}

TEST_F(ButtonTest, DefaultPushButtonHasADarkRingAndFocusADottedFrame) {
  HWND b = Button("OK", BS_DEFPUSHBUTTON, 93, 10, 10, 60, 24);
  auto c = Render(b);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // The ring runs along the outermost row of pixels, so it is looked for at the corner and again
  // part way along the top edge.
  EXPECT_EQ(c->At(0, 0), frame);
  EXPECT_EQ(c->At(30, 0), frame);
  SendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_NE(Render(b)->At(30, 0), frame);
  // The focus frame lies 3 pixels inside the face.
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  // Checked before the focus is set, to show that this pixel is plain face and that only the focus
  // frame changes it.
  EXPECT_EQ(Render(b)->At(3, 3), face);
  SetFocus(b);
  Pump();
  EXPECT_NE(Render(b)->At(3, 3), face);
}

// Puts the kinds and states side by side in one picture for a person to look at. The test itself
// checks only that a path came back.
TEST_F(ButtonTest, GalleryRendersToPng) {
  Button("Push", BS_PUSHBUTTON, 1, 10, 10, 80, 24);
  Button("Default", BS_DEFPUSHBUTTON, 2, 100, 10, 80, 24);
  HWND pushed = Button("Pushed", BS_PUSHBUTTON, 3, 190, 10, 80, 24);
  // BM_SETSTATE shows the button pressed without a mouse press, so no capture is taken and no
  // click can follow.
  SendMessage(pushed, BM_SETSTATE, TRUE, 0);
  HWND off = Button("Disabled", BS_PUSHBUTTON | WS_DISABLED, 4, 280, 10, 70, 24);
  (void)off;
  HWND check = Button("Check box", BS_AUTOCHECKBOX, 5, 10, 50, 100, 20);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  HWND three = Button("Third state", BS_AUTO3STATE, 6, 120, 50, 100, 20);
  SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  Button("Left text", BS_AUTOCHECKBOX | BS_LEFTTEXT, 7, 230, 50, 100, 20);
  Button("Group", BS_GROUPBOX, 8, 10, 80, 200, 90);
  HWND r1 = Button("Radio one", BS_AUTORADIOBUTTON | WS_GROUP, 9, 20, 100, 100, 20);
  Button("Radio two", BS_AUTORADIOBUTTON, 10, 20, 125, 100, 20);
  SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
  // The ampersand marks F as the mnemonic. The focus is given last, so that its frame is in the
  // picture.
  HWND focused = Button("&Focused", BS_PUSHBUTTON, 11, 230, 100, 90, 24);
  SetFocus(focused);
  Pump();
  const std::string path = SavePng(parent_, "buttons");
  EXPECT_FALSE(path.empty());
}

}  // namespace
