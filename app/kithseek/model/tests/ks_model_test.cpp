// The report model over a real family file: its research journal, a report stream filled as a
// search fills it, and a result section laid out as the result build lays it out.
#include "app/kithseek/model/ks_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_group.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/undo_steps.h"

namespace {

constexpr std::uint32_t kFamilyVolume = 1;  // listed, record ids, family-grouped (flag 7)
constexpr std::uint32_t kRecordVolume = 2;  // listed, record ids
constexpr std::uint32_t kPlainVolume = 3;   // listed

std::uint32_t Kind(const KsLine* l) { return l->w[0] & kKsLineKindMask; }

class KsModelTest : public FamilyFileTest {
 protected:
  void SetUp() override {
    FamilyFileTest::SetUp();
    StartDataLayer();
    KsReport_Start();
    file_ = DB_CreateDefault(Path("model.gvx").c_str());
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    husband_ = Fam_NewIndividual(file_, 1);
    wife_ = Fam_NewIndividual(file_, 2);
    a_ = Fam_NewIndividual(file_, 1);
    b_ = Fam_NewIndividual(file_, 2);
    c_ = Fam_NewIndividual(file_, 1);
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, husband_, mrg, 1, 0);
    Fam_AttachSpouse(file_, wife_, mrg, 0, 0);
    std::vector<TestVolume> volumes = TestVolumes(3);
    volumes[0].flags = "1A";
    volumes[1].flags = "32";  // record ids, one match a record
    volumes[2].flags = "1";
    TestVolumeTable(&volumes_.t, volumes);
    KsFile_Construct(&ks_);
    ASSERT_EQ(KsFile_Open(&ks_, file_, &volumes_.t, 1, kKsOpenAll), 0);
    // Three individuals on one record, a's hit with two index entries; the couple on two
    // records of the family-grouped volume; two hits alone.
    Hit(a_, kRecordVolume, 100, "Anna");
    Hit(a_, kRecordVolume, 100, "Ann");
    Hit(b_, kRecordVolume, 100, "Berta");
    Hit(c_, kRecordVolume, 100, "Carl");
    Hit(husband_, kFamilyVolume, 200, "Hans");
    Hit(wife_, kFamilyVolume, 201, "Hilde");
    Hit(c_, kPlainVolume, 0, "Carl");
    Hit(husband_, kRecordVolume, 300, "Hans");
    for (std::uint32_t n = KsFile_NextMatch(&ks_, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&ks_, n)) {
      *KsFile_MatchWord(&ks_, n) |= 14u << kKsWordScoreShift;  // score 1: class 5
    }
    KsFile_Rewrite(&ks_);
    KsModel_Construct(&model_);
    KsModel_Attach(&model_, &ks_, &volumes_.t, file_);
    Build();
  }
  void TearDown() override {
    KsModel_Destruct(&model_);
    KsFile_Close(&ks_);
    if (file_ != nullptr) DB_Close(file_);
    KsReport_Stop();
    FamilyFileTest::TearDown();
  }

  void Hit(std::uint32_t ind, std::uint32_t volume, std::uint32_t record, const char* first) {
    KsFile_AddMatch(&ks_, ind, volume, 0, 0, record, first, "Name");
  }
  std::uint32_t Match(std::uint32_t ind, std::uint32_t volume, std::uint32_t record) {
    const std::uint32_t n = KsFile_FindMatch(&ks_, ind, volume, record);
    EXPECT_NE(n, kKsNoMatch);
    return n;
  }

  std::int32_t Append(std::int32_t block, std::uint32_t kind, std::uint32_t ref,
                      std::uint32_t extra = 0) {
    const std::int32_t l = KsModel_InsertLine(&model_, kind, block, -1);
    KsLine* line = KsModel_Line(&model_, static_cast<std::uint32_t>(l));
    line->w[0] |= extra;
    line->w[1] = ref;
    return l;
  }
  std::int32_t OpenByHand(std::int32_t line) {
    KsModel_Line(&model_, static_cast<std::uint32_t>(line))->w[0] |= kKsLineOpen;
    return KsModel_NewBlock(&model_, line);
  }

  // The lines as a rebuild and an opened result section leave them: the journal's tasks in
  // the root, the results task open with its summary, the title row of category 2 open with its
  // header, a record group of three, a family group of the couple and two single matches, and
  // the closed title row of category 4.
  void Build() {
    HugeBuf_Free(&model_.lines);
    model_.rowTotal = 0;
    KsModel_NewBlock(&model_, -1);
    std::int32_t results = -1;
    for (std::uint32_t n = 1; n <= TodoList_SlotCount(&model_.todo); ++n) {
      const std::uint16_t type = TodoList_Type(&model_.todo, n);
      if (type == 0 || type == 22 || type == 23) continue;
      const std::int32_t l = Append(0, type, n, 1u << kKsLineCountShift);
      if (type == kKsLineTodoResults && results < 0) results = l;
    }
    ASSERT_GE(results, 0);
    const std::int32_t section = OpenByHand(results);
    Append(section, kKsLineSummary, kKsSummaryRef, 1u << kKsLineCountShift);
    KsModel_Line(&model_, KsModel_LineCount(&model_) - 2)->w[4] = kKsSummaryFlag;
    const std::int32_t row2 = Append(section, kKsLineCategory, kKsRowTitle | 2 << kKsRowCategoryShift);
    Append(section, kKsLineCategory, kKsRowTitle | 4 << kKsRowCategoryShift);
    const std::int32_t category = OpenByHand(row2);
    Append(category, kKsLineHeader, 0, kKsLineMarked);
    const std::uint32_t five = 5u << kKsLineValueShift;
    Append(category, kKsLineGroup, Match(a_, kRecordVolume, 100), five | 3u << kKsLineCountShift);
    Append(category, kKsLineFamilyGroup, Match(husband_, kFamilyVolume, 200),
           five | 2u << kKsLineCountShift);
    Append(category, kKsLineSingle, Match(c_, kPlainVolume, 0), five | 1u << kKsLineCountShift);
    Append(category, kKsLineSingle, Match(husband_, kRecordVolume, 300),
           five | 1u << kKsLineCountShift);
    ASSERT_TRUE(KsModel_CheckLines(&model_));
  }

  // The first line of a kind in display order.
  KsCursor Find(std::uint32_t kind, std::uint32_t nth = 0) {
    KsCursor c;
    for (KsModel_Step(&model_, &c, 1); c.valid; KsModel_Step(&model_, &c, 1)) {
      if (KsModel_LineKind(&model_, &c) == kind && nth-- == 0) return c;
    }
    ADD_FAILURE() << "no line of kind " << kind;
    return c;
  }

  struct Row {
    std::int32_t line;
    std::uint32_t detail;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> Rows(int direction) {
    std::vector<Row> rows;
    KsCursor c;
    for (KsModel_Step(&model_, &c, direction); c.valid; KsModel_Step(&model_, &c, direction)) {
      rows.push_back({c.line, c.detail});
      if (rows.size() > 100000) break;
    }
    return rows;
  }
  std::uint32_t Links() {
    std::uint32_t links = 0;
    for (std::uint32_t i = 0; i < KsModel_LineCount(&model_); ++i) {
      links += Kind(KsModel_Line(&model_, i)) == kKsLineLink;
    }
    return links;
  }
  // The invariants, and the rows walked forward are those walked back, reversed.
  void ExpectSound(const std::string& after) {
    SCOPED_TRACE(after);
    EXPECT_TRUE(KsModel_CheckLines(&model_));
    std::vector<Row> forward = Rows(1);
    std::vector<Row> back = Rows(-1);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(forward, back);
    EXPECT_EQ(forward.size() + Links(), KsModel_RowTotal(&model_));
  }
  std::vector<std::uint32_t> Kinds() {
    std::vector<std::uint32_t> kinds;
    for (const Row& r : Rows(1)) {
      KsCursor c;
      c.valid = 1;
      c.line = r.line;
      c.detail = r.detail;
      kinds.push_back(KsModel_LineKind(&model_, &c));
    }
    return kinds;
  }
  std::vector<std::uint8_t> Bytes() {
    const std::uint32_t n = HugeBuf_Length(&model_.lines);
    const std::uint8_t* p = n == 0 ? nullptr : HugeBuf_Ptr(&model_.lines, 0);
    return std::vector<std::uint8_t>(p, p + n);
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t husband_ = 0, wife_ = 0, a_ = 0, b_ = 0, c_ = 0;
  TestTable volumes_;
  KsFile ks_;
  KsModel model_;
};

TEST_F(KsModelTest, LinesWalkInDisplayOrderThroughLinksAndFrames) {
  // Tasks 5, 1, the open results task with its section, then task 8.
  const std::vector<std::uint32_t> expected = {5, 1, 7, 23, 16, 9, 10, 11, 13, 13, 16, 8};
  EXPECT_EQ(Kinds(), expected);
  ExpectSound("built");
  KsCursor summary = Find(kKsLineSummary);
  EXPECT_EQ(KsModel_IsExpanded(&model_, &summary), 1u);
  EXPECT_EQ(KsModel_LineCategory(&model_, KsModel_Line(&model_, summary.line)), 6u);
  KsCursor group = Find(kKsLineGroup);
  EXPECT_EQ(KsModel_GroupSize(&model_, &group), 3u);
  EXPECT_EQ(KsModel_LineIndividual(&model_, &group), a_);
  EXPECT_EQ(KsModel_LineRecord(&model_, &group), 100u);
  EXPECT_EQ(KsModel_LineScoreClass(&model_, &group), 5);
  EXPECT_EQ(KsModel_MatchCategory(&model_, KsModel_Line(&model_, group.line)), 2u);
  EXPECT_EQ(KsModel_LineTitle(&model_, &group), "");  // no explanation task
  // A model with no lines.
  KsModel empty;
  KsModel_Construct(&empty);
  EXPECT_EQ(KsModel_RootBlock(&empty), -1);
  EXPECT_FALSE(KsModel_HasLines(&empty));
  KsCursor c;
  KsModel_Step(&empty, &c, 1);
  EXPECT_FALSE(c.valid);
  KsModel_Destruct(&empty);
}

TEST_F(KsModelTest, LineClassesAndOpenStatesFollowTheKind) {
  struct Case {
    std::uint32_t kind, line_class;
  };
  for (const Case& c : {Case{1, 0}, {3, 0}, {8, 0}, {6, 1}, {2, 3}, {4, 3}, {5, 3}, {7, 3},
                        {9, 1}, {12, 1}, {15, 1}, {16, 1}, {17, 2}, {18, 2}, {20, 2}, {22, 3},
                        {23, 1}, {0, 3}, {24, 3}, {31, 3}}) {
    EXPECT_EQ(KsModel_LineClass(c.kind), c.line_class) << "kind " << c.kind;
  }
  KsCursor group = Find(kKsLineGroup);
  group.detail = 3;
  EXPECT_EQ(KsModel_LineKind(&model_, &group), kKsLineDetail);
  EXPECT_EQ(KsModel_DetailRow(&group), 2);
  EXPECT_EQ(KsModel_IsExpanded(&model_, &group), 1u);
}

TEST_F(KsModelTest, OpeningAGroupAddsItsMembersWithTheirDetailRowsAndClosingPutsItBack) {
  KsCursor group = Find(kKsLineGroup);
  const std::vector<std::uint8_t> before = Bytes();
  const std::uint32_t total = KsModel_RowTotal(&model_);
  // Three members; a's match has two index entries, b's and c's one each.
  EXPECT_EQ(KsModel_Expand(&model_, &group, 0, kKsSetReport), 2 + 3 + (2 + 1 + 1));
  EXPECT_EQ(KsModel_LineKind(&model_, &group), kKsLineGroup);
  EXPECT_EQ(KsModel_IsExpanded(&model_, &group), 1u);
  // Members new first, then by falling match index: c, b, then a with its two rows.
  const std::vector<std::uint32_t> kinds = {5, 1, 7, 23, 16, 9, 10, 14, 12, 15, 12, 15, 12,
                                            15, 15, 11, 13, 13, 16, 8};
  EXPECT_EQ(Kinds(), kinds);
  ExpectSound("group open");
  // Opening again changes nothing.
  EXPECT_EQ(KsModel_Expand(&model_, &group, 0, kKsSetReport), 0);

  // A member closed alone, then a closed member closes its group.
  KsCursor member = Find(kKsLineMember, 2);
  EXPECT_EQ(KsModel_LineIndividual(&model_, &member), a_);
  EXPECT_EQ(KsModel_Collapse(&model_, &member), -2);
  ExpectSound("member closed");
  EXPECT_EQ(KsModel_Collapse(&model_, &member), -(1 + 1 + 3 + 1 + 1));
  EXPECT_EQ(KsModel_RowTotal(&model_), total);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(member.line, Find(kKsLineGroup).line);

  // The family group stands for both spouses' matches; the section closes whole, open groups
  // and their detail rows with it.
  KsCursor family = Find(kKsLineFamilyGroup);
  EXPECT_EQ(KsModel_Expand(&model_, &family, 0, kKsSetReport), 2 + 2 + 2);
  KsCursor results = Find(kKsLineTodoResults);
  const std::uint32_t todo_rows = 4;  // tasks 5, 1, 7 and 8
  KsModel_Collapse(&model_, &results);
  EXPECT_EQ(KsModel_RowTotal(&model_), todo_rows);
  EXPECT_EQ(KsModel_LineCount(&model_), 3 + todo_rows);
  ExpectSound("section closed");
}

TEST_F(KsModelTest, DoneStatesSpreadThroughGroupsAndRemoveWhatTheOptionsHide) {
  KsCursor group = Find(kKsLineGroup);
  KsModel_Expand(&model_, &group, 0, kKsSetReport);
  const std::uint32_t ma = Match(a_, kRecordVolume, 100), mb = Match(b_, kRecordVolume, 100),
                      mc = Match(c_, kRecordVolume, 100);
  auto checked = [&](std::uint32_t n) { return KsFile_MatchChecked(&ks_, n); };
  // Members one by one: the group is done only with the last of them.
  KsCursor m1 = Find(kKsLineMember, 0), m2 = Find(kKsLineMember, 1), m3 = Find(kKsLineMember, 2);
  EXPECT_EQ(KsModel_SetChecked(&model_, &m1, 1, 0), 0);
  EXPECT_EQ(KsModel_SetChecked(&model_, &m2, 1, 0), 0);
  EXPECT_FALSE(KsModel_IsChecked(&model_, &group));
  EXPECT_EQ(KsModel_SetChecked(&model_, &m3, 1, 0), 1);
  EXPECT_TRUE(KsModel_IsChecked(&model_, &group));
  // One member not done clears the group at once.
  EXPECT_EQ(KsModel_SetChecked(&model_, &m2, 0, 0), 1);
  EXPECT_FALSE(KsModel_IsChecked(&model_, &group));
  // The group line checks every match of its key; alone, only the line.
  EXPECT_EQ(KsModel_SetChecked(&model_, &group, 0, 0), 1);  // open: its members changed
  EXPECT_FALSE(checked(ma) || checked(mb) || checked(mc));
  EXPECT_EQ(KsModel_SetChecked(&model_, &group, 1, 1), 1);
  EXPECT_FALSE(checked(ma) || checked(mb) || checked(mc));
  EXPECT_EQ(KsModel_SetChecked(&model_, &group, 1, 0), 1);
  EXPECT_TRUE(checked(ma) && checked(mb) && checked(mc));
  ExpectSound("checked");

  // A second line of the same key takes the state; with done lines hidden it goes.
  KsCursor single = Find(kKsLineSingle, 0);
  const std::uint32_t n = KsModel_LineRef(&model_, &single);
  const std::int32_t twin = KsModel_InsertLine(&model_, kKsLineSingle, KsModel_BlockOf(&model_, single.line),
                                               single.line);
  KsModel_ShiftRefs(&model_, twin, 1);
  KsModel_Line(&model_, static_cast<std::uint32_t>(twin))->w[1] = n;
  ExpectSound("twin added");
  model_.showChecked = 0;
  KsCursor first = Find(kKsLineSingle, 0);
  const std::uint32_t singles = 3;
  EXPECT_EQ(KsModel_SetChecked(&model_, &first, 1, 0), 2);
  EXPECT_TRUE(KsFile_MatchChecked(&ks_, n));
  std::uint32_t left = 0;
  for (std::uint32_t k : Kinds()) left += k == kKsLineSingle;
  EXPECT_EQ(left, singles - 1);
  EXPECT_EQ(first.valid, 1u);
  EXPECT_EQ(KsModel_LineRef(&model_, &first), n);  // the cursor followed its line
  ExpectSound("twin removed");

  // A task marked done while done tasks are hidden leaves the lines.
  KsCursor task = Find(1);
  const std::uint32_t record = KsModel_LineRef(&model_, &task);
  EXPECT_EQ(KsModel_SetChecked(&model_, &task, 1, 0), 2);
  EXPECT_TRUE(TodoList_Flag(&model_.todo, record, TODO_DONE));
  EXPECT_EQ(KsModel_LineKind(&model_, &task), kKsLineTodoResults);  // the next row
  ExpectSound("task removed");
}

TEST_F(KsModelTest, MarksAndMatchSets) {
  const std::uint32_t h = Match(husband_, kFamilyVolume, 200), w = Match(wife_, kFamilyVolume, 201);
  std::vector<std::uint32_t> set;
  KsModel_MatchSet(&model_, w, &set);
  EXPECT_EQ(set, (std::vector<std::uint32_t>{std::max(h, w), std::min(h, w)}));
  KsModel_MatchSet(&model_, Match(husband_, kRecordVolume, 300), &set);
  EXPECT_EQ(set.size(), 1u);  // not a family-grouped volume
  KsModel_KeySet(&model_, kRecordVolume, 100, 0, 5, &set);
  EXPECT_EQ(set.size(), 3u);
  KsModel_KeySet(&model_, kRecordVolume, 100, 0, 4, &set);
  EXPECT_TRUE(set.empty());
  // Old matches after new ones.
  const std::uint32_t ma = Match(a_, kRecordVolume, 100);
  *KsFile_MatchWord(&ks_, ma) &= ~kKsWordNew;
  KsModel_KeySet(&model_, kRecordVolume, 100, 0, 5, &set);
  EXPECT_EQ(set.back(), ma);
  // The earliest-born of a record's individuals, passing over nobody.
  Ind_SetFactDate(file_, b_, IND_DATE_0, date_low(DateSet(1850, 0, 0, kDateExact)),
                  date_high(DateSet(1850, 0, 0, kDateExact)));
  Ind_SetFactDate(file_, c_, IND_DATE_0, date_low(DateSet(1820, 0, 0, kDateExact)),
                  date_high(DateSet(1820, 0, 0, kDateExact)));
  KsCursor group = Find(kKsLineGroup);
  EXPECT_EQ(KsModel_GroupPerson(&model_, &group, 0), c_);

  KsCursor family = Find(kKsLineFamilyGroup);
  EXPECT_EQ(KsModel_SetMarked(&model_, &family, 1), 0);
  EXPECT_TRUE(KsFile_MatchMarked(&ks_, h) && KsFile_MatchMarked(&ks_, w));
  EXPECT_TRUE(KsModel_IsMarked(&model_, &family));
  KsModel_Expand(&model_, &family, 0, kKsSetReport);
  KsCursor member = Find(kKsLineMember, 1);
  EXPECT_EQ(KsModel_SetMarked(&model_, &member, 0), 1);  // the open group's members changed
  EXPECT_FALSE(KsFile_MatchMarked(&ks_, h) || KsFile_MatchMarked(&ks_, w));
}

TEST_F(KsModelTest, EachViewStopsOnItsOwnRows) {
  KsCursor legend = Find(kKsLineTodoLegend);
  KsModel_Expand(&model_, &legend, 0, kKsSetJournal);
  struct Case {
    std::uint16_t set;
    std::vector<std::uint32_t> kinds;
  };
  const std::uint32_t legend_rows = KsLegend_RowCount(0);
  ASSERT_GT(legend_rows, 0u);
  std::vector<std::uint32_t> journal = {1, 8};
  journal.insert(journal.begin(), legend_rows, kKsLineLegend);
  for (const Case& c : {Case{kKsSetJournal, journal},
                        Case{kKsSetReport, {6 + 0, 23, 16, 9, 10, 11, 13, 13, 16}}}) {
    model_.setNumber = c.set;
    std::vector<std::uint32_t> seen;
    KsCursor cur;
    for (KsModel_StepSelectable(&model_, &cur, 1); cur.valid; KsModel_StepSelectable(&model_, &cur, 1)) {
      seen.push_back(KsModel_LineKind(&model_, &cur));
    }
    std::vector<std::uint32_t> expected = c.kinds;
    if (c.set == kKsSetReport) expected.erase(expected.begin());  // no CD task in this journal
    EXPECT_EQ(seen, expected) << "set " << c.set;
  }
  // The legend task opens in the journal and closes in the report.
  model_.setNumber = kKsSetReport;
  EXPECT_EQ(KsModel_ToggleLegendTodo(&model_), -static_cast<std::int32_t>(legend_rows) - 1);
  EXPECT_EQ(KsModel_ToggleLegendTodo(&model_), 0);
  model_.setNumber = kKsSetJournal;
  EXPECT_EQ(KsModel_ToggleLegendTodo(&model_), static_cast<std::int32_t>(legend_rows) + 1);
  KsCursor first;
  KsModel_FindLegendTodo(&model_, &first, 1);
  EXPECT_EQ(KsModel_LineKind(&model_, &first), kKsLineLegend);
  ExpectSound("legend");
}

TEST_F(KsModelTest, NextResultGoesFromGroupToGroupAndOutOfTheSection) {
  KsCursor c = Find(kKsLineHeader);
  std::vector<std::uint32_t> seen;
  while (KsModel_NextResult(&model_, &c) == 1 && seen.size() < 10) {
    seen.push_back(KsModel_LineKind(&model_, &c));
  }
  // The first result of category 2, the next groups, then the task after the section.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 11, 13, 13, 8}));
  // A group open: past its members to the next group.
  KsCursor group = Find(kKsLineGroup);
  KsModel_Expand(&model_, &group, 0, kKsSetReport);
  KsCursor from = Find(kKsLineGroup);
  EXPECT_EQ(KsModel_NextResult(&model_, &from), 1);
  EXPECT_EQ(KsModel_LineKind(&model_, &from), kKsLineFamilyGroup);
  KsCursor results;
  KsModel_FindResultsTodo(&model_, &results);
  EXPECT_EQ(KsModel_LineKind(&model_, &results), kKsLineTodoResults);
}

TEST_F(KsModelTest, PositionsFindTheSameLinesAfterARebuild) {
  KsCursor family = Find(kKsLineFamilyGroup);
  KsModel_Expand(&model_, &family, 0, kKsSetReport);
  KsCursor member = Find(kKsLineMember);
  KsModel_Expand(&model_, &member, 0, kKsSetReport);  // already open: nothing
  KsCursor legend = Find(kKsLineTodoLegend);
  KsModel_Expand(&model_, &legend, 0, kKsSetJournal);
  KsCursor single = Find(kKsLineSingle, 1);
  const std::uint32_t match = KsModel_LineRef(&model_, &single);
  const KsPosition where = *KsModel_PositionOf(&model_, &single);
  KsCursor row = Find(kKsLineCategory, 1);
  const KsPosition row_where = *KsModel_PositionOf(&model_, &row);
  std::vector<KsPosition> open;
  KsModel_OpenLines(&model_, &open);
  const std::vector<std::uint32_t> kinds = Kinds();

  // A new task first in the journal moves every line.
  const std::uint32_t n = TodoList_Add(&model_.todo, false);
  TodoList_SetType(&model_.todo, n, 1);
  Build();
  KsModel_ReopenLines(&model_, open);
  std::vector<std::uint32_t> now = Kinds();
  now.erase(std::find(now.begin() + 1 + KsLegend_RowCount(0) + 1, now.end(), 1u));
  EXPECT_EQ(now, kinds);
  KsCursor found;
  KsModel_FindPosition(&model_, &where, &found);
  ASSERT_TRUE(found.valid);
  EXPECT_NE(found.line, single.line);
  EXPECT_EQ(KsModel_LineRef(&model_, &found), match);
  KsModel_FindPosition(&model_, &row_where, &found);
  EXPECT_EQ(KsModel_LineKind(&model_, &found), kKsLineCategory);
  EXPECT_EQ(KsModel_RowCategory(&model_, &found), 4u);
  ExpectSound("reopened");
  // A legend row describes nothing.
  KsCursor text = Find(kKsLineLegend);
  KsModel_FindPosition(&model_, KsModel_PositionOf(&model_, &text), &found);
  EXPECT_FALSE(found.valid);
}

TEST_F(KsModelTest, SavedLinesLoadLineForLineAndDamagedOnesAreRefused) {
  KsCursor group = Find(kKsLineGroup);
  KsModel_Expand(&model_, &group, 0, kKsSetReport);
  const std::vector<std::uint8_t> lines = Bytes();
  const std::uint32_t total = KsModel_RowTotal(&model_);
  HugeBuf saved;
  HugeBuf_Init(&saved);
  KsModel_SaveLines(&model_, &saved);
  ASSERT_EQ(KsModel_LoadLines(&model_, &saved, 0, kKsSetReport), 1);
  EXPECT_EQ(Bytes(), lines);
  EXPECT_EQ(KsModel_RowTotal(&model_), total);

  // Each damage, saved as the model would save it, is refused and leaves no lines.
  struct Damage {
    const char* what;
    std::uint32_t line, word, value;
  };
  const std::uint32_t count = KsModel_LineCount(&model_);
  std::uint32_t link = 0, head = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (Kind(KsModel_Line(&model_, i)) == kKsLineLink) link = i;
  }
  head = KsModel_Line(&model_, link)->w[1];
  for (const Damage& d : {Damage{"size frame", 1, 1, 4}, {"closing frame", count - 1, 1, 2},
                          {"link to a content line", link, 1, head + 2},
                          {"head naming another line", head, 1, 1},
                          {"task that is gone", 2, 1, 1500}, {"match past the words", count - 2, 1, 9999},
                          {"stored detail row kind", 3, 0, kKsLineDetail},
                          {"open member rows", head + 4, 0, KsModel_Line(&model_, head + 4)->w[0] + (1u << kKsLineCountShift)}}) {
    SCOPED_TRACE(d.what);
    HugeBuf bad;
    HugeBuf_Init(&bad);
    HugeBuf_Free(&model_.lines);
    HugeBuf_Append(&model_.lines, lines.data(), static_cast<std::uint32_t>(lines.size()));
    model_.rowTotal = total;
    KsModel_Line(&model_, d.line)->w[d.word] = d.value;
    KsModel_SaveLines(&model_, &bad);
    EXPECT_EQ(KsModel_LoadLines(&model_, &bad, 0, kKsSetReport), 0);
    EXPECT_FALSE(KsModel_HasLines(&model_));
    EXPECT_EQ(KsModel_RowTotal(&model_), 0u);
    HugeBuf_Free(&bad);
  }
  // A row total that disagrees, a buffer cut short and bytes that are no saved lines.
  HugeBuf bad;
  HugeBuf_Init(&bad);
  HugeBuf_AppendRange(&bad, &saved, 0, HugeBuf_Length(&saved) - 4);
  const std::uint32_t wrong = total + 1;
  HugeBuf_Append(&bad, &wrong, 4);
  EXPECT_EQ(KsModel_LoadLines(&model_, &bad, 0, kKsSetReport), 0);
  HugeBuf_Truncate(&bad, 3);
  EXPECT_EQ(KsModel_LoadLines(&model_, &bad, 0, kKsSetReport), 0);
  HugeBuf_Clear(&bad);
  HugeBuf_Append(&bad, "not lines at all", 16);
  EXPECT_EQ(KsModel_LoadLines(&model_, &bad, 0, kKsSetReport), 0);
  HugeBuf_Free(&bad);
  HugeBuf_Free(&saved);
}

TEST_F(KsModelTest, StaleReferencesAreSkippedNotRead) {
  // A task deleted elsewhere: its line answers empty and checking it removes it.
  KsCursor task = Find(1);
  const std::uint32_t n = KsModel_LineRef(&model_, &task);
  TodoList_SetText(&model_.todo, n, TODO_NOTE1, "Visit the archive");
  EXPECT_EQ(KsModel_LineTitle(&model_, &task), "Visit the archive");
  TodoList_Delete(&model_.todo, n);
  EXPECT_EQ(KsModel_LineTitle(&model_, &task), "");
  EXPECT_FALSE(KsModel_IsChecked(&model_, &task));
  EXPECT_FALSE(KsModel_CheckLines(&model_));
  EXPECT_EQ(KsModel_SetChecked(&model_, &task, 1, 0), 2);
  EXPECT_TRUE(KsModel_CheckLines(&model_));
  // A line naming a match the stream no longer holds (its words shrank since the lines were
  // made): it opens to nothing and answers as a line of nothing.
  KsCursor single = Find(kKsLineSingle, 1);
  KsModel_Line(&model_, single.line)->w[1] = HugeBuf_Length(&ks_.words.data) / 4 + 3;
  const std::uint32_t rows = KsModel_RowTotal(&model_);
  EXPECT_EQ(KsModel_Expand(&model_, &single, 0, kKsSetReport), 0);
  EXPECT_EQ(KsModel_LineIndividual(&model_, &single), 0u);
  EXPECT_EQ(KsModel_LineVolume(&model_, &single), 0u);
  EXPECT_FALSE(KsModel_IsChecked(&model_, &single));
  EXPECT_EQ(KsModel_SetChecked(&model_, &single, 1, 0), 0);
  EXPECT_EQ(KsModel_SetMarked(&model_, &single, 1), 0);
  EXPECT_EQ(KsModel_RowTotal(&model_), rows);
  EXPECT_FALSE(KsModel_CheckLines(&model_));  // saved, such lines would be dropped
}

TEST_F(KsModelTest, TasksAddedAndDroppedTakeTheirLinesWithThem) {
  KsCursor cd;
  KsModel_AddTodo(&model_, kTodoTypeCd, &cd);
  ASSERT_TRUE(cd.valid);
  EXPECT_EQ(KsModel_LineKind(&model_, &cd), kKsLineTodoCd);
  EXPECT_EQ(date_low(KsModel_TodoDate(&model_, &cd)), kDateEmptyLow);  // a CD task has no date
  KsModel_SetLineTitle(&model_, &cd, "Order the census disc");
  EXPECT_EQ(KsModel_LineTitle(&model_, &cd), "Order the census disc");
  KsModel_SetLineStars(&model_, &cd, 3);
  EXPECT_EQ(TodoList_Stars(&model_.todo, KsModel_LineRef(&model_, &cd)), 3);
  ExpectSound("task added");
  KsModel_DropKind6Todos(&model_);
  const std::vector<std::uint32_t> kinds = Kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kKsLineTodoCd), 0);
  ExpectSound("CD tasks dropped");
}

// The journal's lines as a rebuild makes them from the style set's options.
class KsModelRebuildTest : public KsModelTest {
 protected:
  void SetUp() override {
    KsModelTest::SetUp();
    set_ = Style_NewSet(file_, 0);
    Option(0x6b000, 1);
    Option(0x6b800, 1);
  }
  void Option(StyleKey key, std::uint32_t v) { Style_SetValue(file_, set_, 0, 0, key, v, 0); }
  std::uint32_t Task(std::uint16_t type, const char* category, int year, const char* title) {
    const std::uint32_t n = TodoList_Add(&model_.todo, false);
    TodoList_SetType(&model_.todo, n, type);
    TodoList_SetText(&model_.todo, n, TODO_CATEGORY, category);
    TodoList_SetText(&model_.todo, n, TODO_NOTE1, title);
    TodoList_SetDate(&model_.todo, n, DateSet(static_cast<std::uint16_t>(year), 0, 0, kDateExact));
    return n;
  }
  std::vector<std::uint32_t> Refs() {
    std::vector<std::uint32_t> refs;
    for (const Row& r : Rows(1)) {
      KsCursor c;
      c.valid = 1;
      c.line = r.line;
      if (KsModel_IsTodoLine(KsModel_Line(&model_, r.line))) refs.push_back(KsModel_LineRef(&model_, &c));
    }
    return refs;
  }
  StyleSet set_ = 0;
};

TEST_F(KsModelRebuildTest, TasksSortByTheChosenCodesWithTheLegendTaskFirst) {
  // The journal's own tasks 1-4 (types 5, 1, 7, 8) have no category and no date.
  for (std::uint32_t n = 1; n <= 4; ++n) {
    TodoList_SetText(&model_.todo, n, TODO_NOTE1, ("Task " + std::to_string(n)).c_str());
  }
  const std::uint32_t b1 = Task(3, "Census", 1900, "Beta");
  const std::uint32_t a1 = Task(3, "census", 1900, "alpha");  // same category and date
  const std::uint32_t c0 = Task(3, "Church", 1850, "Gamma");
  const std::uint32_t c1 = Task(3, "Church", 1800, "Delta");
  struct Case {
    std::uint32_t choice;
    std::vector<std::uint32_t> order;
  };
  for (const Case& c : {
           // Category, then date: equal ones fall back to the title, then the record number.
           Case{3 | 4 << 6, {1, 2, 3, 4, a1, b1, c1, c0}},
           // Date only (the title after it): the undated tasks first.
           Case{4, {1, 2, 3, 4, c1, c0, a1, b1}},
           // 0 counts as 6 (stars, all equal here), then titles.
           Case{0, {1, 2, 3, 4, a1, b1, c1, c0}},
       }) {
    Option(0x6a000, c.choice);
    KsCursor none;
    KsModel_Rebuild(&model_, 0, set_, kKsSetJournal, &none);
    EXPECT_EQ(Refs(), c.order) << "choice " << c.choice;
    ExpectSound("sorted");
  }
}

TEST_F(KsModelRebuildTest, ARebuildHidesDoneTasksAndKeepsOpenLinesAndTheCursor) {
  const std::uint32_t done = Task(3, "Census", 1900, "Done already");
  TodoList_SetFlag(&model_.todo, done, TODO_DONE, true);
  const std::uint32_t open = Task(3, "Census", 1901, "Still to do");
  KsCursor none;
  KsModel_Rebuild(&model_, 0, set_, kKsSetJournal, &none);
  KsCursor legend = Find(kKsLineTodoLegend);
  KsModel_Expand(&model_, &legend, set_, kKsSetJournal);
  KsCursor cursor;
  for (KsModel_Step(&model_, &cursor, 1); KsModel_LineRef(&model_, &cursor) != open;) {
    KsModel_Step(&model_, &cursor, 1);
  }
  Option(0x6b000, 0);
  KsModel_Rebuild(&model_, 1, set_, kKsSetJournal, &cursor);
  const std::vector<std::uint32_t> refs = Refs();
  EXPECT_EQ(std::count(refs.begin(), refs.end(), done), 0);
  ASSERT_TRUE(cursor.valid);
  EXPECT_EQ(KsModel_LineRef(&model_, &cursor), open);
  KsCursor row;
  KsModel_FindLegendTodo(&model_, &row, 1);
  EXPECT_TRUE(row.valid);  // the legend stayed open
  ExpectSound("rebuilt");
  // Done tasks shown again; a focus individual is taken once and cleared.
  Option(0x6b000, 1);
  Option(0x90000, a_);
  KsModel_Rebuild(&model_, 1, set_, kKsSetJournal, &cursor);
  EXPECT_EQ(model_.focus, a_);
  EXPECT_EQ(Style_GetValue(file_, set_, 0, 0, 0x90000), 0u);
  const std::vector<std::uint32_t> all = Refs();
  EXPECT_EQ(std::count(all.begin(), all.end(), done), 1);
  EXPECT_EQ(KsModel_LineRef(&model_, &cursor), open);
}

// Result sections as the result build makes them when the results task is opened.
class KsModelResultsTest : public KsModelRebuildTest {
 protected:
  // Opens the results task of freshly rebuilt lines; the lines of the section in display order.
  std::vector<std::uint32_t> Open(std::uint32_t choice, std::uint32_t all_classes = 0) {
    Option(0x6a800, choice);
    Option(0x60000, all_classes);
    KsCursor none;
    KsModel_Rebuild(&model_, 0, set_, kKsSetReport, &none);
    KsCursor results = Find(kKsLineTodoResults);
    KsModel_Expand(&model_, &results, set_, kKsSetReport);
    // The rows after the results task, up to the next task.
    const std::vector<std::uint32_t> kinds = Kinds();
    auto begin = std::find(kinds.begin(), kinds.end(), kKsLineTodoResults) + 1;
    auto end = std::find_if(begin, kinds.end(), [](std::uint32_t k) { return k >= 1 && k <= 8; });
    return std::vector<std::uint32_t>(begin, end);
  }
  void Score(std::uint32_t n, std::uint32_t nibble) {
    std::uint32_t* word = KsFile_MatchWord(&ks_, n);
    *word = (*word & ~(0xFu << kKsWordScoreShift)) | nibble << kKsWordScoreShift;
  }
  // The result lines (groups, family groups and single lines) in display order.
  struct Result {
    std::uint32_t category, match;
  };
  std::vector<Result> Results() {
    std::vector<Result> results;
    for (const Row& row : Rows(1)) {
      const KsLine* line = KsModel_Line(&model_, static_cast<std::uint32_t>(row.line));
      if (row.detail != 0 || Kind(line) < kKsLineGroup || Kind(line) > kKsLineSingle) continue;
      KsCursor c;
      c.valid = 1;
      c.line = row.line;
      results.push_back({KsModel_LineCategory(&model_, line), KsModel_LineRef(&model_, &c)});
    }
    return results;
  }
  std::vector<std::uint32_t> Legend(std::uint32_t category) {
    std::vector<std::uint32_t> rows = {kKsLineLegend};  // the spacer
    rows.insert(rows.end(), KsLegend_RowCount(category), kKsLineLegend);
    return rows;
  }
};

TEST_F(KsModelResultsTest, AnUngroupedSectionHoldsTheBestResultsWholeAndTheSummary) {
  // Stored choice 0: key 3, ungrouped. The couple of the family-grouped volume is one group;
  // the other five matches are lines of their own; all score 1.
  std::vector<std::uint32_t> expected(KsLegend_RowCount(1), kKsLineLegend);
  for (std::uint32_t k : Legend(2)) expected.push_back(k);
  expected.insert(expected.end(), {16, 9, 11, 13, 13, 13, 13, 13});
  for (std::uint32_t k : Legend(6)) expected.push_back(k);
  expected.insert(expected.end(), {16, 23});
  EXPECT_EQ(Open(0), expected);
  EXPECT_EQ(KsModel_ShownCount(&model_), 7u);  // six result lines and the summary
  EXPECT_EQ(KsModel_NewCount(&model_), 6u);
  EXPECT_EQ(KsModel_TopClass(&model_), 5u);
  EXPECT_EQ(model_.oldMatches, 0u);
  ExpectSound("built");
  KsCursor family = Find(kKsLineFamilyGroup);
  EXPECT_EQ(KsModel_GroupSize(&model_, &family), 2u);
  // Below four stars nothing shows, unless every class is asked for (then in category 3).
  for (std::uint32_t n = KsFile_NextMatch(&ks_, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(&ks_, n)) {
    Score(n, 11);  // 4/7: three stars
  }
  std::vector<std::uint32_t> summary_only;
  for (std::uint32_t k : Legend(6)) summary_only.push_back(k);
  summary_only.insert(summary_only.end(), {16, 23});
  std::vector<std::uint32_t> head(KsLegend_RowCount(1), kKsLineLegend);
  head.insert(head.end(), summary_only.begin(), summary_only.end());
  EXPECT_EQ(Open(0), head);
  const std::vector<std::uint32_t> all = Open(0, 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), kKsLineSingle), 5);
  EXPECT_EQ(KsModel_TopClass(&model_), 3u);
  // Category 3 without category 2 has no spacer or legend of its own.
  EXPECT_EQ(std::count(all.begin(), all.end(), kKsLineLegend),
            static_cast<long>(KsLegend_RowCount(1) + Legend(6).size()));
  ExpectSound("all classes");
}

TEST_F(KsModelResultsTest, AGroupedCategoryPlacesTenLinesAndAMoreRowForTheRest) {
  // Eleven more individuals, each a four-star match on a record of his own.
  std::vector<std::uint32_t> extra;
  for (int k = 0; k < 11; ++k) extra.push_back(Fam_NewIndividual(file_, 1));
  for (std::uint32_t k = 0; k < extra.size(); ++k) Hit(extra[k], kRecordVolume, 1000 + k, "Erik");
  for (std::uint32_t k = 0; k < extra.size(); ++k) {
    Score(Match(extra[k], kRecordVolume, 1000 + k), 13);
  }
  // A stored word no sort dialog writes stands for the report's default, keys 3 and 6: grouped.
  const std::vector<std::uint32_t> kinds = Open(9);
  // Category 4 (a collection with record numbers): its title row open on ten lines, then the
  // "more" row standing for one.
  KsCursor more = Find(kKsLineCategory, 2);
  ASSERT_EQ(KsModel_RowCategory(&model_, &more), 4u);
  EXPECT_EQ(KsModel_RowFlag(&model_, &more), 0u);
  EXPECT_EQ(KsModel_MoreCount(&model_, &more), 1u);
  KsCursor title = Find(kKsLineCategory, 1);
  EXPECT_EQ(KsModel_RowCategory(&model_, &title), 4u);
  EXPECT_EQ(KsModel_IsExpanded(&model_, &title), 1u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kKsLineSingle), 6 + 10 - 1);
  ExpectSound("grouped");
  // Opening the "more" row places the eleventh.
  const std::int32_t grew = KsModel_Expand(&model_, &more, set_, kKsSetReport);
  EXPECT_EQ(grew, 1 + 1 + 1);  // the row's copy, its header and one line
  ExpectSound("more opened");
  const std::vector<std::uint32_t> after = Kinds();
  EXPECT_EQ(std::count(after.begin(), after.end(), kKsLineSingle), 6 + 11 - 1);
  // A rebuild that keeps open lines opens the section and the "more" row again.
  KsCursor on = Find(kKsLineSingle, 15);  // the line under the "more" row
  const std::uint32_t match = KsModel_LineRef(&model_, &on);
  KsModel_Rebuild(&model_, 1, set_, kKsSetReport, &on);
  EXPECT_EQ(Kinds(), after);
  ASSERT_TRUE(on.valid);
  EXPECT_EQ(KsModel_LineRef(&model_, &on), match);
}

TEST_F(KsModelResultsTest, WithTwinsEveryMatchOfAGroupHasALineOfItsOwn) {
  const std::uint32_t h = Match(husband_, kFamilyVolume, 200), w = Match(wife_, kFamilyVolume, 201);
  KsFile_SetMatchMarked(&ks_, w, true);
  const std::vector<std::uint32_t> kinds = Open(3 | 1 << 6);
  EXPECT_EQ(KsModel_ListsTwins(&model_), 1u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kKsLineFamilyGroup), 2);
  std::vector<std::uint32_t> refs;
  for (std::uint32_t nth = 0; nth < 2; ++nth) {
    KsCursor c = Find(kKsLineFamilyGroup, nth);
    refs.push_back(KsModel_LineRef(&model_, &c));
    EXPECT_EQ(KsModel_GroupSize(&model_, &c), 2u);
  }
  std::sort(refs.begin(), refs.end());
  EXPECT_EQ(refs, (std::vector<std::uint32_t>{std::min(h, w), std::max(h, w)}));
  ExpectSound("twins");
}

// The journal's sort choices, every code a dialog offers alone and in pairs. The four tasks
// differ in every key: categories, dates, titles and stars each put them in another order, and
// each pair that ties under its first key falls to its second, then to the title.
TEST_F(KsModelRebuildTest, EveryJournalSortCodeAloneAndInPairs) {
  // Only the legend task (1), the results task (3: no texts, no date, no stars here) and ours
  // show.
  Option(0x6b800, 0);
  auto task = [&](const char* category, int year, const char* title, int stars) {
    const std::uint32_t n = Task(3, category, year, title);
    TodoList_SetFlag(&model_.todo, n, TODO_DONE, true);
    TodoList_SetStars(&model_.todo, n, stars);
    return n;
  };
  const std::uint32_t r = 3;
  TodoList_SetStars(&model_.todo, r, 0);
  const std::uint32_t a = task("Census", 1860, "Delta", 0);
  const std::uint32_t b = task("Church", 1850, "Alpha", 1);
  const std::uint32_t c = task("Army", 1875, "Charlie", 0);
  const std::uint32_t d = task("Church", 1800, "Bravo", 3);
  using Order = std::vector<std::uint32_t>;
  const Order by_category = {1, r, c, a, b, d};          // Church's two by title
  const Order by_category_date = {1, r, c, a, d, b};     // Church's two by date, or by stars
  const Order by_date = {1, r, d, b, a, c};              // the undated first
  const Order by_stars = {1, d, b, r, c, a};             // ties by title
  const Order by_stars_category = {1, d, b, r, c, a};
  const Order by_stars_date = {1, d, b, r, a, c};
  struct Case {
    std::uint32_t first, second;
    const Order& order;
  };
  for (const Case& k : {Case{3, 0, by_category}, Case{3, 7, by_category}, Case{3, 3, by_category},
                        Case{3, 4, by_category_date}, Case{3, 6, by_category_date},
                        Case{4, 0, by_date}, Case{4, 7, by_date}, Case{4, 3, by_date},
                        Case{4, 4, by_date}, Case{4, 6, by_date}, Case{6, 0, by_stars},
                        Case{6, 7, by_stars}, Case{6, 6, by_stars}, Case{6, 3, by_stars_category},
                        Case{6, 4, by_stars_date},
                        // A word no dialog writes is the default, stars then nothing (454).
                        Case{5, 0, by_stars}, Case{3, 5, by_stars}, Case{3 | 1u << 12, 0, by_stars},
                        // Stored 0 counts as stars.
                        Case{0, 0, by_stars}}) {
    Option(0x6a000, k.first | k.second << 6);
    KsCursor none;
    KsModel_Rebuild(&model_, 0, set_, kKsSetJournal, &none);
    EXPECT_EQ(Refs(), k.order) << "codes " << k.first << ", " << k.second;
  }
}

// The report's sort choices, every code its dialog offers alone and in pairs: the key word they
// make (category first; code 1 the individuals' order with every match a line of its own, code 2
// the volume closed by the record, code 6 the class), whether the section is grouped, and the
// order of the lines placed.
TEST_F(KsModelResultsTest, EveryReportSortCodeAloneAndInPairs) {
  // c's match of the plain volume has four stars and b's three: with every class shown they
  // leave category 2 for the other results.
  Score(Match(c_, kPlainVolume, 0), 13);
  Score(Match(b_, kRecordVolume, 100), 11);
  auto key = [](std::initializer_list<std::uint32_t> codes) {
    std::uint32_t word = 0;
    int shift = 0;
    for (std::uint32_t code : codes) {
      word |= code << shift;
      shift += 6;
    }
    return word;
  };
  struct Case {
    std::uint32_t first, second;
    std::uint32_t key;
    bool twins;
  };
  // The match table of this report is narrow: the individuals' order in its low half (58) and the
  // record in its high half (61); after code 1 the record order is the match's own (62).
  const Case cases[] = {
      {3, 0, key({3}), false},          {3, 7, key({3}), false},
      {3, 2, key({3, 2, 61}), false},   {3, 1, key({3, 58}), true},
      {3, 6, key({3, 6}), false},       {2, 0, key({3, 2, 61}), false},
      {2, 7, key({3, 2, 61}), false},   {2, 2, key({3, 2, 61}), false},
      {2, 1, key({3, 2, 58, 61}), true}, {2, 6, key({3, 2, 6, 61}), false},
      {1, 0, key({3, 58}), true},       {1, 7, key({3, 58}), true},
      {1, 1, key({3, 58}), true},       {1, 2, key({3, 58, 2, 62}), true},
      {1, 6, key({3, 58, 6}), true},    {6, 0, key({3, 6}), false},
      {6, 7, key({3, 6}), false},       {6, 6, key({3, 6}), false},
      {6, 2, key({3, 6, 2, 61}), false}, {6, 1, key({3, 6, 58}), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("codes " + std::to_string(k.first) + ", " + std::to_string(k.second));
    Open(k.first | k.second << 6, 1);
    EXPECT_EQ(model_.sortKey, k.key);
    EXPECT_EQ(KsModel_ListsTwins(&model_), k.twins ? 1u : 0u);
    EXPECT_EQ(model_.grouped, k.first == 3 ? 1u : 0u);
    ExpectSound("built");
    // The result lines in display order: category never goes down; within a category, by the
    // first code the choice names.
    const std::vector<Result> placed = Results();
    ASSERT_EQ(placed.size(), k.twins ? 7u : 6u);
    for (std::size_t i = 1; i < placed.size(); ++i) {
      const auto [g0, n0] = placed[i - 1];
      const auto [g1, n1] = placed[i];  // category, match
      ASSERT_LE(g0, g1);
      if (g0 != g1) continue;
      const std::uint32_t by = k.first == 3 ? k.second : k.first;
      if (by == 2) {
        EXPECT_LE(KsFile_MatchVolume(&ks_, n0), KsFile_MatchVolume(&ks_, n1));
      } else if (by == 6) {
        EXPECT_GE(KsFile_MatchScore(&ks_, n0), KsFile_MatchScore(&ks_, n1));
      } else if (by == 0 || by == 7) {
        EXPECT_LT(n0, n1);  // nothing more: the matches' own order
      }
    }
  }
}

// The options that choose which tasks and which results show.
class KsModelFilterTest : public KsModelResultsTest {
 protected:
  std::uint32_t ChainOf(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t head = 0;
    const auto n = static_cast<std::uint32_t>(bytes.size());
    Chain_Write(file_, &head, bytes.data(), 0, n, n, kStyleChainCode, 0);
    return head;
  }
  std::uint32_t VolumeChain(const std::vector<std::uint32_t>& numbers) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t v : numbers) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return ChainOf(bytes);
  }
  // The volumes of the result lines of a freshly opened ungrouped section, in order.
  std::vector<std::uint32_t> ShownVolumes() {
    Open(0);
    std::vector<std::uint32_t> volumes;
    for (const Result& r : Results()) volumes.push_back(KsFile_MatchVolume(&ks_, r.match));
    ExpectSound("filtered");
    return volumes;
  }
  // The individuals of the results, sorted.
  std::vector<std::uint32_t> ShownIndividuals() {
    Open(0);
    std::vector<std::uint32_t> people;
    for (const Result& r : Results()) people.push_back(KsFile_MatchIndividual(&ks_, r.match));
    std::sort(people.begin(), people.end());
    return people;
  }
};

TEST_F(KsModelFilterTest, ChosenVolumesShowOnlyTheirResults) {
  using Volumes = std::vector<std::uint32_t>;
  const Volumes all = {kFamilyVolume, kRecordVolume, kRecordVolume, kRecordVolume, kRecordVolume,
                       kPlainVolume};
  EXPECT_EQ(ShownVolumes(), all);
  Option(0x6e000, 1);
  struct Case {
    std::vector<std::uint32_t> chosen;
    Volumes shown;
  };
  for (const Case& k : {Case{{3}, {kPlainVolume}},
                        Case{{1, 3}, {kFamilyVolume, kPlainVolume}},
                        // Numbers the table lacks are passed over.
                        Case{{99, 1, 70000}, {kFamilyVolume}},
                        Case{{99}, {}},
                        Case{{}, {}}}) {
    Option(0x6e800, VolumeChain(k.chosen));
    EXPECT_EQ(ShownVolumes(), k.shown) << k.chosen.size() << " chosen";
  }
  // A focus individual shows all of his results whatever the volumes.
  Option(0x6e800, VolumeChain({1}));
  Option(0x90000, c_);
  EXPECT_EQ(ShownVolumes(), (Volumes{kRecordVolume, kPlainVolume}));
  // Without the table in its full form there is no map, and every volume counts as chosen.
  volumes_.t.form = kKsFormOld;
  EXPECT_EQ(ShownVolumes(), all);
}

TEST_F(KsModelFilterTest, ChosenIndividualsShowOnlyTheirResults) {
  const std::uint32_t group = Group_New(file_);
  Group_Add(file_, group, a_);
  Group_Add(file_, group, c_);
  // A member deleted since it was chosen is passed over.
  const std::uint32_t gone = Fam_NewIndividual(file_, 1);
  Group_Add(file_, group, gone);
  Ind_Delete(file_, gone);
  Option(0x45800, group);
  Option(0x6d000, 1);
  std::vector<std::uint32_t> chosen = {a_, c_, c_};
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(ShownIndividuals(), chosen);
  EXPECT_EQ(ShownVolumes(), (std::vector<std::uint32_t>{kRecordVolume, kRecordVolume, kPlainVolume}));
  // The chosen volumes give way to the chosen individuals.
  Option(0x6e000, 1);
  Option(0x6e800, VolumeChain({1}));
  EXPECT_EQ(ShownIndividuals(), chosen);
  // Off again, everybody shows.
  Option(0x6d000, 0);
  Option(0x6e000, 0);
  EXPECT_EQ(ShownVolumes().size(), 6u);
}

TEST_F(KsModelFilterTest, ChosenCategoriesKeepOnlyTheirTasks) {
  const std::uint32_t census = Task(3, "Census", 1900, "One");
  const std::uint32_t church = Task(3, "Church", 1900, "Two");
  const std::uint32_t none = Task(3, "", 1900, "Three");
  const std::uint32_t army = Task(3, "Army", 1900, "Four");
  const std::string words("Census\0Army\0Navy", 16);  // the last text lacks its end
  Option(0x6c800, ChainOf(std::vector<std::uint8_t>(words.begin(), words.end())));
  Option(0x6c000, 1);
  KsCursor none_cursor;
  KsModel_Rebuild(&model_, 0, set_, kKsSetJournal, &none_cursor);
  const std::vector<std::uint32_t> refs = Refs();
  auto shows = [&](std::uint32_t n) { return std::count(refs.begin(), refs.end(), n) == 1; };
  EXPECT_TRUE(shows(census));
  EXPECT_TRUE(shows(army));
  EXPECT_FALSE(shows(church));
  EXPECT_FALSE(shows(none));
  EXPECT_TRUE(shows(1) && shows(3));  // tasks of other kinds stay
  ExpectSound("categories");
  Option(0x6c000, 0);
  KsModel_Rebuild(&model_, 0, set_, kKsSetJournal, &none_cursor);
  const std::vector<std::uint32_t> all = Refs();
  EXPECT_EQ(std::count(all.begin(), all.end(), church), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), none), 1);
}

// Random operations, each followed by the invariants and the walk both ways.
TEST_F(KsModelTest, RandomEditsKeepTheLinesSound) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Build();
    std::mt19937 rng(seed);
    auto pick = [&](bool* ok) {
      std::vector<Row> rows = Rows(1);
      KsCursor c;
      *ok = !rows.empty();
      if (!*ok) return c;
      const Row r = rows[rng() % rows.size()];
      c.valid = 1;
      c.line = r.line;
      c.detail = r.detail;
      return c;
    };
    for (int step = 0; step < 150; ++step) {
      bool ok = false;
      KsCursor c = pick(&ok);
      const unsigned op = rng() % 8;
      std::string what = "op " + std::to_string(op) + " step " + std::to_string(step);
      switch (op) {
        case 0:
          if (KsModel_CanAddTodo(&model_)) KsModel_AddTodo(&model_, rng() % 2 ? 1 : 3, &c);
          break;
        case 1:
          if (ok && KsModel_IsTodoLine(KsModel_Line(&model_, c.line)) && c.detail == 0 &&
              KsModel_LineKind(&model_, &c) != kKsLineTodoResults) {
            KsModel_DeleteTodo(&model_, &c);
          }
          break;
        case 2:
          if (ok) KsModel_Expand(&model_, &c, 0, rng() % 2 ? kKsSetReport : kKsSetJournal);
          break;
        case 3:
          if (ok) KsModel_Collapse(&model_, &c);
          break;
        case 4:
          model_.showChecked = rng() % 3 != 0;
          if (ok) KsModel_SetChecked(&model_, &c, static_cast<int>(rng() % 2), 0);
          model_.showChecked = 1;
          break;
        case 5:
          if (ok) KsModel_SetMarked(&model_, &c, static_cast<int>(rng() % 2));
          break;
        case 6: {
          HugeBuf saved;
          HugeBuf_Init(&saved);
          const std::vector<std::uint8_t> before = Bytes();
          KsModel_SaveLines(&model_, &saved);
          EXPECT_EQ(KsModel_LoadLines(&model_, &saved, 0, model_.setNumber), 1) << what;
          EXPECT_EQ(Bytes(), before) << what;
          HugeBuf_Free(&saved);
          break;
        }
        default: {
          std::vector<KsPosition> open;
          KsModel_OpenLines(&model_, &open);
          const KsPosition where = ok ? *KsModel_PositionOf(&model_, &c) : KsPosition{};
          const std::uint32_t ref = ok ? KsModel_LineRef(&model_, &c) : 0;
          const std::uint32_t kind = ok ? KsModel_LineKind(&model_, &c) : 0;
          Build();
          KsModel_ReopenLines(&model_, open);
          KsCursor found;
          KsModel_FindPosition(&model_, &where, &found);
          // Rows of a group's block come back as the group line; the rest as themselves.
          if (found.valid && (kind == 1 || kind == 3 || (kind >= 10 && kind <= 13 && kind != 12))) {
            EXPECT_EQ(KsModel_LineRef(&model_, &found), ref) << what;
          }
          break;
        }
      }
      ExpectSound(what);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
