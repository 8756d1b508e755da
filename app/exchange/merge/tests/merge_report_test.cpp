// The merge report's lines over small merge contexts: which sections a merge before and after
// shows and in which order, the separators, the detail lines of a pair, the names on a pair's
// first line only, and what is shown for records gone since they were paired.
#include "app/exchange/merge/merge_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/tests/merge_fixture.h"
#include "app/names/master_source.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"

namespace {

class MergeReportLinesTest : public MergeFamilyTest {
 protected:
  void SetUp() override {
    MergeFamilyTest::SetUp();
    // The open file: a and c paired with newcomers, e alone; newcomers b, d, f after them.
    a_ = Person("John /Smith/", kSexMale, Ymd(1900, 1, 1));
    c_ = Person("Mary /Brown/", kSexFemale, Ymd(1910, 5, 5));
    e_ = Person("Alone /Here/", kSexMale, Ymd(1920));
    b_ = Person("Jon /Smith/", kSexMale, Ymd(1901, 2, 2));
    SetDate(b_, IND_DATE_1, Ymd(1970));
    d_ = Person("Mary /Brown/", kSexFemale, Ymd(1910, 5, 5));
    f_ = Person("New /Comer/", kSexMale, Ymd(1930));
    s1_ = Source(u"Parish register", u"Vicar");
    s2_ = Source(u"Parish register", u"Curate");
    s3_ = Source(u"Census", u"");
    MergeContext_Init(&context_, nullptr, nullptr, file_);
    MergeContext_InitLists(&context_);
    context_.appendBase = b_;
    // Before the merge the file had s1 only; s2 and s3 came in.
    context_.sourcesBefore =
        static_cast<std::uint32_t*>(Huge_Alloc(2 * sizeof(std::uint32_t), 406));
    context_.sourcesBefore[0] = s1_;
    context_.sourcesBefore[1] = 0;
  }
  void TearDown() override {
    MergeReport_FreeLines(&view_);
    MergeContext_Free(&context_);
    MergeFamilyTest::TearDown();
  }
  // Sources of one title are what the merge pairs, so the fields are set on a new record.
  std::uint32_t Source(const char16_t* title, const char16_t* author) {
    const char16_t* texts[kMasterSourceTexts] = {title, author};
    const std::uint32_t source = MasterSource_Create(file_, 0);
    MasterSource_SetFields(file_, source, 0, texts, 0);
    return source;
  }
  void Pair(MergeListIndex list, std::uint32_t first, std::uint32_t second,
            std::uint32_t flags = 0) {
    const MatchEntry e{first, second, 0, flags};
    MatchList_Add(MergeContext_List(&context_, list), &e);
  }
  void Build(int mode) {
    MergeReport_FreeLines(&view_);
    view_ = MergeReportView{};
    view_.context = &context_;
    view_.mode = mode;
    if (mode == 1) MergeReport_MarkUnmerged(&view_);
    MergeReport_BuildLines(&view_);
  }
  // The lines as "category" for plain lines, "H<category>" for headers and "-" for separators,
  // a reason or field code after a colon.
  std::string Shape() const {
    std::string out;
    for (std::uint32_t i = 0; i < view_.lineCount; ++i) {
      const MergeReportLine& l = view_.lines[i];
      if (!out.empty()) out += ' ';
      if (l.category == kMergeCatSeparator) {
        out += '-';
        continue;
      }
      out += (l.header != 0 ? "H" : "") + std::to_string(l.category);
      if (l.header == 0 && l.code != 0) out += ":" + std::to_string(l.code);
    }
    return out;
  }
  std::string Cell(std::uint32_t line, int column) {
    return MergeReport_CellText(&view_, line, column);
  }
  std::uint32_t FindLine(int category, std::int32_t code) const {
    for (std::uint32_t i = 0; i < view_.lineCount; ++i) {
      if (view_.lines[i].header == 0 && view_.lines[i].category == category &&
          view_.lines[i].code == code) {
        return i;
      }
    }
    return view_.lineCount;
  }

  std::uint32_t a_, b_, c_, d_, e_, f_, s1_, s2_, s3_;
  MergeContext context_;
  MergeReportView view_{};
};

TEST_F(MergeReportLinesTest, SectionsFollowTheModeAndWhetherAFileIsAppended) {
  struct Case {
    const char* name;
    int mode;
    bool appending;
    const char* shape;
  } cases[] = {
      // Before: the differing sources, the unpaired new source, the likely pair's differing
      // facts (name, birth and death dates), the individuals alone on either side, the exact
      // pair.
      {"appending before", 0, true,
       "H24 H13 13:187 - H15 15 - H1 1:1 1:8 1:9 - H3 3 - H4 4 - H2 2"},
      // Within one file nobody is unpaired and no source is new.
      {"duplicates before", 0, false, "H24 H13 13:187 - H1 1:1 1:8 1:9 - H2 2"},
      // After: the unpaired new source, the merged source pair, the merged likely pair with its
      // combined notes, and the exact pair that was not merged (among the pairs not merged).
      {"appending after", 1, true, "H24 H15 15 - H18 18 - H3 3 - H4 4 - H11 11 11:351 - H10 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (MatchList* list : context_.lists) MatchList_Free(list);
    context_.appendBase = c.appending ? b_ : 0;
    const std::uint32_t merged = c.mode == 1 ? kMatchMerged : 0;
    Pair(kMergeLikely, a_, b_, merged | (c.mode == 1 ? kMatchNotesCombined : 0));
    Pair(kMergeExact, c_, d_);
    Pair(kMergeSrcDiffer, s1_, s2_, c.mode == 1 ? kSourcePairMerge : 0);
    Build(c.mode);
    EXPECT_EQ(Shape(), c.shape);
  }
}

TEST_F(MergeReportLinesTest, APairShowsItsNamesOnItsFirstLineAndWhatDiffersOnEach) {
  Pair(kMergeLikely, a_, b_);
  Build(0);
  // Three differing facts give three lines: the name, the birth and the death.
  const std::uint32_t name = FindLine(1, IND_NAME);
  const std::uint32_t birth = FindLine(1, IND_DATE_0);
  const std::uint32_t death = FindLine(1, IND_DATE_1);
  ASSERT_LT(name, view_.lineCount);
  ASSERT_EQ(birth, name + 1);
  ASSERT_EQ(death, name + 2);
  // Column 1 the second record, column 2 the first, each with its birth date, on the first
  // line only.
  EXPECT_EQ(Cell(name, 1).rfind("Jon ", 0), 0u) << Cell(name, 1);
  EXPECT_NE(Cell(name, 1).find("1901"), std::string::npos) << Cell(name, 1);
  EXPECT_EQ(Cell(name, 2).rfind("John ", 0), 0u) << Cell(name, 2);
  EXPECT_NE(Cell(name, 2).find("1900"), std::string::npos) << Cell(name, 2);
  for (std::uint32_t line : {birth, death}) {
    EXPECT_EQ(Cell(line, 1), "");
    EXPECT_EQ(Cell(line, 2), "");
  }
  EXPECT_FALSE(Cell(birth, 3).empty());
  EXPECT_NE(Cell(birth, 3), Cell(death, 3));
  // The header names the section and has no third column.
  EXPECT_FALSE(Cell(name - 1, 1).empty());
  EXPECT_EQ(Cell(name - 1, 3), "");
  // The detail texts name each side's value.
  std::string first, second;
  MergeReport_DetailTexts(&view_, birth, &first, &second);
  EXPECT_EQ(first.rfind("First: ", 0), 0u) << first;
  EXPECT_NE(first.find("1900"), std::string::npos) << first;
  EXPECT_NE(second.find("1901"), std::string::npos) << second;
  // A header line has no details.
  MergeReport_DetailTexts(&view_, name - 1, &first, &second);
  EXPECT_EQ(first + second, "");
}

// Lists that name records deleted since, or ids the file never had, give a line with the
// deleted text and no comparison; a source pair without titles gives empty names.
TEST_F(MergeReportLinesTest, RecordsGoneSinceTheyWerePairedAreShownAsDeleted) {
  Ind_Delete(file_, b_);
  Pair(kMergeLikely, a_, b_);
  Pair(kMergeLikely, c_, 900000);
  Pair(kMergeExact, e_, d_, kMatchMemberDeleted);
  Ind_Delete(file_, d_);
  context_.appendBase = 0;
  Build(0);
  EXPECT_EQ(Shape(), "H24 H1 1 1 - H2 2");
  const std::string deleted = String_Load(kStrMergeDeleted);
  EXPECT_EQ(Cell(FindLine(1, 0), 1), deleted);
  EXPECT_EQ(Cell(FindLine(1, 0) + 1, 1), deleted);
  // The newcomer deleted in the unmatched list shows the merged-away variant.
  EXPECT_EQ(Cell(FindLine(2, 0), 1), String_Load(kStrMergeMergedAway));
  // Nothing of a record that is not there is read for its details.
  std::string first, second;
  MergeReport_DetailTexts(&view_, FindLine(1, 0) + 1, &first, &second);
  EXPECT_EQ(second, String_Load(kStrMergeSecondSide) + deleted);
}

}  // namespace
