// The record of one GEDCOM export or import run. The runner makes one on its stack, fills it and
// hands it to every operation of the run: the tag vocabulary (ged_tags.h), the character sets
// (ged_charset.h), the file input and output and the import log (ged_file.h), and the export and
// import that come above them. Members shared by export and import come first, in the order the
// exchange format's other parts rely on; the import's own members follow.
//
// One run at a time: the tag texts, the tags' use counters and the import's pools are
// process-wide, not per context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/names/style_set.h"
#include "platform/win/files.h"
#include "wrapper/packed_string_list.h"

struct FamilyFile;
struct GedImport;
struct GedExportRun;

constexpr int kGedMappingMax = 200;
constexpr int kGedLineBytes = 1028;
constexpr int kGedLogPathMax = 260;

// The tag-to-field mapping of a run. Export: `first` holds field codes and `second` the tag
// written for each. Import: `first` holds tag ids and `second` the field each feeds; a field of
// 0 leaves the tag unmapped.
struct GedMapping {
  std::uint16_t count = 0;
  std::uint32_t first[kGedMappingMax] = {};
  std::uint32_t second[kGedMappingMax] = {};
};

// Where the bytes of a GEDCOM text come from and how they are encoded. A byte-order mark at the
// start of the text decides the encoding before anything the header says.
enum GedByteOrderMark : std::int32_t {
  kGedBomNone = 0,
  kGedBomUtf8 = 1,
  kGedBomUtf16Le = 2,  // also a text whose first two bytes are a digit and a zero byte
  kGedBomUtf16Be = 3,  // also a text whose first two bytes are a zero byte and a digit
};

// The buffered line reader over an open file or over a text held in memory. UTF-16 input is
// turned into UTF-8 as it is buffered, so that everything above the reader sees bytes.
struct GedReader {
  HFILE file = HFILE_ERROR;         // the open GEDCOM file (not used in text mode)
  unsigned char* buffer = nullptr;  // the read buffer, or the text itself in text mode
  std::int32_t filled = 0;          // bytes placed in the buffer by the last fill
  std::int32_t size = 0;            // buffer size (file mode), text length (text mode)
  std::int32_t remaining = 0;       // bytes of the buffer not yet delivered; -1 at the end
  std::int32_t textMode = 0;        // non-zero over a text in memory
  // Our additions: the encoding found at the start, and what UTF-16 input needs.
  std::int32_t bom = kGedBomNone;
  bool started = false;              // the first fill has looked for a byte-order mark
  std::int32_t skipped = 0;          // bytes of the mark, counted as consumed
  std::int64_t rawConsumed = 0;      // UTF-16: input bytes turned into buffered text so far
  std::int32_t rawFill = 0;          // UTF-16: input bytes behind the last fill
  std::vector<unsigned char> raw;    // UTF-16: undecoded input, with a carried odd unit
  std::int32_t rawCarry = 0;         // UTF-16: bytes of an incomplete unit or pair kept back
  std::vector<unsigned char> owned;  // UTF-16 text mode: the whole text turned into UTF-8
};

// One label of the GEDCOM file's own fact definitions (its header's fact-definition block): the
// tag as found in the individual or family tag tree, and the label the file gives it.
struct GedSchemaEntry {
  std::uint32_t tag = 0;
  std::string label;
};

struct GedContext {
  FamilyFile* file = nullptr;  // the family file read (export) or filled (import)
  StyleSet styleSet = 0;       // export options (set 11) or import options (set 10)
  const char* path = nullptr;  // the GEDCOM file's path
  HFILE handle = HFILE_ERROR;  // the open GEDCOM file
  std::int32_t exporting = 0;  // 1 on export, 0 on import
  GedMapping mapping;
  char* line = nullptr;                             // the line being built (kGedLineBytes)
  char* work = nullptr;                             // names and header texts (kGedLineBytes)
  PackedStringList* tagTexts = nullptr;             // the tag texts of the run
  std::int32_t charset = 0;                         // character-set code (ged_charset.h)
  std::int32_t form = 0;                            // 0 the older form, 1 the GEDCOM 5.5 form
  std::int32_t destination = 0;                     // 0-4, chosen in the export options
  std::int32_t indent = 0;                          // lines indented by two blanks a level
  std::int32_t abbreviate = 0;                      // tags written in their abbreviated form
  std::int32_t widthI = 0, widthF = 0, widthS = 0;  // digits of the record numbers
  std::uint32_t familyCount = 0;
  std::uint32_t* families = nullptr;      // the exported families, in ascending record order
  std::int32_t flagField = 0;             // the yes/no field selecting individuals; 0 all
  void* submission = nullptr;             // the submission record of an upload, or none
  char logPath[kGedLogPathMax] = {};      // the import log's path
  std::int32_t purpose = 0;               // the caller's export kind
  std::uint32_t* citedSources = nullptr;  // open-addressing set of the cited master sources
  std::uint32_t citedSize = 0;
  std::int32_t logHandle = HFILE_ERROR;  // the import log; -1 when there is none
  std::int32_t logColumn = 0;
  std::int32_t logIndent = 0;
  std::uint32_t submissionSource = 0;  // master source created for an upload
  std::uint32_t indFactCount = 0;
  void* indFacts = nullptr;
  std::uint32_t mrgFactCount = 0;
  void* mrgFacts = nullptr;
  // The export's output and the record lookups of its run (ged_export_internal.h).
  GedExportRun* exportRun = nullptr;

  // ---- Import.
  GedReader reader;
  std::int32_t importAll = 0;  // every tag is taken, whatever the mapping says
  // The OEM code page of character-set codes 2, 5 and 6; 0 is the system's (GetOEMCP).
  std::uint32_t oemCodePage = 0;
  // The labels of the file's own fact definitions, from the first pass until the mapping
  // dialog has shown them.
  std::vector<GedSchemaEntry> schema;
  // The reader's current line, the cross-reference table and the rest of an import run
  // (ged_import.h); made and freed by the import's driver.
  GedImport* import = nullptr;
};
