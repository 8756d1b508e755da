// The Search Expert and the copy dialogs driven through their real templates, over the real
// archive-CD viewer in the real main frame (Kithseek > Archive CD on a search CD in drive D:),
// with a family file of named individuals: the pages and what each shows, the answers of page 1,
// picking someone from the individuals list with its scroll-to-name field and keys, the copy
// targets, the full-text page's proximity span, and the bubble texts by mode.
#include "app/kithseekcd/dialogs/search_expert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/names/stored_name.h"
#include "app/program/tests/support/archcd_frame_fixture.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/store/family_file.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/usage/usage.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

using Steps = std::deque<std::function<void()>>;

// The family file's people in name-index order (index 0 unnamed), John and Mary married.
const char* const kPeople[] = {"John Smith", "Mary Smith", "Ann Taylor",
                               "Carl Young", "Eve Baker",  ""};
// The other-spouses dialog's button that asks for a new spouse.
constexpr int kOtherSpouseCreate = 1007;
// Record numbers of the people Open creates: one more than the index in kPeople, so Carl at index
// 3 is 4 and the unnamed one at index 5 is 6. A change in the order of kPeople has to be followed
// here and in the index test inside Open.
constexpr std::uint32_t kJohn = 1, kMary = 2, kAnn = 3, kCarl = 4, kUnnamed = 6;

// Each test calls Open first, then plays a script of steps through RunExpert or RunCopy. Results
// come back in two ways: the returned answer, and the fields of the viewer record such as
// advSearchPerson, copyMarriage, queryTitle and proximitySpan. Message boxes use up no step of a
// script; their texts gather in boxes_ and answers_ holds the replies.
class SearchExpertTest : public ArchiveCdFrameFixture {
 protected:
  // The family file (with the people, or none) open in the frame, the viewer on the search CD
  // of the record style showing its entry tab.
  void Open(bool people = true, int record_style = 1) {
    const std::string path = Path("People.gvx");
    std::filesystem::remove(path);
    FamilyFile* file = DB_CreateDefault(path.c_str());
    ASSERT_NE(file, nullptr);
    if (people) {
      for (int i = 0; i < 6; ++i) {
        // Indexes 1, 2 and 4 (Mary, Ann and Eve) get 2; the others, the unnamed one included, get
        // 1.
        const std::uint32_t id = Fam_NewIndividual(file, i == 1 || i == 2 || i == 4 ? 2 : 1);
        StoredName name;
        Name_Parse(&name, kPeople[i]);
        // The last entry of kPeople is an empty text, so the sixth individual exists and has its
        // row in the list but offers nothing to search for.
        Ind_SetName(file, id, IND_NAME, name.bytes);
      }
      // The one marriage in the file. The marriage test relies on John having it and on Carl
      // having none.
      const std::uint32_t marriage = Fam_NewMarriage(file);
      Fam_AttachSpouse(file, kJohn, marriage, 1, 0);
      Fam_AttachSpouse(file, kMary, marriage, 0, 0);
    }
    // The frame opens the file by its path next, so this handle is given up first. From here on
    // the tests reach the file through State().current.file.
    DB_Close(file);
    OpenFile(path);
    SearchCdInDrive(record_style);
    viewer_ = OpenViewer(kEntryTabCode);
    ASSERT_NE(viewer_, nullptr);
    // Drops whatever was said while the file and the viewer opened, so that a test counts the
    // boxes of its own dialog alone.
    boxes_.clear();
  }

  // The script must exist before the call, because the call returns after the dialog has closed
  // and the steps have to run inside it. It goes away when the function returns, so one run's
  // steps cannot reach the next.
  int RunExpert(Steps steps) {
    DialogScript user(std::move(steps));
    return KsSearchExpert_Run(viewer_->hwnd, viewer_);
  }
  int RunCopy(int mode, Steps steps) {
    DialogScript user(std::move(steps));
    return KsCopyDlg_Run(viewer_->hwnd, viewer_, mode);
  }

  // Looked up anew at each use. When another dialog opens on top, such as the list of other
  // spouses, the same helpers act on that one.
  static HWND Dialog() { return GetActiveWindow(); }
  // Posted rather than sent: the step ends before the dialog acts on the button. Code after Press
  // in the same step still sees the old page, and the outcome has to be read in the next step.
  static void Press(int id) { PostMessage(Dialog(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // The active dialog is looked up when the step runs, not when the script is put together, at
  // which time no dialog is open yet.
  static std::function<void()> Pressing(int id) {
    return [id] { Press(id); };
  }
  // True when the control exists, is visible and is enabled. The negated form therefore also holds
  // for a missing or merely greyed control.
  static bool Shown(int id) {
    HWND control = GetDlgItem(Dialog(), id);
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
  }
  // A control that is missing or empty gives an empty string, since the buffer starts zeroed;
  // longer texts are cut at 511 characters.
  static std::string Text(int id) {
    char text[512] = {};
    GetDlgItemText(Dialog(), id, text, sizeof text);
    return text;
  }
  // The record number of the selected individual, to be compared with kJohn and the like; Row
  // gives the position in the list instead.
  static std::uint32_t Selected() {
    return IndCtrl_GetSelected(GetDlgItem(Dialog(), kKsExpertList));
  }
  // The current row counted from 0, so with the six people the last row is 5.
  static std::int32_t Row() {
    return static_cast<std::int32_t>(
        SendDlgItemMessage(Dialog(), kKsExpertList, VLM_GETCURRENT, 0, 0));
  }
  // Keys and typing as the user gives them, into the focused control.
  static void Key(UINT key) {
    input_key(key, true);
    input_key(key, false);
  }
  // The focus is set first because typed text goes to the focused control. Nothing here empties
  // the field, so text already in it would stay.
  static void TypeInto(int id, const char* text) {
    SetFocus(GetDlgItem(Dialog(), id));
    input_type_text(text);
  }
  // The row of an individual in the list, as the name index orders it.
  std::int32_t RowOf(std::uint32_t individual) {
    // Needed wherever a step sends VLM_GOTO, which takes a row: rows follow the names, while the
    // constants above are record numbers in order of creation.
    return static_cast<std::int32_t>(
        NameIndex_FindPosition(State().current.file, individual, kEntryPrimary, kIndexViewAll));
  }
  // The bubble text the dialog answers for the middle of a control, asked of the main window as
  // the bubble help asks it (the frame is disabled while the dialog is up).
  int BubbleOver(int id) {
    // GetWindowRect gives screen coordinates, so the point is on the screen too: edges at 100 and
    // 180 ask about x = 140.
    RECT rect{};
    GetWindowRect(GetDlgItem(Dialog(), id), &rect);
    BubbleRequest request{};
    request.x = (rect.left + rect.right) / 2;
    request.y = (rect.top + rect.bottom) / 2;
    // The receiver writes its answer into the request, which may live on the stack because
    // SendMessage returns after the handling. A result of 0 means that nobody answered, and is
    // reported as text 0, no bubble.
    if (SendMessage(frame_, kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request)) == 0) {
      return 0;
    }
    return request.id;
  }

  // Filled by Open and null before it; both Run helpers use its window as the dialog's parent.
  KsViewRecord* viewer_ = nullptr;
  int kind_ = 0;
};

TEST_F(SearchExpertTest, EachPageShowsItsOwnControls) {
  Open();
  // These start at the opposite of what is expected, so a step that never ran makes the test fail
  // instead of passing by default.
  bool first_enabled = false, list_shown = true, all_shown = false, page2_ok = false;
  std::string title, help1, help2, start2;
  RECT box{};
  const int answer = RunExpert({[&] {
                                  // The rectangle is taken while the dialog is up, because the
                                  // window is gone once RunExpert returns.
                                  GetWindowRect(Dialog(), &box);
                                  first_enabled =
                                      IsWindowEnabled(GetDlgItem(Dialog(), kKsExpertFirstChoice));
                                  all_shown = Shown(kKsExpertAllButton);
                                  // Visibility is asked directly rather than through Shown, which
                                  // would also report false for a list that is on view but greyed.
                                  list_shown = IsWindowVisible(GetDlgItem(Dialog(), kKsExpertList));
                                  title = Text(kKsExpertTitle);
                                  help1 = Text(kHelpIdControl);
                                  Press(kKsExpertFirstChoice);
                                },
                                [&] {
                                  // Page 2 has to bring its own controls and also take away those
                                  // of page 1, without showing the typing field that belongs to
                                  // other pages.
                                  page2_ok = Shown(kKsExpertList) && Shown(kKsExpertNameField) &&
                                             Shown(IDOK) && !Shown(kKsExpertFirstChoice) &&
                                             !Shown(kKsExpertAllButton) && !Shown(kKsExpertTyped);
                                  help2 = Text(kHelpIdControl);
                                  start2 = Text(kKsExpertStartText);
                                  Press(IDCANCEL);
                                }});
  EXPECT_EQ(answer, kKsExpertCancelled);
  EXPECT_TRUE(first_enabled);
  EXPECT_TRUE(all_shown) << "an archive CD offers all the archives";
  EXPECT_FALSE(list_shown);
  EXPECT_EQ(title, "Search Expert - Census");
  // The help number differs from page to page, so it also tells which page the dialog was on when
  // the step looked.
  EXPECT_EQ(help1, "17410000");
  EXPECT_TRUE(page2_ok);
  EXPECT_EQ(help2, "17420000");
  EXPECT_NE(start2.find("Census"), std::string::npos) << start2;
  EXPECT_EQ(viewer_->expertWindow, nullptr) << "the viewer no longer hands help to it";
  // Over the viewer across, between the frame's tool bar and its status bar up and down.
  RECT over{}, tools{}, status{};
  GetWindowRect(viewer_->hwnd, &over);
  GetWindowRect(State().current.tool_bar, &tools);
  GetWindowRect(State().current.status_bar, &status);
  // Left plus right is twice the centre, so the comparison needs no halving. A difference of 1 is
  // half a pixel, which occurs when the widths differ by an odd number: 100 to 401 gives 501
  // against 500 for a viewer from 0 to 500.
  EXPECT_LE(std::abs((box.left + box.right) - (over.left + over.right)), 1);
  // The bottom of the tool bar plus the top of the status bar is twice the middle of the space
  // between them. With 60 and 561 that is 621, and a dialog from 210 to 410 gives 620, which
  // passes.
  EXPECT_LE(std::abs((box.top + box.bottom) - (tools.bottom + status.top)), 1);
}

TEST_F(SearchExpertTest, AFileWithoutIndividualsGreysTheFirstChoice) {
  // The file is created and opened as usual but nobody is added, so the case is a file with no
  // individuals, not a frame with no file.
  Open(false);
  bool first_enabled = true, second_enabled = false;
  EXPECT_EQ(RunExpert({[&] {
              first_enabled = IsWindowEnabled(GetDlgItem(Dialog(), kKsExpertFirstChoice));
              second_enabled = IsWindowEnabled(GetDlgItem(Dialog(), kKsExpertSecondChoice));
              Press(IDCANCEL);
            }}),
            kKsExpertCancelled);
  EXPECT_FALSE(first_enabled);
  EXPECT_TRUE(second_enabled);
}

TEST_F(SearchExpertTest, PageOneAnswersOfTheSearchExpert) {
  Open();
  // The button of the first choice is not among these because it leads to page 2 instead of ending
  // the dialog.
  struct Case {
    int button;
    int answer;
  } cases[] = {{kKsExpertSecondChoice, kKsExpertNotInFile},
               {kKsExpertAllButton, kKsExpertAllArchives},
               {IDCANCEL, kKsExpertCancelled}};
  // The runs share one viewer, so each way of closing must leave it fit to open the dialog again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // One step: a name page shown after the button would be a dialog left open.
    EXPECT_EQ(RunExpert({Pressing(c.button)}), c.answer);
  }
}

TEST_F(SearchExpertTest, SomeoneFromTheFileIsPreselectedPickedAndSearchedFor) {
  Open();
  const std::string log = Path("usage.log");
  usage_record_to(log.c_str());
  // The field works both ways: on entry it names the individual to preselect, after OK the one
  // picked. Carl going in and Ann coming out keep the two apart.
  viewer_->advSearchPerson = static_cast<std::int32_t>(kCarl);
  std::uint32_t preselected = 0;
  const int answer =
      RunExpert({Pressing(kKsExpertFirstChoice), [&] {
                   preselected = Selected();
                   // No selection message is sent after the move, so OK has to take the individual
                   // from the list itself.
                   SendDlgItemMessage(Dialog(), kKsExpertList, VLM_GOTO, 0, RowOf(kAnn));
                   Press(IDOK);
                 }});
  EXPECT_EQ(preselected, kCarl);
  EXPECT_EQ(answer, kKsExpertFromFile);
  EXPECT_EQ(viewer_->advSearchPerson, static_cast<std::int32_t>(kAnn));
  EXPECT_NE(std::string(viewer_->queryTitle).find("Taylor"), std::string::npos)
      << viewer_->queryTitle;
  EXPECT_TRUE(boxes_.empty());
  // Recording is ended before the log is read back, and so that later tests do not write to it.
  // Only EXPECT checks stand between the start and this line, so a failed check cannot skip it.
  usage_record_to(nullptr);
  std::ifstream in(log);
  const std::string recorded((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(recorded.find("Search Expert"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("searching for somebody IN file"), std::string::npos) << recorded;
}

TEST_F(SearchExpertTest, SomeoneWithNothingToSearchForKeepsTheDialogOpen) {
  Open();
  HWND focus = nullptr;
  // OK on the unnamed individual brings up a message and leaves page 2 open. The third step runs
  // because of that, and has to cancel the dialog itself.
  const int answer =
      RunExpert({Pressing(kKsExpertFirstChoice),
                 [&] {
                   SendDlgItemMessage(Dialog(), kKsExpertList, VLM_GOTO, 0, RowOf(kUnnamed));
                   Press(IDOK);
                 },
                 [&] {
                   focus = GetFocus();
                   EXPECT_EQ(focus, GetDlgItem(Dialog(), kKsExpertNameField));
                   Press(IDCANCEL);
                 }});
  EXPECT_EQ(answer, kKsExpertCancelled);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(10463));
}

// Each step gives its keys and the dialog's own loop takes them before the next step looks.
TEST_F(SearchExpertTest, TheNameFieldScrollsTheListAndEscapeClearsItBeforeItCancels) {
  Open();
  // The second word typed needs an empty field: had Down left "Ta" in place, "Sm" would make
  // "TaSm" and not lead to a Smith.
  std::uint32_t typed = 0, typed_again = 0;
  // The two fields expected to be empty start as "x", so an empty result must have been read from
  // the dialog.
  std::string start, field_after_down = "x", cleared = "x";
  const int answer =
      RunExpert({Pressing(kKsExpertFirstChoice), [] { TypeInto(kKsExpertNameField, "Ta"); },
                 [&] {
                   typed = Selected();
                   start = Text(kKsExpertStartText);
                   Key(VK_DOWN);
                 },
                 [&] {
                   field_after_down = Text(kKsExpertNameField);
                   TypeInto(kKsExpertNameField, "Sm");
                 },
                 [&] {
                   typed_again = Selected();
                   // The two presses of Escape are in separate steps, so that the field can be
                   // read between them and the dialog is seen to be still open.
                   Key(VK_ESCAPE);
                 },
                 [&] {
                   cleared = Text(kKsExpertNameField);
                   Key(VK_ESCAPE);
                 }});
  EXPECT_EQ(typed, kAnn);
  EXPECT_NE(start.find("Taylor"), std::string::npos) << start;
  EXPECT_EQ(field_after_down, "") << "Down scrolls the list and empties the name field";
  // Both Smiths match "Sm"; the list stops at the first in name order, John before Mary.
  EXPECT_EQ(typed_again, kJohn);
  EXPECT_EQ(cleared, "") << "the first Escape empties the field and leaves the dialog open";
  EXPECT_EQ(answer, kKsExpertCancelled) << "the second Escape cancels";
}

TEST_F(SearchExpertTest, CtrlHomeAndCtrlEndAndEnterOnTheList) {
  Open();
  std::int32_t last = -1, first = -1;
  const int answer =
      RunCopy(kKsCopyInformation, {Pressing(kKsExpertFirstChoice),
                                   [] {
                                     // The keys go to the name field, not to the list, so the
                                     // dialog has to pass them on for the list to move.
                                     SetFocus(GetDlgItem(Dialog(), kKsExpertNameField));
                                     // Control is pressed here and stays down into the next step,
                                     // so that both End and Home are taken with it. It is released
                                     // there before Enter is given.
                                     input_key(VK_CONTROL, true);
                                     Key(VK_END);
                                   },
                                   [&] {
                                     last = Row();
                                     Key(VK_HOME);
                                     input_key(VK_CONTROL, false);
                                   },
                                   [&] {
                                     first = Row();
                                     // No button is pressed in this test after page 1: Enter alone
                                     // has to finish page 2 as OK does.
                                     Key(VK_RETURN);
                                   }});
  EXPECT_EQ(last, 5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(answer, kKsExpertFromFile);
  // The expected individual is asked of the name index at row 0, so the test does not depend on
  // who sorts first.
  EXPECT_EQ(viewer_->advSearchPerson, static_cast<std::int32_t>(NameIndex_GetAt(
                                          State().current.file, 0, kIndexViewAll, &kind_)));
}

TEST_F(SearchExpertTest, TheCopyDialogsTakeTheChosenIndividualOrANewOne) {
  Open();
  for (int mode : {kKsCopyInformation, kKsCopyText}) {
    SCOPED_TRACE(mode);
    // The entry of John Smith is the viewer's current one.
    SendMessage(GetDlgItem(viewer_->hwnd, kKsIndexId), kKsMsgGoToEntry, 1,
                numbers_[kSearchCdEntryField][1]);
    // Set again on each pass, because the new-individual run below leaves 0 and the second mode
    // would then have nobody to preselect.
    viewer_->advSearchPerson = static_cast<std::int32_t>(kJohn);
    std::string start;
    EXPECT_EQ(RunCopy(mode, {Pressing(kKsExpertFirstChoice),
                             [&] {
                               // Read before the list is moved, so it must name John, the
                               // preselected one.
                               start = Text(kKsExpertStartText);
                               SendDlgItemMessage(Dialog(), kKsExpertList, VLM_GOTO, 0,
                                                  RowOf(kAnn));
                               // The message a list box sends its parent when the selection
                               // changes: the control's id in the low word and the notification in
                               // the high word.
                               SendMessage(Dialog(), WM_COMMAND,
                                           MAKEWPARAM(kKsExpertList, LBN_SELCHANGE), 0);
                               Press(IDOK);
                             }}),
              kKsExpertFromFile);
    EXPECT_NE(start.find("Smith"), std::string::npos) << "the preselected individual: " << start;
    EXPECT_EQ(viewer_->advSearchPerson, static_cast<std::int32_t>(kAnn));

    std::string label;
    bool typed_shown = false;
    EXPECT_EQ(RunCopy(mode, {Pressing(kKsExpertSecondChoice),
                             [&] {
                               label = Text(kKsExpertNewLabel);
                               typed_shown = Shown(kKsExpertTyped);
                               Press(IDOK);
                             }}),
              kKsExpertNew);
    EXPECT_NE(label.find("John Smith"), std::string::npos) << "the record's name: " << label;
    EXPECT_TRUE(typed_shown);
    // The run before left Ann's number here, so the 0 must have been written by this one.
    EXPECT_EQ(viewer_->advSearchPerson, 0) << "a new individual";
  }
}

// The page that makes a new individual or marriage names the record by its item 14; a record
// without one (Jones on the index tab) gets the sentence without a name.
TEST_F(SearchExpertTest, TheNewRecordPageNamesTheRecordOrDoesWithoutAName) {
  Open();
  // The tab is selected in the viewer first; field and entry then pick from numbers_ the entry
  // that its index list goes to.
  struct Case {
    int tab;
    int field;
    std::size_t entry;
    const char* name;  // nullptr: the record has none
  };
  const Case cases[] = {{kEntryTabCode, kSearchCdEntryField, 1, "John Smith"},
                        {4, 0, std::size(kSearchCdPeople), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "no name");
    SendMessage(viewer_->hwnd, kKsMsgSelectTab, static_cast<WPARAM>(c.tab), 0);
    // Lets the messages of the tab change be handled before the list on that tab is told to move.
    Pump();
    SendMessage(GetDlgItem(viewer_->hwnd, kKsIndexId), kKsMsgGoToEntry, 1,
                numbers_[static_cast<std::size_t>(c.field)][c.entry]);
    for (int mode : {kKsCopyInformation, kKsCopyMarriage}) {
      SCOPED_TRACE(mode);
      std::string label;
      EXPECT_EQ(RunCopy(mode, {Pressing(kKsExpertSecondChoice),
                               [&] {
                                 label = Text(kKsExpertNewLabel);
                                 Press(IDOK);
                               }}),
                kKsExpertNew);
      // Four sentences, by mode and by whether there is a name: a marriage uses 2684 with a name
      // and 2680 without, an individual 2683 and 2677.
      const unsigned id = mode == kKsCopyMarriage ? (c.name != nullptr ? 2684 : 2680)
                                                  : (c.name != nullptr ? 2683 : 2677);
      EXPECT_EQ(label, c.name != nullptr ? osprintf_string(String_Load(id), c.name)
                                         : std::string(String_Load(id)));
      // A blank before the full stop is what an empty name put into the sentence would leave
      // behind.
      EXPECT_EQ(label.find(" ."), std::string::npos) << label;
    }
  }
}

TEST_F(SearchExpertTest, CopyMarriageAsksBeforeANewMarriageAndTakesAChosenOne) {
  Open();
  const std::uint32_t johns = Ind_GetMarriage(State().current.file, kJohn, 1);
  // The number must differ from 0, because 0 in copyMarriage stands for a new marriage in the
  // cases below.
  ASSERT_NE(johns, 0u);
  const auto pick = [&](std::uint32_t who) {
    // The step runs long after pick has returned, so it keeps its own copy of who.
    return [this, who] {
      SendDlgItemMessage(Dialog(), kKsExpertList, VLM_GOTO, 0, RowOf(who));
      Press(IDOK);
    };
  };
  struct Case {
    const char* what;
    std::uint32_t who;
    Steps after;  // the steps after OK on page 2
    int answer;
    std::uint32_t marriage;
    std::size_t questions;
  };
  std::vector<Case> cases;
  // Carl has no marriage, so the question follows OK directly. Yes ends the dialog without a
  // further step, and the marriage stays 0, a new one.
  cases.push_back({"no marriage, yes", kCarl, {}, kKsExpertFromFile, 0, 1});
  // A No leads back to page 2, which is still open and needs a Cancel of its own.
  cases.push_back({"no marriage, no", kCarl, {Pressing(IDCANCEL)}, kKsExpertCancelled, 0, 1});
  // John has a marriage, so the list of spouses opens instead; OK there takes the marriage and no
  // question is asked.
  cases.push_back({"a marriage chosen", kJohn, {Pressing(IDOK)}, kKsExpertFromFile, johns, 0});
  cases.push_back(
      {"a new spouse asked for, yes", kJohn, {Pressing(1007)}, kKsExpertFromFile, 0, 1});
  // The first Cancel closes the list of spouses and returns to page 2, the second closes that
  // page.
  cases.push_back({"the spouses cancelled",
                   kJohn,
                   {Pressing(IDCANCEL), Pressing(IDCANCEL)},
                   kKsExpertCancelled,
                   0,
                   0});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    // The reply follows from the expected outcome: Yes where the run should end with an individual
    // from the file, No otherwise. In the cases without a question it is not asked for, and the
    // next pass replaces it.
    answers_ = {c.answer == kKsExpertFromFile ? IDYES : IDNO};
    viewer_->advSearchPerson = 0;
    // A value none of the cases expects, so that a 0 found afterwards was written by the dialog
    // and not left over.
    viewer_->copyMarriage = 99;
    Steps steps = {Pressing(kKsExpertFirstChoice), pick(c.who)};
    for (auto& step : c.after) steps.push_back(step);
    EXPECT_EQ(RunCopy(kKsCopyMarriage, steps), c.answer);
    // An ASSERT, because the next line reads the first box and must not do so when there is none.
    ASSERT_EQ(boxes_.size(), c.questions);
    if (c.questions > 0) EXPECT_EQ(boxes_[0], String_Load(kKsExpertNewMarriage));
    if (c.answer == kKsExpertFromFile) {
      EXPECT_EQ(viewer_->advSearchPerson, static_cast<std::int32_t>(c.who));
      EXPECT_EQ(viewer_->copyMarriage, c.marriage);
    }
  }
}

TEST_F(SearchExpertTest, TheFullTextPageChecksTheSpanOnlyForTwoWordsOrMore) {
  // On a CD of record style 3 the dialog opens directly on the page with the words and the span,
  // so the first step types without choosing anything before.
  Open(true, 3);
  struct Case {
    const char* words;
    const char* span;
    int answer;
    unsigned said;           // 0 none
    const char* span_after;  // the span field afterwards
  } cases[] = {
      {"church", "0", kKsExpertNew, 0, "0"},
      {"old church", "0", kKsExpertCancelled, kKsExpertSpanRange, "1"},
      {"old church", "120", kKsExpertCancelled, kKsExpertSpanRange, "99"},
      {"a b c d e", "5", kKsExpertCancelled, kKsExpertTooManyWords, "5"},
      {"old church", "7", kKsExpertNew, 0, "7"},
  };
  // The order matters: the last case is a search that runs, and the checks after the loop expect
  // its words and span, which replace the "church" of the first case.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.words) + " / " + c.span);
    boxes_.clear();
    std::string span_after;
    bool focus_on_span = false;
    // The second step is reached only when OK was refused and the dialog is still open; it looks
    // at what was corrected and then cancels.
    const int answer = RunExpert({[&] {
                                    SetDlgItemText(Dialog(), kKsExpertTyped, c.words);
                                    SetDlgItemText(Dialog(), kKsExpertSpan, c.span);
                                    span_after = c.span;
                                    Press(IDOK);
                                  },
                                  [&] {
                                    span_after = Text(kKsExpertSpan);
                                    focus_on_span =
                                        GetFocus() == GetDlgItem(Dialog(), kKsExpertSpan);
                                    Press(IDCANCEL);
                                  }});
    EXPECT_EQ(answer, c.answer);
    if (c.said == 0) {
      // The text after the check is evaluated only when the check fails, so front is not called on
      // an empty list.
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      // The range message has the lowest and highest span filled in; the one about too many words
      // is used as it stands.
      const std::string said =
          c.said == kKsExpertSpanRange
              ? osprintf_string(String_Load(c.said), kKsExpertSpanMin, kKsExpertSpanMax)
              : std::string(String_Load(c.said));
      EXPECT_EQ(boxes_[0], said);
      if (c.said == kKsExpertSpanRange) {
        // A span out of range is moved to the nearer limit, 0 to 1 and 120 to 99, and the field
        // gets the focus for another try.
        EXPECT_EQ(span_after, c.span_after);
        EXPECT_TRUE(focus_on_span);
      }
    }
  }
  // The search that ran remembers its words and its span; the next opening shows them.
  EXPECT_STREQ(Ini_GetString("ADVSRCH", "FreeText", ""), "old church");
  EXPECT_EQ(Ini_GetLong("Preferences", "ProximitySpan", 0), 7);
  EXPECT_EQ(viewer_->proximitySpan, 7);
  // Two words switch the proximity search on along with storing the span.
  EXPECT_EQ(viewer_->proximityOn, 1);
  EXPECT_STREQ(viewer_->queryTitle, "old church");
  std::string words, span;
  EXPECT_EQ(RunExpert({[&] {
              words = Text(kKsExpertTyped);
              span = Text(kKsExpertSpan);
              Press(IDCANCEL);
            }}),
            kKsExpertCancelled);
  EXPECT_EQ(words, "old church");
  EXPECT_EQ(span, "7");
}

TEST_F(SearchExpertTest, TheSpanStartsFromTheSettingAndIsEnabledFromTwoWords) {
  Open(true, 3);
  struct Case {
    const char* setting;  // null: none
    const char* shown;
  } cases[] = {{nullptr, "5"}, {"150", "5"}, {"12", "12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "none");
    Ini_PutString("Preferences", "ProximitySpan", c.setting);
    // Clears the span the viewer keeps from an earlier pass, so that the setting decides what the
    // field shows.
    viewer_->proximitySpan = 0;
    std::string shown, help;
    bool one_word = true, two_words = false;
    RunExpert({[&] {
      shown = Text(kKsExpertSpan);
      help = Text(kHelpIdControl);
      SetDlgItemText(Dialog(), kKsExpertTyped, "mill");
      // Read in the same step as the change of text, with no return to the dialog's loop, so the
      // dialog must react to the change at once. The same holds for the two words below.
      one_word = IsWindowEnabled(GetDlgItem(Dialog(), kKsExpertSpan)) != 0;
      SetDlgItemText(Dialog(), kKsExpertTyped, "old mill");
      two_words = IsWindowEnabled(GetDlgItem(Dialog(), kKsExpertSpan)) != 0;
      Press(IDCANCEL);
    }});
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(help, "17441000");
    EXPECT_FALSE(one_word);
    EXPECT_TRUE(two_words);
  }
}

TEST_F(SearchExpertTest, BubbleTextsFollowTheModeAndThePage) {
  Open();
  // The expected bubble texts over the three buttons of page 1, with 0 for no bubble: the copy
  // modes have none for all the archives, and copying text has none at all.
  struct Case {
    int mode;
    int first, second, all;
  } cases[] = {{kKsExpertSearch, 1119, 1120, 1123},
               {kKsCopyInformation, 1129, 1130, 0},
               {kKsCopyText, 0, 0, 0},
               {kKsCopyMarriage, 1131, 1132, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // These start at -1 because 0 is an expected answer here and would hide a step that did not
    // run.
    int first = -1, second = -1, all = -1, title = -1, start = -1, list = -1;
    const auto look = [&] {
      first = BubbleOver(kKsExpertFirstChoice);
      second = BubbleOver(kKsExpertSecondChoice);
      all = BubbleOver(kKsExpertAllButton);
      title = BubbleOver(kKsExpertTitle);
      // Moves on to page 2 once the bubbles of page 1 have been asked for; the next step asks
      // there and cancels.
      Press(kKsExpertFirstChoice);
    };
    const auto page2 = [&] {
      start = BubbleOver(IDOK);
      list = BubbleOver(kKsExpertList);
      Press(IDCANCEL);
    };
    // The search has an entry function of its own that takes no mode, while the three copy modes
    // share the other.
    if (c.mode == kKsExpertSearch) {
      RunExpert({look, page2});
    } else {
      RunCopy(c.mode, {look, page2});
    }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(all, c.all);
    EXPECT_EQ(title, 0);
    // The OK button has a bubble in the search mode only; the title and the list have none in any
    // of the four modes.
    EXPECT_EQ(start, c.mode == kKsExpertSearch ? 1121 : 0);
    EXPECT_EQ(list, 0);
  }
}

}  // namespace
