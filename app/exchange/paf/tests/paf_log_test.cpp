// What both importers share: the log's wrapping, counters and closing message, names and places
// assembled from pieces with abbreviation, titles that are name suffixes, the kind table, and
// the walk of a chain with its step limit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/paf_internal.h"
#include "app/exchange/paf/tests/support/paf_fixture.h"
#include "app/exchange/paf/tests/support/paf_writer.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/store/field_table.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace {

class PafLogTest : public PafTest {
 protected:
  std::string Written() {
    std::ifstream in(LogPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(PafLogTest, HeaderEntriesWrappedWithFourBlankContinuationsAndCounters) {
  PafLog log;
  log.Open("/db/INDIV2.DAT", family_path_.c_str());
  log.First(
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
      "fifteen sixteen");
  log.Second(std::string(100, 'w') + " tail");
  log.Second("short");
  EXPECT_EQ(log.first(), 1);
  EXPECT_EQ(log.second(), 2);
  log.Close();
  const std::string expected =
      "\r\nImport of /db/INDIV2.DAT into family.gvx\r\n\r\n\r\n"
      "Problem: one two three four five six seven eight nine ten eleven twelve thirteen\r\n"
      "    fourteen fifteen sixteen\r\n"
      // A word longer than the room goes unbroken onto a line of its own.
      "Note:\r\n    " +
      std::string(100, 'w') +
      " tail\r\n"
      "Note: short\r\n";
  EXPECT_EQ(Written(), expected);
}

TEST_F(PafLogTest, ClosingMessageNamesTheLogOnlyWhenSomethingWasLogged) {
  // No entries: the log holds only its header, and the message says the import is done.
  PafMultiWriter clean;
  clean.Individual('M', "John", "Smith");
  clean.Write((dir_ / "clean").string());
  ASSERT_EQ(ImportMulti((dir_ / "clean").string(), main_), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
  EXPECT_NE(boxes_[0].text.find("has been imported"), std::string::npos);
  std::string header = Log();
  for (std::size_t at; (at = header.find("\r\n    ")) != std::string::npos;)
    header.replace(at, 6, " ");
  EXPECT_EQ(header, "\r\nImport of <dir>/clean/INDIV2.DAT into family.gvx\r\n\r\n\r\n");
  // A date that is not kept: the user is asked whether to see the log; No shows nothing more.
  PafMultiWriter dated;
  PafMultiWriter::Date(dated.Ind(dated.Individual('M', "Ann", "Smith")), 11, 50, 1, 1);
  dated.Write((dir_ / "dated").string());
  boxes_.clear();
  answers_ = {IDNO};
  ASSERT_EQ(ImportMulti((dir_ / "dated").string(), main_), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, UINT(MB_ICONQUESTION));
  EXPECT_NE(boxes_[0].text.find("problem"), std::string::npos) << boxes_[0].text;
  // Yes shows the log in the text viewer, whose OK ends it.
  boxes_.clear();
  answers_ = {IDYES};
  std::string shown;
  headless_set_idle_handler([&] {
    HWND viewer = GetActiveWindow();
    char text[4096] = {};
    GetDlgItemText(viewer, kIdcTextViewerText, text, sizeof text);
    shown = text;
    PostMessage(viewer, WM_COMMAND, kTextViewerOk, 0);
  });
  ASSERT_EQ(ImportMulti((dir_ / "dated").string(), main_), 0);
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_NE(shown.find("Import of"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Problem: Born date of Ann Smith"), std::string::npos) << shown;
  // Without an owner there is no message, and the counters still come back.
  boxes_.clear();
  ASSERT_EQ(ImportMulti((dir_ / "dated").string(), nullptr), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(first_, 1);
}

TEST_F(PafLogTest, NamesAndPlacesAssembledAndShortenedPieceByPiece) {
  PafLog log;
  log.Open("db", family_path_.c_str());
  PafBuild b;
  b.file = file_;
  b.log = &log;
  const std::string g1(12, 'a'), g2(12, 'b'), g3(12, 'c');
  const struct {
    std::vector<std::string> pieces;
    bool name;
    std::string text;
    int abbreviations;
  } cases[] = {
      {{"", "", "", ""}, true, "", 0},
      {{"John", "", "", "Smith"}, true, "John Smith", 0},
      {{"Mary", "", "", "van der Berg"}, true, "Mary \\van der Berg\\", 0},
      // Two words only within the first 17 characters fence the surname.
      {{"Mary", "", "", "Abcdefghijklmnopq rst"}, true, "Mary Abcdefghijklmnopq rst", 0},
      // 12 + 12 + 12 + 12 and three blanks: 51; the third given name goes first...
      {{g1, g2, g3, "Smithsonianx"}, true, g1 + " " + g2 + " c. Smithsonianx", 1},
      // ...then the second, never the surname.
      {{g1, g2, g3, std::string(22, 's')}, true, g1 + " b. c. " + std::string(22, 's'), 2},
      {{g1, g2, g3, std::string(46, 's')}, true, "", 3},
      {{"Springfield", "", "Illinois", "USA"}, false, "Springfield, Illinois, USA", 0},
      {{"", "", "", std::string(257, 'p')}, false, "", 0},
  };
  int abbreviations = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string pieces[4] = {c.pieces[0], c.pieces[1], c.pieces[2], c.pieces[3]};
    EXPECT_EQ(Paf_AssembleText(b, pieces, c.name ? " " : ", ", c.name ? 48 : 256, c.name), c.text);
    abbreviations += c.abbreviations;
    EXPECT_EQ(log.second(), abbreviations);
  }
  log.Close();
  std::string written = Written();
  for (std::size_t at; (at = written.find("\r\n    ")) != std::string::npos;) {
    written.replace(at, 6, " ");
  }
  EXPECT_NE(written.find("\"" + g1 + " " + g2 + " " + g3 + " Smithsonianx\" was shortened to \"" +
                         g1 + " " + g2 + " c. Smithsonianx\""),
            std::string::npos);
}

TEST_F(PafLogTest, TitlesThatAreSuffixesJoinTheNameWhenItFits) {
  PafLog log;
  PafBuild b;
  b.file = file_;
  b.log = &log;
  const struct {
    std::string name, title, stored_name, stored_title;
  } cases[] = {
      {"John Smith", "jr.", "John Smith, jr.", ""},
      {"John Smith", "Dr", "John Smith", "Dr"},
      {std::string(43, 'n') + " Long", "Jr", std::string(43, 'n') + " Long", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::uint32_t ind = Fam_NewIndividual(file_, 1);
    Paf_StoreText(b, ind, 0, IND_NAME, c.name);
    Paf_StoreTitle(b, ind, c.title);
    EXPECT_EQ(Name(ind), c.stored_name);
    const char* title = Ind_GetFactText(file_, ind, IND_TITLE, 0);
    EXPECT_EQ(std::string(title != nullptr ? title : ""), c.stored_title);
  }
}

TEST_F(PafLogTest, KindTableServesTheMappingDialog) {
  std::vector<int> kinds;
  for (int kind = PafKind_Next(0); kind != 0; kind = PafKind_Next(1)) kinds.push_back(kind);
  EXPECT_EQ(kinds, (std::vector<int>{1, 4, 5, 13, 2, 6, 7, 8, 9, 10, 14, 3, 11, 12}));
  EXPECT_EQ(PafKind_Next(1), 1);  // after the end it starts again
  EXPECT_EQ(PafKind_FieldCode(13), unsigned(MRG_DATE_0));
  EXPECT_EQ(PafKind_FieldCode(15), 0u);
  EXPECT_STREQ(PafKind_Label(4), "Birth");
  EXPECT_STREQ(PafKind_Label(15), "");
}

TEST_F(PafLogTest, ChainWalkStopsAtLoopsNumbersOutOfRangeAndItsStepLimit) {
  const struct {
    std::vector<std::uint32_t> next;  // next[n] for n = 1..
    std::uint32_t count;
    std::vector<std::uint32_t> visited;
    int loops, others;
  } cases[] = {
      {{2, 3, 0}, 3, {1, 2, 3}, 0, 0},
      {{2, 3, 2}, 3, {1, 2, 3}, 1, 0},
      {{1}, 1, {1}, 1, 0},
      {{2, 9}, 2, {1, 2}, 0, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> visited;
    int loops = 0, others = 0;
    Paf_WalkChain(
        1, c.count,
        [&](std::uint32_t n) {
          visited.push_back(n);
          return true;
        },
        [&](std::uint32_t n) { return c.next[n - 1]; },
        [&](bool loop, std::uint32_t) { ++(loop ? loops : others); });
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(loops, c.loops);
    EXPECT_EQ(others, c.others);
  }
}

}  // namespace
