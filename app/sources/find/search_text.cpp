// The text tests: words in a name, a pattern in 16-bit and 8-bit texts and in stored chains.
// Record characters are folded as they are read and compared in 16 bits with the folded and
// widened pattern, so no table is ever indexed by a stored character above 255.
#include <cstring>

#include "app/sources/find/search_internal.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/chain_walk.h"
#include "app/store/family_file.h"
#include "platform/le_bytes.h"

namespace {

// Partial matches of the pattern in a stream of characters, as the chain is read block by
// block: each entry is the number of pattern characters matched so far.
class PatternStream {
 public:
  explicit PatternStream(const SearchCriterion& c) : pattern_(c.pattern), length_(c.textLength) {}

  // Feeds one folded character; true when a match ends with it.
  bool Feed(char16_t c) {
    if (length_ == 0) return true;
    int kept = 0;
    for (int i = 0; i < active_; ++i) {
      const int p = partial_[i];
      if (pattern_[p] != c) continue;
      if (p + 1 == length_) return true;
      partial_[kept++] = p + 1;
    }
    active_ = kept;
    if (c == pattern_[0]) {
      if (length_ == 1) return true;
      partial_[active_++] = 1;
    }
    return false;
  }
  // A part ends (a NUL): no match may span it.
  void Reset() { active_ = 0; }

 private:
  const char16_t* pattern_;
  int length_;
  // At most one partial match starts at each of the last length_ characters.
  int partial_[kSearchTextChars + 1] = {};
  int active_ = 0;
};

// The 16-bit characters of a chain, block by block. Every link is checked by the store's walk
// (in range, not free, not met before); a stored length past what a chain may hold, or a chain
// that ends before its stored length, is damage.
class ChainChars {
 public:
  ChainChars(FamilyFile* file, std::uint32_t first) : file_(file), next_(first) {
    Load();
    length_ = length_at_first_;
    if (length_ > kMaxChainLength) Search_Damaged();
    remaining_ = length_ / 2;
  }
  std::uint32_t Characters() const { return length_ / 2; }

  // Reads the rest of the chain's blocks: a match found early still needs a whole chain, and a
  // chain that loops or ends before its stored length is damage.
  bool Verify() {
    while (remaining_ > 0) {
      const std::uint32_t in_block = (filled_ - at_) / 2;
      if (remaining_ <= in_block) break;
      remaining_ -= in_block;
      at_ = filled_;
      Load();
    }
    remaining_ = 0;
    return true;
  }

  // The next character; false at the end of the stored text.
  bool Next(char16_t* c) {
    if (remaining_ == 0) return false;
    if (at_ == filled_) Load();
    *c = static_cast<char16_t>(Le_Get16(data_, at_));
    at_ += 2;
    --remaining_;
    return true;
  }

 private:
  void Load() {
    if (next_ == 0) Search_Damaged();
    const unsigned char* block = walk_.Block(file_, next_, 0);
    std::memcpy(data_, block + kChainData, kChainBytesPerBlock);
    next_ = Le_Get32(block, kChainNext);
    if (length_at_first_ == kUnread) length_at_first_ = Le_Get32(block, kChainLength);
    at_ = 0;
    filled_ = kChainBytesPerBlock;
    // A character never straddles two blocks: 50 bytes hold 25 whole ones.
  }

  static constexpr std::uint32_t kUnread = 0xFFFFFFFF;
  FamilyFile* file_;
  ChainWalk walk_;
  std::uint32_t length_at_first_ = kUnread;
  std::uint32_t next_;
  std::uint32_t length_ = 0;
  std::uint32_t remaining_ = 0;
  unsigned char data_[kChainBytesPerBlock] = {};
  std::uint32_t at_ = 0;
  std::uint32_t filled_ = 0;
};

}  // namespace

bool Search_MatchNameText(const SearchState& s, const char16_t* text, std::size_t max_cells,
                          bool empty) {
  const SearchCriterion& c = s.criterion;
  if (c.op == kSearchOpEmpty) return empty;
  if (c.op == kSearchOpNotEmpty) return !empty;
  if (c.op != kSearchOpContains || empty) return false;
  std::size_t n = 0;
  while (n < max_cells && text[n] != 0) ++n;
  if (n == max_cells) Search_Damaged();
  // The all-text search with no word (only blanks and punctuation typed) looks for the text.
  if (c.wordCount == 0) return Search_ContainsWide(s, text, n, false);
  for (int k = 0; k < c.wordCount; ++k) {
    const char16_t* word = c.words[k];
    const std::size_t length = c.wordLength[k];
    bool present = false;
    for (std::size_t i = 0; i + length <= n && !present; ++i) {
      std::size_t j = 0;
      while (j < length && Search_Fold(s, text[i + j]) == word[j]) ++j;
      present = j == length;
    }
    if (!present) return false;
  }
  return true;
}

bool Search_ContainsWide(const SearchState& s, const char16_t* text, std::size_t n,
                         bool line_feeds_skipped) {
  const SearchCriterion& c = s.criterion;
  const std::size_t length = c.textLength;
  if (length == 0) return true;
  const char16_t first = c.pattern[0];
  for (std::size_t i = 0; i < n && text[i] != 0; ++i) {
    if (Search_Fold(s, text[i]) != first) continue;
    std::size_t j = 1;
    std::size_t at = i + 1;
    while (j < length && at < n && text[at] != 0) {
      if (line_feeds_skipped && text[at] == u'\n') {
        ++at;
        continue;
      }
      if (Search_Fold(s, text[at]) != c.pattern[j]) break;
      ++j;
      ++at;
    }
    if (j == length) return true;
  }
  return false;
}

bool Search_TestWide(const SearchState& s, const char16_t* text, std::size_t n,
                     bool line_feeds_skipped) {
  const bool empty = n == 0 || text == nullptr || text[0] == 0;
  switch (s.criterion.op) {
    case kSearchOpEmpty:
      return empty;
    case kSearchOpNotEmpty:
      return !empty;
    case kSearchOpContains:
      return !empty && Search_ContainsWide(s, text, n, line_feeds_skipped);
    default:
      return false;
  }
}

bool Search_TestNarrow(const SearchState& s, const char* text) {
  const SearchCriterion& c = s.criterion;
  const std::size_t n = text != nullptr ? std::strlen(text) : 0;
  if (c.op == kSearchOpEmpty) return n == 0;
  if (c.op == kSearchOpNotEmpty) return n != 0;
  if (c.op != kSearchOpContains) return false;
  const std::size_t length = c.textLength;
  if (length == 0) return true;
  if (n < length) return false;
  const auto* pattern = reinterpret_cast<const unsigned char*>(c.value);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Horspool's shift for the pattern's last character: back to its previous occurrence.
  std::size_t shift = length;
  if (length == 1) {
    shift = 1;
  } else {
    for (std::size_t k = length - 1; k-- > 0;) {
      if (pattern[k] == pattern[length - 1]) {
        shift = length - 1 - k;
        break;
      }
    }
  }
  for (std::size_t at = 0; at + length <= n;) {
    std::size_t k = length;
    while (k > 0 && s.foldMap[bytes[at + k - 1]] == pattern[k - 1]) --k;
    if (k == 0) return true;
    at += k < length ? shift : 1;
  }
  return false;
}

bool Search_MatchChainText(FamilyFile* file, const SearchState& s, std::uint32_t chain, int part,
                           int parts) {
  const SearchCriterion& c = s.criterion;
  const unsigned op = c.op;
  if (op != kSearchOpEmpty && op != kSearchOpNotEmpty && op != kSearchOpContains) return false;
  if (chain == 0) return op == kSearchOpEmpty;
  if (chain >= Block_GetCount(file)) Search_Damaged();
  ChainChars chars(file, chain);
  if (part < 0 && parts == 0) {
    // One text: the chain itself says whether it is empty.
    if (op != kSearchOpContains) return op == kSearchOpNotEmpty;
    if (chars.Characters() < c.textLength) return false;
    PatternStream stream(c);
    char16_t ch;
    while (chars.Next(&ch) && ch != 0) {
      if (stream.Feed(Search_Fold(s, ch))) return chars.Verify();
    }
    return false;
  }
  if (part >= 0) {
    // Skip to the part; a chain with fewer parts has it empty.
    char16_t ch = 0;
    for (int skipped = 0; skipped < part;) {
      if (!chars.Next(&ch)) return op == kSearchOpEmpty;
      if (ch == 0) ++skipped;
    }
    if (!chars.Next(&ch) || ch == 0) return op == kSearchOpEmpty;
    if (op != kSearchOpContains) return op == kSearchOpNotEmpty;
    PatternStream stream(c);
    do {
      if (stream.Feed(Search_Fold(s, ch))) return chars.Verify();
    } while (chars.Next(&ch) && ch != 0);
    return false;
  }
  // The all-text form: every part in turn, never a match across two.
  if (op == kSearchOpNotEmpty) return true;
  PatternStream stream(c);
  int seen = 0;
  std::uint32_t in_part = 0;
  bool some_empty = false;
  char16_t ch;
  while (chars.Next(&ch)) {
    if (ch == 0) {
      if (in_part == 0) some_empty = true;
      ++seen;
      in_part = 0;
      stream.Reset();
      continue;
    }
    ++in_part;
    if (op == kSearchOpContains && stream.Feed(Search_Fold(s, ch))) return chars.Verify();
  }
  if (in_part != 0) ++seen;
  if (op == kSearchOpEmpty) return some_empty || seen < parts;
  return false;
}
