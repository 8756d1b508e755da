// Fact values written, overwritten and deleted at random on a few individuals, across commits,
// undos, redos and reopens, against a model: for each fact the fixed slot and the listed values
// (as the years of their dates and the texts of their lines), as of the last commit and now. At
// the end every value is deleted and the file must hold the blocks it held before the first.
// Each row of the table is one run; a failure names the row, the seed and the step.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/records/fact_values.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/block.h"
#include "app/store/text_chain.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"

namespace {

// A value as the model keeps it: the year of its date and its line's text ("" for none).
struct Kept {
  unsigned year = 0;
  std::u16string text;
  bool operator==(const Kept&) const = default;
};

// The values of one fact of one individual: value 0 is the fixed slot for a built-in fact.
struct Fact {
  std::optional<Kept> fixed;
  std::vector<Kept> listed;
  bool operator==(const Fact&) const = default;
};

using Facts = std::map<std::pair<std::uint32_t, FIELDCODE>, Fact>;

// The facts edited: two built-in ones (with fixed slots) and three user-defined ones.
constexpr FIELDCODE kCodes[] = {IND_DATE_3, IND_DATE_12, 2048, 2048 + 6, 2048 + 6 * 700};
bool IsBuiltIn(FIELDCODE code) { return code < 2048; }

struct RunCase {
  const char* name;
  unsigned seed;
  int steps;
  int pool_frames;
  int undo_weight;    // of 100
  int reopen_weight;  // of 100
};

void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

constexpr RunCase kRuns[] = {
    {"edits with commits", 11, 500, 128, 8, 2},
    {"a pool small enough to spill", 12, 400, 64, 10, 3},
    {"mostly undo and redo", 13, 400, 128, 35, 0},
};

enum class Mode { kClean, kChanged, kUndone, kRedone };

class FactValueModelTest : public IndRecordTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
  }

  FactValue Make(std::uint32_t id, const Kept& kept) {
    FactValue v;
    v.date_low = kept.year << 16 | kDateAbout;
    if (!kept.text.empty()) Line_Set(file_, id, &v.line, FACTREF_OTHER, kept.text.c_str());
    return v;
  }

  std::optional<Kept> Read(std::uint32_t id, FIELDCODE code, std::uint32_t n) {
    const FactValue v = FactValue_ReadInd(file_, id, code, n);
    if (FactValue_IsEmpty(v)) return std::nullopt;
    Kept kept{v.date_low >> 16, u""};
    char16_t text[64];
    if (v.line != 0) kept.text = Line_Get(file_, v.line, FACTREF_OTHER, text, 64);
    return kept;
  }

  // The first difference between the file and the model, empty when there is none.
  std::string Difference(const std::vector<std::uint32_t>& ids, const Facts& model) {
    std::ostringstream out;
    for (std::uint32_t id : ids) {
      bool any_listed = false;
      for (FIELDCODE code : kCodes) {
        const auto it = model.find({id, code});
        const Fact fact = it == model.end() ? Fact{} : it->second;
        any_listed = any_listed || !fact.listed.empty();
        const std::uint32_t fixed = IsBuiltIn(code) ? 1 : 0;
        const std::uint32_t count = (fact.fixed ? 1 : 0) + std::uint32_t(fact.listed.size());
        if (FactValue_CountInd(file_, id, code) != count) {
          out << "id " << id << " code " << code << ": count "
              << FactValue_CountInd(file_, id, code) << " != " << count;
          return out.str();
        }
        if (fixed && Read(id, code, 0) != fact.fixed) {
          out << "id " << id << " code " << code << ": the fixed slot differs";
          return out.str();
        }
        for (std::uint32_t k = 0; k <= fact.listed.size(); ++k) {
          const std::optional<Kept> want =
              k < fact.listed.size() ? std::optional<Kept>(fact.listed[k]) : std::nullopt;
          if (Read(id, code, k + fixed) != want) {
            out << "id " << id << " code " << code << ": listed value " << k << " differs";
            return out.str();
          }
        }
      }
      if ((FieldRef_IndHasRecord(file_, id) != 0) != any_listed) {
        out << "id " << id << ": has a fact record " << FieldRef_IndHasRecord(file_, id);
        return out.str();
      }
    }
    return out.str();
  }
};

TEST_P(FactValueModelTest, ValuesFollowTheModel) {
  const RunCase& run = GetParam();
  if (run.pool_frames != 128) {
    DB_Close(file_);
    UsePool(run.pool_frames);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(Ind_Create(file_));
  DB_Commit(file_);
  const std::uint32_t blocks_before = Block_GetUsed(file_);

  std::mt19937 random(run.seed);
  auto roll = [&](int n) { return int(random() % unsigned(n)); };
  Facts now, committed, redo;
  Mode mode = Mode::kClean;
  auto commit = [&] {
    committed = now;
    mode = Mode::kClean;
  };
  unsigned next_year = 1000;
  for (int step = 0; step < run.steps; ++step) {
    std::string op;
    const int dice = roll(100);
    const bool undone = mode == Mode::kUndone;
    const std::uint32_t id = ids[std::size_t(roll(int(ids.size())))];
    const FIELDCODE code = kCodes[roll(int(std::size(kCodes)))];
    Fact& fact = now[{id, code}];
    const std::uint32_t fixed = IsBuiltIn(code) ? 1 : 0;
    const std::uint32_t values = fixed + std::uint32_t(fact.listed.size());
    if (dice < run.undo_weight) {
      if (undone) {
        op = "redo";
        Txn_Redo(file_);
        now = redo;
        mode = Mode::kRedone;
      } else if (mode != Mode::kClean) {
        op = "undo";
        Txn_Undo(file_);
        redo = now;
        now = committed;
        mode = Mode::kUndone;
      }
    } else if (dice < run.undo_weight + run.reopen_weight) {
      op = "reopen";
      Reopen();
      commit();
    } else if (dice < run.undo_weight + run.reopen_weight + 8 || undone) {
      op = "commit";
      DB_Commit(file_);
      commit();
    } else if (dice < 60) {
      // Write value n, an existing one or the next; the value it replaces is freed first.
      const std::uint32_t n = std::uint32_t(roll(int(values) + 1));
      const Kept kept{next_year++, roll(2) ? u"" : u"place " + std::u16string(1, u'a' + roll(26))};
      op = "write " + std::to_string(id) + "/" + std::to_string(code) + "/" + std::to_string(n);
      FactValue_Free(file_, FactValue_ReadInd(file_, id, code, n));
      FactValue_WriteInd(file_, id, code, n, Make(id, kept));
      if (fixed && n == 0) {
        fact.fixed = kept;
      } else if (n - fixed < fact.listed.size()) {
        fact.listed[n - fixed] = kept;
      } else {
        fact.listed.push_back(kept);
      }
      mode = Mode::kChanged;
    } else if (values > 0) {
      const std::uint32_t n = std::uint32_t(roll(int(values)));
      op = "delete " + std::to_string(id) + "/" + std::to_string(code) + "/" + std::to_string(n);
      FactValue_DeleteInd(file_, id, code, n, 1);
      if (fixed && n == 0) {
        fact.fixed.reset();
        if (!fact.listed.empty()) {
          fact.fixed = fact.listed.front();
          fact.listed.erase(fact.listed.begin());
        }
      } else if (n - fixed < fact.listed.size()) {
        fact.listed.erase(fact.listed.begin() + (n - fixed));
      }
      mode = Mode::kChanged;
    }
    const std::string difference = Difference(ids, now);
    ASSERT_EQ(difference, "") << run.name << " (seed " << run.seed << ") step " << step << ": "
                              << op;
  }
  Reopen();
  EXPECT_EQ(Difference(ids, now), "");

  // Everything goes: the listed values with the individual's record, then the fixed slots.
  for (std::uint32_t id : ids) {
    FactValue_DeleteAllInd(file_, id);
    EXPECT_EQ(FieldRef_IndHasRecord(file_, id), 0);
    for (FIELDCODE code : kCodes) {
      if (IsBuiltIn(code)) FactValue_DeleteInd(file_, id, code, 0, 1);
    }
  }
  EXPECT_EQ(Block_GetUsed(file_), blocks_before);
}

INSTANTIATE_TEST_SUITE_P(Runs, FactValueModelTest, ::testing::ValuesIn(kRuns));

}  // namespace
