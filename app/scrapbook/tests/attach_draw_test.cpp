// Fitting keeping the aspect ratio as a table, and pictures put in from files: their
// attachment, sizes and record, and a file that is no picture changing nothing.
#include "app/scrapbook/attach_draw.h"

#include <gtest/gtest.h>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/obj_storage.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

// The picture is scaled until one side fills the box, and the flags place it along the other. A
// 200 x 100 picture becomes 100 x 50, leaving 50 rows; centred, half go above it, so its top is 20
// + 25 = 45. With kFitNoEnlarge a 10 x 20 picture keeps its size, leaving 90 and 80, so it starts
// at 10 + 45 = 55 and 20 + 40 = 60.
TEST(FitTest, KeepsTheAspectAndAligns) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::uint16_t flags;
    RECT expected;
  };
  // Into a 100 x 100 box at (10, 20).
  const Case cases[] = {
      {"wide, centred", 200, 100, 0, {10, 45, 110, 95}},
      {"tall, centred", 50, 100, 0, {35, 20, 85, 120}},
      {"tall, left", 50, 100, kFitLeft, {10, 20, 60, 120}},
      {"tall, right", 50, 100, kFitRight, {60, 20, 110, 120}},
      {"wide, top", 200, 100, kFitTop, {10, 20, 110, 70}},
      {"wide, bottom", 200, 100, kFitBottom, {10, 70, 110, 120}},
      {"small grows", 10, 10, 0, {10, 20, 110, 120}},
      {"small kept", 10, 20, kFitNoEnlarge, {55, 60, 65, 80}},
      {"small kept, top left", 10, 20, kFitNoEnlarge | kFitLeft | kFitTop, {10, 20, 20, 40}},
  };
  const RECT box = {10, 20, 110, 120};
  for (const Case& c : cases) {
    RECT out;
    Rect_FitKeepAspect(&box, c.width, c.height, &out, c.flags);
    EXPECT_EQ(out.left, c.expected.left) << c.name;
    EXPECT_EQ(out.top, c.expected.top) << c.name;
    EXPECT_EQ(out.right, c.expected.right) << c.name;
    EXPECT_EQ(out.bottom, c.expected.bottom) << c.name;
  }
}

class InsertTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    // The hooks are wired before the caches come up and before a file exists that could call
    // through them.
    Scrapbook_Start();
    ObjStg_InitCache();
    Pic_InitCache();
    file_ = Create("insert.gvx");
  }
  void TearDown() override {
    // The file's storages go first, then the picture cache, then the storage cache, the reverse of
    // the set-up.
    ObjStg_CloseFile(file_);
    Pic_Shutdown();
    ObjStg_FreeCache();
    ObjectFileTest::TearDown();
  }
};

TEST_F(InsertTest, APictureFileBecomesAnAttachmentWithItsRecord) {
  const std::string path = Path("photo.png");
  // The rest of the test needs this file, so a failed conversion stops it here.
  ASSERT_TRUE(gvx::imaging::testing::Convert({"-size", "120x80", "gradient:red-blue", path}));
  const std::uint32_t attachment = Pic_InsertFromFile(file_, path.c_str(), 5);
  ASSERT_NE(attachment, 0u);
  EXPECT_EQ(Attch_GetType(file_, attachment, ATTCH_TYPE), 3);
  EXPECT_EQ(Attch_GetLong(file_, attachment, ATTCH_WIDTH), 120u);
  EXPECT_EQ(Attch_GetLong(file_, attachment, ATTCH_HEIGHT), 80u);
  AttchData record{};
  Attch_ReadData(file_, attachment, &record);
  // The 5 passed to the insertion comes back from the record as its compression.
  EXPECT_EQ(Le_Get16(record.data(), kAdCompression), 5);
  std::string name;
  // The name is stored in 16-bit units ended by a zero one. Narrowing each unit to a char is
  // enough for an ASCII path.
  for (std::size_t at = kAdFileName; Le_Get16(record.data(), at) != 0; at += 2)
    name += static_cast<char>(Le_Get16(record.data(), at));
  EXPECT_EQ(name, path);
  PicImage thumb;
  Pic_CreateThumb(&thumb, file_, Attch_GetObj(file_, attachment, ATTCH_OBJ));
  // The thumbnail is 96 wide, a scale of 96 / 120 = 0.8, so the height is 80 x 0.8 = 64.
  EXPECT_EQ(thumb.width, 96);
  EXPECT_EQ(thumb.height, 64);
  std::int32_t w, h;
  Attch_GetExtent(file_, attachment, &w, &h, false);
  EXPECT_EQ(w, 120);
}

TEST_F(InsertTest, AFileThatIsNoPictureChangesNothing) {
  const std::string path = Path("notes.txt");
  gvx::imaging::testing::WriteBytes(
      path, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  // Taken before the attempt, so an object id used up by the failed insertion would show as a
  // changed counter.
  const FileId counter = ObjStore_Counter(file_);
  ErrorFrame frame;
  // The insertion fails by raising an error; Run catches it and returns its code. The error is
  // then cleared so that it does not outlast this test.
  EXPECT_EQ(frame.Run([&] { Pic_InsertFromFile(file_, path.c_str(), 3); }), kErrPicUndecodable);
  ErrorClear();
  EXPECT_EQ(ObjStore_Counter(file_), counter);
}

}  // namespace
