// Helpers for the drawing wrappers' tests: a bitmap in a memory context to probe pixels of (the
// platform tests' Canvas), and the calls a metafile recorded, to see what reached the device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi_types.h"
#include "platform/win/tests/support/canvas.h"
#include "wrapper/error.h"

// The platform tests' canvas serves the wrapper's tests too.
using Surface = Canvas;

// One recorded call: its function number and its parameters read as 32-bit values.
struct Recorded {
  WORD function;
  std::vector<std::int32_t> args;
};
std::vector<Recorded> recorded_calls(HMETAFILE metafile);
// Only the calls of one function.
std::vector<Recorded> recorded_calls(HMETAFILE metafile, WORD function);
// The text of a recorded text output (ExtTextOut record).
std::string recorded_text(const Recorded& call);

// Record function numbers of the calls the tests look at.
constexpr WORD kRecMoveTo = 20;
constexpr WORD kRecLineTo = 21;
constexpr WORD kRecRectangle = 25;
constexpr WORD kRecExtTextOut = 32;
constexpr WORD kRecStretchDib = 39;

// Answers the error boxes: Retry `retries` times, then the box's cancelling button; counts the
// boxes and keeps the last text shown.
class DrawingWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs work inside an error frame and returns the code it unwound with (0 if none).
  template <typename Work>
  ErrorCode Raised(Work work) {
    ErrorFrame frame;
    const ErrorCode code = frame.Run(work);
    ErrorClear();
    return code;
  }
  int boxes_ = 0;
  int retries_ = 0;
};
