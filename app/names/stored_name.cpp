#include "app/names/stored_name.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/names/couple_name.h"
#include "app/names/name_format.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/record_sort.h"
#include "app/store/text_chain.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

static_assert(kStoredNameBytes == kStoredNameSize, "the record layer keeps whole stored names");

namespace {

constexpr std::uint16_t kPartIndexBits = 0x0FFF;
constexpr char kBlank = ' ';
constexpr char kFence = '\\';

std::uint16_t Cell(const StoredName* name, int i) {
  return Le_Get16(name->bytes, kNameTextOffset + 2 * static_cast<std::size_t>(i));
}

std::uint16_t PartWord(const StoredName* name, int part) {
  return Le_Get16(name->bytes, 2 * static_cast<std::size_t>(part));
}

// Length of the text: cell 48 ends it even when a damaged name holds no terminator there.
int TextLength(const StoredName* name) {
  for (int i = 0; i < kNameMaxLength; ++i) {
    if (Cell(name, i) == 0) return i;
  }
  return kNameMaxLength;
}

// The text narrowed cell by cell (so that positions stay cell indexes) into out
// (kNamePartSize bytes); its length.
int NarrowText(const StoredName* name, char* out) {
  // The cells up to the text's end (TextLength's), read once.
  // Plain ASCII, as most names are, is the same in the code page: each cell is its byte, written
  // as the cells are read. Lists of every name in the file narrow each several times.
  char16_t cells[kNameMaxLength + 1];
  char16_t seen = 0;
  int length = 0;
  // Four cells at a time while none of them ends the text.
  std::uint64_t seen4 = 0;
  for (; length + 4 <= kNameMaxLength; length += 4) {
    const std::uint64_t four = Le_Get64(name->bytes, kNameTextOffset + 2 * std::size_t(length));
    constexpr std::uint64_t kLow = 0x0001000100010001u, kHigh = 0x8000800080008000u;
    if (((four - kLow) & ~four & kHigh) != 0) break;  // a zero cell among them
    for (int i = 0; i < 4; ++i) {
      const auto cell = static_cast<char16_t>(four >> (16 * i));
      cells[length + i] = cell;
      out[length + i] = static_cast<char>(cell);
    }
    seen4 |= four;
  }
  seen4 |= seen4 >> 32;
  seen = static_cast<char16_t>(seen4 | (seen4 >> 16));
  for (; length < kNameMaxLength; ++length) {
    const auto cell = static_cast<char16_t>(Cell(name, length));
    if (cell == 0) break;
    cells[length] = cell;
    out[length] = static_cast<char>(cell);
    seen |= cell;
  }
  cells[length] = 0;
  if (seen < 0x80) {
    out[length] = 0;
    return length;
  }
  // One conversion for the whole text; only a surrogate pair, which becomes one byte, moves the
  // positions, and then the text is narrowed again cell by cell.
  WStr_ToNarrowN(cells, out, length);
  if (static_cast<int>(std::strlen(out)) == length) return length;
  for (int i = 0; i < length; ++i) {
    const char16_t cell[2] = {static_cast<char16_t>(Cell(name, i)), 0};
    char narrow[2];
    WStr_ToNarrowN(cell, narrow, 1);
    out[i] = narrow[0];
  }
  out[length] = 0;
  return length;
}

// The cell range of a part within a text of length cells, bounded by it: false when empty.
bool PartRange(const StoredName* name, int part, int length, int* start, int* last) {
  const std::uint16_t word = PartWord(name, part);
  *start = word & 0x3F;
  *last = std::min((word >> 6) & 0x3F, length - 1);
  return *start < length && *last >= *start;
}

void CopyRange(const char* text, int start, int last, char* out) {
  const int n = last - start + 1;
  std::memcpy(out, text + start, static_cast<std::size_t>(n));
  out[n] = 0;
}

// Copies at most 48 characters of text into out (kNamePartSize bytes).
int CutText(const char* text, char* out) {
  int n = 0;
  if (text != nullptr) {
    while (n < kNameMaxLength && text[n] != 0) {
      out[n] = text[n];
      ++n;
    }
  }
  out[n] = 0;
  return n;
}

void StoreText(StoredName* name, const char* cut, int length) {
  char16_t cells[kNamePartSize + 1] = {};
  // One conversion for the whole text; only when a character took more than one byte (the
  // positions would move) is the text widened again byte by byte, as the parts count them.
  WStr_FromNarrowN(cut, cells, length);
  bool whole = true;
  for (int i = 0; i < length && whole; ++i) whole = cells[i] != 0;
  if (!whole || cells[length] != 0) {
    for (int i = 0; i <= length; ++i) cells[i] = 0;
    for (int i = 0; i < length; ++i) WStr_FromNarrowN(cut + i, cells + i, 1);
  }
  for (int i = 0; i < static_cast<int>(kNamePartSize); ++i) {
    Le_Put16(name->bytes, kNameTextOffset + 2 * static_cast<std::size_t>(i),
             i < length ? cells[i] : 0);
  }
}

void StoreAndParse(StoredName* name, const char* text, LCID locale, int detect_suffix) {
  char cut[kNamePartSize];
  const int length = CutText(text, cut);
  StoreText(name, cut, length);
  Name_ParseParts(locale, name, cut, detect_suffix);
}

// One word of the tokeniser: cells [start, end).
struct Word {
  int start;
  int end;
};

class PartWriter {
 public:
  PartWriter(StoredName* name, int length) : name_(name), length_(length) {
    for (int part = 0; part < 4; ++part) SetEmpty(part);
  }
  // Cells [start, end); an empty range marks the part empty.
  void Set(int part, int start, int end) {
    if (start >= end) {
      SetEmpty(part);
      return;
    }
    Write(part, start, end - 1);
  }
  void SetEmpty(int part) { Write(part, length_, length_); }

 private:
  void Write(int part, int first, int last) {
    const std::size_t at = 2 * static_cast<std::size_t>(part);
    const std::uint16_t kept = Le_Get16(name_->bytes, at) & ~kPartIndexBits;
    Le_Put16(name_->bytes, at,
             static_cast<std::uint16_t>(kept | (first & 0x3F) | ((last & 0x3F) << 6)));
  }
  StoredName* name_;
  int length_;
};

bool IsRomanAt(LCID locale, const char* text, const Word& word) {
  return word.start < word.end && Name_IsRomanSuffix(locale, text + word.start);
}

}  // namespace

void Name_ParseParts(LCID locale, StoredName* name, const char* text, int detect_suffix) {
  char cut[kNamePartSize];
  const int len = CutText(text, cut);
  PartWriter parts(name, len);

  // Every word takes at least one cell, so 48 words are the most a text yields.
  Word words[kNameMaxLength];
  int n = 0;
  bool fenced = false;
  int surname_index = -1;  // -2: a comma came before any surname
  int p = 0;
  while (p < len && n < kNameMaxLength) {
    while (p < len && cut[p] == kBlank) ++p;
    if (p >= len) break;
    if (surname_index == -1 && cut[p] == kFence) {
      fenced = true;
      ++p;
      while (p < len && cut[p] == kBlank) ++p;
      if (p >= len || cut[p] == kFence) {
        words[n] = {len, len};
        if (p < len) ++p;
      } else {
        const int start = p;
        while (p < len && cut[p] != kFence) ++p;
        int end = p;
        while (end > start && cut[end - 1] == kBlank) --end;
        words[n] = {start, end};
        if (p < len) ++p;
      }
      surname_index = n++;
      continue;
    }
    if (cut[p] == ',') {
      ++p;
      if (surname_index == -1) surname_index = -2;
      continue;
    }
    const int start = p;
    while (p < len && cut[p] != kBlank && cut[p] != ',' &&
           !(surname_index == -1 && cut[p] == kFence)) {
      ++p;
    }
    words[n] = {start, p};
    while (p < len && cut[p] == kBlank) ++p;
    if (p < len && cut[p] == ',') {
      ++p;
      if (surname_index == -1) surname_index = n;
    }
    ++n;
  }
  if (n == 0) return;

  // A Roman generation number ends the name as its suffix.
  int suffix_start = -1, suffix_end = -1;
  bool suffix_end_set = false;
  if (detect_suffix) {
    if (surname_index > 0 && IsRomanAt(locale, cut, words[surname_index])) {
      suffix_start = words[surname_index].start;
      suffix_end = words[n - 1].end;
      suffix_end_set = true;
      n = surname_index;
      --surname_index;
    } else if (n > 1 && surname_index < n - 1 && IsRomanAt(locale, cut, words[n - 1])) {
      suffix_start = words[n - 1].start;
      suffix_end = words[n - 1].end;
      suffix_end_set = true;
      --n;
    }
  }

  // The surname: surname_index becomes its first word, surname_end its last.
  int surname_end = -1;
  auto prefix = [&](int k) { return Name_IsSurnamePrefix(locale, cut + words[k].start, n); };
  auto prefix2 = [&](int k) {
    return Name_IsSurnamePrefix2(locale, cut + words[k].start, cut + words[k + 1].start);
  };
  if (surname_index == -1) {
    surname_end = n - 1;
    if (n > 2 && prefix2(n - 3)) {
      surname_index = n - 3;
    } else if (n > 1 && prefix(n - 2)) {
      surname_index = n - 2;
    } else {
      surname_index = n - 1;
    }
  } else if (surname_index >= 0) {
    surname_end = surname_index;
    if (!fenced) {
      if (surname_index > 1 && prefix2(surname_index - 2)) {
        surname_index -= 2;
      } else if (surname_index > 0 && prefix(surname_index - 1)) {
        surname_index -= 1;
      }
    }
  }
  if (surname_index >= 0) {
    parts.Set(kNameSurname, words[surname_index].start, words[surname_end].end);
  }

  if (surname_index > 0) {
    // Given names before the surname; what follows it is the suffix.
    parts.Set(kNameFirst, words[0].start, words[0].end);
    if (surname_index > 1) parts.Set(kNameMiddle, words[1].start, words[surname_index - 1].end);
    if (surname_end < n - 1) {
      suffix_start = words[surname_end + 1].start;
      if (!suffix_end_set) suffix_end = words[n - 1].end;
      int q = suffix_start - 1;
      while (q >= 0 && cut[q] == kBlank) --q;
      if (q >= 0 && cut[q] == ',') suffix_start = q;
    }
  } else {
    // Surname first: the given names follow it, up to a comma that starts the suffix.
    const int k = surname_end + 1;
    if (k < n) {
      parts.Set(kNameFirst, words[k].start, words[k].end);
      if (k + 1 < n) parts.Set(kNameMiddle, words[k + 1].start, words[n - 1].end);
      for (int g = k; g + 1 < n; ++g) {
        const char* gap = static_cast<const char*>(
            std::memchr(cut + words[g].end, ',', words[g + 1].start - words[g].end));
        if (gap == nullptr) continue;
        suffix_start = static_cast<int>(gap - cut);
        if (!suffix_end_set) suffix_end = words[n - 1].end;
        if (g == k) {
          parts.SetEmpty(kNameMiddle);
        } else {
          parts.Set(kNameMiddle, words[k + 1].start, words[g].end);
        }
        break;
      }
    }
  }
  if (suffix_start >= 0) parts.Set(kNameSuffix, suffix_start, suffix_end);
}

void Name_ParseLocale(StoredName* name, const char* text, LCID locale) {
  StoreAndParse(name, text, locale, 1);
}
void Name_Parse(StoredName* name, const char* text) { Name_ParseLocale(name, text, Locale_Id()); }
void Name_ParseText(StoredName* name, const char* text) { Name_Parse(name, text); }
void Name_Reparse(StoredName* name, const char* text) { StoreAndParse(name, text, Locale_Id(), 0); }

void Name_GetPart(const StoredName* name, NamePart part, char* out) {
  char text[kNamePartSize];
  const int length = NarrowText(name, text);
  int start = 0, last = 0;
  if (PartRange(name, part, length, &start, &last)) {
    CopyRange(text, start, last, out);
  } else {
    out[0] = 0;
  }
}

void Name_GetParts(const StoredName* name, char* first, char* middle, char* surname, char* suffix) {
  char text[kNamePartSize];
  const int length = NarrowText(name, text);
  char* outs[4] = {first, middle, surname, suffix};
  for (int part = 0; part < 4; ++part) {
    if (outs[part] == nullptr) continue;
    int start = 0, last = 0;
    if (PartRange(name, part, length, &start, &last)) {
      CopyRange(text, start, last, outs[part]);
    } else {
      outs[part][0] = 0;
    }
  }
}

char* Name_GetText(const StoredName* name, char* out) {
  NarrowText(name, out);
  return out;
}

char* Name_GetSurnameText(const StoredName* name, char* out) {
  char text[kNamePartSize];
  const int length = NarrowText(name, text);
  int start = 0, last = 0;
  const bool present = PartRange(name, kNameSurname, length, &start, &last);
  // An empty surname stands where the parser put it: at its start index, or the text's end.
  const int before = present ? start : std::min<int>(PartWord(name, kNameSurname) & 0x3F, length);
  const int from = present ? last : before;
  int n = 0;
  if (std::memchr(text, kFence, static_cast<std::size_t>(before)) != nullptr) out[n++] = kFence;
  if (present) {
    std::memcpy(out + n, text + start, static_cast<std::size_t>(last - start + 1));
    n += last - start + 1;
  }
  if (std::memchr(text + from, kFence, static_cast<std::size_t>(length - from)) != nullptr) {
    out[n++] = kFence;
  }
  out[n] = 0;
  if (n == 1 && out[0] == kFence && std::count(text, text + length, kFence) == 2) {
    out[1] = kFence;
    out[2] = 0;
  }
  return out;
}

int Name_TextLength(const StoredName* name) { return TextLength(name); }

int Name_IsEmpty(const StoredName* name) {
  const int length = TextLength(name);
  for (int part = 0; part < 4; ++part) {
    int start = 0, last = 0;
    if (PartRange(name, part, length, &start, &last)) return 0;
  }
  return 1;
}

std::uint32_t Name_StoredSize(const StoredName* name) {
  const int length = TextLength(name);
  if (Name_IsEmpty(name)) {
    bool blank = true;
    for (int i = 0; i < length && blank; ++i) blank = Cell(name, i) == kBlank;
    if (blank) return 0;
  }
  return static_cast<std::uint32_t>(kNameTextOffset + 2 * (length + 1));
}

std::uint32_t Name_StoredSizeOfBytes(const unsigned char* bytes) {
  StoredName name;
  std::memcpy(name.bytes, bytes, kStoredNameBytes);
  return Name_StoredSize(&name);
}

int Name_Equal(const StoredName* a, const StoredName* b) {
  bool same_parts = true;
  for (int part = 0; part < 4; ++part) {
    same_parts = same_parts && ((PartWord(a, part) ^ PartWord(b, part)) & kPartIndexBits) == 0;
  }
  if (!same_parts) return Name_Compare(a, b);
  for (int i = 0; i < static_cast<int>(kNamePartSize); ++i) {
    // Cell 48 ends every text (see TextLength).
    const int ca = i < kNameMaxLength ? Cell(a, i) : 0;
    const int cb = i < kNameMaxLength ? Cell(b, i) : 0;
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

int Name_IsRomanSuffix(LCID locale, const char* word) {
  int n = 0;
  for (; word[n] != 0 && word[n] != ',' && word[n] != kBlank; ++n) {
    const char upper = Char_ToLC(word[n], locale, LCMAP_UPPERCASE);
    if (upper != 'I' && upper != 'V') return 0;
  }
  return n > 0 ? 1 : 0;
}

namespace {

// A list check asked afresh: the text's words against every entry, compared by the locale's
// collation ignoring case. An entry matches any text that begins with it.
int WordInListsCompared(LCID locale, const char* text, unsigned first_id, unsigned last_id) {
  char upper[kNamePartSize];
  CutText(text, upper);
  String_ConvertLC(upper, locale, LCMAP_UPPERCASE);
  for (unsigned id = first_id; id <= last_id; ++id) {
    char list[kStringBufferSize];
    String_LoadBuffer(id, list, kStringBufferSize);
    for (char* entry = list;;) {
      char* end = std::strchr(entry, kFence);
      if (end != nullptr) *end = 0;
      const int length = static_cast<int>(std::strlen(entry));
      if (length == 0) break;
      if (Locale_StringCompareN(locale, NORM_IGNORECASE, upper, entry, length) == 0 &&
          static_cast<int>(std::strlen(upper)) >= length) {
        return 1;
      }
      if (end == nullptr) break;
      entry = end + 1;
    }
  }
  return 0;
}

// The longest entry of the lists first_id..last_id.
std::size_t LongestEntry(unsigned first_id, unsigned last_id) {
  std::size_t longest = 0;
  for (unsigned id = first_id; id <= last_id; ++id) {
    char list[kStringBufferSize];
    String_LoadBuffer(id, list, kStringBufferSize);
    for (const char* entry = list; *entry != 0;) {
      const char* end = std::strchr(entry, kFence);
      const std::size_t length = end != nullptr ? std::size_t(end - entry) : std::strlen(entry);
      if (length == 0) break;
      longest = std::max(longest, length);
      if (end == nullptr) break;
      entry = end + 1;
    }
  }
  return longest;
}

// The answers of the list checks already made. A collation compare costs microseconds, and the
// parser asks about the words before every surname: an import of a large file asks millions of
// times about the same few thousand words. An answer depends only on the locale, the lists and
// the text's first characters, as many as the longest entry has plus one that case mapping may
// look ahead at, so those make the key. Held per string library: another one has other lists.
struct WordListMemo {
  std::mutex lock;
  HINSTANCE library = nullptr;
  std::map<std::pair<unsigned, unsigned>, std::size_t> longest;
  std::unordered_map<std::string, bool> answers;
  bool enabled = true;
};

WordListMemo& Memo() {
  static WordListMemo memo;
  return memo;
}

// Each different word start of a file adds an answer: a bound keeps a long session's table small.
constexpr std::size_t kMemoAnswersMax = 1 << 16;

}  // namespace

void Name_EnableWordListMemo(bool enabled) {
  WordListMemo& memo = Memo();
  const std::lock_guard<std::mutex> hold(memo.lock);
  memo.enabled = enabled;
  memo.answers.clear();
  memo.longest.clear();
}

int Name_WordInLists(LCID locale, const char* text, unsigned first_id, unsigned last_id) {
  WordListMemo& memo = Memo();
  std::unique_lock<std::mutex> hold(memo.lock);
  if (!memo.enabled) {
    hold.unlock();
    return WordInListsCompared(locale, text, first_id, last_id);
  }
  if (memo.library != String_Library()) {
    memo.library = String_Library();
    memo.answers.clear();
    memo.longest.clear();
  }
  const auto range = std::make_pair(first_id, last_id);
  auto longest = memo.longest.find(range);
  if (longest == memo.longest.end()) {
    longest = memo.longest.emplace(range, LongestEntry(first_id, last_id)).first;
  }
  std::string key(sizeof locale + 2 * sizeof first_id, '\0');
  std::memcpy(key.data(), &locale, sizeof locale);
  std::memcpy(key.data() + sizeof locale, &first_id, sizeof first_id);
  std::memcpy(key.data() + sizeof locale + sizeof first_id, &last_id, sizeof last_id);
  key.append(text, strnlen(text, longest->second + 1));
  if (const auto hit = memo.answers.find(key); hit != memo.answers.end()) return hit->second;
  const int found = WordInListsCompared(locale, text, first_id, last_id);
  if (memo.answers.size() >= kMemoAnswersMax) memo.answers.clear();
  memo.answers.emplace(std::move(key), found != 0);
  return found;
}

int Name_IsSurnamePrefix(LCID locale, const char* word, int word_count) {
  return word_count >= 2 &&
         Name_WordInLists(locale, word, kStringSurnamePrefixFirst, kStringSurnamePrefixLast);
}

int Name_IsSurnamePrefix2(LCID locale, const char* first_word, const char* second_word) {
  // The first word must open a surname itself: without it "Joop den Uyl" would lose its given
  // name to the surname as soon as "den" is a second word ("van den Berg").
  return Name_WordInLists(locale, second_word, kStringSurnamePrefix2First,
                          kStringSurnamePrefix2Last) &&
         Name_WordInLists(locale, first_word, kStringSurnamePrefixFirst, kStringSurnamePrefixLast);
}

int Name_IsNotListedWord(const char* text) {
  if (text == nullptr || text[0] == 0) return 1;
  const LCID locale = Locale_Id();
  for (unsigned id = kStringListedWordsFirst; id <= kStringListedWordsLast; ++id) {
    char list[kStringBufferSize];
    String_LoadBuffer(id, list, kStringBufferSize);
    for (char* word = list; *word != 0;) {
      char* end = std::strchr(word, kBlank);
      if (end != nullptr) *end = 0;
      int i = 0;
      while (word[i] != 0 && text[i] != 0 &&
             Char_ToLC(text[i], locale, LCMAP_UPPERCASE) ==
                 Char_ToLC(word[i], locale, LCMAP_UPPERCASE)) {
        ++i;
      }
      if (word[0] != 0 && word[i] == 0 && (text[i] == 0 || text[i] == kBlank || text[i] == '.')) {
        return 0;
      }
      if (end == nullptr) break;
      word = end + 1;
    }
  }
  return 1;
}

void Name_SqueezeBlanks(char* text) {
  char* out = text;
  bool pending = false;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == kBlank) {
      pending = out != text;
      continue;
    }
    if (pending) *out++ = kBlank;
    pending = false;
    *out++ = *p;
  }
  *out = 0;
}

std::uint16_t Name_CountChar(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0) return 0;
  const LCID locale = Locale_Id();
  std::uint16_t count = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (Locale_StringCompareN(locale, NORM_IGNORECASE, p, pattern, 1) == 0) ++count;
  }
  return count;
}

void Line_GetName(FamilyFile* file, std::uint16_t fc, std::uint32_t first, StoredName* name) {
  const int length = first == 0 ? 0 : Line_GetLength(file, first, fc);
  if (length == 0) {
    Name_Parse(name, "");
    return;
  }
  std::vector<char16_t> wide(static_cast<std::size_t>(length) + 1);
  Line_Get(file, first, fc, wide.data(), wide.size());
  // Only the first 48 characters can be kept.
  char text[kNamePartSize];
  WStr_ToNarrowN(wide.data(), text, kNameMaxLength);
  Name_Parse(name, text);
}

StoredName Name_OfBytes(const unsigned char* bytes) {
  StoredName name;
  std::memcpy(name.bytes, bytes, sizeof name.bytes);
  return name;
}
