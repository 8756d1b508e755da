/*
 * Exercises the usage log through its public calls and checks return values, text, permissions and
 * the move to a second file. Every test starts with an empty folder named after the process id.
 * Recording is process-wide state, so TearDown switches it off before removing the folder, and the
 * next test begins with it off.
 */
#include "platform/usage/usage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class UsageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("gvx_usage_" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same process id would spoil the emptiness and
    // content checks.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    log_ = folder_ / "usage.log";
  }
  void TearDown() override {
    usage_record_to(nullptr);
    fs::remove_all(folder_);
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  fs::path folder_;
  fs::path log_;
};

TEST_F(UsageTest, NothingIsWrittenWhileRecordingIsOff) {
  EXPECT_FALSE(usage_recording());
  EXPECT_EQ(Aq_record_group_start("System Info"), 0);
  EXPECT_EQ(Aq_record_group_add("Processor", "Pentium"), 0);
  usage_record_to(log_.c_str());
  // Setting a path does not create the log, so switching off again before any group leaves the
  // folder empty.
  usage_record_to("");
  EXPECT_EQ(Aq_record_group_start("System Info"), 0);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(UsageTest, GroupsAndItemsGoToTheLogOneLineEach) {
  usage_record_to(log_.c_str());
  // Without an open group the item is refused, so the first tab found below belongs to the group
  // line.
  EXPECT_EQ(Aq_record_group_add("early", "no group yet"), 0);
  EXPECT_EQ(Aq_record_group_start("System Info"), 1);
  EXPECT_EQ(Aq_record_group_add("Num Colors", "16777216"), 1);
  EXPECT_EQ(Aq_record_group_add("Printer\tDriver", "line\nbreak"), 1);
  const std::string text = read(log_);
  const std::size_t tab = text.find('\t');
  ASSERT_NE(tab, std::string::npos);
  // The comparison starts at the first tab because the time stamp before it changes from run to
  // run.
  EXPECT_EQ(text.substr(tab),
            "\tSystem Info\n\tNum Colors\t16777216\n\tPrinter Driver\tline break\n");
  EXPECT_EQ(fs::status(log_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UsageTest, EventsAndFeaturesAreGroupsOfOneItem) {
  EXPECT_EQ(Aq_record_event("Menu->Help", "Contents"), 0);  // off: nothing
  usage_record_to(log_.c_str());
  EXPECT_EQ(Aq_record_event("Menu->Help", "Contents"), 1);
  EXPECT_EQ(Aq_record_feature("Toolbar"), 1);
  const std::string text = read(log_);
  EXPECT_NE(text.find("\tMenu->Help\n\tevent\tContents\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tfeature\n\tname\tToolbar\n"), std::string::npos) << text;
}

TEST_F(UsageTest, AFullLogMovesAsideBeforeTheNextGroup) {
  // Exactly 1 MiB, the smallest size that triggers the move.
  std::ofstream(log_) << std::string(1 << 20, 'x');
  usage_record_to(log_.c_str());
  EXPECT_EQ(Aq_record_group_start("Next"), 1);
  EXPECT_EQ(fs::file_size(folder_ / "usage.log.1"), 1u << 20);
  EXPECT_NE(read(log_).find("\tNext\n"), std::string::npos);
  // The new log holds one line: 19 characters of time, a tab, "Next" and a newline, 25 bytes in
  // all.
  EXPECT_LT(fs::file_size(log_), 100u);
}

}  // namespace
