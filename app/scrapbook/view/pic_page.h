// The picture page, view kind 12: the printed form of a scrapbook and its print preview. The
// pictures the scrapbook's options choose are laid, one to a slot, into the slots of the chosen
// layout on as many pages as they need; each slot is a chart box of the picture with the texts
// chosen for the scrapbook's boxes (caption and date of origin by default), which the page
// answers itself (kMsgViewItemText). The frame switches to it with command 433 (the scrapbook's
// Print Preview) and prints it off screen on 604 and 608 (the scrapbook's Print and Batch Print).
//
// Slots are stored in 1/10000 of the page's printable area (keys 0x42000 and 0x42800 of style
// set 13); a stored set that is unsound (no slots, more than 2,500, more than are stored, or a
// slot off the page) prints with layout 0, so that nothing divides by zero or reads past the
// stored rectangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "app/views/boxes/box_format.h"
#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FrameDoc;
struct FrameState;
struct ScrapbookView;

constexpr std::uint16_t kPicPageTag = 0x5453;
// Commands of the page beside the framework's: back to the scrapbook.
constexpr int kCmdPicPageBack = 432;

// One printed picture: its attachment and its number in the album (position - 9).
struct PicPageEntry {
  std::uint32_t attachment;
  std::uint32_t number;
};

struct PicPageView {
  ViewState head;
  std::uint16_t size;
  std::uint16_t tag;
  FrameDoc* owner;
  HWND window;
  ScrapbookView* scrapbook;
  RECT* slots;  // in the page's logical units
  std::uint16_t slot_count;
  PicPageEntry* pictures;
  std::uint32_t picture_count;
  BoxFormat box;
  std::uint32_t title_every_page;
  // Whom the page shows: taken from the scrapbook when the window is made.
  std::uint32_t owner_is_individual;
  std::uint32_t owner_record;
};

// What prints: all items marked for the printed scrapbook, or those of one category (the text
// of string 2373 meaning every category) and one object type (1 every type).
struct PicPageFilter {
  bool by_category = false;
  std::string category;
  std::uint32_t type = 1;
};

// ---- The arithmetic, apart from windows ----

// A slot of 1/10000 units placed on a printable area at (x0, y0) of w x h (the product first,
// the division truncating).
RECT PicPage_SlotRect(const ScrapSlot& slot, std::int32_t x0, std::int32_t y0, std::int32_t w,
                      std::int32_t h);
// Pages for a count of pictures: at least 1; slots below 1 count as 1.
std::uint32_t PicPage_PageCount(std::uint32_t pictures, std::uint32_t slots);
// The picture number (from 1) of slot b (from 0) of page p (from 1).
std::uint32_t PicPage_PictureOfSlot(std::uint32_t page, std::uint32_t slots, std::uint32_t b);
// The stored slots of a set, checked (layout 0 for an unsound set).
std::vector<ScrapSlot> PicPage_StoredSlots(FamilyFile* file, StyleSet set);
PicPageFilter PicPage_ReadFilter(FamilyFile* file, StyleSet set);
// The owner's items that print, in album order.
std::vector<PicPageEntry> PicPage_Collect(const ScrapOwner& owner, const PicPageFilter& filter);

// ---- The view ----

void PicPage_InitState(PicPageView* record, FrameDoc* owner);
HWND PicPage_Create(PicPageView* record, ScrapbookView* scrapbook);
// Prints the scrapbook off screen (batch: the batch-print command); 1 when it ran, 0 after an
// error of level 4 or below, which rolls the file's step back.
int PicPage_Print(PicPageView* record, ScrapbookView* scrapbook, bool batch);
// The scrapbook the frame keeps written as picture pages into a PDF file, off screen; 1 when
// the file was written.
int PicPage_ExportPdf(FrameDoc* doc, const char* path);
// The frame's 604 and 608: the scrapbook the frame keeps, printed in a page of its own.
void PicturePage_Fill(FrameState& state, bool batch);
// The text of field `field` of picture `index` (from 1) into text (size bytes), and its
// attachment; 0 when the window is no picture page or the index none of its pictures.
int PicPage_GetItemText(HWND window, std::uint32_t index, std::uint32_t field, char* text,
                        std::size_t size, std::uint32_t* attachment);
bool PicPage_OwnerIsInd(HWND window);
std::uint32_t PicPage_Owner(HWND window);
PicPageView* PicPage_ViewOf(HWND window);

bool PicPage_RegisterKind();
void PicPage_UnregisterKind();

LRESULT PicPage_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
