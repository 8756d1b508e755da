// Storing forms read back by Pillow, thumbnail sizes, the editing operations on tiny canvases,
// the cache's bound and invalidation through a stream table, and painting probed by pixels.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image_cache.h"
#include "platform/imaging/otimg.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/imaging/transform.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"

namespace gvx::imaging {
namespace {

using testing::Pattern;
using testing::PillowDecode;
using testing::TempFolder;

// Replaces the allocated pixels wholesale, so the list must hold w * h values, row after row from
// the top. bits only labels the depth and changes no pixel.
Image Canvas(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> pixels, int bits = 24) {
  Image image;
  Image_Allocate(image, w, h);
  image.pixels = std::move(pixels);
  image.bits = static_cast<std::uint8_t>(bits);
  return image;
}

// Gradients only: JPEG's colour subsampling smears sharp edges far beyond any useful bound.
Image Smooth(std::uint32_t w, std::uint32_t h) {
  Image image = Pattern(w, h);
  // The mask keeps alpha, red and green from the pattern and fixes blue at 128, so one channel is
  // entirely flat.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) image.at(x, y) = (image.at(x, y) & 0xFFFFFF00u) | 128u;
  return image;
}

// Each picture is encoded, written out and decoded by Pillow, so an error shared by the library's
// own encoder and decoder cannot hide. ReadInfo is then checked on the same bytes.
TEST(StoreFormTest, PngKeepsPixelsAndFewColoursJpegStaysClose) {
  TempFolder folder;
  Image two = Pattern(13, 9);
  // Thresholding on red leaves at most two colours, which is what lets the picture be stored at
  // one bit without loss.
  for (std::uint32_t& p : two.pixels) p = (Red(p) > 128) ? 0xFFFFFFFFu : 0xFF000000u;
  two.bits = 1;
  struct Case {
    const char* name;
    Image image;
    bool jpeg;
    int mode_bits;  // the depth Pillow finds in the file
    int bound;
  };
  // PNG is lossless, so its bound is 0. JPEG may be off by up to 6.
  const Case cases[] = {{"24-bit png", Pattern(37, 23), false, 24, 0},
                        {"1-bit png", two, false, 1, 0},
                        {"jpeg", Smooth(64, 48), true, 24, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> bytes = c.jpeg ? EncodeJpeg(c.image, 90) : EncodePng(c.image);
    ASSERT_FALSE(bytes.empty());
    // One name without an extension serves each case, because Pillow tells the format from the
    // contents.
    const std::string path = folder.Path("stored");
    testing::WriteBytes(path, bytes);
    const testing::Decoded oracle = PillowDecode(path);
    EXPECT_EQ(oracle.width, c.image.width);
    EXPECT_LE(testing::MaxDifference(oracle.pixels, c.image.pixels), c.bound);
    std::string out;
    // The depth Pillow derives from its mode is printed into out, which appears only as the
    // message when the ReadInfo check below fails.
    ASSERT_TRUE(testing::Python(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print({'1': 1, 'P': im.info.get('bits', 8), 'L': 8, 'RGB': 24}.get(im.mode, 32))\n",
        {path}, &out));
    Info info;
    ASSERT_EQ(ReadInfo(bytes.data(), bytes.size(), info), Status::kOk);
    EXPECT_EQ(info.bits, c.mode_bits) << out;
  }
}

// The longer side becomes 96 and the other follows in proportion: 200 x 100 gives 100 * 96 / 200 =
// 48. Pictures already within 96 are not enlarged, so 50 x 20 stays. A side never drops to
// nothing: 1000 x 5 would give 0.48 and is held at 1.
TEST(ThumbSizeTest, FitsWithin96KeepingTheAspect) {
  struct Case {
    std::uint32_t w, h, tw, th;
  };
  for (const Case& c :
       {Case{200, 100, 96, 48}, Case{100, 200, 48, 96}, Case{96, 96, 96, 96}, Case{50, 20, 50, 20},
        Case{1000, 5, 96, 1}, Case{150, 150, 96, 96}, Case{5, 1000, 1, 96}}) {
    std::uint32_t tw, th;
    ThumbSize(c.w, c.h, 96, &tw, &th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
  }
}

TEST(ScaleTest, ShrinkingAveragesEveryPixelAndGrowingRepeatsThem) {
  Image out;
  // Each output pixel covers two source pixels of one colour, so the averages are exact and no
  // grey may appear at the border.
  ASSERT_EQ(Scale(Canvas(4, 1, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}), 2, 1, out),
            Status::kOk);
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0xFF000000, 0xFFFFFFFF}));
  // A one-pixel black line across a white 100 x 100 picture still darkens its thumbnail row.
  Image line = Canvas(100, 100, std::vector<std::uint32_t>(10000, 0xFFFFFFFF));
  // Shrinking by ten makes output row 5 cover source rows 50 to 59. One of these ten rows is
  // black, so the average is about 255 * 9 / 10 = 229, under the limit of 240. Picking single
  // source pixels could miss the line altogether. Row 2 covers rows 20 to 29 and must remain pure
  // white.
  for (std::uint32_t x = 0; x < 100; ++x) line.at(x, 55) = 0xFF000000;
  ASSERT_EQ(Scale(line, 10, 10, out), Status::kOk);
  EXPECT_LT(Red(out.at(3, 5)), 240u);
  EXPECT_EQ(out.at(3, 2), 0xFFFFFFFFu);
  // Doubling both sides turns each source pixel into a 2 x 2 block without blending, so the
  // expected list is the same row of four twice.
  ASSERT_EQ(Scale(Canvas(2, 1, {0xFF102030, 0xFF405060}), 4, 2, out), Status::kOk);
  EXPECT_EQ(out.pixels,
            (std::vector<std::uint32_t>{0xFF102030, 0xFF102030, 0xFF405060, 0xFF405060, 0xFF102030,
                                        0xFF102030, 0xFF405060, 0xFF405060}));
  EXPECT_EQ(Scale(line, 40000, 2, out), Status::kTooLarge);
}

// Pixels named a b c d (two rows of two, and a third column e f for the crop).
constexpr std::uint32_t a = 0xFF000001, b = 0xFF000002, c = 0xFF000003, d = 0xFF000004;

TEST(EditTest, GeometricOperations) {
  const Image square = Canvas(2, 2, {a, b, c, d});
  struct Case {
    const char* name;
    int turns;
    std::vector<std::uint32_t> expected;
  };
  // Turns are clockwise quarters: a b over c d becomes c a over d b after one. Four turns come
  // back to the start, so the count is taken modulo 4.
  for (const Case& t : {Case{"quarter", 1, {c, a, d, b}}, Case{"half", 2, {d, c, b, a}},
                        Case{"three quarters", 3, {b, d, a, c}}, Case{"none", 4, {a, b, c, d}}}) {
    Image out;
    ASSERT_EQ(Rotate(square, t.turns, out), Status::kOk);
    EXPECT_EQ(out.pixels, t.expected) << t.name;
  }
  Image wide;
  // A row turned clockwise becomes a column with its left end on top, so the pixel list stays the
  // same and only the sides swap.
  ASSERT_EQ(Rotate(Canvas(3, 1, {a, b, c}), 1, wide), Status::kOk);
  EXPECT_EQ(wide.width, 1u);
  EXPECT_EQ(wide.pixels, (std::vector<std::uint32_t>{a, b, c}));
  // Flip and Mirror work in place, unlike Rotate and Crop, hence the copies. Flip swaps the rows,
  // Mirror the columns.
  Image flipped = square, mirrored = square;
  Flip(flipped);
  Mirror(mirrored);
  EXPECT_EQ(flipped.pixels, (std::vector<std::uint32_t>{c, d, a, b}));
  EXPECT_EQ(mirrored.pixels, (std::vector<std::uint32_t>{b, a, d, c}));
  Image cropped;
  // The asked 5 x 5 area is cut to what the picture has: from column 1 of a 3 x 2 picture that
  // leaves 2 x 2, the rows b c and a b.
  ASSERT_EQ(Crop(Canvas(3, 2, {a, b, c, d, a, b}), 1, 0, 5, 5, cropped), Status::kOk);
  EXPECT_EQ(cropped.width, 2u);
  EXPECT_EQ(cropped.pixels, (std::vector<std::uint32_t>{b, c, a, b}));
  // Column 2 is just past the last column of a picture two wide, so nothing is left to crop and
  // the call fails instead of giving an empty picture.
  EXPECT_EQ(Crop(square, 2, 0, 1, 1, cropped), Status::kUndecodable);
}

// Pictures larger than the blocks a turn is copied in, with sides that leave partial blocks at
// the right and bottom edges: every pixel must land where turning it by its coordinates puts it.
TEST(EditTest, TurnsOfOddSizesMovePixelsByTheirCoordinates) {
  for (const auto& [w, h] :
       {std::pair<std::uint32_t, std::uint32_t>{131, 67}, {1, 200}, {200, 1}, {65, 65}}) {
    Image source;
    ASSERT_EQ(Image_Allocate(source, w, h), Status::kOk);
    // Each pixel carries its own coordinates as its colour, y above bit 12 and x below. No side
    // exceeds 200, so the two parts cannot overlap and no two pixels are equal.
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) source.at(x, y) = 0xFF000000u | (y << 12) | x;
    for (int turns : {1, 2, 3, -1}) {
      Image out;
      ASSERT_EQ(Rotate(source, turns, out), Status::kOk);
      // In C++ -1 % 4 is -1, so 4 is added before the second remainder: -1 becomes 3, a turn to
      // the left.
      const int t = ((turns % 4) + 4) % 4;
      ASSERT_EQ(out.width, t % 2 ? h : w);
      ASSERT_EQ(out.height, t % 2 ? w : h);
      std::uint32_t wrong = 0;
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          // Where source pixel (x, y) must land. For 131 x 67 the top left pixel goes to (66, 0),
          // the top right corner, after one turn, to (130, 66) after two and to (0, 130), the
          // bottom left corner, after three.
          const std::uint32_t got = t == 1   ? out.at(h - 1 - y, x)
                                    : t == 2 ? out.at(w - 1 - x, h - 1 - y)
                                             : out.at(y, w - 1 - x);
          // Misplaced pixels are counted, so a broken turn gives one failure per picture instead
          // of thousands.
          wrong += got != source.at(x, y);
        }
      EXPECT_EQ(wrong, 0u) << w << " x " << h << ", " << turns << " quarter turns";
    }
  }
}

TEST(EditTest, ColourOperations) {
  struct Case {
    const char* name;
    // A plain function pointer: lambdas without captures convert to it, and GreyScale already has
    // the right signature.
    void (*op)(Image&);
    std::uint32_t in, out;
  };
  // Brightness adds a percentage of 255: -20 takes off 51, so 0x80 becomes 0x4D and 0x20 stops at
  // 0. Contrast scales the distance from 128: at +100 it grows fourfold, so 0x70, 16 below,
  // becomes 0x40, 64 below, and 0xFF stays clamped. Grey weighs the channels by brightness: full
  // red gives 0x4C (0.299 * 255) and full green 0x96 (0.587 * 255).
  const Case cases[] = {
      {"brightness +100 saturates", [](Image& i) { Brightness(i, 100); }, 0xFF102030, 0xFFFFFFFF},
      {"brightness -20", [](Image& i) { Brightness(i, -20); }, 0xFF804020, 0xFF4D0D00},
      {"brightness beyond 100 clamps", [](Image& i) { Brightness(i, -500); }, 0xFFFFFFFF,
       0xFF000000},
      {"contrast -100 is middle grey", [](Image& i) { Contrast(i, -100); }, 0xFF10F080, 0xFF808080},
      {"contrast 0 keeps", [](Image& i) { Contrast(i, 0); }, 0xFF10F080, 0xFF10F080},
      {"contrast +100 spreads", [](Image& i) { Contrast(i, 100); }, 0xFF7090FF, 0xFF40C0FF},
      {"saturation -100 is grey", [](Image& i) { Saturation(i, -100); }, 0xFFFF0000, 0xFF4C4C4C},
      {"saturation keeps grey", [](Image& i) { Saturation(i, 100); }, 0xFF777777, 0xFF777777},
      {"grey scale", GreyScale, 0xFF00FF00, 0xFF969696},
      {"alpha stays", GreyScale, 0x40FFFFFF, 0x40FFFFFF},
  };
  for (const Case& t : cases) {
    Image image = Canvas(1, 1, {t.in});
    t.op(image);
    EXPECT_EQ(image.pixels[0], t.out) << t.name;
  }
  // GreyScale also lowers the recorded depth to 8 bits, besides changing the pixels.
  Image grey = Canvas(1, 1, {0xFF123456});
  GreyScale(grey);
  EXPECT_EQ(grey.bits, 8);

  // Red eye changes only strongly red pixels inside the rectangle.
  Image eye = Canvas(3, 1, {0xFFE01010, 0xFFE01010, 0xFF807070});
  // The rectangle starts at the second pixel and runs past the right edge, where it has to be cut.
  // The first pixel is just as red but lies outside. The second has its red brought down to the
  // 0x10 of its other channels. The third is inside, but its red of 0x80 is barely above 0x70.
  RedEye(eye, 1, 0, 5, 1);
  EXPECT_EQ(eye.pixels, (std::vector<std::uint32_t>{0xFFE01010, 0xFF101010, 0xFF807070}));
}

TEST(EditTest, ColourReductionKeepsFewColoursAndFindsNearestOnes) {
  Image four = Canvas(4, 1, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  const std::vector<std::uint32_t> kept = four.pixels;
  // As many colours are allowed as the picture has, so the table holds exactly these and no pixel
  // may move. The depth becomes 4 bits, although four colours would fit in two.
  EXPECT_EQ(ColorReduce(four, 4).size(), 4u);
  EXPECT_EQ(four.pixels, kept);
  EXPECT_EQ(four.bits, 4);
  Image many = Pattern(32, 32);
  const std::vector<std::uint32_t> table = ColorReduce(many, 2);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(many.bits, 1);
  // After a reduction each pixel must be exactly a table entry, otherwise it could not be stored
  // as an index.
  for (std::uint32_t p : many.pixels) EXPECT_TRUE(p == table[0] || p == table[1]);
}

// A lookup that finds a picture makes it the newest, so eviction follows last use and not the
// order of insertion.
TEST(ImageCacheTest, StaysWithinItsLimitOldestOutFirst) {
  ImageCache cache;
  // The vector returned here lives only until the end of the Put call that uses it, while the
  // matchers read the stored key later, so the cache must hold its own key bytes.
  auto key = [](unsigned char k) { return std::vector<unsigned char>{k, 0, 0}; };
  auto same = [](unsigned char k) {
    return [k](const unsigned char* stored) { return stored[0] == k; };
  };
  // What one 8 x 8 picture costs, then room for three.
  cache.Put(key(0).data(), 3, 0, std::make_shared<Image>(Pattern(8, 8)), same(0));
  // The cost is measured instead of computed from 8 x 8 pixels, so the test holds whatever else
  // the cache counts per entry.
  const std::size_t one = cache.bytes();
  cache.Drop(same(0));
  cache.SetLimit(3 * one);
  // With room for three, looking up 1 after the third Put leaves the order 2, 3, 1 from oldest to
  // newest. Putting 4 therefore pushes out 2, and putting 5 pushes out 3, leaving 1, 4 and 5.
  for (unsigned char k = 1; k <= 5; ++k) {
    auto image = std::make_shared<Image>(Pattern(8, 8));
    cache.Put(key(k).data(), 3, 0, image, same(k));
    EXPECT_LE(cache.bytes(), cache.limit());
    if (k == 3) {
      EXPECT_NE(cache.Find(same(1), 0), nullptr);  // 1 becomes the newest
    }
  }
  EXPECT_NE(cache.Find(same(1), 0), nullptr);
  EXPECT_EQ(cache.Find(same(2), 0), nullptr);
  EXPECT_EQ(cache.Find(same(3), 0), nullptr);
  EXPECT_EQ(cache.Find(same(5), 1), nullptr);  // another stream of the same key
  EXPECT_EQ(cache.Drop(same(5)), 1u);
  EXPECT_EQ(cache.Find(same(5), 0), nullptr);
  // A picture larger than the whole cache is not kept.
  cache.Put(key(9).data(), 3, 0, std::make_shared<Image>(Pattern(64, 64)), same(9));
  EXPECT_EQ(cache.Find(same(9), 0), nullptr);
  EXPECT_LE(cache.bytes(), cache.limit());
}

// Streams held in memory under a one-byte key, counting what is read.
struct MemoryStreams {
  // Keyed by the reference's key byte and the open mode, so one key can own several independent
  // streams.
  std::map<std::pair<unsigned char, int>, std::vector<unsigned char>> streams;
  // Counts calls of the read function, not bytes. An unchanged count shows that a picture was
  // served without touching its stream.
  int reads = 0;
  bool fail_writes = false;
};
// The comparison function reads only the first byte behind its pointers, so key must stay the
// first member: a pointer to the reference is then also a pointer to its key. owner is borrowed
// from the fixture. stream is set on opening and points into the map, whose elements stay in place
// when others are added.
struct MemoryRef {
  unsigned char key[1];
  MemoryStreams* owner;
  std::vector<unsigned char>* stream;
  std::size_t at;
};

const OTImgStreamOps kMemoryOps = {
    [](void* r, std::uint32_t flags, int mode) -> void* {
      auto* ref = static_cast<MemoryRef*>(r);
      // Indexing the map creates a missing stream as an empty one, so opening does not fail here;
      // an unknown key shows up as a stream without bytes.
      ref->stream = &ref->owner->streams[{ref->key[0], mode}];
      if (flags & (kImgOpenCreate | kImgOpenTruncate)) ref->stream->clear();
      ref->at = 0;
      return ref;
    },
    [](void* r, void* buffer, std::uint16_t n) -> std::uint16_t {
      auto* ref = static_cast<MemoryRef*>(r);
      ++ref->owner->reads;
      // A read near the end is cut to what is left, and at the end it returns 0.
      const std::size_t count = std::min<std::size_t>(n, ref->stream->size() - ref->at);
      std::copy_n(ref->stream->data() + ref->at, count, static_cast<unsigned char*>(buffer));
      ref->at += count;
      return static_cast<std::uint16_t>(count);
    },
    [](void* r, const void* buffer, std::uint16_t n) -> std::uint16_t {
      auto* ref = static_cast<MemoryRef*>(r);
      // The error value is returned before anything is stored, so a failed write leaves the stream
      // as opening left it.
      if (ref->owner->fail_writes) return kImgIoFailed;
      const auto* p = static_cast<const unsigned char*>(buffer);
      // Writes go to the end of the stream and do not use or move the position.
      ref->stream->insert(ref->stream->end(), p, p + n);
      return n;
    },
    [](void* r, std::int32_t offset, int origin) -> std::int32_t {
      auto* ref = static_cast<MemoryRef*>(r);
      // Origin 2 counts from the end, 1 from the current position and other values from the start.
      // A negative offset works through unsigned wrap-around: 8 bytes and -3 from the end give 5.
      ref->at = origin == 2   ? ref->stream->size() + offset
                : origin == 1 ? ref->at + offset
                              : static_cast<std::size_t>(offset);
      return static_cast<std::int32_t>(ref->at);
    },
    [](void*) -> std::uint16_t { return 0; },
    [](const void* x, const void* y) -> int {
      // Tells only equal (0) from different (1); the result gives no order.
      return *static_cast<const unsigned char*>(x) == *static_cast<const unsigned char*>(y) ? 0 : 1;
    },
    1};

// The library's state is global, so it is set up and cleaned up around each test; otherwise
// pictures cached under the same small keys could be found by the next test.
class StoredPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OTImg_Init();
    OTImg_SetCacheSize(1 << 20);
  }
  void TearDown() override { OTImg_Cleanup(); }
  MemoryRef Ref(unsigned char key) { return MemoryRef{{key}, &streams_, nullptr, 0}; }
  MemoryStreams streams_;
};

TEST_F(StoredPictureTest, StoredPicturesComeBackFromTheCacheUntilInvalidated) {
  OTImgDesc picture;
  OTImg_FromImage(Pattern(40, 30), &picture);
  MemoryRef ref = Ref(7);
  ASSERT_EQ(OTImg_Store(&kMemoryOps, &ref, &picture, 1, 0, 0), ImgResult::kOk);
  OTImgDesc loaded;
  ASSERT_EQ(OTImg_Create(&kMemoryOps, &ref, nullptr, &loaded, 0), ImgResult::kOk);
  EXPECT_EQ(loaded.width, 40);
  EXPECT_EQ(loaded.memory->pixels, picture.memory->pixels);
  // Taken after the first load, so the second load must leave it unchanged and the load after the
  // invalidation must raise it.
  const int reads = streams_.reads;
  OTImgDesc again;
  ASSERT_EQ(OTImg_Create(&kMemoryOps, &ref, nullptr, &again, 0), ImgResult::kOk);
  EXPECT_EQ(streams_.reads, reads);  // from the cache
  EXPECT_EQ(OTImg_CacheCount(), 1u);
  // Invalidating a key that was never stored must not disturb the entry of key 7.
  MemoryRef other = Ref(8);
  OTImg_Invalidate(&kMemoryOps, &other);
  EXPECT_EQ(OTImg_CacheCount(), 1u);
  OTImg_Invalidate(&kMemoryOps, &ref);
  EXPECT_EQ(OTImg_CacheCount(), 0u);
  ASSERT_EQ(OTImg_Create(&kMemoryOps, &ref, nullptr, &again, 0), ImgResult::kOk);
  EXPECT_GT(streams_.reads, reads);
  EXPECT_GT(OTImg_DeallocCacheMem(0), 0u);
  EXPECT_EQ(OTImg_CacheBytes(), 0u);
}

TEST_F(StoredPictureTest, FailuresComeBackAsResults) {
  MemoryRef ref = Ref(3);
  // A GIF signature and two bytes more: recognisable as a picture format, but with nothing to
  // decode.
  streams_.streams[{3, 0}] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};  // another library's form
  OTImgDesc loaded;
  EXPECT_EQ(OTImg_Create(&kMemoryOps, &ref, nullptr, &loaded, 0), ImgResult::kUndecodable);
  EXPECT_FALSE(loaded.memory);
  // The inner parentheses are needed because the preprocessor would otherwise take the comma in
  // {3, 0} as separating macro arguments.
  EXPECT_EQ((streams_.streams[{3, 0}].size()), 8u);  // its bytes stay as they were
  OTImgDesc picture;
  OTImg_FromImage(Pattern(4, 4), &picture);
  streams_.fail_writes = true;
  EXPECT_EQ(OTImg_Store(&kMemoryOps, &ref, &picture, 1, 1, 0), ImgResult::kStream);
  OTImgDesc empty;
  // Writes still fail here, yet the result is kUndecodable and not kStream: the missing picture is
  // reported ahead of any stream error.
  EXPECT_EQ(OTImg_Store(&kMemoryOps, &ref, &empty, 1, 1, 0), ImgResult::kUndecodable);
  OTImgDesc copy;
  EXPECT_EQ(OTImg_Copy(&empty, &copy, 5, 5), ImgResult::kUndecodable);
  EXPECT_EQ(copy.flags & kImgIncomplete, kImgIncomplete);
}

TEST_F(StoredPictureTest, PaintingScalesIntoTheRectangle) {
  Image halves = Canvas(20, 10, std::vector<std::uint32_t>(200, 0xFFFF0000));
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 10; x < 20; ++x) halves.at(x, y) = 0xFF0000FF;
  OTImgDesc picture;
  OTImg_FromImage(halves, &picture);
  MemoryRef ref = Ref(1);
  ASSERT_EQ(OTImg_Store(&kMemoryOps, &ref, &picture, 1, 0, 0), ImgResult::kOk);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 50);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The 20 x 10 picture is doubled to 40 x 20, which puts the border between red and blue at x =
  // 30. The probes at 15 and 45 lie well inside their halves, clear of any blending there.
  const RECT rect = {10, 10, 50, 30};
  ASSERT_EQ(OTImg_Paint(dc, 24, &kMemoryOps, &ref, &rect, 40, 20, 0, 1, 0, 0, 0), ImgResult::kOk);
  EXPECT_EQ(GetPixel(dc, 15, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 45, 20), RGB(0, 0, 255));
  EXPECT_NE(GetPixel(dc, 5, 5), RGB(255, 0, 0));  // outside the rectangle nothing changed
  // Grey for a device that shows no colour.
  ASSERT_EQ(OTImg_PaintEx(dc, 24, &kMemoryOps, &ref, &rect, 0, 0, 0, 2, 1, 0, 0, 1),
            ImgResult::kOk);
  // The probed half is pure red, so painted in colour its red and blue would be 255 and 0. Equal
  // values show it was turned grey.
  const COLORREF grey = GetPixel(dc, 15, 20);
  EXPECT_EQ(GetRValue(grey), GetBValue(grey));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// Painting only a part must show exactly what stretching the whole picture shows there: for a
// reduction and an enlargement with odd ratios, a picture reaching past the surface on both
// sides, a picture with alpha, and parts that cut the picture's edge.
TEST_F(StoredPictureTest, APaintedPartMatchesTheWholeStretchedPicture) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
    bool alpha;
    RECT rect, area;
  };
  // The last case paints only where its two rectangles overlap, x from 50 to 70 and y from 40 to
  // 51, or 21 * 12 = 252 pixels. The first case's area is the whole surface, so there the
  // picture's own rectangle sets the limit.
  const Case cases[] = {
      {"reduced", 97, 61, false, {3, 2, 40, 27}, {0, 0, 90, 60}},
      {"enlarged past both sides", 13, 9, false, {-25, -17, 80, 70}, {5, 7, 61, 33}},
      {"alpha, part across the edge", 31, 23, true, {10, 5, 71, 52}, {50, 40, 90, 60}},
  };
  for (const Case& c : cases) {
    Image source = Pattern(c.w, c.h);
    // Alpha is made from the low byte, the blue, so it varies over the picture: a blue of 2 gives
    // 2 * 37 = 74. The colours stay as they were.
    if (c.alpha)
      for (std::uint32_t& p : source.pixels) p = (p & 0x00FFFFFFu) | ((p * 37u) & 0xFF) << 24;
    source.has_alpha = c.alpha;
    OTImgDesc picture;
    OTImg_FromImage(source, &picture);
    HDC screen = GetDC(nullptr);
    HBITMAP whole_bitmap = CreateCompatibleBitmap(screen, 90, 60);
    HBITMAP part_bitmap = CreateCompatibleBitmap(screen, 90, 60);
    ReleaseDC(nullptr, screen);
    HDC whole = CreateCompatibleDC(nullptr), part = CreateCompatibleDC(nullptr);
    HGDIOBJ old_whole = SelectObject(whole, whole_bitmap),
            old_part = SelectObject(part, part_bitmap);
    const RECT surface = {0, 0, 90, 60};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    // The fill makes untouched pixels recognisable; the probe at (1, 59) below lies outside the
    // painted part in each case. Only this surface is filled, so the alpha case can match only if
    // the painted colours do not depend on what lay beneath.
    FillRect(part, &surface, magenta);
    DeleteObject(magenta);
    ASSERT_EQ(OTImg_PaintBitmap(whole, &c.rect, &picture, 1, 0, c.h, nullptr), ImgResult::kOk);
    ASSERT_EQ(OTImg_PaintPart(part, &c.rect, &picture, &c.area), ImgResult::kOk);
    int wrong = 0, painted = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 90; ++x) {
        // Right and bottom edges are exclusive, as GDI rectangles have them, so the test uses <
        // there and >= on the left and top.
        const bool inside =
            x >= std::max(c.rect.left, c.area.left) && x < std::min(c.rect.right, c.area.right) &&
            y >= std::max(c.rect.top, c.area.top) && y < std::min(c.rect.bottom, c.area.bottom);
        if (!inside) continue;
        ++painted;
        wrong += GetPixel(whole, x, y) != GetPixel(part, x, y);
      }
    // Without this, a case whose rectangles do not meet would pass having compared nothing.
    EXPECT_GT(painted, 0) << c.name;
    EXPECT_EQ(wrong, 0) << c.name;
    // Outside the part nothing is drawn.
    EXPECT_EQ(GetPixel(part, 1, 59), RGB(255, 0, 255)) << c.name;
    // The old bitmaps go back first, since GDI does not delete a bitmap that is still selected
    // into a context.
    SelectObject(whole, old_whole);
    SelectObject(part, old_part);
    DeleteDC(whole);
    DeleteDC(part);
    DeleteObject(whole_bitmap);
    DeleteObject(part_bitmap);
  }
}

TEST_F(StoredPictureTest, DibsAndBitmapsConvertBothWays) {
  OTImgDesc picture;
  // The odd width matters: at 24 bits a row of 7 pixels takes 21 bytes and is padded to 24 in a
  // DIB, so mishandled padding would shift the rows.
  OTImg_FromImage(Pattern(7, 5), &picture);
  HGLOBAL dib = OTImg_ImgToDIB(&picture);
  ASSERT_NE(dib, nullptr);
  OTImgDesc back;
  ASSERT_EQ(OTImg_DIBToImg(dib, &back), ImgResult::kOk);
  EXPECT_EQ(back.memory->pixels, picture.memory->pixels);
  // The caller owns the handle it got from OTImg_ImgToDIB, as it does the bitmap further down, and
  // has to free it.
  GlobalFree(dib);
  HDC dc = GetDC(nullptr);  // a colour bitmap: a memory context would make a 1-bit one
  HBITMAP bitmap = OTImg_ImgToDDB(dc, &picture);
  ASSERT_NE(bitmap, nullptr);
  OTImgDesc from_bitmap;
  ASSERT_EQ(OTImg_DDBToImg(dc, bitmap, &from_bitmap, 0, 0, nullptr), ImgResult::kOk);
  EXPECT_EQ(from_bitmap.memory->pixels, picture.memory->pixels);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, dc);
}

}  // namespace
// The custom palette is the library's own copy; a picture's own palette goes before it into a
// DIB's colour table.
TEST(Palettes, CustomPaletteIsACopyAndFillsTablesOfPicturesWithoutTheirOwn) {
  // LOGPALETTE already contains one entry, so 256 colours need room for 255 more.
  std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  // The three channels run differently, so swapped channels show up: entry 3 is red 3, green 252,
  // blue 1.
  for (int i = 0; i < 256; ++i) logical->palPalEntry[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  HPALETTE mine = CreatePalette(logical);
  ASSERT_TRUE(OTImg_SetCustomPalette(mine, 16));
  // Deleting the original before the checks proves that the library does not merely keep this
  // handle.
  DeleteObject(mine);
  ASSERT_NE(OTImg_CustomPalette(), nullptr);
  // With no buffer, GetPaletteEntries returns the number of entries: 16, the limit given on
  // registering, not the 256 of the original.
  EXPECT_EQ(GetPaletteEntries(OTImg_CustomPalette(), 0, 0, nullptr), 16u);

  RGBQUAD table[256] = {};
  EXPECT_EQ(OTImg_ImgPaletteToDIB(nullptr, table, 256), 16u);
  EXPECT_EQ(table[3].rgbRed, 3);
  EXPECT_EQ(table[3].rgbGreen, 252);
  EXPECT_EQ(table[3].rgbBlue, 1);
  // The size of the caller's table also limits the count, so 4 of the 16 colours are written.
  EXPECT_EQ(OTImg_ImgPaletteToDIB(nullptr, table, 4), 4u);

  Image paletted = Canvas(2, 1, {0xFF112233u, 0xFF445566u}, 8);
  paletted.palette = {0xFF112233u, 0xFF445566u};
  OTImgDesc desc;
  OTImg_FromImage(paletted, &desc);
  // The picture's own two colours win over the 16 registered ones, and the count returned is its
  // own.
  EXPECT_EQ(OTImg_ImgPaletteToDIB(&desc, table, 256), 2u);
  EXPECT_EQ(table[1].rgbRed, 0x44);
  EXPECT_EQ(table[1].rgbBlue, 0x66);

  // A palette that cannot be read leaves the registered one as it was.
  EXPECT_FALSE(OTImg_SetCustomPalette(nullptr, 256));
  EXPECT_NE(OTImg_CustomPalette(), nullptr);
  OTImg_ResetCustomPalette();
  EXPECT_EQ(OTImg_CustomPalette(), nullptr);
  // With neither a picture nor a registered palette there is nothing to fill in, and the count is
  // 0.
  EXPECT_EQ(OTImg_ImgPaletteToDIB(nullptr, table, 256), 0u);

  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(OTImg_Realize1BitPalette(dc), 2u);
  PALETTEENTRY white{};
  // SelectPalette returns the palette it replaces, which is how the test gets hold of the one
  // OTImg_Realize1BitPalette selected. Its second entry must be white.
  HPALETTE selected =
      SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
  EXPECT_EQ(GetPaletteEntries(selected, 1, 1, &white), 1u);
  EXPECT_EQ(white.peRed, 255);
  DeleteDC(dc);
  // This display has true colour: realising never changes a colour, so nothing repaints.
  EXPECT_FALSE(OTImg_OnQueryNewPalette(nullptr, nullptr));
}

}  // namespace gvx::imaging
