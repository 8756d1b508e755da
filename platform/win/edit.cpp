#include "platform/win/edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/caret.h"
#include "platform/win/clipboard.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/edit_text.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/region.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

namespace {

// The limit of a new edit, and of one told "no limit" (EM_LIMITTEXT 0).
constexpr std::size_t kDefaultLimit = 32767;
constexpr std::size_t kNoLimit = 0x7FFFFFFE;
// Tab stops fall every 32 dialog units (eight average characters) unless set.
constexpr int kDefaultTabUnits = 32;
constexpr int kWheelLines = 3;

struct EditState {
  EditText text;
  HFONT font = nullptr;
  int widths[256] = {};
  int line_height = 16;
  int average_width = 8;
  int left_margin = 1;
  int right_margin = 1;
  bool has_rect = false;  // EM_SETRECT gave the formatting rectangle
  RECT rect{};
  char password = '*';
  std::vector<int> tab_stops;  // pixels from the line's start; empty: the default stops
  std::vector<EditLine> lines;
  int x_offset = 0;          // pixels scrolled sideways
  int first_line = 0;        // the top line shown (multi-line)
  int goal_x = -1;           // the column Up and Down keep to
  bool at_line_end = false;  // the caret shows at the end of a wrapped line, not the next start
  bool focused = false;
  bool selecting = false;  // the mouse is dragging a selection
  // The scroll bars asked for at creation: they stay, greyed while there is nothing to scroll.
  bool vertical_bar = false;
  bool horizontal_bar = false;
};

EditState* state(HWND window) { return control_state<EditState>(window); }
DWORD style_of(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }
bool multi_line(HWND window) { return (style_of(window) & ES_MULTILINE) != 0; }
bool read_only(HWND window) { return (style_of(window) & ES_READONLY) != 0; }
bool is_password(HWND window) {
  return (style_of(window) & (ES_PASSWORD | ES_MULTILINE)) == ES_PASSWORD;
}

bool notify(HWND window, WORD code) { return control_notify(window, GetParent(window), code); }

// ---- Measuring and laying out ----

void measure_font(HWND window, EditState* s) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, control_font_or_system(s->font));
  GetCharWidth32(dc, 0, 255, s->widths);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  s->line_height = std::max<int>(tm.tmHeight, 1);
  s->average_width = std::max<int>(tm.tmAveCharWidth, 1);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
}

RECT format_rect(HWND window, const EditState* s) {
  if (s->has_rect) return s->rect;
  RECT r;
  GetClientRect(window, &r);
  r.left += s->left_margin;
  r.right -= s->right_margin;
  if (r.right < r.left) r.right = r.left;
  return r;
}

int tab_advance(const EditState* s, int x) {
  if (s->tab_stops.size() > 1) {
    for (int stop : s->tab_stops) {
      if (stop > x) return stop - x;
    }
  }
  const int every =
      s->tab_stops.size() == 1 ? s->tab_stops[0] : kDefaultTabUnits * s->average_width / 4;
  const int step = std::max(every, 1);
  return (x / step + 1) * step - x;
}

// The width of character `index` set at x from the line's start.
int advance(HWND window, const EditState* s, std::size_t index, int x) {
  if (is_password(window)) return s->widths[static_cast<unsigned char>(s->password)];
  const char c = s->text.text()[index];
  if (c == '\t' && multi_line(window)) return tab_advance(s, x);
  return s->widths[static_cast<unsigned char>(c)];
}

bool wraps(HWND window, const EditState* s) {
  const DWORD style = style_of(window);
  return (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL) && !s->horizontal_bar;
}

void relayout(HWND window, EditState* s) {
  const RECT r = format_rect(window, s);
  const int width = wraps(window, s) ? std::max<int>(r.right - r.left, 1) : 0;
  if (multi_line(window)) {
    s->lines = edit_break_lines(s->text.text(), width,
                                [&](std::size_t i, int x) { return advance(window, s, i, x); });
  } else {
    const std::size_t n = s->text.size();
    s->lines.assign(1, EditLine{0, n, n});
  }
}

int line_of(const EditState* s, std::size_t pos) {
  auto it = std::upper_bound(s->lines.begin(), s->lines.end(), pos,
                             [](std::size_t p, const EditLine& l) { return p < l.start; });
  return std::max(0, static_cast<int>(it - s->lines.begin()) - 1);
}

// The line the caret shows on: the end of a wrapped line may show there rather than at the start
// of the next.
int caret_line(const EditState* s) {
  const std::size_t caret = s->text.caret();
  const int line = line_of(s, caret);
  if (s->at_line_end && line > 0 && s->lines[line].start == caret &&
      s->lines[line - 1].next == caret && s->lines[line - 1].end == caret) {
    return line - 1;
  }
  return line;
}

int width_between(HWND window, const EditState* s, std::size_t from, std::size_t to) {
  int x = 0;
  for (std::size_t i = from; i < to; ++i) x += advance(window, s, i, x);
  return x;
}

int line_width(HWND window, const EditState* s, int line) {
  const EditLine& l = s->lines[static_cast<std::size_t>(line)];
  return width_between(window, s, l.start, l.end);
}

// Where a line starts inside the formatting rectangle, by the alignment.
int line_indent(HWND window, const EditState* s, int line) {
  const RECT r = format_rect(window, s);
  const int room = r.right - r.left;
  const DWORD align = style_of(window) & (ES_CENTER | ES_RIGHT);
  if (align == ES_LEFT) return 0;
  const int w = line_width(window, s, line);
  if (w >= room) return 0;
  return align == ES_CENTER ? (room - w) / 2 : room - w;
}

int visible_lines(HWND window, const EditState* s) {
  const RECT r = format_rect(window, s);
  return std::max(1, static_cast<int>((r.bottom - r.top) / s->line_height));
}

// The top of a line in client coordinates.
int line_top(HWND window, const EditState* s, int line) {
  const RECT r = format_rect(window, s);
  if (!multi_line(window)) {
    return r.top + std::max(0, static_cast<int>((r.bottom - r.top - s->line_height) / 2));
  }
  return r.top + (line - s->first_line) * s->line_height;
}

POINT point_of(HWND window, const EditState* s, std::size_t pos, int line) {
  const RECT r = format_rect(window, s);
  const EditLine& l = s->lines[static_cast<std::size_t>(line)];
  const int x = width_between(window, s, l.start, std::min(pos, l.end));
  return POINT{r.left + line_indent(window, s, line) + x - s->x_offset, line_top(window, s, line)};
}

// The character boundary nearest to x on a line.
std::size_t pos_in_line(HWND window, const EditState* s, int line, int x) {
  const EditLine& l = s->lines[static_cast<std::size_t>(line)];
  int at = 0;
  for (std::size_t i = l.start; i < l.end; ++i) {
    const int w = advance(window, s, i, at);
    if (x < at + (w + 1) / 2) return i;
    at += w;
  }
  return l.end;
}

int x_in_line(HWND window, const EditState* s, POINT client, int line) {
  const RECT r = format_rect(window, s);
  return client.x - r.left - line_indent(window, s, line) + s->x_offset;
}

std::size_t pos_at_point(HWND window, EditState* s, POINT client, int* line_out = nullptr) {
  int line = 0;
  if (multi_line(window)) {
    const RECT r = format_rect(window, s);
    const int dy = client.y - r.top;
    line = s->first_line + (dy < 0 ? -1 - (-dy - 1) / s->line_height : dy / s->line_height);
    line = std::clamp(line, 0, static_cast<int>(s->lines.size()) - 1);
  }
  if (line_out) *line_out = line;
  return pos_in_line(window, s, line, x_in_line(window, s, client, line));
}

// ---- Scrolling, the caret and repainting ----

void update_scroll_bars(HWND window, EditState* s) {
  constexpr UINT kMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (s->vertical_bar) {
    SCROLLINFO si{sizeof si,
                  kMask,
                  0,
                  static_cast<int>(s->lines.size()) - 1,
                  static_cast<UINT>(visible_lines(window, s)),
                  s->first_line,
                  0};
    SetScrollInfo(window, SB_VERT, &si, TRUE);
  }
  if (s->horizontal_bar && (s = state(window)) != nullptr) {
    int widest = 0;
    for (int i = 0; i < static_cast<int>(s->lines.size()); ++i) {
      widest = std::max(widest, line_width(window, s, i));
    }
    const RECT r = format_rect(window, s);
    SCROLLINFO si{
        sizeof si,   kMask, 0, widest, static_cast<UINT>(std::max<int>(r.right - r.left, 1)),
        s->x_offset, 0};
    SetScrollInfo(window, SB_HORZ, &si, TRUE);
  }
}

void place_caret(HWND window, const EditState* s) {
  if (!s->focused) return;
  const int line = caret_line(s);
  const POINT p = point_of(window, s, s->text.caret(), line);
  SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret shows; answers whether anything moved.
bool scroll_to_caret(HWND window, EditState* s) {
  const RECT r = format_rect(window, s);
  const int width = r.right - r.left;
  const int line = caret_line(s);
  bool moved = false;
  if (multi_line(window)) {
    const int shown = visible_lines(window, s);
    int first = s->first_line;
    if (line < first) first = line;
    if (line >= first + shown) first = line - shown + 1;
    if (first != s->first_line) {
      s->first_line = first;
      moved = true;
    }
  }
  const EditLine& l = s->lines[static_cast<std::size_t>(line)];
  const int x = line_indent(window, s, line) +
                width_between(window, s, l.start, std::min(s->text.caret(), l.end));
  int offset = s->x_offset;
  if (x < offset) offset = std::max(0, x - width / 3);
  if (x > offset + width - 1) offset = x - width + width / 3;
  if (!multi_line(window) && !(style_of(window) & ES_AUTOHSCROLL)) offset = 0;
  if (wraps(window, s)) offset = 0;
  if (offset != s->x_offset) {
    s->x_offset = std::max(0, offset);
    moved = true;
  }
  return moved;
}

// After any change to text, selection or scrolling: the layout, the scroll bars, the caret and the
// picture follow.
void refresh(HWND window, bool text_changed) {
  EditState* s = state(window);
  if (!s) return;
  if (text_changed) relayout(window, s);
  scroll_to_caret(window, s);
  InvalidateRect(window, nullptr, TRUE);
  place_caret(window, s);
  update_scroll_bars(window, s);
}

void select(HWND window, std::size_t anchor, std::size_t caret, bool at_line_end = false) {
  EditState* s = state(window);
  s->text.Select(anchor, caret);
  s->at_line_end = at_line_end;
  s->text.BreakUndoRun();
  refresh(window, false);
}

// ---- Changing the text ----

std::string convert_case(HWND window, std::string text) {
  const DWORD style = style_of(window);
  const DWORD map = (style & ES_UPPERCASE)   ? LCMAP_UPPERCASE
                    : (style & ES_LOWERCASE) ? LCMAP_LOWERCASE
                                             : 0;
  if (map == 0 || text.empty()) return text;
  std::string out(text.size(), '\0');
  LCMapString(GetUserDefaultLCID(), map, text.data(), static_cast<int>(text.size()), out.data(),
              static_cast<int>(out.size()));
  return out;
}

// A single-line edit keeps the first line of what it is given; a multi-line one turns a lone
// "\n" or "\r" into "\r\n".
std::string fit_lines(HWND window, const std::string& text) {
  if (!multi_line(window)) return text.substr(0, text.find_first_of("\r\n"));
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// True when the text needs more room than the edit can give: wider than a single-line edit that
// does not scroll sideways, or more lines than a multi-line edit that does not scroll down.
bool overflows(HWND window, const EditState* s) {
  const DWORD style = style_of(window);
  const RECT r = format_rect(window, s);
  if (!(style & ES_MULTILINE)) {
    return !(style & ES_AUTOHSCROLL) && line_width(window, s, 0) > r.right - r.left;
  }
  if (!(style & ES_AUTOVSCROLL) && !s->vertical_bar &&
      static_cast<int>(s->lines.size()) > visible_lines(window, s)) {
    return true;
  }
  return false;
}

// Replaces the selection as the user would: within the limit and the room, then EN_MAXTEXT when
// something was left out, and EN_UPDATE and EN_CHANGE when the text changed.
void replace(HWND window, const std::string& insert, bool undoable, EditText::Change kind) {
  EditState* s = state(window);
  const std::string text = convert_case(window, fit_lines(window, insert));
  const EditText before = s->text;
  const bool fits = s->text.ReplaceSelection(text, undoable, kind);
  relayout(window, s);
  bool full = !fits;
  if (overflows(window, s)) {
    s->text = before;
    relayout(window, s);
    full = true;
  }
  const bool changed = s->text.text() != before.text();
  s->at_line_end = false;
  refresh(window, changed);
  if (full && !notify(window, EN_MAXTEXT)) return;
  if (changed && notify(window, EN_UPDATE)) notify(window, EN_CHANGE);
}

void delete_at_caret(HWND window, bool backward) {
  EditState* s = state(window);
  if (read_only(window)) return;
  if (s->text.has_selection()) {
    replace(window, "", true, EditText::Change::kOther);
    return;
  }
  const std::string& t = s->text.text();
  std::size_t pos = s->text.caret();
  if (backward) {
    if (pos == 0) return;
    const std::size_t from =
        (pos >= 2 && t[pos - 1] == '\n' && t[pos - 2] == '\r') ? pos - 2 : pos - 1;
    s->text.Select(pos, from);
  } else {
    if (pos >= t.size()) return;
    const std::size_t to =
        (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') ? pos + 2 : pos + 1;
    s->text.Select(pos, to);
  }
  replace(window, "", true, backward ? EditText::Change::kBackspace : EditText::Change::kDelete);
}

// ---- The clipboard ----

void copy(HWND window) {
  EditState* s = state(window);
  if (is_password(window) || !s->text.has_selection()) return;
  const std::string text = s->text.text().substr(
      s->text.selection_start(), s->text.selection_end() - s->text.selection_start());
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    void* bytes = GlobalLock(block);
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

void paste(HWND window) {
  if (read_only(window) || !OpenClipboard(window)) return;
  std::string text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    auto* block = static_cast<HGLOBAL>(data);
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
      const std::size_t size = GlobalSize(block);
      text.assign(bytes, strnlen(bytes, size));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  if (!text.empty() && IsWindow(window)) replace(window, text, true, EditText::Change::kOther);
}

void cut(HWND window) {
  if (read_only(window) || is_password(window) || !state(window)->text.has_selection()) return;
  copy(window);
  if (IsWindow(window)) replace(window, "", true, EditText::Change::kOther);
}

bool undo(HWND window) {
  EditState* s = state(window);
  if (read_only(window) || !s->text.CanUndo()) return false;
  s->text.Undo();
  refresh(window, true);
  if (notify(window, EN_UPDATE)) notify(window, EN_CHANGE);
  return true;
}

// ---- Keys and the mouse ----

std::size_t step_left(const std::string& t, std::size_t pos) {
  if (pos == 0) return 0;
  return (pos >= 2 && t[pos - 1] == '\n' && t[pos - 2] == '\r') ? pos - 2 : pos - 1;
}

std::size_t step_right(const std::string& t, std::size_t pos) {
  if (pos >= t.size()) return t.size();
  return (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') ? pos + 2 : pos + 1;
}

// Moves the caret to `pos` (extending the selection when shift is held).
void move_caret(HWND window, std::size_t pos, bool extend, bool keep_goal = false,
                bool at_line_end = false) {
  EditState* s = state(window);
  if (!keep_goal) s->goal_x = -1;
  select(window, extend ? s->text.anchor() : pos, pos, at_line_end);
}

void move_line(HWND window, int delta, bool extend) {
  EditState* s = state(window);
  const int from = caret_line(s);
  const int to = std::clamp(from + delta, 0, static_cast<int>(s->lines.size()) - 1);
  if (s->goal_x < 0) {
    const EditLine& l = s->lines[static_cast<std::size_t>(from)];
    s->goal_x = line_indent(window, s, from) +
                width_between(window, s, l.start, std::min(s->text.caret(), l.end));
  }
  const std::size_t pos = pos_in_line(window, s, to, s->goal_x - line_indent(window, s, to));
  const EditLine& target = s->lines[static_cast<std::size_t>(to)];
  if (delta != 0 && to != from) {
    // Page keys move the view with the caret.
    if (std::abs(delta) > 1) s->first_line = std::max(0, s->first_line + (to - from));
  }
  move_caret(window, pos, extend, true, pos == target.end && target.end == target.next);
}

LRESULT on_key_down(HWND window, WPARAM key) {
  EditState* s = state(window);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const std::string& t = s->text.text();
  const std::size_t caret = s->text.caret();
  const bool multi = multi_line(window);
  switch (key) {
    case VK_LEFT:
      if (!shift && !ctrl && s->text.has_selection()) {
        move_caret(window, s->text.selection_start(), false);
      } else {
        move_caret(window, ctrl ? s->text.WordStartBefore(caret) : step_left(t, caret), shift);
      }
      return 0;
    case VK_RIGHT:
      if (!shift && !ctrl && s->text.has_selection()) {
        move_caret(window, s->text.selection_end(), false);
      } else {
        move_caret(window, ctrl ? s->text.WordEndAfter(caret) : step_right(t, caret), shift);
      }
      return 0;
    case VK_HOME:
      move_caret(window, ctrl ? 0 : s->lines[static_cast<std::size_t>(caret_line(s))].start, shift);
      return 0;
    case VK_END: {
      if (ctrl) {
        move_caret(window, t.size(), shift);
      } else {
        const EditLine& l = s->lines[static_cast<std::size_t>(caret_line(s))];
        move_caret(window, l.end, shift, false, l.end == l.next);
      }
      return 0;
    }
    case VK_UP:
    case VK_DOWN:
      if (multi) {
        move_line(window, key == VK_UP ? -1 : 1, shift);
      } else {
        move_caret(window, key == VK_UP ? step_left(t, caret) : step_right(t, caret), shift);
      }
      return 0;
    case VK_PRIOR:
    case VK_NEXT:
      if (multi) {
        const int page = visible_lines(window, s);
        move_line(window, key == VK_PRIOR ? -page : page, shift);
      }
      return 0;
    case VK_DELETE:
      if (shift) {
        cut(window);
      } else {
        delete_at_caret(window, false);
      }
      return 0;
    case VK_INSERT:
      if (ctrl) copy(window);
      if (shift) paste(window);
      return 0;
    default:
      return 0;
  }
}

LRESULT on_char(HWND window, WPARAM wparam) {
  const auto c = static_cast<unsigned char>(wparam & 0xFF);
  switch (c) {
    case 3:  // Ctrl+C
      copy(window);
      return 0;
    case 22:  // Ctrl+V
      paste(window);
      return 0;
    case 24:  // Ctrl+X
      cut(window);
      return 0;
    case 26:  // Ctrl+Z
      undo(window);
      return 0;
    case 8:
      delete_at_caret(window, true);
      return 0;
    case '\r':
    case '\n':
      if (multi_line(window) && !read_only(window)) {
        replace(window, "\r\n", true, EditText::Change::kTyping);
      }
      return 0;
    case '\t':
      if (multi_line(window) && !read_only(window)) {
        replace(window, "\t", true, EditText::Change::kTyping);
      }
      return 0;
    default:
      break;
  }
  if (c < 32 || c == 127) return 0;
  if (read_only(window)) {
    MessageBeep(0);
    return 0;
  }
  if ((style_of(window) & ES_NUMBER) && (c < '0' || c > '9')) {
    MessageBeep(0);
    return 0;
  }
  replace(window, std::string(1, static_cast<char>(c)), true, EditText::Change::kTyping);
  return 0;
}

LRESULT on_button_down(HWND window, LPARAM lparam, bool double_click) {
  if (GetFocus() != window) {
    SetFocus(window);
    if (!IsWindow(window)) return 0;
  }
  EditState* s = state(window);
  int line = 0;
  const POINT p = point_from_lparam(lparam);
  const std::size_t pos = pos_at_point(window, s, p, &line);
  const EditLine& l = s->lines[static_cast<std::size_t>(line)];
  const bool line_end = pos == l.end && l.end == l.next;
  if (double_click) {
    const std::string& t = s->text.text();
    auto word = [&](std::size_t i) {
      return t[i] != ' ' && t[i] != '\t' && t[i] != '\r' && t[i] != '\n';
    };
    std::size_t start = pos, end = pos;
    while (start > 0 && word(start - 1)) --start;
    while (end < t.size() && word(end)) ++end;
    s->goal_x = -1;
    select(window, start, end);
    return 0;
  }
  const bool extend = (GetKeyState(VK_SHIFT) < 0);
  s->goal_x = -1;
  select(window, extend ? s->text.anchor() : pos, pos, line_end);
  if ((s = state(window)) == nullptr) return 0;
  s->selecting = true;
  SetCapture(window);
  return 0;
}

LRESULT on_mouse_move(HWND window, LPARAM lparam) {
  EditState* s = state(window);
  if (!s->selecting || GetCapture() != window) return 0;
  int line = 0;
  const std::size_t pos = pos_at_point(window, s, point_from_lparam(lparam), &line);
  if (pos == s->text.caret()) return 0;
  s->goal_x = -1;
  select(window, s->text.anchor(), pos);
  return 0;
}

LRESULT on_button_up(HWND window) {
  EditState* s = state(window);
  if (!s->selecting) return 0;
  s->selecting = false;
  if (GetCapture() == window) ReleaseCapture();
  return 0;
}

LRESULT on_set_focus(HWND window) {
  EditState* s = state(window);
  s->focused = true;
  CreateCaret(window, nullptr, 1, s->line_height);
  place_caret(window, s);
  ShowCaret(window);
  if (s->text.has_selection()) InvalidateRect(window, nullptr, TRUE);
  notify(window, EN_SETFOCUS);
  return 0;
}

LRESULT on_kill_focus(HWND window) {
  EditState* s = state(window);
  s->focused = false;
  s->selecting = false;
  DestroyCaret();
  if (s->text.has_selection() && !(style_of(window) & ES_NOHIDESEL)) {
    InvalidateRect(window, nullptr, TRUE);
  }
  if (GetCapture() == window) ReleaseCapture();
  if (IsWindow(window)) notify(window, EN_KILLFOCUS);
  return 0;
}

// ---- Scrolling by message ----

void scroll_lines(HWND window, int delta) {
  EditState* s = state(window);
  const int last = std::max(0, static_cast<int>(s->lines.size()) - 1);
  const int first = std::clamp(s->first_line + delta, 0, last);
  if (first == s->first_line) return;
  s->first_line = first;
  InvalidateRect(window, nullptr, TRUE);
  place_caret(window, s);
  update_scroll_bars(window, s);
}

void scroll_pixels(HWND window, int delta) {
  EditState* s = state(window);
  const int offset = std::max(0, s->x_offset + delta);
  if (offset == s->x_offset) return;
  s->x_offset = offset;
  InvalidateRect(window, nullptr, TRUE);
  place_caret(window, s);
  update_scroll_bars(window, s);
}

LRESULT on_vscroll(HWND window, WORD code, bool from_bar) {
  EditState* s = state(window);
  if (!multi_line(window)) return 0;
  const int before = s->first_line;
  const int last = static_cast<int>(s->lines.size()) - 1;
  scroll_lines(window, control_scroll_target(window, SB_VERT, code, before, 1,
                                             visible_lines(window, s), last) -
                           before);
  if ((s = state(window)) == nullptr) return 0;
  const int moved = s->first_line - before;
  if (from_bar && moved != 0) notify(window, EN_VSCROLL);
  return MAKELRESULT(moved, TRUE);
}

LRESULT on_hscroll(HWND window, WORD code) {
  EditState* s = state(window);
  const RECT r = format_rect(window, s);
  const int before = s->x_offset;
  const int page = std::max<int>(r.right - r.left, 1);
  scroll_pixels(
      window, control_scroll_target(window, SB_HORZ, code, before, s->average_width, page, before) -
                  before);
  if ((s = state(window)) != nullptr && s->x_offset != before) notify(window, EN_HSCROLL);
  return 0;
}

// ---- Painting ----

void draw_line(HWND window, const EditState* s, HDC dc, int line, bool show_selection) {
  const EditLine& l = s->lines[static_cast<std::size_t>(line)];
  const POINT at = point_of(window, s, l.start, line);
  const std::size_t n = l.end - l.start;
  std::string shown(n, '\0');
  std::vector<int> dx(n);
  int x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s->text.text()[l.start + i];
    shown[i] = is_password(window) ? s->password : (c == '\t' ? ' ' : c);
    dx[i] = advance(window, s, l.start + i, x);
    x += dx[i];
  }
  if (n > 0) ExtTextOut(dc, at.x, at.y, 0, nullptr, shown.data(), static_cast<UINT>(n), dx.data());
  if (!show_selection) return;
  const std::size_t from = std::max(s->text.selection_start(), l.start);
  const std::size_t to = std::min(s->text.selection_end(), l.end);
  if (from >= to) return;
  int left = at.x;
  for (std::size_t i = l.start; i < from; ++i) left += dx[i - l.start];
  int right = left;
  for (std::size_t i = from; i < to; ++i) right += dx[i - l.start];
  const RECT band{left, at.y, right, at.y + s->line_height};
  const COLORREF old_text = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  const COLORREF old_back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  ExtTextOut(dc, left, at.y, ETO_OPAQUE | ETO_CLIPPED, &band, shown.data() + (from - l.start),
             static_cast<UINT>(to - from), dx.data() + (from - l.start));
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
}

void paint(HWND window, WPARAM wparam) {
  ControlPaint p(window, wparam);
  EditState* s = state(window);
  if (!s) return;
  const bool enabled = IsWindowEnabled(window) != FALSE;
  const UINT ask = (enabled && !read_only(window)) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
  HBRUSH brush = control_brush(window, GetParent(window), p.dc(), ask);
  if ((s = state(window)) == nullptr) return;
  FillRect(p.dc(), &p.client(), brush);
  SelectObject(p.dc(), control_font_or_system(s->font));
  SetBkMode(p.dc(), TRANSPARENT);
  if (!enabled) SetTextColor(p.dc(), GetSysColor(COLOR_GRAYTEXT));
  const RECT r = format_rect(window, s);
  IntersectClipRect(p.dc(), r.left, r.top, r.right, r.bottom);
  const bool show_selection = s->focused || (style_of(window) & ES_NOHIDESEL);
  if (!multi_line(window)) {
    draw_line(window, s, p.dc(), 0, show_selection);
    return;
  }
  const int last =
      std::min(static_cast<int>(s->lines.size()), s->first_line + visible_lines(window, s) + 1);
  for (int line = s->first_line; line < last; ++line) {
    draw_line(window, s, p.dc(), line, show_selection);
  }
}

// ---- Messages ----

LRESULT on_create(HWND window, const CREATESTRUCT* cs) {
  EditState* s = state(window);
  s->text.set_limit(kDefaultLimit);
  s->vertical_bar = (cs->style & WS_VSCROLL) != 0;
  s->horizontal_bar = (cs->style & WS_HSCROLL) != 0;
  measure_font(window, s);
  s->text.SetText(fit_lines(window, cs->lpszName ? cs->lpszName : ""));
  relayout(window, s);
  update_scroll_bars(window, s);
  return 0;
}

LRESULT on_set_text(HWND window, LPCSTR text) {
  EditState* s = state(window);
  s->text.SetText(fit_lines(window, text ? text : ""));
  s->x_offset = 0;
  s->first_line = 0;
  s->goal_x = -1;
  refresh(window, true);
  if (!multi_line(window) && notify(window, EN_UPDATE)) notify(window, EN_CHANGE);
  return TRUE;
}

LRESULT on_get_text(HWND window, WPARAM size, LPSTR buffer) {
  const EditState* s = state(window);
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(s->text.size(), size - 1);
  std::memcpy(buffer, s->text.text().data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT on_set_font(HWND window, HFONT font, bool redraw) {
  EditState* s = state(window);
  s->font = font;
  measure_font(window, s);
  relayout(window, s);
  if (s->focused) {
    CreateCaret(window, nullptr, 1, s->line_height);
    ShowCaret(window);
  }
  scroll_to_caret(window, s);
  place_caret(window, s);
  update_scroll_bars(window, s);
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT on_get_sel(HWND window, WPARAM wparam, LPARAM lparam) {
  const EditState* s = state(window);
  const auto start = static_cast<DWORD>(s->text.selection_start());
  const auto end = static_cast<DWORD>(s->text.selection_end());
  if (wparam) *reinterpret_cast<DWORD*>(wparam) = start;
  if (lparam) *reinterpret_cast<DWORD*>(lparam) = end;
  if (start > 0xFFFF || end > 0xFFFF) return -1;
  return MAKELRESULT(start, end);
}

LRESULT on_set_sel(HWND window, WPARAM wparam, LPARAM lparam) {
  EditState* s = state(window);
  const auto start = static_cast<long long>(static_cast<LONG>(wparam));
  const auto end = static_cast<long long>(static_cast<LONG>(lparam));
  if (start < 0) {  // -1: no selection, the caret stays
    select(window, s->text.caret(), s->text.caret());
    return 0;
  }
  const std::size_t size = s->text.size();
  const std::size_t anchor = std::min<std::size_t>(static_cast<std::size_t>(start), size);
  const std::size_t caret =
      end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
  s->goal_x = -1;
  s->text.Select(anchor, caret);
  s->at_line_end = false;
  s->text.BreakUndoRun();
  InvalidateRect(window, nullptr, TRUE);
  place_caret(window, s);
  return 0;
}

int line_index(const EditState* s, WPARAM wparam) {
  const auto line = static_cast<LONG>(wparam);
  if (line < 0) return static_cast<int>(s->lines[static_cast<std::size_t>(caret_line(s))].start);
  if (line >= static_cast<LONG>(s->lines.size())) return -1;
  return static_cast<int>(s->lines[static_cast<std::size_t>(line)].start);
}

LRESULT line_length(const EditState* s, WPARAM wparam) {
  const auto pos = static_cast<LONG>(wparam);
  if (pos < 0) {
    // The characters of the selected lines that are not selected.
    const EditLine& first =
        s->lines[static_cast<std::size_t>(line_of(s, s->text.selection_start()))];
    const EditLine& last = s->lines[static_cast<std::size_t>(line_of(s, s->text.selection_end()))];
    return static_cast<LRESULT>((s->text.selection_start() - first.start) +
                                (last.end - std::min(last.end, s->text.selection_end())));
  }
  const EditLine& l = s->lines[static_cast<std::size_t>(line_of(s, static_cast<std::size_t>(pos)))];
  return static_cast<LRESULT>(l.end - l.start);
}

LRESULT get_line(HWND window, WPARAM line, LPARAM buffer) {
  const EditState* s = state(window);
  if (buffer == 0) return 0;
  auto* out = reinterpret_cast<char*>(buffer);
  WORD room = 0;
  std::memcpy(&room, out, sizeof room);
  const std::size_t index = multi_line(window) ? static_cast<std::size_t>(line) : 0;
  if (index >= s->lines.size()) return 0;
  const EditLine& l = s->lines[index];
  const std::size_t n = std::min<std::size_t>(l.end - l.start, room);
  std::memcpy(out, s->text.text().data() + l.start, n);
  return static_cast<LRESULT>(n);
}

LRESULT set_tab_stops(HWND window, WPARAM count, LPARAM stops) {
  EditState* s = state(window);
  if (!multi_line(window)) return FALSE;
  s->tab_stops.clear();
  const auto* units = reinterpret_cast<const int*>(stops);
  for (WPARAM i = 0; i < count && units; ++i) {
    s->tab_stops.push_back(units[i] * s->average_width / 4);
  }
  refresh(window, true);
  return TRUE;
}

LRESULT set_margins(HWND window, WPARAM which, LPARAM sizes) {
  EditState* s = state(window);
  const auto pick = [&](WORD value) {
    return value == EC_USEFONTINFO ? s->average_width / 2 : static_cast<int>(value);
  };
  if (which & EC_LEFTMARGIN) s->left_margin = pick(LOWORD(sizes));
  if (which & EC_RIGHTMARGIN) s->right_margin = pick(HIWORD(sizes));
  refresh(window, true);
  return 0;
}

LRESULT set_rect(HWND window, LPARAM rect, bool redraw) {
  EditState* s = state(window);
  if (!multi_line(window)) return 0;
  if (rect == 0) {
    s->has_rect = false;
  } else {
    s->has_rect = true;
    s->rect = *reinterpret_cast<const RECT*>(rect);
  }
  relayout(window, s);
  scroll_to_caret(window, s);
  place_caret(window, s);
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT pos_from_char(HWND window, WPARAM pos) {
  const EditState* s = state(window);
  const std::size_t p = std::min<std::size_t>(pos, s->text.size());
  const POINT pt = point_of(window, s, p, line_of(s, p));
  return MAKELRESULT(pt.x, pt.y);
}

LRESULT char_from_pos(HWND window, LPARAM point) {
  EditState* s = state(window);
  int line = 0;
  const std::size_t pos = pos_at_point(window, s, point_from_lparam(point), &line);
  return MAKELRESULT(pos, line);
}

LRESULT line_scroll(HWND window, WPARAM chars, LPARAM lines) {
  EditState* s = state(window);
  if (!multi_line(window)) return FALSE;
  scroll_pixels(window, static_cast<int>(static_cast<LONG>(chars)) * s->average_width);
  scroll_lines(window, static_cast<int>(static_cast<LONG>(lines)));
  return TRUE;
}

LRESULT dialog_code(HWND window, LPARAM lparam) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!multi_line(window)) return code;
  code |= DLGC_WANTALLKEYS;
  // Asked about one key: Enter (unless ES_WANTRETURN), Escape and Tab stay with the dialog.
  if (const auto* msg = reinterpret_cast<const MSG*>(lparam)) {
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
      const WPARAM key = msg->wParam;
      const bool enter = key == VK_RETURN;
      if ((enter && !(style_of(window) & ES_WANTRETURN)) || key == VK_ESCAPE || key == VK_TAB) {
        code &= ~DLGC_WANTALLKEYS;
      }
    }
  }
  return code;
}

LRESULT edit_dispatch(HWND window, EditState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_GETDLGCODE:
      return dialog_code(window, lparam);
    case WM_PAINT:
      paint(window, wparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT:
      return on_set_text(window, reinterpret_cast<LPCSTR>(lparam));
    case WM_GETTEXT:
      return on_get_text(window, wparam, reinterpret_cast<LPSTR>(lparam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case WM_SETFONT:
      return on_set_font(window, reinterpret_cast<HFONT>(wparam), LOWORD(lparam) != 0);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
    case WM_STYLECHANGED:
      refresh(window, true);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      return on_set_focus(window);
    case WM_KILLFOCUS:
      return on_kill_focus(window);
    case WM_KEYDOWN:
      return on_key_down(window, wparam);
    case WM_CHAR:
      return on_char(window, wparam);
    case WM_LBUTTONDOWN:
      return on_button_down(window, lparam, false);
    case WM_LBUTTONDBLCLK:
      return on_button_down(window, lparam, true);
    case WM_MOUSEMOVE:
      return on_mouse_move(window, lparam);
    case WM_LBUTTONUP:
      return on_button_up(window);
    case WM_CAPTURECHANGED:
      s->selecting = false;
      return 0;
    case WM_MOUSEWHEEL:
      if (!multi_line(window)) return 0;
      scroll_lines(window, -static_cast<SHORT>(HIWORD(wparam)) / 120 * kWheelLines);
      return 0;
    case WM_VSCROLL:
      on_vscroll(window, LOWORD(wparam), true);
      return 0;
    case WM_HSCROLL:
      return on_hscroll(window, LOWORD(wparam));
    case WM_CUT:
      cut(window);
      return 0;
    case WM_COPY:
      copy(window);
      return 0;
    case WM_PASTE:
      paste(window);
      return 0;
    case WM_CLEAR:
      if (!read_only(window) && s->text.has_selection()) {
        replace(window, "", true, EditText::Change::kOther);
      }
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      return undo(window) ? TRUE : FALSE;
    case EM_CANUNDO:
      return s->text.CanUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      s->text.EmptyUndo();
      return 0;
    case EM_GETSEL:
      return on_get_sel(window, wparam, lparam);
    case EM_SETSEL:
      return on_set_sel(window, wparam, lparam);
    case EM_REPLACESEL:
      replace(window, lparam ? reinterpret_cast<LPCSTR>(lparam) : "", wparam != 0,
              EditText::Change::kOther);
      return 0;
    case EM_GETMODIFY:
      return s->text.modified() ? TRUE : FALSE;
    case EM_SETMODIFY:
      s->text.set_modified(wparam != 0);
      return 0;
    case EM_LIMITTEXT:
      s->text.set_limit(wparam == 0 ? kNoLimit : static_cast<std::size_t>(wparam));
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->text.limit());
    case EM_SETPASSWORDCHAR: {
      const DWORD style = style_of(window);
      s->password = static_cast<char>(wparam);
      SetWindowLong(window, GWL_STYLE,
                    static_cast<LONG>(wparam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      refresh(window, true);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return (style_of(window) & ES_PASSWORD) ? static_cast<unsigned char>(s->password) : 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(s->lines.size());
    case EM_LINEINDEX:
      return line_index(s, wparam);
    case EM_LINELENGTH:
      return line_length(s, wparam);
    case EM_LINEFROMCHAR:
      return static_cast<LONG>(wparam) < 0 ? line_of(s, s->text.selection_start())
                                           : line_of(s, static_cast<std::size_t>(wparam));
    case EM_GETLINE:
      return get_line(window, wparam, lparam);
    case EM_GETFIRSTVISIBLELINE:
      if (multi_line(window)) return s->first_line;
      return static_cast<LRESULT>(pos_in_line(window, s, 0, s->x_offset));
    case EM_SCROLLCARET:
      refresh(window, false);
      return TRUE;
    case EM_SCROLL:
      return on_vscroll(window, LOWORD(wparam), false);
    case EM_LINESCROLL:
      return line_scroll(window, wparam, lparam);
    case EM_SETREADONLY: {
      const DWORD style = style_of(window);
      SetWindowLong(window, GWL_STYLE,
                    static_cast<LONG>(wparam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETTABSTOPS:
      return set_tab_stops(window, wparam, lparam);
    case EM_SETMARGINS:
      return set_margins(window, wparam, lparam);
    case EM_GETMARGINS:
      return MAKELRESULT(s->left_margin, s->right_margin);
    case EM_GETRECT:
      if (lparam) *reinterpret_cast<RECT*>(lparam) = format_rect(window, s);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      return set_rect(window, lparam, message == EM_SETRECT);
    case EM_POSFROMCHAR:
      return pos_from_char(window, wparam);
    case EM_CHARFROMPOS:
      return char_from_pos(window, lparam);
    case EM_GETTHUMB:
      return multi_line(window) ? s->first_line : 0;
    case EM_FMTLINES:
      return static_cast<LRESULT>(wparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_edit_class() {
  return control_register("edit", control_proc<EditState, edit_dispatch>, CS_DBLCLKS | CS_PARENTDC,
                          IDC_IBEAM);
}
