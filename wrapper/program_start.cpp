#include "wrapper/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

// Programs seen running at the end of their watch. Each is collected once it ends, so that no
// ended program lingers and no number is signalled after the system gave it to another process.
std::vector<pid_t> watched;

// Collects the watched programs that ended.
void collect_ended() {
  std::erase_if(watched, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

long now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

ProgramStart start_program(const std::string& path, const std::vector<std::string>& args,
                           int watch_ms) {
  collect_ended();
  ProgramStart result;
  std::vector<std::string> copy = args;
  if (copy.empty()) copy.push_back(path);
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t usual;
  sigemptyset(&none);
  sigemptyset(&usual);
  sigaddset(&usual, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &usual);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  result.error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (result.error != 0) return result;

  const long deadline = now_ms() + watch_ms;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      result.outcome = ok ? ProgramStart::kDone : ProgramStart::kFailed;
      return result;
    }
    if (done < 0 || now_ms() >= deadline) break;
    ::usleep(5000);
  }
  result.outcome = ProgramStart::kRunning;
  result.pid = pid;
  watched.push_back(pid);
  return result;
}

bool program_still_running(int pid) {
  collect_ended();
  return pid > 0 && std::find(watched.begin(), watched.end(), pid) != watched.end();
}

void program_ask_to_end(int pid) {
  // Only a program not yet collected: its number cannot have passed to another process.
  if (program_still_running(pid)) ::kill(pid, SIGTERM);
}
