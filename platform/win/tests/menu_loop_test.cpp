// The menu loop: pop-up menus tracked with scripted keys and mouse input, the menu bar opened
// with Alt, a letter or a click, what the owner hears on the way, and pictures of open menus.
//
// Input is queued before the menu opens, or fed by the headless display's idle handler when the
// loop runs dry (a scripted user); a script that runs out fails the test instead of hanging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/timer.h"

namespace {

using dialog_test::tap;
using ::testing::Contains;
using ::testing::ElementsAre;

POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void click(POINT p) {
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, true, p);
  input_mouse_button(VK_LBUTTON, false, p);
}

class MenuLoopTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    program_ = GetModuleHandle(nullptr);
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300);
    SetFocus(owner_);
    context_ = LoadMenu(program_, "CONTEXT");
    popup_ = GetSubMenu(context_, 0);
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
      if (w != owner_) return std::nullopt;
      switch (m) {
        case WM_ENTERMENULOOP:
          trace_.push_back("enter " + std::to_string(wp));
          break;
        case WM_EXITMENULOOP:
          trace_.push_back("exit " + std::to_string(wp));
          break;
        case WM_INITMENU:
          trace_.push_back("init");
          break;
        case WM_INITMENUPOPUP:
          trace_.push_back("popup " + std::to_string(LOWORD(lp)));
          if (on_init_popup_) on_init_popup_(reinterpret_cast<HMENU>(wp));
          break;
        case WM_UNINITMENUPOPUP:
          trace_.push_back("unpopup");
          break;
        case WM_MENUSELECT:
          if (HIWORD(wp) == 0xFFFF && lp == 0) {
            trace_.push_back("select none");
          } else {
            trace_.push_back("select " + std::to_string(LOWORD(wp)));
          }
          break;
        case WM_MENUCHAR:
          trace_.push_back(std::string("char ") + static_cast<char>(LOWORD(wp)));
          return menu_char_answer_;
        case WM_COMMAND:
          commands_.push_back(LOWORD(wp));
          break;
        case WM_ENTERIDLE:
          if (wp == MSGF_MENU) ++idles_;
          break;
        default:
          break;
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    if (IsMenu(context_)) DestroyMenu(context_);
    DialogTest::TearDown();
  }
  // Each time the loop runs dry the next step runs; when none is left the test fails.
  // A menu left open when the script has run out is closed.
  void MenuScript(std::deque<std::function<void()>> steps) {
    Script(std::move(steps), [] { EndMenu(); });
  }
  BOOL Track(UINT flags) { return TrackPopupMenu(popup_, flags, 100, 100, 0, owner_, nullptr); }
  RECT ItemRect(HMENU menu, int position, HWND window = nullptr) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(window, menu, static_cast<UINT>(position), &r));
    return r;
  }

  HINSTANCE program_ = nullptr;
  HWND owner_ = nullptr;
  HMENU context_ = nullptr;
  HMENU popup_ = nullptr;
  std::vector<std::string> trace_;
  std::vector<int> commands_;
  std::function<void(HMENU)> on_init_popup_;
  LRESULT menu_char_answer_ = 0;
  int idles_ = 0;
};

TEST_F(MenuLoopTest, ArrowsAndEnterChooseAndTheCommandIsReturnedWithoutAMessage) {
  tap(VK_DOWN);  // Alpha
  tap(VK_DOWN);  // Beta
  tap(VK_RETURN);
  EXPECT_EQ(Track(TPM_RETURNCMD | TPM_LEFTALIGN), 201);
  Pump();
  EXPECT_TRUE(commands_.empty());
  EXPECT_THAT(trace_, ElementsAre("enter 1", "init", "popup 0", "select 200", "select 201",
                                  "unpopup", "select none", "exit 1"));
  EXPECT_EQ(dialog_test::window_top_levels_count(), 1);  // no menu window is left
}

TEST_F(MenuLoopTest, WithoutReturnCmdTheChoiceIsPostedToTheOwner) {
  tap(VK_UP);  // wraps to the last item, "B&roken"
  tap(VK_RETURN);
  EXPECT_EQ(Track(0), TRUE);
  Pump();
  EXPECT_THAT(commands_, ElementsAre(203));
}

TEST_F(MenuLoopTest, EscapeOrAClickOutsideCancels) {
  tap(VK_DOWN);
  tap(VK_ESCAPE);
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
  MenuScript({[] { click(POINT{5, 5}); }});
  EXPECT_EQ(Track(0), FALSE);
  Pump();
  EXPECT_TRUE(commands_.empty());
}

TEST_F(MenuLoopTest, MnemonicsChooseAndAGreyedItemCannotBeChosen) {
  input_type_text("r");  // "B&roken"
  EXPECT_EQ(Track(TPM_RETURNCMD), 203);
  // "&Gamma" is greyed: its letter selects it but chooses nothing.
  input_type_text("g");
  tap(VK_RETURN);
  tap(VK_ESCAPE);
  trace_.clear();
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
  EXPECT_THAT(trace_, Contains("select 202"));
}

TEST_F(MenuLoopTest, ALetterNoItemHasIsOfferedToTheOwner) {
  menu_char_answer_ = MAKELRESULT(1, MNC_EXECUTE);  // "choose the item at position 1"
  input_type_text("z");
  EXPECT_EQ(Track(TPM_RETURNCMD), 201);
  EXPECT_THAT(trace_, Contains("char z"));
  // The owner may also close the menu, or let the letter be refused with a beep.
  menu_char_answer_ = MAKELRESULT(0, MNC_CLOSE);
  input_type_text("z");
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
  menu_char_answer_ = 0;
  const unsigned beeps = message_beep_count();
  input_type_text("z");
  tap(VK_ESCAPE);
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
  EXPECT_EQ(message_beep_count(), beeps + 1);
}

TEST_F(MenuLoopTest, TheMouseChoosesWhereTheButtonGoesUp) {
  MenuScript({[&] { click(centre(ItemRect(popup_, 3))); }});
  EXPECT_EQ(Track(TPM_RETURNCMD), 203);
  // A click on a greyed item chooses nothing; the menu stays until it is cancelled.
  MenuScript({[&] { click(centre(ItemRect(popup_, 2))); }, [] { tap(VK_ESCAPE); }});
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
  EXPECT_GE(idles_, 2);
}

TEST_F(MenuLoopTest, TheRightButtonChoosesOnlyWhenAllowed) {
  auto right_click = [&] {
    const POINT p = centre(ItemRect(popup_, 0));
    input_mouse_move(p);
    input_mouse_button(VK_RBUTTON, true, p);
    input_mouse_button(VK_RBUTTON, false, p);
  };
  MenuScript({right_click});
  EXPECT_EQ(Track(TPM_RETURNCMD | TPM_RIGHTBUTTON), 200);
  MenuScript({right_click, [] { tap(VK_ESCAPE); }});
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
}

TEST_F(MenuLoopTest, EveryMessageOfTheLoopIsOfferedToTheFilterHookWithTheMenuCode) {
  static int menu_keys = 0;
  menu_keys = 0;
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        const MSG* m = reinterpret_cast<const MSG*>(lparam);
        if (code == MSGF_MENU && m->message == WM_KEYDOWN) {
          ++menu_keys;
          // The hook takes F1 for itself (as the wrapper's help hook does).
          if (m->wParam == VK_F1) return 1;
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      nullptr, 0);
  tap(VK_F1);
  tap(VK_DOWN);
  tap(VK_RETURN);
  EXPECT_EQ(Track(TPM_RETURNCMD), 200);
  EXPECT_EQ(menu_keys, 3);
  UnhookWindowsHookEx(hook);
}

TEST_F(MenuLoopTest, NoNotifyKeepsTheOwnerOutOfTheMenusWork) {
  tap(VK_DOWN);
  tap(VK_RETURN);
  EXPECT_EQ(Track(TPM_RETURNCMD | TPM_NONOTIFY), 200);
  EXPECT_THAT(trace_, ElementsAre("enter 1", "select none", "exit 1"));
}

TEST_F(MenuLoopTest, EndMenuFromATimerClosesTheMenu) {
  SetTimer(owner_, 1, 100, [](HWND w, UINT, std::uintptr_t id, DWORD) {
    KillTimer(w, id);
    EndMenu();
  });
  EXPECT_EQ(Track(TPM_RETURNCMD), 0);
  EXPECT_FALSE(EndMenu());
}

TEST_F(MenuLoopTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_OWNERDRAW, 50, reinterpret_cast<LPCSTR>(0x1234));
  int measured = 0;
  int drawn = 0;
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      EXPECT_EQ(mis->CtlType, ODT_MENU);
      EXPECT_EQ(mis->itemData, 0x1234u);
      mis->itemWidth = 80;
      mis->itemHeight = 30;
      ++measured;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      EXPECT_EQ(dis->hwndItem, reinterpret_cast<HWND>(menu));
      EXPECT_EQ(dis->rcItem.bottom - dis->rcItem.top, 30);
      ++drawn;
      return TRUE;
    }
    return std::nullopt;
  });
  MenuScript({[] { tap(VK_ESCAPE); }});
  TrackPopupMenu(menu, 0, 10, 10, 0, owner_, nullptr);
  EXPECT_EQ(measured, 1);
  EXPECT_GE(drawn, 1);
  DestroyMenu(menu);
}

TEST_F(MenuLoopTest, AMenuIsKeptOnTheScreenAndAlignedAsAsked) {
  RECT shown{};
  MenuScript({[&] {
    shown = ItemRect(popup_, 0);
    tap(VK_ESCAPE);
  }});
  TrackPopupMenu(popup_, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 300, 300, 0, owner_, nullptr);
  EXPECT_LT(shown.right, 300);
  EXPECT_LT(shown.bottom, 300);
  MenuScript({[&] {
    shown = ItemRect(popup_, 3);
    tap(VK_ESCAPE);
  }});
  TrackPopupMenu(popup_, 0, 5000, 5000, 0, owner_, nullptr);
  EXPECT_LE(shown.right, 1024);
  EXPECT_LE(shown.bottom, 768);
}

// ---- The menu bar ----

class MenuBarTest : public MenuLoopTest {
 protected:
  void SetUp() override {
    MenuLoopTest::SetUp();
    bar_ = LoadMenu(program_, "MAINMENU");
    SetMenu(owner_, bar_);
  }
  // Runs what is queued (and the script) through the owner's message loop.
  void Run() {
    MSG msg;
    for (int n = 0; n < 500 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  HMENU bar_ = nullptr;
};

TEST_F(MenuBarTest, AltAndALetterOpensAPopupAndLettersWalkDownToTheCommand) {
  input_key(VK_MENU, true);
  tap('F');
  input_key(VK_MENU, false);
  input_type_text("r2");  // "&Recent", then "&2 second.gvx"
  Run();
  EXPECT_THAT(commands_, ElementsAre(111));
  EXPECT_THAT(trace_, ElementsAre("enter 0", "init", "select 0", "popup 0", "select 100",
                                  "select 3", "popup 3", "select 110", "select 111", "unpopup",
                                  "unpopup", "select none", "exit 0"));
}

TEST_F(MenuBarTest, AltAloneSelectsTheBarAndTheArrowsMoveThroughIt) {
  tap(VK_MENU);
  tap(VK_RIGHT);  // Edit
  tap(VK_DOWN);   // opens Edit with Undo selected
  tap(VK_DOWN);   // Cut
  tap(VK_RETURN);
  Run();
  EXPECT_THAT(commands_, ElementsAre(121));
  // Alt alone then Escape leaves the bar with nothing chosen; a second Alt does the same.
  trace_.clear();
  tap(VK_MENU);
  tap(VK_ESCAPE);
  tap(VK_MENU);
  tap(VK_MENU);
  Run();
  EXPECT_EQ(commands_.size(), 1u);
  EXPECT_EQ(std::count(trace_.begin(), trace_.end(), "exit 0"), 2);
}

TEST_F(MenuBarTest, LeftAndRightCarryTheOpenPopupAlongTheBar) {
  tap(VK_MENU);
  tap(VK_DOWN);    // File open, New selected
  tap(VK_RIGHT);   // New has no submenu: on to Edit, opened
  tap(VK_RIGHT);   // Help
  tap(VK_RETURN);  // Help is a command of the bar itself
  Run();
  EXPECT_THAT(commands_, ElementsAre(130));
  EXPECT_THAT(trace_, Contains("popup 1"));
}

TEST_F(MenuBarTest, TheMenuCanChangeItsItemsWhenItOpens) {
  on_init_popup_ = [](HMENU popup) { EnableMenuItem(popup, 120, MF_BYCOMMAND | MF_ENABLED); };
  input_key(VK_MENU, true);
  tap('E');
  input_key(VK_MENU, false);
  input_type_text("u");  // "&Undo", greyed in the template
  Run();
  EXPECT_THAT(commands_, ElementsAre(120));
}

TEST_F(MenuBarTest, ClicksOpenTheBarAndChooseAnItem) {
  MenuScript({[&] { click(centre(ItemRect(GetSubMenu(bar_, 1), 1))); }});
  const POINT edit = centre(ItemRect(bar_, 1, owner_));
  input_mouse_move(edit);
  input_mouse_button(VK_LBUTTON, true, edit);
  input_mouse_button(VK_LBUTTON, false, edit);
  Run();
  EXPECT_THAT(commands_, ElementsAre(121));
  EXPECT_TRUE(script_.empty());
}

TEST_F(MenuBarTest, HoveringOverTheBarWhileAPopupIsOpenMovesToTheNextPopup) {
  MenuScript({[&] { input_mouse_move(centre(ItemRect(bar_, 0, owner_))); },
              [&] {
                EXPECT_THAT(trace_, Contains("popup 0"));
                tap(VK_ESCAPE);
                tap(VK_ESCAPE);
              }});
  click(centre(ItemRect(bar_, 1, owner_)));
  Run();
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(script_.empty());
}

TEST_F(MenuBarTest, AWindowWithoutAMenuBeepsAtAnAltLetter) {
  SetMenu(owner_, nullptr);
  const unsigned beeps = message_beep_count();
  input_key(VK_MENU, true);
  tap('F');
  input_key(VK_MENU, false);
  Run();
  EXPECT_EQ(message_beep_count(), beeps + 1);
  EXPECT_TRUE(trace_.empty());
  DestroyMenu(bar_);
}

TEST_F(MenuBarTest, PicturesOfTheBarAndAnOpenMenu) {
  CheckMenuItem(bar_, 122, MF_CHECKED);
  std::string bar_png;
  std::string popup_png;
  MenuScript({[&] {
    // The open Edit menu: one window of the menu class besides the hidden capture window.
    HWND popup = nullptr;
    for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
      char name[16];
      GetClassName(h, name, sizeof name);
      if (std::string(name) == "#32768" && IsWindowVisible(h)) popup = h;
    }
    ASSERT_NE(popup, nullptr);
    popup_png = dialog_test::png_path("menu_popup");
    EXPECT_TRUE(window_save_png(popup, popup_png.c_str()));
    bar_png = dialog_test::png_path("menu_bar");
    EXPECT_TRUE(window_save_png(owner_, bar_png.c_str()));
    tap(VK_ESCAPE);
    tap(VK_ESCAPE);
  }});
  input_key(VK_MENU, true);
  tap('E');
  input_key(VK_MENU, false);
  input_key(VK_DOWN, true);
  input_key(VK_DOWN, false);
  Run();
  EXPECT_FALSE(popup_png.empty());
}

}  // namespace
