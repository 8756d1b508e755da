// The program's one socket layer: TCP streams to a host and port, with TLS beneath when asked.
//
// Connect looks the host up (getaddrinfo, every address in turn), connects within a time limit
// and, for TLS, checks the peer's certificate chain against the system's CA store (or against
// one CA file, for a private or test authority) and the certificate's name against the host
// (a name or an IP address). A certificate that fails any check (expired, unknown authority,
// self-signed, another name) fails the connection: there is no way to go on regardless.
//
// Sockets are non-blocking: Net_Send takes what the socket takes now (0 when it takes nothing
// yet) so that a caller can keep its windows alive between sends; Net_Receive waits at most the
// receive time limit. Nothing here writes a byte that passes through it to any log.
#pragma once

#include <cstddef>
#include <string>

struct NetStream;

enum class NetError {
  kNone,
  kLookup,       // the host name is unknown
  kConnect,      // no address took the connection
  kTimeout,      // the time limit passed
  kTls,          // the TLS handshake failed
  kCertificate,  // the peer's certificate did not pass the checks
  kClosed,       // the peer closed the connection
  kIo,           // a send or receive failed
};

struct NetOptions {
  bool tls = false;
  // Empty: the system's CA store. Else the one file of trusted authorities (PEM).
  std::string ca_file;
  // The name the certificate must carry; empty: the host connected to.
  std::string verify_name;
  int connect_timeout_ms = 30000;
  int receive_timeout_ms = 30000;
};

// A connected stream, or null with *error set (and Net_LastErrorText telling more).
NetStream* Net_Connect(const std::string& host, int port, const NetOptions& options,
                       NetError* error);
// Takes over a connected socket (an accepted data connection); plain until Net_StartTls.
NetStream* Net_Adopt(int fd, const NetOptions& options);
// Starts TLS as a client on a plain stream (an FTP control connection after AUTH TLS, or its
// data connection), checking the certificate against name as Net_Connect does.
bool Net_StartTls(NetStream* stream, const std::string& name, NetError* error);
bool Net_IsTls(const NetStream* stream);

// Bytes taken (> 0), 0 when the socket takes nothing at the moment, -1 on failure.
long Net_Send(NetStream* stream, const void* data, std::size_t length);
// Waits at most wait_ms for the stream to take more; false when the wait ended without room.
bool Net_WaitWritable(NetStream* stream, int wait_ms);
// Bytes read (> 0), 0 when the peer closed, -1 on failure or when the receive time limit
// passed (Net_StreamError tells which).
long Net_Receive(NetStream* stream, void* buffer, std::size_t size);
NetError Net_StreamError(const NetStream* stream);
// The socket (for local and peer addresses); -1 when none.
int Net_Socket(const NetStream* stream);
void Net_Close(NetStream* stream);

// Why the last failed connect or handshake of this thread failed, in words for a log.
const char* Net_LastErrorText();

// Whether the address text is a loopback address (127.0.0.0/8, ::1) or "localhost".
bool Net_IsLoopbackHost(const std::string& host);
