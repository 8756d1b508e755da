// The progress box: long operations report nested ranges and progress through it, and the error
// layer hides it while a message is shown. Every operation does nothing while no box exists.
#pragma once

#include <cstdint>

void WaitBox_Begin();
void WaitBox_End();
void WaitBox_SetRange(int start_percent, int end_percent);
void WaitBox_SetZeroRange();
// Reports progress: position out of total, and whether Cancel is allowed at this point.
void WaitBox(std::uint32_t position, std::uint32_t total, int cancel_allowed);
void WaitBox_Update();
void WaitBox_SetLabel(int string_id);
void WaitBox_SetLabelAlternate(int string_id);
void WaitBox_SetLabelText(const char* text);
void WaitBox_SetText(const char* text);
void WaitBox_CheckAbort();
void WaitBox_Hide();
int WaitBox_Unhide();
bool WaitBox_IsHidden();
void WaitBox_Reset();
void WaitBox_Allow();
void WaitBox_Disallow();
int WaitBox_SetTimes(int show_delay_ms, int pump_start_ms, int minimum_on_screen_ms);
int WaitBox_ResetTimes();
int WaitBox_ActiveRanges();
