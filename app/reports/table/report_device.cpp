/*
 * Borrows the view's device if it has one, else makes a screen device, which the destructor must
 * free.
 */
#include "app/reports/table/report_device.h"

#include "app/views/window/view_coords.h"
#include "app/views/window/view_state.h"
#include "platform/win/dc.h"
#include "wrapper/g32.h"

ReportDevice::ReportDevice(ViewState* view) {
  if (view != nullptr && view->dc != nullptr) {
    device_ = view->dc;
    return;
  }
  screen_ = GetDC(nullptr);
  device_ = G32_AllocateDC(screen_);
  View_SetMapMode(device_, 10000);
  owned_ = true;
}

ReportDevice::~ReportDevice() {
  if (!owned_) return;
  // Freed before the screen DC it was made on.
  G32_FreeDC(device_);
  ReleaseDC(nullptr, screen_);
}
