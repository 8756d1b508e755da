// The device a table measures on: the view's own device while it has one (painting, printing,
// recording), else the screen at 100 %, where the views lay their texts out.
#pragma once

#include "app/views/draw/draw_ctx.h"
#include "platform/win/types.h"

struct ViewState;

class ReportDevice {
 public:
  explicit ReportDevice(ViewState* view);
  ~ReportDevice();
  ReportDevice(const ReportDevice&) = delete;
  ReportDevice& operator=(const ReportDevice&) = delete;
  G32Device* get() const { return device_; }

 private:
  G32Device* device_ = nullptr;
  HDC screen_ = nullptr;
  bool owned_ = false;
};
