// The day's database file: records collected in a movable block and appended as quoted comma
// lines, read back with Python's csv module as the desktop database's import would read them.
#include "app/production/zkr_database_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/production/tests/support/production_test.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_folders.h"
#include "app/production/zkr_submission.h"
#include "platform/win/child_process.h"
#include "platform/win/global_memory.h"
#include "wrapper/ini.h"

namespace {

using Row = std::vector<std::string>;

class DatabaseFileTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    root_ = folder_.string() + "/";
    std::filesystem::create_directories(root_ + "Trees");
    std::filesystem::create_directories(root_ + "Problems");
    Ini_PutString("Directories", "Root", root_.c_str());
    zkr_folders_reset();
  }
  void TearDown() override {
    if (list_ != nullptr) GlobalFree(list_);
    Ini_PutString("Directories", "Root", nullptr);
    zkr_folders_reset();
    ProductionTest::TearDown();
  }

  static SubmissionRecord Record(long number) {
    SubmissionRecord r;
    ZkrData_Init(&r, number);
    return r;
  }
  static void Put(char* field, const char* text) { std::strcpy(field, text); }
  void WriteLog(long number, const std::string& text) const {
    char name[32];
    std::snprintf(name, sizeof name, "%08ld.LOG", number);
    std::ofstream(root_ + "Problems/" + name, std::ios::binary) << text;
  }

  // The rows as Python's csv module reads the file (cp1252, quoted fields), or one row
  // "unreadable".
  std::vector<Row> ReadBack(const std::string& path) const {
    const std::string out = path + ".rows";
    const std::string script =
        "import csv, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='cp1252')))\n"
        "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:\n"
        "    for row in rows: out.write('\\x1f'.join(row) + '\\n')\n";
    if (run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", "-c", script, path, out},
                             60000) != 0) {
      return {{"unreadable"}};
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
      Row row;
      std::stringstream fields(line);
      for (std::string f; std::getline(fields, f, '\x1f');) row.push_back(f);
      if (!line.empty() && line.back() == '\x1f') row.push_back("");
      rows.push_back(row);
    }
    return rows;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.tm_mon + 1, day.tm_mday,
                  day.tm_year + 1900);
    return text;
  }

  std::string root_;
  HGLOBAL list_ = nullptr;
};

TEST_F(DatabaseFileTest, EachRecordIsOneLineOf51FieldsInOrder) {
  SubmissionRecord full = Record(12);
  full.mailing = 0;
  full.customer_id = 1234567;
  full.primary = 'y';
  full.orig_size = 4096;
  full.gvx_file_size = 0;
  full.gvx_individuals = 35;
  full.status = 0x1 | 0x400 | 0x4000 | 0x40000;
  Put(full.customer_key, "KEY-9");
  Put(full.received, "03/04/1999");
  Put(full.last_name, "O'Brien");
  Put(full.first_name, "Ann \"Nan\"");  // a quote inside a text
  Put(full.middle_name, "Marie");
  Put(full.address1, "1 Mill Lane, Flat 2");  // a comma inside a text
  Put(full.address2, "");
  Put(full.city, "Leeds");
  Put(full.state, "Yorks");
  Put(full.zip, "LS1");
  Put(full.country, "England");
  Put(full.phone, "0113 555");
  Put(full.email, "ann@example.org");
  Put(full.orig_file, "TREE.GED");
  Put(full.orig_format, "GEDCOM");
  Put(full.orig_creator, "Another program");
  Put(full.submitted, "02/28/1999");
  Put(full.warnings, "short tree; no dates");
  Put(full.misc1, "one");
  Put(full.misc2, "two");
  Put(full.misc3, "three");
  Put(full.misc4, "four");
  WriteLog(12, "LOAD started\r\nFile copied\r\n");

  SubmissionRecord bare = Record(13);  // no log file, no status, no customer
  bare.mailing = -1;
  bare.customer_id = 0;
  bare.primary = 'n';
  bare.orig_size = bare.gvx_file_size = bare.gvx_individuals = -1;
  bare.status = 0;

  SubmissionRecord odd = Record(14);  // only bits without texts; primary neither Y nor N
  odd.primary = 'x';
  odd.status = 0x4000 | 0x8000;
  odd.customer_id = 7;

  for (const SubmissionRecord* r : {&full, &bare, &odd}) {
    ASSERT_EQ(ZkrDb_AddRecord(&list_, r), kZkrNone);
  }
  ASSERT_EQ(GlobalSize(list_), 3 * sizeof(SubmissionRecord));
  const std::string path = root_ + "Trees/day.txt";
  ASSERT_EQ(ZkrDb_AppendFile(path.c_str(), list_), kZkrNone);

  const std::string bytes = Bytes(path);
  // Three lines, each ended by CR LF and nothing else.
  std::size_t crlf = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2)) {
    ++crlf;
  }
  EXPECT_EQ(crlf, 3u);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

  const std::vector<Row> rows = ReadBack(path);
  ASSERT_EQ(rows.size(), 3u);
  for (const Row& row : rows) ASSERT_EQ(row.size(), 51u) << row[0];
  const Row expected_full = {
      "00000012",
      "",
      "0000000000",
      "1234567",
      "KEY-9",
      "03/04/1999",
      "O'Brien",
      "Ann \"Nan\"",
      "Marie",
      "1 Mill Lane, Flat 2",
      "",
      "Leeds",
      "Yorks",
      "LS1",
      "England",
      "0113 555",
      "ann@example.org",
      "TREE.GED",
      "Yes",
      "GEDCOM",
      "Another program",
      "4096",
      "0",
      "35",
      "02/28/1999",
      Today(),
      "Bad disk, Name or address incomplete, Individuals removed by the repair",
      "No",
      "",
      "No",
      "No",
      "No",
      "short tree; no dates",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
      "one",
      "two",
      "three",
      "four",
      "LOAD started File copied "};
  EXPECT_EQ(rows[0], expected_full);
  // A missing log reads "None"; no status: "None", "Yes" and an empty field 30; customer 0
  // leaves field 4 empty and says "Yes" in field 31.
  const Row& b = rows[1];
  EXPECT_EQ(b[0], "00000013");
  EXPECT_EQ(b[2], "");
  EXPECT_EQ(b[3], "");
  EXPECT_EQ(b[18], "No");
  EXPECT_EQ((Row{b[21], b[22], b[23]}), (Row{"", "", ""}));
  EXPECT_EQ((Row{b[26], b[27], b[28], b[29], b[30], b[31]}),
            (Row{"None", "Yes", "", "", "Yes", "No"}));
  EXPECT_EQ(b[50], "None");
  const Row& o = rows[2];
  EXPECT_EQ(o[3], "      7");
  EXPECT_EQ(o[18], "");
  EXPECT_EQ((Row{o[26], o[27], o[29], o[30]}), (Row{"None", "No", "No", "No"}));

  // A second run appends to the lines already there; a null list writes nothing.
  ASSERT_EQ(ZkrDb_AppendFile(path.c_str(), list_), kZkrNone);
  ASSERT_EQ(ZkrDb_AppendFile(path.c_str(), nullptr), kZkrNone);
  const std::vector<Row> again = ReadBack(path);
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[3], expected_full);
}

TEST_F(DatabaseFileTest, StatusBitsGiveTheirTextsInBitOrder) {
  const struct {
    std::uint32_t status;
    const char* text;
  } cases[] = {
      {0x2, "Disk unreadable"},
      {0x8 | 0x4, "Disk write-protected, Another submission of the disk is unusable"},
      {0x1000 | 0x100, "Family file unreadable, Multi-floppy backup unreadable"},
      {0x20000 | 0x10000 | 0x2000,
       "GEDCOM file unreadable, Made by a newer program, Made by a newer version of its program"},
      {0x10 | 0x20 | 0x40 | 0x80 | 0x200 | 0x800,
       "Disk label cannot be set, Disk empty, Too many files on the disk, Not a submission, "
       "Family file check failed, Unusable by the contributor's comment"},
  };
  for (const auto& c : cases) {
    SubmissionRecord r = Record(20);
    r.status = c.status;
    ASSERT_EQ(ZkrDb_AddRecord(&list_, &r), kZkrNone);
  }
  const std::string path = root_ + "Trees/status.txt";
  ASSERT_EQ(ZkrDb_AppendFile(path.c_str(), list_), kZkrNone);
  const std::vector<Row> rows = ReadBack(path);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 51u);
    EXPECT_EQ(rows[i][26], cases[i].text) << std::hex << cases[i].status;
  }
}

TEST_F(DatabaseFileTest, ARecordWithoutNumberFailsAndTheFileStaysAsItWas) {
  char path[kZkrPathSize];
  SubmissionRecord numbered = Record(7);
  ASSERT_EQ(ZkrDb_LogPath(&numbered, path), kZkrNone);
  EXPECT_EQ(std::string(path), root_ + "Problems/00000007.LOG");
  for (const long none : {0L, -2L}) {
    SubmissionRecord r = Record(1);
    r.sequence = static_cast<std::int32_t>(none);
    EXPECT_EQ(ZkrDb_LogPath(&r, path), kZkrDatWrite) << none;
    EXPECT_STREQ(path, "");
  }
  const std::string file = root_ + "Trees/kept.txt";
  std::ofstream(file, std::ios::binary) << "\"old\"\r\n";
  SubmissionRecord unnumbered = Record(1);
  unnumbered.sequence = 0;
  ASSERT_EQ(ZkrDb_AddRecord(&list_, &numbered), kZkrNone);
  ASSERT_EQ(ZkrDb_AddRecord(&list_, &unnumbered), kZkrNone);
  EXPECT_EQ(ZkrDb_AppendFile(file.c_str(), list_), kZkrDbWrite);
  EXPECT_EQ(Zkr_ErrorReference(kZkrDbWrite), Upper(file));
  EXPECT_EQ(Bytes(file), "\"old\"\r\n");
}

TEST_F(DatabaseFileTest, AFailedAddFreesTheWholeList) {
  SubmissionRecord r = Record(3);
  ASSERT_EQ(ZkrDb_AddRecord(&list_, &r), kZkrNone);
  global_memory_fail_next(1);
  EXPECT_NE(ZkrDb_AddRecord(&list_, &r), kZkrNone);
  EXPECT_EQ(list_, nullptr);
  ASSERT_EQ(ZkrDb_AddRecord(&list_, &r), kZkrNone);
  EXPECT_EQ(GlobalSize(list_), sizeof(SubmissionRecord));
}

}  // namespace
