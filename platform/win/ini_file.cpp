#include "platform/win/ini_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/nls.h"
#include "platform/win/process.h"
#include "platform/win/whole_file.h"

namespace {

constexpr DWORD kErrorInvalidParameter = 87;
// A settings file larger than this is not a settings file: it reads as empty and is not written.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

std::string resolve(LPCSTR file) {
  const std::string name = file != nullptr ? file : "";
  if (name.find('/') != std::string::npos) return name;
  return config_folder() + "/" + name;
}

std::string trim(const std::string& s) {
  const std::size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  const std::size_t end = s.find_last_not_of(" \t");
  return s.substr(start, end - start + 1);
}

bool same(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// One line of the file and what it is.
struct Line {
  std::string text;
  bool header = false;
  std::string name;  // the section of a header, the key of a key line
  bool key = false;
};

struct IniFile {
  std::vector<Line> lines;
  bool read_error = false;

  // Index of the first header of `section`, or -1.
  int find_section(const char* section) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].header && same(lines[i].name, section)) return static_cast<int>(i);
    }
    return -1;
  }
  // One past the last line of the section starting at header h.
  std::size_t section_end(int h) const {
    std::size_t i = h + 1;
    while (i < lines.size() && !lines[i].header) ++i;
    return i;
  }
  int find_key(int h, const char* key) const {
    for (std::size_t i = h + 1; i < section_end(h); ++i) {
      if (lines[i].key && same(lines[i].name, key)) return static_cast<int>(i);
    }
    return -1;
  }
};

Line classify(std::string text) {
  Line line;
  line.text = std::move(text);
  const std::string t = trim(line.text);
  if (!t.empty() && t.front() == '[') {
    const std::size_t close = t.find(']');
    line.header = true;
    line.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  const std::size_t eq = line.text.find('=');
  if (eq != std::string::npos) {
    line.key = true;
    line.name = trim(line.text.substr(0, eq));
  }
  return line;
}

std::string value_of(const Line& line) {
  std::string v = trim(line.text.substr(line.text.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

IniFile load(const std::string& path) {
  IniFile ini;
  std::string bytes;
  const int error = read_whole_file(path, kMaxFileBytes, &bytes);
  ini.read_error = error != 0 && error != ENOENT;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ini.lines.push_back(classify(std::move(text)));
    start = end + 1;
  }
  return ini;
}

// What the reads saw of each settings file lately: the parsed lines, kept while the file on disk
// is the one they came from. Every write replaces the file by a new one (a new inode), and any
// other change moves its change time, so a file that stats the same is the same file; a program
// asking for one setting after another then reads and parses the file once, not once per key.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

struct CachedFile {
  FileIdentity identity;
  std::shared_ptr<const IniFile> ini;
};

constexpr std::size_t kMaxCachedFiles = 16;
std::mutex g_cache_mutex;
std::unordered_map<std::string, CachedFile> g_cache;

bool identify(const std::string& path, FileIdentity* identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity->device = st.st_dev;
  identity->inode = st.st_ino;
  identity->size = st.st_size;
  identity->modified = st.st_mtim;
  identity->changed = st.st_ctim;
  return true;
}

bool settled(const FileIdentity& identity) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const double age = static_cast<double>(now.tv_sec - identity.changed.tv_sec) +
                     static_cast<double>(now.tv_nsec - identity.changed.tv_nsec) / 1e9;
  return age > 0.05;
}

void forget(const std::string& path) {
  const std::lock_guard<std::mutex> guard(g_cache_mutex);
  g_cache.erase(path);
}

// The file's lines for reading: the kept ones while the file is unchanged, else read afresh.
std::shared_ptr<const IniFile> load_for_reading(const std::string& path) {
  FileIdentity before;
  if (!identify(path, &before)) return std::make_shared<const IniFile>(load(path));
  {
    const std::lock_guard<std::mutex> guard(g_cache_mutex);
    const auto found = g_cache.find(path);
    if (found != g_cache.end() && found->second.identity == before) return found->second.ini;
  }
  auto ini = std::make_shared<const IniFile>(load(path));
  // Kept only when the file stayed the same while it was read, was read whole, and last changed
  // a while ago: file times move in clock ticks of some milliseconds, so a change within the
  // tick of the kept copy would otherwise look the same.
  FileIdentity after;
  if (!ini->read_error && identify(path, &after) && after == before && settled(after)) {
    const std::lock_guard<std::mutex> guard(g_cache_mutex);
    if (g_cache.size() >= kMaxCachedFiles && g_cache.find(path) == g_cache.end()) g_cache.clear();
    g_cache[path] = CachedFile{before, ini};
  }
  return ini;
}

bool save(const std::string& path, const IniFile& ini) {
  forget(path);
  std::string bytes;
  for (const Line& line : ini.lines) bytes += line.text + "\n";
  const int error = replace_whole_file(path, bytes);
  if (error != 0) SetLastError(win_error_from_errno(error));
  return error == 0;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// A new section at the end of the file, a blank line before it; returns its header's index.
int add_section(IniFile* ini, LPCSTR section) {
  if (!ini->lines.empty() && !trim(ini->lines.back().text).empty()) ini->lines.push_back(Line{});
  std::string header = "[";
  header += section;
  header += ']';
  ini->lines.push_back(classify(std::move(header)));
  return static_cast<int>(ini->lines.size()) - 1;
}

bool has_line_break(LPCSTR text) {
  return text != nullptr && std::strpbrk(text, "\r\n") != nullptr;
}

// Copies a text, cut to the buffer; returns the characters copied.
DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

// Copies a list of NUL-terminated texts ended by a second NUL; cut to the buffer, a cut list
// still ends in two NULs and the result is size − 2.
DWORD copy_list(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::string all;
  for (const std::string& item : items) {
    all += item;
    all += '\0';
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = 0;
    return static_cast<DWORD>(all.size());
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

std::string default_of(LPCSTR default_text) {
  std::string d = default_text != nullptr ? default_text : "";
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return d;
}

// Looks a value up; false when the key (or section) is missing.
bool lookup(const IniFile& ini, LPCSTR section, LPCSTR key, std::string* value) {
  const int h = ini.find_section(section);
  if (h < 0) return false;
  const int k = ini.find_key(h, key);
  if (k < 0) return false;
  *value = value_of(ini.lines[k]);
  return true;
}

UINT read_int(const std::string& text, int default_value) {
  if (text.empty()) return static_cast<UINT>(default_value);
  const char* p = text.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<std::uint32_t>(*p - '0');
  return negative ? 0u - n : n;
}

// Locale settings of section "intl" by key.
struct IntlKey {
  const char* key;
  LCTYPE type;
};
constexpr IntlKey kIntlKeys[] = {
    {"sDecimal", LOCALE_SDECIMAL},
    {"sThousand", LOCALE_STHOUSAND},
    {"sList", LOCALE_SLIST},
    {"sShortDate", LOCALE_SSHORTDATE},
    {"sLongDate", LOCALE_SLONGDATE},
    {"sDate", LOCALE_SDATE},
    {"sTime", LOCALE_STIME},
    {"iDate", LOCALE_IDATE},
    {"sCountry", LOCALE_SCOUNTRY},
    {"iCountry", LOCALE_ICOUNTRY},
    {"sLanguage", LOCALE_SABBREVLANGNAME},
    {"s1159", LOCALE_S1159},
    {"s2359", LOCALE_S2359},
    {"iMeasure", LOCALE_IMEASURE},
    {"iFirstDayOfWeek", LOCALE_IFIRSTDAYOFWEEK},
};

bool intl_value(LPCSTR section, LPCSTR key, std::string* value) {
  if (section == nullptr || key == nullptr || ::strcasecmp(section, "intl") != 0) return false;
  for (const IntlKey& k : kIntlKeys) {
    if (::strcasecmp(k.key, key) != 0) continue;
    char text[128];
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, k.type, text, sizeof text) <= 0) return false;
    *value = text;
    return true;
  }
  return false;
}

// Reads the file under its folder's lock, lets `change` edit the lines and writes the file when
// `change` says it changed something.
template <typename Change>
BOOL change_file(LPCSTR file, Change change) {
  const std::string path = resolve(file);
  if (path.rfind(config_folder() + "/", 0) == 0) ensure_config_folder();
  FolderLock lock(folder_of(path));
  IniFile ini = load(path);
  if (ini.read_error) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return change(ini) ? save(path, ini) : TRUE;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR buffer,
                              DWORD size, LPCSTR file) {
  const std::shared_ptr<const IniFile> kept = load_for_reading(resolve(file));
  const IniFile& ini = *kept;
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const Line& line : ini.lines) {
      if (line.header) names.push_back(line.name);
    }
    return copy_list(names, buffer, size);
  }
  if (key == nullptr) {
    std::vector<std::string> keys;
    const int h = ini.find_section(section);
    if (h >= 0) {
      for (std::size_t i = h + 1; i < ini.section_end(h); ++i) {
        if (ini.lines[i].key) keys.push_back(ini.lines[i].name);
      }
    }
    return copy_list(keys, buffer, size);
  }
  std::string value;
  if (!lookup(ini, section, key, &value)) value = default_of(default_text);
  return copy_out(value, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file) {
  std::string value;
  if (section == nullptr || key == nullptr ||
      !lookup(*load_for_reading(resolve(file)), section, key, &value)) {
    return static_cast<UINT>(default_value);
  }
  return read_int(value, default_value);
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
  const std::shared_ptr<const IniFile> kept = load_for_reading(resolve(file));
  const IniFile& ini = *kept;
  std::vector<std::string> items;
  const int h = section != nullptr ? ini.find_section(section) : -1;
  if (h >= 0) {
    for (std::size_t i = h + 1; i < ini.section_end(h); ++i) {
      if (ini.lines[i].key) items.push_back(ini.lines[i].name + "=" + value_of(ini.lines[i]));
    }
  }
  return copy_list(items, buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (section == nullptr) return key == nullptr && value == nullptr;
  if (has_line_break(section) || has_line_break(key) || has_line_break(value) ||
      std::strchr(section, ']') != nullptr ||
      (key != nullptr && (std::strchr(key, '=') != nullptr || trim(key).rfind('[', 0) == 0))) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  return change_file(file, [&](IniFile& ini) {
    const int h = ini.find_section(section);
    if (key == nullptr) {
      if (h < 0) return false;
      ini.lines.erase(ini.lines.begin() + h, ini.lines.begin() + ini.section_end(h));
      return true;
    }
    const std::string text = std::string(key) + "=" + (value != nullptr ? value : "");
    if (h < 0) {
      if (value == nullptr) return false;
      add_section(&ini, section);
      ini.lines.push_back(classify(text));
      return true;
    }
    const int k = ini.find_key(h, key);
    if (value == nullptr) {
      if (k < 0) return false;
      ini.lines.erase(ini.lines.begin() + k);
    } else if (k >= 0) {
      // The key keeps the spelling it has in the file.
      const std::string& old = ini.lines[k].text;
      ini.lines[k] = classify(old.substr(0, old.find('=')) + "=" + value);
    } else {
      std::size_t at = ini.section_end(h);
      while (at > static_cast<std::size_t>(h) + 1 && trim(ini.lines[at - 1].text).empty()) --at;
      ini.lines.insert(ini.lines.begin() + at, classify(text));
    }
    return true;
  });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR block, LPCSTR file) {
  if (section == nullptr || block == nullptr || has_line_break(section)) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  std::vector<Line> body;
  for (const char* p = block; *p != 0; p += std::strlen(p) + 1) {
    if (has_line_break(p)) {
      SetLastError(kErrorInvalidParameter);
      return FALSE;
    }
    body.push_back(classify(p));
  }
  return change_file(file, [&](IniFile& ini) {
    int h = ini.find_section(section);
    if (h < 0) h = add_section(&ini, section);
    // Blank lines that close the section stay, so that the next section keeps its distance.
    std::size_t end = ini.section_end(h);
    while (end > static_cast<std::size_t>(h) + 1 && trim(ini.lines[end - 1].text).empty()) --end;
    ini.lines.erase(ini.lines.begin() + h + 1, ini.lines.begin() + end);
    ini.lines.insert(ini.lines.begin() + h + 1, body.begin(), body.end());
    return true;
  });
}

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR buffer, DWORD size) {
  std::string value;
  if (intl_value(section, key, &value)) return copy_out(value, buffer, size);
  return GetPrivateProfileString(section, key, default_text, buffer, size, "WIN.INI");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value) {
  std::string value;
  if (intl_value(section, key, &value)) return read_int(value, default_value);
  return GetPrivateProfileInt(section, key, default_value, "WIN.INI");
}
