// The descendant tree's text for Edit > Copy: every chart's boxes in the tree's order, one tab
// deeper a generation below the chart's root, a continuation box as its own line.
#pragma once

#include "platform/win/types.h"

// The text as a global block for the clipboard; null before the tree is built.
HGLOBAL DescTreeView_CopyText(HWND window);
// The view's answer to the framework's request for its text: the block into *(HGLOBAL*) lparam.
LRESULT DescTreeView_OnCopyText(HWND window, LPARAM lparam);
