#include "app/production/zkr_files.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/production/tests/support/production_test.h"

namespace {

using ZkrFilesTest = ProductionTest;

TEST_F(ZkrFilesTest, SystemErrorsOfTheSameMeaningGiveTheirClasses) {
  struct Case {
    int error;
    ZkrError expected;
  };
  const Case cases[] = {
      {ENOENT, kZkrFileNotFound},  {ENOTDIR, kZkrFileNotFound}, {ENOMEM, kZkrOutOfSpace},
      {ENOSPC, kZkrOutOfSpace},    {EDQUOT, kZkrOutOfSpace},    {EROFS, kZkrDiskWriteProtected},
      {ENOMEDIUM, kZkrDriveEmpty}, {ENXIO, kZkrDriveEmpty},     {EMLINK, kZkrDirCreate},
      {EACCES, kZkrLogWrite},      {EISDIR, kZkrLogWrite},      {0, kZkrLogWrite},
  };
  for (const Case& c : cases) {
    errno = c.error;
    EXPECT_EQ(Zkr_DosErrorClass(kZkrLogWrite), c.expected) << "errno " << c.error;
  }
}

TEST_F(ZkrFilesTest, UniqueNamesStopBelowTenTimesTheRoomTheirPrefixLeaves) {
  const std::string folder = folder_.string() + "/";
  char name[kZkrPathSize];
  ASSERT_NE(Zkr_UniqueName(name, folder.c_str(), "ZKRLOAD", ""), nullptr);
  EXPECT_EQ(std::string(name), folder + "ZKRLOAD1");
  for (int n = 1; n <= 8; ++n) std::ofstream(folder + "ZKRLOAD" + std::to_string(n)) << "x";
  ASSERT_NE(Zkr_UniqueName(name, folder.c_str(), "ZKRLOAD", ""), nullptr);
  EXPECT_EQ(std::string(name), folder + "ZKRLOAD9");
  std::ofstream(folder + "ZKRLOAD9") << "x";
  EXPECT_EQ(Zkr_UniqueName(name, folder.c_str(), "ZKRLOAD", ""), nullptr);   // 1 to 9 only
  EXPECT_EQ(Zkr_UniqueName(name, folder.c_str(), "ZKRLOADS", ""), nullptr);  // no room at all

  // A two-letter prefix: up to 59; a folder is no file, so its name is free for a file.
  for (int n = 1; n <= 58; ++n) std::ofstream(folder + "IN" + std::to_string(n) + ".TXT") << "x";
  std::filesystem::create_directory(folder + "IN59.TXT");
  ASSERT_NE(Zkr_UniqueName(name, folder.c_str(), "IN", ".TXT"), nullptr);
  EXPECT_EQ(std::string(name), folder + "IN59.TXT");
  // A name the buffer cannot hold is refused, never cut.
  const std::string deep = folder + std::string(250, 'd') + "/";
  EXPECT_EQ(Zkr_UniqueName(name, deep.c_str(), "ZK", ".TXT"), nullptr);
}

TEST_F(ZkrFilesTest, SizesDeletesAndFindsReportMissingFilesWithoutFailing) {
  const std::string file = Path("A1.GED");
  std::ofstream(file) << "0 HEAD\n";
  EXPECT_EQ(Zkr_FileSize(file.c_str()), 7);
  EXPECT_EQ(Zkr_FileSize(Path("none.ged").c_str()), -1);
  EXPECT_EQ(Zkr_ErrorReference(kZkrFileNotFound), Upper(Path("none.ged")));
  EXPECT_EQ(Zkr_FileSize(folder_.c_str()), -1);  // a folder has no size here

  char found[kZkrPathSize];
  EXPECT_EQ(Zkr_FindFile(Path("*.ged").c_str(), found), 1);  // names match without case
  EXPECT_EQ(std::string(found), file);
  EXPECT_EQ(Zkr_FindFile(file.c_str(), nullptr), 1);
  EXPECT_EQ(Zkr_FindFile(Path("*.txt").c_str(), found), 0);
  std::filesystem::create_directory(Path("sub.dir"));
  EXPECT_EQ(Zkr_FindFile(Path("sub.*").c_str(), found), 0);  // a folder is no match
  EXPECT_EQ(Zkr_FindFile(Path("sub.dir").c_str(), nullptr), 0);

  EXPECT_EQ(Zkr_DeleteFile(Path("none.ged").c_str()), kZkrNone);
  EXPECT_EQ(Zkr_DeleteFile(file.c_str()), kZkrNone);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Zkr_DeleteFile(Path("sub.dir").c_str()), kZkrNone);  // not a file: left alone
  EXPECT_TRUE(std::filesystem::exists(Path("sub.dir")));
  EXPECT_EQ(boxes_, 0);
}

TEST_F(ZkrFilesTest, RetriesWaitOnlyForFailuresThatMayPass) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  // Even a wait of nothing waits 0.1 ms.
  auto start = Clock::now();
  Zkr_Wait(0);
  EXPECT_GE(seconds(start), 0.0001);

  // A file another stage holds exclusively: the open waits its pause and tries once more.
  const std::string file = Path("held.txt");
  std::ofstream(file) << "x";
  const int held = Zkr_OpenRetry(file.c_str(), kZkrOpenRead | kZkrOpenExclusive, 0.01);
  ASSERT_GE(held, 0);
  start = Clock::now();
  EXPECT_EQ(Zkr_OpenRetry(file.c_str(), kZkrOpenRead | kZkrOpenExclusive, 0.05), -1);
  EXPECT_GE(seconds(start), 0.05);
  EXPECT_EQ(Zkr_CloseRetry(held, 0.01), 0);
  EXPECT_EQ(Zkr_CloseRetry(held, 0.01), -1);  // closed already: nothing else is closed
  const int again = Zkr_OpenRetry(file.c_str(), kZkrOpenWrite | kZkrOpenExclusive, 0.01);
  ASSERT_GE(again, 0);
  EXPECT_EQ(Zkr_WriteRetry(again, "yz", 2, 0.01), 2);
  EXPECT_EQ(Zkr_CloseRetry(again, 0.01), 0);
  EXPECT_EQ(Zkr_FileSize(file.c_str()), 2);
}

}  // namespace
