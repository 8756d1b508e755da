// A virtual X server (Xvfb) started for one test, and the other X clients a test runs beside the
// program: started with an argument vector, waited for with a limit, killed when they overstay;
// and the reader of the screen dumps (xwd) the tests probe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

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
  bool Start(const char* screen = "800x600x24") {
    const std::string xvfb = on_path("Xvfb");
    int ready[2];
    if (xvfb.empty() || pipe(ready) != 0) return false;
    pid = spawn({xvfb, "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten",
                 "tcp"});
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

// The pixels of an X window dump (xwd) of 32 bits a pixel, as COLORREF values.
struct XwdDump {
  int width = 0, height = 0, stride = 0;
  bool lsb = true;
  std::vector<unsigned char> data;
  std::size_t start = 0;
  bool Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The dump's header words are big-endian whatever the machine.
    auto be = [&](std::size_t at) {
      return std::uint32_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    };
    if (data.size() < 100 || be(44) != 32) return false;
    width = int(be(16));
    height = int(be(20));
    lsb = be(28) == 0;
    stride = int(be(48));
    start = be(0) + std::size_t(be(76)) * 12;
    return start + std::size_t(stride) * height <= data.size();
  }
  COLORREF At(int x, int y) const {
    const unsigned char* p = data.data() + start + std::size_t(y) * stride + std::size_t(x) * 4;
    return lsb ? RGB(p[2], p[1], p[0]) : RGB(p[1], p[2], p[3]);
  }
  // The pixels of the colour inside the rectangle, cut to the screen.
  int Count(const RECT& r, COLORREF color) const {
    int n = 0;
    for (int y = std::max(0, int(r.top)); y < std::min(height, int(r.bottom)); ++y) {
      for (int x = std::max(0, int(r.left)); x < std::min(width, int(r.right)); ++x) {
        n += At(x, y) == color ? 1 : 0;
      }
    }
    return n;
  }
};

}  // namespace virtual_x
