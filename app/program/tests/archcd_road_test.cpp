// Kithseek > Archive CD (219) on the user's road: the command sent to the frame with a name-index
// CD made by adbmake in the CD drive opens the archive-CD viewer (view kind 22) on it, with its
// About box and, the first time, its terms; the main menu's popups then follow the viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/merge/file_merge.h"
#include "app/familypage/fpage.h"
#include "app/exchange/merge/tests/support/include_everyone.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/panes/tests/support/copy_cd.h"
#include "app/kithseekcd/panes/tests/support/image_cd.h"
#include "app/kithseekcd/panes/tests/support/search_cd.h"
#include "app/kithseekcd/engine/ks_id_set.h"
#include "platform/win/clipboard.h"
#include "platform/win/global_memory.h"
#include "app/kithseekcd/panes/tests/support/tree_cd.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/cd_tree_mode.h"
#include "app/program/frame/frame_window.h"
#include "app/program/tests/support/archcd_frame_fixture.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/ind_record.h"
#include "app/reports/narrative/gen_report.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "app/store/style_keys.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/boxes/text_block.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "tools/famtool/dump.h"
#include "wrapper/bitmaps.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

namespace {

std::vector<std::string> shown;

// The views are gvx's own, in the common view window it registers at start-up.
class ArchiveCdRoadTest : public ArchiveCdFrameFixture {
 protected:
  void SetUp() override {
    ArchiveCdFrameFixture::SetUp();
    std::string message;
    ASSERT_TRUE(TestCd_MakeNameCd(Path("disc"), {}, &message)) << message;
    drive_ = std::make_unique<TestCdDrive>(Path("disc") + "/cd", "NAMECD");
    // The program counts its drives as it starts; this one came after.
    drives_count();
    shown.clear();
    KsAbout_SetShownHook([](HWND box) {
      char caption[256] = {};
      GetWindowText(box, caption, sizeof caption);
      shown.emplace_back(caption);
      PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    TextViewer_SetOpenedHook([](const TextViewerRecord& viewer) {
      shown.emplace_back(viewer.caption);
      PostMessage(viewer.dialog, WM_COMMAND, IDOK, 0);
    });
    const std::string path = Path("People.gvx");
    MakeFile(path, 4, 1);
    OpenFile(path);
  }
};

TEST_F(ArchiveCdRoadTest, ArchiveCdOpensTheViewerOnTheCdInTheDrive) {
  ASSERT_TRUE(Choose(219)) << "Kithseek > Archive CD is offered";
  Pump();
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowMode, kKsModeNameIndex);
  EXPECT_STREQ(viewer->cdPath, "D:\\");
  EXPECT_EQ(viewer->dbOpen, 1u);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"About this Telvarin Data CD", "Terms of Use: LICENSE.DOC"}));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // The menus follow the viewer: nothing is marked on its index, so Print is grey and named for
  // the CD; Clear Search waits for a search; the People popup does not apply.
  HMENU file = OpenPopup(kPopupFile);
  EXPECT_EQ(ItemState(file, 106), "G");
  EXPECT_EQ(ItemText(file, 106), String_Load(374));
  EXPECT_EQ(ItemState(file, 107), "G");
  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, 131), "G");
  EXPECT_EQ(ItemState(edit, 130), viewer->goToEnabled != 0 ? "E" : "G");
  EXPECT_EQ(ItemState(edit, 121), "G");
  HMENU view = OpenPopup(kPopupView);
  EXPECT_EQ(ItemState(view, 201), "E");
  HMENU books = OpenPopup(kPopupBooks);
  for (int id : {233, 425, 234, 235}) EXPECT_EQ(ItemState(books, id), "G") << id;
  HMENU people = OpenPopup(kPopupPeople);
  for (int id : ItemIds(people)) {
    if (id > 0) {
      EXPECT_EQ(ItemState(people, id).substr(0, 1), "G") << id;
    }
  }

  // Back on the Family Page the CD is closed with its position, and the Edit menu is the
  // program's own again; the viewer again shows no terms.
  Command(201);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(viewer->dbOpen, 0u);
  edit = OpenPopup(kPopupEdit);
  for (int id : {127, 128, 129, 130, 131}) EXPECT_EQ(ItemState(edit, id), "-") << id;
  EXPECT_NE(ItemIds(edit).back(), 0) << "no separator left at the end";
  shown.clear();
  Command(219);
  Pump();
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  EXPECT_EQ(shown, std::vector<std::string>{"About this Telvarin Data CD"});
}

// With no CD drive at all, Archive CD sent to the frame (the menu offers none then) says so,
// where it said the memory had run out, and the Family Page stays; with the drive back the
// viewer opens.
TEST_F(ArchiveCdRoadTest, WithoutACdDriveArchiveCdSaysSoAndTheFamilyPageStays) {
  drive_.reset();
  drives_count();
  Command(219);
  Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], String_Load(10435));
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_TRUE(shown.empty());
  boxes_.clear();
  drive_ = std::make_unique<TestCdDrive>(Path("disc") + "/cd", "NAMECD");
  drives_count();
  ASSERT_TRUE(Choose(219));
  Pump();
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A data CD of trees: choosing its record tab shows the tree behind the entry read-only in place
// of the user's file; Merge then brings the tree's people into the user's file.
class ArchiveCdTreeRoadTest : public ArchiveCdRoadTest {
 protected:
  void SetUp() override {
    ArchiveCdRoadTest::SetUp();
    FileMergeUi ui;
    ui.include = IncludeEveryone;
    ui.decide = [](MergeContext*, MatchContext*, int) { return 1; };
    ui.sources = [](MergeContext*, int) { return 1; };
    ui.likely = [](MergeContext*, MatchContext*) { return 1; };
    ui.unmatched = [](MergeContext*) { return 1; };
    ui.complete = [](HWND, MergeContext*, MatchContext*) {};
    ui.pick = [](HWND, MergeContext*, std::uint32_t) { return 0u; };
    FileMerge_SetUi(&ui);
    // The reports' rich text goes through the narrative reports' pool, which gvx makes at
    // start-up.
    GenRpt_InitMemory();
    std::vector<std::string> packed;
    for (int people : {7, 3}) {
      const std::string tree = Path("tree" + std::to_string(people) + ".gvx");
      MakeFile(tree, people, 1);
      FamilyFile* file = DB_Open(tree.c_str(), nullptr, 0);
      ASSERT_NE(file, nullptr);
      WriteOwnTitles(file);
      DB_Close(file);
      packed.push_back(TreeCd_Pack(tree, tree));
      ASSERT_FALSE(packed.back().empty());
    }
    std::string error;
    ASSERT_TRUE(TreeCd_Write(Path("treecd"), packed, &error)) << error;
    drive_->Insert(Path("treecd"), "TREECD");
  }
  void TearDown() override {
    FileMerge_SetUi(nullptr);
    ArchiveCdRoadTest::TearDown();
    GenRpt_FreeMemory();
  }
  // A custom report titled automatically and a kinship report of natural parents only, each
  // set apart from the defaults, so that what the frame writes into a tree shows.
  static void WriteOwnTitles(FamilyFile* file) {
    const StyleSet report = Style_GetSet(file, 8);
    Style_SetString(file, report, 0, 0, kStyleKeyTitleIndividual, "Own title");
    Style_SetValue(file, report, 0, 0, kStyleKeyAutoTitle, 1, 0);
    Style_SetValue(file, Style_GetSet(file, 5), 0, 0, kStyleKeyKinNatural, 1, 0);
  }
  struct Titles {
    std::string title;
    std::uint32_t automatic;
    std::uint32_t natural_only;
    bool operator==(const Titles&) const = default;
  };
  static Titles TitlesOf(FamilyFile* file) {
    char title[128] = {};
    const StyleSet report = Style_GetSet(file, 8);
    Style_GetString(file, report, 0, 0, kStyleKeyTitleIndividual, title, sizeof title);
    return {title, Style_GetValue(file, report, 0, 0, kStyleKeyAutoTitle),
            Style_GetValue(file, Style_GetSet(file, 5), 0, 0, kStyleKeyKinNatural)};
  }
  static std::string Dump(FamilyFile* file) {
    std::ostringstream out;
    Famtool_Dump(file, false, out);
    return out.str();
  }
  // A click on the tab, as the user makes it.
  void ClickTab(KsViewRecord* viewer, int tab) {
    const int x = viewer->tabs[tab].x + viewer->tabWidth / 3;
    const int y = viewer->tabs[tab].y + viewer->tabHeight / 2;
    SendMessage(viewer->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(viewer->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }
};

TEST_F(ArchiveCdTreeRoadTest, ATreeShowsReadOnlyInPlaceOfTheFileAndMergesIntoIt) {
  const std::string user = State().current.file_path.data();
  const std::string before = Dump(State().current.file);
  ASSERT_TRUE(Choose(219));
  Pump();
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(viewer->windowMode, kKsModeArchive);
  ASSERT_EQ(viewer->recordStyle, 4);
  const std::int16_t entry_tab = viewer->tabOfIndirect;
  ASSERT_EQ(viewer->curTab, entry_tab);

  ClickTab(viewer, viewer->tabOfRecord);
  FrameDoc& doc = State().current;
  ASSERT_TRUE(doc.cd_tree_mode);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_TRUE(DB_IsReadOnly(doc.file));
  EXPECT_EQ(Ind_InUseCount(doc.file), 7u);
  const std::string first = doc.file_path.data();
  EXPECT_NE(first, user);
  EXPECT_STREQ(State().saved.file_path.data(), user.c_str());
  EXPECT_EQ(Dump(State().saved.file), before) << "the user's file is left as it was";

  // Kithseek > Archive CD leaves the tree (its file goes) and shows the viewer again on the CD it
  // kept open, at the tab before.
  shown.clear();
  ASSERT_TRUE(Choose(219));
  Pump();
  ASSERT_EQ(State().view, kViewKindArchiveCdViewer);
  EXPECT_FALSE(State().current.cd_tree_mode);
  EXPECT_STREQ(State().current.file_path.data(), user.c_str());
  EXPECT_NE(::access(first.c_str(), F_OK), 0) << "the first tree's file went with it";
  EXPECT_TRUE(shown.empty()) << "no About box: the CD was not opened again";
  EXPECT_EQ(viewer->curTab, entry_tab);

  // The second tree gets a file of its own.
  HWND list = GetDlgItem(viewer->hwnd, 1018);
  ASSERT_NE(list, nullptr);
  SendMessage(list, 2065, 1, 1);
  ClickTab(viewer, viewer->tabOfRecord);
  ASSERT_TRUE(State().current.cd_tree_mode);
  EXPECT_EQ(Ind_InUseCount(State().current.file), 3u);
  const std::string second = State().current.file_path.data();
  EXPECT_NE(second, first);

  // Merge (258): the tree's people come into the user's file, and the viewer shows its CD.
  answers_ = {IDNO, IDYES};
  Command(258);
  Pump();
  EXPECT_FALSE(State().current.cd_tree_mode);
  EXPECT_STREQ(State().current.file_path.data(), user.c_str());
  EXPECT_EQ(Ind_InUseCount(State().current.file), 4u + 3u);
  EXPECT_NE(::access(second.c_str(), F_OK), 0) << "the tree's file is deleted";
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
}

// The colour the collection's picture has at (x, y) of an area it tiles from its top-left corner.
COLORREF TileColour(const DibRecord& picture, int x, int y) {
  const BITMAPINFOHEADER& head = picture.dib->bmiHeader;
  const int w = head.biWidth;
  const int h = head.biHeight;
  const auto* bits = static_cast<const unsigned char*>(DIB_BitBuffer(&picture));
  const int stride = (w + 3) / 4 * 4;
  const unsigned index = bits[(h - 1 - y % h) * stride + x % w];
  const auto* table = reinterpret_cast<const unsigned char*>(picture.dib) + head.biSize;
  return RGB(table[4 * index + 2], table[4 * index + 1], table[4 * index]);
}

// While a tree is shown the frame is tiled with the collection's picture through that picture's
// palette, and the tree's custom report bears the tree's name; leaving the tree brings back the
// Family Page colour and the program palette, and the user's own settings were never touched.
TEST_F(ArchiveCdTreeRoadTest, ATreeShowsTheCollectionsSkyAndItsOwnTitleUntilItIsLeft) {
  FamilyFile* user = State().current.file;
  WriteOwnTitles(user);
  const Titles users_titles = TitlesOf(user);
  ASSERT_EQ(users_titles, (Titles{"Own title", 1, 1}));
  DibRecord picture{};
  ASSERT_NE(DIB_Load(Instance(), kCdTreePicture, &picture), nullptr);
  ASSERT_EQ(picture.dib->bmiHeader.biBitCount, 8);
  const int w = picture.dib->bmiHeader.biWidth;
  const int h = picture.dib->bmiHeader.biHeight;

  ASSERT_TRUE(Choose(219));
  Pump();
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ClickTab(viewer, viewer->tabOfRecord);
  FrameState& state = State();
  ASSERT_TRUE(state.current.cd_tree_mode);

  // The palette in use is the picture's: its 256 colours in the order of its colour table.
  HPALETTE shown = Frame_ShownPalette(state);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, state.palette);
  std::vector<PALETTEENTRY> entries(256);
  ASSERT_EQ(GetPaletteEntries(shown, 0, 0, nullptr), 256u);
  GetPaletteEntries(shown, 0, 256, entries.data());
  const auto* table =
      reinterpret_cast<const unsigned char*>(picture.dib) + picture.dib->bmiHeader.biSize;
  for (int i : {0, 40, 255}) {
    EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue),
              RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]))
        << i;
  }

  // The frame's background: the picture repeated from the top-left corner, across tile edges.
  // The frame erases into a surface of its size (on the screen its children cover most of it).
  RECT client{};
  GetClientRect(frame_, &client);
  ASSERT_GT(client.right, 3 * w);
  ASSERT_GT(client.bottom, 4 * h);
  HDC screen = GetDC(frame_);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ before = SelectObject(dc, surface);
  SendMessage(frame_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  std::set<COLORREF> seen;
  for (const POINT p : {POINT{3, 5}, POINT{w + 3, 5}, POINT{3, h + 5}, POINT{2 * w + 17, 3 * h + 9},
                        POINT{w - 1, h - 1}, POINT{w, h}, POINT{20, 16}, POINT{w + 20, h + 16}}) {
    EXPECT_EQ(GetPixel(dc, p.x, p.y), TileColour(picture, p.x, p.y)) << p.x << "," << p.y;
    seen.insert(GetPixel(dc, p.x, p.y));
  }
  EXPECT_GT(seen.size(), 2u) << "clouds and sky, not one colour";
  // A button with a see-through face shows the same sky behind it.
  RECT bar{};
  GetClientRect(state.current.status_bar, &bar);
  ASSERT_GT(bar.right, 20);
  ASSERT_GT(bar.bottom, 8);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &client, black);
  EXPECT_EQ(Frame_PaintBackground(state.current.status_bar, dc), 1);
  EXPECT_EQ(GetPixel(dc, 20, 8), TileColour(picture, 20, 8));

  // The tree names its custom report after itself and shows every parental relationship; the
  // custom report reads that title.
  FamilyFile* tree = state.current.file;
  const std::string name = "Collection Tree " + std::to_string(state.current.cd_tree_numbers[1]);
  EXPECT_EQ(TitlesOf(tree), (Titles{name, 0, 0}));
  // The reports open on an individual: the user's choice of one, as the Family Page reports it.
  Frame_SetSelection(frame_, 1, 0);
  ASSERT_TRUE(Choose(248));
  Pump();
  ASSERT_EQ(state.view, kViewKindCustomListReport);
  EXPECT_STREQ(ChartBox_CountText(View_GetState(state.view_window)), name.c_str());
  EXPECT_EQ(TitlesOf(state.saved.file), users_titles);

  // Kithseek > Archive CD leaves the tree: the Family Page colour through the program palette.
  ASSERT_TRUE(Choose(219));
  Pump();
  ASSERT_FALSE(state.current.cd_tree_mode);
  EXPECT_EQ(Frame_ShownPalette(state), state.palette);
  EXPECT_EQ(state.cd_tree_pictures.picture256.dib, nullptr);
  EXPECT_EQ(state.cd_tree_pictures.palette, nullptr);
  SendMessage(frame_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(GetPixel(dc, 20, 16), Frame_LoadColors() & 0xFFFFFF);
  FillRect(dc, &client, black);
  EXPECT_EQ(Frame_PaintBackground(state.current.status_bar, dc), 0);
  EXPECT_EQ(GetPixel(dc, 20, 8), RGB(0, 0, 0)) << "nothing painted";
  EXPECT_EQ(TitlesOf(state.current.file), users_titles);
  DeleteObject(black);
  SelectObject(dc, before);
  DeleteObject(surface);
  DeleteDC(dc);
  ReleaseDC(frame_, screen);
  DIB_Delete(&picture);
}

}  // namespace

// An archive CD of page images: the record tab shows the record's page; pages marked with Edit >
// Select Page print one to a PDF page with their captions through File > Print (609 to the
// frame, kind 23 off screen, the print dialog answered as a user does).
class ArchiveCdImageRoadTest : public ArchiveCdRoadTest {
 protected:
  void SetUp() override {
    ArchiveCdRoadTest::SetUp();
    // gvx's start-up registers the image viewer with the picture controls, and the views'
    // scrolling pane (winmain.cpp).
    ImgVwr_RegisterClass();
    ScrollPane_Register();
    std::string error;
    ASSERT_TRUE(ImageCd_Write(Path("imagecd"), 4, "Parish registers", false, {}, &error)) << error;
    drive_->Insert(Path("imagecd"), "IMAGECD");
  }
  KsViewRecord* ShowImagePage() {
    if (!Choose(219)) return nullptr;
    Pump();
    KsViewRecord* viewer = Viewer();
    if (viewer == nullptr || viewer->recordStyle != 2) return nullptr;
    SendMessage(viewer->hwnd, kKsMsgSelectTab, 7, 0);
    Pump();
    return viewer;
  }
  void NextPage(KsViewRecord* viewer) {
    SendMessage(viewer->hwnd, WM_KEYDOWN, VK_NEXT, 0);
    Pump();
  }
  // File > Print as the menu sends it, the print dialog's OK and the file's name.
  void PrintTo(KsViewRecord* viewer, const std::string& pdf) {
    // The scripted user answers when the program waits for nothing but input; the viewer's CD
    // watch would keep it waiting on its timer instead.
    KillTimer(viewer->hwnd, kKsTimerCd);
    DialogScript user(
        {DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    ASSERT_TRUE(Choose(106));
    Pump();
  }
  // The colour (0xRRGGBB) at the middle of the picture area of page n, 50 dots a inch.
  static std::uint32_t PagePixel(const std::string& pdf, int page, double x, double y) {
    const std::string ppm = pdf + "-" + std::to_string(page);
    std::system(("pdftoppm -r 50 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                 " -singlefile '" + pdf + "' '" + ppm + "'")
                    .c_str());
    FILE* f = std::fopen((ppm + ".ppm").c_str(), "rb");
    if (f == nullptr) return 0xFFFFFFFF;
    int w = 0, h = 0, max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3) {
      std::fclose(f);
      return 0xFFFFFFFF;
    }
    std::fgetc(f);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    const std::size_t got = std::fread(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    const int px = static_cast<int>(x * w), py = static_cast<int>(y * h);
    const std::size_t at = (static_cast<std::size_t>(py) * w + px) * 3;
    if (at + 2 >= got) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2]);
  }
};

TEST_F(ArchiveCdImageRoadTest, MarkedPagesPrintOneToAPageWithTheirCaptions) {
  KsViewRecord* viewer = ShowImagePage();
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(GetDlgItem(viewer->hwnd, 1018), nullptr) << "the page image is shown " << viewer->curTab << " " << viewer->tabOfRecord << " " << (viewer->picture != nullptr) << " " << boxes_.size() << (boxes_.empty() ? "" : boxes_.front()) << " pos " << viewer->recordPos2 << " " << (viewer->picture->memory != nullptr) << " " << viewer->flags;
  // Select Page on pages 1, 2 and 4 through the Edit menu, as the user chooses it.
  for (int page = 0; page < 4; ++page) {
    if (page != 2) {
      HMENU edit = OpenPopup(kPopupEdit);
      EXPECT_EQ(ItemText(edit, 127), String_Load(1725)) << page;
      ASSERT_TRUE(Choose(127));
      Pump();
      EXPECT_EQ(ItemText(OpenPopup(kPopupEdit), 127), String_Load(1726)) << page;
    }
    if (page < 3) NextPage(viewer);
  }
  ASSERT_EQ(KsIdSet_Count(&viewer->markSets[3]), 3u);
  HMENU file = OpenPopup(kPopupFile);
  EXPECT_EQ(ItemState(file, 106), "E");
  EXPECT_EQ(ItemText(file, 106), String_Load(1784));

  const std::string pdf = Path("pages.pdf");
  PrintTo(viewer, pdf);
  ASSERT_EQ(PdfPageCount(pdf), 3) << "one page per marked image";
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  const std::string images = CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;
  const int pages_of_marks[] = {0, 1, 3};
  for (int p = 1; p <= 3; ++p) {
    const std::string text = WordsOf(PdfPageText(pdf, p));
    EXPECT_NE(text.find("Data CD 5678: "), std::string::npos) << text;
    EXPECT_NE(text.find("Parish registers, Book 1. Film 1234"), std::string::npos) << text;
    EXPECT_NE(text.find("Printed"), std::string::npos) << text;
    // The picture fills the page's width: its middle has the page's blue.
    const std::uint32_t colour = PagePixel(pdf, p, 0.5, 0.3);
    EXPECT_NEAR(static_cast<int>(colour & 0xFF), ImageCd_Blue(pages_of_marks[p - 1]), 6)
        << std::hex << colour;
  }
  // The print never touched the family file's undo step.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ArchiveCdImageRoadTest, WithNoMarksTheShownPagePrintsAlone) {
  KsViewRecord* viewer = ShowImagePage();
  ASSERT_NE(viewer, nullptr);
  NextPage(viewer);
  const std::string pdf = Path("shown.pdf");
  PrintTo(viewer, pdf);
  ASSERT_EQ(PdfPageCount(pdf), 1);
  EXPECT_NEAR(static_cast<int>(PagePixel(pdf, 1, 0.5, 0.3) & 0xFF), ImageCd_Blue(1), 6);
}

// A page too short for its caption and the 300 units above it prints neither the caption nor the
// picture; on the same CD a page of ordinary height prints both. The printed pages' margins are
// the page print view's own (style set 17), set so that the body is an inch square.
TEST_F(ArchiveCdImageRoadTest, APageTooShortForItsCaptionPrintsNeitherCaptionNorPicture) {
  // A long volume name of short words: its caption is wider than the page and takes many lines
  // on a narrow one.
  std::string volume;
  while (volume.size() < 120) volume += "Parish registers ";
  std::string error;
  ASSERT_TRUE(ImageCd_Write(Path("longcd"), 2, volume, false, {}, &error)) << error;
  drive_->Insert(Path("longcd"), "LONGCD");
  KsViewRecord* viewer = ShowImagePage();
  ASSERT_NE(viewer, nullptr);
  const std::string pdf = Path("tall.pdf");
  PrintTo(viewer, pdf);
  ASSERT_EQ(PdfPageCount(pdf), 1);
  EXPECT_NE(WordsOf(PdfPageText(pdf, 1)).find("Data CD 5678"), std::string::npos)
      << "the caption wraps";
  EXPECT_EQ(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | wc -l"), "1\n");

  FamilyFile* file = State().current.file;
  const StyleSet set = Style_GetSet(file, 17);
  const float margins[] = {9.5f, 3.75f, 0.5f, 3.75f};  // top, left, bottom, right (inches)
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &margins[i], sizeof bits);
    Style_StoreValue(file, set, 0, 0, (49u + static_cast<std::uint32_t>(i)) * 2048u, bits, 0);
  }
  const std::string short_pdf = Path("short.pdf");
  PrintTo(viewer, short_pdf);
  ASSERT_EQ(PdfPageCount(short_pdf), 1) << "the page is still printed";
  EXPECT_EQ(WordsOf(PdfPageText(short_pdf, 1)), "");
  EXPECT_EQ(CommandOutput("pdfimages -list '" + short_pdf + "' | tail -n +3 | wc -l"), "0\n");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// After a jump to another CD's folder (as a set's VU.INI names one) the tool bar shows Back;
// Back, pressed on the bar, opens the folder the jump left and hides the button again.
TEST_F(ArchiveCdRoadTest, BackOnTheToolBarFollowsAJumpAndReturnsFromIt) {
  std::string message;
  ASSERT_TRUE(TestCd_MakeNameCd(Path("disc") + "/cd/SET2", {}, &message)) << message;
  ASSERT_TRUE(Choose(219));
  Pump();
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  HWND bar = State().current.tool_bar;
  const auto back = [&]() -> HWND {
    const ToolbarRec* rec = Tbar_Record(bar);
    for (int i = 0; rec != nullptr && i < rec->count; ++i) {
      if (rec->buttons[i].command == 723) return GetDlgItem(bar, rec->first_id + i);
    }
    return nullptr;
  };
  // Shown or hidden on the bar itself (the fixture's frame need not be on screen).
  const auto shown = [&] { return (GetWindowLong(back(), GWL_STYLE) & WS_VISIBLE) != 0; };
  ASSERT_NE(back(), nullptr) << "the viewer's bar has Back";
  EXPECT_FALSE(shown()) << "no jump yet";

  ASSERT_EQ(ArchCD_PushPath(viewer, "D:\\SET2\\cd\\"), 1);
  Pump();
  EXPECT_EQ(viewer->pathDepth, 1);
  EXPECT_TRUE(shown());
  // Another view and back again: the bar is loaded afresh and still shows it.
  Command(201);
  Command(219);
  Pump();
  viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(shown());

  // The press as the bar reports it: the frame asks the bar which command was pressed.
  HWND button = back();
  SendMessage(bar, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
              reinterpret_cast<LPARAM>(button));
  Pump();
  EXPECT_EQ(viewer->pathDepth, 0);
  EXPECT_STREQ(viewer->cdPath, "D:\\");
  EXPECT_EQ(viewer->dbOpen, 1u);
  EXPECT_FALSE(shown());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The marked entries of an archive CD's entry tab on the user's road: Edit > Select Entry marks
// the current entry, File > Print prints the marked-entry list (the print dialog's OK and the
// file's name), and Edit > Copy puts the list's text on the clipboard.
TEST_F(ArchiveCdRoadTest, MarkedEntriesPrintFromTheFileMenuAndCopyFromTheEditMenu) {
  std::vector<std::vector<std::int32_t>> numbers;
  std::string error;
  ASSERT_TRUE(SearchCd_Write(Path("searchcd"), 1, 1, &numbers, &error)) << error;
  drive_->Insert(Path("searchcd"), "SEARCHCD");
  ASSERT_TRUE(Choose(219));
  Pump();
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  ASSERT_EQ(viewer->windowMode, kKsModeArchive);
  KillTimer(viewer->hwnd, kKsTimerCd);
  SendMessage(viewer->hwnd, kKsMsgSelectTab, 6, 0);
  Pump();
  EXPECT_FALSE(Choose(106)) << "nothing is marked yet";
  ASSERT_TRUE(Choose(127));
  Pump();
  ASSERT_EQ(KsIdSet_Count(&viewer->markSets[2]), 1u);

  const std::string pdf = Path("marked.pdf");
  {
    DialogScript user(
        {DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    ASSERT_TRUE(Choose(106));
    Pump();
  }
  ASSERT_EQ(PdfPageCount(pdf), 1);
  const std::string text = WordsOf(PdfPageText(pdf, 1));
  EXPECT_NE(text.find("Data CD 4321:"), std::string::npos) << text;
  EXPECT_NE(text.find("Baker, John Label : Baker, John"), std::string::npos) << text;
  EXPECT_EQ(text.find("Smith"), std::string::npos) << text;
  EXPECT_EQ(State().view, kViewKindArchiveCdViewer);
  EXPECT_TRUE(IsWindowEnabled(viewer->hwnd));

  ASSERT_TRUE(Choose(122));
  Pump();
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  const std::string copied = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : "";
  if (data != nullptr) GlobalUnlock(data);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_NE(copied.find("Label : Baker, John"), std::string::npos) << copied;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The road test with the program's own Family Page, which a copied person is shown on.
class ArchiveCdCopyRoadTest : public ArchiveCdRoadTest {
 protected:
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }
  std::string Dump() {
    std::ostringstream out;
    Famtool_Dump(State().current.file, true, out);
    return out.str();
  }
  // A press of the page's button with the mouse; the copy dialog answered with its second choice
  // (someone new) and its start, then the import's OK. False when no copy dialog came.
  bool CopyWith(HWND button) {
    std::string caption;
    DialogScript user({CopyCd_AnswerNew(&caption), DialogScript::PressOk, DialogScript::Nothing});
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Pump();
    return !caption.empty();
  }
};

// A CD record copied into the family file on the user's road: the entry page's Copy button
// pressed with the mouse, the copy dialog and the import answered; the person is in the file
// (famtool's dump). Edit > Undo, named for the copy, takes all of it back and Redo puts it again;
// a copy through the page's import button then shows the person on the Family Page.
TEST_F(ArchiveCdCopyRoadTest, ACopiedRecordIsUndoneFromTheEditMenuAndShownOnTheFamilyPage) {
  std::vector<std::vector<std::int32_t>> numbers;
  std::string error;
  ASSERT_TRUE(CopyCd_Write(Path("copycd"), /*buttons=*/true, &numbers, &error)) << error;
  drive_->Insert(Path("copycd"), "COPYCD");
  FamilyFile* file = State().current.file;
  const std::string before = Dump();
  ASSERT_EQ(before.find("Peter /Brown/"), std::string::npos);
  const std::uint32_t people = Ind_InUseCount(file);
  const std::uint32_t shown_ind = State().current.current_ind;
  const std::uint32_t shown_mrg = State().current.current_mrg;
  ASSERT_TRUE(Choose(219));
  Pump();
  KsViewRecord* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  KillTimer(viewer->hwnd, kKsTimerCd);
  SendMessage(viewer->hwnd, kKsMsgSelectTab, 6, 0);
  Pump();
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 120), "G") << "nothing copied yet";
  HWND copy = GetDlgItem(viewer->hwnd, 1004);
  ASSERT_NE(copy, nullptr) << "the entry page draws its Copy button";
  ASSERT_TRUE(CopyWith(copy)) << "the copy dialog was shown";
  EXPECT_EQ(Ind_InUseCount(file), people + 1);
  EXPECT_NE(Dump().find("Peter /Brown/"), std::string::npos);
  const std::uint32_t copied = State().current.current_ind;
  EXPECT_NE(copied, shown_ind);

  HMENU edit = OpenPopup(kPopupEdit);
  EXPECT_EQ(ItemState(edit, 120), "E");
  EXPECT_NE(ItemText(edit, 120).find(String_Load(3378)), std::string::npos) << ItemText(edit, 120);
  ASSERT_TRUE(Choose(120));
  Pump();
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(State().current.current_ind, shown_ind) << "the person shown before";
  EXPECT_EQ(State().current.current_mrg, shown_mrg);
  ASSERT_TRUE(Choose(120)) << "Redo";
  Pump();
  EXPECT_EQ(Ind_InUseCount(file), people + 1);
  EXPECT_EQ(State().current.current_ind, copied);
  ASSERT_TRUE(Choose(120));
  Pump();
  EXPECT_EQ(Dump(), before);

  // The entry page's import button; then the Family Page shows the copied man alone.
  ASSERT_TRUE(CopyWith(GetDlgItem(viewer->hwnd, 1023)));
  EXPECT_NE(Dump().find("Peter /Brown/"), std::string::npos);
  const std::uint32_t again = State().current.current_ind;
  Command(201);
  ASSERT_EQ(State().view, kViewKindFamilyPage);
  FamPageState* page = FamPage_FrameRecord(State());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->husband, again);
  EXPECT_EQ(page->wife, 0u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}
