// Books moving between family files: the version gate, merged titles, an item's references
// followed into a copy of the file (mapped people, the orphan owner, texts as new notes), items
// following a merge's renumbering, and the tree keys upgraded at open.
#include "app/books/book_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/books/book_check.h"
#include "app/books/book_list.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/books_start.h"
#include "app/books/tests/support/books_fixture.h"
#include "app/names/style_access.h"
#include "app/names/style_copy.h"
#include "app/records/copy_records.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/store/attachment.h"
#include "app/store/chain.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/map_cache.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/views/boxes/box_positions.h"
#include "platform/le_bytes.h"

namespace {

using BookCopyTest = BooksTest;

// Reads a whole log for a failure message; a file that cannot be opened gives an empty string.
// GoogleTest evaluates the streamed message after the assertion has failed, so the log has been
// written by then.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reduces an outline to its item types in order, so that one comparison shows skipped, rewritten
// and reordered items alike.
std::vector<int> Types(const std::vector<PlainItem>& items) {
  std::vector<int> types;
  for (const PlainItem& item : items) types.push_back(item.type);
  return types;
}

// Types 43 and 44 turn into type 2 for a version that lacks them, while 39 to 42 are left out. At
// version 32, for example, 39, 40 and 41 stay, 42 is dropped, 43 and 44 become 2, and the book's
// own last item is the third 2. At 35 type 42 is kept as well, and at 36 the outline arrives
// unchanged.
TEST_F(BookCopyTest, TheVersionGateSkipsOrRewritesWhatAnOlderFileCannotHold) {
  const std::uint32_t book = MakeBook(file_, "Gate", {39, 40, 41, 42, 43, 44, 2});
  FamilyFile* other = Create("other.gvx");
  ASSERT_NE(other, nullptr);
  const struct {
    int version;
    std::vector<int> types;
  } cases[] = {
      {30, {2, 2, 2}},
      {31, {39, 40, 2, 2, 2}},
      {32, {39, 40, 41, 2, 2, 2}},
      {35, {39, 40, 41, 42, 2, 2, 2}},
      {36, {39, 40, 41, 42, 43, 44, 2}},
  };
  // The copies pile up in one target file under the same title, so each is read back through the
  // number the copy returned, not looked up by title.
  for (const auto& c : cases) {
    const std::uint32_t copy = Book_CopyBook(file_, book, "Gate", other, 0, c.version);
    EXPECT_EQ(Types(Outline(other, copy)), c.types) << "version " << c.version;
  }
  DB_Close(other);
}

TEST_F(BookCopyTest, MergedBooksKeepTheirTitlesUnlessTakenThenNumberThem) {
  FamilyFile* source = Create("source.gvx");
  MakeBook(source, "Family", {kBookItemText});
  MakeBook(source, "Other", {});
  Book_AddItemOfKind(source, Book_GetEntry(source, kBooksRootRecord, 0), kBookItemKinReport,
                     "Saved", 0, 0);

  // The target holds nothing but its saved-view book, so no title is taken and both arrive
  // unnumbered. The single empty title shows that the source's saved-view book is not added as a
  // second one.
  FamilyFile* only_saved = Create("empty.gvx");
  Book_MergeFromFile(source, only_saved, kCurrentBookVersion);
  EXPECT_EQ(Titles(only_saved), (std::vector<std::string>{"", "Family", "Other"}));
  DB_Close(only_saved);

  // Lower case on purpose: titles are matched without regard to case. The first merge therefore
  // stores "Family (2)" but leaves "Other" alone, and the second finds both taken and goes on to
  // "Family (3)" and "Other (2)".
  MakeBook(file_, "family", {});
  Book_MergeFromFile(source, file_, kCurrentBookVersion);
  Book_MergeFromFile(source, file_, kCurrentBookVersion);
  EXPECT_EQ(Titles(file_), (std::vector<std::string>{"", "family", "Family (2)", "Other",
                                                     "Family (3)", "Other (2)"}));
  // The saved views went into the saved-view book, made unique there.
  std::vector<std::string> saved;
  for (const PlainItem& item : Outline(file_, Book_GetEntry(file_, kBooksRootRecord, 0))) {
    saved.push_back(item.name);
  }
  EXPECT_EQ(saved, (std::vector<std::string>{"Saved", "Saved (2)"}));
  // Entry 2 is "Family (2)". The "family" made above is empty, so the one text item proves that
  // the source's book was added beside it and not merged into it.
  EXPECT_EQ(Types(Outline(file_, Book_GetEntry(file_, kBooksRootRecord, 2))), std::vector<int>{2});
  DB_Close(source);
}

// A copy of the file with some of its people: items follow their people into the copy, an item
// about someone left behind gets the orphan owner (a deleted record), and texts become new notes
// of the copy. The copy and the original both check clean.
TEST_F(BookCopyTest, ItemsFollowTheirPeopleIntoACopyOfTheFile) {
  // The first person stays behind and the other three are marked for the copy, so they become 1, 2
  // and 3 there. A number carried over unchanged would name the wrong person, or none.
  std::vector<std::uint32_t> people;
  for (int i = 0; i < 4; ++i) people.push_back(AddPerson(file_));
  const std::uint32_t book = Book_New(file_, kBooksRootRecord, "Family");
  const std::uint16_t kin =
      Book_AddItemOfKind(file_, book, kBookItemKinReport, "Kin", people[1], 0);
  BookItem_SetText(file_, book, kin, "about two");
  // A second reference, held in a style value and not in the item's own reference. The copy must
  // translate it too: it names the second marked person, so 2 is expected below.
  Style_SetValue(file_, Book_GetItemRecord(file_, book, kin), 0, 0, kStyleKeyHighlightFirst,
                 people[2], 0);
  // This item is about the person who is not marked. The item and its text must still reach the
  // copy, although its owner does not.
  const std::uint16_t note =
      Book_AddItemOfKind(file_, book, kBookItemIndNote, "Note", people[0], 0);
  BookItem_SetText(file_, book, note, "left behind");
  // The flag selects the records: the copy call below is given the same flag.
  for (std::uint32_t n : {people[1], people[2], people[3]}) Ind_SetFlag(file_, n, IND_TEMP_1, 1);
  DB_Commit(file_);

  FamilyFile* copy = Create("copy.gvx");
  DB_CopyRecords(file_, copy, IND_TEMP_1, 0, 1, 1, 0, 0, kCurrentBookVersion, 0, nullptr);
  DB_Commit(copy);
  ASSERT_EQ(Titles(copy), (std::vector<std::string>{"", "Family"}));
  const std::uint32_t copied = Book_GetEntry(copy, kBooksRootRecord, 1);
  const std::vector<PlainItem> items = Outline(copy, copied);
  ASSERT_EQ(items.size(), 2u);
  // The marked people are numbered from 1 in the copy, in the original's order.
  EXPECT_EQ(items[0].individual, 1u);
  const std::uint16_t kin_copy = Book_GetItemPos(copy, copied, 0);
  EXPECT_EQ(Style_GetValue(copy, Book_GetItemRecord(copy, copied, kin_copy), 0, 0,
                           kStyleKeyHighlightFirst),
            2u);
  char text[64];
  EXPECT_STREQ(BookItem_GetText(copy, copied, kin_copy, text, sizeof text), "about two");
  // The item's text value holds an attachment number. The flag is tested on the copy's own
  // attachment, which must be marked as owned by a style and not by a person.
  const std::uint32_t a =
      Style_GetValue(copy, Book_GetItemRecord(copy, copied, kin_copy), 0, 0, kStyleKeyItemText);
  EXPECT_EQ(Attch_TestFlag(copy, a, ATTCH_STYLE_OWNER), 1);
  // The orphan owner: a number of the copy that names a deleted record.
  const std::uint32_t orphan = items[1].individual;
  // Three conditions together describe the orphan owner: it is not 0, it lies below the copy's
  // limit of individuals, and the record it names is not live. A plain 0 or a number past the end
  // would fail here.
  ASSERT_NE(orphan, 0u);
  ASSERT_LT(orphan, Ind_Limit(copy));
  EXPECT_FALSE(Ind_IsLive(copy, orphan));
  EXPECT_STREQ(BookItem_GetText(copy, copied, Book_GetItemPos(copy, copied, 1), text, sizeof text),
               "left behind");
  // Non-zero means the check found nothing. The original is checked as well, since copying must
  // not disturb the file it reads from.
  EXPECT_NE(Check_OpenLog(copy, Path("copy.log").c_str()), 0) << ReadText(Path("copy.log"));
  EXPECT_NE(Check_OpenLog(file_, Path("file.log").c_str()), 0) << ReadText(Path("file.log"));
  DB_Close(copy);
}

// Stores a picture list on an item: a count, then one entry for each owner. The attachments are
// read by the same index, so there must be at least as many of them as owners. The 64-bit file id
// is split into its high 16 and low 32 bits; object 0x100 gives 0 and 0x100. The frame value 1234
// is a marker that a renumbering has to leave alone.
void PutPictureRefs(FamilyFile* file, StyleSet set, const std::vector<std::uint32_t>& owners,
                    const std::vector<std::uint32_t>& attachments) {
  std::vector<unsigned char> bytes(kPicRefEntries + owners.size() * kPicRefEntrySize, 0);
  Le_Put32(bytes.data(), kPicRefCount, static_cast<std::uint32_t>(owners.size()));
  for (std::size_t i = 0; i < owners.size(); ++i) {
    unsigned char* entry = bytes.data() + kPicRefEntries + i * kPicRefEntrySize;
    const FileId id = Attch_GetObj(file, attachments[i], ATTCH_OBJ);
    Le_Put16(entry, kPicRefFileIdHigh, static_cast<std::uint16_t>(id >> 32));
    Le_Put32(entry, kPicRefFileIdLow, static_cast<std::uint32_t>(id));
    Le_Put32(entry, kPicRefOwner, owners[i]);
    Le_Put32(entry, kPicRefAttachment, attachments[i]);
    Le_Put32(entry, kPicRefFrame, 1234);
  }
  // A chain number of 0 asks for a new chain, whose number comes back through the pointer and is
  // then kept in the item's style value.
  std::uint32_t chain = 0;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  Chain_Write(file, &chain, bytes.data(), 0, length, length, kStyleChainCode, 0);
  Style_SetValue(file, set, 0, 0, kStyleKeyPictureRefs, chain, 1);
}

// Collects one 32-bit field, at byte offset `at`, from the entries of an item's picture list. The
// buffer is sized by the stored length, but the loop runs to the usable count, so it does not
// depend on the raw count word.
std::vector<std::uint32_t> PictureRefWords(FamilyFile* file, std::uint32_t book, std::uint16_t slot,
                                           std::uint32_t at) {
  std::vector<unsigned char> bytes(BookItem_PictureRefsSize(file, book, slot));
  BookItem_ReadPictureRefs(file, book, slot, bytes.data(),
                           static_cast<std::uint32_t>(bytes.size()));
  std::vector<std::uint32_t> words;
  for (std::uint32_t i = 0; i < BookItem_PictureRefsUsable(bytes.data(), bytes.size()); ++i) {
    words.push_back(Le_Get32(bytes.data(), kPicRefEntries + i * kPicRefEntrySize + at));
  }
  return words;
}

// After a merge renumbered some records, the items that name them follow; what the merge left
// alone keeps its number, pictures included.
TEST_F(BookCopyTest, ItemsFollowAMergesRenumberingAndKeepTheRest) {
  std::vector<std::uint32_t> people;
  for (int i = 0; i < 6; ++i) people.push_back(AddPerson(file_));
  const std::uint32_t m_away = Marry(file_, people[0], people[1]);
  const std::uint32_t m_kept = Marry(file_, people[2], people[3]);
  // The three pictures get objects 0x100, 0x101 and 0x102, so a file id read back later tells
  // which picture it came from.
  std::vector<std::uint32_t> pictures;
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(Attch_New(file_, people[4]));
    Attch_SetObj(file_, pictures.back(), ATTCH_OBJ, 0x100 + i);
  }
  const std::uint32_t book = Book_New(file_, kBooksRootRecord, "Merged");
  const std::uint16_t moved =
      Book_AddItemOfKind(file_, book, kBookItemKinReport, "moved", people[4], m_away);
  const std::uint16_t stays =
      Book_AddItemOfKind(file_, book, kBookItemKinReport, "stays", people[5], m_kept);
  const StyleSet set = Book_GetItemRecord(file_, book, moved);
  // One entry names a person and a picture that will be renumbered, the other a pair that will
  // not, so both outcomes are tested within one list.
  PutPictureRefs(file_, set, {people[4], people[5]}, {pictures[0], pictures[1]});
  Style_SetValue(file_, set, 0, 0, kStyleKeyDirectLine, 1, 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyIndA, people[4], 0);
  Style_SetValue(file_, set, 0, 0, kStyleKeyIndB, people[5], 0);

  // The renumbering reads its pairs from the map cache and so has to run between Begin and End.
  // One person, one marriage and one picture are mapped. The fifth index of people, the kept
  // marriage and the second picture have no pair and must keep their numbers.
  MapCache_Begin();
  MapCache_PutInd(people[4], people[0]);
  MapCache_Put(m_away, m_kept, kMapCacheMarriages);
  MapCache_Put(pictures[0], pictures[2], kMapCacheAttachments);
  Book_RemapAllItems(file_);
  MapCache_End();

  std::uint32_t companion = 0;
  // Both halves of the reference move: the person through the individuals' map and the companion
  // marriage through the marriages' map.
  EXPECT_EQ(Book_GetItemRef(file_, book, moved, &companion), people[0]);
  EXPECT_EQ(companion, m_kept);
  EXPECT_EQ(Book_GetItemRef(file_, book, stays, &companion), people[5]);
  EXPECT_EQ(companion, m_kept);
  EXPECT_EQ(PictureRefWords(file_, book, moved, kPicRefOwner),
            (std::vector<std::uint32_t>{people[0], people[5]}));
  EXPECT_EQ(PictureRefWords(file_, book, moved, kPicRefAttachment),
            (std::vector<std::uint32_t>{pictures[2], pictures[1]}));
  // The file id must follow the attachment. The first entry now points to the third picture and so
  // carries 0x102 instead of 0x100; the second keeps 0x101.
  EXPECT_EQ(PictureRefWords(file_, book, moved, kPicRefFileIdLow),
            (std::vector<std::uint32_t>{0x102, 0x101}));
  EXPECT_EQ(PictureRefWords(file_, book, moved, kPicRefFrame),
            (std::vector<std::uint32_t>{1234, 1234}));
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyIndA), people[0]);
  EXPECT_EQ(Style_GetValue(file_, set, 0, 0, kStyleKeyIndB), people[5]);
}

TEST_F(BookCopyTest, TreeItemsGetTheirOlderKeysCopiedIntoTheNewerOnes) {
  const std::uint32_t book = MakeBook(file_, "Trees", {kBookItemStdAncTree, kBookItemKinReport});
  const StyleSet tree = Book_GetItemRecord(file_, book, Book_GetItemPos(file_, book, 0));
  const StyleSet report = Book_GetItemRecord(file_, book, Book_GetItemPos(file_, book, 1));
  // The box style 7 is expected in the three 0x77000 to 0x78000 keys and the shadow 3 in the other
  // three. The female style has a value of its own, 9, which must not turn up in any of the six.
  Style_SetValue(file_, tree, 0, 0, kStyleKeyBoxStyle, 7, 0);
  Style_SetValue(file_, tree, 0, 0, kStyleKeyFemaleStyle, 9, 0);
  Style_SetValue(file_, tree, 0, 0, kStyleKeyBoxShadow, 3, 0);
  Style_SetValue(file_, report, 0, 0, kStyleKeyBoxStyle, 7, 0);
  const struct {
    StyleKey key;
    std::uint32_t tree;
  } cases[] = {{0x77000, 7}, {0x77800, 7}, {0x78000, 7}, {0x6F800, 3}, {0x71000, 3}, {0x72800, 3}};
  // The report's values are noted beforehand and compared with themselves later, so the test does
  // not rely on what an unset key reads as.
  std::vector<std::uint32_t> report_before;
  for (const auto& c : cases) report_before.push_back(Style_GetValue(file_, report, 0, 0, c.key));
  // These two assertions confirm the setup, the old key stored and the item a tree, so that a
  // later failure points to the upgrade.
  ASSERT_EQ(Style_GetValue(file_, tree, 0, 0, kStyleKeyBoxStyle), 7u);
  ASSERT_EQ(Book_GetItemType(file_, book, Book_GetItemPos(file_, book, 0)), kBookItemStdAncTree);
  Book_CheckTreeItems(file_);
  ASSERT_EQ(Style_GetValue(file_, tree, 0, 0, kStyleKeyMaleStyle), 7u);
  // The values are read back after the file has been reopened, so copying the keys in memory alone
  // would not be enough. The record numbers taken before are used again.
  Reopen();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Style_GetValue(file_, tree, 0, 0, cases[i].key), cases[i].tree)
        << std::hex << cases[i].key;
    // Only tree items change.
    EXPECT_EQ(Style_GetValue(file_, report, 0, 0, cases[i].key), report_before[i]);
  }
}

// A stored box list of one layout entry (kind 2, the ancestor tree).
std::uint32_t BoxList(FamilyFile* file, std::uint32_t key) {
  BoxPosHeader header{kBoxPosMagic, 2, kBoxPosVersion, 1};
  BoxPosEntry entry{key, 0, 0, 10, 20, 0, 0};
  std::vector<unsigned char> bytes(kBoxPosHeaderBytes + kBoxPosEntryBytes);
  BoxPos_Encode(header, &entry, bytes.data());
  std::uint32_t chain = 0;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  // Header and entry go into one new chain, and its number is returned for the caller to store in
  // an item. Its length is exactly one header plus one entry, which the sharing test relies on.
  Chain_Write(file, &chain, bytes.data(), 0, length, length, kStyleChainCode, 0);
  return chain;
}

TEST_F(BookCopyTest, TwoTreeItemsSharingABoxListLeaveItToTheLaterOne) {
  const std::uint32_t person = AddPerson(file_);
  const std::uint32_t book =
      MakeBook(file_, "Shared", {kBookItemStdAncTree, kBookItemStdAncTree, kBookItemKinReport});
  const StyleSet first = Book_GetItemRecord(file_, book, Book_GetItemPos(file_, book, 0));
  const StyleSet second = Book_GetItemRecord(file_, book, Book_GetItemPos(file_, book, 1));
  const std::uint32_t list = BoxList(file_, person);
  // Both tree items hold the same chain number, so freeing the list for one would leave the other
  // with a dead number.
  Style_SetValue(file_, first, 0, 0, kStyleKeyStoredPositions, list, 0);
  Style_SetValue(file_, second, 0, 0, kStyleKeyStoredPositions, list, 0);
  // With both switches 0 the call reports that lists are present and changes nothing: the shared
  // number is still on the first item.
  EXPECT_TRUE(Book_CheckBoxPositions(file_, 0, 0));
  EXPECT_EQ(Style_GetValue(file_, first, 0, 0, kStyleKeyStoredPositions), list);

  EXPECT_TRUE(Book_CheckBoxPositions(file_, 1, 0));
  // Items are walked from the last: the earlier item loses the shared list, the later keeps it.
  EXPECT_EQ(Style_GetValue(file_, first, 0, 0, kStyleKeyStoredPositions), 0u);
  EXPECT_EQ(Style_GetValue(file_, second, 0, 0, kStyleKeyStoredPositions), list);
  // Taking the list from the first item must clear its value without freeing the chain, since the
  // second item still uses it. The full length shows that the data is still there.
  EXPECT_EQ(Chain_GetLength(file_, list), kBoxPosHeaderBytes + kBoxPosEntryBytes);
  // Forced: every list goes.
  EXPECT_TRUE(Book_CheckBoxPositions(file_, 0, 1));
  // The same call that returned true at the start now returns false, as no item holds a list any
  // more.
  EXPECT_FALSE(Book_CheckBoxPositions(file_, 0, 0));
}

}  // namespace
