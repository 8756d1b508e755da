// Scanners and cameras through SANE: the devices there are, and one page acquired from one of
// them as a picture. SANE and its drivers never run in this process: each call starts the
// scanning helper (gvxscan, found beside the running program or on the PATH), which starts SANE,
// answers and ends it again (see scan_wire.h). So nothing of SANE stays open between scans (a
// device unplugged between two scans is simply gone from the next list), and a driver that hangs
// or crashes takes only the helper with it: a cancel ends the helper when it does not stop in
// time, and a helper that dies gives a failed scan.
//
// SANE reads its configuration from SANE_CONFIG_DIR when set, in the helper as here (the tests
// point it at a folder whose dll.conf names only the backends they use).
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

// (The scanning helper's answer carries these numbers: a new one goes at the end, and
// ScanWire_ReadHead takes statuses up to the last.)
enum class ScanStatus {
  kOk,
  kCancelled,   // the user stopped it (between two reads)
  kNoDevice,    // the device cannot be opened (gone, busy, or never there)
  kFailed,      // the device failed during the scan (I/O error, jammed, cover open, ...)
  kUnreadable,  // a frame format this side does not read, or sides that break its bounds
  kNoMemory,
};

// The devices SANE finds; empty (with the reason in *error when given) when none, also when the
// helper fails or does not answer within half a minute.
std::vector<ScanDevice> Scan_ListDevices(std::string* error = nullptr);
// The same, with `keep_going` asked about every 50 ms while the drivers probe (it may pump the
// window's messages); false cancels: kCancelled, no devices, and a driver that does not stop is
// ended within two seconds. kOk with the devices found (none is kOk too, with the reason in
// *error); kFailed when the helper is missing, dies, answers damaged or not in time.
ScanStatus Scan_ListDevicesWhile(const std::function<bool()>& keep_going,
                                 std::vector<ScanDevice>* devices, std::string* error = nullptr);

// Options set before the scan, by their SANE names ("mode", "resolution", "test-picture", ...),
// their values as text: numbers for integer and fixed options (fixed ones may have a fraction),
// "yes"/"no" for booleans. An option the device lacks or refuses is passed over.
using ScanOptions = std::vector<std::pair<std::string, std::string>>;

// Acquires one page as a picture: grey (8 bits), colour (24 bits, one frame or three) or line
// art (1 bit, kept as a 2-colour picture). `keep_going` is asked while the helper works, about
// every 50 ms (it may pump the window's messages); false cancels. The sides are bounded by the
// imaging layer's bounds, and a device that sends more lines than it announced is cut at what
// was announced. A helper that is missing, dies or sends a damaged answer gives kFailed with the
// reason in *error.
ScanStatus Scan_AcquirePage(const std::string& device, const ScanOptions& options, Image* out,
                            const std::function<bool()>& keep_going = {},
                            std::string* error = nullptr);

}  // namespace gvx::imaging
