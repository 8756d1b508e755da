// Citing, unciting, replacing, deleting individuals, removing and purging master sources, run at
// random against a model of every value's citations; after each step every source's use count
// and the sorted list must agree with the model, and now and then every list as stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/names/tests/support/citation_fixture.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/ind_fields.h"

namespace {

using ValueKey = std::tuple<std::uint32_t, FIELDCODE, std::uint32_t>;  // individual, fact, index

// One run of the random test. The seed alone forms the test name, so two cases may not share one.
struct ModelCase {
  unsigned seed;
  int steps;
};

// Holds the model beside the open file. Each operation of the test body is made once on the file
// and once on the model, and the checks then compare the two, so a new operation has to update
// both before the step ends.
class CitationModelTest : public CitationTest, public ::testing::WithParamInterface<ModelCase> {
 protected:
  std::uint32_t NewPerson() {
    const std::uint32_t id = Ind_Create(file_);
    // Dated births and deaths: deleting their last citation never takes the value with it.
    Ind_SetFactDate(file_, id, IND_DATE_0, (1900u << 16) | 1u, 0);
    Ind_SetFactDate(file_, id, IND_DATE_1, (1970u << 16) | 1u, 0);
    people_.push_back(id);
    return id;
  }
  // Counts citations, not lists: a value that cites the source twice adds two uses.
  std::uint32_t Expected(std::uint32_t source) const {
    std::uint32_t uses = 0;
    for (const auto& [key, list] : model_)
      uses += std::uint32_t(std::count(list.begin(), list.end(), source));
    return uses;
  }
  // An ASSERT leaves only this helper, hence the ASSERT_NO_FATAL_FAILURE around its calls. The
  // file's list is sorted by number to match the order of sources_, so this proves which sources
  // are listed, not their order.
  void CheckUses(const std::string& step) {
    for (std::uint32_t s : sources_) ASSERT_EQ(Uses(s), Expected(s)) << step << " source " << s;
    std::vector<std::uint32_t> listed = List();
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, std::vector<std::uint32_t>(sources_.begin(), sources_.end())) << step;
  }
  void CheckLists(const std::string& step) {
    // Values whose last citation went keep an empty list in the model, so they are checked to
    // count 0.
    for (const auto& [key, list] : model_) {
      const auto& [id, code, index] = key;
      // The count comes first: Citation_NthInList is given no individual or fact and reads the
      // list counted last.
      ASSERT_EQ(Citation_CountInd(file_, id, code, index, 0), list.size()) << step;
      for (std::uint32_t n = 1; n <= list.size(); ++n) {
        ASSERT_EQ(Citation_NthInList(file_, n, 0), list[n - 1]) << step << " citation " << n;
      }
    }
  }

  std::vector<std::uint32_t> people_;
  std::set<std::uint32_t> sources_;
  // Sources of each value's citations in stored order, 0 for a citation without source.
  std::map<ValueKey, std::vector<std::uint32_t>> model_;
};

TEST_P(CitationModelTest, UseCountsFollowTheCitations) {
  std::mt19937 random(GetParam().seed);
  // n must not be 0. Plain modulo on mt19937 gives the same choices for a seed with every standard
  // library.
  auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
  const FIELDCODE user =
      Fact_FieldForNumber(file_, FactLabel_FindOrDefine(file_, 0, "Trade", 1), 0);
  // Built-in facts take values 0 and 1; the user-defined one its first only, so that no value
  // is ever renumbered under the model.
  const std::vector<std::pair<FIELDCODE, std::uint32_t>> values = {
      {IND_DATE_0, 0}, {IND_DATE_1, 0}, {IND_DATE_5, 0}, {IND_DATE_5, 1}, {IND_NAME, 0}, {user, 0}};
  // The fixture's individual needs the same dates as those from NewPerson, or uncitings could
  // remove its birth and shift the values.
  Ind_SetFactDate(file_, id_, IND_DATE_0, (1900u << 16) | 1u, 0);
  Ind_SetFactDate(file_, id_, IND_DATE_1, (1970u << 16) | 1u, 0);
  people_.push_back(id_);
  for (int i = 0; i < 2; ++i) NewPerson();
  int titles = 0;
  auto fresh = [&] {
    // The counter never goes back, so a title is not used twice, even after its source is removed.
    const std::string digits = std::to_string(titles++);
    const std::uint32_t s = Source(u"Source " + std::u16string(digits.begin(), digits.end()));
    EXPECT_NE(s, 0u);
    sources_.insert(s);
  };
  for (int i = 0; i < 4; ++i) fresh();

  for (int step = 0; step < GetParam().steps; ++step) {
    // Out of 20: 11 cite, 2 uncite, 1 replaces, 2 delete a person, 1 removes a source, 3 purge.
    const int op = int(pick(20));
    std::string what;
    std::vector<std::uint32_t> source_list(sources_.begin(), sources_.end());
    if (op < 11) {  // cite
      const std::uint32_t id = people_[pick(people_.size())];
      const auto [code, index] = values[pick(values.size())];
      const std::uint32_t s = pick(5) == 0 ? 0 : source_list[pick(source_list.size())];
      what = "cite " + std::to_string(s);
      ASSERT_TRUE(Cite(id, code, s, u"n", index)) << step;
      // The key holds the fact's citation-list code, which addresses the same list as the fact's
      // own code, so the branches below can pass it back.
      model_[{id, Field_FactPart(file_, code, kValueCitationList), index}].push_back(s);
    } else if (op < 14) {  // uncite or replace
      std::vector<ValueKey> cited;
      for (const auto& [key, list] : model_) {
        if (!list.empty()) cited.push_back(key);
      }
      // Nothing has changed, so the step's checks can be skipped.
      if (cited.empty()) continue;
      const ValueKey key = cited[pick(cited.size())];
      const auto& [id, code, index] = key;
      std::vector<std::uint32_t>& list = model_[key];
      // Citation numbers start at 1: a pick of 2 in a list of three is citation 3, at list[2].
      const std::uint32_t n = std::uint32_t(pick(list.size())) + 1;
      if (op < 13) {
        what = "uncite";
        Citation_DeleteNthInd(file_, id, code, n, index, 0);
        list.erase(list.begin() + (n - 1));
      } else {
        what = "replace";
        // May pick the source already cited; the counts must then stay as they are.
        const std::uint32_t s = source_list[pick(source_list.size())];
        ASSERT_TRUE(Citation_ReplaceInd(file_, id, code, n, s, u"r", u"", u"", u"", index, 0, 0));
        list[n - 1] = s;
      }
    } else if (op < 16) {  // delete a person
      if (people_.size() < 2) continue;
      const std::size_t at = pick(people_.size());
      const std::uint32_t id = people_[at];
      what = "delete " + std::to_string(id);
      Ind_Delete(file_, id);
      people_.erase(people_.begin() + std::ptrdiff_t(at));
      // Erased before NewPerson, so that a new record given the same number would start without
      // citations.
      for (auto it = model_.begin(); it != model_.end();) {
        it = std::get<0>(it->first) == id ? model_.erase(it) : std::next(it);
      }
      NewPerson();
    } else if (op < 17) {  // remove a source: every citation of it goes
      if (source_list.empty()) continue;
      const std::uint32_t s = source_list[pick(source_list.size())];
      what = "remove " + std::to_string(s);
      ASSERT_TRUE(MasterSource_Remove(file_, s));
      sources_.erase(s);
      for (auto& [key, list] : model_)
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
      fresh();
    } else {  // purge
      what = "purge";
      std::uint32_t unused = 0;
      // The model settles what is unused before the file is purged, so the returned count is
      // checked against an independent one.
      for (auto it = sources_.begin(); it != sources_.end();) {
        if (Expected(*it) == 0) {
          it = sources_.erase(it);
          ++unused;
        } else {
          ++it;
        }
      }
      ASSERT_EQ(MasterSource_PurgeUnused(file_), unused) << step;
    }
    while (sources_.size() < 4) fresh();
    ASSERT_NO_FATAL_FAILURE(CheckUses("step " + std::to_string(step) + " " + what));
    // Steps 24, 49 and so on to 299 in a run of 300.
    if (step % 25 == 24) {
      ASSERT_NO_FATAL_FAILURE(CheckLists("step " + std::to_string(step)));
    }
  }
  ASSERT_NO_FATAL_FAILURE(CheckLists("end"));
  // The counts must also hold when read back from the stored file.
  Reopen();
  ASSERT_NO_FATAL_FAILURE(CheckUses("reopened"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CitationModelTest,
                         ::testing::Values(ModelCase{1, 300}, ModelCase{2, 300}, ModelCase{3, 300}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           return "seed" + std::to_string(info.param.seed);
                         });

}  // namespace
