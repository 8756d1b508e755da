/*
 * Starts a companion program and exchanges text lines with it over a socket pair.
 * CompanionChannel_Start makes the pair, gives one end to the child and keeps the other,
 * non-blocking, for CompanionChannel_Read and CompanionChannel_Send. When either of these returns
 * false the channel is not closed; that is left to the caller. An fd of -1 marks a closed channel
 * and a pid of 0 one without a process to collect.
 */
#include "wrapper/companion_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void set_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

bool CompanionChannel_Pair(CompanionChannel* channel, int* peer) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  // Only this program's end is changed; the peer keeps blocking calls. The caller owns the peer
  // and has to close it.
  set_non_blocking(fds[0]);
  channel->fd = fds[0];
  channel->pid = 0;
  channel->pending.clear();
  *peer = fds[1];
  return true;
}

bool CompanionChannel_Start(const std::string& path, const std::vector<std::string>& args,
                            CompanionChannel* channel) {
  int peer = -1;
  if (!CompanionChannel_Pair(channel, &peer)) return false;
  std::vector<std::string> copy = args;
  // Without this the channel switch would become argv[0] and the child would not see it as an
  // argument.
  if (copy.empty()) copy.push_back(path);
  copy.push_back("--channel=" + std::to_string(kChannelChildFd));
  // The pointers lead into the strings of copy, so they are taken only after its last push_back,
  // which could move them.
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child's end becomes its descriptor 3 (a duplicate keeps no close-on-exec flag); every
  // other descriptor of this program is closed on exec.
  ::posix_spawn_file_actions_adddup2(&actions, peer, kChannelChildFd);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t usual;
  sigemptyset(&usual);
  // An ignored signal stays ignored across exec; this gives the child the default SIGPIPE
  // behaviour whatever this program has set.
  sigaddset(&usual, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attributes, &usual);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(peer);
  // The peer is closed in both cases: a copy left open here would keep recv from reporting the end
  // of the child.
  if (error != 0) {
    CompanionChannel_Close(channel);
    return false;
  }
  channel->pid = pid;
  return true;
}

bool CompanionChannel_Read(CompanionChannel* channel, std::vector<std::string>* lines) {
  if (channel->fd < 0) return false;
  char buffer[1024];
  for (;;) {
    const ssize_t got = ::recv(channel->fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      channel->pending.append(buffer, static_cast<std::size_t>(got));
      std::size_t end;
      // "a\r\nb" delivers "a" and leaves "b" pending for the next read. Lines delivered before a
      // false return stay in the caller's list.
      while ((end = channel->pending.find('\n')) != std::string::npos) {
        if (end > kChannelLineMax) return false;
        std::string line = channel->pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
        channel->pending.erase(0, end + 1);
      }
      // Limits the unfinished rest too, so a companion that sends no newline cannot make pending
      // grow without end.
      if (channel->pending.size() > kChannelLineMax) return false;
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    // Nothing more to read for now is the normal way out and counts as success.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool CompanionChannel_Send(CompanionChannel* channel, const std::string& line) {
  if (channel->fd < 0 || line.size() > kChannelLineMax) return false;
  const std::string data = line + "\n";
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A call may take
    // only part of the data, so a false result can leave a cut line on the channel.
    const ssize_t n = ::send(channel->fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A companion that does not read for a second is not waited for longer.
      pollfd p{channel->fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) > 0) continue;
    }
    return false;
  }
  return true;
}

void CompanionChannel_Close(CompanionChannel* channel) {
  if (channel->fd >= 0) ::close(channel->fd);
  // A companion that already ended is collected; one still running ends on its own once it sees
  // the channel closed.
  if (channel->pid > 0) {
    int status = 0;
    // Zero means still running: the pid is kept, and a later close can try again to collect it.
    if (::waitpid(channel->pid, &status, WNOHANG) != 0) channel->pid = 0;
  }
  channel->fd = -1;
  channel->pending.clear();
}
