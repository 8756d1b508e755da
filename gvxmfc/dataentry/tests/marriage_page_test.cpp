// The Marriage page inside the data-entry dialog, over the tests' family: the spouse list and a
// spouse named or made by typing, the statuses, fields stored when left, the facts grid and its
// entry line, and the Marriage Notes dialog with notes that do not fit.
#include "gvxmfc/dataentry/marriage_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gvxmfc/dataentry/tests/support/dialog_fixture.h"
#include "gvxmfc/dataentry/tests/support/family_model.h"
#include "gvxmfc/grid/grid_ctrl.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

namespace {

// The page's zero-based place in the sheet. One test also compares it with GetActiveIndex to see
// that the page was not left.
constexpr int kMarriage = 1;

// The tests act on the page's controls while the dialog runs and then compare family_.log with the
// exact writes expected, in order. Many of them leave the focus in the field just typed into, so
// the write has to come from leaving the page and not from a change of focus. The static helpers
// need the Marriage page to be showing, because they look controls up on Page().
class MarriagePageTest : public DataEntryTest {
 protected:
  // The dialog on Ann and her marriage with the Marriage page showing (ActOnPage).
  void OnMarriage(std::uint32_t marriage, std::function<void()> act,
                  std::function<void()> after = nullptr) {
    ActOnPage(kMarriage, marriage, std::move(act), std::move(after));
  }
  static HWND Item(int id) { return GetDlgItem(Page(), id); }
  static std::string Text(int id) {
    char text[300] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // Returns the items in list order, so comparisons check the order too. CB_GETLBTEXT takes no
  // buffer size: the items used in tests have to stay below 128 characters.
  static std::vector<std::string> Items(int id) {
    std::vector<std::string> out;
    const auto count = SendMessage(Item(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[128] = {};
      SendMessage(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Reads the selected list item, not the text in a combo's edit. "(none)" means no selection and
  // is distinct from "None", which is a real end status.
  static std::string Shown(int id) {
    const auto at = SendMessage(Item(id), CB_GETCURSEL, 0, 0);
    if (at < 0) return "(none)";
    char text[128] = {};
    SendMessage(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // Chooses by text, so the tests do not depend on item positions. The search starts at -1 to
  // cover the whole list. CB_SETCURSEL does not notify the parent, hence the CBN_SELCHANGE sent
  // afterwards. A missing item fails the test but ends only this helper; the calling test runs on.
  static void Select(int id, const std::string& text) {
    const auto at = SendMessage(Item(id), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(at, 0) << text;
    SendMessage(Item(id), CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(Item(id)));
  }
  // The user types into a field (or a combo's edit) and the focus stays there.
  static void Type(int id, const char* text) {
    SetFocus(Item(id));
    SetWindowText(Item(id), text);
  }
  // Ann married three times without a spouse in marriages 30, 31 and 32, the second current.
  void ThreeUnnamedMarriages() {
    for (std::uint32_t m : {30u, 31u, 32u}) {
      // Only the wife is filled in; the husband stays unset, which is what makes these marriages
      // spouseless. They are added after marriage 20, so 30 comes second in Ann's list.
      family_.families[m].wife = 1;
      family_.people[1].marriages.push_back(m);
    }
  }
};

TEST_F(MarriagePageTest, MarriagesWithoutASpouseAreNumberedAndTypingMakesTheSpouse) {
  ThreeUnnamedMarriages();
  OnMarriage(30, [&] {
    // The numbering counts only the marriages without a spouse: 20 shows Tom, 30 is the first and
    // gets no number, 31 becomes 2 and 32 becomes 3. The numbers keep the items apart in the list.
    EXPECT_EQ(Items(kIdMrgSpouse), (std::vector<std::string>{"Tom Brown", "<No Spouse>",
                                                             "<No Spouse 2>", "<No Spouse 3>"}));
    EXPECT_EQ(Shown(kIdMrgSpouse), "<No Spouse>");
    Type(kIdMrgSpouse, "Bob Green");
  });
  // A man for Ann, attached as husband, named as typed; the item shows the stored name.
  EXPECT_EQ(family_.log, (std::vector<std::string>{"new ind 1 -> 100", "attach 100 30 1",
                                                   "name 100 Bob Green"}));
  EXPECT_EQ(family_.families[30].husband, 100u);
  EXPECT_EQ(context_.relatives_changed, 1) << "the frame refills its lists";
  EXPECT_EQ(context_.marriage, 30u);
}

TEST_F(MarriagePageTest, RenamingAnExistingSpouseMakesNoOneAndAnEmptyNameKeepsThePage) {
  std::vector<std::string> boxes;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR caption, UINT) {
    boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
  });
  OnMarriage(20, [&] { Type(kIdMrgSpouse, "Thomas Brown"); });
  EXPECT_EQ(family_.log, std::vector<std::string>{"name 2 Thomas Brown"});
  EXPECT_TRUE(boxes.empty());

  // Emptied: the page is not left, and the name is not wiped.
  family_ = Model_SampleFamily();
  // The second function runs after the attempt to leave. It has to type a name again, or the page
  // would go on refusing to be left.
  OnMarriage(
      20, [&] { Type(kIdMrgSpouse, ""); },
      [&] {
        EXPECT_EQ(Dialog()->m_sheet.GetActiveIndex(), kMarriage) << "the page stays";
        EXPECT_EQ(boxes, std::vector<std::string>{"Genvora: You must type in a name"});
        Type(kIdMrgSpouse, "Tom Brown");
      });
  // The name typed last equals the stored one, so even the successful leave writes nothing.
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(family_.people[2].name, "Tom Brown");
}

TEST_F(MarriagePageTest, UnstoredStatusesShowMarriedAndNoneAndTheStoredOnesAreNoChange) {
  OnMarriage(20, [&] {
    EXPECT_EQ(Shown(kIdMrgBeginStatus), "Married");
    EXPECT_EQ(Shown(kIdMrgEndStatus), "None");
    // The list already shows this item, yet choosing it counts as a change, because the comparison
    // is with what is stored and not with what is shown.
    Select(kIdMrgBeginStatus, "Married");
    Select(kIdMrgEndStatus, "Divorce");
    EXPECT_EQ(Shown(kIdMrgEndStatus), "Divorce") << "read back after the change";
  });
  // "Married" only stood for the unstored status: chosen, it is stored.
  EXPECT_EQ(family_.log, (std::vector<std::string>{"mrg 96 Married", "mrg 95 Divorce"}));
  family_ = Model_SampleFamily();
  // Kind 2 shows as "Partners" and status 2 as "Separation". Both are stored values this time, so
  // choosing them again must write nothing.
  family_.families[20].kind = 2;
  family_.families[20].status = 2;
  OnMarriage(20, [&] {
    EXPECT_EQ(Shown(kIdMrgBeginStatus), "Partners");
    EXPECT_EQ(Shown(kIdMrgEndStatus), "Separation");
    Select(kIdMrgBeginStatus, "Partners");
    Select(kIdMrgEndStatus, "Separation");
  });
  EXPECT_TRUE(family_.log.empty()) << "the statuses it has are no change";
}

TEST_F(MarriagePageTest, TheFieldWithTheFocusIsStoredBeforeThePageIsLeft) {
  struct Case {
    int field;
    const char* typed;
    std::vector<std::string> written;
  };
  // Only the date is followed by a check of the couple. The place goes through whole, its comma
  // included.
  const Case cases[] = {
      {kIdMrgDate, "1 Jan 1990", {"mrg 86 1 Jan 1990", "check couple 20"}},
      {kIdMrgPlace, "Leeds, Yorkshire", {"mrg 89 Leeds, Yorkshire"}},
      // Eleven characters: all of them reach the main program.
      {kIdMrgRefNum, "ABCDEFGHIJK", {"mrg 97 ABCDEFGHIJK"}},
  };
  for (const Case& c : cases) {
    family_ = Model_SampleFamily();
    OnMarriage(20, [&] { Type(c.field, c.typed); });
    EXPECT_EQ(family_.log, c.written) << c.typed;
  }
  // Left unchanged: nothing.
  family_ = Model_SampleFamily();
  family_.families[20].date = "1975";
  // Having the focus is not enough for a write: the text must also differ from the stored "1975".
  OnMarriage(20, [&] {
    EXPECT_EQ(Text(kIdMrgDate), "1975");
    SetFocus(Item(kIdMrgDate));
  });
  EXPECT_TRUE(family_.log.empty());
}

TEST_F(MarriagePageTest, WithoutAMarriageEverythingIsEmptyAndDisabled) {
  // Both sides are removed, Ann's list and the family record, so that no marriage is left to fall
  // back on when the dialog opens with marriage 0.
  family_.people[1].marriages.clear();
  family_.families.erase(20);
  OnMarriage(0, [&] {
    for (int id : {kIdMrgBeginStatus, kIdMrgEndStatus, kIdMrgDate, kIdMrgPlace, kIdMrgRefNum,
                   kIdMrgFactName, kIdMrgAddFact, kIdMrgSpouse, kIdMrgNotes, kIdMrgDateCalc}) {
      EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    }
    EXPECT_TRUE(Items(kIdMrgSpouse).empty());
    EXPECT_EQ(Text(kIdMrgDate), "");
  });
  EXPECT_TRUE(family_.log.empty());
}

TEST_F(MarriagePageTest, TheGridShowsTheFactsAndTheEntryLineAddsOne) {
  family_.families[20].facts = {{"Engagement", "1974", "York"}, {"Banns", "1975", ""}};
  OnMarriage(20, [&] {
    CMarriagePage& page = Dialog()->m_marriagePage;
    ASSERT_NE(page.m_grid, nullptr);
    EXPECT_EQ(page.m_grid->GetRowCount(), 2);
    EXPECT_EQ(page.m_grid->GetCellText(0, 0), "Engagement");
    EXPECT_EQ(page.m_grid->GetCellText(0, 2), "York");
    // GetCellCheck returns whether the box is ticked and reports through this variable whether it
    // can be used. It is TRUE after the first row, so the FALSE expected for the second row must
    // come from the second call. "Banns" has a date but no comment, hence no second value to
    // prefer.
    BOOL enabled = FALSE;
    EXPECT_TRUE(page.m_grid->GetCellCheck(0, 3, &enabled)) << "the preferred value";
    EXPECT_TRUE(enabled) << "the fact has a second value";
    EXPECT_FALSE(page.m_grid->GetCellCheck(1, 3, &enabled));
    EXPECT_FALSE(enabled);
    // The names come in alphabetical order, while the grid keeps the order of the facts,
    // "Engagement" first.
    EXPECT_EQ(Items(kIdMrgFactName), (std::vector<std::string>{"Banns", "Engagement"}));
    // A place pasted into the comment cell keeps its comma.
    page.m_grid->PasteText(1, 2, "Leeds, Yorkshire");
    // The entry line: a name, then a date, then Add.
    Select(kIdMrgFactName, "Banns");
    EXPECT_FALSE(IsWindowEnabled(Item(kIdMrgAddFact))) << "nothing to add yet";
    // An edit control reports SetWindowText to its parent by itself, so Add becomes available
    // without a notification sent by hand. The spaces around the date are dropped before it is
    // stored, as "add Banns|1976|" shows; the empty end is the missing comment.
    SetWindowText(Item(kIdMrgFactDate), "  1976 ");
    EXPECT_TRUE(IsWindowEnabled(Item(kIdMrgAddFact)));
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdMrgAddFact, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(kIdMrgAddFact)));
    EXPECT_EQ(page.m_grid->GetRowCount(), 3);
  });
  EXPECT_EQ(family_.log,
            (std::vector<std::string>{"cell 1 2 Leeds, Yorkshire", "add Banns|1976|"}));
  EXPECT_EQ(family_.fact_lists, 0) << "the page gave its fact list back";
}

TEST_F(MarriagePageTest, NotesAreWrittenOnlyWhenChangedAndNeverWhenTheyDidNotFit) {
  struct Case {
    const char* what;
    std::string notes;
    const char* typed;  // null: left as shown
    bool read_only_shown;
    std::vector<std::string> written;
  };
  const std::string huge(70000, 'n');
  const Case cases[] = {
      {"unchanged", "Wed in the rain.", nullptr, false, {}},
      {"changed", "Wed in the rain.", "Wed in the sun.", false, {"notes Wed in the sun."}},
      {"too long to hold", huge, nullptr, true, {}},
  };
  // Each case needs three script steps, since two dialogs are open one inside the other: the first
  // opens the notes, the second works in them and closes them with OK, the third ends the
  // data-entry dialog.
  for (const Case& c : cases) {
    family_ = Model_SampleFamily();
    family_.families[20].notes = c.notes;
    std::string caption;
    bool read_only = false;
    DataEntryContext context = Context(1, 20, 10);
    Script({[&] {
              Dialog()->m_sheet.SetActivePage(kMarriage);
              // Cleared once the page is showing, so that the log holds only what the notes cause.
              family_.log.clear();
              // Posted, not sent: the handler runs a modal dialog and would not return until that
              // closed. Posting lets this step finish, so the next one can act inside the notes
              // dialog.
              PostMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdMrgNotes, BN_CLICKED),
                          reinterpret_cast<LPARAM>(Item(kIdMrgNotes)));
            },
            [&] {
              // The active window is now the notes dialog, so the edit is looked up there and not
              // on Page().
              HWND notes = GetDlgItem(GetActiveWindow(), 1348);
              char text[64] = {};
              GetWindowText(GetActiveWindow(), text, sizeof text);
              caption = text;
              read_only = (GetWindowLong(notes, GWL_STYLE) & ES_READONLY) != 0;
              if (c.typed != nullptr) SetWindowText(notes, c.typed);
              Command(IDOK);
            },
            [&] { Command(IDOK); }});
    ASSERT_EQ(DataEntryDialog(nullptr, &context), 0);
    EXPECT_EQ(family_.log, c.written) << c.what;
    EXPECT_EQ(read_only, c.read_only_shown) << c.what;
    EXPECT_EQ(caption, "Marriage Notes - Ann Smith and Tom Brown") << c.what;
    // The length shows that nothing was cut. The 70000 characters are all still there after OK,
    // although the dialog could not hold them; the changed notes have the 15 characters typed.
    EXPECT_EQ(family_.families[20].notes.size(),
              c.typed ? std::string(c.typed).size() : c.notes.size())
        << c.what;
  }
}

TEST_F(MarriagePageTest, TheDateCalculatorAndCtrlSFollowTheFieldThatHadTheFocus) {
  family_.citations = 1;
  OnMarriage(20, [&] {
    CMarriagePage& page = Dialog()->m_marriagePage;
    HWND calc = Item(kIdMrgDateCalc);
    // A real press takes the focus to the button, so the page has to learn of the field before
    // that. The button-down message goes through PreTranslateMessage while the field still has the
    // focus, and only then does the click follow. Without the first step the page would miss the
    // press that tells it which field was in use.
    const auto press_calc = [&] {
      MSG down{calc, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {}};
      page.PreTranslateMessage(&down);
      SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdMrgDateCalc, BN_CLICKED),
                  reinterpret_cast<LPARAM>(calc));
    };
    SetFocus(Item(kIdMrgDate));
    press_calc();
    EXPECT_EQ(GetFocus(), Item(kIdMrgDate)) << "the focus comes back";
    SetFocus(Item(kIdMrgRefNum));
    press_calc();
    // Ctrl+S in the date: the marriage fact's citations.
    MSG ctrl_s{Item(kIdMrgDate), WM_CHAR, 19, 0, 0, {}};
    EXPECT_TRUE(page.PreTranslateMessage(&ctrl_s));
  });
  // The fourth number is the date field to fill: 86 when the focus was in the date, 0 when it was
  // in the reference number, which is not a date.
  EXPECT_EQ(family_.log,
            (std::vector<std::string>{"date calc 20 1 0 86 0 0", "date calc 20 1 0 0 0 0"}));
  ASSERT_EQ(family_.source_asked.size(), 1u);
  // Only the start of the request is compared. It names field 89, the place, although the focus
  // was in the date, field 86: both belong to the same marriage fact.
  EXPECT_EQ(family_.source_asked[0].substr(0, 12), "1 1 20 89 0 ");
}

}  // namespace
