// The fixture family file (every kind of datum the export writes) exported in each destination,
// each GEDCOM form and each character set, compared line by line with the files checked in under
// tests/export/. HEAD's DATE (today) is left out of the comparison.
//
// After a deliberate change of the output, run once with GED_EXPORT_WRITE_EXPECTED=1 in the
// environment to write the files again, and review the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/tests/support/ged_export_fixture.h"
#include "app/store/family_file.h"

namespace {

struct Form {
  const char* file;
  GedExportOptions options;
};

GedExportOptions Options(int destination, int form, int charset = kGedAnsi, int indent = 0,
                         int abbreviate = 1) {
  GedExportOptions options;
  options.destination = destination;
  options.form = form;
  options.charset = charset;
  options.indent = indent;
  options.abbreviate = abbreviate;
  return options;
}

// Every destination in both forms, every character set, indented lines and the long tags.
const Form kForms[] = {
    {"own.ged", Options(1, 1)},
    {"own_older.ged", Options(1, 0)},
    {"other.ged", Options(0, 1)},
    {"other_older.ged", Options(0, 0)},
    {"ancestral.ged", Options(2, 1)},
    {"temple.ged", Options(3, 1)},
    {"history.ged", Options(4, 1)},
    {"other_ansel.ged", Options(0, 1, kGedAnsel)},
    {"other_ibmpc.ged", Options(0, 1, kGedIbmPc)},
    {"other_mac.ged", Options(0, 1, kGedMacintosh)},
    {"other_utf8.ged", Options(0, 1, kGedUtf8)},
    {"other_indented.ged", Options(0, 1, kGedAnsi, 1, 1)},
    {"other_long_tags.ged", Options(0, 1, kGedAnsi, 0, 0)},
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ExpectedPath(const char* name) {
  return std::string(GED_EXPORT_EXPECTED_DIR) + "/" + name;
}

// The bytes with HEAD's date line made "1 DATE".
std::string WithoutToday(const std::string& bytes) {
  std::string out;
  for (const std::string& line : GedExportTest::Lines(bytes)) out += line + "\r\n";
  return out;
}

TEST_F(GedExportTest, TheFixtureInEveryFormIsTheCheckedInFile) {
  FamilyFile* file = NewFile();
  GedExport_MakeRichFixture(file);
  const bool write = std::getenv("GED_EXPORT_WRITE_EXPECTED") != nullptr;
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.file);
    const std::string actual = WithoutToday(Export(file, form.options, form.file));
    if (write) std::ofstream(ExpectedPath(form.file), std::ios::binary) << actual;
    const std::vector<std::string> expected = Lines(ReadAll(ExpectedPath(form.file)));
    const std::vector<std::string> lines = Lines(actual);
    ASSERT_FALSE(expected.empty()) << "no checked-in file";
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
      const std::string a = i < lines.size() ? lines[i] : "(end)";
      const std::string e = i < expected.size() ? expected[i] : "(end)";
      ASSERT_EQ(a, e) << "line " << i + 1;
    }
  }
}

}  // namespace
