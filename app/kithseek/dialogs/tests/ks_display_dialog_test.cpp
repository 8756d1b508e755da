// The items-to-display dialogs driven as the report views run them, with their choosers: every
// control giving its setting (read back through the model's options), the data-collection and
// category choosers with what they offer and preselect, the individuals chosen in the include
// dialog, the refusals when nothing is chosen, stored chains that are damaged, and Cancel after
// chooser runs leaving the family file as it was, its pending undo step included; and the
// search's choice of individuals in the include dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kithseek/dialogs/ks_choosers.h"
#include "app/kithseek/dialogs/tests/ks_dialog_fixture.h"
#include "app/records/ind_group.h"
#include "app/shell/vlist/list_dialog.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "app/views/window/view_state.h"
#include "wrapper/string_res.h"

namespace {

class KsDisplayTest : public KsDialogTest {
 protected:
  int Display(std::uint16_t set_number, std::deque<std::function<void()>> steps) {
    DialogScript user(std::move(steps));
    return KsDlg_DisplayOptions(frame_, set_number == kKsSetReport ? report_ : journal_,
                                set_number, file_, &volumes_.t, &model_, &State().current);
  }
  // The chain under the key, as bytes.
  std::vector<std::uint8_t> Chain(StyleSet set, StyleKey key) {
    return KsDlg_ReadChain(file_, Get(set, key));
  }
  void PutChain(StyleSet set, StyleKey key, const std::vector<std::uint8_t>& bytes) {
    std::uint32_t reference = Get(set, key);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    Chain_Write(file_, &reference, bytes.data(), 0, n, n, 8, 0);
    Put(set, key, reference);
  }
  // A task the user entered, with a category.
  void Task(const char* title, const char* category) {
    KsCursor c;
    KsModel_Rebuild(&model_, 0, journal_, kKsSetJournal, &c);
    KsModel_AddTodo(&model_, kTodoTypeNoted, &c);
    ASSERT_NE(c.valid, 0u);
    KsModel_SetLineTitle(&model_, &c, title);
    KsModel_SetTodoNote(&model_, &c, category);
  }
  // In the picker: everything available moved to the chosen list, or nothing.
  static void ChooseAll() { Post(kPickerAddAll); }
  static void RemoveAll() { Post(kPickerRemoveAll); }
};

TEST_F(KsDisplayTest, EachReportControlGivesItsSetting) {
  struct Case {
    const char* what;
    int done, matches;
    bool top;
    std::uint32_t show_done, show_not_done, only_volumes, star_levels;
  } cases[] = {
      {"done only, all, top stars", kKsShowDone, kKsAllMatches, true, 1, 0, 0, 0},
      {"not done only, every star", kKsShowNotDone, kKsAllMatches, false, 0, 1, 0, 1},
      {"both, chosen collections", kKsShowBoth, kKsChosenVolumes, false, 1, 1, 1, 1},
  };
  PutChain(report_, kKsKeyVolumes, KsDlg_VolumeBytes({3}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Display(kKsSetReport,
                      {[&] {
                        HWND d = Active();
                        Click(d, c.done);
                        Click(d, c.matches);
                        if (Checked(d, kKsTopStarsOnly) != c.top) Click(d, kKsTopStarsOnly);
                        Post(IDOK);
                      }}),
              1);
    EXPECT_EQ(Get(report_, kKsKeyShowDone), c.show_done);
    EXPECT_EQ(Get(report_, kKsKeyShowNotDone), c.show_not_done);
    EXPECT_EQ(Get(report_, kKsKeyOnlyIndividuals), 0u);
    EXPECT_EQ(Get(report_, kKsKeyShownGroup), kGroupEverybody);
    EXPECT_EQ(Get(report_, kKsKeyOnlyVolumes), c.only_volumes);
    EXPECT_EQ(Get(report_, kKsKeyStarLevels), c.star_levels);
    // The model reads them as the view will.
    model_.styleSet = report_;
    model_.setNumber = kKsSetReport;
    KsModel_ReadOptions(&model_);
    EXPECT_EQ(model_.showChecked, c.show_done);
    EXPECT_EQ(model_.showUnchecked, c.show_not_done);
    EXPECT_EQ(model_.onlyVolumes, c.only_volumes);
    // Opened again, the dialog shows the same choices.
    bool same = false;
    Display(kKsSetReport, {[&] {
              HWND d = Active();
              same = Checked(d, c.done) && Checked(d, c.matches) &&
                     Checked(d, kKsTopStarsOnly) == c.top;
              Post(IDCANCEL);
            }});
    EXPECT_TRUE(same);
  }
}

TEST_F(KsDisplayTest, DataCollectionsOfferTheListedOnesOnlineFirstAndOkWritesTheChoice) {
  // Volume 2 is not listed (and is dropped from the stored choice), volume 4 has no title.
  PutChain(report_, kKsKeyVolumes, KsDlg_VolumeBytes({2, 3}));
  DB_Commit(file_);
  std::vector<std::string> offered, preselected;
  EXPECT_EQ(Display(kKsSetReport, {[&] { Post(kKsChooseVolumes); },
                                   [&] {
                                     offered = ListItems(Active(), kPickerAvailable);
                                     preselected = ListItems(Active(), kPickerChosen);
                                     ChooseAll();
                                   },
                                   [&] { Post(IDOK); },
                                   [&] {
                                     EXPECT_TRUE(Checked(Active(), kKsChosenVolumes));
                                     EXPECT_FALSE(Checked(Active(), kKsAllMatches));
                                     Post(IDOK);
                                   }}),
            1);
  EXPECT_EQ(offered, (std::vector<std::string>{String_Load(kStrKsOnlineVolume), "Volume 1",
                                               "Volume 3"}));
  EXPECT_EQ(preselected, (std::vector<std::string>{"Volume 3"}));
  // The chosen list's order: the preselected volume, then those added.
  EXPECT_EQ(Chain(report_, kKsKeyVolumes), KsDlg_VolumeBytes({3, 1001, 1}));
  EXPECT_EQ(Get(report_, kKsKeyOnlyVolumes), 1u);
  // One step for the dialog: Undo takes back the list and the settings together.
  Undo_Toggle(file_);
  EXPECT_EQ(Chain(report_, kKsKeyVolumes), KsDlg_VolumeBytes({2, 3}));
  EXPECT_EQ(Get(report_, kKsKeyOnlyVolumes), 0u);
}

TEST_F(KsDisplayTest, CancelAfterTwoChooserRunsLeavesTheFileAsItWas) {
  PutChain(report_, kKsKeyVolumes, KsDlg_VolumeBytes({3}));
  DB_Commit(file_);
  // A change of the user's own stays undoable through the dialog.
  Undo_Begin(file_, 20);
  Put(report_, 0x8c000, 7);
  const std::string disk = DiskBytes();
  const int op = Undo_GetOp(file_);
  std::vector<std::string> second_preselected;
  EXPECT_EQ(Display(kKsSetReport,
                    {[&] { Post(kKsChooseVolumes); }, [&] { ChooseAll(); }, [&] { Post(IDOK); },
                     [&] { Post(kKsChooseVolumes); },
                     [&] {
                       // The second run starts from the first run's choice.
                       second_preselected = ListItems(Active(), kPickerChosen);
                       RemoveAll();
                     },
                     [&] { Post(IDOK); }, [&] { Post(IDCANCEL); }}),
            1);  // a chooser ended with OK: the view rebuilds
  EXPECT_EQ(second_preselected.size(), 3u);
  EXPECT_TRUE(DiskBytes() == disk);
  EXPECT_EQ(Chain(report_, kKsKeyVolumes), KsDlg_VolumeBytes({3}));
  EXPECT_EQ(Get(report_, kKsKeyOnlyVolumes), 0u);
  EXPECT_EQ(Undo_GetOp(file_), op);
  ASSERT_TRUE(Undo_CanUndo(file_));
  Undo_Toggle(file_);
  EXPECT_EQ(Get(report_, 0x8c000), 0u);
}

TEST_F(KsDisplayTest, NothingChosenIsRefusedAndTheDialogStaysOpen) {
  // Collections chosen and then all removed again: OK refuses with 5119.
  bool still_open = false;
  EXPECT_EQ(Display(kKsSetReport,
                    {[&] { Post(kKsChooseVolumes); }, [&] { RemoveAll(); }, [&] { Post(IDOK); },
                     [&] { Post(IDOK); },
                     [&] {
                       still_open = Checked(Active(), kKsChosenVolumes);
                       Post(IDCANCEL);
                     }}),
            1);
  EXPECT_TRUE(still_open);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrKsNothingChosen));
  EXPECT_EQ(Get(report_, kKsKeyOnlyVolumes), 0u);
  // No data collections at all: 5121, nothing changes.
  KsVol_Clear(&volumes_.t);
  boxes_.clear();
  EXPECT_EQ(Display(kKsSetReport, {[&] { Post(kKsChooseVolumes); }, [&] { Post(IDCANCEL); }}), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrKsNoVolumes));
}

TEST_F(KsDisplayTest, IndividualsChosenInTheIncludeDialogAreWrittenByOkOnly) {
  DB_Commit(file_);
  const std::uint32_t stored_group = Get(report_, kKsKeyChosenGroup);
  // Chosen, then Cancel: the include dialog's changes are gone, and so is the group it used.
  EXPECT_EQ(Display(kKsSetReport, {[&] { Post(kKsChooseIndividuals); },
                                   [&] { Post(kIndIncAddAll); }, [&] { Post(IDOK); },
                                   [&] {
                                     EXPECT_TRUE(Checked(Active(), kKsChosenIndividuals));
                                     Post(IDCANCEL);
                                   }}),
            0);
  EXPECT_EQ(Get(report_, kKsKeyChosenGroup), stored_group);
  EXPECT_EQ(Group_NextMulti(file_, 0), 0u);
  EXPECT_FALSE(Undo_CanUndo(file_));
  EXPECT_EQ(Get(report_, kKsKeyOnlyIndividuals), 0u);
  // Chosen, then OK: the group holds everybody and the report shows it.
  EXPECT_EQ(Display(kKsSetReport, {[&] { Post(kKsChooseIndividuals); },
                                   [&] { Post(kIndIncAddAll); }, [&] { Post(IDOK); },
                                   [&] { Post(IDOK); }}),
            1);
  const std::uint32_t group = Get(report_, kKsKeyChosenGroup);
  EXPECT_TRUE(Group_IsMulti(group));
  EXPECT_EQ(Group_GetCount(file_, group), 7u);
  EXPECT_EQ(Get(report_, kKsKeyShownGroup), group);
  EXPECT_EQ(Get(report_, kKsKeyOnlyIndividuals), 1u);
  // A second run starts from that choice; taking everybody out is refused at OK.
  EXPECT_EQ(Display(kKsSetReport, {[&] { Post(kKsChooseIndividuals); },
                                   [&] { Post(kIndIncRemoveAll); }, [&] { Post(IDOK); },
                                   [&] { Post(IDOK); }, [&] { Post(IDCANCEL); }}),
            0);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), kStrKsNothingChosen));
  EXPECT_EQ(Group_GetCount(file_, group), 7u);
}

TEST_F(KsDisplayTest, CategoriesOfferEachOnceAndStaleOnesAreDropped) {
  Task("Look for the will", "Probate");
  Task("Parish register", "Church");
  Task("Banns", "church");  // the same category, whatever the case
  Task("No category", "");
  // A stored choice with a category no task has any more, and a last text without its end.
  const std::string stored = std::string("Church") + '\0' + "Gone" + '\0' + "Probate";
  PutChain(journal_, kKsKeyCategories, std::vector<std::uint8_t>(stored.begin(), stored.end()));
  DB_Commit(file_);
  std::vector<std::string> offered, preselected;
  // Without running the chooser, OK with chosen categories writes the stored chain again as far
  // as it was sound.
  EXPECT_EQ(Display(kKsSetJournal, {[&] {
                      Click(Active(), kKsChosenCategories);
                      Post(IDOK);
                    }}),
            1);
  const std::string sound = std::string("Church") + '\0' + "Gone" + '\0';
  EXPECT_EQ(Chain(journal_, kKsKeyCategories), std::vector<std::uint8_t>(sound.begin(), sound.end()));
  EXPECT_EQ(Get(journal_, kKsKeyOnlyCategories), 1u);
  EXPECT_EQ(Display(kKsSetJournal, {[&] { Post(kKsChooseCategories); },
                                    [&] {
                                      offered = ListItems(Active(), kPickerAvailable);
                                      preselected = ListItems(Active(), kPickerChosen);
                                      Post(IDOK);
                                    },
                                    [&] { Post(IDOK); }}),
            1);
  // Each category once, in text order; the stale one is not preselected.
  EXPECT_EQ(offered, (std::vector<std::string>{"Church", "Probate"}));
  EXPECT_EQ(preselected, (std::vector<std::string>{"Church"}));
  const std::string rewritten = std::string("Church") + '\0';
  EXPECT_EQ(Chain(journal_, kKsKeyCategories),
            std::vector<std::uint8_t>(rewritten.begin(), rewritten.end()));
  model_.styleSet = journal_;
  model_.setNumber = kKsSetJournal;
  KsModel_ReadOptions(&model_);
  EXPECT_TRUE(model_.filterWords);
  EXPECT_GE(StrHash_Find(&model_.words, "church"), 0);
  EXPECT_LT(StrHash_Find(&model_.words, "Gone"), 0);
}

TEST_F(KsDisplayTest, JournalControlsAndTheMissingCategories) {
  // A journal without tasks of the user's: 5120 and nothing changes.
  EXPECT_EQ(Display(kKsSetJournal, {[&] { Post(kKsChooseCategories); }, [&] { Post(IDCANCEL); }}),
            0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrKsNoCategories));
  // Chosen categories with none stored: refused.
  boxes_.clear();
  Display(kKsSetJournal, {[&] {
            Click(Active(), kKsChosenCategories);
            Post(IDOK);
          },
                          [&] { Post(IDCANCEL); }});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrKsNothingChosen));
  for (int done : {kKsShowDone, kKsShowNotDone, kKsShowBoth}) {
    SCOPED_TRACE(done);
    EXPECT_EQ(Display(kKsSetJournal, {[&] {
                        Click(Active(), done);
                        Click(Active(), kKsAllCategories);
                        Post(IDOK);
                      }}),
              1);
    EXPECT_EQ(Get(journal_, kKsKeyShowDone), done != kKsShowNotDone ? 1u : 0u);
    EXPECT_EQ(Get(journal_, kKsKeyShowNotDone), done != kKsShowDone ? 1u : 0u);
    EXPECT_EQ(Get(journal_, kKsKeyOnlyCategories), 0u);
  }
}

TEST_F(KsDisplayTest, ADamagedVolumeChainIsReadAsFarAsSound) {
  // Two whole numbers and two stray bytes.
  std::vector<std::uint8_t> bytes = KsDlg_VolumeBytes({1, 3});
  bytes.push_back(9);
  bytes.push_back(9);
  PutChain(report_, kKsKeyVolumes, bytes);
  std::vector<std::string> preselected;
  EXPECT_EQ(Display(kKsSetReport, {[&] { Post(kKsChooseVolumes); },
                                   [&] {
                                     preselected = ListItems(Active(), kPickerChosen);
                                     Post(IDCANCEL);
                                   },
                                   [&] {
                                     Click(Active(), kKsChosenVolumes);
                                     Post(IDOK);
                                   }}),
            1);
  EXPECT_EQ(preselected, (std::vector<std::string>{"Volume 1", "Volume 3"}));
  EXPECT_EQ(Chain(report_, kKsKeyVolumes), KsDlg_VolumeBytes({1, 3}));
}

TEST_F(KsDisplayTest, TheSearchLeavesTheChosenGroupInItsSettings) {
  ViewState view{};
  view.owner = &State().current;
  view.styleSet = report_;
  view.styleSetIndex = kKsSetReport;
  {
    DialogScript user({[&] { Post(kIndIncRemoveAll); }, [&] { Post(IDCANCEL); }});
    EXPECT_EQ(KsDlg_Search(frame_, &view), 0);
  }
  EXPECT_EQ(Get(report_, kKsKeyShownGroup), kGroupEverybody);
  {
    DialogScript user({[&] { Post(kIndIncAddAll); }, [&] { Post(IDOK); }});
    EXPECT_NE(KsDlg_Search(frame_, &view), 0);
  }
  const std::uint32_t group = Get(report_, kKsKeyShownGroup);
  EXPECT_TRUE(Group_IsMulti(group));
  EXPECT_EQ(group, Get(report_, kKsKeyChosenGroup));
  EXPECT_EQ(Group_GetCount(file_, group), 7u);
}

}  // namespace
