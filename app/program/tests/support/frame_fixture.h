// The main frame as the program has it after start-up, on the headless display, for the tests of
// its commands, messages and menu rules: the modules above the shell started as gvx starts them
// (Program_Start), the frame with the real main menu, a stand-in view for every view kind unless
// the test shows the real views (it records what it hears and answers the frame's questions as
// the test sets),
// family files made and opened as the program opens them, a user who answers message boxes from
// a script, and the item states of the real menu read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/file_system.h"
#include "platform/win/gdi_types.h"
#include "platform/win/tests/support/removed_after.h"
#include "platform/win/types.h"

struct FrameState;
struct ShellHooks;

// What the stand-in view heard.
struct HeardMessage {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// The program's start-up as gvx runs it before its main window: the wrapper, the data layer, the
// modules above the shell (Program_Start), the window classes and the help aids.
void StartProgramForTests();

class FrameFixture : public ::testing::Test {
 protected:
  // Given back after the test, whatever its file dialogs chose.
  KeptWorkingFolder working_folder_;
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The test's own entries of the shell's table, on top of the program's (called before the
  // frame is made): only where a test must stand in for a subsystem not built yet or inject a
  // fault.
  virtual void AddHooks(ShellHooks& hooks) { (void)hooks; }
  // The views of the common view window the program makes (true: the trees, charts and lists
  // registered), or a stand-in for every kind (false). The Family Page and the facts pages stay
  // stand-ins either way unless the test names them here: a test that sets the frame's current
  // individual itself needs a Family Page that keeps none of its own.
  virtual bool RealViews() const { return false; }
  virtual std::vector<int> RealPages() const { return {}; }

  FrameState& State();
  std::string Path(const std::string& name) const;
  void Command(int id);
  // Dispatches what waits in the queue; the posted messages the view heard meanwhile.
  std::vector<HeardMessage> Pump();

  // A closed family file with `people` individuals and, when couples, that many marriages of
  // two of them each (husband 2k + 1, wife 2k + 2). The individuals after them have no marriage:
  // the frame's menus grey the marriage pages for them, so a test that switches to one directly
  // selects a married individual and the marriage first.
  void MakeFile(const std::string& path, int people, int couples = 0);
  // Seven people of three generations named in the open file's current undo step: 1 the child,
  // 2 and 3 its parents, 4 to 7 the grandparents (the fathers 2, 4 and 6 and the child men).
  void AddThreeGenerations(const char* const (&names)[7]);
  // In the open file of two people: Adam Lee (1) and Eve Lee (2), married, with their sons Cain
  // and Abel Lee; Cain, married to Ada Ray, has Enoch Lee. Their ids, in the order they are made.
  struct AdamsFamily {
    std::uint32_t cain, abel, ada, enoch;
  };
  AdamsFamily AddAdamsFamily();
  // Opens it in the frame as the Open dialog's OK does; read_only opens it from a medium that
  // refuses writes. The Family Page is shown afterwards (the start-tree wizard of a file without
  // individuals cancelled first).
  void OpenFile(const std::string& path, bool read_only = false);
  // Switches to a view kind (the current individual set to 1 first, as views need one).
  void ShowView(int kind);

  // The popup of the main menu with this popup number, opened as the menu loop opens it
  // (WM_INITMENUPOPUP to the frame).
  HMENU OpenPopup(int number);
  // The item's state in the menu: 'E' enabled, 'G' greyed, '-' absent; with a 'C' after it
  // when checked.
  static std::string ItemState(HMENU menu, int id);
  static std::string ItemText(HMENU menu, int id);
  // The command ids of the popup's items in order (0 for separators, -1 for submenus).
  static std::vector<int> ItemIds(HMENU menu);

  HWND frame_ = nullptr;
  std::filesystem::path dir_;
  // The message boxes' texts, and the answers the user gives (then IDOK or IDYES).
  std::vector<std::string> boxes_;
  std::deque<int> answers_;
  // The file system while a file is open read-only: it refuses writes to that file alone.
  std::unique_ptr<gvx::storage::FileSystem> read_only_fs_;

 public:
  // The stand-in view: what it heard, and its answers to the frame's questions.
  static std::vector<HeardMessage> heard_;
  static std::map<UINT, LRESULT> view_answers_;
  static int created_kind_;
  static int created_count_;
  // Called for every message the stand-in view hears (a view that acts, e.g. marks on 2056).
  static std::function<void(HWND view, UINT message, WPARAM wparam, LPARAM lparam)> on_message_;
  // A command chosen from the real menu: the popup holding it is opened as the menu loop opens
  // it, and a greyed item is not sent. False when it was greyed or absent.
  bool Choose(int id);
  // The text of a message box matches string id's template (its fixed parts in order).
  static bool Says(const std::string& text, unsigned id);
};
