/*
 * Runs the window of the fan and all-in-one tree charts, from settings to painted page. A rebuild
 * message leads to tv_rebuild, which builds chart, layout and shape through tv_build_once, lets
 * the fit step change the settings and builds again until a fan is accepted, then places it on the
 * document. Painting, clicks and selection queries work on what that build left in the
 * TreeViewState record, which begins with the framework's ViewState. tv_release frees those
 * objects and picks the chart's deletion by the record's kind, so it must run before the kind
 * changes.
 */
#include "app/charts/view/tree_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "app/charts/allinone/allinone_chart.h"
#include "app/charts/allinone/allinone_layout.h"
#include "app/charts/fans/fan_charts.h"
#include "app/charts/fans/fan_draw.h"
#include "app/charts/fans/fan_fit.h"
#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/fan_shape.h"
#include "app/charts/view/tree_boxes.h"
#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/page_background.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/wait_box.h"

namespace {

// A letter page less half-inch margins, while the view has no page geometry yet.
constexpr std::int32_t kTvPageWidth = 18000;
// Lengths run at 2400 to the inch: 7.5 inches across make 18000 and 10 inches down make 24000.
constexpr std::int32_t kTvPageHeight = 24000;
// A fifth of an inch, used both inside titleHeight and as extra space between the title, the chart
// and the page's top blocks.
constexpr std::int32_t kTvTitleGap = 480;
// The widest a box grows before its text wraps, when the settings name no width: two inches.
constexpr std::int32_t kTvBoxWidth = 4800;
constexpr std::int32_t kTvTitleLeft = 960;
// What a chart shows when its settings name no items: name, birth and death.
constexpr std::uint32_t kTvDefaultItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
// The fit sequence ends by itself (it gives up after the generations); these only bound a
// sequence whose settings the file refuses to take.
constexpr int kTvMostLayouts = 400;
constexpr int kTvMostRebuilds = 4;
// Key 0xF800: a float, the least paint margin in inches over 1.5.
constexpr StyleKey kTvKeyMargin = 0xf800;
constexpr double kTvTurn = 6.283185307179586;
// The silent error of a confirmed Cancel in the progress box.
constexpr ErrorCode kTvCancelled = 101;

// Set while the window paints itself: the selected box is shown inverted on the screen only.
bool g_painting = false;

// The all-in-one tree's progress range (the first half of the box's bar), closed however the
// build ends.
class TvProgress {
 public:
  // Each Open needs a Close before the next one, because open_ remembers a single range; a second
  // Open in a row would leave one WaitBox_Begin without its end.
  void Open() {
    WaitBox_Begin();
    WaitBox_SetLabel(int(kTreeViewProgressLabel));
    WaitBox_SetRange(0, 50);
    open_ = true;
  }
  // Closing twice does no harm, so the build can close early and leave the destructor to cover the
  // other ways out.
  void Close() {
    if (open_) WaitBox_End();
    open_ = false;
  }
  ~TvProgress() { Close(); }

 private:
  bool open_ = false;
};

bool tv_is_fan(int kind) {
  return kind == kViewKindFanAncestorChart || kind == kViewKindFanDescendantChart ||
         kind == kViewKindFanHourglassChart;
}

bool tv_is_kind(int kind) { return tv_is_fan(kind) || kind == kViewKindAllInOneTree; }

FamilyFile* tv_file(const TreeViewState* tv) {
  return tv->document != nullptr ? tv->document->file : nullptr;
}

// The result is null while the chart has no window, as when it is built off screen, so callers
// test it before they send messages or set the extent.
HWND tv_window(const TreeViewState* tv) {
  return tv->window != nullptr ? tv->window : tv->head.hwnd;
}

std::uint32_t tv_get(const TreeViewState* tv, StyleKey key) {
  FamilyFile* file = tv_file(tv);
  return file != nullptr && tv->head.styleSet != 0
             ? Style_GetValue(file, tv->head.styleSet, 0, 0, key)
             : 0;
}

// Settings the view itself changes are written only where they differ and never in a read-only
// file.
void tv_put(TreeViewState* tv, StyleKey key, std::uint32_t value) {
  FamilyFile* file = tv_file(tv);
  if (file == nullptr || tv->head.styleSet == 0 || DB_IsReadOnly(file)) return;
  if (Style_GetValue(file, tv->head.styleSet, 0, 0, key) == value) return;
  Style_SetValue(file, tv->head.styleSet, 0, 0, key, value, 0);
}

// Valid numbers run from 1 to one below the limit: with a limit of 100, person 99 is the last one
// accepted. Selections are checked here again because a person may have been deleted since the
// click.
bool tv_usable(FamilyFile* file, std::uint32_t id) {
  return file != nullptr && id != 0 && id < Ind_Limit(file) &&
         Ind_GetFlag(file, id, IND_DELETED) == 0;
}

// Frees what a build made and can be called at any time, since each pointer is cleared. The shape
// and layouts go first because they were built on the chart and the boxes. The fan layout is only
// forgotten, not deleted, because it was obtained from the chart. The selection is cleared as
// well: node numbers mean nothing in the next layout.
void tv_release(TreeViewState* tv) {
  delete tv->shape;
  tv->shape = nullptr;
  delete tv->aioLayout;
  tv->aioLayout = nullptr;
  delete tv->fanBoxes;
  tv->fanBoxes = nullptr;
  delete tv->aioBoxes;
  tv->aioBoxes = nullptr;
  if (tv->chart != nullptr) {
    // The kind decides how the chart is freed, so it must still be the kind the chart was created
    // with.
    if (tv->kind == kViewKindAllInOneTree) {
      auto* chart = static_cast<AllInOneChart*>(tv->chart);
      AllInOneChart_Delete(&chart);
    } else {
      delete tv->chart;
    }
  }
  tv->chart = nullptr;
  tv->head.kindObject = nullptr;
  tv->fanLayout = nullptr;
  tv->hitNode = 0;
  tv->hitIndividual = 0;
}

std::int32_t tv_page_width(const TreeViewState* tv) {
  return tv->head.bodyWidth != 0 ? std::int32_t(tv->head.bodyWidth) : kTvPageWidth;
}
std::int32_t tv_page_height(const TreeViewState* tv) {
  return tv->head.bodyHeight != 0 ? std::int32_t(tv->head.bodyHeight) : kTvPageHeight;
}

// The generations a chart of two generation counts is built with (a fan hourglass reads a 0 its
// file stored before the set had a default as that default).
std::uint32_t tv_generations(const TreeViewState* tv, StyleKey key) {
  const std::uint32_t stored = tv_get(tv, key);
  return tv->kind == kViewKindFanHourglassChart ? Style_FanHourglassGenerations(stored) : stored;
}

// A chart the size gate refused is built again with fewer generations, changed as the fit steps
// change theirs: in the user's step while that is undoable, else in a step of the chart's own.
void tv_lower_generations(TreeViewState* tv) {
  // A count above this limit is cut straight down to it; a count at or below the limit drops by
  // one, as from 3 to 2. That keeps the number of rebuilds small when the setting is very large.
  const std::uint32_t most = kTreeViewRefusedGenerations;
  Fan_BeginChartChanges(tv_file(tv));
  if (tv->kind == kViewKindFanAncestorChart || tv->kind == kViewKindFanDescendantChart) {
    const std::uint32_t now = tv_get(tv, kStyleKeyGenerations);
    // tv_at_fewest has already ruled out counts of 0 and 1 for these two kinds, so the unsigned
    // subtraction cannot wrap.
    tv_put(tv, kStyleKeyGenerations, now > most ? most : std::max<std::uint32_t>(1, now - 1));
    return;
  }
  for (StyleKey key : {kStyleKeyAncestors, kStyleKeyDescendants}) {
    const std::uint32_t now = tv_generations(tv, key);
    if (tv->kind == kViewKindFanHourglassChart) {
      tv_put(tv, key, now > most ? most : std::max<std::uint32_t>(1, now - 1));
    } else if (now > most) {
      // In the all-in-one tree a count of 0 or 1 is left alone, so one direction can stay put
      // while the other is still being lowered.
      tv_put(tv, key, most);
    } else if (now >= 2) {
      tv_put(tv, key, now - 1);
    }
  }
  // The option to show everything is dropped at the first refusal, together with the first cut in
  // generations.
  if (tv->kind == kViewKindAllInOneTree) tv_put(tv, kStyleKeyShowAll, 0);
}

// True when nothing more can be taken away after a refusal.
bool tv_at_fewest(const TreeViewState* tv) {
  // The tests mirror tv_lower_generations: what can still be lowered there must count as not yet
  // at the fewest here, or the build would stop too early.
  if (tv->kind == kViewKindFanAncestorChart || tv->kind == kViewKindFanDescendantChart) {
    return tv_get(tv, kStyleKeyGenerations) <= 1;
  }
  return tv_generations(tv, kStyleKeyAncestors) <= 1 &&
         tv_generations(tv, kStyleKeyDescendants) <= 1 && tv_get(tv, kStyleKeyShowAll) == 0;
}

// The caller owns the new chart. Any kind that is not a fan gives an all-in-one chart, which
// tv_release frees through its own delete routine.
FanChartBase* tv_new_chart(TreeViewState* tv, FamilyFile* file) {
  switch (tv->kind) {
    case kViewKindFanAncestorChart:
      return new AncFanChart(file);
    case kViewKindFanDescendantChart:
      return new DescFanChart(file);
    case kViewKindFanHourglassChart:
      return new HrgFanChart(file);
    default:
      return new AllInOneChart(file);
  }
}

// The hourglass fan in one of its arrangements: the ancestor half ends at `up`, the descendant
// half at `down`.
HrgFanShape* tv_hourglass(TreeViewState* tv, double up, double down) {
  auto* shape = new HrgFanShape(0.0, up, tv->fanLayout->AncestorGenerations(), 0.0, down,
                                tv->fanLayout->DescendantGenerations(), kFanRingGap, kFanItemGap);
  // The fan layout and the fan boxes must exist before this call. The finished shape belongs to
  // the caller, who stores it in the record or deletes it.
  shape->Build(tv_file(tv), tv->head.styleSet, tv->fanLayout, tv->fanBoxes, 0);
  return shape;
}

// A single fan reports through its built flag whether building succeeded; an hourglass has no such
// check here and counts as built once it exists.
bool tv_shape_built(const TreeViewState* tv) {
  if (tv->shape == nullptr) return false;
  if (auto* single = dynamic_cast<ChartShape*>(tv->shape)) return single->built != 0;
  return true;
}

RECT tv_shape_bounds(TreeViewState* tv) {
  if (auto* single = dynamic_cast<ChartShape*>(tv->shape)) return single->GetBounds();
  if (auto* pair = dynamic_cast<HrgFanShape*>(tv->shape)) return pair->GetBounds();
  return RECT{0, 0, 0, 0};
}

// The shape of a fan, built on the fan layout with the view's boxes.
void tv_make_shape(TreeViewState* tv, double sweep) {
  FamilyFile* file = tv_file(tv);
  const StyleSet set = tv->head.styleSet;
  // The boxes keep a pointer to the chart, which is why tv_release deletes them before the chart.
  tv->fanBoxes = new TreeChartBoxes(&tv->head, tv->chart, tv->kind == kViewKindFanAncestorChart);
  if (tv->kind == kViewKindFanHourglassChart) {
    // Half of a half turn, so a quarter circle of about 1.57 radians; 3 * half is three quarters
    // of a circle. The first arrangement uses two quarters, the second two half circles.
    const double half = Fan_Pi / 2;
    const std::uint32_t arrangement = tv_get(tv, kStyleKeyFanShape);
    if (arrangement == 0) {
      tv->shape = tv_hourglass(tv, half, half);
    } else if (arrangement == 1) {
      tv->shape = tv_hourglass(tv, Fan_Pi, Fan_Pi);
    } else {
      // The arrangement with the smaller area; on equal areas the second.
      HrgFanShape* first = tv_hourglass(tv, 3 * half, half);
      // Only the bounds of the trial shape are kept. Building an arrangement again later is cheap
      // on text, since the fan boxes remember each composed node.
      const RECT a = first->GetBounds();
      delete first;
      HrgFanShape* second = tv_hourglass(tv, half, 3 * half);
      const RECT b = second->GetBounds();
      // The helper answers whether its second argument has the smaller area. With a at 100 and b
      // at 120 the answer is true, and the first arrangement is built again; at 100 each it is
      // false and the second stays.
      if (TreeView_AreaSmaller(b, a)) {
        delete second;
        tv->shape = tv_hourglass(tv, 3 * half, half);
      } else {
        tv->shape = second;
      }
    }
    // The rings are read from the shape that is finally kept, because an arrangement tried before
    // it may have been deleted.
    tv->fanBoxes->TakeRings(tv->shape);
    return;
  }
  ChartShape* shape = nullptr;
  const int generations = tv->fanLayout->Generations();
  if (tv->kind == kViewKindFanAncestorChart) {
    shape = new AncFanShape(0.0, sweep, generations, kFanRingGap, kFanItemGap);
    shape->Build(file, set, tv->fanLayout, tv->fanBoxes, 0);
  } else {
    shape = new DescFanShape(0.0, sweep, generations, kFanRingGap, kFanItemGap);
    shape->Build(file, set, tv->fanLayout, tv->fanBoxes, kFanBuildDescendant);
  }
  tv->shape = shape;
  tv->fanBoxes->TakeRings(shape);
}

// The widest box arc of a fan: (t - s) R, or 2.2 R past a half turn.
double tv_widest_box(ChartShape* shape) {
  double widest = 0;
  for (int ring = 1; ring < shape->RingCount(); ++ring) {
    const FanRing& r = shape->Ring(ring);
    // The gap to the next ring does not belong to the box: an inner radius of 1000, a width of 500
    // and a gap of 100 give an outer radius of 1400.
    const double outer = r.innerRadius + r.width - shape->ringGap;
    for (int s = 1; s <= shape->SectorCount(ring); ++s) {
      const double size = shape->Sector(ring, s).size;
      // At that radius a sector of 0.5 radians counts as 700. One of 4 radians counts as 2.2 *
      // 1400 = 3080 instead of 5600, because past a half turn a sector's extent is bounded by the
      // circle and not by its arc.
      widest = std::max(widest, size > Fan_Pi ? 2.2 * outer : size * outer);
    }
  }
  return widest;
}

double tv_widest_box(ShapeBase* shape) {
  if (auto* single = dynamic_cast<ChartShape*>(shape)) return tv_widest_box(single);
  if (auto* pair = dynamic_cast<HrgFanShape*>(shape)) {
    return std::max(tv_widest_box(&pair->Ancestors()), tv_widest_box(&pair->Descendants()));
  }
  return 0;
}

// titleHeight includes one gap besides the measured text, and tv_paint takes that gap off again
// before drawing. When there is no title, both sizes stay 0 and the flag stays clear, which is
// what the height and placing code test.
void tv_measure_title(TreeViewState* tv) {
  tv->titleWidth = tv->titleHeight = 0;
  tv->flags &= std::uint16_t(~kTreeViewHasTitle);
  TreeMeasureCtx ctx(&tv->head);
  SIZE size{};
  if (ChartTitle_Measure(&tv->head, ctx.get(), &size) == 0) return;
  tv->titleWidth = size.cx;
  tv->titleHeight = size.cy + kTvTitleGap;
  tv->flags |= kTreeViewHasTitle;
}

// The height of the chart with the title and the page's top blocks.
std::int32_t tv_full_height(const TreeViewState* tv, std::int32_t chart_height) {
  // A chart 10000 high with a title of 600 needs 10000 + (600 + 480) + 480 = 11560: one gap comes
  // with titleHeight and a second one is added here. Top blocks add their height and one more gap.
  std::int32_t height = chart_height + tv->titleHeight + tv->chartTop;
  if (tv->titleHeight >= 1) height += kTvTitleGap;
  if (tv->chartTop >= 1) height += kTvTitleGap;
  return height;
}

// An empty chart keeps the page's width but only a height of 1, so the window still has a valid
// extent.
void tv_empty(TreeViewState* tv) {
  tv_release(tv);
  HWND window = tv_window(tv);
  if (window != nullptr) View_SetExtent(window, std::uint32_t(kTvPageWidth), 1);
}

// Builds the chart (again with fewer generations while the size gate refuses it) and, for a fan,
// its shape. False when the build was cancelled.
bool tv_build_once(TreeViewState* tv) {
  FamilyFile* file = tv_file(tv);
  HWND window = tv_window(tv);
  const StyleSet set = tv->head.styleSet;
  const bool all_in_one = tv->kind == kViewKindAllInOneTree;
  TvProgress progress;
  // An error while the chart is built or laid out leaves nothing behind; a cancelled progress
  // box ends the rebuild quietly, any other error goes on.
  const auto failed = [&](ErrorCode code) {
    // The progress range is closed and the record emptied before the error is passed on, so
    // whoever catches it finds no half-built chart.
    progress.Close();
    tv_release(tv);
    if (code != kTvCancelled) ErrorLongJmp(code);
    ErrorClear();
    return false;
  };
  // Every attempt starts from an empty record and reads the items again, because a refusal or a
  // fit step may have changed the settings in between.
  for (int attempt = 0; attempt < kTvMostLayouts; ++attempt) {
    tv_release(tv);
    View_LoadItems(&tv->head, 0);
    // The count is taken before the default items stand in, so the fit step can tell items the
    // settings hold from items it cannot remove.
    tv->storedItems = tv->head.items.count;
    if (tv->head.items.count == 0) View_UseItemList(&tv->head, kTvDefaultItems, 3);
    if (tv->head.items.maxBoxWidth <= 0) tv->head.items.maxBoxWidth = kTvBoxWidth;
    tv->chart = tv_new_chart(tv, file);
    if (all_in_one) {
      tv->chart->ShowProgress();
      progress.Open();
    }
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (all_in_one) {
        AllInOneChart_Build(static_cast<AllInOneChart*>(tv->chart), window, tv->root, set);
      } else {
        FanChart_Build(tv->chart, window, tv->root, set);
        // The layout is fetched inside the error frame, directly after the build it depends on.
        tv->fanLayout = FanChart_Layout(tv->chart);
      }
    });
    if (code != 0) return failed(code);
    if (tv->chart->Refused() && !tv_at_fewest(tv)) {
      tv_lower_generations(tv);
      // The range has to be closed here, since the next attempt opens a new one.
      progress.Close();
      continue;
    }
    break;
  }
  if (all_in_one) {
    auto* chart = static_cast<AllInOneChart*>(tv->chart);
    tv->aioBoxes = new TreeAioBoxes(&tv->head);
    AioSettings settings = AllInOneLayout_ReadSettings(file, set);
    // The person the tree was built for is the one the layout treats as current.
    settings.currentIndividual = tv->root;
    Margins lines{};
    ChartBox_DefaultMargins(&tv->head, &lines);
    settings.lineWidth = std::max(1, lines.width);
    settings.lineColor = COLORREF(lines.color);
    settings.highlightColor = tv_get(tv, kStyleKeyHighlightColor);
    tv->aioLayout = new AllInOneLayout(chart, tv->aioBoxes, settings);
    ErrorFrame frame;
    // Laying out measures every box and can fail or be cancelled like the build, so it runs under
    // its own error frame while the progress box is still open.
    const ErrorCode code = frame.Run([&] { tv->aioLayout->Layout(); });
    if (code != 0) return failed(code);
    progress.Close();
    tv->aioBoxes->EndMeasuring();
    // The line style sheet's pair check asks the built chart whether two people are joined.
    tv->head.kindObject = chart;
    return true;
  }
  // A fan without nodes is no failure: it returns without a shape, and tv_rebuild then accepts it
  // as it is.
  if (tv->fanLayout == nullptr || tv->fanLayout->NodeCount() < 1) return true;
  // The shape is read at every layout: a fit step may have turned the fan into a half circle.
  tv_make_shape(tv, FanShape_Sweep(file, set));
  // The shape has now asked for its box sizes, so the measuring context can go; the cached sizes
  // and lines remain for painting.
  tv->fanBoxes->EndMeasuring();
  return true;
}

// Lays the all-in-one tree out on its document: centred across the measured page decorations.
void tv_place_all_in_one(TreeViewState* tv) {
  HWND window = tv_window(tv);
  // Trees are numbered from 1, so a TreeCount of 1 means there is none. The status count then
  // shows 0 generations.
  ChartTree* first = tv->chart->TreeCount() > 1 ? tv->chart->Tree(1) : nullptr;
  tv->head.statusCount =
      std::uint16_t(first != nullptr ? std::max(0, ChartTree_GenerationCount(first)) : 0);
  if (window != nullptr) View_SetRedrawPending(window, false);
  RECT r{0, 0, 0, 0};
  tv->aioLayout->Bounds(&r);
  const std::int32_t width = std::max(r.right - r.left, tv->titleWidth);
  const std::int32_t height = tv_full_height(tv, r.bottom - r.top);
  std::int32_t x = 0, y = 0;
  SIZE size{width, height};
  View_MeasureDocument(&tv->head, &x, &y, &size, 1);
  // Spare width is split evenly: a document 20000 wide with a chart of 12000 gives an origin of
  // 4000. A document no wider than the chart starts at 0.
  const std::int32_t origin_x = size.cx > width ? (size.cx - width) / 2 : 0;
  tv->aioLayout->SetOrigin(origin_x, tv->chartTop);
  // The layout's own coordinates need not start at 0, so the offset takes its left and top off.
  // With r.left at -500 and an origin of 4000 everything moves right by 4500.
  tv->aioLayout->Offset(origin_x - r.left, tv->chartTop - r.top);
  tv->bounds = RECT{origin_x, tv->chartTop, origin_x + (r.right - r.left),
                    tv->chartTop + (r.bottom - r.top)};
  if (window != nullptr) {
    View_SetExtent(window, std::uint32_t(std::max<std::int32_t>(size.cx, width)),
                   std::uint32_t(std::max<std::int32_t>(size.cy, height)));
  }
}

// The fit step of the fan just built: kFitLayOutAgain, kFitStop or kFitAccept.
int tv_fit_step(TreeViewState* tv, FitAttempt* attempt, std::int32_t width, std::int32_t height) {
  FanFitView fit;
  fit.file = tv_file(tv);
  fit.set = tv->head.styleSet;
  const std::int32_t pw = tv_page_width(tv), ph = tv_page_height(tv);
  // Rounded up to whole pages: with a page of 18000, a width of 18000 needs one page and 18001
  // needs two.
  fit.pagesAcross = std::max(1, (width + pw - 1) / pw);
  fit.pagesDown = std::max(1, (height + ph - 1) / ph);
  fit.owner = tv_window(tv);
  // Only items the settings hold can be removed; the chart's own default items cannot, and a
  // removal the settings did not take ends the removals.
  fit.itemCount = int(tv->storedItems);
  // Step 7 is the item removal. If the stored count has not dropped since the last pass at this
  // step, the file did not take the removal, and an item count of 1 makes the step give up. With 5
  // items remembered, 4 now means progress and 5 means none.
  if (attempt->Step() == 7 && tv->storedItems >= tv->itemsAtRemoval) fit.itemCount = 1;
  // Outside step 7 the largest 16-bit value is kept, so the first removal is not mistaken for a
  // repeated one.
  tv->itemsAtRemoval = attempt->Step() == 7 ? tv->storedItems : 0xFFFF;
  fit.fitToPage = (tv->flags & kTreeViewFitToPage) != 0 ? 1 : 0;
  // A read-only file keeps its settings, so nothing can be made smaller: a fan that needs more
  // than its one page is laid out at its own size over the pages it needs.
  if (fit.file == nullptr || DB_IsReadOnly(fit.file)) {
    // kFitStop makes tv_rebuild leave the one-page mode and lay the fan out at its own size. A fan
    // that fits its page, or is not bound to one, is accepted here at once.
    return fit.fitToPage == 0 || fit.pagesAcross * fit.pagesDown == 1 ? kFitAccept : kFitStop;
  }
  if (auto* pair = dynamic_cast<HrgFanShape*>(tv->shape)) {
    return Fan_HrgFitStep(pair, &fit, attempt);
  }
  return Fan_FitStep(static_cast<ChartShape*>(tv->shape), &fit, attempt);
}

// Places an accepted fan on its document and keeps its centre in the record.
void tv_place_fan(TreeViewState* tv, std::int32_t width, std::int32_t height) {
  HWND window = tv_window(tv);
  const RECT& b = tv->bounds;
  // The same gaps that tv_full_height added, needed below to find the height left for the fan
  // itself.
  const std::int32_t extra =
      (tv->titleHeight >= 1 ? kTvTitleGap : 0) + (tv->chartTop >= 1 ? kTvTitleGap : 0);
  if ((tv->flags & kTreeViewFitToPage) != 0) {
    const std::int32_t pw = tv_page_width(tv), ph = tv_page_height(tv);
    // One page: the document is as wide and as tall as the page's body.
    if (window != nullptr) View_SetExtent(window, std::uint32_t(pw), std::uint32_t(ph));
    // The bounds are measured from the fan's centre, so b.left is usually negative. A page of
    // 18000, a width of 12000 and a left edge at -6000 put the centre at 3000 + 6000 = 9000.
    tv->centreX = double((pw - width) / 2 - b.left);
    tv->centreY = double(tv->chartTop + (tv->chartTop >= 1 ? 240 : 0) + (ph - height) / 2 - b.top);
    return;
  }
  if (window != nullptr) View_SetExtent(window, std::uint32_t(width), std::uint32_t(height));
  // The document may be larger than the requested extent, so the fan is centred in whichever is
  // bigger.
  const std::int32_t doc_w = std::max<std::int32_t>(std::int32_t(tv->head.docWidth), width);
  const std::int32_t doc_h = std::max<std::int32_t>(std::int32_t(tv->head.docHeight), height);
  // Here the fan's own width is centred, even where a wider title set the document's width. In a
  // document of 20000, bounds from -6000 to 6000 put the centre at 4000 + 6000 = 10000.
  tv->centreX = double((doc_w - (b.right - b.left)) / 2 - b.left);
  tv->centreY = double(tv->chartTop - b.top +
                       (doc_h - (b.bottom - b.top) - tv->chartTop - tv->titleHeight - extra) / 2);
}

void tv_add_book_refs(TreeViewState* tv);

// Builds and places the chart for the document's current person. The outer loop chooses between
// one page and the fan's own size, and the inner loop repeats the build as long as the fit step
// asks for it. The all-in-one tree skips all fitting and returns after its first build.
void tv_rebuild(TreeViewState* tv) {
  ViewState* v = &tv->head;
  HWND window = tv_window(tv);
  FamilyFile* file = tv_file(tv);
  tv->widestBox = 0;
  tv->root = v->owner != nullptr ? v->owner->current_ind : 0;
  // Without a usable person the old chart is dropped, so the window does not go on showing someone
  // who was deleted.
  if (!tv_usable(file, tv->root)) {
    tv->root = 0;
    tv_empty(tv);
    if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
    return;
  }
  const WaitCursorScope busy;
  // The title is measured once, before the loops, because each fit decision needs its width and
  // height.
  tv_measure_title(tv);
  tv->chartLeft = 0;
  tv->chartTop = 0;
  // Set when a fan too big for its page cannot be stored as a custom-sized one.
  bool own_size = false;
  for (int rebuild = 0; rebuild < kTvMostRebuilds; ++rebuild) {
    const bool book = tv_get(tv, kStyleKeyBookItem) != 0;
    // A book item has to be one page whatever the tree type says. Otherwise own_size overrides a
    // stored tree type of 0, which a read-only file cannot change.
    const bool one_page = book || (!own_size && tv_get(tv, kStyleKeyTreeType) == 0);
    // The flags are worked out again in each round, since the previous round may have changed the
    // tree type.
    tv->flags =
        std::uint16_t((tv->flags & ~(kTreeViewFitToPage | kTreeViewFlipText | kTreeViewOtherRoot)) |
                      (one_page ? kTreeViewFitToPage : 0) |
                      (tv_get(tv, kStyleKeyFanFlipText) != 0 ? kTreeViewFlipText : 0));
    if ((tv->kind == kViewKindFanDescendantChart || tv->kind == kViewKindFanHourglassChart) &&
        tv_get(tv, kStyleKeyDirectLine) == 0) {
      tv->flags |= kTreeViewOtherRoot;
    }
    // The pending state set here is cleared on each way out: after a cancel, when the all-in-one
    // tree is placed, and after the fit loop.
    if (window != nullptr) View_SetRedrawPending(window, true);
    FitAttempt attempt;
    int answer = kFitStop;
    for (int layout = 0; layout < kTvMostLayouts; ++layout) {
      // After a cancel the build has already released its objects; tv_empty also resets the
      // extent.
      if (!tv_build_once(tv)) {
        if (window != nullptr) View_SetRedrawPending(window, false);
        tv_empty(tv);
        return;
      }
      if (tv->kind == kViewKindAllInOneTree) {
        tv_place_all_in_one(tv);
        if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
        return;
      }
      // With no built shape there is nothing to fit, so the loop ends as if the fan had been
      // accepted.
      if (!tv_shape_built(tv)) {
        answer = kFitAccept;
        break;
      }
      v->statusCount = std::uint16_t(tv->fanLayout->Generations());
      tv->bounds = tv_shape_bounds(tv);
      std::int32_t width = tv->bounds.right - tv->bounds.left;
      // A title wider than the fan sets the width that has to fit on the page.
      if (width < tv->titleWidth) width = tv->titleWidth;
      answer =
          tv_fit_step(tv, &attempt, width, tv_full_height(tv, tv->bounds.bottom - tv->bounds.top));
      if (answer != kFitLayOutAgain) break;
    }
    if (window != nullptr) View_SetRedrawPending(window, false);
    if (answer == kFitAccept) break;
    // A book page cannot grow to more pages, so a fan that does not fit leaves it empty. The chart
    // is released before the references are added, which is why none are recorded.
    if (book) {
      tv_empty(tv);
      tv_add_book_refs(tv);  // an empty page shows nobody
      if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
      return;
    }
    // A fan that does not fit on one page is shown at its own size.
    tv_put(tv, kStyleKeyTreeType, 1);
    // A file that keeps its settings shows it at its own size all the same.
    if (tv_get(tv, kStyleKeyTreeType) == 0) {
      if (own_size) break;
      own_size = true;
    }
  }
  if (tv->shape != nullptr) {
    tv->widestBox = tv_widest_box(tv->shape);
    std::int32_t width = std::max(tv->bounds.right - tv->bounds.left, tv->titleWidth);
    const std::int32_t height = tv_full_height(tv, tv->bounds.bottom - tv->bounds.top);
    // A fan at its own size first asks for the measured document size and is placed in the larger
    // of the two; a fitted fan uses the page body alone.
    if ((tv->flags & kTreeViewFitToPage) == 0) {
      std::int32_t x = 0, y = 0;
      SIZE size{width, height};
      View_MeasureDocument(v, &x, &y, &size, 1);
      width = std::max<std::int32_t>(width, size.cx);
      tv_place_fan(tv, width, std::max<std::int32_t>(height, size.cy));
    } else {
      tv_place_fan(tv, width, height);
    }
    // The references are collected from the final layout, after the last fit step has settled
    // which people are shown.
    tv_add_book_refs(tv);
  }
  if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
}

FanDrawSettings tv_draw_settings(TreeViewState* tv, const DrawCtx& ctx) {
  FanDrawSettings s;
  Margins lines{};
  ChartBox_DefaultMargins(&tv->head, &lines);
  s.lineColor = COLORREF(lines.color);
  s.lineWidth = std::max(1, lines.width);
  s.highlightColor = tv_get(tv, kStyleKeyHighlightColor);
  s.color = ctx.color != 0;
  s.flipText = (tv->flags & kTreeViewFlipText) != 0;
  s.currentNode = tv->hitNode;
  // The selected box is marked only while the window handles WM_PAINT, so printing and off-screen
  // drawing show no selection.
  s.showCurrent = g_painting && tv->hitNode != 0;
  s.centre = POINT{std::int32_t(tv->centreX), std::int32_t(tv->centreY)};
  return s;
}

void tv_paint(TreeViewState* tv) {
  ViewState* v = &tv->head;
  // A cancelled or empty build leaves no layout or shape, and then nothing is drawn, not even the
  // title.
  if (tv->kind == kViewKindAllInOneTree ? tv->aioLayout == nullptr : !tv_shape_built(tv)) return;
  if (v->dc == nullptr) return;
  DrawCtx ctx{};
  // Text is measured on the printer device when there is one, although the drawing goes to the
  // view's own device, so lines break as they did when the chart was laid out.
  DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
  // An empty page rectangle means no page was chosen, and the whole document is treated as
  // visible.
  const RECT visible = v->pageRect.right > v->pageRect.left
                           ? v->pageRect
                           : RECT{0, 0, std::int32_t(v->docWidth), std::int32_t(v->docHeight)};
  if (tv->kind == kViewKindAllInOneTree) {
    tv->aioLayout->Draw(&ctx, visible);
    if (g_painting && tv->aioLayout->SelectedNode() != nullptr) {
      const RECT r = tv->aioLayout->SelectionRect();
      if (r.right > r.left) G32_InvertRect(v->dc, &r);
    }
  } else {
    FanDrawSettings s = tv_draw_settings(tv, ctx);
    const auto margin = std::int32_t(TreeView_PaintMargin(tv));
    // The fan is drawn in coordinates around its centre, so the visible area is shifted there and
    // widened by the margin on each side. A left edge of 0, a centre at 9000 and a margin of 3600
    // give -12600.
    s.paint = RECT{visible.left - s.centre.x - margin, visible.top - s.centre.y - margin,
                   visible.right - s.centre.x + margin, visible.bottom - s.centre.y + margin};
    if (auto* pair = dynamic_cast<HrgFanShape*>(tv->shape)) {
      Fan_DrawHourglass(pair, ctx.dc, tv->fanBoxes, s);
    } else {
      Fan_Draw(static_cast<ChartShape*>(tv->shape), ctx.dc, tv->fanBoxes, s, true);
    }
  }
  if ((tv->flags & kTreeViewHasTitle) != 0) {
    BoxFormat title{};
    ChartTitle_InitStyle(v, &title);
    title.width = tv->titleWidth;
    // The gap that tv_measure_title added is taken off, so the box is as high as its text.
    title.height = tv->titleHeight - kTvTitleGap;
    BoxFmt_Init(&title);
    // The title stands at the foot of the document: with a height of 24000 and a titleHeight of
    // 1080 it starts at 22440, and its text of 600 ends at 23040.
    std::int32_t y = std::int32_t(v->docHeight) - kTvTitleGap - tv->titleHeight;
    if (tv->kind != kViewKindAllInOneTree && (tv->flags & kTreeViewFitToPage) != 0) {
      // A fitted fan was placed by the page's body, so its title is placed by the same height.
      y = tv_page_height(tv) - kTvTitleGap - tv->titleHeight;
    }
    const POINT at{kTvTitleLeft, y};
    if (Rect_BoxIntersects(visible, title, at)) ChartTitle_Draw(v, &ctx, &title, at);
  }
  DrawCtx_End(&ctx);
}

// The polar point of a document point around the fan's centre.
void tv_polar(const TreeViewState* tv, std::int32_t x, std::int32_t y, double* angle,
              double* radius) {
  const double dx = x - tv->centreX;
  const double dy = y - tv->centreY;
  // Document y runs downward and is negated, so angles grow counterclockwise from the right.
  // Straight above the centre gives 1.57; straight below gives -1.57, which the next line turns
  // into 4.71 so that the result is not negative.
  double a = std::atan2(-dy, dx);
  if (a < 0) a += kTvTurn;
  *angle = a;
  *radius = std::sqrt(dx * dx + dy * dy);
}

// The document rectangle around a sector (start, end, inner, outer) of the fan.
RECT tv_sector_rect(const TreeViewState* tv, const double sector[4]) {
  double end = sector[1];
  // A sector that crosses angle 0 ends at a smaller number than it starts: from 6.0 to 0.5 the end
  // becomes about 6.78.
  if (end < sector[0]) end += kTvTurn;
  double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
  constexpr int kSteps = 32;
  for (int i = 0; i <= kSteps; ++i) {
    // Thirty-three angles on both the inner and the outer arc are sampled, because a curved sector
    // can reach beyond its four corners.
    const double a = sector[0] + (end - sector[0]) * i / kSteps;
    for (double r : {sector[2], sector[3]}) {
      const double px = r * std::cos(a), py = -r * std::sin(a);
      left = std::min(left, px);
      right = std::max(right, px);
      top = std::min(top, py);
      bottom = std::max(bottom, py);
    }
  }
  // Edges are rounded outward, with one unit more at the right and bottom, where a RECT's edge is
  // exclusive.
  return RECT{std::int32_t(std::floor(left + tv->centreX)),
              std::int32_t(std::floor(top + tv->centreY)),
              std::int32_t(std::ceil(right + tv->centreX)) + 1,
              std::int32_t(std::ceil(bottom + tv->centreY)) + 1};
}

void tv_invalidate(TreeViewState* tv) {
  HWND window = tv_window(tv);
  if (window != nullptr && tv->head.offscreen == 0) InvalidateRect(window, nullptr, TRUE);
}

// The node and the person are stored separately, so the pair is checked against the current layout
// before it is used.
bool tv_fan_selection_valid(TreeViewState* tv) {
  FamilyFile* file = tv_file(tv);
  if (tv->hitNode == 0 || tv->fanLayout == nullptr) return false;
  const auto id = std::uint32_t(tv->hitIndividual);
  return tv_usable(file, id) && tv->fanLayout->IsNodeOf(tv->hitNode, id);
}

// A selected element that stands for no person, or for one deleted since, counts as no selection.
ChartElem* tv_aio_selection(TreeViewState* tv) {
  if (tv->aioLayout == nullptr) return nullptr;
  ChartElem* node = tv->aioLayout->SelectedNode();
  if (node == nullptr || node->individual <= 0) return nullptr;
  return tv_usable(tv_file(tv), std::uint32_t(node->individual)) ? node : nullptr;
}

// Makes the selected person, with the marriage of that box, the document's current one. Without a
// valid selection the document is left as it was and is not marked changed.
void tv_take_selection(TreeViewState* tv) {
  FrameDoc* doc = tv->document;
  if (doc == nullptr) return;
  if (tv->kind == kViewKindAllInOneTree) {
    ChartElem* node = tv_aio_selection(tv);
    if (node == nullptr) return;
    doc->current_ind = std::uint32_t(node->individual);
    doc->current_mrg = std::uint32_t(std::max(0, node->family));
  } else {
    if (!tv_fan_selection_valid(tv)) return;
    doc->current_ind = std::uint32_t(tv->hitIndividual);
    doc->current_mrg = tv->fanLayout->Family(tv->hitNode);
  }
  doc->changed = true;
}

void tv_mark(FamilyFile* file, std::uint32_t id, unsigned field) {
  if (tv_usable(file, id)) Ind_SetFlag(file, id, field, 1);
}

// The individuals a fan shows: the record of every fan layout node and, for the ancestor fan
// where its options show them, the other children of that person's preferred parents (visited
// with sibling true).
template <typename Visit>
void tv_each_fan_person(TreeViewState* tv, FamilyFile* file, Visit visit) {
  FanLayout* layout = tv->fanLayout;
  if (layout == nullptr) return;
  for (int n = 1; n <= layout->NodeCount(); ++n) {
    const std::uint32_t person = layout->Record(n);
    visit(person, false);
    // The first node follows one option and all the others follow the second, so siblings can be
    // visited for the root alone or for its ancestors alone.
    if (tv->kind == kViewKindFanAncestorChart && person != 0 &&
        (n == 1 ? layout->OptionA() : layout->OptionB()) != 0) {
      const std::uint32_t parents = Ind_GetPreferredParents(file, person);
      if (parents == 0) continue;
      const std::uint32_t count = Mrg_GetChildCount(file, parents);
      // The indexes run from 0 through count, and the person is not filtered out here. A visitor
      // must therefore accept repeated and unusable numbers; both visitors in use check them with
      // tv_usable.
      for (std::uint32_t i = 0; i <= count; ++i) visit(Mrg_GetChild(file, parents, i), true);
    }
  }
}

void tv_mark_shown(TreeViewState* tv, unsigned field) {
  FamilyFile* file = tv_file(tv);
  if (file == nullptr) return;
  // The cached data is reset before the first mark is set, so it does not outlive the flags' old
  // state.
  if (field == IND_TEMP_1) Cache_ResetKind9(file, 0);
  if (tv->kind == kViewKindAllInOneTree) {
    if (tv->chart == nullptr) return;
    // Trees that are not visible and connector elements are passed over, so a person is marked
    // only where a box stands for them.
    for (std::uint32_t t = 1; t < tv->chart->TreeCount(); ++t) {
      ChartTree* tree = tv->chart->Tree(t);
      if (tree == nullptr || !tree->visible) continue;
      for (ChartRow* row = ChartTree_FirstRow(tree); row != nullptr; row = row->below) {
        for (ChartElem* n = row->first; n != nullptr; n = n->next) {
          if (n->kind != kNodeConnector && n->individual > 0) {
            tv_mark(file, std::uint32_t(n->individual), field);
          }
        }
      }
    }
    return;
  }
  tv_each_fan_person(tv, file, [&](std::uint32_t person, bool) { tv_mark(file, person, field); });
}

// A fan rendered as a book item tells the book's index whom its one page shows: the siblings
// first, one at a time, then the people of the fan's boxes.
void tv_add_book_refs(TreeViewState* tv) {
  const BookRefHooks& refs = Print_BookRefHooks();
  ViewState* v = &tv->head;
  FamilyFile* file = tv_file(tv);
  // Outside a book the hooks are missing or inactive and the whole step is skipped.
  if (file == nullptr || refs.is_active == nullptr || refs.add == nullptr || !refs.is_active(v))
    return;
  if (refs.begin_item != nullptr) refs.begin_item(v);
  std::vector<std::uint32_t> boxes;
  tv_each_fan_person(tv, file, [&](std::uint32_t person, bool sibling) {
    if (!tv_usable(file, person)) return;
    if (sibling) {
      refs.add(v, 1, &person, 1);
    } else {
      boxes.push_back(person);
    }
  });
  // The people of the boxes go in as one group, after the siblings that were added singly during
  // the walk.
  if (!boxes.empty()) refs.add(v, 1, boxes.data(), std::uint32_t(boxes.size()));
  if (refs.end_item != nullptr) refs.end_item(v);
}

LRESULT tv_location(TreeViewState* tv, ViewLocation* location, bool selection) {
  if (location == nullptr) return 0;
  // The chart reports everything as lying on page 1. A return of 0 tells the caller that the
  // rectangle was not filled in.
  location->page = 1;
  if (selection) {
    if (tv->kind == kViewKindAllInOneTree) {
      if (tv->aioLayout == nullptr || tv->aioLayout->SelectedNode() == nullptr) return 0;
      location->rect = tv->aioLayout->SelectionRect();
      return 1;
    }
    if (!tv_fan_selection_valid(tv)) return 0;
    location->rect = tv_sector_rect(tv, tv->hitSector);
    return 1;
  }
  if (location->mode > 1) return 0;
  location->rect = RECT{0, 0, std::int32_t(tv->head.docWidth), std::int32_t(tv->head.docHeight)};
  return 1;
}

void tv_init_menu(TreeViewState* tv, HMENU popup) {
  if (tv->kind != kViewKindFanDescendantChart || (tv->flags & kTreeViewOtherRoot) == 0) return;
  // GetMenuState answers -1 when the popup has no such command, so the other menus of the window
  // are left untouched.
  if (popup != nullptr &&
      GetMenuState(popup, kTreeViewGenerationsCommand, MF_BYCOMMAND) != UINT(-1)) {
    EnableMenuItem(popup, kTreeViewGenerationsCommand, MF_BYCOMMAND | MF_GRAYED);
  }
}

bool tv_on_create(HWND window, TreeViewState* tv) {
  tv->window = window;
  tv->flags |= kTreeViewCreated;
  if (tv->kind == kViewKindAllInOneTree) tv->flags |= kTreeViewAllInOne;
  tv->widestBox = 0;
  if (tv_get(tv, kStyleKeyTreeType) == 0 && tv->kind != kViewKindAllInOneTree) {
    tv->flags |= kTreeViewFitToPage;
  }
  return true;
}

void tv_fill_record(ViewState* record, FrameDoc* owner, int kind) {
  TreeView_InitState(reinterpret_cast<TreeViewState*>(record), owner, kind);
}

HWND tv_create(ViewState* record, int kind, int) {
  return TreeView_Create(reinterpret_cast<TreeViewState*>(record), kind);
}

// A switch between the kinds of one family keeps the record: it becomes the new kind's.
void tv_adopt(ViewState* record, int kind) {
  auto* tv = reinterpret_cast<TreeViewState*>(record);
  // The release comes first because it needs the old kind to free the chart properly.
  tv_release(tv);
  tv->kind = std::uint16_t(kind);
}

}  // namespace

// Despite the name's order, the result is true when b has the smaller area, and equal areas give
// false. The products are taken in double because 60000 * 60000 is already more than a 32-bit
// integer holds.
bool TreeView_AreaSmaller(const RECT& a, const RECT& b) {
  const double area_a = double(a.right - a.left) * double(a.bottom - a.top);
  const double area_b = double(b.right - b.left) * double(b.bottom - b.top);
  return area_b < area_a;
}

double TreeView_PaintMargin(TreeViewState* tv) {
  const std::uint32_t bits = tv_get(tv, kTvKeyMargin);
  // The setting stores the bits of a float in an integer, so they are copied and not converted. A
  // stored 0.5 gives 0.5 * 2400 * 1.5 = 1800; NaN, infinity, negative values and values from 100
  // up count as 0. The widest box is the least margin in every case.
  float inches = 0;
  std::memcpy(&inches, &bits, sizeof inches);
  double margin = std::isfinite(inches) && inches > 0 && inches < 100 ? inches * 2400.0 * 1.5 : 0;
  return std::max(margin, tv->widestBox);
}

void TreeView_InitState(TreeViewState* record, FrameDoc* document, int kind) {
  // The off-screen mark is set by whoever supplies the record and has to survive the clearing.
  // Everything else is overwritten without being freed, so the record must not hold a built chart.
  const std::uint32_t offscreen = record->head.offscreen;
  std::memset(static_cast<void*>(record), 0, sizeof(TreeViewState));
  record->recordSize = sizeof(TreeViewState);
  record->tag = kTreeViewTag;
  record->document = document;
  record->kind = std::uint16_t(kind);
  View_InitState(&record->head, std::uint16_t(kind), document);
  record->head.offscreen = offscreen;
}

// The kind is checked before the cast, because other views have smaller or different records, and
// the tag then confirms that this one was initialised here.
TreeViewState* TreeView_RecordOf(ViewState* view) {
  if (view == nullptr || !View_IsState(view) || !tv_is_kind(view->kind)) return nullptr;
  auto* tv = reinterpret_cast<TreeViewState*>(view);
  return tv->tag == kTreeViewTag ? tv : nullptr;
}

TreeViewState* TreeView_Record(HWND window) { return TreeView_RecordOf(View_GetState(window)); }

void TreeView_Rebuild(TreeViewState* tv) {
  // The framework may have changed kind or owner in the head, so the record's copies are renewed
  // before each build.
  tv->kind = tv->head.kind;
  tv->document = tv->head.owner;
  tv_rebuild(tv);
}

// Takes a point in document units and repaints only when the selection really changes. In the
// all-in-one tree a different field within the same box counts as a change too.
void TreeView_OnClick(TreeViewState* tv, std::int32_t x, std::int32_t y) {
  if (tv->kind == kViewKindAllInOneTree) {
    if (tv->aioLayout == nullptr) return;
    const ChartElem* before = tv->aioLayout->SelectedNode();
    const std::uint32_t field = tv->aioLayout->SelectedField();
    tv->aioLayout->Select(x, y);
    if (before != tv->aioLayout->SelectedNode() || field != tv->aioLayout->SelectedField()) {
      tv_invalidate(tv);
    }
    return;
  }
  if (!tv_shape_built(tv)) return;
  double angle = 0, radius = 0;
  tv_polar(tv, x, y, &angle, &radius);
  double* sector = tv->hitSector;
  int node = 0;
  if (auto* pair = dynamic_cast<HrgFanShape*>(tv->shape)) {
    unsigned bits = 0;
    node = pair->HitTest(angle, radius, sector, &bits);
    // An hourglass also reports which part was hit; the old bits are removed first so that they do
    // not mix with those of the previous click.
    tv->flags = std::uint16_t((tv->flags & ~(kFanHitDescendants | kFanHitCentre)) | bits);
  } else {
    node = tv->shape->HitTest(angle, radius, sector);
  }
  if (node == tv->hitNode) return;
  tv->hitNode = node;
  // The person is stored beside the node so that tv_fan_selection_valid can later check that the
  // two still belong together.
  tv->hitIndividual = node != 0 ? std::int32_t(tv->fanLayout->Record(node)) : 0;
  if (node == 0) tv->hitIndividual = 0;
  tv_invalidate(tv);
}

std::uint32_t TreeView_SelectedIndividual(TreeViewState* tv) {
  if (tv->kind == kViewKindAllInOneTree) {
    ChartElem* node = tv_aio_selection(tv);
    return node != nullptr ? std::uint32_t(node->individual) : 0;
  }
  return tv_fan_selection_valid(tv) ? std::uint32_t(tv->hitIndividual) : 0;
}

LRESULT TreeView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TreeViewState* tv = TreeView_Record(window);
  if (tv != nullptr) {
    switch (message) {
      case WM_CREATE:
        // Windows abandons the creation of a window when WM_CREATE returns -1.
        if (!tv_on_create(window, tv)) return -1;
        return View_SafeDispatch(window, message, wparam, lparam);
      case WM_DESTROY: {
        // The framework handles the message first, while the chart still exists; only then are the
        // window handle cleared and the chart freed.
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        tv->window = nullptr;
        tv_release(tv);
        return result;
      }
      case WM_INITMENUPOPUP: {
        // The framework sets up the menu first, or it could enable the command again after it was
        // greyed.
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        tv_init_menu(tv, reinterpret_cast<HMENU>(wparam));
        return result;
      }
      case kMsgViewRebuild:
      case kMsgViewIndChanged:
        TreeView_Rebuild(tv);
        return 0;
      case kMsgViewSuspend:
        // The selection is handed to the document here, and the message then goes on to the
        // framework.
        tv_take_selection(tv);
        break;
      case kMsgViewDrawBody:
        tv_paint(tv);
        return 0;
      case WM_PAINT: {
        // The flag is raised for the length of the dispatch, so body drawing requested within it
        // shows the selection and drawing requested at other times does not.
        g_painting = true;
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        g_painting = false;
        return result;
      }
      case kMsgViewCurrentBox:
        return tv_location(tv, reinterpret_cast<ViewLocation*>(lparam), false);
      case kMsgViewSelectedRect:
        return tv_location(tv, reinterpret_cast<ViewLocation*>(lparam), true);
      case kMsgViewMouseDown: {
        const auto* p = reinterpret_cast<const ViewPoint*>(lparam);
        if (p != nullptr) TreeView_OnClick(tv, p->x, p->y);
        return 0;
      }
      case kMsgViewHasObject:
        return tv->kind == kViewKindAllInOneTree && tv->aioLayout != nullptr
                   ? LRESULT(tv->aioLayout->SelectedField())
                   : 0;
      case kMsgViewSelectedInd:
        return LRESULT(TreeView_SelectedIndividual(tv));
      case kMsgViewMarkShown:
        tv_mark_shown(tv, unsigned(wparam));
        return 0;
      case kMsgViewReleaseContents:
        tv_release(tv);
        return 0;
      default:
        break;
    }
  }
  // Messages without a record, such as those that arrive before one is attached, come here as
  // well.
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND TreeView_Create(TreeViewState* record, int kind) {
  // The record keeps the settings the framework read into its head; only the kind is this
  // window's.
  record->kind = std::uint16_t(kind);
  // A record that was not filled by TreeView_InitState may still lack its document, so the head's
  // owner is used.
  if (record->document == nullptr) record->document = record->head.owner;
  record->window = nullptr;
  HWND window = View_CreateWindow(&record->head, TreeView_WndProc);
  const int toolbar = kind == kViewKindFanAncestorChart     ? kTreeViewToolbarAncestorFan
                      : kind == kViewKindFanDescendantChart ? kTreeViewToolbarDescendantFan
                      : kind == kViewKindFanHourglassChart  ? kTreeViewToolbarHourglassFan
                                                            : kTreeViewToolbarAllInOne;
  View_PostToolbarId(&record->head, toolbar);
  // tv_on_create stores the handle in the record while the window is being created, and that
  // handle is preferred to the returned one.
  return record->window != nullptr ? record->window : window;
}

bool TreeView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(TreeViewState);
  routines.fill = tv_fill_record;
  routines.create = tv_create;
  routines.adopt = tv_adopt;
  bool ok = true;
  for (int kind : {kViewKindFanAncestorChart, kViewKindFanDescendantChart,
                   kViewKindFanHourglassChart, kViewKindAllInOneTree}) {
    // The call stands before "&& ok", so the remaining kinds are registered even after one has
    // failed.
    ok = View_RegisterKind(kind, routines) && ok;
  }
  TreeView_RegisterDialogs();
  return ok;
}

void TreeView_Unregister() {
  for (int kind : {kViewKindFanAncestorChart, kViewKindFanDescendantChart,
                   kViewKindFanHourglassChart, kViewKindAllInOneTree}) {
    View_UnregisterKind(kind);
  }
}
// A record larger than the buffer would write past its end, so a field added to TreeViewState can
// stop the build here.
static_assert(sizeof(TreeViewState) <= kViewRecordBytes,
              "books build the view off screen in a record buffer");
