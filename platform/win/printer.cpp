#include "platform/win/printer.h"

#include <cairo-pdf.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/child_process.h"
#include "platform/win/dc.h"
#include "platform/win/dc_internal.h"
#include "platform/win/files.h"
#include "platform/win/jpeg_encode.h"
#include "platform/win/pdf_driver.h"

struct PrintJob {
  std::string driver;
  std::string device;
  double width_points = 0;  // the paper
  double height_points = 0;
  std::string output;  // from CreateDC
  std::string file;    // of the document being printed
  bool spool = false;  // the file is ours, handed to the queue when the document ends
  cairo_surface_t* pdf = nullptr;
  // The file the PDF surface writes through: cairo keeps no error of a failed write of its own
  // file, so the document writes it here and remembers a write that failed (a full disk).
  std::FILE* out = nullptr;
  bool write_failed = false;
  bool in_page = false;
  int pages = 0;  // pages started in the document
  ABORTPROC abort = nullptr;
  int job = 0;
  int jpeg_quality = 0;  // pictures kept as JPEG at this quality; 0 keeps their pixels
};

namespace {

constexpr int kDefaultDpi = 300;
constexpr int kSpoolTimeoutMs = 60000;

// Page size in tenths of a millimetre.
void paper_size(const DEVMODE* mode, int* width, int* length) {
  *width = 2159;  // US Letter
  *length = 2794;
  if (!mode) return;
  if (mode->dmFields & DM_PAPERSIZE) {
    switch (mode->dmPaperSize) {
      case DMPAPER_A4:
        *width = 2100;
        *length = 2970;
        break;
      case DMPAPER_LEGAL:
        *width = 2159;
        *length = 3556;
        break;
      default:
        break;
    }
  }
  if ((mode->dmFields & DM_PAPERWIDTH) && mode->dmPaperWidth > 0) *width = mode->dmPaperWidth;
  if ((mode->dmFields & DM_PAPERLENGTH) && mode->dmPaperLength > 0) *length = mode->dmPaperLength;
  if ((mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(*width, *length);
  }
}

// The page of a DEVMODE in dots.
void apply_mode(HDC dc, const DEVMODE* mode) {
  int dpi = kDefaultDpi;
  if (mode && (mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality > 0) {
    dpi = std::min<int>(mode->dmPrintQuality, 2400);
  }
  int width = 0, length = 0;
  paper_size(mode, &width, &length);
  dc->dpi_x = dc->dpi_y = dpi;
  dc->print->width_points = width / 254.0 * 72;
  dc->print->height_points = length / 254.0 * 72;
  dc->width = static_cast<int>(std::lround(width / 254.0 * dpi));
  dc->height = static_cast<int>(std::lround(length / 254.0 * dpi));
  dc->scale = 72.0 / dpi;
  dc_clip_changed(dc);
}

// A new private file for a queue's document; empty when none can be made.
std::string spool_file_name() {
  char folder[4096];
  char name[4096];
  if (GetTempPath(sizeof folder, folder) == 0) return {};
  if (GetTempFileName(folder, "GVP", 0, name) == 0) return {};
  return name;
}

// `lp` prints the finished file on the queue: queue and file are separate arguments, no shell.
bool hand_to_queue(const std::string& queue, const std::string& file) {
  const std::string lp = find_program("lp");
  if (lp.empty()) return false;
  return run_program_and_wait(lp, {lp, "-d", queue, "--", file}, kSpoolTimeoutMs) == 0;
}

// The export printer's page, resolution and file, as its driver was last configured.
void apply_export_config(HDC dc) {
  PdfDriverConfig config;
  if (!pdf_driver_config(dc->print->device, &config)) return;
  if (dc->print->output.empty()) dc->print->output = config.path;
  dc->print->jpeg_quality =
      jpeg_quality_of_setting(static_cast<int>((config.options & kPdfJpegMask) >> 17));
  if (config.width <= 0 || config.length <= 0) return;
  const int dpi = std::clamp(config.dpi, 72, 2400);
  dc->dpi_x = dc->dpi_y = dpi;
  dc->print->width_points = config.width / 254.0 * 72;
  dc->print->height_points = config.length / 254.0 * 72;
  dc->width = static_cast<int>(std::lround(config.width / 254.0 * dpi));
  dc->height = static_cast<int>(std::lround(config.length / 254.0 * dpi));
  dc->scale = 72.0 / dpi;
  dc_clip_changed(dc);
}

// Begins a new page with a fill that covers the whole page and paints none of it (the page
// twice over, even-odd), so that the page's end costs in proportion to what it draws. When a page
// ends, cairo's PDF surface unites the extents of each of the page's operations, one after
// another, into the region of the page it draws natively; each union costs as many rectangles as
// the region already holds, and a page of thousands of boxes and texts apart costs the square of
// their number. With the whole page in the region first, every later operation lies inside that
// one rectangle and the region stays one. Nothing of the page changes: a painted white page
// would also keep the region one, but viewers blend an antialiased edge over painted white a
// shade apart from one over the bare page.
void begin_page_region(cairo_surface_t* page) {
  cairo_t* cr = cairo_create(page);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
}

HDC printer_dc(HDC handle) {
  HDC dc = dc_lookup(handle);
  return dc && dc->print ? dc : nullptr;
}

HDC make_printer(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode, DcKind kind) {
  const char* name = device ? device : driver;
  // "DISPLAY" names the screen.
  if ((driver && strcasecmp(driver, "DISPLAY") == 0) ||
      (!driver && device && strcasecmp(device, "DISPLAY") == 0)) {
    return dc_create_screen();
  }
  HDC dc = dc_new(kind);
  dc->print = new PrintJob;
  if (name) dc->print->device = name;
  if (driver) dc->print->driver = driver;
  if (output) dc->print->output = output;
  apply_mode(dc, mode);
  apply_export_config(dc);
  return dc;
}

// Removes what a document began at path; only a regular file, so that a device named as the
// output (/dev/null, /dev/full) is never removed.
void remove_part(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

cairo_status_t write_pdf(void* closure, const unsigned char* data, unsigned int length) {
  auto* job = static_cast<PrintJob*>(closure);
  if (job->write_failed || std::fwrite(data, 1, length, job->out) != length) {
    job->write_failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Finishes the job's PDF file, removed when asked or when it could not be written whole (most of
// it is written as the surface finishes). False in that case.
bool end_pdf(HDC dc, bool remove) {
  PrintJob* job = dc->print;
  if (!job->pdf) return false;
  if (!remove) dc_flush_lines(dc);
  dc->lines = LineBatch{};
  if (dc->cr) {
    cairo_destroy(dc->cr);
    dc->cr = nullptr;
  }
  dc->surface = nullptr;
  cairo_surface_finish(job->pdf);
  bool written = cairo_surface_status(job->pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(job->pdf);
  job->pdf = nullptr;
  if (job->out != nullptr) {
    written = std::fclose(job->out) == 0 && written && !job->write_failed;
    job->out = nullptr;
  }
  job->in_page = false;
  if (remove || !written) remove_part(job->file);
  dc_clip_changed(dc);
  return written;
}

}  // namespace

void printer_release(HDC dc) {
  if (!dc->print) return;
  end_pdf(dc, true);
  delete dc->print;
  dc->print = nullptr;
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode) {
  return make_printer(driver, device, output, mode, DcKind::kPrinter);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE* mode) {
  return make_printer(driver, device, output, mode, DcKind::kInfo);
}

HDC ResetDC(HDC handle, const DEVMODE* mode) {
  HDC dc = printer_dc(handle);
  if (!dc || dc->print->in_page) return nullptr;
  apply_mode(dc, mode);
  if (dc->print->pdf) {
    cairo_pdf_surface_set_size(dc->print->pdf, dc->print->width_points, dc->print->height_points);
  }
  return dc;
}

int StartDoc(HDC handle, const DOCINFO* doc) {
  HDC dc = printer_dc(handle);
  if (!dc || dc->kind != DcKind::kPrinter || dc->print->pdf) return SP_ERROR;
  PrintJob* job = dc->print;
  job->file = doc && doc->lpszOutput ? doc->lpszOutput : job->output;
  job->spool = false;
  if (job->file.empty() && strcasecmp(job->driver.c_str(), "CUPS") == 0 && !job->device.empty()) {
    // A queue's document is written to a private file first and handed to `lp` at the end.
    job->file = spool_file_name();
    job->spool = !job->file.empty();
  }
  if (job->file.empty()) return SP_ERROR;
  job->out = std::fopen(job->file.c_str(), "wb");
  if (job->out == nullptr) return SP_ERROR;
  job->write_failed = false;
  cairo_surface_t* pdf =
      cairo_pdf_surface_create_for_stream(write_pdf, job, job->width_points, job->height_points);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    std::fclose(job->out);
    job->out = nullptr;
    remove_part(job->file);
    return SP_ERROR;
  }
  if (doc && doc->lpszDocName) {
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, doc->lpszDocName);
  }
  job->pdf = pdf;
  job->pages = 0;
  static int jobs = 0;
  job->job = ++jobs;
  return job->job;
}

int StartPage(HDC handle) {
  HDC dc = printer_dc(handle);
  if (!dc || !dc->print->pdf || dc->print->in_page) return SP_ERROR;
  dc->print->in_page = true;
  ++dc->print->pages;
  dc->surface = dc->print->pdf;
  dc->owns_surface = false;
  dc_clip_changed(dc);
  begin_page_region(dc->print->pdf);
  return 1;
}

int EndPage(HDC handle) {
  HDC dc = printer_dc(handle);
  if (!dc || !dc->print->in_page) return SP_ERROR;
  if (dc->print->abort && !dc->print->abort(dc, 0)) {
    end_pdf(dc, true);
    return SP_APPABORT;
  }
  cairo_t* cr = dc_cairo(dc);
  cairo_show_page(cr);
  dc->print->in_page = false;
  return 1;
}

int EndDoc(HDC handle) {
  HDC dc = printer_dc(handle);
  if (!dc || !dc->print->pdf) return SP_ERROR;
  if (dc->print->in_page) EndPage(dc);
  if (!dc->print->pdf) return SP_ERROR;  // abandoned by the abort procedure
  if (!end_pdf(dc, false)) {
    dc->print->spool = false;
    return SP_ERROR;
  }
  if (!dc->print->spool) return 1;
  dc->print->spool = false;
  const bool sent = hand_to_queue(dc->print->device, dc->print->file);
  std::remove(dc->print->file.c_str());
  return sent ? 1 : SP_ERROR;
}

int AbortDoc(HDC handle) {
  HDC dc = printer_dc(handle);
  if (!dc || !dc->print->pdf) return SP_ERROR;
  end_pdf(dc, true);
  return 1;
}

int SetBookmark(HDC handle, LPCSTR text) {
  HDC dc = printer_dc(handle);
  if (!dc || !dc->print->pdf || dc->print->pages < 1 || text == nullptr) return SP_ERROR;
  const std::string link = "page=" + std::to_string(dc->print->pages);
  cairo_pdf_surface_add_outline(dc->print->pdf, CAIRO_PDF_OUTLINE_ROOT, text, link.c_str(),
                                static_cast<cairo_pdf_outline_flags_t>(0));
  return 1;
}

int SetPageLabel(HDC handle, LPCSTR text) {
  HDC dc = printer_dc(handle);
  if (!dc || !dc->print->pdf || dc->print->pages < 1 || text == nullptr) return SP_ERROR;
  cairo_pdf_surface_set_page_label(dc->print->pdf, text);
  return 1;
}

int SetAbortProc(HDC handle, ABORTPROC proc) {
  HDC dc = printer_dc(handle);
  if (!dc) return SP_ERROR;
  dc->print->abort = proc;
  return 1;
}

int Escape(HDC handle, int escape, int in_size, LPCSTR in, void* out) {
  HDC dc = printer_dc(handle);
  if (!dc) return 0;
  switch (escape) {
    case QUERYESCSUPPORT: {
      int asked = 0;
      if (!in || in_size < static_cast<int>(sizeof asked)) return 0;
      std::memcpy(&asked, in, sizeof asked);
      return asked == NEWFRAME || asked == ABORTDOC || asked == QUERYESCSUPPORT ||
                     asked == SETABORTPROC || asked == STARTDOC || asked == ENDDOC ||
                     asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET
                 ? 1
                 : 0;
    }
    case NEWFRAME: {
      if (!dc->print->in_page && StartPage(dc) < 0) return SP_ERROR;
      const int ended = EndPage(dc);
      return ended < 0 ? ended : StartPage(dc);
    }
    case ABORTDOC:
      return AbortDoc(dc);
    case SETABORTPROC:
      return SetAbortProc(dc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    case STARTDOC: {
      DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), in, nullptr, nullptr, 0};
      const int job = StartDoc(dc, &doc);
      return job > 0 && StartPage(dc) > 0 ? job : SP_ERROR;
    }
    case ENDDOC:
      return EndDoc(dc);
    case GETPHYSPAGESIZE:
      if (out) *static_cast<POINT*>(out) = {dc->width, dc->height};
      return 1;
    case GETPRINTINGOFFSET:
      if (out) *static_cast<POINT*>(out) = {0, 0};
      return 1;
    default:
      return 0;
  }
}

int printer_jpeg_quality(HDC dc) {
  return dc != nullptr && dc->print ? dc->print->jpeg_quality : 0;
}
