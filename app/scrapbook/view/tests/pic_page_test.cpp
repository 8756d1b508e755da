// The picture page (kind 12) in the program's real main frame, headless: page counts and slot
// rectangles of every built-in layout and a custom one as a table; damaged stored slot sets
// printing with layout 0; which items print under the options' filters; the scrapbook's Print
// Preview switching to the page and File > Export View writing it as PDF, read back with
// poppler's pdfinfo, pdfimages and pdftotext and probed on pdftoppm's pixels (each picture inside
// its slot, its caption below it); the frame's Print (604) printing it off screen through the PDF
// printer; File > Batch Print over the scrapbook (608) printing each chosen individual's pages and
// telling a stopped batch; the View popup of the page; a picture that cannot be read printing the
// corrupt-picture mark in its slot; and a couple's page named for the couple.
#include "app/scrapbook/view/pic_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/reports/batch/batch_print.h"
#include "app/scrapbook/obj_storage.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/view/scrap_dialogs.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "app/scrapbook/view/tests/album_fixture.h"
#include "app/shell/bars/menu_ops.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr int kPageCmdPersonScrapbook = 618;
constexpr int kPageCmdMarriageScrapbook = 619;
constexpr int kPageCmdPrintPreview = 105;
constexpr int kPageCmdFramePrint = 604;
constexpr int kPageCmdBatchPrint = 107;
constexpr int kPageCmdViewScrapbook = 218;
constexpr unsigned kPageStrBatchStopped = 16066;
constexpr int kPageProbeDpi = 50;

// The batch's page counter, wrapped so that the user presses the progress dialog's Cancel once the
// first item's page is out: the press is heard before the next item.
bool g_cancel_after_first_page = false;
void count_then_cancel(ViewState* view, HWND dialog) {
  BatchPrint_Next(view, dialog);
  if (g_cancel_after_first_page && dialog != nullptr) {
    g_cancel_after_first_page = false;
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

TEST(PicPageLayout, PageCountsAndSlotRectanglesOfEveryLayout) {
  struct Case {
    const char* name;
    std::vector<ScrapSlot> slots;
    std::uint32_t pictures;
    std::uint32_t pages;
    RECT first;  // on a printable area at (600, 1200) of 19200 x 24000
    RECT last;
  };
  const std::vector<Case> cases = {
      {"layout 0, six",
       Scrap_BuiltInSlots(0),
       8,
       2,
       {1080, 1999, 6840, 12799},
       {13560, 13598, 19320, 24398}},
      {"layout 1, four",
       Scrap_BuiltInSlots(1),
       8,
       2,
       {1239, 1999, 9879, 12799},
       {10518, 13598, 19158, 24398}},
      {"layout 2, three",
       Scrap_BuiltInSlots(2),
       8,
       3,
       {1239, 1999, 9879, 12799},
       {5880, 13598, 14520, 24398}},
      {"layout 3, six",
       Scrap_BuiltInSlots(3),
       6,
       1,
       {1239, 1800, 9879, 9000},
       {10518, 17400, 19158, 24600}},
      {"layout 4, nine",
       Scrap_BuiltInSlots(4),
       10,
       2,
       {1080, 1800, 6840, 9000},
       {13560, 17400, 19320, 24600}},
      {"custom 2 x 1",
       Scrap_CustomSlots(2, 1),
       5,
       3,
       {1239, 2400, 9879, 24000},
       {10518, 2400, 19158, 24000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PicPage_PageCount(c.pictures, static_cast<std::uint32_t>(c.slots.size())), c.pages);
    const RECT first = PicPage_SlotRect(c.slots.front(), 600, 1200, 19200, 24000);
    const RECT last = PicPage_SlotRect(c.slots.back(), 600, 1200, 19200, 24000);
    EXPECT_EQ(std::vector<LONG>({first.left, first.top, first.right, first.bottom}),
              std::vector<LONG>({c.first.left, c.first.top, c.first.right, c.first.bottom}));
    EXPECT_EQ(std::vector<LONG>({last.left, last.top, last.right, last.bottom}),
              std::vector<LONG>({c.last.left, c.last.top, c.last.right, c.last.bottom}));
  }
  // The largest custom grid: 2,500 slots a page, the last one still on the page.
  const std::vector<ScrapSlot> grid = Scrap_CustomSlots(50, 50);
  ASSERT_EQ(grid.size(), 2500u);
  EXPECT_EQ(PicPage_PageCount(2501, 2500), 2u);
  EXPECT_LE(grid.back().right, 10000);
  EXPECT_LE(grid.back().bottom, 10000);
  // No pictures, or no slots: one page, never a division by zero.
  EXPECT_EQ(PicPage_PageCount(0, 6), 1u);
  EXPECT_EQ(PicPage_PageCount(7, 0), 7u);
  // The second page of eight pictures in six slots holds pictures 7 and 8 only.
  EXPECT_EQ(PicPage_PictureOfSlot(2, 6, 0), 7u);
  EXPECT_EQ(PicPage_PictureOfSlot(2, 6, 2), 9u);
}

class PicPageTest : public AlbumFixture {
 protected:
  // The scrapbook shown from the Family Page, then its Print Preview: the frame's page.
  PicPageView* Preview(bool marriage = false) {
    ShowView(kViewKindFamilyPage);
    if (marriage) State().current.current_mrg = couple_;
    Command(marriage ? kPageCmdMarriageScrapbook : kPageCmdPersonScrapbook);
    Pump();
    EXPECT_EQ(State().view, kViewKindScrapbook);
    SendMessage(State().view_window, WM_COMMAND, kPageCmdPrintPreview, 0);
    Pump();
    EXPECT_EQ(State().view, kViewKindPicturePage)
        << (boxes_.empty() ? std::string("no message") : boxes_.back());
    return PicPage_ViewOf(State().view_window);
  }

  std::string Export(const std::string& name) {
    const std::string path = Path(name);
    EXPECT_NE(SendMessage(State().view_window, kMsgViewExportFile, 0,
                          reinterpret_cast<LPARAM>(path.c_str())),
              0);
    return path;
  }

  // A logical rectangle of the page's body in pixels of the rendered page.
  static RECT Pixels(const ViewState* v, const RECT& r) {
    const auto px = [](LONG units) { return static_cast<LONG>(units * kPageProbeDpi / 2400); };
    return {px(v->margins.left + r.left), px(v->margins.top + r.top), px(v->margins.left + r.right),
            px(v->margins.top + r.bottom)};
  }
};

TEST_F(PicPageTest, DamagedStoredSlotSetsPrintWithLayoutZero) {
  Album({{"One", 0xC02020, ""}});
  FamilyFile* file = File();
  const StyleSet set = Set13();
  const std::vector<ScrapSlot> zero = Scrap_BuiltInSlots(0);
  const auto store = [&](std::uint32_t count, const std::vector<ScrapSlot>& slots) {
    Scrap_StoreSlots(file, set, slots, count);
  };
  struct Case {
    const char* name;
    std::uint32_t count;
    std::vector<ScrapSlot> stored;
    std::size_t slots;  // what prints
  };
  const std::vector<Case> cases = {
      {"four stored", 4, Scrap_BuiltInSlots(1), 4},
      {"count 0", 0, Scrap_BuiltInSlots(1), 6},
      {"count above 2,500", 3000, Scrap_BuiltInSlots(1), 6},
      {"count beyond the stored", 9, Scrap_BuiltInSlots(1), 6},
      {"a slot off the page", 2, {{0, 0, 5000, 5000}, {5000, 5000, 12000, 9000}}, 6},
      {"a slot with no inside", 2, {{0, 0, 5000, 5000}, {6000, 6000, 6000, 9000}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.count, c.stored);
    const std::vector<ScrapSlot> slots = PicPage_StoredSlots(file, set);
    EXPECT_EQ(slots.size(), c.slots);
    if (c.slots == 6) {
      EXPECT_EQ(slots.front().left, zero.front().left);
    }
  }
  // The page built on a damaged set lays out with layout 0's six slots.
  store(40, Scrap_BuiltInSlots(1));
  PicPageView* page = Preview();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->slot_count, 6);
  EXPECT_EQ(page->picture_count, 1u);
}

TEST_F(PicPageTest, TheOptionsChooseWhichItemsPrint) {
  const std::vector<std::uint32_t> a = Album({{"Barn", 0xC02020, "Farm", 3},
                                              {"Field", 0x20C020, "farm", 4},
                                              {"Ship", 0x2020C0, "Sea", 3},
                                              {"Hidden", 0xC0C020, "Farm", 3, false}});
  FamilyFile* file = File();
  const StyleSet set = Set13();
  ScrapOwner owner;
  owner.file = file;
  owner.record = 1;
  struct Case {
    const char* name;
    std::uint32_t by_category;
    const char* category;
    std::uint32_t type;
    std::vector<std::uint32_t> printed;  // indexes into a
  };
  const std::vector<Case> cases = {
      {"all, the unmarked left out", 0, "", 1, {0, 1, 2}},
      {"by category, ignoring case", 1, "FARM", 1, {0, 1}},
      {"the every-category text", 1, "Picture", 1, {0, 1, 2}},
      {"category and type", 1, "Farm", 4, {1}},
      {"every category, one type", 1, "Picture", 3, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Style_SetValue(file, set, 0, 0, kScrapKeyPrinted, c.by_category, 0);
    Style_SetString(file, set, 0, 0, kScrapKeyCategory, c.category);
    Style_SetValue(file, set, 0, 0, kScrapKeyTypeFilter, c.type, 0);
    std::vector<std::uint32_t> got;
    for (const PicPageEntry& e : PicPage_Collect(owner, PicPage_ReadFilter(file, set)))
      got.push_back(e.attachment);
    std::vector<std::uint32_t> want;
    for (const std::uint32_t k : c.printed) want.push_back(a[k]);
    EXPECT_EQ(got, want);
  }
}

TEST_F(PicPageTest, PrintPreviewShowsThePageAndItsPdfHasEachPictureInItsSlot) {
  std::vector<AlbumItem> items;
  const std::uint32_t colours[8] = {0xD01010, 0x10D010, 0x1010D0, 0xD0D010,
                                    0xD010D0, 0x10D0D0, 0x802000, 0x008020};
  for (int k = 0; k < 8; ++k) items.push_back({"Caption" + std::to_string(k + 1), colours[k], ""});
  Album(items);
  PicPageView* page = Preview();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->picture_count, 8u);
  EXPECT_EQ(page->slot_count, 6);
  EXPECT_EQ(page->head.pagesDown, 2u);
  // The boxes' texts are the pictures' own.
  char text[64] = {};
  std::uint32_t attachment = 0;
  EXPECT_EQ(
      PicPage_GetItemText(State().view_window, 3, ATTCH_CAPTION, text, sizeof text, &attachment),
      1);
  EXPECT_STREQ(text, "Caption3");
  EXPECT_EQ(PicPage_GetItemText(State().view_window, 3, ATTCH_SCRAPBOOK_NUM, text, sizeof text,
                                &attachment),
            1);
  EXPECT_STREQ(text, "3");
  EXPECT_EQ(
      PicPage_GetItemText(State().view_window, 9, ATTCH_CAPTION, text, sizeof text, &attachment),
      0);

  const std::string pdf = Export("page.pdf");
  EXPECT_EQ(PdfPageCount(pdf), 2);
  // One image a filled slot: six on the first page, two on the second.
  const std::string images = CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3");
  int first = 0, second = 0;
  std::istringstream lines(images);
  for (std::string line; std::getline(lines, line);) {
    int p = 0;
    if (std::sscanf(line.c_str(), "%d", &p) != 1) continue;
    (p == 1 ? first : second) += 1;
  }
  EXPECT_EQ(first, 6) << images;
  EXPECT_EQ(second, 2) << images;
  const std::string one = PdfPageText(pdf, 1);
  for (int k = 1; k <= 6; ++k)
    EXPECT_NE(one.find("Caption" + std::to_string(k)), std::string::npos);
  EXPECT_EQ(one.find("Caption7"), std::string::npos);
  const std::string two = PdfPageText(pdf, 2);
  EXPECT_NE(two.find("Caption8"), std::string::npos);

  // Each picture of page one lies inside its slot, and its caption below it.
  const std::vector<RECT> boxes =
      ColourBoxes(pdf, 1, kPageProbeDpi, std::vector<std::uint32_t>(colours, colours + 6));
  const std::string bbox = CommandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("picture " + std::to_string(k + 1));
    const RECT slot = Pixels(&page->head, page->slots[k]);
    const RECT& got = boxes[static_cast<std::size_t>(k)];
    ASSERT_GE(got.left, 0) << "the picture is not on the page";
    EXPECT_GE(got.left, slot.left - 1);
    EXPECT_GE(got.top, slot.top - 1);
    EXPECT_LE(got.right, slot.right + 1);
    EXPECT_LE(got.bottom, slot.bottom + 1);
    const std::string word = ">Caption" + std::to_string(k + 1) + "<";
    const std::size_t at = bbox.find(word);
    ASSERT_NE(at, std::string::npos);
    const std::size_t y = bbox.rfind("yMin=\"", at);
    const double y_min = std::atof(bbox.c_str() + y + 6) * kPageProbeDpi / 72.0;
    EXPECT_GE(y_min, got.bottom - 1);
    EXPECT_LE(y_min, slot.bottom + 1);
  }
}

TEST_F(PicPageTest, TheFramesPrintPrintsThePagesOffScreen) {
  Album({{"Alpha", 0xD01010, ""}, {"Beta", 0x10D010, ""}, {"Gamma", 0x1010D0, ""}});
  ShowView(kViewKindFamilyPage);
  Command(kPageCmdPersonScrapbook);
  Pump();
  const std::string pdf = Path("printed.pdf");
  {
    DialogScript user(
        {DialogScript::PressOk, [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    Command(kPageCmdFramePrint);
    Pump();
  }
  EXPECT_EQ(State().view, kViewKindScrapbook);
  EXPECT_EQ(PdfPageCount(pdf), 1);
  EXPECT_EQ(WordsOf(PdfText(pdf)).find("Alpha Beta Gamma") != std::string::npos ||
                (PdfText(pdf).find("Alpha") != std::string::npos &&
                 PdfText(pdf).find("Gamma") != std::string::npos),
            true)
      << PdfText(pdf);
}

TEST_F(PicPageTest, ACouplesPageIsNamedForTheCoupleAndAnEmptyOneStillHasAPage) {
  Album({{"Wedding", 0xD01010, ""}}, true);
  for (const auto& [id, text] :
       {std::pair<std::uint32_t, const char*>{1, "John Carter"}, {2, "Mary Hale"}}) {
    StoredName name;
    Name_Parse(&name, text);
    Ind_SetName(File(), id, IND_NAME, name.bytes);
  }
  Undo_Begin(File(), 0);
  PicPageView* page = Preview(true);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->owner_is_individual, 0u);
  EXPECT_EQ(page->picture_count, 1u);
  const std::string text = WordsOf(PdfText(Export("couple.pdf")));
  EXPECT_NE(text.find("Marriage Scrapbook of John Carter and Mary Hale"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Wedding"), std::string::npos) << text;
  // Individual 2 has no scrapbook: one page, no pictures.
  State().current.current_ind = 2;
  Command(kPageCmdPersonScrapbook);
  Pump();
  SendMessage(State().view_window, WM_COMMAND, kPageCmdPrintPreview, 0);
  Pump();
  PicPageView* empty = PicPage_ViewOf(State().view_window);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->picture_count, 0u);
  EXPECT_EQ(PdfPageCount(Export("empty.pdf")), 1);
}

TEST_F(PicPageTest, BatchPrintPrintsEachChosenScrapbookAndTellsAStoppedBatch) {
  Album({{"Alpha", 0xD01010, ""}, {"Beta", 0x10D010, ""}});
  FamilyFile* file = File();
  const std::uint32_t third = Fam_NewIndividual(file, 1);
  AddItem({"Gamma", 0x1010D0, ""}, false, 2);
  AddItem({"Delta", 0xD0D010, ""}, false, third);
  Group_Clear(file, kGroupCommon);
  for (const std::uint32_t id : {1u, 2u, third}) Group_Add(file, kGroupCommon, id);
  Undo_Begin(file, 0);
  ShowView(kViewKindFamilyPage);
  Command(kPageCmdPersonScrapbook);
  Pump();
  ASSERT_EQ(State().view, kViewKindScrapbook);
  // File > Batch Print: OK in the include dialog and the print dialog, then the file's name.
  const auto batch = [&](const std::string& pdf) {
    boxes_.clear();
    DialogScript user({DialogScript::PressOk, DialogScript::PressOk,
                       [&] { DialogScript::EnterName(pdf); }, DialogScript::Nothing});
    EXPECT_TRUE(Choose(kPageCmdBatchPrint));
    Pump();
  };
  // The page (from 1) whose text holds the caption; 0 for none.
  const auto page_of = [](const std::string& pdf, const std::string& caption) {
    for (int p = 1; p <= PdfPageCount(pdf); ++p) {
      if (PdfPageText(pdf, p).find(caption) != std::string::npos) return p;
    }
    return 0;
  };
  const auto told_stopped = [&] {
    return std::count_if(boxes_.begin(), boxes_.end(),
                         [](const std::string& box) { return Says(box, kPageStrBatchStopped); });
  };

  // Each individual's own pictures on pages of their own, in one document.
  const std::string pdf = Path("batch.pdf");
  batch(pdf);
  ASSERT_EQ(PdfPageCount(pdf), 3) << PdfText(pdf);
  const int alpha = page_of(pdf, "Alpha");
  EXPECT_NE(alpha, 0);
  EXPECT_EQ(page_of(pdf, "Beta"), alpha);
  const int gamma = page_of(pdf, "Gamma");
  const int delta = page_of(pdf, "Delta");
  EXPECT_NE(gamma, 0);
  EXPECT_NE(delta, 0);
  EXPECT_NE(gamma, alpha);
  EXPECT_NE(delta, alpha);
  EXPECT_NE(delta, gamma);
  EXPECT_EQ(told_stopped(), 0);
  EXPECT_EQ(State().view, kViewKindScrapbook);
  EXPECT_EQ(State().current.current_ind, 1u);
  EXPECT_EQ(State().current.batch_printing, 0);

  // Cancel in the progress dialog once the first page is out: it is heard while the second
  // item prints, the third never prints, and the batch says it was stopped.
  PrintBatchHooks hooks = BatchPrint_Hooks();
  hooks.next = count_then_cancel;
  Print_SetBatchHooks(hooks);
  g_cancel_after_first_page = true;
  const std::string stopped = Path("stopped.pdf");
  batch(stopped);
  BatchPrint_Register();
  EXPECT_FALSE(g_cancel_after_first_page);
  EXPECT_EQ(PdfPageCount(stopped), 2);
  EXPECT_EQ(told_stopped(), 1) << (boxes_.empty() ? std::string("no message") : boxes_.back());
  EXPECT_EQ(State().current.current_ind, 1u);
  EXPECT_EQ(State().current.batch_printing, 0);

  // From the page on screen (Print Preview): afterwards it shows the first individual's own
  // pictures again, not the last item's.
  SendMessage(State().view_window, WM_COMMAND, kPageCmdPrintPreview, 0);
  Pump();
  ASSERT_EQ(State().view, kViewKindPicturePage);
  const std::string shown = Path("shown.pdf");
  batch(shown);
  EXPECT_EQ(PdfPageCount(shown), 3);
  const PicPageView* page = PicPage_ViewOf(State().view_window);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->owner_record, 1u);
  EXPECT_EQ(page->picture_count, 2u);
}

TEST_F(PicPageTest, TheViewPopupOffersOnlyTheScrapbookOnThePage) {
  Album({{"One", 0xC02020, ""}});
  ASSERT_NE(Preview(), nullptr);
  HMENU view = OpenPopup(kPopupView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ItemState(view, kPageCmdViewScrapbook), "E");
  for (const int id : {201, 200, 656, 419, 246, 204, 207, 206, 211, 209, 210, 437})
    EXPECT_EQ(ItemState(view, id), "G") << id;
  // The scrapbook again, where the popup is the frame's own.
  EXPECT_TRUE(Choose(kPageCmdViewScrapbook));
  Pump();
  EXPECT_EQ(State().view, kViewKindScrapbook);
  view = OpenPopup(kPopupView);
  EXPECT_EQ(ItemState(view, 201), "E");
}

TEST_F(PicPageTest, APictureThatCannotBeReadPrintsTheCorruptPictureMarkInItsSlot) {
  const std::vector<std::uint32_t> a =
      Album({{"Whole", 0x1010D0, ""}, {"Broken", 0x10D010, ""}});
  // The second picture's stored bytes replaced by bytes no decoder reads.
  FamilyFile* file = File();
  const FileId id = Attch_GetObj(file, a[1], ATTCH_OBJ);
  IStorage* storage = ObjStg_Open(file, id);
  IStream* stream = ObjStg_OpenStream(file, id, storage, kObjImageStream);
  const unsigned char junk[] = {'J', 'U', 'N', 'K', 1, 2, 3, 4, 5, 6, 7, 8};
  ObjStream_SetSize(stream, 0);
  ObjStream_Write(stream, junk, sizeof junk, nullptr);
  ObjStg_CloseStream(file, id, storage, kObjImageStream, stream);
  ObjStg_Close(file, id, storage);
  Pic_InvalidateObject(file, id);
  Undo_Begin(file, 0);

  PicPageView* page = Preview();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->picture_count, 2u);
  boxes_.clear();
  const std::string pdf = Export("broken.pdf");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The whole picture in the first slot; in the second the mark's red cross, no picture, and
  // both captions.
  const std::vector<RECT> found = ColourBoxes(pdf, 1, kPageProbeDpi, {0x1010D0, 0x10D010, 0xC80000});
  const RECT first = Pixels(&page->head, page->slots[0]);
  const RECT second = Pixels(&page->head, page->slots[1]);
  EXPECT_GE(found[0].left, first.left - 1);
  EXPECT_LE(found[0].right, first.right + 1);
  EXPECT_EQ(found[1].left, -1) << "the broken picture's colour printed";
  const RECT& mark = found[2];
  ASSERT_GE(mark.left, 0) << "no mark";
  EXPECT_GE(mark.left, second.left - 1);
  EXPECT_GE(mark.top, second.top - 1);
  EXPECT_LE(mark.right, second.right + 1);
  EXPECT_LE(mark.bottom, second.bottom + 1);
  EXPECT_GT(mark.right - mark.left, (second.right - second.left) / 4);
  const std::string text = WordsOf(PdfPageText(pdf, 1));
  EXPECT_NE(text.find("Whole"), std::string::npos) << text;
  EXPECT_NE(text.find("Broken"), std::string::npos) << text;
}

}  // namespace
