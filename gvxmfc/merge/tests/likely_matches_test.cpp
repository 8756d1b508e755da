// The Likely Matches dialog driven through its export over services that keep a small list of
// pairs, answer names and dates, record every request and answer the side-by-side comparison
// from a script: the sentence and headings, the rows, the OK text, the Details loop for each
// decision, a pair whose status changed, the OK marks and the Cancel question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "gvxmfc/merge/likely_matches_dlg.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// One answer of the comparison: the decision and the flags it hands back.
struct Answer {
  int decision;
  std::uint32_t flags;
};

// The caller's side: the pairs, the people and what the dialog asked.
struct World {
  // An index here is the position the dialog passes to the services. Writes land here too, so the
  // tests read the outcome from it.
  std::vector<LikelyPair> pairs;
  // Names and births are keyed by individual; a number without an entry answers with an empty
  // text.
  std::map<std::uint32_t, std::string> names;
  std::map<std::uint32_t, std::string> births;
  // Taken from the front, one for each comparison the dialog opens.
  std::deque<Answer> answers;
  // Seen: each comparison's (to merge, in file, mode, two-files flag), the drops, the strings
  // asked for.
  struct Compare {
    std::uint32_t to_merge, in_file;
    int mode, two_files;
  };
  std::vector<Compare> compares;
  std::vector<std::uint32_t> dropped_individuals;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dropped_pairs;
  std::vector<std::uint32_t> strings;
  // Counts each store into the list, so a test can tell that nothing more was written than it
  // expects.
  int writes = 0;
};
// Global because the services are plain functions with no state of their own. make_pairs replaces
// it whole, so a test must adjust pairs or script answers after that call.
World world;

// Markers the caller's words are checked against.
FamilyFile* const kFile = reinterpret_cast<FamilyFile*>(0x1000);
// These addresses are compared and never followed; each differs from the others, so a mixed-up
// argument fails a check.
void* const kContext = reinterpret_cast<void*>(0x2000);
void* const kBuffer = reinterpret_cast<void*>(0x3000);
void* const kState = reinterpret_cast<void*>(0x4000);
MatchList* const kList = reinterpret_cast<MatchList*>(0x5000);

// Either number being zero makes the entry a cleared one, which the dialog gives no row.
bool live(const LikelyPair& p) { return p.in_file != 0 && p.to_merge != 0; }

std::intptr_t read_service(std::int32_t code, const MfcArgs* a) {
  // Static so that the pointer handed back outlives the call. Names and dates share it, so each
  // answer replaces the last one and the dialog must copy what it wants to keep.
  static std::string text;
  using namespace mfcreq;
  switch (code) {
    case Ind_FormatName::code:
      return Ind_FormatName::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::int32_t aka,
                                          std::int32_t format, std::int32_t placeholder) {
        EXPECT_EQ(f, kFile);
        EXPECT_EQ(aka, 0);
        EXPECT_EQ(format, 1);
        EXPECT_EQ(placeholder, 1);
        // The lookup adds an empty name for an unknown individual instead of failing.
        text = world.names[ind];
        return text.c_str();
      });
    case Ind_GetFactText::code:
      return Ind_GetFactText::Answer(a, [](FamilyFile*, std::uint32_t ind, std::int32_t field) {
        EXPECT_EQ(field, 8) << "the birth date";
        text = world.births[ind];
        return text.c_str();
      });
    case String_Load::code:
      return String_Load::Answer(a, [](std::uint32_t id) {
        // Records the number asked for, so a test can check which string the question came from
        // and how often it was loaded.
        world.strings.push_back(id);
        return "Stop reviewing the likely matches?";
      });
    default:
      // A request the dialog is not expected to make through this service fails the test instead
      // of passing quietly as 0.
      ADD_FAILURE() << "read request " << code;
      return 0;
  }
}

std::intptr_t write_service(std::int32_t code, const MfcArgs* a) {
  EXPECT_EQ(code, mfcreq::MatchList_Get::code);
  return mfcreq::MatchList_Get::Answer(a, [](MatchList* list, std::uint32_t n, void* out) {
    EXPECT_EQ(list, kList);
    // A position past the end yields a zeroed pair, which counts as cleared. The pair is copied
    // out in either case; only the answer of 1 or 0 tells whether it is live.
    const LikelyPair pair = n < world.pairs.size() ? world.pairs[n] : LikelyPair{};
    *static_cast<LikelyPair*>(out) = pair;
    return live(pair) ? 1 : 0;
  });
}

std::intptr_t edit_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case MatchList_Set::code:
      return MatchList_Set::Answer(a, [](MatchList*, std::uint32_t n, const void* entry) {
        // Counted before the range check, so a write to a position outside the list shows up in
        // the count as well.
        ++world.writes;
        if (n < world.pairs.size()) world.pairs[n] = *static_cast<const LikelyPair*>(entry);
        return 1;
      });
    case Merge_ServiceDropIndividual::code:
      return Merge_ServiceDropIndividual::Answer(a, [](void* c, std::uint32_t ind, void* b) {
        EXPECT_EQ(c, kContext);
        EXPECT_EQ(b, kBuffer);
        world.dropped_individuals.push_back(ind);
        return 1;
      });
    case Merge_ServiceDropPair::code:
      return Merge_ServiceDropPair::Answer(a, [](void* c, std::uint32_t x, std::uint32_t y) {
        EXPECT_EQ(c, kContext);
        // Kept in the order received, which the dialog gives as the individual to merge first and
        // the one in the file second.
        world.dropped_pairs.emplace_back(x, y);
        return 1;
      });
    default:
      ADD_FAILURE() << "edit request " << code;
      return 0;
  }
}

std::intptr_t navigate_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case MatchList_Count::code:
      // The whole length, cleared entries included; the live count below leaves them out. Four
      // pairs with one cleared answer 4 here and 3 there.
      return MatchList_Count::Answer(a,
                                     [](MatchList*) { return std::uint32_t(world.pairs.size()); });
    case MatchList_CountLive::code:
      return MatchList_CountLive::Answer(a, [](MatchList*) {
        std::uint32_t n = 0;
        for (const LikelyPair& p : world.pairs) n += live(p) ? 1 : 0;
        return n;
      });
    default:
      ADD_FAILURE() << "navigate request " << code;
      return 0;
  }
}

std::intptr_t merge_call_service(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  EXPECT_EQ(code, MergeDlg_CompareIndividuals::code);
  return MergeDlg_CompareIndividuals::Answer(
      a, [](HWND owner, void* state, FamilyFile* file, std::uint32_t to_merge,
            std::uint32_t in_file, std::int32_t mode, std::uint32_t* flags, std::int32_t two) {
        EXPECT_TRUE(IsWindow(owner));
        EXPECT_EQ(state, kState);
        EXPECT_EQ(file, kFile);
        EXPECT_EQ(*flags, 0u) << "the result word starts cleared";
        world.compares.push_back({to_merge, in_file, mode, two});
        // With the script used up the answer is 0, which ends the Details loop, so a surplus
        // comparison fails the test without running on.
        if (world.answers.empty()) {
          ADD_FAILURE() << "a comparison the script did not expect";
          return 0;
        }
        const Answer answer = world.answers.front();
        world.answers.pop_front();
        *flags = answer.flags;
        // The high half carries nothing the dialog may read.
        return static_cast<std::int32_t>(0x70000 | answer.decision);
      });
}

// Fills in what the dialog uses and leaves the rest zero. The five service pointers go to separate
// functions, so a request sent through the wrong one is reported as unexpected.
MergeServices services(int two_files) {
  MergeServices s{};
  s.file = kFile;
  s.merge_context = kContext;
  s.merge_buffer = kBuffer;
  s.match_list = kList;
  s.two_files = two_files;
  s.merge_state = kState;
  s.MfcSvc_Read = read_service;
  s.MfcSvc_MergeCall = merge_call_service;
  s.MfcSvc_Write = write_service;
  s.MfcSvc_Edit = edit_service;
  s.MfcSvc_Navigate = navigate_service;
  return s;
}

// Pairs (in file, to merge) of people 1-2, 3-4, ... with names and births; a pair given as 0
// is a cleared entry.
void make_pairs(int count, std::vector<int> cleared = {}) {
  // Clears what an earlier case recorded, so counts and lists start from nothing.
  world = World{};
  for (int i = 0; i < count; ++i) {
    // Entry 1 gets a = 3: individual 3 is in the file and 4 is to be merged into it.
    const auto a = static_cast<std::uint32_t>(2 * i + 1);
    LikelyPair pair{a, a + 1, 0, 0};
    for (int c : cleared) {
      // One zero is enough to clear the entry; to_merge keeps its number.
      if (c == i) pair.in_file = 0;
    }
    world.pairs.push_back(pair);
    world.names[a] = "Person " + std::to_string(a);
    world.names[a + 1] = "Person " + std::to_string(a + 1);
    // Only the individual in the file gets a birth year, so the one to merge shows the text for an
    // empty date.
    world.births[a] = std::to_string(1800 + i);
  }
}

// Runs the dialog over a main window with scripted steps. Message boxes are answered from
// box_answers_ and their texts recorded, so no test waits for a user.
class LikelyMatchesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 800, 600);
    SetActiveWindow(main_);
    // The answerer takes the place of the user: it notes the box's text, caption and style, then
    // returns the next scripted button.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR caption, UINT style) {
      boxes_.push_back(text);
      captions_.push_back(caption);
      styles_.push_back(style);
      // IDOK suits the plain notice. For the Cancel question it is not Yes, so a test that wants
      // the dialog closed must supply IDYES first.
      if (box_answers_.empty()) return IDOK;
      const int answer = box_answers_.front();
      box_answers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture, so it is removed before the fixture goes away.
    set_message_box_answerer(nullptr);
    WindowTest::TearDown();
  }
  // The dialog call returns only when the dialog has closed, so the steps are run from the idle
  // handler, one for each idle call. The last step is expected to close the dialog.
  int Run(int two_files, std::vector<std::function<void(CLikelyMatchesDlg*)>> steps) {
    // Shared, so that copies of the handler draw on the same queue.
    auto queue = std::make_shared<std::deque<std::function<void(CLikelyMatchesDlg*)>>>(
        steps.begin(), steps.end());
    auto left_open = std::make_shared<LeftOpenCloser>();
    headless_set_idle_handler([queue, left_open] {
      HWND active = GetActiveWindow();
      auto* dialog = dynamic_cast<CLikelyMatchesDlg*>(CWnd::FromHandlePermanent(active));
      if (queue->empty()) {
        (*left_open)("the script");
        return;
      }
      // Some other window is active: the test fails and that window is ended, so that the run does
      // not hang on it.
      if (dialog == nullptr) {
        ADD_FAILURE() << "the dialog is not the one the script answers";
        EndDialog(active, IDCANCEL);
        return;
      }
      // Taken off the queue before it runs, so an idle call made during the step cannot start the
      // same step twice.
      auto next = std::move(queue->front());
      queue->pop_front();
      next(dialog);
    });
    // Kept in the fixture because the dialog holds a pointer to it for as long as it runs.
    services_ = services(two_files);
    // The low 16 bits are the result the tests compare: 1 after OK and 0 after a confirmed Cancel.
    return MergeLikelyMatchesDialog(main_, &services_) & 0xFFFF;
  }
  static std::string Text(const CLikelyMatchesDlg* d, int id) {
    char text[512] = {};
    GetDlgItemText(d->m_hWnd, id, text, sizeof text);
    return text;
  }
  static void Press(const CLikelyMatchesDlg* d, int id) {
    // The message is handled before the call returns, so a test can check the effects on its next
    // line.
    SendDlgItemMessage(d->m_hWnd, id, BM_CLICK, 0, 0);
  }
  // A click on a cell as the grid reports it once the button is released.
  static void Click(const CLikelyMatchesDlg* d, int row, int col) {
    // The notice goes straight to the dialog, so neither the mouse position nor the grid's own hit
    // testing plays a part.
    GridNotify note{{d->m_grid->m_hWnd, 1394, GVN_CLICKED}, row, col};
    SendMessage(d->m_hWnd, WM_NOTIFY, 1394, reinterpret_cast<LPARAM>(&note));
  }
  // The user's click on a row's check box, through the box the grid hosts.
  static void Toggle(const CLikelyMatchesDlg* d, int row) {
    CWnd* box = d->m_grid->GetCellControl(row, 0);
    // Leaves this helper only; the calling step carries on after the failure.
    ASSERT_NE(box, nullptr);
    box->SendMessage(BM_CLICK, 0, 0);
  }
  static bool Checked(const CLikelyMatchesDlg* d, int row) {
    return d->m_grid->GetCellCheck(row, 0, nullptr) != FALSE;
  }
  static bool Enabled(const CLikelyMatchesDlg* d, int row) {
    // Starts as FALSE, so a cell that reports nothing counts as disabled.
    BOOL enabled = FALSE;
    d->m_grid->GetCellCheck(row, 0, &enabled);
    return enabled != FALSE;
  }
  HWND main_ = nullptr;
  MergeServices services_{};
  // Filled together by the answerer, so the same index in boxes_, captions_ and styles_ describes
  // one box.
  std::vector<std::string> boxes_, captions_;
  std::vector<UINT> styles_;
  std::deque<int> box_answers_;
};

// The two cases vary the count and the two-files flag together: one pair with two files gives the
// singular and the merge headings, three live pairs with one file the plural and the numbered
// ones.
TEST_F(LikelyMatchesTest, TheSentenceAndHeadingsFollowThePairCountAndTheFiles) {
  struct Case {
    int pairs;
    std::vector<int> cleared;
    int two_files;
    const char* sentence;
    const char* first;
    const char* second;
  } cases[] = {
      {1,
       {},
       1,
       "The 1 individual listed below is a likely but not positive match. Indicate which you wish "
       "to merge.",
       "Individual to be Merged",
       "Individual in Your File"},
      {4,
       {1},
       0,
       "The 3 individuals listed below are likely but not positive matches. Indicate which you "
       "wish to merge.",
       "Individual 1",
       "Individual 2"},
  };
  for (const Case& c : cases) {
    make_pairs(c.pairs, c.cleared);
    Run(c.two_files, {[&](CLikelyMatchesDlg* d) {
          EXPECT_EQ(Text(d, 1314), c.sentence);
          EXPECT_EQ(Text(d, 1316), c.first);
          EXPECT_EQ(Text(d, 1317), c.second);
          // Four pairs less one cleared leave three rows.
          EXPECT_EQ(d->m_grid->GetRowCount(), c.pairs - static_cast<int>(c.cleared.size()))
              << "a cleared entry gets no row";
          EXPECT_EQ(d->m_grid->GetColumnCount(), 4);
          EXPECT_EQ(GetFocus(), GetDlgItem(d->m_hWnd, IDOK));
          // Set before the press, because the question is asked and answered while Press is still
          // running.
          box_answers_ = {IDYES};
          Press(d, IDCANCEL);
        }});
  }
}

TEST_F(LikelyMatchesTest, RowsShowBothIndividualsWithTheConflictMarkAndStartChecked) {
  // Entry 1 is cleared, so row 0 shows entry 0 and row 1 shows entry 2, with individuals 5 and 6.
  make_pairs(3, {1});
  world.pairs[2].flags = kLikelyConflicts;
  // Individual 5 is in the file and would otherwise have a year; without it that column must show
  // the empty text too.
  world.births.erase(5);
  Run(1, {[&](CLikelyMatchesDlg* d) {
        ASSERT_EQ(d->m_grid->GetRowCount(), 2);
        EXPECT_EQ(d->m_grid->GetCellText(0, 1), "   Person 2 b. <empty>");
        EXPECT_EQ(d->m_grid->GetCellText(0, 2), "   Person 1 b. 1800");
        EXPECT_EQ(d->m_grid->GetCellText(1, 1), "   * Person 6 b. <empty>")
            << "the entry after the cleared one, marked for its conflicting facts";
        EXPECT_EQ(d->m_grid->GetCellText(1, 2), "   Person 5 b. <empty>");
        EXPECT_EQ(d->m_grid->GetCellData(1, 0), 2u) << "the row keeps its entry's position";
        EXPECT_EQ(d->m_grid->GetCellText(1, 3), "Details...");
        EXPECT_EQ(d->m_grid->GetCellFont(1, 3).lfUnderline, 1);
        EXPECT_TRUE(Checked(d, 0) && Checked(d, 1) && Enabled(d, 0) && Enabled(d, 1));
        EXPECT_EQ(Text(d, IDOK), "Merge Selected and Continue");
        // Control 4 clears all the boxes and control 3, pressed further down, checks them again;
        // the OK text is expected to follow.
        Press(d, 4);
        EXPECT_FALSE(Checked(d, 0) || Checked(d, 1));
        EXPECT_EQ(Text(d, IDOK), "Continue");
        // One ticked row is enough to bring the merge wording back.
        Toggle(d, 1);
        EXPECT_TRUE(Checked(d, 1));
        EXPECT_EQ(Text(d, IDOK), "Merge Selected and Continue") << "the toggle updates it";
        Press(d, 3);
        EXPECT_TRUE(Checked(d, 0) && Checked(d, 1));
        // The name columns are not links.
        Click(d, 0, 1);
        Click(d, 1, 2);
        EXPECT_TRUE(world.compares.empty());
        box_answers_ = {IDYES};
        Press(d, IDCANCEL);
      }});
}

// Each decision of the comparison, scripted: what the row shows afterwards, what was written
// back and dropped, and where the loop went.
TEST_F(LikelyMatchesTest, TheDetailsLoopFollowsEachDecision) {
  // A case gives the row clicked and the scripted answers, then what each of the three rows must
  // show. The sizes of modes and to also fix how many comparisons are allowed.
  struct Case {
    const char* what;
    int start_row;
    std::vector<Answer> answers;
    std::vector<int> modes;         // of the comparisons made, in order
    std::vector<std::uint32_t> to;  // the individuals to merge they showed
    std::vector<std::string> details;
    std::vector<bool> checked, enabled;
  } cases[] = {
      {"merged and go on, not merged and go on, merged and stop on the last",
       0,
       {{2, kLikelyDone}, {3, 0x2}, {1, kLikelyDone}},
       {7, 7, 1},
       {2, 4, 6},
       {"Merged", "Details...", "Merged"},
       {true, false, true},
       {false, true, false}},
      {"merged and stop ends the loop at once",
       0,
       {{1, kLikelyDone}},
       {7},
       {2},
       {"Merged", "Details...", "Details..."},
       {true, true, true},
       {false, true, true}},
      {"go on from the last available pair ends the loop",
       2,
       {{2, kLikelyDone}},
       {1},
       {6},
       {"Details...", "Details...", "Merged"},
       {true, true, true},
       {true, true, false}},
      {"a cancelled comparison changes nothing",
       1,
       {{0, 0}},
       {7},
       {4},
       {"Details...", "Details...", "Details..."},
       {true, true, true},
       {true, true, true}},
      {"an unknown decision ends the loop",
       0,
       {{9, 0}},
       {7},
       {2},
       {"Details...", "Details...", "Details..."},
       {true, true, true},
       {true, true, true}},
  };
  for (const Case& c : cases) {
    make_pairs(3);
    // Set after make_pairs, which would otherwise wipe the script.
    world.answers.assign(c.answers.begin(), c.answers.end());
    Run(1, {[&](CLikelyMatchesDlg* d) {
          // One click runs the whole loop, since the comparisons are answered on the spot; the
          // rows can be checked straight afterwards. In the first case it covers rows 0, 1 and 2
          // with modes 7, 7 and 1.
          Click(d, c.start_row, 3);
          for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(d->m_grid->GetCellText(r, 3), c.details[r]) << c.what << " row " << r;
            EXPECT_EQ(Checked(d, r), c.checked[r]) << c.what << " row " << r;
            EXPECT_EQ(Enabled(d, r), c.enabled[r]) << c.what << " row " << r;
            EXPECT_EQ(d->m_grid->GetCellFont(r, 3).lfUnderline, c.details[r] == "Merged" ? 0 : 1)
                << c.what << " row " << r;
          }
          box_answers_ = {IDYES};
          Press(d, IDCANCEL);
        }});
    // Stops here on a different count, because the loop below indexes both lists.
    ASSERT_EQ(world.compares.size(), c.modes.size()) << c.what;
    for (std::size_t i = 0; i < c.modes.size(); ++i) {
      EXPECT_EQ(world.compares[i].mode, c.modes[i]) << c.what << " comparison " << i;
      EXPECT_EQ(world.compares[i].to_merge, c.to[i]) << c.what;
      // make_pairs numbers the individuals in the file one below those to merge: 4 goes with 3.
      EXPECT_EQ(world.compares[i].in_file, c.to[i] - 1) << c.what;
      EXPECT_EQ(world.compares[i].two_files, 1) << c.what;
    }
    // Every merge is written back at once and its pairs dropped, even though the dialog was
    // cancelled afterwards.
    std::vector<std::uint32_t> merged;
    for (int r = 0; r < 3; ++r) {
      // The individual in the file for row r is 2r + 1, so a merge in row 2 expects 5 to be
      // dropped.
      if (c.details[r] == "Merged") merged.push_back(static_cast<std::uint32_t>(2 * r + 1));
    }
    EXPECT_EQ(world.dropped_individuals, merged) << c.what;
    ASSERT_EQ(world.dropped_pairs.size(), merged.size()) << c.what;
    for (std::size_t i = 0; i < merged.size(); ++i) {
      // For 5 the dropped pair is (6, 5), and the line below finds its entry at (5 - 1) / 2 = 2.
      EXPECT_EQ(world.dropped_pairs[i], std::make_pair(merged[i] + 1, merged[i])) << c.what;
      EXPECT_EQ(world.pairs[(merged[i] - 1) / 2].flags, kLikelyDone) << c.what;
    }
    // One write for each merge and no more: "not merged", a cancelled comparison and the closing
    // Cancel store nothing.
    EXPECT_EQ(world.writes, static_cast<int>(merged.size())) << c.what << ": no OK marks";
  }
}

// Covers the branch that looks at the returned flags before the decision: the notice, the disabled
// box, the stored flag and the move to the next pair.
TEST_F(LikelyMatchesTest, APairWhoseStatusChangedIsToldDisabledAndSkipped) {
  make_pairs(3);
  // The first pair's status changed; the loop goes on because the decision was "go on", and
  // the next pair is merged.
  world.answers = {{3, kLikelyStatusChanged}, {1, kLikelyDone}};
  EXPECT_EQ(Run(0, {[&](CLikelyMatchesDlg* d) {
                  Click(d, 0, 3);
                  // Must hold before the box's text is read by index below.
                  ASSERT_EQ(boxes_.size(), 1u);
                  EXPECT_EQ(boxes_[0],
                            "The status of this pair has changed. They have already been "
                            "merged, or they are no longer a likely match. Please check the "
                            "Merge Report for details.");
                  EXPECT_EQ(captions_[0], "Genvora");
                  EXPECT_EQ(styles_[0] & MB_ICONMASK, UINT(MB_ICONINFORMATION));
                  EXPECT_FALSE(Checked(d, 0));
                  EXPECT_FALSE(Enabled(d, 0));
                  // The link text stays as it was: only a merge turns it into "Merged".
                  EXPECT_EQ(d->m_grid->GetCellText(0, 3), "Details...");
                  EXPECT_EQ(d->m_grid->GetCellText(1, 3), "Merged");
                  // Clicking a disabled row's Details again asks nothing: its pair is
                  // no longer available, and a merged one is done.
                  Press(d, 3);
                  EXPECT_FALSE(Checked(d, 0)) << "Select All leaves disabled boxes alone";
                  // Row 1 is merged by now, so this click must not open a third comparison; the
                  // count after the run shows it did not.
                  Click(d, 1, 3);
                  Press(d, IDOK);
                }}),
            1);
  ASSERT_EQ(world.compares.size(), 2u);
  // Individual 4 belongs to entry 1, so the loop moved on to the next row.
  EXPECT_EQ(world.compares[1].to_merge, 4u);
  EXPECT_EQ(world.pairs[0].flags, kLikelyStatusChanged) << "written back with the new flags";
  EXPECT_EQ(world.pairs[1].flags, kLikelyDone) << "merged: not marked again on OK";
  EXPECT_EQ(world.pairs[2].flags, kLikelyChoseMerge) << "checked and not done: marked";
  // Only the merged pair has its individual dropped; the one whose status changed does not.
  EXPECT_EQ(world.dropped_individuals, std::vector<std::uint32_t>{3});
}

// Starts with four checked rows and takes away two for different reasons: row 1 is unticked by the
// user and row 3 is already done.
TEST_F(LikelyMatchesTest, OkMarksOnlyCheckedPairsNotYetDone) {
  make_pairs(4);
  // The row still starts checked and enabled, so only the flag read again on OK can keep the mark
  // off.
  world.pairs[3].flags = kLikelyDone;  // merged since the list was read
  EXPECT_EQ(Run(1, {[&](CLikelyMatchesDlg* d) {
                  Toggle(d, 1);
                  Press(d, IDOK);
                }}),
            1);
  EXPECT_EQ(world.pairs[0].flags, kLikelyChoseMerge);
  // Expects no write of the mark; the flags stay as make_pairs set them.
  EXPECT_EQ(world.pairs[1].flags, 0u) << "unchecked";
  EXPECT_EQ(world.pairs[2].flags, kLikelyChoseMerge);
  EXPECT_EQ(world.pairs[3].flags, kLikelyDone);
  EXPECT_TRUE(boxes_.empty()) << "OK asks nothing";
}

// Asks twice in one run, first with No and then with Yes, after a merge through Details that must
// outlast the Cancel.
TEST_F(LikelyMatchesTest, CancelAsksAndOnlyYesCloses) {
  make_pairs(2);
  world.answers = {{1, kLikelyDone}};
  bool open_after_no = false;
  EXPECT_EQ(Run(1, {[&](CLikelyMatchesDlg* d) {
                  Click(d, 0, 3);
                  box_answers_ = {IDNO};
                  Press(d, IDCANCEL);
                  // Noted inside the step, while the window can still be asked; once Run has
                  // returned the dialog is gone.
                  open_after_no = IsWindow(d->m_hWnd) && IsWindowVisible(d->m_hWnd);
                  box_answers_ = {IDYES};
                  Press(d, IDCANCEL);
                }}),
            0);
  EXPECT_TRUE(open_after_no);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Stop reviewing the likely matches?");
  EXPECT_EQ(captions_[0], "Genvora");
  EXPECT_EQ(styles_[0] & (MB_ICONMASK | MB_TYPEMASK), UINT(MB_ICONQUESTION | MB_YESNO));
  // Two entries, because the question is loaded again on each press.
  EXPECT_EQ(world.strings, (std::vector<std::uint32_t>{93291, 93291}));
  EXPECT_EQ(world.pairs[0].flags, kLikelyDone) << "the merge through Details stays";
  EXPECT_EQ(world.pairs[1].flags, 0u) << "no OK marks after Cancel";
}

// Sends hover notices for a link, a name cell and a pair already done, and checks both the stored
// cursor and the one on screen.
TEST_F(LikelyMatchesTest, TheHandShowsOnlyOverLinksThatStillOpenTheComparison) {
  make_pairs(2);
  world.pairs[1].flags = kLikelyDone;
  // The system's own cursors are shared, so loading one again gives the same handle and the
  // handles can be compared.
  const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  Run(0, {[&](CLikelyMatchesDlg* d) {
        EXPECT_EQ(d->m_cursor, nullptr) << "none chosen at first";
        const struct {
          int row, col;
          HCURSOR cursor;
        } cases[] = {{0, 3, hand}, {0, 1, arrow}, {1, 3, arrow}, {0, 3, hand}};
        for (const auto& c : cases) {
          GridNotify note{{d->m_grid->m_hWnd, 1394, GVN_HOTTRACK}, c.row, c.col};
          SendMessage(d->m_hWnd, WM_NOTIFY, 1394, reinterpret_cast<LPARAM>(&note));
          EXPECT_EQ(d->m_cursor, c.cursor) << c.row << "," << c.col;
          EXPECT_EQ(GetCursor(), c.cursor) << "shown at once";
        }
        // Goes to the dialog's window and not to the grid, as when the pointer leaves the grid for
        // the dialog's own surface.
        SendMessage(d->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(d->m_cursor, arrow) << "the dialog itself resets it";
        box_answers_ = {IDYES};
        Press(d, IDCANCEL);
      }});
}

TEST_F(LikelyMatchesTest, HelpAsksTheCallersWindowWithTheDialogsContext) {
  make_pairs(1);
  // Registering the same name again gives the same number, so this matches the message the dialog
  // sends.
  const UINT help = RegisterWindowMessage("HelpHookMessage");
  Run(0, {[&](CLikelyMatchesDlg* d) {
        // Drops what opening the dialog logged, so that the entries checked later date from the
        // press on Help.
        message_log().Clear();
        Press(d, 9);
        box_answers_ = {IDYES};
        Press(d, IDCANCEL);
      }});
  std::vector<LPARAM> asked;
  for (const LoggedMessage& m : message_log().entries()) {
    // Keeps help messages that reached the main window, which shows that the dialog found its
    // owner.
    if (m.window == main_ && m.message == help && m.wparam == 0) asked.push_back(m.lparam);
  }
  EXPECT_EQ(asked, std::vector<LPARAM>{20200000});
}

// Sets up one merged row, one with the conflict mark and one plain row, so that a single picture
// holds all three looks.
TEST_F(LikelyMatchesTest, TheDialogRendersToPng) {
  make_pairs(3);
  world.pairs[1].flags = kLikelyConflicts;
  world.answers = {{1, kLikelyDone}};
  const auto folder = std::filesystem::path(std::getenv("GENVORA_HOME")) / "likely_png";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "likely_matches.png").string();
  Run(1, {[&](CLikelyMatchesDlg* d) {
        Click(d, 0, 3);
        // Paints what the click left invalid, so the picture shows the row as merged.
        UpdateWindow(d->m_hWnd);
        EXPECT_TRUE(window_save_png(d->m_hWnd, path.c_str()));
        box_answers_ = {IDYES};
        Press(d, IDCANCEL);
      }});
  // A rough lower bound that catches an empty or cut-off file; it does not judge what the picture
  // shows.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
