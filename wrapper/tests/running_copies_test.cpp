#include "wrapper/running_copies.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/child_process.h"
#include "platform/win/tests/support/test_home.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

// Copies of the program are copy_holder processes (tests/copy_holder.cpp), each started on a
// thread of its own and bounded to 30 seconds; this test process stands beside them.
class RunningCopiesTest : public ::testing::Test {
 protected:
  struct Copy {
    fs::path status;
    fs::path stop;
    std::thread thread;
    int exit_code = -100;
  };

  void SetUp() override {
    use_test_home();
    root_ = fs::temp_directory_path() / ("gvx_copies_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "runtime");
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    String_Initialize();
  }
  void TearDown() override {
    running_copies_release();
    for (auto& copy : copies_) {
      std::ofstream(copy->stop) << "stop";
      if (copy->thread.joinable()) copy->thread.join();
    }
    String_Uninitialize();
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(root_);
    ErrorClear();
  }

  // A copy in `mode`; with open_file, the family file it says it has open.
  Copy& start(const char* mode, const std::string& open_file = "") {
    auto copy = std::make_unique<Copy>();
    const std::string n = std::to_string(copies_.size());
    copy->status = root_ / ("status" + n);
    copy->stop = root_ / ("stop" + n);
    Copy* c = copy.get();
    std::vector<std::string> args = {GVX_COPY_HOLDER, c->status.string(), c->stop.string(), mode};
    if (!open_file.empty()) args.push_back(open_file);
    c->thread = std::thread(
        [c, args] { c->exit_code = run_program_and_wait(GVX_COPY_HOLDER, args, 30000); });
    copies_.push_back(std::move(copy));
    return *c;
  }
  static std::string read_status(const Copy& copy) {
    std::ifstream in(copy.status);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The copy's status lines once `line` is among them (at most 10 seconds).
  static std::string wait_for(const Copy& copy, const std::string& line) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
      text = read_status(copy);
      if (text.find(line + "\n") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }
  static int finish(Copy& copy) {
    std::ofstream(copy.stop) << "stop";
    copy.thread.join();
    return copy.exit_code;
  }
  static int run_to_end(Copy& copy) {
    copy.thread.join();
    return copy.exit_code;
  }

  fs::path root_;
  std::vector<std::unique_ptr<Copy>> copies_;
};

TEST_F(RunningCopiesTest, TwoCopiesRunAndAThirdShowsTheFirstAndStops) {
  Copy& first = start("hold");
  ASSERT_NE(wait_for(first, "create=0 check=1").find("create=0 check=1"), std::string::npos);
  Copy& second = start("hold");
  ASSERT_NE(wait_for(second, "create=1 check=2").find("create=1 check=2"), std::string::npos);

  Copy& third = start("hold");
  EXPECT_EQ(run_to_end(third), 2);
  EXPECT_NE(wait_for(third, "create=2 check=2 asked=yes").find("asked=yes"), std::string::npos);
  EXPECT_NE(wait_for(first, "shown").find("shown"), std::string::npos);
  EXPECT_EQ(read_status(second), "create=1 check=2\n");  // the first was asked, not the second

  // This process is a third copy too: it takes no slot.
  EXPECT_EQ(wCreateMutex(), 2);
  EXPECT_EQ(RunningCopies_ListenHandle(), -1);
  EXPECT_EQ(wCheckNumGvxRunning(), 2);

  // After the first copy ends, the second is the only one.
  EXPECT_EQ(finish(first), 0);
  EXPECT_EQ(finish(second), 0);
  EXPECT_NE(wait_for(second, "check=1").find("\ncheck=1\n"), std::string::npos);
  EXPECT_EQ(wCheckNumGvxRunning(), 0);
  EXPECT_EQ(wCreateMutex(), 0);
  EXPECT_EQ(wCheckNumGvxRunning(), 1);
}

TEST_F(RunningCopiesTest, ACopyThatCrashedLeavesItsSlotFree) {
  Copy& first = start("hold");
  ASSERT_NE(wait_for(first, "create=0 check=1").find("create=0"), std::string::npos);
  Copy& crashed = start("crash");
  EXPECT_EQ(run_to_end(crashed), -1);  // killed, without any clean-up
  EXPECT_NE(wait_for(crashed, "create=1 check=2").find("create=1"), std::string::npos);
  EXPECT_EQ(wCheckNumGvxRunning(), 1);

  // Its slot and the socket it left behind are taken over; two copies again stop a third.
  Copy& next = start("hold");
  ASSERT_NE(wait_for(next, "create=1 check=2").find("create=1"), std::string::npos);
  Copy& third = start("hold");
  EXPECT_EQ(run_to_end(third), 2);
  EXPECT_NE(wait_for(third, "asked=yes").find("asked=yes"), std::string::npos);
  EXPECT_EQ(finish(first), 0);
  EXPECT_EQ(finish(next), 0);
}

TEST_F(RunningCopiesTest, ACopyNamesTheFileItHasOpenToTheOther) {
  // No other copy: nobody to ask.
  EXPECT_EQ(RunningCopies_OtherCopyFile(500), "");
  const std::string theirs = "/home/ann/Family Files/Other\nline.gvx";
  Copy& first = start("hold", theirs);
  ASSERT_NE(wait_for(first, "create=0 check=1").find("create=0"), std::string::npos);
  ASSERT_EQ(wCreateMutex(), 1);
  // The other copy's file, whatever bytes its name holds; never this copy's own.
  RunningCopies_SetOpenFileSource([] { return std::string("/home/ann/Mine.gvx"); });
  EXPECT_EQ(RunningCopies_OtherCopyFile(5000), theirs);
  RunningCopies_SetOpenFileSource(nullptr);
  EXPECT_EQ(finish(first), 0);
  // A copy with no file open answers with nothing.
  Copy& empty = start("hold");
  ASSERT_NE(wait_for(empty, "create=1 check=2").find("create=1"), std::string::npos);
  EXPECT_EQ(RunningCopies_OtherCopyFile(5000), "");
  EXPECT_EQ(finish(empty), 0);
}

int shown_count = 0;
void count_show() { ++shown_count; }

// Talks to this copy's own socket as another program would.
std::string send_raw(const std::string& text) {
  const std::string path = RunningCopies_Folder() + "/gvx-copy-1.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "no connection";
  }
  if (!text.empty()) (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  RunningCopies_ServeRequests();
  char answer[16] = {};
  (void)::recv(fd, answer, sizeof answer - 1, MSG_DONTWAIT);
  ::close(fd);
  return answer;
}

TEST_F(RunningCopiesTest, OnlyAShowRequestCallsTheHandler) {
  shown_count = 0;
  RunningCopies_SetShowHandler(count_show);
  ASSERT_EQ(wCreateMutex(), 0);
  ASSERT_GE(RunningCopies_ListenHandle(), 0);
  EXPECT_EQ(RunningCopies_ServeRequests(), 0);  // nothing waiting: returns at once

  const struct {
    const char* request;
    const char* answer;
    int shown;
  } cases[] = {
      {"show\n", "ok\n", 1},
      {"", "", 0},      // a client that sends nothing is dropped
      {"show", "", 0},  // an unfinished line
      {"shown and more\n", "", 0},
      {"quit\n", "", 0},
  };
  for (const auto& c : cases) {
    shown_count = 0;
    EXPECT_EQ(send_raw(c.request), c.answer) << c.request;
    EXPECT_EQ(shown_count, c.shown) << c.request;
  }
  // A copy never asks itself.
  EXPECT_FALSE(RunningCopies_ShowRunningCopy(200));
  RunningCopies_SetShowHandler(nullptr);
}

TEST_F(RunningCopiesTest, TheSlotFolderIsPrivateToTheUser) {
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", root_.c_str(), 1);
  const fs::path folder = root_ / ("genvora-" + std::to_string(::geteuid()));

  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(RunningCopies_Folder(), folder.string());
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted in its place is not followed: no slots, and the copy runs as the only one.
  fs::remove_all(folder);
  fs::create_directory(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", folder);
  EXPECT_EQ(RunningCopies_Folder(), "");
  EXPECT_EQ(wCreateMutex(), 0);
  EXPECT_EQ(RunningCopies_ListenHandle(), -1);
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
  ::unsetenv("TMPDIR");
}

}  // namespace
