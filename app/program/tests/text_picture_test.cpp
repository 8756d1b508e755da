// The text item editor's Insert Picture in the real main frame: the book text editor's command
// asks the scrapbook picker for a picture of the frame's current individual (through the Index of
// Individuals), and the picture chosen, with its caption shown when the box is ticked, is the
// entry the item's picture list keeps after the editor closes; Cancel in the picker adds none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/textitem/text_view.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "platform/le_bytes.h"
#include "platform/richtext/booktext/book_edit.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

class TextPictureTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    TextView_Startup();
    TextView_Register();
    MakeFile(Path("family.gvx"), 2);
    OpenFile(Path("family.gvx"));
    file_ = State().current.file;
    ItemList_Free(file_, Book_CreateDefault(file_, "Moss Family", "Kept by Gail"), 0);
    book_ = Book_All(file_).back();
    text_ = Book_AddItemOfKind(file_, book_, kBookItemText, "Chapter One", 0, 0);
    const std::string png = Path("mill.png");
    EXPECT_EQ(std::system(("convert -size 80x60 gradient:navy-gold '" + png + "'").c_str()), 0);
    picture_ = Picture_InsertFileByName(file_, png.c_str(), frame_, 2);
    Ind_SetAttach(file_, 2, IND_ATTCHS, kAttachFirstScrapbook, picture_);
    Attch_SetIndOwner(file_, picture_, ATTCH_IND_OWNER, 2);
    DB_Commit(file_);
    Frame_SetSelection(frame_, 2, 0);
  }
  void TearDown() override {
    StopAnswering();
    Close();
    ViewFrameFixture::TearDown();
    TextView_Shutdown();
  }
  HWND Edit() {
    Frame_GoToRecord(frame_, file_, book_, text_, false, false);
    Pump();
    TextViewRecord* r = TextView_ModalRecord();
    return r != nullptr && r->editor != nullptr ? BookEdit_Window(r->editor) : nullptr;
  }
  void Close() {
    TextViewRecord* r = TextView_ModalRecord();
    if (r == nullptr || TextView_OpenEditorWindow() == nullptr) return;
    if (HWND w = BookEdit_Window(r->editor)) SendMessage(w, WM_CLOSE, 0, 0);
    Pump();
  }
  std::vector<unsigned char> ItemList() {
    const std::uint32_t n = BookItem_PictureRefsSize(file_, book_, text_);
    std::vector<unsigned char> list(n, 0);
    BookItem_ReadPictureRefs(file_, book_, text_, list.data(), n);
    return list;
  }
  // Answers the Index with OK and the picker as asked. The editing window keeps a timer running,
  // so the dialogs are answered from a timer of the test's own (and found by their captions, as
  // the modal editing window owns them).
  void Answer(bool choose) {
    step() = [this, choose] {
      if (HWND index = FindWindow(nullptr, String_Load(4800))) {
        PostMessage(index, WM_COMMAND, IDOK, 0);
      } else if (HWND picker = FindWindow(nullptr, "Insert Scrapbook Picture")) {
        if (GetDlgItem(picker, kInsScrapList) == nullptr) return;
        ++pickers_;
        CheckDlgButton(picker, kInsScrapShowCaption, BST_CHECKED);
        PostMessage(picker, WM_COMMAND, choose ? IDOK : IDCANCEL, 0);
      }
    };
    if (timer_ == 0)
      timer_ = SetTimer(nullptr, 0, 20, [](HWND, UINT, std::uintptr_t, DWORD) {
        if (step()) step()();
      });
  }
  void StopAnswering() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    timer_ = 0;
    step() = nullptr;
  }
  static std::function<void()>& step() {
    static std::function<void()> s;
    return s;
  }
  std::uintptr_t timer_ = 0;
  FamilyFile* file_ = nullptr;
  std::uint32_t book_ = 0;
  std::uint16_t text_ = kNoSlot;
  std::uint32_t picture_ = 0;
  int pickers_ = 0;
};

TEST_F(TextPictureTest, InsertPictureTakesTheChosenScrapbookPictureIntoTheText) {
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  // Cancel in the picker: nothing is placed.
  Answer(false);
  SendMessage(window, WM_COMMAND, kBookEditInsertPicture, 0);
  EXPECT_EQ(pickers_, 1);
  // The picture chosen with its caption shown.
  Answer(true);
  SendMessage(window, WM_COMMAND, kBookEditInsertPicture, 0);
  StopAnswering();
  EXPECT_EQ(pickers_, 2);
  Close();
  const std::vector<unsigned char> list = ItemList();
  ASSERT_EQ(list.size(), 4u + kPicRefEntrySize);
  EXPECT_EQ(Le_Get32(list.data(), 0), 1u);
  const unsigned char* entry = list.data() + 4;
  EXPECT_EQ(Le_Get32(entry, kPicRefAttachment), picture_);
  EXPECT_EQ(Le_Get32(entry, kPicRefOwner), 2u);
  EXPECT_EQ(Le_Get16(entry, kPicRefFlags) & 1, 1);
}

}  // namespace
