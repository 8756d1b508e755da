// The record image page on test CDs of page images: the page, its texts and buttons, page steps
// by key, marks, the clipboard copy read back against the CD's picture, going to an entry on
// the page shown, bad page pictures refused with Retry, a CD swapped during a load, and the
// full-screen view with its bottom bar: its text, its keys, Escape, and a work-area change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/kithseekcd/panes/tests/image_support.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/message_box.h"
#include "platform/win/display.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/system_metrics.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

TEST_F(ImagePageTest, ThePageShowsItsPictureTextsAndButtonsAndStepsByPage) {
  ImageCdInDrive(3);
  ShowImagePage();
  ASSERT_NE(Viewer(), nullptr);
  for (int id : {kKsZoomInButton, kKsZoomOutButton, kKsPrevPageButton, kKsNextPageButton,
                 kKsFullScreenButton}) {
    EXPECT_TRUE(Has(id)) << id;
  }
  // The five buttons stand in one row, right to left, each ending where the next begins.
  const RECT full = WindowRect(GetDlgItem(record_->hwnd, kKsFullScreenButton));
  const RECT next = WindowRect(GetDlgItem(record_->hwnd, kKsNextPageButton));
  const RECT zoom_in = WindowRect(GetDlgItem(record_->hwnd, kKsZoomInButton));
  EXPECT_EQ(next.right, full.left);
  EXPECT_EQ(next.bottom, full.bottom);
  EXPECT_LT(zoom_in.right, next.left);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(0));
  EXPECT_STREQ(record_->listCaption, "Page 1");
  EXPECT_STREQ(record_->titleText, "Parish registers, Book 1");
  EXPECT_STREQ(record_->volumeName, "Parish registers");
  // The field's template has no Copy line: no Copy button, no label.
  EXPECT_FALSE(Has(kKsCopyButton));
  EXPECT_STREQ(record_->entryLabel, "");
  // The page claims Copy for the menu only.
  EXPECT_EQ(SendMessage(record_->hwnd, kKsMsgTakesCommand, kKsCmdCopy, 0), 1);
  EXPECT_EQ(SendMessage(record_->hwnd, kKsMsgTakesCommand, kKsCmdCopy, 1), 0);
  EXPECT_EQ(SendMessage(record_->hwnd, kKsMsgTakesCommand, kKsCmdSelectEntry, 0), 0);

  // Page Down, Page Down, then one more past the last page (a beep), then Page Up.
  struct Step {
    WPARAM key;
    int page;
  };
  const unsigned beeps = message_beep_count();
  for (const Step& s : {Step{VK_NEXT, 1}, Step{VK_NEXT, 2}, Step{VK_NEXT, 2}, Step{VK_PRIOR, 1}}) {
    Key(record_->hwnd, s.key);
    EXPECT_EQ(ShownBlue(), ImageCd_Blue(s.page)) << s.page;
    EXPECT_EQ(std::string(record_->listCaption), "Page " + std::to_string(s.page + 1));
  }
  EXPECT_EQ(message_beep_count(), beeps + 1);
  // On a CD whose template has a Copy line the page has the button and its label.
  Destroy();
  ImageCdInDrive(2, "Parish registers", true);
  ShowImagePage();
  EXPECT_TRUE(Has(kKsCopyButton));
  EXPECT_EQ(std::string(record_->entryLabel).rfind("Copy Folio ", 0), 0u) << record_->entryLabel;
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ImagePageTest, MarksCopyAndGoingToAnEntryOnTheShownPage) {
  ImageCdInDrive(3);
  ShowImagePage();
  const KsIdSet* marks = &record_->markSets[3];
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
  Key(record_->hwnd, VK_NEXT);
  Key(record_->hwnd, VK_NEXT);
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
  ASSERT_EQ(KsIdSet_Count(marks), 2u);
  EXPECT_TRUE(KsIdSet_Contains(marks, static_cast<std::uint32_t>(record_->recordPos2)));
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
  EXPECT_EQ(KsIdSet_Count(marks), 1u) << "Select Entry again unmarks the page";

  // Copy puts the page's picture on the clipboard as a DIB: its pixels are the CD's.
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdCopy, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto data = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
  ASSERT_NE(data, nullptr);
  const auto* dib = static_cast<const unsigned char*>(GlobalLock(data));
  ASSERT_NE(dib, nullptr);
  std::int32_t width = 0, height = 0;
  std::uint16_t bits = 0;
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  EXPECT_EQ(width, 48);
  EXPECT_EQ(std::abs(height), 32);
  ASSERT_TRUE(bits == 24 || bits == 32);
  const int pixel = bits / 8;
  const int row = (width * pixel + 3) & ~3;
  const std::string cd = ImageCd_Picture(48, 32, 2);  // bottom-up, as a DIB with height > 0
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{47, 31}, std::pair{20, 10}}) {
    const int stored_row = height > 0 ? y : 31 - y;
    const unsigned char* got = dib + 40 + stored_row * row + x * pixel;
    const auto* want = reinterpret_cast<const unsigned char*>(cd.data()) + 54 + y * ((48 * 3 + 3) & ~3) + x * 3;
    EXPECT_EQ(std::vector<int>({got[0], got[1], got[2]}),
              std::vector<int>({want[0], want[1], want[2]}))
        << x << "," << y;
  }
  GlobalUnlock(data);
  CloseClipboard();

  // 2065 for the entry of the page shown reloads nothing; for another page it goes there.
  const void* loaded = record_->picture->memory.get();
  EXPECT_EQ(SendMessage(record_->hwnd, kKsMsgGoToEntry, 1, record_->recordPos2), 0);
  EXPECT_EQ(record_->picture->memory.get(), loaded);
  EXPECT_EQ(SendMessage(record_->hwnd, kKsMsgGoToEntry, 1, 0), 1);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(0));

  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdDeselectAll, 0);
  EXPECT_EQ(KsIdSet_Count(marks), 0u);
  // The marks belong to the viewer: leaving the page keeps them.
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectEntry, 0);
  SelectTab(5);
  EXPECT_EQ(record_->picture, nullptr);
  EXPECT_EQ(KsIdSet_Count(marks), 1u);
}

TEST_F(ImagePageTest, APageThatIsNoPictureIsRefusedWithRetryUntilCancelled) {
  std::string huge = ImageCd_Picture(2, 2, 0);
  // A header of 20,000 x 20,000 pixels with no rows: the readers' bound refuses it unread.
  const std::uint32_t side = 20000;
  std::memcpy(huge.data() + 18, &side, 4);
  std::memcpy(huge.data() + 22, &side, 4);
  struct Case {
    const char* name;
    std::string content;
  };
  for (const Case& c : {Case{"not a picture", std::string(500, 'x')}, Case{"too large", huge}}) {
    SCOPED_TRACE(c.name);
    ImageCdInDrive(1, "Registers", false, {c.content});
    Ini_PutSection("KithseekCD", "");
    boxes_.clear();
    answers_ = {IDRETRY};
    ShowImagePage();
    // Retry once, then the box's Cancel: two boxes of error 455, and the page without its
    // viewer control (its buttons and texts stay, the CD open).
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, String_Load(10455));
    EXPECT_FALSE(Has(kKsImageViewer));
    EXPECT_TRUE(Has(kKsNextPageButton));
    EXPECT_EQ(record_->dbOpen, 1u);
    Destroy();
  }
}

TEST_F(ImagePageTest, ACdSwappedDuringALoadReopensQuietly) {
  ImageCdInDrive(3);
  ShowImagePage();
  ASSERT_EQ(ShownBlue(), ImageCd_Blue(0));
  // Another CD goes in: the files of the one the viewer has open are gone.
  const std::string old_cd = scratch_ / ("images" + std::to_string(cds_));
  VolumeCdInDrive(3002);
  std::filesystem::remove_all(old_cd);
  boxes_.clear();
  Key(record_->hwnd, VK_NEXT);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  EXPECT_EQ(record_->recordStyle, 1) << "the viewer opened the CD now in the drive " << record_->flags << " " << record_->cdNumber;
}

TEST_F(ImagePageTest, FullScreenCoversTheWorkAreaAndItsBarDrivesThePage) {
  ImageCdInDrive(3, "The parish registers of Saint Mary at Hill");
  ShowImagePage();
  // The page's own viewer zoomed in and scrolled to its end first.
  Key(record_->hwnd, VK_ADD);
  Key(record_->hwnd, VK_ADD);
  Key(record_->hwnd, VK_END);
  ASSERT_GT(GetScrollPos(Viewer(), SB_VERT), 0);
  SendMessage(record_->hwnd, WM_COMMAND, kKsFullScreenButton, 0);
  ASSERT_EQ(record_->fullScreen, 1);
  ASSERT_NE(record_->fullScreenViewer, nullptr);
  ASSERT_NE(record_->bottomBar, nullptr);
  RECT area{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
  const RECT viewer = WindowRect(record_->fullScreenViewer);
  EXPECT_EQ(viewer.top, area.top);
  EXPECT_EQ(viewer.bottom, area.bottom - record_->barButtonHeight);
  EXPECT_EQ(WindowRect(record_->bottomBar).top, area.bottom - record_->barButtonHeight);
  // Six text buttons of the widest caption's size.
  HWND close = GetDlgItem(record_->bottomBar, kKsBarCloseButton);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(WindowRect(close).left - WindowRect(record_->bottomBar).left,
            5 * record_->barButtonWidth);
  EXPECT_NE(GetDlgItem(record_->bottomBar, kKsZoomInButton), nullptr);

  // Page Down in the bar reaches the page: the popup viewer shows the next page.
  Key(record_->bottomBar, VK_NEXT);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(1));
  EXPECT_EQ(record_->fullScreenStale, 1);
  EXPECT_STREQ(record_->listCaption, "Page 2");

  // The desktop's panel moves: the view is built again on the new work area.
  headless_set_work_area(RECT{0, 40, 900, 640});
  Pump();
  ASSERT_EQ(record_->fullScreen, 1);
  EXPECT_EQ(WindowRect(record_->fullScreenViewer).top, 40);
  EXPECT_EQ(WindowRect(record_->bottomBar).top, 640 - record_->barButtonHeight);

  // Escape in the bar: back to the page, its image at the top left.
  Key(record_->bottomBar, VK_ESCAPE);
  EXPECT_EQ(record_->fullScreen, 0);
  EXPECT_EQ(record_->fullScreenViewer, nullptr);
  EXPECT_EQ(record_->bottomBar, nullptr);
  EXPECT_EQ(record_->fullScreenStale, 0);
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_EQ(GetScrollPos(Viewer(), SB_HORZ), 0);
  EXPECT_EQ(GetScrollPos(Viewer(), SB_VERT), 0);
  headless_set_work_area(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

TEST(KsBottomText, TheVolumeIsShortenedUntilVolumeDashAndPageFit) {
  HDC dc = CreateCompatibleDC(nullptr);
  const auto width_of = [&](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  const std::string name = "Parish registers of Saint Mary";
  struct Case {
    std::string volume;
    int width;
    std::string shown;
  };
  const Case cases[] = {
      {name, width_of(name + " - Page 7") + 1, name + " - Page 7"},
      {name, width_of("Parish... - Page 7") + 1, "Parish... - Page 7"},
      {name, 5, "Page 7"},
      {"", 1000, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KsBottom_Text(dc, c.volume.c_str(), "Page 7", c.width), c.shown) << c.width;
  }
  DeleteDC(dc);
}

}  // namespace
