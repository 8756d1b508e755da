// The uploader's conversation with the web service: the connection (direct, or through the
// configured proxy: an absolute URL for plain http, a CONNECT tunnel for TLS), the request file
// streamed in pieces with the progress window, the status line read and acted on, and the menu
// query.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "companions/zklsub/uploader.h"
#include "companions/zklsub/uploader_window.h"
#include "platform/net/net_module.h"
#include "platform/net/net_stream.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/ini.h"

namespace {

constexpr int kTries = 3;
constexpr int kAolRetryDelayMs = 20000;
constexpr std::size_t kProxyReplyMax = 8192;
constexpr const char* kServiceCaption = "Genvora";

int retry_delay_ms = 5000;
int reply_limit_ms = 60000;

long transfer_now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

int Uploader_RetryDelay() { return Online_IsAOL() ? kAolRetryDelayMs : retry_delay_ms; }

// Receives into *reply until it holds the text `until` (or, when empty, until the service
// closes), at most `limit` bytes, within the reply's time limit. False on a receive error, the
// time limit, the limit reached, or a close before `until` came.
bool receive_until(NetStream* stream, std::string* reply, const std::string& until,
                   std::size_t limit) {
  const long deadline = transfer_now_ms() + reply_limit_ms;
  char buffer[4096];
  for (;;) {
    if (!until.empty() && reply->find(until) != std::string::npos) return true;
    if (reply->size() >= limit || transfer_now_ms() > deadline) return false;
    const std::size_t room = std::min(sizeof buffer, limit - reply->size());
    const long got = Net_Receive(stream, buffer, room);
    if (got == 0) return until.empty();
    if (got < 0) return false;
    reply->append(buffer, static_cast<std::size_t>(got));
  }
}

// Connects to host:port with three tries; 0 or the result of the failure.
int connect_with_tries(const std::string& host, int port, const NetOptions& options,
                       NetStream** stream) {
  for (int attempt = 1;; ++attempt) {
    NetError error = NetError::kNone;
    *stream = Net_Connect(host, port, options, &error);
    if (*stream != nullptr) return 0;
    // A certificate that failed its checks will not pass on a second try.
    if (error == NetError::kTls || error == NetError::kCertificate) return kUploaderNoConnection;
    if (attempt == kTries) {
      if (error == NetError::kLookup) return kUploaderBadHost;
      if (error == NetError::kIo) return kUploaderBadSocket;
      return kUploaderNoConnection;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(Uploader_RetryDelay()));
  }
}

// Opens a tunnel through the proxy to the service and starts TLS in it.
bool open_tunnel(NetStream* stream, const UploadService& service) {
  const std::string target = service.host + ":" + std::to_string(service.port);
  const std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n\r\n";
  if (!Uploader_SendAll(stream, request.data(), request.size())) return false;
  std::string reply;
  if (!receive_until(stream, &reply, "\r\n\r\n", kProxyReplyMax)) return false;
  UploaderStatus status;
  const std::string line = reply.substr(0, reply.find('\n'));
  if (!Uploader_ParseStatusLine(line, &status) || status.status != 200) return false;
  NetError error = NetError::kNone;
  return Net_StartTls(stream, service.host, &error);
}

// Shows a text of the service's in a box owned by the uploader's window.
void show_service_text(NetTransfer* transfer, const std::string& text) {
  HWND window = transfer != nullptr ? transfer->window : nullptr;
  if (window != nullptr) BringWindowToTop(window);
  MessageBox(window, text.c_str(), kServiceCaption, MB_OK | MB_ICONEXCLAMATION);
}

// What a status line asks: the page of a 498 opened, the texts of 498 and 499 shown.
void act_on_status(NetTransfer* transfer, const UploaderStatus& status) {
  if (status.status == 498) {
    const std::string address = Uploader_ReplyAddress(status.text);
    bool opened = false;
    if (!address.empty()) {
      Online_Initialize();
      opened = Online_Execute(address.c_str(), 1) == kOnlineDone;
    }
    const std::size_t tab = status.text.find('\t');
    if (!opened && tab != std::string::npos)
      show_service_text(transfer, status.text.substr(0, tab));
  } else if (status.status == 499 && status.text.size() > 1) {
    show_service_text(transfer, status.text);
  }
}

}  // namespace

void uploader_set_retry_delay_ms(int ms) { retry_delay_ms = ms; }
void uploader_set_reply_limit_ms(int ms) { reply_limit_ms = ms; }

int Uploader_Run(NetTransfer* transfer, const UploaderCommand& command) {
  const bool menu = command.job == UploaderCommand::kMenuQuery;
  const UploadService& service = command.service;
  std::string proxy_host;
  int proxy_port = 0;
  const bool proxied = Uploader_ProxySetting(&proxy_host, &proxy_port);
  // A proxy setting that names no host and port sends nothing anywhere.
  if (!proxied && Ini_GetString("Online", "Proxy", "")[0] != 0) {
    return menu ? kUploaderHandled : kUploaderBadHost;
  }
  if (proxied && menu) return kUploaderMenuDone;
  WSADATA data;
  if (!WinSock_StartupCheck(&data)) return menu ? kUploaderHandled : kUploaderBadWinsock;

  NetOptions options;
  options.tls = service.tls && !proxied;
  options.ca_file = Ini_GetString("Online", "CAFile", "");
  options.receive_timeout_ms = reply_limit_ms;
  NetStream* stream = nullptr;
  int result = proxied ? connect_with_tries(proxy_host, proxy_port, options, &stream)
                       : connect_with_tries(service.host, service.port, options, &stream);
  if (result != 0) {
    WSACleanup();
    if (menu) return kUploaderHandled;
    // The request is the uploader's to delete, sent or not.
    ::unlink(command.file.c_str());
    return result;
  }
  std::string prefix;
  if (proxied && service.tls && !open_tunnel(stream, service)) {
    result = kUploaderNoConnection;
    ::unlink(command.file.c_str());
  } else {
    if (proxied && !service.tls) prefix = "http://" + service.HostHeader();
    result = menu ? Uploader_MenuQuery(stream, service)
                  : Uploader_SendRequestFile(transfer, stream, command.kind, command.file, prefix);
  }
  Net_Close(stream);
  WSACleanup();
  return result;
}

int Uploader_SendRequestFile(NetTransfer* transfer, NetStream* stream, int kind,
                             const std::string& path, const std::string& proxy_prefix) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return kUploaderBadFile;
  }
  NetTransfer own;
  if (transfer == nullptr) transfer = &own;
  transfer->sent = 0;
  transfer->total = static_cast<std::uint64_t>(st.st_size);
  Uploader_ShowProgress(transfer, kind);

  int result = 0;
  char buffer[kUploaderPiece];
  bool first = true;
  while (transfer->sent < transfer->total) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    bool sent = got > 0;
    if (sent) {
      std::string piece(buffer, static_cast<std::size_t>(got));
      if (first && !proxy_prefix.empty() && Uploader_InsertProxyHost(&piece, proxy_prefix)) {
        transfer->total += proxy_prefix.size();
      }
      first = false;
      sent = Uploader_SendAll(stream, piece.data(), piece.size());
      if (sent) transfer->sent += piece.size();
    }
    if (!sent) {
      result = transfer->cancel ? kUploaderHandled : kUploaderSendError;
      break;
    }
    Uploader_UpdateProgress(transfer);
  }
  Uploader_CloseProgress(transfer);

  if (result == 0) {
    std::string reply;
    if (!receive_until(stream, &reply, "\n", kUploaderReplyMax)) {
      result = kUploaderResponseError;
    } else {
      UploaderStatus status;
      if (!Uploader_ParseStatusLine(reply.substr(0, reply.find('\n')), &status)) {
        result = kUploaderResponseError;
      } else {
        act_on_status(transfer, status);
        result = Uploader_StatusResult(status.status);
      }
    }
  }
  ::close(fd);
  if (Ini_GetBool("Options", "OnlineUploadVerifyFile", 0) != 0) {
    const std::string text =
        "Debug with INI Option switch Message: About to delete the MIME file: " + path;
    MessageBox(transfer->window, text.c_str(), "ZKLSUB Debug", MB_OK);
  }
  ::unlink(path.c_str());
  return result;
}

int Uploader_MenuQuery(NetStream* stream, const UploadService& service) {
  const std::string request = Upload_MenuQueryRequest(service);
  if (!Uploader_SendAll(stream, request.data(), request.size())) return kUploaderSendError;
  std::string reply;
  if (!receive_until(stream, &reply, "", kUploaderReplyMax)) return kUploaderResponseError;
  return Uploader_ApplyMenuReply(reply);
}
