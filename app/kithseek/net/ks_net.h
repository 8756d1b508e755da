// The online search connection: one TCP conversation with the search server over the program's
// socket layer (platform/net), read through a growing receive buffer.
//
// Every network failure becomes a numbered error only once the same failure has lasted the time
// its call site allows (0 to 180 seconds); until then the progress box keeps pumping, so short
// stalls are ridden out and the user can cancel. What the failures map to is one table
// (KsNet_MapError): 212 to 220, with or without Retry.
//
// Everything the server sends is bounded before it is used: a block or its exploded form above
// kKsNetBlockMax, a text above its limit, a closed or broken connection, and a redirect to an
// address no server can be at, all end the conversation with 216 (broken connection), the
// connection closed first. A Cancel in the progress box or in a Retry box closes it as well, so
// an error never leaves a socket open behind it.
//
// Invariants: (1) the client is connected exactly when `stream` is not null; (2) read_pos <=
// the receive buffer's length, and the bytes before read_pos are read; (3) the receive buffer
// never holds more than kKsNetBlockMax unread bytes plus one receive.
#pragma once

#include <cstdint>

#include "app/store/huge_buf.h"
#include "platform/net/net_stream.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// Program errors of the connection.
constexpr ErrorCode kErrKsNetOther = 212;
constexpr ErrorCode kErrKsNetTimeout = 213;
constexpr ErrorCode kErrKsNetResources = 214;
constexpr ErrorCode kErrKsNetUnreachable = 215;
constexpr ErrorCode kErrKsNetBroken = 216;
constexpr ErrorCode kErrKsNetHostUnknown = 217;
constexpr ErrorCode kErrKsNetNotReady = 218;
constexpr ErrorCode kErrKsNetVersion = 219;
constexpr ErrorCode kErrKsNetInterrupted = 220;

// The socket layer's failures in the numbers of the sockets interface the search was written
// for; the call sites pass these to KsNet_Fail.
constexpr std::uint32_t kWsaInterrupted = 10000;
constexpr std::uint32_t kWsaWouldBlock = 10035;
constexpr std::uint32_t kWsaFault = 10045;
constexpr std::uint32_t kWsaNetDown = 10050;
constexpr std::uint32_t kWsaAborted = 10053;
constexpr std::uint32_t kWsaReset = 10054;
constexpr std::uint32_t kWsaTimedOut = 10060;
constexpr std::uint32_t kWsaRefused = 10061;
constexpr std::uint32_t kWsaHostNotFound = 11001;

// The longest block, exploded block or run of unread bytes the server may send.
constexpr std::uint32_t kKsNetBlockMax = 16u * 1024 * 1024;
// Sends go out in pieces of this size.
constexpr std::uint32_t kKsNetPiece = 4096;
// Read bytes are dropped from the front of the receive buffer once this many are read.
constexpr std::uint32_t kKsNetKeepRead = 2048;
constexpr std::uint16_t kKsNetPortFirst = 8165;
constexpr std::uint16_t kKsNetPortSecond = 80;
// Message of the string library with the default server name.
constexpr unsigned kStrKsServerName = 3155;

// Each call site of KsNet_Fail names itself, so that one failure is timed across retries and
// a new one starts its own wait.
enum KsNetPlace : std::uint32_t {
  kKsPlaceNone = 0,
  kKsPlaceStart,
  kKsPlaceLookup,
  kKsPlaceConnect,
  kKsPlaceSend,
  kKsPlaceSendBounds,
  kKsPlaceText,
  kKsPlaceReceive,
  kKsPlaceReceiveBounds,
  kKsPlaceBlock,
  kKsPlaceRedirect,
  kKsPlaceVolumes,
  kKsPlaceDetails,
};

struct KsNetClient {
  NetStream* stream = nullptr;  // the connection; null when none
  HugeBuf receive{};            // bytes received and not yet dropped
  std::uint32_t read_pos = 0;   // first unread byte of `receive`
  std::uint32_t bytes_sent = 0;
  std::uint32_t bytes_received = 0;
  // The failure now being timed.
  std::uint32_t fail_sent = 0;
  std::uint32_t fail_received = 0;
  std::uint32_t fail_error = 0;
  std::uint32_t fail_place = 0;
  HugeBuf host{};  // the server name from the INI file, with its NUL
  // Whether the server KsNet_Connect reached was on a loopback address: only then may a
  // redirect lead to one.
  bool first_loopback = false;
  bool peer_loopback = false;  // the same of the connection now open
};

// A parser for KsNet_ReadParsed: the unread bytes (null when none) and their count; the number
// of bytes it takes, or a negative answer to ask for more.
using KsNetParser = std::int32_t (*)(const std::uint8_t* bytes, std::uint32_t count, void* data);

void KsNet_Construct(KsNetClient* client);
// Connects to [OMQ] ServerName (default message 3155): first on ServerPort (default 8165)
// without reporting, then on ServerPort (default 80) with failures reported. Nonzero when
// connected. With slow start it first waits 2 seconds.
int KsNet_Connect(KsNetClient* client, int slow_start);
// One connection attempt, the sockets layer started first: to host (a dotted IPv4 address or a
// name to look up) or, without a host, to address (IPv4, network order). 1 when connected; 0
// when it stopped without reporting (no socket is left open then).
int KsNet_Open(KsNetClient* client, const char* host, std::uint32_t address, std::uint16_t port,
               int slow_start, int report);
bool KsNet_IsConnected(const KsNetClient* client);
// Closes the connection, ends the sockets layer when this program started it and frees both
// buffers. Safe on a client that never connected.
void KsNet_Close(KsNetClient* client);

// Sends length bytes in pieces of kKsNetPiece. With complete it returns only once everything is
// sent (the answer is length); without, it makes one attempt and answers what it sent (0 when
// the connection takes nothing at the moment).
std::uint32_t KsNet_Send(KsNetClient* client, const void* bytes, std::uint32_t length,
                         int complete);
// Sends the buffer's bytes with KsNet_Send and removes what was sent from its front.
std::uint32_t KsNet_SendBuffer(KsNetClient* client, HugeBuf* buffer, int complete);

// Appends exactly n bytes to dest, receiving as needed; more than kKsNetBlockMax is refused
// (216) before anything is reserved.
void KsNet_Read(KsNetClient* client, HugeBuf* dest, std::uint32_t n);
// Exactly n bytes into memory. REQUIRES: n <= kKsNetPiece.
void KsNet_ReadBytes(KsNetClient* client, void* dest, std::uint32_t n);
std::uint32_t KsNet_ReadU32(KsNetClient* client);
// A length of length_size bytes (1, 2 or 4; always 4 in the protocol), then that many bytes:
// exploded into the cleared buffer (explode) or as they stand. A length of 0 empties the buffer.
void KsNet_ReadBlock(KsNetClient* client, HugeBuf* buffer, int length_size, int explode);
// One NUL-ended text of at most limit characters into the buffer (its contents replaced), with
// its NUL.
void KsNet_ReadText(KsNetClient* client, HugeBuf* buffer, std::uint32_t limit);
// Offers the unread bytes to the parser until it takes some; answers how many it took.
std::uint32_t KsNet_ReadParsed(KsNetClient* client, KsNetParser parser, void* data);
// The next name delta of an online hit into delta (KsDelta_Complete as the parser).
std::uint32_t KsNet_ReadDelta(KsNetClient* client, HugeBuf* delta);
// Receives at most size more bytes onto the end of the receive buffer.
void KsNet_Receive(KsNetClient* client, std::uint32_t size);
// Marks n bytes read. REQUIRES: n <= the unread count.
void KsNet_Consume(KsNetClient* client, std::uint32_t n);
std::uint32_t KsNet_Unread(const KsNetClient* client);

// The failure timer: the sockets error is mapped (KsNet_MapError); a failure that differs from
// the one being timed starts its own wait. Before `seconds` have passed it only pumps the
// progress box and returns, and the caller tries again. Then the error is raised: a retryable
// one offers Retry (which returns, the next failure waiting anew) and Cancel; the others, and
// Cancel, close the connection and unwind.
void KsNet_Fail(KsNetClient* client, std::uint32_t winsock_error, std::uint32_t place,
                std::uint32_t seconds);
// A conversation the server broke (an answer that breaks the protocol): 216 at once, the
// connection closed first.
[[noreturn]] void KsNet_Broken(KsNetClient* client, std::uint32_t place);
// Pumps the progress box; a Cancel confirmed there closes the connection, then unwinds (101).
void KsNet_Pump(KsNetClient* client);
// Follows a redirect sent by the server: u32 IPv4 address (its bytes in network order), u16
// port, 8 bytes of token; connects there and sends the token first. An address no server can be
// at (0.0.0.0/8, broadcast, multicast, or loopback when the first server was not on loopback)
// is refused with 216 before anything is sent. The token is never kept or written anywhere.
void KsNet_Redirect(KsNetClient* client);

// The clock of every wait here and of the search that uses the client (milliseconds).
DWORD KsNet_TickCount();
// Tests give the waits a clock of their own (null: the system's tick count again).
void KsNet_SetTickSource(DWORD (*source)());
// At least that many whole seconds since start (the counter's wrap is harmless).
bool KsNet_Elapsed(DWORD start, std::uint32_t seconds);
// With an AOL client as the browser, waits that many seconds pumping the progress box; answers
// whether it is one.
bool KsNet_AolPause(std::uint32_t seconds);
// True and the address (network order) when the text is a dotted IPv4 address: digits and dots
// only, four parts, each at most 255, an empty part counting as 0; else false and 0.
bool KsNet_ParseAddress(const char* text, std::uint32_t* address);
// Whether a redirect may lead to the address (network order).
bool KsNet_RedirectAllowed(std::uint32_t address, bool first_loopback);

// The one table from sockets errors to program errors; *retry whether the user may retry.
ErrorCode KsNet_MapError(std::uint32_t winsock_error, int* retry);

// The main program's entries in the network module's hooks (platform/net/net_module.h). The
// message hook records the sockets error the search client is to report for a failure kind
// (7: 10000, 8: 10092, 9: 10067, any other: 11003) and answers 0; there is no window and
// nothing is pumped.
int KsNet_ErrorText(unsigned kind, UINT flags);
HWND KsNet_Zero1();
int KsNet_Zero2();
// The error KsNet_ErrorText recorded last (0: none since KsNet_Start).
std::uint32_t KsNet_LastErrorText();
// Puts the three entries into the network module's hooks.
void KsNet_Start();
