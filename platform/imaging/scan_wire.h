// What the scanning helper (the program gvxscan, which alone loads SANE and its drivers) hands
// back to the program that started it, and how that program tells it to stop.
//
// The helper writes one answer on its descriptor kScanHelperAnswerFd:
//   "GVXS", the head's length (u32, at most kScanWireHeadMax), then the head:
//     status (u32, a ScanStatus), the error text,
//     the device count (u32) and each device's name, vendor, model and type,
//     the page's width, height and bits (u32 each; 0 when there is no page);
//   then, for a page, width x height pixels (u32 0xAARRGGBB, rows top-down).
// A text is its length (u32, at most kScanWireTextMax) and its bytes; every number is
// little-endian. The reader bounds every count and size before it allocates: the helper runs
// drivers this program does not trust.
//
// The helper's standard input is the program's cancel: the program closes its end, and the
// helper stops the device at its next read (it also stops when the program is gone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/scan_sane.h"

namespace gvx::imaging {

constexpr int kScanHelperAnswerFd = 3;
// After its answer, or after a cancel, the helper ends SANE (the driver may park the device);
// it takes its own life when that has not ended within these seconds.
constexpr unsigned kScanHelperEndSeconds = 5;

constexpr std::size_t kScanWirePrefix = 8;  // "GVXS" and the head's length
constexpr std::size_t kScanWireHeadMax = 1 << 20;
constexpr std::size_t kScanWireTextMax = 4096;
constexpr std::size_t kScanWireDevicesMax = 256;

struct ScanAnswer {
  ScanStatus status = ScanStatus::kFailed;
  std::string error;
  std::vector<ScanDevice> devices;
  std::uint32_t width = 0, height = 0, bits = 0;  // the page that follows the head, if any

  bool has_page() const { return status == ScanStatus::kOk && width != 0; }
};

// The prefix and head of an answer (texts cut at their bound, devices at theirs); a page's
// pixels are written after it by ScanWire_PutPixels.
std::string ScanWire_Head(const ScanAnswer& answer);
// Pixels in their wire order, appended to out.
void ScanWire_PutPixels(const std::uint32_t* pixels, std::size_t count, std::string* out);

// The head's length from a prefix; 0 when the prefix is no answer's or the length breaks the
// bound.
std::size_t ScanWire_HeadLength(const unsigned char* prefix);
// Reads a head; false when it is damaged: a count or text past its bound or past the head, a
// status that is none, or a page whose sides or depth the imaging layer does not take.
bool ScanWire_ReadHead(const unsigned char* head, std::size_t size, ScanAnswer* out);
// Turns pixels read in wire order into the host's, in place.
void ScanWire_TakePixels(std::uint32_t* pixels, std::size_t count);

}  // namespace gvx::imaging
