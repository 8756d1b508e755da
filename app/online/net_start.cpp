#include "app/online/net_start.h"

#include "wrapper/ini.h"

namespace {

unsigned last_error_text = 0;

}  // namespace

void Online_NetStart() {
  NetHooks hooks;
  hooks.message = Online_NetErrorText;
  hooks.window = Online_NetNoWindow;
  hooks.pump = Online_NetNoPump;
  Net_SetHooks(hooks);
  last_error_text = 0;
}

int Online_NetErrorText(unsigned kind, UINT flags) {
  (void)kind;
  (void)flags;
  last_error_text = kStrNetGenericError;
  return 0;
}

HWND Online_NetNoWindow() { return nullptr; }

void Online_NetNoPump() {}

unsigned Online_NetLastErrorText() { return last_error_text; }

bool Online_WinSockStart(WSADATA* data) {
  if (!WinSock_StartupCheck(data)) return false;
  constexpr const char* section = "WinSock";
  Ini_PutInt(section, "Version", data->wVersion);
  Ini_PutInt(section, "HighVersion", data->wHighVersion);
  Ini_PutString(section, "Description", data->szDescription);
  Ini_PutString(section, "SystemStatus", data->szSystemStatus);
  Ini_PutInt(section, "MaxSockets", data->iMaxSockets);
  Ini_PutInt(section, "MaxUdpDg", data->iMaxUdpDg);
  return true;
}
