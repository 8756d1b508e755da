// The customer map: keys made from a table of names, ZIP codes and countries; a map written and
// read back byte by byte by an independent reader (tests/customer_map.py, Python's struct) and by
// the map's own lookups; and damaged or outdated maps refused with their classes before a key is
// read, the file left as it was.
#include "app/production/zkr_customer_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/production/tests/support/production_test.h"
#include "platform/le_bytes.h"
#include "platform/win/child_process.h"

namespace {

class CustomerMapTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    zkr_customer_map_set_folder(folder_.c_str());
    path_ = Path("CUSTMAP.DAT");
  }
  void TearDown() override {
    CustomerMap_Close(&map_);
    zkr_customer_map_set_folder(nullptr);
    ProductionTest::TearDown();
  }

  static CustomerKey Key(const char* text) {
    CustomerKey key;
    std::memcpy(key.text, text, kCustomerKeyLength);
    return key;
  }
  static std::string Text(const CustomerKey& key) { return std::string(key.text, 8); }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteBytes(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  // A header with the given fields and `keys` keys of "KEY00001", "KEY00002", ...
  static std::string Header(std::uint32_t version, std::uint32_t last_mailing, std::uint32_t first,
                            std::uint32_t count, int keys, const char* signature = "F\0C\0") {
    unsigned char header[20];
    std::memcpy(header, signature, 4);
    Le_Put32(header, 4, version);
    Le_Put32(header, 8, last_mailing);
    Le_Put32(header, 12, first);
    Le_Put32(header, 16, count);
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    for (int i = 1; i <= keys; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "KEY%05d", i);
      bytes.append(key, 8);
    }
    return bytes;
  }
  // The independent reader's lines.
  std::vector<std::string> Independent() const {
    const std::string out = path_ + ".read";
    const std::string script =
        std::string(GVX_SOURCE_DIR) + "/app/production/tests/customer_map.py";
    if (run_program_and_wait("/usr/bin/python3", {"/usr/bin/python3", script, path_, out}, 60000) !=
        0) {
      return {"unreadable"};
    }
    return Lines(out);
  }

  std::string path_;
  CustomerMap map_;
};

SubmissionRecord Record(const char* last, const char* zip, const char* country) {
  SubmissionRecord r;
  ZkrData_Init(&r, 1);
  std::snprintf(r.last_name, sizeof r.last_name, "%s", last);
  std::snprintf(r.zip, sizeof r.zip, "%s", zip);
  std::snprintf(r.country, sizeof r.country, "%s", country);
  return r;
}

TEST_F(CustomerMapTest, AKeyIsThreeLettersOfTheSurnameAndFiveOfTheZipCodeOrCountry) {
  struct Case {
    const char* last;
    const char* zip;
    const char* country;
    bool zip_required;
    const char* key;
  };
  const Case cases[] = {
      {"Smith", "84604", "USA", true, "SMI84604"},
      {"Jones", "84604-1234", "", true, "JON84604"},  // nine digits with a dash: the first five
      {"Ng", "12345", "USA", true, "NG 12345"},       // a short name leaves a blank
      {"lee", "k1a 0b1", "Canada", false, "LEEK1A 0"},
      {"Smith", "123", "", true, "SMI123  "},
      {"Johnson", "", "Canada", false, "JOHCANAD"},  // no ZIP code: the country
      {"Johnson", "", "", false, "JOH     "},
      {"\xe5sberg", "", "sverige", false, "\xc5SBSVERI"},  // Latin-1 letters upper-cased too
      {"Johnson", "", "Canada", true, "00000000"},         // a ZIP code asked for and missing
      {"", "84604", "USA", false, "00000000"},             // no last name
  };
  for (const Case& c : cases) {
    const CustomerKey key = CustomerMap_MakeKey(Record(c.last, c.zip, c.country), c.zip_required);
    EXPECT_EQ(Text(key), c.key) << c.last << "/" << c.zip << "/" << c.country;
    EXPECT_EQ(key.text[8], '\0');
    EXPECT_EQ(CustomerKey_IsNone(key), std::strcmp(c.key, "00000000") == 0);
  }
}

TEST_F(CustomerMapTest, AWrittenMapReadsBackTheSameInPythonAndThroughItsLookups) {
  const std::vector<SubmissionRecord> customers = {
      Record("Smith", "84604", "USA"), Record("Ng", "10001-2222", "USA"),
      Record("Dubois", "", "France"), Record("Smith", "84604", "USA")};
  std::vector<CustomerKey> keys;
  for (const SubmissionRecord& r : customers) keys.push_back(CustomerMap_MakeKey(r, false));
  ASSERT_EQ(CustomerMap_Write(path_.c_str(), 412, 1000, keys), kZkrNone);

  EXPECT_EQ(Independent(),
            (std::vector<std::string>{
                "signature=46004300;version=65536;last_mailing=412;first=1000;"
                "count=4;size=52",
                "1000=SMI84604", "1001=NG 10001", "1002=DUBFRANC", "1003=SMI84604"}));

  ASSERT_EQ(CustomerMap_Open(&map_, 400), kZkrNone);
  EXPECT_TRUE(map_.open);
  EXPECT_EQ(map_.first, 1000u);
  EXPECT_EQ(map_.last, 1003u);
  EXPECT_EQ(CustomerMap_LastMailing(&map_), 412);
  CustomerKey key;
  for (std::uint32_t n = 1000; n <= 1003; ++n) {
    ASSERT_EQ(CustomerMap_GetKey(&map_, n, &key), kZkrNone) << n;
    EXPECT_TRUE(CustomerKey_Equal(key, keys[n - 1000])) << n;
  }
  // Numbers outside the map are no key and FILE_READ, with the map's name as reference.
  for (const std::int64_t n : {999LL, 1004LL, 0LL, -1LL}) {
    EXPECT_EQ(CustomerMap_GetKey(&map_, n, &key), kZkrFileRead) << n;
    EXPECT_TRUE(CustomerKey_IsNone(key)) << n;
    EXPECT_STREQ(Zkr_ErrorReference(kZkrFileRead), "CUSTMAP.DAT");
  }
  // The first equal key from the start number on.
  EXPECT_EQ(CustomerMap_FindKey(&map_, keys[0], 0), 1000u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, keys[0], 1001), 1003u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, keys[2], 1000), 1002u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, Key("ZZZ99999"), 0), 0u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, keys[0], 999), 0u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, keys[0], 1004), 0u);

  // Closed, the map answers nothing; closing again does nothing.
  EXPECT_EQ(CustomerMap_Close(&map_), kZkrNone);
  EXPECT_EQ(CustomerMap_Close(&map_), kZkrNone);
  EXPECT_EQ(CustomerMap_LastMailing(&map_), -1);
  EXPECT_EQ(CustomerMap_GetKey(&map_, 1000, &key), kZkrFileRead);
  EXPECT_EQ(CustomerMap_FindKey(&map_, keys[0], 0), 0u);

  // A lowest mailing above the map's last is an outdated map.
  EXPECT_EQ(CustomerMap_Open(&map_, 413), kZkrCustomerOutdated);
  EXPECT_STREQ(Zkr_ErrorReference(kZkrCustomerOutdated), "CUSTMAP.DAT");
  EXPECT_FALSE(map_.open);
  EXPECT_EQ(CustomerMap_Open(&map_, 412), kZkrNone);
}

TEST_F(CustomerMapTest, AFindOverManyKeysCrossesItsReadBlocks) {
  std::vector<CustomerKey> keys(2000, Key("AAA11111"));
  keys[1500] = Key("BBB22222");
  ASSERT_EQ(CustomerMap_Write(path_.c_str(), 7, 1, keys), kZkrNone);
  ASSERT_EQ(CustomerMap_Open(&map_, 0), kZkrNone);
  EXPECT_EQ(CustomerMap_FindKey(&map_, Key("BBB22222"), 0), 1501u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, Key("AAA11111"), 1501), 1502u);
  EXPECT_EQ(CustomerMap_FindKey(&map_, Key("AAA11111"), 2000), 2000u);
}

TEST_F(CustomerMapTest, ADamagedMapIsRefusedBeforeAKeyIsReadAndLeftAsItWas) {
  struct Case {
    const char* what;
    std::string bytes;
    ZkrError expected;
  };
  const Case cases[] = {
      {"empty", "", kZkrFileRead},
      {"shorter than its header", Header(0x10000, 5, 1, 0, 0).substr(0, 19), kZkrFileRead},
      {"signature", Header(0x10000, 5, 1, 1, 1, "F\0D\0"), kZkrFileBad},
      {"version", Header(0x10001, 5, 1, 1, 1), kZkrFileBad},
      {"first number 0", Header(0x10000, 5, 0, 1, 1), kZkrFileBad},
      {"last mailing 0", Header(0x10000, 0, 1, 1, 1), kZkrFileBad},
      {"last mailing all bits", Header(0x10000, 0xFFFFFFFF, 1, 1, 1), kZkrFileBad},
      {"one key more than the file holds", Header(0x10000, 5, 1, 4, 3), kZkrFileBad},
      {"a count of all bits", Header(0x10000, 5, 1, 0xFFFFFFFF, 2), kZkrFileBad},
      {"numbers past 32 bits", Header(0x10000, 5, 0xFFFFFFFF, 2, 2), kZkrFileBad},
      {"half a key beyond the count", Header(0x10000, 5, 1, 2, 2) + "HALF", kZkrNone},
      {"the last 32-bit number", Header(0x10000, 5, 0xFFFFFFFE, 2, 2), kZkrNone},
  };
  for (const Case& c : cases) {
    WriteBytes(c.bytes);
    Zkr_SetErrorText(0, nullptr);
    EXPECT_EQ(CustomerMap_Open(&map_, 0), c.expected) << c.what;
    EXPECT_EQ(map_.open, c.expected == kZkrNone) << c.what;
    EXPECT_EQ(Bytes(), c.bytes) << c.what;
    CustomerKey key;
    if (c.expected != kZkrNone) {
      EXPECT_STREQ(Zkr_ErrorReference(c.expected), "CUSTMAP.DAT") << c.what;
      EXPECT_EQ(map_.fd, -1) << c.what;
      EXPECT_EQ(CustomerMap_LastMailing(&map_), -1) << c.what;
    } else {
      EXPECT_EQ(CustomerMap_GetKey(&map_, map_.last, &key), kZkrNone) << c.what;
      EXPECT_EQ(Text(key), "KEY00002") << c.what;
      EXPECT_EQ(CustomerMap_GetKey(&map_, std::int64_t{map_.last} + 1, &key), kZkrFileRead);
    }
    CustomerMap_Close(&map_);
  }
  std::filesystem::remove(path_);
  EXPECT_EQ(CustomerMap_Open(&map_, 0), kZkrFileNotFound);
  EXPECT_FALSE(map_.open);
}

TEST_F(CustomerMapTest, AMapTheReaderWouldRefuseIsNeverWritten) {
  const std::vector<CustomerKey> keys(2, Key("SMI84604"));
  EXPECT_EQ(CustomerMap_Write(path_.c_str(), 0, 1, keys), kZkrFileBad);
  EXPECT_EQ(CustomerMap_Write(path_.c_str(), 0xFFFFFFFF, 1, keys), kZkrFileBad);
  EXPECT_EQ(CustomerMap_Write(path_.c_str(), 5, 0, keys), kZkrFileBad);
  EXPECT_EQ(CustomerMap_Write(path_.c_str(), 5, 0xFFFFFFFF, keys), kZkrFileBad);
  EXPECT_FALSE(std::filesystem::exists(path_));
  // A folder that is not there: the class of the failed create, and no file left.
  const std::string nowhere = Path("missing/CUSTMAP.DAT");
  EXPECT_EQ(CustomerMap_Write(nowhere.c_str(), 5, 1, keys), kZkrFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

}  // namespace
