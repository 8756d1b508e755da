/*
 * Keeps a tree of keys and values in one text file. Queries read the file into a fresh Tree, walk
 * it by path and discard it; changes do the same under the folder's lock and then write the whole
 * tree back. A handle therefore holds a root and a path, never a pointer into a tree, and is
 * looked up anew when it is used. The set of open handles is the state the calls share in memory,
 * guarded by its own mutex.
 */
#include "platform/win/registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/folders.h"
#include "platform/win/process.h"
#include "platform/win/whole_file.h"

// An open key by location: an empty path is the root itself. The access mask is the one asked for
// at opening; change_values tests it for KEY_SET_VALUE.
struct HKEY__ {
  int root;
  std::vector<std::string> path;
  REGSAM access;
};

namespace {

constexpr LONG kErrorInvalidParameter = 87;
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
// The index is the root's number, which resolve gets by subtracting 0x80000000 from a predefined
// handle: 0x80000001 gives 1, HKEY_CURRENT_USER. The order must match the header's constants, and
// the names are also the headings in the file.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr int kRootCount = 4;

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Owns its subkeys and values, so erasing a key drops everything below it. `name` keeps the
// spelling to show and save, while the map's lower-case key serves lookup and order. Map nodes
// don't move, so a Key pointer survives insertions elsewhere in the tree.
struct Key {
  std::string name;
  std::map<std::string, Key> keys;      // by lower-case name
  std::map<std::string, Value> values;  // by lower-case name; "" is the default value
};

struct Tree {
  Key roots[kRootCount];
};

// Guards `handles` and the reading of the objects in it. A pointer that is not in the set is
// refused without being dereferenced.
std::mutex handles_lock;
std::set<HKEY__*> handles;

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes from 0x80 up have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string file_path() { return config_folder() + "/registry.reg"; }

// ---- text form ----

std::string escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // These characters would break the file's syntax: load splits at newlines, split_path at '\',
    // and a name ends at the first quote followed by '='. Escaping '%' itself keeps the form
    // reversible: "a=b" becomes "a%3Db".
    if (c < 0x20 || c == 0x7F || std::strchr("%\"[]=\\", c) != nullptr) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Takes both cases, since escape writes upper-case digits and format_value lower-case ones.
// Callers treat a negative result as "not a digit".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands. "%3D" gives 3 * 16 + 13 = 61,
    // the '='.
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Empty parts are dropped, so leading, trailing and doubled separators make no difference:
// "\A\\B\" gives A and B. An empty path gives no parts, which walk takes as the starting key
// itself.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Picks the most readable form that parse_value can turn back into the same type and bytes.
// Whatever fits neither short form, such as a REG_DWORD that isn't four bytes long, goes out as
// hex.
std::string format_value(const Value& v) {
  std::string out = "@=";
  if (!v.name.empty()) {
    out = "\"";
    out += escape(v.name);
    out += "\"=";
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", unsigned(Le_Get32(v.data.data())));
    return out + text;
  }
  // The sz form leaves out the final NUL and parse_value adds it again, so it suits only text with
  // exactly one NUL, at the end. "ab" stored without a NUL becomes hex(1):61,62 instead. The test
  // for empty data must come before back() and size() - 1.
  const bool plain_text = v.type == REG_SZ && !v.data.empty() && v.data.back() == 0 &&
                          std::memchr(v.data.data(), 0, v.data.size() - 1) == nullptr;
  if (plain_text) {
    return out + "sz:\"" + escape(std::string(v.data.begin(), v.data.end() - 1)) + "\"";
  }
  out += "hex(" + std::to_string(v.type) + "):";
  for (std::size_t i = 0; i < v.data.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : ",%02x", v.data[i]);
    out += hex;
  }
  return out;
}

// The inverse of format_value. On false, *v may already be partly filled, so the caller must drop
// it, as load does.
bool parse_value(const std::string& text, Value* v) {
  if (text.rfind("dword:", 0) == 0) {
    // Six characters of prefix and exactly eight hex digits.
    if (text.size() != 14) return false;
    std::uint32_t n = 0;
    for (std::size_t i = 6; i < 14; ++i) {
      const int d = hex_digit(text[i]);
      if (d < 0) return false;
      n = n << 4 | static_cast<std::uint32_t>(d);
    }
    v->type = REG_DWORD;
    v->data.assign(4, 0);
    Le_Put32(v->data.data(), 0, n);
    return true;
  }
  // The minimum of 5 makes sure the opening and closing quotes are two different characters; sz:""
  // is the shortest form and gives data of a single NUL.
  if (text.rfind("sz:\"", 0) == 0 && text.size() >= 5 && text.back() == '"') {
    const std::string s = unescape(text.substr(4, text.size() - 5));
    v->type = REG_SZ;
    v->data.assign(s.begin(), s.end());
    v->data.push_back(0);
    return true;
  }
  if (text.rfind("hex(", 0) == 0) {
    const std::size_t close = text.find("):");
    // The type must have 1 to 10 digits (positions 4 to 13), so the sum below cannot overflow 64
    // bits before it is checked against 32.
    if (close == std::string::npos || close <= 4 || close > 14) return false;
    std::uint64_t type = 0;
    for (std::size_t i = 4; i < close; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      type = type * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (type > 0xFFFFFFFFu) return false;
    v->type = static_cast<DWORD>(type);
    v->data.clear();
    // "xx,xx,...,xx"
    for (std::size_t i = close + 2; i < text.size(); i += 3) {
      // Each step covers two digits and a comma. The second digit must exist, and whatever follows
      // the pair must be a comma; the last pair may end the text.
      if (i + 1 >= text.size() || (i + 2 < text.size() && text[i + 2] != ',')) return false;
      const int hi = hex_digit(text[i]);
      const int lo = hex_digit(text[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v->data.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
  }
  return false;
}

// Follows the path from `key`; an empty path returns `key` itself. Without `create` the result is
// null at the first missing part. With it, missing keys are added in the spelling given, while
// existing ones keep theirs. The result points into the caller's tree and lives no longer than it.
Key* walk(Key* key, const std::vector<std::string>& path, bool create) {
  for (const std::string& part : path) {
    auto found = key->keys.find(lower(part));
    if (found == key->keys.end()) {
      if (!create) return nullptr;
      found = key->keys.emplace(lower(part), Key{part, {}, {}}).first;
    }
    key = &found->second;
  }
  return key;
}

Tree load() {
  Tree tree;
  std::string bytes;
  read_whole_file(file_path(), kMaxFileBytes, &bytes);
  Key* current = nullptr;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Splitting comes before unescaping, so a name containing %5C stays one part instead of
      // being cut at its own backslash.
      std::vector<std::string> parts = split_path(line.substr(1, line.size() - 2));
      // Under a heading with an unknown root this stays null, and the value lines up to the next
      // heading are passed over.
      current = nullptr;
      for (int r = 0; r < kRootCount && !parts.empty(); ++r) {
        if (parts[0] != kRootNames[r]) continue;
        parts.erase(parts.begin());
        for (std::string& part : parts) part = unescape(part);
        current = walk(&tree.roots[r], parts, true);
      }
      continue;
    }
    // A line that is no value of a known key is passed over.
    if (current == nullptr) continue;
    Value v;
    std::string rest;
    if (line.rfind("@=", 0) == 0) {
      rest = line.substr(2);
    } else if (!line.empty() && line.front() == '"') {
      // Quotes and '=' inside a name are escaped, so the first match is the real end. For
      // "Size"=dword:0000002a it is at 5: the name is the 4 characters from 1, the rest starts at
      // 7.
      const std::size_t close = line.find("\"=", 1);
      if (close == std::string::npos) continue;
      v.name = unescape(line.substr(1, close - 1));
      rest = line.substr(close + 2);
    } else {
      continue;
    }
    // When a name is repeated under a key, the last line wins.
    if (parse_value(rest, &v)) current->values[lower(v.name)] = v;
  }
  return tree;
}

// Writes the key's section, then its subkeys depth first. `path` must already be escaped. The
// heading is written even for a key without values or subkeys, which is what lets such a key
// survive a reload.
void write_key(const std::string& path, const Key& key, std::string* out) {
  *out += "[" + path + "]\n";
  for (const auto& [unused, v] : key.values) *out += format_value(v) + "\n";
  *out += "\n";
  for (const auto& [unused, sub] : key.keys) write_key(path + "\\" + escape(sub.name), sub, out);
}

// Callers hold a StoreLock from before their load until this returns. The opening ';' line comes
// before any heading, so load skips it.
LONG save(const Tree& tree) {
  if (!ensure_config_folder()) return ERROR_ACCESS_DENIED;
  std::string bytes = "; The program's registry: keys in [brackets], then their values.\n\n";
  for (int r = 0; r < kRootCount; ++r) {
    const Key& root = tree.roots[r];
    // An empty root needs no section, since a new Tree has all the roots anyway.
    if (root.keys.empty() && root.values.empty()) continue;
    write_key(kRootNames[r], root, &bytes);
  }
  const int error = replace_whole_file(file_path(), bytes);
  return error == 0 ? ERROR_SUCCESS : static_cast<LONG>(win_error_from_errno(error));
}

// Serialises changes between programs: the config folder's lock.
class StoreLock {
 public:
  // The comma operator creates the folder before the lock is built on its path. The lock is held
  // for as long as the object lives.
  StoreLock() : lock_((ensure_config_folder(), config_folder())) {}

 private:
  FolderLock lock_;
};

// What a handle names: a root and a path below it.
struct Where {
  int root = -1;
  std::vector<std::string> path;
  REGSAM access = KEY_ALL_ACCESS;
};

// Fills `where` from a predefined root or an open handle, then appends the parts of `subkey`. It
// doesn't check that the key exists; walk does that. Predefined roots keep the default
// KEY_ALL_ACCESS.
bool resolve(HKEY key, LPCSTR subkey, Where* where) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  if (value >= 0x80000000u && value < 0x80000000u + kRootCount) {
    where->root = static_cast<int>(value - 0x80000000u);
  } else {
    // Held while the handle's fields are copied, so that RegCloseKey on another thread can't
    // delete the object in between.
    std::lock_guard<std::mutex> guard(handles_lock);
    if (handles.count(key) == 0) return false;
    where->root = key->root;
    where->path = key->path;
    where->access = key->access;
  }
  if (subkey != nullptr) {
    for (std::string& part : split_path(subkey)) where->path.push_back(std::move(part));
  }
  return true;
}

// The object belongs to the handle set until RegCloseKey removes and deletes it.
HKEY make_handle(const Where& where, REGSAM access) {
  auto* h = new HKEY__{where.root, where.path, access};
  std::lock_guard<std::mutex> guard(handles_lock);
  handles.insert(h);
  return h;
}

// Tells by number alone whether the key is something other than a predefined root; it doesn't say
// that the handle is open.
bool is_handle(HKEY key) {
  const auto value = reinterpret_cast<std::uintptr_t>(key);
  return !(value >= 0x80000000u && value < 0x80000000u + kRootCount);
}

// The key a handle names, missing when it was deleted after the handle was opened.
Key* key_of(Tree& tree, HKEY key, LPCSTR subkey, LONG* error) {
  Where where;
  if (!resolve(key, subkey, &where)) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  Key* found = walk(&tree.roots[where.root], where.path, false);
  // Handles are made only for keys that exist, so a handle whose own path is missing means a
  // deletion; with a subkey the path may simply never have existed. On success *error is left
  // alone.
  if (found == nullptr)
    *error = subkey == nullptr && is_handle(key) ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  return found;
}

// Copies a value's bytes to a caller's buffer: ERROR_MORE_DATA and the size needed when it is too
// small; with no buffer only the size.
LONG copy_data(const void* bytes, DWORD length, BYTE* data, DWORD* size) {
  // *size is the buffer's capacity on entry and the value's length on return.
  if (data != nullptr) {
    if (size == nullptr) return kErrorInvalidParameter;
    if (*size < length) {
      *size = length;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes, length);
  }
  if (size != nullptr) *size = length;
  return ERROR_SUCCESS;
}

// Changes the values of an open key under the store's lock, then writes the store. `change`
// returns ERROR_SUCCESS when it changed something to keep.
template <typename Change>
LONG change_values(HKEY key, Change change) {
  Where where;
  if (!resolve(key, nullptr, &where)) return ERROR_INVALID_HANDLE;
  if ((where.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  // Must come before load: otherwise another program's change made between load and save would be
  // overwritten with the older tree.
  StoreLock lock;
  Tree tree = load();
  LONG error = ERROR_SUCCESS;
  Key* k = key_of(tree, key, nullptr, &error);
  if (k == nullptr) return error;
  error = change(*k);
  // A failed change, such as deleting a missing value, leaves the file untouched.
  return error == ERROR_SUCCESS ? save(tree) : error;
}

}  // namespace

LONG RegCreateKeyEx(HKEY key, LPCSTR subkey, DWORD, LPSTR, DWORD, REGSAM access, void*,
                    HKEY* result, DWORD* disposition) {
  if (result == nullptr) return kErrorInvalidParameter;
  Where where;
  if (!resolve(key, subkey, &where)) return ERROR_INVALID_HANDLE;
  StoreLock lock;
  Tree tree = load();
  // The handle's own key is checked apart from the subkey. Otherwise creating "C" through a handle
  // to a deleted A\B would quietly bring A\B back as well.
  Where base;
  resolve(key, nullptr, &base);
  if (walk(&tree.roots[base.root], base.path, false) == nullptr) return ERROR_KEY_DELETED;
  const bool existed = walk(&tree.roots[where.root], where.path, false) != nullptr;
  if (!existed) {
    walk(&tree.roots[where.root], where.path, true);
    // The handle is made only after a successful save, so on failure *result is not written.
    if (const LONG error = save(tree); error != ERROR_SUCCESS) return error;
  }
  if (disposition != nullptr)
    *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = make_handle(where, access);
  return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY key, LPCSTR subkey, HKEY* result) {
  return RegCreateKeyEx(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        result, nullptr);
}

// Opening takes no hold on the key: it can still be deleted, and later calls through the handle
// then report ERROR_KEY_DELETED.
LONG RegOpenKeyEx(HKEY key, LPCSTR subkey, DWORD, REGSAM access, HKEY* result) {
  if (result == nullptr) return kErrorInvalidParameter;
  Where where;
  if (!resolve(key, subkey, &where)) return ERROR_INVALID_HANDLE;
  Tree tree = load();
  if (walk(&tree.roots[where.root], where.path, false) == nullptr) return ERROR_FILE_NOT_FOUND;
  *result = make_handle(where, access);
  return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, LPCSTR subkey, HKEY* result) {
  return RegOpenKeyEx(key, subkey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY key) {
  if (!is_handle(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> guard(handles_lock);
  // Erasing compares only the pointer, so an unknown handle is refused before anything is deleted.
  if (handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY key, LPCSTR subkey) {
  Where where;
  if (!resolve(key, subkey, &where)) return ERROR_INVALID_HANDLE;
  // A root has no parent to be erased from, and the parent path below needs at least one part.
  // With a null or empty subkey, an open handle's own key is the one deleted.
  if (where.path.empty()) return ERROR_ACCESS_DENIED;
  StoreLock lock;
  Tree tree = load();
  const std::vector<std::string> parent_path(where.path.begin(), where.path.end() - 1);
  Key* parent = walk(&tree.roots[where.root], parent_path, false);
  if (parent == nullptr) return ERROR_FILE_NOT_FOUND;
  const auto found = parent->keys.find(lower(where.path.back()));
  if (found == parent->keys.end()) return ERROR_FILE_NOT_FOUND;
  if (!found->second.keys.empty()) return ERROR_ACCESS_DENIED;
  parent->keys.erase(found);
  return save(tree);
}

LONG RegDeleteValue(HKEY key, LPCSTR name) {
  return change_values(key, [&](Key& k) -> LONG {
    return k.values.erase(lower(name != nullptr ? name : "")) != 0 ? ERROR_SUCCESS
                                                                   : ERROR_FILE_NOT_FOUND;
  });
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  Tree tree = load();
  LONG error = ERROR_SUCCESS;
  Key* k = key_of(tree, key, nullptr, &error);
  if (k == nullptr) return error;
  const auto found = k->values.find(lower(name != nullptr ? name : ""));
  if (found == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = found->second;
  // Set before the copy, so the caller learns the type even when the answer is ERROR_MORE_DATA.
  if (type != nullptr) *type = v.type;
  return copy_data(v.data.data(), static_cast<DWORD>(v.data.size()), data, size);
}

LONG RegQueryValue(HKEY key, LPCSTR subkey, LPSTR data, LONG* size) {
  Tree tree = load();
  LONG error = ERROR_SUCCESS;
  // An empty subkey is passed as null so that a deleted key is reported as ERROR_KEY_DELETED, not
  // as a missing subkey.
  Key* k = key_of(tree, key, subkey != nullptr && *subkey != 0 ? subkey : nullptr, &error);
  if (k == nullptr) return error;
  // A default value that is missing or not REG_SZ reads as empty text: success, with a size of 1
  // for the NUL.
  const auto found = k->values.find("");
  std::string text;
  if (found != k->values.end() && found->second.type == REG_SZ) {
    text.assign(found->second.data.begin(), found->second.data.end());
    text = text.c_str();  // up to its NUL
  }
  DWORD length = size != nullptr ? static_cast<DWORD>(*size) : 0;
  const LONG result = copy_data(text.c_str(), static_cast<DWORD>(text.size() + 1),
                                reinterpret_cast<BYTE*>(data), size != nullptr ? &length : nullptr);
  // Written back on failure too, since with ERROR_MORE_DATA it carries the size needed.
  if (size != nullptr) *size = static_cast<LONG>(length);
  return result;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Null data with size 0 is allowed and stores a value with no bytes.
  if (data == nullptr && size != 0) return kErrorInvalidParameter;
  return change_values(key, [&](Key& k) -> LONG {
    Value v;
    v.name = name != nullptr ? name : "";
    v.type = type;
    if (size != 0) v.data.assign(data, data + size);
    // A name keeps the case it was first written with.
    const auto found = k.values.find(lower(v.name));
    if (found != k.values.end()) v.name = found->second.name;
    k.values[lower(v.name)] = v;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
  if (name == nullptr || size == 0) return kErrorInvalidParameter;
  Tree tree = load();
  LONG error = ERROR_SUCCESS;
  Key* k = key_of(tree, key, nullptr, &error);
  if (k == nullptr) return error;
  // The index counts through the keys as they are in the file at this call. Deleting one moves the
  // later ones down, so a loop that deletes as it goes should keep asking for index 0.
  if (index >= k->keys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->keys.begin();
  std::advance(it, index);
  const std::string& sub = it->second.name;
  // `size` includes the NUL: a five-letter name needs 6. Nothing is copied when it doesn't fit.
  if (sub.size() + 1 > size) return ERROR_MORE_DATA;
  std::memcpy(name, sub.c_str(), sub.size() + 1);
  return ERROR_SUCCESS;
}
