/*
 * Print_SetupGeometry works out the view's geometry here, and View_Rebuild must run after it so
 * the contents use the new sizes.
 */
#include "app/views/view_page_geometry.h"

#include <algorithm>

#include "app/views/print_settings.h"
#include "app/views/view_window.h"
#include "platform/win/dc.h"
#include "wrapper/g32.h"

namespace {

constexpr std::int32_t kInch = 2400;

}  // namespace

std::int32_t View_UnitsFromInches(float inches) {
  return static_cast<std::int32_t>((inches + 0.005f) * kInch);
}

void View_FreePrinter(ViewState* v) {
  if (v->printDC == nullptr) return;
  // The handle is read through the wrapper, so it must be fetched before the wrapper is freed.
  HDC hdc = G32_HDC(v->printDC);
  G32_FreeDC(v->printDC);
  v->printDC = nullptr;
  DeleteDC(hdc);
}

void View_PageGeometry(ViewState* v) { Print_SetupGeometry(v, false); }

void View_PageSetup(ViewState* v) {
  View_PageGeometry(v);
  View_Rebuild(v);
}
