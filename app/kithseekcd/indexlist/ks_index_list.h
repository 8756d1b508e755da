// The index list: the scrolling list in the middle of the viewer's index, entry and record panes
// (control 1018 of the pane host). It shows the entries of one index field of the open CD, lets
// the user move through them, select or check them, and open one with a double click.
//
// The list never holds entries. It keeps entry numbers only (the top entry shown, the current
// entry, the field's first and last) and asks the engine, through the viewer's retrying wrappers,
// for the next or previous entry and for an entry's layout, so that its memory and the cost of a
// step do not grow with the index: every paint, hit test and step walks the entries on screen
// again from the top. Entry numbers grow in list order but need not be consecutive; -1 is none.
//
// Modes: 0 one plain line an entry (index tab, mark set 0); 1 several selected entries (record
// tab of style 3, set 1); 2 one current entry with check marks (indirect and other record tabs,
// set 2). The marks live in the viewer's sets, so that its commands act on them.
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr std::uint16_t kKsIndexTag = 0x4349;  // "IC" as the word reads in memory
constexpr int kKsIndexId = 1018;

// The list's private messages (the viewer's numbers).
constexpr UINT kKsMsgClearMarks = 2059;
constexpr UINT kKsMsgGoToEntry = 2065;  // wParam repaint-all flag, lParam the entry; answers 1
constexpr UINT kKsMsgListCurrent = 2068;
constexpr UINT kKsMsgMarkAll = 2073;
constexpr UINT kKsMsgTipHitTest = 2076;  // lParam a KsTipRequest; 1 when a tip applies
constexpr UINT kKsMsgListField = 2083;

// What the list tells the viewer.
constexpr int kKsCmdOpenRecordEntry = 1002;  // a double click on the record tab's field
constexpr int kKsCmdOpenEntry = 1003;        // a double click on any other field
constexpr int kKsCmdMarkedEntries = 106;     // enabled while the mark set is not empty
constexpr int kKsEntryFieldId = 1017;        // the search field of the pane

// Texts the set-up gives the viewer's panes.
constexpr unsigned kKsStringEntryFieldCaption = 8027;  // left of the entry field
constexpr unsigned kKsStringNamePrompt = 8033;         // %s1 the name to type
constexpr unsigned kKsStringPositionNoVolumes = 8068;  // position prompt, CD without volumes
constexpr unsigned kKsStringPositionVolumes = 8070;
// The check mark pictures of mode 2, each a picture and its mask side by side.
extern const char kKsBmpCheck[];
extern const char kKsBmpCheckSel[];

constexpr int kKsAutoScrollTimer = 10;
constexpr unsigned kKsWarnMarksFull = 7017;  // a press, a drag or select all filled the set
constexpr unsigned kKsWarnHitsFull = 7002;   // check all hits filled the set
constexpr unsigned kKsTipChecked = 1128;     // balloon texts of the mark columns
constexpr unsigned kKsTipHit = 1113;
constexpr int kKsIndexBufferSize = 512;

// Keys of the navigation step besides the arrows and pages: the thumb released at a position.
constexpr int kKsNavThumb = 145;
// Fields whose last entry is above this move the scroll bar on a scale of kKsScrollSteps steps:
// the position a scroll message carries is a signed 16-bit value.
constexpr std::int32_t kKsDirectScrollMax = 32767;
constexpr std::int32_t kKsScrollSteps = 10000;

// The tip request of message 2076, the caller's: the tip id out, the screen point in, the tip
// rectangle out (screen coordinates).
struct KsTipRequest {
  std::uint32_t tipId;
  std::int32_t x;
  std::int32_t y;
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

struct KsIndexList {
  std::uint16_t size;
  std::uint16_t tag;  // kKsIndexTag
  KsViewRecord* view;
  KsIdSet* marks;  // the viewer's set of the mode
  HWND listWindow;
  std::int32_t topEntry;
  HWND titleHwnd;
  HBITMAP hitBitmap;
  std::int16_t hitWidth;
  std::int16_t hitHeight;
  HBITMAP checkBitmap;
  HBITMAP checkSelBitmap;
  std::int16_t checkWidth;
  std::int16_t checkHeight;
  std::int32_t currentEntry;
  std::int32_t ellipsisItem;
  std::int16_t lineHeight;
  std::int16_t topOffset;  // 0, or negative while the top entry is partly scrolled out above
  std::int32_t hasLink;
  std::int16_t titleCellCount;
  std::int32_t firstEntry;
  std::int32_t lastEntry;
  std::int32_t topLimit;  // the top entry when the last page is shown
  std::int32_t field;
  HFONT plainFont;
  std::int32_t normalBrush;
  std::int32_t normalBack;
  std::int32_t normalText;
  std::int32_t selBrush;
  std::int32_t selBack;
  std::int32_t selText;
  std::uint32_t mode;
  std::int32_t scrollMax;   // topLimit, or kKsScrollSteps for long fields
  std::int32_t scrollable;  // a vertical scroll bar, and the navigation keys work
  std::int32_t dragAnchor;
  std::int32_t dragEnd;
  std::int32_t captured;
  std::int32_t timerOn;
  HFONT pageTitleFont;
  AdbText itemValue;
  AdbText itemLabel;
  AdbText itemAux;
};

// Builds and shows the list of the viewer's current tab in its pane: mode, field and mark set by
// the tab, fonts, line height, colours and the list rectangle (`listRect`, 4 plus whole rows) by
// the look's section of the pane, the check pictures, the title control above (mode 2) or below
// (modes 0 and 1) the list, the entry field 1017 of a field with a link, and the list window.
// Returns the list window; null when the tab's field has no display template (no list). Errors
// unwind to the caller's frame with nothing left allocated.
HWND KsIndex_Create(KsViewRecord* view);
// Lays a mode-1 or mode-2 list out again for the hit bar below it (hit mode on or off): the list
// and the controls below it move, hit mode off puts them back where they were.
void KsIndex_Relayout(HWND window, int repaint);
// The pane's list controls go: the hit buttons, the entry field, the title controls, the frame
// pen and caption font, and the list (which saves its positions).
void KsIndex_DestroyControls(KsViewRecord* view);

// Registers GVXClassKSIndex (double clicks, the stock white brush).
void KsView_RegisterIndexClass();
// The class's release hook at program end; there is nothing to release.
void KsView_NoOp2();

// A zero-filled record for the viewer's list (memory shortage is the retryable 406); the list
// frees it as it is destroyed.
KsIndexList* KsIndex_NewRecord(KsViewRecord* view);
// Takes the field's first and last entries, decides the scroll bar (modes 0 and 1 get none when
// every entry fits) and creates the list window (id 1018, child of the viewer's pane host) with
// the record. Returns the window, or null when its creation failed (the record is then freed).
HWND KsIndex_CreateWindow(KsIndexList* list, int left, int top, int right, int bottom);
// The record of a list window, or null.
KsIndexList* KsIndex_Record(HWND window);

// Geometry: every question walks down from the top entry.
void KsIndex_InnerRect(KsIndexList* list, RECT* rect);  // the client rectangle less 2 a side
int KsIndex_ItemWidth(KsIndexList* list);
// 0 the entry's box is fully inside the inner rectangle, 1 partly, 2 not on screen.
int KsIndex_EntryRect(KsIndexList* list, std::int32_t entry, RECT* rect);
std::int32_t KsIndex_EntryAtPoint(KsIndexList* list, int x, int y);
int KsIndex_IsEntryShown(KsIndexList* list, std::int32_t entry);
std::int32_t KsIndex_ComputeTopLimit(KsIndexList* list);
void KsIndex_RedrawTwo(KsIndexList* list, std::int32_t a, std::int32_t b);
void KsIndex_MarkColumnRect(HWND window, RECT* rect);
int KsIndex_HasLink(HWND window);
// The height of an entry's box and the left of its layout: lineHeight in mode 0, the engine's
// layout in modes 1 and 2; an entry the engine cannot lay out is one empty row.
int KsIndex_EntryHeight(KsIndexList* list, std::int32_t entry, int* left = nullptr);

// Operations behind the messages.
void KsIndex_SetCurrent(KsIndexList* list, int repaint_all, std::int32_t entry);
void KsIndex_SelectAll(KsIndexList* list);
void KsIndex_CheckAllHits(KsIndexList* list);
void KsIndex_ClearMarks(KsIndexList* list);
int KsIndex_TipHitTest(KsIndexList* list, KsTipRequest* request);
// Command 106 enabled exactly when the set is not empty.
void KsIndex_UpdateMarkedCommand(KsIndexList* list, const KsIdSet* set);
// In modes 1 and 2 in hit mode: the hit bar for the current entry.
void KsIndex_UpdateHitBar(KsIndexList* list);

// Navigation and scrolling.
// The navigation step: 33 Page Up, 34 Page Down, 35 End, 36 Home, 38 Up, 40 Down, 145 the thumb
// released at position. Other keys and releases change nothing. Returns 1.
int KsIndex_Navigate(KsIndexList* list, int key, int down, int position);
void KsIndex_OnVScroll(KsIndexList* list, int code, int position);
void KsIndex_UpdateThumb(KsIndexList* list);
int KsIndex_LineDown(KsIndexList* list);
int KsIndex_LineUp(KsIndexList* list);
void KsIndex_PageUp(KsIndexList* list, const RECT& inner);
void KsIndex_PageDown(KsIndexList* list, const RECT& inner);
// The scroll mapping, in 64 bits: entry numbers are sparse 32-bit values, so top × 10000 passes
// 32 bits long before a field has 2^31 entries. The position of a top entry, and the entry
// number a released thumb position stands for (the list shows the first entry at or after it).
std::int32_t KsIndex_ThumbOfTop(std::int32_t top, std::int32_t top_limit, std::int32_t scroll_max);
std::int32_t KsIndex_NumberOfThumb(std::int32_t position, std::int32_t top_limit,
                                   std::int32_t scroll_max);

// Painting.
void KsIndex_OnPaint(KsIndexList* list);
void KsIndex_DrawEntry(KsIndexList* list, HDC dc, std::int32_t entry, int left, int top, int right,
                       int bottom, int current);
// Draws (draw 1) or only measures one text line of an entry's template in the entry's box (its
// text part, right of the mark columns). rect comes in as the line's rectangle inside the box and
// goes out where the value lies. 1 when the value text did not fit.
int KsIndex_DrawItem(KsIndexList* list, const RECT& box, RECT* rect, std::int32_t entry, int line,
                     HDC dc, int draw, int current);
// The 13 x 11 overflow button of a value line ending at right and bottom, and its rectangle.
void KsIndex_DrawEllipsisButton(HDC dc, int bottom, int right);
RECT KsIndex_EllipsisRect(int bottom, int right);
// 1 when the point is on an overflow button of the entry and click is 0. With click the first
// such button (with force any line that does not fit) opens the record-text dialog: 0.
int KsIndex_EllipsisHit(KsIndexList* list, std::int32_t entry, int x, int y, int click, int force);
// Copies a header line (any tag but 1 and 18) of the entry into the viewer: status panes, the
// labels beside the tool buttons, the pane title, the record tab's text, the CD's product number,
// title and the entry's note. 0 when the line could not be read.
int KsIndex_ApplyHeaderItem(KsIndexList* list, std::int32_t entry, int line, int tag);
// Every header line of the entry in order, stopping at the first that cannot be read (modes 1 and
// 2).
void KsIndex_ApplyHeaderItems(KsIndexList* list, std::int32_t entry);
