/*
 * Opens a drawing context over a small canvas, and supplies the fonts, text widths and box formats
 * that tests compose with.
 */
#include "views_fixture.h"

#include <cstdio>

#include "app/views/draw/font_table.h"

CanvasCtx::CanvasCtx(int width, int height, std::uint32_t color)
    : canvas_(width, height), device_(G32_AllocateDC(canvas_.dc())) {
  DrawCtx_Begin(&ctx_, device_, device_, color, nullptr, 0);
}

CanvasCtx::~CanvasCtx() {
  // The context draws on device_, so it ends before the device is freed.
  DrawCtx_End(&ctx_);
  G32_FreeDC(device_);
}

int RegisterArial(int height, int weight) {
  LOGFONT lf{};
  // A negative lfHeight asks for character height rather than cell height: 20 becomes -20.
  lf.lfHeight = -height;
  lf.lfWeight = weight;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  return Font_Register(&lf);
}

std::int32_t TextWidth(DrawCtx* ctx, int font, const std::string& text) {
  Draw_SelectFont(ctx, font);
  SIZE size{};
  G32_GetTextExtentPoint(ctx->ref_dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

std::string LineText(const BoxLine& line) {
  // The length bounds the read; at zero the text pointer is left untouched.
  return line.length ? std::string(line.text, line.length) : std::string();
}

BoxFormat PlainFormat(std::int32_t width, std::int32_t height) {
  BoxFormat f{};
  f.border_kind = kBorderPlain;
  f.fill = kNoBrushColor;
  f.width = width;
  f.height = height;
  BoxFmt_Init(&f);
  return f;
}
