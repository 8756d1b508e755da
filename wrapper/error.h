// Numbered errors and error frames.
//
// A failing operation raises its ErrorCode with Error(); the user may be offered Retry, and
// otherwise the error unwinds to the innermost error frame. A frame is a C++ object whose scope is
// the guarded work:
//
//   ErrorFrame frame(filter, data);
//   ErrorCode code = frame.Run([&] { ...guarded work... });
//   if (code != 0) { ...clean up, then ErrorClear() to absorb or ErrorLongJmp(code) to pass on... }
//
// The unwind is one exception type, ErrorUnwind, that only frames catch; destructors of
// everything between the raise and the frame run on the way. The frame is popped before Run
// returns, by either road; popped after an unwind, it also closes the progress ranges
// (wait_box.h) that its work opened and left open.
#pragma once

#include <cstdint>

using ErrorCode = std::int32_t;

// Codes raised by the wrapper itself (the rest belong to their callers).
constexpr ErrorCode kErrCancelled = 101;       // the user stopped an operation
constexpr ErrorCode kErrSilent = 161;          // an error already reported; never shown
constexpr ErrorCode kErrClipboardOpen = 119;
constexpr ErrorCode kErrClipboardEmpty = 120;
constexpr ErrorCode kErrClipboardClose = 121;
constexpr ErrorCode kErrClipboardSetData = 122;
constexpr ErrorCode kErrNoMemory = 201;        // text held by the program itself
constexpr ErrorCode kErrModelessDialog = 401;
constexpr ErrorCode kErrModalDialog = 402;
constexpr ErrorCode kErrHeapExhausted = 406;
constexpr ErrorCode kErrShowOnce = 451;        // shown at most once until switched on again
constexpr ErrorCode kErrBecomesSilentA = 455;  // continue as 161 when they unwind
constexpr ErrorCode kErrBecomesSilentB = 457;
constexpr ErrorCode kErrMemoryLock = 609;
constexpr ErrorCode kErrMemoryStillLocked = 610;
constexpr ErrorCode kErrMemoryFree = 611;
constexpr ErrorCode kErrMemoryNoBlock = 612;
constexpr ErrorCode kErrFileOther = 707;
// More error frames open at once than the frame table holds: a programming fault, never retried.
constexpr ErrorCode kErrTooManyFrames = 708;

constexpr int kMaxErrorFrames = 30;

// Filter of a frame: sees the code and the retryable flag before the standard message box and may
// change the copies it is given (choosing the text and the buttons); a result of 0 suppresses
// the box. The pending code and the code that unwinds stay the ones raised.
using ErrorFilter = int (*)(ErrorCode* code, int* retryable, std::intptr_t data);

// What a frame catches. `target` names the frame's jump buffer.
struct ErrorJmpBuf {
  ErrorCode code = 0;  // the code the frame was unwound with
};
struct ErrorUnwind {
  ErrorCode code;
  ErrorJmpBuf* target;
};

// Level 0..7: by hundreds, except that 400-507 is level 4 and 508-599 level 5; negative codes 0.
int ErrorLevel(ErrorCode code);

int Error_Initialize();
void Error_Close();

// Raises code. Returns (1) only when the user chose Retry; otherwise never returns.
int Error(ErrorCode code, int retryable);
// When an error of at least code's level is pending, returns that pending level and raises
// nothing; otherwise Error(code, retryable).
int ErrorCheck(ErrorCode code, int retryable);
ErrorCode ErrorGet();
ErrorCode ErrorSet(ErrorCode code);
void ErrorClear();

// The raw frame protocol behind ErrorFrame: push a frame for `buffer`, pop the innermost one.
// REQUIRES: the pushing function pops its frame before it returns.
std::intptr_t ErrorRegisterSetJmp(ErrorJmpBuf* buffer, ErrorFilter filter, std::intptr_t data);
void ErrorResetJmp();
// Unwinds to the innermost frame with code. With no frame at all the process ends with the code.
[[noreturn]] void ErrorLongJmp(ErrorCode code);
void Error_Propagate();
int ErrorNumJmpBuffers();
void Error_FlushBuffers();
int Error_OnOff(ErrorCode code, int on);

void Paint_Disallow();
void Paint_Allow();
int Paint_Allowed();
int Paint_WasDisallowed();

// Operating-system and runtime error numbers to codes.
std::uint16_t DBErrorDosCode(int n);
int DBErrorDos(int n, int retryable);
int DBErrorWin32(int retryable);
void DBErrorDosClear();
// The code the file-error map gives for a system error number; *retryable is forced to 0 where
// the map says so.
ErrorCode Error_FromSystemError(unsigned os_error, int* retryable);

void AssertBox();

// The text shown for code (valid until the next call).
const char* Error_Text(ErrorCode code);

class ErrorFrame {
 public:
  explicit ErrorFrame(ErrorFilter filter = nullptr, std::intptr_t data = 0);
  ~ErrorFrame();
  ErrorFrame(const ErrorFrame&) = delete;
  ErrorFrame& operator=(const ErrorFrame&) = delete;

  // Runs work inside the frame: 0 when it finished, else the code it unwound with. The frame is
  // popped in both cases.
  template <typename Work>
  ErrorCode Run(Work&& work) {
    try {
      work();
      Pop();
      return 0;
    } catch (const ErrorUnwind& unwind) {
      if (unwind.target != &buffer_) throw;
      Pop();
      return unwind.code;
    }
  }

  // Pops the frame early (the protocol's ErrorResetJmp); later calls do nothing.
  void Pop();

 private:
  ErrorJmpBuf buffer_;
  int index_;
  bool registered_;
};
