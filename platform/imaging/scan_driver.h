// SANE itself, in the scanning helper's process only (the program gvxscan): the devices there
// are, and one page acquired from one of them. Each call starts SANE and ends it again, so that
// nothing of SANE stays open between scans (a device unplugged between two scans is simply gone
// from the next list).
//
// What a call finds is delivered as soon as it is known, before the device is cancelled and
// SANE ended: a driver may take long to end, or never come back (a reader thread cancelled at a
// bad moment), and the program must not wait on that for its page.
#pragma once

#include <functional>
#include <string>

#include "platform/imaging/image.h"
#include "platform/imaging/scan_sane.h"
#include "platform/imaging/scan_wire.h"

namespace gvx::imaging {

// The answer, and for a page the picture it holds (its pixels and depth; no palette).
using ScanDeliver = std::function<void(const ScanAnswer& answer, const Image* page)>;

void ScanDriver_ListDevices(const ScanDeliver& deliver);
// Acquires one page as Scan_AcquirePage describes it. cancel_fd becoming readable or closed
// cancels the scan at the next read; the waits for the device's data watch it too.
void ScanDriver_AcquirePage(const std::string& device, const ScanOptions& options, int cancel_fd,
                            const ScanDeliver& deliver);

}  // namespace gvx::imaging
