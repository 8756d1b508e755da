// The data-entry frame driven through its export over a small family that the test's own
// services keep: which records each entry of the switch lists makes and links, the undo steps
// around a switch, the lists' limits, how Cancel, OK, Enter, Escape and Help end or answer, the
// tab and page colours; then the source indicator beside a field and in a grid row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/dataentry/data_entry_dlg.h"
#include "gvxmfc/dataentry/source_indicator.h"
#include "gvxmfc/dataentry/tests/support/dialog_fixture.h"
#include "gvxmfc/dataentry/tests/support/family_model.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/property_sheet.h"
#include "platform/win/shapes.h"
#include "platform/win/tab_control.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// The dialog tests give Script steps that act while DataEntryDialog or DoModal is running; the
// checks after the call compare the model's log, the captions and the caller's context. Locals
// captured by reference carry what a step saw out to those checks. The indicator tests need no
// dialog: they click a button on a plain window and watch which messages its parent gets. These
// three log lines come first in each switch of the table below, ahead of the lines for the records
// made.
const std::vector<std::string> kStepOpened = {"54 0", "55 91", "54 1"};

// ---- Switching ----

struct SwitchCase {
  const char* what;
  // Changes the sample family before the dialog opens; null leaves it as it is.
  std::function<void(Model&)> setup;
  std::uint32_t individual, marriage, parents;  // the context at the start
  int list;
  const char* entry;
  // Empty for an existing relative: the switch then logs the step and nothing else.
  std::vector<std::string> made;  // after the step was opened
  std::uint32_t new_individual, new_marriage, new_parents;
  // The last number is the relative reached when it already existed, but the individual the switch
  // started from when the relative was created: "0 2 2" goes to Tom, 2, while "1 2 1" adds a
  // husband starting from Ann, 1.
  const char* caption;  // created, relation, individual
  // An existing relative keeps page 4; a new one starts on page 0, where the name is typed.
  int page_after;       // the page shown afterwards when the Lineage page (4) was showing
};

// Runs the dialog once for each row of the table, on a fresh sample family, and compares the
// complete log, so an extra record or link fails as surely as a missing one.
TEST_F(DataEntryTest, EachSwitchEntryMakesAndLinksWhatItNamesInANewStep) {
  // Both sides of the link are cut: the family loses its husband and the man his marriage.
  // Otherwise the model would contradict itself.
  const auto no_father = [](Model& m) {
    m.families[10].husband = 0;
    m.people[3].marriages.clear();
  };
  const auto no_mother = [](Model& m) {
    m.families[10].wife = 0;
    m.people[4].marriages.clear();
  };
  // Ann, 1, loses her parent family, and family 10 keeps only child 5. The rows that use this also
  // start with parents 0.
  const auto orphan = [](Model& m) {
    m.people[1].parents.clear();
    m.families[10].children = {5};
  };
  const auto widow = [](Model& m) {
    m.families[20].husband = 0;
    m.people[2].marriages.clear();
  };
  // The marriage is removed outright, so adding a child has to make a new one first.
  const auto single = [](Model& m) {
    m.people[1].marriages.clear();
    m.families.erase(20);
  };
  // In the log the last number of "attach" is 1 for a husband and 0 for a wife. Take "another
  // husband": man 100 and marriage 500 are made, Ann is attached as the wife, "attach 1 500 0",
  // then the new man, "attach 100 500 1". The context ends at individual 100, marriage 500 and no
  // parents. For a new child or sibling it is the other way round: the marriage is 0 and the
  // parents' family is the one the child was linked to.
  const SwitchCase cases[] = {
      {"an existing spouse",
       nullptr,
       1,
       20,
       10,
       kIdSpouseList,
       "Tom Brown",
       {},
       2,
       20,
       0,
       "0 2 2",
       4},
      {"an existing parent",
       nullptr,
       1,
       20,
       10,
       kIdParentList,
       "Mary Jones",
       {},
       4,
       10,
       0,
       "0 1 4",
       4},
      {"a father where he is missing",
       no_father,
       1,
       20,
       10,
       kIdParentList,
       "Add a parent...",
       {"new ind 1 -> 100", "attach 100 10 1"},
       100,
       10,
       0,
       "1 1 1",
       0},
      {"a mother where she is missing",
       no_mother,
       1,
       20,
       10,
       kIdParentList,
       "Add a parent...",
       {"new ind 2 -> 100", "attach 100 10 0"},
       100,
       10,
       0,
       "1 1 1",
       0},
      {"a parent to one without parents",
       orphan,
       1,
       20,
       0,
       kIdParentList,
       "Add a parent...",
       {"new ind 2 -> 100", "new mrg -> 500", "attach 100 500 0", "child 500 34 1"},
       100,
       500,
       0,
       "1 1 1",
       0},
      {"a parent beside both parents",
       nullptr,
       1,
       20,
       10,
       kIdParentList,
       "Add a parent...",
       {"new ind 2 -> 100", "new mrg -> 500", "attach 100 500 0", "child 500 68 1"},
       100,
       500,
       0,
       "1 1 1",
       0},
      {"a husband where he is missing",
       widow,
       1,
       20,
       10,
       kIdSpouseList,
       "Add a spouse...",
       {"new ind 1 -> 100", "attach 100 20 1"},
       100,
       20,
       0,
       "1 2 1",
       0},
      {"another husband",
       nullptr,
       1,
       20,
       10,
       kIdSpouseList,
       "Add a spouse...",
       {"new ind 1 -> 100", "new mrg -> 500", "attach 1 500 0", "attach 100 500 1"},
       100,
       500,
       0,
       "1 2 1",
       0},
      {"a wife for a man",
       nullptr,
       2,
       20,
       0,
       kIdSpouseList,
       "Add a spouse...",
       {"new ind 2 -> 100", "new mrg -> 500", "attach 2 500 1", "attach 100 500 0"},
       100,
       500,
       0,
       "1 2 2",
       0},
      {"a child of the marriage",
       nullptr,
       1,
       20,
       10,
       kIdChildList,
       "Add a child...",
       {"new ind 2 -> 100", "child 20 34 100"},
       100,
       0,
       20,
       "1 3 1",
       0},
      {"a child without a marriage",
       single,
       1,
       0,
       10,
       kIdChildList,
       "Add a child...",
       {"new mrg -> 500", "attach 1 500 0", "new ind 2 -> 100", "child 500 34 100"},
       100,
       0,
       500,
       "1 3 1",
       0},
      {"a sibling",
       nullptr,
       1,
       20,
       10,
       kIdSiblingList,
       "Add a sibling...",
       {"new ind 2 -> 100", "child 10 34 100"},
       100,
       0,
       10,
       "1 4 1",
       0},
      {"a sibling without parents",
       orphan,
       1,
       20,
       0,
       kIdSiblingList,
       "Add a sibling...",
       {"new ind 2 -> 100", "new mrg -> 500", "child 500 34 100", "child 500 34 1"},
       100,
       0,
       500,
       "1 4 1",
       0},
  };
  for (const SwitchCase& c : cases) {
    family_ = Model_SampleFamily();
    if (c.setup) c.setup(family_);
    DataEntryContext context = Context(c.individual, c.marriage, c.parents);
    std::string caption;
    int page = -1;
    Script({[&] {
              // Page 4 is chosen first so that page_after can tell a page that was kept from a
              // return to page 0.
              Dialog()->m_sheet.SetActivePage(4);
              // Opening the dialog may already have logged calls and captions; clearing just
              // before the pick leaves only what the switch does.
              family_.log.clear();
              family_.captions.clear();
              Pick(c.list, c.entry);
              Next();
            },
            [&] {
              // Read while the dialog is still open, since its windows are gone once the call
              // returns.
              caption = Dialog()->GetWindowText();
              page = Dialog()->m_sheet.GetActiveIndex();
              // The new relative shows on the Facts page, which is not left without a name:
              // one stored as typed is no change.
              family_.people[c.new_individual].name = "Named";
              SetWindowText(GetDlgItem(Page(), 1283), "Named");
              Command(IDOK);
            }});
    ASSERT_EQ(DataEntryDialog(nullptr, &context), 0) << c.what;
    std::vector<std::string> expected = kStepOpened;
    expected.insert(expected.end(), c.made.begin(), c.made.end());
    EXPECT_EQ(family_.log, expected) << c.what;
    EXPECT_EQ(context.individual, c.new_individual) << c.what;
    EXPECT_EQ(context.marriage, c.new_marriage) << c.what;
    EXPECT_EQ(context.parents_family, c.new_parents) << c.what;
    EXPECT_EQ(family_.captions, std::vector<std::string>{c.caption}) << c.what;
    EXPECT_EQ(caption, std::string("Card ") + c.caption) << c.what;
    EXPECT_EQ(page, c.page_after) << c.what;
    // The ids come back to the caller through the context, but its text has to stay as the caller
    // set it.
    EXPECT_STREQ(context.text, "the caller's own") << c.what;
  }
}

// Checks the four lists for Ann, then again after a switch to Tom, since the lists must be built
// anew for the individual shown.
TEST_F(DataEntryTest, TheListsShowEachRelativeOnceAndFollowTheNewIndividual) {
  // John is also the husband of Ann's second parent family.
  family_.families[11] = Model_Family(3, 0, {1});
  // Ann now has parent families 10 and 11, with husband 3 in both. John must still appear once,
  // and the missing wife of family 11 must add no entry.
  family_.people[1].parents.push_back(11);
  DataEntryContext context = Context(1, 20, 10);
  Script(
      {[&] {
         EXPECT_EQ(
             Entries(kIdParentList),
             (std::vector<std::string>{"Parent", "John Smith", "Mary Jones", "Add a parent..."}));
         EXPECT_EQ(Entries(kIdSpouseList),
                   (std::vector<std::string>{"Spouse", "Tom Brown", "Add a spouse..."}));
         EXPECT_EQ(Entries(kIdChildList),
                   (std::vector<std::string>{"Child", "Lily Brown", "Add a child..."}));
         EXPECT_EQ(Entries(kIdSiblingList),
                   (std::vector<std::string>{"Sibling", "Kate Smith", "Add a sibling..."}));
         // Entry 0 is the heading, which stays selected until the user picks a relative.
         for (int id : {kIdParentList, kIdSpouseList, kIdChildList, kIdSiblingList}) {
           EXPECT_EQ(SendMessage(List(id), CB_GETCURSEL, 0, 0), 0);
         }
         Pick(kIdSpouseList, "Tom Brown");
         Next();
       },
       [&] {
         // Tom's lists now: his wife and his daughter, no parents.
         EXPECT_EQ(Entries(kIdSpouseList),
                   (std::vector<std::string>{"Spouse", "Ann Smith", "Add a spouse..."}));
         EXPECT_EQ(Entries(kIdParentList), (std::vector<std::string>{"Parent", "Add a parent..."}));
         EXPECT_EQ(Entries(kIdChildList),
                   (std::vector<std::string>{"Child", "Lily Brown", "Add a child..."}));
         Command(IDOK);
       }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

// The log must stay empty: choosing the heading may not even open an undo step.
TEST_F(DataEntryTest, TheHeadingEntryChangesNothing) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
            family_.log.clear();
            Choose(kIdSpouseList, 0);
            Next();
          },
          [&] { Command(IDOK); }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(context.individual, 1u);
  EXPECT_EQ(context.marriage, 20u);
}

// A page that will not be left (it has told the user why).
class RefusingDlg : public CDataEntryDlg {
 public:
  // Built without a parent window, as the test runs DoModal itself.
  RefusingDlg() : CDataEntryDlg(nullptr) {}
  // The second step of the test clears this, or the dialog could not be ended.
  bool refuse = true;

 protected:
  // Stands in for the active page's own answer, so no page has to be brought into a state that it
  // refuses to leave.
  bool ActivePageLets() override { return !refuse; }
};

// Tries the three ways off a page, a list entry, OK and Family Page, while the page refuses, then
// lets Family Page through.
TEST_F(DataEntryTest, APageThatWillNotBeLeftKeepsTheIndividualAndTheStep) {
  // The dialog is made here and not through the export, so the test itself has to make the
  // module's MFC state current for its resources to be found.
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  RefusingDlg dialog;
  dialog.SetContext(Context(1, 20, 10));
  Script({[&] {
            family_.log.clear();
            Pick(kIdSpouseList, "Add a spouse...");
            EXPECT_EQ(SendMessage(List(kIdSpouseList), CB_GETCURSEL, 0, 0), 0)
                << "the list goes back to its heading";
            // Sent and not posted, so both refusals are over before the next step looks at the
            // frame.
            SendMessage(Frame(), WM_COMMAND, IDOK, 0);
            SendMessage(Frame(), WM_COMMAND, kIdFamilyPage, 0);
            Next();
          },
          [&] {
            EXPECT_TRUE(IsWindowVisible(Frame())) << "OK and Family Page wait for the page";
            // The dialog is still whole, with its six pages, and not half closed.
            EXPECT_EQ(dialog.m_sheet.GetPageCount(), 6);
            dialog.refuse = false;
            Command(kIdFamilyPage);
          }});
  EXPECT_EQ(dialog.DoModal(), kIdFamilyPage);
  // Even the refused "Add a spouse..." logged nothing, so the page is asked before the undo step
  // is opened and before a record is made.
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(dialog.m_context.individual, 1u);
}

// Tries each add entry on both sides of its limit: with the largest count that still offers it and
// with one more.
TEST_F(DataEntryTest, TheAddEntriesStopAtTheirLimits) {
  struct Limit {
    int list;
    const char* entry;
    // Gives the sample family the wanted number of relatives of one kind.
    std::function<void(Model&, int)> grow;
    int below, at;  // the largest count that offers the entry, the one that does not
  };
  const Limit limits[] = {
      {kIdParentList, "Add a parent...",
       [](Model& m, int n) {
         m.people[1].parents.clear();
         // Only the number of ids matters here: no families are added for 1000 and up.
         for (int i = 0; i < n; ++i) m.people[1].parents.push_back(1000 + i);
       },
       98, 99},
      {kIdSpouseList, "Add a spouse...",
       [](Model& m, int n) {
         m.people[1].marriages.clear();
         for (int i = 0; i < n; ++i) m.people[1].marriages.push_back(2000 + i);
       },
       98, 99},
      {kIdChildList, "Add a child...",
       [](Model& m, int n) { m.families[20].children.assign(static_cast<std::size_t>(n), 0); }, 98,
       99},
      {kIdSiblingList, "Add a sibling...",
       [](Model& m, int n) { m.families[10].children.assign(static_cast<std::size_t>(n), 0); }, 97,
       98},
  };
  for (const Limit& l : limits) {
    for (const int count : {l.below, l.at}) {
      family_ = Model_SampleFamily();
      l.grow(family_, count);
      DataEntryContext context = Context(1, 20, 10);
      bool offered = false;
      Script({[&] {
        const auto entries = Entries(l.list);
        offered = std::find(entries.begin(), entries.end(), l.entry) != entries.end();
        // Ends the dialog within the same step, as the list is complete once it is open.
        Command(IDOK);
      }});
      EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
      // Expects true for the first count and false for the second, so one line checks both sides.
      EXPECT_EQ(offered, count == l.below) << l.entry << " with " << count;
    }
  }
}

// The lists are not rebuilt when a page changes a relative; the page only sets a flag, which the
// next drop-down acts on.
TEST_F(DataEntryTest, ARelativeChangedByAPageIsListedAtTheNextDropDown) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
    // A page linked a second husband and said so.
    family_.families[21] = Model_Family(7, 1, {});
    family_.people[7] = Model_Person("Sam Green", 1, {}, {21});
    // The marriage is entered on Ann's side too, next to the family and the new husband, so the
    // list can be built from her record.
    family_.people[1].marriages.push_back(21);
    // Set in the dialog's own context, because that is the one its pages work on; the caller's is
    // a separate object.
    Dialog()->m_context.relatives_changed = 1;
    // The message a combo box sends its parent when it opens, sent directly so that no mouse is
    // needed.
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(kIdSpouseList, CBN_DROPDOWN),
                reinterpret_cast<LPARAM>(List(kIdSpouseList)));
    EXPECT_EQ(Entries(kIdSpouseList),
              (std::vector<std::string>{"Spouse", "Tom Brown", "Sam Green", "Add a spouse..."}));
    // The drop-down has used up the flag, so it marks only changes made after this list was built.
    EXPECT_EQ(Dialog()->m_context.relatives_changed, 0);
    Command(IDOK);
  }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

// ---- Ending ----

TEST_F(DataEntryTest, ReadOnlyOffersNoNewRelativesAndCancelsWithoutAsking) {
  // With changes pending, Cancel would ask if the context were not read-only, so the zero count
  // below proves something.
  family_.changed = 1;
  DataEntryContext context = Context(1, 20, 10);
  context.read_only = 1;
  int asked = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++asked;
    return IDNO;
  });
  Script({[&] {
    for (int id : {kIdParentList, kIdSpouseList, kIdChildList, kIdSiblingList}) {
      // Looks for the common start of the four add entries, whatever relative they name.
      for (const std::string& e : Entries(id)) EXPECT_EQ(e.find("Add a"), std::string::npos) << e;
    }
    Command(IDCANCEL);
  }});
  // The export returns 1 for Cancel and 0 for OK.
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 1);
  EXPECT_EQ(asked, 0);
}

// The first Cancel is answered No and must leave the dialog open; Escape then asks again and is
// answered Yes. After that come the two cases without a question.
TEST_F(DataEntryTest, CancelAfterChangesAsksWithTheNameAndNoKeepsTheDialog) {
  family_.changed = 1;
  DataEntryContext context = Context(1, 20, 10);
  std::vector<std::string> asked;
  // Captured by reference, so the second step can change the answer for the next question.
  int answer = IDNO;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // Caption, text and buttons go into one string, so a single comparison covers the whole
    // question.
    asked.push_back(std::string(caption) + ": " + text +
                    ((type & MB_YESNO) == MB_YESNO ? " [Yes No]" : ""));
    return answer;
  });
  Script({[&] { Command(IDCANCEL); },
          [&] {
            EXPECT_TRUE(IsWindow(Frame()) && Dialog() != nullptr) << "No keeps the dialog";
            answer = IDYES;
            Key(VK_ESCAPE);
          }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"Genvora: Lose all changes to Ann Smith? [Yes No]",
                                             "Genvora: Lose all changes to Ann Smith? [Yes No]"}));
  // Nothing changed, or no name to ask about: Cancel asks nothing.
  for (const bool nameless : {false, true}) {
    family_ = Model_SampleFamily();
    // The first round has a name but no changes, the second has changes but no name; either alone
    // is enough to skip the question.
    family_.changed = nameless ? 1 : 0;
    if (nameless) family_.people[1].name.clear();
    // The answerer is still in place and would say Yes, so a question would not hold up the
    // dialog; only this list would show it.
    asked.clear();
    context = Context(1, 20, 10);
    Script({[&] { Command(IDCANCEL); }});
    EXPECT_EQ(DataEntryDialog(nullptr, &context), 1);
    EXPECT_TRUE(asked.empty());
  }
}

// The same key is pressed twice, first in a multi-line edit and then in a list, so only the
// focused control makes the difference.
TEST_F(DataEntryTest, EnterStaysInAMultiLineEditAndOtherwiseMeansOk) {
  DataEntryContext context = Context(1, 20, 10);
  HWND notes = nullptr;
  Script({[&] {
            // The sheet is asked for the page now shown, so that the new edit becomes a child of
            // that page like its own controls.
            HWND page = reinterpret_cast<HWND>(
                SendMessage(Dialog()->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
            notes = CreateWindowEx(0, "edit", "line",
                                   WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 5, 5, 200,
                                   60, page, reinterpret_cast<HMENU>(1290), nullptr, nullptr);
            SetFocus(notes);
            // Puts the caret after the four characters of "line", so the line break lands at the
            // end of the text.
            SendMessage(notes, EM_SETSEL, 4, 4);
            Key(VK_RETURN);
            Next();
          },
          [&] {
            EXPECT_TRUE(Dialog() != nullptr) << "Enter stayed in the notes";
            char text[32] = {};
            GetWindowText(notes, text, sizeof text);
            EXPECT_STREQ(text, "line\r\n");
            // A combo box does not want Enter for itself, so the key now means OK and the call
            // returns 0.
            SetFocus(List(kIdSpouseList));
            Key(VK_RETURN);
          }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

// Three requests for help, from the button, the frame and the page, must reach the owner with the
// same topic.
TEST_F(DataEntryTest, HelpAndF1AskTheOwnerForTheDataEntryTopic) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
            SendMessage(Frame(), WM_COMMAND, IDHELP, 0);
            EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{kHelpDataEntry}) << "the button sends";
            // Posted, so that it passes through the dialog's message loop, unlike the button's
            // command, which was sent and could be checked at once.
            PostMessage(Frame(), WM_HELP, 0, 0);
            HWND page = reinterpret_cast<HWND>(
                SendMessage(Dialog()->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
            PostMessage(page, WM_HELP, 0, 0);
            Next();
          },
          [&] {
            // One entry from the button and two from the posted messages; the second step sees
            // them because the loop has run in between.
            EXPECT_EQ(HelpAsked(),
                      (std::vector<LPARAM>{kHelpDataEntry, kHelpDataEntry, kHelpDataEntry}));
            char context_text[16] = {};
            GetDlgItemText(Frame(), 7501, context_text, sizeof context_text);
            EXPECT_STREQ(context_text, "31410000");
            Command(IDOK);
          }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

TEST_F(DataEntryTest, TheSheetSitsInItsPlaceWithTabsAndPagesInThePageColour) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
    CDataEntryDlg* d = Dialog();
    RECT place{};
    RECT sheet{};
    GetWindowRect(GetDlgItem(Frame(), kIdSheetPlace), &place);
    GetWindowRect(d->m_sheet.m_hWnd, &sheet);
    // The sheet starts 7 pixels to the left of and above the placeholder: a place at 20 puts it at
    // 13.
    EXPECT_EQ(sheet.left, place.left - 7);
    EXPECT_EQ(sheet.top, place.top - 7);
    // With this style the Tab key can move from the frame's controls into those of the pages.
    EXPECT_TRUE(GetWindowLong(d->m_sheet.m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    // Passes when the sheet has no OK button and also when it has one that is hidden.
    EXPECT_EQ(GetDlgItem(d->m_sheet.m_hWnd, IDOK) != nullptr &&
                  IsWindowVisible(GetDlgItem(d->m_sheet.m_hWnd, IDOK)),
              FALSE)
        << "the sheet has no buttons of its own";
    HWND tabs = d->m_sheet.GetTabControl();
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 6);
    // Paints now, as the checks below read pixels from the screen and not from window data.
    UpdateWindow(Frame());
    RECT first{};
    RECT second{};
    SendMessage(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    HDC dc = GetDC(tabs);
    // Near the tabs' edges, clear of their texts.
    EXPECT_EQ(GetPixel(dc, first.left + 6, first.top + 3), kDataPageColor);
    EXPECT_EQ(GetPixel(dc, second.right - 4, second.top + 3), kDataPageColor);
    ReleaseDC(tabs, dc);
    // The page is a window of its own and needs its own device context for the last pixel.
    HWND page =
        reinterpret_cast<HWND>(SendMessage(d->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    dc = GetDC(page);
    EXPECT_EQ(GetPixel(dc, 10, 10), kDataPageColor);
    ReleaseDC(page, dc);
    Command(IDOK);
  }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

// ---- The source indicator ----

class SourceIndicatorTest : public WindowTest {
 protected:
  // Builds a plain window in the part of the page and an edit in the part of the field, with a
  // context for Ann, 1, and her marriage, 20.
  void SetUp() override {
    WindowTest::SetUp();
    family_ = Model_SampleFamily();
    model = &family_;
    page_ = Make("page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300);
    field_ = CreateWindowEx(0, "edit", "", WS_CHILD | WS_VISIBLE, 20, 20, 120, 20, page_,
                            reinterpret_cast<HMENU>(1283), nullptr, nullptr);
    context_.file = kFile;
    context_.individual = 1;
    context_.marriage = 20;
    // Not a real window, only a value to recognise: 0x77 is the 119 that the citation dialog's log
    // shows.
    context_.view_window = reinterpret_cast<HWND>(std::intptr_t{0x77});
    context_.services = Model_Services();
    // Catches the grid notification at the parent and notes id, code, row and column. An empty
    // result leaves other messages to their usual handling.
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
      if (w == page_ && m == WM_NOTIFY) {
        const auto* info = reinterpret_cast<const GridDispInfo*>(lp);
        notified_.push_back(std::to_string(wp) + " " +
                            std::to_string(static_cast<int>(info->hdr.code)) + " " +
                            std::to_string(info->item.row) + " " + std::to_string(info->item.col));
        return 0;
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    // The handler captures this fixture and model holds the address of its family, so both are let
    // go before the fixture ends.
    set_message_handler(nullptr);
    model = nullptr;
    WindowTest::TearDown();
  }
  // Press and release both fall inside the button, which is what makes them a click.
  static void Click(HWND button) {
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }

  Model family_;
  DataEntryContext context_{};
  HWND page_ = nullptr;
  HWND field_ = nullptr;
  std::vector<std::string> notified_;
};

TEST_F(SourceIndicatorTest, BesideAFieldItShowsWhileCitedAndTellsItsPageAfterTheDialog) {
  // Needed before the indicator is made, because its constructor loads a bitmap from the module.
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  CSourceIndicator indicator;
  ASSERT_TRUE(indicator.CreateBesideControl(CWnd::FromHandle(field_), 1324));
  indicator.Bind(&context_, 1, 0);
  EXPECT_FALSE(IsWindowVisible(indicator.m_hWnd)) << "no citations: hidden";
  family_.citations = 2;
  indicator.Refresh();
  EXPECT_TRUE(IsWindowVisible(indicator.m_hWnd));

  // Bound to Ann and her marriage: a later switch of the context does not move it.
  context_.individual = 6;
  context_.read_only = 1;
  // As if the user had deleted the last citation in the dialog.
  family_.citations_after_dialog = 0;
  message_log().Clear();
  Click(indicator.m_hWnd);
  // Individual 1 and marriage 20 are the ids copied by Bind, although the context has moved to 6.
  // The closing 1 is the read-only flag, which was set after binding and is read from the context
  // at the click.
  EXPECT_EQ(family_.source_asked, std::vector<std::string>{"1 1 20 1 0 119 parent same 1"});
  EXPECT_FALSE(IsWindowVisible(indicator.m_hWnd)) << "the last citation went";
  EXPECT_EQ(message_log().Count(page_, kMsgRefreshIndicators), 1);
  EXPECT_EQ(message_log().Of(page_, {kMsgRefreshIndicators}).size(), 1u);
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.window == page_ && m.message == kMsgRefreshIndicators) {
      // The page learns which indicator it was from the control id given at creation.
      EXPECT_EQ(m.wparam, 1324u);
    }
  }

  // A field that cannot carry citations: the main program refused, nothing more happens.
  family_.source_box_answer = 0;
  family_.citations = 1;
  // Brings the button back into view, so that the last check can tell that the refused click left
  // it alone.
  indicator.Refresh();
  message_log().Clear();
  Click(indicator.m_hWnd);
  EXPECT_EQ(message_log().Count(page_, kMsgRefreshIndicators), 0);
  EXPECT_TRUE(IsWindowVisible(indicator.m_hWnd));
}

// A row number alone turns the same button into a grid cell's indicator; the way it is created
// does not change.
TEST_F(SourceIndicatorTest, InAGridRowItTellsTheGridItsCellAndKeepsItsShownFlag) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  CSourceIndicator indicator;
  ASSERT_TRUE(indicator.CreateBesideControl(CWnd::FromHandle(field_), 8));
  // Set before Bind, because Bind refreshes at once and m_shown is kept only when there is a row.
  indicator.m_row = 3;
  indicator.m_col = 4;
  family_.citations = 1;
  indicator.Bind(&context_, 42, 2);
  EXPECT_TRUE(indicator.m_shown);
  family_.citations_after_dialog = 4;
  Click(indicator.m_hWnd);
  // Field 42 and fact index 2 arrive as bound, and the closing 0 is the read-only flag, not set in
  // this test.
  EXPECT_EQ(family_.source_asked, std::vector<std::string>{"1 1 20 42 2 119 parent same 0"});
  // Control 8 sends code -101 for row 3, column 4, the same code the grid uses for a changed cell.
  EXPECT_EQ(notified_, std::vector<std::string>{"8 -101 3 4"});
  EXPECT_TRUE(indicator.m_shown);
  // With the last citation gone, a plain refresh, without a click, has to drop the flag as well.
  family_.citations = 0;
  indicator.Refresh();
  EXPECT_FALSE(indicator.m_shown);
}

}  // namespace
