// A small narrative report written through the engine, the way a genealogy report writes one:
// a title, then one paragraph a person with the person's index group and name words, a note
// holding braces, a backslash and italic markers, and a line break. Person n (from 1) is named
// "Given<n> Family<n>", so that a reader of the output can find where each landed. Also a view
// kind (the "NR" record) that owns one such report, builds it on rebuild and draws its pages,
// so that it goes the views' roads: painting, printing and the PDF export.
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/narrative/gen_report.h"
#include "app/views/window/view_state.h"

class SampleReport : public GenRpt {
 public:
  SampleReport(ViewState* view, std::uint32_t people) : GenRpt(view), people_(people) {}
  static std::string GivenName(std::uint32_t n) { return "Given" + std::to_string(n); }
  static std::string Surname(std::uint32_t n) { return "Family" + std::to_string(n); }
  // The note's text as a reader shows it.
  static std::string NoteText(std::uint32_t n);

  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  void Prepare() override {}
  void ResetAfterOverflow() override {}
  std::uint32_t ClosingSize() override { return 0; }
  std::uint32_t WriteClosing(char*) override { return 0; }
  std::uint32_t StepCount() override { return people_; }

 private:
  std::uint32_t people_;
};

struct SampleViewRecord {
  ViewState head;
  char tag[2];  // "NR"
  SampleReport* report;
  std::uint32_t people;
  std::uint32_t builds;
};

// The people of every report a view makes from now on.
std::uint32_t& SampleView_People();
bool SampleView_Register(int kind);
void SampleView_Unregister(int kind);
SampleViewRecord* SampleView_Record(HWND window);
