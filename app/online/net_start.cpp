#include "app/online/net_start.h"

#include <cstring>
#include <string>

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
  // Each key is written only when it does not already hold the value: a write makes the whole
  // file safe on disk, and the online search starts the sockets layer at every connection.
  constexpr const char* section = "WinSock";
  const auto put_text = [](const char* key, const char* text) {
    // A default no value can be, so that an empty value is written too.
    if (std::strcmp(Ini_GetString(section, key, "\x01"), text) != 0) {
      Ini_PutString(section, key, text);
    }
  };
  const auto put_number = [&](const char* key, int value) {
    put_text(key, std::to_string(value).c_str());
  };
  put_number("Version", data->wVersion);
  put_number("HighVersion", data->wHighVersion);
  put_text("Description", data->szDescription);
  put_text("SystemStatus", data->szSystemStatus);
  put_number("MaxSockets", data->iMaxSockets);
  put_number("MaxUdpDg", data->iMaxUdpDg);
  return true;
}
