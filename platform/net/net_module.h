// The network module both the main program and the uploader link: the WinSock-shaped start and
// its check, the send loop that keeps the program's windows alive and lets the user abandon a
// transfer, a file-transfer (FTP) client that nothing calls yet, and small helpers that read an
// address from a text file.
//
// The module shows nothing itself. It calls three entries the program linking it fills
// (Net_SetHooks): show message n of that program's own string table with message-box flags and
// answer the button; give the program's main window, whose user data (GWLP_USERDATA) points at
// the transfer state; and process the window messages that wait. The uploader fills them with its
// message box, its hidden window and its message pump; the main program with the online search
// client's entries (until that client is built: the generic error text, no window, no pump).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/net_stream.h"
#include "platform/win/types.h"

// ---- The start.
struct WSADATA {
  std::uint16_t wVersion = 0;
  std::uint16_t wHighVersion = 0;
  char szDescription[257] = {};
  char szSystemStatus[129] = {};
  std::uint16_t iMaxSockets = 0;
  std::uint16_t iMaxUdpDg = 0;
};
constexpr std::uint16_t MakeVersion(unsigned major, unsigned minor) {
  return static_cast<std::uint16_t>((minor << 8) | major);
}
// Starts the sockets layer for the version asked (at most 2.2 is offered): 0 and the record
// filled, or an error number. Every start is answered, as the system's sockets need no start.
int WSAStartup(std::uint16_t version, WSADATA* data);
int WSACleanup();
// True when the start succeeded with version 1.1 asked, the version started is at least 1.1 and
// more than 5 sockets are available.
bool WinSock_StartupCheck(WSADATA* data);
// The test of WinSock_StartupCheck on a record (tests give it old stacks).
bool WinSock_IsUsable(const WSADATA& data, int min_sockets);

// ---- The hooks.
struct NetHooks {
  // Message id of the program's string table, message-box flags: the button answered.
  int (*message)(unsigned id, UINT flags) = nullptr;
  // The program's window; its GWLP_USERDATA is the NetTransfer of the transfer under way.
  HWND (*window)() = nullptr;
  // Processes the messages that wait.
  void (*pump)() = nullptr;
};
void Net_SetHooks(const NetHooks& hooks);
const NetHooks& Net_Hooks();

// The transfer state (owned by the uploader).
struct NetTransfer {
  bool cancel = false;     // set by the progress window's Cancel
  bool connected = false;  // cleared when the user acknowledges a connection failure
  HWND progress = nullptr;
  HWND window = nullptr;
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
};

// Messages of the uploader's string table the module shows.
constexpr unsigned kNetMsgConnectFailed = 4;
constexpr unsigned kNetMsgAskCancel = 5;
constexpr unsigned kNetMsgTransferFailed = 10;

// Sends all bytes: true when everything went. Between sends the waiting messages are processed;
// when the user asked to cancel meanwhile, message 5 asks (Yes and No): Yes ends with false and
// the cancel flag kept set, No clears it and the transfer goes on where it was. A stream that
// takes nothing for the receive time limit fails.
bool Uploader_SendAll(NetStream* stream, const void* data, std::size_t length);

// ---- The file-transfer client. Replies are read whole (a multi-line reply to its last line),
// at most kFtpReplyMax bytes; commands end in CR LF. The user name and password are sent only
// inside TLS (AUTH TLS, then PBSZ 0 and PROT P, so that the file's bytes are protected too),
// except to a loopback address, where a server without TLS is spoken to in plain.
constexpr std::size_t kFtpReplyMax = 64 * 1024;
constexpr int kFtpPort = 21;
// The reply's class (1-5) of the first digit of its last line; 0 when the connection closed or
// failed, or the reply was no FTP reply.
int Ftp_ReadReplyClass(NetStream* control);
// Opens the control connection to an IPv4 address (network order) and port (0: the "ftp"
// service's). Message 4 on failure.
bool Ftp_Connect(std::uint32_t address, int port, const NetOptions& options, NetStream** control);
bool Ftp_Login(NetStream* control, const char* user, const char* password);
// Stores the open file under remote_name (active mode, PORT). Message 10 on a refused transfer.
bool Ftp_StoreFile(NetStream* control, std::FILE* file, const char* remote_name);
// Closes the control connection (kept by Ftp_Connect).
void Ftp_Close(NetStream* control);

// ---- Address files.
constexpr std::uint32_t kNetNoAddress = 0xFFFFFFFF;
// The IPv4 address (network order) written before the first colon of a small text file; no
// address when the path is empty, the file cannot be read or holds no colon.
std::uint32_t Net_AddressFromFile(const char* path);
// The text after the first colon of such a file (of its first 512 bytes).
bool Net_TextAfterColonFromFile(const char* path, std::string* text);
// Cuts a path after its last '/'.
void Path_CutToFolder(char* path);
