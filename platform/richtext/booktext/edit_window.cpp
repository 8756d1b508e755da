// The editing window of the book text editor: the pages of the text one under another below the
// format bar (font and size boxes and the toolbar control's buttons), the menu, the caret and
// selection, keys and the mouse, and the commands that call back into the host.
#include "platform/richtext/booktext/edit_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/richtext/engine_doc.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_color.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "toolbar/toolbar.h"

namespace {

// BookEditWindow_Register and BookEditWindow_Open both use this name, so a window can be created
// only once the class has been registered under it.
constexpr char kClassName[] = "GVXBookTextEditor";
constexpr UINT kFormatBarStrip = 100;  // the glyphs' bitmap in the library's resources
// The picture buttons in kButtons use images 0 to 8, so a button with a new image needs this count
// raised along with the strip.
constexpr int kGlyphs = 9;
// In pixels. It is also the left margin of a page, and the slack show_caret leaves beside the
// caret.
constexpr int kGap = 12;  // around and between pages
constexpr int kFontBoxWidth = 170;
constexpr int kSizeBoxWidth = 52;
// The font and size boxes sit on the bar, in the room of its first separator.
constexpr int kBoxesRoom = kFontBoxWidth + kSizeBoxWidth + 8;
constexpr int kLineStep = 20;
constexpr COLORREF kSelectionColor = 0x00F0C8A0;  // light blue, 0x00BBGGRR

// These fill the list of the font box, but the box also takes a typed name, so the text may use a
// face that is not here.
const char* const kFaces[] = {"Times New Roman", "Arial", "Courier New"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

// The first number is the image in the strip, or for the first separator its width: 170 + 52 + 8 =
// 230 pixels kept clear for the two boxes. The command ids are those on_command handles, and
// show_state uses them to press or enable the buttons. The three alignment buttons form one group,
// as a paragraph has one alignment.
const TlbrButton kButtons[] = {
    {kBoxesRoom, 0, 0, kTlbrStyleSeparator, {}},
    {0, kBookEditBold, kTlbrStateEnabled, kTlbrStyleCheck, {}},
    {1, kBookEditItalic, kTlbrStateEnabled, kTlbrStyleCheck, {}},
    {2, kBookEditUnderline, kTlbrStateEnabled, kTlbrStyleCheck, {}},
    {0, 0, 0, kTlbrStyleSeparator, {}},
    {3, kBookEditAlignLeft, kTlbrStateEnabled, kTlbrStyleCheck | kTlbrStyleGroup, {}},
    {4, kBookEditAlignCenter, kTlbrStateEnabled, kTlbrStyleCheck | kTlbrStyleGroup, {}},
    {5, kBookEditAlignRight, kTlbrStateEnabled, kTlbrStyleCheck | kTlbrStyleGroup, {}},
    {0, 0, 0, kTlbrStyleSeparator, {}},
    {6, kBookEditColor, kTlbrStateEnabled, 0, {}},
    {0, 0, 0, kTlbrStyleSeparator, {}},
    {7, kBookEditInsertPicture, kTlbrStateEnabled, 0, {}},
    {8, kBookEditUndo, kTlbrStateEnabled, 0, {}},
};

// The state of one window, reached through the pointer in its extra bytes. WM_NCCREATE allocates
// it and WM_NCDESTROY deletes it, so it must not be touched after DestroyWindow returns.
struct EditWindow {
  // Not owned. It turns null when the window closes or is detached, and from then on core_of
  // answers null, which the handlers take as nothing to do.
  BookEditor* editor = nullptr;
  HWND bar = nullptr, font_box = nullptr, size_box = nullptr;
  int scroll = 0;  // pixels of the pages scrolled off the top
  bool dragging = false;
  RECT normal{};  // the last placement while neither maximised nor minimised
  // The colour dialog's custom colours, kept here so that they last from one use of the dialog to
  // the next while the window lives.
  COLORREF custom[16] = {};
};

// Null before WM_NCCREATE has stored the pointer, since the extra bytes start at zero, and null
// again after WM_NCDESTROY.
EditWindow* state_of(HWND window) {
  return reinterpret_cast<EditWindow*>(GetWindowLongPtr(window, 0));
}

TextEditor* core_of(EditWindow* w) {
  return w->editor != nullptr ? w->editor->core.get() : nullptr;
}

int bar_height() { return kTlbrHeight; }

// From the top of one page to the top of the next. Painting, hit testing and scrolling all count
// with this step, so they agree on where a page lies.
int page_step(TextEditor& core) { return core.page_height() + kGap; }

// Where page `page` begins in the client area.
POINT page_origin(EditWindow* w, TextEditor& core, int32_t page) {
  // With pages 1000 high the step is 1012, so page 2 at scroll 500 begins 12 + 2024 - 500 = 1536
  // pixels below the bar.
  return POINT{kGap, bar_height() + kGap + page * page_step(core) - w->scroll};
}

// The gap above the first page, then a page and the gap below it for each page: three pages 1000
// high make 12 + 3 * 1012 = 3048.
int total_height(TextEditor& core) { return kGap + core.PageCount() * page_step(core); }

// Brings the scroll position back into range and shows it on the bar. Callers may change w->scroll
// freely as long as they call this before painting. It must also run when the page count or the
// window height changes, since both move the limit.
void update_scroll_bar(HWND window, EditWindow* w) {
  TextEditor* core = core_of(w);
  if (core == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  const int view = std::max(1, int(client.bottom) - bar_height());
  // The furthest scroll puts the end of the pages at the bottom edge: 3048 of pages in a view of
  // 600 gives 2448. Text shorter than the view gives 0, so it cannot be scrolled.
  const int range = std::max(0, total_height(*core) - view);
  w->scroll = std::clamp(w->scroll, 0, range);
  SetScrollRange(window, SB_VERT, 0, range, FALSE);
  SetScrollPos(window, SB_VERT, w->scroll, TRUE);
}

// The caret's page brought into view.
void show_caret(HWND window, EditWindow* w) {
  TextEditor* core = core_of(w);
  int32_t page = 0;
  PgRect box{};
  if (core == nullptr || !core->CaretBox(&page, &box)) return;
  RECT client{};
  GetClientRect(window, &client);
  // The caret box is relative to its page. Here it becomes a distance from the top of all the
  // pages, the same measure as w->scroll, so the two can be compared.
  const int top = page * page_step(*core) + kGap + box.top;
  const int bottom = page * page_step(*core) + kGap + box.bottom;
  const int view = std::max(1, int(client.bottom) - bar_height());
  // Scrolls just far enough to show the caret with a gap beside it. A top at 1324 with scroll 2000
  // gives 1312; a bottom at 1340 with scroll 0 and a view of 600 gives 752. A caret already in
  // view leaves the scroll alone. Near either end the result may pass the range, which
  // update_scroll_bar then corrects.
  if (top < w->scroll) w->scroll = top - kGap;
  if (bottom > w->scroll + view) w->scroll = bottom - view + kGap;
  update_scroll_bar(window, w);
}

// The format bar and the menu say what the caret stands in.
void show_state(EditWindow* w) {
  TextEditor* core = core_of(w);
  if (core == nullptr) return;
  const PgStyle style = core->CaretStyle();
  if (w->bar != nullptr) {
    SendMessage(w->bar, TB_CHECKBUTTON, kBookEditBold, (style.flags & kPgBold) != 0);
    SendMessage(w->bar, TB_CHECKBUTTON, kBookEditItalic, (style.flags & kPgItalic) != 0);
    SendMessage(w->bar, TB_CHECKBUTTON, kBookEditUnderline, (style.flags & kPgUnderline) != 0);
    const int32_t align = core->CaretAlignment();
    SendMessage(w->bar, TB_CHECKBUTTON, kBookEditAlignLeft, align == kPgAlignLeft);
    SendMessage(w->bar, TB_CHECKBUTTON, kBookEditAlignCenter, align == kPgAlignCenter);
    SendMessage(w->bar, TB_CHECKBUTTON, kBookEditAlignRight, align == kPgAlignRight);
    SendMessage(w->bar, TB_ENABLEBUTTON, kBookEditUndo, core->CanUndo() && !core->read_only());
  }
  // Setting the text replaces whatever the user has typed in the box, which is why on_command must
  // not come here while typing goes on.
  if (w->font_box != nullptr) SetWindowText(w->font_box, core->CaretFont().c_str());
  if (w->size_box != nullptr) SetWindowText(w->size_box, std::to_string(style.point_size).c_str());
}

// To be called after anything that may alter the text, the selection or the formatting. The scroll
// is settled first, so the repaint uses the final position. The background is not erased, because
// paint fills the whole area below the bar itself.
void changed(HWND window, EditWindow* w) {
  show_caret(window, w);
  show_state(w);
  InvalidateRect(window, nullptr, FALSE);
}

// ---- Painting.

void paint_selection(HDC dc, TextEditor& core, int32_t page) {
  if (!core.has_selection()) return;
  // Turns layout units into dots: at a resolution of 96, a line top of 720 becomes 720 * 96 / 1440
  // = 48.
  const double dots = double(core.resolution()) / 1440.0;
  HBRUSH brush = CreateSolidBrush(kSelectionColor);
  for (const PgLine& line : core.layout().pages()[std::size_t(page)].lines) {
    // The part of the selection that falls in this line. For a selection of 10 to 50 and a line of
    // 40 to 80 that is 40 to 50; a line outside the selection gives an empty or reversed range and
    // is skipped.
    const int32_t b = std::max(core.selection_begin(), line.begin);
    const int32_t e = std::min(core.selection_end(), line.end);
    if (b >= e) continue;
    const RECT r{LONG(core.layout().CharX(line, b) * dots), LONG(line.top * dots),
                 LONG(core.layout().CharX(line, e) * dots),
                 LONG((line.top + line.ascent + line.descent) * dots)};
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

void paint(HWND window, EditWindow* w) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  TextEditor* core = core_of(w);
  RECT client{};
  GetClientRect(window, &client);
  client.top = bar_height();
  FillRect(dc, &client, HBRUSH(GetStockObject(GRAY_BRUSH)));
  if (core != nullptr) {
    const int32_t pages = core->PageCount();
    int32_t caret_page = 0;
    PgRect caret{};
    // The caret and a selection exclude each other: with characters selected, the coloured ground
    // alone shows the place.
    const bool caret_shown = !core->has_selection() && core->CaretBox(&caret_page, &caret);
    PicEntry unused{};
    const int32_t picture = core->SelectedPicture(&unused);
    // Marks the selected picture for the time of this paint, so that BookEditor_DrawPicture, which
    // is handed the editor, can tell it from the others. The pointer leads into the document's own
    // list of embeds, which an edit may move, so it is cleared again once the pages are drawn.
    w->editor->drawing_selection =
        picture >= 0 ? &core->document()
                            ->embeds[std::size_t(pgGetStyleInfo(core->document(), picture).embed)]
                     : nullptr;
    for (int32_t p = 0; p < pages; ++p) {
      const POINT at = page_origin(w, *core, p);
      // Pages wholly below the window or wholly behind the format bar are skipped, so a long text
      // costs no more to paint than the pages in sight.
      if (at.y > client.bottom || at.y + core->page_height() < bar_height()) continue;
      const RECT sheet{at.x, at.y, at.x + core->page_width(), at.y + core->page_height()};
      FillRect(dc, &sheet, HBRUSH(GetStockObject(WHITE_BRUSH)));
      const int saved = SaveDC(dc);
      // Makes the page's top left the logical origin: with the page at (12, 50) the window origin
      // becomes (-12, -50), and logical (0, 0) lands on (12, 50). Selection, text and caret can
      // then use page coordinates. RestoreDC undoes this before the next page.
      SetWindowOrgEx(dc, -at.x, -at.y, nullptr);
      paint_selection(dc, *core, p);
      core->DrawPage(dc, p, 1.0, BookEditor_DrawPicture, w->editor);
      // The caret is a plain line drawn with the page, shown while this window has the focus. That
      // is why WM_SETFOCUS and WM_KILLFOCUS ask for a repaint.
      if (caret_shown && caret_page == p && GetFocus() == window) {
        MoveToEx(dc, caret.left, caret.top, nullptr);
        LineTo(dc, caret.left, caret.bottom);
      }
      RestoreDC(dc, saved);
    }
    w->editor->drawing_selection = nullptr;
  }
  EndPaint(window, &ps);
}

// ---- The mouse.

int32_t hit(EditWindow* w, int x, int y) {
  TextEditor& core = *core_of(w);
  const int from_top = y + w->scroll - bar_height() - kGap;
  const int32_t page = std::clamp(from_top / page_step(core), 0, core.PageCount() - 1);
  const POINT at = page_origin(w, core, page);
  return core.HitTest(page, x - at.x, y - at.y);
}

void on_button_down(HWND window, EditWindow* w, LPARAM lparam, WPARAM wparam) {
  TextEditor* core = core_of(w);
  if (core == nullptr) return;
  // A font or size box that loses the focus here sends CBN_KILLFOCUS, and on_command then applies
  // what was typed in it.
  SetFocus(window);
  // The coordinates are signed 16-bit values. Without the cast to short, a point left of or above
  // the client area would read as a large positive number.
  const int x = short(LOWORD(lparam)), y = short(HIWORD(lparam));
  if (y < bar_height()) return;
  const int32_t at = hit(w, x, y);
  // A click on a picture selects it: the character before or after the hit place.
  for (int32_t candidate : {at, at - 1}) {
    core->SetSelection(candidate, candidate + 1);
    if (core->SelectedPicture() >= 0) {
      changed(window, w);
      return;
    }
  }
  const int32_t anchor = (wparam & MK_SHIFT) ? core->anchor() : at;
  core->SetSelection(anchor, at);
  w->dragging = true;
  // With the mouse captured, the moves and the button release still arrive when the pointer leaves
  // the window, so a drag can go on outside it and is properly ended.
  SetCapture(window);
  changed(window, w);
}

void on_mouse_move(HWND window, EditWindow* w, LPARAM lparam) {
  TextEditor* core = core_of(w);
  if (!w->dragging || core == nullptr) return;
  // The anchor stays where the drag began and the other end follows the pointer. changed then
  // scrolls if the caret has left the view.
  core->SetSelection(core->anchor(), hit(w, short(LOWORD(lparam)), short(HIWORD(lparam))));
  changed(window, w);
}

// ---- Commands.

// The file name from the open or save dialog and the format its filter names (1 RTF, 2 text,
// 3 a web page, 4 the document's own form), or its name's extension.
bool ask_file(HWND window, bool save, std::string* path, int* format) {
  // Both the starting name, here empty, and the buffer the dialog writes the chosen path into.
  char name[1024] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter =
      "Rich Text Format (*.rtf)\0*.rtf\0Text (*.txt)\0*.txt\0Web Page (*.htm)\0*.htm;*.html\0"
      "Genvora Document (*.gvd)\0*.gvd\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = save ? "Save Text As" : "Insert File";
  ofn.lpstrDefExt = "rtf";
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  const BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (!ok) return false;
  *path = name;
  // Compares the end of the path without regard to case, and wants at least one character before
  // the extension.
  auto ends = [&](const char* extension) {
    const std::size_t n = std::strlen(extension);
    return path->size() > n && strcasecmp(path->c_str() + path->size() - n, extension) == 0;
  };
  // The tests run in order, each taking either the filter or the extension. With the RTF filter
  // chosen, notes.TXT is still plain text; with the web page filter, notes.txt is plain text too,
  // as this test comes first. An unknown extension under the first filter gives RTF.
  if (ofn.nFilterIndex == 2 || ends(".txt")) {
    *format = kTextFormatPlain;
  } else if (ofn.nFilterIndex == 3 || ends(".htm") || ends(".html")) {
    *format = kTextFormatHtml;
  } else if (ofn.nFilterIndex == 4 || ends(".gvd")) {
    *format = kTextFormatEngineDoc;
  } else {
    *format = kTextFormatRtf;
  }
  return true;
}

void save(EditWindow* w) {
  TextEditor* core = core_of(w);
  if (core == nullptr || core->read_only()) return;
  if (w->editor->window_callbacks.save_text != nullptr)
    w->editor->window_callbacks.save_text(w->editor, w->editor->window_record);
  core->set_modified(false);
}

// A picture command of the host on the selected picture (or a new one): the entry it fills.
void picture_command(HWND window, EditWindow* w, int id) {
  TextEditor* core = core_of(w);
  BookEditor* e = w->editor;
  if (core == nullptr || core->read_only()) return;
  const BookEditWindowCallbacks& c = e->window_callbacks;
  PicEntry entry{};
  if (id == kBookEditInsertPicture) {
    if (c.insert_picture != nullptr && c.insert_picture(e, window, e->window_record, entry.data()))
      core->InsertPicture(entry);
    return;
  }
  // Fills the entry from the selected picture and answers its position in the text, or a negative
  // number when the selection is not a picture.
  const int32_t at = core->SelectedPicture(&entry);
  if (at < 0) return;
  // The host works on the frame as the entry stores it: where the picture stands is ours.
  auto call = id == kBookEditSizePicture         ? c.size_picture
              : id == kBookEditPictureProperties ? c.change_picture
                                                 : c.refit_picture;
  if (call != nullptr && call(e, window, e->window_record, entry.data())) {
    core->SetPictureAt(at, entry);
    // The picture is selected again, so that another picture command can follow on it directly.
    core->SetSelection(at, at + 1);
  }
}

// Carries out menu, format bar and box commands. A case that ends in break goes on to changed,
// which refreshes the window; one that returns leaves the window alone.
void on_command(HWND window, EditWindow* w, int id, int code) {
  TextEditor* core = core_of(w);
  BookEditor* e = w->editor;
  if (core == nullptr) return;
  const BookEditWindowCallbacks& c = e->window_callbacks;
  switch (id) {
    case kBookEditInsertFile: {
      std::string path;
      int format = 0;
      if (!core->read_only() && ask_file(window, false, &path, &format)) {
        const int status = core->InsertFile(path.c_str(), format);
        if (status == kPgDocDamaged)
          MessageBox(window, "The file is not a document of this program, or it is damaged.",
                     "Insert File", MB_OK | MB_ICONEXCLAMATION);
        else if (status != 0)
          MessageBox(window, "The file could not be read.", "Insert File",
                     MB_OK | MB_ICONEXCLAMATION);
      }
      break;
    }
    case kBookEditSaveTextAs: {
      std::string path;
      int format = 0;
      if (ask_file(window, true, &path, &format) && core->SaveFile(path.c_str(), format) != 0)
        MessageBox(window, "The file could not be written.", "Save Text As",
                   MB_OK | MB_ICONEXCLAMATION);
      break;
    }
    case kBookEditSave:
      save(w);
      break;
    case kBookEditPageSetup:
      // The page is asked for again only when the host reports a change, and BookEditor_UsePage
      // then takes the new rectangle for the layout.
      if (c.page_setup != nullptr && c.page_setup(window, 0, e->window_record) &&
          e->callbacks.get_page_rects != nullptr) {
        RECT page{};
        e->callbacks.get_page_rects(e, e->record, &page, nullptr, nullptr, nullptr);
        BookEditor_UsePage(e, page);
      }
      break;
    case kBookEditPrint:
      if (c.print != nullptr) c.print(window, 0, e->window_record);
      break;
    case kBookEditClose:
      // Posted and not called directly: close destroys the window and with it the state w, which
      // changed still uses at the end of this function.
      PostMessage(window, WM_CLOSE, 0, 0);
      break;
    case kBookEditUndo:
      core->Undo();
      break;
    case kBookEditCut:
    case kBookEditCopy:
      // The host hears of the clipboard only when something was in fact cut or copied.
      if (id == kBookEditCut ? core->Cut(window) : core->Copy(window)) {
        if (c.clipboard != nullptr) c.clipboard(window);
      }
      break;
    case kBookEditPaste:
      core->Paste(window);
      break;
    case kBookEditSelectAll:
      core->SelectAll();
      break;
    case kBookEditInsertPicture:
    case kBookEditSizePicture:
    case kBookEditPictureProperties:
    case kBookEditRefitPicture:
      picture_command(window, w, id);
      break;
    case kBookEditTextFormat:
      if (c.format != nullptr) c.format(window, 0, e->window_record);
      break;
    case kBookEditBold:
      core->ToggleFlag(kPgBold);
      break;
    case kBookEditItalic:
      core->ToggleFlag(kPgItalic);
      break;
    case kBookEditUnderline:
      core->ToggleFlag(kPgUnderline);
      break;
    case kBookEditAlignLeft:
      core->SetAlignment(kPgAlignLeft);
      break;
    case kBookEditAlignCenter:
      core->SetAlignment(kPgAlignCenter);
      break;
    case kBookEditAlignRight:
      core->SetAlignment(kPgAlignRight);
      break;
    case kBookEditColor: {
      CHOOSECOLOR cc{};
      cc.lStructSize = sizeof cc;
      cc.hwndOwner = window;
      cc.rgbResult = core->CaretStyle().color;
      cc.lpCustColors = w->custom;
      // Opens the dialog on the colour in rgbResult, here the one at the caret.
      cc.Flags = CC_RGBINIT;
      if (ChooseColor(&cc)) core->SetColor(cc.rgbResult);
      break;
    }
    case kBookEditSpelling:
      BookEdit_SpellCheck(e, reinterpret_cast<intptr_t>(window), 0, 1);
      break;
    case kBookEditHelp:
      if (c.help != nullptr) c.help(0, 0, 0);
      break;
    case kBookEditFontBox:
    case kBookEditSizeBox: {
      // Other notices, such as those sent while the user types, must not reach changed, since
      // show_state would write the caret's font or size over the half-typed text.
      if (code != CBN_SELCHANGE && code != CBN_KILLFOCUS) return;
      HWND box = id == kBookEditFontBox ? w->font_box : w->size_box;
      char text[64] = {};
      const LRESULT sel = SendMessage(box, CB_GETCURSEL, 0, 0);
      // When a list entry is picked, the notice arrives before the box's edit field shows it, so
      // the text is taken from the list. On loss of focus the edit field counts, as it may hold a
      // value that is not in the list.
      if (code == CBN_SELCHANGE && sel >= 0) {
        SendMessage(box, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(text));
      } else {
        GetWindowText(box, text, sizeof text);
      }
      if (id == kBookEditFontBox) {
        // show_state keeps the caret's font in the box, so an equal text means the user changed
        // nothing. Without this test, merely leaving the box would set that one font over a
        // selection with several.
        if (text[0] != '\0' && core->CaretFont() != text) core->SetFont(text);
      } else {
        const int points = std::atoi(text);
        if (points != core->CaretStyle().point_size) core->SetPointSize(points);
      }
      if (code == CBN_SELCHANGE) SetFocus(window);
      break;
    }
    default:
      return;
  }
  changed(window, w);
}

// ---- The window.

HMENU make_menu() {
  HMENU bar = CreateMenu();
  auto popup = [&](const char* name, std::initializer_list<std::pair<int, const char*>> items) {
    HMENU menu = CreatePopupMenu();
    for (auto [id, text] : items) {
      // An id of 0 stands for a separator, so no command may have that number.
      if (id == 0) {
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenu(menu, MF_STRING, UINT_PTR(id), text);
      }
    }
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), name);
  };
  popup("&File", {{kBookEditInsertFile, "&Insert File..."},
                  {kBookEditSave, "&Save\tCtrl+S"},
                  {kBookEditSaveTextAs, "Save Text &As..."},
                  {0, nullptr},
                  {kBookEditPageSetup, "Page Set&up..."},
                  {kBookEditPrint, "&Print..."},
                  {0, nullptr},
                  {kBookEditClose, "&Close"}});
  popup("&Edit", {{kBookEditUndo, "&Undo\tCtrl+Z"},
                  {0, nullptr},
                  {kBookEditCut, "Cu&t\tCtrl+X"},
                  {kBookEditCopy, "&Copy\tCtrl+C"},
                  {kBookEditPaste, "&Paste\tCtrl+V"},
                  {kBookEditSelectAll, "Select &All\tCtrl+A"},
                  {0, nullptr},
                  {kBookEditInsertPicture, "Insert P&icture..."},
                  {kBookEditSizePicture, "&Size Picture..."},
                  {kBookEditPictureProperties, "Picture P&roperties..."},
                  {kBookEditRefitPicture, "Re&fit Picture"}});
  popup("F&ormat", {{kBookEditBold, "&Bold\tCtrl+B"},
                    {kBookEditItalic, "&Italic\tCtrl+I"},
                    {kBookEditUnderline, "&Underline\tCtrl+U"},
                    {0, nullptr},
                    {kBookEditAlignLeft, "Align &Left"},
                    {kBookEditAlignCenter, "&Center"},
                    {kBookEditAlignRight, "Align &Right"},
                    {0, nullptr},
                    {kBookEditColor, "Text &Color..."},
                    {kBookEditTextFormat, "Caption &Font..."}});
  popup("&Tools", {{kBookEditSpelling, "&Spelling..."}});
  popup("&Help", {{kBookEditHelp, "&Help"}});
  return bar;
}

// Runs just before a popup opens, with that popup as the menu. Ids that the popup does not hold
// have no effect, so one list serves all the menus, and the state need not be kept up to date
// between openings.
void grey_menu(HWND window, EditWindow* w, HMENU menu) {
  TextEditor* core = core_of(w);
  if (core == nullptr || menu == nullptr) return;
  const bool writable = !core->read_only();
  const bool picture = core->SelectedPicture() >= 0;
  auto enable = [&](int id, bool on) {
    EnableMenuItem(menu, UINT(id), on ? MF_ENABLED : MF_GRAYED);
  };
  enable(kBookEditUndo, writable && core->CanUndo());
  for (int id : {kBookEditInsertFile, kBookEditSave, kBookEditPaste, kBookEditInsertPicture,
                 kBookEditBold, kBookEditItalic, kBookEditUnderline, kBookEditAlignLeft,
                 kBookEditAlignCenter, kBookEditAlignRight, kBookEditColor})
    enable(id, writable);
  enable(kBookEditCut, writable && core->has_selection());
  enable(kBookEditCopy, core->has_selection());
  for (int id : {kBookEditSizePicture, kBookEditPictureProperties, kBookEditRefitPicture})
    enable(id, writable && picture);
  (void)window;
}

void make_format_bar(HWND window, EditWindow* w) {
  HINSTANCE module = GetModuleHandle("GVXBOOKTEXT.DLL");
  RECT client{};
  GetClientRect(window, &client);
  w->bar =
      CreateToolbar(window, WS_VISIBLE, kBookEditFormatBar, kGlyphs, module, kFormatBarStrip, 0, 0,
                    client.right, kTlbrHeight, kButtons, int(sizeof kButtons / sizeof kButtons[0]));
  // The boxes are the bar's children: the bar hands their notifications on to this window.
  HWND owner = w->bar != nullptr ? w->bar : window;
  // CBS_DROPDOWN gives an edit field as well as a list, so other values can be typed. The height
  // of 200 covers the opened list, not just the closed box.
  w->font_box = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN,
                             kTlbrFirstX, 4, kFontBoxWidth, 200, owner,
                             HMENU(intptr_t(kBookEditFontBox)), nullptr, nullptr);
  for (const char* face : kFaces)
    SendMessage(w->font_box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  // Starts 174 pixels after the font box's left edge and ends at 226, within the 230 the first
  // separator keeps free.
  w->size_box = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN,
                             kTlbrFirstX + kFontBoxWidth + 4, 4, kSizeBoxWidth, 200, owner,
                             HMENU(intptr_t(kBookEditSizeBox)), nullptr, nullptr);
  for (int size : kSizes)
    SendMessage(w->size_box, CB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
}

// Closing: the text saved when it changed, the placement for the host, the parent enabled.
void close(HWND window, EditWindow* w) {
  BookEditor* e = w->editor;
  if (e == nullptr) {
    DestroyWindow(window);
    return;
  }
  TextEditor* core = core_of(w);
  if (core->modified() && !core->read_only()) save(w);
  RECT placement = w->normal;
  // A normal bottom of 700 goes out as -700, and BookEditWindow_Open turns it back to 700 and
  // maximises the window. The rectangle itself is the one to restore to, not the maximised one.
  if (IsZoomed(window)) placement.bottom = -placement.bottom;  // the host's mark of maximised
  // Copied because the callback below runs when the editor, which holds the table, may no longer
  // be relied on.
  const BookEditWindowCallbacks callbacks = e->window_callbacks;
  HWND parent = e->parent;
  e->window = nullptr;
  w->editor = nullptr;
  // Enabled before this window goes away: while the parent is still disabled, the system would
  // hand activation to some other window.
  if (parent != nullptr) EnableWindow(parent, TRUE);
  DestroyWindow(window);
  // The host may delete the instance now.
  if (callbacks.on_close != nullptr) callbacks.on_close(0, 0, &placement, 0);
  // The callback may have destroyed the parent, so it is checked again first.
  if (parent != nullptr && IsWindow(parent)) SetActiveWindow(parent);
}

// Keeps the last rectangle in screen coordinates, and leaves it untouched while the window is
// maximised or minimised, so that close can report a size worth restoring.
void remember_placement(HWND window, EditWindow* w) {
  if (IsZoomed(window) || IsIconic(window)) return;
  GetWindowRect(window, &w->normal);
}

LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  EditWindow* w = state_of(window);
  switch (message) {
    // The editor arrives as the last argument of CreateWindow. The state must exist from here on,
    // since WM_CREATE and the first WM_SIZE already use it.
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lparam);
      auto* created = new EditWindow;
      created->editor = static_cast<BookEditor*>(cs->lpCreateParams);
      SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(created));
      return DefWindowProc(window, message, wparam, lparam);
    }
    case WM_NCDESTROY:
      delete w;
      SetWindowLongPtr(window, 0, 0);
      return DefWindowProc(window, message, wparam, lparam);
    default:
      break;
  }
  // Some messages come before WM_NCCREATE or after WM_NCDESTROY, when there is no state to work
  // with.
  if (w == nullptr) return DefWindowProc(window, message, wparam, lparam);
  TextEditor* core = core_of(w);
  switch (message) {
    case WM_CREATE:
      make_format_bar(window, w);
      return 0;
    case WM_SIZE: {
      if (w->bar != nullptr) MoveWindow(w->bar, 0, 0, LOWORD(lparam), kTlbrHeight, TRUE);
      remember_placement(window, w);
      update_scroll_bar(window, w);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case WM_MOVE:
      remember_placement(window, w);
      return 0;
    case WM_PAINT:
      paint(window, w);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids flicker, as paint covers the area with grey
      // and white itself.
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      if (core == nullptr) return 0;
      const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
      // Saving is the window's own key; the rest go to the core, and a key it does not take
      // changes nothing here.
      if (ctrl && wparam == 'S') {
        save(w);
      } else if (!core->KeyDown(int(wparam), shift, ctrl, window)) {
        return 0;
      }
      if (ctrl && (wparam == 'C' || wparam == 'X') && w->editor->window_callbacks.clipboard)
        w->editor->window_callbacks.clipboard(window);
      changed(window, w);
      return 0;
    }
    case WM_CHAR:
      // Ctrl+letter reaches here as a control character: the key did its work already.
      if (core != nullptr && GetKeyState(VK_CONTROL) >= 0 && core->Char(char16_t(wparam & 0xFF)))
        changed(window, w);
      return 0;
    case WM_LBUTTONDOWN:
      on_button_down(window, w, lparam, wparam);
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(window, w, lparam);
      return 0;
    case WM_LBUTTONUP:
      // A click that selected a picture did not capture the mouse, so there is nothing to release
      // in that case.
      if (w->dragging) ReleaseCapture();
      w->dragging = false;
      return 0;
    case WM_LBUTTONDBLCLK:
      if (core != nullptr && core->SelectedPicture() >= 0) {
        on_command(window, w, kBookEditSizePicture, 0);
      }
      return 0;
    case WM_VSCROLL: {
      RECT client{};
      GetClientRect(window, &client);
      // A page scroll moves the visible height less one line step, so a strip of the old view
      // stays in sight; in a very low window it still moves 20 pixels.
      const int page = std::max(kLineStep, int(client.bottom) - bar_height() - kLineStep);
      switch (LOWORD(wparam)) {
        case SB_LINEUP:
          w->scroll -= kLineStep;
          break;
        case SB_LINEDOWN:
          w->scroll += kLineStep;
          break;
        case SB_PAGEUP:
          w->scroll -= page;
          break;
        case SB_PAGEDOWN:
          w->scroll += page;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          w->scroll = short(HIWORD(wparam));
          break;
        default:
          break;
      }
      update_scroll_bar(window, w);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch of the wheel is 120 and moves three line steps, 60 pixels; turning it away from
      // the user is positive and scrolls towards the top.
      w->scroll -= short(HIWORD(wparam)) / 120 * 3 * kLineStep;
      update_scroll_bar(window, w);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_INITMENUPOPUP:
      grey_menu(window, w, reinterpret_cast<HMENU>(wparam));
      return 0;
    case WM_COMMAND:
      on_command(window, w, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_CLOSE:
      close(window, w);
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

void BookEditWindow_Register() {
  // Set only when registration succeeds, so a failed attempt is made again the next time a window
  // is opened.
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  // Without this style the window would get no WM_LBUTTONDBLCLK, and a double click on a picture
  // would not open its sizing.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = edit_proc;
  // Room for the one pointer that state_of reads at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = kClassName;
  registered = RegisterClass(&wc) != 0;
}

HWND BookEditWindow_Open(BookEditor* editor, HWND parent, const std::string& title,
                         const RECT& placement) {
  BookEditWindow_Register();
  // An editor has at most one window. A second call gets the open one back, and its parent, title
  // and placement are not used.
  if (editor->window != nullptr) return editor->window;
  // The host's page: the text is laid out for the pages it prints.
  if (editor->callbacks.get_page_rects != nullptr) {
    RECT page{};
    editor->callbacks.get_page_rects(editor, editor->record, &page, nullptr, nullptr, nullptr);
    // An empty or reversed rectangle is ignored, and the editor keeps the page it had.
    if (page.right > page.left && page.bottom > page.top) BookEditor_UsePage(editor, page);
  }
  const bool maximised = placement.bottom < 0;
  const RECT r{placement.left, placement.top, placement.right,
               maximised ? -placement.bottom : placement.bottom};
  HWND window =
      CreateWindow(kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL, r.left, r.top,
                   std::max<int>(r.right - r.left, 200), std::max<int>(r.bottom - r.top, 150),
                   nullptr, make_menu(), nullptr, editor);
  if (window == nullptr) return nullptr;
  editor->window = window;
  editor->parent = parent;
  // When the window opens maximised, remember_placement records nothing from then on, so the
  // host's rectangle is put here for close to give back.
  if (EditWindow* w = state_of(window)) w->normal = r;
  // This is what makes the window modal. close and BookEditWindow_Detach both undo it, and any new
  // way of ending the window must do so too.
  if (parent != nullptr) EnableWindow(parent, FALSE);
  ShowWindow(window, maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
  SetFocus(window);
  if (EditWindow* w = state_of(window)) changed(window, w);
  return window;
}

// Takes the window away from its editor without saving the text or calling on_close, unlike close.
// The links are cut before DestroyWindow, so its messages no longer reach the core.
void BookEditWindow_Detach(BookEditor* editor) {
  HWND window = editor->window;
  if (window == nullptr) return;
  if (EditWindow* w = state_of(window)) w->editor = nullptr;
  editor->window = nullptr;
  if (editor->parent != nullptr) EnableWindow(editor->parent, TRUE);
  DestroyWindow(window);
}

// For changes made to the text from outside the window. It also scrolls to the caret, and does
// nothing when no window is open.
void BookEditWindow_Refresh(BookEditor* editor) {
  if (editor->window == nullptr) return;
  if (EditWindow* w = state_of(editor->window)) changed(editor->window, w);
}
