/*
 * Builds and keeps the identifiers of an installation. Online_PrepareIdentifiers finds or makes
 * the unique id, stores it in the registry and derives the version from it and the product number.
 * The id and version stay in file-wide strings that the accessors hand out as pointers, so a
 * pointer is good only until its string is next changed.
 */
#include "wrapper/online_ids.h"

#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/win/drives.h"
#include "platform/win/folders.h"
#include "platform/win/ini_file.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/registry.h"

namespace {

constexpr int kLabelOnline = 398;
constexpr int kLabelTsProductFile = 483;  // "TSPRD.BIN"
constexpr int kLabelProductFile = 484;    // "PRD.BIN"
constexpr int kLabelProductCode = 485;    // "ProductCode"
constexpr int kLabelTable = 486;          // "Table"
constexpr unsigned kStringIdKey = 7000006;
constexpr unsigned kStringIdValue = 1651;

constexpr const char* kIdPrefix = "5a";
constexpr std::size_t kIdBodyLength = 18;
constexpr std::size_t kCheckLength = 6;
constexpr const char* kDefaultCheckConstant = "3e9b51";
constexpr std::int32_t kDefaultVersionMultiplier = 48271;
constexpr int kProductBase = 1100;
// Ids are 24 characters; longer stored texts are cut to this.
constexpr std::size_t kMaxStoredId = 64;

std::string unique_id;
std::string version;
std::string product_folder;  // test seam; empty: the program folder

const char* online() { return Label(kLabelOnline); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

char hex_digit(int v) { return "0123456789abcdef"[v & 15]; }

int digit_at(const std::string& text, std::size_t i) {
  return i < text.size() ? hex_value(text[i]) : 0;
}

// A setting that is not exactly six hexadecimal digits is replaced by the default, so callers can
// index all six characters.
std::string check_constant() {
  std::string value = Ini_GetString(online(), "IDCheck", kDefaultCheckConstant);
  bool hex = value.size() == kCheckLength;
  for (char c : value) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  return hex ? value : kDefaultCheckConstant;
}

long monotonic_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

std::string product_file(int label) {
  if (!product_folder.empty()) return product_folder + "/" + Label(label);
  return find_data_file(Label(label));
}

std::string ini_text(const char* section, const char* key, const char* fallback,
                     const std::string& file) {
  char value[256] = "";
  GetPrivateProfileString(section, key, fallback, value, sizeof value, file.c_str());
  return value;
}

std::string registry_id() {
  HKEY key = nullptr;
  if (!OpenRegKey(HKEY_LOCAL_MACHINE, kStringIdKey, &key)) return "";
  char value[kMaxStoredId + 1] = "";
  if (!ReadRegString(key, kStringIdValue, value, sizeof value)) value[0] = 0;
  CloseRegKey(key);
  return value;
}

void store_in_registry(const std::string& id) {
  HKEY key = nullptr;
  if (!CreateRegKey(HKEY_LOCAL_MACHINE, kStringIdKey, &key)) return;
  WriteRegString(key, kStringIdValue, id.c_str());
  CloseRegKey(key);
}

}  // namespace

std::string Online_CheckDigits(const std::string& id) {
  const std::string constant = check_constant();
  std::string digits;
  for (std::size_t i = 0; i < kCheckLength; ++i) {
    // With digits 5 and 9 and constant digit 3, 5 ^ 9 is 12 and 12 ^ 3 is 15, written "f".
    digits += hex_digit(digit_at(id, i) ^ digit_at(id, i + 6) ^ hex_value(constant[i]));
  }
  return digits;
}

std::string Online_NewUniqueID() {
  char part[32];
  std::string id = kIdPrefix;
  // The value steps every 128 ms and wraps after 256 steps, about 33 seconds: 1000 ms gives 7,
  // written "07".
  std::snprintf(part, sizeof part, "%02lx", (monotonic_ms() >> 7) & 0xFF);
  id += part;
  std::snprintf(part, sizeof part, "%08lx",
                static_cast<unsigned long>(::time(nullptr)) & 0xFFFFFFFFUL);
  id += part;
  std::uint64_t free_bytes = 0;
  if (GetDiskFreeSpaceEx(".", &free_bytes, nullptr, nullptr)) {
    // Prefix, clock and time take 12 characters, so only 6 are left. 100,000,000 KB is "5f5e100",
    // of which the cut below keeps "5f5e10".
    std::snprintf(part, sizeof part, "%llx", static_cast<unsigned long long>(free_bytes / 1024));
    id += part;
  }
  std::random_device device;
  std::mt19937 random(device() ^ static_cast<unsigned>(::time(nullptr)));
  // Each pass adds one to four digits, so the loop ends but may overshoot; the resize trims the
  // excess.
  while (id.size() < kIdBodyLength) {
    std::snprintf(part, sizeof part, "%x", static_cast<unsigned>(random() & 0x7FFF));
    id += part;
  }
  id.resize(kIdBodyLength);
  return id + Online_CheckDigits(id);
}

// Unsigned arithmetic makes a large product wrap to 32 bits, which always fits eight digits.
// Product 1100 times 48271 is 53,098,100, or "032a3674"; an id starting "5a" then gives a version
// starting "59", from 5 ^ 0 and 10 ^ 3.
std::string Online_VersionOf(const std::string& unique_id_text, int product) {
  const auto multiplier = static_cast<std::uint32_t>(
      Ini_GetLong(online(), "VersionMultiplier", kDefaultVersionMultiplier));
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x",
                static_cast<unsigned>(static_cast<std::uint32_t>(product) * multiplier));
  std::string text;
  for (std::size_t i = 0; i < 8; ++i) {
    text += hex_digit(digit_at(unique_id_text, i) ^ hex_value(digits[i]));
  }
  return text;
}

// The code from the TS file must be settled first, because it is the key looked up in the product
// table. A missing file or entry counts as 0 and gives 1100.
int Online_ProductID() {
  std::string code = Ini_GetString(online(), Label(kLabelProductCode), "0");
  const std::string ts_file = product_file(kLabelTsProductFile);
  if (!ts_file.empty()) {
    const std::string ts_code = ini_text(online(), Label(kLabelProductCode), "0", ts_file);
    if (ts_code != code && ts_code != "0" && !ts_code.empty()) {
      code = ts_code;
      Ini_PutString(online(), Label(kLabelProductCode), code.c_str());
    }
  }
  const std::string file = product_file(kLabelProductFile);
  const UINT number =
      file.empty() ? 0 : GetPrivateProfileInt(Label(kLabelTable), code.c_str(), 0, file.c_str());
  return static_cast<int>(static_cast<unsigned>(kProductBase) + number);
}

int Online_PrepareIdentifiers() {
  std::string id = registry_id();
  // The registry wins over the INI file, which is brought into line with it.
  if (!id.empty()) {
    Ini_PutString(online(), "UniqueID", id.c_str());
  } else {
    id = std::string(Ini_GetString(online(), "UniqueID", "0")).substr(0, kMaxStoredId);
    if (id == "0") {
      id = Online_NewUniqueID();
      Ini_PutString(online(), "UniqueID", id.c_str());
    }
  }
  // Reached when the INI entry exists but is empty, since the default "0" stands only for a
  // missing one.
  if (id.empty()) {
    id = Online_NewUniqueID();
    Ini_PutString(online(), "UniqueID", id.c_str());
  }
  if (id.empty()) return 0;
  store_in_registry(id);
  // Set before the version so that both strings belong to the same id.
  unique_id = id;
  version = Online_VersionOf(unique_id, Online_ProductID());
  return 1;
}

const char* Online_UniqueID() { return unique_id.c_str(); }

const char* Online_Version() {
  // If no id has been prepared yet, its digits count as 0 and the result is kept;
  // Online_PrepareIdentifiers replaces it later.
  if (version.empty()) version = Online_VersionOf(unique_id, Online_ProductID());
  return version.c_str();
}

void online_ids_use_product_folder(const char* folder) {
  product_folder = folder != nullptr ? folder : "";
}
