// Browser set-up over a desktop of fixture .desktop entries in private XDG folders: the browsers
// found and the one recommended, the program kinds of small fixture files, the submission type
// registered and read back by the desktop's own tools (xdg-mime, desktop-file-validate), and
// Internet > Browser Setup driven through its dialogs in the real frame.
#include "app/program/internet/browser_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program/tests/support/frame_fixture.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string rather than
// an exception, so in the tests below a missing entry shows up as a failed text search.
std::string desktop_read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so callers can name a path in a folder that doesn't exist yet,
// and replaces any earlier content. The stream is a temporary that closes at the end of its
// statement, so the bytes are on file before the mode is changed or another program reads them.
void desktop_write(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

// Runs a shell command and returns its output with stderr merged in and trailing newlines cut. The
// exit status is dropped, so callers judge by text alone: an empty string means the tool had
// nothing to complain about, and a one-line answer compares directly with a constant.
std::string desktop_run(const std::string& command) {
  std::string out;
  // From the root folder: an earlier test may have removed the current one.
  if (FILE* p = ::popen(("cd / && " + command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A desktop of its own: data, config and program folders under one temporary folder.
class DesktopFolders {
 public:
  // The process id in the folder name keeps test programs running side by side apart, and the
  // removal clears what an earlier fixture in this process left. Only the config folder is made
  // here; the data folders appear when an entry is written into them. sys1 stands before sys2 in
  // XDG_DATA_DIRS, so it has precedence.
  DesktopFolders() {
    root_ = fs::temp_directory_path() / ("browser_setup_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // Must run before the variables are overwritten. The destructor picks the values by position,
    // so the order here and there has to match.
    saved_ = {get("XDG_DATA_HOME"), get("XDG_DATA_DIRS"), get("XDG_CONFIG_HOME")};
    ::setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ((root_ / "sys1").string() + ":" + (root_ / "sys2").string()).c_str(),
             1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    fs::create_directories(root_ / "config");
  }
  // Puts the environment back before deleting the folders, so later tests don't search a tree that
  // is gone. As the object is a local of each test, this also runs when an ASSERT leaves the test
  // early.
  ~DesktopFolders() {
    restore("XDG_DATA_HOME", saved_[0]);
    restore("XDG_DATA_DIRS", saved_[1]);
    restore("XDG_CONFIG_HOME", saved_[2]);
    fs::remove_all(root_);
  }
  const fs::path& root() const { return root_; }
  // A browser program and its entry in the folder ("home", "sys1", "sys2").
  std::string Browser(const std::string& folder, const std::string& id, const std::string& name,
                      const std::string& extra = "",
                      const std::string& mime = "text/html;x-scheme-handler/http;") {
    // The program gets its own file under bin, and its bare path is returned, without the %u of
    // the Exec line, because that is the form the found rows are compared with.
    const fs::path program = root_ / "bin" / (id + "-bin");
    desktop_write(program, "#!/bin/sh\nexit 0\n", true);
    // The file name is the desktop id, so id "beta" becomes "beta.desktop". The German name is a
    // decoy that must not be listed. The extra text lands at the end of the same group, so it must
    // be whole lines, each with its newline.
    desktop_write(root_ / folder / "applications" / (id + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Anders\nExec=" +
                      program.string() + " %u\nMimeType=" + mime + "\n" + extra);
    return program.string();
  }
  // Takes the id with its ".desktop" suffix, unlike Browser(). The file is rewritten whole, so a
  // second call replaces the first default.
  void SetDefault(const std::string& id) {
    desktop_write(root_ / "config" / "mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/http=" + id + "\n");
  }

 private:
  // Returns the marker "\x01" for a variable that isn't set, so that restore() can tell unset from
  // set but empty and remove the variable instead of leaving it empty.
  static std::string get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "\x01";
  }
  static void restore(const char* name, const std::string& value) {
    if (value == "\x01") {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }
  fs::path root_;
  // Former values in the order data home, data dirs, config home.
  std::vector<std::string> saved_;
};

TEST(BrowserSetupTest, ProgramKindsOfSmallFixtures) {
  const fs::path folder = fs::temp_directory_path() / ("exekind_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Builds a zero-filled file of the given size and writes each field only if it fits, so one
  // builder serves whole and truncated files. The header offset goes in at byte 60, the optional
  // header's magic at offset + 24 and the subsystem at offset + 92, as in the PE format.
  auto made = [&](const std::string& name, std::size_t size, std::uint32_t offset,
                  const std::string& header, unsigned magic, unsigned subsystem) {
    std::string bytes(size, '\0');
    if (size >= 2) bytes.replace(0, 2, "MZ");
    if (size >= 64) {
      // Little-endian, lowest byte first: offset 509 is stored as FD 01 00 00.
      for (int i = 0; i < 4; ++i) bytes[60 + i] = static_cast<char>(offset >> (8 * i));
    }
    if (offset + header.size() <= size) bytes.replace(offset, header.size(), header);
    if (offset + 26 <= size) {
      bytes[offset + 24] = static_cast<char>(magic);
      bytes[offset + 25] = static_cast<char>(magic >> 8);
    }
    if (offset + 94 <= size) {
      bytes[offset + 92] = static_cast<char>(subsystem);
      bytes[offset + 93] = static_cast<char>(subsystem >> 8);
    }
    const fs::path path = folder / name;
    desktop_write(path, bytes);
    return path.string();
  };
  struct Case {
    std::string path;
    int kind;
  };
  // The length is given because a plain C string would end at the first zero byte and leave just
  // "PE".
  const std::string pe{"PE\0\0", 4};
  // Kind 1 needs both magic 0x10B and subsystem 2: "console" differs in the subsystem, "pe64" in
  // the magic, and both give 2. In "far" the offset 509 leaves three bytes of 512, too few for a
  // four-byte signature, and in "dos" it points at zeros, so both give 8. "short" ends one byte
  // before the offset field is complete and gives 0, like the file that is never made.
  const Case cases[] = {
      {made("short", 63, 0, "", 0, 0), 0},          {made("gui", 512, 128, pe, 0x10B, 2), 1},
      {made("console", 512, 128, pe, 0x10B, 3), 2}, {made("pe64", 512, 128, pe, 0x20B, 2), 2},
      {made("ne", 512, 128, "NE", 0, 0), 4},        {made("far", 512, 509, "", 0, 0), 8},
      {made("dos", 512, 64, "", 0, 0), 8},          {(folder / "missing").string(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ExeKind_Probe(c.path.c_str()), c.kind) << c.path;
  // The literal is split after 7F because a hex escape takes in every hex digit that follows, and
  // the E would become part of it.
  desktop_write(folder / "elf",
                "\x7F"
                "ELF and more bytes than sixty-four ........................");
  EXPECT_EQ(ExeKind_Probe((folder / "elf").c_str()), 0);
  fs::remove_all(folder);
}

TEST(BrowserSetupTest, DesktopBrowsersOncePerNameAndTheDefaultRecommended) {
  DesktopFolders desktop;
  desktop.Browser("sys1", "alpha", "Alpha Browser");
  const std::string beta = desktop.Browser("sys1", "beta", "Beta Web");
  desktop.Browser("sys2", "gamma", "Alpha Browser");  // the same name: listed once
  desktop.Browser("sys2", "hidden", "Hidden One", "NoDisplay=true\n");
  desktop.Browser("sys1", "editor", "Text Editor", "", "text/plain;");
  desktop.Browser("sys2", "secure", "Secure Only", "", "x-scheme-handler/https;");
  // The user's own entry of an id hides the system's.
  desktop.Browser("sys2", "shadowed", "Shadowed");
  // The home folder outranks the system folders, so this entry stands for the id shadowed.desktop,
  // and Hidden=true makes it count as deleted. The sys2 entry of the same id must then not
  // surface.
  desktop_write(desktop.root() / "home" / "applications" / "shadowed.desktop",
                "[Desktop Entry]\nType=Application\nName=Shadowed\nHidden=true\n");
  const std::vector<BrowserEntry> rows = Browser_FindDesktopBrowsers();
  std::vector<std::string> names;
  for (const BrowserEntry& row : rows) names.push_back(row.display_name);
  // Hidden One drops out for NoDisplay and Text Editor for having no web type, while the https
  // handler alone is enough for Secure Only.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha Browser", "Beta Web", "Secure Only"}));
  // Stops the test here if the count is wrong, since the next lines index the rows.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].program, beta);
  EXPECT_EQ(rows[1].id, "beta.desktop");

  // With no default known the first row is recommended; with beta.desktop as the default it is row
  // 1.
  EXPECT_EQ(Browser_RecommendedRow(rows, ""), 0);
  desktop.SetDefault("beta.desktop");
  EXPECT_EQ(Browser_DefaultDesktopId(), "beta.desktop");
  EXPECT_EQ(Browser_RecommendedRow(rows, Browser_DefaultDesktopId()), 1);
}

TEST(BrowserSetupTest, TheSubmissionTypeIsRegisteredForTheDesktopsTools) {
  DesktopFolders desktop;
  // A program folder with a blank, a quote and a dollar: the Exec line must keep it one word.
  const fs::path folder = desktop.root() / "Genvora $HOME \"x\"";
  const std::string uploader = (folder / "zklsub").string();
  desktop_write(uploader, "#!/bin/sh\n", true);
  ASSERT_TRUE(Browser_RegisterSubmissionType(uploader));
  const fs::path entry = desktop.root() / "home" / "applications" / kSubmissionDesktopId;
  // The validator prints nothing for a correct entry, hence the empty string.
  EXPECT_EQ(desktop_run("desktop-file-validate '" + entry.string() + "'"), "");
  const std::string text = desktop_read(entry);
  EXPECT_NE(text.find("MimeType=application/x-ambrosk-zklsub;\n"), std::string::npos);
  // Only the hand-off switch follows the program.
  EXPECT_NE(text.find("Exec=" + Desktop_QuoteExecArg(uploader) + " --handoff %f\n"),
            std::string::npos)
      << text;
  // Each dollar or quote gets two backslashes in the file: one for quoting inside an Exec
  // argument, doubled because desktop files escape backslashes in string values too. The C++
  // literal doubles them once more.
  EXPECT_EQ(Desktop_QuoteExecArg("/a b/$x\"y"), "\"/a b/\\\\$x\\\\\"y\"");
  const fs::path file = desktop.root() / "Submit.zkls";
  desktop_write(file, "submission\n");
  // The tools inherit the XDG variables set by the fixture, so they answer from the private
  // folders and not from the machine's own desktop.
  EXPECT_EQ(desktop_run("xdg-mime query filetype '" + file.string() + "'"), kSubmissionMimeType);
  EXPECT_EQ(desktop_run(std::string("xdg-mime query default ") + kSubmissionMimeType),
            kSubmissionDesktopId);
  // Registering again changes nothing of what the desktop reads.
  ASSERT_TRUE(Browser_RegisterSubmissionType(uploader));
  EXPECT_EQ(desktop_read(entry), text);
  EXPECT_FALSE(fs::exists(desktop.root() / "home" / "mime" / "packages" / "zkli.xml"));
}

class BrowserSetupFrameTest : public FrameFixture {};

// The user's road: Internet > Browser Setup, Continue, the second browser picked, Continue.
TEST_F(BrowserSetupFrameTest, BrowserSetupRecordsTheChosenBrowserAndRegisters) {
  DesktopFolders desktop;
  desktop.Browser("sys1", "alpha", "Alpha Browser");
  const std::string beta = desktop.Browser("sys1", "beta", "Beta Web");
  desktop.SetDefault("beta.desktop");
  std::vector<std::string> seen;
  std::string choice_text;
  // Plays the user while the dialogs run inside Command(), so it must be installed before that
  // call. It tells the pages apart by the controls they hold and answers each with one posted
  // command.
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    char caption[128] = {};
    GetWindowText(dialog, caption, sizeof caption);
    if (std::strcmp(caption, "Genvora - Browser Setup") != 0) return;
    if (GetDlgItem(dialog, kBrowserCmdMainContinue) != nullptr) {
      // The handler can run again before the posted command is processed; the last name in the
      // list keeps a page from being answered twice.
      if (!seen.empty() && seen.back() == "main") return;
      seen.push_back("main");
      PostMessage(dialog, WM_COMMAND, kBrowserCmdMainContinue, 0);
    } else if (GetDlgItem(dialog, kBrowserListItem) != nullptr) {
      if (!seen.empty() && seen.back() == "choose") return;
      seen.push_back("choose");
      char text[2048] = {};
      GetDlgItemText(dialog, kBrowserTextItem, text, sizeof text);
      choice_text = text;
      HWND list = GetDlgItem(dialog, kBrowserListItem);
      EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), 2);
      char selected[128] = {};
      // The list must already stand on the recommended browser: the handler checks the selection
      // and continues without changing it.
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(SendMessage(list, CB_GETCURSEL, 0, 0)),
                  reinterpret_cast<LPARAM>(selected));
      EXPECT_STREQ(selected, "Beta Web");
      PostMessage(dialog, WM_COMMAND, kBrowserCmdContinue, 0);
    }
  });
  Command(493);
  // The handler holds references to this test's locals, so it must be removed before they go out
  // of scope.
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"main", "choose"}));
  EXPECT_NE(choice_text.find("We recommend you select Beta Web."), std::string::npos)
      << choice_text;
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("has successfully set up Beta Web as the browser"),
            std::string::npos)
      << boxes_.back();
  EXPECT_EQ(std::string(Ini_GetString("Online", "BrowserPath", "")), beta);
  EXPECT_EQ(Ini_GetInt("Online", "Browser", 0), 1);
  EXPECT_EQ(std::string(Ini_GetString("Online", "BrowserType", "")), "32");
  const std::string entry =
      desktop_read(desktop.root() / "home" / "applications" / kSubmissionDesktopId);
  EXPECT_NE(entry.find("zklsub\" --handoff %f"), std::string::npos) << entry;
  // A null value removes the key, so no later test finds this choice.
  Ini_PutString("Online", "Browser", nullptr);
  Ini_PutString("Online", "BrowserPath", nullptr);
  Ini_PutString("Online", "BrowserType", nullptr);
}

TEST_F(BrowserSetupFrameTest, CancelOnTheFirstPageSetsNothingUp) {
  DesktopFolders desktop;
  // Cleared first, so that the empty value read at the end shows that cancelling stored nothing.
  Ini_PutString("Online", "BrowserPath", nullptr);
  desktop.Browser("sys1", "alpha", "Alpha Browser");
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog != nullptr && GetDlgItem(dialog, kBrowserCmdMainContinue) != nullptr) {
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  EXPECT_EQ(Browser_Setup(frame_, desktop.root().c_str(), ""), 0);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(std::string(Ini_GetString("Online", "BrowserPath", "")), "");
  EXPECT_FALSE(fs::exists(desktop.root() / "home" / "applications" / kSubmissionDesktopId));
}

// The invitation: its buttons as a table of what the user does and what comes of it.
TEST_F(BrowserSetupFrameTest, TheOnlineInvitationAnswersAndRemembers) {
  // No idle handler is installed yet, so this call has to return without waiting for an answer.
  EXPECT_EQ(OnlineAds_Dialog(frame_, 0), -1);
  struct Case {
    bool check;
    int button;
    int result;
    const char* show;  // [Usage] Show afterwards
  };
  const Case cases[] = {
      {false, kAdsGoNow, 1, "<none>"},
      {true, IDOK, 0, "0"},
      {true, IDCANCEL, 0, "<none>"},
      {true, kAdsGoNow, 1, "0"},
  };
  for (const Case& c : cases) {
    // Without this the "0" stored by the second case would still be there for the third, which
    // expects no key.
    Ini_PutString("Usage", "Show", nullptr);
    std::string caption;
    bool done = false;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (done || dialog == nullptr || GetDlgItem(dialog, kAdsDontShow) == nullptr) return;
      // Makes the handler act once per case, as it may be called again while its messages are
      // waiting.
      done = true;
      char text[128] = {};
      GetWindowText(dialog, text, sizeof text);
      caption = text;
      // "Tell me more" and a notification change nothing.
      PostMessage(dialog, WM_COMMAND, kAdsTellMore, 0);
      // The high word 1 marks a notification, where a click has 0. Taken for a click on OK, it
      // would end the go-now cases with 0 instead of 1.
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 1), 0);
      // Takes effect at once, so the box is ticked before the dialog handles the messages posted
      // above; the closing button is posted last.
      if (c.check) CheckDlgButton(dialog, kAdsDontShow, BST_CHECKED);
      PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
    });
    EXPECT_EQ(OnlineAds_Dialog(frame_, 1), c.result) << c.button;
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(caption.rfind("Genvora Online -- ", 0), 0u) << caption;
    EXPECT_EQ(std::string(Ini_GetString("Usage", "Show", "<none>")), c.show) << c.button;
  }
  Ini_PutString("Usage", "Show", nullptr);
}

}  // namespace
