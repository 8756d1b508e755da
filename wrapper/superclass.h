// Superclasses of system classes: a new class that takes a base class's window procedure and
// extra bytes over and adds its own after them. The table remembers each base class's procedure
// and extra-byte counts so that the new class's procedure can hand on what it leaves.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr int kMaxSuperClasses = 33;
// More superclasses than the table holds: a programming fault, never retried.
constexpr ErrorCode kErrTooManySuperClasses = 711;

// Registers new_name as base (a name or MAKEINTATOM) with the class styles, class bytes and
// window bytes added and `proc` as its window procedure, in the module of Instance(); answers
// the table entry's number (from 1). A name this table registered before, and that is still
// registered, answers its old number. 0 when the base class does not exist or the class cannot
// be registered.
int SuperClass_Register(LPCSTR new_name, LPCSTR base, UINT added_styles, int added_class_bytes,
                        int added_window_bytes, WNDPROC proc);
// Calls the base class's procedure inside an error frame; an error that unwinds into the frame
// answers 0 and stays pending for the main loop.
LRESULT SuperClass_WndProc(int index, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The base class's extra window bytes: the offset of the superclass's first own window byte.
int SuperClass_WindowDataOffset(int index);
int SuperClass_ClassDataOffset(int index);
