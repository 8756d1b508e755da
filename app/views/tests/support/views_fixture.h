// Drawing-context fixtures for the views' tests: the module started and ended around each test,
// and a context drawing on a small canvas (logical units are pixels there).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/views/boxes/box_text.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/tests/support/canvas.h"

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { Draw_Init(); }
  void TearDown() override { Draw_Term(); }
};

// A canvas with a 32-bit device on it and a drawing context over both.
class CanvasCtx {
 public:
  CanvasCtx(int width, int height, std::uint32_t color = 1);
  ~CanvasCtx();
  CanvasCtx(const CanvasCtx&) = delete;
  CanvasCtx& operator=(const CanvasCtx&) = delete;
  Canvas& canvas() { return canvas_; }
  DrawCtx* ctx() { return &ctx_; }
  G32Device* device() { return device_; }

 private:
  Canvas canvas_;
  G32Device* device_;
  DrawCtx ctx_{};
};

// Registers "Arial" at a character height in logical units; returns the font index.
int RegisterArial(int height, int weight = 400);
// The width of a text in a registered font on the context's reference device.
std::int32_t TextWidth(DrawCtx* ctx, int font, const std::string& text);
// The text of a laid line.
std::string LineText(const BoxLine& line);
// A plain box format of a width and height with no border, initialised.
BoxFormat PlainFormat(std::int32_t width, std::int32_t height);
