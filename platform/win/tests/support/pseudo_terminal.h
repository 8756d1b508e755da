// A pseudo-terminal standing in for a serial line: the program opens the device side (`device`)
// as its port, and the test is the equipment at the other end of the cable (`line`). The test
// keeps a device descriptor of its own open, so the line never hangs up while the program opens
// and closes its port, and so that the device's settings can be read back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

class PseudoTerminal {
 public:
  PseudoTerminal() {
    line_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line_ < 0 || grantpt(line_) != 0 || unlockpt(line_) != 0) return;
    const char* name = ptsname(line_);
    if (name == nullptr) return;
    device_ = name;
    kept_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal() {
    if (kept_ >= 0) close(kept_);
    if (line_ >= 0) close(line_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return line_ >= 0 && kept_ >= 0; }
  // The device's path, as a port's setting names it.
  const std::string& device() const { return device_; }
  // The equipment's end.
  int line() const { return line_; }
  // A descriptor of the device side that the test holds (never read from).
  int kept() const { return kept_; }

  // Sends bytes from the equipment and waits (at most 5 s) until the device has them all queued.
  bool Send(const std::string& bytes) {
    if (write(line_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    for (int tries = 0; tries < 500; ++tries) {
      int queued = 0;
      if (ioctl(kept_, FIONREAD, &queued) == 0 && queued >= static_cast<int>(bytes.size())) {
        return true;
      }
      pollfd p{kept_, POLLIN, 0};
      poll(&p, 1, 10);
    }
    return false;
  }
  // What the equipment has received within the wait (ms), as one text.
  std::string Receive(int wait_ms) {
    std::string got;
    pollfd p{line_, POLLIN, 0};
    while (poll(&p, 1, got.empty() ? wait_ms : 20) > 0 && (p.revents & POLLIN) != 0) {
      char buffer[256];
      const ssize_t n = read(line_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int line_ = -1;
  int kept_ = -1;
  std::string device_;
};
