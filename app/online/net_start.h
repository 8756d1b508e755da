// The main program's side of the network module (platform/net/net_module.h): the three hooks it
// fills at start-up and the start of the sockets layer with its record in GVX.INI.
//
// The main program shows no network message itself: its message hook records the id of the
// error text the online search client is to show and answers 0; there is no window and nothing
// is pumped. These entries record the generic error text (11003) for every failure; at start-up
// the online search connection (app/kithseek/net) puts its own in their place.
#pragma once

#include "platform/net/net_module.h"

constexpr unsigned kStrNetGenericError = 11003;

// Fills the network module's hooks with the entries below.
void Online_NetStart();
// The message hook: records the generic error text for any failure kind; answers 0.
int Online_NetErrorText(unsigned kind, UINT flags);
// The window and pump hooks: no window, nothing pumped.
HWND Online_NetNoWindow();
void Online_NetNoPump();
// The error text id recorded last (0: none since the start).
unsigned Online_NetLastErrorText();

// WinSock_StartupCheck, and on success the section WinSock of GVX.INI written with what the
// start reported (Version, HighVersion, Description, SystemStatus, MaxSockets, MaxUdpDg).
bool Online_WinSockStart(WSADATA* data);
