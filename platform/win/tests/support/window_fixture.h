// Window-system tests: a window class whose procedure writes every message into a log and lets
// the test answer the messages it cares about, and a fixture that gives each test a clean window
// system on the headless display with the manual clock. A loop that would wait forever fails the
// test and posts WM_QUIT instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/types.h"

struct LoggedMessage {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// What the logging procedure answers: a value, or nothing to hand the message to DefWindowProc.
using MessageHandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class MessageLog {
 public:
  void Clear() { entries_.clear(); }
  void Add(const LoggedMessage& m) { entries_.push_back(m); }
  const std::vector<LoggedMessage>& entries() const { return entries_; }
  // "window:MESSAGE" for every entry whose message is in `only` (all when empty), in order;
  // windows are named by the test through Name.
  std::vector<std::string> Trace(std::vector<UINT> only = {}) const;
  // The messages one window received, by name.
  std::vector<std::string> Of(HWND window, std::vector<UINT> only = {}) const;
  int Count(HWND window, UINT message) const;
  void Name(HWND window, const std::string& name);

 private:
  std::vector<LoggedMessage> entries_;
  std::vector<std::pair<HWND, std::string>> names_;
};

MessageLog& message_log();
void set_message_handler(MessageHandler handler);
LRESULT logging_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
const char* message_name(UINT message);

class WindowTest : public ::testing::Test {
 protected:
  static constexpr const char* kClass = "TestLogged";
  // Given back after the test, whatever its dialogs chose.
  KeptWorkingFolder working_folder_;
  void SetUp() override;
  void TearDown() override;
  // A window of kClass (registered with CS_DBLCLKS and a white brush in SetUp).
  HWND Make(const char* name, DWORD style, int x, int y, int width, int height,
            HWND parent = nullptr, int id = 0, DWORD ex_style = 0);
  // Takes every message waiting (WM_PAINT and due timers included) off the queue and dispatches
  // it; stops after `limit` messages.
  int Pump(int limit = 1000);
};
