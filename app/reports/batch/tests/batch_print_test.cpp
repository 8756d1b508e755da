// File > Batch Print (107) sent to the real main frame over the descendant tree of a small
// family: the include dialog, the batch print dialog and the output file answered by script, the
// batch's PDF read back with poppler's pdfinfo and pdftotext; Cancel in the batch's progress
// dialog, a failing job and a deleted member; the couples of a view keyed by marriage.
#include "app/reports/batch/batch_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/boxes/text_block.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/common_dialog_printers.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr StyleKey kKeyNumbering = 113 * 2048;
constexpr StyleKey kKeyShowPageNumber = 19 * 2048;
constexpr StyleKey kKeyFirstPage = 72 * 2048;

// The view under test answers "my current record is a marriage", as a family's sheet does.
WNDPROC g_tree_proc = nullptr;
LRESULT on_marriage_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgViewOnMarriage) return 1;
  return CallWindowProc(g_tree_proc, window, message, wparam, lparam);
}

// Presses the batch progress dialog's Cancel while the first item's page is drawn: the press
// is heard between that page and the next item.
bool g_cancel_pressed = false;
// The batch's progress dialog: the top-level window on screen that shows the page counter (the
// first item's tree may be drawn on screen before it is made).
HWND batch_progress() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM out) -> BOOL {
        if (!IsWindowVisible(window) || GetDlgItem(window, kIdcBatchPageCount) == nullptr)
          return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}
LRESULT cancel_while_drawing_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kMsgViewDrawBody && !g_cancel_pressed) {
    if (HWND progress = batch_progress()) {
      g_cancel_pressed = true;
      PostMessage(progress, WM_COMMAND, IDCANCEL, 0);
    }
  }
  return CallWindowProc(g_tree_proc, window, message, wparam, lparam);
}

class BatchPrintTest : public ViewFrameFixture {
 protected:
  void RegisterKinds() override {
    list_ = PrinterList{{"PDF file"}, "PDF file"};
    printer_list_set_for_tests(&list_);
  }
  void SetUp() override {
    ViewFrameFixture::SetUp();
    // Adam and Eve with their sons Cain and Abel; Cain, married to Ada, has Enoch.
    MakeFile(Path("Batch.gvx"), 2);
    OpenFile(Path("Batch.gvx"));
    const AdamsFamily family = AddAdamsFamily();
    cain_ = family.cain;
    abel_ = family.abel;
    ada_ = family.ada;
    enoch_ = family.enoch;
    Ini_PutString("Options", "Warnings", "False");
  }
  void TearDown() override {
    Print_Reset();
    FrameFixture::TearDown();
    printer_list_set_for_tests(nullptr);
    Draw_Term();
    ErrorClear();
  }
  FamilyFile* File() { return State().current.file; }
  ViewState* View() { return View_GetState(State().view_window); }

  // The descendant tree of Eve (2), with the members chosen in the include dialog beforehand.
  ViewState* ShowTree(const std::vector<std::uint32_t>& members) {
    Group_Clear(File(), kGroupCommon);
    for (const std::uint32_t id : members) Group_Add(File(), kGroupCommon, id);
    ShowView(kViewKindDescendantTree);
    Frame_SetSelection(frame_, 2, 0);
    View_Rebuild(View());
    return View();
  }
  // File > Batch Print: OK in the include dialog and the batch print dialog, then the output
  // file; `also` runs as the last step.
  void BatchPrint(
      const std::string& pdf, std::function<void()> also = [] {}) {
    boxes_.clear();
    DialogScript user({DialogScript::PressOk, DialogScript::PressOk,
                       [&] {
                         also();
                         DialogScript::EnterName(pdf);
                       },
                       DialogScript::Nothing});
    Command(kCmdViewBatchPrint);
    Pump();
  }
  // The tree on each page, named by its root: the page shows the root's descendants and
  // nobody else (the couple's tree shows both partners, from either side).
  std::vector<std::string> PageRoots(const std::string& pdf) {
    const struct {
      const char* root;
      const char* names;
    } trees[] = {{"Adam Lee", "Adam Lee Eve Lee Cain Lee Ada Ray Enoch Lee Abel Lee"},
                 {"Adam Lee", "Eve Lee Adam Lee Cain Lee Ada Ray Enoch Lee Abel Lee"},
                 {"Cain Lee", "Cain Lee Ada Ray Enoch Lee"},
                 {"Abel Lee", "Abel Lee"}};
    std::vector<std::string> roots;
    for (int p = 1; p <= PdfPageCount(pdf); ++p) {
      std::string words;
      for (const std::string& w : Split(WordsOf(PdfPageText(pdf, p)))) {
        if (w.find_first_not_of("0123456789") != std::string::npos)
          words += (words.empty() ? "" : " ") + w;
      }
      std::string root = words;
      for (const auto& t : trees)
        if (words == t.names) root = t.root;
      roots.push_back(root);
    }
    return roots;
  }
  static std::vector<std::string> Split(const std::string& words) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < words.size()) {
      const std::size_t end = std::min(words.find(' ', at), words.size());
      out.push_back(words.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  std::uint32_t Root() {
    const DescTreeRecord* r = DescTreeView_Record(State().view_window);
    return r != nullptr ? r->root : 0;
  }
  void PutItem(ViewState* v, StyleKey key, std::uint32_t value) {
    Style_SetValue(File(), v->styleSet, 0, 0, key, value, 0);
    if (v->itemStyleSet != 0) Style_SetValue(File(), v->itemStyleSet, 0, 0, key, value, 0);
  }

  PrinterList list_;
  std::uint32_t cain_ = 0, abel_ = 0, ada_ = 0, enoch_ = 0;
};

TEST_F(BatchPrintTest, EachMemberGetsItsOwnTreeInOneDocumentAndTheViewIsRestored) {
  ViewState* v = ShowTree({1, cain_, abel_});
  const std::uint32_t footer = v->showFootnote;
  Style_SetValue(File(), v->styleSet, 0, 0, kKeyNumbering, 1, 0);
  PutItem(v, kKeyShowPageNumber, 1);
  PutItem(v, kKeyFirstPage, 5);
  const std::string pdf = Path("batch.pdf");
  BatchPrint(pdf);

  // One document, each member's tree on its own page in the order the view's settings sort the
  // group (by name), whatever order the members were chosen in.
  ASSERT_EQ(PdfPageCount(pdf), 3) << PdfText(pdf);
  EXPECT_EQ(PageRoots(pdf), (std::vector<std::string>{"Abel Lee", "Adam Lee", "Cain Lee"}));
  // The view is Eve's again, with its own footer, and the document no longer batch-prints.
  EXPECT_EQ(State().current.current_ind, 2u);
  EXPECT_EQ(Root(), 2u);
  EXPECT_EQ(v->showFootnote, footer);
  EXPECT_EQ(State().current.batch_printing, 0);
  EXPECT_EQ(State().current.batch, nullptr);
  EXPECT_EQ(BatchPrint_IsCurrent(v), 1);
}

// The view's settings sort by name from Z: the batch prints in that order.
TEST_F(BatchPrintTest, TheBatchPrintsInTheOrderOfTheViewsSettings) {
  ViewState* v = ShowTree({abel_, 1, cain_});
  Style_SetValue(File(), v->styleSet, 0, 0, kStyleKeySortField, 1, 0);
  Style_SetValue(File(), v->styleSet, 0, 0, kStyleKeySortDirection, 0, 0);
  const std::string pdf = Path("descending.pdf");
  BatchPrint(pdf);
  EXPECT_EQ(PageRoots(pdf), (std::vector<std::string>{"Cain Lee", "Adam Lee", "Abel Lee"}));
}

// The page blocks' number while a batch prints: with consecutive numbering the batch's page
// counter from the first page number, otherwise the item's own page.
TEST_F(BatchPrintTest, ConsecutiveNumberingCountsThePagesOfTheWholeBatch) {
  ViewState* v = ShowTree({1});
  v->items.showPageNumber = 1;
  v->items.firstPageNumber = 5;
  v->page = 2;
  PrintBatchRecord record{};
  record.pages = 3;
  State().current.batch = &record;
  const struct {
    std::uint16_t printing;
    std::uint32_t numbering;
    const char* shown;
  } cases[] = {{1, 1, "8"}, {1, 2, "6"}, {1, 0, "6"}, {0, 1, "6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    State().current.batch_printing = c.printing;
    record.numbering = c.numbering;
    EXPECT_EQ(ChartPage_NumberText(v), c.shown);
  }
  State().current.batch_printing = 0;
  State().current.batch = nullptr;
}

TEST_F(BatchPrintTest, CancelStopsBeforeTheNextItemAndAFailingJobStillRestoresTheView) {
  ViewState* v = ShowTree({1, cain_, abel_});
  const std::string pdf = Path("stopped.pdf");
  g_cancel_pressed = false;
  g_tree_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      State().view_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cancel_while_drawing_proc)));
  BatchPrint(pdf);
  SetWindowLongPtr(State().view_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tree_proc));
  EXPECT_TRUE(g_cancel_pressed);
  // The item being printed finishes; nothing after it is printed, and no notice says the batch
  // was done.
  EXPECT_EQ(PdfPageCount(pdf), 1);
  EXPECT_EQ(PageRoots(pdf), std::vector<std::string>{"Abel Lee"});
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(State().current.current_ind, 2u);
  EXPECT_FALSE(BatchPrint_IsStopped()) << "the stop is over with the batch";

  // A file that cannot be made (its folder is missing): the job fails, the error is told, the
  // view is Eve's again. (The save dialog adds the extension to a name without one, so a device
  // such as /dev/full would become a new file beside it.)
  BatchPrint(Path("missing/full.pdf"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], Error_Text(kErrPrintNotStarted));
  EXPECT_EQ(State().current.current_ind, 2u);
  EXPECT_EQ(Root(), 2u);
  EXPECT_EQ(State().current.batch_printing, 0);
  EXPECT_EQ(v->showFootnote, 0u);
}

TEST_F(BatchPrintTest, AMemberDeletedSinceItWasChosenIsSkipped) {
  ShowTree({abel_, cain_});
  Ind_Delete(File(), abel_);
  const std::string pdf = Path("deleted.pdf");
  BatchPrint(pdf);
  EXPECT_EQ(PageRoots(pdf), std::vector<std::string>{"Cain Lee"});
}

TEST_F(BatchPrintTest, AViewKeyedByMarriagePrintsEachCoupleOnceFromTheHusbandsSide) {
  // Eve and Adam are both listed: their marriage prints once, as Adam's; Cain's marriage with Ada,
  // who is not listed, prints from his side; Abel has no marriage.
  ShowTree({1, 2, cain_, abel_});
  g_tree_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      State().view_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(on_marriage_proc)));
  const std::string pdf = Path("couples.pdf");
  BatchPrint(pdf);
  SetWindowLongPtr(State().view_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tree_proc));
  EXPECT_EQ(PageRoots(pdf), (std::vector<std::string>{"Adam Lee", "Cain Lee"}));
}

TEST_F(BatchPrintTest, CancellingTheIncludeDialogPrintsNothing) {
  ShowTree({1});
  boxes_.clear();
  {
    DialogScript user({DialogScript::PressCancel, DialogScript::Nothing});
    Command(kCmdViewBatchPrint);
    Pump();
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(State().current.batch_printing, 0);
  EXPECT_EQ(State().current.current_ind, 2u);
}

}  // namespace
