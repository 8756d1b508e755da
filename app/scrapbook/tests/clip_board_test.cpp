// Pictures and objects through the clipboard, headless: a copied picture is offered as the
// private format and a packed DIB rendered only when asked, its BMP and PNG forms equal to the
// picture; the paste table's cases (this file's own object, another file's, another program's
// picture, an object without a picture, nothing usable); hostile data from another program (a
// BMP whose header lies, a PNG beyond the decoder's bounds) changing nothing; Paste Special
// driven through its dialog; and the clipboard around closing and privatizing a family file.
#include "app/scrapbook/clip_board.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/obj_storage.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/scrapbook/tests/support/picture_dialog_fixture.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/le_bytes.h"
#include "platform/win/clipboard.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

namespace img = gvx::imaging;

LRESULT main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The main window's part of the clipboard, as the program's frame has it.
  if (message == WM_RENDERFORMAT) {
    Ole_RenderClipboard(static_cast<UINT>(wparam));
    return 0;
  }
  if (message == WM_DESTROYCLIPBOARD) {
    Obj_ResetGlobals();
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

std::string Png(const img::Image& picture) {
  const std::vector<unsigned char> bytes = img::EncodePng(picture);
  return std::string(bytes.begin(), bytes.end());
}

class ClipBoardTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    PictureTest_StartLayers();
    clipboard_reset();
    WNDCLASS wc{};
    wc.lpfnWndProc = main_proc;
    wc.lpszClassName = "ClipBoardTestMain";
    RegisterClass(&wc);
    main_ = CreateWindowEx(0, "ClipBoardTestMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
    old_main_ = GlobalWnd();
    SetGlobalWnd(main_);
    file_ = Create("clips.gvx");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    headless_set_idle_handler(nullptr);
    headless_set_foreign_clipboard({});
    if (file_ != nullptr) Obj_CloseFile(file_);
    if (other_ != nullptr) Obj_CloseFile(other_);
    clipboard_reset();
    SetGlobalWnd(old_main_);
    DestroyWindow(main_);
    PictureTest_StopLayers();
    ObjectFileTest::TearDown();
  }

  // A picture of the pattern in the file's scrapbook (no owner needed here).
  std::uint32_t Picture(FamilyFile* f, std::uint32_t width, std::uint32_t height) {
    const std::string path = Path("pattern.png");
    const std::string png = Png(img::testing::Pattern(width, height));
    img::testing::WriteBytes(path, std::vector<unsigned char>(png.begin(), png.end()));
    return Pic_InsertFromFile(f, path.c_str(), 0);
  }
  // An embedded object (its streams are not needed to copy and paste it).
  std::uint32_t Object(FamilyFile* f) {
    const std::uint32_t a = Attch_New(f, 0);
    const FileId id = ObjStore_NextFileId(f, kFileIdForStorage);
    MakeObject(f, id, {"Ole"});
    Attch_SetObj(f, a, ATTCH_OBJ, id);
    Attch_SetType(f, a, ATTCH_TYPE, kAttchTypeObject);
    return a;
  }
  std::vector<UINT> Formats() {
    std::vector<UINT> formats;
    if (!OpenClipboard(main_)) return formats;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
      formats.push_back(f);
    CloseClipboard();
    return formats;
  }
  bool Said(unsigned id) {
    const std::string text = String_Load(id);
    for (const std::string& box : boxes_)
      if (box == text) return true;
    return false;
  }

  HWND main_ = nullptr;
  HWND old_main_ = nullptr;
  std::vector<std::string> boxes_;
  int answer_ = IDOK;
};

TEST_F(ClipBoardTest, ACopiedPictureIsOfferedAsThePrivateFormatAndADibRenderedWhenAsked) {
  const std::uint32_t picture = Picture(file_, 40, 30);
  ASSERT_EQ(Ole_PutObjectOnClipboard(file_, picture), 1);
  // The hidden copy shares the picture's ring and is the file's clipboard attachment.
  const std::uint32_t clip = Attch_ClipSlot(file_);
  ASSERT_NE(clip, 0u);
  EXPECT_EQ(Ring(file_, picture).size(), 2u);
  EXPECT_EQ(Attch_GetObj(file_, clip, ATTCH_OBJ), Attch_GetObj(file_, picture, ATTCH_OBJ));
  EXPECT_TRUE(Ole_OwnsClipboardObject(file_));
  EXPECT_EQ(Formats(), (std::vector<UINT>{Ole_PrivateFormat(), CF_DIB}));

  // Other programs see both picture forms, decoded equal to the picture.
  const std::vector<std::string> types = clipboard_types_for_display();
  EXPECT_NE(std::find(types.begin(), types.end(), "image/png"), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), String_Load(kStrPrivateFormat)), types.end());
  PicImage stored;
  Pic_Create(&stored, file_, Attch_GetObj(file_, picture, ATTCH_OBJ));
  ASSERT_TRUE(stored.memory);
  const img::Image expected = *stored.memory;
  Pic_Unload(&stored);
  for (const char* type : {"image/bmp", "image/png"}) {
    std::string bytes;
    ASSERT_TRUE(clipboard_data_for_display(type, &bytes)) << type;
    img::Image decoded;
    ASSERT_EQ(
        img::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), decoded),
        img::Status::kOk)
        << type;
    EXPECT_EQ(decoded.width, 40u);
    EXPECT_EQ(decoded.height, 30u);
    EXPECT_EQ(img::testing::MaxDifference(decoded.pixels, expected.pixels), 0) << type;
  }
}

TEST_F(ClipBoardTest, ACopiedObjectIsOfferedOnlyAsThePrivateFormat) {
  ASSERT_EQ(Ole_PutObjectOnClipboard(file_, Object(file_)), 1);
  EXPECT_EQ(Formats(), (std::vector<UINT>{Ole_PrivateFormat()}));
  std::string name;
  ASSERT_EQ(Ole_GetPasteName(&name), 1);
  EXPECT_EQ(name, Ole_PasteTable()[kPasteRowPrivate].display_name);
}

// The five rows of the paste table as the user meets them.
TEST_F(ClipBoardTest, PasteTakesTheBestRowTheClipboardOffers) {
  other_ = Create("other.gvx");
  struct Case {
    const char* name;
    std::function<std::uint32_t()> prepare;  // the attachment copied, or 0
    FamilyFile* into;
    int expected_row;
    std::uint16_t expected_type;  // 0: nothing is pasted
    bool same_ring;
    unsigned warning;
  };
  const std::string png = Png(img::testing::Pattern(24, 12));
  const Case cases[] = {
      {"own object in the same file", [&] { return Picture(file_, 20, 10); }, file_,
       kPasteRowPrivate, 3, true, 0},
      {"own object in another file", [&] { return Picture(file_, 20, 10); }, other_,
       kPasteRowPrivate, 7, false, 0},
      {"another program's picture",
       [&] {
         headless_set_foreign_clipboard({{"image/png", png}});
         return 0u;
       },
       file_, kPasteRowDib, 7, false, 0},
      {"an object without a picture",
       [&] {
         headless_set_foreign_clipboard({{String_Load(kStrPrivateFormat), ""}});
         return 0u;
       },
       file_, kPasteRowPrivate, 0, false, kStrClipUnavailable},
      {"an object of this file copied into another", [&] { return Object(file_); }, other_,
       kPasteRowPrivate, 0, false, kStrClipUnavailable},
      {"nothing usable",
       [&] {
         headless_set_foreign_clipboard({{"UTF8_STRING", "just text"}});
         return 0u;
       },
       file_, -1, 0, false, kStrClipNothing},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    const std::uint32_t copied = c.prepare();
    if (copied != 0) {
      ASSERT_EQ(Ole_PutObjectOnClipboard(file_, copied), 1) << c.name;
    }
    EXPECT_EQ(Ole_FindPasteEntry(Ole_GetClipboard().get()), c.expected_row) << c.name;
    const FileId counter = ObjStore_Counter(c.into);
    const std::uint32_t pasted = Ole_Paste(c.into, 0);
    if (c.expected_type == 0) {
      EXPECT_EQ(pasted, 0u) << c.name;
      EXPECT_TRUE(Said(c.warning)) << c.name;
      continue;
    }
    ASSERT_NE(pasted, 0u) << c.name;
    EXPECT_TRUE(boxes_.empty()) << c.name << ": " << boxes_.front();
    EXPECT_EQ(Attch_GetType(c.into, pasted, ATTCH_TYPE), c.expected_type) << c.name;
    if (c.same_ring) {
      // The same object again: no new one is made.
      EXPECT_EQ(Attch_GetObj(c.into, pasted, ATTCH_OBJ), Attch_GetObj(file_, copied, ATTCH_OBJ));
      EXPECT_EQ(ObjStore_Counter(c.into), counter) << c.name;
      EXPECT_EQ(Ring(file_, copied).size(), 3u) << c.name;
    } else {
      EXPECT_NE(ObjStore_Counter(c.into), counter) << c.name;
      const std::uint32_t width = copied != 0 ? 20 : 24;
      EXPECT_EQ(Attch_GetLong(c.into, pasted, ATTCH_WIDTH), width) << c.name;
      PicImage stored;
      Pic_Create(&stored, c.into, Attch_GetObj(c.into, pasted, ATTCH_OBJ));
      EXPECT_EQ(stored.width, static_cast<int>(width)) << c.name;
      Pic_Unload(&stored);
    }
  }
}

// Data of any form from another program: refused with a message, nothing made.
TEST_F(ClipBoardTest, HostilePicturesFromAnotherProgramChangeNothing) {
  // A BMP whose pixel offset points past its end, and one that claims a 30,000 x 30,000 DIB in
  // a few bytes; a PNG whose header claims 40,000 pixels a side (beyond the decoder's bounds).
  std::string lying(14 + 40 + 16, '\0');
  auto* p = reinterpret_cast<unsigned char*>(lying.data());
  p[0] = 'B';
  p[1] = 'M';
  Le_Put32(p, 10, 100000);
  Le_Put32(p, 14, 40);
  Le_Put32(p, 18, 4);
  Le_Put32(p, 22, 4);
  Le_Put16(p, 26, 1);
  Le_Put16(p, 28, 24);
  std::string huge = lying;
  p = reinterpret_cast<unsigned char*>(huge.data());
  Le_Put32(p, 10, 14 + 40);
  Le_Put32(p, 18, 30000);
  Le_Put32(p, 22, 30000);
  std::string wide = Png(img::testing::Pattern(8, 8));
  p = reinterpret_cast<unsigned char*>(wide.data());
  Le_Put32(p, 16, 0);
  p[16] = 0;
  p[17] = 0;
  p[18] = 0x9C;  // 40,000, big-endian
  p[19] = 0x40;
  const struct {
    const char* name;
    std::string type, bytes;
    unsigned warning;
  } cases[] = {
      {"BMP offset past its end", "image/bmp", lying, kStrClipUnavailable},
      {"BMP larger than its bytes", "image/bmp", huge, 0},
      {"PNG beyond the bounds", "image/png", wide, 0},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    headless_set_foreign_clipboard({{c.type, c.bytes}});
    const FileId counter = ObjStore_Counter(file_);
    EXPECT_EQ(Ole_Paste(file_, 0), 0u) << c.name;
    if (c.warning == kStrClipUnavailable) {
      EXPECT_TRUE(Said(c.warning)) << c.name;
    }
    EXPECT_EQ(ObjStore_Counter(file_), counter) << c.name;
  }
}

TEST_F(ClipBoardTest, PasteSpecialPastesTheRowTheUserChooses) {
  const std::uint32_t picture = Picture(file_, 16, 16);
  ASSERT_EQ(Ole_PutObjectOnClipboard(file_, picture), 1);
  std::vector<std::string> listed;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == main_ || !listed.empty()) return;
    HWND list = GetDlgItem(dialog, 1000);
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[128] = "";
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
    }
    // The DIB row: a new picture, not the shared object.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  const std::uint32_t pasted = Ole_PasteSpecial(file_, 0, main_);
  EXPECT_EQ(listed, (std::vector<std::string>{Ole_PasteTable()[kPasteRowPrivate].display_name,
                                              Ole_PasteTable()[kPasteRowDib].display_name}));
  ASSERT_NE(pasted, 0u);
  EXPECT_NE(Attch_GetObj(file_, pasted, ATTCH_OBJ), Attch_GetObj(file_, picture, ATTCH_OBJ));
  EXPECT_EQ(Attch_GetLong(file_, pasted, ATTCH_WIDTH), 16u);
}

TEST_F(ClipBoardTest, TheClipboardFollowsItsFamilyFile) {
  const std::uint32_t picture = Picture(file_, 8, 8);
  ASSERT_EQ(Ole_PutObjectOnClipboard(file_, picture), 1);
  // Asked before the file closes: Cancel keeps it open, OK agrees to lose the clipboard.
  answer_ = IDCANCEL;
  EXPECT_EQ(Obj_PrepareFileClose(file_, false, true), 0);
  EXPECT_TRUE(Said(kStrClipObjectLost));
  answer_ = IDOK;
  EXPECT_EQ(Ole_ConfirmClipboardLoss(file_, false, true), 1);
  // Kept across Save As: released with the private format announced again, then offered anew.
  EXPECT_EQ(Ole_ConfirmClipboardLoss(file_, true, false), 1);
  EXPECT_FALSE(Ole_OwnsClipboardObject(file_));
  EXPECT_EQ(Formats(), (std::vector<UINT>{Ole_PrivateFormat()}));
  Obj_FlushClipboard(file_);
  EXPECT_TRUE(Ole_OwnsClipboardObject(file_));
  EXPECT_EQ(Formats(), (std::vector<UINT>{Ole_PrivateFormat(), CF_DIB}));
  // Another program takes the clipboard: the source goes.
  headless_set_foreign_clipboard({{"UTF8_STRING", "x"}});
  EXPECT_EQ(Ole_ClipboardSourceFile(), nullptr);
  ASSERT_EQ(Ole_PutObjectOnClipboard(file_, picture), 1);
  // Closing the file empties the clipboard.
  Obj_CloseFile(file_);
  EXPECT_TRUE(Formats().empty());
  EXPECT_EQ(Ole_ClipboardSourceFile(), nullptr);
}

}  // namespace
