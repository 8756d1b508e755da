// The translation context: the narrative reports write RTF into its memory block, and it turns
// that into a document that can be counted in pages, drawn page by page on the screen, printed,
// or written to a file as RTF or plain text. The program keeps one for all its reports.
//
// Units: the page rectangle and everything laid out are in document units at the translation
// resolution (PgXlat_SetResolution). Counting and printing take a device context whose logical
// units are those units; PgXlat_PrintPages scales to a device of another resolution.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/richtext/document.h"
#include "platform/richtext/rtf_import.h"
#include "platform/win/gdi_types.h"

class XlatContext;

// Export kinds.
constexpr int kXlatExportRtf = 1;
constexpr int kXlatExportText = 2;  // plain text, and a line feed after it
constexpr int kXlatExportHtml = 3;

// Print modes: kXlatPassOver lays a page out without drawing it.
constexpr int kXlatPassOver = 0;
constexpr int kXlatDraw = 3;

// A context whose memory block may grow to `memory_budget` bytes; none when it cannot be made.
XlatContext* PgXlat_New(int32_t memory_budget);
// Deletes the context and all it holds; none is ignored.
void PgXlat_Delete(XlatContext* context);
void PgXlat_SetResolution(XlatContext* context, int32_t dots_per_inch);
// Makes a new, empty document for `page`: its text area is the page less 1/40 of its width on
// the right. With `hook` the text flows in the columns PgXlat_SetOptions asks for.
void PgXlat_SetPageRect(XlatContext* context, const RECT& page, HDC device, bool hook);
void PgXlat_DisposeDoc(XlatContext* context);
// Starts a block of `size` bytes for the RTF and answers where to write it (null when the size
// is beyond the budget).
char* PgXlat_BeginImport(XlatContext* context, int32_t size);
// Grows or shrinks the block, keeping what it holds; null when beyond the budget.
char* PgXlat_Read(XlatContext* context, int32_t new_size);
// Reads the first `size` bytes of the block into the document; 1 on success, 0 on failure.
// The block is released either way.
int PgXlat_Translate(XlatContext* context, int32_t size);
// The same into the document of `target`, so that one context's block can feed documents that
// outlive each import; the index keys the reader meets go to `sink` (none: dropped).
int PgXlat_TranslateInto(XlatContext* context, int32_t size, XlatContext* target,
                         RtfImportFilter::IndexKeySink sink, void* sink_data);
// Releases the block without reading it.
void PgXlat_EndImport(XlatContext* context);
// The number of pages of the document in `page` (at least 1).
int32_t PgXlat_CountPages(XlatContext* context, HDC device, const RECT& page);
void PgXlat_BeginPrint(XlatContext* context, HDC device, const RECT& page, int mode);
// Prints the page starting at `start` and answers where the next starts, 0 after the last.
int32_t PgXlat_PrintPage(XlatContext* context, int32_t start);
void PgXlat_EndPrint(XlatContext* context);
// Passes over `n` pages and draws page n + 1 on `device`, whose resolution is `resolution`.
void PgXlat_PrintPages(XlatContext* context, HDC device, int32_t resolution, const RECT& page,
                       int32_t n);
// The column count (1 or more) and the share of the first page's height kept above the text.
void PgXlat_SetOptions(XlatContext* context, int32_t columns, float first_page_factor);
// Writes the document to `path`: kind 1 RTF, kind 2 plain text, kind 3 HTML. Answers 0, or nonzero when the
// kind is unknown, there is no document, the file cannot be made or writing fails.
int PgXlat_ExportFile(XlatContext* context, const char* path, int kind);

// The program-wide values beside the context.
int32_t PgXlat_TranslationResolution();
// The context's document (null between documents), for checks.
pg_ref PgXlat_Document(XlatContext* context);
// The page-area hook the context installs: the columns of page `page` (0 the first) of the text
// area, each 1/40 of the area's width short of the next; the first page's start 100 units and
// the first-page factor of the area's height below its top.
void PgXlat_PageAreaHook(const PgRect& area, int32_t page, void* data,
                         std::vector<PgRect>* columns);
