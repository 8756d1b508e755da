// The hourglass fan: the two halves built, joined, repacked and turned.
#include "app/charts/fans/fan_hourglass.h"

#include <algorithm>
#include <cmath>

// The two halves are separate shapes given the same gaps; the descendant one is marked as an
// hourglass half here, before any Build call can run.
HrgFanShape::HrgFanShape(double ancestor_start, double ancestor_end, int ancestor_generations,
                         double descendant_start, double descendant_end, int descendant_generations,
                         double ring_gap, double item_gap)
    : ancestors_(std::make_unique<AncFanShape>(ancestor_start, ancestor_end, ancestor_generations,
                                               ring_gap, item_gap)),
      descendants_(std::make_unique<DescFanShape>(descendant_start, descendant_end,
                                                  descendant_generations, ring_gap, item_gap)) {
  descendants_->hourglassHalf = 1;
}

bool HrgFanShape::Build(FamilyFile* file, StyleSet set, FanLayout* layout, FanBoxMeasure* measure,
                        std::uint32_t flags) {
  layout_ = layout;
  // Each result goes into its own variable, so the second half is built and Join runs even when
  // the first answers false.
  const bool up = ancestors_->Build(file, set, layout, measure, flags & ~kFanBuildDescendant);
  const bool down = descendants_->Build(file, set, layout, measure, flags | kFanBuildDescendant);
  Join();
  return up && down;
}

void HrgFanShape::Join() {
  AncFanShape& a = *ancestors_;
  DescFanShape& d = *descendants_;
  // Ancestor ring i + 1 pairs with descendant ring i. With 4 ancestor and 3 descendant rings n is
  // 3, so ancestor rings 2 and 3 match descendant rings 1 and 2; rings past the shorter half keep
  // their own widths.
  const int n = std::min(d.RingCount(), a.RingCount() - 1);
  // The centre hole holds the starting person's disc and reaches the first ancestor ring.
  double centre = d.Ring(0).width;
  if (a.RingCount() > 1) centre = std::max(centre, a.Ring(1).innerRadius);
  if (a.RingCount() > 1 && a.SectorCount(1) > 0) {
    const FanSector& root = a.Sector(1, 1);
    centre = std::max(centre,
                      std::hypot(double(root.boxDepth), double(root.boxBreadth)) + d.ringGap / 2);
  }
  d.Ring(0).width = d.Ring(0).widthCopy = centre;
  for (int i = 1; i < n; ++i) {
    FanRing& up = a.Ring(i + 1);
    FanRing& down = d.Ring(i);
    const double width = std::max(up.width, down.width);
    up.width = up.widthCopy = down.width = down.widthCopy = width;
  }
  d.UpdateInnerRadii();
  if (a.RingCount() > 1) {
    // Ring 0 gives up its width and ring 1 takes the whole centre, up to where the descendants'
    // ring 1 begins; that radius is read only after d's radii were renewed for the new widths.
    a.Ring(0).width = a.Ring(0).widthCopy = 0;
    const double first = d.RingCount() > 1 ? d.Ring(1).innerRadius : centre;
    a.Ring(1).width = a.Ring(1).widthCopy = first;
  }
  a.UpdateInnerRadii();
  for (ChartShape* half : {static_cast<ChartShape*>(&a), static_cast<ChartShape*>(&d)}) {
    // Called for its packing, not its answer: the 0 gives the starting person's sector no size.
    // The used sweep is measured last because Compact moves sectors.
    half->NeededSweep(0);
    half->Compact();
    half->MeasureUsedSweep();
  }
  // Centres each used sweep on its axis: a sweep of pi gives the descendants a rotation of pi and
  // the ancestors one of 0.
  d.rotation = 3 * Fan_Pi / 2 - d.usedSweep / 2;
  a.rotation = Fan_Pi / 2 - a.usedSweep / 2;
  d.Turn(d.rotation);
  a.Turn(a.rotation);
  a.FindBounds();
  d.FindBounds();
}

RECT HrgFanShape::GetBounds() {
  const RECT up = ancestors_->GetBounds();
  const RECT down = descendants_->GetBounds();
  const LONG c = LONG(descendants_->CentreDiscRadius());
  return RECT{std::min({up.left, down.left, -c}), std::min({up.top, down.top, -c}),
              std::max({up.right, down.right, c}), std::max({up.bottom, down.bottom, c})};
}

int HrgFanShape::HitTest(double angle, double radius, double* sector, unsigned* fan_flags) {
  *fan_flags &= ~kFanHitCentre;
  if (radius <= descendants_->Ring(0).width) {
    *fan_flags |= kFanHitCentre;
    return 1;
  }
  *fan_flags &= ~kFanHitDescendants;
  if (const int node = descendants_->HitTest(angle, radius, sector); node != 0) {
    *fan_flags |= kFanHitDescendants;
    return node;
  }
  // Reached with kFanHitDescendants clear, so a miss in both halves leaves it clear too.
  return ancestors_->HitTest(angle, radius, sector);
}
