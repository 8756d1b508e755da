// The GEDCOM dialogs driven on the headless display: the program as after its start-up with the
// data layer, a new family file, a run context with the tag texts loaded, tag counts made from a
// short GEDCOM text the way the import's first pass counts them, and a script that answers the
// modal dialogs as they come up.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_context.h"
#include "wrapper/tests/support/program_fixture.h"

struct FamilyFile;

// Counts the tags of a GEDCOM text as the import's first pass does: the level-1 tags of each
// individual and family record, as found in that record's tag tree. The counters are cleared
// first. The context's tag texts must be loaded.
void GedTest_CountTags(GedContext* context, const std::string& text);

class GedDialogTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One answer to a modal dialog: when the loop goes idle with the window of that caption up,
  // the action runs with it. Answers are taken in order; a loop that goes idle without the next
  // answer's window fails the test.
  void Then(const std::string& caption, std::function<void(HWND)> action);
  // Posts a command (as a button click would) to the dialog.
  static void Post(HWND dialog, int id, int code = 0);
  static std::string TextOf(HWND window);
  // The bytes of a property set as stored.
  std::vector<unsigned char> SetBytes(int set);

  FamilyFile* file_ = nullptr;
  GedContext context_;
  std::filesystem::path dir_;

 private:
  struct Answer {
    std::string caption;
    std::function<void(HWND)> action;
  };
  std::deque<Answer> answers_script_;
};
