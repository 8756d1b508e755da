// The menus built for the selected attachment, over the program's own main menu: the Edit and
// Picture/Object popups for no selection, a picture, an embedded object with verbs and a
// read-only family file, as a table; the context menu of a tree view with a placed picture and
// without one; the scrapbook's marker item that the popup handling removes; and the individuals
// transfer file that enables Paste Individuals.
#include "app/scrapbook/menus_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/scrapbook/tests/support/picture_dialog_fixture.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/views/window/view_state.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/clipboard.h"
#include "platform/win/folders.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

namespace img = gvx::imaging;

// One row of a menu as the tests compare it. A separator has id 0 and a popup 0xFFFF, so a plain
// list of ids still shows the whole layout.
struct Item {
  UINT id;
  std::string text;
  bool grayed;
  bool operator==(const Item&) const = default;
};

// Reads by position, because separators and popups cannot be looked up by a command id of their
// own. Text beyond 255 characters is cut off.
std::vector<Item> Items(HMENU menu) {
  std::vector<Item> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[256] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    const UINT id = GetSubMenu(menu, i) != nullptr ? 0xFFFF : GetMenuItemID(menu, i);
    // The separator's id is forced to 0 here, so the expected lists do not depend on what
    // GetMenuItemID gives for one.
    items.push_back({(state & MF_SEPARATOR) != 0 ? 0u : id, text, (state & MF_GRAYED) != 0});
  }
  return items;
}

std::vector<UINT> Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (const Item& item : Items(menu)) ids.push_back(item.id);
  return ids;
}

// Returns a pointer into the given vector, so it must not outlive that vector. The first match
// wins, which matters for 0 and 0xFFFF, as several rows can share them. Null means the id is not
// in the menu.
const Item* Find(const std::vector<Item>& items, UINT id) {
  for (const Item& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

// Finds a popup by its number instead of its position, and looks only at direct children. A nested
// popup therefore takes two calls: Edit within the main menu first, then Copy within Edit.
HMENU Popup(HMENU main, int number) {
  for (int i = 0; i < GetMenuItemCount(main); ++i) {
    HMENU sub = GetSubMenu(main, i);
    if (sub != nullptr && Ole_PopupNumber(sub) == number) return sub;
  }
  return nullptr;
}

// A mono 8 kHz clip of a few samples, enough to make a media clip object.
void WriteWav(const std::string& path) {
  // Numbers are written in the host's byte order, which matches the file format on a little-endian
  // machine.
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t samples = 800;
  out.write("RIFF", 4);
  // The size after the first eight bytes: 4 for WAVE, 24 for the format chunk and 8 for the data
  // header make 36, plus 800 samples of 2 bytes, so 1636.
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  // The cast wraps the ramp at 65536: sample 675 is 65475, sample 676 is 65572 and is stored as
  // 36.
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>(i * 97));
}

class MenusObjectTest : public ObjectFileTest {
 protected:
  // The base fixture comes first, since Create and Path belong to it. The answerer replies OK to
  // each message box, so no test waits for a user.
  void SetUp() override {
    ObjectFileTest::SetUp();
    PictureTest_StartLayers();
    clipboard_reset();
    file_ = Create("menus.gvx");
    set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
  }
  // Undoes SetUp backwards: the menu and the file go while the layers still run. A test that
  // closes the file itself must set file_ to null, or it would be closed twice.
  void TearDown() override {
    set_message_box_answerer(nullptr);
    if (main_ != nullptr) DestroyMenu(main_);
    if (file_ != nullptr) Obj_CloseFile(file_);
    clipboard_reset();
    PictureTest_StopLayers();
    ObjectFileTest::TearDown();
  }
  // Gives a freshly loaded menu, since building changes the popups in place. The previous menu is
  // destroyed with its popups, so handles taken from an earlier call are dead after the next one.
  HMENU Main() {
    if (main_ != nullptr) DestroyMenu(main_);
    main_ = LoadMenu(GetModuleHandle(nullptr), "GVXMenuMain");
    return main_;
  }
  // Each call writes the same 8 x 8 picture to the same path and makes a new attachment from it.
  // The type is set after the insertion, so it replaces whatever the insertion stored.
  std::uint32_t Picture(std::uint16_t type) {
    const std::string path = Path("p.png");
    const std::vector<unsigned char> png = img::EncodePng(img::testing::Pattern(8, 8));
    img::testing::WriteBytes(path, png);
    const std::uint32_t a = Pic_InsertFromFile(file_, path.c_str(), 0);
    Attch_SetType(file_, a, ATTCH_TYPE, type);
    return a;
  }
  std::string Text(unsigned id, const std::string& arg) {
    return osprintf_string(String_Load(id), arg);
  }

  // Owned by the fixture; freed by the next Main() or by TearDown.
  HMENU main_ = nullptr;
};

TEST_F(MenusObjectTest, TheEditPopupNamesWhatItActsOn) {
  const std::uint32_t picture = Picture(7);
  const std::string noun = String_Load(1708);
  // The 3 is the view kind that is also passed to Ole_BuildObjectMenu below. With nothing
  // selected, the Copy item names the view instead of a picture.
  const std::string tree = String_Load(1248 + 3);
  struct Case {
    const char* name;
    std::uint32_t attachment;
    bool on_clipboard;
    bool read_only;
    std::string copy_text;
    bool copy_grayed, paste_grayed;
  };
  // The read-only case has to stay last, because it leaves file_ null and a case after it would
  // have no file to work on.
  const Case cases[] = {
      {"no selection", 0, false, false, Text(1703, tree), true, true},
      {"a picture, another on the clipboard", picture, true, false, Text(1703, noun), false, false},
      {"a picture in a read-only file", picture, false, true, Text(1703, noun), true, true},
  };
  for (const Case& c : cases) {
    // Without this, the object copied by one case would still enable Paste in the next.
    clipboard_reset();
    if (c.on_clipboard) {
      ASSERT_EQ(Ole_PutObjectOnClipboard(file_, picture), 1);
    }
    // Lives for one pass of the loop, so the file system must be reset to null before the pass
    // ends and the medium is destroyed.
    std::unique_ptr<ReadOnlyFileSystem> medium;
    if (c.read_only) {
      // The same file opened again from a medium that refuses writes.
      const std::string path = DB_GetPath(file_);
      // The path is taken before this, while the file is still open. The object layer closes
      // before the store beneath it, and the medium is installed before the file is opened again.
      Obj_CloseFile(file_);
      DB_Close(file_);
      medium = std::make_unique<ReadOnlyFileSystem>(path);
      DB_SetFileSystem(medium.get());
      file_ = DB_OpenPath(path.c_str(), nullptr);
      ASSERT_TRUE(DB_IsReadOnly(file_));
    }
    HMENU edit = Popup(Main(), kObjPopupEdit);
    ASSERT_NE(edit, nullptr);
    Ole_BuildObjectMenu(3, file_, c.attachment, true, edit);
    // Copy is the popup at position 3 of Edit. It is read after the build, because the build
    // writes the texts and states checked here.
    HMENU copy = GetSubMenu(edit, 3);
    const std::vector<Item> copy_items = Items(copy);
    const std::vector<Item> items = Items(edit);
    ASSERT_NE(Find(copy_items, 122), nullptr) << c.name;
    EXPECT_EQ(Find(copy_items, 122)->text, c.copy_text) << c.name;
    EXPECT_EQ(Find(copy_items, 122)->grayed, c.copy_grayed) << c.name;
    // Items 121 and 650 in the Edit popup itself are greyed together with 122 in its Copy popup.
    EXPECT_EQ(Find(items, 121)->grayed, c.copy_grayed) << c.name;
    EXPECT_EQ(Find(items, 650)->grayed, c.copy_grayed) << c.name;
    EXPECT_EQ(Find(items, 123)->grayed, c.paste_grayed) << c.name;
    if (!c.paste_grayed) {
      // Paste names the format it would take, here the private one that Ole_PutObjectOnClipboard
      // leaves for the program itself.
      EXPECT_EQ(Find(items, 123)->text, Text(1704, Ole_PasteTable()[kPasteRowPrivate].display_name))
          << c.name;
    }
    if (c.read_only) {
      Obj_CloseFile(file_);
      DB_Close(file_);
      file_ = nullptr;
      DB_SetFileSystem(nullptr);
    }
  }
}

TEST_F(MenusObjectTest, ThePictureObjectPopupListsTheItemsOfTheAttachmentsType) {
  const std::string wav = Path("clip.wav");
  WriteWav(wav);
  const std::uint32_t object = Obj_InsertObjectDialog(file_, 0, nullptr, wav.c_str());
  ASSERT_NE(object, 0u);
  struct Case {
    const char* name;
    std::uint32_t attachment;
    int kind;
    std::vector<UINT> added;  // after the popup's own items
  };
  // The rows differ in one respect at a time: type 3 has 144 and type 7 does not, view kind 11
  // drops 277 and 278, and the clip lists 160 and 161 for its verbs where a picture has its own
  // items.
  const Case cases[] = {
      {"no selection", 0, 3, {0, 140, 277, 278}},
      {"a picture from a file", Picture(3), 3, {0, 140, 277, 278, 142, 144, 0, 143}},
      {"a pasted picture", Picture(7), 3, {0, 140, 277, 278, 142, 0, 143}},
      {"a picture in the scrapbook", Picture(7), 11, {0, 140, 142, 0, 143}},
      {"a media clip with its verbs", object, 3, {0, 140, 277, 278, 160, 161}},
  };
  for (const Case& c : cases) {
    HMENU picture = Popup(Main(), kObjPopupPicture);
    ASSERT_NE(picture, nullptr);
    // What the resource holds, Play Scrapbook (215) among it, which the scrapbook's items name
    // too: it stays once, where the resource puts it.
    std::vector<UINT> expected = Ids(picture);
    // Read from a newly loaded menu in each case, so these are the resource's items with nothing
    // built onto them yet.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), 215u), 1) << c.name;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    Ole_BuildObjectMenu(c.kind, file_, c.attachment, true, picture);
    EXPECT_EQ(Ids(picture), expected) << c.name;
    // Building again gives the same menu: nothing piles up.
    Ole_BuildObjectMenu(c.kind, file_, c.attachment, true, picture);
    EXPECT_EQ(Ids(picture), expected) << c.name << " (again)";
  }
  HMENU picture = Popup(Main(), kObjPopupPicture);
  Ole_BuildObjectMenu(3, file_, object, true, picture);
  const std::vector<Item> items = Items(picture);
  EXPECT_EQ(Find(items, 160)->text, "&Play Media Clip");
  EXPECT_EQ(Find(items, 161)->text, "&Edit Media Clip");
  // Disabled: everything grey.
  Ole_BuildObjectMenu(3, file_, object, false, picture);
  // Separators have id 0 and are let through, as they carry no state worth checking.
  for (const Item& item : Items(picture)) EXPECT_TRUE(item.grayed || item.id == 0) << item.text;
}

TEST_F(MenusObjectTest, TheContextMenuOfATreeViewWithAndWithoutAPlacedPicture) {
  const std::uint32_t picture = Picture(7);
  auto view = std::make_unique<ViewState>();
  view->kind = 3;
  // No placed picture is selected; the second half of the test sets 0 together with the
  // attachment.
  view->currentItem = -1;
  view->cmdFlags[2] = 0x04000000 | 0x20000000;  // items to include, generations
  view->cmdFlags[3] = 0x04 | 0x40;              // background, tree background picture
  HMENU main = Main();
  HMENU menu = Ole_BuildContextMenu(view.get(), file_, 0, main, false);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Ids(menu),
            (std::vector<UINT>{106, 0xFFFF, 0, 0xFFFF, 675, 0, 290, 293, 0, 312, 0, 276}));
  const std::vector<Item> items = Items(menu);
  EXPECT_EQ(items[0].text, String_Load(352 + 3));
  EXPECT_EQ(items[1].text, String_Load(416 + 3));
  EXPECT_EQ(items[3].text, "Copy");
  // The context menu shares popups with the main menu, and destroying a menu destroys its popups
  // too. It is therefore given back together with main instead of going to DestroyMenu.
  Ole_FreeContextMenu(menu, main);
  // The borrowed popups are still the main menu's.
  EXPECT_NE(Popup(Popup(main, kObjPopupEdit), kObjPopupCopy), nullptr);

  // A placed picture selected: its own items, with the Copy popup naming it.
  view->currentItem = 0;
  menu = Ole_BuildContextMenu(view.get(), file_, picture, main, false);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{650, 0xFFFF, 0, 277, 278, 142, 0, 143}));
  EXPECT_EQ(Items(menu)[0].text, "&Delete Picture/Object");
  // Looked up through the main menu, because the context menu borrows that very Copy popup and the
  // build renamed it in place.
  EXPECT_EQ(Find(Items(Popup(Popup(main, kObjPopupEdit), kObjPopupCopy)), 122)->text,
            Text(1703, String_Load(1708)));
  Ole_FreeContextMenu(menu, main);

  // Views 57 and 59 have none.
  view->kind = 57;
  EXPECT_EQ(Ole_BuildContextMenu(view.get(), file_, 0, main, false), nullptr);
}

TEST_F(MenusObjectTest, AScrapbookContextMenuEndsWithTheMarkerThePopupHandlingRemoves) {
  auto view = std::make_unique<ViewState>();
  view->kind = 11;
  view->currentItem = -1;
  HMENU main = Main();
  HMENU menu = Ole_BuildContextMenu(view.get(), file_, 0, main, false);
  ASSERT_NE(menu, nullptr);
  const std::vector<UINT> ids = Ids(menu);
  EXPECT_EQ(ids, (std::vector<UINT>{270, 272, 273, 0, 140, 0, 215, kObjMenuMarker}));
  // Run on the context menu itself, the build takes the marker off the end and adds nothing, since
  // the scrapbook's items are already there.
  Ole_BuildObjectMenu(11, file_, 0, true, menu);
  EXPECT_EQ(Ids(menu), (std::vector<UINT>(ids.begin(), ids.end() - 1)));
  Ole_FreeContextMenu(menu, main);
}

TEST_F(MenusObjectTest, PasteIndividualsWaitsForATransferFileNoOneHolds) {
  const std::string path = config_folder() + "/" + String_Load(6745);
  // A file left by an earlier run would make the first two checks fail.
  std::remove(path.c_str());
  EXPECT_FALSE(ProgFile_IsUnlocked());
  EXPECT_FALSE(ProgFile_DeleteIfUnlocked());
  // The temporary stream closes at the end of this statement, so nothing holds the file when it is
  // checked. Before this, a missing file counts as not unlocked and there is nothing to delete.
  std::ofstream(path) << "x";
  EXPECT_TRUE(ProgFile_IsUnlocked());
  EXPECT_TRUE(ProgFile_DeleteIfUnlocked());
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
