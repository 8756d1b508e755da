// Drawing the fan's boxes and lines.
#include "app/charts/fans/fan_draw.h"

#include <algorithm>
#include <cmath>

#include "app/charts/fans/fan_hourglass.h"
#include "app/charts/fans/fan_layout.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "wrapper/g32.h"

namespace {

// Draws a fan chart around its centre: sector boxes, their text, and the lines joining parents,
// children and spouses. The public functions set the device's offset to the centre, let a
// short-lived painter draw, and clear the offset once the painter has released its pens. The
// painter walks the rings recursively from a parent's sector to its children's, taking positions
// from the shape and each box's look from the FanBoxPainter. Boxes outside the paint rectangle are
// skipped, but lines and recursion are not, so a hidden parent never hides its children.
// Connectors touching marked nodes may use the highlight pen.
constexpr double kTurn = 2 * 3.141592653589793;  // Fan_Pi is set at start-up
// Neighbours further apart than this (at the inner radius) may read the other way.
constexpr double kFlipGap = 9600;

// The paint rectangle as a range of radii and angles.
struct PolarRange {
  // The defaults for first and last cover a whole turn; polar_range overwrites all four bounds
  // before use. Angles are in radians and radii in logical units from the centre.
  double low = 0;
  double high = 0;
  double first = 0;
  double last = kTurn;
  bool Holds(double r, double R, double s, double t) const {
    // Three ways to overlap: the inner edge lies in the range, the outer edge does, or the sector
    // reaches across the whole range.
    const bool radius =
        (r >= low && r <= high) || (R >= low && R <= high) || (r <= low && R >= high);
    // Once both edges are brought within one turn, a > b means the sector crosses angle zero. Such
    // a sector is accepted at any angle, which at worst draws a box that was not needed.
    const double a = Fan_WithinTurn(s);
    const double b = Fan_WithinTurn(t);
    // A sector wider in angle than the range holds it too, though neither edge lies inside.
    const bool angle = (a >= first && a <= last) || (b >= first && b <= last) ||
                       (a <= first && b >= last) || (first == 0 && last >= kTurn) || (a > b);
    return radius && angle;
  }
};

// Takes the smallest and largest radius and angle of the four corners, then corrects them where
// the rectangle crosses an axis. The farthest point is a corner in every case, so high needs no
// correction; the nearest point may lie on an edge.
PolarRange polar_range(const RECT& paint) {
  PolarRange range;
  const POINT corners[4] = {{paint.left, paint.top},
                            {paint.right, paint.top},
                            {paint.left, paint.bottom},
                            {paint.right, paint.bottom}};
  range.low = 1e300;
  range.first = kTurn;
  range.last = 0;
  for (const POINT& p : corners) {
    double a = 0;
    double r = 0;
    Fan_PolarOf(p, &a, &r);
    range.low = std::min(range.low, r);
    range.high = std::max(range.high, r);
    range.first = std::min(range.first, a);
    range.last = std::max(range.last, a);
  }
  const bool spans_x = paint.left <= 0 && paint.right >= 0;
  const bool spans_y = paint.top <= 0 && paint.bottom >= 0;
  // With the centre inside the rectangle, the corners say nothing about the nearest radius or the
  // angles, so the range starts at radius 0 and covers the whole turn.
  if (spans_x && spans_y) {
    range.low = 0;
    range.first = 0;
    range.last = kTurn;
  } else if (spans_y && paint.right > 0) {
    // Across the positive x axis: every angle.
    range.first = 0;
    // The corner angles lie on both sides of zero here, so their minimum and maximum would
    // describe the wrong part of the turn.
    range.last = kTurn;
    // The nearest point is on the left edge, not at a corner: with left 300, top -400 and bottom
    // 400 the nearest corners are 500 away, but the edge is at 300.
    range.low = std::min(range.low, double(paint.left));
  } else if (spans_y) {
    range.low = std::min(range.low, double(-paint.right));
  } else if (spans_x) {
    range.low = std::min(range.low, double(paint.top > 0 ? paint.top : -paint.bottom));
  }
  return range;
}

class Painter {
 public:
  // The shape must have a layout, since layout_ is bound by dereferencing it; the public functions
  // check this first. Settings are held by reference and must outlive the painter. Without colour
  // both pens are black, so lit lines look like the others.
  Painter(ChartShape* shape, G32Device* dc, FanBoxPainter* boxes, const FanDrawSettings& settings)
      : shape_(shape),
        layout_(*shape->Layout()),
        dc_(dc),
        boxes_(boxes),
        settings_(settings),
        range_(polar_range(settings.paint)) {
    line_ = G32_CreatePen(PS_SOLID, settings.lineWidth, settings.color ? settings.lineColor : 0);
    highlight_ =
        G32_CreatePen(PS_SOLID, settings.lineWidth, settings.color ? settings.highlightColor : 0);
  }
  // Each drawing method selects the previous pen again before it returns, so neither pen is still
  // selected when deleted here. Copying is disabled because a copy would delete the same pens
  // twice.
  ~Painter() {
    G32_DeletePen(line_);
    G32_DeletePen(highlight_);
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // The root's box as a disc of radius c with its lines level and centred.
  void Disc(double c) {
    const FanSector& root = shape_->Sector(1, 1);
    FanSector disc = root;
    disc.start = 0;
    disc.size = kTurn;
    // The disc's text is drawn over it after the box, so the current box is shown inverted once
    // the text stands on it (inverted first, the text would be black on black).
    Box(disc, 0, c, false, false);
    FanBoxLook look;
    boxes_->Compose(layout_, root.node, &look);
    // Separators count towards the height although they are not drawn on the disc. Three lines of
    // 200 give a total of 600, so they start at -300, -100 and 100.
    int total = 0;
    for (const FanTextLine& line : look.lines) total += line.height;
    int y = -total / 2;
    for (const FanTextLine& line : look.lines) {
      if (line.kind == 1) {
        LOGFONT font = line.font;
        font.lfEscapement = font.lfOrientation = 0;
        G32Font* level = G32_CreateFontIndirect(&font);
        G32Font* old = G32_SelectFont(dc_, level);
        SIZE size{};
        G32_GetTextExtentPoint(dc_, line.text.c_str(), int(line.text.size()), &size);
        G32_ExtTextOut(dc_, -size.cx / 2, y, 0, nullptr, line.text.c_str(), int(line.text.size()),
                       nullptr);
        G32_SelectFont(dc_, old);
        G32_DeleteFont(level);
      }
      y += line.height;
    }
    ShowIfCurrent(disc, 0, c);
  }

  // A line along the angle from one radius to another; doubled, two such lines stand about 48
  // units to either side of the ray.
  void Radial(double from, double to, double angle, bool doubled, bool lit) {
    if (!doubled) return Line(from, to, angle, lit);
    for (int side : {1, -1}) {
      // The offset is an angle, so it shrinks as the radius grows: at radius 4800 it is sin(0.01),
      // about 0.01 radian, or 48 units. At radius 0 the division is skipped and both lines meet at
      // the centre.
      const double a1 = from != 0 ? angle + side * std::sin(48 / from) : angle;
      const double a2 = to != 0 ? angle + side * std::sin(48 / to) : angle;
      G32Pen* old = G32_SelectPen(dc_, lit ? highlight_ : line_);
      const POINT p = Fan_PointAt(a1, from);
      const POINT q = Fan_PointAt(a2, to);
      G32_MoveToEx(dc_, p.x, p.y, nullptr);
      G32_LineTo(dc_, q.x, q.y);
      G32_SelectPen(dc_, old);
    }
  }

  bool Marked(int node) const { return node != 0 && layout_.SelectionMark(node) != 0; }

  // Draws sectors first to last of ring k, with everything outside them. The parent is a sector
  // index in ring k - 1, or 0 for none. Children are drawn before their parent's own lines and
  // box, and the arc joining the range comes last.
  void Range(int k, int first, int last, int parent) {
    const FanRing& ring = shape_->Ring(k);
    const double r = ring.innerRadius;
    // The gap is taken from the outer side of the ring. With inner radius 1000, width 500 and gap
    // 100, the box ends at 1400 and its line to the children at 1450, which is where their arc
    // runs if the next ring starts at 1500.
    const double outer = r + ring.width - shape_->ringGap;
    const double half_gap = shape_->ringGap / 2;
    // Counted before drawing starts, because whether a sector's line is lit depends on siblings
    // that come later in the range.
    int marked_connected = 0;
    for (int i = first; i <= last; ++i) {
      const FanSector& s = shape_->Sector(k, i);
      if (Marked(s.node) && s.connector != 0) ++marked_connected;
    }
    const bool parent_marked = parent != 0 && Marked(shape_->Sector(k - 1, parent).node);
    // Without the flip-text option this starting value holds for the whole range: descendant fans
    // read flipped, the others do not.
    bool flip = shape_->descendant != 0;
    double previous_end = 0;
    for (int i = first; i <= last; ++i) {
      const FanSector& s = shape_->Sector(k, i);
      const double c = s.Centre();
      const bool mine = Marked(s.node);
      if (s.firstChild != 0) Range(k + 1, s.firstChild, s.lastChild, i);
      if (s.connector != 0) {
        const bool lit = mine && (marked_connected > 1 || parent_marked);
        Line(r - half_gap, r, c, lit);
      }
      if (s.firstChild != 0) {
        bool lit = false;
        for (int ch = s.firstChild; ch <= s.lastChild && mine; ++ch) {
          lit = lit || Marked(shape_->Sector(k + 1, ch).node);
        }
        Line(outer, outer + half_gap, c, lit);
      }
      // The partner is the sector just before, so the first sector of a ring has none. In ring 1
      // without its root these arcs are left out; Fan_DrawCentre joins the spouses to the centre
      // instead.
      if (s.spouse != 0 && i > 1 && (k != 1 || first == 1)) {
        const FanSector& before = shape_->Sector(k, i - 1);
        const double mid = (r + outer) / 2;
        // The line width is added so that thick pens keep the two arcs apart: for a box from 1000
        // to 1400 and a width of 6, they run at 1170 and 1230.
        const double apart = 24 + settings_.lineWidth;
        const bool lit = mine && Marked(before.node);
        G32Pen* old = G32_SelectPen(dc_, lit ? highlight_ : line_);
        G32_ArcSegment(dc_, mid - apart, before.End(), s.start);
        G32_ArcSegment(dc_, mid + apart, before.End(), s.start);
        G32_SelectPen(dc_, old);
      }
      if (settings_.flipText) {
        const double gap = r * (s.start - previous_end);
        // The direction is chosen anew only at the range's start or after a wide gap, so close
        // neighbours read the same way even across the quarter-turn limits. At inner radius 19200
        // the gap must exceed half a radian.
        if (i == first || gap > kFlipGap) {
          const double a = Fan_WithinTurn(c);
          flip = a >= kTurn / 4 && a <= 3 * kTurn / 4;
        }
      }
      previous_end = s.End();
      if (range_.Holds(r, outer, s.start, s.End())) Box(s, r, outer, flip);
    }
    ChildArc(k, first, last, parent, r - half_gap, marked_connected);
  }

 private:
  void Line(double from, double to, double angle, bool lit) {
    G32Pen* old = G32_SelectPen(dc_, lit ? highlight_ : line_);
    const POINT a = Fan_PointAt(angle, from);
    const POINT b = Fan_PointAt(angle, to);
    G32_MoveToEx(dc_, a.x, a.y, nullptr);
    G32_LineTo(dc_, b.x, b.y);
    G32_SelectPen(dc_, old);
  }

  // The arc over the connected sectors of a range, lit between the marked ones.
  void ChildArc(int k, int first, int last, int parent, double radius, int marked_connected) {
    double low = 1e300;
    double high = -1e300;
    double lit_low = 1e300;
    double lit_high = -1e300;
    for (int i = first; i <= last; ++i) {
      const FanSector& s = shape_->Sector(k, i);
      if (s.connector == 0) continue;
      low = std::min(low, s.Centre());
      high = std::max(high, s.Centre());
      if (Marked(s.node)) {
        lit_low = std::min(lit_low, s.Centre());
        lit_high = std::max(lit_high, s.Centre());
      }
    }
    // With no connected sector, or all centres at one angle, there is no arc to draw.
    if (!(high > low)) return;
    G32Pen* old = G32_SelectPen(dc_, line_);
    if (marked_connected == 0) {
      G32_ArcSegment(dc_, radius, low, high);
    } else {
      // The lit part also reaches to the parent's centre, then is limited to the arc itself. With
      // centres from 0.2 to 1.0, one marked at 0.4 and the parent at 0.6, the arc is lit from 0.4
      // to 0.6 and plain on both sides.
      if (parent != 0) {
        const double p = shape_->Sector(k - 1, parent).Centre();
        lit_low = std::min(lit_low, p);
        lit_high = std::max(lit_high, p);
      }
      lit_low = std::max(lit_low, low);
      lit_high = std::min(lit_high, high);
      if (lit_low > low) G32_ArcSegment(dc_, radius, low, lit_low);
      if (high > lit_high) G32_ArcSegment(dc_, radius, lit_high, high);
      G32_SelectPen(dc_, highlight_);
      if (lit_high > lit_low) G32_ArcSegment(dc_, radius, lit_low, lit_high);
    }
    G32_SelectPen(dc_, old);
  }

  void Box(const FanSector& s, double r, double outer, bool flip, bool show_current = true) {
    FanBoxLook look;
    boxes_->Compose(layout_, s.node, &look);
    const bool color = settings_.color;
    G32Pen* pen = look.dotted
                      ? G32_CreatePen(PS_DOT, 1, color ? look.outline : 0)
                      : G32_CreatePen(PS_SOLID, settings_.lineWidth, color ? look.outline : 0);
    // A hollow box passes a null brush, which is why the deletion below is conditional.
    HBRUSH fill = look.hollow ? nullptr : CreateSolidBrush(color ? look.fill : RGB(255, 255, 255));
    HBRUSH shadow = CreateSolidBrush(color ? look.shadow : 0);
    const double t = s.End();
    G32_FilledArc(dc_, r, outer, s.start, t, pen, fill, shadow, 2.0 * settings_.lineWidth + 48,
                  look.style + 0x48);
    DeleteObject(shadow);
    if (fill != nullptr) DeleteObject(fill);
    G32_DeletePen(pen);
    // Text divides by the inner radius and needs two side edges, so discs and full rings are left
    // out; Disc writes its own level text.
    if (r > 0 && t - s.start < kTurn) Text(s, look, r, outer, flip);
    if (show_current) ShowIfCurrent(s, r, outer);
  }

  // The current box is shown inverted, its text with it.
  void ShowIfCurrent(const FanSector& s, double r, double outer) {
    if (settings_.showCurrent && s.node == settings_.currentNode) {
      G32_InvertFilledArc(dc_, r, outer, s.start, s.End());
    }
  }

  // The lines along the radius: the first near the sector's end (its start when flipped), each
  // further one a line's height on; a line that would pass the sector's other edge is left out,
  // and each is cut to the box's depth.
  void Text(const FanSector& s, const FanBoxLook& look, double r, double outer, bool flip) {
    // The margin is half the width the text leaves free, and never negative. For width 600, text
    // width 500 and a box from 1000 to 1600 it is 50: text starts at 1050, or at 1550 when
    // flipped, with 500 units of room.
    const double margin = std::max(0, (look.width - look.textWidth) / 2);
    const double k = margin / r;
    const double along = flip ? outer - margin : r + margin;
    const double room = std::max(0.0, outer - r - 2 * margin);
    double a = flip ? s.start + k : s.End() - k;
    int previous = 0;
    bool first_line = true;
    for (const FanTextLine& line : look.lines) {
      if (!first_line) {
        // The angle whose chord at the inner radius equals the previous line's height: 200 at
        // radius 1000 gives about 0.2 radian. The cap at 1 keeps asin defined when a line is
        // taller than the radius.
        const double step = 2 * std::asin(std::min(1.0, double(previous / 2) / r));
        a += flip ? step : -step;
      }
      first_line = false;
      previous = line.height;
      const double reach = std::asin(std::min(1.0, double(line.height) / r));
      // Stops at the first line whose full height does not fit, so later lines are dropped too,
      // even shorter ones.
      if (flip ? a + reach > s.End() : a - reach < s.start) break;
      if (line.kind == 2) {
        const double ray = flip ? a + k : a - k;
        Line(along, flip ? r + margin : outer - margin, ray, false);
        continue;
      }
      LOGFONT font = line.font;
      font.lfEscapement = font.lfOrientation = Fan_Escapement(a, flip);
      G32Font* rotated = G32_CreateFontIndirect(&font);
      G32Font* old = G32_SelectFont(dc_, rotated);
      int fit = 0;
      SIZE size{};
      // Measuring uses the selected font, so the rotated font must be in place before this call.
      // It yields how many characters fit in the room; with none, nothing is drawn.
      G32_GetTextExtentExPoint(dc_, line.text.c_str(), int(line.text.size()), std::int32_t(room),
                               &fit, nullptr, &size);
      const POINT at = Fan_PointAt(a, along);
      if (fit > 0) G32_ExtTextOut(dc_, at.x, at.y, 0, nullptr, line.text.c_str(), fit, nullptr);
      G32_SelectFont(dc_, old);
      G32_DeleteFont(rotated);
    }
  }

  ChartShape* shape_;
  const FanLayout& layout_;
  G32Device* dc_;
  FanBoxPainter* boxes_;
  const FanDrawSettings& settings_;
  PolarRange range_;
  G32Pen* line_;
  G32Pen* highlight_;
};

}  // namespace

// The fraction is dropped, not rounded: 45.67 degrees gives 456.
int Fan_Escapement(double angle, bool flipped) {
  double a = flipped ? angle + Fan_Pi : angle;
  a = Fan_WithinTurn(a);
  int tenths = int(Fan_RadToDeg(a) * 10);
  if (tenths == 1800) tenths = 1801;
  return tenths;
}

void Fan_Draw(ChartShape* shape, G32Device* dc, FanBoxPainter* painter,
              const FanDrawSettings& settings, bool include_root, int parent_sector) {
  // Ring numbers start at 1 and ring k exists only when RingCount() is above k, hence the test
  // against 2 here and "> 2" for ring 2 below.
  if (shape->Layout() == nullptr || shape->RingCount() < 2) return;
  // Every call below draws around the fan's centre.
  G32_SetOffset(dc, settings.centre.x, settings.centre.y);
  {
    Painter paint(shape, dc, painter, settings);
    const int first = include_root ? 1 : 2;
    if (first <= shape->SectorCount(1)) {
      paint.Range(1, first, shape->SectorCount(1), 0);
    } else if (shape->RingCount() > 2 && shape->SectorCount(2) > 0) {
      paint.Range(2, 1, shape->SectorCount(2), parent_sector);
    }
  }
  // Reached only after the inner block has ended, so the painter is already gone. The early return
  // above comes before the offset is set and needs no clearing.
  G32_ClearOffset();
}

void Fan_DrawCentre(ChartShape* shape, G32Device* dc, FanBoxPainter* painter,
                    const FanDrawSettings& settings, bool draw_root, double radius) {
  if (shape->Layout() == nullptr || shape->RingCount() < 2 || shape->SectorCount(1) == 0) return;
  G32_SetOffset(dc, settings.centre.x, settings.centre.y);
  {
    Painter paint(shape, dc, painter, settings);
    const double c = shape->CentreDiscRadius();
    if (draw_root) paint.Disc(c);
    const FanSector& root = shape->Sector(1, 1);
    const bool root_marked = paint.Marked(root.node);
    if (shape->descendant == 0) {
      bool lit = false;
      if (shape->RingCount() > 2) {
        // A firstChild of 0 means no children, so the loop does not run. The line is lit when the
        // root and at least one child in ring 2 are marked.
        for (int ch = root.firstChild; ch != 0 && ch <= root.lastChild; ++ch) {
          lit = lit || (root_marked && paint.Marked(shape->Sector(2, ch).node));
        }
      }
      // Matches the end of a parent's line in Range for a ring starting at radius 0: width 1500
      // and gap 100 give 1450.
      const double reach = shape->Ring(1).width - shape->ringGap / 2;
      if (draw_root) {
        paint.Radial(c, reach, root.Centre(), false, lit);
      } else {
        paint.Radial(radius, shape->Ring(1).innerRadius, root.Centre(), true, lit);
      }
    } else {
      for (int i = 2; i <= shape->SectorCount(1); ++i) {
        const FanSector& spouse = shape->Sector(1, i);
        // Only sectors flagged as spouses get a line; the loop starts at 2 because sector 1 is the
        // root.
        if (spouse.spouse == 0) continue;
        const bool lit = root_marked && paint.Marked(spouse.node);
        paint.Radial(shape->Ring(1).innerRadius, draw_root ? c : radius, spouse.Centre(), true,
                     lit);
      }
    }
  }
  G32_ClearOffset();
}

void Fan_DrawHourglass(HrgFanShape* shape, G32Device* dc, FanBoxPainter* painter,
                       const FanDrawSettings& settings) {
  AncFanShape& up = shape->Ancestors();
  DescFanShape& down = shape->Descendants();
  const FanLayout* layout = shape->Layout();
  if (layout == nullptr) return;
  const int ancestors = layout->AncestorGenerations();
  if (ancestors > 1) {
    // Parent sector 1 is the root, so when ring 2 is drawn directly, its lines and arc take the
    // root's mark and centre into account.
    Fan_Draw(&up, dc, painter, settings, false, 1);
    Fan_DrawCentre(&up, dc, painter, settings, true, 0);
  }
  if (layout->DescendantGenerations() != 0) {
    Fan_Draw(&down, dc, painter, settings, false);
    // The starting person's disc is drawn once: by the ancestor half when it has more than one
    // generation, otherwise by this half. In the first case the spouse lines run to the ancestor
    // disc's radius.
    Fan_DrawCentre(&down, dc, painter, settings, ancestors < 2, up.CentreDiscRadius());
  }
}
