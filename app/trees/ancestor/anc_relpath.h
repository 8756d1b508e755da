// The relationship path highlight on the ancestor tree: every chart's boxes as a graph (each box
// linked to the boxes of its parents, a chart's top link box to the repeated root above it, and
// the link box that leads to a chart paired with that chart's top link box), the chain between
// the two individuals of the view's settings, and the relationship mark (kAncBoxRelationshipMark)
// on its boxes. The layout calls it once after each outermost build.
#pragma once

struct AncView;

// Clears every chart's marks, then marks the chain; true when a chain was marked.
bool RelPath_MarkAncTree(AncView* view);
