// The three home-page wizards run through their exports over recording callbacks, as online
// publishing fills the record: every route as the pages it shows with the `step` code the sheet's
// copy holds on arrival, and the callbacks called in order; the individuals page's choices; the
// connection page in its three modes; the list of trees and reports with its item values; and a
// picture of each page.
#include "gvxmfc/wizards/home_page_wizards.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/wizards/tests/wizard_fixture.h"
#include "platform/win/list_box.h"

namespace {

// The tests drive modal wizards from inside: a script of actions is handed over first, then an
// export is called that returns only when the sheet closes. record_for fills the record with
// callbacks that take their answers from the global `pub` and add what they were asked to do to
// `pub.heard`. A test then compares the pages seen, the calls heard, the message boxes and the
// result. `pub` must be reset before each run, since it is shared by the callbacks of every
// record.
struct Publishing {
  std::vector<std::string> heard;
  int check_answer = 1;
  int upload_answer = 1;
  int pictures = 0;
  int hide_private = 1;
  int saved_count = 4;
  std::vector<int> kinds{3, 10, 64, 1};  // what the kind counter hands out, in order
  std::size_t next_kind = 0;
  // GetSavedItemName and GetViewTitle both return a pointer into this string, so a text lasts only
  // until the next call of either. Code that keeps the pointer instead of the text would show the
  // wrong line.
  std::string shared;
};
Publishing pub;

// Made-up, distinct pointer values: the callbacks compare them to see that each argument arrives
// in its right place, and nothing here reads through them.
void* const kHomeFile = reinterpret_cast<void*>(std::intptr_t{0xF11E});
void* const kHomeSettings = reinterpret_cast<void*>(std::intptr_t{0x5E75});
void* const kHomeView = reinterpret_cast<void*>(std::intptr_t{0x1E3});
HWND const kHomeOwner = reinterpret_cast<HWND>(std::intptr_t{0x0A11});

void heard(const std::string& what) { pub.heard.push_back(what); }
std::string n(long value) { return std::to_string(value); }

HomePageWizardRec record_for(int mode, int from_view, int view_kind) {
  HomePageWizardRec r{};
  // The step the wizard starts from: 1 for creation, 7 for update, 8 for adding a tree or report.
  r.step = mode == 0 ? 1 : mode == 1 ? 7 : 8;
  r.mode = static_cast<std::uint32_t>(mode);
  r.ownerWindow = kHomeOwner;
  r.viewRecord = kHomeView;
  // Only the adding wizard works on one individual, and GetViewTitle checks that 42 comes through.
  r.individual = mode == 2 ? 42 : 0;
  r.fileContext = kHomeFile;
  r.settings = kHomeSettings;
  r.includeAll = 1;
  r.viewKind = static_cast<std::uint16_t>(view_kind);
  r.fromView = static_cast<std::uint32_t>(from_view);
  // Form 2 is what the posting callbacks hear unless a route clicks another: after 1309 they hear
  // 0, after 1310 they hear 1.
  r.uploadForm = 2;
  // The lambdas capture nothing and reach `pub` as a global, which lets them stand in for plain
  // function pointers.
  r.CheckIncluded = [](HWND page, void* file, void* settings) {
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(file, kHomeFile);
    EXPECT_EQ(settings, kHomeSettings);
    heard("CheckIncluded");
    return pub.check_answer;
  };
  r.PickIncluded = [](HWND, void* view) {
    heard("PickIncluded " + std::string(view == kHomeView ? "view" : "?"));
    return 0;
  };
  r.SetIncludeAll = [](void*, void* settings, std::uint32_t all) {
    EXPECT_EQ(settings, kHomeSettings);
    heard("SetIncludeAll " + n(all));
  };
  // Most callbacks that only read are not written to `heard`, so the lists expected by the tests
  // do not depend on how often a page asks. GetIndName is an exception and shows up once in the
  // routes of the adding wizard.
  r.GetPictures = [](void*, void*) { return pub.pictures; };
  r.SetPictures = [](void*, void*, int flag) { heard("SetPictures " + n(flag)); };
  r.GetHidePrivate = [](void*, void*) { return pub.hide_private; };
  r.SetHidePrivate = [](void*, void*, int flag) { heard("SetHidePrivate " + n(flag)); };
  r.BuildHomePage = [](HWND owner, void* file, void*) {
    EXPECT_EQ(owner, kHomeOwner);
    EXPECT_EQ(file, kHomeFile);
    heard("Build");
    return 1;
  };
  r.UploadHomePage = [](HWND owner) {
    EXPECT_EQ(owner, kHomeOwner);
    heard("Upload");
    return pub.upload_answer;
  };
  r.ShowHomePage = [](HWND owner) {
    EXPECT_EQ(owner, kHomeOwner);
    heard("Show");
    return 1;
  };
  r.GetIndName = [](void*, std::uint32_t individual) -> const char* {
    heard("GetIndName " + n(individual));
    return "Ann Smith";
  };
  r.CountSavedItems = [](void*) { return static_cast<std::uint16_t>(pub.saved_count); };
  r.GetSavedItemName = [](void*, int index) -> const char* {
    static const char* const names[] = {"My Ancestors*", "Family Report*", "Bad kind*",
                                        "Not publishable*"};
    // Items past the fourth get a made-up name, so the list can be asked for thousands of them.
    pub.shared = index < 4 ? names[index] : "Saved " + n(index) + "*";
    return pub.shared.c_str();
  };
  r.GetSavedItemKind = [](void*, int index) -> std::uint16_t {
    // Of the first four, 3 and 10 can be listed, 70 is out of range and 5 is refused by
    // IsPublishableKind. Later items have kind 0 and drop out, except index 10000, whose kind 4 is
    // needed by the test of the list values.
    static const std::uint16_t kinds[] = {3, 10, 70, 5};
    return index < 4 ? kinds[index] : index == 10000 ? 4 : 0;
  };
  r.IsPublishableKind = [](int kind) { return kind != 5 ? 1 : 0; };
  // An enumeration with its position in `pub`: a nonzero `first` starts it over, and 0 is returned
  // at the end with `kind` left untouched.
  r.NextViewKind = [](void*, int first, std::uint16_t* kind) {
    if (first != 0) pub.next_kind = 0;
    if (pub.next_kind >= pub.kinds.size()) return 0;
    *kind = static_cast<std::uint16_t>(pub.kinds[pub.next_kind++]);
    return 1;
  };
  r.GetViewTitle = [](void*, std::uint32_t individual, int kind) -> const char* {
    EXPECT_EQ(individual, 42u);
    pub.shared = kind == 3 ? "Ancestor Tree" : kind == 10 ? "Register Report" : "Kind " + n(kind);
    return pub.shared.c_str();
  };
  r.PostCurrentView = [](HWND owner, void* file, void* view, int kind, int form) {
    EXPECT_EQ(owner, kHomeOwner);
    EXPECT_EQ(file, kHomeFile);
    EXPECT_EQ(view, kHomeView);
    heard("PostCurrent kind " + n(kind) + " form " + n(form));
    return 1;
  };
  r.PostListedView = [](HWND, void*, int index, int kind, int saved, int form) {
    heard("PostListed index " + n(index) + " kind " + n(kind) + " saved " + n(saved) + " form " +
          n(form));
    return 1;
  };
  // The set is the kind itself, so the next callback makes kinds 3 and 4 trees and all others
  // reports. That decides whether page 225, the choice of form, is shown.
  r.KindToSettingsSet = [](int kind) { return kind; };
  r.IsTreeSettingsSet = [](int set) { return set == 3 || set == 4 ? 1 : 0; };
  return r;
}

std::int32_t run_export(int mode, HWND parent, HomePageWizardRec* r) {
  if (mode == 0) return PbHPCreateWiz_Dialog(parent, r);
  if (mode == 1) return PbHPUpdateWiz_Dialog(parent, r);
  return PbHPRptWiz_Dialog(parent, r);
}

class HomePageWizardsTest : public WizardTest {
 protected:
  // Starts each test with nothing heard and the default answers.
  void SetUp() override {
    WizardTest::SetUp();
    pub = Publishing{};
  }
  // The sheet's own copy of the record.
  static HomePageWizardRec* Copy() {
    // The permanent map holds only windows attached to a live object, so without a sheet this
    // gives null and not a temporary wrapper.
    auto* sheet = dynamic_cast<CHomePageWizSheet*>(CWnd::FromHandlePermanent(Sheet()));
    return sheet != nullptr ? &sheet->m_rec : nullptr;
  }
  // The template of the page the sheet shows.
  static int PageId() {
    // The sheet gives no template for a window directly: the page's window is turned into its
    // index, and the index into the template id.
    const auto index = SendMessage(Sheet(), PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(Page()), 0);
    return static_cast<int>(SendMessage(Sheet(), PSM_INDEXTOID, static_cast<WPARAM>(index), 0));
  }
  // A line of the list chosen by its text.
  static void Choose(const std::string& line) {
    // Starting at -1 searches the whole list from the top, and the match must be of the full line.
    // A line not found gives LB_ERR, which is -1, and the assertion then leaves before anything is
    // selected.
    const auto at = SendMessage(Item(1099), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(line.c_str()));
    ASSERT_GE(at, 0) << line;
    SendMessage(Item(1099), LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // This does not turn the page: in the routes, the action after a "choose" still arrives at
    // 201/9.
    Next();
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    const auto count = SendMessage(Item(1099), LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETTEXT is given no buffer size, so the lines listed must stay below 200 characters.
      char text[200] = {0};
      SendMessage(Item(1099), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      // The value is joined to the text, as in "My Ancestors* = 0", so one comparison covers the
      // texts, the values and the order.
      out.push_back(std::string(text) + " = " +
                    std::to_string(SendMessage(Item(1099), LB_GETITEMDATA, i, 0)));
    }
    return out;
  }
  // One action of a route: "next", "back", "finish", "cancel", "click <id>", "choose <line>",
  // "command <id>".
  static void Act(const std::string& action) {
    if (action == "next") return Button(ID_WIZNEXT);
    if (action == "back") return Button(ID_WIZBACK);
    if (action == "finish") return Button(ID_WIZFINISH);
    if (action == "cancel") return Button(IDCANCEL);
    // rfind with position 0 matches only at the start, which makes it a test for the prefix;
    // substr then skips the word and its space.
    if (action.rfind("click ", 0) == 0) return ClickItem(std::stoi(action.substr(6)));
    if (action.rfind("choose ", 0) == 0) return Choose(action.substr(7));
    // A button's command whether or not the user could click it.
    if (action.rfind("command ", 0) == 0) {
      const int id = std::stoi(action.substr(8));
      // Sent straight to the page, the command arrives even when the button is disabled, where a
      // click would be lost.
      SendMessage(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(Item(id)));
      return Next();
    }
    // A misspelt action fails the test here instead of passing as one that did nothing.
    ADD_FAILURE() << "no such action " << action;
  }
};

// ---- Every route ----

struct Route {
  const char* name;
  int mode;
  int from_view;
  int view_kind;
  // One visit is recorded for each action, so this list and `visits` have the same length.
  std::vector<std::string> actions;
  // "page/step" on arrival at each action, the page's template and the copy's `step`.
  std::vector<std::string> visits;
  std::vector<std::string> callbacks;  // without the reading ones
  // 0 when the wizard was finished, 1 when it was cancelled or the upload was refused.
  std::int32_t result;
  std::vector<int> answers = {};  // the message boxes' answers, in order
  int check_answer = 1;
  int upload_answer = 1;
  // Counts all boxes shown, also those for which the route gives no answer, as when Next is
  // pressed with nothing chosen in the list.
  std::size_t boxes = 0;
};

TEST_F(HomePageWizardsTest, EveryRouteShowsItsPagesAndCallsItsCallbacksInOrder) {
  // Five times Next leads from the first page of the creation or update wizard to the building
  // page, by which point the upload has been tried.
  const std::vector<std::string> five_nexts = {"next", "next", "next", "next", "next"};
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The template and the step are checked together because neither tells the whole state. When the
  // individuals are refused the page stays 195 while the step has already become 3, and page 202
  // is reached with step 12 going forward but with step 4 after Back from page 197. In the routes
  // that post a tree or report, forms 1 and 2 bring up one message box and form 0 none.
  const Route routes[] = {
      {"creation, to the end",
       0,
       0,
       0,
       with(five_nexts, {"finish"}),
       {"194/1", "195/2", "211/3", "196/4", "197/5", "198/6"},
       {"SetIncludeAll 1", "CheckIncluded", "SetPictures 0", "SetHidePrivate 1", "Build", "Upload",
        "Show"},
       0},
      {"creation, Back to the introduction",
       0,
       0,
       0,
       {"next", "back", "next", "cancel"},
       {"194/1", "195/2", "194/1", "195/2"},
       {},
       1},
      {"creation, the individuals refused",
       0,
       0,
       0,
       {"next", "next", "cancel"},
       {"194/1", "195/2", "195/3"},
       {"SetIncludeAll 1", "CheckIncluded"},
       1,
       {},
       0},
      {"creation, the upload refused ends it with 1",
       0,
       0,
       0,
       five_nexts,
       {"194/1", "195/2", "211/3", "196/4", "197/5"},
       {"SetIncludeAll 1", "CheckIncluded", "SetPictures 0", "SetHidePrivate 1", "Build", "Upload"},
       1,
       {},
       1,
       0},
      {"update, to the end",
       1,
       0,
       0,
       with(five_nexts, {"finish"}),
       {"199/7", "195/2", "211/3", "196/4", "197/5", "198/6"},
       {"SetIncludeAll 1", "CheckIncluded", "SetPictures 0", "SetHidePrivate 1", "Build", "Upload",
        "Show"},
       0},
      {"update, skipped straight to the home page",
       1,
       0,
       0,
       {"click 1224", "next", "finish"},
       {"199/7", "199/7", "197/5"},
       {"Show"},
       0},
      {"update, skipped and back",
       1,
       0,
       0,
       {"click 1224", "next", "back", "next", "cancel"},
       {"199/7", "199/7", "197/5", "199/7", "197/5"},
       {},
       1},
      {"adding the tree of the view",
       2,
       1,
       3,
       {"next", "next", "next", "finish"},
       {"200/8", "225/10", "202/12", "197/12"},
       {"GetIndName 42", "PostCurrent kind 3 form 2"},
       0,
       {IDOK},
       1,
       1,
       1},
      {"adding the tree of the view, Back from the upload form",
       2,
       1,
       3,
       {"next", "back", "cancel"},
       {"200/8", "225/10", "200/8"},
       {"GetIndName 42"},
       1},
      {"adding the report of the view",
       2,
       1,
       10,
       {"next", "next", "finish"},
       {"200/8", "202/12", "197/12"},
       {"GetIndName 42", "PostCurrent kind 10 form 2"},
       0,
       {IDOK},
       1,
       1,
       1},
      {"a report from the list posted with the form chosen for a tree",
       2,
       0,
       0,
       {"next", "choose My Ancestors*", "next", "click 1310", "next", "back", "back",
        "choose Register Report", "next", "next", "finish"},
       {"200/8", "201/9", "201/9", "225/10", "225/10", "202/12", "225/10", "201/9", "201/9",
        "202/12", "197/12"},
       {"GetIndName 42", "PostListed index 0 kind 10 saved 0 form 1"},
       0,
       {IDOK},
       1,
       1,
       1},
      {"a saved tree with the interactive form only: no message",
       2,
       0,
       0,
       {"next", "choose My Ancestors*", "next", "click 1309", "next", "next", "finish"},
       {"200/8", "201/9", "201/9", "225/10", "225/10", "202/12", "197/12"},
       {"GetIndName 42", "PostListed index 0 kind 3 saved 1 form 0"},
       0},
      {"Cancel in the two-files message keeps the connection page",
       2,
       1,
       10,
       {"next", "next", "finish", "back", "next", "finish"},
       {"200/8", "202/12", "197/12", "197/12", "202/4", "197/4"},
       {"GetIndName 42", "PostCurrent kind 10 form 2"},
       0,
       {IDCANCEL, IDOK},
       1,
       1,
       2},
      {"nothing chosen in the list",
       2,
       0,
       0,
       {"next", "next", "cancel"},
       {"200/8", "201/9", "201/9"},
       {"GetIndName 42"},
       1,
       {},
       1,
       1,
       1},
      {"Cancel on the introduction", 0, 0, 0, {"cancel"}, {"194/1"}, {}, 1},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    // All routes run in one test, so what SetUp did once has to be repeated here. The reset comes
    // before the route's own answers, which it would otherwise wipe out.
    pub = Publishing{};
    pub.check_answer = route.check_answer;
    pub.upload_answer = route.upload_answer;
    boxes_.clear();
    answers_.assign(route.answers.begin(), route.answers.end());
    HomePageWizardRec rec = record_for(route.mode, route.from_view, route.view_kind);
    std::vector<std::string> visits;
    std::vector<std::function<void()>> steps;
    for (const std::string& action : route.actions) {
      // `visits` is captured by reference because the steps fill it during run_export, while it is
      // still in scope; the action is copied into its step.
      steps.push_back([&visits, action] {
        // Noted before the action is carried out, so it describes the page the action found and
        // not the one it leads to.
        visits.push_back(std::to_string(PageId()) + "/" + std::to_string(Copy()->step));
        Act(action);
      });
    }
    // The script has to be in place before the export is called, since the export does not return
    // until the wizard has closed.
    Script(steps);
    EXPECT_EQ(run_export(route.mode, main_, &rec), route.result);
    EXPECT_EQ(visits, route.visits);
    EXPECT_EQ(pub.heard, route.callbacks);
    // Together with the empty answer list below, this catches a message box too many as well as
    // one too few.
    EXPECT_EQ(boxes_.size(), route.boxes);
    EXPECT_TRUE(answers_.empty()) << "every message box expected was shown";
  }
}

// ---- The pages ----

TEST_F(HomePageWizardsTest, TheIndividualsPageFollowsTheRecordAndTheClicks) {
  // The three flags are the state expected just before Next: "everyone" checked, "selected
  // individuals" checked, and the picker button enabled.
  struct Case {
    std::uint32_t include_all;
    std::vector<std::string> clicks;
    bool everyone, selected, pick_enabled;
    std::vector<std::string> heard;
  };
  // Next writes the choice and checks it at once, so both calls are heard although every case ends
  // in Cancel. The case with "command 1201" expects the picker button to stay disabled: the
  // command moves the choice to "selected individuals" but, unlike a click on 1200, does not
  // enable the button.
  const Case cases[] = {
      {1, {}, true, false, false, {"SetIncludeAll 1", "CheckIncluded"}},
      {0, {}, false, true, true, {"SetIncludeAll 0", "CheckIncluded"}},
      {0,
       {"click 1201"},
       false,
       true,
       true,
       {"PickIncluded view", "SetIncludeAll 0", "CheckIncluded"}},
      // The picker chooses "selected individuals" whatever was chosen.
      {1,
       {"command 1201"},
       false,
       true,
       false,
       {"PickIncluded view", "SetIncludeAll 0", "CheckIncluded"}},
      {0, {"click 1199"}, true, false, false, {"SetIncludeAll 1", "CheckIncluded"}},
      {1, {"click 1200"}, false, true, true, {"SetIncludeAll 0", "CheckIncluded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks.empty() ? "as the record says" : c.clicks[0]);
    pub = Publishing{};
    HomePageWizardRec rec = record_for(0, 0, 0);
    rec.includeAll = c.include_all;
    // The first Next leaves the introduction; the clicks then act on the individuals page.
    std::vector<std::function<void()>> steps = {[] { Button(ID_WIZNEXT); }};
    for (const std::string& click : c.clicks) steps.push_back([click] { Act(click); });
    // Capturing by reference is sound because the steps run inside this turn of the loop, while
    // `c` and `rec` still exist.
    steps.push_back([&] {
      EXPECT_EQ(Text(1199), "Everyone in your file? (up to 2000 individuals)");
      EXPECT_EQ(Checked(1199), c.everyone);
      EXPECT_EQ(Checked(1200), c.selected);
      EXPECT_EQ(Enabled(1201), c.pick_enabled);
      Button(ID_WIZNEXT);
    });
    // Cancels on the page after the individuals, which is why the export returns 1.
    steps.push_back([] { Button(IDCANCEL); });
    Script(steps);
    EXPECT_EQ(PbHPCreateWiz_Dialog(main_, &rec), 1);
    EXPECT_EQ(pub.heard, c.heard);
  }
}

TEST_F(HomePageWizardsTest, TheSheetButtonsFollowThePageAndTheMode) {
  HomePageWizardRec update = record_for(1, 0, 0);
  Script({
      [&] {
        EXPECT_FALSE(IsWindowEnabled(SheetButton(ID_WIZBACK))) << "the update page";
        EXPECT_EQ(TextOf(SheetButton(IDCANCEL)), "&Cancel");
        EXPECT_EQ(SheetButton(IDHELP), nullptr) << "no page has help";
        EXPECT_EQ(TextOf(Sheet()), "Family Home Page");
        EXPECT_NE(GetWindowLong(Sheet(), GWL_STYLE) & WS_SYSMENU, 0);
        // Turns on the skipping of the update, so the next page is the connection page and not the
        // individuals.
        ClickItem(1224);
      },
      [&] { Button(ID_WIZNEXT); },
      [&] {
        EXPECT_EQ(Text(1205), "Then click \"Next\" to go to your Home Page.");
        EXPECT_TRUE(Shows(ID_WIZFINISH));
        // On this route the Finish button leads on to showing the home page, so it carries the
        // caption of Next.
        EXPECT_EQ(TextOf(SheetButton(ID_WIZFINISH)), "&Next >");
        EXPECT_TRUE(Shows(ID_WIZBACK)) << "shown again after the finish text";
        EXPECT_EQ(SendMessage(Sheet(), DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID))
            << "the hidden OK stays the default";
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(PbHPUpdateWiz_Dialog(main_, &update), 1);
  // The choice comes back in the caller's record although the wizard was cancelled, so the sheet's
  // copy is written back on either result.
  EXPECT_EQ(update.skipUpdate, 1u);

  HomePageWizardRec create = record_for(0, 0, 0);
  std::vector<std::function<void()>> steps;
  // The steps taken are 1 to 6, and the last of them is checked in the caller's record below.
  for (int i = 0; i < 5; ++i) steps.push_back([] { Button(ID_WIZNEXT); });
  steps.push_back([&] {
    EXPECT_FALSE(IsWindowEnabled(SheetButton(ID_WIZBACK))) << "building: no way back";
    EXPECT_TRUE(Shows(ID_WIZFINISH));
    EXPECT_EQ(TextOf(SheetButton(ID_WIZFINISH)), "&Next >");
    Button(IDCANCEL);
  });
  Script(steps);
  EXPECT_EQ(PbHPCreateWiz_Dialog(main_, &create), 1);
  EXPECT_EQ(create.step, 6u);

  // Kind 10 is a report, so the choice of form is passed over and the second Next already reaches
  // the connection page.
  HomePageWizardRec add = record_for(2, 1, 10);
  Script({
      [&] {
        EXPECT_FALSE(IsWindowVisible(SheetButton(ID_WIZBACK))) << "the introduction";
        EXPECT_EQ(Text(1231), "A standard tree or report for the current individual: Ann Smith.");
        EXPECT_EQ(TextOf(Sheet()), "Add a Tree or Report to your Home Page");
        Button(ID_WIZNEXT);
      },
      [&] { Button(ID_WIZNEXT); },
      [&] {
        EXPECT_EQ(Text(1205),
                  "Then click \"Finish\" and your tree or report will be added to your Home "
                  "Page.");
        // Unlike in the update wizard, nothing follows this page, so the caption is the real
        // Finish.
        EXPECT_EQ(TextOf(SheetButton(ID_WIZFINISH)), "&Finish");
        EXPECT_TRUE(Shows(ID_WIZBACK));
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(PbHPRptWiz_Dialog(main_, &add), 1);
  EXPECT_TRUE(boxes_.empty()) << "Cancel asks nothing";
}

TEST_F(HomePageWizardsTest, TheListHoldsSavedItemsAndStandardViewsByValue) {
  std::vector<std::string> lines;
  HomePageWizardRec rec = record_for(2, 0, 0);
  // A saved index past the kinds' base could not be told from a view kind: never listed.
  pub.saved_count = 10002;
  Script({
      [&] { Button(ID_WIZNEXT); },
      [&] {
        // Read before the extra line is added, so the comparison at the end sees only what the
        // page itself put in.
        lines = Lines();
        // A line whose value is exactly 10000 counts as a saved index.
        const auto at =
            SendMessage(Item(1099), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Zz value of 10000"));
        // The list is sorted, so the position returned by LB_ADDSTRING is the one to use for the
        // value and the selection.
        SendMessage(Item(1099), LB_SETITEMDATA, static_cast<WPARAM>(at), 10000);
        SendMessage(Item(1099), LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        Button(ID_WIZNEXT);
      },
      [&] {
        EXPECT_EQ(PageId(), 225) << "kind 4 is a tree";
        // The value is taken as a saved index and its kind looked up, giving 4. Taken as a view it
        // would have meant kind 0.
        EXPECT_EQ(Copy()->savedIndex, 10000);
        EXPECT_EQ(Copy()->savedChosen, 1u);
        EXPECT_EQ(Copy()->viewKind, 4);
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(PbHPRptWiz_Dialog(main_, &rec), 1);
  // Sorted by text; kinds outside 2-61 and kinds that cannot be published are left out.
  std::vector<std::string> expected = {"Ancestor Tree = 10003", "Family Report* = 1",
                                       "My Ancestors* = 0", "Register Report = 10010"};
  // Two saved items and two standard views remain: the saved kinds 70 and 5 and the view kinds 64
  // and 1 are gone.
  EXPECT_EQ(lines, expected);
}

TEST_F(HomePageWizardsTest, EachPageRendersForLookingAt) {
  // `names` and `moves` run in parallel: picture i is taken and then move i is made, so both need
  // the same length. The last move must close the wizard, or the export would not return.
  const auto shoot = [&](int mode, int from_view, int kind, std::vector<std::string> names,
                         std::vector<std::string> moves) {
    HomePageWizardRec rec = record_for(mode, from_view, kind);
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 0; i < names.size(); ++i) {
      steps.push_back([this, i, names, moves] {
        SavePicture("wizards_png", names[i]);
        Act(moves[i]);
      });
    }
    Script(steps);
    // The result is not checked and no picture is compared; the pictures are there to be looked
    // at.
    run_export(mode, main_, &rec);
  };
  shoot(0, 0, 0,
        {"home_intro", "home_individuals", "home_pictures", "home_private", "home_connect",
         "home_building"},
        {"next", "next", "next", "next", "next", "cancel"});
  shoot(1, 0, 0, {"home_update"}, {"cancel"});
  // A "choose" stays on its page, so the list is pictured once without and once with a selection.
  // The line chosen is a tree, which brings up the choice of form.
  shoot(2, 0, 0, {"add_intro", "add_choice", "add_choice_chosen", "add_form", "add_private"},
        {"next", "choose My Ancestors*", "next", "next", "cancel"});
}

}  // namespace
