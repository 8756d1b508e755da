// The relationship path highlight on the descendant tree: every chart's boxes as a graph (a
// spouse box linked to its descendant's box, a child's box to the box its family hangs from, a
// continuation box to the box it belongs to, and a continuation box pointing back to an earlier
// chart paired with the box of that chart that leads to this one), the chain between the two
// individuals of the view's settings, and the relationship mark (kDescNodeRelationship) on its
// boxes. The layout calls it once after each outermost build, books included.
#pragma once

struct DescView;

// Clears every chart's marks, then marks the chain; true when a chain was marked.
bool RelPath_MarkDescTree(DescView* view);
