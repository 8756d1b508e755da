// What the export's driver (ged_export.cpp) and its record writers (ged_export_records.cpp)
// share: the run's buffered output and the lookups the records need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/exchange/gedcom/ged_context.h"
#include "app/names/citation.h"
#include "app/records/fact_types.h"

// Bytes are gathered here and handed to the writer a block at a time, so that the output costs
// one system call per block rather than per line and memory stays flat however large the file.
constexpr std::size_t kGedOutBlock = 64 * 1024;

struct GedExportRun {
  std::string out;             // translated bytes not yet written
  std::string line;            // the line being built (Windows text)
  std::string translated;      // its translation
  std::string fileName;        // HEAD's FILE: the target's name without its folder
  std::vector<char16_t> note;  // a note's text (kNoteBufferUnits)
  // Buffers every record reuses: a citation's fields and the record's fact list.
  std::unique_ptr<CitationScratch> citation = std::make_unique<CitationScratch>();
  std::vector<FactUse> facts;
  // The tags of the level-1 lines of the record being written, in order.
  std::vector<std::uint32_t> recordTags;
  bool submitter = false;      // the submitter record is written (HEAD points to it)
  bool submitterInfo = false;  // ... with the user information
  // A fact kind's tag and name, found once a run: the lookup by name reads the string library.
  struct FactKind {
    std::uint32_t tag = 0;
    std::string name;
  };
  std::unordered_map<std::uint32_t, FactKind> factKinds[2];  // individual, marriage facts
  std::string noAlias;                                       // the text that stands for no alias
  // Which individuals are written, by id: decided once, asked for every pointer.
  std::vector<std::uint8_t> selected;
  std::uint32_t written = 0;      // individuals written, for the progress box
  std::uint32_t individuals = 0;  // individuals to write
};

// The line builders' output: flushes the gathered bytes through the writer.
void GedOut_Flush(GedContext* context);

// The family's number in the exported list (from 1), 0 when it is not exported: a binary search
// of the ascending list.
std::uint32_t GedExport_FamilyNumber(const GedContext* context, std::uint32_t marriage);
// Whether individual id is written.
bool GedExport_Selected(GedContext* context, std::uint32_t id);
// Enters a master source into the cited-source set (a full set takes nothing more).
void GedExport_CiteSource(GedContext* context, std::uint32_t source);

// ---- The records (ged_export_records.cpp).
void GedRec_Header(GedContext* context);
void GedRec_FactDefinitions(GedContext* context);
// Whether the user information holds anything (the submitter record is written then).
bool GedRec_HasSubmitter(GedContext* context);
void GedRec_Submitter(GedContext* context);
void GedRec_Individual(GedContext* context, std::uint32_t id);
void GedRec_Family(GedContext* context, std::uint32_t number);
void GedRec_Source(GedContext* context, std::uint32_t source);
