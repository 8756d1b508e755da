// Searches of a generated CD: name queries (exact, given-name prefixes, Soundex, wildcards),
// advanced-search rows on year codes and regions, word queries over the full-text index with
// proximity, what nothing found answers, the hits walked forward and back, the stop poll, and
// the rows remembered in the INI file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/archivedb/adb_query.h"
#include "app/archivedb/archive_db.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/archivedb/year_codes.h"
#include "app/names/region_table.h"
#include "platform/le_bytes.h"
#include "wrapper/ini.h"

namespace {

// Field numbers follow the order in which SetUp lists the fields: names, texts, volumes.
constexpr int kNames = 0;
constexpr int kTexts = 1;

// One row of the name field. A birth year of 0 stands for no known year, as with Baker.
struct Person {
  const char* surname;
  const char* given;
  int born;
  const char* state;
};
// The surnames lie close together on purpose of the cases: Smith, Smyth and Schmidt share the
// Soundex code S530, while Smithson has S532 and is reached by prefix or wildcard instead.
const Person kPeople[] = {
    {"Smith", "John", 1850, "NY"},     {"Smith", "Johnny", 1853, "NY"},
    {"Smith", "Jon", 1851, "MA"},      {"Smyth", "John", 1849, "NY"},
    {"Smith", "Mary", 1880, "NY"},     {"Smithson", "John", 1850, "NY"},
    {"Schmidt", "Johann", 1850, "PA"}, {"Jones", "Anna", 1700, "PA"},
    {"Baker", "John", 0, "NY"},
};
// The places of the words matter to the span cases: John and Smith stand 1 apart in the first text
// and 4 apart in the third. Adding or moving a word changes which spans match.
const char* const kTextsOf[] = {
    "The farmer John Smith sold his farm near Albany",
    "Mary Smith married a farmer",
    "John went to Boston; Smith stayed",
    "Albany records of the Smith family farm",
};

// Codes are stored as two capital hexadecimal digits, so 10 becomes "0A".
std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", code);
  return text;
}

class Query : public ::testing::Test {
 protected:
  // Each test gets a CD of its own, which is why the tests below may damage or delete its files.
  void SetUp() override {
    AdbDatabase db;
    AdbWriteField names;
    // Nine names at three to a block of four numbers take the numbers 0-2, 4-6 and 8-10, leaving 3
    // and 7 unused.
    names.per_block = 4;
    names.fill = 3;  // partly filled blocks: entry numbers skip
    for (const Person& p : kPeople) {
      AdbWriteEntry e;
      e.first = p.surname;
      e.second = p.given;
      // Items 8 and 13 are what the advanced rows search: the low half of the row type 0x60008 is
      // 8 and that of 0x5000D is 13.
      e.items = {{8, Hex(Period_FromYears(p.born, p.born))}, {13, Hex(Region_StateCode(p.state))}};
      names.entries.push_back(e);
    }
    AdbWriteField texts;
    texts.kind = kAdbFieldFullText;
    for (const char* t : kTextsOf) {
      AdbWriteEntry e;
      // The key is just the first 12 characters, such as "Albany recor"; the whole text goes into
      // item 1, where the words are searched.
      e.first = std::string(t).substr(0, 12);
      e.items = {{1, t}};
      texts.entries.push_back(e);
    }
    AdbWriteField volumes;  // the third searchable field's place; searched by no row here
    volumes.kind = kAdbFieldVolume;
    db.fields = {names, texts, volumes};
    // This list defines the three advanced-search rows that the tests address as 0, 1 and 2:
    // surname, state and birth year.
    db.files.push_back({"idxfld.dat",
                        "[Fields]\r\nSearch Fields=3\r\nField0=Surname,0x10000\r\n"
                        "Field1=State,0x5000D\r\nField2=Born,0x60008\r\n"});
    std::string error;
    // AdbWrite also reports the number it gave each entry, by field and then by input position;
    // EntryOf reads that table.
    ASSERT_TRUE(AdbWrite(db, cd_.path(), &error, &numbers_)) << error;
    ASSERT_EQ(AdbIndex_Open(&index_, cd_.path().c_str(), nullptr, nullptr), kAdbOk);
  }
  void TearDown() override { AdbIndex_Close(&index_); }

  // The keys of the field's hits, walked forward from the start.
  std::vector<std::string> Hits(int field) {
    std::vector<std::string> keys;
    std::int32_t at = -1;
    int stop = 0;
    while (AdbIndex_NextHit(index_, field, at, 1, &at, &stop) == kAdbOk && at >= 0) {
      char text[64];
      // For the texts slot 1 gives the whole sentence to compare with kTextsOf; for the names slot
      // 0 gives the key.
      EXPECT_EQ(AdbIndex_EntryText(index_, field, at, field == kTexts ? 1 : 0, text, sizeof text),
                kAdbOk);
      keys.push_back(text);
    }
    return keys;
  }
  // Turns a position in kPeople into an entry number, which differs from it because entries are
  // numbered in key order and with gaps.
  std::int32_t EntryOf(int field, std::size_t input) { return numbers_[field][input]; }

  ScratchFolder cd_;
  AdbIndex* index_ = nullptr;
  std::vector<std::vector<std::int32_t>> numbers_;
};

TEST_F(Query, NameQueriesFindTheirEntries) {
  // Hits are listed in key order, as the walk returns them. A given name matches by its beginning
  // unless exact_given is set, so "Smith, John" also finds Johnny but not Jon.
  struct Case {
    const char* text;
    int exact_given, soundex;
    std::vector<std::string> hits;
  } cases[] = {
      {"Smith, John", 0, 0, {"Smith, John", "Smith, Johnny"}},
      {"John Smith", 0, 0, {"Smith, John", "Smith, Johnny"}},
      {"John /Smith/", 1, 0, {"Smith, John"}},
      {"Smith, John", 0, 1, {"Smith, John", "Smith, Johnny", "Smyth, John"}},
      {"Sm?th, John", 0, 0, {"Smith, John", "Smith, Johnny", "Smyth, John"}},
      {"Smith*",
       0,
       0,
       {"Smith, John", "Smith, Johnny", "Smith, Jon", "Smith, Mary", "Smithson, John"}},
      {"*son, J*", 0, 0, {"Smithson, John"}},
      {"Schmidt",
       0,
       1,
       {"Schmidt, Johann", "Smith, John", "Smith, Johnny", "Smith, Jon", "Smith, Mary",
        "Smyth, John"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The options are filled with defaults first and then changed, so a case alters just the two
    // settings it names.
    AdbSearchOptions options;
    AdbSearch_InitOptions(&options);
    options.exactGiven = c.exact_given;
    options.soundex = c.soundex;
    ASSERT_EQ(AdbIndex_SetSearchOptions(index_, &options), kAdbOk);
    // BeginQuery opens a new query for each case; without it hits of the case before could remain.
    // The state goes from begun here to complete after FinishQueryAll.
    ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
    EXPECT_EQ(AdbQuery_State(index_), kAdbQueryBegun);
    ASSERT_EQ(AdbIndex_RunQuery(index_, c.text, 0, nullptr, 0, 1), kAdbOk);
    ASSERT_EQ(AdbIndex_FinishQueryAll(index_), kAdbOk);
    EXPECT_EQ(AdbQuery_State(index_), kAdbQueryComplete);
    EXPECT_EQ(Hits(kNames), c.hits);
    EXPECT_TRUE(Hits(kTexts).empty());  // a name query leaves the full-text field alone
  }
}

TEST_F(Query, DefaultOptionsAreTheEngines) {
  AdbSearchOptions o;
  AdbSearch_InitOptions(&o);
  // The expected list below keeps this order: exactGiven, soundex and wholeWords start off, the
  // other five on.
  const std::int32_t got[] = {o.exactGiven, o.soundex,  o.useBirth,     o.useDeath,
                              o.useRegion,  o.useGiven, o.unknownYears, o.wholeWords};
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(got), std::end(got)),
            (std::vector<std::int32_t>{0, 0, 1, 1, 1, 1, 1, 0}));
}

TEST_F(Query, RowsMatchYearWindowsRegionsAndNamesTogether) {
  ASSERT_EQ(AdvSearch_RowCount(index_), 3);
  EXPECT_STREQ(AdvSearch_Row(index_, 1)->field.name, "State");
  EXPECT_EQ(AdvSearch_RowType(index_, 2), 0x60008u);
  // Row 3 has no definition in idxfld.dat and answers a type with all bits set.
  EXPECT_EQ(AdvSearch_RowType(index_, 3), 0xFFFFFFFFu);
  // The first three members are the texts of rows 0, 1 and 2. An empty text puts no condition on
  // its row, and rows with text must all match: "Smith" with "MA" leaves Jon alone.
  struct Case {
    const char* surname;
    const char* state;
    const char* born;
    int unknown_years;
    std::vector<std::string> hits;
  } cases[] = {
      // 1851 +-2 years: codes of 1849 (1845-1849) and 1850-1854; Baker has no year.
      {"",
       "",
       "1851",
       1,
       {"Baker, John", "Schmidt, Johann", "Smith, John", "Smith, Johnny", "Smith, Jon",
        "Smithson, John", "Smyth, John"}},
      {"",
       "",
       "1851",
       0,
       {"Schmidt, Johann", "Smith, John", "Smith, Johnny", "Smith, Jon", "Smithson, John",
        "Smyth, John"}},
      {"", "", "about 1702", 0, {"Jones, Anna"}},
      {"Smith", "MA", "", 1, {"Smith, Jon"}},
      {"Sm*", "new york", "1880", 1, {"Smith, Mary"}},
      {"Smith", "TX", "", 1, {}},
      // A name row's surname bounds the keys read: its range runs from the first key it begins
      // through the last, across partly filled blocks, and past every key there is none.
      {"Smith*", "", "", 1,
       {"Smith, John", "Smith, Johnny", "Smith, Jon", "Smith, Mary", "Smithson, John"}},
      {"John /Baker/", "", "", 1, {"Baker, John"}},
      {"Zeller", "", "", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.surname) + "|" + c.state + "|" + c.born);
    AdbSearchOptions options;
    AdbSearch_InitOptions(&options);
    // This setting decides about entries without a year: Baker is found for 1851 with 1 and left
    // out with 0.
    options.unknownYears = c.unknown_years;
    AdbIndex_SetSearchOptions(index_, &options);
    ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
    // Row texts belong to the index, so the texts of the case before are cleared ahead of setting
    // new ones.
    AdvSearch_ClearTexts(index_);
    ASSERT_EQ(AdvSearch_SetRowText(index_, 0, c.surname), kAdbOk);
    ASSERT_EQ(AdvSearch_SetRowText(index_, 1, c.state), kAdbOk);
    ASSERT_EQ(AdvSearch_SetRowText(index_, 2, c.born), kAdbOk);
    EXPECT_EQ(AdvSearch_CheckEmpty(index_), kAdbOk);
    std::int32_t start = -2;
    // With nothing found, both this call and FinishQuery answer kAdbQueryNoStart. FinishQueryAll
    // in the word tests answers kAdbQueryRejected instead.
    const int code = AdbIndex_RunFieldQuery(index_, kNames, &start);
    EXPECT_EQ(code, c.hits.empty() ? kAdbQueryNoStart : kAdbOk);
    EXPECT_EQ(AdbIndex_FinishQuery(index_), c.hits.empty() ? kAdbQueryNoStart : kAdbOk);
    EXPECT_EQ(Hits(kNames), c.hits);
    if (!c.hits.empty()) {
      std::int32_t first = -1;
      int stop = 0;
      AdbIndex_NextHit(index_, kNames, -1, 1, &first, &stop);
      // The start reported by the field query has to be the same entry the hit walk begins with,
      // as a caller may use it as its first position.
      EXPECT_EQ(start, first);
    }
  }
  EXPECT_EQ(AdvSearch_SetRowText(index_, 3, "x"), kAdbBadArgument);
  AdvSearch_ClearTexts(index_);
  EXPECT_FALSE(AdvSearch_HasText(index_));
  // The name can mislead: kAdbOk means that some row has text, and kAdbQueryRejected that all are
  // empty.
  EXPECT_EQ(AdvSearch_CheckEmpty(index_), kAdbQueryRejected);
}

TEST_F(Query, WordQueriesKeepToTheirSpan) {
  // A span of 0 sets no limit on the distance. "smith albany" is 5 apart in the first text and 4
  // in the last, where Albany comes first, so span 5 finds both and span 4 the last one; word
  // order does not count.
  struct Case {
    const char* words;
    int span, whole;
    std::vector<std::string> hits;
  } cases[] = {
      {"farm", 0, 0, {kTextsOf[0], kTextsOf[1], kTextsOf[3]}},
      {"farm", 0, 1, {kTextsOf[0], kTextsOf[3]}},
      {"john smith", 0, 0, {kTextsOf[0], kTextsOf[2]}},
      {"john smith", 1, 0, {kTextsOf[0]}},
      {"smith albany", 5, 0, {kTextsOf[0], kTextsOf[3]}},
      {"smith albany", 4, 0, {kTextsOf[3]}},
      {"F*R? albany", 0, 1, {kTextsOf[0], kTextsOf[3]}},
      {"m?ry married smith farmer", 4, 1, {kTextsOf[1]}},
      {"boston albany", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    AdbSearchOptions options;
    AdbSearch_InitOptions(&options);
    // Without whole words "farm" also finds "farmer" by its beginning, which brings in the second
    // text; with them that text drops out.
    options.wholeWords = c.whole;
    AdbIndex_SetSearchOptions(index_, &options);
    ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
    ASSERT_EQ(AdbIndex_SetWordQuery(index_, c.words, c.span), kAdbOk);
    EXPECT_EQ(AdbQuery_JoinNames(index_, 0), kAdbOk);
    EXPECT_EQ(AdbIndex_FinishQueryAll(index_), c.hits.empty() ? kAdbQueryRejected : kAdbOk);
    std::vector<std::string> hits = Hits(kTexts), want = c.hits;
    // The hits come in key order and the cases list the texts by input position, so both are
    // sorted before comparing.
    std::sort(hits.begin(), hits.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(hits, want);
    EXPECT_TRUE(Hits(kNames).empty());
  }
}

TEST_F(Query, BoundsOfQueryTexts) {
  const std::string word32(32, 'a');
  EXPECT_EQ(AdbIndex_SetWordQuery(index_, "one two three four five", 0), kAdbQueryRejected);
  // A word may have 32 letters; this one has 33. Five words are one too many, and a text of
  // separators has no word at all.
  EXPECT_EQ(AdbIndex_SetWordQuery(index_, (word32 + "b").c_str(), 0), kAdbQueryRejected);
  EXPECT_EQ(AdbIndex_SetWordQuery(index_, " ;; ", 0), kAdbQueryRejected);
  // Four words of 32 letters joined with " & " pass 126 characters; three do not.
  const std::string four = word32 + " " + word32 + " " + word32 + " " + word32;
  // Four words joined take 4 * 32 + 3 * 3 = 137 characters. SetWordQuery still accepts them, and
  // the limit shows only when they are joined.
  ASSERT_EQ(AdbIndex_SetWordQuery(index_, four.c_str(), 0), kAdbOk);
  EXPECT_EQ(AdbQuery_JoinNames(index_, 0), kAdbQueryRejected);
  // Dropping the first 33 characters removes one word and its blank, leaving 3 * 32 + 2 * 3 = 102
  // characters, which fit.
  ASSERT_EQ(AdbIndex_SetWordQuery(index_, four.substr(33).c_str(), 0), kAdbOk);
  EXPECT_EQ(AdbQuery_JoinNames(index_, 0), kAdbOk);
  // A row text is cut to 63 characters; a one-row query longer than that is refused.
  const std::string long_text(200, 'x');
  ASSERT_EQ(AdvSearch_SetRowText(index_, 0, long_text.c_str()), kAdbOk);
  EXPECT_EQ(std::string(AdvSearch_Row(index_, 0)->text), long_text.substr(0, 63));
  EXPECT_EQ(AdvSearch_RunRow(index_, 0, long_text.c_str()), kAdbQueryRejected);
  ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
  AdvSearch_ClearTexts(index_);
  // The empty text is refused here because the row texts were cleared just before, so the query
  // has nothing to search for from either source.
  EXPECT_EQ(AdbIndex_RunQuery(index_, "", 0, nullptr, 0, 1), kAdbQueryRejected);
  // RunQuery takes the 200 letters that RunRow refuses; the rejection comes at the finish, when no
  // entry matches.
  EXPECT_EQ(AdbIndex_RunQuery(index_, long_text.c_str(), 0, nullptr, 0, 1), kAdbOk);
  EXPECT_EQ(AdbIndex_FinishQueryAll(index_), kAdbQueryRejected);  // nothing found
}

TEST_F(Query, HitsWalkForwardAndBackAcrossSkippedNumbers) {
  ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
  ASSERT_EQ(AdvSearch_RunRow(index_, 0, "Smith"), kAdbOk);
  ASSERT_EQ(AdbIndex_FinishQueryAll(index_), kAdbOk);
  // The Smiths in key order, as their entry numbers.
  std::vector<std::int32_t> smiths;
  for (std::size_t i = 0; i < std::size(kPeople); ++i)
    if (std::string(kPeople[i].surname) == "Smith") smiths.push_back(EntryOf(kNames, i));
  // Entry numbers rise with the keys, so sorting the numbers puts the Smiths in key order.
  std::sort(smiths.begin(), smiths.end());
  ASSERT_EQ(smiths.size(), 4u);
  // The four Smiths have the numbers 4, 5, 6 and 8, a distance of 4. Without a gap it would be 3
  // and the walk would not cross a block's unused number.
  ASSERT_GT(smiths.back() - smiths.front(), 3);  // the numbers skip between blocks
  std::vector<std::int32_t> forward, back;
  int stop = 0;
  for (std::int32_t at = -1; AdbIndex_NextHit(index_, kNames, at, 1, &at, &stop) == 0 && at >= 0;)
    forward.push_back(at);
  for (std::int32_t at = -1; AdbIndex_NextHit(index_, kNames, at, -1, &at, &stop) == 0 && at >= 0;)
    back.insert(back.begin(), at);
  EXPECT_EQ(forward, smiths);
  EXPECT_EQ(back, smiths);
  int answer = -1;
  // The loop also asks about numbers no entry has, such as 3 and 7: they must answer kAdbOk and
  // not be hits.
  for (std::int32_t e = 0; e <= AdbIndex_LastEntry(index_, kNames); ++e) {
    ASSERT_EQ(AdbIndex_IsHit(index_, kNames, e, &answer), kAdbOk);
    EXPECT_EQ(answer == 1, std::binary_search(smiths.begin(), smiths.end(), e)) << e;
  }
  // Beyond the last hit forward and before the first backward there is none; -1 has them all.
  const struct {
    std::int32_t entry;
    int direction, none;
  } beyond[] = {{smiths.back(), 1, 1},
                {smiths.back(), -1, 0},
                {smiths.front(), -1, 1},
                {smiths.front(), 1, 0},
                {-1, 1, 0},
                {-1, -1, 0}};
  for (const auto& b : beyond) {
    ASSERT_EQ(AdbIndex_HitFind(index_, kNames, b.entry, b.direction, &answer, &stop), kAdbOk);
    EXPECT_EQ(answer, b.none) << b.entry << " " << b.direction;
  }
  std::int32_t hit = 0;
  EXPECT_EQ(AdbIndex_NextHit(index_, kNames, smiths.back(), 1, &hit, &stop), kAdbOk);
  // Walking past the last hit is a normal end, kAdbOk with -1; a direction of 0 or a field number
  // that does not exist is an error code.
  EXPECT_EQ(hit, -1);
  EXPECT_EQ(AdbIndex_NextHit(index_, kNames, 0, 0, &hit, &stop), kAdbBadArgument);
  EXPECT_EQ(AdbIndex_NextHit(index_, 7, 0, 1, &hit, &stop), kAdbNoField);
}

TEST_F(Query, SelectPagesMakesEveryPageAHit) {
  ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
  ASSERT_EQ(AdbIndex_SelectPages(index_, kNames), kAdbOk);
  std::vector<std::int32_t> pages;
  // The first seek from -1 uses another direction than the later ones, which start from the page
  // just found and must move beyond it. A negative answer ends the walk.
  for (std::int32_t at = -1;;) {
    ASSERT_EQ(AdbIndex_Seek(index_, kNames, at, kAdbUnitPage, at < 0 ? 1 : 2, 1, &at), kAdbOk);
    if (at < 0) break;
    pages.push_back(at);
  }
  // Each page counts as one hit, so the count equals the number of pages and not the number of
  // entries.
  EXPECT_EQ(AdbIndex_HitCount(index_, kNames), static_cast<std::int32_t>(pages.size()));
  int answer = 0;
  for (std::int32_t p : pages) {
    ASSERT_EQ(AdbIndex_IsHit(index_, kNames, p, &answer), kAdbOk);
    EXPECT_EQ(answer, 1);
  }
}

TEST_F(Query, ADamagedWordIndexAnswersItsCodeAndNoHit) {
  const std::string path = cd_ / "WORDS001.IDX";
  const std::string good = ReadTextFile(path);
  // The offset of the word rows is read from the undamaged file, at byte 12. Within a row the
  // cases damage the text position at +0, the length at +4 and the postings at +8.
  const std::uint32_t rows = Le_Get32(reinterpret_cast<const unsigned char*>(good.data()), 12);
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int bytes;
  } damages[] = {
      {"word count past the file", 8, 0x01000000, 4},
      {"a word's text past the pool", rows, 0x7FFFFFF0, 4},
      {"a word past 32 bytes", rows + 4, 40, 4},
      {"a word's postings past theirs", rows + 8, 0xFFFFFFF0, 4},
      {"another field's index", 6, 9, 2},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    // Each case starts from the good bytes again, so one damage at a time is in the file.
    std::string bad = good;
    auto* b = reinterpret_cast<unsigned char*>(bad.data());
    if (d.bytes == 4) Le_Put32(b, d.at, d.value);
    if (d.bytes == 2) Le_Put16(b, d.at, static_cast<std::uint16_t>(d.value));
    WriteTextFile(path, bad);
    // The index is closed and opened again after the write, so the query runs on a fresh index
    // over the damaged file.
    AdbIndex_Close(&index_);
    ASSERT_EQ(AdbIndex_Open(&index_, cd_.path().c_str(), nullptr, nullptr), kAdbOk);
    ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
    // A lone star matches any word, so the damaged first row cannot be passed over as it could
    // with a particular word.
    ASSERT_EQ(AdbIndex_SetWordQuery(index_, "*", 0), kAdbOk);
    EXPECT_EQ(AdbIndex_FinishQueryAll(index_), kAdbReadFailed);
    EXPECT_EQ(AdbIndex_HitCount(index_, kTexts), 0);
  }
  ASSERT_EQ(::unlink(path.c_str()), 0);
  AdbIndex_Close(&index_);
  ASSERT_EQ(AdbIndex_Open(&index_, cd_.path().c_str(), nullptr, nullptr), kAdbOk);
  ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
  ASSERT_EQ(AdbIndex_SetWordQuery(index_, "farm", 0), kAdbOk);
  // With the file gone, opening the index and setting the query still succeed; the failure shows
  // when the search reads the words.
  EXPECT_EQ(AdbIndex_FinishQueryAll(index_), kAdbReadFailed);
}

TEST(QueryClosed, AClosedIndexAnswersItsCode) {
  AdbIndex* none = nullptr;
  std::int32_t entry = 0;
  int answer = 0, stop = 0;
  EXPECT_EQ(AdbIndex_BeginQuery(none), kAdbNotOpen);
  EXPECT_EQ(AdbIndex_RunQuery(none, "Smith", 0, nullptr, 0, 1), kAdbNotOpen);
  EXPECT_EQ(AdvSearch_RunRow(none, 0, "Smith"), kAdbNotOpen);
  EXPECT_EQ(AdbIndex_SetWordQuery(none, "farm", 0), kAdbNotOpen);
  EXPECT_EQ(AdbIndex_RunFieldQuery(none, 0, &entry), kAdbNotOpen);
  // Even without an index the output is written: it was 0 and must now be -1.
  EXPECT_EQ(entry, -1);
  EXPECT_EQ(AdbIndex_FinishQueryAll(none), kAdbNotOpen);
  EXPECT_EQ(AdbIndex_IsHit(none, 0, 0, &answer), kAdbNotOpen);
  EXPECT_EQ(AdbIndex_NextHit(none, 0, -1, 1, &entry, &stop), kAdbNotOpen);
  EXPECT_EQ(AdvSearch_CheckEmpty(none), kAdbNotOpen);
  EXPECT_EQ(AdvSearch_Row(none, 0), nullptr);
}

TEST(QueryTexts, WordCountsAndWildcards) {
  // The two counts differ in what parts words: "O'Brien, Mary-Ann" is 2 words by blanks but 4 for
  // the index, O, Brien, Mary and Ann. The bytes C9 and E9 count as letters and do not split a
  // word.
  const struct {
    const char* text;
    int words, index_words;
  } counts[] = {{"", 0, 0},
                {"  John   Smith ", 2, 2},
                {"O'Brien, Mary-Ann", 2, 4},
                {"1850 census; Albany", 3, 3},
                {"\xC9lise Dupr\xE9", 2, 2}};
  for (const auto& c : counts) {
    EXPECT_EQ(AdbFmt_CountWords(c.text), c.words) << c.text;
    EXPECT_EQ(AdbFmt_CountWordsEx(c.text, -1), c.index_words) << c.text;
  }
  // The second argument limits the characters looked at: the first 4 hold just "John". With -1 the
  // whole text counts.
  EXPECT_EQ(AdbFmt_CountWordsEx("John Smith", 4), 1);
  // A star at the end alone is not a wildcard here, since "Smit*" is a plain search by beginning;
  // a star in front or a question mark is one.
  const struct {
    const char* word;
    bool wild;
  } wild[] = {{"*ohn", true}, {"Jo?n", true}, {"Sm?th", true}, {"Smit*", false}, {"", false}};
  for (const auto& w : wild) EXPECT_EQ(AdbText_HasWildcard(w.word), w.wild) << w.word;
}

// The program's stop poll answering "stop" ends a word query; the hits then answer the stop.
int g_polls = 0;
// The answer goes through the pointer while the return value stays 0; the counter lets the test
// show that the engine really polled.
int StopAtOnce(std::intptr_t, std::intptr_t, int* stop) {
  ++g_polls;
  *stop = 1;
  return 0;
}
// The store and find stubs hand back null and 1, so nothing is ever kept in or found in a cache
// during this test.
std::int32_t NoStore(FamilyFile*, std::uint32_t, std::uint32_t, void** out) {
  *out = nullptr;
  return 1;
}
std::int32_t NoFind(FamilyFile*, std::uint32_t, void** out) {
  *out = nullptr;
  return 1;
}
std::int32_t NoRelease(FamilyFile*) { return 0; }

TEST_F(Query, TheUsersStopEndsTheSearchAndShowsInTheHits) {
  ScratchFolder own;
  ASSERT_EQ(Adb_Open("", "", cd_.path().c_str(), 0), kAdbOk);
  AdbCallbacks callbacks{};
  callbacks.slot[kAdbSlotCacheStore] = reinterpret_cast<AdbCallbackSlot>(&NoStore);
  callbacks.slot[kAdbSlotCacheFind] = reinterpret_cast<AdbCallbackSlot>(&NoFind);
  callbacks.slot[kAdbSlotCacheRelease] = reinterpret_cast<AdbCallbackSlot>(&NoRelease);
  callbacks.slot[kAdbSlotStopPoll] = reinterpret_cast<AdbCallbackSlot>(&StopAtOnce);
  // The index was opened in SetUp, before these callbacks existed, and its search polls them all
  // the same: they belong to the program and not to one index.
  ASSERT_EQ(Adb_SetCallbacks(&callbacks), kAdbOk);
  ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
  ASSERT_EQ(AdbIndex_SetWordQuery(index_, "farm", 0), kAdbOk);
  EXPECT_EQ(AdbIndex_FinishQueryAll(index_), kAdbStopped);
  EXPECT_GT(g_polls, 0);
  EXPECT_TRUE(AdbQuery_Stopped(index_));
  std::int32_t hit = 0;
  int stop = 0, answer = 0;
  // After a stop the hit calls answer 1 in place of kAdbOk, so a walk that checks the code ends at
  // once instead of taking the partial search for an empty one.
  EXPECT_EQ(AdbIndex_NextHit(index_, kTexts, -1, 1, &hit, &stop), 1);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(hit, -1);
  EXPECT_EQ(AdbIndex_IsHit(index_, kTexts, 0, &answer), 1);
  // A new query clears the stop.
  Adb_Close();
  // Adb_Close comes before this second run because the poll answers "stop" each time it is asked;
  // the same query now runs to its end.
  ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
  EXPECT_FALSE(AdbQuery_Stopped(index_));
  ASSERT_EQ(AdbIndex_SetWordQuery(index_, "farm", 0), kAdbOk);
  EXPECT_EQ(AdbIndex_FinishQueryAll(index_), kAdbOk);
}

// The program's INI file in a folder of the test's own.
class IniHome {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv gave. had_
  // keeps an unset variable apart from one set to an empty text.
  IniHome() {
    const char* old = std::getenv("GENVORA_HOME");
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    ::setenv("GENVORA_HOME", home_.path().c_str(), 1);
    ini_reset();
    Ini_Initialize("GVX.INI");
  }
  // The INI state is reset before the variable is put back, so later tests do not go on with the
  // file in this folder, which is removed with home_.
  ~IniHome() {
    ini_reset();
    if (had_)
      ::setenv("GENVORA_HOME", old_.c_str(), 1);
    else
      ::unsetenv("GENVORA_HOME");
  }
  std::string path() const { return Ini_GetIniName(); }
  std::string operator/(const std::string& name) const { return home_ / name; }

 private:
  ScratchFolder home_;
  std::string old_;
  bool had_ = false;
};

TEST_F(Query, ProximitySpanComesFromTheIni) {
  IniHome home;
  // "john" and "smith" stand 4 apart in the third text: span 5 (the default and 0's stand-in)
  // finds it, 3 does not.
  const struct {
    const char* value;  // null: no key
    std::size_t hits;
  } cases[] = {{nullptr, 2}, {"0", 2}, {"3", 1}, {"250", 2}, {"4", 2}};
  // Two texts hold both words, 1 and 4 apart. Span 3 leaves the first, 4 is just enough for both,
  // and 250 still finds both.
  for (const auto& c : cases) {
    Ini_PutString("Preferences", "ProximitySpan", c.value);
    ASSERT_EQ(AdbIndex_BeginQuery(index_), kAdbOk);
    // A span of -1 tells the query to take its span from the INI file; the other word tests pass
    // theirs directly.
    ASSERT_EQ(AdbIndex_SetWordQuery(index_, "john smith", -1), kAdbOk);
    AdbIndex_FinishQueryAll(index_);
    EXPECT_EQ(Hits(kTexts).size(), c.hits) << (c.value ? c.value : "none");
  }
}

TEST_F(Query, RowsAreRememberedInTheIni) {
  IniHome home;
  const std::string ini = home.path();
  AdvSearch_ResetFields();
  char text[64];
  // Remembered texts are looked up by row type and not by row number, so a row finds its text
  // again wherever it stands in the list.
  EXPECT_FALSE(AdvSearch_LoadField(0x5000D, text, sizeof text));
  ASSERT_EQ(AdvSearch_SetRowText(index_, 0, "  Smith  "), kAdbOk);
  ASSERT_EQ(AdvSearch_SetRowText(index_, 1, "NY"), kAdbOk);
  AdvSearch_SaveFields(index_);
  ASSERT_TRUE(AdvSearch_LoadField(0x5000D, text, sizeof text));
  EXPECT_STREQ(text, "NY");
  ASSERT_TRUE(AdvSearch_LoadField(0x10000, text, sizeof text));
  // The blanks around "  Smith  " are gone when the text is read back.
  EXPECT_STREQ(text, "Smith");
  EXPECT_FALSE(AdvSearch_LoadField(0x60008, text, sizeof text));  // remembered, but empty
  char small[3];
  // A short buffer still counts as success here: three bytes give "Sm" and the terminator.
  ASSERT_TRUE(AdvSearch_LoadField(0x10000, small, sizeof small));
  EXPECT_STREQ(small, "Sm");

  // The file as another reader sees it.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
      "s=c['ADVSRCH']\n"
      "print(';'.join(k+'='+s[k] for k in sorted(s)))\n";
  // Setting optionxform to str keeps the capitals of the keys, which configparser would otherwise
  // turn into small letters.
  WriteTextFile(home / "read.py", script);
  const std::string command =
      "/usr/bin/python3 " + (home / "read.py") + " " + ini + " > " + (home / "out.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Five rows are written although this CD defines three; the last two are empty with type
  // 4294967295, all bits set. The types are decimal: 0x5000D is 327680 + 13 = 327693.
  EXPECT_EQ(ReadTextFile(home / "out.txt"),
            "BDBSRCHFIELD0=Smith;BDBSRCHFIELD1=NY;BDBSRCHFIELD2=;BDBSRCHFIELD3=;BDBSRCHFIELD4=;"
            "BDBSRCHFIELDTYPE0=65536;BDBSRCHFIELDTYPE1=327693;BDBSRCHFIELDTYPE2=393224;"
            "BDBSRCHFIELDTYPE3=4294967295;BDBSRCHFIELDTYPE4=4294967295\n");

  // Resetting forgets the saved rows as well, so a type that loaded "NY" a moment ago now answers
  // false.
  AdvSearch_ResetFields();
  EXPECT_FALSE(AdvSearch_LoadField(0x5000D, text, sizeof text));
  EXPECT_FALSE(AdvSearch_LoadField(0x10000, text, sizeof text));
}

}  // namespace
