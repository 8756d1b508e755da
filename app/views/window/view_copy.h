// Copying a view: the whole document recorded as a metafile picture and the kind's text, both put
// on the clipboard by Edit > Copy; and the confirmation before a report view is published online.
#pragma once

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

// Ini switch (section Options) that paints the page background into copied pictures.
inline constexpr const char* kViewIniMetaBackColor = "MetaBackColor";
// Units per inch the copied picture declares.
inline constexpr int kViewCopyUnitsPerInch = 2400;
// Border around the document in a copied picture, in document units.
inline constexpr int kViewCopyBorder = 36;

// The whole document as a metafile (every page in page mode, stacked), with a border of 36 units;
// null when it cannot be made (errors below level 6 are cleared).
HMETAFILE View_RenderMetafile(HWND window);
// Puts the view's picture (unless the view copies no picture) and its text on the clipboard.
void View_CopyToClipboard(HWND window);
// Asks to publish the report view online and, unless cancelled, has the kind publish it.
void View_PublishOnline(HWND window);
