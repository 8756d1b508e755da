// Private to platform/cdrec: the device list and the disc layouts shared by its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrec/cdrec.h"

// An 80-minute disc.
inline constexpr std::uint32_t kCdRecDefaultDiscSectors = 359847;
// A growable file keeps its first 32 sectors for the copy of the newest session's descriptors
// and starts each session on a 32-sector boundary.
inline constexpr std::uint32_t kCdRecFileAlign = 32;

std::vector<CdRecDevice> cdrec_find_devices();
bool cdrec_is_recorder(const CdRecDevice& d);
// The start of the last session on a real disc (0 for none or a single session).
std::uint32_t cdrec_last_session_start(const CdRecDevice& writer);
