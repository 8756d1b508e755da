// The progress box as the error layer sees it: hidden while a message is shown, shown again after
// a Retry, closed before an unwind.
#pragma once

void WaitBox_Hide();
int WaitBox_Unhide();
void WaitBox_Reset();
