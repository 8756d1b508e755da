// Individuals created and deleted at random across commits, undos, redos and reopens, against
// a model of the slots: the live ids, the free list in order, the deleted list in order and the
// limit, as of the last commit and now. Each row of the table is one run; a failure names the
// row, the seed and the step.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/records/ind_record.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/block.h"
#include "app/store/transaction.h"

namespace {

// One state of the record slots. The limit is one past the highest id that exists, and the free
// list is kept in order because its head is the next id to be given out.
struct Slots {
  std::set<std::uint32_t> live;
  std::deque<std::uint32_t> free;  // front: the head
  std::uint32_t limit = 0;

  // Slots come 32 at a time. The first page gives only 1 to 31, since id 0 is not a record, and
  // the next gives 32 to 63.
  void AddPage(std::deque<std::uint32_t>* ids) {
    for (std::uint32_t id = limit; id < limit + 32; ++id) {
      if (id != 0) ids->push_back(id);
    }
    limit += 32;
  }
};

// Tells Commit and Undo what the current state is: equal to the last commit, changed since, taken
// back, or brought forward again.
enum class Mode { kClean, kChanged, kUndone, kRedone };

struct Model {
  Slots committed, now, redo;
  std::deque<std::uint32_t> deleted, redo_deleted;  // front: the head
  Mode mode = Mode::kClean;

  std::uint32_t Create() {
    // A page is added only when no free slot is left; otherwise the limit stays.
    if (now.free.empty()) now.AddPage(&now.free);
    const std::uint32_t id = now.free.front();
    now.free.pop_front();
    now.live.insert(id);
    mode = Mode::kChanged;
    return id;
  }
  // Passes over the free list so that the new ids are consecutive. With a limit of 32 and n = 40
  // the pages reach 96: ids 32 to 71 become live, and 72 to 95 go to the back of the free list.
  std::uint32_t CreateMany(std::uint32_t n) {
    const std::uint32_t first = now.limit == 0 ? 1 : now.limit;
    std::deque<std::uint32_t> ids;
    while (now.limit < first + n) now.AddPage(&ids);
    for (std::uint32_t id : ids) {
      if (id < first + n) {
        now.live.insert(id);
      } else {
        now.free.push_back(id);
      }
    }
    mode = Mode::kChanged;
    return first;
  }
  // The id goes to the deleted list and not to the free one, so it cannot be given out again
  // before a commit.
  void Delete(std::uint32_t id) {
    now.live.erase(id);
    deleted.push_front(id);
    mode = Mode::kChanged;
  }
  void Commit() {
    if (mode == Mode::kClean) return;
    // After an undo, the deleted list still holds the deletions that were taken back, so they must
    // not be freed.
    if (mode != Mode::kUndone) {
      // Pushing from the head reverses the order: after deleting 5 and then 7 the list is 7, 5,
      // and the free list then starts with 5, 7.
      for (std::uint32_t id : deleted) now.free.push_front(id);
    }
    deleted.clear();
    committed = now;
    mode = Mode::kClean;
  }
  // Leaves the deleted list as it was; the mode tells Commit and Difference to ignore it.
  void Undo() {
    redo = now;
    redo_deleted = deleted;
    now = committed;
    mode = Mode::kUndone;
  }
  void Redo() {
    now = redo;
    deleted = redo_deleted;
    // Not kUndone, so that the next commit frees the restored deletions.
    mode = Mode::kRedone;
  }
};

struct RunCase {
  const char* name;
  unsigned seed;
  int steps;
  int pool_frames;
  std::uint32_t many_max;  // the largest run of Ind_CreateMany
  int undo_weight;         // of 100
  int reopen_weight;       // of 100
};

// Found by GoogleTest through the argument type, so that a failing run is shown by its name and
// not as raw bytes.
void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

constexpr RunCase kRuns[] = {
    {"single creates and deletes", 1, 500, 128, 0, 10, 2},
    {"runs of new individuals", 2, 300, 128, 70, 10, 2},
    {"a pool small enough to spill", 3, 300, 64, 200, 15, 3},
    {"mostly undo and redo", 4, 400, 128, 40, 40, 0},
};

class IndRecordModelTest : public IndRecordTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  // The first difference between the file and the model, empty when there is none.
  std::string Difference(const Model& model) const {
    std::ostringstream out;
    // The limit and the counts come before the lists and the single ids, so the message names the
    // broadest difference.
    if (Ind_Limit(file_) != model.now.limit) {
      out << "limit " << Ind_Limit(file_) << " != " << model.now.limit;
    } else if (Ind_InUseCount(file_) != model.now.live.size()) {
      out << "in use " << Ind_InUseCount(file_) << " != " << model.now.live.size();
    } else if (FreeList() !=
               std::vector<std::uint32_t>(model.now.free.begin(), model.now.free.end())) {
      out << "free list differs";
    } else if (model.mode != Mode::kUndone &&
               DeletedList() !=
                   std::vector<std::uint32_t>(model.deleted.begin(), model.deleted.end())) {
      out << "deleted list differs";
    } else {
      for (std::uint32_t id = 1; id < model.now.limit; ++id) {
        if (Ind_IsLive(file_, id) != (model.now.live.count(id) != 0)) {
          out << "id " << id << " live " << Ind_IsLive(file_, id);
          break;
        }
      }
    }
    return out.str();
  }
};

TEST_P(IndRecordModelTest, SlotsFollowTheModel) {
  const RunCase& run = GetParam();
  // A different pool can only be set up with the file closed here, so the file is opened again
  // after UsePool.
  if (run.pool_frames != 128) {
    DB_Close(file_);
    UsePool(run.pool_frames);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }
  std::mt19937 random(run.seed);
  // A plain remainder of the generator's output gives the same steps on every platform, which the
  // standard distributions do not promise.
  auto roll = [&](int n) { return int(random() % unsigned(n)); };
  Model model;
  for (int step = 0; step < run.steps; ++step) {
    std::string op;
    // With weights 10 and 2 the ranges are: undo or redo below 10, reopen to 11, commit to 21,
    // delete to 54, a run to 61, and single creates above.
    const int dice = roll(100);
    const bool undone = model.mode == Mode::kUndone;
    if (dice < run.undo_weight) {
      // There is one level of undo, so a second roll brings the changes back. When nothing has
      // changed, the step does nothing but is still compared.
      if (undone) {
        op = "redo";
        Txn_Redo(file_);
        model.Redo();
      } else if (model.mode != Mode::kClean) {
        op = "undo";
        Txn_Undo(file_);
        model.Undo();
      }
    } else if (dice < run.undo_weight + run.reopen_weight) {
      op = "reopen";
      Reopen();
      // Reopening keeps the current state, so the model treats it as a commit.
      model.Commit();
    } else if (dice < run.undo_weight + run.reopen_weight + 10 || undone) {
      // Also taken for any other roll while undone, so records are never changed on top of an
      // undone state.
      op = "commit";  // as a new step starts
      DB_Commit(file_);
      model.Commit();
    } else if (dice < 55 && !model.now.live.empty()) {
      auto it = model.now.live.begin();
      std::advance(it, roll(int(model.now.live.size())));
      const std::uint32_t id = *it;
      op = "delete " + std::to_string(id);
      Ind_Delete(file_, id);
      model.Delete(id);
    } else if (dice < 62 && run.many_max > 0) {
      const std::uint32_t n = 1 + std::uint32_t(roll(int(run.many_max)));
      op = "create " + std::to_string(n);
      const std::uint32_t first = Ind_CreateMany(file_, n);
      // The model takes its own step inside the assertion, so this line must not be removed as a
      // mere check.
      ASSERT_EQ(first, model.CreateMany(n)) << run.name << " step " << step << ": " << op;
    } else {
      op = "create";
      const std::uint32_t id = Ind_Create(file_);
      ASSERT_EQ(id, model.Create()) << run.name << " step " << step << ": " << op;
    }
    const std::string difference = Difference(model);
    ASSERT_EQ(difference, "") << run.name << " (seed " << run.seed << ") step " << step << ": "
                              << op;
  }
  // Saves whatever the last step left uncommitted and compares what is read back from the file.
  Reopen();
  model.Commit();
  EXPECT_EQ(Difference(model), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, IndRecordModelTest, ::testing::ValuesIn(kRuns));

}  // namespace
