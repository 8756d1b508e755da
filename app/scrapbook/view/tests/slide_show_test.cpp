// The slide show (kind 20) in the program's real main frame, headless, driven by timer messages
// on the test clock: Picture/Object > Play Scrapbook (215) with its dialog, the items in album
// order with those left out of the show skipped, the interval counted in ticks, the keys and
// clicks, the picture area for a few screen sizes and the INI settings brought into range, a WAV
// object played into a file sink before the show moves on, and the display given back (the
// frame enabled, the cursor shown) on every road out.
#include "app/scrapbook/view/slide_show.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/tests/album_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_coords.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/shapes.h"
#include "platform/win/timer.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace {

constexpr int kShowCmdPlayScrapbook = 215;
constexpr int kShowCmdPersonScrapbook = 618;

TEST(SlideShowLayout, PictureAreaForScreenSizesAndSettingsInRange) {
  struct Case {
    std::int32_t w, h;
    bool square;
    std::uint16_t size;
    RECT want;
  };
  const std::vector<Case> cases = {
      {1024, 768, true, 80, {205, 77, 819, 691}},   // 768 x 80 / 100 = 614.4: a 614 square
      {1024, 768, false, 80, {102, 77, 921, 691}},  // 819 x 614
      {1920, 1080, true, 100, {420, 0, 1500, 1080}},
      {800, 600, false, 10, {360, 270, 440, 330}},
  };
  for (const Case& c : cases) {
    const RECT r = SlideShow_PictureRect(c.w, c.h, c.square, c.size);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
              std::vector<LONG>({c.want.left, c.want.top, c.want.right, c.want.bottom}))
        << c.w << " x " << c.h << " at " << c.size;
  }
  struct Ini {
    const char* size;
    const char* background;
    std::uint16_t want_size, want_background;
  };
  for (const Ini& i : std::vector<Ini>{
           {"5", "9", 80, 4}, {"150", "2", 80, 2}, {"10", "0", 10, 0}, {"100", "5", 100, 5}}) {
    Ini_PutString("Options", "SBShowSize", i.size);
    Ini_PutString("Options", "SBShowBkgnd", i.background);
    const SlideShowSettings s = SlideShow_ReadSettings();
    EXPECT_EQ(s.size, i.want_size) << i.size;
    EXPECT_EQ(s.background, i.want_background) << i.background;
  }
  Ini_PutString("Options", "SBShowSize", nullptr);
  Ini_PutString("Options", "SBShowBkgnd", nullptr);
}

class SlideShowTest : public AlbumFixture {
 protected:
  void SetUp() override {
    AlbumFixture::SetUp();
    tick_count_use_manual(1000);
    cursor_shown_ = ShowCursor(TRUE);
    ShowCursor(FALSE);
  }
  void TearDown() override {
    tick_count_use_system();
    Ini_PutString("Options", "MediaAudioSink", nullptr);
    Ini_PutString("Options", "MediaVideoSink", nullptr);
    AlbumFixture::TearDown();
  }

  // The scrapbook shown, then Play Scrapbook with the interval typed into its dialog.
  SlideShowView* Play(const char* seconds) {
    ShowView(kViewKindFamilyPage);
    Command(kShowCmdPersonScrapbook);
    Pump();
    DialogScript user({[&] {
      SetDlgItemText(GetActiveWindow(), kPlayInterval, seconds);
      DialogScript::PressOk();
    }});
    Command(kShowCmdPlayScrapbook);
    Pump();
    return SlideShow_ViewOf(State().view_window);
  }

  void Tick(DWORD milliseconds) {
    tick_count_advance(milliseconds);
    SendMessage(State().view_window, WM_TIMER, kSlideShowTimer, 0);
  }

  // Each road out leaves the frame usable and the cursor shown (the count back where it was).
  void ExpectDisplayGivenBack() {
    Pump();
    EXPECT_EQ(State().view, kViewKindScrapbook);
    EXPECT_TRUE(IsWindowEnabled(frame_));
    const int shown = ShowCursor(TRUE);
    ShowCursor(FALSE);
    EXPECT_EQ(shown, cursor_shown_);
  }

  // The clip file as an embedded object, the first item of the first individual's scrapbook, in
  // a step of its own; 0 when it was not taken.
  std::uint32_t InsertClipFirst(const std::string& clip) {
    Undo_Begin(File(), 0);
    const std::uint32_t object = Obj_InsertObjectDialog(File(), 0, nullptr, clip.c_str());
    if (object != 0) {
      ScrapOwner owner;
      owner.file = File();
      owner.record = 1;
      Scrap_InsertAt(owner, object, kAttachFirstScrapbook);
    }
    Undo_Begin(File(), 0);
    return object;
  }

  int cursor_shown_ = 0;
};

TEST_F(SlideShowTest, ThePicturesShowInAlbumOrderEachForItsInterval) {
  const std::vector<std::uint32_t> a = Album({{"One", 0xD01010, ""},
                                              {"Skipped", 0x10D010, ""},
                                              {"Two", 0x1010D0, ""},
                                              {"Three", 0xD0D010, ""}});
  Attch_SetFlag(File(), a[1], ATTCH_NOT_IN_SHOW, 1);
  SlideShowView* show = Play("2");
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(State().view, kViewKindSlideShow);
  EXPECT_FALSE(IsWindowEnabled(frame_));
  ASSERT_EQ(show->count, 3);
  EXPECT_EQ(std::vector<std::uint32_t>(show->list, show->list + 3),
            std::vector<std::uint32_t>({a[0], a[2], a[3]}));
  EXPECT_EQ(show->interval, 2000u);
  // Nineteen ticks of 100 ms keep the first picture; the twentieth shows the next.
  for (int k = 0; k < 19; ++k) Tick(100);
  EXPECT_EQ(show->current, 0);
  Tick(100);
  EXPECT_EQ(show->current, 1);
  // Losing the focus pauses the timing; coming back resumes with the time shown kept.
  Tick(1500);
  SendMessage(State().view_window, WM_KILLFOCUS, 0, 0);
  Tick(5000);
  EXPECT_EQ(show->current, 1);
  SendMessage(State().view_window, WM_SETFOCUS, 0, 0);
  Tick(400);
  EXPECT_EQ(show->current, 1);
  Tick(100);
  EXPECT_EQ(show->current, 2);
  // Left goes back, Right and Space forward; Space on the last ends the show.
  SendMessage(State().view_window, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(show->current, 1);
  SendMessage(State().view_window, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(show->current, 2);
  SendMessage(State().view_window, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_NE(show->finished, 0u);
  ExpectDisplayGivenBack();
}

TEST_F(SlideShowTest, LeftOnTheFirstEscAndAnEmptyShowEachGoBackToTheScrapbook) {
  const std::vector<std::uint32_t> a = Album({{"One", 0xD01010, ""}, {"Two", 0x10D010, ""}});
  ASSERT_NE(Play("5"), nullptr);
  SendMessage(State().view_window, WM_KEYDOWN, VK_LEFT, 0);
  ExpectDisplayGivenBack();

  ASSERT_NE(Play("5"), nullptr);
  SendMessage(State().view_window, WM_KEYDOWN, VK_ESCAPE, 0);
  ExpectDisplayGivenBack();

  // Every item left out of the show: warning 199, and the scrapbook at once.
  for (const std::uint32_t item : a) Attch_SetFlag(File(), item, ATTCH_NOT_IN_SHOW, 1);
  boxes_.clear();
  Play("5");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), 199)) << boxes_.back();
  ExpectDisplayGivenBack();
}

// Play Scrapbook on an album whose items are all left out of the show: the warning stands in front of the show's
// full-screen window (it was owned by the frame, behind that window, and the user saw a black
// screen), and answering it gives the scrapbook back.
TEST_F(SlideShowTest, TheWarningOfAnEmptyShowStandsInFrontOfTheShow) {
  const std::vector<std::uint32_t> a = Album({{"One", 0xD01010, ""}});
  Attch_SetFlag(File(), a[0], ATTCH_NOT_IN_SHOW, 1);
  HWND owner = nullptr;
  bool ownerIsShow = false;
  set_message_box_answerer([&](HWND window, LPCSTR text, LPCSTR, UINT) {
    boxes_.push_back(text);
    owner = window;
    ownerIsShow = SlideShow_ViewOf(window) != nullptr && IsWindowVisible(window);
    return IDOK;
  });
  boxes_.clear();
  Play("5");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_.back(), 199)) << boxes_.back();
  EXPECT_NE(owner, frame_);
  EXPECT_TRUE(ownerIsShow);
  ExpectDisplayGivenBack();
}

// The session ends while that warning is up: the frame closes the file and goes, and the show
// and the view switch that started it touch nothing of what went with it.
TEST_F(SlideShowTest, TheSessionEndingDuringTheWarningOfAnEmptyShowClosesEverythingCleanly) {
  const std::vector<std::uint32_t> a = Album({{"One", 0xD01010, ""}});
  Attch_SetFlag(File(), a[0], ATTCH_NOT_IN_SHOW, 1);
  HWND frame = frame_;
  int endings = 0;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    boxes_.push_back(text);
    ++endings;
    SendMessage(frame, WM_ENDSESSION, TRUE, 0);
    return IDOK;
  });
  boxes_.clear();
  ShowView(kViewKindFamilyPage);
  Command(kShowCmdPersonScrapbook);
  Pump();
  {
    DialogScript user({DialogScript::PressOk});
    Command(kShowCmdPlayScrapbook);
  }
  set_message_box_answerer(nullptr);
  EXPECT_EQ(endings, 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.front(), 199)) << boxes_.front();
  EXPECT_FALSE(IsWindow(frame));
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(SlideShowTest, AWavObjectPlaysIntoTheSinkBeforeTheShowMovesOn) {
  Album({{"After", 0xD01010, ""}});
  const std::string clip = Path("voice.wav"), played = Path("played.wav");
  CommandOutput(
      "/usr/bin/python3 -c \"import sys, wave\n"
      "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2)\n"
      "w.setframerate(8000); w.writeframes(bytes(3200)); w.close()\" '" +
      clip + "'");
  Ini_PutString("Options", "MediaAudioSink", ("wav:" + played).c_str());
  Ini_PutString("Options", "MediaVideoSink", "none");
  const std::uint32_t object = InsertClipFirst(clip);
  ASSERT_NE(object, 0u);
  SlideShowView* show = Play("1");
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->count, 2);
  EXPECT_EQ(show->list[0], object);
  EXPECT_NE(show->playing, 0u);
  // The timing waits for the clip, however long the interval has passed.
  Tick(3000);
  EXPECT_EQ(show->current, 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (show->current == 0 && std::chrono::steady_clock::now() < give_up) {
    MediaClip_PollAll();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(show->current, 1) << "the show did not move on when the clip ended";
  EXPECT_EQ(show->playing, 0u);
  EXPECT_TRUE(std::filesystem::exists(played)) << played;
  SendMessage(State().view_window, WM_KEYDOWN, VK_ESCAPE, 0);
  ExpectDisplayGivenBack();
}

}  // namespace

namespace {

// On the real clock: a video clip longer than the show's interval plays over the picture area,
// the show holding it until its end, then the next picture comes for its interval.
TEST_F(SlideShowTest, AVideoPlaysOverThePictureAreaAndHoldsTheShowPastItsInterval) {
  Album({{"After", 0xD01010, ""}});
  const std::string clip = Path("blue.avi");
  // 45 frames at 30 a second: one and a half seconds of blue.
  ASSERT_EQ(std::system(("/usr/bin/gst-launch-1.0 -q videotestsrc pattern=blue num-buffers=45 ! "
                         "video/x-raw,width=64,height=48,framerate=30/1 ! jpegenc ! avimux ! "
                         "filesink location='" +
                         clip + "'")
                            .c_str()),
            0);
  Ini_PutString("Options", "MediaAudioSink", "none");
  const std::uint32_t object = InsertClipFirst(clip);
  ASSERT_NE(object, 0u);
  tick_count_use_system();
  SlideShowView* show = Play("1");
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->list[0], object);
  ASSERT_NE(show->playing, 0u);
  HWND window = State().view_window;
  // The centre of the picture area, in the window's pixels.
  POINT centre{};
  View_LPtoDP(window,
              ViewPoint{(show->picture.left + show->picture.right) / 2,
                        (show->picture.top + show->picture.bottom) / 2, 0, 0},
              &centre);
  const auto start = std::chrono::steady_clock::now();
  const auto give_up = start + std::chrono::seconds(20);
  bool blue = false;
  while (show->current == 0 && std::chrono::steady_clock::now() < give_up) {
    Pump();
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, centre.x, centre.y);
    ReleaseDC(window, dc);
    if (GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60) blue = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(show->current, 1) << "the show moved on when the clip ended";
  EXPECT_GE(held, std::chrono::milliseconds(1400)) << "the show waited for the clip, not 1 s";
  EXPECT_TRUE(blue) << "the clip's frames showed in the picture area";
  EXPECT_EQ(show->playing, 0u);
  SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
  ExpectDisplayGivenBack();
}

}  // namespace
