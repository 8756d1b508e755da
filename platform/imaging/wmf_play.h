// Windows metafiles (the standard WMF form other programs store as an object's presentation),
// played onto a device context: the metafile's window (its origin and extent, or the placeable
// header's bounds) is mapped onto a target rectangle of device pixels. Played: the window
// records, pens, solid and hollow brushes, object selection and deletion, rectangles, ellipses,
// polygons, polylines, moves and lines, and bitmaps (the stretched-DIB records other programs
// keep their pictures in). Other records are passed over. Every record's size is
// checked against what is left and against its parameters before it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/gdi_types.h"

// True when the bytes are a whole metafile that was played (records it does not know do not
// make it false); false for anything that is not one, with nothing drawn past the fault.
bool Wmf_Play(HDC dc, const RECT& target, const std::uint8_t* bytes, std::size_t size);
