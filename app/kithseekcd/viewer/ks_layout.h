// Where the viewer's panes put their controls: the Search button, the bitmap tool buttons the
// current pane's entry template asks for, plain bitmap buttons, the entry field below a list, the
// image viewer, the pane title's rectangle and the rectangles of the labels beside the tool
// buttons. Every position comes from the look (ks_look.h); these operations only create windows
// and compute rectangles, the panes decide when.
//
// Rectangles are in the viewer window's coordinates and windows are its children unless said
// otherwise. A bitmap button is a "BMButton" named by its bitmap, 5 pixels wider and higher than
// the bitmap; a bitmap that cannot be loaded raises the bitmap pack's 425 and nothing is made. A
// window that cannot be created is answered as 0. Asking again for a button that exists leaves it
// where it is.
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Control ids.
constexpr int kKsFindOutButton = 1002;
constexpr int kKsOpenBookButton = 1003;
constexpr int kKsCopyButton = 1004;
constexpr int kKsEntryCopyButton = 1023;
constexpr int kKsEntryField = 1017;
constexpr int kKsEntryFieldLimit = 179;
constexpr unsigned kKsStringFindOutWords = 5013;

extern const char kKsBmpSearch[];
extern const char kKsBmpFindOut[];
extern const char kKsBmpOpenBook[];
extern const char kKsBmpCopy[];

HWND KsLayout_CreateSearchButton(KsViewRecord* record, int left, int top, int right, int bottom,
                                 int id);
// The Find-out (tag 6), Open-book (5), Copy (11) and entry Copy (24) buttons that the current
// pane's entry template has lines for, each on its row.
void KsLayout_CreateToolButtons(KsViewRecord* record);
// One button on the first, second or Copy row of the current pane's section, in the pane
// rectangle given.
HWND KsLayout_CreateToolButton(KsViewRecord* record, const char* bitmap, int left, int top,
                               int right, int bottom, int id);
HWND KsLayout_CreateToolButton2(KsViewRecord* record, const char* bitmap, int left, int top,
                                int right, int bottom, int id);
HWND KsLayout_CreateCopyButton(KsViewRecord* record, const char* bitmap, int left, int top,
                               int right, int bottom, int id);
// A bitmap button filling the rectangle.
HWND KsLayout_CreateBitmapButton(KsViewRecord* record, int left, int top, int right, int bottom,
                                 const char* bitmap, int id);
// The entry field in the bar below the list whose rectangle is given: 179 characters at most.
HWND KsLayout_CreateEntryField(KsViewRecord* record, int left, int top, int right, int bottom,
                               int id);
// The image viewer inside the rectangle, or (popup) maximised over the owner's frame window.
HWND KsLayout_CreateImageViewer(KsViewRecord* record, int left, int top, int right, int bottom,
                                int id, int popup);
// The current pane's title rectangle for the font (two lines of it), also kept in `titleRect`.
void KsLayout_TitleRect(KsViewRecord* record, RECT* out, HFONT font);
// The label rectangles beside the Find-out button, the entry pane's Copy button and the
// Open-book (or, on the record pane, Copy) button; empty when the button does not exist.
void KsLayout_FindOutLabelRect(KsViewRecord* record, HDC dc, const char* text, RECT* out);
void KsLayout_CopyLabelRect(KsViewRecord* record, HDC dc, const char* text, RECT* out);
void KsLayout_EntryLabelRect(KsViewRecord* record, HDC dc, const char* text, RECT* out);
// Invalidate (with erasing) the label areas, so that a changed text is painted again.
void KsLayout_InvalidateEntryLabel(KsViewRecord* record);
void KsLayout_InvalidateFindOutLabel(KsViewRecord* record);

// A child's rectangle in its parent's coordinates; false (and an empty rectangle) when the parent
// has no child of the id.
bool KsLayout_ChildRect(HWND parent, int id, RECT* out);
// The width and height of a bitmap of the pack (425 when it is missing).
SIZE KsLayout_BitmapSize(const char* name);
