#include "drawing_support.h"

#include <cstring>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"

Surface::Surface(int width, int height, COLORREF background)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
  HDC screen = GetDC(nullptr);
  bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  old_ = SelectObject(dc_, bitmap_);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, width, height};
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
}

Surface::~Surface() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

COLORREF Surface::At(int x, int y) const {
  // In pixels and unclipped, whatever mapping and clip the surface's context has now.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  const int saved = SaveDC(dc_);
  SetMapMode(dc_, MM_TEXT);
  SetWindowOrgEx(dc_, 0, 0, nullptr);
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  SelectClipRgn(dc_, nullptr);
  const COLORREF c = GetPixel(dc_, x, y);
  RestoreDC(dc_, saved);
  return c;
}

int Surface::Count(COLORREF color, int x0, int y0, int x1, int y1) const {
  std::vector<unsigned char> bits(static_cast<std::size_t>(width_) * height_ * 4);
  GetBitmapBits(bitmap_, static_cast<LONG>(bits.size()), bits.data());
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = bits.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
      n += RGB(p[2], p[1], p[0]) == color;
    }
  }
  return n;
}

namespace {

int collect(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM data) {
  auto* out = reinterpret_cast<std::vector<Recorded>*>(data);
  Recorded r{record->rdFunction, {}};
  const auto* words = reinterpret_cast<const unsigned char*>(record) + 6;
  for (DWORD i = 0; i + 1 < record->rdSize - 3; i += 2) {
    WORD lo, hi;
    std::memcpy(&lo, words + 2 * i, 2);
    std::memcpy(&hi, words + 2 * i + 2, 2);
    r.args.push_back(static_cast<std::int32_t>(lo | (static_cast<std::uint32_t>(hi) << 16)));
  }
  out->push_back(std::move(r));
  return 1;
}

}  // namespace

std::vector<Recorded> recorded_calls(HMETAFILE metafile) {
  std::vector<Recorded> out;
  EnumMetaFile(nullptr, metafile, collect, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::vector<Recorded> recorded_calls(HMETAFILE metafile, WORD function) {
  std::vector<Recorded> out;
  for (Recorded& r : recorded_calls(metafile)) {
    if (r.function == function) out.push_back(std::move(r));
  }
  return out;
}

std::string recorded_text(const Recorded& call) {
  // x, y, options, rect flag, rect, dx flag, count, then the characters.
  std::string text;
  if (call.args.size() < 10) return text;
  const auto n = static_cast<std::size_t>(call.args[9]);
  for (std::size_t i = 0; i < n && 10 + i < call.args.size(); ++i) {
    text += static_cast<char>(call.args[10 + i]);
  }
  return text;
}

void DrawingWrapperTest::SetUp() {
  Error_Initialize();
  Error_FlushBuffers();
  set_message_box_answerer([this](HWND, LPCSTR, LPCSTR, UINT type) {
    ++boxes_;
    if (retries_ > 0) {
      --retries_;
      return IDRETRY;
    }
    return message_box_cancel_answer(type);
  });
}

void DrawingWrapperTest::TearDown() {
  set_message_box_answerer(nullptr);
  ErrorClear();
  Error_FlushBuffers();
}
