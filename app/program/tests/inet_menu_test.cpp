// The Internet menu through the real frame and its real main menu: item definitions parsed as a
// table; the defaults written once; the popup rebuilt from the INI file each time it opens, read
// back from the menu; the commands reaching a stand-in browser with or without the
// identification parameters; and targets that are no web address, or programs outside the
// program's own folder, refused with a numbered message while nothing is started; a local upload
// item run through the uploader (a stand-in of the program folder), which starts the program by
// argument vector and deletes the GEDCOM export once it ended.
#include "app/program/internet/inet_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/online/upload_request.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "wrapper/browser.h"
#include "wrapper/ini.h"
#include "wrapper/online_ids.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/test_files.h"
#include "wrapper/upload_kinds.h"

namespace fs = std::filesystem;

namespace {

// Lines of a file, or nothing when it did not appear within the time.
std::vector<std::string> lines_of(const fs::path& path, int wait_ms) {
  for (int waited = 0; waited < wait_ms && !fs::exists(path); waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class InetMenuTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    // An Internet menu whose defaults were written once and then emptied, and no browser.
    ClearMenu();
    Ini_PutString("Online", "InternetMenuSet", "");
    InetMenu_Load();
    ClearMenu();
    Ini_PutString("Online", "Browser", "0");
    Ini_PutString("Online", "BrowserPath", "");
    programs_ = dir_ / "programs";
    fs::create_directories(programs_);
    inet_menu_use_program_folder(programs_.string());
    // The uploader of the program folder: a stand-in that logs its arguments, runs the program
    // of "--run PROGRAM ARGS... [--delete FILE]", waits for it and then deletes the file.
    upload_use_program_folder(programs_.string());
    Ini_PutString("Online", "TermsOfService", "TRUE");
    // The service's own host, whatever an earlier run left.
    Ini_PutString("Online", "HostName", nullptr);
    const fs::path uploader = programs_ / "zklsub";
    std::ofstream(uploader) << "#!/usr/bin/python3\n"
                               "import os, subprocess, sys\n"
                               "args = sys.argv[1:]\n"
                               // Written whole and then renamed: the test reads the log as
                               // soon as it appears.
                               "open(sys.argv[0] + '.part', 'w').write('\\n'.join(args) + '\\n')\n"
                               "os.replace(sys.argv[0] + '.part', sys.argv[0] + '.log')\n"
                               "delete = None\n"
                               "if len(args) > 2 and args[-2] == '--delete':\n"
                               "    delete = args[-1]\n"
                               "    args = args[:-2]\n"
                               "subprocess.run(args[1:])\n"
                               "if delete:\n"
                               "    os.remove(delete)\n"
                               "open(sys.argv[0] + '.done', 'w').close()\n";
    fs::permissions(uploader, fs::perms::owner_all);
    InetMenu_SetView(2);
  }
  void TearDown() override {
    inet_menu_use_program_folder("");
    upload_use_program_folder("");
    Ini_PutString("Online", "TermsOfService", nullptr);
    Online_Close();
    online_forget_browser();
    FrameFixture::TearDown();
  }
  // A stand-in browser that logs its arguments, set up with the installation's id.
  void UseBrowser() {
    log_ = (dir_ / "browser.log").string();
    const std::string browser = write_stand_in_program((dir_ / "browser").string(), log_, 0);
    Ini_PutString("Online", "UniqueID", "5a0123456789abcdef21fdfb");
    Ini_PutString("Online", "Browser", "1");
    Ini_PutString("Online", "BrowserPath", browser.c_str());
    ASSERT_EQ(Online_Initialize(), 1);
  }
  // What the browser was given ("" when it did not run).
  std::string Opened() {
    const std::string text = read_text_file(log_);
    fs::remove(log_);
    return text;
  }
  std::string Program(const std::string& name) {
    const fs::path path = programs_ / name;
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  HMENU Internet() { return OpenPopup(kPopupInternet); }
  static void ClearMenu() {
    const char empty[2] = {0, 0};
    Ini_PutSection("InternetMenu", empty);
  }
  static std::string Parameters() {
    return std::string("ver=") + Online_Version() + "&uid=" + Online_UniqueID() + "&sp=1";
  }

  fs::path programs_;
  std::string log_;
};

TEST(InetMenuParse, DefinitionsAsATable) {
  const std::string long_text(200, 't');
  const std::string long_target = "https://x/" + std::string(3000, 'a');
  const struct {
    const char* before_text;
    const char* before_target;
    std::string value;
    std::string text;
    std::string target;
    std::uint32_t flags;
  } cases[] = {
      {"", "", "Go|https://a/|4", "Go", "https://a/", 4},
      {"", "", "Only text", "Only text", "", 0},
      {"Old", "https://old/", "||8", "Old", "https://old/", 8},
      {"Old", "https://old/", "New||", "New", "https://old/", 0},
      {"Old", "https://old/", "|https://new/", "Old", "https://new/", 0},
      {"", "", "A|b|12345678901234", "A", "b", 1234567890},
      {"", "", "A|b|x", "A", "b", 0},
      {"", "", "A|b|c|d", "A", "b", 0},
      {"", "", "A|b|96 trailing", "A", "b", 96},
      {"", "", long_text + "|" + long_target + "|2", long_text.substr(0, 127),
       long_target.substr(0, 1915), 2},
  };
  for (const auto& c : cases) {
    InternetMenuItem item;
    item.text = c.before_text;
    item.target = c.before_target;
    item.flags = 77;
    InetMenu_ParseItem(c.value.c_str(), &item);
    EXPECT_EQ(item.text, c.text) << c.value.substr(0, 40);
    EXPECT_EQ(item.target, c.target) << c.value.substr(0, 40);
    EXPECT_EQ(item.flags, c.flags) << c.value.substr(0, 40);
  }
}

TEST(InetMenuParse, ProgramLinesAndWebAddresses) {
  using V = std::vector<std::string>;
  EXPECT_EQ(InetMenu_SplitProgramLine("  up  a \"b c\"  d"), (V{"up", "a", "b c", "d"}));
  EXPECT_EQ(InetMenu_SplitProgramLine("up; rm -rf ~ | x"), (V{"up;", "rm", "-rf", "~", "|", "x"}));
  EXPECT_EQ(InetMenu_SplitProgramLine(""), V{});
  const struct {
    const char* target;
    bool web;
  } cases[] = {
      {"https://www.genvora.example/a?b=1", true},
      {"HTTP://example.org/", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"https://a/b c", false},
      {"https://a/\n-e", false},
      {"ftp://example.org/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(InetMenu_IsWebAddress(c.target), c.web) << c.target;
}

TEST_F(InetMenuTest, DefaultsAreWrittenOnceAndAbsentFixedKeysReadTheirDefaults) {
  Ini_PutString("Online", "InternetMenuSet", "");
  InetMenu_Load();
  EXPECT_EQ(Ini_GetBool("Online", "InternetMenuSet", 0), 1);
  EXPECT_EQ(std::string(Ini_GetString("InternetMenu", "InternetMenuNew", "?")), "False");
  for (const char* key : {"1", "2", "3", "4", "5", "12"}) {
    EXPECT_NE(std::string(Ini_GetString("InternetMenu", key, "")), "") << key;
  }
  EXPECT_EQ(std::string(Ini_GetString("InternetMenu", "6", "")), "");
  // The user's change stays: the defaults are not written again.
  Ini_PutString("InternetMenu", "1", "Mine|https://mine.example/|0");
  Ini_PutString("InternetMenu", "2", "");
  InetMenu_Load();
  EXPECT_EQ(std::string(Ini_GetString("InternetMenu", "1", "")), "Mine|https://mine.example/|0");
  EXPECT_EQ(std::string(Ini_GetString("InternetMenu", "2", "?")), "");
  const InternetMenuItems& items = InetMenu_Items();
  EXPECT_EQ(items.custom_count, 5);  // keys 1, 3, 4, 5 and 12
  EXPECT_EQ(items.custom[0].text, "Mine");
  // 450 and 451 read the same key; without it each has its own default.
  EXPECT_NE(items.fixed[0].text, items.fixed[1].text);
  Ini_PutString("InternetMenu", "Online", "Both|https://both.example/|0");
  InetMenu_Load();
  EXPECT_EQ(InetMenu_Items().fixed[0].text, "Both");
  EXPECT_EQ(InetMenu_Items().fixed[1].text, "Both");
}

TEST_F(InetMenuTest, ThePopupFollowsTheIniFileEachTimeItOpens) {
  MakeFile(Path("Menu.gvx"), 3);
  OpenFile(Path("Menu.gvx"));
  UseBrowser();
  Ini_PutString("InternetMenu", "Find", "Look Up|https://find.example/|1");
  Ini_PutString("InternetMenu", "1", "Plain|https://plain.example/|0");
  Ini_PutString("InternetMenu", "2", "-||2");
  Ini_PutString("InternetMenu", "3", "Greyed|https://grey.example/|1");
  Ini_PutString("InternetMenu", "5", "Sub|https://sub.example/|32");
  Ini_PutString("InternetMenu", "6", "In Sub|https://in.example/|64");
  HMENU popup = Internet();
  std::vector<int> ids = ItemIds(popup);
  const std::vector<int> want = {450, 451, 452, 453, 454, 455, 456, 457, 465, 466,
                                 467, 468, -1,  438, 439, 492, 493, 496, 494};
  EXPECT_EQ(ids, want);
  EXPECT_EQ(ItemText(popup, 454), "Look Up");
  EXPECT_EQ(ItemState(popup, 454), "G");
  EXPECT_EQ(ItemText(popup, 466), "Plain");
  EXPECT_EQ(ItemState(popup, 466), "E");
  EXPECT_EQ(ItemState(popup, 468), "G");
  HMENU sub = GetSubMenu(popup, 12);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ItemIds(sub), std::vector<int>{470});
  EXPECT_EQ(ItemText(sub, 470), "In Sub");

  // Opened again after a change: the old custom items are gone, the new ones there.
  Ini_PutString("InternetMenu", "5", "");
  Ini_PutString("InternetMenu", "6", "");
  Ini_PutString("InternetMenu", "3", "");
  popup = Internet();
  ids = ItemIds(popup);
  const std::vector<int> after = {450, 451, 452, 453, 454, 455, 456, 457, 465,
                                  466, 467, 438, 439, 492, 493, 496, 494};
  EXPECT_EQ(ids, after);

  // Without a browser only Go Online and the items marked usable without one stay enabled.
  Ini_PutString("Online", "Browser", "0");
  Ini_PutString("InternetMenu", "Contact", "Contact|https://c.example/|8");
  popup = Internet();
  EXPECT_EQ(ItemState(popup, 450), "E");
  EXPECT_EQ(ItemState(popup, 451), "G");
  EXPECT_EQ(ItemState(popup, 452), "G");
  EXPECT_EQ(ItemState(popup, 453), "E");
  EXPECT_EQ(ItemState(popup, 466), "G");
}

TEST_F(InetMenuTest, SixSubmenusMakeFiveAndTheFifthStaysEmpty) {
  MakeFile(Path("Subs.gvx"), 2);
  OpenFile(Path("Subs.gvx"));
  for (int k = 1; k <= 26; ++k) {
    const int flags = k <= 12 ? (k % 2 == 1 ? 32 : 64) : 0;
    Ini_PutString("InternetMenu", std::to_string(k).c_str(),
                  ("Item " + std::to_string(k) + "|https://i.example/" + std::to_string(k) + "|" +
                   std::to_string(flags))
                      .c_str());
  }
  HMENU popup = Internet();
  int submenus = 0;
  std::vector<int> in_subs;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    if (HMENU sub = GetSubMenu(popup, i)) {
      ++submenus;
      in_subs.push_back(GetMenuItemCount(sub));
    }
  }
  EXPECT_EQ(submenus, 5);
  EXPECT_EQ(in_subs, (std::vector<int>{1, 1, 1, 1, 0}));
  // Items 13 to 26 are plain; the 26th (491) is there and does nothing when chosen.
  EXPECT_EQ(ItemText(popup, 491), "Item 26");
  boxes_.clear();
  EXPECT_EQ(InetMenu_Command(frame_, nullptr, 491), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(InetMenuTest, CommandsOpenTheirAddressWithParametersUnlessFlagFour) {
  MakeFile(Path("Go.gvx"), 2);
  OpenFile(Path("Go.gvx"));
  UseBrowser();
  const std::string params = Parameters();
  const struct {
    const char* value;
    std::string opened;
  } cases[] = {
      {"Go|https://www.genvora.example/go|0", "https://www.genvora.example/go?" + params},
      {"Go|https://www.genvora.example/go|4", "https://www.genvora.example/go"},
      {"Go|https://other.example/go|0", "https://other.example/go"},
  };
  for (const auto& c : cases) {
    Ini_PutString("InternetMenu", "Online", c.value);
    ASSERT_TRUE(Choose(450));
    EXPECT_EQ(Opened(), "1\n" + c.opened + "\n") << c.value;
  }
  // Go Online from the tool bar (229) is the same command.
  Command(229);
  EXPECT_EQ(Opened(), "1\nhttps://other.example/go\n");
  // The closing group's addresses are the program's own.
  ASSERT_TRUE(Choose(494));
  EXPECT_EQ(Opened(), "1\n" + std::string(String_Load(1954)) + "?" + params + "\n");
}

TEST_F(InetMenuTest, TargetsThatAreNoWebAddressAndForeignProgramsAreRefused) {
  MakeFile(Path("Safe.gvx"), 2);
  OpenFile(Path("Safe.gvx"));
  UseBrowser();
  Program("uploader");
  const std::string outside = (dir_ / "elsewhere").string();
  std::ofstream(outside) << "#!/bin/sh\nexit 0\n";
  fs::permissions(outside, fs::perms::owner_all);
  fs::create_symlink(outside, programs_ / "link");
  const struct {
    std::string value;
    unsigned said;  // 0: nothing refused
  } cases[] = {
      {"Web|file:///etc/passwd|0", kStrInetTargetRefused},
      {"Web|javascript:alert(1)|0", kStrInetTargetRefused},
      {"Web|/usr/bin/xterm -e sh|0", kStrInetTargetRefused},
      {"Up|/bin/sh -c id|8", kStrInetProgramRefused},
      {"Up|" + outside + "|8", kStrInetProgramRefused},
      {"Up|../elsewhere|8", kStrInetProgramRefused},
      {"Up|link|8", kStrInetProgramRefused},
      {"Up|missing --go|8", kStrInetProgramMissing},
      {"Up|uploader; touch /tmp/owned|8", kStrInetProgramMissing},
  };
  for (const auto& c : cases) {
    Ini_PutString("InternetMenu", "1", c.value.c_str());
    boxes_.clear();
    ASSERT_TRUE(Choose(466)) << c.value;
    ASSERT_EQ(boxes_.size(), 1u) << c.value;
    EXPECT_TRUE(Says(boxes_[0], c.said)) << c.value << ": " << boxes_[0];
    EXPECT_EQ(Opened(), "") << c.value;
    EXPECT_FALSE(fs::exists(programs_ / "zklsub.log")) << c.value;
  }
}

TEST_F(InetMenuTest, AnUploadProgramOfTheOwnFolderRunsThroughTheUploaderWhichDeletesTheExport) {
  MakeFile(Path("Up.gvx"), 2);
  OpenFile(Path("Up.gvx"));
  UseBrowser();
  // The upload program logs its arguments and keeps a copy of any file it is given.
  const fs::path program_path = programs_ / "uploader";
  const std::string program_log = (dir_ / "uploader.log").string();
  const std::string copy = (dir_ / "uploader.copy").string();
  std::ofstream(program_path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << program_log
                              << "\nfor a in \"$@\"; do [ -f \"$a\" ] && cp \"$a\" " << copy
                              << "; done\nexit 0\n";
  fs::permissions(program_path, fs::perms::owner_all);
  const std::string program = fs::canonical(program_path).string();
  Ini_PutString("InternetMenu", "1", "Up|uploader --kind \"two words\" $(id)|8");
  Ini_PutString("InternetMenu", "2", "Up with file|uploader -f|24");
  const fs::path uploader_log = programs_ / "zklsub.log";
  const fs::path uploader_done = programs_ / "zklsub.done";

  ASSERT_TRUE(Choose(466));
  EXPECT_EQ(lines_of(uploader_log, 3000),
            (std::vector<std::string>{"--run", program, "--kind", "two words", "$(id)"}));
  lines_of(uploader_done, 3000);  // the uploader's end
  EXPECT_EQ(lines_of(program_log, 0), (std::vector<std::string>{"--kind", "two words", "$(id)"}));
  fs::remove(uploader_log);
  fs::remove(uploader_done);

  ASSERT_TRUE(Choose(467));
  const std::vector<std::string> args = lines_of(uploader_log, 3000);
  ASSERT_EQ(args.size(), 6u);
  const std::string exported = args[3];
  EXPECT_EQ(args,
            (std::vector<std::string>{"--run", program, "-f", exported, "--delete", exported}));
  EXPECT_EQ(fs::path(exported).parent_path(), dir_);
  lines_of(uploader_done, 3000);  // the uploader's end
  EXPECT_TRUE(fs::exists(uploader_done));
  // The program had the export while it ran; the uploader deleted it after the program ended.
  EXPECT_FALSE(fs::exists(exported));
  std::ifstream in(copy);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("0 HEAD", 0), 0u) << text.substr(0, 80);
  std::size_t people = 0;
  for (std::size_t at = text.find("@ INDI"); at != std::string::npos;
       at = text.find("@ INDI", at + 1)) {
    if (at + 6 < text.size() && (text[at + 6] == '\r' || text[at + 6] == '\n')) ++people;
  }
  EXPECT_EQ(people, 2u) << text;
  EXPECT_NE(text.find("0 TRLR"), std::string::npos);
  EXPECT_EQ(Opened(), "");
}

TEST_F(InetMenuTest, NoticeOnceAndTheDataCdStoreAddress) {
  Ini_PutString("InternetMenu", "InternetMenuNew", "True");
  boxes_.clear();
  InetMenu_FirstRunNotice(frame_);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrInetNotice));
  InetMenu_FirstRunNotice(frame_);
  EXPECT_EQ(boxes_.size(), 1u);

  UseBrowser();
  EXPECT_EQ(Online_OpenCdStore(42), 0);
  EXPECT_EQ(Opened(), "1\n" + std::string(Online_CGI_OrderCD()) + "42\n");
  EXPECT_EQ(Online_OpenCdStore(0), 0);
  EXPECT_EQ(Opened(), "1\n" + std::string(Online_CGI_BrowseCD()) + "\n");
}

}  // namespace
