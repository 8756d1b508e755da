#include "app/views/boxes/placed_draw.h"

#include <algorithm>
#include <cstring>

#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/box_text_internal.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/view_page_geometry.h"
#include "app/views/window/view_coords.h"

namespace {

// Room kept in the view's text buffer for one object's caption.
constexpr std::size_t kObjectTextRoom = 40000;
// The picture line: drawn without enlarging, a placeholder of kind 1 when there is no picture.
constexpr std::uint16_t kObjectPictureDraw = 0x102;
constexpr unsigned kPictureMeasure = 7;  // grow, widen, one line
constexpr unsigned kPictureFixed = 0xC;  // one line, cut
constexpr unsigned kCaptionMeasure = 5;  // grow, one line at a time
constexpr unsigned kCaptionFixed = 0xC;
constexpr unsigned kCaptionFinal = 8;  // the caption is the last thing laid: cut rather than fail
constexpr std::uint16_t kPlaceholderPicture = 1;
constexpr int kCaptionLines = 200;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

std::uint16_t count_of(const ViewState* v) {
  return v->placedItems.entries != nullptr ? BoxPos_ReadHeader(v->placedItems).count : 0;
}

const BoxPosEntry& entry_of(const ViewState* v, std::uint16_t index) {
  return BoxPos_Entries(v->placedItems)[index];
}

// A tree's own objects (its title, its captions) keep their moves among the placed items with no
// attachment: the tree measures and draws those itself.
bool is_attachment(const ViewState* v, std::uint16_t index) { return entry_of(v, index).key != 0; }

bool shows_caption(FamilyFile* file, std::uint32_t attachment, bool picture) {
  return !picture || Attch_TestFlag(file, attachment, ATTCH_SHOW_CAPTION) != 0;
}

// One object composed into the shared line set: measured (its format grows to its lines and the
// entry records its size) or fixed at the measured size.
void compose(ViewState* v, DrawCtx* ctx, std::uint16_t index, BoxFormat* format, bool fixed) {
  FamilyFile* file = file_of(v);
  const BoxPosEntry e = entry_of(v, index);
  const std::uint32_t attachment = e.key;
  const bool picture = ChartObj_HasPicture(v, index) != 0;
  // The line set points into the view's text buffer: the caption is written there.
  char* room = ViewText_Reserve(v, kObjectTextRoom);
  room[0] = '\0';
  BoxLineSet* set = BoxText_GetWork();
  BoxText_Reset(ctx, set);
  ChartObject_InitStyle(v, format, picture);
  if (fixed) {
    format->width = e.dx2;
    format->height = e.dy2;
  } else {
    format->width = 0;
    format->height = 0;
  }
  BoxFmt_Init(format);
  const ViewItem* item = View_GetItem(v, picture ? kItemPictureCaption : kItemFreeText);
  if (picture) {
    SIZE natural{0, 0};
    const auto& hooks = BoxText_PictureHooks();
    if (hooks.get_extent != nullptr) hooks.get_extent(file, attachment, &natural);
    const SIZE box = PlacedObj_PictureBox(natural, e.check);
    // The contrast is kept in a byte, from -100 to 100: read unsigned, a darkened picture would
    // come out brightened past the limit.
    const auto contrast =
        static_cast<std::int8_t>(Attch_GetLong(file, attachment, ATTCH_CONTRAST) & 0xFF);
    ctx->brightness = PlacedObj_PictureBrightness(contrast);
    std::int32_t fitted_width = 0;
    std::int32_t fitted_height = 0;
    BoxText_AddPictureLine(ctx, format, set, file, attachment, box.cx, box.cy, kObjectPictureDraw,
                           fixed ? kPictureFixed : kPictureMeasure, &fitted_width, &fitted_height,
                           kPlaceholderPicture, 0);
  } else if (!fixed) {
    const float inches =
        Style_GetFloat(file, View_ItemsSet(v), 0, 0, StyleKey_Make(kViewItemTextObjectWidth, 0));
    format->width = View_UnitsFromInches(inches);
    format->height = 0;
    BoxFmt_Init(format);
  }
  std::size_t length = 0;
  if (shows_caption(file, attachment, picture)) {
    const char* caption =
        Fact_Text(file, attachment, 0, 0, 0, 0, ATTCH_CAPTION, Prefs_GetDateFormat(file), 1,
                  ATTCH_CAPTION, 0, 0, 0, 0, 0, 0, 0);
    length = caption != nullptr ? std::min(std::strlen(caption), kObjectTextRoom - 1) : 0;
    std::memcpy(room, caption, length);
    room[length] = '\0';
  }
  const TextRun run{room,
                    static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF)),
                    item->TextColor,
                    item->Align,
                    item->Font,
                    static_cast<std::uint16_t>(picture ? kItemPictureCaption : kItemFreeText)};
  BoxTextMeasure measured{};
  BoxText_LayoutMeasure(ctx, format, set, &run, &kBoxTextBreaks, 0, kCaptionLines,
                        (fixed ? kCaptionFixed : kCaptionMeasure) | kCaptionFinal, 0, &measured);
  if (fixed) return;
  BoxFmt_ShrinkToLines(format, set);
  PlacedObj_SetSize(v, index, format->width, format->height);
}

void draw_one(ViewState* v, DrawCtx* ctx, std::uint16_t index) {
  BoxFormat format{};
  compose(v, ctx, index, &format, true);
  const BoxPosEntry& e = entry_of(v, index);
  const POINT origin{e.dx1, e.dy1};
  Box_Draw(ctx, &format, origin);
  const int centre = v->ignoreEmpty != 0 && v->centerIfEmpty != 0 ? 1 : 0;
  BoxText_Draw(ctx, BoxText_GetWork(), &format, origin, centre, 1);
}

}  // namespace

int ChartObj_HasPicture(ViewState* v, std::uint16_t index) {
  FamilyFile* file = file_of(v);
  if (file == nullptr || index >= count_of(v) || !is_attachment(v, index)) return 0;
  return Attch_GetObj(file, entry_of(v, index).key, ATTCH_OBJ) != 0 ? 1 : 0;
}

void ChartObj_MeasureAll(ViewState* v, DrawCtx* ctx) {
  if (file_of(v) == nullptr) return;
  const std::int32_t brightness = ctx->brightness;
  for (std::uint16_t i = 0; i < count_of(v); ++i) {
    if (!is_attachment(v, i)) continue;
    BoxFormat format{};
    compose(v, ctx, i, &format, false);
  }
  ctx->brightness = brightness;
}

int ChartBox_ValidateSlots(ViewState* v, DrawCtx* ctx) {
  if (file_of(v) == nullptr) return 1;
  const std::int32_t brightness = ctx->brightness;
  for (std::uint16_t i = 0; i < count_of(v); ++i) {
    if (!is_attachment(v, i)) continue;
    const BoxPosEntry& e = entry_of(v, i);
    // An object not measured yet is measured and drawn wherever the paint is.
    const bool unmeasured = e.dx2 == 0 || e.dy2 == 0;
    if (unmeasured) {
      BoxFormat format{};
      compose(v, ctx, i, &format, false);
    }
    if (unmeasured || Rect_Intersects(PlacedObj_Rect(v, i), v->pageRect)) draw_one(v, ctx, i);
  }
  ctx->brightness = brightness;
  return 1;
}

int ChartObj_Bounds(ViewState* v, DrawCtx* ctx, RECT* out) {
  const std::uint16_t count = count_of(v);
  bool any = false;
  RECT all{};
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!is_attachment(v, i)) continue;
    if (!any && entry_of(v, i).dx2 == 0) ChartObj_MeasureAll(v, ctx);
    const RECT r = PlacedObj_Rect(v, i);
    if (!any) {
      all = r;
      any = true;
      continue;
    }
    all.left = std::min(all.left, r.left);
    all.top = std::min(all.top, r.top);
    all.right = std::max(all.right, r.right);
    all.bottom = std::max(all.bottom, r.bottom);
  }
  if (!any) return 0;
  *out = all;
  return 1;
}

void ChartBox_InvertCurrent(ViewState* v) {
  if (!View_HasCurrentBox(v) || v->hwnd == nullptr) return;
  ViewLocation where{};
  where.rect = v->currentItemRect;
  where.page = 1;
  View_InvertBox(v, &where);
}
