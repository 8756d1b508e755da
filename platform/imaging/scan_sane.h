// Scanners and cameras through SANE: the devices there are, and one page acquired from one of
// them as a picture. Each call starts SANE and ends it again, so that nothing of SANE stays open
// between scans (a device unplugged between two scans is simply gone from the next list).
//
// SANE reads its configuration from SANE_CONFIG_DIR when set (the tests point it at a folder
// whose dll.conf names only the "test" backend).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/imaging/image.h"

namespace gvx::imaging {

struct ScanDevice {
  std::string name;  // what Scan_AcquirePage takes
  std::string vendor, model, type;
};

enum class ScanStatus {
  kOk,
  kCancelled,   // the user stopped it (between two reads)
  kNoDevice,    // the device cannot be opened (gone, busy, or never there)
  kFailed,      // the device failed during the scan (I/O error, jammed, cover open, ...)
  kUnreadable,  // a frame format this side does not read, or sides that break its bounds
  kNoMemory,
};

// The devices SANE finds; empty (with the reason in *error when given) when none.
std::vector<ScanDevice> Scan_ListDevices(std::string* error = nullptr);

// Options set before the scan, by their SANE names ("mode", "resolution", "test-picture", ...),
// their values as text: numbers for integer and fixed options (fixed ones may have a fraction),
// "yes"/"no" for booleans. An option the device lacks or refuses is passed over.
using ScanOptions = std::vector<std::pair<std::string, std::string>>;

// Acquires one page as a picture: grey (8 bits), colour (24 bits, one frame or three) or line
// art (1 bit, kept as a 2-colour picture). `keep_going` is asked between reads (it may pump the
// window's messages); false cancels. The sides are bounded by the imaging layer's bounds, and a
// device that sends more lines than it announced is cut at what was announced.
ScanStatus Scan_AcquirePage(const std::string& device, const ScanOptions& options, Image* out,
                            const std::function<bool()>& keep_going = {},
                            std::string* error = nullptr);

}  // namespace gvx::imaging
