// Typing on the Family Page in the real main frame on the headless display: keys go through the
// queue to the focused field as a user's would, fields are stored as they lose the focus, and
// what the page made is read back through the record layer; Undo and Redo of each kind of step
// bring back the data and the page; the cases of storing as a table; the rename questions and
// the name warnings.
#include "app/familypage/fpage_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/familypage/fast_field.h"
#include "app/familypage/fpage.h"
#include "app/familypage/relation_dialogs.h"
#include "app/names/citation.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/tests/support/frame_fixture.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_frame.h"
#include "platform/win/button.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr UINT kStep = WM_USER + 93;

// Steps run from inside a modal dialog's loop: a hidden window takes them one by one.
std::vector<std::function<void()>> steps;
LRESULT stepper(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kStep) {
    if (!steps.empty()) {
      const auto step = steps.front();
      steps.erase(steps.begin());
      step();
      PostMessage(window, kStep, 0, 0);
    }
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

void press(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class FamilyPageEditTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(10), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    FastField_RegisterClass(Label(12), Edit_RouteKey, Edit_FilterChar, true);
  }
  void AddHooks(ShellHooks& hooks) override {
    View_InstallShellHooks(hooks);
    FamPage_InstallShellHooks(hooks);
  }
  void SetUp() override {
    Draw_Init();
    FrameFixture::SetUp();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  // A new empty family file, opened in the frame on the Family Page.
  void OpenEmpty() {
    FamilyFile* file = DB_CreateDefault(Path("Typed.gvx").c_str());
    ASSERT_NE(file, nullptr);
    DB_Close(file);
    OpenFile(Path("Typed.gvx"));
    ASSERT_NE(Record(), nullptr);
    Pump();
  }
  FamilyFile* File() { return State().current.file; }
  FamPageState* Record() { return FamPage_Record(State().view_window); }
  HWND Page() { return State().view_window; }
  HWND Item(int id) { return GetDlgItem(Page(), id); }
  std::string Text(int id) {
    char text[300] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // A key pressed and released, fed to the display's input as the keyboard gives it.
  void Key(UINT vk, bool shift = false, bool control = false) {
    if (shift) input_key(VK_SHIFT, true);
    if (control) input_key(VK_CONTROL, true);
    input_key(vk, true);
    input_key(vk, false);
    if (control) input_key(VK_CONTROL, false);
    if (shift) input_key(VK_SHIFT, false);
    Pump();
  }
  void Type(const std::string& text) {
    input_type_text(text.c_str());
    Pump();
  }
  // Clicks into a field (the focus moves there, the one left is stored) and types over it.
  void Enter(int id, const std::string& text) {
    Focus(id);
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    Type(text);
  }
  void Focus(int id) {
    SetFocus(Item(id));
    Pump();
  }
  std::string Name(std::uint32_t person) {
    return person != 0 ? Ind_GetFactText(File(), person, IND_NAME, 0) : "<none>";
  }
  std::string Fact(std::uint32_t person, unsigned code) {
    return Ind_GetFactText(File(), person, code, 0);
  }
  std::vector<std::string> Children(std::uint32_t m) {
    std::vector<std::string> names;
    for (std::uint32_t i = 1; i <= Mrg_GetChildCount(File(), m); ++i) {
      names.push_back(Name(Mrg_GetChild(File(), m, i)));
    }
    return names;
  }
  void Script(std::vector<std::function<void()>> list) {
    steps = std::move(list);
    if (stepper_ == nullptr) {
      stepper_ = Wnd_Create(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, stepper, nullptr);
    }
    PostMessage(stepper_, kStep, 0, 0);
  }
  HWND stepper_ = nullptr;

  // Runs the file checker over the closed file: the lines it logged.
  std::vector<std::string> CheckerFindings(const std::string& path) {
    int version = 0;
    FamilyFile* file = DB_OpenPath(path.c_str(), &version);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {"cannot open"};
    const std::string log = Path("check.log");
    Check_OpenLog(file, log.c_str());
    DB_Close(file);
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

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
  for (int k = 0; k < 6; ++k) {
    const int row = k < 3 ? k : 3;
    const int id = kFpChildName + 10 * row;
    Focus(id);
    Type(std::string(1, given[k][0]));
    EXPECT_EQ(Text(id), std::string(1, given[k][0]) + " Smith") << k;
    Type(given[k] + 1);
    EXPECT_EQ(Text(id), std::string(given[k]) + " Smith") << k;
    Enter(id + 2, "19" + std::to_string(26 + k));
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

  // Back through history to the couple, then a sibling of the husband's side.
  FamPage_GoToFamily(r, anna);
  Pump();
  FamPage_SetCurrent(r, family, 0, 0, false, true, 0);
  FamPage_GoToFamily(r, bert);
  Pump();
  EXPECT_EQ(r->wife, bert) << "a typed child is made with the sex code 2";
  Focus(kFpWifeName);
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

}  // namespace
