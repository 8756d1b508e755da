// The relationship highlight on a fan chart: the layout's nodes as the boxes of the highlight's
// graph (FanPathNode), walked up through parents and down through spouses and children, and the
// selection mark set on every box of the shortest chain.
#pragma once

#include "app/names/style_set.h"

class FanLayout;
struct FamilyFile;

// Clears every node's selection mark, then marks the chain between the two individuals the set
// names: true when a chain was marked.
bool RelPath_MarkFan(FanLayout* layout, FamilyFile* file, StyleSet set);
