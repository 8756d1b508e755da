// The edit control's text model: replacing the selection within the limit, one level of undo
// with runs of typing joined, word boundaries, and breaking the text into lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/edit_text.h"

namespace {

using Change = EditText::Change;

void type(EditText& t, const std::string& chars) {
  for (char c : chars) t.ReplaceSelection(std::string(1, c), true, Change::kTyping);
}

void backspace(EditText& t) {
  const std::size_t caret = t.caret();
  t.Select(caret, caret - 1);
  t.ReplaceSelection("", true, Change::kBackspace);
}

TEST(EditTextTest, ReplacingTheSelectionKeepsToTheLimit) {
  EditText t;
  t.SetText("hello world");
  EXPECT_FALSE(t.modified());
  t.Select(0, 5);
  EXPECT_TRUE(t.ReplaceSelection("HELLO", true));
  EXPECT_EQ(t.text(), "HELLO world");
  EXPECT_EQ(t.caret(), 5u);
  EXPECT_FALSE(t.has_selection());
  EXPECT_TRUE(t.modified());

  t.set_limit(13);
  t.Select(11, 11);
  EXPECT_FALSE(t.ReplaceSelection("!!!!", true));  // two fit
  EXPECT_EQ(t.text(), "HELLO world!!");
  EXPECT_FALSE(t.ReplaceSelection("?", true));
  EXPECT_EQ(t.text(), "HELLO world!!");
  // Replacing a selection frees its room first.
  t.Select(0, 5);
  EXPECT_TRUE(t.ReplaceSelection("HI", true));
  EXPECT_EQ(t.text(), "HI world!!");
  // Positions past the end are taken as the end.
  t.Select(500, 1000);
  EXPECT_EQ(t.anchor(), t.size());
}

TEST(EditTextTest, TypingIsOneUndoStepAndUndoingAgainRedoes) {
  EditText t;
  t.SetText("A ");
  t.Select(2, 2);
  type(t, "word");
  EXPECT_TRUE(t.CanUndo());
  EXPECT_TRUE(t.Undo());
  EXPECT_EQ(t.text(), "A ");
  EXPECT_TRUE(t.Undo());  // redo
  EXPECT_EQ(t.text(), "A word");
  EXPECT_EQ(t.selection_start(), 2u);
  EXPECT_EQ(t.selection_end(), 6u);

  // Backspacing over what was just typed shortens the step; typing on continues it.
  EditText u;
  u.SetText("x");
  u.Select(1, 1);
  type(u, "abc");
  backspace(u);
  backspace(u);
  type(u, "z");
  EXPECT_EQ(u.text(), "xaz");
  u.Undo();
  EXPECT_EQ(u.text(), "x");

  // A run of backspaces over older text is one step, as is a run of deletes.
  EditText v;
  v.SetText("abcdef");
  v.Select(6, 6);
  backspace(v);
  backspace(v);
  EXPECT_EQ(v.text(), "abcd");
  v.Select(0, 0);
  v.BreakUndoRun();
  v.Select(0, 1);
  v.ReplaceSelection("", true, Change::kDelete);
  v.Select(0, 1);
  v.ReplaceSelection("", true, Change::kDelete);
  EXPECT_EQ(v.text(), "cd");
  v.Undo();
  EXPECT_EQ(v.text(), "abcd");

  // Changes that are not undoable leave nothing to undo; so does setting the text.
  v.ReplaceSelection("q", false);
  EXPECT_FALSE(v.CanUndo());
  type(v, "r");
  v.SetText("new");
  EXPECT_FALSE(v.CanUndo());
}

TEST(EditTextTest, ReplacingASelectionUndoesAsOneStep) {
  EditText t;
  t.SetText("one two three");
  t.Select(4, 7);
  t.ReplaceSelection("2", true, Change::kTyping);
  type(t, "2");
  EXPECT_EQ(t.text(), "one 22 three");
  t.Undo();
  EXPECT_EQ(t.text(), "one two three");
  EXPECT_EQ(t.selection_start(), 4u);
  EXPECT_EQ(t.selection_end(), 7u);
}

TEST(EditTextTest, WordBoundaries) {
  EditText t;
  t.SetText("alpha  beta\r\ngamma");
  EXPECT_EQ(t.WordEndAfter(0), 7u);   // the word and its blanks
  EXPECT_EQ(t.WordEndAfter(7), 11u);  // stops at the line break
  EXPECT_EQ(t.WordEndAfter(11), 13u);
  EXPECT_EQ(t.WordStartBefore(18), 13u);
  EXPECT_EQ(t.WordStartBefore(13), 7u);
  EXPECT_EQ(t.WordStartBefore(9), 7u);
  EXPECT_EQ(t.WordStartBefore(7), 0u);
}

std::vector<std::string> lines_of(const std::string& text, int width) {
  std::vector<std::string> out;
  for (const EditLine& l : edit_break_lines(text, width, [](std::size_t, int) { return 10; })) {
    out.push_back(text.substr(l.start, l.end - l.start));
  }
  return out;
}

TEST(EditTextTest, LinesBreakAtLineEndsAndWrapAtBlanks) {
  using ::testing::ElementsAre;
  EXPECT_THAT(lines_of("", 0), ElementsAre(""));
  EXPECT_THAT(lines_of("a\r\nb\nc\rd", 0), ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(lines_of("end\r\n", 0), ElementsAre("end", ""));
  // Ten pixels a character, 60 pixels a line.
  EXPECT_THAT(lines_of("one two three", 60), ElementsAre("one ", "two ", "three"));
  EXPECT_THAT(lines_of("ab cd", 60), ElementsAre("ab cd"));
  EXPECT_THAT(lines_of("abcdefghij", 60), ElementsAre("abcdef", "ghij"));
  EXPECT_THAT(lines_of("a     b", 30), ElementsAre("a     ", "b"));  // blanks hang
  EXPECT_THAT(lines_of("ab cd\r\nef", 30), ElementsAre("ab ", "cd", "ef"));
  // Wrapped lines continue where the last one ended; broken ones after the break.
  const auto lines = edit_break_lines("ab cd\r\nef", 30, [](std::size_t, int) { return 10; });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].next, 3u);
  EXPECT_EQ(lines[1].next, 7u);
  EXPECT_EQ(lines[2].start, 7u);
}

}  // namespace
