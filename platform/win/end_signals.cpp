#include "platform/win/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int read_end = -1;
// Written by the handler, which may run between any two instructions of the program.
volatile sig_atomic_t write_end = -1;
volatile sig_atomic_t unread = 0;

// Async-signal-safe: write, signal and raise only, and errno as it was.
void on_signal(int number) {
  const int saved = errno;
  if (unread != 0) {
    // The first request was never taken: the loop is not running. End the default way.
    ::signal(number, SIG_DFL);
    ::raise(number);
  } else {
    unread = 1;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (write_end >= 0) (void)!::write(write_end, &byte, 1);
  }
  errno = saved;
}

}  // namespace

int EndSignals_Install() {
  if (read_end >= 0) return read_end;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  read_end = fds[0];
  write_end = fds[1];
  unread = 0;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
  return read_end;
}

int EndSignals_Take() {
  if (read_end < 0) return 0;
  unsigned char byte = 0;
  if (::read(read_end, &byte, 1) != 1) return 0;
  unread = 0;
  return byte;
}

void EndSignals_Uninstall() {
  if (read_end < 0) return;
  for (int number : kSignals) ::signal(number, SIG_DFL);
  const int fd = write_end;
  write_end = -1;
  ::close(fd);
  ::close(read_end);
  read_end = -1;
  unread = 0;
}
