// The facts pages of More About in the real main frame on the headless display, over a small
// family made for each test and reached through the frame's View commands: the fact lists and
// their order, the reserved names and name normalising; the grid's filling and scrolling; typing
// into the grid and the entry row with real keys (adding, changing, deleting, renaming, making a
// value preferred, Undo), checked against the file, also after it was closed and opened again;
// and the three fact-name dialogs driven from inside their loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/familypage/facts_dialogs.h"
#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/more_about.h"
#include "app/names/citation.h"
#include "app/names/stored_name.h"
#include "app/program/frame/document.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/family_queries.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_frame.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdIndFacts = 390;
constexpr int kCmdMrgFacts = 395;

struct Family {
  std::uint32_t john = 0, mary = 0, marriage = 0;
};

void set(FamilyFile* file, std::uint32_t ind, unsigned code, const char* text,
         std::uint16_t value = 0) {
  std::string copy = text;
  ASSERT_NE(Ind_SetFieldFromText(file, ind, code, value, copy.data(), nullptr, 0), 0) << text;
}

std::uint32_t person(FamilyFile* file, int sex, const char* name) {
  const std::uint32_t id = Fam_NewIndividual(file, sex);
  set(file, id, IND_NAME, name);
  return id;
}

// The date code of a user fact of the individual list, defined when missing.
FIELDCODE user_fact(FamilyFile* file, const char* label) {
  return Fact_FindOrDefineInd(file, label, 1, 1);
}

// A value of the user fact: its date and line.
void add_value(FamilyFile* file, std::uint32_t ind, FIELDCODE fact, std::uint16_t n,
               const char* date, const char* line) {
  if (date[0] != '\0') set(file, ind, fact, date, n);
  if (line[0] != '\0') set(file, ind, Field_FactPart(file, fact, kValueTextLine), line, n);
}

class FactsTest : public FrameFixture {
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
  void SetUp() override {
    FrameFixture::SetUp();
    Ini_PutInt("Preferences", "FactsPageSort", 0);
    Ini_PutBool("Preferences", "FactNameConfirm", 0);
  }
  void TearDown() override {
    script_ = nullptr;
    if (script_window_ != nullptr) DestroyWindow(script_window_);
    FrameFixture::TearDown();
    ErrorClear();
  }

  // John Smith, born 1900 in Salem, married to Mary Jones; `extra` adds values before closing.
  void Open(const std::function<void(FamilyFile*, Family&)>& extra = nullptr,
            const std::string& name = "Facts.gvx") {
    FamilyFile* file = DB_CreateDefault(Path(name).c_str());
    ASSERT_NE(file, nullptr);
    family_.john = person(file, kSexMale, "John Smith");
    set(file, family_.john, IND_DATE_0, "1 Jan 1900");
    set(file, family_.john, IND_LINE_0, "Salem");
    family_.mary = person(file, kSexFemale, "Mary Jones");
    family_.marriage = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, family_.john, family_.marriage, 1, 0);
    Fam_AttachSpouse(file, family_.mary, family_.marriage, 0, 0);
    if (extra) extra(file, family_);
    DB_Commit(file);
    DB_Close(file);
    path_ = Path(name);
    OpenFile(path_);
  }
  FamilyFile* File() { return State().current.file; }
  void Show(std::uint32_t ind, std::uint32_t mrg, int command) {
    State().current.current_ind = ind;
    State().current.current_mrg = mrg;
    Command(command);
    Pump();
  }
  void ShowJohn() { Show(family_.john, family_.marriage, kCmdIndFacts); }
  MoreAboutState* Record() { return MoreAbout_FrameRecord(State()); }
  HWND Page() { return Record()->hwndPage; }
  HWND Item(int id) { return GetDlgItem(Page(), id); }
  std::string Text(int id) {
    char text[600] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // The names shown in the grid's lines, top to bottom.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    const bool mrg = Record()->pageKind == kPageMrgFacts;
    for (int line = 0; line < (mrg ? kMrgLines : kIndLines); ++line) {
      const std::string name = Text((mrg ? kMrgGridFirst : kIndGridFirst) + 5 * line);
      if (!name.empty()) out.push_back(name);
    }
    return out;
  }
  int Cell(int line, int column) { return kIndGridFirst + 5 * line + column; }
  // A key as the keyboard gives it.
  void Key(UINT vk, bool shift = false, bool control = false) {
    if (shift) input_key(VK_SHIFT, true);
    if (control) input_key(VK_CONTROL, true);
    input_key(vk, true);
    input_key(vk, false);
    if (control) input_key(VK_CONTROL, false);
    if (shift) input_key(VK_SHIFT, false);
    Pump();
  }
  void Focus(int id) {
    SetFocus(Item(id));
    Pump();
  }
  // The page control that has the focus (a combo box for its edit).
  int Focused() {
    HWND focus = GetFocus();
    if (focus != nullptr && GetParent(focus) != Page()) focus = GetParent(focus);
    return focus != nullptr && GetParent(focus) == Page() ? GetDlgCtrlID(focus) : 0;
  }
  // Clicks into a field and types over what it holds.
  void TypeInto(int id, const std::string& text) {
    Focus(id);
    if (id == kIndEntryCombo || id == kMrgEntryCombo) {
      SendMessage(Item(id), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    } else {
      SendMessage(Item(id), EM_SETSEL, 0, -1);
    }
    if (text.empty()) {
      Key(VK_DELETE);
    } else {
      input_type_text(text.c_str());
      Pump();
    }
  }
  // Types a fact into the entry row and ends it with Enter in the comment.
  void EnterFact(const std::string& name, const std::string& date, const std::string& comment) {
    TypeInto(kIndEntryCombo, name);
    Key(VK_TAB);
    if (!date.empty()) TypeInto(kIndEntryDate, date);
    TypeInto(kIndEntryComment, comment);
    Key(VK_RETURN);
  }
  void Close() {
    Frame_SwitchView(frame_, kViewKindFamilyPage, true, false, false, true, true);
    Pump();
    Frame_CloseAndReset(frame_, true);
    Pump();
  }
  void Reopen() {
    Close();
    OpenFile(path_);
  }
  std::string DateText(std::uint32_t ind, unsigned code, std::uint32_t n = 0) {
    char text[64] = {};
    DateToString(File(), Ind_GetFactDateEx(File(), ind, code, n), text, sizeof text);
    return text;
  }
  std::string LineText(std::uint32_t ind, unsigned fact, std::uint16_t n = 0) {
    return Ind_GetFactText(File(), ind, Field_FactPart(File(), fact, kValueTextLine), n);
  }

  // Steps run one after another from inside a modal dialog's loop, each posted when the one
  // before it has run.
  static LRESULT ScriptProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kStep && script_ != nullptr && step_ < script_->size()) {
      const auto step = (*script_)[step_++];
      step();
      PostMessage(window, kStep, 0, 0);
      return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
  }
  void Script(std::vector<std::function<void()>> steps) {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = ScriptProc;
      wc.lpszClassName = "FactsTestScript";
      RegisterClass(&wc);
      registered = true;
    }
    if (script_window_ == nullptr) {
      script_window_ = CreateWindowEx(0, "FactsTestScript", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
    }
    steps_ = std::move(steps);
    script_ = &steps_;
    step_ = 0;
    PostMessage(script_window_, kStep, 0, 0);
  }
  static HWND Dialog(const char* caption) { return FindWindow(nullptr, caption); }
  // A key pressed in a modal dialog on one of its controls, as the dialog's loop receives it.
  static void DialogKey(HWND dialog, int control, UINT key) {
    PostMessage(GetDlgItem(dialog, control), WM_KEYDOWN, key, 0);
    PostMessage(GetDlgItem(dialog, control), WM_KEYUP, key, 0);
  }
  static void Press(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }

  static constexpr UINT kStep = WM_USER + 93;
  static inline std::vector<std::function<void()>>* script_ = nullptr;
  static inline std::size_t step_ = 0;
  std::vector<std::function<void()>> steps_;
  HWND script_window_ = nullptr;
  Family family_;
  std::string path_;
};

// ---- Lists, order and names ----

TEST_F(FactsTest, TextOperationsOnLabels) {
  const struct {
    const char* text;
    std::size_t size;
    const char* stripped;
  } cases[] = {
      {"&Birth", 25, "Birth"},                // room to spare: the mark goes
      {"Smith && Sons", 25, "Smith & Sons"},  // a doubled mark leaves one
      {"&A&B", 5, "&A&B"},                    // exactly size - 1 characters: nothing removed
      {"&A&B", 6, "A&B"},                     // one spare byte: one mark
      {"&A&B&C", 4, "ABC"},                   // longer than the size allows: every mark
  };
  for (const auto& c : cases) {
    char text[32] = {};
    std::strcpy(text, c.text);
    Text_StripAmpersands(text, c.size);
    EXPECT_STREQ(text, c.stripped) << c.text << " in " << c.size;
  }
  char tabs[] = "\tOcc\tupation\t";
  Text_RemoveTabs(tabs);
  EXPECT_STREQ(tabs, "Occupation");
}

TEST_F(FactsTest, ReservedNamesAndNormalising) {
  Open();
  const std::string christened = String_Load(12010);
  EXPECT_EQ(FactName_IsReserved((christened + ":").c_str()), 1);
  EXPECT_EQ(FactName_IsReserved(christened.c_str()), 1);
  std::string other_case = christened;
  for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(FactName_IsReserved(other_case.c_str()), 0);
  EXPECT_EQ(FactName_IsReserved(String_Load(8544)), 1);
  EXPECT_EQ(FactName_IsReserved("Occupation"), 0);

  const struct {
    const char* typed;
    bool marriage;
    std::string stored;
  } cases[] = {
      {"  occupation ", false, "Occupation"},
      // A field that is not a fact keeps its name with the fact suffix.
      {"Sex", false, std::string("Sex ") + String_Load(15710)},
      {"Sex", true, std::string("Sex ") + String_Load(15711)},
      // Never longer than a fact name may be.
      {"a very long fact name that goes on", false, "A very long fact name tha"},
  };
  for (const auto& c : cases) {
    char name[kFactNameChars + 1] = {};
    std::strncpy(name, c.typed, kFactNameChars);
    FactName_Normalize(name, c.marriage);
    EXPECT_EQ(std::string(name), c.stored.substr(0, kFactNameChars)) << c.typed;
  }
}

TEST_F(FactsTest, RowsFollowTheTypeListOrTheDatesWithThePreferredFirst) {
  FIELDCODE occupation = 0;
  Open([&](FamilyFile* file, Family& f) {
    occupation = user_fact(file, "Occupation");
    add_value(file, f.john, occupation, 0, "1930", "Farmer");
    add_value(file, f.john, occupation, 1, "1920", "Clerk");
    add_value(file, f.john, occupation, 2, "1920", "Clerk");
    set(file, f.john, IND_DATE_1, "1970");
  });
  ShowJohn();
  const auto rows = [&] {
    std::vector<std::string> out;
    for (const FactRow& r : Record()->factRows->rows) {
      out.push_back(std::string(r.name) + "/" + std::to_string(r.valueIndex) + "/" +
                    std::to_string(r.preferred));
    }
    return out;
  };
  // The list's order: labels in natural order, values in index order, only the first preferred.
  const std::string birth =
      Fact_LabelText(File(), family_.john, 0, IND_DATE_0, kFactLabelForm, 0, 0, 0, 0);
  const std::string death =
      Fact_LabelText(File(), family_.john, 0, IND_DATE_1, kFactLabelForm, 0, 0, 0, 0);
  std::vector<std::string> expected = {birth + "/0/1",   death + "/0/1",   "Name/0/1",
                                       "Occupation/0/1", "Occupation/1/0", "Occupation/2/0"};
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, a.find('/')) < b.substr(0, b.find('/')) ||
           (a.substr(0, a.find('/')) == b.substr(0, b.find('/')) && a < b);
  });
  EXPECT_EQ(rows(), expected);
  // By date: the empty date first; two values equal in date, name and comment by value index.
  Ini_PutInt("Preferences", "FactsPageSort", 1);
  MoreAbout_RebuildRows(Record());
  EXPECT_EQ(rows(), (std::vector<std::string>{"Name/0/1", birth + "/0/1", "Occupation/1/0",
                                              "Occupation/2/0", "Occupation/0/1", death + "/0/1"}));
  FactRow a{};
  FactRow b{};
  a.date = b.date = DateEmpty();
  b.preferred = 1;
  a.valueIndex = 0;
  b.valueIndex = 3;
  EXPECT_GT(FactRow_Compare(a, b), 0);  // the preferred one first, whatever its index
  b.preferred = 0;
  EXPECT_LT(FactRow_Compare(a, b), 0);
  EXPECT_EQ(FactRow_Compare(a, a), 0);
}

// File > Preferences switched to sorting by date: the page shown takes the new order at once.
TEST_F(FactsTest, SortingByDateInPreferencesReordersTheShownPage) {
  Open([&](FamilyFile* file, Family& f) {
    const FIELDCODE occupation = user_fact(file, "Occupation");
    add_value(file, f.john, occupation, 0, "1930", "Farmer");
    set(file, f.john, IND_DATE_1, "1970");
  });
  ShowJohn();
  const std::vector<std::string> by_type = Names();
  ASSERT_EQ(by_type.size(), 4u);
  // The sheet's Help & Setup page (the fourth) holds the order of the facts pages.
  constexpr int kSetupPage = 3;
  constexpr int kByName = 1370;
  constexpr int kByDate = 1371;
  // The sheet is the active window, or a child of it.
  const auto sheet = [] {
    HWND active = GetActiveWindow();
    if (SendMessage(active, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) return active;
    for (HWND w = GetWindow(active, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) return w;
    }
    return static_cast<HWND>(nullptr);
  };
  {
    DialogScript user({[&] {
                         ASSERT_NE(sheet(), nullptr);
                         SendMessage(sheet(), PSM_SETCURSEL, kSetupPage, 0);
                       },
                       [&] {
                         HWND page = reinterpret_cast<HWND>(
                             SendMessage(sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
                         ASSERT_NE(GetDlgItem(page, kByDate), nullptr);
                         CheckRadioButton(page, kByName, kByDate, kByDate);
                         Press(page, kByDate);
                       },
                       DialogScript::PressOk, DialogScript::Nothing});
    Command(330);
    Pump();
  }
  EXPECT_EQ(Ini_GetInt("Preferences", "FactsPageSort", 0), 1);
  // Name (no date), birth 1900, occupation 1930, death 1970.
  const std::vector<std::string> by_date = Names();
  ASSERT_EQ(by_date.size(), 4u);
  EXPECT_NE(by_date, by_type);
  EXPECT_EQ(by_date[0], "Name");
  EXPECT_EQ(by_date[2], "Occupation");
}

// ---- The grid ----

// The Edit menu names Cut, Copy, Paste and Delete for the focused text field ("Copy Text" with
// a selection); on a control that is no text field they are the plain forms, greyed.
TEST_F(FactsTest, TheEditMenuNamesItsItemsForTheFocusedTextField) {
  Open();
  ShowJohn();
  Focus(Cell(0, kColComment));
  HWND field = GetFocus();
  ASSERT_NE(field, nullptr);
  SendMessage(field, EM_SETSEL, 0, -1);
  HMENU edit = OpenPopup(1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ItemText(edit, 122), String_Load(1714));
  EXPECT_EQ(ItemText(edit, 121), String_Load(1715));
  EXPECT_EQ(ItemState(edit, 122), "E");
  Focus(Cell(0, kColBox));
  edit = OpenPopup(1);
  EXPECT_NE(ItemText(edit, 122), String_Load(1714));
  EXPECT_EQ(ItemState(edit, 121), "G");
  EXPECT_EQ(ItemState(edit, 122), "G");
}

TEST_F(FactsTest, TheEntryRowAddsAFactWithItsDateAndPlace) {
  Open();
  ShowJohn();
  ASSERT_EQ(State().view, 13);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Name"}));
  EXPECT_EQ(Text(Cell(0, kColDate)), DateText(family_.john, IND_DATE_0));
  EXPECT_EQ(Text(Cell(0, kColComment)), "Salem");
  // Each fact has one value: its box is checked and cannot be unchecked.
  EXPECT_EQ(IsDlgButtonChecked(Page(), Cell(0, kColBox)), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(Item(Cell(0, kColBox))));
  EXPECT_FALSE(IsWindowVisible(Item(Cell(2, kColBox))));
  EXPECT_FALSE(IsWindowEnabled(Item(Cell(2, kColName))));
  // The entry combo offers the facts, never a reserved name.
  HWND combo = Item(kIndEntryCombo);
  const int offered = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  EXPECT_GT(offered, 5);
  for (int k = 0; k < offered; ++k) {
    char label[64] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(FactName_IsReserved(label), 0) << label;
  }
  EnterFact("Occupation", "1925", "Farmer");
  const FIELDCODE occupation = Fact_FindCustomInd(File(), "Occupation", kValueDate);
  ASSERT_NE(occupation, kNoSuchFact);
  EXPECT_EQ(DateText(family_.john, occupation), "1925");
  EXPECT_EQ(LineText(family_.john, occupation), "Farmer");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Name", "Occupation"}));
  EXPECT_EQ(Text(kIndEntryCombo), "");
  // One step: Undo takes the whole fact away.
  Command(120);
  Pump();
  EXPECT_EQ(Fact_ValueCount(File(), family_.john, 0, occupation), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Name"}));
}

// The entry combo's list opened with F4 follows the letters typed: Enter takes the fact they
// begin ("Occ" is Occupation), not the letters, and the next Enter goes on to the date. Letters
// that begin no fact highlight none and stay as typed. The open list shows whole lines only.
TEST_F(FactsTest, EnterInTheOpenFactListTakesTheFactTheTypedLettersBegin) {
  Open();
  ShowJohn();
  ASSERT_EQ(State().view, 13);
  HWND combo = Item(kIndEntryCombo);
  HWND list = FindWindow("ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  TypeInto(kIndEntryCombo, "");
  Key(VK_F4);
  ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  RECT client;
  GetClientRect(list, &client);
  const int line = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(client.bottom % line, 0) << "a line cut at the list's foot";
  input_type_text("Occ");
  Pump();
  Key(VK_RETURN);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(Text(kIndEntryCombo), "Occupation");
  EXPECT_EQ(Focused(), kIndEntryCombo);
  Key(VK_RETURN);
  EXPECT_EQ(Focused(), kIndEntryDate);
  TypeInto(kIndEntryComment, "Farmer");
  Key(VK_RETURN);
  const FIELDCODE occupation = Fact_FindCustomInd(File(), "Occupation", kValueDate);
  ASSERT_NE(occupation, kNoSuchFact);
  EXPECT_EQ(LineText(family_.john, occupation), "Farmer");
  EXPECT_EQ(Fact_FindCustomInd(File(), "Occ", kValueDate), kNoSuchFact);
  // Letters of the user's own: nothing is highlighted, and Enter keeps them.
  TypeInto(kIndEntryCombo, "");
  Key(VK_F4);
  input_type_text("Occx");
  Pump();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  Key(VK_RETURN);
  EXPECT_EQ(Text(kIndEntryCombo), "Occx");
}

// Names and dates typed into the grid are checked as on the Family Page: a name with a wildcard
// typed over the primary name raises the name check (after the rename question); a death before
// the birth
// added in the entry row, and the birth then typed after the death in its cell, raise the Data
// Entry Error dialog (Cancel keeps what was typed); a birth that fits asks nothing.
TEST_F(FactsTest, TypedDatesAndNamesAreCheckedForErrors) {
  Open();
  ShowJohn();
  std::vector<std::string> shown;
  const auto cancel = [&] {
    char text[300] = {};
    GetDlgItemText(GetActiveWindow(), 1000, text, sizeof text);
    shown.push_back(text);
    GetDlgItemText(GetActiveWindow(), 1011, text, sizeof text);
    shown.push_back(text);
    SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  };
  const auto row_of = [&](const char* name) {
    const std::vector<std::string> names = Names();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  // The primary name: the rename question first, then the name check.
  answers_ = {IDYES};
  {
    DialogScript user({cancel});
    // Set whole: typed keys would meet the name completion of the field.
    Focus(Cell(row_of("Name"), kColComment));
    SetWindowText(Item(Cell(row_of("Name"), kColComment)), "Jo*n Smith");
    SendMessage(Item(Cell(row_of("Name"), kColComment)), EM_SETMODIFY, TRUE, 0);
    Focus(Cell(row_of("Birth"), kColComment));
  }
  ASSERT_EQ(shown.size(), 2u) << "the name check";
  EXPECT_EQ(shown[1], "Jo*n Smith");
  EXPECT_EQ(Ind_GetFactText(File(), family_.john, IND_NAME, 0), std::string("Jo*n Smith"));
  shown.clear();
  {
    DialogScript user({cancel});
    EnterFact("Death", "1850", "");
  }
  ASSERT_EQ(shown.size(), 2u) << "the death before the birth";
  EXPECT_EQ(shown[0], String_Load(2721));
  EXPECT_EQ(DateText(family_.john, IND_DATE_1), "1850");
  TypeInto(Cell(row_of("Birth"), kColDate), "1800");
  Focus(Cell(row_of("Name"), kColName));
  EXPECT_EQ(shown.size(), 2u) << "a birth before the death asks nothing";
  EXPECT_EQ(DateText(family_.john, IND_DATE_0), "1800");
  {
    DialogScript user({cancel});
    TypeInto(Cell(row_of("Birth"), kColDate), "1860");
    Focus(Cell(row_of("Name"), kColName));
  }
  ASSERT_EQ(shown.size(), 4u) << "the birth after the death";
  EXPECT_EQ(shown[2], String_Load(2721));
  EXPECT_EQ(DateText(family_.john, IND_DATE_0), "1860");
}

TEST_F(FactsTest, ScrollingByKeysAt13And20Rows) {
  const struct {
    int rows;
    bool bar;
    UINT key;
    bool control;
    int top;      // topRow afterwards
    int focused;  // the control focused afterwards (0: not checked)
  } cases[] = {
      // Exactly 13 rows fit: no scroll bar, and Down on the last line does not scroll.
      {13, false, VK_DOWN, false, 0, 0},
      {20, true, VK_DOWN, false, 1, 0},
      // Page Down moves a page, but never past the last row.
      {20, true, VK_NEXT, false, 7, 0},
      // Ctrl+End shows the last row in the last line and focuses its name cell.
      {20, true, VK_END, true, 7, kIndGridFirst + 5 * 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, key " + std::to_string(c.key));
    const std::string name =
        "Scroll" + std::to_string(c.rows) + "_" + std::to_string(c.key) + ".gvx";
    Open(
        [&](FamilyFile* file, Family& f) {
          const FIELDCODE occupation = user_fact(file, "Occupation");
          // Birth and Name are two rows already.
          for (int k = 0; k < c.rows - 2; ++k) {
            add_value(file, f.john, occupation, static_cast<std::uint16_t>(k), "",
                      ("Work " + std::to_string(k)).c_str());
          }
        },
        name);
    ShowJohn();
    ASSERT_EQ(Record()->factRowCount, c.rows);
    EXPECT_EQ(IsWindowVisible(Item(kIndScroll)) != 0, c.bar);
    Focus(Cell(12, kColComment));
    Key(c.key, false, c.control);
    EXPECT_EQ(Record()->topRow, c.top);
    if (c.focused != 0) {
      EXPECT_EQ(Focused(), c.focused);
    }
    Close();
  }
}

TEST_F(FactsTest, CellEditsStoreDeleteAndKeepTheName) {
  FIELDCODE occupation = 0;
  Open([&](FamilyFile* file, Family& f) {
    occupation = user_fact(file, "Occupation");
    add_value(file, f.john, occupation, 0, "1920", "");
    add_value(file, f.john, occupation, 1, "1930", "Clerk");
  });
  ShowJohn();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Birth", "Name", "Occupation", "Occupation"}));
  // A changed date is stored when the cell loses the focus.
  TypeInto(Cell(0, kColDate), "2 Feb 1901");
  Focus(Cell(0, kColComment));
  EXPECT_EQ(DateText(family_.john, IND_DATE_0), "February 2, 1901");
  // Emptying the date of a value with no comment and no source deletes the value.
  TypeInto(Cell(2, kColDate), "");
  Focus(Cell(0, kColComment));
  EXPECT_EQ(Fact_ValueCount(File(), family_.john, 0, occupation), 1);
  EXPECT_EQ(LineText(family_.john, occupation), "Clerk");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Name", "Occupation"}));
  // The primary name cannot be emptied: the user is told, and the name stays.
  boxes_.clear();
  TypeInto(Cell(1, kColComment), "");
  Focus(Cell(0, kColComment));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Ind_GetFactText(File(), family_.john, IND_NAME, 0), std::string("John Smith"));
  EXPECT_EQ(Text(Cell(1, kColComment)), "John Smith");
  // Nor deleted by the Delete fact command.
  Focus(Cell(1, kColName));
  Command(652);
  Pump();
  EXPECT_EQ(Record()->factRowCount, 3);
  // Changing the primary name asks first, naming the individual; No keeps the name.
  for (const int answer : {IDNO, IDYES}) {
    boxes_.clear();
    answers_ = {answer};
    TypeInto(Cell(1, kColComment), "Jon Smith");
    Focus(Cell(0, kColComment));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_[0].find("Jon Smith"), std::string::npos) << boxes_[0];
    EXPECT_EQ(Ind_GetFactText(File(), family_.john, IND_NAME, 0),
              std::string(answer == IDYES ? "Jon Smith" : "John Smith"));
  }
  EXPECT_EQ(Undo_GetOp(File()), kFactOpPrimaryName);
  // A name in another case only gets the row's name back.
  TypeInto(Cell(2, kColName), "OCCUPATION");
  Focus(Cell(0, kColComment));
  EXPECT_EQ(Text(Cell(2, kColName)), "Occupation");
  EXPECT_EQ(Fact_ValueCount(File(), family_.john, 0, occupation), 1);
}

// Ctrl+S in a row opens the citations of that row's fact, and the dialog's caption names the
// fact as the Family Page's does (Born for the birth), not the citation list that holds them.
TEST_F(FactsTest, TheSourceCommandOfARowNamesItsFactInTheCitationsCaption) {
  FIELDCODE occupation = 0;
  Open([&](FamilyFile* file, Family& f) {
    occupation = user_fact(file, "Occupation");
    add_value(file, f.john, occupation, 0, "1920", "Clerk");
    std::string date = "5 May 1925";
    Mrg_SetFieldFromText(file, f.marriage, MRG_DATE_0, 0, date.data(), nullptr, 0);
  });
  ShowJohn();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Birth", "Name", "Occupation"}));
  // Ctrl+S in the cell: the dialog's caption, then a citation of the title typed, or Cancel.
  const auto cite = [&](int cell, const char* title) {
    Focus(cell);
    std::string caption;
    Script({[&] {
      HWND d = GetActiveWindow();
      ASSERT_NE(d, nullptr);
      char text[200] = {};
      GetWindowText(d, text, sizeof text);
      caption = text;
      if (title != nullptr) SetDlgItemText(d, 1011, title);
      Press(d, title != nullptr ? IDOK : IDCANCEL);
    }});
    Command(216);
    Pump();
    return caption;
  };
  EXPECT_EQ(cite(Cell(0, kColDate), nullptr), "Source Citation 1 of 1, Born: John Smith");
  EXPECT_EQ(cite(Cell(1, kColDate), nullptr), "Source Citation 1 of 1, Name: John Smith");
  EXPECT_EQ(cite(Cell(2, kColDate), nullptr), "Source Citation 1 of 1, Occupation: John Smith");
  // A citation made there is the birth's, the one the Family Page's birth date shows.
  cite(Cell(0, kColDate), "Parish register");
  EXPECT_EQ(Citation_CountInd(File(), family_.john, IND_SOURCE_0, 0, kCitationListGeneral), 1u);
  // The marriage's row on the marriage page: its fact and the couple.
  Show(family_.john, family_.marriage, kCmdMrgFacts);
  ASSERT_EQ(Record()->factRowCount, 1);
  EXPECT_EQ(cite(kMrgGridFirst + kColDate, "Parish register"),
            "Source Citation 1 of 1, Marriage: John Smith and Mary Jones");
  EXPECT_EQ(Citation_CountMrg(File(), family_.marriage, MRG_SOURCE_0, 0, kCitationListGeneral), 1u);
}

TEST_F(FactsTest, ThePreferredBoxMovesAValueFirst) {
  FIELDCODE occupation = 0;
  Open([&](FamilyFile* file, Family& f) {
    occupation = user_fact(file, "Occupation");
    add_value(file, f.john, occupation, 0, "1920", "Farmer");
    add_value(file, f.john, occupation, 1, "1930", "Clerk");
  });
  ShowJohn();
  const int second = Cell(3, kColBox);
  EXPECT_EQ(IsDlgButtonChecked(Page(), second), BST_UNCHECKED);
  EXPECT_TRUE(IsWindowEnabled(Item(second)));
  SendMessage(Item(second), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(LineText(family_.john, occupation, 0), "Clerk");
  EXPECT_EQ(LineText(family_.john, occupation, 1), "Farmer");
  EXPECT_EQ(Text(Cell(2, kColComment)), "Clerk");
  EXPECT_EQ(IsDlgButtonChecked(Page(), Cell(2, kColBox)), BST_CHECKED);
  // Unchecking the preferred box is refused: a value stays preferred until another is chosen.
  SendMessage(Item(Cell(2, kColBox)), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(Page(), Cell(2, kColBox)), BST_CHECKED);
  EXPECT_EQ(LineText(family_.john, occupation, 0), "Clerk");
}

TEST_F(FactsTest, AnEntryRowWithOnlyANameOrAReservedNameAddsNothing) {
  Open();
  ShowJohn();
  TypeInto(kIndEntryCombo, "Occupation");
  Key(VK_TAB);
  Key(VK_TAB);
  Key(VK_RETURN);
  const FIELDCODE occupation = Fact_FindCustomInd(File(), "Occupation", kValueDate);
  EXPECT_TRUE(occupation == kNoSuchFact ||
              Fact_ValueCount(File(), family_.john, 0, occupation) == 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Name"}));
  EXPECT_EQ(Focused(), kIndEntryCombo);
  // A reserved name is not offered, and typed it does not become a fact.
  const std::string reserved = String_Load(15598);
  EnterFact(reserved, "1900", "Court");
  EXPECT_EQ(Fact_FindCustomInd(File(), reserved.c_str(), kValueDate), kNoSuchFact);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Name"}));
}

TEST_F(FactsTest, RenamingAFactForOneValueOrForTheWholeFile) {
  FIELDCODE trade = 0;
  Open([&](FamilyFile* file, Family& f) {
    trade = user_fact(file, "Trade");
    add_value(file, f.john, trade, 0, "1920", "Smith");
    add_value(file, f.john, trade, 1, "1930", "Miller");
    add_value(file, f.mary, trade, 0, "1925", "Weaver");
  });
  ShowJohn();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Birth", "Name", "Trade", "Trade"}));
  // Only this value: the second trade becomes a new fact "Craft"; Mary keeps hers.
  TypeInto(Cell(3, kColName), "craft");
  SetFocus(Item(Cell(0, kColComment)));
  Script({[&] {
    HWND d = Dialog("Change Fact Name");
    ASSERT_NE(d, nullptr);
    Press(d, IDCANCEL);
  }});
  Pump();
  const FIELDCODE craft = Fact_FindCustomInd(File(), "Craft", kValueDate);
  ASSERT_NE(craft, kNoSuchFact);
  EXPECT_EQ(LineText(family_.john, craft), "Miller");
  EXPECT_EQ(Fact_ValueCount(File(), family_.john, 0, trade), 1);
  EXPECT_EQ(Fact_ValueCount(File(), family_.mary, 0, trade), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Craft", "Name", "Trade"}));
  // Every value: "Trade" is renamed throughout the file, Mary's value too.
  TypeInto(Cell(3, kColName), "Occupation");
  SetFocus(Item(Cell(0, kColComment)));
  Script({[&] {
    HWND d = Dialog("Change Fact Name");
    ASSERT_NE(d, nullptr);
    Press(d, IDOK);
  }});
  Pump();
  const FIELDCODE occupation = Fact_FindCustomInd(File(), "Occupation", kValueDate);
  ASSERT_NE(occupation, kNoSuchFact);
  EXPECT_EQ(LineText(family_.john, occupation), "Smith");
  EXPECT_EQ(LineText(family_.mary, occupation), "Weaver");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", "Craft", "Name", "Occupation"}));
  // Both were steps of their own: Undo brings back the trade of the whole file.
  Command(120);
  Pump();
  EXPECT_EQ(LineText(family_.mary, trade), "Weaver");
}

TEST_F(FactsTest, FactsAddedFromTheFamilyPageAreInTheFileWhenItIsOpenedAgain) {
  Open();
  // From the Family Page, John's facts through the View menu's page command.
  ASSERT_EQ(State().view, kViewKindFamilyPage);
  State().current.current_ind = family_.john;
  Command(kCmdIndFacts);
  Pump();
  ASSERT_EQ(State().view, 13);
  EnterFact("Occupation", "", "Farmer");
  const std::string christening =
      Fact_LabelText(File(), family_.john, 0, IND_DATE_2, kFactLabelForm, 0, 0, 0, 0);
  EnterFact(christening, "3 Mar 1900", "Salem Church");
  // Back to the Family Page, and the file closed and opened again.
  Command(201);
  Pump();
  ASSERT_EQ(State().view, kViewKindFamilyPage);
  Reopen();
  const FIELDCODE occupation = Fact_FindCustomInd(File(), "Occupation", kValueDate);
  ASSERT_NE(occupation, kNoSuchFact);
  EXPECT_EQ(LineText(family_.john, occupation), "Farmer");
  std::string march = "3 Mar 1900";
  ASSERT_NE(Ind_SetFieldFromText(File(), family_.mary, IND_DATE_2, 0, march.data(), nullptr, 0), 0);
  EXPECT_EQ(DateText(family_.john, IND_DATE_2), DateText(family_.mary, IND_DATE_2));
  EXPECT_EQ(Ind_GetFactText(File(), family_.john, IND_LINE_2, 0), std::string("Salem Church"));
  ShowJohn();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Birth", christening, "Name", "Occupation"}));
}

TEST_F(FactsTest, TheMarriagePageShowsItsFactsReferenceNumberAndStatus) {
  Open([](FamilyFile* file, Family& f) {
    std::string date = "5 May 1925";
    Mrg_SetFieldFromText(file, f.marriage, MRG_DATE_0, 0, date.data(), nullptr, 0);
  });
  Show(family_.john, family_.marriage, kCmdMrgFacts);
  ASSERT_EQ(State().view, 18);
  ASSERT_EQ(Record()->factRowCount, 1);
  EXPECT_NE(Text(kMrgGridFirst + kColDate), "");
  EXPECT_TRUE(IsWindowEnabled(Item(kMrgStatus)));
  EXPECT_EQ(Text(kMrgRefNum), "");
  TypeInto(kMrgRefNum, "M-17");
  Focus(kMrgGridFirst + kColComment);
  char16_t ref[16] = {};
  Mrg_GetRefNum(File(), family_.marriage, MRG_REF_NUM, ref);
  EXPECT_EQ(std::u16string(ref), u"M-17");
  // A place typed into the marriage's row is its line.
  TypeInto(kMrgGridFirst + kColComment, "Salem");
  Focus(kMrgRefNum);
  EXPECT_EQ(std::string(Mrg_GetFactText(File(), family_.marriage, MRG_LINE_0, 0)), "Salem");
}

// Random edits through the grid with real keys and focus changes, against a model of John's user
// facts: each fact's values in order, each a date and a comment. A changed file keeps the values
// after the first (preferred) one in date order, then by comment. Compared with the file and the
// grid after every step, and with the file after it was closed and opened again.
TEST_F(FactsTest, RandomEditsMatchAModelOfTheFacts) {
  struct Value {
    std::string date, comment;
    bool operator==(const Value&) const = default;
  };
  using Model = std::map<std::string, std::vector<Value>>;
  const std::vector<std::string> facts = {"Occupation", "Residence", "Trade"};
  Open();
  ShowJohn();
  Model model;
  std::mt19937 random(20261217);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto type_of = [&](const std::string& name) {
    return Fact_FindCustomInd(File(), name.c_str(), kValueDate);
  };
  // The grid line of a value (every row is in view: the model stays under 10 values).
  auto line_of = [&](const std::string& name, int n) {
    return MoreAbout_FindRow(Record(), type_of(name), n) - Record()->topRow;
  };
  auto normalise = [&] {
    for (auto& [name, list] : model) {
      if (list.size() < 3) continue;
      std::sort(list.begin() + 1, list.end(), [](const Value& a, const Value& b) {
        const int ya = a.date.empty() ? -1 : std::stoi(a.date);
        const int yb = b.date.empty() ? -1 : std::stoi(b.date);
        if (ya != yb) return ya < yb;
        return a.comment < b.comment;
      });
    }
  };
  auto total = [&] {
    std::size_t n = 0;
    for (const auto& [name, values] : model) n += values.size();
    return n;
  };
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    for (const std::string& name : facts) {
      const FIELDCODE type = type_of(name);
      const auto it = model.find(name);
      const std::size_t want = it == model.end() ? 0 : it->second.size();
      if (type == kNoSuchFact) {
        EXPECT_EQ(want, 0u) << name;
        continue;
      }
      ASSERT_EQ(static_cast<std::size_t>(Fact_ValueCount(File(), family_.john, 0, type)), want)
          << name;
      for (std::size_t k = 0; k < want; ++k) {
        EXPECT_EQ(DateText(family_.john, type, static_cast<std::uint32_t>(k)), it->second[k].date)
            << name << " " << k;
        EXPECT_EQ(LineText(family_.john, type, static_cast<std::uint16_t>(k)),
                  it->second[k].comment)
            << name << " " << k;
      }
    }
    // Birth and Name, and one row per value.
    EXPECT_EQ(static_cast<std::size_t>(Record()->factRowCount), total() + 2);
  };
  Model before;
  bool can_undo = false;
  std::array<int, 6> done{};  // the edits of each kind the run made
  for (int step = 0; step < 40; ++step) {
    const std::string tag = "step " + std::to_string(step);
    std::vector<std::pair<std::string, int>> values;
    for (const auto& [name, list] : model) {
      for (int k = 0; k < static_cast<int>(list.size()); ++k) values.emplace_back(name, k);
    }
    const int op = values.empty() ? 0 : pick(6);
    const Model saved = model;
    if (op == 0 && total() < 9) {
      const std::string name = facts[static_cast<std::size_t>(pick(3))];
      const std::string date = pick(2) ? std::to_string(1900 + pick(80)) : "";
      const std::string comment = "C" + std::to_string(100 + step);
      EnterFact(name, date, comment);
      model[name].push_back({date, comment});
    } else if (op == 1 && !values.empty()) {
      const auto [name, n] =
          values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
      const std::string comment = "D" + std::to_string(100 + step);
      TypeInto(Cell(line_of(name, n), kColComment), comment);
      Focus(Cell(0, kColName));
      model[name][static_cast<std::size_t>(n)].comment = comment;
    } else if (op == 2 && !values.empty()) {
      const auto [name, n] =
          values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
      const std::string date = std::to_string(1800 + pick(100));
      TypeInto(Cell(line_of(name, n), kColDate), date);
      Focus(Cell(0, kColName));
      model[name][static_cast<std::size_t>(n)].date = date;
    } else if (op == 3 && !values.empty()) {
      const auto [name, n] =
          values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
      if (n == 0) continue;
      SendMessage(Item(Cell(line_of(name, n), kColBox)), BM_CLICK, 0, 0);
      Pump();
      auto& list = model[name];
      const Value moved = list[static_cast<std::size_t>(n)];
      list.erase(list.begin() + n);
      list.insert(list.begin(), moved);
    } else if (op == 4 && !values.empty()) {
      const auto [name, n] =
          values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
      Focus(Cell(line_of(name, n), kColName));
      Command(652);
      Pump();
      auto& list = model[name];
      list.erase(list.begin() + n);
      if (list.empty()) model.erase(name);
    } else if (op == 5 && can_undo) {
      Command(120);
      Pump();
      model = before;
      can_undo = false;
      ++done[5];
      check(tag + " undo");
      continue;
    } else {
      continue;
    }
    ++done[static_cast<std::size_t>(op)];
    normalise();
    before = saved;
    can_undo = true;
    check(tag + " op " + std::to_string(op));
    if (HasFatalFailure()) return;
  }
  for (int kind = 0; kind < 6; ++kind) EXPECT_GT(done[static_cast<std::size_t>(kind)], 0) << kind;
  Reopen();
  ShowJohn();
  check("reopened");
}

TEST_F(FactsTest, DeletingAMarriageRowKeepsTheLastLineFilled) {
  const struct {
    int rows;
    int top;  // topRow after the deletion, shown from 2
  } cases[] = {{14, 2}, {12, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    Open(
        [&](FamilyFile* file, Family& f) {
          const FIELDCODE event = Fact_FindOrDefineMrg(file, "Engagement", 1, 1);
          for (int k = 0; k < c.rows; ++k) {
            std::string year = std::to_string(1900 + k);
            Mrg_SetFieldFromText(file, f.marriage, event, static_cast<std::uint16_t>(k),
                                 year.data(), nullptr, 0);
          }
        },
        "Delete" + std::to_string(c.rows) + ".gvx");
    Show(family_.john, family_.marriage, kCmdMrgFacts);
    ASSERT_EQ(Record()->factRowCount, c.rows);
    // The thumb dragged to the third row.
    MoreAbout_ScrollRows(Record(), 0, 1, 3, 0);
    ASSERT_EQ(Record()->topRow, 2);
    Focus(kMrgGridFirst + 5 * 3);
    Command(652);
    Pump();
    EXPECT_EQ(Record()->factRowCount, c.rows - 1);
    EXPECT_EQ(Record()->topRow, c.top);
    Close();
  }
}

TEST_F(FactsTest, FactNameDialogs) {
  Open();
  ShowJohn();
  MoreAboutState* s = Record();
  std::strcpy(s->entryName, "Occ&upation");
  std::strcpy(s->prevName, "Work");
  // Change fact name: No has the focus when the dialog opens; Escape answers No, Yes changes
  // every value.
  // As when the page opens it: the page's notifications wait while a name dialog is up.
  s->nameDialogUp = 1;
  HWND change = GvxDlg_Create("GVXDlgFactChangeName", frame_, nullptr, FactChangeName_DlgProc,
                              reinterpret_cast<LPARAM>(s));
  ShowWindow(change, SW_SHOW);
  Pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(change, IDCANCEL));
  char question[256] = {};
  GetDlgItemText(change, kFactChangeMessage, question, sizeof question);
  EXPECT_NE(std::string(question).find("\"Work\""), std::string::npos) << question;
  EXPECT_NE(std::string(question).find("\"Occupation\""), std::string::npos) << question;
  DestroyWindow(change);
  s->nameDialogUp = 0;
  // New fact name: OK with the box checked turns the question off; Cancel never does.
  const struct {
    bool check;
    int button;  // IDOK, IDCANCEL, or 0 for Escape
    int confirm;
    int cancelled;
  } cases[] = {{true, IDCANCEL, 1, 1}, {false, IDOK, 1, 0}, {true, 0, 1, 1}, {true, IDOK, 0, 0}};
  for (const auto& c : cases) {
    Ini_PutBool("Preferences", "FactNameConfirm", 1);
    s->addCancelled = 0;
    std::string shown;
    Script({[&] {
      HWND d = Dialog("New Fact Name");
      ASSERT_NE(d, nullptr);
      char text[256] = {};
      GetDlgItemText(d, kFactNameMessage, text, sizeof text);
      shown = text;
      if (c.check) CheckDlgButton(d, kFactNameDontAsk, BST_CHECKED);
      if (c.button != 0) {
        Press(d, c.button);
      } else {
        DialogKey(d, IDOK, VK_ESCAPE);
      }
    }});
    EXPECT_EQ(FactName_Box(Page(), s), 1);
    EXPECT_NE(shown.find("Occupation"), std::string::npos) << shown;
    EXPECT_EQ(Ini_GetBool("Preferences", "FactNameConfirm", 1), c.confirm);
    EXPECT_EQ(s->addCancelled, c.cancelled);
    EXPECT_EQ(s->nameDialogUp, 0);
  }
  for (const UINT key : {VK_ESCAPE, VK_RETURN}) {
    s->changeAllAnswer = 7;
    Script({[&] {
      HWND d = Dialog("Change Fact Name");
      ASSERT_NE(d, nullptr);
      // Escape anywhere answers No.
      if (key == VK_RETURN) {
        Press(d, IDOK);
      } else {
        DialogKey(d, 7500, key);
      }
    }});
    FactChangeName_Box(frame_, s);
    EXPECT_EQ(s->changeAllAnswer, key == VK_RETURN ? 1 : 0);
  }
  // The wrong-kind notice: Escape does not close it, OK does.
  bool open_after_escape = false;
  std::string notice;
  Script({[&] {
            HWND d = Dialog("Change Fact Name");
            ASSERT_NE(d, nullptr);
            char text[256] = {};
            GetDlgItemText(d, kFactKindMessage, text, sizeof text);
            notice = text;
            DialogKey(d, IDOK, VK_ESCAPE);
          },
          [&] {
            HWND d = Dialog("Change Fact Name");
            open_after_escape = d != nullptr;
            if (d != nullptr) Press(d, IDOK);
          }});
  EXPECT_EQ(FactMrgOnInd_Box(Page(), 1, "Divorce"), 1);
  EXPECT_TRUE(open_after_escape);
  EXPECT_NE(notice.find("Divorce"), std::string::npos) << notice;
}

}  // namespace
