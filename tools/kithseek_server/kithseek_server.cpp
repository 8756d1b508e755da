// kithseek_server: the local search server, the peer the online search client is tested against
// (README.md). One connection at a time, served to its end; a second listener takes the
// connections that a redirect sends on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/archivedb/archive_db.h"
#include "app/archivedb/adb_query.h"
#include "app/kithseek/ks_cd_hit.h"
#include "app/kithseek/ks_volume_cd.h"
#include "platform/compress/implode.h"
#include "tools/kithseek_server/ks_server_protocol.h"
#include "wrapper/error.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One mode holds for the whole run and is acted on where an answer is made: trickle in send_bytes,
// overlong in send_block, the others in the functions that build the answers or in serve.
enum class Fault {
  kNone,
  kTrickle,
  kStall,
  kCloseMidBlock,
  kOverlong,
  kWrongVolume,  // the first asked volume answered with the entry list of another position
  kShortBulk,    // a bulk detail answer without the last key's pair
};

// Ports run from 0 to 65535. Port 0 lets the kernel choose, and main prints the port that was
// bound. The redirect port counts just when the redirect address is not empty.
struct Options {
  std::string address = "127.0.0.1";
  int port = 8165;
  std::string cd;
  Fault fault = Fault::kNone;
  std::string redirect_address;  // empty: the second listener
  int redirect_port = 0;
  int seconds = 600;
  bool bulk_details = false;
};

// The state shared by all connections. It needs no lock, because take serves a connection to its
// end before main polls again.
struct Server {
  Options options;
  int listener = -1;
  int second = -1;
  int second_port = 0;
  // Stays 0 without a CD. Its top byte decides whether a bulk detail answer carries the plain
  // size.
  std::uint32_t edition = 0;
  std::string index_name;
  std::uint32_t entry_total = 0;
  // The volume entry lists of the CD served, in position order.
  std::vector<Bytes> volumes;
  // Written by answer_redirect and compared by serve_redirected. The flag beside it makes each
  // token good for one connection.
  std::uint8_t token[8] = {};
  bool token_valid = false;
  // The CD folder's index, open while the server runs, for the searches.
  AdbIndex* index = nullptr;
};

// The monotonic clock keeps the deadline in main steady when the system's wall clock is set.
long now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// A client that sends nothing for this long is dropped, so that one stuck test cannot hold the
// server.
constexpr int kIdleSeconds = 60;

// Returns the listening socket, or -1 with nothing left open. The port bound is written on success
// alone. The address must be a dotted IPv4 number, since inet_pton resolves no host names.
int listen_on(const std::string& address, int port, int* bound_port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  // The address structure is used again to read back the real port, which differs from the asked
  // one when that was 0.
  socklen_t size = sizeof at;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  *bound_port = ntohs(at.sin_port);
  return fd;
}

// Loops because send may take just a part of the bytes. False means that the peer has gone, an
// error came or the send timeout set in take ran out.
bool write_all(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    // Without MSG_NOSIGNAL a client that has closed would end the server with SIGPIPE. With it,
    // send fails and just this connection ends.
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Sends an answer as the fault mode has it: whole, or one byte at a time.
bool send_bytes(const Server& server, int fd, const Bytes& bytes) {
  // Trickle sends byte by byte with a pause of 300 microseconds, so 1000 bytes take at least 0.3
  // seconds.
  if (server.options.fault != Fault::kTrickle) return write_all(fd, bytes.data(), bytes.size());
  for (const std::uint8_t b : bytes) {
    if (!write_all(fd, &b, 1)) return false;
    ::usleep(300);
  }
  return true;
}

// False on a close, an error or the receive timeout. Some of the bytes may be used up by then, so
// the stream can't be picked up again at a known place.
bool read_all(int fd, void* dest, std::size_t n) {
  auto* at = static_cast<std::uint8_t*>(dest);
  while (n > 0) {
    const ssize_t got = ::recv(fd, at, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Low byte first: 01 02 00 00 reads as 513. The top byte is widened to unsigned before its shift,
// since 0x80 or more shifted by 24 would not fit an int.
bool read_u32(int fd, std::uint32_t* value) {
  std::uint8_t b[4];
  if (!read_all(fd, b, 4)) return false;
  *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

// The longest block a client may send.
constexpr std::uint32_t kBlockMax = 64u * 1024 * 1024;

// The length is checked before the resize, so a client can't make the server allocate more than
// kBlockMax. After a refused length the block's bytes are still unread, so the caller must end the
// connection. A length of 0 is a valid, empty block.
bool read_block(int fd, Bytes* block) {
  std::uint32_t length = 0;
  if (!read_u32(fd, &length) || length > kBlockMax) return false;
  block->resize(length);
  return length == 0 || read_all(fd, block->data(), length);
}

// Writes the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void put_u32(Bytes* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// No length is sent. The zero byte is the reader's one sign of the end, so the text must not hold
// a zero itself.
void put_text(Bytes* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
  out->push_back(0);
}

// A block answer, as the fault mode has it. False when the connection is to end.
bool send_block(const Server& server, int fd, const Bytes& payload) {
  Bytes out;
  const Fault fault = server.options.fault;
  // Overlong announces 0x40000000 bytes, 1 GiB, while the real payload follows unchanged.
  put_u32(&out,
          fault == Fault::kOverlong ? 0x40000000u : static_cast<std::uint32_t>(payload.size()));
  // The length sent is that of the full payload, but just half follows: 5 bytes announced, 2 sent.
  // The result is false even when the sending worked, so that the caller closes the connection.
  if (fault == Fault::kCloseMidBlock) {
    out.insert(out.end(), payload.begin(), payload.begin() + payload.size() / 2);
    send_bytes(server, fd, out);
    return false;
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return send_bytes(server, fd, out);
}

// Handed to both callbacks as their param. It borrows the two buffers, which must outlive the
// implode call, and keeps the read position between calls.
struct ImplodeState {
  const Bytes* in;
  std::size_t at;
  Bytes* out;
};

Bytes implode_bytes(const Bytes& in) {
  Bytes out;
  ImplodeState state{&in, 0, &out};
  std::vector<char> work(kImplodeWorkSize);
  unsigned type = kImplodeAscii;
  unsigned dict = kImplodeDict4096;
  implode(
      [](char* buf, unsigned* size, void* param) -> unsigned {
        auto* s = static_cast<ImplodeState*>(param);
        // At the end of the input this is 0, and the callback returns 0 for "no more". The test
        // before memcpy keeps an empty vector's possibly null pointer out of it.
        const std::size_t n = std::min<std::size_t>(*size, s->in->size() - s->at);
        if (n > 0) std::memcpy(buf, s->in->data() + s->at, n);
        s->at += n;
        return static_cast<unsigned>(n);
      },
      [](char* buf, unsigned* size, void* param) {
        auto* s = static_cast<ImplodeState*>(param);
        s->out->insert(s->out->end(), buf, buf + *size);
      },
      work.data(), &state, &type, &dict);
  return out;
}

// The delta of name against previous: the common beginning copied, the rest sent as literals.
void put_delta(Bytes* out, const std::string& previous, const std::string& name) {
  // Each step is a byte with a count in the upper six bits and a kind in the lower two: 0 copies
  // from the previous name, 1 copies and ends the name, 2 is followed by literals. "Smithson"
  // after "Smith" becomes 20, 14, "son", 1. "Smith" after "Smithson" becomes the single byte 21.
  std::size_t common = 0;
  while (common < previous.size() && common < name.size() && previous[common] == name[common]) {
    ++common;
  }
  auto op = [](unsigned kind, std::size_t n) { return static_cast<std::uint8_t>((n << 2) | kind); };
  std::size_t left = common;
  const bool all_copied = common == name.size();
  // Six bits hold at most 63, so longer copies are split. When the whole name is copied, the last
  // 63 or fewer are left for the ending step: 100 common characters give a copy of 63, then an
  // ending copy of 37.
  while (left > 63 || (left > 0 && !all_copied)) {
    const std::size_t n = left > 63 ? 63 : left;
    out->push_back(op(0, n));
    left -= n;
  }
  if (all_copied) {
    out->push_back(op(1, left));
    return;
  }
  for (std::size_t at = common; at < name.size(); at += 63) {
    const std::size_t n = std::min<std::size_t>(63, name.size() - at);
    out->push_back(op(2, n));
    out->insert(out->end(), name.begin() + static_cast<long>(at),
                name.begin() + static_cast<long>(at + n));
  }
  // After literals the name still needs an ending step, here one that copies nothing.
  out->push_back(op(1, 0));
}

void put_u16(Bytes* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

bool read_u16(int fd, std::uint16_t* value) {
  std::uint8_t b[2];
  if (!read_all(fd, b, 2)) return false;
  *value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}

// The volume list: head and numbers, then one imploded entry list per asked position.
bool answer_volumes(const Server& server, int fd) {
  Bytes out;
  put_u32(&out, server.edition);
  put_u32(&out, server.entry_total);
  Bytes numbers;
  // Each entry begins with the two-byte position that load_volumes puts there. The volume number
  // follows as decimal text, which atoi reads.
  for (const Bytes& entry : server.volumes) {
    const char* number = reinterpret_cast<const char*>(entry.data() + 2);
    put_u16(&numbers, static_cast<std::uint16_t>(std::atoi(number)));
  }
  // This is the size in bytes, not the count of volumes: three volumes give 6.
  put_u32(&out, static_cast<std::uint32_t>(numbers.size()));
  out.insert(out.end(), numbers.begin(), numbers.end());
  if (!send_bytes(server, fd, out)) return false;
  std::vector<std::uint16_t> asked;
  // Positions count from 1, which leaves 0 free to end the list. The whole list is read before the
  // first block is sent.
  for (std::uint16_t p = 0; read_u16(fd, &p) && p != 0;) asked.push_back(p);
  for (std::size_t k = 0; k < asked.size(); ++k) {
    std::size_t p = asked[k];
    // A position past the last volume ends the connection, though the blocks asked for before it
    // have been sent.
    if (p > server.volumes.size()) return false;
    // Moves to the next position and wraps at the end: of 5 volumes, 2 becomes 3 and 5 becomes 1.
    // With a single volume the position stays 1, so the answer is then the right one.
    if (server.options.fault == Fault::kWrongVolume && k == 0) p = p % server.volumes.size() + 1;
    if (!send_block(server, fd, implode_bytes(server.volumes[p - 1]))) return false;
  }
  return true;
}

// The detail texts of the keys the client sends.
bool answer_details(const Server& server, int fd) {
  std::vector<std::uint32_t> keys;
  // A key of 0 ends the list, so 0 can't be asked for.
  for (std::uint32_t key = 0; read_u32(fd, &key) && key != 0;) keys.push_back(key);
  Bytes pairs;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Keys 7 and 9 give the pair of 7 alone. A single key gives no pair.
    if (server.options.fault == Fault::kShortBulk && k + 1 == keys.size()) break;
    put_text(&pairs, "Given " + std::to_string(keys[k]));
    put_text(&pairs, "Surname " + std::to_string(keys[k]));
  }
  Bytes out;
  if (!server.options.bulk_details) {
    // The first byte tells the client the form: 0 for plain pairs, 1 for one imploded block.
    out.push_back(0);
    out.insert(out.end(), pairs.begin(), pairs.end());
    return send_bytes(server, fd, out);
  }
  out.push_back(1);
  // The size before imploding is sent just for editions with a top byte that is not 0: 0x01000000
  // gets it, 0x00FFFFFF does not. The client must apply the same test, or it takes this number for
  // the block length.
  if ((server.edition >> 24) != 0) put_u32(&out, static_cast<std::uint32_t>(pairs.size()));
  if (!send_bytes(server, fd, out)) return false;
  return send_block(server, fd, implode_bytes(pairs));
}

// Each redirect draws a new token over the old one, so just the latest can be used. The result is
// false on both paths, as the connection ends either way.
bool answer_redirect(Server& server, int fd) {
  if (::getrandom(server.token, sizeof server.token, 0) != sizeof server.token) return false;
  server.token_valid = true;
  in_addr address{};
  const std::string target = server.options.redirect_address.empty()
                                 ? server.options.address
                                 : server.options.redirect_address;
  ::inet_pton(AF_INET, target.c_str(), &address);
  const int port =
      server.options.redirect_address.empty() ? server.second_port : server.options.redirect_port;
  Bytes out(4);
  std::memcpy(out.data(), &address.s_addr, 4);
  out.push_back(static_cast<std::uint8_t>(port & 0xFF));
  out.push_back(static_cast<std::uint8_t>(port >> 8));
  out.insert(out.end(), server.token, server.token + sizeof server.token);
  send_bytes(server, fd, out);
  return false;  // the client goes on at the address named
}

// The search of the individuals the client sends, with the CD search's engine query of each.
bool answer_search(const Server& server, int fd) {
  std::uint32_t count = 0;
  if (!read_u32(fd, &count) || count > kKsSearchBatchMax) return false;
  Bytes out;
  // The last names sent, against which the next deltas are made. They carry over from one
  // individual to the next, so the client must decode the whole answer in order.
  std::string given, surname;
  // Without a CD the field is -1. The individuals are still read, and each is answered with 0
  // hits.
  const int field = server.index != nullptr ? KsCd_NameField(server.index) : -1;
  for (std::uint32_t k = 0; k < count; ++k) {
    std::uint32_t number = 0;
    if (!read_u32(fd, &number)) return false;
    std::string name;
    for (std::uint8_t b = 1; b != 0;) {
      // The longest name taken is 127 characters. A longer one ends the connection.
      if (!read_all(fd, &b, 1) || name.size() > 127) return false;
      if (b != 0) name.push_back(static_cast<char>(b));
    }
    std::uint16_t born = 0, died = 0;
    if (!read_u16(fd, &born) || !read_u16(fd, &died)) return false;
    std::vector<KsCdHit> hits;
    std::int32_t entry = -1;
    // The three steps build on one another and stop at the first failure, which leaves the hit
    // list empty instead of ending the answer.
    if (field >= 0 && AdbIndex_BeginQuery(server.index) == kAdbOk &&
        AdbIndex_RunPersonQuery(server.index, name.c_str(), born, died) == kAdbOk &&
        AdbIndex_RunFieldQuery(server.index, field, &entry) == kAdbOk) {
      int stop = 0;
      // The hit found is the starting point of the next call, with -1 to begin. A negative hit or
      // a failure ends the walk.
      for (std::int32_t hit = -1;;) {
        if (AdbIndex_NextHit(server.index, field, hit, 1, &hit, &stop) != kAdbOk || hit < 0) break;
        KsCdHit h;
        // A hit that can't be read is left out. The hits are gathered before their count is
        // written, so the count matches what follows.
        if (KsCd_ReadHit(server.index, field, hit, &h)) hits.push_back(std::move(h));
      }
    }
    put_u32(&out, number);
    put_u32(&out, static_cast<std::uint32_t>(hits.size()));
    for (const KsCdHit& h : hits) {
      put_u16(&out, static_cast<std::uint16_t>(h.volume));
      // The record is wider than 32 bits and goes out as its low half, then its high half.
      put_u32(&out, static_cast<std::uint32_t>(h.record));
      put_u32(&out, static_cast<std::uint32_t>(h.record >> 32));
      put_delta(&out, given, h.given);
      put_delta(&out, surname, h.surname);
      given = h.given;
      surname = h.surname;
      put_text(&out, h.born);
      out.push_back(h.region);
    }
  }
  if (server.options.fault == Fault::kCloseMidBlock) {
    out.resize(out.size() / 2);
    send_bytes(server, fd, out);
    return false;
  }
  return send_bytes(server, fd, out);
}

// Serves requests until the client closes or a fault ends the connection.
void serve(Server& server, int fd) {
  const Fault fault = server.options.fault;
  // A request is a number, then its own body. Cases that break leave their answer in out for the
  // common send at the end, those that continue have dealt with it themselves, and a return closes
  // the connection.
  for (;;) {
    std::uint32_t request = 0;
    if (!read_u32(fd, &request)) return;
    Bytes in;
    Bytes out;
    switch (request) {
      case kKsReqHello:
        put_u32(&out, server.edition);
        put_text(&out, server.index_name);
        break;
      case kKsReqEcho:
      case kKsReqEchoImploded:
        if (!read_block(fd, &in)) return;
        // Stall tests come after the body has been read, so that the next request starts at the
        // right byte. The connection stays open with no answer.
        if (fault == Fault::kStall) continue;
        if (!send_block(server, fd, request == kKsReqEcho ? in : implode_bytes(in))) return;
        continue;
      case kKsReqText:
        if (!read_block(fd, &in)) return;
        out.assign(in.begin(), in.end());
        // The cut text also lacks its closing zero, so the client sees the close before the end of
        // the text.
        if (fault == Fault::kCloseMidBlock) {
          out.resize(out.size() / 2);
          send_bytes(server, fd, out);
          return;
        }
        out.push_back(0);
        break;
      case kKsReqRedirect:
        if (fault == Fault::kStall) continue;
        answer_redirect(server, fd);
        return;
      case kKsReqBlocks: {
        std::uint32_t count = 0;
        std::uint32_t size = 0;
        if (!read_u32(fd, &count) || !read_u32(fd, &size) || size > kBlockMax) return;
        if (fault == Fault::kStall) continue;
        Bytes block(size);
        for (std::uint32_t i = 0; i < count; ++i) {
          for (std::uint32_t j = 0; j < size; ++j) {
            // A pattern the client can work out for itself: byte 240 of block 2 is (14 + 240) %
            // 251 = 3. Each block starts seven further on in the cycle, so a repeated or misplaced
            // block shows.
            block[j] = static_cast<std::uint8_t>((i * 7 + j) % 251);
          }
          if (!send_block(server, fd, block)) return;
        }
        continue;
      }
      case kKsReqNames: {
        if (!read_block(fd, &in)) return;
        std::vector<std::string> names;
        std::string name;
        // The zero byte completes a name, so two in a row give an empty name and characters after
        // the last zero are not counted.
        for (const std::uint8_t b : in) {
          if (b == 0) {
            names.push_back(name);
            name.clear();
          } else {
            name.push_back(static_cast<char>(b));
          }
        }
        put_u32(&out, static_cast<std::uint32_t>(names.size()));
        std::string previous;
        // The first name is coded against an empty one, each later name against the one before it.
        for (const std::string& n : names) {
          put_delta(&out, previous, n);
          previous = n;
        }
        break;
      }
      case kKsReqCut: {
        std::uint32_t n = 0;
        if (!read_u32(fd, &n)) return;
        const std::string digits = "0123456789";
        put_u32(&out, static_cast<std::uint32_t>(digits.size()));
        out.insert(out.end(), digits.begin(), digits.end());
        put_text(&out, digits);
        // The full answer is 25 bytes: a length of 4, the 10 digits, then the digits again with a
        // zero. With n = 7 the client gets the length and "012", then the close. A larger n than
        // 25 sends the whole.
        out.resize(std::min<std::size_t>(n, out.size()));
        send_bytes(server, fd, out);
        return;
      }
      case kKsReqVolumes:
        if (!answer_volumes(server, fd)) return;
        continue;
      case kKsReqDetails:
        if (!answer_details(server, fd)) return;
        continue;
      case kKsReqSearch:
        if (fault == Fault::kStall) continue;
        if (!answer_search(server, fd)) return;
        continue;
      // The body length of an unknown request can't be known, so the next request could not be
      // found in the stream.
      default:
        return;
    }
    if (fault == Fault::kStall) continue;
    if (!send_bytes(server, fd, out)) return;
  }
}

// A connection to the second listener: served when its first 8 bytes are the token of the last
// redirect.
void serve_redirected(Server& server, int fd) {
  std::uint8_t token[8];
  if (!read_all(fd, token, sizeof token) || !server.token_valid ||
      std::memcmp(token, server.token, sizeof token) != 0) {
    return;
  }
  // Cleared before serving, because a redirect asked for on this connection sets a new token that
  // must stay valid.
  server.token_valid = false;
  Bytes out;
  put_text(&out, "redirected");
  if (send_bytes(server, fd, out)) serve(server, fd);
}

// Owns the accepted socket: the serving functions just return, and it is closed here. Other
// clients wait in the listen queue meanwhile.
void take(Server& server, int listener, bool redirected) {
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  // Small answers, and the single bytes of trickle, leave at once instead of waiting to be joined
  // with later ones.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The limit holds for each wait, not for the connection as a whole. When it runs out, recv or
  // send fails and the connection ends by way of read_all or write_all.
  const timeval idle{kIdleSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
  if (redirected) {
    serve_redirected(server, fd);
  } else {
    serve(server, fd);
  }
  ::close(fd);
}

// Splits at the last colon. The address is written before the port is checked, so on false it may
// have changed; main then exits.
bool split_address(const std::string& text, std::string* address, int* port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  *address = text.substr(0, colon);
  char* end = nullptr;
  const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

// A new mode needs a row here as well as its word in the usage text. An unknown name leaves the
// fault unchanged.
bool parse_fault(const std::string& text, Fault* fault) {
  static const struct {
    const char* name;
    Fault fault;
  } kFaults[] = {{"none", Fault::kNone},           {"trickle", Fault::kTrickle},
                 {"stall", Fault::kStall},         {"close-mid-block", Fault::kCloseMidBlock},
                 {"overlong", Fault::kOverlong},   {"wrong-volume", Fault::kWrongVolume},
                 {"short-bulk", Fault::kShortBulk}};
  for (const auto& f : kFaults) {
    if (text == f.name) {
      *fault = f.fault;
      return true;
    }
  }
  return false;
}

// Returns the exit status 2 for main to pass on, apart from the 1 of a failed start.
int usage() {
  std::fprintf(
      stderr,
      "usage: kithseek_server [--listen ADDRESS:PORT] [--cd FOLDER] [--fault MODE]\n"
      "                       [--redirect-to ADDRESS:PORT] [--seconds N] [--details one|bulk]\n"
      "modes: none trickle stall close-mid-block overlong wrong-volume short-bulk\n");
  return 2;
}

// The volume entry lists of the CD's full-text field: items 38 and 141-159 of each entry.
void load_volumes(Server& server, AdbIndex* index) {
  const int field = KsCd_FieldOfKind(index, kAdbFieldFullText);
  const int names = KsCd_FieldOfKind(index, kAdbFieldIndirect);
  std::uint32_t discs = 1;
  Adb_GetFieldNumber(index, kKsItemDiscCount, &discs);
  const std::int32_t last_name = AdbIndex_LastEntry(index, names);
  // The last entry number times the discs: 1000 names on 3 discs give 3000. A last entry of 0 or
  // below gives 0.
  server.entry_total = last_name > 0 ? static_cast<std::uint32_t>(last_name) * discs : 0;
  HugeBuf text;
  HugeBuf_Init(&text);
  const std::int32_t last = AdbIndex_LastEntry(index, field);
  // Entries count from 0 and positions from 1, hence the e + 1 below. A missing field gives no
  // volumes.
  for (std::int32_t e = 0; field >= 0 && e <= last; ++e) {
    Bytes entry;
    put_u16(&entry, static_cast<std::uint16_t>(e + 1));
    // The loop starts one below the first volume item, and that extra turn reads the volume number
    // instead. So the number comes right after the position, where answer_volumes looks for it.
    for (int item = kKsItemFirstVolumeItem - 1; item <= kKsItemCodes; ++item) {
      KsCd_ReadItem(index, field, e,
                    item == kKsItemFirstVolumeItem - 1 ? kKsItemVolumeNumber : item, &text);
      const auto* bytes = HugeBuf_Ptr(&text, 0);
      entry.insert(entry.end(), bytes, bytes + HugeBuf_Length(&text));
    }
    server.volumes.push_back(std::move(entry));
  }
  HugeBuf_Free(&text);
}

// The served CD's edition (item 111), index name (item 112) and volume entries.
bool load_cd(Server& server) {
  // The error system must be up before the frame below is used.
  if (Error_Initialize() == 0) return false;
  AdbIndex* index = nullptr;
  bool loaded = false;
  ErrorFrame frame;
  // Errors raised inside come back as the code. A failed open returns early without one, so
  // loaded, set last, tells a finished load from that.
  const ErrorCode code = frame.Run([&] {
    if (AdbIndex_Open(&index, server.options.cd.c_str(), nullptr, nullptr) != kAdbOk) return;
    char name[256] = {};
    Adb_GetFieldNumber(index, 111, &server.edition);
    Adb_GetFieldString(index, 112, name, sizeof name);
    server.index_name = name;
    load_volumes(server, index);
    loaded = true;
  });
  // On success the server keeps the index open for answer_search. A half-loaded one is closed
  // here.
  if (code == 0 && loaded) {
    server.index = index;
  } else if (index != nullptr) {
    AdbIndex_Close(&index);
  }
  return code == 0 && loaded;
}

}  // namespace

int main(int argc, char** argv) {
  Server server;
  Options& options = server.options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options come in pairs, so a last word without a value ends in the usage text, whatever it
    // is.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--listen") {
      if (!split_address(value, &options.address, &options.port)) return usage();
    } else if (arg == "--cd") {
      options.cd = value;
    } else if (arg == "--fault") {
      if (!parse_fault(value, &options.fault)) return usage();
    } else if (arg == "--redirect-to") {
      if (!split_address(value, &options.redirect_address, &options.redirect_port)) {
        return usage();
      }
    } else if (arg == "--details") {
      if (value != "one" && value != "bulk") return usage();
      options.bulk_details = value == "bulk";
    } else if (arg == "--seconds") {
      // atoi gives 0 for text that is no number, which the next test refuses.
      options.seconds = std::atoi(value.c_str());
      if (options.seconds <= 0) return usage();
    } else {
      return usage();
    }
  }
  // The server ends with the test that started it.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The CD is loaded before the sockets are opened, so a client that can connect finds the volumes
  // ready.
  if (!options.cd.empty() && !load_cd(server)) {
    std::fprintf(stderr, "kithseek_server: %s is no CD folder\n", options.cd.c_str());
    return 1;
  }
  int port = 0;
  server.listener = listen_on(options.address, options.port, &port);
  server.second = listen_on(options.address, 0, &server.second_port);
  if (server.listener < 0 || server.second < 0) {
    std::fprintf(stderr, "kithseek_server: cannot listen on %s:%d\n", options.address.c_str(),
                 options.port);
    return 1;
  }
  std::printf("listening %s %d %d\n", options.address.c_str(), port, server.second_port);
  // Output to a pipe is buffered, so without the flush a parent waiting for the ports would not
  // see the line.
  std::fflush(stdout);
  const long deadline = now_ms() + options.seconds * 1000L;
  // The time left is checked between connections, so one being served can run past the deadline.
  for (long left = options.seconds * 1000L; left > 0; left = deadline - now_ms()) {
    pollfd entries[2] = {{server.listener, POLLIN, 0}, {server.second, POLLIN, 0}};
    // Waits a second at most, which also keeps the value within an int. A timeout or an
    // interrupted poll just leads to a new look at the clock.
    if (::poll(entries, 2, static_cast<int>(std::min(left, 1000L))) <= 0) continue;
    if ((entries[0].revents & POLLIN) != 0) take(server, server.listener, false);
    if ((entries[1].revents & POLLIN) != 0) take(server, server.second, true);
  }
  return 0;
}
