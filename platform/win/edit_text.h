// The text of an edit control apart from its window: the characters, the selection, the limit,
// the modified flag, one level of undo, word boundaries and the breaking of the text into lines.
//
// Invariants: (1) anchor_ and caret_ lie within 0 .. text_.size(); (2) the selection is the range
// between them, whichever comes first; (3) undo_, when valid, turns the text back into what it
// was before the last change: removing `inserted` characters at `pos` and putting `removed` back
// there gives the earlier text (and undoing is itself undoable).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class EditText {
 public:
  // How a change came about, for joining runs of typing into one undo step.
  enum class Change { kOther, kTyping, kBackspace, kDelete };

  const std::string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }

  std::size_t anchor() const { return anchor_; }
  std::size_t caret() const { return caret_; }
  std::size_t selection_start() const { return anchor_ < caret_ ? anchor_ : caret_; }
  std::size_t selection_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool has_selection() const { return anchor_ != caret_; }
  // Positions beyond the text are taken as its end.
  void Select(std::size_t anchor, std::size_t caret);

  // The most characters the text may hold; edits that would pass it are cut to fit.
  std::size_t limit() const { return limit_; }
  void set_limit(std::size_t limit) { limit_ = limit; }

  bool modified() const { return modified_; }
  void set_modified(bool modified) { modified_ = modified; }

  // Replaces all of the text (nothing to undo afterwards, not modified, caret at the start).
  void SetText(std::string_view text);
  // Replaces the selection with `insert` (cut to the limit) and puts the caret after it. Answers
  // false when the limit cut the insertion short. An undoable change becomes the undo step (or
  // joins the last one when it continues the same run of typing or deleting).
  bool ReplaceSelection(std::string_view insert, bool undoable, Change kind = Change::kOther);

  bool CanUndo() const { return undo_.valid; }
  // Reverses the last change and selects what it put back; undoing again redoes it.
  bool Undo();
  void EmptyUndo() { undo_ = UndoStep{}; }
  // Ends the current run of typing: the next change starts a new undo step.
  void BreakUndoRun() { undo_.kind = Change::kOther; }

  // Word boundaries for Ctrl+arrow movement and double clicks: the start of the word at or before
  // `pos`, and the position after the word (and the blanks after it) at or after `pos`.
  std::size_t WordStartBefore(std::size_t pos) const;
  std::size_t WordEndAfter(std::size_t pos) const;

 private:
  struct UndoStep {
    bool valid = false;
    std::size_t pos = 0;
    std::size_t inserted = 0;
    std::string removed;
    Change kind = Change::kOther;
  };
  void Record(std::size_t pos, std::size_t inserted, const std::string& removed, Change kind);

  std::string text_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  std::size_t limit_ = 0x7FFFFFFE;
  bool modified_ = false;
  UndoStep undo_;
};

// One line as shown: the characters from `start` up to `end`, the next line starting at `next`
// (after a line break; where the line was wrapped, `next` is `end`).
struct EditLine {
  std::size_t start;
  std::size_t end;
  std::size_t next;
};

// Breaks the text into lines at "\r\n" (and a lone "\n" or "\r"), and with wrap_width > 0 also
// where a line would grow wider: after the last blank that fits, or inside a word that is wider
// than the line by itself. `advance(index, x)` is the width of character `index` set at x. There
// is always at least one line.
std::vector<EditLine> edit_break_lines(const std::string& text, int wrap_width,
                                       const std::function<int(std::size_t, int)>& advance);
