// The uploader's program: its hidden window, the progress window, its message boxes and the
// message pump the network module calls between sends.
#include "companions/zklsub/uploader_window.h"

#include <cstdio>
#include <string>

#include "companions/zklsub/uploader.h"
#include "platform/net/net_module.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/gdi_types.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/resources.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

// Runs one uploader command from start to end and shows how far it has got. Uploader_Main parses
// the arguments, installs the network hooks and creates the hidden window; the job runs inside
// that window's WM_CREATE, which then refuses the creation so that Uploader_Main returns the job's
// result. Uploader_ShowProgress, Uploader_UpdateProgress and Uploader_CloseProgress drive the
// progress dialog, and Uploader_PumpMessages keeps it answering meanwhile. The dialog's procedures
// and the hooks reach the transfer through progress_transfer, so it must be set before a progress
// window is made.
constexpr const char* kBoxCaption = "Genvora";
constexpr int kBarFrame = 200;
// The value of IDCANCEL, so Escape, which IsDialogMessage turns into that command, cancels just as
// a click does.
constexpr int kCancelButton = 2;
constexpr int kTextRoom = 512;
constexpr int kBottomGap = 18;
// A COLORREF holds its bytes as 0x00BBGGRR, which makes this pure blue and not red.
constexpr COLORREF kBarBlue = 0x00FF0000;
constexpr COLORREF kBarWhite = RGB(255, 255, 255);

// The one transfer of the process; the progress window and its bar frame read it.
NetTransfer* progress_transfer = nullptr;
// The frame's procedure from before the subclassing; bar_frame_proc hands it whatever it does not
// paint itself.
WNDPROC frame_default_proc = nullptr;
// What paint_bar drew last. -1 matches no real percentage or width, so the first update after a
// reset repaints.
int painted_percent = -1;
int painted_width = -1;
int progress_kind = 0;

// The job of the command line, run when the hidden window is created.
const UploaderCommand* pending_command = nullptr;
int job_result = 0;

// Draws blue for the sent part, white for the rest and the percentage across both. With 50 of 200
// bytes sent and a frame 300 pixels wide, 75 pixels are blue and the text is "25%".
void paint_bar(HWND frame) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(frame, &paint);
  RECT rect;
  GetClientRect(frame, &rect);
  const std::uint64_t sent = progress_transfer != nullptr ? progress_transfer->sent : 0;
  const std::uint64_t total = progress_transfer != nullptr ? progress_transfer->total : 0;
  const int width = rect.right - rect.left;
  const int filled = Uploader_BarWidth(sent, total, width);
  RECT blue = rect;
  blue.right = rect.left + filled;
  RECT white = rect;
  white.left = blue.right;
  HBRUSH blue_brush = CreateSolidBrush(kBarBlue);
  HBRUSH white_brush = CreateSolidBrush(kBarWhite);
  FillRect(dc, &blue, blue_brush);
  FillRect(dc, &white, white_brush);
  DeleteObject(blue_brush);
  DeleteObject(white_brush);
  char text[8];
  std::snprintf(text, sizeof text, "%d%%", Uploader_Percent(sent, total));
  SetBkMode(dc, TRANSPARENT);
  // The text changes colour where the bar ends: white on blue, blue on white.
  const RECT parts[2] = {blue, white};
  const COLORREF colours[2] = {kBarWhite, kBarBlue};
  // Both passes draw the same text in the same full rectangle and differ only in clip and colour,
  // so a digit cut by the bar's end still lines up.
  for (int i = 0; i < 2; ++i) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, parts[i].left, parts[i].top, parts[i].right, parts[i].bottom);
    SetTextColor(dc, colours[i]);
    RECT all = rect;
    DrawText(dc, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Takes the clip away again; otherwise the second pass would intersect with the first part and
    // show nothing.
    RestoreDC(dc, saved);
  }
  painted_percent = Uploader_Percent(sent, total);
  painted_width = filled;
  EndPaint(frame, &paint);
}

LRESULT bar_frame_proc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    paint_bar(frame);
    return 0;
  }
  return CallWindowProc(frame_default_proc, frame, message, wparam, lparam);
}

INT_PTR progress_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // This message arrives while CreateDialogParam is still running, so the kind comes from
    // progress_kind, which Uploader_ShowProgress sets beforehand.
    SetWindowText(dialog, Uploader_ProgressCaption(progress_kind));
    HWND frame = GetDlgItem(dialog, kBarFrame);
    if (frame != nullptr) {
      frame_default_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar_frame_proc)));
    }
    UpdateWindow(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kCancelButton) {
    // Only raises the flag on the transfer; the dialog stays up until Uploader_CloseProgress
    // destroys it.
    if (progress_transfer != nullptr) progress_transfer->cancel = true;
    return TRUE;
  }
  return FALSE;
}

// Two uploads at once sit side by side above the bottom of the desktop.
void place_progress(HWND progress, int kind) {
  RECT rect;
  GetWindowRect(progress, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Odd kinds go to the left edge, even ones a window's width further right: kind 9 at 0, kind 8
  // beside it.
  int x = kind % 2 != 0 ? 0 : width;
  // On a screen 1080 pixels high a window of 120 starts at 1080 - 18 - 120 = 942. The clamp below
  // keeps the top visible when the window is too tall for that.
  int y = GetSystemMetrics(SM_CYSCREEN) - kBottomGap - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetWindowPos(progress, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

HWND uploader_window() {
  return progress_transfer != nullptr ? progress_transfer->window : nullptr;
}

int net_message(unsigned id, UINT flags) { return Uploader_MessageBox(id, flags); }

LRESULT uploader_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      auto* transfer =
          static_cast<NetTransfer*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
      // Window, user data and progress_transfer are all set before the job starts, because the
      // hooks and the progress window use them while it runs.
      transfer->window = window;
      SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(transfer));
      progress_transfer = transfer;
      // All work happens here; the window is never shown and is not kept.
      const UploaderCommand& command = *pending_command;
      switch (command.job) {
        case UploaderCommand::kRun:
          Uploader_RunCommand(command.run, command.delete_file);
          job_result = 0;
          break;
        case UploaderCommand::kHandOff:
          Uploader_HandOff(transfer, command);
          job_result = 0;
          break;
        default:
          job_result = Uploader_Run(transfer, command);
          // Any result but these two is also the string id of the message that explains it.
          if (job_result != kUploaderHandled && job_result != kUploaderMenuDone) {
            BringWindowToTop(window);
            Uploader_MessageBox(static_cast<unsigned>(job_result), MB_OK | MB_ICONEXCLAMATION);
          }
          break;
      }
      Uploader_CloseProgress(transfer);
      // Makes CreateWindow destroy the window and return null, by which Uploader_Main knows to
      // return job_result without entering its loop.
      return -1;
    }
    case WM_DESTROY:
      PostQuitMessage(job_result);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

// Rounds down, so 999 of 1000 gives 99 and 100 appears only when everything is sent. An unknown
// total of 0 gives 0, and more sent than the total still gives 100.
int Uploader_Percent(std::uint64_t sent, std::uint64_t total) {
  if (total == 0 || sent >= total) return total == 0 ? 0 : 100;
  // The quotient of a 64-bit product: a file of gigabytes never overflows it.
  return static_cast<int>((static_cast<unsigned __int128>(sent) * 100) / total);
}

// The result stays within 0 and width: 1 of 3 bytes in 200 pixels gives 66. The first test also
// keeps a zero total from the division and a negative width from the unsigned cast.
int Uploader_BarWidth(std::uint64_t sent, std::uint64_t total, int width) {
  if (width <= 0 || total == 0) return 0;
  if (sent >= total) return width;
  return static_cast<int>((static_cast<unsigned __int128>(sent) * static_cast<unsigned>(width)) /
                          total);
}

const char* Uploader_ProgressCaption(int kind) {
  switch (kind) {
    case 0:
    case 2:
      return "Sending to OMS...";
    case 1:
      return "Uploading tree...";
    case 8:
    case 42:
      return "Uploading Book...";
    case 9:
    case 43:
      return "Uploading Book and OMS...";
    case 10:
      return "Uploading Home Page...";
    case 11:
      return "Uploading Picture...";
    case 40:
      return "Uploading PDF Book...";
    case 41:
      return "Uploading OMS File...";
    default:
      return "Uploading Report...";
  }
}

int Uploader_MessageBox(unsigned id, UINT flags) {
  char text[kTextRoom] = {};
  // An id without a string shows no box and returns 0, which is no button's id.
  if (LoadString(GetModuleHandle(nullptr), id, text, sizeof text) == 0) return 0;
  return MessageBox(nullptr, text, kBoxCaption, flags);
}

// Empties the queue without waiting. The job runs inside CreateWindow, before the loop of
// Uploader_Main, so during an upload this is what lets paints and the Cancel button through.
void Uploader_PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to the program's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // Read again for each message, since the one dispatched before may have closed the window.
    HWND progress = progress_transfer != nullptr ? progress_transfer->progress : nullptr;
    // A message the dialog has taken must not be dispatched a second time.
    if (progress != nullptr && IsDialogMessage(progress, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void Uploader_ShowProgress(NetTransfer* transfer, int kind) {
  // These four come before CreateDialogParam because the dialog procedure and the first paint
  // already read them.
  progress_transfer = transfer;
  progress_kind = kind;
  painted_percent = -1;
  painted_width = -1;
  HWND progress =
      CreateDialogParam(GetModuleHandle(nullptr), "PROGRESS", transfer->window, progress_proc, 0);
  transfer->progress = progress;
  // Without a window the upload can still go on: the update, the pump and the close all accept a
  // null progress handle.
  if (progress == nullptr) return;
  place_progress(progress, kind);
  ShowWindow(progress, SW_SHOW);
  UpdateWindow(progress);
  BringWindowToTop(progress);
}

void Uploader_UpdateProgress(NetTransfer* transfer) {
  HWND frame = transfer->progress != nullptr ? GetDlgItem(transfer->progress, kBarFrame) : nullptr;
  if (frame == nullptr) return;
  RECT rect;
  GetClientRect(frame, &rect);
  // Both values are compared because either can move alone: with 1000 bytes in 300 pixels, going
  // from 10 to 14 sent keeps 1% but lengthens the bar from 3 to 4 pixels.
  if (Uploader_Percent(transfer->sent, transfer->total) == painted_percent &&
      Uploader_BarWidth(transfer->sent, transfer->total, rect.right - rect.left) == painted_width) {
    return;
  }
  // No background erase, since paint_bar covers the whole frame and an erase would only flicker.
  // UpdateWindow then paints at once instead of waiting for the queue.
  InvalidateRect(frame, nullptr, FALSE);
  UpdateWindow(frame);
}

void Uploader_CloseProgress(NetTransfer* transfer) {
  // The handle may be null or its window already gone, so closing twice does no harm.
  if (transfer->progress != nullptr && IsWindow(transfer->progress)) {
    DestroyWindow(transfer->progress);
  }
  transfer->progress = nullptr;
}

int Uploader_Main(const std::vector<std::string>& args) {
  SetInstance(GetModuleHandle(nullptr));
  Ini_Initialize(nullptr);
  UploaderCommand command;
  const bool parsed = Uploader_ParseCommand(args, &command);
  // Comes before the test of parsed, so that a command line that fails to parse can be seen too.
  if (Ini_GetBool("Options", "OnlineUploadCommandLine", 0) != 0) {
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
    MessageBox(nullptr, line.c_str(), "ZKLSUB Command Line:", MB_OK);
  }
  if (!parsed) {
    Uploader_MessageBox(kUploaderBadFile, MB_OK | MB_ICONEXCLAMATION);
    return kUploaderBadFile;
  }
  NetHooks hooks;
  hooks.message = net_message;
  hooks.window = uploader_window;
  hooks.pump = Uploader_PumpMessages;
  // Must precede CreateWindow, because the job that needs the hooks runs inside that call.
  Net_SetHooks(hooks);

  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = uploader_proc;
  wc.cbWndExtra = 4;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = kUploaderClass;
  RegisterClass(&wc);
  NetTransfer transfer;
  transfer.connected = true;
  // Points at a local and is needed only during CreateWindow; WM_CREATE dereferences it unchecked,
  // so it must be set by then.
  pending_command = &command;
  job_result = 0;
  HWND window = CreateWindow(kUploaderClass, kUploaderClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                             GetModuleHandle(nullptr), &transfer);
  pending_command = nullptr;
  progress_transfer = nullptr;
  if (window == nullptr) return job_result;
  MSG msg;
  // Ends on WM_QUIT (0) and also on an error (-1), which a plain truth test would take for a
  // message.
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}
