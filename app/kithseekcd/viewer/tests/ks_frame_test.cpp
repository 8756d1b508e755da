// Applying a CD's display design to a stand-in viewer (a window and the viewer's record) over
// the archive engine reading test CDs that ask for designs in range, out of range or none: the
// design chosen, the pictures loaded from the program's bitmap pack and kept or replaced from
// one CD to the next, the 16-colour pictures, and the title with its year range.
#include "app/kithseekcd/viewer/ks_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

class DesignApplyTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Bitmap_Initialize();
    viewer_ = Make("viewer", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, main_);
    ArchCD_Init(&record_, nullptr);
    record_.hwnd = viewer_;
    record_.lookNumber = -1;  // as the viewer window's set-up leaves it
    record_.windowMode = kKsModeArchive;
  }
  void TearDown() override {
    Close();
    KsSplash_FreeBitmaps(&record_);
    ForgetCd();
    Bitmap_Uninitialize();
    ProgramTest::TearDown();
  }
  // Opens an archive CD asking for the design (-1: none) as the viewer's database.
  void OpenCd(long long design) {
    ForgetCd();
    TestCdFiles files;
    files.design_item = design;
    const std::string folder = scratch_ / ("cd" + std::to_string(++cds_));
    std::string message;
    ASSERT_TRUE(TestCd_MakeArchiveCd(folder, 500, 1, 1, files, &message)) << message;
    ASSERT_EQ(AdbIndex_Open(&record_.db, folder.c_str(), nullptr, nullptr), 0);
  }
  void ForgetCd() {
    if (record_.db != nullptr) AdbIndex_Close(&record_.db);
  }
  // What the pane set's close routine does before the next CD.
  void Close() {
    if (record_.hitIcon != nullptr) Bitmap_Delete(&record_.hitIcon);
    if (record_.windowTitleFont != nullptr) DeleteObject(record_.windowTitleFont);
    record_.windowTitleFont = nullptr;
  }

  ScratchFolder scratch_;
  KsViewRecord record_;
  HWND viewer_ = nullptr;
  int cds_ = 0;
};

TEST_F(DesignApplyTest, TheCdsDesignIsClampedAndAMissingOneIsTheFirst) {
  struct Case {
    long long item;  // -1: none
    int design;
  } cases[] = {{-1, 0},           {0, 0},           {2, 2}, {3, 3}, {4, 3}, {7, 3}, {65535, 3},
               {0x80000000LL, 0}, {0xFFFFFFFFLL, 0}};
  int had_cd = 0;
  for (const Case& c : cases) {
    OpenCd(c.item);
    ArchCDDesign_Apply(&record_, had_cd);
    EXPECT_EQ(record_.lookNumber, c.design) << c.item;
    EXPECT_EQ(record_.look, ArchCDDesign_Get(static_cast<std::uint16_t>(c.design))) << c.item;
    EXPECT_NE(record_.hitIcon, nullptr) << c.item;
    EXPECT_NE(record_.windowTitleFont, nullptr) << c.item;
    EXPECT_STREQ(record_.windowTitleText, "Test archive (1800-1900)") << c.item;
    Close();
    had_cd = 1;
  }
  // Without a database the viewer shows design 0.
  ForgetCd();
  ArchCDDesign_Apply(&record_, 1);
  EXPECT_EQ(record_.lookNumber, 0);
  EXPECT_STREQ(record_.windowTitleText, "");
}

TEST_F(DesignApplyTest, PicturesAreKeptForTheSameDesignAndReplacedForAnother) {
  // The first CD in a fresh window loads everything and frees nothing first.
  OpenCd(1);
  ArchCDDesign_Apply(&record_, 0);
  ASSERT_NE(record_.palette, nullptr) << "the headless display has more than 8 bits a pixel";
  const BITMAPINFO* first_piece = record_.frameDibs[0].dib;
  ASSERT_NE(first_piece, nullptr);
  for (const DibRecord& piece : record_.frameDibs) EXPECT_NE(piece.dib, nullptr);
  EXPECT_EQ(record_.tileWidth, 16);
  EXPECT_EQ(record_.tileHeight, 16);
  EXPECT_NE(record_.tabDibs[0].dib, nullptr);
  EXPECT_NE(record_.tabMask, nullptr);
  EXPECT_EQ(record_.tabWidth, 40);
  EXPECT_EQ(record_.tabHeight, 120);
  HPALETTE palette = record_.palette;
  HBITMAP mask = record_.tabMask;
  Close();

  // A second CD of the same design: the pictures stay, the title is made anew.
  OpenCd(1);
  record_.windowMode = kKsModeNameIndex;
  ArchCDDesign_Apply(&record_, 1);
  EXPECT_EQ(record_.palette, palette);
  EXPECT_EQ(record_.tabMask, mask);
  EXPECT_STREQ(record_.windowTitleText, "Test archive") << "a name-index CD shows its title alone";
  Close();

  // Another design: the old pictures go and the design's own come.
  OpenCd(0);
  ArchCDDesign_Apply(&record_, 1);
  EXPECT_EQ(record_.lookNumber, 0);
  EXPECT_NE(record_.frameDibs[0].dib, nullptr);
  EXPECT_NE(record_.frameDibs[0].dib, first_piece) << "design 0's pieces are other pictures";
  EXPECT_NE(record_.palette, palette);
}

TEST_F(DesignApplyTest, SixteenColourDisplaysTakeThePlainPicturesOfEveryDesign) {
  for (std::uint16_t design = 0; design < kArchCDDesigns; ++design) {
    record_.look = ArchCDDesign_Get(design);
    KsSplash_LoadBitmaps(&record_, 4);
    EXPECT_EQ(record_.palette, nullptr);
    for (int k = 0; k < kKsFrameTiles; ++k) {
      EXPECT_NE(record_.frameTiles[k], nullptr) << design << " piece " << k;
      EXPECT_EQ(record_.frameDibs[k].dib, nullptr);
    }
    EXPECT_EQ(record_.tileWidth, 16);
    KsView_LoadBitmaps(&record_, 4);
    EXPECT_NE(record_.tabImages[0], nullptr);
    EXPECT_EQ(record_.tabWidth, 40) << "half the width of the other-tab picture";
    EXPECT_EQ(record_.tabHeight, 120);
    EXPECT_EQ(record_.tabMask, nullptr);
    KsSplash_FreeBitmaps(&record_);
    EXPECT_EQ(record_.frameTiles[0], nullptr);
    EXPECT_EQ(record_.tabImages[1], nullptr);
  }
}

}  // namespace
