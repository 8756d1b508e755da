// The labels and cards view: the record, the window procedure, the rebuild and the table's
// set-up, the row source over the label entries, the text of a label's lines and the outlines
// of the positions a page leaves empty.
#include "app/reports/labels/labels_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_group.h"
#include "app/reports/table/table_view_msg.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/pen_brush.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelsToolbar = 9;
constexpr int kValueTypeLayout = 16;  // blank rows and rules: no text
// Row value 4: kind, borrowed-address flag, row option.
constexpr int kRowBorrowedShift = 16;
// Value 4 packs three things: kind from bit 0, the borrowed flag from bit 16 and the option from
// bit 24. Kind 2 with a borrowed address and option 3 gives 0x03010002.
constexpr int kRowOptionShift = 24;

// Depends on Labels_SetupTable having stored the record in the table's owner, so it holds for
// callbacks that run after set-up.
LabelsView* labels_of(ReportTable* t) { return static_cast<LabelsView*>(t->owner); }

FamilyFile* file_of(const LabelsView* l) {
  return l->head.owner != nullptr ? l->head.owner->file : nullptr;
}

// Gives 0 when the view has no file, so callers can't tell a missing file from a setting stored as
// 0.
std::uint32_t setting(const LabelsView* l, StyleKey key) {
  FamilyFile* file = file_of(l);
  return file != nullptr ? Style_GetValue(file, l->head.styleSet, 0, 0, key) : 0;
}

std::uint32_t group_of(const LabelsView* l) {
  const std::uint32_t group = setting(l, kStyleKeyGroup);
  return group != 0 ? group : kGroupEverybody;
}

// Turns one entry into the row the table passes around. Value 0, the individual, marks the row as
// filled, and value 2, the index, is the cursor from which Labels_NextRow and Labels_PrevRow step.
// The index isn't checked here; callers must keep it below the entry count.
void fill_row(const LabelsView* l, std::uint32_t index, ReportRow* row) {
  const LabelEntry& e = (*l->entries)[index];
  row->value[0] = e.individual;
  row->value[1] = 0;
  row->value[2] = index;
  row->value[3] = e.marriage;
  row->value[4] = std::uint32_t{e.kind} | (std::uint32_t{e.borrowedAddress} << kRowBorrowedShift) |
                  ((l->rowOption & 0xFFu) << kRowOptionShift);
}

// Empties the entry vector but keeps it allocated, so a rebuild can refill the same one. The table
// pointer and the count are reset with it, because the message handlers test the pointer before
// they use the table.
void free_contents(LabelsView* l) {
  ReportTable_Free(l->table);
  l->table = nullptr;
  if (l->entries != nullptr) l->entries->clear();
  l->entryCount = 0;
}

// The sort of the view's group by the settings' sort item and direction.
void set_sort(LabelsView* l) {
  FamilyFile* file = file_of(l);
  if (file == nullptr) return;
  const bool ascending = setting(l, kStyleKeySortDirection) != 0;
  // A sort item other than name or date leaves the group in its stored order. For the two handled
  // items the even code is ascending and the odd one descending, so dates in descending order give
  // 3.
  int order = kGroupStored;
  switch (setting(l, kStyleKeySortField)) {
    case IND_NAME:
      order = ascending ? 0 : 1;
      break;
    case IND_DATE_0:
      order = ascending ? 2 : 3;
      break;
    default:
      break;
  }
  Group_SetSort(file, group_of(l), order);
}

void rebuild_now(HWND window, LabelsView* l) {
  (void)window;
  Labels_Rebuild(l);
}

// Attaches the record to its new window before the general WM_CREATE handling, so messages sent
// during that handling find window, table and entries in a defined state. The cast from ViewState
// is valid only while head stays the first member of LabelsView; size and tag confirm the kind
// before any label field is written.
LRESULT on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  LabelsView* l = nullptr;
  if (v != nullptr && View_IsState(v)) {
    auto* candidate = reinterpret_cast<LabelsView*>(v);
    if (candidate->size == kLabelsViewSize && candidate->tag[0] == 'L' && candidate->tag[1] == 'C')
      l = candidate;
  }
  if (l != nullptr) {
    l->window = window;
    l->table = nullptr;
    // Makes the first Labels_Rebuild check for borrowed addresses; later rebuilds skip that check.
    l->firstBuildPending = 1;
    if (l->entries == nullptr) l->entries = new std::vector<LabelEntry>();
  }
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  // A result of -1 makes Windows abandon the window, so whatever was built during the dispatch is
  // released here.
  if (result == -1 && l != nullptr) free_contents(l);
  return result;
}

void draw_grid(LabelsView* l) {
  ViewState* v = &l->head;
  if (l->table != nullptr) l->table->cb.Paint(l->table);
  if (v->dc == nullptr || l->table == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  // The screen only: a printed sheet shows its labels and nothing where none is.
  if (ctx.is_display != 0 && ctx.is_metafile == 0) {
    const LabelStock& s = l->stock;
    Draw_SelectPen(ctx.dc, PS_SOLID, 0, RGB(0, 0, 0));
    Draw_SelectBrush(ctx.dc, kNoBrushColor);
    // The page is raised to at least 1 because Labels_EmptyPositions counts pages from 1 and
    // returns nothing for page 0.
    for (const RECT& r : Labels_EmptyPositions(l, std::max<std::uint32_t>(1, v->page))) {
      G32_RoundRect(ctx.dc, r.left, r.top, r.right, r.bottom, s.cornerWidth, s.cornerHeight);
    }
  }
  DrawCtx_End(&ctx);
}

// Handles the messages that build, draw or release the labels and hands the rest to the report
// table's handler. WM_CREATE is taken first, since the record is checked and attached there; a
// window without a labels record gets the general view handling.
LRESULT labels_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, wparam, lparam);
  LabelsView* l = LabelsView_Record(window);
  if (l == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      rebuild_now(window, l);
      return 0;
    case kMsgViewDrawBody:
      draw_grid(l);
      return 0;
    case kMsgViewContentsText:
      if (l->table != nullptr && l->table->cb.CopyText != nullptr)
        l->table->cb.CopyText(l->table, reinterpret_cast<HGLOBAL*>(lparam));
      return 0;
    case kMsgViewRecreateFonts: {
      // The general handling has to run first: Labels_SetupTable then copies the items' fonts into
      // the heading and the columns, which would otherwise keep the earlier ones.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      if (l->table != nullptr) Labels_SetupTable(l);
      return result;
    }
    // Leaves the record and its window usable: a later rebuild message creates the table and
    // entries again.
    case kMsgViewReleaseContents:
      free_contents(l);
      return 0;
    case WM_DESTROY: {
      // The general handling runs while table and entries still exist; they are released after it.
      // The vector is deleted and its pointer cleared, which on_create and Labels_Rebuild take as
      // the sign to allocate a new one.
      const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
      free_contents(l);
      delete l->entries;
      l->entries = nullptr;
      l->window = nullptr;
      return result;
    }
    default:
      break;
  }
  return ReportTable_ViewMessage(l->table, window, message, wparam, lparam);
}

// Command-availability bits (the views' cmdFlags words) that the labels do not offer.
void gray_commands(ViewState* v) {
  constexpr std::uint32_t kPrintPreview = 0x100;      // word 0: 105
  constexpr std::uint32_t kGenerations = 0x20000000;  // word 2: 293
  constexpr std::uint32_t kTemplates = 0x1;           // word 3: 308
  constexpr std::uint32_t kSortCommand = 0x8;         // word 3: 313
  constexpr std::uint32_t kBackgroundPicture = 0x40;  // word 3: 276
  v->cmdFlags[0] &= ~kPrintPreview;
  v->cmdFlags[2] &= ~kGenerations;
  v->cmdFlags[3] &= ~(kTemplates | kSortCommand | kBackgroundPicture);
}

void fill(ViewState* view, FrameDoc* owner, int) {
  LabelsView_Init(reinterpret_cast<LabelsView*>(view), owner);
}

HWND create(ViewState* view, int, int) {
  return LabelsView_Create(reinterpret_cast<LabelsView*>(view));
}

}  // namespace

// Prepares a fresh record. The memset wipes the table and entries pointers without freeing them,
// so a record that already holds contents must not be passed in. Size and tag are set after it, as
// on_create and LabelsView_Record accept a record by these alone.
void LabelsView_Init(LabelsView* l, FrameDoc* owner) {
  std::memset(static_cast<void*>(l), 0, sizeof *l);
  l->size = kLabelsViewSize;
  l->tag[0] = 'L';
  l->tag[1] = 'C';
  l->owner = owner;
  View_InitState(&l->head, kViewKindLabelsAndCards, owner);
  l->head.styleSetIndex = kLabelsSet;
  l->head.pageMode = 1;
  // Must follow View_InitState: after the memset the command words are zero, so bits to clear can
  // come only from there.
  gray_commands(&l->head);
}

HWND LabelsView_Create(LabelsView* l) {
  // on_create fills this in while View_CreateWindow is still running.
  l->window = nullptr;
  HWND window = View_CreateWindow(&l->head, labels_proc);
  if (window != nullptr) View_PostToolbarId(&l->head, kLabelsToolbar);
  return window;
}

bool LabelsView_Register() {
  ViewKindRoutines routines;
  // The size of the whole LabelsView, not of ViewState: fill and create receive a ViewState
  // pointer and cast it to the larger record.
  routines.recordSize = sizeof(LabelsView);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kViewKindLabelsAndCards, routines);
}

void LabelsView_Unregister() { View_UnregisterKind(kViewKindLabelsAndCards); }

// Returns null for a window without view state and for a view of another kind, so callers can use
// it as a test as well as a lookup.
LabelsView* LabelsView_Record(HWND window) {
  ViewState* view = View_GetState(window);
  if (view == nullptr) return nullptr;
  auto* l = reinterpret_cast<LabelsView*>(view);
  return l->size == kLabelsViewSize && l->tag[0] == 'L' && l->tag[1] == 'C' ? l : nullptr;
}

// Computes where labels stand on the page: the stock's measures are converted to units, turned for
// landscape, given insets that avoid the unprintable edges, and finally shifted by the margins.
// The unprintable edges and margins are applied as passed, without being swapped for landscape.
LabelStock Labels_PlaceStock(std::uint32_t stock_number, bool landscape, const RECT& unprintable,
                             std::int32_t margin_left, std::int32_t margin_top) {
  LabelStock s{};
  LabelStock_Get(LabelStock_Find(stock_number), &s);
  LabelStock_ToUnits(&s);
  // Each horizontal measure changes places with its vertical partner. This precedes the edge
  // calculations, which rely on width and height already being those of the turned page.
  if (landscape) {
    std::swap(s.pageWidth, s.pageHeight);
    std::swap(s.labelWidth, s.labelHeight);
    std::swap(s.across, s.down);
    std::swap(s.top, s.left);
    std::swap(s.pitchX, s.pitchY);
    std::swap(s.insetLeft, s.insetTop);
    std::swap(s.insetRight, s.insetBottom);
    std::swap(s.cornerWidth, s.cornerHeight);
  }
  // The text of every label stays inside what the printer can reach.
  if (s.pageWidth != 0) {
    s.insetLeft = std::max(s.insetLeft, unprintable.left - s.left);
    // The space right of the last column. With page width 850, left 20, three across at pitch 275
    // and label width 260, it is 850 - (20 + 550 + 260) = 20; an unprintable right edge of 25 then
    // needs an inset of at least 5. The one inset serves every column, so all labels keep the same
    // text width.
    const std::int32_t right_gap =
        s.pageWidth -
        (s.left + (std::max<std::int32_t>(s.across, 1) - 1) * s.pitchX + s.labelWidth);
    s.insetRight = std::max(s.insetRight, unprintable.right - right_gap);
  }
  if (s.pageHeight != 0) {
    s.insetTop = std::max(s.insetTop, unprintable.top - s.top);
    const std::int32_t bottom_gap =
        s.pageHeight - (s.top + (std::max<std::int32_t>(s.down, 1) - 1) * s.pitchY + s.labelHeight);
    s.insetBottom = std::max(s.insetBottom, unprintable.bottom - bottom_gap);
  }
  // The insets never leave a text area of negative size.
  s.insetLeft = std::clamp(s.insetLeft, 0, std::max(0, s.labelWidth));
  s.insetTop = std::clamp(s.insetTop, 0, std::max(0, s.labelHeight));
  // The right inset is limited by what the left one leaves, so the left must be clamped first.
  // With label width 100 and insets 70 and 50, the right becomes 30.
  s.insetRight = std::clamp(s.insetRight, 0, s.labelWidth - s.insetLeft);
  s.insetBottom = std::clamp(s.insetBottom, 0, s.labelHeight - s.insetTop);
  // Done last, because the gaps above are measured from the paper's edge while the result is
  // relative to the margins.
  s.left -= margin_left;
  s.top -= margin_top;
  return s;
}

// Connects the table to the record, the row source and the current item styles, and places the
// stock. It builds no pages, so it can run both within a rebuild and after a font change.
void Labels_SetupTable(LabelsView* l) {
  ReportTable* t = l->table;
  ViewState* v = &l->head;
  FamilyFile* file = file_of(l);
  t->owner = l;
  t->file = file;
  const ViewItem* title = View_GetItem(v, kItemTitleCount);
  t->headingStyleA = static_cast<std::int32_t>(title->TextColor);
  t->headingStyleB = 1;
  t->headingFont = title->Font;
  t->headingEveryPage = setting(l, kStyleKeyEveryPage) != 0 ? 1 : 0;
  t->fieldHitTest = 1;
  t->cb.PrepareHitTest = LabelSheet_PrepareHitTest;
  // During a rebuild this is still 0, since the contents were just freed; Labels_Rebuild sets it
  // again once the entries exist. After a font change it is already right.
  t->rowCount = l->entryCount;
  t->cb.NextRow = Labels_NextRow;
  t->cb.PrevRow = Labels_PrevRow;
  set_sort(l);
  for (std::uint16_t c = 0; c < t->columnCount; ++c) {
    ReportColumn& column = t->columns[c];
    // Items are numbered from 1 and columns from 0. Column 0 therefore gets id 1, which
    // Labels_RowText uses to look up the item.
    const ViewItem* item = View_GetItem(v, c + 1u);
    column.columnId = static_cast<std::uint16_t>(c + 1);
    column.width = 0;
    column.spaceAfter = 0;
    column.defaultStyleA = static_cast<std::int32_t>(item->TextColor);
    column.defaultStyleB = 0;
    column.defaultFont = item->Font;
    column.CellText = Labels_RowText;
  }
  t->waitLabel = static_cast<std::uint16_t>(kStrLabelsProgress);
  const bool landscape = setting(l, kStyleKeyLabelsOrientation) == kLabelsLandscape;
  l->stock = Labels_PlaceStock(setting(l, kStyleKeyLabelsPrint), landscape, v->unprintable,
                               v->margins.left, v->margins.top);
  // The table points into the record rather than at a copy, so the record must outlive the table.
  t->modeParameters = &l->stock;
}

// Replaces the table and entries and lays out the pages anew. Items are loaded first because their
// number sets the column count and their fonts go into the table; set-up sorts the group before
// the entries are built from it; row count and page size must be set before BuildPages.
void Labels_Rebuild(LabelsView* l) {
  ViewState* v = &l->head;
  HWND window = l->window;
  FamilyFile* file = file_of(l);
  if (file != nullptr) View_LoadItems(v, 0);
  // Paired with the call passing false after the build; an early return between them would leave
  // the redraw pending.
  if (window != nullptr) View_SetRedrawPending(window, true);
  free_contents(l);
  if (l->entries == nullptr) l->entries = new std::vector<LabelEntry>();
  l->table =
      ReportTable_New(v, kReportLabels, std::max<std::uint16_t>(1, v->items.count), kLabelsRowText);
  Labels_SetupTable(l);
  // Kept to one byte, the room fill_row has for it in the top of value 4.
  l->rowOption = setting(l, kStyleKeyLabelsRowOption) & 0xFFu;
  l->entryCount = LabelEntries_Build(file, v, l->entries, group_of(l));
  l->table->rowCount = l->entryCount;
  // Lines of empty fields are dropped unless blank rows are asked for.
  v->ignoreEmpty = setting(l, kStyleKeyLabelsBlankRows) != 0 ? 0 : 1;
  v->centerIfEmpty = 0;
  l->table->pageHeight = static_cast<std::int32_t>(v->bodyHeight);
  l->table->pageWidth = static_cast<std::int32_t>(v->bodyWidth);
  const std::uint16_t flags = l->table->cb.BuildPages(l->table);
  // Message boxes are held back for offscreen views and for records without a window.
  const bool shown = window != nullptr && v->offscreen == 0;
  if ((flags & kReportTextCut) != 0 && shown) {
    MsgBox_StringId(window, kStrLabelsTextCut, MB_OK | MB_ICONINFORMATION,
                    std::string(String_Load(kStrLabelsTextCutWhat)));
  }
  if (window != nullptr) View_SetRedrawPending(window, false);
  if (l->firstBuildPending != 0) {
    // Cleared before the box appears: a message box processes messages, and a rebuild arriving
    // meanwhile would otherwise warn again.
    l->firstBuildPending = 0;
    const bool borrowed = std::any_of(l->entries->begin(), l->entries->end(),
                                      [](const LabelEntry& e) { return e.borrowedAddress != 0; });
    if (borrowed && shown) MsgBox_Warning(window, kStrLabelsBorrowedAddress);
  }
  if (window != nullptr) {
    View_Layout(window, false, v->zoom);
    SendMessage(window, kMsgViewLayout, 0, 0);
  }
}

// Steps forward from the index in the row. An empty row starts at entry 0, index 4 leads to 5, and
// stepping past the last entry clears the row, which marks the end. Calling again with that
// cleared row starts over.
void Labels_NextRow(ReportTable* table, ReportRow* row) {
  const LabelsView* l = labels_of(table);
  const std::uint32_t count = l->entries != nullptr ? l->entryCount : 0;
  const std::uint32_t next = row->value[0] == 0 ? 0 : row->value[2] + 1;
  if (next >= count) {
    *row = ReportRow{};
    return;
  }
  fill_row(l, next, row);
}

// The mirror of Labels_NextRow: an empty row starts at the last entry, and stepping back from
// entry 0 clears the row.
void Labels_PrevRow(ReportTable* table, ReportRow* row) {
  const LabelsView* l = labels_of(table);
  const std::uint32_t count = l->entries != nullptr ? l->entryCount : 0;
  if (count == 0 || (row->value[0] != 0 && row->value[2] == 0)) {
    *row = ReportRow{};
    return;
  }
  // The min handles an index beyond the list. With 10 entries, index 14 leads to 9 and index 5 to
  // 4; index 0 was dealt with above, so the subtraction can't wrap.
  fill_row(l, row->value[0] == 0 ? count - 1 : std::min(count, row->value[2]) - 1, row);
}

// The text is delivered in output, which is made empty first so every early exit leaves a valid
// string. The return value is 0 in all cases.
int Labels_RowText(ReportTable* table, ReportRow* row, std::uint16_t column_id, int steps,
                   char* output) {
  output[0] = 0;
  LabelsView* l = labels_of(table);
  if (l == nullptr || table->file == nullptr || row->value[0] == 0) return 0;
  ViewState* v = &l->head;
  const ViewItem* item = View_GetItem(v, column_id);
  if (item == nullptr || item->FieldCode == 0) return 0;
  if (Field_GetValueType(table->file, item->FieldCode) == kValueTypeLayout) return 0;
  // The line as the label shows it: the same composer as the sheet's boxes.
  ChartItemOut out;
  // The buffer must hold rowTextSize characters plus the terminating zero.
  ChartBox_ItemText(v, row->value[0], 0, row->value[3], column_id, 0, output,
                    static_cast<std::size_t>(table->rowTextSize) + 1, steps, false, 0, 0, false, 0,
                    &out);
  return 0;
}

// Lists the unused label positions of a page, counted from 1, with entries filling each row from
// left to right. With 3 across, 10 down and 25 entries, page 1 yields cells 25 to 29: the last two
// of the ninth row and all three of the tenth.
std::vector<RECT> Labels_EmptyPositions(const LabelsView* l, std::uint32_t page) {
  std::vector<RECT> out;
  const LabelStock& s = l->stock;
  const std::uint32_t per_page = std::uint32_t{s.across} * s.down;
  if (per_page == 0 || page == 0) return out;
  const std::uint32_t first = (page - 1) * per_page;
  if (first + per_page < l->entryCount) return out;  // a full page
  for (std::uint32_t r = 0; r < s.down; ++r) {
    for (std::uint32_t c = 0; c < s.across; ++c) {
      if (first + r * s.across + c < l->entryCount) continue;
      const std::int32_t x = static_cast<std::int32_t>(c) * s.pitchX + s.left;
      const std::int32_t y = static_cast<std::int32_t>(r) * s.pitchY + s.top;
      // Drawn in from the label's edges so that neighbouring outlines stay apart: a label at x 10
      // and 100 wide gives 11 to 108.
      out.push_back(RECT{x + 1, y + 1, x + s.labelWidth - 2, y + s.labelHeight - 2});
    }
  }
  return out;
}
