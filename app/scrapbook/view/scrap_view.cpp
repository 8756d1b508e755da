/*
 * Runs the scrapbook window: a page of cell windows over the ordered attachments of one individual
 * or one marriage, with its painting, paging, editing, menus and drag and drop. The selected place
 * is first_item plus current_cell, and commands on an item start from that sum.
 * Scrapbook_InitState prepares the record, Scrapbook_Create makes the window, and layout must
 * build the cells before refresh can fill and select them. Edits change the attachment list first,
 * then Scrapbook_FillItems and update_page_buttons bring the cells and page buttons into line.
 * Scrapbook_WndProc receives the messages and passes those it has no case for to the common view
 * dispatch.
 */
#include "app/scrapbook/view/scrap_view.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/dragdrop.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/insert/pic_publish.h"
#include "app/scrapbook/insert/pic_scan.h"
#include "app/scrapbook/menus_object.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/scrapbook/view/scrap_cell.h"
#include "app/scrapbook/view/scrap_info.h"
#include "app/scrapbook/view/scrap_print.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/tools/sort_options.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint16_t kStyleSetScrapbook = 13;
constexpr int kScrapToolbar = 10;
constexpr int kLabelScrapCellClass = 23;

// Strings.
constexpr unsigned kStrStatus = 1451;
constexpr unsigned kStrDeleteItem = 6159;
constexpr unsigned kStrTooMany = 6152;
constexpr unsigned kStrTitlePerson = 6155;
constexpr unsigned kStrTitleCouple = 6156;
constexpr unsigned kStrTitlePartners = 6158;

// Undo steps.
constexpr int kUndoDeleteItem = 47;
constexpr int kUndoCutItem = 48;
constexpr int kUndoDropItem = 40;

// Commands.
constexpr int kCmdPrintPreview = 105;
constexpr int kCmdPrint = 106;
constexpr int kCmdBatchPrint = 107;
constexpr int kCmdUndo = 120;
constexpr int kCmdCut = 121;
constexpr int kCmdCopy = 122;
constexpr int kCmdPaste = 123;
constexpr int kCmdPasteSpecial = 124;
constexpr int kCmdPictureFromFile = 270;
constexpr int kCmdPhotoCd = 271;
constexpr int kCmdScanner = 272;
constexpr int kCmdObject = 273;
constexpr int kCmdSort = 313;
constexpr int kCmdPublishPicture = 146;
constexpr int kCmdPersonScrapbook = 618;
constexpr int kCmdMarriageScrapbook = 619;
constexpr int kCmdDelete = 650;
constexpr int kFramePicturePage = 433;
constexpr int kFramePrint = 604;
constexpr int kFrameBatchPrint = 608;

// The page pictures, each its picture and mask side by side.
constexpr const char* kBitmapNames[kScrapBitmaps] = {
    "GVXBmpScrapBorder", "GVXBmpScrapTRCorner", "GVXBmpScrapRghtSide", "GVXBmpScrapLeafTL",
    "GVXBmpScrapLeafTR", "GVXBmpScrapLeafBL",   "GVXBmpScrapLeafBR"};
// These indexes must keep the order of kBitmapNames, because on_create loads the pictures by
// number and paint picks them by these names.
enum { kBmpBorder, kBmpCorner, kBmpSide, kBmpLeafTL, kBmpLeafTR, kBmpLeafBL, kBmpLeafBR };

// Holds the limit read by Scrap_ReadMaxObjects for callers of Scrap_GetMaxObjects. A view does not
// use it: on_create reads the setting again into its own max_position.
std::uint16_t g_max_objects = kScrapDefaultMaxObjects;

// The setting is a position, not a number of items, so it must lie above the first position. With
// a first position of 10, a setting of 10 falls back to the default, 11 is taken, and 70000 falls
// back again.
std::uint16_t read_max_objects() {
  const int value = Ini_GetInt("Options", "ScrapbookMaxObjects", kScrapDefaultMaxObjects);
  // The positions are 16-bit: a value outside them is the default.
  return value > static_cast<int>(kScrapFirstItem) && value <= 0xFFFF
             ? static_cast<std::uint16_t>(value)
             : kScrapDefaultMaxObjects;
}

// Gives the last used position rather than the number of items: positions up to n hold items and n
// + 1 is the first empty place. For an empty list n lies below kScrapFirstItem, which is why
// callers clamp n + 1 upwards.
std::uint32_t count_of(const ScrapbookView* v) { return Scrapbook_Owner(v).Count(); }

// At least 1, since the result serves as the divisor when a position is turned into a cell index.
std::uint32_t cells_of(const ScrapbookView* v) {
  return std::max<std::uint32_t>(v->cells_per_page, 1);
}

// The item at a position; an entry of a damaged list that names no attachment shows as an empty
// cell rather than being read as one.
std::uint32_t item_at(const ScrapbookView* v, std::uint32_t position) {
  const std::uint32_t a = Scrapbook_Owner(v).At(position);
  FamilyFile* file = Scrapbook_File(v);
  return a != 0 && file != nullptr && Attch_IsAttch(file, a) ? a : 0;
}

// Gives 0 when the selection stands on an empty place as well as when the entry is damaged, so a
// caller that needs an item has to test for 0.
std::uint32_t current_item(const ScrapbookView* v) {
  return item_at(v, Scrapbook_CurrentPosition(v));
}

// Null until layout has made the cells, and after destroy_cells. The range test also covers a
// current_cell left over from a larger grid.
HWND current_cell_window(const ScrapbookView* v) {
  return v->current_cell < v->cells_per_page ? v->cells[v->current_cell] : nullptr;
}

SearchContext* search_of(const ScrapbookView* v) {
  return v->owner != nullptr ? static_cast<SearchContext*>(v->owner->search_context) : nullptr;
}

void reposition_search(const ScrapbookView* v) {
  SearchContext* search = search_of(v);
  HWND cell = current_cell_window(v);
  HWND frame = Scrapbook_Frame(v);
  if (search == nullptr || cell == nullptr || frame == nullptr) return;
  RECT area{};
  GetWindowRect(frame, &area);
  FindDlg_Reposition(search, cell, &area);
}

void warn_too_many(const ScrapbookView* v) {
  // The message shows the limit as an ordinal, not as a position: a limit of 109 is shown as 100.
  MsgBox_StringId(v->window, kStrTooMany, MB_OK | MB_ICONEXCLAMATION,
                  static_cast<unsigned>(v->max_position) - 9);
}

void update_page_buttons(ScrapbookView* v) {
  // Next stays usable as long as the first empty place lies beyond this page, so that a user can
  // go there to add an item. With 6 cells from position 10, n = 14 leaves it off because place 15
  // is still on the page, while n = 15 turns it on for place 16.
  const std::uint32_t n = count_of(v);
  if (v->next_button != nullptr)
    EnableWindow(v->next_button, n + 1 >= v->first_item + cells_of(v) ? TRUE : FALSE);
  if (v->prev_button != nullptr)
    EnableWindow(v->prev_button, v->first_item != kScrapFirstItem ? TRUE : FALSE);
}

// The page holding position p becomes the shown page.
void show_page_of(ScrapbookView* v, std::uint32_t p, bool repaint) {
  const std::uint32_t n = count_of(v);
  const std::uint32_t start = Scrap_PageStart(p, cells_of(v));
  // A page that starts past the first empty place is refused and the shown page stays. With 6
  // cells and n = 15, a start of 16 is accepted and 22 is not.
  if (start < kScrapFirstItem || (start > n + 1 && start > kScrapFirstItem)) return;
  // Only the page moves here. The caller that moves the selection has to set current_cell
  // afterwards, counted from this new first_item.
  v->first_item = static_cast<std::uint16_t>(start);
  update_page_buttons(v);
  Scrapbook_FillItems(v, 0, repaint);
}

void select_current(ScrapbookView* v) {
  if (HWND cell = current_cell_window(v)) ScrapCell_Select(cell, false);
}

void deselect_current(ScrapbookView* v) {
  if (HWND cell = current_cell_window(v)) ScrapCell_Deselect(cell, false);
}

// Brings the whole view up to date after the owner or the list may have changed. The owner record
// is taken again from the frame's current individual or marriage, and the selected position is
// kept by number even if the list now belongs to somebody else.
void refresh(ScrapbookView* v) {
  if (v->owner != nullptr)
    v->owner_record = v->owner_is_individual != 0 ? v->owner->current_ind : v->owner->current_mrg;
  const std::uint32_t n = count_of(v);
  std::uint32_t target = Scrapbook_CurrentPosition(v);
  // A selection past the end falls back to the first empty place: position 20 with n = 12 becomes
  // 13. The max covers an empty list, where n + 1 would lie below the first position.
  if (target > n + 1) target = std::max(n + 1, kScrapFirstItem);
  // This has to come before current_cell changes, because the cell to deselect is found through
  // it.
  deselect_current(v);
  v->current_cell = static_cast<std::uint16_t>((target - kScrapFirstItem) % cells_of(v));
  // The search gets either a person or a marriage as its scope; the other argument is 0.
  if (SearchContext* search = search_of(v)) {
    FindDlg_SetScope(search, v->owner_is_individual != 0 ? v->owner_record : 0,
                     v->owner_is_individual != 0 ? 0 : v->owner_record);
  }
  // The page is shown from its start even when the target's page lies past the end now.
  v->first_item = static_cast<std::uint16_t>(Scrap_PageStart(target, cells_of(v)));
  update_page_buttons(v);
  Scrapbook_FillItems(v, 0, true);
  reposition_search(v);
  if (v->window != nullptr) {
    InvalidateRect(v->window, nullptr, TRUE);
    if (HWND parent = GetParent(v->window)) InvalidateRect(parent, nullptr, FALSE);
  }
  select_current(v);
}

// ---- Layout ----

void destroy_cells(ScrapbookView* v) {
  // Goes over the whole array rather than cells_per_page, so no window is left behind when the
  // grid changes size. Clearing each slot makes current_cell_window answer null until new cells
  // exist.
  for (HWND& cell : v->cells) {
    if (cell != nullptr) DestroyWindow(cell);
    cell = nullptr;
  }
}

// Fits the window to the frame and builds the cells anew instead of moving them. Column and row
// counts, cell positions, enabled states and the selection are all worked out again, so it can run
// after any change of size. It needs the cell size and caption font that on_create sets.
void layout(ScrapbookView* v) {
  HWND window = v->window;
  if (HWND frame = Scrapbook_Frame(v)) {
    RECT area{};
    SendMessage(frame, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
    // An empty area, or a frame that fills in nothing, leaves the window at its present size.
    if (area.right > area.left && area.bottom > area.top)
      MoveWindow(window, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 FALSE);
  }
  destroy_cells(v);
  RECT client;
  GetClientRect(window, &client);
  const ScrapGrid g = ScrapGrid_Compute(client.right, client.bottom, v->cell_width, v->cell_height);
  v->columns = static_cast<std::uint16_t>(g.columns);
  v->rows = static_cast<std::uint16_t>(g.rows);
  // Taken before show_page_of can change first_item, since the position is a sum that includes it.
  const std::uint32_t old_position = Scrapbook_CurrentPosition(v);
  // The cell array has kScrapMaxCells slots, so a larger grid is cut to that number.
  v->cells_per_page = static_cast<std::uint16_t>(std::min(g.Cells(), kScrapMaxCells));
  const std::uint32_t n = count_of(v);
  FamilyFile* file = Scrapbook_File(v);
  for (int index = 0; index < v->cells_per_page; ++index) {
    // The cells start out from the old first_item. Once the new page start is known, show_page_of
    // fills them again with the right positions.
    const std::uint32_t position = v->first_item + static_cast<std::uint32_t>(index);
    ScrapCellCreate init{};
    init.control_id = static_cast<std::uint16_t>(kScrapCellIdBase + index);
    init.file = file;
    init.position = static_cast<std::uint16_t>(position);
    init.attachment = position <= n ? item_at(v, position) : 0;
    init.border = v->cell_border;
    init.caption_font = v->caption_font;
    init.owner_is_individual = v->owner_is_individual;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    // Places beyond the first empty one are disabled. The first cell is exempt, because in an
    // empty list n + 1 lies below the first position and the page would otherwise have no usable
    // cell.
    if (position > n + 1 && index != 0) style |= WS_DISABLED;
    HWND cell = CreateWindowEx(
        0, Label(kLabelScrapCellClass), "", style, g.CellX(index, v->cell_width),
        g.CellY(index, v->cell_height), v->cell_width, v->cell_height, window,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(index)), Instance(), &init);
    v->cells[index] = cell;
    if (cell == nullptr) continue;
    SendMessage(cell, WM_SETFONT, reinterpret_cast<WPARAM>(v->caption_font), 0);
    // The limit is applied after creation and holds for the first cell too, which the style above
    // leaves enabled.
    if (position >= v->max_position) EnableWindow(cell, FALSE);
  }
  // The selected position stays selected, on whatever page the new grid puts it.
  const std::uint32_t start = Scrap_PageStart(old_position, cells_of(v));
  show_page_of(v, old_position, false);
  v->first_item =
      static_cast<std::uint16_t>(std::max<std::uint32_t>(v->first_item, kScrapFirstItem));
  // The min keeps the unsigned subtraction from wrapping if the page start lies past the old
  // position. When a grid of 9 cells shrinks to 6, position 18 was cell 8 of the page at 10 and
  // becomes cell 2 of the page at 16.
  v->current_cell = static_cast<std::uint16_t>(old_position - std::min(old_position, start));
  // show_page_of may have refused the page, so the index is checked against the new grid before it
  // is used.
  if (v->current_cell >= v->cells_per_page) v->current_cell = 0;
  select_current(v);
  if (g.grown) SetWindowPos(window, nullptr, 0, 0, g.width, g.height, SWP_NOMOVE | SWP_NOZORDER);
  // The client area is read again because the window may just have grown; the page buttons are
  // placed from its new lower edge.
  RECT now;
  GetClientRect(window, &now);
  if (v->prev_button != nullptr) MoveWindow(v->prev_button, 10, now.bottom - 30, 20, 20, TRUE);
  if (v->next_button != nullptr)
    MoveWindow(v->next_button, now.right - 44, now.bottom - 30, 20, 20, TRUE);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// ---- Painting ----

std::string Scrapbook_TitleText(const ScrapbookView* v) {
  FamilyFile* file = Scrapbook_File(v);
  if (file == nullptr || v->owner_record == 0) return {};
  std::string text;
  if (v->owner_is_individual != 0) {
    const std::string name = Ind_FormatName(file, v->owner_record, 0, 31, 0, 0);
    text = osprintf_string(String_Load(kStrTitlePerson), name.c_str());
  } else {
    const std::string names = Mrg_FormatCoupleName(file, v->owner_record, 0, 0, 0, 31, 0, 0);
    // The kind of the marriage chooses the wording: kinds 3 and 4 use the partners' title, the
    // others the couple's.
    const int kind = Mrg_GetKind(file, v->owner_record, MRG_KIND);
    text = osprintf_string(
        String_Load(kind == 3 || kind == 4 ? kStrTitlePartners : kStrTitleCouple), names.c_str());
  }
  // Ampersands go after formatting, so those inside names are removed as well. The cut to 404
  // characters comes last and applies to the finished title.
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  if (text.size() > 404) text.resize(404);
  return text;
}

void paint_bitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h) {
  // A picture that failed to load is left out and the rest of the page is still painted.
  if (bitmap == nullptr) return;
  const RECT r = {x, y, x + w, y + h};
  Bitmap_PaintWithMask(dc, bitmap, 1, 0, &r);
}

void paint(HWND window, ScrapbookView* v) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  // The whole client area is filled here, which is why WM_ERASEBKGND can answer 1 without drawing
  // anything.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int width = client.right, height = client.bottom;
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, width - 14, 0);
  paint_bitmap(dc, v->bitmaps[kBmpCorner], width - 14, 0, 14, 11);
  // The side picture is 597 pixels high and is repeated below the 11 pixel corner. A window 1300
  // high gets it at 11, 608 and 1205, with the last one clipped at the bottom.
  for (int y = 11; y < height; y += 597)
    paint_bitmap(dc, v->bitmaps[kBmpSide], width - 14, y, 14, 597);
  paint_bitmap(dc, v->bitmaps[kBmpLeafTL], 40, 10, 25, 25);
  paint_bitmap(dc, v->bitmaps[kBmpLeafTR], width - 79, 10, 25, 25);
  paint_bitmap(dc, v->bitmaps[kBmpLeafBL], 40, height - 30, 25, 25);
  paint_bitmap(dc, v->bitmaps[kBmpLeafBR], width - 79, height - 30, 25, 25);
  const std::string title = Scrapbook_TitleText(v);
  HGDIOBJ old_font = v->title_font != nullptr ? SelectObject(dc, v->title_font) : nullptr;
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  RECT text_rect = {85, 10, width - 99, 35};
  DrawText(dc, title.c_str(), static_cast<int>(title.size()), &text_rect,
           DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SIZE extent{};
  // Measured while the title font is still selected, so that the rules beside the title fit the
  // text as it is drawn.
  GetTextExtentPoint32(dc, title.c_str(), static_cast<int>(title.size()), &extent);
  const int w = width - kScrapMarginX;
  // Each rule gets half of what the title and a gap of 10 pixels leave over. With w = 600 and a
  // title of 200 that is 195 on each side; a title of 700 would make it negative, so the max
  // leaves 5.
  const int line = std::max(10, w - (static_cast<int>(extent.cx) + 10)) / 2;
  MoveToEx(dc, 75, 22, nullptr);
  LineTo(dc, 75 + line, 22);
  MoveToEx(dc, width - 89, 22, nullptr);
  LineTo(dc, width - 89 - line, 22);
  MoveToEx(dc, 75, height - 17, nullptr);
  LineTo(dc, width - 89, height - 17);
  SetBkMode(dc, old_mode);
  // The old font goes back before EndPaint gives up the device context, so the title font is no
  // longer selected in it.
  if (old_font != nullptr) SelectObject(dc, old_font);
  EndPaint(window, &ps);
  // Sent to this same window, where it ends in status_text, so each paint also puts the
  // scrapbook's text in the status bar at once.
  SendMessage(window, kMsgViewStatus, 1, 1);
}

void status_text(const ScrapbookView* v, bool on, bool now) {
  if (v->owner == nullptr || v->owner->status_bar == nullptr) return;
  StatusBar_SetText(v->owner->status_bar, 0, on ? String_Load(kStrStatus) : "", now ? 1 : 0);
}

// ---- Editing ----

bool remove_current(ScrapbookView* v, bool ask) {
  const std::uint32_t item = current_item(v);
  FamilyFile* file = Scrapbook_File(v);
  // An empty place, a view without a file and a read-only view all end here, before the question
  // is asked.
  if (item == 0 || file == nullptr || v->read_only != 0) return false;
  if (ask && MsgBox_StringId(v->window, kStrDeleteItem,
                             MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
    return false;
  // The undo step is begun before the list changes, as in the cut and drop paths. Begun later, it
  // would not stand ahead of the removal it is meant to cover.
  Undo_Begin(file, kUndoDeleteItem);
  Attach_RemoveFromOwner(file, item);
  // Items after the removed one move up a place, so refilling starts at the current cell and the
  // earlier cells keep their content. The selection stays on the same position, which now holds
  // the next item or an empty place.
  Scrapbook_FillItems(v, v->current_cell, true);
  update_page_buttons(v);
  return true;
}

// Carries out the commands that add an item. It checks the limit first, lets the chosen source
// make an attachment, and then marks and places the result at the current position.
void insert_command(ScrapbookView* v, int id) {
  FamilyFile* file = Scrapbook_File(v);
  if (v->owner_record == 0 || file == nullptr || v->read_only != 0) return;
  const std::uint32_t n = count_of(v), max = v->max_position;
  const std::uint32_t item = current_item(v);
  // n + 1 is the place a new item would take. With a limit of 109, n = 107 passes freely, n = 108
  // passes only when an existing item is filled, and n = 109 is refused.
  if (n + 1 > max) {
    warn_too_many(v);
    return;
  }
  if (n + 1 == max) {
    // An item of type 0 has only a caption, and filling it takes up no new place, so it is allowed
    // at the limit. The paste commands count as filling only while Attch_ClipSlot gives 0.
    const bool fills_caption =
        item != 0 && Attch_GetType(file, item, ATTCH_TYPE) == 0 &&
        ((id != kCmdPaste && id != kCmdPasteSpecial) || Attch_ClipSlot(file) == 0);
    if (!fills_caption) {
      warn_too_many(v);
      return;
    }
  }
  std::uint32_t made = 0;
  switch (id) {
    case kCmdPaste:
      made = Ole_Paste(file, item);
      break;
    case kCmdPasteSpecial:
      made = Ole_PasteSpecial(file, item, v->window);
      break;
    case kCmdPictureFromFile:
      made = PicDlg_OpenFile(file, item, v->window, 0);
      break;
    case kCmdScanner:
      made = Picture_AcquireTwain(file, v->window);
      break;
    case kCmdObject:
      made = Obj_InsertObjectDialog(file, item, v->window);
      break;
    case kCmdPhotoCd:
      made = PicDlg_ImagePicker(file, 0, v->window, 0);
      break;
    default:
      return;
  }
  // Nothing was made, for instance because the user cancelled, so the list and the cells stay as
  // they are.
  if (made == 0) return;
  Attch_SetFlag(file, made, ATTCH_IN_SCRAPBOOK, 1);
  Scrapbook_PlaceItem(v, made);
}

void item_information(ScrapbookView* v) {
  FamilyFile* file = Scrapbook_File(v);
  if (v->owner_record == 0 || file == nullptr) return;
  const std::uint32_t p = Scrapbook_CurrentPosition(v);
  const std::uint32_t item = current_item(v);
  // A new caption-only item is an insertion too: none at or past the limit.
  if (item == 0 && v->read_only == 0 && count_of(v) + 1 >= v->max_position) {
    warn_too_many(v);
    return;
  }
  // With item 0 the dialog can make a new caption item; otherwise it works on the existing one. A
  // read-only view still opens it, passing the read-only state along.
  const std::uint32_t made = ScrapInfo_Dialog(file, item, v->window, v->owner_is_individual != 0,
                                              v->owner_record, v->read_only != 0);
  // Only a newly made item has to enter the list, at the position noted before the dialog ran. An
  // edited item is there already, and the refill below shows its changes.
  if (item == 0 && made != 0) Scrap_Append(Scrapbook_Owner(v), made, p);
  Scrapbook_FillItems(v, v->current_cell, true);
  update_page_buttons(v);
}

void verb_command(ScrapbookView* v, int id, int verb) {
  const std::uint32_t item = current_item(v);
  if (item == 0) return;
  HWND cell = current_cell_window(v);
  // The verb gets the cell's place in the view's client coordinates. GetWindowRect answers in
  // screen coordinates and ScreenToClient converts one point at a time, hence the two corners.
  // Without a cell window the rectangle stays empty.
  RECT rect{};
  if (cell != nullptr) {
    GetWindowRect(cell, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(v->window, &corners[0]);
    ScreenToClient(v->window, &corners[1]);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  const int last = id == 143 ? 0 : 1;
  // A result other than 0 makes the whole page refill, so that the cells show what the verb may
  // have changed.
  if (Attch_DoVerb(Scrapbook_File(v), item, Scrapbook_Frame(v), v->window, &rect, verb, last, 0) !=
      0)
    Scrapbook_FillItems(v, 0, true);
}

void sort_command(ScrapbookView* v) {
  FamilyFile* file = Scrapbook_File(v);
  if (file == nullptr || v->read_only != 0) return;
  // A result of 0 leaves the order alone. Otherwise Scrapbook_Sort reads the field and direction
  // from the same style set that was handed to the box.
  if (SortOpt_Box(v->window, v->head.styleSet, kStyleSetScrapbook, &file, 0) == 0) return;
  Scrapbook_Sort(v);
}

// Changes between the individual's and the marriage's scrapbook. The choice is also written to the
// frame's settings, where create finds it when the next scrapbook view is made; refresh then picks
// the matching owner record.
void switch_owner(ScrapbookView* v, bool individual) {
  v->owner_is_individual = individual ? 1 : 0;
  if (HWND frame = Scrapbook_Frame(v)) {
    if (FrameState* state = Frame_GetState(frame)) {
      state->view_settings.scrapbook_mode = individual;
      state->view_settings.scrapbook_for_marriage = !individual;
    }
  }
  refresh(v);
}

void on_command(HWND window, ScrapbookView* v, int id, HWND control, int code) {
  FamilyFile* file = Scrapbook_File(v);
  int verb = 0;
  switch (id) {
    case kScrapNextPage:
      // The page buttons act as key presses, so buttons and keyboard share the one paging rule in
      // on_key. Only code 0, a click, counts.
      if (code == 0) PostMessage(window, WM_KEYDOWN, VK_NEXT, 0);
      return;
    case kScrapPrevPage:
      if (code == 0) PostMessage(window, WM_KEYDOWN, VK_PRIOR, 0);
      return;
    case kCmdPrintPreview:
      Aq_record_event("Print Preview", "Vwscrpbk");
      // The frame switches to the picture page view, which previews.
      PostMessage(Scrapbook_Frame(v), WM_COMMAND, kFramePicturePage,
                  reinterpret_cast<LPARAM>(window));
      return;
    case kCmdPrint:
      Aq_record_event("Print", "Vwscrpbk");
      PostMessage(Scrapbook_Frame(v), WM_COMMAND, kFramePrint, 0);
      return;
    case kCmdBatchPrint:
      Aq_record_event("Print", "Vwscrpbk(Batch)");
      PostMessage(Scrapbook_Frame(v), WM_COMMAND, kFrameBatchPrint, 0);
      return;
    case kCmdUndo:
      if (file != nullptr) Undo_Toggle(file);
      // An undo may have changed the list in any way, so the owner, page, cells and selection are
      // all worked out again.
      refresh(v);
      return;
    case kCmdCut:
      if (current_item(v) != 0 && file != nullptr && v->read_only == 0) {
        // The copy must be made before the removal, while current_item still finds the item.
        // Unlike deletion, cutting asks no question.
        Ole_PutObjectOnClipboard(file, current_item(v));
        Undo_Begin(file, kUndoCutItem);
        Attach_RemoveFromOwner(file, current_item(v));
        Scrapbook_FillItems(v, v->current_cell, true);
        update_page_buttons(v);
      }
      return;
    case kCmdCopy:
      if (current_item(v) != 0 && file != nullptr) Ole_PutObjectOnClipboard(file, current_item(v));
      return;
    case kCmdPaste:
    case kCmdPasteSpecial:
    case kCmdPictureFromFile:
    case kCmdPhotoCd:
    case kCmdScanner:
    case kCmdObject:
      insert_command(v, id);
      return;
    case kCmdScrapItemInfo:
      item_information(v);
      return;
    case kCmdPublishPicture:
      // The current item goes online; without one the user picks a picture of the frame's
      // current individual.
      if (file != nullptr && v->owner != nullptr) {
        Picture_ChooseForRecord(Scrapbook_Frame(v), window, file, v->owner->current_ind,
                                current_item(v));
      }
      return;
    case kCmdSort:
      sort_command(v);
      return;
    case kCmdPersonScrapbook:
      if (v->owner_is_individual == 0) switch_owner(v, true);
      return;
    case kCmdMarriageScrapbook:
      if (v->owner_is_individual != 0) switch_owner(v, false);
      return;
    case kCmdDelete:
      remove_current(v, true);
      return;
    default:
      break;
  }
  // The focus came from outside: the current cell takes it (posted on WM_SETFOCUS).
  if (id >= kScrapCellIdBase && id < kScrapCellIdBase + kScrapMaxCells) {
    select_current(v);
    return;
  }
  // A verb command without a current item is not swallowed: it goes on to the common dispatch
  // below, like any id unknown here.
  if (Attch_VerbOfCommand(static_cast<unsigned>(id), &verb) && current_item(v) != 0) {
    verb_command(v, id, verb);
    return;
  }
  View_SafeDispatch(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void on_key(ScrapbookView* v, unsigned key) {
  if (key == VK_BACK || key == VK_DELETE) {
    // Deleting by key asks first, except while test_running is set, when no message box may hold
    // things up.
    remove_current(v, v->test_running == 0);
    return;
  }
  // Scrap_KeyTarget works from this snapshot of the page and selection and does not see the view.
  // It answers a position, or 0 for a key that moves nothing, and Scrapbook_GoToItem does the
  // moving.
  ScrapKeyState s{};
  s.first = v->first_item;
  s.cell = v->current_cell;
  s.count = count_of(v);
  s.cells = cells_of(v);
  s.columns = v->columns;
  s.rows = v->rows;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const std::uint32_t target = Scrap_KeyTarget(key, shift, control, s);
  if (target != 0) Scrapbook_GoToItem(v, target);
}

// ---- Menus ----

void grey_all(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  // Works by position, so entries are reached without knowing their ids. Callers grey the whole
  // menu first and then switch on the few items they want.
  for (int k = 0; k < count; ++k)
    EnableMenuItem(menu, static_cast<UINT>(k), MF_BYPOSITION | MF_GRAYED);
}

void set_item(HMENU menu, int id, bool enabled) {
  EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Sets the state of a popup just before it opens. The common view rules run first and the
// scrapbook's own switch follows, so where both touch an item the scrapbook's setting stands.
void on_init_menu(HWND window, ScrapbookView* v, HMENU menu, LPARAM lparam) {
  // A context menu built at the mouse is whole as it is: its marker goes, and neither the
  // common rules nor the scrapbook's build its items a second time.
  if (const int count = GetMenuItemCount(menu);
      count > 0 && GetMenuItemID(menu, count - 1) == kObjMenuMarker) {
    DeleteMenu(menu, static_cast<UINT>(count - 1), MF_BYPOSITION);
    return;
  }
  View_SafeDispatch(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), lparam);
  const int popup = Menu_GetPopupNumber(menu);
  FamilyFile* file = Scrapbook_File(v);
  const std::uint32_t n = count_of(v);
  const bool read_only = v->read_only != 0;
  switch (popup) {
    case kPopupFile:
      // A last position below the first one means an empty scrapbook, which has nothing to print.
      if (n < kScrapFirstItem) {
        set_item(menu, kCmdPrint, false);
        set_item(menu, kCmdPrintPreview, false);
      } else if (read_only) {
        set_item(menu, kCmdPrintPreview, true);
      }
      set_item(menu, 112, false);
      break;
    case kPopupEdit:
      if (read_only) {
        grey_all(menu);
        set_item(menu, 125, true);
        set_item(menu, 654, true);
        Ole_UpdateEditMenu(menu, nullptr);
        // These come after Ole_UpdateEditMenu, so that in a read-only view they end up grey
        // whatever that call set.
        for (int id : {kCmdCut, kCmdPaste, kCmdDelete}) set_item(menu, id, false);
      } else {
        Ole_BuildObjectMenu(kViewKindScrapbook, file, current_item(v), true, menu);
        if (file != nullptr) Undo_UpdateMenu(file, menu, kCmdUndo);
      }
      for (int id : {130, 131, 127, 128, 129}) set_item(menu, id, false);
      break;
    case kPopupView:
      for (int id : {217, 216, 212}) set_item(menu, id, false);
      break;
    case kPopupPeople:
      grey_all(menu);
      for (int id : {267, 266, 265}) set_item(menu, id, true);
      break;
    case kPopupPicture:
      Ole_BuildObjectMenu(kViewKindScrapbook, file, current_item(v), !read_only, menu);
      for (int id : {276, 274, 275}) set_item(menu, id, false);
      // Greying follows the building of the menu, since items added or enabled by
      // Ole_BuildObjectMenu would otherwise escape it.
      if (read_only) {
        grey_all(menu);
        set_item(menu, kCmdScrapItemInfo, true);
        set_item(menu, 215, true);
      }
      break;
    case kPopupContents:
      grey_all(menu);
      break;
    case kPopupFormat:
      grey_all(menu);
      // Positions start at 10, so n > 9 means that at least one item is there.
      set_item(menu, kCmdSort, n > 9 && !read_only);
      break;
    default:
      break;
  }
}

// ---- Messages ----

LRESULT test_query(const ScrapbookView* v, WPARAM what) {
  const std::uint32_t n = count_of(v);
  switch (what) {
    case 2:
      // Turns the last position into a number of items: n = 12 gives 3, for positions 10, 11 and
      // 12.
      return n >= kScrapFirstItem ? static_cast<LRESULT>(n - 9) : 0;
    case 3:
      return static_cast<LRESULT>(cells_of(v));
    case 4:
      return static_cast<LRESULT>(v->first_item) - 10;
    case 5:
      return v->current_cell;
    case 6: {
      const std::uint32_t item = current_item(v);
      FamilyFile* file = Scrapbook_File(v);
      // No item answers -1, because 0 is a real type, that of an item with only a caption.
      return item != 0 && file != nullptr ? Attch_GetType(file, item, ATTCH_TYPE) : -1;
    }
    default:
      return -1;
  }
}

void object_changed(ScrapbookView* v, const ObjChangedBlock* notice) {
  FamilyFile* file = Scrapbook_File(v);
  if (notice == nullptr || notice->file != file || file == nullptr) return;
  // Only the cells of the shown page hold anything to update. They are compared by the object
  // behind the attachment, not by the attachment itself, so the loop goes on after a match and
  // updates every shown cell of that object.
  for (int k = 0; k < v->cells_per_page; ++k) {
    ScrapCell* c = ScrapCell_Of(v->cells[k]);
    if (c == nullptr || c->attachment == 0) continue;
    if (Attch_GetObj(file, c->attachment, ATTCH_OBJ) != FileId_Load(notice->id)) continue;
    ScrapCell_SetItem(v->cells[k], file, c->attachment, c->position, notice->b != 0);
    // When b is 0 the call above was told not to repaint, so the cell is invalidated here instead.
    if (notice->b == 0) InvalidateRect(v->cells[k], nullptr, TRUE);
  }
}

void attachment_removed(ScrapbookView* v, ObjRemoveBlock* notice) {
  FamilyFile* file = Scrapbook_File(v);
  if (notice == nullptr || notice->file != file || file == nullptr) return;
  // The position is looked up before the removal, because afterwards the list no longer has it and
  // the choice below depends on it.
  const std::uint32_t p = Scrap_Find(Scrapbook_Owner(v), notice->attachment);
  if (p == 0) return;
  Attach_RemoveFromOwner(file, notice->attachment);
  // The block belongs to the sender, who can see from the 0 that the attachment has been dealt
  // with.
  notice->attachment = 0;
  update_page_buttons(v);
  // An item before the page shifts the entire page by one; if that leaves the page without items,
  // the first page is shown. With a page start of 16 and n = 16, removing position 12 leaves n =
  // 15 and leads back to position 10. An item after the page changes no cell.
  if (p < v->first_item) {
    if (count_of(v) < v->first_item) {
      show_page_of(v, kScrapFirstItem, true);
    } else {
      Scrapbook_FillItems(v, 0, true);
    }
  } else if (p < v->first_item + cells_of(v)) {
    Scrapbook_FillItems(v, static_cast<int>(p - v->first_item), true);
  }
}

int hit_test(ScrapbookView* v, BubbleRequest* request) {
  // While the view or its parent is disabled, as behind a modal dialog, no bubble is offered.
  if (request == nullptr || !IsWindowEnabled(v->window)) return 0;
  if (HWND parent = GetParent(v->window); parent != nullptr && !IsWindowEnabled(parent)) return 0;
  const POINT point = {request->x, request->y};
  // On a hit this fills in the request with the text id and the window's screen rectangle, so the
  // tests below can simply stop at the first success.
  const auto inside = [&](HWND w, int text) {
    if (w == nullptr || !IsWindowVisible(w)) return false;
    RECT r;
    GetWindowRect(w, &r);
    if (!PtInRect(&r, point)) return false;
    request->id = text;
    request->left = r.left;
    request->top = r.top;
    request->right = r.right;
    request->bottom = r.bottom;
    return true;
  };
  if (inside(v->next_button, 1002) || inside(v->prev_button, 1003)) return 1;
  for (int k = 0; k < v->cells_per_page; ++k) {
    ScrapCell* c = ScrapCell_Of(v->cells[k]);
    if (c == nullptr) continue;
    // The caption button is tested before its cell, so that where the two overlap the button's
    // text wins.
    if (inside(c->caption_button, 1000) || inside(v->cells[k], 1001)) return 1;
  }
  return 0;
}

// The people the album is of: the individual, or the couple of the marriage.
void mark_owner(const ScrapbookView* v, unsigned code) {
  FamilyFile* file = Scrapbook_File(v);
  if (file == nullptr || v->owner_record == 0) return;
  if (v->owner_is_individual != 0) {
    Ind_SetFlag(file, v->owner_record, code, 1);
    return;
  }
  for (unsigned link : {static_cast<unsigned>(MRG_HUSBAND), static_cast<unsigned>(MRG_WIFE)}) {
    // A marriage may lack one partner; the link is then 0 and only the other person is marked.
    if (const std::uint32_t person = Mrg_GetLink(file, v->owner_record, link, 0))
      Ind_SetFlag(file, person, code, 1);
  }
}

// ---- Drag and drop ----

int drop_accept(HWND window, int x, int y) {
  ScrapbookView* v = Scrapbook_ViewOf(window);
  if (v == nullptr || v->read_only != 0) return 0;
  // The point comes in screen coordinates, so it and each cell's corners are converted to the
  // client area before they are compared.
  POINT point = {x, y};
  ScreenToClient(window, &point);
  for (int k = 0; k < v->cells_per_page; ++k) {
    HWND cell = v->cells[k];
    if (cell == nullptr) continue;
    RECT r;
    GetWindowRect(cell, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    const RECT local = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (!PtInRect(&local, point)) continue;
    // A disabled cell stands for the first empty position.
    const std::uint32_t target = IsWindowEnabled(cell)
                                     ? v->first_item + static_cast<std::uint32_t>(k)
                                     : std::max(count_of(v) + 1, kScrapFirstItem);
    // Moving the selection under the mouse is what fixes the drop place: drop_perform ignores its
    // point and places items at the current position.
    if (target != Scrapbook_CurrentPosition(v)) Scrapbook_GoToItem(v, target);
    return 1;
  }
  return 0;
}

void drop_perform(HWND window, ClipDataObject* data, int, int, int row) {
  ScrapbookView* v = Scrapbook_ViewOf(window);
  FamilyFile* file = v != nullptr ? Scrapbook_File(v) : nullptr;
  if (file == nullptr || v->read_only != 0) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // One undo step is begun for the entire drop, however many attachments it makes.
  Undo_Begin(file, kUndoDropItem);
  for (const std::uint32_t made : Clip_DropAttachments(file, data, row, window)) {
    Attch_SetFlag(file, made, ATTCH_IN_SCRAPBOOK, 1);
    // The selection does not move between rounds, so each attachment of the drop is placed with
    // the same current position.
    Scrapbook_PlaceItem(v, made);
  }
  SetCursor(old);
}

// ---- Creation ----

HFONT caption_font(bool* owned) {
  const int size = Ini_GetInt("Options", "SBCaptionFontSize", 13);
  const int weight = Ini_GetInt("Options", "SBCaptionFontWeight", 400);
  const std::string face = Ini_GetString("Options", "SBCaptionFont", "Arial");
  // A negative height asks CreateFont for the character height, without the internal leading. If
  // no font can be made the stock system font is used and owned stays false, which keeps
  // on_destroy from deleting it.
  HFONT font =
      CreateFont(-size, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, face.c_str());
  *owned = font != nullptr;
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

LRESULT on_create(HWND window, LPARAM lparam) {
  auto* v = static_cast<ScrapbookView*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  // The record arrives through the creation parameter, and its tag is checked before anything is
  // stored in it. Answering -1 makes the window creation fail.
  if (v == nullptr || v->tag != kScrapbookTag) return -1;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    v->window = window;
    v->head.hwnd = window;
    // From here on Scrapbook_ViewOf can find the record. Until then it cannot, so the window
    // procedure handles WM_CREATE before looking for it.
    Wnd_SetState(window, v);
    for (int k = 0; k < kScrapBitmaps; ++k) v->bitmaps[k] = Bitmap_Load(nullptr, kBitmapNames[k]);
    v->cell_width = 142;
    v->cell_height = 147;
    BITMAP info{};
    if (v->bitmaps[kBmpBorder] != nullptr &&
        GetObject(v->bitmaps[kBmpBorder], sizeof info, &info) != 0) {
      // The border picture has its mask beside it, so a cell needs half the bitmap's width, plus
      // 10 pixels each way. A bitmap of 264 by 137 gives 142 by 147, the same as the size used
      // when none loads.
      v->cell_width = static_cast<std::int16_t>(info.bmWidth / 2 + 10);
      v->cell_height = static_cast<std::int16_t>(info.bmHeight + 10);
    }
    v->cell_border = ScrapCell_ComposeBorder(v->bitmaps[kBmpBorder]);
    v->caption_font = caption_font(&v->own_caption_font);
    HDC screen = GetDC(nullptr);
    v->title_font = GvxDlg_Font(screen);
    ReleaseDC(nullptr, screen);
    v->max_position = read_max_objects();
    FamilyFile* file = Scrapbook_File(v);
    if (file != nullptr) v->head.styleSet = Style_GetSet(file, kStyleSetScrapbook);
    v->next_button = CreateWindowEx(
        0, "BMButton", "GVXBmpScrapPageRght", 0x50000024 | kBmsFromPicture, 0, 0, 20, 20, window,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kScrapNextPage)), Instance(), nullptr);
    v->prev_button = CreateWindowEx(
        0, "BMButton", "GVXBmpScrapPageLeft", 0x50000024 | kBmsFromPicture, 0, 0, 20, 20, window,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kScrapPrevPage)), Instance(), nullptr);
    if (file != nullptr) Print_Setup(&v->head, true);
    DropTarget_Register(window, drop_accept, drop_perform);
  });
  // An error raised during the set-up is caught by the frame and turned into a failed creation.
  return code != 0 ? -1 : 0;
}

void on_destroy(HWND window, ScrapbookView* v) {
  // The cells go first, since they were given the border and caption font that are deleted further
  // down.
  destroy_cells(v);
  for (HWND* button : {&v->next_button, &v->prev_button}) {
    if (*button != nullptr) DestroyWindow(*button);
    *button = nullptr;
  }
  for (HBITMAP& bitmap : v->bitmaps) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    bitmap = nullptr;
  }
  if (v->cell_border != nullptr) DeleteObject(v->cell_border);
  v->cell_border = nullptr;
  if (v->own_caption_font && v->caption_font != nullptr) DeleteObject(v->caption_font);
  v->caption_font = nullptr;
  v->title_font = nullptr;
  DropTarget_Revoke(window);
  // The common clean-up runs while the window still has its state. Clearing the state afterwards
  // makes Scrapbook_ViewOf answer null, so later messages go to DefWindowProc.
  View_SafeDispatch(window, WM_DESTROY, 0, 0);
  Wnd_SetState(window, nullptr);
  v->window = nullptr;
  v->head.hwnd = nullptr;
}

void fill(ViewState* view, FrameDoc* owner, int) {
  // The cast holds because head is the first part of ScrapbookView and the kind is registered with
  // the size of the full record.
  Scrapbook_InitState(reinterpret_cast<ScrapbookView*>(view), owner);
}

HWND create(ViewState* view, int, int) {
  auto* v = reinterpret_cast<ScrapbookView*>(view);
  // Without a frame state the individual's scrapbook is opened; otherwise the mode last stored by
  // switch_owner decides.
  bool individual = true;
  if (v->owner != nullptr && v->owner->owner != nullptr) {
    if (const FrameState* state = Frame_GetState(v->owner->owner))
      individual = state->view_settings.scrapbook_mode;
  }
  return Scrapbook_Create(v, individual);
}

}  // namespace

// ---- The record ----

void Scrapbook_InitState(ScrapbookView* r, FrameDoc* owner) {
  // Wipes the record, head included, so View_InitState and the defaults have to come after it.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  View_InitState(&r->head, kViewKindScrapbook, owner);
  r->size = sizeof *r;
  r->tag = kScrapbookTag;
  r->owner = owner;
  r->first_item = kScrapFirstItem;
  r->owner_is_individual = 1;
  // Only a starting value, like the cell size below: on_create replaces it with the limit from the
  // settings.
  r->max_position = kScrapDefaultMaxObjects;
  r->cell_width = 142;
  r->cell_height = 147;
  r->cells_per_page = 1;
  ViewState* v = &r->head;
  v->styleSetIndex = kStyleSetScrapbook;
  v->cmdFlags[0] |= 0x1000;
  v->cmdFlags[2] &= ~(0x10u | 0x08000000u | 0x20000000u | 0x40000000u);
  v->cmdFlags[3] &= ~(0x01u | 0x04u | 0x40u);
}

std::string Scrapbook_Title(const ScrapbookView* v) { return Scrapbook_TitleText(v); }

ScrapbookView* Scrapbook_ViewOf(HWND window) {
  auto* v = reinterpret_cast<ScrapbookView*>(View_GetState(window));
  // Both the view kind and the tag must match before the record is used as a scrapbook. Callers
  // take null to mean that the window has no scrapbook state, either not yet or no longer.
  return v != nullptr && v->head.kind == kViewKindScrapbook && v->tag == kScrapbookTag ? v
                                                                                       : nullptr;
}

HWND Scrapbook_Frame(const ScrapbookView* v) {
  return v != nullptr && v->owner != nullptr ? v->owner->owner : nullptr;
}

FamilyFile* Scrapbook_File(const ScrapbookView* v) {
  return v != nullptr && v->owner != nullptr ? v->owner->file : nullptr;
}

// Built afresh at each call, so it follows a change of owner; a kept copy would go on naming the
// former one. Unlike Scrapbook_File, this needs a view that is not null.
ScrapOwner Scrapbook_Owner(const ScrapbookView* v) {
  ScrapOwner owner;
  owner.file = Scrapbook_File(v);
  owner.individual = v->owner_is_individual != 0;
  owner.record = v->owner_record;
  return owner;
}

ScrapbookView* Scrapbook_FrameRecord(FrameDoc* doc) {
  if (doc == nullptr || doc->owner == nullptr) return nullptr;
  FrameState* state = Frame_GetState(doc->owner);
  ViewState* v = state != nullptr ? View_FrameRecord(*state, kViewKindScrapbook) : nullptr;
  auto* s = reinterpret_cast<ScrapbookView*>(v);
  return v != nullptr && v->kind == kViewKindScrapbook && s->tag == kScrapbookTag ? s : nullptr;
}

// Works without a scrapbook view as well: a null s means the individual. If the view has no record
// yet, the frame's current individual or marriage stands in.
ScrapOwner Scrapbook_OwnerFor(const ScrapbookView* s, FrameDoc* doc) {
  ScrapOwner owner;
  owner.file = doc != nullptr ? doc->file : nullptr;
  owner.individual = s == nullptr || s->owner_is_individual != 0;
  owner.record = s != nullptr ? s->owner_record : 0;
  if (owner.record == 0 && doc != nullptr)
    owner.record = owner.individual ? doc->current_ind : doc->current_mrg;
  return owner;
}

std::uint32_t Scrapbook_CurrentPosition(const ScrapbookView* v) {
  return static_cast<std::uint32_t>(v->first_item) + v->current_cell;
}

HWND Scrapbook_Create(ScrapbookView* v, bool individual) {
  FamilyFile* file = Scrapbook_File(v);
  if (file != nullptr) Undo_Begin(file, 0);
  // Settled before the window exists and not changed afterwards here; the editing commands, the
  // menus and the drop handlers all go by it.
  v->read_only =
      (v->owner != nullptr && v->owner->cd_tree_mode) || (file != nullptr && DB_IsReadOnly(file))
          ? 1
          : 0;
  HWND bar = v->owner != nullptr ? v->owner->status_bar : nullptr;
  if (bar != nullptr) StatusBar_SetPanes(bar, 7, {100});
  v->owner_is_individual = individual ? 1 : 0;
  if (v->owner != nullptr)
    v->owner_record = individual ? v->owner->current_ind : v->owner->current_mrg;
  if (HWND frame = Scrapbook_Frame(v)) {
    if (FrameState* state = Frame_GetState(frame))
      state->view_settings.scrapbook_for_marriage = !individual;
  }
  // The window starts with no size and hidden. The layout message sizes it and makes the cells,
  // refresh fills them, and only then is it shown, so the order of these calls matters.
  HWND window = Wnd_Create(WS_EX_TRANSPARENT, "", 0x44000001 | WS_CLIPCHILDREN, 0, 0, 0, 0,
                           Scrapbook_Frame(v), nullptr, &Scrapbook_WndProc, v);
  if (bar != nullptr) StatusBar_SetPanes(bar, 4, {100});
  SendMessage(window, kMsgViewLayout, 0, 0);
  refresh(v);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  View_PostToolbarId(&v->head, kScrapToolbar);
  return window;
}

bool Scrapbook_RegisterKind() {
  ViewKindRoutines routines;
  // The full size is given because fill and create treat the ViewState they receive as a
  // ScrapbookView.
  routines.recordSize = sizeof(ScrapbookView);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kViewKindScrapbook, routines);
}

void Scrapbook_UnregisterKind() { View_UnregisterKind(kViewKindScrapbook); }

// ---- Navigation and editing ----

void Scrapbook_GoToItem(ScrapbookView* v, std::uint32_t p) {
  // Past the limit the user is warned and the selection stays; past the end of the list the target
  // is pulled back. With a limit of 109 and n = 12, a request for 50 goes to 13 and one for 110
  // gets the warning.
  if (p > v->max_position) {
    warn_too_many(v);
    return;
  }
  const std::uint32_t n = count_of(v);
  if (p > n + 1 && p != kScrapFirstItem) p = std::max(n + 1, kScrapFirstItem);
  p = std::max(p, kScrapFirstItem);
  if (Scrapbook_CurrentPosition(v) != p) {
    // The old cell is deselected while first_item and current_cell still point to it.
    deselect_current(v);
    if (p < v->first_item || p >= v->first_item + cells_of(v)) show_page_of(v, p, true);
    // Counted from first_item after a possible page turn: with 6 cells, position 18 lies on the
    // page at 16 and becomes cell 2.
    v->current_cell = static_cast<std::uint16_t>(p - v->first_item);
  }
  reposition_search(v);
  // Runs even if the position has not changed, so that asking for the current place selects its
  // cell again.
  select_current(v);
}

// Gives the cells from first_cell onwards their items and enabled states for the page at
// first_item. With 6 cells from 10 and n = 12, cells 10 to 12 show items, 13 is empty but enabled,
// and 14 and 15 are disabled. It leaves the selection alone.
void Scrapbook_FillItems(ScrapbookView* v, int first_cell, bool repaint) {
  FamilyFile* file = Scrapbook_File(v);
  const std::uint32_t n = count_of(v);
  for (int k = std::max(first_cell, 0); k < v->cells_per_page && k < kScrapMaxCells; ++k) {
    HWND cell = v->cells[k];
    if (cell == nullptr) continue;
    const std::uint32_t p = v->first_item + static_cast<std::uint32_t>(k);
    ScrapCell_SetItem(cell, file, p <= n ? item_at(v, p) : 0, static_cast<std::uint16_t>(p),
                      repaint);
    // The limit's own position takes no item (insertion refuses it), as the layout made it.
    const bool enabled = (p <= n + 1 || p == kScrapFirstItem) && p < v->max_position;
    EnableWindow(cell, enabled ? TRUE : FALSE);
  }
}

void Scrapbook_InsertItem(ScrapbookView* v, std::uint32_t attachment, std::uint32_t position) {
  // Changes the list only. The cells show the new item after a Scrapbook_FillItems, which
  // Scrapbook_PlaceItem does by itself.
  Scrap_InsertAt(Scrapbook_Owner(v), attachment, position);
}

void Scrapbook_PlaceItem(ScrapbookView* v, std::uint32_t attachment) {
  Scrap_PlaceAt(Scrapbook_Owner(v), attachment, Scrapbook_CurrentPosition(v));
  Scrapbook_FillItems(v, 0, true);
  update_page_buttons(v);
}

void Scrapbook_Sort(ScrapbookView* v) {
  FamilyFile* file = Scrapbook_File(v);
  if (file == nullptr) return;
  std::uint32_t field = Style_GetValue(file, v->head.styleSet, 0, 0, kStyleKeySortField);
  // An unset or unexpected sort field falls back to the caption. In the same way, any direction
  // other than 1 sorts downwards.
  if (field != ATTCH_CATEGORY && field != ATTCH_DATE_ORIGIN) field = ATTCH_CAPTION;
  const bool ascending = Style_GetValue(file, v->head.styleSet, 0, 0, kStyleKeySortDirection) == 1;
  Scrap_SortItems(Scrapbook_Owner(v), field, ascending);
  // The page and the selected position stay the same, so after sorting a different item may be
  // selected.
  show_page_of(v, v->first_item, true);
}

void Scrap_ReadMaxObjects() { g_max_objects = read_max_objects(); }

std::uint16_t Scrap_GetMaxObjects() { return g_max_objects; }

LRESULT Scrapbook_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return on_create(window, lparam);
  ScrapbookView* v = Scrapbook_ViewOf(window);
  if (v == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      on_destroy(window, v);
      return 0;
    case WM_PAINT:
      paint(window, v);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
      on_key(v, static_cast<unsigned>(wparam));
      return 0;
    case WM_COMMAND: {
      ErrorFrame frame;
      const ErrorCode code = frame.Run([&] {
        on_command(window, v, LOWORD(wparam), reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      });
      if (code != 0) {
        // An error during a command ends here unless its level is above 2, in which case it is
        // passed on to the outer error frame and ErrorClear is not reached. Code 135 also has the
        // window painted again.
        if (code == 135) InvalidateRect(window, nullptr, TRUE);
        if (ErrorLevel(code) > 2) ErrorLongJmp(code);
        ErrorClear();
      }
      return 0;
    }
    case WM_INITMENUPOPUP:
      on_init_menu(window, v, reinterpret_cast<HMENU>(wparam), lparam);
      return 0;
    case WM_SETFOCUS: {
      HWND from = reinterpret_cast<HWND>(wparam);
      // Focus coming from one of the view's own children needs nothing. From elsewhere, the
      // current cell's command is posted rather than sent, so the cell is selected once this focus
      // change is over.
      if (from == nullptr || !IsChild(window, from))
        PostMessage(window, WM_COMMAND, kScrapCellIdBase + v->current_cell,
                    reinterpret_cast<LPARAM>(window));
      return 0;
    }
    case kMsgViewMayAct:
      return 1;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      refresh(v);
      return 0;
    case kMsgViewLayout:
      layout(v);
      return 0;
    case kMsgViewTakesCommand:
      return 0;
    case kMsgFindShowIndividual:
      // The frame's current individual is changed first, because refresh takes the owner from
      // there.
      if (v->owner != nullptr) v->owner->current_ind = static_cast<std::uint32_t>(wparam);
      refresh(v);
      return 0;
    case kMsgFindShowMarriageWife:
    case kMsgFindShowMarriageHusband: {
      FamilyFile* file = Scrapbook_File(v);
      if (v->owner != nullptr && file != nullptr) {
        const unsigned code = message == kMsgFindShowMarriageWife ? MRG_HUSBAND : MRG_WIFE;
        v->owner->current_ind = Mrg_GetLink(file, static_cast<std::uint32_t>(wparam), code, 0);
        v->owner->current_mrg = static_cast<std::uint32_t>(wparam);
      }
      refresh(v);
      return 0;
    }
    case kMsgViewStatus:
      status_text(v, wparam != 0, lparam != 0);
      return 0;
    case kMsgViewBlock:
      object_changed(v, reinterpret_cast<const ObjChangedBlock*>(lparam));
      return 0;
    case kMsgFindShowObject:
      // The position comes in lparam here, whereas kMsgScrapGoTo below carries it in wparam.
      Scrapbook_GoToItem(v, static_cast<std::uint32_t>(lparam));
      return 0;
    case kMsgFindObjectPosition:
      return static_cast<LRESULT>(Scrapbook_CurrentPosition(v));
    case kMsgScrapGoTo:
      Scrapbook_GoToItem(v, static_cast<std::uint32_t>(wparam));
      return 0;
    case kMsgViewAttachment:
      attachment_removed(v, reinterpret_cast<ObjRemoveBlock*>(lparam));
      return 0;
    case kMsgViewOnMarriage:
      return v->owner_is_individual == 0 ? 1 : 0;
    case kMsgViewExportFile:
      return Scrapbook_ExportPdf(v, reinterpret_cast<const char*>(lparam));
    case kMsgViewMarkShown:
      mark_owner(v, static_cast<unsigned>(wparam));
      return 0;
    case kMsgBubbleRequest:
      return hit_test(v, reinterpret_cast<BubbleRequest*>(lparam));
    case kMsgScrapTestQuery:
      return test_query(v, wparam);
    case kMsgScrapTestGoTo:
      // With wparam 0 lparam counts from the shown page, with 1 from the start of the list. On a
      // page that starts at 16, an lparam of 2 leads to position 18 in the first case and to 12 in
      // the second.
      if (wparam == 0) {
        Scrapbook_GoToItem(v, v->first_item + static_cast<std::uint32_t>(lparam));
      } else if (wparam == 1) {
        Scrapbook_GoToItem(v, static_cast<std::uint32_t>(lparam) + kScrapFirstItem);
      } else {
        return -1;
      }
      return 0;
    default:
      return View_SafeDispatch(window, message, wparam, lparam);
  }
}
