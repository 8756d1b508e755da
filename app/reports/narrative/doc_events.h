// The documented events report: for the individuals of the report's group, which facts carry
// source citations and which do not, with the text of every citation. One step for the title,
// then one per chosen individual, then one per chosen marriage; a marriage is told once, under
// its husband when he belongs to the group, else under the first partner met.
//
// The choice is made once, as the report is constructed, from the view's settings: whom (those
// with documentation, those without, everybody), what (documented facts, undocumented facts,
// all) and whether citations are printed complete or as footnotes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_set.h"
#include "app/reports/narrative/gen_report.h"

struct FamilyFile;

// Phrases of the report (resources/gvxstr32/doc_events.rc).
constexpr unsigned kStrDocEventsProgress = 6144;
constexpr unsigned kStrDocEventsNone = 16450;      // "No documentation"
constexpr unsigned kStrDocEventsRoleJoin = 16451;  // after the partner role label
constexpr unsigned kStrDocEventsAnd = 16452;       // between the partners' names
constexpr unsigned kStrDocEventsBadCitation = 16453;

// Who is chosen, from what an individual's or a marriage's facts hold: documented (a fact with a
// citation) and undocumented (a fact with text and no citation).
bool DocEvents_Selected(std::uint32_t whom, std::uint32_t what, bool documented, bool undocumented);

class DocEventsReport : public GenRpt {
 public:
  // Over the view's family file and settings (none: an empty report with its title only).
  DocEventsReport(ViewState* view, FamilyFile* file, StyleSet settings);
  ~DocEventsReport() override;

  std::uint32_t WriteStep(std::uint32_t step, char* out) override;
  void Prepare() override {}
  void ResetAfterOverflow() override {}
  std::uint32_t ClosingSize() override { return 0; }
  std::uint32_t WriteClosing(char*) override { return 0; }
  std::uint32_t StepCount() override {
    return std::uint32_t(individuals.size() + marriages.size() + 1);
  }

  struct Entry {
    std::uint32_t id;
    bool documented;
  };

  FamilyFile* file = nullptr;
  StyleSet settings = 0;
  std::uint32_t whom = 0, what = 0, complete = 0;
  std::vector<Entry> individuals;
  std::vector<Entry> marriages;

 private:
  // Over every value of every fact type of the record: whether any is documented, whether any
  // has text without a citation.
  void Classify(std::uint32_t record, bool marriage, bool* documented, bool* undocumented);
  std::string FactText(std::uint32_t record, bool marriage, std::uint32_t type, std::uint16_t v);
  std::uint32_t CitationCount(std::uint32_t record, bool marriage, std::uint32_t type,
                              std::uint16_t v);
  std::uint32_t WriteEntry(char* out, std::uint32_t record, bool marriage, bool documented);
  std::uint32_t WriteHeading(char* out, std::uint32_t record, bool marriage);
  std::uint32_t WriteName(char* out, std::uint32_t individual);
  void SortMarriages(std::size_t from);

  std::uint32_t* individualFacts = nullptr;
  std::uint32_t individualFactCount = 0;
  std::uint32_t* marriageFacts = nullptr;
  std::uint32_t marriageFactCount = 0;
};

// The report of the view (its family file and settings set).
DocEventsReport* DocEventsReport_New(ViewState* view);
void DocEventsReport_Free(DocEventsReport* report);
// True when the report holds nothing but its title; works on any report.
bool GenRpt_IsEmpty(GenRpt* report);
