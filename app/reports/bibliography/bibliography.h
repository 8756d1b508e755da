// The bibliography report (view kind 34, settings set 39): every master source cited by a fact
// of the individuals of the report's group or of their marriages, once each, sorted by author
// (by title when a source has no author). The annotated form follows each source with its
// medium, call number, location, comments and quality; optionally the footnotes of citations
// that name no master source follow, person by person.
//
// The sources are collected and sorted once, as the report is constructed; the entries are
// written on demand by the report engine: one step for the title, one per source, then one per
// person of the group when the footnotes are asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_set.h"
#include "app/records/field_codes.h"
#include "app/reports/narrative/gen_report.h"
#include "platform/win/types.h"

struct FamilyFile;

// Phrases of the annotations and the progress label (resources/gvxstr32/bibliography.rc).
constexpr unsigned kStrBibMedium = 16454;
constexpr unsigned kStrBibCallNumber = 16455;
constexpr unsigned kStrBibLocation = 16456;
constexpr unsigned kStrBibComments = 16457;
constexpr unsigned kStrBibQuality = 16458;
constexpr unsigned kStrBibProgress = 6144;

// The master sources cited, as a set of ids in a table of m + m / 10 slots (m the file's master
// sources), probed from s mod size. A file without master sources has no table and collects
// nothing; an id that finds no free slot (the table is full) is not written.
class BibSourceTable {
 public:
  explicit BibSourceTable(std::uint32_t masterSources);
  // False when the id was not taken (0, already present, or no room).
  bool Insert(std::uint32_t source);
  // Moves the ids to the front in table order and drops the rest; the count.
  std::uint32_t Compact();
  std::uint32_t Size() const { return static_cast<std::uint32_t>(slots_.size()); }
  std::vector<std::uint32_t>& Ids() { return slots_; }

 private:
  std::vector<std::uint32_t> slots_;
};

class BibliographyReport : public GenRpt {
 public:
  // Over the view's family file and settings (none: an empty report with its title only).
  BibliographyReport(ViewState* view, FamilyFile* file, StyleSet settings);
  ~BibliographyReport() override;

  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  void Prepare() override {}
  void ResetAfterOverflow() override {}
  std::uint32_t ClosingSize() override { return 0; }
  std::uint32_t WriteClosing(char*) override { return 0; }
  std::uint32_t StepCount() override {
    return static_cast<std::uint32_t>(sources.size() + (footnotes ? persons.size() : 0) + 1);
  }

  FamilyFile* file = nullptr;
  StyleSet settings = 0;
  bool annotated = false;
  bool footnotes = false;
  // The distinct sources in author order, and the group's individuals (with footnotes only).
  std::vector<std::uint32_t> sources;
  std::vector<std::uint32_t> persons;

 private:
  // Calls each(record, marriage, type, value, citation count) for every cited value of the
  // individual's facts and of its marriages' facts.
  template <typename Each>
  void ForEachCitedValue(std::uint32_t individual, Each&& each);
  std::uint32_t CitedSource(std::uint32_t record, bool marriage, FIELDCODE part, std::uint32_t n,
                            std::uint16_t value);
  std::uint32_t WriteSource(char* out, std::uint32_t source);
  std::uint32_t WriteFootnotes(char* out, std::uint32_t individual);

  std::uint32_t* individualFacts = nullptr;
  std::uint32_t individualFactCount = 0;
  std::uint32_t* marriageFacts = nullptr;
  std::uint32_t marriageFactCount = 0;
  struct CitedType {
    FIELDCODE type;
    FIELDCODE part;  // its citation field
  };
  std::vector<CitedType> individualCited, marriageCited;
  std::vector<char16_t> readText, readPage, readFootnote, readFlag;
};

// The report of the view (its family file and settings set).
BibliographyReport* BibliographyReport_New(ViewState* view);
void BibliographyReport_Delete(BibliographyReport* report);

// The options dialog GVXDLGBIBLIOGRAPHYOPTIONS: standard or annotated, and the footnotes without
// referenced sources; OK is one undo step.
LRESULT BibliographyOptions_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Start-up: registers the options dialog for set 39 with the views' options command.
void Bibliography_Register();
