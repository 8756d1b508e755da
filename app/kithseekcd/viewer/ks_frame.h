// The viewer's frame pictures and the applying of a CD's display design: the nine frame pieces
// (plain bitmaps below 8 bits a pixel, DIBs with a palette made from them at 8 bits or more), the
// tab pictures, and, for every CD opened, its hit icon, title font and title text.
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"

// Clears the nine frame-piece slots and the palette, then loads the current design's pieces for
// the colour depth (bits a pixel); the corner size is piece 0's. A piece that cannot be loaded
// raises 425 with Retry.
void KsSplash_LoadBitmaps(KsViewRecord* record, int depth);
// Frees the frame as last painted (made again at the next paint).
void KsSplash_FreeFrameCache(KsViewRecord* record);
// Frees the frame pieces, the painted frame, the tab pictures and mask, and the palette.
void KsSplash_FreeBitmaps(KsViewRecord* record);
// Loads the current design's tab pictures: as DIBs with the mask when the viewer holds a palette,
// else as plain bitmaps; sets the tab width and height.
void KsView_LoadBitmaps(KsViewRecord* record, int depth);
// Selects the open CD's design (item 159, clamped to the last design; 0 without the item or a
// database) and applies it: a design other than the current one frees the old pictures (when a
// CD was shown before, had_cd) and loads its own; every CD gets its hit icon, title font and
// title. An error leaves with the window's device context released.
void ArchCDDesign_Apply(KsViewRecord* record, int had_cd);
