// Generation lists: who gets a paragraph in a narrative genealogy report, in which order, in
// which generation and under which number. A list is built completely by its constructor, from
// one individual (the root), and the report then walks it entry by entry.
//
// - DescGenerationList (the Register and NGS reports): the root, then generation by generation
//   those children who have children of their own; every entry carries a person number, and an
//   individual reached a second time (descendants of the root who married each other) keeps its
//   first place and number.
// - AncGenerationList (the Ahnentafel report): the root with number 1, then generation by
//   generation both parents of every entry, the father under 2n and the mother under 2n + 1. A
//   parent already listed (pedigree collapse) is entered again under the number it first
//   received; a missing parent is entered as record 0; nothing is entered when both parents are
//   listed already. The numbers are AhnenNumbers of up to 59 digits: where a number would need
//   more, the list stops after the last number that fits and says so (NumbersRanOut).
//
// Entries are 64-byte slots in pages of 4096 bytes (the record id, then a 60-byte information
// block), so a list's memory follows its entries. An index of each record's first entry keeps
// IndexOf from scanning the list at every append.
//
// Loops in the parent links (a person who is their own ancestor) and children listed twice keep
// a list finite: every append enters a record not listed before, or (in an ancestor list) pairs
// one with a parent not listed before.
#pragma once

#include <cstdint>
#include <vector>

#include "app/store/paged_array.h"
#include "app/trees/pedigree/ahnen_number.h"

struct FamilyFile;

// The progress label of a list's build.
constexpr int kStrGenerationListBuilding = 6188;
constexpr std::uint32_t kGenerationSlotSize = 64;
constexpr std::uint32_t kGenerationInfoSize = 60;

class RecordList {
 public:
  explicit RecordList(FamilyFile* records) : file(records) {}
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  virtual ~RecordList() = default;
  virtual std::uint32_t RecordAt(std::uint32_t n) = 0;
  virtual std::uint32_t Count() = 0;
  // The first entry holding the record, -1 when none does.
  virtual std::int32_t IndexOf(std::uint32_t record) = 0;

  FamilyFile* file;
};

// The entries of one generation: first index, end index (exclusive).
struct GenerationRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

class GenerationList : public RecordList {
 public:
  GenerationList(FamilyFile* records, std::uint16_t generationCount);
  ~GenerationList() override;

  std::uint32_t RecordAt(std::uint32_t n) override;
  std::uint32_t Count() override { return entryCount; }
  std::int32_t IndexOf(std::uint32_t record) override;
  // Appends the next-generation relatives of entry n.
  virtual void Expand(std::uint32_t n) = 0;
  // Whether a candidate may be appended.
  virtual bool Accepts(std::uint32_t record) = 0;

  // The first entry of generation g (from 1) holding the record; -1 when g is past the
  // generations asked for or the generation does not hold it.
  std::int32_t IndexInGeneration(std::uint32_t record, std::uint32_t g);
  // The first u32 of entry n's information block: the person number of a descendant list.
  std::uint32_t NumberAt(std::uint32_t n);
  void InfoAt(std::uint32_t n, void* out);
  // The entry's Ahnentafel number (in an ancestor list).
  AhnenNumber AhnenAt(std::uint32_t n);
  void SetNumberAt(std::uint32_t n, std::uint32_t number);
  // True when entry n begins a generation, with *g that generation (from 1; the earliest of
  // ranges that begin together). Otherwise false, with *g the generation holding n.
  bool IsGenerationStart(std::uint32_t n, std::uint32_t* g);
  std::uint16_t Generations() const { return generations; }
  GenerationRange RangeOf(std::uint32_t g) const;
  // The numbers reached the 59 digits of an AhnenNumber and the list ends before its last
  // generations.
  bool NumbersRanOut() const { return numbersRanOut; }

 protected:
  // Appends the root and expands generation after generation; what the subclasses' constructors
  // run, once their Expand exists.
  void Build(std::uint32_t root, const std::uint8_t* rootInfo);
  void Append(std::uint32_t record, const std::uint8_t* info);
  // Appends the record with the next person number unless it is listed already.
  void AddNumbered(std::uint32_t record);
  std::uint8_t* Slot(std::uint32_t n);

  PagedArray entries;
  std::uint32_t entryCount = 0;
  std::vector<GenerationRange> ranges;
  std::uint16_t generations = 0;
  std::uint32_t lastNumber = 0;
  bool numbersRanOut = false;
  bool repeats = false;  // some record has more than one entry

 private:
  // Each record's first entry: open addressing over a power-of-two table of (record + 1, entry),
  // kept at most half full, so a look-up is one or two probes in one array.
  struct FirstEntry {
    std::uint32_t key = 0;  // record + 1; 0 an empty slot
    std::uint32_t entry = 0;
  };
  std::uint32_t* FindFirst(std::uint32_t record);
  void NoteFirst(std::uint32_t record, std::uint32_t entry);
  std::vector<FirstEntry> firstEntries;
  std::uint32_t firstCount = 0;
};

class DescGenerationList : public GenerationList {
 public:
  DescGenerationList(FamilyFile* records, std::uint32_t root, std::uint16_t generationCount);
  void Expand(std::uint32_t n) override;
  bool Accepts(std::uint32_t individual) override;
};

class AncGenerationList : public GenerationList {
 public:
  AncGenerationList(FamilyFile* records, std::uint32_t root, std::uint16_t generationCount);
  void Expand(std::uint32_t n) override;
  bool Accepts(std::uint32_t) override { return true; }
};
