// Name-index CDs for the search's tests and benchmark, made as the production tools make them:
// the index stage's text files (one contents text and tree list per submitted tree, the
// individual index text of every person in them) written here, then adbmake run on a manifest.
// Each submitted tree is one volume of the CD.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/archivedb/year_codes.h"

// One person of a submitted tree as the index stage lists him.
struct SearchCdPerson {
  std::string surname;
  std::string given;
  int volume;            // the tree (volume) on the disc, from 1
  std::uint64_t record;  // the record id as the index text gives it
  int birth_year;        // 0: no birth date
  int region = 0;        // the person's region code (app/maps/region_codes.h), 0 none
};

// The CD's head: a set of `discs` discs of which this is `disc`.
struct SearchCdDisc {
  std::uint32_t cd_number = 4321;
  int disc = 1;
  int discs = 1;
  std::string letters = "A";
  int volumes = 2;
  int first_volume_number = 3000;  // item 38 of volume v is this + v
};

// Item 141 of every volume: listed, record ids (bit 5), any relatives' roles fit (bit 6).
inline const char* kSearchCdVolumeFlags = "16";

// The volume entry of volume v as the full-text field holds it.
inline std::string SearchCd_VolumeEntry(const SearchCdDisc& d, int v) {
  std::string line = "ENTRY\t1\tVolume " + std::to_string(v) + "\t\t" + std::to_string(v - 1) +
                     "\t-1\t" + std::to_string(v) + "\t" + std::to_string(v);
  const std::string items[] = {"38=" + std::to_string(d.first_volume_number + v),
                               std::string("141=") + kSearchCdVolumeFlags,
                               "142=Submitted tree " + std::to_string(v),
                               "143=Family trees",
                               "144=Submitted",
                               "145=0.5",
                               "146=1.25",
                               "147=1:5/17/1998",
                               "148=Notes",
                               "149=D",
                               "150=1800",
                               "151=1950",
                               "152=1:2:3",
                               "153=1",
                               "154=7:8:9",
                               "155=2",
                               "156=42",
                               "157=256:256:256:256",
                               "158=Tree of the " + std::to_string(v) + ". submitter|<1>|<2>"};
  for (const std::string& i : items) line += "\t" + i;
  return line + "\n";
}

// The index text's line of a person: the 16 columns of the index stage (names, volume, tree,
// record, birth date, years, birth and death year codes in hex, the region's name (left empty
// here: nothing reads it) and code in hex, flags).
inline std::string SearchCd_IndexLine(const SearchCdPerson& p) {
  char line[1024];
  const int code = p.birth_year != 0 ? Period_FromYears(p.birth_year, p.birth_year) : 0;
  const std::string born = p.birth_year != 0 ? "1 Jan " + std::to_string(p.birth_year) : "";
  std::snprintf(line, sizeof line, "%s\t%s\t%d\t0001\t%llu\t%s\t\t%02X\t\t\t00\t\t%02X\t1\t0\t0\r\n",
                p.surname.c_str(), p.given.c_str(), p.volume,
                static_cast<unsigned long long>(p.record), born.c_str(), code, p.region);
  return line;
}

// Writes the inputs under folder/inputs and the CD into folder/cd; adbmake's message on failure.
inline bool SearchCd_Make(const std::string& folder, const SearchCdDisc& d,
                          const std::vector<SearchCdPerson>& people, std::string* message) {
  const std::string in = folder + "/inputs";
  std::string cmd = "mkdir -p '" + in + "'";
  if (std::system(cmd.c_str()) != 0) return false;
  std::string treefiles;
  std::string manifest =
      "INFO\t8\tu16\t" + std::to_string(d.cd_number) +
      "\n"
      "INFO\t111\tu16\t19\n"
      "INFO\t112\ttext\tSubmitted trees\n"
      "INFO\t157\tu32\t10500\n"
      "INFO\t180\tu16\t" +
      std::to_string(d.discs) + "\nINFO\t181\tu16\t" + std::to_string(d.disc) +
      "\nINFO\t183\ttext\t" + d.letters +
      "\n"
      "FIELD\t4\t0\t3\t0\t64\t0\n"
      "FIELD\t6\t0\t-1\t0\t16\t0\n"
      "FIELD\t1\t0\t-1\t0\t16\t0\n"
      "FIELD\t3\t4\t-1\t0\t16\t0\n";
  for (int v = 1; v <= d.volumes; ++v)
    manifest += "RECORD\t-1\t1=Volume " + std::to_string(v) + "\n";
  for (int v = 1; v <= d.volumes; ++v) {
    manifest += "ENTRY\t2\tVolume " + std::to_string(v) + "\t\t" + std::to_string(v - 1) +
                "\t-1\t" + std::to_string(v) + "\t" + std::to_string(v) + "\n";
  }
  for (int v = 1; v <= d.volumes; ++v) manifest += SearchCd_VolumeEntry(d, v);
  for (int v = 1; v <= d.volumes; ++v) {
    const std::string contents = "contents" + std::to_string(v) + ".txt";
    WriteTextFile(in + "/" + contents, "1\tTree " + std::to_string(v) + "\t7\t1/2/1999\r\n");
    const std::string tree = "T" + std::to_string(v) + ".PKD";
    WriteTextFile(in + "/" + tree, "XYYX" + std::string(64, static_cast<char>(v)));
    treefiles += std::to_string(v) + "\t1\t" + tree + "\r\n";
    manifest += "CONTENTS\t3\t" + std::to_string(v - 1) + "\t" + std::to_string(v) + "\t" +
                contents + "\n";
  }
  WriteTextFile(in + "/treefiles.txt", treefiles);
  std::string index;
  for (const SearchCdPerson& p : people) {
    if (p.record <= 0xFFFFFFFFull && p.volume <= d.volumes) {
      index += SearchCd_IndexLine(p);
      continue;
    }
    // What the index stage's text cannot carry (a record id past 32 bits or a volume the disc
    // does not have, as a damaged or foreign disc may hold) goes in as an entry of its own with the same items.
    char code[8];
    std::snprintf(code, sizeof code, "%02X",
                  p.birth_year != 0 ? Period_FromYears(p.birth_year, p.birth_year) : 0);
    manifest += "ENTRY\t0\t" + p.surname + "\t" + p.given + "\t-1\t-1\t0\t0\t3=" +
                std::to_string(p.volume) + "\t4=0001\t5=" + std::to_string(p.record) +
                "\t6=1 Jan " + std::to_string(p.birth_year) + "\t8=" + code + "\n";
  }
  WriteTextFile(in + "/index.txt", index);
  WriteTextFile(in + "/DATA.TRT", std::string(70000 + d.disc, 'x'));
  manifest +=
      "TREEFILES\ttreefiles.txt\n"
      "INDEXTEXT\t0\tindex.txt\n"
      "FILE\tDATA.TRT\tDATA.TRT\n";
  WriteTextFile(in + "/cd.manifest", manifest);
  return RunAdbmake(in + "/cd.manifest", folder + "/cd", message) == 0;
}
