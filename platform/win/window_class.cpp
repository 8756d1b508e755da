/*
 * Keeps one table of window class records and serves registration, lookup and the class attributes
 * read or changed through a window. Module and system registrations both end in add_class, which
 * checks and copies the description; class_find later picks the record by name or atom for a given
 * module. Calls that take a window reach the same record through window_class_of, so a value set
 * through one window is what another window of that class reads back. Failures come back as 0,
 * null or FALSE, in many cases with a last error set.
 */
#include "platform/win/window_class.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/control_registry.h"
#include "platform/win/process.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// Classes live until they are unregistered; a window keeps a pointer to its class, which cannot
// be unregistered while windows of it exist.
std::vector<std::unique_ptr<WindowClass>>& classes() {
  // Built on first use, so a registration made during static initialisation finds a ready table.
  // Holding unique_ptr keeps each record at a fixed address while the vector grows, which the
  // pointers kept by windows need.
  static std::vector<std::unique_ptr<WindowClass>> all;
  return all;
}
// Counts up with each added class and is not handed back on unregistering: the first class gets
// 0xC000, the second 0xC001.
ATOM next_atom = 0xC000;

// An atom arrives packed in the pointer value itself, so that test must come first; strcasecmp
// would follow it as an address.
bool names_match(const WindowClass& c, LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    return c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  }
  return strcasecmp(c.name.c_str(), name) == 0;
}

bool is_global(const WindowClass& c) { return (c.style & CS_GLOBALCLASS) != 0; }

// The module's own class of that name, ignoring global and system classes.
WindowClass* find_own(LPCSTR name, HINSTANCE instance) {
  for (auto& c : classes()) {
    // A CS_GLOBALCLASS class matches here too when the same instance registered it; only the
    // system flag excludes a class outright.
    if (!c->system && c->instance == instance && names_match(*c, name)) return c.get();
  }
  return nullptr;
}

WindowClass* window_class_of(HWND window) {
  Window* w = window_get(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w ? w->cls : nullptr;
}

// Does not look for duplicates: RegisterClassEx and register_system_class do that first, each by
// its own rule. The name must be real, non-empty text, since an atom is assigned here and cannot
// serve as a name.
ATOM add_class(const WNDCLASSEX& wc, bool system) {
  if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) ||
      wc.lpszClassName[0] == '\0' || wc.lpfnWndProc == nullptr || wc.cbClsExtra < 0 ||
      wc.cbWndExtra < 0 || wc.cbClsExtra > kMaxExtraBytes || wc.cbWndExtra > kMaxExtraBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = wc.lpszClassName;
  c->atom = next_atom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->cls_extra = wc.cbClsExtra;
  c->wnd_extra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->icon_small = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // Menu text is copied so the record does not depend on the caller's buffer, and menu_name then
  // points into the record's own string. A resource id or null is not text and is kept as it is.
  if (wc.lpszMenuName != nullptr && !IS_INTRESOURCE(wc.lpszMenuName)) {
    c->menu_name_text = wc.lpszMenuName;
    c->menu_name = c->menu_name_text.c_str();
  } else {
    c->menu_name = wc.lpszMenuName;
  }
  c->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
  c->system = system;
  // Read before the move, which leaves c null.
  const ATOM atom = c->atom;
  classes().push_back(std::move(c));
  return atom;
}

WNDCLASSEX to_ex(const WNDCLASS& wc) {
  // WNDCLASS has no small icon, so zero-initialisation leaves hIconSm null.
  WNDCLASSEX ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc.style;
  ex.lpfnWndProc = wc.lpfnWndProc;
  ex.cbClsExtra = wc.cbClsExtra;
  ex.cbWndExtra = wc.cbWndExtra;
  ex.hInstance = wc.hInstance;
  ex.hIcon = wc.hIcon;
  ex.hCursor = wc.hCursor;
  ex.hbrBackground = wc.hbrBackground;
  ex.lpszMenuName = wc.lpszMenuName;
  ex.lpszClassName = wc.lpszClassName;
  return ex;
}

}  // namespace

// The search order decides which class wins: the module's own, then a global one from any module,
// then a system class. A module can therefore register a name that a system class uses and get its
// own class back.
WindowClass* class_find(LPCSTR name, HINSTANCE instance) {
  if (name == nullptr) return nullptr;
  if (WindowClass* own = find_own(name, instance)) return own;
  for (auto& c : classes()) {
    if (!c->system && is_global(*c) && names_match(*c, name)) return c.get();
  }
  // Stays between the loops because register_system_class can append to the vector, which would
  // invalidate an iterator in use.
  controls_register_system_classes();
  for (auto& c : classes()) {
    if (c->system && names_match(*c, name)) return c.get();
  }
  return nullptr;
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A null or atom name skips the duplicate check and is refused by add_class.
  if (wc->lpszClassName != nullptr && !IS_INTRESOURCE(wc->lpszClassName)) {
    for (auto& c : classes()) {
      // System classes never block a module's name. If module A holds a global "Grid", module B
      // may still register a plain "Grid", but not a global one.
      if (c->system || !names_match(*c, wc->lpszClassName)) continue;
      // A module may not register a name twice, and a global name is one for every module.
      if (c->instance == wc->hInstance || (is_global(*c) && (wc->style & CS_GLOBALCLASS))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
    }
  }
  return add_class(*wc, false);
}

ATOM RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WNDCLASSEX ex = to_ex(*wc);
  return RegisterClassEx(&ex);
}

// Registering the same name again returns the existing atom and adds nothing, so repeated calls
// are harmless.
ATOM register_system_class(const WNDCLASSEX& wc) {
  for (auto& c : classes()) {
    if (c->system && names_match(*c, wc.lpszClassName)) return c->atom;
  }
  return add_class(wc, true);
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance) {
  auto& all = classes();
  for (auto it = all.begin(); it != all.end(); ++it) {
    WindowClass& c = **it;
    if (c.system || c.instance != instance || class_name == nullptr ||
        !names_match(c, class_name)) {
      continue;
    }
    // Windows point straight at the record, and erasing it would leave those pointers dangling.
    if (c.window_count > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    // Frees the record and invalidates the iterator, so the loop must end here.
    all.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR class_name, WNDCLASSEX* wc) {
  WindowClass* c = class_find(class_name, instance);
  if (c == nullptr || wc == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->cbSize = sizeof *wc;
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->cls_extra;
  wc->cbWndExtra = c->wnd_extra;
  // A system class is reported as belonging to the module that asks.
  wc->hInstance = c->system ? instance : c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  // This pointer and the class name point into the record, so they last only until the class is
  // unregistered.
  wc->lpszMenuName = c->menu_name;
  wc->lpszClassName = c->name.c_str();
  wc->hIconSm = c->icon_small;
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wc) {
  WNDCLASSEX ex{};
  if (wc == nullptr || !GetClassInfoEx(instance, class_name, &ex)) return FALSE;
  wc->style = ex.style;
  wc->lpfnWndProc = ex.lpfnWndProc;
  wc->cbClsExtra = ex.cbClsExtra;
  wc->cbWndExtra = ex.cbWndExtra;
  wc->hInstance = ex.hInstance;
  wc->hIcon = ex.hIcon;
  wc->hCursor = ex.hCursor;
  wc->hbrBackground = ex.hbrBackground;
  wc->lpszMenuName = ex.lpszMenuName;
  wc->lpszClassName = ex.lpszClassName;
  return TRUE;
}

int GetClassName(HWND window, LPSTR buffer, int size) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr || buffer == nullptr || size <= 0) return 0;
  // Leaves room for the terminator: a 6-character name with size 4 copies min(6, 3) = 3 characters
  // and returns 3.
  const int n = std::min<int>(static_cast<int>(c->name.size()), size - 1);
  std::memcpy(buffer, c->name.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

// Non-negative indexes are byte offsets into the class extra bytes, negative ones name attributes.
// A result of 0 may be a stored value as well as a failure.
std::uintptr_t GetClassLongPtr(HWND window, int index) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr) return 0;
  if (index >= 0) {
    return extra_in_range(c->extra, index, sizeof(std::uintptr_t))
               ? static_cast<std::uintptr_t>(extra_read(c->extra, index, sizeof(std::uintptr_t)))
               : 0;
  }
  switch (index) {
    case GCLP_MENUNAME:
      return reinterpret_cast<std::uintptr_t>(c->menu_name);
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<std::uintptr_t>(c->background);
    case GCLP_HCURSOR:
      return reinterpret_cast<std::uintptr_t>(c->cursor);
    case GCLP_HICON:
      return reinterpret_cast<std::uintptr_t>(c->icon);
    case GCLP_HICONSM:
      return reinterpret_cast<std::uintptr_t>(c->icon_small);
    case GCLP_HMODULE:
      return reinterpret_cast<std::uintptr_t>(c->instance);
    case GCL_CBWNDEXTRA:
      return static_cast<std::uintptr_t>(c->wnd_extra);
    case GCL_CBCLSEXTRA:
      return static_cast<std::uintptr_t>(c->cls_extra);
    case GCLP_WNDPROC:
      return reinterpret_cast<std::uintptr_t>(c->proc);
    case GCL_STYLE:
      return c->style;
    case GCW_ATOM:
      return c->atom;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Returns the previous value. The menu name, module, atom and both extra sizes can be read but not
// set; they end in ERROR_INVALID_INDEX.
std::uintptr_t SetClassLongPtr(HWND window, int index, std::intptr_t value) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr) return 0;
  const auto v = static_cast<std::uintptr_t>(value);
  std::uintptr_t old = 0;
  if (index >= 0) {
    if (!extra_in_range(c->extra, index, sizeof(std::uintptr_t))) return 0;
    return static_cast<std::uintptr_t>(extra_exchange(c->extra, index, sizeof(std::uintptr_t), v));
  }
  switch (index) {
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<std::uintptr_t>(c->background);
      c->background = reinterpret_cast<HBRUSH>(v);
      return old;
    case GCLP_HCURSOR:
      old = reinterpret_cast<std::uintptr_t>(c->cursor);
      c->cursor = reinterpret_cast<HCURSOR>(v);
      return old;
    case GCLP_HICON:
      old = reinterpret_cast<std::uintptr_t>(c->icon);
      c->icon = reinterpret_cast<HICON>(v);
      return old;
    case GCLP_HICONSM:
      old = reinterpret_cast<std::uintptr_t>(c->icon_small);
      c->icon_small = reinterpret_cast<HICON>(v);
      return old;
    case GCLP_WNDPROC:
      // Keeps the rule from add_class that a class has a procedure; null goes to the error exit
      // and the old one stays.
      if (v == 0) break;
      old = reinterpret_cast<std::uintptr_t>(c->proc);
      c->proc = reinterpret_cast<WNDPROC>(v);
      return old;
    case GCL_STYLE:
      old = c->style;
      // is_global reads this field at each lookup, so changing CS_GLOBALCLASS here changes which
      // modules can find the class.
      c->style = static_cast<UINT>(v);
      return old;
    default:
      break;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

namespace {

// Attributes holding pointers or handles, which may not fit in 32 bits; GetClassLong and
// SetClassLong refuse them instead of cutting them short.
bool is_pointer_index(int index) {
  return index == GCLP_MENUNAME || index == GCLP_HBRBACKGROUND || index == GCLP_HCURSOR ||
         index == GCLP_HICON || index == GCLP_HICONSM || index == GCLP_HMODULE ||
         index == GCLP_WNDPROC;
}

}  // namespace

DWORD GetClassLong(HWND window, int index) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr) return 0;
  // Extra bytes are read here, not through GetClassLongPtr, because that would read a
  // pointer-sized value instead of 4 bytes.
  if (index >= 0) {
    return extra_in_range(c->extra, index, 4) ? static_cast<DWORD>(extra_read(c->extra, index, 4))
                                              : 0;
  }
  if (is_pointer_index(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<DWORD>(GetClassLongPtr(window, index));
}

DWORD SetClassLong(HWND window, int index, LONG value) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr) return 0;
  if (index >= 0) {
    if (!extra_in_range(c->extra, index, 4)) return 0;
    return static_cast<DWORD>(extra_exchange(c->extra, index, 4, static_cast<DWORD>(value)));
  }
  if (is_pointer_index(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // With pointer attributes refused above, GCL_STYLE is the one index the call still accepts. A
  // negative value is sign-extended on the way, and the cast to UINT there drops the added bits.
  return static_cast<DWORD>(SetClassLongPtr(window, index, value));
}

WORD GetClassWord(HWND window, int index) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr) return 0;
  // The atom is the one named attribute served here; any other index is treated as an offset into
  // the extra bytes.
  if (index == GCW_ATOM) return c->atom;
  return extra_in_range(c->extra, index, 2) ? static_cast<WORD>(extra_read(c->extra, index, 2)) : 0;
}

// No branch handles GCW_ATOM, so this call cannot change the atom.
WORD SetClassWord(HWND window, int index, WORD value) {
  WindowClass* c = window_class_of(window);
  if (c == nullptr || !extra_in_range(c->extra, index, 2)) return 0;
  return static_cast<WORD>(extra_exchange(c->extra, index, 2, value));
}
