/*
 * Registers window classes built on existing ones and passes messages back to the class they came
 * from. Registration reads the base class, notes its procedure and extra-byte counts in the next
 * table slot, then registers the enlarged copy. The number it answers is the key for the
 * forwarding call and for the two offset calls. Table and count belong to the whole process, and
 * entries are not removed.
 */
#include "wrapper/superclass.h"

#include <string>

#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"

namespace {

struct SuperClassEntry {
  std::string name;
  WNDPROC base_proc;
  int window_bytes;
  int class_bytes;
};

// Entries 1..count live at [0, count).
SuperClassEntry table[kMaxSuperClasses];
int count = 0;

const SuperClassEntry* entry(int index) {
  if (index < 1 || index > count) return nullptr;
  return &table[index - 1];
}

// Ignores ASCII case, so "Edit" matches "EDIT". A name that is only the start of the other does
// not match, and an atom matches nothing.
bool same_name(const std::string& a, LPCSTR b) {
  if (IS_INTRESOURCE(b)) return false;
  std::size_t i = 0;
  for (; b[i] != 0; ++i) {
    if (i >= a.size()) return false;
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return i == a.size();
}

}  // namespace

int SuperClass_Register(LPCSTR new_name, LPCSTR base, UINT added_styles, int added_class_bytes,
                        int added_window_bytes, WNDPROC proc) {
  WNDCLASS existing{};
  for (int i = 0; i < count; ++i) {
    if (same_name(table[i].name, new_name) && GetClassInfo(Instance(), new_name, &existing)) {
      return i + 1;
    }
  }
  if (count >= kMaxSuperClasses) Error(kErrTooManySuperClasses, 0);
  WNDCLASS wc{};
  if (!GetClassInfo(Instance(), base, &wc)) return 0;
  // The slot is filled before the class is registered but counts only once count grows; after a
  // failed RegisterClass the next attempt overwrites it.
  SuperClassEntry& e = table[count];
  e = SuperClassEntry{IS_INTRESOURCE(new_name) ? std::string() : std::string(new_name),
                      wc.lpfnWndProc, wc.cbWndExtra, wc.cbClsExtra};
  wc.cbClsExtra += added_class_bytes;
  // With 4 window bytes in the base and 8 added, the class has 12, and its own begin at offset 4.
  wc.cbWndExtra += added_window_bytes;
  wc.hInstance = Instance();
  wc.lpszClassName = new_name;
  wc.style |= added_styles;
  wc.lpfnWndProc = proc;
  if (RegisterClass(&wc) == 0) return 0;
  return ++count;
}

LRESULT SuperClass_WndProc(int index, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const SuperClassEntry* e = entry(index);
  if (e == nullptr) return DefWindowProc(window, message, wparam, lparam);
  LRESULT result = 0;
  ErrorFrame frame;
  frame.Run([&] { result = CallWindowProc(e->base_proc, window, message, wparam, lparam); });
  return result;
}

int SuperClass_WindowDataOffset(int index) {
  const SuperClassEntry* e = entry(index);
  return e != nullptr ? e->window_bytes : 0;
}

int SuperClass_ClassDataOffset(int index) {
  const SuperClassEntry* e = entry(index);
  return e != nullptr ? e->class_bytes : 0;
}
