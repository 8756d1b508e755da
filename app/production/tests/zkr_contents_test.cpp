// Contents records and the volume lists: the record's bytes at their offsets and its text lines
// as Debian's Python reads them (struct and csv), the book list beside the contents line, the
// files' sizes refused, the replace questions, and a write that fails half-way cut back.
#include "app/production/zkr_contents.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/production/tests/support/volume_test.h"
#include "app/production/zkr_booklist.h"
#include "app/production/zkr_strings.h"
#include "app/production/zkr_text.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"

namespace {

// Adds three things to the volume fixture: a fully filled record, a scripted reply to message
// boxes, and an owner window. The tests use them to follow a record through the binary file, the
// tabbed text, the book list and the two placement lists.
class ContentsTest : public VolumeTest {
 protected:
  // A tree as the summary leaves it: both tables ranked, their arrays still alive, and a matcher
  // in the record, neither of which may reach the file.
  ContentsRecord Sample(std::uint16_t tree, std::int32_t submission) {
    ContentsRecord r;
    r.volume = 3;
    r.tree = tree;
    r.submission = submission;
    std::strcpy(r.title, "Quill, Abbot in Illinois 1790-1900");
    std::strcpy(r.submitter, "Rosa Quill");
    r.date = DateSet(2026, 1, 2, kDateExact);
    r.individuals = 41;
    // Three additions give two keys: Quill counts 2 and Abbot 1, and below them code 16 counts 2
    // and code 57 counts 1. The unequal counts fix the ranked order, so the expected texts can
    // name the keys in sequence.
    EXPECT_EQ(TopValues_Init(&r.surnames, kTopValuesText), kZkrNone);
    for (const char* s : {"Quill", "Quill", "Abbot"}) TopValues_AddText(&r.surnames, s);
    EXPECT_EQ(TopValues_Init(&r.regions, kTopValuesByte), kZkrNone);
    for (const int c : {16, 16, 57}) TopValues_AddByte(&r.regions, static_cast<std::uint8_t>(c));
    TopValues_Rank(&r.surnames);
    TopValues_Rank(&r.regions);
    r.region_list[0] = 57;
    r.region_list[1] = 63;
    // Three years are set and two slots are left at kContentsNoYear, so one record covers both
    // cases: 65535 in the binary record and an empty cell in the text line.
    const std::uint16_t early[] = {1790, 1820, 1850, kContentsNoYear, kContentsNoYear};
    std::memcpy(r.early_years, early, sizeof early);
    r.late_year = 1900;
    r.more_about = 5;
    r.notes = 6;
    r.scrapbook = 7;
    r.books = 2;
    r.master_sources = 9;
    r.matcher = reinterpret_cast<LocApprox*>(&r);  // any address of this process
    return r;
  }
  // The reply holds for later questions until another is set. The counter is kept by pointer and
  // must outlive any question that may still be asked.
  static void Answer(int button, int* asked = nullptr) {
    set_message_box_answerer([button, asked](HWND, LPCSTR, LPCSTR, UINT) {
      if (asked != nullptr) ++*asked;
      return button;
    });
  }
  // The handle is not a real window. It just has to differ from null, since a null owner means
  // that no question is asked, and the answerer ignores the window it is given.
  static HWND Owner() { return reinterpret_cast<HWND>(1); }
};

TEST_F(ContentsTest, RecordBytesSitAtTheirOffsets) {
  char path[kZkrVolumePathSize];
  // The folder is passed with its closing slash. The volume number is padded to four digits, so
  // volume 0 gives CONT0000.ZKR.
  ContentsFile_Path(path, (folder_ + "/").c_str(), 0);
  EXPECT_EQ(std::filesystem::path(path).filename(), "CONT0000.ZKR");
  ContentsFile file;
  ASSERT_EQ(ContentsFile_Create(&file, path, nullptr), kZkrNone);
  ContentsRecord first = Sample(1, 1234);
  ContentsRecord second = Sample(2, -2);
  // A title of 63 characters takes 64 bytes with its terminator. Reading it back whole shows that
  // the long text is neither cut nor run into the next field.
  std::strcpy(second.title, std::string(63, 'T').c_str());
  ASSERT_EQ(ContentsFile_Add(&file, first), kZkrNone);
  ASSERT_EQ(ContentsFile_Add(&file, second), kZkrNone);
  std::uint32_t written = 0;
  // Add leaves records in the file object's buffer; Flush puts them on disk and reports how many
  // it wrote, here both.
  ASSERT_EQ(ContentsFile_Flush(&file, &written), kZkrNone);
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(ContentsFile_Discard(&file), kZkrNone);

  // A separate reader checks the layout, because an encoder and a decoder that shared the same
  // wrong offset would still agree with each other.
  const std::vector<std::string> read = Independent("contents", path);
  ASSERT_EQ(read.size(), 2u) << read[0];
  const std::string& r = read[0];
  EXPECT_EQ(Field(r, "volume"), "3");
  EXPECT_EQ(Field(r, "tree"), "1");
  EXPECT_EQ(Field(r, "submission"), "1234");
  EXPECT_EQ(Field(r, "title"), "Quill, Abbot in Illinois 1790-1900");
  EXPECT_EQ(Field(r, "submitter"), "Rosa Quill");
  char date[32];
  // The packed date is compared as its low and high halves in eight hex digits each, so the stored
  // bits are checked and not a formatted day.
  std::snprintf(date, sizeof date, "%08x:%08x", date_low(first.date), date_high(first.date));
  EXPECT_EQ(Field(r, "date"), date);
  EXPECT_EQ(Field(r, "individuals"), "41");
  // Table words: keys, counts (both 0 on disk), number of keys, capacity, kind, cache count, keys.
  EXPECT_EQ(Field(r, "surnames"), "0,0,2,16,0,2,[Quill,Abbot]");
  // The kind is 1 for this byte table and 0 for the text table above. Both hold 2 keys from 3
  // additions, as a repeated value raises a count and adds no key.
  EXPECT_EQ(Field(r, "regions"), "0,0,2,16,1,2,[16,57]");
  EXPECT_EQ(Field(r, "reserved_zero"), "1");
  EXPECT_EQ(Field(r, "region_list"), "57,63");
  EXPECT_EQ(Field(r, "early"), "1790,1820,1850,65535,65535");
  EXPECT_EQ(Field(r, "late"), "1900");
  // The single digits are joined, 5, 6 and 7 to "567" and then 2 and 9 to "29". The values differ,
  // so two swapped fields would show.
  EXPECT_EQ(Field(r, "more_about") + Field(r, "notes") + Field(r, "scrapbook"), "567");
  EXPECT_EQ(Field(r, "books") + Field(r, "master_sources"), "29");
  EXPECT_EQ(Field(r, "matcher"), "0");  // never an address
  EXPECT_EQ(Field(r, "tail_zero"), "1");
  // A negative submission number must keep its sign through the file.
  EXPECT_EQ(Field(read[1], "submission"), "-2");
  EXPECT_EQ(Field(read[1], "title"), std::string(63, 'T'));

  std::uint32_t count = 0;
  ASSERT_EQ(ContentsFile_OpenRead(&file, path, &count), kZkrNone);
  ASSERT_EQ(count, 2u);
  ContentsRecord back;
  ASSERT_EQ(ContentsFile_Read(&file, 0, &back), kZkrNone);
  // Read back, the record is the one stored after its arrays were released.
  TopValues_Free(&first.surnames);
  TopValues_Free(&first.regions);
  first.matcher = nullptr;
  unsigned char a[kContentsRecordBytes], b[kContentsRecordBytes];
  // Both records are encoded again and compared as bytes, which covers the stored fields at once
  // and avoids comparing structures that contain pointers.
  ContentsRecord_Encode(first, a);
  ContentsRecord_Encode(back, b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(back.matcher, nullptr);
  // Indexes start at 0, so with two records index 2 is the first one outside. This check comes
  // last because the file would have to be opened again for another read.
  EXPECT_EQ(ContentsFile_Read(&file, 2, &back), kZkrTreeInfoRead);  // past the last record
  EXPECT_EQ(file.fd, -1);                                           // a failed read closes the file
}

TEST_F(ContentsTest, ContentsTextAndBookListReadAsColumns) {
  char path[kZkrVolumePathSize];
  ContentsText_Path(path, (folder_ + "/").c_str(), 3);
  char books_path[kZkrVolumePathSize];
  BookList_Path(books_path, (folder_ + "/").c_str(), 3);
  ZkrVolumeFile text, books;
  ASSERT_EQ(ContentsText_Create(&text, path, nullptr), kZkrNone);
  ASSERT_EQ(BookList_Create(&books, books_path, nullptr), kZkrNone);
  ContentsRecord full = Sample(1, 1234);
  ContentsRecord undated = Sample(2, 77);
  // The two kinds of year mark absence differently: an early year by kContentsNoYear, the late
  // year by 0. Both are set here so that the range cell has nothing to show.
  for (std::uint16_t& y : undated.early_years) y = kContentsNoYear;
  undated.late_year = 0;
  undated.date = DateEmpty();
  // The same record goes to both writers in the same order, so row n of one file can be compared
  // with row n of the other.
  for (ContentsRecord* r : {&full, &undated}) {
    ASSERT_EQ(ContentsText_Write(&text, r), kZkrNone);
    ASSERT_EQ(BookList_Write(&books, r), kZkrNone);
  }
  ASSERT_EQ(ContentsText_Close(&text), kZkrNone);
  ASSERT_EQ(BookList_Close(&books), kZkrNone);
  EXPECT_EQ(ContentsText_Write(&text, &full), kZkrTreeInfoWrite);  // closed

  const std::vector<std::string> rows = Independent("tabbed", path);
  ASSERT_EQ(rows.size(), 2u) << rows[0];
  // The leading 18 is the reader's column count, not part of the line. The range 1790-1900 comes
  // from the first early year and the late year. Ranked codes 16 and 57 print as Illinois and
  // Wales; the separate region list, 57 and 63, prints as Wales and France.
  EXPECT_EQ(rows[0],
            "18|1|Quill, Abbot in Illinois 1790-1900|1234|1/2/2026|41|5|6|7|1790-1900|1790|1820|"
            "1850|||Quill, Abbot|Illinois, Wales|Wales, France|");
  // Without dates the year range and the five years are empty cells.
  EXPECT_EQ(rows[1],
            "18|2|Quill, Abbot in Illinois 1790-1900|77||41|5|6|7|||||||Quill, Abbot|"
            "Illinois, Wales|Wales, France|");
  // Volume and book count add two columns to the 18, hence 20. In the comparison substr(3) drops
  // the "18|" that the reader put before the contents row.
  const std::vector<std::string> book_rows = Independent("tabbed", books_path);
  ASSERT_EQ(book_rows.size(), 2u);
  // The book line is the contents line with the volume in front and the extra books behind.
  EXPECT_EQ(book_rows[0], "20|3|" + rows[0].substr(3) + "|2");
  const std::string bytes = Bytes(path);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\t\r\n");  // the empty last column, then CR LF
}

TEST_F(ContentsTest, AVolumeWithoutExtraBooksLeavesAnEmptyBookList) {
  char path[kZkrVolumePathSize];
  BookList_Path(path, (folder_ + "/").c_str(), 5);
  EXPECT_EQ(std::filesystem::path(path).filename(), "BOOK0005.TXT");
  ZkrVolumeFile books;
  ASSERT_EQ(BookList_Create(&books, path, nullptr), kZkrNone);
  ASSERT_EQ(BookList_Close(&books), kZkrNone);
  // Create alone makes the file, so a volume with nothing to list still gets one of zero bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  // Asked again with an owner: Cancel keeps the list and fails with the class.
  std::ofstream(path) << "old\r\n";
  Answer(IDCANCEL);
  EXPECT_EQ(BookList_Create(&books, path, Owner()), kZkrBooksInfoWrite);
  EXPECT_EQ(Bytes(path), "old\r\n");
  // OK is the reply that replaces this list. The placement and record files are answered with Yes
  // for that, and with No to append.
  Answer(IDOK);
  ASSERT_EQ(BookList_Create(&books, path, Owner()), kZkrNone);
  ASSERT_EQ(BookList_Close(&books), kZkrNone);
  EXPECT_EQ(Bytes(path), "");
}

TEST_F(ContentsTest, PlacementAndTreeFileLines) {
  ContentsRecord r = Sample(7, 1234);
  // Three digits show how the lists differ: the placement line keeps the last two, so 112 becomes
  // V12, while the tree file list pads to four and gives V0112.
  r.volume = 112;
  std::tm day{};
  // std::tm counts years from 1900 and months from 0, so 126, 11 and 31 stand for 12/31/2026.
  day.tm_year = 126;
  day.tm_mon = 11;
  day.tm_mday = 31;
  char line[256];
  PlacementList_FormatLine(r, &day, line, sizeof line);
  EXPECT_STREQ(line, "\"00001234\",\"12/31/2026\",\"V12\",\"T0007\"\r\n");

  char placement[kZkrVolumePathSize], trees[kZkrVolumePathSize];
  PlacementList_Path(placement, (folder_ + "/").c_str(), 112);
  TreeFileList_Path(trees, (folder_ + "/").c_str(), 112);
  ZkrVolumeFile p, t;
  ASSERT_EQ(PlacementList_Create(&p, placement, nullptr), kZkrNone);
  ASSERT_EQ(TreeFileList_Create(&t, trees, nullptr), kZkrNone);
  ASSERT_EQ(PlacementList_Write(&p, r), kZkrNone);
  ASSERT_EQ(TreeFileList_Write(&t, r), kZkrNone);
  r.tree = 8;
  ASSERT_EQ(PlacementList_Write(&p, r), kZkrNone);
  ASSERT_EQ(TreeFileList_Write(&t, r), kZkrNone);
  ASSERT_EQ(PlacementList_Close(&p), kZkrNone);
  ASSERT_EQ(TreeFileList_Close(&t), kZkrNone);
  EXPECT_EQ(PlacementList_Write(&p, r), kZkrTreeDbWrite);  // closed: no path

  // PlacementList_Write is given no day and stamps the current local date, unlike the formatter
  // above, so the expected text has to be built from today's date.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char date[kZkrShortTextSize];
  Zkr_DateText(&today, date);
  const std::vector<std::string> rows = Independent("quoted", placement);
  ASSERT_EQ(rows.size(), 2u) << rows[0];
  EXPECT_EQ(rows[0], std::string("4|00001234|") + date + "|V12|T0007");
  EXPECT_EQ(rows[1], std::string("4|00001234|") + date + "|V12|T0008");
  EXPECT_EQ(Bytes(trees), "V0112T0007.OMS\r\nV0112T0008.OMS\r\n");

  // No to the question keeps the earlier lines, and the new ones follow them.
  Answer(IDNO);
  ASSERT_EQ(PlacementList_Create(&p, placement, Owner()), kZkrNone);
  ASSERT_EQ(PlacementList_Write(&p, r), kZkrNone);
  // The list is still open here, so a line must be in the file as soon as Write returns. Two
  // earlier lines and one new one make 3.
  EXPECT_EQ(Independent("quoted", placement).size(), 3u);
  Answer(IDCANCEL);
  EXPECT_EQ(TreeFileList_Create(&t, trees, Owner()), kZkrTreeDbWrite);
  Answer(IDYES);
  ASSERT_EQ(TreeFileList_Create(&t, trees, Owner()), kZkrNone);
  // The old names are gone as soon as Create returns, before a line is written.
  EXPECT_EQ(Bytes(trees), "");
}

TEST_F(ContentsTest, RecordFilesOfTheWrongShapeAreRefused) {
  const std::string sound = VolumePath("sound.zkr");
  {
    ContentsFile file;
    ASSERT_EQ(ContentsFile_Create(&file, sound.c_str(), nullptr), kZkrNone);
    ASSERT_EQ(ContentsFile_Add(&file, Sample(1, 5)), kZkrNone);
    ASSERT_EQ(ContentsFile_Flush(&file, nullptr), kZkrNone);
  }
  const std::string bytes = Bytes(sound);
  // The sound file is exactly one record long. The two damaged copies below keep that length, so
  // opening accepts them and the fault appears when the record is read.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kContentsRecordBytes));
  // The file stores kind 0 for text and 1 for bytes; 7 is neither.
  std::string bad_kind = bytes;
  Le_Put16(reinterpret_cast<unsigned char*>(bad_kind.data()), kContentsAtRegions + kTopValuesAtKind,
           7);
  std::string bad_cache = bytes;
  Le_Put16(reinterpret_cast<unsigned char*>(bad_cache.data()),
           kContentsAtSurnames + kTopValuesAtCacheCount, 40);
  // A wrong length fails at opening, in which case the read column is not used. The empty file has
  // its own error: zero bytes is a whole number of records, so a test for a remainder alone would
  // let it pass.
  const struct {
    const char* what;
    std::string bytes;
    ZkrError open;
    ZkrError read;
  } cases[] = {
      {"one byte over a record", bytes + "x", kZkrTreeInfoBad, kZkrNone},
      {"one byte short", bytes.substr(1), kZkrTreeInfoBad, kZkrNone},
      {"empty", "", kZkrTreeInfoRead, kZkrNone},
      {"a region table of an unknown kind", bad_kind, kZkrNone, kZkrTreeInfoCorrupt},
      {"a surname cache beyond eight", bad_cache, kZkrNone, kZkrTreeInfoCorrupt},
  };
  for (const auto& c : cases) {
    const std::string path = VolumePath("case.zkr");
    std::ofstream(path, std::ios::binary) << c.bytes;
    ContentsFile file;
    // Starting at 99 shows that a failed open sets the count to 0 and does not merely leave it
    // alone.
    std::uint32_t count = 99;
    EXPECT_EQ(ContentsFile_OpenRead(&file, path.c_str(), &count), c.open) << c.what;
    if (c.open != kZkrNone) {
      EXPECT_EQ(count, 0u) << c.what;
      EXPECT_EQ(file.fd, -1) << c.what;
      continue;
    }
    ContentsRecord record;
    EXPECT_EQ(ContentsFile_Read(&file, 0, &record), c.read) << c.what;
    ContentsFile_Close(&file);
  }
  ContentsFile file;
  // The count pointer may be null. A missing file has an error of its own, and the error's
  // reference text is the path in upper case.
  EXPECT_EQ(ContentsFile_OpenRead(&file, VolumePath("missing.zkr").c_str(), nullptr),
            kZkrFileNotFound);
  EXPECT_STREQ(Zkr_ErrorReference(kZkrFileNotFound), Upper(VolumePath("missing.zkr")).c_str());
}

TEST_F(ContentsTest, TheRecordFileQuestionKeepsOrReplaces) {
  const std::string path = VolumePath("CONT0001.ZKR");
  // Runs one whole create, add, flush and discard cycle. A refused Create returns before a record
  // is added, so Cancel leaves the file's size unchanged.
  const auto add_one = [&](HWND owner) {
    ContentsFile file;
    const ZkrError created = ContentsFile_Create(&file, path.c_str(), owner);
    if (created != kZkrNone) return created;
    ContentsFile_Add(&file, Sample(1, 5));
    const ZkrError flushed = ContentsFile_Flush(&file, nullptr);
    ContentsFile_Discard(&file);
    return flushed;
  };
  ASSERT_EQ(add_one(nullptr), kZkrNone);
  int asked = 0;
  Answer(IDNO, &asked);
  ASSERT_EQ(add_one(Owner()), kZkrNone);  // kept: the flush appends
  EXPECT_EQ(std::filesystem::file_size(path), 2u * kContentsRecordBytes);
  Answer(IDCANCEL, &asked);
  EXPECT_EQ(add_one(Owner()), kZkrTreeInfoWrite);
  EXPECT_EQ(std::filesystem::file_size(path), 2u * kContentsRecordBytes);
  Answer(IDYES, &asked);
  ASSERT_EQ(add_one(Owner()), kZkrNone);
  // Yes drops the two records already there, and the flush then writes one, so the size falls from
  // two records to one.
  EXPECT_EQ(std::filesystem::file_size(path), 1u * kContentsRecordBytes);
  EXPECT_EQ(asked, 3);
  ASSERT_EQ(add_one(nullptr), kZkrNone);  // no owner: no question, appended
  EXPECT_EQ(asked, 3);
}

TEST_F(ContentsTest, AWriteThatFailsHalfWayIsCutBack) {
  // The file size limit stands in for a full disk: a write that crosses it moves only part of
  // its bytes. Each writer must leave its file as it was before that write.
  const std::string records = VolumePath("CONT0002.ZKR");
  const std::string text = VolumePath("CONT0002.TXT");
  ContentsFile file;
  // One complete record and one complete line are written before the limit is set. They are the
  // state that the failed writes must return to.
  ASSERT_EQ(ContentsFile_Create(&file, records.c_str(), nullptr), kZkrNone);
  ASSERT_EQ(ContentsFile_Add(&file, Sample(1, 5)), kZkrNone);
  ASSERT_EQ(ContentsFile_Flush(&file, nullptr), kZkrNone);
  ZkrVolumeFile lines;
  ASSERT_EQ(ContentsText_Create(&lines, text.c_str(), nullptr), kZkrNone);
  ContentsRecord sample = Sample(1, 5);
  ASSERT_EQ(ContentsText_Write(&lines, &sample), kZkrNone);
  const std::string text_before = Bytes(text);

  // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
  // ignored, the write returns an error that the code under test can handle.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  // One and a half records leave room for half of the second record, so the flush of two more
  // stops inside a record. Lowering just the soft limit lets the test raise it again.
  limit.rlim_cur = kContentsRecordBytes + kContentsRecordBytes / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  for (std::uint16_t tree = 2; tree <= 3; ++tree) {
    ASSERT_EQ(ContentsFile_Add(&file, Sample(tree, 5)), kZkrNone);
  }
  std::uint32_t written = 99;
  const ZkrError flushed = ContentsFile_Flush(&file, &written);
  // The text file may grow by 10 more bytes, far less than one line, so this write also stops
  // partway.
  limit.rlim_cur = text_before.size() + 10;
  setrlimit(RLIMIT_FSIZE, &limit);
  const ZkrError wrote = ContentsText_Write(&lines, &sample);
  // The limit applies to the whole process and passes to its children, so it is lifted before the
  // results are checked and the separate reader runs.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(flushed, kZkrTreeInfoWrite);
  // Half a record did fit, yet the count is 0 because the flush is undone as a whole. The buffer
  // is emptied too, so a later flush would not retry these two records.
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(file.buffer.empty());
  EXPECT_EQ(std::filesystem::file_size(records), static_cast<std::uintmax_t>(kContentsRecordBytes));
  EXPECT_EQ(wrote, kZkrTreeInfoWrite);
  // A failed write also closes the text file, so the caller cannot go on adding lines to it.
  EXPECT_EQ(lines.fd, -1);
  EXPECT_EQ(Bytes(text), text_before);
  EXPECT_EQ(Independent("contents", records).size(), 1u);
}

}  // namespace
