// A note of an individual or a marriage as a rich-text document of its own: what the notes page
// saves as rich text or as its laid-out text.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/narrative/gen_report.h"

class NoteDocument : public GenRpt {
 public:
  // The note's text as the notes page holds it (lines end with CR LF); no view: a screen page
  // in the default font.
  explicit NoteDocument(std::u16string text);

  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  void Prepare() override {}
  void ResetAfterOverflow() override {}
  std::uint32_t ClosingSize() override { return 0; }
  std::uint32_t WriteClosing(char*) override { return 0; }
  std::uint32_t StepCount() override { return 1; }

 private:
  std::u16string text_;
};
