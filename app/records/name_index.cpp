/*
 * Adapts the shared index tree to name order and keeps a table of letter slots in the database
 * image in step with it. kNameTree binds the tree code to this index, so the queries by position,
 * id and view simply forward to it. Insert and Remove change the tree first and then correct the
 * slots, which NameIndex_FindPrefix reads to narrow its search to one letter. While a file's
 * upkeep is paused both return at once, and Index_ResumeUpkeep catches up through
 * Index_RebuildAll, which sorts the live entries in memory and writes this index and the birth
 * index afresh.
 */
#include "app/records/name_index.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/records/birth_index.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/store/family_file_internal.h"
#include "app/store/general_db.h"
#include "app/store/module_hooks.h"
#include "app/store/progress.h"
#include "platform/le_bytes.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr int kLabelRebuilding = 4207;
constexpr int kFirstLetterSlot = 2;  // "A"; slot 0 is the empty name, slot 1 before "A"
// With 28 slots this is 27, and 27 - 2 = 25 steps past 'A' is 'Z'.
constexpr int kLastLetterSlot = kLetterSlots - 1;
// At most this many typed characters take part in a prefix search.
constexpr std::size_t kMaxTyped = 48;

int CompareKeys(FamilyFile* file, IndexKey* a, IndexKey* b) {
  return Index_CompareByName(file, IndexKey_SortKey(a), IndexKey_SortKey(b));
}

// The same id and kind are equal without building anything. Otherwise the other key is built from
// its record, so the answer follows what the record holds at the time of the call.
int CompareWithEntry(FamilyFile* file, IndexKey* key, std::uint32_t id, int kind) {
  if (IndexKey_Id(*key) == id && IndexKey_Kind(*key) == kind) return 0;
  IndexKey other;
  IndexKey_Build(file, id, kind, &other);
  return CompareKeys(file, key, &other);
}

// kNameTree is one constant for every open file, so the cursor has to be looked up per file.
std::uint8_t* Cursor(FamilyFile* file) { return Runtime(file)->name_cursor; }

const IndexTree kNameTree = {kPageNameIndex, kGdNameIndexHeader.offset, Cursor, CompareKeys,
                             CompareWithEntry};

// The slot number is not checked and must lie in 0 to kLetterSlots - 1. Slot 3, for example,
// starts 3 * 116 = 348 bytes into the table.
unsigned char* Slot(FamilyFile* file, int slot) {
  return DB_Image(file) + kGdLetterSlots.offset + kLetterSlotSize * slot;
}

// Leaves the position alone: a new first entry stands where the slot already begins.
void FillSlot(unsigned char* slot, const IndexKey& key) {
  Le_Put32(slot, kLetterId, IndexKey_Id(key));
  std::memcpy(slot + kLetterName, key.entry + kEntryName, kStoredNameSize);
  Le_Put16(slot, kLetterKind, static_cast<std::uint16_t>(IndexKey_Kind(key)));
}
// The position survives here too, because an empty slot still records where its first entry would
// stand. Callers that need another position write it themselves.
void EmptySlot(unsigned char* slot) {
  Le_Put32(slot, kLetterId, 0);
  std::memset(slot + kLetterName, 0, kStoredNameSize);
  Le_Put16(slot, kLetterKind, 0);
}
// Moves the positions of the slots above `slot` by delta (+1 or -1).
void ShiftSlotsAbove(FamilyFile* file, int slot, int delta) {
  for (int s = slot + 1; s < kLetterSlots; ++s) {
    unsigned char* above = Slot(file, s);
    const std::uint32_t position = Le_Get32(above, kLetterPosition);
    // Positions are unsigned, so lowering one that is already 0 would wrap round to 4294967295.
    if (delta > 0 || position > 0) Le_Put32(above, kLetterPosition, position + delta);
  }
}

int LetterOfKey(FamilyFile* file, IndexKey* key) {
  return NameIndex_LetterSlot(file, IndexKey_Text(key));
}

// The sort form of the entry at a position, cut to `cut` characters (0: whole).
void RenderAt(FamilyFile* file, std::uint32_t position, int view, char* text) {
  IndexKey key;
  IndexTree_KeyAt(file, kNameTree, position, view, &key);
  // Copies the full buffer size whatever the length of the text, so the target needs kSortTextSize
  // bytes. Shortening is left to Cut.
  std::memcpy(text, IndexKey_Text(&key), kSortTextSize);
}
// Counts bytes, and leaves a text of k bytes or fewer as it is.
void Cut(char* text, std::size_t k) {
  if (std::strlen(text) > k) text[k] = 0;
}

// Compares the letter slots with the entries met along the leaf chain (codes 512-518).
class LetterCheck : public IndexCheckVisitor {
 public:
  LetterCheck(FamilyFile* file, IndexCheckReport* report) : file_(file), report_(report) {}

  // Settles the slots from the one after the last letter up to this entry's own. If the last entry
  // was in slot 2 and entry 5 falls in slot 4, slots 3 and 4 must both stand at position 5, slot 3
  // empty and slot 4 describing this entry. A further entry of the same letter finds no slot left
  // to check.
  void Entry(std::uint32_t ordinal, IndexKey* key) override {
    const int letter = LetterOfKey(file_, key);
    // Letters may not fall along the index. The first entry has no predecessor to be compared
    // with.
    if (ordinal > 0 && !report_->Expect(letter >= last_, 512)) return;
    for (int s = last_ + 1; s <= letter; ++s) {
      const unsigned char* slot = Slot(file_, s);
      report_->Expect(Le_Get32(slot, kLetterPosition) == ordinal, 513);
      if (s < letter) {
        report_->Expect(Le_Get32(slot, kLetterId) == 0, 515);
      } else {
        report_->Expect(
            Le_Get32(slot, kLetterId) == IndexKey_Id(*key) &&
                Le_Get16(slot, kLetterKind) == IndexKey_Kind(*key) &&
                std::memcmp(slot + kLetterName, key->entry + kEntryName, kStoredNameSize) == 0,
            514);
      }
    }
    if (letter > last_) last_ = letter;
  }

  // The slots past the last letter must be empty and stand at the end of the index. When no entry
  // was met last_ is still -1, so the whole table is checked here.
  void End(std::uint32_t count) override {
    for (int s = last_ + 1; s < kLetterSlots; ++s) {
      const unsigned char* slot = Slot(file_, s);
      report_->Expect(Le_Get32(slot, kLetterPosition) == count, 517);
      report_->Expect(Le_Get32(slot, kLetterId) == 0, 518);
    }
  }

 private:
  FamilyFile* file_;
  IndexCheckReport* report_;
  int last_ = -1;  // the slot of the last entry met
};

}  // namespace

void NameIndex_InitModule() {
  StoreModuleHooks& store = Store_Hooks();
  store.NameIndex_Init = NameIndex_Init;
  // The hook returns 64 bits and the index's own function 32, hence the wrapper.
  store.NameIndex_StoreSize = [](FamilyFile* file) -> std::uint64_t {
    return NameIndex_StoreSize(file);
  };
  // Undo and redo swap the file's state under the cursors and marked lists: both go.
  store.NameIndex_ForgetCursor = [](FamilyFile* file) { NameIndex_ResetCursor(file, 1); };
  store.NameIndex_FreeMarks = NameIndex_FreeLists;
  // One hook is enough for the two indexes, as the rebuild refills both.
  store.NameIndex_RebuildAll = Index_RebuildAll;
  store.BirthIndex_Init = BirthIndex_Init;
  store.BirthIndex_StoreSize = [](FamilyFile* file) -> std::uint64_t {
    return BirthIndex_StoreSize(file);
  };
  store.BirthIndex_ForgetCursor = [](FamilyFile* file) { BirthIndex_ResetCursor(file, 1); };
  store.BirthIndex_FreeMarks = BirthIndex_FreeLists;
}

void NameIndex_Init(FamilyFile* file) {
  IndexTree_Init(file, kNameTree);
  for (int s = 0; s < kLetterSlots; ++s) {
    EmptySlot(Slot(file, s));
    // EmptySlot keeps the position, so a new index has to zero it separately.
    Le_Put32(Slot(file, s), kLetterPosition, 0);
  }
}

std::uint32_t NameIndex_StoreSize(FamilyFile* file) { return IndexTree_StoreSize(file, kNameTree); }

namespace {
// The files whose index upkeep is paused (a bulk load runs on one file at a time).
std::vector<FamilyFile*> paused_files;
}  // namespace

// Pauses do not nest: a second pause of the same file adds nothing, and a single resume ends it.
void Index_PauseUpkeep(FamilyFile* file) {
  if (!Index_UpkeepPaused(file)) paused_files.push_back(file);
}

void Index_ResumeUpkeep(FamilyFile* file) {
  // Without this test, resuming a file that was never paused would cost a full rebuild.
  if (!Index_UpkeepPaused(file)) return;
  std::erase(paused_files, file);
  Index_RebuildAll(file);
}

bool Index_UpkeepPaused(FamilyFile* file) {
  // Insert and Remove ask this on every call, so the usual case of no paused file is answered
  // without a search.
  return !paused_files.empty() &&
         std::find(paused_files.begin(), paused_files.end(), file) != paused_files.end();
}

void NameIndex_Insert(FamilyFile* file, std::uint32_t id, int kind) {
  if (Index_UpkeepPaused(file)) return;
  // When the tree reports that nothing was inserted, the slots must stay as they are, or the
  // positions above would drift from the tree.
  if (!IndexTree_Insert(file, kNameTree, id, kind)) return;
  IndexKey key;
  IndexKey_Build(file, id, kind, &key);
  const int letter = LetterOfKey(file, &key);
  unsigned char* slot = Slot(file, letter);
  const std::uint32_t first = Le_Get32(slot, kLetterId);
  // The new entry leads its slot when the slot was empty or when it sorts before the present
  // leader.
  if (first == 0 || CompareWithEntry(file, &key, first, Le_Get16(slot, kLetterKind)) < 0) {
    FillSlot(Slot(file, letter), key);
  }
  // Only the slots above move. With slot 14 at position 40 and slot 15 at 45, a new entry in slot
  // 14 leaves 40 unchanged, even if it is the new leader, and makes the other 46.
  ShiftSlotsAbove(file, letter, +1);
}

void NameIndex_Remove(FamilyFile* file, std::uint32_t id, int kind) {
  if (Index_UpkeepPaused(file)) return;
  IndexKey key;
  // The letter comes from the record as it stands now, so removal has to happen while the record
  // still carries the indexed name. After a renaming, the wrong slots would be shifted.
  IndexKey_Build(file, id, kind, &key);
  if (!IndexTree_Remove(file, kNameTree, id, kind)) return;
  const int letter = LetterOfKey(file, &key);
  unsigned char* slot = Slot(file, letter);
  if (Le_Get32(slot, kLetterId) == id && Le_Get16(slot, kLetterKind) == kind) {
    EmptySlot(slot);
    // The entry that followed now stands at the slot's position; it leads the slot when its name
    // falls in it.
    const std::uint32_t position = Le_Get32(slot, kLetterPosition);
    // The count is already the lower one. If the last of 10 entries stood at position 9, the test
    // is now 9 < 9 and the slot stays empty.
    if (position < NameIndex_GetCount(file, kIndexViewAll)) {
      IndexKey next;
      IndexTree_KeyAt(file, kNameTree, position, kIndexViewAll, &next);
      if (LetterOfKey(file, &next) == letter) FillSlot(Slot(file, letter), next);
    }
  }
  ShiftSlotsAbove(file, letter, -1);
}

std::uint32_t NameIndex_GetCount(FamilyFile* file, int view) {
  return IndexTree_GetCount(file, kNameTree, view);
}
std::uint32_t NameIndex_GetAt(FamilyFile* file, std::uint32_t position, int view, int* kind) {
  return IndexTree_GetAt(file, kNameTree, position, view, kind);
}
std::uint32_t NameIndex_FindPosition(FamilyFile* file, std::uint32_t id, int kind, int view) {
  return IndexTree_FindPosition(file, kNameTree, id, kind, view);
}
void NameIndex_ResetCursor(FamilyFile* file, int forget_lists) {
  IndexTree_ResetCursor(file, kNameTree, forget_lists);
}
std::uint32_t NameIndex_BuildMarkedList(FamilyFile* file) {
  return IndexTree_BuildMarkedList(file, kNameTree);
}
void NameIndex_BuildMarkedLists(FamilyFile* file) {
  NameIndex_BuildMarkedList(file);
  BirthIndex_BuildMarkedList(file);
}
std::uint32_t NameIndex_CollectFlagged(FamilyFile* file, unsigned field, std::uint32_t** ids,
                                       std::uint32_t** bits, std::uint32_t start,
                                       std::uint32_t* capacity, std::uint32_t find,
                                       std::uint32_t* found, int with_aliases) {
  return IndexTree_CollectFlagged(file, kNameTree, field, ids, bits, start, capacity, find, found,
                                  with_aliases);
}
void NameIndex_FreeLists(FamilyFile* file) { IndexTree_FreeLists(file, kNameTree); }

// Searches for the whole typed text first and then drops one character at a time from its end
// until some entry matches. Typing "Smx" can therefore land on an entry that merely begins with
// "Sm", unless "Sm" is the previous text.
std::uint32_t NameIndex_FindPrefix(FamilyFile* file, const char* typed, const char* previous,
                                   int view) {
  const std::uint32_t count = NameIndex_GetCount(file, view);
  // The buffer is zeroed and one byte longer than strncpy may fill, so it is always terminated. A
  // null or empty text never enters the loop and yields the count.
  char copy[kMaxTyped + 1] = {};
  std::strncpy(copy, typed != nullptr ? typed : "", kMaxTyped);
  // The letter slots hold positions in the whole index, so they are of no use for another view,
  // which is searched from end to end.
  const int letter = view == kIndexViewAll ? NameIndex_LetterSlot(file, copy) : 0;
  char text[kSortTextSize];
  for (std::size_t k = std::strlen(copy); k > 0; --k) {
    copy[k] = 0;
    // The previous text was already searched on its own. With "Smx" typed after "Sm", reaching
    // "Sm" again ends the search with the count.
    if (previous != nullptr && std::strcmp(copy, previous) == 0) return count;
    std::uint32_t lo = 0, end = count;
    if (view == kIndexViewAll) {
      lo = Le_Get32(Slot(file, letter), kLetterPosition);
      // A letter's entries end where the next slot begins. The last slot has no successor and runs
      // to the end of the index.
      if (letter < kLastLetterSlot) end = Le_Get32(Slot(file, letter + 1), kLetterPosition);
    }
    // The range depends on the letter and not on k, so an empty one rules out the shorter forms as
    // well.
    if (end == 0 || end <= lo || end > count) return count;
    // For a single character the slot's stored name may settle the matter without reading the
    // tree.
    if (view == kIndexViewAll && k == 1) {
      const unsigned char* slot = Slot(file, letter);
      if (Le_Get32(slot, kLetterId) != 0) {
        Index_RenderName(slot + kLetterName, text, sizeof text);
        Cut(text, 1);
        if (Index_CompareText(file, text, copy) == 0) return lo;
      }
    }
    // The first entry whose sort form is not below the copy.
    std::uint32_t first = lo, last = end;
    // Entries before `first` sort below the copy and those from `last` on do not. The two meet at
    // the first candidate.
    while (first < last) {
      const std::uint32_t mid = first + (last - first) / 2;
      RenderAt(file, mid, view, text);
      if (Index_CompareText(file, text, copy) < 0) {
        first = mid + 1;
      } else {
        last = mid;
      }
    }
    // The binary search compared whole texts, so the match on the first k characters is tested
    // here, entry by entry.
    for (std::uint32_t position = first; position < end; ++position) {
      RenderAt(file, position, view, text);
      char longer[kSortTextSize];
      std::memcpy(longer, text, sizeof longer);
      Cut(text, k);
      if (Index_CompareText(file, copy, text) == 0) return position;
      if (DB_CompareTextLoose(copy, text, file) >= 0) continue;
      Cut(longer, k + 1);
      // The walk ends early only when the copy sorts below the entry cut to k characters and also
      // below it cut to k + 1. One of the two alone does not stop it.
      if (DB_CompareTextLoose(copy, longer, file) < 0) break;
    }
  }
  return count;
}

std::uint16_t NameIndex_LetterOfName(FamilyFile* file, const unsigned char* stored_name) {
  char text[kSortTextSize];
  Index_RenderName(stored_name, text, sizeof text);
  return NameIndex_LetterSlot(file, text);
}

// Binary search over A to Z with the file's own comparison, giving the greatest letter that does
// not sort after the text. For "Baker" it tries M, F, C, A and B. It sorts after "B" and no letter
// is left above, so the result is slot 3.
std::uint16_t NameIndex_LetterSlot(FamilyFile* file, const char* sort_text) {
  // Taken out first, since an empty text would otherwise end in slot 1 with the names before "A".
  if (Index_CompareText(file, sort_text, "") == 0) return 0;
  int lo = kFirstLetterSlot, hi = kLastLetterSlot;
  for (;;) {
    const int mid = (lo + hi) / 2;
    const char letter[2] = {static_cast<char>('A' + mid - kFirstLetterSlot), 0};
    const int order = Index_CompareText(file, sort_text, letter);
    if (order == 0) return static_cast<std::uint16_t>(mid);
    if (order < 0) {
      // The letters below `lo` are known not to sort after the text, so the answer is the slot
      // just below. At "A" that is slot 1.
      if (mid == lo) return static_cast<std::uint16_t>(mid - 1);
      hi = mid - 1;
    } else {
      if (mid == hi) return static_cast<std::uint16_t>(mid);
      lo = mid + 1;
    }
  }
}

// Returns a copy, which later changes to the index do not touch. The slot number is not checked.
LetterSlotInfo NameIndex_GetLetterSlot(FamilyFile* file, int slot) {
  const unsigned char* data = Slot(file, slot);
  LetterSlotInfo info;
  info.id = Le_Get32(data, kLetterId);
  info.position = Le_Get32(data, kLetterPosition);
  info.kind = Le_Get16(data, kLetterKind);
  std::memcpy(info.name, data + kLetterName, kStoredNameSize);
  return info;
}

int NameIndex_CompareEntries(FamilyFile* file, const unsigned char* a, const unsigned char* b) {
  IndexKey ka, kb;
  IndexKey_FromEntry(a, &ka);
  IndexKey_FromEntry(b, &kb);
  return CompareKeys(file, &ka, &kb);
}
int NameIndex_CompareWithEntry(FamilyFile* file, const unsigned char* key, std::uint32_t id,
                               int kind) {
  IndexKey k;
  IndexKey_FromEntry(key, &k);
  return CompareWithEntry(file, &k, id, kind);
}

bool NameIndex_Check(FamilyFile* file, int show, std::vector<unsigned>* codes) {
  IndexCheckReport report(show, codes);
  // The letter check rides along on the tree's own walk, and both write to the same report.
  LetterCheck letters(file, &report);
  return IndexTree_Check(file, kNameTree, &report, &letters);
}

void Index_RebuildAll(FamilyFile* file) {
  // Cursors and marked lists describe the old tree and must be gone before it is replaced.
  NameIndex_ResetCursor(file, 1);
  BirthIndex_ResetCursor(file, 1);
  // One pass over the records gathers every entry's sort key; each index is then sorted in
  // memory and written leaf after leaf, so that the records are read in their own order once
  // rather than at random for every comparison of one insertion after another. Names repeat: each
  // different text is kept once and ranked once among the others (by its collation key, made
  // once), and the entries are sorted by those ranks, never asking the collation about the same
  // two texts again.
  struct Gathered {
    std::uint32_t id;
    std::uint32_t birth;
    std::uint32_t text;  // index of the text in `distinct`, then its rank
    int kind;
  };
  // Offsets rather than pointers, because both strings grow during the pass and may move.
  struct Distinct {
    std::size_t text;  // offset in `texts`
    std::size_t key;   // offset in `keys`
    std::uint32_t key_size;
  };
  std::vector<Gathered> entries;
  std::vector<Distinct> distinct;
  std::string texts;
  std::string keys;
  std::string sort_key;
  std::unordered_map<std::string, std::uint32_t> seen;
  // Stays true while a collation key can be made for each text. After one failure the ranking uses
  // Index_CompareText throughout, since keys and direct comparisons must not be mixed in one sort.
  bool keyed = true;
  {
    ProgressLevel progress(0, 100, kLabelRebuilding);
    const std::uint32_t limit = Ind_Limit(file);
    for (std::uint32_t id = 1; id < limit; ++id) {
      if (id % 1024 == 0) WaitBox(id, limit, 0);
      if (!Ind_IsLive(file, id)) continue;
      for (int kind : {kEntryPrimary, kEntryAlias}) {
        IndexKey key;
        IndexKey_Build(file, id, kind, &key);
        // An empty alias gets no entry, whereas the primary entry is made even for an empty name.
        if (kind == kEntryAlias && Ind_NameStoredSize(key.entry + kEntryName) == 0) continue;
        // A text met before keeps its first number. If "Smith" was the third different text, each
        // later "Smith" also refers to number 2.
        const auto [at, added] =
            seen.try_emplace(IndexKey_Text(&key), std::uint32_t(distinct.size()));
        if (added) {
          if (keyed) keyed = Index_TextSortKey(file, at->first.c_str(), &sort_key);
          distinct.push_back({texts.size(), keys.size(), std::uint32_t(sort_key.size())});
          texts += at->first;
          // text_of hands out plain C strings, so each text needs its terminator.
          texts += '\0';
          if (keyed) keys += sort_key;
        }
        entries.push_back({id, IndexKey_Birth(key), at->second, kind});
      }
    }
  }
  seen.clear();
  const auto text_of = [&](std::uint32_t d) { return texts.data() + distinct[d].text; };
  // The ranks: texts the comparison finds equal share one.
  std::vector<std::uint32_t> order(distinct.size());
  for (std::uint32_t d = 0; d < order.size(); ++d) order[d] = d;
  const auto compare = [&](std::uint32_t a, std::uint32_t b) {
    if (!keyed) return Index_CompareText(file, text_of(a), text_of(b));
    // Compared by stored length, so a zero byte inside a key would not end the comparison.
    const int c =
        std::string_view(keys.data() + distinct[a].key, distinct[a].key_size)
            .compare(std::string_view(keys.data() + distinct[b].key, distinct[b].key_size));
    return (c > 0) - (c < 0);
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
  std::vector<std::uint32_t> rank(distinct.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    // Equal texts take the rank of the one before. Four sorted texts whose second and third are
    // equal get 0, 1, 1, 3, and the gap does no harm because only the order counts.
    rank[order[i]] = i > 0 && compare(order[i - 1], order[i]) == 0 ? rank[order[i - 1]] : i;
  }
  // Each entry keeps its text through the text's rank's first holder.
  std::vector<std::uint32_t> text_of_rank(distinct.size());
  for (std::uint32_t d = 0; d < distinct.size(); ++d) text_of_rank[rank[d]] = d;
  // From here on `text` is a rank, so reaching the characters takes text_of_rank first.
  for (Gathered& e : entries) e.text = rank[e.text];
  // The texts' order is the ranks' (text_order): the sort keys carry no text.
  const auto index_key = [](const Gathered& e) {
    return IndexSortKey{nullptr, e.birth, e.id, e.kind};
  };
  const auto text_order = [](const Gathered& a, const Gathered& b) {
    return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
  };
  // Lists the entries in their present order, so each load has to follow its own sort directly.
  auto refs = [&] {
    std::vector<IndexEntryRef> ordered;
    ordered.reserve(entries.size());
    for (const Gathered& e : entries) ordered.push_back({e.id, e.kind});
    return ordered;
  };
  std::sort(entries.begin(), entries.end(), [&](const Gathered& a, const Gathered& b) {
    return Index_OrderByBirth(index_key(a), index_key(b), [&] { return text_order(a, b); }) < 0;
  });
  BirthIndex_Load(file, refs());
  // The name order comes last because the slot search below relies on it.
  std::sort(entries.begin(), entries.end(), [&](const Gathered& a, const Gathered& b) {
    return Index_OrderByName(index_key(a), index_key(b), [&] { return text_order(a, b); }) < 0;
  });
  IndexTree_Load(file, kNameTree, refs());
  // The letters rise along the index: each slot begins where the first entry of its letter or a
  // later one stands.
  for (int s = 0; s < kLetterSlots; ++s) {
    // Finds the first entry whose letter is not below s. Entries in slots 2, 2 and 4 give position
    // 0 for slot 2, position 2 for slots 3 and 4, and position 3 for slot 5.
    const auto first = std::partition_point(entries.begin(), entries.end(), [&](const Gathered& e) {
      return NameIndex_LetterSlot(file, text_of(text_of_rank[e.text])) < s;
    });
    unsigned char* slot = Slot(file, s);
    EmptySlot(slot);
    Le_Put32(slot, kLetterPosition, static_cast<std::uint32_t>(first - entries.begin()));
    // An entry of a later letter gives the slot its position but not its contents.
    if (first != entries.end() &&
        NameIndex_LetterSlot(file, text_of(text_of_rank[first->text])) == s) {
      IndexKey key;
      IndexKey_Build(file, first->id, first->kind, &key);
      FillSlot(slot, key);
    }
  }
}

bool Index_CheckAll(FamilyFile* file, int show) {
  // Both results are taken before they are combined, so a failure in the first index does not skip
  // the check of the second.
  const bool names = NameIndex_Check(file, show);
  const bool births = BirthIndex_Check(file, show);
  if (show) MsgBox_StringId(GlobalWnd(), kMsgIndexCheckDone, MB_OK | MB_TASKMODAL);
  return names && births;
}
