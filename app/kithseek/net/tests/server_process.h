// The local search server as a child process on 127.0.0.1 at a free port, for the length of one
// test: started with its arguments, its ports read from the line it prints, ended by its id.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

class KsServerProcess {
 public:
  explicit KsServerProcess(std::vector<std::string> args = {}) {
    std::vector<std::string> all = {GVX_KITHSEEK_SERVER, "--listen", "127.0.0.1:0", "--seconds",
                                    "120"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::FILE* from = ::fdopen(out[0], "r");
    char line[128] = {};
    if (from != nullptr && std::fgets(line, sizeof line, from) != nullptr) {
      char address[64] = {};
      if (std::sscanf(line, "listening %63s %d %d", address, &port_, &second_port_) != 3) {
        port_ = 0;
      }
    }
    if (from != nullptr) std::fclose(from);
  }
  ~KsServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  KsServerProcess(const KsServerProcess&) = delete;
  KsServerProcess& operator=(const KsServerProcess&) = delete;

  int port() const { return port_; }
  int second_port() const { return second_port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int second_port_ = 0;
};

// Runs a program by argument vector to its end: its exit status, or -1.
inline int KsRun(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Open descriptors of this process: a failure path that leaks a socket shows here.
inline int KsOpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// A port of 127.0.0.1 on which nothing listens: bound for a moment, then closed.
inline int KsUnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  ::close(fd);
  return ntohs(at.sin_port);
}
