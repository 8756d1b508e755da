// The More About pages in the real main frame on the headless display, reached through the
// frame's own View commands over a small family made for each test: the container's buttons and
// layout, keeping the buttons within a group and the parent family on leaving it, a page button
// ignored while a field is being stored; the address owner line, the medical fields by the
// measurement system, the lineage page's relationships, married-name format and parent controls;
// a field's own undo; and values typed on each page read back from the file after it was closed.
#include "app/familypage/more_about.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/familypage/fast_field.h"
#include "app/names/prefs.h"
#include "app/program/frame/document.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_frame.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

struct Family {
  std::uint32_t father = 0, mother = 0, parents = 0;
  std::uint32_t john = 0, mary = 0, marriage = 0;
};

void set(FamilyFile* file, std::uint32_t ind, unsigned code, const char* text) {
  std::string copy = text;
  ASSERT_NE(Ind_SetFieldFromText(file, ind, code, 0, copy.data(), nullptr, 0), 0) << text;
}

std::uint32_t person(FamilyFile* file, int sex, const char* name) {
  const std::uint32_t id = Fam_NewIndividual(file, sex);
  set(file, id, IND_NAME, name);
  return id;
}

std::uint32_t couple(FamilyFile* file, std::uint32_t husband, std::uint32_t wife) {
  const std::uint32_t mrg = Fam_NewMarriage(file);
  Fam_AttachSpouse(file, husband, mrg, 1, 0);
  Fam_AttachSpouse(file, wife, mrg, 0, 0);
  return mrg;
}

// John Smith, son of Adam Smith (who has an address and a phone) and Eve Brown, married to Mary
// Jones, who has no parents.
Family make_family(const std::string& path, bool english) {
  Family f;
  FamilyFile* file = DB_CreateDefault(path.c_str());
  EXPECT_NE(file, nullptr);
  Prefs_SetMeasureSystem(file, english ? kMeasureEnglish : kMeasureMetric);
  f.father = person(file, kSexMale, "Adam Smith");
  set(file, f.father, IND_STREET_1, "12 High Street");
  set(file, f.father, IND_PHONE, "555-0100");
  f.mother = person(file, kSexFemale, "Eve Brown");
  f.parents = couple(file, f.father, f.mother);
  f.john = person(file, kSexMale, "John Smith");
  Mrg_InsertChild(file, f.parents, kParentLinkNatural, f.john, 0, 0);
  f.mary = person(file, kSexFemale, "Mary Jones");
  f.marriage = couple(file, f.john, f.mary);
  DB_Commit(file);
  DB_Close(file);
  return f;
}

class MoreAboutTest : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(10), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    FastField_RegisterClass(Label(12), Edit_RouteKey, Edit_FilterChar, true);
  }
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {13, 15, 16, 17, 18}; }
  void SetUp() override { FrameFixture::SetUp(); }
  void TearDown() override {
    FrameFixture::TearDown();
    ErrorClear();
  }

  void Open(bool english = true, const std::string& name = "Family.gvx") {
    family_ = make_family(Path(name), english);
    OpenFile(Path(name));
  }
  FamilyFile* File() { return State().current.file; }
  // Makes the individual and marriage current and chooses the page's View command.
  void Show(std::uint32_t ind, std::uint32_t mrg, int command) {
    State().current.current_ind = ind;
    State().current.current_mrg = mrg;
    Command(command);
    Pump();
  }
  MoreAboutState* Record() { return MoreAbout_FrameRecord(State()); }
  HWND Container() { return State().view_window; }
  HWND Page() { return Record()->hwndPage; }
  HWND Item(int id) { return GetDlgItem(Page(), id); }
  std::string Text(int id) {
    char text[600] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // The user types text into a field: it takes the focus, its text is replaced by typing.
  void Type(int id, const char* text) {
    SetFocus(Item(id));
    Pump();
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    SendMessage(Item(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    Pump();
  }
  // The focus leaves the field (to the page's first label), which stores it.
  void Leave() {
    SetFocus(Page());
    Pump();
  }
  void Choose(int combo, int index) {
    SendMessage(Item(combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(Item(combo)));
    Pump();
  }
  void Click(int box) {
    SendMessage(Item(box), BM_SETCHECK, IsDlgButtonChecked(Page(), box) ? 0 : 1, 0);
    SendMessage(Page(), WM_COMMAND, MAKEWPARAM(box, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(box)));
    Pump();
  }
  // A button's size and place in the frame's client area.
  RECT Place(HWND button) {
    RECT r{};
    Window_Position(button, frame_, &r);
    return r;
  }
  // Leaves the pages (storing what is pending) and closes the file.
  void Close() {
    Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, true);
    Pump();
    // The frame keeps its record (a record made again would be a fresh one).
    Frame_CloseAndReset(frame_, true);
    Pump();
  }
  void ViewSize(int w, int h) {
    RECT area{};
    SendMessage(frame_, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
    RECT outer{};
    GetWindowRect(frame_, &outer);
    MoveWindow(frame_, outer.left, outer.top,
               outer.right - outer.left + w - (area.right - area.left),
               outer.bottom - outer.top + h - (area.bottom - area.top), TRUE);
    Pump();
    SendMessage(Container(), kMsgViewResized, 0, 0);
    Pump();
  }

  Family family_;
};

TEST_F(MoreAboutTest, ButtonsAreSizedByTheViewAreaNeverAboveDesignSize) {
  Open();
  Show(family_.john, family_.marriage, 392);
  ASSERT_EQ(State().view, 15);
  ASSERT_NE(Page(), nullptr);
  MoreAboutState* r = Record();
  // The buttons stand beside the container, as children of the main window.
  EXPECT_EQ(GetParent(r->hwndBtnEvents), frame_);
  const struct {
    int w, h, size;
  } cases[] = {
      {1000, 700, 72},  // large: design size
      {1600, 1200, 72},
      {150, 700, 44},   // narrow: (150 div 3) / 82 of 72
      {1000, 200, 36},  // low: (200 - 20) / 360 of 72
  };
  for (const auto& c : cases) {
    ViewSize(c.w, c.h);
    const RECT b = Place(r->hwndBtnEvents);
    EXPECT_EQ(b.right - b.left, c.size) << c.w << "x" << c.h;
    EXPECT_EQ(b.bottom - b.top, c.size) << c.w << "x" << c.h;
    // Events, Address, Medical, Special, Notes, one under another.
    EXPECT_EQ(Place(r->hwndBtnAddress).top, b.bottom);
    EXPECT_EQ(Place(r->hwndBtnNotes).top, b.top + 4 * c.size);
  }
  EXPECT_FLOAT_EQ(MoreAbout_ButtonScale(150, 700), 50.0f / 82.0f);
  // The address button is pressed on the address page.
  EXPECT_EQ(SendMessage(r->hwndBtnAddress, BM_GETCHECK, 0, 0), 1);
  EXPECT_EQ(SendMessage(r->hwndBtnEvents, BM_GETCHECK, 0, 0), 0);
}

TEST_F(MoreAboutTest, PagesOfOneGroupKeepTheButtonsAndLeavingRestoresTheParentFamily) {
  Open();
  // John shown with his parents' family current.
  Show(family_.john, family_.parents, 392);
  MoreAboutState* r = Record();
  EXPECT_EQ(r->parentPos, 1);
  EXPECT_EQ(r->mrgIsParents, 1);
  const HWND events = r->hwndBtnEvents;
  Command(393);
  Pump();
  ASSERT_EQ(State().view, 16);
  EXPECT_EQ(r->hwndBtnEvents, events);
  EXPECT_TRUE(IsWindow(events));
  Command(394);
  Pump();
  ASSERT_EQ(State().view, 17);
  EXPECT_EQ(r->hwndBtnEvents, events);
  EXPECT_EQ(State().last_ind_page, 17);
  EXPECT_EQ(Text(kLinFatherText).find("Adam Smith") != std::string::npos, true)
      << Text(kLinFatherText);

  // Another marriage became current meanwhile; leaving the individual pages puts the parents'
  // family back, so the marriage pages show it. The buttons are new, and only Events and Notes
  // have a size there.
  State().current.current_mrg = family_.marriage;
  Command(395);
  Pump();
  ASSERT_EQ(State().view, 18);
  EXPECT_EQ(State().current.current_mrg, family_.parents);
  EXPECT_FALSE(IsWindow(events));
  for (HWND b : {r->hwndBtnAddress, r->hwndBtnMedical, r->hwndBtnSpecial}) {
    const RECT p = Place(b);
    EXPECT_EQ(p.right - p.left, 0);
  }
  EXPECT_GT(Place(r->hwndBtnNotes).bottom - Place(r->hwndBtnNotes).top, 0);
  EXPECT_EQ(State().last_mrg_page, 18);

  // The same on leaving for the Family Page.
  Show(family_.john, family_.parents, 392);
  State().current.current_mrg = family_.marriage;
  Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, true);
  Pump();
  EXPECT_EQ(State().current.current_mrg, family_.parents);
  EXPECT_EQ(r->hwndBtnEvents, nullptr);

  // Mary has no parents: nothing to restore.
  Show(family_.mary, family_.marriage, 392);
  EXPECT_EQ(Record()->parentPos, 0);
  Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, true);
  Pump();
  EXPECT_EQ(State().current.current_mrg, family_.marriage);
}

// A search's match a page cannot show goes back to the search, which switches the main window to
// the Family Page and shows it there: the lineage page hands on every marriage, a marriage page
// an individual without exactly one marriage; a marriage page shows a marriage of its own.
TEST_F(MoreAboutTest, AMatchThePageCannotShowGoesToTheFamilyPage) {
  Open();
  const std::uint32_t single = Fam_NewIndividual(File(), kSexFemale);
  const struct {
    int command;
    UINT message;
    std::uint32_t record;
    bool handed_on;
  } cases[] = {
      {394, 2034, family_.marriage, true},
      {395, 2033, single, true},
      {395, 2034, family_.marriage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.message));
    Show(family_.john, family_.marriage, c.command);
    const int page_view = State().view;
    // The search's current match, which it shows again on the Family Page.
    State().search.criteria.current = family_.mary;
    State().search.criteria.fieldCode = IND_NAME;
    std::vector<std::pair<WPARAM, LPARAM>> shown;
    on_message_ = [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
      if (message == 2033) shown.emplace_back(wparam, lparam);
    };
    SendMessage(Container(), c.message, IND_NAME, static_cast<LPARAM>(c.record));
    Pump();
    on_message_ = nullptr;
    if (c.handed_on) {
      EXPECT_EQ(State().view, kViewKindFamilyPage);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].second, static_cast<LPARAM>(family_.mary));
      EXPECT_EQ(State().search.nextRequested, 0u) << "the request was served";
    } else {
      EXPECT_EQ(State().view, page_view);
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(State().current.current_ind, family_.john);
    }
  }
}

TEST_F(MoreAboutTest, APageButtonIsIgnoredWhileAFieldIsBeingStored) {
  Open();
  Show(family_.john, family_.marriage, 392);
  MoreAboutState* r = Record();
  r->saving = 1;
  SendMessage(Container(), WM_COMMAND, MAKEWPARAM(kBtnMedical, 0),
              reinterpret_cast<LPARAM>(r->hwndBtnMedical));
  Pump();
  EXPECT_EQ(State().view, 15);
  r->saving = 0;
  SendMessage(Container(), WM_COMMAND, MAKEWPARAM(kBtnMedical, 0),
              reinterpret_cast<LPARAM>(r->hwndBtnMedical));
  Pump();
  EXPECT_EQ(State().view, 16);
}

TEST_F(MoreAboutTest, TheTitleNamesTheIndividualOrTheCouple) {
  Open();
  Show(family_.john, family_.marriage, 392);
  EXPECT_EQ(MoreAbout_TitleText(Record()), "Address for John Smith");
  // The marriage patterns take three arguments: the role label, then both names.
  Show(family_.john, family_.marriage, 395);
  const std::string title = MoreAbout_TitleText(Record());
  EXPECT_NE(title.find(" Facts for John Smith and Mary Jones"), std::string::npos) << title;
  EXPECT_EQ(title.find("%s"), std::string::npos) << title;
}

TEST_F(MoreAboutTest, AddressOwnerLineNamesTheRelativeAndHidesWhileTyping) {
  Open();
  Show(family_.john, family_.marriage, 392);
  int none = 0;
  EXPECT_EQ(Ind_FindAddressOwner(File(), family_.john, &none, 0), family_.father);
  const std::string line = Text(kAddrOwnerLine);
  EXPECT_EQ(line.rfind(String_Load(4267), 0), 0u) << line;
  EXPECT_NE(line.find("12 High Street"), std::string::npos) << line;
  EXPECT_NE(line.find("555-0100"), std::string::npos) << line;
  EXPECT_NE(line.find("Adam Smith"), std::string::npos) << line;
  EXPECT_FALSE(Text(kAddrOwnerLabel).empty());
  Type(kAddrFirst + 2, "Salem");
  EXPECT_EQ(Text(kAddrOwnerLine), "");
  EXPECT_EQ(Text(kAddrOwnerLabel), "");
  Type(kAddrFirst + 2, "");
  EXPECT_NE(Text(kAddrOwnerLine).find("Adam Smith"), std::string::npos);
  // Adam has his own address: no owner line.
  Show(family_.father, family_.parents, 392);
  EXPECT_EQ(Text(kAddrOwnerLine), "");
  EXPECT_EQ(Text(kAddrFirst), "12 High Street");
}

TEST_F(MoreAboutTest, MedicalFieldsFollowTheMeasurementSystem) {
  for (bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "metric");
    Open(english, english ? "English.gvx" : "Metric.gvx");
    Show(family_.john, family_.marriage, 393);
    // No stored height or weight: all four fields empty.
    for (int id : {kMedHeightDiv, kMedHeightMod, kMedWeightDiv, kMedWeightMod}) {
      EXPECT_EQ(Text(id), "") << id;
    }
    for (int id : {kMedFeetLabel, kMedInchesLabel, kMedHeightMod, kMedWeightMod}) {
      EXPECT_EQ(IsWindowVisible(Item(id)) != 0, english) << id;
    }
    if (english) {
      Type(kMedHeightDiv, "5");
      Leave();
      Type(kMedHeightMod, "11");
      Leave();
      EXPECT_NEAR(Ind_GetHeightWeight(File(), family_.john, IND_HEIGHT), 71 * 2.54f, 0.6f);
      // The feet field shows the stored value after the inches were stored.
      EXPECT_EQ(Text(kMedHeightDiv), "5");
    } else {
      Type(kMedHeightDiv, "1.8");
      Leave();
      EXPECT_NEAR(Ind_GetHeightWeight(File(), family_.john, IND_HEIGHT), 180.0f, 0.6f);
    }
    Close();
  }
}

TEST_F(MoreAboutTest, ARefusedValueIsUndoneWithoutASecondMessage) {
  Open(true);
  Show(family_.john, family_.marriage, 393);
  Type(kMedHeightDiv, "5");
  Leave();
  boxes_.clear();
  Type(kMedHeightDiv, "tall");
  Leave();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Text(kMedHeightDiv), "5");
  EXPECT_EQ(Ind_GetNumber(File(), family_.john, IND_HEIGHT_DIV), 5u);
}

TEST_F(MoreAboutTest, NaturalFatherQuestion) {
  const struct {
    int answer;
    unsigned stored;
    int shown;  // combo index afterwards
  } cases[] = {{IDYES, 2, 1}, {IDNO, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == IDYES ? "Yes" : "No");
    Open(true, c.answer == IDYES ? "Yes.gvx" : "No.gvx");
    Show(family_.john, family_.parents, 394);
    EXPECT_EQ(SendMessage(Item(kLinFatherRel), CB_GETCURSEL, 0, 0), 0);  // natural
    boxes_.clear();
    answers_ = {c.answer};
    Choose(kLinFatherRel, 1);  // the second code of the list: 2
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], osprintf_string(String_Load(4308), "Adam Smith", "John Smith"));
    EXPECT_EQ(Ind_GetParentage(File(), family_.john, IND_PARENTAGES_1, 1), c.stored);
    EXPECT_EQ(SendMessage(Item(kLinFatherRel), CB_GETCURSEL, 0, 0), c.shown);
    Close();
  }
}

TEST_F(MoreAboutTest, LineageControlsBySexAndParents) {
  Open();
  // Mary: a woman without parents.
  Show(family_.mary, family_.marriage, 394);
  EXPECT_TRUE(IsWindowVisible(Item(kLinNameFmt)));
  EXPECT_TRUE(IsWindowEnabled(Item(kLinNameFmt)));
  for (int id : {kLinFatherText, kLinFatherRel, kLinFatherExclude, kLinMotherText, kLinMotherRel,
                 kLinMotherExclude}) {
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  }
  EXPECT_EQ(SendMessage(Item(kLinFatherRel), CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessage(Item(kLinMotherRel), CB_GETCURSEL, 0, 0), -1);
  Choose(kLinNameFmt, 2);
  EXPECT_EQ(Ind_GetNumber(File(), family_.mary, IND_NAME_FMT), 2u);
  // John: a man with parents.
  Show(family_.john, family_.parents, 394);
  EXPECT_FALSE(IsWindowVisible(Item(kLinNameFmt)));
  EXPECT_FALSE(IsWindowEnabled(Item(kLinNameFmt)));
  for (int id : {kLinFatherRel, kLinFatherExclude, kLinMotherRel, kLinMotherExclude}) {
    EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
  }
  // The exclusion boxes store at once.
  Click(kLinCalendar);
  EXPECT_EQ(Ind_GetFlag(File(), family_.john, IND_IN_CALENDAR), 0);
  Click(kLinMotherExclude);
  EXPECT_EQ(Ind_GetParentUseFlag(File(), family_.john, IND_IN_TREES_REPORTS_2, 1), 1);
}

TEST_F(MoreAboutTest, FieldUndoOnTheAddressPageLeavesTheFileAlone) {
  Open();
  Show(family_.john, family_.marriage, 392);
  Type(kAddrFirst, "1 Mill Lane");
  Leave();
  ASSERT_EQ(std::string(Ind_GetFactText(File(), family_.john, IND_STREET_1, 0)), "1 Mill Lane");
  Type(kAddrFirst, "2 Mill Lane");
  // The Edit menu offers to undo the typing (operation label 2), then to redo it.
  HMENU reference = CreatePopupMenu();
  AppendMenu(reference, MF_STRING, 120, "x");
  Undo_SetMenuText(File(), reference, 1, kUndoOpFieldEdit, 120);
  const std::string undo_typing = ItemText(reference, 120);
  Undo_SetMenuText(File(), reference, 0, kUndoOpFieldEdit, 120);
  const std::string redo_typing = ItemText(reference, 120);
  DestroyMenu(reference);
  ASSERT_NE(undo_typing, redo_typing);
  EXPECT_EQ(ItemText(OpenPopup(1), 120), undo_typing);
  // Undo through the frame: the field goes back, the file is not undone.
  Command(120);
  Pump();
  EXPECT_EQ(ItemText(OpenPopup(1), 120), redo_typing);
  EXPECT_EQ(Text(kAddrFirst), "1 Mill Lane");
  EXPECT_EQ(std::string(Ind_GetFactText(File(), family_.john, IND_STREET_1, 0)), "1 Mill Lane");
  // Undo again puts the typed text back.
  Command(120);
  Pump();
  EXPECT_EQ(Text(kAddrFirst), "2 Mill Lane");
  Leave();
  EXPECT_EQ(std::string(Ind_GetFactText(File(), family_.john, IND_STREET_1, 0)), "2 Mill Lane");
}

TEST_F(MoreAboutTest, ValuesTypedOnEachPageReadBackAfterReopening) {
  Open(true);
  Show(family_.john, family_.marriage, 392);
  Type(kAddrFirst, "7 Elm Road");
  Type(kAddrFirst + 7, "john@example.org");
  Leave();
  Command(393);
  Pump();
  Type(kMedCause, "Fever");
  Type(kMedMedical, "Broke an arm in 1920");
  Type(kMedWeightDiv, "150");
  Leave();
  Command(394);
  Pump();
  Type(kLinTitle, "Sir");
  Type(kLinAka, "Jack Smith");
  Type(kLinRefNum, "R-17");
  Leave();
  Close();
  FamilyFile* file = DB_Open(Path("Family.gvx").c_str(), nullptr, 0);
  ASSERT_NE(file, nullptr);
  const struct {
    unsigned code;
    const char* text;
  } expect[] = {
      {IND_STREET_1, "7 Elm Road"}, {IND_EMAIL, "john@example.org"},
      {IND_DEATH_CAUSE, "Fever"},   {IND_MEDICAL, "Broke an arm in 1920"},
      {IND_TITLE, "Sir"},           {IND_AKA, "Jack Smith"},
      {IND_REF_NUM, "R-17"},
  };
  for (const auto& e : expect) {
    EXPECT_EQ(std::string(Ind_GetFactText(file, family_.john, e.code, 0)), e.text) << e.code;
  }
  EXPECT_EQ(Ind_GetNumber(file, family_.john, IND_WEIGHT_DIV), 150u);
  DB_Close(file);
}

TEST_F(MoreAboutTest, MeasureTextIsCutAtABlankWithTheEllipsis) {
  HDC dc = GetDC(frame_);
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  const std::string fit = Measure_FitText(dc, text, 60, 1);
  const std::string ellipsis = String_Load(4261);
  ASSERT_GE(fit.size(), ellipsis.size());
  EXPECT_EQ(fit.substr(fit.size() - ellipsis.size()), ellipsis);
  EXPECT_LT(fit.size(), text.size());
  // Everything fits: unchanged.
  EXPECT_EQ(Measure_FitText(dc, text, 4000, 1), text);
  ReleaseDC(frame_, dc);
}

TEST_F(MoreAboutTest, AReadOnlyFileShowsTheFieldsWithoutEditing) {
  family_ = make_family(Path("Family.gvx"), true);
  OpenFile(Path("Family.gvx"), true);
  Show(family_.john, family_.parents, 394);
  EXPECT_NE(GetWindowLong(Item(kLinTitle), GWL_STYLE) & ES_READONLY, 0);
  for (int id :
       {kLinCalendar, kLinFatherRel, kLinFatherExclude, kLinMotherRel, kLinMotherExclude}) {
    EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  }
  // The parent lines still name the parents.
  EXPECT_NE(Text(kLinMotherText).find("Eve Brown"), std::string::npos) << Text(kLinMotherText);
}

TEST_F(MoreAboutTest, BalloonsNameTheFieldUnderThePoint) {
  Open();
  Show(family_.john, family_.marriage, 392);
  RECT field{};
  GetWindowRect(Item(kAddrFirst + 6), &field);  // the phone
  RECT hit{};
  const POINT inside{(field.left + field.right) / 2, (field.top + field.bottom) / 2};
  EXPECT_EQ(MoreAbout_BalloonHit(Record(), inside, &hit), 1409u);
  EXPECT_EQ(hit.left, field.left);
  EXPECT_EQ(MoreAbout_BalloonHit(Record(), POINT{field.left - 400, field.top - 400}, &hit), 0u);
}

}  // namespace
