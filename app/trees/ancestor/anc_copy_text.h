// The ancestor tree's text for Edit > Copy: every chart's boxes as an outline, each individual
// followed by the father's line, then the mother's, one tab deeper a generation.
#pragma once

#include "app/trees/ancestor/anc_view_window.h"
#include "platform/win/types.h"

// The text as a global block for the clipboard; null before the tree is laid out.
HGLOBAL AncTree_CopyText(AncTreeState* record);
// The view's answer to the framework's request for its text: the block into *(HGLOBAL*) lparam.
LRESULT AncTree_OnCopyText(AncTreeState* record, LPARAM lparam);
