/*
 * Turns surnames and given names into the folded keys and search components by which names are
 * compared, with a context that pairs a titles table with one key version's fold table. Contexts
 * made from a text, a file or the built-in resource all pass through the same check of the titles
 * before anything is parsed. Building a key lifts titles out of the given names, tidies blanks,
 * marks suffixes and only then folds, because folding drops the commas the suffix step reads.
 * Splitting starts the same way but produces comma-joined lists packed into one buffer of the
 * caller's.
 */
#include "app/names/name_key.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/names/name_fold.h"
#include "app/names/program_data.h"
#include "app/names/title_table.h"
#include "platform/win/files.h"

namespace names {

NameKeyContext* NewContextFromTitles(std::uint32_t version, std::uint32_t value,
                                     std::string_view text) {
  NameKeyContext* context = new (std::nothrow) NameKeyContext;
  if (context == nullptr) return nullptr;
  if (!TitleTable_Parse(text, &context->titles)) {
    delete context;
    return nullptr;
  }
  context->version = version;
  context->value = value;
  context->fold = FoldTableForVersion(version);
  return context;
}

}  // namespace names

namespace {

constexpr std::size_t kTitlesFileLimit = 64 * 1024;

// The major version sits in the high 16 bits, so 0x20000 to 0x5ffff admits every minor version of
// 2 to 5: 0x50002 passes and 0x60000 does not.
bool KeyVersionKnown(std::uint32_t version) { return version >= 0x20000 && version <= 0x5ffff; }

// Copies text into out (out_size bytes), cut to fit.
void WriteOut(const std::string& text, char* out, std::size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  std::size_t n = std::min(text.size(), out_size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

std::string UpperAscii(const char* text) {
  std::string s(text);
  for (char& c : s) {
    // Only a to z change; accented bytes stay as typed in the keys of versions 2 and 3.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// In a folded surname, a particle takes the words after it: VAN DER BERG becomes VANDERBERG.
void GlueParticles(std::string& key) {
  std::size_t start = 0;
  while (start < key.size()) {
    std::size_t end = key.find(' ', start);
    // The blank is erased and the joined word tested again from the same start. VAN DER BERG first
    // becomes VANDER BERG, so VANDER must itself count as a particle for BERG to be taken in.
    while (end != std::string::npos && names::IsParticle(key.data() + start, end - start)) {
      key.erase(end, 1);
      end = key.find(' ', start);
    }
    // The last word is not tested, since nothing follows it to be glued on.
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The given-name part of a key before folding: commas become the suffix mark, and so does the
// blank before the last generation number (John Henry III).
std::string MarkSuffixes(const std::string& given) {
  std::string g;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i] == ',') {
      g += kNameKeySuffixMark;
      if (i + 1 < given.size() && given[i + 1] == ' ') ++i;
    } else {
      g += given[i];
    }
  }
  std::size_t generation = std::string::npos;
  for (std::size_t i = 0; i < g.size();) {
    std::size_t end = i;
    while (end < g.size() && g[end] != ' ' && g[end] != kNameKeySuffixMark) ++end;
    // An empty stretch between two separators is skipped, and a later match overwrites an earlier
    // one, so the last generation word wins.
    if (end > i && names::IsGenerationWord(std::string_view(g).substr(i, end - i))) {
      generation = i;
    }
    i = end + 1;
  }
  // A generation word that opens the text, or already follows a mark, is left alone. In "John
  // Henry III" the word starts at 11, so the blank at 10 becomes the mark; further blanks before
  // it are erased.
  if (generation != std::string::npos && generation > 0 && g[generation - 1] == ' ') {
    std::size_t blanks = generation - 1;
    while (blanks > 0 && g[blanks - 1] == ' ') --blanks;
    g[generation - 1] = kNameKeySuffixMark;
    g.erase(blanks, generation - 1 - blanks);
  }
  return g;
}

// Writes parts into buffer one after another, each NUL-ended and cut to what is left.
class PartWriter {
 public:
  PartWriter(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  char* Add(const std::string& text) {
    char* start = buffer_ + used_;
    std::size_t room = size_ - used_;  // at least 1: see the constructor's caller
    std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(start, text.data(), n);
    start[n] = 0;
    // When a part fills the buffer, used_ stays on its NUL, so later parts come out empty instead
    // of running past the end. With size 4, "ABCDE" is stored as "ABC", used_ is 3 and the next
    // part has room 1.
    used_ += n + (room > n + 1 ? 1 : 0);
    return start;
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

void AppendJoined(std::string& list, const std::string& word) {
  if (word.empty()) return;
  if (!list.empty()) list += ',';
  list += word;
}

std::vector<std::string> SplitAt(const std::string& text, const char* separators) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::strchr(separators, c) != nullptr) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

NameKeyContext* NameKey_NewFromText(std::uint32_t version, std::uint32_t value, const char* text,
                                    std::size_t length) {
  if (text == nullptr) return nullptr;
  // The text ends at the first NUL within length, so a terminating NUL does not enter the check.
  std::string_view titles(text, strnlen(text, length));
  names::TitlesCheck check = names::TitlesCheckWords(titles);
  // Both check words must match those of the shipped titles, so an edited titles file is refused
  // here even if it would parse.
  if (check.sum != names::kShippedTitlesCheck.sum ||
      check.rotation != names::kShippedTitlesCheck.rotation) {
    return nullptr;
  }
  return names::NewContextFromTitles(version, value, titles);
}

NameKeyContext* NameKey_NewFromFile(std::uint32_t version, std::uint32_t value, const char* path) {
  std::string text;
  if (!names::ReadDataFile(path, kTitlesFileLimit, &text)) return nullptr;
  return NameKey_NewFromText(version, value, text.data(), text.size());
}

NameKeyContext* NameKey_NewBuiltIn(std::uint32_t version, std::uint32_t value) {
  std::size_t size = 0;
  const char* text = names::ProgramData(kTitlesResourceId, &size);
  return NameKey_NewFromText(version, value, text, size);
}

void NameKey_Free(NameKeyContext* context) {
  if (context == nullptr) return;
  // The dictionary's handle is closed only when one is open. The fold table is borrowed, not
  // owned, and is not freed.
  if (context->dictionary.file != -1) _lclose(context->dictionary.file);
  names::TitleTable_Free(&context->titles);
  delete context;
}

void NameKey_Build(const NameKeyContext* context, const char* surname, const char* given_names,
                   char* out, std::size_t out_size) {
  // The version range is tested here, not when a context is made, so callers can receive this
  // message text where they expect a key.
  if (context == nullptr || !KeyVersionKnown(context->version)) {
    WriteOut(kNameKeyWrongVersion, out, out_size);
    return;
  }
  if (surname == nullptr) surname = "";
  if (given_names == nullptr) given_names = "";
  std::string key;
  // Versions 2 and 3 keep titles, accents and punctuation: "Lee" and "Ann" give LEE, the given
  // mark, ANN.
  if (context->version < 0x40000) {
    key = UpperAscii(surname);
    if (*given_names != 0) {
      key += kNameKeyGivenMark;
      key += UpperAscii(given_names);
    }
    WriteOut(key, out, out_size);
    return;
  }
  std::string given(given_names);
  std::string titles;
  // The collected titles are not used afterwards; a key carries none of them.
  names::ExtractTitles(context->titles, given, kTitleKindTitle, titles);
  names::NormalizeBlanks(given);

  key = names::FoldText(context->fold, surname, nullptr);
  GlueParticles(key);
  // The mark is added only when something is left, so given names that were nothing but titles
  // yield a bare surname key.
  if (!given.empty()) {
    key += kNameKeyGivenMark;
    key += names::FoldText(context->fold, MarkSuffixes(given), nullptr);
  }
  WriteOut(key, out, out_size);
}

void NameKey_SplitName(const NameKeyContext* context, const char* surname, const char* given_names,
                       char* parts[4], char* buffer, std::size_t buffer_size,
                       const char* allowed_chars) {
  // The parts array is not written in this case, so a caller must not read it.
  if (buffer == nullptr || buffer_size == 0) return;
  const unsigned char* fold =
      context != nullptr && context->fold != nullptr ? context->fold : names::kFoldTableV5;
  std::string given(given_names != nullptr ? given_names : "");
  std::string titles;
  if (context != nullptr) names::ExtractTitles(context->titles, given, kTitleKindTitle, titles);
  names::NormalizeBlanks(given);

  // Surname words; a particle takes the next word without a separator (van der Berg is one word).
  std::string part1;
  // Hyphens and apostrophes also divide the surname, so Smith-Jones gives SMITH,JONES.
  std::vector<std::string> words = SplitAt(surname != nullptr ? surname : "", " \t-'");
  for (std::size_t i = 0; i < words.size();) {
    std::string word = words[i++];
    while (i < words.size() && names::IsParticle(word.c_str(), word.size())) word += words[i++];
    AppendJoined(part1, names::FoldText(fold, word, allowed_chars));
  }

  std::string part2;
  for (const std::string& title : SplitAt(titles, " ")) {
    std::string folded = names::FoldText(fold, title, allowed_chars);
    if (!folded.empty()) part2 += folded + ",";
  }
  // The first name ends at a blank or comma. Without one, substr takes the whole text, and the
  // test for npos below keeps part 3 from calling substr out of range.
  std::size_t first_end = given.find_first_of(" ,");
  std::string first = given.substr(0, first_end);
  std::string first_pieces;
  for (const std::string& piece : SplitAt(first, "-")) {
    AppendJoined(first_pieces, names::FoldText(fold, piece, allowed_chars));
  }
  part2 += first_pieces;

  std::string part3;
  if (first_end != std::string::npos) {
    for (const std::string& word : SplitAt(given.substr(first_end), " ,")) {
      AppendJoined(part3, names::FoldText(fold, word, allowed_chars));
    }
  }

  // Parts are written in order, so a short buffer cuts the other given names first and the surname
  // last.
  PartWriter writer(buffer, buffer_size);
  parts[0] = writer.Add(part1);
  parts[1] = writer.Add(part2);
  parts[2] = writer.Add(part3);
  parts[3] = parts[2] + std::strlen(parts[2]);
}
