// The text item view in the real main frame: a text item of a book opened from the Books road
// (the frame's go-to-record) in the editing window, typed into, formatted and closed, its rich
// text and picture list written back to the item and read again; the window's placement in
// [Preferences]; the default document of an empty item; a read-only file that opens read-only
// and writes nothing; a picture list whose bytes do not hold its count, and one whose entries
// name a deleted attachment; and damaged rich text.
#include "app/books/textitem/text_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_print.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/book_refs.h"
#include "app/books/book_view.h"
#include "app/books/textitem/text_pic.h"
#include "app/books/window/books_commands.h"
#include "app/books/window/books_window.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/scrapbook/view/scrap_info.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/object_store.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/le_bytes.h"
#include "platform/richtext/booktext/book_edit.h"
#include "platform/richtext/text_editor.h"
#include "platform/spell/spell_engine.h"
#include "platform/win/button.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "tools/famtool/tests/support/run_famtool.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

// The user's answers to a dialog a command opens, one each time the dialog (the active window
// holding control `control`) waits: its timer runs inside any message loop, where the editing
// window keeps the headless loop from going idle. A dialog left open after the last step is
// cancelled and fails the test; steps not taken fail it too.
class TimedSteps {
 public:
  TimedSteps(int control, std::deque<std::function<void()>> steps) {
    control_() = control;
    steps_() = std::move(steps);
    timer_ = SetTimer(nullptr, 0, 10, [](HWND, UINT, std::uintptr_t, DWORD) {
      HWND dialog = GetActiveWindow();
      if (dialog == nullptr || GetDlgItem(dialog, control_()) == nullptr) return;
      if (steps_().empty()) {
        ADD_FAILURE() << "a dialog is still open";
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      auto step = std::move(steps_().front());
      steps_().pop_front();
      step();
    });
  }
  ~TimedSteps() {
    KillTimer(nullptr, timer_);
    EXPECT_TRUE(steps_().empty()) << steps_().size() << " steps were not taken";
    steps_().clear();
  }

 private:
  static int& control_() {
    static int control = 0;
    return control;
  }
  static std::deque<std::function<void()>>& steps_() {
    static std::deque<std::function<void()>> steps;
    return steps;
  }
  std::uintptr_t timer_ = 0;
};

class TextViewTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    TextView_Startup();
    TextView_Register();
    const std::string path = Path("family.gvx");
    MakeFile(path, 2);
    OpenFile(path);
    Prepare();
  }
  void TearDown() override {
    CloseEditor();
    ViewFrameFixture::TearDown();
    TextView_Shutdown();
    // The drawing's stock objects go with the test that made them (a print makes them).
    Draw_Term();
  }
  void Prepare() {
    file_ = State().current.file;
    ItemList_Free(file_, Book_CreateDefault(file_, "Moss Family", "Kept by Gail"), 0);
    book_ = Book_All(file_).back();
    text_ = Book_AddItemOfKind(file_, book_, kBookItemText, "Chapter One", 0, 0);
    DB_Commit(file_);
  }
  // The item opened as the Books window opens it.
  HWND Edit() {
    Frame_GoToRecord(frame_, file_, book_, text_, false, false);
    Pump();
    TextViewRecord* r = TextView_ModalRecord();
    return r != nullptr && r->editor != nullptr ? BookEdit_Window(r->editor) : nullptr;
  }
  TextEditor& Core() { return *BookEdit_Core(TextView_ModalRecord()->editor); }
  void Type(HWND window, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) SendMessage(window, WM_CHAR, WPARAM(*c), 0);
  }
  void CloseEditor() {
    TextViewRecord* r = TextView_ModalRecord();
    if (r == nullptr || TextView_OpenEditorWindow() == nullptr) return;
    if (HWND w = BookEdit_Window(r->editor)) SendMessage(w, WM_CLOSE, 0, 0);
    Pump();
  }
  std::string ItemText() {
    const std::uint32_t n = BookItem_GetTextLength(file_, book_, text_);
    std::vector<char> text(n + 2, 0);
    BookItem_GetText(file_, book_, text_, text.data(), text.size());
    return text.data();
  }
  std::vector<unsigned char> ItemList() {
    const std::uint32_t n = BookItem_PictureRefsSize(file_, book_, text_);
    std::vector<unsigned char> list(n, 0);
    BookItem_ReadPictureRefs(file_, book_, text_, list.data(), n);
    return list;
  }
  void StoreList(const std::vector<unsigned char>& list) {
    BookSet_SetPictureRefs(file_, Book_GetItemRecord(file_, book_, text_), list);
    DB_Commit(file_);
  }
  // The book printed to a PDF from the Books window, as its Export does; the file's path.
  std::string PrintBook() {
    Books_SetCurrentBook(file_, Book_FindByTitle(file_, "Moss Family"));
    DB_Commit(file_);
    Frame_SetSelection(frame_, 1, 0);
    Command(210);  // View > Books
    Pump();
    const std::string pdf = Path("book.pdf");
    EXPECT_EQ(SendMessage(State().view_window, kMsgViewExportFile, 0,
                          reinterpret_cast<LPARAM>(pdf.c_str())),
              1);
    return pdf;
  }
  // The caption printed between the two texts around its picture.
  static void ExpectCaptionBetween(const std::string& words, const char* before,
                                   const char* caption, const char* after) {
    const std::size_t b = words.find(before), c = words.find(caption), a = words.find(after);
    ASSERT_NE(c, std::string::npos) << words;
    EXPECT_LT(b, c) << words;
    EXPECT_LT(c, a) << words;
  }
  FamilyFile* file_ = nullptr;
  std::uint32_t book_ = 0;
  std::uint16_t text_ = kNoSlot;
};

TEST_F(TextViewTest, ATextItemOpensFromTheBooksRoadAndKeepsWhatIsTyped) {
  Ini_PutBool("Preferences", "TextEdWindowMax", 0);
  Ini_PutInt("Preferences", "TextEdWindowLeft", 30);
  Ini_PutInt("Preferences", "TextEdWindowTop", 40);
  Ini_PutInt("Preferences", "TextEdWindowRight", 530);
  Ini_PutInt("Preferences", "TextEdWindowBottom", 440);
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  char title[64] = {};
  GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "Chapter One");
  EXPECT_FALSE(IsWindowEnabled(frame_)) << "the editing window is modal";
  // An item without text shows the default document: one page, no words.
  EXPECT_EQ(Core().PageCount(), 1);
  EXPECT_EQ(Core().PlainTextUtf8(), "");
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 30);

  Type(window, "Gail Moss kept the parish book.");
  Core().SetSelection(0, 9);
  SendMessage(window, WM_COMMAND, kBookEditBold, 0);
  SendMessage(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(TextView_OpenEditorWindow(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(frame_));
  const std::string saved = ItemText();
  EXPECT_NE(saved.find("Gail Moss"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\b"), std::string::npos) << saved;
  EXPECT_EQ(Ini_GetInt("Preferences", "TextEdWindowLeft", 0), 30);
  EXPECT_EQ(Ini_GetBool("Preferences", "TextEdWindowMax", 1), 0);

  // Opened again, it reads back what was written.
  window = Edit();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Core().PlainTextUtf8(), "Gail Moss kept the parish book.");
  EXPECT_TRUE(pgGetStyleInfo(Core().document(), 0).flags & kPgBold);
  EXPECT_FALSE(pgGetStyleInfo(Core().document(), 12).flags & kPgBold);
}

TEST_F(TextViewTest, PictureListsThatDoNotHoldTheirCountLoadNoPictures) {
  BookItem_SetText(file_, book_, text_, "{\\rtf1\\ansi Before {\\gvxpic0} after}");
  std::vector<unsigned char> list(4 + 32, 0);
  Le_Put32(list.data(), 0, 2);  // says two entries, holds one
  StoreList(list);
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(Core().PlainTextUtf8().find("Before"), std::string::npos) << "the text still loads";
  EXPECT_EQ(ItemList(), list) << "nothing is written back";
  CloseEditor();

  // A list of 101 entries is refused too; a list naming a gone attachment is cleared.
  std::vector<unsigned char> many(4 + 101 * 32, 0);
  Le_Put32(many.data(), 0, 101);
  EXPECT_FALSE(TextPic_CheckList(nullptr, file_, &many));
  std::vector<unsigned char> stale(4 + 32, 0);
  Le_Put32(stale.data(), 0, 1);
  Le_Put32(stale.data(), 4 + 8, 1);     // owner
  Le_Put32(stale.data(), 4 + 12, 999);  // no such attachment
  Le_Put32(stale.data(), 4 + 24, 77);   // the frame stays
  boxes_.clear();
  EXPECT_TRUE(TextPic_CheckList(nullptr, file_, &stale));
  EXPECT_EQ(boxes_.size(), 1u) << "one warning for the gone pictures";
  EXPECT_EQ(Le_Get32(stale.data(), 4 + 12), 0u);
  EXPECT_EQ(Le_Get32(stale.data(), 4 + 8), 0u);
  EXPECT_EQ(Le_Get32(stale.data(), 4 + 24), 77u);
}

TEST_F(TextViewTest, AReadOnlyFileOpensReadOnlyAndWritesNothing) {
  BookItem_SetText(file_, book_, text_, "{\\rtf1\\ansi Fixed words}");
  std::vector<unsigned char> stale(4 + 32, 0);
  Le_Put32(stale.data(), 0, 1);
  Le_Put32(stale.data(), 4 + 12, 999);
  StoreList(stale);
  const std::uint16_t item = text_;
  // Another file takes the frame, then this one comes back from a medium that refuses writes.
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  OpenFile(Path("family.gvx"), true);
  file_ = State().current.file;
  book_ = Book_All(file_).back();
  text_ = item;
  ASSERT_TRUE(DB_IsReadOnly(file_));
  const std::vector<unsigned char> before = ItemList();
  boxes_.clear();
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  // The book item's settings of a read-only file have their own notice; the pictures one.
  EXPECT_EQ(std::count_if(boxes_.begin(), boxes_.end(),
                          [](const std::string& box) {
                            return box.find("no longer in the family file") != std::string::npos;
                          }),
            1);
  EXPECT_TRUE(Core().read_only());
  EXPECT_EQ(ItemList(), before) << "the checked list is not written into a read-only file";
  Type(window, "x");
  EXPECT_EQ(Core().PlainTextUtf8(), "Fixed words");
  boxes_.clear();
  EXPECT_EQ(TextView_SaveText(TextView_ModalRecord()->editor, TextView_ModalRecord()), 0);
  ASSERT_EQ(boxes_.size(), 1u) << "warning 211";
  EXPECT_EQ(ItemText(), "{\\rtf1\\ansi Fixed words}");
}

TEST_F(TextViewTest, DamagedRichTextOpensWithWhatCouldBeReadAndIsNotSavedUnlessEdited) {
  BookItem_SetText(file_, book_, text_, "{\\rtf1\\ansi {\\b Kept} words and");
  DB_Commit(file_);
  boxes_.clear();
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(boxes_.size(), 1u) << "the damaged text's message";
  EXPECT_NE(Core().PlainTextUtf8().find("Kept words"), std::string::npos);
  CloseEditor();
  EXPECT_EQ(ItemText(), "{\\rtf1\\ansi {\\b Kept} words and") << "unchanged: not saved back";
}

// An error while the item loads (raised here from the damaged text's message, as a damaged
// record raises it) ends the opening: no editing window, and the editor made for the view is
// freed with it (the leak checker sees one left behind).
TEST_F(TextViewTest, AnErrorWhileTheTextLoadsOpensNoWindowAndKeepsNoEditor) {
  BookItem_SetText(file_, book_, text_, "{\\rtf1\\ansi {\\b Kept} words and");
  DB_Commit(file_);
  bool raised = false;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR, UINT) {
    boxes_.push_back(text);
    if (!raised) {
      raised = true;
      Error(kErrDbBadRecord, 0);
    }
    return IDOK;
  });
  // The error reaches the command's caller, as the frame's message loop gets it.
  HWND window = nullptr;
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { window = Edit(); }), kErrDbBadRecord);
  ErrorClear();
  EXPECT_EQ(window, nullptr);
  EXPECT_TRUE(raised);
  EXPECT_EQ(TextView_OpenEditorWindow(), nullptr);
  ASSERT_NE(TextView_ModalRecord(), nullptr);
  EXPECT_EQ(TextView_ModalRecord()->editor, nullptr);
  // The item opens again once nothing fails.
  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
    boxes_.push_back(text);
    return IDOK;
  });
  ASSERT_NE(Edit(), nullptr);
  EXPECT_NE(Core().PlainTextUtf8().find("Kept words"), std::string::npos);
}

TEST_F(TextViewTest, OpeningATextItemSaysNothingAndItsSettingsStandInForTheTextView) {
  // A text item's settings set belongs to no view that can be saved: it was refused with
  // "The settings of this book item cannot be read" before the item opened.
  boxes_.clear();
  ASSERT_NE(Edit(), nullptr);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  std::uint32_t book = 0;
  std::uint16_t slot = kNoSlot;
  ASSERT_TRUE(BookView_GetItemRef(file_, kStyleSetTextView, &book, &slot));
  EXPECT_EQ(book, book_);
  EXPECT_EQ(slot, text_);
  EXPECT_EQ(Style_GetSet(file_, kStyleSetTextView), Book_GetItemRecord(file_, book_, text_));
}

TEST_F(TextViewTest, ABookPrintsItsTextPagesIntoItsPdfAndFamtoolRendersThemToo) {
  // Two pages of text after the title page, in bold and plain.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
  rtf += "{\\b Gail Moss kept the parish book.}\\par ";
  for (int k = 0; k < 60; ++k) rtf += "Line " + std::to_string(k) + " of the parish book.\\par ";
  rtf += "The last line of the chapter.}";
  BookItem_SetText(file_, book_, text_, rtf.c_str());
  Books_SetCurrentBook(file_, Book_FindByTitle(file_, "Moss Family"));
  DB_Commit(file_);
  Frame_SetSelection(frame_, 1, 0);
  Command(210);  // View > Books
  Pump();
  ASSERT_NE(Books_Record(State().view_window), nullptr);
  const std::string pdf = Path("book.pdf");
  boxes_.clear();
  ASSERT_EQ(SendMessage(State().view_window, kMsgViewExportFile, 0,
                        reinterpret_cast<LPARAM>(pdf.c_str())),
            1)
      << (boxes_.empty() ? "" : boxes_.back());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  const std::string words = WordsOf(PdfText(pdf));
  const std::size_t title = words.find("Moss Family");
  const std::size_t first = words.find("Gail Moss kept the parish book.");
  const std::size_t last = words.find("The last line of the chapter.");
  ASSERT_NE(title, std::string::npos) << words;
  ASSERT_NE(first, std::string::npos) << words;
  ASSERT_NE(last, std::string::npos) << words;
  EXPECT_LT(title, first);
  EXPECT_LT(first, last);
  // The text item's pages are counted by its view and printed, not left blank.
  EXPECT_EQ(Book_GetItemPageCount(file_, book_, text_), 2u);
  EXPECT_EQ(PdfPageCount(pdf), 3);
  EXPECT_NE(PdfPageText(pdf, 3).find("The last line of the chapter."), std::string::npos);

  // famtool prints the same book from the file, which the frame lets go of first.
  MakeFile(Path("other.gvx"), 1);
  OpenFile(Path("other.gvx"));
  const std::string rendered = Path("rendered.pdf");
  const FamtoolOutcome run =
      RunFamtool({"render", Path("family.gvx"), rendered, "--book", "Moss Family"},
                 Path("render.out"), Path("render.err"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WordsOf(PdfText(rendered)), words);
  EXPECT_NE(run.out.find("Chapter One"), std::string::npos) << run.out;
}

TEST_F(TextViewTest, SizePictureTakesAWidthInInchesOrCentimetresAndRefusesOneOutsideItsLimits) {
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  TextEditor& core = Core();
  BookEditor* editor = TextView_ModalRecord()->editor;
  // A picture 2 inches wide in its frame (0.1 inch of margin on every side), selected.
  const RECT units{0, 0, 2 * 2400 + 480, 2 * 2400 + 480};
  RECT dots{};
  BookEdit_GVXRectToPaigeRect(editor, &units, &dots);
  PicEntry entry{};
  PicEntry_SetFrame(&entry, PgRect{dots.left, dots.top, dots.right, dots.bottom});
  ASSERT_TRUE(core.InsertPicture(entry));
  const auto size_to = [&](bool metric, const char* first_try, const char* typed) {
    Prefs_SetMeasureSystem(file_, metric ? 0 : 1);
    core.SetSelection(0, 1);
    std::string shown;
    bool inch_label = false, cm_label = false;
    boxes_.clear();
    TimedSteps script(1002, {[&] {
                               HWND dialog = GetActiveWindow();
                               char text[32] = {};
                               GetDlgItemText(dialog, 1002, text, sizeof text);
                               shown = text;
                               inch_label = IsWindowVisible(GetDlgItem(dialog, 1025));
                               cm_label = IsWindowVisible(GetDlgItem(dialog, 1026));
                               SetDlgItemText(dialog, 1002, first_try);
                               DialogScript::PressOk();
                             },
                             [&] {
                               SetDlgItemText(GetActiveWindow(), 1002, typed);
                               DialogScript::PressOk();
                             }});
    SendMessage(window, WM_COMMAND, kBookEditSizePicture, 0);
    Pump();
    EXPECT_EQ(inch_label, !metric);
    EXPECT_EQ(cm_label, metric);
    return shown;
  };
  const auto width_inches = [&] {
    PicEntry now{};
    EXPECT_EQ(core.SelectedPicture(&now), 0);
    const PgRect f = PicEntry_Frame(now);
    const RECT d{f.left, f.top, f.right, f.bottom};
    RECT u{};
    BookEdit_PaigeRectToGVXRect(editor, &d, &u);
    return double(u.right - u.left - 480) / 2400.0;
  };
  // Inches: 0.1 is below the least width, 0.2 inch; 3.5 is taken.
  EXPECT_EQ(size_to(false, "0.1", "3.5"), "2.00");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("0.20"), std::string::npos) << boxes_[0];
  EXPECT_NEAR(width_inches(), 3.5, 0.02);
  // Centimetres: the width shows as 8.89 cm, the limits with two decimals; 5.08 cm is 2 inches.
  EXPECT_NEAR(std::stod(size_to(true, "", "5.08")), 8.89, 0.02);
  ASSERT_EQ(boxes_.size(), 1u) << "an empty width is refused";
  EXPECT_NE(boxes_[0].find("0.51"), std::string::npos) << boxes_[0];
  EXPECT_NEAR(width_inches(), 2.0, 0.02);
}

TEST_F(TextViewTest, TheBooksSpellCheckWalksThreeItemsAndChangesTheWordInTheOneItOpens) {
  // A misspelt item, a clean one and another misspelt one: the walk opens each misspelt item in
  // the editing window, where the check dialog asks about its word.
  const auto set_text = [&](std::uint16_t slot, const char* words) {
    BookItem_SetText(
        file_, book_, slot,
        (std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard ") + words + "}").c_str());
  };
  set_text(text_, "The qick fox ran home.");
  set_text(Book_AddItemOfKind(file_, book_, kBookItemText, "Clean", 0, 0), "The quick fox ran.");
  const std::uint16_t third = Book_AddItemOfKind(file_, book_, kBookItemText, "Third", 0, 0);
  set_text(third, "A zorblat stood here.");
  Books_SetCurrentBook(file_, Book_FindByTitle(file_, "Moss Family"));
  DB_Commit(file_);
  Frame_SetSelection(frame_, 1, 0);
  Command(210);  // View > Books
  Pump();
  std::vector<std::string> asked;
  std::vector<std::string> open_items;
  // The user: "qick" is changed to "quick", anything else ignored.
  const auto answer = [&] {
    HWND dialog = GetActiveWindow();
    char word[64] = {};
    GetDlgItemText(dialog, kSsceIdWord, word, sizeof word);
    asked.push_back(word);
    char title[64] = {};
    if (HWND editing = TextView_ModalRecord() != nullptr
                           ? BookEdit_Window(TextView_ModalRecord()->editor)
                           : nullptr)
      GetWindowText(editing, title, sizeof title);
    open_items.push_back(title);
    if (std::string(word) == "qick") {
      SetDlgItemText(dialog, kSsceIdChangeTo, "quick");
      PostMessage(dialog, WM_COMMAND, kSsceIdChange, 0);
    } else {
      PostMessage(dialog, WM_COMMAND, kSsceIdIgnore, 0);
    }
  };
  answers_ = {IDNO};  // not the rest of the family file
  boxes_.clear();
  {
    TimedSteps user(kSsceIdWord, {answer, answer});
    Command(kCmdBooksSpellCheck);
    Pump();
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"qick", "zorblat"}));
  EXPECT_EQ(open_items, (std::vector<std::string>{"Chapter One", "Third"}));
  EXPECT_EQ(TextView_OpenEditorWindow(), nullptr) << "each editing window closed after its check";
  EXPECT_NE(ItemText().find("The quick fox ran home."), std::string::npos) << ItemText();
  std::vector<char> kept(BookItem_GetTextLength(file_, book_, third) + 2, 0);
  BookItem_GetText(file_, book_, third, kept.data(), kept.size());
  EXPECT_NE(std::string(kept.data()).find("zorblat"), std::string::npos);
}

TEST_F(TextViewTest, SaveTextAsWritesRichTextThatUnrtfReadsBack) {
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  Type(window, "Gail Moss kept the parish book.");
  SendMessage(window, WM_CHAR, WPARAM('\r'), 0);
  Type(window, "Her brother Dan kept the farm.");
  Core().SetSelection(0, 9);
  SendMessage(window, WM_COMMAND, kBookEditBold, 0);
  const std::string rtf = Path("chapter.rtf");
  {
    // File > Save Text As..., the name typed into the save dialog.
    TimedSteps user(edt1, {[&] { DialogScript::EnterName(rtf); }});
    SendMessage(window, WM_COMMAND, kBookEditSaveTextAs, 0);
    Pump();
  }
  const std::string text = CommandOutput("unrtf --text '" + rtf + "' 2>/dev/null");
  const std::size_t first = text.find("Gail Moss kept the parish book.");
  const std::size_t second = text.find("Her brother Dan kept the farm.");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_NE(CommandOutput("unrtf --html '" + rtf + "' 2>/dev/null").find("<b>Gail Moss</b>"),
            std::string::npos)
      << "the bold words stay bold";
}

TEST_F(TextViewTest, APicturesCaptionTakesRoomInItsFrameAndPrintsUnderItInTheBook) {
  // Gail's picture in the scrapbook, with its caption; the item's text shows it, caption on.
  const std::uint32_t picture = Attch_New(file_, 1);
  Attch_SetText(file_, picture, ATTCH_CAPTION, u"Gail at the mill in 1921");
  Attch_SetType(file_, picture, ATTCH_TYPE, 3);
  Attch_SetObj(file_, picture, ATTCH_OBJ, 77);
  Attch_SetIndOwner(file_, picture, ATTCH_IND_OWNER, 1);
  std::vector<unsigned char> list(4 + 32, 0);
  Le_Put32(list.data(), 0, 1);
  FileId_Store(list.data() + 4, Attch_GetObj(file_, picture, ATTCH_OBJ));
  Le_Put16(list.data(), 4 + 6, 1);  // the caption shows
  Le_Put32(list.data(), 4 + 8, 1);
  Le_Put32(list.data(), 4 + 12, picture);
  BookItem_SetText(file_, book_, text_,
                   "{\\rtf1\\ansi Before the picture.\\par {\\gvxpic0}\\par After the picture.}");
  StoreList(list);
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  // Refitted, the frame is the picture's 2 inches and its margins, and the caption below.
  PicEntry entry{};
  std::copy_n(list.begin() + 4, 32, entry.begin());
  PicEntry_SetFrame(&entry, PgRect{0, 0, 2 * 96 + 20, 2 * 96 + 20});
  const std::int32_t at = std::int32_t(Core().document()->text.find(kPgEmbedChar));
  ASSERT_TRUE(Core().SetPictureAt(at, entry));
  const auto refit_height = [&](bool caption) {
    PicEntry e{};
    Core().SetSelection(at, at + 1);
    Core().SelectedPicture(&e);
    e[6] = caption ? 1 : 0;
    Core().SetPictureAt(at, e);
    Core().SetSelection(at, at + 1);
    SendMessage(window, WM_COMMAND, kBookEditRefitPicture, 0);
    Core().SelectedPicture(&e);
    const PgRect f = PicEntry_Frame(e);
    return f.bottom - f.top;
  };
  const std::int32_t bare = refit_height(false);
  const std::int32_t captioned = refit_height(true);
  EXPECT_GT(captioned, bare) << "the caption's line is added under the picture";
  EXPECT_LT(captioned, bare + 40) << "one line of 9-point type";
  // Picture Properties: the item information of Gail's picture; Cancel changes nothing, OK
  // with a new caption refits the frame for it.
  const auto properties = [&](const char* caption, bool ok) {
    TimedSteps user(kInfoCaption, {[&] {
                      HWND dialog = GetActiveWindow();
                      if (caption != nullptr) SetDlgItemText(dialog, kInfoCaption, caption);
                      PostMessage(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
                    }});
    Core().SetSelection(at, at + 1);
    SendMessage(window, WM_COMMAND, kBookEditPictureProperties, 0);
    Pump();
    PicEntry e{};
    Core().SetSelection(at, at + 1);
    Core().SelectedPicture(&e);
    const PgRect f = PicEntry_Frame(e);
    return f.bottom - f.top;
  };
  EXPECT_EQ(properties(nullptr, false), captioned);
  EXPECT_GT(properties("Gail Moss at the mill of her father in the valley, in the summer of 1921, "
                       "the year the wheel was mended",
                       true),
            captioned)
      << "a longer caption takes more lines";
  Attch_SetText(file_, picture, ATTCH_CAPTION, u"Gail at the mill in 1921");
  SendMessage(window, WM_COMMAND, kBookEditSave, 0);
  CloseEditor();

  ExpectCaptionBetween(WordsOf(PdfText(PrintBook())), "Before the picture.",
                       "Gail at the mill in 1921", "After the picture.");
}

}  // namespace

namespace {

constexpr int kIndexRows = 102;  // the Index of Individuals' row list

TEST_F(TextViewTest, APictureChosenInThePickerPrintsIntoTheBookAsAnImageWithItsCaption) {
  // Gail's picture, a real image file, in her scrapbook with its caption.
  const std::string png = Path("mill.png");
  ASSERT_EQ(std::system(("convert -size 64x40 gradient:navy-gold '" + png + "'").c_str()), 0);
  const std::uint32_t picture = Picture_InsertFileByName(file_, png.c_str(), frame_, 2);
  ASSERT_NE(picture, 0u);
  Attch_SetText(file_, picture, ATTCH_CAPTION, u"Gail at the mill in 1921");
  Ind_SetAttach(file_, 1, IND_ATTCHS, 10, picture);
  Attch_SetIndOwner(file_, picture, ATTCH_IND_OWNER, 1);
  BookItem_SetText(file_, book_, text_, "{\\rtf1\\ansi Before the picture.\\par After it.}");
  DB_Commit(file_);
  Frame_SetSelection(frame_, 1, 0);

  // Insert Picture in the editing window: the Index offers Gail, the picker her picture, whose
  // caption is to show.
  HWND window = Edit();
  ASSERT_NE(window, nullptr);
  Core().SetSelection(20, 20);  // at the start of the second paragraph
  bool indexed = false;
  std::vector<std::string> offered;
  {
    TimedSteps user(IDOK, {[&] {
                             HWND index = GetActiveWindow();
                             indexed = GetDlgItem(index, kIndexRows) != nullptr;
                             PostMessage(index, WM_COMMAND, IDOK, 0);
                           },
                           [&] {
                             HWND picker = GetActiveWindow();
                             HWND list = GetDlgItem(picker, kInsScrapList);
                             char text[256] = {};
                             SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
                             offered.push_back(text);
                             SendMessage(list, LB_SETCURSEL, 0, 0);
                             SendMessage(picker, WM_COMMAND,
                                         MAKEWPARAM(kInsScrapList, LBN_SELCHANGE),
                                         reinterpret_cast<LPARAM>(list));
                             CheckDlgButton(picker, kInsScrapShowCaption, BST_CHECKED);
                             PostMessage(picker, WM_COMMAND, IDOK, 0);
                           }});
    SendMessage(window, WM_COMMAND, kBookEditInsertPicture, 0);
    Pump();
  }
  EXPECT_TRUE(indexed);
  EXPECT_EQ(offered, std::vector<std::string>{"Gail at the mill in 1921"});
  ASSERT_EQ(Core().PictureCount(), 1);
  SendMessage(window, WM_COMMAND, kBookEditSave, 0);
  CloseEditor();
  const std::vector<unsigned char> list = ItemList();
  ASSERT_EQ(list.size(), 4u + 32);
  EXPECT_EQ(Le_Get32(list.data(), 4 + 12), picture);
  EXPECT_EQ(Le_Get16(list.data(), 4 + 6) & 1, 1) << "the caption shows";

  // The book's PDF holds the picture as an image, and the caption between the paragraphs.
  const std::string pdf = PrintBook();
  const std::string images = CommandOutput("pdfimages -list '" + pdf + "' 2>&1");
  std::istringstream rows(images);
  std::string row;
  int pictures = 0;
  while (std::getline(rows, row)) {
    std::istringstream cells(row);
    std::string page, num, type;
    int width = 0, height = 0;
    if (cells >> page >> num >> type >> width >> height && type == "image") {
      ++pictures;
      EXPECT_EQ(width * 40, height * 64) << row << " keeps the picture's shape";
    }
  }
  EXPECT_EQ(pictures, 1) << images;
  ExpectCaptionBetween(WordsOf(PdfText(pdf)), "Before the picture.", "Gail at the mill in 1921",
                       "After it.");
}

}  // namespace

namespace {

// The words of each page of a PDF with their tops in points, as pdftotext -bbox reads them.
struct PlacedWord {
  std::string text;
  double top = 0;
};
std::vector<std::vector<PlacedWord>> WordsByPage(const std::string& pdf) {
  std::istringstream lines(CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null"));
  std::vector<std::vector<PlacedWord>> pages;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("<page ") != std::string::npos) pages.emplace_back();
    const std::size_t word = line.find("<word ");
    const std::size_t y = line.find("yMin=\"");
    const std::size_t open = line.find('>', word);
    const std::size_t close = line.find("</word>");
    if (word == std::string::npos || y == std::string::npos || close == std::string::npos ||
        pages.empty())
      continue;
    pages.back().push_back({line.substr(open + 1, close - open - 1), std::atof(&line[y + 6])});
  }
  return pages;
}

// The top of a word on a page (1-based), or -1000 when it is not there.
double TopOf(const std::vector<std::vector<PlacedWord>>& pages, std::size_t page,
             const std::string& text) {
  if (page == 0 || page > pages.size()) return -1000;
  for (const PlacedWord& w : pages[page - 1])
    if (w.text == text) return w.top;
  return -1000;
}

// The half inch a text page of a new file keeps above its text, in points.
constexpr double kTextTopMargin = 36.0;

TEST_F(TextViewTest, TextPagesPrintInsideTheirTopMarginAsATreeBesideThemDoes) {
  BookItem_SetText(file_, book_, text_,
                   "{\\rtf1\\ansi Gail Moss kept the parish book.\\par More.}");
  DB_Commit(file_);
  // Without a header the text begins at the page's top margin, not at the paper's edge.
  const auto bare = WordsByPage(PrintBook());
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_GE(TopOf(bare, 2, "Gail"), kTextTopMargin - 1) << "the first word's top";

  // A tree item with the text item's page setup, and the chapter names above both items'
  // pages: each name stands at the same top margin, and the text begins under its name.
  const std::uint16_t tree = Book_AddItemOfKind(file_, book_, kBookItemStdAncTree, "Ancestors",
                                                1, 0);
  ASSERT_NE(tree, kNoSlot);
  const StyleSet text_set = Book_GetItemRecord(file_, book_, text_);
  const StyleSet tree_set = Book_GetItemRecord(file_, book_, tree);
  for (StyleKey margin : {0x18800u, 0x19000u, 0x19800u, 0x1a000u}) {
    Style_StoreValue(file_, tree_set, 0, 0, margin,
                     Style_GetValue(file_, text_set, 0, 0, margin), 0);
  }
  for (std::uint16_t slot : {text_, tree}) Book_SetItemFlag(file_, book_, slot, 2, true);
  Style_SetValue(file_, Book_GetSettings(file_, book_), 0, 0, kStyleKeyHeaderKind,
                 kBookFieldChapter, 0);
  DB_Commit(file_);
  const auto headed = WordsByPage(PrintBook());
  ASSERT_EQ(headed.size(), 3u);
  const double chapter = TopOf(headed, 2, "Chapter");
  const double ancestors = TopOf(headed, 3, "Ancestors");
  EXPECT_GE(chapter, kTextTopMargin - 1);
  EXPECT_NEAR(chapter, ancestors, 0.5) << "both headers stand at the one top margin";
  EXPECT_GT(TopOf(headed, 2, "Gail"), chapter);
}

}  // namespace
