// The text viewer run modally on the headless display and answered by a scripted user: the
// buttons of the two modes and Esc, the font fitted to the column count, a text the control
// cannot hold whole, files at and past the size limit, and the terms from the string library.
#include "app/textviewer/text_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

struct Seen {
  bool opened = false;
  int points = 0;
  std::string text;
  std::string caption;
  bool ok_visible = false;
  bool agree_visible = false;
};

Seen& seen() {
  static Seen s;
  return s;
}

class TextViewerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    seen() = Seen{};
    TextViewer_SetOpenedHook([](const TextViewerRecord& r) {
      Seen& s = seen();
      s.opened = true;
      s.points = r.points;
      char text[256] = {};
      GetWindowText(r.dialog, text, sizeof text);
      s.caption = text;
      const int n = GetWindowTextLength(GetDlgItem(r.dialog, kIdcTextViewerText));
      s.text.assign(static_cast<std::size_t>(n) + 1, '\0');
      GetWindowText(GetDlgItem(r.dialog, kIdcTextViewerText), s.text.data(), n + 1);
      s.text.resize(static_cast<std::size_t>(n));
      // The dialog is not shown yet: the buttons' own visibility is what the user will see.
      const auto shown = [&](int id) {
        return (GetWindowLongPtr(GetDlgItem(r.dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
      };
      s.ok_visible = shown(kTextViewerOk);
      s.agree_visible = shown(kTextViewerIAgree) && shown(kTextViewerCancel);
    });
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    TextViewer_SetOpenedHook(nullptr);
    headless_set_idle_handler(nullptr);
    ProgramTest::TearDown();
  }
  // The user presses `id` once the dialog waits; a dialog still up afterwards fails the test.
  void Answer(int id) {
    int calls = 0;
    headless_set_idle_handler([id, calls]() mutable {
      HWND dialog = GetActiveWindow();
      if (calls++ > 0) {
        ADD_FAILURE() << "the viewer did not end";
        PostMessage(dialog, WM_COMMAND, kTextViewerOk, 0);
        PostMessage(dialog, WM_COMMAND, kTextViewerCancel, 0);
        return;
      }
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
    });
  }
  std::string Path(const std::string& name) {
    if (dir_.empty()) {
      char pattern[] = "/tmp/textviewer-XXXXXX";
      dir_ = mkdtemp(pattern);
    }
    return dir_ + "/" + name;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
  }
  std::string dir_;
};

TEST_F(TextViewerTest, TheModesButtonsAndEscEndTheDialogWithTheirIds) {
  struct Case {
    std::uint32_t flags;
    int pressed;
    int result;
    bool ok_shown;
  };
  const Case cases[] = {
      {0, kTextViewerOk, kTextViewerOk, true},
      {0, IDCANCEL, kTextViewerOk, true},  // Esc on a plain viewer is OK
      {kTextViewerAgree, kTextViewerIAgree, kTextViewerIAgree, false},
      {kTextViewerAgree, kTextViewerCancel, kTextViewerCancel, false},
  };
  for (const Case& c : cases) {
    seen() = Seen{};
    Answer(c.pressed);
    EXPECT_EQ(TextViewer_Dialog(main_, "Terms", "line one\nline two", 0, 0, c.flags), c.result)
        << c.flags << " " << c.pressed;
    EXPECT_EQ(seen().ok_visible, c.ok_shown);
    EXPECT_EQ(seen().agree_visible, !c.ok_shown);
    EXPECT_EQ(seen().caption, "Terms");
    EXPECT_EQ(seen().text, "line one\r\nline two");
  }
}

TEST_F(TextViewerTest, EscInAgreementModeDoesNothing) {
  int step = 0;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    // First Esc, which must leave the dialog up; then Cancel.
    PostMessage(dialog, WM_COMMAND, step++ == 0 ? IDCANCEL : kTextViewerCancel, 0);
  });
  EXPECT_EQ(TextViewer_Dialog(main_, "Terms", "agree?", 0, 0, kTextViewerAgree), kTextViewerCancel);
  EXPECT_EQ(step, 2);
}

TEST_F(TextViewerTest, TheFontStepsDownFromTwelvePointsAsTheColumnsGrow) {
  struct Case {
    std::uint32_t columns;
    int lowest;
    int highest;
  };
  // No columns leaves the control's font; a short line takes 12 points; 74 columns steps down;
  // a line no size holds leaves the control's own font.
  const Case cases[] = {{0, 0, 0}, {20, 12, 12}, {74, 8, 11}, {400, 0, 0}};
  int previous = 13;
  for (const Case& c : cases) {
    seen() = Seen{};
    Answer(kTextViewerOk);
    EXPECT_EQ(TextViewer_Dialog(main_, "Log", "text", 0, c.columns, 0), kTextViewerOk);
    EXPECT_GE(seen().points, c.lowest) << c.columns;
    EXPECT_LE(seen().points, c.highest) << c.columns;
    if (c.columns > 0 && seen().points > 0) {
      EXPECT_LT(seen().points, previous);
      previous = seen().points;
    }
  }
}

TEST_F(TextViewerTest, FilesAtTheLimitAreShownAndPastItOrUnreadableAreNot) {
  const std::string at_limit = File("at.txt", std::string(kTextFileLimit - 1, 'a'));
  Answer(kTextViewerOk);
  EXPECT_EQ(TextFile_Load(main_, "Log", at_limit.c_str(), 0, 0), kTextViewerOk);
  EXPECT_EQ(seen().text.size(), kTextFileLimit - 1);

  seen() = Seen{};
  headless_set_idle_handler([] { ADD_FAILURE() << "nothing should be shown"; });
  const std::string past = File("past.txt", std::string(kTextFileLimit, 'a'));
  EXPECT_EQ(TextFile_Load(main_, "Log", past.c_str(), 0, 0), kTextViewerTooBig);
  EXPECT_EQ(TextFile_Load(main_, "Log", Path("missing.txt").c_str(), 0, 0), 0);
  EXPECT_EQ(TextFile_Load(main_, "Log", Path("").c_str(), 0, 0), 0) << "a folder";
  EXPECT_FALSE(seen().opened);
}

TEST_F(TextViewerTest, ATextWithANulByteEndsAtOnceAsTooBig) {
  headless_set_idle_handler([] {
    ADD_FAILURE() << "the viewer waited";
    PostMessage(GetActiveWindow(), WM_COMMAND, kTextViewerOk, 0);
  });
  const std::string path = File("nul.txt", std::string("before\0after", 12));
  EXPECT_EQ(TextFile_Load(main_, "Log", path.c_str(), 0, 0), kTextViewerTooBig);
}

TEST_F(TextViewerTest, WithoutATextTheResourceOfTheStringLibraryIsShown) {
  Answer(kTextViewerIAgree);
  EXPECT_EQ(TextViewer_Dialog(main_, "Agreement", nullptr, 100, 74, kTextViewerAgree),
            kTextViewerIAgree);
  EXPECT_GT(seen().text.size(), 100u);
  EXPECT_EQ(seen().text.find('\0'), std::string::npos);
}

}  // namespace
