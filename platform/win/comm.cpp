/*
 * Carries out the serial port calls on terminal devices with termios, poll and flock.
 * comm_device_path turns a port name into a device path, and CreateFile opens and locks that
 * device, lists a CommPort for it and returns the pointer as the handle. The later calls look the
 * handle up in that list, guarded by comm_mutex, before they touch the descriptor. BuildCommDCB
 * only edits a DCB in memory, and the line changes when SetCommState is given it. SetCommTimeouts
 * stores limits that ReadFile and WriteFile turn into deadlines for poll.
 */
#include "platform/win/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/win/ini_file.h"
#include "platform/win/process.h"
#include "platform/win/window_errors.h"

namespace {

// The object behind a handle. CreateFile allocates it, and CloseHandle closes fd and deletes it.
struct CommPort {
  int fd = -1;
  COMMTIMEOUTS timeouts{};
};

// The open ports: a handle is a port only while it is listed, so a stale or foreign handle is
// refused instead of being read through.
std::mutex comm_mutex;
// Callers hold comm_mutex for as long as they use the returned set.
std::set<CommPort*>& comm_ports() {
  static std::set<CommPort*> ports;
  return ports;
}

// The handle is only compared with the listed pointers and not read through, so an arbitrary
// value, null included, can be looked up.
CommPort* comm_port(HANDLE handle) {
  std::lock_guard<std::mutex> lock(comm_mutex);
  auto* port = static_cast<CommPort*>(handle);
  if (comm_ports().count(port) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return port;
}

// The port number of "COMn" or "COMn:" (1..255), else 0.
int comm_number(const char* name) {
  if (name == nullptr || strncasecmp(name, "COM", 3) != 0) return 0;
  const char* p = name + 3;
  int n = 0;
  int digits = 0;
  // Four digits at most keep n below 10000. A fifth digit stays unread and fails the end test
  // below, so "COM0005" gives 5 and "COM00005" gives 0.
  while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
    n = n * 10 + (*p++ - '0');
    ++digits;
  }
  if (*p == ':') ++p;
  if (digits == 0 || *p != '\0' || n < 1 || n > 255) return 0;
  return n;
}

// Reads errno, so it has to run before another call can change it.
void comm_fail_errno() {
  // A device held by another opener answers as a port in use does.
  SetLastError(errno == EBUSY || errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED
                                                      : win_error_from_errno(errno));
}

// B0 stands for a rate outside the list. SetCommState refuses it, because setting B0 on a terminal
// means hanging up the line.
speed_t comm_speed(DWORD baud) {
  switch (baud) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;
  }
}

using Clock = std::chrono::steady_clock;

// Milliseconds from now until the deadline, at least 0; -1 for none.
int comm_wait(bool has_deadline, Clock::time_point deadline) {
  // poll takes a negative timeout as no limit.
  if (!has_deadline) return -1;
  // Rounded up: a wait cut short by the rounding would end the read before its time.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  // With the deadline past, poll still checks once without waiting, so bytes already there are not
  // missed.
  if (left.count() <= 0) return 0;
  return left.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left.count());
}

// poll on one event, repeated when a signal interrupts it: 1 ready, 0 timed out, -1 failed.
int comm_poll(int fd, short events, int timeout_ms) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    // Ready, or a hang-up or an error, which the read or write itself then reports.
    return n <= 0 ? n : 1;
  }
}

// The port of a read or write with its arguments checked, nothing done yet; null on failure.
CommPort* comm_transfer_port(HANDLE handle, const void* buffer, DWORD count, DWORD* done,
                             void* overlapped) {
  // Cleared before the checks, so a refused call reports 0 bytes and not the caller's old value.
  if (done != nullptr) *done = 0;
  CommPort* port = comm_port(handle);
  if (port == nullptr) return nullptr;
  // A null buffer is accepted with a count of 0, as the transfer loops then never run.
  if ((buffer == nullptr && count > 0) || overlapped != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return port;
}

// The comma counts as a blank, so "baud=9600, parity=n" splits into two items.
bool comm_blank(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

std::string comm_device_path(LPCSTR name) {
  const int n = comm_number(name);
  if (n == 0) return "";
  char key[8];
  // The key is rebuilt from the number, so "com2:" and "COM02" both look up COM2.
  std::snprintf(key, sizeof key, "COM%d", n);
  char fallback[32];
  std::snprintf(fallback, sizeof fallback, "/dev/ttyS%d", n - 1);
  char path[1024];
  GetProfileString("SerialPorts", key, fallback, path, sizeof path);
  // A key that is present but empty gives the default device as well.
  return path[0] != '\0' ? path : fallback;
}

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD /*share*/, void* /*security*/, DWORD creation,
                  DWORD /*flags*/, HANDLE /*template_file*/) {
  const std::string device = comm_device_path(name);
  if (device.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Either access bit is enough, and the device is opened for both directions whichever is given.
  if (creation != OPEN_EXISTING || (access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and later keeps read and write from
  // blocking past the deadline that poll watches. O_NOCTTY stops the device from becoming the
  // controlling terminal.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    comm_fail_errno();
    return INVALID_HANDLE_VALUE;
  }
  if (!isatty(fd)) {
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);  // a port is a terminal device, nothing else
    return INVALID_HANDLE_VALUE;
  }
  // The lock belongs to this open of the device, so a second open in the same process is refused
  // too. LOCK_NB makes that an immediate EWOULDBLOCK, reported as ERROR_ACCESS_DENIED.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Before close, which may overwrite errno.
    comm_fail_errno();
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  ioctl(fd, TIOCEXCL);
  auto* port = new CommPort;
  port->fd = fd;
  // Listed last, once fd is set, so a handle that can be found is complete.
  std::lock_guard<std::mutex> lock(comm_mutex);
  comm_ports().insert(port);
  return port;
}

BOOL CloseHandle(HANDLE handle) {
  CommPort* port = nullptr;
  {
    std::lock_guard<std::mutex> lock(comm_mutex);
    auto* p = static_cast<CommPort*>(handle);
    // Erasing under the lock lets one caller alone take the port. A second close of the handle
    // finds nothing and stops before the object is touched.
    if (comm_ports().erase(p) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    port = p;
  }
  // The exclusive mark sits on the terminal, not on the descriptor, so it is taken off while fd is
  // still open.
  ioctl(port->fd, TIOCNXCL);
  const int closed = close(port->fd);
  // Saved before delete, which may change errno.
  const int err = errno;
  delete port;
  // An interrupted close counts as done, since Linux has released the descriptor by then and a
  // retry could close someone else's.
  if (closed != 0 && err != EINTR) {
    SetLastError(win_error_from_errno(err));
    return FALSE;
  }
  return TRUE;
}

BOOL BuildCommDCB(LPCSTR definition, DCB* dcb) {
  if (definition == nullptr || dcb == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The work is done on a copy, so a refused text leaves the caller's DCB unchanged and fields not
  // named keep their values.
  DCB out = *dcb;
  std::string text = definition;
  // The port's name before the settings: "COM1:".
  const std::size_t colon = text.find(':');
  // A colon is a port prefix only ahead of the first '='. With no '=' at all find gives npos,
  // which is larger than any position, so "COM1:" alone is stripped too and then fails for having
  // no settings.
  if (colon != std::string::npos && text.find('=') > colon) {
    if (comm_number(text.substr(0, colon).c_str()) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    text.erase(0, colon + 1);
  }
  std::size_t at = 0;
  bool any = false;
  while (at < text.size()) {
    while (at < text.size() && comm_blank(text[at])) ++at;
    if (at >= text.size()) break;
    std::size_t end = at;
    while (end < text.size() && !comm_blank(text[end])) ++end;
    const std::string item = text.substr(at, end - at);
    at = end;
    const std::size_t eq = item.find('=');
    // Both sides of '=' must be in one item: "parity = n" splits at the spaces, and "parity" alone
    // is refused.
    if (eq == std::string::npos || eq + 1 >= item.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::string key = item.substr(0, eq);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string value = item.substr(eq + 1);
    char* stop = nullptr;
    bool ok = true;
    if (key == "baud") {
      const unsigned long baud = std::strtoul(value.c_str(), &stop, 10);
      // The end test refuses trailing text such as "9600x". The range is wider than comm_speed's
      // list, so a rate can pass here and still be refused by SetCommState.
      ok = *stop == '\0' && baud > 0 && baud <= 4000000;
      out.BaudRate = static_cast<DWORD>(baud);
    } else if (key == "parity" && value.size() == 1) {
      static const char kLetters[] = "noems";  // in the order of the parity constants
      // The position of the letter is the constant: "parity=E" is lowered to 'e', found at index
      // 2, which is EVENPARITY.
      const char* found = std::strchr(kLetters, std::tolower(static_cast<unsigned char>(value[0])));
      ok = found != nullptr;
      if (ok) {
        out.Parity = static_cast<BYTE>(found - kLetters);
        out.fParity = out.Parity != NOPARITY;
      }
    } else if (key == "data") {
      const long bits = std::strtol(value.c_str(), &stop, 10);
      ok = *stop == '\0' && bits >= 5 && bits <= 8;
      out.ByteSize = static_cast<BYTE>(bits);
    } else if (key == "stop") {
      if (value == "1") {
        out.StopBits = ONESTOPBIT;
      } else if (value == "1.5") {
        out.StopBits = ONE5STOPBITS;
      } else if (value == "2") {
        out.StopBits = TWOSTOPBITS;
      } else {
        ok = false;
      }
    } else {
      // Unknown keys end here, and so does a parity value longer than one letter, such as "even".
      ok = false;
    }
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    any = true;
  }
  if (!any) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out.DCBlength = sizeof(DCB);
  out.fBinary = TRUE;
  *dcb = out;
  return TRUE;
}

BOOL SetCommState(HANDLE handle, const DCB* dcb) {
  CommPort* port = comm_port(handle);
  if (port == nullptr) return FALSE;
  // A null dcb gives B0 here, so the test below refuses it before reading its fields.
  const speed_t speed = dcb != nullptr ? comm_speed(dcb->BaudRate) : B0;
  if (dcb == nullptr || speed == B0 || dcb->ByteSize < 5 || dcb->ByteSize > 8 ||
      dcb->Parity > SPACEPARITY || dcb->StopBits > TWOSTOPBITS ||
      (dcb->StopBits == ONE5STOPBITS && dcb->ByteSize != 5)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Starts from the device's present settings, so attributes not touched below stay as they are.
  termios t{};
  if (tcgetattr(port->fd, &t) != 0) {
    comm_fail_errno();
    return FALSE;
  }
  // Must come before the size and parity are set, because it forces eight data bits without
  // parity.
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines, so a cable without carrier works; CREAD turns the
  // receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  // Clears what cfmakeraw or an earlier call left. The size is a field of several bits, so OR-ing
  // CS7 onto a leftover CS8 would not give seven bits.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // The range check above keeps the index within 0 to 3: 7 data bits give index 2, CS7.
  t.c_cflag |= kSizes[dcb->ByteSize - 5];
  switch (dcb->Parity) {
    case ODDPARITY:
      t.c_cflag |= PARENB | PARODD;
      break;
    case EVENPARITY:
      t.c_cflag |= PARENB;
      break;
    case MARKPARITY:
      // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case SPACEPARITY:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (dcb->Parity != NOPARITY) t.c_iflag |= INPCK;
  // One and a half stop bits are what the line sends for two at five data bits.
  if (dcb->StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  // Reads never block in the driver: the timeouts are kept here.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(port->fd, TCSANOW, &t) != 0) {
    comm_fail_errno();
    return FALSE;
  }
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) {
  CommPort* port = comm_port(handle);
  if (port == nullptr) return FALSE;
  if (timeouts == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Counts from the next transfer on, since ReadFile and WriteFile copy the timeouts when they
  // start.
  port->timeouts = *timeouts;
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) {
  CommPort* port = comm_port(handle);
  if (port == nullptr) return FALSE;
  if (timeouts == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *timeouts = port->timeouts;
  return TRUE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
  CommPort* port = comm_port(handle);
  if (port == nullptr) return FALSE;
  if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A write ends before WriteFile returns, so no byte of ours waits to be sent: the bytes the
  // device itself still holds (a UART driver's buffer, a pseudo-terminal's line not yet read)
  // were written and go out. Dropping them would lose a command sent just before this purge.
  if ((flags & PURGE_RXCLEAR) == 0) return TRUE;
  if (tcflush(port->fd, TCIFLUSH) != 0) {
    comm_fail_errno();
    return FALSE;
  }
  return TRUE;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* done, void* overlapped) {
  CommPort* port = comm_transfer_port(handle, buffer, count, done, overlapped);
  if (port == nullptr) return FALSE;
  const COMMTIMEOUTS t = port->timeouts;
  const bool at_once = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                       t.ReadTotalTimeoutConstant == 0;
  // Computed in 64 bits, since the product can pass 32 bits. A multiplier of 10, a count of 100
  // and a constant of 500 give 1500 ms.
  const std::uint64_t total =
      std::uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
  const bool has_total = at_once || total > 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(at_once ? 0 : static_cast<std::int64_t>(total));
  const bool has_interval =
      !at_once && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD got = 0;
  while (got < count) {
    int wait = comm_wait(has_total, deadline);
    // The interval applies only after a first byte and starts afresh on each pass. With 1200 ms
    // left in total and an interval of 50, the wait is 50 ms; without a total limit (-1) the
    // interval alone counts.
    if (has_interval && got > 0) {
      const int interval =
          static_cast<int>(t.ReadIntervalTimeout > 0x7FFFFFFF ? 0x7FFFFFFF : t.ReadIntervalTimeout);
      if (wait < 0 || interval < wait) wait = interval;
    }
    // poll has to come before read: with VMIN and VTIME 0 a read with nothing waiting can return
    // 0, which is taken below as the end of the device.
    const int ready = comm_poll(port->fd, POLLIN, wait);
    if (ready < 0) {
      comm_fail_errno();
      if (done != nullptr) *done = got;
      return FALSE;
    }
    if (ready == 0) break;  // timed out
    const ssize_t n = read(port->fd, bytes + got, count - got);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (at_once) break;
      continue;
    }
    if (n <= 0) {
      // End of the device (its other side gone) or a device error.
      if (n < 0) {
        comm_fail_errno();
      } else {
        SetLastError(ERROR_READ_FAULT);
      }
      // Bytes that arrived before the failure are in the buffer and are still counted.
      if (done != nullptr) *done = got;
      return FALSE;
    }
    got += static_cast<DWORD>(n);
    // One read takes what has arrived; another pass would be waiting for more.
    if (at_once) break;
  }
  if (done != nullptr) *done = got;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* done, void* overlapped) {
  CommPort* port = comm_transfer_port(handle, buffer, count, done, overlapped);
  if (port == nullptr) return FALSE;
  const COMMTIMEOUTS t = port->timeouts;
  const std::uint64_t total =
      std::uint64_t{t.WriteTotalTimeoutMultiplier} * count + t.WriteTotalTimeoutConstant;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(total));
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  DWORD sent = 0;
  while (sent < count) {
    // A total of 0 waits without limit until the device takes bytes.
    const int ready = comm_poll(port->fd, POLLOUT, comm_wait(total > 0, deadline));
    if (ready < 0) {
      comm_fail_errno();
      if (done != nullptr) *done = sent;
      return FALSE;
    }
    if (ready == 0) break;  // timed out
    const ssize_t n = write(port->fd, bytes + sent, count - sent);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) {
      comm_fail_errno();
      if (done != nullptr) *done = sent;
      return FALSE;
    }
    // The device may take only part of the bytes, so the next pass goes on after them under the
    // same deadline.
    sent += static_cast<DWORD>(n);
  }
  if (done != nullptr) *done = sent;
  return TRUE;
}
