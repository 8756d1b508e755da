/*
 * Looks up a companion program by name and runs it as a child process under a time limit.
 * find_program tries the executable's own folder first, then the PATH entries in order;
 * run_program_and_wait spawns a given path with the current environment and polls until the child
 * ends or the deadline passes.
 */
#include "platform/win/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/win/folders.h"

extern char** environ;

namespace {

bool is_program(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Monotonic, so setting the system clock during a wait neither shortens nor stretches the timeout.
long now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

std::string find_program(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  const std::string exe = executable_path();
  const std::size_t slash = exe.rfind('/');
  if (slash != std::string::npos && is_program(exe.substr(0, slash + 1) + name)) {
    return exe.substr(0, slash + 1) + name;
  }
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "";
  std::size_t start = 0;
  // For "/a:/b" (size 5) the first pass takes "/a" and sets start to 3; the second takes "/b" and
  // sets it to 6, which ends the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = list.substr(start, end - start);
    start = end + 1;
    // Only absolute folders: a relative entry would depend on where the program was started.
    if (!folder.empty() && folder.front() == '/' && is_program(folder + "/" + name)) {
      return folder + "/" + name;
    }
  }
  return "";
}

int run_program_and_wait(const std::string& path, const std::vector<std::string>& args,
                         int timeout_ms) {
  std::vector<std::string> copy = args;
  if (copy.empty()) copy.push_back(path);
  std::vector<char*> argv;
  // argv points into the strings of `copy`, so `copy` must stay unchanged until the spawn.
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  const long deadline = now_ms() + timeout_ms;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    // Tested after waitpid, so even a timeout of 0 polls once. The blocking wait after the kill
    // reaps the child, leaving no zombie.
    if (now_ms() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -2;
    }
    ::usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
