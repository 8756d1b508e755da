/*
 * Stores typed settings as text in one INI file, reached through the private profile calls.
 * Ini_Initialize has to come first: it builds the path that the reads and writes use, and adds the
 * optional settings as commented-out lines. Values pass through one shared text buffer, so a
 * string result lasts just until a later call reuses it. Section names, yes/no words and the
 * default file name come from the label table.
 */
#include "wrapper/ini.h"

#include <strings.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/ini_file.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelIniName = 372;
constexpr int kLabelOptions = 401;
constexpr int kLabelYes = 523;
constexpr int kLabelNo = 524;
constexpr int kLabelTrue = 525;
constexpr int kLabelFalse = 526;

// Empty until Ini_Initialize has run, and again after ini_reset.
std::string ini_path;
// Filled by the string, bool, long and color reads and by the int and long writes; not for use
// from several threads at once.
char shared[kIniBufferSize];

// Options shown to the user as commented-out lines with their built-in default. `plain` is the
// key's uncommented form, looked for as well.
struct SeededOption {
  const char* commented;
  const char* plain;
  const char* value;
  // Used where the matching text pointer is null.
  int commented_label;  // the key's identifier, or 0
  int plain_label;
};
constexpr SeededOption kSeeded[] = {
    {";DeleteStyles", "DeleteStyles", "TRUE", 0, 0},
    {";KithscanCD", "KithscanCD", "X:\\", 0, 0},
    {nullptr, nullptr, "0:1:0", 383, 382},  // ;BackupCD
    {nullptr, nullptr, "8", 385, 384},      // ;BackupCDSpeed
    {";FamPagFont", "FamPagFont", "Arial", 0, 0},
    {";RemovableMedia", "RemovableMedia", "TRUE", 0, 0},
    {";SysColors", "SysColors", "TRUE", 0, 0},
    {";ODTMultipleSpouseDuplicate", "ODTMultipleSpouseDuplicate", "TRUE", 0, 0},
    {";GEDCOMSortOnImport", "GEDCOMSortOnImport", "FALSE", 0, 0},
    {";GenReportsMemSize", "GenReportsMemSize", "16777216", 0, 0},
    {";OMSAddSources", "OMSAddSources", "FALSE", 0, 0},
    {";DataChangeRange", "DataChangeRange", "5", 0, 0},
};

// Whether `key=` appears inside the first [Options] section of the file's text. The test is the
// one the settings file has always had: the first occurrence of the key anywhere in the file
// counts, and it must fall between the section's header and the next section.
bool key_in_options(const std::string& file, const std::string& key) {
  const std::string header = "[" + std::string(Label(kLabelOptions)) + "]";
  const std::size_t start = file.find(header);
  if (start == std::string::npos) return false;
  // The search starts behind the header, so the section's own bracket is not taken for the next
  // one. The last section runs to the end of the file.
  std::size_t end = file.find("\n[", start + header.size());
  if (end == std::string::npos) end = file.size();
  const std::size_t at = file.find(key + "=");
  return at != std::string::npos && at > start && at < end;
}

void seed_options() {
  std::string file;
  std::ifstream in(ini_path, std::ios::binary);
  // A file that cannot be opened leaves the text empty, so every option is then written.
  if (in) file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  for (const SeededOption& o : kSeeded) {
    const std::string commented = o.commented != nullptr ? o.commented : Label(o.commented_label);
    const std::string plain = o.plain != nullptr ? o.plain : Label(o.plain_label);
    // Either form counts as present, so an option the user has uncommented or changed is not added
    // again.
    if (key_in_options(file, commented) || key_in_options(file, plain)) continue;
    // The semicolon is part of the key, which gives lines such as ";DataChangeRange=5" that have
    // no effect until the user removes it.
    Ini_PutString(Label(kLabelOptions), commented.c_str(), o.value);
  }
}

const char* file() { return ini_path.c_str(); }

}  // namespace

void ini_reset() { ini_path.clear(); }

int Ini_Initialize(const char* name) {
  // A null name keeps the current file, while a given name switches to that file and seeds it too.
  if (name == nullptr && !ini_path.empty()) return 1;
  // The folder must exist before seeding writes the file into it.
  ensure_config_folder();
  ini_path = config_folder() + "/" + (name != nullptr ? name : Label(kLabelIniName));
  seed_options();
  return 1;
}

const char* Ini_GetIniName() { return file(); }

const char* Ini_GetString(const char* section, const char* key, const char* default_text) {
  GetPrivateProfileString(section, key, default_text, shared, sizeof shared, file());
  // Points into the shared buffer: copy the text before calling another function here that fills
  // it.
  return shared;
}

int Ini_GetInt(const char* section, const char* key, int default_value) {
  return static_cast<int>(GetPrivateProfileInt(section, key, default_value, file()));
}

int Ini_GetBool(const char* section, const char* key, int default_value) {
  GetPrivateProfileString(section, key, "", shared, sizeof shared, file());
  if (::strcasecmp(shared, Label(kLabelYes)) == 0 || ::strcasecmp(shared, Label(kLabelTrue)) == 0) {
    return 1;
  }
  if (::strcasecmp(shared, Label(kLabelNo)) == 0 || ::strcasecmp(shared, Label(kLabelFalse)) == 0) {
    return 0;
  }
  // Text that is none of the four words is read as a number: "2" gives 1 and "0" gives 0. A
  // missing key gives the default, reduced to 0 or 1.
  return Ini_GetInt(section, key, default_value) != 0 ? 1 : 0;
}

std::int32_t Ini_GetLong(const char* section, const char* key, std::int32_t default_value) {
  GetPrivateProfileString(section, key, "", shared, sizeof shared, file());
  if (shared[0] == 0) return default_value;
  // Read as 32 bits, so that the unsigned text Ini_PutLong writes gives the value back.
  const char* p = shared;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint32_t n = 0;
  // Stops at the first non-digit, so text without leading digits gives 0 and not the default.
  // Unsigned arithmetic wraps: "4294967295" comes back as -1, as does "-1".
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(negative ? 0u - n : n);
}

COLORREF Ini_GetColor(const char* section, const char* key, COLORREF default_color) {
  GetPrivateProfileString(section, key, "", shared, sizeof shared, file());
  if (shared[0] == 0) return default_color;
  // Parts that sscanf cannot read stay 0, so "10" alone is a dark red.
  int rgb[3] = {0, 0, 0};
  std::sscanf(shared, "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]);
  // Red goes in the low byte: "255,128,0" gives 255 + 128 * 256 = 33023. Each part is cut to its
  // low 8 bits, so 256 counts as 0.
  return static_cast<COLORREF>((rgb[0] & 0xFF) | (rgb[1] & 0xFF) << 8 | (rgb[2] & 0xFF) << 16);
}

int Ini_PutString(const char* section, const char* key, const char* text) {
  return WritePrivateProfileString(section, key, text, file());
}

int Ini_PutInt(const char* section, const char* key, int value) {
  // Overwrites the text a previous Ini_GetString returned.
  std::snprintf(shared, sizeof shared, "%d", value);
  return Ini_PutString(section, key, shared);
}

int Ini_PutLong(const char* section, const char* key, std::int32_t value) {
  // Negative values are written as their unsigned form, -1 as 4294967295, so other readers of the
  // key must expect that.
  std::snprintf(shared, sizeof shared, "%u", static_cast<std::uint32_t>(value));
  return Ini_PutString(section, key, shared);
}

int Ini_PutBool(const char* section, const char* key, int flag) {
  // Writes the true/false words, which Ini_GetBool accepts alongside yes and no.
  return Ini_PutString(section, key, Label(flag != 0 ? kLabelTrue : kLabelFalse));
}

int Ini_PutSection(const char* section, const char* block) {
  // Replaces the whole section: keys absent from the block are lost. The block is a run of
  // null-terminated "key=value" strings closed by an extra null.
  return WritePrivateProfileSection(section, block, file());
}
