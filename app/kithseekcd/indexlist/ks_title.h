// The title control: a transparent strip of text that goes with an index list. Above a list of
// several columns it shows, in up to ten cells, the labels of the current entry's columns at the x
// positions of those columns; below a single-column list it shows one centred text, the caption
// of the current entry. The list and its navigation write the cells; the control only keeps and
// paints them. The parent paints the background behind it, so every change is invalidated in the
// owner as well.
#pragma once

#include <cstdint>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr std::uint16_t kKsTitleTag = 0x5446;  // "FT" as the word reads in memory
constexpr int kKsTitleId = 1022;
constexpr int kKsTitleCells = 10;
constexpr int kKsTitleTextSize = 256;  // 255 characters and the terminator
constexpr unsigned kKsStringEntryCaption = 5029;
constexpr unsigned kKsStringDatedCaption = 5030;

struct KsTitleCtl {
  std::uint16_t size;
  std::uint16_t tag;  // kKsTitleTag
  HWND ctlWindow;
  HWND ownerWindow;
  std::int16_t cellCount;
  RECT cellRect[kKsTitleCells];
  char cellText[kKsTitleCells][kKsTitleTextSize];
  HFONT cellFont[kKsTitleCells];
  std::int32_t colours[3];  // program colour indexes; the third is the text colour
  std::int32_t multiCell;
};

// Registers GVXClassKSCtlTitle: no background brush, so the parent shows through.
void KsView_RegisterTitleClass();
// The class's release hook at program end; there is nothing to release.
void KsView_NoOp1();

// A zero-filled record for a control in owner (memory shortage is the retryable 406).
KsTitleCtl* KsTitle_NewRecord(HWND owner);
// Creates the control (id 1022, visible child of record->ownerWindow) with the record attached;
// the control frees the record when it is destroyed. Returns the window.
HWND KsTitle_Create(KsTitleCtl* record, int left, int top, int right, int bottom, int multi_cell);
// Puts the text into the cell, measured in the font on dc, at x (multi-cell; a single-cell control
// centres it whatever x is). A cell number not below the cells in use first takes a cell in use
// that starts within 5 pixels of x; a number outside the ten cells is then dropped, and a text is
// cut at 255 characters. The same text again changes nothing. With update the owner and the
// control are painted at once.
void KsTitle_SetCell(HDC dc, HWND control, int cell, const char* text, int x, HFONT font,
                     int update);
// Empties every cell.
void KsTitle_Clear(HWND control);
// The control's record, or null.
KsTitleCtl* KsTitle_Record(HWND control);

// The caption of an entry shown in the title control, into out (kKsEntryTextSize bytes): on a CD
// with the dated-entry item string 5030 with the entry's ordinal, else string 5029.
void KsIndex_EntryCaption(KsViewRecord* view, int field, std::int32_t entry, char* out);
