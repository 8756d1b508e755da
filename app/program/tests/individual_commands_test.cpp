// The frame's individual commands driven through the real frame, its menus and keys: F2's Index
// of Individuals cancelled and chosen (with its view's marriage options), the Facts Card's
// follow-up for each group of views, both run in their real dialogs that a scripted user answers,
// Delete Selected refused when everyone is selected and confirmed otherwise, and a view saved as a
// book item reopened by Back (the books stood in for, as they are not built yet).
#include "app/program/frame/individual_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/familypage/ind_ndx.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/accelerators.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"

namespace {

constexpr UINT kMsgViewShowInd = 2033;

// The names of individuals 1 to 5, and their surnames, which the Facts Card's caption shows.
const char* const kFamilyNames[] = {"Ann /Abel/", "Bob /Boyd/", "Cid /Cole/", "Dee /Dunn/",
                                    "Eve /Egan/"};
const char* const kFamilySurnames[] = {"Abel", "Boyd", "Cole", "Dunn", "Egan"};

// The Facts Card's button that ends it with a switch to the Family Page.
constexpr int kCardFamilyPage = 1115;

// What the books' stand-ins were asked and answer.
struct Stand {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> opened;
  int save_dialogs = 0;
} stand;

// The Down key in the Index of Individuals' name box: the next row is selected (the Index opens on
// the current individual, and lists the family in their numbers' order).
void NextRow() {
  HWND box = GetDlgItem(GetActiveWindow(), kIndNdxNameBox);
  SetFocus(box);
  SendMessage(box, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(box, WM_KEYUP, VK_DOWN, 0xC0000001);
}

class IndividualCommandsTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    App_LoadAccelerators();
  }
  void AddHooks(ShellHooks& hooks) override {
    stand = Stand{};
    // A book whose item 2 is a descendant tree (kind 5) kept in property set 99.
    hooks.commands.Book_IsBook = [](FamilyFile*, std::uint32_t book) { return book == 7; };
    hooks.commands.Book_GetItemRecord = [](FamilyFile*, std::uint32_t, std::uint16_t) {
      return std::uint32_t{99};
    };
    hooks.commands.BookItem_ViewKind = [](FamilyFile*, std::uint32_t, std::uint16_t) { return 5; };
    hooks.commands.BookView_Open = [](HWND, FamilyFile*, std::uint32_t book, std::uint16_t item) {
      stand.opened.emplace_back(book, item);
    };
    hooks.commands.Book_SaveViewDialog = [](HWND, SaveViewRequest& request) {
      ++stand.save_dialogs;
      request.result = 0;
      request.book = 7;
      request.item = 2;
    };
  }
  void Key(UINT key) {
    SetFocus(frame_);
    input_key(key, true);
    input_key(key, false);
    MSG msg;
    for (int n = 0; n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      HACCEL table = App_ActiveAccelerators();
      if (table == nullptr || !TranslateAccelerator(frame_, table, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    Pump();
  }
  void AltLeft() {
    input_key(VK_MENU, true);
    Key(VK_LEFT);
    input_key(VK_MENU, false);
    Pump();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    input_reset();
  }
  // Five people, the first two married with 3 and 4 as their children; 5 is no relative. Their
  // names sort in their numbers' order, so the Index lists them that way.
  void OpenFamily() {
    const std::string path = Path("Family.gvx");
    MakeFile(path, 5, 1);
    FamilyFile* named = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(named, nullptr);
    for (std::uint32_t id = 1; id <= 5; ++id) {
      StoredName name{};
      Name_Parse(&name, kFamilyNames[id - 1]);
      Ind_SetName(named, id, IND_NAME, name.bytes);
    }
    DB_Close(named);
    OpenFile(path);
    FamilyFile* file = State().current.file;
    const std::uint32_t mrg = Ind_GetMarriage(file, 1, 1);
    Undo_Begin(file, 0);
    Ind_AddToParents(file, 3, mrg, kParentLinkNatural, 0, 0);
    Ind_AddToParents(file, 4, mrg, kParentLinkNatural, 0, 0);
    Frame_SetSelection(frame_, 1, mrg);
  }
  bool Heard(const std::vector<HeardMessage>& heard, UINT message, LPARAM lparam = -1) {
    for (const HeardMessage& m : heard) {
      if (m.message == message && (lparam == -1 || m.lparam == lparam)) return true;
    }
    return false;
  }
};

TEST_F(IndividualCommandsTest, F2CancelledLeavesTheSelectionAndChosenShowsTheIndividualHere) {
  OpenFamily();
  ShowView(3);
  Frame_SetSelection(frame_, 2, 0);
  {
    // The Index opens on the current individual; the user moves on, then cancels.
    DialogScript user({[] {
                         NextRow();
                         DialogScript::PressCancel();
                       },
                       DialogScript::Nothing});
    Key(VK_F2);
  }
  EXPECT_EQ(State().current.current_ind, 2u) << "a cancelled pick puts the individual back";
  // Chosen in the tree: the view reloads for the individual and a place is recorded.
  Frame_SetSelection(frame_, 3, 0);
  heard_.clear();
  {
    DialogScript user({[] {
                         NextRow();
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    Key(VK_F2);
  }
  EXPECT_EQ(State().current.current_ind, 4u);
  EXPECT_EQ(State().view, 3);
  EXPECT_TRUE(Heard(heard_, kMsgViewReload));
  HistoryEntry live[kHistorySlots];
  int current = -1;
  const int count = History_Live(*State().current.history, live, &current);
  ASSERT_GT(count, 0);
  EXPECT_EQ(live[current].ind, 4u);
  // On the Family Page "go to the Family Page" is showing it here: no switch is made.
  Command(201);
  Frame_SetSelection(frame_, 2, 0);
  created_count_ = 0;
  {
    DialogScript user({[] {
                         NextRow();
                         HWND index = GetActiveWindow();
                         SendMessage(
                             index, WM_COMMAND, MAKEWPARAM(kIndNdxFamilyPage, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(index, kIndNdxFamilyPage)));
                       },
                       DialogScript::Nothing});
    Key(VK_F2);
  }
  EXPECT_EQ(created_count_, 0);
  EXPECT_EQ(State().current.current_ind, 3u);
  // The marriage views pick a marriage with the individual; only view 8 goes on without one:
  // 5 has none, so view 19 warns and keeps the Index open.
  for (const int view : {8, 19}) {
    ShowView(view);
    Frame_SetSelection(frame_, 5, 0);
    boxes_.clear();
    {
      HWND index = nullptr;
      DialogScript user({[&] {
                           index = GetActiveWindow();
                           DialogScript::PressOk();
                         },
                         // Warned, the Index stays open for another choice: the user gives up.
                         [&] {
                           if (IsWindow(index)) PostMessage(index, WM_COMMAND, IDCANCEL, 0);
                         },
                         DialogScript::Nothing});
      Key(VK_F2);
    }
    EXPECT_EQ(boxes_.size(), view == 19 ? 1u : 0u) << view;
    EXPECT_EQ(State().current.current_ind, 5u) << view;
  }
}

TEST_F(IndividualCommandsTest, TheFactsCardFollowsUpByTheGroupOfTheView) {
  OpenFamily();
  const struct {
    int view;
    std::uint32_t selected;  // the view's selection (0: the current individual)
    int answer;
    int yes_no;          // the user's answer to a question (0: none expected)
    unsigned question;   // the question asked (0: none)
    int view_after;      // the view shown afterwards
    bool shown_on_page;  // the Family Page heard 2033 for the individual
  } cases[] = {
      // The Family Page already shows a child of the current marriage: nothing more.
      {2, 3, 0, 0, 0, 2, false},
      // The companion is on the page too.
      {2, 2, 0, 0, 0, 2, false},
      // Someone not on the page: the page is told to show it.
      {2, 5, 0, 0, 0, 2, false},
      // A chart: asked, and on Yes shown in the same chart.
      {3, 4, 0, IDYES, 6701, 3, false},
      {3, 4, 0, IDNO, 6701, 3, false},
      // A facts page of the current individual: nothing more.
      {13, 0, 0, 0, 0, 13, false},
      // Any other view: asked, and on Yes the Family Page shows the individual.
      {10, 4, 0, IDYES, 6702, 2, true},
      // OK and go to the Family Page.
      {10, 4, 2, 0, 0, 2, true},
      // Cancelled: the view is told to take up the undone changes.
      {10, 4, 1, 0, 0, 10, false},
  };
  int cards = 0;
  for (const auto& c : cases) {
    const std::string label =
        std::to_string(c.view) + "/" + std::to_string(c.selected) + "/" + std::to_string(c.answer);
    Frame_SetSelection(frame_, 1, Ind_GetMarriage(State().current.file, 1, 1));
    ShowView(c.view);
    Frame_SetSelection(frame_, 1, Ind_GetMarriage(State().current.file, 1, 1));
    view_answers_[kMsgViewSelectedInd] = c.selected;
    boxes_.clear();
    if (c.yes_no != 0) answers_.push_back(c.yes_no);
    heard_.clear();
    std::uint32_t card_of = 0;
    {
      // The card ends with OK, Cancel or its Family Page button.
      const int button = c.answer == 0 ? IDOK : (c.answer == 1 ? IDCANCEL : kCardFamilyPage);
      DialogScript user(
          {[&] {
             char caption[128] = {};
             GetWindowText(GetActiveWindow(), caption, sizeof caption);
             const std::uint32_t shown = c.selected != 0 ? c.selected : 1;
             card_of =
                 std::string(caption).find(kFamilySurnames[shown - 1]) != std::string::npos ? 1 : 0;
             ++cards;
             PostMessage(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
           },
           DialogScript::Nothing});
      ASSERT_TRUE(Choose(656)) << label;
      Pump();
    }
    EXPECT_EQ(card_of, 1u) << label << ": the card names the individual";
    EXPECT_EQ(State().view, c.view_after) << label;
    if (c.question != 0) {
      ASSERT_EQ(boxes_.size(), 1u) << label;
      EXPECT_TRUE(Says(boxes_[0], c.question)) << label << ": " << boxes_[0];
    } else {
      EXPECT_TRUE(boxes_.empty()) << label << ": " << boxes_.front();
    }
    if (c.view == 3 && c.yes_no == IDYES) {
      EXPECT_EQ(State().current.current_ind, 4u) << label;
    }
    if (c.view == 2 && c.selected == 5) {
      EXPECT_TRUE(Heard(heard_, kMsgViewShowInd, 5)) << label;
    }
    if (c.view == 2 && c.selected != 5) {
      EXPECT_FALSE(Heard(heard_, kMsgViewShowInd)) << label;
    }
    if (c.shown_on_page) {
      EXPECT_TRUE(Heard(heard_, kMsgViewShowInd, 4)) << label;
    }
    if (c.answer == 1) {
      EXPECT_TRUE(Heard(heard_, kMsgViewIndChanged)) << label;
      EXPECT_TRUE(Heard(heard_, kMsgViewRebuild)) << label;
    }
    view_answers_.clear();
  }
  EXPECT_EQ(cards, static_cast<int>(std::size(cases)));
}

TEST_F(IndividualCommandsTest, DeleteSelectedIsRefusedForEveryoneAndAskedForTheRest) {
  OpenFamily();
  ShowView(3);
  FamilyFile* file = State().current.file;
  // The tree marks the individuals it shows.
  std::vector<std::uint32_t> shown;
  on_message_ = [&shown](HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message != kMsgViewMarkShown) return;
    for (std::uint32_t ind : shown) {
      Ind_SetFlag(Frame_GetFile(GlobalWnd()), ind, static_cast<unsigned>(wparam), 1);
    }
  };
  shown = {1, 2, 3, 4, 5};
  boxes_.clear();
  ASSERT_TRUE(Choose(254));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 239)) << boxes_[0];
  EXPECT_EQ(Ind_InUseCount(file), 5u);
  // Two of five: the question, No keeps them, Yes deletes them.
  shown = {3, 4};
  boxes_.clear();
  answers_ = {IDNO};
  ASSERT_TRUE(Choose(254));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 238)) << boxes_[0];
  EXPECT_EQ(Ind_InUseCount(file), 5u);
  answers_ = {IDYES};
  ASSERT_TRUE(Choose(254));
  EXPECT_EQ(Ind_InUseCount(file), 3u);
  EXPECT_FALSE(Ind_IsLive(file, 3));
  EXPECT_FALSE(Ind_IsLive(file, 4));
  EXPECT_TRUE(Ind_IsLive(file, 1));
  on_message_ = nullptr;
}

// Merge Duplicate Individuals shares its two questions with Append/Merge: they speak of the
// merge, not of appending another file, which this command does not do.
TEST_F(IndividualCommandsTest, MergeDuplicatesAsksOfTheMergeAndNotOfAppending) {
  OpenFamily();
  boxes_.clear();
  answers_ = {IDNO, IDNO};  // no backup; not now
  ASSERT_TRUE(Choose(258));
  ASSERT_EQ(boxes_.size(), 2u);
  for (const std::string& text : boxes_) {
    EXPECT_EQ(text.find("ppend"), std::string::npos) << text;
    EXPECT_NE(text.find("merge"), std::string::npos) << text;
  }
  EXPECT_EQ(Ind_InUseCount(State().current.file), 5u) << "No to the second question merges nothing";
}

TEST_F(IndividualCommandsTest, DeletingFromATreeDropsTheStoredPositionsOfItsSettings) {
  OpenFamily();
  ShowView(3);
  FamilyFile* file = State().current.file;
  // The tree's settings hold a list of moved boxes and one of placed items.
  const StyleSet set = Style_GetSet(file, View_KindToStyleSet(3));
  Undo_Begin(file, 0);
  for (const std::uint16_t kind : {std::uint16_t{2}, kBoxPosPlacedKind}) {
    BoxPosEntry unused[1] = {};
    unsigned char bytes[kBoxPosHeaderBytes] = {};
    BoxPos_Encode(BoxPosHeader{kBoxPosMagic, kind, kBoxPosVersion, 0}, unused, bytes);
    Style_SetValue(file, set, 0, 0,
                   kind == kBoxPosPlacedKind ? kStyleKeyPlacedItems : kStyleKeyStoredPositions,
                   Style_BlobNew(file, bytes, sizeof bytes), 1);
  }
  ASSERT_NE(Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions), 0u);
  on_message_ = [](HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message != kMsgViewMarkShown) return;
    for (std::uint32_t ind : {3u, 4u}) {
      Ind_SetFlag(Frame_GetFile(GlobalWnd()), ind, static_cast<unsigned>(wparam), 1);
    }
  };
  answers_ = {IDYES};
  ASSERT_TRUE(Choose(254));
  on_message_ = nullptr;
  EXPECT_FALSE(Ind_IsLive(file, 3));
  // The people they placed are gone: neither list is kept.
  EXPECT_EQ(Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions), 0u);
  EXPECT_EQ(Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems), 0u);
}

TEST_F(IndividualCommandsTest, AViewSavedAsABookItemIsReopenedByBack) {
  OpenFamily();
  ShowView(4);
  Frame_SetSelection(frame_, 2, 0);
  ASSERT_TRUE(Choose(233));
  EXPECT_EQ(stand.save_dialogs, 1);
  ASSERT_EQ(stand.opened.size(), 1u);
  EXPECT_EQ(State().view, 5);
  // Elsewhere, then Back: the book item opens again in its view.
  Frame_SetSelection(frame_, 3, 0);
  Command(201);
  EXPECT_EQ(State().view, 2);
  AltLeft();
  ASSERT_EQ(stand.opened.size(), 2u);
  EXPECT_EQ(stand.opened[1], std::make_pair(std::uint32_t{7}, std::uint16_t{2}));
  EXPECT_EQ(State().view, 5);
  EXPECT_EQ(State().current.current_ind, 2u);
}

}  // namespace
