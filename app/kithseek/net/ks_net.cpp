// The online search connection over platform/net: connect, send, the receive buffer and the
// readers of the server's texts, blocks and parsed runs, and the redirect.
#include "app/kithseek/net/ks_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/ks_delta.h"
#include "app/kithseek/ks_explode.h"
#include "app/online/net_start.h"
#include "platform/compress/implode.h"
#include "platform/win/timer.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

constexpr const char* kOmq = "OMQ";
// A connection attempt waits this long for the server before it counts as not ready.
constexpr int kKsConnectPollMs = 2000;
// The longest wait for data between two pumps of the progress box.
constexpr int kKsReceiveSliceMs = 100;
// Between two lookups of a name that is not found, and two attempts on a refused port.
constexpr DWORD kKsLookupPauseMs = 500;
constexpr DWORD kKsRefusedPauseMs = 2000;
constexpr std::uint32_t kKsTextStep = 512;
constexpr std::uint32_t kKsRedirectBytes = 14;
constexpr std::uint32_t kKsTokenBytes = 8;

// Whether this program started the sockets layer; one conversation runs at a time.
bool ks_winsock_started = false;

// Waits ms, pumping the progress box.
void ks_wait(KsNetClient* client, DWORD ms) {
  const DWORD start = KsNet_TickCount();
  while (static_cast<DWORD>(KsNet_TickCount() - start) < ms) {
    KsNet_Pump(client);
    Sleep(10);
  }
}

// A broken conversation: 216 at once, the connection closed.
[[noreturn]] void ks_broken(KsNetClient* client, std::uint32_t place) {
  KsNet_Fail(client, kWsaAborted, place, 0);
  // KsNet_Fail raised a non-retryable error; it never comes back for one.
  ErrorLongJmp(kErrKsNetBroken);
}

std::string ks_dotted(std::uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr in{};
  in.s_addr = address;
  ::inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

bool ks_peer_is_loopback(NetStream* stream) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(Net_Socket(stream), reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
    return false;
  }
  if (peer.ss_family == AF_INET) {
    return (ntohl(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const in6_addr& six = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&six)) return true;
    return IN6_IS_ADDR_V4MAPPED(&six) && six.s6_addr[12] == 127;
  }
  return false;
}

// The sockets error a refused start reports: the one the network module's message hook
// recorded, else none (212).
std::uint32_t ks_start_error() { return KsNet_LastErrorText(); }

void ks_end_winsock() {
  if (!ks_winsock_started) return;
  WSACleanup();
  ks_winsock_started = false;
}

std::uint32_t ks_unread(const KsNetClient* client) {
  return HugeBuf_Length(&client->receive) - client->read_pos;
}

const std::uint8_t* ks_unread_bytes(const KsNetClient* client) {
  return HugeBuf_Ptr(&client->receive, client->read_pos);
}

// Receives until at least n bytes are unread.
void ks_need(KsNetClient* client, std::uint32_t n) {
  while (ks_unread(client) < n) KsNet_Receive(client, n - ks_unread(client));
}

}  // namespace

void KsNet_Broken(KsNetClient* client, std::uint32_t place) { ks_broken(client, place); }

void KsNet_Construct(KsNetClient* client) {
  client->stream = nullptr;
  client->read_pos = 0;
  client->bytes_sent = client->bytes_received = 0;
  client->fail_sent = client->fail_received = client->fail_error = client->fail_place = 0;
  client->first_loopback = client->peer_loopback = false;
  HugeBuf_Init(&client->receive);
  HugeBuf_Init(&client->host);
}

bool KsNet_IsConnected(const KsNetClient* client) { return client->stream != nullptr; }

void KsNet_Close(KsNetClient* client) {
  if (client->stream != nullptr) {
    NetStream* stream = client->stream;
    client->stream = nullptr;
    Net_Close(stream);
  }
  ks_end_winsock();
  HugeBuf_Free(&client->receive);
  client->read_pos = 0;
  HugeBuf_Free(&client->host);
  client->peer_loopback = false;
}

int KsNet_Connect(KsNetClient* client, int slow_start) {
  client->bytes_sent = client->bytes_received = 0;
  client->fail_sent = client->fail_received = client->fail_error = client->fail_place = 0;
  client->read_pos = 0;
  HugeBuf_Clear(&client->receive);
  client->first_loopback = client->peer_loopback = false;
  ks_winsock_started = false;
  if (slow_start != 0) ks_wait(client, 2000);
  HugeBuf_Clear(&client->host);
  HugeBuf_AppendZ(&client->host, Ini_GetString(kOmq, "ServerName", String_Load(kStrKsServerName)));
  // The name is copied: a failure closes the client, which frees its host buffer.
  const std::string host(reinterpret_cast<const char*>(HugeBuf_Ptr(&client->host, 0)));
  const auto first = static_cast<std::uint16_t>(Ini_GetInt(kOmq, "ServerPort", kKsNetPortFirst));
  int connected = KsNet_Open(client, host.c_str(), 0, first, slow_start, 0);
  if (connected == 0) {
    const auto second =
        static_cast<std::uint16_t>(Ini_GetInt(kOmq, "ServerPort", kKsNetPortSecond));
    connected = KsNet_Open(client, host.c_str(), 0, second, slow_start, 1);
  }
  if (connected != 0) client->first_loopback = client->peer_loopback;
  return connected;
}

int KsNet_Open(KsNetClient* client, const char* host, std::uint32_t address, std::uint16_t port,
               int slow_start, int report) {
  // A connection still open would be lost behind the new one.
  if (client->stream != nullptr) {
    Net_Close(client->stream);
    client->stream = nullptr;
  }
  std::string target;
  std::uint32_t dotted = 0;
  if (host == nullptr) {
    target = ks_dotted(address);
  } else if (KsNet_ParseAddress(host, &dotted)) {
    target = ks_dotted(dotted);
  } else {
    target = host;
  }
  for (;;) {
    WSADATA data;
    while (!Online_WinSockStart(&data)) {
      if (report == 0) return 0;
      KsNet_Fail(client, ks_start_error(), kKsPlaceStart, 5);
    }
    ks_winsock_started = true;
    KsNet_AolPause(2);
    NetOptions options;
    options.connect_timeout_ms = kKsConnectPollMs;
    options.receive_timeout_ms = kKsReceiveSliceMs;
    const DWORD attempt = KsNet_TickCount();
    DWORD lookup = attempt;
    bool restart = false;
    while (!restart) {
      NetError error = NetError::kNone;
      NetStream* stream = Net_Connect(target, port, options, &error);
      if (stream != nullptr) {
        client->stream = stream;
        client->peer_loopback = ks_peer_is_loopback(stream);
        // The layer switches the Nagle delay off; the setting may want it kept.
        if (Ini_GetBool(kOmq, "SkipSetSockOpt", 0) != 0 || Sys_IsWinXPOrGreater() == 0) {
          const int off = 0;
          ::setsockopt(Net_Socket(stream), IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
        }
        return 1;
      }
      if (error == NetError::kLookup) {
        // A name server may answer late while a dial-up line comes up.
        if (!KsNet_Elapsed(lookup, slow_start != 0 ? 120 : 10)) {
          ks_wait(client, kKsLookupPauseMs);
          continue;
        }
        if (report == 0) {
          ks_end_winsock();
          return 0;
        }
        KsNet_Fail(client, kWsaHostNotFound, kKsPlaceLookup, 0);
        lookup = KsNet_TickCount();
        continue;
      }
      if (report == 0) {
        ks_end_winsock();
        return 0;
      }
      if (KsNet_Elapsed(attempt, 30)) {
        // The attempt starts over, the sockets layer with it; the failure keeps being timed
        // from its first sight.
        ks_end_winsock();
        KsNet_AolPause(4);
        restart = true;
        continue;
      }
      KsNet_Fail(client, error == NetError::kTimeout ? kWsaTimedOut : kWsaRefused, kKsPlaceConnect,
                 90);
      if (error != NetError::kTimeout) ks_wait(client, kKsRefusedPauseMs);
    }
  }
}

std::uint32_t KsNet_Send(KsNetClient* client, const void* bytes, std::uint32_t length,
                         int complete) {
  if (length == 0) return 0;
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  std::uint32_t done = 0;
  while (done < length) {
    if (client->stream == nullptr) ks_broken(client, kKsPlaceSend);
    const std::uint32_t piece = std::min(kKsNetPiece, length - done);
    const long sent = Net_Send(client->stream, at + done, piece);
    if (sent == 0) {
      if (complete == 0) return 0;
      Net_WaitWritable(client->stream, kKsReceiveSliceMs);
      KsNet_Fail(client, kWsaWouldBlock, kKsPlaceSend, 60);
      continue;
    }
    if (sent < 0) {
      // The peer is gone: the conversation cannot go on, and waiting would not mend it.
      KsNet_Fail(client, kWsaReset, kKsPlaceSend, 0);
      continue;
    }
    if (static_cast<std::uint32_t>(sent) > piece) {
      const bool strict = Ini_GetBool(kOmq, "SendBoundsError", 0) != 0;
      KsNet_Fail(client, strict ? kWsaFault : kWsaNetDown, kKsPlaceSendBounds, strict ? 0 : 60);
      continue;
    }
    client->bytes_sent += static_cast<std::uint32_t>(sent);
    done += static_cast<std::uint32_t>(sent);
    if (complete == 0) return done;
  }
  return length;
}

std::uint32_t KsNet_SendBuffer(KsNetClient* client, HugeBuf* buffer, int complete) {
  const std::uint32_t sent =
      KsNet_Send(client, HugeBuf_Ptr(buffer, 0), HugeBuf_Length(buffer), complete);
  if (sent > 0) HugeBuf_Delete(buffer, 0, sent);
  return sent;
}

void KsNet_Receive(KsNetClient* client, std::uint32_t size) {
  if (size == 0) return;
  const std::uint32_t old = HugeBuf_Length(&client->receive);
  for (;;) {
    if (client->stream == nullptr) ks_broken(client, kKsPlaceReceive);
    HugeBuf_Reserve(&client->receive, old + size, 1);
    const long got = Net_Receive(client->stream, HugeBuf_Ptr(&client->receive, old), size);
    HugeBuf_Truncate(&client->receive, old + static_cast<std::uint32_t>(std::max(got, 0L)));
    if (got > 0 && static_cast<std::uint32_t>(got) <= size) {
      client->bytes_received += static_cast<std::uint32_t>(got);
      return;
    }
    if (got > 0 || got < -1) {
      HugeBuf_Truncate(&client->receive, old);
      const bool strict = Ini_GetBool(kOmq, "RecvBoundsError", 0) != 0;
      KsNet_Fail(client, strict ? kWsaFault : kWsaNetDown, kKsPlaceReceiveBounds, strict ? 0 : 60);
      continue;
    }
    // A server that closes while an answer is awaited has broken the conversation: no wait
    // brings the rest.
    if (got == 0) ks_broken(client, kKsPlaceReceive);
    if (Net_StreamError(client->stream) == NetError::kTimeout) {
      KsNet_Fail(client, kWsaTimedOut, kKsPlaceReceive, 180);
    } else {
      KsNet_Fail(client, kWsaReset, kKsPlaceReceive, 0);
    }
  }
}

void KsNet_Consume(KsNetClient* client, std::uint32_t n) {
  client->read_pos += std::min(n, ks_unread(client));
  if (client->read_pos > kKsNetKeepRead) {
    HugeBuf_Delete(&client->receive, 0, client->read_pos);
    client->read_pos = 0;
  }
}

std::uint32_t KsNet_Unread(const KsNetClient* client) { return ks_unread(client); }

void KsNet_Read(KsNetClient* client, HugeBuf* dest, std::uint32_t n) {
  if (n > kKsNetBlockMax) ks_broken(client, kKsPlaceBlock);
  // Room for the whole read at once: the buffer grows by a fixed grain, not by doubling.
  HugeBuf_Reserve(dest, HugeBuf_Length(dest) + n, 0);
  while (ks_unread(client) < n) {
    const std::uint32_t have = ks_unread(client);
    if (have > 0) {
      HugeBuf_Append(dest, ks_unread_bytes(client), have);
      KsNet_Consume(client, have);
      n -= have;
    }
    KsNet_Receive(client, std::min(kKsNetPiece, n));
    KsNet_Pump(client);
  }
  HugeBuf_Append(dest, ks_unread_bytes(client), n);
  KsNet_Consume(client, n);
}

void KsNet_ReadBytes(KsNetClient* client, void* dest, std::uint32_t n) {
  ks_need(client, n);
  std::memcpy(dest, ks_unread_bytes(client), n);
  KsNet_Consume(client, n);
}

std::uint32_t KsNet_ReadU32(KsNetClient* client) {
  std::uint8_t b[4];
  KsNet_ReadBytes(client, b, 4);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void KsNet_ReadBlock(KsNetClient* client, HugeBuf* buffer, int length_size, int explode) {
  const auto size = static_cast<std::uint32_t>(std::clamp(length_size, 1, 4));
  std::uint8_t b[4] = {};
  KsNet_ReadBytes(client, b, size);
  std::uint32_t length = 0;
  for (std::uint32_t i = size; i-- > 0;) length = (length << 8) | b[i];
  // The length is checked before a byte is reserved for it.
  if (length > kKsNetBlockMax) ks_broken(client, kKsPlaceBlock);
  HugeBuf_Clear(buffer);
  if (length == 0) return;
  if (explode == 0) {
    KsNet_Read(client, buffer, length);
    return;
  }
  // Freed whichever way the read ends.
  struct Packed {
    HugeBuf buf;
    Packed() { HugeBuf_Init(&buf); }
    ~Packed() { HugeBuf_Free(&buf); }
  } packed;
  KsNet_Read(client, &packed.buf, length);
  if (!KsExplode_Bounded(buffer, &packed.buf, kKsNetBlockMax)) {
    HugeBuf_Clear(buffer);
    ks_broken(client, kKsPlaceBlock);
  }
}

void KsNet_ReadText(KsNetClient* client, HugeBuf* buffer, std::uint32_t limit) {
  std::uint32_t scanned = 0;
  for (;;) {
    if (scanned >= ks_unread(client)) KsNet_Receive(client, kKsTextStep);
    const std::uint8_t* bytes = ks_unread_bytes(client);
    const std::uint32_t unread = ks_unread(client);
    for (; scanned < unread; ++scanned) {
      if (scanned > limit) KsNet_Fail(client, kWsaAborted, kKsPlaceText, 0);
      if (bytes[scanned] == 0) {
        HugeBuf_Clear(buffer);
        HugeBuf_Append(buffer, bytes, scanned + 1);
        KsNet_Consume(client, scanned + 1);
        return;
      }
    }
  }
}

std::uint32_t KsNet_ReadParsed(KsNetClient* client, KsNetParser parser, void* data) {
  for (;;) {
    const std::uint32_t unread = ks_unread(client);
    const std::int32_t took = parser(unread > 0 ? ks_unread_bytes(client) : nullptr, unread, data);
    if (took >= 0) {
      if (static_cast<std::uint32_t>(took) > unread) ks_broken(client, kKsPlaceBlock);
      KsNet_Consume(client, static_cast<std::uint32_t>(took));
      return static_cast<std::uint32_t>(took);
    }
    if (unread >= kKsNetBlockMax) ks_broken(client, kKsPlaceBlock);
    KsNet_Receive(client, kKsTextStep);
  }
}

std::uint32_t KsNet_ReadDelta(KsNetClient* client, HugeBuf* delta) {
  return KsNet_ReadParsed(
      client,
      [](const std::uint8_t* bytes, std::uint32_t count, void* data) {
        return KsDelta_Complete(bytes, count, static_cast<HugeBuf*>(data));
      },
      delta);
}

void KsNet_Redirect(KsNetClient* client) {
  std::uint8_t record[kKsRedirectBytes];
  KsNet_ReadBytes(client, record, kKsRedirectBytes);
  std::uint32_t address = 0;
  std::memcpy(&address, record, 4);
  const auto port = static_cast<std::uint16_t>(record[4] | (record[5] << 8));
  std::uint8_t token[kKsTokenBytes];
  std::memcpy(token, record + 6, kKsTokenBytes);
  ::explicit_bzero(record, sizeof record);
  if (!KsNet_RedirectAllowed(address, client->first_loopback) || port == 0) {
    ::explicit_bzero(token, sizeof token);
    ks_broken(client, kKsPlaceRedirect);
  }
  KsNet_Close(client);
  KsNet_AolPause(4);
  // The token is wiped whichever way the new connection ends.
  struct Wipe {
    std::uint8_t* bytes;
    ~Wipe() { ::explicit_bzero(bytes, kKsTokenBytes); }
  } wipe{token};
  KsNet_Open(client, nullptr, address, port, 0, 1);
  KsNet_Send(client, token, kKsTokenBytes, 1);
}
