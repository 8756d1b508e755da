// The Facts page inside the data-entry dialog, over the tests' family: the fields written when
// left and only when changed, an unnamed individual, the sex, the entry line and Add, grid edits
// with the text the main program stores, the date calculator and Ctrl+S.
#include "gvxmfc/dataentry/facts_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

class FactsPageTest : public DataEntryTest {
 protected:
  void SetUp() override {
    DataEntryTest::SetUp();
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  // Runs the dialog on `who` with the Facts page showing; `act` runs on the page, then the
  // Address page is asked for (the page is left), `after` runs and the dialog ends with OK.
  void OnFacts(std::uint32_t who, std::function<void()> act,
               std::function<void()> after = nullptr) {
    DataEntryContext context = Context(who, 0, 0);
    Script({[&] { Next(); },
            [&] {
              family_.log.clear();
              act();
              Next();
            },
            [&] {
              Dialog()->m_sheet.SetActivePage(2);
              if (after) after();
              Command(IDOK);
            }});
    ASSERT_EQ(DataEntryDialog(nullptr, &context), 0);
  }
  static CFactPage& Facts() { return Dialog()->m_factPage; }
  static HWND Item(int id) { return GetDlgItem(Page(), id); }
  static std::string Text(int id) {
    char text[300] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // The user types into a field, then moves the focus on (which commits it, once the posted
  // commit is handled).
  void TypeAndLeave(int id, const char* text, int next) {
    SetFocus(Item(id));
    SetWindowText(Item(id), text);
    SetFocus(Item(next));
    Pump();
  }
  static void Click(int id) {
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }
  static void ChooseSex(int sex) {
    SendMessage(Item(kIdFactsSex), CB_SETCURSEL, static_cast<WPARAM>(sex), 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdFactsSex, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(Item(kIdFactsSex)));
  }
  static void FactName(const char* text) {
    SetWindowText(Item(kIdFactsFactName), text);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdFactsFactName, CBN_EDITCHANGE),
                reinterpret_cast<LPARAM>(Item(kIdFactsFactName)));
  }

  std::vector<std::string> boxes_;
};

TEST_F(FactsPageTest, EachFieldIsWrittenWhenLeftOnlyWhenChangedAndShownAsStored) {
  Person& ann = family_.people[1];
  ann.fields = {{8, "1950"}, {23, "York"}};
  OnFacts(1, [&] {
    EXPECT_EQ(GetFocus(), Item(kIdFactsName));
    EXPECT_EQ(Text(kIdFactsName), "Ann Smith");
    EXPECT_EQ(Text(kIdFactsBirthDate), "1950");
    EXPECT_EQ(Text(kIdFactsBirthPlace), "York");
    TypeAndLeave(kIdFactsName, "Ann Smith", kIdFactsBirthDate);  // as it was
    TypeAndLeave(kIdFactsBirthDate, "1951", kIdFactsBirthPlace);
    TypeAndLeave(kIdFactsBirthPlace, "York", kIdFactsDeathDate);  // as it was
    TypeAndLeave(kIdFactsDeathDate, "2001", kIdFactsDeathPlace);
    TypeAndLeave(kIdFactsDeathPlace, "Hull", kIdFactsName);
    TypeAndLeave(kIdFactsName, "Ann Brown", kIdFactsBirthDate);
    EXPECT_EQ(Text(kIdFactsDeathPlace), "Hull") << "read back after the write";
  });
  // A date is followed by the main program's checks of the individual.
  EXPECT_EQ(family_.log, (std::vector<std::string>{"set 8 1951", "check 1", "set 9 2001", "check 1",
                                                   "set 24 Hull", "name 1 Ann Brown"}));
  EXPECT_EQ(family_.people[1].name, "Ann Brown");
}

TEST_F(FactsPageTest, LeavingTheNameForAnotherProgramWritesNothingUntilTheUserComesBack) {
  OnFacts(1, [&] {
    SetFocus(Item(kIdFactsName));
    SetWindowText(Item(kIdFactsName), "Anne Smith");
    HWND frame = Frame();
    SetActiveWindow(main_);  // another program's window comes to the front
    SetActiveWindow(frame);
    EXPECT_TRUE(family_.log.empty());
  });
  // Still typed when the page is left: stored then.
  EXPECT_EQ(family_.log, std::vector<std::string>{"name 1 Anne Smith"});
}

TEST_F(FactsPageTest, AnUnnamedIndividualGetsOnlyTheNameUntilOneIsTypedAndCannotLeaveWithout) {
  family_.people[1].name = "";
  OnFacts(
      1,
      [&] {
        for (int id : {kIdFactsSex, kIdFactsBirthDate, kIdFactsDeathPlace, kIdFactsFactName}) {
          EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
        }
        EXPECT_TRUE(IsWindowEnabled(Item(kIdFactsName)));
        SetFocus(Item(kIdFactsName));
        SetWindowText(Item(kIdFactsName), "B");
        EXPECT_TRUE(IsWindowEnabled(Item(kIdFactsBirthDate))) << "a name is being typed";
        SetWindowText(Item(kIdFactsName), "");
        EXPECT_FALSE(IsWindowEnabled(Item(kIdFactsBirthDate)));
      },
      [&] {
        EXPECT_EQ(Dialog()->m_sheet.GetActiveIndex(), 0) << "the page stays";
        EXPECT_EQ(boxes_, std::vector<std::string>{"You must type in a name"});
        EXPECT_EQ(GetFocus(), Item(kIdFactsName));
        SetWindowText(Item(kIdFactsName), "Bea Hart");
        Dialog()->m_sheet.SetActivePage(2);
      });
  EXPECT_EQ(family_.log, std::vector<std::string>{"name 1 Bea Hart"});

  // A name emptied on a named individual is never written: the old one stays.
  family_ = Model_SampleFamily();
  boxes_.clear();
  OnFacts(
      1, [&] { TypeAndLeave(kIdFactsName, "  ", kIdFactsBirthDate); },
      [&] {
        EXPECT_EQ(boxes_.size(), 1u);
        SetWindowText(Item(kIdFactsName), "Ann Smith");
        Dialog()->m_sheet.SetActivePage(2);
      });
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(family_.people[1].name, "Ann Smith");
}

TEST_F(FactsPageTest, ASexChangeWritesTheSexThenTheSpouseOrderEachTime) {
  OnFacts(1, [&] {
    EXPECT_EQ(SendMessage(Item(kIdFactsSex), CB_GETCURSEL, 0, 0), 2) << "Ann is female";
    ChooseSex(2);  // no change
    ChooseSex(1);
    ChooseSex(0);
  });
  EXPECT_EQ(family_.log,
            (std::vector<std::string>{"sex 1 1", "spouse order 1", "sex 1 0", "spouse order 1"}));
}

TEST_F(FactsPageTest, AddIsOfferedByTheFactNameAndItsTextsAndAddsTheFact) {
  struct Case {
    const char* name;
    const char* date;
    const char* comment;
    bool date_enabled;
    bool add_enabled;
  };
  const Case cases[] = {
      {"", "", "", false, false},
      {"Name", "1900", "", false, false},
      {"name", "", "Nan", false, true},
      {"Occupation", "1900", "", true, true},
      {"Occupation", "  ", " ", true, false},
      {"Occupation", "", "Miller", true, true},
  };
  OnFacts(1, [&] {
    EXPECT_EQ(Facts().m_factName.GetCount(), 2);
    for (const Case& c : cases) {
      FactName(c.name);
      EXPECT_EQ(IsWindowEnabled(Item(kIdFactsFactDate)) != FALSE, c.date_enabled) << c.name;
      SetWindowText(Item(kIdFactsFactDate), c.date);
      SetWindowText(Item(kIdFactsFactComment), c.comment);
      EXPECT_EQ(IsWindowEnabled(Item(kIdFactsAdd)) != FALSE, c.add_enabled)
          << c.name << "|" << c.date << "|" << c.comment;
    }
    FactName(" Occupation ");
    SetWindowText(Item(kIdFactsFactDate), " 1901 ");
    Click(kIdFactsAdd);
    EXPECT_EQ(Facts().m_grid->GetRowCount(), 1);
    EXPECT_EQ(Facts().m_grid->GetCellText(0, 0), "Occupation");
    EXPECT_EQ(Text(kIdFactsFactName), "") << "the entry line is emptied";
    EXPECT_FALSE(IsWindowEnabled(Item(kIdFactsAdd)));
  });
  EXPECT_EQ(family_.log, std::vector<std::string>{"add Occupation|1901|"});
  EXPECT_EQ(family_.fact_lists, 0) << "the page gave its fact list back";
}

TEST_F(FactsPageTest, GridEditsAreStoredByColumnAndShowWhatTheMainProgramKept) {
  family_.people[1].facts = {{"Occupation", "abt 1900", "Miller"}, {"Residence", "", "York"}};
  OnFacts(1, [&] {
    CGridCtrl* grid = Facts().m_grid;
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetCellText(0, 1), "abt 1900");
    // The date typed in is shown as stored.
    grid->PasteText(0, 1, " abt 1901 ");
    EXPECT_EQ(grid->GetCellText(0, 1), "ABT 1901");
    // A place keeps its comma.
    grid->PasteText(1, 2, "Leeds, Yorkshire");
    EXPECT_EQ(grid->GetCellText(1, 2), "Leeds, Yorkshire");
    // The preferred box of the first row, which has a second value.
    NMHDR* header = nullptr;
    GridNotify note{};
    note.hdr.hwndFrom = grid->m_hWnd;
    note.hdr.idFrom = kIdFactsGrid;
    note.hdr.code = GVN_CHANGED;
    note.row = 0;
    note.col = 3;
    header = &note.hdr;
    SendMessage(Page(), WM_NOTIFY, kIdFactsGrid, reinterpret_cast<LPARAM>(header));
  });
  EXPECT_EQ(family_.log, (std::vector<std::string>{"cell 0 1 abt 1901", "cell 1 2 Leeds, Yorkshire",
                                                   "preferred 0 1"}));
  EXPECT_EQ(family_.people[1].facts[0].date, "ABT 1901");
}

TEST_F(FactsPageTest, TheDateCalculatorAndCtrlSFollowTheFieldThatHadTheFocus) {
  family_.people[1].facts = {{"Birth", "1950", ""}, {"Occupation", "1970", ""}};
  family_.citations = 1;
  OnFacts(1, [&] {
    CFactPage& page = Facts();
    HWND calc = Item(kIdFactsDateCalc);
    const auto press_calc = [&] {
      MSG down{calc, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {}};
      page.PreTranslateMessage(&down);
      Click(kIdFactsDateCalc);
    };
    SetFocus(Item(kIdFactsDeathDate));
    press_calc();
    EXPECT_EQ(GetFocus(), Item(kIdFactsDeathDate)) << "the focus comes back";
    // In the grid: the birth row, then another fact's row (date column).
    for (int row : {0, 1}) {
      SetFocus(page.m_grid->m_hWnd);
      page.m_focusRow = row;
      page.m_focusCol = 1;
      press_calc();
    }
    SetFocus(Item(kIdFactsName));
    press_calc();
    // Ctrl+S in the death place: the death sources; in a grid row: that row's.
    MSG in_place{Item(kIdFactsDeathPlace), WM_CHAR, 19, 0, 0, {}};
    EXPECT_TRUE(page.PreTranslateMessage(&in_place));
    page.m_focusRow = 1;
    page.m_focusCol = 2;
    MSG in_grid{page.m_grid->m_hWnd, WM_CHAR, 19, 0, 0, {}};
    EXPECT_TRUE(page.PreTranslateMessage(&in_grid));
  });
  EXPECT_EQ(family_.log,
            (std::vector<std::string>{"date calc 1 0 8 9 0 0", "date calc 1 0 8 9 0 0",
                                      "date calc 1 0 8 101 0 0", "date calc 1 0 0 0 0 0"}));
  ASSERT_EQ(family_.source_asked.size(), 2u);
  EXPECT_EQ(family_.source_asked[0].substr(0, 11), "1 1 0 24 0 ");
  EXPECT_EQ(family_.source_asked[1].substr(0, 12), "1 1 0 101 0 ");
}

}  // namespace
