// The rules that turn a composed chart box into a fan box's size, and the choice of a family box.
// The chart boxes themselves (composing a person's lines, a family's) belong to the view's box
// engine; these rules sit between it and the shape.
#pragma once

#include "app/charts/fans/fan_shape.h"

struct FamilyFile;

// A composed box as the box engine measured it.
struct FanComposedBox {
  int width = 0;
  int height = 0;
  int textWidth = 0;
  bool familyBox = false;
  // The double frame (box style 3): its spacing and line width.
  bool doubleFrame = false;
  int frameSpacing = 0;
  int frameLine = 0;
};

// Depth = width + 200; breadth = the height, less a fortieth for a family box or a twentieth for
// any other (integer divisions), plus the margin beside the text; a double frame adds its spacing
// and twice its line width to both.
FanBoxSize Fan_BoxSizeOf(const FanComposedBox& box);

// A family box (the person with the other children of its preferred parent family) is used only
// in the ancestor fan: for the starting person with option A (item 16), for anyone else with
// option B (item 315), and only for a person who has a preferred parent family.
bool Fan_UsesFamilyBox(FamilyFile* file, const FanLayout& layout, int node, bool ancestor_fan);
