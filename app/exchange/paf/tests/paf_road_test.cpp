// The road of an import: through the temporary family file handed to the file merge, or
// straight into the target when the option is off or no merge is set; a cancelled merge
// reports -1 and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/tests/support/paf_fixture.h"
#include "app/exchange/paf/tests/support/paf_writer.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "wrapper/files.h"
#include "wrapper/ini.h"
#include "wrapper/temp_files.h"

namespace {

namespace fs = std::filesystem;

// What the merge was handed.
struct Handed {
  int calls = 0;
  std::string name;
  std::uint32_t people = 0;
  int answer = 1;
} handed;

int FakeMerge(FamilyFile*, HWND, FamilyFile*, const char* temp_path, const char* name) {
  ++handed.calls;
  handed.name = name;
  FamilyFile* temp = DB_OpenPath(temp_path, nullptr);
  handed.people = temp != nullptr ? Ind_InUseCount(temp) : 0;
  if (temp != nullptr) DB_Close(temp);
  return handed.answer;
}

class PafRoadTest : public PafTest {
 protected:
  void SetUp() override {
    PafTest::SetUp();
    // A temporary folder of the test's own: the shared one's TEMP.GVX is also made by other
    // programs' imports that may run at the same time.
    Ini_PutString("Options", "TempDirectory", (dir_ / "temp").c_str());
    File_Initialize();
    handed = Handed{};
    PafSingleWriter db;
    db.Individual('M', {"John"}, "Smith");
    db.Individual('F', {"Mary"}, "Smith");
    db.Write("tree.paf");
  }
  void TearDown() override {
    Ini_PutString("Options", "TempDirectory", "");
    File_Initialize();
    PafTest::TearDown();
  }
  ErrorCode Import() {
    return Raised([&] {
      Paf_ImportSingle(file_, nullptr, file_, "tree.paf", family_path_.c_str(), 1, &first_,
                       &second_);
    });
  }
  static bool TempLeft() {
    char temp[kMaxPath] = {};
    File_TempFile(temp, "TEMP.GVX");
    return fs::exists(temp);
  }
};

TEST_F(PafRoadTest, ThroughTheTemporaryFileIntoTheMerge) {
  Paf_SetMergeRoute(FakeMerge);
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_EQ(handed.name, "tree.paf");
  EXPECT_EQ(handed.people, 2u);
  EXPECT_EQ(Ind_InUseCount(file_), 0u);  // only the merge writes into the target
  EXPECT_EQ(first_, 0);
  EXPECT_EQ(second_, 0);
  EXPECT_FALSE(TempLeft());
  char temp[kMaxPath] = {};
  EXPECT_EQ(std::string(File_TempFile(temp, "TEMP.GVX")).rfind(dir_.string(), 0), 0u) << temp;
}

TEST_F(PafRoadTest, ACancelledMergeReportsMinusOneAndLeavesNothing) {
  Paf_SetMergeRoute(FakeMerge);
  handed.answer = 0;
  EXPECT_EQ(Import(), kErrCancelled);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_EQ(first_, -1);
  EXPECT_EQ(second_, -1);
  EXPECT_EQ(Ind_InUseCount(file_), 0u);
  EXPECT_FALSE(TempLeft());
}

TEST_F(PafRoadTest, StraightIntoTheTargetWhenTheOptionIsOffOrNoMergeIsSet) {
  Ini_PutString("Options", "ImportUseTempFile", "0");
  Paf_SetMergeRoute(FakeMerge);
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(handed.calls, 0);
  EXPECT_EQ(Ind_InUseCount(file_), 2u);
  Ini_PutString("Options", "ImportUseTempFile", "1");
  Paf_SetMergeRoute(nullptr);
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(Ind_InUseCount(file_), 4u);
}

}  // namespace
