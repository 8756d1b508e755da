// Independent readers of the export's files: libgedcom-perl's reader with its GEDCOM 5.5 grammar
// (tests/readers/gedcom_validate.pl) and LifeLines, which loads nothing from a file it finds an
// error in (tests/readers/lifelines_count.py drives its menus). Every checked-in export of the
// fixture family file must read without a complaint, with as many individuals and families as
// the family file holds.
//
// Two forms are apart: the older form has no GEDC block by design (the 5.5 grammar asks for one
// and for the submitter, which that form leaves to the user information), and the long tags
// ("INDIVIDUAL") are a form no independent reader knows, so they are read by nobody here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/exchange/tests/support/ged_export_fixture.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/block.h"

namespace {

namespace fs = std::filesystem;

// The command's standard output (its errors go with it, after it).
std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

bool Installed(const std::string& check) {
  return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST_F(GedExportTest, IndependentReadersReadEveryExportWithOurCounts) {
  const std::string readers = std::string(GED_EXPORT_EXPECTED_DIR) + "/../readers";
  const bool perl = Installed("perl -MGedcom -e 1");
  const bool lifelines = Installed("command -v llines") && Installed("command -v llexec");
  if (!perl && !lifelines) GTEST_SKIP() << "neither libgedcom-perl nor lifelines is installed";

  // Our counts: the fixture's individuals and families.
  FamilyFile* file = NewFile();
  GedExport_MakeRichFixture(file);
  unsigned individuals = 0, families = 0;
  for (std::uint32_t id = 1; id < Ind_Limit(file); ++id) individuals += Ind_IsLive(file, id);
  for (std::uint32_t n = 1; n < Block_GetCount(file); ++n) {
    families += !Block_IsFree(file, n) && Rec_IsMarriage(file, n);
  }
  const std::string counts = "individuals " + std::to_string(individuals) + "\nfamilies " +
                             std::to_string(families) + "\n";

  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(GED_EXPORT_EXPECTED_DIR)) {
    if (entry.path().extension() == ".ged") files.insert(entry.path().string());
  }
  ASSERT_FALSE(files.empty());
  for (const std::string& checked_in : files) {
    const std::string name = fs::path(checked_in).filename().string();
    if (name.find("long_tags") != std::string::npos) continue;
    SCOPED_TRACE(name);
    // The readers keep files of their own beside what they read: they read a copy.
    const std::string path = Path(name);
    fs::copy_file(checked_in, path, fs::copy_options::overwrite_existing);
    const bool older = name.find("older") != std::string::npos;
    if (perl) {
      const std::string out =
          Output("perl " + Quoted(readers + "/gedcom_validate.pl") + " " + Quoted(path));
      if (older) {
        // The only complaints: the block and the pointer the older form does not have.
        EXPECT_NE(out.find("HEAD has 0 GEDCs"), std::string::npos) << out;
        EXPECT_NE(out.find("valid 0\n" + counts), std::string::npos) << out;
        std::size_t complaints = 0;
        for (std::size_t at = out.find(".ged:"); at != std::string::npos;
             at = out.find(".ged:", at + 1)) {
          ++complaints;
        }
        EXPECT_EQ(complaints, 2u) << out;
      } else {
        EXPECT_EQ(out, "valid 1\n" + counts);
      }
    }
    if (lifelines) {
      const std::string work = Path("lifelines_" + name);
      const std::string out = Output("/usr/bin/python3 " + Quoted(readers + "/lifelines_count.py") +
                                     " " + Quoted(path) + " " + Quoted(work));
      EXPECT_EQ(out, counts + "errors\n");
    }
  }
}

}  // namespace
