/*
 * Builds archive databases of generated names on disk and keeps each for the rest of the process.
 * A request looks up its size in a map and, when it is new, compiles the template, generates the
 * entries and writes the database into a fresh temporary folder. Failing to make the folder,
 * compile the template or write the database aborts the process, so callers get a finished CD or
 * none.
 */
#include "bench/ks_cd_gen.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"

namespace {

const char* const kSurnames[] = {"ABBOTT", "BAKER",  "CARLSSON", "DUNN",   "ELLIS",  "FOSTER",
                                 "GARCIA", "HUGHES", "INGRAM",   "JENSEN", "KELLER", "LUND"};

constexpr char kNameTemplate[] = "TEMPLATE\tname\nLINE\t1\t0\t0\t0\t0\t1000\t10\tName\t{key}\n";
// Four text lines, the third too long for a 1280-pixel list (its overflow button shows), and
// header lines for the pane title, the status bar and the record tab.
constexpr char kArchiveTemplate[] =
    "TEMPLATE\tarchive\n"
    "LINE\t1\t1\t2\t0\t0\t500\t10\tName\t{key}\n"
    "LINE\t1\t1\t2\t500\t0\t1000\t10\tGiven\t{second}\n"
    "LINE\t1\t1\t2\t0\t10\t1000\t20\tPlace\tSaint Mary the Virgin, Little Wenlock near the "
    "old road, Shropshire, England, in the parish registers of baptisms, marriages and burials "
    "kept since the year of the first entry, copied by the clerk of the parish and checked against "
    "the bishop's transcripts of the same years\n"
    "LINE\t18\t1\t2\t0\t20\t1000\t40\tNote\tThe entry of {key} given {second}\n"
    "LINE\t12\t1\t1\t0\t0\t0\t0\t\tAbout {key}\n"
    "LINE\t2\t1\t1\t0\t0\t0\t0\t\t{key}\n"
    "LINE\t13\t1\t1\t0\t0\t0\t0\t\tRecord\n";

KsBenchCd* make_cd(int entries, const char* template_source) {
  auto* cd = new KsBenchCd;
  const char* tmp = std::getenv("TMPDIR");
  cd->root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kscdbenchXXXXXX";
  // mkdtemp replaces the six X characters in root itself, so folder can be derived only
  // afterwards.
  if (::mkdtemp(cd->root.data()) == nullptr) std::abort();
  cd->folder = cd->root + "/cd";
  AdbDatabase db;
  db.info = {{8, 1, 1234, ""},    {111, 1, 3, ""},          {149, 3, 0, "Generated names"},
             {157, 2, 10500, ""}, {173, 3, 0, "0,600,1,0"}, {184, 1, 1, ""}};
  std::string table, error;
  if (!AdbTemplate_Compile(template_source, &table, &error)) {
    std::fprintf(stderr, "the template does not compile: %s\n", error.c_str());
    std::abort();
  }
  db.files.push_back({adbfmt::kTemplateFile, table});
  AdbWriteField names;
  names.kind = 4;
  names.per_block = 64;
  names.fill = 60;
  names.template_number = 0;
  names.entries.reserve(static_cast<std::size_t>(entries));
  // The fixed seed gives the same names in every run, which keeps timings comparable.
  std::uint32_t seed = 12345;
  for (int i = 0; i < entries; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so the lowest eight are dropped.
    const unsigned r = seed >> 8;
    AdbWriteEntry e;
    char first[32];
    char second[16];
    // An r of 25 gives surname 25 % 12 = 1 and number 25 / 12 = 2, so "BAKER2", with "G25" as the
    // second name.
    std::snprintf(first, sizeof first, "%s%u", kSurnames[r % 12], (r / 12) % 100000);
    std::snprintf(second, sizeof second, "G%u", r % 997);
    e.first = std::string(first);
    e.second = std::string(second);
    names.entries.push_back(std::move(e));
  }
  AdbWriteField volumes;
  volumes.kind = 1;
  volumes.entries.push_back({"Volume 1", "", -1, -1, 1, 0, {}});
  db.fields = {std::move(names), volumes};
  db.range_field = -1;
  if (!AdbWrite(db, cd->folder, &error)) {
    std::fprintf(stderr, "the CD cannot be written: %s\n", error.c_str());
    std::abort();
  }
  return cd;
}

// The CDs written so far by size, archive CDs under the negative size.
const KsBenchCd& cd_of(int key, int entries, const char* template_source) {
  static std::map<int, std::unique_ptr<KsBenchCd>> cds;
  auto& cd = cds[key];
  if (!cd) {
    cd.reset(make_cd(entries, template_source));
    static bool cleanup = false;
    if (!cleanup) {
      cleanup = true;
      // Registered after cds was constructed, so at exit it runs before the map is destroyed and
      // can still read the folders.
      std::atexit([] {
        for (auto& [n, c] : cds) std::filesystem::remove_all(c->root);
      });
    }
  }
  return *cd;
}

}  // namespace

const KsBenchCd& KsBench_NameIndexCd(int entries) { return cd_of(entries, entries, kNameTemplate); }

// The negative key keeps this CD apart from the name index of the same size, which needs entries
// above 0.
const KsBenchCd& KsBench_ArchiveCd(int entries) {
  return cd_of(-entries, entries, kArchiveTemplate);
}
