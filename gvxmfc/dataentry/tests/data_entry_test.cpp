// The data-entry frame driven through its export over a small family that the test's own
// services keep: which records each entry of the switch lists makes and links, the undo steps
// around a switch, the lists' limits, how Cancel, OK, Enter, Escape and Help end or answer, the
// tab and page colours; then the source indicator beside a field and in a grid row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/dataentry/data_entry_dlg.h"
#include "gvxmfc/dataentry/source_indicator.h"
#include "gvxmfc/frame/gvxmfc_app.h"
#include "gvxmfc/grid/grid_cell.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/property_sheet.h"
#include "platform/win/shapes.h"
#include "platform/win/tab_control.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

namespace {

// ---- A family kept by the test's services ----

struct Person {
  std::string name;
  int sex = 0;
  std::vector<std::uint32_t> parents;    // parent families, first to last
  std::vector<std::uint32_t> marriages;  // first to last
};
struct Family {
  std::uint32_t husband = 0;
  std::uint32_t wife = 0;
  std::vector<std::uint32_t> children;
};

struct Model {
  std::map<std::uint32_t, Person> people;
  std::map<std::uint32_t, Family> families;
  std::uint32_t next_person = 100;
  std::uint32_t next_family = 500;
  std::vector<std::string> log;  // steps, new records and links, in order
  std::vector<std::string> captions;
  int changed = 0;
  std::int32_t citations = 0;
  std::int32_t citations_after_dialog = 0;
  std::int32_t source_box_answer = 1;
  std::vector<std::string> source_asked;
};
Model* model = nullptr;
FamilyFile* const kFile = reinterpret_cast<FamilyFile*>(std::intptr_t{0x5151});

// Number i of a list numbered from 1, 0 the last.
std::uint32_t numbered(const std::vector<std::uint32_t>& list, std::uint32_t i) {
  if (list.empty() || i > list.size()) return 0;
  return i == 0 ? list.back() : list[i - 1];
}

std::string str(std::uint32_t n) { return std::to_string(n); }

std::intptr_t read_svc(std::int32_t code, const MfcArgs* a) {
  if (code != mfcreq::Ind_GetFactText::code) return 0;
  static std::string text;
  return mfcreq::Ind_GetFactText::Answer(a, [](FamilyFile*, std::uint32_t who, std::int32_t) {
    text = model->people.count(who) ? model->people[who].name : "";
    return text.c_str();
  });
}

std::intptr_t write_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case DB_IsChanged::code:
      return model->changed;
    case Citation_CountForField::code:
      return model->citations;
    case Source_Box::code:
      return Source_Box::Answer(a, [](FamilyFile* f, std::uint32_t ind, std::uint32_t mrg,
                                      std::int32_t field, std::uint32_t index, HWND view,
                                      HWND parent, HWND ind1, HWND ind2, std::int32_t ro) {
        model->source_asked.push_back(
            str(f == kFile) + " " + str(ind) + " " + str(mrg) + " " + std::to_string(field) + " " +
            str(index) + " " + str(reinterpret_cast<std::uintptr_t>(view)) + " " +
            (parent != nullptr && IsWindow(parent) ? "parent" : "none") + " " +
            (ind1 == ind2 ? "same" : "differ") + " " + std::to_string(ro));
        if (model->source_box_answer != 0) model->citations = model->citations_after_dialog;
        return model->source_box_answer;
      });
    default:
      return 0;
  }
}

std::intptr_t edit_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  switch (code) {
    case FactSvc_Title::code:
      return FactSvc_Title::Answer(a, [](FamilyFile*, std::int32_t created, std::int32_t kind,
                                         std::uint32_t who, char* out, std::uint32_t size) {
        const std::string c = std::to_string(created) + " " + std::to_string(kind) + " " + str(who);
        model->captions.push_back(c);
        snprintf(out, size, "Card %s", c.c_str());
        return 1;
      });
    case Fam_AttachSpouse::code:
      return Fam_AttachSpouse::Answer(a, [](FamilyFile*, std::uint32_t who, std::uint32_t mrg,
                                            std::int32_t husband, std::int32_t) {
        model->log.push_back("attach " + str(who) + " " + str(mrg) + " " + str(husband));
        (husband ? model->families[mrg].husband : model->families[mrg].wife) = who;
        model->people[who].marriages.push_back(mrg);
        return 0;
      });
    case DB_SetNoUndo::code:
      return DB_SetNoUndo::Answer(a, [](FamilyFile*, std::int32_t on) {
        model->log.push_back("54 " + std::to_string(on));
        return 0;
      });
    case Undo_Begin::code:
      return Undo_Begin::Answer(a, [](FamilyFile*, std::int32_t op) {
        model->log.push_back("55 " + std::to_string(op));
        return 0;
      });
    case Mrg_InsertChild::code:
      return Mrg_InsertChild::Answer(a, [](FamilyFile*, std::uint32_t mrg, std::uint32_t rel,
                                           std::uint32_t child, std::uint32_t, std::uint32_t) {
        model->log.push_back("child " + str(mrg) + " " + str(rel) + " " + str(child));
        model->families[mrg].children.push_back(child);
        model->people[child].parents.push_back(mrg);
        return 0;
      });
    default:
      return 0;
  }
}

std::intptr_t query_svc(std::int32_t code, const MfcArgs* a) {
  if (code != mfcreq::Ind_GetSex::code) return 0;
  return mfcreq::Ind_GetSex::Answer(
      a, [](FamilyFile*, std::uint32_t who) { return model->people[who].sex; });
}

std::intptr_t navigate_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  Model& m = *model;
  switch (code) {
    case Ind_GetFatherIn::code:
      return Ind_GetFatherIn::Answer(
          a, [&](FamilyFile*, std::uint32_t who, std::int32_t, std::uint32_t i) {
            return m.families[numbered(m.people[who].parents, i)].husband;
          });
    case Ind_GetMotherIn::code:
      return Ind_GetMotherIn::Answer(
          a, [&](FamilyFile*, std::uint32_t who, std::int32_t, std::uint32_t i) {
            return m.families[numbered(m.people[who].parents, i)].wife;
          });
    case Mrg_GetSpouseOf::code:
      return Mrg_GetSpouseOf::Answer(a, [&](FamilyFile*, std::uint32_t who, std::uint32_t mrg) {
        const Family& f = m.families[mrg];
        return f.husband == who ? f.wife : f.husband;
      });
    case Ind_GetMarriage::code:
      return Ind_GetMarriage::Answer(a, [&](FamilyFile*, std::uint32_t who, std::uint32_t i) {
        return numbered(m.people[who].marriages, i);
      });
    case Ind_GetPreferredMarriage::code:
      return Ind_GetPreferredMarriage::Answer(
          a, [&](FamilyFile*, std::uint32_t who) { return numbered(m.people[who].marriages, 1); });
    case Fam_NewIndividual::code:
      return Fam_NewIndividual::Answer(a, [&](FamilyFile*, std::int32_t sex) {
        const std::uint32_t id = m.next_person++;
        m.people[id].sex = sex;
        m.log.push_back("new ind " + std::to_string(sex) + " -> " + str(id));
        return id;
      });
    case Fam_NewMarriage::code:
      return Fam_NewMarriage::Answer(a, [&](FamilyFile*) {
        const std::uint32_t id = m.next_family++;
        m.families[id];
        m.log.push_back("new mrg -> " + str(id));
        return id;
      });
    case Ind_GetPreferredParents::code:
      return Ind_GetPreferredParents::Answer(
          a, [&](FamilyFile*, std::uint32_t who) { return numbered(m.people[who].parents, 1); });
    case Mrg_GetChild::code:
      return Mrg_GetChild::Answer(a, [&](FamilyFile*, std::uint32_t mrg, std::uint32_t i) {
        return numbered(m.families[mrg].children, i);
      });
    case Ind_GetParents::code:
      return Ind_GetParents::Answer(a, [&](FamilyFile*, std::uint32_t who, std::uint32_t i) {
        return numbered(m.people[who].parents, i);
      });
    default:
      return 0;
  }
}

std::intptr_t count_svc(std::int32_t code, const MfcArgs* a) {
  using namespace mfcreq;
  Model& m = *model;
  switch (code) {
    case Ind_GetParentsCount::code:
      return Ind_GetParentsCount::Answer(a, [&](FamilyFile*, std::uint32_t who) {
        return static_cast<std::uint32_t>(m.people[who].parents.size());
      });
    case Ind_GetMarriageCount::code:
      return Ind_GetMarriageCount::Answer(a, [&](FamilyFile*, std::uint32_t who) {
        return static_cast<std::uint32_t>(m.people[who].marriages.size());
      });
    case Mrg_GetChildCount::code:
      return Mrg_GetChildCount::Answer(a, [&](FamilyFile*, std::uint32_t mrg) {
        return static_cast<std::uint32_t>(m.families[mrg].children.size());
      });
    default:
      return 0;
  }
}

// Ann Smith (1) with her husband Tom Brown (2) and their daughter Lily (6); her parents John
// Smith (3) and Mary Jones (4) in family 10 with her sister Kate (5).
Model sample_family() {
  Model m;
  m.people[1] = {"Ann Smith", 2, {10}, {20}};
  m.people[2] = {"Tom Brown", 1, {}, {20}};
  m.people[3] = {"John Smith", 1, {}, {10}};
  m.people[4] = {"Mary Jones", 2, {}, {10}};
  m.people[5] = {"Kate Smith", 2, {10}, {}};
  m.people[6] = {"Lily Brown", 2, {20}, {}};
  m.families[10] = {3, 4, {1, 5}};
  m.families[20] = {2, 1, {6}};
  return m;
}

const std::vector<std::string> kStepOpened = {"54 0", "55 91", "54 1"};

class DataEntryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    use_test_home();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 800, 600);
    SetActiveWindow(main_);
    family_ = sample_family();
    model = &family_;
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    set_message_box_answerer(nullptr);
    model = nullptr;
    WindowTest::TearDown();
  }

  DataEntryContext Context(std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t parents) {
    DataEntryContext c{};
    std::snprintf(c.text, sizeof c.text, "the caller's own");
    c.file = kFile;
    c.individual = individual;
    c.marriage = marriage;
    c.parents_family = parents;
    c.view_window = main_;
    c.services = MfcServiceTable{read_svc,     write_svc, edit_svc, query_svc,
                                 navigate_svc, count_svc, nullptr,  nullptr};
    return c;
  }

  // Each step runs when the dialog's loop runs dry; a dialog still open when they have run out
  // fails the test and is cancelled.
  void Script(std::vector<std::function<void()>> steps) {
    auto queue = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
    headless_set_idle_handler([queue] {
      if (queue->empty()) {
        ADD_FAILURE() << "the dialog is still open when the script has run out";
        PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
        return;
      }
      auto next = std::move(queue->front());
      queue->pop_front();
      next();
    });
  }

  static HWND Frame() { return GetActiveWindow(); }
  static void Next() { PostMessage(Frame(), WM_NULL, 0, 0); }
  static CDataEntryDlg* Dialog() {
    return dynamic_cast<CDataEntryDlg*>(CWnd::FromHandlePermanent(Frame()));
  }
  static HWND List(int id) { return ::GetDlgItem(Frame(), id); }
  static std::vector<std::string> Entries(int id) {
    std::vector<std::string> out;
    HWND list = List(id);
    const auto count = SendMessage(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[128] = {};
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // The user picks the entry with that text (the heading is entry 0).
  static void Pick(int id, const std::string& text) {
    HWND list = List(id);
    const auto at = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(at, 0) << text;
    Choose(id, static_cast<int>(at));
  }
  static void Choose(int id, int index) {
    SendMessage(List(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(List(id)));
  }
  static void Command(int id) { PostMessage(Frame(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static void Key(UINT key) {
    input_key(key, true);
    input_key(key, false);
  }
  std::vector<LPARAM> HelpAsked() const {
    const UINT help = RegisterWindowMessage("HelpHookMessage");
    std::vector<LPARAM> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window == main_ && m.message == help && m.wparam == 0) out.push_back(m.lparam);
    }
    return out;
  }

  Model family_;
  HWND main_ = nullptr;
};

// ---- Switching ----

struct SwitchCase {
  const char* what;
  std::function<void(Model&)> setup;
  std::uint32_t individual, marriage, parents;  // the context at the start
  int list;
  const char* entry;
  std::vector<std::string> made;  // after the step was opened
  std::uint32_t new_individual, new_marriage, new_parents;
  const char* caption;  // created, relation, individual
  int page_after;       // the page shown afterwards when the Lineage page (4) was showing
};

TEST_F(DataEntryTest, EachSwitchEntryMakesAndLinksWhatItNamesInANewStep) {
  const auto no_father = [](Model& m) {
    m.families[10].husband = 0;
    m.people[3].marriages.clear();
  };
  const auto no_mother = [](Model& m) {
    m.families[10].wife = 0;
    m.people[4].marriages.clear();
  };
  const auto orphan = [](Model& m) {
    m.people[1].parents.clear();
    m.families[10].children = {5};
  };
  const auto widow = [](Model& m) {
    m.families[20].husband = 0;
    m.people[2].marriages.clear();
  };
  const auto single = [](Model& m) {
    m.people[1].marriages.clear();
    m.families.erase(20);
  };
  const SwitchCase cases[] = {
      {"an existing spouse",
       nullptr,
       1,
       20,
       10,
       kIdSpouseList,
       "Tom Brown",
       {},
       2,
       20,
       0,
       "0 2 2",
       4},
      {"an existing parent",
       nullptr,
       1,
       20,
       10,
       kIdParentList,
       "Mary Jones",
       {},
       4,
       10,
       0,
       "0 1 4",
       4},
      {"a father where he is missing",
       no_father,
       1,
       20,
       10,
       kIdParentList,
       "Add a parent...",
       {"new ind 1 -> 100", "attach 100 10 1"},
       100,
       10,
       0,
       "1 1 1",
       0},
      {"a mother where she is missing",
       no_mother,
       1,
       20,
       10,
       kIdParentList,
       "Add a parent...",
       {"new ind 2 -> 100", "attach 100 10 0"},
       100,
       10,
       0,
       "1 1 1",
       0},
      {"a parent to one without parents",
       orphan,
       1,
       20,
       0,
       kIdParentList,
       "Add a parent...",
       {"new ind 2 -> 100", "new mrg -> 500", "attach 100 500 0", "child 500 34 1"},
       100,
       500,
       0,
       "1 1 1",
       0},
      {"a parent beside both parents",
       nullptr,
       1,
       20,
       10,
       kIdParentList,
       "Add a parent...",
       {"new ind 2 -> 100", "new mrg -> 500", "attach 100 500 0", "child 500 68 1"},
       100,
       500,
       0,
       "1 1 1",
       0},
      {"a husband where he is missing",
       widow,
       1,
       20,
       10,
       kIdSpouseList,
       "Add a spouse...",
       {"new ind 1 -> 100", "attach 100 20 1"},
       100,
       20,
       0,
       "1 2 1",
       0},
      {"another husband",
       nullptr,
       1,
       20,
       10,
       kIdSpouseList,
       "Add a spouse...",
       {"new ind 1 -> 100", "new mrg -> 500", "attach 1 500 0", "attach 100 500 1"},
       100,
       500,
       0,
       "1 2 1",
       0},
      {"a wife for a man",
       nullptr,
       2,
       20,
       0,
       kIdSpouseList,
       "Add a spouse...",
       {"new ind 2 -> 100", "new mrg -> 500", "attach 2 500 1", "attach 100 500 0"},
       100,
       500,
       0,
       "1 2 2",
       0},
      {"a child of the marriage",
       nullptr,
       1,
       20,
       10,
       kIdChildList,
       "Add a child...",
       {"new ind 2 -> 100", "child 20 34 100"},
       100,
       0,
       20,
       "1 3 1",
       0},
      {"a child without a marriage",
       single,
       1,
       0,
       10,
       kIdChildList,
       "Add a child...",
       {"new mrg -> 500", "attach 1 500 0", "new ind 2 -> 100", "child 500 34 100"},
       100,
       0,
       500,
       "1 3 1",
       0},
      {"a sibling",
       nullptr,
       1,
       20,
       10,
       kIdSiblingList,
       "Add a sibling...",
       {"new ind 2 -> 100", "child 10 34 100"},
       100,
       0,
       10,
       "1 4 1",
       0},
      {"a sibling without parents",
       orphan,
       1,
       20,
       0,
       kIdSiblingList,
       "Add a sibling...",
       {"new ind 2 -> 100", "new mrg -> 500", "child 500 34 100", "child 500 34 1"},
       100,
       0,
       500,
       "1 4 1",
       0},
  };
  for (const SwitchCase& c : cases) {
    family_ = sample_family();
    if (c.setup) c.setup(family_);
    DataEntryContext context = Context(c.individual, c.marriage, c.parents);
    std::string caption;
    int page = -1;
    Script({[&] {
              Dialog()->m_sheet.SetActivePage(4);
              family_.log.clear();
              family_.captions.clear();
              Pick(c.list, c.entry);
              Next();
            },
            [&] {
              caption = Dialog()->GetWindowText();
              page = Dialog()->m_sheet.GetActiveIndex();
              Command(IDOK);
            }});
    ASSERT_EQ(DataEntryDialog(nullptr, &context), 0) << c.what;
    std::vector<std::string> expected = kStepOpened;
    expected.insert(expected.end(), c.made.begin(), c.made.end());
    EXPECT_EQ(family_.log, expected) << c.what;
    EXPECT_EQ(context.individual, c.new_individual) << c.what;
    EXPECT_EQ(context.marriage, c.new_marriage) << c.what;
    EXPECT_EQ(context.parents_family, c.new_parents) << c.what;
    EXPECT_EQ(family_.captions, std::vector<std::string>{c.caption}) << c.what;
    EXPECT_EQ(caption, std::string("Card ") + c.caption) << c.what;
    EXPECT_EQ(page, c.page_after) << c.what;
    EXPECT_STREQ(context.text, "the caller's own") << c.what;
  }
}

TEST_F(DataEntryTest, TheListsShowEachRelativeOnceAndFollowTheNewIndividual) {
  // John is also the husband of Ann's second parent family.
  family_.families[11] = {3, 0, {1}};
  family_.people[1].parents.push_back(11);
  DataEntryContext context = Context(1, 20, 10);
  Script(
      {[&] {
         EXPECT_EQ(
             Entries(kIdParentList),
             (std::vector<std::string>{"Parent", "John Smith", "Mary Jones", "Add a parent..."}));
         EXPECT_EQ(Entries(kIdSpouseList),
                   (std::vector<std::string>{"Spouse", "Tom Brown", "Add a spouse..."}));
         EXPECT_EQ(Entries(kIdChildList),
                   (std::vector<std::string>{"Child", "Lily Brown", "Add a child..."}));
         EXPECT_EQ(Entries(kIdSiblingList),
                   (std::vector<std::string>{"Sibling", "Kate Smith", "Add a sibling..."}));
         for (int id : {kIdParentList, kIdSpouseList, kIdChildList, kIdSiblingList}) {
           EXPECT_EQ(SendMessage(List(id), CB_GETCURSEL, 0, 0), 0);
         }
         Pick(kIdSpouseList, "Tom Brown");
         Next();
       },
       [&] {
         // Tom's lists now: his wife and his daughter, no parents.
         EXPECT_EQ(Entries(kIdSpouseList),
                   (std::vector<std::string>{"Spouse", "Ann Smith", "Add a spouse..."}));
         EXPECT_EQ(Entries(kIdParentList), (std::vector<std::string>{"Parent", "Add a parent..."}));
         EXPECT_EQ(Entries(kIdChildList),
                   (std::vector<std::string>{"Child", "Lily Brown", "Add a child..."}));
         Command(IDOK);
       }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

TEST_F(DataEntryTest, TheHeadingEntryChangesNothing) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
            family_.log.clear();
            Choose(kIdSpouseList, 0);
            Next();
          },
          [&] { Command(IDOK); }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(context.individual, 1u);
  EXPECT_EQ(context.marriage, 20u);
}

// A page that will not be left (it has told the user why).
class RefusingDlg : public CDataEntryDlg {
 public:
  RefusingDlg() : CDataEntryDlg(nullptr) {}
  bool refuse = true;

 protected:
  bool ActivePageLets() override { return !refuse; }
};

TEST_F(DataEntryTest, APageThatWillNotBeLeftKeepsTheIndividualAndTheStep) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  RefusingDlg dialog;
  dialog.SetContext(Context(1, 20, 10));
  Script({[&] {
            family_.log.clear();
            Pick(kIdSpouseList, "Add a spouse...");
            EXPECT_EQ(SendMessage(List(kIdSpouseList), CB_GETCURSEL, 0, 0), 0)
                << "the list goes back to its heading";
            SendMessage(Frame(), WM_COMMAND, IDOK, 0);
            SendMessage(Frame(), WM_COMMAND, kIdFamilyPage, 0);
            Next();
          },
          [&] {
            EXPECT_TRUE(IsWindowVisible(Frame())) << "OK and Family Page wait for the page";
            EXPECT_EQ(dialog.m_sheet.GetPageCount(), 6);
            dialog.refuse = false;
            Command(kIdFamilyPage);
          }});
  EXPECT_EQ(dialog.DoModal(), kIdFamilyPage);
  EXPECT_TRUE(family_.log.empty());
  EXPECT_EQ(dialog.m_context.individual, 1u);
}

TEST_F(DataEntryTest, TheAddEntriesStopAtTheirLimits) {
  struct Limit {
    int list;
    const char* entry;
    std::function<void(Model&, int)> grow;
    int below, at;  // the largest count that offers the entry, the one that does not
  };
  const Limit limits[] = {
      {kIdParentList, "Add a parent...",
       [](Model& m, int n) {
         m.people[1].parents.clear();
         for (int i = 0; i < n; ++i) m.people[1].parents.push_back(1000 + i);
       },
       98, 99},
      {kIdSpouseList, "Add a spouse...",
       [](Model& m, int n) {
         m.people[1].marriages.clear();
         for (int i = 0; i < n; ++i) m.people[1].marriages.push_back(2000 + i);
       },
       98, 99},
      {kIdChildList, "Add a child...",
       [](Model& m, int n) { m.families[20].children.assign(static_cast<std::size_t>(n), 0); }, 98,
       99},
      {kIdSiblingList, "Add a sibling...",
       [](Model& m, int n) { m.families[10].children.assign(static_cast<std::size_t>(n), 0); }, 97,
       98},
  };
  for (const Limit& l : limits) {
    for (const int count : {l.below, l.at}) {
      family_ = sample_family();
      l.grow(family_, count);
      DataEntryContext context = Context(1, 20, 10);
      bool offered = false;
      Script({[&] {
        const auto entries = Entries(l.list);
        offered = std::find(entries.begin(), entries.end(), l.entry) != entries.end();
        Command(IDOK);
      }});
      EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
      EXPECT_EQ(offered, count == l.below) << l.entry << " with " << count;
    }
  }
}

TEST_F(DataEntryTest, ARelativeChangedByAPageIsListedAtTheNextDropDown) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
    // A page linked a second husband and said so.
    family_.families[21] = {7, 1, {}};
    family_.people[7] = {"Sam Green", 1, {}, {21}};
    family_.people[1].marriages.push_back(21);
    Dialog()->m_context.relatives_changed = 1;
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(kIdSpouseList, CBN_DROPDOWN),
                reinterpret_cast<LPARAM>(List(kIdSpouseList)));
    EXPECT_EQ(Entries(kIdSpouseList),
              (std::vector<std::string>{"Spouse", "Tom Brown", "Sam Green", "Add a spouse..."}));
    EXPECT_EQ(Dialog()->m_context.relatives_changed, 0);
    Command(IDOK);
  }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

// ---- Ending ----

TEST_F(DataEntryTest, ReadOnlyOffersNoNewRelativesAndCancelsWithoutAsking) {
  family_.changed = 1;
  DataEntryContext context = Context(1, 20, 10);
  context.read_only = 1;
  int asked = 0;
  set_message_box_answerer([&](HWND, LPCSTR, LPCSTR, UINT) {
    ++asked;
    return IDNO;
  });
  Script({[&] {
    for (int id : {kIdParentList, kIdSpouseList, kIdChildList, kIdSiblingList}) {
      for (const std::string& e : Entries(id)) EXPECT_EQ(e.find("Add a"), std::string::npos) << e;
    }
    Command(IDCANCEL);
  }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 1);
  EXPECT_EQ(asked, 0);
}

TEST_F(DataEntryTest, CancelAfterChangesAsksWithTheNameAndNoKeepsTheDialog) {
  family_.changed = 1;
  DataEntryContext context = Context(1, 20, 10);
  std::vector<std::string> asked;
  int answer = IDNO;
  set_message_box_answerer([&](HWND, LPCSTR text, LPCSTR caption, UINT type) {
    asked.push_back(std::string(caption) + ": " + text +
                    ((type & MB_YESNO) == MB_YESNO ? " [Yes No]" : ""));
    return answer;
  });
  Script({[&] { Command(IDCANCEL); },
          [&] {
            EXPECT_TRUE(IsWindow(Frame()) && Dialog() != nullptr) << "No keeps the dialog";
            answer = IDYES;
            Key(VK_ESCAPE);
          }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"Genvora: Lose all changes to Ann Smith? [Yes No]",
                                             "Genvora: Lose all changes to Ann Smith? [Yes No]"}));
  // Nothing changed, or no name to ask about: Cancel asks nothing.
  for (const bool nameless : {false, true}) {
    family_ = sample_family();
    family_.changed = nameless ? 1 : 0;
    if (nameless) family_.people[1].name.clear();
    asked.clear();
    context = Context(1, 20, 10);
    Script({[&] { Command(IDCANCEL); }});
    EXPECT_EQ(DataEntryDialog(nullptr, &context), 1);
    EXPECT_TRUE(asked.empty());
  }
}

TEST_F(DataEntryTest, EnterStaysInAMultiLineEditAndOtherwiseMeansOk) {
  DataEntryContext context = Context(1, 20, 10);
  HWND notes = nullptr;
  Script({[&] {
            HWND page = reinterpret_cast<HWND>(
                SendMessage(Dialog()->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
            notes = CreateWindowEx(0, "edit", "line",
                                   WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 5, 5, 200,
                                   60, page, reinterpret_cast<HMENU>(1290), nullptr, nullptr);
            SetFocus(notes);
            SendMessage(notes, EM_SETSEL, 4, 4);
            Key(VK_RETURN);
            Next();
          },
          [&] {
            EXPECT_TRUE(Dialog() != nullptr) << "Enter stayed in the notes";
            char text[32] = {};
            GetWindowText(notes, text, sizeof text);
            EXPECT_STREQ(text, "line\r\n");
            SetFocus(List(kIdSpouseList));
            Key(VK_RETURN);
          }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

TEST_F(DataEntryTest, HelpAndF1AskTheOwnerForTheDataEntryTopic) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
            SendMessage(Frame(), WM_COMMAND, IDHELP, 0);
            EXPECT_EQ(HelpAsked(), std::vector<LPARAM>{kHelpDataEntry}) << "the button sends";
            PostMessage(Frame(), WM_HELP, 0, 0);
            HWND page = reinterpret_cast<HWND>(
                SendMessage(Dialog()->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
            PostMessage(page, WM_HELP, 0, 0);
            Next();
          },
          [&] {
            EXPECT_EQ(HelpAsked(),
                      (std::vector<LPARAM>{kHelpDataEntry, kHelpDataEntry, kHelpDataEntry}));
            char context_text[16] = {};
            GetDlgItemText(Frame(), 7501, context_text, sizeof context_text);
            EXPECT_STREQ(context_text, "31410000");
            Command(IDOK);
          }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

TEST_F(DataEntryTest, TheSheetSitsInItsPlaceWithTabsAndPagesInThePageColour) {
  DataEntryContext context = Context(1, 20, 10);
  Script({[&] {
    CDataEntryDlg* d = Dialog();
    RECT place{};
    RECT sheet{};
    GetWindowRect(GetDlgItem(Frame(), kIdSheetPlace), &place);
    GetWindowRect(d->m_sheet.m_hWnd, &sheet);
    EXPECT_EQ(sheet.left, place.left - 7);
    EXPECT_EQ(sheet.top, place.top - 7);
    EXPECT_TRUE(GetWindowLong(d->m_sheet.m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_EQ(GetDlgItem(d->m_sheet.m_hWnd, IDOK) != nullptr &&
                  IsWindowVisible(GetDlgItem(d->m_sheet.m_hWnd, IDOK)),
              FALSE)
        << "the sheet has no buttons of its own";
    HWND tabs = d->m_sheet.GetTabControl();
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 6);
    UpdateWindow(Frame());
    RECT first{};
    RECT second{};
    SendMessage(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    HDC dc = GetDC(tabs);
    // Near the tabs' edges, clear of their texts.
    EXPECT_EQ(GetPixel(dc, first.left + 6, first.top + 3), kDataPageColor);
    EXPECT_EQ(GetPixel(dc, second.right - 4, second.top + 3), kDataPageColor);
    ReleaseDC(tabs, dc);
    HWND page =
        reinterpret_cast<HWND>(SendMessage(d->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
    dc = GetDC(page);
    EXPECT_EQ(GetPixel(dc, 10, 10), kDataPageColor);
    ReleaseDC(page, dc);
    Command(IDOK);
  }});
  EXPECT_EQ(DataEntryDialog(nullptr, &context), 0);
}

// ---- The source indicator ----

class SourceIndicatorTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    family_ = sample_family();
    model = &family_;
    page_ = Make("page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300);
    field_ = CreateWindowEx(0, "edit", "", WS_CHILD | WS_VISIBLE, 20, 20, 120, 20, page_,
                            reinterpret_cast<HMENU>(1283), nullptr, nullptr);
    context_.file = kFile;
    context_.individual = 1;
    context_.marriage = 20;
    context_.view_window = reinterpret_cast<HWND>(std::intptr_t{0x77});
    context_.services = MfcServiceTable{read_svc,     write_svc, edit_svc, query_svc,
                                        navigate_svc, count_svc, nullptr,  nullptr};
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
      if (w == page_ && m == WM_NOTIFY) {
        const auto* info = reinterpret_cast<const GridDispInfo*>(lp);
        notified_.push_back(std::to_string(wp) + " " +
                            std::to_string(static_cast<int>(info->hdr.code)) + " " +
                            std::to_string(info->item.row) + " " + std::to_string(info->item.col));
        return 0;
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    set_message_handler(nullptr);
    model = nullptr;
    WindowTest::TearDown();
  }
  static void Click(HWND button) {
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }

  Model family_;
  DataEntryContext context_{};
  HWND page_ = nullptr;
  HWND field_ = nullptr;
  std::vector<std::string> notified_;
};

TEST_F(SourceIndicatorTest, BesideAFieldItShowsWhileCitedAndTellsItsPageAfterTheDialog) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  CSourceIndicator indicator;
  ASSERT_TRUE(indicator.CreateBesideControl(CWnd::FromHandle(field_), 1324));
  indicator.Bind(&context_, 1, 0);
  EXPECT_FALSE(IsWindowVisible(indicator.m_hWnd)) << "no citations: hidden";
  family_.citations = 2;
  indicator.Refresh();
  EXPECT_TRUE(IsWindowVisible(indicator.m_hWnd));

  // Bound to Ann and her marriage: a later switch of the context does not move it.
  context_.individual = 6;
  context_.read_only = 1;
  family_.citations_after_dialog = 0;
  message_log().Clear();
  Click(indicator.m_hWnd);
  EXPECT_EQ(family_.source_asked, std::vector<std::string>{"1 1 20 1 0 119 parent same 1"});
  EXPECT_FALSE(IsWindowVisible(indicator.m_hWnd)) << "the last citation went";
  EXPECT_EQ(message_log().Count(page_, kMsgRefreshIndicators), 1);
  EXPECT_EQ(message_log().Of(page_, {kMsgRefreshIndicators}).size(), 1u);
  for (const LoggedMessage& m : message_log().entries()) {
    if (m.window == page_ && m.message == kMsgRefreshIndicators) {
      EXPECT_EQ(m.wparam, 1324u);
    }
  }

  // A field that cannot carry citations: the main program refused, nothing more happens.
  family_.source_box_answer = 0;
  family_.citations = 1;
  indicator.Refresh();
  message_log().Clear();
  Click(indicator.m_hWnd);
  EXPECT_EQ(message_log().Count(page_, kMsgRefreshIndicators), 0);
  EXPECT_TRUE(IsWindowVisible(indicator.m_hWnd));
}

TEST_F(SourceIndicatorTest, InAGridRowItTellsTheGridItsCellAndKeepsItsShownFlag) {
  AFX_MANAGE_STATE(Gvxmfc_ModuleState());
  CSourceIndicator indicator;
  ASSERT_TRUE(indicator.CreateBesideControl(CWnd::FromHandle(field_), 8));
  indicator.m_row = 3;
  indicator.m_col = 4;
  family_.citations = 1;
  indicator.Bind(&context_, 42, 2);
  EXPECT_TRUE(indicator.m_shown);
  family_.citations_after_dialog = 4;
  Click(indicator.m_hWnd);
  EXPECT_EQ(family_.source_asked, std::vector<std::string>{"1 1 20 42 2 119 parent same 0"});
  EXPECT_EQ(notified_, std::vector<std::string>{"8 -101 3 4"});
  EXPECT_TRUE(indicator.m_shown);
  family_.citations = 0;
  indicator.Refresh();
  EXPECT_FALSE(indicator.m_shown);
}

}  // namespace
