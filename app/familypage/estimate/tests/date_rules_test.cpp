// The program's rule resource read back as gvx reads it, and rule data that must be refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/familypage/estimate/date_estimate.h"
#include "app/names/program_data.h"
#include "wrapper/error.h"

namespace {

// A rule's window runs from first to last, both included, and most is the value with the highest
// count. {13, 86, 27} also fixes the odd rule after it: its window must be -87 to -14.
struct Rule {
  std::int32_t first, last, most;
};
// The windows and most frequent values of the even rules; each odd rule mirrors the one before.
constexpr Rule kEvenRules[] = {
    {13, 86, 27}, {11, 69, 25}, {11, 89, 22}, {11, 95, 19}, {0, 119, 0}, {0, 118, 0}, {-54, 69, 0},
};

// Runs work inside an error frame and returns the code it raised, 0 for none. The error is cleared
// here so that the next case starts with none pending.
template <typename Work>
ErrorCode Raised(Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0) ErrorClear();
  return code;
}

// The size is passed on because the data is binary and may hold zero bytes, at which a plain C
// string would end.
std::string ResourceBytes() {
  std::size_t size = 0;
  const char* data = names::ProgramData(kDateEstRulesResource, &size);
  return std::string(data, size);
}

TEST(DateRules, TheResourceHoldsFourteenRulesOfTheirShapes) {
  // The size follows from the windows: the seven even rules hold 660 counts, the mirrored ones as
  // many again. 14 rules of 10 bytes before their counts and 1320 counts of 4 bytes make 140 +
  // 5280 = 5420.
  EXPECT_EQ(ResourceBytes().size(), 5420u);
  DateEstRules* rules = DateEst_LoadRules(kDateEstRulesResource);
  ASSERT_NE(rules, nullptr);
  for (int even = 0; even < kDateEstRuleCount; even += 2) {
    const Rule& want = kEvenRules[even / 2];
    const CountVector* v = rules->v[even];
    const CountVector* m = rules->v[even + 1];
    EXPECT_EQ(v->total, 65535u) << "rule " << even;
    EXPECT_EQ(v->first, want.first) << "rule " << even;
    // count is the window's width, so rule 0 needs 74 counts: 13 + 74 - 1 = 86.
    EXPECT_EQ(v->first + v->count - 1, want.last) << "rule " << even;
    std::uint64_t sum = 0;
    std::uint32_t most = 0;
    for (std::uint32_t i = 0; i < v->count; ++i) {
      sum += v->counts[i];
      EXPECT_GT(v->counts[i], 0u) << "every value of rule " << even << "'s window counts";
      // most is an index, not a value; rule 0's peak at 27 sits at index 14. The strict comparison
      // keeps the first of equal peaks.
      if (v->counts[i] > v->counts[most]) most = i;
    }
    EXPECT_EQ(sum, 65535u) << "rule " << even;
    EXPECT_EQ(v->first + std::int32_t(most), want.most) << "rule " << even;
    // The odd rule is the even one mirrored: value x becomes -1 - x.
    ASSERT_EQ(m->count, v->count) << "rule " << even + 1;
    EXPECT_EQ(m->first, -want.last - 1) << "rule " << even + 1;
    EXPECT_EQ(m->total, 65535u);
    for (std::uint32_t i = 0; i < v->count; ++i) {
      // The counts run backwards: entry 0 of rule 1 (value -87) equals entry 73 of rule 0 (value
      // 86).
      EXPECT_EQ(m->counts[i], v->counts[v->count - 1 - i]) << "rule " << even + 1 << " entry " << i;
    }
  }
  for (int slot = kDateEstRuleCount; slot < DateEstRules::kSlots; ++slot) {
    ASSERT_NE(rules->v[slot], nullptr);
    EXPECT_EQ(rules->v[slot]->count, 0) << "work and result vectors start empty";
  }
  DateEst_FreeRules(&rules);
  EXPECT_EQ(rules, nullptr);
}

TEST(DateRules, DamagedRuleDataMakesNoTable) {
  const std::string good = ResourceBytes();
  std::string extra = good + std::string(4, '\0');
  std::string unbalanced = good;
  unbalanced[10] = char(unbalanced[10] + 1);  // the first count of rule 0 no longer adds up
  std::string countless = good;
  // Both bytes of the 16-bit count go to zero; clearing just one could leave a count behind.
  countless[8] = countless[9] = 0;  // rule 0 announces no counts
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"thirteen rules and a part", good.substr(0, good.size() - 3)},
      {"bytes after the fourteenth rule", extra},
      {"a rule whose counts are not its total", unbalanced},
      {"a rule without counts", countless},
  };
  for (const Case& c : cases) {
    // Starts null in each case, so the check below shows that the raised error left before a table
    // was handed out.
    DateEstRules* rules = nullptr;
    EXPECT_EQ(Raised([&] {
                rules = DateEst_LoadRulesMem(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                             c.bytes.size());
              }),
              kErrCountVecDamaged)
        << c.what;
    EXPECT_EQ(rules, nullptr) << c.what;
  }

  // From files: a missing file gives no table, an empty or short one is refused, a whole one
  // reads as the resource does.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gvx_date_rules_" + std::to_string(::getpid()));
  // The process id in the name keeps test runs at the same time out of each other's files.
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the semicolon, before its
    // path is returned for loading.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  // No error frame is needed: a missing file is reported by null alone.
  EXPECT_EQ(DateEst_LoadRulesFile((dir / "missing.bin").string().c_str()), nullptr);
  const std::string empty = write("empty.bin", "");
  const std::string short_file = write("short.bin", good.substr(0, 100));
  for (const std::string& path : {empty, short_file}) {
    DateEstRules* rules = nullptr;
    EXPECT_EQ(Raised([&] { rules = DateEst_LoadRulesFile(path.c_str()); }), kErrCountVecDamaged)
        << path;
    EXPECT_EQ(rules, nullptr);
  }
  DateEstRules* rules = DateEst_LoadRulesFile(write("whole.bin", good).c_str());
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->v[kRuleManLifespan]->first, 0);
  DateEst_FreeRules(&rules);
  std::filesystem::remove_all(dir);
}

}  // namespace
