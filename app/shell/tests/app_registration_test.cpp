// The desktop registration: written only inside the user's XDG data folder, nothing new on a
// second start, a stale entry written again, the program's path quoted for the desktop entry,
// and the program's own path answered for a second copy.
#include "app/shell/help/app_registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/win/folders.h"

namespace fs = std::filesystem;

namespace {

// The fixture gives each test an empty folder tree of its own, so listing the files under root_
// shows what a registration wrote there, inside the data folder or beside it.
class AppRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Removing the folder first
    // clears what an aborted run with the same id left behind.
    root_ = fs::temp_directory_path() / ("gvx_appreg_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Paths are given relative to root_ and not to the folder passed in, so the expected names start
  // with "home/". The folder must exist, or the iterator throws.
  std::set<std::string> FilesUnder(const fs::path& folder) const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root_).string());
    }
    return files;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path root_;
};

TEST_F(AppRegistrationTest, WritesOnlyInTheDataFolderAndNothingNewOnTheSecondStart) {
  const fs::path data = root_ / "home" / "share";
  // The result is the number of files written: 2 on a first start, 0 when both are current, 1 when
  // just the desktop entry is stale. The "share" folder does not exist yet, so the call has to
  // create it.
  EXPECT_EQ(AppReg_Register(data.string(), "/opt/genvora/gvx"), 2);
  const std::set<std::string> written = FilesUnder(root_);
  EXPECT_EQ(written, (std::set<std::string>{"home/share/applications/genvora.desktop",
                                            "home/share/mime/packages/genvora.xml"}));
  // The list of names would not reveal a file written again with the same content, but its
  // modification time can.
  const auto desktop_time = fs::last_write_time(data / "applications/genvora.desktop");
  EXPECT_EQ(AppReg_Register(data.string(), "/opt/genvora/gvx"), 0);
  EXPECT_EQ(FilesUnder(root_), written);
  EXPECT_EQ(fs::last_write_time(data / "applications/genvora.desktop"), desktop_time);

  const std::string entry = Read(data / "applications/genvora.desktop");
  EXPECT_NE(entry.find("Exec=\"/opt/genvora/gvx\" %f\n"), std::string::npos) << entry;
  // GEDCOM is opened, but only the program's own kinds get types of their own.
  EXPECT_NE(entry.find("text/x-gedcom;"), std::string::npos);
  const std::string types = Read(data / "mime/packages/genvora.xml");
  for (const char* pattern : {"*.gvx", "*.fbk", "*.fbc", "*.gvq"}) {
    EXPECT_NE(types.find(pattern), std::string::npos) << pattern;
  }
  // The search covers the whole file, so "ged" may not turn up even inside a longer word.
  EXPECT_EQ(types.find("ged"), std::string::npos);

  // A moved program makes the entry stale: only it is written again.
  EXPECT_EQ(AppReg_Register(data.string(), "/home/me/my programs/gvx"), 1);
  EXPECT_NE(
      Read(data / "applications/genvora.desktop").find("Exec=\"/home/me/my programs/gvx\" %f\n"),
      std::string::npos);
  EXPECT_EQ(FilesUnder(root_), written);
}

TEST_F(AppRegistrationTest, ProgramPathsAreQuotedForTheDesktopEntry) {
  const fs::path data = root_ / "share";
  ASSERT_EQ(AppReg_Register(data.string(), "/opt/a \"b\" $c\\d/gvx"), 2);
  const std::string entry = Read(data / "applications/genvora.desktop");
  // Two layers of escaping add up here. Quoting puts a backslash before a quote, a dollar sign or
  // a backslash, then the string rules of desktop entries double each backslash. In the file the
  // quote is preceded by two backslashes, and the single backslash of the path has become four.
  EXPECT_NE(entry.find("Exec=\"/opt/a \\\\\"b\\\\\" \\\\$c\\\\\\\\d/gvx\" %f\n"), std::string::npos)
      << entry;
}

TEST_F(AppRegistrationTest, DataFolderFollowsTheEnvironment) {
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  // The value is copied at once, because setenv may invalidate the text that getenv pointed to.
  // Afterwards saved_xdg serves only to tell whether the variable was set.
  const std::string xdg = saved_xdg != nullptr ? saved_xdg : "";
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  EXPECT_EQ(AppReg_DataHome(), "/somewhere/data");
  ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/me", 1);
  EXPECT_EQ(AppReg_DataHome(), "/home/me/.local/share");
  ::setenv("HOME", home.c_str(), 1);
  if (saved_xdg != nullptr) {
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(AppRegistrationTest, AppPathIsTheRunningProgram) {
  char path[260] = {};
  ASSERT_EQ(AppReg_GetAppPath(path), 1);
  // On Linux this link names the running executable, which gives an answer independent of the code
  // under test.
  EXPECT_EQ(std::string(path), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(std::string(path), executable_path());
}

}  // namespace
