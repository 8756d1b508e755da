/*
 * Turns a metafile back into a list of calls that a test can compare, and scripts the error boxes
 * for the drawing tests. EnumMetaFile hands its records to collect one at a time, the filtering
 * overload picks from that full list, and recorded_text decodes one text record out of either.
 */
#include "drawing_support.h"

#include "platform/le_bytes.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"

namespace {

int collect(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM data) {
  auto* out = reinterpret_cast<std::vector<Recorded>*>(data);
  Recorded r{record->rdFunction, {}};
  const auto* words = reinterpret_cast<const unsigned char*>(record) + 6;
  // rdSize counts 16-bit words, and the 6-byte header takes 3 of them. A record of 7 words has 4
  // parameter words, so i is 0 then 2 and two values are read, at bytes 0 and 4.
  for (DWORD i = 0; i + 1 < record->rdSize - 3; i += 2) {
    r.args.push_back(static_cast<std::int32_t>(Le_Get32(words, 2 * i)));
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
  // Each character fills a value of its own; the second test keeps the count within the values
  // present.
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
