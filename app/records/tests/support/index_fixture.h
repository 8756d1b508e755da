// What the tests of the name and birth-date indexes share: the individual records' open family
// file with the index module started, people made from plain name parts, and the indexes read
// back as lists.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/records/tests/support/ind_fixture.h"

// A name as parts; the stored text is "given middle surname suffix" (a suffix starting with a
// comma follows the surname without a blank).
struct NameParts {
  std::string given, middle, surname, suffix;
  bool empty() const {
    return given.empty() && middle.empty() && surname.empty() && suffix.empty();
  }
};

struct Person {
  NameParts name;
  NameParts alias;
  std::uint32_t birth = 2;  // low half of the birth date; 2 is the empty date
};

using StoredNameBytes = std::array<unsigned char, 106>;
StoredNameBytes MakeStoredName(const NameParts& parts);

// A birth-date low half.
std::uint32_t BirthOf(int year, int month, int day);

class IndexTest : public IndRecordTest {
 protected:
  void SetUp() override;

  // A new individual (through the record layer, which enters it in the indexes) given the
  // person's name, alias and birth date.
  std::uint32_t Add(const Person& person);
  // Sets name, alias and birth date through the record layer, which re-keys both indexes.
  void Change(std::uint32_t id, const Person& person);

  // The name index (or the birth-date index) as (id, kind) pairs, position by position.
  std::vector<std::pair<std::uint32_t, int>> NameList(int view = 0);
  std::vector<std::pair<std::uint32_t, int>> BirthList(int view = 0);
  // The codes the checks report; empty when the index is sound.
  std::vector<unsigned> NameCodes();
  std::vector<unsigned> BirthCodes();
  // The sort form of an entry's name.
  std::string SortText(std::uint32_t id, int kind);

  // Bytes of a node of an index stream, and of the index header in GENERAL.DB.
  unsigned char* Node(std::uint32_t kind, std::uint32_t node, int dirty = 0);
  std::uint32_t Header(std::uint32_t header, std::uint32_t field);
  void SetHeader(std::uint32_t header, std::uint32_t field, std::uint32_t value);

  // Marks an individual (IND_TEMP_1) in the mark bitmap.
  void Mark(std::uint32_t id);
};
