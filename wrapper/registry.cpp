/*
 * Wraps the registry API so that callers name keys and values by string id and get a plain success
 * flag, and fills in the spelling engine's settings. Each wrapper turns its id into text through
 * the string library, so that library has to be loaded first. A key handle from CreateRegKey or
 * OpenRegKey belongs to the caller, who passes it to the read and write calls and ends with
 * CloseRegKey. SSCE_Initialize stands apart: it opens, fills and closes its own two keys, one per
 * user and one for the machine.
 */
#include "wrapper/registry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/folders.h"
#include "wrapper/string_res.h"

namespace {

constexpr DWORD kRegStringBytes = 260;

// String_Load returns a pointer into one shared buffer that the next load overwrites. The copy
// made here lets a text such as the key path outlive later lookups.
std::string text_of(unsigned id) { return String_Load(id); }

LONG set_dword(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
}

LONG set_text(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

// With no data buffer and no length the query only asks for presence; any error, not just a
// missing value, counts as absent.
bool value_exists(HKEY key, const char* name) {
  return RegQueryValueEx(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

bool CreateRegKey(HKEY root, unsigned key_id, HKEY* key) {
  return RegCreateKeyEx(root, text_of(key_id).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key, nullptr) == ERROR_SUCCESS;
}

bool OpenRegKey(HKEY root, unsigned key_id, HKEY* key) {
  // The handle is good for reading only; code that writes values needs one from CreateRegKey.
  return RegOpenKeyEx(root, text_of(key_id).c_str(), 0, KEY_READ, key) == ERROR_SUCCESS;
}

bool DeleteRegKey(HKEY root, unsigned key_id) {
  return RegDeleteKey(root, text_of(key_id).c_str()) == ERROR_SUCCESS;
}

LONG CloseRegKey(HKEY key) { return RegCloseKey(key); }

bool ReadRegString(HKEY key, unsigned value_id, char* buffer, int size) {
  char local[kRegStringBytes + 1] = {};
  // The query may fill 260 bytes, and the extra zeroed byte of the array keeps the text terminated
  // even then. A longer value makes the query fail, and the caller's buffer stays untouched.
  DWORD length = kRegStringBytes;
  DWORD type = REG_NONE;
  if (RegQueryValueEx(key, text_of(value_id).c_str(), nullptr, &type,
                      reinterpret_cast<BYTE*>(local), &length) != ERROR_SUCCESS) {
    return false;
  }
  // A null buffer or a size of 0 turns the call into a test that the value can be read. Otherwise
  // one byte is kept for the NUL: "abcdef" with size 4 copies min(6, 3) = 3 characters and gives
  // "abc".
  if (buffer != nullptr && size > 0) {
    const std::size_t n = std::min<std::size_t>(strnlen(local, length), std::size_t(size - 1));
    std::memcpy(buffer, local, n);
    buffer[n] = 0;
  }
  return true;
}

bool ReadRegDword(HKEY key, unsigned value_id, int* value) {
  DWORD data = 0;
  DWORD length = sizeof data;
  if (RegQueryValueEx(key, text_of(value_id).c_str(), nullptr, nullptr,
                      reinterpret_cast<BYTE*>(&data), &length) != ERROR_SUCCESS) {
    return false;
  }
  // The cast keeps the bits, so a -1 stored by WriteRegDword as 0xFFFFFFFF comes back as -1. On
  // failure *value keeps what it held, which lets callers preset a default.
  if (value != nullptr) *value = static_cast<int>(data);
  return true;
}

bool ReadRegBinary(HKEY key, unsigned value_id, void* buffer, DWORD size) {
  DWORD length = size;
  return RegQueryValueEx(key, text_of(value_id).c_str(), nullptr, nullptr,
                         static_cast<BYTE*>(buffer), &length) == ERROR_SUCCESS;
}

bool WriteRegString(HKEY key, unsigned value_id, const char* text) {
  return set_text(key, text_of(value_id).c_str(), text) == ERROR_SUCCESS;
}

bool WriteRegDword(HKEY key, unsigned value_id, int value) {
  return set_dword(key, text_of(value_id).c_str(), static_cast<DWORD>(value)) == ERROR_SUCCESS;
}

bool WriteRegBinary(HKEY key, unsigned value_id, const void* data, DWORD size) {
  return RegSetValueEx(key, text_of(value_id).c_str(), 0, REG_BINARY,
                       static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

LONG SSCE_Initialize() {
  const std::string key_path = text_of(kStringSpellingKey);
  const std::string lexicon_folder = data_folder() + "/spell";
  LONG status = ERROR_SUCCESS;
  HKEY key = nullptr;
  status = RegCreateKeyEx(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    static constexpr struct {
      const char* name;
      DWORD value;
    } kNumbers[] = {
        {"AutoCorrect", 0},        {"CaseSensitive", 1},        {"CharSet", 0},
        {"IgnoreMixedCase", 0},    {"IgnoreCappedWords", 0},    {"PhoneticSuggestions", 0},
        {"ReportDoubledWords", 0}, {"SplitContractedWords", 0}, {"SplitHyphenatedWords", 1},
        {"SplitWords", 0},         {"SuggestSplitWords", 1},    {"TypographicalSuggestions", 1},
    };
    // These numbers are written on every call, so a change made to one of them in the registry
    // lasts only until the next start of the engine's setup.
    for (const auto& n : kNumbers) status = set_dword(key, n.name, n.value);
    status = set_text(key, "Language", "24941");
    status = set_text(key, "UserLexFiles", text_of(kStringUserLexFiles));
    // The user's own words are written as they are added: they live in the user's folder, not
    // in the program's read-only one.
    status = set_text(key, "UserLexPath", config_folder());
    // The user may have changed these two: only their first values are ours to write.
    if (!value_exists(key, "IgnoreAllCapsWords")) status = set_dword(key, "IgnoreAllCapsWords", 0);
    if (!value_exists(key, "IgnoreMixedDigits")) status = set_dword(key, "IgnoreMixedDigits", 1);
    RegCloseKey(key);
  }
  // The machine half runs even when the user's key could not be opened, and its status replaces
  // the earlier one. The lexicon path is rewritten each time to follow the data folder, while an
  // existing list of lexicon files is kept.
  HKEY machine = nullptr;
  status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &machine, nullptr);
  if (status == ERROR_SUCCESS) {
    status = set_text(machine, "MainLexPath", lexicon_folder);
    if (!value_exists(machine, "MainLexFiles")) {
      status = set_text(machine, "MainLexFiles", text_of(kStringMainLexFiles));
    }
    RegCloseKey(machine);
  }
  return status;
}
