// What the export tests share: the data layer and the exchange started as gvx starts them, small
// family files made with the data layer, and the export's lines read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_export.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "wrapper/date_packed.h"

class GedExportTest : public FamilyFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new family file in the test's folder (closed by TearDown when still open).
  FamilyFile* NewFile(const std::string& name = "family.gvx");

 public:  // An individual with a name in the program's entry form ("John /Smith/") and a sex.
  static std::uint32_t Person(FamilyFile* file, const char* name, unsigned sex);
  static std::uint32_t Family(FamilyFile* file, std::uint32_t husband, std::uint32_t wife,
                              const std::vector<std::uint32_t>& children);
  static void SetFact(FamilyFile* file, std::uint32_t id, unsigned date_code, PackedDate date,
                      const char16_t* place);

 protected:
  // Exports the open file with the options and answers the file's bytes.
  std::string Export(FamilyFile* file, const GedExportOptions& options = {},
                     const std::string& name = "out.ged");

 public:
  // The lines of an export, CR LF taken off, HEAD's DATE line (today) replaced by "1 DATE".
  static std::vector<std::string> Lines(const std::string& bytes);
  // The lines of one record: from its level-0 line (the first one containing `head`) to the
  // next level-0 line.
  static std::vector<std::string> Record(const std::vector<std::string>& lines,
                                         const std::string& head);

 protected:
  FamilyFile* file_ = nullptr;
};

// The family file every export form is checked on: every built-in fact slot and the standard
// facts, user-defined facts (one named like a GEDCOM fact, one not), a second value of a fact,
// cause of death and medical text with their citations, alias, title, reference numbers, both
// address forms with phone and e-mail, cited and uncited master sources with every field, a
// citation without master source, multi-line and long notes, ordinance facts, marriage kinds and
// statuses, adopted and foster children, a second family, a deleted individual, and texts with
// accents, "@" and characters outside the Windows set.
void GedExport_MakeRichFixture(FamilyFile* file);
