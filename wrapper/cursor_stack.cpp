/*
 * Keeps the cursors that Cursor_Set replaces in a fixed array, so that nested changes can be
 * undone in reverse order. The array and its depth are globals of this file, used without a lock.
 */
#include "wrapper/cursor_stack.h"

#include "platform/win/cursor.h"

// Slot k holds the cursor that was current before the (k + 1)-th Cursor_Set still on the stack.
namespace {

HCURSOR slots[kCursorStackSlots] = {};
int depth = 0;

}  // namespace

HCURSOR Cursor_Set(HCURSOR cursor) {
  if (depth >= kCursorStackSlots) return nullptr;
  HCURSOR replaced = SetCursor(cursor);
  slots[depth++] = replaced;
  return replaced;
}

HCURSOR Cursor_Restore() {
  if (depth == 0) return nullptr;
  --depth;
  return SetCursor(slots[depth]);
}

int Cursor_NumInStack() { return depth; }
int Cursor_GetStackPtr() { return depth; }
void Cursor_FlushStack() { depth = 0; }

void Cursor_SetStackPtr(int n) {
  if (n < 0 || n > depth) n = 0;
  if (n > 0 && n < depth) SetCursor(slots[n]);
  depth = n;
}

int Cursor_Hide() {
  int count;
  // ShowCursor only moves a counter by one, so several calls may be needed before it drops below
  // 0.
  do {
    count = ShowCursor(FALSE);
  } while (count >= 0);
  return count;
}

int Cursor_Show() {
  int count;
  do {
    count = ShowCursor(TRUE);
  } while (count < 0);
  return count;
}

HCURSOR Cursor_Load(HINSTANCE module, LPCSTR name) { return LoadCursor(module, name); }

WaitCursorScope::WaitCursorScope() : depth_(Cursor_GetStackPtr()) {
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
}

// On a full stack the constructor pushed nothing; comparing depths then restores nothing, so outer
// entries stay matched.
WaitCursorScope::~WaitCursorScope() {
  while (Cursor_GetStackPtr() > depth_) Cursor_Restore();
}
