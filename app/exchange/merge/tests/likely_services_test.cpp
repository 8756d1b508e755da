// The Likely Matches dialog over a merge's own likely list in gvx's frame: the dialog library's
// window fed by the merge's services, the pairs' names and dates read from the family file, the
// OK marks landing in the list, and a pair merged through Details by the real comparison, after
// which the pair is recorded and its individual's pairs are dropped.
#include "app/exchange/merge/likely_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/match_score.h"
#include "app/exchange/merge/merge_context.h"
#include "app/familypage/mfc_services.h"
#include "app/names/stored_name.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "gvxmfc/merge/likely_matches_dlg.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr int kCompareMergeButton = 1003;

class LikelyServicesTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    FrameDoc& doc = State().current;
    file_ = doc.file;
    // Three people of the file, then the three newcomers that look like them.
    for (int round = 0; round < 2; ++round) {
      Person("Ann /Lee/", 2, 1850);
      Person("Tom /Ray/", 1, 1852);
      Person("Sue /Fox/", 2, 0);
    }
    MergeContext_Init(&context_, frame_, &doc, file_);
    MergeContext_InitLists(&context_);
    context_.appendBase = 4;
    context_.indCountBefore = 3;
    Match_InitContext(&scoring_, file_);
    for (std::uint32_t a = 1; a <= 3; ++a) {
      const MatchEntry pair{a, a + 3, 40, a == 3 ? kMatchFixedFieldDiffers : 0u};
      MatchList_Add(List(), &pair);
    }
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    Match_FreeContext(&scoring_);
    MergeContext_Free(&context_);
    FrameFixture::TearDown();
  }
  std::uint32_t Person(const char* name, int sex, int born) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file_, ind, IND_NAME, stored.bytes);
    if (born != 0) {
      Ind_SetFactDate(file_, ind, IND_DATE_0,
                      date_low(DateSet(std::uint16_t(born), 0, 0, kDateExact)), 0);
    }
    return ind;
  }
  MatchList* List() { return MergeContext_List(&context_, kMergeLikely); }
  MatchEntry At(std::uint32_t n) {
    MatchEntry e{};
    MatchList_Get(List(), n, &e);
    return e;
  }
  // Runs the merge's likely step while the user does each step to the window on top.
  int Review(std::vector<std::function<void(HWND)>> steps) {
    std::size_t next = 0;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || dialog == frame_) return;
      if (next < steps.size()) {
        steps[next++](dialog);
      } else {
        ADD_FAILURE() << "a dialog is still open when the script has run out";
        answers_.push_back(IDYES);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
    const int result = Likely_ReviewPairs(&context_, &scoring_);
    headless_set_idle_handler(nullptr);
    return result;
  }
  static CLikelyMatchesDlg* Likely(HWND dialog) {
    return dynamic_cast<CLikelyMatchesDlg*>(CWnd::FromHandlePermanent(dialog));
  }
  FamilyFile* file_ = nullptr;
  MergeContext context_;
  MatchContext scoring_;
};

TEST_F(LikelyServicesTest, TheDialogShowsTheMergesPairsAndOkMarksTheCheckedOnes) {
  std::vector<std::string> rows;
  std::string heading;
  EXPECT_EQ(Review({[&](HWND dialog) {
              CLikelyMatchesDlg* d = Likely(dialog);
              ASSERT_NE(d, nullptr);
              for (int r = 0; r < d->m_grid->GetRowCount(); ++r) {
                rows.push_back(d->m_grid->GetCellText(r, 1) + " | " + d->m_grid->GetCellText(r, 2));
              }
              char text[128] = {};
              GetDlgItemText(dialog, 1316, text, sizeof text);
              heading = text;
              d->m_grid->GetCellControl(1, 0)->SendMessage(BM_CLICK, 0, 0);
              PostMessage(dialog, WM_COMMAND, IDOK, 0);
            }}),
            1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[0].find("Ann"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("1850"), std::string::npos) << rows[0];
  EXPECT_NE(rows[2].find("* "), std::string::npos) << "conflicting facts: " << rows[2];
  EXPECT_NE(rows[2].find("<empty>"), std::string::npos) << rows[2];
  EXPECT_EQ(heading, "Individual to be Merged") << "a second file's pairs";
  EXPECT_EQ(At(0).flags & kMatchUserChoseMerge, kMatchUserChoseMerge);
  EXPECT_EQ(At(1).flags & kMatchUserChoseMerge, 0u) << "unchecked";
  EXPECT_EQ(At(2).flags & kMatchUserChoseMerge, kMatchUserChoseMerge);
  EXPECT_EQ(Ind_InUseCount(file_), 6u) << "the dialog merges nothing itself on OK";
}

TEST_F(LikelyServicesTest, DetailsMergesThroughTheComparisonAndKeepsItWhateverEndsTheDialog) {
  std::string details;
  bool box_enabled = true;
  EXPECT_EQ(Review({[&](HWND dialog) {
                      CLikelyMatchesDlg* d = Likely(dialog);
                      ASSERT_NE(d, nullptr);
                      // The grid's report of a click on the first row's Details, handled once
                      // this step has returned.
                      static GridNotify note;
                      note = GridNotify{{d->m_grid->m_hWnd, 1394, GVN_CLICKED}, 0, 3};
                      PostMessage(dialog, WM_NOTIFY, 1394, reinterpret_cast<LPARAM>(&note));
                    },
                    // The comparison of Ann and the newcomer like her: Merge.
                    [&](HWND compare) {
                      EXPECT_EQ(Likely(compare), nullptr) << "the comparison is on top";
                      PostMessage(compare, WM_COMMAND, kCompareMergeButton, 0);
                    },
                    [&](HWND dialog) {
                      CLikelyMatchesDlg* d = Likely(dialog);
                      ASSERT_NE(d, nullptr);
                      details = d->m_grid->GetCellText(0, 3);
                      BOOL enabled = TRUE;
                      d->m_grid->GetCellCheck(0, 0, &enabled);
                      box_enabled = enabled != FALSE;
                      answers_.push_back(IDYES);
                      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                    }}),
            0);
  EXPECT_EQ(details, "Merged");
  EXPECT_FALSE(box_enabled);
  EXPECT_FALSE(Ind_IsLive(file_, 4)) << "the newcomer was merged into Ann";
  EXPECT_TRUE(Ind_IsLive(file_, 1));
  EXPECT_EQ(At(0).flags & kMatchMerged, kMatchMerged)
      << "recorded although the dialog was cancelled";
  for (std::uint32_t n = 1; n < 3; ++n) {
    EXPECT_EQ(At(n).flags & kMatchUserChoseMerge, 0u) << "no OK marks after Cancel";
  }
}

// The data-entry services carry the same requests on the pair lists as the merge's own: the pairs
// counted, read and written back through the main program's table, as the program starts it.
TEST_F(LikelyServicesTest, TheDataEntryServicesAnswerThePairListRequestsAsTheMergeDoes) {
  namespace rq = mfcreq;
  const MfcServiceTable table = MfcSvc_Table();
  EXPECT_EQ(rq::MatchList_Count::Ask(table, List()), 3u);
  EXPECT_EQ(rq::MatchList_CountLive::Ask(table, List()), 3u);
  MatchEntry read{};
  EXPECT_EQ(rq::MatchList_Get::Ask(table, List(), 2, &read), 1);
  EXPECT_EQ(read.first, 3u);
  EXPECT_EQ(read.second, 6u);
  EXPECT_EQ(read.flags, kMatchFixedFieldDiffers);
  read.flags |= kMatchRejected;
  EXPECT_EQ(rq::MatchList_Set::Ask(table, List(), 2, &read), 1);
  EXPECT_EQ(At(2).flags, kMatchFixedFieldDiffers | kMatchRejected);
  MatchList_ClearAt(List(), 1);
  EXPECT_EQ(rq::MatchList_CountLive::Ask(table, List()), 2u);
  EXPECT_EQ(rq::MatchList_Get::Ask(table, List(), 1, &read), 0) << "a cleared pair is not live";
  // A position past the list reads a cleared pair.
  EXPECT_EQ(rq::MatchList_Get::Ask(table, List(), 9, &read), 0);
  EXPECT_EQ(read.first, 0u);
}

}  // namespace
