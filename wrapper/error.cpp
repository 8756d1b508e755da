#include "wrapper/error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/cursor.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error_place.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

// Invariants of the error state:
//   (1) 0 <= depth <= kMaxErrorFrames; slots [0, depth) are the open frames, innermost last.
//   (2) Each open slot's buffer belongs to a live ErrorFrame (or a raw protocol caller) that pops
//       it before its scope ends.
//   (3) pending != 0 from the moment Error() accepts a code until a handler calls ErrorClear(),
//       or Error() returns for Retry.
namespace {

struct FrameSlot {
  ErrorJmpBuf* buffer;
  int cursor_depth;
  ErrorFilter filter;
  std::intptr_t data;
  // The progress ranges open when the frame was pushed, and whether an unwind reached it: the
  // ranges its work opened and could not close are closed when it is popped.
  int wait_ranges;
  bool unwound;
};

struct ErrorHandlerStack {
  ErrorCode pending = 0;
  int depth = 0;
  FrameSlot frames[kMaxErrorFrames] = {};
  bool show_451 = true;
  bool paint_blocked = false;
  bool paint_was_blocked = false;
  char fallback[129] = {};
  char text[513] = {};
  // The file the errors raised now concern (an ErrorPlace's path), and the box text made with it.
  const char* place = nullptr;
  char box_text[513 + 2 + 4096] = {};
};

ErrorHandlerStack state;

constexpr int kTextBase = 10000;

// Codes whose texts the main program holds itself: they are shown when the string library is
// the thing that is missing, so they cannot live there.
bool is_own_text(ErrorCode code) {
  return code == 201 || code == 209 || (code >= 620 && code <= 623);
}

// The main program's module; until it hands the wrapper its instance, the running program.
HINSTANCE own_module() { return Instance() != nullptr ? Instance() : GetModuleHandle(nullptr); }

void copy_text(char* dest, std::size_t size, const char* src) {
  std::snprintf(dest, size, "%s", src);
}

int exit_status(ErrorCode code) {
  // Exit statuses are 8 bits here: keep the low byte but never let a failure read as success.
  const int status = code > 0 ? (code & 0xFF) : 1;
  return status != 0 ? status : 1;
}

}  // namespace

int ErrorLevel(ErrorCode code) {
  if (code < 100) return 0;
  if (code < 400) return code / 100;
  if (code < 508) return 4;
  if (code < 600) return 5;
  if (code < 700) return 6;
  return 7;
}

int Error_Initialize() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  state.pending = 0;
  LoadString(own_module(), kTextBase + kErrNoMemory, state.fallback, sizeof state.fallback);
  return 1;
}

void Error_Close() {}

const char* Error_Text(ErrorCode code) {
  const unsigned id = static_cast<unsigned>(kTextBase + code);
  const int length = is_own_text(code) ? LoadString(own_module(), id, state.text, sizeof state.text)
                                       : String_LoadBuffer(id, state.text, sizeof state.text);
  if (length == 0) {
    if (state.fallback[0] != 0) {
      copy_text(state.text, sizeof state.text, state.fallback);
    } else {
      // Not even the program's own texts are there: name the code rather than show nothing.
      std::snprintf(state.text, sizeof state.text, "Error %d.", static_cast<int>(code));
    }
  }
  return state.text;
}

// The outermost place stands: it is the file the user asked for, where an inner one may be the
// temporary file written in its place.
ErrorPlace::ErrorPlace(const char* path) : previous_(state.place) {
  if (state.place == nullptr && path != nullptr && path[0] != 0) state.place = path;
}

ErrorPlace::~ErrorPlace() { state.place = previous_; }

const char* Error_BoxText(ErrorCode code) {
  const char* text = Error_Text(code);
  if (state.place == nullptr || code < 512 || code > 539) return text;
  std::snprintf(state.box_text, sizeof state.box_text, "%s\n\n%s", text, state.place);
  return state.box_text;
}

int Error(ErrorCode code, int retryable) {
  if (state.pending != 0 && ErrorLevel(state.pending) >= ErrorLevel(code)) {
    ErrorLongJmp(state.pending);
  }
  HWND owner = GlobalWnd() ? GetLastActivePopup(GlobalWnd()) : nullptr;
  state.pending = code;
  WaitBox_Hide();
  Cursor_Set(Cursor_Load(nullptr, IDC_ARROW));

  ErrorCode shown = code;
  int retry = retryable;
  int show = 1;
  for (int i = state.depth - 1; i >= 0; --i) {
    if (state.frames[i].filter != nullptr) {
      show = state.frames[i].filter(&shown, &retry, state.frames[i].data);
      break;
    }
  }

  int answer = IDCANCEL;
  const bool silent = (code == kErrShowOnce && !state.show_451) || code == kErrCancelled ||
                      code == kErrSilent || show == 0;
  if (!silent) {
    if (code == kErrShowOnce) state.show_451 = false;
    MessageBeep(MB_OK);
    answer = MessageBox(owner, Error_BoxText(shown), Gvx_GetAppName(),
                        MB_TASKMODAL | MB_ICONHAND | (retry ? MB_RETRYCANCEL : MB_OK));
    if (answer == 0) {
      const char* text = state.fallback[0] != 0 ? state.fallback : Error_Text(shown);
      // Owned by the main window when there is one, so that it opens above it, not behind.
      HWND main_window = GlobalWnd() != nullptr && IsWindow(GlobalWnd()) ? GlobalWnd() : nullptr;
      MessageBox(main_window, text, Gvx_GetAppName(), MB_SYSTEMMODAL | MB_ICONHAND | MB_OK);
      answer = IDCANCEL;
    }
  }
  if (retry && answer == IDRETRY) {
    Cursor_Restore();
    WaitBox_Unhide();
    state.pending = 0;
    return 1;
  }
  WaitBox_Reset();
  if (state.pending == kErrBecomesSilentA || state.pending == kErrBecomesSilentB) {
    state.pending = kErrSilent;
  }
  ErrorLongJmp(state.pending);
}

int ErrorCheck(ErrorCode code, int retryable) {
  if (state.pending != 0 && ErrorLevel(state.pending) >= ErrorLevel(code)) {
    return ErrorLevel(state.pending);
  }
  return Error(code, retryable);
}

ErrorCode ErrorGet() { return state.pending; }

ErrorCode ErrorSet(ErrorCode code) {
  state.pending = code;
  return code;
}

void ErrorClear() { state.pending = 0; }

std::intptr_t ErrorRegisterSetJmp(ErrorJmpBuf* buffer, ErrorFilter filter, std::intptr_t data) {
  if (state.depth >= kMaxErrorFrames) Error(kErrTooManyFrames, 0);
  state.frames[state.depth] =
      FrameSlot{buffer, Cursor_GetStackPtr(), filter, data, WaitBox_ActiveRanges(), false};
  ++state.depth;
  return data;
}

void ErrorResetJmp() {
  if (state.depth > 0) --state.depth;
}

void ErrorLongJmp(ErrorCode code) {
  if (state.depth == 0) {
    // Nobody can handle it: stop, and say so in the exit status instead of reporting success.
    std::fprintf(stderr, "%s: unhandled error %d\n", Gvx_GetAppName(), static_cast<int>(code));
    std::fflush(stderr);
    std::_Exit(exit_status(code));
  }
  FrameSlot& frame = state.frames[state.depth - 1];
  Cursor_SetStackPtr(frame.cursor_depth);
  frame.unwound = true;
  frame.buffer->code = code;
  throw ErrorUnwind{code, frame.buffer};
}

void Error_Propagate() {
  if (state.pending != 0) ErrorLongJmp(state.pending);
}

int ErrorNumJmpBuffers() { return state.depth; }

void Error_FlushBuffers() { state.depth = 0; }

int Error_OnOff(ErrorCode, int on) {
  state.show_451 = on != 0;
  return on;
}

void Paint_Disallow() {
  state.paint_blocked = true;
  state.paint_was_blocked = true;
}

void Paint_Allow() { state.paint_blocked = false; }

int Paint_Allowed() {
  if (!state.paint_blocked && state.pending == 0) return 1;
  Paint_Disallow();
  return 0;
}

int Paint_WasDisallowed() {
  const int was = state.paint_was_blocked ? 1 : 0;
  state.paint_blocked = false;
  state.paint_was_blocked = false;
  return was;
}

std::uint16_t DBErrorDosCode(int n) {
  if (n < 0) return static_cast<std::uint16_t>(-n);
  // errno is this system's own numbering; the file-error map speaks system error numbers, so
  // both runtime cases go through the one translation.
  if (n == 0 || n == 1 || n == 2) return static_cast<std::uint16_t>(win_error_from_errno(errno));
  return static_cast<std::uint16_t>(n);
}

ErrorCode Error_FromSystemError(unsigned os_error, int* retryable) {
  switch (os_error) {
    case 2:
      return 512;
    case 3:
      return 513;
    case 4:
      return 533;
    case 5:
    case 32:
    case 33:
      *retryable = 0;
      return 532;
    case 6:
      return 522;
    case 8:
    case 39:  // the disk is full (the handle's)
    case 112:
      return 530;  // the disk is full
    case 18:
      return 516;
    case 19:
      return 515;
    case 21:
      return 517;
    case 25:
    case 27:
    case 30:
      return 518;
    case 29:
      return 519;
    case 31:
      return 539;
    case 82:
      return 514;
    default:
      *retryable = 0;
      return kErrFileOther;
  }
}

int DBErrorDos(int n, int retryable) {
  const ErrorCode code = Error_FromSystemError(DBErrorDosCode(n), &retryable);
  return Error(code, retryable);
}

int DBErrorWin32(int retryable) {
  const ErrorCode code = Error_FromSystemError(GetLastError(), &retryable);
  return Error(code, retryable);
}

void DBErrorDosClear() {}

void AssertBox() {}

ErrorFrame::ErrorFrame(ErrorFilter filter, std::intptr_t data)
    : index_(ErrorNumJmpBuffers()), registered_(false) {
  ErrorRegisterSetJmp(&buffer_, filter, data);
  registered_ = true;
}

ErrorFrame::~ErrorFrame() { Pop(); }

void ErrorFrame::Pop() {
  if (!registered_) return;
  registered_ = false;
  // Frames close in the reverse order of opening; a frame that is still open also drops any
  // inner frame left open by mistake. After Error_FlushBuffers there is nothing to drop.
  if (state.depth > index_ && state.frames[index_].buffer == &buffer_) {
    // An unwind skips the WaitBox_End of every range the work opened without a guard. Error
    // closes them all before it shows its box, but an error raised while another is pending,
    // or an ErrorLongJmp of a code of its own, does not pass there: left open, they would keep
    // the program thinking a long operation runs.
    if (state.frames[index_].unwound) WaitBox_CloseTo(state.frames[index_].wait_ranges);
    state.depth = index_;
  }
}
