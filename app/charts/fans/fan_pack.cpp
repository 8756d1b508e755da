// The packing of the sectors along their rings and the two compaction passes.
//
// Every position is an absolute angle, so positions in different rings compare directly. A
// running end is the largest end of every sector placed earlier in the same pass, whatever its
// ring. The passes recurse over the rings: their depth is the shape's generation count.
#include <algorithm>

#include "app/charts/fans/fan_shape.h"

namespace {

// Moves smaller than this are not made by the right pass; a sector is examined again after a
// move at most this often, so rounding can never keep it moving.
constexpr double kFanSmallestMove = 1e-6;
constexpr int kFanMaxPushes = 64;

}  // namespace

double ChartShape::AngularGap(int d) const {
  const double r = rings_[d].innerRadius;
  return r != 0 ? itemGap / r : 0;
}

double ChartShape::NeededSweep(int first_sector) {
  const int count = SectorCount(1);
  if (ringCount_ < 2 || count == 0) return 0;
  Pack(1, 1, count, count, 0, 0, first_sector);
  double needed = 0;
  for (int g = 0; g < ringCount_; ++g) {
    const int n = SectorCount(g);
    if (n == 0) continue;
    const double end = Sector(g, n).End();
    if (end <= needed) continue;
    needed = end;
    const double gap = AngularGap(g);
    if (rings_[g].innerRadius != 0 && Sector(g, 1).start < gap) {
      needed += gap - Sector(g, 1).start;
    }
  }
  return needed;
}

double ChartShape::Pack(int d, int first, int last, int anchor, double x, double b, int flag) {
  const double r = rings_[d].innerRadius;
  for (int i = first; i <= last; ++i) {
    FanSector& s = Sector(d, i);
    s.size = r != 0 ? s.boxBreadth / r : 0;
    if (flag == 0 && i == first) s.size = 0;
    const double e = MinStart(d, i);
    s.start = spread != 0 ? std::max(b, e) : e;
    if (i == anchor && s.Centre() < x) s.start = x - s.size / 2;
    if (s.firstChild != 0) {
      const double g = Pack(d + 1, s.firstChild, s.lastChild, s.lastAnchor, s.Centre(), b, 1);
      b = std::max(b, g);
      const FanSector& fa = Sector(d + 1, s.firstAnchor);
      if (s.Centre() < fa.Centre()) s.start = fa.Centre() - s.size / 2;
      const FanSector& la = Sector(d + 1, s.lastAnchor);
      if (s.Centre() > la.Centre())
        NudgeLast(d + 1, s.lastAnchor, s.lastChild, s.Centre() - la.Centre());
      if (spread != 0) {
        const double mid = (Sector(d + 1, s.firstAnchor).Centre() + la.Centre()) / 2;
        if (s.End() < b) {
          if (b + s.size > mid + s.size / 2 && mid - s.size / 2 > s.start) {
            s.start = mid - s.size / 2;
          }
        } else if (s.Centre() - mid > 0) {
          ShiftSubtree(d + 1, s.firstChild, s.lastChild, std::max(s.Centre() - mid, b - g));
        }
      }
    }
    b = std::max(b, s.End());
  }
  return b;
}

// The last child moves right, and with it the spouses after it in its block (from its own
// sector to the block's end, which is one sector in an ancestor fan): the anchor that placed the
// parent is the child's own sector, so moving only the block's last sector would leave the parent
// beyond its children.
void ChartShape::NudgeLast(int d, int from, int last, double delta) {
  for (int i = from; i <= last; ++i) {
    FanSector& s = Sector(d, i);
    s.start += delta;
    if (s.firstChild == 0) continue;
    const FanSector& la = Sector(d + 1, s.lastAnchor);
    if (s.Centre() > la.Centre())
      NudgeLast(d + 1, s.lastAnchor, s.lastChild, s.Centre() - la.Centre());
  }
}

void ChartShape::ShiftSubtree(int d, int first, int last, double delta) {
  for (int i = first; i <= last; ++i) {
    FanSector& s = Sector(d, i);
    s.start += delta;
    if (s.firstChild != 0) ShiftSubtree(d + 1, s.firstChild, s.lastChild, delta);
  }
}

double ChartShape::MinStart(int d, int s) {
  double m = s == 1 ? 0 : Sector(d, s - 1).End() + AngularGap(d);
  if (keepClear != 0) {
    const FanSector& sec = Sector(d, s);
    if (sec.parentLeft != 0) m = std::max(m, Sector(d - 1, sec.parentLeft).End());
    if (sec.childrenLeft != 0 && d < LastRing()) {
      m = std::max(m, Sector(d + 1, sec.childrenLeft).End());
    }
  }
  return m;
}

double ChartShape::MaxStart(int d, int s, double slack) {
  const FanSector& sec = Sector(d, s);
  double v = endAngle - sec.size;
  if (s + 1 < rings_[d].nextIndex) v = Sector(d, s + 1).start - sec.size - AngularGap(d);
  if (d >= 2) {
    const int after_parent = sec.parentLeft + 2;
    if (after_parent < rings_[d - 1].nextIndex) {
      v = std::min(v, Sector(d - 1, after_parent).start - sec.size + slack);
    }
  }
  if (d < LastRing()) {
    const int after = (sec.lastChild != 0 ? sec.lastChild : sec.childrenLeft) + 1;
    if (after < rings_[d + 1].nextIndex) v = std::min(v, Sector(d + 1, after).start - sec.size);
  }
  return v;
}

// The sectors a block moves with form one range in every ring below it; the last sector of
// each range is the one that can run into what follows.
double ChartShape::Room(int d, int first, int last, double limit) {
  double room = MaxStart(d, last, limit) - Sector(d, last).start;
  while (room > 0 && d < LastRing()) {
    int next_first = 0;
    int next_last = 0;
    for (int i = first; i <= last; ++i) {
      const FanSector& s = Sector(d, i);
      if (s.firstChild == 0) continue;
      if (next_first == 0) next_first = s.firstChild;
      next_last = s.lastChild;
    }
    if (next_first == 0) break;
    ++d;
    first = next_first;
    last = next_last;
    room = std::min(room, MaxStart(d, last, 0) - Sector(d, last).start);
  }
  return std::max(room, 0.0);
}

void ChartShape::Compact() {
  if (spread != 0 || ringCount_ < 2 || SectorCount(1) == 0) return;
  PushRight(1, 1, SectorCount(1), endAngle);
  Centre(1, 1, SectorCount(1), endAngle);
}

bool ChartShape::PushRight(int d, int first, int last, double limit) {
  bool changed = false;
  // The latest centre of a sector's children: its own latest centre, and for the first sector
  // of the range no further than the range's limit.
  auto children_limit = [&](int i) {
    const FanSector& s = Sector(d, i);
    double lim = MaxStart(d, i, 0) + s.size / 2;
    if (i == first) lim = std::min(lim, limit);
    return lim;
  };
  auto recentre = [&](int i, bool children_changed) {
    FanSector& s = Sector(d, i);
    const FanSector& child = Sector(d + 1, s.firstChild);
    if (children_changed && child.Centre() > s.Centre()) {
      s.start = child.Centre() - s.size / 2;
      changed = true;
    }
  };
  {
    const FanSector& s = Sector(d, last);
    if (s.firstChild != 0) {
      recentre(last, PushRight(d + 1, s.firstChild, s.lastChild, children_limit(last)));
    }
  }
  for (int i = last - 1; i >= first; --i) {
    FanSector& s = Sector(d, i);
    if (s.firstChild != 0) {
      PushRight(d + 1, s.firstChild, s.lastChild, children_limit(i));
      recentre(i, true);
    }
    for (int push = 0; push < kFanMaxPushes; ++push) {
      const double room = std::min(Room(d, i, i, endAngle), limit - s.Centre());
      if (room <= kFanSmallestMove) break;
      PushBlock(d, i, room);
      changed = true;
    }
  }
  return changed;
}

void ChartShape::PushBlock(int d, int s, double delta) {
  FanSector& sec = Sector(d, s);
  sec.start += delta;
  if (sec.firstChild == 0) return;
  const FanSector& la = Sector(d + 1, sec.lastAnchor);
  if (sec.Centre() > la.Centre())
    PushRange(d + 1, sec.firstChild, sec.lastChild, sec.Centre() - la.Centre());
}

void ChartShape::PushRange(int d, int first, int last, double delta) {
  for (int i = last; i >= first; --i) {
    const double move = i == last ? delta : std::min(delta, MaxStart(d, i, 0) - Sector(d, i).start);
    if (move > 0) PushBlock(d, i, move);
  }
}

void ChartShape::Centre(int d, int first, int last, double limit) {
  for (int i = last; i >= first; --i) {
    FanSector& s = Sector(d, i);
    if (s.firstChild == 0) continue;
    double lim = MaxStart(d, i, 0) + s.size / 2;
    if (i == first) lim = std::min(lim, limit);
    Centre(d + 1, s.firstChild, s.lastChild, lim);
    const double mid =
        (Sector(d + 1, s.firstAnchor).Centre() + Sector(d + 1, s.lastAnchor).Centre()) / 2;
    const double c = s.Centre();
    if (mid >= c) {
      double latest = MaxStart(d, i, 0);
      if (i == first) latest = std::min(latest, limit - s.size / 2);
      const double room = latest - s.start;
      if (mid - c < room) {
        s.start += mid - c;
      } else if (room > 0) {
        s.start += room;
      }
    } else {
      const double move = std::min(c - mid, Room(d + 1, s.firstChild, s.lastChild, endAngle));
      if (move > 0) ShiftSubtree(d + 1, s.firstChild, s.lastChild, move);
    }
  }
}
