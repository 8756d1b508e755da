// The disk stack over its two sources: a folder of disk folders (the folder's name is the
// disk's label) and the simulated disk loader, whose disks arrive in the drives layer's
// removable drive. Out-of-order requests, labels, and the reject list with its limit.
#include "app/production/zkr_disk_stack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/production/tests/support/disk_loader_sim.h"
#include "app/production/zkr_submission.h"
#include "app/production/zkr_utilities.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"

namespace {

class DiskStackTest : public DiskLoaderTest {
 protected:
  void SetUp() override {
    DiskLoaderTest::SetUp();
    stack_ = std::make_unique<DiskStack>();
    disks_ = Path("disks") + "/";
    std::filesystem::create_directories(disks_);
  }
  void TearDown() override {
    Ini_PutString("Options", "ZKRload_Rejects", nullptr);
    // A test that failed half-way gives its port back.
    if (stack_->uses_loader && stack_->loader.open) DiskLoader_Close(&stack_->loader);
    stack_.reset();
    DiskLoaderTest::TearDown();
  }
  void Folder(const std::string& name) {
    std::filesystem::create_directories(disks_ + name);
    std::ofstream(disks_ + name + "/TREE.GED") << "0 HEAD\r\n";
  }
  std::string Label() {
    char label[kStackLabelSize];
    EXPECT_EQ(DiskStack_GetLabel(stack_.get(), label), kZkrNone);
    return label;
  }
  std::string Name() {
    char name[kStackNameSize];
    EXPECT_EQ(DiskStack_GetName(stack_.get(), name), kZkrNone);
    return name;
  }
  std::string Current() {
    const char* path = DiskStack_CurrentPath(stack_.get());
    return path != nullptr ? path : "<none>";
  }

  std::unique_ptr<DiskStack> stack_;
  std::string disks_;
};

TEST_F(DiskStackTest, TheStatusesMapToTheirClasses) {
  const std::pair<std::int32_t, ZkrError> cases[] = {
      {0, kZkrNone},
      {1, kZkrStackEmpty},
      {2, kZkrStackInternal},
      {3, kZkrStackOffline},
      {4, kZkrStackSequence},
      {5, kZkrStackJammed},
      {6, kZkrStackManyRejects},
      {7, kZkrUnknown},
      {-1, kZkrUnknown},
  };
  for (const auto& [status, error_class] : cases) {
    EXPECT_EQ(DiskStack_StatusClass(status), error_class) << status;
  }
}

TEST_F(DiskStackTest, TheLoaderIsAddressedByADriveOnlyAndAFolderAtAnyDepth) {
  for (const char* path : {"A:\\DISKS\\", "A:\\DISKS", "/media/floppy"}) {
    EXPECT_EQ(DiskStack_Open(stack_.get(), path, false, nullptr), kZkrStackSubIllegal) << path;
  }
  EXPECT_EQ(sim_->Received(), "");  // refused before the loader is opened
  const std::string deep = Path("a/b/c/d");
  std::filesystem::create_directories(deep);
  ASSERT_EQ(DiskStack_Open(stack_.get(), deep.c_str(), true, nullptr), kZkrNone);
  EXPECT_FALSE(DiskStack_UsesLoader(stack_.get()));
  EXPECT_EQ(std::string(stack_->path), deep + "/");
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);
  // A folder stack is named by an absolute path without "..".
  const std::string up = deep + "/../c";
  for (const char* path : {"", "disks", up.c_str()}) {
    EXPECT_EQ(DiskStack_Open(stack_.get(), path, true, nullptr), kZkrStackSubIllegal) << path;
  }
}

TEST_F(DiskStackTest, AFolderStackOffersTheLettersFoldersAndRelabelsThem) {
  Folder("DISK0002.S01");
  Folder("DISK0001.S01");
  Folder("DONE0001.L01");
  Folder(".HIDDEN.S01");
  Folder("AB.S");
  std::ofstream(disks_ + "FILE.S01") << "a file, not a disk";
  ASSERT_EQ(DiskStack_Open(stack_.get(), disks_.c_str(), true, nullptr), kZkrNone);
  EXPECT_EQ(Current(), "<none>");

  // Out of order: nothing to release, nothing to label.
  char label[kStackLabelSize];
  EXPECT_EQ(DiskStack_Accept(stack_.get()), kZkrStackSequence);
  EXPECT_EQ(DiskStack_Reject(stack_.get(), kZkrDiskBad), kZkrStackSequence);
  EXPECT_EQ(DiskStack_GetLabel(stack_.get(), label), kZkrDriveEmpty);
  EXPECT_EQ(DiskStack_SetLabel(stack_.get(), "X"), kZkrDriveEmpty);
  EXPECT_EQ(DiskStack_TestDisk(stack_.get(), true), kZkrDriveEmpty);

  // In name order: "AB.S" first, its name padded to eight.
  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  EXPECT_EQ(Current(), disks_ + "AB.S/");
  EXPECT_EQ(Label(), "AB      S");
  EXPECT_EQ(Name(), "AB.S");
  EXPECT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrStackSequence);
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrStackSequence);  // a disk is still present
  EXPECT_EQ(DiskStack_TestDisk(stack_.get(), true), kZkrNone);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);

  // The accepted folder kept its name, so it is offered again until it is relabelled as loaded.
  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  EXPECT_EQ(Current(), disks_ + "AB.S/");
  char loaded[kStackLabelSize];
  ASSERT_TRUE(ZkrLabel_Make(loaded, 1234, 1236, false, "ZKRLOAD"));
  ASSERT_EQ(DiskStack_SetLabel(stack_.get(), loaded), kZkrNone);
  const std::string renamed = std::string(loaded, 8) + "." + std::string(loaded + 8);
  EXPECT_EQ(Current(), disks_ + renamed + "/");
  EXPECT_TRUE(std::filesystem::exists(disks_ + renamed + "/TREE.GED"));
  EXPECT_EQ(Label(), loaded);
  EXPECT_EQ(Name(), renamed);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);

  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  EXPECT_EQ(Label(), "DISK0001S01");
  EXPECT_EQ(Name(), "DISK0001.S01");
  // Labels that cannot be folder names: empty, too long, or holding a separator.
  for (const char* bad : {"", "DISK0001S012", "../OUTSIDE", "A\\B"}) {
    EXPECT_EQ(DiskStack_SetLabel(stack_.get(), bad), kZkrDiskCantVolume) << bad;
  }
  ASSERT_TRUE(std::filesystem::exists(disks_ + "DISK0001.S01"));
  ASSERT_TRUE(ZkrLabel_Make(loaded, 1237, 1237, false, "ZKRLOAD"));
  ASSERT_EQ(DiskStack_SetLabel(stack_.get(), loaded), kZkrNone);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);
  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  EXPECT_EQ(Name(), "DISK0002.S01");
  ASSERT_TRUE(ZkrLabel_Make(loaded, 1238, 1238, false, "ZKRLOAD"));
  ASSERT_EQ(DiskStack_SetLabel(stack_.get(), loaded), kZkrNone);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);

  // Only the loaded folders are left, and the letter L offers them.
  EXPECT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrStackEmpty);
  EXPECT_EQ(Current(), "<none>");
  EXPECT_EQ(DiskStack_Count(stack_.get()), 4);
  ASSERT_EQ(DiskStack_Next(stack_.get(), 'L'), kZkrNone);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);
  EXPECT_EQ(DiskStack_Check(stack_.get()), kZkrNone);
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);
}

// A rejected folder keeps its name but is not offered again; the tenth rejection ends the stack.
TEST_F(DiskStackTest, TheRejectLimitEndsAStackOfBadFolders) {
  for (int i = 0; i < 11; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BAD%02d.S", i);
    Folder(name);
  }
  ASSERT_EQ(DiskStack_Open(stack_.get(), disks_.c_str(), true, nullptr), kZkrNone);
  EXPECT_EQ(stack_->reject_limit, 10);
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone) << i;
    EXPECT_EQ(Name(), "BAD0" + std::to_string(i) + ".S");
    ASSERT_EQ(DiskStack_Reject(stack_.get(), -kZkrDiskWriteProtected), kZkrNone) << i;
  }
  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  EXPECT_EQ(DiskStack_Reject(stack_.get(), kZkrDiskWriteProtected), kZkrStackManyRejects);
  EXPECT_EQ(stack_->reject_count, 10);
  EXPECT_STREQ(stack_->reject_names[9], "BAD09.S");
  EXPECT_EQ(stack_->reject_reasons[0], kZkrDiskWriteProtected);  // its absolute value
  DiskStack_ClearRejects(stack_.get());
  EXPECT_EQ(stack_->reject_count, 0);
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);

  // The setting, kept within 0 to 15.
  const std::pair<const char*, int> limits[] = {{"-3", 0},  {"0", 0},   {"1", 1},
                                                {"14", 14}, {"15", 15}, {"99", 15}};
  for (const auto& [setting, limit] : limits) {
    Ini_PutString("Options", "ZKRload_Rejects", setting);
    ASSERT_EQ(DiskStack_Open(stack_.get(), disks_.c_str(), true, nullptr), kZkrNone);
    EXPECT_EQ(stack_->reject_limit, limit) << setting;
    DiskStack_Close(stack_.get());
  }
}

// Without a limit nothing ends the stack on rejections: a rejected folder is not offered again,
// and the list keeps the first fifteen.
TEST_F(DiskStackTest, WithoutARejectLimitRejectedFoldersAreNotOfferedAgain) {
  Ini_PutString("Options", "ZKRload_Rejects", "0");
  for (int i = 0; i < 17; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BAD%02d.S", i);
    Folder(name);
  }
  ASSERT_EQ(DiskStack_Open(stack_.get(), disks_.c_str(), true, nullptr), kZkrNone);
  int rejected = 0;
  while (DiskStack_Next(stack_.get(), 'S') == kZkrNone) {
    ASSERT_EQ(DiskStack_Reject(stack_.get(), kZkrFileBad), kZkrNone);
    ASSERT_LT(++rejected, 100);
  }
  EXPECT_EQ(rejected, 17);
  EXPECT_EQ(stack_->status, kStackNoFurtherDisk);
  EXPECT_EQ(stack_->reject_count, kStackRejectsMax);
  EXPECT_STREQ(stack_->reject_names[14], "BAD14.S");
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);
}

TEST_F(DiskStackTest, ALoaderStackTakesItsDisksFromTheLoadersDrive) {
  sim_->AddDisk("F00001S0001", {{"TREE.GED", "0 HEAD\r\n"}});
  sim_->AddDisk("F00002S0002", {{"OTHER.GED", "0 HEAD\r\n"}});
  ASSERT_EQ(DiskStack_Open(stack_.get(), "A:\\", false, nullptr), kZkrNone);
  EXPECT_TRUE(DiskStack_UsesLoader(stack_.get()));
  EXPECT_TRUE(DiskStack_IsAutomatic(stack_.get()));

  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  EXPECT_EQ(Current(), drive_ + "/");
  EXPECT_TRUE(std::filesystem::exists(Current() + "TREE.GED"));
  EXPECT_EQ(Label(), "F00001S0001");
  EXPECT_EQ(DiskStack_TestDisk(stack_.get(), true), kZkrNone);
  ASSERT_EQ(DiskStack_SetLabel(stack_.get(), "F00001L0001"), kZkrNone);
  EXPECT_EQ(Label(), "F00001L0001");
  EXPECT_EQ(DiskStack_Check(stack_.get()), kZkrNone);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);

  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  ASSERT_EQ(DiskStack_Reject(stack_.get(), kZkrDiskBad), kZkrNone);
  EXPECT_EQ(stack_->reject_count, 1);
  EXPECT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrStackEmpty);
  EXPECT_EQ(DiskStack_Signal(stack_.get()), kZkrNone);
  EXPECT_EQ(DiskStack_Count(stack_.get()), 2);
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);
  EXPECT_EQ(sim_->Accepted(), std::vector<std::string>{"F00001L0001"});
  EXPECT_EQ(sim_->Rejected(), std::vector<std::string>{"F00002S0002"});
  EXPECT_EQ(sim_->Bells(1), 1);

  // An offline loader stops the stage at its next check.
  sim_->AddDisk("F00003S0003", {{"TREE.GED", "x"}});
  ASSERT_EQ(DiskStack_Open(stack_.get(), "A:", false, nullptr), kZkrNone);
  ASSERT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrNone);
  sim_->SetOffline(true);
  EXPECT_EQ(DiskStack_Check(stack_.get()), kZkrStackOffline);
  EXPECT_EQ(DiskStack_Accept(stack_.get()), kZkrStackOffline);
  EXPECT_NE(DiskStack_CurrentPath(stack_.get()), nullptr);  // the disk is still in the drive
  sim_->SetOffline(false);
  ASSERT_EQ(DiskStack_Accept(stack_.get()), kZkrNone);
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrNone);

  // Manual mode on the named drive: the stack uses the loader, but not the automatic one.
  auto manual = std::make_unique<DiskStack>();
  ASSERT_EQ(DiskStack_Open(manual.get(), "D:\\", false, nullptr), kZkrNone);
  EXPECT_TRUE(DiskStack_UsesLoader(manual.get()));
  EXPECT_FALSE(DiskStack_IsAutomatic(manual.get()));
  EXPECT_EQ(std::string(manual->path), drive_ + "/");
  EXPECT_EQ(DiskStack_Close(manual.get()), kZkrNone);

  // No loader answering: the stack fails as its loader does, and has no disk to offer.
  sim_->SetSilent(true);
  const COMMTIMEOUTS at_once{MAXDWORD, 0, 0, 1, 0};
  zkr_loader_set_timing(0, &at_once);
  EXPECT_EQ(DiskStack_Open(stack_.get(), "A:\\", false, nullptr), kZkrStackInternal);
  EXPECT_EQ(DiskStack_Next(stack_.get(), 'S'), kZkrStackInternal);
  EXPECT_EQ(Current(), "<none>");
  EXPECT_EQ(DiskStack_Close(stack_.get()), kZkrStackInternal);  // it has no port to close
}

}  // namespace
