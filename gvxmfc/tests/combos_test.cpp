// The colour and completing combo boxes on real controls: the colour lists filled, selected and
// read back as a table of cases, unlisted colours kept as "User Defined", the swatches and names
// drawn (pixel probes), and completion driven by key presses.
#include <gtest/gtest.h>

#include <string>

#include "gvxmfc/combos/auto_complete_combo.h"
#include "gvxmfc/combos/color_combo.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "platform/win/combo_box.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/sys_color.h"
#include "platform/win/tests/support/canvas.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kColorStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT;

class CountingColorCombo : public CColorCombo {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++draws;
    CColorCombo::DrawItem(item);
  }
  int draws = 0;
};

class CombosTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    state_ = std::make_unique<AFX_MAINTAIN_STATE>(Gvxmfc_ModuleState());
    HWND window = Make("host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300);
    ASSERT_TRUE(host_.SubclassWindow(window));
  }
  void TearDown() override {
    host_.DestroyWindow();
    state_.reset();
    WindowTest::TearDown();
  }
  void MakeColor(CColorCombo& combo, int id) {
    ASSERT_TRUE(combo.Create(kColorStyle, RECT{10, 10 + 30 * (id % 5), 200, 200}, &host_,
                             static_cast<UINT>(id)));
  }
  // Takes the queue as a modal loop of the class layer does: each message offered to the window
  // objects it is for before it is dispatched.
  void PumpThroughObjects() {
    MSG msg;
    for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      if (CWnd::WalkPreTranslateTree(host_.m_hWnd, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  void Key(UINT vk) {
    input_key(vk, true);
    input_key(vk, false);
    PumpThroughObjects();
  }
  void Type(const char* text) {
    input_type_text(text);
    PumpThroughObjects();
  }

  std::unique_ptr<AFX_MAINTAIN_STATE> state_;
  CWnd host_;
};

TEST_F(CombosTest, ColorListsFillSelectAndReadBack) {
  constexpr COLORREF kManila = 0xC7F6FA;
  constexpr COLORREF kOdd = 0x123456;
  struct Case {
    const char* what;
    int list;
    COLORREF current;  // the colour filled with
    COLORREF select;   // then selected
    int count;         // items afterwards
    int selected;      // index selected
    COLORREF read;     // GetColor
  } cases[] = {
      {"fill colours start with None", 0, kColorComboUnset, kColorComboNone, 41, 0,
       kColorComboNone},
      {"fill colours go on with line colours", 0, kColorComboUnset, 0x0000FF, 41, 35, 0x0000FF},
      {"line colours have no None", 1, kColorComboUnset, 0x000000, 40, 0, 0x000000},
      {"line colours end with Magenta", 1, kColorComboUnset, 0xFF00FF, 40, 39, 0xFF00FF},
      {"a listed background colour", 2, kManila, kManila, 35, 24, kManila},
      {"an unlisted background colour", 2, kOdd, kOdd, 36, 35, kOdd},
      {"any other list number is list 0", 7, kColorComboUnset, kColorComboNone, 41, 0,
       kColorComboNone},
      {"-1 selects nothing", 1, kColorComboUnset, kColorComboUnset, 40, -1, kColorComboUnset},
      // An unlisted colour is kept as the user's own, never replaced by black or white.
      {"an unlisted fill colour", 0, kColorComboUnset, kOdd, 42, 41, kOdd},
      {"an unlisted line colour", 1, kColorComboUnset, kOdd, 41, 40, kOdd},
      {"None is no line colour of its own", 1, kColorComboUnset, kColorComboNone, 41, 40,
       kColorComboNone},
  };
  int id = 100;
  for (const Case& c : cases) {
    CColorCombo combo;
    MakeColor(combo, ++id);
    combo.Fill(c.list, c.current);
    combo.SelectColor(c.select);
    EXPECT_EQ(combo.GetCount(), c.count) << c.what;
    EXPECT_EQ(combo.GetCurSel(), c.selected) << c.what;
    EXPECT_EQ(combo.GetColor(), c.read) << c.what;
    combo.DestroyWindow();
  }
}

TEST_F(CombosTest, TheUserDefinedItemBelongsToItsComboAndKeepsTheUsersColour) {
  CColorCombo first;
  CColorCombo second;
  MakeColor(first, 201);
  MakeColor(second, 202);
  first.Fill(2, 0x123456);
  second.Fill(2, 0x654321);
  EXPECT_EQ(first.GetItemData(35), 0x123456u);
  EXPECT_EQ(second.GetItemData(35), 0x654321u);

  // A page shows the stored colour again and again: nothing is added twice and the colour read
  // back is the stored one.
  CColorCombo line;
  MakeColor(line, 203);
  line.Fill(1, kColorComboUnset);
  for (int visit = 0; visit < 3; ++visit) {
    line.SelectColor(0x2A4B6C);
    EXPECT_EQ(line.GetColor(), 0x2A4B6Cu);
  }
  EXPECT_EQ(line.GetCount(), 41);
  // The user picks a listed colour and then the page shows another unlisted one: the one
  // "User Defined" item takes it.
  line.SetCurSel(11);
  EXPECT_EQ(line.GetColor(), 0xFF0000u);
  line.SelectColor(0x010101);
  EXPECT_EQ(line.GetCount(), 41);
  EXPECT_EQ(line.GetCurSel(), 40);
  EXPECT_EQ(line.UserDefinedIndex(), 40);
}

TEST_F(CombosTest, TheParentsDrawingRequestsReachTheCombo) {
  CountingColorCombo combo;
  MakeColor(combo, 301);
  combo.Fill(0, kColorComboUnset);
  combo.SelectColor(0x0000FF);
  combo.Invalidate();
  Pump();
  EXPECT_GT(combo.draws, 0) << "WM_DRAWITEM to the host is reflected to the combo's object";
}

// Draws item `index` of the combo into a canvas and answers it.
void draw_item(CColorCombo& combo, Canvas& canvas, int index, UINT state) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_COMBOBOX;
  item.itemID = static_cast<UINT>(index);
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = state;
  item.hwndItem = combo.m_hWnd;
  item.hDC = canvas.dc();
  item.rcItem = RECT{0, 0, canvas.width(), canvas.height()};
  item.itemData = combo.GetItemData(index);
  combo.DrawItem(&item);
}

int dark_pixels(const Canvas& c, int limit) {
  int n = 0;
  for (int y = 3; y < c.height() - 3; ++y) {
    for (int x = 17; x < c.width(); ++x) {
      const COLORREF p = c.At(x, y);
      if ((p & 0xFF) < static_cast<COLORREF>(limit) &&
          ((p >> 8) & 0xFF) < static_cast<COLORREF>(limit) &&
          ((p >> 16) & 0xFF) < static_cast<COLORREF>(limit)) {
        ++n;
      }
    }
  }
  return n;
}

TEST_F(CombosTest, SwatchesAndNamesAreDrawnByState) {
  CColorCombo combo;
  MakeColor(combo, 401);
  combo.Fill(0, kColorComboUnset);

  // "None": a black outline around the background; a colour: the swatch filled with it.
  Canvas none(120, 16);
  draw_item(combo, none, 0, 0);
  EXPECT_EQ(none.At(2, 8), RGB(0, 0, 0)) << "the swatch's outline";
  EXPECT_EQ(none.At(7, 8), RGB(255, 255, 255)) << "a hollow swatch";
  Canvas red(120, 16);
  draw_item(combo, red, 35, 0);
  EXPECT_EQ(red.At(7, 8), RGB(255, 0, 0));
  EXPECT_GT(dark_pixels(red, 0x40), 0) << "the name in black";

  // Selected: the highlight behind white text.
  Canvas selected(120, 16);
  draw_item(combo, selected, 35, ODS_SELECTED);
  EXPECT_EQ(selected.At(60, 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_GT(selected.Count(RGB(255, 255, 255), 17, 0, 120, 16), 0);

  // Disabled: the name in the grey-text colour, nothing darker.
  combo.EnableWindow(FALSE);
  Canvas disabled(120, 16);
  draw_item(combo, disabled, 35, 0);
  EXPECT_EQ(dark_pixels(disabled, 0x60), 0);
  EXPECT_GT(dark_pixels(disabled, 0xA0), 0) << "grey text is drawn";

  // The item with the focus gets the dotted focus rectangle at its edge.
  Canvas focused(120, 16);
  draw_item(combo, focused, 35, ODS_FOCUS);
  int edge = 0;
  for (int x = 0; x < 120; ++x) edge += focused.At(x, 0) != RGB(255, 255, 255) ? 1 : 0;
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 120) << "dotted, not solid";
}

TEST_F(CombosTest, TheCompletingComboCompletesTypingAndLetsBackspaceTakeTheTailAway) {
  CAutoCompleteCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL,
                           RECT{10, 10, 200, 150}, &host_, 501));
  for (const char* name : {"Smith", "Jones", "Smyth", "Baptism"}) combo.AddString(name);
  SetFocus(GetWindow(combo.m_hWnd, GW_CHILD));

  auto selection = [&] {
    const DWORD s = combo.GetEditSel();
    return std::make_pair(static_cast<int>(LOWORD(s)), static_cast<int>(HIWORD(s)));
  };
  Type("Sm");
  EXPECT_EQ(combo.GetWindowText(), "Smith");
  EXPECT_EQ(selection(), std::make_pair(2, 5)) << "\"ith\" highlighted";
  EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Smith");

  Key(VK_BACK);
  EXPECT_EQ(combo.GetWindowText(), "Sm") << "the tail goes, no completing again";
  EXPECT_FALSE(combo.Completing());

  Type("y");
  EXPECT_EQ(combo.GetWindowText(), "Smyth");
  EXPECT_EQ(selection(), std::make_pair(3, 5));

  // Text nothing begins with stays as typed, the caret after it.
  Key(VK_BACK);
  Type("x");
  EXPECT_EQ(combo.GetWindowText(), "Smyx");
  EXPECT_EQ(selection(), std::make_pair(4, 4));
}

}  // namespace
