/*
 * Runs the spelling engine over edit controls and text buffers, and keeps its options. The checks
 * pass their result through one function that raises the missing-dictionary error. The options
 * live in two places: two flags as registry values under the engine's key, and the additional
 * lexicon as a name in the engine's main lexicon list. Spell_Init has to give the engine that same
 * key before the options are used, so that both sides read the same values.
 */
#include "app/sources/spell/spell.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/spell/spell_engine.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"
#include "wrapper/registry.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kCheckTemplate = "GVXSpellCheck";
constexpr int kDialogOrigin = 250;

// A check that cannot open its dictionary says so once, in its own numbered message.
int checked(int result) {
  if (result == kSsceNoLexicon) Error(kErrSpellNoDictionary, 0);
  return result;
}

std::string key_path() { return String_Load(kStringSpellingKey); }

// Creates the key when it is absent. The caller closes it; null means it could not be opened.
HKEY open_options_key() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, key_path().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// Whether the list names the additional lexicon (names compared without regard to case).
bool lists_additional(const std::string& list) {
  const std::string wanted = String_Load(kStringSpellAdditionalLexicon);
  std::string name;
  // The added comma ends the last name, so it is compared inside the loop like the others. Empty
  // names, as between two separators, are skipped.
  for (const char c : list + ",") {
    if (c == ',' || c == ';') {
      if (!name.empty() && strcasecmp(name.c_str(), wanted.c_str()) == 0) return true;
      name.clear();
    } else if (c != ' ') {
      name += c;
    }
  }
  return false;
}

}  // namespace

void Spell_Init() { SSCE_SetRegTreeName(key_path().c_str()); }

int Spell_CheckControl(HWND owner, HWND edit, int) {
  SSCE_SetDialogOrigin(kDialogOrigin, kDialogOrigin);
  return checked(SSCE_CheckCtrlDlgTmplt(owner, edit, 0, Instance(), kCheckTemplate));
}

int Spell_CheckText(HWND owner, char* text, long size) {
  if (text == nullptr || size <= 0) return kSsceBadArgument;
  SSCE_SetDialogOrigin(kDialogOrigin, kDialogOrigin);
  // The search for the terminator stops at size - 1, so a full buffer without one is not read past
  // its end. The engine gets both the used length and the size, which bounds how far a correction
  // may lengthen the text.
  const long length = long(strnlen(text, std::size_t(size - 1)));
  return checked(SSCE_CheckBlockDlgTmplt(owner, text, length, size, 0, Instance(), kCheckTemplate));
}

int Spell_CheckBlock(char* text, long size, long* position, long* length) {
  if (text == nullptr || size <= 0) return kSsceBadArgument;
  const int sid = SSCE_GetSid();
  const long used = long(strnlen(text, std::size_t(size - 1)));
  const int block = SSCE_OpenBlock(sid, text, used, size, 1);
  // No block was opened, so there is none to close.
  if (block < 0) return block;
  char word[kSsceMaxWord];
  char other[kSsceMaxWord];
  const int result = SSCE_CheckBlock(sid, block, word, sizeof word, other, sizeof other);
  // Both outputs stay untouched on kSsceOk and on negative results. For "Born in 1870, bapt. at
  // the parrish church." they become 27 and 7.
  if (result != kSsceOk && result >= 0) {
    long cursor = 0, word_length = 0;
    SSCE_GetBlockInfo(sid, block, nullptr, nullptr, &cursor, &word_length);
    if (position != nullptr) *position = cursor;
    if (length != nullptr) *length = word_length;
  }
  SSCE_CloseBlock(sid, block);
  // Raised only after the block is closed, since the error may leave this function without
  // returning.
  return checked(result);
}

LONG Spell_LoadOptions(int* additional_lexicon, int* ignore_all_caps, int* ignore_mixed_digits) {
  int additional = 0, caps = 0, digits = 0;
  char list[512] = {};
  // This flag comes from the engine's list, so it is right even when the registry key cannot be
  // opened.
  if (SSCE_GetMainLexFiles(list, sizeof list) >= 0) additional = lists_additional(list) ? 1 : 0;
  LONG status = ERROR_SUCCESS;
  if (HKEY key = open_options_key()) {
    for (auto [name, out] :
         {std::pair{"IgnoreAllCapsWords", &caps}, std::pair{"IgnoreMixedDigits", &digits}}) {
      // Set anew for each value, because the query writes the size back. A missing value or one of
      // another type leaves the flag 0; a stored 2 reads as 1.
      DWORD value = 0, size = sizeof value, type = 0;
      if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS &&
          type == REG_DWORD) {
        *out = value != 0 ? 1 : 0;
      }
    }
    RegCloseKey(key);
  } else {
    status = ERROR_ACCESS_DENIED;
  }
  if (additional_lexicon != nullptr) *additional_lexicon = additional;
  if (ignore_all_caps != nullptr) *ignore_all_caps = caps;
  if (ignore_mixed_digits != nullptr) *ignore_mixed_digits = digits;
  return status;
}

LONG Spell_SaveOptions(int additional_lexicon, int ignore_all_caps, int ignore_mixed_digits) {
  HKEY key = open_options_key();
  // Returns before the lexicon list is touched, so nothing is changed.
  if (key == nullptr) return ERROR_ACCESS_DENIED;
  LONG status = ERROR_SUCCESS;
  for (auto [name, on] : {std::pair{"IgnoreAllCapsWords", ignore_all_caps},
                          std::pair{"IgnoreMixedDigits", ignore_mixed_digits}}) {
    const DWORD value = on != 0 ? 1 : 0;
    const LONG set =
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    // A failure does not stop the loop: the other value is still written, and the last failure is
    // reported.
    if (set != ERROR_SUCCESS) status = set;
  }
  RegCloseKey(key);
  // Setting the lexicons last has the engine read every option again.
  const std::string list =
      String_Load(additional_lexicon != 0 ? kStringSpellWithLexicon : kStringSpellWithoutLexicon);
  // An earlier registry error is kept in preference to this one.
  if (SSCE_SetMainLexFiles(list.c_str()) != 0 && status == ERROR_SUCCESS) {
    status = ERROR_ACCESS_DENIED;
  }
  return status;
}

void Wnd_SetFirstLong(HWND window, std::int32_t value) {
  // The window's extra bytes at offset 0 hold a pointer to the record; while it is null there is
  // nowhere to store the value.
  auto* record = reinterpret_cast<unsigned char*>(GetWindowLongPtr(window, 0));
  if (record == nullptr) return;
  std::memcpy(record, &value, sizeof value);
}
