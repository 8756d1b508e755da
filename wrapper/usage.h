// Usage recording of the program (platform/usage/usage.h): off unless the user turns it on with
// [Usage] Record=True in GVX.INI; then the groups go to usage.log in the config folder and stay
// there. Nothing is ever sent.
#pragma once

// Reads the setting and turns recording on or off; 1 when it is on. Start-up calls it after the
// INI layer.
int Usage_Initialize();
void Usage_Uninitialize();
