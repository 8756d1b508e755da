// The page geometry a view's sheets, margins and printer limits come from.
//
// A view is laid out on the paper of the printer its settings name (print_settings.h), with the
// margins stored in its settings, each raised to what the printer cannot print; overlap follows
// the view's Overlap pages option.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"

// Prepares the view for printed-size display: the printer's reference device (printDC), paper,
// body, margins, overlap and the paging sizes; then rebuilds the view's contents.
void View_PageSetup(ViewState* view);
// The geometry alone, on an information context of the view's printer.
void View_PageGeometry(ViewState* view);
// Deletes the view's printer device.
void View_FreePrinter(ViewState* view);
// Inches to logical units as the margins take them: rounded to hundredths of an inch, x 2400.
std::int32_t View_UnitsFromInches(float inches);
