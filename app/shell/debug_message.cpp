/*
 * Formats a text into a fixed buffer, then either logs it or shows it in a message box, as its
 * opening characters decide.
 */
#include "app/shell/debug_message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win/debug_output.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

namespace {

// Includes the closing NUL, so a longer text is cut to 2047 characters.
constexpr std::size_t kDebugBufferSize = 2048;

}  // namespace

bool Debug_SplitObnoxious(const std::string& text, std::string* caption, std::string* message) {
  const std::size_t marker = std::strlen(kObnoxiousMarker);
  // An unmarked text leaves both outputs untouched.
  if (text.compare(0, marker, kObnoxiousMarker) != 0) return false;
  // The search starts after the marker's own "!": "!OBNOXIOUS!Disk!Full" gives the caption "Disk"
  // and the message "Full". Any further "!" stays in the message.
  const std::size_t bang = text.find('!', marker);
  if (bang == std::string::npos) {
    *caption = text.substr(marker);
    message->clear();
  } else {
    *caption = text.substr(marker, bang - marker);
    *message = text.substr(bang + 1);
  }
  return true;
}

void Debug_Message(const char* format, ...) {
  char buffer[kDebugBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string caption;
  std::string message;
  if (!Debug_SplitObnoxious(buffer, &caption, &message)) {
    OutputDebugStringA(buffer);
    return;
  }
  MessageBeep(0);
  if (MessageBox(nullptr, message.c_str(), caption.c_str(), MB_OKCANCEL | MB_SYSTEMMODAL) ==
      IDCANCEL) {
    // A debugger break would end the program on most systems: the text is logged instead.
    OutputDebugStringA((caption + ": " + message + "\n").c_str());
  }
}
