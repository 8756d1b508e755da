// The view record. Every chart, report, book page and editor window that runs in the common view
// window keeps its whole state in one record, which begins with the common head ViewState and
// goes on with the fields of its kind (the extension). The head's size word and magic identify
// it: code that is handed a record checks both before trusting anything else in it.
//
// A record lives as long as its owner: the main frame keeps one per family of view kinds, so that
// a view's settings survive switching away and back (view_frame.h); books and publishing keep
// temporary ones for views built off screen (view_kinds.h). The window holds a pointer to the
// record in its state word (View_GetState).
//
// The record is never stored: its layout follows the program, only the field order is kept.
// Lengths are logical units of 1/2400 inch unless a field says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct FrameDoc;
struct G32Device;
struct ScrollPane;
struct ViewItem;

// The size word and magic ("VW" in memory order) of the common head.
constexpr std::uint16_t kViewStateSize = 773;
constexpr std::uint16_t kViewStateMagic = 0x5756;

// The buffer a record of any kind that View_InitByKind fills fits in, whole.
constexpr std::size_t kViewRecordBytes = 2048;
struct ViewRecordBuffer {
  alignas(std::max_align_t) unsigned char bytes[kViewRecordBytes];
};

// Command-availability bits of the first cmdFlags word that the framework itself names.
constexpr std::uint32_t kViewCmdBit40 = 0x40;         // offered only by the kinds that set it
constexpr std::uint32_t kViewCmdRefreshBit = 0x1000;  // command 233, off while busy

// A list of boxes kept in the settings (moved boxes, placed items): its 10-byte stored header and
// the entries loaded from it.
struct ViewBoxList {
  std::uint8_t header[10];
  void* entries;
};

// Dragging boxes with the mouse or the arrow keys.
struct ViewDragState {
  std::uint32_t dragging;
  std::uint32_t pressPending;
  std::uint32_t rectCount;
  RECT* rects;
  POINT grabOffset;
  POINT lastPoint;
  std::int32_t autoScrollMargin;
  HWND previousCapture;
  RECT anchorRect;
  std::int32_t dragThreshold;
  // Two values the kind hands in when it begins a drag and reads back when the boxes drop, and
  // the outline whose displacement is reported.
  std::uint32_t kindWord[2];
  std::uint16_t anchor;
};

// Fill, shadow and line colours and the style of one kind of box.
struct ViewBoxStyle {
  COLORREF fill;
  COLORREF shadow;
  COLORREF line;
  std::uint32_t style;
};

// The view's items, box styles by sex and the other chart-text settings (view_items.h).
struct ViewItemsState {
  std::uint16_t count;
  ViewItem* items;
  ViewItem* builtins;
  std::uint16_t firstItem;     // the item the box number precedes
  std::int32_t maxBoxWidth;    // largest box width
  std::int32_t pictureSize;    // side of a picture item's square
  std::int32_t lineThickness;  // of box lines
  std::uint32_t commonStyle;   // 0..5
  std::uint32_t borderKind;    // from the common style
  std::uint32_t shadowKind;
  ViewBoxStyle common;
  ViewBoxStyle bySex[3];  // male, female, other
  std::uint32_t titleOutlined;
  COLORREF chartBorderColor;
  std::uint32_t titleBorderStyle;
  COLORREF backgroundColor;
  std::uint32_t colorCodedCaptions;
  std::uint32_t showPageNumber;
  std::uint32_t showPrintedDate;
  std::int32_t fontSizeOverride;
  std::uint32_t firstPageNumber;
  // The page-top and page-bottom blocks' heights and what they leave of the printable height.
  std::int32_t topBlockHeight, bottomBlockHeight;
  std::int32_t topAllowance, bottomAllowance;
  std::int32_t usableHeight;
};

// The print values of a book's layout, in order.
struct ViewBookPrint {
  std::uint32_t firstPage;
  std::uint32_t lastPage;
  std::uint32_t bookToFile;
  std::uint32_t mirrorMargins;
  std::uint32_t bookFirstItem;
  std::uint32_t bookLastItem;
  std::uint32_t bookFailed;
  std::uint16_t itemPosition;
  std::uint16_t itemCount;
};

struct ViewState {
  std::uint16_t size;   // kViewStateSize
  std::uint16_t magic;  // kViewStateMagic
  FrameDoc* owner;
  std::uint16_t kind;
  StyleSet styleSet;
  StyleSet itemStyleSet;
  std::uint16_t styleSetIndex;
  std::uint32_t cmdFlags[4];
  std::uint32_t pageMode;
  std::uint32_t pageModeAcross;
  std::uint32_t popup;
  ScrollPane* scroll;
  G32Device* printDC;
  G32Device* dc;
  RECT pageRect;
  std::uint32_t pageWord;
  std::uint32_t page;
  std::uint16_t zoom;   // percent; 0 fits the window
  std::uint16_t scale;  // hundredths of a percent
  std::uint32_t showPageLines;
  std::uint32_t multiPage;
  std::uint32_t joinPages;
  std::uint32_t layoutWidth, layoutHeight;
  std::uint32_t docWidth, docHeight;
  std::uint32_t paperWidth, paperHeight;
  std::uint32_t bodyWidth, bodyHeight;
  std::uint32_t setupWidth, setupHeight;
  std::uint32_t overlapX, overlapY;
  std::uint32_t extentWidth, extentHeight;
  std::uint32_t clientWidth, clientHeight;
  std::uint32_t titleHeight;
  std::uint32_t footnoteHeight;
  std::uint32_t pagesAcross, pagesDown;
  RECT margins;      // left, top, right, bottom
  RECT unprintable;  // left, top, right, bottom
  std::uint32_t vScrollShown, hScrollShown;
  HWND hwnd;
  std::uint32_t idle;
  std::uint32_t relayoutPending, repaintPending;
  std::uint32_t tooTall, tooWide;
  std::uint32_t blankChart;
  std::uint32_t printWord2;
  std::uint32_t joinAcross, joinDown;
  std::uint32_t showFootnote, showTitle;
  float marginInches[4];  // top, left, bottom, right
  std::uint32_t printOptions[3];
  std::uint32_t ignoreEmpty, centerIfEmpty, stretchObjects;
  std::uint32_t paintBackground;
  std::uint32_t offscreen;
  std::uint32_t created;
  std::uint32_t layoutDone;
  std::uint32_t setupChanged;
  std::int32_t docOriginX, docOriginY;
  std::int32_t centerOffsetX, centerOffsetY;
  std::uint32_t centerAcross, centerDown;
  std::uint32_t labelsPrintWord;
  ViewDragState drag;
  ViewBoxList positions;
  std::uint32_t hasStoredPositions;
  std::uint32_t settingsChanged;
  std::uint32_t ctrlDown;
  ViewBoxList placedItems;
  std::int16_t currentItem;
  RECT currentItemRect;
  // The last press on the view in logical units (a new free caption is placed there), and
  // whether there was one.
  POINT pressPoint;
  std::uint32_t hasPressPoint;
  std::uint32_t nextItemId;
  ViewItemsState items;
  char* textBuffer;
  std::size_t textBufferSize;
  std::uint32_t setupPending;
  std::uint32_t pendingJoinPages, pendingMultiPage;
  RECT pendingMargins;
  float pendingMarginInches[4];
  void* highlights;
  std::uint16_t highlightCount;
  std::uint32_t highlightWord;
  std::uint16_t statusCount;
  std::int32_t printWord;
  std::int32_t lastCommand;
  std::uint32_t busy;
  std::uint32_t embedded;
  // Set while the view lives inside a dialog's mini view: it then has no frame to report to
  // (its window, status bar, tool bar and caption stay the frame's view's).
  std::uint32_t hosted;
  std::uint32_t noPictureCopy;
  std::uint32_t bookItem;
  std::uint32_t book;
  std::uint32_t bookItemIndex;
  std::uint32_t bookShowTitle, bookShowFootnote;
  std::uint32_t bookLayout;
  ViewBookPrint bookPrint;
  std::uint32_t bookSkipBody;
  // Words only particular kinds use (the map view keeps its handler object in the last one);
  // the framework clears them with the head.
  std::uint32_t kindWords[3];
  void* kindObject;
};

// True when the record begins with a common head (size word and magic).
bool View_IsState(const ViewState* record);

// The set a view reads its items, their formats and its chart settings from. A book item's view
// reads its own style set, which the item's settings stand in for while it renders; its
// itemStyleSet names the book's settings then, which give only the book page's header and
// footer. Another view may name a set of its own in itemStyleSet (the Books window: its book's).
inline StyleSet View_ItemsSet(const ViewState* v) {
  return v->bookItem != 0 || v->itemStyleSet == 0 ? v->styleSet : v->itemStyleSet;
}

// ---- Point and rectangle values ----

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  Point() = default;
  Point(std::int32_t px, std::int32_t py) : x(px), y(py) {}
  void Set(std::int32_t px, std::int32_t py) {
    x = px;
    y = py;
  }
  bool IsZero() const { return x == 0 && y == 0; }
  bool operator==(const Point&) const = default;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  Rect() = default;
  Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  void Set(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  Point Size() const { return {Width(), Height()}; }
  bool operator==(const Rect&) const = default;
};

// Inches and centimetres, in single precision as the size pane and the margins show them.
float Unit_InchToCm(float inches);
float Unit_CmToInch(float centimetres);
