// Objects placed on a tree measured and drawn: a text object wraps its caption to the set width,
// a picture object shows its picture at the object's scale with the brightness of its contrast
// (the caption only when the attachment asks), the paint draws what meets its rectangle and
// whatever was never measured, and the bounds hold every object.
#include "app/views/boxes/placed_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/records/field_codes.h"
#include "app/store/attachment.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/boxes/placed_rect.h"
#include "app/views/tests/support/chart_box_fixture.h"
#include "app/views/window/view_coords.h"
#include "platform/win/metafile.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/g32.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

struct DrawnPicture {
  std::uint32_t attachment;
  RECT rect;
  std::int32_t brightness;
};
std::vector<DrawnPicture> drawn;

class PlacedDrawTest : public ChartItemsTest {
 protected:
  void SetUp() override {
    ChartItemsTest::SetUp();
    UseBareSettings();
    View_LoadItems(&view_, 0);
    BoxPictureHooks hooks;
    hooks.get_extent = [](FamilyFile*, std::uint32_t, SIZE* size) {
      *size = {1200, 800};
      return true;
    };
    hooks.draw = [](DrawCtx* ctx, FamilyFile*, std::uint32_t attachment, const RECT* rect,
                    std::uint16_t) {
      drawn.push_back({attachment, *rect, ctx->brightness});
    };
    previous_ = BoxText_SetPictureHooks(hooks);
    drawn.clear();
  }
  void TearDown() override {
    BoxText_SetPictureHooks(previous_);
    BoxPos_FreeCopy(&view_.placedItems);
    ChartItemsTest::TearDown();
  }
  // An attachment of John's with a caption; a picture object when `picture`.
  std::uint32_t Attachment(const char16_t* caption, bool picture, bool show_caption,
                           std::int16_t contrast = 0) {
    const std::uint32_t n = Attch_New(file_, john_);
    Attch_SetText(file_, n, ATTCH_CAPTION, caption);
    if (picture) {
      Attch_SetType(file_, n, ATTCH_TYPE, 1);
      Attch_SetObj(file_, n, ATTCH_OBJ, 77);
    }
    Attch_SetFlag(file_, n, ATTCH_SHOW_CAPTION, show_caption ? 1 : 0);
    Attch_SetLong(file_, n, ATTCH_CONTRAST, static_cast<std::uint8_t>(contrast));
    return n;
  }
  void Place(std::uint32_t attachment, std::int32_t x, std::int32_t y, std::uint16_t scale) {
    ASSERT_TRUE(BoxPos_SetOffset(&view_, view_.styleSet, -1, x, y, attachment, scale));
    BoxPos_LoadForView(&view_, view_.styleSet, kBoxPosPlacedKind);
  }
  const BoxPosEntry& Entry(int i) { return BoxPos_Entries(view_.placedItems)[i]; }

  // The texts drawing every object writes, on a recording with the view's paint rectangle.
  std::vector<std::string> DrawAll(const RECT& paint, int* result = nullptr) {
    G32Device* meta = MetaFile32_Create(nullptr);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, meta, meta, 1, nullptr, 33);
    view_.pageRect = paint;
    const int r = ChartBox_ValidateSlots(&view_, &ctx);
    if (result != nullptr) *result = r;
    EXPECT_EQ(ctx.brightness, 33) << "the pass keeps its brightness";
    DrawCtx_End(&ctx);
    HMETAFILE recorded = MetaFile32_Close(meta);
    std::vector<std::string> texts;
    for (const Recorded& call : recorded_calls(recorded, kRecExtTextOut)) {
      texts.push_back(recorded_text(call));
    }
    MetaFile_Delete(&recorded);
    return texts;
  }

  BoxPictureHooks previous_{};
};

TEST_F(PlacedDrawTest, ObjectsAreMeasuredAndDrawnInTheirStyle) {
  const float inch = 1.0f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &inch, sizeof bits);
  Style_StoreValue(file_, view_.styleSet, 0, 0, StyleKey_Make(kViewItemTextObjectWidth, 0), bits,
                   0);
  const std::uint32_t text = Attachment(u"The whole family at the summer reunion", false, false);
  const std::uint32_t photo = Attachment(u"Wedding", true, false, -50);
  const std::uint32_t shown = Attachment(u"Harbour", true, true, 40);
  Place(text, 0, 0, 100);
  Place(photo, 5000, 0, 50);
  Place(shown, 0, 4000, 100);
  // Placing starts every item at full intensity; the contrasts are then set as Properties does.
  EXPECT_EQ(Attch_GetLong(file_, photo, ATTCH_CONTRAST), 100u);
  Attch_SetLong(file_, photo, ATTCH_CONTRAST, static_cast<std::uint8_t>(std::int16_t{-50}));
  Attch_SetLong(file_, shown, ATTCH_CONTRAST, 40);
  EXPECT_EQ(ChartObj_HasPicture(&view_, 0), 0);
  EXPECT_EQ(ChartObj_HasPicture(&view_, 1), 1);

  // Never measured: every object is measured and drawn wherever the paint is.
  const std::vector<std::string> texts = DrawAll(RECT{-100, -100, -50, -50});
  // The text object wraps within its inch; the picture hides its caption unless it asks.
  EXPECT_GT(Entry(0).dx2, 0);
  EXPECT_LE(Entry(0).dx2, 2400 + 200);
  EXPECT_GT(texts.size(), 3u);
  std::string joined;
  for (const std::string& t : texts) joined += t + " ";
  // A caption wider than its picture wraps below it.
  std::string run_together;
  for (const std::string& t : texts) run_together += t;
  EXPECT_NE(joined.find("summer"), std::string::npos) << joined;
  EXPECT_EQ(joined.find("Wedding"), std::string::npos) << joined;
  EXPECT_NE(run_together.find("Harbour"), std::string::npos) << joined;
  // Pictures at their scale, with the brightness of their contrast.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].attachment, photo);
  EXPECT_EQ(drawn[0].rect.right - drawn[0].rect.left, 600);
  EXPECT_EQ(drawn[0].rect.bottom - drawn[0].rect.top, 400);
  EXPECT_EQ(drawn[0].brightness, PlacedObj_PictureBrightness(-50));
  EXPECT_EQ(drawn[1].rect.right - drawn[1].rect.left, 1200);
  EXPECT_EQ(drawn[1].brightness, PlacedObj_PictureBrightness(40));
  EXPECT_GE(Entry(1).dx2, 600);
  EXPECT_GE(Entry(2).dy2, 800);

  // Measured now: only what meets the paint rectangle is drawn again.
  drawn.clear();
  int result = 0;
  const std::vector<std::string> again = DrawAll(RECT{4000, -100, 9000, 3000}, &result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].attachment, photo);
  EXPECT_TRUE(again.empty());

  // The bounds hold all three.
  RECT all{};
  ASSERT_EQ(ChartObj_Bounds(&view_, nullptr, &all), 1);
  EXPECT_EQ(all.left, 0);
  EXPECT_EQ(all.top, 0);
  EXPECT_EQ(all.right, 5000 + Entry(1).dx2);
  EXPECT_EQ(all.bottom, 4000 + Entry(2).dy2);
}

TEST_F(PlacedDrawTest, WithoutObjectsThereAreNoBoundsAndNothingToDraw) {
  RECT all{1, 2, 3, 4};
  EXPECT_EQ(ChartObj_Bounds(&view_, nullptr, &all), 0);
  EXPECT_EQ(all.left, 1);
  EXPECT_TRUE(DrawAll(RECT{0, 0, 10000, 10000}).empty());
  ChartBox_InvertCurrent(&view_);  // no current object, no window: nothing happens
}

}  // namespace
