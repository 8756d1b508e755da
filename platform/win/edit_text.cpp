/*
 * Applies edits to one string, keeps the single step that can reverse the last of them, and splits
 * text into display lines. ReplaceSelection makes the change and passes it to Record, which merges
 * it into undo_ or starts a new step; Undo swaps that step for its inverse. Merging and undoing
 * work by position, so undo_ has to match the current text, and SetText drops it. The line breaker
 * keeps no state and measures characters through its callback.
 */
#include "platform/win/edit_text.h"

#include <algorithm>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_break(char c) { return c == '\r' || c == '\n'; }
bool is_word(char c) { return !is_blank(c) && !is_break(c); }

}  // namespace

void EditText::Select(std::size_t anchor, std::size_t caret) {
  anchor_ = std::min(anchor, text_.size());
  caret_ = std::min(caret, text_.size());
}

void EditText::SetText(std::string_view text) {
  text_.assign(text);
  anchor_ = caret_ = 0;
  modified_ = false;
  undo_ = UndoStep{};
}

void EditText::Record(std::size_t pos, std::size_t inserted, const std::string& removed,
                      Change kind) {
  UndoStep& u = undo_;
  const bool same_run = u.valid && kind != Change::kOther && kind == u.kind;
  // Typing joins when it lands right behind the earlier insertion: after 3 characters at 5, the
  // next must be at 8.
  if (same_run && kind == Change::kTyping && removed.empty() && pos == u.pos + u.inserted) {
    u.inserted += inserted;
    return;
  }
  const bool typing_run = u.valid && (u.kind == Change::kTyping || u.kind == Change::kBackspace);
  if (typing_run && kind == Change::kBackspace && inserted == 0) {
    // With 3 characters typed at 5, a backspace removing the one at 7 matches (7 + 1 == 5 + 3) and
    // leaves 2 inserted. The removed character is not stored, since it was absent before the step.
    if (u.inserted >= removed.size() && pos + removed.size() == u.pos + u.inserted) {
      // Taking back characters just typed shortens the typing.
      u.inserted -= removed.size();
      u.kind = Change::kBackspace;
      return;
    }
    if (u.inserted == 0 && pos + removed.size() == u.pos) {
      u.pos = pos;
      // Backspaces move leftward, so the newly removed text goes in front to keep the original
      // order.
      u.removed.insert(0, removed);
      return;
    }
  }
  // Forward deletion leaves the position unchanged, so its text is appended instead.
  if (same_run && kind == Change::kDelete && inserted == 0 && u.inserted == 0 && pos == u.pos) {
    u.removed += removed;
    return;
  }
  // Typing that follows a run of backspaces (or a replaced selection) continues that step.
  if (u.valid && kind == Change::kTyping && removed.empty() &&
      (u.kind == Change::kBackspace || u.kind == Change::kTyping) && pos == u.pos + u.inserted) {
    u.inserted += inserted;
    u.kind = Change::kTyping;
    return;
  }
  undo_ = UndoStep{true, pos, inserted, removed, kind};
}

bool EditText::ReplaceSelection(std::string_view insert, bool undoable, Change kind) {
  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  // Selected characters free their space first: limit 10, size 8 and 3 selected give room for 5.
  // The comparison keeps the unsigned subtraction from wrapping when the text already exceeds the
  // limit.
  const std::size_t room =
      limit_ > text_.size() - (end - start) ? limit_ - (text_.size() - (end - start)) : 0;
  const bool fits = insert.size() <= room;
  const std::string_view put = insert.substr(0, std::min(insert.size(), room));
  if (put.empty() && start == end) return fits;
  const std::string removed = text_.substr(start, end - start);
  text_.replace(start, end - start, put);
  anchor_ = caret_ = start + put.size();
  modified_ = true;
  if (undoable) {
    Record(start, put.size(), removed, kind);
  } else {
    // The old step's positions no longer fit the changed text, so it is discarded.
    undo_ = UndoStep{};
  }
  return fits;
}

bool EditText::Undo() {
  if (!undo_.valid) return false;
  const UndoStep u = undo_;
  const std::size_t pos = std::min(u.pos, text_.size());
  const std::size_t count = std::min(u.inserted, text_.size() - pos);
  const std::string taken = text_.substr(pos, count);
  text_.replace(pos, count, u.removed);
  anchor_ = pos;
  caret_ = pos + u.removed.size();
  modified_ = true;
  // The inverse step makes a second Undo a redo; kOther stops later typing from joining it.
  undo_ = UndoStep{true, pos, u.removed.size(), taken, Change::kOther};
  return true;
}

std::size_t EditText::WordStartBefore(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  while (pos > 0 && !is_word(text_[pos - 1])) --pos;
  while (pos > 0 && is_word(text_[pos - 1])) --pos;
  return pos;
}

std::size_t EditText::WordEndAfter(std::size_t pos) const {
  pos = std::min(pos, text_.size());
  // A run of line breaks is a stop of its own; otherwise the word and its blanks are passed, so
  // "ab  cd" from 0 gives 4.
  if (pos < text_.size() && is_break(text_[pos])) {
    while (pos < text_.size() && is_break(text_[pos])) ++pos;
    return pos;
  }
  while (pos < text_.size() && is_word(text_[pos])) ++pos;
  while (pos < text_.size() && is_blank(text_[pos])) ++pos;
  return pos;
}

std::vector<EditLine> edit_break_lines(const std::string& text, int wrap_width,
                                       const std::function<int(std::size_t, int)>& advance) {
  std::vector<EditLine> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t hard_end = start;
    while (hard_end < text.size() && !is_break(text[hard_end])) ++hard_end;
    std::size_t after = hard_end;
    if (after < text.size()) {
      after += (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n') ? 2 : 1;
    }
    // Wrap the stretch [start, hard_end) into lines no wider than wrap_width.
    std::size_t line = start;
    while (wrap_width > 0 && line < hard_end) {
      int x = 0;
      std::size_t i = line;
      std::size_t last_blank_end = 0;  // after the last run of blanks that fit
      while (i < hard_end) {
        const int w = advance(i, x);
        // Only a non-blank can overflow the line; blanks may hang past the width.
        if (x + w > wrap_width && !is_blank(text[i])) break;
        x += w;
        ++i;
        if (is_blank(text[i - 1]) && (i == hard_end || !is_blank(text[i]))) last_blank_end = i;
      }
      if (i >= hard_end) break;
      // Blanks where the line wraps stay at its end.
      const std::size_t cut = last_blank_end > line ? last_blank_end : std::max(i, line + 1);
      lines.push_back(EditLine{line, cut, cut});
      line = cut;
    }
    lines.push_back(EditLine{line, hard_end, after});
    // Text ending in a break goes round once more and yields an empty last line; empty text yields
    // one line.
    if (hard_end >= text.size()) break;
    start = after;
  }
  return lines;
}
