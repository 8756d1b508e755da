// The geometry of the fan charts: rings by generation, one annular sector per box, the centre
// hole's radius, the packing of the sectors along their rings, their compaction, the fan's
// rotation and its bounds. Pure geometry: the boxes are measured through FanBoxMeasure, and
// nothing here draws.
//
// Lengths are chart units (1/2400 inch at 100 %); angles are radians counter-clockwise from the
// positive x axis, and the point at angle a and radius r is (r cos a, -r sin a): y grows
// downward, so pi/2 points up. Integer coordinates truncate toward zero.
//
// Ring 0 holds no sectors: its width is the radius of the centre hole. Ring 1 holds the starting
// person (and, in a descendant fan, that person's spouses); ring g holds generation g. Sector
// indexes count from 1 in each ring.
//
// Invariants after a build (the tests check them over random families):
//   (1) the sectors of one ring follow each other without overlapping;
//   (2) every sector lies in the ring of its node's generation;
//   (3) without the spread flag ("Condensed", "Squished"), a parent's centre lies between the
//       centres of its first and last anchor.
// Every angle and radius a build produces is finite: a box measured as zero or negative takes
// the smallest box size, and a sweep the fan cannot meet is reported, not looped on.
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "app/store/paged_array.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

class FanLayout;
struct FamilyFile;

// Set once at start-up; every angle of the fans is taken from it.
extern const double Fan_Pi;
double Fan_DegToRad(double degrees);
double Fan_RadToDeg(double radians);
// The logical point at angle a and radius r: (r cos a, -r sin a), truncated toward zero.
POINT Fan_PointAt(double angle, double radius);
// The angle moved into [0, 2 pi).
double Fan_WithinTurn(double angle);
// The angle (in [0, 2 pi)) and radius of a logical point.
void Fan_PolarOf(POINT p, double* angle, double* radius);

// How close the needed sweep is brought to the fan's sweep (radians).
constexpr double kFanSweepTolerance = 0.001;
// The centre radius before any bisection, and the view's gaps.
constexpr double kFanCentreRadius = 2400;
constexpr double kFanRingGap = 1000;
constexpr double kFanItemGap = 500;
// The smallest and largest box a measurement may give; anything outside is taken as these.
constexpr int kFanMinBox = 24;
constexpr int kFanMaxBox = 240000;
// The bisection's and the gap growth's steps: far more than a reachable tolerance needs.
constexpr int kFanMaxSteps = 200;

// Densities (item 199, or 236 for the descendant half of an hourglass fan).
constexpr int kFanGenerous = 1;
constexpr int kFanCondensed = 2;
constexpr int kFanSquished = 3;

// Build flag: a descendant fan, turned to open downward.
constexpr std::uint32_t kFanBuildDescendant = 0x80000000u;

// One box of the fan.
struct FanSector {
  double start;
  double size;
  std::int32_t parentLeft;    // in the previous ring: the sector just before this one's parent
  std::int32_t childrenLeft;  // in the next ring: the sector just before its first child
  std::int32_t firstChild;
  std::int32_t lastChild;
  std::int32_t firstAnchor;
  std::int32_t lastAnchor;
  std::int32_t connector;  // a line joins it to its parent
  std::int32_t spouse;     // a spouse sector after its partner
  std::int32_t node;       // the layout's node
  std::int32_t boxDepth;
  std::int32_t boxBreadth;

  double Centre() const { return start + size / 2; }
  double End() const { return start + size; }
};

struct FanRing {
  double width;        // radial depth; in ring 0 the centre radius
  double innerRadius;  // the widths of the rings before it
  double widthCopy;
  PagedArray sectors;  // of FanSector, index 0 unused
  std::int32_t nextIndex;
};

// The measured size of one box: its radial depth and its breadth along the inner edge.
struct FanBoxSize {
  int depth;
  int breadth;
};

class FanBoxMeasure {
 public:
  virtual ~FanBoxMeasure() = default;
  virtual FanBoxSize Measure(const FanLayout& layout, int node, int ring) = 0;
};

class ShapeBase {
 public:
  ShapeBase() = default;
  virtual ~ShapeBase() = default;
  ShapeBase(const ShapeBase&) = delete;
  ShapeBase& operator=(const ShapeBase&) = delete;
  // The node of the sector that holds the polar point, or 0; with sector given, its start, end
  // (both within [0, 2 pi]), inner and outer radius. Nothing is hit unless a shape says so.
  virtual int HitTest(double angle, double radius, double* sector) {
    (void)angle;
    (void)radius;
    (void)sector;
    return 0;
  }

  FanLayout* Layout() const { return layout_; }

  int fits = 1;

 protected:
  FanLayout* layout_ = nullptr;
};

class ChartShape : public ShapeBase {
 public:
  ChartShape(double start_angle, double end_angle, int generations, double ring_gap,
             double item_gap);
  ~ChartShape() override;

  // Lays the chart out from the layout's nodes once; later calls only apply the density flags
  // again. Bit 31 of flags marks a descendant fan. False when the needed sweep could not be
  // brought within the tolerance of the sweep (the fan is then left at the smallest centre
  // radius found that keeps it within its sweep, when there is one).
  bool Build(FamilyFile* file, StyleSet set, FanLayout* layout, FanBoxMeasure* measure,
             std::uint32_t flags);
  // Normalised: left the smallest x, top -(largest upward y), right the largest x, bottom
  // -(smallest upward y).
  RECT GetBounds() const;
  // As stored: (smallest x, -(smallest upward y), largest x, -(largest upward y)).
  const std::int32_t* StoredBounds() const { return bounds_; }
  // The first ring whose band (its gap included) holds the radius, then the first of its
  // sectors whose angles hold the angle, across the 2 pi seam too.
  int HitTest(double angle, double radius, double* sector) override;
  // The logical rectangle around one sector, normalised, by the bounds' rule.
  RECT SectorRect(int ring, int index);
  // The radius of the centre disc that shows the starting person: half the diagonal of its box
  // and half the ring gap.
  double CentreDiscRadius();

  virtual int GetDensity(FamilyFile* file, StyleSet set);
  virtual void SetDensity(FamilyFile* file, StyleSet set, int value);
  // Fills the rings from the layout's node links: the sector index the node receives.
  virtual int Populate(int node, int ring, int connector) = 0;

  // The packing of the whole fan from ring 1: the angle it needs. With first_sector 0 the
  // starting person takes no angle.
  double NeededSweep(int first_sector);
  // The right pass and the centring pass over ring 1.
  void Compact();
  double MinStart(int d, int s);
  double MaxStart(int d, int s, double slack);
  // The free room of sectors first..last and their subtrees toward the end angle, never below 0.
  double Room(int d, int first, int last, double limit);

  FanRing& Ring(int i) { return rings_[i]; }
  FanSector& Sector(int ring, int index) {
    return *static_cast<FanSector*>(PagedArray_Slot(&rings_[ring].sectors, std::uint32_t(index)));
  }
  int SectorCount(int ring) const { return rings_[ring].nextIndex - 1; }
  int RingCount() const { return ringCount_; }
  // Ring 0's width; the inner radii follow.
  void SetCentreRadius(double radius);
  void UpdateInnerRadii();
  // Sets each ring's width from its measured boxes (same_width: every ring from 1 the deepest
  // box of the chart), plus the ring gap.
  void SetRingWidths(bool same_width);

  int built = 0;
  int keepClear = 0;
  int spread = 0;
  int growGap = 0;
  double startAngle;
  double endAngle;
  int descendant = 0;
  double ringGap;
  double itemGap;
  double rotation = 0;
  double usedSweep = 0;

 protected:
  // A new sector in ring g with its neighbour indexes fixed.
  int NewSector(int g, int node, int connector);
  int LastRing() const { return ringCount_ - 1; }

 private:
  void ApplyDensity(FamilyFile* file, StyleSet set);
  bool FitCentre(double sweep, double* needed);
  void GrowGap(double sweep, double* needed);
  void Rotate(FamilyFile* file, StyleSet set, std::uint32_t flags);
  // Adds the extent of one sector to the running bounds (left, right, lowest and highest
  // upward y).
  void Extend(int ring, int index, double* box, bool* any);

 public:
  // The largest end of the last sector of any ring, as the packing left it.
  double MeasureUsedSweep();
  // Adds the angle to the start of every sector.
  void Turn(double angle);
  void FindBounds();

 private:
  double AngularGap(int d) const;
  double Pack(int d, int first, int last, int anchor, double x, double b, int flag);
  void NudgeLast(int d, int from, int last, double delta);
  void ShiftSubtree(int d, int first, int last, double delta);
  bool PushRight(int d, int first, int last, double limit);
  void PushBlock(int d, int s, double delta);
  void PushRange(int d, int first, int last, double delta);
  void Centre(int d, int first, int last, double limit);

  double createdRingGap_;
  double createdItemGap_;
  FanRing* rings_;
  int ringCount_;
  std::int32_t bounds_[4] = {};
};

class AncFanShape final : public ChartShape {
 public:
  AncFanShape(double start_angle, double end_angle, int generations, double ring_gap,
              double item_gap);
  int Populate(int node, int ring, int connector) override;
};

class DescFanShape final : public ChartShape {
 public:
  DescFanShape(double start_angle, double end_angle, int generations, double ring_gap,
               double item_gap);
  int Populate(int node, int ring, int connector) override;
  int GetDensity(FamilyFile* file, StyleSet set) override;
  void SetDensity(FamilyFile* file, StyleSet set, int value) override;

  int hourglassHalf = 0;

 private:
  // The node's own sector and one per spouse: the block's first and last index.
  int PopulateBlock(int node, int ring, int connector, int* block_end);
};

// The fan's sweep as the view makes it: the "Shape" angle in radians, a stored 0 (or any value
// but 90 and 360) taken as 180 degrees.
double FanShape_Sweep(FamilyFile* file, StyleSet set);
