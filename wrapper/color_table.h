// The program's colour table: every colour the program draws with is asked for by its own index
// (5 to 20 for system colours, 29992 to 29999 for fixed colours, 32520 to 32535 for the colours
// of window parts), which maps to a system colour or a fixed colour. The SysColors preference
// switches between following the system's colours and fixed classic ones.
#pragma once

#include "platform/win/gdi_types.h"

// Black for an index not in the table.
COLORREF Color(int index);
// A brush of Color(index) that the table owns (callers never delete it): one of its twelve
// cached brushes or a stock brush; the stock black brush for 29992 to 29994 and unknown indexes.
HBRUSH Brush(int index);
// Reads SysColors ([Options], default on) and the nine system colours, and makes the brushes.
void Brush_Initialize();
// After the system's colours changed: the brushes are made again.
void Brush_SysColorChange();
void Brush_Uninitialize();
