// The fast-fill fields driven on the headless display with typed characters and keys: completion
// selects the added part, a name field completes the surname only once it has two words, the
// trash button (and Ctrl+D) deletes the suggestion and offers the next, no completion with the
// caret inside the text, leaving with Tab adds the text to the front of the list and leaving
// untouched adds nothing, and a date field shows its calculator button only while focused.
#include "app/familypage/fast_field.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/familypage/fast_field_lists.h"
#include "app/names/prefs.h"
#include "app/records/tests/support/data_layer.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/tests/support/bar_fixture.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFieldA = 101;
constexpr int kFieldB = 102;

class FastFieldTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    StartDataLayer();
    FastField_InitModule();
    Key_SetInsertMode(true);
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(10), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    FastField_RegisterClass(Label(12), Edit_RouteKey, Edit_FilterChar, true);
    dir_ = fs::path(::testing::TempDir()) / ("fastfield_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string path = (dir_ / "f.gvx").string();
    fs::remove(path);
    file_ = DB_CreateDefault(path.c_str());
    ASSERT_NE(file_, nullptr);
    // The parent moves the focus on Tab, as a page does when a field offers it the key.
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (w == parent_ && m == WM_KEYDOWN && wp == VK_TAB) {
        SetFocus(GetFocus() == a_ ? b_ : a_);
        return 1;
      }
      return std::nullopt;
    });
    a_ = Field(Label(9), kFieldA, 10);
    b_ = Field(Label(9), kFieldB, 40);
  }
  void TearDown() override {
    set_message_handler(nullptr);
    if (IsWindow(a_)) DestroyWindow(a_);
    if (IsWindow(b_)) DestroyWindow(b_);
    DB_Close(file_);
    fs::remove_all(dir_);
    BarTest::TearDown();
  }

  HWND Field(const char* cls, int id, int y, DWORD style = 0) {
    return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, y, 200, 20,
                          parent_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                          Instance(), nullptr);
  }
  FastListSlot& List(unsigned code) { return *FastField_GetList(file_, code); }
  std::vector<std::string> Entries(unsigned code) {
    std::vector<std::string> out;
    for (int n = 0; n < FastList_Count(List(code).get()); ++n) {
      out.emplace_back(FastList_GetText(List(code).get(), n));
    }
    return out;
  }
  static void Type(HWND w, const std::string& text) {
    for (char c : text) SendMessage(w, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  static void Key(HWND w, UINT key) {
    SendMessage(w, WM_KEYDOWN, key, 1);
    SendMessage(w, WM_KEYUP, key, 1);
  }
  // The key as the system delivers it: down, its character, up.
  static void Backspace(HWND w) {
    SendMessage(w, WM_KEYDOWN, VK_BACK, 1);
    SendMessage(w, WM_CHAR, 8, 1);
    SendMessage(w, WM_KEYUP, VK_BACK, 1);
  }
  static std::string Text(HWND w) {
    char text[256] = {};
    GetWindowText(w, text, sizeof text);
    return text;
  }
  static std::pair<DWORD, DWORD> Selection(HWND w) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  static int Width(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.right - r.left;
  }
  // A real click on a picture button.
  static void Click(HWND button) {
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }

  fs::path dir_;
  FamilyFile* file_ = nullptr;
  HWND a_ = nullptr;
  HWND b_ = nullptr;
};

TEST_F(FastFieldTest, CompletionSelectsTheAddedPartAndFollowsTheTyping) {
  FastList_Add(List(IND_LINE_2), "Salem");
  FastList_Add(List(IND_LINE_2), "Boston");
  FastField_Attach(file_, a_, IND_LINE_2);
  SetFocus(a_);
  Type(a_, "b");
  EXPECT_EQ(Text(a_), "Boston");
  EXPECT_EQ(Selection(a_), std::make_pair(DWORD{1}, DWORD{6}));
  ASSERT_NE(FastField_TrashButton(a_), nullptr);
  // Typing on replaces the selection and completes again.
  Type(a_, "os");
  EXPECT_EQ(Text(a_), "Boston");
  EXPECT_EQ(Selection(a_), std::make_pair(DWORD{3}, DWORD{6}));
  // Nothing completes "Bx": the trash button goes.
  Backspace(a_);
  EXPECT_EQ(FastField_TrashButton(a_), nullptr);
  Backspace(a_);
  Type(a_, "x");
  EXPECT_EQ(Text(a_), "Box");
  EXPECT_EQ(FastField_TrashButton(a_), nullptr);

  // With the caret inside the text nothing is completed.
  SetWindowText(a_, "Sa");
  SendMessage(a_, EM_SETSEL, 1, 1);
  Type(a_, "a");
  EXPECT_EQ(Text(a_), "Saa");
  EXPECT_EQ(FastField_TrashButton(a_), nullptr);

  // A field whose switch is off completes nothing.
  Prefs_SetFastfieldIndFacts(file_, 0);
  FastField_Attach(file_, b_, IND_LINE_2);
  SetFocus(b_);
  Type(b_, "b");
  EXPECT_EQ(Text(b_), "b");
}

TEST_F(FastFieldTest, ANameFieldCompletesTheSurnameOnceItHasTwoWords) {
  FastList_Add(List(IND_NAME), "Martin");
  FastList_Add(List(IND_NAME), "Marsh");
  FastField_Attach(file_, a_, IND_NAME);
  SetFocus(a_);
  Type(a_, "Mar");
  EXPECT_EQ(Text(a_), "Mar");
  EXPECT_EQ(FastField_TrashButton(a_), nullptr);
  SetWindowText(a_, "");
  Type(a_, "John Mar");
  EXPECT_EQ(Text(a_), "John Marsh");
  EXPECT_EQ(Selection(a_), std::make_pair(DWORD{8}, DWORD{10}));
  HWND trash = FastField_TrashButton(a_);
  ASSERT_NE(trash, nullptr);

  // The trash button deletes the suggestion, keeps the typing and offers the next one.
  Click(trash);
  EXPECT_EQ(Entries(IND_NAME), (std::vector<std::string>{"Martin"}));
  EXPECT_EQ(Text(a_), "John Martin");
  EXPECT_EQ(Selection(a_), std::make_pair(DWORD{8}, DWORD{11}));
  // Ctrl+D does the same; with nothing left to offer the button goes.
  Type(a_, "\x04");
  EXPECT_TRUE(Entries(IND_NAME).empty());
  EXPECT_EQ(Text(a_), "John Mar");
  EXPECT_EQ(FastField_TrashButton(a_), nullptr);

  // Leaving the field adds the surname it was given.
  Type(a_, "lowe");
  Key(a_, VK_TAB);
  EXPECT_EQ(GetFocus(), b_);
  EXPECT_EQ(Entries(IND_NAME), (std::vector<std::string>{"Marlowe"}));
}

TEST_F(FastFieldTest, LeavingWithTabAddsTheTextAndLeavingUntouchedAddsNothing) {
  FastList_Add(List(IND_CITY), "Dover");
  FastField_Attach(file_, a_, IND_CITY);
  FastField_Attach(file_, b_, IND_STATE);
  SetFocus(a_);
  Type(a_, "Salem");
  Key(a_, VK_TAB);
  EXPECT_EQ(GetFocus(), b_);
  EXPECT_EQ(Entries(IND_CITY), (std::vector<std::string>{"Salem", "Dover"}));
  // Through b untouched and back: nothing is added to either list.
  Key(b_, VK_TAB);
  EXPECT_EQ(GetFocus(), a_);
  Key(a_, VK_TAB);
  EXPECT_EQ(Entries(IND_CITY), (std::vector<std::string>{"Salem", "Dover"}));
  EXPECT_TRUE(Entries(IND_STATE).empty());
  // The focus leaving the program adds nothing either.
  SetFocus(a_);
  Type(a_, "x");
  SetFocus(nullptr);
  EXPECT_EQ(Entries(IND_CITY), (std::vector<std::string>{"Salem", "Dover"}));
  // An unbound field adds nothing.
  FastField_Attach(nullptr, a_, IND_CITY);
  SetFocus(a_);
  Type(a_, "Lyme");
  SetFocus(b_);
  EXPECT_EQ(Entries(IND_CITY), (std::vector<std::string>{"Salem", "Dover"}));
}

TEST_F(FastFieldTest, ADateFieldShowsItsCalculatorButtonOnlyWhileFocused) {
  FastField_Attach(file_, a_, IND_DATE_0);
  const int width = Width(a_);
  EXPECT_EQ(FastField_DateButton(a_), nullptr);
  SetFocus(a_);
  HWND button = FastField_DateButton(a_);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(GetParent(button), parent_);
  EXPECT_EQ(GetDlgCtrlID(button), kFastFieldDateButtonId);
  // The field gives the button its width; the button stands at its right end.
  RECT field{};
  RECT b{};
  GetWindowRect(a_, &field);
  GetWindowRect(button, &b);
  EXPECT_EQ(Width(a_) + (b.right - b.left), width);
  EXPECT_EQ(b.top, field.top);
  EXPECT_LE(std::abs(b.left - field.right), 1);
  // Pressing it asks the parent for the calculator of this field.
  message_log().Clear();
  Click(button);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].first, MAKEWPARAM(kFieldA, 0));
  EXPECT_EQ(Commands()[0].second, reinterpret_cast<LPARAM>(a_));

  SetFocus(b_);
  EXPECT_EQ(FastField_DateButton(a_), nullptr);
  EXPECT_FALSE(IsWindow(button));
  EXPECT_EQ(Width(a_), width);
}

TEST_F(FastFieldTest, AClickThroughFieldReportsItsFocusInstead) {
  FastField_SetWindowData(a_, true);
  message_log().Clear();
  SetFocus(a_);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].first, MAKEWPARAM(kFieldA, EN_SETFOCUS));
  EXPECT_EQ(SendMessage(a_, WM_SETCURSOR, reinterpret_cast<WPARAM>(a_), 0), TRUE);
}

}  // namespace
