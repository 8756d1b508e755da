// Individual index records: built from a hand-made family (names in both formats, year and
// region codes, the family flags, private and nameless individuals), the record file's bytes as
// Python's struct reads them, the 16 text columns as its csv reads them, and the record files
// refused or kept.
#include "app/production/zkr_index_record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/archivedb/year_codes.h"
#include "app/maps/region_codes.h"
#include "app/names/region_table.h"
#include "app/names/stored_name.h"
#include "app/production/tests/support/volume_test.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"

namespace {

// Builds small families in the base class's file_ and turns their individuals into index records.
// The place matcher is loaded for each test because IndexRecord_Build takes it along with the
// individual, and it is closed before the base class tears down.
class IndexRecordTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    ASSERT_EQ(LocApprox_Load(&matcher_, nullptr), kApproxNone);
  }
  void TearDown() override {
    LocApprox_Close(&matcher_);
    VolumeTest::TearDown();
  }
  // A birth year of 0 or a null place leaves that fact out, which the tests use to reach the
  // unknown codes and the places taken from marriages. A given year gets the same fixed month and
  // day, 3 and 5.
  std::uint32_t Person(const char* name, int birth_year = 0, const char16_t* place = nullptr) {
    const std::uint32_t id = Fam_NewIndividual(file_, kSexUnknown);
    StoredName stored{};
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    if (birth_year != 0) {
      const PackedDate birth = DateSet(static_cast<std::uint16_t>(birth_year), 3, 5, kDateExact);
      Ind_SetFactDate(file_, id, IND_DATE_0, date_low(birth), date_high(birth));
    }
    if (place != nullptr) Ind_SetFactLine(file_, id, IND_LINE_0, place);
    return id;
  }
  // An id of 0 leaves that side empty, giving a marriage with one spouse. The fourth argument of
  // the attach call tells the sides apart, 1 for the husband and 0 for the wife.
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, m, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, m, 0, 1);
    return m;
  }
  void Child(std::uint32_t marriage, std::uint32_t child) {
    Mrg_InsertChild(file_, marriage, kParentLinkNatural, child, 0, 0);
  }
  // The error code is checked here and the record is returned whatever the code, so a test can
  // still look at the names of a record refused with kZkrIndivEmpty. 1234 is a marker for the
  // first word and is expected back unchanged.
  IndexRecord Build(std::uint32_t id, bool is_private = false, ZkrError expected = kZkrNone) {
    IndexRecord r;
    EXPECT_EQ(IndexRecord_Build(&r, &matcher_, 1234, file_, id, is_private), expected);
    return r;
  }
  LocApprox matcher_;
};

TEST_F(IndexRecordTest, FamilyFlagsFollowTheLinks) {
  // Three generations below a couple without parents of their own.
  const std::uint32_t grandfather = Person("Amos Quill");
  const std::uint32_t grandmother = Person("Ada Stone");
  const std::uint32_t parent = Person("John Paul Quill", 1850, u"Springfield, Illinois");
  const std::uint32_t spouse = Person("Mary Abbot");
  const std::uint32_t child = Person("Ann Quill");
  const std::uint32_t in_law = Person("Tom Reed");
  const std::uint32_t grandchild = Person("Eve Reed");
  const std::uint32_t alone = Person("Seth Lone");
  // The chain is Amos and Ada, then John Paul with Mary, then Ann with Tom, then Eve. Ann thus has
  // grandparents but no grandchildren, and Mary has grandchildren but no parents.
  Child(Couple(grandfather, grandmother), parent);
  Child(Couple(parent, spouse), child);
  Child(Couple(in_law, child), grandchild);
  const struct {
    std::uint32_t id;
    std::uint16_t flags;
  } cases[] = {
      {grandfather, kIndexFlagSpouse | kIndexFlagChildren | kIndexFlagGrandchildren},
      {parent, kIndexFlagSpouse | kIndexFlagChildren | kIndexFlagGrandchildren | kIndexFlagParents},
      {spouse, kIndexFlagSpouse | kIndexFlagChildren | kIndexFlagGrandchildren},
      {child, kIndexFlagSpouse | kIndexFlagChildren | kIndexFlagParents | kIndexFlagGrandparents},
      {grandchild, kIndexFlagParents | kIndexFlagGrandparents},
      {alone, 0},
  };
  // The five link flags lie in the low five bits, and the mask keeps the comparison to them,
  // whatever else is set for the individual.
  for (const auto& c : cases) EXPECT_EQ(Build(c.id).family_flags & 31, c.flags) << c.id;

  // A marriage without a partner is no spouse link; a parent family with one parent counts.
  const std::uint32_t single = Person("Uma Solo");
  const std::uint32_t kid = Person("Kit Solo");
  Child(Couple(0, single), kid);
  EXPECT_EQ(Build(single).family_flags & 31, kIndexFlagChildren);
  EXPECT_EQ(Build(kid).family_flags & 31, kIndexFlagParents);

  const IndexRecord r = Build(parent);
  EXPECT_STREQ(r.name1, "Quill");      // format 21: title, nickname, surname
  EXPECT_STREQ(r.name2, "John Paul");  // format 66: the given names and suffix
  EXPECT_EQ(r.first_word, 1234u);
  EXPECT_EQ(r.individual, parent);
  EXPECT_EQ(r.birth_code, 102);  // 1850-1854
  EXPECT_EQ(r.death_code, 0);
  EXPECT_EQ(r.region, 16);  // Illinois
}

TEST_F(IndexRecordTest, RegionAndYearCodesOfPlacesAndDates) {
  // The codes the owners' functions give, for a table of places and birth dates.
  const struct {
    const char16_t* place;
    std::uint16_t first, last;  // a birth year range (first == last: one year), 0 none
    int region, code;
    // The text of the band that the code stands for. Bands differ in width: 1650 falls in one of
    // ten years, 1850 in one of five, 800 in one of 999. The range 1702 to 1703 lies within one
    // band and takes its code. An unmatched place gives region 0, and a missing date gives code 0.
    const char* years;
  } cases[] = {
      {u"Springfield, Illinois, USA", 1850, 1850, 16, 102, "1850-1854"},
      {u"Cardiff, Glamorgan, Wales", 1650, 1650, 57, 67, "1650-1659"},
      {u"Paris, France", 1702, 1703, 63, 72, "1700-1704"},
      {u"Boston, Mass.", 2005, 2005, 21, 132, "2000-2009"},
      {u"Nowhere at all", 800, 800, 0, 1, "1-999"},
      {u"Toronto, Ontario, Canada", 0, 0, 60, 0, "Relation unknown"},
  };
  for (const auto& c : cases) {
    const std::uint32_t id = Person("Rae Wren", 0, c.place);
    if (c.first != 0) {
      const PackedDate birth = c.first == c.last ? DateSet(c.first, 0, 0, kDateExact)
                                                 : DateRangeSet(c.first, c.last, kDateYearRange);
      Ind_SetFactDate(file_, id, IND_DATE_0, date_low(birth), date_high(birth));
    }
    const IndexRecord r = Build(id);
    EXPECT_EQ(r.region, c.region) << id;
    EXPECT_EQ(r.birth_code, c.code) << id;
    char line[kIndexLineMax + 1];
    IndexText_FormatLine(r, line);
    std::vector<std::string> columns;
    std::string column;
    // The line ends in a carriage return, which stops the loop; the last column has no tab after
    // it and is added afterwards. Empty columns stay in, so the count of 16 holds even when a date
    // is missing.
    for (const char* p = line; *p != '\r'; ++p) {
      if (*p == '\t') {
        columns.push_back(column);
        column.clear();
      } else {
        column += *p;
      }
    }
    columns.push_back(column);
    ASSERT_EQ(columns.size(), 16u) << line;
    EXPECT_EQ(columns[6], c.years) << line;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", c.code);
    EXPECT_EQ(columns[7], hex);
    char name[64];
    EXPECT_EQ(columns[11], Region_GetName(c.region, name, sizeof name));
  }
}

TEST_F(IndexRecordTest, PrivateNamelessAndMarriagePlaces) {
  const std::uint32_t secret = Person("Lee Hale", 1990, u"Dublin");
  for (std::uint32_t p = 1; p <= 10; ++p) Ind_SetAttach(file_, secret, IND_ATTCHS, p, 900 + p);
  const IndexRecord open = Build(secret);
  EXPECT_EQ(open.family_flags & (kIndexFlagManyAttach | kIndexFlagAttach),
            kIndexFlagManyAttach | kIndexFlagAttach);
  // A private record hides what the facts would tell: both year codes and the region become 255, a
  // year code shows as Private and FF in the text, and the attachment and not-blank bits are
  // cleared.
  const IndexRecord hidden = Build(secret, true);
  EXPECT_EQ(hidden.birth_code, 255);
  EXPECT_EQ(hidden.death_code, 255);
  EXPECT_EQ(hidden.region, 255);
  EXPECT_EQ(hidden.family_flags & (kIndexFlagManyAttach | kIndexFlagNotBlank | kIndexFlagAttach),
            0);
  EXPECT_STREQ(hidden.name1, "Hale");  // names stay
  char line[kIndexLineMax + 1];
  IndexText_FormatLine(hidden, line);
  EXPECT_NE(std::string(line).find("\tPrivate\tFF\t"), std::string::npos) << line;

  // Unknown marks and blanks only: both fields get the unknown text, and the record is not
  // for the file.
  const std::uint32_t unknown = Person("? ?");
  const IndexRecord nameless = Build(unknown, false, kZkrIndivEmpty);
  EXPECT_STREQ(nameless.name1, "?");
  EXPECT_STREQ(nameless.name2, "?");
  const std::uint32_t empty = Fam_NewIndividual(file_, kSexUnknown);
  Build(empty, false, kZkrIndivEmpty);

  // No place of their own: the last marriage's place wins over the first's.
  const std::uint32_t husband = Person("Ned Cole");
  const std::uint32_t first_wife = Person("Ivy Cole");
  const std::uint32_t second_wife = Person("May Cole");
  const std::uint32_t first = Couple(husband, first_wife);
  const std::uint32_t second = Couple(husband, second_wife);
  Mrg_SetFactDate(file_, first, MRG_DATE_0, date_low(DateSet(1900, 0, 0, kDateExact)), 0);
  Mrg_SetFactDate(file_, second, MRG_DATE_0, date_low(DateSet(1920, 0, 0, kDateExact)), 0);
  Mrg_SetFactLine(file_, first, MRG_LINE_0, u"Paris, France");
  // This is a different place line from the first marriage's, so the search has to look at more
  // than one line of a marriage.
  Mrg_SetFactLine(file_, second, MRG_LINE_1, u"Cardiff, Wales");
  ASSERT_EQ(Ind_GetMarriage(file_, husband, 2), second);
  EXPECT_EQ(Build(husband).region, 57);
  // With its text emptied the later marriage has no place to offer, so the region falls back from
  // 57 to the first marriage's 63.
  Mrg_SetFactLine(file_, second, MRG_LINE_1, u"");
  EXPECT_EQ(Build(husband).region, 63);
  // A place text of any length reaches the matcher bounded, its end (where the region is) kept.
  const std::u16string long_place = std::u16string(3000, u'x') + u", Texas";
  // 3000 letters and the ending make 3007 characters, which are stored in full, so the bounding
  // takes place while the record is built. The individual's own place also goes before the
  // marriages, as France would give 63.
  Ind_SetFactLine(file_, husband, IND_LINE_0, long_place.c_str());
  ASSERT_EQ(std::strlen(Ind_GetFactText(file_, husband, IND_LINE_0, 0)), long_place.size());
  EXPECT_EQ(Build(husband).region, Region_StateCode("TX"));

  // The spouse's form puts the partner's name first; without building, only the name changes.
  IndexRecord spouse;
  ASSERT_EQ(
      IndexRecord_BuildForSpouse(&spouse, &matcher_, 5, file_, first_wife, first, false, false),
      kZkrNone);
  EXPECT_STREQ(spouse.name1, "Cole");
  EXPECT_STREQ(spouse.name2, "Ivy");
  EXPECT_EQ(spouse.individual, first_wife);
  // Starts as Lee Hale's record. Afterwards name1 has changed from Hale to Cole, while individual
  // still holds Lee Hale's id.
  IndexRecord kept = Build(secret);
  ASSERT_EQ(IndexRecord_BuildForSpouse(&kept, &matcher_, 5, file_, husband, second, false, true),
            kZkrNone);
  EXPECT_STREQ(kept.name1, "Cole");
  EXPECT_EQ(kept.individual, secret);
}

TEST_F(IndexRecordTest, EmptyForIndexIsAnIndividualWithNothing) {
  const std::uint32_t bare = Fam_NewIndividual(file_, kSexUnknown);
  EXPECT_TRUE(Ind_IsEmptyForIndex(file_, bare));
  const struct {
    const char* what;
    std::function<void(std::uint32_t)> give;
  } cases[] = {
      {"a name",
       [&](std::uint32_t id) {
         StoredName n{};
         Name_Parse(&n, "Bo");
         Ind_SetName(file_, id, IND_NAME, n.bytes);
       }},
      {"a date of the last slot",
       [&](std::uint32_t id) {
         Ind_SetFactDate(file_, id, IND_DATE_14, date_low(DateSet(1900, 0, 0, kDateExact)), 0);
       }},
      {"a phone number", [&](std::uint32_t id) { Ind_SetFactLine(file_, id, IND_PHONE, u"555"); }},
      {"a reference number",
       [&](std::uint32_t id) { Ind_SetRefNum(file_, id, IND_REF_NUM, u"7"); }},
      {"a marriage", [&](std::uint32_t id) { Couple(id, 0); }},
      {"an attachment", [&](std::uint32_t id) { Ind_SetAttach(file_, id, IND_ATTCHS, 1, 77); }},
  };
  for (const auto& c : cases) {
    // A new individual for each case, because an earlier gift would hide one that has no effect.
    // Each kind of data is thus shown to be enough by itself to make an individual count as not
    // empty.
    const std::uint32_t id = Fam_NewIndividual(file_, kSexUnknown);
    c.give(id);
    EXPECT_FALSE(Ind_IsEmptyForIndex(file_, id)) << c.what;
  }
}

TEST_F(IndexRecordTest, RecordFileAndTextReadBackIndependently) {
  const std::uint32_t a = Person("John Paul Quill", 1850, u"Springfield, Illinois");
  const PackedDate death = DateSet(1920, 7, 4, kDateExact);
  Ind_SetFactDate(file_, a, IND_DATE_1, date_low(death), date_high(death));
  const std::uint32_t b = Person("Mary Abbot", 1650, u"Cardiff, Wales");
  Child(Couple(a, b), Person("Ann Quill"));

  char path[kZkrVolumePathSize];
  IndexFile_Path(path, (folder_ + "/").c_str(), 0);
  EXPECT_EQ(std::filesystem::path(path).filename(), "INDX0000.ZKR");
  IndexFile file;
  ASSERT_EQ(IndexFile_Create(&file, path, nullptr), kZkrNone);
  // Add fills a buffer that Reserve sizes and that Flush writes out and releases. With two places
  // reserved the third Add is refused, and after the flush even a single one is, until Reserve is
  // called again.
  ASSERT_EQ(IndexFile_Reserve(&file, 2), kZkrNone);
  IndexRecord ra = Build(a), rb = Build(b);
  ASSERT_EQ(IndexFile_Add(&file, ra), kZkrNone);
  ASSERT_EQ(IndexFile_Add(&file, rb), kZkrNone);
  EXPECT_EQ(IndexFile_Add(&file, ra), kZkrIndivInfoWrite);  // full
  std::uint32_t written = 0;
  ASSERT_EQ(IndexFile_Flush(&file, &written), kZkrNone);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(IndexFile_Add(&file, ra), kZkrIndivInfoWrite);  // no buffer after a flush
  // The flush already put the records on disk, so discarding loses nothing: the reader below still
  // finds both.
  ASSERT_EQ(IndexFile_Discard(&file), kZkrNone);

  const std::vector<std::string> read = Independent("index", path);
  ASSERT_EQ(read.size(), 2u) << read[0];
  char date[32];
  std::snprintf(date, sizeof date, "%08x:%08x", date_low(death), date_high(death));
  EXPECT_EQ(
      read[0],
      "first=1234;individual=" + std::to_string(a) + ";name1=Quill;name2=John Paul;birth=" +
          [&] {
            char t[32];
            std::snprintf(t, sizeof t, "%08x:%08x", date_low(ra.birth), date_high(ra.birth));
            return std::string(t);
          }() +
          ";death=" + date + ";birth_code=102;death_code=116;region=16;flags=" +
          std::to_string(ra.family_flags) + ";reserved=0;tail_zero=1");
  EXPECT_EQ(Field(read[1], "region"), "57");
  EXPECT_EQ(Field(read[1], "birth_code"), "67");

  // The index stage stamps the volume and tree into the first word and writes the text.
  std::uint32_t count = 0;
  ASSERT_EQ(IndexFile_OpenRead(&file, path, &count), kZkrNone);
  ASSERT_EQ(count, 2u);
  char text_path[kZkrVolumePathSize];
  IndexText_Path(text_path, (folder_ + "/").c_str(), 3);
  ZkrVolumeFile text;
  ASSERT_EQ(IndexText_Create(&text, text_path, nullptr), kZkrNone);
  for (std::uint32_t i = 0; i < count; ++i) {
    IndexRecord r;
    ASSERT_EQ(IndexFile_Read(&file, i, &r), kZkrNone);
    // The volume goes in the upper 16 bits and the tree in the lower: 3 * 65536 + 7 = 196615,
    // replacing the 1234 set at build time. They come out as the columns 3 and 0007.
    r.first_word = 3u * 65536u + 7u;
    ASSERT_EQ(IndexText_Write(&text, r), kZkrNone);
  }
  ASSERT_EQ(IndexFile_Close(&file), kZkrNone);
  ASSERT_EQ(IndexText_Close(&text), kZkrNone);
  const std::vector<std::string> rows = Independent("tabbed", text_path);
  ASSERT_EQ(rows.size(), 2u) << rows[0];
  // Key: birth code 0x66, region 16 << 7, flags << 16, tree 7 << 24.
  char key[16];
  // 16 << 7 is 0x800, and with 0x66 the low 16 bits are 0866. The next byte holds the low eight
  // flags and the top byte the tree, so flags of 0x1F would give 71F0866, without a leading zero.
  std::snprintf(key, sizeof key, "%X",
                0x66u | 16u << 7 | (ra.family_flags & 0xFFu) << 16 | 7u << 24);
  char flags[8];
  std::snprintf(flags, sizeof flags, "%X", ra.family_flags);
  char birth_text[64], death_text[64];
  DateToStringFormat(nullptr, date_low(ra.birth), date_high(ra.birth), birth_text,
                     sizeof birth_text, kIndexDateFormat);
  DateToStringFormat(nullptr, date_low(death), date_high(death), death_text, sizeof death_text,
                     kIndexDateFormat);
  // The leading 16 is the number of columns, the rest are their values in order. Region 16 appears
  // by its name and again in hex as 10.
  EXPECT_EQ(rows[0], std::string("16|Quill|John Paul|3|0007|") + std::to_string(a) + "|" +
                         birth_text + "|1850-1854|66|" + death_text + "|1920-1924|74|Illinois|10|" +
                         flags + "|" + key + "|0");
  // An empty birth_text would match an empty column above, so the comparison says something about
  // the date only if the formatter gave text.
  EXPECT_NE(std::string(birth_text), "");
}

TEST_F(IndexRecordTest, RecordFilesRefusedOrKept) {
  const std::string path = VolumePath("INDX0009.ZKR");
  const struct {
    const char* what;
    std::size_t size;
    ZkrError expected;
  } cases[] = {{"137 bytes", 137, kZkrIndivInfoBad},
               {"one byte", 1, kZkrIndivInfoBad},
               {"empty", 0, kZkrIndivInfoRead},
               {"two records", 272, kZkrNone}};
  // A record is 136 bytes, so 137 and 1 are no whole number of records and count as bad, an empty
  // file fails as a read, and 272 holds two. The count starts at 99 to show that a refused open
  // sets it to 0.
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary) << std::string(c.size, '\0');
    IndexFile file;
    std::uint32_t count = 99;
    EXPECT_EQ(IndexFile_OpenRead(&file, path.c_str(), &count), c.expected) << c.what;
    EXPECT_EQ(count, c.expected == kZkrNone ? c.size / kIndexRecordBytes : 0u) << c.what;
    IndexFile_Close(&file);
  }
  IndexFile file;
  EXPECT_EQ(IndexFile_OpenRead(&file, VolumePath("none.zkr").c_str(), nullptr), kZkrFileNotFound);
  IndexRecord r;
  // The open above failed, so there is no file to read from and even record 0 is refused.
  EXPECT_EQ(IndexFile_Read(&file, 0, &r), kZkrIndivInfoRead);

  // No keeps the old records and the next flush appends behind them; Cancel refuses.
  const std::uint32_t id = Person("Ida Park");
  // The last case of the table left two zeroed records, 272 bytes, at this path. Appending one
  // makes 3 * 136 = 408; replacing the file would have left 136.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDNO; });
  ASSERT_EQ(IndexFile_Create(&file, path.c_str(), reinterpret_cast<HWND>(1)), kZkrNone);
  ASSERT_EQ(IndexFile_Reserve(&file, 1), kZkrNone);
  ASSERT_EQ(IndexFile_Add(&file, Build(id)), kZkrNone);
  ASSERT_EQ(IndexFile_Flush(&file, nullptr), kZkrNone);
  EXPECT_EQ(std::filesystem::file_size(path), 3u * kIndexRecordBytes);
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; });
  EXPECT_EQ(IndexFile_Create(&file, path.c_str(), reinterpret_cast<HWND>(1)), kZkrIndivInfoWrite);
  ZkrVolumeFile text;
  EXPECT_EQ(IndexText_Create(&text, path.c_str(), reinterpret_cast<HWND>(1)), kZkrIndivInfoWrite);
  EXPECT_EQ(std::filesystem::file_size(path), 3u * kIndexRecordBytes);
}

TEST_F(IndexRecordTest, AFlushThatFailsHalfWayLeavesTheOldRecords) {
  // The file size limit stands in for a full disk, one and a half records past the record kept
  // there: the flush of two more must leave the file as it was and report none written.
  const std::string path = VolumePath("INDX0004.ZKR");
  const std::uint32_t id = Person("Ida Park", 1900, u"Dublin");
  IndexFile file;
  ASSERT_EQ(IndexFile_Create(&file, path.c_str(), nullptr), kZkrNone);
  ASSERT_EQ(IndexFile_Reserve(&file, 1), kZkrNone);
  ASSERT_EQ(IndexFile_Add(&file, Build(id)), kZkrNone);
  ASSERT_EQ(IndexFile_Flush(&file, nullptr), kZkrNone);
  ASSERT_EQ(IndexFile_Reserve(&file, 2), kZkrNone);
  ASSERT_EQ(IndexFile_Add(&file, Build(id)), kZkrNone);
  ASSERT_EQ(IndexFile_Add(&file, Build(id)), kZkrNone);
  // By default SIGXFSZ would end the process when a write passes the limit. When it is ignored,
  // the write fails with an error instead, which the flush can then report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  // 2 * 136 + 68 = 340 bytes. The kept record fills 136 and the first new one would end at 272, so
  // the limit falls in the middle of the second, which needs 408. Only the soft limit is lowered,
  // so it can be raised again afterwards.
  limit.rlim_cur = 2 * kIndexRecordBytes + kIndexRecordBytes / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::uint32_t written = 99;
  const ZkrError flushed = IndexFile_Flush(&file, &written);
  // The limit holds for the whole process, so it is put back before the checks, whose own output
  // to a file might otherwise be cut short.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(flushed, kZkrIndivInfoWrite);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(file.capacity, 0u);  // the buffer is released
  // Not just the half record but also the new one that fitted must be gone: the file is back at
  // 136 bytes, not 272, in keeping with the 0 reported as written.
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kIndexRecordBytes));
  EXPECT_STREQ(Zkr_ErrorReference(kZkrIndivInfoWrite), Upper(path).c_str());
}

}  // namespace
