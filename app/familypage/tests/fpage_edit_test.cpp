// Typing on the Family Page in the real main frame on the headless display: keys go through the
// queue to the focused field as a user's would, fields are stored as they lose the focus, and
// what the page made is read back through the record layer; Undo and Redo of each kind of step
// bring back the data and the page; the cases of storing as a table; the rename questions and
// the name warnings.
#include "app/familypage/fpage_edit.h"

#include <gtest/gtest.h>

#include "app/familypage/fast_field_lists.h"
#include "app/familypage/fast_list.h"
#include "app/familypage/tests/fpage_fixture.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/program/internet/inet_menu.h"
#include "app/records/marriage.h"
#include "app/shell/bars/menu_ops.h"
#include "platform/win/clipboard.h"
#include "platform/win/combo_box.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/property_sheet.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

using fpage_test::press;
using fpage_test::steps;
using FamilyPageEditTest = fpage_test::FamilyPageFixture;

// The whole road: a couple with dates and places, six children with the surname offered,
// scrolling, then the navigation to a child's family, both sets of parents typed into empty
// couples, Back through history and a sibling; the file read back, committed, closed, reopened
// and checked.
TEST_F(FamilyPageEditTest, TypingAFamilyMakesItsRecords) {
  OpenEmpty();
  FamPageState* r = Record();
  Focus(kFpHusbandName);
  Type("John Smith");
  Key(VK_TAB);  // the husband exists once the focus leaves his name
  ASSERT_NE(r->husband, 0u);
  EXPECT_EQ(Name(r->husband), "John Smith");
  EXPECT_EQ(r->marriage, 0u);
  Enter(112, "12 Mar 1900");
  Enter(114, "Boston");
  Enter(118, "1970");
  Enter(120, "Salem");
  Enter(kFpWifeName, "Mary Jones");
  Focus(kFpMarriageDate);
  ASSERT_NE(r->wife, 0u);
  ASSERT_NE(r->marriage, 0u) << "the wife typed beside a husband makes their marriage";
  EXPECT_EQ(Mrg_GetHusband(File(), r->marriage), r->husband);
  EXPECT_EQ(Mrg_GetWife(File(), r->marriage), r->wife);
  Enter(kFpMarriageDate, "5 Jun 1925");
  Enter(kFpMarriagePlace, "Paris");
  Focus(kFpHusbandName);
  EXPECT_EQ(Fact(r->husband, IND_DATE_0), "March 12, 1900");
  EXPECT_EQ(Fact(r->husband, IND_LINE_0), "Boston");
  EXPECT_EQ(Fact(r->husband, IND_DATE_1), "1970");
  EXPECT_EQ(Fact(r->husband, IND_LINE_1), "Salem");
  EXPECT_EQ(std::string(Mrg_GetFactText(File(), r->marriage, MRG_DATE_0, 0)), "June 5, 1925");
  EXPECT_EQ(std::string(Mrg_GetFactText(File(), r->marriage, MRG_LINE_0, 0)), "Paris");

  // Six children: on the first letter the husband's surname is offered after it.
  const char* given[] = {"Anna", "Bert", "Carl", "Dora", "Emil", "Fred"};
  const char* sexes[] = {"F", "M", "M", "F", "M", "M"};
  for (int k = 0; k < 6; ++k) {
    const int row = k < 3 ? k : 3;
    const int id = kFpChildName + 10 * row;
    Focus(id);
    Type(std::string(1, given[k][0]));
    EXPECT_EQ(Text(id), std::string(1, given[k][0]) + " Smith") << k;
    Type(given[k] + 1);
    EXPECT_EQ(Text(id), std::string(given[k]) + " Smith") << k;
    Enter(id + 2, "19" + std::to_string(26 + k));
    Enter(id + 1, sexes[k]);
    if (k >= 3) Key(VK_DOWN);  // from row 4 the rows move on for the next child
  }
  Focus(kFpHusbandName);
  EXPECT_EQ(Children(r->marriage),
            (std::vector<std::string>{"Anna Smith", "Bert Smith", "Carl Smith", "Dora Smith",
                                      "Emil Smith", "Fred Smith"}));
  EXPECT_EQ(r->childCount, 6);
  EXPECT_EQ(Fact(Mrg_GetChild(File(), r->marriage, 6), IND_DATE_0), "1931");

  Focus(kFpChildBirth);
  Key(VK_HOME, false, true);
  EXPECT_EQ(r->firstChild, 1);
  Key(VK_NEXT);
  EXPECT_EQ(r->firstChild, 4) << "Page Down moves three rows";
  Key(VK_PRIOR);
  EXPECT_EQ(r->firstChild, 1);
  Key(VK_END, false, true);
  EXPECT_EQ(r->firstChild, 4) << "End shows the last children with an empty row";
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 200);

  // The first child's family: a spouse typed in.
  const std::uint32_t husband = r->husband;
  const std::uint32_t anna = Mrg_GetChild(File(), r->marriage, 1);
  const std::uint32_t bert = Mrg_GetChild(File(), r->marriage, 2);
  const std::uint32_t family = r->marriage;
  FamPage_GoToFamily(r, anna);
  Pump();
  EXPECT_EQ(r->wife, anna);
  Enter(kFpHusbandName, "Paul Miller");
  Focus(kFpMarriageDate);
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Mrg_GetHusband(File(), r->marriage), r->husband);
  EXPECT_EQ(Mrg_GetWife(File(), r->marriage), anna);

  // Paul's parents: an empty couple over him, typed in.
  const std::uint32_t paul = r->husband;
  FamPage_GoToParents(r, paul);
  Pump();
  EXPECT_EQ(r->marriage, 0u);
  EXPECT_EQ(r->loneChild, paul);
  EXPECT_EQ(Text(kFpChildName), "Paul Miller");
  Enter(kFpHusbandName, "Hugo Miller");
  Enter(kFpWifeName, "Ida Berg");
  Focus(kFpMarriageDate);
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Ind_GetParents(File(), paul, 1), r->marriage);
  EXPECT_EQ(Name(Ind_GetFather(File(), paul, 0)), "Hugo Miller");
  EXPECT_EQ(Name(Ind_GetMother(File(), paul, 0)), "Ida Berg");
  EXPECT_EQ(Ind_GetParentLink(File(), paul, 1).relation, kParentLinkNatural);

  // John's parents likewise, typed with the wife first.
  FamPage_GoToParents(r, husband);
  Pump();
  Enter(kFpWifeName, "Eve Brown");
  Focus(kFpMarriageDate);
  EXPECT_EQ(Name(Ind_GetMother(File(), husband, 0)), "Eve Brown");
  EXPECT_EQ(Ind_GetFather(File(), husband, 0), 0u);

  // Back through the frame's own Back button, then a sibling of the husband's side.
  EXPECT_EQ(Ind_GetSex(File(), anna, IND_SEX), static_cast<unsigned>(kSexFemale));
  EXPECT_EQ(Ind_GetSex(File(), bert, IND_SEX), static_cast<unsigned>(kSexMale));
  const std::uint32_t anna_family = Ind_GetPreferredMarriage(File(), anna);
  FamPage_GoToFamily(r, anna);
  Pump();
  FamPage_GoToFamily(r, bert);
  Pump();
  EXPECT_EQ(r->husband, bert);
  EXPECT_EQ(r->marriage, 0u);
  ClickToolButton(437);
  EXPECT_EQ(r->marriage, anna_family) << "Back shows the family seen before Bert's";
  EXPECT_EQ(r->wife, anna);
  Command(436);
  Pump();
  EXPECT_EQ(r->husband, bert) << "Forward comes back to Bert";
  Focus(kFpHusbandName);
  FamPage_Sibling(r, false);
  Pump();
  EXPECT_EQ(r->wife, anna) << "the previous sibling of Bert is Anna";
  EXPECT_EQ(r->husband, paul);

  // Committed, closed and reopened: the same people, and the checker finds nothing.
  Focus(kFpHusbandName);
  Undo_Begin(File(), 0);
  Command(670);
  Pump();
  OpenFile(Path("Typed.gvx"));
  ASSERT_NE(File(), nullptr);
  EXPECT_EQ(Ind_InUseCount(File()), 12u);
  EXPECT_EQ(Name(husband), "John Smith");
  EXPECT_EQ(Children(family).size(), 6u);
  Command(670);
  Pump();
  EXPECT_EQ(CheckerFindings(Path("Typed.gvx")), std::vector<std::string>{});
}

// Undo after each kind of step brings back the data and the page; Redo the page at the Undo.
// The surname offered after a child's first letter is stepped over when the user types it too,
// and stays after a middle name; a longer surname typed over it takes its place.
TEST_F(FamilyPageEditTest, TypingTheOfferedSurnameStepsOverIt) {
  OpenEmpty();
  FamPageState* r = Record();
  Enter(kFpHusbandName, "John Smith");
  Enter(kFpWifeName, "Mary Jones");
  Focus(kFpMarriageDate);
  ASSERT_NE(r->marriage, 0u);
  struct Case {
    const char* typed;
    const char* name;
  } const cases[] = {
      {"Thomas Smith", "Thomas Smith"},
      {"Thomas", "Thomas Smith"},
      {"Thomas Henry Smith", "Thomas Henry Smith"},
      {"Ann Smithson", "Ann Smithson"},
  };
  for (int k = 0; k < 4; ++k) {
    const int id = kFpChildName + 10 * k;
    Focus(id);
    Type(cases[k].typed);
    EXPECT_EQ(Text(id), cases[k].name) << cases[k].typed;
    Key(VK_TAB);
  }
  Focus(kFpHusbandName);
  EXPECT_EQ(Children(r->marriage),
            (std::vector<std::string>{"Thomas Smith", "Thomas Smith", "Thomas Henry Smith",
                                      "Ann Smithson"}));
}

// With the check of unlikely dates on, a wife born about 2050 who died in 1800 is shown in the
// Data Error dialog as soon as her death date is stored; the birth corrected there is stored.
// With the check off nothing is asked.
TEST_F(FamilyPageEditTest, AnUnlikelyDateIsShownForCorrectionAfterItIsStored) {
  OpenEmpty();
  FamPageState* r = Record();
  constexpr int kWifeBirth = 141;
  constexpr int kWifeDeath = 147;
  Enter(kFpWifeName, "Mary Jones");
  Enter(kWifeBirth, "abt 2050");
  Focus(kWifeDeath);
  ASSERT_NE(r->wife, 0u);
  ASSERT_NE(Prefs_GetCheckUnlikelyDates(File()), 0) << "the check is on in a new file";
  std::string message;
  std::vector<std::string> shown;
  Type("1800");
  // The user, in the dialog the death date's store opens as the focus leaves it.
  Script({[&] {
    HWND d = GetActiveWindow();
    ASSERT_NE(GetDlgItem(d, 1019), nullptr);
    char text[300];
    GetDlgItemText(d, 1000, text, sizeof text);
    message = text;
    for (int id : {1017, 1019, 1021}) {
      GetDlgItemText(d, id, text, sizeof text);
      shown.push_back(text);
    }
    SetDlgItemText(d, 1019, "1750");
    press(d, IDOK);
  }});
  Focus(kFpHusbandName);
  EXPECT_EQ(message, String_Load(2721));
  // The program's qualifier style is abbreviated unless the INI file says otherwise.
  EXPECT_EQ(shown, (std::vector<std::string>{"Mary Jones", "abt. 2050", "1800"}));
  EXPECT_EQ(Fact(r->wife, IND_DATE_0), "1750");
  EXPECT_EQ(Fact(r->wife, IND_DATE_1), "1800");
  EXPECT_EQ(Text(kWifeBirth), "1750") << "the page shows the corrected birth";
  // Off: the same dates pass without a word.
  Prefs_SetCheckUnlikelyDates(File(), 0);
  Enter(kWifeBirth, "abt 2050");
  Focus(kFpHusbandName);
  EXPECT_EQ(Fact(r->wife, IND_DATE_0), "abt. 2050");
}

// The page writes dates by the open file's settings: a date from 1 January to 24 March up to the
// file's cut-off year with its double year, and in the order, and with the cut-off, the user
// chooses in File > Preferences > Dates & Measures, the page following as the sheet closes.
TEST_F(FamilyPageEditTest, DatesFollowTheFilesCutOffYearAndTheOrderChosenInPreferences) {
  OpenEmpty();
  FamPageState* r = Record();
  constexpr int kHusbandBirth = 112, kHusbandDeath = 118, kWifeBirth = 141;
  Enter(kFpHusbandName, "John Smith");
  Enter(kHusbandBirth, "5 Jan 1700");
  Enter(kHusbandDeath, "1 Apr 1740");
  Enter(kFpWifeName, "Mary Jones");
  Enter(kWifeBirth, "5 Jan 1760");
  Focus(kFpHusbandName);
  ASSERT_NE(r->wife, 0u);
  ASSERT_EQ(Prefs_GetDoubleDateYear(File()), 1752) << "a new file's cut-off";
  EXPECT_EQ(Text(kHusbandBirth), "January 5, 1699/00");
  EXPECT_EQ(Text(kHusbandDeath), "April 1, 1740") << "after 24 March the year is single";
  EXPECT_EQ(Text(kWifeBirth), "January 5, 1760") << "after the cut-off the year is single";
  EXPECT_EQ(Fact(r->husband, IND_DATE_0), "January 5, 1699/00");

  // The user, in the sheet: the Dates & Measures tab, day first, cut-off 1800, OK.
  const auto dates_page = [] {
    for (HWND w = GetWindow(GetActiveWindow(), GW_CHILD); w != nullptr;
         w = GetWindow(w, GW_HWNDNEXT)) {
      if (GetDlgItem(w, 1336) != nullptr && IsWindowVisible(w)) return w;  // its sample
    }
    return static_cast<HWND>(nullptr);
  };
  bool shown = false;
  Script({[&] { SendMessage(GetActiveWindow(), PSM_SETCURSEL, 1, 0); },
          [&] {
            HWND page = dates_page();
            shown = page != nullptr;
            if (page != nullptr) {
              SendDlgItemMessage(page, 1323, BM_CLICK, 0, 0);  // DMY
              SetDlgItemText(page, 1328, "1800");
            }
            PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0);
          }});
  Command(330);
  Pump();
  ASSERT_TRUE(shown) << "the Dates & Measures page";
  EXPECT_EQ(Prefs_GetDateFormat(File()) & 1, 1u);
  EXPECT_EQ(Prefs_GetDoubleDateYear(File()), 1800);
  EXPECT_EQ(Text(kHusbandBirth), "5 January 1699/00");
  EXPECT_EQ(Text(kHusbandDeath), "1 April 1740");
  EXPECT_EQ(Text(kWifeBirth), "5 January 1759/60") << "now before the cut-off";
  // Day first is how the page now reads what is typed, too.
  Enter(kWifeBirth, "3/4/1761");
  Focus(kFpHusbandName);
  EXPECT_EQ(Text(kWifeBirth), "3 April 1761");
}

TEST_F(FamilyPageEditTest, UndoAndRedoBringBackDataAndPage) {
  OpenEmpty();
  FamPageState* r = Record();
  Enter(kFpHusbandName, "John Smith");
  Enter(kFpWifeName, "Mary Jones");
  for (int k = 0; k < 3; ++k) Enter(kFpChildName + 10 * k, "Kid" + std::to_string(k) + " Smith");
  Focus(kFpHusbandName);
  ASSERT_EQ(r->childCount, 3);
  const std::uint32_t m = r->marriage;

  // A new child typed in row 4.
  Enter(200, "Last Smith");
  Key(VK_DOWN);
  ASSERT_EQ(r->childCount, 4);
  ASSERT_EQ(r->firstChild, 2);
  Focus(kFpHusbandName);
  FamPage_Undo(r);
  Pump();
  EXPECT_EQ(Mrg_GetChildCount(File(), m), 3u);
  EXPECT_EQ(r->childCount, 3);
  EXPECT_EQ(r->firstChild, 1);
  FamPage_Undo(r);  // redo
  Pump();
  EXPECT_EQ(Mrg_GetChildCount(File(), m), 4u);
  EXPECT_EQ(r->childCount, 4);
  EXPECT_EQ(r->firstChild, 2);

  // A stored date.
  Enter(112, "1900");
  Focus(kFpHusbandName);
  EXPECT_EQ(Fact(r->husband, IND_DATE_0), "1900");
  FamPage_Undo(r);
  Pump();
  EXPECT_EQ(Fact(r->husband, IND_DATE_0), "");
  EXPECT_EQ(Text(112), "");
  FamPage_Undo(r);
  Pump();
  EXPECT_EQ(Text(112), "1900");

  // A new wife in an empty couple over a lone child (the page's own shape comes back).
  const std::uint32_t kid = Mrg_GetChild(File(), m, 1);
  FamPage_GoToParents(r, r->husband);
  Pump();
  Enter(kFpWifeName, "Old Smith");
  Focus(kFpHusbandName);
  ASSERT_NE(r->marriage, 0u);
  FamPage_Undo(r);
  Pump();
  EXPECT_EQ(r->marriage, 0u);
  EXPECT_EQ(r->wife, 0u);
  EXPECT_EQ(Text(kFpWifeName), "");
  EXPECT_EQ(Ind_GetParentsCount(File(), Mrg_GetHusband(File(), m)), 0u);
  (void)kid;

  // In-field Undo toggles the typing.
  FamPage_SetCurrent(r, m, 0, 0, false, true, 0);
  Pump();
  Focus(118);
  Type("1970");
  EXPECT_EQ(r->editedId, 118);
  FamPage_Undo(r);
  EXPECT_EQ(Text(118), "");
  FamPage_Undo(r);
  EXPECT_EQ(Text(118), "1970");
}

// Edit > Undo as the menu shows it: typing in a field can be taken back; once Tab has stored the
// field, the step it recorded can, also when the field belongs to someone already there.
TEST_F(FamilyPageEditTest, EditUndoIsOfferedWhileTypingAndAfterTabStoresTheField) {
  OpenEmpty();
  Focus(kFpHusbandName);
  Type("John Smith");
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 120), "E") << "while typing";
  Key(VK_TAB);
  const std::uint32_t husband = Record()->husband;
  ASSERT_EQ(Name(husband), "John Smith");
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 120), "E") << "after Tab made the husband";
  // A fact of the husband now there: typed, then stored by Tab.
  Focus(118);
  Type("1970");
  Key(VK_TAB);
  ASSERT_EQ(Text(118), "1970");
  ASSERT_FALSE(Fact(husband, FamPage_FieldCode(File(), 118)).empty());
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 120), "E") << "after Tab stored the date";
  Command(120);
  Pump();
  EXPECT_EQ(Fact(husband, FamPage_FieldCode(File(), 118)), "") << "Undo took the date back";
  EXPECT_EQ(Name(husband), "John Smith") << "and only the date";
}

// The Undo item names a field's typing, both while the field is typed in and once Tab has stored
// it, through Undo and Redo chosen from the Edit menu; the typing taken back in the field first
// leaves an empty field whose store deletes nothing, and lends the next store no other name.
TEST_F(FamilyPageEditTest, TheUndoItemNamesTheTypingThroughUndoAndRedo) {
  const std::string undo = String_Load(kStringUndo);
  const std::string redo = String_Load(kStringRedo);
  const std::string typing = String_Load(kStringUndo + kFpOpTyping);
  ASSERT_FALSE(typing.empty());
  OpenEmpty();
  Enter(kFpHusbandName, "John Smith");
  Focus(kFpWifeName);
  const std::uint32_t husband = Record()->husband;
  ASSERT_NE(husband, 0u);
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored by Tab" : "while typing");
    Focus(kFpWifeName);
    Focus(124);  // Buried
    Type(stored ? "1950" : "1951");
    if (stored) {
      Key(VK_TAB);
      ASSERT_EQ(Fact(husband, FamPage_FieldCode(File(), 124)), "1950");
    }
    const std::string typed = Text(124);
    for (const std::string& word : {undo, redo, undo}) {
      EXPECT_EQ(ItemText(OpenPopup(kPopupEdit), 120), word + " " + typing);
      ASSERT_TRUE(Choose(120));
      Pump();
      EXPECT_EQ(Text(124), word == undo ? "" : typed);
    }
    if (stored) {
      EXPECT_EQ(Fact(husband, FamPage_FieldCode(File(), 124)), "");
    }
  }
}

// Storing as a table of small cases.
TEST_F(FamilyPageEditTest, StoringCases) {
  OpenEmpty();
  FamPageState* r = Record();
  // A blank name creates nobody, and is emptied.
  Enter(kFpHusbandName, "   ");
  Focus(kFpWifeName);
  EXPECT_EQ(r->husband, 0u);
  EXPECT_EQ(Ind_InUseCount(File()), 0u);
  EXPECT_EQ(Text(kFpHusbandName), "");

  // A lone child, then a typed husband: the marriage links the child.
  Enter(kFpChildName, "Solo Child");
  Focus(kFpHusbandName);
  ASSERT_NE(r->loneChild, 0u);
  EXPECT_EQ(r->marriage, 0u);
  EXPECT_EQ(r->childCount, 1);
  const std::uint32_t solo = r->loneChild;
  EXPECT_EQ(Ind_GetSex(File(), solo, IND_SEX), static_cast<unsigned>(kSexUnknown))
      << "a typed name does not say the child's sex";
  EXPECT_EQ(Text(kFpChildSex), "");
  Type("Dad Child");
  Focus(kFpWifeName);
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Mrg_GetChild(File(), r->marriage, 1), solo);
  EXPECT_EQ(Ind_GetFather(File(), solo, 0), r->husband);

  // Emptied birth date and place delete the fact; with a citation they do not.
  const std::uint32_t dad = r->husband;
  Enter(112, "1900");
  Enter(114, "Rome");
  Focus(kFpHusbandName);
  Enter(112, "");
  SendMessage(Item(112), WM_CLEAR, 0, 0);
  SendMessage(Item(112), EM_SETMODIFY, 1, 0);
  Focus(114);
  SendMessage(Item(114), EM_SETSEL, 0, -1);
  SendMessage(Item(114), WM_CLEAR, 0, 0);
  SendMessage(Item(114), EM_SETMODIFY, 1, 0);
  Focus(kFpHusbandName);
  EXPECT_EQ(Fact(dad, IND_DATE_0), "");
  EXPECT_EQ(Fact(dad, IND_LINE_0), "");
  EXPECT_EQ(Fact_ValueCount(File(), dad, 0, IND_DATE_0), 0u) << "the birth fact is gone";

  // The death fact has a citation: emptying its date and place stores the empty texts and keeps
  // the fact with its citation; the marriage's fact without one goes.
  Enter(118, "1970");
  Enter(120, "Oslo");
  Focus(kFpHusbandName);
  const std::uint32_t source = MasterSource_Create(File(), 0);
  ASSERT_TRUE(Citation_SetInd(File(), dad, Field_FactPart(File(), IND_DATE_1, kValueCitationList),
                              source, u"", u"", u"death", u"", 0, 0, kCitationListGeneral));
  FamPage_SetCurrent(r, r->marriage, 0, 0, false, true, 0);
  Pump();
  Enter(kFpMarriageDate, "1925");
  Focus(kFpHusbandName);
  ASSERT_EQ(Fact_ValueCount(File(), 0, r->marriage, MRG_DATE_0), 1u);
  const auto empty = [&](int id) {
    Focus(id);
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    SendMessage(Item(id), WM_CLEAR, 0, 0);
    SendMessage(Item(id), EM_SETMODIFY, 1, 0);
  };
  empty(118);
  empty(120);
  empty(kFpMarriageDate);
  Focus(kFpHusbandName);
  EXPECT_EQ(Fact(dad, IND_DATE_1), "");
  EXPECT_EQ(Fact(dad, IND_LINE_1), "");
  EXPECT_EQ(Fact_ValueCount(File(), dad, 0, IND_DATE_1), 1u) << "the cited death fact stays";
  EXPECT_EQ(Ind_FieldCitationCount(File(), dad,
                                   Field_FactPart(File(), IND_DATE_1, kValueCitationList), 0),
            1);
  EXPECT_EQ(Fact_ValueCount(File(), 0, r->marriage, MRG_DATE_0), 0u);

  // A person without parents is shown as the only child of an empty couple.
  FamPage_GoToParents(r, dad);
  Pump();
  EXPECT_EQ(r->marriage, 0u);
  EXPECT_EQ(r->husband, 0u);
  EXPECT_EQ(r->wife, 0u);
  EXPECT_EQ(r->loneChild, dad);
  EXPECT_EQ(r->childCount, 1);
  EXPECT_EQ(Text(kFpChildName), "Dad Child");
}

// Requests of other windows to show an individual (2033) or a marriage (2034 husband's side,
// 2035 wife's) at a field, as a table: which couple is shown and which field takes the focus.
TEST_F(FamilyPageEditTest, RequestsToShowAPersonOrMarriageAtAField) {
  FamilyFile* file = DB_CreateDefault(Path("Requests.gvx").c_str());
  ASSERT_NE(file, nullptr);
  const std::uint32_t john = Fam_NewIndividual(file, kSexMale);
  const std::uint32_t mary = Fam_NewIndividual(file, kSexFemale);
  const std::uint32_t lone_woman = Fam_NewIndividual(file, kSexFemale);
  const std::uint32_t unknown = Fam_NewIndividual(file, kSexUnknown);
  const std::uint32_t widow = Fam_NewIndividual(file, kSexMale);  // a wife by her marriage
  const std::uint32_t couple = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, john, couple, 1, 0);
  Fam_AttachSpouse(file, mary, couple, 0, 0);
  const std::uint32_t half = Fam_NewMarriage(file);  // a wife without husband
  Fam_AttachSpouse(file, widow, half, 0, 0);
  DB_Close(file);
  OpenFile(Path("Requests.gvx"));
  FamPageState* r = Record();
  ASSERT_NE(r, nullptr);
  struct Case {
    UINT message;
    unsigned code;
    std::uint32_t target;
    std::uint32_t husband, wife, marriage;
    int focus;
  };
  const Case cases[] = {
      {2033, IND_NAME, mary, john, mary, couple, kFpWifeName},
      {2033, IND_DATE_0, john, john, mary, couple, 112},
      {2033, IND_LINE_1, mary, john, mary, couple, 149},
      {2033, IND_DATE_1, lone_woman, 0, lone_woman, 0, 147},
      {2033, IND_LINE_0, unknown, unknown, 0, 0, 114},  // not female: the husband's side
      {2033, IND_DATE_0, widow, 0, widow, half, 141},   // the marriage decides, not the sex
      {2034, MRG_DATE_0, couple, john, mary, couple, kFpHusbandName},
      {2035, MRG_DATE_0, couple, john, mary, couple, kFpWifeName},
      {2034, MRG_LINE_0, half, 0, widow, half, kFpMarriagePlace},
      {2035, MRG_DATE_0, half, 0, widow, half, kFpMarriageDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " code " + std::to_string(c.code) + " record " +
                 std::to_string(c.target));
    FamPage_SetCurrent(r, 0, 0, 0, false, true, 0);
    Pump();
    SendMessage(Page(), c.message, c.code, c.target);
    Pump();
    EXPECT_EQ(r->husband, c.husband);
    EXPECT_EQ(r->wife, c.wife);
    EXPECT_EQ(r->marriage, c.marriage);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
  }
  // 2033 goes into the history: Back returns to the couple shown before it.
  SendMessage(Page(), 2033, IND_NAME, john);
  Pump();
  SendMessage(Page(), 2033, IND_NAME, unknown);
  Pump();
  ASSERT_EQ(r->husband, unknown);
  Command(437);
  Pump();
  EXPECT_EQ(r->marriage, couple);
}

// The marriage status box stores the kind chosen as one undoable step and renames the captions;
// without a marriage shown it stores nothing.
TEST_F(FamilyPageEditTest, StatusBoxStoresTheMarriageKind) {
  OpenEmpty();
  FamPageState* r = Record();
  HWND status = Item(kFpStatusBox);
  const auto choose = [&](int kind) {
    const LRESULT at = SendMessage(status, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(FldValue_KindText(kind, 0)));
    ASSERT_GE(at, 0) << kind;
    SendMessage(status, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(kFpStatusBox, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(status));
    Pump();
  };
  Enter(kFpHusbandName, "John Smith");
  Focus(kFpMarriageDate);
  ASSERT_EQ(r->marriage, 0u);
  choose(4);
  EXPECT_EQ(r->marriage, 0u) << "no marriage is made by the box";

  Enter(kFpWifeName, "Mary Jones");
  Focus(kFpMarriageDate);
  ASSERT_NE(r->marriage, 0u);
  const int kind = Mrg_GetKind(File(), r->marriage, MRG_KIND);
  const std::string caption = Text(kFpHusbandCaption);
  Focus(kFpStatusBox);
  choose(3);
  EXPECT_EQ(Mrg_GetKind(File(), r->marriage, MRG_KIND), 3);
  EXPECT_NE(Text(kFpHusbandCaption), caption) << "friends name the husband otherwise";
  FamPage_Undo(r);
  Pump();
  EXPECT_EQ(Mrg_GetKind(File(), r->marriage, MRG_KIND), kind);
  EXPECT_EQ(Text(kFpHusbandCaption), caption);
}

// The submission hint is due at every hundredth individual in use while the setting is on (on
// by default).
TEST_F(FamilyPageEditTest, SubmissionHintAtEveryHundredthPerson) {
  OpenEmpty();
  struct Case {
    int people;
    const char* setting;  // null: not in the INI
    bool due;
  };
  const Case cases[] = {
      {0, nullptr, false}, {99, nullptr, false}, {100, nullptr, true}, {101, nullptr, false},
      {200, "1", true},    {200, "0", false},    {300, nullptr, true},
  };
  int made = 0;
  for (const Case& c : cases) {
    while (made < c.people) {
      Fam_NewIndividual(File(), kSexMale);
      ++made;
    }
    Ini_PutString("Options", "OMSSubmitHint", c.setting);
    EXPECT_EQ(FamPage_SubmitHintDue(File()), c.due)
        << c.people << " " << (c.setting ? c.setting : "-");
  }
  Ini_PutString("Options", "OMSSubmitHint", nullptr);
}

// Scrolling the rows by key at the limits: 5 children, and 99 with the first row stopping at 96.
TEST_F(FamilyPageEditTest, ChildrenScrollStopsAtTheLimits) {
  FamilyFile* file = DB_CreateDefault(Path("Many.gvx").c_str());
  ASSERT_NE(file, nullptr);
  const std::uint32_t mrg = Fam_NewMarriage(file);
  const std::uint32_t small = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, Fam_NewIndividual(file, 1), mrg, 1, 0);
  Fam_AttachSpouse(file, Fam_NewIndividual(file, 1), small, 1, 0);
  for (int k = 0; k < 99; ++k) {
    Mrg_InsertChild(file, mrg, kParentLinkNatural, Fam_NewIndividual(file, 2), 0, 0);
  }
  for (int k = 0; k < 5; ++k) {
    Mrg_InsertChild(file, small, kParentLinkNatural, Fam_NewIndividual(file, 2), 0, 0);
  }
  DB_Close(file);
  OpenFile(Path("Many.gvx"));
  FamPageState* r = Record();
  ASSERT_NE(r, nullptr);
  struct Case {
    std::uint32_t marriage;
    int key;
    int first_before;
    int first_after;
    int used;
  };
  const Case cases[] = {
      {small, VK_NEXT, 1, 3, 1},  // five children: lowered to n - 2
      {small, VK_UP, 1, 1, 0},    // nothing above the first row
      {mrg, VK_NEXT, 95, 96, 1},  // capped at 96
      {mrg, VK_END, 1, 96, 1},   {mrg, VK_DOWN, 96, 96, 0}, {mrg, VK_PRIOR, 3, 1, 1},
  };
  for (const Case& c : cases) {
    FamPage_SetCurrent(r, c.marriage, 0, 0, false, true, kFpChildName + 30);
    Pump();
    r->firstChild = static_cast<std::uint16_t>(c.first_before);
    r->focusId = kFpChildName + 30;
    EXPECT_EQ(FamPage_ScrollChildren(r, c.key, true, 0, true), c.used) << c.key;
    EXPECT_EQ(r->firstChild, c.first_after) << c.key << " from " << c.first_before;
  }
}

// The rename question names a relative; Yes stores, No keeps the stored name.
TEST_F(FamilyPageEditTest, RenameAsksNamingARelative) {
  FamilyFile* file = DB_CreateDefault(Path("Rename.gvx").c_str());
  ASSERT_NE(file, nullptr);
  auto person = [&](int sex, const char* name) {
    const std::uint32_t id = Fam_NewIndividual(file, sex);
    std::string copy = name;
    Ind_SetFieldFromText(file, id, IND_NAME, 0, copy.data(), nullptr, 0);
    return id;
  };
  const std::uint32_t john = person(1, "John Smith");
  const std::uint32_t mary = person(2, "Mary Jones");
  const std::uint32_t ann = person(2, "Ann Old");
  const std::uint32_t kid = person(1, "Kid Smith");
  const std::uint32_t dad = person(1, "Adam Smith");
  const std::uint32_t m = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, john, m, 1, 0);
  Fam_AttachSpouse(file, mary, m, 0, 0);
  const std::uint32_t earlier = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, john, earlier, 1, 0);
  Fam_AttachSpouse(file, ann, earlier, 0, 0);
  Mrg_InsertChild(file, m, kParentLinkNatural, kid, 0, 0);
  const std::uint32_t parents = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, dad, parents, 1, 0);
  Mrg_InsertChild(file, parents, kParentLinkNatural, mary, 0, 0);
  DB_Close(file);
  OpenFile(Path("Rename.gvx"));
  FamPageState* r = Record();
  ASSERT_NE(r, nullptr);
  FamPage_SetCurrent(r, m, 0, 0, false, true, 0);
  Pump();
  struct Case {
    int field;
    const char* typed;
    int answer;
    const char* relative;  // the name the question shows
    const char* stored;
  };
  const Case cases[] = {
      {kFpHusbandName, "John Smyth", IDNO, "Ann Old", "John Smith"},
      {kFpHusbandName, "John Smyth", IDYES, "Ann Old", "John Smyth"},
      {kFpWifeName, "Mary Jonas", IDNO, "Adam Smith", "Mary Jones"},
      {kFpWifeName, "Mary Jonas", IDYES, "Adam Smith", "Mary Jonas"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    answers_ = {c.answer};
    Enter(c.field, c.typed);
    Focus(kFpMarriageDate);
    const std::uint32_t who = c.field == kFpHusbandName ? john : mary;
    EXPECT_EQ(Name(who), c.stored) << c.typed;
    ASSERT_FALSE(boxes_.empty()) << c.typed;
    EXPECT_NE(boxes_[0].find(c.relative), std::string::npos) << boxes_[0];
    EXPECT_EQ(boxes_.size(), c.answer == IDNO ? 2u : 1u) << "No is followed by 6002";
    FamPage_SetCurrent(r, m, 0, 0, false, true, 0);
    Pump();
  }
  // With another program active nothing is asked and nothing stored.
  boxes_.clear();
  SendMessage(Page(), 2024, 3, 0);
  Focus(kFpHusbandName);
  SendMessage(Item(kFpHusbandName), EM_SETSEL, 0, -1);
  Type("Jon Smith");
  EXPECT_EQ(FamPage_SaveField(r, nullptr, kFpHusbandName, true), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Name(john), "John Smyth");
  SendMessage(Page(), 2024, 2, 0);
}

// The surname warning names the first spouse with that surname, only when the surname changed;
// the given-name warning shows only while warnings are on.
TEST_F(FamilyPageEditTest, NameWarnings) {
  OpenEmpty();
  FamPageState* r = Record();
  Enter(kFpHusbandName, "John Smith");
  Enter(kFpWifeName, "Mary Jones");
  Focus(kFpMarriageDate);
  const std::uint32_t mary = r->wife;
  boxes_.clear();
  answers_ = {IDYES, IDOK};
  Enter(kFpWifeName, "Mary Smith");
  Focus(kFpMarriageDate);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].find("John Smith"), std::string::npos) << boxes_[1];
  boxes_.clear();
  EXPECT_EQ(NameEdit_WarnSpouseSurname(Page(), File(), mary, IND_NAME, "Mary Smith", "Smith", 0),
            0);
  EXPECT_TRUE(boxes_.empty());

  for (const char* warnings : {"0", "1"}) {
    Ini_PutString("Options", "Warnings", warnings);
    MsgBox_Initialize();
    boxes_.clear();
    NameEdit_WarnGivenNames(Page(), File(), mary, IND_NAME, "Mary", 0);  // unchanged: nothing
    std::string text = "Mr. Smith";
    Ind_SetFieldFromText(File(), mary, IND_NAME, 0, text.data(), nullptr, 0);
    NameEdit_WarnGivenNames(Page(), File(), mary, IND_NAME, "Mary", 0);
    EXPECT_EQ(boxes_.size(), std::string(warnings) == "1" ? 1u : 0u) << warnings;
    text = "Mary Smith";
    Ind_SetFieldFromText(File(), mary, IND_NAME, 0, text.data(), nullptr, 0);
  }
}

// Other Spouses with a new spouse takes the children along as step-children of the new partner;
// Other Parents with new parents keeps the relations for the parents typed afterwards.
TEST_F(FamilyPageEditTest, NewSpouseAndNewParents) {
  OpenEmpty();
  FamPageState* r = Record();
  Enter(kFpHusbandName, "John Smith");
  Enter(kFpWifeName, "Mary Jones");
  Enter(kFpChildName, "Kid Smith");
  Focus(kFpHusbandName);
  const std::uint32_t john = r->husband;
  const std::uint32_t kid = r->loneChild;
  const std::uint32_t first = r->marriage;

  answers_ = {IDYES};
  Script({[&] {
    HWND d = FindWindow(nullptr, "Spouses of John Smith");
    ASSERT_NE(d, nullptr);
    press(d, kOtherSpouseCreate);
  }});
  FamPage_OtherSpouses(r, john);
  Pump();
  ASSERT_NE(r->marriage, first);
  EXPECT_EQ(r->husband, john);
  EXPECT_EQ(r->wife, 0u);
  EXPECT_EQ(r->childCount, 1);
  EXPECT_EQ(ParentLink_MotherRelation(Ind_GetParentLink(File(), kid, 2).relation), 4);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kFpWifeName) << "the empty partner's name takes the focus";
  Type("Sue Lee");
  Focus(kFpHusbandName);
  EXPECT_EQ(Name(Mrg_GetWife(File(), r->marriage)), "Sue Lee");
  EXPECT_EQ(Ind_GetMarriageCount(File(), john), 2u);

  // New parents for the child alone: an empty couple over it, the relations kept for them.
  FamPage_SetCurrent(r, first, 0, 0, false, true, 0);
  Pump();
  Script({[&] {
            HWND d = GetActiveWindow();
            ASSERT_NE(GetDlgItem(d, kOtherParentsCreate), nullptr);
            ASSERT_NE(d, nullptr);
            // Posted: the New Parents dialog it opens runs the next step from its own loop.
            PostMessage(d, WM_COMMAND, MAKEWPARAM(kOtherParentsCreate, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(d, kOtherParentsCreate)));
          },
          [&] {
            HWND d = GetActiveWindow();
            ASSERT_NE(d, nullptr);
            press(d, IDOK);
          }});
  FamPage_OtherParents(r, kid);
  Pump();
  EXPECT_EQ(r->marriage, 0u);
  EXPECT_EQ(r->loneChild, kid);
  Enter(kFpHusbandName, "Step Father");
  Focus(kFpWifeName);
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Ind_GetParentsCount(File(), kid), 3u);
  EXPECT_EQ(Mrg_GetChild(File(), r->marriage, 1), kid);
}

// The status bar follows the person of the field that has the focus, also one who came to be
// while the focus was in the same place: typed into an empty name, then Tab to the birth date.
TEST_F(FamilyPageEditTest, TheStatusBarFollowsAPersonTypedIntoAnEmptyPlace) {
  OpenEmpty();
  Focus(kFpHusbandName);
  EXPECT_EQ(Pane(0), "") << "nobody is there yet";
  Type("John Smith");
  Key(VK_TAB);
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), 112);
  EXPECT_EQ(Pane(0), "Parents:");
  EXPECT_EQ(Pane(2), "");
  Focus(kFpWifeName);
  Type("Mary Jones");
  Key(VK_TAB);
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), 141);
  EXPECT_EQ(Pane(0), "Parents:");
  EXPECT_EQ(Pane(1), "Children: 0");
  EXPECT_EQ(Pane(2), "Spouses: 1");
}

// The Edit menu names Cut, Copy, Paste and Delete for the field that has the focus: "Copy Text"
// and its fellows with a selection and text on the clipboard, the plain forms greyed without.
TEST_F(FamilyPageEditTest, TheEditMenuNamesItsItemsForTheFocusedField) {
  OpenEmpty();
  Focus(kFpHusbandName);
  Type("Anna Maria");
  HWND field = Item(kFpHusbandName);
  ASSERT_EQ(GetFocus(), field);
  SendMessage(field, EM_SETSEL, 0, -1);
  headless_set_foreign_clipboard({{"UTF8_STRING", "Smith"}});
  HMENU edit = OpenPopup(1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ItemText(edit, 122), String_Load(1714));
  EXPECT_EQ(ItemText(edit, 121), String_Load(1715));
  EXPECT_EQ(ItemText(edit, 650), String_Load(1847));
  EXPECT_EQ(ItemText(edit, 123), String_Load(1713));
  EXPECT_EQ(ItemState(edit, 122), "E");
  EXPECT_EQ(ItemState(edit, 123), "E");

  // No selection and nothing to paste: the plain texts, greyed.
  SendMessage(field, EM_SETSEL, 0, 0);
  headless_set_foreign_clipboard({});
  clipboard_reset();
  edit = OpenPopup(1);
  EXPECT_NE(ItemText(edit, 122), String_Load(1714));
  EXPECT_EQ(ItemState(edit, 122), "G");
  EXPECT_EQ(ItemState(edit, 123), "G");
}

// The checks after a typed name know titles by the page's own titles list: "Dr." typed before a
// name is offered as a title, and AutoFix and OK store the name without it and the title apart.
TEST_F(FamilyPageEditTest, ATitleTypedInANameIsFoundByThePagesTitlesList) {
  OpenEmpty();
  FamPageState* r = Record();
  ASSERT_NE(r->titleKeys, nullptr) << "made with the page";
  Prefs_SetCheckNameErrors(File(), 1);
  Focus(kFpHusbandName);
  Type("Dr. Karl Lenz");
  std::string shown, title;
  Script({[&] {
    HWND d = GetActiveWindow();
    char text[300] = {};
    GetDlgItemText(d, 1013, text, sizeof text);
    shown = text;
    press(d, 1050);
    GetDlgItemText(d, 1015, text, sizeof text);
    title = text;
    press(d, IDOK);
  }});
  Focus(kFpWifeName);
  EXPECT_EQ(shown, "Dr. Karl Lenz");
  EXPECT_EQ(title, "Dr.");
  ASSERT_NE(r->husband, 0u);
  EXPECT_EQ(Name(r->husband), "Karl Lenz");
  char16_t stored[kTitleCells] = {};
  Ind_GetTitle(File(), r->husband, IND_TITLE, stored);
  EXPECT_EQ(std::u16string(stored), u"Dr.");
}

// A field's text joins its word list when the page moves to another couple while the field keeps
// the focus: the surname typed in the husband's name is offered after Go to Father's Parents
// (F5), though the focus never left the field.
TEST_F(FamilyPageEditTest, TheTypedTextJoinsItsListWhenThePageMovesOn) {
  OpenEmpty();
  FamPageState* r = Record();
  ASSERT_TRUE(FastField_IsEnabled(File(), IND_NAME));
  const FastList* surnames = FastField_GetList(File(), IND_NAME)->get();
  Focus(kFpHusbandName);
  Type("Zed Quux");
  ASSERT_EQ(FastList_Find(surnames, "Quux", true), -1);
  Command(804);
  Pump();
  ASSERT_NE(r->loneChild, 0u) << "the husband is now the child of an empty couple";
  EXPECT_EQ(GetFocus(), Item(kFpHusbandName));
  surnames = FastField_GetList(File(), IND_NAME)->get();
  EXPECT_GE(FastList_Find(surnames, "Quux", true), 0);
}

// Undoing the typing in a field takes the completion away, and with it the trash button that
// offered to delete the completed entry.
TEST_F(FamilyPageEditTest, UndoingTheTypingTakesTheTrashButtonAway) {
  OpenEmpty();
  Enter(kFpHusbandName, "John Smith");
  Key(VK_TAB);
  constexpr int kBirthPlace = 114;
  constexpr unsigned kPlaceList = 25;  // the code the page binds its place fields' list by
  ASSERT_TRUE(FastField_IsEnabled(File(), kPlaceList));
  FastList_Add(*FastField_GetList(File(), kPlaceList), "Springfield");
  Focus(kBirthPlace);
  Type("Spr");
  ASSERT_EQ(Text(kBirthPlace), "Springfield");
  ASSERT_NE(FastField_TrashButton(Item(kBirthPlace)), nullptr);
  ASSERT_TRUE(Choose(120));
  Pump();
  EXPECT_EQ(Text(kBirthPlace), "");
  EXPECT_EQ(FastField_TrashButton(Item(kBirthPlace)), nullptr);
}

// In help mode a key on the page ends the mode and tells the main window, which leaves it
// whole (both of its flags); the key then does what it does.
TEST_F(FamilyPageEditTest, AKeyOnThePageEndsHelpMode) {
  OpenEmpty();
  Focus(kFpHusbandName);
  State().current.help_mode = 1;
  State().current.help_mode2 = 1;
  Key(VK_DOWN);
  EXPECT_EQ(State().current.help_mode, 0);
  EXPECT_EQ(State().current.help_mode2, 0) << "the main window heard that help mode ended";
  EXPECT_NE(GetFocus(), Item(kFpHusbandName)) << "the key moved on";
}

// Go Online stays the frame's command, but the page ends the typing before it: the date typed and
// stored by the frame's question is committed, and neither Undo nor the field's own undo takes
// it back afterwards.
TEST_F(FamilyPageEditTest, GoOnlineEndsTheTypingOnThePage) {
  OpenEmpty();
  Enter(kFpHusbandName, "John Smith");
  Key(VK_TAB);
  const std::uint32_t husband = Record()->husband;
  ASSERT_NE(husband, 0u);
  const unsigned died = FamPage_FieldCode(File(), 118);
  Focus(118);
  Type("1970");
  // A target that is no web address: refused with a message, nothing is started.
  Ini_PutString("InternetMenu", "Online", "Go|file:///nowhere|0");
  Command(229);
  Pump();
  Ini_PutString("InternetMenu", "Online", nullptr);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), kStrInetTargetRefused)) << boxes_.back();
  EXPECT_EQ(Fact(husband, died), "1970");
  EXPECT_EQ(Record()->editedId, 0) << "the typing in the field is over";
  EXPECT_EQ(DB_GetMode(File()), kModeClean) << "what was stored is committed";
  EXPECT_FALSE(Choose(120)) << "nothing is left to undo";
  EXPECT_EQ(Fact(husband, died), "1970");
}

// Other Spouses shows the preferred marriage by its number: a number out of range (none, or past
// the marriages) is made the last marriage before the dialog opens, whatever the user does then.
TEST_F(FamilyPageEditTest, OtherSpousesPutsAPreferredNumberOutOfRangeRight) {
  OpenEmpty();
  FamPageState* r = Record();
  Enter(kFpHusbandName, "John Smith");
  Enter(kFpWifeName, "Mary Jones");
  Focus(kFpHusbandName);
  const std::uint32_t john = r->husband;
  ASSERT_NE(john, 0u);
  const std::uint32_t sue = Fam_NewIndividual(File(), kSexFemale);
  char name[] = "Sue Lee";
  Ind_SetFieldFromText(File(), sue, IND_NAME, 0, name, nullptr, 0);
  const std::uint32_t second = Fam_NewMarriage(File());
  Fam_AttachSpouse(File(), john, second, 1, 0);
  Fam_AttachSpouse(File(), sue, second, 0, 0);
  ASSERT_EQ(Ind_GetMarriageCount(File(), john), 2u);
  for (const std::uint32_t preferred : {0u, 7u}) {
    SCOPED_TRACE(preferred);
    Ind_SetNumber(File(), john, IND_PREF_MRG, preferred);
    std::string shown;
    Script({[&] {
      HWND d = GetActiveWindow();
      char text[300] = {};
      GetDlgItemText(d, kOtherSpousePreferred, text, sizeof text);
      shown = text;
      press(d, IDCANCEL);
    }});
    Command(256);
    Pump();
    EXPECT_NE(shown.find("Sue Lee"), std::string::npos) << shown;
    EXPECT_EQ(Ind_GetNumber(File(), john, IND_PREF_MRG), 2u);
  }
}

}  // namespace
