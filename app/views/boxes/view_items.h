// View items: the fields a tree, chart, report or label view shows for each record (name, dates,
// places, facts, pictures, numbers, blank rows, rules), each with its font, colour, alignment and
// options, loaded from the view's settings set; the seventeen built-in items that style the
// view's own text blocks (title, page number, book header and footer, map labels); the view's box
// settings; and the view's growable text buffer in which box texts are composed.
//
// Item storage. The list is not the view's own: one array of kViewItemSlots records is shared by
// every view (records 1..N hold the N items, N at most kViewItemsMax; record 0 is never filled),
// and two arrays of kViewBuiltinItems built-in records serve on-screen and off-screen views
// (book pages, publishing). A load overwrites the shared array, so a view loads its items again
// before it composes boxes whenever another view may have loaded since.
//
// Stored keys: item n (1..N) keeps its settings under sub-index n of the style items below
// (key = style item * 2048 + n); an absent value falls back to sub-index 0, the view's common
// value. Built-in records use their id as sub-index.
//
// Invariants:
//   (1) items.count <= kViewItemsMax and items 1..count have a non-zero FieldCode.
//   (2) Every LineCounts entry is at least 1 after a load; measuring only raises them.
//   (3) The text buffer, once made, only grows while the view lives; textBufferSize is its
//       capacity in bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/format_record.h"
#include "app/views/window/view_state.h"
#include "platform/win/gdi_types.h"

struct DrawCtx;

constexpr int kViewItemsMax = 100;
constexpr int kViewItemSlots = kViewItemsMax + 1;
constexpr int kViewBuiltinItems = 17;
// The style item that holds a custom item's own label (RPT_CUSTOMFLD), at sub-index n for item n.
constexpr std::uint32_t kViewItemCustomLabel = 116;
constexpr std::uint32_t kViewBuiltinFirst = 2031;
constexpr std::uint32_t kViewBuiltinLast = 2047;
// The built-in records the view framework's own blocks use.
constexpr std::uint32_t kItemFreeText = 2031;
constexpr std::uint32_t kItemPictureCaption = 2032;
constexpr std::uint32_t kItemPrintedDate = 2037;
constexpr std::uint32_t kItemBookFooter = 2039;
constexpr std::uint32_t kItemBookHeader = 2040;
constexpr std::uint32_t kItemMapHeading = 2043;
constexpr std::uint32_t kItemNumberBlock = 2044;
constexpr std::uint32_t kItemPageNumber = 2045;
constexpr std::uint32_t kItemTitle = 2046;
constexpr std::uint32_t kItemTitleCount = 2047;  // also the default record

// ViewItem::Flags.
enum ViewItemFlag : std::uint32_t {
  kItemWraps = 1u << 0,  // may wrap over as many lines as it needs while measuring
  kItemHideEmptyLabel = 1u << 1,
  kItemShowLabel = 1u << 2,
  kItemShortLabel = 1u << 3,
  kItemChartNumber = 1u << 4,   // names: prefix the chart number
  kItemRefNumber = 1u << 5,     // names: prefix the reference number
  kItemSourceLine = 1u << 6,    // non-dates: the fact's citation on a further line
  kItemPreferAka = 1u << 7,     // names: prefer the also-known-as name
  kItemFormatRecord = 1u << 8,  // names in the labels view: the format record in Data
  kItemNameStyle2 = 1u << 9,
  kItemNameStyle1 = 1u << 10,  // on the line carrying the style mark
  kItemEachValue = 1u << 11,   // one output per value of the fact
};

// The date option word (Format of a date item).
enum DateItemOption : std::uint32_t {
  kDateItemDate = 0x01,
  kDateItemDatePlace = 0x02,
  kDateItemTwoLines = 0x04,  // date on line 0, place on line 1
  kDateItemPlace = 0x10,
  kDateItemLifeSpan = 0x20,
  kDateItemSource = 0x40,
  kDateItemLabel = 0x80,
  kDateItemShortLabel = 0x100,
  kDateItemPlaceLabel = 0x200,
};

// Column of a picture item.
enum ViewItemColumn : std::uint16_t { kItemInText = 0, kItemLeftColumn = 1, kItemRightColumn = 2 };

// What a picture item (IND_PHOTO_OBJ, MRG_PHOTO_OBJ, FGS_FGS_PAGE) keeps in Data.
struct ViewItemPicture {
  std::int32_t PictureSize;      // side of the square the picture is fitted into
  std::int32_t PictureMaxWidth;  // largest fitted picture met while measuring
  std::int32_t PictureMaxHeight;
  std::uint32_t PictureFlags;  // bit 0 a caption line, bit 1 a date line
  std::uint32_t
      PictureChoice;  // 0 the view's preferred, 1 attachment 5, 2 attachment 6, 3 category
  std::uint32_t PictureFallback;  // 0 nothing, 1 an empty frame, 2-5 the empty-object picture
  std::uint32_t PictureObjType;   // 1 any
  char PictureCategory[80];
};
constexpr std::uint32_t kPictureCaptionLine = 0x1;
constexpr std::uint32_t kPictureDateLine = 0x2;

struct ViewItem {
  std::uint32_t FieldCode;  // 0: empty record; a built-in record: its id
  std::uint16_t LineCounts[4];
  // Output lines the item had in the measuring pass (at most; 0 after a load): the line-count
  // pass pads a record with fewer to it.
  std::uint16_t OutputLines;
  COLORREF TextColor;
  std::uint32_t Align;  // 0 left, 1 centred, 2 right
  std::uint16_t Font;
  std::uint16_t Format;  // names: name format; dates: the date option word
  std::uint16_t Column;
  std::uint32_t Flags;
  std::uint16_t Format2;
  // Data, by field code (a union in spirit; kept apart so that each has its own type).
  std::uint32_t Value;      // names and RPT_STANDARDNUM: numbering system
  char Label[81];           // RPT_CUSTOMFLD
  ViewItemPicture Picture;  // picture items
  FmtRecord Record;         // names in the labels view, with kItemFormatRecord
};

// ---- Lookups ----

// Ids 0..N address the shared array; 2031..2047 their built-in record; any other id the
// record of 2047. Never fails.
ViewItem* View_GetItem(ViewState* view, std::uint32_t id);
// The point size of an item's font when an override may be in force.
int View_ItemFontSize(std::uint32_t id, int current_size, int override_size);
// 1 when an item shows an address part.
int View_HasSpecialItem(ViewState* view);
// 1 when an item of 1..N sits in a side column.
int View_HasAnyItemOption(ViewState* view);
// The largest picture sizes of the picture items go back to 0.
void View_ResetItemLayout(ViewState* view);
// True for the three picture field codes.
bool View_IsPictureItem(std::uint32_t code);

// ---- Loading ----

// Makes the fonts of records 0..N and of the built-in records (override: a point size or 0).
void View_LoadItemFonts(ViewState* view, int override_size);
// Loads the item list, the built-in records and the box settings, then the page allowances.
// wrap: items whose style item 9 is set may wrap while measuring.
void View_LoadItems(ViewState* view, int wrap);
// An item list given in code, not in the settings (test and sample kinds): the codes become
// items 1..count with the settings' common font, colour and alignment.
void View_UseItemList(ViewState* view, const std::uint32_t* codes, int count);

// The page-top and page-bottom blocks' heights come from the chart text blocks
// (ChartPage_MeasureBlock, text_block.h); a test may put another measure in its place. Returns
// the block's height for the page width; top is 1 for the title block and 0 for the page-bottom
// block.
using ViewPageBlockMeasure = std::int32_t (*)(ViewState* view, int top, std::int32_t width);
ViewPageBlockMeasure View_SetPageBlockMeasure(ViewPageBlockMeasure measure);

// ---- Removing items ----

// Inside an undoable step: removes the entries of sub-index N in the scope, moving the later
// ones down, and lowers N. 1 when an item was removed, 0 when N is not above keep.
int View_DeleteItem(ViewState* view, std::uint32_t scope_kind, std::uint32_t scope_id, int keep);
// Inside an undoable step: lowers *counter and stores it under style item 14. 1 when lowered.
int View_DeleteItemSetting(ViewState* view, std::uint16_t* counter, int keep);

// ---- Text buffer ----

// The view's text buffer, holding at least size bytes (new bytes are zero). Raises 406 or 407
// when memory is short.
char* ViewText_Reserve(ViewState* view, std::size_t size);
std::size_t ViewText_Capacity(const ViewState* view);
void ViewText_Free(ViewState* view);
