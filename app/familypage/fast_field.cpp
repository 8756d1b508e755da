/*
 * Turns the system edit control into a field that completes typed text from a list and places
 * trash and date buttons at its right edge. Registration comes first, because it fixes where a
 * field's own bytes start; attaching then binds a window to a list and sets its modes. A typed
 * character goes through the window procedure to the completion step, which fills in the rest of
 * the text, selects it and shows the trash button. Losing focus to another window of the program,
 * or being destroyed, removes the buttons and adds the typed text to the list.
 */
#include "app/familypage/fast_field.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/familypage/fast_field_lists.h"
#include "app/names/stored_name.h"
#include "app/shell/controls/bm_button.h"
#include "app/store/field_table.h"
#include "platform/usage/usage.h"
#include "platform/win/bitmap.h"
#include "platform/win/cursor.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/superclass.h"

namespace {

constexpr int kLabelEdit = 41;  // the system class "edit"
constexpr const char* kDateBitmap = "GVXBmpDateCalc";
constexpr const char* kTrashBitmap = "GVXBmpTrash";
constexpr DWORD kDateButtonStyle = 0x5000000C;   // child, visible, from one picture, no focus
constexpr DWORD kTrashButtonStyle = 0x50000004;  // child, visible, a six-frame strip, no focus
// The longest text a field hands to its list (as the list keeps it), and the one the trash
// button reads.
constexpr int kAddChars = 511;
constexpr int kTrashChars = 256;

// A field's window bytes after the edit control's own, in order. The list is kept as a
// reference that finds it only while that loading of the file's lists lasts (a pointer-sized
// slot in the original layout; here its serial and index).
constexpr int kClassSlot = 0;      // u32: this module's entry of the class (from 1)
// Shares one 32-bit word with kSurnameMode: this is the low half, the other the high half.
// kDateField and kTrashShown are paired the same way at 40, so the 16-bit fields must be written
// through set16 to keep their neighbour.
constexpr int kListActive = 4;     // u16: 0xFFFF completion on, 0 off
constexpr int kSurnameMode = 6;    // u16: completion and additions work on the surname
constexpr int kListSerial = 8;     // u32: the reference's serial (0: no list)
constexpr int kListIndex = 12;     // i32: the reference's list
// The two window slots are 8 bytes each, which leaves room for a 64-bit handle.
constexpr int kTrashWindow = 16;   // window
constexpr int kDateWindow = 24;    // window
constexpr int kTextLimit = 32;     // u32: the last text limit set
constexpr int kClickThrough = 36;  // u32
constexpr int kDateField = 40;     // u16
constexpr int kTrashShown = 42;    // u16
constexpr int kDateShown = 44;     // u16
constexpr int kWindowBytes = 48;

// One registered class. `index` is the number the superclass code gave out and is what the
// handlers and the base procedure receive; it is not the position in Module::classes, which is
// what a window keeps in kClassSlot. A null handler leaves that kind of message to the base
// procedure.
struct FieldClass {
  std::string name;
  int index = 0;
  FastFieldKeyFn key = nullptr;
  FastFieldCharFn character = nullptr;
  bool wants_all_keys = false;
};

struct Module {
  FieldClass classes[4];
  int count = 0;
  // Where a field's own bytes begin: after the edit control's, which every class shares.
  int data_offset = 0;
  // The side buttons' base sizes (bitmap plus 4 each way), measured once per run.
  bool measured = false;
  SIZE date_size{};
  SIZE trash_size{};
};

Module& module() {
  static Module m;
  return m;
}

// The base is 0 until a class is registered, and would then point into the edit control's own
// bytes. class_of tests for that before its read, so call it before touching the fields of a
// window that may not be ours.
int offset(int field) { return module().data_offset + field; }

DWORD get32(HWND w, int field) { return static_cast<DWORD>(GetWindowLong(w, offset(field))); }
void set32(HWND w, int field, DWORD v) { SetWindowLong(w, offset(field), static_cast<LONG>(v)); }
HWND get_window(HWND w, int field) {
  return reinterpret_cast<HWND>(GetWindowLongPtr(w, offset(field)));
}
void set_window(HWND w, int field, HWND v) {
  SetWindowLongPtr(w, offset(field), reinterpret_cast<LONG_PTR>(v));
}
// The u16 fields share their 32-bit neighbours' words: read and write the word around them.
WORD get16(HWND w, int field) {
  // Clearing the low two bits finds the word, and bit 1 picks the half: kTrashShown, 42, reads the
  // word at 40 and takes its high half, while kDateField, 40, takes the low half.
  const DWORD word = get32(w, field & ~3);
  return static_cast<WORD>((field & 2) != 0 ? word >> 16 : word & 0xFFFF);
}
void set16(HWND w, int field, WORD v) {
  DWORD word = get32(w, field & ~3);
  word = (field & 2) != 0 ? ((word & 0xFFFF) | static_cast<DWORD>(v) << 16)
                          : ((word & 0xFFFF0000u) | v);
  set32(w, field & ~3, word);
}

// The field's class entry, found by the class name on a window's first message.
const FieldClass* class_of(HWND w) {
  Module& m = module();
  // Slots count from 1, so the zero in a new window's bytes means "not looked up yet" and leads to
  // the search by name, which stores the result for later messages.
  const DWORD slot = m.data_offset > 0 || m.count > 0 ? get32(w, kClassSlot) : 0;
  if (slot >= 1 && slot <= static_cast<DWORD>(m.count)) return &m.classes[slot - 1];
  char name[64] = {};
  GetClassName(w, name, sizeof name);
  for (int i = 0; i < m.count; ++i) {
    if (strcasecmp(m.classes[i].name.c_str(), name) == 0) {
      set32(w, kClassSlot, static_cast<DWORD>(i + 1));
      return &m.classes[i];
    }
  }
  return nullptr;
}

// A window without a class entry passes index 0, the value registration uses for failure.
LRESULT base(const FieldClass* c, HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  return SuperClass_WndProc(c != nullptr ? c->index : 0, w, message, wparam, lparam);
}

FastListRef ref_of(HWND w) {
  FastListRef ref;
  ref.serial = get32(w, kListSerial);
  ref.index = static_cast<int>(get32(w, kListIndex));
  return ref;
}
void set_ref(HWND w, FastListRef ref) {
  set32(w, kListSerial, ref.serial);
  set32(w, kListIndex, static_cast<DWORD>(ref.index));
}
// The list the field is bound to, when its lists are still loaded and the slot holds one.
FastListSlot* slot_of(HWND w) {
  FastListSlot* slot = FastField_Resolve(ref_of(w));
  return slot != nullptr && *slot != nullptr ? slot : nullptr;
}

bool list_active(HWND w) { return get16(w, kListActive) != 0; }
bool surname_mode(HWND w) { return get16(w, kSurnameMode) != 0; }

std::string text_of(HWND w, int limit) {
  // One character more than the limit, since GetWindowText counts the terminator in its size. A
  // limit of 511 gives a 512-character buffer, then resize cuts the string to the length copied.
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowText(w, text.data(), limit + 1)));
  return text;
}

// The surname a name text is kept under in the surname list.
std::string surname_of(const std::string& text) {
  StoredName name{};
  Name_Reparse(&name, text.c_str());
  char surname[kNameSurnameTextSize] = {};
  Name_GetSurnameText(&name, surname);
  return surname;
}

// ---- Side buttons ----

SIZE bitmap_size(const char* name) {
  HBITMAP bitmap = Bitmap_Load(Instance(), name);
  BITMAP info{};
  SIZE size{0, 0};
  if (bitmap != nullptr && GetObject(bitmap, static_cast<int>(sizeof info), &info) != 0) {
    size = {info.bmWidth, info.bmHeight};
  }
  Bitmap_Delete(&bitmap);
  return size;
}

void measure_buttons() {
  Module& m = module();
  if (m.measured) return;
  // Set before loading, so a picture that fails to load is not tried again. Its height then stays
  // at 0 + 4, which show_button takes as "no picture".
  m.measured = true;
  const SIZE date = bitmap_size(kDateBitmap);
  // With six frames, a strip 96 wide and 16 high gives a button of 96 / 6 + 4 = 20 by 20.
  const SIZE trash = bitmap_size(kTrashBitmap);
  m.date_size = {date.cx + 4, date.cy + 4};
  // The trash picture is a strip of six states.
  m.trash_size = {trash.cx / kBmStripFrames + 4, trash.cy + 4};
}

RECT rect_in_parent(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(nullptr, GetParent(w), corners, 2);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Makes room for the button by narrowing the field, and does nothing when that button is already
// up. A field from x 10 to 210 that is 24 high, with a base size of 20 by 20, gets a 24 by 24
// button at x 185 and shrinks from 200 to 176 wide.
void show_button(HWND w, bool date) {
  const int shown = date ? kDateShown : kTrashShown;
  if (get16(w, shown) != 0) return;
  measure_buttons();
  const SIZE base_size = date ? module().date_size : module().trash_size;
  // Besides skipping a missing picture, this keeps the division below from having a zero divisor.
  if (base_size.cy <= 4) return;
  const RECT r = rect_in_parent(w);
  const int height = r.bottom - r.top;
  const bool multi_line = (GetWindowLong(w, GWL_STYLE) & ES_MULTILINE) != 0;
  int bw = 0;
  int bh = 0;
  // A tall multi-line field keeps the button at its base size in the top corner; otherwise the
  // button scales to the field's height. With a base height of 20, a 40-high field gets a 20-high
  // button, but a 39-high one gets 39.
  if (multi_line && height >= 2 * base_size.cy) {
    bw = base_size.cx;
    bh = base_size.cy;
  } else {
    bh = height;
    bw = base_size.cx * height / base_size.cy;
  }
  HWND button = CreateWindowEx(
      0, Label(24), date ? kDateBitmap : kTrashBitmap, date ? kDateButtonStyle : kTrashButtonStyle,
      r.right - bw - 1, r.top, bw, bh, GetParent(w),
      reinterpret_cast<HMENU>(
          static_cast<std::intptr_t>(date ? kFastFieldDateButtonId : kFastFieldTrashButtonId)),
      Instance(), nullptr);
  if (button == nullptr) return;
  // The button is a child of the field's parent, so its clicks have to be directed to the field,
  // where on_button handles them.
  BmButton_SetNotifyTarget(button, w);
  MoveWindow(w, r.left, r.top, r.right - r.left - bw, height, TRUE);
  set_window(w, date ? kDateWindow : kTrashWindow, button);
  set16(w, shown, 1);
}

void remove_button(HWND w, bool date) {
  const int shown = date ? kDateShown : kTrashShown;
  if (get16(w, shown) == 0) return;
  HWND button = get_window(w, date ? kDateWindow : kTrashWindow);
  // The state is cleared before the window goes, so a nested call made while it is being destroyed
  // returns at the check above and does not widen the field twice.
  set16(w, shown, 0);
  set_window(w, date ? kDateWindow : kTrashWindow, nullptr);
  if (button == nullptr || !IsWindow(button)) return;
  RECT b{};
  // The width has to be read while the button still exists; it is exactly what show_button took
  // from the field.
  GetWindowRect(button, &b);
  DestroyWindow(button);
  const RECT r = rect_in_parent(w);
  MoveWindow(w, r.left, r.top, r.right - r.left + (b.right - b.left), r.bottom - r.top, TRUE);
}

// ---- Completion ----

bool caret_at_end(HWND w) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto length = static_cast<DWORD>(GetWindowTextLength(w));
  return start == length && end == length;
}

// Offers the list's candidate for the typed text. In surname mode the key is the surname alone: if
// "John Smi" yields "Smi" and the list answers "Smith", the field gets "John Smi" + "th" with
// characters 8 to 10 selected. Otherwise the whole text is replaced by the list's entry, in the
// entry's own spelling.
void complete(HWND w, const std::string& typed) {
  std::string key = typed;
  const bool surname = surname_mode(w);
  if (surname) {
    if (!FastField_HasTwoWords(typed.c_str())) return;
    key = surname_of(typed);
    // The key's length decides where the candidate's remainder starts. With the blank counted,
    // "van " against "van Dyke" adds "Dyke" rather than a second blank and "Dyke".
    if (!typed.empty() && typed.back() == ' ') key += ' ';
  }
  FastListSlot* slot = slot_of(w);
  if (slot == nullptr) return;
  const char* found = FastList_Complete(slot->get(), key.c_str());
  if (found == nullptr) {
    remove_button(w, false);
    return;
  }
  const std::string candidate = found;
  std::string text =
      surname ? typed + candidate.substr(std::min(key.size(), candidate.size())) : candidate;
  // The field never holds more than it was limited to (its owner's buffer is that large).
  const DWORD limit = get32(w, kTextLimit);
  // SetWindowText ignores the edit control's text limit, so the cut is made here. With a limit of
  // 10, "John Smithson" becomes "John Smith"; if nothing is left beyond what was typed, no
  // completion is offered.
  if (limit != 0 && text.size() > limit) text.resize(limit);
  if (text.size() <= typed.size()) {
    remove_button(w, false);
    return;
  }
  SetWindowText(w, text.c_str());
  // Setting the text clears the edit control's modified flag, though the user did change the
  // field.
  SendMessage(w, EM_SETMODIFY, TRUE, 0);
  // With the added part selected, the next typed character replaces it and typing goes on as if it
  // were not there.
  SendMessage(w, EM_SETSEL, typed.size(), text.size());
  show_button(w, false);
}

// The trash button: the entry the text completes to leaves the list, the completion goes, and
// the next candidate, if any, is offered.
void trash(HWND w) {
  FastListSlot* slot = slot_of(w);
  if (slot == nullptr) return;
  const std::string text = text_of(w, kTrashChars);
  // Needs the full text, completion included, so it comes before the field is cut back. The
  // temporary surname string lives until the call ends.
  FastList_RemoveMatch(slot->get(), surname_mode(w) ? surname_of(text).c_str() : text.c_str());
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The selection starts where the completion was added, so the text before it is what the user
  // typed: "Smith" with "th" selected keeps "Smi". The minimum covers a selection that starts
  // beyond the characters read.
  const std::string kept = text.substr(0, std::min<std::size_t>(start, text.size()));
  SetWindowText(w, kept.c_str());
  SendMessage(w, EM_SETMODIFY, TRUE, 0);
  SendMessage(w, EM_SETSEL, kept.size(), kept.size());
  remove_button(w, false);
  if (list_active(w)) complete(w, kept);
}

// A date click is passed to the parent as a command from the field itself, with the field's id and
// notification code 0. A trash click is handled here.
void on_button(HWND w, HWND button) {
  if (get16(w, kDateField) != 0 && button == get_window(w, kDateWindow)) {
    SendMessage(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0),
                reinterpret_cast<LPARAM>(w));
    return;
  }
  if (button == get_window(w, kTrashWindow)) trash(w);
}

// The character is applied first, by the class's handler or the base procedure, because completion
// works on the resulting text. A class handler takes the place of the base procedure.
LRESULT on_char(const FieldClass* c, HWND w, WPARAM wparam, LPARAM lparam) {
  const auto character = static_cast<UINT>(wparam);
  if (character == 4) {  // Ctrl+D presses the trash button
    if (get16(w, kTrashShown) != 0) trash(w);
    return 0;
  }
  if (c != nullptr && c->character != nullptr) {
    c->character(c->index, w, character, lparam);
  } else {
    base(c, w, WM_CHAR, wparam, lparam);
  }
  // Handling the character can run outside code that destroys the field.
  if (!IsWindow(w)) return 0;
  if (list_active(w)) {
    // Control characters must not complete: Backspace deletes the selected tail and leaves the
    // caret at the end, so completing again would put the tail straight back.
    if (character < 32) {
      remove_button(w, false);
    } else if (caret_at_end(w)) {
      complete(w, text_of(w, kAddChars));
    }
  }
  // Tab, Enter and Escape do not count as typing, so passing through a field with them does not
  // cause its text to be added to the list.
  if (character != '\t' && character != '\r' && character != 0x1B) {
    if (FastListSlot* slot = slot_of(w)) FastList_SetTyped(slot->get(), true);
  }
  return 0;
}

// Keys that move the caret or delete text end the offer, so the trash button goes; the completed
// text itself is left to the key's normal handling. A class handler replaces the base procedure
// here too.
LRESULT on_key(const FieldClass* c, HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (wparam) {
    case VK_BACK:
    case VK_DELETE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      remove_button(w, false);
      break;
    default:
      break;
  }
  if (c != nullptr && c->key != nullptr) {
    // Splits the message data into the repeat count, in the low 16 bits, and the key flags, in the
    // high 16.
    const auto data = static_cast<DWORD>(lparam);
    return c->key(c->index, w, static_cast<UINT>(wparam), message == WM_KEYDOWN,
                  static_cast<int>(data & 0xFFFF), data >> 16);
  }
  return base(c, w, message, wparam, lparam);
}

// Each removal gives back its own button's width, so the field regains its full width whichever
// goes first.
void remove_buttons(HWND w) {
  remove_button(w, true);
  remove_button(w, false);
}

}  // namespace

// Tells whether a second word has begun before any comma. "John S" is true; "John ", " John",
// "Smith, John" and a null text are false.
bool FastField_HasTwoWords(const char* text) {
  bool seen_word = false;
  bool blank_after_word = false;
  for (const char* p = text; p != nullptr && *p != 0 && *p != ','; ++p) {
    if (*p == ' ') {
      if (seen_word) blank_after_word = true;
    } else {
      if (blank_after_word) return true;
      seen_word = true;
    }
  }
  return false;
}

// Returns the superclass index, or 0 on failure. Registering a name again overwrites its entry in
// place, so the slot numbers stored in existing windows still point to the right class.
int FastField_RegisterClass(const char* name, FastFieldKeyFn key, FastFieldCharFn character,
                            bool wants_all_keys) {
  Module& m = module();
  const int index = SuperClass_Register(name, Label(kLabelEdit), CS_GLOBALCLASS, 0, kWindowBytes,
                                        FastField_WndProc);
  if (index == 0) return 0;
  m.data_offset = SuperClass_WindowDataOffset(index);
  for (int i = 0; i < m.count; ++i) {
    if (strcasecmp(m.classes[i].name.c_str(), name) == 0) {
      m.classes[i] = {name, index, key, character, wants_all_keys};
      return index;
    }
  }
  if (m.count < static_cast<int>(std::size(m.classes))) {
    m.classes[m.count++] = {name, index, key, character, wants_all_keys};
  }
  return index;
}

// Binds a field to the list for `code` in `file`; a null file turns completion off and drops the
// list. Windows that are not of a registered class are ignored.
void FastField_Attach(FamilyFile* file, HWND field, unsigned code) {
  if (field == nullptr || class_of(field) == nullptr) return;
  if (file == nullptr) {
    set16(field, kListActive, 0);
    set_ref(field, {});
    return;
  }
  // Both tests rely on the codes of each range being consecutive.
  if ((code >= IND_DATE_0 && code <= IND_DATE_14) || (code >= MRG_DATE_0 && code <= MRG_DATE_2)) {
    set16(field, kDateField, 1);
  } else if (FastField_SwitchOf(code).word >= 0) {
    // Fields without a switch keep their present setting, which is off from creation.
    set16(field, kListActive, FastField_IsEnabled(file, code) ? 0xFFFF : 0);
  }
  set16(field, kSurnameMode, code == IND_NAME ? 1 : 0);
  const FastListRef ref = FastField_RefOf(file, code);
  set_ref(field, ref);
  if (FastListSlot* slot = FastField_Resolve(ref); slot != nullptr && *slot != nullptr) {
    // Text already in the field was not typed by the user, so it must not be added on leaving.
    FastList_SetTyped(slot->get(), false);
  }
}

// Adds the field's text to its list if something was typed since the last attach or add. The typed
// mark sits on the list, not on the field, so fields bound to one list share it.
void FastField_AddCurrentText(HWND field) {
  if (field == nullptr || class_of(field) == nullptr) return;
  FastListSlot* slot = slot_of(field);
  if (slot == nullptr || !FastList_IsTyped(slot->get())) return;
  const std::string text = text_of(field, kAddChars);
  if (!surname_mode(field)) {
    FastList_Add(*slot, text.c_str());
  } else if (FastField_HasTwoWords(text.c_str())) {
    // Stores the surname alone. A single word is skipped, as it may be just a given name.
    FastList_Add(*slot, surname_of(text).c_str());
  }
  // Leaving a field and then destroying it both come here; clearing the mark keeps the second call
  // from adding the text again.
  FastList_SetTyped(slot->get(), false);
}

// A click-through field shows the arrow cursor and, on receiving focus, notifies its parent
// instead of letting the edit control act on it.
void FastField_SetWindowData(HWND field, bool click_through) {
  if (field != nullptr && class_of(field) != nullptr) set32(field, kClickThrough, click_through);
}

void FastField_RemoveTrashButton(HWND field) {
  if (field != nullptr && class_of(field) != nullptr) remove_button(field, false);
}

// Null when the button is not showing or the window is not one of these fields.
HWND FastField_TrashButton(HWND field) {
  return class_of(field) != nullptr && get16(field, kTrashShown) != 0
             ? get_window(field, kTrashWindow)
             : nullptr;
}

HWND FastField_DateButton(HWND field) {
  return class_of(field) != nullptr && get16(field, kDateShown) != 0
             ? get_window(field, kDateWindow)
             : nullptr;
}

LRESULT FastField_WndProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  const FieldClass* c = class_of(w);
  switch (message) {
    case WM_CREATE:
      // Starts after kClassSlot, which class_of has just filled for this window. Steps of 4 from 4
      // to 44 clear the remaining 11 words, each window handle in two halves.
      for (int field = kListActive; field < kWindowBytes; field += 4) set32(w, field, 0);
      set32(w, kListIndex, static_cast<DWORD>(-1));
      return base(c, w, message, wparam, lparam);
    case WM_CHAR:
      return on_char(c, w, wparam, lparam);
    case WM_KEYDOWN:
    case WM_KEYUP:
      return on_key(c, w, message, wparam, lparam);
    case WM_COMMAND:
      // Code 0 with a window handle is a button click. Menu commands carry no handle and go on to
      // the base procedure.
      if (HIWORD(wparam) == 0 && lparam != 0) {
        on_button(w, reinterpret_cast<HWND>(lparam));
        return 0;
      }
      return base(c, w, message, wparam, lparam);
    case WM_DESTROY:
      // The buttons are siblings of the field, not children, so they would outlive it if not
      // removed here. The text is still readable at this point, before the base procedure runs.
      remove_buttons(w);
      FastField_AddCurrentText(w);
      return base(c, w, message, wparam, lparam);
    case WM_KILLFOCUS: {
      // The buttons take no focus, so clicking one does not lead here and remove it before its
      // click is reported.
      remove_buttons(w);
      // Only a focus that stays within the program adds the text: leaving for nothing (the
      // program losing the focus) adds nothing.
      const auto next = reinterpret_cast<HWND>(wparam);
      if (next != nullptr && IsWindow(next) &&
          GetWindowThreadProcessId(next, nullptr) == GetWindowThreadProcessId(w, nullptr)) {
        FastField_AddCurrentText(w);
      }
      return base(c, w, message, wparam, lparam);
    }
    case WM_SETFOCUS: {
      LRESULT result = 0;
      if (get32(w, kClickThrough) != 0) {
        // The edit control does not see this message, so the notification it would have sent its
        // parent is sent by hand.
        SendMessage(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), EN_SETFOCUS),
                    reinterpret_cast<LPARAM>(w));
      } else {
        result = base(c, w, message, wparam, lparam);
      }
      // The parent may have destroyed the field or moved the focus on while handling the
      // notification, so both are checked before the date button goes up.
      if (IsWindow(w) && get16(w, kDateField) != 0 && GetFocus() == w) show_button(w, true);
      return result;
    }
    case WM_SETCURSOR:
      if (get32(w, kClickThrough) != 0) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
      }
      return base(c, w, message, wparam, lparam);
    case WM_GETDLGCODE: {
      const LRESULT code = base(c, w, message, wparam, lparam);
      // Makes a dialog pass on Tab, Enter, Escape and the arrows to the field instead of using
      // them itself.
      return c != nullptr && c->wants_all_keys ? (code | DLGC_WANTALLKEYS) : code;
    }
    case EM_LIMITTEXT:
      // Remembered for complete, which must cut its text to this length; 0 means no cut.
      set32(w, kTextLimit, static_cast<DWORD>(wparam));
      return base(c, w, message, wparam, lparam);
    case WM_LBUTTONDOWN:
      // A click moves the caret, which ends the offer just as the arrow keys do.
      remove_button(w, false);
      return base(c, w, message, wparam, lparam);
    case WM_RBUTTONDOWN: {
      Aq_record_feature("Rt Mouse Click");
      // The parent is asked first. If it answers nonzero, it also receives the click, in its own
      // coordinates.
      HWND parent = GetParent(w);
      if (parent != nullptr &&
          SendMessage(parent, kMsgFieldContextMenu, 0, reinterpret_cast<LPARAM>(w)) != 0) {
        // The casts to short keep the sign, as coordinates left of or above the field's client
        // area are negative.
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        MapWindowPoints(w, parent, &p, 1);
        SendMessage(parent, WM_RBUTTONDOWN, wparam, MAKELPARAM(p.x, p.y));
      }
      // The parent's handling may have destroyed the field.
      if (!IsWindow(w)) return 0;
      return base(c, w, message, wparam, lparam);
    }
    default:
      return base(c, w, message, wparam, lparam);
  }
}
