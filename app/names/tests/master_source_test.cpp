/*
 * Checks how master sources are stored, sorted, counted, merged and removed in a family file.
 * Titles decide a source's place in the sorted list, and citations raise its use count, which in
 * turn decides whether the record may be freed. The tests therefore change titles, citations or
 * use counts and then compare the list, the raw blocks and the counts with what should be left.
 * Image and tree code is replaced through Data_Hooks(), with g_calls recording the calls. That log
 * outlives a test, so tests that read it clear it first.
 */
#include "app/names/master_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/tests/support/citation_fixture.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/store/family_file.h"

namespace {

// At namespace scope because the hook lambdas capture nothing and FakeTree writes to it as well.
std::vector<std::string> g_calls;

class MasterSourceTest : public CitationTest {
 protected:
  // Only the title slot points at a buffer. The remaining slots are null through aggregate
  // initialisation, and the image pointer is null too, so nothing but the title is read back.
  std::u16string Title(std::uint32_t source) {
    char16_t title[kSourceTitleUnits];
    char16_t* texts[kMasterSourceTexts] = {title};
    MasterSource_GetFields(file_, source, texts, nullptr);
    return title;
  }
};

TEST_F(MasterSourceTest, FieldsAreStoredAsPartsOfOneChain) {
  // Arguments follow the order of kMasterSourceTexts, which differs from the stored order: the
  // medium is passed fourth but stored eighth, after the quality.
  const char16_t* texts[kMasterSourceTexts] = {u"Title", u"Author", u"Pub",   u"Medium",
                                               u"Call",  u"Where",  u"Notes", u"Good"};
  const std::uint32_t s = MasterSource_CreateWithFields(file_, 0, texts, 4779);
  ASSERT_NE(s, 0u);
  const unsigned char* block = Block_Get(file_, s, 0);
  EXPECT_EQ(block[kBlockType], AUX_SRC);
  EXPECT_EQ(Le_Get32(block, kSrcUses), 0u);
  EXPECT_EQ(Le_Get32(block, kSrcDeleted), 0u);
  // Stored part order: title, author, publication facts, call number, location, comments,
  // quality, medium, images.
  const Units chain = Read(file_, Le_Get32(block, kSrcFields));
  // A zero unit closes each part, the image reference included. Without it the end of one text and
  // the start of the next could not be told apart.
  EXPECT_EQ(chain, Join({Text(u"Title"),
                         {0},
                         Text(u"Author"),
                         {0},
                         Text(u"Pub"),
                         {0},
                         Text(u"Call"),
                         {0},
                         Text(u"Where"),
                         {0},
                         Text(u"Notes"),
                         {0},
                         Text(u"Good"),
                         {0},
                         Text(u"Medium"),
                         {0},
                         Ref(4779),
                         {0}}));
  EXPECT_EQ(Block_GetFieldCode(file_, Le_Get32(block, kSrcFields), AUX_FIELDCODE), SRC_TITLE);

  // Reading back returns the texts in argument order again, so out[3] holds the medium although it
  // lies near the end of the chain.
  char16_t out[kMasterSourceTexts][kSourceCommentsUnits];
  char16_t* outs[kMasterSourceTexts];
  for (int i = 0; i < kMasterSourceTexts; ++i) outs[i] = out[i];
  std::uint32_t images = 0;
  MasterSource_GetFields(file_, s, outs, &images);
  for (int i = 0; i < kMasterSourceTexts; ++i) EXPECT_EQ(std::u16string(out[i]), texts[i]);
  EXPECT_EQ(images, 4779u);
  char narrow[8];
  MasterSource_GetField(file_, s, SRC_LOCATION, narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "Where");
  // The size counts the terminator: four bytes leave room for three letters, so "Title" is cut to
  // "Tit".
  MasterSource_GetTitle(file_, s, narrow, 4);
  EXPECT_STREQ(narrow, "Tit");

  // Source 0 reads empty.
  MasterSource_GetFields(file_, 0, outs, &images);
  EXPECT_EQ(out[0][0], 0);
  EXPECT_EQ(images, 0u);
}

TEST_F(MasterSourceTest, TheListSortsByTitleWithoutRegardToCaseThenByRecord) {
  const std::uint32_t c = Source(u"Census 1881");
  const std::uint32_t a = Source(u"Almanac");
  const std::uint32_t b = Source(u"baptisms");
  // Byte order would put the lower-case "baptisms" after "Census 1881"; ignoring case puts it
  // second.
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{a, b, c}));
  EXPECT_EQ(MasterSource_Count(file_), 3u);
  EXPECT_EQ(MasterSource_At(file_, 1), b);
  // Positions run from 0 to count - 1; one past the end gives 0, which is no record.
  EXPECT_EQ(MasterSource_At(file_, 3), 0u);
  EXPECT_EQ(MasterSource_FindByTitle(file_, u"BAPTISMS"), b);
  // An exact search reports a missing title as -1, while the insertion search gives the place it
  // would take: "Deeds" follows "Census 1881", so 3, the current count.
  EXPECT_EQ(MasterSource_FindTitlePos(file_, u"Deeds"), -1);
  EXPECT_EQ(MasterSource_InsertPos(file_, u"Deeds"), 3);
  EXPECT_EQ(MasterSource_IndexOf(file_, c), 2);

  // A case-only duplicate is refused by a create with fields...
  EXPECT_EQ(Source(u"ALMANAC"), 0u);
  EXPECT_EQ(Source(u""), 0u);  // and so is an empty title
  // ...but an empty source titled afterwards is taken, after the older one of that title.
  const std::uint32_t twin = MasterSource_Create(file_, 0);
  EXPECT_EQ(List().front(), twin);  // untitled: before every titled source
  const std::uint32_t untitled = MasterSource_Create(file_, 0);
  EXPECT_EQ(List()[1], untitled);  // after the older untitled one
  const char16_t* texts[kMasterSourceTexts] = {u"ALMANAC"};
  // Setting the title has to move the source. It leaves the untitled ones at the front and lands
  // behind "Almanac", whose title is equal without regard to case and whose record number is
  // lower.
  MasterSource_SetFields(file_, twin, 0, texts, 0);
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{untitled, a, twin, b, c}));
  EXPECT_EQ(MasterSource_IndexOf(file_, twin), 2);

  Reopen();
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{untitled, a, twin, b, c}));
}

TEST_F(MasterSourceTest, ALongTitleIsStoredWholeAndSortsOnItsFirst150Characters) {
  const std::u16string head(150, u'm');
  const std::uint32_t first = Source(head + std::u16string(50, u'z'));
  ASSERT_NE(first, 0u);
  char narrow[256];
  MasterSource_GetField(file_, first, SRC_TITLE, narrow, sizeof narrow);
  // 150 + 50 characters come back, so the limit applies to the sort key and not to the stored
  // text.
  EXPECT_EQ(std::string(narrow).size(), 200u);
  // Differing only after 150 characters: the same title.
  EXPECT_EQ(Source(head + u"a"), 0u);
  EXPECT_EQ(MasterSource_FindByTitle(file_, (head + u"b").c_str()), first);
  const std::uint32_t second = MasterSource_Create(file_, 0);
  const std::u16string other = head + u"a";
  const char16_t* texts[kMasterSourceTexts] = {other.c_str()};
  // SetFields accepts a title that the create above refused as a duplicate. Both keys are then 150
  // times 'm', and the record number alone orders them.
  MasterSource_SetFields(file_, second, 0, texts, 0);
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{first, second}));
  MasterSourceKey a, b;
  MasterSource_Key(file_, first, &a);
  MasterSource_Key(file_, second, &b);
  EXPECT_EQ(a.title, head);
  EXPECT_EQ(MasterSource_CompareKeys(file_, a, b), -1);  // by record
  b.record = 0;
  EXPECT_EQ(MasterSource_CompareKeys(file_, a, b), 0);  // 0 matches any record of the title
}

TEST_F(MasterSourceTest, TitlesCompareInTheFilesCollationWhenItsPreferencesAskForIt) {
  // The complement is computed as an int, so it is cast back to one byte before it masks the flag
  // byte.
  DB_GetPrefs(file_)[kPrefFlagsA] &= std::uint8_t(~kPrefALocaleSort);      // a new file has it on
  EXPECT_EQ(MasterSource_CompareTitles(file_, "\xC9glise", "eglise"), 0);  // accents folded
  EXPECT_EQ(MasterSource_CompareTitles(file_, "Deeds", "census"), 1);
  DB_GetPrefs(file_)[kPrefFlagsA] |= kPrefALocaleSort;
  // With the flag set an accent makes a difference, while case still does not, as the next
  // comparison shows.
  EXPECT_NE(MasterSource_CompareTitles(file_, "\xC9glise", "eglise"), 0);
  EXPECT_EQ(MasterSource_CompareTitles(file_, "EGLISE", "eglise"), 0);
  EXPECT_EQ(MasterSource_CompareTitles(file_, "Deeds", "census"), 1);
}

TEST_F(MasterSourceTest, RenameAndCopiedTitlesSortTheSourceAgain) {
  const std::uint32_t a = Source(u"Alpha");
  const std::uint32_t b = Source(u"Beta");
  // No source is called "Gamma", so nothing is renamed and 0 comes back. A successful rename
  // returns the record, and the old title is matched without regard to case.
  EXPECT_EQ(MasterSource_Rename(file_, 0, u"Gamma", u"Zeta"), 0u);
  EXPECT_EQ(MasterSource_Rename(file_, 0, u"alpha", u"Omega"), a);
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{b, a}));
  EXPECT_EQ(Title(a), u"Omega");
  // The copy runs from the first record to the second: "Beta" replaces "Omega" in a, and copying
  // it back leaves b unchanged. With equal titles the lower record, a, comes first.
  MasterSource_CopyField(file_, b, a, SRC_TITLE);
  MasterSource_CopyField(file_, a, b, SRC_TITLE);
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{a, b}));
  std::uint32_t common = 99;
  EXPECT_EQ(MasterSource_FieldsEqual(file_, a, b, SRC_TITLE, &common), 0);
  EXPECT_EQ(common, 4u);
  const std::uint32_t c = Source(u"Betty");
  // "Beta" and "Betty" share three characters, so common is 3 and the result is the difference of
  // the first pair that differs, 'a' and 't'.
  EXPECT_EQ(MasterSource_FieldsEqual(file_, a, c, SRC_TITLE, &common), int(u'a') - int(u't'));
  EXPECT_EQ(common, 3u);
}

TEST_F(MasterSourceTest, UseCountsNeverGoBelowZeroNorTouchOtherBlocks) {
  const std::uint32_t s = Source(u"S");
  MasterSource_AddUse(file_, s);
  MasterSource_ReleaseUse(file_, s);
  // One use was added and two are released; the second release must stop at zero, since an
  // unsigned count would otherwise wrap to a huge value.
  MasterSource_ReleaseUse(file_, s);
  EXPECT_EQ(MasterSource_UseCount(file_, s), 0u);
  // Numbers that name no master source count nothing.
  const std::uint32_t other = Mrg_Create(file_, 0);
  // The whole block is copied, so a stray count written at any offset of the marriage record shows
  // up in the comparison below.
  const std::vector<unsigned char> before(Block_Get(file_, other, 0),
                                          Block_Get(file_, other, 0) + kBlockSize);
  for (std::uint32_t n : {0u, other, 0xFFFFFFu}) {
    MasterSource_AddUse(file_, n);
    MasterSource_ReleaseUse(file_, n);
    EXPECT_EQ(MasterSource_PeekUseCount(file_, n), 0u);
  }
  EXPECT_EQ(std::vector<unsigned char>(Block_Get(file_, other, 0),
                                       Block_Get(file_, other, 0) + kBlockSize),
            before);
  EXPECT_EQ(Raised([&] { MasterSource_Block(file_, other, 0); }), kErrDbBadRecord);
}

TEST_F(MasterSourceTest, RemovingASourceDeletesItsCitationsFirst) {
  const std::uint32_t s = Source(u"Family Bible");
  const std::uint32_t keep = Source(u"Kept");
  const FACTNUM fact = FactLabel_FindOrDefine(file_, 0, "Occupation", 1);
  const FIELDCODE user = Fact_FieldForNumber(file_, fact, 0);
  const std::uint32_t spouse = Ind_Create(file_);
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  // The marriage names both spouses and each spouse lists the marriage. Removal finds marriage
  // citations by way of individuals, so the links from IND_MARRIAGES are what make this one
  // reachable.
  Mrg_SetLink(file_, mrg, MRG_HUSBAND, 0, id_);
  Mrg_SetLink(file_, mrg, MRG_WIFE, 0, spouse);
  Ind_SetLink(file_, id_, IND_MARRIAGES, 0, mrg);
  Ind_SetLink(file_, spouse, IND_MARRIAGES, 0, mrg);
  Ind_SetFactDate(file_, id_, IND_DATE_0, (1900u << 16) | 1u, 0);

  ASSERT_TRUE(Cite(id_, IND_DATE_0, s, u"born"));
  ASSERT_TRUE(Cite(id_, IND_DATE_0, keep, u"also"));
  ASSERT_TRUE(Cite(spouse, user, s, u"job"));  // the only thing in a user-defined value
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, s, u"", u"", u"wed", u"", 0, 0, 0));
  // One use each for the individual's date, the spouse's occupation and the marriage date. The
  // marriage counts once although two spouses lead to it.
  ASSERT_EQ(Uses(s), 3u);
  ASSERT_EQ(FactValue_CountInd(file_, spouse, user), 1u);

  EXPECT_TRUE(MasterSource_Remove(file_, s));
  EXPECT_FALSE(MasterSource_IsRecord(file_, s));
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{keep}));
  EXPECT_EQ(IndList(id_, IND_DATE_0), Stored(u"also", u"", u"", u"", keep));
  // The citation was all this value held, so the value disappears with it. The dated fact above
  // stays and keeps its other citation.
  EXPECT_EQ(FactValue_CountInd(file_, spouse, user), 0u);
  EXPECT_EQ(Citation_CountMrg(file_, mrg, MRG_DATE_0, 0, 0), 0u);
  EXPECT_EQ(Uses(keep), 1u);
}

TEST_F(MasterSourceTest, ASourceStillCitedWhereNoWalkReachesStaysFindable) {
  const std::uint32_t s = Source(u"Letters");
  // A marriage without spouses is reached from no individual.
  const std::uint32_t mrg = Mrg_Create(file_, 0);
  ASSERT_TRUE(Citation_SetMrg(file_, mrg, MRG_DATE_0, s, u"", u"", u"x", u"", 0, 0, 0));
  ASSERT_TRUE(Cite(id_, IND_DATE_1, s, u"y"));
  // Of two uses only the individual's is found and deleted. The marriage's remains, so removal
  // reports failure and keeps both the record and its list entry; freeing it would leave that
  // citation pointing at a free block.
  EXPECT_FALSE(MasterSource_Remove(file_, s));
  EXPECT_TRUE(MasterSource_IsRecord(file_, s));
  EXPECT_EQ(Uses(s), 1u);
  EXPECT_EQ(MasterSource_FindByTitle(file_, u"Letters"), s);
  EXPECT_EQ(Citation_CountInd(file_, id_, IND_DATE_1, 0, 0), 0u);
  EXPECT_EQ(MasterSource_PurgeUnused(file_), 0u);
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{s}));
}

TEST_F(MasterSourceTest, PurgeRemovesEverySourceWithoutUses) {
  const std::uint32_t a = Source(u"A");
  const std::uint32_t b = Source(u"B");
  const std::uint32_t c = Source(u"C");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, b));
  const std::uint32_t used = Block_GetUsed(file_);
  EXPECT_EQ(MasterSource_PurgeUnused(file_), 2u);
  EXPECT_EQ(List(), (std::vector<std::uint32_t>{b}));
  for (std::uint32_t gone : {a, c}) EXPECT_TRUE(Block_IsFree(file_, gone));
  EXPECT_EQ(Block_GetUsed(file_), used - 4);  // each record and its one-block field chain
  // The store's purge is this one.
  Citation_DeleteNthInd(file_, id_, IND_DATE_0, 1, 0, 0);
  DB_PurgeSources(file_);
  EXPECT_TRUE(List().empty());
}

TEST_F(MasterSourceTest, ImagesMoveOnlyToASourceWithout) {
  g_calls.clear();
  // The hook notes its arguments as chain:from>to, which lets the test check that the images were
  // handed over once and in the right direction.
  Data_Hooks().SrcImages_Put = [](FamilyFile*, std::uint32_t* chain, std::uint32_t from,
                                  std::uint32_t to) {
    g_calls.push_back(std::to_string(*chain) + ":" + std::to_string(from) + ">" +
                      std::to_string(to));
  };
  Data_Hooks().SrcImages_Count = [](FamilyFile*, std::uint32_t chain) {
    return chain != 0 ? 3u : 0u;
  };
  const char16_t* texts[kMasterSourceTexts] = {u"From"};
  const std::uint32_t from = MasterSource_CreateWithFields(file_, 0, texts, 5000);
  const std::uint32_t to = Source(u"To");
  EXPECT_EQ(MasterSource_ImageCount(file_, from), 3u);
  EXPECT_FALSE(MasterSource_HasImages(file_, to));
  MasterSource_MergeImages(file_, from, to);
  EXPECT_EQ(MasterSource_ImageChain(file_, to), 5000u);
  EXPECT_EQ(MasterSource_ImageChain(file_, from), 0u);
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"5000:" + std::to_string(from) + ">" + std::to_string(to)}));
  // Both with images: nothing changes.
  const char16_t* more[kMasterSourceTexts] = {u"More"};
  const std::uint32_t third = MasterSource_CreateWithFields(file_, 0, more, 6000);
  // The target already has chain 5000, so the merge must leave 6000 where it is; overwriting
  // either number would lose a chain.
  MasterSource_MergeImages(file_, third, to);
  EXPECT_EQ(MasterSource_ImageChain(file_, to), 5000u);
  EXPECT_EQ(MasterSource_ImageChain(file_, third), 6000u);
}

TEST_F(MasterSourceTest, ASourceMarkedDeletedGoesWithItsLastUse) {
  const std::uint32_t s = Source(u"Marked");
  ASSERT_TRUE(Cite(id_, IND_DATE_0, s));
  // The mark in the record and the file's count of deleted sources are set together, because
  // releasing the last use is expected to bring that count back to zero.
  Le_Put32(MasterSource_Block(file_, s, 1), kSrcDeleted, 1);
  Le_Put32(DB_Image(file_), kGdDeletedSources, 1);
  // Read before the release, since afterwards the record is free and no longer a source for the
  // chain's number.
  const std::uint32_t fields = Le_Get32(Block_Get(file_, s, 0), kSrcFields);
  EXPECT_TRUE(List().empty());  // a marked source is not in the list
  MasterSource_ReleaseUse(file_, s);
  EXPECT_TRUE(Block_IsFree(file_, s));
  EXPECT_TRUE(Block_IsFree(file_, fields));
  EXPECT_EQ(Citation_DeletedSourceCount(file_), 0u);
}

// The sorted list through an accessor of the source tools' own.
class FakeTree : public MasterSourceTree {
 public:
  std::uint32_t Count() override { return std::uint32_t(entries().size()); }
  std::uint32_t At(std::uint32_t p) override { return p < Count() ? entries()[p] : 0; }
  // An exact search finds nothing, so no title counts as a duplicate; an insertion search answers
  // with the end of the list.
  std::int32_t Find(const MasterSourceKey&, bool insertion) override {
    g_calls.push_back(insertion ? "find-insert" : "find");
    return insertion ? std::int32_t(Count()) : -1;
  }
  void Insert(const MasterSourceKey& key) override { entries().push_back(key.record); }
  bool Delete(const MasterSourceKey&) override { return false; }
  // Static because the open hook makes a new FakeTree whenever it is called, and the entries must
  // outlast each of these objects. They also outlast the test, which clears them first.
  static std::vector<std::uint32_t>& entries() {
    static std::vector<std::uint32_t> e;
    return e;
  }
};

TEST_F(MasterSourceTest, TheSourceToolsTreeTakesTheListOver) {
  g_calls.clear();
  FakeTree::entries().clear();
  Data_Hooks().SrcTree_Open = [](FamilyFile*) -> std::unique_ptr<MasterSourceTree> {
    return std::make_unique<FakeTree>();
  };
  const std::uint32_t s = Source(u"Only");
  EXPECT_EQ(FakeTree::entries(), (std::vector<std::uint32_t>{s}));
  // Creating the source asks the tree once whether the title exists, then calls Insert without
  // first asking for an insertion position.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"find"}));
  EXPECT_EQ(MasterSource_At(file_, 0), s);
}

}  // namespace
