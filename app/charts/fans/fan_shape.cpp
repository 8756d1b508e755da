// The fan shapes: rings and sectors from the layout, ring widths, the centre radius, the item
// gap's growth, rotation and bounds.
#include "app/charts/fans/fan_shape.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/charts/fans/fan_layout.h"
#include "app/names/style_access.h"

const double Fan_Pi = 3.141592653589793;

double Fan_DegToRad(double degrees) { return degrees * Fan_Pi / 180; }
double Fan_RadToDeg(double radians) { return radians * 180 / Fan_Pi; }

POINT Fan_PointAt(double angle, double radius) {
  return POINT{LONG(radius * std::cos(angle)), LONG(-radius * std::sin(angle))};
}

double Fan_WithinTurn(double a) {
  const double turn = 2 * Fan_Pi;
  a = std::fmod(a, turn);
  return a < 0 ? a + turn : a;
}

void Fan_PolarOf(POINT p, double* angle, double* radius) {
  const double x = p.x;
  const double up = -double(p.y);
  *radius = std::hypot(x, up);
  double a = std::atan2(up, x);
  if (a < 0) a += 2 * Fan_Pi;
  *angle = a;
}

double FanShape_Sweep(FamilyFile* file, StyleSet set) {
  const std::uint32_t degrees = Style_GetValue(file, set, 0, 0, kStyleKeyFanAngle);
  return Fan_DegToRad(degrees == 90 || degrees == 360 ? double(degrees) : 180.0);
}

ChartShape::ChartShape(double start_angle, double end_angle, int generations, double ring_gap,
                       double item_gap)
    : startAngle(start_angle),
      endAngle(end_angle),
      ringGap(ring_gap),
      itemGap(item_gap),
      createdRingGap_(ring_gap),
      createdItemGap_(item_gap),
      ringCount_(std::max(generations, 0) + 1) {
  rings_ = new FanRing[std::size_t(ringCount_)];
  for (int i = 0; i < ringCount_; ++i) {
    FanRing& r = rings_[i];
    r.width = r.innerRadius = r.widthCopy = 0;
    PagedArray_Init(&r.sectors, sizeof(FanSector));
    r.nextIndex = 1;
  }
}

ChartShape::~ChartShape() {
  for (int i = 0; i < ringCount_; ++i) PagedArray_Free(&rings_[i].sectors);
  delete[] rings_;
}

AncFanShape::AncFanShape(double start_angle, double end_angle, int generations, double ring_gap,
                         double item_gap)
    : ChartShape(start_angle, end_angle, generations, ring_gap, item_gap) {
  descendant = 0;
}

DescFanShape::DescFanShape(double start_angle, double end_angle, int generations, double ring_gap,
                           double item_gap)
    : ChartShape(start_angle, end_angle, generations, ring_gap, item_gap) {
  descendant = 1;
  hourglassHalf = 0;
}

int ChartShape::GetDensity(FamilyFile* file, StyleSet set) {
  return int(Style_GetValue(file, set, 0, 0, kStyleKeyFanDensityAncestors));
}

void ChartShape::SetDensity(FamilyFile* file, StyleSet set, int value) {
  Style_SetValue(file, set, 0, 0, kStyleKeyFanDensityAncestors, std::uint32_t(value), 0);
}

int DescFanShape::GetDensity(FamilyFile* file, StyleSet set) {
  if (hourglassHalf == 0) return ChartShape::GetDensity(file, set);
  return int(Style_GetValue(file, set, 0, 0, kStyleKeyFanDensityDescendants));
}

void DescFanShape::SetDensity(FamilyFile* file, StyleSet set, int value) {
  if (hourglassHalf == 0) return ChartShape::SetDensity(file, set, value);
  Style_SetValue(file, set, 0, 0, kStyleKeyFanDensityDescendants, std::uint32_t(value), 0);
}

void ChartShape::ApplyDensity(FamilyFile* file, StyleSet set) {
  const int density = GetDensity(file, set);
  keepClear = density != kFanSquished ? 1 : 0;
  spread = growGap = density != kFanCondensed && density != kFanSquished ? 1 : 0;
  // The gaps a laid-out fan was packed with stay as they are; only a fresh build takes them
  // from the density (halved for "Squished").
  if (built != 0) return;
  const double factor = density == kFanSquished ? 0.5 : 1.0;
  ringGap = createdRingGap_ * factor;
  itemGap = createdItemGap_ * factor;
}

int ChartShape::NewSector(int g, int node, int connector) {
  FanRing& ring = rings_[g];
  const int index = ring.nextIndex++;
  FanSector& s = Sector(g, index);
  std::memset(&s, 0, sizeof s);
  s.node = node;
  s.connector = connector;
  s.parentLeft = g >= 1 ? std::max(0, rings_[g - 1].nextIndex - 2) : 0;
  s.childrenLeft = g < LastRing() ? std::max(0, rings_[g + 1].nextIndex - 1) : 0;
  return index;
}

int AncFanShape::Populate(int node, int g, int connector) {
  const int index = NewSector(g, node, connector);
  if (g >= LastRing()) return index;
  const int p = layout_->Parents(node);
  if (p == 0) return index;
  int first = 0;
  if (const int q = layout_->Spouse(p); q != 0) first = Populate(q, g + 1, 1);
  const int last = Populate(p, g + 1, 1);
  FanSector& s = Sector(g, index);
  s.firstChild = s.firstAnchor = first != 0 ? first : last;
  s.lastChild = s.lastAnchor = last;
  return index;
}

int DescFanShape::PopulateBlock(int node, int g, int connector, int* block_end) {
  const int index = NewSector(g, node, connector);
  if (g < LastRing() && layout_->FirstChild(node) != 0) {
    int first = 0;
    int last_block = 0;
    int last_end = 0;
    for (int c = layout_->FirstChild(node); c != 0; c = layout_->NextSibling(c)) {
      int end = 0;
      const int own = PopulateBlock(c, g + 1, 1, &end);
      if (first == 0) first = own;
      last_block = own;
      last_end = end;
    }
    FanSector& s = Sector(g, index);
    s.firstChild = s.firstAnchor = first;
    s.lastChild = last_end;
    s.lastAnchor = last_block;
  }
  int end = index;
  for (int sp = layout_->Spouse(node); sp != 0; sp = layout_->NextSpouse(sp)) {
    int spouse_end = 0;
    const int own = PopulateBlock(sp, g, 0, &spouse_end);
    Sector(g, own).spouse = 1;
    end = spouse_end;
  }
  *block_end = end;
  return index;
}

int DescFanShape::Populate(int node, int g, int connector) {
  int end = 0;
  return PopulateBlock(node, g, connector, &end);
}

void ChartShape::UpdateInnerRadii() {
  double sum = 0;
  for (int i = 0; i < ringCount_; ++i) {
    rings_[i].innerRadius = sum;
    sum += rings_[i].width;
  }
}

void ChartShape::SetCentreRadius(double radius) {
  rings_[0].width = rings_[0].widthCopy = radius;
  UpdateInnerRadii();
}

void ChartShape::SetRingWidths(bool same_width) {
  int deepest_of_all = 0;
  for (int g = 1; g < ringCount_; ++g) {
    int deepest = 0;
    for (int i = 1; i < rings_[g].nextIndex; ++i)
      deepest = std::max(deepest, Sector(g, i).boxDepth);
    rings_[g].width = deepest > 0 ? deepest + ringGap : 0;
    deepest_of_all = std::max(deepest_of_all, deepest);
  }
  for (int g = 1; g < ringCount_; ++g) {
    if (same_width) rings_[g].width = deepest_of_all + ringGap;
    rings_[g].widthCopy = rings_[g].width;
  }
}

// The centre radius at which the needed sweep meets the sweep, by bisection between 0 and a
// radius large enough that the fan fits. Every step is bounded: when the tolerance cannot be met
// (the packing's moves make the needed sweep jump), the fan keeps the smallest radius known to fit
// and the answer is false.
bool ChartShape::FitCentre(double sweep, double* needed) {
  double total = 0;
  for (int i = 0; i < ringCount_; ++i) total += rings_[i].width;
  double low = 0;
  double high = sweep > 0 ? total * *needed / sweep : 2 * Fan_Pi;
  SetCentreRadius(high);
  double at_high = NeededSweep(1);
  // The first guess fits for every packing met so far; double it until it does, for safety.
  for (int i = 0; i < 64 && at_high > sweep && std::isfinite(high); ++i) {
    low = high;
    high *= 2;
    SetCentreRadius(high);
    at_high = NeededSweep(1);
  }
  if (!(at_high <= sweep)) {
    *needed = at_high;
    return false;
  }
  for (int step = 0; step < kFanMaxSteps && std::fabs(*needed - sweep) > kFanSweepTolerance;
       ++step) {
    const double mid = (low + high) / 2;
    SetCentreRadius(mid);
    *needed = NeededSweep(1);
    if (sweep < *needed) {
      low = mid;
    } else {
      high = mid;
    }
  }
  if (std::fabs(*needed - sweep) <= kFanSweepTolerance) return true;
  SetCentreRadius(high);
  *needed = NeededSweep(1);
  return false;
}

// Widens the item gap to use the free angle, doubling while the fan still fits and going back
// halfway when it overflows. A last trial that overflows by more than the tolerance gives way to
// the last gap that fitted, so that growing the gaps never makes the fan overlap itself.
void ChartShape::GrowGap(double sweep, double* needed) {
  double last_good = itemGap;
  double trial = 2 * itemGap;
  double previous = 0;
  for (int step = 0; step < kFanMaxSteps && std::fabs(*needed - sweep) > kFanSweepTolerance &&
                     *needed != previous;
       ++step) {
    itemGap = trial;
    previous = *needed;
    *needed = NeededSweep(1);
    if (sweep > *needed) {
      const double grown = trial - last_good;
      last_good = trial;
      trial += grown;
    } else {
      trial = last_good + (trial - last_good) / 2;
    }
  }
  if (*needed > sweep + kFanSweepTolerance) {
    itemGap = last_good;
    *needed = NeededSweep(1);
  }
}

double ChartShape::MeasureUsedSweep() {
  usedSweep = 0;
  for (int g = 1; g < ringCount_; ++g) {
    if (SectorCount(g) > 0) usedSweep = std::max(usedSweep, Sector(g, SectorCount(g)).End());
  }
  return usedSweep;
}

void ChartShape::Turn(double angle) {
  if (angle == 0) return;
  for (int g = 1; g < ringCount_; ++g) {
    for (int i = 1; i < rings_[g].nextIndex; ++i) Sector(g, i).start += angle;
  }
}

void ChartShape::Rotate(FamilyFile* file, StyleSet set, std::uint32_t flags) {
  MeasureUsedSweep();
  const bool quarter = std::fabs((endAngle - startAngle) - Fan_Pi / 2) < 1e-9;
  rotation = 0;
  if (Style_GetValue(file, set, 0, 0, kStyleKeyFanRotate) == 1) {
    if (quarter && usedSweep < Fan_Pi / 2) {
      rotation = (Fan_Pi / 2 - usedSweep) / 2;
    } else if (!quarter && usedSweep < Fan_Pi) {
      rotation = (Fan_Pi - usedSweep) / 2;
    }
  }
  if ((flags & kFanBuildDescendant) != 0) rotation += quarter ? 3 * Fan_Pi / 2 : Fan_Pi;
  Turn(rotation);
}

namespace {

// True when some turn of the axis direction `axis` lies strictly inside (s, t).
bool crosses(double s, double t, double axis) {
  const double turn = 2 * Fan_Pi;
  const double k = std::floor((s - axis) / turn) + 1;
  return axis + k * turn < t;
}

// A coordinate of the chart's plane as a rectangle holds it: a fan that could not be fitted may
// reach far past 32 bits, and is held at the edge.
std::int32_t plane_coord(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

// The box reaches the outer radius in every axis direction a sector passes, and its corners
// otherwise. (Every turn of an axis counts, so a sector rotated past a full turn is bounded by
// what it covers.)
void ChartShape::Extend(int ring, int index, double* box, bool* any) {
  auto extend = [&](double x, double y) {
    if (!*any) {
      box[0] = box[1] = x;
      box[2] = box[3] = y;
      *any = true;
      return;
    }
    box[0] = std::min(box[0], x);
    box[1] = std::max(box[1], x);
    box[2] = std::min(box[2], y);
    box[3] = std::max(box[3], y);
  };
  const double r = rings_[ring].innerRadius;
  const double outer = r + rings_[ring].width;
  const FanSector& sec = Sector(ring, index);
  const double s = sec.start;
  const double t = sec.End();
  for (double a : {s, t}) {
    extend(r * std::cos(a), r * std::sin(a));
    extend(outer * std::cos(a), outer * std::sin(a));
  }
  if (crosses(s, t, 0)) extend(outer, 0);
  if (crosses(s, t, Fan_Pi / 2)) extend(0, outer);
  if (crosses(s, t, Fan_Pi)) extend(-outer, 0);
  if (crosses(s, t, 3 * Fan_Pi / 2)) extend(0, -outer);
}

void ChartShape::FindBounds() {
  double box[4] = {0, 0, 0, 0};  // left, right, lowest and highest upward y
  bool any = false;
  for (int g = 1; g < ringCount_; ++g) {
    for (int i = 1; i < rings_[g].nextIndex; ++i) Extend(g, i, box, &any);
  }
  bounds_[0] = plane_coord(box[0]);
  bounds_[1] = plane_coord(-box[2]);
  bounds_[2] = plane_coord(box[1]);
  bounds_[3] = plane_coord(-box[3]);
}

RECT ChartShape::SectorRect(int ring, int index) {
  double box[4] = {0, 0, 0, 0};
  bool any = false;
  if (ring >= 1 && ring < ringCount_ && index >= 1 && index < rings_[ring].nextIndex) {
    Extend(ring, index, box, &any);
  }
  return RECT{plane_coord(box[0]), plane_coord(-box[3]), plane_coord(box[1]), plane_coord(-box[2])};
}

double ChartShape::CentreDiscRadius() {
  if (ringCount_ < 2 || SectorCount(1) == 0) return 0;
  const FanSector& root = Sector(1, 1);
  return (std::hypot(double(root.boxDepth), double(root.boxBreadth)) + ringGap / 2) / 2;
}

int ChartShape::HitTest(double angle, double radius, double* sector) {
  if (!std::isfinite(angle) || !std::isfinite(radius)) return 0;
  const double x = Fan_WithinTurn(angle);
  for (int g = 1; g < ringCount_; ++g) {
    const FanRing& ring = rings_[g];
    if (!(ring.innerRadius < radius && radius < ring.innerRadius + ring.width)) continue;
    for (int i = 1; i < ring.nextIndex; ++i) {
      const FanSector& sec = Sector(g, i);
      const double s = Fan_WithinTurn(sec.start);
      double e = Fan_WithinTurn(sec.End());
      // A sector of a whole turn (the centre disc) holds every angle.
      if (sec.size >= 2 * Fan_Pi) e = s + 2 * Fan_Pi;
      const bool inside = s <= e ? s < x && x < e : (x > 0 && x < e) || (s < x && x < 2 * Fan_Pi);
      if (!inside) continue;
      if (sector != nullptr) {
        sector[0] = s;
        sector[1] = e;
        sector[2] = ring.innerRadius;
        sector[3] = ring.innerRadius + ring.width;
      }
      return sec.node;
    }
    return 0;
  }
  return 0;
}

RECT ChartShape::GetBounds() const { return RECT{bounds_[0], bounds_[3], bounds_[2], bounds_[1]}; }

bool ChartShape::Build(FamilyFile* file, StyleSet set, FanLayout* layout, FanBoxMeasure* measure,
                       std::uint32_t flags) {
  ApplyDensity(file, set);
  if (built != 0) return true;
  built = 1;
  layout_ = layout;
  if (layout->NodeCount() >= layout->Root() && ringCount_ > 1) {
    const int root = Populate(layout->Root(), 1, 0);
    Sector(1, root).connector = 0;
  }
  for (int g = 1; g < ringCount_; ++g) {
    for (int i = 1; i < rings_[g].nextIndex; ++i) {
      FanSector& s = Sector(g, i);
      const FanBoxSize box = measure->Measure(*layout, s.node, g);
      s.boxDepth = std::clamp(box.depth, kFanMinBox, kFanMaxBox);
      s.boxBreadth = std::clamp(box.breadth, kFanMinBox, kFanMaxBox);
    }
  }
  // Item 150 is stored inverted: 0 gives every ring the width of the widest.
  SetRingWidths(Style_GetValue(file, set, 0, 0, kStyleKeyVariableSize) == 0);
  SetCentreRadius(kFanCentreRadius);
  const double sweep = endAngle - startAngle;
  double needed = NeededSweep(1);
  bool met = true;
  if (needed > sweep) met = FitCentre(sweep, &needed);
  if (met && growGap != 0 && sweep > needed) GrowGap(sweep, &needed);
  if (spread == 0) Compact();
  Rotate(file, set, flags);
  FindBounds();
  return met;
}
