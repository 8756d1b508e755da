// One cell of a scrapbook page (class GVXClassScrapbook): the frame picture, the item's number
// and caption, a caption button that opens the item information, and, in a child control of
// class GVXClassAttach, the item itself as a thumbnail. A cell shows one position of the owner's
// attachment list; clicks and keys go up to the scrapbook window as requests (2045 select this
// position, WM_COMMAND 140 item information, WM_KEYDOWN unchanged).
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr std::uint16_t kScrapCellTag = 0x4353;
constexpr std::uint16_t kAttachCtlTag = 0x4341;
constexpr int kScrapCellIdBase = 32000;
constexpr int kScrapCaptionButton = 32000;
constexpr UINT kMsgScrapGoTo = 2045;
constexpr int kCmdScrapItemInfo = 140;

// What the scrapbook hands each cell (and the cell its attachment control) at creation.
struct ScrapCellCreate {
  std::uint16_t control_id;
  FamilyFile* file;
  std::uint16_t position;
  std::uint32_t attachment;
  HBITMAP border;  // from ScrapCell_ComposeBorder
  HFONT caption_font;
  std::uint32_t owner_is_individual;
};

struct ScrapCell {
  std::uint16_t size;
  std::uint16_t tag;
  std::uint16_t control_id;
  std::uint32_t selected;
  FamilyFile* file;
  std::uint16_t position;
  std::uint32_t attachment;
  HWND window;
  HWND attach_control;
  HWND caption_button;
  HPEN selection_pen;
  HFONT caption_font;  // borrowed from the scrapbook
  HBITMAP border;      // borrowed from the scrapbook
};

struct AttachCtl {
  std::uint16_t size;
  std::uint16_t tag;
  HWND window;
  FamilyFile* file;
  std::uint16_t position;
  std::uint32_t attachment;
  HFONT caption_font;
  std::uint32_t owner_is_individual;
};

// The cell border (a masked two-half bitmap) drawn once on the white the cells stand on, which
// a cell then copies in one plain blit: masking it anew in every cell on every paint took most
// of a page flip. Null for a null border; the caller deletes it.
HBITMAP ScrapCell_ComposeBorder(HBITMAP border);

void Scrapbook_RegisterClass();
void AttachCtl_RegisterClass();
void Scrapbook_UnregisterClasses();

// The cell's record; null for a window that is not a cell.
ScrapCell* ScrapCell_Of(HWND cell);
int ScrapCell_SetItem(HWND cell, FamilyFile* file, std::uint32_t attachment, std::uint16_t position,
                      bool repaint);
void ScrapCell_Select(HWND cell, bool repaint);
void ScrapCell_Deselect(HWND cell, bool repaint);
int AttachCtl_SetItem(HWND control, FamilyFile* file, std::uint32_t attachment,
                      std::uint16_t position, bool repaint);
// The caption button's picture: the full one for an item with a date of origin, a category or
// a description.
const char* ScrapCell_CaptionPicture(FamilyFile* file, std::uint32_t attachment);

LRESULT ScrapCell_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT AttachCtl_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
