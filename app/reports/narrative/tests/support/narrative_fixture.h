// What the sentence report tests share: an open family file with the data layer started, the
// text pool of the narrative reports, a property set for the report's settings, helpers that
// build named people, and the text the engine's reader shows of a report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/ind_fields.h"
#include "app/reports/narrative/gen_report.h"
#include "app/store/field_table.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"
#include "platform/richtext/xlat_context.h"

class NarrativeFamilyTest : public PedigreeTest {
 protected:
  void SetUp() override {
    PedigreeTest::SetUp();
    GenRpt_InitMemory();
    props_ = Style_NewSet(file_, Style_GetRootSet(file_));
  }
  void TearDown() override {
    GenRpt_FreeMemory();
    PedigreeTest::TearDown();
  }
  std::uint32_t Named(const char* text, int sex = kSexMale) {
    const std::uint32_t id = Person(sex);
    StoredName name{};
    Name_Parse(&name, text);
    Ind_SetName(file_, id, IND_NAME, name.bytes);
    return id;
  }
  // A new child of the family, named.
  std::uint32_t NewKidNamed(std::uint32_t family, const char* text, int sex = kSexMale) {
    const std::uint32_t id = Named(text, sex);
    Child(family, id);
    return id;
  }
  void Set(std::uint32_t key, std::uint32_t value) {
    Style_SetValue(file_, props_, 0, 0, key, value, 0);
  }
  // What the engine's reader shows of a report, and the index entries it met.
  static std::string Shown(GenRpt* report, std::vector<ReportIndexEntry>* entries = nullptr) {
    report->recording = true;
    GenRpt_BuildDocument(report);
    if (entries != nullptr) *entries = report->indexEntries;
    return pgTextUtf8(PgXlat_Document(report->document));
  }
  // The paragraph of a shown text that begins with a prefix after its leading tabs.
  static std::string LineOf(const std::string& text, const std::string& prefix) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find_first_of("\r\n", at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      const std::size_t lead = line.find_first_not_of('\t');
      if (lead != std::string::npos && line.compare(lead, prefix.size(), prefix) == 0)
        return line.substr(lead);
      at = end + 1;
    }
    return "";
  }

  StyleSet props_ = 0;
};
