// Count vectors: operations on random vectors against numpy (tests/count_vector_oracle.py), the
// binary, text and percentile formats, the readers' bounds, and the shape cases that matter.
#include "app/familypage/estimate/count_vector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/files.h"
#include "wrapper/error.h"

namespace {

struct VecDeleter {
  void operator()(CountVector* v) const { CountVec_Free(&v); }
};
using Vec = std::unique_ptr<CountVector, VecDeleter>;

Vec Make(std::vector<std::uint32_t> counts, std::int32_t first) {
  return Vec(new CountVector(counts.data(), std::uint32_t(counts.size()), first));
}

std::vector<std::uint32_t> Counts(const CountVector* v) {
  return std::vector<std::uint32_t>(v->counts, v->counts + v->count);
}

std::uint64_t Sum(const CountVector* v) {
  return std::accumulate(v->counts, v->counts + v->count, std::uint64_t{0});
}

std::string Show(const CountVector* v) {
  std::uint32_t a = 0, b = v->count;
  while (a < b && v->counts[a] == 0) ++a;
  while (b > a && v->counts[b - 1] == 0) --b;
  if (a == b) return "empty";
  std::string s = std::to_string(v->first + std::int32_t(a)) + ":";
  for (std::uint32_t i = a; i < b; ++i) s += std::to_string(v->counts[i]) + (i + 1 < b ? "," : "");
  return s;
}

std::string Range(std::uint32_t r) {
  if (r == 0) return "0";
  return std::to_string(CountVec_RangeLow(r)) + "," + std::to_string(CountVec_RangeHigh(r));
}

// The code an operation unwound with (0 when it finished).
template <typename Work>
ErrorCode Raised(Work&& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0) ErrorClear();
  return code;
}

// A random distribution adding up to `total`: a hump of random width and place, with noise.
Vec RandomVector(std::mt19937& rng, std::uint32_t total) {
  const std::uint32_t n = 1 + rng() % 130;
  const std::int32_t first = std::int32_t(rng() % 400) - 200;
  std::vector<double> w(n);
  const double peak = rng() % n, spread = 1.0 + rng() % 40;
  for (std::uint32_t i = 0; i < n; ++i) {
    w[i] =
        (rng() % 4 == 0) ? double(rng() % 100) : std::exp(-0.5 * std::pow((i - peak) / spread, 2));
  }
  const double s = std::accumulate(w.begin(), w.end(), 0.0) + 1e-9;
  std::vector<std::uint32_t> counts(n);
  for (std::uint32_t i = 0; i < n; ++i) counts[i] = std::uint32_t(w[i] / s * total);
  // The rounding left over goes to the largest count, so the counts add up to the total.
  *std::max_element(counts.begin(), counts.end()) +=
      total - std::accumulate(counts.begin(), counts.end(), 0u);
  return Make(counts, first);
}

std::string Text(const CountVector* v) {
  std::string s = std::to_string(v->first) + ":";
  for (std::uint32_t i = 0; i < v->count; ++i) s += std::to_string(v->counts[i]) + ",";
  return s;
}

// Runs the numpy oracle over the cases and returns its answers, one a case.
std::vector<std::string> Oracle(const std::vector<std::string>& cases) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("gvx_count_vector_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in = dir / "cases.txt", out = dir / "expected.txt";
  {
    std::ofstream f(in);
    for (const auto& c : cases) f << c << "\n";
  }
  const std::string script = GVX_SOURCE_DIR "/app/familypage/estimate/tests/count_vector_oracle.py";
  const std::string command = "/usr/bin/python3 " + script + " " + in.string() + " " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> answers;
  std::ifstream f(out);
  for (std::string line; std::getline(f, line);) answers.push_back(line);
  std::filesystem::remove_all(dir);
  return answers;
}

TEST(CountVectorOracle, ConvolutionMergeRangesAndRescaleAgreeWithNumpy) {
  std::mt19937 rng(20240517);
  std::vector<std::string> cases, ours;
  for (int k = 0; k < 60; ++k) {
    Vec v = RandomVector(rng, 65535), w = RandomVector(rng, 65535);
    cases.push_back("conv|" + Text(v.get()) + "|" + Text(w.get()));
    Vec result(CountVec_Copy(v.get()));
    CountVec_Convolve(result.get(), w.get());
    EXPECT_EQ(result->total, w->total);
    EXPECT_LE(std::max(Sum(result.get()), std::uint64_t(w->total)) -
                  std::min(Sum(result.get()), std::uint64_t(w->total)),
              1u)
        << "the convolution keeps w's total within one unit";
    ours.push_back(Show(result.get()));
  }
  for (int k = 0; k < 40; ++k) {
    // Vectors of one total (the estimator averages distributions that each stand for 1).
    const int n = 1 + int(rng() % 6);
    std::vector<Vec> list;
    std::vector<CountVector*> raw;
    std::string c = "merge|65535";
    for (int i = 0; i < n; ++i) {
      list.push_back(RandomVector(rng, 65535));
      raw.push_back(list.back().get());
      c += "|" + Text(raw.back());
    }
    cases.push_back(c);
    Vec dst = Make({}, 0);
    CountVec_Merge(dst.get(), raw.data(), std::uint32_t(n));
    EXPECT_EQ(dst->total, 65535u);
    EXPECT_EQ(Sum(dst.get()), 65535u) << "the average of equal totals keeps the total";
    ours.push_back(Show(dst.get()));
  }
  for (int k = 0; k < 60; ++k) {
    Vec v = RandomVector(rng, 10000 + rng() % 60000);
    v->total = std::uint32_t(Sum(v.get()));
    const std::uint32_t p = std::vector<std::uint32_t>{50, 60, 80, 90, 95, 98, 100}[rng() % 7];
    cases.push_back("central|" + std::to_string(p) + "|" + Text(v.get()));
    ours.push_back(Range(CountVec_CentralRange(v.get(), p)));
  }
  std::vector<std::pair<Vec, std::uint32_t>> rescaled;
  for (int k = 0; k < 40; ++k) {
    Vec v = RandomVector(rng, 1000 + rng() % 100000);
    v->total = std::uint32_t(Sum(v.get()));
    const std::uint32_t t = 1000 + rng() % 65000;
    cases.push_back("rescale|" + std::to_string(t) + "|" + Text(v.get()));
    CountVec_Rescale(v.get(), t);
    EXPECT_EQ(v->total, t);
    EXPECT_LE(t - Sum(v.get()), 1u) << "a rescale keeps its total within one unit";
    rescaled.emplace_back(std::move(v), t);
  }

  const std::vector<std::string> expected = Oracle(cases);
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i], expected[i]) << cases[i];
  }
  // Real arithmetic may land a hair either side of a whole number: running sums within one.
  for (std::size_t i = 0; i < rescaled.size(); ++i) {
    const std::string& c = cases[ours.size() + i];
    const std::string& want = expected[ours.size() + i];
    const auto colon = want.find(':');
    ASSERT_NE(colon, std::string::npos) << want;
    std::map<std::int64_t, std::int64_t> by_value;
    std::int64_t x = std::stol(want.substr(0, colon));
    std::stringstream in(want.substr(colon + 1));
    for (std::string n; std::getline(in, n, ','); ++x) by_value[x] -= std::stol(n);
    const CountVector* v = rescaled[i].first.get();
    for (std::uint32_t j = 0; j < v->count; ++j)
      by_value[v->first + std::int64_t(j)] += v->counts[j];
    std::int64_t apart = 0;
    for (const auto& [value, difference] : by_value) {
      apart += difference;
      EXPECT_LE(std::abs(apart), 1) << "running sums apart at " << value << " in " << c;
    }
  }
}

TEST(CountVector, ShapeCases) {
  // A vector on one value has no central range: its lower and upper entries meet.
  Vec one = Make({0, 0, 65535, 0}, 1900);
  EXPECT_EQ(CountVec_CentralRange(one.get(), 95), 0u);
  EXPECT_EQ(one->first, 1902) << "the range trims first";
  EXPECT_EQ(one->count, 1);

  // Mirroring 13..86 gives -87..-14, value x becoming -1 - x.
  std::vector<std::uint32_t> c(74);
  std::iota(c.begin(), c.end(), 1u);
  Vec m = Make(c, 13);
  CountVec_Mirror(m.get());
  EXPECT_EQ(m->first, -87);
  EXPECT_EQ(m->first + m->count - 1, -14);
  EXPECT_EQ(m->counts[0], 74u) << "value 86 became -87";

  // A cut at the first value leaves that value with the whole total.
  Vec cut = Make({100, 200, 300, 400}, 10);
  CountVec_CutAbove(cut.get(), 10);
  EXPECT_EQ(Counts(cut.get()), std::vector<std::uint32_t>{1000});
  EXPECT_EQ(cut->total, 1000u);
  // Cuts outside the window change nothing; a cut below spreads the weight over the rest.
  Vec below = Make({100, 200, 300, 400}, 10);
  CountVec_CutBelow(below.get(), 10);
  CountVec_CutAbove(below.get(), 9);
  CountVec_CutAbove(below.get(), 14);
  EXPECT_EQ(Counts(below.get()), (std::vector<std::uint32_t>{100, 200, 300, 400}));
  CountVec_CutBelow(below.get(), 11);
  EXPECT_EQ(Counts(below.get()), (std::vector<std::uint32_t>{0, 0, 428, 572}));
  EXPECT_EQ(below->total, 1000u);

  // A uniform vector over 1..5 holds five counts of 13107.
  Vec uniform(CountVec_NewUniform(1, 5));
  EXPECT_EQ(Counts(uniform.get()), std::vector<std::uint32_t>(5, 13107));
  EXPECT_EQ(uniform->total, 65535u);
  EXPECT_EQ(uniform->first, 1);

  // A copy carries the sum of its counts, not the total a rescale left.
  Vec odd = Make({1, 1, 1}, 0);
  CountVec_Rescale(odd.get(), 100);
  Vec copy(CountVec_Copy(odd.get()));
  EXPECT_EQ(odd->total, 100u);
  EXPECT_EQ(copy->total, Sum(odd.get()));

  // Shifting the first value, trimming and growing keep the zero tail.
  Vec s = Make({5, 6, 7}, 10);
  CountVec_SetFirst(s.get(), 8);
  EXPECT_EQ(Counts(s.get()), (std::vector<std::uint32_t>{0, 0, 5, 6, 7}));
  CountVec_SetFirst(s.get(), 11);
  EXPECT_EQ(Counts(s.get()), (std::vector<std::uint32_t>{6, 7, 0, 0, 0}));
  CountVec_Trim(s.get());
  EXPECT_EQ(Counts(s.get()), (std::vector<std::uint32_t>{6, 7}));
  EXPECT_EQ(CountVec_Add(s.get(), 70), 19u) << "the total a shift and trim left, plus one";
  EXPECT_EQ(s->count, 71);
  EXPECT_EQ(s->capacity % kCountVecStep, 0u);
  EXPECT_GT(s->capacity, s->count);
  EXPECT_EQ(s->counts[70], 1u);

  // A vector read from outside may start at the top of the range: trimming its leading zeros
  // moves the first value without overflowing (found by the fuzz target).
  Vec top = Make({0, 0, 0, 4}, 2147483645);
  CountVec_Trim(top.get());
  EXPECT_EQ(Counts(top.get()), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(top->first, static_cast<std::int32_t>(std::int64_t(2147483645) + 3));
}

TEST(CountVector, ScalingWithoutScaleGivesAnEmptyVectorInsteadOfDividingByZero) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> counts;
    std::uint32_t total;
    int op;  // 0 rescale, 1 divide
    std::uint32_t t;
  };
  const Case cases[] = {
      {"rescale of a cleared vector", {}, 0, 0, 65535},
      {"rescale of counts with total 0", {3, 4}, 0, 0, 65535},
      {"divide of a total below t", {3, 4}, 7, 1, 65535},
      {"divide to 0", {3, 4}, 7, 1, 0},
      {"divide of an empty vector", {}, 0, 1, 100},
  };
  for (const Case& c : cases) {
    Vec v = Make(c.counts, 1950);
    v->total = c.total;
    if (c.op == 0) {
      CountVec_Rescale(v.get(), c.t);
    } else {
      CountVec_DivideTo(v.get(), c.t);
    }
    EXPECT_EQ(v->count, 0) << c.what;
    EXPECT_TRUE(CountVec_IsEmpty(v.get())) << c.what;
    EXPECT_EQ(CountVec_CentralRange(v.get(), 95), 0u) << c.what;
  }
  // Convolving with or merging empty vectors stays empty, and an empty list clears.
  Vec empty = Make({}, 0), w(CountVec_NewUniform(1, 5));
  CountVec_Convolve(empty.get(), w.get());
  EXPECT_EQ(empty->count, 0);
  Vec v(CountVec_NewUniform(1, 5));
  CountVec_Convolve(v.get(), empty.get());
  EXPECT_EQ(v->count, 0);
  CountVector* list[] = {empty.get()};
  Vec dst(CountVec_NewUniform(1, 5));
  CountVec_Merge(dst.get(), list, 1);
  EXPECT_EQ(dst->count, 0);
}

TEST(CountVector, SummariesAndScaledRanges) {
  Vec v = Make({10000, 20000, 30000, 5535}, 1900);
  EXPECT_DOUBLE_EQ(CountVec_SumRange(v.get(), 1901, 1902), 50000.0 / 65535.0);
  EXPECT_DOUBLE_EQ(CountVec_SumRange(v.get(), 1800, 2000), 1.0);
  const std::uint32_t weights[] = {256, 512, 256};
  // Inside the window from 1901 to 1903: 1902 in full, the ends by the weights that fall in.
  EXPECT_NEAR(CountVec_WindowSum(v.get(), 1900, 1904, 3, weights) * 65535.0,
              10000.0 * (512 + 256) / 1024 + 20000.0 + 30000.0 + 5535.0 * (256 + 512) / 1024, 2.0);
  CountVec_ScaleRange(v.get(), 1903, 1999, 0.5);
  EXPECT_EQ(v->counts[3], 2767u);
  EXPECT_EQ(v->total, 65535u - 5535u + 2767u);
  // The percent range starts its lower search from what the upper search took beyond b.
  Vec p = Make({10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 0);
  EXPECT_EQ(Range(CountVec_PercentRange(p.get(), 70.0)), "1,7");
  EXPECT_EQ(Range(CountVec_CentralRange(p.get(), 70)), "2,7");
  EXPECT_TRUE(CountVec_RangeIsEmpty(0));
  EXPECT_FALSE(CountVec_RangeIsEmpty(CountVec_MakeRange(1900, 1950)));
}

TEST(CountVectorFormat, RoundTripsAndTextForms) {
  Vec v = Make({1, 22, 333}, -5);
  std::string bytes;
  CountVec_AppendBinary(v.get(), &bytes);
  ASSERT_EQ(bytes.size(), 10u + 12u);
  Vec w(CountVec_Copy(v.get()));
  CountVec_Mirror(w.get());
  CountVec_AppendBinary(w.get(), &bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* cursor = p;
  Vec a(CountVec_ReadMem(&cursor, p + bytes.size()));
  Vec b(CountVec_ReadMem(&cursor, p + bytes.size()));
  EXPECT_EQ(cursor, p + bytes.size());
  EXPECT_EQ(Counts(a.get()), Counts(v.get()));
  EXPECT_EQ(a->first, -5);
  EXPECT_EQ(a->total, 356u);
  EXPECT_EQ(b->first, 2);
  EXPECT_EQ(Counts(b.get()), (std::vector<std::uint32_t>{333, 22, 1}));

  std::string text;
  CountVec_AppendText(v.get(), &text);
  EXPECT_EQ(text, "356,-5,3,1,22,333\r\n");
  Vec peak = Make({1, 2, 3, 100, 3, 2, 1}, 1900);
  std::string percentiles;
  CountVec_AppendPercentiles(peak.get(), &percentiles);
  EXPECT_EQ(percentiles.substr(0, 15), "98%: 1901-1905\t");
  EXPECT_EQ(percentiles.substr(percentiles.size() - 2), "\r\n");

  // Through a file: the binary form written and read back, then a short file refused.
  const std::string path = std::filesystem::temp_directory_path() /
                           ("gvx_count_vector_file_" + std::to_string(::getpid()));
  HFILE file = _lcreat(path.c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  CountVec_Write(v.get(), file);
  CountVec_WriteText(v.get(), file);
  _lclose(file);
  file = _lopen(path.c_str(), OF_READ);
  Vec back(CountVec_Read(file));
  EXPECT_EQ(Counts(back.get()), Counts(v.get()));
  EXPECT_EQ(Raised([&] { Vec discard(CountVec_Read(file)); }), kErrCountVecDamaged)
      << "the text that follows is no vector of its announced size";
  _lclose(file);
  std::filesystem::remove(path);
}

TEST(CountVectorFormat, ReadersRefuseWhatTheBytesCannotHold) {
  Vec v = Make({7, 8, 9}, 1800);
  std::string bytes;
  CountVec_AppendBinary(v.get(), &bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  struct Case {
    const char* what;
    std::string data;
  };
  std::string huge = bytes;
  huge[8] = '\xFF';
  huge[9] = '\xFF';
  std::string far = bytes;
  far.replace(4, 4, "\xF0\xFF\xFF\x7F");
  const Case cases[] = {
      {"nothing", ""},
      {"part of a header", bytes.substr(0, 9)},
      {"a count past the bytes", bytes.substr(0, bytes.size() - 1)},
      {"a count of 65535 with three counts", huge},
      {"a first value near the end of the 32-bit range", far},
  };
  for (const Case& c : cases) {
    const auto* q = reinterpret_cast<const unsigned char*>(c.data.data());
    const unsigned char* cursor = q;
    CountVector* made = nullptr;
    EXPECT_EQ(Raised([&] { made = CountVec_ReadMem(&cursor, q + c.data.size()); }),
              kErrCountVecDamaged)
        << c.what;
    EXPECT_EQ(made, nullptr) << c.what;
    EXPECT_EQ(cursor, q) << c.what;
  }
  const unsigned char* cursor = p;
  Vec ok(CountVec_ReadMem(&cursor, p + bytes.size()));
  EXPECT_EQ(Counts(ok.get()), (std::vector<std::uint32_t>{7, 8, 9}));
}

}  // namespace
