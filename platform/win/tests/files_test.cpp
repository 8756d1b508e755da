#include "platform/win/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/win/child_process.h"
#include "platform/win/process.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gvx_files_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(FilesTest, SharingFollowsTheShareFlags) {
  std::ofstream(path("f.txt")) << "hello";
  const HFILE a = _lopen(path("f.txt").c_str(), OF_READ);
  ASSERT_NE(a, HFILE_ERROR);
  EXPECT_GT(a, 2);
  const HFILE b = _lopen(path("f.txt").c_str(), OF_READWRITE | OF_SHARE_DENY_NONE);
  EXPECT_NE(b, HFILE_ERROR);  // both share
  EXPECT_EQ(_lopen(path("f.txt").c_str(), OF_READ | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  _lclose(a);
  _lclose(b);
  const HFILE only = _lopen(path("f.txt").c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE);
  ASSERT_NE(only, HFILE_ERROR);
  EXPECT_EQ(_lopen(path("f.txt").c_str(), OF_READ), HFILE_ERROR);
  // An exclusive holder keeps its bytes: a create from elsewhere does not empty the file.
  EXPECT_EQ(_lopen(path("f.txt").c_str(), OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(fs::file_size(path("f.txt")), 5u);
  _lclose(only);

  const HFILE created = _lcreat(path("f.txt").c_str(), 0);
  ASSERT_NE(created, HFILE_ERROR);
  EXPECT_EQ(fs::file_size(path("f.txt")), 0u);
  EXPECT_EQ(_lwrite(created, "abcdef", 6), 6u);
  EXPECT_EQ(_llseek(created, 2, FILE_BEGIN), 2);
  char buffer[8] = {};
  EXPECT_EQ(_lread(created, buffer, 8), 4u);
  EXPECT_STREQ(buffer, "cdef");
  EXPECT_EQ(_llseek(created, 0, FILE_END), 6);
  _lclose(created);
  EXPECT_EQ(_lopen(path("missing").c_str(), OF_READ), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(_lopen(dir_.c_str(), OF_READ), HFILE_ERROR);
}

TEST_F(FilesTest, PatternsMatchWithoutRegardToCase) {
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {{"TEMP.GVX", "temp.gvx", true}, {"a._I", "*._I", true},   {"IL0001", "IL*", true},
               {"FIL", "IL*", false},          {"x.tmp", "x.tm?", true}, {"x.tmp", "*.*", true},
               {"abc", "a*c*", true},          {"abd", "a*c", false},    {"", "*", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(match_file_pattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  }
  for (const char* name : {"one.TXT", "two.txt", "three.doc"}) std::ofstream(path(name)) << "x";
  fs::create_directory(path("sub.txt"));
  WIN32_FIND_DATA data;
  std::set<std::string> found;
  HANDLE find = FindFirstFile((dir_ / "*.txt").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    found.insert(std::string(data.cFileName) +
                 ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : ""));
  } while (FindNextFile(find, &data));
  FindClose(find);
  EXPECT_EQ(found, (std::set<std::string>{"one.TXT", "two.txt", "sub.txt/"}));
  EXPECT_EQ(FindFirstFile((dir_ / "*.none").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, NamesAndMoves) {
  char out[kMaxPath];
  const UINT n = GetTempFileName(dir_.c_str(), "GVXTEMP", 0, out);
  ASSERT_NE(n, 0u);
  EXPECT_TRUE(fs::exists(out));  // made, so that no one else takes the name
  EXPECT_EQ(fs::path(out).filename().string().rfind("GVX", 0), 0u);
  EXPECT_EQ(GetTempFileName(dir_.c_str(), "AB", 0x1A2, out), 0x1A2u);
  EXPECT_EQ(std::string(out), path("AB1A2.TMP"));
  EXPECT_FALSE(fs::exists(out));

  std::ofstream(path("a")) << "a";
  std::ofstream(path("b")) << "b";
  EXPECT_FALSE(MoveFile(path("a").c_str(), path("b").c_str()));  // never replaces
  EXPECT_TRUE(MoveFile(path("a").c_str(), path("c").c_str()));
  EXPECT_EQ(GetFileAttributes(path("a").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributes(dir_.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(DeleteFile(path("c").c_str()));

  char* part = nullptr;
  EXPECT_EQ(GetFullPathName("/x/y.txt", sizeof out, out, &part), 8u);
  EXPECT_STREQ(part, "y.txt");
}

TEST_F(FilesTest, ProgramsRunWithAnArgumentVector) {
  const std::string script = path("echo_args");
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << path("args") << "\"\nexit 11\n";
  fs::permissions(script, fs::perms::owner_all);
  // Spaces, quotes and semicolons reach the program as they are: nothing is read by a shell.
  EXPECT_EQ(run_program_and_wait(script, {script, "/HASASPI", "a b; rm -rf x", "'q'"}, 5000), 11);
  std::ifstream in(path("args"));
  std::string args;
  std::getline(in, args);
  EXPECT_EQ(args, "/HASASPI|a b; rm -rf x|'q'|");
  EXPECT_EQ(run_program_and_wait(path("missing"), {}, 1000), -1);
  EXPECT_EQ(run_program_and_wait("/bin/sleep", {"/bin/sleep", "10"}, 100), -2);
  EXPECT_FALSE(find_program("sh").empty());
  EXPECT_EQ(find_program("no-such-program-here"), "");
  EXPECT_EQ(find_program("../sh"), "");
}

}  // namespace
