/*
 * Checks the helpers for paths, files and folders. The path tests work on strings in kMaxPath
 * buffers, while the others use real files in a temporary folder that the fixture makes and
 * removes around each test. File_Open takes flags that choose between testing, opening, creating
 * and deleting, and the failures tried here come back as -1 with the reason in FileOpenInfo. A
 * folder that cannot be created raises through the error module instead, so that call needs an
 * ErrorFrame around it.
 */
#include "wrapper/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/message_box.h"
#include "platform/win/process.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process reuse the name, so TearDown has to empty it.
    dir_ = fs::temp_directory_path() / ("gvx_wfiles_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Boxes are cancelled at once, so an error offered with Retry unwinds instead of waiting for a
    // user or trying forever.
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
  }
  void TearDown() override {
    fs::remove_all(dir_);
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
  std::string path(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST(PathTest, SplitAndBuild) {
  const struct {
    const char* path;
    const char* folder;
    const char* folder_kept;
    const char* name;
  } cases[] = {{"/a/b.txt", "/a", "/a/", "b.txt"},
               {"/b.txt", "/", "/", "b.txt"},
               {"b.txt", "", "", "b.txt"},
               {"/a/b/", "/a/b", "/a/b/", ""},
               {"EVENTS\\EVENTS.BIN", "EVENTS", "EVENTS\\", "EVENTS.BIN"}};
  for (const auto& c : cases) {
    char folder[kMaxPath];
    char name[kMaxPath];
    // The last argument says whether the folder keeps its closing separator. The root keeps it
    // either way, since "/" without it would be empty.
    File_Split(c.path, folder, name, 0);
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    // The name buffer may be null when only the folder is wanted.
    File_Split(c.path, folder, nullptr, 1);
    EXPECT_STREQ(folder, c.folder_kept) << c.path;
  }
  char out[kMaxPath];
  EXPECT_STREQ(File_Build(out, "/a", "b.txt"), "/a/b.txt");
  EXPECT_STREQ(File_Build(out, "/a/", "b.txt"), "/a/b.txt");
  // An empty or null folder adds no separator; otherwise "b.txt" would turn into a path from the
  // root.
  EXPECT_STREQ(File_Build(out, "", "b.txt"), "b.txt");
  EXPECT_STREQ(File_Build(out, nullptr, "b.txt"), "b.txt");
  // Never past the buffer.
  const std::string long_name(3 * kMaxPath, 'x');
  EXPECT_EQ(std::strlen(File_Build(out, "/a", long_name.c_str())), size_t(kMaxPath - 1));
}

TEST(PathTest, Extensions) {
  char p[kMaxPath] = "/a/b.TXT";
  File_SetExt(p, "DOC");
  EXPECT_STREQ(p, "/a/b.DOC");
  File_SetExt(p, ".GVX");
  EXPECT_STREQ(p, "/a/b.GVX");
  // The comparison ignores case and accepts the extension with or without its dot.
  EXPECT_TRUE(File_CheckExt("X.Gvx", ".GVX"));
  EXPECT_TRUE(File_CheckExt("X.Gvx", "gvx"));
  EXPECT_FALSE(File_CheckExt("X.Gvx", "GED"));
  EXPECT_FALSE(File_CheckExt("X", "GED"));

  char q[kMaxPath] = "/my.folder/name";
  EXPECT_FALSE(File_HasExt(q));  // a dot in a folder is no extension
  // The result says whether anything was removed; 0 leaves the path untouched.
  EXPECT_EQ(File_RemoveExt(q), 0);
  EXPECT_STREQ(q, "/my.folder/name");
  File_SetExt(q, "ged");
  EXPECT_STREQ(q, "/my.folder/name.ged");
  char ext[kMaxPath];
  EXPECT_STREQ(File_GetExt(q, ext), ".ged");
  EXPECT_EQ(File_RemoveExt(q), 1);
  EXPECT_STREQ(q, "/my.folder/name");

  char r[kMaxPath] = "/d/family";
  // 9 characters plus 4 for the extension fit in 100, so nothing is cut.
  EXPECT_EQ(File_AddExtToLongFilename(r, 100, "GVX"), 1);
  EXPECT_STREQ(r, "/d/family.GVX");
  std::strcpy(r, "/d/family");  // 9 characters; max 12: cut 4, then add 4
  EXPECT_EQ(File_AddExtToLongFilename(r, 12, "GVX"), 1);
  EXPECT_STREQ(r, "/d/fa.GVX");
  std::strcpy(r, "/d/abc");  // the name is not longer than what must go
  // 6 characters plus 4 exceed 8, and cutting 4 would use up the whole name "abc", so the call
  // gives 0 and changes nothing.
  EXPECT_EQ(File_AddExtToLongFilename(r, 8, "GVX"), 0);
  EXPECT_STREQ(r, "/d/abc");
}

TEST_F(FilesTest, OpenFlags) {
  std::ofstream(path("f.gvx")) << "0123456789";
  FileOpenInfo info;
  // The existence test answers 0 on success, not a handle, so there is nothing to close.
  EXPECT_EQ(File_Open(path("f.gvx").c_str(), &info, kFileExist), 0);
  EXPECT_EQ(info.size, 270);
  EXPECT_EQ(info.fixed_disk, 1);
  EXPECT_STREQ(info.path, path("f.gvx").c_str());
  // The existence test left nothing open: an exclusive open succeeds.
  const int only = File_Open(path("f.gvx").c_str(), &info, kFileReadWrite | kFileShareExclusive);
  ASSERT_GT(only, 0);
  // The exclusive handle is still open, so even a plain open is refused until _lclose.
  EXPECT_EQ(File_Open(path("f.gvx").c_str(), &info, 0), -1);
  EXPECT_EQ(info.error, ERROR_SHARING_VIOLATION);
  _lclose(only);

  EXPECT_EQ(File_Open(path("missing").c_str(), &info, 0), -1);
  EXPECT_EQ(info.error, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(File_Exists(path("missing").c_str()));

  const int created = GVX_OpenFile(path("f.gvx").c_str(), &info, kFileCreate);
  ASSERT_GT(created, 0);
  // kFileCreate emptied the existing file, which held 10 bytes.
  EXPECT_EQ(File_SizeInt(path("f.gvx").c_str()), 0);
  _lclose(created);
  EXPECT_EQ(File_Open(path("f.gvx").c_str(), &info, kFileDelete), 0);
  EXPECT_FALSE(fs::exists(path("f.gvx")));
  // A delete that fails says so.
  EXPECT_EQ(File_Open(path("f.gvx").c_str(), &info, kFileDelete), -1);
  EXPECT_EQ(info.error, ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, Sizes) {
  // A missing file gives all 32 bits set here and -1 from the int version.
  EXPECT_EQ(File_Size(path("missing").c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(File_SizeInt(path("missing").c_str()), -1);
  std::ofstream(path("ten")) << "0123456789";
  EXPECT_EQ(File_Size(path("ten").c_str()), 10u);
  EXPECT_EQ(File_SizeInt(path("ten").c_str()), 10);
  // Sparse files: nothing is written.
  fs::resize_file(path("ten"), 0xEFFFFFFFu);
  // 0xEFFFFFFF is 4026531839, above the largest int, 2147483647. The answer is -2, which callers
  // can tell from the -1 of a missing file.
  EXPECT_EQ(File_SizeInt(path("ten").c_str()), -2);
  fs::resize_file(path("ten"), 0x123456789u);
  // 4886718345 bytes need more than 32 bits, so File_Size must return a wider type to give the
  // size uncut.
  EXPECT_EQ(File_Size(path("ten").c_str()), 0x123456789u);
}

TEST_F(FilesTest, FoldersAndPatterns) {
  for (const char* name : {"a._I", "b._i", "ILX", "keep.txt"}) std::ofstream(path(name)) << "x";
  EXPECT_TRUE(File_DirectoryExists(dir_.c_str(), 0, nullptr));
  // The number is the least count of matching files. "*._I" finds both a._I and b._i, because case
  // is ignored; 0 with no pattern asks only for the folder.
  EXPECT_TRUE(File_DirectoryExists(dir_.c_str(), 2, "*._I"));
  EXPECT_FALSE(File_DirectoryExists(dir_.c_str(), 2, "IL*"));  // only one matches
  EXPECT_FALSE(File_DirectoryExists(path("keep.txt").c_str(), 0, nullptr));
  File_RemoveFiles(dir_.c_str(), "*._I");
  EXPECT_FALSE(fs::exists(path("a._I")));
  EXPECT_FALSE(fs::exists(path("b._i")));
  EXPECT_TRUE(fs::exists(path("ILX")));
  EXPECT_TRUE(fs::exists(path("keep.txt")));

  EXPECT_EQ(File_CreateDirectory(path("new").c_str(), FILE_ATTRIBUTE_DIRECTORY), 1);
  EXPECT_TRUE(fs::is_directory(path("new")));
  // A folder that already exists counts as success, so callers need not test for it first.
  EXPECT_EQ(File_CreateDirectory(path("new").c_str(), FILE_ATTRIBUTE_DIRECTORY), 1);
  // A file where the folder should be: 431, offered with Retry.
  ErrorFrame frame;
  // The fixture's Cancel answer turns the failure into an unwind, which the frame returns as the
  // code.
  EXPECT_EQ(
      frame.Run([&] { File_CreateDirectory(path("keep.txt").c_str(), FILE_ATTRIBUTE_DIRECTORY); }),
      kErrCreateDirectory);
}

TEST_F(FilesTest, TheProgramsFilesAreFoundWithoutRegardToCase) {
  fs::create_directories(dir_ / "Events");
  std::ofstream(dir_ / "Events" / "EVENTS.BIN") << "events";
  ::setenv("GENVORA_DATA", dir_.c_str(), 1);
  char module[kMaxPath];
  File_ModulePath(module, 1);
  // The environment variable set above redirects the program's folder to the temporary one, and
  // the path comes back with its closing separator.
  EXPECT_EQ(std::string(module), dir_.string() + "/");
  FileOpenInfo info;
  const int file = File_Open((std::string(module) + "events/events.bin").c_str(), &info, 0);
  // An ASSERT here would leave the test before unsetenv, and later tests would still see the
  // redirected folder. The close below is guarded for the same reason.
  EXPECT_GT(file, 0);
  if (file > 0) _lclose(file);
  char help[kMaxPath];
  EXPECT_EQ(std::string(MakeHelpPathName(help)), dir_.string() + "/GVX32.HLP");
  ::unsetenv("GENVORA_DATA");
  char name[kMaxPath];
  EXPECT_EQ(File_GetLongFileName(name, (dir_ / "Events" / "EVENTS.BIN").c_str()), 1);
  EXPECT_STREQ(name, "EVENTS.BIN");
  // When the file does not exist the buffer is emptied, so the name from the previous call does
  // not linger.
  EXPECT_EQ(File_GetLongFileName(name, path("none").c_str()), 0);
  EXPECT_STREQ(name, "");
}

}  // namespace
