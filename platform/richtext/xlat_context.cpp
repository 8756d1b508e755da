// The translation context.
#include "platform/richtext/xlat_context.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "platform/richtext/export_filter.h"
#include "platform/richtext/html_export.h"
#include "platform/richtext/page_layout.h"
#include "platform/richtext/rtf_export.h"
#include "platform/richtext/rtf_import.h"
#include "platform/win/files.h"

namespace {

// Program-wide, beside the one context: the reports set them before laying a report out.
int32_t translation_resolution = 1200;
int32_t column_count = 1;
// A share of the text area's height, kept between 0 and 1 by PgXlat_SetOptions.
float first_page_factor = 0;

PgRect rect_of(const RECT& r) {
  return {int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)};
}

// The text area of a page: the page less 1/40 of its width on the right.
PgRect text_area(const RECT& page) {
  PgRect area = rect_of(page);
  // Integer division: a page 4000 wide gives up 100 and its text ends at 3900, while one under 40
  // wide gives up nothing.
  area.right -= (area.right - area.left) / 40;
  return area;
}

}  // namespace

// The text area split into columns, the first page's starting lower.
void PgXlat_PageAreaHook(const PgRect& area, int32_t page, void*, std::vector<PgRect>* columns) {
  const int32_t count = std::max(column_count, 1);
  const bool first = page == 0;
  const int32_t height = area.bottom - area.top;
  const int32_t width = area.right - area.left;
  // On the first page the columns start this far down plus a fixed 100: a height of 8000 and a
  // factor of 0.25 give 2000, so they start 2100 below the top. With a factor of 0 the 100 still
  // applies.
  const int32_t offset = first ? int32_t(float(height) * first_page_factor) : 0;
  const int32_t gap = width / 40;
  const int32_t column_width = width / count;
  // Every column gives up the gap on its right, the last one too. An area from 0 to 3900 in two
  // columns has a gap of 97 and a column width of 1950, so the columns run 0 to 1853 and 1950 to
  // 3803.
  for (int32_t i = 0; i < count; ++i) {
    columns->push_back({area.left + column_width * i, area.top + (first ? 100 + offset : 0),
                        area.left + column_width * (i + 1) - gap, area.bottom});
  }
}

class XlatContext {
 public:
  explicit XlatContext(int32_t budget) : budget(budget) {}
  virtual ~XlatContext() { pgDispose(doc); }

  // The most bytes of rich text an import may hold; PgXlat_BeginImport and PgXlat_Read answer null
  // above it.
  int32_t budget;
  pg_ref doc = nullptr;
  PgRect page_shape, text_shape;
  bool hook = false;
  HDC print_device = nullptr;
  HDC device = nullptr;  // open while counting or printing
  std::unique_ptr<RtfImportFilter> filter;
  // The caller writes straight into this buffer through the pointers PgXlat_BeginImport and
  // PgXlat_Read return.
  std::string rtf;
  bool importing = false;
  RECT print_rect{};
  int print_mode = 0;
  // The pages as last laid out, and what they were laid out for.
  PgLayout layout;
  // Whatever changes the document or its resolution must clear this, because Pages compares only
  // the area and the column options, not the text.
  bool laid_out = false;
  PgRect layout_area;
  int32_t layout_columns = 0;
  float layout_factor = -1;

  // Counting and printing both get their pages here, so equal rectangles and options share one
  // layout and agree on page numbers. Null when there is no document.
  PgLayout* Pages(const RECT& page) {
    if (doc == nullptr) return nullptr;
    const PgRect area = text_area(page);
    if (!laid_out || !(area == layout_area) || layout_columns != column_count ||
        layout_factor != first_page_factor) {
      // The page-area hook's columns only when the document asked for them.
      layout.Build(doc, area, hook ? &PgXlat_PageAreaHook : nullptr, nullptr);
      layout.DropBlankTrailingPages();
      laid_out = true;
      layout_area = area;
      layout_columns = column_count;
      layout_factor = first_page_factor;
    }
    return &layout;
  }
};

XlatContext* PgXlat_New(int32_t memory_budget) {
  return new (std::nothrow) XlatContext(std::max(memory_budget, 0));
}

void PgXlat_Delete(XlatContext* context) { delete context; }

// A value of zero or less is ignored, since PgXlat_PrintPages divides by the resolution. The new
// value also goes to documents PgXlat_SetPageRect makes later.
void PgXlat_SetResolution(XlatContext* context, int32_t dots_per_inch) {
  if (dots_per_inch <= 0) return;
  translation_resolution = dots_per_inch;
  if (context && context->doc) {
    pgSetDeviceRes(context->doc, dots_per_inch);
    context->laid_out = false;
  }
}

int32_t PgXlat_TranslationResolution() { return translation_resolution; }

// Starts a new empty document and disposes of the old one, so it has to come before the import
// that fills it.
void PgXlat_SetPageRect(XlatContext* context, const RECT& page, HDC device, bool hook) {
  if (context == nullptr) return;
  PgXlat_DisposeDoc(context);
  context->page_shape = rect_of(page);
  context->text_shape = text_area(page);
  context->doc = pgNew(context->page_shape);
  pgSetDeviceRes(context->doc, translation_resolution);
  pgSetAreaBounds(context->doc, context->text_shape);
  context->hook = hook;
  context->print_device = device;
  context->laid_out = false;
}

void PgXlat_DisposeDoc(XlatContext* context) {
  if (context == nullptr) return;
  pgDispose(context->doc);
  context->doc = nullptr;
  context->laid_out = false;
}

char* PgXlat_BeginImport(XlatContext* context, int32_t size) {
  if (context == nullptr || size < 0 || size > context->budget) return nullptr;
  context->filter = std::make_unique<RtfImportFilter>();
  context->rtf.assign(std::size_t(size), '\0');
  context->importing = true;
  return context->rtf.data();
}

// Bytes already read are kept up to the smaller size. The buffer may move when it grows, so the
// caller must go on with the pointer returned here and drop the earlier one.
char* PgXlat_Read(XlatContext* context, int32_t new_size) {
  if (context == nullptr || !context->importing || new_size < 0 || new_size > context->budget)
    return nullptr;
  context->rtf.resize(std::size_t(new_size));
  return context->rtf.data();
}

int PgXlat_Translate(XlatContext* context, int32_t size) {
  return PgXlat_TranslateInto(context, size, context, nullptr, nullptr);
}

// The text and filter come from `context`, the document filled is the target's. Once an import is
// open, every path ends it, so another attempt needs PgXlat_BeginImport again. Answers 1 for
// success, with end of data counted as success, else 0.
int PgXlat_TranslateInto(XlatContext* context, int32_t size, XlatContext* target,
                         RtfImportFilter::IndexKeySink sink, void* sink_data) {
  if (context == nullptr || !context->importing) return 0;
  int status = 1;
  if (target == nullptr || target->doc == nullptr || size < 0 ||
      std::size_t(size) > context->rtf.size()) {
    status = -1;
  } else {
    // The size may be less than the buffer: with 1000 bytes asked for and 800 filled, 800 cuts off
    // the unused tail.
    context->rtf.resize(std::size_t(size));
    context->filter->set_index_key_sink(sink, sink_data);
    status = context->filter->Open(&context->rtf, &pgScrapMemoryRead, 0, size);
    if (status == kPgNoError || status == kPgEndOfData)
      status = context->filter->Import(target->doc, 0, 0xFFFFFF, 0, 0);
    // Cleared whatever the status, since an import that fails midway may already have put text in
    // the document.
    target->laid_out = false;
  }
  PgXlat_EndImport(context);
  return status == kPgNoError || status == kPgEndOfData ? 1 : 0;
}

void PgXlat_EndImport(XlatContext* context) {
  if (context == nullptr) return;
  context->filter.reset();
  // Swapping with an empty string gives the memory back, where clear() could keep the capacity.
  std::string().swap(context->rtf);
  context->importing = false;
}

int32_t PgXlat_CountPages(XlatContext* context, HDC device, const RECT& page) {
  if (context == nullptr) return 0;
  context->device = device;
  PgLayout* layout = context->Pages(page);
  context->device = nullptr;
  return layout ? int32_t(layout->pages().size()) : 0;
}

void PgXlat_BeginPrint(XlatContext* context, HDC device, const RECT& page, int mode) {
  if (context == nullptr) return;
  context->print_rect = page;
  context->print_mode = mode;
  context->device = device;
}

// `start` is a text offset, and the answer is the offset where the next page begins, or 0 after
// the last. With pages beginning at 0, 1800 and 3500, the calls answer 1800, 3500 and 0, so a
// caller can loop until 0.
int32_t PgXlat_PrintPage(XlatContext* context, int32_t start) {
  if (context == nullptr || context->device == nullptr) return 0;
  PgLayout* layout = context->Pages(context->print_rect);
  if (layout == nullptr) return 0;
  const int32_t index = layout->PageOf(start);
  // In the pass-over mode nothing is drawn, but the next offset is still answered, so pages can be
  // skipped.
  if (context->print_mode != kXlatPassOver) layout->Draw(context->device, index, 1.0);
  const auto& pages = layout->pages();
  return std::size_t(index) + 1 < pages.size() ? pages[std::size_t(index) + 1].begin : 0;
}

void PgXlat_EndPrint(XlatContext* context) {
  if (context) context->device = nullptr;
}

void PgXlat_PrintPages(XlatContext* context, HDC device, int32_t resolution, const RECT& page,
                       int32_t n) {
  if (context == nullptr || device == nullptr || resolution <= 0) return;
  PgLayout* layout = context->Pages(page);
  if (layout == nullptr) return;
  // The pages before are passed over: where each starts is known from the layout.
  if (n < 0 || std::size_t(n) >= layout->pages().size()) return;
  context->device = device;
  // The layout is in translation units: a 600 dpi device with a translation resolution of 1200
  // draws at 0.5.
  layout->Draw(device, n, double(resolution) / translation_resolution);
  context->device = nullptr;
}

// The options hold for every context; others notice the change when Pages compares them.
void PgXlat_SetOptions(XlatContext* context, int32_t columns, float factor) {
  column_count = std::clamp(columns, 1, 16);
  first_page_factor = std::clamp(factor, 0.0f, 1.0f);
  if (context) context->laid_out = false;
}

int PgXlat_ExportFile(XlatContext* context, const char* path, int kind) {
  if (context == nullptr || context->doc == nullptr || path == nullptr) return kPgBadFormat;
  std::unique_ptr<ExportFilter> filter;
  if (kind == kXlatExportRtf) {
    filter = std::make_unique<RtfExportFilter>();
  } else if (kind == kXlatExportText) {
    filter = std::make_unique<ExportFilter>();
  } else if (kind == kXlatExportHtml) {
    auto html = std::make_unique<HtmlExportFilter>();
    html->set_page_path(path);
    filter = std::move(html);
  } else {
    return kPgBadFormat;
  }
  // Creating the file empties an existing one, so the document and the kind are checked first.
  const HFILE file = _lcreat(path, 0);
  if (file == HFILE_ERROR) return kPgWriteError;  // the filter goes with nothing written
  filter->Open(file, nullptr, &pgOSWriteProc, 0);
  int status = filter->Export(context->doc, nullptr, 0xFFFFFF, 0);
  if (status == kPgNoError && kind == kXlatExportText) {
    const char feed = '\n';
    // The seek puts the closing line feed right after the bytes the filter counted, wherever its
    // writes left the file position.
    if (_llseek(file, filter->total_written(), 0) != filter->total_written() ||
        _lwrite(file, &feed, 1) != 1)
      status = kPgWriteError;
  }
  _lclose(file);
  return status;
}

// The context still owns the document; the pointer ends with PgXlat_DisposeDoc, PgXlat_SetPageRect
// or PgXlat_Delete.
PgDocument* PgXlat_Document(XlatContext* context) { return context ? context->doc : nullptr; }
