// The Photo CD reader against ImageMagick: image packs ImageMagick writes (`convert x.png
// x.pcd`) decoded here at each of the three resolutions and by ImageMagick, pixels compared;
// a portrait photo turned upright as ImageMagick turns it; packs shorter than their resolutions
// need; overview packs and info files as the disc folders of the tests are made, with counts
// that lie.
#include "platform/imaging/photocd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/imaging/tests/support/imaging_helpers.h"

namespace gvx::imaging {
namespace {

using testing::Convert;
using testing::PillowDecode;
using testing::ReadBytes;
using testing::TempFolder;

class PhotoCdTest : public ::testing::Test {
 protected:
  // A pack ImageMagick made of the picture the arguments draw.
  std::vector<unsigned char> Pack(const std::vector<std::string>& draw, const std::string& name) {
    std::vector<std::string> args = draw;
    args.push_back(folder_.Path(name + ".png"));
    EXPECT_TRUE(Convert(args));
    EXPECT_TRUE(Convert({folder_.Path(name + ".png"), folder_.Path(name + ".pcd")}));
    return ReadBytes(folder_.Path(name + ".pcd"));
  }
  // ImageMagick's own reading of resolution r of the pack, asked for by its stored size.
  testing::Decoded Theirs(const std::string& name, int r) {
    const std::string out = folder_.Path(name + "_" + std::to_string(r) + ".png");
    const std::string size =
        std::to_string(kPcdLevels[r].width) + "x" + std::to_string(kPcdLevels[r].height);
    EXPECT_TRUE(Convert({"-size", size, folder_.Path(name + ".pcd"), "-depth", "8", out}));
    return PillowDecode(out);
  }
  TempFolder folder_;
};

TEST_F(PhotoCdTest, TheThreeResolutionsMatchImageMagicksReading) {
  const std::vector<unsigned char> pack =
      Pack({"-size", "768x512", "gradient:#c04020-#2060d0", "-swirl", "60"}, "swirl");
  ASSERT_EQ(Pcd_ResolutionCount(pack.data(), pack.size()), 3);
  for (int r = 0; r < 3; ++r) {
    Image ours;
    ASSERT_EQ(Pcd_DecodeImage(pack.data(), pack.size(), r, ours), Status::kOk) << r;
    EXPECT_EQ(ours.width, kPcdLevels[r].width);
    EXPECT_EQ(ours.height, kPcdLevels[r].height);
    const testing::Decoded theirs = Theirs("swirl", r);
    ASSERT_EQ(theirs.width, ours.width) << r;
    // The chroma is shared by 2 x 2 pixels; readers may spread it differently at edges.
    EXPECT_LE(testing::MaxDifference(ours.pixels, theirs.pixels), 6) << r;
  }
}

TEST_F(PhotoCdTest, APortraitPhotoIsTurnedUpright) {
  // A red square at the top left of a portrait picture.
  const std::vector<unsigned char> pack =
      Pack({"-size", "512x768", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 100,100"},
           "portrait");
  ASSERT_EQ(pack[kPcdOrientationAt] & 3, 1) << "stored landscape, turned";
  Image ours;
  ASSERT_EQ(Pcd_DecodeImage(pack.data(), pack.size(), 2, ours), Status::kOk);
  EXPECT_EQ(ours.width, 512u);
  EXPECT_EQ(ours.height, 768u);
  EXPECT_GT(Red(ours.at(20, 20)), 200u);
  EXPECT_LT(Green(ours.at(20, 20)), 80u);
  EXPECT_GT(Green(ours.at(490, 20)), 200u);
  // Turned the same way as ImageMagick turns it: all but the pixels along the square's sharp
  // edges (where each reader spreads the shared chroma its own way) agree within 6.
  const testing::Decoded theirs = Theirs("portrait", 2);
  ASSERT_EQ(theirs.pixels.size(), ours.pixels.size());
  std::size_t off = 0;
  for (std::size_t i = 0; i < ours.pixels.size(); ++i)
    off += testing::MaxDifference({ours.pixels[i]}, {theirs.pixels[i]}) > 6;
  EXPECT_LT(off, ours.pixels.size() / 500) << off;
}

TEST_F(PhotoCdTest, AShortPackOffersOnlyTheResolutionsItHoldsWhole) {
  const std::vector<unsigned char> pack = Pack({"-size", "64x64", "xc:gray"}, "grey");
  struct Case {
    std::size_t size;
    int count;
  };
  const Case cases[] = {
      {pack.size(), 3},
      {kPcdLevels[2].offset + PcdLevelBytes(kPcdLevels[2]) - 1, 2},
      {kPcdLevels[1].offset + PcdLevelBytes(kPcdLevels[1]), 2},
      {kPcdLevels[0].offset + 100, 0},
      {kPcdSignatureAt + 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pcd_ResolutionCount(pack.data(), c.size), c.count) << c.size;
    Image image;
    EXPECT_EQ(Pcd_DecodeImage(pack.data(), c.size, c.count, image), Status::kUndecodable);
    EXPECT_TRUE(image.empty());
  }
  std::vector<unsigned char> other = pack;
  std::memcpy(other.data() + kPcdSignatureAt, "PCD_XYZ", 7);
  EXPECT_EQ(Pcd_ResolutionCount(other.data(), other.size()), 0);
}

TEST_F(PhotoCdTest, OverviewsAndInfoFilesAreReadWithinTheirBytes) {
  std::vector<Image> thumbs(3);
  const std::uint32_t colours[] = {0xFFC02020, 0xFF20C020, 0xFF2020C0};
  for (int i = 0; i < 3; ++i) {
    Image_Allocate(thumbs[i], 192, 128);
    for (auto& p : thumbs[i].pixels) p = colours[i];
  }
  std::vector<unsigned char> overview = Pcd_MakeOverview(thumbs);
  ASSERT_EQ(Pcd_OverviewCount(overview.data(), overview.size()), 3u);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    Image t;
    ASSERT_EQ(Pcd_DecodeOverview(overview.data(), overview.size(), n, t), Status::kOk);
    EXPECT_EQ(t.width, 192u);
    EXPECT_LE(testing::MaxDifference(std::vector<std::uint32_t>(1, t.at(50, 50)),
                                     std::vector<std::uint32_t>(1, colours[n - 1])),
              3)
        << n;
  }
  Image none;
  EXPECT_EQ(Pcd_DecodeOverview(overview.data(), overview.size(), 4, none), Status::kUndecodable);
  EXPECT_EQ(Pcd_DecodeOverview(overview.data(), overview.size(), 0, none), Status::kUndecodable);
  // A count that lies: only the whole thumbnails count.
  overview[kPcdOverviewCountAt] = 0x7F;
  EXPECT_EQ(Pcd_OverviewCount(overview.data(), overview.size()), 3u);
  EXPECT_EQ(Pcd_OverviewCount(overview.data(), overview.size() - 1), 2u);
  EXPECT_EQ(Pcd_OverviewCount(overview.data(), 0x2000), 0u);

  const std::vector<unsigned char> info = Pcd_MakeInfo("DISC-0042", 3);
  std::string id;
  std::uint32_t count = 0;
  ASSERT_TRUE(Pcd_ReadInfo(info.data(), info.size(), &id, &count));
  EXPECT_EQ(id, "DISC-0042");
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(Pcd_ReadInfo(info.data(), kPcdInfoBytes - 1, &id, &count));
  EXPECT_FALSE(Pcd_ReadInfo(overview.data(), overview.size(), &id, &count));
}

}  // namespace
}  // namespace gvx::imaging
