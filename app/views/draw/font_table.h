// The process-wide font table and its pool of live fonts.
//
// Views register the fonts they draw with (a LOGFONT each) and refer to them by index (1..109;
// 0 is no font). Only kFontPoolSize font objects exist at a time: they sit in a
// most-recently-used list, and when another is needed the least recently used one gives up its
// font. Each object is measured once on the reference device it is first selected into: its
// average character width, break character and that character's width; it is then made again
// with that average width, so that it keeps one width in reference-device units whatever device
// it is drawn on. Views call Font_ResetObjects whenever the reference device changes.
//
// Invariants:
//   (1) An entry's object, when not null, is in the most-recently-used list and names the entry
//       by its index; objects not in the list are in the free list and hold no font.
//   (2) The list and the free list together always hold kFontPoolSize objects.
//   (3) A free entry (state 0) holds no object.
#pragma once

#include <cstdint>

#include "app/views/draw/draw_ctx.h"

constexpr int kFontTableSize = 110;  // entry 0 is never used
constexpr int kFontPoolSize = 52;

enum FontEntryState : std::uint16_t { kFontFree = 0, kFontInUse = 1, kFontReleased = 2 };

// The index of an entry for the description, reusing or filling one; 0 when the table is full.
int Font_Register(const LOGFONT* description);
// 1 and the description, or 0 for an index outside 1..109 or a free entry.
int Font_GetEntry(int index, LOGFONT* out);
// Hard: the entry's object goes back to the pool and the entry becomes free. Soft: an entry in
// use becomes released, keeping its description and object for reuse.
void Font_Release(int index, int hard);
void Font_ReleaseAll();
void Font_ResetObjects();
// The entry's font, made on demand; null for an index outside 1..109 or a free entry.
G32Font* Font_GetHandle(int index);
// The entry's state (kFontFree for an index outside the table).
std::uint16_t Font_GetState(int index);

// Selects the font into the context's reference device (measuring it the first time), its
// target device, or its metafile's screen device. Nothing for a font index without a font.
void Draw_SelectFont(DrawCtx* ctx, int index);
void Draw_SelectFontTarget(DrawCtx* ctx, int index);
void Draw_SelectFontRef(DrawCtx* ctx, int index);

// An upper bound of the characters that fit `width`: 1 below the average character width, else
// width * 3 / average, at most 65535 (65535 for a font not measured yet).
std::int32_t Font_MaxCharsInWidth(int index, std::int32_t width);
unsigned char Font_GetBreakChar(int index);
std::int32_t Font_GetBreakCharWidth(int index);
std::int32_t Font_GetAverageWidth(int index);
// Bit 2 of the object's flags: the font is a vector or TrueType font (tested once).
bool Font_IsScalable(int index);

// Module plumbing for draw_ctx.cpp: the table and pool start empty, the objects go.
void FontTable_Init();
void FontTable_Term();
// Forgets the selection caches that name `font` (before it is deleted), or all of them.
void FontTable_ForgetSelections(const G32Font* font);
// Counts a font object made (Draw_CacheStats).
void Draw_CountFontCreated();
