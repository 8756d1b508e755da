// Page splitting over items whose rows the test chooses: a model test against a reference
// splitter that places row after row, and the cases of the splitter's rules as a table.
//
// A synthetic item is a list of row heights. A cuttable kind places rows while they fit its
// limit and reports the height placed so far as its carry; a non-cuttable kind lays all its
// rows out and reports a carry when they pass the limit; an item that places nothing below
// other items asks for a new page; an item marked "keep two" asks for one unless two rows fit.
#include "app/fgs/sheet/fgs_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "app/fgs/sheet/fgs_sheet.h"

namespace {

constexpr std::int32_t kH = 10000;
constexpr std::int32_t kHeader = 400;

struct Synth {
  int kind;
  std::vector<std::int32_t> rows;
  bool keep_two = false;
};

struct Page {
  std::uint32_t first, last;
  std::int32_t carry;
  bool operator==(const Page&) const = default;
};

std::string show(const std::vector<Page>& pages) {
  std::ostringstream out;
  for (const Page& p : pages) out << "[" << p.first << ".." << p.last << " c" << p.carry << "] ";
  return out.str();
}

std::string show(const std::vector<Synth>& items) {
  std::ostringstream out;
  for (const Synth& s : items) {
    out << "k" << s.kind << (s.keep_two ? "!" : "") << "(";
    for (std::int32_t h : s.rows) out << h << " ";
    out << ") ";
  }
  return out.str();
}

class SplitModel {
 public:
  explicit SplitModel(const std::vector<Synth>& items) : items_(items) {
    FGSheet_Init(&view_, nullptr, kFgsSheet);
    view_.head.bodyWidth = 19200;
    view_.head.bodyHeight = kH;
    for (const Synth& s : items) {
      FgsItem* item = FGSheet_NewItemSlot(&view_);
      item->kind = s.kind;
      item->limit = kH;
      item->fits = 1;
      ++view_.itemCount;
      --view_.freeItemSlots;
    }
  }
  ~SplitModel() { FGSheet_Free(&view_); }

  void Split(std::int32_t limit, std::int32_t reserve, bool preparer) {
    FGSheet_SplitRange(
        &view_, 0, view_.itemCount - 1, limit, reserve, preparer,
        [&](std::uint32_t i, std::int32_t* y, int first, int, std::int32_t carry,
            int* break_request) { return Lay(i, y, first, carry, break_request); },
        [](std::int32_t* y) { *y += kHeader; });
  }

  std::vector<Page> Pages() const {
    std::vector<Page> pages;
    for (std::uint32_t p = 0; p < view_.pageCount; ++p) {
      pages.push_back({view_.pages[p].first, view_.pages[p].last, view_.pages[p].carry});
    }
    return pages;
  }
  FgsView& view() { return view_; }

 private:
  std::int32_t Lay(std::uint32_t i, std::int32_t* y, int first, std::int32_t carry, int* brk) {
    const Synth& s = items_[i];
    const std::int32_t limit = view_.items[i].limit;
    std::int32_t placed = 0;
    std::size_t k = 0;
    if (first) {
      while (k < s.rows.size() && placed + s.rows[k] <= carry) placed += s.rows[k++];
    }
    const std::size_t start = k;
    if (s.kind == kFgsIndFact) {  // a fact line always reports itself complete
      for (; k < s.rows.size(); ++k) *y += s.rows[k];
      return 0;
    }
    if (!FGSheet_KindIsCuttable(s.kind)) {
      std::int32_t fitted = placed;
      bool over = false;
      for (; k < s.rows.size(); ++k) {
        if (!over && *y + s.rows[k] <= limit) {
          fitted += s.rows[k];
        } else {
          over = true;
        }
        *y += s.rows[k];
      }
      return over ? std::max(fitted, 1) : 0;
    }
    while (k < s.rows.size() && *y + s.rows[k] <= limit) {
      *y += s.rows[k];
      placed += s.rows[k++];
    }
    if (k == s.rows.size()) return 0;
    if (!first && (k == start || (s.keep_two && k - start < 2 && start == 0))) {
      *brk = 1;
      return 0;
    }
    if (k == start) {  // nothing fits on a fresh page: a line taller than the page
      view_.items[0].fits = 0;
      return 0;
    }
    return placed;
  }

  std::vector<Synth> items_;
  FgsView view_{};
};

// The reference: rows placed one after another on pages of the given room, each page starting
// below the header; what one item left over starts the next page.
struct Reference {
  std::vector<Page> pages;
  bool too_tall = false;
};
Reference reference_split(const std::vector<Synth>& items, std::int32_t limit, std::int32_t reserve,
                          bool preparer) {
  Reference ref;
  std::uint32_t pf = 0;
  std::int32_t carry = 0;  // height of item pf placed before this page
  std::int32_t y = kHeader;
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const Synth& s = items[i];
    const bool before_preparer =
        preparer && i + 1 < items.size() && items[i + 1].kind == kFgsPreparer;
    const std::int32_t room = before_preparer ? reserve : limit;
    std::size_t k = 0;
    std::int32_t done = 0;
    if (i == pf) {
      while (k < s.rows.size() && done + s.rows[k] <= carry) done += s.rows[k++];
    }
    for (;;) {
      const bool top = i == pf;
      const std::size_t start = k;
      std::int32_t at = y;
      std::size_t fit = k;
      while (fit < s.rows.size() && at + s.rows[fit] <= room) at += s.rows[fit++];
      if (fit == s.rows.size()) {
        y = at;
        break;
      }
      const bool cuttable = FGSheet_KindIsCuttable(s.kind);
      if (!top && (!cuttable || fit == start || (s.keep_two && start == 0 && fit - start < 2))) {
        ref.pages.push_back({pf, i - 1, carry});
        pf = i;
        carry = 0;
        y = kHeader;
        k = 0;
        done = 0;
        continue;
      }
      if (top && fit == start) {
        ref.too_tall = true;
        return ref;
      }
      for (std::size_t r = start; r < fit; ++r) done += s.rows[r];
      ref.pages.push_back({pf, i, carry});
      pf = i;
      carry = done;
      y = kHeader;
      k = fit;
    }
  }
  ref.pages.push_back({pf, static_cast<std::uint32_t>(items.size() - 1), carry});
  return ref;
}

TEST(FgsSplit, RandomItemsSplitAsTheReferenceSplitsThem) {
  std::mt19937 random(20261219);
  const int kinds[] = {kFgsSpouse,  kFgsChild,          kFgsLineage, kFgsAddress,
                       kFgsMedical, kFgsMrgFactsHeader, kFgsSpouse,  kFgsChild};
  for (int round = 0; round < 400; ++round) {
    std::vector<Synth> items;
    const int n = 1 + static_cast<int>(random() % 14);
    for (int i = 0; i < n; ++i) {
      Synth s;
      s.kind = kinds[random() % 8];
      s.keep_two = FGSheet_KindIsCuttable(s.kind) && random() % 4 == 0;
      const int rows = 1 + static_cast<int>(random() % 12);
      for (int r = 0; r < rows; ++r)
        s.rows.push_back(200 + static_cast<std::int32_t>(random() % 1400));
      items.push_back(s);
    }
    const bool preparer = random() % 3 == 0;
    std::int32_t reserve = kH;
    if (preparer) {
      Synth p;
      p.kind = kFgsPreparer;
      p.rows = {300, 300, 300};
      items.push_back(p);
      reserve = kH - 900;
    }
    SplitModel model(items);
    model.Split(kH, reserve, preparer);
    const Reference ref = reference_split(items, kH, reserve, preparer);
    if (ref.too_tall) continue;  // rows are below a page here; the too-tall case has its test
    const std::vector<Page> pages = model.Pages();
    ASSERT_EQ(pages, ref.pages) << "round " << round << ": " << show(items) << "\n got  "
                                << show(pages) << "\n want " << show(ref.pages);
    // Pages cover every item in order; an item that is never cut is cut only when it is
    // taller than a page, having opened the page before.
    for (std::size_t p = 1; p < pages.size(); ++p) {
      const bool continued = pages[p].carry != 0;
      EXPECT_EQ(pages[p].first, continued ? pages[p - 1].last : pages[p - 1].last + 1) << round;
      if (continued && !FGSheet_KindIsCuttable(items[pages[p].first].kind)) {
        EXPECT_EQ(pages[p - 1].first, pages[p].first) << round;
      }
    }
    if (preparer) {
      const FgsItem& last = model.view().items[items.size() - 1];
      EXPECT_EQ(last.top, reserve) << round;  // anchored at the page's foot
      EXPECT_EQ(last.limit, kH + kFgsTextMargin) << round;
    }
  }
}

TEST(FgsSplit, RulesOfTheSplitter) {
  struct Case {
    const char* what;
    std::vector<Synth> items;
    std::vector<Page> pages;
    std::uint32_t warning;
  };
  const Case cases[] = {
      {"an address that does not fit below others moves whole",
       {{kFgsSpouse, {4000, 4000}}, {kFgsAddress, {1000, 1000}}},
       {{0, 0, 0}, {1, 1, 0}},
       0},
      {"a spouse block is cut and continues with its carry",
       {{kFgsSpouse, {4000, 4000}}, {kFgsSpouse, {1000, 1000, 1000}}},
       {{0, 1, 0}, {1, 1, 1000}},
       0},
      {"a break request closes the page before the item, without a warning",
       {{kFgsSpouse, {4000, 4000}}, {kFgsChild, {1200, 1000}, true}},
       {{0, 0, 0}, {1, 1, 0}},
       0},
      {"an item never cut is cut where it opens a page it cannot fit",
       {{kFgsSpouse, {1000}}, {kFgsMedical, {6000, 6000}}, {kFgsChild, {1000}}},
       {{0, 0, 0}, {1, 1, 0}, {1, 2, 6000}},
       0},
      {"a line reported complete but taller than a page stands alone, with a warning",
       {{kFgsSpouse, {1000}}, {kFgsIndFact, {12000}}, {kFgsChild, {1000}}},
       {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
       kFgsWarnDetail},
  };
  for (const Case& c : cases) {
    SplitModel model(c.items);
    model.Split(kH, kH, false);
    EXPECT_EQ(model.Pages(), c.pages) << c.what << ": " << show(model.Pages());
    if (c.warning != 0) {
      EXPECT_TRUE(FGSheet_HasWarning(&model.view(), c.warning)) << c.what;
    }
  }
}

TEST(FgsSplit, ALineTallerThanAPageEmptiesTheSheetWithoutLooping) {
  // The second item's one row can never fit a page: the sheet shows nothing, warning 16020.
  SplitModel model({{kFgsSpouse, {1000}}, {kFgsChild, {kH + 1}}});
  model.Split(kH, kH, false);
  EXPECT_TRUE(FGSheet_HasWarning(&model.view(), kFgsWarnLineTooTall));
  EXPECT_EQ(model.view().items[0].fits, 0);
}

}  // namespace
