/*
 * Gathers the printer names by running lpstat twice, once for the queues and once for the default,
 * and parsing the text it prints. run_and_read does the process work and answers an empty string
 * when the program cannot start. printer_list_from_lpstat takes empty text as well, so without a
 * usable answer the list is still the one PDF entry. A list set for tests comes before all this
 * and is answered without starting a process.
 */
#include "platform/win/common_dialog_printers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/win/child_process.h"
#include "platform/win/gdi_types.h"

extern char** environ;

namespace {

std::optional<PrinterList>& test_list() {
  static std::optional<PrinterList> list;
  return list;
}

// Runs a program (an argument vector, no shell) and answers what it wrote, at most `max` bytes,
// waiting at most `timeout_ms`; empty when it could not run.
std::string run_and_read(const std::string& path, const std::vector<std::string>& args,
                         int timeout_ms, std::size_t max) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or read would never see the end of the output
  // after the child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return {};
  }
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The time left is worked out anew on each round, so the limit covers the whole output and not
    // each read. A timeout, an error or the end of the output leaves the loop with what was read
    // so far.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(
                           n, static_cast<ssize_t>(max - std::min(max, out.size())))));
    if (out.size() >= max) break;
  }
  close(fds[0]);
  int status = 0;
  // The child is reaped on both paths, so no zombie stays. One still running, for instance after a
  // timeout or at the size cap, is killed first so that the second wait ends.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return out;
}

bool usable_name(const std::string& name) {
  // The name needs room for its closing null in DEVMODE: with CCHDEVICENAME at 32, 31 bytes still
  // fit.
  if (name.empty() || name.size() >= static_cast<std::size_t>(CCHDEVICENAME)) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

PrinterList printer_list_from_lpstat(const std::string& destinations,
                                     const std::string& default_line) {
  PrinterList list;
  std::size_t start = 0;
  while (start < destinations.size()) {
    std::size_t end = destinations.find('\n', start);
    if (end == std::string::npos) end = destinations.size();
    std::string name = destinations.substr(start, end - start);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    // A queue that bears the PDF printer's own name is dropped, as the name alone tells printers
    // apart.
    if (usable_name(name) && name != kPdfPrinter &&
        std::find(list.names.begin(), list.names.end(), name) == list.names.end()) {
      list.names.push_back(name);
    }
    start = end + 1;
  }
  list.names.push_back(kPdfPrinter);
  list.default_name = kPdfPrinter;
  const std::string marker = "system default destination: ";
  const std::size_t at = default_line.find(marker);
  if (at != std::string::npos) {
    std::string name = default_line.substr(at + marker.size());
    name = name.substr(0, name.find_first_of("\r\n"));
    // A default that was filtered out above, or never listed, is ignored, so default_name is
    // always one of the names.
    if (std::find(list.names.begin(), list.names.end(), name) != list.names.end()) {
      list.default_name = name;
    }
  }
  return list;
}

PrinterList printer_list() {
  if (test_list()) return *test_list();
  const std::string lpstat = find_program("lpstat");
  if (lpstat.empty()) return printer_list_from_lpstat("", "");
  constexpr int kTimeoutMs = 2000;
  constexpr std::size_t kMaxOutput = 64 * 1024;
  return printer_list_from_lpstat(run_and_read(lpstat, {lpstat, "-e"}, kTimeoutMs, kMaxOutput),
                                  run_and_read(lpstat, {lpstat, "-d"}, kTimeoutMs, kMaxOutput));
}

void printer_list_set_for_tests(const PrinterList* list) {
  if (list != nullptr) {
    test_list() = *list;
  } else {
    test_list().reset();
  }
}
