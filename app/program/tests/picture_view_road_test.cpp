// Viewing and editing a picture on the user's road: a picture of the current individual's
// scrapbook placed on the descendant tree, double-clicked there: the picture viewer shows it; then
// Picture/Object > Edit from the real menu, "No" to a new picture, the editor rotated and cropped:
// the stored picture, read out of the closed family file by python3-olefile, equals ImageMagick's
// rotate and crop of the original. Cancel in the editor leaves the stored stream byte for byte.
// The Photo CD picture (271) sent to the frame: the picker and the editor, the photo in the
// current individual's scrapbook.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/program/frame/file_commands.h"
#include "app/program/frame/object_commands.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/photocd.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

namespace img = gvx::imaging;

class PictureViewRoadTest : public ViewFrameFixture {
 protected:
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    FrameFixture::TearDown();
    Draw_Term();
  }
  // The picture of a new scrapbook item placed on the descendant tree and selected there; the
  // point of the view window it shows at.
  POINT Placed(const std::string& png, std::uint32_t* attachment) {
    family_ = Path("pictures.gvx");
    MakeFile(family_, 3);
    OpenFile(family_);
    FamilyFile* file = State().current.file;
    *attachment = Pic_InsertFromFile(file, png.c_str(), 0);
    Clip_AddToScrapbook(file, 1, *attachment);
    ShowView(kViewKindDescendantTree);
    ViewState* v = View_GetState(State().view_window);
    EXPECT_TRUE(BoxPos_SetOffset(v, v->styleSet, -1, 1000, 1000, *attachment, 100));
    PlacedObj_SetSize(v, 0, 1000, 1000);
    EXPECT_EQ(ChartBox_Locate(v, POINT{1500, 1500}, true), *attachment);
    POINT p{};
    View_LPtoDP(State().view_window, ViewPoint{1500, 1500, 0, 1}, &p);
    return p;
  }
  // The stored picture stream of the first picture object, written to a file; its length.
  std::string StoredStream(const std::string& out) {
    return CommandOutput(
        "/usr/bin/python3 -c \"import sys, hashlib, olefile\n"
        "f = olefile.OleFileIO(sys.argv[1])\n"
        "s = sorted(e for e in f.listdir() if e[-1] == '\\x03IMAGE.DB')\n"
        "d = f.openstream(s[-1]).read(); open(sys.argv[2], 'wb').write(d)\n"
        "print(len(s), hashlib.sha256(d).hexdigest())\" '" +
        family_ + "' '" + out + "'");
  }
  std::string family_;
};

// The object menu's View (143) on a chart's current placed picture opens the viewer; a double
// click on it runs its properties instead.
TEST_F(PictureViewRoadTest, ViewOnAChartPictureOpensTheViewerAndADoubleClickItsProperties) {
  const std::string png = Path("portrait.png");
  img::testing::WriteBytes(png, img::EncodePng(img::testing::Pattern(48, 36)));
  std::uint32_t attachment = 0;
  const POINT at = Placed(png, &attachment);
  std::string caption, zoom;
  bool picture_shown = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_ || !caption.empty()) return;
    char text[64] = {};
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    zoom = [&] {
      GetDlgItemText(dialog, 1004, text, sizeof text);
      return std::string(text);
    }();
    picture_shown = SendDlgItemMessage(dialog, 1000, kImgVwrGetZoom, 0, 0) > 100;
    PostMessage(dialog, WM_COMMAND, 1, 0);
  });
  SendMessage(State().view_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessage(State().view_window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  SendMessage(State().view_window, WM_COMMAND, 143, 0);
  Pump();
  EXPECT_EQ(caption, "View Picture");
  EXPECT_TRUE(picture_shown) << "a 48-pixel picture is enlarged to fit";
  EXPECT_FALSE(zoom.empty());
  if (!zoom.empty()) {
    EXPECT_EQ(zoom.back(), '%');
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  caption.clear();
  SendMessage(State().view_window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  Pump();
  EXPECT_EQ(caption, "Picture Properties");
}

TEST_F(PictureViewRoadTest, EditFromTheMenuRotatesAndCropsTheStoredPicture) {
  // Under 8 pixels a side pictures are stored losslessly, so pixels compare exactly.
  const std::string png = Path("small.png"), expected = Path("expected.png"),
                    stored = Path("stored.png");
  ASSERT_EQ(std::system(("convert -size 7x5 xc:white -fill red -draw 'point 0,0' -fill blue "
                         "-draw 'point 6,4' -fill green -draw 'point 3,2' '" +
                         png + "'")
                            .c_str()),
            0);
  std::uint32_t attachment = 0;
  Placed(png, &attachment);
  // No: edit this picture rather than choose another.
  answers_.push_back(IDNO);
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    SendMessage(dialog, WM_COMMAND, 1104, 0);  // rotate right: 5 x 7
    RECT crop{1, 1, 3, 4};                     // its far corner is a pixel of the crop: 3 x 4
    SendDlgItemMessage(dialog, 1107, kImgVwrSetSelection, 0, reinterpret_cast<LPARAM>(&crop));
    SendMessage(dialog, WM_COMMAND, 1102, 0);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(Choose(142));
  headless_set_idle_handler(nullptr);
  Pump();  // the frame hands the views its notice of the changed object
  ASSERT_EQ(boxes_.size(), 1u);
  FamilyFile* file = State().current.file;
  EXPECT_EQ(Attch_GetLong(file, attachment, ATTCH_WIDTH), 3u);
  EXPECT_EQ(Attch_GetLong(file, attachment, ATTCH_HEIGHT), 4u);
  Frame_CloseFile(frame_, true);
  ASSERT_EQ(StoredStream(stored).substr(0, 2), "1 ");
  ASSERT_EQ(
      std::system(
          ("convert '" + png + "' -rotate 90 -crop 3x4+1+1 +repage '" + expected + "'").c_str()),
      0);
  const img::testing::Decoded a = img::testing::PillowDecode(stored);
  const img::testing::Decoded b = img::testing::PillowDecode(expected);
  EXPECT_EQ(a.width, 3u);
  EXPECT_EQ(a.height, 4u);
  EXPECT_EQ(img::testing::MaxDifference(a.pixels, b.pixels), 0);
}

TEST_F(PictureViewRoadTest, CancelInTheEditorLeavesTheStoredStreamAsItWas) {
  const std::string png = Path("photo.png");
  img::testing::WriteBytes(png, img::EncodePng(img::testing::Pattern(64, 40)));
  std::uint32_t attachment = 0;
  Placed(png, &attachment);
  Frame_CloseFile(frame_, true);
  const std::string before = StoredStream(Path("before.bin"));
  ASSERT_EQ(before.substr(0, 2), "1 ");
  OpenFile(family_);
  ShowView(kViewKindDescendantTree);
  ViewState* v = View_GetState(State().view_window);
  ASSERT_EQ(ChartBox_Locate(v, POINT{1500, 1500}, true), attachment);
  answers_.push_back(IDNO);
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    SendMessage(dialog, WM_COMMAND, 1103, 0);
    SendMessage(dialog, WM_COMMAND, 1106, 0);
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(Choose(142));
  headless_set_idle_handler(nullptr);
  EXPECT_EQ(Attch_GetLong(State().current.file, attachment, ATTCH_WIDTH), 64u);
  Frame_CloseFile(frame_, true);
  EXPECT_EQ(StoredStream(Path("after.bin")), before);
}

// On the Family Page the frame takes the command; in the individual's scrapbook (618) the
// scrapbook does, and places the photo in its cells.
TEST_F(PictureViewRoadTest, APhotoCdPictureSentToTheFrameGoesIntoTheScrapbook) {
  // A disc folder: one photo, its thumbnail in the overview, its pack written by ImageMagick.
  const std::string disc = Path("disc"), png = Path("photo.png");
  for (const std::string& d : {disc, disc + "/PHOTO_CD", disc + "/PHOTO_CD/IMAGES"})
    mkdir(d.c_str(), 0700);
  img::Image thumb;
  img::Image_Allocate(thumb, 192, 128);
  img::testing::WriteBytes(disc + "/PHOTO_CD/OVERVIEW.PCD", img::Pcd_MakeOverview({thumb}));
  img::testing::WriteBytes(disc + "/PHOTO_CD/INFO.PCD", img::Pcd_MakeInfo("ROAD-1", 1));
  ASSERT_TRUE(img::testing::Convert({"-size", "768x512", "gradient:navy-gold", png}));
  ASSERT_TRUE(img::testing::Convert({png, disc + "/PHOTO_CD/IMAGES/IMG0001.PCD"}));
  Ini_PutString(Label(401), "PhotoCD", disc.c_str());
  family_ = Path("photos.gvx");
  MakeFile(family_, 2);
  OpenFile(family_);
  Frame_SetSelection(frame_, 1, 0);
  for (const bool in_scrapbook : {false, true}) {
    SCOPED_TRACE(in_scrapbook ? "in the scrapbook" : "on the Family Page");
    if (in_scrapbook) {
      Command(618);
      Pump();
      ASSERT_EQ(State().view, kViewKindScrapbook);
    }
    int step = 0;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || dialog == frame_) return;
      // The picker, then the editor it opens: OK in both.
      ++step;
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(kCmdInsertPhotoCd);
    headless_set_idle_handler(nullptr);
    EXPECT_EQ(step, 2);
    // One photo a visit, each a Photo CD attachment of the individual's scrapbook.
    FamilyFile* file = State().current.file;
    const std::uint32_t photos = in_scrapbook ? 2 : 1;
    for (std::uint32_t n = 0; n < photos; ++n) {
      const std::uint32_t attachment =
          Ind_GetAttach(file, 1, IND_ATTCHS, kAttachFirstScrapbook + n);
      ASSERT_NE(attachment, 0u) << n;
      EXPECT_EQ(Attch_GetType(file, attachment, ATTCH_TYPE), 6);
      EXPECT_EQ(Attch_GetIndOwner(file, attachment, ATTCH_IND_OWNER), 1u);
    }
    EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, kAttachFirstScrapbook + photos), 0u);
  }
  Ini_PutString(Label(401), "PhotoCD", "");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
