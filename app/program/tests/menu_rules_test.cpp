// The main menu's state rules, read back from the real menu of the frame: a table of frame and
// file states (no file, an empty file, read-only, privatized, a CD tree, a tree with moved
// boxes, several view kinds) against the states of the items of each popup; the recent files
// and the refilled View submenus listed once however often a popup opens, through the real menu
// loop; and the items the view refines after the frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/names/prefs.h"
#include "app/program/frame/menu_state.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/scrapbook/menus_object.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

// Each test brings the frame, the file and the stubbed view into a known state, opens a popup so
// that the menu rules run, and reads the items back from the menu handle. States come back as
// short strings: "E" enabled, "G" greyed, "EC" enabled and checked, "-" for an item that is not
// there. Since the rules run when a popup opens, a changed state shows only after another
// OpenPopup, though a handle taken earlier still reads the new result. The table test rebuilds the
// whole frame for each row, while the others change one condition between openings.
void tap(int key) {
  input_key(key, true);
  input_key(key, false);
}

class MenuRulesTest : public FrameFixture {
 protected:
  // A family file made once for the suite and copied into the test's folder (making one is the
  // slow part of a case).
  void CopyTemplate(const std::string& name, int people, int couples) {
    // The template stands beside the test's folder, not in it, so it outlives the TearDown and
    // SetUp between cases. TearDownTestSuite looks for it in the system's temporary directory, so
    // dir_ has to be a direct child of that directory for the removal to find it.
    const std::filesystem::path made = dir_.parent_path() / (Prefix() + name);
    if (!std::filesystem::exists(made)) MakeFile(made.string(), people, couples);
    // Tests work on the copy, so a preference set in one case never reaches the template that the
    // next case starts from.
    std::filesystem::copy_file(made, Path(name), std::filesystem::copy_options::overwrite_existing);
  }
  // The process id keeps test processes running at the same time from sharing or removing one
  // another's templates.
  static std::string Prefix() { return "gvx_menu_rules_" + std::to_string(getpid()) + "_"; }
  static void TearDownTestSuite() {
    // These names must match the ones given to CopyTemplate. Removing a file that was never made
    // is no error, so a run that skips the table test passes here too.
    for (const char* name : {"People.gvx", "Empty.gvx"}) {
      std::filesystem::remove(std::filesystem::temp_directory_path() / (Prefix() + name));
    }
  }
  // Opens the popup and reads each listed item's state.
  std::map<int, std::string> States(int popup, const std::vector<int>& ids) {
    // The popup is opened once and all the items are read from that one opening.
    HMENU menu = OpenPopup(popup);
    std::map<int, std::string> states;
    for (int id : ids) states[id] = ItemState(menu, id);
    return states;
  }
};

TEST_F(MenuRulesTest, ItemStatesFollowTheFrameTheFileAndTheView) {
  // Both paths are taken before the loop rebuilds the fixture and are captured by the setups, so
  // Path must give the same folder again after each SetUp.
  const std::string people = Path("People.gvx");
  const std::string empty = Path("Empty.gvx");
  struct Case {
    const char* name;
    // Runs on a fresh frame with both files already copied; an empty setup leaves the frame
    // without a file.
    std::function<void()> setup;
    int popup;
    // Only the items listed here are checked; others in the popup may have any state.
    std::map<int, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"no file: the File menu offers only the ways to a file",
       [] {},
       kPopupFile,
       {{100, "E"},
        {101, "E"},
        {118, "E"},
        {109, "E"},
        {102, "G"},
        {103, "G"},
        {117, "G"},
        {330, "G"},
        {331, "G"},
        {106, "G"}}},
      {"no file: Help keeps everything but User Information",
       [] {},
       kPopupHelp,
       {{350, "E"}, {351, "E"}, {356, "E"}, {355, "E"}, {360, "G"}}},
      {"no file: Edit is greyed",
       [] {},
       kPopupEdit,
       {{120, "G"}, {125, "G"}, {654, "G"}, {133, "G"}}},
      {"an empty file greys Backup and the copies but keeps New and Open",
       [&] { OpenFile(empty); },
       kPopupFile,
       {{100, "E"},
        {101, "E"},
        {102, "G"},
        {103, "G"},
        {104, "G"},
        {114, "G"},
        {117, "E"},
        {111, "G"},
        {331, "G"},
        {330, "E"}}},
      {"an empty file greys the finds and the calculators that need people",
       [&] { OpenFile(empty); },
       kPopupEdit,
       {{125, "G"}, {654, "G"}, {133, "G"}, {138, "G"}, {126, "E"}}},
      {"a file with people on the Family Page",
       [&] { OpenFile(people); },
       kPopupFile,
       {{102, "E"}, {103, "E"}, {104, "G"}, {114, "E"}, {117, "E"}, {330, "E"}, {331, "E"}}},
      {"a read-only file: no merge, backup, preferences or privatizing",
       [&] { OpenFile(people, true); },
       kPopupFile,
       {{117, "G"}, {102, "G"}, {103, "E"}, {330, "G"}, {331, "G"}, {100, "E"}}},
      {"a read-only file: the People menu is greyed",
       [&] { OpenFile(people, true); },
       kPopupPeople,
       {{254, "G"}, {258, "G"}, {265, "G"}, {267, "G"}}},
      {"a read-only file: no to-do items and no book lookups",
       [&] { OpenFile(people, true); },
       kPopupEdit,
       {{135, "G"}, {138, "G"}, {139, "G"}}},
      {"a privatized copy may always be left",
       [&] {
         // The file comes first, because the flag is set on the file the frame holds open.
         OpenFile(people);
         Prefs_SetFlag4000(State().current.file, 1);
       },
       kPopupFile,
       {{331, "E"}, {102, "E"}}},
      {"a CD tree: only printing, the copies and Exit",
       [&] {
         OpenFile(people);
         State().current.cd_tree_mode = true;
       },
       kPopupFile,
       {{109, "E"},
        {106, "E"},
        {108, "E"},
        {103, "E"},
        {100, "G"},
        {101, "G"},
        {114, "G"},
        {330, "G"},
        {331, "G"}}},
      {"a CD tree: Books and the publishing center are greyed",
       [&] {
         OpenFile(people);
         State().current.cd_tree_mode = true;
       },
       kPopupView,
       {{210, "G"}, {423, "G"}, {201, "EC"}, {421, "G"}}},
      {"the ancestor tree exports its individuals",
       [&] {
         OpenFile(people);
         ShowView(3);
       },
       kPopupFile,
       {{104, "E"}, {114, "G"}, {117, "G"}, {100, "E"}}},
      {"the People menu by view: deleting selected people in a tree",
       [&] {
         OpenFile(people);
         ShowView(3);
       },
       kPopupPeople,
       {{254, "E"}, {258, "G"}, {265, "E"}}},
      {"a custom report exports to every format",
       [&] {
         OpenFile(people);
         ShowView(6);
       },
       kPopupExportView,
       {{658, "E"}, {659, "E"}, {660, "E"}, {661, "E"}, {662, "E"}}},
      {"the statistics report exports to a spreadsheet only",
       [&] {
         OpenFile(people);
         ShowView(30);
       },
       kPopupExportView,
       {{658, "E"}, {659, "G"}, {660, "G"}, {661, "E"}, {662, "G"}}},
      {"the notes pages export as plain text",
       [&] {
         OpenFile(people);
         ShowView(14);
       },
       kPopupExportView,
       {{658, "E"}, {659, "E"}, {660, "G"}, {661, "G"}, {662, "G"}}},
      {"the outline report exports as text and rich text",
       [&] {
         OpenFile(people);
         ShowView(33);
       },
       kPopupExportView,
       {{659, "E"}, {660, "E"}, {661, "G"}, {662, "E"}}},
      {"the View menu checks the view shown and its tree kind",
       [&] {
         // 412 carries the check while 202 and 201 are merely enabled, so a check left on another
         // view would fail the row.
         OpenFile(people);
         ShowView(47);
       },
       kPopupView,
       {{412, "EC"}, {202, "E"}, {201, "E"}, {210, "E"}}},
      {"the Kithseek report is checked in its submenu",
       [&] {
         OpenFile(people);
         ShowView(52);
       },
       kPopupKithseek,
       {{238, "EC"}, {421, "E"}, {422, "E"}}},
      {"the pages submenu checks the page shown",
       [&] {
         OpenFile(people);
         ShowView(15);
       },
       kPopupIndividualPages,
       {{392, "EC"}, {390, "E"}, {391, "E"}}},
      {"Help on the Family Page offers the Kithseek tips",
       [&] { OpenFile(people); },
       kPopupHelp,
       {{361, "E"}, {360, "E"}}},
      {"Help in a CD tree does not",
       [&] {
         OpenFile(people);
         State().current.cd_tree_mode = true;
       },
       kPopupHelp,
       {{361, "G"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so each round tears down first and sets up again.
    // The last round ends set up, which leaves the framework's own TearDown its pair.
    TearDown();
    SetUp();
    // The copies go in after SetUp and before the setup that opens them. The first round makes the
    // templates, later rounds only copy them.
    CopyTemplate("People.gvx", 6, 2);
    CopyTemplate("Empty.gvx", 0, 0);
    c.setup();
    std::vector<int> ids;
    // Asking for exactly the expected ids gives both maps the same keys, so one comparison covers
    // the row and a failure prints both maps.
    for (const auto& [id, state] : c.expected) ids.push_back(id);
    EXPECT_EQ(States(c.popup, ids), c.expected);
    // A CD tree set up by hand is no real one: the frame leaves it as the user's file.
    State().current.cd_tree_mode = false;
  }
}

TEST_F(MenuRulesTest, ThePrivatizeItemSaysWhichWayItGoes) {
  const std::string path = Path("Private.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  HMENU file = OpenPopup(kPopupFile);
  EXPECT_EQ(ItemText(file, 331), String_Load(1199));
  Prefs_SetFlag4000(State().current.file, 1);
  // Opening the popup again runs the rules with the flag set; the handle from the first opening
  // then reads the other text.
  OpenPopup(kPopupFile);
  EXPECT_EQ(ItemText(file, 331), String_Load(1200));
}

TEST_F(MenuRulesTest, PasteIndividualsNeedsTheClipboardFileAWritableFileAndSomeoneToPasteTo) {
  const std::string path = Path("Paste.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  // The second row is the one that enables Paste. Each of the others differs from it in a single
  // condition: no clipboard file, nobody selected, or an object selected.
  const struct {
    bool ready;
    LRESULT selected;
    LRESULT object;
    const char* state;
  } cases[] = {{false, 1, 0, "G"}, {true, 1, 0, "E"}, {true, 0, 0, "G"}, {true, 1, 1, "G"}};
  // The clipboard family file is there, or not.
  const std::string clipboard = ProgFile_Path();
  for (const auto& c : cases) {
    // The file is removed for the first row, made for the second and kept for the remaining two.
    if (!c.ready) {
      std::filesystem::remove(clipboard);
    } else if (!std::filesystem::exists(clipboard)) {
      MakeFile(clipboard, 1);
    }
    // The answers have to be in place before the popup opens, as its rules ask the view at that
    // moment.
    view_answers_[kMsgViewSelectedInd] = c.selected;
    view_answers_[kMsgViewHasObject] = c.object;
    EXPECT_EQ(ItemState(OpenPopup(kPopupEdit), 675), c.state) << c.ready << c.selected << c.object;
  }
}

TEST_F(MenuRulesTest, TheCopySubmenuNamesTheViewAndFollowsItsSelection) {
  const std::string path = Path("Copy.gvx");
  MakeFile(path, 3);
  OpenFile(path);
  ShowView(3);
  view_answers_[kMsgViewSelectedInd] = 5;
  HMENU copy = OpenPopup(kPopupCopy);
  ASSERT_NE(copy, nullptr);
  // View names are stored by view kind from 1248 on, so kind 3, shown above, has string 1251.
  const std::string view_name = String_Load(1248 + 3);
  // The name is only part of the item's text, hence a search and not a comparison.
  EXPECT_NE(ItemText(copy, 672).find(view_name), std::string::npos) << ItemText(copy, 672);
  EXPECT_NE(ItemText(copy, 122).find(view_name), std::string::npos) << ItemText(copy, 122);
  for (int id = 671; id <= 674; ++id) EXPECT_EQ(ItemState(copy, id), "E") << id;
  view_answers_[kMsgViewSelectedInd] = 0;
  // The selection is asked for again only at an opening; without this call the items would still
  // read as enabled.
  OpenPopup(kPopupCopy);
  for (int id = 671; id <= 674; ++id) EXPECT_EQ(ItemState(copy, id), "G") << id;
}

TEST_F(MenuRulesTest, AFilePopupOpenedTwiceThroughTheMenuLoopListsEachRecentFileOnce) {
  Ini_PutString("Files", "File1", "/data/Adams.gvx");
  Ini_PutString("Files", "File2", "/data/Baker.gvx");
  SetFocus(frame_);
  // The popup is fetched by its position and not through OpenPopup, so that only the keys below
  // open it.
  HMENU file = GetSubMenu(GetMenu(frame_), 0);
  // The second round is the one that would show entries doubled, if an opening added files without
  // taking out the earlier ones.
  for (int round = 0; round < 2; ++round) {
    // Alt+F opens the File popup; the first Escape closes it and the second leaves the menu bar,
    // so the next round starts from the same place.
    input_key(VK_MENU, true);
    tap('F');
    input_key(VK_MENU, false);
    tap(VK_ESCAPE);
    tap(VK_ESCAPE);
    Pump();
    const std::vector<int> ids = ItemIds(file);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 151), 1) << round;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 152), 1) << round;
    // Only two files are stored, so the third place must have no item.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 153), 0) << round;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 150), 1) << round;
    // The files stand before Exit, numbered, with the separator between them and Exit.
    const auto exit = std::find(ids.begin(), ids.end(), 109);
    ASSERT_NE(exit, ids.end());
    // Guards the steps back from Exit below, which would otherwise leave the vector. With two
    // files the tail is 151, 152, 150, 109, so Exit minus three is the first file.
    ASSERT_GE(exit - ids.begin(), 3);
    EXPECT_EQ(*(exit - 1), 150);
    EXPECT_EQ(*(exit - 3), 151);
    EXPECT_EQ(ItemText(file, 151), "&1 /data/Adams.gvx");
  }
  // A file that leaves the list leaves the menu at the next opening.
  Ini_PutString("Files", "File2", "");
  OpenPopup(kPopupFile);
  // An emptied entry takes its item out of the menu altogether instead of greying it.
  EXPECT_EQ(ItemState(file, 152), "-");
  EXPECT_EQ(ItemState(file, 151), "E");
}

TEST_F(MenuRulesTest, TheViewMenuRefillsItsSubmenusOnceWithTheirCdTexts) {
  const std::string path = Path("Views.gvx");
  MakeFile(path, 3, 1);
  OpenFile(path);
  HMENU view = OpenPopup(kPopupView);
  // Opened a second time on purpose: submenus refilled without being emptied would list their
  // items twice below.
  OpenPopup(kPopupView);
  HMENU pages = GetSubMenu(view, 4);
  // The comparison covers order as well as content, so 391 has to come last.
  EXPECT_EQ(ItemIds(pages), (std::vector<int>{390, 392, 393, 394, 391}));
  EXPECT_EQ(ItemIds(GetSubMenu(view, 9)), (std::vector<int>{412, 202, 418, 428}));
  EXPECT_EQ(ItemIds(GetSubMenu(view, 10)), (std::vector<int>{413, 203}));
  // A view on a marriage offers the marriage's pages instead.
  view_answers_[kMsgViewOnMarriage] = 1;
  OpenPopup(kPopupView);
  // The submenu is fetched again by position, so the check does not depend on the earlier handle
  // still being the one in use.
  EXPECT_EQ(ItemIds(GetSubMenu(view, 4)), (std::vector<int>{395, 396}));
  // Put back before the CD checks, which expect the individual's pages, 390 among them, at
  // position 4 again.
  view_answers_[kMsgViewOnMarriage] = 0;
  // In a CD tree the submenus read their CD texts.
  State().current.cd_tree_mode = true;
  OpenPopup(kPopupView);
  EXPECT_EQ(ItemText(GetSubMenu(view, 9), 412), String_Load(1816));
  EXPECT_EQ(ItemText(GetSubMenu(view, 4), 390), String_Load(1761));
  EXPECT_EQ(ItemState(view, 210), "G");
  State().current.cd_tree_mode = false;
}

TEST_F(MenuRulesTest, TheViewHearsThePopupAfterTheFrameAndNothingWithoutAView) {
  HMENU people = OpenPopup(kPopupPeople);
  // No file is open yet, so there is no view to hear the popup.
  EXPECT_TRUE(heard_.empty());
  const std::string path = Path("Heard.gvx");
  MakeFile(path, 2);
  OpenFile(path);
  // Drops what the view heard while the file was opening, leaving only the messages of the popup
  // opened next.
  heard_.clear();
  OpenPopup(kPopupPeople);
  // Stops the test here if nothing was heard, since back() on an empty list is undefined.
  ASSERT_FALSE(heard_.empty());
  const HeardMessage& last = heard_.back();
  EXPECT_EQ(last.message, WM_INITMENUPOPUP);
  // This message carries the popup's handle in wparam, which proves the view was told of this
  // popup and not of another.
  EXPECT_EQ(reinterpret_cast<HMENU>(last.wparam), people);
}

}  // namespace
