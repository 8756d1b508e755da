#include "app/trees/ancestor/anc_view_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_defaults.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/shell/bars/bubble_help.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/id_set.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/ancestor/anc_build.h"
#include "app/trees/ancestor/anc_chart.h"
#include "app/trees/ancestor/anc_copy_text.h"
#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/relpath/relpath.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// The box width a box takes before its text is measured, when the view's items name none.
constexpr std::int32_t kDefaultBoxWidth = 4800;
// A letter page less half-inch margins, when the view has no page geometry yet.
constexpr std::int32_t kDefaultPageWidth = 18000;
constexpr std::int32_t kDefaultPageHeight = 24000;
// The items a view whose settings list none shows: name, birth and death.
constexpr std::uint32_t kDefaultItems[] = {IND_NAME, IND_DATE_0, IND_DATE_1};
// The balloon text over a box.
constexpr int kAncBubbleBox = 205;
// The undoable step of a moved box.
constexpr int kAncUndoMoveBox = 84;
// The warning about a tree that changed much since its boxes were moved.
constexpr unsigned kAncTreeChangedMuch = 6688;
// The setting that colours the boxes by generation.

AncBookHooks g_book;

// The column captions: the generation's number in the longest text of the caption pass.
constexpr unsigned kAncCaptionTextId = 6609;  // 6609 ... 6611, passes 0 ... 2
constexpr std::int32_t kAncCaptionFontHeight = -340;

void caption_text(int generation, int pass, char* out, std::size_t size) {
  std::snprintf(out, size,
                String_Load(kAncCaptionTextId + static_cast<unsigned>(std::clamp(pass, 0, 2))),
                generation);
}

G32Font* caption_font() {
  LOGFONT font{};
  font.lfHeight = kAncCaptionFontHeight;
  font.lfWeight = 700;
  return G32_CreateFontIndirect(&font);
}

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
    const std::uint32_t parents =
        request.variant != AncBoxVariant::kPlain && request.individual != 0
            ? Ind_GetPreferredParents(view_->owner->file, request.individual)
            : 0;
    if (parents != 0) {
      // The individual with the brothers and sisters of the preferred parents' family.
      ChartBoxLook look;
      look.hideMarriageFacts = request.omit_family;
      look.lineCount = request.last_pass;
      ChartBox_MeasureFamily(view_, &ctx_, &f, parents, request.individual, request.duplicate,
                             look);
    } else {
      ChartBox_Measure(a, false);
    }
    AncBoxSize size;
    size.width = f.width;
    size.height = f.height;
    BoxFmt_GetColumnWidths(&f, size.line_widths);
    return size;
  }
  AncBoxSize MeasureLink(std::uint16_t, std::uint16_t) override {
    return AncBoxSize{1800, 600, {0, 0, 0}};
  }
  bool MeasureTitle(std::int32_t* width, std::int32_t* height) override {
    SIZE size{};
    if (ChartTitle_Measure(view_, &ctx_, &size) == 0) return false;
    *width = size.cx;
    *height = size.cy;
    return true;
  }
  AncBoxSize MeasureCaption(int generation, int pass) override {
    char text[64];
    caption_text(generation, pass, text, sizeof text);
    G32Font* font = caption_font();
    G32Font* old = G32_SelectFont(device_, font);
    SIZE size{};
    G32_GetTextExtentPoint(device_, text, static_cast<int>(std::strlen(text)), &size);
    G32_SelectFont(device_, old);
    G32_DeleteFont(font);
    return AncBoxSize{size.cx, size.cy, {0, 0, 0}};
  }
  int ItemCount() override { return view_->items.count; }
  void SetItemCount(int count) override {
    view_->items.count = static_cast<std::uint16_t>(std::max(1, count));
  }
  bool DeleteLastItem() override { return View_DeleteItem(view_, 0, 0, 0) != 0; }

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

void keep_positions_reference(AncTreeState* record);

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
  anc->book_item = v->bookItem != 0;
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
    v->layoutWidth = static_cast<std::uint32_t>(std::max(first->documentWidth, 0));
    v->layoutHeight = static_cast<std::uint32_t>(std::max(first->documentHeight, 0));
    View_SetExtent(window, static_cast<std::uint32_t>(std::max(first->documentWidth, 1)),
                   static_cast<std::uint32_t>(std::max(first->documentHeight, 1)));
  }
  View_Layout(window, false, v->zoom);
  const BookRefHooks& refs = Print_BookRefHooks();
  if (refs.is_active != nullptr && refs.is_active(v)) AncTree_CollectBookRefs(record);
  AncTree_RestoreStoredPositions(record);
  keep_positions_reference(record);
  record->first_build = 0;
  // Moves reset by the user or dropped for another root or tree type leave nothing to keep.
  if (!BoxPos_Exists(v, v->styleSet, kAncPositionsKind)) record->boxes_moved = 0;
  if (!BoxPos_Exists(v, v->styleSet, kBoxPosPlacedKind)) record->objects_moved = 0;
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

// The ring around the selected box or object, on the screen only: black, whatever colours the
// boxes were drawn in.
void ring(G32Device* dc, const RECT& r) {
  const std::int32_t l = r.left - 48;
  const std::int32_t t = r.top - 48;
  const std::int32_t rt = r.right + 48;
  const std::int32_t b = r.bottom + 48;
  const POINT points[] = {{l, t}, {rt, t}, {rt, b}, {l, b}, {l, t}};
  G32Pen* pen = G32_CreatePen(0, 0, RGB(0, 0, 0));
  G32Pen* old = G32_SelectPen(dc, pen);
  G32_Polyline(dc, points, 5);
  G32_SelectPen(dc, old);
  G32_DeletePen(pen);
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

// The captions over columns 2 and on, each in the room the layout gave it above the boxes (or
// where the user moved it).
void draw_captions(const AncTreeState* record, G32Device* dc, const AncLayoutRow* row,
                   const RECT& paint) {
  const bool primary = (row->flags & kAncRowPrimary) != 0;
  G32Font* font = caption_font();
  G32Font* old = G32_SelectFont(dc, font);
  for (std::uint16_t i = 2; i <= row->generationCount; ++i) {
    RECT room = row->index == 1
                    ? AncTree_ObjectRect(record, kAncCaptionObject + i)
                    : RECT{row->generations[i].caption_x, row->topOffset,
                           row->generations[i].caption_x + row->generations[i].caption_width,
                           row->topOffset + row->labelHeight - kAncLabelSpacing};
    if (!meets(room, paint)) continue;
    char text[64];
    caption_text(i + row->generationOffset - (primary ? 0 : 2), row->captionPass, text,
                 sizeof text);
    G32_ExtTextOut(dc, room.left, room.top, ETO_CLIPPED, &room, text,
                   static_cast<int>(std::strlen(text)), nullptr);
  }
  G32_SelectFont(dc, old);
  G32_DeleteFont(font);
}

// The title block, below the tree on chart 1 (or where the user moved it).
void draw_title(AncTreeState* record, DrawCtx* ctx, const RECT& paint) {
  const RECT r = AncTree_ObjectRect(record, kAncTitleObject);
  if (r.right <= r.left || !meets(r, paint)) return;
  ViewState* v = &record->head;
  BoxFormat f{};
  ChartTitle_InitStyle(v, &f);
  f.width = r.right - r.left;
  f.height = r.bottom - r.top;
  BoxFmt_Init(&f);
  ChartTitle_Draw(v, ctx, &f, POINT{r.left, r.top});
}

// Whether node n's box shows the brothers and sisters of its individual: the root with the
// primary individual's siblings switch, any other box with the other individuals' one. The
// layout measured the same boxes the same way.
std::uint32_t sibling_family(const AncTreeState* record, const AncLayoutRow* row, std::uint32_t n) {
  const std::uint32_t ind = AncNode_Individual(row, n);
  const bool asked = n == 1 ? (row->flags & kAncRowPrimarySiblings) != 0
                            : (row->flags & kAncRowOtherSiblings) != 0;
  if (!asked || ind == 0 || row->boxes[n].link != 0) return 0;
  return Ind_GetPreferredParents(file_of(&record->head), ind);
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
  // The connectors between two boxes of the marked relationship go over the others (a box's two
  // connectors share their first stretch), in the view's relationship colour: black when the
  // view has none.
  struct Lit {
    RECT box, to;
    bool upper;
  };
  std::vector<Lit> lit;
  const auto marked = [row](std::uint32_t n) {
    return (row->boxes[n].flags & kAncBoxRelationshipMark) != 0;
  };
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const RECT box = box_rect(row, n);
    for (int upper = 1; upper >= 0; --upper) {
      const std::uint32_t parent =
          upper != 0 ? AncNode_UpperParent(row, n) : AncNode_LowerParent(row, n);
      if (parent == 0 || parent > row->nodeCount || !shown(row, parent)) continue;
      const RECT to = box_rect(row, parent);
      const RECT span{std::min(box.right, to.left) - 240, std::min(box.top, to.top),
                      std::max(box.right, to.left), std::max(box.bottom, to.bottom)};
      if (!meets(span, clip)) continue;
      if (marked(n) && marked(parent)) {
        lit.push_back({box, to, upper != 0});
      } else {
        draw_connector(v->dc, box, to, upper != 0);
      }
    }
    if (!shown(row, n) || !meets(box, v->pageRect)) continue;
    BoxFormat f = AncTree_BoxLook(record, chart, n);
    const std::uint32_t ind = AncNode_Individual(row, n);
    std::uint32_t family = 0;
    bool omit = false;
    if (row->boxes[n].link == 0) {
      AncLayout_BoxFamily(const_cast<AncLayoutRow*>(row), n, &family, &omit);
    }
    ChartBoxLook look;
    look.hideMarriageFacts = omit;
    const POINT origin{box.left, box.top};
    if (const std::uint32_t parents = sibling_family(record, row, n); parents != 0) {
      look.lineCount = true;
      ChartBox_DrawFamily(v, &ctx, &f, origin, parents, ind, row->boxes[n].duplicate, look);
    } else {
      ChartBox_DrawFramed(v, &ctx, &f, origin, ind, row->boxes[n].duplicate, omit ? 0 : family,
                          look);
    }
    if (row->boxes[n].link != 0) draw_link_text(v->dc, row, n, box);
    // The selection is the screen's: a printed or exported page shows the chart alone.
    const std::uint16_t selected_chart = record->selected_chart == 0 ? 1 : record->selected_chart;
    if (on_screen && n == record->selected_node && chart == selected_chart) ring(v->dc, box);
  }
  if (!lit.empty()) {
    FamilyFile* file = file_of(v);
    const COLORREF color = file != nullptr && v->styleSet != 0
                               ? static_cast<COLORREF>(Style_GetValue(file, v->styleSet, 0, 0,
                                                                      kStyleKeyHighlightColor))
                               : RGB(0, 0, 0);
    G32Pen* pen = G32_CreatePen(0, 0, color);
    G32Pen* old = G32_SelectPen(v->dc, pen);
    for (const Lit& l : lit) draw_connector(v->dc, l.box, l.to, l.upper);
    G32_SelectPen(v->dc, old);
    G32_DeletePen(pen);
  }
  if ((row->flags & kAncRowLabels) != 0) draw_captions(record, v->dc, row, v->pageRect);
  if (chart == 1) draw_title(record, &ctx, v->pageRect);
  if (on_screen && chart == 1 && record->selected_node == 0 && record->selected_object != 0 &&
      v->currentItem == kAncOwnObjectItem) {
    ring(v->dc, AncTree_ObjectRect(record, record->selected_object));
  }
  DrawCtx_End(&ctx);
}

// The box the view scrolls to: selector 0 the root box (Ctrl+Home), 1 the lowest-starting of
// the root box and the last box of every column (Ctrl+End), the first of equal tops.
LRESULT current_box(AncTreeState* record, ViewLocation* location) {
  const AncLayoutRow* row = current_row(record);
  if (row == nullptr || row->nodeCount == 0 || location->mode > 1) return 0;
  std::uint32_t n = 1;
  if (location->mode == 1) {
    for (std::uint16_t c = 1; c <= row->generationCount; ++c) {
      const std::uint32_t last = row->generations[c + 1].first_node - 1;
      if (last >= 1 && last <= row->nodeCount && row->boxes[last].y > row->boxes[n].y) n = last;
    }
  }
  location->rect = AncTree_BoxRect(record, n);
  location->page = record->anc->extent_pages != 0 ? current_row(record)->index : 1;
  return 1;
}

// A press selects the box under it; a double click makes its individual the root of the chart,
// as going to that individual does.
void select_at(HWND window, AncTreeState* record, const ViewPoint& point, bool go_to) {
  const std::uint16_t chart = chart_of_page(record, point.page);
  record->selected_chart = chart;
  const std::uint32_t n = AncTree_HitTest(record, POINT{point.x, point.y});
  const AncLayoutRow* row = current_row(record);
  record->selected_node = n;
  record->selected = n != 0 && row != nullptr ? AncNode_Individual(row, n) : 0;
  ViewState* v = &record->head;
  // Beside every box, the title or a caption under the point becomes the current object.
  record->selected_object =
      n == 0 && chart == 1 ? AncTree_ObjectAt(record, POINT{point.x, point.y}) : 0;
  if (record->selected_object != 0) {
    v->currentItem = kAncOwnObjectItem;
    v->currentItemRect = AncTree_ObjectRect(record, record->selected_object);
  } else if (n == 0 && chart == 1 && ChartBox_Locate(v, POINT{point.x, point.y}, true) != 0) {
    // A picture or caption placed on the chart became the current placed item.
  } else {
    View_ClearCurrentBox(v);
  }
  if (go_to && AncTree_FollowLink(record, chart, n)) {
    // The box the link leads to is on another chart's page: the view goes there.
    ViewLocation where{};
    where.rect = AncTree_BoxRect(record, record->selected_node);
    where.page = record->selected_chart;
    View_ScrollToRect(window, v, &where);
  }
  InvalidateRect(window, nullptr, TRUE);
  View_UpdateStatusBar(v, true, false);
}

void AncTree_OnDoubleClick(HWND window, AncTreeState* record, LPARAM lparam) {
  ViewPoint point{};
  View_DPtoLP(window, &point, static_cast<std::int16_t>(LOWORD(lparam)),
              static_cast<std::int16_t>(HIWORD(lparam)));
  select_at(window, record, point, true);
}

// Where a drag starts on the device: the press, or the moving rectangle's corner for a drag
// begun from the keyboard (no point).
POINT drag_start(HWND window, const RECT& moving, LPARAM start) {
  POINT at{GET_X_LPARAM(start), GET_Y_LPARAM(start)};
  if (at.x == 0 && at.y == 0) View_LPtoDP(window, ViewPoint{moving.left, moving.top, 0, 1}, &at);
  return at;
}

// The drag of the title or a caption: one outline, the object's.
LRESULT begin_object_drag(HWND window, AncTreeState* record, LPARAM start) {
  ViewState* v = &record->head;
  if (record->anc == nullptr || record->anc->extent_pages != 0 || !AncLayout_IsCustom(record->anc))
    return 0;
  const RECT r = AncTree_ObjectRect(record, record->selected_object);
  if (r.right <= r.left) return 0;
  const POINT at = drag_start(window, r, start);
  RECT* rects = View_BeginBoxDrag(window, at.x, at.y, 1, r.left, r.top, 0, 0, 20);
  if (rects == nullptr) return 0;
  View_AddDragOutline(v, r);
  record->drag_node = 0;
  record->drag_object = record->selected_object;
  return 1;
}

// The drag of the selected box begins: its outline, and with the ancestors (subtree) the outline
// of every ancestor box shown above it, the dragged box first so that its travel is the move.
LRESULT begin_drag(HWND window, AncTreeState* record, bool subtree, LPARAM start) {
  ViewState* v = &record->head;
  AncView* anc = record->anc;
  const AncLayoutRow* row = current_row(record);
  const std::uint32_t n = record->selected_node;
  record->drag_object = 0;
  if (n == 0 && record->selected_object != 0 && v->currentItem == kAncOwnObjectItem) {
    return begin_object_drag(window, record, start);
  }
  if (row == nullptr || anc->extent_pages != 0 || n == 0 || n > row->nodeCount ||
      row->boxes[n].link != 0 || AncNode_Individual(row, n) == 0 || !AncLayout_IsCustom(anc)) {
    return 0;
  }
  std::vector<std::uint32_t> nodes;
  if (subtree) {
    walk_up(row, n, [&](std::uint32_t k) { nodes.push_back(k); });
  } else {
    nodes.push_back(n);
  }
  const RECT box = box_rect(row, n);
  const POINT at = drag_start(window, box, start);
  RECT* rects = View_BeginBoxDrag(window, at.x, at.y, static_cast<std::uint32_t>(nodes.size()),
                                  box.left, box.top, subtree ? 1 : 0, n, 20);
  if (rects == nullptr) return 0;
  for (const std::uint32_t node : nodes) View_AddDragOutline(v, box_rect(row, node));
  record->drag_node = n;
  record->drag_subtree = subtree ? 1 : 0;
  return 1;
}

// The individual of the selected box; a link box answers for the box it stands for.
std::uint32_t selected_individual(const AncTreeState* record) {
  const AncLayoutRow* row = current_row(record);
  const std::uint32_t n = record->selected_node;
  if (row == nullptr || n == 0 || n > row->nodeCount) return 0;
  if (row->boxes[n].link == 0) return AncNode_Individual(row, n);
  const std::uint32_t to = row->nodes[n].reference;
  return to != 0 && to <= row->nodeCount ? AncNode_Individual(row, to) : 0;
}

// Leaving the tree: the selected box's individual goes on as the current one; a link box that
// continues no box stands for the chart's root.
void leave(AncTreeState* record) {
  View_ClearCurrentBox(&record->head);
  const AncLayoutRow* row = current_row(record);
  const std::uint32_t n = record->selected_node;
  if (row == nullptr || n == 0 || n > row->nodeCount) return;
  std::uint32_t individual = selected_individual(record);
  if (individual == 0 && row->boxes[n].link != 0 && row->nodes[n].reference == 0) {
    individual = AncNode_Individual(row, 1);
  }
  View_SelectionToFrame(&record->head, individual);
}

// Whether node n of the chart shows its individual's brothers and sisters in its box.
bool shows_siblings(const AncLayoutRow* row, std::uint16_t chart, std::uint32_t n) {
  if (n == 1 && chart == 1) return (row->flags & kAncRowPrimarySiblings) != 0;
  return (row->flags & kAncRowOtherSiblings) != 0;
}

// Marks with flag `code` exactly the individuals the view shows: every box of every chart and
// the brothers and sisters shown in family boxes. The mark bitmap starts empty, so that marks
// from an earlier question never pass for shown people.
void mark_shown(AncTreeState* record, unsigned code) {
  FamilyFile* file = file_of(&record->head);
  AncView* anc = record->anc;
  if (file == nullptr || anc == nullptr) return;
  if (code == IND_TEMP_1) Cache_ResetKind9(file, 0);
  for (std::uint16_t chart = 1; chart <= anc->row_count; ++chart) {
    const AncLayoutRow* row = AncView_Row(anc, chart);
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      const std::uint32_t ind = AncNode_Individual(row, n);
      if (ind == 0) continue;
      Ind_SetFlag(file, ind, code, 1);
      if (!shows_siblings(row, chart, n)) continue;
      const std::uint32_t parents = Ind_GetPreferredParents(file, ind);
      const std::uint32_t children = Mrg_GetChildCount(file, parents);
      for (std::uint32_t i = 1; i <= children; ++i) {
        const std::uint32_t child = Mrg_GetChild(file, parents, i);
        if (child != 0 && child != ind) Ind_SetFlag(file, child, code, 1);
      }
    }
  }
}

// The bubble over the box under the mouse (balloon text 205); a book's pages and a tree fitted
// to the window show none.
bool bubble_help(HWND window, const AncTreeState* record, BubbleRequest* request) {
  const ViewState* v = &record->head;
  const AncLayoutRow* row = current_row(record);
  if (request == nullptr || row == nullptr || record->anc->extent_pages != 0 || v->zoom == 0 ||
      !IsWindowEnabled(window) ||
      (GetParent(window) != nullptr && !IsWindowEnabled(GetParent(window)))) {
    return false;
  }
  POINT at{request->x, request->y};
  ScreenToClient(window, &at);
  ViewPoint point{};
  View_DPtoLP(window, &point, at.x, at.y);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    if (row->boxes[n].link != 0 || !shown(row, n)) continue;
    const RECT box = box_rect(row, n);
    if (point.x < box.left || point.x >= box.right || point.y < box.top || point.y >= box.bottom) {
      continue;
    }
    POINT corners[2]{};
    View_LPtoDP(window, ViewPoint{box.left, box.top, 0, 1}, &corners[0]);
    View_LPtoDP(window, ViewPoint{box.right, box.bottom, 0, 1}, &corners[1]);
    Bubble_SetRect(window, request, kAncBubbleBox,
                   RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    return true;
  }
  return false;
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
        return static_cast<LRESULT>(selected_individual(record));
      case kMsgViewContentsText:
        return AncTree_OnCopyText(record, lparam);
      case kMsgBubbleRequest:
        return bubble_help(window, record, reinterpret_cast<BubbleRequest*>(lparam)) ? 1 : 0;
      case kMsgViewMarkShown:
        mark_shown(record, static_cast<unsigned>(wparam));
        return 0;
      case kMsgViewIndChanged:
        // Another window changed the current individual: the chart follows it.
        if (record->head.owner != nullptr && record->head.owner->current_ind != record->root) {
          record->selected_node = 1;
          View_Rebuild(&record->head);
        }
        break;
      case kMsgViewMouseDown:
        select_at(window, record, *reinterpret_cast<const ViewPoint*>(lparam), false);
        return 0;
      case WM_LBUTTONDBLCLK:
        AncTree_OnDoubleClick(window, record, lparam);
        // A placed picture opens on the framework's road.
        if (PlacedObj_CurrentAttachment(&record->head) != 0)
          return View_SafeDispatch(window, message, wparam, lparam);
        return 0;
      case kMsgViewDragStart:
        return begin_drag(window, record, wparam != 0, lparam);
      case kMsgViewDropped: {
        const RECT* offset = reinterpret_cast<const RECT*>(lparam);
        if (record->drag_object != 0) {
          if (AncTree_MoveObject(record, record->drag_object, offset->left, offset->top)) {
            InvalidateRect(window, nullptr, TRUE);
          }
        } else if (AncTree_DropBox(record, offset->left, offset->top)) {
          InvalidateRect(window, nullptr, TRUE);
        }
        record->drag_node = 0;
        record->drag_object = 0;
        return 1;
      }
      case kMsgViewSuspend:
        leave(record);
        break;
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

// The standard pedigree's settings set: made with its fixed defaults when the file lacks it,
// in an undoable step, unless the file may not be written (no book holds a set that does not
// exist). A set that
// exists is left as it is: filling it again would write every value (texts and fonts in new
// blobs) and mark a clean file changed at every opening.
void standard_settings(ViewState* view) {
  FamilyFile* file = file_of(view);
  if (file == nullptr || DB_IsReadOnly(file) || Style_GetSet(file, kStylePedigreeSet) != 0) return;
  Undo_Begin(file, 0);
  Style_InitStandardPedigree(file, kStylePedigreeSet);
}

HWND AncTree_OnCreate(ViewState* view, int, int) {
  // A book view that holds this tree's settings as its current ones asks the first build to
  // tell a tree that changed much since its boxes were moved.
  FamilyFile* file = file_of(view);
  record_of(view)->first_build = file != nullptr && g_book.view_is_current != nullptr &&
                                         g_book.view_is_current(file, view->styleSet)
                                     ? 1
                                     : 0;
  if (view->kind == kViewKindStandardPedigree) standard_settings(view);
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

AncTreeState* AncTree_Record(ViewState* view) {
  if (!View_IsState(view) ||
      (view->kind != kViewKindAncestorTree && view->kind != kViewKindStandardPedigree)) {
    return nullptr;
  }
  AncTreeState* record = record_of(view);
  return record->tag[0] == 'A' && record->tag[1] == 'T' ? record : nullptr;
}

bool AncTree_HasMovedBoxes(const AncTreeState* record, int kind) {
  if (record == nullptr) return false;
  if (kind == kViewKindAncestorTree) return record->boxes_moved != 0;
  if (kind == kViewKindStandardPedigree) {
    return record->boxes_moved != 0 || record->objects_moved != 0;
  }
  return false;
}

void AncTree_ClearChanges(AncTreeState* record, bool current_box) {
  if (record == nullptr) return;
  record->boxes_moved = 0;
  record->objects_moved = 0;
  if (current_box) View_ClearCurrentBox(&record->head);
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

AncLayoutRow* row_of(AncTreeState* record) {
  if (record->anc == nullptr || record->anc->row_count == 0) return nullptr;
  return AncView_Row(record->anc, 1);
}

// The number of boxes of the chart that show the individual: a stored move keeps it, and a move
// stored when the individual showed a different number of times is outdated.
std::uint16_t boxes_showing(const AncLayoutRow* row, std::uint32_t ind) {
  std::uint32_t count = 0;
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) count += AncNode_Individual(row, n) == ind;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
}

// The file the stored moves are written to; null while nothing may be written.
FamilyFile* writable_file(const AncTreeState* record) {
  FamilyFile* file = file_of(&record->head);
  if (file == nullptr || DB_IsReadOnly(file)) return nullptr;
  return file;
}

// A setting written only when it changes, so that showing a view never marks a file changed.
void store_if_changed(FamilyFile* file, StyleSet set, StyleKey key, std::uint32_t value) {
  if (Style_GetValue(file, set, 0, 0, key) != value) Style_SetValue(file, set, 0, 0, key, value, 0);
}

bool has_stored_positions(const AncTreeState* record) {
  const ViewState* v = &record->head;
  return BoxPos_Exists(v, v->styleSet, kAncPositionsKind) ||
         BoxPos_Exists(v, v->styleSet, kBoxPosPlacedKind);
}

// The root and the tree's size the stored moves were made for, kept while there are moves to
// keep them for; an undo or redo of the file leaves the values it restored.
void keep_positions_reference(AncTreeState* record) {
  FamilyFile* file = writable_file(record);
  if (file == nullptr || record->anc == nullptr || record->root == 0) return;
  const std::uint32_t mode = DB_GetMode(file);
  if (mode == kModeUndone || mode == kModeRedone || !has_stored_positions(record)) return;
  const ViewState* v = &record->head;
  store_if_changed(file, v->styleSet, kStyleKeyViewIndividual, record->root);
  store_if_changed(file, v->styleSet, kStyleKeyTreeWidth, v->layoutWidth);
  store_if_changed(file, v->styleSet, kStyleKeyTreeHeight, v->layoutHeight);
}

// Drops the entries of individuals the chart no longer shows, then walks up from the root: an
// outdated entry goes, and with it the entries of every box above it, whose places were relative
// to a tree that changed. False when no moves remain.
bool drop_stale_positions(AncTreeState* record, const AncLayoutRow* row) {
  ViewState* v = &record->head;
  const StyleSet set = v->styleSet;
  IdSet shown_ids;
  IdSet_Init(&shown_ids);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const std::uint32_t ind = AncNode_Individual(row, n);
    if (ind == 0) continue;
    if (IdSet_Add(&shown_ids, ind) != 0) {
      IdSet_SetCount(&shown_ids, ind, 1);
    } else {
      IdSet_AddToCount(&shown_ids, ind, 1);
    }
  }
  BoxPos_RemoveMissing(&shown_ids, v, set);
  BoxPos_LoadForView(v, set, kAncPositionsKind);
  if (BoxPos_ReadHeader(v->positions).count != 0) {
    std::vector<std::pair<std::uint32_t, bool>> stack{{1, false}};
    while (!stack.empty()) {
      auto [at, drop] = stack.back();
      stack.pop_back();
      if (at == 0 || at > row->nodeCount || !shown(row, at)) continue;
      const std::uint32_t ind = AncNode_Individual(row, at);
      if (ind != 0 && !drop && BoxPos_IsOutdated(v, &shown_ids, set, ind)) drop = true;
      if (ind != 0 && drop && BoxPos_FindEntry(v, ind, 0) >= 0) {
        BoxPos_Remove(v, set, ind, 0, kAncPositionsKind);
        BoxPos_LoadForView(v, set, kAncPositionsKind);
      }
      stack.emplace_back(AncNode_LowerParent(row, at), drop);
      stack.emplace_back(AncNode_UpperParent(row, at), drop);
    }
  }
  IdSet_Free(&shown_ids);
  return BoxPos_ReadHeader(v->positions).count != 0;
}

// The document grows right and down to hold boxes moved past its edges. Not done: boxes moved
// above or left of the chart's origin stay outside it, since the document starts at that origin
// (View_SetExtent); the framework's View_SetDocumentRect could give it an origin of its own.
void grow_document(AncTreeState* record) {
  RECT r = AncTree_ChartRect(record);
  ViewState* v = &record->head;
  // The title and the captions, where the user may have moved them, stay inside too.
  const AncLayoutRow* row = chart_row(record, 1);
  if (row != nullptr && r.right > r.left) {
    std::vector<std::uint32_t> objects{kAncTitleObject};
    for (std::uint16_t c = 2; c <= row->generationCount; ++c)
      objects.push_back(kAncCaptionObject + c);
    for (std::uint32_t object : objects) {
      const RECT o = AncTree_ObjectRect(record, object);
      if (o.right <= o.left) continue;
      r.right = std::max(r.right, o.right);
      r.bottom = std::max(r.bottom, o.bottom);
    }
  }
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

void AncTree_RestoreStoredPositions(AncTreeState* record) {
  ViewState* v = &record->head;
  AncView* anc = record->anc;
  FamilyFile* file = file_of(v);
  if (anc == nullptr || file == nullptr || record->root == 0) return;
  const StyleSet set = v->styleSet;
  const std::uint32_t stored_root = Style_GetValue(file, set, 0, 0, kStyleKeyViewIndividual);
  const bool foreign = stored_root != 0 && stored_root != record->root;
  if (foreign || !AncLayout_IsCustom(anc)) {
    // Moves made for another root or another tree type mean nothing here. A read-only file
    // keeps them, unapplied. A tree laid out as a book (a book item, each time it is measured
    // or printed) keeps its moves unapplied and its placed pictures and captions, which are
    // the user's own and no layout makes again.
    const bool book = !foreign && AncView_Setting(anc, kStyleKeyTreeType) == kAncBookLayout;
    if (writable_file(record) != nullptr && !book) {
      BoxPos_Reset(file, set, kAncPositionsKind);
      BoxPos_Reset(file, set, kBoxPosPlacedKind);
    }
    BoxPos_LoadForView(v, set, kBoxPosPlacedKind);
    BoxPos_FreeCopy(&v->positions);
    return;
  }
  BoxPos_LoadForView(v, set, kBoxPosPlacedKind);
  BoxPos_LoadForView(v, set, kAncPositionsKind);
  const AncLayoutRow* row = AncView_Row(anc, 1);
  const bool moved = BoxPos_ReadHeader(v->positions).count != 0 &&
                     (writable_file(record) == nullptr || drop_stale_positions(record, row));
  if ((moved || v->placedItems.entries != nullptr) && record->first_build != 0 &&
      BoxPos_TreeChangedMuch(v)) {
    HWND owner = v->owner != nullptr ? v->owner->owner : nullptr;
    MsgBox_StringId(owner, kAncTreeChangedMuch, MB_OK | MB_ICONINFORMATION);
  }
  if (!moved) {
    grow_document(record);
    return;
  }
  const std::uint16_t count = BoxPos_ReadHeader(v->positions).count;
  const BoxPosEntry* entries = BoxPos_Entries(v->positions);
  std::vector<AncMovedBox> moves;
  moves.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const BoxPosEntry& e = entries[i];
    moves.push_back(AncMovedBox{e.key, e.sub, e.dx1, e.dy1, e.dx2, e.dy2});
  }
  AncTree_ApplyStoredPositions(record, moves.data(), moves.size());
}

bool AncTree_DropBox(AncTreeState* record, std::int32_t dx, std::int32_t dy) {
  ViewState* v = &record->head;
  const AncLayoutRow* row = row_of(record);
  const std::uint32_t n = record->drag_node;
  if (row == nullptr || n == 0 || n > row->nodeCount || (dx == 0 && dy == 0)) return false;
  const std::uint32_t ind = AncNode_Individual(row, n);
  if (ind == 0) return false;
  const bool subtree = record->drag_subtree != 0;
  if (FamilyFile* file = writable_file(record)) {
    const StyleSet set = v->styleSet;
    Undo_Begin(file, kAncUndoMoveBox);
    if (!has_stored_positions(record)) {
      Style_SetValue(file, set, 0, 0, kStyleKeyTreeWidth, v->layoutWidth, 0);
      Style_SetValue(file, set, 0, 0, kStyleKeyTreeHeight, v->layoutHeight, 0);
    }
    store_if_changed(file, set, kStyleKeyViewIndividual, record->root);
    const std::uint32_t occurrence = AncTree_Occurrence(record, n);
    const int mode = subtree ? kBoxPosModeSecond : kBoxPosModeFirst;
    // The first move of an individual creates the entry, checked by the boxes that show them.
    if (!BoxPos_Add(v, set, ind, occurrence, 0, mode, dx, dy, kAncPositionsKind)) {
      BoxPos_Add(v, set, ind, occurrence, boxes_showing(row, ind), mode, dx, dy, kAncPositionsKind);
    }
    BoxPos_LoadForView(v, set, kAncPositionsKind);
    record->boxes_moved = 1;
  }
  return AncTree_MoveBox(record, n, dx, dy, subtree);
}

namespace {

// The stored move of one of the chart's own objects (0, 0 when none was stored).
POINT object_offset(const ViewState* v, std::uint32_t object) {
  if (v->placedItems.entries == nullptr) return POINT{0, 0};
  const BoxPosEntry* e = BoxPos_Entries(v->placedItems);
  for (std::uint16_t i = 0, count = BoxPos_ReadHeader(v->placedItems).count; i < count; ++i) {
    if (e[i].key == 0 && e[i].sub == object) return POINT{e[i].dx1, e[i].dy1};
  }
  return POINT{0, 0};
}

// The top of the highest box of the chart.
std::int32_t top_of_boxes(const AncLayoutRow* row) {
  std::int32_t top = row->boxes[1].y;
  for (std::uint32_t n = 2; n <= row->nodeCount; ++n) {
    if (shown(row, n)) top = std::min(top, row->boxes[n].y);
  }
  return top;
}

}  // namespace

RECT AncTree_ObjectRect(const AncTreeState* record, std::uint32_t object) {
  const AncLayoutRow* row = chart_row(record, 1);
  if (row == nullptr || row->nodeCount == 0) return RECT{};
  RECT r{};
  if (object == kAncTitleObject) {
    if ((row->flags & kAncRowTitle) == 0) return RECT{};
    r = RECT{row->titleX, row->titleY + kAncLabelSpacing, row->titleX + row->titleWidth,
             row->titleY + row->titleHeight};
  } else if (object > kAncCaptionObject + 1 && object <= kAncCaptionObject + row->generationCount) {
    if ((row->flags & kAncRowLabels) == 0) return RECT{};
    const AncGeneration& gen = row->generations[object - kAncCaptionObject];
    // Once objects were placed or moved, the captions stand over the highest box.
    const std::int32_t top = record->head.placedItems.entries != nullptr
                                 ? top_of_boxes(row) - row->labelHeight
                                 : row->topOffset;
    r = RECT{gen.caption_x, top, gen.caption_x + gen.caption_width,
             top + row->labelHeight - kAncLabelSpacing};
  } else {
    return RECT{};
  }
  const POINT moved = object_offset(&record->head, object);
  r.left += moved.x;
  r.right += moved.x;
  r.top += moved.y;
  r.bottom += moved.y;
  return r;
}

std::uint32_t AncTree_ObjectAt(const AncTreeState* record, POINT point) {
  const AncLayoutRow* row = chart_row(record, 1);
  if (row == nullptr) return 0;
  const auto inside = [&](std::uint32_t object) {
    const RECT r = AncTree_ObjectRect(record, object);
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  };
  // The title is drawn last: it lies on top.
  if (inside(kAncTitleObject)) return kAncTitleObject;
  for (std::uint16_t c = 2; c <= row->generationCount; ++c) {
    if (inside(kAncCaptionObject + c)) return kAncCaptionObject + c;
  }
  return 0;
}

bool AncTree_MoveObject(AncTreeState* record, std::uint32_t object, std::int32_t dx,
                        std::int32_t dy) {
  FamilyFile* file = writable_file(record);
  const RECT r = AncTree_ObjectRect(record, object);
  if (file == nullptr || r.right <= r.left || (dx == 0 && dy == 0)) return false;
  ViewState* v = &record->head;
  const StyleSet set = v->styleSet;
  Undo_Begin(file, kAncUndoMoveBox);
  if (!has_stored_positions(record)) {
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeWidth, v->layoutWidth, 0);
    Style_SetValue(file, set, 0, 0, kStyleKeyTreeHeight, v->layoutHeight, 0);
  }
  store_if_changed(file, set, kStyleKeyViewIndividual, record->root);
  if (!BoxPos_Update(v, set, 0, object, 0, kBoxPosModePlaced, dx, dy, 0, 0, kBoxPosPlacedKind)) {
    return false;
  }
  BoxPos_LoadForView(v, set, kBoxPosPlacedKind);
  record->objects_moved = 1;
  if (v->currentItem == kAncOwnObjectItem && record->selected_object == object) {
    v->currentItemRect = AncTree_ObjectRect(record, object);
  }
  grow_document(record);
  return true;
}

BoxFormat AncTree_BoxLook(AncTreeState* record, std::uint16_t chart, std::uint32_t n) {
  BoxFormat f{};
  const AncLayoutRow* row = chart_row(record, chart);
  if (row == nullptr || n == 0 || n > row->nodeCount) return f;
  ViewState* v = &record->head;
  const std::uint32_t ind = AncNode_Individual(row, n);
  ChartBox_InitStyle(v, &f, ind);
  const AncBox& box = row->boxes[n];
  if (box.link == 0 && ind != 0 && AncView_Setting(record->anc, kStyleKeyColorByGeneration) != 0) {
    // The absolute generation: a continuation chart's first column repeats its parent chart's
    // last two.
    const bool primary = (row->flags & kAncRowPrimary) != 0;
    const int generation = box.generation + row->generationOffset - (primary ? 0 : 2);
    ChartBox_ColorByGeneration(v, &f, static_cast<std::uint32_t>(std::max(generation, 0)));
  }
  if ((box.flags & kAncBoxContinuationRoot) != 0) f.fill = v->items.backgroundColor;
  if ((row->flags2 & kAncRowNonNatural) != 0 && box.link == 0 && ind != 0 &&
      (row->nodes[n].flags & kAncNodeFlagNatural) == 0) {
    // Parents that are not the natural ones: a notched frame.
    f.border_kind = kBorderNotched;
  }
  const RECT r = box_rect(row, n);
  f.width = r.right - r.left;
  f.height = r.bottom - r.top;
  BoxFmt_Init(&f);
  return f;
}

void AncTree_SetBookHooks(const AncBookHooks& hooks) { g_book = hooks; }

void AncTree_CollectBookRefs(AncTreeState* record) {
  ViewState* v = &record->head;
  AncView* anc = record->anc;
  FamilyFile* file = file_of(v);
  const BookRefHooks& refs = Print_BookRefHooks();
  if (anc == nullptr || file == nullptr || refs.begin_item == nullptr || refs.add == nullptr)
    return;
  refs.begin_item(v);
  for (std::uint16_t chart = 1; chart <= anc->row_count; ++chart) {
    const AncLayoutRow* row = AncView_Row(anc, chart);
    const std::uint32_t page = chart + anc->page_base;
    std::vector<std::uint32_t> shown_here;
    std::vector<std::uint32_t> siblings;
    for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
      const std::uint32_t ind = AncNode_Individual(row, n);
      if (ind == 0 || row->boxes[n].link != 0) continue;
      if ((row->boxes[n].flags & kAncBoxContinuationRoot) == 0 &&
          std::find(shown_here.begin(), shown_here.end(), ind) == shown_here.end()) {
        shown_here.push_back(ind);
      }
      if (!shows_siblings(row, chart, n)) continue;
      const std::uint32_t parents = Ind_GetPreferredParents(file, ind);
      const std::uint32_t children = Mrg_GetChildCount(file, parents);
      for (std::uint32_t i = 1; i <= children; ++i) {
        const std::uint32_t child = Mrg_GetChild(file, parents, i);
        if (child != 0 && child != ind) siblings.push_back(child);
      }
    }
    if (!shown_here.empty()) {
      refs.add(v, page, shown_here.data(), static_cast<std::uint32_t>(shown_here.size()));
    }
    for (std::uint32_t sibling : siblings) refs.add(v, page, &sibling, 1);
  }
  if (refs.end_item != nullptr) refs.end_item(v);
}
