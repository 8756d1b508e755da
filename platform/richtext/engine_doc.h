// The document's own file form (format code 3): a whole document saved with its fonts, styles,
// paragraph formats, named styles, embedded items, links and page, and read back exactly. The
// layout is written down in README.md ("The document's own file form"). EngineDocImportFilter
// and EngineDocExportFilter bring it under the filter interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/richtext/export_filter.h"
#include "platform/richtext/import_filter.h"

// The form's version: the high byte changes when a section already defined changes its layout
// (a reader refuses such a file), the low byte when sections are added (a reader skips those it
// does not know). And the platform words of the header.
constexpr uint16_t kPgDocVersion = 0x0100;
constexpr uint16_t kPgDocWindows = 0x0101;
constexpr uint16_t kPgDocMac = 1;
// The file does not check: no header, or its first section is cut short or damaged.
constexpr int kPgDocDamaged = 0x30C;

// The document (or [range.begin, range.end) of it) in the form, saved as from `platform`.
std::string pgSaveDocBytes(pg_ref doc, const PgRange* range = nullptr,
                           uint16_t platform = kPgDocWindows);
// Whether `bytes` open as the form does.
bool pgVerifyDocBytes(std::string_view bytes);

class EngineDocImportFilter : public ImportFilter {
 public:
  EngineDocImportFilter();
  int VerifySource() override;
  int PrepareImport() override;
  int TranslateBlock() override;
  // The platform word of the document read (kPgDocMac: its fonts went through the
  // substitution table).
  uint16_t platform() const { return platform_; }

 private:
  uint16_t platform_ = kPgDocWindows;
  bool done_ = false;
};

class EngineDocExportFilter : public ExportFilter {
 public:
  EngineDocExportFilter();
  int BeginDocument() override;
  int WriteRun() override;
  int EndDocument() override;

 private:
  bool written_ = false;
};
