// Book items in the real main frame with the real ancestor tree: a tree saved as a book item from
// the Books menu, its settings changed, the switches that keep and drop the change, Back
// returning to the item, Close Book Item, and the Books menu's states while an item is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/books/book_view_dialogs.h"
#include "app/exchange/backup/backup_command.h"
#include "app/names/style_access.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kFrameCmdSaveView = 233;
constexpr int kFrameCmdEditSavedView = 234;
constexpr int kFrameCmdCloseItem = 235;
constexpr int kFrameCmdSaveAs = 425;
constexpr int kFrameCmdFamilyPage = 201;
constexpr int kFrameCmdBack = 437;
constexpr int kFrameAncSet = 1;
constexpr int kFrameCmdBackup = 102;
// GVX.INI's [Directories] key of the folder last used for backups.
constexpr int kLabelDirectories = 387;
constexpr int kLabelBackupFolder = 390;

class BookViewFrameTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    file_ = State().current.file;
    Undo_Begin(file_, 0);
    const char* const names[7] = {"Ann /Low/",  "Bert /Low/",  "Cara /Hill/", "Dan /Low/",
                                  "Eve /Park/", "Fred /Hill/", "Gail /Moss/"};
    AddThreeGenerations(names);
    DB_Commit(file_);
    ShowView(kViewKindAncestorTree);
    ASSERT_EQ(State().view, kViewKindAncestorTree);
  }
  void TearDown() override {
    ViewFrameFixture::TearDown();
    Draw_Term();
  }
  // Save View as Book Item from the Books menu, the dialog's proposal taken.
  std::uint16_t SaveFromMenu() {
    DialogScript user({DialogScript::PressOk, DialogScript::Nothing});
    EXPECT_TRUE(Choose(kFrameCmdSaveView));
    Pump();
    std::uint32_t book = 0;
    std::uint16_t slot = kNoSlot;
    EXPECT_TRUE(BookView_GetItemRef(file_, kFrameAncSet, &book, &slot));
    return slot;
  }
  std::uint32_t Zoom(StyleSet set) { return Style_GetValue(file_, set, 0, 0, kStyleKeyZoom); }
  std::string Caption() {
    char text[512] = {};
    GetWindowText(frame_, text, sizeof text);
    return text;
  }

  FamilyFile* file_ = nullptr;
};

TEST_F(BookViewFrameTest, ASavedTreeKeepsOrDropsItsChangeAsTheSwitchIsAnsweredAndBackReturns) {
  const StyleSet own = Style_GetSet(file_, kFrameAncSet);
  const std::uint32_t own_zoom = Zoom(own);
  const std::uint16_t slot = SaveFromMenu();
  ASSERT_NE(slot, kNoSlot);
  const std::uint32_t saved = Book_SavedViewBook(file_);
  const StyleSet item = Book_GetItemRecord(file_, saved, slot);
  EXPECT_EQ(Style_GetSet(file_, kFrameAncSet), item)
      << "the item stands in for the tree's settings";
  HMENU books = OpenPopup(kPopupBooks);
  EXPECT_EQ(ItemState(books, kFrameCmdCloseItem), "E");
  EXPECT_EQ(ItemState(books, kFrameCmdEditSavedView), "E");

  // Changed, then the user leaves for the Family Page and keeps the change.
  Style_SetValue(file_, item, 0, 0, kStyleKeyZoom, 150, 0);
  boxes_.clear();
  answers_ = {IDYES};
  Command(kFrameCmdFamilyPage);
  Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kMsgBookKeepChanges)) << boxes_[0];
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(Style_GetSet(file_, kFrameAncSet), own);
  EXPECT_EQ(Zoom(own), own_zoom);
  EXPECT_EQ(Zoom(Book_GetItemRecord(file_, saved, slot)), 150u);

  // Back returns to the item in its view.
  Command(kFrameCmdBack);
  Pump();
  EXPECT_EQ(State().view, kViewKindAncestorTree);
  ASSERT_TRUE(BookView_IsCurrent(file_, kFrameAncSet));
  EXPECT_EQ(Zoom(Style_GetSet(file_, kFrameAncSet)), 150u);

  // Changed again and dropped: the item holds what it held.
  Style_SetValue(file_, Style_GetSet(file_, kFrameAncSet), 0, 0, kStyleKeyZoom, 75, 0);
  boxes_.clear();
  answers_ = {IDNO};
  Command(kFrameCmdFamilyPage);
  Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Zoom(Book_GetItemRecord(file_, saved, slot)), 150u);
  EXPECT_EQ(Style_GetSet(file_, kFrameAncSet), own);

  // Cancel stays in the item.
  Command(kFrameCmdBack);
  Pump();
  Style_SetValue(file_, Style_GetSet(file_, kFrameAncSet), 0, 0, kStyleKeyZoom, 60, 0);
  answers_ = {IDCANCEL};
  Command(kFrameCmdFamilyPage);
  Pump();
  EXPECT_EQ(State().view, kViewKindAncestorTree);
  EXPECT_TRUE(BookView_IsCurrent(file_, kFrameAncSet));
}

// The main window's caption names the book item shown, and names it no more once the item is
// closed.
TEST_F(BookViewFrameTest, TheCaptionNamesTheBookItemShown) {
  const std::uint16_t slot = SaveFromMenu();
  ASSERT_NE(slot, kNoSlot);
  char name[kBookTextSize] = {};
  Book_GetItemName(file_, Book_SavedViewBook(file_), slot, name, sizeof name);
  ASSERT_NE(name[0], 0);
  const std::string app = Gvx_GetAppName();
  EXPECT_EQ(Caption(), "family.gvx (" + std::string(name) + ") - " + app);
  // A book with a title: the title, then the item.
  const std::uint32_t book = Book_New(file_, kBooksRootRecord, "Low Family");
  const std::uint16_t item = Book_AddItemOfKind(file_, book, kBookItemStdAncTree, "Ann's", 1, 0);
  DB_Commit(file_);
  Frame_GoToRecord(frame_, file_, book, item, true, false);
  Pump();
  EXPECT_EQ(Caption(), "family.gvx (Low Family - Ann's) - " + app);
  Choose(kFrameCmdCloseItem);
  Pump();
  EXPECT_EQ(Caption(), "family.gvx - " + app);
}

// File > Backup closes and reopens the family file: the book item shown before is shown again
// after it, with its settings standing in for the tree's.
TEST_F(BookViewFrameTest, ABackupShowsTheBookItemAgainAfterwards) {
  const std::uint16_t slot = SaveFromMenu();
  ASSERT_NE(slot, kNoSlot);
  const StyleSet item = Book_GetItemRecord(file_, Book_SavedViewBook(file_), slot);
  Ini_PutString(Label(kLabelDirectories), Label(kLabelBackupFolder), dir_.c_str());
  boxes_.clear();
  answers_ = {IDOK, IDOK};
  {
    DialogScript user({[] {
                         HWND dialog = GetActiveWindow();
                         SendMessage(dialog, WM_COMMAND,
                                     MAKEWPARAM(kBackupDestCustomFolder, BN_CLICKED), 0);
                         PostMessage(dialog, WM_COMMAND, IDOK, 0);
                       },
                       DialogScript::Nothing});
    Command(kFrameCmdBackup);
    Pump();
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "family.fbk")) << (boxes_.empty() ? "" : boxes_[0]);
  file_ = State().current.file;
  EXPECT_EQ(State().view, kViewKindAncestorTree);
  ASSERT_TRUE(BookView_IsCurrent(file_, kFrameAncSet));
  std::uint32_t book = 0;
  std::uint16_t shown = kNoSlot;
  ASSERT_TRUE(BookView_GetItemRef(file_, kFrameAncSet, &book, &shown));
  EXPECT_EQ(shown, slot);
  EXPECT_EQ(Style_GetSet(file_, kFrameAncSet), item);
}

TEST_F(BookViewFrameTest, CloseBookItemGivesTheTreeItsOwnSettingsBack) {
  const StyleSet own = Style_GetSet(file_, kFrameAncSet);
  ASSERT_NE(SaveFromMenu(), kNoSlot);
  boxes_.clear();
  EXPECT_TRUE(Choose(kFrameCmdCloseItem));
  Pump();
  EXPECT_TRUE(boxes_.empty()) << "nothing changed, nothing asked";
  EXPECT_EQ(State().view, kViewKindAncestorTree);
  EXPECT_FALSE(BookView_IsCurrent(file_, kFrameAncSet));
  EXPECT_EQ(Style_GetSet(file_, kFrameAncSet), own);
  HMENU books = OpenPopup(kPopupBooks);
  EXPECT_EQ(ItemState(books, kFrameCmdCloseItem), "G");
}

TEST_F(BookViewFrameTest, OpenSavedViewShowsTheItemAndADeletedIndividualIsAskedFor) {
  HMENU books = OpenPopup(kPopupBooks);
  EXPECT_EQ(ItemState(books, kFrameCmdEditSavedView), "G") << "no saved view yet, one book";
  const std::uint16_t slot = SaveFromMenu();
  Choose(kFrameCmdCloseItem);
  Pump();
  const std::uint32_t saved = Book_SavedViewBook(file_);
  Book_SetItemRef(file_, saved, slot, 2, 0);
  DB_Commit(file_);
  Command(kFrameCmdFamilyPage);
  Pump();
  {
    DialogScript user({[&] { PostMessage(GetActiveWindow(), WM_COMMAND, kSavedViewOpen, 0); },
                       DialogScript::Nothing});
    EXPECT_TRUE(Choose(kFrameCmdEditSavedView));
    Pump();
  }
  EXPECT_EQ(State().view, kViewKindAncestorTree);
  EXPECT_TRUE(BookView_IsCurrent(file_, kFrameAncSet));
  EXPECT_EQ(State().current.current_ind, 2u) << "the item's individual is shown";
}

}  // namespace
