/*
 * Checks the production run's text outputs and two of its input readers against real files. The
 * run log and OUT.INI tests go through global objects, so their paths must be set before the calls
 * that write. An assertion joins the two, leaving its message in both before the process ends. The
 * line reader and the index map are instead driven over files built byte by byte, which pins how
 * they treat short buffers, cut records and missing files.
 */
#include "app/production/zkr_run_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "app/production/tests/support/production_test.h"

namespace {

using ZkrRunLogTest = ProductionTest;

TEST_F(ZkrRunLogTest, LinesAreStampedAndTheLogIsFramedByStartAndEnd) {
  ZkrAll_Message("LOAD done");
  ZkrRunLog_Print(ZkrRunLog_Global(), "volume %s", "40");
  ZkrRunLog_Close(ZkrRunLog_Global());
  const std::vector<std::string> lines = Lines(run_log_);
  ASSERT_EQ(lines.size(), 4u);
  // "Jun  3 21:49:08.  7 - ": month, day, time of day, milliseconds padded with blanks.
  const std::regex stamp(
      R"(^[A-Z][a-z]{2} [ 0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[ 0-9]{2}[0-9] - )");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
  EXPECT_EQ(RunLogMessages(),
            (std::vector<std::string>{"STARTING LOG", "LOAD done", "volume 40", "ENDING LOG"}));

  // A run log without a path writes nothing, and a line is never what creates the file.
  const std::string other = Path("other.log");
  ZkrRunLog log;
  ZkrRunLog_Open(&log, "");
  ZkrRunLog_Print(&log, "%s", "nothing");
  ZkrRunLog_Close(&log);
  // Assigning the field directly skips ZkrRunLog_Open, so the log has a path but no file, and the
  // next print must drop its line.
  log.path = other;
  ZkrRunLog_Print(&log, "%s", "lost");
  EXPECT_FALSE(std::filesystem::exists(other));
}

// OUT.INI as the all-stages run leaves it, read back by Python's configparser.
TEST_F(ZkrRunLogTest, OutIniHoldsTheRecordsConfigparserReads) {
  const std::string ini = Path("OUT.INI");
  ZkrIniFile_SetPath(ZkrIniFile_Global(), ini.c_str());
  EXPECT_TRUE(std::filesystem::exists(ini));
  ZkrIniFile* out = ZkrIniFile_Global();
  ZkrIniFile_WriteString(out, "SubInfo", "Name", "F2612190001");
  ZkrIniFile_WriteInt(out, "SubInfo", "Count", -42);
  // The date is packed with the year from bit 16, the month from bit 9 and the day from bit 3. The
  // low three bits do not appear in the text, which reads 12/19/2026.
  ZkrIniFile_WriteDate(out, "SubInfo", "Date",
                       DateNew((2026u << 16) | (12u << 9) | (19u << 3) | 2u));
  ZkrIniFile_WriteRange(out, "ContInfo", "Volumes", 3, 17);
  ZkrIniFile_WriteString(out, "ContInfo", "Gone", "soon");
  ZkrIniFile_WriteString(out, "ContInfo", "Gone", nullptr);  // removes the key
  ZkrIniFile_SetPath(out, ini.c_str());                      // an existing file stays

  const std::string script = Path("read.py");
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser()\n"
                           "c.read(sys.argv[1])\n"
                           "for s in c.sections():\n"
                           "    for k, v in c.items(s):\n"
                           "        print(s, k, v)\n";
  const std::string command =
      "/usr/bin/python3 '" + script + "' '" + ini + "' > '" + Path("read.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // configparser lowercases keys but not section names, so Name comes back as name. The removed
  // key Gone is absent, and the earlier records survive the second SetPath.
  EXPECT_EQ(Lines(Path("read.txt")),
            (std::vector<std::string>{"SubInfo name F2612190001", "SubInfo count -42",
                                      "SubInfo date 12/19/2026", "ContInfo volumes 3-17"}));
}

TEST_F(ZkrRunLogTest, AnAssertionIsRecordedAndEndsTheRun) {
  const std::string ini = Path("OUT.INI");
  ZkrIniFile_SetPath(ZkrIniFile_Global(), ini.c_str());
  // The statement runs in a child process, so the parent can judge it only by the exit code and
  // the files left behind. The code is 0 even for an assertion, which makes the log and the
  // [ASSERT] section its only trace.
  EXPECT_EXIT(ZkrAll_Assert("volume table full"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(RunLogMessages(),
            (std::vector<std::string>{"STARTING LOG", "ASSERT (volume table full)", "ENDING LOG"}));
  const std::vector<std::string> lines = Lines(ini);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[ASSERT]"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MESSAGE=volume table full"), lines.end());
}

TEST_F(ZkrRunLogTest, CheckRaisesOnlyFailures) {
  EXPECT_EQ(Raised([] { ZkrAll_Check(kZkrNone); }), 0);
  EXPECT_EQ(Raised([] { ZkrAll_Check(kZkrFileDuplicate); }), 0);  // severity 0
  EXPECT_EQ(Raised([] { ZkrAll_Check(kZkrFileRead); }), kZkrFileRead);
  EXPECT_EQ(Raised([] { ZkrAll_Check(600); }), 600);  // above the classes: severity 4
}

TEST_F(ZkrRunLogTest, TheLineReaderCrossesItsBufferAndStopsAtTheEnd) {
  const std::string path = Path("list.txt");
  const std::string long_line(700, 'x');  // longer than the reader's buffer
  std::ofstream(path, std::ios::binary) << "first\n" << long_line << "\nlast";
  ZkrTextReader reader;
  ASSERT_TRUE(ZkrTextReader_Open(&reader, path.c_str()));
  char line[1024];
  ZkrTextReader_ReadLine(&reader, line, 1, '\n');  // room for nothing: empty, and no step
  EXPECT_STREQ(line, "");
  ZkrTextReader_ReadLine(&reader, line, sizeof line, '\n');
  EXPECT_STREQ(line, "first");
  ZkrTextReader_ReadLine(&reader, line, sizeof line, '\n');
  EXPECT_EQ(std::string(line), long_line);
  char small[4];
  // Four bytes hold three characters and the terminator. The rest of the line is not skipped:
  // "last" gives "las" now and "t" on the next call, and only then is the end reached.
  ZkrTextReader_ReadLine(&reader, small, sizeof small, '\n');  // cut to the buffer
  EXPECT_STREQ(small, "las");
  EXPECT_FALSE(ZkrTextReader_AtEnd(&reader));
  ZkrTextReader_ReadLine(&reader, small, sizeof small, '\n');
  EXPECT_STREQ(small, "t");
  EXPECT_TRUE(ZkrTextReader_AtEnd(&reader));
  ZkrTextReader_Close(&reader);
  EXPECT_FALSE(ZkrTextReader_Open(&reader, Path("missing.txt").c_str()));
  // A reader that failed to open reports the end, so a loop that tests for it stops at once.
  EXPECT_TRUE(ZkrTextReader_AtEnd(&reader));
}

TEST_F(ZkrRunLogTest, TheIndexMapReadsWholeRecordsOnly) {
  const std::string path = Path("index.rec");
  std::string bytes;
  auto record = [&](std::uint32_t individual, std::uint8_t birth, std::uint16_t flags) {
    std::string r(kZkrIndexRecordSize, '\0');
    // The key is stored low byte first in bytes 4 to 7, and the flags likewise in 125 and 126.
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>(individual >> (8 * i));
    r[122] = static_cast<char>(birth);
    r[123] = 0x21;
    r[124] = 0x0C;
    r[125] = static_cast<char>(flags & 0xFF);
    r[126] = static_cast<char>(flags >> 8);
    return r;
  };
  bytes += record(7, 0x10, 0x0102);
  bytes += record(9, 0xAB, 0);
  bytes += record(7, 0x11, 0xBEEF);             // a later record of the key replaces it
  bytes += record(12, 0x01, 1).substr(0, 100);  // cut short: no record
  std::ofstream(path, std::ios::binary) << bytes;
  ZkrIndexMap* map = ZkrIndexMap_Load(path.c_str());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->values.size(), 2u);
  // Fields are uppercase hex without leading zeros, so 0x0C gives C. The literals are split
  // because a hex escape takes every hex digit after it: joined, \x1f and 21 would be one escape.
  EXPECT_EQ(std::string(ZkrIndexMap_Text(map, 7)),
            "11\x1f"
            "21\x1f"
            "C\x1f"
            "BEEF");
  // Looking up an unknown key inserts it, so the size check has to come before this call.
  EXPECT_EQ(std::string(ZkrIndexMap_Text(map, 12)),
            "0\x1f"
            "0\x1f"
            "0\x1f"
            "0");  // added
  ZkrIndexMap_Free(&map);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(ZkrIndexMap_Load(Path("missing.rec").c_str()), nullptr);
}

}  // namespace
