// The Books window driven in the real main frame as the user drives it: View > Books, the
// buttons, Enter and Delete on the lists, Tab around the focus ring, drags by mouse messages,
// the pop-up menus, the item dialogs, and the book then exported and read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/window/book_item_dialogs.h"
#include "app/books/window/books_commands.h"
#include "app/books/window/books_window.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/richtext/notes.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "tools/famtool/tests/support/run_famtool.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCmdViewBooks = 210;

// What the stand-in text check was given, and whether it lets the walk go on.
std::vector<std::pair<std::uint32_t, std::uint16_t>>& walked() {
  static std::vector<std::pair<std::uint32_t, std::uint16_t>> items;
  return items;
}
bool& walk_completes() {
  static bool completes = true;
  return completes;
}

class BooksWindowTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    const std::string path = Path("family.gvx");
    MakeFile(path, 0);
    OpenFile(path);
    file_ = State().current.file;
    const char* const names[7] = {"Ann /Low/",  "Bert /Low/",  "Cara /Hill/", "Dan /Low/",
                                  "Eve /Park/", "Fred /Hill/", "Gail /Moss/"};
    AddThreeGenerations(names);
    ItemList_Free(file_, Book_CreateDefault(file_, "Low Family", "Kept by Ann"), 0);
    book_ = Book_All(file_).back();
    DB_Commit(file_);
    Frame_SetSelection(frame_, 1, 0);
    Command(kCmdViewBooks);
    Pump();
    window_ = State().view_window;
  }
  void TearDown() override {
    ViewFrameFixture::TearDown();
    Draw_Term();
  }

  BooksWindowRecord* R() { return Books_Record(State().view_window); }
  HWND List(int id) { return Books_Control(R(), id); }
  LRESULT Rows(int id) { return SendMessage(List(id), LB_GETCOUNT, 0, 0); }
  LRESULT Selected(int id) { return SendMessage(List(id), LB_GETCURSEL, 0, 0); }
  void Press(int id) { SendMessage(State().view_window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // Selects a row as a click does: the list tells the window.
  void Select(int id, LRESULT row) {
    SendMessage(List(id), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(List(id)));
  }
  // The available row of a type, -1 when it is not shown.
  LRESULT AvailableRow(std::uint16_t type) {
    for (LRESULT k = 0; k < Rows(kBooksAvailable); ++k) {
      if (ItemList_Type(file_, R()->available_model, static_cast<std::uint32_t>(k)) == type)
        return k;
    }
    return -1;
  }
  void Add(std::uint16_t type) {
    const LRESULT row = AvailableRow(type);
    ASSERT_GE(row, 0) << type;
    Select(kBooksAvailable, row);
    Press(kBooksAdd);
    Pump();
  }
  std::vector<std::uint16_t> Outline() {
    std::vector<std::uint16_t> types;
    for (std::uint32_t k = 0; k < Book_GetOutlineCount(file_, book_); ++k)
      types.push_back(Book_GetItemType(file_, book_, Book_GetItemPos(file_, book_, k)));
    return types;
  }
  std::string Name(std::uint32_t k) {
    char name[kBookTextSize] = {};
    return Book_GetItemName(file_, book_, Book_GetItemPos(file_, book_, k), name, sizeof name);
  }
  // The centre of a row in its list's client coordinates.
  POINT RowPoint(int id, LRESULT row) {
    RECT rect{};
    SendMessage(List(id), LB_GETITEMRECT, static_cast<WPARAM>(row),
                reinterpret_cast<LPARAM>(&rect));
    return {rect.left + 40, (rect.top + rect.bottom) / 2};
  }
  POINT InWindow(int id, POINT at) {
    ClientToScreen(List(id), &at);
    ScreenToClient(window_, &at);
    return at;
  }
  static LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
  bool Said(unsigned id) {
    for (const std::string& box : boxes_)
      if (Says(box, id)) return true;
    return false;
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t book_ = 0;
  HWND window_ = nullptr;
};

constexpr std::uint16_t kAnc = kBookItemStdAncTree;
constexpr std::uint16_t kDes = kBookItemStdDesTree;
constexpr std::uint16_t kTitle = kBookItemTitlePage;
constexpr std::uint16_t kIndex = kBookItemIndex;
constexpr std::uint16_t kContents = kBookItemContents;

TEST_F(BooksWindowTest, ViewBooksShowsTheOutlineAndTheAvailableItemsWithAddEnabled) {
  ASSERT_EQ(State().view, kViewKindBooksWindow);
  ASSERT_NE(R(), nullptr);
  EXPECT_EQ(Rows(kBooksOutline), 1);
  EXPECT_EQ(static_cast<std::uint32_t>(Rows(kBooksAvailable)),
            ItemList_Count(file_, R()->available_model));
  EXPECT_EQ(Selected(kBooksAvailable), 0);
  EXPECT_TRUE(IsWindowEnabled(List(kBooksAdd)));
  for (int id : {kBooksRemove, kBooksEdit, kBooksProperties, kBooksMoveUp, kBooksMoveDown})
    EXPECT_FALSE(IsWindowEnabled(List(id))) << id;
  EXPECT_TRUE(IsWindowEnabled(List(kBooksHelp)));
  EXPECT_TRUE(IsWindowEnabled(List(kBooksPdfPreview)));
  // The outline's row enables the outline's buttons and takes the available selection away.
  Select(kBooksOutline, 0);
  EXPECT_EQ(Selected(kBooksAvailable), -1);
  EXPECT_FALSE(IsWindowEnabled(List(kBooksAdd)));
  EXPECT_TRUE(IsWindowEnabled(List(kBooksRemove)));
  // The Books menu follows the buttons.
  HMENU books = OpenPopup(15);
  EXPECT_EQ(ItemState(books, kCmdBooksEditItem), "E");
  EXPECT_EQ(ItemState(books, kCmdBooksAddItem), "G");
  Select(kBooksAvailable, 0);
  books = OpenPopup(15);
  EXPECT_EQ(ItemState(books, kCmdBooksAddItem), "E");
  EXPECT_EQ(ItemState(books, kCmdBooksRemoveItem), "G");
}

TEST_F(BooksWindowTest, AddKeepsTheIndexLastAndTheContentsAndIndexOnce) {
  Add(kAnc);
  Add(kIndex);
  Add(kDes);
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kAnc, kDes, kIndex}));
  EXPECT_EQ(Rows(kBooksOutline), 4);
  // The index's row left the available list; the contents' is there until it is added.
  EXPECT_EQ(AvailableRow(kIndex), -1);
  Add(kContents);
  EXPECT_EQ(AvailableRow(kContents), -1);
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kAnc, kDes, kContents, kIndex}));
  // Removing the index (Delete in the outline, Yes) brings its row back.
  Select(kBooksOutline, 4);
  answers_ = {IDYES};
  SendMessage(List(kBooksOutline), WM_KEYDOWN, VK_DELETE, 0);
  Pump();
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kAnc, kDes, kContents}));
  EXPECT_GE(AvailableRow(kIndex), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(Rows(kBooksAvailable)),
            ItemList_Count(file_, R()->available_model));
}

TEST_F(BooksWindowTest, EnterAddsAndWalksDownDeleteAsksAndTheTitlePageStays) {
  const LRESULT anc = AvailableRow(kAnc);
  Select(kBooksAvailable, anc);
  SetFocus(List(kBooksAvailable));
  SendMessage(List(kBooksAvailable), WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kAnc}));
  EXPECT_GT(Selected(kBooksAvailable), anc) << "repeated Add walks down the list";
  // No: nothing goes.
  Select(kBooksOutline, 1);
  answers_ = {IDNO};
  SendMessage(List(kBooksOutline), WM_KEYDOWN, VK_DELETE, 0);
  Pump();
  EXPECT_EQ(Outline().size(), 2u);
  // The title page is refused with its warning, without a question.
  Select(kBooksOutline, 0);
  boxes_.clear();
  Press(kBooksRemove);
  EXPECT_TRUE(Said(4767));
  EXPECT_EQ(Outline().size(), 2u);
  // Delete in the available list does nothing.
  Select(kBooksAvailable, anc);
  SendMessage(List(kBooksAvailable), WM_KEYDOWN, VK_DELETE, 0);
  Pump();
  EXPECT_EQ(Outline().size(), 2u);
}

TEST_F(BooksWindowTest, MoveButtonsMoveByOneAndRefuseWithTheirWarnings) {
  Add(kAnc);
  Add(kDes);
  Add(kIndex);
  const struct {
    int button;
    LRESULT row;
    std::vector<std::uint16_t> outline;
    LRESULT selected;
    unsigned warning;
  } steps[] = {
      {kBooksMoveUp, 2, {kTitle, kDes, kAnc, kIndex}, 1, 0},
      {kBooksMoveUp, 1, {kTitle, kDes, kAnc, kIndex}, 1, 4759},
      {kBooksMoveDown, 2, {kTitle, kDes, kAnc, kIndex}, 2, 4760},
      {kBooksMoveDown, 0, {kTitle, kDes, kAnc, kIndex}, 0, 4762},
      {kBooksMoveUp, 3, {kTitle, kDes, kAnc, kIndex}, 3, 4761},
      {kBooksMoveDown, 1, {kTitle, kAnc, kDes, kIndex}, 2, 0},
  };
  for (const auto& s : steps) {
    Select(kBooksOutline, s.row);
    boxes_.clear();
    Press(s.button);
    EXPECT_EQ(Outline(), s.outline) << s.button << " on " << s.row;
    EXPECT_EQ(Selected(kBooksOutline), s.selected) << s.button << " on " << s.row;
    if (s.warning != 0) {
      EXPECT_TRUE(Said(s.warning)) << s.warning;
    } else {
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    }
  }
}

TEST_F(BooksWindowTest, TabGoesRoundTheRingSkippingDisabledButtons) {
  // With the available list active only Add of the editing buttons is enabled.
  SetFocus(List(kBooksAdd));
  const int expected[] = {kBooksPdfPreview, kBooksHelp, kBooksOutline, kBooksAvailable, kBooksAdd};
  for (int id : expected) {
    SendMessage(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), List(id)) << id;
  }
  // Shift+Tab goes back.
  input_key(VK_SHIFT, true);
  Pump();
  SendMessage(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
  input_key(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), List(kBooksAvailable));
}

TEST_F(BooksWindowTest, DraggingARowIntoTheOutlinePutsItBeforeTheRowItLandsOn) {
  Add(kAnc);
  Add(kIndex);
  const LRESULT des = AvailableRow(kDes);
  Select(kBooksAvailable, des);
  HWND available = List(kBooksAvailable);
  const POINT from = RowPoint(kBooksAvailable, des);
  SendMessage(available, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
  SendMessage(available, WM_MOUSEMOVE, MK_LBUTTON, At({from.x + 20, from.y + 20}));
  Pump();
  ASSERT_NE(R()->drag.dragging_to_outline, 0u);
  // Over the outline's row 1 (the ancestor tree), then let go.
  const POINT onto = InWindow(kBooksOutline, RowPoint(kBooksOutline, 1));
  SendMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, At(onto));
  EXPECT_EQ(R()->drag.feedback.top, onto.y - 8);
  EXPECT_EQ(R()->drag.feedback.right - R()->drag.feedback.left, R()->drag.row_width);
  SendMessage(window_, WM_LBUTTONUP, 0, At(onto));
  Pump();
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kDes, kAnc, kIndex}));
  EXPECT_EQ(Selected(kBooksOutline), 1);
  EXPECT_EQ(Selected(kBooksAvailable), -1);
  EXPECT_TRUE(IsWindowEnabled(List(kBooksRemove)));
  // A long outline scrolls while a drag is held below it (the drop there is outside the list).
  for (int k = 0; k < 60; ++k) Book_AddItemOfKind(file_, book_, kBookItemCalendar, "C", 1, 0);
  DB_Commit(file_);
  Press(kCmdBooksOpenBook);
  Select(kBooksAvailable, AvailableRow(kDes));
  const POINT again = RowPoint(kBooksAvailable, AvailableRow(kDes));
  SendMessage(available, WM_LBUTTONDOWN, MK_LBUTTON, At(again));
  SendMessage(available, WM_MOUSEMOVE, MK_LBUTTON, At({again.x + 20, again.y + 20}));
  Pump();
  ASSERT_EQ(SendMessage(List(kBooksOutline), LB_GETTOPINDEX, 0, 0), 0);
  const POINT below{R()->outline_pane.left + 20, R()->outline_pane.bottom + 4};
  for (int k = 0; k < 3; ++k) SendMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, At(below));
  EXPECT_EQ(SendMessage(List(kBooksOutline), LB_GETTOPINDEX, 0, 0), 3);
  SendMessage(window_, WM_LBUTTONUP, 0, At(below));
  Pump();
}

TEST_F(BooksWindowTest, ADropOutsideBothListsOrARefusedMoveChangesNothing) {
  Add(kAnc);
  Add(kDes);
  Add(kIndex);
  const std::vector<std::uint16_t> before = Outline();
  // Into the outline, but let go over the button column.
  const LRESULT cal = AvailableRow(kBookItemCalendar);
  Select(kBooksAvailable, cal);
  const POINT from = RowPoint(kBooksAvailable, cal);
  SendMessage(List(kBooksAvailable), WM_LBUTTONDOWN, MK_LBUTTON, At(from));
  SendMessage(List(kBooksAvailable), WM_MOUSEMOVE, MK_LBUTTON, At({from.x + 20, from.y + 20}));
  Pump();
  const POINT column{(R()->column.left + R()->column.right) / 2, R()->column.bottom - 2};
  SendMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, At(column));
  SendMessage(window_, WM_LBUTTONUP, 0, At(column));
  Pump();
  EXPECT_EQ(Outline(), before);
  EXPECT_EQ(Selected(kBooksAvailable), cal);
  // The index moved within the outline: refused, the selection stays on the index.
  HWND outline = List(kBooksOutline);
  Select(kBooksOutline, 3);
  const POINT index = RowPoint(kBooksOutline, 3);
  SendMessage(outline, WM_LBUTTONDOWN, MK_LBUTTON, At(index));
  const POINT onto = RowPoint(kBooksOutline, 1);
  SendMessage(outline, WM_MOUSEMOVE, MK_LBUTTON, At(onto));
  ASSERT_NE(R()->drag.moving_in_outline, 0u);
  SendMessage(outline, LB_SETCURSEL, 1, 0);
  boxes_.clear();
  SendMessage(outline, WM_LBUTTONUP, 0, At(onto));
  Pump();
  EXPECT_TRUE(Said(4761));
  EXPECT_EQ(Outline(), before);
  EXPECT_EQ(Selected(kBooksOutline), 3);
}

TEST_F(BooksWindowTest, AMoveWithinTheOutlineByMouseLandsWhereTheSelectionIs) {
  Add(kAnc);
  Add(kDes);
  Add(kBookItemCalendar);
  HWND outline = List(kBooksOutline);
  Select(kBooksOutline, 3);
  const POINT from = RowPoint(kBooksOutline, 3);
  SendMessage(outline, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
  const POINT onto = RowPoint(kBooksOutline, 1);
  SendMessage(outline, WM_MOUSEMOVE, MK_LBUTTON, At(onto));
  SendMessage(outline, LB_SETCURSEL, 1, 0);
  SendMessage(outline, WM_LBUTTONUP, 0, At(onto));
  Pump();
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kBookItemCalendar, kAnc, kDes}));
  EXPECT_EQ(R()->drag.moving_in_outline, 0u);
}

TEST_F(BooksWindowTest, AnOutlineRowDraggedOutIsSavedAsAViewAndATextItemIsNot) {
  Add(kAnc);
  const std::uint32_t saved = R()->available_model->book;
  const std::uint32_t views = Book_GetOutlineCount(file_, saved);
  HWND outline = List(kBooksOutline);
  Select(kBooksOutline, 1);
  const POINT from = RowPoint(kBooksOutline, 1);
  SendMessage(outline, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
  SendMessage(outline, WM_MOUSEMOVE, MK_LBUTTON, At({from.x, from.y + 10}));
  ASSERT_NE(R()->drag.moving_in_outline, 0u);
  // Out of the list sideways: the drag into the saved views begins.
  SendMessage(outline, WM_MOUSEMOVE, MK_LBUTTON, At({-40, from.y}));
  Pump();
  ASSERT_NE(R()->drag.dragging_to_saved_views, 0u);
  const LRESULT rows = Rows(kBooksAvailable);
  // Onto a kind row: the copy goes before the first saved view.
  const POINT drop = InWindow(kBooksAvailable, RowPoint(kBooksAvailable, 0));
  SendMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, At(drop));
  SendMessage(window_, WM_LBUTTONUP, 0, At(drop));
  Pump();
  ASSERT_EQ(Book_GetOutlineCount(file_, saved), views + 1);
  EXPECT_EQ(Rows(kBooksAvailable), rows + 1);
  // The book keeps its item.
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kAnc}));
}

TEST_F(BooksWindowTest, AddTextItemMakesTheKindWithItsTemplateAndHeaderFooterFlags) {
  const struct {
    int radio;
    const char* name;
    bool header_footer;
    const char* words;
  } kinds[] = {
      {1000, "Text Item", true, nullptr},
      {1004, "Dedication", false, "Dedicated to"},
      {1005, "Copyright Notice", false, "Copyright"},
  };
  std::uint32_t k = 1;
  for (const auto& kind : kinds) {
    DialogScript user({[&] {
      HWND d = GetActiveWindow();
      CheckRadioButton(d, 1000, 1005, kind.radio);
      DialogScript::PressOk();
    }});
    Add(kBookItemNewText);
    ASSERT_EQ(Outline().size(), k + 1) << kind.name;
    EXPECT_EQ(Outline()[k], kBookItemText);
    EXPECT_EQ(Name(k), kind.name);
    const std::uint16_t slot = Book_GetItemPos(file_, book_, k);
    EXPECT_EQ(Book_TestItemFlag(file_, book_, slot, 2), kind.header_footer) << kind.name;
    EXPECT_EQ(Book_TestItemFlag(file_, book_, slot, 3), kind.header_footer) << kind.name;
    if (kind.words != nullptr) {
      char text[1100] = {};
      BookItem_GetText(file_, book_, slot, text, sizeof text);
      EXPECT_NE(std::string(text).find(kind.words), std::string::npos) << text;
      if (kind.radio == 1005) {
        const std::time_t now = std::time(nullptr);
        const int year = std::localtime(&now)->tm_year + 1900;
        EXPECT_NE(std::string(text).find(std::to_string(year)), std::string::npos) << text;
      }
    }
    ++k;
  }
  // Cancel adds nothing.
  DialogScript user({DialogScript::PressCancel});
  Add(kBookItemNewText);
  EXPECT_EQ(Outline().size(), k);
}

TEST_F(BooksWindowTest, AGenealogyReportIsNamedForTheKindAndTheIndividual) {
  DialogScript user({[] {
    CheckRadioButton(GetActiveWindow(), 1000, 1002, 1002);
    DialogScript::PressOk();
  }});
  Add(kBookItemGeneralReport);
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kBookItemAhnentafelReport}));
  EXPECT_EQ(Name(1), "Ahnentafel Report for " + std::string(Ind_FormatName(file_, 1, 0, 0, 0, 0)));
}

TEST_F(BooksWindowTest, ItemPropertiesKeepNameChapterAndOddPageAndCutALongName) {
  // A book whose header and footer the user set to none.
  const StyleSet own = Book_GetSettings(file_, book_);
  Style_SetValue(file_, own, 0, 0, kStyleKeyHeaderKind, 0, 0);
  Style_SetValue(file_, own, 0, 0, kStyleKeyFooterKind, 0, 0);
  Add(kAnc);
  Select(kBooksOutline, 1);
  const std::string long_name(300, 'n');
  DialogScript user({[&] {
    HWND d = GetActiveWindow();
    SetDlgItemText(d, kItemDlgItemName, long_name.c_str());
    CheckDlgButton(d, kItemDlgChapter, BST_UNCHECKED);
    CheckDlgButton(d, kItemDlgOdd, BST_CHECKED);
    // The book has no header or footer kind: their boxes are off.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kItemDlgHeader)));
    DialogScript::PressOk();
  }});
  Press(kBooksProperties);
  const std::uint16_t slot = Book_GetItemPos(file_, book_, 1);
  EXPECT_EQ(Name(1), std::string(kItemNameMax, 'n'));
  EXPECT_EQ(Book_GetItemDepth(file_, book_, slot), 1);
  EXPECT_TRUE(Book_TestItemFlag(file_, book_, slot, 1));
}

TEST_F(BooksWindowTest, APlaceHolderCancelledAtOnceIsRemovedAndItsPagesComeFromTheDialog) {
  DialogScript cancel({DialogScript::PressCancel});
  answers_ = {IDYES};
  Add(kBookItemPlaceHolder);
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle}));
  DialogScript user({[] {
    HWND d = GetActiveWindow();
    EXPECT_EQ(GetDlgItemInt(d, kItemDlgPages, nullptr, FALSE), 1u) << "none stored shows 1";
    SetDlgItemText(d, kItemDlgPages, "12");
    DialogScript::PressOk();
  }});
  Add(kBookItemPlaceHolder);
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kBookItemPlaceHolder}));
  EXPECT_EQ(Book_GetItemPageCount(file_, book_, Book_GetItemPos(file_, book_, 1)), 12u);
}

TEST_F(BooksWindowTest, ANoteItemIsRichTextWithNamesAndNoteEscaped) {
  Notes_SetIndText(file_, 1, "Born {at home}\\ in C:\\Low", false);
  DB_Commit(file_);
  SendMessage(window_, kMsgViewIndChanged, 0, 0);
  // The user is told that a note in a book is a copy (until told never again).
  std::string warned;
  Ini_PutString("BOOKS", "SuppressBookWarning2", nullptr);
  {
    DialogScript user({[&] {
      char text[256] = {};
      GetDlgItemText(GetActiveWindow(), 1001, text, sizeof text);
      warned = text;
      DialogScript::PressOk();
    }});
    Add(kBookItemIndNote);
  }
  EXPECT_EQ(warned, String_Load(4779));
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kBookItemIndNote}));
  const std::uint16_t slot = Book_GetItemPos(file_, book_, 1);
  char text[4000] = {};
  BookItem_GetText(file_, book_, slot, text, sizeof text);
  const std::string rtf = text;
  EXPECT_NE(rtf.find("Born \\{at home\\}\\\\ in C:\\\\Low"), std::string::npos) << rtf;
  // Braces balance: the note cannot end the document early.
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}') {
      --depth;
      EXPECT_TRUE(depth > 0 || i + 1 == rtf.size()) << rtf;
    }
  }
  EXPECT_EQ(depth, 0) << rtf;
  EXPECT_TRUE(Book_TestItemFlag(file_, book_, slot, 2));
}

TEST_F(BooksWindowTest, ThePopUpMenusActOnTheRowUnderTheMouseAndGreyRemoveOnTheTitlePage) {
  Add(kAnc);
  const auto right_click = [&](int id, LRESULT row, std::vector<UINT> keys) {
    bool menu = false;
    headless_set_idle_handler([&] {
      menu = true;
      for (UINT key : keys) {
        input_key(key, true);
        input_key(key, false);
      }
      keys = {VK_ESCAPE, VK_ESCAPE};
    });
    SendMessage(List(id), WM_RBUTTONDOWN, 0, At(RowPoint(id, row)));
    headless_set_idle_handler({});
    Pump();
    return menu;
  };
  // Remove is greyed on the title page: its key does nothing.
  EXPECT_TRUE(right_click(kBooksOutline, 0, {'R'}));
  EXPECT_EQ(Selected(kBooksOutline), 0);
  EXPECT_EQ(Outline().size(), 2u);
  // On row 1 it asks and removes.
  answers_ = {IDYES};
  EXPECT_TRUE(right_click(kBooksOutline, 1, {'R'}));
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle}));
  // Add from the available list's menu.
  EXPECT_TRUE(right_click(kBooksAvailable, AvailableRow(kDes), {'A'}));
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kDes}));
}

TEST_F(BooksWindowTest, TheIconStripAndTheFocusRingShowInThePixels) {
  Add(kAnc);
  Select(kBooksOutline, 1);
  SetFocus(List(kBooksOutline));
  HWND outline = List(kBooksOutline);
  InvalidateRect(outline, nullptr, TRUE);
  UpdateWindow(outline);
  RECT row{};
  SendMessage(outline, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  HDC dc = GetDC(outline);
  // The ancestor tree's picture (yellow boxes edged in black) sits at x = 10 inside the row;
  // the row is selected, so it shows inverted: yellow becomes blue.
  bool picture = false;
  const int top = row.top + (row.bottom - row.top - 16) / 2 + 1;
  for (int y = top; y < top + 16; ++y)
    for (int x = row.left + 10; x < row.left + 26; ++x)
      if (GetPixel(dc, x, y) == RGB(0, 0, 255)) picture = true;
  EXPECT_TRUE(picture);
  // The row left of the picture is the selection's inverted window colour, never a picture.
  const COLORREF left = GetPixel(dc, row.left + 4, (row.top + row.bottom) / 2);
  EXPECT_EQ(left, RGB(0, 0, 0));
  // The title page's row, not selected, shows its own picture on white.
  RECT title{};
  SendMessage(outline, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
  EXPECT_EQ(GetPixel(dc, title.left + 4, (title.top + title.bottom) / 2), RGB(255, 255, 255));
  ReleaseDC(outline, dc);
}

// The focus ring shows on the focused button: its dotted rectangle lies inside the button's
// edge, and leaves with the focus.
TEST_F(BooksWindowTest, TheFocusedButtonShowsTheDottedRingInsideItsEdge) {
  HWND add = List(kBooksAdd);
  HWND help = List(kBooksHelp);
  const auto pixels = [](HWND w) {
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    RECT c{};
    GetClientRect(w, &c);
    std::vector<COLORREF> out;
    HDC dc = GetDC(w);
    for (int y = 0; y < c.bottom; ++y)
      for (int x = 0; x < c.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    return out;
  };
  SetFocus(add);
  const std::vector<COLORREF> focused = pixels(add);
  SetFocus(help);
  const std::vector<COLORREF> plain = pixels(add);
  const std::vector<COLORREF> help_focused = pixels(help);
  SetFocus(add);
  const std::vector<COLORREF> help_plain = pixels(help);
  RECT c{};
  GetClientRect(add, &c);
  ASSERT_EQ(focused.size(), plain.size());
  int changed = 0;
  for (std::size_t i = 0; i < focused.size(); ++i) {
    if (focused[i] == plain[i]) continue;
    ++changed;
    const int x = static_cast<int>(i % c.right), y = static_cast<int>(i / c.right);
    EXPECT_TRUE(x >= 2 && y >= 2 && x < c.right - 2 && y < c.bottom - 2) << x << "," << y;
  }
  // A dotted ring round the caption: at least a few pixels of each of its four sides.
  EXPECT_GT(changed, 20);
  EXPECT_TRUE(help_focused != help_plain) << "Help shows no ring when it has the focus";
}

// The window's face is the template's pieces, tiled once and kept: the top-right and
// bottom-left corner pieces stand at the window's corners, from the first paint, after a full
// repaint from the kept background, and after a refresh, which repaints only the titles.
TEST_F(BooksWindowTest, TheTemplateCornersShowFromTheKeptBackground) {
  HDC screen = GetDC(window_);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, R()->template_bitmap);
  RECT c{};
  GetClientRect(window_, &c);
  // Spots inside the top-right piece (246, 0, 46 by 41) and the bottom-left one (0, 244, 18 by
  // 20), and the same spots on the window.
  const COLORREF top_right = GetPixel(memory, 246 + 30, 20);
  const COLORREF bottom_left = GetPixel(memory, 9, 244 + 10);
  ASSERT_NE(top_right, bottom_left);
  const auto expect_corners = [&](const char* when) {
    HDC dc = GetDC(window_);
    EXPECT_EQ(GetPixel(dc, c.right - 46 + 30, 20), top_right) << when;
    EXPECT_EQ(GetPixel(dc, 9, c.bottom - 20 + 10), bottom_left) << when;
    ReleaseDC(window_, dc);
  };
  expect_corners("shown");
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  expect_corners("repainted");
  Books_Refresh(R(), false);
  UpdateWindow(window_);
  expect_corners("refreshed");
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(window_, screen);
}

TEST_F(BooksWindowTest, NewBookFromTheMenuBecomesTheOutlineShownAndRefusesATitleInUse) {
  Add(kAnc);
  boxes_.clear();
  DialogScript user({[] {
                       HWND d = GetActiveWindow();
                       SetDlgItemText(d, 1026, "Low Family");
                       DialogScript::PressOk();
                     },
                     [] {
                       HWND d = GetActiveWindow();
                       SetDlgItemText(d, 1026, "Hill {Branch}");
                       SetDlgItemText(d, 1017, "Cara");
                       DialogScript::PressOk();
                     }});
  Command(kCmdBooksNewBook);
  Pump();
  EXPECT_TRUE(Said(4753));
  ASSERT_EQ(State().view, kViewKindBooksWindow);
  const std::uint32_t book = R()->outline_model->book;
  char title[kBookTextSize] = {};
  EXPECT_STREQ(Book_GetTitle(file_, book, title, sizeof title), "Hill {Branch}");
  EXPECT_EQ(Rows(kBooksOutline), 1) << "the new book's title page alone";
  EXPECT_EQ(Books_GetCurrentBook(file_), book);
  // The history holds the Books window's visit for the new book.
  ASSERT_NE(State().current.history, nullptr);
}

TEST_F(BooksWindowTest, TheSpellCheckWalksTheTextItemsOfEveryBookAndStopsWhereTheUserStops) {
  const auto text_item = [&](std::uint32_t book, const char* name, const char* words) {
    const std::uint16_t slot = Book_AddItemOfKind(file_, book, kBookItemText, name, 0, 0);
    BookItem_SetText(
        file_, book, slot,
        (std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard ") + words + "}").c_str());
    return slot;
  };
  text_item(book_, "Clean", "The family lived here.");
  const std::uint16_t first = text_item(book_, "Misspelt", "Thiss famly livd heer.");
  ItemList_Free(file_, Book_CreateDefault(file_, "Hill Family", "Cara"), 0);
  const std::uint32_t second_book = Book_All(file_).back();
  const std::uint16_t second = text_item(second_book, "Also misspelt", "Anotherr mistakke.");
  Books_SetCurrentBook(file_, 1);
  DB_Commit(file_);
  Press(kCmdBooksOpenBook);
  // The text editor's check stands in: it records the items it is given and the user's answer.
  Books_Hooks().SpellCheckTextItem = [](HWND, FamilyFile*, std::uint32_t book, std::uint16_t item) {
    walked().push_back({book, item});
    return walk_completes();
  };
  walked().clear();
  walk_completes() = true;
  // The current book, then (Yes) the rest of the file: the second book; the end is told.
  answers_ = {IDYES};
  boxes_.clear();
  Command(kCmdBooksSpellCheck);
  Pump();
  EXPECT_EQ(walked(), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{
                          {book_, first}, {second_book, second}}));
  EXPECT_TRUE(Said(4867));
  EXPECT_TRUE(Said(4869));
  // Stopped at the first item: nothing further is checked or asked.
  Books_SetCurrentBook(file_, 1);
  Press(kCmdBooksOpenBook);
  walked().clear();
  walk_completes() = false;
  boxes_.clear();
  Command(kCmdBooksSpellCheck);
  Pump();
  EXPECT_EQ(walked().size(), 1u);
  EXPECT_FALSE(Said(4867));
  Books_Hooks().SpellCheckTextItem = nullptr;
}

TEST_F(BooksWindowTest, AFullBookRefusesAddAndADamagedItemShowsItsNameAndCanBeRemoved) {
  // A damaged type: the row is drawn with its name (its width is stored), and Remove takes it.
  const std::uint16_t damaged = Book_AddItemOfKind(file_, book_, kAnc, "Damaged", 1, 0);
  Book_SetItemType(file_, book_, damaged, 99);
  DB_Commit(file_);
  Press(kCmdBooksOpenBook);
  UpdateWindow(List(kBooksOutline));
  EXPECT_GT(SendMessage(List(kBooksOutline), LB_GETITEMDATA, 1, 0), 32);
  Select(kBooksOutline, 1);
  answers_ = {IDYES};
  Press(kBooksRemove);
  EXPECT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle}));
  // 512 items: Add says so and adds nothing.
  for (int k = 1; k < 512; ++k) Book_AddItemOfKind(file_, book_, kBookItemCalendar, "C", 1, 0);
  DB_Commit(file_);
  Press(kCmdBooksOpenBook);
  ASSERT_EQ(Rows(kBooksOutline), 512);
  boxes_.clear();
  Add(kAnc);
  EXPECT_TRUE(Said(4763));
  EXPECT_EQ(Outline().size(), 512u);
}

TEST_F(BooksWindowTest, ADoubleClickOnAnOutlineRowOpensTheItemInItsView) {
  Add(kAnc);
  Add(kContents);
  Add(kIndex);
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kAnc, kContents, kIndex}));
  const struct {
    LRESULT row;
    int view;
  } rows[] = {{1, kViewKindAncestorTree}, {2, kViewKindBookContents}, {3, kViewKindBookIndex}};
  for (const auto& r : rows) {
    Command(kCmdViewBooks);
    Pump();
    ASSERT_NE(R(), nullptr);
    window_ = State().view_window;
    Select(kBooksOutline, r.row);
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(kBooksOutline, LBN_DBLCLK),
                reinterpret_cast<LPARAM>(List(kBooksOutline)));
    Pump();
    EXPECT_EQ(State().view, r.view) << r.row;
  }
  // The index opened from the outline names the book's people, and Edit > Copy hands its text
  // to the clipboard as rich text.
  ASSERT_EQ(State().view, kViewKindBookIndex);
  Command(kCmdEditCopy);
  Pump();
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(RegisterClipboardFormat("Rich Text Format"));
  std::string rtf;
  if (data != nullptr) {
    rtf = static_cast<const char*>(GlobalLock(HGLOBAL(data)));
    GlobalUnlock(HGLOBAL(data));
  }
  EmptyClipboard();
  CloseClipboard();
  EXPECT_NE(rtf.find("{\\rtf"), std::string::npos);
  EXPECT_NE(rtf.find("Low"), std::string::npos) << rtf.substr(0, 400);
}

TEST_F(BooksWindowTest, TheSelectionsSurviveAViewSwitchAndFamtoolRendersTheOutlineInOrder) {
  Add(kBookItemCalendar);
  Add(kDes);
  Select(kBooksOutline, 2);
  ShowView(kViewKindFamilyPage);
  Command(kCmdViewBooks);
  Pump();
  ASSERT_NE(R(), nullptr);
  EXPECT_EQ(Selected(kBooksOutline), 2);
  // The descendant tree goes first; then the book is read from the file as famtool renders it.
  Press(kBooksMoveUp);
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kDes, kBookItemCalendar}));
  const std::string family = Path("family.gvx");
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  const std::string pdf = Path("book.pdf");
  const FamtoolOutcome run = RunFamtool({"render", family, pdf, "--book", "Low Family"},
                                        Path("render.out"), Path("render.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = CommandOutput("pdftotext '" + pdf + "' -");
  // The title page, then the descendant tree's box of Ann (her surname as the fixture stores
  // it), then the calendar's month.
  const std::size_t title = text.find("Low Family");
  const std::size_t tree = text.find("/Low/");
  const std::size_t calendar = text.find("January");
  ASSERT_NE(title, std::string::npos) << text;
  ASSERT_NE(tree, std::string::npos) << text;
  ASSERT_NE(calendar, std::string::npos) << text;
  EXPECT_LT(title, tree);
  EXPECT_LT(tree, calendar);
}

// famtool reads the family file read-only, as a write-protected one opens: the book it renders
// still numbers its contents by the pages the items printed. The calendar of several pages
// pushes the descendant tree on, and the contents gives the tree the page it is printed on.
TEST_F(BooksWindowTest, AReadOnlyFileRendersABookWhoseContentsGivesThePagesPrinted) {
  Add(kContents);
  Add(kBookItemCalendar);
  Add(kDes);
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, kContents, kBookItemCalendar, kDes}));
  const std::string tree_name = Name(3);
  const std::string family = Path("family.gvx");
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  const std::string pdf = Path("numbered.pdf");
  const FamtoolOutcome run = RunFamtool({"render", family, pdf, "--book", "Low Family"},
                                        Path("render.out"), Path("render.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  // Poppler's pages, split at its form feeds; the title page is the book's page 0.
  const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
  std::vector<std::string> pages;
  for (std::size_t begin = 0, end; (end = text.find('\f', begin)) != std::string::npos;
       begin = end + 1) {
    pages.push_back(text.substr(begin, end - begin));
  }
  ASSERT_GT(pages.size(), 4u) << "the calendar prints a page a month";
  std::size_t tree_page = 0;  // after the contents, which names the tree too
  for (std::size_t k = 2; k < pages.size() && tree_page == 0; ++k) {
    if (pages[k].find("/Low/") != std::string::npos) tree_page = k;
  }
  ASSERT_GT(tree_page, 3u) << text;
  // The contents line of the tree: its name, the leader and the page number.
  const std::size_t line = pages[1].find(tree_name);
  ASSERT_NE(line, std::string::npos) << pages[1];
  const std::string entry = pages[1].substr(line, pages[1].find('\n', line) - line);
  const std::size_t digits = entry.find_last_not_of("0123456789 ");
  ASSERT_NE(digits, std::string::npos) << entry;
  EXPECT_EQ(std::atoi(entry.c_str() + digits + 1), int(tree_page)) << entry;
}

}  // namespace

namespace {

// The three fans and the timeline added in the Books window print one after another, and each
// tells the book's index whom each of its pages shows: a page's references name exactly the
// individuals printed on it.
TEST_F(BooksWindowTest, FansAndTheTimelinePrintAsItemsAndReferenceWhomEachPageShows) {
  const struct {
    std::uint16_t born, died;
  } years[7] = {{1900, 1980}, {1870, 1940}, {1872, 1950}, {1840, 1910},
                {1845, 1915}, {1842, 1900}, {1848, 1920}};
  for (std::uint32_t id = 1; id <= 7; ++id) {
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(DateSet(years[id - 1].born, 1, 1, kDateExact)),
                    0);
    Ind_SetFactDate(file_, id, IND_DATE_1, date_low(DateSet(years[id - 1].died, 1, 1, kDateExact)),
                    0);
  }
  // The hourglass fan shows Ann's forebears too (its item copies the current settings).
  Style_SetValue(file_, Style_GetSet(file_, BookItem_StyleSet(kBookItemFanHourglassTree)), 0, 0,
                 kStyleKeyAncestors, 3, 0);
  DB_Commit(file_);
  const std::uint16_t types[] = {kBookItemFanAncTree, kBookItemFanDesTree,
                                 kBookItemFanHourglassTree, kBookItemTimeline};
  for (std::uint16_t type : types) Add(type);
  ASSERT_EQ(Outline(), (std::vector<std::uint16_t>{kTitle, types[0], types[1], types[2], types[3]}));
  const std::string pdf = Path("charts.pdf");
  ASSERT_EQ(SendMessage(window_, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(pdf.c_str())), 1)
      << (boxes_.empty() ? "" : boxes_.back());

  const char* const given[8] = {"", "Ann", "Bert", "Cara", "Dan", "Eve", "Fred", "Gail"};
  std::uint32_t pdf_page = 1;  // the title page
  for (std::uint32_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(Name(k));
    const std::uint16_t slot = Book_GetItemPos(file_, book_, k);
    const std::uint32_t pages = Book_GetItemPageCount(file_, book_, slot);
    ASSERT_GE(pages, 1u);
    // A fan is one page; the timeline one page an entry.
    if (k <= 3) {
      EXPECT_EQ(pages, 1u);
    }
    std::vector<std::uint32_t> everywhere;
    for (std::uint32_t page = 1; page <= pages; ++page) {
      SCOPED_TRACE(page);
      // Who is printed there: a fan's text follows its sectors round, which pdftotext reads in
      // its raw order a letter at a time, so the page's letters are read without spaces and a
      // name is its given name before the surname's slash.
      const std::string n = std::to_string(pdf_page + page);
      std::string letters;
      for (char c : CommandOutput("pdftotext -raw -f " + n + " -l " + n + " '" + pdf + "' -"))
        if (c != ' ' && c != '\n' && c != '\f') letters += c;
      std::vector<std::uint32_t> printed;
      for (std::uint32_t id = 1; id <= 7; ++id)
        if (letters.find(std::string(given[id]) + "/") != std::string::npos) printed.push_back(id);
      const std::uint32_t* refs = nullptr;
      std::vector<std::uint32_t> referenced;
      for (std::uint32_t i = 0, count = BookRef_PageRefs(k, page, &refs); i < count; ++i)
        referenced.push_back(refs[i]);
      std::sort(referenced.begin(), referenced.end());
      referenced.erase(std::unique(referenced.begin(), referenced.end()), referenced.end());
      EXPECT_EQ(referenced, printed) << letters;
      everywhere.insert(everywhere.end(), referenced.begin(), referenced.end());
    }
    // The ancestor fan and the timeline show everybody; the descendant fan Ann alone.
    std::sort(everywhere.begin(), everywhere.end());
    everywhere.erase(std::unique(everywhere.begin(), everywhere.end()), everywhere.end());
    if (k == 1 || k == 4) {
      EXPECT_EQ(everywhere.size(), 7u);
    }
    if (k == 2) {
      EXPECT_EQ(everywhere, std::vector<std::uint32_t>{1});
    }
    if (k == 3) {
      EXPECT_GT(everywhere.size(), 1u) << "the hourglass fan shows Ann's forebears";
    }
    pdf_page += pages;
  }
  // Nothing printed past the items' pages.
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  const std::size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + at + 6), static_cast<int>(pdf_page));
}

}  // namespace

namespace {

// famtool opens the family file read-only, as gvx opens a write-protected one; each item of a
// book it renders is still laid out as the book's item. The ancestor tree of five generations
// in book layout prints as a chart and its continuation charts, page for page as the writable
// file exports it from the Books window.
TEST_F(BooksWindowTest, AReadOnlyFilesBookPrintsItsAncestorTreeInBookLayout) {
  // Two generations above the grandparents: 4-7 get parents 8-15, they 16-31.
  for (std::uint32_t child = 4; child <= 15; ++child) {
    const std::uint32_t father = Fam_NewIndividual(file_, 1);
    const std::uint32_t mother = Fam_NewIndividual(file_, 2);
    for (const std::uint32_t id : {father, mother}) {
      StoredName name;
      Name_Parse(&name, ("Person" + std::to_string(id) + " /Elder/").c_str());
      Ind_SetName(file_, id, IND_NAME, name.bytes);
    }
    const std::uint32_t family = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, father, family, 1, 1);
    Fam_AttachSpouse(file_, mother, family, 0, 1);
    Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
  }
  DB_Commit(file_);
  Add(kAnc);
  const auto pages_of = [&](const std::string& pdf) {
    const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>&1");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  };
  // famtool first, so that no print of the writable file has prepared the item before.
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  const std::string rendered = Path("rendered.pdf");
  const FamtoolOutcome run =
      RunFamtool({"render", Path("family.gvx"), rendered, "--book", "Low Family"},
                 Path("render.out"), Path("render.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  OpenFile(Path("family.gvx"));
  file_ = State().current.file;
  Frame_SetSelection(frame_, 1, 0);
  Command(kCmdViewBooks);
  Pump();
  window_ = State().view_window;
  ASSERT_NE(R(), nullptr);
  const std::string exported = Path("exported.pdf");
  ASSERT_EQ(
      SendMessage(window_, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(exported.c_str())), 1)
      << (boxes_.empty() ? "" : boxes_.back());
  const int written = pages_of(exported);
  EXPECT_EQ(pages_of(rendered), written);
  EXPECT_GT(written, 2);
}

}  // namespace
