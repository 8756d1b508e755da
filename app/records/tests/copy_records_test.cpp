// Copying records into another family file: a selection of individuals renumbered in the target
// with their names, dates, places, facts, attachments (shared objects copied once) and family
// links; whole-file appends that keep every number; the older formats' forms of an individual;
// and the repair open's rebuild.
#include "app/records/copy_records.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/records/fact_labels.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/ind_copy.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/repair_open.h"
#include "app/store/tests/support/object_fixture.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "wrapper/files.h"

namespace {

using Ids = std::vector<std::uint32_t>;

const std::uint32_t kBirth1900 = date_low(DateSet(1900, 5, 17, kDateExact));
const std::uint32_t kDeath1970 = date_low(DateSet(1970, 1, 2, kDateAbout));
const std::uint32_t kFact1920 = date_low(DateSet(1920, 0, 0, kDateExact));

class CopyRecordsTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    StartDataLayer();
    file_ = Create("source.gvx");
  }
  void TearDown() override { ObjectFileTest::TearDown(); }

  std::uint32_t Person(const char* name, int sex = 0) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    Ind_SetName(file_, id, IND_NAME, StoredNameOf(name).data());
    return id;
  }
  static std::string Name(FamilyFile* f, std::uint32_t id) {
    unsigned char name[kStoredNameSize] = {};
    Ind_GetName(f, id, IND_NAME, name);
    std::string text;
    for (std::uint32_t at = 8; at + 1 < kStoredNameSize && Le_Get16(name, at) != 0; at += 2) {
      text += static_cast<char>(Le_Get16(name, at));
    }
    return text;
  }
  std::uint32_t Family(std::uint32_t husband, std::uint32_t wife, Ids children) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    if (husband) Fam_AttachSpouse(file_, husband, m, 1, 0);
    if (wife) Fam_AttachSpouse(file_, wife, m, 0, 0);
    for (std::uint32_t c : children) Ind_AddToParents(file_, c, m, kParentLinkNatural, 0, 0);
    return m;
  }
  static Ids Marriages(FamilyFile* f, std::uint32_t id) {
    Ids out;
    for (std::uint32_t i = 1; i <= Ind_CountMarriages(f, id); ++i) {
      out.push_back(Ind_GetLink(f, id, IND_MARRIAGES, i));
    }
    return out;
  }
  static Ids Parents(FamilyFile* f, std::uint32_t id) {
    Ids out;
    for (std::uint32_t i = 1; i <= Ind_CountParents(f, id); ++i) {
      out.push_back(Ind_GetLink(f, id, IND_PARENTS_MARRIAGES, i));
    }
    return out;
  }
  static Ids Spouses(FamilyFile* f, std::uint32_t m) {
    Ids out = {Mrg_GetLink(f, m, MRG_HUSBAND, 0), Mrg_GetLink(f, m, MRG_WIFE, 0)};
    for (std::uint32_t i = 1; i <= Mrg_CountChildren(f, m); ++i) {
      out.push_back(Mrg_GetLink(f, m, MRG_CHILDREN, i));
    }
    return out;
  }
  static std::u16string Line(FamilyFile* f, std::uint32_t chain, unsigned code) {
    char16_t text[300];
    return chain == 0 ? u"" : Line_Get(f, chain, static_cast<std::uint16_t>(code), text, 300);
  }
  // An attachment of the individual (at the position of its list) showing a note.
  std::uint32_t Attach(std::uint32_t id, std::uint32_t position, const std::string& text) {
    const std::uint32_t a = NoteAttachment(file_, id, text);
    Ind_SetAttach(file_, id, IND_ATTCHS, position, a);
    return a;
  }
  static std::string NoteOf(FamilyFile* f, std::uint32_t a) {
    return Note(f, Attch_GetObj(f, a, ATTCH_OBJ));
  }
  void Select(Ids ids) {
    for (std::uint32_t n = 1; n < Ind_Limit(file_); ++n) Ind_SetFlag(file_, n, IND_TEMP_1, 0);
    for (std::uint32_t id : ids) Ind_SetFlag(file_, id, IND_TEMP_1, 1);
  }
  void ReopenTarget() {
    DB_Commit(other_);
    const std::string path = DB_GetPath(other_);
    DB_Close(other_);
    other_ = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(other_, nullptr);
  }
};

// John and Mary with their children Ann and Carl; Ann married to Dave; Eve alone in a marriage
// of her own; John again with Zoe, and their daughter Fay. Ann, John, Mary, Eve and Fay are
// selected: they become 1-5 of the new file, in the order of their old numbers.
TEST_F(CopyRecordsTest, ASelectionKeepsNamesDatesFactsAttachmentsAndLinksUnderNewNumbers) {
  const std::uint32_t filler = Person("Not copied");
  const std::uint32_t john = Person("John Smith", 1);
  const std::uint32_t mary = Person("Mary Jones", 2);
  const std::uint32_t ann = Person("Ann Smith", 2);
  const std::uint32_t carl = Person("Carl Smith", 1);
  const std::uint32_t eve = Person("Eve Lone", 2);
  const std::uint32_t dave = Person("Dave Brown", 1);
  const std::uint32_t zoe = Person("Zoe Grey", 2);
  const std::uint32_t fay = Person("Fay Smith", 2);
  const std::uint32_t m1 = Family(john, mary, {ann, carl});
  Family(dave, ann, {});
  const std::uint32_t m3 = Family(0, eve, {});
  Mrg_SetFactDate(file_, m3, MRG_DATE_0, kFact1920, 0);
  const std::uint32_t m4 = Family(john, zoe, {fay});
  Ind_SetNumber(file_, john, IND_PREF_MRG, 2);
  // John's values: dates, places, address, measures, a built-in fact, a user-defined fact.
  Ind_SetFactDate(file_, john, IND_DATE_0, kBirth1900, 0);
  Ind_SetFactDate(file_, john, IND_DATE_0 + 1, kDeath1970, 0);
  Ind_SetFactLine(file_, john, IND_LINE_0, u"Leeds, Yorkshire");
  Ind_SetFactLine(file_, john, IND_STREET_1, u"1 Mill Lane");
  Ind_SetFactLine(file_, john, IND_EMAIL, u"john@example.org");
  Ind_SetHeightWeight(file_, john, IND_HEIGHT, 180.0f);
  Ind_SetRefNum(file_, john, IND_REF_NUM, u"R-17");
  Ind_SetFactDate(file_, john, IND_DATE_0 + 5, kFact1920, 0);
  Ind_SetFactLine(file_, john, IND_LINE_0 + 5, u"Rome");
  const FACTNUM job = FactLabel_FindOrDefine(file_, 0, "Occupation", 1);
  const FactMap& numbers = FactMap_Of(file_);
  Ind_SetFactDateEx(file_, john, FactMap_FieldForFactNum(numbers, job, 0), kFact1920, 0, 0);
  Ind_SetFactLineEx(file_, john, FactMap_FieldForFactNum(numbers, job, 1), u"Miller", 0);
  // John's note; a picture shared by John's and Mary's scrapbooks (one object, one ring).
  Attach(john, kAttachNote, "John's note");
  const std::uint32_t picture = Attach(john, kAttachFirstScrapbook, "wedding picture");
  Ind_SetAttach(file_, john, IND_ATTCHS, kAttachFirstPreferred, picture);
  const std::uint32_t shared = Attch_Duplicate(file_, picture, mary);
  Attch_SetIndOwner(file_, shared, ATTCH_IND_OWNER, mary);
  Ind_SetAttach(file_, mary, IND_ATTCHS, kAttachFirstScrapbook, shared);
  DB_Commit(file_);
  (void)filler;
  (void)m1;
  (void)m4;

  Select({john, mary, ann, eve, fay});
  other_ = Create("selection.gvx");
  DB_CopyRecordsDefault(file_, other_, IND_TEMP_1, 4202, 1, 0, 0, 0);
  EXPECT_FALSE(Ind_HasMarkIndex(file_));  // freed as asked
  EXPECT_EQ(DB_MapIndividual(file_, carl, other_, 0), 0u);
  EXPECT_EQ(DB_MapIndividual(file_, Ind_Limit(file_), other_, 0), 0u);
  ReopenTarget();
  FamilyFile* t = other_;
  const std::uint32_t j2 = 1, m2 = 2, a2 = 3, e2 = 4, f2 = 5;
  EXPECT_EQ(Ind_InUseCount(t), 5u);
  EXPECT_EQ(
      (std::vector<std::string>{Name(t, 1), Name(t, 2), Name(t, 3), Name(t, 4), Name(t, 5)}),
      (std::vector<std::string>{"John Smith", "Mary Jones", "Ann Smith", "Eve Lone", "Fay Smith"}));
  // Dates, places, address, measures and facts.
  EXPECT_EQ(date_low(Ind_GetFactDate(t, j2, IND_DATE_0)), kBirth1900);
  EXPECT_EQ(date_low(Ind_GetFactDate(t, j2, IND_DATE_0 + 1)), kDeath1970);
  EXPECT_EQ(Line(t, Ind_GetFactLine(t, j2, IND_LINE_0), IND_LINE_0), u"Leeds, Yorkshire");
  const std::uint32_t address = Le_Get32(Ind_RecordAddress(t, j2, 0), kIndAddress.offset);
  EXPECT_EQ(Line(t, address, IND_STREET_1), u"1 Mill Lane");
  EXPECT_EQ(Line(t, address, IND_EMAIL), u"john@example.org");
  EXPECT_FLOAT_EQ(Ind_GetHeightWeight(t, j2, IND_HEIGHT), 180.0f);
  EXPECT_EQ(std::u16string(Ind_GetRefNum(t, j2, IND_REF_NUM)), u"R-17");
  EXPECT_EQ(date_low(Ind_GetFactDate(t, j2, IND_DATE_0 + 5)), kFact1920);
  EXPECT_EQ(Line(t, Ind_GetFactLine(t, j2, IND_LINE_0 + 5), IND_LINE_0 + 5), u"Rome");
  const FACTNUM job2 = FactLabel_Find(t, 0, "Occupation");
  ASSERT_NE(job2, 0xFFFF);
  const FactMap& numbers2 = FactMap_Of(t);
  EXPECT_EQ(date_low(Ind_GetFactDateEx(t, j2, FactMap_FieldForFactNum(numbers2, job2, 0), 0)),
            kFact1920);
  const FIELDCODE job_line = FactMap_FieldForFactNum(numbers2, job2, 1);
  EXPECT_EQ(Line(t, Ind_GetFactLineEx(t, j2, job_line, 0), job_line), u"Miller");
  // Every block the copy made in the target belongs to the target's own records.
  EXPECT_EQ(Ind_GetFlag(t, j2, IND_INDGROUP_COMMON), 0);
  // Attachments: the note with its own copy of the note, the shared picture copied once.
  const std::uint32_t note2 = Ind_GetAttach(t, j2, IND_ATTCHS, kAttachNote);
  EXPECT_EQ(NoteOf(t, note2), "John's note");
  EXPECT_EQ(Attch_GetIndOwner(t, note2, ATTCH_IND_OWNER), j2);
  const std::uint32_t pic_john = Ind_GetAttach(t, j2, IND_ATTCHS, kAttachFirstScrapbook);
  const std::uint32_t pic_mary = Ind_GetAttach(t, m2, IND_ATTCHS, kAttachFirstScrapbook);
  EXPECT_EQ(Ind_GetAttach(t, j2, IND_ATTCHS, kAttachFirstPreferred), pic_john);
  EXPECT_EQ(Attch_GetObj(t, pic_john, ATTCH_OBJ), Attch_GetObj(t, pic_mary, ATTCH_OBJ));
  EXPECT_EQ(Ring(t, pic_john), (Ids{pic_john, pic_mary}));
  EXPECT_EQ(NoteOf(t, pic_mary), "wedding picture");
  EXPECT_EQ(Attch_GetIndOwner(t, pic_mary, ATTCH_IND_OWNER), m2);
  // Links: the couple's family without Carl; Ann's marriage to Dave stays behind; Eve's own
  // marriage goes with her; John and Zoe's family goes with John and Fay, without Zoe.
  const Ids john_marriages = Marriages(t, j2);
  ASSERT_EQ(john_marriages.size(), 2u);
  const std::uint32_t fam = john_marriages[0], second = john_marriages[1];
  EXPECT_EQ(Spouses(t, fam), (Ids{j2, m2, a2}));
  EXPECT_EQ(Marriages(t, m2), (Ids{fam}));
  EXPECT_EQ(Parents(t, a2), (Ids{fam}));
  EXPECT_EQ(Marriages(t, a2), Ids{});
  EXPECT_EQ(Spouses(t, second), (Ids{j2, 0, f2}));
  EXPECT_EQ(Parents(t, f2), (Ids{second}));
  EXPECT_EQ(Ind_GetNumber(t, j2, IND_PREF_MRG), 2u);
  ASSERT_EQ(Marriages(t, e2).size(), 1u);
  EXPECT_EQ(Spouses(t, Marriages(t, e2)[0]), (Ids{0, e2}));
  EXPECT_EQ(date_low(Mrg_GetFactDate(t, Marriages(t, e2)[0], MRG_DATE_0)), kFact1920);
  // The source is as it was.
  EXPECT_EQ(Marriages(file_, ann).size(), 1u);
  EXPECT_EQ(NoteOf(file_, shared), "wedding picture");
}

TEST_F(CopyRecordsTest, AnAppendKeepsEveryNumberDeletedOnesIncluded) {
  const std::uint32_t a = Person("First");
  const std::uint32_t b = Person("Second");
  const std::uint32_t c = Person("Third");
  const std::uint32_t m = Family(a, c, {});
  Ind_Delete(file_, b);
  DB_Commit(file_);
  other_ = Create("append.gvx");
  DB_Append(file_, other_, 4202, 36);
  EXPECT_EQ(Name(other_, a), "First");
  EXPECT_EQ(Name(other_, c), "Third");
  EXPECT_FALSE(Ind_IsLive(other_, b));
  EXPECT_EQ(Ind_InUseCount(other_), Ind_InUseCount(file_));
  ASSERT_EQ(Marriages(other_, a).size(), 1u);
  EXPECT_EQ(Spouses(other_, Marriages(other_, a)[0]), (Ids{a, c}));
  (void)m;
  ReopenTarget();
  EXPECT_EQ(Name(other_, c), "Third");
  // The deleted record's number is handed out again once the deletion is committed.
  EXPECT_EQ(Ind_Create(other_), b);
  // The export to version 29: appended into a file made for it and closed in its format.
  const std::string old_path = Path("v29.gvx");
  FamilyFile* old = DB_Create(old_path.c_str(), 1, 29, 0);
  DB_Append(file_, old, 4202, 29);
  DB_CloseAsOldVersion(old, 29);
  int found = 0;
  old = DB_Open(old_path.c_str(), &found, 0);
  EXPECT_EQ(found, 29);
  EXPECT_EQ(Name(old, c), "Third");
  EXPECT_EQ(Spouses(old, Marriages(old, a)[0]), (Ids{a, c}));
  DB_Close(old);
}

// The export into an older format fills facts 2-14 from the facts the file's slot map (property
// set 48, which the older-version export's mapping box writes) names for each slot: a
// user-defined fact in a slot of its own choosing, nothing in a slot the map leaves empty. A
// file without a map keeps every fact in its own slot (the test above).
TEST_F(CopyRecordsTest, TheOlderFormatsFactSlotsHoldWhatTheSlotMapNames) {
  const std::uint32_t id = Person("Slot Mapped");
  const FIELDCODE hobby = Fact_FindOrDefineInd(file_, "Hobby", 1, 1);
  const std::uint32_t k1930 = date_low(DateSet(1930, 0, 0, kDateExact));
  Ind_SetFactDateEx(file_, id, hobby, k1930, 0, 0);
  Ind_SetFactLineEx(file_, id, hobby, u"Chess", 0);
  Ind_SetFactDate(file_, id, IND_DATE_2, kFact1920, 0);
  Ind_SetFactLine(file_, id, IND_DATE_2, u"St Mary's");
  Ind_SetFactDate(file_, id, IND_DATE_4, kFact1920, 0);
  const StyleSet set = Style_GetSet(file_, 48);
  Style_SetValue(file_, set, 0, 0, 1, IND_DATE_2, 0);  // slot 1 its own fact
  Style_SetValue(file_, set, 0, 0, 2, hobby, 0);       // slot 2 the hobby; slot 3 nothing
  DB_Commit(file_);
  for (const int version : {29, 28}) {
    SCOPED_TRACE(version);
    const std::string path = Path("mapped" + std::to_string(version) + ".gvx");
    FamilyFile* old = DB_Create(path.c_str(), 0, version, 0);
    DB_Append(file_, old, 4202, version);
    DB_CloseAsOldVersion(old, version);
    old = DB_OpenPath(path.c_str(), nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(date_low(Ind_GetFactDate(old, id, IND_DATE_2)), kFact1920);
    EXPECT_EQ(Line(old, Ind_GetFactLine(old, id, IND_DATE_2), IND_DATE_2), u"St Mary's");
    EXPECT_EQ(date_low(Ind_GetFactDate(old, id, IND_DATE_3)), k1930);
    EXPECT_EQ(Line(old, Ind_GetFactLine(old, id, IND_DATE_3), IND_DATE_3), u"Chess");
    EXPECT_EQ(date_low(Ind_GetFactDate(old, id, IND_DATE_4)), kEmptyDateWord);
    DB_Close(old);
  }
}

// What each target version can hold of one individual.
TEST_F(CopyRecordsTest, OlderVersionsGetTheFormsTheyKnow) {
  const std::uint32_t id = Person("Old Timer");
  const PackedDate two_part =
      make_date((kBirth1900 & ~7u) | kDateTwoPart, date_low(DateSet(1901, 0, 0, kDateExact)) | 1u);
  Ind_SetFactDate(file_, id, IND_DATE_0, date_low(two_part), date_high(two_part));
  const std::u16string long_place(120, u'p');
  Ind_SetFactLine(file_, id, IND_LINE_0, long_place.c_str());
  Ind_SetFactLine(file_, id, IND_EMAIL, u"old@example.org");
  Ind_SetFactDate(file_, id, IND_DATE_0 + 5, kFact1920, 0);
  DB_Commit(file_);
  struct Case {
    int version;
    bool two_part_kept;
    std::size_t place_length;
    bool email_kept;
  } cases[] = {{36, true, 120, true},
               {34, true, 120, true},
               {33, true, 120, false},
               {29, false, 81, false},
               {28, false, 81, false}};
  for (const Case& c : cases) {
    FamilyFile* target =
        DB_Create(Path("v" + std::to_string(c.version) + ".gvx").c_str(), 1, c.version, 0);
    const std::uint32_t t = Ind_CreateMany(target, 1);
    Ind_CopyToFile(file_, id, target, t, nullptr, c.version);
    EXPECT_EQ(Name(target, t), "Old Timer") << c.version;
    const PackedDate birth = Ind_GetFactDate(target, t, IND_DATE_0);
    EXPECT_EQ(date_high(birth) != 0, c.two_part_kept) << c.version;
    EXPECT_EQ(Line(target, Ind_GetFactLine(target, t, IND_LINE_0), IND_LINE_0).size(),
              c.place_length)
        << c.version;
    const std::uint32_t address = Le_Get32(Ind_RecordAddress(target, t, 0), kIndAddress.offset);
    EXPECT_EQ(Line(target, address, IND_EMAIL) == u"old@example.org", c.email_kept) << c.version;
    EXPECT_EQ(date_low(Ind_GetFactDate(target, t, IND_DATE_0 + 5)), kFact1920) << c.version;
    DB_Close(target);
  }
}

TEST_F(CopyRecordsTest, ASubRecordHoldingOnlyEmptyValuesIsNotCopied) {
  const std::uint32_t id = Person("Trimmed");
  Ind_SetFactDate(file_, id, IND_DATE_0 + 3, kFact1920, 0);
  ASSERT_NE(Ind_GetGroupRef(file_, id, IND_GROUP_A), 0u);
  // Emptied behind the accessors' back: the block stays until the copy trims it.
  const std::uint32_t a = Ind_GetGroupRef(file_, id, IND_GROUP_A);
  Le_Put32(Block_Get(file_, a, 1), kGroupADates + 4, kEmptyDateWord);
  other_ = Create("trim.gvx");
  const std::uint32_t t = Ind_CreateMany(other_, 1);
  const std::uint32_t blocks = Block_GetUsed(other_);
  Ind_CopyToFile(file_, id, other_, t, nullptr, 36);
  EXPECT_EQ(Ind_GetGroupRef(file_, id, IND_GROUP_A), 0u);
  EXPECT_EQ(Ind_GetGroupRef(other_, t, IND_GROUP_A), 0u);
  EXPECT_EQ(Block_GetUsed(other_), blocks);
  EXPECT_EQ(Marriages(other_, t), Ids{});
}

// The repair open's last question rebuilds the file from a copy of every individual.
TEST_F(CopyRecordsTest, TheRepairRebuildCopiesEveryIndividualIntoTheFilesPlace) {
  StartDataLayer();
  const std::uint32_t a = Person("Kept One");
  const std::uint32_t b = Person("Gone");
  const std::uint32_t c = Person("Kept Two");
  Family(a, c, {});
  Attach(c, kAttachNote, "a note that survives");
  Ind_Delete(file_, b);
  const std::string path = DB_GetPath(file_);
  DB_Close(file_);
  file_ = nullptr;
  std::deque<bool> answers = {false, false, true};  // no copy, no default styles, rebuild
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT type) {
    if ((type & 0xF) != MB_YESNO) return IDOK;
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return yes ? IDYES : IDNO;
  });
  int found = 0;
  file_ = DB_OpenRepair(path.c_str(), &found, 0);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(Ind_InUseCount(file_), 2u);
  EXPECT_EQ(Name(file_, 1), "Kept One");
  EXPECT_EQ(Name(file_, 2), "Kept Two");
  ASSERT_EQ(Marriages(file_, 1).size(), 1u);
  EXPECT_EQ(Spouses(file_, Marriages(file_, 1)[0]), (Ids{1, 2}));
  EXPECT_EQ(NoteOf(file_, Ind_GetAttach(file_, 2, IND_ATTCHS, kAttachNote)),
            "a note that survives");
  EXPECT_FALSE(File_Exists(Repair_NewPath(path.c_str()).c_str()));
}

}  // namespace
