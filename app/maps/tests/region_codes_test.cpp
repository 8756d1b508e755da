// Region codes: the names of the codes, the matcher over place texts, and its place log read
// back as a file.
#include "app/maps/region_codes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/region_table.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/field_table.h"
#include "platform/win/folders.h"

namespace {

// As the buffer is filled with '#' first, a code without a name must still write a terminator to
// give "".
std::string Name(int code, std::size_t size = 256) {
  std::vector<char> out(size + 1, '#');
  Region_GetName(code, out.data(), size);
  EXPECT_EQ(out[size], '#') << "written past the buffer for code " << code;
  return out.data();
}

// The cast matters for accented letters: a negative char is outside what std::toupper accepts.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The place words file as a reader outside the program sees it: the first name (kind 1) of
// each region number (region 0 names places of no region).
std::map<int, std::string> WordNames() {
  std::ifstream in(find_data_file(kPlaceWordsFile), std::ios::binary);
  std::map<int, std::string> names;
  std::string row;
  while (std::getline(in, row)) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    // The number follows the last comma, so a name may hold commas itself.
    const std::size_t comma = row.rfind(',');
    if (comma == std::string::npos) continue;
    // The number is hexadecimal, with the kind above the low byte and the region in it: 110 is
    // 0x110, kind 1 and region 16.
    const int number = std::stoi(row.substr(comma + 1), nullptr, 16);
    // emplace leaves an existing entry alone, which is what makes the first name of a region win
    // over later rows.
    if (number >> 8 == 1 && (number & 0xFF) != 0)
      names.emplace(number & 0xFF, row.substr(0, comma));
  }
  return names;
}

class RegionCodesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDataLayer(); }
  // Runs after each test, also where the matcher was not loaded or is closed already, so closing
  // twice has to work.
  void TearDown() override { LocApprox_Close(&matcher_); }
  LocApprox matcher_;
};

TEST_F(RegionCodesTest, EveryCodeIsNamedAsThePlaceWordsNameIt) {
  const std::map<int, std::string> words = WordNames();
  ASSERT_EQ(words.size(), 154u);  // 1-154: the states, then one hundred countries
  for (const auto& [code, word] : words) {
    // The words file has its names in capitals, so the program's name is raised before the two are
    // compared.
    EXPECT_EQ(Upper(Name(code)), word) << code;
  }
  for (int code = kRegionStateFirst; code <= kRegionStateLast; ++code) {
    EXPECT_EQ(Name(code), Region_State(code)->name) << code;
  }
  // Both ends of the range are passed by one, and -1 and 256 do not fit a byte: cut to one they
  // would become 255 and 0.
  for (const int code : {0, 155, 254, 255, -1, 256}) EXPECT_EQ(Name(code), "") << code;
  EXPECT_EQ(Name(58, 4), "Ire");  // cut to the buffer
  EXPECT_EQ(Name(58, 1), "");
}

// Loaded with a null folder, the matcher works without a place log. The cases cover full names,
// postal and older short forms, capitals, either separator and accents.
TEST_F(RegionCodesTest, PlacesMatchTheirRegion) {
  ASSERT_EQ(LocApprox_Load(&matcher_, nullptr), kApproxNone);
  const struct {
    const char* place;
    int code;
  } cases[] = {
      {"Springfield, Illinois, USA", 16},
      {"springfield, IL", 16},
      {"Chicago, Cook Co., ILLINOIS", 16},
      {"Boston, Mass.", 21},
      {"Georgia", 11},
      {"Cardiff, Glamorgan, Wales", 57},
      {"Leeds, West Yorkshire", 55},
      {"West York", 0},  // a place of no region, not York
      {"York", 55},
      {"Toronto, Ontario, Canada", 60},
      {"Bayern/Deutschland", 62},
      {"Paris, France", 63},
      {"Sevilla, Espa\361a", 69},  // accents ignored: ESPANA
      {"Z\xFCrich, SCHWEIZ", 66},
      {"Almaty, Kazakhstan", 0},  // a country without a code of its own
      {"Dublin", 58},
      {"New England", 0},
      {"Nowhere at all", 0},
      {"", 0},
      {" , ,/ ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LocApprox_Match(&matcher_, c.place), c.code) << c.place;
  // The region stands behind 2000 other characters, so a matcher that cut the text to a short
  // buffer first would miss it.
  const std::string long_place = std::string(2000, 'x') + ", Texas";
  EXPECT_EQ(LocApprox_Match(&matcher_, long_place.c_str()), Region_StateCode("TX"));
}

// A matcher finds nothing before it is loaded and after it is closed, and a null matcher or a null
// place gives 0 as well.
TEST_F(RegionCodesTest, AClosedMatcherFindsNothing) {
  EXPECT_EQ(LocApprox_Match(&matcher_, "Illinois"), 0);
  EXPECT_EQ(LocApprox_Match(nullptr, "Illinois"), 0);
  ASSERT_EQ(LocApprox_Load(&matcher_, nullptr), kApproxNone);
  EXPECT_EQ(LocApprox_Match(&matcher_, nullptr), 0);
  LocApprox_Close(&matcher_);
  EXPECT_EQ(matcher_.words, nullptr);
  EXPECT_EQ(LocApprox_Match(&matcher_, "Illinois"), 0);
}

class PlaceLogTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    // The log gets a folder of its own, removed in TearDown, so lines of an earlier test cannot be
    // counted.
    folder_ = ::testing::TempDir() + "aprxlocs";
    ::mkdir(folder_.c_str(), 0700);
  }
  void TearDown() override {
    // The matcher is closed before its folder is removed, since it may still hold the log open.
    LocApprox_Close(&matcher_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    IndRecordTest::TearDown();
  }
  // Splits at '\n' alone and in binary mode, so the '\r' of each line end stays on the last
  // column, where the tests expect it.
  std::vector<std::string> Lines() {
    std::ifstream in(folder_ + "/" + kPlaceLogFile, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line, '\n')) lines.push_back(line);
    return lines;
  }
  std::string folder_;
  LocApprox matcher_;
};

TEST_F(PlaceLogTest, EachPlaceWritesOneTabSeparatedLine) {
  ASSERT_EQ(LocApprox_Load(&matcher_, folder_.c_str()), kApproxNone);
  const std::uint32_t person = Fam_NewIndividual(file_, 1);
  const char* place = "Springfield, Illinois";
  // The number 42 comes back as column 1, the place as column 4 and the name of the matched region
  // as column 5.
  EXPECT_EQ(LocApprox_Prepare(&matcher_, 9023, 42, file_, person, IND_LINE_0, place,
                              LocApprox_Match(&matcher_, place)),
            kApproxNone);
  // A place holding a tab and a line break still writes one line of six columns.
  EXPECT_EQ(LocApprox_Prepare(&matcher_, 9023, 43, file_, person, IND_LINE_1,
                              "Leeds\tWest Yorkshire\r\nEngland", 55),
            kApproxNone);
  EXPECT_EQ(LocApprox_Prepare(&matcher_, 9023, 44, file_, person, IND_LINE_0, "", 0),
            kApproxNone);  // no place: no line
  // Read while the matcher is still open, so a line must have reached the file by the time
  // LocApprox_Prepare returns.
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  const auto columns = [](const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string c;
    while (std::getline(in, c, '\t')) out.push_back(c);
    return out;
  };
  const std::vector<std::string> first = columns(lines[0]);
  ASSERT_EQ(first.size(), 6u) << lines[0];
  EXPECT_EQ(first[1], "42");
  EXPECT_EQ(first[3].size(), 1u);
  EXPECT_EQ(first[4], place);
  EXPECT_EQ(first[5], "Illinois\r");
  const std::vector<std::string> second = columns(lines[1]);
  ASSERT_EQ(second.size(), 6u) << lines[1];
  // Tab, '\r' and '\n' each become one blank, hence the two blanks before "England".
  EXPECT_EQ(second[4], "Leeds West Yorkshire  England");
  EXPECT_EQ(second[5], "England\r");
}

// After a failed load the matcher must be as good as closed: no words are kept, and matching gives
// 0 rather than working without the log.
TEST_F(PlaceLogTest, ALogThatCannotBeCreatedIsRefused) {
  EXPECT_EQ(LocApprox_Load(&matcher_, (folder_ + "/missing/folder").c_str()), kApproxCant);
  EXPECT_EQ(matcher_.words, nullptr);
  EXPECT_EQ(LocApprox_Match(&matcher_, "Illinois"), 0);
}

}  // namespace
