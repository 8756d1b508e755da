// The record of the dialog library's tree styles sheet as the settings dialogs fill it.
#pragma once

#include <cstdint>

#include "app/trees/settings/view_settings.h"
#include "gvxmfc/gvxmfc.h"

struct FamilyFile;

// The record from the view's property set, with the five callbacks. A first individual that is
// missing (or deleted, or beyond the file) becomes the current one, with a second chosen by the
// tree type.
void TreeStyles_Fill(const ViewDlgRec* record, int tree_type, TreeStyleRec* rec);
// The second individual of a highlighted relationship when none is stored: for the ancestor
// trees a parent, for the descendant trees a spouse or child, for the mixed trees any close
// relative, none for the timeline.
std::uint32_t TreeStyles_DefaultSecond(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg,
                                       int tree_type);
