/*
 * Reads and writes three kinds of PCD data, told apart by their signatures: an image file holding
 * one picture at several resolutions, an overview pack of thumbnails, and an info block with a
 * disc id and a photo count. Both picture decoders first check the requested index against a count
 * of what the buffer really holds, then unpack one level from luma and half-resolution chroma into
 * RGB, and finally turn it upright. The caller's image is assigned only after every step has
 * succeeded. The encoding functions write the same layouts, so their output can be read back here,
 * within rounding and clamping.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imaging/photocd.h"
#include "platform/imaging/transform.h"

namespace gvx::imaging {

namespace {

std::uint8_t clamp_channel(double v) {
  // The clamp must come before the narrowing cast, or 270 would wrap to 14 instead of saturating
  // at 255.
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

std::uint32_t ycc_to_rgb(int y, int c1, int c2) {
  // 156 and 137 are the neutral chroma levels, at which the pixel is a grey of value y. With y =
  // 100, c1 = 156 and c2 = 147, v is 10 and the result is red 113, green 93, blue 100.
  const double u = c1 - 156, v = c2 - 137;
  return Argb(255, clamp_channel(y + 1.3409 * v), clamp_channel(y - 0.3168 * u - 0.6825 * v),
              clamp_channel(y + 1.6327 * u));
}

// One resolution's rows at `at` into a picture of its size (landscape, as stored).
Status decode_level(const unsigned char* data, std::size_t size, std::size_t at, std::uint32_t w,
                    std::uint32_t h, Image& out) {
  const std::size_t bytes = static_cast<std::size_t>(w) * h * 3 / 2;
  // Testing the offset first keeps the unsigned subtraction from wrapping, and adding nothing to
  // it avoids an overflow.
  if (at > size || size - at < bytes) return Status::kUndecodable;
  Image image;
  if (const Status s = Image_Allocate(image, w, h); s != Status::kOk) return s;
  image.bits = 24;
  for (std::uint32_t pair = 0; pair < h / 2; ++pair) {
    // Each pair of rows takes 3 * w bytes: two luma rows, then w / 2 bytes of c1 and w / 2 of c2,
    // each chroma byte serving a 2 x 2 block. For w = 4 the luma is bytes 0-7, c1 is 8-9 and c2 is
    // 10-11.
    const unsigned char* rows = data + at + static_cast<std::size_t>(pair) * 3 * w;
    const unsigned char* c1 = rows + 2 * w;
    const unsigned char* c2 = c1 + w / 2;
    for (std::uint32_t r = 0; r < 2; ++r)
      for (std::uint32_t x = 0; x < w; ++x)
        image.at(x, pair * 2 + r) = ycc_to_rgb(rows[r * w + x], c1[x / 2], c2[x / 2]);
  }
  out = std::move(image);
  return Status::kOk;
}

Status upright(Image& image, int orientation) {
  // The quarter turns clockwise that undo the stored orientation.
  static constexpr int kTurns[4] = {0, 3, 2, 1};
  // Only the low two bits count, which also keeps the table index in range. A stored 1 needs three
  // clockwise turns, a stored 3 needs one.
  const int turns = kTurns[orientation & 3];
  if (turns == 0) return Status::kOk;
  Image turned;
  if (const Status s = Rotate(image, turns, turned); s != Status::kOk) return s;
  image = std::move(turned);
  return Status::kOk;
}

std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

std::uint8_t ycc_channel(double v) { return clamp_channel(v); }

}  // namespace

int Pcd_ResolutionCount(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size < kPcdSignatureAt + 7 ||
      std::memcmp(data + kPcdSignatureAt, "PCD_IPI", 7) != 0)
    return 0;
  int count = 0;
  for (const PcdLevel& level : kPcdLevels) {
    // Stops at the first level that doesn't fit, so the result is a prefix of the table and any
    // index below it can be decoded.
    if (level.offset > size || size - level.offset < PcdLevelBytes(level)) break;
    ++count;
  }
  return count;
}

Status Pcd_DecodeImage(const unsigned char* data, std::size_t size, int resolution, Image& out) {
  // The count is 0 for null data or a wrong signature, so this one test also refuses those, and it
  // must precede the table lookup.
  if (resolution < 0 || resolution >= Pcd_ResolutionCount(data, size)) return Status::kUndecodable;
  const PcdLevel& level = kPcdLevels[resolution];
  Image image;
  if (const Status s = decode_level(data, size, level.offset, level.width, level.height, image);
      s != Status::kOk)
    return s;
  const int orientation = size > kPcdOrientationAt ? data[kPcdOrientationAt] : 0;
  if (const Status s = upright(image, orientation); s != Status::kOk) return s;
  out = std::move(image);
  return Status::kOk;
}

std::uint32_t Pcd_OverviewCount(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size < kPcdOverviewFirst || std::memcmp(data, "PCD_OPA", 7) != 0) return 0;
  const std::uint32_t stated = std::min(be16(data + kPcdOverviewCountAt), kPcdOverviewMax);
  // A pack shorter than its count says holds only the thumbnails that are whole.
  const std::size_t bytes = PcdLevelBytes(kPcdLevels[0]);
  // The last thumbnail needs only its own bytes, not a full stride. With a first offset of 20, a
  // stride of 10 and 6 bytes each, a size of 36 holds (36 - 20 - 6) / 10 + 1 = 2, while 35 holds
  // 1.
  const std::size_t room = size < kPcdOverviewFirst + bytes
                               ? 0
                               : (size - kPcdOverviewFirst - bytes) / kPcdOverviewStride + 1;
  return static_cast<std::uint32_t>(std::min<std::size_t>(stated, room));
}

Status Pcd_DecodeOverview(const unsigned char* data, std::size_t size, std::uint32_t photo,
                          Image& out) {
  // Photos are numbered from 1, so 0 is refused before photo - 1 can wrap.
  if (photo == 0 || photo > Pcd_OverviewCount(data, size)) return Status::kUndecodable;
  const PcdLevel& level = kPcdLevels[0];
  Image image;
  const std::size_t at =
      kPcdOverviewFirst + static_cast<std::size_t>(photo - 1) * kPcdOverviewStride;
  if (const Status s = decode_level(data, size, at, level.width, level.height, image);
      s != Status::kOk)
    return s;
  if (const Status s = upright(image, data[kPcdOverviewOrientationAt + photo - 1]);
      s != Status::kOk)
    return s;
  out = std::move(image);
  return Status::kOk;
}

bool Pcd_ReadInfo(const unsigned char* data, std::size_t size, std::string* disc_id,
                  std::uint32_t* count) {
  if (data == nullptr || size < kPcdInfoBytes || std::memcmp(data, "PHOTO_CD", 8) != 0)
    return false;
  std::string id(reinterpret_cast<const char*>(data + kPcdInfoDiscIdAt), kPcdInfoDiscIdLength);
  while (!id.empty() && (id.back() == ' ' || id.back() == '\0')) id.pop_back();
  if (disc_id != nullptr) *disc_id = id;
  if (count != nullptr) *count = be16(data + kPcdInfoCountAt);
  return true;
}

// Inverse of decode_level. The caller provides w * h * 3 / 2 bytes at out; nothing here checks
// that.
void Pcd_EncodeLevel(const Image& image, unsigned char* out) {
  const std::uint32_t w = image.width, h = image.height;
  for (std::uint32_t pair = 0; pair < h / 2; ++pair) {
    unsigned char* rows = out + static_cast<std::size_t>(pair) * 3 * w;
    unsigned char* c1 = rows + 2 * w;
    unsigned char* c2 = c1 + w / 2;
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::uint32_t r = 0; r < 2; ++r) {
        const std::uint32_t p = image.at(x, pair * 2 + r);
        rows[r * w + x] = ycc_channel(0.299 * Red(p) + 0.587 * Green(p) + 0.114 * Blue(p));
      }
      // Chroma is written once per block, at its even column, while luma is written for every
      // pixel.
      if (x % 2 != 0) continue;
      // The chroma of the 2 x 2 block, from its mean colour.
      double r = 0, g = 0, b = 0;
      for (std::uint32_t dy = 0; dy < 2; ++dy)
        for (std::uint32_t dx = 0; dx < 2 && x + dx < w; ++dx) {
          const std::uint32_t p = image.at(x + dx, pair * 2 + dy);
          r += Red(p) / 4.0;
          g += Green(p) / 4.0;
          b += Blue(p) / 4.0;
        }
      const double y = 0.299 * r + 0.587 * g + 0.114 * b;
      // Solves the equations of ycc_to_rgb for c1 and c2. A grey block gives 156 and 137; pure red
      // gives about 270 for c2, which is stored as 255.
      c1[x / 2] = ycc_channel((b - y) / 1.6327 + 156);
      c2[x / 2] = ycc_channel((r - y) / 1.3409 + 137);
    }
  }
}

std::vector<unsigned char> Pcd_MakeOverview(const std::vector<Image>& thumbnails) {
  const std::size_t n = std::min<std::size_t>(thumbnails.size(), kPcdOverviewMax);
  const std::size_t bytes = PcdLevelBytes(kPcdLevels[0]);
  // The buffer starts zeroed and ends with the last thumbnail's bytes, which is just enough for
  // Pcd_OverviewCount to find room for all n.
  std::vector<unsigned char> out(n == 0 ? kPcdOverviewFirst
                                        : kPcdOverviewFirst + (n - 1) * kPcdOverviewStride + bytes);
  std::memcpy(out.data(), "PCD_OPA", 7);
  out[kPcdOverviewCountAt] = static_cast<unsigned char>(n >> 8);
  out[kPcdOverviewCountAt + 1] = static_cast<unsigned char>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Image& t = thumbnails[i];
    // A thumbnail of another size leaves its slot zeroed but still counted, so the later ones keep
    // their numbers.
    if (t.width != kPcdLevels[0].width || t.height != kPcdLevels[0].height) continue;
    Pcd_EncodeLevel(t, out.data() + kPcdOverviewFirst + i * kPcdOverviewStride);
  }
  return out;
}

std::vector<unsigned char> Pcd_MakeInfo(const std::string& disc_id, std::uint32_t count) {
  std::vector<unsigned char> out(kPcdSector, 0);
  std::memcpy(out.data(), "PHOTO_CD", 8);
  // A longer id is cut to the field; a shorter one is padded by the zeros already there, which
  // Pcd_ReadInfo strips again.
  std::memcpy(out.data() + kPcdInfoDiscIdAt, disc_id.data(),
              std::min(disc_id.size(), kPcdInfoDiscIdLength));
  // Only the low 16 bits are stored, high byte first, so 65537 would read back as 1.
  out[kPcdInfoCountAt] = static_cast<unsigned char>(count >> 8);
  out[kPcdInfoCountAt + 1] = static_cast<unsigned char>(count);
  return out;
}

}  // namespace gvx::imaging
