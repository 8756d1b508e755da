#include "app/textviewer/text_viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/string_res.h"

namespace {

void (*opened_hook)(const TextViewerRecord&) = nullptr;

constexpr int kLargestPoints = 12;
constexpr int kSmallestPoints = 8;

// The edit control breaks lines at CR LF and makes a lone CR or LF into one; the viewer hands it
// the text already in that form so that what the control holds can be measured against it.
std::string with_crlf(const char* text, std::size_t length) {
  std::string out;
  out.reserve(length + length / 16);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The largest bold fixed-pitch font from 12 down to 8 points in which a line of `columns`
// characters fits the control; null when not even 8 points fits.
HFONT fitted_font(HWND control, std::uint32_t columns, int* points) {
  HDC dc = GetDC(control);
  if (dc == nullptr) return nullptr;
  RECT client{};
  GetClientRect(control, &client);
  const int per_inch = GetDeviceCaps(dc, LOGPIXELSY);
  HFONT chosen = nullptr;
  for (int size = kLargestPoints; size >= kSmallestPoints && chosen == nullptr; --size) {
    HFONT font = CreateFont(-((per_inch * size + 36) / 72), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 5, 1, 0,
                            FIXED_PITCH, "Courier New");
    if (font == nullptr) continue;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    if (client.right - client.left >= static_cast<LONG>(columns) * metrics.tmAveCharWidth) {
      chosen = font;
      *points = size;
    } else {
      DeleteObject(font);
    }
  }
  ReleaseDC(control, dc);
  return chosen;
}

void init(HWND dialog, TextViewerRecord& r) {
  HWND control = GetDlgItem(dialog, kIdcTextViewerText);
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    if (r.columns > 0) {
      r.font = fitted_font(control, r.columns, &r.points);
      if (r.font != nullptr) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(r.font), 0);
    }
    SetWindowText(control, r.text);
    if (static_cast<std::uint32_t>(GetWindowTextLength(control)) != r.length) {
      Dialog_End(dialog, kTextViewerTooBig);
      return;
    }
    if (r.caption != nullptr) SetWindowText(dialog, r.caption);
    const bool agree = (r.flags & kTextViewerAgree) != 0;
    ShowWindow(GetDlgItem(dialog, kTextViewerIAgree), agree ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kTextViewerCancel), agree ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kTextViewerOk), agree ? SW_HIDE : SW_SHOW);
  });
  // A failure while setting up leaves the text in the control's own font; the dialog goes on.
  if (code != 0) {
    ErrorClear();
    if (r.font != nullptr) {
      SendMessage(control, WM_SETFONT, 0, 0);
      DeleteObject(r.font);
      r.font = nullptr;
      r.points = 0;
    }
  }
  if (opened_hook != nullptr) opened_hook(r);
}

LRESULT viewer_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<TextViewerRecord*>(lparam);
    r->dialog = dialog;
    r->font = nullptr;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    init(dialog, *r);
    return TRUE;
  }
  auto* r = reinterpret_cast<TextViewerRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (r == nullptr || r->tag != kTextViewerTag)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    const int id = LOWORD(wparam);
    if (id == kTextViewerOk || id == kTextViewerIAgree || id == kTextViewerCancel) {
      Dialog_End(dialog, id);
      return 0;
    }
    if (id == IDCANCEL) {
      // Esc closes a plain viewer as OK; agreement has to be answered with a button.
      if ((r->flags & kTextViewerAgree) == 0) Dialog_End(dialog, kTextViewerOk);
      return 0;
    }
  }
  if (message == WM_DESTROY && r->font != nullptr) {
    DeleteObject(r->font);
    r->font = nullptr;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int show(HWND parent, const char* caption, const char* text, std::size_t length,
         std::uint32_t columns, std::uint32_t flags) {
  const std::string shown = with_crlf(text, length);
  TextViewerRecord r;
  r.flags = flags;
  r.caption = caption;
  r.text = shown.c_str();
  r.length = static_cast<std::uint32_t>(shown.size());
  r.columns = columns;
  return static_cast<int>(
      GvxDlg_Box("GVXDlgTextViewer", parent, viewer_proc, nullptr, reinterpret_cast<LPARAM>(&r)));
}

}  // namespace

int TextViewer_Dialog(HWND parent, const char* caption, const char* text, unsigned text_id,
                      std::uint32_t columns, std::uint32_t flags) {
  if (text != nullptr)
    return show(parent, caption, text, std::char_traits<char>::length(text), columns, flags);
  DWORD size = 0;
  HGLOBAL handle = nullptr;
  const void* data = Text_ResourceLoad(MAKEINTRESOURCE(text_id), &size, &handle);
  std::string loaded = data != nullptr ? std::string(static_cast<const char*>(data), size) : "";
  Resource_Delete(&size, &handle);
  // A resource may end in its terminating zero.
  while (!loaded.empty() && loaded.back() == '\0') loaded.pop_back();
  return show(parent, caption, loaded.data(), loaded.size(), columns, flags);
}

int TextFile_Load(HWND parent, const char* caption, const char* path, std::uint32_t columns,
                  std::uint32_t flags) {
  if (path == nullptr) return 0;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  // Only a plain file is a text to show: a folder or a device reads as nothing.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return 0;
  }
  if (static_cast<std::uint64_t>(info.st_size) + 1 > kTextFileLimit) {
    ::close(fd);
    return kTextViewerTooBig;
  }
  std::vector<char> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != bytes.size()) return 0;
  // Whatever fails while the file is shown leaves its caller a file it could not show.
  int result = 0;
  ErrorFrame guard;
  if (guard.Run([&] {
        result = show(parent, caption, bytes.data(), bytes.size(), columns, flags);
      }) != 0) {
    ErrorClear();
    return 0;
  }
  return result;
}

void TextViewer_SetOpenedHook(void (*hook)(const TextViewerRecord&)) { opened_hook = hook; }
