// The scrapbook in the program's real main frame, headless: View > Scrapbook of the current
// individual with its items in cells and the random-edit test's queries; items inserted at the
// selected cell through Picture/Object > Insert Picture/Object and the picture open dialog, a
// picture dropped on a chosen cell, deleted with its question and brought back by Undo, the
// default preferred pictures of a first item and the Family Page's Scrapbook button following
// the album; sorting by caption keeping equal captions in album order; the item information
// dialog's fields stored and read back (and a read-only file locking them); the format and
// options dialogs through the view settings dispatch; Edit > Find Picture/Object stepping through
// the album; a video clip double-clicked in its cell playing inside the cell until it ends or
// its window goes, and a clip that cannot be decoded answering with a message.
#include "app/scrapbook/view/scrap_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/familypage/fpage.h"
#include "app/familypage/random_edit.h"
#include "app/names/style_access.h"
#include "app/program/frame/file_commands.h"
#include "app/program/frame/object_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/dragdrop.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_insert.h"
#include "app/scrapbook/view/scrap_cell.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/view/scrap_info.h"
#include "app/scrapbook/scrap_items.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/tests/support/fake_drag.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

namespace img = gvx::imaging;

constexpr int kCmdScrapbook = 218;
constexpr int kCmdPersonScrapbook = 618;
constexpr int kCmdUndo = 120;
constexpr int kCmdSort = 313;
constexpr int kCmdFormat = 309;
constexpr int kCmdOptions = 294;
constexpr unsigned kStrDeleteItem = 6159;

std::string Png(std::uint32_t w, std::uint32_t h) {
  const std::vector<unsigned char> bytes = img::EncodePng(img::testing::Pattern(w, h));
  return std::string(bytes.begin(), bytes.end());
}

class ScrapViewTest : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  // The cells' painting makes the drawing layer's stock records, which the program gives back
  // only as it ends; they are made again when next needed.
  void TearDown() override {
    FrameFixture::TearDown();
    G32_Uninitialize();
  }
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }

  FamilyFile* File() { return State().current.file; }

  std::string PngFile(const std::string& name, std::uint32_t w, std::uint32_t h) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << Png(w, h);
    return path;
  }

  // Individual 1's scrapbook with pictures captioned as given, in album order.
  std::vector<std::uint32_t> Album(const std::vector<std::string>& captions) {
    MakeFile(Path("album.gvx"), 2, 1);
    OpenFile(Path("album.gvx"));
    FamilyFile* file = File();
    Undo_Begin(file, 0);
    std::vector<std::uint32_t> made;
    for (std::size_t k = 0; k < captions.size(); ++k) {
      const std::string png = PngFile("p" + std::to_string(k) + ".png", 20 + 4 * k, 16);
      const std::uint32_t a = Pic_InsertFromFile(file, png.c_str(), 0);
      std::string caption = captions[k];
      Rec_SetFieldFromText(file, a, ATTCH_CAPTION, caption.data(), nullptr, 0);
      const std::uint32_t position =
          std::max(Ind_GetAttachCount(file, 1) + 1, kAttachFirstScrapbook);
      Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, 1);
      Ind_SetAttach(file, 1, IND_ATTCHS, position, a);
      made.push_back(a);
    }
    Undo_Begin(file, 0);
    return made;
  }

  // The current individual's scrapbook, as the Family Page's Scrapbook button opens it.
  void OpenScrapbook() {
    ShowView(kViewKindFamilyPage);
    Command(kCmdPersonScrapbook);
    Pump();
  }

  // Individual 1's scrapbook holding an object made from the clip through Insert Object.
  std::uint32_t ClipAlbum(const std::string& clip) {
    MakeFile(Path("clips.gvx"), 2, 1);
    OpenFile(Path("clips.gvx"));
    FamilyFile* file = File();
    Undo_Begin(file, 0);
    const std::uint32_t a = Obj_InsertObjectDialog(file, 0, frame_, clip.c_str());
    if (a != 0) {
      Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, 1);
      Ind_SetAttach(file, 1, IND_ATTCHS, kAttachFirstScrapbook, a);
    }
    Undo_Begin(file, 0);
    return a;
  }

  ScrapbookView* View() { return Scrapbook_ViewOf(State().view_window); }
  LRESULT Query(int what) { return SendMessage(State().view_window, kMsgScrapTestQuery, what, 0); }
  void GoTo(std::uint32_t item) { SendMessage(State().view_window, kMsgScrapTestGoTo, 1, item); }

  std::vector<std::uint32_t> Items() {
    std::vector<std::uint32_t> items;
    const std::uint32_t n = Ind_GetAttachCount(File(), 1);
    for (std::uint32_t p = kAttachFirstScrapbook; p <= n; ++p)
      items.push_back(Ind_GetAttach(File(), 1, IND_ATTCHS, p));
    return items;
  }

  // Picture/Object > Insert Picture/Object with the file typed into the open dialog.
  // The open dialog is given the file; the picture editor the chosen picture then passes
  // through is answered OK.
  void InsertPicture(const std::string& png) {
    bool typed = false;
    HWND open = nullptr;
    headless_set_idle_handler([&] {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || dialog == frame_) return;
      if (typed) {
        if (dialog != open) PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return;
      }
      typed = true;
      open = dialog;
      SetDlgItemText(dialog, edt1, png.c_str());
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(Choose(kCmdInsertPicture));
    headless_set_idle_handler(nullptr);
    EXPECT_TRUE(typed);
  }
};

TEST_F(ScrapViewTest, ViewScrapbookShowsTheItemsInCellsAndAnswersTheTestQueries) {
  const std::vector<std::uint32_t> a = Album({"Wedding", "Farm", "Ship"});
  ShowView(kViewKindFamilyPage);
  Command(kCmdScrapbook);
  Pump();
  ASSERT_EQ(State().view, kViewKindScrapbook);
  ScrapbookView* v = View();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->owner_is_individual, 1u);
  EXPECT_EQ(SendMessage(State().view_window, kMsgViewOnMarriage, 0, 0), 0);
  // The cells show positions 10.. in reading order: three items, the next empty cell enabled,
  // the ones after it disabled.
  ASSERT_GE(v->cells_per_page, 5);
  for (int k = 0; k < 3; ++k) {
    const ScrapCell* cell = ScrapCell_Of(v->cells[k]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->attachment, a[static_cast<std::size_t>(k)]);
    EXPECT_EQ(cell->position, 10 + k);
  }
  EXPECT_TRUE(IsWindowEnabled(v->cells[3]));
  EXPECT_EQ(ScrapCell_Of(v->cells[3])->attachment, 0u);
  EXPECT_FALSE(IsWindowEnabled(v->cells[4]));
  // The caption button of an item without details shows the empty picture.
  char name[64] = {};
  GetWindowText(ScrapCell_Of(v->cells[0])->caption_button, name, sizeof name);
  EXPECT_EQ(std::string(name), "GVXBmpScrapCapEmpty");

  EXPECT_EQ(Query(2), 3);
  EXPECT_EQ(Query(3), v->cells_per_page);
  EXPECT_EQ(Query(4), 0);
  EXPECT_EQ(Query(5), 0);
  EXPECT_EQ(Query(6), Attch_GetType(File(), a[0], ATTCH_TYPE));
  EXPECT_EQ(Query(99), -1);
  GoTo(2);
  EXPECT_EQ(Query(5), 2);
  EXPECT_EQ(SendMessage(State().view_window, kMsgFindObjectPosition, 0, 0), 12);
  GoTo(3);
  EXPECT_EQ(Query(6), -1) << "the empty cell after the last item";
  // Past count + 1 the selection stops at the first empty position.
  GoTo(40);
  EXPECT_EQ(Query(5), 3);
  EXPECT_EQ(SendMessage(State().view_window, kMsgScrapTestGoTo, 7, 0), -1);
  // Keys: Home, then Right twice, then Left.
  HWND w = State().view_window;
  SendMessage(w, WM_KEYDOWN, VK_HOME, 0);
  SendMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessage(w, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(Query(5), 1);
  // Page Down has no page to go to.
  SendMessage(w, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(Query(4), 0);
}

TEST_F(ScrapViewTest, InsertAtTheSelectedCellDeleteWithItsQuestionAndUndo) {
  const std::vector<std::uint32_t> a = Album({"One", "Two", "Three"});
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  GoTo(1);
  InsertPicture(PngFile("new.png", 40, 30));
  std::vector<std::uint32_t> items = Items();
  ASSERT_EQ(items.size(), 4u);
  const std::uint32_t added = items[1];
  EXPECT_EQ(items, (std::vector<std::uint32_t>{a[0], added, a[1], a[2]}));
  EXPECT_EQ(Attch_GetIndOwner(File(), added, ATTCH_IND_OWNER), 1u);
  EXPECT_EQ(Attch_TestFlag(File(), added, ATTCH_IN_SCRAPBOOK), 1);
  EXPECT_EQ(ScrapCell_Of(View()->cells[1])->attachment, added) << "the cell shows it at once";

  // Delete asks first; No keeps the item.
  answers_.push_back(IDNO);
  SendMessage(State().view_window, WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrDeleteItem)) << boxes_[0];
  EXPECT_EQ(Items().size(), 4u);
  answers_.push_back(IDYES);
  SendMessage(State().view_window, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Items(), (std::vector<std::uint32_t>{a[0], a[1], a[2]}));
  EXPECT_EQ(ScrapCell_Of(View()->cells[1])->attachment, a[1]);
  // Undo brings it back where it was.
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(Items(), (std::vector<std::uint32_t>{a[0], added, a[1], a[2]}));
  EXPECT_EQ(ScrapCell_Of(View()->cells[1])->attachment, added);
}

// A double click on a cell opens its picture in the picture viewer (its image control 1000 of
// the viewer's class, showing the picture's own size).
TEST_F(ScrapViewTest, ADoubleClickOpensTheCellsPictureInThePictureViewer) {
  Album({"Wedding"});
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  HWND cell = View()->cells[0];
  ASSERT_NE(ScrapCell_Of(cell)->attachment, 0u);
  bool viewer = false;
  headless_set_idle_handler([&] {
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || dialog == frame_) return;
    char name[64] = {};
    HWND image = GetDlgItem(dialog, 1000);
    if (image != nullptr) GetClassName(image, name, sizeof name);
    viewer = viewer || std::string(name) == "GVXClassImgVwr";
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  SendMessage(cell, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(viewer);
}

TEST_F(ScrapViewTest, AFirstItemBecomesThePreferredPictureAndTheFamilyPageShowsTheAlbum) {
  Album({});
  ShowView(kViewKindFamilyPage);
  FamPageState* page = FamPage_FrameRecord(State());
  ASSERT_NE(page, nullptr);
  char name[64] = {};
  GetWindowText(GetDlgItem(page->hwndPage, kFpHusbandScrapbook), name, sizeof name);
  EXPECT_EQ(std::string(name), "GVXBmpScrapbookEmpty");
  Command(kCmdPersonScrapbook);
  Pump();
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(Query(2), 0);
  // An empty album offers no printing and no sort.
  EXPECT_EQ(ItemState(OpenPopup(kPopupFile), 106)[0], 'G');
  EXPECT_EQ(ItemState(OpenPopup(kPopupFormat), kCmdSort)[0], 'G');
  InsertPicture(PngFile("first.png", 24, 24));
  EXPECT_EQ(ItemState(OpenPopup(kPopupFile), 106)[0], 'E');
  EXPECT_EQ(ItemState(OpenPopup(kPopupFormat), kCmdSort)[0], 'E');
  EXPECT_EQ(ItemState(OpenPopup(kPopupPeople), 265)[0], 'E') << "the calculators stay";
  FamilyFile* file = File();
  ASSERT_EQ(Ind_GetAttachCount(file, 1), 10u) << "positions 1-9 exist before the first item";
  const std::uint32_t first = Ind_GetAttach(file, 1, IND_ATTCHS, 10);
  ASSERT_NE(first, 0u);
  const std::uint32_t expected[] = {0, first, first, first, 0, 0, first, 0, 0};
  for (std::uint32_t p = 1; p <= 9; ++p)
    EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, p), expected[p - 1]) << "position " << p;
  // The second item becomes tree #2's picture.
  GoTo(1);
  InsertPicture(PngFile("second.png", 30, 24));
  EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, 5), Ind_GetAttach(file, 1, IND_ATTCHS, 11));
  ShowView(kViewKindFamilyPage);
  page = FamPage_FrameRecord(State());
  GetWindowText(GetDlgItem(page->hwndPage, kFpHusbandScrapbook), name, sizeof name);
  EXPECT_EQ(std::string(name), "GVXBmpScrapbookFull");
}

TEST_F(ScrapViewTest, APictureDroppedOnACellIsPlacedThere) {
  const std::vector<std::uint32_t> a = Album({"One", "Two"});
  OpenScrapbook();
  ScrapbookView* v = View();
  ASSERT_NE(v, nullptr);
  // Over the second cell: it becomes the current one and the picture goes before its item.
  RECT cell;
  GetWindowRect(v->cells[1], &cell);
  const POINT over = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  FakeDrag picture({{"image/png", Png(30, 20)}});
  DropTarget& target = DropTarget_Record();
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target.DragEnter(&picture, 0, over, &effect), S_OK);
  EXPECT_NE(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(Query(5), 1);
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target.Drop(&picture, 0, over, &effect), S_OK);
  std::vector<std::uint32_t> items = Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], a[0]);
  EXPECT_EQ(items[2], a[1]);
  EXPECT_EQ(Attch_GetLong(File(), items[1], ATTCH_WIDTH), 30u);
  // A disabled cell stands for the first empty position, never one past it.
  GetWindowRect(v->cells[v->cells_per_page - 1], &cell);
  const POINT far = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target.DragEnter(&picture, 0, far, &effect), S_OK);
  EXPECT_EQ(Query(5), 3);
  target.DragLeave();
}

TEST_F(ScrapViewTest, SortByCaptionKeepsEqualCaptionsInAlbumOrder) {
  const std::vector<std::uint32_t> a = Album({"Mill", "Barn", "Mill", "Abbey", "Barn"});
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  // The sort dialog: OK with what it shows (the caption, ascending).
  Style_SetValue(File(), View()->head.styleSet, 0, 0, kStyleKeySortField, ATTCH_CAPTION, 0);
  Style_SetValue(File(), View()->head.styleSet, 0, 0, kStyleKeySortDirection, 1, 0);
  DialogScript script({DialogScript::PressOk});
  Command(kCmdSort);
  Pump();
  EXPECT_EQ(Items(), (std::vector<std::uint32_t>{a[3], a[1], a[4], a[0], a[2]}));
  EXPECT_EQ(ScrapCell_Of(View()->cells[0])->attachment, a[3]);
}

// Albums long enough that their lists span many stored blocks, an individual's and a marriage's,
// sorted and shifted: the whole list is read and written back at once, and every position,
// preferred pictures included, must come out as a position-by-position model says.
TEST_F(ScrapViewTest, LongAlbumsSortStablyAndShiftOnInsertForIndividualsAndMarriages) {
  MakeFile(Path("long.gvx"), 2, 1);
  OpenFile(Path("long.gvx"));
  FamilyFile* file = File();
  Undo_Begin(file, 0);
  for (const bool individual : {true, false}) {
    const ScrapOwner owner{file, individual, individual ? 1u : Mrg_Create(file, 1)};
    std::vector<std::pair<std::string, std::uint32_t>> model;  // caption, attachment
    for (std::uint32_t k = 0; k < 41; ++k) {
      const std::uint32_t a = Attch_New(file, owner.record);
      std::string caption(1, static_cast<char>('A' + (k * 7) % 13));
      Rec_SetFieldFromText(file, a, ATTCH_CAPTION, caption.data(), nullptr, 0);
      Scrap_Append(owner, a, owner.Count() + 1);
      model.emplace_back(caption, a);
    }
    std::vector<std::uint32_t> picks;
    for (std::uint32_t p = 1; p < kScrapFirstItem; ++p) picks.push_back(owner.At(p));
    const auto items = [&] {
      std::vector<std::uint32_t> got;
      for (std::uint32_t p = kScrapFirstItem; p <= owner.Count(); ++p) got.push_back(owner.At(p));
      return got;
    };
    const auto model_items = [&] {
      std::vector<std::uint32_t> want;
      for (const auto& m : model) want.push_back(m.second);
      return want;
    };
    for (const bool ascending : {false, true}) {
      Scrap_SortItems(owner, ATTCH_CAPTION, ascending);
      std::stable_sort(model.begin(), model.end(), [&](const auto& x, const auto& y) {
        return ascending ? x.first < y.first : y.first < x.first;
      });
      EXPECT_EQ(items(), model_items()) << (individual ? "individual" : "marriage") << ascending;
    }
    const std::uint32_t inserted = Attch_New(file, owner.record);
    Scrap_InsertAt(owner, inserted, kScrapFirstItem + 23);
    model.insert(model.begin() + 23, {"", inserted});
    EXPECT_EQ(items(), model_items()) << (individual ? "individual" : "marriage");
    EXPECT_EQ(Scrap_Find(owner, inserted), kScrapFirstItem + 23);
    EXPECT_EQ(Scrap_Find(owner, model.back().second), kScrapFirstItem + 41);
    for (std::uint32_t p = 1; p < kScrapFirstItem; ++p) EXPECT_EQ(owner.At(p), picks[p - 1]) << p;
  }
}

// A clip of solid blue frames of 64 x 48, 30 a second, made by the media framework's own tool.
bool WriteBlueClip(const std::string& path, int frames) {
  return std::system(("/usr/bin/gst-launch-1.0 -q videotestsrc pattern=blue num-buffers=" +
                      std::to_string(frames) +
                      " ! video/x-raw,width=64,height=48,framerate=30/1 ! jpegenc ! avimux ! "
                      "filesink location='" +
                      path + "'")
                         .c_str()) == 0;
}

// The window's pixels as they stand on the screen, its children's included (every second one
// both ways), and how many of them are the clip's blue.
std::vector<COLORREF> Pixels(HWND window) {
  const std::string shot =
      (std::filesystem::temp_directory_path() / ("cell-" + std::to_string(getpid()) + ".png"))
          .string();
  std::vector<COLORREF> pixels;
  img::Image image;
  if (!window_save_png(window, shot.c_str())) return pixels;
  const std::vector<unsigned char> png = img::testing::ReadBytes(shot);
  std::remove(shot.c_str());
  if (img::DecodePng(png.data(), png.size(), image, false) != img::Status::kOk) return pixels;
  for (std::uint32_t y = 0; y < image.height; y += 2)
    for (std::uint32_t x = 0; x < image.width; x += 2) {
      const std::uint32_t p = image.pixels[y * image.width + x];
      pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  return pixels;
}
int BluePixels(HWND window) {
  const std::vector<COLORREF> pixels = Pixels(window);
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](COLORREF c) {
    return GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60;
  }));
}

// A double click on a video clip's cell plays it inside the cell: its frames fill the cell's
// box keeping their shape, the neighbouring cell is not drawn over, and when the clip ends the
// cell shows the clip's own picture again. Played again, it stops when its window goes.
TEST_F(ScrapViewTest, AVideoClipPlaysInsideItsCellUntilItEndsOrItsWindowGoes) {
  const std::string clip = Path("blue.avi");
  ASSERT_TRUE(WriteBlueClip(clip, 20));
  Ini_PutString("Options", "MediaAudioSink", "none");
  const std::uint32_t a = ClipAlbum(clip);
  ASSERT_NE(a, 0u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  HWND cell = View()->cells[0], next = View()->cells[1];
  ASSERT_EQ(ScrapCell_Of(cell)->attachment, a);
  UpdateWindow(cell);
  UpdateWindow(next);
  const std::vector<COLORREF> still = Pixels(cell), beside = Pixels(next);
  EXPECT_EQ(BluePixels(cell), 0);
  const FileId id = Attch_GetObj(File(), a, ATTCH_OBJ);
  auto playing = [&] {
    const ObjSite* site = ObjSite_Find(File(), id);
    return site != nullptr && site->player != nullptr;
  };

  SendMessage(cell, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  ASSERT_TRUE(playing());
  int most = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (playing() && std::chrono::steady_clock::now() < give_up) {
    Pump();
    most = std::max(most, BluePixels(cell));
  }
  EXPECT_FALSE(playing()) << "the clip ends by itself";
  // The 4:3 frame fitted into the cell's box: as wide or as high as the cell (the probes take
  // every second pixel both ways).
  RECT client{};
  GetClientRect(cell, &client);
  const int wide = std::min<int>(client.right, client.bottom * 4 / 3);
  EXPECT_GE(most, (wide / 2) * (wide * 3 / 4 / 2) * 9 / 10) << client.right << "x" << client.bottom;
  EXPECT_EQ(Pixels(next), beside);
  Pump();
  UpdateWindow(cell);
  EXPECT_EQ(Pixels(cell), still) << "the box is painted anew at the end";

  // Played again and its view closed while it plays: the clip stops with its window.
  SendMessage(cell, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (BluePixels(cell) == 0 && playing() && std::chrono::steady_clock::now() < give_up) Pump();
  ASSERT_TRUE(playing());
  ShowView(kViewKindFamilyPage);
  ASSERT_FALSE(IsWindow(cell));
  Pump();
  EXPECT_FALSE(playing());
  const ObjSite* site = ObjSite_Find(File(), id);
  EXPECT_TRUE(site == nullptr || !site->open);
  Ini_PutString("Options", "MediaAudioSink", nullptr);
}

// A clip that cannot be decoded answers its double click with the clip's message and leaves the
// cell as it was.
TEST_F(ScrapViewTest, AClipThatCannotBeDecodedLeavesItsCellAsItWas) {
  const std::string clip = Path("damaged.avi");
  {
    std::ofstream out(clip, std::ios::binary);
    out << "RIFF" << std::string(3000, '\x5A');
  }
  const std::uint32_t a = ClipAlbum(clip);
  ASSERT_NE(a, 0u);
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  HWND cell = View()->cells[0];
  ASSERT_EQ(ScrapCell_Of(cell)->attachment, a);
  UpdateWindow(cell);
  const std::vector<COLORREF> still = Pixels(cell);
  SendMessage(cell, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 198)) << boxes_[0];
  Pump();
  UpdateWindow(cell);
  EXPECT_EQ(Pixels(cell), still);
  const ObjSite* site = ObjSite_Find(File(), Attch_GetObj(File(), a, ATTCH_OBJ));
  EXPECT_TRUE(site == nullptr || (site->player == nullptr && !site->open));
}

// The border the cells copy is the masked border as painting it over the white page showed it,
// pixel for pixel, and the first cell shows it centred in its inner rectangle.
TEST_F(ScrapViewTest, CellsShowTheBorderAsMaskingItOnWhiteDid) {
  Album({"One"});
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  HBITMAP border = Bitmap_Load(nullptr, "GVXBmpScrapBorder");
  ASSERT_NE(border, nullptr);
  HBITMAP composed = ScrapCell_ComposeBorder(border);
  ASSERT_NE(composed, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(composed, sizeof info, &info), 0);
  HDC screen = GetDC(nullptr);
  HBITMAP masked_bitmap = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
  ReleaseDC(nullptr, screen);
  HDC masked = CreateCompatibleDC(nullptr), copied = CreateCompatibleDC(nullptr);
  HGDIOBJ old_masked = SelectObject(masked, masked_bitmap);
  HGDIOBJ old_copied = SelectObject(copied, composed);
  const RECT whole = {0, 0, info.bmWidth, info.bmHeight};
  FillRect(masked, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Bitmap_PaintWithMask(masked, border, 1, 0, &whole);
  int wrong = 0, drawn = 0;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      wrong += GetPixel(masked, x, y) != GetPixel(copied, x, y);
      drawn += GetPixel(copied, x, y) != RGB(255, 255, 255);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(drawn, 0);
  // The cell's top edge, midway along: the border there, nothing else drawn over it.
  HWND cell = View()->cells[0];
  UpdateWindow(cell);
  RECT client{};
  GetClientRect(cell, &client);
  const int left = 5 + (client.right - 10 - info.bmWidth) / 2;
  const int top = 5 + (client.bottom - 10 - info.bmHeight) / 2;
  HDC cell_dc = GetDC(cell);
  int differ = 0, edge = 0;
  for (int x = info.bmWidth / 3; x < 2 * info.bmWidth / 3; ++x)
    for (int y = 0; y < 3; ++y) edge += GetPixel(copied, x, y) != RGB(255, 255, 255);
  EXPECT_GT(edge, 0);  // the probe is on the border, not on white
  for (int x = info.bmWidth / 3; x < 2 * info.bmWidth / 3; ++x)
    for (int y = 0; y < 3; ++y)
      differ += GetPixel(cell_dc, left + x, top + y) != GetPixel(copied, x, y);
  ReleaseDC(cell, cell_dc);
  EXPECT_EQ(differ, 0);
  SelectObject(masked, old_masked);
  SelectObject(copied, old_copied);
  DeleteDC(masked);
  DeleteDC(copied);
  DeleteObject(masked_bitmap);
  DeleteObject(composed);
  DeleteObject(border);
}

TEST_F(ScrapViewTest, TheItemInformationDialogStoresItsFieldsAndReadsThemBack) {
  const std::vector<std::uint32_t> a = Album({"Old caption", "Other"});
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  // Item 2 holds tree #1's position; item 1 is marked for it and for the home page.
  Ind_SetAttach(File(), 1, IND_ATTCHS, 4, a[1]);
  HWND seen = nullptr;
  DialogScript script({[&] {
    HWND d = GetActiveWindow();
    seen = d;
    char text[64] = {};
    GetDlgItemText(d, kInfoCaption, text, sizeof text);
    EXPECT_EQ(std::string(text), "Old caption");
    EXPECT_EQ(IsDlgButtonChecked(d, 203), BST_UNCHECKED);
    SetDlgItemText(d, kInfoCaption, "Harvest 1911");
    SetDlgItemText(d, kInfoCategory, "Farm");
    SetDlgItemText(d, kInfoDescription, "The wheat field behind the house.");
    SetDlgItemText(d, kInfoDate, "12 Aug 1911");
    SendDlgItemMessage(d, kInfoType, CB_SETCURSEL, 0, 0);
    CheckDlgButton(d, 203, BST_CHECKED);
    CheckDlgButton(d, 206, BST_CHECKED);
    CheckDlgButton(d, kInfoInShow, BST_UNCHECKED);
    DialogScript::PressOk();
  }});
  GoTo(0);
  SendMessage(State().view_window, WM_COMMAND, kCmdScrapItemInfo, 0);
  Pump();
  ASSERT_NE(seen, nullptr);
  FamilyFile* file = File();
  EXPECT_STREQ(Rec_GetFieldText(file, a[0], ATTCH_CAPTION), "Harvest 1911");
  EXPECT_STREQ(Rec_GetFieldText(file, a[0], ATTCH_CATEGORY), "Farm");
  EXPECT_STREQ(Rec_GetFieldText(file, a[0], ATTCH_DESCRIPTION),
               "The wheat field behind the house.");
  EXPECT_NE(std::string(Rec_GetFieldText(file, a[0], ATTCH_DATE_ORIGIN)).find("1911"),
            std::string::npos);
  EXPECT_EQ(Attch_GetObjType(file, a[0], ATTCH_OBJ_TYPE), 2);
  EXPECT_EQ(Attch_TestFlag(file, a[0], ATTCH_NOT_IN_SHOW), 1);
  EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, 4), a[0]) << "tree #1 moved to this item";
  EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, 7), a[0]);
  // The caption button now shows that the item has information.
  char name[64] = {};
  GetWindowText(ScrapCell_Of(View()->cells[0])->caption_button, name, sizeof name);
  EXPECT_EQ(std::string(name), "GVXBmpScrapCapFull");

  // Read back: the dialog opens with what was stored; clearing tree #1 gives the position up.
  DialogScript again({[&] {
    HWND d = GetActiveWindow();
    char text[64] = {};
    GetDlgItemText(d, kInfoCategory, text, sizeof text);
    EXPECT_EQ(std::string(text), "Farm");
    EXPECT_EQ(IsDlgButtonChecked(d, 203), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kInfoInShow), BST_UNCHECKED);
    EXPECT_EQ(SendDlgItemMessage(d, kInfoType, CB_GETCURSEL, 0, 0), 0);
    CheckDlgButton(d, 203, BST_UNCHECKED);
    DialogScript::PressOk();
  }});
  SendMessage(State().view_window, WM_COMMAND, kCmdScrapItemInfo, 0);
  Pump();
  EXPECT_EQ(Ind_GetAttach(file, 1, IND_ATTCHS, 4), 0u);
}

TEST_F(ScrapViewTest, AnEmptyCellsInformationMakesACaptionOnlyItemOrNothing) {
  Album({"One"});
  OpenScrapbook();
  GoTo(1);
  {
    DialogScript nothing({DialogScript::PressOk});
    SendMessage(State().view_window, WM_COMMAND, kCmdScrapItemInfo, 0);
    Pump();
  }
  EXPECT_EQ(Items().size(), 1u) << "nothing typed, nothing made";
  DialogScript typed({[] {
    SetDlgItemText(GetActiveWindow(), kInfoCaption, "Only words");
    DialogScript::PressOk();
  }});
  SendMessage(State().view_window, WM_COMMAND, kCmdScrapItemInfo, 0);
  Pump();
  const std::vector<std::uint32_t> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Attch_GetType(File(), items[1], ATTCH_TYPE), 0);
  EXPECT_STREQ(Rec_GetFieldText(File(), items[1], ATTCH_CAPTION), "Only words");
  EXPECT_EQ(Attch_GetIndOwner(File(), items[1], ATTCH_IND_OWNER), 1u);
}

TEST_F(ScrapViewTest, AReadOnlyFileLocksTheInformationAndRefusesEdits) {
  Album({"Locked"});
  Frame_CloseFile(frame_, true);
  OpenFile(Path("album.gvx"), true);
  OpenScrapbook();
  ScrapbookView* v = View();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->read_only, 1u);
  DialogScript script({[] {
    HWND d = GetActiveWindow();
    EXPECT_NE(GetWindowLongPtr(GetDlgItem(d, kInfoCaption), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kInfoType)));
    for (int id = 201; id <= 207; ++id) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kInfoInShow)));
    DialogScript::PressOk();
  }});
  SendMessage(State().view_window, WM_COMMAND, kCmdScrapItemInfo, 0);
  Pump();
  SendMessage(State().view_window, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_TRUE(boxes_.empty()) << "no question: nothing can be deleted";
  EXPECT_EQ(Items().size(), 1u);
}

TEST_F(ScrapViewTest, TheFormatAndOptionsDialogsStoreTheirSettings) {
  Album({"One"});
  OpenScrapbook();
  ScrapbookView* v = View();
  ASSERT_NE(v, nullptr);
  FamilyFile* file = File();
  // Edit, then Cancel in the custom grid: the custom layout is still chosen, OK stores it.
  DialogScript format({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kFmtEdit, 0); },
                       DialogScript::PressCancel, DialogScript::PressOk});
  SendMessage(State().view_window, WM_COMMAND, kCmdFormat, 0);
  Pump();
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeyLayout), 5u);
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeySlotCount), 6u);
  // A 4 x 1 grid typed into the custom dialog.
  DialogScript custom({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kFmtEdit, 0); },
                       [] {
                         SetDlgItemText(GetActiveWindow(), kCustomAcross, "4");
                         SetDlgItemText(GetActiveWindow(), kCustomDown, "1");
                         DialogScript::PressOk();
                       },
                       DialogScript::PressOk});
  SendMessage(State().view_window, WM_COMMAND, kCmdFormat, 0);
  Pump();
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeyAcross), 4u);
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeyDown), 1u);
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeySlotCount), 4u);
  // A grid of 0 is refused and the dialog stays open.
  DialogScript refused({[] { PostMessage(GetActiveWindow(), WM_COMMAND, kFmtEdit, 0); },
                        [] {
                          SetDlgItemText(GetActiveWindow(), kCustomAcross, "0");
                          DialogScript::PressOk();
                        },
                        DialogScript::PressCancel, DialogScript::PressCancel});
  boxes_.clear();
  SendMessage(State().view_window, WM_COMMAND, kCmdFormat, 0);
  Pump();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_[0].find("from 1 to 50"), std::string::npos) << boxes_[0];
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeyAcross), 4u);

  DialogScript options({[] {
    HWND d = GetActiveWindow();
    SetDlgItemText(d, kOptCategory, "Farm");
    SendMessage(d, WM_COMMAND, MAKEWPARAM(kOptCategory, CBN_EDITCHANGE), 0);
    SendDlgItemMessage(d, kOptType, CB_SETCURSEL, 2, 0);
    DialogScript::PressOk();
  }});
  SendMessage(State().view_window, WM_COMMAND, kCmdOptions, 0);
  Pump();
  char category[32] = {};
  Style_GetString(file, v->head.styleSet, 0, 0, kScrapKeyCategory, category, sizeof category);
  EXPECT_STREQ(category, "Farm");
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeyPrinted), 1u);
  EXPECT_EQ(Style_GetValue(file, v->head.styleSet, 0, 0, kScrapKeyTypeFilter), 3u);
}

TEST_F(ScrapViewTest, TheSelfTestRunsFiveHundredStepsWithTheFileCheckPassingEveryTime) {
  MakeFile(Path("random.gvx"), 300, 100);
  OpenFile(Path("random.gvx"));
  OpenScrapbook();
  ASSERT_NE(View(), nullptr);
  Ini_PutInt("RandomEdit", "Seed", 4321);
  Ini_PutInt("RandomEdit", "Operations", 500);
  Ini_PutInt("RandomEdit", "CheckEvery", 50);
  Ini_PutInt("RandomEdit", "StartCheckingAt", 50);
  Ini_PutInt("RandomEdit", "AttchMax", 40);
  Command(706);
  Pump();
  Ini_PutString("RandomEdit", nullptr, nullptr);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(View()->test_running, 0u);
  std::ifstream in(Path("random.SBS"), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto lines = [&](unsigned id) {
    std::string fixed = String_Load(id);
    fixed = fixed.substr(0, fixed.find('%'));
    int n = 0;
    for (std::size_t at = log.find(fixed); at != std::string::npos; at = log.find(fixed, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(lines(kStringReCheckPassed), 10) << log.substr(0, 3000);
  EXPECT_EQ(lines(kStringReCheckFailed), 0);
  EXPECT_EQ(log.find(String_Load(kStringReError)), std::string::npos);
  for (unsigned id : {6208u, 6209u, 6210u, 6211u, 6212u, kStringReUndo})
    EXPECT_GT(lines(id), 0) << id;
  EXPECT_NE(log.find("\r\n00000499 "), std::string::npos) << "a line for the last step";
  // The album is sound: every item is owned by the individual and the cells show the list.
  FamilyFile* file = File();
  const std::uint32_t n = Ind_GetAttachCount(file, 1);
  EXPECT_LE(n, 41u);
  for (std::uint32_t p = kAttachFirstScrapbook; p <= n; ++p) {
    const std::uint32_t a = Ind_GetAttach(file, 1, IND_ATTCHS, p);
    if (a != 0) {
      EXPECT_EQ(Attch_GetIndOwner(file, a, ATTCH_IND_OWNER), 1u) << p;
    }
  }
  int version = 0;
  FamilyFile* copy = DB_OpenPath(Path("random.GVS").c_str(), &version);
  ASSERT_NE(copy, nullptr) << "the copy kept after a good check opens";
  DB_Close(copy);
}

// A damaged album: a hole in the list, an entry that names no attachment, a picture whose stored
// object is gone; more items than ScrapbookMaxObjects allows. Everything shows, the broken
// picture can be deleted, and nothing is inserted past the limit.
TEST_F(ScrapViewTest, ADamagedAlbumShowsItsItemsAndLetsTheBrokenOneGo) {
  const std::vector<std::uint32_t> a = Album({"One", "Two", "Three", "Four"});
  FamilyFile* file = File();
  Undo_Begin(file, 0);
  Ind_SetAttach(file, 1, IND_ATTCHS, 11, 0);                     // a hole
  Ind_SetAttach(file, 1, IND_ATTCHS, 12, 0x7FFFFF);              // no attachment at all
  Attch_SetObj(file, a[3], ATTCH_OBJ, FileId_Make(0x7000, 99));  // its object is gone
  Undo_Begin(file, 0);
  Ini_PutInt("Options", "ScrapbookMaxObjects", 14);
  OpenScrapbook();
  Ini_PutString("Options", "ScrapbookMaxObjects", nullptr);
  ScrapbookView* v = View();
  ASSERT_NE(v, nullptr);
  UpdateWindow(frame_);
  EXPECT_EQ(ScrapCell_Of(v->cells[0])->attachment, a[0]);
  EXPECT_EQ(ScrapCell_Of(v->cells[1])->attachment, 0u);
  EXPECT_EQ(ScrapCell_Of(v->cells[2])->attachment, 0u) << "no attachment: an empty cell";
  EXPECT_EQ(ScrapCell_Of(v->cells[3])->attachment, a[3]);
  EXPECT_FALSE(IsWindowEnabled(v->cells[4])) << "position 14 is the limit";
  // The picture without its object goes like any other.
  GoTo(3);
  SendMessage(State().view_window, WM_KEYDOWN, VK_DELETE, 0);  // the fixture answers Yes
  EXPECT_EQ(Ind_GetAttachCount(file, 1), 12u);
  EXPECT_FALSE(Attch_IsAttch(file, a[3]));
  // Count 12 + 1 reaches the limit of 14 only with the next one: one insertion is taken, the
  // one after it refused with the warning.
  boxes_.clear();
  GoTo(3);
  InsertPicture(PngFile("fits.png", 10, 10));
  EXPECT_EQ(Ind_GetAttachCount(file, 1), 13u);
  EXPECT_TRUE(boxes_.empty());
  GoTo(4);
  SendMessage(State().view_window, WM_COMMAND, kCmdInsertPicture, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], 6152)) << boxes_[0];
  EXPECT_EQ(Ind_GetAttachCount(file, 1), 13u);
}

// The object layer's notices reach the shown scrapbook through the main window: an attachment's
// removal takes it out of the album and the cells after it move up.
TEST_F(ScrapViewTest, ARemovalNoticeTakesTheItemOutOfTheShownAlbum) {
  const std::vector<std::uint32_t> a = Album({"One", "Two", "Three"});
  OpenScrapbook();
  ScrapbookView* v = View();
  ASSERT_NE(v, nullptr);
  Undo_Begin(File(), 0);
  Obj_NotifyRemoveAttachment(File(), a[1], true);
  Pump();
  EXPECT_EQ(Items(), (std::vector<std::uint32_t>{a[0], a[2]}));
  EXPECT_EQ(ScrapCell_Of(v->cells[1])->attachment, a[2]);
  EXPECT_EQ(ScrapCell_Of(v->cells[2])->attachment, 0u);
}

// Edit > Find Picture/Object over the real scrapbook: every field named, the caption field chosen
// and a word typed,
// Find next selects each matching item in album order and the scrapbook stays on screen; past
// the last item the question to go round (answered Yes) brings the first match back; a word no
// caption holds goes once round the album and says that nothing was found.
TEST_F(ScrapViewTest, FindPictureObjectStepsThroughTheMatchingItemsOfTheAlbum) {
  Album({"Barn", "Ship", "Old barn", "Sea"});
  OpenScrapbook();
  ASSERT_EQ(State().view, kViewKindScrapbook);
  SearchContext& search = State().search;
  ASSERT_TRUE(Choose(125));
  Pump();
  HWND dialog = search.dialog;
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(search.kind, kFindKindObject);
  const auto caption = std::find(search.fieldList.begin(), search.fieldList.end(), ATTCH_CAPTION);
  ASSERT_NE(caption, search.fieldList.end());
  HWND combo = GetDlgItem(dialog, kFindFieldCombo);
  // Every field the object list offers has a name, the two show flags among them.
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(search.fieldList.size()));
  for (std::size_t k = 0; k < search.fieldList.size(); ++k) {
    char name[80] = {};
    SendMessage(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(name));
    EXPECT_NE(name[0], 0) << "field " << search.fieldList[k];
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(caption - search.fieldList.begin()), 0);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFindFieldCombo, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(combo));
  const auto type = [&](const char* text) {
    HWND edit = GetDlgItem(dialog, kFindValueEdit);
    ASSERT_TRUE(IsWindowVisible(edit));
    SetWindowText(edit, text);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFindValueEdit, EN_CHANGE),
                reinterpret_cast<LPARAM>(edit));
  };
  const auto next = [&] {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kFindNext, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, kFindNext)));
    Pump();
  };
  type("barn");
  ASSERT_EQ(Scrapbook_CurrentPosition(View()), kAttachFirstScrapbook);
  boxes_.clear();
  const std::uint32_t expected[] = {12, 10, 12};
  for (const std::uint32_t position : expected) {
    next();
    ASSERT_EQ(State().view, kViewKindScrapbook);
    EXPECT_EQ(Scrapbook_CurrentPosition(View()), position);
  }
  // Going round from the end asked once (between the second and the first match).
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Says(boxes_[0], kStrFindRestartAtEnd)) << boxes_[0];

  type("zebra");
  boxes_.clear();
  next();
  EXPECT_EQ(State().view, kViewKindScrapbook);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(Says(boxes_.back(), kMsgFindNoObject)) << boxes_.back();
  EXPECT_EQ(search.criteria.state, 0u);
  EXPECT_EQ(Scrapbook_CurrentPosition(View()), 12u);
}

}  // namespace
