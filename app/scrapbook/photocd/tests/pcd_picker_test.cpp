// The Photo CD picker driven headless over disc folders the test makes: an overview and info
// file written by the reader's own writers, image packs written by ImageMagick. Paging
// arithmetic as a table; keys, Find and the thumbnail cache on a 100-photo disc; a 5-photo disc's
// empty buttons; OK storing a type-6 attachment with its disc id and photo, and the next visit
// starting there; a folder without an overview and an unreadable photo storing nothing.
#include "app/scrapbook/photocd/pcd_picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/scrapbook/tests/support/picture_dialog_fixture.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/imaging/photocd.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/le_bytes.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

namespace img = gvx::imaging;

// The thumbnail of photo n: a grey that tells the photos apart.
img::Image Thumb(std::uint32_t n) {
  img::Image t;
  img::Image_Allocate(t, 192, 128);
  const std::uint32_t g = 40 + n * 2 % 200;
  for (auto& p : t.pixels) p = img::Argb(255, g, g, g);
  return t;
}

class PcdPickerTest : public PictureDialogTest {
 protected:
  void SetUp() override {
    PictureDialogTest::SetUp();
    PicViewer_RegisterClasses();
    file_ = CreateWithPictureSet("photos.gvx");
  }
  void TearDown() override {
    Ini_PutString(Label(401), "PhotoCD", "");
    PictureDialogTest::TearDown();
  }
  // A disc folder of `count` photos; the photos listed get image packs made by ImageMagick.
  std::string Disc(const std::string& name, std::uint32_t count, const std::string& id,
                   std::vector<std::uint32_t> packs = {}) {
    const std::string root = Path(name);
    mkdir(root.c_str(), 0700);
    mkdir((root + "/PHOTO_CD").c_str(), 0700);
    mkdir((root + "/PHOTO_CD/IMAGES").c_str(), 0700);
    std::vector<img::Image> thumbs;
    for (std::uint32_t n = 1; n <= count; ++n) thumbs.push_back(Thumb(n));
    img::testing::WriteBytes(root + "/PHOTO_CD/OVERVIEW.PCD", img::Pcd_MakeOverview(thumbs));
    img::testing::WriteBytes(root + "/PHOTO_CD/INFO.PCD", img::Pcd_MakeInfo(id, count));
    for (std::uint32_t n : packs) {
      char pack[32];
      std::snprintf(pack, sizeof pack, "/PHOTO_CD/IMAGES/IMG%04u.PCD", n);
      const std::string png = root + "/photo.png";
      EXPECT_TRUE(img::testing::Convert(
          {"-size", "768x512", "gradient:#" + std::string(n % 2 ? "c04020" : "2080c0") + "-#f0e0a0",
           png}));
      EXPECT_TRUE(img::testing::Convert({png, root + pack}));
    }
    Ini_PutString(Label(401), "PhotoCD", root.c_str());
    return root;
  }
  static PcdPickView Seen(HWND d) {
    PcdPickView v;
    EXPECT_TRUE(PcdPick_Describe(d, &v));
    return v;
  }
  static void Key(HWND d, UINT key, bool ctrl = false) {
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    SendMessage(d, WM_KEYDOWN, key, 0);
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
  static std::string Wide(const AttchData& r, std::size_t at, std::size_t chars) {
    std::string s;
    for (std::size_t i = 0; i < chars; ++i) {
      const std::uint16_t c = Le_Get16(r.data(), at + 2 * i);
      if (c == 0) break;
      s.push_back(static_cast<char>(c));
    }
    return s;
  }
};

TEST_F(PcdPickerTest, PagingArithmetic) {
  struct Case {
    std::uint32_t count;
    std::uint16_t last_row;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> starts;  // photo, first of its view
  };
  const Case cases[] = {
      {5, 0, {{1, 1}, {5, 1}}},
      {8, 0, {{8, 1}}},
      {9, 1, {{7, 1}, {8, 5}, {9, 5}}},  // the last view starts at 5
      {100, 23, {{3, 1}, {7, 1}, {8, 5}, {13, 13}, {92, 89}, {93, 93}, {100, 93}}},
  };
  for (const Case& c : cases) {
    const std::uint16_t last = PcdPick_LastRow(c.count);
    EXPECT_EQ(last, c.last_row) << c.count;
    for (auto [n, first] : c.starts) EXPECT_EQ(PcdPick_RowStart(n, last), first) << n;
  }
}

TEST_F(PcdPickerTest, KeysFindAndTheThumbnailCacheOnAHundredPhotos) {
  Disc("disc", 100, "DISC-100");
  std::vector<PcdPickView> seen;
  std::vector<std::string> titles;
  auto look = [&](HWND d) { seen.push_back(Seen(d)); };
  auto find = [&](int n) {
    return [n](HWND f) {
      SetDlgItemText(f, kPcdFindNumber, std::to_string(n).c_str());
      SendMessage(f, WM_COMMAND, IDOK, 0);
    };
  };
  Drive({
      [&](HWND d) {
        char t[64] = {};
        GetWindowText(d, t, sizeof t);
        titles.push_back(t);
        look(d);                // 0: the start
        Key(d, VK_END);         // the last button of the view
        look(d);                // 1
        Key(d, VK_NEXT);        // a page down
        look(d);                // 2
        Key(d, VK_END, true);   // the last view, its last photo
        look(d);                // 3
        Key(d, VK_HOME, true);  // back to photo 1
        look(d);                // 4
        for (int i = 0; i < 3; ++i) SendMessage(d, WM_VSCROLL, SB_LINEDOWN, 0);
        look(d);  // 5: first 13
        PostMessage(d, WM_COMMAND, kPcdFind, 0);
      },
      find(8),  // outside the view at 13: the view of photo 8
      [&](HWND d) {
        look(d);  // 6
        PostMessage(d, WM_COMMAND, kPcdFind, 0);
      },
      find(11),  // within the view at 5: the view stays
      [&](HWND d) {
        look(d);  // 7
        PostMessage(d, WM_COMMAND, kPcdFind, 0);
      },
      [&](HWND f) {  // past the count: refused, the find dialog stays up
        SetDlgItemText(f, kPcdFindNumber, "150");
        SendMessage(f, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(f));
        PostMessage(f, WM_COMMAND, IDCANCEL, 0);
      },
      [&](HWND d) {
        look(d);  // 8
        // Ten views of eight: the cache holds 64, the oldest replaced.
        for (int i = 0; i < 10; ++i) Key(d, VK_NEXT);
        look(d);  // 9
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
      },
  });
  EXPECT_EQ(PicDlg_ImagePicker(file_, 0, main_, 0), 0u);
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(titles[0], "Photo CD: DISC-100");
  EXPECT_EQ(seen[0].count, 100);
  EXPECT_EQ(seen[0].first, 1);
  EXPECT_EQ(seen[0].selected_photo, 1);
  EXPECT_EQ(seen[0].cached, 8u);
  EXPECT_EQ(seen[1].selected_button, kPcdLastButton);
  EXPECT_EQ(seen[2].first, 9);
  EXPECT_EQ(seen[3].first, 93);
  EXPECT_EQ(seen[3].selected_photo, 100);
  EXPECT_EQ(seen[4].first, 1);
  EXPECT_EQ(seen[4].selected_photo, 1);
  EXPECT_EQ(seen[5].first, 13);
  EXPECT_EQ(seen[6].first, 5);
  EXPECT_EQ(seen[6].selected_photo, 8);
  EXPECT_EQ(seen[7].first, 5);
  EXPECT_EQ(seen[7].selected_photo, 11);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("100"), std::string::npos) << boxes_[0];
  EXPECT_EQ(seen[8].first, 5);
  EXPECT_EQ(seen[9].cached, kPcdCacheSize);
  // Photos 1-8 went in first; after more than 64 others the first are gone.
  for (std::uint32_t i = 0; i < kPcdCacheSize; ++i) EXPECT_GT(seen[9].cache_photo[i], 4) << i;
}

TEST_F(PcdPickerTest, AFivePhotoDiscHasOneViewWithEmptyButtons) {
  Disc("five", 5, "DISC-5");
  std::vector<PcdPickView> seen;
  Drive({[&](HWND d) {
    Key(d, VK_END);
    seen.push_back(Seen(d));  // the last photo's button
    Key(d, VK_HOME);
    Key(d, VK_RIGHT);
    Key(d, VK_DOWN);  // 202 -> nothing below: the last photo
    seen.push_back(Seen(d));
    SendMessage(d, WM_COMMAND, 207, 0);  // an empty button does nothing
    seen.push_back(Seen(d));
    Key(d, VK_NEXT);
    seen.push_back(Seen(d));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }});
  PicDlg_ImagePicker(file_, 0, main_, 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].selected_button, 205);
  EXPECT_EQ(seen[0].selected_photo, 5);
  EXPECT_EQ(seen[1].selected_button, 205);
  EXPECT_EQ(seen[2].selected_button, 205);
  EXPECT_EQ(seen[3].first, 1) << "one view only";
}

TEST_F(PcdPickerTest, OkStoresAPhotoCdAttachmentAndTheNextVisitStartsThere) {
  Disc("trip", 6, "TRIP-1998", {2});
  bool edited = false;
  Drive({
      [&](HWND d) {
        SendMessage(d, WM_COMMAND, 202, 0);
        SendMessage(d, WM_COMMAND, IDOK, 0);
      },
      [&](HWND e) {  // the editor
        edited = GetDlgItem(e, 1107) != nullptr;
        SendMessage(e, WM_COMMAND, IDOK, 0);
      },
  });
  const std::uint32_t a = PicDlg_ImagePicker(file_, 0, main_, 0);
  ASSERT_TRUE(edited);
  ASSERT_NE(a, 0u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Attch_GetType(file_, a, ATTCH_TYPE), 6);
  // The default resolution is Base/4.
  EXPECT_EQ(Attch_GetLong(file_, a, ATTCH_WIDTH), 384u);
  EXPECT_EQ(Attch_GetLong(file_, a, ATTCH_HEIGHT), 256u);
  AttchData record{};
  Attch_ReadData(file_, a, &record);
  EXPECT_EQ(Le_Get16(record.data(), kAdType), 6);
  EXPECT_EQ(Wide(record, kAdDiscId, 12), "TRIP-1998");
  EXPECT_EQ(Le_Get16(record.data(), kAdImageNumber), 2);
  EXPECT_EQ(Wide(record, kAdImgFileName, 260), "IMG0002.PCD");
  EXPECT_EQ(Le_Get16(record.data(), kAdPcdRes), 2);
  const StyleSet set = Style_GetSet(file_, 13);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyPcdLastPhoto), 2u);
  char id[14] = {};
  Style_GetString(file_, set, 0, 0, kStyleKeyPcdDiscId, id, sizeof id);
  EXPECT_STREQ(id, "TRIP-1998");
  // The stored picture is the photo as the reader decodes it, within JPEG's loss.
  PicImage stored;
  Pic_Create(&stored, file_, Attch_GetObj(file_, a, ATTCH_OBJ));
  const std::vector<unsigned char> pack =
      img::testing::ReadBytes(Path("trip/PHOTO_CD/IMAGES/IMG0002.PCD"));
  img::Image ours;
  ASSERT_EQ(img::Pcd_DecodeImage(pack.data(), pack.size(), 1, ours), img::Status::kOk);
  ASSERT_TRUE(stored.memory);
  EXPECT_LE(img::testing::MaxDifference(stored.memory->pixels, ours.pixels), 24);
  Pic_Unload(&stored);

  // The next visit starts on photo 2 of the same disc.
  std::uint16_t photo = 0;
  Drive({[&](HWND d) {
    photo = Seen(d).selected_photo;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }});
  PicDlg_ImagePicker(file_, 0, main_, 0);
  EXPECT_EQ(photo, 2);
}

TEST_F(PcdPickerTest, NoOverviewOrAnUnreadablePhotoStoresNothing) {
  const std::string empty = Path("empty");
  mkdir(empty.c_str(), 0700);
  Ini_PutString(Label(401), "PhotoCD", empty.c_str());
  Drive({});
  EXPECT_EQ(PicDlg_ImagePicker(file_, 0, main_, 0), 0u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(empty), std::string::npos) << boxes_[0];

  // Photo 3 has no image pack, photo 1 one cut short of every resolution: OK does nothing.
  const std::string root = Disc("broken", 4, "BROKEN", {1});
  const std::string pack = root + "/PHOTO_CD/IMAGES/IMG0001.PCD";
  std::vector<unsigned char> bytes = img::testing::ReadBytes(pack);
  bytes.resize(0x2000 + 100);
  img::testing::WriteBytes(pack, bytes);
  std::vector<PcdPickView> seen;
  Drive({[&](HWND d) {
    SendMessage(d, WM_COMMAND, 203, 0);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    SendMessage(d, WM_COMMAND, 201, 0);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    seen.push_back(Seen(d));  // still open
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(PicDlg_ImagePicker(file_, 0, main_, 0), 0u);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(Style_GetValue(file_, Style_GetSet(file_, 13), 0, 0, kStyleKeyPcdLastPhoto), 0u);
}

}  // namespace
