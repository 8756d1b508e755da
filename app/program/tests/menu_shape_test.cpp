// The shape of the main menu as the user sees it, read back from the real menu of the frame after
// each popup opened as the menu loop opens it (the frame's rules, then the view's): no popup shows
// two separators together, one at either end or an item without text, and no popup gives two
// items the same mnemonic, on the Family Page, in every view kind and in the archive-CD viewer,
// which sets the popups after the frame; and the same of the context menu a right click opens in
// each view.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/familypage/fpage.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/viewer/ks_menu.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/view_switch.h"
#include "app/program/tests/support/archcd_frame_fixture.h"
#include "app/scrapbook/view/scrap_view.h"
#include "app/records/family_links.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/pic_insert.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

// The letter after the item's single ampersand ("&&" stands for an ampersand), 0 when none.
char mnemonic_of(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

std::string item_text(HMENU menu, int position) {
  char text[256] = {};
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

bool is_separator(HMENU menu, int position) {
  // A submenu's state word holds its item count in the high byte, which may look like the flag.
  return GetSubMenu(menu, position) == nullptr &&
         (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
}

// Opens the popup (and each of its submenus) as the menu loop does and reports what the user
// would see wrong in it, under the path of popup names that leads to it.
struct Faults {
  std::vector<std::string> separators;
  std::vector<std::string> mnemonics;
  std::vector<std::string> blanks;  // items that are neither separators nor submenus, and no text
};
void Walk(HWND frame, HMENU popup, int position, const std::string& path, Faults* faults,
          bool open) {
  if (open) {
    SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, 0));
  }
  const int count = GetMenuItemCount(popup);
  std::map<char, std::string> letters;
  for (int i = 0; i < count; ++i) {
    if (is_separator(popup, i)) {
      if (i == 0 || i == count - 1) faults->separators.push_back(path + ": one at an end");
      if (i > 0 && is_separator(popup, i - 1)) {
        faults->separators.push_back(path + ": two after \"" + item_text(popup, i - 2) + "\"");
      }
      continue;
    }
    const std::string text = item_text(popup, i);
    if (text.empty()) {
      faults->blanks.push_back(path + ": after \"" + (i > 0 ? item_text(popup, i - 1) : "") + "\"");
    }
    if (const char letter = mnemonic_of(text)) {
      auto [at, fresh] = letters.emplace(letter, text);
      if (!fresh) faults->mnemonics.push_back(path + ": \"" + at->second + "\", \"" + text + "\"");
    }
    if (HMENU sub = GetSubMenu(popup, i)) Walk(frame, sub, i, path + " > " + text, faults, open);
  }
}
// The frame's whole menu bar in its present state, each popup opened unless told not to.
Faults Read(HWND frame, const std::string& where, bool open = true) {
  Faults faults;
  HMENU bar = GetMenu(frame);
  std::map<char, std::string> letters;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    const std::string text = item_text(bar, i);
    if (const char letter = mnemonic_of(text)) {
      auto [at, fresh] = letters.emplace(letter, text);
      if (!fresh) faults.mnemonics.push_back(where + ": \"" + at->second + "\", \"" + text + "\"");
    }
    Walk(frame, GetSubMenu(bar, i), i, where + ": " + text, &faults, open);
  }
  return faults;
}

class MenuShapeTest : public ViewFrameFixture {
 protected:
  std::vector<int> RealPages() const override { return {2}; }
  // The Internet menu as a first start writes it, whatever other tests stored.
  void RegisterKinds() override {
    Ini_PutString("InternetMenu", nullptr, nullptr);
    Ini_PutString("Online", "InternetMenuSet", nullptr);
  }
  // The file it opened leaves no recent-file entry behind for a later start-up to open.
  void TearDown() override {
    FrameFixture::TearDown();
    for (const char* key : {"LastFile", "File1", "File2", "File3", "File4"}) {
      Ini_PutString("Files", key, "");
    }
    Draw_Term();
  }

  // The menu with no file, on the Family Page of a small file and in its ancestor tree, and on
  // the Family Page with the focus on someone whose first scrapbook item is a picture, a media
  // clip (whose own verbs join the Picture/Object menu) or a packaged file.
  std::vector<Faults> ReadInEachState() {
    std::vector<Faults> states = {Read(frame_, "no file")};
    const std::string path = Path("Shape.gvx");
    MakeFile(path, 7, 3);
    AddScrapbookItems(path);
    OpenFile(path);
    states.push_back(Read(frame_, "Family Page"));
    const struct {
      const char* name;
      std::uint32_t husband;
      int field;
    } items[] = {{"a picture", 1, kFpHusbandName},
                 {"a media clip", 1, kFpWifeName},
                 {"a packaged file", 3, kFpHusbandName}};
    for (const auto& item : items) {
      const std::uint32_t marriage = Ind_GetMarriage(State().current.file, item.husband, 1);
      FamPage_SetCurrent(FamPage_Record(State().view_window), marriage, item.husband, 0, false,
                         true, 0);
      Pump();
      SetFocus(GetDlgItem(State().view_window, item.field));
      Pump();
      states.push_back(Read(frame_, std::string("Family Page, ") + item.name));
    }
    ShowView(3);
    Pump();
    EXPECT_EQ(State().view, 3);
    states.push_back(Read(frame_, "ancestor tree"));
    return states;
  }
  // Individual 1 gets a picture, 2 a media clip and 3 a packaged text file, each the first
  // item of the person's scrapbook.
  void AddScrapbookItems(const std::string& path) {
    const std::string bmp = Path("portrait.bmp"), wav = Path("clip.wav"), txt = Path("notes.txt");
    // A 2 x 2 picture, 24 bits, and a tenth of a second of silence.
    const unsigned char picture[] = {
        'B', 'M', 70, 0, 0,  0, 0, 0, 0,   0, 54, 0,   0, 0, 40, 0, 0,   0, 2, 0,   0, 0, 2, 0,
        0,   0,   1,  0, 24, 0, 0, 0, 0,   0, 16, 0,   0, 0, 0,  0, 0,   0, 0, 0,   0, 0, 0, 0,
        0,   0,   0,  0, 0,  0, 0, 0, 255, 0, 0,  255, 0, 0, 0,  0, 255, 0, 0, 255, 0, 0};
    std::ofstream(bmp, std::ios::binary)
        .write(reinterpret_cast<const char*>(picture), sizeof picture);
    std::string clip = "RIFF....WAVEfmt ";
    const unsigned char format[] = {16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                                    2, 0, 16, 0};
    clip.append(reinterpret_cast<const char*>(format), sizeof format);
    clip += "data";
    const std::uint32_t samples = 1600;
    for (int i = 0; i < 4; ++i) clip += static_cast<char>((samples >> (8 * i)) & 0xFF);
    clip.append(samples, '\0');
    const std::uint32_t riff = static_cast<std::uint32_t>(clip.size() - 8);
    for (int i = 0; i < 4; ++i) clip[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    std::ofstream(wav, std::ios::binary) << clip;
    std::ofstream(txt) << "a packaged note\n";
    FamilyFile* file = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    const std::uint32_t made[] = {Pic_InsertFromFile(file, bmp.c_str(), 0),
                                  Obj_InsertObjectDialog(file, 0, nullptr, wav.c_str()),
                                  Obj_InsertObjectDialog(file, 0, nullptr, txt.c_str())};
    for (std::uint32_t i = 0; i < 3; ++i) {
      ASSERT_NE(made[i], 0u) << i;
      Clip_AddToScrapbook(file, i + 1, made[i]);
    }
    DB_Close(file);
  }
};

TEST_F(MenuShapeTest, NoPopupShowsTwoSeparatorsTogetherOneAtAnEndOrAnItemWithoutText) {
  for (const Faults& f : ReadInEachState()) {
    EXPECT_EQ(f.separators, std::vector<std::string>{});
    EXPECT_EQ(f.blanks, std::vector<std::string>{});
  }
}

// Every view kind the frame can show, as the user reaches it, the Family Page's facts pages
// too: its own rules and the frame's for its kind applied to each popup as it opens, on a
// writable file and on one opened read-only.
class EveryViewMenuShapeTest : public MenuShapeTest {
 protected:
  std::vector<int> RealPages() const override { return {2, 13, 14, 15, 16, 17, 18, 19}; }

  // Each view kind shown in turn, on a writable file of three generations and on the same file
  // opened read-only, with a data CD in the drive for the archive-CD viewer; `look` reads what
  // the user sees, under the kind's name. Every kind the frame shows is reached: only the
  // slide show, which takes the screen and gives it back at once without pictures, the text
  // item view, which opens only on a book's text item (the Books window's road), the print-only
  // views of an archive CD's pages and of a picture, which never stand in the frame, and the
  // box-grid kind of the tests, which the program does not have, are not.
  void ForEachViewKind(const std::function<void(const std::string& where)>& look) {
    std::string error;
    const std::string cd = Path("searchcd");
    ASSERT_TRUE(SearchCd_Write(cd, 5, 1, &numbers_, &error)) << error;
    drive_ = std::make_unique<TestCdDrive>(cd, "SEARCHCD");
    drives_count();
    const std::string path = Path("Kinds.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    const char* const names[7] = {"Ann /Low/",  "Bert /Low/",  "Cara /Hill/", "Dan /Low/",
                                  "Eve /Park/", "Fred /Hill/", "Gail /Moss/"};
    AddThreeGenerations(names);
    Frame_CloseFile(frame_, true);
    for (const bool read_only : {false, true}) {
      OpenFile(path, read_only);
      for (int kind = kViewKindFamilyPage; kind < kViewKindLimit; ++kind) {
        const ViewCreator creator = View_KindInfo(kind).creator;
        if (creator == ViewCreator::kNone || creator == ViewCreator::kInsideArchive ||
            creator == ViewCreator::kByScrapbook || kind == kViewKindSlideShow ||
            kind == kViewKindTextEditor || kind == kViewKindBoxGrid) {
          continue;
        }
        // Bert and his marriage, as the marriage pages need one.
        Frame_SetSelection(frame_, 2, Ind_GetMarriage(State().current.file, 2, 1));
        asking_ = true;
        boxes_.clear();
        Frame_SwitchView(frame_, kind, true, false, false, true, false);
        Pump();
        asking_ = false;
        const std::string where = "kind " + std::to_string(kind) + (read_only ? " read-only" : "");
        EXPECT_EQ(State().view, kind) << where << (boxes_.empty() ? "" : ": " + boxes_.front());
        if (State().view != kind) continue;
        // The viewer's watch of the drive would keep the queue from ever running dry.
        if (kind == kViewKindArchiveCdViewer) KillTimer(State().view_window, kKsTimerCd);
        look(where);
      }
      ShowView(kViewKindFamilyPage);
      Frame_CloseFile(frame_, true);
    }
  }

  void SetUp() override {
    MenuShapeTest::SetUp();
    Ini_PutSection("KithseekCD", "");
    // The data CD's About box and terms close as they appear.
    KsAbout_SetShownHook([](HWND box) { PostMessage(box, WM_COMMAND, IDOK, 0); });
    TextViewer_SetOpenedHook(
        [](const TextViewerRecord& viewer) { PostMessage(viewer.dialog, WM_COMMAND, IDOK, 0); });
    // A view that asks something as it opens (the map's place check) is answered Cancel; a
    // context menu that opens is read, then closed.
    headless_set_idle_handler([this] {
      if (menu_ != nullptr) {
        faults_ = Faults{};
        Walk(frame_, menu_, 0, where_, &faults_, false);
        ++read_;
        menu_ = nullptr;
        EndMenu();
      } else if (menu_loop_active()) {
        EndMenu();
      } else if (HWND asked = GetActiveWindow(); asked != nullptr && asking_) {
        PostMessage(asked, WM_COMMAND, IDCANCEL, 0);
      }
    });
  }
  void TearDown() override {
    headless_set_idle_handler({});
    KsAbout_SetShownHook(nullptr);
    TextViewer_SetOpenedHook(nullptr);
    MenuShapeTest::TearDown();
    drive_.reset();
    drives_count();
    Ini_PutSection("KithseekCD", "");
  }

  // The popup a right click opened, as its owner built it (the menu loop tells the owner, the
  // frame or the view itself, before it shows).
  static LRESULT Spy(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const LRESULT result = CallWindowProc(spied_[window], window, message, wparam, lparam);
    if (message == WM_INITMENUPOPUP && menu_loop_popup_ && spy_owner_ != nullptr) {
      spy_owner_->menu_ = reinterpret_cast<HMENU>(wparam);
      menu_loop_popup_ = false;
    }
    return result;
  }
  static void Watch(HWND window) {
    spied_[window] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Spy)));
  }
  static void Unwatch(HWND window) {
    if (IsWindow(window)) {
      SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spied_[window]));
    }
    spied_.erase(window);
  }

  std::unique_ptr<TestCdDrive> drive_;
  std::vector<std::vector<std::int32_t>> numbers_;
  bool asking_ = false;
  HMENU menu_ = nullptr;
  std::string where_;
  Faults faults_;
  int read_ = 0;
  static inline std::map<HWND, WNDPROC> spied_;
  static inline bool menu_loop_popup_ = false;
  static inline EveryViewMenuShapeTest* spy_owner_ = nullptr;
};

TEST_F(EveryViewMenuShapeTest, NoPopupShowsTwoSeparatorsTogetherOneAtAnEndOrAnItemWithoutText) {
  ForEachViewKind([&](const std::string& where) {
    const Faults f = Read(frame_, where);
    EXPECT_EQ(f.separators, std::vector<std::string>{});
    EXPECT_EQ(f.blanks, std::vector<std::string>{});
    EXPECT_EQ(f.mnemonics, std::vector<std::string>{});
  });
}

// The menu a right click in the middle of each view opens (the view's own commands, printing,
// exporting and copying it), and in the scrapbook on its first cell (pasting and inserting), with
// a picture on the clipboard.
TEST_F(EveryViewMenuShapeTest, NoContextMenuRepeatsAMnemonicOrShowsTwoSeparatorsTogether) {
  // A 2 x 2 picture as another program copies it.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + 16);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = 2;
  header->biHeight = 2;
  header->biPlanes = 1;
  header->biBitCount = 32;
  GlobalUnlock(dib);
  ASSERT_TRUE(OpenClipboard(frame_));
  EmptyClipboard();
  SetClipboardData(CF_DIB, dib);
  CloseClipboard();
  spy_owner_ = this;
  Watch(frame_);
  ForEachViewKind([&](const std::string& where) {
    HWND view = State().view_window;
    if (const ScrapbookView* album = Scrapbook_ViewOf(view)) view = album->cells[0];
    Watch(view);
    RECT client{};
    GetClientRect(view, &client);
    where_ = where + " context menu";
    faults_ = Faults{};
    menu_loop_popup_ = true;
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessage(view, WM_RBUTTONDOWN, 0, middle);
    SendMessage(view, WM_RBUTTONUP, 0, middle);
    menu_loop_popup_ = false;
    Pump();
    Unwatch(view);
    EXPECT_EQ(faults_.mnemonics, std::vector<std::string>{});
    EXPECT_EQ(faults_.separators, std::vector<std::string>{});
    EXPECT_EQ(faults_.blanks, std::vector<std::string>{});
  });
  Unwatch(frame_);
  spy_owner_ = nullptr;
  EXPECT_GT(read_, 40);
  if (OpenClipboard(frame_)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// The archive-CD viewer (Kithseek > Archive CD) sets the main menu's popups after the frame:
// its entry tab as it opens, then with an entry marked, when Print is named for the entries.
class ArchiveCdMenuShapeTest : public ArchiveCdFrameFixture {};

TEST_F(ArchiveCdMenuShapeTest, TheViewersPopupsShowNoItemWithoutTextNorTwoSeparatorsTogether) {
  SearchCdInDrive();
  MakeFile(Path("People.gvx"), 4, 1);
  OpenFile(Path("People.gvx"));
  KsViewRecord* viewer = OpenViewer(kEntryTabCode);
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  std::vector<Faults> states = {Read(frame_, "entry tab")};
  ASSERT_TRUE(Choose(127)) << "Edit > Select Entry";
  Pump();
  ASSERT_EQ(KsIdSet_Count(&viewer->markSets[2]), 1u);
  states.push_back(Read(frame_, "entry tab, one marked"));
  EXPECT_EQ(ItemText(OpenPopup(kPopupFile), 106), String_Load(kKsTextPrintEntries));
  for (const Faults& f : states) {
    EXPECT_EQ(f.blanks, std::vector<std::string>{});
    EXPECT_EQ(f.separators, std::vector<std::string>{});
  }
}

}  // namespace

namespace {

TEST_F(MenuShapeTest, NoPopupGivesTwoItemsTheSameMnemonic) {
  for (const Faults& f : ReadInEachState()) EXPECT_EQ(f.mnemonics, std::vector<std::string>{});
  // The texts each view kind gives the items it renames at a view switch, also in a CD tree.
  FrameState& state = State();
  const int shown = state.view;
  for (const bool cd : {false, true}) {
    for (int kind = kViewKindFamilyPage; kind < kViewKindLimit; ++kind) {
      state.view = kind;
      state.current.cd_tree_mode = cd;
      Frame_UpdateMenuTexts(frame_);
      const std::string where =
          "texts of kind " + std::to_string(kind) + (cd ? " in a CD tree" : "");
      EXPECT_EQ(Read(frame_, where, false).mnemonics, std::vector<std::string>{});
    }
  }
  state.view = shown;
  state.current.cd_tree_mode = false;
  Frame_UpdateMenuTexts(frame_);
}

}  // namespace
namespace {

// In the viewer, Find Source has nothing to look in: it is grey. Find and Replace works on the
// family file from there as from every view: it leaves for the Family Page and opens its dialog.
TEST_F(ArchiveCdMenuShapeTest, TheViewersEditMenuGreysFindSourceAndFindAndReplaceLeavesForTheFile) {
  SearchCdInDrive();
  MakeFile(Path("People.gvx"), 4, 1);
  OpenFile(Path("People.gvx"));
  ASSERT_NE(OpenViewer(kEntryTabCode), nullptr);
  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, 216), "G");
  EXPECT_EQ(ItemState(edit, 654), "E");
  EXPECT_FALSE(Choose(216));
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  std::string asked;
  headless_set_idle_handler([&] {
    char title[128] = {};
    GetWindowText(GetActiveWindow(), title, sizeof title);
    asked = title;
    PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(Choose(654));
  Pump();
  headless_set_idle_handler({});
  EXPECT_EQ(asked, "Find and Replace");
  EXPECT_EQ(State().view, kViewKindFamilyPage);
}

}  // namespace
