#include "app/trees/descendant/desc_view_window.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/descendant/desc_build.h"
#include "app/trees/descendant/desc_copy_text.h"
#include "app/trees/descendant/desc_draw.h"
#include "app/trees/descendant/desc_file_families.h"
#include "app/trees/descendant/desc_hit.h"
#include "app/trees/descendant/desc_move.h"
#include "app/trees/descendant/desc_view.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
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
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"

namespace {

// Posted when the screen's painting found a box too small for its text: the warning shows once
// per build, and never for a repaint, a printed page or a copy, which paint every box again.
constexpr UINT kMsgDescTextCut = WM_APP + 0x44;
constexpr unsigned kDescMsgTextCut = 6189;
constexpr unsigned kDescMsgLargeTree = 6134;     // OK/Cancel, the count
constexpr unsigned kDescMsgTreeTooLarge = 6135;  // the most boxes a tree may have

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

// Room added to the measured width of a caption or the title: the screen's fonts may set a text
// a little wider than the printer's that measured it, and the last letters would be cut there.
std::int32_t with_slack(std::int32_t width) { return width + std::max(240, width / 10); }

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
    // Measured in the individual's box style, whose frame lines take their share of the width.
    BoxFormat f{};
    ChartBox_InitStyle(view_, &f, individual);
    ChartBox_Draw(view_, &ctx_, &f, individual, duplicate, marriage, ChartBoxLook{});
    // Each box is as wide as its widest line (variable sizes), within the view's widest box.
    const BoxLineSet* lines = BoxText_GetWork();
    std::int32_t widest = 0;
    for (std::uint16_t i = 0; i < lines->count; ++i) {
      if (lines->lines[i].kind == kBoxLineText) widest = std::max(widest, lines->lines[i].width);
    }
    const std::int32_t frame = f.width - f.inner_width;
    // The text is measured with the printer's fonts but drawn with the screen's, which may set
    // it a little wider: the box keeps a twentieth to spare, or a name runs into its edge.
    const std::int32_t text = widest + widest / 20 + 48;
    const std::int32_t widest_box = std::max({f.width, view_->items.maxBoxWidth, kLeastBoxWidth});
    const std::int32_t width = std::clamp(text + frame, kLeastBoxWidth, widest_box);
    return DescBoxSize{width, f.height, {0, 0, 0}};
  }
  DescBoxSize MeasureContinuation(std::uint16_t, std::uint16_t, std::uint16_t) override {
    return DescBoxSize{2400, 480, {0, 0, 0}};
  }
  bool MeasureTitle(std::int32_t* width, std::int32_t* height) override {
    SIZE size{};
    if (ChartTitle_Measure(view_, &ctx_, &size) == 0) return false;
    *width = with_slack(size.cx);
    *height = size.cy;
    return true;
  }
  DescBoxSize MeasureCaption(std::uint16_t generation) override {
    const SIZE size = DescDraw_MeasureCaption(view_, &ctx_, generation);
    return DescBoxSize{with_slack(size.cx), size.cy, {0, 0, 0}};
  }
  void MeasureDocument(std::int32_t, std::int32_t, std::int32_t* left, std::int32_t* top) override {
    // A book's chart fills its page from the page's corner.
    *left = view_->pageMode != 0 ? 0 : kMargin;
    *top = view_->pageMode != 0 ? 0 : kMargin;
  }
  bool SetExtent(std::int32_t width, std::int32_t height) override {
    return View_SetExtent(window_, static_cast<std::uint32_t>(width + 2 * kMargin),
                          static_cast<std::uint32_t>(height + 2 * kMargin));
  }
  // A large tree may take long to lay out: the user chooses; Cancel shows fewer generations.
  bool AcceptBoxCount(std::uint32_t count) override {
    return MsgBox_StringId(window_, kDescMsgLargeTree, MB_OKCANCEL | MB_ICONEXCLAMATION, count) ==
           IDOK;
  }
  void TooManyBoxes(std::uint32_t most) override {
    MsgBox_StringId(window_, kDescMsgTreeTooLarge, MB_OK | MB_ICONSTOP, most);
  }
  // The generations the tree had to give up stay given up: the next build starts from the
  // count that fitted.
  void StoreGenerations(std::uint16_t generations) override {
    FamilyFile* file = file_of(view_);
    if (file == nullptr || view_->styleSet == 0 || DB_IsReadOnly(file)) return;
    Undo_Begin(file, 0);
    Style_SetValue(file, view_->styleSet, 0, 0, kStyleKeyGenerations, generations, 0);
  }
  void Warning(std::uint16_t id) override { MsgBox_Warning(window_, id); }
  bool DropLastItem() override {
    if (view_->items.count == 0) return false;
    --view_->items.count;
    return true;
  }
  // The boxes were laid out without the dropped items: the view goes on without them, and a
  // writable file's settings lose them in one undoable step.
  void KeepDroppedItems(std::uint16_t count) override {
    FamilyFile* file = file_of(view_);
    if (file == nullptr || view_->styleSet == 0 || DB_IsReadOnly(file)) return;
    view_->items.count = static_cast<std::uint16_t>(view_->items.count + count);
    for (std::uint16_t k = 0; k < count; ++k) View_DeleteItem(view_, 0, 0, 0);
  }
  void RestoreDroppedItems(std::uint16_t count) override {
    view_->items.count = static_cast<std::uint16_t>(view_->items.count + count);
  }
  // Only a tree in page mode asks; elsewhere the build gives up generations without asking.
  bool TooBigChoosesUndo(bool can_undo) override {
    return ViewTooBig_Dialog(window_, can_undo ? kTooBigUndo : 0, kViewKindDescendantTree) ==
           kTooBigUndo;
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
  std::uint16_t selectedRow = 1;
  bool built = false;
  bool book = false;       // one chart a page
  bool dragAlone = false;  // the drag under way moves the selected box without its subtree
  bool cutTold = false;    // the warning about cut box text was given for this build
};

namespace {

DescBookBuildFn g_book_builder = nullptr;

// The individuals of each chart, each once a page, handed to the book.
void collect_book_refs(ViewState* v, const DescTreeState* state) {
  const BookRefHooks& refs = Print_BookRefHooks();
  if (refs.is_active == nullptr || refs.add == nullptr || !refs.is_active(v)) return;
  if (refs.begin_item != nullptr) refs.begin_item(v);
  std::vector<std::uint32_t> shown;
  for (std::uint16_t r = 1; r <= state->layout.row_count; ++r) {
    const DescLayoutRow& row = state->layout.rows[r];
    if (state->book) shown.clear();
    for (std::uint32_t n = 1; n <= row.nodeCount && n < row.nodes.size(); ++n) {
      const DescNode& node = row.nodes[n];
      if (node.kind != 1 || node.word1 == 0) continue;
      if (std::find(shown.begin(), shown.end(), node.word1) == shown.end())
        shown.push_back(node.word1);
    }
    if (state->book && !shown.empty())
      refs.add(v, r, shown.data(), static_cast<std::uint32_t>(shown.size()));
  }
  if (!state->book && !shown.empty())
    refs.add(v, 1, shown.data(), static_cast<std::uint32_t>(shown.size()));
}

const DescLayoutRow* chart_at(const DescTreeState* state, std::uint16_t row) {
  if (state == nullptr || !state->built) return nullptr;
  if (row == 0 || row > state->layout.row_count) row = 1;
  return &state->layout.rows[row];
}

// The node a box stands for: a continuation box's is the box it belongs to (the individual
// whose family goes on elsewhere, or comes from elsewhere); any other box stands for itself.
std::uint32_t stood_for(const DescLayoutRow& row, std::uint32_t node) {
  if (node == 0 || node >= row.nodes.size() || row.nodes[node].kind != 0) return node;
  const std::uint32_t owner = row.nodes[node].word1;
  return owner < row.nodes.size() ? owner : node;
}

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

// The root: the frame's current individual, or the file's first live one. A click in the view makes
// the clicked individual current without re-rooting the tree under the user's pointer.
std::uint32_t choose_root(DescTreeRecord* record) {
  ViewState* v = &record->head;
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  const std::uint32_t current = v->owner->current_ind;
  const std::uint32_t kept = record->root;
  if (kept != 0 && record->clicked != 0 && current == record->clicked && kept < Ind_Limit(file) &&
      Ind_IsLive(file, kept)) {
    return kept;
  }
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
  if (const std::uint32_t generations = get(kStyleKeyGenerations); generations != 0) {
    options->generations = static_cast<std::uint16_t>(std::min<std::uint32_t>(generations, 99));
  }
  options->captions = get(kStyleKeyLabelRows) != 0;
  options->no_repeat = get(kStyleKeyDuplicates) == 0;
  options->variable = get(kStyleKeyVariableSize) != 0;
  options->avoid_page_breaks = get(kStyleKeyOverlapPages) == 0;
  // Arrangement 0 tries both arrangements and keeps the better; 1 is horizontal; 2 (and 3) one
  // column.
  const std::uint32_t arrangement = get(kStyleKeyDescArrangement);
  options->automatic = arrangement == 0;
  options->one_column = arrangement >= 2;
}

// Makes the document hold every box after boxes were moved: a box moved above or left of the
// tree's corner brings the whole chart along, so nothing is left where no one can scroll.
void fit_document(HWND window, DescLayoutRow& row) {
  const RECT bounds = DescTree_RowBounds(row);
  const std::int32_t dx = std::max<std::int32_t>(0, kMargin - bounds.left);
  const std::int32_t dy = std::max<std::int32_t>(0, kMargin - bounds.top);
  if (dx != 0 || dy != 0) {
    for (std::uint32_t n = 1; n < row.nodes.size(); ++n) {
      row.nodes[n].x += dx;
      row.nodes[n].y += dy;
    }
  }
  // The size the layout gave the document (ScreenServices::SetExtent), grown only when a box
  // reaches past it.
  const std::int32_t laid_width = row.totalWidth + 2 * kMargin;
  const std::int32_t laid_height = row.totalHeight + 2 * kMargin;
  const std::int32_t width = std::max(laid_width, bounds.right + dx + kMargin);
  const std::int32_t height = std::max(laid_height, bounds.bottom + dy + kMargin);
  if (width == laid_width && height == laid_height && dx == 0 && dy == 0) return;
  View_SetExtent(window, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

// The stored moves: dropped with the placed items when they were made for another root, kept
// unapplied when the tree is a book (whose boxes do not move), otherwise applied to the fresh
// chart. A read-only file is never written.
void stored_positions(DescTreeRecord* record, DescTreeState* state) {
  ViewState* v = &record->head;
  FamilyFile* file = file_of(v);
  if (file == nullptr || v->styleSet == 0 || !state->built) return;
  const StyleSet set = v->styleSet;
  const bool writable = !DB_IsReadOnly(file);
  const std::uint32_t stored_root = Style_GetValue(file, set, 0, 0, kStyleKeyViewIndividual);
  const bool foreign = stored_root != 0 && stored_root != state->root;
  if (state->book && !foreign) {
    // A book's boxes do not move: its moves stay unapplied, and the pictures and captions
    // placed on it stay with it, since no layout makes them again.
    BoxPos_LoadForView(v, set, kBoxPosPlacedKind);
  } else if (foreign) {
    if (!writable) return;
    BoxPos_Reset(file, set, 0);
    BoxPos_Reset(file, set, kBoxPosPlacedKind);
    BoxPos_LoadForView(v, set, kBoxPosPlacedKind);
  } else {
    DescTree_ApplyPositions(v, state->layout.rows[1], writable);
  }
  if (writable && !state->book && stored_root != state->root) {
    Style_SetValue(file, set, 0, 0, kStyleKeyViewIndividual, state->root, 0);
  }
}

void build(HWND window, DescTreeRecord* record) {
  ViewState* v = &record->head;
  const std::uint32_t previous =
      record->state != nullptr && record->state->built ? DescTreeView_Selected(window) : 0;
  release(record);
  auto* state = new DescTreeState;
  record->state = state;
  load_items(v);
  state->root = choose_root(record);
  record->root = state->root;
  if (state->root == 0) {
    View_SetExtent(window, 2 * kMargin, 2 * kMargin);
    View_Layout(window, false, v->zoom);
    return;
  }
  state->services = std::make_unique<ScreenServices>(v, window);
  state->family = std::make_unique<DescFileFamilies>(file_of(v));
  state->layout.services = state->services.get();
  state->layout.family = state->family.get();
  state->layout.file = file_of(v);
  state->layout.settings = v->styleSet;
  DescBuildOptions options;
  options.generations = record->generations;
  settings_options(v, &options);
  const std::uint16_t number = DescLayoutRow_Add(&state->layout);
  FamilyFile* file = file_of(v);
  state->book = g_book_builder != nullptr && file != nullptr && v->styleSet != 0 &&
                Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyDescBookLayout) != 0;
  v->pageMode = state->book ? 1 : 0;
  std::uint16_t result = 0;
  if (state->book) {
    DescView& layout = state->layout;
    layout.paged = true;
    layout.book_item = v->bookItem != 0;
    layout.center = Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyCenter) != 0;
    layout.window = window;
    layout.page_width = v->bodyWidth != 0 ? static_cast<std::int32_t>(v->bodyWidth) : 18000;
    layout.page_height = v->bodyHeight != 0 ? static_cast<std::int32_t>(v->bodyHeight) : 24000;
    options.can_undo = Undo_CanUndo(file);
    result = g_book_builder(&layout, state->root, options);
    // Custom tree was chosen: the next build lays the tree out as one chart.
    if (!layout.book_layout) Style_SetValue(file, v->styleSet, 0, 0, kStyleKeyDescBookLayout, 0, 0);
  } else {
    // The printed pages: boxes that a page edge would cut are moved onto the next page.
    DescView& layout = state->layout;
    layout.page_width = static_cast<std::int32_t>(v->bodyWidth);
    layout.page_height = static_cast<std::int32_t>(v->bodyHeight);
    layout.page_overlap_x = static_cast<std::int32_t>(v->overlapX);
    layout.page_overlap_y = static_cast<std::int32_t>(v->overlapY);
    if (layout.page_width <= 0 || layout.page_height <= 0) options.avoid_page_breaks = false;
    options.can_undo = Undo_CanUndo(file);
    result = DescLayout_Build(&layout, number, state->root, options);
  }
  static int again = 0;
  if (result == kDescBuildAgain && again < 3) {
    ++again;
    build(window, record);
    --again;
    return;
  }
  // Only the user's own Undo takes the last change back; a stop keeps everything.
  if (result == kDescUndoChosen) PostMessage(window, WM_COMMAND, kViewCmdUndo, 0);
  // The measuring context holds the view's fonts and devices, which may be made again before the
  // next build: it lives only as long as the build.
  state->layout.services = nullptr;
  state->services.reset();
  state->built = result == kDescLaidOut && state->layout.row_count >= 1;
  if (state->built) {
    const DescLayoutRow& row = state->layout.rows[1];
    const std::uint32_t want = previous != 0 ? previous : state->root;
    state->selectedNode = DescHit_NodeOf(row, want);
    std::uint32_t boxes = 0;
    for (std::uint16_t r = 1; r <= state->layout.row_count; ++r) {
      boxes += state->layout.rows[r].nodeCount;
    }
    v->statusCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, boxes));
  }
  if (state->built) stored_positions(record, state);
  // Moves reset by the user or dropped for another root or a book leave nothing to keep.
  if (file != nullptr && v->styleSet != 0 && !BoxPos_Exists(v, v->styleSet, 0) &&
      !BoxPos_Exists(v, v->styleSet, 1) && !BoxPos_Exists(v, v->styleSet, kBoxPosPlacedKind)) {
    record->boxes_moved = 0;
  }
  // Moved boxes, and bands moved down off page breaks, may reach past the laid-out size.
  if (state->built && !state->book) fit_document(window, state->layout.rows[1]);
  if (state->built && state->book) {
    // One chart a page: page n draws chart n.
    View_SetExtentPages(window, static_cast<std::uint32_t>(state->layout.page_width),
                        state->layout.row_count);
  }
  View_Layout(window, false, v->zoom);
  if (state->built) collect_book_refs(v, state);
}

// Set while the window paints itself: the selection is the screen's, a printed or exported page
// shows the chart alone.
bool g_painting = false;

void draw(DescTreeRecord* record) {
  ViewState* v = &record->head;
  if (record->state == nullptr || !record->state->built) return;
  const DescTreeState* state = record->state;
  const std::uint16_t row = state->book ? static_cast<std::uint16_t>(v->page) : 1;
  const DescLayoutRow* chart = chart_at(state, row);
  if (chart == nullptr) return;
  const bool selected_here =
      g_painting && (chart->number == state->selectedRow || (!state->book && row == 1));
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
  const bool fitted =
      DescDraw_Paint(v, &ctx, *chart, v->pageRect, selected_here ? state->selectedNode : 0);
  DrawCtx_End(&ctx);
  if (!fitted && g_painting && !state->cutTold) {
    record->state->cutTold = true;
    PostMessage(v->hwnd, kMsgDescTextCut, 0, 0);
  }
}

LRESULT current_box(DescTreeRecord* record, ViewLocation* location) {
  const DescTreeState* state = record->state;
  if (state == nullptr || !state->built || state->selectedNode == 0) return 0;
  const DescLayoutRow* row = chart_at(state, state->book ? state->selectedRow : 1);
  location->rect = DescHit_NodeRect(*row, state->selectedNode);
  location->page = state->book ? row->number : 1;
  return 1;
}

// A press selects the box under it, which becomes the frame's current individual (the status bar
// shows it); the tree keeps its root.
void select_at(HWND window, DescTreeRecord* record, const ViewPoint& p) {
  DescTreeState* state = record->state;
  if (state == nullptr || !state->built) return;
  if (state->book) state->selectedRow = DescTreeView_ChartOfPage(window, p.page)->number;
  ViewState* v = &record->head;
  if (!DescTreeView_SelectAt(window, p.x, p.y)) {
    // A picture box under the point becomes the current one and the tree's box is let go, so
    // that a drag from here moves the picture.
    if (!state->book && ChartBox_Locate(v, POINT{p.x, p.y}, true) != 0) {
      state->selectedNode = 0;
      InvalidateRect(window, nullptr, TRUE);
    }
    return;
  }
  // A box and a picture box are never both selected.
  if (View_ClearCurrentBox(v) != 0) InvalidateRect(window, nullptr, TRUE);
  const std::uint32_t individual = DescTreeView_Selected(window);
  FrameDoc* owner = record->head.owner;
  if (individual == 0 || owner == nullptr || owner->current_ind == individual) return;
  owner->current_ind = individual;
  owner->current_mrg = 0;
  record->clicked = individual;
}

// What a move records of itself for the usage log: the kind of object and how many outlines
// the drag showed.
void record_move(const char* object, std::size_t count) {
  Aq_record_event("Moved Object", object);
  Aq_record_group_start("Moved Object Count");
  const std::string item = std::string(object) + " Count";
  Aq_record_group_add(item.c_str(), std::to_string(count).c_str());
}

// The outlines a drag shows: the selected box, or with its subtree every box it carries; with no
// box selected, the current picture box.
void begin_drag(HWND window, DescTreeRecord* record, bool alone, LPARAM point) {
  DescTreeState* state = record->state;
  if (state == nullptr || !state->built || state->book) return;
  ViewState* v = &record->head;
  if (state->selectedNode == 0) {
    RECT picture{};
    if (ChartBox_CurrentRect(v, &picture) == 0) return;
    RECT* rects = View_BeginBoxDrag(window, GET_X_LPARAM(point), GET_Y_LPARAM(point), 1,
                                    picture.left, picture.top, 0, 0, 20);
    if (rects == nullptr) return;
    View_AddDragOutline(v, picture);
    record_move("Picture Box", 1);
    return;
  }
  const DescLayoutRow& row = state->layout.rows[1];
  if (row.nodes[state->selectedNode].kind != 1) return;
  std::vector<std::uint32_t> nodes{state->selectedNode};
  if (!alone) nodes = DescMove_Subtree(row, state->selectedNode);
  const RECT box = DescHit_NodeRect(row, state->selectedNode);
  RECT* rects =
      View_BeginBoxDrag(window, GET_X_LPARAM(point), GET_Y_LPARAM(point),
                        static_cast<std::uint32_t>(nodes.size()), box.left, box.top, 0, 0, 20);
  if (rects == nullptr) return;
  // The dragged box's outline goes first: the drop's offset is its travel.
  std::stable_partition(nodes.begin(), nodes.end(),
                        [&](std::uint32_t n) { return n == state->selectedNode; });
  for (const std::uint32_t node : nodes) View_AddDragOutline(v, DescHit_NodeRect(row, node));
  state->dragAlone = alone;
  record_move("Descendent Tree Box", nodes.size());
}

// Over a box of a tree whose boxes move, the pointer shows what a drag would move: the box with
// everything below it, or with Ctrl the box alone (as over a picture box).
// The displays draw only the system's cursor shapes (a program's own cursor shows as the hand),
// so the system's four-way arrow and hand tell the subtree move and the single-box move apart.
bool set_move_cursor(HWND window, DescTreeRecord* record) {
  const DescTreeState* state = record->state;
  if (state == nullptr || !state->built || state->book || !IsWindowEnabled(window)) return false;
  HWND parent = GetParent(window);
  if (parent != nullptr && !IsWindowEnabled(parent)) return false;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(window, &at);
  ViewPoint p{};
  View_DPtoLP(window, &p, at.x, at.y);
  const DescLayoutRow& row = state->layout.rows[1];
  const bool on_box = DescHit_Test(row, p.x, p.y) != 0;
  ViewState* v = &record->head;
  if (!on_box && ChartBox_Locate(v, POINT{p.x, p.y}, false) == 0) return false;
  const bool single = !on_box || GetKeyState(VK_CONTROL) < 0;
  Cursor_Set(Cursor_Load(nullptr, single ? IDC_HAND : IDC_SIZEALL));
  return true;
}

void dropped(HWND window, DescTreeRecord* record, const RECT* offset) {
  DescTreeState* state = record->state;
  if (state == nullptr || !state->built || state->book) return;
  ViewState* v = &record->head;
  DescLayoutRow& row = state->layout.rows[1];
  if (state->selectedNode == 0) {
    // The current picture box, stored by the framework.
    if ((offset->left == 0 && offset->top == 0) || !View_HasCurrentBox(v)) return;
    if (!ChartBox_MoveCurrent(v, POINT{offset->left, offset->top})) return;
    record->boxes_moved = 1;
    fit_document(window, row);
    InvalidateRect(window, nullptr, TRUE);
    return;
  }
  if (!DescMove_Drop(v, row, state->selectedNode, state->dragAlone, offset->left, offset->top)) {
    return;
  }
  v->hasStoredPositions = 1;
  record->boxes_moved = 1;
  fit_document(window, row);
  InvalidateRect(window, nullptr, TRUE);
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
      case WM_PAINT: {
        g_painting = true;
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        g_painting = false;
        return result;
      }
      case kMsgViewCurrentBox:
      case kMsgViewSelectedRect:
        return current_box(record, reinterpret_cast<ViewLocation*>(lparam));
      case kMsgViewSelectedInd:
        return static_cast<LRESULT>(DescTreeView_Selected(window));
      case kMsgViewContentsText:
        return DescTreeView_OnCopyText(window, lparam);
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
      case kMsgViewSuspend:
        // Leaving the tree: the selected box's individual goes on as the current one.
        View_ClearCurrentBox(&record->head);
        if (record->state != nullptr && record->state->built) {
          // A continuation box gives way to the box of the individual it stands for.
          std::uint32_t& node = record->state->selectedNode;
          const DescLayoutRow* row = chart_at(record->state, DescTreeView_SelectedChart(window));
          if (row != nullptr && stood_for(*row, node) != node) {
            node = stood_for(*row, node);
            InvalidateRect(window, nullptr, TRUE);
          }
          View_SelectionToFrame(&record->head, DescTreeView_Selected(window));
        }
        break;
      case kMsgDescTextCut:
        MsgBox_StringId(window, kDescMsgTextCut, MB_OK | MB_ICONEXCLAMATION);
        return 0;
      case kMsgViewMouseDown:
        select_at(window, record, *reinterpret_cast<const ViewPoint*>(lparam));
        return 0;
      case kMsgViewDragStart:
        begin_drag(window, record, wparam == 0, lparam);
        return 0;
      case kMsgViewDropped:
        dropped(window, record, reinterpret_cast<const RECT*>(lparam));
        return 0;
      case WM_SETCURSOR:
        if (LOWORD(lparam) == HTCLIENT && set_move_cursor(window, record)) return 1;
        break;
      case WM_LBUTTONDBLCLK: {
        ViewPoint p{};
        View_DPtoLP(window, &p, static_cast<std::int16_t>(LOWORD(lparam)),
                    static_cast<std::int16_t>(HIWORD(lparam)));
        if (DescTreeView_FollowAt(window, p.page, p.x, p.y)) return 0;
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

DescTreeRecord* DescTreeView_RecordOf(ViewState* view) {
  if (!View_IsState(view) || view->kind != kViewKindDescendantTree) return nullptr;
  DescTreeRecord* record = record_of(view);
  return record->tag[0] == 'D' && record->tag[1] == 'T' ? record : nullptr;
}

bool DescTreeView_HasMovedBoxes(const DescTreeRecord* record) {
  return record != nullptr && record->boxes_moved != 0;
}

void DescTreeView_ClearChanges(DescTreeRecord* record) {
  if (record != nullptr) record->boxes_moved = 0;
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
  const DescTreeRecord* record = DescTreeView_Record(window);
  if (record == nullptr) return 0;
  const DescLayoutRow* row = chart_at(record->state, DescTreeView_SelectedChart(window));
  if (row == nullptr) return 0;
  return DscTree_GetNodeIndividual(*row, stood_for(*row, record->state->selectedNode));
}

void DescTreeView_SetBookBuilder(DescBookBuildFn build) { g_book_builder = build; }

const DescLayoutRow* DescTreeView_ChartOfPage(HWND window, std::uint32_t page) {
  const DescTreeRecord* record = DescTreeView_Record(window);
  if (record == nullptr) return nullptr;
  const DescTreeState* state = record->state;
  return chart_at(state, state != nullptr && state->book ? static_cast<std::uint16_t>(page) : 1);
}

std::uint16_t DescTreeView_SelectedChart(HWND window) {
  const DescTreeRecord* record = DescTreeView_Record(window);
  if (record == nullptr || record->state == nullptr || !record->state->book) return 1;
  return record->state->selectedRow;
}

bool DescTreeView_FollowAt(HWND window, std::uint32_t page, std::int32_t x, std::int32_t y) {
  const DescLayoutRow* row = DescTreeView_ChartOfPage(window, page);
  if (row == nullptr) return false;
  const std::uint32_t node = DescHit_Test(*row, x, y);
  if (node == 0 || row->nodes[node].kind != 0) return false;
  DescTreeState* state = DescTreeView_Record(window)->state;
  const std::uint16_t target = DscTree_GetContTarget(*row, node);
  const DescLayoutRow* other = chart_at(state, target);
  if (target == 0 || other == nullptr || other->number != target) return false;
  // The box on the other chart that names this one: a continued-on box answers a continued-from
  // box and the other way round.
  const bool on = DscTree_IsContOn(*row, node);
  for (std::uint32_t k = 1; k < other->nodes.size(); ++k) {
    if (other->nodes[k].kind != 0 || DscTree_GetContTarget(*other, k) != row->number) continue;
    if (on ? !DscTree_IsContFrom(*other, k) : !DscTree_IsContOn(*other, k)) continue;
    state->selectedRow = target;
    state->selectedNode = k;
    InvalidateRect(window, nullptr, TRUE);
    return true;
  }
  return false;
}

bool DescTreeView_SelectAt(HWND window, std::int32_t x, std::int32_t y) {
  const DescTreeRecord* record = DescTreeView_Record(window);
  if (record == nullptr) return false;
  const DescLayoutRow* row =
      chart_at(record->state,
               record->state != nullptr && record->state->book ? record->state->selectedRow : 1);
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
