// Drops from other programs, headless: the drop target's effects by format, point and key (copy
// with Ctrl, move without, none for what cannot be pasted or where nothing may drop), the
// "none" a source always hears after the drop, a damaged record answering E_FAIL; pictures and
// files dropped into an individual's scrapbook, and URI lists naming folders, devices, missing
// files and other machines changing nothing.
#include "app/scrapbook/dragdrop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/clipboard.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/tests/support/fake_drag.h"
#include "platform/win/window.h"
#include "wrapper/string_res.h"

namespace {

namespace img = gvx::imaging;

int g_accept = 1;
// -2 means Perform has not run. It differs from -1, which is what the paste table's search gives
// when nothing fits.
int g_dropped_row = -2;
// Only x decides where a drop may land: points from 500 on are refused, as in the case at 900.
int Accept(HWND, int x, int) { return g_accept != 0 && x < 500 ? 1 : 0; }
void Perform(HWND, ClipDataObject*, int, int, int row) { g_dropped_row = row; }

std::string Png(std::uint32_t w, std::uint32_t h) {
  const std::vector<unsigned char> bytes = img::EncodePng(img::testing::Pattern(w, h));
  return std::string(bytes.begin(), bytes.end());
}

TEST(DropTargetTest, EffectsFollowTheFormatThePointAndCtrl) {
  HWND window =
      CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(DropTarget_Register(window, Accept, Perform), S_OK);
  // The window is registered with the one shared record, so the calls below can go to that record
  // directly.
  EXPECT_EQ(drop_target_at(window), &DropTarget_Record());
  struct Case {
    const char* name;
    std::map<std::string, std::string> offer;
    DWORD keys;
    LONG x;
    // The effect expected from both DragEnter and DragOver, then the one expected after Drop.
    DWORD enter, drop_effect;
    HRESULT drop;
    int row;
  };
  const Case cases[] = {
      {"a picture without Ctrl",
       {{"image/png", Png(4, 4)}},
       0,
       10,
       DROPEFFECT_MOVE,
       DROPEFFECT_NONE,
       S_OK,
       kPasteRowDib},
      {"a picture with Ctrl",
       {{"image/png", Png(4, 4)}},
       MK_CONTROL,
       10,
       DROPEFFECT_COPY,
       DROPEFFECT_NONE,
       S_OK,
       kPasteRowDib},
      {"files",
       {{"text/uri-list", "file:///tmp/x.png\r\n"}},
       0,
       10,
       DROPEFFECT_MOVE,
       DROPEFFECT_NONE,
       S_OK,
       kPasteRowFiles},
      {"text only",
       {{"UTF8_STRING", "words"}},
       0,
       10,
       DROPEFFECT_NONE,
       DROPEFFECT_NONE,
       E_FAIL,
       -2},
      {"a point where nothing drops",
       {{"image/png", Png(4, 4)}},
       0,
       900,
       DROPEFFECT_NONE,
       DROPEFFECT_NONE,
       E_FAIL,
       -2},
  };
  for (const Case& c : cases) {
    g_dropped_row = -2;
    FakeDrag drag(c.offer);
    // 99 is none of the expected effects, so a call that forgot to write its result would be
    // noticed. It is set again before each call for the same reason.
    DWORD effect = 99;
    EXPECT_EQ(DropTarget_Record().DragEnter(&drag, c.keys, POINT{c.x, 5}, &effect), S_OK);
    EXPECT_EQ(effect, c.enter) << c.name;
    effect = 99;
    // DragOver is given no data, so its answer depends on what DragEnter kept about the offer.
    EXPECT_EQ(DropTarget_Record().DragOver(c.keys, POINT{c.x, 6}, &effect), S_OK);
    EXPECT_EQ(effect, c.enter) << c.name;
    effect = 99;
    // Even a drop that succeeds must report no effect. In OLE a source that hears "move" may
    // delete its original, and this keeps it from doing so.
    EXPECT_EQ(DropTarget_Record().Drop(&drag, c.keys, POINT{c.x, 6}, &effect), c.drop) << c.name;
    EXPECT_EQ(effect, c.drop_effect) << c.name;
    EXPECT_EQ(g_dropped_row, c.row) << c.name;
    // Ends the drag before its FakeDrag goes out of scope, so the next case starts with none under
    // way.
    DropTarget_Record().DragLeave();
  }
  // A drag that left drops nothing.
  FakeDrag drag({{"image/png", Png(4, 4)}});
  DWORD effect = 0;
  DropTarget_Record().DragEnter(&drag, 0, POINT{1, 1}, &effect);
  DropTarget_Record().DragLeave();
  // The same data and point would have been accepted before the leave, so the refusal comes from
  // the drag having ended.
  EXPECT_EQ(DropTarget_Record().Drop(&drag, 0, POINT{1, 1}, &effect), E_FAIL);
  // A damaged record answers E_FAIL and no effect instead of unwinding into the display.
  DropTarget_Record().magic = 0;
  // Answers a message box the failure may bring up, since nobody is there to press a button.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  effect = 99;
  EXPECT_EQ(DropTarget_Record().DragEnter(&drag, 0, POINT{1, 1}, &effect), E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  set_message_box_answerer(nullptr);
  DropTarget_Record().magic = kDropTargetMagic;
  // The count never goes below zero.
  EXPECT_EQ(DropTarget_Revoke(window), S_OK);
  EXPECT_EQ(DropTarget_Record().Release(), 0u);
  EXPECT_EQ(drop_target_at(window), nullptr);
  DestroyWindow(window);
}

TEST(DropTargetTest, OnlyThisMachinesFileUrisAreTaken) {
  // Lines may end in CRLF or a bare LF, and the comment line is skipped. An empty host and
  // localhost both count as this machine, and %20 becomes a space. A malformed escape such as %zz,
  // or one that decodes to a zero byte, drops its whole entry while the other entries are kept.
  EXPECT_EQ(Drop_ParseUriList("# a comment\r\nfile:///home/a%20b/c.png\r\n"
                              "file://localhost/srv/d.jpg\nfile://elsewhere/e.png\r\n"
                              "http://example.org/f.png\r\nfile:///bad%zz\r\nfile:///nul%00x\r\n"),
            (std::vector<std::string>{"/home/a b/c.png", "/srv/d.jpg"}));
}

class DropIntoScrapbookTest : public ObjectFileTest {
 protected:
  // The data layer and the strings come first, then the hooks, then the object and picture layers,
  // and the file is created last.
  void SetUp() override {
    ObjectFileTest::SetUp();
    StartDataLayer();
    String_Initialize();
    Scrapbook_Start();
    Obj_Initialize();
    Pic_InitCache();
    file_ = Create("drops.gvx");
    // Keeps each message's text, so a test can also show that nothing was said.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    // The file is closed while the picture and object layers are still running, and only then are
    // they shut down.
    if (file_ != nullptr) Obj_CloseFile(file_);
    Pic_Shutdown();
    Obj_Uninitialize();
    ObjectFileTest::TearDown();
  }
  std::vector<std::string> boxes_;
};

TEST_F(DropIntoScrapbookTest, PicturesAndFilesBecomeScrapbookItems) {
  const std::uint32_t ind = Ind_Create(file_);
  ASSERT_NE(ind, 0u);
  // A picture dragged from another program.
  FakeDrag picture({{"image/png", Png(30, 20)}});
  // Wraps the drag so that the paste code can read it as it reads the clipboard's data.
  DropDataObject object(&picture);
  std::vector<std::uint32_t> made =
      Clip_DropIntoScrapbook(file_, ind, &object, kPasteRowDib, nullptr);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(Attch_GetType(file_, made[0], ATTCH_TYPE), 7);
  EXPECT_EQ(Attch_GetLong(file_, made[0], ATTCH_WIDTH), 30u);
  // The new item must also be linked to the individual, in the first scrapbook slot.
  EXPECT_EQ(Ind_GetAttach(file_, ind, IND_ATTCHS, kAttachFirstScrapbook), made[0]);

  // Files: a picture file is taken; a folder, a device, a missing file and a picture on
  // another machine change nothing.
  const std::string png = Path("dropped.png");
  const std::string bytes = Png(12, 9);
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the drop reads them.
  std::ofstream(png, std::ios::binary) << bytes;
  mkdir(Path("folder").c_str(), 0700);
  // The last entry names the picture that does exist here, but on another host, so only the host
  // can be the reason for refusing it.
  const std::string list = "file://" + Path("folder") + "\r\nfile:///dev/null\r\nfile://" +
                           Path("missing.png") + "\r\nfile://elsewhere" + png + "\r\n";
  FakeDrag nothing({{"text/uri-list", list}});
  DropDataObject none(&nothing);
  // Read after the first drop, which used ids of its own, so that the comparison covers this drop
  // alone.
  const FileId counter = ObjStore_Counter(file_);
  EXPECT_TRUE(Clip_DropIntoScrapbook(file_, ind, &none, kPasteRowFiles, nullptr).empty());
  EXPECT_EQ(ObjStore_Counter(file_), counter);
  EXPECT_EQ(Ind_GetAttach(file_, ind, IND_ATTCHS, kAttachFirstScrapbook + 1), 0u);
  // Refused files are passed over without a message.
  EXPECT_TRUE(boxes_.empty());

  // The same bad entries come first and the good one last, so a refused entry must not end the
  // loop over the list.
  FakeDrag files({{"text/uri-list", list + "file://" + png + "\r\n"}});
  DropDataObject some(&files);
  made = Clip_DropIntoScrapbook(file_, ind, &some, kPasteRowFiles, nullptr);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(Attch_GetLong(file_, made[0], ATTCH_WIDTH), 12u);
  // The new item takes the second slot, after the picture from the first drop; the refused drop in
  // between left no gap.
  EXPECT_EQ(Ind_GetAttach(file_, ind, IND_ATTCHS, kAttachFirstScrapbook + 1), made[0]);
}

}  // namespace
