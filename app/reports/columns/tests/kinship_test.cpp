// The kinship reports over a small family: the relationship of every relative with its civil and
// canon degrees, one row per path (a double first cousin twice, named once), a relative by
// marriage without degrees, the birth-date report, and the walk made again after an edit or a
// changed option but not for a plain rebuild.
#include <map>

#include "app/reports/columns/tests/col_fixture.h"
#include "app/store/undo_steps.h"
#include "app/trees/pedigree/relatives.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_kinds.h"

namespace {

class KinshipTest : public ColReportTest {
 protected:
  // The rows of each relative: the name of the row that carries one, with the rows below it.
  std::map<std::string, std::vector<std::vector<std::string>>> ByName(ColReportState* r) {
    std::map<std::string, std::vector<std::vector<std::string>>> by;
    std::string last;
    for (const auto& row : Rows(r)) {
      if (!row[0].empty()) last = row[0];
      by[last].push_back(row);
    }
    return by;
  }
};

TEST_F(KinshipTest, EveryPathGivesARowWithItsDegrees) {
  Set(kViewKindKinshipReport, kStyleKeyKinClosest, 0);
  ColReportState* r = Show(kViewKindKinshipReport);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->table, nullptr);
  EXPECT_EQ(r->table->columnCount, 4);
  EXPECT_EQ(r->kinshipRoot, 6u);
  auto by = ByName(r);
  const struct {
    const char* name;
    const char* relationship;
    const char* civil;
    const char* canon;
  } blood[] = {
      {"Vale, Felix", "Father", "I", "1"},        {"Brandt, Maria", "Mother", "I", "1"},
      {"Vale, Sophie", "Sister", "II", "1"},      {"Vale, Henry", "Half brother", "II", "1"},
      {"Vale, Gregor", "Grandfather", "II", "2"}, {"Vale, Agnes", "Aunt", "III", "2"},
      {"Brandt, Ulrich", "Uncle", "III", "2"},    {"Brandt, Carl", "1st cousin", "IV", "2"},
  };
  for (const auto& b : blood) {
    SCOPED_TRACE(b.name);
    ASSERT_TRUE(by.count(b.name));
    const auto& first = by[b.name][0];
    EXPECT_EQ(Joined(first),
              std::string(b.name) + "|" + b.relationship + "|" + b.civil + "|" + b.canon);
  }
  // Ulrich is Robert's uncle by blood and his aunt's husband: two rows, the name on the first,
  // and the relationship by marriage without degrees.
  ASSERT_EQ(by["Brandt, Ulrich"].size(), 2u);
  EXPECT_EQ(Joined(by["Brandt, Ulrich"][1]), "|Husband of the aunt||");
  // Every relative by marriage shows the relationship but no degrees.
  bool by_marriage = false;
  for (const auto& [name, rows] : by) {
    for (const auto& row : rows) {
      if (row[1].find(" of the ") == std::string::npos &&
          row[1].find("-in-law") == std::string::npos && row[1].rfind("Step", 0) != 0) {
        continue;
      }
      by_marriage = true;
      EXPECT_EQ(row[2] + row[3], "") << name << ": " << row[1];
    }
  }
  EXPECT_TRUE(by_marriage) << "the aunt's husband or the father's second wife";
  EXPECT_EQ(by.count("Quist, Nora"), 0u);
}

TEST_F(KinshipTest, TheBirthDateReportNamesEachRelativeOnce) {
  Born(11, DateSet(1990, 6, 7, kDateExact));
  Set(kViewKindKinshipRelationshipsOnly, kStyleKeyKinClosest, 0);
  ColReportState* r = Show(kViewKindKinshipRelationshipsOnly);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->table->columnCount, 3);
  auto by = ByName(r);
  ASSERT_EQ(by["Brandt, Carl"].size(), 1u);
  EXPECT_FALSE(by["Brandt, Carl"][0][1].empty());
  EXPECT_EQ(by["Brandt, Carl"][0][2], "1st cousin");
  ASSERT_EQ(by["Brandt, Ulrich"].size(), 2u);
  EXPECT_EQ(Joined(by["Brandt, Ulrich"][1]), "||Husband of the aunt");
  // The relationship head names the root.
  EXPECT_NE(std::string(r->table->columns[2].headText).find("Robert"), std::string::npos)
      << r->table->columns[2].headText;
}

TEST_F(KinshipTest, AnEditOrAnotherOptionWalksAgainAPlainRebuildDoesNot) {
  Set(kViewKindKinshipReport, kStyleKeyKinClosest, 0);
  ColReportState* r = Show(kViewKindKinshipReport);
  ASSERT_NE(r, nullptr);
  const std::uint32_t walked = r->walkCount;
  const std::uint32_t seen = r->kinChangeCount;
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  EXPECT_EQ(r->kinChangeCount, seen) << "nothing changed: the walk is kept";
  EXPECT_EQ(r->walkCount, walked);

  // A brother added and the half brother unlinked since the walk.
  const std::uint32_t tom = Fam_NewIndividual(file_, kSexMale);
  StoredName name;
  Name_Parse(&name, "Tom Vale");
  Ind_SetName(file_, tom, IND_NAME, name.bytes);
  Ind_AddToParents(file_, tom, parents_, kParentLinkNatural, 0, 0);
  Mrg_RemoveChild(file_, second_, 9);
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  auto by = ByName(r);
  ASSERT_TRUE(by.count("Vale, Tom"));
  EXPECT_EQ(Joined(by["Vale, Tom"][0]), "Vale, Tom|Brother|II|1");
  EXPECT_EQ(by.count("Vale, Henry"), 0u);

  // Only the closest relationship: Ulrich once, as the uncle.
  Set(kViewKindKinshipReport, kStyleKeyKinClosest, 1);
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  by = ByName(r);
  ASSERT_EQ(by["Brandt, Ulrich"].size(), 1u);
  EXPECT_EQ(by["Brandt, Ulrich"][0][1], "Uncle");
  // Two generations of ancestors (the root's and his parents') leave the grandfather out.
  Set(kViewKindKinshipReport, kStyleKeyKinLimit, 1);
  Set(kViewKindKinshipReport, kStyleKeyKinAncestors, 2);
  SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
  by = ByName(r);
  EXPECT_EQ(by.count("Vale, Gregor"), 0u);
  EXPECT_TRUE(by.count("Vale, Felix"));
}

TEST_F(KinshipTest, TheGenerationsDialogLimitsTheWalkAndItsSwitches) {
  Set(kViewKindKinshipReport, kStyleKeyKinClosest, 0);
  ColReportState* r = Show(kViewKindKinshipReport);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(ByName(r).count("Vale, Gregor"));
  // # of Generations to Show...: the limit on, two generations of ancestors, closest only.
  HWND seen = nullptr;
  {
    DialogScript user({[&] {
                         HWND d = GetActiveWindow();
                         seen = d;
                         CheckDlgButton(d, 1003, 1);
                         SendMessage(d, WM_COMMAND, 1003, 0);
                         SetDlgItemInt(d, 1005, 2, FALSE);
                         // The other two limits as far as the dialog goes.
                         SetDlgItemInt(d, 1007, 99, FALSE);
                         SetDlgItemInt(d, 1009, 99, FALSE);
                         CheckDlgButton(d, 1014, 1);
                         DialogScript::PressOk();
                       },
                       DialogScript::Nothing});
    SendMessage(State().view_window, WM_COMMAND, kViewCmdGenerations, 0);
  }
  ASSERT_NE(seen, nullptr) << "no dialog";
  Pump();
  EXPECT_EQ(Style_GetValue(file_, Settings(kViewKindKinshipReport), 0, 0, kStyleKeyKinAncestors),
            2u);
  EXPECT_EQ(r->kinOptions.limit, 1u);
  EXPECT_EQ(r->kinOptions.ancestors, 2u);
  auto by = ByName(r);
  EXPECT_EQ(by.count("Vale, Gregor"), 0u);
  ASSERT_EQ(by["Brandt, Ulrich"].size(), 1u);
  // Cancel changes nothing.
  {
    DialogScript user({[&] {
                         SetDlgItemInt(GetActiveWindow(), 1005, 7, FALSE);
                         DialogScript::PressCancel();
                       },
                       DialogScript::Nothing});
    SendMessage(State().view_window, WM_COMMAND, kViewCmdGenerations, 0);
  }
  EXPECT_EQ(Style_GetValue(file_, Settings(kViewKindKinshipReport), 0, 0, kStyleKeyKinAncestors),
            2u);
}

}  // namespace
