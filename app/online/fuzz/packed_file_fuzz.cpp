// libFuzzer target over the packed transfer file's reader: the bytes are a whole packed file, and
// also a container with a packed file at an offset and a claimed size taken from its first bytes.
// Whatever they hold, the reader ends with a class, never reads outside the file, and leaves no
// output behind a failure; a file that expands is packed again and must expand to the same bytes.
// The data CDs' extraction (PackedFile_Extract) reads the same bytes at that offset: it answers 0
// with nothing left behind, or 1 with no more bytes than the header's source size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/online/oms_submit_packed.h"
#include "app/online/packed_file.h"
#include "platform/le_bytes.h"

namespace {

std::string temp_name(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/packed_fuzz_" + std::to_string(::getpid()) +
         "_" + name;
}

std::vector<char> read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The extraction shows its errors; here nobody is there to see them.
int no_box(ErrorCode*, int*, std::intptr_t) { return 0; }

void extract_at(const std::string& in, const std::string& out, const std::uint8_t* data,
                std::size_t size, std::uint64_t offset) {
  int result = 0;
  ErrorFrame silent(no_box, 0);
  silent.Run([&] { result = PackedFile_Extract(out.c_str(), in.c_str(), offset); });
  if (result == 0) {
    if (exists(out)) std::abort();
    return;
  }
  if (offset + kPackedHeaderSize > size) std::abort();
  const PackedFileHeader header = PackedHeader_Decode(data + offset);
  if (read_all(out).size() > header.source_size) std::abort();
  ::unlink(out.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  static const std::string in = temp_name("in"), out = temp_name("out"), again = temp_name("again"),
                           round = temp_name("round");
  // The files go when the run ends.
  static const struct Removed {
    ~Removed() {
      for (const std::string* path : {&in, &out, &again, &round}) ::unlink(path->c_str());
    }
  } removed;
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::uint32_t kind = 0;
  if (OmsSubmit_UnpackFile(out.c_str(), in.c_str(), &kind) == kZkrNone) {
    const std::vector<char> plain = read_all(out);
    if (OmsSubmit_PackFile(again.c_str(), out.c_str(), kind) != kZkrNone ||
        OmsSubmit_UnpackFile(round.c_str(), again.c_str(), nullptr) != kZkrNone ||
        read_all(round) != plain) {
      std::abort();
    }
  } else if (exists(out)) {
    std::abort();
  }
  if (size >= 8) {
    const std::uint64_t offset = Le_Get32(data, 0) % (size + 16);
    const std::uint64_t total = Le_Get32(data, 4);
    if (OmsSubmit_UnpackFileAt(out.c_str(), in.c_str(), offset, total, nullptr) != kZkrNone &&
        exists(out)) {
      std::abort();
    }
    ::unlink(out.c_str());
    extract_at(in, out, data, size, offset);
  }
  ::unlink(out.c_str());
  extract_at(in, out, data, size, 0);
  ::unlink(out.c_str());
  return 0;
}
