// The record merge of two individuals (and of their marriages): which values move in the exact
// and the likely mode, what happens to shared spouses, children's relations, parent families,
// the limits, scrapbooks and notes. Every merge must leave a file the checker finds clean.
#include "app/exchange/merge/record_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/exchange/merge/fact_pairing.h"
#include "app/exchange/merge/merge_aux.h"
#include "app/exchange/merge/tests/record_merge_fixture.h"
#include "app/names/prefs.h"
#include "app/records/ind_flags.h"
#include "app/scrapbook/obj_storage.h"
#include "app/store/text_chain.h"
#include "wrapper/memory.h"

namespace {

PackedDate Year(int year) { return DateSet(std::uint16_t(year), 0, 0, kDateExact); }

class RecordMergeRunTest : public MergeRunTest {
 protected:
  PackedDate Birth(std::uint32_t ind) { return Ind_GetFactDateEx(file_, ind, IND_DATE_0, 0); }
  std::u16string Line(std::uint32_t ind, unsigned code) {
    const std::uint32_t chain = Ind_GetFactLine(file_, ind, code);
    if (chain == 0) return {};
    char16_t text[256] = {};
    Line_Get(file_, chain, std::uint16_t(code), text, 256);
    return text;
  }
  // Merges with the pair's differences as the choice list, as the likely pass does.
  std::uint32_t MergeLikely(std::uint32_t away, std::uint32_t kept) {
    std::uint32_t capacity = Match_FactPairCapacity(file_, false);
    auto* list = static_cast<FactPair*>(Huge_Alloc(capacity * sizeof(FactPair), 406));
    std::uint32_t flags = 0;
    Match_CompareFacts(file_, kept, away, &list, nullptr, &capacity, &flags);
    const std::uint32_t result = Merge(away, kept, list, 1);
    void* block = list;
    Huge_Free(&block);
    return result;
  }
};

TEST_F(RecordMergeRunTest, ExactAndLikelyModesTakeDifferentValues) {
  // a has a birth and a death place b lacks, another sex and a reference number; b has its own
  // name and title.
  struct Case {
    const char* what;
    bool likely;
  };
  for (const Case& c : {Case{"exact", false}, Case{"likely", true}}) {
    SCOPED_TRACE(c.what);
    const std::uint32_t a = Person("John Smith", kSexMale, 1850);
    const std::uint32_t b = Person("John Smyth", kSexUnknown);
    Ind_SetFactLine(file_, a, IND_LINE_1, u"Salem");
    Ind_SetFactDate(file_, a, IND_DATE_1, date_low(Year(1900)), 0);
    Ind_SetRefNum(file_, a, IND_REF_NUM, u"R17");
    Ind_SetTitle(file_, b, IND_TITLE, u"Rev.");
    Ind_SetTitle(file_, a, IND_TITLE, u"Dr.");
    Prefs_SetIndRefNumAuto(file_, 0);

    if (c.likely) {
      MergeLikely(a, b);
    } else {
      Merge(a, b);
    }
    EXPECT_FALSE(Ind_IsLive(file_, a));
    EXPECT_EQ(Ind_GetImportStatus(file_, b, IND_IMPORT_STATUS), 2u);
    // The reference number fills b's empty one in both modes (numbering is by hand).
    EXPECT_EQ(std::u16string(Ind_GetRefNum(file_, b, IND_REF_NUM)), u"R17");
    char16_t title[kTitleCells + 1] = {};
    EXPECT_EQ(std::u16string(Ind_GetTitle(file_, b, IND_TITLE, title)), u"Rev.");
    unsigned char name[kStoredNameSize] = {};
    Ind_GetName(file_, b, IND_NAME, name);
    EXPECT_EQ(std::memcmp(name, StoredNameOf("John Smyth").data(), kStoredNameSize), 0);
    if (c.likely) {
      // Only what b lacks: the birth, the death with its place, the sex.
      EXPECT_EQ(Birth(b), Year(1850));
      EXPECT_EQ(Ind_GetFactDateEx(file_, b, IND_DATE_1, 0), Year(1900));
      EXPECT_EQ(Line(b, IND_LINE_1), u"Salem");
      EXPECT_EQ(Ind_GetSex(file_, b, IND_SEX), unsigned(kSexMale));
    } else {
      // An exact pair copies no fact value.
      EXPECT_EQ(date_low(Birth(b)), kDateEmptyLow);
      EXPECT_EQ(Ind_GetSex(file_, b, IND_SEX), unsigned(kSexUnknown));
    }
  }
  ExpectClean();
}

TEST_F(RecordMergeRunTest, ReplaceModeTakesTheChosenValues) {
  // The comparison dialog's choice: a's birth and title replace b's.
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1851);
  Ind_SetTitle(file_, a, IND_TITLE, u"Dr.");
  Ind_SetTitle(file_, b, IND_TITLE, u"Rev.");
  const FactPair choices[] = {{IND_DATE_0, 0, 0}, {IND_TITLE, 0, 0}, {}};
  Merge(a, b, choices, 0);
  EXPECT_EQ(Birth(b), Year(1850));
  char16_t title[kTitleCells + 1] = {};
  EXPECT_EQ(std::u16string(Ind_GetTitle(file_, b, IND_TITLE, title)), u"Dr.");
  ExpectClean();
}

TEST_F(RecordMergeRunTest, SharedSpouseMarriagesFoldIntoOne) {
  // a and b are both married to s; a's marriage has children c1 (natural child of a) and c2,
  // who is also b's child already. a has a second marriage with t.
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1850);
  const std::uint32_t s = Person("Mary Jones", kSexFemale);
  const std::uint32_t t = Person("Ann Brown", kSexFemale);
  const std::uint32_t c1 = Person("Tom Smith"), c2 = Person("Sue Smith", kSexFemale);
  const std::uint32_t ma = Marry(a, s), mb = Marry(b, s), mt = Marry(a, t);
  Child(ma, c1);
  Child(ma, c2);
  Child(mb, c2);

  Merge_SharedMarriages(nullptr, nullptr, file_, a, b, 0);
  Merge(a, b);

  EXPECT_FALSE(Rec_IsMarriage(file_, ma));
  std::vector<std::uint32_t> marriages = Marriages(b);
  std::sort(marriages.begin(), marriages.end());
  EXPECT_EQ(marriages, (std::vector<std::uint32_t>{std::min(mb, mt), std::max(mb, mt)}));
  EXPECT_EQ(Marriages(s), std::vector<std::uint32_t>{mb});
  EXPECT_EQ(Children(mb), (std::vector<std::uint32_t>{c2, c1}));
  EXPECT_EQ(Parents(c2), std::vector<std::uint32_t>{mb});
  EXPECT_EQ(Mrg_GetHusband(file_, mt), b);
  // c1's natural father was a, who left the folded marriage before its children moved: c1
  // stays b's natural child, as a and b are one person.
  const ParentLink link = Ind_GetParentLink(file_, c1, 1);
  EXPECT_EQ(ParentLink_FatherRelation(link.relation), kRelationNatural);
  EXPECT_EQ(ParentLink_MotherRelation(link.relation), kRelationNatural);
  ExpectClean();
}

// A one-parent family brought in twice (father p with child c, and p2 with c2, the same people)
// ends as one family whichever pair merges first; a family of the father with someone else, or
// a one-parent family without a shared child, stays apart.
TEST_F(RecordMergeRunTest, AOneParentFamilyBroughtInTwiceFoldsIntoOne) {
  for (const bool parent_first : {true, false}) {
    SCOPED_TRACE(parent_first ? "parent first" : "child first");
    const std::uint32_t p = Person("John Smith", kSexMale, 1850);
    const std::uint32_t p2 = Person("John Smith", kSexMale, 1850);
    const std::uint32_t c = Person("Tom Smith"), c2 = Person("Tom Smith");
    const std::uint32_t d = Person("Ann Smith", kSexFemale);
    const std::uint32_t w = Person("Mary Jones", kSexFemale);
    const std::uint32_t e = Person("Eve Smith", kSexFemale);
    const std::uint32_t f = Marry(p, 0), f2 = Marry(p2, 0), with_wife = Marry(p2, w);
    const std::uint32_t apart = Marry(p2, 0);
    Child(f, c);
    Child(f2, c2);
    Child(f2, d);  // only in the second copy: it comes along
    Child(with_wife, e);
    Child(apart, Person("Other Smith"));
    if (parent_first) {
      Merge_SharedMarriages(nullptr, nullptr, file_, p2, p, 0);
      Merge(p2, p);
      Merge_SharedMarriages(nullptr, nullptr, file_, c2, c, 0);
      Merge(c2, c);
    } else {
      Merge_SharedMarriages(nullptr, nullptr, file_, c2, c, 0);
      Merge(c2, c);
      Merge_SharedMarriages(nullptr, nullptr, file_, p2, p, 0);
      Merge(p2, p);
    }
    EXPECT_FALSE(Rec_IsMarriage(file_, f2));
    std::vector<std::uint32_t> marriages = Marriages(p);
    std::sort(marriages.begin(), marriages.end());
    std::vector<std::uint32_t> expected{f, with_wife, apart};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marriages, expected);
    EXPECT_EQ(Parents(c), std::vector<std::uint32_t>{f});
    EXPECT_EQ(Children(f), (std::vector<std::uint32_t>{c, d}));
    EXPECT_EQ(Parents(d), std::vector<std::uint32_t>{f});
    EXPECT_EQ(Children(with_wife), std::vector<std::uint32_t>{e});
    EXPECT_EQ(Mrg_GetHusband(file_, apart), p);
    ExpectClean();
  }
}

TEST_F(RecordMergeRunTest, SecondNaturalFatherIsRecordedAsAChoice) {
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1850);
  const std::uint32_t f1 = Person("Old Smith"), f2 = Person("Adam Smith");
  const std::uint32_t p1 = Marry(f1, 0), p2 = Marry(f2, 0);
  Child(p1, a);
  Child(p2, b);
  Merge(a, b);
  EXPECT_EQ(Parents(b), (std::vector<std::uint32_t>{p2, p1}));
  EXPECT_EQ(ParentLink_FatherRelation(Ind_GetParentLink(file_, b, 2).relation), 0);
  EXPECT_EQ(ParentLink_FatherRelation(Ind_GetParentLink(file_, b, 1).relation), kRelationNatural);
  MatchEntry entry;
  ASSERT_EQ(MatchList_Get(MergeContext_List(&merge_, kMergeParentChoices), 0, &entry), 1);
  EXPECT_EQ(entry.first, f1);
  EXPECT_EQ(entry.second, b);
  ExpectClean();
}

TEST_F(RecordMergeRunTest, MarriagesPastTheLimitStayAndTheUserIsTold) {
  const std::uint32_t a = Person("John Smith", kSexMale, 1850);
  const std::uint32_t b = Person("John Smith", kSexMale, 1850);
  for (std::uint32_t i = 0; i < kMergeMaxMarriages; ++i) Marry(b, 0);
  // a's marriage with a spouse and a child does not fit; it stays, without a.
  const std::uint32_t s = Person("Mary Jones", kSexFemale), c = Person("Tom Smith");
  const std::uint32_t m = Marry(a, s);
  Child(m, c);
  Merge(a, b);
  EXPECT_EQ(Ind_GetMarriageCount(file_, b), kMergeMaxMarriages);
  EXPECT_EQ(Marriages(s), std::vector<std::uint32_t>{m});
  EXPECT_EQ(Mrg_GetHusband(file_, m), 0u);
  EXPECT_EQ(Children(m), std::vector<std::uint32_t>{c});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("John Smith"), std::string::npos) << messages_[0];
  ExpectClean();
}

TEST_F(RecordMergeRunTest, ScrapbookKeepsOneCopyOfTheSameObject) {
  const std::uint32_t a = Person("John Smith");
  const std::uint32_t b = Person("John Smith");
  const std::uint32_t kept_picture = Picture(b, {{u"\3DATA", "portrait"}});
  const std::uint32_t same = Picture(a, {{u"\3DATA", "portrait"}});
  // Same element list (name, type and size) but other bytes, and no thumbnail: another
  // picture, which moves to b.
  const std::uint32_t other = Picture(a, {{u"\3DATA", "landscap"}});
  Ind_SetAttach(file_, a, IND_ATTCHS, kAttachFirstPreferred, same);
  Ind_SetAttach(file_, a, IND_ATTCHS, kAttachFirstPreferred + 1, other);

  const std::uint32_t flags = Merge(a, b);
  EXPECT_EQ(flags & kMatchScrapbooksDiffered, kMatchScrapbooksDiffered);
  EXPECT_EQ(Scrapbook(b), (std::vector<std::uint32_t>{kept_picture, other}));
  EXPECT_EQ(Attch_GetIndOwner(file_, other, ATTCH_IND_OWNER), b);
  // The purpose slots follow: the one that named a's copy names b's picture.
  EXPECT_EQ(Ind_GetAttach(file_, b, IND_ATTCHS, kAttachFirstPreferred), kept_picture);
  EXPECT_EQ(Ind_GetAttach(file_, b, IND_ATTCHS, kAttachFirstPreferred + 1), other);
  EXPECT_FALSE(Attch_IsAttch(file_, same));
  ExpectClean();
}

TEST_F(RecordMergeRunTest, ThumbnailDecidesOnlyBelowItsTrustedSize) {
  // Equal thumbnails under 64 KB stand for equal pictures; a thumbnail of 64 KB or more does
  // not, and the data are compared.
  struct Case {
    std::size_t thumbnail;
    bool same;
  };
  for (const Case& c : {Case{16, true}, Case{kMergeThumbnailTrusted, false}}) {
    SCOPED_TRACE(c.thumbnail);
    const std::string thumbnail(c.thumbnail, 't');
    const std::uint32_t a = Person("John Smith");
    const std::uint32_t p1 = Picture(a, {{u"\3DATA", "portrait"}, {u"\3THUMBNAIL.DB", thumbnail}});
    const std::uint32_t p2 = Picture(a, {{u"\3DATA", "landscap"}, {u"\3THUMBNAIL.DB", thumbnail}});
    EXPECT_EQ(MergeAux_SameAttachment(file_, p1, p2) != kMatchVeto, c.same);
    // Other fields differing: never the same.
    Attch_SetLong(file_, p2, ATTCH_WIDTH, 7);
    EXPECT_EQ(MergeAux_SameAttachment(file_, p1, p2), kMatchVeto);
  }
}

TEST_F(RecordMergeRunTest, PicturesHeldOpenByTheObjectCacheStillCompare) {
  constexpr MatchScore kSamePicture = 0xF0000001;
  // The scrapbook keeps a picture's storage open in the object cache after showing it; a
  // storage held open cannot be opened a second time from the root, so the comparison goes
  // through the cache.
  const std::uint32_t a = Person("John Smith");
  const std::uint32_t p1 = Picture(a, {{u"\3DATA", "portrait"}});
  const std::uint32_t p2 = Picture(a, {{u"\3DATA", "portrait"}});
  const std::uint32_t p3 = Picture(a, {{u"\3DATA", "landscap"}});
  for (const std::uint32_t p : {p1, p3}) {
    const FileId id = Attch_GetObj(file_, p, ATTCH_OBJ);
    ObjStg_Close(file_, id, ObjStg_Open(file_, id));
    ASSERT_EQ(ObjStg_OpenCount(file_, Attch_GetObj(file_, p, ATTCH_OBJ)), 0);
  }
  EXPECT_EQ(MergeAux_SameAttachment(file_, p1, p2), kSamePicture);
  EXPECT_EQ(MergeAux_SameAttachment(file_, p3, p1), kMatchVeto);
  // Nothing stays in use, and the objects are still whole.
  EXPECT_EQ(ObjStg_Counts().in_use, 0);
  EXPECT_EQ(MergeAux_SameAttachment(file_, p2, p1), kSamePicture);
}

TEST_F(RecordMergeRunTest, NotesAreJoinedUpToTheLimit) {
  struct Case {
    std::size_t away, kept;
    std::size_t expected;
    bool told;
  };
  const Case cases[] = {
      {5, 4, 9, false},
      {20000, 15000, 30000, true},
      {100, 30000, 30000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.away) + " into " + std::to_string(c.kept));
    messages_.clear();
    const std::uint32_t a = Person("John Smith"), b = Person("John Smith");
    const std::u16string away(c.away, u'a'), kept(c.kept, u'k');
    Notes_SetIndText(file_, a, away.c_str());
    Notes_SetIndText(file_, b, kept.c_str());
    EXPECT_EQ(Merge(a, b) & kMatchNotesCombined, kMatchNotesCombined);
    const std::u16string joined = NoteOf(b);
    EXPECT_EQ(joined.size(), c.expected);
    EXPECT_EQ(joined.substr(0, std::min(c.kept, c.expected)), kept.substr(0, c.expected));
    EXPECT_EQ(joined.substr(std::min(c.kept, c.expected)),
              std::u16string(c.expected - std::min(c.kept, c.expected), u'a'));
    EXPECT_EQ(messages_.size(), c.told ? 1u : 0u);
  }
  // Equal notes are not doubled.
  const std::uint32_t a = Person("Ann Lee"), b = Person("Ann Lee");
  Notes_SetIndText(file_, a, u"same");
  Notes_SetIndText(file_, b, u"same");
  EXPECT_EQ(Merge(a, b) & kMatchNotesCombined, 0u);
  EXPECT_EQ(NoteOf(b), u"same");
  ExpectClean();
}

TEST_F(RecordMergeRunTest, ChosenNotesChangeOwner) {
  // The notes attachment taken through the choice list belongs to b afterwards.
  const std::uint32_t a = Person("John Smith"), b = Person("John Smith");
  Notes_SetIndText(file_, a, u"from a");
  const std::uint32_t note = Ind_GetAttach(file_, a, IND_ATTCHS, kAttachNote);
  const FactPair choices[] = {{IND_ATTCHS, 0, 0}, {}};
  Merge(a, b, choices, 1);
  EXPECT_EQ(Ind_GetAttach(file_, b, IND_ATTCHS, kAttachNote), note);
  EXPECT_EQ(Attch_GetIndOwner(file_, note, ATTCH_IND_OWNER), b);
  EXPECT_EQ(NoteOf(b), u"from a");
  ExpectClean();
}

}  // namespace

namespace {

TEST_F(RecordMergeRunTest, ChildrenPastTheLimitAreToldOfOnce) {
  const std::uint32_t h = Person("John Smith"), w = Person("Mary Jones", kSexFemale);
  const std::uint32_t kept = Marry(h, w);
  for (std::uint32_t i = 0; i < kMergeMaxChildren; ++i) Child(kept, Person("Kid Smith"));
  const std::uint32_t away = Marry(0, 0);
  const std::uint32_t c1 = Person("Tom Smith"), c2 = Person("Sue Smith", kSexFemale);
  Child(away, c1);
  Child(away, c2);
  Merge_Marriages(nullptr, nullptr, file_, away, kept, nullptr, 0);
  EXPECT_FALSE(Rec_IsMarriage(file_, away));
  EXPECT_EQ(Mrg_GetChildCount(file_, kept), kMergeMaxChildren);
  EXPECT_TRUE(Parents(c1).empty());
  EXPECT_EQ(messages_.size(), 1u);
  ExpectClean();
}

}  // namespace
