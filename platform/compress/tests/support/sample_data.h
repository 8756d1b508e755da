// Reproducible data of the kinds the program compresses, for the codec's tests and benchmark:
// GEDCOM-like text and 4096-byte store pages. Header-only so that the benchmark can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sample_data {

class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t below(uint32_t n) { return next() % n; }
  template <std::size_t N>
  const char* pick(const char* const (&list)[N]) {
    return list[below(N)];
  }

 private:
  uint32_t state_;
};

inline std::vector<uint8_t> random_bytes(std::size_t n, uint32_t seed) {
  Rng rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng.next() >> 24);
  return out;
}

// Individuals and families as a GEDCOM export writes them, up to n bytes.
inline std::vector<uint8_t> gedcom_like_text(std::size_t n, uint32_t seed) {
  static const char* const kGiven[] = {"John",   "Mary",   "William",   "Elizabeth", "James",
                                       "Sarah",  "Thomas", "Ann",       "George",    "Margaret",
                                       "Henry",  "Jane",   "Charles",   "Catherine", "Robert",
                                       "Emma",   "Edward", "Alice",     "Joseph",    "Hannah",
                                       "Samuel", "Martha", "Frederick", "Louisa",    "Albert"};
  static const char* const kSurname[] = {"Smith",  "Johnson", "Brown", "Taylor",   "Miller",
                                         "Wilson", "Moore",   "Clark", "Lewis",    "Walker",
                                         "Hall",   "Allen",   "Young", "King",     "Wright",
                                         "Scott",  "Green",   "Baker", "Campbell", "Mitchell"};
  static const char* const kPlace[] = {"Springfield, Sangamon, Illinois, USA",
                                       "Boston, Suffolk, Massachusetts, USA",
                                       "York, Yorkshire, England",
                                       "Cork, County Cork, Ireland",
                                       "Aberdeen, Aberdeenshire, Scotland",
                                       "Lancaster, Lancaster, Pennsylvania, USA",
                                       "Bristol, Gloucestershire, England",
                                       "Hamburg, Hamburg, Germany",
                                       "Quebec City, Quebec, Canada",
                                       "Richmond, Henrico, Virginia, USA"};
  static const char* const kMonth[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  static const char* const kQualifier[] = {"", "", "", "", "ABT ", "BEF ", "AFT ", "EST "};
  static const char* const kOccupation[] = {"Farmer",   "Blacksmith", "Carpenter", "Teacher",
                                            "Merchant", "Weaver",     "Miner",     "Clerk"};
  Rng rng(seed);
  std::string out =
      "0 HEAD\n1 SOUR GVX\n2 VERS 1.0\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n"
      "1 CHAR ANSI\n";
  char line[160];
  auto date = [&](int year) {
    // One draw a statement, so that every compiler makes the same sample: last argument first,
    // as the samples made so far were drawn.
    const char* month = kMonth[rng.below(12)];
    const unsigned day = 1 + rng.below(28);
    const char* qualifier = rng.pick(kQualifier);
    std::snprintf(line, sizeof line, "2 DATE %s%u %s %d\n", qualifier, day, month, year);
    out += line;
  };
  auto place = [&] {
    std::snprintf(line, sizeof line, "2 PLAC %s\n", rng.pick(kPlace));
    out += line;
  };
  unsigned person = 1, family = 1;
  while (out.size() < n) {
    const char* surname = rng.pick(kSurname);
    const int year = 1700 + static_cast<int>(rng.below(220));
    for (int k = 0; k < 2; ++k, ++person) {
      const char* given = rng.pick(kGiven);
      std::snprintf(line, sizeof line,
                    "0 @I%u@ INDI\n1 NAME %s /%s/\n2 GIVN %s\n2 SURN %s\n1 SEX %c\n", person, given,
                    surname, given, surname, k == 0 ? 'M' : 'F');
      out += line;
      out += "1 BIRT\n";
      date(year + k);
      place();
      if (rng.below(3) != 0) {
        out += "1 DEAT\n";
        date(year + 40 + static_cast<int>(rng.below(50)));
        place();
      }
      if (rng.below(2) == 0) {
        std::snprintf(line, sizeof line, "1 OCCU %s\n", rng.pick(kOccupation));
        out += line;
      }
      std::snprintf(line, sizeof line, "1 FAMS @F%u@\n", family);
      out += line;
    }
    std::snprintf(line, sizeof line, "0 @F%u@ FAM\n1 HUSB @I%u@\n1 WIFE @I%u@\n1 MARR\n", family,
                  person - 2, person - 1);
    out += line;
    date(year + 20 + static_cast<int>(rng.below(10)));
    place();
    for (unsigned c = rng.below(5); c > 0; --c) {
      std::snprintf(line, sizeof line, "1 CHIL @I%u@\n", person + c + rng.below(40));
      out += line;
    }
    ++family;
  }
  out.resize(n);
  return {out.begin(), out.end()};
}

// Store pages: 64-byte blocks each holding a type byte, a flag byte, a u16 length, a u32 id,
// u32 links to nearby ids and a short name or a run of small counters, then zero padding.
inline std::vector<uint8_t> binary_pages(std::size_t pages, uint32_t seed) {
  static const char* const kNames[] = {"Smith",  "Johnson", "Brown", "Taylor", "Miller",
                                       "Wilson", "Moore",   "Clark", "Lewis",  "Walker"};
  Rng rng(seed);
  std::vector<uint8_t> out(pages * 4096, 0);
  uint32_t id = 1000;
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  for (std::size_t block = 0; block < pages * 64; ++block) {
    const std::size_t at = block * 64;
    if (rng.below(8) == 0) continue;  // a free block stays zero
    const uint8_t type = static_cast<uint8_t>(100 + rng.below(16));
    out[at] = type;
    out[at + 1] = static_cast<uint8_t>(rng.below(4));
    id += 1 + rng.below(3);
    put32(at + 4, id);
    put32(at + 8, id - rng.below(200));
    put32(at + 12, rng.below(4) == 0 ? 0 : id + rng.below(200));
    std::size_t used = 16;
    if (type < 108) {
      const char* name = rng.pick(kNames);
      for (const char* c = name; *c != 0 && used < 60; ++c)
        out[at + used++] = static_cast<uint8_t>(*c);
    } else {
      for (int i = 0; i < 10; ++i) out[at + used++] = static_cast<uint8_t>(rng.below(6));
    }
    out[at + 2] = static_cast<uint8_t>(used);
  }
  return out;
}

}  // namespace sample_data
