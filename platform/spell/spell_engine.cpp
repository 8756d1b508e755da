/*
 * Splits code-page text into words, checks them with Hunspell and keeps the user's word list, all
 * set up from the registry. One Engine for the whole process holds the settings, dictionary and
 * ignored words behind a mutex that is not recursive: exported functions take it and call helpers
 * that expect it held, so a helper must not call a function that locks. Words become UTF-8 for the
 * dictionary, and suggestions are turned back. The dictionary opens at the first need and is
 * dropped when the lexicon settings change. A block is opened, then checked and advanced in turn
 * until no word is questioned, and closed.
 */
#include "platform/spell/spell_engine.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <hunspell.hxx>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/spell/spell_internal.h"
#include "platform/win/code_page.h"
#include "platform/win/registry.h"

namespace {

// The program's code page: 0x92 is the typographic apostrophe, a word character of the English
// dictionary.
constexpr unsigned char kTypographicApostrophe = 0x92;

// Tables indexed by byte value. Byte 0 and bytes the code page does not map stay in no class and
// have an empty UTF-8 form.
struct ByteClasses {
  std::array<bool, 256> word{};
  std::array<bool, 256> letter{};
  std::array<bool, 256> upper{};
  std::array<bool, 256> lower{};
  std::array<bool, 256> digit{};
  // Each byte as UTF-8, for the dictionaries.
  std::array<std::string, 256> utf8;
};

// Built once, at the first call, and only read afterwards, so it needs no lock.
const ByteClasses& classes() {
  static const ByteClasses table = [] {
    ByteClasses t;
    for (int b = 1; b < 256; ++b) {
      const char c = char(b);
      WCHAR wide = 0;
      if (MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1) != 1) continue;
      const UChar32 u = UChar32(wide);
      t.letter[b] = u_isalpha(u) != 0;
      t.upper[b] = u_isupper(u) != 0;
      t.lower[b] = u_islower(u) != 0;
      t.digit[b] = b >= '0' && b <= '9';
      // This apostrophe counts as a word character anywhere, even at the end of a word. The plain
      // one is left out here, and SSCE_NextWord accepts it only inside a word.
      t.word[b] = t.letter[b] || t.digit[b] || b == kTypographicApostrophe;
      t.utf8[b] = ansi_to_utf8(std::string_view(&c, 1));
    }
    return t;
  }();
  return table;
}

struct Settings {
  std::string tree;
  bool ignore_caps = false;
  bool ignore_digits = false;
  std::string main_files;
  std::string main_path;
  std::string user_files;
  std::string user_path;
};

// The lock guards every field here and also the map of blocks.
struct Engine {
  std::mutex lock;
  Settings settings;
  bool settings_read = false;
  std::unique_ptr<Hunspell> dictionary;
  // The list and folders the dictionary was opened for: a change opens it again.
  std::string opened_for;
  // Keeps a failed opening from being tried again for each word. Changed lexicon settings or
  // SSCE_Reset clear it.
  bool open_failed = false;
  // Held in UTF-8, the form check_locked looks up.
  std::set<std::string> ignored;
  int dialog_x = 0, dialog_y = 0;
};

Engine& engine() {
  static Engine e;
  return e;
}

// Answers an empty string when the key or value is missing, is not REG_SZ, or does not fit the
// buffer.
std::string read_text(HKEY root, const std::string& tree, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, tree.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char buffer[1024] = {};
  // One byte is held back, because a registry string may come without its terminator and gets one
  // below.
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  std::string out;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    buffer[std::min<DWORD>(size, sizeof buffer - 1)] = 0;
    out = buffer;
  }
  RegCloseKey(key);
  return out;
}

// A DWORD of the user's tree, else the installation's; other values than 0 read as on.
bool read_flag(const std::string& tree, const char* name, bool fallback) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, tree.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG got =
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as missing, and the next root is tried.
    if (got == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) return value != 0;
  }
  return fallback;
}

// An empty value of the user counts as none, so the installation's applies.
std::string user_or_machine(const std::string& tree, const char* name) {
  std::string text = read_text(HKEY_CURRENT_USER, tree, name);
  return text.empty() ? read_text(HKEY_LOCAL_MACHINE, tree, name) : text;
}

// The caller holds the lock. This reads settings only; the dictionary itself opens in
// open_dictionary.
void read_settings(Engine& e) {
  Settings& s = e.settings;
  s.ignore_caps = read_flag(s.tree, "IgnoreAllCapsWords", false);
  s.ignore_digits = read_flag(s.tree, "IgnoreMixedDigits", false);
  s.main_files = user_or_machine(s.tree, "MainLexFiles");
  s.main_path = user_or_machine(s.tree, "MainLexPath");
  s.user_files = user_or_machine(s.tree, "UserLexFiles");
  s.user_path = user_or_machine(s.tree, "UserLexPath");
  e.settings_read = true;
  // Other lexicons than those open: they are opened again at the next check.
  std::string key = s.main_files + "\n" + s.main_path + "\n" + s.user_files + "\n" + s.user_path;
  // The two ignore flags are not part of the key: check_locked reads them for each word, so
  // changing them needs no reopening.
  if (key != e.opened_for) {
    e.dictionary.reset();
    e.open_failed = false;
    e.opened_for = std::move(key);
  }
}

// Splits at commas and semicolons, trims spaces around a name but keeps those inside, and drops
// empty names: " en_US ; my words.txt,," gives "en_US" and "my words.txt". The comma added to the
// list closes the last name.
std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : list + ",") {
    if (c == ',' || c == ';') {
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else if (c != ' ' || !name.empty()) {
      name += c;
    }
  }
  return names;
}

// A lexicon's name is a file name of its folder, never a path.
bool plain_name(const std::string& name) {
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

std::string join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool exists(const std::string& path) {
  std::error_code ec;
  // With the error code, a path that cannot be examined answers false instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

// The folder holding NAME.aff and NAME.dic: the lexicon folder first, then the system's.
std::string find_dictionary(const std::string& folder, const std::string& name) {
  for (const std::string& dir :
       {folder, std::string("/usr/share/hunspell"), std::string("/usr/share/myspell")}) {
    // An empty folder would make join look in the current directory, and an empty answer has to
    // mean that nothing was found.
    if (dir.empty()) continue;
    if (exists(join(dir, name + ".aff")) && exists(join(dir, name + ".dic"))) return dir;
  }
  return {};
}

bool valid_utf8(const std::string& s) {
  int32_t i = 0;
  const int32_t n = int32_t(s.size());
  while (i < n) {
    UChar32 c = 0;
    // U8_NEXT moves i on and sets c negative for an ill-formed sequence.
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// The rule for one word per line, used when a list is read and again before a word is written, so
// that an added word can be read back. The length counts UTF-8 bytes; spaces and control
// characters are refused.
bool usable_line(const std::string& line) {
  if (line.empty() || line.size() >= kSsceMaxWord || !valid_utf8(line)) return false;
  for (const unsigned char c : line) {
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

// A missing file gives no words and no error. Lines may end in CR LF, and unusable ones are
// skipped.
template <typename Each>
void each_list_word(const std::string& path, Each&& each) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (usable_line(line)) each(line);
  }
}

bool open_dictionary(Engine& e) {
  // Opened, or refused, once for the lexicons the settings name.
  if (e.dictionary != nullptr || e.open_failed) return e.dictionary != nullptr;
  const Settings& s = e.settings;
  // Set in advance, so that each early way out, an exception included, leaves the opening marked
  // as failed. Only the end of the function clears it.
  e.open_failed = true;
  std::vector<std::string> word_lists;
  for (const std::string& name : split_list(s.main_files)) {
    if (!plain_name(name)) continue;
    // A name with a dot is a word list, one without is an .aff and .dic pair. Lists wait until the
    // dictionary exists, since they may be named first, as in "extra.txt,en_US".
    if (name.find('.') != std::string::npos) {
      word_lists.push_back(join(s.main_path, name));
      continue;
    }
    const std::string dir = find_dictionary(s.main_path, name);
    if (dir.empty()) continue;
    const std::string aff = join(dir, name + ".aff"), dic = join(dir, name + ".dic");
    // The first pair found supplies the affix rules. Later ones add only their words, so the order
    // of names in the setting matters.
    if (e.dictionary == nullptr) {
      e.dictionary = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    } else {
      e.dictionary->add_dic(dic.c_str());
    }
  }
  // Word lists alone do not make a dictionary; at least one pair must be found.
  if (e.dictionary == nullptr) return false;
  for (const std::string& list : word_lists) {
    each_list_word(list, [&](const std::string& word) { e.dictionary->add(word); });
  }
  // User lists are optional: one that is missing does not fail the opening.
  for (const std::string& name : split_list(s.user_files)) {
    if (!plain_name(name)) continue;
    each_list_word(join(s.user_path, name),
                   [&](const std::string& word) { e.dictionary->add(word); });
  }
  e.open_failed = false;
  return true;
}

// A byte the code page does not map adds nothing to the result.
std::string to_utf8(const char* word, std::size_t length) {
  const ByteClasses& t = classes();
  std::string out;
  out.reserve(length + 4);
  for (std::size_t i = 0; i < length; ++i) out += t.utf8[static_cast<unsigned char>(word[i])];
  return out;
}

// Whether the ignore options pass over the word before the dictionary sees it.
bool ignored_by_options(const Settings& s, const char* word, std::size_t length) {
  const ByteClasses& t = classes();
  bool has_digit = false, has_lower = false, has_upper = false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(word[i]);
    has_digit |= t.digit[b];
    has_lower |= t.lower[b];
    has_upper |= t.upper[b];
  }
  // One digit is enough: "A4" passes, and so does "2024".
  if (s.ignore_digits && has_digit) return true;
  // "NATO" and "B2B" pass, "NATOs" does not because of its small letter. A word of digits alone
  // has no capital and is not passed over here.
  return s.ignore_caps && has_upper && !has_lower;
}

// 1 known, 0 questioned, negative without a dictionary. The caller holds the lock.
int check_locked(Engine& e, const char* word, std::size_t length) {
  if (!e.settings_read) read_settings(e);
  // Comes before the tests that pass words over, so a missing dictionary is reported for them too.
  if (!open_dictionary(e)) return kSsceNoLexicon;
  // A word too long to check counts as known rather than questioned.
  if (length >= kSsceMaxWord) return 1;
  if (ignored_by_options(e.settings, word, length)) return 1;
  const std::string utf8 = to_utf8(word, length);
  if (e.ignored.count(utf8) != 0) return 1;
  return e.dictionary->spell(utf8) ? 1 : 0;
}

// The text points into the caller's buffer or into copy. In the first case the buffer must live
// until the block is closed. After a questioned word, cursor and word_length mark it in the text.
struct Block {
  char* text = nullptr;
  std::string copy;
  long length = 0;
  long size = 0;
  std::size_t cursor = 0;
  std::size_t word_length = 0;
};

// Reached only with the engine's lock held. A map never moves its elements, so a text pointer into
// a block's own copy stays good while others come and go.
std::map<int, Block>& blocks() {
  static std::map<int, Block> all;
  return all;
}

constexpr int kSessionId = 1;

}  // namespace

// Takes no lock and keeps no state, so it may be called with the lock held. A plain apostrophe
// joins a word only between word characters: in "don't 'quote'" the search from 0 gives start 0,
// length 5, and from 5 it gives start 7, length 5. On false the outputs are left alone.
bool SSCE_NextWord(const char* text, std::size_t length, std::size_t from, std::size_t* start,
                   std::size_t* word_length) {
  const ByteClasses& t = classes();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = from;
  while (i < length && !t.word[at(i)]) ++i;
  if (i >= length) return false;
  const std::size_t begin = i;
  while (i < length) {
    if (t.word[at(i)]) {
      ++i;
    } else if (at(i) == '\'' && i + 1 < length && t.word[at(i + 1)]) {
      ++i;
    } else {
      break;
    }
  }
  *start = begin;
  *word_length = i - begin;
  return true;
}

int SSCE_SetRegTreeName(const char* tree) {
  if (tree == nullptr) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  e.settings.tree = tree;
  // Read at once, but the dictionary opens only when a word is checked or suggestions are asked
  // for.
  read_settings(e);
  return 0;
}

void SSCE_SetDialogOrigin(int x, int y) {
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  e.dialog_x = x;
  e.dialog_y = y;
}

int SSCE_GetSid() { return kSessionId; }

int SSCE_OpenBlock(int sid, char* text, long length, long size, int copy) {
  if (sid != kSessionId || text == nullptr || length < 0 || size < length) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  auto& all = blocks();
  // The lowest free number is taken, so numbers are reused: with 0 and 1 open, closing 0 makes the
  // next block 0 again.
  int number = 0;
  while (all.count(number) != 0) ++number;
  Block& b = all[number];
  b.length = length;
  b.size = size;
  if (copy != 0) {
    b.copy.assign(text, std::size_t(length));
    // Taken from the block already in the map, because a short string keeps its characters inside
    // the object itself.
    b.text = b.copy.data();
  } else {
    b.text = text;
  }
  return number;
}

int SSCE_CheckBlock(int sid, int block, char* word, int word_size, char* other, int other_size) {
  if (sid != kSessionId) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  auto found = blocks().find(block);
  if (found == blocks().end()) return kSsceBadBlock;
  Block& b = found->second;
  // Both outputs are emptied first, so they hold no old text when no word is questioned or no
  // suggestion exists.
  if (word != nullptr && word_size > 0) word[0] = 0;
  if (other != nullptr && other_size > 0) other[0] = 0;
  // The cursor stays on a questioned word, so a second call without SSCE_NextBlockWord finds the
  // same word again.
  std::size_t start = 0, n = 0, from = b.cursor;
  while (SSCE_NextWord(b.text, std::size_t(b.length), from, &start, &n)) {
    const int known = check_locked(e, b.text + start, n);
    // On failure the cursor is not moved, and the block can be checked again from the same place.
    if (known < 0) return known;
    if (known == 0) {
      b.cursor = start;
      b.word_length = n;
      if (word != nullptr && word_size > 0) {
        // Leaves room for the terminator: "mispelled" into 5 bytes gives "misp".
        const std::size_t cut = std::min<std::size_t>(n, std::size_t(word_size) - 1);
        std::memcpy(word, b.text + start, cut);
        word[cut] = 0;
      }
      if (other != nullptr && other_size > 0) {
        // The dictionary is open here, since check_locked answers a negative code without one.
        std::vector<std::string> guesses = e.dictionary->suggest(to_utf8(b.text + start, n));
        if (!guesses.empty()) {
          const std::string first = utf8_to_ansi(guesses.front());
          const std::size_t cut = std::min<std::size_t>(first.size(), std::size_t(other_size) - 1);
          std::memcpy(other, first.data(), cut);
          other[cut] = 0;
        }
      }
      return kSsceMisspelled;
    }
    from = start + n;
  }
  // Further calls start at the end and answer kSsceOk at once.
  b.cursor = std::size_t(b.length);
  b.word_length = 0;
  return kSsceOk;
}

// Each output may be null. After kSsceOk the cursor equals the length and the word length is 0.
int SSCE_GetBlockInfo(int sid, int block, long* length, long* size, long* cursor,
                      long* word_length) {
  if (sid != kSessionId) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  auto found = blocks().find(block);
  if (found == blocks().end()) return kSsceBadBlock;
  const Block& b = found->second;
  if (length != nullptr) *length = b.length;
  if (size != nullptr) *size = b.size;
  if (cursor != nullptr) *cursor = long(b.cursor);
  if (word_length != nullptr) *word_length = long(b.word_length);
  return 0;
}

int SSCE_NextBlockWord(int sid, int block) {
  if (sid != kSessionId) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  auto found = blocks().find(block);
  if (found == blocks().end()) return kSsceBadBlock;
  found->second.cursor += found->second.word_length;
  // Cleared so that a second call does not move again: from cursor 4 and length 3 the first goes
  // to 7, the next stays there.
  found->second.word_length = 0;
  return 0;
}

int SSCE_CloseBlock(int sid, int block) {
  if (sid != kSessionId) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  // Frees the block's own copy, if it has one; a caller's buffer is not touched.
  return blocks().erase(block) != 0 ? 0 : kSsceBadBlock;
}

// Answers the number of bytes copied, without the terminator. A longer list is cut to fit.
int SSCE_GetMainLexFiles(char* list, int size) {
  if (list == nullptr || size <= 0) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  if (!e.settings_read) read_settings(e);
  const std::string& files = e.settings.main_files;
  const std::size_t cut = std::min<std::size_t>(files.size(), std::size_t(size) - 1);
  std::memcpy(list, files.data(), cut);
  list[cut] = 0;
  return int(cut);
}

// Writes to the user's tree only, which is read before the installation's. An empty list therefore
// brings the installation's list back into force.
int SSCE_SetMainLexFiles(const char* list) {
  if (list == nullptr) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, e.settings.tree.c_str(), 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    return kSsceFileError;
  }
  const LONG set = RegSetValueEx(key, "MainLexFiles", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(list), DWORD(std::strlen(list) + 1));
  RegCloseKey(key);
  // Reading back drops the open dictionary if the list in force has changed.
  read_settings(e);
  return set == ERROR_SUCCESS ? 0 : kSsceFileError;
}

int SSCE_CheckWord(const char* word) {
  if (word == nullptr) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  return check_locked(e, word, std::strlen(word));
}

std::vector<std::string> SSCE_Suggest(const char* word, std::size_t limit) {
  std::vector<std::string> out;
  if (word == nullptr) return out;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  if (!e.settings_read) read_settings(e);
  if (!open_dictionary(e) || std::strlen(word) >= kSsceMaxWord) return out;
  for (const std::string& guess : e.dictionary->suggest(to_utf8(word, std::strlen(word)))) {
    // A suggestion the code page cannot show is no use to the user.
    const std::string ansi = utf8_to_ansi(guess);
    // A character lost in the conversion shows up as a difference after the way back.
    if (ansi_to_utf8(ansi) != guess) continue;
    out.push_back(ansi);
    if (out.size() >= limit) break;
  }
  return out;
}

// The word goes to the first user list, and into the open dictionary as well, so it is known at
// once without reopening.
int SSCE_AddToUserLex(const char* word) {
  if (word == nullptr || *word == 0 || std::strlen(word) >= kSsceMaxWord) return kSsceBadArgument;
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  if (!e.settings_read) read_settings(e);
  const std::string utf8 = to_utf8(word, std::strlen(word));
  if (!usable_line(utf8)) return kSsceBadArgument;
  const std::vector<std::string> names = split_list(e.settings.user_files);
  if (names.empty() || !plain_name(names.front()) || e.settings.user_path.empty()) {
    return kSsceFileError;
  }
  std::error_code ec;
  // An error is not examined here: if the folder is missing, opening the list fails and is
  // reported below.
  std::filesystem::create_directories(e.settings.user_path, ec);
  const std::string path = join(e.settings.user_path, names.front());
  // A list that does not end its last line gets its line end first, so the word stands alone.
  bool needs_break = false;
  {
    // Opened at its end, so the position is the file's size. A missing or empty list needs no line
    // end first.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (in && in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      needs_break = in.get() != '\n';
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (needs_break) out << '\n';
  out << utf8 << '\n';
  // Output is buffered, so a failed write might not show before this; only then is the stream
  // tested.
  out.flush();
  if (!out) return kSsceFileError;
  // With none open, the next opening reads the word from the file.
  if (e.dictionary != nullptr) e.dictionary->add(utf8);
  return 0;
}

void SSCE_Reset() {
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  e.dictionary.reset();
  // Forgetting the key makes the next reading count as a change, so lists altered on disk are
  // loaded even under the same names. Open blocks and the dialog origin are kept.
  e.opened_for.clear();
  e.open_failed = false;
  e.ignored.clear();
  if (!e.settings.tree.empty()) read_settings(e);
}

// ---- What the check dialog shares with the engine ----

void SpellInternal_ReadSettings() {
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  // Picks up settings changed since the last run. If the lexicons are the same, the open
  // dictionary is kept.
  if (!e.settings.tree.empty()) read_settings(e);
}

void SpellInternal_Ignore(const char* word) {
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  // The match is exact, so ignoring "Foo" still leaves "foo" questioned.
  e.ignored.insert(to_utf8(word, std::strlen(word)));
}

void SpellInternal_ClearIgnored() {
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  e.ignored.clear();
}

void SpellInternal_DialogOrigin(int* x, int* y) {
  Engine& e = engine();
  std::lock_guard<std::mutex> guard(e.lock);
  *x = e.dialog_x;
  *y = e.dialog_y;
}
