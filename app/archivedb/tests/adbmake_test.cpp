// adbmake refuses a manifest it cannot carry out with the line at fault, and writes nothing
// that would open as a database.
#include <gtest/gtest.h>

#include <string>

#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"

namespace {

TEST(Adbmake, FaultyManifestsNameTheirLine) {
  struct Case {
    const char* manifest;
    const char* message;  // expected within stderr
  } const cases[] = {
      {"FIELD\t2\t0\t-1\t0\t64\t0\nENTRY\t1\tA\t\t-1\t-1\t0\t0\n",
       "m.txt:2: \"1\" is not a number"},
      {"INFO\t157\tu16\t70000\n", "m.txt:1: \"70000\" is not a number from 0 to 65535"},
      {"INFO\t157\tword\t1\n", "m.txt:1: the type of an item"},
      {"FIELD\t2\t0\t-1\t0\t64\t65\n", "the fill at most that"},
      {"RECORD\t1\n", "record 0 has a parent out of range"},
      {"RECORD\t1\nRECORD\t0\n", "form a loop"},
      {"FIELD\t2\t0\t-1\t0\t64\t0\nENTRY\t0\tA\t\t3\t-1\t0\t0\n", "names record 3"},
      {"CONTENT\t0\tx.bin\n", "m.txt:1: CONTENT wants a record given before it"},
      {"FILE\tVU.INI\tmissing.ini\n", "m.txt:1: missing.ini cannot be read"},
      {"FIELD\t2\t0\t-1\t0\t64\t0\nINDEXTEXT\t0\tidx.txt\n", "idx.txt:1: no contents line"},
      {"BOGUS\n", "m.txt:1: unknown line BOGUS"},
  };
  for (const Case& c : cases) {
    ScratchFolder root;
    WriteTextFile(root / "idx.txt", "Smith\tJohn\t1\t0001\t7\r\n");
    WriteTextFile(root / "m.txt", c.manifest);
    std::string message;
    EXPECT_EQ(RunAdbmake(root / "m.txt", root / "cd", &message), 1) << c.manifest;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    AdbIndex* index = nullptr;
    EXPECT_NE(AdbIndex_Open(&index, (root / "cd").c_str(), nullptr, nullptr), kAdbOk);
  }
}

TEST(Adbmake, ArchiveCdFromAManifest) {
  ScratchFolder root;
  WriteTextFile(root / "p1.png", "first page picture");
  WriteTextFile(root / "p2.png", "second page picture, longer");
  WriteTextFile(root / "m.txt",
                "INFO\t184\tu16\t2\n"
                "INFO\t160\tu16\t4\n"
                "FIELD\t3\t2\t-1\t7\t8\t0\n"
                "RECORD\t-1\t1=Register A\n"
                "RECORD\t0\t1=Folio 1\n"
                "RECORD\t0\t1=Folio 2\n"
                "CONTENT\t1\tp1.png\n"
                "CONTENT\t2\tp2.png\n"
                "ENTRY\t0\t0002\t\t2\t2\t2\t0\t48=1\n"
                "ENTRY\t0\t0001\t\t1\t1\t1\t0\t48=1\n");
  std::string message;
  ASSERT_EQ(RunAdbmake(root / "m.txt", root / "cd", &message), 0) << message;
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, (root / "cd").c_str(), nullptr, nullptr), kAdbOk);
  EXPECT_EQ(AdbIndex_Kind(index), 2);
  EXPECT_EQ(AdbIndex_FieldPerRecord(index, 0), kAdbStylePageImages);
  std::int32_t group = 0;
  EXPECT_EQ(AdbIndex_FieldGroup(index, 0, 0, &group), kAdbOk);
  EXPECT_EQ(group, 7);
  std::int32_t first = -2;
  ASSERT_EQ(AdbIndex_PageFirstEntry(index, 0, 2, &first), kAdbOk);
  EXPECT_EQ(first, 1);
  AdbRecord* record = nullptr;
  ASSERT_EQ(AdbRecord_Open(index, 0, first, 0, &record), kAdbOk);
  char bytes[64];
  std::uint32_t n = sizeof bytes;
  ASSERT_EQ(AdbRecord_GetText(index, record, bytes, &n), kAdbOk);
  EXPECT_EQ(std::string(bytes, n), "second page picture, longer");
  AdbRecord_Close(index, record);
  int field = -1, flag = 0;
  std::int32_t a = -1, b = -1;
  ASSERT_EQ(AdbIndex_RecordRange(index, 0, 0, &field, &a, &b, &flag), kAdbOk);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  AdbIndex_Close(&index);
}

}  // namespace
