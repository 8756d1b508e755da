/*
 * Starts from the whole source rectangle, shrinks it to the picture's proportions, or to its own
 * size if it must not grow, then lets Align shift it on each axis.
 */
#include "app/shell/controls/fit_rect.h"

namespace {

// Along one axis: to the far edge, kept at the near edge, or centred (truncating toward zero).
void Align(LONG* low, LONG* high, LONG source_high, bool far, bool near) {
  if (*high >= source_high) return;
  const LONG d = far ? source_high - *high : near ? 0 : (source_high - *high) / 2;
  *low += d;
  *high += d;
}

}  // namespace

void Rect_FitKeepAspect(const RECT* source, std::int32_t width, std::int32_t height, RECT* out,
                        std::uint16_t flags) {
  const RECT s = *source;
  RECT r = s;
  const std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
  if ((flags & kFitNoEnlarge) != 0 && sw >= width && sh >= height) {
    r.right = r.left + width;
    r.bottom = r.top + height;
  } else if (width > 0 && height > 0) {
    // Cross products compare the proportions: 40 x 40 in 100 x 50 gives a = 4000, b = 2000, so the
    // width becomes 2000 / 40 = 50.
    const double a = static_cast<double>(sw) * height, b = static_cast<double>(sh) * width;
    if (a > b)
      r.right = r.left + static_cast<LONG>(b / height);
    else
      r.bottom = r.top + static_cast<LONG>(a / width);
  }
  Align(&r.left, &r.right, s.right, flags & kFitRight, flags & kFitLeft);
  Align(&r.top, &r.bottom, s.bottom, flags & kFitBottom, flags & kFitTop);
  *out = r;
}
