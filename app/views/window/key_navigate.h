// Focus stepping between the program's edit fields by key: Tab and Shift+Tab, Enter, Ctrl+Home,
// Ctrl+End, Up and Down.
#pragma once

#include "platform/win/types.h"

enum KeyStep {
  kStepNone = 0,
  kStepNext = 1,
  kStepPrevious = 2,
  kStepFirst = 3,
  kStepLast = 4,
  kStepAbove = 5,
  kStepBelow = 6,
  kStepNextOnForm = 9,  // the next field in window order, wrapping to the first
};

// The step a key asks for with the modifiers held (none while Alt is held).
int Key_StepOf(UINT key, bool ctrl, bool shift, bool alt);
// 1 when key is one of the navigation keys (and, with perform, the step is carried out), else 0.
int Key_Navigate(HWND parent, HWND current, UINT key, int perform, int send);
// Moves the focus among the edit fields (classes Label(9) and Label(10)) of parent, by a sent
// (send) or posted next-control message.
void Key_NavigateStep(HWND parent, HWND current, int step, int send);
