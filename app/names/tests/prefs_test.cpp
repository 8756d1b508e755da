// The preferences record: scalar and flag accessors with their no-file defaults, the Index of
// Individuals options, label and salutation slots (and their bound on what a damaged chain
// claims), the user's wording of built-in fact names, reference-number affixes and display,
// the opening individual, copying into another file, and writes that commit and undo with the
// file.
#include "app/names/prefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/tests/support/prefs_fixture.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/store/map_cache.h"
#include "app/store/undo_steps.h"
#include "wrapper/ini.h"

namespace {

// The result is copied into a std::string before the local buffer goes away, so the checks can
// compare by value.
std::string RefInd(FamilyFile* file, const char16_t* stored, std::uint32_t record) {
  char buffer[40];
  return RefNum_FormatInd(file, stored, record, buffer, sizeof buffer);
}

// Without a file the getters answer fixed defaults. With one, the raw field is checked as well as
// the getter, so a getter and setter that agreed on a wrong offset would still fail.
TEST_F(PrefsTest, ScalarsReadTheirFieldsAndAnswerDefaultsWithoutAFile) {
  EXPECT_EQ(Prefs_GetDoubleDateYear(nullptr), 1752);
  EXPECT_EQ(Prefs_GetWord120(nullptr), 6);
  EXPECT_EQ(Prefs_GetWord122(nullptr), 9);
  EXPECT_EQ(Prefs_GetGenRptFormat(nullptr), 41);
  EXPECT_EQ(Prefs_GetChildAgeLimit(nullptr), 13);
  EXPECT_EQ(Prefs_GetPictureCompression(nullptr), 2);
  EXPECT_EQ(Prefs_GetPhotoCdResolution(nullptr), 2);
  EXPECT_EQ(Prefs_GetSoundexCdSearch(nullptr), 0);
  EXPECT_EQ(Prefs_GetFastfieldNames(nullptr), 0);

  Prefs_SetDoubleDateYear(file_, 1700);
  Prefs_SetChildAgeLimit(file_, 16);
  Prefs_SetWord120(file_, 11);
  Prefs_SetCurrentMrg(file_, 77);
  EXPECT_EQ(U16(kPrefDoubleDateYear), 1700);
  EXPECT_EQ(U16(kPrefChildAge), 16);
  EXPECT_EQ(U16(kPrefWord120), 11);
  EXPECT_EQ(U32(kPrefCurrentMrg), 77u);
  EXPECT_EQ(Prefs_GetDoubleDateYear(file_), 1700);

  // The second member is simply the expected answer. The measurement cases below reuse the type
  // for Prefs_IsMetric.
  struct Case {
    std::uint16_t stored, format;
  };
  // 41 to 43 are passed through, and the values tried on either side, 0 and 44, fall back to 41.
  for (const Case c : {Case{0, 41}, Case{44, 41}, Case{41, 41}, Case{42, 42}, Case{43, 43}}) {
    PutU16(kPrefGenRptFormat, c.stored);
    EXPECT_EQ(Prefs_GetGenRptFormat(file_), c.format) << c.stored;
  }
  // Stored 0 means metric and 1 does not, while another value comes back unchanged. The last case
  // leaves 5 in the record, and the height check below depends on that.
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{5, 5}}) {
    PutU16(kPrefMeasure, c.stored);
    EXPECT_EQ(Prefs_IsMetric(file_), c.format) << c.stored;
    EXPECT_EQ(Prefs_GetMeasureSystemRaw(file_), c.stored);
  }
  // The individual records take their units from here: 5 is none of feet and pounds.
  const std::uint32_t tall = Ind_Create(file_);
  Ind_SetHeightWeight(file_, tall, IND_HEIGHT, 180.0f);
  EXPECT_EQ(Ind_GetNumber(file_, tall, IND_HEIGHT_DIV), 1u);
}

// A set flag reads as -1, not 1, so a caller has to compare with zero.
TEST_F(PrefsTest, FlagGettersAnswerMinusOneAndSettersStoreOnlyBitZero) {
  // One row ties an accessor pair to the offset of its 16-bit word and its mask there. Both are
  // needed, as the same mask can occur in both words: 0x0008 is one flag in word A and another in
  // word B.
  struct Flag {
    int (*get)(FamilyFile*);
    void (*set)(FamilyFile*, int);
    std::uint32_t word;
    std::uint16_t bit;
  };
  const Flag flags[] = {
      {Prefs_GetSoundexCdSearch, Prefs_SetSoundexCdSearch, kPrefFlagWordB, 0x0008},
      {Prefs_GetCheckNameErrors, Prefs_SetCheckNameErrors, kPrefFlagWordB, 0x0010},
      {Prefs_GetCheckUnlikelyDates, Prefs_SetCheckUnlikelyDates, kPrefFlagWordB, 0x0020},
      {Prefs_GetFastfieldNames, Prefs_SetFastfieldNames, kPrefFlagWordB, 0x0004},
      {Prefs_GetFastfieldIndFacts, Prefs_SetFastfieldIndFacts, kPrefFlagWordA, 0x0008},
      {Prefs_GetFastfieldMrgFacts, Prefs_SetFastfieldMrgFacts, kPrefFlagWordA, 0x0020},
      {Prefs_GetFastfieldSources, Prefs_SetFastfieldSources, kPrefFlagWordB, 0x0002},
      {Prefs_GetFastfieldCauseOfDeath, Prefs_SetFastfieldCauseOfDeath, kPrefFlagWordA, 0x0004},
      {Prefs_GetFastfieldCategory, Prefs_SetFastfieldCategory, kPrefFlagWordB, 0x0001},
      {Prefs_GetFastfieldAddress, Prefs_SetFastfieldAddress, kPrefFlagWordA, 0x0001},
      {Prefs_GetFindErrorOption1, Prefs_SetFindErrorOption1, kPrefFlagWordB, 0x0100},
      {Prefs_GetFindErrorOption2, Prefs_SetFindErrorOption2, kPrefFlagWordB, 0x0200},
      {Prefs_GetFlag4000, Prefs_SetFlag4000, kPrefFlagWordB, 0x4000},
      {Prefs_GetIndRefNumAuto, Prefs_SetIndRefNumAuto, kPrefFlagWordB, 0x0040},
      {Prefs_GetMrgRefNumAuto, Prefs_SetMrgRefNumAuto, kPrefFlagWordB, 0x0080},
      {Prefs_GetIndRefNumPrefix, Prefs_SetIndRefNumPrefix, kPrefFlagWordB, 0x0400},
      {Prefs_GetMrgRefNumPrefix, Prefs_SetMrgRefNumPrefix, kPrefFlagWordB, 0x0800},
      {Prefs_GetIndRefNumSuffix, Prefs_SetIndRefNumSuffix, kPrefFlagWordB, 0x1000},
      {Prefs_GetMrgRefNumSuffix, Prefs_SetMrgRefNumSuffix, kPrefFlagWordB, 0x2000},
  };
  for (const Flag& f : flags) {
    // Alternating bits show a setter that disturbs its neighbours, and start some flags set and
    // others clear. With mask 0x0008 the word goes from 0x5555 to 0x555D and back to 0x5555. With
    // 0x0004 it stays 0x5555 and then becomes 0x5551.
    PutU16(kPrefFlagWordA, 0x5555);
    PutU16(kPrefFlagWordB, 0x5555);
    const std::uint16_t before = U16(f.word);
    f.set(file_, 1);
    EXPECT_EQ(f.get(file_), -1) << f.bit;
    EXPECT_EQ(U16(f.word), before | f.bit) << f.bit;
    // So 2 clears the flag although it is not zero, while a getter's -1 can be handed to a setter
    // as it is.
    f.set(file_, 2);  // bit 0 of the argument is the value
    EXPECT_EQ(f.get(file_), 0) << f.bit;
    EXPECT_EQ(U16(f.word), before & ~f.bit) << f.bit;
  }
}

TEST_F(PrefsTest, IndexOptionsMapOntoFlagBytesAAndB) {
  IndexOptions options;
  options.sort_key = kIndexSortByBirth;
  options.ascending = 0;
  options.use_aka = 1;
  options.aka_additional = 1;
  options.aka_after_middle = 0;
  options.married_names = 1;
  // The low four bits belong to other preferences. They start set so that both writes below can
  // show they are kept.
  Record()[kPrefFlagsA] = 0x0F;
  Prefs_SetIndexOptions(file_, options);
  // The sum is 0xBF. After the second write it is 0x1F: the low bits again, and 0x10 for married
  // names, the one option asked for both times.
  EXPECT_EQ(Record()[kPrefFlagsA], 0x0F | 0x80 | 0x20 | 0x10);
  EXPECT_EQ(Record()[kPrefFlagsB], 0x01);

  // Reads back through the same two bytes, so the round trip proves that both directions agree on
  // the bits.
  IndexOptions read;
  Prefs_GetIndexOptions(file_, &read);
  EXPECT_EQ(read.tag, 0x4F49);
  EXPECT_EQ(read.sort_key, 8);
  EXPECT_EQ(read.ascending, 0);
  EXPECT_EQ(read.use_aka, 1);
  EXPECT_EQ(read.aka_additional, 1);
  EXPECT_EQ(read.aka_after_middle, 0);
  EXPECT_EQ(read.married_names, 1);

  // Without also-known-as names both of its placements are cleared, whatever was asked.
  options.use_aka = 0;
  // aka_additional is still 1 from above, so both placements are asked for here while the names
  // themselves are off.
  options.aka_after_middle = 1;
  options.sort_key = kIndexSortByName;
  options.ascending = 1;
  Prefs_SetIndexOptions(file_, options);
  EXPECT_EQ(Record()[kPrefFlagsA], 0x0F | 0x10);
  EXPECT_EQ(Record()[kPrefFlagsB], 0x00);

  // The structure still holds the file's answers, so the call without a file has to overwrite
  // them: the sort key goes from 8 to 1.
  Prefs_GetIndexOptions(nullptr, &read);  // the request's own defaults
  EXPECT_EQ(read.sort_key, 1);
  EXPECT_EQ(read.ascending, 1);
  EXPECT_EQ(read.aka_after_middle, 1);
  EXPECT_EQ(read.married_names, 0);
}

TEST_F(PrefsTest, ReferenceNumbersShowTheStoredTextOrTheRecordNumberWithItsAffix) {
  // Affixes are passed in writable arrays because the setter trims them where they stand. A string
  // literal would not do.
  char i_text[] = " I ";
  Prefs_SetRefNumAffix(file_, 0, i_text);
  EXPECT_STREQ(i_text, "I");  // trimmed in the caller's buffer
  char x_text[] = "x";
  // Slot 0 is the prefix of individuals and slot 1 their suffix. Slot 2, used further down, is the
  // prefix of marriages.
  Prefs_SetRefNumAffix(file_, 1, x_text);
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains)), Cells("I"));  // 16-bit, no terminator

  // Automatic numbering is the main switch: when it is off, a record without a stored number shows
  // nothing. The prefix and suffix switches only decide what is added to the record number.
  Prefs_SetIndRefNumAuto(file_, 1);
  Prefs_SetIndRefNumPrefix(file_, 1);
  EXPECT_EQ(RefInd(file_, nullptr, 42), "I42");
  // An empty stored text counts as no stored text.
  EXPECT_EQ(RefInd(file_, u"", 42), "I42");
  Prefs_SetIndRefNumPrefix(file_, 0);
  Prefs_SetIndRefNumSuffix(file_, 1);
  EXPECT_EQ(RefInd(file_, nullptr, 42), "42x");
  Prefs_SetIndRefNumSuffix(file_, 0);
  EXPECT_EQ(RefInd(file_, nullptr, 42), "42");
  Prefs_SetIndRefNumAuto(file_, 0);
  EXPECT_EQ(RefInd(file_, nullptr, 42), "");
  EXPECT_EQ(RefInd(file_, u"A-7", 42), "A-7");  // a stored number always wins

  // Marriages have switches and affixes of their own.
  char m_text[] = "M";
  Prefs_SetRefNumAffix(file_, 2, m_text);
  Prefs_SetMrgRefNumAuto(file_, 1);
  Prefs_SetMrgRefNumPrefix(file_, 1);
  char buffer[20];
  EXPECT_STREQ(RefNum_FormatMrg(file_, nullptr, 9, buffer, sizeof buffer), "M9");
  // A prefix switch without a prefix text shows the bare number.
  Prefs_SetIndRefNumAuto(file_, 1);
  Prefs_SetIndRefNumPrefix(file_, 1);
  char empty[] = "   ";
  // Blanks trim away to nothing, and the slot then goes back to 0 instead of pointing to an empty
  // chain.
  Prefs_SetRefNumAffix(file_, 0, empty);
  EXPECT_EQ(U32(kPrefAffixChains), 0u);
  EXPECT_EQ(RefInd(file_, nullptr, 42), "42");
  // The display is cut to the caller's buffer.
  EXPECT_STREQ(RefNum_FormatMrg(file_, nullptr, 123456, buffer, 4), "M12");
}

TEST_F(PrefsTest, AffixesAreReadAndWrittenWithinFourCharacters) {
  // An empty slot leaves the caller's buffer as it was and returns it. A caller who wants an empty
  // text must put one there first.
  char buffer[32] = "unchanged";
  EXPECT_STREQ(Prefs_GetRefNumAffix(file_, 0, buffer, sizeof buffer), "unchanged");
  char longer[] = "ABCDEFG";
  Prefs_SetRefNumAffix(file_, 3, longer);
  // Each slot is a four-byte handle, so slot 3 lies 12 bytes after the first. The text is cut to
  // four characters when it is stored.
  EXPECT_EQ(ChainBytes(U32(kPrefAffixChains + 12)), Cells("ABCD"));
  // A damaged file may hold a longer chain than any writer makes; only four characters are read.
  PutU32(kPrefAffixChains, RawChain(Cells(std::string(300, 'Q'))));
  EXPECT_STREQ(Prefs_GetRefNumAffix(file_, 0, buffer, sizeof buffer), "QQQQ");
  Prefs_SetIndRefNumAuto(file_, 1);
  Prefs_SetIndRefNumPrefix(file_, 1);
  EXPECT_EQ(RefInd(file_, nullptr, 5), "QQQQ5");
  // And never more than the caller's buffer.
  char two[3];
  // Three bytes hold two characters and the NUL.
  EXPECT_STREQ(Prefs_GetRefNumAffix(file_, 0, two, sizeof two), "QQ");
}

TEST_F(PrefsTest, LabelSlotsMapToTheirFieldCodes) {
  // The index runs from 0 to 20, and 21 is already past the end and gives 0.
  EXPECT_EQ(Prefs_LabelSlotOfIndex(0), IND_DATE_2);
  EXPECT_EQ(Prefs_LabelSlotOfIndex(12), IND_DATE_14);
  EXPECT_EQ(Prefs_LabelSlotOfIndex(13), GLB_OTHER);
  EXPECT_EQ(Prefs_LabelSlotOfIndex(20), IND_LINE_0);
  EXPECT_EQ(Prefs_LabelSlotOfIndex(21), 0);
  struct Case {
    FIELDCODE code;
    int slot;
  };
  // This is not a full inverse of the mapping above. The date fact and GLB_OTHER have an index
  // there but answer -1 here, and IND_LINE_0 and IND_LINE_1 share slot 20, whose index names only
  // the first.
  for (const Case c :
       {Case{IND_LINE_0, 20}, Case{IND_LINE_1, 20}, Case{MRG_HUSBAND, 14}, Case{MRG_WIFE, 15},
        Case{GLB_MARRIAGE, 16}, Case{GLB_MARRIED, 17}, Case{GLB_ABOUT, 18}, Case{GLB_ABT, 19},
        Case{IND_DATE_5, -1}, Case{GLB_OTHER, -1}}) {
    EXPECT_EQ(Prefs_LabelSlotOfFact(c.code), c.slot) << c.code;
  }
  EXPECT_EQ(Prefs_LabelChainSlot(file_, kPrefKindLabel, 3), Record() + 12);
  // Salutations start at byte 126, so number 5 is at 126 + 5 * 4 = 146. A number past the last
  // one, or an unknown kind, gives a null pointer, which a caller must check for before reading a
  // handle.
  EXPECT_EQ(Prefs_LabelChainSlot(file_, kPrefKindSalutation, 5), Record() + 146);
  EXPECT_EQ(Prefs_LabelChainSlot(file_, kPrefKindSalutation, 6), nullptr);
  EXPECT_EQ(Prefs_LabelChainSlot(file_, 3, 0), nullptr);
}

TEST_F(PrefsTest, LabelTextsAreStoredUnlessTheyEqualTheBuiltInWording) {
  // The fifth argument is the built-in wording and the last the wanted one. They are compared to
  // decide whether anything is stored.
  Prefs_SetLabelText(file_, 14, kPrefKindLabel, "Husband", "Groom");
  const std::uint32_t chain = U32(14 * 4);
  ASSERT_NE(chain, 0u);
  const std::vector<unsigned char> stored = ChainBytes(chain);
  // The length 6 takes in the literal's own NUL. Labels are stored with it, whereas affixes are
  // stored without.
  EXPECT_EQ(std::string(stored.begin(), stored.end()), std::string("Groom", 6));  // with its NUL
  char buffer[60];
  // 1 means that the slot holds a text. 0 tells the caller to use the built-in wording.
  EXPECT_EQ(Prefs_GetLabelText(file_, 14, kPrefKindLabel, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "Groom");

  // Counted while the chain still exists. "Groom" fits in one block, so freeing it lowers the
  // count by exactly one.
  const std::uint32_t used = Block_GetUsed(file_);
  Prefs_SetLabelText(file_, 14, kPrefKindLabel, "Husband", "Husband");
  EXPECT_EQ(U32(14 * 4), 0u);
  EXPECT_EQ(Block_GetUsed(file_), used - 1);  // the chain is freed
  EXPECT_EQ(Prefs_GetLabelText(file_, 14, kPrefKindLabel, buffer, sizeof buffer), 0);

  // A text is kept within 50 bytes with its NUL.
  Prefs_SetLabelText(file_, 2, kPrefKindSalutation, "", std::string(80, 'w').c_str());
  // Of the 80 characters 49 are kept, and the NUL makes 50.
  EXPECT_EQ(ChainBytes(U32(kPrefSalutations + 8)).size(), 50u);
  EXPECT_EQ(std::string(Prefs_GetSalutation(file_, 2, buffer, sizeof buffer)),
            std::string(49, 'w'));
  // An empty slot gives the string library's salutation.
  EXPECT_EQ(std::string(Prefs_GetSalutation(file_, 1, buffer, sizeof buffer)), Text(72));
  // Salutation n falls back to string 71 + n, with or without a file.
  EXPECT_EQ(std::string(Prefs_GetSalutation(nullptr, 0, buffer, sizeof buffer)), Text(71));
}

TEST_F(PrefsTest, DamagedLabelChainsAreReadWithinTheirBound) {
  // 300 bytes without a NUL, where a label is at most 50 with it.
  PutU32(4 * 16, RawChain(std::vector<unsigned char>(300, 'z')));
  char buffer[200];
  // The filling has no NUL in it, so a copy that was not terminated would show up as '#' after the
  // text.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(Prefs_GetLabelText(file_, 16, kPrefKindLabel, buffer, sizeof buffer), 1);
  // Reading stops at 49 characters even though both the chain and the buffer could give more.
  EXPECT_EQ(std::string(buffer), std::string(49, 'z'));
  char small[8];
  Prefs_GetLabelText(file_, 16, kPrefKindLabel, small, sizeof small);
  EXPECT_STREQ(small, "zzzzzzz");
  // A handle that names no chain is damage, reported as such.
  PutU32(4 * 16, Block_GetCount(file_) + 5);
  // A handle past the block count raises an error and does not answer 0, so damage cannot pass for
  // a slot that is merely empty.
  EXPECT_EQ(Raised([&] { Prefs_GetLabelText(file_, 16, kPrefKindLabel, buffer, sizeof buffer); }),
            523);
}

// Adds a reader to the preferences fixture that turns an empty slot into "(none)", so that the
// checks can tell it from stored wording.
class PrefsFactLabelTest : public PrefsTest {
 protected:
  void SetUp() override { PrefsTest::SetUp(); }
  void TearDown() override { PrefsTest::TearDown(); }
  std::string Label(int slot) {
    char buffer[60] = {};
    return Prefs_GetLabelText(file_, slot, kPrefKindLabel, buffer, sizeof buffer) ? buffer
                                                                                  : "(none)";
  }
};

TEST_F(PrefsFactLabelTest, WordingOfBuiltInNamesGoesToTheirSlotsOrToTheFactsLabel) {
  // A name that has a slot is stored there. Otherwise the wording goes to the fact's own label if
  // it has one, and is dropped if it has none.
  Prefs_SetFactLabel(file_, MRG_HUSBAND, "Groom");
  EXPECT_EQ(Label(14), "Groom");
  Prefs_SetFactLabel(file_, MRG_HUSBAND, "Husband");  // the built-in wording again
  EXPECT_EQ(Label(14), "(none)");
  Prefs_SetFactLabel(file_, IND_DATE_8, "Ignored");  // a fact without a label and no slot
  // Index 6 stands for IND_DATE_8, the place where the wording would have landed had the dates
  // been given slots by fact.
  EXPECT_EQ(Label(6), "(none)");

  // A fact with a label takes the wording as its label.
  FactLabel_Store(file_, kLabelListInd, "Cremation", 5, 1);
  char buffer[60];
  // The answer is the number of the label, the 5 it was stored under, and the text goes into the
  // buffer.
  EXPECT_EQ(Prefs_FindFactLabel(file_, IND_DATE_5, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Cremation");
  // This renames label 5 itself, so reading the label by its number shows the new text.
  Prefs_SetFactLabel(file_, IND_DATE_5, "Ashes");
  FactLabel_Get(file_, 5, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Ashes");
  // 0xFFFF stands for no label. 0 would not do as a mark if it were tested as a plain truth value,
  // so compare with 0xFFFF.
  EXPECT_EQ(Prefs_FindFactLabel(file_, MRG_HUSBAND, buffer, sizeof buffer), 0xFFFF);

  // With LDS formats the empty slots 14-17 take the LDS wording where there is one. The string
  // library has none for these slots: they stay empty, the plain wording still counts as the
  // built-in one, and another wording is stored. A fact's label is left alone.
  Prefs_SetLdsFormats(file_, 1);
  for (int slot : {14, 15, 16, 17}) EXPECT_EQ(Label(slot), "(none)") << slot;
  Prefs_SetFactLabel(file_, GLB_MARRIAGE, "Marriage");
  EXPECT_EQ(Label(16), "(none)");
  Prefs_SetFactLabel(file_, GLB_MARRIAGE, "Wedding");
  EXPECT_EQ(Label(16), "Wedding");
  Prefs_SetFactLabel(file_, MRG_WIFE, "Wife");
  EXPECT_EQ(Label(15), "(none)");
  // The same call changed the label above. With LDS formats on it has no effect.
  Prefs_SetFactLabel(file_, IND_DATE_5, "Burning");
  FactLabel_Get(file_, 5, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Ashes");
}

TEST_F(PrefsTest, TheOpeningIndividualIsTheFirstInNameOrderWhenNoneIsChosen) {
  // With nobody to choose, the answer is 0.
  EXPECT_EQ(Prefs_GetCurrentInd(file_), 0u);  // an empty file
  Person(1, "Zachary Young");
  const std::uint32_t adams = Person(2, "Mary Adams");
  Person(1, "John Smith");
  // Adding people does not fill in the field. The first read below does, so this getter writes to
  // the record.
  EXPECT_EQ(U32(kPrefCurrentInd), 0u);
  // Adams was added second but comes first by surname.
  EXPECT_EQ(Prefs_GetCurrentInd(file_), adams);
  EXPECT_EQ(U32(kPrefCurrentInd), adams);  // the choice is kept
  // Once a choice is stored it is returned as it is, and the name order is not consulted.
  Prefs_SetCurrentInd(file_, 1);
  EXPECT_EQ(Prefs_GetCurrentInd(file_), 1u);
  EXPECT_EQ(Prefs_GetCurrentInd(nullptr), 0u);
}

TEST_F(PrefsTest, WritesAreCommittedAndUndoneWithTheFile) {
  const std::uint16_t year = Prefs_GetDoubleDateYear(file_);
  Prefs_SetCheckNameErrors(file_, 0);
  // Closes the step before it, so the original year and the cleared flag become the state that
  // undo returns to. Without it the flag's first write would belong to the same step as the later
  // ones.
  Undo_Begin(file_, 0);
  Prefs_SetDoubleDateYear(file_, 1600);
  Prefs_SetCheckNameErrors(file_, 1);
  Undo_Toggle(file_);
  EXPECT_EQ(Prefs_GetDoubleDateYear(file_), year);  // as last committed
  EXPECT_EQ(Prefs_GetCheckNameErrors(file_), 0);
  // A second toggle brings the undone writes back.
  Undo_Toggle(file_);
  EXPECT_EQ(Prefs_GetDoubleDateYear(file_), 1600);
  // Commits the restored values before the file is closed and opened again.
  Undo_Begin(file_, 0);
  Reopen();
  EXPECT_EQ(Prefs_GetDoubleDateYear(file_), 1600);
  EXPECT_EQ(Prefs_GetCheckNameErrors(file_), -1);
}

TEST_F(PrefsTest, CopyingCarriesTheChainsAndMapsTheOpeningIndividual) {
  const std::uint32_t husband = Person(1, "John Smith");
  const std::uint32_t wife = Person(2, "Mary Adams");
  // The copy below is expected to find the current marriage through the husband, as none is set in
  // the source.
  Marry(husband, wife);
  Prefs_SetCurrentInd(file_, husband);
  Prefs_SetLabelText(file_, 14, kPrefKindLabel, "Husband", "Groom");
  Prefs_SetLabelText(file_, 3, kPrefKindSalutation, "", "Dear friend");
  char affix[] = "I";
  Prefs_SetRefNumAffix(file_, 0, affix);
  Prefs_SetDoubleDateYear(file_, 1600);
  // Set to something other than 0 so that the 0 expected in the target shows it was not carried
  // over.
  PutU32(kPrefFastFillLists, 0x1234);

  FamilyFile* target = DB_CreateDefault(Path("target.gvx").c_str());
  ASSERT_NE(target, nullptr);
  const std::uint32_t t_husband = Fam_NewIndividual(target, 1);
  const std::uint32_t t_wife = Fam_NewIndividual(target, 2);
  const std::uint32_t t_mrg = Fam_NewMarriage(target);
  Fam_AttachSpouse(target, t_husband, t_mrg, 1, 1);
  Fam_AttachSpouse(target, t_wife, t_mrg, 0, 1);
  // The map must be filled before the copy and stay open during it: it translates the husband's
  // record number in the source into his number in the target.
  MapCache_Begin();
  MapCache_PutInd(husband, t_husband);
  // A chain handle has a meaning only inside its own file, so the texts have to be written to new
  // chains in the target.
  Prefs_CopyToFile(file_, target, 1);
  MapCache_End();

  EXPECT_EQ(Prefs_GetDoubleDateYear(target), 1600);
  EXPECT_EQ(Le_Get32(DB_GetPrefs(target), kPrefFastFillLists), 0u);
  EXPECT_EQ(Prefs_GetCurrentInd(target), t_husband);
  // Only the husband was put into the map, so this number comes from his marriage in the target.
  EXPECT_EQ(Prefs_GetCurrentMrg(target), t_mrg);
  char buffer[60];
  ASSERT_EQ(Prefs_GetLabelText(target, 14, kPrefKindLabel, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "Groom");
  EXPECT_STREQ(Prefs_GetSalutation(target, 3, buffer, sizeof buffer), "Dear friend");
  EXPECT_STREQ(Prefs_GetRefNumAffix(target, 0, buffer, sizeof buffer), "I");
  // The target's chains are its own: changing one leaves the source's alone.
  Prefs_SetLabelText(target, 14, kPrefKindLabel, "Husband", "Bridegroom");
  // Read from the source again after the target's label was changed.
  Prefs_GetLabelText(file_, 14, kPrefKindLabel, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Groom");
  DB_Close(target);
}

TEST_F(PrefsTest, ProgramWidePreferencesLiveInTheIniFile) {
  ini_reset();
  ASSERT_EQ(Ini_Initialize(nullptr), 1);
  // Null for the key clears the whole section, so values left by an earlier run cannot hide the
  // defaults.
  Ini_PutString("Preferences", nullptr, nullptr);  // as a first run finds it
  EXPECT_EQ(Prefs_GetFactsPageSort(), 0);
  EXPECT_EQ(Prefs_GetClickToFamilyPage(), 1);  // the facts card is off unless asked for
  Prefs_SetFactsPageSort(5);
  // A value other than zero reads back as 1.
  EXPECT_EQ(Prefs_GetFactsPageSort(), 1);
  Prefs_SetClickToFamilyPage(0);
  EXPECT_EQ(Prefs_GetClickToFamilyPage(), 0);
  // Turning the click option off stores 1 under the facts card's key. The default 9 could not be
  // mistaken for a stored 0 or 1, so it also proves that the key was written.
  EXPECT_EQ(Ini_GetInt("Preferences", "IndividualFactsCard", 9), 1);  // stored inverted
  Prefs_SetClickToFamilyPage(1);
  EXPECT_EQ(Prefs_GetClickToFamilyPage(), 1);
}

TEST_F(PrefsTest, ChainsAreSoundOnlyWhenTheirBlocksAddUpToTheirLength) {
  // A starting value that no case here expects, so the 0 below must have been written by the call.
  std::uint32_t blocks = 99;
  // Handle 0 is an empty slot: sound, with no blocks.
  EXPECT_TRUE(Prefs_ChainIsSound(file_, 0, kPrefsChainCode, &blocks));
  EXPECT_EQ(blocks, 0u);
  const std::uint32_t chain = RawChain(std::vector<unsigned char>(120, 'a'));
  EXPECT_TRUE(Prefs_ChainIsSound(file_, chain, kPrefsChainCode, &blocks));
  EXPECT_EQ(blocks, 3u);
  EXPECT_FALSE(Prefs_ChainIsSound(file_, chain, 17, &blocks));  // another type
  // Handles stay below the block count, so the count itself is the first one out of range.
  EXPECT_FALSE(Prefs_ChainIsSound(file_, Block_GetCount(file_), kPrefsChainCode, &blocks));
  // A length the blocks do not cover, and a cycle.
  unsigned char* first = Block_Get(file_, chain, 1);
  // The header now claims 80 bytes more than were stored.
  Le_Put32(first, kChainLength, 200);
  EXPECT_FALSE(Prefs_ChainIsSound(file_, chain, kPrefsChainCode, &blocks));
  // The true length is put back so that the next refusal can only come from the links.
  Le_Put32(first, kChainLength, 120);
  const std::uint32_t second = Le_Get32(first, kChainNext);
  // The last argument of Block_Get is 1 where the block is then changed and 0 where it is only
  // read.
  const std::uint32_t third = Le_Get32(Block_Get(file_, second, 0), kChainNext);
  // The third block now leads back to the first, so a walk that followed the links without a limit
  // would not end.
  Le_Put32(Block_Get(file_, third, 1), kChainNext, chain);
  EXPECT_FALSE(Prefs_ChainIsSound(file_, chain, kPrefsChainCode, &blocks));
  // Ends the chain again, so that later code walking it does not go round in circles.
  Le_Put32(Block_Get(file_, third, 1), kChainNext, 0);
}

}  // namespace
