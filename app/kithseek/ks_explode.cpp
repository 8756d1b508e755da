#include "app/kithseek/ks_explode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/compress/implode.h"

namespace {

struct KsBoundedExplode {
  const HugeBuf* src;
  std::uint32_t at;
  HugeBuf* dest;
  std::uint32_t left;  // bytes the output may still grow by
  bool overflow;
};

unsigned ks_bounded_read(char* buf, unsigned* size, void* param) {
  auto* state = static_cast<KsBoundedExplode*>(param);
  const std::uint32_t n = std::min<std::uint32_t>(*size, HugeBuf_Length(state->src) - state->at);
  if (n > 0) std::memcpy(buf, HugeBuf_Ptr(state->src, state->at), n);
  state->at += n;
  return n;
}

// A piece past the limit stops the coder: it takes a short write as the end of its output.
void ks_bounded_write(char* buf, unsigned* size, void* param) {
  auto* state = static_cast<KsBoundedExplode*>(param);
  if (*size > state->left) {
    state->overflow = true;
    *size = 0;
    return;
  }
  HugeBuf_Append(state->dest, buf, *size);
  state->left -= *size;
}

}  // namespace

bool KsExplode_Bounded(HugeBuf* dest, const HugeBuf* src, std::uint32_t limit) {
  const std::uint32_t kept = HugeBuf_Length(dest);
  std::vector<char> work(kExplodeWorkSize);
  KsBoundedExplode state{src, 0, dest, limit, false};
  const bool ok = HugeBuf_Length(src) > 0 &&
                  explode(ks_bounded_read, ks_bounded_write, work.data(), &state) == kCompressOk &&
                  !state.overflow;
  if (!ok) HugeBuf_Truncate(dest, kept);
  return ok;
}
