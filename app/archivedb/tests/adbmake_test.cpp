// adbmake refuses a manifest it cannot carry out with the line at fault, and writes nothing
// that would open as a database.
#include <gtest/gtest.h>

#include <string>

#include "app/archivedb/adb_template.h"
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
      {"TREEFILES\ttrees.txt\n", "trees.txt:1: a tree file's name holds its volume and tree"},
      {"BOGUS\n", "m.txt:1: unknown line BOGUS"},
      {"TEMPLATES\tbad.tpl\n", "m.txt:1: bad.tpl: line 2: a rectangle out of order"},
      {"TEMPLATES\tgood.tpl\nTEMPLATES\tgood.tpl\n", "m.txt:2: TEMPLATES wants one file, once"},
      {"TEMPLATES\tgood.tpl\nFIELD\t2\t0\t-1\t0\t64\t0\nFIELDTEMPLATE\t0\t1\n",
       "field 0 names a template that does not exist"},
      {"TEMPLATES\tgood.tpl\nFIELD\t2\t0\t-1\t0\t64\t0\nENTRY\t0\tA\t\t-1\t-1\t0\t0\t48=x\n",
       "an entry of field 0 (A) names template x, which does not exist"},
  };
  for (const Case& c : cases) {
    ScratchFolder root;
    WriteTextFile(root / "idx.txt", "Smith\tJohn\t1\t0001\t7\r\n");
    WriteTextFile(root / "trees.txt", "TREE1.OMS\r\n");
    WriteTextFile(root / "bad.tpl", "TEMPLATE\nLINE\t1\t0\t0\t9\t0\t1\t10\ta\tb\n");
    WriteTextFile(root / "good.tpl", "TEMPLATE\nLINE\t1\t0\t0\t0\t0\t1000\t10\ta\t{key}\n");
    WriteTextFile(root / "m.txt", c.manifest);
    std::string message;
    EXPECT_EQ(RunAdbmake(root / "m.txt", root / "cd", &message), 1) << c.manifest;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    AdbIndex* index = nullptr;
    EXPECT_NE(AdbIndex_Open(&index, (root / "cd").c_str(), nullptr, nullptr), kAdbOk);
  }
}

TEST(Adbmake, TemplatesCompiledFromTheManifestLayOutItsEntries) {
  ScratchFolder root;
  WriteTextFile(root / "t.tpl",
                "TEMPLATE\tplain\nLINE\t1\t0\t0\t0\t0\t1000\t10\tName\t{key}\n"
                "TEMPLATE\tborn\nLINE\t1\t0\t0\t0\t0\t500\t10\tName\t{key}\n"
                "LINE\t18\t2\t0\t500\t0\t1000\t10\tBorn\t{6}\n");
  WriteTextFile(root / "m.txt",
                "TEMPLATES\tt.tpl\nFIELD\t2\t0\t-1\t0\t64\t0\nFIELDTEMPLATE\t0\t0\n"
                "ENTRY\t0\tSmith\tJohn\t-1\t-1\t0\t0\t6=1850\t48=1\n"
                "ENTRY\t0\tBaker\t\t-1\t-1\t0\t0\n");
  std::string message;
  ASSERT_EQ(RunAdbmake(root / "m.txt", root / "cd", &message), 0) << message;
  AdbIndex* index = nullptr;
  ASSERT_EQ(AdbIndex_Open(&index, (root / "cd").c_str(), nullptr, nullptr), kAdbOk);
  int lines = 0;
  ASSERT_EQ(AdbIndex_TemplateNumber(index, 0, 0, &lines), kAdbOk);  // Baker: the field's
  EXPECT_EQ(lines, 1);
  ASSERT_EQ(AdbIndex_TemplateNumber(index, 0, 1, &lines), kAdbOk);  // Smith: his own
  EXPECT_EQ(lines, 2);
  AdbText value{}, label{};
  int font = 0, label_font = 0;
  ASSERT_EQ(AdbFmt_RecordTexts(index, 0, 1, 1, 100, 10, &value, &font, &label, &label_font),
            kAdbOk);
  EXPECT_STREQ(AdbText_CStr(&value), "1850");
  EXPECT_EQ(font, 2);
  AdbText_Free(&value);
  AdbText_Free(&label);
  AdbIndex_Close(&index);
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
