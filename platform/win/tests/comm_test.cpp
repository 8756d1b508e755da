// Serial ports over a pseudo-terminal: names mapped to devices, the exclusive open, the line
// settings as the device's termios show them, the read and write timeouts, and purging.
#include "platform/win/comm.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/ini_file.h"
#include "platform/win/process.h"
#include "platform/win/tests/support/pseudo_terminal.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/window_errors.h"

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_home();
    ensure_config_folder();
    ASSERT_TRUE(pty_.ok());
    MapPort("COM1", pty_.device());
  }
  void TearDown() override {
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    WritePrivateProfileString("SerialPorts", nullptr, nullptr, "WIN.INI");
  }
  static void MapPort(const char* name, const std::string& device) {
    WritePrivateProfileString("SerialPorts", name, device.c_str(), "WIN.INI");
  }
  static HANDLE Open(const char* name) {
    return CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // Opens COM1 with the line settings the disk loader uses.
  void OpenConfigured() {
    port_ = Open("COM1");
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    DCB dcb{};
    ASSERT_TRUE(BuildCommDCB("COM1: baud=9600 parity=N data=8 stop=1", &dcb));
    ASSERT_TRUE(SetCommState(port_, &dcb));
  }
  void Timeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
  }
  std::string Read(DWORD count) {
    char buffer[512];
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(port_, buffer, count, &done, nullptr));
    return std::string(buffer, done);
  }

  PseudoTerminal pty_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST_F(CommTest, PortNamesMapToDevicesThroughTheSettings) {
  MapPort("COM2", "/dev/ttyUSB7");
  const std::pair<const char*, const char*> cases[] = {
      {"COM2", "/dev/ttyUSB7"},
      {"com2:", "/dev/ttyUSB7"},
      {"COM3", "/dev/ttyS2"},
      {"COM255", "/dev/ttyS254"},
      {"COM0", ""},
      {"COM256", ""},
      {"COM", ""},
      {"COM1x", ""},
      {"LPT1", ""},
      {"", ""},
  };
  for (const auto& [name, device] : cases) EXPECT_EQ(comm_device_path(name), device) << name;
  EXPECT_EQ(comm_device_path(nullptr), "");
}

TEST_F(CommTest, APortIsHeldExclusivelyUntilClosed) {
  HANDLE first = Open("COM1");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(Open("COM1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(first));
  // Closed twice, or never a port: refused, and nothing else is closed.
  EXPECT_FALSE(CloseHandle(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(nullptr));
  HANDLE again = Open("COM1");
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(again));

  // A missing device, a file that is no terminal, and a name that is no port.
  const std::string file = config_folder() + "/not_a_port";
  std::ofstream(file) << "x";
  MapPort("COM2", "/dev/no-such-port");
  MapPort("COM3", file);
  for (const char* name : {"COM2", "COM3", "PRN"}) {
    SetLastError(0);
    EXPECT_EQ(Open(name), INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << name;
  }
  std::filesystem::remove(file);
}

TEST_F(CommTest, LineSettingsAreBuiltFromTextAndAppliedToTheDevice) {
  DCB dcb{};
  ASSERT_TRUE(BuildCommDCB("COM1: baud=9600 parity=N data=8 stop=1", &dcb));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_FALSE(dcb.fParity);

  port_ = Open("COM1");
  ASSERT_NE(port_, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetCommState(port_, &dcb));
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.kept(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  // Raw: no line editing, echo or translation of what passes.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  // Fields not named stay; the others change. (A pseudo-terminal keeps eight data bits without
  // parity whatever it is told; the stop bits and the speed it keeps.)
  ASSERT_TRUE(BuildCommDCB("baud=19200 parity=e data=7 stop=2", &dcb));
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_TRUE(dcb.fParity);
  ASSERT_TRUE(SetCommState(port_, &dcb));
  ASSERT_EQ(tcgetattr(pty_.kept(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);

  for (const char* bad : {"", "baud=", "baud=x", "parity=q", "data=9", "data=4", "stop=3",
                          "speed=9600", "COMX: baud=9600", "baud=9600 junk"}) {
    DCB kept = dcb;
    SetLastError(0);
    EXPECT_FALSE(BuildCommDCB(bad, &kept)) << bad;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad;
    EXPECT_EQ(kept.ByteSize, 7) << bad;
  }
  DCB odd = dcb;
  odd.BaudRate = 12345;
  EXPECT_FALSE(SetCommState(port_, &odd));
  odd = dcb;
  odd.StopBits = ONE5STOPBITS;  // only with five data bits
  EXPECT_FALSE(SetCommState(port_, &odd));
}

// Each read ends on its own rule: all bytes in, the total time spent, a quiet interval after
// the first byte, or at once with what has come.
TEST_F(CommTest, ReadsEndAsTheirTimeoutsSay) {
  OpenConfigured();
  COMMTIMEOUTS fresh{};
  ASSERT_TRUE(GetCommTimeouts(port_, &fresh));
  EXPECT_EQ(fresh.ReadIntervalTimeout + fresh.ReadTotalTimeoutConstant, 0u);

  // At once: nothing waiting gives nothing, without a wait.
  Timeouts(MAXDWORD, 0, 0);
  auto start = Clock::now();
  EXPECT_EQ(Read(512), "");
  EXPECT_LT(ElapsedMs(start), 500);
  ASSERT_TRUE(pty_.Send("ready"));
  EXPECT_EQ(Read(512), "ready");

  // The total time: multiplier times bytes asked plus the constant, spent in full when the line
  // stays quiet.
  Timeouts(0, 10, 20);
  start = Clock::now();
  EXPECT_EQ(Read(4), "");
  EXPECT_GE(ElapsedMs(start), 60);

  // Bytes asked all there: no wait for the long total.
  Timeouts(0, 0, 20000);
  ASSERT_TRUE(pty_.Send("ABCDEF"));
  start = Clock::now();
  EXPECT_EQ(Read(4), "ABCD");
  EXPECT_EQ(Read(2), "EF");
  EXPECT_LT(ElapsedMs(start), 5000);

  // A quiet interval after the first bytes ends the read long before its total.
  Timeouts(30, 0, 20000);
  ASSERT_TRUE(pty_.Send("reply\r\n"));
  start = Clock::now();
  EXPECT_EQ(Read(512), "reply\r\n");
  const long took = ElapsedMs(start);
  EXPECT_GE(took, 30);
  EXPECT_LT(took, 5000);
}

TEST_F(CommTest, WritesReachTheLineAndPurgingDropsWhatWaitsToBeRead) {
  OpenConfigured();
  COMMTIMEOUTS t{MAXDWORD, 0, 0, 1, 0};
  ASSERT_TRUE(SetCommTimeouts(port_, &t));
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(port_, "\x1bV", 2, &done, nullptr));
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(pty_.Receive(2000), "\x1bV");

  ASSERT_TRUE(pty_.Send("stale"));
  ASSERT_TRUE(PurgeComm(port_, PURGE_TXCLEAR | PURGE_RXCLEAR));
  EXPECT_EQ(Read(512), "");
  ASSERT_TRUE(pty_.Send("fresh"));
  EXPECT_EQ(Read(512), "fresh");
  EXPECT_FALSE(PurgeComm(port_, 0x100));

  // A command written and the queues purged before the next one, as the disk loader's commands
  // go: every byte written reaches the line, however soon the purge follows the write (the
  // pseudo-terminal hands bytes on a moment later, and a purge of its output lost some).
  std::string sent;
  for (int i = 0; i < 3000; ++i) {
    const char command = static_cast<char>('A' + i % 26);
    ASSERT_TRUE(WriteFile(port_, &command, 1, &done, nullptr));
    ASSERT_TRUE(PurgeComm(port_, PURGE_TXCLEAR | PURGE_RXCLEAR));
    sent += command;
  }
  std::string arrived;
  while (arrived.size() < sent.size()) {
    const std::string more = pty_.Receive(2000);
    if (more.empty()) break;
    arrived += more;
  }
  EXPECT_EQ(arrived.size(), sent.size());
  EXPECT_TRUE(arrived == sent);

  // Calls on a handle that is no port fail and touch nothing.
  char buffer[8];
  HANDLE stray = reinterpret_cast<HANDLE>(&buffer);
  EXPECT_FALSE(ReadFile(stray, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(WriteFile(stray, buffer, 1, &done, nullptr));
  EXPECT_FALSE(PurgeComm(stray, PURGE_RXCLEAR));
  EXPECT_FALSE(SetCommTimeouts(stray, &t));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
