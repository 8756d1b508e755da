/*
 * Composes the boxes of the fan and all-in-one charts with the ordinary chart-box code and
 * supplies their sizes, text lines and colours. Composing fills one shared line set, so a fan
 * box's lines are copied out at once and cached by node in Box, which serves both Measure and
 * Compose. Sizes and lines are therefore fixed at the first request, while colours and frame are
 * read from the settings at each Compose. TakeRings has to run on the finished shape before
 * colours by generation are asked for. All-in-one boxes are not cached: Draw takes the size from
 * the node.
 */
#include "app/charts/view/tree_boxes.h"

#include <algorithm>
#include <string>

#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/fan_layout.h"
#include "app/charts/fans/fan_measure.h"
#include "app/charts/fans/fan_shape.h"
#include "app/charts/graph/fan_chart.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_coords.h"
#include "platform/win/dc.h"
#include "wrapper/g32.h"

namespace {

// The box style of a double frame, and the styles that fill with the chart's background colour
// when their own fill is no colour.
constexpr std::uint32_t kTreeStyleDouble = 3;
// Compose subtracts 3 from this style and the next to drop the shadow, so the numeric values
// matter: 4 becomes 1 and 5 becomes 2.
constexpr std::uint32_t kTreeStyleShadowed = 4;
constexpr std::uint32_t kTreeStyleRounded = 5;
// Item 35: the background; item 248: boxes without fill drop their shadow style; item 256: a
// person whose parents are not the natural ones gets a dotted outline.
constexpr StyleKey kTreeKeyBackground = 35 * 2048;
constexpr StyleKey kTreeKeyPlainWhenHollow = 248 * 2048;
constexpr StyleKey kTreeKeyDottedNonNatural = 256 * 2048;

FamilyFile* tb_file(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// Without a file or a style set the answer is 0, which callers cannot tell from a stored 0.
std::uint32_t tb_setting(const ViewState* v, StyleKey key) {
  FamilyFile* file = tb_file(v);
  return file != nullptr && v->styleSet != 0 ? Style_GetValue(file, v->styleSet, 0, 0, key) : 0;
}

unsigned tb_sex(const ViewState* v, std::uint32_t individual) {
  FamilyFile* file = tb_file(v);
  return file != nullptr && individual != 0 ? Ind_GetSex(file, individual, IND_SEX) : 0;
}

// Composes a person's box (with the other children of the preferred parents for a family box)
// into the shared line set; the format holds the box's size afterwards.
void tb_compose(ViewState* v, DrawCtx* ctx, BoxFormat* f, std::uint32_t individual,
                std::uint32_t family, std::uint32_t duplicate, std::uint32_t parents) {
  ChartBox_InitStyle(v, f, individual);
  // The width set here is the limit the text may fill; measuring then replaces width and height
  // with the box's own size.
  f->width = v->items.maxBoxWidth;
  f->height = 0;
  BoxFmt_Init(f);
  if (parents != 0) {
    ChartBoxLook look;
    ChartBox_MeasureFamily(v, ctx, f, parents, individual, duplicate, look);
    return;
  }
  ChartBoxArgs a;
  a.view = v;
  a.ctx = ctx;
  a.individual = individual;
  a.marriage = family;
  a.chartNumber = duplicate;
  a.format = f;
  a.lines = BoxText_GetWork();
  // An empty place (individual 0) is still composed, with this flag telling the measuring code
  // that there is no record behind it.
  a.recordGiven = individual != 0;
  ChartBox_Measure(a, false);
}

// The widest text line of the shared line set.
std::int32_t tb_text_width(const BoxLineSet* set) {
  std::int32_t widest = 0;
  for (std::uint16_t i = 0; i < set->count && i < kBoxLinesMax; ++i) {
    if (set->lines[i].kind == kBoxLineText) widest = std::max(widest, set->lines[i].width);
  }
  return widest;
}

// The copy owns its text and font description, because the next box composed reuses the shared
// set. A text line with a null pointer is kept as an empty line of its height, so the lines below
// it stay in place.
void tb_take_lines(const BoxLineSet* set, FanBoxLook* look) {
  for (std::uint16_t i = 0; i < set->count && i < kBoxLinesMax; ++i) {
    const BoxLine& in = set->lines[i];
    FanTextLine line;
    if (in.kind == kBoxLineText) {
      line.kind = 1;
      if (in.text != nullptr) line.text.assign(in.text, in.length);
      Font_GetEntry(in.font, &line.font);
      line.color = in.color;
      line.height = in.height;
    } else if (in.kind == kBoxLineRule) {
      line.kind = 2;
      line.color = in.color;
      // The space around a rule becomes part of its height: 20 above, 10 thick and 20 below give a
      // line of 50.
      line.height = in.space_above + in.thickness + in.space_below;
    } else {
      continue;  // pictures are not drawn along a radius
    }
    look->lines.push_back(std::move(line));
  }
}

}  // namespace

// With a printer device on the view, screen_ and device_ stay null and the destructor leaves that
// borrowed device alone. Otherwise the screen DC and its wrapper belong to this object.
TreeMeasureCtx::TreeMeasureCtx(ViewState* view) {
  G32Device* measure = view->printDC;
  if (measure == nullptr) {
    screen_ = GetDC(nullptr);
    device_ = G32_AllocateDC(screen_);
    View_SetMapMode(device_, 10000);
    measure = device_;
  }
  DrawCtx_Begin(&ctx_, measure, measure, 1, nullptr, 0);
}

// Teardown runs in reverse: the drawing context ends before its device is freed, and the wrapper
// goes before the screen DC it was made from.
TreeMeasureCtx::~TreeMeasureCtx() {
  DrawCtx_End(&ctx_);
  if (device_ != nullptr) G32_FreeDC(device_);
  if (screen_ != nullptr) ReleaseDC(nullptr, screen_);
}

TreeChartBoxes::TreeChartBoxes(ViewState* view, FanChartBase* chart, bool ancestor_fan)
    : view_(view), chart_(chart), ancestorFan_(ancestor_fan) {}

// The reference points into boxes_, so a later call for a higher node can resize the vector and
// leave it dangling. The cache key is the node number alone; another layout needs a new object.
// Node 0, negative nodes and nodes past the layout's count are composed as empty boxes.
TreeChartBoxes::Composed& TreeChartBoxes::Box(const FanLayout& layout, int node) {
  if (node < 0) node = 0;
  if (std::size_t(node) >= boxes_.size()) boxes_.resize(std::size_t(node) + 1);
  Composed& c = boxes_[std::size_t(node)];
  if (c.done) return c;
  c.done = true;
  FamilyFile* file = tb_file(view_);
  const std::uint32_t person = node >= 1 && node <= layout.NodeCount() ? layout.Record(node) : 0;
  const std::uint32_t family = person != 0 ? layout.Family(node) : 0;
  const std::uint32_t duplicate = person != 0 ? chart_->DuplicateNumber(person) : 0;
  const bool family_box =
      file != nullptr && person != 0 && Fan_UsesFamilyBox(file, layout, node, ancestorFan_);
  const std::uint32_t parents = family_box ? Ind_GetPreferredParents(file, person) : 0;
  BoxFormat f{};
  // The context is made on demand, so a node first requested after EndMeasuring still gets
  // composed.
  if (ctx_ == nullptr) ctx_ = std::make_unique<TreeMeasureCtx>(view_);
  tb_compose(view_, ctx_->get(), &f, person, family, duplicate, parents);
  const BoxLineSet* set = BoxText_GetWork();
  const ViewBoxStyle& style = View_BoxStyleFor(view_, tb_sex(view_, person));
  c.box.width = f.width;
  c.box.height = f.height;
  // The text is measured on the screen but may be drawn on a printer, whose glyphs run a little
  // wider: the text's room along the radius keeps a twentieth to spare, or a line loses its end.
  const std::int32_t text = tb_text_width(set);
  // A text 1000 wide gets 1000 + 50 + 48 = 1098, but no more than the box itself, so in a box 1050
  // wide it gets 1050.
  c.box.textWidth = std::min(f.width, text + text / 20 + 48);
  c.box.familyBox = parents != 0;
  c.box.doubleFrame = style.style == kTreeStyleDouble;
  c.box.frameSpacing = f.ring[0].gap;
  c.box.frameLine = f.ring[0].width;
  c.look.width = c.box.width;
  c.look.textWidth = c.box.textWidth;
  tb_take_lines(set, &c.look);
  return c;
}

FanBoxSize TreeChartBoxes::Measure(const FanLayout& layout, int node, int) {
  return Fan_BoxSizeOf(Box(layout, node).box);
}

// The map is emptied first, so a node absent from the new shape falls back to ring 0 in Compose.
// Both halves of an hourglass write into the same map.
void TreeChartBoxes::TakeRings(ShapeBase* shape) {
  rings_.clear();
  if (auto* pair = dynamic_cast<HrgFanShape*>(shape)) {
    TakeRingsOf(&pair->Ancestors());
    TakeRingsOf(&pair->Descendants());
  } else if (auto* single = dynamic_cast<ChartShape*>(shape)) {
    TakeRingsOf(single);
  }
}

void TreeChartBoxes::TakeRingsOf(ChartShape* single) {
  for (int ring = 1; ring < single->RingCount(); ++ring) {
    for (int s = 1; s <= single->SectorCount(ring); ++s) {
      const int node = single->Sector(ring, s).node;
      if (node < 0) continue;
      if (std::size_t(node) >= rings_.size()) rings_.resize(std::size_t(node) + 1, 0);
      rings_[std::size_t(node)] = ring;
    }
  }
}

void TreeChartBoxes::Compose(const FanLayout& layout, int node, FanBoxLook* look) {
  *look = Box(layout, node).look;
  const std::uint32_t person = node >= 1 && node <= layout.NodeCount() ? layout.Record(node) : 0;
  const ViewBoxStyle& style = View_BoxStyleFor(view_, tb_sex(view_, person));
  look->outline = style.line;
  look->fill = style.fill;
  look->shadow = style.shadow;
  // A sector is the fan's only frame: a box style that draws none gets a plain outline.
  std::uint32_t box_style = style.style == 0 ? 1 : style.style;
  if (tb_setting(view_, kStyleKeyColorByGeneration) != 0) {
    // A negative node turns into a huge index here and so also ends at ring 0.
    const int ring = std::size_t(node) < rings_.size() ? rings_[std::size_t(node)] : 0;
    look->outline = look->shadow = Color_ByIndex(std::uint32_t(ring));
    look->fill = RGB(255, 255, 255);
  }
  if (look->fill == kNoBrushColor) {
    // Without a fill, a shadowed or rounded style either loses its shadow and stays hollow (4 to
    // 1, 5 to 2) or keeps it and is filled with the background colour. The second test sees the
    // style already reduced.
    if (tb_setting(view_, kTreeKeyPlainWhenHollow) != 0 &&
        (box_style == kTreeStyleShadowed || box_style == kTreeStyleRounded)) {
      box_style -= 3;
    }
    if (box_style == kTreeStyleShadowed || box_style == kTreeStyleRounded) {
      look->fill = tb_setting(view_, kTreeKeyBackground);
    } else {
      look->hollow = true;
    }
  }
  look->style = int(box_style);
  look->dotted = person != 0 && tb_setting(view_, kTreeKeyDottedNonNatural) != 0 &&
                 layout.UnambiguousParents(node) == 0;
}

TreeAioBoxes::TreeAioBoxes(ViewState* view) : view_(view) {}

// Parents are passed as 0, so a box here holds a single person, and negative record numbers from
// the node count as no record.
SIZE TreeAioBoxes::Measure(const ChartElem& node, std::uint32_t duplicate) {
  BoxFormat f{};
  const std::uint32_t person = node.individual > 0 ? std::uint32_t(node.individual) : 0;
  if (ctx_ == nullptr) ctx_ = std::make_unique<TreeMeasureCtx>(view_);
  tb_compose(view_, ctx_->get(), &f, person, std::uint32_t(std::max(0, node.family)), duplicate, 0);
  return SIZE{f.width, f.height};
}

void TreeAioBoxes::Draw(DrawCtx* ctx, const ChartElem& node, std::uint32_t duplicate,
                        const AioBoxLook& look) {
  const std::uint32_t person = node.individual > 0 ? std::uint32_t(node.individual) : 0;
  BoxFormat f{};
  ChartBox_InitStyle(view_, &f, person);
  if (look.colorCoded) {
    f.ring[0].color = look.rowColor;
    f.shadow_color = look.rowColor;
    f.fill = RGB(255, 255, 255);
  }
  // The current person's frame is doubled, but a box style without a frame line stays without one.
  if (look.current && f.ring[0].width > 0) f.ring[0].width *= 2;
  if (look.dashed) f.pen_style = PS_DOT;
  // The box is drawn at the size the layout gave the node, without measuring again, so it matches
  // the connecting lines' layout.
  f.width = node.width;
  f.height = node.height;
  BoxFmt_Init(&f);
  ChartBoxLook box;
  box.boxNumber = 0;
  box.markedLine = look.selectedLine;
  ChartBox_DrawFramed(view_, ctx, &f, POINT{node.x, node.y}, person, duplicate,
                      std::uint32_t(std::max(0, node.family)), box);
}
