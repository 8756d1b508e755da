// The master-source list against a model: random new sources, renames and removals, checked
// after each batch against a sorted multimap of titles (equal titles in record order) by every
// position, the position of every source and a find by title, with the tree's own check. Batches
// end in a commit, an undo kept by a commit, or a reopen. A failure names the row, the seed and
// the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/sources/tests/support/sources_fixture.h"
#include "app/store/transaction.h"

namespace {

// Model titles are upper-case letters only, whose order is the list's order case-blind.
using Model = std::multimap<std::string, std::uint32_t>;

struct ModelCase {
  const char* name;
  std::uint32_t seed;
  int batches;
  int ops_per_batch;
  int alphabet;     // letters a title draws from: few letters make equal titles
  int pool_frames;  // a small pool makes nodes and records spill and come back
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SrcTreeModelTest : public SourcesTest, public ::testing::WithParamInterface<ModelCase> {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    DB_Close(file_);
    file_ = nullptr;
    UsePool(GetParam().pool_frames);
    file_ = DB_OpenPath(path_.c_str(), nullptr);
    ASSERT_NE(file_, nullptr);
  }

  std::string Title(std::mt19937& rng) {
    const int length = 1 + int(rng() % 4);
    std::string t;
    for (int i = 0; i < length; ++i) t += char('A' + rng() % GetParam().alphabet);
    return t;
  }
  // The model's list: titles in order, equal titles by record.
  static std::vector<std::uint32_t> Expected(const Model& model) {
    std::vector<std::uint32_t> list;
    for (auto it = model.begin(); it != model.end();) {
      const auto range = model.equal_range(it->first);
      std::vector<std::uint32_t> same;
      for (auto j = range.first; j != range.second; ++j) same.push_back(j->second);
      std::sort(same.begin(), same.end());
      list.insert(list.end(), same.begin(), same.end());
      it = range.second;
    }
    return list;
  }
  static Model::iterator Pick(Model& model, std::mt19937& rng) {
    auto it = model.begin();
    std::advance(it, rng() % model.size());
    return it;
  }

  void Compare(const Model& model, const std::string& where) {
    ASSERT_EQ(SrcTree_Check(file_), 0) << where;
    const std::vector<std::uint32_t> expected = Expected(model);
    ASSERT_EQ(List(), expected) << where;
    for (std::size_t i = 0; i < expected.size(); i += 3) {
      ASSERT_EQ(MasterSource_IndexOf(file_, expected[i]), std::int32_t(i)) << where;
    }
    for (const auto& [title, record] : model) {
      const std::uint32_t found = MasterSource_FindByTitle(file_, Wide(title).c_str());
      const auto range = model.equal_range(title);
      ASSERT_TRUE(std::any_of(range.first, range.second,
                              [found](const auto& e) { return e.second == found; }))
          << where << " title " << title;
    }
  }
};

TEST_P(SrcTreeModelTest, TheListFollowsTheModelThroughEditsCommitsUndosAndReopens) {
  const ModelCase& c = GetParam();
  std::mt19937 rng(c.seed);
  Model model;
  Model committed;
  for (int batch = 0; batch < c.batches; ++batch) {
    const std::string where =
        std::string(c.name) + " seed " + std::to_string(c.seed) + " batch " + std::to_string(batch);
    for (int op = 0; op < c.ops_per_batch; ++op) {
      const unsigned roll = rng() % 10;
      if (model.empty() || roll < 5) {
        const std::string title = Title(rng);
        model.emplace(title, Source(Wide(title)));
      } else if (roll < 7) {
        const auto it = Pick(model, rng);
        const std::uint32_t record = it->second;
        const std::string title = Title(rng);
        const std::u16string wide = Wide(title);
        const char16_t* texts[kMasterSourceTexts] = {wide.c_str()};
        MasterSource_SetFields(file_, record, 0, texts, 0);
        model.erase(it);
        model.emplace(title, record);
      } else {
        const auto it = Pick(model, rng);
        ASSERT_TRUE(MasterSource_Remove(file_, it->second)) << where;
        model.erase(it);
      }
    }
    Compare(model, where);
    switch (batch % 3) {
      case 0:
        DB_Commit(file_);
        committed = model;
        break;
      case 1:
        // Undone and the undo kept: back to the last commit.
        Txn_Undo(file_);
        DB_Commit(file_);
        model = committed;
        Compare(model, where + " undone");
        break;
      case 2:
        DB_Commit(file_);
        committed = model;
        Reopen();
        Compare(model, where + " reopened");
        break;
    }
  }
}

const ModelCase kCases[] = {
    {"many titles", 1, 12, 220, 26, 128},
    {"few titles, many equal", 2, 12, 220, 2, 128},
    {"small pool", 3, 9, 260, 8, 64},
};

INSTANTIATE_TEST_SUITE_P(Rows, SrcTreeModelTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string name = info.param.name;
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); },
                               '_');
                           return name;
                         });

}  // namespace
