// Building and reading generation lists.
#include "app/reports/narrative/generation_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/records/family_links.h"
#include "wrapper/error.h"
#include "wrapper/wait_box.h"

namespace {

// Entries are appended in one pass and then only read, apart from their numbers, which can be
// replaced later. A subclass constructor seeds the root's number and calls Build, which expands
// each generation's entries to produce the next; the Expand methods read family links and append
// through Append or AddNumbered. Append keeps the slots, the entry count and the first-entry table
// in step. The look-ups by record and by generation rest on that table and on the ranges Build
// records.
constexpr ErrorCode kErrListAlloc = 406;

// A child belongs under a marriage when that marriage is its preferred parent family, or when
// it has no parent family at all (listed among the marriage's children only).
bool desc_child_of(FamilyFile* file, std::uint32_t child, std::uint32_t mrg) {
  // A child listed under two marriages thus counts only under its preferred one: with marriage 7
  // preferred, the visit under marriage 5 skips it.
  const std::uint32_t preferred = Ind_GetPreferredParents(file, child);
  return preferred == mrg || preferred == 0;
}

// Visits the children of each of the person's marriages, in order, that belong under that
// marriage; true as soon as a visit answers true.
template <typename Visit>
bool desc_any_own_child(FamilyFile* file, std::uint32_t person, Visit visit) {
  const std::uint32_t marriages = Ind_GetMarriageCount(file, person);
  for (std::uint32_t m = 1; m <= marriages; ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, person, m);
    const std::uint32_t children = Mrg_GetChildCount(file, mrg);
    for (std::uint32_t c = 1; c <= children; ++c) {
      const std::uint32_t child = Mrg_GetChild(file, mrg, c);
      // The tests run left to right, so visit sees neither an empty child link nor a child that
      // belongs elsewhere.
      if (child != 0 && desc_child_of(file, child, mrg) && visit(child)) return true;
    }
  }
  return false;
}

}  // namespace

GenerationList::GenerationList(FamilyFile* records, std::uint16_t generationCount)
    : RecordList(records), generations(generationCount) {
  try {
    // Every generation starts as the empty range 0 to 0, so the ranges can be indexed whatever
    // Build reaches.
    ranges.assign(generationCount, GenerationRange{});
  } catch (const std::bad_alloc&) {
    ErrorLongJmp(kErrListAlloc);
  }
  PagedArray_Init(&entries, kGenerationSlotSize);
}

GenerationList::~GenerationList() { PagedArray_Free(&entries); }

// Does no range check: readers compare n with entryCount first, while Append deliberately asks for
// the slot just past the last entry.
std::uint8_t* GenerationList::Slot(std::uint32_t n) {
  return static_cast<std::uint8_t*>(PagedArray_Slot(&entries, n));
}

std::uint32_t GenerationList::RecordAt(std::uint32_t n) {
  // The answer 0 is ambiguous in an ancestor list, where a missing parent is also stored as record
  // 0; compare n with Count to tell them apart.
  if (n >= entryCount) return 0;
  std::uint32_t record;
  std::memcpy(&record, Slot(n), 4);
  return record;
}

std::uint32_t* GenerationList::FindFirst(std::uint32_t record) {
  if (firstEntries.empty()) return nullptr;
  const std::size_t mask = firstEntries.size() - 1;
  // Linear probing ends because the table is at most half full, so an empty slot is always met.
  // Storing record + 1 lets record 0 be a real key.
  for (std::size_t at = (record * 2654435761u) & mask;; at = (at + 1) & mask) {
    FirstEntry& e = firstEntries[at];
    if (e.key == 0) return nullptr;
    if (e.key == record + 1) return &e.entry;
  }
}

void GenerationList::NoteFirst(std::uint32_t record, std::uint32_t entry) {
  if (FindFirst(record) != nullptr) {
    // The first entry stays in the table; the flag only tells IndexInGeneration that a scan may be
    // needed.
    repeats = true;
    return;
  }
  try {
    // The first record makes 64 slots; the 33rd doubles them, since 2 * 33 exceeds 64. Re-entering
    // the old keys recurses but cannot grow again, and firstCount restarts at 0 because each
    // re-entry counts itself.
    if (2 * (std::size_t(firstCount) + 1) > firstEntries.size()) {
      std::vector<FirstEntry> old(std::max<std::size_t>(64, firstEntries.size() * 2));
      old.swap(firstEntries);
      firstCount = 0;
      for (const FirstEntry& e : old) {
        if (e.key != 0) NoteFirst(e.key - 1, e.entry);
      }
    }
  } catch (const std::bad_alloc&) {
    ErrorLongJmp(kErrListAlloc);
  }
  // The mask is taken after any growth, as a mask of the old size would miss half the table.
  const std::size_t mask = firstEntries.size() - 1;
  std::size_t at = (record * 2654435761u) & mask;
  while (firstEntries[at].key != 0) at = (at + 1) & mask;
  firstEntries[at] = {record + 1, entry};
  ++firstCount;
}

std::int32_t GenerationList::IndexOf(std::uint32_t record) {
  const std::uint32_t* first = FindFirst(record);
  return first == nullptr ? -1 : std::int32_t(*first);
}

std::int32_t GenerationList::IndexInGeneration(std::uint32_t record, std::uint32_t g) {
  if (g == 0 || g > generations) return -1;
  const GenerationRange range = ranges[g - 1];
  const std::int32_t first = IndexOf(record);
  if (first < 0) return -1;
  if (std::uint32_t(first) >= range.first && std::uint32_t(first) < range.end) return first;
  // The first entry is the lowest, so one at or past the end rules the generation out. One before
  // it may have a repeat inside: a record at 3 and 9 is found by scanning range 7 to 15.
  if (!repeats || std::uint32_t(first) >= range.end) return -1;
  for (std::uint32_t n = range.first; n < range.end; ++n) {
    if (RecordAt(n) == record) return std::int32_t(n);
  }
  return -1;
}

std::uint32_t GenerationList::NumberAt(std::uint32_t n) {
  if (n >= entryCount) return 0;
  std::uint32_t number;
  std::memcpy(&number, Slot(n) + 4, 4);
  return number;
}

void GenerationList::InfoAt(std::uint32_t n, void* out) {
  if (n >= entryCount) {
    // Past the end the caller gets zeros instead of stale bytes; out must hold all 60 bytes in
    // either case.
    std::memset(out, 0, kGenerationInfoSize);
    return;
  }
  std::memcpy(out, Slot(n) + 4, kGenerationInfoSize);
}

AhnenNumber GenerationList::AhnenAt(std::uint32_t n) {
  AhnenNumber number;
  InfoAt(n, number.bytes);
  return number;
}

void GenerationList::SetNumberAt(std::uint32_t n, std::uint32_t number) {
  // Only the first four information bytes change; the record id and the first-entry table are
  // untouched.
  if (n < entryCount) std::memcpy(Slot(n) + 4, &number, 4);
}

bool GenerationList::IsGenerationStart(std::uint32_t n, std::uint32_t* g) {
  std::uint32_t passed = 0;
  // Relies on ranges in ascending order. With starts 0, 1 and 4, entry 4 answers true with
  // generation 3, while entry 2 passes two starts and answers false with generation 2.
  for (std::uint32_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].first == n) {
      *g = i + 1;
      return true;
    }
    if (ranges[i].first > n) break;
    ++passed;
  }
  *g = passed;
  return false;
}

GenerationRange GenerationList::RangeOf(std::uint32_t g) const {
  return g == 0 || g > ranges.size() ? GenerationRange{} : ranges[g - 1];
}

void GenerationList::Append(std::uint32_t record, const std::uint8_t* info) {
  std::uint8_t* slot = Slot(entryCount);
  std::memcpy(slot, &record, 4);
  std::memcpy(slot + 4, info, kGenerationInfoSize);
  // The entry's index is the count before the increment, so the table must be told first.
  NoteFirst(record, entryCount);
  ++entryCount;
}

void GenerationList::AddNumbered(std::uint32_t record) {
  if (IndexOf(record) != -1) return;
  std::uint8_t info[kGenerationInfoSize] = {};
  // The counter already holds the root's 1, so the first person added gets 2.
  ++lastNumber;
  std::memcpy(info, &lastNumber, 4);
  Append(record, info);
}

void GenerationList::Build(std::uint32_t root, const std::uint8_t* rootInfo) {
  Append(root, rootInfo);
  // With no generations asked for, the root is still listed but belongs to no range.
  if (generations == 0) return;
  WaitBox_Begin();
  // The frame catches an error raised while expanding, so the wait box is closed before the error
  // is passed on.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    WaitBox_SetLabel(kStrGenerationListBuilding);
    std::uint32_t first = 0;
    for (std::uint32_t g = 0; g + 1 < generations; ++g) {
      WaitBox(g, generations - 1u, 1);
      // The end is fixed before expanding, because Expand moves entryCount. A root with three
      // accepted children gives ranges 0 to 1 and 1 to 4, and the next generation starts at 4.
      const std::uint32_t end = entryCount;
      for (std::uint32_t j = first; j < end && !numbersRanOut; ++j) Expand(j);
      ranges[g] = {first, end};
      first = end;
    }
    // The last generation is recorded but not expanded.
    ranges[generations - 1u] = {first, entryCount};
  });
  WaitBox_End();
  if (code != 0) ErrorLongJmp(code);
}

DescGenerationList::DescGenerationList(FamilyFile* records, std::uint32_t root,
                                       std::uint16_t generationCount)
    : GenerationList(records, generationCount) {
  std::uint8_t info[kGenerationInfoSize] = {};
  // Must be set before Build, as AddNumbered continues from it.
  lastNumber = 1;
  std::memcpy(info, &lastNumber, 4);
  Build(root, info);
}

void DescGenerationList::Expand(std::uint32_t n) {
  desc_any_own_child(file, RecordAt(n), [&](std::uint32_t child) {
    // A child listed already keeps its place: the look-up is cheaper than asking whether the
    // child has children.
    if (IndexOf(child) == -1 && Accepts(child)) AddNumbered(child);
    // Answering false keeps the walk going through all the children.
    return false;
  });
}

bool DescGenerationList::Accepts(std::uint32_t individual) {
  // Stops at the first child that belongs under one of the person's marriages; children preferred
  // elsewhere do not qualify anyone.
  return desc_any_own_child(file, individual, [](std::uint32_t) { return true; });
}

AncGenerationList::AncGenerationList(FamilyFile* records, std::uint32_t root,
                                     std::uint16_t generationCount)
    : GenerationList(records, generationCount) {
  AhnenNumber one;
  Ahnen_FromInt(&one, 1);
  lastNumber = 1;
  Build(root, one.bytes);
}

void AncGenerationList::Expand(std::uint32_t n) {
  const std::uint32_t child = RecordAt(n);
  // A missing parent has no ancestors to follow.
  if (child == 0) return;
  const std::uint32_t family = Ind_GetPreferredParents(file, child);
  if (family == 0) return;
  const std::uint32_t father = Mrg_GetHusband(file, family);
  const std::uint32_t mother = Mrg_GetWife(file, family);
  if (father == 0 && mother == 0) return;
  const std::int32_t fi = IndexOf(father);
  const std::int32_t mi = IndexOf(mother);
  // Each pair entered therefore brings in a record not listed before, which is what ends a loop in
  // the parent links.
  if (fi != -1 && mi != -1) return;
  const AhnenNumber own = AhnenAt(n);
  AhnenNumber fatherNumber, motherNumber;
  // Both numbers are derived before either is replaced below. Entry 9 gives 18 and 19; if the
  // father was first listed as 12, he is entered again as 12 and the mother still gets 19.
  if (!Ahnen_Double(&own, &fatherNumber) || !Ahnen_Increment(&fatherNumber, &motherNumber)) {
    // The parents' numbers would pass the 59 digits: the list ends with the last that fit.
    numbersRanOut = true;
    return;
  }
  // A parent listed already is entered again under the number it first received.
  if (fi != -1) fatherNumber = AhnenAt(std::uint32_t(fi));
  if (mi != -1) motherNumber = AhnenAt(std::uint32_t(mi));
  // The pair is entered whole, father first, even when one of them is record 0.
  Append(father, fatherNumber.bytes);
  Append(mother, motherNumber.bytes);
}
