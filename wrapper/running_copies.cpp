#include "wrapper/running_copies.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/win/files.h"
#include "platform/win/folders.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kSlots = 2;
constexpr unsigned kStringSlotName[kSlots] = {91019, 91020};
constexpr const char* kDefaultSlotName[kSlots] = {"gvx-copy-1", "gvx-copy-2"};
constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "ok\n";
// The open-file request is answered with the path and a NUL byte (a path may hold a line end).
constexpr char kFileRequest[] = "file\n";
constexpr char kHandOffRequest[] = "handoff\n";
constexpr std::size_t kMaxAnswerPath = 4096;
// How long a connected client may take to send its request before it is dropped.
constexpr int kRequestWaitMs = 200;
// Requests answered in one call, so that a flood cannot hold the user-interface thread.
constexpr int kMaxRequestsPerCall = 8;

struct HeldSlot {
  int lock_fd = -1;
  int listen_fd = -1;
  std::string socket_path;
} held;

ShowRequestHandler show_handler = nullptr;
OpenFileSource open_file_source = nullptr;
HandOffHandler hand_off_handler = nullptr;

// Whether the process at the other end of a local connection runs as this user. The folder of
// the sockets is the user's own, but a process with more rights can still reach it.
bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

long now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The slot's name from the string library; a text that is no plain file name gives the default.
std::string slot_name(int slot) {
  std::string name = String_Load(kStringSlotName[slot]);
  bool plain = !name.empty() && name.size() <= 64 && name.front() != '.';
  for (char c : name) {
    plain =
        plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
  }
  return plain ? name : kDefaultSlotName[slot];
}

std::string slot_path(const std::string& folder, int slot, const char* suffix) {
  return folder + "/" + slot_name(slot) + suffix;
}

// Locks the slot's file: its descriptor, or −1 when another copy holds it or it cannot be opened.
int lock_slot(const std::string& folder, int slot, bool* busy) {
  const std::string path = slot_path(folder, slot, ".lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  *busy = false;
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  return fd;
}

bool socket_address(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Listens on the slot's socket. The slot's lock is held, so a socket file already there is a
// leftover of a copy that ended without removing it.
int listen_on(const std::string& path) {
  sockaddr_un address;
  if (!socket_address(path, &address)) return -1;
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, kMaxRequestsPerCall) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until a line ends, the text is as long as the buffer, or the time is up.
std::string read_line(int fd, int timeout_ms) {
  std::string text;
  const long deadline = now_ms() + timeout_ms;
  char buffer[16];
  while (text.size() < sizeof buffer && text.find('\n') == std::string::npos) {
    const long left = deadline - now_ms();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer - text.size());
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void send_text(int fd, const char* text) {
  (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
}

// Reads a NUL-ended answer of at most kMaxAnswerPath bytes until the deadline; empty when it
// did not come whole.
std::string read_path(int fd, long deadline) {
  std::string text;
  char buffer[256];
  while (text.size() <= kMaxAnswerPath) {
    const std::size_t end = text.find('\0');
    if (end != std::string::npos) return text.substr(0, end);
    const long left = deadline - now_ms();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return std::string();
}

// Connects to the copy listening on path; -1 when none does.
int connect_to(const std::string& path) {
  sockaddr_un address;
  if (!socket_address(path, &address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Asks the copy listening on path; true when it answered in time.
bool ask_to_show(const std::string& path, long deadline) {
  const int fd = connect_to(path);
  if (fd < 0) return false;
  send_text(fd, kShowRequest);
  const long left = deadline - now_ms();
  const bool shown = left > 0 && read_line(fd, static_cast<int>(left)) == kShowAnswer;
  ::close(fd);
  return shown;
}

}  // namespace

std::string RunningCopies_Folder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/genvora";
  } else {
    char temp[kMaxPath];
    if (GetTempPath(sizeof temp, temp) == 0) return "";
    folder = std::string(temp) + "genvora-" + std::to_string(::geteuid());
  }
  return make_private_folder(folder) ? folder : "";
}

int wCreateMutex() {
  if (held.lock_fd >= 0) return wCheckNumGvxRunning() - 1;
  const std::string folder = RunningCopies_Folder();
  if (folder.empty()) return 0;
  int fds[kSlots];
  int others = 0;
  for (int slot = 0; slot < kSlots; ++slot) {
    bool busy = false;
    fds[slot] = lock_slot(folder, slot, &busy);
    others += busy;
  }
  // The first free slot is kept; a second one taken only to count is given back.
  int kept = -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (fds[slot] < 0) continue;
    if (kept < 0) {
      kept = slot;
    } else {
      ::close(fds[slot]);
    }
  }
  if (kept >= 0) {
    held.lock_fd = fds[kept];
    held.socket_path = slot_path(folder, kept, ".sock");
    held.listen_fd = listen_on(held.socket_path);
  }
  return others;
}

int wCheckNumGvxRunning() {
  const std::string folder = RunningCopies_Folder();
  if (folder.empty()) return held.lock_fd >= 0 ? 1 : 0;
  int count = 0;
  for (int slot = 0; slot < kSlots; ++slot) {
    bool busy = false;
    const int fd = lock_slot(folder, slot, &busy);
    if (fd >= 0) ::close(fd);
    count += busy;
  }
  return count;
}

ShowRequestHandler RunningCopies_SetShowHandler(ShowRequestHandler handler) {
  show_handler = handler;
  return handler;
}

int RunningCopies_ListenHandle() { return held.listen_fd; }

int RunningCopies_ServeRequests() {
  if (held.listen_fd < 0) return 0;
  int answered = 0;
  for (int i = 0; i < kMaxRequestsPerCall; ++i) {
    const int fd = ::accept4(held.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    const std::string request = read_line(fd, kRequestWaitMs);
    if (request == kShowRequest) {
      if (show_handler != nullptr) show_handler();
      send_text(fd, kShowAnswer);
      ++answered;
    } else if (request == kFileRequest) {
      std::string path = open_file_source != nullptr ? open_file_source() : std::string();
      if (path.size() > kMaxAnswerPath || path.find('\0') != std::string::npos) path.clear();
      (void)::send(fd, path.c_str(), path.size() + 1, MSG_NOSIGNAL);
    } else if (request == kHandOffRequest && hand_off_handler != nullptr && peer_is_this_user(fd)) {
      send_text(fd, kShowAnswer);
      hand_off_handler(fd);
      continue;
    }
    ::close(fd);
  }
  return answered;
}

bool RunningCopies_ShowRunningCopy(int timeout_ms) {
  const std::string folder = RunningCopies_Folder();
  if (folder.empty()) return false;
  const long deadline = now_ms() + timeout_ms;
  for (int slot = 0; slot < kSlots; ++slot) {
    const std::string path = slot_path(folder, slot, ".sock");
    if (path != held.socket_path && ask_to_show(path, deadline)) return true;
  }
  return false;
}

void RunningCopies_SetOpenFileSource(OpenFileSource source) { open_file_source = source; }

std::string RunningCopies_OtherCopyFile(int timeout_ms) {
  const std::string folder = RunningCopies_Folder();
  if (folder.empty()) return std::string();
  const long deadline = now_ms() + timeout_ms;
  for (int slot = 0; slot < kSlots; ++slot) {
    const std::string path = slot_path(folder, slot, ".sock");
    if (path == held.socket_path) continue;
    const int fd = connect_to(path);
    if (fd < 0) continue;
    send_text(fd, kFileRequest);
    const std::string answer = read_path(fd, deadline);
    ::close(fd);
    return answer;
  }
  return std::string();
}

void RunningCopies_SetHandOffHandler(HandOffHandler handler) { hand_off_handler = handler; }

int RunningCopies_ConnectHandOff(int timeout_ms) {
  const std::string folder = RunningCopies_Folder();
  if (folder.empty()) return -1;
  const long deadline = now_ms() + timeout_ms;
  for (int slot = 0; slot < kSlots; ++slot) {
    const std::string path = slot_path(folder, slot, ".sock");
    if (path == held.socket_path) continue;
    const int fd = connect_to(path);
    if (fd < 0) continue;
    send_text(fd, kHandOffRequest);
    // The answer is read a byte at a time: what follows it is the channel's.
    std::string answer;
    while (answer.size() < 3 && answer.find('\n') == std::string::npos && now_ms() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max(1L, deadline - now_ms()))) <= 0) break;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      answer += c;
    }
    if (answer == kShowAnswer) return fd;
    ::close(fd);
  }
  return -1;
}

void running_copies_release() {
  if (held.listen_fd >= 0) {
    ::close(held.listen_fd);
    ::unlink(held.socket_path.c_str());
  }
  if (held.lock_fd >= 0) ::close(held.lock_fd);
  held = HeldSlot{};
}
