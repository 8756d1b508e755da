// Searches of an archive CD in the real viewer with its panes: the advanced search opened by the
// Search button (the form the field count chooses, remembered fields and texts, its refusals),
// the search it sets up run under the progress display, hit mode and the hit bar, the four hit
// buttons, Clear Search, the messages of a search without hits, a navigation request's search at
// CD opening, and the hits on the record image page.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/dialogs/adv_search.h"
#include "app/kithseekcd/dialogs/search_expert.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_hits.h"
#include "app/kithseekcd/engine/srch_entry.h"
#include "app/kithseekcd/panes/tests/image_support.h"
#include "app/kithseekcd/panes/tests/support/search_cd.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/shell/progress/stepped_progress.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/usage/usage.h"
#include "platform/win/combo_box.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include "wrapper/ini.h"
#include "wrapper/wait_box.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/progress_cancel.h"

namespace {

constexpr int kSearchEntryTab = 6;
constexpr int kSearchVolumeTab = 5;

class SearchRunTest : public ImagePageTest {
 protected:
  void SetUp() override {
    ImagePageTest::SetUp();
    Ini_PutSection("ADVSRCH", "");
  }
  void TearDown() override {
    Ini_PutSection("ADVSRCH", "");
    ImagePageTest::TearDown();
  }

  // The search CD (support/search_cd.h) in drive D:.
  void SearchCdInDrive(int fields, int record_style = 1) {
    const std::string folder = scratch_ / ("search" + std::to_string(++cds_));
    std::string error;
    ASSERT_TRUE(SearchCd_Write(folder, fields, record_style, &numbers_, &error)) << error;
    Insert(folder);
  }
  // The entry number of person k in the entry index.
  std::int32_t Entry(int k) const { return numbers_[kSearchCdEntryField][k]; }

  // The viewer on the CD, the tab shown. The CD watch's timer is stopped: on the manual clock a
  // live timer would keep the dialogs' loops from ever waiting for the user.
  void Open(int tab) {
    Create();
    ASSERT_EQ(record_->windowMode, kKsModeArchive);
    KillTimer(record_->hwnd, 1);
    SelectTab(tab);
  }
  // The Search Expert answered: someone not in the family file (the viewer's frame has none).
  static void NotInFile() {
    PostMessage(GetActiveWindow(), WM_COMMAND, kKsExpertSecondChoice, 0);
  }
  static std::deque<std::function<void()>> ThroughExpert(std::deque<std::function<void()>> steps) {
    steps.push_front(NotInFile);
    return steps;
  }
  // The full-text Search Expert's words typed and started.
  static void FreeText(const char* words) {
    HWND dialog = GetActiveWindow();
    SetDlgItemText(dialog, kKsExpertTyped, words);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  }
  void PressSearch() {
    SendMessage(record_->hwnd, WM_COMMAND, kKsSearchButton, 0);
    Pump();
  }
  HWND List() const { return GetDlgItem(record_->hwnd, kKsIndexList); }
  std::int32_t Current() const {
    return static_cast<std::int32_t>(SendMessage(List(), kKsMsgListCurrent, 0, 0));
  }
  bool HitMode() const { return (record_->flags & kKsFlagHitMode) != 0; }
  bool BarShown() const { return IsWindowVisible(GetDlgItem(record_->hwnd, kKsNextHit)) != 0; }
  void Hit(int button) {
    SendMessage(record_->hwnd, WM_COMMAND, static_cast<WPARAM>(button), 0);
    Pump();
  }
  // A dialog step: types the texts into the rows' edits (null leaves a row) and presses Start.
  static std::function<void()> Type(std::vector<const char*> texts) {
    return [texts] {
      HWND dialog = GetActiveWindow();
      for (std::size_t r = 0; r < texts.size(); ++r) {
        if (texts[r] != nullptr) SetDlgItemText(dialog, kAdvSrchFirstEdit + 2 * int(r), texts[r]);
      }
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    };
  }
  static std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  bool Said(std::size_t k, unsigned id) const {
    return k < boxes_.size() && boxes_[k].text == String_Load(id);
  }

  std::vector<std::vector<std::int32_t>> numbers_;
};

TEST_F(SearchRunTest, TheFieldCountChoosesTheFormAndItsRows) {
  struct Case {
    int fields;
    bool drop_down;
    int rows;
  } cases[] = {{6, true, 5}, {5, false, 5}, {2, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    SearchCdInDrive(c.fields);
    Open(kSearchEntryTab);
    std::vector<bool> shown;
    std::vector<std::string> labels;
    bool combos = false;
    std::string title;
    {
      DialogScript script(ThroughExpert({[&] {
        HWND dialog = GetActiveWindow();
        title = Text(dialog, kAdvSrchCdTitle);
        char kind[32] = {};
        GetClassName(GetDlgItem(dialog, kAdvSrchFirstLabel + 2), kind, sizeof kind);
        combos = strcasecmp(kind, "ComboBox") == 0;
        for (int r = 0; r < kAdvSrchRows; ++r) {
          shown.push_back(IsWindowVisible(GetDlgItem(dialog, kAdvSrchFirstEdit + 2 * r)) != 0);
          labels.push_back(Text(dialog, kAdvSrchFirstLabel + 2 * r));
        }
        DialogScript::PressCancel();
      }}));
      PressSearch();
    }
    EXPECT_EQ(combos, c.drop_down);
    for (int r = 0; r < kAdvSrchRows; ++r) EXPECT_EQ(shown[r], r < c.rows) << r;
    EXPECT_EQ(labels[0], "Surname");
    if (!c.drop_down) {
      EXPECT_EQ(labels[1], "State");
    }
    EXPECT_EQ(title, "Census") << "the CD's title as the viewer shows it";
    EXPECT_FALSE(HitMode()) << "Cancel runs no search";
    Destroy();
  }
}

TEST_F(SearchRunTest, TheDropDownFormShowsTheRememberedFieldsAndTexts) {
  SearchCdInDrive(6);
  Open(kSearchEntryTab);
  // Row 2 last searched Born (descriptor 4) for 1850; rows 1 and 3 both searched Number.
  Ini_PutLong("ADVSRCH", "BDBSRCHFIELDTYPE1", 0x80014);
  Ini_PutString("ADVSRCH", "BDBSRCHFIELD1", "17");
  Ini_PutLong("ADVSRCH", "BDBSRCHFIELDTYPE2", 0x60008);
  Ini_PutString("ADVSRCH", "BDBSRCHFIELD2", "1850");
  Ini_PutLong("ADVSRCH", "BDBSRCHFIELDTYPE3", 0x80014);
  // A damaged row: a type no field has.
  Ini_PutLong("ADVSRCH", "BDBSRCHFIELDTYPE4", 0x7777);
  Ini_PutString("ADVSRCH", "BDBSRCHFIELD4", "junk");
  std::vector<int> selected;
  std::vector<std::string> texts;
  {
    DialogScript script(ThroughExpert({[&] {
      HWND dialog = GetActiveWindow();
      for (int r = 1; r < kAdvSrchRows; ++r) {
        selected.push_back(static_cast<int>(
            SendDlgItemMessage(dialog, kAdvSrchFirstLabel + 2 * r, CB_GETCURSEL, 0, 0)));
      }
      for (int r = 0; r < kAdvSrchRows; ++r) texts.push_back(Text(dialog, kAdvSrchFirstEdit + 2 * r));
      DialogScript::PressCancel();
    }}));
    PressSearch();
  }
  // Combo entries are descriptors 1 to 5 (Number 1, Code 2, Born 3). Row 1 took Number from
  // place 2, pushing State and Code back; row 2 took Born from place 4; row 3 names Number again;
  // the damaged row 4 keeps the Code that was pushed into its place.
  EXPECT_EQ(selected, (std::vector<int>{1, 3, 1, 2})) << "rows 1-4";
  EXPECT_EQ(texts, (std::vector<std::string>{"", "17", "1850", "17", ""}));
}

TEST_F(SearchRunTest, StartSearchRefusesWhatCannotBeSearchedAndKeepsTheDialogOpen) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  HWND focus = nullptr;
  std::vector<std::string> after;
  {
    DialogScript script(ThroughExpert({Type({"", "", "", "", ""}),
                         [&] {
                           // Still open after 10459; now a refused character in row 3.
                           Type({"  Smith   ", "ny", "", "4$2", nullptr})();
                         },
                         [&] {
                           HWND dialog = GetActiveWindow();
                           focus = GetFocus();
                           for (int r = 0; r < 3; ++r) {
                             after.push_back(Text(dialog, kAdvSrchFirstEdit + 2 * r));
                           }
                           EXPECT_EQ(GetDlgItem(dialog, kAdvSrchFirstEdit + 6), focus);
                           DialogScript::PressCancel();
                         }}));
    PressSearch();
  }
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Said(0, kAdvSrchAllEmpty));
  EXPECT_TRUE(Said(1, kSrchFiveDigitsChar));
  EXPECT_EQ(after, (std::vector<std::string>{"Smith", "NY", ""})) << "the rows before it normalised";
  EXPECT_EQ(Ini_GetLong("ADVSRCH", "BDBSRCHFIELDTYPE0", -1), -1) << "nothing remembered";
  EXPECT_FALSE(HitMode());
}

TEST_F(SearchRunTest, StartSearchWithTheCdTakenOutLeavesTheQueryAlone) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  ASSERT_EQ(AdvSearch_SetRowText(record_->db, 1, "PA"), kAdbOk);
  {
    DialogScript script(ThroughExpert({[&] {
                           drive_->Eject();
                           Type({"Smith"})();
                         },
                         DialogScript::PressCancel}));
    PressSearch();
  }
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Said(0, kAdvSrchCdGone));
  EXPECT_STREQ(AdvSearch_Row(record_->db, 1)->text, "PA");
  EXPECT_STREQ(AdvSearch_Row(record_->db, 0)->text, "");
}

TEST_F(SearchRunTest, ASearchShowsItsHitsAndTheHitButtonsStepThroughThem) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  ASSERT_NE(List(), nullptr);
  const std::string log = scratch_ / "usage.log";
  usage_record_to(log.c_str());
  {
    DialogScript script(ThroughExpert({Type({" smith ", "", "", "", ""})}));
    PressSearch();
  }
  usage_record_to(nullptr);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  std::ifstream in(log);
  const std::string recorded((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(recorded.find("Search Expert"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("searching for somebody NOT in file"), std::string::npos) << recorded;
  ASSERT_TRUE(HitMode());
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(Current(), Entry(1)) << "the first hit, which starts the field";
  EXPECT_EQ(Ini_GetLong("ADVSRCH", "BDBSRCHFIELDTYPE0", -1), 0x10000);
  EXPECT_EQ(std::string(Ini_GetString("ADVSRCH", "BDBSRCHFIELD0", "")), "smith");
  EXPECT_STREQ(record_->queryTitle, "smith");
  Hit(kKsNextHit);
  EXPECT_EQ(Current(), Entry(2));
  Hit(kKsFinalHit);
  EXPECT_EQ(Current(), Entry(3));
  Hit(kKsNextHit);
  EXPECT_EQ(Current(), Entry(3)) << "no hit after the last";
  Hit(kKsPreviousHit);
  EXPECT_EQ(Current(), Entry(2));
  Hit(kKsFirstHit);
  EXPECT_EQ(Current(), Entry(1));
  EXPECT_EQ(Progress_IsActive(), 0);

  // Clear Search leaves hit mode and hides the bar; the list stays where it is.
  Hit(kKsCmdClearSearch);
  EXPECT_FALSE(HitMode());
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(Current(), Entry(1));
  EXPECT_EQ(AdbQuery_State(record_->db), kAdbQueryBegun) << "a fresh query";

  // Message 2072 runs the current query again for the tab.
  ASSERT_TRUE(SrchEntry_SetRowText(record_.get(), 0, "Smith"));
  EXPECT_EQ(SendMessage(record_->hwnd, kKsMsgRerunQuery, 0, 0), 1);
  Pump();
  EXPECT_TRUE(HitMode());
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(Current(), Entry(1));
}

TEST_F(SearchRunTest, ASearchFromTheVolumeTabShowsItsFirstHitOnTheEntryTab) {
  SearchCdInDrive(5);
  Open(kSearchVolumeTab);
  {
    DialogScript script(ThroughExpert({Type({"", "", "", "", "1880"})}));
    PressSearch();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  EXPECT_EQ(record_->curTab, record_->tabOfIndirect);
  EXPECT_TRUE(HitMode());
  EXPECT_EQ(record_->indirectPos2, Entry(3));
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(Current(), Entry(3));
}

TEST_F(SearchRunTest, ASearchWithoutHitsSaysSoAndRetryOffersTheQuestionAgain) {
  // Elsewhere the advanced search form comes back; on a full-text CD (record style 3) the Search
  // Expert asks for the words and comes back itself.
  struct Case {
    int record_style;
    unsigned said;
    bool free_text;
  } cases[] = {{1, kKsStringNoHits, false}, {3, kKsStringNoHitsRecords, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record_style);
    SearchCdInDrive(5, c.record_style);
    Open(kSearchEntryTab);
    const auto ask = [&](std::deque<std::function<void()>> then) {
      if (c.free_text) {
        then.push_front([] { FreeText("Zachary"); });
      } else {
        then.push_front(Type({"Zachary"}));
        then.push_front(NotInFile);
      }
      return then;
    };
    boxes_.clear();
    answers_ = {IDRETRY};
    bool offered_again = false;
    {
      DialogScript script(ask({[&] {
        HWND dialog = GetActiveWindow();
        offered_again = GetDlgItem(dialog, c.free_text ? kKsExpertTyped : kAdvSrchFirstEdit) !=
                        nullptr;
        DialogScript::PressCancel();
      }}));
      PressSearch();
    }
    EXPECT_TRUE(offered_again) << "Retry brings the question back; Cancel ends";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Said(0, c.said));
    EXPECT_EQ(boxes_[0].type & 0xF, static_cast<UINT>(MB_RETRYCANCEL));
    EXPECT_FALSE(HitMode());
    EXPECT_EQ(Progress_IsActive(), 0) << "no search left running";
    // Cancel in the message: no second offer.
    boxes_.clear();
    answers_ = {IDCANCEL};
    {
      DialogScript script(ask({}));
      PressSearch();
    }
    EXPECT_EQ(boxes_.size(), 1u);
    Destroy();
  }
}

TEST_F(SearchRunTest, AllTheArchivesAreSearchedFromAnArchiveCdOnly) {
  const auto all_archives = [] {
    PostMessage(GetActiveWindow(), WM_COMMAND, kKsExpertAllButton, 0);
  };
  // An archive CD (set B) asks for another name-index CD; Cancel leaves the viewer as it was.
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  answers_ = {IDCANCEL};
  {
    DialogScript script({all_archives});
    PressSearch();
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Said(0, kKsStringChangeCd));
  EXPECT_FALSE(HitMode());
  Destroy();
  // A name-index CD (set A): nothing at all, no form and no search (a dialog left open would
  // fail the script).
  NameCdInDrive();
  Create();
  ASSERT_EQ(record_->windowMode, kKsModeNameIndex);
  KillTimer(record_->hwnd, 1);
  boxes_.clear();
  {
    DialogScript script({all_archives});
    PressSearch();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  EXPECT_FALSE(HitMode());
}

TEST_F(SearchRunTest, ACdChangedAfterAFruitlessSearchEndsTheLoop) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  const std::string other = scratch_ / "other";
  std::string error;
  std::vector<std::vector<std::int32_t>> numbers;
  ASSERT_TRUE(SearchCd_Write(other, 5, 1, &numbers, &error)) << error;
  // While the user reads that nothing was found, another CD goes into the drive; Retry.
  answers_ = {IDRETRY};
  on_box_ = [&] { drive_->Insert(other, "OTHERCD"); };
  {
    // No second form: a dialog left open would fail the script.
    DialogScript script({NotInFile, Type({"Zachary"})});
    PressSearch();
  }
  on_box_ = nullptr;
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Said(0, kKsStringNoHits));
  EXPECT_FALSE(HitMode());
  EXPECT_EQ(Progress_IsActive(), 0);
}

TEST_F(SearchRunTest, ANavigationRequestSearchesAsTheCdOpens) {
  SearchCdInDrive(5);
  const KsNavRequest request{static_cast<std::uint16_t>(kSearchCdNumber), "Census", "Smith, Mary",
                             0, 0, 1};
  ASSERT_EQ(ArchCD_SetPosition(record_.get(), 0, &request), 1);
  Create();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(record_->curTab, record_->tabOfIndirect);
  EXPECT_TRUE(HitMode());
  EXPECT_EQ(record_->indirectPos2, Entry(3));
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(Current(), Entry(3));
  EXPECT_TRUE(BarShown());
  Destroy();

  // A full-text search that finds its name only outside the entry index: an OK box, no Retry.
  const KsNavRequest jones{static_cast<std::uint16_t>(kSearchCdNumber), "Census", "Jones", 0, 0, 1};
  ArchCD_SetPosition(record_.get(), 0, &jones);
  boxes_.clear();
  Create();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Said(0, kKsStringNoHits));
  EXPECT_EQ(boxes_[0].type & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(HitMode());
}

TEST_F(SearchRunTest, OnTheImagePageTheFinalHitIsFoundBackwardsAndEveryHitCanBeMarked) {
  ImageCdInDrive(5);
  ShowImagePage();
  ASSERT_EQ(KsDb_BeginQuery(record_->hwnd, record_->db), kAdbOk);
  ASSERT_EQ(AdvSearch_RunRow(record_->db, 0, "Folio*"), kAdbOk);
  EXPECT_EQ(KsHits_Rerun(record_.get()), 1);
  ASSERT_TRUE(HitMode());
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(0));
  Hit(kKsFinalHit);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(4));
  Hit(kKsPreviousHit);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(3));
  Hit(kKsFirstHit);
  EXPECT_EQ(ShownBlue(), ImageCd_Blue(0));

  // Select Matching Entries marks every page that is a hit.
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectMatching, 0);
  EXPECT_EQ(KsIdSet_Count(&record_->markSets[3]), 5u);
  SendMessage(record_->hwnd, WM_COMMAND, kKsCmdSelectMatching, 0);
  EXPECT_EQ(KsIdSet_Count(&record_->markSets[3]), 5u) << "marked hits are not added twice";

  Hit(kKsCmdClearSearch);
  EXPECT_FALSE(HitMode());
  EXPECT_FALSE(BarShown());
}

}  // namespace

namespace {

TEST_F(SearchRunTest, ASearchStoppedUnderWayEndsWithoutHitsOrMessage) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  WaitBoxInfo info{};
  WaitBox_InitStruct(&info, &main_);
  HWND box = WaitBox_Create(&info, main_);
  ASSERT_NE(box, nullptr);
  WaitBox_SetTimes(0, 0, 0);
  ASSERT_EQ(KsDb_BeginQuery(record_->hwnd, record_->db), kAdbOk);
  ASSERT_TRUE(SrchEntry_SetRowText(record_.get(), 0, "Smith"));
  // The progress display stops the search as it comes up: the CD has left its drive.
  drive_->Eject();
  EXPECT_EQ(KsHits_Rerun(record_.get()), 1);
  EXPECT_FALSE(HitMode());
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(boxes_.empty()) << "no message: " << boxes_.front().text;
  EXPECT_EQ(Progress_IsActive(), 0);
  EXPECT_EQ(record_->flags & kKsFlagNoTimerCheck, 0u) << "the search is over";
  WaitBox_ResetTimes();
  WaitBox_Reset();
  // The box goes before its record on this stack does.
  DestroyWindow(info.dialog);
  WaitBox_Forget(&info);
}

// The user's own Cancel in the progress box, confirmed, ends the search there: hit mode off, no
// bar, no range left open and no other message.
TEST_F(SearchRunTest, CancelInTheProgressBoxEndsTheSearchWithHitModeOff) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  ASSERT_EQ(KsDb_BeginQuery(record_->hwnd, record_->db), kAdbOk);
  ASSERT_TRUE(SrchEntry_SetRowText(record_.get(), 0, "Smith"));
  // The program's progress box, as the frame makes it.
  WaitBoxInfo info{};
  WaitBox_InitStruct(&info, &main_);
  ASSERT_NE(WaitBox_Create(&info, main_), nullptr);
  boxes_.clear();
  answers_ = {IDYES};
  {
    PendingProgressCancel cancel;
    ASSERT_TRUE(cancel.Armed());
    KsHits_Rerun(record_.get());
  }
  EXPECT_FALSE(HitMode());
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(boxes_.size(), 1u) << "the user is asked once whether to stop";
  EXPECT_EQ(Progress_IsActive(), 0);
  EXPECT_EQ(WaitBox_ActiveRanges(), 0);
  EXPECT_EQ(record_->flags & kKsFlagNoTimerCheck, 0u) << "the search is over";
  WaitBox_Reset();
  // The box goes before its record on this stack does.
  DestroyWindow(info.dialog);
  WaitBox_Forget(&info);
}

TEST_F(SearchRunTest, TheKeyLookupShortensTheTextUntilAnEntryBeginsWithIt) {
  SearchCdInDrive(5);
  Open(kSearchEntryTab);
  struct Case {
    const char* typed;
    std::int32_t entry;
    const char* left;  // the text as the lookup left it
  } cases[] = {{"Smith, Mary", Entry(3), "Smith, Mary"},
               {"Smyth", Entry(1), "Sm"},
               {"Qx", -1, ""}};
  for (const Case& c : cases) {
    char text[kKsEntryTextSize] = {};
    std::snprintf(text, sizeof text, "%s", c.typed);
    EXPECT_EQ(KsHits_FindKey(record_.get(), text, record_->idxIndirect), c.entry) << c.typed;
    EXPECT_STREQ(text, c.left) << c.typed;
  }
}

}  // namespace
