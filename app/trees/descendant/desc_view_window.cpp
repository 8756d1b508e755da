#include "app/trees/descendant/desc_view_window.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_state.h"
#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_draw.h"
#include "app/trees/descendant/desc_file_families.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_view.h"
#include "app/views/box_format.h"
#include "app/views/box_text.h"
#include "app/views/chart_box.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_coords.h"
#include "app/views/view_items.h"
#include "app/views/view_kinds.h"
#include "app/views/view_messages.h"
#include "app/views/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/paint.h"
#include "wrapper/g32.h"

namespace {

// Room left around the tree inside the document.
constexpr std::int32_t kMargin = 480;
constexpr std::uint16_t kDefaultGenerations = 4;
// A box is never narrower than half an inch, nor wider than this when the settings give no width.
constexpr std::int32_t kLeastBoxWidth = 1200;
constexpr std::int32_t kDefaultBoxWidth = 2 * 2400;
// The items a box shows when the view's settings name none.
constexpr std::uint32_t kDefaultItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
constexpr std::uint16_t kDateWithLabel = kDateItemDate | kDateItemLabel;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// The chart boxes measured as the layout asks for them.
class ScreenServices : public DescChartServices {
 public:
  ScreenServices(ViewState* view, HWND window) : view_(view), window_(window) {
    screen_ = GetDC(nullptr);
    device_ = G32_AllocateDC(screen_);
    View_SetMapMode(device_, 10000);
    // Boxes are measured with the printer's fonts when the view has its printer, as the framework
    // measures text, so that what fits on the screen also fits on paper.
    G32Device* measure = view->printDC != nullptr ? view->printDC : device_;
    DrawCtx_Begin(&ctx_, measure, measure, 1, nullptr, 0);
  }
  ~ScreenServices() override {
    DrawCtx_End(&ctx_);
    G32_FreeDC(device_);
    ReleaseDC(nullptr, screen_);
  }
  ScreenServices(const ScreenServices&) = delete;
  ScreenServices& operator=(const ScreenServices&) = delete;

  DescBoxSize MeasureBox(std::uint32_t individual, std::uint32_t marriage, std::uint32_t duplicate,
                         int, bool) override {
    BoxFormat f{};
    f.border_kind = kBorderPlain;
    f.ring[0] = {24, 24, RGB(0, 0, 0)};
    ChartBox_Draw(view_, &ctx_, &f, individual, duplicate, marriage, ChartBoxLook{});
    // Each box is as wide as its widest line (variable sizes), within the view's widest box.
    const BoxLineSet* lines = BoxText_GetWork();
    std::int32_t widest = 0;
    for (std::uint16_t i = 0; i < lines->count; ++i) {
      if (lines->lines[i].kind == kBoxLineText) widest = std::max(widest, lines->lines[i].width);
    }
    const std::int32_t frame = f.width - f.inner_width;
    const std::int32_t width =
        std::clamp(widest + frame, kLeastBoxWidth, std::max(f.width, kLeastBoxWidth));
    return DescBoxSize{width, f.height, {0, 0, 0}};
  }
  DescBoxSize MeasureContinuation(std::uint16_t, std::uint16_t, std::uint16_t) override {
    return DescBoxSize{2400, 480, {0, 0, 0}};
  }
  // join (chart text blocks): the chart title is measured once the view's title block lands.
  bool MeasureTitle(std::int32_t*, std::int32_t*) override { return false; }
  void MeasureDocument(std::int32_t, std::int32_t, std::int32_t* left, std::int32_t* top) override {
    *left = kMargin;
    *top = kMargin;
  }
  bool SetExtent(std::int32_t width, std::int32_t height) override {
    return View_SetExtent(window_, static_cast<std::uint32_t>(width + 2 * kMargin),
                          static_cast<std::uint32_t>(height + 2 * kMargin));
  }

 private:
  ViewState* view_;
  HWND window_;
  HDC screen_ = nullptr;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
};

}  // namespace

struct DescTreeState {
  DescView layout;
  std::unique_ptr<ScreenServices> services;
  std::unique_ptr<DescFileFamilies> family;
  std::uint32_t root = 0;
  std::uint32_t selectedNode = 0;
  bool built = false;
};

namespace {

DescTreeRecord* record_of(ViewState* view) { return reinterpret_cast<DescTreeRecord*>(view); }

void release(DescTreeRecord* record) {
  delete record->state;
  record->state = nullptr;
}

void fill(ViewState* view, FrameDoc* owner, int kind) {
  auto* record = new (view) DescTreeRecord{};
  record->size = sizeof(DescTreeRecord);
  record->tag[0] = 'D';
  record->tag[1] = 'T';
  record->owner = owner;
  record->generations = kDefaultGenerations;
  View_InitState(view, static_cast<std::uint16_t>(kind), owner);
}

// The root: the frame's current individual, or the file's first live one.
std::uint32_t choose_root(ViewState* v) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  const std::uint32_t current = v->owner->current_ind;
  if (current != 0 && current < Ind_Limit(file) && Ind_IsLive(file, current)) return current;
  for (std::uint32_t id = 1; id < Ind_Limit(file); ++id) {
    if (Ind_IsLive(file, id)) return id;
  }
  return 0;
}

void load_items(ViewState* v) {
  View_LoadItems(v, 0);
  if (v->items.count == 0) {
    View_UseItemList(v, kDefaultItems, 3);
    for (std::uint32_t n = 2; n <= 3; ++n) {
      View_GetItem(v, n)->Format = kDateWithLabel;
      View_GetItem(v, n)->Flags |= kItemShowLabel;
    }
  }
  if (v->items.maxBoxWidth <= 0) v->items.maxBoxWidth = kDefaultBoxWidth;
}

// What the view's format, options and generations dialogs stored. A value the set does not
// hold leaves the build's own default.
void settings_options(ViewState* v, DescBuildOptions* options) {
  FamilyFile* file = file_of(v);
  if (file == nullptr || v->styleSet == 0) return;
  const auto get = [&](StyleKey key) { return Style_GetValue(file, v->styleSet, 0, 0, key); };
  if (const std::uint32_t generations = get(0x7000); generations != 0) {
    options->generations = static_cast<std::uint16_t>(std::min<std::uint32_t>(generations, 99));
  }
  options->captions = get(0x7800) != 0;
  options->no_repeat = get(0x23000) == 0;
  options->variable = get(0x4B000) != 0;
  options->avoid_page_breaks = get(0x73800) == 0;
  // join (automatic arrangement): arrangement 0 asks for the better of the two arrangements,
  // which the view does not try yet; it lays the tree out horizontally as arrangement 1 does.
  options->one_column = get(0x1E800) == 2;
}

void build(HWND window, DescTreeRecord* record) {
  ViewState* v = &record->head;
  const std::uint32_t previous =
      record->state != nullptr && record->state->built ? DescTreeView_Selected(window) : 0;
  release(record);
  auto* state = new DescTreeState;
  record->state = state;
  load_items(v);
  state->root = choose_root(v);
  if (state->root == 0) {
    View_SetExtent(window, 2 * kMargin, 2 * kMargin);
    View_Layout(window, false, v->zoom);
    return;
  }
  state->services = std::make_unique<ScreenServices>(v, window);
  state->family = std::make_unique<DescFileFamilies>(file_of(v));
  state->layout.services = state->services.get();
  state->layout.family = state->family.get();
  DescBuildOptions options;
  options.generations = record->generations;
  settings_options(v, &options);
  const std::uint16_t number = DescLayoutRow_Add(&state->layout);
  const std::uint16_t result = DescLayout_Build(&state->layout, number, state->root, options);
  // The measuring context holds the view's fonts and devices, which may be made again before the
  // next build: it lives only as long as the build.
  state->layout.services = nullptr;
  state->services.reset();
  state->built = result == kDescLaidOut && state->layout.row_count >= 1;
  if (state->built) {
    const DescLayoutRow& row = state->layout.rows[1];
    const std::uint32_t want = previous != 0 ? previous : state->root;
    state->selectedNode = DescHit_NodeOf(row, want);
    v->statusCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, row.nodeCount));
  }
  View_Layout(window, false, v->zoom);
}

void draw(DescTreeRecord* record) {
  ViewState* v = &record->head;
  if (record->state == nullptr || !record->state->built) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
  DescDraw_Paint(v, &ctx, record->state->layout.rows[1], v->pageRect, record->state->selectedNode);
  DrawCtx_End(&ctx);
}

LRESULT current_box(DescTreeRecord* record, ViewLocation* location) {
  const DescTreeState* state = record->state;
  if (state == nullptr || !state->built || state->selectedNode == 0) return 0;
  location->rect = DescHit_NodeRect(state->layout.rows[1], state->selectedNode);
  location->page = 1;
  return 1;
}

LRESULT desc_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (DescTreeRecord* record = DescTreeView_Record(window)) {
    switch (message) {
      case kMsgViewRebuild:
        build(window, record);
        return 0;
      case kMsgViewDrawBody:
        draw(record);
        return 0;
      case kMsgViewCurrentBox:
      case kMsgViewSelectedRect:
        return current_box(record, reinterpret_cast<ViewLocation*>(lparam));
      case kMsgViewSelectedInd:
        return static_cast<LRESULT>(DescTreeView_Selected(window));
      case kMsgViewMarkShown:
        // Dialogs that choose among the people of the chart ask which those are.
        if (const DescLayoutRow* row = DescTreeView_Chart(window);
            row != nullptr && wparam == IND_TEMP_1) {
          FamilyFile* file = file_of(&record->head);
          for (std::uint32_t n = 1; file != nullptr && n <= row->nodeCount; ++n) {
            const DescNode& node = row->nodes[n];
            if (node.kind == 1 && node.word1 != 0) Ind_SetFlag(file, node.word1, IND_TEMP_1, 1);
          }
        }
        return 0;
      case kMsgViewReleaseContents:
        release(record);
        return 0;
      case WM_LBUTTONDOWN: {
        // join (view input): once the common window hands presses to the kind, this arrives as
        // its press message; the selection is the same either way.
        ViewPoint p{};
        View_DPtoLP(window, &p, static_cast<std::int16_t>(LOWORD(lparam)),
                    static_cast<std::int16_t>(HIWORD(lparam)));
        DescTreeView_SelectAt(window, p.x, p.y);
        break;
      }
      case WM_DESTROY:
        release(record);
        break;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND create(ViewState* view, int, int) {
  HWND window = View_CreateWindow(view, desc_proc);
  const int toolbar = View_KindToolbarId(view);
  if (toolbar >= 0) View_PostToolbarId(view, toolbar);
  return window;
}

}  // namespace

bool DescTreeView_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(DescTreeRecord);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kViewKindDescendantTree, routines);
}

void DescTreeView_Unregister() { View_UnregisterKind(kViewKindDescendantTree); }

DescTreeRecord* DescTreeView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  DescTreeRecord* record = record_of(view);
  return record->tag[0] == 'D' && record->tag[1] == 'T' ? record : nullptr;
}

const DescLayoutRow* DescTreeView_Chart(HWND window) {
  const DescTreeRecord* record = DescTreeView_Record(window);
  if (record == nullptr || record->state == nullptr || !record->state->built) return nullptr;
  return &record->state->layout.rows[1];
}

std::uint32_t DescTreeView_Selected(HWND window) {
  const DescLayoutRow* row = DescTreeView_Chart(window);
  if (row == nullptr) return 0;
  return DscTree_GetNodeIndividual(*row, DescTreeView_Record(window)->state->selectedNode);
}

bool DescTreeView_SelectAt(HWND window, std::int32_t x, std::int32_t y) {
  const DescLayoutRow* row = DescTreeView_Chart(window);
  if (row == nullptr) return false;
  const std::uint32_t node = DescHit_Test(*row, x, y);
  if (node == 0) return false;
  DescTreeState* state = DescTreeView_Record(window)->state;
  if (node != state->selectedNode) {
    state->selectedNode = node;
    InvalidateRect(window, nullptr, TRUE);
  }
  return true;
}
