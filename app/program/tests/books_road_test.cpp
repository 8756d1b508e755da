// The books as the program reaches them: a file opened in the frame has its saved-view book,
// and Save View is refused with the book-full message once that book holds 512 items, before
// its dialog opens.
#include <gtest/gtest.h>

#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"

namespace {

constexpr int kCmdSaveView = 233;
constexpr unsigned kMsgBookFull = 4503;
int save_dialogs = 0;

class BooksRoadTest : public FrameFixture {
 protected:
  void AddHooks(ShellHooks& hooks) override {
    save_dialogs = 0;
    // The dialog counts its openings and saves nothing (the request's result stays 1).
    hooks.commands.Book_SaveViewDialog = [](HWND, SaveViewRequest&) { ++save_dialogs; };
  }
};

TEST_F(BooksRoadTest, SaveViewStopsWhenTheSavedViewBookIsFull) {
  const std::string path = Path("family.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  FamilyFile* file = State().current.file;
  ASSERT_EQ(Book_Count(file), 1u);
  const std::uint32_t saved = Book_GetEntry(file, kBooksRootRecord, 0);
  for (std::uint32_t i = 1; i < kMaxBookItems; ++i) {
    Book_InsertItem(file, saved, kNoSlot, kBookItemKinReport);
  }
  Command(kCmdSaveView);
  Pump();
  EXPECT_EQ(save_dialogs, 1);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);

  Book_InsertItem(file, saved, kNoSlot, kBookItemKinReport);
  Command(kCmdSaveView);
  Pump();
  EXPECT_EQ(save_dialogs, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookFull)) << boxes_[0];
}

}  // namespace
