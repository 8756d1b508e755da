// The page geometry a view's sheets, margins and printer limits come from.
//
// Until the stored printer settings are read (the print settings module), a view is laid out on
// the default printer's paper with the margins stored in its settings (items 49 to 52, in
// inches), each raised to what the printer cannot print; overlap follows the view's Overlap pages
// option.
#pragma once

#include <cstdint>

#include "app/views/view_state.h"

// Prepares the view for printed-size display: the printer's reference device (printDC), paper,
// body, margins, overlap and the paging sizes; then rebuilds the view's contents.
void View_PageSetup(ViewState* view);
// The geometry alone, on an information context of the default printer.
void View_PageGeometry(ViewState* view);
// Deletes the view's printer device.
void View_FreePrinter(ViewState* view);
// Inches to logical units as the margins take them: (inches + 0.005) x 2400, truncated.
std::int32_t View_UnitsFromInches(float inches);
