// The staging tables of the DOS-format import, shared by the reader and the build. Entry 0 of
// each table stays empty and stands for "none". Every link held here was checked against its
// table's count while reading, so an index taken from an entry is always inside its table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/exchange/dosimport/dos_import.h"

// A packed DOS date: bits 0-2 qualifier, 3-8 day, 9-15 month, 16-31 year.
using DosDate = std::uint32_t;
inline bool DosDate_IsEmpty(DosDate d) { return (d >> 3) == 0; }

// Kinds of a secondary entry.
enum DosSecKind : std::uint8_t {
  kDosUntyped = 0,
  kDosFamily = 1,
  kDosDetail = 2,
  kDosOrdinance = 4,
  kDosText = 5,
  kDosClaimed = 6,
  kDosExtra = 7,
};

struct DosIndEntry {
  std::uint32_t parents = 0;       // the family in which it is a child
  std::uint32_t next_sibling = 0;  // the next younger sibling
  std::uint32_t first_family = 0;  // the first family in which it is a spouse
  char name[49] = {};
  std::uint32_t reference = 0;
  std::uint32_t extra = 0;
  DosDate birth = 0;
  std::uint32_t birth_place = 0;
  int sex = 0;  // 2: the wife's side of its families
  DosDate death = 0;
  std::uint32_t death_place = 0;
  int relation = 0;  // to the parents, 3 bits
  bool has_elder = false;
  // The build's fields.
  std::uint32_t new_id = 0;
  bool skipped = false;
  bool imported = false;
};

struct DosFamilyBody {
  std::uint32_t husband = 0;
  std::uint32_t wife = 0;
  std::uint32_t first_child = 0;
  std::uint32_t husband_next = 0;
  std::uint32_t wife_next = 0;
  int relationship = 0;  // 3 bits
  std::uint32_t reference = 0;
  DosDate date = 0;
  std::uint32_t place = 0;
  std::uint32_t source = 0;
  DosDate date2 = 0;
  char text2[10] = {};
  // The build's fields.
  std::uint32_t new_id = 0;
  bool imported = false;
};

struct DosDetailBody {
  std::array<std::uint32_t, 8> texts{};
  std::array<int, 8> flags{};
  std::uint32_t height = 0;
  std::uint32_t weight = 0;
  char cause[21] = {};
};

struct DosOrdinanceBody {
  std::array<DosDate, 3> dates{};
  char texts[3][10] = {};
};

struct DosExtraBody {
  std::uint32_t detail = 0;
  std::uint32_t ordinance = 0;
  std::uint32_t birth_source = 0;
  std::uint32_t source1 = 0;
  std::uint32_t death_source = 0;
  std::uint32_t source2 = 0;
  std::uint32_t place1 = 0;
  std::uint32_t place2 = 0;
  DosDate date1 = 0;
  DosDate date2 = 0;
  std::uint32_t notes_position = 0;
};

// The bodies are kept apart rather than overlaid, so that records of another kind naming the
// same number can never be read back as this kind's fields.
struct DosSecEntry {
  std::uint8_t kind = kDosUntyped;
  DosFamilyBody family;
  DosDetailBody detail;
  DosOrdinanceBody ordinance;
  char text[43] = {};
  DosExtraBody extra;
};

// A label slot: up to 22 characters, and whether the build wrote a value it names.
struct DosLabelSlot {
  char text[23] = {};
  bool used = false;
};

struct DosImportStaging {
  std::vector<DosIndEntry> individuals;  // size count + 1 once allocated
  std::vector<DosSecEntry> secondary;
  bool allocated = false;
  std::uint32_t IndCount() const {
    return individuals.empty() ? 0 : std::uint32_t(individuals.size() - 1);
  }
  std::uint32_t SecCount() const {
    return secondary.empty() ? 0 : std::uint32_t(secondary.size() - 1);
  }
};

// The one staged file.
DosImportStaging& DosStaging();
std::array<DosLabelSlot, kDosLabelSlots + 1>& DosLabels();  // index 0 unused
// The staged settings (date format, double-date year, ordinance-formats flag, current records).
DosImportSettings& DosStagedSettings();

// The default text of label slot n (empty for slots 11-18).
const char* DosLabel_Default(int slot);
// OEM (the DOS code page) to the program's Windows text, in place; control characters are kept.
void Dos_OemToAnsi(char* text);
// A text of the staging tables by its secondary number (the empty text for 0).
const char* DosText(std::uint32_t number);
// Walks the chain of families of individual i (the first family, then the wife's or the
// husband's next-family links by its sex), calling visit(family number) for each. No walk takes
// more steps than its table has entries, so even a damaged chain cannot loop for ever; the link
// check refuses chains that come back on themselves.
template <typename Visit>
void DosWalkFamilies(std::uint32_t i, Visit&& visit);
// Walks a family's children: the first child, then each child's next younger sibling.
template <typename Visit>
void DosWalkChildren(std::uint32_t family, Visit&& visit);

template <typename Visit>
void DosWalkFamilies(std::uint32_t i, Visit&& visit) {
  DosImportStaging& s = DosStaging();
  const bool wife_side = s.individuals[i].sex == 2;
  std::uint32_t f = s.individuals[i].first_family;
  for (std::uint32_t steps = 0; f != 0 && steps <= s.SecCount(); ++steps) {
    visit(f);
    const DosFamilyBody& body = s.secondary[f].family;
    f = wife_side ? body.wife_next : body.husband_next;
  }
}

template <typename Visit>
void DosWalkChildren(std::uint32_t family, Visit&& visit) {
  DosImportStaging& s = DosStaging();
  std::uint32_t c = s.secondary[family].family.first_child;
  for (std::uint32_t steps = 0; c != 0 && steps <= s.IndCount(); ++steps) {
    visit(c);
    c = s.individuals[c].next_sibling;
  }
}
