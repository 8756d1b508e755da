// The gazetteer as the program reads it: the generated table entry by entry, the level walks,
// ids and indexes from outside the table, and files that are short or damaged.
#include "app/maps/gazetteer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Asked for afresh on each use, so no test keeps a pointer across Gazetteer_Free.
const Gazetteer* Global() { return Gazetteer_Get(nullptr); }

// Indexes start at 1. A code that is not in the table marks the test as failed but lets it run on
// with id 0.
std::uint32_t IdOf(const char* code) {
  for (std::uint32_t n = 1; n <= Gazetteer_Count(Global()); ++n) {
    if (std::strcmp(Gazetteer_EntryRecord(Global(), n)->code, code) == 0) {
      return Gazetteer_EntryOffset(Global(), n);
    }
  }
  ADD_FAILURE() << "no entry " << code;
  return 0;
}

// A small table in the file's layout: {id, parent, kind, name}.
struct Row {
  std::uint32_t id, parent, kind;
  const char* name;
};

// Writes the low byte first: 5 becomes the bytes 05 00 00 00.
void PutU32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

// The 32-bit FNV-1a hash of the bytes from `from` to the end.
std::uint32_t Hash(const std::string& b, std::size_t from) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = from; i < b.size(); ++i)
    h = (h ^ static_cast<unsigned char>(b[i])) * 0x01000193u;
  return h;
}

// The hash covers all that follows the 32-byte header and is stored at bytes 20-23. As these lie
// inside the header, storing it does not change what it covers.
void Rehash(std::string& b) {
  const std::uint32_t h = Hash(b, 32);
  for (int i = 0; i < 4; ++i) b[20 + i] = static_cast<char>(h >> (8 * i));
}

// Builds a 32-byte header, then 24 bytes a row, then the text pool. In the header the row count is
// at byte 12, the pool size at 16 and the hash at 20; in a row the id is at 0, the parent at 4,
// the kind at 8 and a text offset at 12. The damage cases below patch these positions directly, so
// a change of layout has to be followed there.
std::string Table(const std::vector<Row>& rows) {
  // The pool opens with a zero byte, so the first name starts at offset 1.
  std::string pool(1, '\0'), body;
  for (const Row& r : rows) {
    const auto at = static_cast<std::uint32_t>(pool.size());
    pool += r.name;
    pool.push_back('\0');
    PutU32(body, r.id);
    PutU32(body, r.parent);
    PutU32(body, r.kind);
    PutU32(body, at);
    PutU32(body, at);
    PutU32(body, 0);
  }
  // Length 8 takes in the literal's own terminator, which fills the magic to eight bytes.
  std::string b("GVXGAZ1", 8);
  PutU32(b, 1);
  PutU32(b, static_cast<std::uint32_t>(rows.size()));
  PutU32(b, static_cast<std::uint32_t>(pool.size()));
  PutU32(b, 0);
  b.append(8, '\0');
  b += body + pool;
  Rehash(b);
  return b;
}

// One chain, 12 inside 9 inside 5, with ids rising and kinds deepening. The file takes 32 + 3 * 24
// + 18 = 122 bytes.
const std::vector<Row> kSmall = {{5, 0, 2, "Aland"}, {9, 5, 3, "North"}, {12, 9, 4, "Cape"}};

// Line n of the listing is compared with entry n, so both must keep the same order. The null check
// has to be an ASSERT, because the lines after it read through r.
TEST(Gazetteer, EveryGeneratedEntryReadsAsTheGeneratorListedIt) {
  ASSERT_EQ(Gazetteer_LoadError(), 0);
  std::ifstream listing(GVX_GAZETTEER_LISTING);
  ASSERT_TRUE(listing) << GVX_GAZETTEER_LISTING;
  std::string line;
  std::uint32_t index = 0;
  while (std::getline(listing, line)) {
    ++index;
    std::istringstream row(line);
    std::string id, parent, kind, code, names, abbreviations;
    std::getline(row, id, '\t');
    std::getline(row, parent, '\t');
    std::getline(row, kind, '\t');
    std::getline(row, code, '\t');
    std::getline(row, names, '\t');
    std::getline(row, abbreviations, '\t');
    const GazetteerRecord* r = Gazetteer_EntryRecord(Global(), index);
    ASSERT_NE(r, nullptr) << line;
    EXPECT_EQ(r->id, std::stoul(id)) << line;
    EXPECT_EQ(Gazetteer_EntryOffset(Global(), index), r->id);
    EXPECT_EQ(Gazetteer_IndexOf(Global(), r->id), index);
    EXPECT_EQ(r->parent, std::stoul(parent)) << line;
    EXPECT_EQ(Gazetteer_Parent(Global(), r->id), r->parent);
    EXPECT_EQ(Gazetteer_KindOf(Global(), r->id), std::stoi(kind)) << line;
    EXPECT_EQ(r->code, code);
    EXPECT_EQ(r->names, names);
    EXPECT_EQ(r->abbreviations, abbreviations);
  }
  EXPECT_EQ(Gazetteer_Count(Global()), index);
  // The floor keeps the test from passing when listing and table are both empty or cut to the same
  // few rows.
  EXPECT_GT(index, 5000u);
}

TEST(Gazetteer, LevelsAndParents) {
  const struct {
    const char* code;
    int kind;
    const char* parent;
  } cases[] = {
      {"US", kGazetteerCountry, nullptr},
      {"US-IL", kGazetteerSubdivision, "US"},
      {"DE-BY", kGazetteerSubdivision, "DE"},
      {"FR-IDF", kGazetteerSubdivision, "FR"},
      {"FR-75", 4, "FR-IDF"},
  };
  for (const auto& c : cases) {
    const std::uint32_t id = IdOf(c.code);
    EXPECT_EQ(Gazetteer_KindOf(Global(), id), c.kind) << c.code;
    EXPECT_EQ(Gazetteer_Parent(Global(), id), c.parent != nullptr ? IdOf(c.parent) : 0u) << c.code;
  }
  EXPECT_EQ(Gazetteer_KindOf(Global(), 0), kGazetteerWorld);
}

TEST(Gazetteer, SameRegionIsTheNearestCommonEntry) {
  const struct {
    const char* a;
    const char* b;
    const char* common;  // null: none
  } cases[] = {
      {"US-IL", "US-IL", "US-IL"},   {"US-IL", "US-GA", "US"}, {"US", "US-GA", "US"},
      {"FR-75", "FR-IDF", "FR-IDF"}, {"FR-75", "FR-69", "FR"}, {"FR-75", "DE-BY", nullptr},
      {"GE", "US-GA", nullptr},
  };
  for (const auto& c : cases) {
    const std::uint32_t want = c.common != nullptr ? IdOf(c.common) : 0;
    // Each pair is asked both ways round, since the answer must not depend on the order of the
    // arguments.
    EXPECT_EQ(Gazetteer_SameRegion(Global(), IdOf(c.a), IdOf(c.b)), want) << c.a << " " << c.b;
    EXPECT_EQ(Gazetteer_SameRegion(Global(), IdOf(c.b), IdOf(c.a)), want) << c.b << " " << c.a;
  }
  EXPECT_EQ(Gazetteer_SameRegion(Global(), 0, IdOf("US")), 0u);
  EXPECT_EQ(Gazetteer_SameRegion(Global(), IdOf("US"), 0), 0u);
}

TEST(Gazetteer, IdsAndIndexesOutsideTheTableAnswerNone) {
  const std::uint32_t count = Gazetteer_Count(Global());
  // Ids have 24 bits: this is the highest that fits, and 1 << 24 below is the first that does not.
  const std::uint32_t unused = (1u << 24) - 1;  // no entry has the last id
  for (const std::uint32_t index : {0u, count + 1, 65535u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Gazetteer_EntryOffset(Global(), index), 0u) << index;
    EXPECT_EQ(Gazetteer_EntryRecord(Global(), index), nullptr) << index;
  }
  for (const std::uint32_t id : {unused, 1u << 24, 0xFFFFFFFFu}) {
    EXPECT_EQ(Gazetteer_KindOf(Global(), id), 0) << id;
    EXPECT_EQ(Gazetteer_Parent(Global(), id), 0u) << id;
    EXPECT_EQ(Gazetteer_IndexOf(Global(), id), 0u) << id;
    EXPECT_EQ(Gazetteer_SameRegion(Global(), id, id), 0u) << id;
  }
  EXPECT_EQ(Gazetteer_Count(nullptr), 0u);
  EXPECT_EQ(Gazetteer_KindOf(nullptr, 7), 0);
}

TEST(Gazetteer, FreedGlobalLoadsAgainOnNextUse) {
  const std::uint32_t count = Gazetteer_Count(Global());
  Gazetteer_Free();
  // Global() is called again here, after the free, so the count comes from a new load.
  EXPECT_EQ(Gazetteer_Count(Global()), count);
}

TEST(Gazetteer, SmallTableReads) {
  // Starts at -1 so that the 0 expected below must have been written by the call.
  ErrorCode error = -1;
  Gazetteer* g = Gazetteer_FromBytes(Table(kSmall), &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Gazetteer_Count(g), 3u);
  EXPECT_EQ(Gazetteer_SameRegion(g, 12, 9), 9u);
  EXPECT_NE(Gazetteer_FindFolded(g, u"cape"), nullptr);
  Gazetteer_Close(g);
}

TEST(Gazetteer, DamagedFilesAreRefusedWhole) {
  const std::string good = Table(kSmall);
  // Patches four bytes of a copy of the good table. With rehash the stored hash fits the new
  // bytes, so the refusal must come from a check of the contents; without it the old hash itself
  // is what gives the change away.
  const auto with_u32 = [&](std::size_t at, std::uint32_t v, bool rehash) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    if (rehash) Rehash(b);
    return b;
  };
  // The second row starts at byte 56 and the third, written 32 + 48 below, at byte 80.
  const std::size_t entry1 = 32 + 24;  // the second row
  // The old-hash case moves a text offset from 7 to 1, which is still a valid name, so only the
  // hash can tell. In the case of ids not rising the second row repeats id 5; the third row's
  // parent 9 is then gone too, so either check may refuse it.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 32)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"one byte more", good + '\0'},
      {"other magic", "GVXGAZ2" + good.substr(7)},
      {"changed byte, old hash", with_u32(entry1 + 12, 1, false)},
      {"count past the file", with_u32(12, 4, true)},
      {"ids not rising", with_u32(entry1, 5, true)},
      {"id past 24 bits", with_u32(32 + 48, 1u << 24, true)},
      {"parent missing", with_u32(entry1 + 4, 7, true)},
      {"parent on the same level", with_u32(32 + 48 + 4, 5, true)},
      {"country with a parent", with_u32(32 + 4, 9, true)},
      {"kind past the deepest", with_u32(32 + 48 + 8, 9, true)},
      {"text past the pool", with_u32(entry1 + 12, 4000, true)},
  };
  // After a refusal the returned table must still accept queries and a close, and answer like an
  // empty one.
  for (const auto& c : cases) {
    ErrorCode error = 0;
    Gazetteer* g = Gazetteer_FromBytes(c.bytes, &error);
    EXPECT_EQ(error, kErrGazetteerDamaged) << c.what;
    EXPECT_EQ(Gazetteer_Count(g), 0u) << c.what;
    EXPECT_EQ(Gazetteer_EntryOffset(g, 1), 0u) << c.what;
    EXPECT_EQ(Gazetteer_FindFolded(g, u"aland"), nullptr) << c.what;
    Gazetteer_Close(g);
  }
  ErrorCode error = 0;
  // A file that cannot be opened gives the same error as a damaged one.
  Gazetteer_Close(Gazetteer_Open("/nonexistent/gazetteer.dat", &error));
  EXPECT_EQ(error, kErrGazetteerDamaged);
}

}  // namespace
