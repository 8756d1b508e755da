// gvxscan, the scanning helper: SANE and its drivers in a process of their own, started by the
// program for one device list ("gvxscan --list") or one page ("gvxscan --acquire DEVICE
// NAME=VALUE..."). The answer goes to descriptor 3 (platform/imaging/scan_wire.h); the standard
// input is the program's cancel. A driver that hangs or crashes takes only this process with it.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/imaging/scan_driver.h"
#include "platform/imaging/scan_wire.h"

namespace {

namespace img = gvx::imaging;

bool write_all(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Every library loaded so far, SANE's drivers among them, stays loaded until the process ends:
// SANE's end unloads its drivers, and a driver's thread that is still ending then would run in
// unmapped code; the leak checker of the sanitized builds also names the driver of a block lost.
void keep_libraries_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
          (void)::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// The answer written as soon as it is known; then the rest of this process (SANE ending, the
// driver parking its device) is bounded by an alarm, whose default action ends the process even
// when a driver's thread left a lock held.
void deliver(const img::ScanAnswer& answer, const img::Image* page) {
  bool written = write_all(img::kScanHelperAnswerFd, img::ScanWire_Head(answer));
  if (page != nullptr && answer.has_page()) {
    constexpr std::size_t kChunk = 16384;  // pixels a write
    std::string bytes;
    for (std::size_t i = 0; written && i < page->pixels.size(); i += kChunk) {
      bytes.clear();
      img::ScanWire_PutPixels(page->pixels.data() + i, std::min(kChunk, page->pixels.size() - i),
                              &bytes);
      written = write_all(img::kScanHelperAnswerFd, bytes);
    }
  }
  ::close(img::kScanHelperAnswerFd);
  keep_libraries_loaded();
  ::alarm(img::kScanHelperEndSeconds);
}

int usage() {
  std::fputs(
      "gvxscan is the scanning helper of gvx and is started by it:\n"
      "  gvxscan --list\n"
      "  gvxscan --acquire DEVICE [OPTION=VALUE]...\n"
      "with the answer written to descriptor 3.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || ::fcntl(img::kScanHelperAnswerFd, F_GETFD) < 0) return usage();
  // A program that went away makes writes fail rather than end this process before SANE ends.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string command = argv[1];
  if (command == "--list" && argc == 2) {
    img::ScanDriver_ListDevices(deliver);
    return 0;
  }
  if (command == "--acquire" && argc >= 3) {
    img::ScanOptions options;
    for (int i = 3; i < argc; ++i) {
      const char* eq = std::strchr(argv[i], '=');
      if (eq == nullptr || eq == argv[i]) return usage();
      options.emplace_back(std::string(argv[i], static_cast<std::size_t>(eq - argv[i])),
                           std::string(eq + 1));
    }
    img::ScanDriver_AcquirePage(argv[2], options, STDIN_FILENO, deliver);
    return 0;
  }
  return usage();
}
