// libFuzzer target over a data CD's bitmap pack: each input is put on disc as the pack, copied and
// loaded as the viewer loads it, and its About dialog's template and its two pictures are read as
// the About box reads them. Nothing may crash, leak or read outside the pack's bytes; a copy of a
// pack is never left behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/kithseekcd/viewer/ks_about.h"
#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "platform/win/resources.h"

namespace {

const std::string& PackPath() {
  static const std::string* path = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* p = new std::string(std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/ksbmpfuzz" +
                              std::to_string(::getpid()) + ".dll");
    std::atexit([] { ::unlink(PackPath().c_str()); });
    return p;
  }();
  return *path;
}

void read_picture(HINSTANCE pack, const char* name) {
  HRSRC found = FindResource(pack, name, RT_BITMAP);
  HGLOBAL held = found != nullptr ? LoadResource(pack, found) : nullptr;
  const void* bytes = held != nullptr ? LockResource(held) : nullptr;
  if (bytes == nullptr) return;
  KsBmpImage image;
  KsBmp_ParsePacked(static_cast<const unsigned char*>(bytes), SizeofResource(pack, found), &image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(PackPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HINSTANCE pack = KsBmp_Load(PackPath().c_str());
  if (pack == nullptr) {
    if (!KsBmp_CopyPath().empty()) std::abort();
    return 0;
  }
  const std::string copy = KsBmp_CopyPath();
  std::vector<unsigned char> dialog;
  KsAbout_PackTemplate(pack, &dialog);
  read_picture(pack, "GVXBmpVu256");
  read_picture(pack, "GVXBmpVu16");
  KsBmp_Unload();
  if (::access(copy.c_str(), F_OK) == 0) std::abort();
  return 0;
}
