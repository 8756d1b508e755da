/*
 * Plays the user for control tests. Mouse and key helpers feed the input layer in screen
 * coordinates and then pump the queue, so their effects have happened when they return. What the
 * parent heard is read back from the shared message log, and a control's look is captured in a
 * Canvas or a PNG.
 */
#include "control_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

POINT to_screen(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

}  // namespace

void ControlTest::SetUp() {
  WindowTest::SetUp();
  parent_ = Make("parent", WS_POPUP | WS_VISIBLE, 20, 20, 360, 280);
  SetActiveWindow(parent_);
  Pump();
  // Cleared last, so that the messages from creating and activating the parent do not show up in a
  // test's results.
  message_log().Clear();
}

HWND ControlTest::Control(const char* class_name, const char* text, DWORD style, int x, int y,
                          int width, int height, int id, HWND parent, DWORD ex_style) {
  // For a child window the menu argument carries the control id. The cast through uintptr_t widens
  // the int to pointer size first.
  HWND h =
      CreateWindowEx(ex_style, class_name, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                     parent ? parent : parent_,
                     reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  if (h) message_log().Name(h, std::string(class_name) + std::to_string(id));
  return h;
}

void ControlTest::MouseDown(HWND window, int x, int y) {
  const POINT p = to_screen(window, x, y);
  // The pointer moves to the spot before the button changes, as it would with a real mouse.
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, true, p);
  Pump();
}

void ControlTest::MouseUp(HWND window, int x, int y) {
  const POINT p = to_screen(window, x, y);
  input_mouse_move(p);
  input_mouse_button(VK_LBUTTON, false, p);
  Pump();
}

void ControlTest::MouseMove(HWND window, int x, int y) {
  input_mouse_move(to_screen(window, x, y));
  Pump();
}

void ControlTest::Click(HWND window, int x, int y) {
  MouseDown(window, x, y);
  MouseUp(window, x, y);
}

// No wait separates the clicks; taking them for a double click is left to the input layer.
void ControlTest::DoubleClick(HWND window, int x, int y) {
  Click(window, x, y);
  Click(window, x, y);
}

void ControlTest::Key(UINT virtual_key, bool shift, bool control) {
  // Modifiers go down before the key and come up after it, in reverse order, so the key is pressed
  // while they are held.
  if (shift) input_key(VK_SHIFT, true);
  if (control) input_key(VK_CONTROL, true);
  input_key(virtual_key, true);
  input_key(virtual_key, false);
  if (control) input_key(VK_CONTROL, false);
  if (shift) input_key(VK_SHIFT, false);
  Pump();
}

void ControlTest::Type(const char* text) {
  input_type_text(text);
  Pump();
}

std::vector<Notification> ControlTest::Commands(HWND from) const {
  std::vector<Notification> out;
  for (const LoggedMessage& m : message_log().entries()) {
    // A zero lparam means the command came from a menu or an accelerator and not from a control.
    if (m.message != WM_COMMAND || m.lparam == 0) continue;
    const HWND control = reinterpret_cast<HWND>(m.lparam);
    if (from && control != from) continue;
    // The low word is the control id and the high word the code: a wparam of 0x00020007 is code 2
    // from control 7.
    out.push_back(Notification{LOWORD(m.wparam), HIWORD(m.wparam), control});
  }
  return out;
}

std::vector<int> ControlTest::Codes(HWND from) const {
  std::vector<int> out;
  for (const Notification& n : Commands(from)) out.push_back(n.code);
  return out;
}

std::unique_ptr<Canvas> ControlTest::Render(HWND control, COLORREF background) {
  RECT client;
  GetClientRect(control, &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  auto canvas = std::make_unique<Canvas>(client.right, client.bottom, background);
  // The wparam hands the control a context to paint into, so the drawing lands in the canvas and
  // not in the window.
  SendMessage(control, WM_PAINT, reinterpret_cast<WPARAM>(canvas->dc()), 0);
  return canvas;
}

std::string ControlTest::SavePng(HWND window, const std::string& name) {
  // Painting still pending from the top-level window down is done first, so the picture is up to
  // date.
  UpdateWindow(GetAncestor(window, GA_ROOT));
  const char* home = std::getenv("GENVORA_HOME");
  const std::filesystem::path folder = std::filesystem::path(home ? home : "/tmp") / "control_png";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  window_save_png(window, path.c_str());
  return path;
}
