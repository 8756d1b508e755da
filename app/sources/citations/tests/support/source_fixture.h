// The source dialogs in the real main frame on the headless display, over a small family file
// opened on the Family Page: master sources and citations made through the data layer, the
// dialogs run modally with a script of steps taken from inside their own loops, and the stored
// citations read back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/familypage/tests/fpage_fixture.h"
#include "app/sources/citations/source_dialogs.h"

namespace source_test {

struct StoredCitation {
  std::string title;
  std::string page;
  std::string text;
  std::string footnote;
  bool include = false;
  std::uint32_t source = 0;
};

class SourceFixture : public fpage_test::FamilyPageFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The file of four people, 1 and 2 a couple, opened on the Family Page; read_only opens it
  // from a medium that refuses writes (sources and citations made first).
  void OpenCouple(const std::function<void()>& before = nullptr, bool read_only = false);

  std::uint32_t Source(const std::string& title, const std::string& author = "",
                       const std::string& media = "");
  void Cite(std::uint32_t person, std::uint32_t source, const std::string& page,
            const std::string& text = "", const std::string& footnote = "");
  std::uint32_t Count(std::uint32_t person);
  StoredCitation Read(std::uint32_t person, std::uint32_t n);
  std::string Title(std::uint32_t source);
  std::uint32_t SourceCount();

  // Runs work (which opens a modal dialog) with the steps taken one by one from inside the
  // dialog's loop; a dialog still open after the last step fails the test and is closed.
  void RunScript(std::vector<std::function<void()>> steps, const std::function<void()>& work);
  // The citation dialog on the birth of person 1 over the Family Page.
  int CiteBirth(std::vector<std::function<void()>> steps, std::uint32_t person = 1);

 public:
  // The dialog on top, and its controls.
  static HWND Top();
  static HWND Ctl(int id);
  static std::string TextOf(int id);
  static std::string Caption();
  static bool On(int id);
  static void Press(int id);
  // Types into a field as the user does: the focus goes there, its text is replaced.
  static void Put(int id, const std::string& text);
  // The focus moves to another control of the dialog (the field left is checked).
  static void Leave(int to);

 protected:
  bool Boxed(unsigned id) const;
  // A box whose text holds part (for texts whose arguments are numbered).
  bool BoxedText(const std::string& part) const;
  int opened_count_ = 0;

  std::string file_path_;
  // The file being prepared before it opens in the frame.
  FamilyFile* opened_ = nullptr;
};

}  // namespace source_test
