// The book text editor's core driven as its window drives it: typing, keys, formats, undo, the
// clipboard, files, the pictures of the host's list and the pages the text takes.
#include "platform/richtext/text_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/le_bytes.h"
#include "platform/win/clipboard.h"
#include "platform/win/input.h"

namespace {

// Opens in binary, so a saved file's "\r\n" reaches the comparison unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds one 32-byte picture record: zeroed, with the block number little-endian at byte 12. The
// tests read that number back to tell pictures apart. In a saved list the records follow a 4-byte
// count, so the first block number is at 4 + 12 and the second at 36 + 12.
PicEntry entry_with(uint32_t block, PgRect frame) {
  PicEntry e{};
  Le_Put32(e.data(), 12, block);
  e[6] = 1;  // caption shown
  PicEntry_SetFrame(&e, frame);
  return e;
}

// The document's text with each change of face, size, flags or colour marked, for comparing
// what two documents show.
std::string styled(TextEditor& ed) {
  std::string out, last;
  for (int32_t o = 0; o < ed.size(); ++o) {
    const PgStyle& s = pgGetStyleInfo(ed.document(), o);
    // The font goes in by name, not by its index, so two documents whose font tables are ordered
    // differently still compare equal.
    const std::string mark = "<" + ed.document()->fonts[s.font].name + " " +
                             std::to_string(s.point_size) + " " + std::to_string(s.flags) + " " +
                             std::to_string(s.color) + ">";
    // `last` starts out empty, so the first character always gets a mark and an unstyled text
    // still shows its base style.
    if (mark != last) out += mark;
    last = mark;
    const char16_t c = ed.document()->text[o];
    // Characters outside ASCII all become '#', so this comparison sees where they stand but not
    // which ones they are.
    out += c < 128 ? char(c) : '#';
  }
  return out;
}

// The characters that carry `flag`.
std::string flagged(TextEditor& ed, uint32_t flag) {
  std::string out;
  for (int32_t o = 0; o < ed.size(); ++o) {
    // Flagged characters from separate runs are joined without a gap. The cast to char keeps the
    // result readable for ASCII text only.
    if (pgGetStyleInfo(ed.document(), o).flags & flag) out += char(ed.document()->text[o]);
  }
  return out;
}

TEST(TextEditor, TypingFormatsAndUndoTakeBackOneStepEach) {
  TextEditor ed;
  ed.TypeUtf8("Hello");
  ed.TypeUtf8(" world");  // one typing run: one undo step
  ed.SetSelection(0, 5);
  EXPECT_TRUE(ed.KeyDown('B', false, true));
  EXPECT_EQ(flagged(ed, kPgBold), "Hello");
  ed.SetSelection(11, 11);
  ed.SetFlag(kPgItalic, true);  // no selection: for what is typed next
  ed.TypeUtf8("!");
  EXPECT_EQ(flagged(ed, kPgItalic), "!");
  EXPECT_EQ(flagged(ed, kPgBold), "Hello");
  EXPECT_TRUE(ed.modified());

  // The pending italic is no step of its own: the first undo removes the "!", and the very next
  // one already reaches the bold.
  ASSERT_TRUE(ed.Undo());  // the "!"
  EXPECT_EQ(ed.PlainTextUtf8(), "Hello world");
  ASSERT_TRUE(ed.Undo());  // bold
  EXPECT_EQ(flagged(ed, kPgBold), "");
  ASSERT_TRUE(ed.Undo());  // the typing
  EXPECT_EQ(ed.PlainTextUtf8(), "");
  // With the history used up, Undo answers false instead of repeating the last step.
  EXPECT_FALSE(ed.Undo());
  // pgCheckDocument answers a description, so comparing with "" shows what is inconsistent when
  // the check fails.
  EXPECT_EQ(pgCheckDocument(ed.document()), "");
}

TEST(TextEditor, KeysMoveSelectAndDelete) {
  struct Case {
    const char* name;
    int32_t caret;
    std::vector<std::tuple<int, bool, bool>> keys;  // key, shift, ctrl
    const char* text;
    // Shift moves the caret and leaves the anchor. Without shift, or after a deletion, the two
    // must coincide again, so both are checked.
    int32_t anchor_after, caret_after;
  };
  // The words begin at 0, 4 and 8 and the text ends at 13. Two ctrl-rights from 0 therefore land
  // on 8, and ctrl-shift-right selects "one " with its space, which leaves "two three" once
  // deleted.
  const Case cases[] = {
      {"left and right",
       3,
       {{VK_LEFT, false, false}, {VK_LEFT, false, false}, {VK_RIGHT, false, false}},
       "one two three",
       2,
       2},
      {"shift selects",
       0,
       {{VK_RIGHT, true, false}, {VK_RIGHT, true, false}},
       "one two three",
       0,
       2},
      {"ctrl jumps words",
       0,
       {{VK_RIGHT, false, true}, {VK_RIGHT, false, true}},
       "one two three",
       8,
       8},
      {"ctrl left back a word", 13, {{VK_LEFT, false, true}}, "one two three", 8, 8},
      {"end and home of the line", 5, {{VK_END, false, false}}, "one two three", 13, 13},
      {"ctrl home", 9, {{VK_HOME, false, true}}, "one two three", 0, 0},
      {"backspace", 3, {{VK_BACK, false, false}}, "on two three", 2, 2},
      {"delete", 3, {{VK_DELETE, false, false}}, "onetwo three", 3, 3},
      {"delete a selection",
       0,
       {{VK_RIGHT, true, true}, {VK_DELETE, false, false}},
       "two three",
       0,
       0},
      {"backspace at the start", 0, {{VK_BACK, false, false}}, "one two three", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextEditor ed;
    ed.TypeUtf8("one two three");
    ed.SetSelection(c.caret, c.caret);
    for (auto [key, shift, ctrl] : c.keys) ed.KeyDown(key, shift, ctrl);
    EXPECT_EQ(ed.PlainTextUtf8(), c.text);
    EXPECT_EQ(ed.anchor(), c.anchor_after);
    EXPECT_EQ(ed.caret(), c.caret_after);
  }
}

TEST(TextEditor, UpAndDownKeepTheColumnAcrossLinesAndPages) {
  TextEditor ed(72);
  ed.SetPageSize(300, 60);  // a few lines a page
  for (int i = 0; i < 12; ++i) {
    ed.TypeUtf8("line " + std::to_string(i));
    ed.Char(u'\r');
  }
  EXPECT_GT(ed.PageCount(), 2);
  ed.SetSelection(2, 2);  // "li|ne 0"
  for (int i = 0; i < 7; ++i) ed.KeyDown(VK_DOWN, false, false);
  int32_t page = 0, line = 0;
  // FindLine gives the page and the line's index within that page, not within the whole text. A
  // page above 0 shows that the moves crossed a page boundary.
  ASSERT_TRUE(ed.FindLine(ed.caret(), &page, &line));
  EXPECT_GT(page, 0);
  const PgLine& l = ed.layout().pages()[page].lines[line];
  EXPECT_EQ(ed.caret() - l.begin, 2);  // the same column, seven lines down
  ed.KeyDown(VK_UP, true, false);
  // Seven downs from offset 2 reach 7 * 7 + 2 = 51. Shift-up then leaves the anchor there and
  // takes the caret to 44.
  EXPECT_EQ(ed.selection_end() - ed.selection_begin(), 7);  // one line of seven characters up
}

TEST(TextEditor, AlignmentChangesOnlyTheParagraphsTouched) {
  TextEditor ed;
  ed.TypeUtf8("first\rsecond\rthird");
  // The paragraphs begin at 0, 6 and 13. The range 8 to 15 starts and ends inside a paragraph, yet
  // both paragraphs it touches must be centred whole. Offsets 0, 7 and 16 probe one paragraph
  // each.
  ed.SetSelection(8, 15);  // from "second" into "third"
  ASSERT_TRUE(ed.SetAlignment(kPgAlignCenter));
  EXPECT_EQ(pgGetParInfoRec(ed.document(), 0).alignment, kPgAlignLeft);
  EXPECT_EQ(pgGetParInfoRec(ed.document(), 7).alignment, kPgAlignCenter);
  EXPECT_EQ(pgGetParInfoRec(ed.document(), 16).alignment, kPgAlignCenter);
  EXPECT_EQ(pgCheckDocument(ed.document()), "");
  ed.SetSelection(8, 8);
  EXPECT_EQ(ed.CaretAlignment(), kPgAlignCenter);
  ed.Undo();
  EXPECT_EQ(pgGetParInfoRec(ed.document(), 16).alignment, kPgAlignLeft);
}

TEST(TextEditor, TextAndPicturesSaveAndReloadEqual) {
  TextEditor ed(96);
  ed.TypeUtf8("Grandmother ");
  // "Grandmother " is twelve characters, so this picture becomes the single character at offset
  // 12, which is selected again further down as 12 to 13.
  ASSERT_TRUE(ed.InsertPicture(entry_with(77, {0, 0, 200, 150})));
  ed.TypeUtf8(" in 1901 and ");
  ASSERT_TRUE(ed.InsertPicture(entry_with(78, {0, 0, 100, 300})));
  ed.SetSelection(0, 11);
  ed.SetFont("Arial");
  ed.SetPointSize(18);
  ed.SetColor(0x0000FF);
  const std::string rtf = ed.GetRtf();
  const std::vector<uint8_t> list = ed.GetPictureList();
  ASSERT_EQ(list.size(), 4u + 2 * 32);
  EXPECT_EQ(Le_Get32(list.data(), 0), 2u);
  EXPECT_EQ(Le_Get32(list.data(), 4 + 12), 77u);
  EXPECT_EQ(Le_Get32(list.data(), 36 + 12), 78u);
  // The RTF holds only numbered markers for the pictures, while their records travel in the
  // separate list. A document needs both to come back whole.
  EXPECT_NE(rtf.find("\\gvxpic0"), std::string::npos);
  EXPECT_NE(rtf.find("\\gvxpic1"), std::string::npos);

  TextEditor again(96);
  EXPECT_EQ(again.SetRtf(rtf), kTextLoaded);
  // Loading must not count as a change by the user.
  EXPECT_FALSE(again.modified());
  // The list goes in after the text, whose markers say where its records belong.
  ASSERT_TRUE(again.SetPictureList(list.data(), list.size()));
  EXPECT_EQ(styled(again), styled(ed));
  EXPECT_EQ(again.GetPictureList(), list);
  // Saved again, the text reads back the same once more.
  TextEditor third(96);
  ASSERT_EQ(third.SetRtf(again.GetRtf()), kTextLoaded);
  EXPECT_EQ(third.GetRtf(), again.GetRtf());
  again.SetSelection(0, 1);
  EXPECT_EQ(again.CaretFont(), "Arial");
  EXPECT_EQ(again.CaretStyle().point_size, 18);
  EXPECT_EQ(again.CaretStyle().color, 0x0000FFu);
  // The picture takes its frame's room in the line.
  again.SetSelection(12, 13);
  PicEntry selected{};
  EXPECT_EQ(again.SelectedPicture(&selected), 12);
  EXPECT_EQ(Le_Get32(selected.data(), 12), 77u);
  // Deleting it takes it out of the list.
  again.DeleteBack();
  EXPECT_EQ(again.PictureCount(), 1);
  EXPECT_EQ(Le_Get32(again.GetPictureList().data(), 4 + 12), 78u);
}

TEST(TextEditor, PictureListsThatDoNotHoldWhatTheySayAreRefused) {
  TextEditor ed;
  ed.SetRtf("{\\rtf1\\ansi A{\\gvxpic0} B}");
  std::vector<uint8_t> list(4 + 32, 0);
  Le_Put32(list.data(), 0, 1);
  std::vector<uint8_t> short_list = list;
  Le_Put32(short_list.data(), 0, 2);  // says two, holds one
  // This list really holds its 101 records, so it can only be refused for the count, not for its
  // length.
  std::vector<uint8_t> too_many(4 + 101 * 32, 0);
  Le_Put32(too_many.data(), 0, 101);
  EXPECT_FALSE(ed.SetPictureList(short_list.data(), short_list.size()));
  EXPECT_FALSE(ed.SetPictureList(too_many.data(), too_many.size()));
  // Three bytes are too few even for the count at the front.
  EXPECT_FALSE(ed.SetPictureList(list.data(), 3));
  EXPECT_TRUE(ed.SetPictureList(list.data(), list.size()));
  EXPECT_EQ(ed.PictureCount(), 1);
  // The list is full at 100.
  TextEditor full;
  for (uint32_t i = 0; i < kMaxPictures; ++i)
    ASSERT_TRUE(full.InsertPicture(entry_with(i + 1, {0, 0, 10, 10})));
  EXPECT_FALSE(full.InsertPicture(entry_with(999, {0, 0, 10, 10})));
  EXPECT_EQ(full.PictureCount(), 100);
}

TEST(TextEditor, DamagedRichTextKeepsWhatCouldBeRead) {
  TextEditor ed;
  // The outer group is never closed, which makes the text damaged although its words can be read.
  EXPECT_EQ(ed.SetRtf("{\\rtf1\\ansi {\\b Kept words} and more"), kTextDamaged);
  EXPECT_NE(ed.PlainTextUtf8().find("Kept words"), std::string::npos);
  EXPECT_FALSE(ed.modified());
  EXPECT_EQ(ed.SetRtf("plain words, no rich text"), kTextDamaged);
  EXPECT_EQ(ed.SetRtf("{\\rtf1\\ansi fine}"), kTextLoaded);
  EXPECT_EQ(ed.PlainTextUtf8(), "fine");
}

TEST(TextEditor, ReadOnlyRefusesEveryChange) {
  TextEditor ed;
  ed.TypeUtf8("fixed");
  // Typing has set the modified flag. It is cleared here so that the last check shows the refused
  // calls left it alone.
  ed.set_modified(false);
  ed.set_read_only(true);
  // Selecting still works when read-only. The selection gives the delete and the format something
  // to act on, so their refusal cannot come from an empty range.
  ed.SetSelection(0, 5);
  EXPECT_FALSE(ed.TypeUtf8("x"));
  EXPECT_FALSE(ed.DeleteBack());
  EXPECT_FALSE(ed.SetFlag(kPgBold, true));
  EXPECT_FALSE(ed.SetAlignment(kPgAlignRight));
  EXPECT_FALSE(ed.InsertPicture(entry_with(1, {0, 0, 5, 5})));
  // The typing is still in the history, so false here comes from read-only and not from having
  // nothing to undo.
  EXPECT_FALSE(ed.Undo());
  EXPECT_EQ(ed.PlainTextUtf8(), "fixed");
  EXPECT_FALSE(ed.modified());
}

TEST(TextEditor, ClipboardCarriesRichAndPlainText) {
  TextEditor from;
  from.TypeUtf8("bold plain");
  from.SetSelection(0, 4);
  from.SetFlag(kPgBold, true);
  from.SelectAll();
  ASSERT_TRUE(from.Copy(nullptr));
  TextEditor to;
  to.TypeUtf8("<>");
  to.SetSelection(1, 1);
  ASSERT_TRUE(to.Paste(nullptr));
  EXPECT_EQ(to.PlainTextUtf8(), "<bold plain>");
  EXPECT_EQ(flagged(to, kPgBold), "bold");
  // Ten characters pasted at offset 1 leave the caret behind them, at 11 and before the ">".
  EXPECT_EQ(to.caret(), 11);
  // Cut leaves the text without the selection and the clipboard with it.
  to.SetSelection(0, 1);
  ASSERT_TRUE(to.Cut(nullptr));
  EXPECT_EQ(to.PlainTextUtf8(), "bold plain>");
  to.SetSelection(to.size(), to.size());
  to.Paste(nullptr);
  EXPECT_EQ(to.PlainTextUtf8(), "bold plain><");
  // The clipboard outlives both editors, so it is emptied to keep this text out of later tests.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
}

TEST(TextEditor, SaveTextAsAndInsertFileInBothFormats) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/gvx_texted_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string rtf = std::string(dir) + "/out.rtf", txt = std::string(dir) + "/out.txt";
  TextEditor ed;
  // Backslash and braces are RTF's own syntax, so they survive the trip only if saving escapes
  // them and loading undoes that.
  ed.TypeUtf8("Parish \\ {records}\rsecond line");
  ed.SetSelection(0, 6);
  ed.SetFlag(kPgUnderline, true);
  EXPECT_EQ(ed.SaveFile(rtf.c_str(), kTextFormatRtf), 0);
  EXPECT_EQ(ed.SaveFile(txt.c_str(), kTextFormatPlain), 0);
  // The document ends a paragraph with "\r" alone, whereas the plain file gets "\r\n".
  EXPECT_EQ(slurp(txt), "Parish \\ {records}\r\nsecond line");
  EXPECT_EQ(ed.SaveFile(txt.c_str(), 9), 0x308);

  TextEditor other;
  other.TypeUtf8("[]");
  other.SetSelection(1, 1);
  EXPECT_EQ(other.InsertFile(rtf.c_str(), kTextFormatRtf), 0);
  EXPECT_EQ(other.PlainTextUtf8(), "[Parish \\ {records}\rsecond line]");
  EXPECT_EQ(flagged(other, kPgUnderline), "Parish");
  EXPECT_EQ(other.InsertFile(txt.c_str(), kTextFormatPlain), 0);
  EXPECT_NE(other.InsertFile((std::string(dir) + "/missing").c_str(), kTextFormatPlain), 0);
  std::remove(rtf.c_str());
  std::remove(txt.c_str());
  // rmdir removes only an empty directory, so both files have to go first.
  rmdir(dir);
}

}  // namespace

namespace {

// Two layouts line for line: their pages, and each line's characters and place.
std::string layout_difference(const PgLayout& a, const PgLayout& b) {
  // The counts are compared before anything is indexed, here for pages and below for lines, so the
  // loops can use one layout's size for both. Only the first difference is reported.
  if (a.pages().size() != b.pages().size())
    return std::to_string(a.pages().size()) + " pages against " + std::to_string(b.pages().size());
  for (std::size_t p = 0; p < a.pages().size(); ++p) {
    const PgPage& x = a.pages()[p];
    const PgPage& y = b.pages()[p];
    const std::string at = "page " + std::to_string(p);
    if (x.begin != y.begin) return at + " begins elsewhere";
    if (x.lines.size() != y.lines.size()) return at + " has another number of lines";
    for (std::size_t l = 0; l < x.lines.size(); ++l) {
      const PgLine& m = x.lines[l];
      const PgLine& n = y.lines[l];
      // The message prints just the ranges and the tops. If both sides read alike, the difference
      // lies in x, ascent, descent or paragraph_left.
      if (m.begin != n.begin || m.end != n.end || m.x != n.x || m.top != n.top ||
          m.ascent != n.ascent || m.descent != n.descent || m.paragraph_left != n.paragraph_left)
        return at + " line " + std::to_string(l) + ": [" + std::to_string(m.begin) + "," +
               std::to_string(m.end) + ") at " + std::to_string(m.top) + " against [" +
               std::to_string(n.begin) + "," + std::to_string(n.end) + ") at " +
               std::to_string(n.top);
    }
  }
  return "";
}

}  // namespace

TEST(TextEditor, EditsLayTheTextOutFromTheChangedParagraphAsAWholeLayoutWould) {
  // Paragraphs with room before and after, centred and right-aligned ones, double spacing, a
  // larger heading, a picture, a page break and short pages, so that edits move lines across
  // pages.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\\f0\\fs24 ";
  for (int p = 0; p < 40; ++p) {
    rtf += "\\pard";
    if (p % 5 == 1) rtf += "\\sb240\\sa120";
    if (p % 7 == 2) rtf += "\\qc";
    if (p % 11 == 3) rtf += "\\qr\\sl480";
    rtf += " ";
    // The \pard after a heading drops what was set above, so the heading alone keeps it. In
    // paragraph 6, for instance, the extra spacing applies to "Heading 6" and not to the sentences
    // after it.
    if (p % 6 == 0) rtf += "{\\f1\\fs36 Heading " + std::to_string(p) + "}\\par\\pard ";
    for (int k = 0; k <= p % 4; ++k) rtf += "The parish kept each baptism of the family here. ";
    if (p == 9) rtf += "{\\gvxpic0} after the picture";
    if (p == 17) rtf += "\\page ";
    rtf += "\\par\n";
  }
  rtf += "}";
  TextEditor ed(96);
  ASSERT_EQ(ed.SetRtf(rtf), kTextLoaded);
  std::vector<uint8_t> list(4 + kPicEntryBytes, 0);
  Le_Put32(list.data(), 0, 1);
  PicEntry picture = entry_with(7, PgRect{0, 0, 150, 120});
  std::copy(picture.begin(), picture.end(), list.begin() + 4);
  ASSERT_TRUE(ed.SetPictureList(list.data(), list.size()));
  ed.SetPageSize(96 * 4, 96 * 3);
  ASSERT_GT(ed.PageCount(), 8);
  // Lays the current document out afresh in a separate PgLayout, which leaves the editor's own
  // count of whole layouts untouched. The empty string means that the two agree.
  const auto whole = [&] {
    PgLayout fresh;
    fresh.Build(ed.document(), PgRect{0, 0, ed.page_width(), ed.page_height()}, nullptr,
                nullptr);
    return layout_difference(ed.layout(), fresh);
  };
  // Read after PageCount has had the text laid out, so that first whole layout is not charged to
  // the edits.
  const int whole_before = ed.whole_layouts();
  // The fixed seed repeats the same edits on every run, so a failing step can be reproduced.
  std::mt19937 random(175);
  for (int step = 0; step < 300; ++step) {
    // One to three edits before the layout is asked for again.
    const int edits = 1 + int(random() % 3);
    std::string done;
    for (int e = 0; e < edits; ++e) {
      // The offset can equal size(), the end of the text. Backspace at 0 and delete at the end are
      // thus among the cases tried.
      const int32_t at = int32_t(random() % uint32_t(ed.size() + 1));
      ed.SetSelection(at, at);
      switch (random() % 6) {
        case 0:
          ed.Char(u'\r');
          done += " return at " + std::to_string(at);
          break;
        case 1:
          ed.DeleteBack();
          done += " backspace at " + std::to_string(at);
          break;
        case 2:
          ed.DeleteForward();
          done += " delete at " + std::to_string(at);
          break;
        case 3: {
          // The end is clamped to the text and may equal `at`, in which case the word is inserted
          // and replaces nothing.
          const int32_t to = std::min(ed.size(), at + int32_t(random() % 120));
          ed.SetSelection(at, to);
          ed.TypeUtf8("Quorvel ");
          done += " replace [" + std::to_string(at) + "," + std::to_string(to) + ")";
          break;
        }
        // Takes both 4 and 5, so typing comes up twice as often as each other edit.
        default:
          for (int k = 0; k < 1 + int(random() % 30); ++k) ed.Char(k % 7 == 6 ? u' ' : u'x');
          done += " typing at " + std::to_string(at);
          break;
      }
    }
    const std::string difference = whole();
    // Stops at the first difference and names only that step's edits, which `done` gathered
    // afresh.
    ASSERT_EQ(difference, "") << "after step " << step << ":" << done;
  }
  // Agreement alone could also come from laying everything out each time. The unchanged count
  // rules that out.
  EXPECT_EQ(ed.whole_layouts(), whole_before) << "every edit was laid out from its paragraph";
  // A format change lays the whole text out again.
  ed.SetSelection(10, 20);
  ed.ToggleFlag(kPgBold);
  // Asks for the layout, since the format change by itself only makes the old one stale and the
  // count would not have moved yet.
  ed.PageCount();
  EXPECT_EQ(ed.whole_layouts(), whole_before + 1);
  EXPECT_EQ(whole(), "");
}
