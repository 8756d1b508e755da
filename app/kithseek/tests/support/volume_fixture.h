// Volume tables for tests and benchmarks, made the way the program makes them: volume entry
// lists (the u16 position and the 20 texts of items 38, 141-159) parsed into a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/ks_volume_cd.h"

// A table constructed and cleared with the test.
struct TestTable {
  KsVolumeTable t;
  TestTable() { KsVol_Construct(&t); }
  ~TestTable() {
    KsVol_Clear(&t);
    KsVol_Destruct(&t);
  }
  TestTable(const TestTable&) = delete;
  TestTable& operator=(const TestTable&) = delete;
};

// The items of one volume entry, with the values a CD's entry has unless a test says otherwise.
struct TestVolume {
  std::uint16_t number = 1;
  std::string flags = "1";  // listed
  std::string kind = "D";
  std::string titles = "Title|<1>|<2>";
  std::string codes;  // item 159
  std::string years = "1850:1851:1852";
  std::string first_year = "1850";
  std::string last_year = "1852";
};

inline std::vector<std::uint8_t> TestEntryList(std::uint16_t position, const TestVolume& v) {
  const std::string texts[kKsEntryTexts] = {std::to_string(v.number),
                                            v.flags,
                                            "Text 142 of " + std::to_string(v.number),
                                            "Text 143",
                                            "Text 144",
                                            "0.5",
                                            "1.25",
                                            "1:5/17/1998",
                                            "Text 148",
                                            v.kind,
                                            v.first_year,
                                            v.last_year,
                                            v.years,
                                            "1",
                                            "7:8:9",
                                            "2",
                                            "42",
                                            "256:256:256:256",
                                            v.titles,
                                            v.codes};
  std::vector<std::uint8_t> list = {static_cast<std::uint8_t>(position),
                                    static_cast<std::uint8_t>(position >> 8)};
  for (const std::string& t : texts) {
    list.insert(list.end(), t.begin(), t.end());
    list.push_back(0);
  }
  return list;
}

// A full table of the volumes, numbered by position, with the head of a one-disc CD.
inline void TestVolumeTable(KsVolumeTable* table, const std::vector<TestVolume>& volumes,
                            std::uint32_t edition = 0x1000000) {
  KsVol_Clear(table);
  KsVol_PutEdition(table, edition);
  KsVol_PutSetNumber(table, 9123);
  KsVol_PutDiscs(table, 1, "A");
  KsVol_PutIndexName(table, "Test collection");
  KsVol_Allocate(table, static_cast<std::uint32_t>(volumes.size()));
  for (std::uint32_t p = 1; p <= volumes.size(); ++p) {
    const std::vector<std::uint8_t> list =
        TestEntryList(static_cast<std::uint16_t>(p), volumes[p - 1]);
    KsVol_ParseEntry(table, p, list.data(), static_cast<std::uint32_t>(list.size()), edition);
  }
  table->form = kKsFormFull;
}

// n listed volumes numbered from first, each with titles of its own.
inline std::vector<TestVolume> TestVolumes(std::uint32_t n, std::uint16_t first = 1) {
  std::vector<TestVolume> out;
  for (std::uint32_t k = 0; k < n; ++k) {
    TestVolume v;
    v.number = static_cast<std::uint16_t>(first + k);
    v.titles = "Volume " + std::to_string(v.number) + "|<1> {" + std::to_string(k) + "}|<2>";
    out.push_back(v);
  }
  return out;
}

// A name-index CD of `volumes` volumes made by adbmake into folder/cd: disc 2 of a set of three,
// CD 9237, 40 names. Volume v is number 2000 + v; the first twenty carry record identifiers
// (flag bit 5). The edition is written as the manifest's u32 item; codes, when given, are every
// volume's item 159.
inline bool TestVolumeCd(const ScratchFolder& folder, int volumes, std::string* message,
                         std::uint32_t edition = 6, const std::string& codes = "") {
  std::string manifest =
      "INFO\t8\tu16\t9237\n"
      "INFO\t111\tu32\t" +
      std::to_string(edition) +
      "\n"
      "INFO\t112\ttext\tThree hundred registers\n"
      "INFO\t180\tu16\t3\n"
      "INFO\t181\tu16\t2\n"
      "INFO\t183\ttext\tAHP\n"
      "FIELD\t4\t0\t-1\t0\t64\t0\n"
      "FIELD\t6\t0\t-1\t0\t16\t0\n";
  for (int n = 0; n < 40; ++n) {
    manifest += "ENTRY\t0\tName" + std::to_string(100 + n) + "\tAnna\t-1\t-1\t" +
                std::to_string(n) + "\t0\n";
  }
  for (int v = 1; v <= volumes; ++v) {
    char key[32];
    std::snprintf(key, sizeof key, "Volume %04d", v);
    manifest += std::string("ENTRY\t1\t") + key + "\t\t-1\t-1\t" + std::to_string(v) + "\t0" +
                "\t38=" + std::to_string(2000 + v) + "\t141=" + (v <= 20 ? "12" : "1") +
                "\t142=Source " + std::to_string(v) +
                "\t143=\t144=\t145=0.25\t146=2\t147=1:1/2/1900\t148=\t149=R\t150=1880"
                "\t151=1881\t152=10:20\t153=0\t154=1\t155=0\t156=7\t157=1:2:3:4"
                "\t158=Register " +
                std::to_string(v) + "|<t1>|<t2>" + (codes.empty() ? "" : "\t159=" + codes) + "\n";
  }
  WriteTextFile(folder / "cd.manifest", manifest);
  return RunAdbmake(folder / "cd.manifest", folder / "cd", message) == 0;
}
