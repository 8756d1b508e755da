// The FlashPix reader on files written at test time (support/flashpix_writer.h): each level of
// a pyramid decoded back to the pixels it was written from, whatever the tile side, channels and
// tile forms; Pillow's own FlashPix reader as the oracle of the layout; then what damaged files
// give.
#include "platform/imaging/flashpix.h"

#include <gtest/gtest.h>

#include "platform/imaging/decode.h"
#include "platform/imaging/tests/support/flashpix_writer.h"
#include "platform/imaging/tests/support/imaging_helpers.h"

namespace gvx::imaging {
namespace {

using testing::FpxPyramid;
using testing::FpxWriteOptions;
using testing::WriteFlashPix;

// A pattern with a plain band (one-colour tiles) and gradients, opaque.
std::uint32_t MapPixel(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  if (y < h / 3) return Argb(255, 20, 90, 200);
  return Argb(255, (x * 255) / w, (y * 255) / h, (x + y) & 0xFF);
}

struct Case {
  const char* name;
  std::uint32_t width, height;
  FpxWriteOptions options;
  int bound;  // largest channel difference allowed
};

TEST(FlashPixTest, EveryLevelDecodesToWhatWasWritten) {
  FpxWriteOptions grey;
  grey.channels = 1;
  FpxWriteOptions alpha;
  alpha.channels = 4;
  alpha.tile = 32;
  FpxWriteOptions root;
  root.image_in_root = true;
  root.single_colour_tiles = false;
  FpxWriteOptions jpeg;
  jpeg.jpeg_tiles = true;
  FpxWriteOptions unnamed;
  unnamed.named_levels = 0;
  const Case cases[] = {
      {"colour, edges cut", 300, 150, {}, 0},    {"grey", 130, 70, grey, 0},
      {"colour and opacity", 100, 90, alpha, 0}, {"image object in the root", 64, 64, root, 0},
      {"jpeg tiles", 200, 130, jpeg, 12},        {"no level count named", 129, 65, unnamed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Image> levels = FpxPyramid(c.width, c.height, MapPixel);
    // JPEG keeps smooth pictures close; the sharp steps of the pattern would ring.
    if (c.options.jpeg_tiles) {
      for (Image& l : levels)
        for (std::uint32_t y = 0; y < l.height; ++y)
          for (std::uint32_t x = 0; x < l.width; ++x)
            l.at(x, y) = Argb(255, x * 255 / l.width, y * 255 / l.height, 128);
    }
    if (c.options.channels == 1) {
      for (Image& l : levels)
        for (std::uint32_t& p : l.pixels) p = Argb(255, Red(p), Red(p), Red(p));
    }
    const std::vector<unsigned char> file = WriteFlashPix(levels, c.options);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(Sniff(file.data(), file.size()), Format::kFlashPix);
    FlashPixInfo info;
    ASSERT_EQ(FlashPix_ReadInfo(file.data(), file.size(), info), Status::kOk);
    ASSERT_EQ(info.levels.size(), levels.size());
    for (std::size_t n = 0; n < levels.size(); ++n) {
      EXPECT_EQ(info.levels[n].width, levels[n].width) << n;
      EXPECT_EQ(info.levels[n].height, levels[n].height) << n;
      Image out;
      ASSERT_EQ(FlashPix_DecodeLevel(file.data(), file.size(), n, out), Status::kOk) << n;
      ASSERT_EQ(out.width, levels[n].width);
      ASSERT_EQ(out.height, levels[n].height);
      EXPECT_LE(testing::MaxDifference(out.pixels, levels[n].pixels), c.bound) << n;
    }
    // The dispatch reads the full picture.
    Info header;
    ASSERT_EQ(ReadInfo(file.data(), file.size(), header), Status::kOk);
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    Image full;
    ASSERT_EQ(Decode(file.data(), file.size(), full), Status::kOk);
    EXPECT_EQ(full.width, c.width);
  }
}

// Pillow reads the file the writer makes as a FlashPix picture too, and its full level's pixels
// are ours. (Pillow reads raw tiles of a width's multiple of 64 correctly, not edge tiles, and
// only the full level.)
TEST(FlashPixTest, PillowReadsTheFullLevelAsWeDo) {
  testing::TempFolder folder;
  for (std::uint32_t channels : {3u, 4u}) {
    SCOPED_TRACE(channels);
    FpxWriteOptions o;
    o.single_colour_tiles = false;
    o.channels = channels;
    std::vector<Image> levels = FpxPyramid(256, 160, MapPixel);
    if (channels == 4) {
      for (Image& l : levels)
        for (std::uint32_t& p : l.pixels) p = (p & 0xFFFFFF) | 0x80000000u;
    }
    const std::vector<unsigned char> file = WriteFlashPix(levels, o);
    const std::string path = folder.Path("map.fpx");
    testing::WriteBytes(path, file);
    const testing::Decoded pillow = testing::PillowDecode(path);
    ASSERT_EQ(pillow.width, 256u);
    ASSERT_EQ(pillow.height, 160u);
    Image ours;
    ASSERT_EQ(Decode(file.data(), file.size(), ours), Status::kOk);
    EXPECT_EQ(testing::MaxDifference(ours.pixels, pillow.pixels), 0);
  }
}

// Files that are not FlashPix ones, cut short, or naming levels they do not have.
TEST(FlashPixTest, DamagedFilesAreRefused) {
  const std::vector<Image> levels = FpxPyramid(150, 100, MapPixel);
  const std::vector<unsigned char> good = WriteFlashPix(levels);
  ASSERT_FALSE(good.empty());
  Image out;
  // Not a compound file, a compound file that is no FlashPix one, a truncated file.
  std::vector<unsigned char> plain(600, 0x41);
  EXPECT_EQ(Decode(plain.data(), plain.size(), out), Status::kUndecodable);
  FpxWriteOptions none;
  none.named_levels = 0;
  none.image_in_root = true;
  const std::vector<unsigned char> empty = WriteFlashPix({}, none);
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(Decode(empty.data(), empty.size(), out), Status::kUndecodable);
  std::vector<unsigned char> cut(good.begin(), good.begin() + good.size() / 2);
  EXPECT_NE(Decode(cut.data(), cut.size(), out), Status::kOk);
  EXPECT_TRUE(out.empty());
  // The property set names more levels than the file has.
  FpxWriteOptions more;
  more.named_levels = 5;
  const std::vector<unsigned char> missing = WriteFlashPix(levels, more);
  FlashPixInfo info;
  EXPECT_EQ(FlashPix_ReadInfo(missing.data(), missing.size(), info), Status::kUndecodable);
  more.named_levels = 400;
  const std::vector<unsigned char> absurd = WriteFlashPix(levels, more);
  EXPECT_EQ(FlashPix_ReadInfo(absurd.data(), absurd.size(), info), Status::kUndecodable);
  // A level past the file's.
  EXPECT_EQ(FlashPix_DecodeLevel(good.data(), good.size(), 9, out), Status::kUndecodable);
}

// A level whose header claims sides past the bounds is too large before anything is allocated;
// one whose tile table is short of its tiles is damaged.
TEST(FlashPixTest, HeaderBoundsAreCheckedBeforeUse) {
  struct Hostile {
    const char* name;
    std::size_t word;  // offset in the header stream
    std::uint32_t value;
    Status want;
  } cases[] = {
      {"width past the bound", 4, 40000, Status::kTooLarge},
      {"pixels past the bound", 8, 31000, Status::kTooLarge},
      {"tile count not the tiles' grid", 12, 3, Status::kUndecodable},
      {"no tile side", 16, 0, Status::kUndecodable},
      {"five channels", 24, 5, Status::kUndecodable},
      {"table past the stream", 28, 1u << 30, Status::kUndecodable},
      {"entries too short", 32, 8, Status::kUndecodable},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.name);
    Image level;
    Image_Allocate(level, 100, 60);
    // A correct level's header with one word made hostile, written through the writer's pieces.
    std::vector<unsigned char> data;
    std::vector<unsigned char> header = testing::FpxLevelHeader(level, {}, data);
    Le_Put32(header.data(), kFlashPixStreamHeader + h.word, h.value);
    if (h.word == 8) Le_Put32(header.data(), kFlashPixStreamHeader + 4, 30000);
    ILockBytes* bytes = nullptr;
    IStorage* root = nullptr;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, &bytes), S_OK);
    constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes, kRW, 0, &root), S_OK);
    IStorage* res = nullptr;
    ASSERT_TRUE(
        testing::FpxPutStream(root, u"\005Image Contents", testing::FpxPropertySet(0x01000000, 1)));
    ASSERT_EQ(root->CreateStorage(u"Resolution 0000", kRW, 0, 0, &res), S_OK);
    ASSERT_TRUE(testing::FpxPutStream(res, u"Subimage 0000 Header", header));
    ASSERT_TRUE(testing::FpxPutStream(res, u"Subimage 0000 Data", data));
    res->Release();
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    STATSTG st{};
    ASSERT_EQ(bytes->Stat(&st, STATFLAG_NONAME), S_OK);
    std::vector<unsigned char> file(static_cast<std::size_t>(st.cbSize));
    ULONG n = 0;
    ASSERT_EQ(bytes->ReadAt(0, file.data(), static_cast<ULONG>(file.size()), &n), S_OK);
    bytes->Release();
    Image out;
    EXPECT_EQ(Decode(file.data(), file.size(), out), h.want);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace gvx::imaging
