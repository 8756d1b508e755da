// The cursor stack: busy operations set the wait cursor with Cursor_Set and put the old one back
// with Cursor_Restore; an unwinding error frame cuts the stack back to the depth it recorded.
#pragma once

#include "platform/win/types.h"

constexpr int kCursorStackSlots = 10;

// Returns the replaced cursor, or null (and does nothing) when the stack is full.
HCURSOR Cursor_Set(HCURSOR cursor);
// Returns the replaced cursor, or null (and does nothing) at depth 0.
HCURSOR Cursor_Restore();
int Cursor_NumInStack();
int Cursor_GetStackPtr();
void Cursor_FlushStack();
void Cursor_SetStackPtr(int n);
int Cursor_Hide();
int Cursor_Show();
// LoadCursor; a null module gives the system cursors.
HCURSOR Cursor_Load(HINSTANCE module, LPCSTR name);

// The wait cursor for the length of a scope: set on entry, and the cursor before it put back on
// leaving, however the scope ends (an error frame that cut the stack below it already did).
class WaitCursorScope {
 public:
  WaitCursorScope();
  ~WaitCursorScope();
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;

 private:
  int depth_;
};
