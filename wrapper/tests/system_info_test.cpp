/*
 * Checks the System Information rows, their number formats, the dialog template, the Run list, and
 * what AQSysInfo writes to the usage log. SysInfoTest gives its tests fresh settings, a scratch
 * folder and a message-box recorder. Where a test needs known answers it replaces the outside
 * world: SysInfo_SetDisplayFacts takes a made-up display, and a script on a replaced PATH plays
 * the desktop's opener. TearDown puts these back because they outlast a single test.
 */
#include "wrapper/system_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/ini_file.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/dialog_template.h"
#include "wrapper/tests/support/test_files.h"
#include "wrapper/usage.h"

namespace {

namespace fs = std::filesystem;

// One plane of 32 bits gives 16777216 colours in the rows and in the usage log. Returning true
// marks the facts as usable; a false answer turns the four display rows into "Not available".
bool display_800x600(SysInfoDisplay* out) {
  out->driver = "headless";
  out->description = "offscreen";
  out->planes = 1;
  out->bits_per_pixel = 32;
  out->width = 800;
  out->height = 600;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A size as the dialog shows it: "1,234,567 KB", digits grouped by three with commas.
bool IsKilobytes(const std::string& s) {
  const std::string unit = " KB";
  // The length test comes first because the subtraction beside it would wrap for a text shorter
  // than the unit.
  if (s.size() <= unit.size() || s.compare(s.size() - unit.size(), unit.size(), unit) != 0) {
    return false;
  }
  const std::string number = s.substr(0, s.size() - unit.size());
  std::size_t lead = 0;
  while (lead < number.size() && IsDigit(number[lead])) ++lead;
  // "1234" has a lead of 4 and ",123" a lead of 0, so both fail here.
  if (lead < 1 || lead > 3) return false;
  // Each pass takes a comma and three digits. For "1,234,567" at is 1, then 5, and the loop ends
  // at 9, the length; "12,34" has only 3 characters left at 2 and fails.
  for (std::size_t at = lead; at < number.size(); at += 4) {
    if (number.size() - at < 4 || number[at] != ',' || !IsDigit(number[at + 1]) ||
        !IsDigit(number[at + 2]) || !IsDigit(number[at + 3])) {
      return false;
    }
  }
  return true;
}

// "<width> x <height>".
bool IsResolution(const std::string& s) {
  const std::size_t x = s.find(" x ");
  // Rejects a missing width or height. "800 x 600" has x at 3, so digits are wanted at 0 to 2 and
  // from 6 on.
  if (x == std::string::npos || x == 0 || x + 3 == s.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((i < x || i >= x + 3) && !IsDigit(s[i])) return false;
  }
  return true;
}

class SysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_fresh_settings();
    // use_fresh_settings leaves the usage log alone, and the recording test needs it absent at the
    // start.
    fs::remove(config_folder() + "/usage.log");
    // The process id keeps test programs running side by side out of each other's folder;
    // remove_all clears what an earlier process with the same id left.
    folder_ = fs::temp_directory_path() / ("gvx_sysinfo_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "bin");
    path_ = std::getenv("PATH");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR caption, UINT type) {
      boxes_.push_back(std::string(caption) + "|" + text);
      return message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    SysInfo_SetDisplayFacts(nullptr);
    Usage_Uninitialize();
    ::setenv("PATH", path_.c_str(), 1);
    set_message_box_answerer(nullptr);
    String_Uninitialize();
    fs::remove_all(folder_);
  }
  std::map<int, std::string> rows(const SysInfoInit& init) {
    std::map<int, std::string> by_control;
    for (const auto& row : SysInfo_Rows(init)) {
      // emplace refuses a second row for the same control, so a duplicate fails the test rather
      // than being hidden by the map.
      EXPECT_TRUE(by_control.emplace(row.control, row.text).second) << row.control;
    }
    return by_control;
  }
  // A stand-in for the desktop's opener, alone on the PATH.
  fs::path fake_opener(int status) {
    // The log appears only once the script has run, so its presence tells whether the opener was
    // started.
    const fs::path log = folder_ / "opened";
    write_stand_in_program((folder_ / "bin" / "xdg-open").string(), log.string(), status);
    ::setenv("PATH", (folder_ / "bin").c_str(), 1);
    return log;
  }
  static std::string read(const fs::path& path) { return read_text_file(path.string()); }

  fs::path folder_;
  std::string path_;
  std::vector<std::string> boxes_;
};

TEST(SysInfoNumbers, ColorCountsAndThousands) {
  // Planes times bits gives the depth: 4 planes of 1 bit make 2^4 = 16. A palette size other than
  // 0 is the answer instead, 32 bits count as 24, and -3 planes of 8 bits count as one plane, 2^8
  // = 256.
  const struct {
    int planes, bits, palette;
    unsigned long colors;
  } colors[] = {
      {4, 1, 0, 16},        {1, 4, 0, 16},        {1, 8, 256, 256}, {1, 4, 256, 256},
      {1, 24, 0, 16777216}, {1, 32, 0, 16777216}, {-3, 8, 0, 256},
  };
  for (const auto& c : colors) {
    EXPECT_EQ(SysInfo_ColorCount(c.planes, c.bits, c.palette), c.colors)
        << c.planes << " planes of " << c.bits << " bits";
  }
  const struct {
    std::uint64_t n;
    const char* text;
  } numbers[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {1234567, "1,234,567"},
                 {100000, "100,000"},
                 {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& c : numbers) EXPECT_EQ(SysInfo_FormatThousands(c.n), c.text);
}

TEST_F(SysInfoTest, RowsShowTheGivenTextsAndWhatTheSystemTells) {
  SysInfo_SetDisplayFacts(display_800x600);
  SysInfoInit init;
  init.version = "11.0";
  init.program_folder = "/opt/genvora";
  const std::string save = (folder_ / "not" / "made" / "yet").string();
  init.save_folder = save.c_str();
  auto shown = rows(init);

  EXPECT_EQ(shown[kSysInfoVersion], "11.0");
  EXPECT_EQ(shown[kSysInfoProgramFolder], "/opt/genvora");
  EXPECT_EQ(shown[kSysInfoSaveFolder], save);
  // A save folder not made yet is measured on the file system that will hold it.
  EXPECT_TRUE(IsKilobytes(shown[kSysInfoSaveFree])) << shown[kSysInfoSaveFree];
  EXPECT_TRUE(IsKilobytes(shown[kSysInfoTempFree])) << shown[kSysInfoTempFree];
  EXPECT_TRUE(IsKilobytes(shown[kSysInfoMemory])) << shown[kSysInfoMemory];
  EXPECT_EQ(shown[kSysInfoTempFolder].back(), '/');
  EXPECT_EQ(shown[kSysInfoConfigFolder], config_folder());
  EXPECT_EQ(shown[kSysInfoPlatform].rfind("Linux ", 0), 0u);
  EXPECT_FALSE(shown[kSysInfoPlatformVersion].empty());
  EXPECT_EQ(shown[kSysInfoVideoDriver], "headless");
  EXPECT_EQ(shown[kSysInfoColors], "16777216");
  EXPECT_EQ(shown[kSysInfoResolution], "800 x 600");
  EXPECT_FALSE(shown[kSysInfoLanguage].empty());
  EXPECT_FALSE(shown[kSysInfoProcessor].empty());

  // Without an installed answer the display backend and a screen context tell.
  SysInfo_SetDisplayFacts(nullptr);
  shown = rows(init);
  EXPECT_EQ(shown[kSysInfoVideoDriver], "headless");
  EXPECT_EQ(shown[kSysInfoVideoDescription], "offscreen surfaces");
  EXPECT_EQ(shown[kSysInfoColors], "16777216");
  EXPECT_TRUE(IsResolution(shown[kSysInfoResolution])) << shown[kSysInfoResolution];

  // A display that cannot answer leaves its rows saying so.
  SysInfo_SetDisplayFacts([](SysInfoDisplay*) { return false; });
  shown = rows(init);
  for (int control :
       {kSysInfoVideoDriver, kSysInfoVideoDescription, kSysInfoColors, kSysInfoResolution}) {
    EXPECT_EQ(shown[control], "Not available") << control;
  }
  SysInfo_SetDisplayFacts(nullptr);
}

TEST_F(SysInfoTest, PrinterIsNameDriverAndPort) {
  // With this entry the row for LPT2: names the share before the port; LPT1: has no entry and
  // shows the port alone.
  WritePrivateProfileString("Network", "LPT2:", "\\\\server\\laser", "WIN.INI");
  const struct {
    const char* name;
    const char* driver;
    const char* port;
    const char* shown;
  } cases[] = {
      {"Laser", "PSCRIPT", "LPT1:", "Laser (PSCRIPT) on LPT1:"},
      {"Laser,PSCRIPT,LPT1:", "", "", "Laser (PSCRIPT) on LPT1:"},
      {"Laser,PSCRIPT", "", "", "Laser (PSCRIPT)"},
      {"Laser", "", "", "Laser"},
      {"Laser", "PSCRIPT", "LPT2:", "Laser (PSCRIPT) on \\\\server\\laser on LPT2:"},
      {"", "", "", ""},
  };
  // A name with commas is split when driver and port are empty, and a missing part takes its
  // brackets or its " on " with it.
  for (const auto& c : cases) {
    SysInfoInit init;
    init.printer_name = c.name;
    init.printer_driver = c.driver;
    init.printer_port = c.port;
    EXPECT_EQ(rows(init)[kSysInfoPrinter], c.shown) << c.name << "|" << c.driver << "|" << c.port;
  }
}

TEST_F(SysInfoTest, TheTemplateHoldsEveryControlTheRowsFill) {
  const DialogTemplateInfo dialog =
      read_dialog_template(GetModuleHandle(nullptr), "IDD_SYSTEM_INFO");
  ASSERT_TRUE(dialog.ok);
  EXPECT_EQ(dialog.class_name, "GVXClassDlg");
  EXPECT_EQ(dialog.title, "System Information");
  EXPECT_EQ(dialog.help_id, static_cast<std::uint32_t>(kSysInfoHelpId));
  for (const auto& row : SysInfo_Rows(SysInfoInit{})) {
    EXPECT_TRUE(dialog.has_control(row.control)) << row.control;
  }
  EXPECT_TRUE(dialog.has_control(kSysInfoRunList));
  EXPECT_TRUE(dialog.has_control(1));  // OK
  EXPECT_TRUE(dialog.has_control(2));  // Cancel
}

TEST_F(SysInfoTest, RunListStartsOnlyFixedToolsWithOneArgument) {
  ASSERT_EQ(SysInfo_RunEntries(), (std::vector<std::string>{"File Manager", "README.TXT"}));

  const fs::path opened = fake_opener(0);
  EXPECT_EQ(SysInfo_RunEntry(nullptr, 0), 1);
  // The log holds the argument count, then the arguments: here one, the root folder.
  EXPECT_EQ(read(opened), "1\n/\n");
  EXPECT_TRUE(boxes_.empty());
  // Removed so that the exists check below speaks for the next entry alone.
  fs::remove(opened);

  // The program folder has no README.TXT: nothing starts, and the user is told.
  EXPECT_EQ(SysInfo_RunEntry(nullptr, 1), 0);
  EXPECT_FALSE(fs::exists(opened));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "System Information|The program or the file it opens cannot be found.");

  // Indexes outside the two entries return 0 without a box, so the count stays at 1.
  EXPECT_EQ(SysInfo_RunEntry(nullptr, 7), 0);
  EXPECT_EQ(SysInfo_RunEntry(nullptr, -1), 0);
  EXPECT_EQ(boxes_.size(), 1u);

  // This opener is found and runs but exits with 4, which gives a different message from a missing
  // one.
  fake_opener(4);
  EXPECT_EQ(SysInfo_RunEntry(nullptr, 0), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "System Information|The program cannot be started.");

  fs::remove(folder_ / "bin" / "xdg-open");
  EXPECT_EQ(SysInfo_RunEntry(nullptr, 0), 0);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2], "System Information|The program or the file it opens cannot be found.");
}

TEST_F(SysInfoTest, SystemFactsAreRecordedOnlyWhenTheUserTurnedRecordingOn) {
  SysInfo_SetDisplayFacts(display_800x600);
  const fs::path log = config_folder() + "/usage.log";
  // Recording is off with fresh settings: both calls return 0 and no log is made.
  EXPECT_EQ(Usage_Initialize(), 0);
  EXPECT_EQ(AQSysInfo(), 0);
  EXPECT_FALSE(fs::exists(log));

  Ini_PutBool("Usage", "Record", 1);
  WritePrivateProfileString("windows", "device", "Laser,PSCRIPT,LPT1:", "WIN.INI");
  EXPECT_EQ(Usage_Initialize(), 1);
  EXPECT_EQ(AQSysInfo(), 1);
  const std::string text = read(log);
  // The printer is logged as the raw device entry, not in the dialog's "Laser (PSCRIPT) on LPT1:"
  // form, and the three facts must follow the heading in this order with nothing between.
  EXPECT_NE(
      text.find("\tSystem Info\n\tPrinter Driver\tLaser,PSCRIPT,LPT1:\n\tNum Colors\t16777216\n"
                "\tDisplay Resolution\t800 x 600\n"),
      std::string::npos)
      << text;
#if defined(__x86_64__)
  EXPECT_NE(text.find("\tProcessor\tPentium\n"), std::string::npos);
#endif
}

}  // namespace
