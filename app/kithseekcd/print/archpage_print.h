// The archive page print view, view kind 23: the record images of an archive CD printed one to
// a page. The frame makes it off screen for the archive-CD viewer when the image page asks for
// printing (command 609), prints it through the view framework's print job and destroys it
// again; File > Export View on the image page writes the same pages to a PDF file.
//
// Pages: one for each marked image page of the viewer (mark set 3, in the set's order), or, with
// none marked, one with the page the viewer shows. Each carries the page's picture fitted into
// the page keeping its aspect ratio and below it, 300 units (1/8 inch) down, the caption: string
// 16127 with the CD number, the CD's title, the record's two volume texts, the CD's item 185 and
// today's date, laid out as wide as the page in the view's page-number item (2045). A page too
// short for the caption and its 300 units prints neither. Only one picture is loaded at a time.
//
// Printing pictures from a CD never touches the family file: an error of the print that was
// shown (level 4 or below) is cleared and the family file's undo step left as it is.
#pragma once

#include <cstdint>
#include <string>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/views/boxes/box_format.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameState;

constexpr std::uint16_t kArchPageSize = 957;
constexpr std::uint16_t kArchPageTag = 0x5446;  // "FT" as the word reads in memory
constexpr std::uint16_t kArchPageStyleSet = 17;
// The caption's text and the CD's item it names.
constexpr unsigned kArchPageStringCaption = 16127;
constexpr int kArchPageCdItem = 185;
// Units between the picture and its caption (1/8 inch at 2400 a inch).
constexpr std::int32_t kArchPageCaptionGap = 300;

struct ArchPageRecord {
  ViewState head;
  std::uint16_t size;  // kArchPageSize
  std::uint16_t tag;   // kArchPageTag
  FrameDoc* owner;
  HWND window;
  KsViewRecord* viewer;
  BoxFormat caption;
  std::uint16_t captionFont;  // of the view's item 2045
  COLORREF captionColor;
  std::uint32_t captionStyle;
};

void ArchPage_Init(ArchPageRecord* record, FrameDoc* owner);
// Prints the viewer's pages through the print dialog and job: 1 when printed, 0 when an error
// that was shown stopped it (higher errors are passed on).
int ArchPage_Create(ArchPageRecord* record, KsViewRecord* viewer);
HWND ArchPage_CreateWindow(ArchPageRecord* record, KsViewRecord* viewer);
LRESULT ArchPage_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Registers view kind 23 with the view framework (the program's start-up).
bool ArchPage_Register();
// The pages written to a PDF file as Export View writes a view: 1 when written.
int ArchPage_ExportPdf(FrameDoc* owner, KsViewRecord* viewer, const char* path);
// The caption of one page: string 16127 filled for the viewer's entry of the index.
std::string ArchPage_CaptionText(KsViewRecord* viewer, int index, std::int32_t entry);
// The entry printed on page n (from 1): the n-th marked page, or the page shown with no marks.
// False when the viewer shows no page.
bool ArchPage_EntryOfPage(KsViewRecord* viewer, std::uint32_t page, int* index,
                          std::int32_t* entry);
std::uint32_t ArchPage_PageCount(const KsViewRecord* viewer);

// The frame's command 609: the marked page images of the viewer the frame shows, printed.
void ArchPage_PrintFromFrame(FrameState& state);
