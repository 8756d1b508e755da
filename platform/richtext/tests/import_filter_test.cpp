// The filter base as the plain-text importer: line ends, 16-bit sources, imports into documents
// that hold text, font substitution, the Macintosh table, failing sources and ImportFile.
#include "platform/richtext/import_filter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/richtext/engine_doc.h"
#include "platform/win/files.h"

namespace {

// Runs a plain-text import from memory and returns the document's text as UTF-8. The checks are
// EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
std::string import_text(const std::string& bytes, bool keep_line_feeds = false) {
  pg_ref doc = pgNew({0, 0, 500, 700});
  ImportFilter filter;
  filter.set_keep_line_feeds(keep_line_feeds);
  std::string source = bytes;
  EXPECT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), kPgNoError);
  EXPECT_EQ(filter.Import(doc, -1, 0, 1, 0), kPgNoError);
  EXPECT_EQ(pgCheckDocument(doc), "");
  std::string text = pgTextUtf8(doc);
  pgDispose(doc);
  return text;
}

TEST(ImportFilter, PlainTextLineEndsAndByteOrderMarks) {
  // With the carriage return this fills exactly 4096 bytes, the size of one block, so the line
  // feed comes first in the next block and the filter must remember what ended the last one.
  const std::string crlf_at_block_end = std::string(4095, 'x') + "\r\ny";
  // The 16-bit sources give their length because they hold zero bytes, which would end a plain C
  // string. Their first mark stands in a literal of its own, since the A after it would be read as
  // one more hexadecimal digit.
  const struct {
    const char* name;
    std::string source;
    std::string expected;
  } cases[] = {
      {"CR LF loses the LF", "a\r\nb", "a\rb"},
      {"a lone LF stays", "a\nb", "a\nb"},
      {"CR LF split across blocks", crlf_at_block_end, std::string(4095, 'x') + "\ry"},
      {"empty source", "", ""},
      {"Windows characters", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"16-bit little-endian",
       std::string("\xFF\xFE"
                   "A\0b\0\xE9\0",
                   8),
       "Ab\xC3\xA9"},
      {"16-bit big-endian", std::string("\xFE\xFF\0A\0b", 6), "Ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(import_text(c.source), c.expected) << c.name;
  // With the switch on, the line feed after a carriage return is kept.
  EXPECT_EQ(import_text("a\r\nb", true), "a\r\nb");
}

TEST(ImportFilter, ImportIntoTextPastesAtTheSelection) {
  pg_ref doc = pgNew({0, 0, 500, 700});
  const std::u16string old = u"first last";
  PgStyle bold;
  bold.flags = kPgBold;
  pgInsertText(doc, 0, old.data(), int32_t(old.size()), &bold, nullptr, nullptr);
  // "first " is six characters, so this empty selection stands just before "last", and that is
  // where the import puts its text.
  pgSetSelection(doc, 6, 6);
  ImportFilter filter;
  std::string source = "new ";
  ASSERT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), kPgNoError);
  ASSERT_EQ(filter.Import(doc, -1, 0, 1, 0), kPgNoError);
  EXPECT_EQ(pgTextUtf8(doc), "first new last");
  EXPECT_EQ(pgCheckDocument(doc), "");
  EXPECT_TRUE(pgGetStyleInfo(doc, 0).flags & kPgBold);  // the old text keeps its style
  pgDispose(doc);
}

TEST(ImportFilter, FontsAreSubstitutedByTheTable) {
  // The alternate keeps the name as it was asked for, spelling included, though the table is
  // matched without regard to case. An empty alternate means that nothing was replaced.
  const struct {
    const char* asked;
    const char* name;
    const char* alternate;
  } cases[] = {
      {"Helvetica", "Arial", "Helvetica"},
      {"helvetica", "Arial", "helvetica"},
      {"Courier", "Courier New", "Courier"},
      {"N Helvetica Narrow", "Arial", "N Helvetica Narrow"},
      {"Times", "Times New Roman", "Times"},
      {"Arial", "Arial", ""},                               // installed: left alone
      {"No Such Face", "Times New Roman", "No Such Face"},  // the default font stands in
  };
  pg_ref doc = pgNew({0, 0, 500, 700});
  ImportFilter filter;
  std::string source;
  ASSERT_EQ(filter.Open(&source, &pgScrapMemoryRead, 0, -1), kPgNoError);
  for (const auto& c : cases) {
    // The alternate starts out empty, so for Arial it shows that SubstituteFont, which changes the
    // font in place, left it alone.
    PgFont font{c.asked, "", 3, 0};
    filter.SubstituteFont(font);
    EXPECT_EQ(font.name, c.name) << c.asked;
    EXPECT_EQ(font.alternate, c.alternate) << c.asked;
  }
  pgDispose(doc);
}

TEST(ImportFilter, MacintoshCharactersMapToTheSameWindowsCharacters) {
  // The same character has a different code in each set: e acute is 0x8E on the Macintosh and 0xE9
  // in Windows. 0 means that Windows has no such character, and ASCII stays as it is.
  const struct {
    uint8_t mac;
    uint8_t windows;
  } cases[] = {{0x8E, 0xE9}, {0xD0, 0x96}, {0xD1, 0x97}, {0xD2, 0x93}, {0xA5, 0x95},
               {0xD9, 0x9F}, {0xDB, 0xA4}, {0xAD, 0x00}, {0x41, 0x41}};
  for (const auto& c : cases)
    EXPECT_EQ(MacRomanToWindows(c.mac), c.windows) << std::hex << int(c.mac);
  // The not-equal sign, which gives 0 in the table above, still has its Unicode value.
  EXPECT_EQ(MacRomanToUnicode(0xAD), u'\u2260');
  // The nine characters are the eight of "#Page 12" and the zero byte that ends the mark.
  EXPECT_EQ(PageMarkEscape(12), std::string("#Page 12\0", 9));
}

// A source whose second block cannot be read.
int failing_read(void* buffer, int op, int32_t* position, int32_t* count, void* source) {
  // Only reads at or past 4096 fail. Other operations go on to the memory reader, so the source
  // still opens and its first block arrives.
  if (op == kPgReadOp && *position >= 4096) return kPgReadError;
  return pgScrapMemoryRead(buffer, op, position, count, source);
}

TEST(ImportFilter, AReadErrorEndsTheImportAndKeepsWhatCame) {
  pg_ref doc = pgNew({0, 0, 500, 700});
  ImportFilter filter;
  // 10000 bytes need three blocks. The second fails, so the import returns the reader's error and
  // the document holds the 4096 characters of the first, still in a sound state.
  std::string source(10000, 'a');
  ASSERT_EQ(filter.Open(&source, &failing_read, 0, -1), kPgNoError);
  EXPECT_EQ(filter.Import(doc, -1, 0, 1, 0), kPgReadError);
  EXPECT_EQ(pgTextSize(doc), 4096);
  EXPECT_EQ(pgCheckDocument(doc), "");
  pgDispose(doc);
}

TEST(ImportFilter, ImportFileChoosesTheFilterByFormat) {
  const char* tmp = std::getenv("TMPDIR");
  // mkstemp writes the file's real name over the six X's, so they must come last and the string
  // must be writable.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/gvx_import_XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  const std::string bytes = "{\\rtf1 {\\b bold} plain\\par}";
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  // The same bytes go through every format: as text they stay as they are, as RTF the codes become
  // styles and a paragraph end. 7 names no filter and is refused.
  const struct {
    int32_t format;
    int status;
    const char* text;
  } cases[] = {{kPgFormatText, kPgNoError, "{\\rtf1 {\\b bold} plain\\par}"},
               {kPgFormatRtf, kPgNoError, "bold plain\r"},
               // Not the document's own form: refused, nothing read.
               {kPgFormatEngineDoc, kPgDocDamaged, ""},
               // A page without tags is its text.
               {kPgFormatHtml, kPgNoError, "{\\rtf1 {\\b bold} plain\\par}"},
               {7, kPgBadFormat, ""}};
  for (const auto& c : cases) {
    pg_ref doc = pgNew({0, 0, 500, 700});
    // Opened anew for each format, so that reading starts at the beginning; the handle stays the
    // caller's to close after ImportFile.
    const HFILE file = _lopen(path.c_str(), 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(ImportFile(doc, c.format, 0, 0, file), c.status) << c.format;
    EXPECT_EQ(pgTextUtf8(doc), c.text) << c.format;
    _lclose(file);
    pgDispose(doc);
  }
  std::remove(path.c_str());
}

}  // namespace
