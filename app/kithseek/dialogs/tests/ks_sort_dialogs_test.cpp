// The sort and result-count dialogs driven as the report views run them: each pair of codes the
// combos offer stored as its sort word and read back by the model, Use Defaults, the journal's
// fixed second key, the result count's radios, and one undo step for every OK (offered and taken
// back by the Edit menu's Undo) and none for Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseek/dialogs/tests/ks_dialog_fixture.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/tool_bar.h"
#include "wrapper/string_res.h"

namespace {

class KsSortTest : public KsDialogTest {
 protected:
  // The Family Page takes the frame's Edit > Undo, as in gvx.
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {2}; }
  // Opens the sort dialog of the set; `act` looks at it and ends it.
  int Sort(std::uint16_t set_number, const std::function<void(HWND)>& act) {
    DialogScript user({[&] { act(Active()); }});
    return KsDlg_SortList(frame_, set_number == kKsSetReport ? report_ : journal_, set_number,
                          file_);
  }
  static void Select(HWND dialog, int combo, int index) {
    SendDlgItemMessage(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
};

TEST_F(KsSortTest, EveryPairOfReportCodesIsStoredAndShownAgain) {
  const std::uint32_t first[] = {3, 2, 1, 6};
  const std::uint32_t second[] = {7, 2, 1, 6};
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      SCOPED_TRACE(std::to_string(first[a]) + " then " + std::to_string(second[b]));
      EXPECT_EQ(Sort(kKsSetReport,
                     [&](HWND d) {
                       Select(d, kKsSortReportFirst, a);
                       Select(d, kKsSortReportSecond, b);
                       Post(IDOK);
                     }),
                1);
      const std::uint32_t word = second[b] * 64 + first[a];
      EXPECT_EQ(Get(report_, kKsKeySortReport), word);
      // Opened again, the combos show what was stored.
      std::string shown_first, shown_second;
      Sort(kKsSetReport, [&](HWND d) {
        shown_first = ComboText(d, kKsSortReportFirst);
        shown_second = ComboText(d, kKsSortReportSecond);
        Post(IDCANCEL);
      });
      EXPECT_EQ(shown_first, String_Load(first[a] == 6 ? 5159 : 5144 + first[a]));
      EXPECT_EQ(shown_second, String_Load(second[b] == 6 ? 5159 : 5144 + second[b]));
    }
  }
}

TEST_F(KsSortTest, JournalStoresItsFirstKeyWithNoSecondAndTheModelSortsByIt) {
  const std::uint32_t first[] = {3, 4, 6};
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(first[a]);
    bool second_enabled = true;
    std::string second_text;
    EXPECT_EQ(Sort(kKsSetJournal,
                   [&](HWND d) {
                     second_enabled = IsWindowEnabled(GetDlgItem(d, kKsSortJournalSecond)) != 0;
                     second_text = ComboText(d, kKsSortJournalSecond);
                     Select(d, kKsSortJournalFirst, a);
                     Post(IDOK);
                   }),
              1);
    EXPECT_FALSE(second_enabled);
    EXPECT_EQ(second_text, String_Load(5151));
    EXPECT_EQ(Get(journal_, kKsKeySortJournal), 7 * 64 + first[a]);
    // The journal's lines are sorted by task kind first, then by the chosen key, then by title.
    model_.styleSet = journal_;
    model_.setNumber = kKsSetJournal;
    KsModel_TodoSortKey(&model_);
    EXPECT_EQ(model_.sortKey & 0x3F, 57u);
    EXPECT_EQ((model_.sortKey >> 6) & 0x3F, first[a]);
  }
}

TEST_F(KsSortTest, WithoutAStoredWordTheDefaultsShowAndOkStoresThem) {
  struct Case {
    std::uint16_t set;
    int first_combo;
    std::string first, second;
    std::uint32_t stored;
  } cases[] = {
      {kKsSetReport, kKsSortReportFirst, String_Load(5147), String_Load(5159), 387},
      {kKsSetJournal, kKsSortJournalFirst, String_Load(5150), String_Load(5151), 454},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    StyleSet set = c.set == kKsSetReport ? report_ : journal_;
    const StyleKey key = c.set == kKsSetReport ? kKsKeySortReport : kKsKeySortJournal;
    Put(set, key, 0);
    std::string first, second;
    EXPECT_EQ(Sort(c.set,
                   [&](HWND d) {
                     first = ComboText(d, c.first_combo);
                     second = ComboText(d, c.first_combo + 1);
                     Post(IDOK);
                   }),
              1);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(Get(set, key), c.stored);
  }
}

TEST_F(KsSortTest, OkIsOneUndoStepAndCancelNone) {
  Put(report_, kKsKeySortReport, 2 * 64 + 1);
  DB_Commit(file_);
  // Use Defaults, then Cancel: nothing stored, nothing to undo.
  {
    std::string first, second;
    DialogScript user({[&] { Post(kKsSortDefaults); },
                       [&] {
                         first = ComboText(Active(), kKsSortReportFirst);
                         second = ComboText(Active(), kKsSortReportSecond);
                         Post(IDCANCEL);
                       }});
    EXPECT_EQ(KsDlg_SortList(frame_, report_, kKsSetReport, file_), 0);
    EXPECT_EQ(first, String_Load(5147));
    EXPECT_EQ(second, String_Load(5159));
  }
  EXPECT_EQ(Get(report_, kKsKeySortReport), 2u * 64 + 1);
  EXPECT_FALSE(Undo_CanUndo(file_));
  // Use Defaults, then OK: the defaults stored in one step that Edit > Undo takes back.
  {
    DialogScript user({[&] { Post(kKsSortDefaults); }, [&] { Post(IDOK); }});
    EXPECT_EQ(KsDlg_SortList(frame_, report_, kKsSetReport, file_), 1);
  }
  EXPECT_EQ(Get(report_, kKsKeySortReport), 387u);
  EXPECT_TRUE(Undo_CanUndo(file_));
  // The step has no name of its own: the Edit menu offers it as plain Undo, then Redo.
  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, kCmdEditUndo), "E");
  EXPECT_EQ(FrameFixture::ItemText(edit, kCmdEditUndo), String_Load(kStringUndo));
  ASSERT_TRUE(Choose(kCmdEditUndo));
  Pump();
  EXPECT_EQ(Get(report_, kKsKeySortReport), 2u * 64 + 1);
  edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, kCmdEditUndo), "E");
  EXPECT_EQ(FrameFixture::ItemText(edit, kCmdEditUndo), String_Load(kStringRedo));
  ASSERT_TRUE(Choose(kCmdEditUndo));
  Pump();
  EXPECT_EQ(Get(report_, kKsKeySortReport), 387u);
  ASSERT_TRUE(Choose(kCmdEditUndo));
  Pump();
  EXPECT_EQ(Get(report_, kKsKeySortReport), 2u * 64 + 1);
  // OK without a change is a step too: the word is stored as shown.
  {
    DialogScript user({[&] { Post(IDOK); }});
    EXPECT_EQ(KsDlg_SortList(frame_, report_, kKsSetReport, file_), 1);
  }
  EXPECT_TRUE(Undo_CanUndo(file_));
  EXPECT_EQ(Get(report_, kKsKeySortReport), 2u * 64 + 1);
}

TEST_F(KsSortTest, AStoredCodeOutsideTheListsStoresTheDefaultCode) {
  // Code 5 for the first key and 4 for the second: no dialog writes them.
  Put(report_, kKsKeySortReport, 4 * 64 + 5);
  std::string first;
  EXPECT_EQ(Sort(kKsSetReport,
                 [&](HWND d) {
                   first = ComboText(d, kKsSortReportFirst);
                   Post(IDOK);
                 }),
            1);
  EXPECT_EQ(first, "");
  EXPECT_EQ(Get(report_, kKsKeySortReport), 387u);
}

TEST_F(KsSortTest, ResultCountRadiosFollowAndStoreTheValue) {
  struct Case {
    std::uint32_t stored;
    int shown, click;
    std::uint32_t after;
  } cases[] = {
      {0, kKsResultsTopOnly, 0, 0},
      {1, kKsResultsAll, 0, 1},
      {5, kKsResultsAll, 0, 1},  // any other value reads as every level, and is stored as 1
      {1, kKsResultsAll, kKsResultsTopOnly, 0},
      {0, kKsResultsTopOnly, kKsResultsAll, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " click " + std::to_string(c.click));
    Put(report_, kKsKeyStarLevels, c.stored);
    DB_Commit(file_);
    int shown = 0;
    {
      DialogScript user({[&] {
        HWND d = Active();
        shown = Checked(d, kKsResultsTopOnly) ? kKsResultsTopOnly
                : Checked(d, kKsResultsAll)   ? kKsResultsAll
                                              : 0;
        if (c.click != 0) Click(d, c.click);
        Post(IDOK);
      }});
      EXPECT_EQ(KsDlg_NumResults(frame_, report_, kKsSetReport, file_), 1);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Get(report_, kKsKeyStarLevels), c.after);
    EXPECT_TRUE(Undo_CanUndo(file_));
    // Cancel stores nothing.
    Put(report_, kKsKeyStarLevels, c.stored);
    DB_Commit(file_);
    {
      DialogScript user({[&] {
        Click(Active(), c.shown == kKsResultsAll ? kKsResultsTopOnly : kKsResultsAll);
        Post(IDCANCEL);
      }});
      EXPECT_EQ(KsDlg_NumResults(frame_, report_, kKsSetReport, file_), 0);
    }
    EXPECT_EQ(Get(report_, kKsKeyStarLevels), c.stored);
    EXPECT_FALSE(Undo_CanUndo(file_));
  }
}

}  // namespace
