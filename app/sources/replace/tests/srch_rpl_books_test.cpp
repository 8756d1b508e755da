// Edit > Find and Replace over a book's pages in the real main frame: the text items are searched
// by the text editor in their own views, in the run's one undo step, and the free captions placed
// on a book's tree item with the rest of the book. What the run wrote is read back through the
// book's own layer (the item's rich text read by the editing core), and printed, by pdftotext.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/field_codes.h"
#include "app/records/ind_links.h"
#include "app/scrapbook/attach_ops.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/sources/replace/tests/support/found_form.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tools/famtool/dump.h"

// Named, not anonymous: the unity build joins this file with the other tests of the folder.
namespace srch_rpl_books {

constexpr int kCmdReplaceDialog = 654;
constexpr int kCmdUndo = 120;
constexpr int kCmdViewBooks = 210;
constexpr unsigned kBirthPlace = 23;

const char kChapterOne[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 {\\b Boston} harbour.\\par "
    "The Boston road.}";
const char kChapterTwo[] = "{\\rtf1\\ansi Letters from Boston.}";

// The books' item views are made off screen with their scrolling panes.
class SrchRplBooksTest : public ViewFrameFixture {
 protected:
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }

  // Two people; a book of a title page, a descendant tree of the first with a free caption
  // placed on it, and two chapters of text.
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Books.gvx"), 2);
    OpenFile(Path("Books.gvx"));
    FamilyFile* file = File();
    ASSERT_NE(file, nullptr);
    char place[kFactEntryTextSize] = "Boston";
    ASSERT_EQ(Ind_SetFieldFromText(file, 1, kBirthPlace, 0, place, nullptr, 0), 1);
    ItemList_Free(file, Book_CreateDefault(file, "Moss Family", "Kept by Gail"), 0);
    book_ = Book_All(file).back();
    tree_ = Book_AddItemOfKind(file, book_, kBookItemStdDesTree, "Descendants", 1, 0);
    one_ = Book_AddItemOfKind(file, book_, kBookItemText, "Chapter One", 0, 0);
    two_ = Book_AddItemOfKind(file, book_, kBookItemText, "Chapter Two", 0, 0);
    ASSERT_NE(two_, kNoSlot);
    BookItem_SetText(file, book_, one_, kChapterOne);
    BookItem_SetText(file, book_, two_, kChapterTwo);
    caption_ = Attch_NewWithCaption(file, "Boston at dawn");
    // The first person's own picture is placed on the tree too: it is searched with him.
    picture_ = Attch_NewWithCaption(file, "Boston mill");
    Ind_SetAttach(file, 1, IND_ATTCHS, 10, picture_);
    Attch_SetIndOwner(file, picture_, ATTCH_IND_OWNER, 1);
    Place(Book_GetItemRecord(file, book_, tree_), {caption_, picture_});
    Books_SetCurrentBook(file, Book_FindByTitle(file, "Moss Family"));
    DB_Commit(file);
  }
  void TearDown() override {
    ViewFrameFixture::TearDown();
    // The drawing's stock objects go with the test that made them (the book's print does).
    Draw_Term();
  }
  FamilyFile* File() { return State().current.file; }
  // The caption placed on a tree's settings as the tree stores it.
  void Place(StyleSet set, const std::vector<std::uint32_t>& attachments) {
    const BoxPosHeader header{kBoxPosMagic, kBoxPosPlacedKind, kBoxPosVersion,
                              static_cast<std::uint16_t>(attachments.size())};
    std::vector<BoxPosEntry> entries;
    for (std::uint32_t a : attachments) {
      const auto item = static_cast<std::uint32_t>(entries.size() + 1);
      entries.push_back({a, item, 100, 1200, 1200 * std::int32_t(item), 0, 0});
    }
    std::vector<unsigned char> bytes(kBoxPosHeaderBytes + kBoxPosEntryBytes * entries.size());
    BoxPos_Encode(header, entries.data(), bytes.data());
    const std::uint32_t blob =
        Style_BlobNew(File(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Style_SetValue(File(), set, 0, 0, kStyleKeyPlacedItems, blob, 1);
  }
  std::string Rtf(std::uint16_t slot) {
    std::vector<char> text(BookItem_GetTextLength(File(), book_, slot) + 2, 0);
    BookItem_GetText(File(), book_, slot, text.data(), text.size());
    return text.data();
  }
  // The item's text as the editing core reads it.
  std::string Text(std::uint16_t slot) {
    TextEditor core;
    core.SetRtf(Rtf(slot));
    return core.GetPlainText();
  }
  std::string Caption() { return Rec_GetFieldText(File(), caption_, 104); }
  std::string Dump() {
    std::ostringstream out;
    Famtool_Dump(File(), true, out);
    return out.str();
  }
  void Run(std::deque<std::function<void()>> steps) {
    DialogScript user(std::move(steps));
    ASSERT_TRUE(Choose(kCmdReplaceDialog));
    Pump();
  }
  static std::function<void()> Type(const char* find, const char* replace, int button,
                                    bool match_case = false) {
    return [=] {
      HWND dialog = GetActiveWindow();
      SetDlgItemText(dialog, kSrchRplFindEdit, find);
      SetDlgItemText(dialog, kSrchRplReplaceEdit, replace);
      CheckDlgButton(dialog, kSrchRplMatchCaseBox, match_case ? 1 : 0);
      PostMessage(dialog, WM_COMMAND, button, 0);
    };
  }
  int Count(unsigned id) const {
    int n = 0;
    for (const std::string& box : boxes_) n += Says(box, id) ? 1 : 0;
    return n;
  }
  std::string Printed() {
    Command(kCmdViewBooks);
    Pump();
    const std::string pdf = Path("book.pdf");
    EXPECT_EQ(SendMessage(State().view_window, kMsgViewExportFile, 0,
                          reinterpret_cast<LPARAM>(pdf.c_str())),
              1);
    return WordsOf(PdfText(pdf));
  }

  std::uint32_t book_ = 0;
  std::uint16_t tree_ = kNoSlot, one_ = kNoSlot, two_ = kNoSlot;
  std::uint32_t caption_ = 0;
  std::uint32_t picture_ = 0;
};

TEST_F(SrchRplBooksTest, ReplaceAllReachesTheTextItemsAndPlacedCaptionsInTheRunsOneUndoStep) {
  const std::string before = Dump();
  Run({Type("Boston", "Salem", kSrchRplReplaceAllButton)});
  EXPECT_EQ(Ind_GetFactText(File(), 1, kBirthPlace, 0), std::string("Salem"));
  EXPECT_EQ(Text(one_), "Salem harbour.\r\nThe Salem road.");
  EXPECT_EQ(Text(two_), "Letters from Salem.");
  EXPECT_NE(Rtf(one_).find("\\b Salem"), std::string::npos) << "the word keeps its bold";
  EXPECT_EQ(Caption(), "Salem at dawn");
  EXPECT_EQ(std::string(Rec_GetFieldText(File(), picture_, 104)), "Salem mill");
  // Counted once each: the place, the picture's caption, three words of the chapters and the
  // free caption.
  ASSERT_EQ(Count(kMsgSrchRplReplaced), 1);
  bool six = false;
  for (const std::string& box : boxes_) six |= box.find(" 6 ") != std::string::npos;
  EXPECT_TRUE(six) << boxes_.back();
  EXPECT_EQ(Count(kMsgSrchRplTooLong), 0);

  // One undo step takes the whole run back, the books' pages with it.
  Command(kCmdUndo);
  Pump();
  EXPECT_EQ(Text(one_), "Boston harbour.\r\nThe Boston road.");
  EXPECT_EQ(Text(two_), "Letters from Boston.");
  EXPECT_EQ(Caption(), "Boston at dawn");
  EXPECT_EQ(Dump(), before);

  // Run again, the book prints what its pages now say.
  Run({Type("Boston", "Salem", kSrchRplReplaceAllButton)});
  const std::string printed = Printed();
  EXPECT_NE(printed.find("Salem harbour. The Salem road."), std::string::npos) << printed;
  EXPECT_NE(printed.find("Letters from Salem."), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Boston"), std::string::npos) << printed;
}

TEST_F(SrchRplBooksTest, TheFoundFormShowsATextItemsMatchUnderTheItemsName) {
  FoundFormSeen seen;
  const auto look = [&](int button) { return FoundFormStep(&seen, button); };
  const std::vector<std::string>& locations = seen.locations;
  const std::vector<std::string>& contexts = seen.contexts;
  // The place and the two captions are passed over; in the first chapter the first word is replaced
  // and the second passed over; the run is closed at the second chapter.
  Run({Type("Boston", "Salem", kSrchRplFind, true), look(kSrchRplFind), look(kSrchRplFind),
       look(kSrchRplFind), look(kSrchRplReplaceOne), look(kSrchRplFind), look(kSrchRplClose2)});
  ASSERT_EQ(locations.size(), 6u);
  EXPECT_EQ(contexts[1], "Boston mill");
  EXPECT_EQ(locations[2], "Descendants");
  EXPECT_EQ(contexts[2], "Boston at dawn");
  EXPECT_EQ(locations[3], "Chapter One");
  EXPECT_EQ(contexts[3].substr(0, 15), "Boston harbour.");
  EXPECT_EQ(locations[5], "Chapter Two");
  EXPECT_EQ(Text(one_), "Salem harbour.\r\nThe Boston road.");
  EXPECT_EQ(Text(two_), "Letters from Boston.");
  EXPECT_EQ(Caption(), "Boston at dawn");
  EXPECT_EQ(Ind_GetFactText(File(), 1, kBirthPlace, 0), std::string("Boston"));
  // Closing stops the run without its closing messages.
  EXPECT_EQ(Count(kMsgSrchRplReplaced), 0);
}

TEST_F(SrchRplBooksTest, ATextThatWouldPassItsItemsRoomIsLeftWholeAndTold) {
  // The second chapter near the most an item's text holds: twenty replacements make it pass.
  std::string rtf = "{\\rtf1\\ansi ";
  for (int k = 0; k < 20; ++k) rtf += "Boston " + std::string(3000, 'x') + " ";
  rtf += "}";
  BookItem_SetText(File(), book_, two_, rtf.c_str());
  DB_Commit(File());
  const std::string stored = Rtf(two_);
  ASSERT_EQ(stored, rtf);
  const std::string longer(200, 'y');
  Run({Type("Boston", ("Salem " + longer).c_str(), kSrchRplReplaceAllButton)});
  EXPECT_EQ(Rtf(two_), stored);
  ASSERT_EQ(Count(kMsgSrchRplTooLong), 1);
  for (const std::string& box : boxes_) {
    if (Says(box, kMsgSrchRplTooLong)) {
      EXPECT_NE(box.find("Chapter Two"), std::string::npos);
    }
  }
  // The rest of the run went on: the first chapter, the caption and the place took it.
  EXPECT_EQ(Text(one_), "Salem " + longer + " harbour.\r\nThe Salem " + longer + " road.");
  EXPECT_EQ(Caption(), "Salem " + longer + " at dawn");
}

}  // namespace srch_rpl_books
