// Drawing objects in general: selecting them into a context, deleting them, reading their
// description back, and the stock objects.
#pragma once

#include "platform/win/gdi_types.h"

// Selects a pen, brush, font or bitmap and returns the object of that kind it replaced (null on
// failure). Selecting a region sets the clip region to a copy of it and returns the region's
// complexity (cast to a handle), as the system does. A bitmap can be in one memory context only.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes an object. Stock objects are never deleted; an object still selected somewhere is
// deleted when it is let go. FALSE for a handle that is not a live object.
BOOL DeleteObject(HGDIOBJ object);
// Copies the object's description (LOGPEN, LOGBRUSH, LOGFONT, BITMAP, or the WORD entry count of a
// palette) into buffer; with a null buffer returns the size needed. Returns the bytes copied, 0
// on failure.
int GetObject(HGDIOBJ object, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// The object of a kind (OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_PAL) selected in dc.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
