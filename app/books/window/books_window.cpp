/*
 * Runs the Books window: the available items on the left, the outline of the current book on the
 * right and a column of buttons between them. Books_Create passes the record to on_create, which
 * stores it as the window's state; later messages find it through Books_Record. The list boxes
 * hold no text, for a row number is a position in a BookListModel, so the lists must be refilled
 * whenever a model changes, as Books_Refresh does. Each row's item data keeps its drawn width for
 * the horizontal scroll range. on_destroy saves the selections and releases what the window made.
 */
#include "app/books/window/books_window.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/books/book_list.h"
#include "app/books/book_print.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_view.h"
#include "app/books/chain_list.h"
#include "app/books/window/books_commands.h"
#include "app/books/window/books_pdf.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/print_settings.h"
#include "app/views/print/view_page_geometry.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint16_t kBooksStyleSet = 35;
constexpr int kBooksToolbar = 13;
constexpr unsigned kStrOutlineTitle = 4725;
constexpr unsigned kStrFileWideState = 4861;
// Just fits the 16-pixel icon, which draw_row puts one pixel below centre: in a row of 17 it
// covers pixels 1 to 16.
constexpr int kMinRowHeight = 17;
constexpr int kSeparatorHeight = 8;
// An index into the strip of 16-pixel pictures, so the plain page is taken from x 16 to 31.
constexpr int kPlainPageIcon = 1;

// One Books window exists at a time: the ring and the standard procedures are the module's.
struct BooksModule {
  // Window handles in tab order. fill_ring must run again whenever a control is remade, or Tab
  // would go to a dead handle.
  HWND ring[kBooksControls] = {};
  // The procedures the buttons and lists had before they were subclassed; messages that
  // BooksButton_WndProc and BooksList_WndProc don't use up go on to them.
  WNDPROC button_proc = nullptr;
  WNDPROC list_proc = nullptr;
};
BooksModule& books_module() {
  static BooksModule m;
  return m;
}

// One button of the column: text is a string resource, id the command it sends, control its slot
// in the record. enabled is only the starting state, as Books_UpdateButtons switches the buttons
// that act on rows.
struct ButtonSpec {
  unsigned text;
  int id;
  int control;
  int height;
  bool enabled;
  int offset;
};
// In creation order, with each button's place below the column's top.
constexpr ButtonSpec kButtons[] = {
    {4736, kBooksAdd, kCtlAdd, 25, false, 0},
    {4742, kBooksRemove, kCtlRemove, 25, false, 45},
    {4740, kBooksEdit, kCtlEdit, 25, false, 75},
    {4741, kBooksProperties, kCtlProperties, 25, false, 105},
    {4744, kBooksMoveUp, kCtlMoveUp, 25, false, 150},
    {4745, kBooksMoveDown, kCtlMoveDown, 25, false, 180},
    {4872, kBooksPdfPreview, kCtlPdfPreview, 50, true, 225},
    {4743, kBooksHelp, kCtlHelp, 75, true, 290},
};

// The focus ring: Add, Remove, Edit, Item Properties, Move Up, Move Down, PDF preview, Help, the
// outline, the available list.
constexpr int kRingOrder[kBooksControls] = {
    kCtlAdd,      kCtlRemove,     kCtlEdit, kCtlProperties, kCtlMoveUp,
    kCtlMoveDown, kCtlPdfPreview, kCtlHelp, kCtlOutline,    kCtlAvailable};

// Background pieces: source x, y, width, height in the template.
struct Piece {
  int x, y, w, h;
};
// The size of a piece is also the step of its tiling. tile_background repeats the depth of the
// right and bottom pieces as plain numbers (21, 20, 46, 45), so a change here needs one there.
constexpr Piece kFill{6, 4, 239, 239};
constexpr Piece kTopEdge{6, 0, 103, 4};
constexpr Piece kBottomEdge{19, 244, 90, 20};
constexpr Piece kRightEdge{271, 42, 21, 93};
constexpr Piece kLeftEdge{0, 4, 6, 168};
constexpr Piece kTopRight{246, 0, 46, 41};
constexpr Piece kTopRight16{292, 0, 45, 41};
constexpr Piece kBottomRight{246, 219, 46, 45};
constexpr Piece kBottomRight16{292, 219, 45, 45};
constexpr Piece kBottomLeft{0, 244, 18, 20};
constexpr Piece kTopLeft{0, 0, 6, 4};

// Null when there is no record or no owner; the callers treat that as a window without a book
// file.
FamilyFile* file_of(const BooksWindowRecord* r) {
  return r != nullptr && r->owner != nullptr ? r->owner->file : nullptr;
}

bool sixteen_colours(HWND window) {
  HDC dc = GetDC(window);
  // Colour depth is bits per pixel times planes, so a display with four planes of one bit counts
  // as 4, just like one plane of four bits.
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(window, dc);
  return bits == 4;
}

// The list is recognised by its handle, so the handle must be in controls before anything asks for
// the list's model.
BookListModel* model_of(const BooksWindowRecord* r, HWND list) {
  if (list == r->controls[kCtlOutline]) return r->outline_model;
  if (list == r->controls[kCtlAvailable]) return r->available_model;
  return nullptr;
}

// An id other than the outline's means the available list, here as in text_height and widest_of.
HFONT font_of(const BooksWindowRecord* r, int id) {
  return id == kBooksOutline ? r->outline_font : r->available_font;
}

int font_height(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return tm.tmHeight;
}

// A list's font's text height: measured when the window is made, the same for every row.
int text_height(HWND window, BooksWindowRecord* r, int id) {
  std::uint16_t& height = id == kBooksOutline ? r->outline_text_height : r->available_text_height;
  // Zero stands for not measured yet. WM_MEASUREITEM comes once for each row added, so the font is
  // measured at the first one and the result reused.
  if (height == 0)
    height = static_cast<std::uint16_t>(std::max(0, font_height(window, font_of(r, id))));
  return height;
}

std::uint16_t& widest_of(BooksWindowRecord* r, int id) {
  return id == kBooksOutline ? r->outline_widest : r->available_widest;
}

// The Options section of the ini file can override both size and face; the arguments are the
// defaults.
HFONT make_font(const char* size_key, int size, const char* face_key, const char* face,
                int weight) {
  const int height = Ini_GetInt("Options", size_key, size);
  const std::string name = Ini_GetString("Options", face_key, face);
  // A negative height asks for the height of the characters without the internal leading: size 17
  // becomes -17.
  return CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, name.c_str());
}

// Loads the window's background template and the row icons. A missing template leaves through
// ErrorLongJmp, which the guard in on_create catches.
void load_pictures(HWND window, BooksWindowRecord* r) {
  if (DIB_Load(nullptr, "GVXBmpBooksTemplate256", &r->template_picture) == nullptr ||
      r->template_picture.dib == nullptr) {
    ErrorLongJmp(kErrBitmapLoad);
  }
  r->palette = DIB_CreatePalette(&r->template_picture);
  HDC dc = GetDC(window);
  const BITMAPINFO* info = r->template_picture.dib;
  r->template_bitmap = DIB_CreateBitmap(dc, &info->bmiHeader, CBM_INIT,
                                        DIB_BitBuffer(&r->template_picture), info, DIB_RGB_COLORS);
  HBITMAP strip = Bitmap_Load(nullptr, "GVXBmpBooksListItems");
  r->mask = Bitmap_Load(nullptr, "GVXMskBooksListItems");
  BITMAP size{};
  Bitmap_Object(strip, &size);
  // The copy holds the pictures on black where the mask is white, so that the mask drawn with
  // AND and then the copy with OR paints them transparently.
  r->strip = Bitmap_CreateCompatible(dc, size.bmWidth, size.bmHeight);
  HDC to = CreateCompatibleDC(dc);
  HDC from = CreateCompatibleDC(dc);
  HGDIOBJ old_to = SelectObject(to, r->strip);
  HGDIOBJ old_from = SelectObject(from, strip);
  BitBlt(to, 0, 0, size.bmWidth, size.bmHeight, from, 0, 0, SRCCOPY);
  SelectObject(from, r->mask);
  // SRCINVERT is an exclusive or: white in the strip against white in the mask gives black, and
  // black in the mask leaves the picture as it is. The strip therefore has to be white wherever
  // the mask is.
  BitBlt(to, 0, 0, size.bmWidth, size.bmHeight, from, 0, 0, SRCINVERT);
  // A bitmap can be selected into one device context at a time, so the mask and the new strip must
  // be let go here before strip_dc and mask_dc take them below.
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  r->strip_dc = CreateCompatibleDC(dc);
  r->mask_dc = CreateCompatibleDC(dc);
  // Both bitmaps stay selected for the life of the window, which spares draw_icon a selection for
  // every row.
  SelectObject(r->strip_dc, r->strip);
  SelectObject(r->mask_dc, r->mask);
  ReleaseDC(window, dc);
  Bitmap_Delete(&strip);
}

// The buttons are made at 0,0 and get their places from layout. buttons_font must exist by now.
void make_buttons(HWND window, BooksWindowRecord* r) {
  BooksModule& m = books_module();
  for (const ButtonSpec& spec : kButtons) {
    const std::string text = String_Load(spec.text);
    HWND button =
        CreateWindowEx(0, "BUTTON", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_MULTILINE,
                       0, 0, kBooksButtonWidth, spec.height, window,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), nullptr, nullptr);
    if (button == nullptr) ErrorLongJmp(kErrCreateWindow);
    SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(r->buttons_font), 0);
    EnableWindow(button, spec.enabled ? TRUE : FALSE);
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BooksButton_WndProc)));
    // The buttons are of one class and share one procedure, so the first one found is kept. A
    // window made later finds it set already.
    if (m.button_proc == nullptr) m.button_proc = old;
    r->controls[spec.control] = button;
  }
}

// Makes either list, subclasses it and fills it; its size stays zero until layout runs. The style
// lacks LBS_HASSTRINGS, so a row stores just its item data, and LBS_WANTKEYBOARDINPUT brings the
// keys to vkey_to_item.
HWND make_list(HWND window, BooksWindowRecord* r, int id) {
  BooksModule& m = books_module();
  HWND list = CreateWindowEx(0, "listbox", "",
                             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                 LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_WANTKEYBOARDINPUT,
                             0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             nullptr, nullptr);
  if (list == nullptr) ErrorLongJmp(kErrCreateWindow);
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BooksList_WndProc)));
  if (m.list_proc == nullptr) m.list_proc = old;
  // Must come before Books_FillList: model_of compares handles with this slot, and without it the
  // list would find no model and stay empty.
  r->controls[id == kBooksOutline ? kCtlOutline : kCtlAvailable] = list;
  // New rows have no width yet, and a maximum left from an earlier list would keep the scroll
  // range too wide.
  widest_of(r, id) = 0;
  Books_FillList(r, list);
  return list;
}

void fill_ring(const BooksWindowRecord* r) {
  BooksModule& m = books_module();
  for (int k = 0; k < kBooksControls; ++k) m.ring[k] = r->controls[kRingOrder[k]];
}

void realise_palette(HWND window, const BooksWindowRecord* r) {
  if (r->palette == nullptr) return;
  HDC dc = GetDC(window);
  HPALETTE old = SelectPalette(dc, r->palette, FALSE);
  // RealizePalette returns how many entries were mapped anew; with none changed the colours on
  // screen still hold and no repaint is needed.
  if (RealizePalette(dc) != 0) InvalidateRect(window, nullptr, TRUE);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
}

// ---- Layout.

void layout(HWND window, BooksWindowRecord* r) {
  // Without a frame the area stays empty and the minimum size below decides the layout.
  HWND frame = Books_Frame(r);
  RECT area{};
  if (frame != nullptr) SendMessage(frame, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  MoveWindow(window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  GetClientRect(window, &r->client);
  // Below the minimum size the layout stops shrinking and the window simply cuts off the rest, so
  // the panes never get a negative size from a small frame.
  r->client.right = std::max<LONG>(r->client.right, r->client.left + kBooksMinWidth);
  r->client.bottom = std::max<LONG>(r->client.bottom, r->client.top + kBooksMinHeight);
  r->inner = {r->client.left + 11, r->client.top + 9, r->client.right - 51, r->client.bottom - 25};
  // The column stands in the middle of the inner area, measured from its left edge.
  const LONG column_left = r->inner.left + (r->inner.right - r->inner.left - kBooksButtonWidth) / 2;
  // With a client area 600 high, inner runs from 9 to 575 and the column and both panes from 39 to
  // 565. The 30 pixels above them hold the titles.
  const LONG top = r->inner.top + 30;
  const LONG bottom = r->inner.bottom - 10;
  r->column = {column_left, top, column_left + kBooksButtonWidth, bottom};
  r->available_pane = {r->inner.left, top, column_left - 5, bottom};
  // Measured from the column's left edge, so kBooksButtonWidth has to stay below 90 or the buttons
  // would reach into the outline.
  r->outline_pane = {column_left + 90, top, r->inner.right, bottom};
  // On such a display this window tiles no fill, so the frame behind it has to repaint the middle.
  if (sixteen_colours(window) && frame != nullptr) InvalidateRect(frame, nullptr, TRUE);
  // With the focus on the window itself, the next Tab arrives in Books_WndProc and goes to the
  // outline.
  SetFocus(window);
  for (const ButtonSpec& spec : kButtons) {
    HWND button = r->controls[spec.control];
    if (button == nullptr) continue;
    MoveWindow(button, r->column.left, r->column.top + spec.offset, kBooksButtonWidth, spec.height,
               TRUE);
  }
  const RECT& a = r->available_pane;
  const RECT& o = r->outline_pane;
  // A list can be missing while its window is being made or replaced, so each slot is tested.
  if (HWND list = r->controls[kCtlAvailable])
    MoveWindow(list, a.left, a.top, a.right - a.left, a.bottom - a.top, TRUE);
  if (HWND list = r->controls[kCtlOutline])
    MoveWindow(list, o.left, o.top, o.right - o.left, o.bottom - o.top, TRUE);
  InvalidateRect(window, nullptr, TRUE);
}

// ---- Painting.

void tile(HDC dc, HDC source, const Piece& p, int x, int y) {
  BitBlt(dc, x, y, p.w, p.h, source, p.x, p.y, SRCCOPY);
}

// The template's pieces tiled over the client area into `dc`: the fill (not on a 16-colour
// display), the four edges and the four corners.
void tile_background(HDC dc, HDC source, const RECT& c, bool sixteen) {
  if (!sixteen) {
    // Whole tiles are drawn and the last may run over the edge: a width of 600 takes tiles at 0,
    // 239 and 478, and the surplus is clipped.
    for (LONG y = c.top; y < c.bottom; y += kFill.h)
      for (LONG x = c.left; x < c.right; x += kFill.w) tile(dc, source, kFill, x, y);
  }
  for (LONG x = c.left; x < c.right; x += kTopEdge.w) tile(dc, source, kTopEdge, x, c.top);
  for (LONG x = c.left; x < c.right; x += kBottomEdge.w)
    tile(dc, source, kBottomEdge, x, c.bottom - 20);
  for (LONG y = c.top; y < c.bottom; y += kRightEdge.h)
    tile(dc, source, kRightEdge, c.right - 21, y);
  for (LONG y = c.top; y < c.bottom; y += kLeftEdge.h) tile(dc, source, kLeftEdge, c.left, y);
  // The corners come last because the edges run the full length of each side and would otherwise
  // cover them.
  tile(dc, source, sixteen ? kTopRight16 : kTopRight, c.right - 46, c.top);
  tile(dc, source, sixteen ? kBottomRight16 : kBottomRight, c.right - 46, c.bottom - 45);
  tile(dc, source, kBottomLeft, c.left, c.bottom - 20);
  tile(dc, source, kTopLeft, c.left, c.top);
}

void drop_background(BooksWindowRecord* r) {
  Bitmap_Delete(&r->background);
  // An empty area goes with the deleted bitmap, so the two never describe different backgrounds.
  r->background_area = RECT{};
}

// The background as tiled for the client area, tiled again only when the area changed since.
HBITMAP background_of(HDC dc, BooksWindowRecord* r) {
  const RECT& c = r->client;
  if (r->background != nullptr && EqualRect(&r->background_area, &c)) return r->background;
  drop_background(r);
  if (c.right <= 0 || c.bottom <= 0) return nullptr;
  // The client area starts at 0,0, so its right and bottom are the size of the bitmap.
  r->background = Bitmap_CreateCompatible(dc, c.right, c.bottom);
  if (r->background == nullptr) return nullptr;
  HDC to = CreateCompatibleDC(dc);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old_to = SelectObject(to, r->background);
  HGDIOBJ old_source = SelectObject(source, r->template_bitmap);
  if (r->palette != nullptr) {
    SelectPalette(to, r->palette, FALSE);
    SelectPalette(source, r->palette, FALSE);
  }
  tile_background(to, source, c, false);
  // The old bitmaps go back before the contexts are deleted, which also frees the background to be
  // selected again by draw_background.
  SelectObject(source, old_source);
  SelectObject(to, old_to);
  DeleteDC(source);
  DeleteDC(to);
  // Noted only after the tiling, as the key under which the next paint may reuse the bitmap.
  r->background_area = c;
  return r->background;
}

// Only the part of the background the paint has to cover is copied. A 16-colour display tiles
// no fill, so its edges are drawn straight onto the window.
void draw_background(HWND window, HDC dc, BooksWindowRecord* r, const RECT& invalid) {
  if (r->template_bitmap == nullptr) return;
  if (sixteen_colours(window)) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, r->template_bitmap);
    if (r->palette != nullptr) SelectPalette(source, r->palette, FALSE);
    tile_background(dc, source, r->client, true);
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
  HBITMAP background = background_of(dc, r);
  // Without a bitmap the paint goes on with the titles alone.
  if (background == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, background);
  // The bitmap has the window's own coordinates: an invalid area from 100,50 to 300,90 copies 200
  // by 40 pixels from the same place.
  BitBlt(dc, invalid.left, invalid.top, invalid.right - invalid.left, invalid.bottom - invalid.top,
         source, invalid.left, invalid.top, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void draw_title(HDC dc, const std::string& text, const RECT& pane, LONG y) {
  // The text is measured with the font now selected in dc, so the caller must select the titles'
  // font first.
  const std::string fitted =
      Books_FitText(text, pane.right - pane.left, [dc](const std::string& s) {
        SIZE size{};
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
      });
  if (!fitted.empty()) TextOut(dc, pane.left, y, fitted.c_str(), static_cast<int>(fitted.size()));
}

// Brings the available items up to date, lets the lists paint, then draws the background and the
// two titles.
void paint(HWND window, BooksWindowRecord* r) {
  FamilyFile* file = file_of(r);
  const std::uint32_t individual = Books_Individual(r);
  if (file != nullptr && r->available_model != nullptr &&
      ItemList_RowIndividual(file, r->available_model, 0) != individual) {
    ItemList_Build(file, individual);
  }
  for (HWND list : {r->controls[kCtlAvailable], r->controls[kCtlOutline]})
    if (list != nullptr) UpdateWindow(list);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  HPALETTE old_palette = nullptr;
  if (r->palette != nullptr) {
    old_palette = SelectPalette(dc, r->palette, FALSE);
    RealizePalette(dc);
  }
  // An error while drawing is held here so that the palette is put back and EndPaint runs; it is
  // raised again at the end.
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    draw_background(window, dc, r, ps.rcPaint);
    HGDIOBJ old_font = SelectObject(dc, r->titles_font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    draw_title(dc, String_Load(kStrAvailableTitle), r->available_pane, r->inner.top + 5);
    char title[kBookTextSize] = {};
    // Without a file or an outline the title stays empty and the heading is still drawn.
    if (file != nullptr && r->outline_model != nullptr)
      Book_GetTitle(file, r->outline_model->book, title, sizeof title);
    draw_title(dc, osprintf_string(String_Load(kStrOutlineTitle), title), r->outline_pane,
               r->inner.top + 5);
    SelectObject(dc, old_font);
  });
  if (old_palette != nullptr) SelectPalette(dc, old_palette, FALSE);
  EndPaint(window, &ps);
  if (code != 0) ErrorLongJmp(code);
}

// ---- Rows.

void measure_row(HWND window, BooksWindowRecord* r, MEASUREITEMSTRUCT* mis) {
  const int id = static_cast<int>(mis->CtlID);
  // MEASUREITEMSTRUCT carries a control id but no window handle, so the list is looked up to find
  // its model.
  HWND list = GetDlgItem(window, id);
  BookListModel* model = list != nullptr ? model_of(r, list) : nullptr;
  FamilyFile* file = file_of(r);
  int height = std::max(kMinRowHeight, text_height(window, r, id));
  // Row 0 gets the full height whatever its type. A row past the end of the model does too, as its
  // type can't be read.
  if (mis->itemID != 0 && model != nullptr && file != nullptr &&
      mis->itemID < ItemList_Count(file, model) &&
      ItemList_Type(file, model, mis->itemID) == kBookItemSeparator) {
    height = kSeparatorHeight;
  }
  mis->itemHeight = static_cast<UINT>(height);
}

// A row not drawn yet has a width of 0 and so doesn't count. The scan sends one message per row,
// so callers run it only when the widest row may have gone or shrunk.
std::uint16_t recompute_widest(HWND list) {
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  LRESULT widest = 0;
  for (LRESULT k = 0; k < count; ++k)
    widest = std::max(widest, SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(k), 0));
  return static_cast<std::uint16_t>(std::max<LRESULT>(0, widest));
}

// Keeps the horizontal scroll range equal to the widest row drawn so far. With widths 120, 200 and
// 150, redrawing the second row at 140 shrinks the maximum to 150, while redrawing it at 260
// raises it to 260 without a scan.
void note_width(BooksWindowRecord* r, HWND list, int id, UINT row, int width) {
  std::uint16_t& widest = widest_of(r, id);
  const LRESULT before = SendMessage(list, LB_GETITEMDATA, row, 0);
  // Stored before the scan, so that recompute_widest sees the row's new width and not the old one.
  SendMessage(list, LB_SETITEMDATA, row, width);
  if (before == widest && width < widest) {
    widest = recompute_widest(list);
  } else if (width > widest) {
    widest = static_cast<std::uint16_t>(width);
  } else {
    // The maximum stands, so the list is spared a needless change of its scroll range.
    return;
  }
  SendMessage(list, LB_SETHORIZONTALEXTENT, widest, 0);
}

void draw_icon(HDC dc, const BooksWindowRecord* r, int icon, int x, int y) {
  if (r->mask_dc == nullptr || r->strip_dc == nullptr) return;
  // Icon n lies at x 16n in both strips: icon 3 takes pixels 48 to 63. The AND cuts the shape out
  // of the row and the OR fills it in, so the order matters.
  BitBlt(dc, x, y, 16, 16, r->mask_dc, 16 * icon, 0, SRCAND);
  BitBlt(dc, x, y, 16, 16, r->strip_dc, 16 * icon, 0, SRCPAINT);
}

void draw_separator(HDC dc, const RECT& row) {
  // In a row from 40 to 48 the light line is drawn at 44 and the dark one at 45.
  const int middle = (row.top + row.bottom) / 2;
  HPEN light = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
  HPEN dark = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, light);
  MoveToEx(dc, row.left, middle, nullptr);
  LineTo(dc, row.right, middle);
  SelectObject(dc, dark);
  MoveToEx(dc, row.left, middle + 1, nullptr);
  LineTo(dc, row.right, middle + 1);
  // The pens must be out of the context before they are deleted.
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

// Draws one row from the model: icon, text, then selection and focus marks. The width it measures
// goes to note_width, so the scroll range grows as rows come into view.
void draw_row(BooksWindowRecord* r, const DRAWITEMSTRUCT* dis) {
  FamilyFile* file = file_of(r);
  // A row's type, depth and name are each read from the outline: read it once.
  const ChainListReadScope reuse(file);
  HWND list = dis->hwndItem;
  BookListModel* model = model_of(r, list);
  const int id = static_cast<int>(dis->CtlID);
  // An item id of -1 comes when an empty list gets the focus. A row past the model's end can come
  // while list and model are out of step, and is skipped.
  if (file == nullptr || model == nullptr || dis->itemID == static_cast<UINT>(-1) ||
      dis->itemID >= ItemList_Count(file, model)) {
    return;
  }
  // The outline of a saved-view book is left without rows to see.
  if (id == kBooksOutline && Book_IsSavedViewBook(file, model->book)) return;
  HDC dc = dis->hDC;
  const RECT& row = dis->rcItem;
  // A change of selection or focus alone doesn't erase the row. It is cleared here, since the
  // marks below invert what is there and would otherwise undo or double the old ones.
  if ((dis->itemAction & ODA_DRAWENTIRE) == 0) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &row, brush);
    DeleteObject(brush);
  }
  const UINT pos = dis->itemID;
  const std::uint16_t type = ItemList_Type(file, model, pos);
  // A damaged type is no separator: it shows as a plain page with its name, and can be removed.
  const int icon = type > kBookItemLastType ? kPlainPageIcon : BookItem_IconIndex(type);
  // Index 2 stands for the separator and is drawn as lines, not taken from the strip.
  if (icon == 2) {
    draw_separator(dc, row);
    return;
  }
  // Only the outline indents. At depth 2 the icon starts 50 pixels from the row's left edge and
  // the text at 72.
  const int depth = id == kBooksOutline ? ItemList_Depth(file, model, pos) : 0;
  const int height = row.bottom - row.top;
  // Index 0 means no icon; the text keeps its place all the same.
  if (icon != 0)
    draw_icon(dc, r, icon, row.left + 10 + 20 * depth, row.top + (height - 16) / 2 + 1);
  char text[kBookTextSize * 2] = {};
  ItemList_Text(file, model, pos, text, sizeof text, Books_Individual(r));
  const int text_top = row.top + (height - text_height(r->window, r, id)) / 2;
  HGDIOBJ old_font = SelectObject(dc, font_of(r, id));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const int length = static_cast<int>(std::strlen(text));
  TextOut(dc, 32 + 20 * depth, text_top, text, length);
  SIZE size{};
  GetTextExtentPoint32(dc, text, length, &size);
  SelectObject(dc, old_font);
  // The indent is part of the width, or deep rows could not be scrolled fully into view.
  note_width(r, list, id, pos, size.cx + 32 + 20 * depth);

  const bool moving = r->drag.moving_in_outline != 0 && id == kBooksOutline;
  // During a move the row being dragged stays inverted, while the list's own selection follows the
  // mouse.
  const bool inverted = moving ? pos == r->drag.moved_row : (dis->itemState & ODS_SELECTED) != 0;
  if (inverted) InvertRect(dc, &row);
  if ((dis->itemState & ODS_FOCUS) != 0) {
    if (moving) {
      // The bar marks where the row will land: dragging row 5 over row 2 draws it along the top of
      // row 2, dragging it over row 8 along the bottom of row 8.
      const LONG y = pos < r->drag.moved_row ? row.top : row.bottom - 2;
      PatBlt(dc, row.left, y, row.right - row.left, 2, DSTINVERT);
    } else {
      DrawFocusRect(dc, &row);
    }
  }
}

void delete_row(BooksWindowRecord* r, const DELETEITEMSTRUCT* dis) {
  const int id = static_cast<int>(dis->CtlID);
  // Only the loss of a row as wide as the maximum can change the scroll range.
  if (dis->itemData == widest_of(r, id) && dis->hwndItem != nullptr) {
    // The list still holds the row: the widest of the others.
    const LRESULT count = SendMessage(dis->hwndItem, LB_GETCOUNT, 0, 0);
    LRESULT widest = 0;
    for (LRESULT k = 0; k < count; ++k) {
      if (static_cast<UINT>(k) == dis->itemID) continue;
      widest = std::max(widest, SendMessage(dis->hwndItem, LB_GETITEMDATA, k, 0));
    }
    widest_of(r, id) = static_cast<std::uint16_t>(std::max<LRESULT>(0, widest));
    SendMessage(dis->hwndItem, LB_SETHORIZONTALEXTENT, widest_of(r, id), 0);
  }
}

// Also answers false for -1, for a row past the end and for a window without a file or model, so
// list box results can be passed in unchecked.
bool is_separator(const BooksWindowRecord* r, HWND list, LRESULT row) {
  FamilyFile* file = file_of(r);
  BookListModel* model = model_of(r, list);
  return file != nullptr && model != nullptr && row >= 0 &&
         static_cast<std::uint32_t>(row) < ItemList_Count(file, model) &&
         ItemList_Type(file, model, static_cast<std::uint32_t>(row)) == kBookItemSeparator;
}

// Lets the arrow keys step over separators. The answer tells the list box what to do: -1 is its
// usual handling, -2 means the key is dealt with, and another number is the row to go to.
LRESULT vkey_to_item(BooksWindowRecord* r, WPARAM wparam, HWND list) {
  const int key = LOWORD(wparam);
  const LRESULT caret = HIWORD(wparam);
  const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  const bool outline = list == r->controls[kCtlOutline];
  switch (key) {
    case VK_UP:
      // From 2 up there is a row on the far side of the separator. Only one separator is skipped,
      // so two in a row would still stop the caret.
      if (caret >= 2 && is_separator(r, list, caret - 1)) return caret - 2;
      return -1;
    case VK_DOWN:
      // With five rows and a separator at 3, Down from 2 gives 4. A separator in the last row
      // leaves the key to the list box.
      if (caret + 2 < count && is_separator(r, list, caret + 1)) return caret + 2;
      return -1;
    case VK_DELETE:
      if (outline) SendMessage(r->window, WM_COMMAND, kBooksRemove, 0);
      // The key is used up in both lists, though it removes something only in the outline.
      return -2;
    default:
      return -1;
  }
}

// ---- Rebuilding for another individual.

void rebuild_available(HWND window, BooksWindowRecord* r) {
  FamilyFile* file = file_of(r);
  if (file == nullptr) return;
  ItemList_Build(file, Books_Individual(r));
  HWND outline = r->controls[kCtlOutline];
  HWND available = r->controls[kCtlAvailable];
  // Both rows are read before the old list is destroyed, since its selection goes with it.
  const LRESULT outline_row = outline != nullptr ? SendMessage(outline, LB_GETCURSEL, 0, 0) : -1;
  const LRESULT available_row =
      available != nullptr ? SendMessage(available, LB_GETCURSEL, 0, 0) : -1;
  if (available != nullptr) {
    // The slot is cleared as well, so that nothing reaches the dead handle before make_list fills
    // it again.
    DestroyWindow(available);
    r->controls[kCtlAvailable] = nullptr;
  }
  make_list(window, r, kBooksAvailable);
  SendMessage(r->controls[kCtlAvailable], WM_SETFONT, reinterpret_cast<WPARAM>(r->available_font),
              0);
  // The ring still holds the handle of the destroyed list.
  fill_ring(r);
  ShowWindow(r->controls[kCtlAvailable], SW_SHOW);
  // The new list has no size until this call.
  layout(window, r);
  // The selections stay cleared during the repaint and are put back after it.
  if (outline != nullptr) SendMessage(outline, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  if (available_row >= 0)
    SendMessage(r->controls[kCtlAvailable], LB_SETCURSEL, static_cast<WPARAM>(available_row), 0);
  if (outline_row >= 0 && outline != nullptr)
    SendMessage(outline, LB_SETCURSEL, static_cast<WPARAM>(outline_row), 0);
}

// ---- Creation and teardown.

LRESULT on_create(HWND window, LPARAM lparam) {
  auto* r =
      static_cast<BooksWindowRecord*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  if (r == nullptr || r->tag != kBooksTag) return -1;
  ErrorFrame guard;
  const ErrorCode code = guard.Run([&] {
    r->head.hwnd = window;
    r->window = window;
    r->drag = BooksDragState{};
    // Must come before the lists are made: each row added sends WM_MEASUREITEM to this window, and
    // Books_WndProc finds the record only through the state.
    Wnd_SetState(window, r);
    FamilyFile* file = file_of(r);
    load_pictures(window, r);
    // The fonts come before the controls, as the buttons are given theirs at once and the row
    // heights are measured from the lists' fonts.
    r->titles_font =
        make_font("BooksTitlesFontSize", 17, "BooksTitlesFont", "Times New Roman", 700);
    r->outline_font = make_font("BooksOutlineFontSize", 12, "BooksOutlineFont", "Arial", 400);
    r->available_font = make_font("BooksAvailableFontSize", 12, "BooksAvailableFont", "Arial", 400);
    r->buttons_font =
        make_font("BooksButtonsFontSize", 8, "BooksButtonsFont", "MS Sans Serif", 400);
    make_buttons(window, r);
    if (file != nullptr) {
      ItemList_Build(file, Books_Individual(r));
      // The models must exist before the lists, which take their number of rows from them; the
      // available model is made from the outline's.
      r->outline_model = ItemList_NewCurrentOutline(file);
      r->available_model = ItemList_NewAvailable(file, r->outline_model);
      // Opening the window already sets the book's edited date, except in a read-only file.
      if (r->outline_model != nullptr && !DB_IsReadOnly(file))
        Book_SetEdited(file, r->outline_model->book, DateSystem());
    }
    make_list(window, r, kBooksAvailable);
    make_list(window, r, kBooksOutline);
    if (file != nullptr) {
      r->head.styleSet = Style_GetSet(file, kBooksStyleSet);
      if (r->outline_model != nullptr)
        r->head.itemStyleSet = Book_GetSettings(file, r->outline_model->book);
      Print_Setup(&r->head, true);
    }
    Books_RestoreSelection(r);
    fill_ring(r);
  });
  if (code != 0) return -1;
  return 0;
}

// Undoes on_create. Handles are tested before use, so a record that was only partly filled can be
// torn down too.
void on_destroy(HWND window, BooksWindowRecord* r) {
  if (HWND list = r->controls[kCtlAvailable]) {
    const LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
    // The selections are saved in the record while the lists still exist; Books_RestoreSelection
    // reads them if a window is made from the record again.
    r->available_selection = row >= 0 ? static_cast<std::uint16_t>(row) : kBooksNoRow;
  }
  if (HWND list = r->controls[kCtlOutline]) {
    const LRESULT row = SendMessage(list, LB_GETCURSEL, 0, 0);
    r->outline_selection = row >= 0 ? static_cast<std::uint16_t>(row) : kBooksNoRow;
  }
  // The contexts go before the bitmaps, because the strip and the mask are still selected in them.
  for (HDC* dc : {&r->strip_dc, &r->mask_dc}) {
    if (*dc != nullptr) DeleteDC(*dc);
    *dc = nullptr;
  }
  drop_background(r);
  Bitmap_Delete(&r->strip);
  Bitmap_Delete(&r->mask);
  Bitmap_Delete(&r->template_bitmap);
  DIB_Delete(&r->template_picture);
  for (int k = 0; k < kBooksControls; ++k) {
    // The lists are left for a later loop; this one takes the buttons only.
    if (k == kCtlOutline || k == kCtlAvailable) continue;
    if (r->controls[k] != nullptr) DestroyWindow(r->controls[k]);
    r->controls[k] = nullptr;
  }
  for (HFONT* font : {&r->titles_font, &r->outline_font, &r->available_font, &r->buttons_font}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
  if (r->palette != nullptr) DeleteObject(r->palette);
  r->palette = nullptr;
  for (int k : {kCtlAvailable, kCtlOutline}) {
    // The window's state is still set here, so messages the lists send while going down still find
    // the record. Their models are freed afterwards.
    if (r->controls[k] != nullptr) DestroyWindow(r->controls[k]);
    r->controls[k] = nullptr;
  }
  FamilyFile* file = file_of(r);
  if (file != nullptr) {
    ItemList_Free(file, r->available_model, 0);
    ItemList_Free(file, r->outline_model, 0);
  }
  r->available_model = nullptr;
  r->outline_model = nullptr;
  ViewText_Free(&r->head);
  View_FreePrinter(&r->head);
  if (HWND frame = Books_Frame(r)) {
    FrameState* state = Frame_GetState(frame);
    // The frame may already show another view, and only its reference to this window is cleared.
    if (state != nullptr && state->view_window == window) state->view_window = nullptr;
  }
  for (HWND& w : books_module().ring) w = nullptr;
  // From here Books_Record gives null and late messages go to DefWindowProc.
  Wnd_SetState(window, nullptr);
  r->head.hwnd = nullptr;
  r->window = nullptr;
}

void fill(ViewState* view, FrameDoc* owner, int) {
  // The record is built in the caller's memory, which must hold the recordSize given to
  // BooksWindow_Register.
  auto* r = new (view) BooksWindowRecord;
  Books_InitState(r, owner);
}

HWND create(ViewState* view, int, int) {
  // The cast back relies on fill having placed the record at this same address.
  return Books_Create(reinterpret_cast<BooksWindowRecord*>(view));
}

}  // namespace

// ---- The record.

void Books_InitState(BooksWindowRecord* record, FrameDoc* owner) {
  // Clears the whole record first, so handles, models and measured heights start at zero, which
  // the code above reads as not made yet.
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  // Size and tag are what Books_Record checks before it accepts a window's state.
  record->size = sizeof *record;
  record->tag = kBooksTag;
  record->owner = owner;
  ViewState* v = &record->head;
  View_InitState(v, kViewKindBooksWindow, owner);
  // Zero is a real row, so no selection needs its own value.
  record->available_selection = kBooksNoRow;
  record->outline_selection = kBooksNoRow;
  v->styleSetIndex = kBooksStyleSet;
  record->available_model = nullptr;
  record->outline_model = nullptr;
  record->spell_book = kBooksNoRow;
  record->spell_position = kBooksNoRow;
  // These lines clear or set single bits and leave the others as View_InitState left them.
  v->cmdFlags[0] &= ~((1u << 8) | (1u << 10) | (1u << 11) | (1u << 15));
  v->cmdFlags[0] |= (1u << 9) | (1u << 12);
  v->cmdFlags[1] &= ~(1u << 28);
  v->cmdFlags[2] &= ~((1u << 3) | (1u << 4) | (1u << 25) | (1u << 29) | (1u << 30) | (1u << 31));
  v->cmdFlags[3] &= ~(0xFu | (1u << 6));
}

BooksWindowRecord* Books_Record(HWND window) {
  auto* r = static_cast<BooksWindowRecord*>(Wnd_GetState(window));
  // The state is accepted only if kind, tag and size all match, so a window of another kind gives
  // null. So does this one before on_create has set the state and after on_destroy has cleared it.
  if (r == nullptr || !View_IsState(&r->head) || r->head.kind != kViewKindBooksWindow ||
      r->tag != kBooksTag || r->size != sizeof *r) {
    return nullptr;
  }
  return r;
}

FamilyFile* Books_File(const BooksWindowRecord* record) { return file_of(record); }

HWND Books_Frame(const BooksWindowRecord* record) {
  return record != nullptr && record->owner != nullptr ? record->owner->owner : nullptr;
}

// Zero when the record or its owner is missing.
std::uint32_t Books_Individual(const BooksWindowRecord* record) {
  return record != nullptr && record->owner != nullptr ? record->owner->current_ind : 0;
}

// Turns a command id into the handle in the record. The record must not be null; the answer is
// null for an unknown id or a control that doesn't exist at the moment.
HWND Books_Control(const BooksWindowRecord* record, int id) {
  switch (id) {
    case kBooksAdd:
      return record->controls[kCtlAdd];
    case kBooksMoveUp:
      return record->controls[kCtlMoveUp];
    case kBooksMoveDown:
      return record->controls[kCtlMoveDown];
    case kBooksEdit:
      return record->controls[kCtlEdit];
    case kBooksRemove:
      return record->controls[kCtlRemove];
    case kBooksProperties:
      return record->controls[kCtlProperties];
    case kBooksHelp:
      return record->controls[kCtlHelp];
    case kBooksPdfPreview:
      return record->controls[kCtlPdfPreview];
    case kBooksOutline:
      return record->controls[kCtlOutline];
    case kBooksAvailable:
      return record->controls[kCtlAvailable];
    default:
      return nullptr;
  }
}

HWND Books_Create(BooksWindowRecord* record) {
  record->window = nullptr;
  FamilyFile* file = file_of(record);
  if (file != nullptr) Undo_Begin(file, 0);
  if (record->owner != nullptr && record->owner->status_bar != nullptr)
    StatusBar_SetPanes(record->owner->status_bar, 4, {100});
  // The background is painted over the whole client area: the lists and buttons are kept out
  // of it, or the tiles would cover them whenever the window repaints after its children.
  HWND window = Wnd_Create(WS_EX_TRANSPARENT, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                           0, 0, 0, Books_Frame(record), nullptr, &Books_WndProc, record);
  ShowWindow(window, SW_SHOW);
  // The window was made with no size; this message runs layout, which places it and its controls.
  SendMessage(window, kMsgViewResized, 0, 0);
  View_PostToolbarId(&record->head, kBooksToolbar);
  if (file != nullptr && Prefs_GetFlag4000(file) != 0)
    MsgBox_StringId(Books_Frame(record), kStrFileWideState, MB_OK);
  return window;
}

void Books_SetSpellWalkPosition(BooksWindowRecord* record, std::uint16_t book,
                                std::uint16_t position) {
  record->spell_book = book;
  record->spell_position = position;
}

void Books_FillList(BooksWindowRecord* record, HWND list) {
  // Emptied even when there is no file or model, so old rows never outlive what they stood for.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  FamilyFile* file = file_of(record);
  BookListModel* model = model_of(record, list);
  if (file == nullptr || model == nullptr) return;
  const std::uint32_t count = ItemList_Count(file, model);
  // The text argument becomes the row's item data, as the lists hold no strings. Zero means a
  // width not measured yet, which draw_row fills in through note_width.
  for (std::uint32_t k = 0; k < count; ++k) SendMessage(list, LB_ADDSTRING, 0, 0);
}

void Books_ClearWidest(BooksWindowRecord* record, HWND list) {
  if (list == nullptr) return;
  widest_of(record, GetDlgCtrlID(list)) = 0;
}

// The saved row of the available list wins over the outline's. To bring back an outline row,
// available_selection has to be kBooksNoRow or past the end of the list. With neither usable, the
// first available row is selected.
void Books_RestoreSelection(BooksWindowRecord* r) {
  FamilyFile* file = file_of(r);
  HWND available = r->controls[kCtlAvailable];
  HWND outline = r->controls[kCtlOutline];
  const LRESULT available_rows =
      available != nullptr ? SendMessage(available, LB_GETCOUNT, 0, 0) : 0;
  const LRESULT outline_rows = outline != nullptr ? SendMessage(outline, LB_GETCOUNT, 0, 0) : 0;
  if (r->available_selection != kBooksNoRow && r->available_selection < available_rows) {
    LRESULT row = r->available_selection;
    // The list may have changed since the row was saved; if row 6 is now a separator, row 5 is
    // selected.
    if (is_separator(r, available, row) && row > 0) --row;
    SendMessage(available, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    Books_UpdateButtons(r, kBooksAvailable);
  } else if (r->outline_selection != kBooksNoRow && r->outline_selection < outline_rows) {
    SendMessage(outline, LB_SETCURSEL, r->outline_selection, 0);
    Books_UpdateButtons(r, kBooksOutline);
  } else {
    r->available_selection = 0;
    r->outline_selection = kBooksNoRow;
    if (available != nullptr) SendMessage(available, LB_SETCURSEL, 0, 0);
    Books_UpdateButtons(r, kBooksAvailable);
  }
  (void)file;
}

// Sets the buttons and the matching command bits for the list in use. A missing or read-only file
// turns all of them off; the PDF preview and Help are not touched.
void Books_UpdateButtons(BooksWindowRecord* r, int active) {
  FamilyFile* file = file_of(r);
  const bool writable = file != nullptr && !DB_IsReadOnly(file);
  const bool available_active = active == kBooksAvailable && writable;
  const bool outline_active = active == kBooksOutline && writable;
  HWND available = r->controls[kCtlAvailable];
  const bool available_selected =
      writable && available != nullptr && SendMessage(available, LB_GETCURSEL, 0, 0) >= 0;
  auto enable = [&](int control, bool on) {
    if (r->controls[control] != nullptr) EnableWindow(r->controls[control], on ? TRUE : FALSE);
  };
  // Add needs just a selected available row, so it stays on while the user works in the outline.
  // The other buttons act on an outline row and need that list to be active.
  enable(kCtlAdd, available_active || available_selected);
  for (int control : {kCtlRemove, kCtlEdit, kCtlProperties, kCtlMoveUp, kCtlMoveDown})
    enable(control, outline_active);
  ViewState* v = &r->head;
  // The command bits follow the active list alone, so this one can be off while the Add button is
  // on.
  v->cmdFlags[0] = available_active ? v->cmdFlags[0] | (1u << 31) : v->cmdFlags[0] & ~(1u << 31);
  constexpr std::uint32_t kOutlineBits = (1u << 0) | (1u << 2) | (1u << 3);
  v->cmdFlags[1] = outline_active ? v->cmdFlags[1] | kOutlineBits : v->cmdFlags[1] & ~kOutlineBits;
}

// Reads the current book again and rebuilds models, rows and selection from it. stamp also renews
// the book's edited date, unless the file is read-only.
void Books_Refresh(BooksWindowRecord* r, bool stamp) {
  FamilyFile* file = file_of(r);
  const ChainListReadScope reuse(file);
  HWND available = r->controls[kCtlAvailable];
  HWND outline = r->controls[kCtlOutline];
  // The lists are emptied before the models are freed, so that no row is left pointing into a
  // model that is gone.
  if (available != nullptr) SendMessage(available, LB_RESETCONTENT, 0, 0);
  if (outline != nullptr) SendMessage(outline, LB_RESETCONTENT, 0, 0);
  if (file == nullptr) return;
  ItemList_Free(file, r->outline_model, 0);
  ItemList_Free(file, r->available_model, 0);
  r->available_model = nullptr;
  r->outline_model = ItemList_NewCurrentOutline(file);
  if (r->outline_model == nullptr) {
    // Without a current book there is nothing to show: the frame gets command 201 and the record
    // is not used after it.
    SendMessage(Books_Frame(r), WM_COMMAND, 201, 0);
    return;
  }
  if (stamp && !DB_IsReadOnly(file)) Book_SetEdited(file, r->outline_model->book, DateSystem());
  BookRef_Select(file, r->outline_model->book);
  r->head.itemStyleSet = Book_GetSettings(file, r->outline_model->book);
  ItemList_Build(file, Books_Individual(r));
  r->available_model = ItemList_NewAvailable(file, r->outline_model);
  // The rows are new and unmeasured, so the old maxima no longer hold.
  r->available_widest = 0;
  r->outline_widest = 0;
  if (available != nullptr) Books_FillList(r, available);
  if (outline != nullptr) Books_FillList(r, outline);
  Books_RestoreSelection(r);
  // The lists repaint themselves as they are filled; of the window's own face only the titles
  // above them can have changed (the outline's names its book).
  const RECT titles{r->inner.left, r->inner.top, r->inner.right, r->available_pane.top};
  InvalidateRect(r->window, &titles, FALSE);
}

// Gives the focus to the next control in the ring that exists and is enabled. From a handle
// outside the ring, or with no other control enabled, the focus stays where it is.
void Books_MoveFocus(HWND from, bool backwards) {
  BooksModule& m = books_module();
  int at = -1;
  for (int k = 0; k < kBooksControls; ++k)
    if (m.ring[k] == from) at = k;
  if (at < 0) return;
  for (int step = 1; step < kBooksControls; ++step) {
    // Going back adds the ring's length less the step, which keeps the sum from going below zero:
    // with ten controls, one step back from place 0 is (0 + 9) % 10 = 9.
    const int k = (at + (backwards ? kBooksControls - step : step)) % kBooksControls;
    HWND next = m.ring[k];
    if (next != nullptr && IsWindowEnabled(next)) {
      SetFocus(next);
      return;
    }
  }
}

// ---- Window procedures.

LRESULT Books_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Handled before the lookup, since the record becomes the window's state only inside on_create.
  if (message == WM_CREATE) return on_create(window, lparam);
  BooksWindowRecord* r = Books_Record(window);
  if (r == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      on_destroy(window, r);
      return 0;
    case WM_PAINT:
      paint(window, r);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erasing as done; paint covers the invalid area itself, and erasing first would
      // flicker.
      return 1;
    case WM_MEASUREITEM:
      measure_row(window, r, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_DRAWITEM:
      draw_row(r, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_DELETEITEM:
      delete_row(r, reinterpret_cast<const DELETEITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_VKEYTOITEM:
      return vkey_to_item(r, wparam, reinterpret_cast<HWND>(lparam));
    case WM_KEYDOWN:
      // Reached when the window itself has the focus, as after layout; Tab in a control is handled
      // by that control's own procedure.
      if (wparam == VK_TAB && r->controls[kCtlOutline] != nullptr) {
        SetFocus(r->controls[kCtlOutline]);
        return 0;
      }
      break;
    case WM_COMMAND:
      Books_OnCommand(window, LOWORD(wparam), reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_INITMENUPOPUP:
      return View_SafeDispatch(window, message, wparam, lparam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      Books_WindowMouse(window, message, wparam, lparam);
      return 0;
    case WM_QUERYNEWPALETTE:
      realise_palette(window, r);
      return 1;
    case WM_PALETTECHANGED:
      // The window's own change of palette is ignored, or it would answer itself without end.
      if (reinterpret_cast<HWND>(wparam) != window) realise_palette(window, r);
      return 0;
    case kMsgViewMayAct:
      return 1;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      rebuild_available(window, r);
      return 0;
    case kMsgViewResized:
      layout(window, r);
      return 0;
    case kMsgViewTakesCommand:
      // Spell check is the one command this view claims from the frame, and only with a zero
      // lparam.
      return wparam == kCmdBooksSpellCheck && lparam == 0 ? 1 : 0;
    case kMsgViewExportFile:
      // lparam must be the address of the path and stay valid during the call, so the message has
      // to be sent, not posted. Books_PreviewPdf comes in this way too.
      return Books_ExportPdf(window, reinterpret_cast<const char*>(lparam));
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

LRESULT BooksButton_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN && wparam == VK_TAB) {
    // The high bit of the key state says that Shift is down, which turns the direction round.
    Books_MoveFocus(window, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
    return 0;
  }
  return CallWindowProc(books_module().button_proc, window, message, wparam, lparam);
}

// Adds Tab, Return and dragging to the standard list box, and passes on what it doesn't use up
// itself.
LRESULT BooksList_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) {
    if (wparam == VK_TAB) {
      Books_MoveFocus(window, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
      return 0;
    }
    if (wparam == VK_RETURN && GetDlgCtrlID(window) == kBooksAvailable &&
        SendMessage(window, LB_GETCURSEL, 0, 0) >= 0) {
      // Posted, so that the list is done with the key before Add changes its rows. The key still
      // goes on to the standard procedure.
      PostMessage(GetParent(window), WM_COMMAND, kBooksAdd, 0);
    }
  }
  // True means that the mouse message was used up, and the standard procedure doesn't see it.
  if (Books_ListMouse(window, message, wparam, lparam)) return 0;
  // A paint draws every row in view from one reading of the outline, not one reading a row.
  std::optional<ChainListReadScope> reuse;
  if (message == WM_PAINT) {
    if (const BooksWindowRecord* r = Books_Record(GetParent(window))) reuse.emplace(file_of(r));
  }
  const LRESULT result = CallWindowProc(books_module().list_proc, window, message, wparam, lparam);
  // A drag starts from what the list made of the press.
  if (message == WM_LBUTTONDOWN) Books_ListButtonDown(window, lparam);
  return result;
}

// recordSize tells the view code how much memory a record needs before it calls fill and then
// create.
bool BooksWindow_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(BooksWindowRecord);
  routines.fill = fill;
  routines.create = create;
  return View_RegisterKind(kViewKindBooksWindow, routines);
}

void BooksWindow_Unregister() { View_UnregisterKind(kViewKindBooksWindow); }
