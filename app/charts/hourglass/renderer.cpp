#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr std::int32_t kRendererDefaultBoxWidth = 4800;
// The ancestor tree's kind: a caption measured under it takes the ancestors' wording.
constexpr std::uint16_t kRendererAncestorKind = 3;
constexpr int kIndexFirstCapacity = 32;

}  // namespace

// A context that measures as the boxes are laid out, for measuring outside a drawing pass.
struct TreeMeasureContext {
  TreeMeasureContext() {
    screen = GetDC(nullptr);
    device = G32_AllocateDC(screen);
    View_SetMapMode(device, 10000);
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  }
  ~TreeMeasureContext() {
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
    ReleaseDC(nullptr, screen);
  }
  TreeMeasureContext(const TreeMeasureContext&) = delete;
  TreeMeasureContext& operator=(const TreeMeasureContext&) = delete;
  HDC screen;
  G32Device* device;
  DrawCtx ctx{};
};

namespace {

FamilyFile* renderer_file(ViewState* view) {
  return view != nullptr && view->owner != nullptr ? view->owner->file : nullptr;
}

std::uint32_t renderer_setting(ViewState* view, StyleKey key) {
  FamilyFile* file = renderer_file(view);
  return file != nullptr ? Style_GetValue(file, view->styleSet, 0, 0, key) : 0;
}

// The preferred parents' family whose children a siblings box lists, 0 for none.
std::uint32_t renderer_siblings_family(ViewState* view, std::uint32_t individual, int fSiblings) {
  if (!fSiblings || individual == 0) return 0;
  FamilyFile* file = renderer_file(view);
  return file != nullptr ? Ind_GetPreferredParents(file, individual) : 0;
}

// Outline, fill and shadow of a box: by generation when the view colours so, else the box
// style's own (by sex in the chart kinds; the third triple for continuation boxes and labels).
void renderer_colors(ViewState* view, BoxFormat* f, int generation, bool other_triple) {
  if (renderer_setting(view, kStyleKeyColorByGeneration) != 0) {
    const COLORREF coded = Color_ByIndex(std::uint32_t(std::abs(generation)) + 1);
    BoxFmt_SetColors(f, coded, RGB(255, 255, 255), coded);
  } else if (other_triple) {
    const ViewBoxStyle& style = View_BoxStyleFor(view, kSexUnknown);
    BoxFmt_SetColors(f, style.line, style.fill, style.shadow);
  }
}

// Lays a person box out into the work line set: as a family box with the siblings when asked
// and the individual has a family, else alone (marriage 0) or with the marriage; fixed keeps the
// format's size, otherwise the format takes the size the text needs.
BoxLineSet* renderer_compose(ViewState* view, DrawCtx* ctx, BoxFormat* f, std::uint32_t individual,
                             std::uint32_t dup, std::uint32_t marriage, int fSiblings, bool fixed) {
  BoxLineSet* lines = BoxText_GetWork();
  const std::uint32_t family = renderer_siblings_family(view, individual, fSiblings);
  if (family != 0) {
    ChartBox_MeasureFamily(view, ctx, f, family, individual, dup, ChartBoxLook{});
    return lines;
  }
  ChartBoxArgs a;
  a.view = view;
  a.ctx = ctx;
  a.individual = individual;
  a.marriage = marriage;
  a.chartNumber = dup;
  a.format = f;
  a.lines = lines;
  a.fixed = fixed;
  a.recordGiven = true;
  if (fixed) {
    ChartBox_Compose(a);
  } else {
    ChartBox_Measure(a, false);
  }
  return lines;
}

int progress_filter(ErrorCode* code, int*, std::intptr_t) {
  return *code == kErrHrgCancel || *code == kErrCancelled ? 0 : 1;
}

// The view's kind for the scope: a row label of ancestors is measured and drawn as the ancestor
// tree's.
class KindForRow {
 public:
  KindForRow(ViewState* view, int generation) : view_(view), kind_(view->kind) {
    if (generation < 0) view_->kind = kRendererAncestorKind;
  }
  ~KindForRow() { view_->kind = kind_; }
  KindForRow(const KindForRow&) = delete;
  KindForRow& operator=(const KindForRow&) = delete;

 private:
  ViewState* view_;
  std::uint16_t kind_;
};

}  // namespace

TreeRendererFields::TreeRendererFields(HWND w, ViewState* v) : window(w), view(v) {}

TreeRenderer::TreeRenderer(HWND w, ViewState* v) : TreeRendererFields(w, v) {}

TreeRenderer::~TreeRenderer() {
  delete measure_;
  Hrg_Free(_pindex);
}

DrawCtx* TreeRenderer::MeasureCtx() {
  if (measure_ == nullptr) measure_ = new TreeMeasureContext();
  return &measure_->ctx;
}

void TreeRenderer::operator delete(void* block) { Hrg_Free(block); }

void* TreeRenderer_Allocate() { return Hrg_Alloc(sizeof(TreeRenderer)); }

TreeRenderer* TreeRenderer_Construct(void* renderer, HWND window, ViewState* view) {
  return new (renderer) TreeRenderer(window, view);
}

TreeRenderer* TreeRenderer_New(HWND window, ViewState* view) {
  void* memory = TreeRenderer_Allocate();
  if (memory == nullptr) {
    Hrg_Trace("eNew", kHrgFileRenderer);
    return nullptr;
  }
  return TreeRenderer_Construct(memory, window, view);
}

void TreeRenderer::Release() { delete this; }

void TreeRenderer::GetPageSize(std::int32_t* width, std::int32_t* height) {
  *width = pageWidth;
  *height = pageHeight;
}

void TreeRenderer::SetTarget(DrawCtx* target, std::int32_t width, std::int32_t height,
                             const RECT* rect) {
  dc = target;
  measured_.clear();
  if (width != 0) pageWidth = width;
  if (height != 0) pageHeight = height;
  if (rect != nullptr) {
    clip = *rect;
    fClip = 1;
  } else {
    fClip = 0;
  }
}

std::uint32_t TreeRenderer::ContinuationPage(std::int32_t reference) {
  return std::uint32_t(reference > 0 ? reference + 1 : 1 - reference);
}

void TreeRenderer::MeasureBox(int fContinuation, std::int32_t individualOrPage, std::uint32_t dup,
                              std::uint32_t marriage, std::int32_t* width, std::int32_t* height,
                              int fSiblings, int fRoot) {
  (void)fRoot;
  const MeasureKey key{individualOrPage, dup, marriage, std::uint8_t(fContinuation != 0),
                       std::uint8_t(fSiblings != 0)};
  if (const auto found = measured_.find(key); found != measured_.end()) {
    *width = found->second.cx;
    *height = found->second.cy;
    return;
  }
  DrawCtx* ctx = dc != nullptr ? dc : MeasureCtx();
  SIZE size{0, 0};
  if (fContinuation) {
    ChartFootnote_Measure(view, ctx, &size, kStringHrgContinuation,
                          ContinuationPage(individualOrPage), 0, 1);
  } else if (individualOrPage > 0) {
    const auto individual = std::uint32_t(individualOrPage);
    BoxFormat f{};
    ChartBox_InitStyle(view, &f, individual);
    f.width = view->items.maxBoxWidth > 0 ? view->items.maxBoxWidth : kRendererDefaultBoxWidth;
    f.height = 0;
    BoxFmt_Init(&f);
    renderer_compose(view, ctx, &f, individual, dup, marriage, fSiblings, false);
    size = SIZE{f.width, f.height};
  }
  *width = std::max<std::int32_t>(size.cx, kHrgMinBox);
  *height = std::max<std::int32_t>(size.cy, kHrgMinBox);
  measured_.emplace(key, SIZE{*width, *height});
}

void TreeRenderer::MeasureContinuation(int fContinuation, std::int32_t individualOrPage,
                                       std::uint32_t dup, std::uint32_t marriage,
                                       std::int32_t* width, std::int32_t* height) {
  MeasureBox(fContinuation, individualOrPage, dup, marriage, width, height, 0, 0);
}

void* TreeRenderer::HitTestBox(int* item, std::int32_t x, std::int32_t y, std::uint32_t individual,
                               std::uint32_t dup, std::uint32_t marriage, std::int32_t boxX,
                               std::int32_t boxY, std::int32_t boxWidth, std::int32_t boxHeight,
                               RECT* itemRect, int fSiblings, int fRoot) {
  (void)fRoot;
  *item = 0;
  if (itemRect != nullptr) *itemRect = RECT{0, 0, 0, 0};
  if (individual == 0 || x < boxX || x >= boxX + boxWidth || y < boxY || y >= boxY + boxHeight) {
    return nullptr;
  }
  DrawCtx* ctx = dc != nullptr ? dc : MeasureCtx();
  BoxFormat f{};
  ChartBox_InitStyle(view, &f, individual);
  f.width = boxWidth;
  f.height = boxHeight;
  BoxFmt_Init(&f);
  BoxLineSet* lines = renderer_compose(view, ctx, &f, individual, dup, marriage, fSiblings, true);
  // The text lines of the centre column stand one below the other from the text's top.
  std::int32_t top = boxY + f.text_y;
  for (int i = 0; i < lines->count; ++i) {
    BoxLine& line = lines->lines[i];
    if (line.column != 0) continue;
    const std::int32_t h = line.height + line.space_above + line.thickness + line.space_below;
    if (line.text != nullptr && y >= top && y < top + h) {
      *item = line.item;
      if (itemRect != nullptr) {
        *itemRect = RECT{boxX + f.text_x, top, boxX + f.text_x + line.width, top + h};
      }
      return &line;
    }
    top += h;
  }
  return nullptr;
}

void TreeRenderer::DrawBox(int fContinuation, int fPageCopy, std::int32_t individualOrPage,
                           std::uint32_t dup, std::uint32_t marriage, int generation, int fSelected,
                           int fSingleParents, int highlightedItem, int fSiblings, int fRoot,
                           std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height) {
  (void)fRoot;
  if (dc == nullptr) return;
  const RECT box{x, y, x + width, y + height};
  if (fClip && (box.right <= clip.left || box.left >= clip.right || box.bottom <= clip.top ||
                box.top >= clip.bottom)) {
    return;
  }
  const bool mark_non_natural = renderer_setting(view, kStyleKeyNonNatural) != 0;
  const POINT origin{x, y};
  if (fContinuation) {
    BoxFormat f{};
    ChartFootnote_InitStyle(view, &f);
    renderer_colors(view, &f, generation, true);
    f.width = width;
    f.height = height;
    BoxFmt_Init(&f);
    ChartFootnote_Draw(view, dc, &f, origin, kStringHrgContinuation,
                       ContinuationPage(individualOrPage), 0, individualOrPage < 1 ? 1 : 0,
                       nullptr);
    return;
  }
  const auto individual = std::uint32_t(std::max(individualOrPage, 0));
  BoxFormat f{};
  ChartBox_InitStyle(view, &f, individual);
  renderer_colors(view, &f, generation, false);
  f.width = width;
  f.height = height;
  BoxFmt_Init(&f);
  ChartBoxLook look;
  look.lineCount = true;
  look.markedLine = highlightedItem > 0 ? highlightedItem : -1;
  const std::uint32_t family = renderer_siblings_family(view, individual, fSiblings);
  if (individual == 0) {
    Box_Draw(dc, &f, origin);
  } else if (fPageCopy) {
    BoxFormat text = f;
    f.border_kind = text.border_kind = 5;
    BoxFmt_Init(&f);
    BoxFmt_Init(&text);
    ChartBox_DrawFamilyFramed(view, dc, &f, &text, origin, individual, dup, marriage, look, family,
                              family != 0);
  } else {
    // The frame of one whose preferred parents are not the natural ones is dotted.
    if (mark_non_natural && !fSingleParents) f.pen_style = PS_DOT;
    if (family != 0) {
      ChartBox_DrawFamily(view, dc, &f, origin, family, individual, dup, look);
    } else {
      ChartBox_DrawFramed(view, dc, &f, origin, individual, dup, marriage, look);
    }
  }
  if (fSelected && highlightedItem == 0 && dc->is_display) View_InvertRect(dc->dc, &box);
}

void TreeRenderer::DrawPlainBox(int fContinuation, int fPageCopy, std::int32_t individualOrPage,
                                std::uint32_t dup, std::uint32_t marriage, int generation,
                                int fSelected, int fSingleParents, int highlightedItem,
                                std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) {
  DrawBox(fContinuation, fPageCopy, individualOrPage, dup, marriage, generation, fSelected,
          fSingleParents, highlightedItem, 0, 0, x, y, width, height);
}

void TreeRenderer::MeasureRowLabel(int generation, std::int32_t* width, std::int32_t* height) {
  DrawCtx* ctx = dc != nullptr ? dc : MeasureCtx();
  SIZE size{0, 0};
  {
    const KindForRow kind(view, generation);
    ChartCaption_Measure(view, ctx, std::uint32_t(std::abs(generation)) + 1, &size, 0);
  }
  *width = size.cx;
  *height = size.cy;
}

void TreeRenderer::DrawRowLabel(int generation, std::int32_t x, std::int32_t y,
                                std::int32_t width) {
  if (dc == nullptr) return;
  std::int32_t w = 0, h = 0;
  MeasureRowLabel(generation, &w, &h);
  const RECT r{x, y, x + width, y + h};
  if (fClip && (r.right <= clip.left || r.left >= clip.right || r.bottom <= clip.top ||
                r.top >= clip.bottom)) {
    return;
  }
  BoxFormat f{};
  ChartCaption_InitStyle(view, &f);
  f.width = width;
  f.height = h;
  BoxFmt_Init(&f);
  renderer_colors(view, &f, generation, true);
  const KindForRow kind(view, generation);
  ChartCaption_Draw(view, dc, &f, POINT{x, y}, std::uint32_t(std::abs(generation)) + 1, 0);
}

void TreeRenderer::MoveTo(std::int32_t x, std::int32_t y) {
  if (dc != nullptr) G32_MoveToEx(dc->dc, x, y, nullptr);
}

void TreeRenderer::SelectLinePen(int highlighted) {
  Margins m{};
  ChartBox_DefaultMargins(view, &m);
  COLORREF color = COLORREF(m.color);
  if (highlighted) color = COLORREF(renderer_setting(view, kStyleKeyHighlightColor));
  if (!dc->color) color = RGB(0, 0, 0);
  Draw_SelectPen(dc->dc, PS_SOLID, m.width, color);
}

void TreeRenderer::LineTo(std::int32_t x, std::int32_t y, int highlighted) {
  if (dc == nullptr) return;
  SelectLinePen(highlighted);
  G32_LineTo(dc->dc, x, y);
}

void TreeRenderer::DrawHLine(std::int32_t x1, std::int32_t x2, std::int32_t y, int highlighted) {
  if (dc == nullptr) return;
  SelectLinePen(highlighted);
  for (const std::int32_t at : {y - kHrgDoubleLine, y + kHrgDoubleLine}) {
    G32_MoveToEx(dc->dc, x1, at, nullptr);
    G32_LineTo(dc->dc, x2, at);
  }
}

void TreeRenderer::DrawVLine(std::int32_t x, std::int32_t y1, std::int32_t y2, int highlighted) {
  if (dc == nullptr) return;
  SelectLinePen(highlighted);
  for (const std::int32_t at : {x - kHrgDoubleLine, x + kHrgDoubleLine}) {
    G32_MoveToEx(dc->dc, at, y1, nullptr);
    G32_LineTo(dc->dc, at, y2);
  }
}

void TreeRenderer::BeginIndex() {
  if (Print_BookRefHooks().begin_item != nullptr) Print_BookRefHooks().begin_item(view);
  indexPage = -1;
  indexCount = 0;
}

void TreeRenderer::FlushIndex() {
  if (indexPage >= 0 && indexCount > 0 &&
      Hrg_Check(_pindex != nullptr, "_pindex", kHrgFileRenderer) &&
      Print_BookRefHooks().add != nullptr) {
    Print_BookRefHooks().add(view, std::uint32_t(indexPage) + 1, _pindex,
                             std::uint32_t(indexCount));
  }
}

int TreeRenderer::AddIndexEntry(int page, std::uint32_t individual, int fSiblings) {
  if (page != indexPage) {
    FlushIndex();
    indexPage = page;
    indexCount = 0;
  }
  if (indexCount >= indexCapacity) {
    const int capacity = indexCapacity == 0 ? kIndexFirstCapacity : indexCapacity * 2;
    if (indexCapacity == 0) Hrg_Check(_pindex == nullptr, "0 == _pindex", kHrgFileRenderer);
    auto* grown = static_cast<std::uint32_t*>(Hrg_Alloc(sizeof(std::uint32_t) * capacity));
    if (grown == nullptr) return 0;
    if (indexCount > 0) std::memcpy(grown, _pindex, sizeof(std::uint32_t) * indexCount);
    Hrg_Free(_pindex);
    _pindex = grown;
    indexCapacity = capacity;
  }
  _pindex[indexCount++] = individual;
  if (fSiblings && Print_BookRefHooks().add != nullptr) {
    FamilyFile* file = renderer_file(view);
    const std::uint32_t family = file != nullptr ? Ind_GetPreferredParents(file, individual) : 0;
    const std::uint32_t count = family != 0 ? Mrg_GetChildCount(file, family) : 0;
    for (std::uint32_t i = 1; i <= count; ++i) {
      const std::uint32_t sibling = Mrg_GetChild(file, family, i);
      if (sibling != 0 && sibling != individual) {
        Print_BookRefHooks().add(view, std::uint32_t(page) + 1, &sibling, 1);
      }
    }
  }
  return 1;
}

int TreeRenderer::EndIndex() {
  FlushIndex();
  indexPage = -1;
  indexCount = 0;
  if (Print_BookRefHooks().end_item != nullptr) Print_BookRefHooks().end_item(view);
  return 1;
}

void TreeRenderer::BeginProgress() {
  ++progressOpen_;
  WaitBox_Begin();
  WaitBox_SetLabel(int(kStringHrgProgress));
  WaitBox_Unhide();
}

void TreeRenderer::BeginProgressVertical() {
  ++progressOpen_;
  WaitBox_Begin();
  WaitBox_SetLabel(int(kStringHrgProgressVertical));
  WaitBox_Unhide();
}

void TreeRenderer::SetProgressRange(int from, int to) { WaitBox_SetRange(from, to); }

int TreeRenderer::Progress(int step, int total) {
  ErrorFrame frame(progress_filter);
  const ErrorCode code = frame.Run([&] { WaitBox(std::uint32_t(step), std::uint32_t(total), 1); });
  if (code == 0) return 1;
  if (code == kErrHrgCancel || code == kErrCancelled) {
    ErrorClear();
    return 0;
  }
  ErrorLongJmp(code);
}

// The page splitter closes the box before the busy message, and the view closes it on every way
// out: each box opened is closed once, so that a box opened around the chart stays open.
void TreeRenderer::EndProgress() {
  if (progressOpen_ == 0) return;
  --progressOpen_;
  WaitBox_Hide();
  WaitBox_End();
}

void TreeRenderer::WarnTooLarge(int flag) {
  if (flag == 0) MsgBox_Warning(window, kStringHrgTooLarge);
}

void TreeRenderer::SetViewBusy() { View_SetBusy(view, true, true); }
