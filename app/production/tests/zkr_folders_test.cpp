/*
 * Checks how the production folder paths are built from the Directories settings and how the
 * folder check reports a bad set. The root is cached after its first use, so the fixture drops the
 * cache around each test, and SetRoot drops it again after changing the setting. Message boxes are
 * answered with IDOK and their texts kept, which lets a test see which folder was named.
 */
#include "app/production/zkr_folders.h"

#include <filesystem>
#include <string>

#include "app/production/tests/support/production_test.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"

namespace {

class ZkrFoldersTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    zkr_folders_reset();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      messages_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    zkr_folders_reset();
    Ini_PutString("Directories", nullptr, nullptr);
    ProductionTest::TearDown();
  }
  void SetRoot(const std::string& root) {
    Ini_PutString("Directories", "Root", root.c_str());
    zkr_folders_reset();
  }
  std::vector<std::string> messages_;
};

TEST_F(ZkrFoldersTest, PathsJoinTheRootTheFolderNamesAndTheGroupOf500) {
  SetRoot("/prod/root");  // without its trailing '/': the same paths as with it
  Ini_PutString("Directories", "BooksTxtLog", "/prod/books/");
  Ini_PutString("Directories", "40Cd", "/prod/cd40");
  struct Case {
    std::string got, expected;
  };
  // The group number is rounded down to a multiple of 500 and padded to eight digits: 1234 gives 2
  // * 500 = 00001000, 499 gives 0, and 500 starts the next group.
  const Case cases[] = {
      {ZkrFolder_Root(), "/prod/root/"},
      {ZkrFolder_Sub1(), "/prod/root/Data/"},
      {ZkrFolder_Group2(1234), "/prod/root/Trees/00001000/"},
      {ZkrFolder_Group3(499), "/prod/root/Received/00000000/"},
      {ZkrFolder_Group3(500), "/prod/root/Received/00000500/"},
      {ZkrFolder_Group2(kZkrNoGroup), "/prod/root/Trees/"},
      {ZkrFolder_Sub4(), "/prod/root/Problems/"},
      {ZkrFolder_Sub5(), "/prod/root/TooNew/"},
      {ZkrFolder_Temp(), ""},  // an empty value stays empty
      {ZkrFolder_BooksTxtLog(), "/prod/books/"},
      {ZkrFolder_40Cd(), "/prod/cd40/"},
      {ZkrFolder_50Files(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Two calls in a row: each keeps its own value.
  const std::string root = ZkrFolder_Root();
  const std::string sub = ZkrFolder_Sub1();
  EXPECT_EQ(root, "/prod/root/");
  EXPECT_EQ(sub, "/prod/root/Data/");
  // The root is read once a process.
  Ini_PutString("Directories", "Root", "/elsewhere");
  EXPECT_EQ(ZkrFolder_Root(), "/prod/root/");
}

TEST_F(ZkrFoldersTest, AFolderPathLongerThanAPathBufferIsRefusedNotCut) {
  // 6 + 250 characters and the added '/' make 257. Data/ brings Sub1 to 262, which is over the
  // limit, so an error is raised instead of a shortened path being returned.
  const std::string root = "/prod/" + std::string(250, 'r');
  SetRoot(root);
  EXPECT_EQ(Raised([] { ZkrFolder_Root(); }), 0);  // 257 characters still fit
  EXPECT_EQ(Raised([] { ZkrFolder_Sub1(); }), kZkrDirCreate);
  EXPECT_EQ(std::string(Zkr_ErrorReference(kZkrDirCreate)).substr(0, 6), "/PROD/");
  EXPECT_EQ(ZkrFolder_CheckAll(nullptr), 0);  // the check refuses it too
}

TEST_F(ZkrFoldersTest, TheCheckNamesTheFirstMissingFolder) {
  const std::string root = folder_.string() + "/";
  for (const char* sub : {"Data", "Trees", "Received", "Problems", "TooNew"}) {
    std::filesystem::create_directory(root + sub);
  }
  SetRoot(root);
  EXPECT_EQ(ZkrFolder_CheckAll(nullptr), 1);
  EXPECT_TRUE(messages_.empty());

  // Two folders are gone, yet a single message naming Received is expected: the check stops at the
  // first one missing.
  std::filesystem::remove(root + "Received");
  std::filesystem::remove(root + "Problems");
  EXPECT_EQ(ZkrFolder_CheckAll(nullptr), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "The production folder Received is missing:\n" + root + "Received/");

  struct Case {
    const char* what;
    std::string root;
  };
  // The last root leads back to the same existing folder, so it is refused for its .. and not
  // because it is missing.
  const Case refused[] = {
      {"an empty root", ""},
      {"a relative root", "prod/root"},
      {"a root through ..", folder_.string() + "/../" + folder_.filename().string()},
  };
  for (const Case& c : refused) {
    messages_.clear();
    SetRoot(c.root);
    EXPECT_EQ(ZkrFolder_CheckAll(nullptr), 0) << c.what;
    ASSERT_EQ(messages_.size(), 1u) << c.what;
    EXPECT_EQ(messages_[0].rfind("The production folder Root is missing:", 0), 0u) << c.what;
  }
}

}  // namespace
