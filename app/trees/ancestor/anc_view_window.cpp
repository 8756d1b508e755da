#include "app/trees/ancestor/anc_view_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/shell/frame/frame_state.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/views/box_format.h"
#include "app/views/box_styles.h"
#include "app/views/chart_box.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_cmd.h"
#include "app/views/view_coords.h"
#include "app/views/view_items.h"
#include "app/views/view_kinds.h"
#include "app/views/view_messages.h"
#include "app/views/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/g32.h"
#include "wrapper/string_res.h"

namespace {

// The box width a box takes before its text is measured, when the view's items name none.
constexpr std::int32_t kDefaultBoxWidth = 4800;
// A letter page less half-inch margins, when the view has no page geometry yet.
constexpr std::int32_t kDefaultPageWidth = 18000;
constexpr std::int32_t kDefaultPageHeight = 24000;
// The items a view whose settings list none shows: name, birth and death.
constexpr std::uint32_t kDefaultItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};

AncTreeState* record_of(ViewState* view) { return reinterpret_cast<AncTreeState*>(view); }

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// The chart boxes of the view framework, measured on a screen context at 100 %.
class ViewChartServices : public AncChartServices {
 public:
  explicit ViewChartServices(ViewState* view) : view_(view) {
    screen_ = GetDC(nullptr);
    device_ = G32_AllocateDC(screen_);
    View_SetMapMode(device_, 10000);
    DrawCtx_Begin(&ctx_, device_, device_, 1, nullptr, 0);
  }
  ~ViewChartServices() override {
    DrawCtx_End(&ctx_);
    G32_FreeDC(device_);
    ReleaseDC(nullptr, screen_);
  }
  ViewChartServices(const ViewChartServices&) = delete;
  ViewChartServices& operator=(const ViewChartServices&) = delete;

  AncBoxSize MeasureBox(const AncBoxRequest& request) override {
    BoxFormat f{};
    ChartBox_InitStyle(view_, &f, request.individual);
    f.width = view_->items.maxBoxWidth > 0 ? view_->items.maxBoxWidth : kDefaultBoxWidth;
    f.height = 0;
    BoxFmt_Init(&f);
    ChartBoxArgs a;
    a.view = view_;
    a.ctx = &ctx_;
    a.individual = request.individual;
    a.marriage = request.omit_family ? 0 : request.family;
    a.hideMarriageFacts = request.omit_family;
    a.chartNumber = request.duplicate;
    a.format = &f;
    a.lines = BoxText_GetWork();
    a.recordGiven = true;
    a.lineCountPass = request.last_pass;
    ChartBox_Measure(a, false);
    AncBoxSize size;
    size.width = f.width;
    size.height = f.height;
    BoxFmt_GetColumnWidths(&f, size.line_widths);
    return size;
  }
  AncBoxSize MeasureLink(std::uint16_t, std::uint16_t) override {
    return AncBoxSize{1800, 600, {0, 0, 0}};
  }
  bool MeasureTitle(std::int32_t*, std::int32_t*) override { return false; }
  AncBoxSize MeasureCaption(int, int) override { return AncBoxSize{}; }
  int ItemCount() override { return view_->items.count; }
  void SetItemCount(int count) override {
    view_->items.count = static_cast<std::uint16_t>(std::max(1, count));
  }

 private:
  ViewState* view_;
  HDC screen_ = nullptr;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
};

void release_layout(AncTreeState* record) {
  if (record->anc == nullptr) return;
  AncChartServices* services = record->anc->services;
  delete record->anc;  // frees its rows
  delete services;
  record->anc = nullptr;
}

void AncTree_InitState(ViewState* view, FrameDoc* owner, int kind) {
  auto* record = new (view) AncTreeState{};
  record->size = sizeof(AncTreeState);
  record->tag[0] = 'A';
  record->tag[1] = 'T';
  View_InitState(view, static_cast<std::uint16_t>(kind), owner);
}

// The rows of the chart go with the layout of the last build; a new build starts from a fresh
// view so that no chart of another root survives.
void AncTree_Build(HWND window, AncTreeState* record) {
  ViewState* v = &record->head;
  release_layout(record);
  View_LoadItems(v, 0);
  if (v->items.count == 0) View_UseItemList(v, kDefaultItems, 3);
  if (v->items.maxBoxWidth <= 0) v->items.maxBoxWidth = kDefaultBoxWidth;
  v->pageMode = 0;
  FamilyFile* file = file_of(v);
  record->root = v->owner != nullptr ? v->owner->current_ind : 0;
  if (file == nullptr || record->root == 0) {
    View_SetExtent(window, kDefaultPageWidth, kDefaultPageHeight);
    View_Layout(window, false, v->zoom);
    return;
  }
  auto* anc = new AncView;
  record->anc = anc;
  anc->file = file;
  anc->settings = v->styleSet;
  anc->kind = v->kind;
  anc->window = window;
  anc->services = new ViewChartServices(v);
  anc->page_width = v->bodyWidth != 0 ? static_cast<std::int32_t>(v->bodyWidth) : kDefaultPageWidth;
  anc->page_height =
      v->bodyHeight != 0 ? static_cast<std::int32_t>(v->bodyHeight) : kDefaultPageHeight;
  AncLayout_AddRow(anc);
  AncView_Slot(anc, 1)->root = record->root;
  const int result = AncLayout_Build(anc, 1, record->root);
  // A book whose too-big choice changed a setting is laid out again (a few times at most); the
  // user's Undo takes the last change back, once the build is over.
  static int again = 0;
  if (result == kAncBookBuildAgain && again < 3) {
    ++again;
    AncTree_Build(window, record);
    --again;
    return;
  }
  if (result == kAncBookUndo) PostMessage(window, WM_COMMAND, kViewCmdUndo, 0);
  const bool book = anc->extent_pages != 0;
  if (record->selected_chart == 0 || record->selected_chart > anc->row_count) {
    record->selected_chart = 1;
  }
  const AncLayoutRow* row = AncView_Row(anc, record->selected_chart);
  if (record->selected_node > row->nodeCount) record->selected_node = 0;
  record->selected =
      record->selected_node != 0 ? AncNode_Individual(row, record->selected_node) : 0;
  std::uint32_t boxes = 0;
  for (std::uint16_t c = 1; c <= anc->row_count; ++c) boxes += AncView_Row(anc, c)->nodeCount;
  v->statusCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, boxes));
  if (book) {
    // One chart a page: page n draws chart n.
    v->pageMode = 1;
    View_SetExtentPages(window, static_cast<std::uint32_t>(std::max(anc->page_width, 1)),
                        anc->extent_pages);
  } else {
    const AncLayoutRow* first = AncView_Row(anc, 1);
    View_SetExtent(window, static_cast<std::uint32_t>(std::max(first->documentWidth, 1)),
                   static_cast<std::uint32_t>(std::max(first->documentHeight, 1)));
  }
  View_Layout(window, false, v->zoom);
}

const AncLayoutRow* chart_row(const AncTreeState* record, std::uint16_t chart) {
  if (record->anc == nullptr || record->anc->row_count == 0) return nullptr;
  return AncView_Row(record->anc, chart == 0 ? 1 : chart);
}

const AncLayoutRow* current_row(const AncTreeState* record) {
  return chart_row(record, record->selected_chart);
}

// The chart a page of the view shows: page n chart n in a book, else the only chart.
std::uint16_t chart_of_page(const AncTreeState* record, std::uint32_t page) {
  const AncView* anc = record->anc;
  if (anc == nullptr || anc->extent_pages == 0 || page == 0 || page > anc->row_count) return 1;
  return static_cast<std::uint16_t>(page);
}

RECT box_rect(const AncLayoutRow* row, std::uint32_t n);

std::int32_t box_width(const AncLayoutRow* row, std::uint32_t n) {
  const AncBox& box = row->boxes[n];
  if (box.link != 0) return row->linkBoxWidth;
  return row->generations[box.generation].width;
}

bool meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A connector from a child's box to its parent's. When the parent's column starts right of the
// child's box the line leaves the child's right edge and bends half way across the gap; when the
// columns overlap it drops from the child's top (upper parent) or bottom edge just left of the
// parent's column and turns into the parent's left edge.
void draw_connector(G32Device* dc, const RECT& child, const RECT& parent, bool upper) {
  const std::int32_t y1 = (parent.top + parent.bottom) / 2;
  const std::int32_t x1 = parent.left;
  if (x1 > child.right) {
    const std::int32_t y0 = (child.top + child.bottom) / 2;
    const std::int32_t bend = (child.right + x1) / 2;
    const POINT points[] = {{child.right, y0}, {bend, y0}, {bend, y1}, {x1, y1}};
    G32_Polyline(dc, points, 4);
    return;
  }
  const std::int32_t bend = std::max(child.left, x1 - 120);
  const std::int32_t y0 = upper ? child.top : child.bottom;
  const POINT points[] = {{bend, y0}, {bend, y1}, {x1, y1}};
  G32_Polyline(dc, points, 3);
}

// A node without an individual is drawn only as a link box or when the view asks for empty boxes
// of unknown parents.
bool shown(const AncLayoutRow* row, std::uint32_t n) {
  return AncNode_Individual(row, n) != 0 || row->boxes[n].link != 0 ||
         (row->flags & kAncRowEmptyBoxes) != 0;
}

// The link box's text: the chart it continues on, or the chart it continues from.
void draw_link_text(G32Device* dc, const AncLayoutRow* row, std::uint32_t n, const RECT& box) {
  const AncNode& link = row->nodes[n];
  char text[128];
  std::snprintf(text, sizeof text, String_Load(kAncLinkTextId),
                static_cast<int>(link.chart_page != 0 ? link.chart_page : link.target_chart));
  LOGFONT font{};
  font.lfHeight = -240;  // 7 points
  G32Font* made = G32_CreateFontIndirect(&font);
  G32Font* old = G32_SelectFont(dc, made);
  G32_ExtTextOut(dc, box.left + 60, box.top + 60, 0, nullptr, text,
                 static_cast<int>(std::strlen(text)), nullptr);
  G32_SelectFont(dc, old);
  G32_DeleteFont(made);
}

void AncTree_Paint(AncTreeState* record, bool on_screen) {
  ViewState* v = &record->head;
  const std::uint16_t chart = chart_of_page(record, v->page);
  const AncLayoutRow* row = chart_row(record, chart);
  if (row == nullptr) return;
  // Boxes and connectors outside the paint rectangle (widened by a connector's bend) are left.
  RECT clip = v->pageRect;
  clip.left -= 2400;
  clip.right += 2400;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, nullptr, 0);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const RECT box = box_rect(row, n);
    for (int upper = 1; upper >= 0; --upper) {
      const std::uint32_t parent =
          upper != 0 ? AncNode_UpperParent(row, n) : AncNode_LowerParent(row, n);
      if (parent == 0 || parent > row->nodeCount || !shown(row, parent)) continue;
      const RECT to = box_rect(row, parent);
      const RECT span{std::min(box.right, to.left) - 240, std::min(box.top, to.top),
                      std::max(box.right, to.left), std::max(box.bottom, to.bottom)};
      if (meets(span, clip)) draw_connector(v->dc, box, to, upper != 0);
    }
    if (!shown(row, n) || !meets(box, v->pageRect)) continue;
    BoxFormat f{};
    const std::uint32_t ind = AncNode_Individual(row, n);
    ChartBox_InitStyle(v, &f, ind);
    f.width = box.right - box.left;
    f.height = box.bottom - box.top;
    BoxFmt_Init(&f);
    std::uint32_t family = 0;
    bool omit = false;
    if (row->boxes[n].link == 0) {
      AncLayout_BoxFamily(const_cast<AncLayoutRow*>(row), n, &family, &omit);
    }
    ChartBoxLook look;
    look.hideMarriageFacts = omit;
    ChartBox_DrawFramed(v, &ctx, &f, POINT{box.left, box.top}, ind, row->boxes[n].duplicate,
                        omit ? 0 : family, look);
    if (row->boxes[n].link != 0) draw_link_text(v->dc, row, n, box);
    // The selection is the screen's: a printed or exported page shows the chart alone.
    const std::uint16_t selected_chart = record->selected_chart == 0 ? 1 : record->selected_chart;
    if (on_screen && n == record->selected_node && chart == selected_chart) {
      const std::int32_t l = box.left - 48;
      const std::int32_t t = box.top - 48;
      const std::int32_t r = box.right + 48;
      const std::int32_t b = box.bottom + 48;
      const POINT ring[] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
      G32_Polyline(v->dc, ring, 5);
    }
  }
  DrawCtx_End(&ctx);
}

LRESULT current_box(AncTreeState* record, ViewLocation* location) {
  const AncLayoutRow* row = current_row(record);
  if (row == nullptr || row->nodeCount == 0) return 0;
  const std::uint32_t n = record->selected_node != 0 ? record->selected_node : 1;
  location->rect = AncTree_BoxRect(record, n);
  location->page = record->anc->extent_pages != 0 ? current_row(record)->index : 1;
  return 1;
}

// A press selects the box under it; a double click makes its individual the root of the chart,
// as going to that individual does.
void AncTree_OnPress(HWND window, AncTreeState* record, LPARAM lparam, bool go_to) {
  ViewPoint point{};
  View_DPtoLP(window, &point, static_cast<std::int16_t>(LOWORD(lparam)),
              static_cast<std::int16_t>(HIWORD(lparam)));
  const std::uint16_t chart = chart_of_page(record, point.page);
  record->selected_chart = chart;
  const std::uint32_t n = AncTree_HitTest(record, POINT{point.x, point.y});
  const AncLayoutRow* row = current_row(record);
  record->selected_node = n;
  record->selected = n != 0 && row != nullptr ? AncNode_Individual(row, n) : 0;
  ViewState* v = &record->head;
  if (go_to) AncTree_FollowLink(record, chart, n);
  InvalidateRect(window, nullptr, TRUE);
  View_UpdateStatusBar(v, true, false);
}

bool g_painting = false;

LRESULT AncTree_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (AncTreeState* record = AncTree_State(window)) {
    switch (message) {
      case kMsgViewRebuild:
        AncTree_Build(window, record);
        return 0;
      case kMsgViewDrawBody:
        AncTree_Paint(record, g_painting);
        return 0;
      case WM_PAINT: {
        g_painting = true;
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        g_painting = false;
        return result;
      }
      case kMsgViewCurrentBox:
        return current_box(record, reinterpret_cast<ViewLocation*>(lparam));
      case kMsgViewSelectedInd:
        return static_cast<LRESULT>(record->selected);
      case kMsgViewMarkShown:
        // Dialogs that choose among the people of the chart ask which those are.
        if (const AncLayoutRow* row = current_row(record); row != nullptr && wparam == IND_TEMP_1) {
          FamilyFile* file = record->head.owner != nullptr ? record->head.owner->file : nullptr;
          for (std::uint32_t n = 1; file != nullptr && n <= row->nodeCount; ++n) {
            if (const std::uint32_t ind = AncNode_Individual(row, n)) {
              Ind_SetFlag(file, ind, IND_TEMP_1, 1);
            }
          }
        }
        return 0;
      case kMsgViewIndChanged:
        // Another window changed the current individual: the chart follows it.
        if (record->head.owner != nullptr && record->head.owner->current_ind != record->root) {
          record->selected_node = 1;
          View_Rebuild(&record->head);
        }
        break;
      case WM_LBUTTONDOWN:
        AncTree_OnPress(window, record, lparam, false);
        return 0;
      case WM_LBUTTONDBLCLK:
        AncTree_OnPress(window, record, lparam, true);
        return 0;
      case kMsgViewReleaseContents:
        release_layout(record);
        return 0;
      case WM_DESTROY:
        release_layout(record);
        break;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

HWND AncTree_OnCreate(ViewState* view, int, int) {
  HWND window = View_CreateWindow(view, AncTree_WndProc);
  const int toolbar = View_KindToolbarId(view);
  if (toolbar >= 0) View_PostToolbarId(view, toolbar);
  return window;
}

}  // namespace

bool AncTree_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(AncTreeState);
  routines.fill = AncTree_InitState;
  routines.create = AncTree_OnCreate;
  return View_RegisterKind(kViewKindAncestorTree, routines) &&
         View_RegisterKind(kViewKindStandardPedigree, routines);
}

void AncTree_Unregister() {
  View_UnregisterKind(kViewKindAncestorTree);
  View_UnregisterKind(kViewKindStandardPedigree);
}

AncTreeState* AncTree_State(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr ||
      (view->kind != kViewKindAncestorTree && view->kind != kViewKindStandardPedigree)) {
    return nullptr;
  }
  AncTreeState* record = record_of(view);
  return record->tag[0] == 'A' && record->tag[1] == 'T' ? record : nullptr;
}

namespace {

RECT box_rect(const AncLayoutRow* row, std::uint32_t n) {
  if (row == nullptr || n == 0 || n > row->nodeCount) return RECT{};
  const AncBox& box = row->boxes[n];
  return RECT{box.x, box.y, box.x + box_width(row, n), box.y + box.height};
}

}  // namespace

RECT AncTree_BoxRect(const AncTreeState* record, std::uint32_t n) {
  return box_rect(current_row(record), n);
}

bool AncTree_FollowLink(AncTreeState* record, std::uint16_t chart, std::uint32_t n) {
  const AncLayoutRow* row = chart_row(record, chart);
  if (row == nullptr || n == 0 || n > row->nodeCount) return false;
  if (row->boxes[n].link != 0) {
    const AncNode& link = row->nodes[n];
    const AncLayoutRow* target = chart_row(record, link.target_chart);
    if (link.target_chart == 0 || target == nullptr || target->index != link.target_chart) {
      return false;
    }
    std::uint32_t to = 0;
    if ((link.link_flags & kAncLinkChartTop) != 0) {
      // Back to the box on the parent chart whose parents continue here.
      for (std::uint32_t k = 1; k <= target->nodeCount && to == 0; ++k) {
        const AncNode& other = target->nodes[k];
        if (target->boxes[k].link != 0 && (other.link_flags & kAncLinkContinuation) != 0 &&
            other.target_chart == chart) {
          to = other.reference;
        }
      }
    } else {
      to = 2;  // the continued individual at the head of the continuation chart
    }
    if (to == 0 || to > target->nodeCount) return false;
    record->selected_chart = link.target_chart;
    record->selected_node = to;
    record->selected = AncNode_Individual(target, to);
    return true;
  }
  ViewState* v = &record->head;
  record->selected = AncNode_Individual(row, n);
  if (record->selected != 0 && v->owner != nullptr) {
    v->owner->current_ind = record->selected;
    record->selected_chart = 1;
    record->selected_node = 1;
    View_Rebuild(v);
  }
  return false;
}

std::uint32_t AncTree_HitTest(const AncTreeState* record, POINT point) {
  const AncLayoutRow* row = current_row(record);
  if (row == nullptr) return 0;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const RECT r = AncTree_BoxRect(record, n);
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return n;
  }
  return 0;
}

namespace {

// Node n and every shown ancestor of it, in the order the walk meets them.
template <typename Visit>
void walk_up(const AncLayoutRow* row, std::uint32_t n, Visit visit) {
  std::vector<std::uint32_t> stack{n};
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    if (at == 0 || at > row->nodeCount || !shown(row, at)) continue;
    visit(at);
    stack.push_back(AncNode_LowerParent(row, at));
    stack.push_back(AncNode_UpperParent(row, at));
  }
}

AncLayoutRow* row_of(AncTreeState* record) {
  if (record->anc == nullptr || record->anc->row_count == 0) return nullptr;
  return AncView_Row(record->anc, 1);
}

// The document grows right and down to hold boxes moved past its edges. join (stored box
// positions): boxes moved above or left of the chart's origin wait for the view's document
// rectangle with an origin of its own.
void grow_document(AncTreeState* record) {
  const RECT r = AncTree_ChartRect(record);
  ViewState* v = &record->head;
  if (v->hwnd == nullptr || r.right <= r.left) return;
  const auto width = std::max<std::uint32_t>(v->docWidth, static_cast<std::uint32_t>(r.right));
  const auto height = std::max<std::uint32_t>(v->docHeight, static_cast<std::uint32_t>(r.bottom));
  if (width == v->docWidth && height == v->docHeight) return;
  View_SetExtent(v->hwnd, width, height);
  View_Layout(v->hwnd, true, v->zoom);
}

}  // namespace

std::uint32_t AncTree_Occurrence(const AncTreeState* record, std::uint32_t n) {
  const AncLayoutRow* row = current_row(record);
  if (row == nullptr || n == 0 || n > row->nodeCount) return 1;
  const std::uint32_t ind = AncNode_Individual(row, n);
  if (ind == 0) return 1;
  std::uint32_t count = 0;
  for (std::uint32_t k = 1; k <= n; ++k) count += AncNode_Individual(row, k) == ind ? 1 : 0;
  return count;
}

bool AncTree_MoveBox(AncTreeState* record, std::uint32_t n, std::int32_t dx, std::int32_t dy,
                     bool subtree) {
  AncLayoutRow* row = row_of(record);
  if (row == nullptr || n == 0 || n > row->nodeCount) return false;
  if (subtree) {
    walk_up(row, n, [&](std::uint32_t k) {
      row->boxes[k].x += dx;
      row->boxes[k].y += dy;
    });
  } else {
    row->boxes[n].x += dx;
    row->boxes[n].y += dy;
  }
  grow_document(record);
  return true;
}

void AncTree_ApplyStoredPositions(AncTreeState* record, const AncMovedBox* entries,
                                  std::size_t count) {
  AncLayoutRow* row = row_of(record);
  if (row == nullptr || count == 0) return;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const std::uint32_t ind = AncNode_Individual(row, n);
    if (ind == 0 || row->boxes[n].link != 0) continue;
    const std::uint32_t occurrence = AncTree_Occurrence(record, n);
    for (std::size_t i = 0; i < count; ++i) {
      const AncMovedBox& e = entries[i];
      if (e.individual != ind || e.occurrence != occurrence) continue;
      if (e.subtree_dx != 0 || e.subtree_dy != 0) {
        walk_up(row, n, [&](std::uint32_t k) {
          row->boxes[k].x += e.subtree_dx;
          row->boxes[k].y += e.subtree_dy;
        });
      }
      row->boxes[n].x += e.dx;
      row->boxes[n].y += e.dy;
    }
  }
  grow_document(record);
}

RECT AncTree_ChartRect(const AncTreeState* record) {
  const AncLayoutRow* row = current_row(record);
  RECT r{};
  if (row == nullptr || row->nodeCount == 0) return r;
  r = AncTree_BoxRect(record, 1);
  walk_up(row, 1, [&](std::uint32_t k) {
    const RECT b = AncTree_BoxRect(record, k);
    r.left = std::min(r.left, b.left);
    r.top = std::min(r.top, b.top);
    r.right = std::max(r.right, b.right);
    r.bottom = std::max(r.bottom, b.bottom);
  });
  return r;
}
