#include "app/charts/hourglass/hourglass_view.h"

#include <algorithm>
#include <cstring>

#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/names/style_access.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/draw/page_background.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"

namespace {

// The gaps between boxes and rows, and the margin around the chart and each printed page.
constexpr std::int32_t kHvBoxGap = 240;
constexpr std::int32_t kHvPageMargin = 1200;
// A letter page less half-inch margins, while the view has no page geometry yet.
constexpr std::int32_t kHvPageWidth = 18000;
constexpr std::int32_t kHvPageHeight = 24000;
// What a chart shows when its settings name no items, and how wide a box grows before its text
// wraps when they name no width.
constexpr std::uint32_t kHvDefaultItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
constexpr std::int32_t kHvBoxWidth = 4800;
// The command-state bits this view clears at its start, word by word.
constexpr std::uint32_t kHvClearedBits[4] = {
    0x0100 | 0x0400, 0, 0x20 | 0x40 | 0x800 | 0x1000 | 0x2000 | 0x8000 | 0x10000 | 0x20000, 0x08};
// Third command word: the chart follows a direct line.
constexpr std::uint32_t kHvDirectLineBit = 1u << 29;
// The current box's rectangle the framework scrolls to.
constexpr RECT kHvCurrentBox{1200, 1200, 9600, 9600};
constexpr int kHvPerfect = 0;
constexpr int kHvCondensed = 1;
constexpr int kHvSquished = 2;
constexpr int kHvAutomatic = 0;
constexpr int kHvHorizontal = 1;
constexpr int kHvColumn = 2;
constexpr int kHvColumnToo = 3;

FamilyFile* hv_file(const HrgViewState* hv) {
  return hv->head.owner != nullptr ? hv->head.owner->file : nullptr;
}

StyleSet hv_set(const HrgViewState* hv) {
  if (hv->head.styleSet != 0) return hv->head.styleSet;
  FamilyFile* file = hv_file(hv);
  return file != nullptr ? Style_GetSet(file, hv->head.styleSetIndex) : 0;
}

std::uint32_t hv_get(const HrgViewState* hv, StyleKey key) {
  FamilyFile* file = hv_file(hv);
  const StyleSet set = hv_set(hv);
  return file != nullptr && set != 0 ? Style_GetValue(file, set, 0, 0, key) : 0;
}

// The settings the view changes by itself are written only where they differ, and never in a
// file that may not be written.
void hv_put(const HrgViewState* hv, StyleKey key, std::uint32_t value) {
  FamilyFile* file = hv_file(hv);
  const StyleSet set = hv_set(hv);
  if (file == nullptr || set == 0 || DB_IsReadOnly(file)) return;
  if (Style_GetValue(file, set, 0, 0, key) == value) return;
  Style_SetValue(file, set, 0, 0, key, value, 0);
}

bool hv_live(FamilyFile* file, std::uint32_t id) {
  return file != nullptr && id != 0 && Ind_IsLive(file, id);
}

bool hv_book_item(const HrgViewState* hv) { return hv->head.bookItem != 0; }

bool hv_book_refs(HrgViewState* hv) {
  const BookRefHooks& refs = Print_BookRefHooks();
  return refs.is_active != nullptr && refs.is_active(&hv->head);
}

// Items 157 and 160 hold generations including the root; the tree takes how far beyond it.
void hv_read_limits(HrgViewState* hv, Tree* t) {
  const auto beyond = [](std::uint32_t stored) {
    return stored == 0 ? 0 : std::int64_t(stored) - 1;
  };
  const std::int64_t up = beyond(hv_get(hv, kStyleKeyAncestors));
  const std::int64_t down = hv->vertical ? 0 : beyond(hv_get(hv, kStyleKeyDescendants));
  t->SetGenerationLimits(int(-std::min<std::int64_t>(up, kTreeMaxGenerationLimit)),
                         int(std::min<std::int64_t>(down, kTreeMaxGenerationLimit)));
}

// A measuring context on the screen, for the chart title outside a paint.
class HvMeasure {
 public:
  HvMeasure() {
    screen_ = GetDC(nullptr);
    device_ = G32_AllocateDC(screen_);
    View_SetMapMode(device_, 10000);
    DrawCtx_Begin(&ctx_, device_, device_, 1, nullptr, 0);
  }
  ~HvMeasure() {
    DrawCtx_End(&ctx_);
    G32_FreeDC(device_);
    ReleaseDC(nullptr, screen_);
  }
  HvMeasure(const HvMeasure&) = delete;
  HvMeasure& operator=(const HvMeasure&) = delete;
  DrawCtx* get() { return &ctx_; }

 private:
  HDC screen_ = nullptr;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
};

void hv_measure_title(HrgViewState* hv, std::int32_t* width, std::int32_t* height) {
  HvMeasure measure;
  SIZE size{0, 0};
  if (ChartTitle_Measure(&hv->head, measure.get(), &size) == 0) {
    *width = *height = 0;
    return;
  }
  *width = size.cx;
  *height = size.cy;
}

void hv_release(HrgViewState* hv) {
  if (hv->tree != nullptr) hv->tree->Release();
  hv->tree = nullptr;
  if (hv->renderer != nullptr) hv->renderer->Release();
  hv->renderer = nullptr;
  if (hv->source != nullptr) hv->source->Release();
  hv->source = nullptr;
}

// The progress box the rebuild opened is closed on every way out of it, a cancel and an error
// included.
class HvProgress {
 public:
  HvProgress(TreeRenderer* renderer, bool vertical) : renderer_(renderer) {
    if (vertical) {
      renderer_->BeginProgressVertical();
    } else {
      renderer_->BeginProgress();
    }
  }
  ~HvProgress() { renderer_->EndProgress(); }
  HvProgress(const HvProgress&) = delete;
  HvProgress& operator=(const HvProgress&) = delete;

 private:
  TreeRenderer* renderer_;
};

// Perfect ancestors past 11 generations either way make a chart too wide to use: OK keeps the
// perfect layout with 11, Cancel keeps the generations in the condensed layout.
void hv_generation_check(HrgViewState* hv, Tree* t) {
  if (t->ancStyle != kHvPerfect) return;
  if (t->ancGenLimit > -(kHrgViewPerfectLimit + 1) && t->dscGenLimit < kHrgViewPerfectLimit + 1) {
    return;
  }
  const int answer =
      MsgBox_StringId(hv->window, kHrgViewGenerationQuestion, MB_OKCANCEL | MB_ICONEXCLAMATION, 4);
  if (answer == IDOK) {
    if (t->ancGenLimit <= -(kHrgViewPerfectLimit + 1)) {
      t->ancGenLimit = -kHrgViewPerfectLimit;
      hv_put(hv, kStyleKeyAncestors, std::uint32_t(kHrgViewPerfectLimit + 1));
    }
    if (t->dscGenLimit >= kHrgViewPerfectLimit + 1) {
      t->dscGenLimit = kHrgViewPerfectLimit;
      hv_put(hv, kStyleKeyDescendants, std::uint32_t(kHrgViewPerfectLimit + 1));
    }
    return;
  }
  hv_put(hv, kStyleKeyLayout, kHvCondensed);
  t->ancStyle = kHvCondensed;
}

std::int32_t hv_page_width(const HrgViewState* hv) {
  return hv->head.bodyWidth != 0 ? std::int32_t(hv->head.bodyWidth) : kHvPageWidth;
}
std::int32_t hv_page_height(const HrgViewState* hv) {
  return hv->head.bodyHeight != 0 ? std::int32_t(hv->head.bodyHeight) : kHvPageHeight;
}

// One layout of the chart and the view's extent from it; false when it was cancelled.
bool hv_pass(HrgViewState* hv) {
  ViewState* v = &hv->head;
  Tree* t = hv->tree;
  t->fAncestors = t->fDescendants = 1;
  t->pageWidth = hv_page_width(hv);
  t->pageHeight = hv_page_height(hv);
  t->printPage[0] = t->pageWidth;
  t->printPage[1] = t->pageHeight;
  t->printPage[2] = std::int32_t(v->overlapX);
  t->printPage[3] = std::int32_t(v->overlapY);
  hv->renderer->SetTarget(nullptr, t->pageWidth, t->pageHeight, nullptr);
  std::int32_t x = 0, y = 0;
  SIZE size{1, 1};
  View_MeasureDocument(v, &x, &y, &size, 1);
  t->minWidth = size.cx;
  t->minHeight = size.cy;
  hv_measure_title(hv, &t->titleWidth, &t->titleHeight);
  t->minWidth = std::max(t->minWidth, t->titleWidth);
  t->Layout();
  if (!t->fCanceled) {
    hv_measure_title(hv, &hv->titleWidth, &hv->titleHeight);
    hv->titleShown = hv->titleHeight > 0 ? 1 : 0;
    if (hv->titleShown) t->chartHeight += hv->titleHeight + t->pageMargin;
  }
  hv->renderer->SetTarget(nullptr, 0, 0, nullptr);
  if (t->fCanceled) return false;
  const bool book = t->fPaged || hv_book_item(hv);
  v->centerAcross = v->centerDown = book ? 0 : std::uint32_t(t->fCenter);
  HWND window = hv->window;
  if (book) {
    v->pageMode = 1;
    v->overlapY = 0;
    if (window != nullptr) {
      View_SetExtentPages(window, std::uint32_t(t->pageWidth), std::uint32_t(t->GetNumPages()));
    }
  } else {
    v->pageMode = 0;
    if (window != nullptr) {
      View_SetExtent(window, std::uint32_t(std::max(t->chartWidth + t->pageMargin, 1)),
                     std::uint32_t(std::max(t->chartHeight + t->pageMargin, 1)));
    }
  }
  return true;
}

std::uint32_t hv_printed_pages(const HrgViewState* hv) {
  return std::max<std::uint32_t>(1, hv->head.pagesAcross) *
         std::max<std::uint32_t>(1, hv->head.pagesDown);
}

// The layout passes: one, or with the automatic descendant arrangement one column, then
// horizontal, and one column again when it prints on fewer pages.
void hv_layout(HrgViewState* hv) {
  Tree* t = hv->tree;
  const bool automatic = t->dscStyle == kHvAutomatic;
  HvProgress progress(hv->renderer, hv->vertical != 0);
  t->fNoXpgWarned = 0;
  if (!automatic) {
    hv->renderer->SetProgressRange(0, 100);
    if (!hv_pass(hv)) return;
  } else {
    t->dscStyle = kHvColumn;
    hv->renderer->SetProgressRange(0, 40);
    const bool done = hv_pass(hv);
    if (done) {
      const std::uint32_t column = hv_printed_pages(hv);
      t->dscStyle = kHvHorizontal;
      hv->renderer->SetProgressRange(40, 80);
      if (hv_pass(hv) && column < hv_printed_pages(hv)) {
        t->dscStyle = kHvColumn;
        hv->renderer->SetProgressRange(80, 100);
        hv_pass(hv);
      }
    }
    t->dscStyle = kHvAutomatic;
    if (t->fCanceled) return;
  }
  if (hv_book_refs(hv)) t->BuildIndex();
}

void hv_rebuild(HrgViewState* hv) {
  ViewState* v = &hv->head;
  HWND window = hv->window != nullptr ? hv->window : v->hwnd;
  hv->window = window;
  Tree* t = hv->tree;
  const std::uint32_t current = v->owner != nullptr ? v->owner->current_ind : 0;
  if (t != nullptr) {
    t->fVertical = hv->vertical;
    HrgView_ReadOptions(hv, current);
    v->cmdFlags[2] =
        t->fLineOnly == 0 ? v->cmdFlags[2] | kHvDirectLineBit : v->cmdFlags[2] & ~kHvDirectLineBit;
    if (v->offscreen == 0 && v->owner != nullptr && v->owner->vtool_bar != nullptr) {
      ViewCommandState state{};
      std::memcpy(state.words, v->cmdFlags, sizeof state.words);
      Tbar_UpdateFromState(v->owner->vtool_bar, &state);
    }
    v->pageMode = t->fPaged ? 1 : 0;
  }
  View_LoadItems(v, 0);
  if (v->items.count == 0) View_UseItemList(v, kHvDefaultItems, 3);
  if (v->items.maxBoxWidth <= 0) v->items.maxBoxWidth = kHvBoxWidth;
  if (window != nullptr) View_SetRedrawPending(window, true);
  if (t == nullptr) {
    if (window != nullptr) View_SetExtent(window, 10, 10);
  } else {
    hv_generation_check(hv, t);
    hv->root = current;
    if (!t->NewRoot(current)) {
      // Refused at the box limit (or short of memory): once more with four generations.
      hv_put(hv, kStyleKeyAncestors, kHrgViewRetryGenerations);
      if (!hv->vertical) hv_put(hv, kStyleKeyDescendants, kHrgViewRetryGenerations);
      const int beyond = int(kHrgViewRetryGenerations) - 1;
      t->SetGenerationLimits(-beyond, hv->vertical ? 0 : beyond);
      t->NewRoot(current);
    }
    hv_layout(hv);
  }
  if (window != nullptr) {
    SendMessage(window, kMsgViewLayout, 0, 0);
    View_SetRedrawPending(window, false);
    InvalidateRect(window, nullptr, TRUE);
  }
}

void hv_paint(HrgViewState* hv) {
  ViewState* v = &hv->head;
  Tree* t = hv->tree;
  if (t == nullptr || t->fCanceled || v->dc == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
  const RECT visible = v->pageRect.right > v->pageRect.left
                           ? v->pageRect
                           : RECT{0, 0, std::int32_t(v->docWidth), std::int32_t(v->docHeight)};
  hv->renderer->SetTarget(&ctx, t->pageWidth, t->pageHeight, &visible);
  const bool paged = v->pageMode != 0;
  const int page = paged ? int(v->page) - 1 : 0;
  if (page >= 0 && page < t->GetNumPages()) t->DrawPage(page);
  if (hv->titleShown && (!paged || page == 0)) {
    const bool book = t->fPaged || hv_book_item(hv);
    const std::int32_t y =
        book ? t->pageHeight - hv->titleHeight - t->pageMargin / 2
             : t->pageMargin + t->chartHeight - hv->titleHeight - t->pageMargin / 2;
    BoxFormat title{};
    ChartTitle_InitStyle(v, &title);
    title.width = hv->titleWidth;
    title.height = hv->titleHeight;
    BoxFmt_Init(&title);
    const POINT at{t->pageMargin, y};
    if (Rect_BoxIntersects(visible, title, at)) ChartTitle_Draw(v, &ctx, &title, at);
  }
  hv->renderer->SetTarget(nullptr, 0, 0, nullptr);
  DrawCtx_End(&ctx);
  v->statusCount = std::uint16_t(std::clamp(t->totalGenerations, 0, 0xFFFF));
  View_UpdateStatusBar(v, false, false);
}

void hv_hit_test(HrgViewState* hv, const ViewPoint& point) {
  Tree* t = hv->tree;
  if (t == nullptr) return;
  hv->renderer->SetTarget(nullptr, t->pageWidth, t->pageHeight, nullptr);
  const int page = hv->head.pageMode != 0 ? int(point.page) - 1 : 0;
  if (page >= 0 && page < t->GetNumPages()) {
    t->HitTest(page, point.x, point.y);
  } else {
    t->SetSelection(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  hv->renderer->SetTarget(nullptr, 0, 0, nullptr);
  if (hv->window != nullptr && hv->head.offscreen == 0) InvalidateRect(hv->window, nullptr, TRUE);
}

// A double click on a continuation box goes to the page it names, to the box there that leads
// back; a page that no longer exists (the chart was laid out again) selects nothing.
bool hv_jump(HrgViewState* hv) {
  Tree* t = hv->tree;
  if (t == nullptr || !t->IsSelectionContinuation()) return false;
  const int target = t->GetSelectionTargetPage();
  NodeRect out{0, 0, 0, 0};
  if (target < 1 || target > t->GetNumPages() || !t->GoToContinuedPage(&out)) {
    t->SetSelection(nullptr, nullptr, 0, 0, 0, 0, 0);
  } else if (hv->window != nullptr) {
    ViewLocation where{};
    where.rect = RECT{out.left, out.top, out.right, out.bottom};
    where.page = std::uint32_t(target);
    View_ScrollToRect(hv->window, &hv->head, &where);
  }
  if (hv->window != nullptr) InvalidateRect(hv->window, nullptr, TRUE);
  return true;
}

void hv_take_selection(HrgViewState* hv) {
  if (hv->tree == nullptr) return;
  View_SelectionToFrame(&hv->head, hv->tree->GetSelectedIndividual(nullptr));
}

void hv_mark_shown(HrgViewState* hv, unsigned field) {
  FamilyFile* file = hv_file(hv);
  if (file == nullptr || hv->tree == nullptr) return;
  if (field == IND_TEMP_1) Cache_ResetKind9(file, 0);
  hv->tree->MarkIndividuals(field);
}

// The engine's three objects are made with the window: without any one of them there is no
// chart to show, so the window is not made.
bool hv_on_create(HWND window, HrgViewState* hv) {
  hv->window = window;
  FamilyFile* file = hv_file(hv);
  hv->source = file != nullptr ? TreeSource_New(file) : nullptr;
  hv->renderer = hv->source != nullptr ? TreeRenderer_New(window, &hv->head) : nullptr;
  hv->tree = hv->renderer != nullptr
                 ? Tree_New(hv->source, hv->renderer, kHvBoxGap, kHvBoxGap, kHvPageMargin)
                 : nullptr;
  if (hv->tree == nullptr) {
    hv_release(hv);
    hv->window = nullptr;
    return false;
  }
  hv->tree->styleSet = hv_set(hv);
  HrgView_ReadOptions(hv, hv->head.owner != nullptr ? hv->head.owner->current_ind : 0);
  hv->head.pageMode = hv->tree->fPaged ? 1 : 0;
  return true;
}

HrgViewState* hv_of(ViewState* view) {
  if (view == nullptr || !View_IsState(view)) return nullptr;
  if (view->kind != kViewKindHourglassTree && view->kind != kViewKindVerticalAncestorTree) {
    return nullptr;
  }
  auto* hv = reinterpret_cast<HrgViewState*>(view);
  return hv->tag == kHrgViewTag ? hv : nullptr;
}

void hv_fill(ViewState* record, FrameDoc* owner, int kind) {
  auto* hv = reinterpret_cast<HrgViewState*>(record);
  hv->vertical = kind == kViewKindVerticalAncestorTree ? 1 : 0;
  HrgView_InitState(hv, owner);
}

HWND hv_create(ViewState* record, int, int) {
  return HrgView_Create(reinterpret_cast<HrgViewState*>(record));
}

// The two kinds share one record in the main window: a switch makes it the new kind's.
void hv_adopt(ViewState* record, int kind) {
  auto* hv = reinterpret_cast<HrgViewState*>(record);
  hv->vertical = kind == kViewKindVerticalAncestorTree ? 1 : 0;
  hv->head.styleSetIndex = hv->vertical ? kHrgViewSetVertical : kHrgViewSet;
}

}  // namespace

void HrgView_ReadOptions(HrgViewState* hv, std::uint32_t current) {
  Tree* t = hv->tree;
  if (t == nullptr) return;
  FamilyFile* file = hv_file(hv);
  const bool book_item = hv_book_item(hv);
  t->fPaged = hv_get(hv, kStyleKeyTreeType) == 1 || book_item ? 1 : 0;
  t->fOverlapBreaks = hv_get(hv, kStyleKeyOverlapPages) != 0 ? 1 : 0;
  t->fCenter = hv_get(hv, kStyleKeyCenter) != 0 && (t->fOverlapBreaks || t->fPaged) ? 1 : 0;
  t->fSameSize = hv_get(hv, kStyleKeyVariableSize) == 0 ? 1 : 0;
  // A stored style out of range leaves the tree's own.
  const std::uint32_t anc = hv_get(hv, kStyleKeyLayout);
  if (anc <= kHvSquished) t->ancStyle = int(anc);
  const std::uint32_t dsc = hv_get(hv, kStyleKeyDescArrangement);
  if (dsc <= kHvColumnToo) t->dscStyle = dsc >= kHvColumn ? kHvColumn : int(dsc);
  t->fGenLabels = hv_get(hv, kStyleKeyLabelRows) != 0 ? 1 : 0;
  t->fDuplicates = hv_get(hv, kStyleKeyDuplicates) != 0 ? 1 : 0;
  t->fEmptyBranches = hv_get(hv, kStyleKeyEmptyBranches) != 0 ? 1 : 0;
  t->fSiblingsPrimary = hv_get(hv, kStyleKeySiblings) != 0 ? 1 : 0;
  t->fSiblingsOthers = hv_get(hv, kStyleKeyOtherSiblings) != 0 ? 1 : 0;
  // The direct line is chosen for one root: a changed root, or a line end that is gone or no
  // longer an ancestor of the root, shows the whole tree again. An undo or redo keeps the
  // choice as the step left it.
  const std::uint32_t mode = file != nullptr ? DB_GetMode(file) : kModeClean;
  if (file != nullptr && mode != kModeUndone && mode != kModeRedone) {
    const std::uint32_t chosen_for = hv_get(hv, kStyleKeyIndA);
    const std::uint32_t end = hv_get(hv, kStyleKeyIndB);
    const bool line = hv_get(hv, kStyleKeyDirectLine) == 0;
    if (chosen_for != current ||
        (line && (!hv_live(file, end) || !PedWalk_Count(file, end, current)))) {
      hv_put(hv, kStyleKeyIndA, current);
      hv_put(hv, kStyleKeyIndB, current);
      hv_put(hv, kStyleKeyDirectLine, 1);
      hv_put(hv, kStyleKeyLineOthers, 0);
    }
  }
  const std::uint32_t end = hv_get(hv, kStyleKeyIndB);
  t->lineEnd = hv_live(file, end) ? end : 0;
  t->fLineOnly = hv_get(hv, kStyleKeyDirectLine) == 0 ? 1 : 0;
  t->lineSiblings = hv_get(hv, kStyleKeyLineOthers) != 0 ? 1 : 0;
  hv_read_limits(hv, t);
  if (t->fPaged) {
    t->fSameSize = 0;
    t->ancStyle = kHvSquished;
    t->dscStyle = kHvHorizontal;
    t->fEmptyBranches = 0;
  }
}

void HrgView_InitState(HrgViewState* record, FrameDoc* frame) {
  const std::int32_t vertical = record->vertical;
  const std::uint32_t offscreen = record->head.offscreen;
  std::memset(static_cast<void*>(record), 0, sizeof(HrgViewState));
  record->recordSize = sizeof(HrgViewState);
  record->tag = kHrgViewTag;
  record->frame = frame;
  record->vertical = vertical;
  View_InitState(&record->head,
                 std::uint16_t(vertical ? kViewKindVerticalAncestorTree : kViewKindHourglassTree),
                 frame);
  record->head.styleSetIndex = vertical ? kHrgViewSetVertical : kHrgViewSet;
  for (int i = 0; i < 4; ++i) record->head.cmdFlags[i] &= ~kHvClearedBits[i];
  record->head.offscreen = offscreen;
}

HrgViewState* HrgView_Record(HWND window) { return hv_of(View_GetState(window)); }

HWND HrgView_Create(HrgViewState* record) {
  record->window = nullptr;
  HWND window = View_CreateWindow(&record->head, HrgView_WndProc);
  if (window == nullptr || record->tree == nullptr) return nullptr;
  View_PostToolbarId(&record->head, record->vertical ? kHrgViewToolbarVertical : kHrgViewToolbar);
  return window;
}

LRESULT HrgView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    // The record comes with the creation: the common procedure joins it to the window.
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
    HrgViewState* hv =
        create != nullptr ? hv_of(static_cast<ViewState*>(create->lpCreateParams)) : nullptr;
    if (hv == nullptr || !hv_on_create(window, hv)) return -1;
    if (View_SafeDispatch(window, message, wparam, lparam) == -1) {
      hv_release(hv);
      hv->window = nullptr;
      return -1;
    }
    return 0;
  }
  HrgViewState* hv = HrgView_Record(window);
  if (hv != nullptr) {
    switch (message) {
      case WM_DESTROY: {
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        hv->window = nullptr;
        hv_release(hv);
        return result;
      }
      case WM_LBUTTONDBLCLK:
        if (hv_jump(hv)) return 0;
        break;
      case kMsgViewRebuild:
        hv_rebuild(hv);
        return 0;
      case kMsgViewSuspend:
        hv_take_selection(hv);
        break;
      case kMsgViewDrawBody:
        hv_paint(hv);
        return 0;
      case kMsgViewCurrentBox: {
        auto* location = reinterpret_cast<ViewLocation*>(lparam);
        if (location != nullptr) location->rect = kHvCurrentBox;
        return 1;
      }
      case kMsgViewMouseDown: {
        const auto* point = reinterpret_cast<const ViewPoint*>(lparam);
        if (point != nullptr) hv_hit_test(hv, *point);
        return 0;
      }
      case kMsgViewHasObject:
        return hv->tree != nullptr ? LRESULT(hv->tree->GetSelectedText()) : 0;
      case kMsgViewSelectedInd:
        return hv->tree != nullptr ? LRESULT(hv->tree->GetSelectedIndividual(nullptr)) : 0;
      case kMsgViewMarkShown:
        hv_mark_shown(hv, unsigned(wparam));
        return 0;
      case kMsgViewReleaseContents:
        if (hv->tree != nullptr) hv->tree->Clear();
        return 0;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

bool HrgView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(HrgViewState);
  routines.fill = hv_fill;
  routines.create = hv_create;
  routines.adopt = hv_adopt;
  bool ok = View_RegisterKind(kViewKindHourglassTree, routines);
  return View_RegisterKind(kViewKindVerticalAncestorTree, routines) && ok;
}

void HrgView_Unregister() {
  View_UnregisterKind(kViewKindHourglassTree);
  View_UnregisterKind(kViewKindVerticalAncestorTree);
}

static_assert(sizeof(HrgViewState) <= kViewRecordBytes,
              "books build the view off screen in a record buffer");
