// A virtual X server (Xvfb) started for one test, and the other X clients a test runs beside the
// program: started with an argument vector, waited for with a limit, killed when they overstay.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace virtual_x {

using Clock = std::chrono::steady_clock;

// The program's path in the usual folders, or empty when it is not installed.
inline std::string on_path(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return std::string();
}

// Starts argv[0] with the process's environment; stdin_path, when given, is its standard input.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& stdin_path = "") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdin_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  }
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed != 0 ? -1 : pid;
}

// Whether the process ended with status 0 within the limit; it is killed when it did not end.
inline bool wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return false;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// The server, on a display number it chooses itself; `name` stays empty when it did not start.
struct Server {
  pid_t pid = -1;
  std::string name;
  bool Start() {
    const std::string xvfb = on_path("Xvfb");
    int ready[2];
    if (xvfb.empty() || pipe(ready) != 0) return false;
    pid = spawn({xvfb, "-displayfd", std::to_string(ready[1]), "-screen", "0", "800x600x24",
                 "-nolisten", "tcp"});
    close(ready[1]);
    std::string number;
    const auto started_by = Clock::now() + std::chrono::seconds(15);
    while (pid > 0 && Clock::now() < started_by && number.find('\n') == std::string::npos) {
      pollfd fd{ready[0], POLLIN, 0};
      char buffer[16];
      if (::poll(&fd, 1, 100) <= 0) continue;
      const ssize_t n = read(ready[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) return false;
    name = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  ~Server() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    wait_exit(pid, std::chrono::seconds(5));
  }
};

}  // namespace virtual_x
