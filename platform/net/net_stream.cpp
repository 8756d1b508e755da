/*
 * Gives blocking-style, time-limited calls over non-blocking TCP sockets, with or without TLS.
 * Net_Connect resolves and connects, Net_Adopt wraps a socket that is already open, and
 * Net_StartTls can upgrade either one later; Net_Send and Net_Receive then choose TLS or plain by
 * whether the stream has an SSL object. Waiting goes through stream_wait_for, and the receive,
 * connect and close limits are kept as monotonic deadlines so that repeated waits cannot add up. A
 * stream owns its socket and TLS objects until Net_Close, which must be called after a failed
 * Net_StartTls too. Failure texts are kept per thread.
 */
#include "platform/net/net_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

struct NetStream {
  // Owned by the stream and closed by Net_Close; other code only borrows it through Net_Socket.
  int fd = -1;
  SSL_CTX* context = nullptr;
  // Non-null switches sending and receiving to TLS. It also stays set after a failed handshake, so
  // such a stream can only be closed.
  SSL* ssl = nullptr;
  NetOptions options;
  // The reason for the latest failure or end of stream; successful sends and receives do not reset
  // it.
  NetError error = NetError::kNone;
};

namespace {

thread_local std::string last_error_text;
// How long a closing stream waits for the peer to close its side.
constexpr long kCloseDrainMs = 3000;

long stream_now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

void set_last_error(const std::string& text) { last_error_text = text; }

// OpenSSL writes to the socket with write(): a peer that went away would end the whole program
// with SIGPIPE. The signal is held back while TLS writes and any that arrived is taken away.
class HoldSigpipe {
 public:
  // Notes whether a SIGPIPE was pending before blocking the signal, so that the destructor can
  // tell one raised by TLS from one that was there already.
  HoldSigpipe() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigpending(&pending_before_);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
  }
  ~HoldSigpipe() {
    // A signal that was pending beforehand belongs to someone else and is left for its own
    // handler.
    if (sigismember(&pending_before_, SIGPIPE) == 0) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) != 0) {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        // A zero timeout makes sigtimedwait take the pending signal without ever blocking. This
        // has to happen before the old mask returns, or the signal would be delivered at that
        // moment.
        const timespec none{0, 0};
        ::sigtimedwait(&pipe_only, nullptr, &none);
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  // A copy would put the signal mask back a second time.
  HoldSigpipe(const HoldSigpipe&) = delete;
  HoldSigpipe& operator=(const HoldSigpipe&) = delete;

 private:
  sigset_t old_;
  sigset_t pending_before_;
};

bool stream_wait_for(int fd, short events, int wait_ms) {
  pollfd entry{fd, events, 0};
  for (;;) {
    // A hang-up or socket error also counts as ready; the socket call that follows then reports
    // what happened. An interrupted poll starts again with the full wait.
    const int ready = ::poll(&entry, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

bool set_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  // Adds the flag to those already set, so the socket's other modes survive.
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// One address within what is left of the time limit; the socket, or -1.
int connect_one(const addrinfo* address, long deadline) {
  const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address->ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  // The deadline is shared by all addresses of a host, so a first address that never answers can
  // use up the time of the rest.
  const long left = deadline - stream_now_ms();
  // Starts as a timeout and keeps that value when no time is left or the wait gives up. Once the
  // socket is writable, SO_ERROR replaces it with 0 for a connection or the actual error.
  int problem = ETIMEDOUT;
  if (left > 0 && stream_wait_for(fd, POLLOUT, static_cast<int>(left))) {
    socklen_t size = sizeof problem;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &problem, &size) != 0) problem = errno;
  }
  if (problem != 0) {
    ::close(fd);
    // Set after the close, which may change errno; Net_Connect reads it to tell a timeout from a
    // refusal.
    errno = problem;
    return -1;
  }
  return fd;
}

// Takes every entry off OpenSSL's per-thread queue. Leftovers would confuse a later SSL_get_error,
// which looks at the same queue.
std::string openssl_errors() {
  std::string text;
  unsigned long code = 0;
  while ((code = ERR_get_error()) != 0) {
    char line[256];
    ERR_error_string_n(code, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

bool is_ip_literal(const std::string& host) {
  in6_addr six{};
  in_addr four{};
  return ::inet_pton(AF_INET, host.c_str(), &four) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &six) == 1;
}

// The host without the brackets of an IPv6 literal.
std::string bare_host(const std::string& host) {
  // "[::1]" becomes "::1", while "[]" stays as it is, since nothing would be left inside.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// Drives a non-blocking handshake until it ends or the time limit passes.
bool handshake(NetStream* stream, const std::string& name) {
  stream->context = SSL_CTX_new(TLS_client_method());
  // No error is recorded here; Net_StartTls turns a failure without a reason into kTls.
  if (stream->context == nullptr) return false;
  SSL_CTX_set_min_proto_version(stream->context, TLS1_2_VERSION);
  // With no callback, a certificate chain that does not verify makes the handshake itself fail.
  SSL_CTX_set_verify(stream->context, SSL_VERIFY_PEER, nullptr);
  // A given ca_file takes the place of the system's authorities; it is not added to them.
  const bool trusted = stream->options.ca_file.empty()
                           ? SSL_CTX_set_default_verify_paths(stream->context) == 1
                           : SSL_CTX_load_verify_locations(
                                 stream->context, stream->options.ca_file.c_str(), nullptr) == 1;
  if (!trusted) {
    set_last_error("the trusted authorities cannot be read: " + openssl_errors());
    stream->error = NetError::kTls;
    return false;
  }
  stream->ssl = SSL_new(stream->context);
  if (stream->ssl == nullptr) return false;
  // Partial writes let SSL_write report progress after one record, so the caller can pump messages
  // in between. The moving buffer mode allows a repeated write from another address, but the bytes
  // must be the same.
  SSL_set_mode(stream->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_set_fd(stream->ssl, stream->fd);
  const std::string host = bare_host(name);
  X509_VERIFY_PARAM* param = SSL_get0_param(stream->ssl);
  // An address is matched against the certificate's IP entries and sent without SNI, which carries
  // host names only; a name gets both SNI and a host check.
  if (is_ip_literal(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    SSL_set_tlsext_host_name(stream->ssl, host.c_str());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  }
  // The handshake has a full connect timeout of its own, so connecting with TLS can take about
  // twice connect_timeout_ms.
  const long deadline = stream_now_ms() + stream->options.connect_timeout_ms;
  for (;;) {
    HoldSigpipe hold;
    const int done = SSL_connect(stream->ssl);
    if (done == 1) return true;
    const int why = SSL_get_error(stream->ssl, done);
    const long left = deadline - stream_now_ms();
    // The handshake may need either direction at any step, so the wait follows what OpenSSL asks
    // for and not a fixed event.
    if ((why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) && left > 0) {
      stream_wait_for(stream->fd, why == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT,
                      static_cast<int>(left));
      continue;
    }
    // The certificate verdict is looked at first, as it explains the failure better than the
    // general TLS error that goes with it.
    const long verified = SSL_get_verify_result(stream->ssl);
    if (verified != X509_V_OK) {
      stream->error = NetError::kCertificate;
      set_last_error(std::string("the certificate was refused: ") +
                     X509_verify_cert_error_string(verified));
    } else {
      stream->error = left > 0 ? NetError::kTls : NetError::kTimeout;
      set_last_error("the TLS handshake failed: " + openssl_errors());
    }
    return false;
  }
}

}  // namespace

// Tries the addresses in the order the resolver gives them and keeps the first that connects. On
// failure it returns null with nothing left to release.
NetStream* Net_Connect(const std::string& host, int port, const NetOptions& options,
                       NetError* error) {
  *error = NetError::kNone;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const std::string name = bare_host(host);
  if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    set_last_error("the host " + name + " is unknown");
    *error = NetError::kLookup;
    return nullptr;
  }
  // Set after the lookup, so the time spent resolving the name does not count against the limit.
  const long deadline = stream_now_ms() + options.connect_timeout_ms;
  int fd = -1;
  int problem = 0;
  for (const addrinfo* address = found; address != nullptr && fd < 0; address = address->ai_next) {
    fd = connect_one(address, deadline);
    // Each failure overwrites the one before, so the reported reason is that of the last address
    // tried.
    if (fd < 0) problem = errno;
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    *error = problem == ETIMEDOUT ? NetError::kTimeout : NetError::kConnect;
    set_last_error("no connection to " + name + ":" + service + ": " + std::strerror(problem));
    return nullptr;
  }
  // Sends small writes such as single commands at once, without holding them back to be merged.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  NetStream* stream = Net_Adopt(fd, options);
  // A verify_name lets the caller connect by address and still check the certificate against the
  // server's name.
  if (options.tls &&
      !Net_StartTls(stream, options.verify_name.empty() ? host : options.verify_name, error)) {
    Net_Close(stream);
    return nullptr;
  }
  return stream;
}

// Ownership of fd passes to the stream, so the caller must not close it afterwards.
NetStream* Net_Adopt(int fd, const NetOptions& options) {
  set_non_blocking(fd);
  auto* stream = new NetStream;
  stream->fd = fd;
  stream->options = options;
  return stream;
}

bool Net_StartTls(NetStream* stream, const std::string& name, NetError* error) {
  // Refuses a missing stream and one that has an SSL object already; *error is not written in that
  // case.
  if (stream == nullptr || stream->ssl != nullptr) return false;
  if (!handshake(stream, name)) {
    if (stream->error == NetError::kNone) stream->error = NetError::kTls;
    *error = stream->error;
    return false;
  }
  stream->error = NetError::kNone;
  return true;
}

bool Net_IsTls(const NetStream* stream) { return stream != nullptr && stream->ssl != nullptr; }

// A positive result is the number of bytes taken, possibly fewer than asked; 0 means try again
// later and -1 is final. Nothing is waited for here, so callers pace themselves with
// Net_WaitWritable.
long Net_Send(NetStream* stream, const void* data, std::size_t length) {
  if (stream == nullptr || stream->fd < 0) return -1;
  if (length == 0) return 0;
  if (stream->ssl != nullptr) {
    HoldSigpipe hold;
    const int sent =
        SSL_write(stream->ssl, data, static_cast<int>(std::min<std::size_t>(length, 1 << 30)));
    if (sent > 0) return sent;
    const int why = SSL_get_error(stream->ssl, sent);
    if (why == SSL_ERROR_WANT_WRITE || why == SSL_ERROR_WANT_READ) return 0;
    stream->error = NetError::kIo;
    return -1;
  }
  // MSG_NOSIGNAL does for a plain socket what HoldSigpipe does for TLS.
  const ssize_t sent = ::send(stream->fd, data, length, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<long>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  stream->error = NetError::kIo;
  return -1;
}

bool Net_WaitWritable(NetStream* stream, int wait_ms) {
  return stream != nullptr && stream->fd >= 0 && stream_wait_for(stream->fd, POLLOUT, wait_ms);
}

long Net_Receive(NetStream* stream, void* buffer, std::size_t size) {
  if (stream == nullptr || stream->fd < 0) return -1;
  // The limit applies to a single call, not to a whole reply. Reading is tried before the clock is
  // checked, so data that has already arrived is returned even with no time left.
  const long deadline = stream_now_ms() + stream->options.receive_timeout_ms;
  for (;;) {
    short want = POLLIN;
    if (stream->ssl != nullptr) {
      HoldSigpipe hold;
      const int got =
          SSL_read(stream->ssl, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
      if (got > 0) return got;
      const int why = SSL_get_error(stream->ssl, got);
      // The peer ended its TLS session properly, the counterpart of recv returning 0.
      if (why == SSL_ERROR_ZERO_RETURN) {
        stream->error = NetError::kClosed;
        return 0;
      }
      if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE) {
        // A peer that just closes its socket without the TLS goodbye.
        stream->error =
            why == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 ? NetError::kClosed : NetError::kIo;
        // Emptied so that an old entry cannot spoil the judgement of the next TLS call on this
        // thread.
        ERR_clear_error();
        return stream->error == NetError::kClosed ? 0 : -1;
      }
      // TLS may have to write before it can read on; waiting for input here could then last until
      // the timeout.
      if (why == SSL_ERROR_WANT_WRITE) want = POLLOUT;
    } else {
      const ssize_t got = ::recv(stream->fd, buffer, size, 0);
      if (got > 0) return static_cast<long>(got);
      if (got == 0) {
        stream->error = NetError::kClosed;
        return 0;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        stream->error = NetError::kIo;
        return -1;
      }
    }
    const long left = deadline - stream_now_ms();
    if (left <= 0 || !stream_wait_for(stream->fd, want, static_cast<int>(left))) {
      // The clock decides, not the wait's result: when a wait ends a little early, the loop tries
      // again.
      if (deadline - stream_now_ms() > 0) continue;
      stream->error = NetError::kTimeout;
      return -1;
    }
  }
}

NetError Net_StreamError(const NetStream* stream) {
  return stream != nullptr ? stream->error : NetError::kIo;
}

// The descriptor stays with the stream; it is meant for address queries, not for closing.
int Net_Socket(const NetStream* stream) { return stream != nullptr ? stream->fd : -1; }

void Net_Close(NetStream* stream) {
  if (stream == nullptr) return;
  if (stream->ssl != nullptr) {
    HoldSigpipe hold;
    // Sends the TLS goodbye without waiting for the peer's. It must come before the socket's
    // sending side is shut down below.
    SSL_shutdown(stream->ssl);
    // The socket stays open, as SSL_set_fd does not hand it over, so the drain below can still use
    // it.
    SSL_free(stream->ssl);
  }
  if (stream->context != nullptr) SSL_CTX_free(stream->context);
  if (stream->fd >= 0) {
    // A socket closed with unread bytes (a TLS session ticket the peer sent) is reset, and a reset
    // makes the peer's system drop what it has not read yet: the end of an upload. So the end
    // is said first and what still comes is read away until the peer closes, for a short time.
    ::shutdown(stream->fd, SHUT_WR);
    const long deadline = stream_now_ms() + kCloseDrainMs;
    char sink[4096];
    // The limit covers the whole drain, not each read: a peer that keeps sending is cut off after
    // kCloseDrainMs, and a silent one delays the close by as much.
    for (long left = kCloseDrainMs; left > 0; left = deadline - stream_now_ms()) {
      if (!stream_wait_for(stream->fd, POLLIN, static_cast<int>(left))) break;
      const ssize_t got = ::recv(stream->fd, sink, sizeof sink, 0);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    ::close(stream->fd);
  }
  delete stream;
}

// The pointer is valid only until the next failure text is set on the same thread; a caller that
// needs it longer must copy it.
const char* Net_LastErrorText() { return last_error_text.c_str(); }

bool Net_IsLoopbackHost(const std::string& host) {
  const std::string name = bare_host(host);
  // No lookup is made and the comparison is exact, so any other name counts as remote even if it
  // resolves to this machine.
  if (name == "localhost") return true;
  in_addr four{};
  if (::inet_pton(AF_INET, name.c_str(), &four) == 1) {
    // The entire 127 block is loopback: in host order the top byte of 0x7F000001 is 0x7F, which is
    // 127.
    return (ntohl(four.s_addr) >> 24) == 127;
  }
  in6_addr six{};
  return ::inet_pton(AF_INET6, name.c_str(), &six) == 1 && IN6_IS_ADDR_LOOPBACK(&six);
}
