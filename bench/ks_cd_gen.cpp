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

KsBenchCd* make_cd(int entries) {
  auto* cd = new KsBenchCd;
  const char* tmp = std::getenv("TMPDIR");
  cd->root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kscdbenchXXXXXX";
  if (::mkdtemp(cd->root.data()) == nullptr) std::abort();
  cd->folder = cd->root + "/cd";
  AdbDatabase db;
  db.info = {{8, 1, 1234, ""},    {111, 1, 3, ""},          {149, 3, 0, "Generated names"},
             {157, 2, 10500, ""}, {173, 3, 0, "0,600,1,0"}, {184, 1, 1, ""}};
  std::string table, error;
  if (!AdbTemplate_Compile("TEMPLATE\tname\nLINE\t1\t0\t0\t0\t0\t1000\t10\tName\t{key}\n", &table,
                           &error)) {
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
  std::uint32_t seed = 12345;
  for (int i = 0; i < entries; ++i) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = seed >> 8;
    AdbWriteEntry e;
    char first[32];
    char second[16];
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

}  // namespace

const KsBenchCd& KsBench_NameIndexCd(int entries) {
  static std::map<int, std::unique_ptr<KsBenchCd>> cds;
  auto& cd = cds[entries];
  if (!cd) {
    cd.reset(make_cd(entries));
    static bool cleanup = false;
    if (!cleanup) {
      cleanup = true;
      std::atexit([] {
        for (auto& [n, c] : cds) std::filesystem::remove_all(c->root);
      });
    }
  }
  return *cd;
}
