// The scrapbook, view kind 11: the pictures, objects and captions of one individual or one
// marriage as numbered cells on the pages of an album. The user pages through it, selects a
// cell, opens or edits its item, inserts new items at the selected cell, cuts, copies, deletes,
// sorts and drags items in. The record lives in the main frame beside the other view records,
// so the album keeps its page, selection and owner kind across view switches.
#pragma once

#include <cstdint>
#include <string>

#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint16_t kScrapbookTag = 0x4253;
constexpr int kScrapBitmaps = 7;
constexpr std::uint16_t kScrapDefaultMaxObjects = 16009;
constexpr int kScrapNextPage = 31900;
constexpr int kScrapPrevPage = 31901;

// The view's messages beside the framework's.
constexpr UINT kMsgScrapTestQuery = 8192;
constexpr UINT kMsgScrapTestGoTo = 8193;

struct ScrapbookView {
  ViewState head;
  HWND window;
  HWND next_button;
  HWND prev_button;
  std::uint16_t size;
  std::uint16_t tag;
  FrameDoc* owner;
  std::uint32_t owner_is_individual;
  std::uint32_t owner_record;
  std::uint16_t first_item;
  std::uint16_t columns;
  std::uint16_t rows;
  std::uint16_t max_position;
  std::int16_t cell_width;
  std::int16_t cell_height;
  HWND cells[kScrapMaxCells];
  // The cells the page holds: columns x rows, never more than the 64 windows kept.
  std::uint16_t cells_per_page;
  std::uint16_t current_cell;
  HBITMAP bitmaps[kScrapBitmaps];
  HBITMAP cell_border;  // the border bitmap composed on the white page, what each cell shows
  HFONT caption_font;
  HFONT title_font;
  bool own_caption_font;
  std::uint32_t test_running;
  std::uint32_t read_only;
};

// ---- Creation and life ----

void Scrapbook_InitState(ScrapbookView* record, FrameDoc* owner);
HWND Scrapbook_Create(ScrapbookView* record, bool owner_is_individual);
// The kind's routines for the view framework.
bool Scrapbook_RegisterKind();
void Scrapbook_UnregisterKind();
// The record of a scrapbook window; null for any other window.
ScrapbookView* Scrapbook_ViewOf(HWND window);
HWND Scrapbook_Frame(const ScrapbookView* view);
FamilyFile* Scrapbook_File(const ScrapbookView* view);
ScrapOwner Scrapbook_Owner(const ScrapbookView* view);
// The scrapbook record the main window keeps for the document (null when it keeps none), and
// the owner a printed page or slide show of it shows: the scrapbook's own, or, before the
// scrapbook was ever shown, the document's current individual (or marriage).
ScrapbookView* Scrapbook_FrameRecord(FrameDoc* doc);
ScrapOwner Scrapbook_OwnerFor(const ScrapbookView* scrapbook, FrameDoc* doc);

// ---- Navigation and editing ----

void Scrapbook_GoToItem(ScrapbookView* view, std::uint32_t position);
void Scrapbook_FillItems(ScrapbookView* view, int first_cell, bool repaint);
void Scrapbook_InsertItem(ScrapbookView* view, std::uint32_t attachment, std::uint32_t position);
// Places the attachment at the current cell (after an insertion or a drop) and refills the page.
void Scrapbook_PlaceItem(ScrapbookView* view, std::uint32_t attachment);
// Sorts by the view's sort field (key 0x37800) and direction (0x38000, 1 ascending).
void Scrapbook_Sort(ScrapbookView* view);
// The position of the current cell (first item + current cell).
std::uint32_t Scrapbook_CurrentPosition(const ScrapbookView* view);

// The page's title: the individual's name, or the couple's.
std::string Scrapbook_Title(const ScrapbookView* view);

// ScrapbookMaxObjects of [Options], read once before a merge.
void Scrap_ReadMaxObjects();
std::uint16_t Scrap_GetMaxObjects();

LRESULT Scrapbook_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
