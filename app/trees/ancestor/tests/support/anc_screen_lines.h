// The lines each box of an ancestor tree shows on the screen at 100 %: composed at the box's
// size on a screen device, as the paint composes them, with where each line lies.
#pragma once

#include <string>
#include <vector>

#include "app/trees/ancestor/anc_layout.h"
#include "app/trees/ancestor/anc_view.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_coords.h"
#include "platform/win/tests/support/canvas.h"
#include "wrapper/g32.h"

struct AncScreenLine {
  std::string text;
  RECT band;           // logical units: the text area's width, the line's height
  std::int32_t width;  // of the text as laid out
};

inline std::vector<AncScreenLine> AncScreenLines(AncTreeState* record) {
  std::vector<AncScreenLine> lines;
  Canvas canvas(64, 64);
  G32Device* device = G32_AllocateDC(canvas.dc());
  View_SetMapMode(device, 10000);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  AncLayoutRow* row = AncView_Row(record->anc, 1);
  for (std::uint32_t n = 1; n <= row->nodeCount; ++n) {
    const std::uint32_t individual = AncNode_Individual(row, n);
    if (individual == 0) continue;
    const RECT box = AncTree_BoxRect(record, n);
    BoxFormat f{};
    ChartBox_InitStyle(&record->head, &f, individual);
    f.width = box.right - box.left;
    f.height = box.bottom - box.top;
    BoxFmt_Init(&f);
    std::uint32_t family = 0;
    bool omit = false;
    AncLayout_BoxFamily(row, n, &family, &omit);
    ChartBoxLook look;
    look.hideMarriageFacts = omit;
    ChartBox_DrawParts(&record->head, &ctx, &f, POINT{box.left, box.top}, individual,
                       row->boxes[n].duplicate, omit ? 0 : family, look, false, true);
    const BoxLineSet* set = BoxText_GetWork();
    std::int32_t top = box.top + f.text_y;
    for (int i = 0; i < set->count; ++i) {
      const BoxLine& l = set->lines[i];
      const std::int32_t advance =
          l.kind == kBoxLineRule ? l.space_above + l.thickness + l.space_below : l.height;
      if (l.kind == kBoxLineText && l.length != 0) {
        const RECT band{box.left + f.text_x, top, box.left + f.text_x + f.inner_width,
                        top + l.height};
        lines.push_back(AncScreenLine{std::string(l.text, l.length), band, l.width});
      }
      if (l.column == kBoxColumnCentre) top += advance;
    }
  }
  DrawCtx_End(&ctx);
  G32_FreeDC(device);
  return lines;
}
