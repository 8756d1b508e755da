// The narrative report's RTF for the rich-text benchmarks.
#include "bench/narrative_rtf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/family_gen.h"
#include "bench/work_files.h"

// The narrative report of the generated file's people, to about `target` bytes.
std::string NarrativeRtf(std::size_t target) {
  FamilyGen_Init();
  const std::string dir = Bench_Folder("gvx_bench_rtf");
  const std::vector<GeneratedPerson> people = MakeFamilyFile(dir + "/people.gvx", 100000, 1);
  const auto& surnames = FamilyGen_Surnames();
  // The constant seed makes every call draw the same given names, so runs with one target measure
  // the same text.
  FamilyRng rng(7);
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
      "{\\colortbl;\\red0\\green0\\blue128;}"
      "{\\stylesheet{\\s0\\sa120 Normal;}{\\s1\\b\\fs28\\sb240\\sa120 Heading;}}"
      "\\margl1800\\margr1800\\margt1440\\margb1440\\paperw12240\\paperh15840\n";
  // The size is tested before each person, so the last paragraph may run past the target; the
  // extra 4096 bytes leave room for it without moving the whole string.
  rtf.reserve(target + 4096);
  std::size_t generation = 0, page = 1, since_page = 0;
  // When the people run out before the target is reached, the list starts over: the ids repeat,
  // while the generation and page numbers go on counting.
  while (rtf.size() < target) {
    for (const GeneratedPerson& p : people) {
      if (rtf.size() >= target) break;
      // Ids 1, 501, 1001 and so on open a new generation.
      if (p.id % 500 == 1) {
        rtf += "\\pard\\plain\\s1 Generation " + std::to_string(++generation) + "\\par\n";
      }
      const char* given =
          FamilyGen_GivenNames(p.sex)[rng.Below(std::uint32_t(FamilyGen_GivenNames(p.sex).size()))];
      std::string surname;
      // The name lists are Windows-1252: accented letters go as hex escapes.
      for (const char* c = surnames[p.surname % surnames.size()]; *c; ++c) {
        // Where char is signed, an accented byte is negative and would pass the test below as
        // ASCII; as unsigned, 0xE9 fails it and becomes \'e9.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x80) {
          surname += *c;
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\'%02x", u);
          surname += hex;
        }
      }
      // An RTF control word's number is a signed 16-bit value, so the id goes out in two halves:
      // 40000 gives 1 and 7232.
      rtf += "\\pard\\plain\\s0\\li360\\fi-360 " + std::to_string(p.id) + ".\\tab {\\b " + given +
             " " + surname + "}\\gvxindhi" + std::to_string(p.id / 32768) + "\\gvxindlo" +
             std::to_string(p.id % 32768) + " was born";
      if (p.birth_year) rtf += " in " + std::to_string(p.birth_year);
      rtf += p.sex == 1 ? ". He" : ". She";
      rtf += " appears in the records of the parish as {\\i " + std::string(given) +
             "} and, in one letter, as \\u8222?" + given + "\\u8220?.";
      if (p.death_year)
        rtf += " " + std::string(p.sex == 1 ? "He" : "She") + " died in " +
               std::to_string(p.death_year) + ", \\cf1 aged about " +
               std::to_string(p.death_year - p.birth_year) + "\\cf0 .";
      rtf += "\\par\n";
      // About 5 KB of RTF to a page.
      since_page += 1;
      if (since_page == 20) {
        rtf += "\\gvxpdf" + std::to_string(++page) + "\\page\n";
        since_page = 0;
      }
    }
  }
  rtf += "}";
  return rtf;
}
