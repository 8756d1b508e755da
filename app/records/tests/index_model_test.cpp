// Both indexes against a model: random additions, renames, birth-date changes, alias changes and
// deletions, checked after each batch against the people the model holds sorted in each key
// order: every position, the position of every entry, prefix searches and the letter slots, and
// the indexes' own checks. Batches end in a commit, an undo and a redo, an undo kept by the
// commit, a reopen or a rebuild. A failure names the row, the seed and the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/birth_index.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/name_index.h"
#include "app/records/tests/support/index_fixture.h"
#include "app/store/transaction.h"
#include "platform/le_bytes.h"

namespace {

using Entry = std::pair<std::uint32_t, int>;
using People = std::map<std::uint32_t, Person>;

// Accented letters are single bytes written as hex escapes. An escape takes in every hex digit
// after it, so in a new name the next character must not be 0-9 or a-f; the "l" in "\xC1lvarez"
// ends its escape.
const char* const kSurnames[] = {"Smith",   "Smithers",     "smith",
                                 "Adams",   "\xC1lvarez",   "Brown",
                                 "O'Neil",  "van der Berg", "Zimmermann",
                                 "Young",   "Nguyen",       "M\xFCller",
                                 "Mueller", "Ostrowski",    "Quist",
                                 "",        "Xu",           "Featherstonehaugh-Cholmondeley",
                                 "1st",     "de la Cruz"};
const char* const kGiven[] = {"John", "Mary", "Ann", "", "Jos\xE9", "Elizabeth", "Al", "Zo\xEB"};
// Repeated empty strings weight the draw: two middle names in five are empty, and three suffixes
// in five in the list below.
const char* const kMiddle[] = {"", "", "Paul", "Catherine Anne", "Q"};
const char* const kSuffix[] = {"", "", "", ", Jr.", "III"};

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  // Gives 0 to n - 1. The distribution needs n to be at least 1, so callers make sure a list or
  // map is not empty before they draw a place in it.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  template <typename T, std::size_t N>
  const T& Pick(const T (&list)[N]) {
    return list[Below(int(N))];
  }
  NameParts Name() { return {Pick(kGiven), Pick(kMiddle), Pick(kSurnames), Pick(kSuffix)}; }
  // About one person in four gets an alias and so a second entry in both indexes. One birth in
  // five is the bare value 2; the others fall in 1700 to 1999, with days 0 to 28, so day 0 occurs
  // and no day is too late for its month.
  Person NewPerson() {
    Person p;
    p.name = Name();
    if (Below(4) == 0) p.alias = Name();
    p.birth = Below(5) == 0 ? 2 : BirthOf(1700 + Below(300), 1 + Below(12), Below(29));
    return p;
  }
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

struct ModelRow {
  unsigned seed;
  int people;  // added before the first batch
  int batches;
  int ops;  // operations a batch
};

class IndexModelTest : public IndexTest, public ::testing::WithParamInterface<ModelRow> {
 protected:
  // The entries the model holds, in each index's order.
  std::vector<Entry> Expected(const People& people, bool birth_order) {
    // Builds the raw entry bytes for each name and alias, then sorts them with the program's own
    // comparison functions. The model therefore checks where the trees put entries, not whether
    // the collation itself is right.
    std::vector<Entry> entries;
    std::map<Entry, std::array<unsigned char, kIndexEntrySize>> keys;
    for (const auto& [id, p] : people) {
      for (int kind = 0; kind < 2; ++kind) {
        // Kind 0 is the name and kind 1 the alias; a person without an alias has one entry.
        if (kind == 1 && p.alias.empty()) continue;
        // Zero-filled, so bytes that no field below writes have a fixed value when the comparison
        // reads the entry.
        std::array<unsigned char, kIndexEntrySize> key{};
        Le_Put32(key.data(), kEntryBirth, p.birth);
        Le_Put32(key.data(), kEntryId, id);
        const StoredNameBytes name = MakeStoredName(kind == 0 ? p.name : p.alias);
        std::memcpy(key.data() + kEntryName, name.data(), name.size());
        key[kEntryKind] = static_cast<unsigned char>(kind);
        keys[{id, kind}] = key;
        entries.emplace_back(id, kind);
      }
    }
    // std::sort does not keep the order of entries that compare equal, so this list can be relied
    // on to match an index only while the comparison tells any two entries apart.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      const unsigned char* ka = keys[a].data();
      const unsigned char* kb = keys[b].data();
      return (birth_order ? BirthIndex_CompareEntries(file_, ka, kb)
                          : NameIndex_CompareEntries(file_, ka, kb)) < 0;
    });
    return entries;
  }

  // Where a prefix search must land: the first entry of the typed text's letter whose sort form
  // begins with the longest beginning of the text that some entry has.
  std::uint32_t ExpectedPrefix(const std::vector<std::string>& sorted, const std::string& typed) {
    // The letter comes from the whole typed text and stays fixed while the text is shortened. If
    // "Smithq" is typed and the longest match under its letter is "Smith", k = 6 finds nothing and
    // k = 5 returns the first such entry.
    const int letter = NameIndex_LetterSlot(file_, typed.c_str());
    for (std::size_t k = typed.size(); k > 0; --k) {
      const std::string copy = typed.substr(0, k);
      for (std::size_t p = 0; p < sorted.size(); ++p) {
        if (NameIndex_LetterSlot(file_, sorted[p].c_str()) != letter) continue;
        if (Index_CompareText(file_, sorted[p].substr(0, k).c_str(), copy.c_str()) == 0) {
          return static_cast<std::uint32_t>(p);
        }
      }
    }
    // When not even the first character matches under that letter, the answer is the number of
    // entries, one past the last position.
    return static_cast<std::uint32_t>(sorted.size());
  }

  // An ASSERT here leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  void Verify(const People& people, Random& random, const std::string& where) {
    SCOPED_TRACE(where);
    const std::vector<Entry> names = Expected(people, false);
    const std::vector<Entry> births = Expected(people, true);
    // The full lists are compared first: the later checks use positions in names and births for
    // both the model and the file, and the two lists have the same length because they hold the
    // same entries.
    ASSERT_EQ(NameList(), names);
    ASSERT_EQ(BirthList(), births);
    // Positions fetched out of order (descents and walks from the cursor), and found again.
    for (int i = 0; i < 200 && !names.empty(); ++i) {
      const std::uint32_t p = random.Below(int(names.size()));
      int kind = -1;
      ASSERT_EQ(NameIndex_GetAt(file_, p, kIndexViewAll, &kind), names[p].first) << p;
      ASSERT_EQ(BirthIndex_GetAt(file_, p, kIndexViewAll, &kind), births[p].first) << p;
    }
    // The reverse of fetching by position, tried for every entry: its id and kind must lead back
    // to the place it was listed at.
    for (std::size_t p = 0; p < names.size(); ++p) {
      ASSERT_EQ(NameIndex_FindPosition(file_, names[p].first, names[p].second, kIndexViewAll), p);
      ASSERT_EQ(BirthIndex_FindPosition(file_, births[p].first, births[p].second, kIndexViewAll),
                p);
    }
    std::vector<std::string> sorted;
    // Runs parallel to names, so position p means the same entry in both; the letter check below
    // depends on it.
    for (const Entry& e : names) sorted.push_back(SortText(e.first, e.second));
    for (int i = 0; i < 20 && !sorted.empty(); ++i) {
      // Takes the first 1 to 9 characters of an existing entry, or the whole text if it is
      // shorter. An added "q" usually spoils the match and forces the search to fall back to a
      // shorter beginning.
      std::string typed = sorted[random.Below(int(sorted.size()))].substr(0, 1 + random.Below(9));
      if (random.Below(3) == 0) typed += "q";
      if (random.Below(3) == 0) {
        // tolower needs a value in the unsigned char range; an accented byte would be negative
        // where char is signed.
        for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      ASSERT_EQ(NameIndex_FindPrefix(file_, typed.c_str(), nullptr, kIndexViewAll),
                ExpectedPrefix(sorted, typed))
          << "typed " << typed;
    }
    // Letter slots: where each letter's entries begin, and the first of them.
    std::uint32_t position = 0;
    // The position carries over from slot to slot, so a slot must begin where the one before
    // ended. With 3, 0 and 2 entries the slots begin at 0, 3 and 3, and the empty one has id 0.
    for (int s = 0; s < kLetterSlots; ++s) {
      const LetterSlotInfo slot = NameIndex_GetLetterSlot(file_, s);
      ASSERT_EQ(slot.position, position) << "slot " << s;
      std::uint32_t first = 0;
      while (position < sorted.size() &&
             NameIndex_LetterSlot(file_, sorted[position].c_str()) == s) {
        if (first == 0) first = names[position].first;
        ++position;
      }
      ASSERT_EQ(slot.id, first) << "slot " << s;
    }
    ASSERT_EQ(NameCodes(), std::vector<unsigned>{});
    ASSERT_EQ(BirthCodes(), std::vector<unsigned>{});
  }
};

TEST_P(IndexModelTest, IndexesFollowTheModelThroughEditsCommitsUndosAndReopens) {
  const ModelRow row = GetParam();
  Random random(row.seed);
  // "now" follows the file's current contents, and "committed" is what an undo must bring back.
  // Each change is made to both the file and "now".
  People committed, now;
  std::ostringstream name;
  name << "seed " << row.seed;
  for (int i = 0; i < row.people; ++i) {
    const Person p = random.NewPerson();
    now[Add(p)] = p;
  }
  DB_Commit(file_);
  committed = now;
  ASSERT_NO_FATAL_FAILURE(Verify(now, random, name.str() + ", start"));
  for (int batch = 0; batch < row.batches; ++batch) {
    for (int op = 0; op < row.ops; ++op) {
      // Of twenty draws, 7 add, 5 give a new name, 2 change only the birth and 6 delete. An empty
      // model always adds, so the other branches have somebody to pick.
      const int what = random.Below(20);
      auto some = [&] {
        auto it = now.begin();
        std::advance(it, random.Below(int(now.size())));
        return it;
      };
      if (now.empty() || what < 7) {
        const Person p = random.NewPerson();
        now[Add(p)] = p;
      } else if (what < 12) {
        auto it = some();
        Person p = random.NewPerson();
        // Half of these keep the old birth; the rest change name, alias and birth in one edit. The
        // alias may appear, change or vanish, which adds or removes an entry.
        if (random.Below(2) == 0) p.birth = it->second.birth;  // a rename only
        Change(it->first, p);
        it->second = p;
      } else if (what < 14) {
        auto it = some();
        Person p = it->second;
        p.birth = random.Below(4) == 0 ? 2 : BirthOf(1600 + random.Below(400), 1, 1);
        Change(it->first, p);
        it->second = p;
      } else {
        auto it = some();
        // The id is read from the iterator before erase makes it invalid.
        Ind_Delete(file_, it->first);
        now.erase(it);
      }
    }
    std::ostringstream where;
    where << name.str() << ", batch " << batch;
    ASSERT_NO_FATAL_FAILURE(Verify(now, random, where.str()));
    // Eight batches run the first three endings twice and the last two once; six batches repeat
    // only the plain commit. The checks above have already run on the uncommitted edits.
    switch (batch % 5) {
      case 0:
        DB_Commit(file_);
        committed = now;
        break;
      case 1:
        Txn_Undo(file_);
        ASSERT_NO_FATAL_FAILURE(Verify(committed, random, where.str() + ", undone"));
        Txn_Redo(file_);
        ASSERT_NO_FATAL_FAILURE(Verify(now, random, where.str() + ", redone"));
        // Commits the redone edits, so a later undo goes back to this point and not past it.
        DB_Commit(file_);
        committed = now;
        break;
      case 2:
        Txn_Undo(file_);
        DB_Commit(file_);
        // The undo dropped this batch's edits and the commit made that permanent, so the model
        // drops them too.
        now = committed;
        ASSERT_NO_FATAL_FAILURE(Verify(now, random, where.str() + ", undo kept"));
        break;
      case 3:  // closing commits
        Reopen();
        committed = now;
        ASSERT_NO_FATAL_FAILURE(Verify(now, random, where.str() + ", reopened"));
        break;
      case 4:  // the next batch edits the rebuilt indexes
        // No commit here, so "committed" stays as it was. Batch 4's edits and the rebuild are
        // still pending while batch 5 edits, and batch 5's ending commits them together.
        Index_RebuildAll(file_);
        ASSERT_NO_FATAL_FAILURE(Verify(now, random, where.str() + ", rebuilt"));
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IndexModelTest,
                         ::testing::Values(ModelRow{1, 40, 8, 40},      // height 2, few leaves
                                           ModelRow{2, 1800, 6, 300},   // height 3
                                           ModelRow{3, 600, 10, 250}),  // growth and shrinking
                         [](const ::testing::TestParamInfo<ModelRow>& info) {
                           // The seed names the test instance, and instance names in a suite must
                           // be unique, so two rows cannot share a seed.
                           return "seed" + std::to_string(info.param.seed);
                         });

}  // namespace
