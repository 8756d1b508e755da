// The detail sections read back from what a whole sheet drew: medical texts with mixed line ends,
// the address, medical and marriage sections moved whole to the next page, fact lines numbered
// by value and framed on every page they stand on, and notes continued over pages under one
// heading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/fgs/sheet/fgs_blocks.h"
#include "app/fgs/sheet/fgs_sheet.h"
#include "app/fgs/sheet/tests/support/fgs_fixture.h"
#include "app/fgs/sheet/tests/support/fgs_recorder.h"
#include "app/records/ind_fields.h"
#include "app/store/field_table.h"
#include "wrapper/date_packed.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kAddressHeading = 16040;
constexpr unsigned kMedicalHeading = 16041;
constexpr unsigned kNotesHeading = 16043;

class FgsDetails : public FgsTest {
 protected:
  std::vector<std::vector<DrawnText>> RecordPages() {
    Build();
    std::vector<std::vector<DrawnText>> pages;
    for (std::uint32_t p = 1; p <= sheet_.pageCount; ++p) {
      sheet_.head.page = p;
      pages.push_back(
          RecordTexts(canvas_->device(), [&](DrawCtx* ctx) { FGSheet_DrawPage(&sheet_, ctx); }));
    }
    return pages;
  }
  // The first page (from 0) a text stands on; -1 when it is on none.
  static int PageOf(const std::vector<std::vector<DrawnText>>& pages, const std::string& text) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
      for (const DrawnText& t : pages[p]) {
        if (t.text == text) return static_cast<int>(p);
      }
    }
    return -1;
  }
  static int Count(const std::vector<std::vector<DrawnText>>& pages, const std::string& text) {
    int n = 0;
    for (const auto& page : pages) {
      n += static_cast<int>(std::count_if(page.begin(), page.end(),
                                          [&](const DrawnText& t) { return t.text == text; }));
    }
    return n;
  }
};

TEST(FgsMedicalLines, EveryKindOfLineEndEndsOneLine) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\rc", {"a", "b", "c"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r", {"a"}},
      {"\r\na", {"", "a"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FgsBlock_MedicalLines(c.text), c.lines) << c.text;
  }
}

TEST_F(FgsDetails, TheMedicalTextStandsOneLineBelowTheOtherUnderItsHeading) {
  Ind_SetFactLine(file_, john_, IND_MEDICAL, u"Asthma\r\nGout\r\rScurvy\nRickets");
  Fields({FGS_MEDICAL});
  const auto pages = RecordPages();
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::int32_t> ys;
  for (const char* line : {"Asthma", "Gout", "Scurvy", "Rickets"}) {
    const auto& page = pages[0];
    const auto it =
        std::find_if(page.begin(), page.end(), [&](const DrawnText& t) { return t.text == line; });
    ASSERT_NE(it, page.end()) << line;
    ys.push_back(it->y);
  }
  EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
  EXPECT_EQ(std::adjacent_find(ys.begin(), ys.end()), ys.end()) << "each line on a row of its own";
  // The section's heading once for each person, John's cause of death beside its label.
  EXPECT_EQ(Count(pages, String_Load(kMedicalHeading)), static_cast<int>(sheet_.personCount));
  EXPECT_EQ(Count(pages, "Fever"), 1);
}

TEST_F(FgsDetails, SectionsThatDoNotFitBelowOthersMoveWholeToTheNextPage) {
  // John's address, medical and marriage sections after his lineage, on pages of a few lines
  // each: no section is cut, each begins a page when it does not fit below the last. (His wife
  // and daughter show his address as theirs, after his.)
  Ind_SetFactLine(file_, john_, IND_MEDICAL, u"Asthma\r\nGout");
  Fields({FGS_LINEAGE, FGS_ADDRESS, FGS_MEDICAL, FGS_FACTS_MRG});
  for (const std::int32_t height : {4200, 5200, 6400}) {
    SCOPED_TRACE(height);
    MakeSheet(kFgsSheet);
    sheet_.head.bodyHeight = static_cast<std::uint32_t>(height);
    const auto pages = RecordPages();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_FALSE(FGSheet_HasWarning(&sheet_, kFgsWarnLineTooTall));
    const int address = PageOf(pages, "Leeds");
    ASSERT_GE(address, 0);
    for (const char* row : {"1 High St", "Flat 2", "WY", "LS1", "555", "j@x.org"}) {
      EXPECT_EQ(PageOf(pages, row), address) << row;
    }
    const int medical = PageOf(pages, "Asthma");
    ASSERT_GE(medical, 0);
    EXPECT_EQ(PageOf(pages, "Gout"), medical);
    EXPECT_EQ(PageOf(pages, "Fever"), medical);
    for (const auto& page : pages) {
      for (const DrawnText& t : page) {
        EXPECT_LE(t.y, height) << t.text;
        EXPECT_GE(t.y, 0) << t.text;
      }
    }
  }
}

TEST_F(FgsDetails, FactLinesAreNumberedByValueAndEachValueStandsOnce) {
  // Three values of one fact, then a fact with a place only.
  for (int v = 0; v < 3; ++v) {
    Ind_SetFactDateEx(file_, john_, IND_DATE_4, date_low(DateSet(1931 + v, 1, 1, kDateExact)), 0,
                      v);
  }
  Fields({FGS_FACTS_IND});
  Set(kFgsKeyEveryValue, 1, 1);
  const auto one_page = RecordPages();
  ASSERT_EQ(one_page.size(), 1u);
  // The labels of the three values carry their numbers.
  int numbered = 0;
  for (const DrawnText& t : one_page[0]) {
    for (const char* n : {"1:", "2:", "3:"}) {
      if (t.text.find(n) != std::string::npos && t.text.size() > 2) ++numbered;
    }
  }
  EXPECT_GE(numbered, 3);
  // Cut over pages a few lines high, every value still stands once.
  MakeSheet(kFgsSheet);
  sheet_.head.bodyHeight = 3000;
  const auto pages = RecordPages();
  ASSERT_GE(pages.size(), 2u);
  EXPECT_FALSE(FGSheet_HasWarning(&sheet_, kFgsWarnLineTooTall));
  for (int year = 1931; year <= 1933; ++year) {
    int seen = 0;
    for (const auto& page : pages) {
      for (const DrawnText& t : page) {
        if (t.text.find(std::to_string(year)) != std::string::npos) ++seen;
      }
    }
    EXPECT_EQ(seen, 1) << year;
  }
  // Each page's first fact line opens its frame: its top is set on every page.
  for (std::uint32_t p = 0; p < sheet_.pageCount; ++p) {
    sheet_.head.page = p + 1;
    RecordTexts(canvas_->device(), [&](DrawCtx* ctx) { FGSheet_DrawPage(&sheet_, ctx); });
    const FgsPage& page = sheet_.pages[p];
    for (std::uint32_t i = page.first; i <= page.last; ++i) {
      if (sheet_.items[i].kind != kFgsIndFact) continue;
      EXPECT_NE(sheet_.items[i].top, 0) << "page " << p + 1 << " item " << i;
      break;
    }
  }
}

TEST_F(FgsDetails, NotesLongerThanAPageContinueUnderOneHeading) {
  std::string words;
  for (int w = 1; w <= 900; ++w) words += "w" + std::to_string(w) + " ";
  MakeSheet(kFgsIndNotes);
  sheet_.head.bodyHeight = 6000;
  sheet_.givenText = words.c_str();
  const auto pages = RecordPages();
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(Count(pages, String_Load(kNotesHeading)), 1) << "the heading stands once";
  std::string all;
  for (const auto& page : pages) {
    for (const DrawnText& t : page) all += " " + t.text + " ";
  }
  for (int w : {1, 2, 450, 899, 900}) {
    const std::string word = " w" + std::to_string(w) + " ";
    EXPECT_NE(all.find(word), std::string::npos) << w;
    EXPECT_EQ(all.find(word), all.rfind(word)) << w;
  }
}

}  // namespace
