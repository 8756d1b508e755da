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
#include "app/records/fact_display.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/window_wrappers.h"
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
  // No individual is selected beside it: Delete takes the picture off the chart.
  EXPECT_EQ(ItemState(edit, 650), "E");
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

// Picture/Object > Insert Picture/Object and Insert Caption on the ancestor tree: the picture put
// in the middle of the window and the caption where the view was pressed, both kept by the
// tree and not by anybody's scrapbook; the tree reports its current picture as its selected object,
// a double click runs its properties, and Delete takes the picture off the chart.
TEST_F(ClipRoadTest, PicturesAndCaptionsArePlacedOnTheTreeFromThePictureMenu) {
  const std::string family = Path("placed.gvx"), png = Path("barn.png");
  img::testing::WriteBytes(png, img::EncodePng(img::testing::Pattern(40, 30)));
  MakeFile(family, 3);
  OpenFile(family);
  FamilyFile* file = State().current.file;
  ShowView(kViewKindAncestorTree);
  HWND view = State().view_window;
  ViewState* v = View_GetState(view);
  ASSERT_NE(v, nullptr);

  // The picture open dialog given the PNG; the editor it passes through keeps it as it is.
  std::vector<std::string> dialogs;
  std::string caption_text;
  bool rotate = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    char title[128] = {};
    GetWindowText(dialog, title, sizeof title);
    dialogs.push_back(title);
    if (std::string(title) == "Picture Properties") {
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    } else if (GetDlgItem(dialog, 1107) != nullptr) {
      // The picture editor: turned a quarter when the test asks, then OK.
      if (rotate) PostMessage(dialog, WM_COMMAND, 1104, 0);
      rotate = false;
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else if (GetDlgItem(dialog, edt1) != nullptr) {
      SetDlgItemText(dialog, edt1, png.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else if (GetDlgItem(dialog, 1002) != nullptr) {
      SetDlgItemText(dialog, 1002, caption_text.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else {
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      PostMessage(dialog, WM_CLOSE, 0, 0);
    }
  });
  ASSERT_TRUE(Choose(270));
  Pump();
  ASSERT_EQ(BoxPos_ReadHeader(v->placedItems).count, 1u);
  const BoxPosEntry placed = BoxPos_Entries(v->placedItems)[0];
  const std::uint32_t picture = placed.key;
  EXPECT_EQ(Attch_GetLong(file, picture, ATTCH_WIDTH), 40u);
  EXPECT_EQ(placed.check, 100);
  // The chart's own, drawn at full intensity.
  EXPECT_EQ(Attch_GetContrast(file, picture), 100);
  EXPECT_NE(Attch_TestFlag(file, picture, ATTCH_IS_PICCAPT), 0u);
  EXPECT_TRUE(Scrapbook(file).empty()) << "the chart's picture is nobody's scrapbook item";
  // In the middle of the window, current, and the tree's selected object.
  RECT client{};
  GetClientRect(view, &client);
  ViewPoint centre{};
  View_DPtoLP(view, &centre, client.right / 2, client.bottom / 2);
  const RECT box = PlacedObj_Rect(v, 0);
  EXPECT_TRUE(box.left <= centre.x && centre.x <= box.right && box.top <= centre.y &&
              centre.y <= box.bottom)
      << box.left << "," << box.top << " " << box.right << "," << box.bottom << " centre "
      << centre.x << "," << centre.y;
  EXPECT_EQ(PlacedObj_CurrentAttachment(v), picture);
  EXPECT_EQ(static_cast<std::uint32_t>(Window_SendMessage(view, kMsgViewHasObject, 0, 0)),
            picture);
  HMENU menu = OpenPopup(4);
  EXPECT_EQ(ItemState(menu, 275), "E");
  EXPECT_EQ(ItemState(menu, 277), "E");
  EXPECT_EQ(ItemState(menu, 278), "E");

  // A press on empty chart space lets the picture go and is where Insert Caption puts the new
  // caption; an empty text makes none.
  View_ClearCurrentBox(v);
  POINT press{client.right - 20, client.bottom - 20};
  SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
  SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(press.x, press.y));
  ViewPoint pressed{};
  View_DPtoLP(view, &pressed, press.x, press.y);
  EXPECT_EQ(Window_SendMessage(view, kMsgViewHasObject, 0, 0), 0);
  caption_text = "   ";
  ASSERT_TRUE(Choose(275));
  EXPECT_EQ(BoxPos_ReadHeader(v->placedItems).count, 1u);
  caption_text = "  The old barn, 1901 ";
  ASSERT_TRUE(Choose(275));
  ASSERT_EQ(BoxPos_ReadHeader(v->placedItems).count, 2u);
  const std::uint32_t caption = PlacedObj_CurrentAttachment(v);
  ASSERT_NE(caption, 0u);
  ASSERT_NE(caption, picture);
  // The placed item showing an attachment, -1 for none.
  auto index_of = [v](std::uint32_t attachment) {
    for (int i = 0; i < BoxPos_ReadHeader(v->placedItems).count; ++i)
      if (BoxPos_Entries(v->placedItems)[i].key == attachment) return i;
    return -1;
  };
  const int at = index_of(caption);
  ASSERT_GE(at, 0);
  EXPECT_EQ(BoxPos_Entries(v->placedItems)[at].dx1, pressed.x);
  EXPECT_EQ(BoxPos_Entries(v->placedItems)[at].dy1, pressed.y);
  EXPECT_STREQ(Rec_GetFieldText(file, caption, ATTCH_CAPTION), "The old barn, 1901");
  EXPECT_FALSE(Attch_IsPicture(file, caption));

  // A double click on the current placed picture runs its properties; the tree does not go
  // anywhere.
  const std::uint32_t root = State().current.current_ind;
  const int index = index_of(picture);
  ASSERT_GE(index, 0);
  const RECT on = PlacedObj_Rect(v, static_cast<std::uint16_t>(index));
  POINT inside{};
  View_LPtoDP(view, ViewPoint{(on.left + on.right) / 2, (on.top + on.bottom) / 2, 0, 1}, &inside);
  dialogs.clear();
  SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
  SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
  EXPECT_EQ(PlacedObj_CurrentAttachment(v), picture);
  SendMessage(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
  Pump();
  EXPECT_EQ(dialogs, std::vector<std::string>{"Picture Properties"});
  EXPECT_EQ(State().current.current_ind, root);

  // Edit Picture from the Picture/Object menu: turned a quarter, the picture is laid out again
  // upright on the chart.
  ASSERT_EQ(PlacedObj_CurrentAttachment(v), picture);
  const RECT before = PlacedObj_Rect(v, static_cast<std::uint16_t>(index_of(picture)));
  EXPECT_GT(before.right - before.left, before.bottom - before.top);
  rotate = true;
  ASSERT_TRUE(Choose(142));
  Pump();
  EXPECT_FALSE(rotate) << "the editor did not open";
  EXPECT_EQ(Attch_GetLong(file, picture, ATTCH_WIDTH), 30u);
  const RECT after = PlacedObj_Rect(v, static_cast<std::uint16_t>(index_of(picture)));
  EXPECT_LT(after.right - after.left, after.bottom - after.top);
  headless_set_idle_handler(nullptr);

  // Delete, answered Yes, takes the picture off the chart and out of the file.
  answers_.push_back(IDYES);
  ASSERT_TRUE(Choose(650));
  EXPECT_EQ(BoxPos_ReadHeader(v->placedItems).count, 1u);
  EXPECT_LT(index_of(picture), 0);
  EXPECT_FALSE(Attch_IsAttch(file, picture));
  EXPECT_TRUE(Attch_IsAttch(file, caption));
}

// The Picture/Object menu of a box tree follows the selection: a placed picture's own items
// (Edit Picture, View) while it is current, and once a press on empty chart space lets it go,
// only the items for no object, its caption and properties greyed.
TEST_F(ClipRoadTest, ThePictureMenuDropsAPicturesItemsOnceItIsDeselected) {
  const std::string family = Path("deselect.gvx"), png = Path("barn.png");
  img::testing::WriteBytes(png, img::EncodePng(img::testing::Pattern(40, 30)));
  MakeFile(family, 3);
  OpenFile(family);
  ShowView(kViewKindAncestorTree);
  HWND view = State().view_window;
  ViewState* v = View_GetState(view);
  ASSERT_NE(v, nullptr);
  // The open dialog given the PNG, then OK in the editor it passes through.
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    if (GetDlgItem(dialog, 1107) != nullptr) {
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else if (GetDlgItem(dialog, edt1) != nullptr) {
      SetDlgItemText(dialog, edt1, png.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else {
      PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  ASSERT_TRUE(Choose(270));
  Pump();
  headless_set_idle_handler(nullptr);
  ASSERT_NE(PlacedObj_CurrentAttachment(v), 0u);
  HMENU menu = OpenPopup(4);
  EXPECT_EQ(ItemState(menu, 142), "E");
  EXPECT_EQ(ItemState(menu, 143), "E");

  View_ClearCurrentBox(v);
  RECT client{};
  GetClientRect(view, &client);
  SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 20, client.bottom - 20));
  SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 20, client.bottom - 20));
  ASSERT_EQ(PlacedObj_CurrentAttachment(v), 0u);
  for (int round = 0; round < 2; ++round) {
    OpenPopup(4);
    EXPECT_EQ(ItemState(menu, 142), "-") << round;
    EXPECT_EQ(ItemState(menu, 143), "-") << round;
    EXPECT_EQ(ItemState(menu, 277), "G") << round;
    EXPECT_EQ(ItemState(menu, 278), "G") << round;
    EXPECT_EQ(ItemState(menu, 270), "E") << round;
  }
}

}  // namespace
