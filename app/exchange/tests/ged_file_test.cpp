// GEDCOM line input and output: the reader's line ends over a file and over a text in memory,
// byte-order marks and UTF-16, the probe, the retrying writer and the import log's wrapping.
#include "app/exchange/gedcom/ged_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/tests/support/ged_oracles.h"
#include "wrapper/files.h"
#include "wrapper/string_res.h"

namespace {

// Gives each test a folder of its own and the loaded string table, and removes both afterwards.
// The log tests build on it, so dir_ must be ready when this SetUp returns.
class GedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    String_Initialize();
    // The test's name is part of the folder's name, so files left by one test of this fixture
    // aren't picked up by another.
    dir_ = std::filesystem::temp_directory_path() /
           ("gvx-gedfile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    String_Uninitialize();
  }
  // Writes in binary mode and by length, so line ends stay as given and a zero byte inside the
  // data doesn't end it. Returns the full path for opening.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  std::filesystem::path dir_;
};

// One result of GedReader_ReadLine: whole is false when the limit cut the line and its rest comes
// with the next read.
struct Line {
  std::string text;
  bool whole;
};

// Every line of the bytes, read with a line limit and a buffer size, over a file or a text.
std::vector<Line> ReadAll(const std::string& bytes, int limit, int buffer_size, bool text_mode,
                          const std::string& path = {}) {
  GedReader reader;
  // The reader takes a pointer to bytes it could change, so it gets a copy, which has to live as
  // long as the reader does.
  std::string copy = bytes;
  // At least one byte, because the text mode passes a buffer size of 0 and doesn't use this
  // buffer.
  std::vector<unsigned char> buffer(std::size_t(std::max(buffer_size, 1)));
  HFILE file = HFILE_ERROR;
  if (text_mode) {
    // Over a text the data itself serves as the buffer, there is no file handle, and the last
    // argument is 1.
    GedReader_Init(&reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(copy.data()),
                   std::int32_t(copy.size()), 1);
  } else {
    file = _lopen(path.c_str(), OF_READ);
    GedReader_Init(&reader, file, buffer.data(), buffer_size, 0);
  }
  std::vector<Line> lines;
  // One more than the limit, for the terminating zero.
  std::vector<char> line(std::size_t(limit) + 1);
  // The guard ends the loop after 1000 lines, so a reader that never reports its end fails the
  // comparison instead of hanging the test.
  for (int guard = 0; !GedReader_AtEnd(&reader) && guard < 1000; ++guard) {
    const bool whole = GedReader_ReadLine(&reader, line.data(), limit);
    lines.push_back({line.data(), whole});
  }
  if (file != HFILE_ERROR) _lclose(file);
  return lines;
}

// Makes a list of lines readable in one string: "]" closes a whole line and ">" one cut by the
// limit, as in "[1 NOTE a>[bcdefghi>[j]".
std::string Texts(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines) s += "[" + l.text + (l.whole ? "]" : ">");
  return s;
}

TEST_F(GedFileTest, LineEndsControlsAndLimitsReadTheSameOverFileAndText) {
  const struct {
    // Literals are split after \x1A because a digit right behind it would be read as part of the
    // escape. The case with a zero byte gives its length, 11, since the literal would otherwise
    // end at that byte.
    std::string bytes;
    // The limit counts characters without the line end. With 8, "1 NOTE abcdefghij" comes in three
    // reads of 8, 8 and 1 characters, and just the last is whole.
    int limit;
    // CR LF and LF CR each count as one line end, but CR CR as two. \x1A ends the data even right
    // after a CR, a zero byte reads as a blank, and empty input still gives one empty line.
    std::string lines;
  } cases[] = {
      {"0 HEAD\n1 CHAR ANSEL\n", 40, "[0 HEAD][1 CHAR ANSEL]"},
      {"0 HEAD\r1 CHAR ANSEL\r", 40, "[0 HEAD][1 CHAR ANSEL]"},
      {"0 HEAD\r\n1 CHAR ANSEL\r\n", 40, "[0 HEAD][1 CHAR ANSEL]"},
      {"0 HEAD\n\r1 CHAR ANSEL\n\r", 40, "[0 HEAD][1 CHAR ANSEL]"},
      {"0 HEAD\r\r1 X", 40, "[0 HEAD][][1 X]"},  // CR CR: an empty line between
      {"0 HEAD\x1A"
       "1 NOT READ\n",
       40, "[0 HEAD]"},
      {"0 HEAD\r\n\x1A"
       "1 NOT READ\n",
       40, "[0 HEAD]"},
      {"0 HEAD\r\x1A"
       "1 NOT READ\n",
       40, "[0 HEAD]"},
      {std::string("1 NOTE a\0b\n", 11), 40, "[1 NOTE a b]"},
      {"1 NOTE abcdefghij\n2 X\n", 8, "[1 NOTE a>[bcdefghi>[j][2 X]"},
      {"12345678\n9\n", 8, "[12345678][9]"},  // exactly the limit ends within it
      {"last line without end", 40, "[last line without end]"},
      {"", 40, "[]"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = Write("case" + std::to_string(n++) + ".ged", c.bytes);
    // The text mode comes first as the reference; the file mode must then give the same string for
    // each buffer size.
    EXPECT_EQ(Texts(ReadAll(c.bytes, c.limit, 0, true)), c.lines) << "text: " << c.bytes;
    // Buffers of 3 bytes make every line end and partner fall across fills.
    for (const int size : {3, 512}) {
      EXPECT_EQ(Texts(ReadAll(c.bytes, c.limit, size, false, path)), c.lines)
          << "file " << size << ": " << c.bytes;
    }
  }
}

TEST_F(GedFileTest, GetCharUngetAndPosition) {
  std::string text = "ab\n";
  GedReader reader;
  GedReader_Init(&reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(text.data()), 3, 1);
  EXPECT_EQ(GedReader_GetChar(&reader), 'a');
  // The position counts the characters taken so far. Unget takes one back, so the same 'a' is read
  // again.
  EXPECT_EQ(GedReader_Position(&reader), 1);
  GedReader_Unget(&reader);
  EXPECT_EQ(GedReader_GetChar(&reader), 'a');
  EXPECT_EQ(GedReader_GetChar(&reader), 'b');
  EXPECT_EQ(GedReader_GetChar(&reader), '\n');
  // Taking the last character doesn't yet set the end; the read that returns kGedEndOfData does. A
  // loop on GedReader_AtEnd can therefore get one more, empty read.
  EXPECT_FALSE(GedReader_AtEnd(&reader));
  EXPECT_EQ(GedReader_GetChar(&reader), kGedEndOfData);
  EXPECT_TRUE(GedReader_AtEnd(&reader));
  // The read at the end doesn't move the position past the three bytes there are.
  EXPECT_EQ(GedReader_Position(&reader), 3);

  // Far more than the buffer of 512 holds. After 1000 characters the reader is 488 into its second
  // fill, so the position is right only if it also counts the fill before.
  const std::string bytes(5000, 'x');
  const std::string path = Write("pos.ged", bytes);
  const HFILE file = _lopen(path.c_str(), OF_READ);
  unsigned char buffer[512];
  GedReader_Init(&reader, file, buffer, sizeof buffer, 0);
  for (int i = 0; i < 1000; ++i) GedReader_GetChar(&reader);
  EXPECT_EQ(GedReader_Position(&reader), 1000);
  _lclose(file);
}

// The whole file as its translated lines, read as the import reads it.
std::vector<std::string> ImportLines(const std::string& bytes, int* charset, int* bom) {
  GedContext context;
  std::string copy = bytes;
  GedReader_Init(&context.reader, HFILE_ERROR, reinterpret_cast<unsigned char*>(copy.data()),
                 std::int32_t(copy.size()), 1);
  std::vector<std::string> lines;
  char raw[kGedLineLimit + 1];
  // Three times the raw limit, because a character can take more bytes after translation than it
  // had before.
  char line[3 * kGedLineLimit + 1];
  while (!GedReader_AtEnd(&context.reader)) {
    Ged_ReadTranslatedLine(&context, raw, line, sizeof line, nullptr);
    // The character set is handed over as soon as its line has been read, so that it applies to
    // the lines after it. The offset 7 skips "1 CHAR ".
    if (std::string(line).rfind("1 CHAR ", 0) == 0) GedImp_CharSet(&context, line + 7);
    lines.emplace_back(line);
  }
  *charset = context.charset;
  *bom = context.reader.bom;
  return lines;
}

// Turns well-formed UTF-8 into UTF-16 bytes in either order. The first byte of a character gives
// its length: C3 AB is two bytes and gives U+00EB. There is no check for a sequence cut short, so
// the input has to be complete.
std::string Utf16(const std::string& utf8, bool big_endian, bool mark) {
  std::u16string wide;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    int n = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += std::size_t(n);
    // Characters above U+FFFF need two units. U+1F600, the one added to the sample below, leaves
    // F600 after the subtraction; its upper bits give D83D and its lower ten DE00.
    if (cp >= 0x10000) {
      wide += char16_t(0xD800 + ((cp - 0x10000) >> 10));
      wide += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      wide += char16_t(cp);
    }
  }
  std::string out;
  // The mark goes in as an ordinary unit, so the loop below writes it in the chosen byte order: FE
  // FF for big endian, FF FE for little endian.
  if (mark) wide.insert(wide.begin(), char16_t(0xFEFF));
  for (const char16_t u : wide) {
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// 555SAMPLE.GED is UTF-8 with a byte-order mark; copies of it in UTF-16, in either byte order,
// with and without a mark, and read through small file buffers, give the same lines.
TEST_F(GedFileTest, Utf16CopiesReadLikeTheOriginal) {
  const std::string original = ReadBytes(TestdataPath("gedcom/555SAMPLE.GED"));
  ASSERT_GT(original.size(), 1000u);
  ASSERT_EQ(original.substr(0, 3), "\xEF\xBB\xBF");
  int charset = 0, bom = 0;
  const std::vector<std::string> expected = ImportLines(original, &charset, &bom);
  EXPECT_EQ(bom, kGedBomUtf8);
  EXPECT_EQ(charset, kGedUtf8);
  // The mark is used up by the reader; were it left in, it would stand in front of the first line.
  EXPECT_EQ(expected.front(), "0 HEAD");
  // A line with a character outside ASCII, so that the decoding shows.
  const std::string body = original.substr(3) + "0 @N1@ NOTE Bront\xC3\xAB \xF0\x9F\x98\x80!\r\n";
  const std::vector<std::string> plain = ImportLines("\xEF\xBB\xBF" + body, &charset, &bom);
  // The accented letter becomes the single Windows byte EB. The character after the blank has no
  // equivalent there and leaves nothing behind, so the "!" follows the blank.
  ASSERT_EQ(plain.back(), "0 @N1@ NOTE Bront\xEB !");
  for (const bool big : {false, true}) {
    for (const bool mark : {true, false}) {
      const std::string copy = Utf16(body, big, mark);
      EXPECT_EQ(ImportLines(copy, &charset, &bom), plain) << big << mark;
      // Expected without a mark as well: the byte order has to be recognised from the text itself.
      EXPECT_EQ(bom, big ? kGedBomUtf16Be : kGedBomUtf16Le);
      // Must hold after the whole text is read, although ImportLines passes a CHAR line on: what
      // the line declares may not replace the encoding found.
      EXPECT_EQ(charset, kGedUtf16);
      // Over a file, with buffers that split units and pairs.
      const std::string path = Write("utf16.ged", copy);
      // Seven is odd, so a fill can end in the middle of a unit, and pairs are split too. 4096 is
      // the case with few refills.
      for (const int size : {7, 64, 4096}) {
        GedContext context;
        const HFILE file = _lopen(path.c_str(), OF_READ);
        std::vector<unsigned char> buffer(static_cast<std::size_t>(size), 0);
        GedReader_Init(&context.reader, file, buffer.data(), size, 0);
        std::vector<std::string> lines;
        char raw[kGedLineLimit + 1];
        char line[3 * kGedLineLimit + 1];
        std::int64_t last = 0;
        while (!GedReader_AtEnd(&context.reader)) {
          // Unlike ImportLines, this loop doesn't hand the CHAR line over, so the decoding rests
          // on what the reader found out by itself.
          Ged_ReadTranslatedLine(&context, raw, line, sizeof line, nullptr);
          lines.emplace_back(line);
          const std::int64_t at = GedReader_Position(&context.reader);
          // The position may stand still between two lines but never go back.
          EXPECT_GE(at, last);
          last = at;
        }
        EXPECT_LE(last, std::int64_t(copy.size()));
        // Positions count bytes of the file, not decoded characters, which would come to about
        // half of its size. A few bytes of tolerance are left at the end.
        EXPECT_GE(last, std::int64_t(copy.size()) - 8);
        _lclose(file);
        EXPECT_EQ(lines, plain) << big << mark << " buffer " << size;
      }
    }
  }
}

TEST_F(GedFileTest, ProbeKnowsAHeaderLineWhateverTheEncoding) {
  const std::string head = "0 HEAD\r\n1 CHAR ANSEL\r\n";
  // The header must be at level 0 with the tag HEAD or its long form; an id before the tag and
  // extra blanks don't matter.
  const struct {
    std::string name, bytes;
    bool gedcom;
  } cases[] = {
      {"plain.ged", head, true},
      {"marked.ged", "\xEF\xBB\xBF" + head, true},
      {"utf16le.ged", Utf16(head, false, true), true},
      {"utf16be.ged", Utf16(head, true, true), true},
      {"utf16le-nomark.ged", Utf16(head, false, false), true},
      {"blanks.ged", "  0   HEAD\n", true},
      {"xref.ged", "0 @H@ HEAD\n", true},
      {"level1.ged", "1 HEAD\n", false},
      {"other.ged", "0 INDI\n", false},
      {"header.ged", "0 HEADER\n", true},  // the long form
      {"text.txt", "Dear diary\n", false},
      {"empty.ged", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ged_ProbeFile(Write(c.name, c.bytes).c_str()), c.gedcom) << c.name;
  }
  // A file that can't be opened is answered with false, like one that isn't GEDCOM.
  EXPECT_FALSE(Ged_ProbeFile((dir_ / "missing.ged").c_str()));
  EXPECT_TRUE(Ged_ProbeFile(TestdataPath("gedcom/555SAMPLE.GED").c_str()));
  EXPECT_TRUE(Ged_ProbeFile(TestdataPath("gedcom/TGC55C.ged").c_str()));
}

TEST_F(GedFileTest, WriterPutsEveryByte) {
  const std::string path = (dir_ / "out.ged").string();
  const HFILE file = _lcreat(path.c_str(), 0);
  GedFile_PutString(file, "0 HEAD");
  GedFile_PutChar(file, '\r');
  // The count is 15: LF, twelve characters, CR and LF. The CR of the call before and this LF must
  // come out side by side, with nothing added or changed between the calls.
  GedFile_Write(file, "\n1 CHAR UTF-8\r\n", 15);
  _lclose(file);
  EXPECT_EQ(ReadBytes(path), "0 HEAD\r\n1 CHAR UTF-8\r\n");
}

class GedLogTest : public GedFileTest {
 protected:
  void SetUp() override {
    GedFileTest::SetUp();
    // The context keeps a pointer into this string, not a copy, so ged_path_ is a member and must
    // not change while the context is in use.
    ged_path_ = (dir_ / "family.ged").string();
    context_.path = ged_path_.c_str();
    // The second path gives the folder of the log, and the GEDCOM file gives its name: family.LST,
    // not anything.LST.
    GedLog_Open(&context_, (dir_ / "anything.gvx").c_str());
  }
  // Closes the log before reading it, so that everything written is in the file. Call it once,
  // after the last message.
  std::string Log() {
    GedLog_Close(&context_);
    return ReadBytes((dir_ / "family.LST").string());
  }
  std::string ged_path_;
  GedContext context_;
};

TEST_F(GedLogTest, MessagesWrapAt80ColumnsWithAHangingIndent) {
  ASSERT_GE(context_.logHandle, 0);
  EXPECT_EQ(std::string(context_.logPath), (dir_ / "family.LST").string());
  // "Line %d: " kept as the hanging indent, then a long message under it.
  std::string value;
  for (int i = 0; value.size() < 100; ++i) value += "word" + std::to_string(i) + " ";
  // Cut to exactly 100 characters, which ends it in "word1" without a blank, so the value must be
  // wrapped but has no blank at its end.
  value.resize(100);
  GedLog_Write(&context_, 0, 1, 38, 7);
  EXPECT_EQ(context_.logIndent, 8);
  GedLog_Write(&context_, 1, 0, 26, value.c_str());
  EXPECT_EQ(context_.logColumn, 0);
  EXPECT_EQ(context_.logIndent, 0);
  // A message of about 100 characters at column 0: broken once, at the last blank in 80.
  GedLog_Write(&context_, 1, 0, 37, value.c_str());
  const std::string log = Log();
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(log.substr(at, end - at));
  }
  // Nothing is left after the last CR LF, so the log ends with a complete line.
  EXPECT_EQ(at, log.size());
  ASSERT_GE(lines.size(), 4u);
  const std::size_t n = lines.size();
  for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l;
  EXPECT_EQ(lines[0].rfind("Line 7: Line or text too long", 0), 0u) << lines[0];
  // The last two lines belong to the second message and are left out here. The others continue the
  // first and need exactly eight blanks before their text.
  for (std::size_t i = 1; i + 2 < n; ++i) {
    EXPECT_EQ(lines[i].substr(0, 8), std::string(8, ' ')) << lines[i];
    EXPECT_NE(lines[i][8], ' ') << lines[i];
  }
  EXPECT_EQ(lines[n - 2].rfind("Tag word0 ", 0), 0u) << lines[n - 2];
  // The second message was written with indent 0, so its continuation starts at the left edge.
  EXPECT_NE(lines[n - 1][0], ' ');
  // The break fell at the last blank: the next word would not have fit.
  EXPECT_GT(lines[n - 2].size() + 1 + lines[n - 1].substr(0, lines[n - 1].find(' ')).size(), 80u);
}

TEST_F(GedLogTest, ValuesFromTheFileAreCutNotOverrun) {
  const std::string huge(1024, 'v');
  GedLog_Write(&context_, 1, 0, 27, huge.c_str());
  const std::string log = Log();
  // The message is cut at 511 characters: its words, then the value unbroken.
  const std::string prefix = "Character without an equivalent in the Windows character set:";
  // The blank between words and value gives way to the line break, hence the 1 taken off: 511 less
  // 61 for the words less 1 leaves 449 letters. They have no blank to break at, so they stay on
  // one line longer than 80 columns.
  EXPECT_EQ(log,
            prefix + "\r\n" + std::string(kGedLogMessageMax - prefix.size() - 1, 'v') + "\r\n");
}

TEST_F(GedLogTest, NoLogWhenItCannotBeMade) {
  // A context of its own, because the one of the fixture already has its log open.
  GedContext context;
  const std::string path = (dir_ / "x.ged").string();
  context.path = path.c_str();
  // The GEDCOM file's folder exists and the other path's doesn't, so opening must fail. A negative
  // handle marks that, and the import can go on without a log.
  GedLog_Open(&context, (dir_ / "no-such-folder" / "a.gvx").c_str());
  EXPECT_LT(context.logHandle, 0);
  GedLog_Write(&context, 1, 0, 27, "nothing happens");  // quietly
}

}  // namespace
