/*
 * Keeps the birth-date order by handing the shared index tree one constant descriptor, which holds
 * the page kind, the header offset, the cursor and two comparison functions. Most functions add
 * that descriptor to their arguments and let the tree do the work. Insert and remove first ask
 * whether index upkeep is paused. The two entry comparers at the end apply the same ordering to
 * raw stored entries, so sorting done outside the tree can agree with it.
 */
#include "app/records/birth_index.h"

#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"

namespace {

// Orders two complete keys; the result is below, equal to or above 0. The tree, CompareWithEntry
// and BirthIndex_CompareEntries all end up here, so a change of order has to be made in this
// function and in the date shortcut of CompareWithEntry alike.
int CompareKeys(FamilyFile* file, IndexKey* a, IndexKey* b) {
  // Names are rendered only for a tie on the date.
  if (const int order = Index_CompareBirth(IndexKey_Birth(*a), IndexKey_Birth(*b))) return order;
  return Index_CompareByBirth(file, IndexKey_SortKey(a), IndexKey_SortKey(b));
}

// The stored entry's record is read for its date first, and for its name only on a tie.
int CompareWithEntry(FamilyFile* file, IndexKey* key, std::uint32_t id, int kind) {
  // The same id and kind name the same entry, so the answer is 0 before a record is read.
  if (IndexKey_Id(*key) == id && IndexKey_Kind(*key) == kind) return 0;
  if (const int order = Index_CompareBirth(IndexKey_Birth(*key), Index_BirthOf(file, id))) {
    return order;
  }
  // Reached on equal dates: the complete key of the stored entry is built so that the names can
  // decide.
  IndexKey other;
  IndexKey_Build(file, id, kind, &other);
  return CompareKeys(file, key, &other);
}

std::uint8_t* Cursor(FamilyFile* file) { return Runtime(file)->birth_cursor; }

const IndexTree kBirthTree = {kPageBirthIndex, kGdBirthIndexHeader.offset, Cursor, CompareKeys,
                              CompareWithEntry};

}  // namespace

void BirthIndex_Init(FamilyFile* file) { IndexTree_Init(file, kBirthTree); }
std::uint32_t BirthIndex_StoreSize(FamilyFile* file) {
  return IndexTree_StoreSize(file, kBirthTree);
}
void BirthIndex_Insert(FamilyFile* file, std::uint32_t id, int kind) {
  // While upkeep is paused the tree stays as it is, so an entry added then is missing until
  // something else puts it in.
  if (Index_UpkeepPaused(file)) return;
  IndexTree_Insert(file, kBirthTree, id, kind);
}
void BirthIndex_Remove(FamilyFile* file, std::uint32_t id, int kind) {
  // The same pause applies here: the entry stays in the tree.
  if (Index_UpkeepPaused(file)) return;
  IndexTree_Remove(file, kBirthTree, id, kind);
}
std::uint32_t BirthIndex_GetCount(FamilyFile* file, int view) {
  return IndexTree_GetCount(file, kBirthTree, view);
}
std::uint32_t BirthIndex_GetAt(FamilyFile* file, std::uint32_t position, int view, int* kind) {
  return IndexTree_GetAt(file, kBirthTree, position, view, kind);
}
std::uint32_t BirthIndex_FindPosition(FamilyFile* file, std::uint32_t id, int kind, int view) {
  return IndexTree_FindPosition(file, kBirthTree, id, kind, view);
}
void BirthIndex_ResetCursor(FamilyFile* file, int forget_lists) {
  IndexTree_ResetCursor(file, kBirthTree, forget_lists);
}
std::uint32_t BirthIndex_BuildMarkedList(FamilyFile* file) {
  return IndexTree_BuildMarkedList(file, kBirthTree);
}
std::uint32_t BirthIndex_CollectFlagged(FamilyFile* file, unsigned field, std::uint32_t** ids,
                                        std::uint32_t** bits, std::uint32_t start,
                                        std::uint32_t* capacity, std::uint32_t find,
                                        std::uint32_t* found, int with_aliases) {
  return IndexTree_CollectFlagged(file, kBirthTree, field, ids, bits, start, capacity, find, found,
                                  with_aliases);
}
void BirthIndex_FreeLists(FamilyFile* file) { IndexTree_FreeLists(file, kBirthTree); }
void BirthIndex_Load(FamilyFile* file, const std::vector<IndexEntryRef>& ordered) {
  IndexTree_Load(file, kBirthTree, ordered);
}

int BirthIndex_CompareEntries(FamilyFile* file, const unsigned char* a, const unsigned char* b) {
  IndexKey ka, kb;
  // Both entries are turned into keys first, so raw bytes are compared by the tree's own rule.
  IndexKey_FromEntry(a, &ka);
  IndexKey_FromEntry(b, &kb);
  return CompareKeys(file, &ka, &kb);
}
int BirthIndex_CompareWithEntry(FamilyFile* file, const unsigned char* key, std::uint32_t id,
                                int kind) {
  IndexKey k;
  IndexKey_FromEntry(key, &k);
  return CompareWithEntry(file, &k, id, kind);
}

bool BirthIndex_Check(FamilyFile* file, int show, std::vector<unsigned>* codes) {
  IndexCheckReport report(show, codes);
  return IndexTree_Check(file, kBirthTree, &report, nullptr);
}
