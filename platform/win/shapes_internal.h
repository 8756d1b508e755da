// Private to the drawing layer: outlines and fills with the selected pen and brush, in device
// coordinates, for the calls that draw figures (shapes, regions, metafile playback).
#pragma once

#include <vector>

#include "platform/win/raster_internal.h"

// The selected pen along device points; each segment leaves out its end point (a closed
// outline returns to the first point).
void draw_outline(HDC dc, const std::vector<POINT>& points, bool closed);
// The brush over the pixels whose centres the path covers.
void draw_fill_path(HDC dc, const RECT& bounds, const PathBuilder& path, cairo_fill_rule_t rule,
                    const GdiBrush* brush);
