// The connection's failures: the one table from sockets errors to program errors, the failure
// timer, the clock of the waits, the address rules, and the program's network-module hooks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "app/kithseek/net/ks_net.h"
#include "platform/net/net_module.h"
#include "platform/win/timer.h"
#include "wrapper/browser.h"
#include "wrapper/wait_box.h"

namespace {

// One row ties a sockets error to the error shown and to whether Retry is offered with it.
struct KsNetFailure {
  std::uint32_t winsock;
  ErrorCode code;
  bool retry;
};

// Which sockets errors mean what for the user. Anything not listed (0 too) is 212 without
// Retry.
constexpr KsNetFailure kKsNetFailures[] = {
    {10000, kErrKsNetInterrupted, true}, {10035, kErrKsNetTimeout, true},
    {10049, kErrKsNetTimeout, true},     {10060, kErrKsNetTimeout, true},
    {10036, kErrKsNetOther, true},       {10037, kErrKsNetOther, true},
    {10050, kErrKsNetUnreachable, true}, {10051, kErrKsNetUnreachable, true},
    {10052, kErrKsNetUnreachable, true}, {10065, kErrKsNetUnreachable, true},
    {11004, kErrKsNetUnreachable, true}, {10053, kErrKsNetBroken, false},
    {10054, kErrKsNetBroken, false},     {10061, kErrKsNetBroken, false},
    {10055, kErrKsNetResources, true},   {10067, kErrKsNetResources, true},
    {10064, kErrKsNetHostUnknown, true}, {11001, kErrKsNetHostUnknown, true},
    {11002, kErrKsNetHostUnknown, true}, {10091, kErrKsNetNotReady, true},
    {10092, kErrKsNetVersion, false},
};

// Only one conversation runs at a time: the failure's first sight is program-wide.
DWORD ks_fail_since = 0;
DWORD (*ks_tick_source)() = nullptr;
std::uint32_t ks_last_error_text = 0;

// Drops the connection without waiting for the peer to read what is still under way: after a
// failure or a Cancel nothing more is to be said, and the user waits for nothing.
void ks_drop(KsNetClient* client) {
  if (client->stream != nullptr) ::shutdown(Net_Socket(client->stream), SHUT_RDWR);
  KsNet_Close(client);
}

}  // namespace

// Catches a Cancel in its own frame so that the connection is dropped before the same code unwinds
// further; without the frame the error would pass by with the socket still open.
void KsNet_Pump(KsNetClient* client) {
  ErrorFrame frame;
  const ErrorCode cancelled = frame.Run([] { WaitBox_CheckAbort(); });
  if (cancelled != 0) {
    ks_drop(client);
    ErrorLongJmp(cancelled);
  }
}

ErrorCode KsNet_MapError(std::uint32_t winsock_error, int* retry) {
  for (const KsNetFailure& f : kKsNetFailures) {
    if (f.winsock == winsock_error) {
      *retry = f.retry ? 1 : 0;
      return f.code;
    }
  }
  *retry = 0;
  return kErrKsNetOther;
}

// Built for repeated calls: a failure is timed from its first sight and reported once it has
// lasted the given seconds unchanged, with 0 on the first call. Returning while time is left lets
// the caller try again.
void KsNet_Fail(KsNetClient* client, std::uint32_t winsock_error, std::uint32_t place,
                std::uint32_t seconds) {
  int retry = 0;
  const ErrorCode code = KsNet_MapError(winsock_error, &retry);
  // A byte moved in either direction, another error or another place counts as a new failure and
  // restarts the timer. With 180 seconds allowed, a byte arriving after 170 grants a full 180
  // more.
  if (client->fail_sent != client->bytes_sent || client->fail_received != client->bytes_received ||
      client->fail_error != winsock_error || client->fail_place != place) {
    client->fail_sent = client->bytes_sent;
    client->fail_received = client->bytes_received;
    client->fail_error = winsock_error;
    client->fail_place = place;
    ks_fail_since = KsNet_TickCount();
  }
  if (!KsNet_Elapsed(ks_fail_since, seconds)) {
    KsNet_Pump(client);
    return;
  }
  if (retry == 0) {
    ks_drop(client);
    Error(code, 0);
    return;
  }
  ErrorFrame frame;
  // Error returns normally when the user chooses Retry; otherwise it unwinds into this frame,
  // which drops the connection before passing the code on.
  const ErrorCode answered = frame.Run([&] { Error(code, 1); });
  if (answered != 0) {
    ks_drop(client);
    ErrorLongJmp(answered);
  }
  // Forgetting the place makes the next failure differ from the record, so its wait starts over.
  // Otherwise the expired start time would bring the box back at once.
  client->fail_place = kKsPlaceNone;
}

DWORD KsNet_TickCount() { return ks_tick_source != nullptr ? ks_tick_source() : GetTickCount(); }

void KsNet_SetTickSource(DWORD (*source)()) { ks_tick_source = source; }

bool KsNet_Elapsed(DWORD start, std::uint32_t seconds) {
  // The unsigned difference stays right when the counter wraps: from 0xFFFFF000 to 0x388 is 5000
  // ms, which is enough for 5 seconds.
  return static_cast<DWORD>(KsNet_TickCount() - start) >= seconds * 1000u;
}

// Returns false at once unless Online_IsAOL holds; otherwise waits in 10 ms steps, so that a
// Cancel can unwind out of the pause early.
bool KsNet_AolPause(std::uint32_t seconds) {
  const bool aol = Online_IsAOL();
  if (!aol) return false;
  const DWORD start = KsNet_TickCount();
  while (!KsNet_Elapsed(start, seconds)) {
    WaitBox_CheckAbort();
    Sleep(10);
  }
  return true;
}

bool KsNet_ParseAddress(const char* text, std::uint32_t* address) {
  *address = 0;
  if (text == nullptr || *text == '\0') return false;
  std::uint32_t parts[4] = {};
  int part = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '.') {
      if (++part > 3) return false;
    } else if (*at >= '0' && *at <= '9') {
      parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(*at - '0');
      // Checking after each digit keeps a part at 2559 or less before it is refused, so a long run
      // of digits cannot wrap round to a small value.
      if (parts[part] > 255) return false;
    } else {
      return false;
    }
  }
  if (part != 3) return false;
  *address = htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
  return true;
}

bool KsNet_RedirectAllowed(std::uint32_t address, bool first_loopback) {
  const std::uint32_t host = ntohl(address);
  const std::uint32_t top = host >> 24;
  if (top == 0) return false;             // "this network", 0.0.0.0 among it
  if (host == 0xFFFFFFFFu) return false;  // broadcast
  if ((host >> 28) == 0xE) return false;  // multicast, 224.0.0.0/4
  if (top == 127) return first_loopback;  // the user's own machine
  return true;
}

// Shows nothing: it records a sockets error number for the kind, which KsNet_LastErrorText hands
// out until the next call or KsNet_Start replaces it.
int KsNet_ErrorText(unsigned kind, UINT flags) {
  (void)flags;
  switch (kind) {
    case 7:
      ks_last_error_text = 10000;
      break;
    case 8:
      ks_last_error_text = 10092;
      break;
    case 9:
      ks_last_error_text = 10067;
      break;
    default:
      ks_last_error_text = 11003;
      break;
  }
  return 0;
}

HWND KsNet_Zero1() { return nullptr; }

int KsNet_Zero2() { return 0; }

std::uint32_t KsNet_LastErrorText() { return ks_last_error_text; }

void KsNet_Start() {
  NetHooks hooks;
  hooks.message = KsNet_ErrorText;
  hooks.window = KsNet_Zero1;
  hooks.pump = [] { KsNet_Zero2(); };
  Net_SetHooks(hooks);
  ks_last_error_text = 0;
}
