// Embedded objects: a WAV clip inserted from a file and played through its verb into a
// WAV-writing sink gives back its own samples; a foreign object draws its stored presentation,
// answers its verbs with the server-not-found message and keeps every stream byte for byte; the
// site cache stays within its size; a damaged site raises 618; unsharing on a three-member ring;
// a static picture object shown in the picture viewer; and the fitting and extent rules as
// tables.
#include "app/scrapbook/obj_site.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_storage.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/imaging/wmf_play.h"
#include "platform/le_bytes.h"
#include "platform/storage/tests/support/storage_helpers.h"
#include "platform/win/dc.h"
#include "platform/win/message_box.h"
#include "platform/win/shapes.h"
#include "platform/win/tests/support/canvas.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

using gvx::imaging::testing::Python;

// The class record of a class no one here serves: its class id counts up from `first`.
ObjBytes ClassRecord(const std::string& type, std::uint8_t first) {
  // Twelve leading bytes, then the class id at offset 12, then the type name with its length. The
  // length counts the closing zero, so "Drawing" is stored as 8, and it fills one byte only, which
  // limits the name to 254 characters. Of the last five zeros, the first ends the name.
  ObjBytes comp = {0x01, 0x00, 0xFE, 0xFF, 3, 10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 16; ++i) comp.push_back(static_cast<std::uint8_t>(first + i));
  comp.insert(comp.end(), {static_cast<std::uint8_t>(type.size() + 1), 0, 0, 0});
  comp.insert(comp.end(), type.begin(), type.end());
  comp.insert(comp.end(), {0, 0, 0, 0, 0});
  return comp;
}

// Draws the attachment on a screen-like canvas with the flags and the context's brightness.
void DrawOnCanvas(FamilyFile* file, std::uint32_t attachment, Canvas& canvas, const RECT& rect,
                  std::uint16_t flags, std::int32_t brightness = 0) {
  // The display, metafile and brightness fields are set after DrawCtx_Begin, so these values are
  // the ones in force when drawing starts. The context ends before its device is freed.
  G32Device* device = G32_AllocateDC(canvas.dc());
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
  ctx.is_display = 1;
  ctx.is_metafile = 0;
  ctx.brightness = brightness;
  Attch_Draw(file, attachment, &ctx, &rect, flags);
  DrawCtx_End(&ctx);
  G32_FreeDC(device);
}

// Runs the object, picture and drawing layers over a new family file. Message boxes do not appear:
// their texts collect in boxes_ and each is answered with answer_, which a test may change between
// calls.
class ObjSiteTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    String_Initialize();
    Draw_Init();
    Scrapbook_Start();
    Obj_Initialize();
    Pic_InitCache();
    file_ = Create("objects.gvx");
    // The answerer holds this fixture's address, so TearDown removes it before anything else.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  // The file closes while the object and picture layers are still up. The two media sinks are
  // cleared so that one test's choice does not reach the next.
  void TearDown() override {
    set_message_box_answerer(nullptr);
    if (file_ != nullptr) Obj_CloseFile(file_);
    Pic_Shutdown();
    Obj_Uninitialize();
    Draw_Term();
    Ini_PutString("Options", "MediaAudioSink", nullptr);
    Ini_PutString("Options", "MediaVideoSink", nullptr);
    ObjectFileTest::TearDown();
  }

  // The result of the read is not checked, so a failed read shows only in the bytes returned. The
  // storage is closed again before returning, which leaves the object free for the next caller.
  ObjBytes Stream(FileId id, const char16_t* name) {
    IStorage* storage = ObjStg_Open(file_, id);
    ObjBytes bytes;
    ObjFormat_ReadStream(storage, name, &bytes, 1u << 30);
    ObjStg_Close(file_, id, storage);
    return bytes;
  }
  // Returns nothing because ASSERT_TRUE needs a void function. A failure ends Put alone and the
  // calling test goes on.
  void Put(FileId id, const char16_t* name, const ObjBytes& bytes) {
    IStorage* storage = ObjStg_Open(file_, id);
    ASSERT_TRUE(ObjFormat_WriteStream(storage, name, bytes));
    ObjStg_Close(file_, id, storage);
  }
  // An attachment of type 1 showing an object of a class no one here serves (by default), whose
  // presentation is a red 4 x 4 DIB.
  std::uint32_t ForeignObject(FileId* out, const ObjBytes& comp = ClassRecord("Drawing", 0x40)) {
    const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
    Put(id, kObjCompObjStream, comp);
    // A 40-byte header and 48 bytes of pixels, 88 in all. A row of 4 pixels takes 12 bytes,
    // already a multiple of four, so there is no padding and the loop below can step through the
    // pixels in threes.
    ObjBytes dib(40 + 4 * 4 * 3, 0);
    Le_Put32(dib.data(), 0, 40);
    Le_Put32(dib.data(), 4, 4);
    Le_Put32(dib.data(), 8, 4);
    Le_Put16(dib.data(), 12, 1);
    Le_Put16(dib.data(), 14, 24);
    for (std::size_t at = 40; at < dib.size(); at += 3) dib[at + 2] = 0xFF;  // blue, green, red
    // The 8 marks the data as a DIB; the metafile presentation further down has 3 in the same
    // place.
    ObjBytes pres = {0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    pres.resize(pres.size() + 12, 0);
    // 0x09EC is 2540, given for the width and the height: one inch in hundredths of a millimetre,
    // the same as the attachment's size below.
    pres.insert(pres.end(), {0xEC, 0x09, 0, 0, 0xEC, 0x09, 0, 0});
    // The data's length is written into a single byte, so the DIB must stay below 256 bytes; it
    // has 88.
    pres.insert(pres.end(), {static_cast<std::uint8_t>(dib.size()), 0, 0, 0});
    pres.insert(pres.end(), dib.begin(), dib.end());
    Put(id, kObjPresStream, pres);
    const std::uint32_t a = Attch_New(file_, 0);
    Attch_SetObj(file_, a, ATTCH_OBJ, id);
    Attch_SetType(file_, a, ATTCH_TYPE, 1);
    Attch_SetObjType(file_, a, ATTCH_OBJ_TYPE, 9);
    Attch_SetLong(file_, a, ATTCH_WIDTH, 2540);
    Attch_SetLong(file_, a, ATTCH_HEIGHT, 2540);
    *out = id;
    return a;
  }

  std::vector<std::string> boxes_;
  int answer_ = IDOK;
};

// Writes 1600 samples at 8000 Hz, a fifth of a second. The values stay within -30000 and 30000, so
// they fit 16 bits, and they jump about (-30000, -22081, -14162 and so on), so lost or shifted
// samples would show in a comparison.
bool WriteClip(const std::string& path) {
  std::string ignored;
  return Python(
      "import sys, wave, struct\n"
      "w = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\nw.setsampwidth(2)\n"
      "w.setframerate(8000)\n"
      "w.writeframes(b''.join(struct.pack('<h', ((i * 7919) % 60001) - 30000) "
      "for i in range(1600)))\nw.close()\n",
      {path}, &ignored);
}

// Follows a clip all the way: the file becomes the object's native data, the verb plays that data
// into a WAV file, and the samples are compared with those of the source.
TEST_F(ObjSiteTest, AWavClipInsertedAsAnObjectPlaysItsOwnSamples) {
  const std::string clip = Path("voice.wav"), played = Path("played.wav");
  ASSERT_TRUE(WriteClip(clip));
  // The sinks are chosen before the verb runs; with "wav:" the sound goes to a file the test can
  // read back, so no sound device is needed.
  Ini_PutString("Options", "MediaAudioSink", ("wav:" + played).c_str());
  Ini_PutString("Options", "MediaVideoSink", "none");
  const std::uint32_t a = Obj_InsertObjectDialog(file_, 0, nullptr, clip.c_str());
  ASSERT_NE(a, 0u);
  // The message is only evaluated when the check fails, and then boxes_ has at least one entry, so
  // front() is valid.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Attch_GetType(file_, a, ATTCH_TYPE), 1);
  EXPECT_EQ(Attch_GetLong(file_, a, ATTCH_WIDTH), 2540u);
  const FileId id = Attch_GetObj(file_, a, ATTCH_OBJ);
  ObjCompObj comp;
  ASSERT_TRUE(ObjFormat_ReadCompObj(Stream(id, kObjCompObjStream), &comp));
  EXPECT_EQ(comp.user_type, "Media Clip");
  ObjBytes native;
  ASSERT_TRUE(ObjFormat_ReadNative(Stream(id, kObjNativeStream), &native));
  // The native data is the clip file itself, byte for byte, header included.
  EXPECT_EQ(native, gvx::imaging::testing::ReadBytes(clip));
  EXPECT_FALSE(Stream(id, u"\3THUMBNAIL.DB").empty());

  // The play verb (0) starts the clip; it ends by itself and the site is hidden again.
  Attch_DoVerb(file_, a, nullptr, nullptr, nullptr, 0, 0, 0);
  ObjSite* site = ObjSite_Find(file_, id);
  ASSERT_NE(site, nullptr);
  EXPECT_TRUE(site->open);
  // The clip lasts a fifth of a second; the limit keeps a clip that does not end from hanging the
  // test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (site->open && std::chrono::steady_clock::now() < give_up) {
    // Nothing else in this test drives the clip while it plays, so the loop polls it.
    MediaClip_PollAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Tells the two ways out of the loop apart: the site is still open if the time ran out.
  EXPECT_FALSE(site->open);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(std::filesystem::exists(played)) << played;
  std::string same;
  // Compares the decoded frames instead of the files, as two WAV headers may differ over the same
  // sound. Asking for a million frames reads all 1600.
  ASSERT_TRUE(
      Python("import sys, wave\n"
             "a = wave.open(sys.argv[1]); b = wave.open(sys.argv[2])\n"
             "print(a.readframes(10**6) == b.readframes(10**6))\n",
             {clip, played}, &same));
  EXPECT_EQ(same, "True\n");
}

TEST_F(ObjSiteTest, AClipThatCannotBeDecodedShowsAMessageAndChangesNothing) {
  const std::string clip = Path("noise.wav");
  // 2000 equal bytes without a WAV header. Insertion takes them as they are; the trouble appears
  // only when the play verb tries to decode them.
  gvx::imaging::testing::WriteBytes(clip, std::vector<unsigned char>(2000, 0x5A));
  const std::uint32_t a = Obj_InsertObjectDialog(file_, 0, nullptr, clip.c_str());
  ASSERT_NE(a, 0u);
  const FileId id = Attch_GetObj(file_, a, ATTCH_OBJ);
  const ObjBytes before = Stream(id, kObjNativeStream);
  Attch_DoVerb(file_, a, nullptr, nullptr, nullptr, 0, 0, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("cannot be played"), std::string::npos) << boxes_[0];
  // The site was created for the verb and is still in the cache, but it must not be left marked as
  // open.
  EXPECT_FALSE(ObjSite_Find(file_, id)->open);
  EXPECT_EQ(Stream(id, kObjNativeStream), before);
  // A file that is not there makes no object at all.
  boxes_.clear();
  // Unlike undecodable content, a missing file stops the insertion: 0 comes back with one message.
  // The list was emptied just before, so the count is for this call alone.
  EXPECT_EQ(Obj_InsertObjectDialog(file_, 0, nullptr, Path("gone.wav").c_str()), 0u);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(ObjSiteTest, AForeignObjectDrawsItsPresentationAndKeepsItsStreams) {
  FileId id = 0;
  const std::uint32_t a = ForeignObject(&id);
  // Taken before drawing and before the verb, so the later comparison covers both.
  const ObjBytes comp = Stream(id, kObjCompObjStream), pres = Stream(id, kObjPresStream);
  Canvas canvas{60, 60};
  DrawOnCanvas(file_, a, canvas, RECT{10, 10, 50, 50}, 0);
  // (30, 30) is the middle of the target rectangle, and (5, 5) lies outside it and must keep the
  // canvas's white.
  EXPECT_EQ(GetPixel(canvas.dc(), 30, 30), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 5, 5), RGB(255, 255, 255));

  EXPECT_EQ(Attch_DoVerb(file_, a, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("server application cannot be found"), std::string::npos) << boxes_[0];
  EXPECT_EQ(Stream(id, kObjCompObjStream), comp);
  EXPECT_EQ(Stream(id, kObjPresStream), pres);
  // Loading wrote no site record of its own into the object.
  IStorage* storage = ObjStg_Open(file_, id);
  IStream* stream = nullptr;
  // The open has to fail, which shows that neither drawing nor the verb stored a site record.
  EXPECT_TRUE(FAILED(
      storage->OpenStream(u"\3OBJSITE.DB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)));
  ObjStg_Close(file_, id, storage);
}

// Charts draw their placed pictures and backgrounds with the fade's brightness in the context
// (0 for an intensity of 100, 180 for an intensity of 0): an unfaded picture keeps its colours, a
// faded one pales towards white, keeping its hue, and never turns grey.
TEST_F(ObjSiteTest, AFadedPictureIsDrawnPalerAndAnUnfadedOneAsItIs) {
  // The pattern only supplies the size. With one colour throughout, the pixel at the centre is
  // known however the picture is scaled.
  gvx::imaging::Image solid = gvx::imaging::testing::Pattern(16, 16);
  for (std::uint32_t& p : solid.pixels) p = 0xFF285090u;  // (40, 80, 144)
  const std::string png = Path("solid.png");
  gvx::imaging::testing::WriteBytes(png, gvx::imaging::EncodePng(solid));
  const std::uint32_t picture = Pic_InsertFromFile(file_, png.c_str(), 0);
  ASSERT_NE(picture, 0u);
  const struct {
    int intensity;
    int least, most;  // of the red channel
  } cases[] = {{100, 36, 44}, {50, 115, 150}, {0, 225, 242}};
  for (const auto& c : cases) {
    Canvas canvas{40, 40};
    // Intensity 100 gives 200 - 2 * 100 = 0, 50 gives 200 - 2 * 55 = 90, and 0 gives 200 - 2 * 10
    // = 180.
    DrawOnCanvas(file_, picture, canvas, RECT{0, 0, 40, 40}, kDrawAdjustContrast,
                 200 - 2 * (c.intensity * 9 / 10 + 10));
    const COLORREF centre = GetPixel(canvas.dc(), 20, 20);
    EXPECT_GE(GetRValue(centre), c.least) << "intensity " << c.intensity;
    EXPECT_LE(GetRValue(centre), c.most) << "intensity " << c.intensity;
    // Blue starts well above red (144 against 40), so red overtaking it would mean the hue was
    // lost.
    EXPECT_GE(GetBValue(centre), GetRValue(centre)) << "intensity " << c.intensity << ": no longer blue";
  }
}

// The picture the viewer was handed, as the viewer saw it.
struct Viewed {
  int calls = 0;
  std::uint32_t width = 0, height = 0, centre = 0;
};
// The viewer hook captures nothing and reports through this variable, so a test has to reset it
// before use.
Viewed viewed;

TEST_F(ObjSiteTest, AStaticPictureObjectOpensInThePictureViewer) {
  // The class record of a static DIB: the system's class 00000316-0000-0000-C000-000000000046.
  ObjBytes comp = ClassRecord("Picture", 0);
  const std::uint8_t clsid[16] = {0x16, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  // Offset 12 is where ClassRecord puts its counting class id. The first groups are stored low
  // byte first, so 0x0316 appears as 16 03.
  std::copy(std::begin(clsid), std::end(clsid), comp.begin() + 12);
  FileId id = 0;
  const std::uint32_t a = ForeignObject(&id, comp);
  viewed = Viewed{};
  AttchPictureDialogs& dialogs = Attch_PictureDialogs();
  // The dialogs are shared by the whole program, so the old set is kept and put back right after
  // the verb, before an ASSERT could leave the test early.
  const AttchPictureDialogs saved = dialogs;
  // Copies what the test needs while the picture is at hand, so nothing refers to it once the
  // viewer has returned.
  dialogs.viewPicture = [](HWND, PicImage* picture) {
    ++viewed.calls;
    viewed.width = picture->width;
    viewed.height = picture->height;
    viewed.centre = picture->memory->at(picture->width / 2, picture->height / 2);
    return 1;
  };
  Attch_DoVerb(file_, a, nullptr, nullptr, nullptr, 0, 0, 0);
  dialogs = saved;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  ASSERT_EQ(viewed.calls, 1);
  // Its one-inch square fitted into a square of half the screen's width.
  HDC screen = GetDC(nullptr);
  // The expected side depends on the screen: 1920 pixels across would give 960. The object is
  // square, so the height is the same.
  const std::uint32_t side = static_cast<std::uint32_t>(GetDeviceCaps(screen, HORZRES) / 2);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(viewed.width, side);
  EXPECT_EQ(viewed.height, side);
  EXPECT_EQ(viewed.centre & 0xFFFFFFu, 0xFF0000u);  // red, as the presentation is
}

// A metafile of a 100 x 100 window whose left half is a red rectangle without outline.
ObjBytes RedLeftHalfMetafile() {
  // The header's nine words. The file size at index 3 is filled in at the end; 2 is the number of
  // objects (a brush and a pen) and 8 the words in the longest record, the pen's.
  std::vector<std::uint16_t> w = {1, 9, 0x0300, 0, 0, 2, 8, 0, 0};
  auto record = [&](std::uint16_t fn, std::initializer_list<std::uint16_t> params) {
    // A record's size counts its own three leading words: two for the size and one for the
    // function.
    const auto size = static_cast<std::uint32_t>(3 + params.size());
    w.push_back(static_cast<std::uint16_t>(size));
    w.push_back(static_cast<std::uint16_t>(size >> 16));
    w.push_back(fn);
    w.insert(w.end(), params);
  };
  record(0x020B, {0, 0});
  record(0x020C, {100, 100});
  record(0x02FC, {0, 0x00FF, 0x0000, 0});  // solid brush, red
  // Objects are numbered in the order they are created, so 0 selects the brush and the 1 further
  // down selects the pen.
  record(0x012D, {0});
  record(0x02FA, {5, 0, 0, 0, 0});  // null pen
  record(0x012D, {1});
  record(0x041B, {100, 50, 0, 0});  // bottom, right, top, left
  record(0x0000, {});
  // 52 words in all. Only the low half of the size is set, which is enough for so short a file.
  w[3] = static_cast<std::uint16_t>(w.size());
  ObjBytes bytes;
  // Each word goes out low byte first, giving 104 bytes.
  for (std::uint16_t v : w) bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  return bytes;
}

TEST(WmfTest, AMetafilePlaysOntoItsTargetAndDamagedOnesStop) {
  const ObjBytes good = RedLeftHalfMetafile();
  struct Case {
    const char* name;
    ObjBytes bytes;
    bool played;
    COLORREF left;
  };
  // Ten bytes are the 6 of the closing record and the last 4 of the rectangle's, so the rectangle
  // loses its top and left.
  ObjBytes truncated(good.begin(), good.end() - 10);
  ObjBytes oversized = good;
  // The header takes 18 bytes, so this is the low byte of the first record's size: it turns 5
  // words into 255, while the whole file has 52.
  oversized[18] = 0xFF;  // the first record claims more words than there are
  const Case cases[] = {
      {"whole", good, true, RGB(255, 0, 0)},
      {"cut inside its last shape", truncated, false, RGB(255, 255, 255)},
      {"a record past the end", oversized, false, RGB(255, 255, 255)},
      {"no header", ObjBytes(good.begin() + 18, good.end()), false, RGB(255, 255, 255)},
      {"empty", {}, false, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    Canvas canvas{40, 40};
    const RECT target = {0, 0, 40, 40};
    EXPECT_EQ(Wmf_Play(canvas.dc(), target, c.bytes.data(), c.bytes.size()), c.played) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc(), 10, 20), c.left) << c.name;
    // The shape spans 0 to 50 of a window 100 wide, so it covers 0 to 20 of the 40 pixels. x = 10
    // shows it, and x = 30 stays white in each case, damaged or whole.
    EXPECT_EQ(GetPixel(canvas.dc(), 30, 20), RGB(255, 255, 255)) << c.name;
  }
}

TEST_F(ObjSiteTest, AnObjectWrittenByAnotherProgramDrawsItsMetafileAndIsKeptAfterSaving) {
  // The object's streams as another program leaves them: an unknown class and a metafile
  // presentation, put together by gsf's compound-file writer.
  const std::string folder = Path("foreign");
  std::filesystem::create_directories(folder);
  const ObjBytes comp = ClassRecord("Sketch", 0x70);
  const ObjBytes wmf = RedLeftHalfMetafile();
  ObjBytes pres = {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
  pres.resize(pres.size() + 12, 0);
  pres.insert(pres.end(), {0xEC, 0x09, 0, 0, 0xEC, 0x09, 0, 0});
  // One byte holds the length here too; the metafile has 104 bytes.
  pres.insert(pres.end(), {static_cast<std::uint8_t>(wmf.size()), 0, 0, 0});
  pres.insert(pres.end(), wmf.begin(), wmf.end());
  // The leading control character is part of the stream's name, and the files are named alike so
  // that the storage gsf builds from them has streams called \1CompObj and \2OlePres000.
  const std::string c_name = folder + "/" + std::string(1, '\1') + "CompObj";
  const std::string p_name = folder + "/" + std::string(1, '\2') + "OlePres000";
  gvx::imaging::testing::WriteBytes(c_name, comp);
  gvx::imaging::testing::WriteBytes(p_name, pres);
  const std::string ole = Path("sketch.ole");
  std::string out;
  ASSERT_EQ(
      gvx::storage::testing::RunProgram({"/usr/bin/gsf", "createole", ole, c_name, p_name}, &out),
      0)
      << out;
  IStorage* written = nullptr;
  ASSERT_EQ(
      StgOpenStorage(ole.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &written),
      S_OK);
  const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
  IStorage* object = ObjStg_Open(file_, id);
  // Copies the whole storage into a new object of the family file. The attachment made below then
  // points at it, as it would at an object inserted here.
  ObjStg_CopyTo(written, object);
  ObjStg_Close(file_, id, object);
  written->Release();
  const std::uint32_t a = Attch_New(file_, 0);
  Attch_SetObj(file_, a, ATTCH_OBJ, id);
  Attch_SetType(file_, a, ATTCH_TYPE, 1);
  Attch_SetLong(file_, a, ATTCH_WIDTH, 2540);
  Attch_SetLong(file_, a, ATTCH_HEIGHT, 2540);

  Canvas canvas{60, 60};
  DrawOnCanvas(file_, a, canvas, RECT{10, 10, 50, 50}, 0);
  // The 40-pixel target runs from 10 to 50, so the metafile's red half covers 10 to 30: x = 20 is
  // red and x = 40 is not.
  EXPECT_EQ(GetPixel(canvas.dc(), 20, 30), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 40, 30), RGB(255, 255, 255));

  // Saved and read by an independent reader: the two streams as they were, and nothing else.
  const std::string path = Path("objects.gvx");
  Obj_CloseFile(file_);
  Reopen();
  std::string listing;
  // For each of the two streams the script prints its name without the control character, whether
  // its bytes equal the input file's, and the sorted names of all streams in the same storage. A
  // stream added while drawing or saving would show up in that list.
  ASSERT_TRUE(
      Python("import olefile, sys\n"
             "f = olefile.OleFileIO(sys.argv[1])\n"
             "for e in f.listdir():\n"
             "  if e[-1] in ('\\x01CompObj', '\\x02OlePres000'):\n"
             "    s = f.openstream(e).read()\n"
             "    print(e[-1][1:], s == open(sys.argv[2 if e[-1][0] == '\\x01' else 3], "
             "'rb').read(), len(f.listdir()) > 0 and sorted(x[-1] for x in f.listdir() "
             "if x[:-1] == e[:-1]))\n",
             {path, c_name, p_name}, &listing));
  EXPECT_EQ(listing,
            "CompObj True ['\\x01CompObj', '\\x02OlePres000']\n"
            "OlePres000 True ['\\x01CompObj', '\\x02OlePres000']\n");
}

TEST_F(ObjSiteTest, IdleSitesStayWithinTheCacheAndADamagedSiteRaises618) {
  // Ten objects against four places, so idle sites must be dropped along the way. The check below
  // allows one site more than the size.
  ObjSite_SetCacheSize(4);
  std::vector<std::pair<std::uint32_t, FileId>> objects(10);
  for (auto& [a, id] : objects) a = ForeignObject(&id);
  for (auto& [a, id] : objects) {
    ObjSite* site = ObjSite_Acquire(file_, id, a);
    ASSERT_NE(site, nullptr);
    // Each use is given back at once, so no more than one site is held at a time and the others
    // are idle.
    ObjSite_ReleaseUse(file_, id, site);
    EXPECT_LE(ObjSite_Count(), 5);
  }
  ObjSite* site = ObjSite_Acquire(file_, objects[0].second, objects[0].first);
  ASSERT_NE(site, nullptr);
  // Spoils the mark by which a valid site is recognised, so the verb must raise an error.
  // ErrorFrame catches it and returns its number.
  site->magic = 0;
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { ObjSite_DoVerb(site, 0, nullptr, 1, 0, nullptr, nullptr, 0); }),
            kErrObjSiteDamaged);
  ErrorClear();
  // The mark is restored before the site is given back, so the release works on a valid site.
  site->magic = kObjSiteMagic;
  ObjSite_ReleaseUse(file_, objects[0].second, site);
  // A site record of another size and a class record that does not parse load nothing.
  FileId bad = 0;
  const std::uint32_t b = ForeignObject(&bad);
  // Three bytes are too short for a class record. They are written before the object is first
  // acquired, so no site loaded from the good record can be in the cache.
  Put(bad, kObjCompObjStream, {1, 2, 3});
  EXPECT_EQ(ObjSite_Acquire(file_, bad, b), nullptr);
  // The cache size outlives the test, so it is raised again for those that follow.
  ObjSite_SetCacheSize(64);
}

// Writes a site record in the older form, reopens the file from a medium that refuses writes, and
// checks that the site and a direct load both give the newer form while the stored stream stays as
// it was.
TEST_F(ObjSiteTest, AnOlderSiteRecordOfAReadOnlyFileIsConvertedInMemoryOnly) {
  FileId id = 0;
  const std::uint32_t a = ForeignObject(&id);
  ObjBytes old(kObjSiteOldBytes, 0);
  Le_Put16(old.data(), kOsId, kObjRecordId);
  Le_Put16(old.data(), kOsSize, kObjSiteOldBytes);
  Le_Put32(old.data(), kOsExtentCx, 2540);
  Le_Put32(old.data(), kOsExtentCy, 2540);
  Le_Put16(old.data(), 16, 48);  // the older form's pixel height
  Put(id, u"\3OBJSITE.DB", old);
  const std::string path = Path("objects.gvx");
  Obj_CloseFile(file_);
  DB_Close(file_);
  // Declared in the test's own scope, so the file must be closed and the file system reset to null
  // before the test ends.
  ReadOnlyFileSystem medium(path);
  DB_SetFileSystem(&medium);
  int version = 0;
  file_ = DB_OpenPath(path.c_str(), &version);
  ASSERT_NE(file_, nullptr);
  ASSERT_TRUE(DB_IsReadOnly(file_));
  ObjSite* site = ObjSite_Acquire(file_, id, a);
  ASSERT_NE(site, nullptr);
  // The record now has the newer size, and the pixel height 48 has moved from offset 16 to its
  // place in the newer form.
  EXPECT_EQ(Le_Get16(site->record.data(), kOsSize), kObjSiteBytes);
  EXPECT_EQ(Le_Get32(site->record.data(), kOsPixelCy), 48u);
  ObjSite_ReleaseUse(file_, id, site);
  // Loads the record by itself, apart from the acquired site, to show that this path converts too.
  ObjSiteData loaded{};
  ObjSiteData_Load(file_, id, &loaded);
  EXPECT_EQ(Le_Get16(loaded.data(), kOsSize), kObjSiteBytes);
  EXPECT_EQ(Stream(id, u"\3OBJSITE.DB"), old);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  Obj_CloseFile(file_);
  DB_Close(file_);
  // Tells TearDown that the file is already closed.
  file_ = nullptr;
  DB_SetFileSystem(nullptr);
}

TEST_F(ObjSiteTest, UnsharingOnAThreeMemberRing) {
  const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
  MakeObject(file_, id, {"IMAGE.DB"});
  const std::uint32_t a = Attch_New(file_, 0);
  Attch_SetObj(file_, a, ATTCH_OBJ, id);
  Attch_SetType(file_, a, ATTCH_TYPE, 3);
  // A duplicate shares its source's object, and the attachments sharing one object form a ring;
  // two duplicates of the same source make three members.
  const std::uint32_t b = Attch_Duplicate(file_, a, 0);
  const std::uint32_t c = Attch_Duplicate(file_, a, 0);
  ASSERT_EQ(Ring(file_, a).size(), 3u);

  // Yes: the change applies to all three, nothing is unshared.
  answer_ = IDYES;
  Attch_Unshare(file_, a, nullptr, 1, 0, 1);
  EXPECT_EQ(Ring(file_, a).size(), 3u);
  // No: the asked one keeps the object alone, the other two share a copy.
  answer_ = IDNO;
  Attch_Unshare(file_, a, nullptr, 1, 0, 1);
  // One question for each of the two calls so far, the one answered Yes included.
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(Ring(file_, a), std::vector<std::uint32_t>{a});
  EXPECT_EQ(Attch_GetObj(file_, a, ATTCH_OBJ), id);
  // The asked attachment keeps the original object, so it is the two others whose object number
  // changes, and both to the same copy.
  const FileId copy = Attch_GetObj(file_, b, ATTCH_OBJ);
  EXPECT_NE(copy, id);
  EXPECT_EQ(Attch_GetObj(file_, c, ATTCH_OBJ), copy);
  EXPECT_EQ(Ring(file_, b).size(), 2u);
  EXPECT_EQ(Stream(copy, u"\3IMAGE.DB"), Stream(id, u"\3IMAGE.DB"));
  // Without a copy the unshared one is left with no object.
  Attch_Unshare(file_, c, nullptr, 0, 0, 0);
  // c leaves the ring with object 0, while b keeps the copy and is now alone with it.
  EXPECT_EQ(Attch_GetObj(file_, c, ATTCH_OBJ), 0u);
  EXPECT_EQ(Ring(file_, b), std::vector<std::uint32_t>{b});
  EXPECT_EQ(Attch_GetObj(file_, b, ATTCH_OBJ), copy);
}

TEST_F(ObjSiteTest, FittingAndExtentsFollowTheirRules) {
  struct Fit {
    std::uint16_t flags;
    RECT expected;
  };
  // 100 x 50 into (0, 0, 200, 200).
  const Fit fits[] = {{0, {0, 50, 200, 150}},
                      {kFitTop, {0, 0, 200, 100}},
                      {kFitNoEnlarge, {50, 75, 150, 125}},
                      {kFitNoEnlarge | kFitLeft | kFitTop, {0, 0, 100, 50}}};
  const RECT source = {0, 0, 200, 200};
  for (const Fit& f : fits) {
    RECT out;
    Rect_FitKeepAspect(&source, 100, 50, &out, f.flags);
    EXPECT_EQ(
        (std::vector<LONG>{out.left, out.top, out.right, out.bottom}),
        (std::vector<LONG>{f.expected.left, f.expected.top, f.expected.right, f.expected.bottom}))
        << f.flags;
  }
  struct Extent {
    std::uint16_t type;
    std::uint32_t width, height;
    std::int32_t expected_width, expected_height;
  };
  // Type 1 sizes are scaled by 2400 / 2540, so 5080 x 1270 becomes 4800 x 1200. A type 3
  // attachment with no size gets 2400 x 2400, and the type 2 size comes back unchanged.
  const Extent extents[] = {{1, 2540, 2540, 2400, 2400},
                            {1, 5080, 1270, 4800, 1200},
                            {3, 0, 0, 2400, 2400},
                            {2, 300, 200, 300, 200}};
  for (const Extent& e : extents) {
    const std::uint32_t a = Attch_New(file_, 0);
    Attch_SetType(file_, a, ATTCH_TYPE, e.type);
    Attch_SetLong(file_, a, ATTCH_WIDTH, e.width);
    Attch_SetLong(file_, a, ATTCH_HEIGHT, e.height);
    std::int32_t w, h;
    Attch_GetExtent(file_, a, &w, &h, true);
    EXPECT_EQ(w, e.expected_width) << e.type;
    EXPECT_EQ(h, e.expected_height) << e.type;
  }
  int verb = 0;
  // Command 141 stands for the negative verb -103, while 162 gives 2, counting the object's verbs
  // from 160. A command without a verb, such as 200, is refused.
  EXPECT_TRUE(Attch_VerbOfCommand(141, &verb));
  EXPECT_EQ(verb, -103);
  EXPECT_TRUE(Attch_VerbOfCommand(162, &verb));
  EXPECT_EQ(verb, 2);
  EXPECT_FALSE(Attch_VerbOfCommand(200, &verb));
}

}  // namespace
