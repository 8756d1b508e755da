// The hourglass fan: an ancestor fan opening upward and a descendant fan opening downward around
// one centre disc, over one hourglass layout. Both halves get the same ring widths, so that their
// rings line up across the centre, and the starting person takes no angle in either.
#pragma once

#include <memory>

#include "app/charts/fans/fan_shape.h"

// Bits of the view's fan flags that the hit test sets: the hit lies in the centre disc, or in the
// descendant half.
constexpr unsigned kFanHitDescendants = 1u << 6;
constexpr unsigned kFanHitCentre = 1u << 7;

class HrgFanShape final : public ShapeBase {
 public:
  HrgFanShape(double ancestor_start, double ancestor_end, int ancestor_generations,
              double descendant_start, double descendant_end, int descendant_generations,
              double ring_gap, double item_gap);

  // Builds both halves and joins them. False when either half could not meet its sweep.
  bool Build(FamilyFile* file, StyleSet set, FanLayout* layout, FanBoxMeasure* measure,
             std::uint32_t flags);
  // The union of the halves' bounds and the square around the centre disc.
  RECT GetBounds();
  // Within the descendant half's centre radius: node 1, with kFanHitCentre set in fan_flags;
  // else the descendant half (kFanHitDescendants set on a hit), else the ancestor half.
  int HitTest(double angle, double radius, double* sector, unsigned* fan_flags);
  int HitTest(double angle, double radius, double* sector) override {
    unsigned flags = 0;
    return HitTest(angle, radius, sector, &flags);
  }

  AncFanShape& Ancestors() { return *ancestors_; }
  DescFanShape& Descendants() { return *descendants_; }

 private:
  void Join();

  std::unique_ptr<AncFanShape> ancestors_;
  std::unique_ptr<DescFanShape> descendants_;
};
