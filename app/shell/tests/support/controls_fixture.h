// Tests of the common controls: the bar fixture (the program after its start-up, the real bitmap
// pack, the picture buttons registered, a visible parent under the main window) with the common
// controls' classes registered as start-up registers them, the user's mouse and keys fed through
// the window system's input, and the numeric fields' decimal separator taken from a locale.
#pragma once

#include <string>

#include "app/shell/tests/support/bar_fixture.h"
#include "platform/win/types.h"

class ControlsTest : public BarTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The mouse pressed and let go at a point of a window's client area; a key pressed and let go;
  // text typed; each followed by pumping the queue.
  void Click(HWND window, int x, int y);
  void MouseDown(HWND window, int x, int y);
  void MouseUp(HWND window, int x, int y);
  void Key(UINT virtual_key);
  void Type(const char* text);
  // Lets time pass on the manual clock, pumping the queue every 10 ms.
  void Wait(DWORD ms);
  // The user's decimal separator becomes that of the locale until the test ends.
  void UseLocale(const char* name);

 private:
  std::string saved_locale_;
  bool had_locale_ = false;
  bool locale_changed_ = false;
};
