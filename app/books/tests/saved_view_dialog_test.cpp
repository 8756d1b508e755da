// The saved-view dialogs driven as the user drives them from the Books menu: Save View as Saved
// View (425) names and saves the frame's view, Edit Saved View (234) opens, copies and deletes
// saved views inside one undo step that Cancel takes back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/books/book_view_dialogs.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Runs the saved-view dialogs from scripted callbacks. A test lists its callbacks in a
// DialogScript, sends the frame command and pumps messages; the callbacks run in order while a
// dialog is up, reading its controls and pressing its buttons. What they saw is collected in
// locals and checked after Pump, next to the names then in the saved-view book. Message boxes do
// not take a callback: the fixture answers them and records them in boxes_.
constexpr int kDialogCmdSaveAs = 425;
constexpr int kDialogCmdEdit = 234;

std::string Text(HWND dialog, int id) {
  char text[300] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}
std::string Caption(HWND dialog) {
  char text[300] = {};
  GetWindowText(dialog, text, sizeof text);
  return text;
}
// Gives the rows in the list box's order, which need not be the book's order that Names returns.
// LB_GETTEXT takes no buffer size, so a row has to fit in the 300 characters.
std::vector<std::string> Rows(HWND dialog) {
  std::vector<std::string> rows;
  const auto n = SendDlgItemMessage(dialog, kSavedViewList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = {};
    SendDlgItemMessage(dialog, kSavedViewList, LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}
// Posted rather than sent, so the callback returns before the button acts. A button that opens
// another dialog would otherwise hold this callback inside it. The target is the window active at
// the time of the call.
void Press(int id) { PostMessage(GetActiveWindow(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
// LB_SELECTSTRING matches the start of a row without regard to case, and -1 searches from the top:
// "First" does not pick "Copy of First". Selecting by message sends the dialog no notification, so
// LBN_SELCHANGE is sent by hand to let it update its buttons.
void Select(HWND dialog, const std::string& name) {
  SendDlgItemMessage(dialog, kSavedViewList, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(name.c_str()));
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kSavedViewList, LBN_SELCHANGE), 0);
}

class SavedViewDialogTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    const std::string path = Path("family.gvx");
    MakeFile(path, 4, 1);
    OpenFile(path);
    file_ = State().current.file;
    saved_ = Book_SavedViewBook(file_);
    // Save View As works on the view in the frame, so a tree has to be showing before the command
    // is sent.
    ShowView(kViewKindAncestorTree);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (std::uint32_t p = 0; p < Book_GetOutlineCount(file_, saved_); ++p) {
      char name[kBookTextSize] = {};
      // Walks positions in the outline and turns each into a slot, so the names come in the book's
      // order.
      names.push_back(
          Book_GetItemName(file_, saved_, Book_GetItemPos(file_, saved_, p), name, sizeof name));
    }
    return names;
  }
  // Commits at once, so the item lies outside the undo step of the dialog and Cancel cannot remove
  // it.
  std::uint16_t Add(std::uint16_t type, const char* name) {
    const std::uint16_t slot = Book_AddItemOfKind(file_, saved_, type, name, 1, 0);
    DB_Commit(file_);
    return slot;
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t saved_ = 0;
};

TEST(SavedViewNames, AProposalTakesTheFirstFreeNumberAndKeeps123Characters) {
  // Longer than the limit of 128. When that cut name is free it is proposed whole; when it is
  // taken, the base is cut to 123 and " 1" added, 125 characters in all, which leaves room for a
  // space and up to four digits.
  const std::string long_name(200, 'x');
  const struct {
    std::string base;
    std::set<std::string> listed;
    std::string wanted;
  } cases[] = {
      {"Ancestor Tree", {}, "Ancestor Tree"},
      {"Ancestor Tree", {"Ancestor Tree"}, "Ancestor Tree 1"},
      {"Ancestor Tree", {"Ancestor Tree", "Ancestor Tree 1"}, "Ancestor Tree 2"},
      {long_name, {long_name.substr(0, 128)}, long_name.substr(0, 123) + " 1"},
      {long_name, {}, long_name.substr(0, 128)},
      {"Tab\there\nand there", {}, "Tab here and there"},
  };
  for (const auto& c : cases) {
    // The callback says whether a name is taken, and numbers are tried from 1 until it says no.
    // The name is cut before the first lookup, since the long case lists the 128-character form.
    EXPECT_EQ(
        SavedView_ProposeName(c.base, [&](const std::string& n) { return c.listed.count(n) != 0; }),
        c.wanted)
        << c.base;
  }
}

TEST_F(SavedViewDialogTest, SavingTheSameViewAgainProposesTheNameWithANumber) {
  const std::string base = "Ancestor Tree for " + std::string(Ind_FormatName(file_, 1, 0, 0, 1, 0));
  std::vector<std::string> proposed;
  // Each round saves under the name proposed, so the next round finds it taken: the plain name,
  // then 1, then 2.
  for (int round = 0; round < 3; ++round) {
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         EXPECT_EQ(Caption(d), "Save View As");
                         EXPECT_EQ(Text(d, kSavedViewLabel), "&Please give a name to this view:");
                         proposed.push_back(Text(d, kSavedViewCombo));
                         Press(IDOK);
                       },
                       DialogScript::Nothing});
    Command(kDialogCmdSaveAs);
    Pump();
  }
  EXPECT_EQ(proposed, (std::vector<std::string>{base, base + " 1", base + " 2"}));
  EXPECT_EQ(Names(), proposed);
  // Each saved view is shown as the current item of its view once saved.
  EXPECT_EQ(State().view, kViewKindAncestorTree);
  std::uint32_t book = 0;
  std::uint16_t slot = 0;
  ASSERT_TRUE(BookView_GetItemRef(file_, 1, &book, &slot));
  EXPECT_EQ(book, saved_);
  // Position 2 is the third view saved, so the last one saved is the one left showing.
  EXPECT_EQ(slot, Book_GetItemPos(file_, saved_, 2));
}

TEST_F(SavedViewDialogTest, AnEmptyOrUsedNameIsRefusedAndTheDialogStays) {
  Add(kBookItemStdAncTree, "Mine");
  bool still_open = false;
  DialogScript user({[&] {
                       HWND d = GetActiveWindow();
                       SetDlgItemText(d, kSavedViewCombo, "   ");
                       // Sent, not posted: the refusal comes back to this callback with the dialog
                       // still up, so the second name can be tried in the same callback.
                       SendMessage(d, WM_COMMAND, IDOK, 0);
                       // Differs from the listed "Mine" only in case, which is enough to count as
                       // used.
                       SetDlgItemText(d, kSavedViewCombo, "mine");
                       SendMessage(d, WM_COMMAND, IDOK, 0);
                       still_open = IsWindow(d) != 0;
                       Press(IDCANCEL);
                     },
                     DialogScript::Nothing});
  Command(kDialogCmdSaveAs);
  Pump();
  EXPECT_TRUE(still_open);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[0], kMsgSavedViewNoName)) << boxes_[0];
  EXPECT_TRUE(Says(boxes_[1], kMsgSavedViewNameUsed)) << boxes_[1];
  EXPECT_EQ(Names(), (std::vector<std::string>{"Mine"}));
}

TEST_F(SavedViewDialogTest, CancelTakesBackCopiesAndDeletionsAndCloseKeepsThem) {
  Add(kBookItemStdAncTree, "First");
  Add(kBookItemStdDesTree, "Second");
  // Cancel has to run first: it leaves the book with the two views the Close round starts from.
  // After Close, "Second" is gone and "Copy of First" is already there.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "Close" : "Cancel");
    std::vector<std::string> during;
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         EXPECT_EQ(Caption(d), "Open Saved View");
                         EXPECT_EQ(Text(d, kSavedViewLabel), "Select view:");
                         Select(d, "First");
                         Press(kSavedViewCopy);
                       },
                       [&] {
                         // The active window is now the naming dialog opened by Copy; the next
                         // callback is back in the list.
                         HWND d = GetActiveWindow();
                         EXPECT_EQ(Text(d, kSavedViewCombo), "Copy of First");
                         Press(IDOK);
                       },
                       [&] {
                         HWND d = GetActiveWindow();
                         Select(d, "Second");
                         Press(kSavedViewDelete);
                       },
                       [&] {
                         // Read in a callback of its own because the Delete press was only posted.
                         // Both rounds must show the same rows here, whichever way the dialog is
                         // then left.
                         during = Rows(GetActiveWindow());
                         Press(close ? IDOK : IDCANCEL);
                       },
                       DialogScript::Nothing});
    Command(kDialogCmdEdit);
    Pump();
    EXPECT_EQ(during, (std::vector<std::string>{"Copy of First", "First"}));
    if (close) {
      EXPECT_EQ(Names(), (std::vector<std::string>{"Copy of First", "First"}));
    } else {
      EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second"}));
    }
  }
}

TEST_F(SavedViewDialogTest, TheSavedViewOnScreenCannotBeDeletedAndContentsCannotBeCopied) {
  const std::uint16_t shown = Add(kBookItemStdAncTree, "Shown");
  // Inserted with kNoSlot, the item lands at the end of the book, after "Shown". The list box
  // shows the two the other way round.
  const std::uint16_t contents = Book_InsertItem(file_, saved_, kNoSlot, kBookItemContents);
  Book_SetItemName(file_, saved_, contents, "Contents");
  Book_SetItemField(file_, saved_, contents, Style_NewSet(file_, 0));
  DB_Commit(file_);
  // Puts the item on screen as its view's current one, the state in which deletion must be
  // refused.
  ASSERT_TRUE(BookView_Begin(file_, saved_, shown));
  BookView_ApplyToFrame(frame_, file_, saved_, shown);
  // Both start as the opposite of what is expected, so the test also fails if the callback never
  // runs.
  bool copy_enabled = true, open_enabled = false;
  std::vector<std::string> rows;
  DialogScript user({[&] {
                       HWND d = GetActiveWindow();
                       rows = Rows(d);
                       Select(d, "Contents");
                       copy_enabled = IsWindowEnabled(GetDlgItem(d, kSavedViewCopy)) != 0;
                       open_enabled = IsWindowEnabled(GetDlgItem(d, kSavedViewOpen)) != 0;
                       Select(d, "Shown");
                       Press(kSavedViewDelete);
                     },
                     [&] { Press(IDOK); }, DialogScript::Nothing});
  boxes_.clear();
  Command(kDialogCmdEdit);
  Pump();
  EXPECT_EQ(rows, (std::vector<std::string>{"Contents", "Shown"}));
  EXPECT_FALSE(copy_enabled);
  EXPECT_TRUE(open_enabled);
  // Two boxes, in this order: the deletion is confirmed first, and only then refused because the
  // view is on screen.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Says(boxes_[0], kMsgSavedViewDeleteAsk)) << boxes_[0];
  EXPECT_TRUE(Says(boxes_[1], kMsgSavedViewOnScreen)) << boxes_[1];
  // The dialog was left with OK, which keeps changes, so "Shown" is still here because it was not
  // deleted and not because an undo brought it back.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Shown", "Contents"}));
}

}  // namespace
