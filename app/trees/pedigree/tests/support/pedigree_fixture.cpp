/*
 * Builds small families through the record layer and reads back what a pedigree marking left
 * behind. Tests create people, couples and child links first, run a marking, then compare the
 * visit records, the IND_TEMP_1 flags or the raw hash bytes. The readers copy what they find, so
 * results stay usable after the hash is freed.
 */
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"

#include <cstdio>
#include <cstring>

#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/relatives_internal.h"

void PedigreeTest::SetUp() {
  IndRecordTest::SetUp();
  StartDataLayer();
  Pedigree_Start();
}

void PedigreeTest::TearDown() { IndRecordTest::TearDown(); }

std::uint32_t PedigreeTest::Person(int sex) { return Fam_NewIndividual(file_, sex); }

std::uint32_t PedigreeTest::Couple(std::uint32_t husband, std::uint32_t wife) {
  const std::uint32_t family = Fam_NewMarriage(file_);
  // A spouse of 0 is skipped, so Couple(0, 0) gives a family without parents.
  if (husband != 0) Fam_AttachSpouse(file_, husband, family, 1, 1);
  if (wife != 0) Fam_AttachSpouse(file_, wife, family, 0, 1);
  return family;
}

void PedigreeTest::Child(std::uint32_t family, std::uint32_t child, std::uint8_t relation) {
  Ind_AddToParents(file_, child, family, relation, 0, 0);
}

std::uint32_t PedigreeTest::NewChild(std::uint32_t family, int sex, std::uint8_t relation) {
  const std::uint32_t child = Person(sex);
  Child(family, child, relation);
  return child;
}

void PedigreeTest::Exclude(std::uint32_t child, std::uint32_t family, bool father_side) {
  const std::uint32_t position = Ind_FindParents(file_, family, child);
  // The child must already be linked to the family. A failed assertion leaves only this helper,
  // and the calling test runs on.
  ASSERT_NE(position, 0u);
  Ind_SetParentUseFlag(file_, child, father_side ? IND_IN_TREES_REPORTS_1 : IND_IN_TREES_REPORTS_2,
                       position, 1);
}

// Family numbers are placed after the individual ids. The sum uses the limit at the time of the
// call, so take it again if the limit changes.
std::uint32_t PedigreeTest::Node(std::uint32_t family) const { return Ind_Limit(file_) + family; }

std::vector<PedVisit> PedigreeTest::Visible(std::uint32_t id) const {
  std::vector<PedVisit> found;
  for (const PedVisit* v = PedWalk_FindVisit(file_, id, nullptr); v != nullptr;
       v = PedWalk_FindVisit(file_, id, v)) {
    found.push_back(*v);
  }
  return found;
}

std::vector<PedVisit> PedigreeTest::All(std::uint32_t id) const {
  std::vector<PedVisit> found;
  const PedVisitHash* h = PedWalk_Hash(file_);
  if (h == nullptr) return found;
  // Index 0 ends a chain. Different ids can share a bucket, hence the id check.
  for (std::uint32_t r = h->buckets[id & kVisitBucketMask]; r != 0; r = h->visits[r].next) {
    if (h->visits[r].id == id) found.push_back(h->visits[r]);
  }
  return found;
}

std::vector<std::uint32_t> PedigreeTest::Marked(std::uint32_t limit) const {
  std::vector<std::uint32_t> ids;
  // A test that raises the file's limit passes the real one to keep the scan short.
  if (limit == 0) limit = Ind_Limit(file_);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_GetFlag(file_, id, IND_TEMP_1)) ids.push_back(id);
  }
  return ids;
}

std::string HashBytes(FamilyFile* file) {
  const PedVisitHash* h = PedWalk_Hash(file);
  if (h == nullptr) return {};
  std::string bytes(reinterpret_cast<const char*>(&h->count), sizeof h->count);
  bytes.append(reinterpret_cast<const char*>(h->buckets), kVisitBuckets * sizeof(std::uint32_t));
  // Slot 0 holds no record: a count of 4 means three records, from visits[1] on.
  bytes.append(reinterpret_cast<const char*>(h->visits + 1), (h->count - 1) * sizeof(PedVisit));
  return bytes;
}

std::string Describe(const PedVisit& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%u: %u/%u class %d via %u flags %04x", v.id, v.up, v.down,
                Visit_Class(v), v.via, v.flags);
  return text;
}
