// The Kithseek search in the real main frame, on a family file of three generations and name-index
// CDs of two submitted trees (made by adbmake) holding some of its people, in the drive layer's
// CD drive: the matches found with their scores, clans and to-do items; bad hits from the disc,
// Cancel and a refused disc leaving the family file's bytes as they were; a set of two discs
// resumed from its pending disc.
#include "app/kithseek/search/ks_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseek/ks_estimate.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_stars_hooks.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_score.h"
#include "app/kithseek/ks_todo.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/search/ks_search_run.h"
#include "app/kithseek/search/tests/support/search_cd.h"
#include "app/kithseek/search/tests/support/search_report.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/field_codes.h"
#include "app/sources/finddlg/ind_include.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/win/message_box.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/progress_cancel.h"
#include "wrapper/wait_box.h"

namespace {

// 1 the child, 2 and 3 his parents, 4 and 5 the father's parents, 6 and 7 the mother's.
const char* const kNames[7] = {"Carl Berg", "Hans Berg", "Anna Lind", "Otto Berg",
                               "Rosa Kern", "Emil Lind", "Ida Holm"};
constexpr int kBorn[7] = {1900, 1870, 1872, 1840, 1842, 1845, 1846};

// The first submitter's tree (volume 1, record 101) holds the child and his parents; the
// second's (volume 2, record 102) the father's parents, the mother's father, a Hans Berg born
// too late to be the father, and a stranger.
std::vector<SearchCdPerson> Trees() {
  return {{"Berg", "Carl", 1, 101, 1900}, {"Berg", "Hans", 1, 101, 1870},
          {"Lind", "Anna", 1, 101, 1872}, {"Berg", "Otto", 2, 102, 1840},
          {"Kern", "Rosa", 2, 102, 1843}, {"Lind", "Emil", 2, 102, 1845},
          {"Berg", "Hans", 2, 102, 1930}, {"Quist", "Zed", 2, 102, 1850}};
}

// (individual, volume number, record) of each match.
using Found = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

class KsSearchTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    Ini_PutString("Options", "Warnings", "False");
    MakeFile(Path("search.gvx"), 0);
    OpenFile(Path("search.gvx"));
    file_ = State().current.file;
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    AddThreeGenerations(kNames);
    SearchReport_SetBirthYears(file_, kBorn);
    DB_Commit(file_);
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    server_.reset();
    drive_.reset();
    Kithseek_StopEngine();
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    ErrorClear();
  }

  std::string MakeCd(const std::string& name, const std::vector<SearchCdPerson>& people,
                     SearchCdDisc disc = {}) {
    const std::string folder = scratch_ / name;
    std::string message;
    EXPECT_TRUE(SearchCd_Make(folder, disc, people, &message)) << message;
    return folder + "/cd";
  }
  void Insert(const std::string& disc) {
    if (drive_ == nullptr) {
      drive_ = std::make_unique<TestCdDrive>(disc, "KSCD");
    } else {
      drive_->Insert(disc, "KSCD");
    }
  }
  // The local search server on the CD folder, the program's settings pointing at it.
  void Serve(const std::string& cd, std::vector<std::string> args = {}) {
    server_.reset();
    server_ = std::make_unique<SearchServer>(cd, std::move(args));
    ASSERT_GT(server_->port(), 0);
  }
  int Search(int method = kKsMethodCd) {
    return KsSearch_Execute(frame_, file_, method, 1, {1, 2, 3, 4, 5, 6, 7});
  }

  std::vector<std::uint8_t> FileBytes() {
    DB_Commit(file_);
    std::ifstream in(Path("search.gvx"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The report as the family file holds it.
  struct Report {
    std::set<Found> found;
    std::map<Found, std::uint32_t> score, clan;
    int state = -1;
    std::uint32_t pending = 0, duration = 0, size = 0, method = 0;
    std::uint32_t online_duration = 0, online_size = 0;
  };
  Report Read() {
    Report r;
    KsVolumeTable table;
    KsVol_Construct(&table);
    KsFile ks;
    KsFile_Construct(&ks);
    KsFile_Open(&ks, file_, &table, 0, kKsOpenAll);
    r.state = KsFile_HeaderState(&ks);
    if (ks.has_header) {
      r.pending = KsFile_Header32(&ks, kKsHdrPendingVolumes);
      r.duration = KsFile_MethodDuration(&ks, kKsMethodCd);
      r.size = KsFile_MethodSearchSize(&ks, kKsMethodCd);
      r.method = KsFile_SearchMethod(&ks, 0);
      r.online_duration = KsFile_MethodDuration(&ks, kKsMethodOnline);
      r.online_size = KsFile_MethodSearchSize(&ks, kKsMethodOnline);
    }
    for (std::uint32_t n = KsFile_NextMatch(&ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&ks, n)) {
      const Found f{KsFile_MatchIndividual(&ks, n), KsVol_Number(&table, KsFile_MatchVolume(&ks, n)),
                    KsFile_MatchRecord(&ks, n)};
      r.found.insert(f);
      r.score[f] = KsFile_MatchScore(&ks, n);
      r.clan[f] = KsFile_MatchClan(&ks, n);
    }
    KsFile_Close(&ks);
    KsFile_Destruct(&ks);
    KsVol_Clear(&table);
    KsVol_Destruct(&table);
    return r;
  }
  std::vector<std::string> AutomaticTodos() {
    std::vector<std::string> texts;
    TodoList todo;
    TodoList_Construct(&todo);
    TodoList_Load(&todo, file_);
    for (std::uint32_t n = 1; n <= TodoList_SlotCount(&todo); ++n) {
      if (TodoList_Type(&todo, n) == kTodoTypeAutomatic)
        texts.push_back(TodoList_GetText(&todo, n, TODO_NOTE1));
    }
    TodoList_Destroy(&todo);
    return texts;
  }

  ScratchFolder scratch_;
  std::unique_ptr<TestCdDrive> drive_;
  std::unique_ptr<SearchServer> server_;
  FamilyFile* file_ = nullptr;
};

const std::set<Found> kExpected = {{1, 3001, 101}, {2, 3001, 101}, {3, 3001, 101},
                                   {4, 3002, 102}, {5, 3002, 102}, {6, 3002, 102}};

TEST_F(KsSearchTest, TheCdSearchFindsTheRelativesWithTheirScoresClansAndToDoItems) {
  Insert(MakeCd("trees", Trees()));
  ASSERT_EQ(Search(), 1) << (boxes_.empty() ? "" : boxes_.back());
  const Report r = Read();
  // The later Hans Berg is no match of the father (the engine's birth-year window), nor the
  // stranger of anybody.
  EXPECT_EQ(r.found, kExpected);
  // An exact birth year scores 1 (five stars); Rosa's hit, a year off, takes her husband's
  // better score in their clan.
  for (const Found& f : kExpected)
    EXPECT_EQ(KsScore_Class(KsScore_FromNibble(r.score.at(f))), 5) << std::get<0>(f);
  // Both trees are clans of relatives: the family of the first, the couple of the second.
  const std::uint32_t first = r.clan.at({1, 3001, 101});
  EXPECT_NE(first, 0u);
  EXPECT_EQ(r.clan.at({2, 3001, 101}), first);
  EXPECT_EQ(r.clan.at({3, 3001, 101}), first);
  EXPECT_NE(r.clan.at({4, 3002, 102}), 0u);
  EXPECT_EQ(r.clan.at({5, 3002, 102}), r.clan.at({4, 3002, 102}));
  // The header: a CD search recorded, nothing pending, its size the individuals searched.
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.pending, 0u);
  EXPECT_EQ(r.method, static_cast<std::uint32_t>(kKsMethodCd));
  EXPECT_EQ(r.size, 7u);
  EXPECT_GE(r.duration, 1u);
  // One automatic to-do item for every five-star match, naming the person and the tree.
  const std::vector<std::string> todos = AutomaticTodos();
  EXPECT_EQ(todos.size(), 6u);
  EXPECT_EQ(std::count_if(todos.begin(), todos.end(),
                          [](const std::string& t) {
                            return t.find("Carl Berg") != std::string::npos &&
                                   t.find("Tree of the 1. submitter") != std::string::npos;
                          }),
            1);
  KsList* list = KsList_OfFile(file_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->items.size(), 6u);
  // The finished search is the file's open step, its report written in it, for Edit > Undo.
  EXPECT_TRUE(Undo_CanUndo(file_));
  EXPECT_EQ(Undo_GetOp(file_), kUndoOpKsSearch);

  // Searched again, a hit found before is stored once, and its to-do item is not repeated.
  ASSERT_EQ(Search(), 1);
  EXPECT_EQ(Read().found, kExpected);
  EXPECT_EQ(AutomaticTodos().size(), 6u);
}

TEST_F(KsSearchTest, TheSearchOfTheFramesDocumentAsksWhoAndHowLongThenTheReportReadsBack) {
  const std::string cd = MakeCd("trees", Trees());
  Serve(cd);
  // The include dialog: everybody; then the estimate, answered OK.
  {
    DialogScript user({[&] { PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncAddAll, 0); },
                       [&] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
    boxes_.clear();
    ASSERT_EQ(KsSearch_Run(frame_, &State().current, kKsMethodOnline), 1)
        << (boxes_.empty() ? "" : boxes_.back());
  }
  ASSERT_EQ(boxes_.size(), 1u);
  char duration[128] = {};
  KsFile_FormatDuration(KsFile_EstimateSeconds(7, 0, 0, kKsMethodOnline), duration,
                        sizeof duration);
  EXPECT_NE(boxes_[0].find("Searching 7 individuals will take " + std::string(duration) + ".  Do you"),
            std::string::npos)
      << boxes_[0];
  EXPECT_EQ(Read().found, kExpected);
  // The next estimate goes at the pace of this search.
  const Report r = Read();
  EXPECT_EQ(r.online_size, 7u);
  EXPECT_EQ(KsSearch_EstimateSeconds(&State().current, kKsMethodOnline),
            KsFile_EstimateSeconds(7, r.online_duration, r.online_size, kKsMethodOnline));

  // The report, rendered by famtool from a copy of the file and read back by poppler.
  DB_Commit(file_);
  const std::string text = SearchReport_RenderedText(Path("search.gvx"), dir_.string());
  for (const char* expected : {"Carl Berg", "Otto Berg", "Record 101", "Record 102"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  // Cancel at the estimate searches nothing.
  {
    DialogScript user({[&] { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }});
    answers_ = {IDCANCEL};
    EXPECT_EQ(KsSearch_Run(frame_, &State().current, kKsMethodOnline), 0);
  }
  EXPECT_EQ(Read().online_size, 7u);
}

TEST_F(KsSearchTest, TheOnlineSearchOverLoopbackFindsWhatTheCdSearchFinds) {
  const std::string cd = MakeCd("trees", Trees());
  Insert(cd);
  ASSERT_EQ(Search(kKsMethodCd), 1);
  const Report on_cd = Read();
  // A fresh file, searched online against the server serving the same CD folder.
  KsReport_Delete(file_);
  DB_Commit(file_);
  Serve(cd);
  ASSERT_EQ(Search(kKsMethodOnline), 1) << (boxes_.empty() ? "" : boxes_.back());
  const Report online = Read();
  EXPECT_EQ(online.found, on_cd.found);
  EXPECT_EQ(online.score, on_cd.score);
  EXPECT_EQ(online.clan, on_cd.clan);
  EXPECT_EQ(online.state, 0);
}

TEST_F(KsSearchTest, AServerFaultOrABadHitOnlineLeavesTheFileAsItWas) {
  const std::string cd = MakeCd("trees", Trees());
  std::vector<SearchCdPerson> bad = Trees();
  bad.push_back({"Berg", "Carl", 1, 0x100000001ull, 1900});
  const std::string bad_cd = MakeCd("bad", bad);
  struct Case {
    const char* what;
    std::string cd;
    std::vector<std::string> args;
  } cases[] = {{"the server closing mid-answer", cd, {"--fault", "close-mid-block"}},
               {"a record id past 32 bits", bad_cd, {}}};
  for (const Case& c : cases) {
    Serve(c.cd, c.args);
    const std::vector<std::uint8_t> before = FileBytes();
    boxes_.clear();
    EXPECT_EQ(Search(kKsMethodOnline), 0) << c.what;
    EXPECT_FALSE(boxes_.empty()) << c.what << ": the error is shown";
    EXPECT_FALSE(KsFile_Exists(file_)) << c.what;
    EXPECT_EQ(FileBytes(), before) << c.what;
  }
}

TEST_F(KsSearchTest, AHitTheReportCannotHoldEndsTheSearchWithTheFileAsItWas) {
  const std::string long_name(300, 'x');
  struct Case {
    const char* what;
    SearchCdPerson bad;
  } cases[] = {
      {"a volume outside the table", {"Berg", "Carl", 9, 101, 1900}},
      {"a record id past 32 bits", {"Berg", "Carl", 1, 0x100000001ull, 1900}},
      {"a given name past 255 characters", {"Berg", "Carl" + long_name, 1, 101, 1900}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<SearchCdPerson> people = Trees();
    people.push_back(c.bad);
    Insert(MakeCd("bad" + std::to_string(n++), people));
    const std::vector<std::uint8_t> before = FileBytes();
    boxes_.clear();
    EXPECT_EQ(Search(), 0) << c.what;
    EXPECT_FALSE(boxes_.empty()) << c.what << ": the error is shown";
    EXPECT_FALSE(KsFile_Exists(file_)) << c.what;
    EXPECT_EQ(FileBytes(), before) << c.what;
    // (Read after the comparison: a first look at the journal writes its default tasks.)
    EXPECT_TRUE(AutomaticTodos().empty()) << c.what;
  }
}

TEST_F(KsSearchTest, CancelInTheProgressBoxOrAtThePromptLeavesTheFileAsItWas) {
  Insert(MakeCd("trees", Trees()));
  const std::vector<std::uint8_t> before = FileBytes();
  {
    answers_ = {IDYES};  // yes, stop the search
    PendingProgressCancel cancel;
    ASSERT_TRUE(cancel.Armed());
    boxes_.clear();
    EXPECT_EQ(Search(), 0);
    EXPECT_EQ(boxes_.size(), 1u) << "asked once whether to stop";
  }
  EXPECT_FALSE(KsFile_Exists(file_));
  EXPECT_EQ(FileBytes(), before);

  // No disc in the drive: the prompt's Cancel, confirmed.
  drive_->Eject();
  boxes_.clear();
  answers_ = {IDCANCEL, IDYES};
  EXPECT_EQ(Search(), 0);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(KsFile_Exists(file_));
  EXPECT_EQ(FileBytes(), before);
}

// The first search asked for on a file never searched before makes the report's working group of
// individuals. Cancel at each of its questions takes that back with everything else: the file's
// bytes are as they were.
TEST_F(KsSearchTest, EveryCancelOfAFilesFirstSearchLeavesItsBytesAsTheyWere) {
  const std::string cd = MakeCd("trees", Trees());
  Insert(cd);
  const std::vector<std::uint8_t> before = FileBytes();
  const auto add_all = [] { PostMessage(GetActiveWindow(), WM_COMMAND, kIndIncAddAll, 0); };
  struct Case {
    const char* what;
    std::deque<std::function<void()>> dialog;
    std::deque<int> answers;  // the estimate, the disc's prompt, its confirmation
    bool stop_in_progress;
    bool no_disc;
  } const cases[] = {
      {"the include dialog's Cancel", {DialogScript::PressCancel}, {}, false, false},
      {"the include dialog's Cancel after a choice", {add_all, DialogScript::PressCancel}, {},
       false, false},
      {"the estimate's Cancel", {add_all, DialogScript::PressOk}, {IDCANCEL}, false, false},
      {"Cancel in the progress box", {add_all, DialogScript::PressOk}, {IDOK, IDYES}, true, false},
      {"Cancel at the first disc's prompt", {add_all, DialogScript::PressOk},
       {IDOK, IDCANCEL, IDYES}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.no_disc) drive_->Eject();
    answers_ = c.answers;
    {
      DialogScript user(c.dialog);
      std::unique_ptr<PendingProgressCancel> cancel;
      if (c.stop_in_progress) {
        cancel = std::make_unique<PendingProgressCancel>();
        ASSERT_TRUE(cancel->Armed());
      }
      EXPECT_EQ(KsSearch_Run(frame_, &State().current, kKsMethodCd), 0);
    }
    EXPECT_TRUE(answers_.empty()) << "every question asked";
    EXPECT_FALSE(KsFile_Exists(file_));
    EXPECT_EQ(FileBytes(), before);
    if (c.no_disc) drive_->Insert(cd, "KSCD");
  }
}

// A hit carries its person's region (the index's region code, on CD and through the server
// alike); a hit from the individual's own region scores above one from another country and one
// without a region. (His birth date is a year alone, so that the date leaves room to rise.)
TEST_F(KsSearchTest, AHitFromTheIndividualsRegionScoresAboveOneFromElsewhere) {
  constexpr int kOhio = 37, kEngland = 55;
  Undo_Begin(file_, 0);
  Ind_SetFactLine(file_, 1, IND_LINE_0, u"Ohio, United States");
  const PackedDate year = DateSet(1900, 0, 0, kDateExact);
  Ind_SetFactDate(file_, 1, IND_DATE_0, date_low(year), date_high(year));
  DB_Commit(file_);
  SearchCdDisc disc;
  disc.volumes = 3;
  const std::vector<SearchCdPerson> people = {{"Berg", "Carl", 1, 101, 1900, kOhio},
                                              {"Berg", "Carl", 2, 102, 1900, kEngland},
                                              {"Berg", "Carl", 3, 103, 1900, 0}};
  const std::string cd = MakeCd("regions", people, disc);
  Insert(cd);
  ASSERT_EQ(Search(kKsMethodCd), 1) << (boxes_.empty() ? "" : boxes_.back());
  const Report on_cd = Read();
  ASSERT_EQ(on_cd.found.size(), 3u);
  const double own = KsScore_FromNibble(on_cd.score.at({1, 3001, 101}));
  EXPECT_GT(own, KsScore_FromNibble(on_cd.score.at({1, 3002, 102})));
  EXPECT_GT(own, KsScore_FromNibble(on_cd.score.at({1, 3003, 103})));

  KsReport_Delete(file_);
  DB_Commit(file_);
  Serve(cd);
  ASSERT_EQ(Search(kKsMethodOnline), 1) << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_EQ(Read().score, on_cd.score);
}

// The disc taken out of the drive in the middle of a search: its prompt asks for it again, and
// with it back the search goes on where it stopped; Cancel at that prompt takes everything back.
TEST_F(KsSearchTest, ADiscTakenOutMidSearchIsAskedForAgain) {
  const std::string cd = MakeCd("trees", Trees());
  Insert(cd);
  const std::vector<std::uint8_t> before = FileBytes();
  for (const bool give_back : {false, true}) {
    SCOPED_TRACE(give_back ? "the disc given back" : "Cancel at its prompt");
    Insert(cd);
    std::vector<std::string> asked;
    {
      // The progress box's stop question (a Cancel waits in it) comes at the first individual:
      // go on, and ask it again at the next one, where the disc is taken out before going on.
      PendingProgressCancel cancel;
      ASSERT_TRUE(cancel.Armed());
      set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
        asked.emplace_back(text);
        switch (asked.size()) {
          case 1:
            PostMessage(WaitBox_Current()->dialog, WM_COMMAND, IDCANCEL, 0);
            return IDNO;
          case 2:
            drive_->Eject();
            return IDNO;
          case 3:  // the prompt for the disc
            if (!give_back) return IDCANCEL;
            drive_->Insert(cd, "KSCD");
            return IDOK;
          default:  // Cancel confirmed
            return IDYES;
        }
      });
      EXPECT_EQ(Search(), give_back ? 1 : 0);
      set_message_box_answerer(nullptr);
    }
    ASSERT_EQ(asked.size(), give_back ? 3u : 4u);
    EXPECT_NE(asked[2].find("Submitted trees"), std::string::npos) << "the prompt names the disc: " << asked[2];
    if (give_back) {
      EXPECT_EQ(Read().found, kExpected);
      EXPECT_EQ(AutomaticTodos().size(), 6u);
    } else {
      EXPECT_FALSE(KsFile_Exists(file_));
      EXPECT_EQ(FileBytes(), before);
    }
  }
}

// A search handles window messages while it runs, so a search button pressed meanwhile comes
// back into the search: it starts nothing, asks nothing, and the running search ends as it would.
TEST_F(KsSearchTest, ASearchAskedForWhileOneRunsStartsNothing) {
  Insert(MakeCd("trees", Trees()));
  int nested_execute = -1, nested_run = -1;
  bool running_inside = false;
  std::size_t boxes = 0;
  {
    PendingProgressCancel cancel;
    ASSERT_TRUE(cancel.Armed());
    set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
      // The question whether to stop, asked from inside the running search.
      if (++boxes == 1) {
        running_inside = KsSearch_IsRunning();
        nested_execute = Search();
        nested_run = KsSearch_Run(frame_, &State().current, kKsMethodCd);
      }
      return IDNO;  // go on
    });
    EXPECT_EQ(Search(), 1);
    set_message_box_answerer(nullptr);
  }
  EXPECT_TRUE(running_inside);
  EXPECT_EQ(nested_execute, 0);
  EXPECT_EQ(nested_run, 0);
  EXPECT_EQ(boxes, 1u) << "the nested requests asked nothing";
  EXPECT_FALSE(KsSearch_IsRunning());
  EXPECT_FALSE(Read().found.empty());
}

TEST_F(KsSearchTest, ASetOfTwoDiscsIsResumedFromItsPendingDisc) {
  SearchCdDisc one;
  one.discs = 2;
  one.letters = "AM";
  SearchCdDisc two = one;
  two.disc = 2;
  std::vector<SearchCdPerson> first, second;
  for (const SearchCdPerson& p : Trees()) (p.surname < "L" ? first : second).push_back(p);
  const std::string disc1 = MakeCd("disc1", first, one);
  const std::string disc2 = MakeCd("disc2", second, two);
  Insert(disc1);
  // Asked for the second disc, the user stops there: the search keeps what the first found and
  // records the second as pending.
  answers_ = {IDCANCEL, IDYES};
  ASSERT_EQ(Search(), 1);
  Report r = Read();
  EXPECT_EQ(r.state, 1);
  EXPECT_EQ(r.pending, 2u);
  EXPECT_EQ(r.found,
            (std::set<Found>{{1, 3001, 101}, {2, 3001, 101}, {4, 3002, 102}, {5, 3002, 102}}));

  // The next search asks for the pending disc and takes it.
  Insert(disc2);
  boxes_.clear();
  ASSERT_EQ(Search(), 1);
  EXPECT_TRUE(boxes_.empty());
  r = Read();
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.pending, 0u);
  EXPECT_EQ(r.found, kExpected);
  EXPECT_EQ(r.size, 14u) << "both discs' individuals";
}

}  // namespace
