// The fan box size rules.
#include "app/charts/fans/fan_measure.h"

#include "app/charts/fans/fan_layout.h"
#include "app/records/family_links.h"

FanBoxSize Fan_BoxSizeOf(const FanComposedBox& box) {
  // A height of 400 becomes 390 for a family box and 380 otherwise; with width 1000 and text width
  // 900 the margin adds 50 to that.
  const int height = box.height - box.height / (box.familyBox ? 40 : 20);
  FanBoxSize size{box.width + 200, height + (box.width - box.textWidth) / 2};
  if (box.doubleFrame) {
    const int grow = box.frameSpacing + 2 * box.frameLine;
    size.depth += grow;
    size.breadth += grow;
  }
  return size;
}

bool Fan_UsesFamilyBox(FamilyFile* file, const FanLayout& layout, int node, bool ancestor_fan) {
  if (!ancestor_fan) return false;
  const bool wanted = node == layout.Root() ? layout.OptionA() != 0 : layout.OptionB() != 0;
  const std::uint32_t person = layout.Record(node);
  // Record 0 is a blank box and is ruled out before its parents are looked up.
  return wanted && person != 0 && Ind_GetPreferredParents(file, person) != 0;
}
