// The text a view of chart boxes puts on the clipboard beside its picture (Edit > Copy): each
// box's items composed at the box's width on the screen at 100 %, the box growing to hold them
// all (the text keeps what a short box cuts), the lines of one item (a wrapped text, a name on
// two lines) joined back into one and empty lines left out, every line indented by one tab a
// level of the box in the chart, and an empty line after each box. Lines end with CR LF, as
// clipboard text does.
#pragma once

#include <cstdint>
#include <string>

#include "app/views/boxes/chart_box.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"
#include "wrapper/g32.h"

class ViewCopyText {
 public:
  explicit ViewCopyText(ViewState* view);
  ~ViewCopyText();
  ViewCopyText(const ViewCopyText&) = delete;
  ViewCopyText& operator=(const ViewCopyText&) = delete;

  // One box of `width` units showing the individual (0: an empty box, which adds nothing) with
  // the marriage, at `level` tabs.
  void AddBox(std::uint32_t individual, std::uint32_t marriage, std::uint32_t chart_number,
              std::int32_t width, int level, const ChartBoxLook& look = ChartBoxLook{});
  // A line of its own (a caption, a link), at `level` tabs.
  void AddLine(const std::string& line, int level);
  const std::string& text() const { return text_; }
  // The text as a zero-terminated global block for the clipboard; null when there is none.
  HGLOBAL Release();

 private:
  ViewState* view_;
  HDC screen_ = nullptr;
  G32Device* device_ = nullptr;
  DrawCtx ctx_{};
  std::string text_;
};
