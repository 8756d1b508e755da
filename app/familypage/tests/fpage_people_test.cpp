// The People menu's structure edits on the Family Page, run as the user runs them: the command
// reaches the page through the frame's command road with the field in focus, the questions are
// answered by script, and what changed is read back through the record layer; Undo of each
// command brings back the family and the page. Then the People menu's states by the field in
// focus, and the page's keys through the frame's accelerators.
#include "app/familypage/fpage_people.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/familypage/ind_ndx.h"
#include "app/familypage/relation_dialogs.h"
#include "app/familypage/tests/people_fixture.h"
#include "app/maps/hist_help.h"
#include "app/records/ind_flags.h"
#include "app/records/marriage.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/accelerators.h"
#include "app/shell/bars/menu_ops.h"
#include "app/store/undo_steps.h"
#include "platform/win/clipboard.h"
#include "platform/win/combo_box.h"
#include "platform/win/display.h"
#include "platform/win/global_memory.h"
#include "platform/win/timer.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/help.h"
#include "wrapper/string_res.h"

namespace {

using fpage_test::Expect;
using fpage_test::FamilyPagePeopleTest;
using fpage_test::Pick;
using fpage_test::press;

// Insert Child puts an empty child at the row in focus; Move Child takes a child in two steps
// and counts the row it lands on after the list closed up; a move into another family is refused
// and forgotten. Undo brings back the order and the rows shown.
TEST_F(FamilyPagePeopleTest, InsertAndMoveChildren) {
  FamilyFile* file = Build("Insert.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Adam Row"), Person(file, 2, "Eve Row"));
  for (int k = 1; k <= 8; ++k) Child(file, m, Person(file, 1, "C" + std::to_string(k) + " Row"));
  const std::uint32_t other = Couple(file, Person(file, 1, "Odd Man"), 0);
  Child(file, other, Person(file, 1, "Odd Kid"));
  Open(file);
  FamPageState* r = Record();

  Show(m, kFpChildName + 20, 5);  // row 3 while the rows begin at child 5: position 7
  Run(251);
  ASSERT_EQ(Mrg_GetChildCount(File(), m), 9u);
  EXPECT_EQ(Name(Mrg_GetChild(File(), m, 7)), "") << "the new child is number 7";
  EXPECT_EQ(Name(Mrg_GetChild(File(), m, 8)), "C7 Row") << "the later ones move down";
  EXPECT_EQ(r->childCount, 9);
  EXPECT_EQ(r->firstChild, 5);
  EXPECT_EQ(Ind_GetSex(File(), Mrg_GetChild(File(), m, 7), IND_SEX),
            static_cast<unsigned>(kSexUnknown));
  UndoStep();
  EXPECT_EQ(Mrg_GetChildCount(File(), m), 8u);
  EXPECT_EQ(Name(Mrg_GetChild(File(), m, 7)), "C7 Row");
  EXPECT_EQ(r->childCount, 8);
  EXPECT_EQ(r->firstChild, 5);

  struct Move {
    int from_first, from_row;  // the rows' first child and the row picked
    int to_first, to_row;
    std::vector<std::string> order;
  };
  const Move moves[] = {
      {1, 1, 2, 3, {"C1", "C3", "C4", "C2", "C5", "C6", "C7", "C8"}},  // 2 to 5 ends at 4
      {1, 1, 1, 0, {"C2", "C1", "C3", "C4", "C5", "C6", "C7", "C8"}},  // 2 to 1
      {5, 3, 1, 0, {"C8", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}},  // the last to the first
  };
  for (const Move& mv : moves) {
    Show(m, kFpChildName + 10 * mv.from_row, mv.from_first);
    Run(252, {IDOK});
    ASSERT_EQ(r->moveChildPending, 1);
    Show(m, kFpChildName + 10 * mv.to_row, mv.to_first);
    Run(252);
    EXPECT_EQ(r->moveChildPending, 0);
    std::vector<std::string> order;
    for (const std::string& name : Children(m)) order.push_back(name.substr(0, 2));
    EXPECT_EQ(order, mv.order) << mv.from_first + mv.from_row << " to " << mv.to_first + mv.to_row;
    UndoStep();
    EXPECT_EQ(Name(Mrg_GetChild(File(), m, 1)), "C1 Row");
    EXPECT_EQ(Name(Mrg_GetChild(File(), m, 8)), "C8 Row");
  }

  // Picked here, dropped in another family: refused and forgotten.
  Show(m, kFpChildName + 10);
  Run(252, {IDOK});
  Show(other, kFpChildName);
  Run(252);
  EXPECT_NE(Said().find(String_Load(6038)), std::string::npos) << Said();
  EXPECT_EQ(r->moveChildPending, 0);
  EXPECT_EQ(Mrg_GetChildCount(File(), other), 1u);
  EXPECT_EQ(Mrg_GetChildCount(File(), m), 8u);

  // Outside the children rows nothing is inserted or moved.
  Show(m, kFpHusbandName);
  Run(251);
  EXPECT_NE(Said().find(String_Load(6049)), std::string::npos) << Said();
  Run(252);
  EXPECT_NE(Said().find(String_Load(6040)), std::string::npos) << Said();
  EXPECT_EQ(Mrg_GetChildCount(File(), m), 8u);
}

// A lone child under an empty couple: Insert Child makes the marriage, the lone child first.
TEST_F(FamilyPagePeopleTest, InsertChildBesideALoneChild) {
  FamilyFile* file = Build("Lone.gvx");
  const std::uint32_t solo = Person(file, 2, "Solo Kid");
  Open(file);
  FamPageState* r = Record();
  FamPage_GoToParents(r, solo);
  Pump();
  ASSERT_EQ(r->marriage, 0u);
  ASSERT_EQ(r->loneChild, solo);
  Focus(kFpChildName + 10);
  Run(251);
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Mrg_GetChildCount(File(), r->marriage), 2u);
  EXPECT_EQ(Mrg_GetChild(File(), r->marriage, 1), solo);
  EXPECT_EQ(r->childCount, 2);
  EXPECT_EQ(Ind_GetParents(File(), Mrg_GetChild(File(), r->marriage, 2), 1), r->marriage);
}

// Sort Children orders every child of the marriage, also past the 99 the page shows, by birth
// date, equal dates by name; Undo brings back the order.
TEST_F(FamilyPagePeopleTest, SortChildrenSortsTheWholeList) {
  FamilyFile* file = Build("Sort.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Big Family"), 0);
  std::vector<std::uint32_t> made;
  // 104 children entered youngest first, as an imported file may hold them.
  for (int k = 0; k < 104; ++k) {
    const std::string year = std::to_string(1950 - k);
    const std::uint32_t c = Person(file, 1, "K" + std::to_string(k) + " Family", year.c_str());
    Child(file, m, c);
    made.push_back(c);
  }
  // Two of the same date, named out of order, and one without a date.
  const std::uint32_t zed = Person(file, 1, "Zed Family", "1800");
  const std::uint32_t abe = Person(file, 1, "Abe Family", "1800");
  const std::uint32_t none = Person(file, 1, "None Family");
  for (std::uint32_t c : {zed, abe, none}) Child(file, m, c);
  Open(file);
  FamPageState* r = Record();
  Show(m, kFpHusbandName);
  EXPECT_EQ(r->childCount, 99) << "the page shows 99";

  Run(255, {IDOK});
  const std::uint32_t n = Mrg_GetChildCount(File(), m);
  ASSERT_EQ(n, 107u) << "nothing lost or added";
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 1; i <= n; ++i) order.push_back(Mrg_GetChild(File(), m, i));
  std::vector<std::uint32_t> unique = order;
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
  const auto at = [&](std::uint32_t id) {
    return std::find(order.begin(), order.end(), id) - order.begin();
  };
  EXPECT_LT(at(abe), at(zed)) << "equal dates by name";
  EXPECT_LT(at(zed), at(made.back())) << "1800 before 1847";
  EXPECT_EQ(at(made.front()), at(made[1]) + 1) << "1950 after 1949";
  for (std::size_t k = 1; k < made.size(); ++k) {
    EXPECT_LT(at(made[k]), at(made[k - 1])) << "by birth, also past the 99th: " << k;
  }
  EXPECT_EQ(static_cast<std::size_t>(at(none)) == 0 || static_cast<std::size_t>(at(none)) == n - 1,
            true)
      << "a child without a date goes to one end, by the date order's rule for empty dates";
  UndoStep();
  for (std::size_t k = 0; k < made.size(); ++k) {
    EXPECT_EQ(Mrg_GetChild(File(), m, static_cast<std::uint32_t>(k + 1)), made[k]);
  }

  // Cancel changes nothing.
  Run(255, {IDCANCEL});
  EXPECT_EQ(Mrg_GetChild(File(), m, 1), made[0]);
}

// Detach Child: the refusals, a child leaving a couple, and the siblings leaving together into a
// family without parents, which the page shows when the couple was incomplete.
TEST_F(FamilyPagePeopleTest, DetachChild) {
  FamilyFile* file = Build("DetachChild.gvx");
  const std::uint32_t dad = Person(file, 1, "Dad One");
  const std::uint32_t full = Couple(file, dad, Person(file, 2, "Mum One"));
  const std::uint32_t a = Person(file, 1, "Ann One");
  const std::uint32_t b = Person(file, 1, "Bob One");
  Child(file, full, a);
  Child(file, full, b);
  // Bob has two families: the other one adopted him.
  Child(file, Couple(file, Person(file, 1, "Other Dad"), 0), b, ParentLink_Make(2, 2, 0, 0));
  const std::uint32_t half = Couple(file, Person(file, 1, "Lone Dad"), 0);
  std::vector<std::uint32_t> kids;
  for (const char* name : {"X Lone", "Y Lone", "Z Lone"}) {
    kids.push_back(Person(file, 1, name));
    Child(file, half, kids.back());
  }
  Open(file);
  FamPageState* r = Record();

  // On the husband's field there is no child to detach.
  Show(full, kFpHusbandName);
  Run(260);
  EXPECT_NE(Said().find(String_Load(6012)), std::string::npos) << Said();

  // Ann leaves the full couple: no siblings question (Bob has another family), the page stays.
  Show(full, kFpChildName);
  Run(260, {IDYES, IDOK});
  EXPECT_EQ(Ind_GetParentsCount(File(), a), 0u);
  EXPECT_EQ(Mrg_GetChildCount(File(), full), 1u);
  EXPECT_EQ(r->marriage, full);
  EXPECT_EQ(r->childCount, 1);
  EXPECT_EQ(boxes_.size(), 2u) << Said();
  UndoStep();
  EXPECT_EQ(Mrg_GetChild(File(), full, 1), a);
  EXPECT_EQ(r->childCount, 2);

  // Answered No, nothing changes.
  Show(full, kFpChildName);
  Run(260, {IDNO});
  EXPECT_EQ(Mrg_GetChildCount(File(), full), 2u);

  // The siblings leave too: the incomplete couple's marriage goes, the page shows the children
  // without parents.
  Show(half, kFpChildName + 10);
  Run(260, {IDYES, IDYES, IDOK});
  EXPECT_FALSE(Rec_IsMarriage(File(), half));
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(r->husband, 0u);
  EXPECT_EQ(r->wife, 0u);
  EXPECT_EQ(Children(r->marriage), (std::vector<std::string>{"X Lone", "Y Lone", "Z Lone"}));
  EXPECT_EQ(Ind_GetMarriageCount(File(), Mrg_GetHusband(File(), full)), 1u);
  UndoStep();
  EXPECT_TRUE(Rec_IsMarriage(File(), half));
  EXPECT_EQ(r->marriage, half);
  EXPECT_EQ(Mrg_GetChildCount(File(), half), 3u);
  CloseAndCheck();
}

// A Detach Child taken back with Undo stays taken back once the file is closed: the child is a
// child of the couple when the file is opened again.
TEST_F(FamilyPagePeopleTest, AnUndoneDetachIsKeptUndoneWhenTheFileCloses) {
  FamilyFile* file = Build("UndoneDetach.gvx");
  const std::uint32_t couple =
      Couple(file, Person(file, 1, "John Smith"), Person(file, 2, "Margaret Kelly"));
  const std::uint32_t peter = Person(file, 1, "Peter Smith");
  Child(file, couple, peter);
  Open(file);
  Show(couple, kFpChildName);
  Run(260, {IDYES, IDOK});
  ASSERT_EQ(Mrg_GetChildCount(File(), couple), 0u);
  UndoStep();
  ASSERT_EQ(Mrg_GetChildCount(File(), couple), 1u);
  Command(670);  // File > Close
  Pump();
  FamilyFile* again = DB_OpenPath(path_.c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Mrg_GetChildCount(again, couple), 1u);
  EXPECT_EQ(Ind_GetParentsCount(again, peter), 1u);
  DB_Close(again);
}

// Detach Spouse: a step-relation for the child with another family, the marriage deleted when
// only one spouse is left, and the refusal on the marriage's fields.
TEST_F(FamilyPagePeopleTest, DetachSpouse) {
  FamilyFile* file = Build("DetachSpouse.gvx");
  const std::uint32_t dad = Person(file, 1, "Dad Two");
  const std::uint32_t mum = Person(file, 2, "Mum Two");
  const std::uint32_t m = Couple(file, dad, mum);
  const std::uint32_t own = Person(file, 1, "Own Two");
  const std::uint32_t step = Person(file, 1, "Step Two");
  // Step's father is Dad Two; his mother is Birth Mum, Mum Two his step-mother.
  Child(file, m, own);
  Child(file, m, step, ParentLink_Make(1, 4, 0, 0));
  Child(file, Couple(file, 0, Person(file, 2, "Birth Mum")), step, ParentLink_Make(4, 1, 0, 0));
  const std::uint32_t pair =
      Couple(file, Person(file, 1, "Solo Husband"), Person(file, 2, "Solo Wife"));
  const std::uint32_t solo_wife = Mrg_GetWife(file, pair);
  Open(file);
  FamPageState* r = Record();

  Show(m, kFpMarriageDate);
  Run(261);
  EXPECT_NE(Said().find(String_Load(6008)), std::string::npos) << Said();

  Show(m, kFpHusbandName);
  Run(261, {IDYES, IDOK});
  EXPECT_EQ(Mrg_GetHusband(File(), m), 0u);
  EXPECT_EQ(Ind_GetMarriageCount(File(), dad), 0u);
  EXPECT_EQ(r->husband, 0u);
  EXPECT_EQ(r->wife, mum);
  const auto father_relation = [&](std::uint32_t child) {
    return ParentLink_FatherRelation(
        Ind_GetParentLink(File(), child, Ind_FindParents(File(), m, child)).relation);
  };
  EXPECT_EQ(father_relation(own), 1) << "a child with only this family keeps its relations";
  EXPECT_EQ(father_relation(step), 4) << "a child with another family: the father a step-father";
  UndoStep();
  EXPECT_EQ(Mrg_GetHusband(File(), m), dad);
  EXPECT_EQ(father_relation(step), 1);
  EXPECT_EQ(r->husband, dad);

  // Without children the marriage goes and the remaining spouse is shown alone.
  Show(pair, kFpHusbandName);
  Run(261, {IDYES, IDOK});
  EXPECT_FALSE(Rec_IsMarriage(File(), pair));
  EXPECT_EQ(r->marriage, 0u);
  EXPECT_EQ(r->wife, solo_wife);
  EXPECT_EQ(Ind_GetMarriageCount(File(), solo_wife), 0u);
  UndoStep();
  EXPECT_TRUE(Rec_IsMarriage(File(), pair));
  EXPECT_EQ(r->marriage, pair);
  Run(261, {IDYES, IDOK});
  CloseAndCheck();
}

// Attach Spouse: refused on a full couple, a lone child's new marriage with the picked spouse
// (Undo takes it back), a woman beside a wife placed as the husband; the refusals of the picked
// individual as a table.
TEST_F(FamilyPagePeopleTest, AttachSpouse) {
  FamilyFile* file = Build("AttachSpouse.gvx");
  const std::uint32_t dad = Person(file, 1, "Abel Full");
  const std::uint32_t full = Couple(file, dad, Person(file, 2, "Bella Full"));
  const std::uint32_t kid = Person(file, 1, "Carl Full");
  Child(file, full, kid);
  const std::uint32_t grandchild = Person(file, 1, "Dirk Grand");
  Child(file, Couple(file, kid, 0), grandchild);
  const std::uint32_t lone = Person(file, 2, "Edda Lone");
  const std::uint32_t groom = Person(file, 1, "Fritz Groom");
  const std::uint32_t wife_only = Couple(file, 0, Person(file, 2, "Gerda Wife"));
  const std::uint32_t woman = Person(file, 2, "Hilde Partner");
  Open(file);
  FamPageState* r = Record();

  Show(full, kFpHusbandName);
  Run(263);
  EXPECT_NE(Said().find(String_Load(6016)), std::string::npos) << Said();

  // A lone child under an empty couple gets parents: the spouse picked and a new marriage.
  FamPage_GoToParents(r, lone);
  Pump();
  Expect({Pick("Groom")});
  Run(263, {IDYES, IDOK});
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Mrg_GetHusband(File(), r->marriage), groom);
  EXPECT_EQ(Mrg_GetChild(File(), r->marriage, 1), lone);
  UndoStep();
  EXPECT_EQ(Ind_GetMarriageCount(File(), groom), 0u);
  EXPECT_EQ(Ind_GetParentsCount(File(), lone), 0u);

  // A woman picked beside a wife becomes the husband and the two stay in that order.
  const std::uint32_t gerda = Mrg_GetWife(File(), wife_only);
  Show(wife_only, kFpWifeName);
  Expect({Pick("Partner")});
  Run(263, {IDYES, IDOK});
  EXPECT_EQ(Mrg_GetHusband(File(), wife_only), woman) << "a woman beside a wife is the husband";
  EXPECT_EQ(Mrg_GetWife(File(), wife_only), gerda);
  EXPECT_EQ(Ind_GetMarriage(File(), woman, 1), wife_only);
  EXPECT_EQ(r->marriage, wife_only);

  // The checks on the individual picked, as a table: who may not become a spouse here.
  Show(full, kFpHusbandName);
  r->wife = 0;  // as if the page had an empty wife's place
  struct Case {
    std::uint32_t picked;
    bool refused;
  };
  const Case cases[] = {
      {dad, true},         // the partner shown
      {grandchild, true},  // a descendant of a child shown
      {kid, true},         // a child shown
      {groom, false},      // unrelated
  };
  for (const Case& c : cases) EXPECT_EQ(FamPage_SpouseRefused(r, c.picked), c.refused) << c.picked;
  FamPage_SetCurrent(r, full, 0, 0, false, false, 0);
  Pump();
  CloseAndCheck();
}

// Attach Child: the refusals of the picked individual as a table (the husband's father among
// them), an unrelated individual linked as the last child (Undo takes it back), a lone child's
// new marriage.
TEST_F(FamilyPagePeopleTest, AttachChild) {
  FamilyFile* file = Build("AttachChild.gvx");
  const std::uint32_t grandpa = Person(file, 1, "Otto Grandsire");
  const std::uint32_t dad = Person(file, 1, "Paul Elder");
  Child(file, Couple(file, grandpa, 0), dad);
  const std::uint32_t m = Couple(file, dad, Person(file, 2, "Rita Elder"));
  Child(file, m, Person(file, 1, "Sam Elder"));
  const std::uint32_t orphans = Fam_NewMarriage(file);
  std::vector<std::uint32_t> kids;
  for (const char* name : {"Tom Orphan", "Uma Waif", "Vic Orphan"}) {
    kids.push_back(Person(file, 1, name));
    Child(file, orphans, kids.back());
  }
  const std::uint32_t lone = Person(file, 2, "Wanda Lone");
  const std::uint32_t stray = Person(file, 1, "Xaver Stray");
  Open(file);
  FamPageState* r = Record();

  // The checks on the individual picked, as a table: who may not become a child here.
  Show(m, kFpHusbandName);
  struct Case {
    std::uint32_t picked;
    bool refused;
  };
  const Case cases[] = {
      {grandpa, true},                     // the husband's own father
      {dad, true},                         // a parent shown
      {Mrg_GetChild(File(), m, 1), true},  // a child already
      {stray, false},                      // unrelated
      {kids[1], false},                    // from another family
  };
  for (const Case& c : cases) EXPECT_EQ(FamPage_ChildRefused(r, c.picked), c.refused) << c.picked;

  // An unrelated individual without parents becomes the last child, with natural relations.
  Expect({Pick("Stray")});
  Run(262, {IDYES, IDOK});
  EXPECT_EQ(Children(m), (std::vector<std::string>{"Sam Elder", "Xaver Stray"}));
  EXPECT_EQ(Ind_GetParentLink(File(), stray, 1).relation, kParentLinkNatural);
  EXPECT_EQ(r->childCount, 2);
  UndoStep();
  EXPECT_EQ(Mrg_GetChildCount(File(), m), 1u);
  EXPECT_EQ(Ind_GetParentsCount(File(), stray), 0u);
  EXPECT_EQ(r->childCount, 1);

  // A lone child without parents: the new marriage has it first and is its preferred family.
  FamPage_GoToParents(r, lone);
  Pump();
  Expect({Pick("Stray")});
  Run(262, {IDYES, IDOK});
  ASSERT_NE(r->marriage, 0u);
  EXPECT_EQ(Mrg_GetChild(File(), r->marriage, 1), lone);
  EXPECT_EQ(Mrg_GetChild(File(), r->marriage, 2), stray);
  EXPECT_EQ(Ind_GetPreferredParents(File(), lone), r->marriage);
  CloseAndCheck();
}

// Attach Child with brothers and sisters: the siblings come along with step relations to a couple
// that is not theirs and keep their own family; from a family without parents they come with
// the relation set in the dialog and their old family is deleted; a sibling shown as a spouse
// bars the others, and the child comes alone. Each time the set-relationship dialog is answered
// after the pick, and Undo takes the whole attach back.
TEST_F(FamilyPagePeopleTest, AttachChildWithBrothersAndSisters) {
  FamilyFile* file = Build("AttachSiblings.gvx");
  const std::uint32_t rita = Person(file, 2, "Rita Step");
  const std::uint32_t m = Couple(file, Person(file, 1, "Paul Step"), rita);
  Child(file, m, Person(file, 1, "Sam Step"));
  const std::uint32_t birth = Couple(file, Person(file, 1, "Otto Birth"), Person(file, 2, "Olga"));
  std::vector<std::uint32_t> sibs;
  for (const char* name : {"Ada Alder", "Ben Birch", "Cai Cedar"}) {
    sibs.push_back(Person(file, 1, name));
    Child(file, birth, sibs.back());
  }
  const std::uint32_t orphans = Fam_NewMarriage(file);
  std::vector<std::uint32_t> waifs;
  for (const char* name : {"Dora Dune", "Emil Elm"}) {
    waifs.push_back(Person(file, 1, name));
    Child(file, orphans, waifs.back());
  }
  // Rita's own brother: his siblings cannot come, she is one of them.
  const std::uint32_t ritas = Couple(file, Person(file, 1, "Rolf Elder"), 0);
  Child(file, ritas, rita);
  const std::uint32_t fay = Person(file, 2, "Fay Fir");
  Child(file, ritas, fay);
  Open(file);
  FamPageState* r = Record();
  const auto relation = [&](std::uint32_t child) {
    return Ind_GetParentLink(File(), child, Ind_FindParents(File(), m, child)).relation;
  };
  // The set-relationship dialog, seen and answered: its header names the picked child; `natural`
  // chooses the natural relation for both parents.
  std::string header;
  const auto set_relation = [&](bool natural) {
    return fpage_test::Answer{kSetRelFatherCombo, [&header, natural](HWND d) {
                                char text[300] = {};
                                GetDlgItemText(d, kSetRelHeader, text, sizeof text);
                                header = text;
                                if (natural) {
                                  SendDlgItemMessage(d, kSetRelFatherCombo, CB_SETCURSEL, 0, 0);
                                  SendDlgItemMessage(d, kSetRelMotherCombo, CB_SETCURSEL, 0, 0);
                                }
                                press(d, IDOK);
                              }};
  };

  Show(m, kFpHusbandName);
  Expect({Pick("Birch"), set_relation(false)});
  Run(262, {IDYES, IDYES, IDOK});
  ASSERT_NE(header.find("Ben Birch"), std::string::npos) << "the dialog came after the pick";
  EXPECT_TRUE(fpage_test::pending.empty());
  EXPECT_EQ(Children(m),
            (std::vector<std::string>{"Sam Step", "Ada Alder", "Ben Birch", "Cai Cedar"}));
  for (std::uint32_t s : sibs) {
    EXPECT_EQ(relation(s), ParentLink_Make(4, 4, 0, 0)) << Name(s);
    EXPECT_EQ(Ind_GetParentsCount(File(), s), 2u) << "keeps its own family";
  }
  EXPECT_EQ(Mrg_GetChildCount(File(), birth), 3u);
  EXPECT_EQ(r->childCount, 4);
  UndoStep();
  EXPECT_EQ(Children(m), (std::vector<std::string>{"Sam Step"}));
  for (std::uint32_t s : sibs) EXPECT_EQ(Ind_GetParentsCount(File(), s), 1u);

  // Answered No to the siblings, the child comes alone.
  header.clear();
  Expect({Pick("Alder"), set_relation(false)});
  Run(262, {IDNO, IDYES, IDOK});
  EXPECT_EQ(Children(m), (std::vector<std::string>{"Sam Step", "Ada Alder"}));
  EXPECT_NE(header.find("Ada Alder"), std::string::npos);
  UndoStep();

  // From a family without parents: natural relations as chosen, the empty family deleted.
  Expect({Pick("Elm"), set_relation(true)});
  Run(262, {IDYES, IDYES, IDOK});
  EXPECT_EQ(Children(m), (std::vector<std::string>{"Sam Step", "Dora Dune", "Emil Elm"}));
  EXPECT_FALSE(Rec_IsMarriage(File(), orphans)) << "the parentless family is deleted";
  for (std::uint32_t w : waifs) {
    EXPECT_EQ(relation(w), kParentLinkNatural) << Name(w);
    EXPECT_EQ(Ind_GetParentsCount(File(), w), 1u);
  }
  UndoStep();
  EXPECT_TRUE(Rec_IsMarriage(File(), orphans));
  EXPECT_EQ(Mrg_GetChildCount(File(), orphans), 2u);
  EXPECT_EQ(Ind_GetParents(File(), waifs[0], 1), orphans);

  // A sibling is the wife shown: the others are barred, said so, and the child comes alone.
  Expect({Pick("Fir"), set_relation(false)});
  Run(262, {IDOK, IDYES, IDOK});
  ASSERT_EQ(boxes_.size(), 3u) << Said();
  EXPECT_NE(boxes_[0].find("Fay Fir"), std::string::npos) << "the siblings barred: " << Said();
  EXPECT_EQ(Children(m), (std::vector<std::string>{"Sam Step", "Fay Fir"}));
  EXPECT_EQ(Mrg_GetChildCount(File(), ritas), 2u);
  CloseAndCheck();
}

// The right-click menu of a field: only an edit field has it, a field not current becomes current
// first, and its commands reach the page: Historical Context opens the topic of the person's
// century, Select All selects the field's text, and the borrowed Copy submenu copies it.
TEST_F(FamilyPagePeopleTest, RightClickMenuOfAField) {
  FamilyFile* file = Build("RightClick.gvx");
  const std::uint32_t m =
      Couple(file, Person(file, 1, "Dad Seven", "1850"), Person(file, 2, "Mum Seven"));
  Open(file);
  FamPageState* r = Record();
  // A help folder of its own with the page of the 19th century's events.
  const std::string data = Path("data");
  std::filesystem::create_directories(data + "/help");
  std::ofstream(data + "/help/" + std::to_string(kHistTopicGeneral + 18) + ".htm") << "<p>";
  setenv("GENVORA_DATA", data.c_str(), 1);
  static std::string opened;
  opened.clear();
  help_set_page_opener([](const char* path) {
    opened = path;
    return true;
  });

  // Right-clicks the control, and while a menu is up taps the keys; true when a menu came up.
  int focus_in_menu = 0;
  const auto right_click = [&](int id, std::vector<UINT> keys) {
    bool menu = false;
    headless_set_idle_handler([&] {
      if (!menu) focus_in_menu = r->focusId;
      menu = true;
      for (UINT key : keys) {
        input_key(key, true);
        input_key(key, false);
      }
      keys = {VK_ESCAPE, VK_ESCAPE};
    });
    SendMessage(Item(id), WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));
    SendMessage(Item(id), WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
    headless_set_idle_handler({});
    Pump();
    return menu;
  };

  // No menu on a label or a button.
  Show(m, kFpWifeName);
  for (int id : {kFpHusbandCaption, kFpHusbandMore, kFpMarriageCaption}) {
    ASSERT_NE(Item(id), nullptr) << id;
    EXPECT_FALSE(right_click(id, {VK_ESCAPE})) << id;
    EXPECT_EQ(r->focusId, kFpWifeName) << id;
  }

  // On the husband's name while the wife's is current: his field first, then his century.
  EXPECT_TRUE(right_click(kFpHusbandName, {'H'}));
  EXPECT_EQ(focus_in_menu, kFpHusbandName) << "current before the menu is up";
  EXPECT_EQ(GetFocus(), Item(kFpHusbandName));
  EXPECT_NE(opened.find(std::to_string(kHistTopicGeneral + 18)), std::string::npos) << opened;

  // Select All, then Copy from the lent submenu.
  SendMessage(Item(kFpHusbandName), EM_SETSEL, 0, 0);
  EXPECT_TRUE(right_click(kFpHusbandName, {'A'}));
  DWORD from = 1, to = 0;
  SendMessage(Item(kFpHusbandName), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
              reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, Text(kFpHusbandName).size());
  EXPECT_TRUE(right_click(kFpHusbandName, {'C', 'C'}));
  std::string copied;
  if (OpenClipboard(frame_)) {
    if (auto data_handle = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
      copied = static_cast<const char*>(GlobalLock(data_handle));
      GlobalUnlock(data_handle);
    }
    // Nothing of the test's is left on the clipboard for the tests after it.
    EmptyClipboard();
    CloseClipboard();
  }
  EXPECT_EQ(copied, Text(kFpHusbandName));
  EXPECT_EQ(GetMenuItemCount(Menu_FindPopup(GetMenu(frame_), 122)), 6)
      << "the Copy submenu is back in the main menu whole";
  help_set_page_opener(nullptr);
  unsetenv("GENVORA_DATA");
}

// Paste Individuals in a field's right-click menu needs the copied-individuals file: greyed while
// it is not there, offered once it is.
TEST_F(FamilyPagePeopleTest, PasteIndividualsInTheRightClickMenuNeedsTheCopiedFile) {
  FamilyFile* file = Build("PasteMenu.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Dad Nine"), Person(file, 2, "Mum Nine"));
  Open(file);
  Show(m, kFpHusbandName);
  // The popup as the menu loop opens it (WM_INITMENUPOPUP to the main window), read while up.
  static HMENU opened = nullptr;
  static WNDPROC frame_proc = nullptr;
  frame_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      frame_, GWLP_WNDPROC,
      reinterpret_cast<LONG_PTR>(+[](HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_INITMENUPOPUP && opened == nullptr) opened = reinterpret_cast<HMENU>(wparam);
        return CallWindowProc(frame_proc, w, message, wparam, lparam);
      })));
  const auto paste_state = [&] {
    opened = nullptr;
    std::string state = "no menu";
    headless_set_idle_handler([&] {
      if (opened != nullptr && state == "no menu") state = ItemState(opened, 675);
      input_key(VK_ESCAPE, true);
      input_key(VK_ESCAPE, false);
    });
    SendMessage(Item(kFpHusbandName), WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));
    SendMessage(Item(kFpHusbandName), WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
    headless_set_idle_handler({});
    Pump();
    return state;
  };
  const std::filesystem::path copied = ProgFile_Path();
  std::filesystem::remove(copied);
  EXPECT_EQ(paste_state(), "G");
  std::ofstream(copied) << "copied";
  EXPECT_EQ(paste_state(), "E");
  std::filesystem::remove(copied);
  EXPECT_EQ(paste_state(), "G");
  SetWindowLongPtr(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_proc));
}

// Delete Individual: the only child of a couple goes and the couple stays; a husband with two
// marriages is asked about with the longer question; the file stays sound.
TEST_F(FamilyPagePeopleTest, DeleteIndividual) {
  FamilyFile* file = Build("Delete.gvx");
  const std::uint32_t dad = Person(file, 1, "Yann Del");
  const std::uint32_t mum = Person(file, 2, "Zoe Del");
  const std::uint32_t m = Couple(file, dad, mum);
  const std::uint32_t only = Person(file, 1, "Only Del");
  Child(file, m, only);
  const std::uint32_t second = Couple(file, dad, Person(file, 2, "Second Del"));
  Open(file);
  FamPageState* r = Record();

  Show(m, kFpMarriageDate);
  Run(253);
  EXPECT_NE(Said().find(String_Load(6006)), std::string::npos) << Said();

  Show(m, kFpChildName);
  Run(253, {IDYES});
  EXPECT_TRUE(Ind_GetFlag(File(), only, IND_DELETED));
  EXPECT_EQ(r->marriage, m) << "the couple stays";
  EXPECT_EQ(r->childCount, 0);
  EXPECT_EQ(r->husband, dad);
  // The Edit menu names the step both ways.
  EXPECT_EQ(ItemText(OpenPopup(1), 120), "&Undo Delete Individual");
  UndoStep();
  EXPECT_FALSE(Ind_GetFlag(File(), only, IND_DELETED));
  EXPECT_EQ(r->childCount, 1);
  EXPECT_EQ(ItemText(OpenPopup(1), 120), "&Redo Delete Individual");

  Show(m, kFpHusbandName);
  Run(253, {IDNO});
  EXPECT_NE(Said().find(String_Load(6029)), std::string::npos) << Said();
  EXPECT_FALSE(Ind_GetFlag(File(), dad, IND_DELETED));
  Run(253, {IDYES});
  EXPECT_TRUE(Ind_GetFlag(File(), dad, IND_DELETED));
  EXPECT_EQ(r->husband, 0u);
  EXPECT_EQ(r->wife, mum);
  EXPECT_FALSE(Rec_IsMarriage(File(), second)) << "the second wife's marriage had nobody else";
  CloseAndCheck();
}

// The status bar names what the row in focus shows: after the child of the first row is deleted
// the row shows the next child, and after Undo the deleted one again.
TEST_F(FamilyPagePeopleTest, TheStatusBarFollowsTheRowThroughADeleteAndItsUndo) {
  FamilyFile* file = Build("Rows.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Paul Row"), Person(file, 2, "Rita Row"));
  const std::uint32_t first = Person(file, 1, "Abel Row", "1900");
  const std::uint32_t next = Person(file, 2, "Bess Row", "1902");
  Child(file, m, first);
  Child(file, m, next);
  const std::uint32_t abel = Couple(file, first, Person(file, 2, "Ada Wed"));
  Child(file, abel, Person(file, 1, "Kid One"));
  Couple(file, Person(file, 1, "Ben Wed"), next);
  Open(file);
  Show(m, kFpChildName);
  EXPECT_NE(Pane(0).find("Ada Wed"), std::string::npos) << Pane(0);
  EXPECT_EQ(Pane(1), "Children: 1");
  Run(253, {IDYES});
  ASSERT_TRUE(Ind_GetFlag(File(), first, IND_DELETED));
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), kFpChildName);
  EXPECT_NE(Pane(0).find("Ben Wed"), std::string::npos) << Pane(0);
  EXPECT_EQ(Pane(1), "Children: 0");
  UndoStep();
  ASSERT_FALSE(Ind_GetFlag(File(), first, IND_DELETED));
  EXPECT_NE(Pane(0).find("Ada Wed"), std::string::npos) << Pane(0);
  EXPECT_EQ(Pane(1), "Children: 1");
  CloseAndCheck();
}

// The People menu and its Fix Relationship submenu by the field in focus.
TEST_F(FamilyPagePeopleTest, PeopleMenuStatesByField) {
  FamilyFile* file = Build("Menu.gvx");
  const std::uint32_t dad = Person(file, 1, "Dad Three");
  const std::uint32_t m = Couple(file, dad, Person(file, 2, "Mum Three"));
  Child(file, m, Person(file, 1, "Kid Three"));
  Child(file, m, Person(file, 1, "Kid Four"));
  Child(file, Couple(file, Person(file, 1, "Grand Three"), 0), dad);
  Open(file);
  struct Case {
    int field;
    const char* people;  // 250 251 252 253 255 256 257
    const char* fix;     // 260 261 262 263
  };
  const Case cases[] = {
      {kFpHusbandName, "EGEEEEG", "GEEE"},
      {kFpWifeName, "EGEEEEG", "GEEE"},  // the wife has no parents: 257 grey anyway
      {kFpMarriageDate, "EGEGEGG", "GGEE"},
      {kFpChildName, "EEEEEGE", "EGEE"},
  };
  for (const Case& c : cases) {
    Show(m, c.field);
    HMENU people = OpenPopup(kPopupPeople);
    ASSERT_NE(people, nullptr);
    std::string got;
    for (int id : {250, 251, 252, 253, 255, 256, 257}) got += ItemState(people, id);
    EXPECT_EQ(got, c.people) << c.field;
    HMENU fix = OpenPopup(kPopupFixRelationships);
    ASSERT_NE(fix, nullptr);
    got.clear();
    for (int id : {260, 261, 262, 263}) got += ItemState(fix, id);
    EXPECT_EQ(got, c.fix) << c.field;
    EXPECT_EQ(ItemText(people, 252), String_Load(6043));
  }
}

// The Edit, File and View popups while the page is the active view: Cut and Delete follow the
// selection in the field, Undo names the typing until the field is stored, and a file without
// anybody in it cannot print.
TEST_F(FamilyPagePeopleTest, EditFileAndViewMenusFollowTheFieldAndTheFile) {
  FamilyFile* file = Build("Menus.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Dad Six"), Person(file, 2, "Mum Six"));
  Open(file);
  Show(m, kFpHusbandName);
  HWND field = Item(kFpHusbandName);
  SendMessage(field, EM_SETSEL, 0, 0);
  HMENU edit = OpenPopup(kPopupEdit);
  ASSERT_NE(edit, nullptr);
  std::string got;
  for (int id : {121, 650}) got += ItemState(edit, id);
  EXPECT_EQ(got, "GG") << "nothing selected";
  SendMessage(field, EM_SETSEL, 0, -1);
  edit = OpenPopup(kPopupEdit);
  got.clear();
  for (int id : {121, 650}) got += ItemState(edit, id);
  EXPECT_EQ(got, "EE") << "the name selected";
  // Typing in the field: Undo takes back the typing, not the file's last step.
  Type("x");
  edit = OpenPopup(kPopupEdit);
  HMENU sample = CreatePopupMenu();
  AppendMenu(sample, MF_STRING, 120, "Undo");
  Undo_SetMenuText(File(), sample, Record()->fieldUndoToggle, kFpOpTyping, 120);
  EXPECT_EQ(ItemText(edit, 120), ItemText(sample, 120));
  EXPECT_NE(ItemText(sample, 120), "Undo");
  DestroyMenu(sample);
  // Find Source: the name has a citation mark, the status box none.
  EXPECT_EQ(ItemState(edit, 216), "E");
  Focus(kFpStatusBox);
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 216), "G");
  // The View popup with a couple shown: the Index and the facts card, the marriage's pages.
  HMENU view = OpenPopup(kPopupView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ItemState(view, 200) + ItemState(view, 656) + ItemState(view, 395), "EEE");
  EXPECT_EQ(ItemState(OpenPopup(kPopupFile), 106), "E");
}

TEST_F(FamilyPagePeopleTest, AnEmptyFileCannotPrintOrFindErrors) {
  Open(Build("Nobody.gvx"));
  EXPECT_EQ(ItemState(OpenPopup(kPopupFile), 106) + ItemState(OpenPopup(kPopupFile), 103), "GG");
  EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 126), "G");
  HMENU view = OpenPopup(kPopupView);
  EXPECT_EQ(ItemState(view, 200) + ItemState(view, 656), "GG");
}

// The children's scroll bar moves the rows as its keys do: a line, a page of three, the ends,
// the thumb to its child; a code that scrolls nothing leaves them.
TEST_F(FamilyPagePeopleTest, TheChildrenScrollBarMovesTheRows) {
  FamilyFile* file = Build("Scroll.gvx");
  const std::uint32_t m = Couple(file, Person(file, 1, "Adam Row"), Person(file, 2, "Eve Row"));
  for (int k = 1; k <= 8; ++k) Child(file, m, Person(file, 1, "C" + std::to_string(k) + " Row"));
  Open(file);
  FamPageState* r = Record();
  Show(m, kFpChildName);
  HWND bar = GetDlgItem(r->hwndPage, kFpChildrenScroll);
  ASSERT_NE(bar, nullptr);
  const struct {
    WORD code;
    short position;
    int first;  // the child in the first row afterwards
  } steps[] = {
      {SB_LINEDOWN, 0, 2},      {SB_PAGEDOWN, 0, 5},   {SB_BOTTOM, 0, 6},
      {SB_LINEUP, 0, 5},        {SB_PAGEUP, 0, 2},     {SB_TOP, 0, 1},
      {SB_THUMBPOSITION, 4, 4}, {SB_THUMBTRACK, 2, 2}, {SB_ENDSCROLL, 0, 2},
  };
  for (const auto& step : steps) {
    SendMessage(r->hwndPage, WM_VSCROLL, MAKEWPARAM(step.code, step.position),
                reinterpret_cast<LPARAM>(bar));
    Pump();
    EXPECT_EQ(r->firstChild, step.first) << "scroll code " << step.code;
  }
  EXPECT_EQ(Text(kFpChildName), "C2 Row");
}

// The page's keys through the frame's accelerators: F5 and F4 up to the husband's and wife's
// parents, F6 down to a child's family, F8 to the next sibling; Ctrl+S on a field without a
// citation mark changes nothing.
TEST_F(FamilyPagePeopleTest, FunctionKeysMoveBetweenGenerations) {
  FamilyFile* file = Build("Keys.gvx");
  const std::uint32_t dad = Person(file, 1, "Dad Four");
  const std::uint32_t mum = Person(file, 2, "Mum Four");
  const std::uint32_t m = Couple(file, dad, mum);
  const std::uint32_t first = Person(file, 1, "First Four");
  const std::uint32_t second = Person(file, 1, "Second Four");
  Child(file, m, first);
  Child(file, m, second);
  const std::uint32_t his = Couple(file, Person(file, 1, "Grandpa Four"), 0);
  Child(file, his, dad);
  const std::uint32_t hers = Couple(file, 0, Person(file, 2, "Grandma Five"));
  Child(file, hers, mum);
  const std::uint32_t first_family = Couple(file, first, Person(file, 2, "Wife Four"));
  Open(file);
  App_LoadAccelerators();
  FamPageState* r = Record();
  const auto press_key = [&](UINT vk, bool alt = false, bool control = false) {
    if (alt) input_key(VK_MENU, true);
    if (control) input_key(VK_CONTROL, true);
    input_key(vk, true);
    input_key(vk, false);
    if (control) input_key(VK_CONTROL, false);
    if (alt) input_key(VK_MENU, false);
    MSG msg;
    for (int n = 0; n < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      if (TranslateAccelerator(frame_, App_ActiveAccelerators(), &msg)) continue;
      if (Message_IsDialog(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  };
  // Ctrl+S on the sex field, which has no citation mark: nothing.
  Show(m, kFpChildSex);
  boxes_.clear();
  press_key('S', false, true);
  EXPECT_EQ(r->marriage, m);
  EXPECT_EQ(r->focusId, kFpChildSex);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Text(kFpChildSex), "M") << "the key typed nothing into the field";

  Show(m, kFpHusbandName);
  press_key(VK_F5);
  EXPECT_EQ(r->marriage, his);
  Show(m, kFpHusbandName);
  press_key(VK_F4);
  EXPECT_EQ(r->marriage, hers);
  Show(m, kFpChildName);
  press_key(VK_F6);
  EXPECT_EQ(r->marriage, first_family);
  Focus(kFpHusbandName);
  press_key(VK_F8);
  EXPECT_EQ(r->husband, second) << "F8 on the husband: his next sibling";
  press_key(VK_F8, true);
  EXPECT_EQ(r->husband, first) << "Alt+F8: the previous one";
}

}  // namespace
