// Window classes: registering and finding them, class and window extra bytes, superclassing (a
// new class built on a base class's procedure and bytes) and subclassing (one window's procedure
// replaced and forwarded).
#include "platform/win/window_class.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "support/window_fixture.h"

namespace {

class WindowClassTest : public WindowTest {};

constexpr UINT kAsk = WM_USER + 1;

// A base class in the manner of a system control: 8 window bytes, a class byte count of 4, and
// a procedure that answers kAsk with what it keeps in its first window long.
LRESULT base_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) SetWindowLong(window, 0, 0x1234);
  if (message == kAsk) return GetWindowLong(window, 0) + static_cast<LRESULT>(wparam);
  return DefWindowProc(window, message, wparam, lparam);
}

ATOM register_base() {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = base_proc;
  wc.cbWndExtra = 8;
  wc.cbClsExtra = 4;
  wc.lpszClassName = "BaseClass";
  return RegisterClass(&wc);
}

// The superclass registration as the wrapper does it: read the base's procedure and byte
// counts from a hidden window of it, then register a copy of the base's description with more
// bytes, a new name and a new procedure.
struct Super {
  WNDPROC base = nullptr;
  int base_window_bytes = 0;
  int base_class_bytes = 0;
};
Super super;

LRESULT super_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kAsk && wparam == 100) return -1;  // one case of its own
  return CallWindowProc(super.base, window, message, wparam, lparam);
}

ATOM register_super() {
  HWND probe = CreateWindowEx(0, "BaseClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
  if (!probe) return 0;
  super.base = reinterpret_cast<WNDPROC>(GetWindowLongPtr(probe, GWLP_WNDPROC));
  super.base_window_bytes = static_cast<int>(GetClassLong(probe, GCL_CBWNDEXTRA));
  super.base_class_bytes = static_cast<int>(GetClassLong(probe, GCL_CBCLSEXTRA));
  DestroyWindow(probe);
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, "BaseClass", &wc)) return 0;
  wc.lpszClassName = "SuperClass";
  wc.lpfnWndProc = super_proc;
  wc.cbWndExtra += 4;
  wc.cbClsExtra += 2;
  wc.style &= ~CS_GLOBALCLASS;
  return RegisterClass(&wc);
}

TEST_F(WindowClassTest, RegistersFindsAndUnregisters) {
  const ATOM atom = register_base();
  ASSERT_NE(atom, 0);
  EXPECT_GE(atom, 0xC000);
  EXPECT_EQ(register_base(), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASS wc{};
  EXPECT_TRUE(GetClassInfo(nullptr, "baseclass", &wc)) << "names ignore case";
  EXPECT_EQ(wc.lpfnWndProc, base_proc);
  EXPECT_EQ(wc.cbWndExtra, 8);
  EXPECT_STREQ(wc.lpszClassName, "BaseClass");
  EXPECT_TRUE(GetClassInfo(nullptr, MAKEINTATOM(atom), &wc)) << "and atoms name them too";

  // A global class is found from any module; a module's own class only from that module.
  auto* other_module = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x4000));
  EXPECT_TRUE(GetClassInfo(other_module, "BaseClass", &wc));
  EXPECT_FALSE(GetClassInfo(other_module, kClass, &wc));

  HWND w = CreateWindowEx(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                          nullptr);
  ASSERT_NE(w, nullptr);
  char name[32];
  EXPECT_EQ(GetClassName(w, name, sizeof name), 9);
  EXPECT_STREQ(name, "BaseClass");
  EXPECT_EQ(GetClassWord(w, GCW_ATOM), atom);
  EXPECT_FALSE(UnregisterClass("BaseClass", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("BaseClass", nullptr));
  EXPECT_FALSE(GetClassInfo(nullptr, "BaseClass", &wc));
}

TEST_F(WindowClassTest, WindowAndClassExtraBytesAtAnyOffset) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.cbWndExtra = 38;  // a dialog's 30 bytes and 8 of the program's, as the wrapper lays them
  wc.cbClsExtra = 6;
  wc.lpszClassName = "Bytes";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindowEx(0, "Bytes", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindowLong(w, 30), 0) << "extra bytes start zeroed";
  EXPECT_EQ(SetWindowLong(w, 30, 0x11223344), 0);
  EXPECT_EQ(SetWindowLong(w, 34, -5), 0);
  EXPECT_EQ(GetWindowLong(w, 30), 0x11223344);
  EXPECT_EQ(GetWindowLong(w, 34), -5);
  EXPECT_EQ(GetWindowWord(w, 32), 0x1122) << "little-endian bytes, unaligned offsets";
  EXPECT_EQ(SetWindowLongPtr(w, 30, 0x0102030405060708), 0xFFFFFFFB11223344);
  EXPECT_EQ(GetWindowLongPtr(w, 30), 0x0102030405060708);
  const struct {
    int index;
    bool ok;
  } bounds[] = {{34, true}, {35, false}, {-100, false}, {38, false}};
  for (const auto& b : bounds) {
    SetLastError(0);
    GetWindowLong(w, b.index);
    EXPECT_EQ(GetLastError() == ERROR_INVALID_INDEX, !b.ok) << b.index;
  }
  EXPECT_EQ(GetWindowLong(w, GWLP_WNDPROC), 0) << "a pointer does not fit 32 bits";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

  EXPECT_EQ(SetClassLong(w, 2, 77), 0u);
  EXPECT_EQ(GetClassLong(w, 2), 77u);
  EXPECT_EQ(GetClassLong(w, 3), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetClassLong(w, GCL_CBWNDEXTRA), 38u);

  SetWindowLongPtr(w, GWLP_USERDATA, 99);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 99);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_ID), 0);
  DestroyWindow(w);
  UnregisterClass("Bytes", nullptr);
}

TEST_F(WindowClassTest, StyleChangesAreAnnounced) {
  HWND w = Make("w", WS_POPUP, 0, 0, 10, 10);
  const LONG old = SetWindowLong(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(static_cast<DWORD>(old), WS_POPUP);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), WS_POPUP | WS_BORDER);
  EXPECT_THAT(message_log().Of(w, {WM_STYLECHANGING, WM_STYLECHANGED}),
              ::testing::ElementsAre("WM_STYLECHANGING", "WM_STYLECHANGED"));
}

TEST_F(WindowClassTest, SuperclassForwardsToTheBaseAndKeepsBothSetsOfBytes) {
  ASSERT_NE(register_base(), 0);
  ASSERT_NE(register_super(), 0);
  EXPECT_EQ(super.base, base_proc);
  EXPECT_EQ(super.base_window_bytes, 8);
  EXPECT_EQ(super.base_class_bytes, 4);
  HWND w = CreateWindowEx(0, "SuperClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetClassLong(w, GCL_CBWNDEXTRA), 12u);
  // The base's WM_CREATE ran (through the superclass) and set its own bytes.
  EXPECT_EQ(SendMessage(w, kAsk, 1, 0), 0x1235);
  EXPECT_EQ(SendMessage(w, kAsk, 100, 0), -1);
  // The superclass's own bytes follow the base's and are independent of them.
  SetWindowLong(w, super.base_window_bytes, 0x55);
  EXPECT_EQ(GetWindowLong(w, 0), 0x1234);
  EXPECT_EQ(GetWindowLong(w, 8), 0x55);
  EXPECT_TRUE(SetClassWord(w, super.base_class_bytes, 3) == 0);
  EXPECT_EQ(GetClassWord(w, 4), 3);
  DestroyWindow(w);
  UnregisterClass("SuperClass", nullptr);
  UnregisterClass("BaseClass", nullptr);
}

WNDPROC replaced = nullptr;
int filtered = 0;

LRESULT subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CHAR && wparam == '\t') {
    ++filtered;  // swallowed, as the program's edit subclass drops tabs
    return 0;
  }
  return CallWindowProc(replaced, window, message, wparam, lparam);
}

TEST_F(WindowClassTest, SubclassReplacesOneWindowsProcedure) {
  HWND a = Make("a", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("b", WS_POPUP, 0, 0, 10, 10);
  replaced = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
  EXPECT_EQ(replaced, logging_proc);
  message_log().Clear();
  SendMessage(a, WM_CHAR, '\t', 0);
  SendMessage(a, WM_CHAR, 'x', 0);
  SendMessage(b, WM_CHAR, '\t', 0);
  EXPECT_EQ(filtered, 1);
  EXPECT_THAT(message_log().Trace({WM_CHAR}), ::testing::ElementsAre("a:WM_CHAR", "b:WM_CHAR"));
  // The class keeps its procedure; new windows are not subclassed.
  EXPECT_EQ(GetClassLongPtr(a, GCLP_WNDPROC), reinterpret_cast<std::uintptr_t>(logging_proc));
  SetWindowLongPtr(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replaced));
  SendMessage(a, WM_CHAR, '\t', 0);
  EXPECT_EQ(filtered, 1);
}

}  // namespace
