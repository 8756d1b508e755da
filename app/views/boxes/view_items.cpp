/*
 * Loads the field items and built-in items of a chart or report view from the file's style
 * settings into tables of the module, and lets the drawing code look them up by id. View_LoadItems
 * reads the codes first, then each item's settings, the box settings, the built-ins, the fonts and
 * last the page blocks, since each step uses what the earlier ones set. View_UseItemList takes its
 * codes from the caller but reads settings the same way. The item table is shared by all views, so
 * loading one view replaces the items of the one before. The remaining functions shorten the
 * stored lists and manage the view's text buffer.
 */
#include "app/views/boxes/view_items.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_messages.h"
#include "wrapper/memory.h"
#include "wrapper/window_wrappers.h"

namespace {

// Style items of an item's settings (sub-index: the item's position or built-in id).
constexpr std::uint32_t kSiFieldCode = 0;
constexpr std::uint32_t kSiNameFormat = 2;
constexpr std::uint32_t kSiDateOptions = 3;
constexpr std::uint32_t kSiPreferAka = 4;
constexpr std::uint32_t kSiFont = 5;
constexpr std::uint32_t kSiColor = 6;
constexpr std::uint32_t kSiSourceLine = 7;
constexpr std::uint32_t kSiWraps = 9;
constexpr std::uint32_t kSiItemCounter = 14;
constexpr std::uint32_t kSiAlign = 23;
constexpr std::uint32_t kSiKeepEmptyLabel = 24;
constexpr std::uint32_t kSiNumbering = 26;
constexpr std::uint32_t kSiShortLabel = 57;
constexpr std::uint32_t kSiShowLabel = 58;
constexpr std::uint32_t kSiRefNumber = 62;
constexpr std::uint32_t kSiChartNumber = 63;
constexpr std::uint32_t kSiNameStyle2 = 66;
constexpr std::uint32_t kSiPictureChoice = 118;
constexpr std::uint32_t kSiPictureCaption = 119;
constexpr std::uint32_t kSiPictureDate = 120;
constexpr std::uint32_t kSiPictureCategory = 121;
constexpr std::uint32_t kSiPictureObjType = 122;
constexpr std::uint32_t kSiPictureFallback = 123;
constexpr std::uint32_t kSiFormatRecord = 138;
constexpr std::uint32_t kSiColumn = 152;
constexpr std::uint32_t kSiNameStyle1 = 153;
constexpr std::uint32_t kSiFormat2 = 210;
constexpr std::uint32_t kSiEachValue = 235;
// View settings (sub-index 0).
constexpr std::uint32_t kSiLineThickness = 12;
constexpr std::uint32_t kSiCommonFill = 10;
constexpr std::uint32_t kSiTitleBorderStyle = 11;
constexpr std::uint32_t kSiShowPageNumber = 19;
constexpr std::uint32_t kSiCommonShadow = 22;
constexpr std::uint32_t kSiTitleOutlined = 28;
constexpr std::uint32_t kSiMaxBoxWidth = 31;
constexpr std::uint32_t kSiCommonStyle = 32;
constexpr std::uint32_t kSiCommonLine = 33;
constexpr std::uint32_t kSiChartBorderColor = 34;
constexpr std::uint32_t kSiBackground = 35;
constexpr std::uint32_t kSiFirstPage = 72;
constexpr std::uint32_t kSiShowPrintedDate = 84;
constexpr std::uint32_t kSiPictureSize = 124;
constexpr std::uint32_t kSiColorCodedCaptions = 232;
// One row per sex; read_box_settings walks the rows in this order and puts the four values of a
// row, in column order, into the same entry of bySex.
constexpr std::uint32_t kSiSexStyles[3][4] = {
    {222, 223, 224, 238}, {225, 226, 227, 239}, {228, 229, 230, 240}};

// The column report's settings set, where items whose user fact lost its label are dropped.
constexpr std::uint16_t kColumnReportSet = 8;
// The labels-and-cards view, whose name items may carry a format record.
constexpr std::uint16_t kLabelsKind = 10;
constexpr std::uint16_t kColumnReportKind = 9;
// The view offers the picture-size command (312) in its fourth command word.
constexpr std::uint32_t kCmdPictureSize = 0x4;
// Lengths in this file are counted in 2400ths of an inch, so a stored size of 1.5 inches becomes
// 3600, and the gaps of 480 and 240 below are 0.2 and 0.1 inch.
constexpr std::int32_t kInch = 2400;
constexpr std::int32_t kTopBlockGap = 480;
constexpr std::int32_t kBottomBlockGap = 240;
constexpr int kDefaultPoints = 10;

// Slots 1 to items.count hold the list in use. Slot 0 is no list item, but it gets a font of its
// own in View_LoadItemFonts and is what View_GetItem returns for id 0.
ViewItem g_items[kViewItemSlots];
// The stored position each loaded item reads its settings under: its own number, except after a
// lost fact that a read-only file kept in its list.
std::uint32_t g_item_subs[kViewItemSlots];
// Two sets of built-ins, the second for offscreen views, so that loading an offscreen view leaves
// the on-screen set as it was. The field items above have no such second table.
ViewItem g_builtins[2][kViewBuiltinItems];
// Called with 1 for the top block and 0 for the bottom one. While it is null, measure_page_blocks
// leaves both heights and allowances at 0.
ViewPageBlockMeasure g_block_measure = ChartPage_MeasureBlock;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }
StyleSet items_set(const ViewState* v) { return View_ItemsSet(v); }

// A book page's footer and header lines (2039, 2040) are the book's: their colour, alignment and
// font come from the book's settings, which the page's view names while it renders the item.
bool book_line(const ViewState* v, std::uint32_t id) {
  return (id == kItemBookFooter || id == kItemBookHeader) && v->bookItem != 0 &&
         v->itemStyleSet != 0;
}
StyleSet builtin_set(const ViewState* v, std::uint32_t id) {
  return book_line(v, id) ? v->itemStyleSet : items_set(v);
}

// Without a file every setting reads as 0, so callers must treat 0 as the plain default.
std::uint32_t get_in(ViewState* v, StyleSet set, std::uint32_t item, std::uint32_t sub) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  return Style_GetValue(file, set, 0, 0, StyleKey_Make(item, sub));
}
std::uint32_t get(ViewState* v, std::uint32_t item, std::uint32_t sub) {
  return get_in(v, items_set(v), item, sub);
}
float get_float(ViewState* v, std::uint32_t item) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0.0f;
  return Style_GetFloat(file, items_set(v), 0, 0, StyleKey_Make(item, 0));
}

// Stored alignment: 0 left, 1 right, 2 centred.
std::uint32_t stored_align(std::uint32_t stored) { return stored == 2 ? 1 : stored == 1 ? 2 : 0; }

// Goes by the field's value type instead of a list of codes, so each field holding a personal name
// gets the name settings in read_item.
bool is_name_item(FamilyFile* file, std::uint32_t code) {
  return Field_GetValueType(file, code) == kValuePersonalName;
}

// A user fact whose label the file no longer defines.
bool lost_user_fact(FamilyFile* file, std::uint32_t code) {
  // Codes up to FIELDCODE_LAST are built in and can't be lost; only codes above it are looked up
  // among the file's own facts.
  return code > FIELDCODE_LAST && !Fact_CustomIsDefined(file, static_cast<FIELDCODE>(code));
}

// Writing the settings back is the user's own file's business: never a read-only file or a
// tree shown from a data CD.
bool may_write(const ViewState* v) {
  FamilyFile* file = file_of(v);
  return file != nullptr && !DB_IsReadOnly(file) &&
         !(v->owner != nullptr && v->owner->cd_tree_mode);
}

// The caller must have cleared the slot and set its FieldCode and its entry in g_item_subs,
// because only the members that suit the field's type are written here. Settings are read under
// the stored position n, which can differ from the slot.
void read_item(ViewState* v, std::uint32_t slot, int wrap) {
  FamilyFile* file = file_of(v);
  ViewItem& it = g_items[slot];
  const std::uint32_t n = g_item_subs[slot];
  const std::uint32_t code = it.FieldCode;
  it.TextColor = get(v, kSiColor, n);
  it.Align = stored_align(get(v, kSiAlign, n));
  it.Column = static_cast<std::uint16_t>(get(v, kSiColumn, n));
  std::uint32_t flags = 0;
  // Date fields keep their label choices as bits in the date options word, so the separate label
  // settings are not read for them. The short-label bit alone also turns the label on.
  if (Field_GetValueType(file, code) == kValueDate) {
    const std::uint32_t w = get(v, kSiDateOptions, n);
    it.Format = static_cast<std::uint16_t>(w);
    if (w & (kDateItemLabel | kDateItemShortLabel)) flags |= kItemShowLabel;
    if (w & kDateItemShortLabel) flags |= kItemShortLabel;
  } else {
    if (get(v, kSiShowLabel, n) != 0) flags |= kItemShowLabel;
    if (get(v, kSiShortLabel, n) == 1) flags |= kItemShortLabel;
    if (get(v, kSiSourceLine, n) != 0) flags |= kItemSourceLine;
  }
  // An empty value keeps its label only if the label is shown and the keep setting is on; in the
  // other cases the hide flag is set, also for items without a label.
  if (!((flags & kItemShowLabel) && get(v, kSiKeepEmptyLabel, n) != 0)) {
    flags |= kItemHideEmptyLabel;
  }
  if (is_name_item(file, code)) {
    it.Format = static_cast<std::uint16_t>(get(v, kSiNameFormat, n));
    it.Value = get(v, kSiNumbering, n);
    it.Format2 = static_cast<std::uint16_t>(get(v, kSiFormat2, n));
    if (get(v, kSiChartNumber, n) != 0) flags |= kItemChartNumber;
    if (get(v, kSiRefNumber, n) != 0) flags |= kItemRefNumber;
    if (get(v, kSiPreferAka, n) != 0) flags |= kItemPreferAka;
    if (get(v, kSiNameStyle2, n) != 0) flags |= kItemNameStyle2;
    if (get(v, kSiNameStyle1, n) != 0) flags |= kItemNameStyle1;
    // Only this view kind loads the format record, and the flag tells users of the item that
    // Record has been filled.
    if (v->kind == kLabelsKind) {
      flags |= kItemFormatRecord;
      Style_GetFormatRecord(file, items_set(v), 0, 0, StyleKey_Make(kSiFormatRecord, n),
                            &it.Record);
    }
  } else if (code == RPT_STANDARDNUM) {
    it.Value = get(v, kSiNumbering, n);
  } else if (code == RPT_CUSTOMFLD) {
    Style_GetString(file, items_set(v), 0, 0, StyleKey_Make(kViewItemCustomLabel, n), it.Label,
                    sizeof it.Label);
  } else if (View_IsPictureItem(code)) {
    ViewItemPicture& p = it.Picture;
    p.PictureChoice = get(v, kSiPictureChoice, n) & 0xFFFF;
    p.PictureFlags = (get(v, kSiPictureCaption, n) != 0 ? kPictureCaptionLine : 0) |
                     (get(v, kSiPictureDate, n) != 0 ? kPictureDateLine : 0);
    Style_GetString(file, items_set(v), 0, 0, StyleKey_Make(kSiPictureCategory, n),
                    p.PictureCategory, sizeof p.PictureCategory);
    p.PictureObjType = get(v, kSiPictureObjType, n) & 0xFFFF;
    p.PictureFallback = get(v, kSiPictureFallback, n) & 0xFFFF;
    p.PictureMaxWidth = p.PictureMaxHeight = 0;
    // The stored size counts only in views that offer the picture-size command; there 1.5 gives
    // 3600. Other views get one inch, whatever the setting holds.
    p.PictureSize = (v->cmdFlags[3] & kCmdPictureSize) != 0
                        ? static_cast<std::int32_t>(get_float(v, kSiPictureSize) * kInch)
                        : kInch;
  }
  if (get(v, kSiEachValue, n) != 0) flags |= kItemEachValue;
  // A caller passing wrap 0 switches wrapping off for the whole list, even for items whose own
  // setting asks for it.
  if (wrap != 0 && get(v, kSiWraps, n) != 0) flags |= kItemWraps;
  it.Flags = flags;
}

void read_box_settings(ViewState* v) {
  ViewItemsState& s = v->items;
  // The stored value counts from 0 in steps of a hundredth of an inch: 0 gives 24 units, 2 gives
  // 72, so a line never gets zero thickness from a stored 0.
  s.lineThickness = static_cast<std::int32_t>(get(v, kSiLineThickness, 0) + 1) * 24;
  s.commonStyle = get(v, kSiCommonStyle, 0);
  // The one style number is split into a border and a shadow: style 4 sets both (2 and 4), style 2
  // only the border, style 5 only the shadow (3), and other styles leave both at 0.
  s.borderKind = s.commonStyle == 2 || s.commonStyle == 4 ? 2 : 0;
  s.shadowKind = s.commonStyle == 5 ? 3 : s.commonStyle == 4 ? 4 : 0;
  s.common = {get(v, kSiCommonFill, 0), get(v, kSiCommonShadow, 0), get(v, kSiCommonLine, 0),
              s.commonStyle};
  s.titleOutlined = get(v, kSiTitleOutlined, 0);
  s.chartBorderColor = get(v, kSiChartBorderColor, 0);
  s.titleBorderStyle = get(v, kSiTitleBorderStyle, 0);
  s.backgroundColor = get(v, kSiBackground, 0);
  s.colorCodedCaptions = get(v, kSiColorCodedCaptions, 0);
  for (int sex = 0; sex < 3; ++sex) {
    const auto& k = kSiSexStyles[sex];
    s.bySex[sex] = {get(v, k[0], 0), get(v, k[1], 0), get(v, k[2], 0), get(v, k[3], 0)};
  }
  s.showPageNumber = get(v, kSiShowPageNumber, 0);
  s.showPrintedDate = get(v, kSiShowPrintedDate, 0);
  // A book page's header and footer fields are the book's: the page's header and footer lines
  // ask the books for their texts while they are drawn (ChartPage_DrawTopBlock and
  // ChartPage_DrawSecondBlock), and the body moves down by the header line it got.
}

// Needs the fonts and box settings loaded before it, as the block heights depend on the text's
// font and on which page-bottom parts are shown.
void measure_page_blocks(ViewState* v) {
  ViewItemsState& s = v->items;
  s.topBlockHeight = s.bottomBlockHeight = 0;
  s.topAllowance = s.bottomAllowance = 0;
  s.usableHeight = static_cast<std::int32_t>(v->bodyHeight);
  const auto width = static_cast<std::int32_t>(v->bodyWidth);
  if (v->showTitle != 0 && g_block_measure != nullptr) {
    s.topBlockHeight = g_block_measure(v, 1, width);
    s.topAllowance = s.topBlockHeight + kTopBlockGap;
    // The title is taken off the body only if it fits: a height of 24000 with a block of 1000
    // leaves 24000 - 1480 = 22520. When the result would be negative, the full height stays,
    // though topAllowance keeps its value.
    if (s.usableHeight - s.topAllowance >= 0) s.usableHeight -= s.topAllowance;
  }
  // Pages rendered for a book skip this block, since their footer comes from the book. The bottom
  // allowance is only recorded here and not subtracted from usableHeight.
  if (v->bookItem == 0 && s.showPageNumber + s.showPrintedDate != 0 && g_block_measure != nullptr) {
    s.bottomBlockHeight = g_block_measure(v, 0, width);
    s.bottomAllowance = s.bottomBlockHeight + kBottomBlockGap;
  }
}

ViewItem* builtins_of(ViewState* v) { return g_builtins[v->offscreen != 0 ? 1 : 0]; }

void load_builtins(ViewState* v) {
  ViewItem* b = builtins_of(v);
  for (int i = 0; i < kViewBuiltinItems; ++i) {
    const std::uint32_t id = kViewBuiltinFirst + static_cast<std::uint32_t>(i);
    // The font number is carried over the reset because this function doesn't load fonts;
    // View_LoadItemFonts, which both callers run right after, replaces it.
    const std::uint16_t font = b[i].Font;
    b[i] = ViewItem{};
    b[i].FieldCode = id;
    b[i].Font = font;
    std::fill(std::begin(b[i].LineCounts), std::end(b[i].LineCounts), std::uint16_t{1});
    const StyleSet set = builtin_set(v, id);
    b[i].TextColor = get_in(v, set, kSiColor, id);
    // The book's lines stand centred unless its settings align them to the right or centre: the
    // book defaults keep no alignment for them, which reads as 0 (a left-aligned line would stand
    // at the paper's edge on the trees' pages, which reach it).
    const std::uint32_t align = get_in(v, set, kSiAlign, id);
    b[i].Align = book_line(v, id) && align == 0 ? kAlignCentre : stored_align(align);
  }
}

// Rounds as the platform's multiply-divide: half away from zero.
std::int32_t points_to_height(int points) {
  // Turns points into layout units, 72 points to the inch: 11 points give 26400, plus 36 is 26436,
  // divided by 72 is 367. The result is negative because a negative LOGFONT height means character
  // height, not cell height.
  const std::int64_t product = std::int64_t{points} * kInch;
  return -static_cast<std::int32_t>((product + (product >= 0 ? 36 : -36)) / 72);
}

std::uint16_t load_font(ViewState* v, StyleSet set, std::uint32_t sub, std::uint32_t id,
                        int override_size) {
  // The defaults are filled in before the stored font is read, so a view without a file still gets
  // Arial at 10 points. Up to the conversion below, lfHeight holds points, not layout units.
  LOGFONT lf{};
  lf.lfHeight = kDefaultPoints;
  lf.lfWeight = 400;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  if (FamilyFile* file = file_of(v)) {
    Style_GetFont(file, set, 0, 0, StyleKey_Make(kSiFont, sub), &lf);
  }
  // The sign of the stored height is dropped and 0 is replaced by the default size, so the later
  // conversion starts from a positive number unless an override changes it.
  int points = std::abs(static_cast<int>(lf.lfHeight));
  if (points == 0) points = kDefaultPoints;
  points = View_ItemFontSize(id, points, override_size);
  lf.lfHeight = points_to_height(points);
  return static_cast<std::uint16_t>(Font_Register(&lf));
}

}  // namespace

// ---- Lookups ----

bool View_IsPictureItem(std::uint32_t code) {
  return code == IND_PHOTO_OBJ || code == MRG_PHOTO_OBJ || code == FGS_FGS_PAGE;
}

// List ids come first, then the built-in range. An id in neither, such as a position past the end
// of the list, gets the kItemTitleCount built-in, so the result is never null.
ViewItem* View_GetItem(ViewState* view, std::uint32_t id) {
  if (id <= view->items.count) return &g_items[id];
  // Before the view's items have been loaded its builtins pointer may be null; the set is then
  // chosen by whether the view is offscreen.
  ViewItem* b = view->items.builtins != nullptr ? view->items.builtins : builtins_of(view);
  if (id >= kViewBuiltinFirst && id <= kViewBuiltinLast) return &b[id - kViewBuiltinFirst];
  return &b[kItemTitleCount - kViewBuiltinFirst];
}

int View_ItemFontSize(std::uint32_t id, int current_size, int override_size) {
  if (override_size == 0) return current_size;
  // The override replaces the item's own size, but the title stays three points larger: an
  // override of 8 gives 8 for other items and 11 for kItemTitleCount.
  return override_size + (id == kItemTitleCount ? 3 : 0);
}

// Returns 1 as soon as the list holds a part of an address, such as a street, city or country.
int View_HasSpecialItem(ViewState* view) {
  for (std::uint32_t n = 1; n <= view->items.count; ++n) {
    switch (g_items[n].FieldCode) {
      case IND_STREET_1:
      case IND_STREET_2:
      case IND_CITY:
      case IND_STATE:
      case IND_ZIP:
      case IND_COUNTRY:
      case IND_ZIPCITY:
      case IND_CITYSTZIP:
        return 1;
      default:
        break;
    }
  }
  return 0;
}

// The only option looked at is Column; other settings of an item don't affect the answer.
int View_HasAnyItemOption(ViewState* view) {
  for (std::uint32_t n = 1; n <= view->items.count; ++n) {
    if (g_items[n].Column != 0) return 1;
  }
  return 0;
}

// Clears only the measured limits of picture items, so they can be worked out again without
// reading the settings a second time.
void View_ResetItemLayout(ViewState* view) {
  for (std::uint32_t n = 1; n <= view->items.count; ++n) {
    if (!View_IsPictureItem(g_items[n].FieldCode)) continue;
    g_items[n].Picture.PictureMaxWidth = 0;
    g_items[n].Picture.PictureMaxHeight = 0;
  }
}

// ---- Loading ----

void View_LoadItemFonts(ViewState* view, int override_size) {
  // Registered fonts are dropped before the new ones are added, except for offscreen views and the
  // column report, whose loading must leave the fonts already in use in place.
  if (view->offscreen == 0 && view->kind != kColumnReportKind) Font_ReleaseAll();
  view->items.fontSizeOverride = override_size;
  g_item_subs[0] = 0;
  // Starts at slot 0, whose font is read under sub-index 0, and uses the stored positions of
  // g_item_subs, so an item after a skipped fact still gets its own font.
  for (std::uint32_t n = 0; n <= view->items.count; ++n) {
    g_items[n].Font = load_font(view, items_set(view), g_item_subs[n], n, override_size);
  }
  ViewItem* b = builtins_of(view);
  for (int i = 0; i < kViewBuiltinItems; ++i) {
    const std::uint32_t id = kViewBuiltinFirst + static_cast<std::uint32_t>(i);
    b[i].Font = load_font(view, builtin_set(view, id), id, id, override_size);
  }
  // Sent last, when the list items and the built-ins all hold their new font numbers, so the
  // window can use them while handling the message.
  if (view->hwnd != nullptr) Window_SendMessage(view->hwnd, kMsgViewFontsChanged, 0, 0);
}

void View_LoadItems(ViewState* view, int wrap) {
  FamilyFile* file = file_of(view);
  for (ViewItem& it : g_items) {
    std::fill(std::begin(it.LineCounts), std::end(it.LineCounts), std::uint16_t{1});
    it.OutputLines = 0;
  }
  std::uint16_t count = 0;
  view->items.firstItem = 0;
  if (file != nullptr) {
    const bool column_report = view->styleSetIndex == kColumnReportSet;
    // Sub-indexes beyond the positional range belong to the built-in records.
    for (std::uint32_t sub = 1; sub <= kStyleLastPositional && count < kViewItemsMax;) {
      const std::uint32_t code = get(view, kSiFieldCode, sub);
      if (code == 0) break;
      if (column_report && lost_user_fact(file, code)) {
        // The fact was deleted: the item goes from the stored list with every setting of its
        // position, the later items moving down with theirs. A file the user may not change
        // keeps its list; the item is only left out here.
        if (may_write(view)) {
          Style_DeleteIndex(file, items_set(view), 0, 0, sub);
          // The position is not advanced, because the later items have moved down and the next one
          // now stands at the same sub-index.
          continue;
        }
        // Here only the stored position moves on. With a lost fact at position 2 of 3, the item
        // from position 3 lands in slot 2 and g_item_subs[2] is 3.
        ++sub;
        continue;
      }
      ++count;
      g_items[count] = ViewItem{};
      g_items[count].FieldCode = code;
      g_item_subs[count] = sub;
      // A name item takes firstItem whatever came before it, and with several names the last one
      // wins. Without a name it is the first item that isn't RPT_LINE, or 0 if there is none.
      if (code == IND_NAME) {
        view->items.firstItem = count;
      } else if (view->items.firstItem == 0 && code != RPT_LINE) {
        view->items.firstItem = count;
      }
      ++sub;
    }
  }
  view->items.count = count;
  view->items.items = g_items;
  view->items.builtins = builtins_of(view);
  view->items.maxBoxWidth = static_cast<std::int32_t>(get_float(view, kSiMaxBoxWidth) * kInch);
  // A second pass, run once the list is final, so that no setting is read under a position that a
  // later deletion would shift.
  for (std::uint32_t n = 1; n <= count; ++n) {
    std::fill(std::begin(g_items[n].LineCounts), std::end(g_items[n].LineCounts), std::uint16_t{1});
    read_item(view, n, wrap);
  }
  read_box_settings(view);
  const std::uint32_t first_page = get(view, kSiFirstPage, 0);
  // A stored 0 counts as not set, and numbering then starts at 1.
  view->items.firstPageNumber = first_page != 0 ? first_page : 1;
  load_builtins(view);
  View_LoadItemFonts(view, 0);
  measure_page_blocks(view);
}

// Puts a caller's list in place of the stored one. Item n still reads its settings under position
// n, with wrapping off. Box settings, page blocks and the maximum box width are left as they were,
// and the current font size override is applied again. Counts outside 0 to kViewItemsMax are
// clamped.
void View_UseItemList(ViewState* view, const std::uint32_t* codes, int count) {
  count = std::clamp(count, 0, kViewItemsMax);
  view->items.count = static_cast<std::uint16_t>(count);
  view->items.items = g_items;
  view->items.builtins = builtins_of(view);
  view->items.firstItem = 0;
  for (int n = 1; n <= count; ++n) {
    g_items[n] = ViewItem{};
    g_items[n].FieldCode = codes[n - 1];
    g_item_subs[n] = static_cast<std::uint32_t>(n);
    std::fill(std::begin(g_items[n].LineCounts), std::end(g_items[n].LineCounts), std::uint16_t{1});
    read_item(view, static_cast<std::uint32_t>(n), 0);
    if (codes[n - 1] == IND_NAME) {
      view->items.firstItem = static_cast<std::uint16_t>(n);
    } else if (view->items.firstItem == 0 && codes[n - 1] != RPT_LINE) {
      view->items.firstItem = static_cast<std::uint16_t>(n);
    }
  }
  load_builtins(view);
  View_LoadItemFonts(view, view->items.fontSizeOverride);
}

// Returns the previous function so that a caller can put it back afterwards. The new one takes
// effect at the next View_LoadItems; blocks already measured keep their heights.
ViewPageBlockMeasure View_SetPageBlockMeasure(ViewPageBlockMeasure measure) {
  const ViewPageBlockMeasure before = g_block_measure;
  g_block_measure = measure;
  return before;
}

// ---- Removing items ----

namespace {
void begin_step(FamilyFile* file) {
  // A file in mode 1 gets no new undo step here.
  if (DB_GetMode(file) != 1) Undo_Begin(file, 0);
}
}  // namespace

// Removes the last item of the stored list with its settings, but never goes below `keep` items.
// Returns 0 when nothing was changed. The view's count drops with the stored list, while fonts and
// page blocks are not reloaded.
int View_DeleteItem(ViewState* view, std::uint32_t scope_kind, std::uint32_t scope_id, int keep) {
  FamilyFile* file = file_of(view);
  if (file == nullptr || view->items.count <= keep) return 0;
  begin_step(file);
  Style_DeleteIndex(file, items_set(view), scope_kind, scope_id, view->items.count);
  --view->items.count;
  return 1;
}

// Lowers the caller's counter and stores the new value, with `keep` as the lower limit. The
// begin_step call comes before the change so that the undo step covers it.
int View_DeleteItemSetting(ViewState* view, std::uint16_t* counter, int keep) {
  FamilyFile* file = file_of(view);
  if (file == nullptr || counter == nullptr || *counter <= keep) return 0;
  begin_step(file);
  --*counter;
  Style_SetValue(file, items_set(view), 0, 0, StyleKey_Make(kSiItemCounter, 0), *counter, 0);
  return 1;
}

// ---- Text buffer ----

char* ViewText_Reserve(ViewState* view, std::size_t size) {
  // The buffer only grows: a request that fits returns the present block. Growing may move it, so
  // pointers from an earlier call must not be used after a larger request.
  if (view->textBuffer == nullptr) {
    view->textBuffer = static_cast<char*>(Huge_Alloc(size, 406));
    view->textBufferSize = size;
  } else if (view->textBufferSize < size) {
    view->textBuffer = static_cast<char*>(Huge_ReAlloc(view->textBuffer, size, 407));
    view->textBufferSize = size;
  }
  return view->textBuffer;
}

std::size_t ViewText_Capacity(const ViewState* view) {
  return view->textBuffer != nullptr ? view->textBufferSize : 0;
}

void ViewText_Free(ViewState* view) {
  // Size and pointer are both reset, so the next ViewText_Reserve allocates afresh instead of
  // growing a freed block.
  view->textBufferSize = 0;
  void* block = view->textBuffer;
  Huge_Free(&block);
  view->textBuffer = nullptr;
}
