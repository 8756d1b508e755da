// The file checker over whole family files: a sound family checks clean; each fixture damages
// one thing of it, and the checker reports the expected code, changes nothing without repair
// mode, and in repair mode leaves a file that checks clean and still holds every individual.
#include "app/records/record_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/records/birth_index.h"
#include "app/records/fact_values.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/transaction.h"
#include "bench/family_gen.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

// Damages family files on purpose and measures what the checker says and does about it. Table
// entries pair a raw edit with the code it should raise; Apply rebuilds the family, makes the
// edit, commits and returns the stored bytes, and the table tests then run the checker without and
// with repair and compare findings and bytes. Further tests build their damage in place or fill a
// file with the generator. They share the fixture's file_ and the ids of its family, which Apply
// replaces in the middle of a test.
struct Damage;

// The using-declarations republish inherited members because the damage lambdas stand outside the
// class and reach the file and the ids through a RecordCheckTest pointer.
class RecordCheckTest : public CheckerTest {
 public:
  // Declared with Damage still incomplete and defined after it, since Damage in turn holds a
  // function taking this class.
  std::vector<unsigned char> Apply(const Damage& damage);
  using CheckerTest::child1_;
  using CheckerTest::child2_;
  using CheckerTest::father_;
  using CheckerTest::file_;
  using CheckerTest::marriage_;
  using CheckerTest::mother_;

 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    MakeFamily();
  }

 public:
  // Passes 1, as the dialog test does for an address it writes through, where it passes 0 for a
  // plain read. The damages write straight into the record, past the setters that would keep links
  // consistent.
  unsigned char* Record(std::uint32_t n) { return Ind_RecordAddress(file_, n, 1); }
  // Marriages and chains are addressed by block number, so this serves for both; individuals go
  // through Record.
  unsigned char* BlockOf(std::uint32_t n) { return Block_Get(file_, n, 1); }
};

TEST_F(RecordCheckTest, TheFamilyChecksClean) {
  const CheckOutcome plain = Run(false);
  EXPECT_EQ(plain.result, 1);
  EXPECT_TRUE(plain.findings.empty()) << plain.Text();
  // Repair mode has to stay silent on a sound file too; otherwise its findings in the damage tests
  // would prove nothing.
  const CheckOutcome repaired = Run(true);
  EXPECT_EQ(repaired.result, 1);
  EXPECT_TRUE(repaired.findings.empty()) << repaired.Text();
}

// The punctuation of the Windows character set lies above 255 in UTF-16; it is what the program
// stores for it, and no finding.
TEST_F(RecordCheckTest, PlacesWithTheWindowsCharactersCheckClean) {
  // Each of these has a single-byte code in Windows-1252, for example U+2019 at 0x92 and U+20AC at
  // 0x80, though its UTF-16 value is far above 255.
  Ind_SetFactLine(file_, child1_, IND_LINE_0, u"O\u2019Hara \u2013 \u20AC5 \u201Cx\u201D \u2022");
  const CheckOutcome plain = Run(false);
  EXPECT_TRUE(plain.findings.empty()) << plain.Text();
}

// One way to break the family. The code need not be the sole finding, since a single edit can
// upset both ends of a link.
struct Damage {
  const char* what;
  unsigned code;  // expected among the findings
  // Edits without committing; Apply commits afterwards.
  std::function<void(RecordCheckTest*)> apply;
};

// A fresh family with the damage, committed; the file as stored then.
std::vector<unsigned char> RecordCheckTest::Apply(const Damage& damage) {
  // Called by hand in mid-test, and gtest calls TearDown once more at the end, so it must be
  // followed by SetUp. Pointers into the former file must not be used past this point.
  TearDown();
  SetUp();
  damage.apply(this);
  // Committed before the snapshot, so the returned bytes include the damage and the file counts as
  // unchanged when the checker starts.
  DB_Commit(file_);
  return Snapshot();
}

// Each damage, applied to the committed family; the file is committed again.
const Damage kDamages[] = {
    {"a sub-record word naming a marriage block", 11003,
     [](RecordCheckTest* t) { Le_Put32(t->Record(t->father_), kIndGroupA.offset, t->marriage_); }},
    {"a birth place chain shorter than its length word", 10516,
     [](RecordCheckTest* t) {
       // Raises the length word to 200 and leaves the blocks alone, so the chain ends before the
       // length it claims.
       const std::uint32_t chain = Le_Get32(t->Record(t->mother_), kIndBirthPlace.offset);
       Le_Put32(t->BlockOf(chain), kChainLength, 200);
     }},
    {"a death place chain cut by a free block", 10522,
     [](RecordCheckTest* t) {
       // Allocating a block and freeing it at once yields a number that lies within the file and
       // is known to be free. Other damages below use the same trick.
       const std::uint32_t spare = Block_Alloc(t->file_, 1, 0, 0);
       Block_Free(t->file_, spare);
       Le_Put32(t->Record(t->father_), kIndDeathPlace.offset, spare);
     }},
    {"a child the family lists who does not list it", 20105,
     [](RecordCheckTest* t) {
       // The new individual goes into the third 4-byte child slot, while its own record is left
       // without a parent family.
       const std::uint32_t stranger = Fam_NewIndividual(t->file_, kSexFemale);
       Le_Put32(t->BlockOf(t->marriage_), kMrgChildren + 8, stranger);
     }},
    {"a parent family that does not list its child", 10075,
     [](RecordCheckTest* t) { Le_Put32(t->BlockOf(t->marriage_), kMrgChildren + 4, 0); }},
    {"a marriage that does not name its spouse", 10105,
     [](RecordCheckTest* t) { Le_Put32(t->BlockOf(t->marriage_), kMrgWife, 0); }},
    {"a spouse who does not list the marriage", 20065,
     [](RecordCheckTest* t) { Le_Put32(t->Record(t->father_), kIndMarriages.offset, 0); }},
    {"a gap before a marriage", 10100,
     [](RecordCheckTest* t) {
       // The new marriage names the father as husband, so both ends of that link agree and the
       // fault is the empty second slot: entries are 4 bytes, and + 8 is the third.
       const std::uint32_t second = Fam_NewMarriage(t->file_);
       Le_Put32(t->BlockOf(second), kMrgHusband, t->father_);
       Le_Put32(t->Record(t->father_), kIndMarriages.offset + 8, second);
     }},
    {"a citation naming a master source past AUX.DB, the last of the list", 14018,
     [](RecordCheckTest* t) {
       const std::vector<unsigned char> list = CheckerTest::CitationList({0, 0x7FFFFFF});
       // The new list replaces the old from offset 0 and sets the total length to its own size.
       // Chain_Write takes the head by address from a local copy that is not stored back, so the
       // father must already have this chain.
       std::uint32_t chain = Ind_GroupWord(t->file_, t->father_, IND_GROUP_D, kGroupDBirthSource);
       Chain_Write(t->file_, &chain, list.data(), 0, std::uint32_t(list.size()),
                   std::uint32_t(list.size()), IND_SOURCE_0, t->father_);
     }},
    {"a fact value's line chain in a free block", 12002,
     [](RecordCheckTest* t) {
       const std::uint32_t spare = Block_Alloc(t->file_, 1, 0, 0);
       Block_Free(t->file_, spare);
       const std::uint32_t record = FieldRef_RecordOfInd(t->file_, t->father_);
       const FieldRef ref = FieldRef_Find(t->file_, record, 2048);
       // Patches one word of the first entry: read the entry, change its line chain, write it back
       // at offset 0. Passing the present chain length as the total keeps any entries behind it.
       unsigned char value[kFactRefSize];
       Chain_Read(t->file_, ref.list, value, 0, kFactRefSize);
       Le_Put32(value, kFactRefLineAt, spare);
       std::uint32_t list = ref.list;
       Chain_Write(t->file_, &list, value, 0, kFactRefSize, Chain_GetLength(t->file_, list),
                   AUX_ALTCHAIN, t->father_);
     }},
    {"fact values out of date order", 19001,
     [](RecordCheckTest* t) {
       // Written directly at position 1 and not inserted by date, which is how 1990 comes to stand
       // in the wrong place.
       FactValue late;
       late.date_low = date_low(DateSet(1990, 0, 0, kDateExact));
       const std::uint32_t record = FieldRef_RecordOfInd(t->file_, t->father_);
       FieldRef ref = FieldRef_Find(t->file_, record, 2048);
       FactRef_Write(t->file_, t->father_, &ref, 1, late, kAnySubcode);
     }},
    {"a place without its terminator", 10038,
     [](RecordCheckTest* t) {
       // The stored length counts the UTF-16 terminator, so the last two bytes are the ones to
       // overwrite. "York" would take 10 bytes, and the letter x would go to offset 8.
       const std::uint32_t chain = Le_Get32(t->Record(t->child2_), kIndBirthPlace.offset);
       const std::uint32_t length = Chain_GetLength(t->file_, chain);
       std::uint32_t first = chain;
       const unsigned char letters[2] = {'x', 0};
       Chain_Write(t->file_, &first, letters, length - 2, 2, length, IND_LINE_0, t->child2_);
     }},
    {"an illegal character in a place", 10038,
     [](RecordCheckTest* t) {
       // Characters are two bytes wide, so + 2 is the second one; 7 is a control character.
       const std::uint32_t chain = Le_Get32(t->Record(t->child1_), kIndBirthPlace.offset);
       Le_Put16(t->BlockOf(chain), kChainData + 2, 7);
     }},
    {"a line break in a place, as older imports stored a continued place", 10038,
     [](RecordCheckTest* t) {
       // Puts a carriage return and a line feed, 13 and 10, over the second and third characters.
       const std::uint32_t chain = Le_Get32(t->Record(t->child1_), kIndBirthPlace.offset);
       Le_Put16(t->BlockOf(chain), kChainData + 2, 13);
       Le_Put16(t->BlockOf(chain), kChainData + 4, 10);
     }},
    {"a name whose part ends before it starts", 10001,
     [](RecordCheckTest* t) { Le_Put16(t->Record(t->child1_), kIndName.offset, 7 | 5 << 6); }},
    {"a count of individuals in use that is off", 19000,
     [](RecordCheckTest* t) {
       // Goes straight to the count in the header, 3 above its former value, with no record
       // touched.
       Le_Put32(DB_Image(t->file_), kGdIndInUse.offset, Ind_InUseCount(t->file_) + 3);
     }},
};

// Damage the checker reports but has no repair for.
const Damage kReportedOnly[] = {
    {"a sex of 3", 10061,
     [](RecordCheckTest* t) {
       // 3 << 5 is 0x60, so OR sets both sex bits whatever they were and keeps the other flags.
       unsigned char* record = t->Record(t->child1_);
       Le_Put16(record, kIndFlags.offset, Le_Get16(record, kIndFlags.offset) | 3u << 5);
     }},
};

// The code expected for "fact values out of date order": FACTREF 1 of the user fact.
constexpr unsigned kOutOfOrder = 11000 + 8000 + 2;

TEST_F(RecordCheckTest, EachDamageIsFoundLeftAloneAndMended) {
  // Taken from the family SetUp made; Apply builds the same family again for each entry, so the
  // number holds for all rounds.
  const std::uint32_t live = LiveCount();
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    const std::vector<unsigned char> before = Apply(damage);
    const CheckOutcome plain = Run(false);
    // The 19001 entry is looked up as kOutOfOrder, 11000 + 8000 + 2 = 19002; the others use their
    // own code.
    const unsigned expected = damage.code == 19001 ? kOutOfOrder : damage.code;
    EXPECT_TRUE(plain.Has(expected)) << plain.Text();
    EXPECT_EQ(plain.result, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole files. The next check
    // adds that no uncommitted change is left pending either.
    EXPECT_TRUE(Snapshot() == before) << "a run without repair changed the file";
    EXPECT_FALSE(DB_IsChanged(file_));

    const CheckOutcome repair = Run(true);
    // The result tells whether the file ended up sound, not whether something was found: the plain
    // run gives 0, and this one gives 1 while still reporting the code.
    EXPECT_EQ(repair.result, 1);
    EXPECT_TRUE(repair.Has(expected)) << repair.Text();
    const CheckOutcome after = Run(false);
    EXPECT_TRUE(after.findings.empty()) << after.Text();
    // Not an equality, because the damage with the stranger adds an individual of its own. A
    // repair may cut links but must not lose people.
    EXPECT_GE(LiveCount(), live);
  }
}

// Uses the plain CheckerTest fixture, so the small hand-made family is not set up first.
TEST_F(CheckerTest, AGeneratedFamilyTreeChecksClean) {
  FamilyGenOptions options;
  options.individuals = 2000;
  options.seed = 16;
  options.commit_every = 500;
  FillFamilyFile(file_, options);
  DB_Commit(file_);
  const CheckOutcome plain = Run(false);
  EXPECT_EQ(plain.result, 1);
  EXPECT_TRUE(plain.findings.empty()) << plain.Text();
  const std::vector<unsigned char> before = Snapshot();
  const CheckOutcome repair = Run(true);
  EXPECT_TRUE(repair.findings.empty()) << repair.Text();
  // With nothing to mend, repair mode must leave the stored bytes exactly as they were.
  EXPECT_TRUE(Snapshot() == before);
}

// Both of the generator's roads (indexes built at the end, and kept up to date as each
// individual is made) give a file whose name and birth-date indexes hold every individual's
// entries, each index in its own order, and which the checker finds clean.
TEST_F(CheckerTest, AGeneratedFileIndexesEveryIndividualInOrderOnBothRoads) {
  NameIndex_InitModule();  // the indexes are made with the file and kept
  for (const bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "built at the end" : "kept up to date");
    // Closes the file of SetUp or of the previous round before file_ is replaced; the last one is
    // left for the fixture.
    if (file_ != nullptr) DB_Close(file_);
    file_ = Create(bulk ? "bulk.gvx" : "kept.gvx");
    DefineLabels(file_);
    FamilyGenOptions options;
    options.individuals = 600;
    options.seed = 23;
    options.commit_every = 250;
    options.bulk_index = bulk;
    FillFamilyFile(file_, options);
    DB_Commit(file_);
    std::uint32_t entries = 0;
    for (std::uint32_t id = 1; id < Ind_Limit(file_); ++id) {
      if (!Ind_IsLive(file_, id)) continue;
      for (int kind : {kEntryPrimary, kEntryAlias}) {
        // An individual has a primary entry, and a second one when the alias is not empty: 600
        // people of whom 50 have an alias would make 650 entries.
        if (kind == kEntryAlias && Index_AliasIsEmpty(file_, id)) continue;
        ++entries;
        // A position below the count means the entry was found.
        EXPECT_LT(NameIndex_FindPosition(file_, id, kind, kIndexViewAll),
                  NameIndex_GetCount(file_, kIndexViewAll))
            << id;
        EXPECT_LT(BirthIndex_FindPosition(file_, id, kind, kIndexViewAll),
                  BirthIndex_GetCount(file_, kIndexViewAll))
            << id;
      }
    }
    ASSERT_GE(entries, options.individuals);
    // Finding each expected entry does not rule out extra ones; equal counts do.
    EXPECT_EQ(NameIndex_GetCount(file_, kIndexViewAll), entries);
    EXPECT_EQ(BirthIndex_GetCount(file_, kIndexViewAll), entries);
    // Each entry sorts after the one before it.
    using Compare = int (*)(FamilyFile*, const unsigned char*, const unsigned char*);
    using At = std::uint32_t (*)(FamilyFile*, std::uint32_t, int, int*);
    // Both indexes offer the same pair of calls, so one loop walks them through function pointers.
    for (const auto& [at, compare] :
         {std::pair<At, Compare>{NameIndex_GetAt, NameIndex_CompareEntries},
          std::pair<At, Compare>{BirthIndex_GetAt, BirthIndex_CompareEntries}}) {
      IndexKey previous, current;
      for (std::uint32_t position = 0; position < entries; ++position) {
        int kind = 0;
        const std::uint32_t id = at(file_, position, kIndexViewAll, &kind);
        IndexKey_Build(file_, id, kind, &current);
        if (position > 0) {
          // Neighbours that compare equal are accepted; a descent fails.
          EXPECT_LE(compare(file_, previous.entry, current.entry), 0) << position;
        }
        previous = current;
      }
    }
    EXPECT_TRUE(Index_CheckAll(file_, 0));
    const CheckOutcome outcome = Run(false);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.findings.empty()) << outcome.Text();
  }
}

TEST_F(RecordCheckTest, ADeletedIndividualIsMarkedInTheJournalAndNothingElse) {
  const CheckOutcome outcome = Run(true);
  EXPECT_TRUE(outcome.findings.empty()) << outcome.Text();
  bool seen = false;
  for (const CheckJournalLine& line : outcome.journal) {
    if (line.letter != 'I' || line.number != long(deleted_)) continue;
    seen = true;
    EXPECT_EQ(line.codes, std::vector<long>{kCheckMarkDeleted});
    EXPECT_TRUE(line.complete);
  }
  // Without this the test would pass on a journal that has no line for the deleted individual.
  EXPECT_TRUE(seen);
}

TEST_F(RecordCheckTest, AMarriageListedTwiceIsCounted) {
  // The second slot repeats the marriage of the first, which must give one finding with a count of
  // 2, not one per slot.
  Le_Put32(Record(father_), kIndMarriages.offset + 4, marriage_);
  DB_Commit(file_);
  const CheckOutcome outcome = Run(false);
  ASSERT_EQ(outcome.findings.size(), 1u) << outcome.Text();
  EXPECT_EQ(outcome.findings[0].code, 10190u);
  EXPECT_EQ(outcome.findings[0].text, "Ind " + std::to_string(father_) +
                                          " has 2 references to spousal MRG " +
                                          std::to_string(marriage_));
}

TEST_F(RecordCheckTest, AGapAmongTheMarriagesAfterTheFourthClosesUpInRepairModeOnly) {
  std::vector<std::uint32_t> marriages = {marriage_};
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, father_, m, 1, 0);
    marriages.push_back(m);
  }
  ASSERT_EQ(Ind_CountMarriages(file_, father_), 6u);
  // The fifth marriage's entry is lost from the overflow list; its marriage still names him.
  const std::uint32_t fifth = Ind_GetLink(file_, father_, IND_MARRIAGES, 5);
  const std::uint32_t sixth = Ind_GetLink(file_, father_, IND_MARRIAGES, 6);
  std::uint32_t overflow = Le_Get32(Record(father_), kIndGroupG.offset);
  const unsigned char zero[4] = {};
  // Four marriages fit in the record, so the fifth and sixth fill an overflow chain of 2 * 4 = 8
  // bytes. Zeroing its first 4 bytes drops the fifth and keeps the sixth.
  Chain_Write(file_, &overflow, zero, 0, 4, 8, IND_GROUP_G, father_);
  DB_Commit(file_);
  const std::vector<unsigned char> before = Snapshot();
  EXPECT_TRUE(Run(false).Has(20065));
  EXPECT_TRUE(Snapshot() == before);
  Run(true);
  EXPECT_EQ(Ind_CountMarriages(file_, father_), 5u);
  EXPECT_EQ(Ind_GetLink(file_, father_, IND_MARRIAGES, 5), sixth);
  // The repair settles the disagreement from the father's side: the marriage he no longer lists
  // loses its husband, and the link is not restored.
  EXPECT_EQ(Mrg_GetLink(file_, fifth, MRG_HUSBAND, 0), 0u);
  EXPECT_TRUE(Run(false).findings.empty());
}

TEST_F(RecordCheckTest, TwoNaturalFathers) {
  const std::uint32_t other = Fam_NewMarriage(file_);
  const std::uint32_t husband = Fam_NewIndividual(file_, kSexMale);
  const std::uint32_t wife = Fam_NewIndividual(file_, kSexFemale);
  Fam_AttachSpouse(file_, husband, other, 1, 0);
  Fam_AttachSpouse(file_, wife, other, 0, 0);
  // child1_ is already a child of the first family; a natural link to this couple as well doubles
  // both parents, hence the two codes.
  Mrg_InsertChild(file_, other, kParentLinkNatural, child1_, 0, 0);
  DB_Commit(file_);
  const CheckOutcome outcome = Run(false);
  EXPECT_TRUE(outcome.Has(10078)) << outcome.Text();
  EXPECT_TRUE(outcome.Has(10079)) << outcome.Text();
}

TEST_F(RecordCheckTest, AttachmentsInTheWrongPlaceOrOfAnotherOwner) {
  // The father's note also stands in his scrapbook, and the mother's note list names it.
  Ind_SetAttach(file_, father_, IND_ATTCHS, kAttachFirstScrapbook, note_);
  Ind_SetAttach(file_, mother_, IND_ATTCHS, kAttachNote, note_);
  // A second attachment showing the note's object on another FILEID's ring.
  const std::uint32_t twin = Attch_Duplicate(file_, note_, father_);
  // The duplicate now names child1_ as owner, but child1_ does not list it; that is the attachment
  // the repair run deletes.
  Attch_SetIndOwner(file_, twin, ATTCH_IND_OWNER, child1_);
  // Adding 1 << 16 changes the upper half of the object value and leaves its low 16 bits as they
  // were.
  Attch_SetObj(file_, twin, ATTCH_OBJ, Attch_GetObj(file_, note_, ATTCH_OBJ) + (1u << 16));
  DB_Commit(file_);
  const CheckOutcome plain = Run(false);
  for (unsigned code : {10096u, 10095u, 31005u, 30069u}) {
    EXPECT_TRUE(plain.Has(code)) << code << "\n" << plain.Text();
  }
  // Repair mode deletes the attachment its owner does not list.
  Run(true);
  EXPECT_FALSE(Attch_IsAttch(file_, twin));
}

TEST_F(RecordCheckTest, ThePropertySetPassLogsThroughTheChecker) {
  // A set whose chain starts in a free block.
  const std::uint32_t spare = Block_Alloc(file_, 8, 0, 0);
  Block_Free(file_, spare);
  // Table entries are 4-byte words, so this overwrites the one at index 5.
  Le_Put32(DB_GetStyleSetTable(file_), 4 * 5, spare);
  DB_Commit(file_);
  const CheckOutcome outcome = Run(false);
  EXPECT_TRUE(outcome.Has(50002)) << outcome.Text();
  EXPECT_TRUE(outcome.Has(50102)) << outcome.Text();
}

TEST_F(RecordCheckTest, DamageWithoutRepairIsReportedInEveryRun) {
  for (const Damage& damage : kReportedOnly) {
    SCOPED_TRACE(damage.what);
    const std::vector<unsigned char> before = Apply(damage);
    EXPECT_TRUE(Run(false).Has(damage.code));
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_TRUE(Run(true).Has(damage.code));
    // The same code, and nothing else, remains after the repair run: it neither mended the damage
    // nor caused more.
    EXPECT_EQ(Run(false).Codes(), std::vector<unsigned>{damage.code});
  }
}

}  // namespace
