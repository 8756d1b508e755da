#include "app/views/window/view_copy_text.h"

#include <cstring>

#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/window/view_coords.h"
#include "platform/win/dc.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

ViewCopyText::ViewCopyText(ViewState* view) : view_(view) {
  // The boxes are composed where the trees lay them out: on the screen at 100 %.
  screen_ = GetDC(nullptr);
  device_ = G32_AllocateDC(screen_);
  View_SetMapMode(device_, 10000);
  DrawCtx_Begin(&ctx_, device_, device_, 1, nullptr, 0);
}

ViewCopyText::~ViewCopyText() {
  DrawCtx_End(&ctx_);
  G32_FreeDC(device_);
  ReleaseDC(nullptr, screen_);
}

void ViewCopyText::AddBox(std::uint32_t individual, std::uint32_t marriage,
                          std::uint32_t chart_number, std::int32_t width, int level,
                          const ChartBoxLook& look) {
  if (individual == 0) return;
  BoxFormat f{};
  ChartBox_InitStyle(view_, &f, individual);
  f.width = width;
  f.height = 0;
  BoxFmt_Init(&f);
  ChartBox_Draw(view_, &ctx_, &f, individual, chart_number, marriage, look);
  const BoxLineSet* set = BoxText_GetWork();
  std::string line;
  int item = -1;
  int column = -1;
  auto finish = [&] {
    if (!line.empty()) AddLine(line, level);
    line.clear();
  };
  for (int i = 0; i < set->count; ++i) {
    const BoxLine& l = set->lines[i];
    if (l.kind != kBoxLineText) continue;
    const std::string part = l.length != 0 ? std::string(l.text, l.length) : std::string();
    // The lines of one item (a wrapped text, a name on two lines) make one line again; the wrap
    // dropped the space it broke at, a break after a hyphen keeps the hyphen.
    if (l.item == item && l.column == column) {
      if (!line.empty() && line.back() != '-' && !part.empty()) line += ' ';
      line += part;
      continue;
    }
    finish();
    line = part;
    item = l.item;
    column = l.column;
  }
  finish();
  text_ += "\r\n";
}

void ViewCopyText::AddLine(const std::string& line, int level) {
  text_.append(static_cast<std::size_t>(level > 0 ? level : 0), '\t');
  text_ += line;
  text_ += "\r\n";
}

HGLOBAL ViewCopyText::Release() {
  if (text_.empty()) return nullptr;
  HGLOBAL block = Global_Alloc(text_.size() + 1, kErrNoMemory);
  std::memcpy(Global_Lock(block), text_.c_str(), text_.size() + 1);
  Global_Unlock(block);
  text_.clear();
  return block;
}
