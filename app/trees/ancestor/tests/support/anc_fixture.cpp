/*
 * Supports the ancestor layout tests by standing in for the chart's box measuring and by building
 * pedigrees to lay out. SetUp ties the view to the family file, a property set of its own and the
 * fixed-size boxes, and routes message boxes to a scripted answerer. A test then makes a pedigree,
 * calls Build on its root and hands the row to CheckGeometry, which returns the first broken rule
 * as text. TearDown undoes the process-wide hooks and frees the rows while the file is still open.
 */
#include "app/trees/ancestor/tests/support/anc_fixture.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "app/names/style_access.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_layout.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/ini.h"

AncBoxSize FixedBoxes::MeasureBox(const AncBoxRequest& request) {
  // Requests without last_pass are measured but not recorded, so a box measured in several passes
  // does not fill the list with its earlier ones.
  if (request.last_pass) requests.push_back(request);
  if (measure) return measure(request);
  return AncBoxSize{width, height, {width / 2, width / 4, 0}};
}

AncBoxSize FixedBoxes::MeasureLink(std::uint16_t, std::uint16_t) { return link; }

bool FixedBoxes::MeasureTitle(std::int32_t* w, std::int32_t* h) {
  // On false the outputs stay untouched, so a caller must not read them.
  if (!title) return false;
  *w = title_size.width;
  *h = title_size.height;
  return true;
}

AncBoxSize FixedBoxes::MeasureCaption(int generation, int pass) {
  if (measure_caption) return measure_caption(generation, pass);
  return caption;
}

// Records the item number before lowering the count and refuses to drop the last one: from 3
// items, successive calls record 3, then 2, then return false.
bool FixedBoxes::DeleteLastItem() {
  if (items <= 1) return false;
  deleted_settings.push_back(items);
  --items;
  return true;
}

void AncTest::SetUp() {
  PedigreeTest::SetUp();
  view_.file = file_;
  view_.settings = Style_NewSet(file_, 0);
  view_.services = &boxes_;
  // A letter page at 1/2400 inch, less half-inch margins.
  view_.page_width = 18000;
  view_.page_height = 24000;
  view_.page_overlap_x = 0;
  view_.page_overlap_y = 0;
  // The answerer captures this fixture, so it must be removed before the fixture goes away;
  // TearDown does so first.
  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
    asked_.push_back({type, text != nullptr ? text : ""});
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    }
    return message_box_cancel_answer(type);
  });
  // Warnings are on, so that a page-break warning shows.
  Ini_PutString("Options", "Warnings", "Yes");
}

void AncTest::TearDown() {
  set_message_box_answerer(nullptr);
  AncLayout_SetHooks(AncLayoutHooks{});
  // The view's rows go before the file closes.
  while (view_.row_count > 0) AncLayout_FreeRow(&view_, view_.row_count);
  PedigreeTest::TearDown();
}

void AncTest::Set(std::uint32_t key, std::uint32_t value) {
  Style_SetValue(file_, view_.settings, 0, 0, key, value, 0);
}

std::uint32_t AncTest::Get(std::uint32_t key) {
  return Style_GetValue(file_, view_.settings, 0, 0, key);
}

// Only an empty view gets a row added, and just one, so a higher i needs rows the test has already
// made.
AncLayoutRow* AncTest::Row(std::uint16_t i) {
  if (view_.row_count == 0) AncLayout_AddRow(&view_);
  return AncView_Row(&view_, i);
}

int AncTest::Build(std::uint32_t root) {
  // Called for its side effect: row 1 must exist before the build.
  Row(1);
  return AncLayout_Build(&view_, 1, root);
}

void AncTest::Answer(std::vector<int> answers) { answers_ = std::move(answers); }

// Works one generation at a time from the root, drawing all chances from rng, so the same
// generator state and arguments repeat the pedigree. With generations 3 the loop runs twice,
// giving at most 1 + 2 + 4 people.
std::uint32_t AncTest::RandomPedigree(std::mt19937& rng, int generations, int known_percent,
                                      int shared_percent, int excluded_percent) {
  std::uniform_int_distribution<int> pct(0, 99);
  const std::uint32_t root = Person(pct(rng) < 50 ? kSexMale : kSexFemale);
  std::vector<std::uint32_t> level{root};
  for (int depth = 1; depth < generations && !level.empty(); ++depth) {
    std::vector<std::uint32_t> next;
    std::vector<std::uint32_t> families;  // of this depth, to share
    for (std::uint32_t child : level) {
      if (!families.empty() && pct(rng) < shared_percent) {
        // The child joins an existing family as a sibling and adds nobody to the next level, since
        // those parents are already in it. With 3 families a draw of 50 picks index 2.
        const std::uint32_t family = families[std::size_t(pct(rng)) % families.size()];
        Child(family, child);
        continue;
      }
      const bool father = pct(rng) < known_percent;
      const bool mother = pct(rng) < known_percent;
      // With neither parent known the branch ends here; with one known, the other is passed to
      // Couple as 0.
      if (!father && !mother) continue;
      const std::uint32_t f = father ? Person(kSexMale) : 0;
      const std::uint32_t m = mother ? Person(kSexFemale) : 0;
      const std::uint32_t family = Couple(f, m);
      Child(family, child);
      families.push_back(family);
      if (f != 0) next.push_back(f);
      if (m != 0) next.push_back(m);
      if (f != 0 && pct(rng) < excluded_percent) Exclude(child, family, true);
      if (m != 0 && pct(rng) < excluded_percent) Exclude(child, family, false);
    }
    level = std::move(next);
  }
  return root;
}

std::uint32_t AncTest::FullPedigree(int generations) {
  // Draws run from 0 to 99, so 100 percent always succeeds and 0 never does; the seed decides only
  // the root's sex. Four generations give 15 people.
  std::mt19937 rng(1);
  return RandomPedigree(rng, generations, 100, 0, 0);
}

std::string AncTest::CheckGeometry(const AncLayoutRow* row) const {
  std::ostringstream out;
  const std::uint32_t count = row->nodeCount;
  const AncBox* boxes = row->boxes;
  if (std::string(AncLayout_CheckRow(row)) != "") return AncLayout_CheckRow(row);
  for (std::uint32_t n = 1; n <= count; ++n) {
    const std::uint32_t u = AncNode_UpperParent(row, n);
    const std::uint32_t l = AncNode_LowerParent(row, n);
    // Compares top edges, and equal ones pass. Parent number 0 means there is none.
    if (u != 0 && boxes[n].y < boxes[u].y) {
      out << "box " << n << " (y " << boxes[n].y << ") above its upper parent " << u << " (y "
          << boxes[u].y << ")";
      return out.str();
    }
    if (l != 0 && boxes[n].y > boxes[l].y) {
      out << "box " << n << " (y " << boxes[n].y << ") below its lower parent " << l << " (y "
          << boxes[l].y << ")";
      return out.str();
    }
  }
  const std::uint16_t g_count = row->generationCount;
  for (std::uint16_t g = 1; g <= g_count; ++g) {
    std::vector<std::uint32_t> column;
    // Nodes of a generation are contiguous, and the last generation reads its end from the entry
    // after it, so generations needs one more filled entry than generationCount.
    for (std::uint32_t n = row->generations[g].first_node; n < row->generations[g + 1].first_node;
         ++n) {
      if (boxes[n].link == 0) column.push_back(n);
    }
    // Index order is top-to-bottom order: no two boxes overlap and no lines cross.
    for (std::size_t i = 1; i < column.size(); ++i) {
      const AncBox& a = boxes[column[i - 1]];
      const AncBox& b = boxes[column[i]];
      // Boxes may touch, but not overlap. Comparing neighbours is enough because each box must end
      // before the next begins.
      if (a.y + a.height > b.y) {
        out << "column " << g << ": box " << column[i - 1] << " (" << a.y << "+" << a.height
            << ") reaches past box " << column[i] << " (" << b.y << ")";
        return out.str();
      }
    }
    for (std::uint32_t n : column) {
      if (boxes[n].x != row->generations[g].x) {
        out << "box " << n << " not at its column's x";
        return out.str();
      }
    }
    if (g < g_count && (row->flags & kAncRowPrimary) != 0) {
      const AncGeneration& a = row->generations[g];
      const AncGeneration& b = row->generations[g + 1];
      const bool fishtail_edge = row->connectionMode == kAncFishtail && g == g_count - 1;
      // The last fishtail edge must have 0/1, which starts the next column at the full width;
      // other edges must have 7/16, which starts it 9/16 of the way across.
      if (fishtail_edge ? (a.numerator != 0 || a.denominator != 1)
                        : (a.numerator != 7 || a.denominator != 16)) {
        out << "column " << g << " has the fraction " << a.numerator << "/" << a.denominator;
        return out.str();
      }
      std::int64_t x =
          std::int64_t(a.x) + std::int64_t(a.width) * (a.denominator - a.numerator) / a.denominator;
      // A narrow next column is moved right until its right edge meets this one's. With a.x 0 and
      // width 2400 the fraction gives 1350; a next width of 800 would end at 2150, so x becomes
      // 1600.
      if (x + b.width < std::int64_t(a.x) + a.width) x = std::int64_t(a.x) + a.width - b.width;
      if (b.x != x) {
        out << "column " << g + 1 << " starts at " << b.x << ", not " << x;
        return out.str();
      }
    }
  }
  const bool all = (row->flags & kAncRowEmptyBranches) != 0;
  for (std::uint32_t n = 1; n <= count; ++n) {
    // Boxes without a person count only when the row shows empty branches; link boxes are skipped
    // either way.
    if (boxes[n].link != 0 || (!all && AncNode_Individual(row, n) == 0)) continue;
    const std::int32_t w = AncLayout_BoxWidth(row, n);
    if (boxes[n].x < 0 || boxes[n].x + w > row->documentWidth || boxes[n].y < 0 ||
        boxes[n].y + boxes[n].height > row->documentHeight) {
      out << "box " << n << " (" << boxes[n].x << "," << boxes[n].y << " " << w << "x"
          << boxes[n].height << ") outside the document " << row->documentWidth << "x"
          << row->documentHeight;
      return out.str();
    }
  }
  return "";
}

std::string AhnenText(const AhnenNumber& number) { return Ahnen_Text(number); }
