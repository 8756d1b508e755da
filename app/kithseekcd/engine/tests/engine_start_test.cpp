// The engine's start on the program's own CD database, and without it; the routine table; the
// type-ahead poll against keys waiting for the viewer's search field; the name normaliser; and
// the sex question of a copied record through the real Choose Sex dialog.
#include "app/kithseekcd/engine/engine_start.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/kithseekcd/engine/tests/viewer_fixture.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/timer.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

namespace {

class EngineStartTest : public ViewerTest {
 protected:
  void TearDown() override {
    Kithseek_StopEngine();
    ViewerTest::TearDown();
  }
};

TEST_F(EngineStartTest, TheEngineOpensOnTheProgramsDatabaseWithItsTitlesAndRoutines) {
  Kithseek_StopEngine();
  Kithseek_StartEngine();
  ASSERT_TRUE(Adb_IsOpen());
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_TRUE(boxes_.empty());
  const std::string folder = Adb_DatabaseFolder();
  EXPECT_EQ(folder.substr(folder.size() - 5), "/KSDB") << folder;
  EXPECT_TRUE(Adb_CallbacksUsable());
  // The titles: a first line "5", then 231 titles, 56 written after a name and 175 before it.
  const std::string titles = Adb_TitleList();
  EXPECT_EQ(titles.substr(0, 3), "5\r\n");
  int after = 0;
  int before = 0;
  for (std::size_t at = titles.find("\r\n"); at + 2 < titles.size();) {
    const std::size_t end = titles.find("\r\n", at + 2);
    const std::string line = titles.substr(at + 2, end - at - 2);
    after += line.ends_with("\",1");
    before += line.ends_with("\",2");
    at = end;
  }
  EXPECT_EQ(after, 56);
  EXPECT_EQ(before, 175);

  // The table: the store's pool memory in slots 0-2, null where the engine has its own way.
  const AdbCallbacks table = Kithseek_Callbacks();
  EXPECT_EQ(table.slot[0], reinterpret_cast<AdbCallbackSlot>(&PoolMem_Alloc));
  EXPECT_EQ(table.slot[1], reinterpret_cast<AdbCallbackSlot>(&PoolMem_Get));
  EXPECT_EQ(table.slot[2], reinterpret_cast<AdbCallbackSlot>(&PoolMem_FreeAll));
  for (int empty : {5, 13, 20}) EXPECT_EQ(table.slot[empty], nullptr) << empty;
  for (int filled : {3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19}) {
    EXPECT_NE(table.slot[filled], nullptr) << filled;
  }
  Kithseek_StopEngine();
  EXPECT_FALSE(Adb_IsOpen());
}

TEST_F(EngineStartTest, WithoutTheDatabaseOneRetryCancelOfferLeavesTheEngineClosed) {
  Kithseek_StopEngine();
  // The program folder of this run has no KSDB folder.
  const char* kept = getenv("GENVORA_DATA");
  const std::string saved = kept != nullptr ? kept : "";
  setenv("GENVORA_DATA", scratch_.path().c_str(), 1);
  answers_ = {IDRETRY, IDCANCEL};
  Kithseek_StartEngine();
  if (kept != nullptr) {
    setenv("GENVORA_DATA", saved.c_str(), 1);
  } else {
    unsetenv("GENVORA_DATA");
  }
  EXPECT_FALSE(Adb_IsOpen());
  EXPECT_EQ(ErrorGet(), 0) << "Cancel leaves nothing pending";
  ASSERT_EQ(boxes_.size(), 2u) << "Retry tries again, Cancel stops";
  EXPECT_NE(boxes_[0].text.find("CD index database cannot be opened"), std::string::npos)
      << boxes_[0].text;
  EXPECT_EQ(boxes_[0].type & MB_TYPEMASK, static_cast<UINT>(MB_RETRYCANCEL));
  // The next start (the viewer's, or the CD search's) offers the same again.
  boxes_.clear();
  Kithseek_StartEngine();
  EXPECT_TRUE(Adb_IsOpen());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(EngineStartTest, TheTypeAheadPollStopsForAKeyOtherThanEnterAndForAnotherCd) {
  const std::string five = scratch_ / "five";
  const std::string six = scratch_ / "six";
  ASSERT_TRUE(MakeRefCd(five, 5, "Five", {{"Abbott", 6, "Six"}}));
  ASSERT_TRUE(MakeRefCd(six, 6, "Six", {{"Baker", 5, "Five"}}));
  TestCdDrive drive(five, "FIVE");
  OpenViewer("D:\\");
  ASSERT_EQ(KsCd_VolumeName(record_.cdPath, record_.cdVolume), 1);
  HWND field = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, viewer_,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsSearchField)),
                            nullptr, nullptr);
  int stop = 7;
  EXPECT_EQ(Kithseek_TypeAheadPoll(0, nullptr, &stop), 0);
  EXPECT_EQ(stop, 0) << "no viewer: go on";
  struct Case {
    WPARAM key;  // 0: none waits
    int stop;
  } cases[] = {{0, 0}, {VK_RETURN, 0}, {'A', 1}};
  for (const Case& c : cases) {
    record_.flags &= ~kKsFlagLookupInterrupted;
    MSG drop;
    while (PeekMessage(&drop, field, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    if (c.key != 0) PostMessage(field, WM_KEYDOWN, c.key, 0);
    record_.lookupStart = GetTickCount() - 100;
    stop = 7;
    EXPECT_EQ(Kithseek_TypeAheadPoll(0, viewer_, &stop), 0);
    EXPECT_EQ(stop, c.stop) << c.key;
    MSG waiting;
    EXPECT_EQ(PeekMessage(&waiting, field, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE, c.key != 0)
        << "the key stays for the field";
  }
  // Already interrupted: stop at once, every bit set.
  record_.flags |= kKsFlagLookupInterrupted;
  EXPECT_EQ(Kithseek_TypeAheadPoll(0, viewer_, &stop), 0);
  EXPECT_EQ(stop, -1);
  // Another CD: stop, and the reopen is posted.
  drive.Insert(six, "SIX");
  EXPECT_EQ(Kithseek_TypeAheadPoll(0, viewer_, &stop), 1);
  EXPECT_EQ(stop, 1);
  Pump();
  EXPECT_EQ(opens, 1);
}

TEST_F(EngineStartTest, NamesAreRewrittenSurnameFirstWithinTheirBuffer) {
  char name[64] = "John Henry Smith";
  Kithseek_NormaliseName(name);
  EXPECT_STREQ(name, "Smith, John Henry");
  char longer[64] = {};
  std::snprintf(longer, sizeof longer, "Maximilianus Bartholomaeus Christophorus Wolfenstein");
  Kithseek_NormaliseName(longer);
  EXPECT_GT(std::strlen(longer), 0u);
  EXPECT_LE(std::strlen(longer), 49u) << "the engine's buffers hold 49 bytes and the end";
}

// The Choose Sex dialogs of one copy: each step looks at the dialog shown and answers it.
struct SexStep {
  bool unknown_enabled;  // expected
  int choose;            // 101 female, 102 male, 103 unknown; 0 Cancel
};

TEST_F(EngineStartTest, TheSexOfTheCopiedNamesIsAskedAsTheCopyNeeds) {
  OpenViewer("D:\\");
  struct Case {
    const char* what;
    const char* second;
    std::vector<SexStep> steps;
    int first_sex;
    int second_sex;
    bool cancelled;
  } cases[] = {
      {"one name, Female", "", {{true, 101}}, 2, 0, false},
      {"one name, Unknown", "", {{true, 103}}, 0, 0, false},
      {"two names, Male: one question", "Mary Smith", {{false, 102}}, 1, 2, false},
      {"two names, Female", "Mary Smith", {{false, 101}}, 2, 1, false},
      {"one name, Cancel", "", {{true, 0}}, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t step = 0;
    std::vector<std::string> prompts;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || dialog == main_) return;
      if (step >= c.steps.size()) {
        ADD_FAILURE() << "a question too many";
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      const SexStep& s = c.steps[step++];
      char prompt[256] = {};
      GetDlgItemText(dialog, 104, prompt, sizeof prompt);
      prompts.push_back(prompt);
      EXPECT_EQ(IsDlgButtonChecked(dialog, 102), BST_CHECKED) << "Male is chosen at first";
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 103)) != FALSE, s.unknown_enabled);
      if (s.choose == 0) {
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SendMessage(dialog, WM_COMMAND, s.choose, 0);
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    int first = -1;
    int second = -1;
    record_.flags &= ~kKsFlagCopyCancelled;
    EXPECT_EQ(Kithseek_SexOfNames(0, viewer_, "John Smith", c.second, &first, &second), 0);
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(step, c.steps.size());
    EXPECT_EQ(first, c.first_sex);
    EXPECT_EQ(second, c.second_sex);
    EXPECT_EQ((record_.flags & kKsFlagCopyCancelled) != 0, c.cancelled);
    ASSERT_FALSE(prompts.empty());
    EXPECT_NE(prompts[0].find("John Smith"), std::string::npos) << prompts[0];
  }
  // Copied onto an individual of the family file with one name: nothing is asked.
  record_.copyMode = 1;
  int first = -1;
  int second = -1;
  EXPECT_EQ(Kithseek_SexOfNames(0, viewer_, "John Smith", "", &first, &second), 0);
  EXPECT_EQ(first, 0) << "no family file: unknown";
  EXPECT_EQ(second, 0);
}

}  // namespace
