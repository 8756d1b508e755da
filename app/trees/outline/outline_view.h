// The outline descendant tree (view kind 5): the descendants of the frame's current individual as
// an indented list, one row per descendant, each spouse on a row of its own under the
// descendant, children one indent deeper than their parent. The view collects the rows into an
// entry list and hands them to a report table in outline mode, which measures, pages, paints and
// prints them; the view supplies the row texts, the indents and the gaps, and fits the list to
// the page width.
//
// Rows (OutlineEntry::marker): 0 a descendant, 1 to 99 a spouse with the spouse's number, 100 + n
// the descendant repeated before the spouse of his n-th numbered marriage (plain 100 for a
// marriage of kind 3 or 4). An individual listed more than once carries one duplicate number on
// all of his rows.
//
// Invariants after a collection:
//   (1) entries[1..entryCount] are the rows in order; entries[0] is never used.
//   (2) Every individual's rows carry the same duplicate number (0 for none).
//   (3) lines[d].firstEntry is the first listed row of depth d (0 for none); deepestDepth is the
//       deepest depth that has one.
#pragma once

#include <cstdint>
#include <vector>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;
struct ReportTable;

inline constexpr std::uint16_t kOutlineRecordSize = 873;
inline constexpr std::uint16_t kOutlineMaxDepth = 250;
inline constexpr std::uint32_t kOutlineEntryStep = 1024;
// What the format dialog allows; a stored value beyond it is read as the nearest bound.
inline constexpr float kOutlineMostIndent = 99.99f;
inline constexpr std::uint32_t kOutlineMostRows = 99;
inline constexpr std::uint32_t kOutlineMostBlankLines = 99;
inline constexpr std::uint32_t kOutlineMostFirstNumber = 9999;
inline constexpr std::int32_t kOutlineUnitsPerInch = 2400;
// The report table's row text, in characters.
inline constexpr std::int32_t kOutlineRowText = 50100;

// OutlineViewState::options.
inline constexpr std::uint32_t kOutlineNoSpouses = 1u << 0;
inline constexpr std::uint32_t kOutlineNumbers = 1u << 2;
inline constexpr std::uint32_t kOutlineNoDupChildren = 1u << 3;
inline constexpr std::uint32_t kOutlineDirectLine = 1u << 4;
inline constexpr std::uint32_t kOutlineEveryoneOnWay = 1u << 5;
inline constexpr std::uint32_t kOutlineNumberSpouses = 1u << 6;

// Markers.
inline constexpr std::uint16_t kOutlineRepeated = 100;

struct OutlineEntry {
  std::uint32_t record;     // individual
  std::uint32_t marriage;   // of a spouse row (0 for a descendant row)
  std::uint32_t duplicate;  // shared by the rows of an individual listed more than once
  std::uint16_t depth;      // 1 for the root
  std::uint16_t marker;
  std::int32_t position[2];  // the row's measured width and height, kept for the report table
  std::uint8_t listed;       // a descendant or spouse row (marker below 100)
};

struct OutlineLine {
  char indentText[10];  // the indent character and its terminating zero
  std::uint16_t fillDescendant;
  std::uint16_t fillSpouse;
  std::int32_t indentX;  // (depth - 1) x indent
  std::uint32_t firstEntry;
  std::uint32_t measured;  // 0: the filler counts are measured again
};

// Per individual, what the collection has listed of him (kept beside the entries so that a
// duplicate number is found without scanning earlier rows).
struct OutlinePerson {
  std::uint32_t first = 0;   // first row, 0 for none
  std::uint32_t last = 0;    // last row
  std::uint32_t number = 0;  // his duplicate number, 0 for none yet
  bool listed = false;       // a row of his is a descendant or spouse row
  bool descendant = false;   // a row of his is a descendant row
  bool onPath = false;       // his families are being added (a parent loop meets him again)
};

struct OutlineIndex {
  std::vector<OutlinePerson> people;    // by individual id
  std::vector<std::uint32_t> nextSame;  // by entry: the individual's next row, 0 for none
};

struct OutlineViewState {
  ViewState head;
  std::uint16_t size;  // kOutlineRecordSize
  char tag[2];         // "OD"
  FrameDoc* owner;
  ReportTable* table;
  std::uint16_t generationsLimit;
  std::uint32_t reserve;
  std::uint16_t generationBase;  // the starting generation number minus 1
  std::uint32_t entryCapacity;
  std::uint32_t nextEntry;
  std::uint32_t root;
  std::uint32_t target;
  HWND window;
  OutlineEntry* entries;
  OutlineLine* lines;  // kOutlineMaxDepth + 1 entries
  std::uint32_t entryCount;
  std::uint16_t deepestDepth;
  std::uint32_t lastDuplicate;
  std::int32_t indent;
  char indentChar[2];
  std::uint32_t options;
  // Ours beside the Part's fields: the per-individual index, the width of the generation number
  // column (0: measured again), the text font's size in points and the rows' limit.
  OutlineIndex* index;
  std::int32_t numberWidth;
  std::int32_t fontPoints;
  std::uint16_t rowsPerPerson;
  std::uint16_t blankLines;
};

// ---- The record and the window ----

// Fills the record of kind 5 for the owner.
void Outline_InitState(OutlineViewState* record, FrameDoc* owner);
HWND Outline_Create(OutlineViewState* record);
LRESULT Outline_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Collects the rows and sets up and fits the report table again.
void Outline_Build(OutlineViewState* record);
// The record of an outline window; null for any other window.
OutlineViewState* Outline_Record(HWND window);
// Registers kind 5 with the view switch and the outline's format and options dialogs and the
// data errors report's options dialog with the views' settings commands; at start-up.
bool Outline_Register();
void Outline_Unregister();
// The three settings dialogs alone (outline_dialogs.cpp); Outline_Register calls it.
void Outline_RegisterDialogs();

// ---- Collecting (outline_collect.cpp) ----

// Reads the options and limits, resets a direct-line choice that no longer fits (stored only in
// a writable file and only where it changes), and collects the rows of the root.
void Outline_Collect(OutlineViewState* record);
// Reads the indent character (0 reads as a blank) and the indent per generation (clamped to
// what the format dialog allows).
void Outline_ReadIndent(OutlineViewState* record);
// Frees the entry list, the line table, the index and the report table.
void Outline_FreeLists(OutlineViewState* record);
// The family file of the record's owner; null when none is open.
FamilyFile* Outline_File(const OutlineViewState* record);

// ---- The report table (outline_table.cpp) ----

// Makes the report table in outline mode and installs the row source, the columns and the gaps.
void Outline_SetupTable(OutlineViewState* record);
// Lays the table out, narrowing indent and font while the rows are too wide; warning 6133 when
// it had to. Answers the last layout's flags.
std::uint16_t Outline_FitWidth(OutlineViewState* record);
// A row's texts: the indent filler, the generation number and the joined item texts.
void Outline_RowTexts(OutlineViewState* record, std::uint32_t entry, std::vector<char>* indent,
                      std::vector<char>* number, std::vector<char>* text);
