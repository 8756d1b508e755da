// Scanning through SANE's "test" backend in the built scanning helper, configured by a private
// SANE_CONFIG_DIR whose dll.conf names only that backend: the page's size and pixels compared
// with scanimage's page of the same settings (read by Pillow), line art kept as one bit, a
// device that fails mid-scan and a cancel storing nothing, a stalled scanner stopped as soon as
// the user cancels, drivers that hang or crash taking only the helper with them, and the whole
// road from the source list through the wait box and the editor (where Cancel stores nothing) to
// a stored type-7 attachment.
#include "app/scrapbook/insert/pic_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/scrapbook/tests/support/picture_dialog_fixture.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

namespace img = gvx::imaging;

class ScanTest : public PictureDialogTest {
 protected:
  void SetUp() override {
    PictureDialogTest::SetUp();
    const std::string config = Path("sane");
    std::filesystem::create_directories(config);
    std::ofstream(config + "/dll.conf") << "test\n";
    std::ofstream(config + "/test.conf") << "number_of_devices 2\n";
    setenv("SANE_CONFIG_DIR", config.c_str(), 1);
    path_ = Prepended("PATH", GVXSCAN_DIR);
    file_ = Create("scans.gvx");
  }
  void TearDown() override {
    Ini_PutString("Scanner", "Options", nullptr);
    Ini_PutString("Scanner", "Device", nullptr);
    PictureDialogTest::TearDown();
    unsetenv("SANE_CONFIG_DIR");
    Restore("LD_LIBRARY_PATH", library_path_);
    Restore("PATH", path_);
  }
  // The variable with folder in front; what it was before.
  static std::optional<std::string> Prepended(const char* name, const std::string& folder) {
    const char* before = getenv(name);
    std::optional<std::string> kept;
    if (before != nullptr) kept = before;
    setenv(name, (folder + (kept && !kept->empty() ? ":" + *kept : "")).c_str(), 1);
    return kept;
  }
  static void Restore(const char* name, const std::optional<std::string>& kept) {
    if (kept) {
      setenv(name, kept->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // tests/sane_stall beside the test backend, loaded by SANE's dll backend from
  // LD_LIBRARY_PATH.
  void UseStallBackend() {
    std::ofstream(Path("sane") + "/dll.conf", std::ios::trunc) << "gvxstall\ntest\n";
    if (!library_path_set_) library_path_ = Prepended("LD_LIBRARY_PATH", SANE_STALL_DIR);
    library_path_set_ = true;
  }
  // scanimage's page of the same settings compared with ours by Pillow: "w h same".
  std::string CompareWithScanimage(const img::Image& ours, const std::string& arguments) {
    const std::string png = Path("ours.png"), pnm = Path("theirs.pnm");
    img::testing::WriteBytes(png, img::EncodePng(ours));
    const std::string command = "scanimage -d test:0 " + arguments + " --format=pnm > '" + pnm +
                                "' 2>/dev/null && /usr/bin/python3 -c \"import sys\n"
                                "from PIL import Image\n"
                                "a = Image.open(sys.argv[1]).convert('RGB')\n"
                                "b = Image.open(sys.argv[2]).convert('RGB')\n"
                                "print(b.size[0], b.size[1], a.tobytes() == b.tobytes())\" '" +
                                png + "' '" + pnm + "'";
    return CommandOutput(command);
  }

  std::optional<std::string> path_, library_path_;
  bool library_path_set_ = false;
};

TEST_F(ScanTest, ThePageMatchesTheBackendsSettings) {
  const std::vector<img::ScanDevice> devices = img::Scan_ListDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  struct Case {
    const char* name;
    img::ScanOptions options;
    std::string arguments;
    int bits;
  };
  const Case cases[] = {
      {"colour pattern",
       {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "40"}},
       "--mode Color --test-picture 'Color pattern' --resolution 40",
       24},
      {"grey grid",
       {{"mode", "Gray"}, {"test-picture", "Grid"}, {"resolution", "60"}},
       "--mode Gray --test-picture Grid --resolution 60",
       8},
      // (The backend stalls at line art unless the resolution is set after the depth;
      // scanimage does the same.)
      {"line art grid",
       {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}, {"resolution", "50"}},
       "--mode Gray --depth 1 --test-picture Grid --resolution 50",
       1},
      {"small reads",
       {{"mode", "Color"},
        {"test-picture", "Color pattern"},
        {"read-limit", "yes"},
        {"read-limit-size", "777"}},
       "--mode Color --test-picture 'Color pattern'",
       24},
  };
  for (const Case& c : cases) {
    img::Image page;
    std::string why;
    ASSERT_EQ(img::Scan_AcquirePage("test:0", c.options, &page, {}, &why), img::ScanStatus::kOk)
        << c.name << ": " << why;
    EXPECT_EQ(page.bits, c.bits) << c.name;
    EXPECT_EQ(CompareWithScanimage(page, c.arguments),
              std::to_string(page.width) + " " + std::to_string(page.height) + " True\n")
        << c.name;
  }
}

// (The cancelled page comes slowly, so that the cancel meets the device mid-page.)
TEST_F(ScanTest, AFailingDeviceAndACancelGiveNoPage) {
  img::Image page;
  int asked = 0;
  const img::ScanOptions grey = {{"mode", "Gray"},
                                 {"depth", "8"},
                                 {"resolution", "600"},
                                 {"read-delay", "yes"},
                                 {"read-delay-duration", "30000"}};
  EXPECT_EQ(img::Scan_AcquirePage("test:0", grey, &page, [&] { return ++asked < 3; }),
            img::ScanStatus::kCancelled);
  EXPECT_TRUE(page.empty());
  std::string why;
  EXPECT_EQ(img::Scan_AcquirePage("test:0",
                                  {{"read-limit", "yes"},
                                   {"read-limit-size", "500"},
                                   {"read-return-value", "SANE_STATUS_IO_ERROR"}},
                                  &page, {}, &why),
            img::ScanStatus::kFailed);
  EXPECT_TRUE(page.empty());
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(img::Scan_AcquirePage("test:7", {}, &page), img::ScanStatus::kNoDevice);
}

// A scanner that stalls (tests/sane_stall: its page never comes, and a blocking read of it waits
// three seconds for nothing): the scan waits on it in short slices, so that the wait box keeps
// answering and the user's cancel ends the scan at once rather than after the device's wait.
TEST_F(ScanTest, AStalledScannerStopsAsSoonAsTheUserCancels) {
  UseStallBackend();
  img::Image page;
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  const img::ScanStatus status =
      img::Scan_AcquirePage("gvxstall:0", {}, &page, [&] { return ++asked < 5; });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, img::ScanStatus::kCancelled);
  EXPECT_EQ(asked, 5);
  EXPECT_TRUE(page.empty());
  // Four slices of waiting; a blocking read would have taken twelve seconds.
  EXPECT_LT(waited, std::chrono::seconds(2));
}

// A driver whose read never comes back, and one that ends its process, take only the scanning
// helper with them: the hung one is killed soon after the user cancels (it cannot hear the
// cancel), the dead one is a failed scan with the reason, no helper is left behind, and the next
// scan gives its page.
TEST_F(ScanTest, ADriverThatHangsOrDiesTakesOnlyTheHelper) {
  UseStallBackend();
  img::Image page;
  std::string why;
  // The user cancels once the driver is inside its read.
  const std::string hanging = Path("sane") + "/hanging";
  int asked = 0;
  std::chrono::steady_clock::time_point cancelled{};
  EXPECT_EQ(img::Scan_AcquirePage("gvxstall:hangs", {}, &page,
                                  [&] {
                                    if (!std::filesystem::exists(hanging) && ++asked < 400)
                                      return true;
                                    cancelled = std::chrono::steady_clock::now();
                                    return false;
                                  }),
            img::ScanStatus::kCancelled);
  ASSERT_TRUE(std::filesystem::exists(hanging));
  // Killed when its two seconds to stop are over, and no later.
  const auto after = std::chrono::steady_clock::now() - cancelled;
  EXPECT_GE(after, std::chrono::milliseconds(1900));
  EXPECT_LT(after, std::chrono::seconds(5));
  EXPECT_TRUE(page.empty());
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a helper is left behind";

  EXPECT_EQ(img::Scan_AcquirePage("gvxstall:dies", {}, &page, {}, &why), img::ScanStatus::kFailed);
  EXPECT_NE(why.find("signal 9"), std::string::npos) << why;
  EXPECT_TRUE(page.empty());
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a helper is left behind";

  ASSERT_EQ(
      img::Scan_AcquirePage("test:0", {{"mode", "Gray"}, {"resolution", "25"}}, &page, {}, &why),
      img::ScanStatus::kOk)
      << why;
  EXPECT_FALSE(page.empty());
}

// A driver whose probe for devices never comes back: Insert Picture from a scanner shows its
// wait for the device list with Cancel, and the user's Cancel ends the wait at once (the helper
// ended soon after, none left behind) with nothing said, where the window was held up for half a
// minute and then told that no scanner was found. The next list is whole again.
std::string listing_flag;
void cancel_once_listing(HWND window, UINT, std::uintptr_t id, DWORD) {
  if (!std::filesystem::exists(listing_flag)) return;
  KillTimer(window, id);
  PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
}

TEST_F(ScanTest, TheUserCancelsADeviceListWhoseDriverHangs) {
  UseStallBackend();
  std::ofstream(Path("sane") + "/list-hangs") << "";
  listing_flag = Path("sane") + "/listing";
  SetTimer(main_, 1, 20, &cancel_once_listing);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Picture_AcquireTwain(file_, main_), 0u);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(std::filesystem::exists(listing_flag)) << "cancelled inside the driver's probe";
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a helper is left behind";
  KillTimer(main_, 1);

  std::filesystem::remove(Path("sane") + "/list-hangs");
  EXPECT_EQ(img::Scan_ListDevices().size(), 3u);
}

TEST_F(ScanTest, AScanFromTheChosenSourceIsStoredAsAScannedPicture) {
  Ini_PutString("Scanner", "Options", "mode=Color;test-picture=Color pattern;resolution=30");
  std::vector<std::string> listed;
  int edited = 0;
  WPARAM edit_answer = IDOK;
  headless_set_idle_handler([&] {
    HWND active = GetActiveWindow();
    if (active == nullptr || active == main_) return;
    if (GetDlgItem(active, 1107) != nullptr) {  // the editor the page passes through
      ++edited;
      PostMessage(active, WM_COMMAND, edit_answer, 0);
      return;
    }
    HWND list = GetDlgItem(active, 101);
    if (list == nullptr) return;  // the wait box runs by itself
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char row[256] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
      listed.push_back(row);
    }
    PostMessage(active, WM_COMMAND, IDOK, 0);
  });
  const std::uint32_t made = Picture_AcquireTwain(file_, main_);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(edited, 1);
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Attch_GetType(file_, made, ATTCH_TYPE), 7);
  img::Image page;
  ASSERT_EQ(img::Scan_AcquirePage(
                "test:0", Scan_ParseOptions(Ini_GetString("Scanner", "Options", "")), &page),
            img::ScanStatus::kOk);
  EXPECT_EQ(Attch_GetLong(file_, made, ATTCH_WIDTH), page.width);
  EXPECT_EQ(Attch_GetLong(file_, made, ATTCH_HEIGHT), page.height);
  EXPECT_EQ(std::string(Ini_GetString("Scanner", "Device", "")), "test:0");

  // Cancel in the editor: the page is not stored.
  edit_answer = IDCANCEL;
  const FileId before = ObjStore_Counter(file_);
  EXPECT_EQ(Picture_AcquireTwain(file_, main_), 0u);
  EXPECT_EQ(edited, 2);
  EXPECT_EQ(ObjStore_Counter(file_), before);

  // The device fails part of the way: told, and nothing more is stored.
  const FileId counter = ObjStore_Counter(file_);
  Ini_PutString("Scanner", "Options",
                "read-limit=yes;read-limit-size=500;read-return-value=SANE_STATUS_IO_ERROR");
  EXPECT_EQ(Picture_AcquireTwain(file_, main_), 0u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("scanner stopped"), std::string::npos) << boxes_[0];
  EXPECT_EQ(ObjStore_Counter(file_), counter);
}

}  // namespace
