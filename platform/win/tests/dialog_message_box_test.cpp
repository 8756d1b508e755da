// Message boxes: the real box (a dialog built in memory) with the buttons, default button and
// icon its style asks for, answered by scripted keys; the answerer that tests install; and the
// headless display's cancelling answer when nobody could click.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/static_control.h"
#include "platform/win/system_metrics.h"

namespace {

using dialog_test::tap;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// What a box showed: its buttons (id and text), its default, the focus, its caption and icon.
struct Seen {
  // In the order of the box's child windows, which the tests compare with the order the buttons
  // should have.
  std::vector<int> ids;
  std::vector<std::string> texts;
  int default_id = 0;
  int focus = 0;
  std::string caption;
  bool icon = false;
  // Starts as true so that a box nobody looked at fails the check that its owner was disabled.
  bool owner_enabled = true;
  RECT rect{};
};

// Must be called while the box is up, since its windows are gone once MessageBox returns.
// Everything is copied out for the checks that follow.
Seen look_at(HWND box, HWND owner) {
  Seen s;
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16];
    GetClassName(c, cls, sizeof cls);
    char text[64];
    GetWindowText(c, text, sizeof text);
    if (std::string(cls) == "button") {
      s.ids.push_back(GetDlgCtrlID(c));
      s.texts.push_back(text);
    } else if (GetWindowLong(c, GWL_STYLE) & SS_ICON) {
      s.icon = SendMessage(c, STM_GETICON, 0, 0) != 0;
    }
  }
  // Only the low word is the id; the high word carries a flag saying that there is a default
  // button.
  s.default_id = LOWORD(SendMessage(box, DM_GETDEFID, 0, 0));
  s.focus = GetDlgCtrlID(GetFocus());
  char caption[64];
  GetWindowText(box, caption, sizeof caption);
  s.caption = caption;
  // Without an owner there is nothing to disable, and the field keeps the value of an enabled one.
  s.owner_enabled = owner == nullptr || IsWindowEnabled(owner);
  GetWindowRect(box, &s.rect);
  return s;
}

// Runs real boxes on the headless display. MessageBox blocks, so the inspection and the key
// presses happen from the idle handler while the box's own loop is running.
class MessageBoxTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    set_message_box_answerer(nullptr);
    // Without this, a headless run would be given the cancelling answer and no box would appear.
    set_message_box_real_when_headless(true);
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300);
  }
  void TearDown() override {
    // The setting belongs to the program and not to the fixture, so it would carry over into later
    // tests.
    set_message_box_real_when_headless(false);
    DialogTest::TearDown();
  }
  // Runs the box; when its loop first runs dry the box is looked at and `keys` are pressed, and
  // each later dry run presses nothing (the test fails if the box is still up by then).
  int Box(UINT type, std::function<void()> keys, LPCSTR caption = "Caption",
          LPCSTR text = "Something happened.") {
    bool looked = false;
    headless_set_idle_handler([&] {
      if (looked) {
        ADD_FAILURE() << "the box did not end";
        // Ends the box by force so that a failing test stops instead of hanging. -7 is no button's
        // id, so the caller's comparison fails as well.
        EndDialog(GetActiveWindow(), -7);
        return;
      }
      looked = true;
      // Looked at before the keys are pressed, because the keys normally close the box.
      seen_ = look_at(GetActiveWindow(), owner_);
      keys();
    });
    return MessageBox(owner_, text, caption, type);
  }

  HWND owner_ = nullptr;
  Seen seen_;
};

TEST_F(MessageBoxTest, EachTypeHasItsButtonsDefaultAndEscapeAnswer) {
  struct Case {
    UINT type;
    std::vector<int> ids;
    int default_id;
    UINT key;
    int answer;
  } const cases[] = {
      {MB_OK, {IDOK}, IDOK, VK_ESCAPE, IDOK},
      {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, VK_ESCAPE, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, VK_RETURN, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2,
       {IDABORT, IDRETRY, IDIGNORE},
       IDRETRY,
       VK_RETURN,
       IDRETRY},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, VK_RETURN, IDCANCEL},
      {MB_YESNO, {IDYES, IDNO}, IDYES, VK_RETURN, IDYES},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, VK_ESCAPE, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3,
       {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
       IDCONTINUE,
       VK_RETURN,
       IDCONTINUE},
      {MB_OK | MB_DEFBUTTON4, {IDOK}, IDOK, VK_RETURN, IDOK},  // past the last: the first
  };
  // The default button number picks from the row: MB_DEFBUTTON2 on Abort, Retry, Ignore gives
  // Retry, and Return then answers with it. Escape gives Cancel where there is one, and OK in a
  // box whose only button is OK.
  for (const Case& c : cases) {
    EXPECT_EQ(Box(c.type, [&] { tap(c.key); }), c.answer) << c.type;
    EXPECT_THAT(seen_.ids, ElementsAreArray(c.ids)) << c.type;
    EXPECT_EQ(seen_.default_id, c.default_id) << c.type;
    // The focus starts on the default button, not simply on the first one.
    EXPECT_EQ(seen_.focus, c.default_id) << c.type;
    EXPECT_FALSE(seen_.owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
  EXPECT_EQ(dialog_test::window_top_levels_count(), 1);
}

TEST_F(MessageBoxTest, ABoxWithoutCancelIgnoresEscapeAndTakesItsMnemonics) {
  EXPECT_EQ(Box(MB_YESNO,
                [] {
                  // Escape must leave the box standing, so that the following key is the one that
                  // answers.
                  tap(VK_ESCAPE);
                  input_type_text("n");
                }),
            IDNO);
  // Checked before the second box runs, because that one overwrites what was seen.
  EXPECT_THAT(seen_.texts, ElementsAre("&Yes", "&No"));
  EXPECT_EQ(Box(MB_ABORTRETRYIGNORE,
                [] {
                  tap(VK_ESCAPE);
                  // The focus starts on Abort; two tabs take it over Retry to Ignore, and the
                  // space bar presses the button that has the focus.
                  tap(VK_TAB);
                  tap(VK_TAB);
                  tap(VK_SPACE);
                }),
            IDIGNORE);
}

TEST_F(MessageBoxTest, TheCaptionIconAndHelpButton) {
  std::vector<UINT> helps;
  set_message_handler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Help does not end the box. It only sends WM_HELP to the owner, so the box is still there to
    // take the Escape that follows.
    if (w == owner_ && m == WM_HELP) helps.push_back(m);
    return std::nullopt;
  });
  EXPECT_EQ(Box(
                MB_OK | MB_ICONEXCLAMATION | MB_HELP,
                [] {
                  tap(VK_TAB);  // to Help
                  tap(VK_SPACE);
                  tap(VK_ESCAPE);
                },
                nullptr),
            IDOK);
  // The caption was passed as null, which gives the standard title.
  EXPECT_EQ(seen_.caption, "Error");
  EXPECT_TRUE(seen_.icon);
  EXPECT_THAT(seen_.ids, ElementsAre(IDOK, IDHELP));
  EXPECT_EQ(helps.size(), 1u);
}

TEST_F(MessageBoxTest, ALongTextIsWrappedToStayOnTheScreen) {
  std::string words;
  // 400 times five characters make 2000, far too wide for one line on a screen.
  for (int i = 0; i < 400; ++i) words += "word ";
  EXPECT_EQ(Box(
                MB_OK, [] { tap(VK_RETURN); }, "Long", words.c_str()),
            IDOK);
  EXPECT_LE(seen_.rect.right - seen_.rect.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GE(seen_.rect.left, 0);
}

TEST_F(MessageBoxTest, TaskModalWithoutAnOwnerDisablesTheProgramsWindowsAndStaysInFront) {
  HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100);
  bool owner_enabled = true;
  bool other_enabled = true;
  HWND box = nullptr;
  HWND front = nullptr;
  headless_set_idle_handler([&] {
    owner_enabled = IsWindowEnabled(owner_);
    other_enabled = IsWindowEnabled(other);
    // The box has no window to stay above: brought forward, the program's windows stay
    // behind it.
    box = GetActiveWindow();
    // SWP_NOACTIVATE leaves the box active, so that the Return below still goes to it. Only the
    // stacking order is being tried.
    SetWindowPos(owner_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    front = GetWindow(owner_, GW_HWNDFIRST);
    tap(VK_RETURN);
  });
  // With no owner to disable, MB_TASKMODAL disables the program's top-level windows instead, and
  // they must be enabled again when the box ends.
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OK | MB_TASKMODAL), IDOK);
  EXPECT_FALSE(owner_enabled);
  EXPECT_FALSE(other_enabled);
  EXPECT_NE(box, owner_);
  EXPECT_EQ(front, box);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_TRUE(IsWindowEnabled(other));
}

TEST_F(MessageBoxTest, TheBoxsLoopUsesTheMessageBoxFilterCode) {
  static int box_keys = 0;
  box_keys = 0;
  HHOOK hook = SetWindowsHookEx(
      WH_MSGFILTER,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        // A tap also releases the key, so only the press is counted and one tap gives exactly one.
        if (code == MSGF_MESSAGEBOX && reinterpret_cast<MSG*>(lparam)->message == WM_KEYDOWN) {
          ++box_keys;
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      nullptr, 0);
  EXPECT_EQ(Box(MB_OKCANCEL, [] { tap(VK_ESCAPE); }), IDCANCEL);
  EXPECT_EQ(box_keys, 1);
  UnhookWindowsHookEx(hook);
}

TEST_F(MessageBoxTest, AnAnswererAnswersWithoutABoxAndHeadlessBoxesCancel) {
  std::vector<std::string> asked;
  set_message_box_answerer([&](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    EXPECT_EQ(owner, owner_);
    asked.push_back(std::string(caption) + ": " + text);
    // The mask leaves only the button set, so icon and default button flags cannot disturb the
    // comparison.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
  });
  // Without the answerer a headless Yes/No box gives No, so Yes can only have come from it.
  EXPECT_EQ(MessageBox(owner_, "Sure?", "Q", MB_YESNO), IDYES);
  EXPECT_THAT(asked, ElementsAre("Q: Sure?"));
  set_message_box_answerer(nullptr);
  set_message_box_real_when_headless(false);
  struct Case {
    UINT type;
    int answer;
  } const cases[] = {{MB_OK, IDOK},
                     {MB_OKCANCEL, IDCANCEL},
                     {MB_YESNO, IDNO},
                     {MB_YESNOCANCEL, IDCANCEL},
                     {MB_RETRYCANCEL, IDCANCEL},
                     {MB_ABORTRETRYIGNORE, IDABORT}};
  // No keys are scripted here, so the answers must come without a box. A set without Cancel gives
  // its most cautious button: No, or Abort.
  for (const Case& c : cases) EXPECT_EQ(MessageBox(owner_, "t", "c", c.type), c.answer);
  EXPECT_EQ(dialog_test::window_top_levels_count(), 1);
}

TEST_F(MessageBoxTest, APictureOfABox) {
  std::string path;
  EXPECT_EQ(Box(
                MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
                [&] {
                  // Paints what is still pending, so that the picture does not miss parts of the
                  // box. Escape comes last because it closes the window being saved.
                  UpdateWindow(GetActiveWindow());
                  path = dialog_test::png_path("message_box");
                  EXPECT_TRUE(window_save_png(GetActiveWindow(), path.c_str()));
                  tap(VK_ESCAPE);
                },
                "Genvora", "Save the changes to the family file \"Smith && Jones\"?"),
            IDCANCEL);
  // The path is filled in only by the scripted step, so this shows that the step ran.
  EXPECT_FALSE(path.empty());
}

}  // namespace
