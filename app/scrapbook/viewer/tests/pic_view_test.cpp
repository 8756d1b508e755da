// The picture viewer and editor dialogs driven headless over the program's templates: each
// editor operation on a small picture checked pixel by pixel against the same operation done
// here, crop and red eye within their selections, the sliders' bounds and Cancel leaving the
// caller's picture alone; the viewer on a given picture and paging through a source's image
// list with Delete; the contrast dialog's bounds; the map mode's scale positions, printed sizes,
// fit to the page and the area it hands back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/maps/map_area.h"
#include "app/names/prefs.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/scrapbook/tests/support/picture_dialog_fixture.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/map_crop.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/sources/src_images.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/imaging/encode.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

using gvx::imaging::Argb;
using gvx::imaging::Image;

// A picture whose every pixel differs: red from x, green from y.
Image Numbered(std::uint32_t w, std::uint32_t h) {
  Image image;
  gvx::imaging::Image_Allocate(image, w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) image.at(x, y) = Argb(255, 20 + x * 30, 20 + y * 40, 90);
  return image;
}

PicImage Picture(Image image) {
  PicImage p;
  OTImg_FromImage(std::move(image), &p);
  return p;
}

std::uint32_t Px(const PicImage& p, std::uint32_t x, std::uint32_t y) { return p.memory->at(x, y); }

class PicViewTest : public PictureDialogTest {
 protected:
  void SetUp() override {
    PictureDialogTest::SetUp();
    PicViewer_RegisterClasses();
    file_ = Create("view.gvx");
  }
  static void Press(HWND d, int id) { SendMessage(d, WM_COMMAND, id, 0); }
  static void Select(HWND d, RECT r) {
    SendDlgItemMessage(d, 1107, kImgVwrSetSelection, 0, reinterpret_cast<LPARAM>(&r));
  }
  std::uint32_t Stored(const Image& image) {
    PicImage p = Picture(image);
    const std::uint32_t a = Attch_PrepareObject(file_, 0, 3);
    Pic_StoreObject(file_, Attch_GetObj(file_, a, ATTCH_OBJ), &p, nullptr, 2);
    Attch_SetLong(file_, a, ATTCH_WIDTH, image.width);
    Attch_SetLong(file_, a, ATTCH_HEIGHT, image.height);
    Pic_Unload(&p);
    return a;
  }
};

TEST_F(PicViewTest, EachEditorOperationChangesThePictureAsItShould) {
  const Image source = Numbered(7, 5);
  struct Case {
    int button;
    std::uint32_t w, h;
    // Where pixel (x, y) of the result comes from.
    std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t, std::uint32_t)> from;
    std::string size_text;
  };
  const Case cases[] = {
      {1104, 5, 7,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{y, 4 - x};
       },
       "5 x 7"},
      {1103, 5, 7,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{6 - y, x};
       },
       "5 x 7"},
      {1105, 7, 5,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{6 - x, 4 - y};
       },
       "7 x 5"},
      {1106, 7, 5,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{6 - x, y};
       },
       "7 x 5"},
      {1108, 7, 5,
       [](std::uint32_t x, std::uint32_t y) {
         return std::pair{x, 4 - y};
       },
       "7 x 5"},
  };
  for (const Case& c : cases) {
    PicImage picture = Picture(source);
    std::string size;
    Drive({[&](HWND d) {
      Press(d, c.button);
      size = Text(d, 1109);
      Press(d, IDOK);
    }});
    EXPECT_EQ(Pic_Edit(main_, &picture, 0), kPicEditChanged) << c.button;
    ASSERT_EQ(picture.width, c.w) << c.button;
    ASSERT_EQ(picture.height, c.h) << c.button;
    EXPECT_EQ(size.rfind(c.size_text, 0), 0u) << size;
    for (std::uint32_t y = 0; y < c.h; ++y)
      for (std::uint32_t x = 0; x < c.w; ++x) {
        const auto [sx, sy] = c.from(x, y);
        EXPECT_EQ(Px(picture, x, y), source.at(sx, sy)) << c.button << " at " << x << "," << y;
      }
    Pic_Unload(&picture);
  }
}

TEST_F(PicViewTest, CropTakesTheSelectionWithItsLastPixelAndRefusesAnythingElse) {
  const Image source = Numbered(7, 5);
  struct Case {
    RECT selection;
    bool ellipse;
    std::uint32_t w, h;  // 0: refused, the picture unchanged
  };
  const Case cases[] = {
      {{1, 1, 3, 2}, false, 3, 2},    // the far corner is a pixel of the crop
      {{4, 2, 7, 5}, false, 3, 3},    // ending at the last column and row: not extended past
      {{2, 1, 20, 30}, false, 5, 4},  // beyond the picture: clamped to it
      {{3, 3, 3, 3}, false, 0, 0},    // nothing selected
      {{9, 9, 12, 12}, false, 0, 0},  // outside the picture
      {{1, 1, 3, 2}, true, 0, 0},     // an ellipse is no crop
  };
  for (const Case& c : cases) {
    PicImage picture = Picture(source);
    boxes_.clear();
    Drive({[&](HWND d) {
      if (c.ellipse) Press(d, 1125);
      Select(d, c.selection);
      Press(d, 1102);
      Press(d, IDOK);
    }});
    Pic_Edit(main_, &picture, 0);
    const std::uint32_t left = static_cast<std::uint32_t>(c.selection.left);
    const std::uint32_t top = static_cast<std::uint32_t>(c.selection.top);
    if (c.w == 0) {
      EXPECT_EQ(picture.width, 7u);
      ASSERT_EQ(boxes_.size(), 1u) << c.selection.left;
      EXPECT_EQ(boxes_[0], String_Load(16064));
    } else {
      EXPECT_TRUE(boxes_.empty());
      ASSERT_EQ(picture.width, c.w) << c.selection.left;
      ASSERT_EQ(picture.height, c.h);
      for (std::uint32_t y = 0; y < c.h; ++y)
        for (std::uint32_t x = 0; x < c.w; ++x)
          EXPECT_EQ(Px(picture, x, y), source.at(left + x, top + y));
    }
    Pic_Unload(&picture);
  }
}

TEST_F(PicViewTest, RedEyeChangesRedPixelsInsideItsEllipseOnly) {
  // Red everywhere: only the ellipse inside the selected rectangle may change.
  Image source;
  gvx::imaging::Image_Allocate(source, 20, 20);
  for (auto& p : source.pixels) p = Argb(255, 220, 30, 40);
  PicImage picture = Picture(source);
  Drive({
      [&](HWND d) {
        Press(d, 1126);  // no ellipse yet: warning, the ellipse selector ticked
      },
      [&](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, 1125), BST_CHECKED);
        Select(d, {4, 6, 14, 16});
        Press(d, 1126);
      },
      [&](HWND d) { Press(d, IDOK); },  // the red-eye dialog at its defaults
      [&](HWND d) { Press(d, IDOK); },
  });
  EXPECT_EQ(Pic_Edit(main_, &picture, 0), kPicEditChanged);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(16621));
  // The centre lost its red; the rectangle's corners and everything outside kept it.
  const std::uint32_t centre = Px(picture, 9, 11);
  EXPECT_LT(gvx::imaging::Red(centre), 100u);
  for (auto [x, y] : {std::pair{4u, 6u}, {13u, 15u}, {0u, 0u}, {19u, 19u}, {15u, 11u}, {9u, 5u}})
    EXPECT_EQ(Px(picture, x, y), source.at(x, y)) << x << "," << y;
  Pic_Unload(&picture);
}

TEST_F(PicViewTest, CancelHandsBackThePictureAsItWasAndSlidersApplyOnlyOnOk) {
  const Image source = Numbered(7, 5);
  PicImage picture = Picture(source);
  Drive({[&](HWND d) {
    Press(d, 1104);
    Press(d, 1106);
    Press(d, IDCANCEL);
  }});
  EXPECT_EQ(Pic_Edit(main_, &picture, 0), kPicEditCancelled | kPicEditChanged);
  EXPECT_EQ(picture.width, 7u);
  EXPECT_EQ(std::vector<std::uint32_t>(picture.memory->pixels), source.pixels);

  // Brightness: a page step below -100 is ignored; the value reaches the picture on OK.
  std::string shown;
  int position = 0;
  Drive({[&](HWND d) {
    HWND bar = GetDlgItem(d, 1129);
    for (int i = 0; i < 9; ++i)
      SendMessage(d, WM_HSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(bar));
    for (int i = 0; i < 5; ++i)
      SendMessage(d, WM_HSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(bar));
    SendMessage(d, WM_HSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(bar));  // -95 to -105
    shown = Text(d, 1130);
    position = GetScrollPos(bar, SB_CTL);
    Press(d, IDOK);
  }});
  EXPECT_EQ(Pic_Edit(main_, &picture, 0), kPicEditChanged);
  EXPECT_EQ(shown, "-95");
  EXPECT_EQ(position, -95);
  EXPECT_LT(gvx::imaging::Green(Px(picture, 3, 3)), gvx::imaging::Green(source.at(3, 3)));
  Pic_Unload(&picture);
}

TEST_F(PicViewTest, TheViewerOnAGivenPictureShowsItWithoutPrintOrDelete) {
  PicImage picture = Picture(Numbered(200, 100));
  bool print = true, remove = true, zoom_in = false;
  std::string zoom_before, zoom_after, caption;
  Drive({[&](HWND d) {
    print = IsWindowVisible(GetDlgItem(d, 1005)) != 0;
    remove = IsWindowVisible(GetDlgItem(d, 1113)) != 0;
    zoom_in = IsWindowEnabled(GetDlgItem(d, 1003)) != 0;
    zoom_before = Text(d, 1004);
    Press(d, 1003);
    zoom_after = Text(d, 1004);
    char text[64] = {};
    GetWindowText(d, text, sizeof text);
    caption = text;
    Press(d, 1);
  }});
  EXPECT_EQ(Pic_View(main_, &picture), 1);
  EXPECT_FALSE(print);
  EXPECT_FALSE(remove);
  EXPECT_TRUE(zoom_in);
  // The square control fits the 200-pixel width: f is its side over 200.
  const int f = std::stoi(zoom_before);
  EXPECT_GT(f, 100);
  EXPECT_EQ(zoom_after, std::to_string(f * 150 / 100) + "%");
  EXPECT_EQ(caption, String_Load(6197));
  // The caller keeps its picture.
  EXPECT_FALSE(Pic_IsEmpty(&picture));
  Pic_Unload(&picture);
}

TEST_F(PicViewTest, BrowsingASourcePagesThroughItsPicturesAndDeleteTakesThemOut) {
  const std::uint32_t source = 1;
  std::uint32_t chain = 0;
  const std::uint32_t a = Stored(Numbered(40, 30));
  const std::uint32_t b = Stored(Numbered(30, 60));
  SrcImages_AddUnique(file_, source, &chain, a);
  SrcImages_AddUnique(file_, source, &chain, b);
  struct Seen {
    std::uint32_t width;
    bool first, prev, next, final;
    std::string caption;
  };
  std::vector<Seen> seen;
  auto look = [&](HWND d) {
    HWND image = GetDlgItem(d, 1000);
    RECT sel{};
    SendMessage(image, kImgVwrGetSelection, 0, reinterpret_cast<LPARAM>(&sel));
    char text[128] = {};
    GetWindowText(d, text, sizeof text);
    const auto on = [&](int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; };
    // The zoom percentage tells the pictures apart: 40 x 30 fits by its width, 30 x 60 by its
    // height.
    seen.push_back(
        {static_cast<std::uint32_t>(std::stoi(Text(d, 1004).empty() ? "0" : Text(d, 1004))),
         on(1114), on(1115), on(1116), on(1117), text});
  };
  answer_ = IDYES;
  // One step: each press is handled before it returns.
  Drive({[&](HWND d) {
    look(d);
    Press(d, 1116);
    look(d);
    Press(d, 1113);  // delete the second: back to the first
    look(d);
    Press(d, 1113);
    look(d);
    Press(d, 1);
  }});
  EXPECT_EQ(Pic_ViewSource(main_, file_, source, &chain, "Census"), 1);
  ASSERT_EQ(seen.size(), 4u);
  const std::string base = String_Load(6197);
  EXPECT_EQ(seen[0].caption, base + " (1 of 2)");
  EXPECT_FALSE(seen[0].first || seen[0].prev);
  EXPECT_TRUE(seen[0].next && seen[0].final);
  EXPECT_EQ(seen[1].caption, base + " (2 of 2)");
  EXPECT_TRUE(seen[1].first && seen[1].prev);
  EXPECT_FALSE(seen[1].next || seen[1].final);
  EXPECT_NE(seen[0].width, seen[1].width);
  EXPECT_EQ(seen[2].caption, base + " (1 of 1)");
  EXPECT_EQ(seen[2].width, seen[0].width);
  EXPECT_FALSE(seen[2].first || seen[2].prev || seen[2].next || seen[2].final);
  // The last one gone: nothing shown, the list freed.
  EXPECT_EQ(seen[3].caption, base);
  EXPECT_EQ(chain, 0u);
  EXPECT_FALSE(Attch_IsAttch(file_, a));
  EXPECT_FALSE(Attch_IsAttch(file_, b));
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(PicViewTest, BrowsingPassesOverPicturesThatAreGone) {
  const std::uint32_t source = 1;
  std::uint32_t chain = 0;
  const std::uint32_t a = Stored(Numbered(40, 30));
  const std::uint32_t gone = Stored(Numbered(20, 20));
  const std::uint32_t c = Stored(Numbered(30, 60));
  for (std::uint32_t picture : {a, gone, c}) SrcImages_AddUnique(file_, source, &chain, picture);
  // Deleted behind the list's back, as an older or damaged file may have it.
  Attch_Delete(file_, gone);
  std::vector<std::string> captions;
  std::vector<std::string> zooms;
  Drive({[&](HWND d) {
    for (int step = 0; step < 2; ++step) {
      char text[128] = {};
      GetWindowText(d, text, sizeof text);
      captions.push_back(text);
      zooms.push_back(Text(d, 1004));
      Press(d, 1116);
    }
    Press(d, 1);
  }});
  EXPECT_EQ(Pic_ViewSource(main_, file_, source, &chain, "Census"), 1);
  const std::string base = String_Load(6197);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0], base + " (1 of 2)");
  EXPECT_EQ(captions[1], base + " (2 of 2)");
  // Two pictures shown, the first and the last (fitted by width and by height).
  EXPECT_NE(zooms[0], zooms[1]);
  EXPECT_NE(zooms[1], "");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PicViewTest, TheContrastDialogEndsAtOneHundredEitherWay) {
  PicImage picture = Picture(Numbered(30, 20));
  struct Case {
    std::vector<int> codes;
    int start, ok, cancel_value;
  };
  // 99 and -99 stay; a step past them lands on the end.
  const Case cases[] = {
      {{SB_LINEDOWN}, 98, 99, 98},   {{SB_LINEDOWN, SB_LINEDOWN}, 98, 100, 98},
      {{SB_PAGEDOWN}, 95, 100, 95},  {{SB_LINEUP}, -98, -99, -98},
      {{SB_PAGEUP}, -95, -100, -95},
  };
  for (const Case& c : cases) {
    for (int button : {IDOK, IDCANCEL}) {
      Drive({[&](HWND d) {
        for (int code : c.codes)
          SendMessage(d, WM_HSCROLL, code, reinterpret_cast<LPARAM>(GetDlgItem(d, 1002)));
        Press(d, button);
      }});
      EXPECT_EQ(Contrast_Box(main_, &picture, c.start), button == IDOK ? c.ok : c.cancel_value)
          << c.start;
    }
  }
  Pic_Unload(&picture);
}

TEST(MapCropPositionTest, PositionsNameALayerAndAFactorAndBack) {
  struct Case {
    int position, layer;
    double factor;
  };
  const Case cases[] = {{1, 0, 0.55}, {10, 0, 1.0}, {11, 1, 0.55}, {35, 3, 0.75}, {60, 5, 1.0}};
  for (const Case& c : cases) {
    int layer = -1;
    double factor = 0;
    MapCrop_FromPosition(c.position, &layer, &factor);
    EXPECT_EQ(layer, c.layer) << c.position;
    EXPECT_DOUBLE_EQ(factor, c.factor) << c.position;
    EXPECT_EQ(MapCrop_Position(c.layer, c.factor), c.position) << c.position;
  }
  // A factor read back a hair low stays on its position.
  EXPECT_EQ(MapCrop_Position(3, 0.7499999), 35);
}

// A map of 1600 x 1200 pixels at the default 150 pixels an inch: its full layer (5 of 0-5)
// prints 10.67" x 8", each layer below half that. The page is 7.5" x 10".
class MapCropTest : public PicViewTest {
 protected:
  void SetUp() override {
    PicViewTest::SetUp();
    Image map;
    gvx::imaging::Image_Allocate(map, 1600, 1200);
    for (std::uint32_t& p : map.pixels) p = gvx::imaging::Argb(255, 40, 120, 60);
    const std::vector<unsigned char> png = gvx::imaging::EncodePng(map);
    path_ = Path("map.png");
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  static int Position(HWND d) { return GetScrollPos(GetDlgItem(d, 1111), SB_CTL); }
  static void Scroll(HWND d, int code) {
    SendMessage(d, WM_HSCROLL, code, reinterpret_cast<LPARAM>(GetDlgItem(d, 1111)));
  }
  // What the image control tells the dialog after the user dragged over the map.
  static void Drag(HWND d, RECT r) {
    Select(d, r);
    SendMessage(d, kImgVwrSelChanged, 0, reinterpret_cast<LPARAM>(&r));
  }
  static constexpr SIZE kPage{18000, 24000};
  std::string path_;
};

TEST_F(MapCropTest, ANewMapIsFittedToThePageAndTheSliderAndSelectionChangeItsPrintedSize) {
  struct Seen {
    std::string caption, size;
    int position, least, most;
  };
  std::vector<Seen> seen;
  auto look = [&](HWND d) {
    char caption[64] = {};
    GetWindowText(d, caption, sizeof caption);
    int least = 0, most = 0;
    GetScrollRange(GetDlgItem(d, 1111), SB_CTL, &least, &most);
    seen.push_back({caption, Text(d, 1109), Position(d), least, most});
  };
  Drive({[&](HWND d) {
    look(d);  // fitted: layer 5 at 0.70
    Drag(d, RECT{400, 300, 1200, 900});
    look(d);  // half the map each way
    Scroll(d, SB_LINEDOWN);
    look(d);  // 0.75
    Scroll(d, SB_PAGEUP);
    look(d);  // layer 4 at 0.75
    Press(d, 1112);
    look(d);  // the half fits the page whole: layer 5 at 1
    Scroll(d, SB_PAGEDOWN);
    look(d);  // past the largest: stays
    Press(d, IDOK);
  }});
  // The file measures in inches.
  Prefs_SetMeasureSystem(file_, 1);
  MapArea area;
  ASSERT_TRUE(Pic_ChooseMapArea(main_, file_, path_.c_str(), kPage, &area));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].caption, "Map Size and Area");
  // The least scale prints the whole map about an inch across (layer 2 at 0.75); the most is
  // the full layer at 1.
  EXPECT_EQ(seen[0].least, 25);
  EXPECT_EQ(seen[0].most, 60);
  const std::pair<int, std::string> expected[] = {{54, "7.47\" x 5.60\""}, {54, "3.73\" x 2.80\""},
                                                  {55, "4.00\" x 3.00\""}, {45, "2.00\" x 1.50\""},
                                                  {60, "5.33\" x 4.00\""}, {60, "5.33\" x 4.00\""}};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].position, expected[i].first) << i;
    EXPECT_EQ(seen[i].size, expected[i].second) << i;
  }
  EXPECT_EQ(area.view.left, 400);
  EXPECT_EQ(area.view.top, 300);
  EXPECT_EQ(area.view.right, 1200);
  EXPECT_EQ(area.view.bottom, 900);
  EXPECT_EQ(area.step, 5);
  EXPECT_DOUBLE_EQ(area.factor, 1.0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MapCropTest, WithoutAPageFitSaysSoAndCancelKeepsTheAreaGiven) {
  MapArea area;
  area.view = RECT{0, 0, 800, 600};
  area.step = 3;
  area.factor = 0.75;
  std::string size;
  int position = 0;
  Drive({[&](HWND d) {
    position = Position(d);
    size = Text(d, 1109);
    Press(d, 1112);
    Press(d, IDCANCEL);
  }});
  EXPECT_FALSE(Pic_ChooseMapArea(main_, file_, path_.c_str(), SIZE{0, 0}, &area));
  // The area kept opens as it was chosen: the top-left quarter at layer 3 (200 x 150 of it, 1"
  // x 0.75"), in centimetres as a new file measures.
  EXPECT_EQ(position, 35);
  EXPECT_EQ(size, "2.54 cm x 1.90 cm");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(4933));
  EXPECT_EQ(area.view.right, 800);
  EXPECT_EQ(area.step, 3);
  // A file that is no picture is refused with its message before any dialog opens.
  std::ofstream(Path("broken.png")) << "not a picture";
  boxes_.clear();
  EXPECT_FALSE(Pic_ChooseMapArea(main_, file_, Path("broken.png").c_str(), kPage, &area));
  EXPECT_EQ(boxes_.size(), 1u);
}

}  // namespace
