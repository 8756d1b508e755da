/*
 * Runs the Online_ functions against small scripts that take the place of a real browser, and
 * checks result codes, the arguments a program received, message boxes and the settings file. A
 * typical test selects a program with Online_SetBrowser, or through settings entries followed by
 * Online_Initialize, makes a call and then reads the script's log through arguments(). The
 * selected browser, the launcher and dialog hooks, PATH and the message box answerer live outside
 * the fixture object, so SetUp and TearDown have to put them back around each test.
 */
#include "wrapper/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/ini.h"
#include "wrapper/online_ids.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/dialog_template.h"
#include "wrapper/tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The browser is a stand-in script written by the test (write_stand_in_program): it records
// how many arguments it got and each of them on a line of its own.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_fresh_settings();
    // The process id keeps test processes that run at the same time out of each other's folder;
    // remove_all clears what an earlier process with the same id may have left.
    folder_ = fs::temp_directory_path() / ("gvx_browser_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "bin");
    log_ = folder_ / "arguments";
    // Copied into a string because a later setenv may invalidate the pointer getenv returned.
    path_ = std::getenv("PATH");
    // Records each box and answers it at once, so a test never waits for a user. The lambda holds
    // this, which is why TearDown must remove it before the fixture is destroyed.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      boxes_.push_back(text);
      types_.push_back(type);
      return message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    Online_Close();
    online_forget_browser();
    online_use_launcher(nullptr);
    Online_SetNoBrowserDialog(nullptr);
    ::setenv("PATH", path_.c_str(), 1);
    set_message_box_answerer(nullptr);
    String_Uninitialize();
    fs::remove_all(folder_);
  }
  // Every script logs to the same file, whatever its name. Writing a name again replaces the
  // script, which is how a test changes the exit status of a program already on PATH.
  std::string script(const char* name, int status, int pause_seconds = 0) {
    return write_stand_in_program((folder_ / "bin" / name).string(), log_.string(), status,
                                  pause_seconds);
  }
  // The arguments the browser got, or "" when it did not run.
  std::string arguments() {
    // Reading also deletes the log, so each call reports only the runs since the previous one.
    const std::string text = read_text_file(log_.string());
    fs::remove(log_);
    return text;
  }

  fs::path folder_;
  fs::path log_;
  std::string path_;
  // Filled in step with types_: entry i of both describes the same box.
  std::vector<std::string> boxes_;
  std::vector<UINT> types_;
};

TEST_F(BrowserTest, AnAddressReachesTheBrowserAsOneArgument) {
  ASSERT_EQ(Online_SetBrowser(kBrowserNetscape, script("browser", 0).c_str()), 1);
  const char* addresses[] = {
      "https://www.genvora.example/a b?q=\"x\"&y='z'",
      "http://example.org/$(touch /tmp/gvx_owned);`id`|cat > /tmp/gvx_owned",
      "file:///home/me/My Tree \"1\".htm",
      "HTTPS://Example.ORG/",
      "https://example.org/ -version --new-window",
  };
  // The log must hold the count 1 and then the address unchanged. Were the last address split at
  // its spaces, the count would be 3 and the browser would see -version and --new-window as
  // options.
  for (const char* address : addresses) {
    EXPECT_EQ(Online_ExecuteURL(address), kOnlineDone) << address;
    EXPECT_EQ(arguments(), std::string("1\n") + address + "\n");
  }
  // Two pieces of the second address would create this file if a shell interpreted them.
  EXPECT_FALSE(fs::exists("/tmp/gvx_owned"));
}

TEST_F(BrowserTest, OnlyWebAndFileAddressesAreOpened) {
  // The script itself would succeed, so a refusal below can only come from the address check.
  Online_SetBrowser(kBrowserExplorer, script("browser", 0).c_str());
  // Covers other schemes, text that a program would take for an option, a bare path, control
  // characters inside an otherwise valid address, and addresses with no scheme.
  const char* refused[] = {
      "javascript:alert(1)",
      "-version",
      "--new-window=http://x/",
      "ftp://example.org/",
      "/etc/passwd",
      "mailto:someone@example.org",
      "http://example.org/\nsecond line",
      "http://example.org/\ttab",
      "",
      "www.example.org",
  };
  for (const char* address : refused) {
    EXPECT_EQ(Online_ExecuteURL(address), kOnlineAddressRefused) << address;
  }
  EXPECT_EQ(Online_ExecuteURL(nullptr), kOnlineAddressRefused);
  // Checked once after the loop: a run for any of the addresses would have left a log.
  EXPECT_EQ(arguments(), "");

  // The message says what happened.
  char text[kStringBufferSize];
  ASSERT_TRUE(Online_ErrorString(kOnlineAddressRefused, text, sizeof text));
  EXPECT_STREQ(text,
               "Genvora gives a browser only web addresses (http and https) and files.  This "
               "address was not opened.");
}

TEST_F(BrowserTest, ABrowserThatCouldNotStartIsAFailure) {
  const std::string failing = script("failing", 3);
  const fs::path not_executable = folder_ / "plain";
  // A file created through a stream gets no execute permission, so this one exists but cannot be
  // run. The temporary stream closes at the end of the statement, before the path is used.
  std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
  // The first program does start, but its exit status 3 makes the call a start failure too. The
  // last three cases name a script that would work under another kind, and still fail.
  const struct {
    int kind;
    std::string path;
    int result;
  } cases[] = {
      {kBrowserNetscape, failing, kOnlineStartFailed},
      {kBrowserNetscape, (folder_ / "missing").string(), kOnlineStartFailed},
      {kBrowserWorldNet, not_executable.string(), kOnlineStartFailed},
      {kBrowserNetscape, "no-such-browser-anywhere", kOnlineStartFailed},
      // The online service's client and its launcher are not installed.
      {kBrowserAol, script("browser", 0), kOnlineStartFailed},
      {kBrowserAol3, script("browser", 0), kOnlineStartFailed},
      {kBrowserAol6, script("browser", 0), kOnlineStartFailed},
  };
  // The log is not read inside the loop, so the check after it also proves that the scripts given
  // to the three AOL kinds were never run.
  for (const auto& c : cases) {
    ASSERT_EQ(Online_SetBrowser(c.kind, c.path.c_str()), 1);
    EXPECT_EQ(Online_ExecuteURL("https://example.org/"), c.result) << c.kind << " " << c.path;
  }
  EXPECT_EQ(arguments(), "1\nhttps://example.org/\n");  // only the failing browser ran
}

TEST_F(BrowserTest, WithoutABrowserNothingRunsAndTheSettingsStay) {
  EXPECT_FALSE(Online_IsInstalled());
  // Makes sure the settings file exists and has content before its time and text are taken.
  Ini_PutString("Online", "Marker", "1");
  const auto before = fs::last_write_time(Ini_GetIniName());
  const std::string text_before = read_text_file(Ini_GetIniName());
  // Lets the clock move on, so that even a rewrite with identical text would show as a different
  // file time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  EXPECT_EQ(Online_Execute("https://www.genvora.example/", 1), kOnlineNoBrowser);
  EXPECT_EQ(Online_ExecuteURL("https://www.genvora.example/"), kOnlineNoBrowser);
  // Kinds 0 and 7 are outside the accepted range: the call answers 0 instead of 1 and stores
  // nothing.
  EXPECT_EQ(Online_SetBrowser(0, "/usr/bin/true"), 0);
  EXPECT_EQ(Online_SetBrowser(7, "/usr/bin/true"), 0);
  EXPECT_EQ(fs::last_write_time(Ini_GetIniName()), before);
  EXPECT_EQ(read_text_file(Ini_GetIniName()), text_before);
  EXPECT_FALSE(Online_IsInstalled());
}

// Kept outside the test so that test_launcher, which captures nothing, can give a different answer
// for each case.
int launcher_answer = 0;
int test_launcher(const char*) { return launcher_answer; }

TEST_F(BrowserTest, LauncherAnswersBecomeResultCodes) {
  online_use_launcher(test_launcher);
  Online_SetBrowser(kBrowserAol, script("client", 0).c_str());
  // Several answers share a result: 3 and 7 both become 5, while 1, 99 and kLauncherNotInstalled
  // all become 1.
  const struct {
    int answer;
    int result;
  } cases[] = {{0, 0},  {3, 5}, {7, 5},  {13, 3},
               {15, 4}, {1, 1}, {99, 1}, {kLauncherNotInstalled, 1}};
  for (const auto& c : cases) {
    launcher_answer = c.answer;
    EXPECT_EQ(Online_ExecuteURL("https://www.genvora.example/x y"), c.result) << c.answer;
  }
  // None of the answers in the table, not even 0, makes the wrapper run the client itself.
  EXPECT_EQ(arguments(), "");
  // "Start the client yourself": its switch and the address stay apart.
  launcher_answer = 14;
  EXPECT_EQ(Online_ExecuteURL("https://www.genvora.example/x y"), kOnlineDone);
  EXPECT_EQ(arguments(), "2\n-s\nhttps://www.genvora.example/x y\n");
}

TEST_F(BrowserTest, ParametersGoOnlyToTheService) {
  // These entries must be in place before Online_Initialize, which takes the browser and the id
  // from them.
  Ini_PutString("Online", "UniqueID", "5a0123456789abcdef21fdfb");
  Ini_PutString("Online", "Browser", "1");
  Ini_PutString("Online", "BrowserPath", script("browser", 0).c_str());
  ASSERT_EQ(Online_Initialize(), 1);
  const std::string params = "ver=592b1531&uid=5a0123456789abcdef21fdfb&sp=1";
  // Parameters are joined with ? or, when the address already has a query, with &. Only the host
  // decides, whatever its case or port. In the last four addresses the service's name is merely in
  // the query, before an @ (the host there is example.org), at the start of a longer host, or in a
  // file path, so nothing is added.
  const struct {
    const char* address;
    int add;
    std::string opened;
  } cases[] = {
      {"https://www.genvora.example/home", 1, "https://www.genvora.example/home?" + params},
      {"https://www.genvora.example/q?a=1", 1, "https://www.genvora.example/q?a=1&" + params},
      {"http://WWW.Genvora.Example:8080/", 1, "http://WWW.Genvora.Example:8080/?" + params},
      {"https://www.genvora.example/home", 0, "https://www.genvora.example/home"},
      {"https://example.org/?www.genvora.example", 1, "https://example.org/?www.genvora.example"},
      {"https://www.genvora.example@example.org/", 1, "https://www.genvora.example@example.org/"},
      {"https://www.genvora.example.example.org/", 1, "https://www.genvora.example.example.org/"},
      {"file:///www.genvora.example/", 1, "file:///www.genvora.example/"},
  };
  for (const auto& c : cases) {
    // Set again for each case to show that every successful Online_Execute resets it, even when no
    // parameters are added. The default of 1 in the check below makes a missing entry fail as
    // well.
    Ini_PutString("Usage", "Launch", "1");
    EXPECT_EQ(Online_Execute(c.address, c.add), kOnlineDone) << c.address;
    EXPECT_EQ(arguments(), "1\n" + c.opened + "\n");
    EXPECT_EQ(Ini_GetInt("Usage", "Launch", 1), 0);
  }
}

TEST_F(BrowserTest, ABrowserThatKeepsRunningIsNotWaitedForNorStopped) {
  // The script stays alive for 30 seconds, yet the call must return kOnlineDone while it is still
  // running.
  Online_SetBrowser(kBrowserNetscape, script("browser", 0, 30).c_str());
  EXPECT_FALSE(Online_IsSessionActive());
  EXPECT_EQ(Online_ExecuteURL("https://example.org/"), kOnlineDone);
  EXPECT_TRUE(Online_IsBrowserRunning());
  EXPECT_TRUE(Online_IsSessionActive());
  EXPECT_EQ(Online_BrowserHwnd(), nullptr);

  // Leaving while it runs: the user is told.
  Online_Uninitialize();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Your web browser is still open.  Close it when you no longer need it.");

  Online_Close();
  // Waits at most 500 × 10 ms, or 5 seconds. That is far less than the script's 30 second pause,
  // so the script finishing by itself cannot satisfy the check.
  for (int i = 0; i < 500 && Online_IsBrowserRunning(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(Online_IsBrowserRunning());
  Online_Uninitialize();
  // With the browser gone, leaving again adds no second message.
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(BrowserTest, TheDesktopOpensFilesAndAddresses) {
  // The opener is found by name through PATH, which is narrowed to the test's folder so that the
  // desktop's real xdg-open is not reached.
  script("xdg-open", 0);
  ::setenv("PATH", (folder_ / "bin").c_str(), 1);
  // Unlike Online_ExecuteURL, this call accepts a bare absolute path. Relative paths, options,
  // other schemes and names with a line break give 2 and run nothing.
  const struct {
    const char* file;
    int result;
    std::string opened;
  } cases[] = {
      {"/home/me/My Tree \"1\".htm", 0, "1\n/home/me/My Tree \"1\".htm\n"},
      {"https://example.org/a b", 0, "1\nhttps://example.org/a b\n"},
      {"relative/page.htm", 2, ""},
      {"-h", 2, ""},
      {"javascript:alert(1)", 2, ""},
      {"/home/me/line\nbreak.htm", 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Online_ShellExecute(c.file), c.result) << c.file;
    EXPECT_EQ(arguments(), c.opened) << c.file;
  }
  // A nonzero exit status of the opener is reported as 2, the same result as for an opener that is
  // not found.
  script("xdg-open", 4);
  EXPECT_EQ(Online_ShellExecute("/home/me/x.htm"), 2);
  ::setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(Online_ShellExecute("/home/me/x.htm"), 2);
}

TEST_F(BrowserTest, WithoutAConfiguredProgramTheDesktopOpenerIsTheBrowser) {
  script("xdg-open", 0);
  ::setenv("PATH", (folder_ / "bin").c_str(), 1);
  Online_SetBrowser(kBrowserExplorer, "");
  EXPECT_EQ(Online_ExecuteURL("https://example.org/a b"), kOnlineDone);
  EXPECT_EQ(arguments(), "1\nhttps://example.org/a b\n");
  ::setenv("PATH", "/nonexistent", 1);
  // The opener is looked up at the time of the call: the setting is unchanged, but PATH no longer
  // leads to the script.
  EXPECT_EQ(Online_ExecuteURL("https://example.org/"), kOnlineStartFailed);
}

TEST(BrowserEncoding, UrlEncoding) {
  // Only ASCII letters and digits pass through; even - _ . ~ are escaped, with lower-case hex
  // digits. Bytes above 127 must be treated as unsigned to give %e9.
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"a b/c", "a%20b%2fc"},   {"", ""},
      {"AZaz09", "AZaz09"},     {"&=?%#+", "%26%3d%3f%25%23%2b"},
      {"\xe9t\xe9", "%e9t%e9"}, {"-_.~", "%2d%5f%2e%7e"},
  };
  for (const auto& c : cases) EXPECT_EQ(Online_URLEncode(c.text), c.encoded) << c.text;

  // A short buffer cuts before an escape, never inside one.
  const struct {
    // The size includes the terminator. With 4, "a" leaves room for two more characters, too few
    // for the three of %20, so the output stops at "a"; with 5 the escape just fits.
    std::size_t size;
    const char* encoded;
  } cut[] = {{6, "a%20b"}, {5, "a%20"}, {4, "a"}, {2, "a"}, {1, ""}};
  for (const auto& c : cut) {
    // Filled with x so that a missing terminator shows up as extra characters.
    char out[8] = "xxxxxxx";
    Online_URLEncodeString(out, c.size, "a b/c");
    EXPECT_STREQ(out, c.encoded) << c.size;
  }
}

int dialog_runs = 0;
int test_dialog(HWND) { return ++dialog_runs; }

TEST_F(BrowserTest, ResultCodesBecomeMessages) {
  // The program is never run here: the browser's name in a message follows from the selected kind
  // alone.
  Online_SetBrowser(kBrowserNetscape, "/nowhere");
  char text[kStringBufferSize];
  ASSERT_TRUE(Online_ErrorString(kOnlineStartFailed, text, sizeof text));
  EXPECT_STREQ(text,
               "Genvora was unable to run Netscape Navigator.  Please confirm that Netscape "
               "Navigator was installed properly and that its files have not been moved or "
               "deleted. In addition, close any other open applications and then try again.");
  ASSERT_TRUE(Online_ErrorString(kOnlineAlreadyRunning, text, sizeof text));
  EXPECT_STREQ(text, "Netscape Navigator is already running.  Please close it and try again.");
  Online_SetBrowser(kBrowserAol, "/nowhere");
  ASSERT_TRUE(Online_ErrorString(kOnlineAlreadyRunning, text, sizeof text));
  EXPECT_STREQ(text,
               "America Online for Windows is already running.  Please close it and try again.");
  // Codes 3, 4 and 5 are what launcher answers such as 13, 15 and 3 turn into; they have no text,
  // and neither have 0 and unknown values.
  for (int code : {3, 4, 5, 0, 99, -1}) EXPECT_FALSE(Online_ErrorString(code, text, sizeof text));
  // Eight bytes hold seven characters and the terminator. A cut message still counts as success.
  char small[8];
  ASSERT_TRUE(Online_ErrorString(kOnlineAlreadyRunning, small, sizeof small));
  EXPECT_STREQ(small, "America");

  // Reports: a hand box for failures, nothing for the launcher's refusals.
  Online_ReportError(nullptr, kOnlineStartFailed);
  Online_ReportError(nullptr, kOnlineLauncherRefused4);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(types_[0] & MB_ICONMASK, MB_ICONHAND);

  // No browser: the dialog, or its text until the dialog is wired.
  Online_ReportError(nullptr, kOnlineNoBrowser);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], Online_NoBrowserText());
  EXPECT_EQ(Online_NoBrowserText().rfind("Genvora reaches its online services", 0), 0u);
  Online_SetNoBrowserDialog(test_dialog);
  dialog_runs = 0;
  Online_ReportError(nullptr, kOnlineNoBrowser);
  EXPECT_EQ(dialog_runs, 1);
  // Once a dialog is set it replaces the box, so the count stays at 2.
  EXPECT_EQ(boxes_.size(), 2u);

  // Done: reads and clears the submitted-online flag.
  Online_SetSubmittedOnline(true);
  EXPECT_EQ(Online_ReportError(nullptr, kOnlineDone), 1);
  EXPECT_EQ(Online_ReportError(nullptr, kOnlineDone), 0);
  EXPECT_FALSE(Online_SubmittedOnline());
}

TEST_F(BrowserTest, TheNoBrowserTemplateHoldsItsSelfFittingTexts) {
  const DialogTemplateInfo dialog =
      read_dialog_template(GetModuleHandle(nullptr), "GVXDlgOnlineNoBrowser");
  ASSERT_TRUE(dialog.ok);
  EXPECT_EQ(dialog.class_name, "GVXClassDlg");
  for (int id : {kNoBrowserTitle, kNoBrowserSubtitle, kNoBrowserText}) {
    // Without this flag a control missing from the template would pass unnoticed, because the
    // class check would never be reached.
    bool found = false;
    for (const auto& control : dialog.controls) {
      if (control.id != id) continue;
      found = true;
      EXPECT_EQ(control.class_name, "GVXClassFlexText") << id;
    }
    EXPECT_TRUE(found) << id;
  }
  // 1 and 2 are the standard IDOK and IDCANCEL identifiers.
  EXPECT_TRUE(dialog.has_control(1));
  EXPECT_TRUE(dialog.has_control(2));
}

TEST_F(BrowserTest, AolConnectionsAreNeverValidHere) {
  EXPECT_FALSE(Online_IsValidConnection(false));
  Online_SetBrowser(kBrowserAol, script("client", 0).c_str());
  EXPECT_TRUE(Online_IsAOL());
  EXPECT_FALSE(Online_IsValidConnection(true));
  // Asking about the connection must not start the client.
  EXPECT_EQ(arguments(), "");
}

}  // namespace
