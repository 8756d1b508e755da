/*
 * Turns a view's box settings into BoxFormat records that are ready to draw with. Record boxes and
 * placed objects go through styled_box, titles, footnotes and captions through text_block, and the
 * remaining styles fill the format themselves. The view's kind decides the colours, since
 * View_BoxStyleFor hands out per-sex settings in chart kinds and the common ones elsewhere.
 * ChartBox_ColorByGeneration stands apart: it recolours a format that another call has already
 * styled, so it must run second.
 */
#include "app/views/boxes/box_styles.h"

#include <algorithm>

#include "app/names/style_access.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"

namespace {

// Adding a kind here switches its record boxes, its text and page blocks and its placed objects
// away from the common colours together.
constexpr std::uint16_t kChartKinds[] = {3, 4, 61, 47, 48, 49, 51, 53, 54, 55};
// Style items of objects placed on trees: box style, fill, shadow, line.
constexpr std::uint32_t kSiPictureObject[4] = {299, 300, 301, 302};
// Same order as the picture items, because ChartObject_InitStyle indexes either array with the
// same positions.
constexpr std::uint32_t kSiOtherObject[4] = {303, 304, 305, 306};
constexpr unsigned kSexOther = 2;  // index of the "other" settings

// Color_ByIndex selects by position, so reordering recolours existing trees. Too few entries would
// leave black ones at the end.
constexpr COLORREF kPalette[kPaletteSize] = {
    RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(144, 48, 0),    RGB(0, 255, 255),
    RGB(255, 200, 0),   RGB(144, 151, 144), RGB(0, 255, 0),     RGB(48, 48, 144),
    RGB(192, 151, 255), RGB(144, 200, 0),   RGB(255, 0, 255),   RGB(255, 96, 0),
    RGB(144, 48, 96),   RGB(255, 0, 0),     RGB(255, 151, 192), RGB(255, 200, 159),
    RGB(255, 255, 255), RGB(255, 255, 0),   RGB(96, 103, 144),  RGB(0, 0, 128),
    RGB(0, 128, 128),   RGB(128, 128, 128), RGB(0, 128, 0),     RGB(128, 0, 128),
    RGB(128, 0, 0),     RGB(0, 48, 96),     RGB(128, 128, 0),   RGB(47, 96, 255),
    RGB(207, 255, 255), RGB(192, 192, 192), RGB(192, 255, 192), RGB(255, 151, 0),
    RGB(255, 255, 144), RGB(160, 160, 160), RGB(0, 48, 0),      RGB(47, 200, 192),
    RGB(47, 48, 0),     RGB(144, 200, 255), RGB(47, 151, 96),   RGB(0, 200, 255),
};

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// Without a file the answer is 0, which callers take as box style 0 or as black.
std::uint32_t setting(const ViewState* v, std::uint32_t item) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  const StyleSet set = View_ItemsSet(v);
  return Style_GetValue(file, set, 0, 0, StyleKey_Make(item, 0));
}

void clear(BoxFormat* f) { *f = BoxFormat{}; }

// Frame lines of a box style: none for style 0, two for style 3, else one.
void set_rings(BoxFormat* f, std::uint32_t style, std::int32_t thickness, COLORREF line) {
  f->ring[0].gap = kStyleRingGap;
  if (style == 0) return;
  f->ring[0].width = thickness;
  f->ring[0].color = line;
  if (style == 3) {
    f->ring[0].gap = 2 * thickness;
    f->ring[1] = {thickness, kStyleRingGap, line};
  }
}

void styled_box(ViewState* v, BoxFormat* f, const ViewBoxStyle& s) {
  clear(f);
  f->border_kind = BoxStyle_BorderKind(s.style);
  f->shadow_kind = BoxStyle_ShadowKind(s.style);
  f->fill = s.fill;
  f->shadow_color = s.shadow;
  set_rings(f, s.style, v->items.lineThickness, s.line);
  BoxFmt_Init(f);
}

// Fill and shadow of the blocks of the chart: the "other" boxes' in chart kinds.
const ViewBoxStyle& block_colors(const ViewState* v) { return View_BoxStyleFor(v, 0); }

void text_block(ViewState* v, BoxFormat* f, bool outlined) {
  clear(f);
  const ViewBoxStyle& s = block_colors(v);
  f->border_kind = kBorderPlain;
  f->fill = s.fill;
  f->shadow_color = s.shadow;
  f->ring[0].gap = kStyleRingGap;
  // Without the outline the ring keeps its cleared width, so only its gap is set.
  if (outlined) {
    f->ring[0].width = v->items.lineThickness;
    // The outline takes the common line colour even in chart kinds, where fill and shadow come
    // from the "other" settings.
    f->ring[0].color = v->items.common.line;
  }
  BoxFmt_Init(f);
}

}  // namespace

bool View_IsChartKind(std::uint16_t kind) {
  return std::find(std::begin(kChartKinds), std::end(kChartKinds), kind) != std::end(kChartKinds);
}

const ViewBoxStyle& View_BoxStyleFor(const ViewState* view, unsigned sex) {
  if (!View_IsChartKind(view->kind)) return view->items.common;
  // Sex 1 and 2 map to entries 0 and 1; 0 and everything above 2 map to entry 2.
  return view->items.bySex[sex == 1 || sex == 2 ? sex - 1 : kSexOther];
}

std::uint32_t BoxStyle_BorderKind(std::uint32_t style) {
  return style == 2 || style == 4 ? kBorderNotched : kBorderPlain;
}

// Only style 4 combines a shadow with the notched border; style 5 has a plain border and style 2
// no shadow.
std::uint32_t BoxStyle_ShadowKind(std::uint32_t style) {
  return style == 5 ? kShadowRightBottom : style == 4 ? kShadowBottom : kShadowNone;
}

COLORREF Color_ByIndex(std::uint32_t index) {
  // Index 40 gives the last entry and 41 wraps to the first. Index 0 needs its own case: the
  // unsigned subtraction would wrap and select entry 15.
  return kPalette[index == 0 ? 0 : (index - 1) % kPaletteSize];
}

void ChartBox_InitStyle(ViewState* view, BoxFormat* format, std::uint32_t individual) {
  unsigned sex = 0;
  FamilyFile* file = file_of(view);
  // Other kinds ignore the sex, so the record is not read for them.
  if (individual != 0 && file != nullptr && View_IsChartKind(view->kind)) {
    sex = Ind_GetSex(file, individual, IND_SEX);
  }
  styled_box(view, format, View_BoxStyleFor(view, sex));
}

// Works on a styled format and does not run BoxFmt_Init, which is left to the caller.
void ChartBox_ColorByGeneration(const ViewState* view, BoxFormat* format, std::uint32_t index) {
  const COLORREF colour = Color_ByIndex(index);
  format->fill = RGB(255, 255, 255);
  format->shadow_color = colour;
  // Style 0 leaves the width at 0 and would hide the colour. A line thickness of 10 becomes 24
  // here, while 30 stays 30.
  if (format->ring[0].width == 0) format->ring[0].width = std::max(view->items.lineThickness, 24);
  format->ring[0].color = format->ring[1].color = colour;
}

void ChartBox_InitNeutralStyle(ViewState* view, BoxFormat* format) {
  ChartBox_InitStyle(view, format, 0);
}

void ChartBox_InitNeutralStyleB(ViewState* view, BoxFormat* format) {
  ChartBox_InitStyle(view, format, 0);
}

void ChartObject_InitStyle(ViewState* view, BoxFormat* format, bool has_picture) {
  const std::uint32_t* k = has_picture ? kSiPictureObject : kSiOtherObject;
  // A copy, so the overrides below do not alter the view's own settings.
  ViewBoxStyle s = view->items.common;
  s.style = setting(view, k[0]);
  // Outside chart kinds only the box style is the object's own; its colours stay the common ones.
  if (View_IsChartKind(view->kind)) {
    s.fill = setting(view, k[1]);
    s.shadow = setting(view, k[2]);
    s.line = setting(view, k[3]);
  }
  styled_box(view, format, s);
}

void ChartBox_InitFrameStyle(ViewState* view, BoxFormat* format) {
  clear(format);
  format->border_kind = kBorderPlain4;
  format->fill = view->items.common.fill;
  format->shadow_color = view->items.common.shadow;
  format->ring[0].gap = kStyleRingGap;
  BoxFmt_Init(format);
}

void ChartBox_InitLineStyle(ViewState* view, BoxFormat* format) {
  clear(format);
  format->border_kind = kBorderPlainAtOrigin;
  format->fill = view->items.common.fill;
  format->shadow_color = view->items.common.shadow;
  format->ring[0].gap = kLineStyleGap;
  BoxFmt_Init(format);
}

void BoxFmt_InitHollow(ViewState*, BoxFormat* format) {
  clear(format);
  format->fill = kNoBrushColor;
  BoxFmt_Init(format);
}

void ChartTitle_InitStyle(ViewState* view, BoxFormat* format) {
  text_block(view, format, view->items.titleOutlined != 0);
}

void ChartFootnote_InitStyle(ViewState* view, BoxFormat* format) { text_block(view, format, true); }

void ChartCaption_InitStyle(ViewState* view, BoxFormat* format) { text_block(view, format, true); }

void ChartPage_InitBlockStyle(ViewState* view, BoxFormat* format) {
  clear(format);
  format->fill = kNoBrushColor;
  format->shadow_color = block_colors(view).shadow;
  BoxFmt_Init(format);
}

// Uses the common line colour in every kind, its bits carried over into a signed field.
void ChartBox_DefaultMargins(ViewState* view, Margins* out) {
  *out = {view->items.lineThickness, 0, static_cast<std::int32_t>(view->items.common.line)};
}

void Margins_Copy(Margins* to, const Margins* from) { *to = *from; }
