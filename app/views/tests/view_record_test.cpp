// The view record, the table of kinds and the sheet arithmetic, on records without windows: the
// kinds' answers as a table, the fresh head, the dispatch of registered routines, sheet columns
// around a sheet's edge, the grid fitted to a document rectangle (also left of the origin), the
// printer limit compared without losing the fraction of an inch, and the fitted zoom's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/views/boxes/box_grid_view.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "platform/win/dc.h"
#include "wrapper/g32.h"

namespace {

TEST(ViewKinds, EachKindAnswersItsSettingsSetClassesAndToolBar) {
  const struct {
    int kind;
    std::uint16_t set;
    bool document;
    bool box_tree;
    bool offscreen;
    int toolbar;       // as created
    int book_toolbar;  // as a book item
  } cases[] = {
      {2, 0, false, false, false, -1, -1},   {3, 1, true, true, true, 2, 28},
      {4, 2, true, true, true, 3, 29},       {5, 9, true, false, true, 4, 4},
      {8, 4, true, false, true, 7, 7},       {9, 8, true, false, true, 8, 8},
      {11, 13, false, false, false, 10, 10}, {13, 0, false, false, false, -1, -1},
      {14, 7, false, false, false, -1, -1},  {19, 7, false, false, false, -1, -1},
      {21, 0, false, false, false, -1, -1},  {31, 25, true, false, true, -1, -1},
      {33, 38, true, false, true, 8, 8},     {35, 49, false, false, true, 8, 8},
      {36, 0, false, false, false, -1, -1},  {40, 35, false, false, false, 13, 13},
      {50, 0, false, false, true, -1, -1},   {52, 41, false, false, false, 15, 15},
      {55, 16, true, false, true, 22, 22},   {56, 50, false, false, true, -1, -1},
      {60, 13, false, false, false, -1, -1}, {61, 54, true, true, true, 2, 28},
      {62, 0, false, false, false, -1, -1},  {-1, 0, false, false, false, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto kind = static_cast<std::uint16_t>(c.kind);
    EXPECT_EQ(View_KindToStyleSet(kind), c.set);
    EXPECT_EQ(View_IsDocumentKind(kind), c.document);
    EXPECT_EQ(View_IsBoxTreeKind(kind), c.box_tree);
    EXPECT_EQ(View_IsOffscreenKind(c.kind), c.offscreen);
    ViewState record{};
    record.kind = kind;
    EXPECT_EQ(View_KindToolbarId(&record), c.toolbar);
    record.bookItem = 1;
    EXPECT_EQ(View_KindToolbarId(&record), c.book_toolbar);
  }
}

TEST(ViewKinds, AFreshHeadHasEveryCommandBitButOneAndNoSelection) {
  ViewState record;
  std::memset(static_cast<void*>(&record), 0xAB, sizeof record);
  View_InitState(&record, 4, nullptr);
  EXPECT_TRUE(View_IsState(&record));
  EXPECT_EQ(record.size, 773);
  EXPECT_EQ(record.magic, 0x5756);
  EXPECT_EQ(record.kind, 4);
  EXPECT_EQ(record.cmdFlags[0], 0xFFFFFFBFu);
  EXPECT_EQ(record.cmdFlags[3], 0xFFFFFFFFu);
  EXPECT_EQ(record.currentItem, -1);
  EXPECT_EQ(record.nextItemId, 1u);
  EXPECT_EQ(record.zoom, 0);
  EXPECT_EQ(record.scale, 0);
  EXPECT_EQ(record.printOptions[2], 1u);
  EXPECT_EQ(record.paintBackground, 1u);
  EXPECT_EQ(record.pageMode, 0u);
  EXPECT_EQ(record.offscreen, 0u);
  EXPECT_EQ(record.currentItemRect.right, 0);
  record.magic = 0x5757;
  EXPECT_FALSE(View_IsState(&record));
  EXPECT_FALSE(View_IsState(nullptr));
}

// A kind owner that records what the dispatch handed it.
int filled_kind = 0;
int created_kind = 0;
int created_flag = -1;
std::uint16_t created_set = 0;
void fake_fill(ViewState* record, FrameDoc* owner, int kind) {
  filled_kind = kind;
  View_InitState(record, static_cast<std::uint16_t>(kind), owner);
  record->styleSetIndex = View_KindToStyleSet(record->kind);
}
HWND fake_create(ViewState* record, int kind, int flag) {
  created_kind = kind;
  created_flag = flag;
  created_set = record->styleSetIndex;
  return reinterpret_cast<HWND>(record);
}

TEST(ViewKinds, OnlyRegisteredKindsOfTheOffscreenRoadAreFilledAndCreated) {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(ViewState);
  routines.fill = fake_fill;
  routines.create = fake_create;
  std::vector<int> kinds;
  for (int kind = 0; kind < kViewKindLimit; ++kind) kinds.push_back(kind);
  for (int kind : kinds) View_RegisterKind(kind, routines);
  EXPECT_FALSE(View_RegisterKind(62, routines));
  EXPECT_FALSE(View_RegisterKind(21, routines));  // not a kind

  ViewRecordBuffer buffer;
  for (int kind : {2, 11, 12, 13, 17, 20, 22, 23, 40, 52, 57, 58, 59, 60}) {
    SCOPED_TRACE(kind);
    std::memset(buffer.bytes, 0x5A, sizeof buffer.bytes);
    filled_kind = 0;
    EXPECT_FALSE(View_InitByKind(nullptr, static_cast<std::uint16_t>(kind), &buffer, true));
    EXPECT_EQ(filled_kind, 0);
    bool cleared = true;
    for (unsigned char b : buffer.bytes) cleared = cleared && b == 0;
    EXPECT_TRUE(cleared);
  }

  // The two document reports share one record; the settings set follows the kind created.
  ASSERT_TRUE(View_InitByKind(nullptr, 33, &buffer, true));
  auto* record = reinterpret_cast<ViewState*>(buffer.bytes);
  EXPECT_EQ(filled_kind, 33);
  EXPECT_EQ(record->offscreen, 1u);
  EXPECT_EQ(View_CreateByKind(34, record, 1), reinterpret_cast<HWND>(record));
  EXPECT_EQ(created_set, 39);
  EXPECT_EQ(created_flag, 1);
  EXPECT_EQ(View_CreateByKind(33, record, 0), reinterpret_cast<HWND>(record));
  EXPECT_EQ(created_set, 38);

  // Kind 61 fills the ancestor tree's record with its own set.
  ASSERT_TRUE(View_InitByKind(nullptr, 61, &buffer, false));
  EXPECT_EQ(record->styleSetIndex, 54);
  EXPECT_EQ(record->offscreen, 0u);

  // A record that is not one, and a kind nobody registered, make no window.
  record->magic = 0;
  EXPECT_EQ(View_CreateByKind(61, record, 0), nullptr);
  for (int kind : kinds) View_UnregisterKind(kind);
  EXPECT_FALSE(View_InitByKind(nullptr, 3, &buffer, true));
  View_InitState(record, 3, nullptr);
  EXPECT_EQ(View_CreateByKind(3, record, 0), nullptr);
}

// A sheet of 8.5 x 11 inches with inch margins across and overlapping sheets.
ViewState sheet_view(bool joined) {
  ViewState v{};
  View_InitState(&v, 50, nullptr);
  v.paperWidth = 20400;
  v.paperHeight = 26400;
  v.margins = {2400, 1200, 2400, 1200};
  v.bodyWidth = 20400 - 4800;
  v.bodyHeight = 26400 - 2400;
  v.overlapX = joined ? 0 : 600;
  v.overlapY = joined ? 0 : 600;
  v.joinAcross = v.joinDown = joined ? 1 : 0;
  return v;
}

TEST(ViewSheets, ColumnsForWidthsAroundASheetsEdge) {
  const struct {
    bool joined;
    std::uint32_t width;
    std::uint32_t columns;
  } cases[] = {
      {false, 0, 1},
      {false, 15600, 1},
      {false, 15601, 2},
      {false, 15600 + 15000, 2},
      {false, 15600 + 15001, 3},
      {true, 15600, 1},
      {true, 15601, 2},
      {true, 20400 * 2 - 4800, 2},
      {true, 20400 * 2 - 4799, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.joined ? "joined " : "overlapping ") << c.width);
    ViewState v = sheet_view(c.joined);
    EXPECT_EQ(View_PagesFor(&v, c.width), c.columns);
    EXPECT_TRUE(View_SetExtentOf(&v, c.width, 1000));
    EXPECT_EQ(v.pagesAcross, c.columns);
    const std::uint32_t grid =
        c.joined ? c.width + 4800 : c.columns * 15600 + 4800 - (c.columns - 1) * 600;
    EXPECT_EQ(v.extentWidth, grid);
  }
}

TEST(ViewSheets, PageModeCountsPagesDownAndIsNeverTooTall) {
  ViewState v = sheet_view(false);
  v.pageMode = 1;
  v.overlapY = 0;
  EXPECT_TRUE(View_SetExtentPagesOf(&v, 15000, 7));
  EXPECT_EQ(v.pagesDown, 7u);
  EXPECT_EQ(v.docHeight, 7u * 24000);
  EXPECT_EQ(v.extentHeight, 7u * 26400);
  EXPECT_EQ(v.tooTall, 0u);
}

TEST(ViewSheets, AGridAFractionOfAnInchBeyondThePrinterIsTooLarge) {
  HDC ic = CreateIC("WINSPOOL", "", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  G32Device* printer = G32_AllocateDC(ic);
  View_SetMapMode(printer, 10000);
  SIZE most{};
  G32_GetMax100thInches(printer, &most);
  // The largest width in logical units; a hundredth of an inch is 24 of them.
  const std::uint32_t limit = static_cast<std::uint32_t>(most.cx) * 24;
  ViewState v = sheet_view(true);
  v.margins = {};
  v.printDC = printer;
  EXPECT_TRUE(View_SetExtentOf(&v, limit, 1000));
  EXPECT_EQ(v.tooWide, 0u);
  // One unit more: dividing by a whole inch first would have lost it.
  EXPECT_FALSE(View_SetExtentOf(&v, limit + 1, 1000));
  EXPECT_EQ(v.tooWide, 1u);
  EXPECT_EQ(v.tooTall, 0u);
  G32_FreeDC(printer);
  DeleteDC(ic);
}

TEST(ViewSheets, TheGridFittedToADocumentCoversItWithTheFewestSheets) {
  const struct {
    bool joined;
    std::int32_t left;
    std::int32_t width;
  } cases[] = {
      {false, 0, 15600},   {false, 0, 15601},     {false, -100, 200},   {false, -19000, 100},
      {false, 37800, 100}, {false, 38000, 15000}, {false, 15000, 600},  {false, -40000, 80000},
      {true, 0, 20400},    {true, -1, 2},         {true, 20401, 40800}, {true, -50000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.joined ? "joined " : "overlapping ") << c.left << "+" << c.width);
    ViewState v = sheet_view(c.joined);
    const std::int64_t step = c.joined ? 20400 : 15600 - 600;
    const std::int64_t body = c.joined ? 20400 : 15600;
    // Sheet k spans [k x step, k x step + body): the fewest sheets are those from the last one
    // that starts at or before the document to the first that ends at or after it.
    std::int64_t first = -100;
    while ((first + 1) * step <= c.left) ++first;
    std::int64_t last = first;
    while (last * step + body < std::int64_t{c.left} + c.width) ++last;
    View_SetDocumentRect(&v, c.left, 500, c.left + c.width, 900);
    EXPECT_EQ(v.pagesAcross, static_cast<std::uint32_t>(last - first + 1));
    // The document lies on sheets 0 .. pagesAcross - 1 once shifted.
    const std::int64_t start = std::int64_t{c.left} + v.centerOffsetX;
    EXPECT_GE(start, 0);
    EXPECT_LE(start + c.width, (std::int64_t{v.pagesAcross} - 1) * step + body);
    EXPECT_EQ(v.docWidth, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(v.docOriginX, c.left);
  }
}

TEST(ViewZoom, TheFittedZoomNeverEnlargesAndNeverGoesBelowTenPercent) {
  HDC memory = CreateCompatibleDC(nullptr);
  G32Device* dc = G32_AllocateDC(memory);
  const int dpi = GetDeviceCaps(memory, LOGPIXELSX);
  // An area of 10 x 7.5 inches: 24000 x 18000 units, less the margin of 960 on each axis.
  const RECT area{0, 0, dpi * 10, dpi * 15 / 2};
  const struct {
    std::uint32_t width, height;
    bool page_mode;
    std::uint16_t scale;
  } cases[] = {
      {23040, 17040, false, 10000}, {100, 100, false, 10000},    {46080, 17040, false, 5000},
      {23040, 34080, false, 5000},  {4000000, 100, false, 1000}, {20000, 17040 * 4, true, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ViewState v{};
    View_InitState(&v, 50, nullptr);
    v.extentWidth = c.width;
    v.extentHeight = c.height;
    v.pageMode = c.page_mode ? 1 : 0;
    v.paperHeight = c.height / 4;
    View_FitZoom(dc, &v, area);
    EXPECT_EQ(v.scale, c.scale);
  }
  G32_FreeDC(dc);
  DeleteDC(memory);
}

TEST(ViewUnits, InchesAndCentimetresConvertBothWays) {
  EXPECT_FLOAT_EQ(Unit_InchToCm(1.0f), 2.54f);
  EXPECT_FLOAT_EQ(Unit_CmToInch(2.54f), 1.0f);
  const Rect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), Point(100, 50));
  EXPECT_TRUE(Point().IsZero());
  Point p(3, 4);
  p.Set(0, 0);
  EXPECT_TRUE(p.IsZero());
}

}  // namespace
