/*
 * Prints the album to a PDF through a printer device context. Scrapbook_ExportPdf checks the path,
 * sets up the driver, opens the document and walks the pages; print_page draws one page from the
 * view's columns and rows and the owner's attachment list. Both must derive the same number of
 * cells per page, or positions would be skipped or repeated between pages. The page loop runs
 * inside an error frame so that a raised error still ends the document and frees the device
 * context before it is passed on.
 */
#include "app/scrapbook/view/scrap_print.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/records/fact_display.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_job.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/printer.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/instance.h"

namespace {

// One album page on the printer page: the cells of the window's grid spread over the printable
// area below a title line, each a frame with its picture, its number and its caption.
void print_page(ScrapbookView* v, HDC dc, std::uint32_t first, const std::string& title) {
  const int width = GetDeviceCaps(dc, HORZRES);
  const int height = GetDeviceCaps(dc, VERTRES);
  const int dpi = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
  const int columns = std::max<int>(v->columns, 1), rows = std::max<int>(v->rows, 1);
  // Sizes follow the printer's resolution: half an inch for the title and an eighth for each gap.
  // At 600 dpi and 4800 dots across, 3 columns get (4800 - 4 * 75) / 3 = 1500 dots each.
  const int title_height = dpi / 2;
  const int gap = dpi / 8;
  const int cell_w = (width - gap * (columns + 1)) / columns;
  const int cell_h = (height - title_height - gap * (rows + 1)) / rows;
  HFONT title_font = CreateFont(-dpi / 5, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HFONT caption_font = CreateFont(-dpi / 8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old_font = SelectObject(dc, title_font);
  SetBkMode(dc, TRANSPARENT);
  RECT title_rect = {0, 0, width, title_height};
  DrawText(dc, title.c_str(), static_cast<int>(title.size()), &title_rect,
           DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, caption_font);
  FamilyFile* file = Scrapbook_File(v);
  const ScrapOwner owner = Scrapbook_Owner(v);
  const std::uint32_t n = owner.Count();
  G32Device* device = G32_AllocateDC(dc);
  for (int k = 0; k < columns * rows; ++k) {
    const std::uint32_t p = first + static_cast<std::uint32_t>(k);
    // Positions past the end of the list get no frame at all, unlike an empty position within it,
    // which keeps its frame and number.
    if (p > n) break;
    const int x = gap + (k % columns) * (cell_w + gap);
    const int y = title_height + gap + (k / columns) * (cell_h + gap);
    // Rectangle fills with the selected brush, so a hollow one is selected to draw the outline
    // alone.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, x, y, x + cell_w, y + cell_h);
    SelectObject(dc, old_brush);
    const std::uint32_t item = owner.At(p);
    const int text_h = dpi / 3;
    char number[16];
    // Album items start at position 10, so position 10 prints as 1.
    std::snprintf(number, sizeof number, "%u.", p - 9);
    TextOut(dc, x + gap / 2, y + cell_h - text_h, number,
            static_cast<int>(std::char_traits<char>::length(number)));
    if (item == 0) continue;
    const char* caption = Rec_GetFieldText(file, item, ATTCH_CAPTION);
    // The caption shares the bottom strip, a third of an inch high, with the number and starts two
    // gaps in to leave room for it. The picture's rectangle ends where this strip begins.
    RECT caption_rect = {x + gap * 2, y + cell_h - text_h, x + cell_w - gap / 2, y + cell_h};
    if (caption != nullptr) DrawText(dc, caption, -1, &caption_rect, DT_WORDBREAK | DT_NOPREFIX);
    // Type 0 has no picture to draw; its caption is already printed.
    if (Attch_GetType(file, item, ATTCH_TYPE) == 0) continue;
    const RECT picture = {x + gap / 2, y + gap / 2, x + cell_w - gap / 2, y + cell_h - text_h};
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
    Attch_Draw(file, item, &ctx, &picture, kFitNoEnlarge);
    DrawCtx_End(&ctx);
  }
  G32_FreeDC(device);
  // The caption font is still selected here, and a font must be out of the device context before
  // it is deleted.
  SelectObject(dc, old_font);
  DeleteObject(title_font);
  DeleteObject(caption_font);
}

}  // namespace

int Scrapbook_ExportPdf(ScrapbookView* v, const char* path) {
  if (v == nullptr || path == nullptr || *path == '\0' || Scrapbook_File(v) == nullptr) return 0;
  if (!Print_OutputWritable(path)) return 0;
  const std::string whole = path;
  const std::size_t slash = whole.rfind('/');
  // "out/album.pdf" splits into "out" and "album.pdf"; a bare name goes to the current directory.
  const std::string directory = slash == std::string::npos ? "." : whole.substr(0, slash);
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  Pdf_ConfigureDriver(&v->head, directory.c_str(), name.c_str());
  PRINTDLG pd{};
  // From here on this function owns pd.hDC, and each later way out deletes it.
  if (Pdf_PrintSetup(&v->head, v->window, &pd) == 0 || pd.hDC == nullptr) return 0;
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Scrapbook", path, nullptr, 0};
  int result = StartDoc(pd.hDC, &doc);
  if (result > 0) {
    const std::uint32_t cells = std::max<std::uint32_t>(
        static_cast<std::uint32_t>(std::max<int>(v->columns, 1) * std::max<int>(v->rows, 1)), 1);
    const std::uint32_t items = Scrap_ItemCount(Scrapbook_Owner(v));
    // Rounds up, so 13 items at 6 cells make 3 pages, starting at positions 10, 16 and 22. An
    // empty album still gives one page with its title.
    const std::uint32_t pages = std::max<std::uint32_t>((items + cells - 1) / cells, 1);
    const std::string title = Scrapbook_Title(v);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      for (std::uint32_t page = 0; page < pages && result > 0; ++page) {
        if (StartPage(pd.hDC) <= 0) {
          result = -1;
          break;
        }
        print_page(v, pd.hDC, kScrapFirstItem + page * cells, title);
        if (EndPage(pd.hDC) <= 0) result = -1;
      }
    });
    // A raised error and a failed StartPage or EndPage both abandon the document. Only the raised
    // error goes on to the caller, and only after the device context is gone, since ErrorLongJmp
    // does not come back here.
    if (code != 0 || result <= 0) {
      AbortDoc(pd.hDC);
      DeleteDC(pd.hDC);
      if (code != 0) ErrorLongJmp(code);
      return 0;
    }
    result = EndDoc(pd.hDC);
  }
  DeleteDC(pd.hDC);
  // EndDoc can fail too, so success is decided by its result and not by the pages having been
  // drawn.
  return result > 0 ? 1 : 0;
}
