// For the tests of the search and of the places that start it: the local search server serving a
// test CD, with the program's settings pointing at it; what a search left in a family file, read
// back (the report's matches through the report stream, and the report as famtool draws it, read
// by poppler); the family file's individuals given the birth years the test CDs list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/net/tests/server_process.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/views/tests/support/dialog_script.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"

// The local search server on a CD folder (with its further arguments) at a free loopback port,
// the program's server settings pointing at it while it lives.
class SearchServer {
 public:
  explicit SearchServer(const std::string& cd, std::vector<std::string> args = {})
      : process_(with_cd(cd, std::move(args))) {
    if (process_.port() <= 0) return;
    Ini_PutString("OMQ", "ServerName", "127.0.0.1");
    Ini_PutInt("OMQ", "ServerPort", process_.port());
  }
  ~SearchServer() {
    Ini_PutString("OMQ", "ServerName", nullptr);
    Ini_PutString("OMQ", "ServerPort", nullptr);
  }
  SearchServer(const SearchServer&) = delete;
  SearchServer& operator=(const SearchServer&) = delete;
  int port() const { return process_.port(); }

 private:
  static std::vector<std::string> with_cd(const std::string& cd, std::vector<std::string> args) {
    args.insert(args.begin(), {"--cd", cd});
    return args;
  }
  KsServerProcess process_;
};

// (individual, volume number, record) of a match.
using SearchFound = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

inline std::set<SearchFound> SearchReport_Matches(FamilyFile* file) {
  std::set<SearchFound> found;
  KsVolumeTable table;
  KsVol_Construct(&table);
  KsFile ks;
  KsFile_Construct(&ks);
  KsFile_Open(&ks, file, &table, 0, kKsOpenAll);
  for (std::uint32_t n = KsFile_NextMatch(&ks, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(&ks, n)) {
    found.insert({KsFile_MatchIndividual(&ks, n), KsVol_Number(&table, KsFile_MatchVolume(&ks, n)),
                  KsFile_MatchRecord(&ks, n)});
  }
  KsFile_Close(&ks);
  KsFile_Destruct(&ks);
  KsVol_Clear(&table);
  KsVol_Destruct(&table);
  return found;
}

// Individuals 1 to n born on 1 January of their years, in the file's current step.
template <std::size_t N>
void SearchReport_SetBirthYears(FamilyFile* file, const int (&years)[N]) {
  for (std::uint32_t i = 1; i <= N; ++i) {
    const PackedDate d = DateSet(static_cast<std::uint16_t>(years[i - 1]), 1, 1, kDateExact);
    Ind_SetFactDate(file, i, IND_DATE_0, date_low(d), date_high(d));
  }
}

// The report of a committed family file drawn by famtool from a copy in the folder, as text;
// famtool's own words when it wrote nothing.
inline std::string SearchReport_RenderedText(const std::string& family, const std::string& folder) {
  const std::string copy = folder + "/rendered.gvx";
  std::filesystem::copy_file(family, copy, std::filesystem::copy_options::overwrite_existing);
  const std::string pdf = folder + "/report.pdf";
  const std::string said = CommandOutput(std::string("ASAN_OPTIONS=detect_leaks=0 '") + FAMTOOL +
                                         "' render '" + copy + "' '" + pdf + "' --view 52 2>&1");
  if (said.find("wrote") == std::string::npos) return "famtool: " + said;
  return PdfText(pdf);
}
