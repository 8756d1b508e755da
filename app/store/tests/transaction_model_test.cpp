// Random steps, writes, commits, undos, redos and reopens against a model of the pages: after
// every operation each page and a header field read what the model says, and the pool passes
// its self-check. One harness, run for each row of a table of configurations.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "app/store/family_file_internal.h"
#include "app/store/page_pool.h"
#include "app/store/tests/support/family_file_fixture.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"

namespace {

struct Config {
  int pool_frames;
  std::uint32_t pages;  // pages per stream the operations touch
  int kinds;            // how many of the transactional streams
  int operations;
  unsigned seed;
};

std::ostream& operator<<(std::ostream& os, const Config& c) {
  return os << "pool " << c.pool_frames << ", pages " << c.pages << ", kinds " << c.kinds
            << ", seed " << c.seed;
}

constexpr std::uint32_t kKinds[] = {kPageInd, kPageAux, kPageNameIndex, kPageBirthIndex,
                                    kPageSourceIndex};

// The model: what is committed, and the one uncommitted step.
struct Model {
  using Pages = std::map<std::pair<std::uint32_t, std::uint32_t>, int>;
  Pages committed;
  std::map<std::uint32_t, std::uint32_t> committed_size;  // pages per stream
  std::uint32_t committed_counter = 0;
  Pages step;
  std::uint32_t step_counter = 0;
  bool changed = false;  // a step is pending (undone or not)
  bool undone = false;

  void Commit() {
    if (changed && !undone) {
      for (const auto& [key, value] : step) {
        committed[key] = value;
        committed_size[key.first] = std::max(committed_size[key.first], key.second + 1);
      }
      committed_counter = step_counter;
    }
    step.clear();
    changed = undone = false;
  }
  int Expected(std::uint32_t kind, std::uint32_t page) const {
    if (changed && !undone) {
      auto it = step.find({kind, page});
      if (it != step.end()) return it->second;
    }
    auto it = committed.find({kind, page});
    return it == committed.end() ? 0 : it->second;
  }
  std::uint32_t Counter() const { return changed && !undone ? step_counter : committed_counter; }
};

class TransactionModelTest : public FamilyFileTest, public ::testing::WithParamInterface<Config> {
 protected:
  // Every page a reader may ask for: within the committed streams, and the step's own pages
  // while it shows. (A page past the end of its stream would come back as a new zero page, which
  // is a change of its own.)
  void CheckAll(FamilyFile* file, const Model& model, const std::string& where) {
    for (int k = 0; k < GetParam().kinds; ++k) {
      const std::uint32_t kind = kKinds[k];
      const auto size = model.committed_size.count(kind) ? model.committed_size.at(kind) : 0u;
      for (std::uint32_t page = 0; page < GetParam().pages; ++page) {
        const bool in_step = model.changed && !model.undone && model.step.count({kind, page});
        if (page >= size && !in_step) continue;
        ASSERT_EQ(ReadPage(file, kind, page), model.Expected(kind, page))
            << where << ": kind " << kind << " page " << page;
      }
    }
    ASSERT_EQ(Le_Get32(DB_Image(file), kGdIndInUse.offset), model.Counter()) << where;
    ASSERT_EQ(PoolProblems(), "") << where;
  }
};

TEST_P(TransactionModelTest, PagesAlwaysReadAsTheModelSays) {
  const Config& config = GetParam();
  UsePool(config.pool_frames);
  const std::string path = Path("model.gvx");
  FamilyFile* file = DB_CreateDefault(path.c_str());
  Model model;
  std::mt19937 rng(config.seed);
  int value = 1;
  for (int i = 0; i < config.operations; ++i) {
    std::ostringstream where;
    const int choice = static_cast<int>(rng() % 100);
    if (choice < 55) {
      // A step of a few writes; as every feature does, it begins with Undo_Begin when the last
      // step is undone or by chance.
      if (model.undone || rng() % 4 == 0) {
        Undo_Begin(file, 12);
        model.Commit();
      }
      const int writes = 1 + static_cast<int>(rng() % (config.pages / 2 + 1));
      for (int w = 0; w < writes; ++w) {
        const std::uint32_t kind = kKinds[rng() % config.kinds];
        const std::uint32_t page = rng() % config.pages;
        value = value % 250 + 1;
        WritePage(file, kind, page, static_cast<std::uint8_t>(value));
        model.step[{kind, page}] = value;
      }
      model.step_counter = static_cast<std::uint32_t>(i);
      Le_Put32(DB_Image(file), kGdIndInUse.offset, model.step_counter);
      model.changed = true;
      model.undone = false;
      where << "op " << i << " write";
    } else if (choice < 70) {
      DB_Commit(file);
      model.Commit();
      where << "op " << i << " commit";
    } else if (choice < 92) {
      Undo_Toggle(file);
      if (model.changed) model.undone = !model.undone;
      where << "op " << i << " toggle";
    } else {
      DB_Close(file);
      model.Commit();
      file = DB_OpenPath(path.c_str(), nullptr);
      ASSERT_NE(file, nullptr);
      where << "op " << i << " reopen";
    }
    ASSERT_EQ(DB_GetMode(file) != kModeClean, model.changed) << where.str();
    CheckAll(file, model, where.str());
    if (HasFatalFailure()) break;
  }
  DB_Close(file);
}

INSTANTIATE_TEST_SUITE_P(Configs, TransactionModelTest,
                         ::testing::Values(Config{64, 30, 2, 300, 1}, Config{64, 150, 2, 200, 2},
                                           Config{64, 200, 5, 150, 3}, Config{128, 100, 5, 200, 4},
                                           Config{96, 400, 1, 120, 5}, Config{64, 2100, 1, 40, 6}));

}  // namespace
