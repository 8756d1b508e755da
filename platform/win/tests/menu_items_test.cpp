// Menus as data: menus loaded from MENU and MENUEX templates, items found by command through the
// submenus or by position, their states and texts, menu bars on windows, and accelerator tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_support.h"
#include "platform/win/accelerator.h"
#include "platform/win/bitmap.h"
#include "platform/win/byte_reader.h"
#include "platform/win/code_page.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window_class.h"

namespace {

using ::testing::ElementsAre;

// Fixture that loads the MAINMENU resource afresh for each test, so a test may change items or
// even destroy the menu without affecting the next one.
class MenuItemsTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    program_ = GetModuleHandle(nullptr);
    menu_ = LoadMenu(program_, "MAINMENU");
    // A fatal assertion returns from SetUp at once, so the submenu lookups below do not run on a
    // null menu.
    ASSERT_NE(menu_, nullptr);
    file_ = GetSubMenu(menu_, 0);
    edit_ = GetSubMenu(menu_, 1);
  }
  void TearDown() override {
    // The check is needed because a test may have given menu_ to a window, and destroying that
    // window destroys the menu too. Cleanup runs in the reverse order of SetUp, the base class
    // last.
    if (IsMenu(menu_)) DestroyMenu(menu_);
    DialogTest::TearDown();
  }
  // Reads an item's text for comparison; flags say whether item is a command id or a position. The
  // buffer holds 63 characters and the terminator, so longer texts come back cut.
  std::string Text(HMENU menu, UINT item, UINT flags) {
    char buffer[64];
    GetMenuString(menu, item, buffer, sizeof buffer, flags);
    return buffer;
  }

  HINSTANCE program_ = nullptr;
  HMENU menu_ = nullptr;
  // Both submenu handles belong to menu_ and go when it is destroyed, so TearDown does not destroy
  // them itself.
  HMENU file_ = nullptr;
  HMENU edit_ = nullptr;
};

TEST_F(MenuItemsTest, ATemplateGivesTheItemsTheirTextsIdsStatesAndSubmenus) {
  EXPECT_EQ(GetMenuItemCount(menu_), 3);
  EXPECT_EQ(GetMenuItemCount(file_), 6);
  EXPECT_EQ(Text(menu_, 0, MF_BYPOSITION), "&File");
  EXPECT_EQ(Text(file_, 1, MF_BYPOSITION), "&Open...\tCtrl+O");
  // A submenu entry answers −1 as its id and its item count in the state's high byte.
  EXPECT_EQ(GetMenuItemID(menu_, 0), static_cast<UINT>(-1));
  // Position 2 of the bar is a plain command rather than a submenu, so its real id comes back.
  EXPECT_EQ(GetMenuItemID(menu_, 2), 130u);
  // The "recent" entry holds two items: 2 << 8 is 0x200, and MF_POPUP (0x10) makes the whole
  // answer 0x210.
  EXPECT_EQ(GetMenuState(file_, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(file_, 2, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(menu_, 120, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu_, 122, MF_BYCOMMAND), MF_CHECKED);
  // An item that is not found answers all bits set, which keeps it apart from 0, the state of a
  // plain enabled item.
  EXPECT_EQ(GetMenuState(menu_, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  // By command, the search goes down through the submenus.
  EXPECT_EQ(Text(menu_, 111, MF_BYCOMMAND), "&2 second.gvx");
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(file_, 3)), 2);
}

TEST_F(MenuItemsTest, CheckingAndEnablingAnswerThePreviousState) {
  // Item 111 sits two levels below menu_, yet the top handle is enough. The first call answers the
  // template's state, and the second answers what the first one set.
  EXPECT_EQ(CheckMenuItem(menu_, 111, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu_, 111, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu_, 999, MF_BYCOMMAND), static_cast<DWORD>(-1));
  // Item 120 starts greyed in the template, so enabling it answers MF_GRAYED and greying it again
  // answers MF_ENABLED.
  EXPECT_EQ(EnableMenuItem(menu_, 120, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu_, 120, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  // MF_ENABLED is 0, so a missing item has to answer −1 rather than FALSE.
  EXPECT_EQ(EnableMenuItem(menu_, 999, MF_BYCOMMAND), -1);
  // Greying a submenu entry (by position) greys all of it.
  EnableMenuItem(menu_, 1, MF_BYPOSITION | MF_GRAYED);
  // The mask is needed because the state of a submenu entry also carries MF_POPUP and the item
  // count.
  EXPECT_EQ(GetMenuState(menu_, 1, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
  // Radio items: one checked with the round mark, the rest of the range unchecked.
  CheckMenuItem(menu_, 100, MF_CHECKED);
  // Item 100 was checked just before, so the call has a mark to clear inside the range 100 to 102
  // as well as one to set on 101.
  ASSERT_TRUE(CheckMenuRadioItem(menu_, 100, 102, 101, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu_, 100, MF_BYCOMMAND) & MF_CHECKED, 0u);
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  // The round mark is part of the item's type and being checked is part of its state, so both
  // masks are asked for.
  info.fMask = MIIM_FTYPE | MIIM_STATE;
  GetMenuItemInfo(menu_, 101, FALSE, &info);
  EXPECT_EQ(info.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
  EXPECT_EQ(info.fState & MFS_CHECKED, MFS_CHECKED);
}

TEST_F(MenuItemsTest, BuildingAndChangingMenus) {
  HMENU popup = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(popup, MF_STRING, 1, "&One"));
  ASSERT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
  // With MF_POPUP the id argument carries the submenu's handle. From here on popup owns sub, which
  // is why sub can still be filled through its own handle but is not destroyed separately.
  ASSERT_TRUE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More"));
  ASSERT_TRUE(AppendMenu(sub, MF_STRING | MF_CHECKED, 5, "Five"));
  ASSERT_TRUE(InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING, 2, "&Zero"));
  ASSERT_TRUE(InsertMenu(popup, 5, MF_BYCOMMAND | MF_STRING, 4, "Four"));  // before 5, in sub
  // Three appended entries and "&Zero" put in front make 4. "Four" does not count here, because
  // the search for command 5 ended in sub and the new item went there.
  EXPECT_EQ(GetMenuItemCount(popup), 4);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  EXPECT_EQ(GetMenuItemID(sub, 0), 4u);
  EXPECT_EQ(GetMenuItemID(popup, 0), 2u);
  // Renaming a submenu entry keeps the submenu when it names the same one.
  ASSERT_TRUE(
      ModifyMenu(popup, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&Others"));
  EXPECT_TRUE(IsMenu(sub));
  EXPECT_EQ(Text(popup, 3, MF_BYPOSITION), "&Others");
  // A text item's new text keeps its id; the classic flags set its state anew.
  ASSERT_TRUE(ModifyMenu(popup, 5, MF_BYCOMMAND | MF_STRING, 5, "Five again"));
  // Item 5 was appended with MF_CHECKED; MF_STRING is 0, so this also shows that the check mark is
  // gone.
  EXPECT_EQ(GetMenuState(popup, 5, MF_BYCOMMAND), MF_STRING);
  // RemoveMenu keeps a submenu alive; DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(popup, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  ASSERT_TRUE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));
  ASSERT_TRUE(DeleteMenu(popup, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(DeleteMenu(popup, 77, MF_BYCOMMAND));
  // Texts are cut to the buffer and measured without one.
  char small[4];
  // Four bytes hold three characters and the terminator; the count returned leaves the terminator
  // out.
  EXPECT_EQ(GetMenuString(popup, 0, small, sizeof small, MF_BYPOSITION), 3);
  EXPECT_STREQ(small, "&Ze");
  // With no buffer the answer is the full length: "&Zero" has 5 characters, the ampersand
  // included.
  EXPECT_EQ(GetMenuString(popup, 0, nullptr, 0, MF_BYPOSITION), 5);
  EXPECT_TRUE(DestroyMenu(popup));
  EXPECT_FALSE(IsMenu(popup));
  // A destroyed menu answers −1, unlike an empty one, which answers 0.
  EXPECT_EQ(GetMenuItemCount(popup), -1);
}

TEST_F(MenuItemsTest, ItemInformationRoundTripsEveryPart) {
  HMENU popup = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  HBITMAP picture = CreateBitmap(8, 8, 1, 1, nullptr);
  HBITMAP dot = CreateBitmap(13, 13, 1, 1, nullptr);
  MENUITEMINFO in{};
  in.cbSize = sizeof in;
  // The same mask is used for writing and for reading back, so a part added here is also requested
  // below and needs its own expectation.
  in.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA |
             MIIM_BITMAP | MIIM_CHECKMARKS;
  in.fType = MFT_RADIOCHECK;
  // The field is a writable pointer because reading an item fills the buffer it points to, hence
  // the cast for a literal.
  in.dwTypeData = const_cast<LPSTR>("&Picture");
  in.fState = MFS_CHECKED | MFS_DEFAULT;
  in.wID = 77;
  in.hSubMenu = sub;
  in.dwItemData = 0xABCD;
  in.hbmpItem = picture;
  in.hbmpChecked = dot;
  ASSERT_TRUE(InsertMenuItem(popup, 0, TRUE, &in));
  MENUITEMINFO out{};
  out.cbSize = sizeof out;
  out.fMask = in.fMask;
  char text[32];
  out.dwTypeData = text;
  // On the way in cch is the buffer's size, 32; on the way out it is the text's length, 8 for
  // "&Picture".
  out.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfo(popup, 0, TRUE, &out));
  EXPECT_STREQ(text, "&Picture");
  EXPECT_EQ(out.cch, 8u);
  EXPECT_EQ(out.fType, MFT_RADIOCHECK);
  EXPECT_EQ(out.fState, MFS_CHECKED | MFS_DEFAULT);
  EXPECT_EQ(out.wID, 77u);
  EXPECT_EQ(out.hSubMenu, sub);
  EXPECT_EQ(out.dwItemData, 0xABCDu);
  EXPECT_EQ(out.hbmpItem, picture);
  EXPECT_EQ(out.hbmpChecked, dot);
  EXPECT_EQ(GetMenuDefaultItem(popup, TRUE, 0), 0u);
  // A bitmap item of the classic calls.
  ASSERT_TRUE(AppendMenu(popup, MF_BITMAP, 78, reinterpret_cast<LPCSTR>(picture)));
  // With MIIM_TYPE, dwTypeData depends on the item's type: for a bitmap item it comes back as the
  // bitmap handle, replacing the pointer to text.
  out.fMask = MIIM_TYPE;
  ASSERT_TRUE(GetMenuItemInfo(popup, 78, FALSE, &out));
  EXPECT_EQ(out.fType, MFT_BITMAP);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(out.dwTypeData), picture);
  const LONG marks = GetMenuCheckMarkDimensions();
  EXPECT_EQ(LOWORD(marks), GetSystemMetrics(SM_CXMENUCHECK));
  // Destroying popup takes sub with it, but a menu does not own its bitmaps, so these are deleted
  // one by one.
  DestroyMenu(popup);
  DeleteObject(picture);
  DeleteObject(dot);
}

TEST_F(MenuItemsTest, AMenuTemplateCutShortAnywhereIsRefused) {
  HRSRC res = FindResource(program_, "MAINMENU", RT_MENU);
  ASSERT_NE(res, nullptr);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(program_, res)));
  const std::size_t size = SizeofResource(program_, res);
  for (std::size_t n = 0; n < size; ++n) {
    // The copy holds exactly n bytes, so the reader cannot find the rest of the real template
    // behind the cut.
    std::vector<BYTE> cut(bytes, bytes + n);
    HMENU m = menu_from_template(cut.data(), cut.size());
    // Only the header alone reads as an empty menu; anything cut inside the items is refused.
    if (n == 4) {
      // The header is two 16-bit words, version and offset, which makes 4 bytes.
      EXPECT_EQ(GetMenuItemCount(m), 0);
      DestroyMenu(m);
    } else {
      EXPECT_EQ(m, nullptr) << "cut at " << n;
    }
  }
}

// A MENUEX template written here byte by byte (the resource compiler in use writes only MENU).
std::vector<BYTE> extended_template() {
  ByteWriter w;
  w.u16(1);  // version
  // The offset counts from the end of this field: 4 bytes in, plus 4 to skip the help id, puts the
  // first item at byte 8.
  w.u16(4);  // offset to the items
  w.u32(0);  // help id
  auto item = [&](DWORD type, DWORD state, DWORD id, WORD flags, const char* text) {
    // Each item starts on a 4-byte boundary. "&Grey" takes 14 bytes of fields and 12 of text with
    // its terminator, 26 in all, so two bytes of padding precede "&Right".
    w.align(4);
    w.u32(type);
    w.u32(state);
    w.u32(id);
    w.u16(flags);
    w.text16(ansi_to_wide(text));
  };
  // Flag 0x01 says a submenu follows and 0x80 marks the last item of a level. "&Tools" lacks 0x80
  // because "&Right" comes after it on the bar; "&Grey" ends the submenu and "&Right" ends the
  // bar.
  item(0, 0, 300, 0x01, "&Tools");
  w.align(4);
  w.u32(0);  // the submenu's help id
  item(MFT_RADIOCHECK, MFS_CHECKED, 301, 0, "&Radio");
  item(MFT_SEPARATOR, 0, 0, 0, "");
  item(0, MFS_GRAYED, 302, 0x80, "&Grey");
  item(MFT_RIGHTJUSTIFY, 0, 303, 0x80, "&Right");
  return std::move(w.data());
}

TEST_F(MenuItemsTest, AnExtendedTemplateInMemoryKeepsTypesStatesAndIds) {
  const std::vector<BYTE> bytes = extended_template();
  // This call gets no length and must rely on the template's own end marks; the cut copies below
  // go through menu_from_template, which is told the size.
  HMENU m = LoadMenuIndirect(reinterpret_cast<const MENUTEMPLATE*>(bytes.data()));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(GetMenuItemCount(m), 2);
  HMENU tools = GetSubMenu(m, 0);
  ASSERT_EQ(GetMenuItemCount(tools), 3);
  // The classic state call mixes type and state bits in one answer.
  EXPECT_EQ(GetMenuState(tools, 301, MF_BYCOMMAND), MFT_RADIOCHECK | MF_CHECKED);
  EXPECT_EQ(GetMenuState(tools, 1, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(tools, 302, MF_BYCOMMAND), MFS_GRAYED);
  EXPECT_EQ(GetMenuState(m, 303, MF_BYCOMMAND), MF_RIGHTJUSTIFY);
  // An extended submenu entry keeps its own id.
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  // GetMenuItemID would answer −1 for a submenu entry, so its id has to be read through the item
  // information.
  GetMenuItemInfo(m, 0, TRUE, &info);
  EXPECT_EQ(info.wID, 300u);
  DestroyMenu(m);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    HMENU c = menu_from_template(cut.data(), cut.size());
    if (c != nullptr) {
      EXPECT_EQ(n, 8u) << "only the bare header reads";
      DestroyMenu(c);
    }
  }
}

TEST_F(MenuItemsTest, AWindowsMenuBarTakesRoomFromTheClientAndGoesWithTheWindow) {
  HWND window = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  RECT before{};
  GetClientRect(window, &before);
  ASSERT_TRUE(SetMenu(window, menu_));
  EXPECT_EQ(GetMenu(window), menu_);
  RECT after{};
  GetClientRect(window, &after);
  // The outer size stays the same and client coordinates start at 0, so the difference in bottom
  // is the height the bar took.
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  RECT item{};
  ASSERT_TRUE(GetMenuItemRect(window, menu_, 1, &item));
  RECT wr{};
  GetWindowRect(window, &wr);
  EXPECT_GT(item.left, wr.left);
  // Item rectangles are in screen coordinates, so they are compared with the window's rectangle,
  // not the client's.
  EXPECT_GT(item.top, wr.top + GetSystemMetrics(SM_CYCAPTION) - 1);
  EXPECT_TRUE(DrawMenuBar(window));
  Pump();
  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(menu_));
  // A child has no menu bar.
  HWND parent = Make("parent", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  HWND child = Make("child", WS_CHILD, 0, 0, 10, 10, parent, 5);
  HMENU other = CreateMenu();
  EXPECT_FALSE(SetMenu(child, other));
  // The refused menu still belongs to the test, which has to destroy it.
  DestroyMenu(other);
}

TEST_F(MenuItemsTest, AClassMenuAndADialogTemplatesMenuAreLoadedForTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hInstance = program_;
  wc.lpszMenuName = "MAINMENU";
  wc.lpszClassName = "WithMenu";
  ASSERT_NE(RegisterClass(&wc), 0);
  // The menu argument is null, so the class's menu name decides which menu is loaded.
  HWND window = CreateWindowEx(0, "WithMenu", "x", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, program_, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 3);
  DestroyWindow(window);
  UnregisterClass("WithMenu", program_);

  // A dialog template naming a menu (written here: the resource compiler in use drops the
  // MENU statement of DIALOG).
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 120;
  t.cy = 60;
  t.menu = TemplateName::of(std::string("MAINMENU"));
  const std::vector<BYTE> bytes = write_dialog_template(t);
  HWND dialog = CreateDialogIndirectParam(program_, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()),
                                          nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  // The handle is kept because the window can no longer be asked for it once destroyed.
  HMENU bar = GetMenu(dialog);
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  DestroyWindow(dialog);
  EXPECT_FALSE(IsMenu(bar));
}

// Adds the MAINKEYS table and a focused window bearing menu_, and records the commands and menu
// messages that window receives.
class AcceleratorTest : public MenuItemsTest {
 protected:
  void SetUp() override {
    MenuItemsTest::SetUp();
    keys_ = LoadAccelerators(program_, "MAINKEYS");
    ASSERT_NE(keys_, nullptr);
    window_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
    SetMenu(window_, menu_);
    SetFocus(window_);
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
      if (w != window_) return std::nullopt;
      // The whole wParam is kept: the high word 1 marks a command from an accelerator, so Ctrl+N
      // records MAKEWPARAM(100, 1), not plain 100.
      if (m == WM_COMMAND) commands_.push_back(static_cast<int>(wp));
      if (m == WM_INITMENU) trace_.push_back("WM_INITMENU");
      if (m == WM_INITMENUPOPUP) {
        trace_.push_back("WM_INITMENUPOPUP " + std::to_string(LOWORD(lp)));
        // Enables item 120 at the moment the menu announces its pop-up, as a program updating its
        // menus would.
        if (enable_undo_) EnableMenuItem(reinterpret_cast<HMENU>(wp), 120, MF_ENABLED);
      }
      return std::nullopt;
    });
  }
  // Feeds keys and offers what comes to the table as the main loop does; answers how many
  // messages the table took.
  int Press(std::vector<std::pair<UINT, bool>> keys) {
    for (auto [vk, down] : keys) input_key(vk, down);
    int taken = 0;
    MSG msg;
    // The limit of 100 messages keeps a window that goes on producing messages from hanging the
    // test.
    for (int n = 0; n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      if (TranslateAccelerator(window_, keys_, &msg)) {
        ++taken;
        // A taken message must not be translated or dispatched as well, or the key would also act
        // as ordinary input.
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return taken;
  }

  HACCEL keys_ = nullptr;
  HWND window_ = nullptr;
  // Commands add up over all Press calls of a test, in the order they were sent.
  std::vector<int> commands_;
  std::vector<std::string> trace_;
  bool enable_undo_ = false;
};

TEST_F(AcceleratorTest, TheTableReadsAsWritten) {
  ASSERT_EQ(CopyAcceleratorTable(keys_, nullptr, 0), 6);
  ACCEL entries[6];
  ASSERT_EQ(CopyAcceleratorTable(keys_, entries, 6), 6);
  EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entries[0].key, 'N');
  EXPECT_EQ(entries[0].cmd, 100);
  EXPECT_EQ(entries[3].fVirt, FVIRTKEY | FCONTROL | FSHIFT);
  EXPECT_EQ(entries[5].fVirt, 0);
  EXPECT_EQ(entries[5].key, 17);  // "^Q"
  EXPECT_EQ(LoadAccelerators(program_, "NOSUCH"), nullptr);
}

TEST_F(AcceleratorTest, KeysWithExactlyTheirModifiersSendTheirCommand) {
  // Four key events go in, but the table takes just the press of N; the Ctrl events and the
  // release pass through.
  EXPECT_EQ(Press({{VK_CONTROL, true}, {'N', true}, {'N', false}, {VK_CONTROL, false}}), 1);
  EXPECT_EQ(Press({{'N', true}, {'N', false}}), 0);  // without Ctrl: a plain key
  EXPECT_EQ(Press({{VK_CONTROL, true},
                   {VK_SHIFT, true},
                   {'N', true},
                   {'N', false},
                   {VK_SHIFT, false},
                   {VK_CONTROL, false}}),
            0);  // Ctrl+Shift+N is not Ctrl+N
  EXPECT_EQ(Press({{VK_CONTROL, true},
                   {VK_SHIFT, true},
                   {'T', true},
                   {'T', false},
                   {VK_SHIFT, false},
                   {VK_CONTROL, false}}),
            1);
  EXPECT_EQ(Press({{VK_F5, true}, {VK_F5, false}}), 1);
  // The character entry ^Q: Ctrl+Q types character 17.
  EXPECT_EQ(Press({{VK_CONTROL, true}, {'Q', true}, {'Q', false}, {VK_CONTROL, false}}), 1);
  EXPECT_THAT(commands_, ElementsAre(MAKEWPARAM(100, 1), MAKEWPARAM(121, 1), MAKEWPARAM(140, 1),
                                     MAKEWPARAM(102, 1)));
  // The menu heard of it as if it had been opened: the bar, then the pop-up holding the item.
  EXPECT_THAT(trace_, ::testing::Contains("WM_INITMENUPOPUP 1"));
}

TEST_F(AcceleratorTest, AGreyedItemsKeyIsTakenButSendsNothingUnlessTheMenuEnablesIt) {
  EXPECT_EQ(Press({{VK_CONTROL, true}, {'Z', true}, {'Z', false}, {VK_CONTROL, false}}), 1);
  EXPECT_TRUE(commands_.empty());
  EXPECT_THAT(trace_, ElementsAre("WM_INITMENU", "WM_INITMENUPOPUP 1"));
  enable_undo_ = true;
  // The item is still greyed when the key arrives. The command goes out because the item's state
  // is read after WM_INITMENUPOPUP, when the handler has enabled it.
  EXPECT_EQ(Press({{VK_CONTROL, true}, {'Z', true}, {'Z', false}, {VK_CONTROL, false}}), 1);
  EXPECT_THAT(commands_, ElementsAre(MAKEWPARAM(120, 1)));
}

TEST_F(AcceleratorTest, ATableMadeInMemoryAndDestroyed) {
  const ACCEL entries[] = {{FVIRTKEY | FALT, 'K', 7}};
  HACCEL table = CreateAcceleratorTable(entries, 1);
  ASSERT_NE(table, nullptr);
  // Press works with keys_, so the new table is swapped in for one call and swapped back, leaving
  // it in table to be destroyed.
  std::swap(table, keys_);
  EXPECT_EQ(Press({{VK_MENU, true}, {'K', true}, {'K', false}, {VK_MENU, false}}), 1);
  std::swap(table, keys_);
  EXPECT_THAT(commands_, ElementsAre(MAKEWPARAM(7, 1)));
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  MSG msg{};
  msg.message = WM_KEYDOWN;
  msg.wParam = 'K';
  EXPECT_FALSE(TranslateAccelerator(window_, table, &msg));
  // A table with no entries is refused rather than made empty.
  EXPECT_EQ(CreateAcceleratorTable(entries, 0), nullptr);
}

}  // namespace
