#include "wrapper/wait_box.h"

// No progress box exists yet, so there is nothing to hide, show or close.
void WaitBox_Hide() {}
int WaitBox_Unhide() { return 0; }
void WaitBox_Reset() {}
