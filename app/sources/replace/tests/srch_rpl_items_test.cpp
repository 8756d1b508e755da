// Every kind of item the passes search, in one small family file: one Replace All from the menu
// stores each replacement through the layer that owns the item, read back through that layer;
// a second run whose result would pass each item's limit shows message 3194 and leaves every
// item as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/kithseek/ks_todo.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/wide_string.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// The menu command that ReplaceAll hands to Choose to bring up the Find and Replace dialog.
constexpr int kCmdFindReplace = 654;

// The buffer has one unit for each byte plus the terminator, so the conversion must not produce
// more units than the text has bytes. Returning out.data() builds a new string up to the first
// zero unit, so nothing points into the vector once it is gone.
std::u16string to_wide(const std::string& text) {
  std::vector<char16_t> out(text.size() + 1);
  WStr_FromNarrow(text.c_str(), out.data());
  return out.data();
}
// The reverse of to_wide, with one byte for each unit plus the terminator. That is enough for the
// plain ASCII texts these tests store.
std::string to_narrow(const char16_t* text) {
  std::vector<char> out(WStr_Length(text) + 1);
  WStr_ToNarrow(text, out.data());
  return out.data();
}

// The individual whose texts are searched: alone, so that no address is shared with a spouse.
constexpr std::uint32_t kPerson = 3;

// Citation 1 of the person's (or the marriage's) value 0 of a citation field.
struct CitationTexts {
  // The three buffers have the full size of their field because the citation readers are given
  // only their addresses, without a length.
  std::vector<char16_t> text = std::vector<char16_t>(kCitationTextUnits);
  std::vector<char16_t> page = std::vector<char16_t>(kCitationPageUnits);
  std::vector<char16_t> footnote = std::vector<char16_t>(kCitationFootnoteUnits);
  std::uint32_t source = 0;
};
// Reads the citation that the setters and getters of the Citation items work on. m is used only
// when marriage is true; otherwise the owner is kPerson. The source id comes back with the texts
// so that a caller can write the citation again under the same source.
CitationTexts read_citation(FamilyFile* f, bool marriage, std::uint32_t m, FIELDCODE code) {
  CitationTexts c;
  if (marriage) {
    Citation_GetNthMrg(f, m, code, 1, &c.source, c.text.data(), c.page.data(), c.footnote.data(),
                       nullptr, 0, nullptr, 0);
  } else {
    Citation_GetNthInd(f, kPerson, code, 1, &c.source, c.text.data(), c.page.data(),
                       c.footnote.data(), nullptr, 0, nullptr, 0);
  }
  return c;
}

// One item: its name, how its text is stored and read back, and its limit (the longest text
// it can take plus one).
struct Item {
  const char* name;
  // Both functions take the file as an argument and go straight to the layer that owns the text,
  // not through the dialog. An ASSERT that fails inside set leaves only that function, not the
  // test, so the tests read the value back as well.
  std::function<void(FamilyFile*, const std::string&)> set;
  std::function<std::string(FamilyFile*)> get;
  std::size_t limit;
};

// SetUp makes one record of each kind the table needs and keeps the ids in the fields below.
// Items() turns those ids into a uniform table of setters and getters, which both tests loop over
// around a call to ReplaceAll. An Item may hold the address of a field of the fixture, so it must
// not outlive the test.
class SrchRplItemsTest : public FrameFixture {
 protected:
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }

  // The base SetUp has to run first, and the file has to be open before any record is made in it.
  // The records are created here, but most of their searched texts are filled in later by the
  // items' own setters.
  void SetUp() override {
    FrameFixture::SetUp();
    MakeFile(Path("Items.gvx"), 3, 1);
    OpenFile(Path("Items.gvx"));
    FamilyFile* file = State().current.file;
    ASSERT_NE(file, nullptr);
    marriage_ = Ind_GetPreferredMarriage(file, 1);
    ASSERT_NE(marriage_, 0u);
    Books_EnsureFirst(file);
    book_ = Book_New(file, kBooksRootRecord, "Book");
    ASSERT_NE(book_, 0u);
    slot_ = Book_InsertItem(file, book_, 0xFFFF, 1);
    // 0xFFFF is no usable slot here: as a result it means that the item was not inserted.
    ASSERT_NE(slot_, 0xFFFF);
    attachment_ = Attch_New(file, kPerson);
    Ind_SetAttach(file, kPerson, IND_ATTCHS, 10, attachment_);
    // Only the first text is given. The remaining elements of the array are null pointers.
    const char16_t* texts[kMasterSourceTexts] = {u"Source"};
    source_ = MasterSource_CreateWithFields(file, 0, texts, 0);
    ASSERT_NE(source_, 0u);
    TodoList list;
    TodoList_Construct(&list);
    TodoList_Load(&list, file);
    todo_ = TodoList_Add(&list, false);
    TodoList_SetType(&list, todo_, 3);
    TodoList_SetText(&list, todo_, TODO_NOTE1, "note");
    TodoList_SetText(&list, todo_, TODO_CATEGORY, "cat");
    TodoList_Destroy(&list);
  }

  // Individual 3, and the marriage of individuals 1 and 2.
  static Item IndField(const char* name, unsigned code, std::size_t limit) {
    return {name,
            [code](FamilyFile* f, const std::string& t) {
              // The zeroed array and the copy of at most sizeof text - 1 characters keep the text
              // terminated whatever its length. A longer text would be cut, which the tests notice
              // when they compare what is read back.
              char text[kFactEntryTextSize] = {};
              std::strncpy(text, t.c_str(), sizeof text - 1);
              ASSERT_EQ(Ind_SetFieldFromText(f, kPerson, code, 0, text, nullptr, 0), 1) << t;
            },
            [code](FamilyFile* f) { return std::string(Ind_GetFactText(f, kPerson, code, 0)); },
            limit};
  }
  Item MrgField(const char* name, unsigned code) {
    // The lambdas capture this pointer by value and read the id when they are called, not when the
    // item is built. The same pattern is used for the other records below.
    const std::uint32_t* m = &marriage_;
    return {name,
            [=](FamilyFile* f, const std::string& t) {
              char text[kFactEntryTextSize] = {};
              std::strncpy(text, t.c_str(), sizeof text - 1);
              ASSERT_EQ(Mrg_SetFieldFromText(f, *m, code, 0, text, nullptr, 0), 1) << t;
            },
            [=](FamilyFile* f) { return std::string(Mrg_GetFactText(f, *m, code, 0)); }, 257};
  }
  // Citation 1 of the birth (or the marriage), one of its three texts.
  Item Citation(const char* name, bool marriage, int which, std::size_t limit) {
    const FIELDCODE code = marriage ? 92 : IND_SOURCE_0;
    const std::uint32_t* m = &marriage_;
    return {name,
            [=](FamilyFile* f, const std::string& t) {
              // Kept in a named variable because parts[which] points into it until the citation
              // has been written.
              const std::u16string w = to_wide(t);
              const std::u16string empty;
              const char16_t* parts[3] = {empty.c_str(), empty.c_str(), empty.c_str()};
              parts[which] = w.c_str();
              // Without this test every setter would add a citation of its own, while the getter
              // reads only number 1.
              if ((marriage ? Citation_CountMrg(f, *m, code, 0, 0)
                            : Citation_CountInd(f, kPerson, code, 0, 0)) == 0) {
                ASSERT_TRUE(marriage ? Citation_SetMrg(f, *m, code, 0, parts[0], parts[1], parts[2],
                                                       nullptr, 0, 0, 0)
                                     : Citation_SetInd(f, kPerson, code, 0, parts[0], parts[1],
                                                       parts[2], nullptr, 0, 0, 0));
                return;
              }
              CitationTexts c = read_citation(f, marriage, *m, code);
              char16_t* mine[3] = {c.text.data(), c.page.data(), c.footnote.data()};
              // The copy has no length check. It fits because the tests never set a text longer
              // than the item's limit less two, and the buffer has the full field size.
              WStr_Copy(mine[which], w.c_str());
              const std::uint32_t source = c.source;
              ASSERT_TRUE(marriage ? Citation_ReplaceMrg(f, *m, code, 1, source, mine[0], mine[1],
                                                         mine[2], nullptr, 0, 0, 0)
                                   : Citation_ReplaceInd(f, kPerson, code, 1, source, mine[0],
                                                         mine[1], mine[2], nullptr, 0, 0, 0));
            },
            [=](FamilyFile* f) {
              const CitationTexts c = read_citation(f, marriage, *m, code);
              const char16_t* mine[3] = {c.text.data(), c.page.data(), c.footnote.data()};
              return to_narrow(mine[which]);
            },
            limit};
  }
  Item Attachment(const char* name, unsigned code, std::size_t limit) {
    const std::uint32_t* a = &attachment_;
    return {name,
            [=](FamilyFile* f, const std::string& t) {
              char text[kFactEntryTextSize] = {};
              std::strncpy(text, t.c_str(), sizeof text - 1);
              ASSERT_EQ(Rec_SetFieldFromText(f, *a, code, text, nullptr, 0), 1);
            },
            [=](FamilyFile* f) { return std::string(Rec_GetFieldText(f, *a, code)); }, limit};
  }
  // The source is written as a whole set of texts, so the setter reads all of them, changes the
  // one named by field and writes them all back. Passing only the new text would not carry over
  // what the other source items have stored.
  Item Source(const char* name, int field, std::size_t limit) {
    const std::uint32_t* s = &source_;
    return {name,
            [=](FamilyFile* f, const std::string& t) {
              std::vector<std::vector<char16_t>> b;
              char16_t* texts[kMasterSourceTexts];
              for (int i = 0; i < kMasterSourceTexts; ++i) {
                // Growing b may move the inner vectors, but a moved vector keeps its storage, so
                // the pointers already placed in texts stay valid.
                b.emplace_back(kMasterSourceTextUnits[i]);
                texts[i] = b.back().data();
              }
              MasterSource_GetFields(f, *s, texts, nullptr);
              WStr_Copy(texts[field], to_wide(t).c_str());
              const char16_t* in[kMasterSourceTexts];
              for (int i = 0; i < kMasterSourceTexts; ++i) in[i] = texts[i];
              MasterSource_SetFields(f, *s, 0, in, 0);
            },
            [=](FamilyFile* f) {
              std::vector<char16_t> text(kMasterSourceTextUnits[field]);
              // Only the wanted field gets a buffer; the null entries stand for texts that are not
              // asked for.
              char16_t* texts[kMasterSourceTexts] = {};
              texts[field] = text.data();
              MasterSource_GetFields(f, *s, texts, nullptr);
              return to_narrow(text.data());
            },
            limit};
  }
  // The set is looked up again on each call, so the item keeps only the set number and the key,
  // not a record id.
  static Item StyleText(const char* name, int set, StyleKey key, std::size_t limit) {
    return {name,
            [=](FamilyFile* f, const std::string& t) {
              Style_SetString(f, Style_GetSet(f, set), 0, 0, key, t.c_str());
            },
            [=](FamilyFile* f) {
              char text[1024] = {};
              Style_GetString(f, Style_GetSet(f, set), 0, 0, key, text, sizeof text);
              return std::string(text);
            },
            limit};
  }

  // Each limit counts the terminator: 49 for the name means at most 48 characters. The second test
  // works out its text lengths from these numbers, so a wrong limit here makes it expect the wrong
  // outcome. A new item needs a limit of at least 9 for that test.
  std::vector<Item> Items() {
    const std::uint32_t* book = &book_;
    const std::uint16_t* slot = &slot_;
    const std::uint32_t* todo = &todo_;
    const std::uint32_t* marriage = &marriage_;
    return {
        IndField("name", IND_NAME, 49),
        IndField("also known as", IND_AKA, 49),
        IndField("title", 280, 26),
        IndField("address line", 59, 81),
        IndField("postal code", 63, 11),
        IndField("birth place", 23, 257),
        IndField("cause of death", 53, 81),
        IndField("medical", 55, 201),
        Citation("citation text", false, 0, kCitationTextUnits),
        Citation("citation page", false, 1, kCitationPageUnits),
        Citation("citation footnote", false, 2, kCitationFootnoteUnits),
        Attachment("caption", 104, 256),
        Attachment("category", 105, 81),
        Attachment("description", 106, 255),
        {"notes",
         [](FamilyFile* f, const std::string& t) {
           Notes_SetIndText(f, kPerson, t.c_str(), false);
         },
         [](FamilyFile* f) {
           std::vector<char> text(kNoteBufferUnits);
           Notes_GetIndText(f, kPerson, text.data());
           return std::string(text.data());
         },
         kNoteBufferUnits},
        MrgField("marriage place", 89),
        Citation("marriage citation text", true, 0, kCitationTextUnits),
        Citation("marriage citation page", true, 1, kCitationPageUnits),
        {"marriage notes",
         [=](FamilyFile* f, const std::string& t) {
           // The marriage notes are set through individual 1, one of the two spouses, but read
           // back by the marriage alone.
           Notes_SetMrgText(f, 1, *marriage, t.c_str(), false);
         },
         [=](FamilyFile* f) {
           std::vector<char> text(kNoteBufferUnits);
           Notes_GetMrgText(f, *marriage, text.data());
           return std::string(text.data());
         },
         kNoteBufferUnits},
        Source("source title", kSourceTitle, kSourceTitleUnits),
        Source("source author", kSourceAuthor, kSourceAuthorUnits),
        Source("source call number", kSourceCallNum, kSourceCallNumUnits),
        Source("source comments", kSourceComments, kSourceCommentsUnits),
        Source("source quality", kSourceQuality, kSourceQualityUnits),
        {"book title",
         [=](FamilyFile* f, const std::string& t) { Book_SetTitle(f, *book, t.c_str()); },
         [=](FamilyFile* f) {
           char text[256] = {};
           // The result is copied into a string before the local buffer goes out of scope.
           return std::string(Book_GetTitle(f, *book, text, sizeof text));
         },
         129},
        {"book text",
         [=](FamilyFile* f, const std::string& t) { Book_SetText2(f, *book, t.c_str()); },
         [=](FamilyFile* f) {
           char text[256] = {};
           return std::string(Book_GetText2(f, *book, text, sizeof text));
         },
         129},
        {"book item name",
         [=](FamilyFile* f, const std::string& t) { Book_SetItemName(f, *book, *slot, t.c_str()); },
         [=](FamilyFile* f) {
           char text[256] = {};
           return std::string(Book_GetItemName(f, *book, *slot, text, sizeof text));
         },
         129},
        {"to-do note",
         [=](FamilyFile* f, const std::string& t) { TodoList_SetText203(f, *todo, t.c_str()); },
         [=](FamilyFile* f) {
           char note[1024] = {}, category[1024] = {};
           // The call delivers both texts at once; this item keeps the note and the category item
           // below keeps the other.
           TodoList_GetTexts(f, *todo, note, sizeof note, category, sizeof category);
           return std::string(note);
         },
         512},
        {"to-do category",
         [=](FamilyFile* f, const std::string& t) { TodoList_SetText204(f, *todo, t.c_str()); },
         [=](FamilyFile* f) {
           char note[1024] = {}, category[1024] = {};
           TodoList_GetTexts(f, *todo, note, sizeof note, category, sizeof category);
           return std::string(category);
         },
         15},
        StyleText("view title", 20, 0x4000, 101),
        StyleText("view footnote", 21, 0xA800, 255),
        StyleText("family group sheet text", 4, 0x25000, 102),
    };
  }

  // Only the two texts are typed; the option boxes stay as the dialog shows them. The button press
  // is posted, not sent, so the script step returns before the dialog handles it. The script
  // object has to live until Pump returns, since it supplies the step while the dialog is up.
  void ReplaceAll(const char* find, const char* replace) {
    DialogScript user({[=] {
      HWND dialog = GetActiveWindow();
      SetDlgItemText(dialog, kSrchRplFindEdit, find);
      SetDlgItemText(dialog, kSrchRplReplaceEdit, replace);
      PostMessage(dialog, WM_COMMAND, kSrchRplReplaceAllButton, 0);
    }});
    ASSERT_TRUE(Choose(kCmdFindReplace));
    Pump();
  }
  // Gives a number and not just yes or no, because the tests check that a message came exactly
  // once, or once for each refused item.
  int Count(unsigned id) const {
    int n = 0;
    for (const std::string& box : boxes_) n += Says(box, id) ? 1 : 0;
    return n;
  }

  std::uint32_t marriage_ = 0;
  std::uint32_t book_ = 0;
  std::uint16_t slot_ = 0;
  std::uint32_t attachment_ = 0;
  std::uint32_t source_ = 0;
  std::uint32_t todo_ = 0;
};

TEST_F(SrchRplItemsTest, EveryItemKindIsReplacedAndStoredThroughItsOwnLayer) {
  FamilyFile* file = State().current.file;
  const std::vector<Item> items = Items();
  for (const Item& item : items) item.set(file, "Boston");
  // All values are checked only after all have been set, which shows that no setter has
  // overwritten an item stored before it, such as two texts of the same citation.
  for (const Item& item : items) ASSERT_EQ(item.get(file), "Boston") << item.name;
  ReplaceAll("Boston", "Salem");
  for (const Item& item : items) EXPECT_EQ(item.get(file), "Salem") << item.name;
  EXPECT_EQ(Count(kMsgSrchRplTooLong), 0);
  // One closing message for the whole run, not one for each kind of item.
  EXPECT_EQ(Count(kMsgSrchRplReplaced), 1);
}

TEST_F(SrchRplItemsTest, AResultPastAnItemsLimitLeavesItAsItWas) {
  FamilyFile* file = State().current.file;
  const std::vector<Item> items = Items();
  std::vector<std::string> stored;
  for (const Item& item : items) {
    // One character short of the longest text the item holds, ending in the word; the
    // replacement adds two.
    const std::size_t length = std::min<std::size_t>(item.limit - 2, 240);
    // With limit 49 the length is 47: 40 x's and " Boston". The replacement would make 49, one
    // more than the 48 allowed. With limit 257 the cap gives 240, and the result of 242 fits. A
    // limit below 9 would make length - 7 wrap around.
    item.set(file, std::string(length - 7, 'x') + " Boston");
    stored.push_back(item.get(file));
    ASSERT_EQ(stored.back().size(), length) << items[stored.size() - 1].name;
  }
  ReplaceAll("Boston", "Boston!!");
  std::size_t fitting = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string now = items[i].get(file);
    // True for limits of 243 and up, where the capped text of 240 grows to 242. Smaller limits
    // leave room for one more character, not two.
    if (stored[i].size() + 2 <= items[i].limit - 1) {
      // Room to spare (a limit past what the test fills): replaced.
      ++fitting;
      EXPECT_EQ(now.substr(now.size() - 8), "Boston!!") << items[i].name;
    } else {
      // A refused item keeps its whole old text; the result is not cut to fit.
      EXPECT_EQ(now, stored[i]) << items[i].name;
    }
  }
  // Each refused item shows its own message, so the count must equal the number of items that did
  // not fit.
  EXPECT_EQ(static_cast<std::size_t>(Count(kMsgSrchRplTooLong)), items.size() - fitting);
}

}  // namespace
