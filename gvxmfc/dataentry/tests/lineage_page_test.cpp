// The Lineage page inside the data-entry dialog, over the tests' family: the relationship lists
// and the codes they store, the two natural-parent rules with the user's answers, the exclusion
// boxes, other parents, the headings, the married-name format and what leaving the page writes.
#include "gvxmfc/dataentry/lineage_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gvxmfc/dataentry/tests/support/dialog_fixture.h"
#include "gvxmfc/dataentry/tests/support/family_model.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"

namespace {

// The page's zero-based place in the dialog's sheet, given to SetActivePage. It has to follow the
// order of the pages in the sheet, or these tests would drive another page.
constexpr int kLineage = 4;

// Each test plays the user by changing a control and then sending the page the notification a real
// click or choice would cause. What the page did is read from family_.log, which lists the writes
// in order, so the tests check sequence as well as content. The static helpers look controls up on
// Page(), so they work only while the dialog runs and the wanted page is showing.
class LineagePageTest : public DataEntryTest {
 protected:
  // The dialog on Ann and her marriage 20 with the Lineage page showing (ActOnPage).
  void OnLineage(std::function<void()> act, std::function<void()> after = nullptr) {
    ActOnPage(kLineage, 20, std::move(act), std::move(after));
  }
  static HWND Item(int id) { return GetDlgItem(Page(), id); }
  static std::string Text(int id) {
    char text[256] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // Gives CB_ERR, which is -1, when no item is selected. The tests use that to tell an empty
  // choice from item 0, Natural.
  static int Selected(int id) {
    return static_cast<int>(SendMessage(Item(id), CB_GETCURSEL, 0, 0));
  }
  // CB_SETCURSEL changes the list without notifying its parent, so CBN_SELCHANGE is sent by hand.
  // It is sent rather than posted: the page's handler, any message box included, has finished when
  // this returns, and the list can be read straight away.
  static void Select(int id, int index) {
    SendMessage(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(Item(id)));
  }
  // Flips the box and then notifies the page, since BM_SETCHECK alone tells the parent nothing.
  // Neither step looks at whether the box is enabled, so a disabled box can be "clicked" too,
  // which the test of a missing mother uses.
  static void ClickBox(int id) {
    const bool checked = SendMessage(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessage(Item(id), BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }
  // Message boxes answered with `answer`, each recorded as "caption: text [type]".
  void AnswerBoxes(int answer) {
    set_message_box_answerer([this, answer](HWND, LPCSTR text, LPCSTR caption, UINT type) {
      // MB_OK is zero and has no bit to test, so a box without the MB_YESNO bit is recorded as
      // [OK].
      boxes_.push_back(std::string(caption) + ": " + text +
                       ((type & MB_YESNO) == MB_YESNO ? " [Yes No]" : " [OK]"));
      return answer;
    });
  }

  std::vector<std::string> boxes_;
};

TEST_F(LineagePageTest, EachRelationshipItemStoresItsCodeAndBringsTheOtherFamiliesInLine) {
  struct Case {
    int list;
    int index;
    std::vector<std::string> written;
  };
  // The position in the list is not the code stored. Item 0 stores 1, item 1 stores 2, item 2
  // stores 3, item 3 stores 0, and items 4 to 6 store their own number. Relation 6 is the father's
  // and 7 the mother's; the last number of "copy relation" is 1 for the father and 0 for the
  // mother.
  const Case cases[] = {
      {kIdLinFatherRelation, 1, {"relation 6 1 2", "copy relation 1 1"}},
      {kIdLinFatherRelation, 2, {"relation 6 1 3", "copy relation 1 1"}},
      {kIdLinFatherRelation, 3, {"relation 6 1 0", "copy relation 1 1"}},
      {kIdLinFatherRelation, 4, {"relation 6 1 4", "copy relation 1 1"}},
      {kIdLinFatherRelation, 5, {"relation 6 1 5", "copy relation 1 1"}},
      {kIdLinFatherRelation, 6, {"relation 6 1 6", "copy relation 1 1"}},
      {kIdLinMotherRelation, 1, {"relation 7 1 2", "copy relation 1 0"}},
  };
  AnswerBoxes(IDYES);
  for (const Case& c : cases) {
    // Every case needs Ann's natural parents back. With the code of the previous case still
    // stored, the list would not start at item 0 and no question would be due.
    family_ = Model_SampleFamily();
    boxes_.clear();
    OnLineage([&] {
      EXPECT_EQ(Selected(c.list), 0) << "natural to start with";
      Select(c.list, c.index);
    });
    EXPECT_EQ(family_.log, c.written) << c.list << " " << c.index;
    EXPECT_EQ(boxes_.size(), 1u) << "leaving the natural parent is asked about";
  }
  // Back to Natural where no other family holds a natural father: written without a question.
  family_ = Model_SampleFamily();
  // Relations are kept by family number. Code 2 in family 10 shows as item 1, so choosing item 0
  // is a real change and writes code 1.
  family_.people[1].father_rel[10] = 2;
  boxes_.clear();
  OnLineage([&] {
    EXPECT_EQ(Selected(kIdLinFatherRelation), 1);
    Select(kIdLinFatherRelation, 0);
  });
  EXPECT_EQ(family_.log, (std::vector<std::string>{"relation 6 1 1", "copy relation 1 1"}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LineagePageTest, TheNaturalParentRulesAskOrRefuseAndRestoreTheChoice) {
  // No to leaving the natural father: the list goes back, nothing is written.
  AnswerBoxes(IDNO);
  OnLineage([&] {
    // The question is asked and answered inside this call, so the next line already sees the list
    // put back to item 0.
    Select(kIdLinFatherRelation, 2);
    EXPECT_EQ(Selected(kIdLinFatherRelation), 0);
  });
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{
                        "Genvora: John Smith is the natural father of Ann Smith.  By changing the "
                        "status, Ann Smith will no longer have a natural relationship with any "
                        "father.  Is this what you want to do? [Yes No]"});

  // Natural for the adoptive father of the first family while John, in the second, is the
  // natural one: refused with OK, the list goes back.
  family_ = Model_SampleFamily();
  family_.families[11] = Model_Family(7, 0, {1});
  family_.people[7] = Model_Person("Sam Green", 1, {}, {11});
  // The family listed first is the one shown, so family 11 with Sam comes up while John's family
  // 10 waits behind it, still natural because no other code was set for it.
  family_.people[1].parents = {11, 10};
  family_.people[1].father_rel[11] = 2;
  boxes_.clear();
  AnswerBoxes(IDOK);
  OnLineage([&] {
    EXPECT_EQ(Text(kIdLinFatherHeading), "&Relationship with Sam Green:");
    EXPECT_EQ(Selected(kIdLinFatherRelation), 1);
    Select(kIdLinFatherRelation, 0);
    EXPECT_EQ(Selected(kIdLinFatherRelation), 1);
  });
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{
                        "Genvora: John Smith is already a natural father of Ann Smith.  To select "
                        "a new natural father, first change John Smith's relationship with Ann "
                        "Smith to something other than natural. [OK]"});
}

TEST_F(LineagePageTest, ExclusionBoxesWriteOnlyChangesOfAParentThatIsThere) {
  OnLineage([&] {
    ClickBox(kIdLinExcludeFather);
    ClickBox(kIdLinExcludeFather);
    // The same state again: nothing to write.
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdLinExcludeFather, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(kIdLinExcludeFather)));
    ClickBox(kIdLinExcludeMother);
  });
  // The numbers are the field (69 for the father, 181 for the mother), the family's place among
  // Ann's parents counted from 1, and the new state of the box. Two clicks on the father's box
  // give 1 and then 0; the repeated notification adds no entry.
  EXPECT_EQ(family_.log,
            (std::vector<std::string>{"exclude 69 1 1", "exclude 69 1 0", "exclude 181 1 1"}));
  // A family without a mother: her box stays disabled and writes nothing.
  family_ = Model_SampleFamily();
  family_.families[10].wife = 0;
  OnLineage([&] {
    EXPECT_FALSE(IsWindowEnabled(Item(kIdLinExcludeMother)));
    EXPECT_FALSE(IsWindowEnabled(Item(kIdLinMotherRelation)));
    EXPECT_EQ(Text(kIdLinMotherHeading), "Relationship with Mother:");
    // This click gets past the disabled state, so the empty log shows that the handler itself
    // refuses to write for a parent who is not there.
    ClickBox(kIdLinExcludeMother);
  });
  EXPECT_TRUE(family_.log.empty());
}

TEST_F(LineagePageTest, OtherParentsMovesTheShownFamilyAndTellsTheFrame) {
  family_.families[11] = Model_Family(7, 8, {1});
  family_.people[7] = Model_Person("Sam Green", 1, {}, {11});
  family_.people[8] = Model_Person("Eve Green", 2, {}, {11});
  family_.people[1].parents = {10, 11};
  family_.people[1].mother_rel[11] = 2;
  // Sets what the model answers when the page asks for other parents: yes, with family 11.
  family_.other_parents_answer = 1;
  family_.other_parents_family = 11;
  OnLineage([&] {
    EXPECT_TRUE(IsWindowEnabled(Item(kIdLinOtherParents)));
    EXPECT_EQ(Text(kIdLinFatherHeading), "&Relationship with John Smith:");
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kIdLinOtherParents, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(kIdLinOtherParents)));
    EXPECT_EQ(Text(kIdLinFatherHeading), "&Relationship with Sam Green:");
    EXPECT_EQ(Text(kIdLinMotherHeading), "Relationship with Eve Green:");
    EXPECT_EQ(Selected(kIdLinMotherRelation), 1) << "adopted by Eve";
    // The dialog's context must follow the move at once, because later changes on the page are
    // meant for the new family. The caller's context_ is checked again after the dialog has ended.
    EXPECT_EQ(Dialog()->m_context.parents_family, 11u);
    EXPECT_EQ(Dialog()->m_context.relatives_changed, 1);
    // The shown family is the second: changes go to it.
    ClickBox(kIdLinExcludeFather);
  });
  EXPECT_EQ(family_.log, (std::vector<std::string>{"other parents", "exclude 69 2 1"}));
  EXPECT_EQ(context_.parents_family, 11u);
}

TEST_F(LineagePageTest, HeadingsNameTheParentsAndAreCutAtFortyCharacters) {
  family_.people[3].name = "Bartholomew Montgomery Fitzwilliam-Smythe";
  OnLineage([&] {
    // The limit counts the ampersand, though it is not drawn: "&Relationship with " takes 19
    // characters, leaving 21 for "Bartholomew Montgomer". The closing colon is lost with the rest
    // of the name.
    EXPECT_EQ(Text(kIdLinFatherHeading), "&Relationship with Bartholomew Montgomer");
    EXPECT_EQ(Text(kIdLinMotherHeading), "Relationship with Mary Jones:");
    EXPECT_FALSE(IsWindowEnabled(Item(kIdLinOtherParents))) << "one parent family";
  });
  // No parents: the words Father and Mother, and nothing to choose.
  family_ = Model_SampleFamily();
  family_.people[1].parents.clear();
  OnLineage([&] {
    EXPECT_EQ(Text(kIdLinFatherHeading), "&Relationship with Father:");
    EXPECT_EQ(Text(kIdLinMotherHeading), "Relationship with Mother:");
    for (int id :
         {kIdLinFatherRelation, kIdLinExcludeFather, kIdLinMotherRelation, kIdLinExcludeMother}) {
      EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    }
    EXPECT_EQ(Selected(kIdLinFatherRelation), -1);
  });
}

TEST_F(LineagePageTest, TheMarriedNameFormatIsAWomansAndNeedsAMarriage) {
  struct Case {
    const char* what;
    std::uint32_t individual;
    bool married;
    bool shown, enabled;  // enabled: while shown
  };
  const Case cases[] = {{"a married woman", 1, true, true, true},
                        {"a woman without marriages", 1, false, true, false},
                        {"a man", 2, true, false, false}};
  // Runs the dialog through Script, because the cases differ in the individual and the marriage
  // handed over. Clearing the marriages touches Ann alone, so an unmarried case must use
  // individual 1.
  for (const Case& c : cases) {
    family_ = Model_SampleFamily();
    family_.people[1].name_format = 2;
    if (!c.married) family_.people[1].marriages.clear();
    DataEntryContext context = Context(c.individual, c.married ? 20 : 0, 0);
    Script({[&] {
      Dialog()->m_sheet.SetActivePage(kLineage);
      EXPECT_EQ(IsWindowVisible(Item(kIdLinNameFormat)) != FALSE, c.shown) << c.what;
      EXPECT_EQ(IsWindowVisible(Item(kIdLinNameFormatLabel)) != FALSE, c.shown) << c.what;
      // The enabled state is compared only for a control that is shown; for the man it is left
      // open.
      if (c.shown) {
        EXPECT_EQ(IsWindowEnabled(Item(kIdLinNameFormat)) != FALSE, c.enabled) << c.what;
      }
      if (c.enabled) {
        EXPECT_EQ(Selected(kIdLinNameFormat), 2) << c.what;
      }
      Command(IDOK);
    }});
    EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
  }
}

TEST_F(LineagePageTest, LeavingThePageWritesWhatChangedAndNothingElse) {
  family_.people[1].aka = "Annie";
  OnLineage([&] {
    EXPECT_EQ(Text(kIdLinAka), "Annie");
    SetWindowText(Item(kIdLinTitle), "Dr.");
    // No notification follows these two changes, so they can be stored only if the page reads its
    // controls when it is left.
    SendMessage(Item(kIdLinExcludeCalendar), BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(Item(kIdLinNameFormat), CB_SETCURSEL, 1, 0);
  });
  // The calendar flag is stored the other way round from its box: ticking the exclusion writes 0.
  // The name format is stored as its position in the list, here 1.
  EXPECT_EQ(family_.log, (std::vector<std::string>{"set 280 Dr. 1", "flag 70 0", "number 305 1"}));
  EXPECT_EQ(family_.people[1].title, "Dr.");
  // Left again without changes: nothing.
  OnLineage([] {});
  EXPECT_TRUE(family_.log.empty());
}

TEST_F(LineagePageTest, AReadOnlyPageShowsTheRelationshipsButChangesNothing) {
  DataEntryContext context = Context(1, 20, 10);
  // Must be set before the dialog opens, so this test builds its own context instead of using
  // OnLineage.
  context.read_only = 1;
  Script({[&] {
    Dialog()->m_sheet.SetActivePage(kLineage);
    for (int id : {kIdLinTitle, kIdLinAka, kIdLinRefNum, kIdLinExcludeCalendar,
                   kIdLinFatherRelation, kIdLinMotherRelation, kIdLinExcludeFather}) {
      EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    }
    EXPECT_EQ(Text(kIdLinFatherHeading), "&Relationship with John Smith:");
    // The heading still names John, but no item is selected, where an editable page would show
    // item 0 for the same family.
    EXPECT_EQ(Selected(kIdLinFatherRelation), -1);
    Command(IDOK);
  }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

}  // namespace
