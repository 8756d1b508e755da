// The common controls in a dialog of their own (app/shell/tests/resources/controls_test.rc),
// driven as a user drives them: numeric fields of each mode clamped and stepped by keys and by
// their spin with EN_CHANGE to the dialog, typing over with the insert mode off, two decimals
// under a locale whose separator is a comma; the spin's auto-repeat on the manual clock;
// flexible buttons wrapping their captions and checked by a click on the caption; the no-focus
// button; and colour rows drawn from names and brushes that two open dialogs share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/controls/color_list.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/controls/flex_buttons.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/spin.h"
#include "app/shell/tests/support/controls_fixture.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/sys_color.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kIntField = 201;
constexpr int kDecimalField = 202;
constexpr int kLongField = 203;
constexpr int kSpin = 210;
constexpr int kFlexCheck = 220;
constexpr int kFlexRadio = 222;
constexpr int kNoFocus = 230;
constexpr int kColors = 240;
constexpr int kPlainEdit = 250;

struct Heard {
  HWND dialog;
  int id;
  int code;
  HWND from;
};
std::vector<Heard> heard;

// The dialog's own procedure: it listens, draws the colour rows and fills and releases its
// colour list as the program's dialogs do.
LRESULT test_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      ColorList_Fill(GetDlgItem(dialog, kColors), static_cast<int>(lparam));
      break;
    case WM_DESTROY:
      ColorList_Release(GetDlgItem(dialog, kColors));
      break;
    case WM_COMMAND:
      heard.push_back({dialog, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)});
      break;
    case WM_DRAWITEM:
      ColorList_DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

class ControlsDialogTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    heard.clear();
    dialog_ = Open(0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    for (HWND d : {dialog_, second_}) {
      if (d != nullptr && IsWindow(d)) DestroyWindow(d);
    }
    Pump();
    EXPECT_EQ(ColorList_Users(), 0);
    ControlsTest::TearDown();
  }
  HWND Open(int with_none) {
    HWND d = GvxDlg_Create("GVXDlgControlsTest", main_, test_dialog_proc, nullptr, with_none);
    if (d != nullptr) ShowWindow(d, SW_SHOW);
    Pump();
    return d;
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  static std::string Text(HWND window) {
    char text[128] = {};
    GetWindowText(window, text, sizeof text);
    return text;
  }
  // How many times the dialog heard that notification from that control.
  static int Count(HWND from, int code) {
    int n = 0;
    for (const Heard& h : heard) n += h.from == from && h.code == code ? 1 : 0;
    return n;
  }

  HWND dialog_ = nullptr;
  HWND second_ = nullptr;
};

TEST_F(ControlsDialogTest, AnIntegerFieldClampsAndStepsWithKeysAndItsSpin) {
  HWND field = Item(kIntField);
  ASSERT_NE(field, nullptr);
  const NumEditRec* rec = NumEdit_Record(field);
  ASSERT_NE(rec, nullptr);
  // Until the owner sets a range: 0 of 0..100.
  EXPECT_EQ(Text(field), "0");
  EXPECT_EQ(Spin_GetTarget(rec->spin), field);

  NumEdit_SetIntRange(field, 10, 1, 1, 10, 3);
  SetFocus(field);
  Key(VK_UP);
  EXPECT_EQ(Text(field), "10");
  // A step posts EN_CHANGE to the dialog for the field, and marks the field as modified.
  SendMessage(field, EM_SETMODIFY, FALSE, 0);
  SendMessage(field, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(field, WM_KEYUP, VK_DOWN, 1);
  EXPECT_EQ(Text(field), "9");
  MSG posted{};
  ASSERT_TRUE(PeekMessage(&posted, dialog_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(posted.wParam, MAKEWPARAM(kIntField, EN_CHANGE));
  EXPECT_EQ(posted.lParam, reinterpret_cast<LPARAM>(field));
  EXPECT_NE(SendMessage(field, EM_GETMODIFY, 0, 0), 0);

  // The spin beside the field steps it too, and leaves the focus with the field.
  const auto* spin = reinterpret_cast<const SpinRecord*>(GetWindowLongPtr(rec->spin, 0));
  ASSERT_NE(spin, nullptr);
  Click(spin->downButton, 2, 2);
  EXPECT_EQ(Text(field), "8");
  Click(spin->upButton, 2, 2);
  Click(spin->upButton, 2, 2);
  EXPECT_EQ(Text(field), "10");
  EXPECT_EQ(GetFocus(), field);

  // The field and its spin sit inside the frame: the spin at the right end.
  RECT frame{};
  RECT spin_rect{};
  RECT field_rect{};
  GetWindowRect(rec->frame, &frame);
  GetWindowRect(rec->spin, &spin_rect);
  GetWindowRect(field, &field_rect);
  EXPECT_EQ(field_rect.left, frame.left);
  EXPECT_EQ(field_rect.top, frame.top);
  EXPECT_EQ(spin_rect.bottom, frame.bottom);
  EXPECT_LT(field_rect.right, spin_rect.left);
  EXPECT_LT(spin_rect.left, frame.right);

  struct Case {
    const char* what;
    int value, minimum, maximum;
    const char* typed;  // null: read the formatted value
    int read;
  } cases[] = {
      {"a value below the minimum is the minimum", -5, 0, 50, nullptr, 0},
      {"with the minimum above the maximum the maximum wins", 5, 20, 10, nullptr, 10},
      {"a typed value above the range reads as the maximum", 3, 0, 50, "75", 50},
      {"an empty field with minimum 1 reads as 1", 3, 1, 50, "", 1},
      {"text that is no number reads as 0, then the minimum", 3, -9, 9, "x4", 0},
      {"leading zeros are decimal", 3, 0, 50, "010", 10},
      {"a sign is read", 3, -50, 50, "-12", -12},
  };
  for (const Case& c : cases) {
    NumEdit_SetIntRange(field, c.value, 1, c.minimum, c.maximum, 4);
    if (c.typed != nullptr) SetWindowText(field, c.typed);
    EXPECT_EQ(NumEdit_GetInt(field), c.read) << c.what;
    // Reading does not rewrite the text.
    if (c.typed != nullptr) {
      EXPECT_EQ(Text(field), c.typed) << c.what;
    }
  }
}

TEST_F(ControlsDialogTest, TypingGoesOverTheTextWhileTheInsertModeIsOff) {
  HWND field = Item(kIntField);
  NumEdit_SetIntRange(field, 123, 1, 0, 99999, 5);
  SetFocus(field);
  SendMessage(field, EM_SETSEL, 0, 0);
  Key_SetInsertMode(false);
  Type("9");
  EXPECT_EQ(Text(field), "923");
  Key_SetInsertMode(true);
  Type("4");
  EXPECT_EQ(Text(field), "9423");
}

TEST_F(ControlsDialogTest, TwoDecimalsUseTheUsersSeparator) {
  UseLocale("de_DE.UTF-8");
  HWND field = Item(kDecimalField);
  NumEdit_SetFloatRange(field, 1.0f, 0.25f, 0.25f, 5.0f, 6);
  EXPECT_EQ(Text(field), "1,00");
  SetFocus(field);
  Key(VK_UP);
  EXPECT_EQ(Text(field), "1,25");
  SetWindowText(field, "2,5");
  EXPECT_FLOAT_EQ(NumEdit_GetFloat(field), 2.5f);
  SetWindowText(field, "9,75");
  EXPECT_FLOAT_EQ(NumEdit_GetFloat(field), 5.0f);
  SetWindowText(field, "nan");
  EXPECT_FLOAT_EQ(NumEdit_GetFloat(field), 0.25f);
  Key(VK_DOWN);
  EXPECT_EQ(Text(field), "0,25");
}

TEST_F(ControlsDialogTest, ALongFieldStepsInItsOwnStep) {
  HWND field = Item(kLongField);
  NumEdit_SetMode2Range(field, 123456789, 1000, 0, 2000000000, 10);
  EXPECT_EQ(Text(field), "123456789");
  SetFocus(field);
  Key(VK_DOWN);
  EXPECT_EQ(Text(field), "123455789");
  NumEdit_SetMode2Range(field, 1999999500, 1000, 0, 2000000000, 10);
  Key(VK_UP);
  EXPECT_EQ(Text(field), "2000000000");
  NumEdit_SetEmptyText(field);
  EXPECT_EQ(Text(field), "");
  EXPECT_EQ(NumEdit_Record(field)->value.i, 2000000000);
}

TEST_F(ControlsDialogTest, AHeldSpinButtonRepeatsAtThePictureButtonsRate) {
  HWND spin = Item(kSpin);
  ASSERT_NE(spin, nullptr);
  const auto* rec = reinterpret_cast<const SpinRecord*>(GetWindowLongPtr(spin, 0));
  // The steps the target heard from the spin, by code.
  const auto steps = [&](WORD code) {
    int n = 0;
    for (const LoggedMessage& m : message_log().entries()) {
      n += m.window == parent_ && m.message == WM_COMMAND && m.wparam == MAKEWPARAM(kSpin, code) &&
                   m.lparam == reinterpret_cast<LPARAM>(spin)
               ? 1
               : 0;
    }
    return n;
  };

  // Without a target the buttons do nothing.
  Click(rec->upButton, 2, 2);
  EXPECT_EQ(steps(kSpinUp), 0);

  Spin_SetTarget(spin, parent_);
  SetFocus(Item(kPlainEdit));
  message_log().Clear();
  MouseDown(rec->upButton, 2, 2);
  Wait(490);
  EXPECT_EQ(steps(kSpinUp), 0) << "nothing before the delay";
  Wait(10);
  EXPECT_EQ(steps(kSpinUp), 1) << "the first step after 500 ms";
  EXPECT_EQ(GetFocus(), parent_) << "the target was given the focus";
  Wait(100);
  EXPECT_EQ(steps(kSpinUp), 3) << "then every 50 ms";
  MouseUp(rec->upButton, 2, 2);
  Wait(200);
  EXPECT_EQ(steps(kSpinUp), 3) << "none after the release";

  Click(rec->downButton, 2, 2);
  EXPECT_EQ(steps(kSpinDown), 1);
}

TEST_F(ControlsDialogTest, AFlexibleButtonWrapsItsCaptionAndAClickOnItChecksTheBox) {
  HWND flex = Item(kFlexCheck);
  ASSERT_NE(flex, nullptr);
  const auto* rec = reinterpret_cast<const FlexBtnRecord*>(GetWindowLongPtr(flex, 0));
  ASSERT_NE(rec, nullptr);
  RECT before{};
  GetWindowRect(flex, &before);

  FlexCtl_SetText(flex,
                  "A caption far longer than the button is wide, which the flexible text wraps "
                  "over several lines below each other");
  RECT after{};
  GetWindowRect(flex, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_LE(after.right - after.left, before.right - before.left) << "no wider";
  EXPECT_GT(after.bottom - after.top, 2 * (before.bottom - before.top)) << "taller";
  RECT text{};
  GetWindowRect(rec->text, &text);
  EXPECT_EQ(text.bottom - text.top, after.bottom - after.top);
  EXPECT_EQ(text.left - after.left, kFlexTextLeft);

  // A click on the caption checks the box, and the dialog hears it from the flexible button.
  heard.clear();
  Click(rec->text, 40, 4);
  EXPECT_EQ(SendMessage(flex, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(Count(flex, BN_CLICKED), 1);
  Click(rec->text, 40, 4);
  EXPECT_EQ(SendMessage(flex, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  SendMessage(flex, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessage(rec->button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));

  // An empty caption leaves one box-height, and no more than the box and that height wide.
  RECT box{};
  GetClientRect(rec->button, &box);
  FlexCtl_SetText(flex, "");
  GetWindowRect(flex, &after);
  EXPECT_EQ(after.bottom - after.top, box.bottom);
  EXPECT_LE(after.right - after.left, kFlexTextLeft + box.bottom);

  // A radio button's caption selects it.
  HWND radio = Item(kFlexRadio);
  const auto* radio_rec = reinterpret_cast<const FlexBtnRecord*>(GetWindowLongPtr(radio, 0));
  Click(radio_rec->text, 5, 4);
  EXPECT_EQ(SendMessage(radio, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
}

TEST_F(ControlsDialogTest, ANoFocusButtonLeavesTheFocusWhereTheUserWorks) {
  HWND edit = Item(kPlainEdit);
  HWND button = Item(kNoFocus);
  ASSERT_NE(button, nullptr);
  SetFocus(edit);
  heard.clear();
  Click(button, 5, 5);
  EXPECT_EQ(Count(button, BN_CLICKED), 1);
  EXPECT_NE(GetFocus(), button);
  EXPECT_TRUE(GetFocus() == dialog_ || IsChild(dialog_, GetFocus())) << "still in the dialog";
  // Pressed by the keyboard it keeps the focus.
  SetFocus(button);
  Key(VK_SPACE);
  EXPECT_EQ(Count(button, BN_CLICKED), 2);
  EXPECT_EQ(GetFocus(), button);
}

TEST_F(ControlsDialogTest, ColourRowsShowASwatchAndTheName) {
  HWND combo = Item(kColors);
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 40) << "no 'no colour' entry";
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(combo, CB_GETITEMDATA, 0, 0)), 0x000000u);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(combo, CB_GETITEMDATA, 11, 0)), 0xFF0000u);

  struct Case {
    const char* what;
    COLORREF value;
    UINT state;
    COLORREF swatch;      // inside the swatch
    COLORREF background;  // beside the name
  } cases[] = {
      {"red", 0x0000FF, 0, RGB(255, 0, 0), GetSysColor(COLOR_WINDOW)},
      {"blue, selected", 0xFF0000, ODS_SELECTED, RGB(0, 0, 255), GetSysColor(COLOR_HIGHLIGHT)},
      {"a value not in the table is black", 0x123456, 0, RGB(0, 0, 0), GetSysColor(COLOR_WINDOW)},
  };
  for (const Case& c : cases) {
    Canvas canvas(140, 18, RGB(1, 2, 3));
    DRAWITEMSTRUCT item{ODT_COMBOBOX, kColors,         3,      ODA_DRAWENTIRE, c.state, combo,
                        canvas.dc(),  {0, 0, 140, 18}, c.value};
    ColorList_DrawItem(&item);
    EXPECT_EQ(canvas.At(2, 9), RGB(0, 0, 0)) << c.what << ": the swatch's black edge";
    EXPECT_EQ(canvas.At(7, 9), c.swatch) << c.what;
    EXPECT_EQ(canvas.At(130, 9), c.background) << c.what;
    EXPECT_GT(canvas.Count(c.state ? RGB(255, 255, 255) : RGB(0, 0, 0), 19, 2, 138, 16), 5)
        << c.what << ": the name's ink";
  }
  // No item: only the background (and the focus outline).
  Canvas empty(60, 18, RGB(1, 2, 3));
  DRAWITEMSTRUCT none{
      ODT_COMBOBOX,   kColors, static_cast<UINT>(-1), ODA_DRAWENTIRE, 0, combo, empty.dc(),
      {0, 0, 60, 18}, 0};
  ColorList_DrawItem(&none);
  EXPECT_EQ(empty.Count(GetSysColor(COLOR_WINDOW)), 60 * 18);

  // The combo box draws its chosen row through the dialog.
  SendMessage(combo, CB_SETCURSEL, 11, 0);
  auto drawn = Render(combo);
  EXPECT_GT(drawn->Count(RGB(0, 0, 255)), 10) << "the blue swatch in the field";
}

TEST_F(ControlsDialogTest, TwoOpenDialogsShareNamesAndBrushesUntilBothClose) {
  EXPECT_EQ(ColorList_Users(), 1);
  const char* name = ColorList_Name(12);
  HBRUSH brush = ColorList_Brush(12);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, String_Load(2494));
  ASSERT_NE(brush, nullptr);

  second_ = Open(1);
  ASSERT_NE(second_, nullptr);
  EXPECT_EQ(SendMessage(GetDlgItem(second_, kColors), CB_GETCOUNT, 0, 0), 41);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(GetDlgItem(second_, kColors), CB_GETITEMDATA, 0, 0)),
            kColorNone);
  EXPECT_EQ(ColorList_Users(), 2);
  EXPECT_EQ(ColorList_Name(12), name) << "the same names";
  EXPECT_EQ(ColorList_Brush(12), brush) << "the same brushes";

  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_EQ(ColorList_Users(), 1);
  EXPECT_EQ(ColorList_Brush(12), brush) << "kept for the dialog still open";
  DestroyWindow(second_);
  second_ = nullptr;
  EXPECT_EQ(ColorList_Users(), 0);
  EXPECT_EQ(ColorList_Brush(12), nullptr);
  EXPECT_EQ(ColorList_Name(12), nullptr);
}

TEST(ColorNames, KnownValuesAreNamedOthersAreUnknown) {
  char name[32];
  Color_GetName(0x123456, name, sizeof name);
  EXPECT_STREQ(name, "Unknown Color");
  char tiny[4];
  Color_GetName(0x123456, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "Unk");
}

}  // namespace
