// Property sheets and wizards from the .rc fixtures (property_sheets.rc), driven as a user drives
// them: Ctrl+Tab and clicks on the tabs, the buttons, Enter and Escape; the pages' answers to the
// sheet's notifications decide what happens. Each kind of sheet is also saved as a PNG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/module.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/property_sheet.h"
#include "platform/win/shapes.h"
#include "platform/win/tab_control.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"
#include "support/canvas.h"

namespace {

using dialog_test::DialogTest;
using dialog_test::tap;
using ::testing::ElementsAre;
using ::testing::IsSubsetOf;

// What the pages heard, as "template:WHAT", and how they answer.
std::vector<std::string> heard;
// page_proc asks this for each notification that code_name knows and hands the value back to the
// sheet. Empty counts as 0, which lets the sheet go on.
std::function<LRESULT(HWND page, int id, UINT code)> answer;
// Runs inside PSN_SETACTIVE, before the answer is asked, so a test can set the sheet's buttons or
// default id as a page of a real program would.
std::function<void(HWND page, int id)> on_active;
// Counts PSPCB_RELEASE calls, whether or not the page ever had a window.
int released = 0;
// Counts the PSN_RESETs whose PSHNOTIFY::lParam is nonzero, the mark of a sheet closed by its
// close box rather than by Cancel.
int reset_by_close_box = 0;

// Reads back the template id that page_proc stored at WM_INITDIALOG, so it is meaningful for
// windows run by page_proc alone, and only after that message.
int id_of(HWND page) { return static_cast<int>(GetWindowLongPtr(page, DWLP_USER)); }

// Doubles as a filter: a null result makes page_proc ignore the notification, which keeps those of
// the page's own controls out of the record.
const char* code_name(UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      return "SETACTIVE";
    case PSN_KILLACTIVE:
      return "KILLACTIVE";
    case PSN_APPLY:
      return "APPLY";
    case PSN_RESET:
      return "RESET";
    case PSN_HELP:
      return "HELP";
    case PSN_WIZBACK:
      return "WIZBACK";
    case PSN_WIZNEXT:
      return "WIZNEXT";
    case PSN_WIZFINISH:
      return "WIZFINISH";
    case PSN_QUERYCANCEL:
      return "QUERYCANCEL";
    default:
      return nullptr;
  }
}

// Needs the page's id in DWLP_USER already; noted any earlier, an entry would begin with "0:".
void note(HWND page, const std::string& what) {
  heard.push_back(std::to_string(id_of(page)) + ":" + what);
}

// One dialog procedure serves every page of these tests. The pages differ by the lParam of their
// PROPSHEETPAGE, which equals their template id, so an entry such as "310:INIT" names page and
// event.
INT_PTR page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGE*>(lparam);
      // Has to come before the first note, which reads the id from here.
      SetWindowLongPtr(page, DWLP_USER, psp->lParam);
      note(page, "INIT");
      // A caller's record may carry bytes of its own after the structure; the copy keeps them.
      if (psp->dwSize >= sizeof(PROPSHEETPAGE) + sizeof(int)) {
        // The int lies directly behind the structure, so a record whose extra is 71 gives
        // "320:EXTRA 71". Pages built by Page() carry the bare structure size and do not get here.
        int extra = 0;
        std::memcpy(&extra, reinterpret_cast<const char*>(psp) + sizeof(PROPSHEETPAGE),
                    sizeof extra);
        note(page, "EXTRA " + std::to_string(extra));
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      // A control's notification and a sheet's PSHNOTIFY both begin with an NMHDR, so the code can
      // be read before it is known which of the two arrived.
      const auto* nm = reinterpret_cast<const NMHDR*>(lparam);
      const char* name = code_name(nm->code);
      if (name == nullptr) return FALSE;
      note(page, name);
      // The wider cast is made only once the code is known to be PSN_RESET, since another sender's
      // structure need not have an lParam.
      if (nm->code == PSN_RESET && reinterpret_cast<const PSHNOTIFY*>(lparam)->lParam) {
        ++reset_by_close_box;
      }
      // Comes before the answer, so a page that then refuses to become active has still run its
      // on_active.
      if (nm->code == PSN_SETACTIVE && on_active) on_active(page, id_of(page));
      const LRESULT result = answer ? answer(page, id_of(page), nm->code) : 0;
      // A dialog procedure's own return value only says that the message was handled; the result
      // travels in DWLP_MSGRESULT. It is set last because messages sent during on_active or answer
      // could overwrite it.
      SetWindowLongPtr(page, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_COMMAND:
      // 302 is the name page's "Look up" button. FALSE is returned even when it is noted, so the
      // default handling still follows.
      if (LOWORD(wparam) == 302) note(page, "LOOKUP");
      return FALSE;
    default:
      return FALSE;
  }
}

// Called for a page's creation as well as its release. The 1 matters at creation, where 0 would
// forbid the page.
UINT release_callback(HWND, UINT message, PROPSHEETPAGE*) {
  if (message == PSPCB_RELEASE) ++released;
  return 1;
}

// The record and the hooks are globals because page_proc is a plain callback with no way to reach
// the fixture; SetUp therefore clears them for each test.
class PropertySheetTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    heard.clear();
    answer = nullptr;
    on_active = nullptr;
    released = 0;
    reset_by_close_box = 0;
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 600, 480);
  }
  void TearDown() override {
    // Removed first, so that no scripted step left over from the test runs while the windows are
    // taken down.
    headless_set_idle_handler(nullptr);
    // A test may have destroyed the sheet itself, which leaves a stale handle here; hence the
    // IsWindow check.
    if (sheet_ != nullptr && IsWindow(sheet_)) DestroyWindow(sheet_);
    // The hooks may hold references to locals of the test body, which has ended by now.
    answer = nullptr;
    on_active = nullptr;
    DialogTest::TearDown();
  }

  // Makes a page whose lParam repeats its template id. The handle belongs to the sheet it is put
  // in; one that goes into no sheet has to be freed with DestroyPropertySheetPage.
  static HPROPSHEETPAGE Page(int id, DWORD flags = 0, const char* title = nullptr) {
    PROPSHEETPAGE psp{};
    psp.dwSize = sizeof psp;
    // A title replaces the caption of the page's template only if PSP_USETITLE is set, so the flag
    // follows the pointer.
    psp.dwFlags = flags | PSP_USECALLBACK | (title != nullptr ? PSP_USETITLE : 0);
    psp.hInstance = GetModuleHandle(nullptr);
    psp.pszTemplate = MAKEINTRESOURCE(id);
    psp.pszTitle = title;
    psp.pfnDlgProc = page_proc;
    psp.lParam = id;
    psp.pfnCallback = release_callback;
    return CreatePropertySheetPage(&psp);
  }

  // The header points into the caller's vector, which must stay alive and keep its size until
  // PropertySheet has read it. Callers may still change fields afterwards, as the child sheet test
  // does with hwndParent.
  PROPSHEETHEADER Header(std::vector<HPROPSHEETPAGE>* pages, DWORD flags, const char* caption) {
    PROPSHEETHEADER h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags;
    h.hwndParent = owner_;
    h.hInstance = GetModuleHandle(nullptr);
    h.pszCaption = caption;
    h.nPages = static_cast<UINT>(pages->size());
    h.phpage = pages->data();
    return h;
  }

  // A modeless sheet of the given pages, shown and settled.
  HWND Modeless(std::vector<HPROPSHEETPAGE> pages, DWORD flags = 0) {
    PROPSHEETHEADER h = Header(&pages, flags | PSH_MODELESS | PSH_NOAPPLYNOW, "Person");
    // With PSH_MODELESS the return value is the sheet's window, not a result code, and the call
    // returns at once.
    sheet_ = reinterpret_cast<HWND>(PropertySheet(&h));
    if (sheet_ != nullptr) {
      ShowWindow(sheet_, SW_SHOW);
      PumpSheet();
    }
    return sheet_;
  }

  // The owner's loop of a modeless sheet: every message through PSM_ISDIALOGMESSAGE first.
  void PumpSheet() {
    MSG msg;
    // The limit of 1000 messages keeps a test from hanging if handling one message keeps producing
    // another.
    for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      if (msg.message == WM_QUIT) break;
      // Checked anew for each message, as the one before may have destroyed the sheet. A message
      // the sheet takes as keyboard input must not be dispatched a second time.
      if (IsWindow(sheet_) &&
          SendMessage(sheet_, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&msg))) {
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // The second modifier goes down before the tap and up after it: SheetKey(VK_TAB, VK_SHIFT,
  // VK_CONTROL) is Ctrl held around Shift+Tab. The messages are pumped once the whole chord has
  // been entered.
  void SheetKey(UINT vk, UINT modifier = 0, UINT second_modifier = 0) {
    if (second_modifier) input_key(second_modifier, true);
    tap(vk, modifier);
    if (second_modifier) input_key(second_modifier, false);
    PumpSheet();
  }
  // Takes client coordinates of the window and turns them into screen coordinates for the input
  // functions. The click goes in as mouse input rather than as a message to the window.
  void ClickAt(HWND window, POINT p) {
    ClientToScreen(window, &p);
    input_mouse_move(p);
    input_mouse_button(VK_LBUTTON, true, p);
    input_mouse_button(VK_LBUTTON, false, p);
    PumpSheet();
  }
  // Aims at the middle of the rectangle the tab control reports, so it does not depend on how wide
  // the captions make the tabs.
  void ClickTab(int index) {
    HWND tab = Tab();
    RECT r{};
    SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    ClickAt(tab, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // Finds buttons of the sheet itself, not those on a page. A client rectangle starts at 0,0, so
  // half of right and bottom is its centre.
  void ClickButton(int id) {
    HWND button = GetDlgItem(sheet_, id);
    RECT r{};
    GetClientRect(button, &r);
    ClickAt(button, POINT{r.right / 2, r.bottom / 2});
  }

  HWND Tab() const { return reinterpret_cast<HWND>(SendMessage(sheet_, PSM_GETTABCONTROL, 0, 0)); }
  // Null once a modeless sheet has ended by OK, Finish or Cancel, although its window still
  // exists; the tests use this as the sign that it is over.
  HWND CurrentPage() const {
    return reinterpret_cast<HWND>(SendMessage(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  // 0 stands for no current page, since id_of needs a window to read from.
  int Current() const { return CurrentPage() != nullptr ? id_of(CurrentPage()) : 0; }
  // The control copies the caption into the buffer, cut to its size. The buffer starts zeroed, so
  // a request that copies nothing gives an empty string.
  std::string TabText(int index) const {
    char text[64] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(Tab(), TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  // IsWindowVisible also looks at the parents, so this is false for every button until the sheet
  // itself is shown.
  bool Shows(int id) const { return IsWindowVisible(GetDlgItem(sheet_, id)) != FALSE; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(sheet_, id)) != FALSE; }
  std::string Text(int id) const {
    char text[64] = {};
    GetDlgItemText(sheet_, id, text, sizeof text);
    return text;
  }
  // Paints what is still pending first, so the picture shows the state the test has just reached.
  void Look(HWND window, const char* name) {
    UpdateWindow(window);
    EXPECT_TRUE(window_save_png(window, dialog_test::png_path(name).c_str()));
  }

  HWND owner_ = nullptr;
  HWND sheet_ = nullptr;
};

// ---- The three-page sheet ----

TEST_F(PropertySheetTest, TabsCarryThePagesCaptionsOrTitleAndPagesAreMadeWhenFirstShown) {
  ASSERT_NE(Modeless({Page(300), Page(310, 0, "Birth and death"), Page(320, PSP_HASHELP)}),
            nullptr);
  EXPECT_EQ(SendMessage(Tab(), TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(TabText(0), "Name");
  EXPECT_EQ(TabText(1), "Birth and death");
  EXPECT_EQ(TabText(2), "Notes");
  char caption[32];
  GetWindowText(sheet_, caption, sizeof caption);
  EXPECT_STREQ(caption, "Person");
  // Only the first page exists yet.
  EXPECT_NE(SendMessage(sheet_, PSM_INDEXTOHWND, 0, 0), 0);
  EXPECT_EQ(SendMessage(sheet_, PSM_INDEXTOHWND, 1, 0), 0);
  EXPECT_EQ(SendMessage(sheet_, PSM_INDEXTOHWND, 2, 0), 0);
  EXPECT_THAT(heard, ElementsAre("300:INIT", "300:SETACTIVE"));
  // OK, Cancel and Help (one page asks for it: enabled while that page shows); no Apply.
  EXPECT_TRUE(Shows(IDOK));
  EXPECT_TRUE(Shows(IDCANCEL));
  // PSH_NOAPPLYNOW leaves the button out altogether; it is not merely hidden.
  EXPECT_EQ(GetDlgItem(sheet_, ID_APPLY_NOW), nullptr);
  EXPECT_TRUE(Shows(IDHELP));
  EXPECT_FALSE(Enabled(IDHELP));
  // The page sits inside the tabs' display area, above the buttons.
  RECT page{}, tab{}, ok{};
  GetWindowRect(CurrentPage(), &page);
  GetWindowRect(Tab(), &tab);
  GetWindowRect(GetDlgItem(sheet_, IDOK), &ok);
  // The row of tabs lies between the two upper edges, so they must differ, while the lower edges
  // may coincide.
  EXPECT_GT(page.top, tab.top);
  EXPECT_LE(page.bottom, tab.bottom);
  EXPECT_LT(tab.bottom, ok.top);
  Look(sheet_, "property_sheet");

  ClickTab(2);
  EXPECT_EQ(Current(), 320);
  EXPECT_TRUE(Enabled(IDHELP));
  ClickButton(IDHELP);
  EXPECT_EQ(heard.back(), "320:HELP");
  // The middle page was never shown, so never made.
  EXPECT_EQ(SendMessage(sheet_, PSM_INDEXTOHWND, 1, 0), 0);
}

TEST_F(PropertySheetTest, CtrlTabAndClicksSwitchPagesAndAPageThatRefusesToGoStays) {
  ASSERT_NE(Modeless({Page(300), Page(310), Page(320)}), nullptr);
  HWND first = CurrentPage();
  // Puts the focus inside the page, the starting point for the check below that it moves on to the
  // next page.
  SendMessage(first, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(first, 301)), TRUE);
  heard.clear();

  SheetKey(VK_TAB, VK_CONTROL);
  EXPECT_EQ(Current(), 310);
  // The old page is asked before the new one is made, so a refusal would leave no half-opened page
  // behind.
  EXPECT_THAT(heard, ElementsAre("300:KILLACTIVE", "310:INIT", "310:SETACTIVE"));
  // Hidden, not destroyed: the same window is expected back at the end of the test.
  EXPECT_FALSE(IsWindowVisible(first));
  EXPECT_EQ(SendMessage(Tab(), TCM_GETCURSEL, 0, 0), 1);
  // The focus was in the old page: it goes to the new page's first control.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 311);
  // The page's up-down control, from its template, sits on its buddy's right edge.
  HWND spin = GetDlgItem(CurrentPage(), 312);
  // UDM_SETRANGE takes the upper limit in the low word and the lower in the high word, so this is
  // 1 to 99.
  SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(99, 1));
  SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(12, 0));
  // The key goes to the edit, which has the focus, and still steps its up-down control: 12 becomes
  // 13.
  SheetKey(VK_UP);
  char generations[8];
  GetDlgItemText(CurrentPage(), 311, generations, sizeof generations);
  EXPECT_STREQ(generations, "13");
  Look(sheet_, "property_sheet_dates");

  ClickTab(2);
  EXPECT_EQ(Current(), 320);
  // Ctrl+Shift+Tab goes back from 320 to 310, and Ctrl+Page Down then goes forward to 320 again.
  SheetKey(VK_TAB, VK_SHIFT, VK_CONTROL);
  EXPECT_EQ(Current(), 310);
  SheetKey(VK_NEXT, VK_CONTROL);
  EXPECT_EQ(Current(), 320);
  SheetKey(VK_TAB, VK_CONTROL);  // wraps round
  EXPECT_EQ(Current(), 300);
  ClickTab(1);
  // The focus is on the tabs after a click there; the arrows move through them.
  EXPECT_EQ(GetFocus(), Tab());

  // The dates page refuses to let go: Ctrl+Tab, a click and the arrow keys all leave it there.
  answer = [](HWND, int id, UINT code) -> LRESULT {
    return id == 310 && code == PSN_KILLACTIVE ? TRUE : 0;
  };
  heard.clear();
  SheetKey(VK_TAB, VK_CONTROL);
  ClickTab(0);
  SheetKey(VK_RIGHT);
  EXPECT_EQ(Current(), 310);
  EXPECT_EQ(SendMessage(Tab(), TCM_GETCURSEL, 0, 0), 1);
  // One question for each of the three attempts and no SETACTIVE, so no other page was activated
  // even for a moment.
  EXPECT_THAT(heard, ElementsAre("310:KILLACTIVE", "310:KILLACTIVE", "310:KILLACTIVE"));
  EXPECT_TRUE(IsWindowVisible(CurrentPage()));

  answer = nullptr;
  // With no answer set the page may go, and the arrow moves from tab 1 to tab 0.
  SheetKey(VK_LEFT);
  EXPECT_EQ(Current(), 300);
  EXPECT_TRUE(IsWindowVisible(first));
}

TEST_F(PropertySheetTest, OkAppliesTheMadePagesAndAnInvalidPageIsBroughtForward) {
  std::vector<HPROPSHEETPAGE> pages{Page(300), Page(310), Page(320)};
  PROPSHEETHEADER h = Header(&pages, PSH_NOAPPLYNOW, "Person");
  // The name page finds fault with its data once, when the sheet is on another page.
  int faults = 1;
  // Captures faults by reference, which holds because the modal PropertySheet call below returns
  // before the test's locals go.
  answer = [&faults](HWND, int id, UINT code) -> LRESULT {
    if (id == 300 && code == PSN_APPLY && faults > 0) {
      --faults;
      return PSNRET_INVALID_NOCHANGEPAGE;
    }
    return 0;
  };
  HWND seen_on_fault = nullptr;
  // The sheet is modal and PropertySheet does not return until it ends, so the user's steps have
  // to be laid down beforehand.
  Script({[] { tap(VK_TAB, VK_CONTROL); },
          [] { tap(VK_RETURN); },  // OK (the default): refused by the name page
          [&] {
            seen_on_fault = reinterpret_cast<HWND>(
                SendMessage(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
            tap(VK_RETURN);
          }});
  EXPECT_EQ(PropertySheet(&h), 1);
  ASSERT_NE(seen_on_fault, nullptr);
  // The first OK stops at page 300's fault, so 310 is not asked to apply until the second. Page
  // 320 was never made and hears nothing.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "300:INIT", "300:SETACTIVE", "300:KILLACTIVE", "310:INIT", "310:SETACTIVE",
                       // OK: the page leaves, then every page that was made applies.
                       "310:KILLACTIVE", "300:APPLY", "300:SETACTIVE",
                       // The name page came forward; OK again.
                       "300:KILLACTIVE", "300:APPLY", "310:APPLY"}));
  // Page 320 is released too, though it never had a window.
  EXPECT_EQ(released, 3);
}

TEST_F(PropertySheetTest, CancelIsAskedOfTheCurrentPageAndResetsTheMadeOnes) {
  std::vector<HPROPSHEETPAGE> pages{Page(300), Page(310), Page(320)};
  PROPSHEETHEADER h = Header(&pages, PSH_NOAPPLYNOW, "Person");
  int refusals = 1;
  answer = [&refusals](HWND, int, UINT code) -> LRESULT {
    // The count goes down only on PSN_QUERYCANCEL, as the && stops before it for other codes. The
    // first question finds 1 and is answered TRUE, a refusal; the second finds 0 and lets the
    // sheet go.
    return code == PSN_QUERYCANCEL && refusals-- > 0 ? TRUE : 0;
  };
  bool open_after_refusal = false;
  Script({[] { tap(VK_ESCAPE); },
          [&] {
            open_after_refusal = IsWindowVisible(GetActiveWindow()) != FALSE;
            // The close box asks the same question.
            PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
          }});
  EXPECT_EQ(PropertySheet(&h), 0);
  EXPECT_TRUE(open_after_refusal);
  // The refused Escape leaves no RESET. The second question, from the close box, is granted, and
  // the one page that was made is reset.
  EXPECT_THAT(heard, ElementsAre("300:INIT", "300:SETACTIVE", "300:QUERYCANCEL", "300:QUERYCANCEL",
                                 "300:RESET"));
  EXPECT_EQ(reset_by_close_box, 1);
}

TEST_F(PropertySheetTest, EnterPressesTheDefaultButtonAPageSet) {
  // The name page makes its own "Look up" the default, as a page of a search form does.
  on_active = [](HWND page, int id) {
    // The message goes to the sheet, but 302 is a control of the page, so the sheet has to look
    // beyond its own buttons to find the default.
    if (id == 300) SendMessage(GetParent(page), DM_SETDEFID, 302, 0);
  };
  ASSERT_NE(Modeless({Page(300), Page(310)}), nullptr);
  HWND page = CurrentPage();
  // The focus goes to another control than 302, so Enter reaches the button as the default and not
  // because it has the focus.
  SendMessage(sheet_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, 301)), TRUE);
  heard.clear();
  SheetKey(VK_RETURN);
  // No KILLACTIVE or APPLY either: the sheet's OK was not pressed.
  EXPECT_THAT(heard, ElementsAre("300:LOOKUP"));
  EXPECT_EQ(Current(), 300);

  // The default set to Cancel: Enter asks the page, and the sheet ends.
  SendMessage(sheet_, DM_SETDEFID, IDCANCEL, 0);
  SheetKey(VK_RETURN);
  EXPECT_THAT(heard, ElementsAre("300:LOOKUP", "300:QUERYCANCEL", "300:RESET"));
  EXPECT_EQ(CurrentPage(), nullptr);
  EXPECT_EQ(SendMessage(sheet_, PSM_GETRESULT, 0, 0), 0);
}

TEST_F(PropertySheetTest, PagesTakenOutLoseTheirWindowsAndPagesAddedGetATab) {
  HPROPSHEETPAGE name = Page(300);
  ASSERT_NE(Modeless({name, Page(310), Page(320)}), nullptr);
  HWND first = CurrentPage();
  // A page inside a sheet is the sheet's to release.
  EXPECT_FALSE(DestroyPropertySheetPage(name));

  // No handle is given, so the page is taken out by its index, 0.
  SendMessage(sheet_, PSM_REMOVEPAGE, 0, 0);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(released, 1);
  // The removed page was the current one, so the next page takes its place and is made now.
  EXPECT_EQ(Current(), 310);
  EXPECT_EQ(SendMessage(Tab(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(TabText(0), "Dates");
  EXPECT_EQ(SendMessage(Tab(), TCM_GETCURSEL, 0, 0), 0);

  // Added back at the end: its window is made anew when it is shown.
  EXPECT_TRUE(SendMessage(sheet_, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(Page(300))));
  EXPECT_EQ(TabText(2), "Name");
  heard.clear();
  ClickTab(2);
  EXPECT_THAT(heard, ElementsAre("310:KILLACTIVE", "300:INIT", "300:SETACTIVE"));
  // The order is now 310, 320, 300, so template id 300 is found at index 2.
  EXPECT_EQ(SendMessage(sheet_, PSM_IDTOINDEX, 0, 300), 2);

  // Taken out by handle; a page that never was a sheet's can be released by its maker.
  HPROPSHEETPAGE notes =
      reinterpret_cast<HPROPSHEETPAGE>(SendMessage(sheet_, PSM_INDEXTOPAGE, 1, 0));
  SendMessage(sheet_, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(notes));
  EXPECT_EQ(SendMessage(Tab(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(released, 2);
  HPROPSHEETPAGE spare = Page(320);
  EXPECT_TRUE(DestroyPropertySheetPage(spare));
  EXPECT_EQ(released, 3);
  DestroyWindow(sheet_);
  // Two pages were still in the sheet, 310 and the second 300; they go with it and bring the count
  // from 3 to 5.
  EXPECT_EQ(released, 5);
}

TEST_F(PropertySheetTest, PagesGivenAsRecordsAreCopiedWithTheCallersOwnBytes) {
  // The structure has to come first, with the caller's data right behind it, where page_proc reads
  // it.
  struct PageRecord {
    PROPSHEETPAGE psp;
    int extra;
  };
  PageRecord records[2] = {};
  const int ids[2] = {310, 320};
  for (int i = 0; i < 2; ++i) {
    PROPSHEETPAGE& psp = records[i].psp;
    // The size of the whole record tells the sheet how much to copy, and also how far it is to the
    // next record in the array.
    psp.dwSize = sizeof(PageRecord);
    psp.hInstance = GetModuleHandle(nullptr);
    psp.pszTemplate = MAKEINTRESOURCE(ids[i]);
    psp.pfnDlgProc = page_proc;
    psp.lParam = ids[i];
    records[i].extra = 70 + i;
  }
  PROPSHEETHEADER h{};
  h.dwSize = sizeof h;
  // PSH_PROPSHEETPAGE makes the sheet read ppsp instead of page handles, and PSH_USEPSTARTPAGE
  // picks the first page by its title instead of its index.
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW | PSH_USEPSTARTPAGE;
  h.hwndParent = owner_;
  h.pszCaption = "Person";
  h.nPages = 2;
  h.pStartPage = "Notes";
  h.ppsp = &records[0].psp;
  sheet_ = reinterpret_cast<HWND>(PropertySheet(&h));
  ASSERT_NE(sheet_, nullptr);
  records[1].extra = 0;  // the sheet has its own copy
  // "Notes" is the caption of template 320, the second record, so its 70 + 1 is heard first and
  // page 310 has no window yet.
  EXPECT_THAT(heard, ElementsAre("320:INIT", "320:EXTRA 71", "320:SETACTIVE"));
  ShowWindow(sheet_, SW_SHOW);
  PumpSheet();
  ClickTab(0);
  EXPECT_EQ(heard.back(), "310:SETACTIVE");
  // Page 310 is made by the click: INIT, EXTRA 70, SETACTIVE, so the extra value is the last entry
  // but one.
  EXPECT_EQ(heard[heard.size() - 2], "310:EXTRA 70");
}

// The owner draws the tabs, as the data-entry sheet does, by subclassing the sheet.
WNDPROC sheet_old_proc = nullptr;
int tabs_drawn = 0;
// Takes over the drawing of tabs and passes the rest on to the procedure it replaced, without
// which the sheet would stop working.
LRESULT owner_drawing_sheet(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DRAWITEM) {
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    if (di->CtlType == ODT_TAB) {
      ++tabs_drawn;
      HBRUSH brush =
          CreateSolidBrush(di->itemState & ODS_SELECTED ? RGB(255, 245, 203) : RGB(200, 200, 255));
      FillRect(di->hDC, &di->rcItem, brush);
      DeleteObject(brush);
      return TRUE;
    }
  }
  return CallWindowProc(sheet_old_proc, window, message, wparam, lparam);
}

TEST_F(PropertySheetTest, TabsOwnerDrawnWhenTheOwnerAsks) {
  ASSERT_NE(Modeless({Page(300), Page(310), Page(320)}), nullptr);
  tabs_drawn = 0;
  sheet_old_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&owner_drawing_sheet)));
  // The style is changed on the finished control, which from then on asks its parent, the sheet,
  // to draw each tab.
  SetWindowLong(Tab(), GWL_STYLE, GetWindowLong(Tab(), GWL_STYLE) | TCS_OWNERDRAWFIXED);
  RECT client{};
  GetClientRect(Tab(), &client);
  Canvas canvas(client.right, client.bottom, RGB(0, 0, 0));
  // The canvas's device context is handed over in wParam, so the tabs are drawn where their pixels
  // can be read back.
  SendMessage(Tab(), WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
  EXPECT_EQ(tabs_drawn, 3);
  RECT first{}, second{};
  SendMessage(Tab(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessage(Tab(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  // The first tab is selected and gets the pale yellow; the second gets the blue of the unselected
  // ones.
  EXPECT_EQ(canvas.At((first.left + first.right) / 2, (first.top + first.bottom) / 2),
            RGB(255, 245, 203));
  EXPECT_EQ(canvas.At((second.left + second.right) / 2, (second.top + second.bottom) / 2),
            RGB(200, 200, 255));
  InvalidateRect(sheet_, nullptr, TRUE);
  Look(sheet_, "property_sheet_owner_drawn_tabs");
  // Puts the sheet's own procedure back before TearDown destroys the window.
  SetWindowLongPtr(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sheet_old_proc));
}

// ---- A sheet inside a dialog ----

INT_PTR frame_proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// PSCB_PRECREATE hands over the sheet's dialog template before the window is made, the moment at
// which it can still become a child.
int precreate_child(HWND, UINT message, LPARAM lparam) {
  if (message == PSCB_PRECREATE) {
    auto* t = reinterpret_cast<DLGTEMPLATE*>(lparam);
    // Assigned, not added to, so the styles of a free-standing window go. DS_SETFONT has to stay
    // in the list, because it says that font data follows in the template.
    t->style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_3DLOOK | DS_CONTROL | DS_SETFONT;
    // Lets the outer dialog's Tab key step into the sheet's controls instead of treating the sheet
    // as a single one.
    t->dwExtendedStyle |= WS_EX_CONTROLPARENT;
  }
  return 0;
}

TEST_F(PropertySheetTest, AChildSheetInsideADialogIsReachedWithTabAndShiftTab) {
  HWND frame =
      CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(500), owner_, frame_proc, 0);
  ASSERT_NE(frame, nullptr);
  std::vector<HPROPSHEETPAGE> pages{Page(300), Page(310), Page(320)};
  PROPSHEETHEADER h = Header(&pages, PSH_MODELESS | PSH_NOAPPLYNOW | PSH_USECALLBACK, "");
  // A child window needs the dialog as its parent, so this replaces the owner that Header put in.
  h.hwndParent = frame;
  h.pfnCallback = precreate_child;
  sheet_ = reinterpret_cast<HWND>(PropertySheet(&h));
  ASSERT_NE(sheet_, nullptr);
  EXPECT_EQ(GetParent(sheet_), frame);
  EXPECT_TRUE(GetWindowLong(sheet_, GWL_STYLE) & WS_CHILD);
  // The dialog hides the sheet's own buttons and puts the sheet where its frame is.
  ShowWindow(GetDlgItem(sheet_, IDOK), SW_HIDE);
  ShowWindow(GetDlgItem(sheet_, IDCANCEL), SW_HIDE);
  RECT place{};
  // Given in screen coordinates, whereas a child is placed relative to its parent's client area;
  // hence the conversion below.
  GetWindowRect(GetDlgItem(frame, 502), &place);
  POINT at{place.left, place.top};
  ScreenToClient(frame, &at);
  // In the frame's place in the tab order too: after the relative's field.
  SetWindowPos(sheet_, GetDlgItem(frame, 502), at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(frame, SW_SHOW);
  Pump();
  SendMessage(frame, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(frame, 501)), TRUE);

  // Seven steps make a full round back to 501. The sheet's own OK and Cancel are hidden, so the
  // IDOK and IDCANCEL met on the way are the dialog's.
  std::vector<int> forward;
  for (int i = 0; i < 7; ++i) {
    Key(frame, VK_TAB);
    forward.push_back(GetDlgCtrlID(GetFocus()));
  }
  // The page comes first, then the tabs, as in a sheet of its own.
  EXPECT_THAT(forward, ElementsAre(301, 302, 303, ID_PSTABCONTROL, IDOK, IDCANCEL, 501));
  std::vector<int> back;
  for (int i = 0; i < 3; ++i) {
    Key(frame, VK_TAB, VK_SHIFT);
    back.push_back(GetDlgCtrlID(GetFocus()));
  }
  // From 501 backwards, the sheet is entered at its last stop, the tabs.
  EXPECT_THAT(back, ElementsAre(IDCANCEL, IDOK, ID_PSTABCONTROL));
  EXPECT_TRUE(IsChild(sheet_, GetFocus()));
  Look(frame, "property_sheet_in_dialog");
  DestroyWindow(frame);
  // The sheet went with its parent, so TearDown has nothing left to destroy.
  sheet_ = nullptr;
  EXPECT_EQ(released, 3);
}

// ---- The four-page wizard ----

// The start page's box says whether the places page is wanted; the buttons follow the page.
void wizard_pages_act(HWND page, int id) {
  HWND sheet = GetParent(page);
  switch (id) {
    case 400:
      // The first page has nothing before it: Back is left out of the enabled buttons and hidden
      // as well, and the other cases have to show it again.
      SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
      ShowWindow(GetDlgItem(sheet, ID_WIZBACK), SW_HIDE);
      break;
    case 430:
      SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
      ShowWindow(GetDlgItem(sheet, ID_WIZBACK), SW_SHOW);
      break;
    default:
      SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
      ShowWindow(GetDlgItem(sheet, ID_WIZBACK), SW_SHOW);
      break;
  }
}

// Relies on the start page being at index 0 and already made, which holds in a wizard that opens
// on it.
HWND start_page(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessage(sheet, PSM_INDEXTOHWND, 0, 0));
}

LRESULT wizard_answers(HWND page, int id, UINT code) {
  // Read from the box at each notification, so a change made after going back takes effect on the
  // next pass.
  const bool skip_places = IsDlgButtonChecked(start_page(GetParent(page)), 401) == BST_CHECKED;
  // -1 in reply to PSN_SETACTIVE makes the wizard pass over the page in the direction it was
  // going, so Back skips it as Next does.
  if (id == 410 && code == PSN_SETACTIVE && skip_places) return -1;
  // Back from the last page goes straight to the start.
  if (id == 430 && code == PSN_WIZBACK) return 400;
  return 0;
}

TEST_F(PropertySheetTest, WizardRoutesBackNextAndFinishAroundASkippedPage) {
  // Both hooks have to be in place before the sheet is made, since the first page becomes active
  // while it is being created.
  on_active = wizard_pages_act;
  answer = wizard_answers;
  ASSERT_NE(Modeless({Page(400), Page(410), Page(420), Page(430)}, PSH_WIZARD), nullptr);
  EXPECT_EQ(Current(), 400);
  EXPECT_FALSE(IsWindowVisible(Tab()));
  EXPECT_FALSE(Shows(ID_WIZBACK));
  EXPECT_TRUE(Shows(ID_WIZNEXT) && Enabled(ID_WIZNEXT));
  EXPECT_FALSE(Shows(ID_WIZFINISH));
  EXPECT_FALSE(Shows(IDOK));  // the hidden OK
  EXPECT_EQ(LOWORD(SendMessage(sheet_, DM_GETDEFID, 0, 0)), ID_WIZNEXT);
  Look(sheet_, "wizard");

  CheckDlgButton(CurrentPage(), 401, BST_CHECKED);
  heard.clear();
  ClickButton(ID_WIZNEXT);
  EXPECT_EQ(Current(), 420);
  // Page 410 is made in order to be asked, refuses, and gets no KILLACTIVE, as it never became
  // active.
  EXPECT_THAT(heard, ElementsAre("400:WIZNEXT", "400:KILLACTIVE", "410:INIT", "410:SETACTIVE",
                                 "420:INIT", "420:SETACTIVE"));
  // Back from 420 meets 410, which refuses again, and so ends at the start page.
  ClickButton(ID_WIZBACK);
  EXPECT_EQ(Current(), 400);

  CheckDlgButton(CurrentPage(), 401, BST_UNCHECKED);
  ClickButton(ID_WIZNEXT);
  EXPECT_EQ(Current(), 410);
  ClickButton(ID_WIZNEXT);
  ClickButton(ID_WIZNEXT);
  EXPECT_EQ(Current(), 430);
  // Finish in Next's place, and it is the default now.
  EXPECT_TRUE(Shows(ID_WIZFINISH) && Enabled(ID_WIZFINISH));
  EXPECT_FALSE(Shows(ID_WIZNEXT));
  EXPECT_EQ(LOWORD(SendMessage(sheet_, DM_GETDEFID, 0, 0)), ID_WIZFINISH);
  RECT next{}, finish{};
  GetWindowRect(GetDlgItem(sheet_, ID_WIZNEXT), &next);
  GetWindowRect(GetDlgItem(sheet_, ID_WIZFINISH), &finish);
  EXPECT_EQ(next.left, finish.left);
  Look(sheet_, "wizard_last_page");

  // Back from the last page names the start page.
  ClickButton(ID_WIZBACK);
  EXPECT_EQ(Current(), 400);
  // With the box clear no page is skipped: 410, 420, 430.
  for (int i = 0; i < 3; ++i) ClickButton(ID_WIZNEXT);
  ASSERT_EQ(Current(), 430);

  // The page refuses to finish once; the finish text hides Back and Next.
  answer = [](HWND, int id, UINT code) -> LRESULT {
    // Replaces wizard_answers as a whole; TRUE in reply to PSN_WIZFINISH keeps the wizard open.
    return id == 430 && code == PSN_WIZFINISH ? TRUE : 0;
  };
  ClickButton(ID_WIZFINISH);
  EXPECT_EQ(Current(), 430);
  SendMessage(sheet_, PSM_SETFINISHTEXT, 0, reinterpret_cast<LPARAM>("&Done"));
  EXPECT_EQ(Text(ID_WIZFINISH), "&Done");
  EXPECT_FALSE(Shows(ID_WIZBACK));
  EXPECT_FALSE(Shows(ID_WIZNEXT));
  answer = nullptr;
  heard.clear();
  ClickButton(ID_WIZFINISH);
  EXPECT_THAT(heard, ElementsAre("430:WIZFINISH"));
  EXPECT_EQ(CurrentPage(), nullptr);
  EXPECT_EQ(SendMessage(sheet_, PSM_GETRESULT, 0, 0), 1);
}

TEST_F(PropertySheetTest, WizardEnterGoesThroughTheHiddenOkToNextAndFinish) {
  // As the program's wizards do: the default is always the hidden OK.
  on_active = [](HWND page, int id) {
    // Setting the wizard buttons also moves the default to Next or Finish, so DM_SETDEFID has to
    // come after it.
    wizard_pages_act(page, id);
    SendMessage(GetParent(page), DM_SETDEFID, IDOK, 0);
  };
  std::vector<HPROPSHEETPAGE> pages{Page(400), Page(410), Page(420), Page(430)};
  PROPSHEETHEADER h = Header(&pages, PSH_WIZARD, "");
  std::vector<int> seen;
  // Notes the page before pressing Enter, so seen lists where each press was made, not where it
  // led.
  auto enter = [&] {
    seen.push_back(id_of(
        reinterpret_cast<HWND>(SendMessage(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0))));
    tap(VK_RETURN);
  };
  // Three presses go forward to 430 and the fourth finishes there.
  Script({enter, enter, enter, enter});
  EXPECT_EQ(PropertySheet(&h), 1);
  EXPECT_THAT(seen, ElementsAre(400, 410, 420, 430));
  EXPECT_EQ(heard.back(), "430:WIZFINISH");
}

TEST_F(PropertySheetTest, WizardCancelIsAskedAndMayBeRefused) {
  on_active = wizard_pages_act;
  int refusals = 1;
  answer = [&refusals](HWND, int, UINT code) -> LRESULT {
    return code == PSN_QUERYCANCEL && refusals-- > 0 ? TRUE : 0;
  };
  std::vector<HPROPSHEETPAGE> pages{Page(400), Page(410), Page(420), Page(430)};
  PROPSHEETHEADER h = Header(&pages, PSH_WIZARD, "");
  int page_after_refusal = 0;
  // Enter leads from 400 to 410, Escape is refused there, and the third step cancels again. That
  // last one is posted, so the step returns before the sheet ends.
  Script({[] { tap(VK_RETURN); }, [] { tap(VK_ESCAPE); },
          [&] {
            page_after_refusal = id_of(reinterpret_cast<HWND>(
                SendMessage(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0)));
            PostMessage(GetActiveWindow(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
          }});
  EXPECT_EQ(PropertySheet(&h), 0);
  EXPECT_EQ(page_after_refusal, 410);
  // IsSubsetOf ignores order but counts duplicates, so 410 must have been asked twice. Both pages
  // that were visited are reset.
  EXPECT_THAT(
      (std::vector<std::string>{"410:QUERYCANCEL", "410:QUERYCANCEL", "400:RESET", "410:RESET"}),
      IsSubsetOf(heard));
}

}  // namespace
