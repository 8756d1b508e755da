/*
 * Checks the labels of facts in a family file, both through the label calls and in the raw bytes
 * those calls leave behind. The path runs from a reference in the file image to a header block,
 * from there to one chain of 59-byte entries per list (0 or 1), and from an entry to its text
 * line. A new file already holds built-in labels, so the tests compare counts and positions with
 * what was there first instead of with fixed totals. Look-ups are answered from a cache, and much
 * of the checking is that edits, removals, undo and direct byte changes are still seen through it.
 */
#include "app/records/fact_labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/records/tests/support/scoped_hook.h"
#include "app/store/block.h"
#include "app/store/block_array.h"
#include "app/store/chain.h"
#include "app/store/general_db.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

namespace {

// Copies the text at once, because String_Load hands out the string layer's own buffer, which the
// next load can overwrite. With the copy, one expression can hold several texts.
std::string Text(unsigned id) { return String_Load(id); }

// The helpers assume no fixed position: they walk a list until the end marker 0xFFFF, so a test
// can name an entry without knowing how many built-in labels stand before it.
class FactLabelTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    String_Initialize();
  }
  void TearDown() override { IndRecordTest::TearDown(); }

  // The buffer is not cleared first, so this counts on FactLabel_Get ending it with a null even
  // for a fact without an entry; the removal and undo tests expect "" then. The returned position
  // is dropped here.
  std::string Label(FACTNUM n) const {
    char buffer[64];
    FactLabel_Get(file_, n, buffer, sizeof buffer);
    return buffer;
  }
  // The stored text of the entry at a position.
  std::string StoredText(unsigned position, int list) const {
    const FactLabelEntry entry = FactMap_GetLabelEntry(file_, position, list);
    // Zero-filled, so an entry whose text reference is 0 yields an empty string.
    char16_t wide[300] = {};
    if (entry.text != 0) Line_Get(file_, entry.text, FACT_LABEL, wide, std::size(wide));
    // Each 16-bit unit is narrowed to one char, which keeps the text intact just for ASCII labels
    // such as those compared here.
    return std::string(wide, wide + std::char_traits<char16_t>::length(wide));
  }
  std::vector<FACTNUM> Numbers(int list) const {
    std::vector<FACTNUM> numbers;
    // The bound ends the walk even if the end marker is never met, as could happen in a broken
    // list.
    for (unsigned p = 0; p < 4000; ++p) {
      const FACTNUM n = FactLabel_EntryFactNum(file_, p, list);
      if (n == 0xFFFF) break;
      numbers.push_back(n);
    }
    return numbers;
  }
  // The reference is read from the file image on each call, so it stays right after the file is
  // reopened. 0 means that the file has no header block.
  std::uint32_t Header() const { return Le_Get32(DB_Image(file_), kGdPrefHeaderBlock.offset); }
  std::uint32_t ListRef(int list) const {
    return Le_Get32(Block_Get(file_, Header(), 0), kLabelHeaderList[list]);
  }
  // The position of a fact's entry in its list; 0xFFFF when it has none.
  unsigned Position(FACTNUM n, int list) const {
    for (unsigned p = 0; p < 4000; ++p) {
      const FACTNUM at = FactLabel_EntryFactNum(file_, p, list);
      if (at == 0xFFFF) break;
      if (at == n) return p;
    }
    return 0xFFFF;
  }
};

// Most offsets are written out as numbers, so a change to the stored layout fails here even if the
// code and its constants agree with each other.
TEST_F(FactLabelTest, StoredLayoutOfAHeaderAndItsLists) {
  // A new file has its header and the built-in labels from the start.
  ASSERT_NE(Header(), 0u);
  // Both counts are taken before anything is defined; the positions and byte offsets below are
  // worked out from them.
  const unsigned ind = FactLabel_Count(file_, 0);
  const unsigned mrg = FactLabel_Count(file_, 1);
  EXPECT_NE(Position(0, 0), 0xFFFFu);
  EXPECT_NE(Position(kFirstStatusVariant + 5, 1), 0xFFFFu);
  EXPECT_EQ(FactLabel_Find(file_, 0, "Anything"), 0xFFFF);
  EXPECT_EQ(FactLabel_Count(file_, 0), ind);  // a look-up makes nothing
  const FACTNUM n = FactLabel_FindOrDefine(file_, 0, "occupation", 1);
  EXPECT_EQ(n, kFirstIndCustomFact);

  const unsigned char* h = Block_Get(file_, Header(), 0);
  EXPECT_EQ(h[kBlockType], FACT_LABEL);
  EXPECT_EQ(Le_Get32(h, kBlockOwner), 0u);
  EXPECT_EQ(Le_Get16(h, 0), 0x484C);
  EXPECT_EQ(Le_Get16(h, 2), 2);
  EXPECT_EQ(Le_Get16(h, 4), 59);
  EXPECT_NE(Le_Get32(h, 6), 0u);
  EXPECT_NE(Le_Get32(h, 10), 0u);
  // The words at 14 and 16 still hold the first number of each range, although 2048 has just been
  // given out.
  EXPECT_EQ(Le_Get16(h, 14), 2048);
  EXPECT_EQ(Le_Get16(h, 16), 3072);
  // The count leaves out the terminator, whereas the length of the chain includes it.
  EXPECT_EQ(Le_Get16(h, 18), ind + 1);
  EXPECT_EQ(Le_Get16(h, 20), mrg);

  // The new entry follows the built-in ones, then the terminator.
  std::uint32_t list = ListRef(0);
  // The chain's length is in bytes and covers one entry more than the header counts. With 30
  // built-in labels, for example, the new one makes 31 and the terminator 32, so the chain is 32 *
  // 59 = 1888 bytes long.
  ASSERT_EQ(AltChain_Count(file_, list), (ind + 2) * 59);
  // Room for two entries of 59 bytes, read in one go from byte ind * 59: the new entry at e and
  // the terminator at e + 59.
  unsigned char e[118];
  AltChain_Read(file_, &list, e, ind * 59, sizeof e);
  EXPECT_EQ(Le_Get16(e, 0), 0x4C46);
  EXPECT_EQ(Le_Get16(e, 2), 1);
  EXPECT_EQ(Le_Get16(e, 4), 59);
  EXPECT_EQ(Le_Get16(e, 6), kFirstIndCustomFact);
  EXPECT_EQ(Le_Get32(e, 8), 2048u);  // the fact's date code
  EXPECT_EQ(Le_Get16(e, 12), 0xFFFE);
  const std::uint32_t text = Le_Get32(e, 14);
  ASSERT_NE(text, 0u);
  EXPECT_EQ(Block_GetFieldCode(file_, text, AUX_FIELDCODE), FACT_LABEL);
  EXPECT_EQ(Block_GetOwner(file_, text, AUX_OWNER), 0u);
  EXPECT_EQ(StoredText(ind, 0), "Occupation");  // the first letter upper-cased
  EXPECT_EQ(Le_Get32(e, 18), 1u);               // editable as asked
  EXPECT_EQ(Le_Get32(e, 22), 0u);
  EXPECT_EQ(Le_Get32(e, 26), 0u);
  EXPECT_EQ(Le_Get32(e, 30), 1u);  // listed
  for (int i = 34; i < 59; ++i) EXPECT_EQ(e[i], 0) << i;
  // The terminator.
  EXPECT_EQ(Le_Get16(e + 59, 0), 0x4C46);
  EXPECT_EQ(Le_Get16(e + 59, 4), 59);
  EXPECT_EQ(Le_Get16(e + 59, 6), 0xFFFF);
  EXPECT_EQ(Le_Get32(e + 59, 8), 0u);
  EXPECT_EQ(Le_Get16(e + 59, 12), 0xFFFF);
  EXPECT_EQ(Le_Get32(e + 59, 14), 0u);

  // List 1 counts and numbers its facts apart from list 0: the first user fact gets 3072, and the
  // count of list 0 stays at ind + 1. The last argument is the editable flag, read back below as
  // 0.
  const FACTNUM m = FactLabel_FindOrDefine(file_, 1, "Honeymoon", 0);
  EXPECT_EQ(m, kFirstMrgCustomFact);
  EXPECT_EQ(FactLabel_Count(file_, 1), mrg + 1);
  EXPECT_EQ(FactLabel_Count(file_, 7), ind + 1);  // any other list value is list 0
  EXPECT_EQ(Label(m), "Honeymoon");
  EXPECT_EQ(FactLabel_GetEditable(file_, m), 0u);
}

// Storing under given numbers leaves a gap at 2049 between A and C. B fills the gap, D goes on at
// 2051, and E takes 2048 once A has been removed.
TEST_F(FactLabelTest, NewNumbersAreTheLowestFreeOfTheListsRange) {
  FactLabel_Store(file_, 0, "A", 2048, 1);
  FactLabel_Store(file_, 0, "C", 2050, 1);
  // A counter in the header pointing past the range is not followed.
  Le_Put16(Block_Get(file_, Header(), 1), kLabelHeaderNextInd, 3090);
  EXPECT_EQ(FactLabel_FindOrDefine(file_, 0, "B", 1), 2049);
  EXPECT_EQ(FactLabel_FindOrDefine(file_, 0, "D", 1), 2051);
  EXPECT_EQ(FactLabel_FindOrDefine(file_, 0, "b", 1), 2049);  // found, not defined again
  ASSERT_EQ(FactLabel_Remove(file_, 2048), 1);
  EXPECT_EQ(FactLabel_FindOrDefine(file_, 0, "E", 1), 2048);  // removed numbers come back
}

TEST_F(FactLabelTest, AFullListRaisesItsError) {
  // The room is one less than the width of each range: 2048 to 3071 are 1024 numbers, but the last
  // one given out is 3070, and in list 1 it is 3582 out of 3072 to 3583.
  const struct {
    int list;
    unsigned room;
    ErrorCode error;
  } cases[] = {{0, 1023, 306}, {1, 511, 307}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const unsigned built_in = FactLabel_Count(file_, c.list);
    std::vector<FACTNUM> seen;
    for (unsigned i = 0; i < c.room; ++i) {
      // The number 0xFFFF asks for the lowest free one, so these calls run through the range from
      // its start.
      seen.push_back(FactLabel_Store(file_, c.list, nullptr, 0xFFFF, 1));
    }
    EXPECT_EQ(seen.front(), c.list == 0 ? 2048 : 3072);
    EXPECT_EQ(seen.back(), c.list == 0 ? 3070 : 3582);
    EXPECT_EQ(Raised([&] { FactLabel_FindOrDefine(file_, c.list, "One too many", 1); }), c.error);
    // The failed definition must leave the count as it was, with no half-made entry behind.
    EXPECT_EQ(FactLabel_Count(file_, c.list), built_in + c.room);
  }
}

TEST_F(FactLabelTest, BuiltInLabelsShowTheirDisplayNames) {
  const struct {
    FACTNUM fact;
    unsigned display;
  } cases[] = {
      {0, 15505},
      {1, 15506},
      {5, 15510},
      {kFactNameNum, 26624},
      {18, 15593},
      {kFirstKindVariant + 2, 8552},
      {kFirstStatusVariant + 3, 8543},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is answered by the cache
    for (const auto& c : cases) {
      SCOPED_TRACE(c.fact);
      // Without this check a missing string would go unnoticed, since an empty label would equal
      // an empty expected text.
      ASSERT_FALSE(Text(c.display).empty());
      EXPECT_EQ(Label(c.fact), Text(c.display));
    }
  }
  EXPECT_EQ(Label(kFirstStatusVariant + 3), "No ending");        // stored: "Union without end"
  EXPECT_EQ(Label(kFirstStatusVariant + 1), "Death of spouse");  // kept as shown
  // FactLabel_Get returns the position of the entry in its list, or 0xFFFF if there is none, and
  // takes a null buffer of size 0 when just the position is wanted.
  EXPECT_EQ(FactLabel_Get(file_, 2100, nullptr, 0), 0xFFFFu);    // no entry
  EXPECT_EQ(FactLabel_Get(file_, 15, nullptr, 0), 0xFFFFu);
  // Five characters and the null fit. A shortened text does not change the returned position.
  char small[6];
  EXPECT_EQ(FactLabel_Get(file_, kFirstStatusVariant + 3, small, sizeof small),
            Position(kFirstStatusVariant + 3, 1));
  EXPECT_STREQ(small, "No en");  // cut to the buffer
}

// Find tries several wordings of a label (stored form, display name, alternative names), but just
// those of the list it is given. FindOrDefine has to bring its text into the same form, or one
// label could be defined twice.
TEST_F(FactLabelTest, LookUpsPutTheTextInStoredForm) {
  const struct {
    int list;
    const char* text;
    FACTNUM fact;
  } cases[] = {
      {0, "   birth  ", 0},                               // trimmed, case ignored
      {0, "Born", 0},                                     // an alternative name
      {0, "died", 1},                                     // its first letter upper-cased
      {0, "cremation", 5},                                // display name of fact 5
      {0, "Name", kFactNameNum},                          // string 15525
      {1, "Marriage fact", 18},                           // string 15593
      {1, "Unknown", kFirstKindVariant + 1},              // the plain kind keyword
      {1, "Married", kFirstKindVariant + 2},              // kept as shown
      {1, "Separated", kFirstStatusVariant + 6},          // the plain status keyword
      {1, "no ending", kFirstStatusVariant + 3},          // the status's second wording
      {1, "Union without end", kFirstStatusVariant + 3},  // the stored form itself
      {0, "Separated", 0xFFFF},                           // only in its own list
      {1, "Birth", 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FactLabel_Find(file_, c.list, c.text), c.fact);
  }
  // A long text is cut to 25 characters before it is compared and stored.
  const FACTNUM n = FactLabel_FindOrDefine(file_, 0, "a label of thirty characters", 1);
  EXPECT_EQ(Label(n), "A label of thirty charact");
  // The first 25 characters of this longer text equal the stored label apart from case, so the two
  // meet on one entry although their full texts differ.
  EXPECT_EQ(FactLabel_Find(file_, 0, "A LABEL OF THIRTY CHARACTERS AND MORE"), n);
}

TEST_F(FactLabelTest, TranslationPairs) {
  // Direction 1 leads to the string with the lower number and 0 leads back. In these rows partners
  // lie 105 or 50 apart in list 0 and 5 or 30 apart in list 1: 15610 - 105 = 15505, and 15592 + 5
  // = 15597.
  const struct {
    int list;
    unsigned from;
    int direction;
    unsigned to;
  } cases[] = {
      {0, 15610, 1, 15505}, {0, 15505, 0, 15610}, {0, 15611, 1, 15506}, {0, 18615, 1, 18510},
      {0, 18505, 0, 18610}, {0, 26654, 1, 26604}, {0, 29659, 1, 29609}, {1, 15596, 1, 15591},
      {1, 19580, 1, 19575}, {1, 15592, 0, 15597}, {1, 26681, 1, 26651}, {1, 30634, 0, 30664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string from = Text(c.from);
    EXPECT_EQ(std::string(FactLabel_Translate(c.list, from.c_str(), c.direction)), Text(c.to));
  }
  // A text without a partner in the given list comes back unchanged, so a caller need not test for
  // failure.
  const char* plain = "Graduation";
  EXPECT_EQ(std::string(FactLabel_Translate(0, plain, 1)), plain);    // no partner
  EXPECT_EQ(std::string(FactLabel_Translate(1, "born", 1)), "born");  // another list's pair
  // The string layer's own buffer as the text: it is read before the layer is used again.
  EXPECT_EQ(std::string(FactLabel_Translate(0, String_Load(15610), 1)), Text(15505));
}

TEST_F(FactLabelTest, ExchangeFormatFacts) {
  // Two rows of the exchange layer's fact table, tags 7 and 9.
  DataHooks& exchange = Data_Hooks();
  // Rows from 2 on answer with tag 0, and the two name hooks return 0 for them, so the table has
  // no more than two rows.
  const ScopedHook tag(exchange.GedFact_TagId, [](int row) -> unsigned {
    return row == 0 ? 7 : row == 1 ? 9 : 0;
  });
  const ScopedHook name(exchange.GedFact_Name, [](int row, char* buffer, std::size_t size) {
    if (row > 1) return 0;
    std::snprintf(buffer, size, "%s", row == 0 ? "Census" : "Will");
    return 1;
  });
  // The text from this hook is what the label entry stores, whereas the one from GedFact_Name is
  // what a user's text is matched against.
  const ScopedHook stored(exchange.GedFact_DisplayName,
                          [](int row, char* buffer, std::size_t size) {
                            if (row > 1) return 0;
                            std::snprintf(buffer, size, "%s", row == 0 ? "CENS" : "WILL");
                            return 1;
                          });
  // "will" matches the name of row 1, so the new entry holds that row's "WILL" and not the text
  // passed in. Looking up "Will" must still find it.
  const FACTNUM n = FactLabel_FindOrDefine(file_, 0, "will", 0);
  const unsigned at = Position(n, 0);
  EXPECT_EQ(StoredText(at, 0), "WILL");
  EXPECT_EQ(FactLabel_Find(file_, 0, "Will"), n);
  EXPECT_EQ(FactLabel_DisplayId(file_, FactMap_GetLabelEntry(file_, at, 0)), 11509u);
}

TEST_F(FactLabelTest, SettingTextsAndFlags) {
  const FACTNUM custom = FactLabel_FindOrDefine(file_, 0, "Hobby", 1);
  EXPECT_EQ(Label(5), Text(15510));  // cached with its display name
  ASSERT_EQ(FactLabel_SetText(file_, 5, "A label of thirty characters"), 1);
  EXPECT_EQ(Label(5), "A label of thirty charact");
  // Setting the text of a built-in label marks it as edited, and from then on its own text is
  // shown in place of the display name.
  EXPECT_EQ(FactLabel_GetEdited(file_, 5), 1u);
  EXPECT_EQ(FactLabel_Find(file_, 0, "a label of thirty charact"), 5);
  EXPECT_EQ(FactLabel_SetText(file_, 5, ""), 1);  // an empty text changes nothing
  EXPECT_EQ(Label(5), "A label of thirty charact");

  // Birth is not editable.
  EXPECT_EQ(FactLabel_SetText(file_, 0, "Arrival"), 0);
  // A refused change must leave the shown label and the edited flag alone.
  EXPECT_EQ(Label(0), Text(15505));
  EXPECT_EQ(FactLabel_GetEdited(file_, 0), 0u);

  // Reading the label first puts the old text in the cache, so the next check also shows that
  // SetText renews it.
  EXPECT_EQ(Label(custom), "Hobby");
  ASSERT_EQ(FactLabel_SetText(file_, custom, "Pastime"), 1);
  EXPECT_EQ(Label(custom), "Pastime");
  EXPECT_EQ(FactLabel_Find(file_, 0, "Hobby"), 0xFFFF);

  // Listed and editable start as 1 for this entry and extra as 0, so the checks below cannot pass
  // on values that were left alone.
  FactLabel_SetListed(file_, custom, 0);
  FactLabel_SetExtraFlag(file_, custom, 1);
  FactLabel_SetEditable(file_, custom, 0);
  FactLabel_SetEdited(file_, custom, 0);
  const FactLabelWords words = FactMap_GetLabelWords(file_, custom);
  EXPECT_EQ(words.listed, 0u);
  EXPECT_EQ(words.extra, 1u);
  EXPECT_EQ(words.editable, 0u);
  EXPECT_EQ(words.edited, 0u);
  // SetText obeys the editable flag: the kind of call that worked a few lines above is now refused
  // with 0.
  EXPECT_EQ(FactLabel_SetText(file_, custom, "Leisure"), 0);
  FactLabel_SetListed(file_, 2100, 1);  // no entry: nothing stored
  EXPECT_EQ(FactLabel_GetListed(file_, 2100), 0u);

  // After reopening, the texts and flags must come from the stored file. "Pastime" also shows that
  // the refused "Leisure" was not written.
  Reopen();
  EXPECT_EQ(Label(custom), "Pastime");
  EXPECT_EQ(FactLabel_GetExtraFlag(file_, custom), 1u);
  EXPECT_EQ(Label(5), "A label of thirty charact");
}

TEST_F(FactLabelTest, RemovingMovesTheLastEntryIntoTheGap) {
  const std::vector<FACTNUM> built_in = Numbers(0);
  const unsigned first = unsigned(built_in.size());
  for (int i = 0; i < 10; ++i) {
    FactLabel_FindOrDefine(file_, 0, ("Fact " + std::to_string(i)).c_str(), 1);
  }
  ASSERT_EQ(Label(2051), "Fact 3");  // cache the entries
  // Taken before the removal, because afterwards this position holds another fact's entry.
  const std::uint32_t old_text = FactMap_GetLabelEntry(file_, first + 3, 0).text;
  ASSERT_EQ(FactLabel_Remove(file_, 2051), 1);
  std::vector<FACTNUM> expected = built_in;
  // The ten facts take 2048 to 2057. Removing 2051 at first + 3 puts the last one, 2057, in its
  // place, and the others stay where they are. A position kept across a removal may therefore
  // belong to another fact.
  for (FACTNUM n : {2048, 2049, 2050, 2057, 2052, 2053, 2054, 2055, 2056}) expected.push_back(n);
  EXPECT_EQ(Numbers(0), expected);
  EXPECT_EQ(FactLabel_Count(file_, 0), first + 9);
  // The moved entry must be found at its new position, not through what the cache knew of the old
  // one.
  EXPECT_EQ(Label(2057), "Fact 9");
  EXPECT_EQ(Label(2051), "");
  EXPECT_TRUE(Block_IsFree(file_, old_text));  // the removed label's text is freed
  EXPECT_EQ(FactLabel_Remove(file_, 2051), 0);
  EXPECT_EQ(FactLabel_Remove(file_, 3000), 0);
  EXPECT_EQ(FactLabel_Remove(file_, 15), 0);    // a number of no list
  ASSERT_EQ(FactLabel_Remove(file_, 2056), 1);  // the last entry
  EXPECT_EQ(FactLabel_Count(file_, 0), first + 8);
  // The position after the last entry reads as the end marker again, so the terminator moved up
  // with the shorter list.
  EXPECT_EQ(FactLabel_EntryFactNum(file_, first + 8, 0), 0xFFFF);
}

TEST_F(FactLabelTest, UndoAndRedoReachTheCache) {
  // Sets the boundary for the undo: just the definition and the renaming that follow are taken
  // back together.
  DB_Commit(file_);
  const FACTNUM n = FactLabel_FindOrDefine(file_, 0, "Hobby", 1);
  ASSERT_EQ(FactLabel_SetText(file_, 5, "Pastime"), 1);
  // Puts the new label in the cache, so the undo has something out of date to drop.
  EXPECT_EQ(Label(n), "Hobby");
  Txn_Undo(file_);
  EXPECT_EQ(Label(n), "");
  EXPECT_EQ(Label(5), Text(15510));
  EXPECT_EQ(FactLabel_Find(file_, 0, "Hobby"), 0xFFFF);
  Txn_Redo(file_);
  EXPECT_EQ(Label(n), "Hobby");
  EXPECT_EQ(Label(5), "Pastime");
}

TEST_F(FactLabelTest, MappingAFactIntoAnotherFile) {
  const FACTNUM hobby = FactLabel_FindOrDefine(file_, 0, "Hobby", 0);
  const std::string other_path = Path("other.gvx");
  FamilyFile* other = DB_CreateDefault(other_path.c_str());
  ASSERT_NE(other, nullptr);
  // Pet takes 2048 in the other file, the number Hobby has in this one. Hobby must therefore be
  // matched by its label and not by its number, and it gets 2049 there.
  FactLabel_Store(other, 0, "Pet", 0xFFFF, 1);
  EXPECT_EQ(FactMap_MapToFile(file_, other, 5, 0, 36), 5);
  EXPECT_EQ(FactMap_MapToFile(file_, other, 16, 1, 36), 16);
  const FACTNUM mapped = FactMap_MapToFile(file_, other, hobby, 0, 36);
  EXPECT_EQ(mapped, 2049);  // defined there, editable
  EXPECT_EQ(FactLabel_GetEditable(other, mapped), 1u);
  // With 31 as the last argument instead of 36, the name becomes a fact whose label is string
  // 15525, a space and string 15710.
  const FACTNUM name = FactMap_MapToFile(file_, other, kFactNameNum, 0, 31);
  char text[64];
  FactLabel_Get(other, name, text, sizeof text);
  EXPECT_EQ(std::string(text), Text(15525) + " " + Text(15710));
  DB_Close(other);
}

TEST_F(FactLabelTest, CopyingALabelIntoAnotherFile) {
  ASSERT_EQ(FactLabel_SetText(file_, 5, "Ashes"), 1);
  const FACTNUM hobby = FactLabel_FindOrDefine(file_, 0, "Hobby", 0);
  // Three targets: fact 5 as it was made, fact 5 renamed, and a user fact named like it.
  const char* names[] = {"plain.gvx", "renamed.gvx", "taken.gvx"};
  FamilyFile* targets[3];
  for (int i = 0; i < 3; ++i) {
    targets[i] = DB_CreateDefault(Path(names[i]).c_str());
    ASSERT_NE(targets[i], nullptr);
  }
  // The label of a built-in fact is carried over just where the target's own is still unchanged
  // and no other fact there bears the new name. The second target fails the first condition and
  // the third fails the second.
  FactLabel_SetText(targets[1], 5, "Urn");
  const FACTNUM taken = FactLabel_FindOrDefine(targets[2], 0, "Ashes", 1);
  for (FamilyFile* target : targets) FactLabel_CopyToFile(file_, target, 5, 0, 0);
  char text[64];
  FactLabel_Get(targets[0], 5, text, sizeof text);
  EXPECT_STREQ(text, "Ashes");
  FactLabel_Get(targets[1], 5, text, sizeof text);
  EXPECT_STREQ(text, "Urn");
  FactLabel_Get(targets[2], 5, text, sizeof text);
  EXPECT_EQ(std::string(text), Text(15510));
  FactLabel_Get(targets[2], taken, text, sizeof text);
  EXPECT_STREQ(text, "Ashes");
  // A user-defined fact: defined when asked to, else nothing.
  FactLabel_CopyToFile(file_, targets[0], hobby, 0, 0);
  EXPECT_EQ(FactLabel_Find(targets[0], 0, "Hobby"), 0xFFFF);
  // The last argument decides whether a user fact that the target lacks is defined there; with 0
  // the call above left the target as it was.
  FactLabel_CopyToFile(file_, targets[0], hobby, 0, 1);
  EXPECT_EQ(FactLabel_Find(targets[0], 0, "Hobby"), kFirstIndCustomFact);
  for (FamilyFile* target : targets) DB_Close(target);
}

// Each block damages one thing and expects kErrDbBadRecord in place of a wrong label. The first
// two put the value back, so that the next block meets just its own damage.
TEST_F(FactLabelTest, DamageIsReported) {
  // The entry size in entry 0.
  {
    std::uint32_t list = ListRef(0);
    // Bytes 4 and 5 of an entry hold its size with the low byte first, so {60, 0} claims 60 bytes
    // where 59 is right.
    unsigned char size[2] = {60, 0};
    AltChain_Write(file_, &list, size, 4, 2);
    // Drops what is cached, so that the look-ups read the changed entry from the chain.
    FactLabel_CacheReset(file_);
    EXPECT_EQ(Raised([&] { FactLabel_Find(file_, 0, "Birth"); }), kErrDbBadRecord);
    EXPECT_EQ(Raised([&] { Label(0); }), kErrDbBadRecord);
    size[0] = 59;
    AltChain_Write(file_, &list, size, 4, 2);
  }
  // A count beyond the entries the list holds.
  {
    const unsigned count = FactLabel_Count(file_, 0);
    unsigned char* h = Block_Get(file_, Header(), 1);
    Le_Put16(h, kLabelHeaderCount[0], std::uint16_t(count + 24));
    EXPECT_EQ(Raised([&] { FactLabel_Store(file_, 0, "New", 0xFFFF, 1); }), kErrDbBadRecord);
    // The block is fetched anew for the repair, and h is not used again after the failed Store.
    Le_Put16(Block_Get(file_, Header(), 1), kLabelHeaderCount[0], std::uint16_t(count));
  }
  // A label text too long to be one.
  {
    FactLabelEntry entry = FactMap_GetLabelEntry(file_, Position(5, 0), 0);
    const std::u16string long_text(300, u'x');
    // The entry is a local copy that is not written back, so the stored entry sees the long text
    // just as long as Line_Set keeps the line under the same reference.
    Line_Set(file_, 0, &entry.text, FACT_LABEL, long_text.c_str());
    FactLabel_CacheReset(file_);
    EXPECT_EQ(Raised([&] { Label(5); }), kErrDbBadRecord);
  }
  // A header block of another type.
  Block_SetFieldCode(file_, Header(), AUX_FIELDCODE, AUX_ALTCHAIN);
  // The changed block type is not put back, so this case has to come last.
  FactLabel_CacheReset(file_);
  EXPECT_EQ(Raised([&] { FactLabel_Count(file_, 0); }), kErrDbBadRecord);
}

}  // namespace
