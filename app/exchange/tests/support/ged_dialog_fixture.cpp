/*
 * Plays scripted answers to modal dialogs: SetUp makes a fresh family file, loads the tag texts
 * and installs an idle handler. Then queues answers before a test opens its dialogs; each time the
 * message loop goes idle, the handler takes the front answer, finds its window by caption and runs
 * its action on it. TearDown fails the test when answers remain, then frees the texts, closes the
 * file and removes the folder.
 */
#include "app/exchange/tests/support/ged_dialog_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/style_set.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/family_file.h"
#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

void GedTest_CountTags(GedContext* context, const std::string& text) {
  GedTag_ClearCounts();
  std::istringstream in(text);
  std::string line;
  GedTagId record = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int level = -1;
    std::string word;
    if (!(words >> level >> word)) continue;
    // A record line may carry its own number before the tag: in "0 @I1@ INDI" the second word
    // starts with "@", so a third is read and INDI becomes the record.
    if (!word.empty() && word[0] == '@' && !(words >> word)) continue;
    const GedTagId tag = GedTag_ByText(context, word.c_str());
    if (level == 0) {
      record = tag;
    } else if (level == 1 && (record == kGedIndi || record == kGedFam)) {
      GedTag_CountChild(tag, record);
    }
  }
}

void GedDialogTest::SetUp() {
  ProgramTest::SetUp();
  StartDataLayer();
  dir_ = fs::path(::testing::TempDir()) / ("geddlg_" + std::to_string(getpid()));
  fs::create_directories(dir_);
  const std::string path = (dir_ / "g.gvx").string();
  fs::remove(path);
  file_ = DB_CreateDefault(path.c_str());
  ASSERT_NE(file_, nullptr);
  context_.file = file_;
  GedTag_LoadTexts(&context_);
  headless_set_idle_handler([this] {
    if (answers_script_.empty()) {
      ADD_FAILURE() << "a dialog waited with no answer left";
      PostQuitMessage(99);
      return;
    }
    // Taken off the queue before the action runs, so if the action itself brings up another
    // dialog, that dialog's answer is already at the front.
    Answer answer = std::move(answers_script_.front());
    answers_script_.pop_front();
    HWND window = FindWindow(nullptr, answer.caption.c_str());
    if (window == nullptr) {
      ADD_FAILURE() << "no window \"" << answer.caption << "\" came up";
      PostQuitMessage(99);
      return;
    }
    answer.action(window);
  });
}

void GedDialogTest::TearDown() {
  EXPECT_TRUE(answers_script_.empty()) << "answers left: " << answers_script_.size();
  GedTag_FreeTexts(&context_);
  GedTag_ClearCounts();
  DB_Close(file_);
  fs::remove_all(dir_);
  ProgramTest::TearDown();
}

void GedDialogTest::Then(const std::string& caption, std::function<void(HWND)> action) {
  answers_script_.push_back({caption, std::move(action)});
}

void GedDialogTest::Post(HWND dialog, int id, int code) {
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, code),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::vector<unsigned char> GedDialogTest::SetBytes(int set) {
  int depth = 0;
  const unsigned char* loaded = Style_LoadSet(file_, Style_GetSet(file_, set), 1, &depth);
  if (loaded == nullptr) return {};
  const unsigned char* at = loaded + kStyleRecordSize;
  // The size is stored low byte first, right behind the style record, and is counted from the
  // start of the set: 2C 01 00 00 gives 300 bytes from loaded.
  const std::uint32_t size = at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24;
  return std::vector<unsigned char>(loaded, loaded + size);
}

std::string GedDialogTest::TextOf(HWND window) {
  char text[512] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}
