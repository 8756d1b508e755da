/*
 * Checks how the program gets its online id, version and product number, and which upload types
 * and addresses it derives from its settings. Settings come from the ini file, the id also from
 * the registry, and product numbers from tables in a folder that the fixture replaces with an
 * empty temporary one. Online_PrepareIdentifiers settles the id and stores it in both places, so
 * it has to run before the id, the version or the menu query is read.
 */
#include "wrapper/online_ids.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "wrapper/ini.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/test_files.h"
#include "wrapper/upload_kinds.h"

namespace {

namespace fs = std::filesystem;

// These are string library ids, which the registry helpers turn into the names of the key and the
// value.
constexpr unsigned kIdKey = 7000006;
constexpr unsigned kIdValue = 1651;

class OnlineIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_fresh_settings();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    products_ = fs::temp_directory_path() / ("gvx_products_" + std::to_string(::getpid()));
    fs::remove_all(products_);
    fs::create_directories(products_);
    online_ids_use_product_folder(products_.c_str());
  }
  void TearDown() override {
    online_ids_use_product_folder(nullptr);
    String_Uninitialize();
    fs::remove_all(products_);
  }
  // Returns an empty text when the key or the value is missing, because the buffer starts out
  // empty.
  static std::string registry_id() {
    HKEY key = nullptr;
    char value[100] = "";
    if (OpenRegKey(HKEY_LOCAL_MACHINE, kIdKey, &key)) {
      ReadRegString(key, kIdValue, value, sizeof value);
      CloseRegKey(key);
    }
    return value;
  }
  static void set_registry_id(const char* id) {
    HKEY key = nullptr;
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kIdKey, &key));
    WriteRegString(key, kIdValue, id);
    CloseRegKey(key);
  }
  // A new id has 24 lower-case hex digits: 18 that begin with "5a", then 6 check digits computed
  // from those 18.
  static bool is_new_id(const std::string& id) {
    if (id.size() != 24 || id.compare(0, 2, "5a") != 0) return false;
    if (id.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    return id.substr(18) == Online_CheckDigits(id.substr(0, 18));
  }
  fs::path products_;
};

// The rows fit this rule: digits 1-6 xor digits 7-12 xor the constant. With constant 000000,
// 5a0123 xor 456789 gives 1f66aa. The default row gives 21fdfb, so the default constant works out
// at 3e9b51.
TEST_F(OnlineIdsTest, CheckDigitsAndVersionKeepTheirForm) {
  const struct {
    const char* id;
    const char* constant;  // null: the default
    const char* digits;
  } checks[] = {
      {"5a0123456789abcdef", "000000", "1f66aa"},
      {"5a0123456789abcdef", nullptr, "21fdfb"},
      {"5A0123456789ABCDEF", nullptr, "21fdfb"},  // read in either case, written in lower
      {"5aff00000000000000", nullptr, "646451"},
      {"5axyz", nullptr, "649b51"},                // no digit, or none there, counts as 0
      {"5a0123456789abcdef", "nothex", "21fdfb"},  // an unusable setting: the default
  };
  for (const auto& c : checks) {
    // A null text takes the key out of effect, so the default applies again and no row inherits
    // the setting of the row before.
    Ini_PutString("Online", "IDCheck", c.constant);
    EXPECT_EQ(Online_CheckDigits(c.id), c.digits) << c.id << " " << (c.constant ? c.constant : "");
  }
  Ini_PutString("Online", "IDCheck", nullptr);

  // The version is the first eight hex digits xor the product number times the multiplier. With
  // multiplier 3, 1100 * 3 is 0xce4, and 5a012345 xor ce4 gives 5a012fa1. An id that is too short
  // is filled with zeros on the right: "5a01234" counts as 5a012340.
  const struct {
    const char* id;
    int product;
    const char* multiplier;  // null: the default
    const char* version;
  } versions[] = {
      {"5a0123456789abcdef21fdfb", 1100, nullptr, "592b1531"},
      {"00000000", 1100, nullptr, "032a3674"},
      {"5a01234", 1123, nullptr, "593a040d"},
      {"5a0123456789abcdef21fdfb", 1100, "3", "5a012fa1"},
  };
  for (const auto& c : versions) {
    Ini_PutString("Online", "VersionMultiplier", c.multiplier);
    EXPECT_EQ(Online_VersionOf(c.id, c.product), c.version) << c.id << " " << c.product;
  }
}

TEST_F(OnlineIdsTest, NewIdsHaveTheirForm) {
  for (int i = 0; i < 20; ++i) {
    const std::string id = Online_NewUniqueID();
    ASSERT_TRUE(is_new_id(id)) << id;
    // Characters 4-11 are the time in seconds.
    const long long seconds = std::stoll(id.substr(4, 8), nullptr, 16);
    // Eight hex digits hold 32 bits, so the clock is reduced to the same range. Two seconds allow
    // for the time between making the id and reading the clock.
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(::time(nullptr)) % 0x100000000LL), 2)
        << id;
  }
}

// A registry id wins over one in the ini file. An empty registry value counts as missing, and so
// does an empty or "0" ini value.
TEST_F(OnlineIdsTest, TheIdComesFromTheRegistryThenTheIniFileElseANewOne) {
  const struct {
    const char* registry;  // null: no value
    const char* ini;       // null: no key
    const char* kept;      // null: a new id
  } cases[] = {
      {nullptr, nullptr, nullptr},
      {nullptr, "0", nullptr},
      {nullptr, "", nullptr},
      {nullptr, "5a00000000000000001234ab", "5a00000000000000001234ab"},
      {"5affffffffffffffff000000", "5a00000000000000001234ab", "5affffffffffffffff000000"},
      {"", "5a00000000000000001234ab", "5a00000000000000001234ab"},
  };
  for (const auto& c : cases) {
    // The registry is kept in this file. Without the removal, the id stored by the previous round
    // would win over the ini value of this one.
    fs::remove(config_folder() + "/registry.reg");
    if (c.registry != nullptr) set_registry_id(c.registry);
    Ini_PutString("Online", "UniqueID", c.ini);
    ASSERT_EQ(Online_PrepareIdentifiers(), 1);
    const std::string id = Online_UniqueID();
    if (c.kept != nullptr) {
      EXPECT_EQ(id, c.kept);
    } else {
      EXPECT_TRUE(is_new_id(id)) << id;
    }
    // The id ends up in both places.
    EXPECT_EQ(Ini_GetString("Online", "UniqueID", ""), id);
    EXPECT_EQ(registry_id(), id);
    // The product number is 1100 because the product folder holds no table here.
    EXPECT_EQ(std::string(Online_Version()), Online_VersionOf(id, 1100));
  }
  // The next start keeps the id.
  const std::string id = Online_UniqueID();
  ASSERT_EQ(Online_PrepareIdentifiers(), 1);
  EXPECT_EQ(Online_UniqueID(), id);
}

TEST_F(OnlineIdsTest, ProductNumberFromTheProductTables) {
  EXPECT_EQ(Online_ProductID(), 1100);  // no PRD.BIN

  // The table maps product codes to offsets from 1100. With no ProductCode set, entry 0 applies
  // and gives 1105; code 7 gives 1123. The temporary stream closes at the end of the statement, so
  // the file is complete before it is read.
  std::ofstream(products_ / "PRD.BIN") << "[Table]\n0=5\n7=23\n9=40\n";
  EXPECT_EQ(Online_ProductID(), 1105);
  Ini_PutString("Online", "ProductCode", "7");
  EXPECT_EQ(Online_ProductID(), 1123);
  Ini_PutString("Online", "ProductCode", "8");
  EXPECT_EQ(Online_ProductID(), 1100);  // a code the table does not know

  // TSPRD.BIN names the product of this installation; "0" names none.
  std::ofstream(products_ / "TSPRD.BIN") << "[Online]\nProductCode=0\n";
  // With "0" in this table the ini code 8 stays in force, and since PRD.BIN has no entry 8 the
  // result is 1100.
  EXPECT_EQ(Online_ProductID(), 1100);
  EXPECT_STREQ(Ini_GetString("Online", "ProductCode", ""), "8");
  std::ofstream(products_ / "TSPRD.BIN") << "[Online]\nProductCode=9\n";
  // Code 9 replaces the 8 in the ini file, and its entry 40 gives 1140.
  EXPECT_EQ(Online_ProductID(), 1140);
  EXPECT_STREQ(Ini_GetString("Online", "ProductCode", ""), "9");
}

TEST_F(OnlineIdsTest, UploadKindsReadTheirKeysWithDefaults) {
  ASSERT_EQ(UploadKind_Table().size(), 40u);
  std::set<std::string> kinds;
  for (const auto& k : UploadKind_Table()) kinds.insert(k.kind);
  // The set drops duplicates, so 40 entries left means that no kind is listed twice.
  EXPECT_EQ(kinds.size(), 40u);

  EXPECT_STREQ(Online_FileType_OMS(), "OMS-4.0");
  EXPECT_STREQ(Online_UploadCGI_OMS(), "/cgi-bin/omshttp");
  EXPECT_STREQ(Online_UploadCGI_VARNO(), "/cgi-bin/varnoupload.cgi");
  EXPECT_STREQ(Online_FileType_BOOK_11(), "BKUP-11.0");
  EXPECT_STREQ(Online_FileType_ODT(), "ODT-REPORT");

  // One key serves three kinds.
  Ini_PutString("Online", "FileType_REPORT_PDF", "REPORT-PDF-2");
  Ini_PutString("Online", "UploadCGI_REPORT", "/cgi-bin/reports.cgi");
  const struct {
    // The rows hold the functions rather than their results, so each setting is read when the loop
    // calls them.
    const char* (*read)();
    const char* text;
  } cases[] = {
      {Online_FileType_REPORT_PDF, "REPORT-PDF-2"},
      {Online_FileType_ODT_PDF, "REPORT-PDF-2"},
      {Online_FileType_FGS_PDF, "REPORT-PDF-2"},
      {Online_FileType_RTF_PDF, "GENEALOGY-REPORT-4.4-PDF"},
      {Online_UploadCGI_REPORT, "/cgi-bin/reports.cgi"},
      {Online_UploadCGI_ODT, "/cgi-bin/reports.cgi"},
      {Online_UploadCGI_REPORT_PDF, "/cgi-bin/upload.cgi"},
      {Online_FileType_REPORT, "COLUMN-REPORT"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.read(), c.text) << c.text;
}

TEST_F(OnlineIdsTest, FixedAddressesFollowTheHost) {
  EXPECT_STREQ(Online_HostName(), "www.genvora.example");
  EXPECT_STREQ(Online_ServiceAddress(), "https://www.genvora.example");
  EXPECT_STREQ(Online_CGI_BrowseCD(), "https://www.genvora.example/cdhome.html");
  EXPECT_STREQ(Online_CGI_OrderCD(), "https://www.genvora.example/cgi-bin/gvxorder?cdnum=");

  Ini_PutString("Online", "HostName", "test.genvora.example");
  // An address without a key of its own is built from the current host name; once BrowseCD is set,
  // that text is used as it stands.
  EXPECT_STREQ(Online_CGI_BrowseCD(), "https://test.genvora.example/cdhome.html");
  Ini_PutString("Online", "BrowseCD", "https://cds.genvora.example/");
  EXPECT_STREQ(Online_CGI_BrowseCD(), "https://cds.genvora.example/");

  Ini_PutString("Online", "UniqueID", "5a0123456789abcdef21fdfb");
  ASSERT_EQ(Online_PrepareIdentifiers(), 1);
  EXPECT_STREQ(Online_CGI_MenuQuery(),
               "GET /cgi-bin/gvxsendmenu.cgi?ver=592b1531&uid=5a0123456789abcdef21fdfb&sp=1");
  // A stored id is outside input: it cannot add parameters of its own.
  fs::remove(config_folder() + "/registry.reg");
  // The registry file had to go first, because the id stored by the previous call would win over
  // this one.
  Ini_PutString("Online", "UniqueID", "5a&admin=1");
  ASSERT_EQ(Online_PrepareIdentifiers(), 1);
  // Just the uid part is searched for, as the version in front of it changes with the id.
  EXPECT_NE(std::string(Online_CGI_MenuQuery()).find("&uid=5a%26admin%3d1&sp=1"),
            std::string::npos);
}

}  // namespace
