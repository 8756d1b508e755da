#include "platform/win/rich_edit_min.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/edit.h"
#include "platform/win/global_memory.h"
#include "platform/win/window_class.h"

namespace {

// Rich text read from the clipboard is bounded: beyond this the rest is not read.
constexpr std::size_t kMaxClipboardBytes = 16u << 20;

struct RichEditState {
  std::string text;
  LONG sel_start = 0;
  LONG sel_end = 0;
  // The rich text the whole content came from, while nothing else has changed it.
  std::string pasted_rtf;
};

// ---- Rich text to plain text ----

// Groups whose content is not text: font and colour tables, styles, document information,
// pictures and objects, and every group marked "\*" (optional destinations).
bool skipped_destination(const std::string& word) {
  static const char* const kSkipped[] = {"fonttbl", "colortbl",  "stylesheet", "info",
                                         "pict",    "object",    "header",     "footer",
                                         "headerl", "headerr",   "footerl",    "footerr",
                                         "fldinst", "themedata", "listtable",  "listoverridetable",
                                         "rsidtbl", "generator", "xmlnstbl",   "latentstyles"};
  for (const char* s : kSkipped) {
    if (word == s) return true;
  }
  return false;
}

void append_unicode(std::string* out, long code) {
  if (code < 0) code += 65536;
  const WCHAR wide = static_cast<WCHAR>(code);
  char narrow[4] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, narrow, sizeof narrow, nullptr, nullptr);
  out->append(narrow, static_cast<std::size_t>(std::max(n, 0)));
}

// The text of a rich-text document: paragraphs end in "\r\n", the formatting is dropped.
std::string text_from_rtf(const std::string& rtf) {
  struct Group {
    bool skip;
    int unicode_skip;
  };
  std::vector<Group> groups{{false, 1}};
  std::string out;
  int skip_after_unicode = 0;
  std::size_t i = 0;
  auto emit = [&](const std::string& s) {
    if (!groups.back().skip) out += s;
  };
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      groups.push_back(groups.back());
      ++i;
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (skip_after_unicode > 0) {
        --skip_after_unicode;
      } else {
        emit(std::string(1, c));
      }
      ++i;
      continue;
    }
    // A control symbol or word.
    if (++i >= rtf.size()) break;
    const char d = rtf[i];
    if (!std::isalpha(static_cast<unsigned char>(d))) {
      ++i;
      switch (d) {
        case '\\':
        case '{':
        case '}':
          emit(std::string(1, d));
          break;
        case '\'':
          if (i + 2 <= rtf.size()) {
            const std::string hex = rtf.substr(i, 2);
            i += 2;
            if (skip_after_unicode > 0) {
              --skip_after_unicode;
            } else if (std::isxdigit(static_cast<unsigned char>(hex[0])) &&
                       std::isxdigit(static_cast<unsigned char>(hex[1]))) {
              emit(std::string(1, static_cast<char>(std::stoi(hex, nullptr, 16))));
            }
          }
          break;
        case '~':
          emit("\xA0");
          break;
        case '_':
          emit("-");
          break;
        case '*':
          groups.back().skip = true;
          break;
        case '\r':
        case '\n':
          emit("\r\n");
          break;
        default:
          break;
      }
      continue;
    }
    std::string word;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) word += rtf[i++];
    std::string number;
    if (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
      number += rtf[i++];
      while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])) &&
             number.size() < 10) {
        number += rtf[i++];
      }
    }
    if (i < rtf.size() && rtf[i] == ' ') ++i;
    const long param = number.empty() || number == "-" ? 0 : std::stol(number);
    if (skipped_destination(word)) {
      groups.back().skip = true;
    } else if (word == "par" || word == "line") {
      emit("\r\n");
    } else if (word == "tab") {
      emit("\t");
    } else if (word == "uc") {
      groups.back().unicode_skip = static_cast<int>(std::clamp(param, 0L, 8L));
    } else if (word == "u") {
      if (!groups.back().skip) append_unicode(&out, param);
      skip_after_unicode = groups.back().unicode_skip;
    } else if (word == "emdash") {
      emit("\x97");
    } else if (word == "endash") {
      emit("\x96");
    } else if (word == "bullet") {
      emit("\x95");
    } else if (word == "lquote") {
      emit("\x91");
    } else if (word == "rquote") {
      emit("\x92");
    } else if (word == "ldblquote") {
      emit("\x93");
    } else if (word == "rdblquote") {
      emit("\x94");
    }
  }
  // A document ends its last paragraph with \par: that break is not part of the text.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

// ---- Plain text to rich text ----

std::string rtf_from_text(const std::string& text) {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
      "\\pard\\plain\\f0\\fs20 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\par\r\n";
    } else if (c == '\n') {
      out += "\\par\r\n";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else if (c >= 0x20) {
      out += static_cast<char>(c);
    }
  }
  out += "\\par\r\n}";
  return out;
}

// ---- The clipboard ----

std::string clipboard_bytes(UINT format) {
  auto data = static_cast<HGLOBAL>(GetClipboardData(format));
  if (data == nullptr) return {};
  const std::size_t size = std::min(GlobalSize(data), kMaxClipboardBytes);
  const auto* bytes = static_cast<const char*>(GlobalLock(data));
  if (bytes == nullptr) return {};
  std::string s(bytes, strnlen(bytes, size));
  GlobalUnlock(data);
  return s;
}

bool put(UINT format, const std::string& s) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  if (block == nullptr) return false;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  std::memcpy(bytes, s.c_str(), s.size() + 1);
  GlobalUnlock(block);
  if (SetClipboardData(format, block) == nullptr) {
    GlobalFree(block);
    return false;
  }
  return true;
}

// ---- The control ----

RichEditState* state(HWND window) { return control_state<RichEditState>(window); }

LONG length(const RichEditState& s) { return static_cast<LONG>(s.text.size()); }

void set_selection(RichEditState* s, LONG start, LONG end) {
  const LONG n = length(*s);
  if (start < 0) {
    s->sel_start = s->sel_end = n;  // no selection: the caret at the end
    return;
  }
  if (end < 0 || end > n) end = n;
  start = std::min(start, n);
  s->sel_start = std::min(start, end);
  s->sel_end = std::max(start, end);
}

void replace_selection(RichEditState* s, const std::string& with) {
  s->text.replace(static_cast<std::size_t>(s->sel_start),
                  static_cast<std::size_t>(s->sel_end - s->sel_start), with);
  s->sel_start = s->sel_end = s->sel_start + static_cast<LONG>(with.size());
  s->pasted_rtf.clear();
}

LRESULT on_paste(HWND window, RichEditState* s) {
  if (GetWindowLong(window, GWL_STYLE) & ES_READONLY) return 0;
  if (!OpenClipboard(window)) return 0;
  const UINT rtf_format = RegisterClipboardFormat(CF_RTF);
  std::string rtf;
  std::string text;
  if (IsClipboardFormatAvailable(rtf_format)) {
    rtf = clipboard_bytes(rtf_format);
    text = text_from_rtf(rtf);
  } else {
    text = clipboard_bytes(CF_TEXT);
    rtf.clear();
  }
  CloseClipboard();
  const bool whole = s->sel_start == 0 && s->sel_end == length(*s);
  replace_selection(s, text);
  if (whole && !rtf.empty()) s->pasted_rtf = rtf;
  return 0;
}

LRESULT on_copy(HWND window, RichEditState* s) {
  if (s->sel_start == s->sel_end) return 0;
  const std::string text = s->text.substr(static_cast<std::size_t>(s->sel_start),
                                          static_cast<std::size_t>(s->sel_end - s->sel_start));
  const bool whole = s->sel_start == 0 && s->sel_end == length(*s);
  const std::string rtf = whole && !s->pasted_rtf.empty() ? s->pasted_rtf : rtf_from_text(text);
  if (!OpenClipboard(window)) return 0;
  EmptyClipboard();
  put(CF_TEXT, text);
  put(RegisterClipboardFormat(CF_RTF), rtf);
  CloseClipboard();
  return 0;
}

LRESULT on_get_text(const RichEditState& s, WPARAM size, LPSTR buffer) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = std::min(s.text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, s.text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT dispatch(HWND window, RichEditState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lparam);
      if (cs != nullptr && cs->lpszName != nullptr) s->text = cs->lpszName;
      return DefWindowProc(window, message, wparam, lparam);
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<LPCSTR>(lparam);
      s->text = text != nullptr ? text : "";
      s->sel_start = s->sel_end = 0;
      s->pasted_rtf.clear();
      return TRUE;
    }
    case WM_GETTEXT:
      return on_get_text(*s, wparam, reinterpret_cast<LPSTR>(lparam));
    case WM_GETTEXTLENGTH:
      return length(*s);
    case WM_PASTE:
      return on_paste(window, s);
    case WM_COPY:
      return on_copy(window, s);
    case WM_CUT:
      on_copy(window, s);
      if ((s = state(window)) != nullptr && !(GetWindowLong(window, GWL_STYLE) & ES_READONLY)) {
        replace_selection(s, "");
      }
      return 0;
    case WM_CLEAR:
      replace_selection(s, "");
      return 0;
    case EM_EXSETSEL: {
      const auto* range = reinterpret_cast<const CHARRANGE*>(lparam);
      if (range != nullptr) set_selection(s, range->cpMin, range->cpMax);
      return s->sel_end;
    }
    case EM_EXGETSEL:
      if (auto* range = reinterpret_cast<CHARRANGE*>(lparam); range != nullptr) {
        range->cpMin = s->sel_start;
        range->cpMax = s->sel_end;
      }
      return 0;
    case EM_SETSEL:
      set_selection(s, static_cast<LONG>(wparam), static_cast<LONG>(lparam));
      return 0;
    case EM_GETSEL:
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(s->sel_start);
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(s->sel_end);
      return MAKELONG(s->sel_start, s->sel_end);
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<LPCSTR>(lparam);
      replace_selection(s, text != nullptr ? text : "");
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_rich_edit_class() {
  return control_register(RICHEDIT_CLASS10A, control_proc<RichEditState, dispatch>, 0, IDC_IBEAM);
}
