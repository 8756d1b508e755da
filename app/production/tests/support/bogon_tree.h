// What the tests of the bogus-data and trigger-text checks share: a family file of their own
// (VolumeTest) and helpers that plant names, notes, facts, sources, scrapbook captions,
// preference texts and a submitter in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/production/tests/support/volume_test.h"

class BogonTreeTest : public VolumeTest {
 protected:
  void SetUp() override;

  // A new individual with the name and, when year is not 0, a birth in that year.
  std::uint32_t Person(const char* name, int sex = 0, int year = 0);
  void Born(std::uint32_t individual, int year);
  // A marriage of the two (0: none) with the children.
  std::uint32_t Family(std::uint32_t husband, std::uint32_t wife,
                       const std::vector<std::uint32_t>& children = {});
  void Note(std::uint32_t individual, const std::string& text);
  void MarriageNote(std::uint32_t marriage, const std::string& text);
  // The line of a user-defined fact of that label.
  void CustomFact(std::uint32_t individual, const char* label, const char* line);
  // A master source with a title and one more field.
  std::uint32_t Source(const char* title, unsigned field, const char* text);
  // A scrapbook picture (position 10 on) of the individual with the caption.
  void Caption(std::uint32_t individual, const char* caption);
  void Submitter(const char* last_name);
  // The individuals in use, as the munge stage walks them.
  std::vector<std::uint32_t> People() const;

  // The file's lines without CR LF; every line must end with CR LF ("<no CR LF>" marks one
  // that does not).
  static std::vector<std::string> ReportLines(const std::string& path);

  std::string folder_slash_;  // the test's folder as a report folder, its slash included
};
