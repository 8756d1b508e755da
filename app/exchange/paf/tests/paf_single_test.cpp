// The single-file database: recognition by its header, a whole small database against its
// golden dump and log, the 6-byte dates with phrases, text dates and ranges, the repository
// text's limit, and a damaged database with chains that loop and numbers out of range.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/tests/support/paf_fixture.h"
#include "app/exchange/paf/tests/support/paf_writer.h"
#include "app/names/master_source.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"
#include "wrapper/date_parse.h"

namespace {

// Record types and the offsets the tests write.
enum { kInd = 2, kMrg, kNotes, kLink, kCite, kSource, kRepo };
// These are byte offsets into a record. An event opens with a 6-byte date, has its four place
// levels as 4-byte numbers from +6 and its first citation at +26, so a birth's citation sits at 22
// + 26 = 48. The baptism and the sealing follow the date with a single text at +6 instead.
constexpr std::size_t kIndTitle = 17;
constexpr std::size_t kIndBirth = 22;
constexpr std::size_t kIndDeath = 98;
constexpr std::size_t kIndBaptism = 174;
constexpr std::size_t kIndLinks = 222;
constexpr std::size_t kIndNotes = 226;
constexpr std::size_t kIndNameCite = 234;
constexpr std::size_t kIndIdentifier = 270;
constexpr std::size_t kMrgEvent = 17;
constexpr std::size_t kMrgSealing = 55;
constexpr std::size_t kMrgNotes = 89;
constexpr std::size_t kMrgCite = 93;
// What a date field holds when nothing was stored in it.
const PackedDate kNoDate = DateSet(0, 0, 0, kDateExact);

// Builds the database with the test support's writer, which hands out records by number.
// References into its records are short-lived, so the helpers and tests pass numbers around and
// look a record up when they need to write to it.
class PafSingleTest : public PafTest {
 protected:
  std::string Path() const { return "tree.paf"; }
  // Keyed by the displayed name, so people who share a name collapse into one entry holding the
  // highest id. Tests that look someone up must therefore give distinct names, and a count of
  // people taken from this map counts names.
  std::map<std::string, std::uint32_t> ByName() {
    std::map<std::string, std::uint32_t> out;
    for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) {
      if (Ind_IsLive(file_, id)) out[Name(id)] = id;
    }
    return out;
  }
  // A place of up to four levels into an event at the offset.
  void Place(PafSingleWriter& db, PafBytes& r, std::size_t event,
             const std::vector<std::string>& levels) {
    // Level i goes to event + 6 + 4 * i, so the fourth level of a birth lands at 22 + 6 + 12 = 40.
    // A sixth level would land on +26 and overwrite the citation, hence the limit of four.
    for (std::size_t i = 0; i < levels.size(); ++i)
      PafPut32(r, event + 6 + 4 * i, db.Text(levels[i]));
  }
  // Returns the number of the new citation, which the caller stores in an event, a name, a
  // marriage or, at offset 115, in another citation to chain them. The source number is written
  // unchecked, so a test can cite one that does not exist.
  std::uint32_t Citation(PafSingleWriter& db, std::uint32_t source, const std::string& page,
                         const std::string& text, const std::string& footnote) {
    const std::uint32_t n = db.Add(kCite);
    PafBytes& c = db.Rec(kCite, n);
    // An empty text makes no notes record and leaves the field as the new record had it. The
    // reference c is held across this call, which is fine as long as adding notes does not move
    // the citations.
    if (!text.empty()) PafPut32(c, 1, db.Notes({text}));
    PafPutText(c, 5, 91, page);
    if (!footnote.empty()) PafPut32(c, 103, db.Notes({footnote}));
    PafPut32(c, 111, source);
    return n;
  }
  // The flag goes into the record's first byte; a source flagged 'Y' is not imported. An empty
  // repository list makes no repository record and leaves the field at 475 untouched.
  std::uint32_t Source(PafSingleWriter& db, const std::string& title,
                       const std::vector<std::string>& repository, char flag = ' ') {
    const std::uint32_t n = db.Add(kSource);
    PafBytes& s = db.Rec(kSource, n);
    s[0] = (unsigned char)flag;
    PafPutText(s, 1, 121, "Author of " + title);
    PafPutText(s, 123, 121, title);
    PafPutText(s, 245, 121, "Published");
    PafPutText(s, 367, 91, "CN-" + title.substr(0, 3));
    if (!repository.empty()) {
      const std::uint32_t r = db.Add(kRepo);
      // Each pair is the start of a slot and its size, and the slots lie end to end: 1 + 92 = 93,
      // 93 + 42 = 135. The length passed on is one less than the slot, so the first text has room
      // for 91 characters and the next four for 41 each.
      const std::size_t at[6][2] = {{1, 92}, {93, 42}, {135, 42}, {177, 42}, {219, 42}, {261, 38}};
      for (std::size_t i = 0; i < repository.size(); ++i) {
        PafPutText(db.Rec(kRepo, r), at[i][0], at[i][1] - 1, repository[i]);
      }
      PafPut32(db.Rec(kSource, n), 475, r);
    }
    return n;
  }
};

// The signature is four bytes whose last is a NUL, so it is built with an explicit length; a plain
// literal would stop at the NUL. A cut file with the right signature is refused with one message
// box, while a cut file with another signature is refused silently.
TEST_F(PafSingleTest, RecognisedByItsHeader) {
  const struct {
    std::string signature;
    std::size_t size;  // 0: whole
    bool recognised;
    bool told_short;
  } cases[] = {
      {std::string("PAF\0", 4), 0, true, false},
      {"PAF ", 0, false, false},
      {"PAFX", 0, false, false},
      {std::string("PA\0\0", 4), 0, false, false},
      {std::string("PAF\0", 4), 1000, false, true},
      {"Some", 100, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    PafSingleWriter db;
    db.signature = c.signature;
    db.truncate = c.size;
    const std::string path = (dir_ / ("h" + std::to_string(n++))).string();
    db.Write(path);
    // The boxes pile up from row to row, so they are cleared here to count the ones this row's
    // check shows.
    boxes_.clear();
    EXPECT_EQ(Paf_IsSingleFile(path.c_str()), c.recognised);
    EXPECT_EQ(boxes_.size(), c.told_short ? 1u : 0u);
  }
  EXPECT_FALSE(Paf_IsSingleFile((dir_ / "none").c_str()));
}

TEST_F(PafSingleTest, SmallDatabaseMatchesItsGoldenDumpAndLog) {
  PafSingleWriter db;
  db.submitter = {"Ann Submitter", "1 High Street", "Springfield",     "Illinois",
                  "USA",           "555-1234",      "ann@example.org", "62701"};
  db.afn = "1234-567";
  const auto parish = Source(db, "Parish Register", {"St Mary", "Church Lane", "", "Springfield"});
  const auto skipped = Source(db, "Not imported", {}, 'Y');
  const auto census = Source(db, "Census", {});
  const auto john = db.Individual('M', {"John", "William"}, "Smith");
  // This reference must not be used once another individual is added, since that may move the
  // records. Its last use is the name citation, just before Mary is made.
  PafBytes& j = db.Rec(kInd, john);
  PafPut32(j, kIndTitle, db.Text("Sr"));
  PafSingleWriter::NumericDate(j, kIndBirth, 1850, 3, 15);
  Place(db, j, kIndBirth, {"Springfield", "Sangamon", "Illinois", "USA"});
  const auto cite = Citation(db, parish, "p. 12", "Baptised", "Seen in 1990");
  PafSingleWriter::NumericDate(db.Rec(kCite, cite), 97, 1851, 1, 1);
  PafPut32(j, kIndBirth + 26, cite);
  // Made before the record is looked up: a new citation may move the citations' storage.
  const auto second = Citation(db, census, "sheet 4", "", "");
  PafPut32(db.Rec(kCite, cite), 115, second);
  PafSingleWriter::NumericDate(j, kIndDeath, 1910, 1, 2);
  PafSingleWriter::NumericDate(j, kIndBaptism, 1860, 5, 0);
  PafPut32(j, kIndBaptism + 6, db.Text("LOGAN"));
  PafPutText(j, kIndIdentifier, 10, "ID1");
  // The explicit length carries the NUL and the byte 1 inside the literal into the record. The
  // text goes on in a second piece, so the word "Paragraph" is split across the two.
  PafPut32(j, kIndNotes, db.Notes({std::string("Line one\rLine two\0\1Para", 24), "graph"}));
  PafPut32(j, kIndNameCite, Citation(db, census, "line 9", "", ""));
  const auto mary = db.Individual('F', {"Mary"}, "van der Berg");
  const unsigned char text_date[6] = {1, 0, 0, 0, 0, 0};
  PafSingleWriter::Date(db.Rec(kInd, mary), kIndBirth, text_date);
  // A first byte of 1 marks a date kept as text, and bytes 2 to 4 then hold the text's number,
  // lowest byte first: 0x012345 would be stored as 45, 23, 01. A number above 0xFFFFFF would not
  // fit.
  const std::uint32_t about = db.Text("ABT 1855");
  db.Rec(kInd, mary)[kIndBirth + 2] = (unsigned char)(about & 0xFF);
  db.Rec(kInd, mary)[kIndBirth + 3] = (unsigned char)((about >> 8) & 0xFF);
  db.Rec(kInd, mary)[kIndBirth + 4] = (unsigned char)(about >> 16);
  // A citation of a source that is not imported keeps its texts without a source.
  PafPut32(db.Rec(kInd, mary), kIndBirth + 26, Citation(db, skipped, "p. 3", "Seen", ""));
  db.Individual('D', {"Gone"}, "Away");
  const auto tom = db.Individual('M', {"Thomas"}, "Smith");
  const auto ann = db.Individual('F', {"Ann"}, "Other");
  const auto m1 = db.Marriage(john, mary, 'Y');
  // As with John's record, this reference is used up before the next marriage is added.
  PafBytes& m = db.Rec(kMrg, m1);
  PafSingleWriter::NumericDate(m, kMrgEvent, 1875, 6, 10);
  Place(db, m, kMrgEvent, {"Springfield", "", "Illinois"});
  PafSingleWriter::NumericDate(m, kMrgSealing, 1876, 1, 1);
  PafPut32(m, kMrgSealing + 6, db.Text("LOGAN"));
  PafPut32(m, kMrgNotes, db.Notes({"Married in spring"}));
  PafPut32(m, kMrgCite, Citation(db, parish, "p. 40", "Banns", ""));
  // A spouse number of 0 means that there is none. The last two marriages have neither spouse and
  // serve as families for Thomas's links to point to.
  const auto m2 = db.Marriage(0, ann);
  const auto m3 = db.Marriage(0, 0);
  const auto m4 = db.Marriage(0, 0);
  // Thomas: born to the first marriage, adopted by the second, a second birth link and a link
  // of another letter.
  std::uint32_t previous = 0;
  for (const auto& [letter, marriage] :
       std::vector<std::pair<char, std::uint32_t>>{{'b', m1}, {'a', m2}, {'b', m3}, {'x', m4}}) {
    // A link holds its letter in byte 0, the marriage at 1, the next link at 9, a date at 17 and a
    // text at 23. The first link is hung on Thomas's record and the others on the link before
    // them; a previous of 0 means that no link has been made yet.
    const std::uint32_t link = db.Add(kLink);
    db.Rec(kLink, link)[0] = (unsigned char)letter;
    PafPut32(db.Rec(kLink, link), 1, marriage);
    if (previous != 0) {
      PafPut32(db.Rec(kLink, previous), 9, link);
    } else {
      PafPut32(db.Rec(kInd, tom), kIndLinks, link);
      PafSingleWriter::NumericDate(db.Rec(kLink, link), 17, 1890, 2, 2);
      PafPut32(db.Rec(kLink, link), 23, db.Text("MANTI"));
    }
    previous = link;
  }
  // The chain comes back to its first link: that ends it.
  PafPut32(db.Rec(kLink, previous), 9, db.Rec(kInd, tom)[kIndLinks]);
  db.Write(Path());

  ASSERT_TRUE(Paf_IsSingleFile(Path().c_str()));
  ASSERT_EQ(ImportSingle(Path()), 0);
  EXPECT_EQ(first_, 0);
  EXPECT_EQ(second_, 3);  // the AFN, the second birth link and the other letter
  ExpectGolden("single_small.dump", Dump());
  ExpectGolden("single_small.lst", Log());
  // The parish register and the census; the source flagged 'Y' makes no master source, even though
  // Mary's birth cites it.
  EXPECT_EQ(MasterSource_Count(file_), 2u);
  const auto people = ByName();
  ASSERT_EQ(people.count("Thomas Smith"), 1u);
  // The second birth link and the link with the letter 'x' are logged, yet they still give Thomas
  // their families, so all four count.
  EXPECT_EQ(Ind_GetParentsCount(file_, people.at("Thomas Smith")), 4u);
}

// The year is split over two bytes: 1850 gives 26 << 3 in the first and 57 in the second, and 26 +
// 57 * 32 = 1850. Month and day are shifted left by 3 as well. Byte 4 holds a closing day, so 1
// and 10 March make a range. Byte 5 is a number of years added to the year, with the range held
// within 100 to 4095: 50 + 60 becomes 100 to 110, and 4000 + 200 becomes 4000 to 4095. With no
// year, a month of 13 stands for a phrase, while with 1850 it is a problem.
TEST_F(PafSingleTest, DatesOfSixBytes) {
  // Packs the range a row expects; both ends are given as year ranges, even where they carry a
  // month and a day.
  auto range = [&](int y1, int m1, int d1, int y2, int m2, int d2) {
    int code = 0;
    return DateCheck2(file_, -1, y1, m1, d1, kDateYearRange, -1, y2, m2, d2, kDateYearRange, 0,
                      &code);
  };
  auto parsed = [&](const char* text) { return DateFromString(file_, text, 0, 1, nullptr); };
  const struct {
    unsigned char d[6];
    PackedDate stored;  // before validation; 0: nothing stored
    const char* logged;
  } cases[] = {
      {{(1850 & 31) << 3, 1850 >> 5, 3 << 3, 15 << 3, 0, 0}, DateSet(1850, 3, 15, kDateExact), ""},
      {{(50 & 31) << 3, 50 >> 5, 1 << 3, 1 << 3, 0, 0}, 0, "Problem: "},
      {{(50 & 31) << 3, 50 >> 5, 0, 0, 0, 60}, range(100, 0, 0, 110, 0, 0), ""},
      {{(50 & 31) << 3, 50 >> 5, 1 << 3, 0, 0, 30}, 0, "Problem: "},
      {{(1850 & 31) << 3, 1850 >> 5, 13 << 3, 1 << 3, 0, 0}, 0, "Problem: "},
      {{0, 128, 1 << 3, 1 << 3, 0, 0}, 0, "Problem: "},
      {{(1850 & 31) << 3, 1850 >> 5, 3 << 3, 1 << 3, 10 << 3, 0},
       range(1850, 3, 1, 1850, 3, 10),
       ""},
      {{0, 4000 >> 5, 0, 0, 0, 200}, range(4000, 0, 0, 4095, 0, 0), ""},
      {{0, 0, 200, 0, 0, 0}, parsed("UNKNOWN"), "Note: "},
      {{0, 0, 13 << 3, 0, 0, 0}, parsed("Stillborn"), ""},
      {{0, 0, 0, 0, 0, 0}, 0, ""},
  };
  PafSingleWriter db;
  const char* names[] = {"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii", "Jj", "Kk"};
  // The names are indexed by the row number, so a row added without a name must not compile.
  static_assert(std::size(names) == std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto ind = db.Individual('M', {names[i]}, "Row");
    PafSingleWriter::Date(db.Rec(kInd, ind), kIndBirth, cases[i].d);
  }
  db.Write(Path());
  ASSERT_EQ(ImportSingle(Path()), 0);
  const auto people = ByName();
  const std::string log = Log();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string name = names[i] + std::string(" Row");
    SCOPED_TRACE(name);
    int code = 0;
    // The importer stores dates after validation, so the expected value goes through the same
    // step. A 0 skips it, because an individual without a stored date reads back as kNoDate and
    // not as 0.
    const PackedDate expected =
        c.stored != 0 ? DateValidate(file_, date_low(c.stored), date_high(c.stored), &code)
                      : kNoDate;
    EXPECT_EQ(Ind_GetFactDate(file_, people.at(name), IND_DATE_0), expected);
    const std::size_t at = log.find(name);
    if (c.logged[0] == 0) {
      EXPECT_EQ(at, std::string::npos) << log;
    } else {
      ASSERT_NE(at, std::string::npos) << log;
      // The last kind word before the name must start the very line the name is on. This tells an
      // entry's own kind from that of an earlier entry, and it relies on the name coming before
      // the point where a long entry wraps.
      EXPECT_EQ(log.rfind(c.logged, at), log.rfind("\n", at) + 1) << log;
    }
  }
}

// The good text must give the same date as the parser called directly. The count of one problem
// shows that the unreadable text alone was logged as such.
TEST_F(PafSingleTest, TextDatesAreParsedAndUnreadableOnesLogged) {
  PafSingleWriter db;
  const std::pair<const char*, bool> cases[] = {{"ABT 1855", false}, {"not a date", true}};
  for (const auto& [text, logged] : cases) {
    const auto ind = db.Individual('F', {logged ? "Bad" : "Good"}, "Text");
    const std::uint32_t at = db.Text(text);
    const unsigned char d[6] = {1,
                                0,
                                (unsigned char)(at & 0xFF),
                                (unsigned char)((at >> 8) & 0xFF),
                                (unsigned char)(at >> 16),
                                0};
    PafSingleWriter::Date(db.Rec(kInd, ind), kIndBirth, d);
  }
  db.Write(Path());
  ASSERT_EQ(ImportSingle(Path()), 0);
  const auto people = ByName();
  int code = 0;
  const PackedDate about = DateFromString(file_, "ABT 1855", 0, 1, &code);
  EXPECT_EQ(Ind_GetFactDate(file_, people.at("Good Text"), IND_DATE_0),
            DateValidate(file_, date_low(about), date_high(about), &code));
  EXPECT_EQ(first_, 1);
  EXPECT_NE(Log().find("Bad Text"), std::string::npos);
}

// The fourth repository text is kept while all six stay within 251 characters, and a source
// that loses a text is logged once.
TEST_F(PafSingleTest, RepositoryTextKeptWithinItsLimit) {
  // The lengths add up without separators: 87 + 4 * 41 = 251 just fits, and 88 makes 252 and loses
  // the fourth text. The third row comes to 91 + 164 + 5 = 260, and its sixth text must survive
  // the loss of the fourth. The fourth is the one made of 'F', so it can be found in the stored
  // location.
  const std::string t41(41, 'r');
  const struct {
    std::size_t first_length;
    std::string sixth;
    bool fourth_kept;
  } cases[] = {{87, "", true}, {88, "", false}, {91, "tail5", false}};
  PafSingleWriter db;
  for (const auto& c : cases) {
    Source(db, "S" + std::to_string(c.first_length),
           {std::string(c.first_length, 'a'), t41, t41, std::string(41, 'F'), t41, c.sixth});
  }
  db.Individual('M', {"Only"}, "One");
  db.Write(Path());
  ASSERT_EQ(ImportSingle(Path()), 0);
  for (const auto& c : cases) {
    const std::string title = "S" + std::to_string(c.first_length);
    SCOPED_TRACE(title);
    std::u16string t(title.begin(), title.end());
    const std::uint32_t source = MasterSource_FindByTitle(file_, t.c_str());
    ASSERT_NE(source, 0u);
    char location[400] = {};
    MasterSource_GetField(file_, source, SRC_LOCATION, location, sizeof location);
    const std::string text = location;
    EXPECT_EQ(text.find("FFFF") != std::string::npos, c.fourth_kept) << text;
    EXPECT_EQ(text.find("tail5") != std::string::npos, !c.sixth.empty());
    // None of the titles S87, S88 and S91 is part of another, so finding one in the log points to
    // that source.
    EXPECT_EQ(Log().find(title) != std::string::npos, !c.fourth_kept);
  }
  EXPECT_EQ(second_, 2);
}

// Chains that loop, numbers out of range, a header that counts more records than its blocks
// hold and a record the block maps do not place: what is sound is imported, each problem is
// logged, and the import ends.
TEST_F(PafSingleTest, DamagedDatabaseImportsWhatIsSoundAndLogsTheRest) {
  PafSingleWriter db;
  const auto source = Source(db, "Register", {});
  const auto adam = db.Individual('M', {"Adam"}, "Loop");
  const auto eve = db.Individual('F', {"Eve"}, "Loop");
  // Citations 1 -> 2 -> 1.
  const auto c1 = Citation(db, source, "p. 1", "", "");
  const auto c2 = Citation(db, 77, "p. 2", "", "");  // no such source
  PafPut32(db.Rec(kCite, c1), 115, c2);
  PafPut32(db.Rec(kCite, c2), 115, c1);
  PafSingleWriter::NumericDate(db.Rec(kInd, adam), kIndBirth, 1800, 1, 1);
  PafPut32(db.Rec(kInd, adam), kIndBirth + 26, c1);
  // Notes pieces 1 -> 2 -> 2.
  const auto notes = db.Notes({"first ", "second"});
  // The field at offset 0 is the number of the next piece, and notes + 1 is the second piece,
  // which now follows itself.
  PafPut32(db.Rec(kNotes, notes + 1), 0, notes + 1);
  PafPut32(db.Rec(kInd, adam), kIndNotes, notes);
  // Links 1 -> 2 -> 2, not back to the first: a loop.
  const auto m = db.Marriage(adam, 9999);  // no such wife
  const auto l1 = db.Add(kLink);
  const auto l2 = db.Add(kLink);
  db.Rec(kLink, l1)[0] = 'b';
  PafPut32(db.Rec(kLink, l1), 1, m);
  PafPut32(db.Rec(kLink, l1), 9, l2);
  db.Rec(kLink, l2)[0] = 'a';
  PafPut32(db.Rec(kLink, l2), 1, 555);  // no such marriage
  PafPut32(db.Rec(kLink, l2), 9, l2);
  PafPut32(db.Rec(kInd, eve), kIndLinks, l1);
  // A link the directory counts but no block map places, and a text past the file.
  db.extra_blocks[kLink] = 1;
  // Cain's link number 300 falls in the extra block that the directory counts, so it passes as a
  // number in range and fails only when the record is looked for.
  const auto cain = db.Individual('M', {"Cain"}, "Loop");
  PafPut32(db.Rec(kInd, cain), kIndLinks, 300);
  PafPut32(db.Rec(kInd, cain), kIndTitle, 0x7FFFFFF0);
  db.individuals = 40;  // more than the block holds
  db.Write(Path());
  ASSERT_EQ(ImportSingle(Path()), 0);
  // The header's count is cut to the 27 records the block holds; the empty ones are nameless.
  auto people = ByName();
  // Counted by id and not from the map: the 27 live records are three named people and 24 nameless
  // ones, and the nameless share the single key "" that is erased below.
  std::uint32_t live = 0;
  for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) live += Ind_IsLive(file_, id) ? 1 : 0;
  EXPECT_EQ(live, 27u);
  people.erase("");
  ASSERT_EQ(people.size(), 3u);
  // Eve's first link gives her a family although its wife does not exist; the second link, to
  // marriage 555, adds none. Adam keeps that same marriage as its husband.
  EXPECT_EQ(Ind_GetParentsCount(file_, people.at("Eve Loop")), 1u);
  EXPECT_EQ(Ind_GetMarriageCount(file_, people.at("Adam Loop")), 1u);
  // Damage to the structure is reported as notes, not as problems, so this counter stays at 0 and
  // the golden log holds the entries.
  EXPECT_EQ(first_, 0);
  ExpectGolden("single_damaged.lst", Log());
}

TEST_F(PafSingleTest, FailureRollsBackAndReportsMinusOne) {
  PafSingleWriter db;
  db.Individual('M', {"John"}, "Smith");
  db.truncate = 1536 + 100;  // the directory is cut short
  db.Write(Path());
  // Taken before the import, so that the comparison at the end shows that the failed import left
  // no new individual ids behind. The counters come back as -1, which keeps a failure apart from
  // an import that logged nothing.
  const std::uint32_t limit = Ind_Limit(file_);
  EXPECT_EQ(ImportSingle(Path()), kErrPafShort);
  EXPECT_EQ(first_, -1);
  EXPECT_EQ(second_, -1);
  EXPECT_EQ(Ind_Limit(file_), limit);
}

}  // namespace
