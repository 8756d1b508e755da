// The step generator against a model: a report whose steps write texts of random sizes in
// random pieces, each piece stamped with a running number the report checkpoints and restores.
// Overflows (steps larger than what is left, tiny pools) must leave the text byte for byte the
// one written without hindrance; a pool too small for the report must give a well-formed text
// that ends after its last whole step, closed by the notice and the brace, and say it was cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/reports/narrative/gen_report.h"
#include "platform/richtext/xlat_context.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

// Steps of given sizes; step i is written in pieces of at most `piece` bytes. Each piece holds
// the running number, which a retried step must start again from where it stood.
class ModelReport : public GenRpt {
 public:
  ModelReport(std::vector<std::uint32_t> sizes, std::uint32_t piece)
      : GenRpt(nullptr), sizes_(std::move(sizes)), piece_(piece) {}

  // The text of step i as an unhindered run writes it, given the running number before it.
  static std::string StepText(std::uint32_t size, std::uint32_t piece, std::uint32_t* running) {
    std::string text;
    while (text.size() < size) {
      std::string p = "[" + std::to_string((*running)++) + "]";
      const std::size_t n = std::min<std::size_t>(piece, size - text.size());
      p.resize(n, char('a' + n % 26));
      text += p;
    }
    return text;
  }

  std::uint32_t WriteStep(std::uint32_t step, char* out) override {
    ++writes;
    const std::string text = StepText(sizes_[step], piece_, &running_);
    std::uint32_t n = 0;
    for (std::size_t at = 0; at < text.size(); at += piece_) {
      n += GenRpt_PutString(this, out + n, std::string_view(text).substr(at, piece_));
    }
    return n;
  }
  void Prepare() override { ++prepares; }
  void ResetAfterOverflow() override { ++resets; }
  std::uint32_t ClosingSize() override { return 7; }
  std::uint32_t WriteClosing(char* out) override { return GenRpt_PutString(this, out, "CLOSING"); }
  std::uint32_t Checkpoint() override { return running_; }
  void Restore(std::uint32_t token) override { running_ = token; }
  std::uint32_t StepCount() override { return std::uint32_t(sizes_.size()); }

  int writes = 0, prepares = 0, resets = 0;

 private:
  std::vector<std::uint32_t> sizes_;
  std::uint32_t piece_;
  std::uint32_t running_ = 0;
};

class StepGeneratorTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    header_ = Header();
  }
  void TearDown() override {
    GenRpt_FreeMemory();
    Ini_PutString("Options", "GenReportsMemSize", nullptr);
    ProgramTest::TearDown();
  }
  static void UsePool(std::uint32_t bytes) {
    Ini_PutString("Options", "GenReportsMemSize", std::to_string(bytes).c_str());
    GenRpt_InitMemory();
  }
  // The header the base writes, from a report of no steps.
  static std::string Header() {
    UsePool(kGenRptDefaultPool);
    ModelReport empty({}, 1);
    const std::string text = GenRpt_BuildText(&empty);
    EXPECT_EQ(text.substr(text.size() - 8), "CLOSING}") << "no steps: header and trailer";
    return text.substr(0, text.size() - 8);
  }
  std::string header_;
};

struct Case {
  const char* name;
  std::uint32_t pool;
  std::uint32_t steps;
  std::uint32_t max_step;
  std::uint32_t piece;
  unsigned seed;
};

TEST_F(StepGeneratorTest, OverflowsLeaveTheTextOfAnUnhinderedRun) {
  const Case cases[] = {
      {"small steps, default pool", kGenRptDefaultPool, 400, 3000, 97, 1},
      {"steps larger than a block", kGenRptDefaultPool, 12, 600000, 4096, 2},
      {"many pieces per step", 4u << 20, 60, 50000, 13, 3},
      {"a pool that just holds it", 3u << 20, 20, 120000, 1000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsePool(c.pool);
    std::mt19937 random(c.seed);
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t i = 0; i < c.steps; ++i) sizes.push_back(random() % c.max_step + 1);
    std::string expected = header_;
    std::uint32_t running = 0;
    for (std::uint32_t size : sizes) expected += ModelReport::StepText(size, c.piece, &running);
    expected += "CLOSING}";
    ASSERT_LE(expected.size(), c.pool) << "the case is meant to fit";

    ModelReport report(sizes, c.piece);
    const std::string text = GenRpt_BuildText(&report);
    EXPECT_FALSE(GenRpt_WasCut(&report));
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected)
        << "first difference at "
        << std::mismatch(text.begin(), text.end(), expected.begin()).first - text.begin();
    EXPECT_EQ(report.prepares, 1);
    EXPECT_EQ(report.writes, int(c.steps) + report.resets) << "each overflow rewrites one step";
    EXPECT_EQ(report.textLength, text.size());
    // A second build of the same object starts again from step 0 with one block.
    const std::string again = GenRpt_BuildText(&report);
    EXPECT_EQ(again.size(), text.size());
  }
}

TEST_F(StepGeneratorTest, APoolTooSmallCutsAfterTheLastWholeStep) {
  const std::uint32_t pool = kGenRptMinPool;
  UsePool(1000);  // below the floor: taken as the floor
  ASSERT_EQ(GenRpt_PoolSize(), pool);
  const std::vector<std::uint32_t> sizes(40, 20000);
  ModelReport report(sizes, 500);
  const std::string text = GenRpt_BuildText(&report);
  EXPECT_TRUE(GenRpt_WasCut(&report));
  EXPECT_LE(text.size(), pool);
  // Whole steps, then the notice and the brace.
  std::string steps;
  std::uint32_t running = 0;
  std::size_t whole = 0;
  while (whole < sizes.size()) {
    std::uint32_t r = running;
    const std::string next = ModelReport::StepText(sizes[whole], 500, &r);
    if (text.compare(header_.size() + steps.size(), next.size(), next) != 0) break;
    steps += next;
    running = r;
    ++whole;
  }
  EXPECT_GT(whole, 5u);
  EXPECT_LT(whole, sizes.size());
  const std::string tail = text.substr(header_.size() + steps.size());
  EXPECT_NE(tail.find(String_Load(kStrReportCutNotice)), std::string::npos) << tail;
  EXPECT_EQ(tail.back(), '}');
  EXPECT_EQ(tail.find("CLOSING"), std::string::npos) << "the closing is left out";
  // Well-formed: the engine imports it.
  ModelReport imported(sizes, 500);
  GenRpt_BuildDocument(&imported);
  EXPECT_TRUE(GenRpt_WasCut(&imported));
  EXPECT_GT(pgTextSize(PgXlat_Document(imported.document)), 0);
}

TEST_F(StepGeneratorTest, PoolSettingIsBounded) {
  const struct {
    std::int64_t setting;
    std::uint32_t pool;
  } rows[] = {{0, kGenRptMinPool},
              {-5, kGenRptMaxPool},  // read as unsigned: a huge request
              {262143, kGenRptMinPool},
              {1 << 20, 1 << 20},
              {std::int64_t(kGenRptMaxPool) + 1, kGenRptMaxPool}};
  for (const auto& row : rows) {
    EXPECT_EQ(GenRpt_BoundPoolSize(row.setting < 0 ? std::uint32_t(row.setting) : row.setting),
              row.pool)
        << row.setting;
  }
  Ini_PutString("Options", "GenReportsMemSize", nullptr);
  GenRpt_InitMemory();
  EXPECT_EQ(GenRpt_PoolSize(), kGenRptDefaultPool) << "unset";
}

TEST_F(StepGeneratorTest, OtherErrorsOfAStepReachTheCaller) {
  class Failing : public ModelReport {
   public:
    Failing() : ModelReport({10, 10, 10}, 5) {}
    std::uint32_t WriteStep(std::uint32_t step, char* out) override {
      if (step == 1) ErrorLongJmp(605);
      return ModelReport::WriteStep(step, out);
    }
  } report;
  EXPECT_EQ(Raised([&] { GenRpt_BuildText(&report); }), 605);
  ErrorClear();
  // The pool is free again for the next build.
  ModelReport next({10}, 5);
  std::uint32_t running = 0;
  EXPECT_EQ(GenRpt_BuildText(&next), header_ + ModelReport::StepText(10, 5, &running) + "CLOSING}");
}

}  // namespace
