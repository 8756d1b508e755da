#include "app/scrapbook/attach_draw.h"

#include <algorithm>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/dc.h"
#include "platform/win/shapes.h"

namespace {

// The fade brightness that makes a picture white.
constexpr int kFullFadeBrightness = 200;

// The screen's logical resolution, read once.
void ScreenResolution(int* x, int* y) {
  static int rx = 0, ry = 0;
  if (rx == 0) {
    HDC screen = GetDC(nullptr);
    rx = GetDeviceCaps(screen, LOGPIXELSX);
    ry = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (rx <= 0) rx = 96;
    if (ry <= 0) ry = 96;
  }
  *x = rx;
  *y = ry;
}

}  // namespace

void Attch_GetExtent(FamilyFile* file, std::uint32_t attachment, std::int32_t* width,
                     std::int32_t* height, bool convert) {
  std::int64_t w = Attch_GetLong(file, attachment, ATTCH_WIDTH);
  std::int64_t h = Attch_GetLong(file, attachment, ATTCH_HEIGHT);
  if (convert) {
    const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
    if (type == 1) {
      w = w * 2400 / 2540;
      h = h * 2400 / 2540;
    } else if (type >= 3 && type <= 7 && type != 5) {
      int rx, ry;
      ScreenResolution(&rx, &ry);
      w = w * 2400 / rx;
      h = h * 2400 / ry;
    }
  }
  if (w == 0 || h == 0) w = h = 2400;
  *width = static_cast<std::int32_t>(w);
  *height = static_cast<std::int32_t>(h);
}

int Attch_GetContrast(FamilyFile* file, std::uint32_t attachment) {
  return Contrast_FromByte(
      static_cast<std::uint8_t>(Attch_GetLong(file, attachment, ATTCH_CONTRAST)));
}

void Attch_SetContrast(FamilyFile* file, std::uint32_t attachment, int contrast) {
  Attch_SetLong(file, attachment, ATTCH_CONTRAST, Contrast_ToByte(contrast));
}

void Attch_Draw(FamilyFile* file, std::uint32_t attachment, DrawCtx* ctx, const RECT* rect,
                std::uint16_t flags) {
  if (attachment == 0) return;
  const FileId id = Attch_GetObj(file, attachment, ATTCH_OBJ);
  if (id == 0) return;
  std::int32_t w, h;
  const bool thumbnail = (flags & kDrawThumbnail) != 0;
  Attch_GetExtent(file, attachment, &w, &h, !thumbnail);
  if (thumbnail) {
    std::uint32_t tw, th;
    Pic_ThumbSize(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), &tw, &th);
    w = static_cast<std::int32_t>(tw);
    h = static_cast<std::int32_t>(th);
  }
  RECT target;
  Rect_FitKeepAspect(rect, w, h, &target, flags);
  const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
  if (type == 1) {
    if (ObjSite* site = ObjSite_Acquire(file, id, attachment)) {
      ObjSite_Draw(site, ctx, &target, thumbnail);
      ObjSite_ReleaseUse(file, id, site);
    }
  } else if (AttchType_HasData(type)) {
    // Notes and reserved kinds are never drawn.
    int contrast = Attch_GetContrast(file, attachment);
    int adjustment = ctx->brightness;
    if ((flags & kDrawAdjustContrast) != 0) {
      // The context carries a fade's brightness, 0 for none up to 200 (the views' 200 - 2 *
      // (0.9 * intensity + 10)). A picture faded by that many half per cent is flattened by as
      // much and lifted by half of it, so that it pales towards white rather than into grey.
      const int fade = std::clamp(ctx->brightness, 0, kFullFadeBrightness);
      contrast = -fade / 2;
      adjustment = fade / 4;
    }
    Pic_PaintStored(ctx, file, id, &target, thumbnail ? 1 : 0, contrast, adjustment);
  } else {
    return;
  }
  if ((flags & kDrawInvert) != 0 && ctx->is_display) {
    POINT corners[2] = {{target.left, target.top}, {target.right, target.bottom}};
    G32_LPtoDP(ctx->dc, corners, 2);
    const RECT device = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    InvertRect(ctx->dc->dc, &device);
  }
}
