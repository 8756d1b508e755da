// The navigation history driven through the real frame: visits to the Family Page, charts,
// facts pages and the Books window by their view commands, Back and Forward by Alt+Left and
// Alt+Right through the program's accelerators, individuals deleted and books removed under
// it, all compared after every step with a plain list of places, together with the tool bar's
// Back and Forward buttons; and the ring's own edges (twenty places, forward places dropped by a
// new visit, merging inside one chart).
#include "app/shell/history/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/program/tests/support/frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/shell/accelerators.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// The books that exist as far as the hooks and the model are concerned. Kept at file level because
// the hook functions capture nothing; books_current is the book on show, 0 for none.
std::set<std::uint32_t> live_books;
std::uint32_t books_current = 0;

// The plain model: the places in order, oldest first, and the index of the current one.
struct Model {
  // The current index is -1 exactly when the list is empty; otherwise it points into the list, and
  // everything after it can be reached by Forward.
  std::vector<HistoryEntry> list;
  int cur = -1;

  static bool names(const HistoryEntry& e) { return e.ind != 0 || e.mrg != 0; }
  // A place goes stale when its book is gone or its individual is deleted. A vanished marriage
  // alone does not make it stale.
  static bool usable(FamilyFile* file, const HistoryEntry& e) {
    const bool place = e.book == 0 || live_books.count(e.book) != 0;
    return place && (e.ind == 0 || Ind_IsLive(file, e.ind));
  }
  // Three outcomes: the same place again changes nothing; another person in the same view and book
  // overwrites the current place and keeps the forward ones; anything else cuts off the forward
  // places and appends. Kind 2 never overwrites, so 5 and 6 visited there make two places, while
  // 2, 3 and 4 in a chart leave one.
  void Push(FamilyFile* file, const HistoryEntry& e) {
    if (cur >= 0) {
      HistoryEntry& c = list[static_cast<std::size_t>(cur)];
      if (c.kind == e.kind && c.ind == e.ind && c.mrg == e.mrg && c.book == e.book) return;
      if (c.kind != 2 && c.kind == e.kind && c.book == e.book) {
        c.ind = e.ind;
        c.mrg = e.mrg;
        return;
      }
    }
    list.resize(static_cast<std::size_t>(cur + 1));
    // A place that names nobody is not worth returning to and is dropped on leaving it.
    if (cur >= 0 && !names(list.back())) {
      list.pop_back();
      --cur;
    }
    // The place being left keeps its individual but loses a marriage that no longer exists.
    if (!list.empty() && list.back().mrg != 0 && !Rec_IsMarriage(file, list.back().mrg)) {
      list.back().mrg = 0;
    }
    list.push_back(e);
    // Beyond the limit the oldest place goes, so the current index is worked out only afterwards.
    if (list.size() > kHistorySlots) list.erase(list.begin());
    cur = static_cast<int>(list.size()) - 1;
  }
  // The place Back goes to, or kind 1.
  HistoryEntry Back(FamilyFile* file) {
    if (cur <= 0) return {};
    int candidate = cur - 1;
    // The candidate lies before the erased place, so its index stays right.
    if (!names(list[static_cast<std::size_t>(cur)])) list.erase(list.begin() + cur);
    while (candidate >= 0) {
      if (usable(file, list[static_cast<std::size_t>(candidate)])) {
        cur = candidate;
        return list[static_cast<std::size_t>(cur)];
      }
      // Stale places are removed as they are met, and the search goes on with the next older one.
      list.erase(list.begin() + candidate);
      --candidate;
    }
    // Everything older has been erased by now, so the former current place, if kept, has moved to
    // index 0.
    cur = list.empty() ? -1 : 0;
    return {};
  }
  HistoryEntry Forward(FamilyFile* file) {
    if (cur < 0 || cur + 1 >= static_cast<int>(list.size())) return {};
    // Stays fixed: erasing a stale place moves the next one into the same index.
    const int candidate = cur + 1;
    while (candidate < static_cast<int>(list.size())) {
      if (usable(file, list[static_cast<std::size_t>(candidate)])) {
        cur = candidate;
        return list[static_cast<std::size_t>(cur)];
      }
      list.erase(list.begin() + candidate);
    }
    return {};
  }
  void Purge(std::uint32_t book) {
    // Runs from the end so that an erase does not shift places still to be looked at. Each removal
    // at or before the current place moves the index down: with books 7, 0 and 7, standing on the
    // last, purging 7 takes it from 2 to 0.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
      if (list[static_cast<std::size_t>(i)].book != book) continue;
      list.erase(list.begin() + i);
      if (i <= cur) --cur;
    }
    if (list.empty()) cur = -1;
    // The current place and all before it were purged, so the first remaining one becomes current.
    if (!list.empty() && cur < 0) cur = 0;
  }
  bool CanGoBack() const { return cur > 0; }
  bool CanGoForward() const { return cur >= 0 && cur + 1 < static_cast<int>(list.size()); }
};

// One text for a whole list, so a mismatch prints both histories in full. The star marks the
// current place; fields other than kind, individual, marriage and book are not compared.
std::string describe(const HistoryEntry* entries, int count, int current) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const HistoryEntry& e = entries[i];
    text += (i == current ? "*" : " ") + std::to_string(e.kind) + "/" + std::to_string(e.ind) +
            "/" + std::to_string(e.mrg) + "/" + std::to_string(e.book);
  }
  return text;
}

class HistoryTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    // This function hides the base class's one, which would not run without the call.
    FrameFixture::SetUpTestSuite();
    App_LoadAccelerators();
  }
  void AddHooks(ShellHooks& hooks) override {
    // The globals outlive a test, so books left from the one before are cleared here.
    live_books.clear();
    books_current = 0;
    Tbar_Init();
    hooks.commands.Book_Count = [](FamilyFile*) { return static_cast<int>(live_books.size()); };
    hooks.commands.Book_IsBook = [](FamilyFile*, std::uint32_t book) {
      return live_books.count(book) != 0;
    };
    hooks.commands.BookView_CurrentItem = [](FrameState&, int kind, std::uint32_t* book,
                                             std::uint16_t* item) {
      // Answers only for the Books window with a book on show; otherwise the output values are
      // left alone.
      if (kind != kViewKindBooksWindow || books_current == 0) return false;
      *book = books_current;
      *item = kHistoryNoItem;
      return true;
    };
  }
  void TearDown() override {
    FrameFixture::TearDown();
    Tbar_Shutdown();
    input_reset();
  }
  // A key with Alt held, through the program's accelerators as the main loop offers it.
  void AltKey(UINT key) {
    SetFocus(frame_);
    // Alt must go down first and up last, or the key would arrive without it. The messages wait in
    // the queue until the loop below takes them out.
    input_key(VK_MENU, true);
    input_key(key, true);
    input_key(key, false);
    input_key(VK_MENU, false);
    MSG msg;
    // The accelerator table sees each message first, and only what it does not use is dispatched.
    // The limit keeps a frame that goes on posting messages from hanging the test.
    for (int n = 0; n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      HACCEL table = App_ActiveAccelerators();
      if (table == nullptr || !TranslateAccelerator(frame_, table, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    Pump();
  }
  // The buttons' control numbers run on from first_id in the order of the record, so the position
  // found by command gives the window.
  HWND Button(int command) {
    HWND bar = State().current.tool_bar;
    const ToolbarRec* rec = Tbar_Record(bar);
    if (rec == nullptr) return nullptr;
    for (int i = 0; i < rec->count; ++i) {
      if (rec->buttons[i].command == command) return GetDlgItem(bar, rec->first_id + i);
    }
    return nullptr;
  }
  // Visits the individual in the view of the command.
  HistoryEntry Visit(int command, int kind, std::uint32_t ind) {
    FamilyFile* file = State().current.file;
    // Looked up before the command runs, so the selection and the expected entry carry the same
    // marriage.
    const std::uint32_t mrg = Ind_GetPreferredMarriage(file, ind);
    Frame_SetSelection(frame_, ind, mrg);
    Command(command);
    HistoryEntry e;
    e.kind = static_cast<std::uint16_t>(kind);
    e.ind = ind;
    e.mrg = mrg;
    if (kind == kViewKindBooksWindow) e.book = books_current;
    return e;
  }
  // A fatal check here ends only this function, so the caller has to ask for a fatal failure
  // itself. The ring's own consistency is checked before its places are read out.
  void ExpectSame(const Model& model, const std::string& step) {
    const HistoryRing* ring = State().current.history;
    ASSERT_NE(ring, nullptr) << step;
    ASSERT_TRUE(History_Check(*ring)) << step;
    HistoryEntry live[kHistorySlots];
    int current = -1;
    const int count = History_Live(*ring, live, &current);
    std::vector<HistoryEntry> expected = model.list;
    const std::string want =
        describe(expected.data(), static_cast<int>(expected.size()), model.cur);
    ASSERT_EQ(describe(live, count, current), want) << step;
    if (HWND back = Button(437)) {
      EXPECT_EQ(IsWindowEnabled(back) != 0, model.CanGoBack()) << step;
    }
    if (HWND forward = Button(436)) {
      EXPECT_EQ(IsWindowEnabled(forward) != 0, model.CanGoForward()) << step;
    }
  }
  void OpenFamilies(int people, int couples) {
    const std::string path = Path("History.gvx");
    MakeFile(path, people, couples);
    OpenFile(path);
  }
};

TEST_F(HistoryTest, RandomVisitsBacksForwardsDeletionsAndPurgedBooksFollowTheModel) {
  OpenFamilies(40, 12);
  ASSERT_NE(State().current.tool_bar, nullptr);
  ASSERT_NE(Button(437), nullptr);
  FamilyFile* file = State().current.file;
  // The Family Page is shown for individual 1 when the file opens.
  Model model;
  {
    HistoryEntry first;
    first.kind = 2;
    first.ind = State().current.current_ind;
    first.mrg = State().current.current_mrg;
    if (first.ind != 0) model.Push(file, first);
  }
  ExpectSame(model, "open");
  // The Family Page is listed three times, so it is three picks in eight. It is the view that adds
  // a place for each person, which gives Back and Forward more to do.
  const struct {
    int command;
    int kind;
  } views[] = {{201, 2}, {201, 2}, {201, 2}, {202, 3}, {204, 5}, {209, 10}, {390, 13}, {210, 40}};
  // A fixed seed repeats the same 600 steps in every run, so the step number in a failure can be
  // reached again.
  std::mt19937 random(20240611);
  std::uint32_t next_book = 1000;
  for (int step = 0; step < 600; ++step) {
    // Out of twenty, nine are visits, four Back, four Forward, two deletions and one a purged
    // book.
    const int what = static_cast<int>(random() % 20);
    std::string label = "step " + std::to_string(step) + ": ";
    if (what < 9) {
      const auto& v = views[random() % std::size(views)];
      if (v.kind == kViewKindBooksWindow) {
        // The first visit always makes a book. Numbers only rise, so a purged book's number is not
        // used again.
        if (live_books.empty() || random() % 3 == 0) live_books.insert(++next_book);
        auto it = live_books.begin();
        std::advance(it, static_cast<long>(random() % live_books.size()));
        books_current = *it;
      }
      std::uint32_t ind = 0;
      for (int tries = 0; tries < 100 && ind == 0; ++tries) {
        const std::uint32_t candidate = 1 + random() % 40;
        if (Ind_IsLive(file, candidate)) ind = candidate;
      }
      ASSERT_NE(ind, 0u);
      label += "visit " + std::to_string(v.kind) + "/" + std::to_string(ind);
      // The visit is an argument and so runs first; the model then judges marriages by the file as
      // the frame left it.
      model.Push(file, Visit(v.command, v.kind, ind));
    } else if (what < 13) {
      label += "Back";
      const HistoryEntry want = model.Back(file);
      AltKey(VK_LEFT);
      // With nowhere to go there is no target to check, but the lists are still compared below.
      if (want.kind != kHistoryNoPlace) {
        EXPECT_EQ(State().view, want.kind) << label;
        EXPECT_EQ(State().current.current_ind, want.ind) << label;
      }
    } else if (what < 17) {
      label += "Forward";
      const HistoryEntry want = model.Forward(file);
      AltKey(VK_RIGHT);
      if (want.kind != kHistoryNoPlace) {
        EXPECT_EQ(State().view, want.kind) << label;
        EXPECT_EQ(State().current.current_ind, want.ind) << label;
      }
    } else if (what < 19) {
      // Someone other than the one shown is deleted, with the repair of the families.
      const std::uint32_t victim = 1 + random() % 40;
      // The limit of twelve leaves at least eleven people alive, so the visits keep finding
      // somebody.
      if (victim == State().current.current_ind || !Ind_IsLive(file, victim) ||
          Ind_InUseCount(file) < 12) {
        continue;
      }
      label += "delete " + std::to_string(victim);
      Undo_Begin(file, 54);
      // Old marks have to go first, since the deletion takes everyone who carries the flag, not
      // just the victim.
      Ind_ClearAllMarks(file);
      Ind_SetFlag(file, victim, IND_TEMP_1, 1);
      // The model is not told: places of deleted people stay in both lists until Back or Forward
      // runs into them.
      Ind_DeleteFlagged(file, nullptr, IND_TEMP_1);
    } else {
      if (live_books.empty()) continue;
      const std::uint32_t book = *live_books.begin();
      label += "purge book " + std::to_string(book);
      live_books.erase(book);
      History_PurgeBook(frame_, book);
      model.Purge(book);
    }
    ExpectSame(model, label);
    if (HasFatalFailure()) return;
  }
}

TEST_F(HistoryTest, TwentyPlacesAreKeptAndANewVisitDropsTheForwardOnes) {
  OpenFamilies(30, 0);
  Model model;
  // This entry for individual 1 falls out again as the oldest, so it has no part in the comparison
  // after the visits.
  model.Push(State().current.file, {2, 1, 0, 0, kHistoryNoItem, 0});
  // 25 people on the Family Page: the last twenty stay, and Back can be pressed 19 times.
  for (std::uint32_t ind = 2; ind <= 25; ++ind) {
    model.Push(State().current.file, Visit(201, 2, ind));
  }
  ExpectSame(model, "visits");
  int backs = 0;
  while (History_CanGoBack(&State().current)) {
    AltKey(VK_LEFT);
    ++backs;
    // Ends the loop if Back never runs out.
    ASSERT_LE(backs, 25);
  }
  // Twenty places allow nineteen steps, from individual 25 down to 6.
  EXPECT_EQ(backs, 19);
  EXPECT_EQ(State().current.current_ind, 6u);
  // Back at the oldest place changes nothing.
  AltKey(VK_LEFT);
  EXPECT_EQ(State().current.current_ind, 6u);
  AltKey(VK_RIGHT);
  AltKey(VK_RIGHT);
  EXPECT_EQ(State().current.current_ind, 8u);
  // A new place drops the forward ones: Forward is greyed.
  Visit(201, 2, 30);
  EXPECT_FALSE(History_CanGoForward(&State().current));
  HistoryEntry live[kHistorySlots];
  int current = -1;
  // Individuals 6, 7, 8 and the new 30 remain, with the last one current at index 3.
  EXPECT_EQ(History_Live(*State().current.history, live, &current), 4);
  EXPECT_EQ(current, 3);
  if (HWND forward = Button(436)) {
    EXPECT_FALSE(IsWindowEnabled(forward));
  }
}

TEST_F(HistoryTest, MovingInsideOneChartReplacesThePlaceWhileTheFamilyPageAddsOne) {
  OpenFamilies(10, 0);
  // A new file opens on the Family Page without a current individual: no place yet.
  ASSERT_EQ(State().current.history->count, 0);
  Visit(202, 3, 2);
  Visit(202, 3, 3);
  Visit(202, 3, 4);
  HistoryEntry live[kHistorySlots];
  int current = -1;
  int count = History_Live(*State().current.history, live, &current);
  ASSERT_EQ(count, 1) << describe(live, count, current);
  EXPECT_EQ(live[0].kind, 3);
  EXPECT_EQ(live[0].ind, 4u);
  Visit(201, 2, 5);
  Visit(201, 2, 6);
  count = History_Live(*State().current.history, live, &current);
  // The chart counts once, then come individuals 5 and 6.
  EXPECT_EQ(count, 3) << describe(live, count, current);
  // Back from the Family Page returns to the chart with the last individual it showed.
  AltKey(VK_LEFT);
  AltKey(VK_LEFT);
  EXPECT_EQ(State().view, 3);
  EXPECT_EQ(State().current.current_ind, 4u);
}

}  // namespace
