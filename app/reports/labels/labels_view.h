// The labels and cards view (view kind 10, settings set 12): mailing labels or cards, one per
// household, individual or couple of the view's group, each showing the view's items as lines,
// placed on the sheets of a label stock. The rows are the label entries (label_entries.h); a
// report table in label-sheet mode lays them out, draws, prints and copies them, on the stock
// converted to drawing units, turned for landscape and moved inside the printer's printable
// area. On the screen the positions a page leaves empty show their outlines.
//
// Row cursor (ReportRow): value 0 the label's individual (0 the empty row), value 2 the entry's
// index, value 3 its marriage, value 4 the flags word: the entry's kind in bits 0-15, its
// borrowed-address flag in bits 16-23 (the sheet outlines such a label in the highlight) and
// the view's row option (key 0x21800) in bits 24-31.
#pragma once

#include <cstdint>
#include <vector>

#include "app/reports/labels/label_entries.h"
#include "app/reports/table/report_table.h"
#include "app/views/print/label_stock.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint16_t kLabelsViewSize = 805;
constexpr std::uint16_t kLabelsSet = 12;
// The row text a label line is written into.
constexpr std::int32_t kLabelsRowText = 3202;

// Outside strings.
constexpr unsigned kStrLabelsBorrowedAddress = 6153;  // warning: addresses from relatives
constexpr unsigned kStrLabelsProgress = 6154;         // the layout's progress label
constexpr unsigned kStrLabelsTextCut = 6183;          // "%s1": some text does not fit
constexpr unsigned kStrLabelsTextCutWhat = 6184;

// Settings of set 12 read by the view.
constexpr StyleKey kStyleKeyLabelsOrientation = 0x12800;  // 2 landscape, else portrait
constexpr StyleKey kStyleKeyLabelsBlankRows = 0x40000;    // keep the lines of empty fields
constexpr StyleKey kStyleKeyLabelsRowOption = 0x21800;
// The format record of the name item n (0x45000 + n): how the label names its people.
constexpr StyleKey kStyleKeyLabelsNameFormat = 0x45000;
constexpr std::uint32_t kLabelsLandscape = 2;

struct LabelsView {
  ViewState head;
  std::uint16_t size;  // kLabelsViewSize
  char tag[2];         // "LC"
  FrameDoc* owner;
  std::int32_t firstBuildPending;
  ReportTable* table;
  std::uint32_t entryCount;
  std::vector<LabelEntry>* entries;
  std::uint32_t rowOption;
  HWND window;
  // The stock the table lays out on (the table's mode parameters point here).
  LabelStock stock;
};

void LabelsView_Init(LabelsView* view, FrameDoc* owner);
HWND LabelsView_Create(LabelsView* view);
// Registers kind 10 with the view switch; called once at start-up.
bool LabelsView_Register();
void LabelsView_Unregister();
// The record of a labels window; null for any other window.
LabelsView* LabelsView_Record(HWND window);

// Step by step, as the rebuild runs them (exposed for the tests and the benchmark).
void Labels_Rebuild(LabelsView* view);
// Fonts, stock, orientation and printable-area corrections applied to the table again.
void Labels_SetupTable(LabelsView* view);
// The stock converted and turned as the settings ask, with the printable-area corrections of
// the view's unprintable margins (left, top, right, bottom) and page margins (left, top).
LabelStock Labels_PlaceStock(std::uint32_t stock_number, bool landscape, const RECT& unprintable,
                             std::int32_t margin_left, std::int32_t margin_top);
void Labels_NextRow(ReportTable* table, ReportRow* row);
void Labels_PrevRow(ReportTable* table, ReportRow* row);
// One line of one label (column id = item number) for the text outputs.
int Labels_RowText(ReportTable* table, ReportRow* row, std::uint16_t column_id, int steps,
                   char* output);
// The positions of page `page` (from 1) that hold no label, as the screen outlines them.
std::vector<RECT> Labels_EmptyPositions(const LabelsView* view, std::uint32_t page);
