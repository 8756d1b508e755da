// The scanning helper's answer (see scan_wire.h).
#include "platform/imaging/scan_wire.h"

#include <algorithm>
#include <cstring>

#include "platform/le_bytes.h"

namespace gvx::imaging {

namespace {

// Packs a scan answer into the bytes the helper sends and unpacks them on the other side. Both
// directions walk the same field order, so a field added to one must be added at the same place in
// the other. A receiver passes the eight prefix bytes to ScanWire_HeadLength, then that many
// further bytes to ScanWire_ReadHead, and converts pixels only when the head announces a page.
constexpr char kMagic[4] = {'G', 'V', 'X', 'S'};

void put32(std::string* out, std::uint32_t v) {
  unsigned char b[4];
  Le_Put32(b, 0, v);
  out->append(reinterpret_cast<const char*>(b), sizeof b);
}

void put_text(std::string* out, const std::string& text) {
  const std::size_t n = std::min(text.size(), kScanWireTextMax);
  put32(out, static_cast<std::uint32_t>(n));
  out->append(text, 0, n);
}

// Reads the head from its start to its end, every read checked against what is left.
class HeadReader {
 public:
  HeadReader(const unsigned char* at, std::size_t size) : at_(at), left_(size) {}

  bool get32(std::uint32_t* v) {
    if (left_ < 4) return false;
    *v = Le_Get32(at_);
    at_ += 4;
    left_ -= 4;
    return true;
  }
  bool get_text(std::string* text) {
    std::uint32_t n = 0;
    // The length word is already consumed here, so left_ counts only what follows it: a text
    // claiming 10 bytes with 6 left fails before anything is copied.
    if (!get32(&n) || n > kScanWireTextMax || n > left_) return false;
    text->assign(reinterpret_cast<const char*>(at_), n);
    at_ += n;
    left_ -= n;
    return true;
  }
  bool done() const { return left_ == 0; }

 private:
  const unsigned char* at_;
  std::size_t left_;
};

}  // namespace

std::string ScanWire_Head(const ScanAnswer& answer) {
  std::string head;
  put32(&head, static_cast<std::uint32_t>(answer.status));
  put_text(&head, answer.error);
  // The cut count is what goes on the wire, so 300 devices are sent as a count of 256 followed by
  // 256 entries.
  const std::size_t count = std::min(answer.devices.size(), kScanWireDevicesMax);
  put32(&head, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const ScanDevice& d = answer.devices[i];
    put_text(&head, d.name);
    put_text(&head, d.vendor);
    put_text(&head, d.model);
    put_text(&head, d.type);
  }
  put32(&head, answer.width);
  put32(&head, answer.height);
  put32(&head, answer.bits);
  std::string out(kMagic, sizeof kMagic);
  put32(&out, static_cast<std::uint32_t>(head.size()));
  return out + head;
}

void ScanWire_PutPixels(const std::uint32_t* pixels, std::size_t count, std::string* out) {
  const std::size_t start = out->size();
  // Growing from the old end keeps what out already holds, so a page can be added in several
  // calls.
  out->resize(start + count * 4);
  auto* bytes = reinterpret_cast<unsigned char*>(out->data() + start);
  for (std::size_t i = 0; i < count; ++i) Le_Put32(bytes, i * 4, pixels[i]);
}

std::size_t ScanWire_HeadLength(const unsigned char* prefix) {
  // The caller must supply all eight prefix bytes. Zero can stand for failure because even an
  // empty answer's head takes 24 bytes.
  if (std::memcmp(prefix, kMagic, sizeof kMagic) != 0) return 0;
  const std::uint32_t n = Le_Get32(prefix, 4);
  return n <= kScanWireHeadMax ? n : 0;
}

bool ScanWire_ReadHead(const unsigned char* head, std::size_t size, ScanAnswer* out) {
  HeadReader r(head, size);
  // Filled aside and moved out at the end, so a damaged head leaves *out as it was.
  ScanAnswer a;
  std::uint32_t status = 0, count = 0;
  // Checked before the cast; a status added after kNoMemory is refused until this limit names it.
  if (!r.get32(&status) || status > static_cast<std::uint32_t>(ScanStatus::kNoMemory)) return false;
  a.status = static_cast<ScanStatus>(status);
  if (!r.get_text(&a.error) || !r.get32(&count) || count > kScanWireDevicesMax) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    ScanDevice d;
    if (!r.get_text(&d.name) || !r.get_text(&d.vendor) || !r.get_text(&d.model) ||
        !r.get_text(&d.type))
      return false;
    a.devices.push_back(std::move(d));
  }
  // Bytes left over after the last field also make the head damaged.
  if (!r.get32(&a.width) || !r.get32(&a.height) || !r.get32(&a.bits) || !r.done()) return false;
  // A device list is kOk with both sides 0 and skips these checks; a single nonzero side is enough
  // to be checked as a page.
  if (a.status == ScanStatus::kOk && (a.width != 0 || a.height != 0)) {
    if (!SizeAllowed(a.width, a.height)) return false;
    if (a.bits != 1 && a.bits != 8 && a.bits != 24) return false;
  }
  *out = std::move(a);
  return true;
}

void ScanWire_TakePixels(std::uint32_t* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    pixels[i] = Le_Get32(reinterpret_cast<const unsigned char*>(pixels + i));
}

}  // namespace gvx::imaging
