// One submission's files as the load leaves them: a loaded submission stays where it is, a
// failed one moves with its data file into the problem or too-new folder; and the disk's
// submitter information fills only what the record left empty.
#include "app/production/zkr_subload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/production/tests/support/production_test.h"
#include "app/production/zkr_folders.h"
#include "wrapper/ini.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own root folder with the subfolders a finish works in, and points the Root
// setting at it.
class SubmissionLoadTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    root_ = Path("root") + "/";
    for (const char* sub : {"Data", "Trees/00000000", "Received/00000000", "Problems", "TooNew"}) {
      fs::create_directories(root_ + sub);
    }
    // The setting goes in before the reset, so that folders looked up from here on come from the
    // new root. TearDown keeps the same order, and does both before the base class takes its own
    // setup down.
    Ini_PutString("Directories", "Root", root_.c_str());
    zkr_folders_reset();
  }
  void TearDown() override {
    Ini_PutString("Directories", "Root", nullptr);
    zkr_folders_reset();
    ProductionTest::TearDown();
  }
  static void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete on disk for
    // the next step; binary mode keeps the CR LF as given.
    std::ofstream(path, std::ios::binary) << text;
  }
  // A submission 7 as the load leaves it before its finish: received, converted, described.
  SubmissionRecord Submission(bool converted) {
    SubmissionRecord record;
    ZkrData_Init(&record, 7);
    record.mailing = 5;
    std::snprintf(record.orig_file, sizeof record.orig_file, "TREE.GED");
    Write(root_ + "Received/00000000/00000007.GED", "0 HEAD\r\n");
    Write(root_ + "Received/00000000/00000007.TXT", "info");
    if (converted) Write(root_ + "Trees/00000000/00000007.GVX", "tree");
    char path[kZkrPathSize] = {};
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(ZkrData_Write(path, &record, false), kZkrNone);
    return record;
  }
  std::string root_;
};

TEST_F(SubmissionLoadTest, ALoadedSubmissionStaysAndAFailedOneMovesWithItsDataFile) {
  struct Case {
    bool converted;
    ZkrError given, result;
    const char* target;   // "" when the submission stays
    // Each row with a target expects a data file there; this flag tells whether the Data folder
    // still has one too. Too-new and bad submissions end with both, the one without a family file
    // only with the moved one.
    bool data_kept;       // the data folder keeps its data file
  };
  const Case cases[] = {
      {true, kZkrNone, kZkrNone, "", true},
      {false, kZkrNone, kZkrOutMissing, "Problems/", false},  // no family file: severity 4
      {true, kZkrFileTooNew, kZkrFileTooNew, "TooNew/", true},
      {true, kZkrFileBad, kZkrFileBad, "Problems/", true},
      {true, kZkrKilled, kZkrKilled, "", true},  // a killed run leaves everything where it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Zkr_ErrorName(c.given));
    // Rebuilt for each row, since all rows use number 7 and a file left by an earlier row could
    // satisfy the checks below.
    for (const char* sub : {"Data", "Trees/00000000", "Received/00000000", "Problems", "TooNew"}) {
      fs::remove_all(root_ + sub);
      fs::create_directories(root_ + sub);
    }
    AutoLoadState state;
    state.mailing = 5;
    SubmissionRecord record = Submission(c.converted);
    const std::string source = Path("disk/TREE.GED");
    EXPECT_EQ(AutoLoad_FinishSubmission(&state, &record, source.c_str(), c.given), c.result);
    const bool stays = c.target[0] == '\0';
    EXPECT_EQ(fs::exists(root_ + "Received/00000000/00000007.GED"), stays);
    EXPECT_EQ(fs::exists(root_ + "Received/00000000/00000007.TXT"), stays);
    EXPECT_EQ(fs::exists(root_ + "Data/00000007.SUB"), c.data_kept);
    // Staying is not the same as being loaded: the killed row keeps its files in place, yet
    // last_number remains -1.
    EXPECT_EQ(state.last_number, c.result == kZkrNone ? 7 : -1);
    if (stays) continue;
    const std::string target = root_ + c.target;
    EXPECT_TRUE(fs::exists(target + "00000007.GED"));
    EXPECT_TRUE(fs::exists(target + "00000007.TXT"));
    // The converted tree is not taken along, even in the rows that had written one under Trees.
    EXPECT_FALSE(fs::exists(target + "00000007.GVX"));
    SubmissionRecord kept;
    ASSERT_EQ(ZkrData_Read((target + "00000007.SUB").c_str(), &kept), kZkrNone);
    // The status follows the result, not the class passed in: the second row gives kZkrNone but
    // must be stored with the status of kZkrOutMissing.
    EXPECT_EQ(kept.status, ZkrData_StatusFromError(c.result));
    EXPECT_EQ(kept.mailing, 5);
    EXPECT_STREQ(kept.orig_file, "TREE.GED");
  }
}

TEST_F(SubmissionLoadTest, TheSubmitterInformationFillsOnlyEmptyFields) {
  const std::string info = Path("SUBMITR.TXT");
  // The empty field between Lund and 22100 has to count as a field, or SWEDEN and what follows
  // would land one place too early.
  Write(info, "a|b|03/04/2025|c|Quill|Ada|M|1 Long Road|Flat 2|Lund||22100|SWEDEN|ada@example.org|555\r\n");
  SubmissionRecord record;
  ZkrData_Init(&record, 9);
  std::snprintf(record.city, sizeof record.city, "Malmo");
  std::snprintf(record.state, sizeof record.state, "Skane");
  ASSERT_EQ(AutoLoad_MergeSubmitterInfo(&record, info.c_str()), kZkrNone);
  EXPECT_STREQ(record.city, "Malmo");  // the file's own city stays
  EXPECT_STREQ(record.state, "Skane");
  EXPECT_STREQ(record.last_name, "Quill");
  EXPECT_STREQ(record.address2, "Flat 2");
  EXPECT_STREQ(record.country, "SWEDEN");
  EXPECT_STREQ(record.email, "ada@example.org");
  EXPECT_STREQ(record.phone, "555");
  EXPECT_EQ(AutoLoad_MergeSubmitterInfo(&record, Path("missing.txt").c_str()), kZkrFileNotFound);
}

}  // namespace
