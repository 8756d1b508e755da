// The readers against independent decoders: fixtures written by ImageMagick (and, for the few
// forms it does not write, by Pillow) in each format and depth, decoded here and by Pillow, the
// pixels compared exactly for lossless forms and within a bound for JPEG. Then what damaged and
// oversized files give.
#include "platform/imaging/decode.h"

#include <gtest/gtest.h>

#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/le_bytes.h"

namespace gvx::imaging {
namespace {

using testing::Convert;
using testing::PillowDecode;
using testing::ReadBytes;
using testing::TempFolder;

// Checks the picture readers by having outside tools write small files, decoding them here and
// comparing the pixels with Pillow's. One table of fixtures drives both the matching test and the
// truncation test, so a format added there is covered by both. The fixture class makes a fresh
// source picture for each test, and Make turns it into a file of the wanted form. The oversize
// test starts from such a real file too and overwrites only the sides in its header, while the
// last test checks reduced JPEG decoding by size alone.
struct Fixture {
  const char* name;
  std::vector<std::string> convert;  // arguments between the source and the output
  const char* output;                // with ImageMagick's format prefix where needed
  Format format;
  int bits;
  int bound;  // largest channel difference allowed against Pillow
};

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = folder_.Path("source.png");
    // The fixed seed gives the same plasma on repeated runs. A width of 37 leaves rows that do not
    // fill whole units: 37 pixels take 4 bytes and 5 bits at 1 bit, and 111 bytes at 24 bits,
    // which BMP pads to 112.
    ASSERT_TRUE(
        Convert({"-size", "37x23", "-seed", "7", "plasma:fractal", "-depth", "8", source_}));
  }
  // Converts the source picture as the fixture asks and returns the plain path of the result. A
  // failed conversion is only recorded, since a fatal assertion cannot be used in a function that
  // returns a value; callers go on with whatever ReadBytes finds.
  std::string Make(const Fixture& f) {
    std::vector<std::string> args = {source_};
    args.insert(args.end(), f.convert.begin(), f.convert.end());
    const std::string output = f.output;
    const auto colon = output.find(':');
    const std::string path =
        folder_.Path(colon == std::string::npos ? output : output.substr(colon + 1));
    // ImageMagick needs the format prefix before the whole path, while the readers need the path
    // alone: "BMP3:b1.bmp" is written as "BMP3:" plus the folder's path for b1.bmp, and that path
    // is returned without the prefix.
    args.push_back(colon == std::string::npos ? path : output.substr(0, colon + 1) + path);
    EXPECT_TRUE(Convert(args)) << f.name;
    return path;
  }
  TempFolder folder_;
  std::string source_;
};

// Lossless forms allow no difference at all; the two JPEG ones allow 3 steps in a channel, because
// decoders may round the inverse transform and colour conversion differently. The bits are the
// depth ReadInfo must report for the file, not that of the decoded pixels.
const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"bmp 1-bit", {"-monochrome", "-compress", "None"}, "BMP3:b1.bmp", Format::kBmp, 1, 0},
      {"bmp 4-bit",
       {"-colors", "12", "-type", "Palette", "-compress", "None"},
       "BMP3:b4.bmp",
       Format::kBmp,
       4,
       0},
      {"bmp 8-bit",
       {"-colors", "200", "-type", "Palette", "-compress", "None"},
       "BMP3:b8.bmp",
       Format::kBmp,
       8,
       0},
      {"bmp 8-bit rle",
       {"-colors", "200", "-type", "Palette", "-compress", "RLE"},
       "BMP3:b8r.bmp",
       Format::kBmp,
       8,
       0},
      {"bmp 24-bit", {"-type", "TrueColor"}, "BMP3:b24.bmp", Format::kBmp, 24, 0},
      {"bmp v5 with alpha",
       {"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"},
       "BMP:b32.bmp",
       Format::kBmp,
       32,
       0},
      {"pcx 24-bit", {}, "PCX:p24.pcx", Format::kPcx, 24, 0},
      {"pcx 8-bit", {"-colors", "200", "-type", "Palette"}, "PCX:p8.pcx", Format::kPcx, 8, 0},
      {"psd rgb", {}, "PSD:s.psd", Format::kPsd, 24, 0},
      {"psd indexed", {"-colors", "12", "-type", "Palette"}, "PSD:s8.psd", Format::kPsd, 8, 0},
      {"psd grey", {"-colorspace", "Gray"}, "PSD:sg.psd", Format::kPsd, 8, 0},
      {"tiff strips lzw", {"-compress", "LZW"}, "TIFF:t.tif", Format::kTiff, 24, 0},
      {"tiff tiles", {"-define", "tiff:tile-geometry=16x16"}, "TIFF:tt.tif", Format::kTiff, 24, 0},
      {"tiff 1-bit fax",
       {"-monochrome", "-compress", "Group4"},
       "TIFF:t1.tif",
       Format::kTiff,
       1,
       0},
      {"png alpha",
       {"-alpha", "set", "-channel", "A", "-fx", "j/h", "+channel"},
       "PNG32:a.png",
       Format::kPng,
       32,
       0},
      {"png palette", {"-colors", "5"}, "PNG8:p.png", Format::kPng, 8, 0},
      {"jpeg progressive",
       {"-interlace", "Plane", "-quality", "90"},
       "JPEG:j.jpg",
       Format::kJpeg,
       24,
       3},
      {"jpeg grey", {"-colorspace", "Gray", "-quality", "80"}, "JPEG:g.jpg", Format::kJpeg, 8, 3},
  };
  return fixtures;
}

TEST_F(DecodeTest, EachFormatAndDepthMatchesPillow) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const std::string path = Make(f);
    const std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Sniff(bytes.data(), bytes.size()), f.format);
    Info info;
    ASSERT_EQ(ReadInfo(bytes.data(), bytes.size(), info), Status::kOk);
    EXPECT_EQ(info.width, 37u);
    EXPECT_EQ(info.height, 23u);
    EXPECT_EQ(info.bits, f.bits);
    Image image;
    ASSERT_EQ(Decode(bytes.data(), bytes.size(), image), Status::kOk);
    const testing::Decoded oracle = PillowDecode(path);
    // The sizes are settled with fatal checks first, so the pixel comparison below does not run on
    // pictures of different widths.
    ASSERT_EQ(oracle.width, 37u);
    ASSERT_EQ(image.width, 37u);
    ASSERT_EQ(image.height, 23u);
    EXPECT_LE(testing::MaxDifference(image.pixels, oracle.pixels), f.bound);
  }
}

// Forms ImageMagick does not write: a 1-bit PCX and a 4-bit run-length BMP, from Pillow and
// from bytes laid out here.
TEST_F(DecodeTest, PillowsOneBitPcxAndAHandMadeRle4Bmp) {
  const std::string pcx = folder_.Path("p1.pcx");
  std::string out;
  ASSERT_TRUE(testing::Python(
      "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('1').save(sys.argv[2])\n",
      {source_, pcx}, &out));
  std::vector<unsigned char> bytes = ReadBytes(pcx);
  Image image;
  ASSERT_EQ(Decode(bytes.data(), bytes.size(), image), Status::kOk);
  // The depth of the file is kept in bits even though the decoded pixels are 32-bit values.
  EXPECT_EQ(image.bits, 1);
  EXPECT_EQ(testing::MaxDifference(image.pixels, PillowDecode(pcx).pixels), 0);

  // 4 x 2, bottom row first: a run of 4 pixels of colours 1,2,1,2, an end of line, then an
  // absolute run 3,0,3,1 and an end of picture.
  std::vector<unsigned char> bmp(14 + 40 + 16 * 4, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The pixel data starts after the 14-byte file header, the 40-byte info header and 16 palette
  // entries of 4 bytes, at 118, which is the vector's size until the run-length bytes are
  // appended.
  Le_Put32(bmp.data(), 10, static_cast<std::uint32_t>(bmp.size()));
  Le_Put32(bmp.data(), 14, 40);
  Le_Put32(bmp.data(), 18, 4);
  // A positive height means the rows are stored bottom first, which is why the first coded row
  // comes out last in expected.
  Le_Put32(bmp.data(), 22, 2);
  Le_Put16(bmp.data(), 26, 1);
  Le_Put16(bmp.data(), 28, 4);
  Le_Put32(bmp.data(), 30, 2);  // BI_RLE4
  for (int i = 0; i < 16; ++i)
    bmp[54 + 4 * i + 2] = static_cast<unsigned char>(i * 16);  // red i*16
  // In the encoded run, 4 is the pixel count and 0x12 holds the two alternating colours. The
  // absolute run's 4 pixels fill two bytes, 0x30 and 0x31, an even number, so no padding byte
  // follows before the end marker 0, 1.
  const unsigned char rle[] = {4, 0x12, 0, 0, 0, 4, 0x30, 0x31, 0, 1};
  bmp.insert(bmp.end(), rle, rle + sizeof rle);
  const std::string path = folder_.Path("r4.bmp");
  testing::WriteBytes(path, bmp);
  ASSERT_EQ(Decode(bmp.data(), bmp.size(), image), Status::kOk);
  // Top row first: colours 3, 0, 3, 1 have red 0x30, 0, 0x30, 0x10, then 1, 2, 1, 2 from the run.
  // The palette's fourth byte is 0, yet the pixels must come out opaque.
  const std::vector<std::uint32_t> expected = {0xFF300000, 0xFF000000, 0xFF300000, 0xFF100000,
                                               0xFF100000, 0xFF200000, 0xFF100000, 0xFF200000};
  EXPECT_EQ(image.pixels, expected);
  EXPECT_EQ(testing::MaxDifference(image.pixels, PillowDecode(path).pixels), 0);
}

TEST_F(DecodeTest, TruncatedAndDamagedFilesAreUndecodable) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    const std::vector<unsigned char> whole = ReadBytes(Make(f));
    // Half a file usually keeps its headers but loses picture data, 40 bytes end inside a BMP's 54
    // bytes of headers, and 3 bytes are too few for most signatures.
    for (const std::size_t keep : {whole.size() / 2, std::size_t{40}, std::size_t{3}}) {
      Image image;
      EXPECT_EQ(Decode(whole.data(), keep, image), Status::kUndecodable) << keep;
      // A failed decode must not hand back the part it managed to read.
      EXPECT_TRUE(image.pixels.empty());
    }
  }
  const unsigned char noise[] = "not a picture at all, only some text";
  Image image;
  EXPECT_EQ(Decode(noise, sizeof noise, image), Status::kUndecodable);
  // No data at all must give the same answer, without the null pointer being read.
  EXPECT_EQ(Decode(nullptr, 0, image), Status::kUndecodable);
}

// Headers that claim sides over the bound or a decoded size over 512 MB are refused before
// anything is allocated.
TEST_F(DecodeTest, OversizedHeadersAreRefused) {
  struct Case {
    const char* name;
    const char* output;
    std::uint32_t width, height;
  };
  // Some cases break only the side bound: 32001 x 5 is about 160,000 pixels, far below the size
  // limit. Others keep both sides within it but not their product: 20000 x 20000 is 400 million
  // pixels, or 1.6 GB at 4 bytes each.
  const Case cases[] = {{"bmp", "BMP3:x.bmp", 32001, 5},  {"bmp", "BMP3:y.bmp", 20000, 20000},
                        {"pcx", "PCX:x.pcx", 32001, 2},   {"psd", "PSD:x.psd", 3, 40000},
                        {"jpeg", "JPEG:x.jpg", 32001, 4}, {"jpeg", "JPEG:y.jpg", 30000, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // Only the name, arguments and output matter to Make, so the expected format, depth and bound
    // are left at zero values.
    std::vector<unsigned char> bytes = ReadBytes(Make({c.name, {}, c.output, {}, 0, 0}));
    // Covers the fixed offsets patched below, the furthest being byte 25 in the BMP header.
    ASSERT_GT(bytes.size(), 64u);
    const std::string kind = c.name;
    if (kind == "bmp") {
      Le_Put32(bytes.data(), 18, c.width);
      Le_Put32(bytes.data(), 22, c.height);
    } else if (kind == "pcx") {
      // PCX stores the last column and row rather than the sides, so with a window starting at 0 a
      // width of 32001 is written as 32000.
      Le_Put16(bytes.data(), 8, static_cast<std::uint16_t>(c.width - 1));
      Le_Put16(bytes.data(), 10, static_cast<std::uint16_t>(c.height - 1));
    } else if (kind == "psd") {
      // PSD holds its sides as big-endian 32-bit numbers, height first: 40000 becomes 00 00 9C 40
      // at bytes 14 to 17.
      for (int i = 0; i < 4; ++i) {
        bytes[14 + i] = static_cast<unsigned char>(c.height >> (24 - 8 * i));
        bytes[18 + i] = static_cast<unsigned char>(c.width >> (24 - 8 * i));
      }
    } else {
      // The first SOF marker's height and width (big-endian) follow its length and precision.
      for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        // C0 marks a baseline frame and C2 a progressive one. From the FF byte, two marker bytes,
        // two length bytes and one precision byte put the height at i + 5 and the width at i + 7.
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
          bytes[i + 5] = static_cast<unsigned char>(c.height >> 8);
          bytes[i + 6] = static_cast<unsigned char>(c.height);
          bytes[i + 7] = static_cast<unsigned char>(c.width >> 8);
          bytes[i + 8] = static_cast<unsigned char>(c.width);
          break;
        }
      }
    }
    Image image;
    // The file behind the header is still the small one, so this exact status shows that the
    // claimed sides were judged, not the lack of data.
    EXPECT_EQ(Decode(bytes.data(), bytes.size(), image), Status::kTooLarge);
    Info info;
    EXPECT_EQ(ReadInfo(bytes.data(), bytes.size(), info), Status::kTooLarge);
  }
}

// A thumbnail needs only a reduced decode: the reader picks the smallest scale that still
// covers the size asked for.
TEST_F(DecodeTest, JpegDecodesAtAReducedScaleForThumbnails) {
  const std::string path = folder_.Path("big.jpg");
  ASSERT_TRUE(Convert({"-size", "800x600", "gradient:red-blue", path}));
  const std::vector<unsigned char> bytes = ReadBytes(path);
  struct Case {
    std::uint32_t min_w, min_h, width, height;
  };
  // At 1/8 the 800 x 600 picture is 100 x 75, enough for 96 x 72. A width of 150 needs 1/4, giving
  // 200 x 150, although a height of 20 would be met by less. A request of 0 x 0 means full size,
  // and 801 cannot be covered, so the picture stays at full size and is not enlarged.
  for (const Case& c : {Case{96, 72, 100, 75}, Case{150, 20, 200, 150}, Case{0, 0, 800, 600},
                        Case{801, 1, 800, 600}}) {
    Image image;
    ASSERT_EQ(DecodeJpeg(bytes.data(), bytes.size(), image, {c.min_w, c.min_h}, false),
              Status::kOk);
    EXPECT_EQ(image.width, c.width) << c.min_w;
    EXPECT_EQ(image.height, c.height) << c.min_w;
  }
}

}  // namespace
}  // namespace gvx::imaging
