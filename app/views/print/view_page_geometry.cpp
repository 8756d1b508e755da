#include "app/views/print/view_page_geometry.h"

#include <algorithm>

#include "app/views/print/print_settings.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "wrapper/g32.h"

namespace {

constexpr std::int32_t kInch = 2400;

}  // namespace

std::int32_t View_UnitsFromInches(float inches) {
  // Rounded to the hundredth of an inch the margins are typed in: adding half a hundredth to the
  // units themselves would make a one-inch margin 2412 units.
  const auto hundredths = static_cast<std::int32_t>((inches + 0.005f) * 100);
  return hundredths * (kInch / 100);
}

void View_FreePrinter(ViewState* v) {
  if (v->printDC == nullptr) return;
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
