// libFuzzer target over the session reader: the input is a disc from its sector 16 on (the
// system area before it is never read), read as the previous session of a backup disc.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/cdrec/iso_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const IsoSectorReader read = [&](std::uint32_t lba, std::uint32_t count, unsigned char* out) {
    const std::uint64_t from = (std::uint64_t{lba} - 16) * kIsoSector;
    const std::uint64_t bytes = std::uint64_t{count} * kIsoSector;
    if (lba < 16 || from + bytes > size) return false;
    std::memcpy(out, data + from, bytes);
    return true;
  };
  for (bool joliet : {true, false}) {
    const IsoSessionInfo info = Iso_ReadSession(read, 0, joliet);
    if (info.found) Iso_FindChild(info.root, "People Backup 001.fbk");
  }
  return 0;
}
