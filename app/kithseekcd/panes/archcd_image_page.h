// The record image page: on archive CDs whose record index holds page images (record style 2)
// the record tab shows the scanned page of the current record in an image viewer (control
// 1018), its title and labels above it, the page number below it, five page buttons (zoom in and
// out, previous and next page, full screen) and a mark on the pages the user selected for
// printing (mark set 3, which belongs to the viewer and outlives the page). The page's picture
// is the page's own (`KsViewRecord::picture`); the image viewers only point at it.
//
// Loading a page survives the CD being taken out or exchanged while it is read: a record that
// cannot be read (101) makes the page look at the drive, and a reopen pending there ends the
// load quietly, the viewer opening the new CD; a CD marked missing is asked for. A page that is
// no picture the imaging library reads, or one past its size bounds, is refused with 455 and
// Retry until the user cancels, which leaves the page without a viewer control.
//
// Full screen: a popup image viewer over the desktop's work area and below it the bottom bar
// (`GVXClassKSBottom`), whose six text buttons and keys reach the page as the pane's own; the
// view is built again when the work area changes (WM_SETTINGCHANGE with SPI_SETWORKAREA).
#pragma once

#include <cstdint>
#include <string>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

// Controls of the page and of the bottom bar.
constexpr int kKsImageViewer = 1018;
constexpr int kKsZoomInButton = 1010;
constexpr int kKsZoomOutButton = 1011;
constexpr int kKsPrevPageButton = 1012;
constexpr int kKsNextPageButton = 1013;
constexpr int kKsBarPrintButton = 1014;
constexpr int kKsFullScreenButton = 1015;
constexpr int kKsBarCloseButton = 2;

// Messages: the record position changed (Go To, previous or next page); go to an entry; repaint
// the bottom bar's text.
constexpr UINT kKsMsgRecordPosChanged = 2027;
constexpr UINT kKsMsgBarText = 3024;

// Commands the page takes from the menu and sends to the frame.
constexpr int kKsCmdPrint = 106;
constexpr int kKsCmdCopy = 122;
constexpr int kKsCmdSelectEntry = 127;
constexpr int kKsCmdSelectMatching = 128;
constexpr int kKsCmdDeselectAll = 129;
constexpr int kKsCmdGoTo = 130;
constexpr int kKsCmdPrintImages = 609;  // the frame prints the marked page images (view kind 23)

// Texts: the page number; Select Entry's two forms; the bar's six button captions.
constexpr unsigned kKsStringPageNumber = 8026;
constexpr unsigned kKsStringSelectPage = 1725;
constexpr unsigned kKsStringDeselectPage = 1726;
constexpr unsigned kKsStringBarFirst = 8058;  // 8058-8063
// The CD's page cannot be read where it should be.
constexpr ErrorCode kKsErrImageLost = 437;

extern const char kKsBmpPrintImg[];
extern const char kKsBmpPrevPage[];
extern const char kKsBmpNextPage[];
extern const char kKsBmpFullScreen[];

// ---- The page (archcd_image_page.cpp) ----
// Builds the page for set B's refresh on the record tab of style 2: 1.
int ArchPage_BuildImage(KsViewRecord* record);
// The page hooks.
std::intptr_t ArchPage_LeaveImage(KsViewRecord* record, UINT message, WPARAM wparam,
                                  LPARAM lparam);
std::intptr_t ArchPage_ImageProc(KsViewRecord* record, UINT message, WPARAM wparam,
                                 LPARAM lparam);
void ArchPage_PaintImage(KsViewRecord* record, HDC dc);
// Loads and shows the page image of the current record position again.
void ArchPage_ImageReload(KsViewRecord* record);
// Loads the page image of (index, position) into `picture` with the CD-change handling: false
// when it ended quietly because the viewer is about to reopen on another CD.
bool ArchPage_LoadImage(KsViewRecord* record, int index, std::int32_t position);
// The page number, volume, title, record tab and Select Entry texts of (index, position); with
// repaint the areas that show them are invalidated.
void ArchPage_UpdateTexts(KsViewRecord* record, int index, std::int32_t position, bool repaint);
// The image viewer in use: the full-screen one while full screen is on, else control 1018.
HWND ArchPage_CurrentViewer(const KsViewRecord* record);
// The page image to the clipboard as a DIB.
void ArchPage_CopyImage(KsViewRecord* record);
// Message 2065: 0 when the entry is on the page shown (nothing reloaded), else 1.
int ArchPage_GoToEntry(KsViewRecord* record, std::int32_t entry);
// The page laid out again for hit mode as it now is (the hit bar shown or hidden, the hit on the
// page found again); nothing while another page is up.
void ArchPage_ImageRelayout(KsViewRecord* record);
// The entry the print view prints with no marks: the record shown.
void ArchPage_ShownEntry(KsViewRecord* record, std::int32_t* field, std::int32_t* entry);

// ---- Full screen and the bottom bar (archcd_full_screen.cpp) ----
void ArchPage_FullScreen(KsViewRecord* record, int on);
void ArchPage_BarButtonSize(KsViewRecord* record);
void KsBottom_RegisterClass();
void KsBottom_UnregisterClass();
LRESULT KsBottom_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The text the bar writes right-aligned for a volume name and page number in a rectangle of the
// width: the name shortened with "..." until it, " - " and the page number fit; the page number
// alone when even one character does not fit; nothing for an empty name.
std::string KsBottom_Text(HDC dc, const char* volume, const char* caption, int width);
