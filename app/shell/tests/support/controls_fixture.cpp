/*
 * Registers the common controls' window classes on top of the bar fixture and plays the user
 * against them. Input helpers feed events to the input layer and then pump the queue, so handlers
 * have run by the time a helper returns. The locale is saved at its first change and put back in
 * TearDown.
 */
#include "controls_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "app/records/keywords.h"
#include "app/shell/controls/color_list.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/controls/flex_buttons.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/controls/spin.h"
#include "platform/win/input.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/label_table.h"

namespace {

POINT to_screen(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

}  // namespace

void ControlsTest::SetUp() {
  BarTest::SetUp();
  NumEdit_Register();
  NFButton_RegisterClass();
  SmartBtn_RegisterClass();
  FlexBtn_RegisterClass();
  ComboBox_RegisterSuper(Label(kLabelComboBoxClass));
  Spin_RegisterClass();
  ScrollPane_Register();
  Key_SetInsertMode(true);
}

void ControlsTest::TearDown() {
  if (locale_changed_) {
    if (had_locale_) {
      setenv("LC_ALL", saved_locale_.c_str(), 1);
    } else {
      // A variable that was unset before the test is removed again, not left behind as an empty
      // string.
      unsetenv("LC_ALL");
    }
    Locale_ResetDecimal();
  }
  Key_SetInsertMode(true);
  BarTest::TearDown();
  ScrollPane_Unregister();
  Spin_Shutdown();
  FlexBtn_Shutdown();
}

void ControlsTest::MouseDown(HWND window, int x, int y) {
  const POINT p = to_screen(window, x, y);
  // The pointer is moved first, so the button event happens where the pointer already is.
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, true, p);
  Pump();
}

void ControlsTest::MouseUp(HWND window, int x, int y) {
  const POINT p = to_screen(window, x, y);
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, false, p);
  Pump();
}

void ControlsTest::Click(HWND window, int x, int y) {
  MouseDown(window, x, y);
  MouseUp(window, x, y);
}

void ControlsTest::Key(UINT virtual_key) {
  input_key(virtual_key, true);
  input_key(virtual_key, false);
  Pump();
}

void ControlsTest::Type(const char* text) {
  input_type_text(text);
  Pump();
}

void ControlsTest::Wait(DWORD ms) {
  for (DWORD t = 0; t < ms; t += 10) {
    // The last step is cut to what remains: Wait(25) advances 10, 10 and 5.
    tick_count_advance(std::min<DWORD>(10, ms - t));
    Pump();
  }
}

void ControlsTest::UseLocale(const char* name) {
  // A second call skips the saving, so it cannot overwrite the value found before the first
  // change.
  if (!locale_changed_) {
    const char* old = std::getenv("LC_ALL");
    had_locale_ = old != nullptr;
    saved_locale_ = old != nullptr ? old : "";
    locale_changed_ = true;
  }
  setenv("LC_ALL", name, 1);
  Locale_ResetDecimal();
}
