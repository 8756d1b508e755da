/*
 * Sends a file to an FTP server while the program's windows stay alive, and adds a WinSock-shaped
 * start and readers for small address files. An upload calls Ftp_Connect, Ftp_Login, Ftp_StoreFile
 * and Ftp_Close in that order. Connecting fills the shared ftp_session, a login over TLS sets its
 * protect_data, and accept_data reads both to set up the data connection. Commands and file bytes
 * alike leave through Uploader_SendAll, which pumps window messages and looks for a cancel as it
 * goes. Messages, window and pump come from the shared net_hooks table. Neither shared object has
 * a lock, and there is room for one FTP session at a time.
 */
#include "platform/net/net_module.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

// Entries may be null; the helpers below then answer 0, give no window or skip the pump, so code
// here goes through them instead of calling an entry directly.
NetHooks net_hooks;

// A transfer that takes nothing for this long has stalled.
constexpr int kStallMs = 30000;
// The longest wait between message pumps while the socket takes nothing.
constexpr int kPumpEveryMs = 50;
// The file goes out in pieces of this size.
constexpr std::size_t kFtpPiece = 16 * 1024;
constexpr int kLingerSeconds = 10;

// The control connection's peer and how its TLS was checked, for the data connection.
struct FtpSession {
  // Borrowed: it only lets Ftp_Close recognise the connection this session belongs to.
  NetStream* control = nullptr;
  // The name the certificate must match, on the control connection and again on each data
  // connection.
  std::string peer;
  NetOptions options;
  // Set once the server has accepted PROT P; from then on a data connection must complete a TLS
  // handshake before it is used.
  bool protect_data = false;
};
FtpSession ftp_session;

// The monotonic clock is used so that a change of the system time can neither trigger nor delay
// the stall limit.
long module_now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

int net_ask(unsigned id, UINT flags) {
  return net_hooks.message != nullptr ? net_hooks.message(id, flags) : 0;
}

HWND program_window() { return net_hooks.window != nullptr ? net_hooks.window() : nullptr; }

// Null when there is no window or its user data is still zero, so callers test the result before
// using it.
NetTransfer* net_transfer() {
  HWND window = program_window();
  if (window == nullptr) return nullptr;
  return reinterpret_cast<NetTransfer*>(GetWindowLongPtr(window, GWLP_USERDATA));
}

void net_pump() {
  if (net_hooks.pump != nullptr) net_hooks.pump();
}

// Message 4 (no connection); acknowledging it with OK marks the transfer unconnected.
void tell_connection_failed() {
  if (HWND window = program_window()) BringWindowToTop(window);
  // Without a message hook the answer is 0, not IDOK, and the connected flag stays as it was.
  if (net_ask(kNetMsgConnectFailed, MB_OK | MB_ICONEXCLAMATION) == IDOK) {
    if (NetTransfer* state = net_transfer()) state->connected = false;
  }
}

void tell_transfer_failed() { net_ask(kNetMsgTransferFailed, MB_OK | MB_ICONEXCLAMATION); }

// Clearing the handle after the destroy makes a second call harmless and turns repaint_progress
// into a no-op.
void end_progress() {
  NetTransfer* state = net_transfer();
  if (state != nullptr && state->progress != nullptr) {
    DestroyWindow(state->progress);
    state->progress = nullptr;
  }
  if (HWND window = program_window()) BringWindowToTop(window);
}

void repaint_progress() {
  NetTransfer* state = net_transfer();
  if (state == nullptr || state->progress == nullptr) return;
  InvalidateRect(state->progress, nullptr, TRUE);
  UpdateWindow(state->progress);
}

// A command and its CR LF; a text with a line end of its own is refused, since it would smuggle
// a second command onto the control connection.
bool send_command(NetStream* control, const std::string& verb, const char* argument) {
  std::string line = verb;
  if (argument != nullptr) {
    if (std::strpbrk(argument, "\r\n") != nullptr) return false;
    line += ' ';
    line += argument;
  }
  line += "\r\n";
  // Commands take the same send loop as file bytes, so the cancel question can also come up while
  // a command is being sent.
  return Uploader_SendAll(control, line.data(), line.size());
}

// Reads replies until one of a class the caller decides on; the class, or 0.
int reply_after(NetStream* control, const std::string& verb, const char* argument) {
  if (!send_command(control, verb, argument)) return 0;
  return Ftp_ReadReplyClass(control);
}

// A data socket listening on the control connection's own IPv4 address; its port into *port.
int listen_for_data(NetStream* control, std::uint32_t* local_address, int* port) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  // The address of the control connection's own end is one the server can evidently reach, which
  // is why it is the one announced in PORT. The socket is IPv4 only, as PORT has no room for a
  // longer address.
  if (::getsockname(Net_Socket(control), reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
      local.sin_family != AF_INET) {
    return -1;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in any = local;
  // Port 0 lets the system choose a free port; the second getsockname below reads back which one
  // it was.
  any.sin_port = 0;
  size = sizeof any;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &size) != 0) {
    ::close(fd);
    return -1;
  }
  *local_address = ntohl(local.sin_addr.s_addr);
  *port = ntohs(any.sin_port);
  // The caller owns the listening socket and closes it once the data connection is accepted or the
  // command fails.
  return fd;
}

// Takes the server's data connection on the listening socket, from the control's peer only.
NetStream* accept_data(int listener) {
  pollfd entry{listener, POLLIN, 0};
  // The wait is bounded because a server may answer STOR and still never connect; accept4 alone
  // would then block for good.
  if (::poll(&entry, 1, kStallMs) <= 0) return nullptr;
  sockaddr_storage from{};
  socklen_t size = sizeof from;
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  // Asks close to wait up to kLingerSeconds for bytes still queued, since the end of the file is
  // the last thing sent before the close.
  const linger hold{1, kLingerSeconds};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hold, sizeof hold);
  // From here the stream owns the socket, so the failure path closes the stream and not the
  // descriptor.
  NetStream* data = Net_Adopt(fd, ftp_session.options);
  NetError error = NetError::kNone;
  // Although the server opened this connection, the FTP client still plays the TLS client, so the
  // ordinary client handshake fits.
  if (ftp_session.protect_data && !Net_StartTls(data, ftp_session.peer, &error)) {
    Net_Close(data);
    return nullptr;
  }
  return data;
}

}  // namespace

int WSAStartup(std::uint16_t version, WSADATA* data) {
  if (data == nullptr) return EFAULT;
  *data = WSADATA{};
  // The major version sits in the low byte and the minor in the high one: a request for 1.1 is
  // 0x0101 and is granted unchanged, while 3.0 arrives as 0x0003, counts as above 2.2 and is
  // answered with 0x0202.
  const unsigned major = version & 0xFF;
  const unsigned minor = version >> 8;
  // The highest version offered is 2.2; a lower request is granted as asked.
  const bool above = major > 2 || (major == 2 && minor > 2);
  data->wVersion = above ? MakeVersion(2, 2) : version;
  data->wHighVersion = MakeVersion(2, 2);
  std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets with TLS");
  std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  // The system sets no such limit; the most the 16-bit field can say.
  data->iMaxSockets = 0xFFFF;
  data->iMaxUdpDg = 65467;
  return 0;
}

int WSACleanup() { return 0; }

bool WinSock_IsUsable(const WSADATA& data, int min_sockets) {
  const unsigned major = data.wVersion & 0xFF;
  const unsigned minor = data.wVersion >> 8;
  // Major and minor are compared apart because the minor is in the high byte; comparing the raw
  // words would put 1.1 (0x0101) above 2.0 (0x0002).
  const bool version = major > 1 || (major == 1 && minor >= 1);
  return version && data.iMaxSockets >= min_sockets;
}

bool WinSock_StartupCheck(WSADATA* data) {
  if (WSAStartup(MakeVersion(1, 1), data) != 0) return false;
  return WinSock_IsUsable(*data, 6);
}

// The table is copied, so the caller's own may go afterwards; the functions it points to must stay
// valid.
void Net_SetHooks(const NetHooks& table) { net_hooks = table; }

const NetHooks& Net_Hooks() { return net_hooks; }

// Invariant: next points at the first byte not yet taken and left counts the bytes from there. A
// false result does not tell how many bytes went out, so the caller cannot resume and has to give
// the connection up.
bool Uploader_SendAll(NetStream* stream, const void* data, std::size_t length) {
  const char* next = static_cast<const char*>(data);
  std::size_t left = length;
  long last_progress = module_now_ms();
  while (left > 0) {
    const long sent = Net_Send(stream, next, left);
    if (sent < 0) return false;
    if (sent == 0) {
      // The limit runs from the last accepted bytes, not from the start, so a slow but moving
      // transfer of any length is not cut off.
      if (module_now_ms() - last_progress > kStallMs) return false;
      // A short wait keeps the loop from spinning, yet returns soon enough for the pump below to
      // keep the windows responsive.
      Net_WaitWritable(stream, kPumpEveryMs);
    } else {
      last_progress = module_now_ms();
    }
    net_pump();
    // Looked up after the pump, because the messages it processes are what can set the cancel
    // flag.
    NetTransfer* state = net_transfer();
    if (state != nullptr && state->cancel) {
      if (HWND window = program_window()) BringWindowToTop(window);
      if (net_ask(kNetMsgAskCancel, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) return false;
      state->cancel = false;
    }
    // When nothing was taken, sent is 0 and the same bytes are offered again, which a repeated TLS
    // write relies on.
    next += sent;
    left -= static_cast<std::size_t>(sent);
  }
  return true;
}

// For "220-Hello" followed by "220 Ready", the first line sets code to 220 and its dash keeps the
// loop going; the second has the same digits and no dash, so the result is 2. Lines are examined
// only once complete, so a reply split over several receives is put together first.
int Ftp_ReadReplyClass(NetStream* control) {
  // A reply ends with a line "ddd text"; "ddd-text" opens a multi-line reply that ends with the
  // first line beginning with the same three digits and a blank.
  std::string reply;
  std::string code;
  std::size_t line_start = 0;
  char buffer[2048];
  for (;;) {
    std::size_t end = reply.find('\n', line_start);
    while (end != std::string::npos) {
      const std::string line = reply.substr(line_start, end - line_start);
      line_start = end + 1;
      const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                         std::isdigit(static_cast<unsigned char>(line[1])) &&
                         std::isdigit(static_cast<unsigned char>(line[2]));
      if (code.empty()) {
        // A reply has to open with three digits; anything else means the peer is not speaking FTP.
        if (!coded) return 0;
        code = line.substr(0, 3);
        if (line.size() < 4 || line[3] != '-')
          return code[0] >= '1' && code[0] <= '5' ? code[0] - '0' : 0;
      } else if (coded && line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] != '-')) {
        return code[0] >= '1' && code[0] <= '5' ? code[0] - '0' : 0;
      }
      end = reply.find('\n', line_start);
    }
    // Bounds the memory a server can make this loop use by never ending its reply. The test comes
    // before the receive, so the text may pass the limit by less than one buffer.
    if (reply.size() >= kFtpReplyMax) return 0;
    const long got = Net_Receive(control, buffer, sizeof buffer);
    if (got <= 0) return 0;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
}

bool Ftp_Connect(std::uint32_t address, int port, const NetOptions& options, NetStream** control) {
  *control = nullptr;
  if (port == 0) {
    const servent* entry = ::getservbyname("ftp", "tcp");
    port = entry != nullptr ? ntohs(static_cast<std::uint16_t>(entry->s_port)) : kFtpPort;
  }
  in_addr peer{};
  peer.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &peer, text, sizeof text);
  // An FTP control connection starts in plain text and changes to TLS only after AUTH, so TLS is
  // switched off for the connect itself; Ftp_Login starts it later.
  NetOptions plain = options;
  plain.tls = false;
  NetError error = NetError::kNone;
  NetStream* stream = Net_Connect(text, port, plain, &error);
  if (stream == nullptr) {
    tell_connection_failed();
    return false;
  }
  // Starting from a fresh record keeps protect_data from an earlier session from leaking into this
  // one.
  ftp_session = FtpSession{};
  ftp_session.control = stream;
  ftp_session.peer = options.verify_name.empty() ? text : options.verify_name;
  ftp_session.options = plain;
  *control = stream;
  return true;
}

bool Ftp_Login(NetStream* control, const char* user, const char* password) {
  // The greeting; a server that asks to wait (1xx) greets again when ready.
  int greeting = Ftp_ReadReplyClass(control);
  while (greeting == 1) greeting = Ftp_ReadReplyClass(control);
  if (greeting != 2) {
    tell_transfer_failed();
    return false;
  }
  // The name and password go inside TLS; only a server on this machine may hear them plain.
  const int auth = reply_after(control, "AUTH", "TLS");
  // A failed handshake ends the login; it does not fall back to plain text, which would expose the
  // password.
  if (auth == 2) {
    NetError error = NetError::kNone;
    if (!Net_StartTls(control, ftp_session.peer, &error)) {
      tell_connection_failed();
      return false;
    }
  } else {
    char peer[INET6_ADDRSTRLEN] = {};
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    ::getpeername(Net_Socket(control), reinterpret_cast<sockaddr*>(&address), &size);
    if (address.ss_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, peer, sizeof peer);
    }
    // An auth of 0 means the exchange itself broke. Any other refusal is tolerated only when the
    // socket's actual peer, not a configured name, is a loopback address.
    if (auth == 0 || !Net_IsLoopbackHost(peer)) {
      tell_transfer_failed();
      return false;
    }
  }
  for (int reply = reply_after(control, "USER", user);; reply = Ftp_ReadReplyClass(control)) {
    if (reply == 0 || reply == 4 || reply == 5) {
      tell_transfer_failed();
      return false;
    }
    // Some servers accept the name alone; no password is sent then.
    if (reply == 2) break;
    if (reply == 3) {
      const int answer = reply_after(control, "PASS", password);
      if (answer != 2) {
        tell_transfer_failed();
        return false;
      }
      break;
    }
  }
  if (Net_IsTls(control)) {
    // The file's bytes are as private as the password.
    if (reply_after(control, "PBSZ", "0") != 2 || reply_after(control, "PROT", "P") != 2) {
      tell_transfer_failed();
      return false;
    }
    ftp_session.protect_data = true;
  }
  return true;
}

bool Ftp_StoreFile(NetStream* control, std::FILE* file, const char* remote_name) {
  NetTransfer* state = net_transfer();
  std::uint64_t size = 0;
  // The size only feeds the progress display; when it cannot be found, total is 0 and the upload
  // goes on regardless.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  std::fseek(file, 0, SEEK_SET);
  if (state != nullptr) {
    state->sent = 0;
    state->total = size;
    if (state->progress != nullptr) ShowWindow(state->progress, SW_SHOW);
  }
  repaint_progress();
  auto fail = [&](bool tell) {
    end_progress();
    if (tell) tell_transfer_failed();
    return false;
  };
  // Image type makes the server store the bytes as they are, without line-end conversion.
  if (reply_after(control, "TYPE", "I") != 2) return fail(false);
  std::uint32_t local = 0;
  int port = 0;
  const int listener = listen_for_data(control, &local, &port);
  if (listener < 0) {
    end_progress();
    tell_connection_failed();
    return false;
  }
  char numbers[64];
  // PORT takes four address bytes and then the port's high and low byte: port 50000 is 195 * 256 +
  // 80 and is sent as 195,80. The listener must exist already, as the server may connect at any
  // time after this.
  std::snprintf(numbers, sizeof numbers, "%u,%u,%u,%u,%d,%d", (local >> 24) & 0xFF,
                (local >> 16) & 0xFF, (local >> 8) & 0xFF, local & 0xFF, (port >> 8) & 0xFF,
                port & 0xFF);
  if (reply_after(control, "PORT", numbers) != 2) {
    ::close(listener);
    return fail(false);
  }
  // Only a 1xx reply means the server is about to open the data connection; a 3xx is read past,
  // and everything else, a broken exchange included, ends the upload.
  for (int reply = reply_after(control, "STOR", remote_name); reply != 1;
       reply = Ftp_ReadReplyClass(control)) {
    if (reply != 3) {
      ::close(listener);
      return fail(true);
    }
  }
  NetStream* data = accept_data(listener);
  ::close(listener);
  if (data == nullptr) return fail(false);
  std::vector<char> piece(kFtpPiece);
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
    if (got == 0) break;
    if (!Uploader_SendAll(data, piece.data(), got)) {
      Net_Close(data);
      // A stall, an error and a confirmed cancel all end here; the data stream is closed first,
      // then ABOR tells the server to drop the transfer.
      if (state != nullptr) state->connected = false;
      end_progress();
      send_command(control, "ABOR", nullptr);
      return false;
    }
    if (state != nullptr) state->sent += got;
    repaint_progress();
  }
  // In FTP's stream mode the close of the data connection is the end-of-file mark, so it must
  // precede the wait for the final reply; the server would otherwise keep waiting for more.
  Net_Close(data);
  for (int reply = Ftp_ReadReplyClass(control); reply != 2; reply = Ftp_ReadReplyClass(control)) {
    if (reply == 0 || reply == 4 || reply == 5) return fail(true);
  }
  // The reply to QUIT is not read; the caller still has to release the connection with Ftp_Close.
  return send_command(control, "QUIT", nullptr);
}

void Ftp_Close(NetStream* control) {
  // Compared before the close, while the pointer is still valid; closing some other stream leaves
  // the session alone.
  if (control == ftp_session.control) ftp_session = FtpSession{};
  Net_Close(control);
}

std::uint32_t Net_AddressFromFile(const char* path) {
  std::string text;
  if (path == nullptr || path[0] == 0) return kNetNoAddress;
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return kNetNoAddress;
  char buffer[512];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
  std::fclose(in);
  text.assign(buffer, got);
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return kNetNoAddress;
  in_addr address{};
  // Only a dotted IPv4 address passes: inet_pton looks up no names and refuses surrounding blanks.
  // The broadcast address has the same bits as kNetNoAddress and so reads as no address.
  if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address) != 1) return kNetNoAddress;
  return address.s_addr;
}

// On failure *text is left untouched. On success it keeps everything after the colon, a closing
// line end included.
bool Net_TextAfterColonFromFile(const char* path, std::string* text) {
  if (path == nullptr || path[0] == 0) return false;
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  char buffer[512];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
  std::fclose(in);
  const std::string all(buffer, got);
  const std::size_t colon = all.find(':');
  if (colon == std::string::npos) return false;
  *text = all.substr(colon + 1);
  return true;
}

void Path_CutToFolder(char* path) {
  // The slash itself stays: "/data/list.txt" becomes "/data/", and a path without a slash is
  // unchanged. The buffer is edited in place, so it must be writable.
  if (char* slash = std::strrchr(path, '/')) slash[1] = 0;
}
