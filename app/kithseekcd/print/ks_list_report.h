// The marked-entry list report: the entries the user marked in the archive-CD viewer's current
// tab as a column report, made off screen by the viewer's Print (106) and Copy (122), sent the
// command and destroyed again; it is never shown. Its rows are the viewer's mark set of the tab
// in the set's order, its cells texts of the CD, its printing and copying the report table's and
// the view framework's own. It has a record of its own but is made directly, not through the
// view kinds (kind 9 there is the custom list report).
//
// Layouts (the first that applies):
//   record text  the tab shows the record field: one column, the entry's whole record text
//   index        a name-index CD: name, data collection (item 2) and year (item 16), widths
//                0.38, 0.52 and 0.10 of the page, headed by strings 5026-5028
//   titles       a full-text CD (record style 3): one column, the entry's key
//   items        any other CD: the entry's key beside each of its text lines that has a value
//                (the label and value as "label : value", or the value alone), the key on the
//                entry's first row only
// The title above the table is string 8072: CD number, CD title, the CD's item 185 and today.
#pragma once

#include <cstdint>
#include <string>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct ReportTable;

constexpr std::uint16_t kKsListReportSize = 829;
constexpr std::uint16_t kKsListReportTag = 0x5646;  // "FV" as the word reads in memory
constexpr std::uint16_t kKsListReportStyleSet = 17;
constexpr unsigned kKsListReportTitle = 8072;
constexpr unsigned kKsListReportHeads = 5026;  // 5026-5028, the index layout's heads
constexpr int kKsListReportCellMost = 2000;
// The row estimate of the items layout per marked entry, and the cell lines it allows.
constexpr std::uint32_t kKsListItemsPerEntry = 5;
constexpr std::uint16_t kKsListItemLines = 20;

enum class KsListLayout { kRecordText, kIndex, kTitles, kItems };

// The row cache of the items layout: one 8-byte value per (entry position, item), entry p's
// item i at slot stride x p + i - 1. The stride is the largest item number seen; when a larger
// one comes, the values already stored move to the wider stride in place.
struct KsRowCache {
  std::uint64_t* values = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t stride = 0;
};
void KsRowCache_Store(KsRowCache* cache, std::uint32_t position, std::uint32_t item,
                      std::uint64_t value);
// 0 for a value never stored.
std::uint64_t KsRowCache_Fetch(const KsRowCache* cache, std::uint32_t position,
                               std::uint32_t item);
void KsRowCache_Free(KsRowCache* cache);

struct KsListReport {
  ViewState head;
  std::uint16_t size;  // kKsListReportSize
  std::uint16_t tag;   // kKsListReportTag
  FrameDoc* owner;
  KsViewRecord* viewer;
  AdbText label;
  AdbText value;
  ReportTable* table;
  HWND window;
  KsRowCache cache;
  // Set by the creator: 1 for the index field's layout, else the CD's record style is 3.
  std::uint32_t indexStyle;
  // The field and mark set the rows come from, fixed when the table is built.
  std::int32_t field;
  std::int32_t markSet;
  KsListLayout layout;
  // The title above page 1's rows, and where it stands.
  char title[1024];
  std::int32_t titleTop;
  std::int32_t titleHeight;
};

// Clears the record for the frame's document; the view copies text only, unless [Options]
// AlwaysCopyMetafile asks for the picture too.
void KsListReport_Init(KsListReport* report, FrameDoc* owner);
// The view's window (off screen, built at once over the viewer's marks); null when it failed.
HWND KsListReport_Create(KsListReport* report);
LRESULT KsListReport_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The layout the viewer's current tab gives.
KsListLayout KsListReport_LayoutOf(const KsListReport* report);
// The title: string 8072 filled for the viewer's CD and today.
std::string KsListReport_TitleText(KsListReport* report);

// The viewer's Print (106) and Copy (122) of the current tab's marked entries: refused with
// warning 7040 or 7041 when none is marked; else the list report made off screen, sent the
// command and destroyed, the viewer disabled meanwhile and restored after, also on an error.
void ArchCD_PrintMarked(HWND window, int command);
// The same list written to a file as Export View writes a view (a PDF file by its name): 1 when
// written.
int ArchCD_ExportMarked(HWND window, const char* path);
