// libFuzzer target over the name deltas of online hits. The first input byte gives the previous
// name's length (its characters follow), the rest is what the server sent. Whatever the bytes
// hold, the decoder writes nothing past the name's buffer, the name ends within 255 characters,
// and the completeness test takes no more than it was given; a delta that decodes agrees with the
// piece the completeness test cuts from the same bytes, when they are within its bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/kithseek/ks_delta.h"

namespace {

constexpr std::size_t kGuard = 32;

// Decodes into a guarded buffer; aborts on a write past the name or a name without its end.
ErrorCode fuzz_apply(const std::string& previous, const std::uint8_t* delta, std::uint32_t count,
                     std::string* name) {
  std::vector<char> out(kKsNameMax + 1 + kGuard, '\x55');
  const ErrorCode code = KsDelta_Apply(out.data(), previous.c_str(), delta, count);
  for (std::size_t i = kKsNameMax + 1; i < out.size(); ++i) {
    if (out[i] != '\x55') std::abort();
  }
  if (code != 0 && code != kErrKsConnectionBroken) std::abort();
  const std::size_t length = strnlen(out.data(), kKsNameMax + 1);
  if (length > kKsNameMax) std::abort();
  name->assign(out.data(), length);
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t previous_length = std::min<std::size_t>(data[0], size - 1);
  std::string previous(reinterpret_cast<const char*>(data + 1), previous_length);
  previous = previous.substr(0, strnlen(previous.c_str(), previous.size()));
  const std::uint8_t* delta = data + 1 + previous_length;
  const auto count = static_cast<std::uint32_t>(size - 1 - previous_length);

  std::string whole;
  const ErrorCode code = fuzz_apply(previous, delta, count, &whole);

  HugeBuf piece;
  const std::int32_t taken = KsDelta_Complete(delta, count, &piece);
  if (taken > static_cast<std::int32_t>(count)) std::abort();
  if (taken >= 0 && HugeBuf_Length(&piece) != static_cast<std::uint32_t>(taken)) std::abort();
  if (code == 0 && count <= kKsDeltaMax) {
    // The decoder stopped at the first end, which is where the completeness test cuts (a delta
    // longer than the bound is cut at the bound instead).
    if (taken <= 0) std::abort();
    std::string again;
    if (fuzz_apply(previous, HugeBuf_Ptr(&piece, 0), static_cast<std::uint32_t>(taken), &again) !=
            0 ||
        again != whole) {
      std::abort();
    }
  }
  HugeBuf_Free(&piece);
  return 0;
}
