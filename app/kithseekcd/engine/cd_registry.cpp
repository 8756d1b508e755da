/*
 * Keeps track of which CDs the user has and where the viewer last stood on each. CD numbers come
 * from two sources, the key names of the viewer's own INI section and those of a set's VU.INI, and
 * are collected either in the record's known-CD array or in a separate HugeBuf list. Positions are
 * written under a key made of CD number and edition and are checked in full before a loaded one
 * changes the record. The same VU.INI also supplies the folder of another CD of the set, which is
 * normalised and tested before it is handed out.
 */
#include "app/kithseekcd/engine/cd_registry.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/kithseekcd/engine/ks_db.h"
#include "platform/win/drives.h"
#include "platform/win/ini_file.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelSetPaths = 375;  // VUPaths
constexpr int kLabelRegistry = 459;  // KithseekCD
constexpr const char* kSetFile = "VU.INI";
// The comma at the end is needed: value_field takes a value's last character as its separator.
constexpr const char* kPositionFallback = "%d,%ld,%ld,";
constexpr std::uint32_t kLargestCd = 0xFFFF;
constexpr std::uint32_t kPairFirst = 111;
constexpr std::uint32_t kPairSecond = 112;
constexpr std::uint32_t kPairParent = 110;
constexpr ErrorCode kErrKnownCdsAlloc = 406;
constexpr ErrorCode kErrKnownCdsGrow = 407;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == '\\' || c == '/'; }
bool has_drive_letter(const std::string& path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The key names of a section, as many as arrive whole in a buffer of `size` bytes (the names,
// each with its NUL, and the list's final NUL). The list is read with room to spare, so that a
// name that ends exactly at the buffer's end is told from one that is cut there.
std::vector<std::string> key_names(const char* section, const char* file, int size) {
  constexpr int kRoom = 512;
  std::vector<char> buffer(static_cast<std::size_t>(size) + kRoom, 0);
  const DWORD got = GetPrivateProfileString(section, nullptr, "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), file);
  std::vector<std::string> names;
  for (DWORD at = 0; at < got && buffer[at] != 0;) {
    const std::string name(buffer.data() + at);
    const DWORD end = at + static_cast<DWORD>(name.size()) + 1;
    // One byte is kept for the list's final NUL. With size 10 the names "AAA" and "BBBB" end at 4
    // and 9 and are both taken; "AAA" and "BBBBB" would end at 10, so the second is dropped and
    // reading stops there.
    if (end > static_cast<DWORD>(size - 1)) break;
    names.push_back(name);
    at = end;
  }
  return names;
}

// The leading digits of a text; past 16 of them the number is out of range anyway.
std::string leading_digits(const char* name) {
  std::string digits;
  while (is_digit(name[digits.size()]) && digits.size() < 16) digits += name[digits.size()];
  return digits;
}

// A decimal number of at most 10 digits with an optional minus, filling [begin, end) whole,
// within 32 bits.
bool whole_number(const char* begin, const char* end, std::int32_t* out) {
  bool negative = false;
  if (begin < end && *begin == '-') {
    negative = true;
    ++begin;
  }
  // Ten digits cannot overflow the 64-bit sum, so the range test can wait until the end.
  // "-2147483648" is accepted, "2147483648" is not.
  if (begin == end || end - begin > 10) return false;
  long long v = 0;
  for (const char* p = begin; p < end; ++p) {
    if (!is_digit(*p)) return false;
    v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  *out = static_cast<std::int32_t>(v);
  return true;
}

// Field n (from 1) of a registry value: the text before the n-th separator, the separator being
// the value's last character (never a digit or a sign).
bool value_field(const char* value, int n, std::int32_t* out) {
  const std::size_t length = value != nullptr ? std::strlen(value) : 0;
  if (length < 2) return false;
  const char separator = value[length - 1];
  // A digit or sign at the end means the closing separator is absent, and the value is refused as
  // cut or damaged: "1,250,-3" fails, whereas "1,250,-3," gives 1, 250 and -3.
  if (is_digit(separator) || separator == '-' || separator == '+') return false;
  const char* at = value;
  for (int k = 1;; ++k) {
    const char* end = std::strchr(at, separator);
    // The value ends in its separator, so a failed search means there are fewer than n fields.
    if (end == nullptr) return false;
    if (k == n) return whole_number(at, end, out);
    at = end + 1;
  }
}

bool fits_16(std::int32_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

// Both numbers are padded to at least four digits: CD 21, edition 3 becomes "00210003", and CD
// 12345, edition 1 becomes "123450001". KsCd_ParseRegistryKey takes the last four digits as the
// edition, so an edition must stay below 10000 for the key to be read back correctly.
void registry_key(std::uint32_t cd, std::uint32_t edition, char* key, std::size_t size) {
  std::snprintf(key, size, "%.4lu%.4lu", static_cast<unsigned long>(cd),
                static_cast<unsigned long>(edition));
}

// The viewer's known-CD list, grown one number at a time.
void append_known(KsViewRecord* record, std::uint32_t cd) {
  // The new size covers one more 16-bit number than the list has: with three known CDs it is 8
  // bytes. The parsers refuse numbers above 65535, so the narrowing below loses nothing.
  const std::size_t bytes = (std::size_t{record->knownCdCount} + 1) * sizeof(std::uint16_t);
  void* block = record->knownCds == nullptr
                    ? Huge_Alloc(bytes, kErrKnownCdsAlloc)
                    : Huge_ReAlloc(record->knownCds, bytes, kErrKnownCdsGrow);
  record->knownCds = static_cast<std::uint16_t*>(block);
  record->knownCds[record->knownCdCount++] = static_cast<std::uint16_t>(cd);
}

// The list is a plain run of 16-bit numbers in a byte buffer; KsCd_Count and KsCd_At rely on
// exactly two bytes being added for each CD.
void append_registered(HugeBuf* list, std::uint32_t cd) {
  const auto number = static_cast<std::uint16_t>(cd);
  HugeBuf_Append(list, &number, sizeof number);
}

// The registered list's parse of a list of key names.
void add_registered(HugeBuf* list, const std::vector<std::string>& names, bool set_keys) {
  for (const std::string& name : names) {
    std::uint32_t cd = 0;
    std::uint32_t edition = 0;
    const bool read = set_keys ? KsCd_ParseSetKey(name.c_str(), &cd)
                               : KsCd_ParseRegistryKey(name.c_str(), &cd, &edition);
    if (!read) continue;
    // Having either CD of the pair also registers 110, the number that references use for both.
    // Keys for 111 and then 112 give the list 110, 111, 112.
    if ((cd == kPairFirst || cd == kPairSecond) && !KsCd_Contains(list, kPairParent)) {
      append_registered(list, kPairParent);
    }
    if (!KsCd_Contains(list, static_cast<std::uint16_t>(cd))) append_registered(list, cd);
  }
}

// A file of a folder found in any case; empty when there is none.
std::string find_nocase(const std::string& folder, const char* name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (const dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name) == 0) {
      // The name is copied as it is spelt on disk, which a case-sensitive file system needs, and
      // it is copied before closedir ends the life of the entry.
      found = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// A VUPaths value made a folder the viewer may open, on the rules of ArchCD_VuPath; false when
// it is refused.
bool resolve_set_folder(const std::string& base, const std::string& value, std::string* out) {
  // Accepts a path with a drive, one from the root or one relative to `base`. With base "D:\CD1\"
  // the value "..\CD2" gives "D:\CD2\", "\CD3" gives "D:\CD3\" and "E:/X" gives "E:\X\". The
  // result ends in a separator, and `out` is left alone on refusal.
  if (value.empty()) return false;
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  // A network path would have the viewer reach out to another machine.
  if (value.size() >= 2 && is_separator(value[0]) && is_separator(value[1])) return false;
  std::string drive;
  std::string rest;
  if (has_drive_letter(value)) {
    // "E:CD2" is relative to a current folder of drive E that the viewer does not keep.
    if (value.size() > 2 && !is_separator(value[2])) return false;
    drive = {static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))), ':'};
    rest = value.substr(2);
  } else {
    std::string base_rest = base;
    if (has_drive_letter(base)) {
      drive = {static_cast<char>(std::toupper(static_cast<unsigned char>(base[0]))), ':'};
      base_rest = base.substr(2);
    }
    // A value that starts with a separator keeps the drive of the base but none of its folders.
    rest = is_separator(value[0]) ? value : base_rest + "\\" + value;
  }
  std::vector<std::string> parts;
  std::string part;
  // The loop runs one step past the end so that the last part is closed like the others. Doubled
  // separators produce empty parts, which are skipped.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !is_separator(rest[i])) {
      part += rest[i];
      continue;
    }
    if (part == "..") {
      if (parts.empty()) return false;  // above the drive's root
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  }
  // A base without a drive letter is a native path and gets forward slashes.
  const char separator = drive.empty() ? '/' : '\\';
  std::string folder = drive + separator;
  for (const std::string& p : parts) folder += p + separator;
  // The length has to leave room for the NUL; a folder that is too long is refused, because a cut
  // one would name a different place.
  if (folder.size() >= static_cast<std::size_t>(kKsPathSize)) return false;
  *out = folder;
  return true;
}

// The item the two volume lists' selections designate (see ArchCD_VolumeListItem).
std::int32_t volume_list_item(KsViewRecord* record, std::int32_t sel1, std::int32_t sel2) {
  if (record->db == nullptr || record->idxVolume < 0 || record->idxRecord < 0 || sel1 < 0 ||
      sel2 < 0) {
    return -1;
  }
  const std::int32_t group =
      KsDb_FieldGroup(record->hwnd, record->db, record->idxVolume, record->idxRecord);
  const std::int32_t volumes = KsDb_TrCount(record->hwnd, record->db, record->idxVolume, group);
  if (volumes <= 0) return -1;
  // The first selection is clamped to the last volume, so with three volumes a saved 5 means index
  // 2.
  const std::int32_t volume = KsDb_TrFirst(record->hwnd, record->db, record->idxVolume, group, 0,
                                           std::min<std::int32_t>(sel1, volumes - 1));
  if (volume < 0) return -1;
  const std::int32_t items = KsDb_TrCount(record->hwnd, record->db, record->idxVolume, volume);
  // The second selection is not clamped: an item beyond the end gives -1, as does an empty volume.
  if (sel2 >= items) return -1;
  return KsDb_TrFirst(record->hwnd, record->db, record->idxVolume, volume, 0, sel2);
}

}  // namespace

// Up to four digits are a CD number alone, with edition 0; beyond that the last four are the
// edition. "21" gives 21 and 0, "00210003" gives 21 and 3. The outputs are written on success
// alone.
bool KsCd_ParseRegistryKey(const char* name, std::uint32_t* cd, std::uint32_t* edition) {
  const std::string digits = leading_digits(name);
  if (digits.empty()) return false;
  std::string number = digits;
  std::string edition_digits = "0";
  if (digits.size() > 4) {
    number = digits.substr(0, digits.size() - 4);
    edition_digits = digits.substr(digits.size() - 4);
  }
  // The length is tested before the conversion, so std::stoul gets at most five digits and cannot
  // run out of range. "700000001" is refused because 70000 does not fit 16 bits.
  if (number.size() > 5 || std::stoul(number) > kLargestCd) return false;
  *cd = static_cast<std::uint32_t>(std::stoul(number));
  *edition = static_cast<std::uint32_t>(std::stoul(edition_digits));
  return true;
}

// Keys of a set's file carry no edition, so the digits are the CD number as a whole: "21" and
// "00021" both give 21, while a sixth digit makes the key invalid.
bool KsCd_ParseSetKey(const char* name, std::uint32_t* cd) {
  const std::string digits = leading_digits(name);
  if (digits.empty() || digits.size() > 5 || std::stoul(digits) > kLargestCd) return false;
  *cd = static_cast<std::uint32_t>(std::stoul(digits));
  return true;
}

// The pointer and the count are reset together, so a second call does nothing and append_known
// starts a new block afterwards.
void ArchCD_FreeKnownCds(KsViewRecord* record) {
  void* block = record->knownCds;
  if (block != nullptr) Huge_Free(&block);
  record->knownCds = nullptr;
  record->knownCdCount = 0;
}

void ArchCD_LoadKnownCds(KsViewRecord* record) {
  ArchCD_FreeKnownCds(record);
  bool pair_added = false;
  for (const std::string& name :
       key_names(Label(kLabelRegistry), Ini_GetIniName(), kKsKnownCdKeyBuffer)) {
    std::uint32_t cd = 0;
    std::uint32_t edition = 0;
    if (!KsCd_ParseRegistryKey(name.c_str(), &cd, &edition)) continue;
    if (cd == kPairFirst || cd == kPairSecond) {
      // The two CDs of the pair are known together, the key's number first.
      if (pair_added) continue;
      pair_added = true;
      append_known(record, cd);
      append_known(record, cd == kPairFirst ? kPairSecond : kPairFirst);
      continue;
    }
    // A CD registered in two editions has two keys and is entered twice here, which makes no
    // difference to ArchCD_IsKnownCd. Numbers from the set's file are checked against the list
    // first.
    append_known(record, cd);
  }
  char set_file[kKsPathSize];
  if (!ArchCD_FindVuIni(record, set_file)) return;
  for (const std::string& name : key_names(Label(kLabelSetPaths), set_file, kKsKnownCdKeyBuffer)) {
    std::uint32_t cd = 0;
    if (KsCd_ParseSetKey(name.c_str(), &cd) && !ArchCD_IsKnownCd(record, cd)) {
      append_known(record, cd);
    }
  }
}

int ArchCD_IsKnownCd(const KsViewRecord* record, std::uint32_t cd) {
  for (std::uint16_t i = 0; i < record->knownCdCount; ++i) {
    if (record->knownCds[i] == cd) return 1;
  }
  return 0;
}

// `name` may be null when just the answer matters; otherwise it needs kKsPathSize bytes and is
// empty when 0 is returned. The path given back is a native one, spelt as on disk.
int ArchCD_FindVuIni(const KsViewRecord* record, char* name) {
  if (name != nullptr) name[0] = 0;
  if (record->cdPath[0] == 0) return 0;
  const std::string found = find_nocase(native_path(record->cdPath), kSetFile);
  if (found.empty() || found.size() >= static_cast<std::size_t>(kKsPathSize)) return 0;
  if (name != nullptr) std::snprintf(name, kKsPathSize, "%s", found.c_str());
  return 1;
}

int ArchCD_VuPath(const KsViewRecord* record, const char* ini_file, std::uint32_t cd,
                  char* folder) {
  folder[0] = 0;
  char key[16];
  // The key is the plain number without padding, "21" for CD 21, unlike the registry keys of the
  // viewer's own section.
  std::snprintf(key, sizeof key, "%lu", static_cast<unsigned long>(cd));
  char value[kKsPathSize] = {};
  GetPrivateProfileString(Label(kLabelSetPaths), key, "", value, sizeof value, ini_file);
  std::string resolved;
  // An absent key arrives as an empty value and is refused like an unusable folder, so the caller
  // gets 0 and an empty `folder` in both cases.
  if (!resolve_set_folder(record->cdPath, value, &resolved)) return 0;
  std::snprintf(folder, kKsPathSize, "%s", resolved.c_str());
  return 1;
}

// Writes the tab and two numbers whose meaning depends on the tab, for example "1,250,300," with
// the fallback format. ArchCD_LoadPosition reads the value back with any separator, provided the
// format ends with it.
int KsCd_SavePosition(std::uint32_t cd, std::int16_t tab, std::int32_t first, std::int32_t second,
                      std::uint32_t edition) {
  char key[32];
  registry_key(cd, edition, key, sizeof key);
  std::string format = String_Load(kKsStringPositionFormat);
  if (format.empty()) format = kPositionFallback;
  const std::string value = osprintf_string(format.c_str(), int{tab}, first, second);
  Ini_PutString(Label(kLabelRegistry), key, value.c_str());
  return 1;
}

// A missing or malformed field gives 0, so this result cannot be told from a stored 0.
// ArchCD_LoadPosition calls value_field directly for that reason.
std::int32_t KsCd_ValueField1(const char* value) {
  std::int32_t v = 0;
  return value_field(value, 1, &v) ? v : 0;
}
std::int32_t KsCd_ValueField2(const char* value) {
  std::int32_t v = 0;
  return value_field(value, 2, &v) ? v : 0;
}
std::int32_t KsCd_ValueField3(const char* value) {
  std::int32_t v = 0;
  return value_field(value, 3, &v) ? v : 0;
}

int ArchCD_LoadPosition(KsViewRecord* record, std::uint32_t cd, std::uint32_t edition) {
  char key[32];
  registry_key(cd, edition, key, sizeof key);
  const std::string value = Ini_GetString(Label(kLabelRegistry), key, "");
  if (value.empty()) return 0;
  // Every number is read and checked before anything of the record changes.
  std::int32_t tab = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  // A tab of -1 is refused, since it would match a tab number that is itself -1 because the view
  // has no such tab.
  if (!value_field(value.c_str(), 1, &tab) || !value_field(value.c_str(), 2, &first) ||
      !value_field(value.c_str(), 3, &second) || !fits_16(tab) || tab == -1) {
    return 0;
  }
  if (tab == record->tabOfSearch) {
    const bool both_lists = record->windowMode == kKsModeArchive;
    // The list selections are 16-bit fields, so larger numbers are refused here; entry positions
    // on the other tabs may use the full 32 bits. The second number matters in archive mode alone.
    if (!fits_16(first) || (both_lists && !fits_16(second))) return 0;
    // The engine is read before anything changes: a read the user gives up on unwinds.
    const std::int32_t item = both_lists ? volume_list_item(record, first, second) : 0;
    record->curTab = static_cast<std::int16_t>(tab);
    record->listSel1 = static_cast<std::int16_t>(first);
    if (both_lists) {
      record->listSel2 = static_cast<std::int16_t>(second);
      record->listItem2 = item;
    }
  } else if (tab == record->tabOfIndirect) {
    record->curTab = static_cast<std::int16_t>(tab);
    record->indirectPos = first;
    record->indirectPos2 = second;
  } else if (tab == record->tabOfRecord) {
    record->curTab = static_cast<std::int16_t>(tab);
    record->recordPos = first;
    record->recordPos2 = second;
    // The saved record position counts as up to date; without the flag ArchCD_SyncRecordPos would
    // replace it with one derived from the entry tab.
    record->flags |= kKsFlagRecordPosCurrent;
  } else if (tab == record->tabOfIndex) {
    record->curTab = static_cast<std::int16_t>(tab);
    // This tab has a single position, yet the second number must still have been readable for the
    // value to get this far.
    record->indexPos = first;
  } else {
    return 0;
  }
  return 1;
}

// Works the item out from the selections now in the record and returns it without storing it, -1
// when they designate nothing.
std::int32_t ArchCD_VolumeListItem(KsViewRecord* record) {
  return volume_list_item(record, record->listSel1, record->listSel2);
}

// Builds the list anew from the viewer's own section and then, if a second file is given, from
// that set's keys. Duplicates between the two are dropped, so a CD keeps the place of its first
// appearance. Unlike the known-CD list it enters 110 along with either CD of the pair.
void KsCd_Load(HugeBuf* list, const char* second_ini) {
  HugeBuf_Free(list);
  add_registered(list, key_names(Label(kLabelRegistry), Ini_GetIniName(), kKsRegisteredKeyBuffer),
                 false);
  if (second_ini != nullptr && second_ini[0] != 0) {
    add_registered(list, key_names(Label(kLabelSetPaths), second_ini, kKsRegisteredKeyBuffer),
                   true);
  }
}

bool KsCd_Contains(const HugeBuf* list, std::uint16_t cd) {
  for (std::uint32_t i = 0; i < KsCd_Count(list); ++i) {
    if (*KsCd_At(list, i) == cd) return true;
  }
  return false;
}

std::uint32_t KsCd_Count(const HugeBuf* list) {
  // The buffer's length is in bytes, so 6 bytes are three CDs.
  return HugeBuf_Length(list) / sizeof(std::uint16_t);
}

// No range check is made here: `i` has to be below KsCd_Count, as in the loop of KsCd_Contains.
std::uint16_t* KsCd_At(const HugeBuf* list, std::uint32_t i) {
  return reinterpret_cast<std::uint16_t*>(HugeBuf_Ptr(list, i * sizeof(std::uint16_t)));
}

// The name is matched without regard to case and the full native path is returned; a null or empty
// CD path, an unreadable folder and a missing file all give the empty string.
std::string KsCd_FindFile(const char* cd_path, const char* name) {
  if (cd_path == nullptr || cd_path[0] == 0) return "";
  return find_nocase(native_path(cd_path), name);
}
