// The historical events file: crafted files read into a table (keywords, values, the commit rule,
// hexadecimal categories, CRLF, over-long lines), the table's growth, the shipped file, and the
// selection by category mask in each sort order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/charts/timeline/tests/support/timeline_fixture.h"

namespace {

// An event reduced to values that compare directly: the name is copied and each date is cut down
// to its year, so the list can outlive the table.
struct Kept {
  std::string name;
  std::uint16_t start;
  std::uint16_t end;
  std::uint32_t standard;
  std::uint32_t user;
  bool operator==(const Kept&) const = default;
};

std::vector<Kept> Events(const HistEventTable& t) {
  std::vector<Kept> out;
  for (std::uint32_t i = 0; i < t.count; ++i) {
    const HistEvent& e = t.events[i];
    // Building a std::string from a null name would be undefined; this relies on Events_Commit
    // keeping only named events.
    out.push_back({e.name, DateGetYear(e.start), DateGetYear(e.end), e.standard, e.user});
  }
  return out;
}

// GoogleTest finds this by argument lookup and uses it in failure messages, where the categories
// read best in hexadecimal.
void PrintTo(const Kept& k, std::ostream* os) {
  *os << "{" << k.name << " " << k.start << "-" << k.end << " " << std::hex << k.standard << "/"
      << k.user << "}";
}

class EventsTest : public TimelineTest {};

// Every case is read into a table of its own. In the expected lists a year of 0 stands for an
// empty date, whether the line was absent or its value could not be parsed.
TEST_F(EventsTest, ReaderTakesKeywordLinesAndKeepsNamedEventsWithCategories) {
  // With the 11 characters of the keyword this makes a line of 1511. The first read takes 1023 of
  // them, leaving 1012 letters as the name, and the other 488 arrive as a line that matches no
  // keyword.
  const std::string long_name(1500, 'n');
  // In the 1023-character case the keyword and 1012 letters fill the first read exactly, so
  // EVENT_STANDARDCATEGORIES= starts the second read and counts as if it began its own line.
  const struct {
    const char* name;
    std::string text;
    std::vector<Kept> kept;
  } cases[] = {
      {"a whole event",
       "EVENT_NAME=Civil War\nEVENT_DESCRIPTION=ignored\nEVENT_STARTDATE=12 Apr 1861\n"
       "EVENT_ENDDATE=1865\nEVENT_STANDARDCATEGORIES=0x110\n",
       {{"Civil War", 1861, 1865, 0x110, 0}}},
      {"keys in any order, values trimmed",
       "EVENT_NAME=  Flight \t\nEVENT_STANDARDCATEGORIES= 80 \nEVENT_STARTDATE=1903\n",
       {{"Flight", 1903, 0, 0x80, 0}}},
      {"no category line loads nothing", "EVENT_NAME=Plain\nEVENT_STARTDATE=1900\n", {}},
      {"user categories alone are kept",
       "EVENT_NAME=Mine\nEVENT_USERCATEGORIES=4\n",
       {{"Mine", 0, 0, 0, 4}}},
      {"before the first name, and an empty name, dropped",
       "EVENT_STANDARDCATEGORIES=1\nEVENT_NAME=\nEVENT_STANDARDCATEGORIES=1\n"
       "EVENT_NAME=Kept\nEVENT_STANDARDCATEGORIES=2\n",
       {{"Kept", 0, 0, 2, 0}}},
      {"0x0101 and 101 alike; two lines OR together",
       "EVENT_NAME=A\nEVENT_STANDARDCATEGORIES=0x0101\nEVENT_NAME=B\n"
       "EVENT_STANDARDCATEGORIES=101\nEVENT_NAME=C\nEVENT_STANDARDCATEGORIES=1\n"
       "EVENT_STANDARDCATEGORIES=0x200\n",
       {{"A", 0, 0, 0x101, 0}, {"B", 0, 0, 0x101, 0}, {"C", 0, 0, 0x201, 0}}},
      {"lower-case digits, and only the last eight count",
       "EVENT_NAME=D\nEVENT_STANDARDCATEGORIES=123456789abc\n",
       {{"D", 0, 0, 0x56789ABC, 0}}},
      {"a value not wholly hexadecimal adds nothing",
       "EVENT_NAME=E\nEVENT_STANDARDCATEGORIES=0x1G\nEVENT_STANDARDCATEGORIES=0X10\n"
       "EVENT_STANDARDCATEGORIES=1 2\nEVENT_USERCATEGORIES=8\n",
       {{"E", 0, 0, 0, 8}}},
      {"indented, other case and unknown keys skipped",
       " EVENT_NAME=Indented\nevent_name=lower\nEVENT_NAME =spaced\nEVENT_COLOUR=red\n"
       "EVENT_NAME=F\nEVENT_STANDARDCATEGORIES=1\n",
       {{"F", 0, 0, 1, 0}}},
      {"a repeated date replaces the first; a bad date is empty",
       "EVENT_NAME=G\nEVENT_STARTDATE=1700\nEVENT_STARTDATE=1710\nEVENT_ENDDATE=not a date\n"
       "EVENT_STANDARDCATEGORIES=1\n",
       {{"G", 1710, 0, 1, 0}}},
      {"CRLF line ends",
       "EVENT_NAME=H\r\nEVENT_STARTDATE=1850\r\nEVENT_STANDARDCATEGORIES=0x8\r\n",
       {{"H", 1850, 0, 8, 0}}},
      {"a line past 1023 characters goes on as a further line",
       "EVENT_NAME=" + std::string(1023 - 11, 'n') + "EVENT_STANDARDCATEGORIES=4\n",
       {{std::string(1023 - 11, 'n'), 0, 0, 4, 0}}},
      {"the rest of a long name is no keyword",
       "EVENT_NAME=" + long_name + "\nEVENT_STANDARDCATEGORIES=4\n",
       {{std::string(1023 - 11, 'n'), 0, 0, 4, 0}}},
      {"no final line end", "EVENT_NAME=Last\nEVENT_STANDARDCATEGORIES=1", {{"Last", 0, 0, 1, 0}}},
      {"a format in a name is text",
       "EVENT_NAME=%s%n%x\nEVENT_STANDARDCATEGORIES=1\n",
       {{"%s%n%x", 0, 0, 1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HistEventTable table = ReadEvents(c.text);
    EXPECT_EQ(Events(table), c.kept);
    Events_FreeTable(&table);
  }
}

TEST_F(EventsTest, TableGrowsSixtyFourAtATime) {
  std::string text;
  for (int i = 0; i < 65; ++i) {
    text += "EVENT_NAME=E" + std::to_string(i) + "\nEVENT_STANDARDCATEGORIES=1\n";
  }
  // Cutting at the last EVENT_NAME= removes E64 and leaves E0 to E63, which fill the first block
  // of 64 without asking for another.
  HistEventTable table = ReadEvents(text.substr(0, text.rfind("EVENT_NAME=")));
  EXPECT_EQ(table.count, 64u);
  EXPECT_EQ(table.capacity, 64u);
  Events_FreeTable(&table);
  table = ReadEvents(text);
  EXPECT_EQ(table.count, 65u);
  EXPECT_EQ(table.capacity, 128u);
  // The 65th event is the one that forced the growth, so it must sit directly after the 64 that
  // were carried over.
  EXPECT_STREQ(table.events[64].name, "E64");
  Events_FreeTable(&table);
}

// The file shipped in the data folder: every event dated, in the ten categories, ends after starts.
TEST_F(EventsTest, ShippedFileLoadsOnceWithDatedEventsInTheTenCategories) {
  // Drops whatever an earlier test left in the shared table, so that the next call really reads
  // the file.
  Events_Free();
  // This first access triggers the load. It is an assertion because the remaining checks mean
  // nothing on an empty table.
  ASSERT_NE(Events_Get(&tl_, 0), nullptr);
  const HistEventTable* table = Events_Table();
  EXPECT_GE(table->count, 50u);
  std::uint32_t seen = 0;
  for (std::uint32_t i = 0; i < table->count; ++i) {
    const HistEvent& e = table->events[i];
    SCOPED_TRACE(e.name);
    EXPECT_GE(DateGetYear(e.start), 1400);
    // An end date is optional, and year 0 means there is none.
    if (DateGetYear(e.end) != 0) {
      EXPECT_GE(DateGetYear(e.end), DateGetYear(e.start));
    }
    // 0x3FF is the sum of the ten category bits, 0x001 to 0x200; no event may carry a bit outside
    // them.
    EXPECT_EQ(e.standard & ~0x3FFu, 0u);
    seen |= e.standard;
  }
  // Taken together the events must use each of the ten categories at least once.
  EXPECT_EQ(seen, 0x3FFu);
  // Read once a run: what the table holds is what later calls see.
  const std::uint32_t count = table->count;
  Events_Load(&tl_);
  EXPECT_EQ(Events_Table()->count, count);
  // The count is the first index past the end, so it gives null.
  EXPECT_EQ(Events_Get(&tl_, count), nullptr);
}

TEST_F(EventsTest, SelectionTakesTheMaskInTheViewsSortOrder) {
  // Delta has user categories only and so is never chosen, even by a full mask. Echo's 0x400 lies
  // outside the ten named categories but still matches. The lower-case alpha shows that names
  // follow the locale, since byte order would put it after Echo.
  UseEvents(
      "EVENT_NAME=Bravo\nEVENT_STARTDATE=1900\nEVENT_STANDARDCATEGORIES=0x10\n"
      "EVENT_NAME=alpha\nEVENT_STARTDATE=1950\nEVENT_STANDARDCATEGORIES=0x30\n"
      "EVENT_NAME=Charlie\nEVENT_STARTDATE=1800\nEVENT_STANDARDCATEGORIES=0x20\n"
      "EVENT_NAME=Delta\nEVENT_STARTDATE=1850\nEVENT_USERCATEGORIES=0x30\n"
      "EVENT_NAME=Echo\nEVENT_STARTDATE=1875\nEVENT_STANDARDCATEGORIES=0x400\n");
  const struct {
    const char* name;
    std::uint32_t mask;
    std::uint32_t field;
    std::uint32_t ascending;
    std::vector<std::string> names;
  } cases[] = {
      {"everything by year", 0xFFFFFFFF, 8, 1, {"Charlie", "Echo", "Bravo", "alpha"}},
      {"later years first", 0xFFFFFFFF, 8, 0, {"alpha", "Bravo", "Echo", "Charlie"}},
      {"by name", 0xFFFFFFFF, 1, 1, {"alpha", "Bravo", "Charlie", "Echo"}},
      {"by name descending", 0xFFFFFFFF, 1, 0, {"Echo", "Charlie", "Bravo", "alpha"}},
      {"one category", 0x10, 8, 1, {"Bravo", "alpha"}},
      {"a bit without a check box", 0x400, 8, 1, {"Echo"}},
      {"mask 0", 0, 8, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tl_.category_mask = c.mask;
    tl_.sort_field = c.field;
    tl_.sort_ascending = c.ascending;
    // A value no case expects, so a call that failed to write the count would show, above all with
    // mask 0, where the result is null.
    std::uint32_t count = 99;
    const std::uint32_t* chosen = Events_Select(&tl_, &count);
    std::vector<std::string> names;
    // The array holds table indexes, not events, so each name is looked up through Events_Get.
    for (std::uint32_t i = 0; i < count; ++i) names.push_back(Events_Get(&tl_, chosen[i])->name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(chosen == nullptr, c.names.empty());
  }
  // The table keeps file order.
  EXPECT_STREQ(Events_Get(&tl_, 0)->name, "Bravo");
}

}  // namespace
