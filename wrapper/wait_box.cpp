#include "wrapper/wait_box.h"

// No progress box exists yet, and without a box every operation does nothing.
void WaitBox_Begin() {}
void WaitBox_End() {}
void WaitBox_SetRange(int, int) {}
void WaitBox_SetZeroRange() {}
void WaitBox(std::uint32_t, std::uint32_t, int) {}
void WaitBox_Update() {}
void WaitBox_SetLabel(int) {}
void WaitBox_SetLabelAlternate(int) {}
void WaitBox_SetLabelText(const char*) {}
void WaitBox_SetText(const char*) {}
void WaitBox_CheckAbort() {}
void WaitBox_Hide() {}
int WaitBox_Unhide() { return 0; }
bool WaitBox_IsHidden() { return true; }
void WaitBox_Reset() {}
void WaitBox_Allow() {}
void WaitBox_Disallow() {}
int WaitBox_SetTimes(int, int, int minimum_on_screen_ms) { return minimum_on_screen_ms; }
int WaitBox_ResetTimes() { return 1000; }
int WaitBox_ActiveRanges() { return 0; }
