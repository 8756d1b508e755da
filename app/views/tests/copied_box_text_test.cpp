// A chart box copied as a picture shows the lines the screen showed: the trees lay their boxes
// out on the screen at 100 % and draw them at that size into the copied picture, so the picture
// must lay the text out with the same measures, or lines that no longer fit drop out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/records/ind_fields.h"
#include "app/views/boxes/box_format.h"
#include "app/views/tests/support/chart_box_fixture.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_copy.h"
#include "platform/win/metafile.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/g32.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

class CopiedBoxTextTest : public ChartItemsTest {
 protected:
  void SetUp() override {
    ChartItemsTest::SetUp();
    doc_.current_ind = john_;
    UseBareSettings();
    StoreItems({IND_NAME, IND_DATE_0, IND_DATE_1});
    Put(3, 2, 0x02 | 0x80);  // birth and death with their labels
    Put(3, 3, 0x01 | 0x80);
    View_LoadItems(&view_, 0);  // the settings' fonts, in 1/2400 inch
  }

  // The box measured as the trees measure it: on the screen at 100 %.
  BoxFormat MeasureOnScreen(std::int32_t width, std::vector<std::string>* texts) {
    view_.items.maxBoxWidth = width;
    Canvas canvas(64, 64);
    G32Device* device = G32_AllocateDC(canvas.dc());
    View_SetMapMode(device, 10000);
    Font_ResetObjects();
    DrawCtx context{};
    DrawCtx_Begin(&context, device, device, 1, nullptr, 0);
    BoxFormat f{};
    f.border_kind = kBorderPlain;
    ChartBox_Draw(&view_, &context, &f, john_, 0, mrg_, ChartBoxLook{});
    *texts = Texts(BoxText_GetWork());
    DrawCtx_End(&context);
    G32_FreeDC(device);
    return f;
  }

  // The same box drawn at its measured size into a picture as a copy records it (the recording
  // made again from fresh fonts, mapped for a document of `document` units a side); the texts
  // the picture writes, in order.
  std::vector<std::string> DrawnInPicture(BoxFormat f, std::int32_t document) {
    G32Device* meta = MetaFile32_Create(nullptr);
    Font_ResetObjects();
    G32_SetMapMode(meta, MM_ANISOTROPIC);
    G32_SetWindowOrgEx(meta, -kViewCopyBorder, -kViewCopyBorder, nullptr);
    G32_SetMetaFileSize(meta, document, document);
    DrawCtx context{};
    DrawCtx_Begin(&context, meta, meta, 1, nullptr, 0);
    ChartBox_DrawFramed(&view_, &context, &f, POINT{240, 240}, john_, 0, mrg_, ChartBoxLook{});
    DrawCtx_End(&context);
    HMETAFILE metafile = MetaFile32_Close(meta);
    std::vector<std::string> texts;
    for (const Recorded& call : recorded_calls(metafile, kRecExtTextOut)) {
      texts.push_back(recorded_text(call));
    }
    MetaFile_Delete(&metafile);
    Font_ResetObjects();
    return texts;
  }
};

TEST_F(CopiedBoxTextTest, ThePictureWritesEveryLineTheScreenLaidOut) {
  // Font heights whose lines the screen and a recording measured apart, dropping the death line
  // or shortening the dates; a large document records at a reduced scale.
  const struct {
    int font;
    std::int32_t document;
  } cases[] = {{150, 20000}, {172, 20000}, {238, 20000}, {293, 20000}, {359, 20000}, {414, 20000},
               {469, 20000}, {513, 20000}, {568, 20000}, {238, 90000}, {414, 200000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "font " << c.font << ", document " << c.document);
    UseFont(c.font);
    std::vector<std::string> screen;
    const BoxFormat f = MeasureOnScreen(6000, &screen);
    ASSERT_EQ(screen.size(), 3u);
    // The death line is the box's last: the one a shorter picture loses first.
    EXPECT_NE(screen.back().find("1990"), std::string::npos) << screen.back();
    EXPECT_EQ(DrawnInPicture(f, c.document), screen);
  }
}

}  // namespace
