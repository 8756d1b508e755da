// The shell's small services: the day of a time value at local midnight in a zone far from
// UTC, the time pattern, the couples count walked in full and scaled after a cancel, the
// hidden animation started, stopped and restarted by the trigger names and stopped with the
// frame, and the message box with a picture run through its dialog.
#include "app/shell/services/shell_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/names/stored_name.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"

namespace {

int walks = 0;

class ShellServicesTest : public FrameFixture {
 protected:
  void TearDown() override {
    Anim_Stop();
    FrameFixture::TearDown();
  }
  void Name(std::uint32_t ind, const char* text) {
    StoredName name{};
    Name_Parse(&name, text);
    Ind_SetName(State().current.file, ind, IND_NAME, name.bytes);
  }
};

// The zone's rules, set for the scope of a test and put back after it.
class Zone {
 public:
  explicit Zone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Zone() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

std::string plain_date(int year, int month, int day) {
  char text[64];
  const PackedDate date =
      DateSet(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
              static_cast<std::uint16_t>(day), kDateExact);
  return DateToStringFormat(nullptr, date_low(date), date_high(date), text, sizeof text, 0);
}

TEST_F(ShellServicesTest, TheDayOfATimeAtLocalMidnightIsThatDay) {
  // Twelve hours east of UTC: local midnight is noon of the day before in UTC.
  const Zone zone("XST-12");
  std::tm midnight{};
  midnight.tm_year = 2021 - 1900;
  midnight.tm_mon = 2;
  midnight.tm_mday = 14;
  midnight.tm_isdst = -1;
  const std::time_t t = std::mktime(&midnight);
  char text[kServiceTextMax + 1];
  EXPECT_EQ(std::string(Date_TodayText(t, text, 0)), plain_date(2021, 3, 14));
  EXPECT_EQ(std::string(Date_TodayText(t - 1, text, 0)), plain_date(2021, 3, 13));
  Time_NowText(t, text);
  EXPECT_STREQ(text, "00:00");
  Time_NowText(t - 60, text);
  EXPECT_STREQ(text, "23:59");
}

TEST_F(ShellServicesTest, CouplesWhoShareAnAncestorAreCountedAndACancelScalesTheCount) {
  const std::string path = Path("Couples.gvx");
  MakeFile(path, 0);
  OpenFile(path);
  FamilyFile* file = State().current.file;
  // Grandparents 1 and 2 with two children 3 and 4; their children 5 and 6 marry (cousins),
  // and two couples without parents.
  auto person = [&](int sex) { return Fam_NewIndividual(file, sex); };
  auto marry = [&](std::uint32_t h, std::uint32_t w) {
    const std::uint32_t m = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, h, m, 1, 0);
    Fam_AttachSpouse(file, w, m, 0, 0);
    return m;
  };
  EXPECT_EQ(Mrg_CountRelatedCouples(file), 0u);  // no marriages
  const std::uint32_t g1 = person(1), g2 = person(2);
  const std::uint32_t grand = marry(g1, g2);
  const std::uint32_t son = person(1), daughter = person(2);
  Mrg_InsertChild(file, grand, kParentLinkNatural, son, 0, 0);
  Mrg_InsertChild(file, grand, kParentLinkNatural, daughter, 0, 0);
  const std::uint32_t son_wife = person(2), daughter_husband = person(1);
  const std::uint32_t m1 = marry(son, son_wife);
  const std::uint32_t m2 = marry(daughter_husband, daughter);
  const std::uint32_t cousin_a = person(1), cousin_b = person(2);
  Mrg_InsertChild(file, m1, kParentLinkNatural, cousin_a, 0, 0);
  Mrg_InsertChild(file, m2, kParentLinkNatural, cousin_b, 0, 0);
  const std::uint32_t cousins = marry(cousin_a, cousin_b);
  EXPECT_EQ(Mrg_CountRelatedCouples(file), 1u);

  // A walk stopped by the user at its third couple, with two counted: the count is scaled to the
  // whole file by the position it reached.
  const std::uint32_t third = marry(person(1), person(2));
  ShellHooks hooks = Shell_Hooks();
  walks = 0;
  hooks.commands.PedWalk_HaveCommonAncestor = [](FamilyFile*, std::uint32_t, std::uint32_t) {
    if (++walks == 3) {
      ErrorSet(kErrCancelled);
      ErrorLongJmp(kErrCancelled);
    }
    return true;
  };
  Shell_SetHooks(hooks);
  const std::uint64_t blocks = Block_GetCount(file);
  // Couples in block order: grand, m1, m2, the cousins, the third.
  std::uint32_t at_third = 0;
  int seen = 0;
  for (std::uint32_t b = 1; b < blocks && at_third == 0; ++b) {
    if (b == grand || b == m1 || b == m2 || b == third || b == cousins) {
      if (++seen == 3) at_third = b;
    }
  }
  ASSERT_NE(at_third, 0u);
  EXPECT_EQ(Mrg_CountRelatedCouples(file), static_cast<std::uint32_t>(2 * blocks / at_third));
  EXPECT_EQ(ErrorGet(), 0);
}

TEST_F(ShellServicesTest, TheTriggerNamesStartStopAndRestartTheAnimationWhichEndsWithTheFrame) {
  const std::string path = Path("Names.gvx");
  MakeFile(path, 4);
  OpenFile(path);
  Name(1, "Ada Quillfeather");
  Name(2, "Someone Else");
  Name(3, "Cora Quillfeather");
  Name(4, "Bram Quillfeather");
  FamilyFile* file = State().current.file;
  Hidden_CheckNames(file, 2, 4, 3);  // the first name does not match
  EXPECT_FALSE(Anim_IsRunning());
  Hidden_CheckNames(file, 1, 2, 3);  // the third name matches in place of the second
  EXPECT_TRUE(Anim_IsRunning());
  Hidden_CheckNames(file, 1, 4, 2);  // a second match stops it
  EXPECT_FALSE(Anim_IsRunning());
  Hidden_CheckNames(file, 1, 4, 2);  // a third starts it again
  EXPECT_TRUE(Anim_IsRunning());

  // It darkens the window between messages, on the user-interface thread.
  HDC dc = GetDC(frame_);
  RECT client{};
  GetClientRect(frame_, &client);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, white);
  DeleteObject(white);
  int ticks = 0;
  headless_set_idle_handler([&] {
    if (++ticks > 40) PostQuitMessage(0);
  });
  MSG msg;
  const DWORD until = GetTickCount() + 400;
  while (GetTickCount() < until && GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  headless_set_idle_handler(nullptr);
  int darker = 0;
  for (int y = 0; y < client.bottom; y += 2) {
    for (int x = 0; x < client.right; x += 2) {
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ++darker;
    }
  }
  ReleaseDC(frame_, dc);
  EXPECT_GT(darker, 0);

  // The frame stops it before it goes: no timer outlives the window. The file is closed first,
  // as the program closes it before its window goes.
  Frame_CloseFile(frame_, false);
  DestroyWindow(frame_);
  EXPECT_FALSE(Anim_IsRunning());
  frame_ = nullptr;
}

TEST_F(ShellServicesTest, TheMessageBoxWithAPictureShowsItsTextCaptionAndBitmap) {
  std::string caption;
  std::string picture;
  int waits = 0;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (++waits > 5) {
      EndDialog(dialog, 0);
      return;
    }
    char text[128] = {};
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    GetWindowText(GetDlgItem(dialog, 101), text, sizeof text);
    picture = text;
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(MsgBox_Custom(frame_, "A search is waiting for you.", "Genvora", "GVXBmpLtbFP"), 1);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(caption, "Genvora");
  EXPECT_EQ(picture, "GVXBmpLtbFP");
}

}  // namespace
