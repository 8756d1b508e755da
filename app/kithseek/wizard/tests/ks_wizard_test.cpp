// The start-tree wizard on the user's road: File > New sent to the real main frame, the dialog
// library's wizard driven by a scripted user, the families read back through the records layer
// while it runs and from the closed file with famtool dump; its three ends (finished without a
// search, finished with one on a name-index CD made by adbmake, cancelled); removing, renaming and re-sexing persons; and the
// callbacks on slots that name individuals removed meanwhile.
#include "app/kithseek/wizard/ks_wizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/exchange/merge/merge_detach.h"
#include "app/kithseek/search/tests/support/search_cd.h"
#include "app/kithseek/search/tests/support/search_report.h"
#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseek/model/ks_model.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/file_commands.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/help/user_info.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/tests/support/read_only_fs.h"
#include "app/views/tests/support/dialog_script.h"
#include "gvxmfc/wizards/tests/wizard_user.h"

namespace {

constexpr int kCmdNew = 100;
constexpr int kCmdClose = 670;
// The names page's boxes (person n at 1114 + n) and the sex of the user.
constexpr int kNameBox = 1114;
constexpr int kMale = 1141;
// The births page: the date and place boxes of person n.
constexpr int kDateBox = 1114;
constexpr int kPlaceBox = 1115;
// The search page: no search, and the two methods.
constexpr int kNoSearch = 1107;
constexpr int kOnline = 1144;
constexpr int kCd = 1145;  // search the name-index CDs
constexpr int kWizNext = 12324;
constexpr int kWizFinish = 12325;
constexpr unsigned kStringSearchStarts = 3154;
// The picture of the program's own message box.
constexpr int kNoticePicture = 101;

const char* const kSeven[7] = {"Ann Smith",   "John Smith", "Mary Jones", "Peter Smith",
                               "Alice Brown", "Hugh Jones", "Edith Clay"};

class KsWizardTest : public FrameFixture, public WizardUser {
 protected:
  FamilyFile* File() { return State().current.file; }

  // The individual now named so (0: none).
  std::uint32_t Named(const std::string& name) {
    FamilyFile* file = File();
    for (std::uint32_t id = 1; file != nullptr && id < Ind_Limit(file); ++id) {
      if (Ind_IsLive(file, id) && name == Ind_GetFactText(file, id, IND_NAME, 0)) return id;
    }
    return 0;
  }
  static bool ButtonEnabled(HWND bar, int command) {
    const ToolbarRec* rec = Tbar_Record(bar);
    for (int i = 0; rec != nullptr && i < rec->count; ++i) {
      if (rec->buttons[i].command == command) {
        return IsWindowEnabled(GetDlgItem(bar, rec->first_id + i)) != FALSE;
      }
    }
    return false;
  }
  std::uint32_t Report(StyleKey key) {
    return Style_GetValue(File(), Style_GetSet(File(), kKsSetReport), 0, 0, key);
  }

  // Steps: a name typed into person n's box and the box left.
  static std::function<void()> Name(int n, const std::string& text) {
    return [n, text] {
      TypeInto(kNameBox + n, text);
      Key(VK_TAB);
    };
  }
  static std::function<void()> Press(int button) {
    return [button] { Button(button); };
  }
  static std::function<void()> Tick(int id) {
    return [id] { ClickItem(id); };
  }
  // The file dialog of File > New answered with the path.
  std::function<void()> NewFile(const std::string& name) {
    const std::string path = Path(name);
    return [path] { DialogScript::EnterName(path); };
  }

  // File > New, then the script.
  void NewWithScript(std::deque<std::function<void()>> steps) {
    steps.push_front(NewFile("Start.gvx"));
    DialogScript user(std::move(steps));
    Command(kCmdNew);
    Pump();
  }

  // The closed file as another program reads it.
  std::vector<std::string> Dump() {
    Command(kCmdClose);
    const std::string out = CommandOutput(std::string("ASAN_OPTIONS=detect_leaks=0 '") + FAMTOOL +
                                          "' dump '" + Path("Start.gvx") + "' 2>&1");
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(KsWizardTest, FileNewRunsTheWizardWhosePeopleAreLinkedAsTheyAreTyped) {
  std::uint32_t marriage_after_father = 0;
  std::vector<std::uint32_t> children_after_father;
  std::uint32_t wife_after_father = 1;
  bool bars_at_notice = false;
  NewWithScript({
      [&] {
        // The wizard opens before any page, on a file without anybody.
        EXPECT_EQ(State().view_window, nullptr);
        EXPECT_EQ(Ind_InUseCount(File()), 0u);
        Name(0, kSeven[0])();
      },
      Name(1, kSeven[1]),
      [&] {
        // The father typed before the mother: one marriage with the user as its child.
        const std::uint32_t john = Named(kSeven[1]);
        marriage_after_father = Ind_GetPreferredMarriage(File(), john);
        wife_after_father = Mrg_GetWife(File(), marriage_after_father);
        for (std::uint32_t i = 1; i <= Mrg_GetChildCount(File(), marriage_after_father); ++i) {
          children_after_father.push_back(Mrg_GetChild(File(), marriage_after_father, i));
        }
        Name(2, kSeven[2])();
      },
      Name(3, kSeven[3]),
      Name(4, kSeven[4]),
      Name(5, kSeven[5]),
      Name(6, kSeven[6]),
      Press(kWizNext),
      // Births: the user's date and place.
      [] { TypeInto(kDateBox, "12 May 1970"); },
      [] { TypeInto(kPlaceBox, "  Boston, MA "); },
      [] { Key(VK_TAB); },
      Press(kWizNext),
      Press(kWizNext),
      Tick(kNoSearch),
      Press(kWizFinish),
      [&] {
        // The notice that a search can be run later, over the bars enabled again.
        bars_at_notice = ButtonEnabled(State().current.tool_bar, 202);
        DialogScript::PressOk();
      },
  });
  FamilyFile* file = File();
  ASSERT_NE(file, nullptr);
  const std::uint32_t ann = Named(kSeven[0]);
  const std::uint32_t john = Named(kSeven[1]);
  const std::uint32_t mary = Named(kSeven[2]);
  ASSERT_NE(ann, 0u);
  ASSERT_NE(marriage_after_father, 0u);
  EXPECT_EQ(wife_after_father, 0u);
  EXPECT_EQ(children_after_father, std::vector<std::uint32_t>{ann});
  // The mother joined that marriage as wife; each parent's parents have a marriage of their own.
  EXPECT_EQ(Ind_GetPreferredMarriage(file, mary), marriage_after_father);
  EXPECT_EQ(Ind_GetFather(file, ann, 0), john);
  EXPECT_EQ(Ind_GetMother(file, ann, 0), mary);
  EXPECT_EQ(Ind_GetFather(file, john, 0), Named(kSeven[3]));
  EXPECT_EQ(Ind_GetMother(file, john, 0), Named(kSeven[4]));
  EXPECT_EQ(Ind_GetFather(file, mary, 0), Named(kSeven[5]));
  EXPECT_EQ(Ind_GetMother(file, mary, 0), Named(kSeven[6]));
  EXPECT_EQ(Ind_GetParentLink(file, ann, 1).relation, kKsWizardChildRelation);
  // The user is the file's user and the Family Page shows her, the tool bars enabled.
  EXPECT_EQ(UserInfo_GetIndividual(file), ann);
  EXPECT_EQ(State().current.current_ind, ann);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(created_kind_, kViewKindFamilyPage);
  EXPECT_TRUE(bars_at_notice);
  EXPECT_EQ(Report(kStyleKeyKsSearchRequest), 0u);

  const std::vector<std::string> dump = Dump();
  auto has = [&](const std::string& line) {
    return std::find(dump.begin(), dump.end(), line) != dump.end();
  };
  const auto id = [](std::uint32_t n) { return std::to_string(n); };
  EXPECT_TRUE(has("I\t" + id(ann) + "\tAnn /Smith/\tF\tMay 12, 1970\tBoston, MA\t\t"))
      << ::testing::PrintToString(dump);
  EXPECT_TRUE(has("I\t" + id(john) + "\tJohn /Smith/\tM\t\t\t\t"));
  EXPECT_TRUE(has("M\t" + id(john) + "\t" + id(mary) + "\t\t" + id(ann)));
  EXPECT_EQ(
      std::count_if(dump.begin(), dump.end(), [](const std::string& l) { return l[0] == 'I'; }), 7);
  EXPECT_EQ(
      std::count_if(dump.begin(), dump.end(), [](const std::string& l) { return l[0] == 'M'; }), 3);
}

TEST_F(KsWizardTest, AClearedNameRemovesThePersonAndItsEmptiedFamily) {
  std::uint32_t user_after_clearing = 1;
  std::uint32_t ann_parents = 1;
  NewWithScript({
      Name(0, "Ann Smith"), Name(1, "John Smith"),
      // The father cleared: his marriage is left with the user alone and goes.
      Name(1, ""),
      [&] {
        ann_parents = Ind_GetParentsCount(File(), Named("Ann Smith"));
        Name(0, "")();
      },
      // The user cleared: she is removed, and the file has no user.
      [&] {
        user_after_clearing = UserInfo_GetIndividual(File());
        Name(0, "Ann Smyth")();
      },
      Press(IDCANCEL),  // "Quit tree entry?" answered Yes
  });
  EXPECT_EQ(ann_parents, 0u);
  EXPECT_EQ(user_after_clearing, 0u);
  EXPECT_EQ(Named("John Smith"), 0u);
  EXPECT_EQ(Named("Ann Smith"), 0u);
  // Cancelled: what was typed is kept, the user is current, no notice and no report view.
  const std::uint32_t ann = Named("Ann Smyth");
  ASSERT_NE(ann, 0u);
  EXPECT_EQ(Ind_InUseCount(File()), 1u);
  EXPECT_EQ(UserInfo_GetIndividual(File()), ann);
  EXPECT_EQ(State().current.current_ind, ann);
  EXPECT_EQ(State().view, kViewKindFamilyPage);
  EXPECT_EQ(boxes_.size(), 1u) << "only the question before quitting";
}

TEST_F(KsWizardTest, TheSameNameWithAnotherSexChangesOnlyTheSexAndARenameKeepsThePerson) {
  std::uint32_t first = 0;
  NewWithScript({
      Name(0, "Ann Smith"),
      [&] {
        first = Named("Ann Smith");
        ClickItem(kMale);
      },
      // The names page is left: the same name, the sex from the radio buttons.
      Press(IDCANCEL),
  });
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Named("Ann Smith"), first);
  EXPECT_EQ(Ind_GetSex(File(), first, IND_SEX), static_cast<unsigned>(kSexMale));
  EXPECT_EQ(Ind_InUseCount(File()), 1u);

  // A new name, blanks squeezed, on the same individual.
  std::uint32_t persons[7] = {first};
  FamilyFile* file = File();
  KsWizard_SetPerson(frame_, &file, &State().current, "  Ann   Smithson ", persons, 0, kSexMale,
                     nullptr);
  EXPECT_EQ(persons[0], first);
  EXPECT_EQ(Named("Ann Smithson"), first);
  EXPECT_EQ(Ind_InUseCount(file), 1u);
}

TEST_F(KsWizardTest, FinishedWithASearchShowsTheNoticeAndTheReportWithItsMatches) {
  // A submitted tree holding the three people typed, on a CD in the drive and served by the
  // local search server, so that either method the wizard offers finds them.
  ScratchFolder scratch;
  std::string message;
  ASSERT_TRUE(SearchCd_Make(scratch / "tree", SearchCdDisc{},
                            {{"Smith", "Ann", 1, 101, 0},
                             {"Smith", "John", 1, 101, 0},
                             {"Jones", "Mary", 1, 101, 0},
                             {"Quist", "Zed", 2, 102, 0}},
                            &message))
      << message;
  const std::string cd = scratch / "tree/cd";
  TestCdDrive drive(cd, "KSCD");
  SearchServer server(cd);
  ASSERT_GT(server.port(), 0);

  bool bars_at_notice = false;
  bool methods_offered = false;
  std::string caption, picture;
  NewWithScript({
      Name(0, kSeven[0]),
      Name(1, kSeven[1]),
      Name(2, kSeven[2]),
      Press(kWizNext),
      Press(kWizNext),
      Press(kWizNext),
      [&] {
        // The choice of method is offered as the file's strings-match flag says; where it is,
        // the CDs are chosen, else the search goes online.
        methods_offered = Visible(kOnline) && Visible(kCd);
        if (methods_offered) ClickItem(kCd);
        Button(kWizFinish);
      },
      [&] {
        // The notice that the search starts, over the bars enabled again; then the search runs
        // at once, asking nothing (a dialog left open would fail the test).
        bars_at_notice = ButtonEnabled(State().current.tool_bar, 202);
        caption = TextOf(GetActiveWindow());
        picture = TextOf(GetDlgItem(GetActiveWindow(), kNoticePicture));
        DialogScript::PressOk();
      },
  });
  ASSERT_NE(File(), nullptr);
  EXPECT_EQ(methods_offered, DB_GetStringsMatch(File()) != 0);
  EXPECT_TRUE(bars_at_notice);
  EXPECT_EQ(caption, "Genvora");
  EXPECT_EQ(picture, "GVXBmpFamPageMsk");
  EXPECT_EQ(boxes_, std::vector<std::string>{});
  // The report view takes the Family Page's place, on the user, with the method written.
  EXPECT_EQ(State().view, kViewKindKithseekReport);
  EXPECT_EQ(created_kind_, kViewKindKithseekReport);
  EXPECT_EQ(State().current.current_ind, Named(kSeven[0]));
  EXPECT_EQ(Report(kStyleKeyKsSearchOnline), methods_offered ? 0u : 1u);
  EXPECT_EQ(Report(kStyleKeyKsSearchRequest), static_cast<std::uint32_t>(kKsWizardSearch));
  // The report holds the three people typed, each matched in the first tree, and nobody else.
  std::set<std::uint32_t> matched;
  for (const SearchFound& f : SearchReport_Matches(File())) {
    EXPECT_EQ(std::get<1>(f), 3001u);
    EXPECT_EQ(std::get<2>(f), 101u);
    matched.insert(std::get<0>(f));
  }
  EXPECT_EQ(matched, (std::set<std::uint32_t>{Named(kSeven[0]), Named(kSeven[1]),
                                              Named(kSeven[2])}));
  Command(kCmdClose);
  Kithseek_StopEngine();
}

TEST_F(KsWizardTest, OpeningAFileWithoutIndividualsRunsTheWizardUnlessItIsReadOnly) {
  const struct {
    const char* name;
    int people;
    bool read_only;
    bool wizard;
  } cases[] = {
      {"Empty.gvx", 0, false, true},
      {"Kept.gvx", 0, true, false},
      {"Peopled.gvx", 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    MakeFile(path, c.people);
    ReadOnlyFileSystem read_only(path);
    if (c.read_only) DB_SetFileSystem(&read_only);
    bool shown = false;
    {
      // No step for a file the wizard does not open on: a dialog would fail the test.
      std::deque<std::function<void()>> steps;
      if (c.wizard) {
        steps = {[&] {
                   shown = Page() != nullptr;
                   Name(0, "Ann Smith")();
                 },
                 Press(IDCANCEL)};
      }
      DialogScript user(std::move(steps));
      ASSERT_NE(Frame_OpenNamed(frame_, path.c_str()), 0);
      Pump();
    }
    EXPECT_EQ(shown, c.wizard);
    EXPECT_EQ(Named("Ann Smith") != 0, c.wizard);
    EXPECT_EQ(State().view, kViewKindFamilyPage);
    Command(kCmdClose);
    DB_SetFileSystem(nullptr);
  }
}

TEST_F(KsWizardTest, SlotsNamingIndividualsRemovedMeanwhileCountAsAbsent) {
  MakeFile(Path("Two.gvx"), 0);
  OpenFile(Path("Two.gvx"));
  FamilyFile* file = File();
  FrameDoc* doc = &State().current;
  std::uint32_t persons[7] = {};
  KsWizard_SetPerson(frame_, &file, doc, "Ann Smith", persons, 0, kSexFemale, nullptr);
  KsWizard_SetPerson(frame_, &file, doc, "John Smith", persons, 1, kSexMale, nullptr);
  const std::uint32_t john = persons[1];
  ASSERT_NE(john, 0u);
  Merge_DetachIndividual(doc, file, john, nullptr, nullptr);
  // The slot of the deleted father: no text, no field written, and typing again makes a new one
  // that the user's parent family gets.
  EXPECT_STREQ(KsWizard_FieldText(&file, john, IND_NAME), "");
  char date[] = "1 Jan 1900";
  KsWizard_SetField(frame_, &file, date, john, IND_DATE_0, nullptr);
  KsWizard_SetPerson(frame_, &file, doc, "John Smith", persons, 1, kSexMale, nullptr);
  EXPECT_NE(persons[1], 0u);
  EXPECT_TRUE(Ind_IsLive(file, persons[1]));
  EXPECT_EQ(Ind_GetFather(file, persons[0], 0), persons[1]);
  EXPECT_EQ(KsWizard_IndCount(&file), 2u);
}

TEST_F(KsWizardTest, ABadDateIsRefusedByTheEntryAndTheFieldKeepsWhatItHeld) {
  MakeFile(Path("Dates.gvx"), 0);
  OpenFile(Path("Dates.gvx"));
  FamilyFile* file = File();
  std::uint32_t persons[7] = {};
  KsWizard_SetPerson(frame_, &file, &State().current, "Ann Smith", persons, 0, kSexFemale, nullptr);
  char good[] = "  12 May 1970 ";
  KsWizard_SetField(frame_, &file, good, persons[0], IND_DATE_0, nullptr);
  EXPECT_STREQ(KsWizard_FieldText(&file, persons[0], IND_DATE_0), "May 12, 1970");
  bool asked = false;
  {
    // The entry's own correction dialog, which the user cancels.
    DialogScript user({[&] {
      asked = true;
      DialogScript::PressCancel();
    }});
    char bad[] = "31 Feb 1970";
    KsWizard_SetField(frame_, &file, bad, persons[0], IND_DATE_0, nullptr);
  }
  EXPECT_TRUE(asked || !boxes_.empty());
  EXPECT_STREQ(KsWizard_FieldText(&file, persons[0], IND_DATE_0), "May 12, 1970");
}

}  // namespace
