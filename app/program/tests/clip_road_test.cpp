// Pictures through the clipboard on the user's road: a picture of the current individual's
// scrapbook placed on the ancestor tree, selected there, and the real menu's Edit > Copy chosen:
// the Edit popup names the picture, the clipboard offers the private format and the picture as
// PNG and BMP (read back by Pillow, equal to the stored picture); Edit > Paste puts the same
// object into the scrapbook again, and a PNG another program put on the clipboard pastes as a new
// picture. Closing the file empties the clipboard.
#include <gtest/gtest.h>

#include <string>

#include "app/program/frame/file_commands.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"

namespace {

namespace img = gvx::imaging;

class ClipRoadTest : public ViewFrameFixture {
 protected:
  void TearDown() override {
    headless_set_foreign_clipboard({});
    clipboard_reset();
    FrameFixture::TearDown();
    Draw_Term();
  }
  std::vector<std::uint32_t> Scrapbook(FamilyFile* file) {
    std::vector<std::uint32_t> items;
    for (std::uint32_t p = kAttachFirstScrapbook; p < kAttachFirstScrapbook + 20; ++p) {
      if (const std::uint32_t a = Ind_GetAttach(file, 1, IND_ATTCHS, p)) items.push_back(a);
    }
    return items;
  }
};

TEST_F(ClipRoadTest, APictureOnAChartIsCopiedAndPastedThroughTheEditMenu) {
  const std::string family = Path("pictures.gvx"), png = Path("portrait.png");
  img::testing::WriteBytes(png, img::EncodePng(img::testing::Pattern(48, 36)));
  MakeFile(family, 3);
  OpenFile(family);
  FamilyFile* file = State().current.file;
  const std::uint32_t picture = Pic_InsertFromFile(file, png.c_str(), 0);
  ASSERT_NE(picture, 0u);
  Clip_AddToScrapbook(file, 1, picture);

  // The picture placed on the ancestor tree and selected there.
  ShowView(kViewKindAncestorTree);
  ViewState* v = View_GetState(State().view_window);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 1000, 1000, picture, 100));
  PlacedObj_SetSize(v, 0, 1000, 1000);
  ASSERT_EQ(ChartBox_Locate(v, POINT{1500, 1500}, true), picture);

  // The Edit popup names it; Copy from the real menu.
  HMENU edit = OpenPopup(1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(ItemState(edit, 121), "G");
  EXPECT_EQ(ItemState(edit, 650), "G");
  ASSERT_TRUE(Choose(122));
  EXPECT_TRUE(Ole_OwnsClipboardObject(file));
  const std::vector<std::string> types = clipboard_types_for_display();
  EXPECT_NE(std::find(types.begin(), types.end(), "image/png"), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), "image/bmp"), types.end());
  // Another program's reading: Pillow decodes both forms equal to the stored picture.
  PicImage stored;
  Pic_Create(&stored, file, Attch_GetObj(file, picture, ATTCH_OBJ));
  ASSERT_TRUE(stored.memory);
  for (const char* type : {"image/png", "image/bmp"}) {
    std::string bytes;
    ASSERT_TRUE(clipboard_data_for_display(type, &bytes)) << type;
    const std::string out = Path(std::string("copied.") + (type[6] == 'p' ? "png" : "bmp"));
    img::testing::WriteBytes(out, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const img::testing::Decoded decoded = img::testing::PillowDecode(out);
    EXPECT_EQ(decoded.width, 48u) << type;
    EXPECT_EQ(decoded.height, 36u) << type;
    EXPECT_EQ(img::testing::MaxDifference(decoded.pixels, stored.memory->pixels), 0) << type;
  }
  Pic_Unload(&stored);

  // Paste from the Edit menu: the same object in the scrapbook again.
  edit = OpenPopup(1);
  EXPECT_EQ(ItemState(edit, 123), "G") << "a selected object is not pasted over";
  View_ClearCurrentBox(v);
  edit = OpenPopup(1);
  EXPECT_EQ(ItemState(edit, 123), "E");
  ASSERT_TRUE(Choose(123));
  std::vector<std::uint32_t> items = Scrapbook(file);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Attch_GetObj(file, items[1], ATTCH_OBJ), Attch_GetObj(file, picture, ATTCH_OBJ));

  // Another program's PNG pastes as a new picture.
  headless_set_foreign_clipboard({{"image/png", [] {
                                     const std::vector<unsigned char> b =
                                         img::EncodePng(img::testing::Pattern(20, 10));
                                     return std::string(b.begin(), b.end());
                                   }()}});
  ASSERT_TRUE(Choose(123));
  items = Scrapbook(file);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(Attch_GetType(file, items[2], ATTCH_TYPE), 7);
  EXPECT_EQ(Attch_GetLong(file, items[2], ATTCH_WIDTH), 20u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // The clipboard's object goes with its file.
  ASSERT_EQ(ChartBox_Locate(v, POINT{1500, 1500}, true), picture);
  ASSERT_TRUE(Choose(122));
  ASSERT_TRUE(Ole_OwnsClipboardObject(file));
  Frame_CloseFile(frame_, true);
  EXPECT_EQ(Ole_ClipboardSourceFile(), nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(Ole_PrivateFormat()));
}

}  // namespace
