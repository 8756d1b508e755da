// The viewer's tab strip: one tab standing on end along the right edge of the pane area for each
// pane the open CD has (index, volume, entry, record). The current tab is drawn in front with its
// own picture; the others cascade behind it, each shifted a few pixels right, overlapping
// vertically as much as the pane's height needs. Tab texts run downwards in the viewer's tab
// font (`tabFont`, escapement 270 degrees).
//
// A tab's shape is a trapezoid: full height at its left end, `tabBevelTop` and `tabBevelBottom`
// shorter at the top and the bottom of its right end; the picture's last `tabRightMargin` columns
// lie outside it. The pictures come from KsView_LoadBitmaps (ks_frame.h).
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"

class KsLook;

constexpr unsigned kKsStringTabIndex = 8000;
constexpr unsigned kKsStringTabVolume = 8001;
constexpr unsigned kKsStringTabEntry = 8002;

// Rebuilds the tab list for the open CD from the indexes it has: the index pane (`idxName`), the
// volume pane (`idxSearch` or `idxVolume`, not on an archive CD whose record index holds tree
// documents), the entry pane (`idxIndirect`) and the record pane (`idxRecord`, its text set by
// the panes). Sets the four tab-number fields and `tabCount`.
void KsTabs_Build(KsViewRecord* record);
// x and y of every tab from `paneRect`, `curTab` and the tab size.
void KsTabs_Layout(KsViewRecord* record);
// Paints the strip back to front, the current tab last.
void KsTabs_Paint(HDC dc, KsViewRecord* record);
// The tab under the point, front to back, or -1.
int KsTabs_HitTest(int x, int y, const KsViewRecord* record);
// Whether the point lies in the shape of a tab of the size at the tab's position.
bool KsTabs_HitTestOne(const KsLook& look, const KsTab& tab, int x, int y, int width, int height);
// 1 when the text (cut to the tab's 19 characters, control characters left out) differs from the
// tab's and was set, 0 when it was equal or the tab does not exist.
int KsTabs_SetText(KsViewRecord* record, int tab, const char* text);
// Where the tab's text lies: the tab's height, as wide as the text is high, centred on the tab.
void KsTabs_TextRect(KsViewRecord* record, HDC dc, const char* text, RECT* out, int tab);
// Repaints the tab's text area at once.
void KsTabs_RepaintTab(KsViewRecord* record, int tab);
// Writes the text centred along a tab whose centre line is at x, from y down `height`, clipped to
// that band.
void KsTabs_DrawCenteredText(HDC dc, const char* text, int x, int y, int height);
