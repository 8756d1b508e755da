/*
 * Keeps short texts with their numbers in a hash table with open addressing, and finds them by
 * whole text or as one- and two-word phrases inside a longer text. Hashing and comparing both go
 * through letter_class_, which the constructor fills from the locale, so the classes must stay as
 * they are while entries are loaded. Loading frees the old entries, sizes a new table and inserts
 * row by row. A scan goes from BeginScan through repeated NextMatch calls; scan_ holds the current
 * window and the last match, which MatchedText copies out.
 */
#include "app/names/word_list.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "app/names/program_data.h"
#include "app/names/text_rows.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"

namespace {

// Word lists are short tables; a file far beyond any of them is not one.
constexpr std::size_t kWordListFileLimit = 256 * 1024;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The word that ends at or before pos: its start and end, false when there is none.
bool WordBefore(const char* text, std::size_t pos, std::size_t* start, std::size_t* end) {
  while (pos > 0 && IsSeparator(text[pos - 1])) --pos;
  if (pos == 0) return false;
  *end = pos;
  while (pos > 0 && !IsSeparator(text[pos - 1])) --pos;
  *start = pos;
  return true;
}

}  // namespace

WordList::WordList() {
  // Each character takes the letter it collates with, or the lower of the two it falls between:
  // so E, e-acute and e-grave all count as e. Characters before a or after z keep their codes.
  letter_class_[0] = 0;
  for (int c = 1; c < 256; ++c) {
    // ASCII capitals are lowered by code, so both cases of a letter get the same class whatever
    // the collation says about case.
    char ch = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    int low = 0, high = 25;
    int equal = -1;
    while (low <= high) {
      int mid = (low + high) / 2;
      char letter = static_cast<char>('a' + mid);
      int order = Locale_StringCompare(Locale_Id(), 0, &ch, 1, &letter, 1);
      if (order == 0) {
        equal = mid;
        break;
      }
      if (order < 0) {
        high = mid - 1;
      } else {
        low = mid + 1;
      }
    }
    // Without an equal letter the search ends with high just below low: high 4 and low 5 place the
    // character between e and f, giving e. High -1 or low 26 means it lies outside the alphabet.
    if (equal >= 0) {
      letter_class_[c] = static_cast<unsigned char>('a' + equal);
    } else if (high < 0 || low > 25) {
      letter_class_[c] = static_cast<unsigned char>(c);
    } else {
      letter_class_[c] = static_cast<unsigned char>('a' + high);
    }
  }
}

WordList::~WordList() { FreeEntries(); }

// Tests the class, not the character, so an accented letter counts as a letter. NUL has class 0
// and is never a word character.
bool WordList::IsWordChar(unsigned char c) const {
  unsigned char k = letter_class_[c];
  return (k >= 'a' && k <= 'z') || (k >= '0' && k <= '9');
}

int WordList::LoadFromText(const char* text, std::size_t length) {
  FreeEntries();
  std::string_view rows(text, length);
  // There is no header line, so n line feeds can mean n + 1 rows. At least 2n + 1 slots, a prime
  // number, still let each insertion find a free one: 3 rows with 2 line feeds get 5 slots.
  std::uint32_t slots =
      names::PrimeAtLeast(static_cast<std::uint32_t>(2 * names::CountLineFeeds(rows) + 1));
  // The block is not cleared here, so the table needs zeroed memory from Huge_Alloc: an empty text
  // is what marks a slot as free.
  entries_ = static_cast<WordEntry*>(Huge_Alloc(slots * sizeof(WordEntry), kErrHeapExhausted));
  slot_count_ = slots;
  names::LineReader lines(rows);
  std::string_view line;
  while (lines.Next(&line)) {
    names::FieldReader fields(line);
    if (fields.AtEnd()) continue;
    WordEntry entry{};
    names::CopyField(entry.text, sizeof(entry.text), fields.Text());
    if (entry.text[0] == 0) continue;
    std::uint32_t number = 0;
    // The number column is optional; a row without a readable number keeps 0.
    if (fields.Comma()) fields.Number(&number);
    entry.number = number;
    Insert(entry);  // a duplicate row is skipped
  }
  return 1;
}

int WordList::LoadFromFile(const char* path) {
  std::string bytes;
  // A failed read returns before LoadFromText frees anything, so the entries already loaded
  // remain.
  if (!names::ReadDataFile(path, kWordListFileLimit, &bytes)) return 0;
  return LoadFromText(bytes.data(), bytes.size());
}

int WordList::FreeEntries() {
  if (entries_ == nullptr) return 0;
  void* block = entries_;
  Huge_Free(&block);
  entries_ = nullptr;
  // HashPrefix checks this count before its modulo, so it must drop to zero together with the
  // entries.
  slot_count_ = 0;
  return 1;
}

std::uint32_t WordList::HashPrefix(const char* text, std::size_t length) const {
  if (slot_count_ == 0) return 0;
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Characters that are no letter or digit add nothing, so "AK", "ak" and "A.K." share the value
    // 10 and start on the same chain.
    if (IsWordChar(c)) h = h * 47 + letter_class_[c] - 97u;
  }
  return h % slot_count_;
}

std::uint32_t WordList::Hash(const char* text) const { return HashPrefix(text, std::strlen(text)); }

int WordList::Insert(const WordEntry& entry) {
  if (entries_ == nullptr || entry.text[0] == 0) return 0;
  std::uint32_t slot = Hash(entry.text);
  for (std::uint32_t step = 1; step <= slot_count_; ++step) {
    WordEntry& e = entries_[slot];
    if (e.text[0] == 0) {
      e = entry;
      e.text[sizeof(e.text) - 1] = 0;
      return 1;
    }
    // Duplicates are judged by exact bytes, not by class: "AK" and "A.K." can both be stored, and
    // Find then answers the one inserted first.
    if (std::strncmp(e.text, entry.text, sizeof(e.text)) == 0) return 0;
    slot = names::ProbeNext(slot, step, slot_count_);
  }
  return 0;
}

bool WordList::Matches(const WordEntry& entry, const char* text) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(entry.text);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    while (*a != 0 && !IsWordChar(*a)) ++a;
    while (*b != 0 && !IsWordChar(*b)) ++b;
    // Blanks were skipped along with punctuation, so "New York" matches "newyork". Both sides must
    // run out of letters and digits together.
    if (*a == 0 || *b == 0) return *a == 0 && *b == 0;
    if (letter_class_[*a] != letter_class_[*b]) return false;
    ++a;
    ++b;
  }
}

bool WordList::PrefixMatches(const WordEntry& entry, const char* text, std::size_t length) const {
  std::size_t query = strnlen(text, length);
  // Reads text[length] only when no NUL came before it. This has to happen before trailing
  // separators are trimmed, since query no longer equals length afterwards.
  bool query_goes_on =
      query == length && text[length] != 0 && IsWordChar(static_cast<unsigned char>(text[length]));
  while (query > 0 && IsSeparator(text[query - 1])) --query;
  const char* e = entry.text;
  std::size_t i = 0;
  while (i < query) {
    // A run of separators in the query matches a run of blanks in the entry, so a phrase broken by
    // a tab or line end is still found. Other punctuation is compared, not skipped as in Matches.
    if (IsSeparator(text[i])) {
      if (*e != ' ') return false;
      while (i < query && IsSeparator(text[i])) ++i;
      while (*e == ' ') ++e;
      continue;
    }
    if (*e == 0 || letter_class_[static_cast<unsigned char>(text[i])] !=
                       letter_class_[static_cast<unsigned char>(*e)]) {
      return false;
    }
    ++i;
    ++e;
  }
  // Whole words only: neither side may go on with a letter or digit where the other ended.
  if (query_goes_on && *e == 0) return false;
  // Leftover punctuation in the entry is accepted but a letter or digit is not: the query "St"
  // matches the entry "St." and not "Ste".
  for (; *e != 0; ++e) {
    if (IsWordChar(static_cast<unsigned char>(*e))) return false;
  }
  return true;
}

std::int32_t WordList::Find(const char* text) const {
  if (entries_ == nullptr || text == nullptr) return -1;
  std::uint32_t slot = Hash(text);
  // The step limit ends the search even when the chain meets no free slot.
  for (std::uint32_t step = 1; step <= slot_count_; ++step) {
    const WordEntry& e = entries_[slot];
    if (e.text[0] == 0) return -1;
    if (Matches(e, text)) return static_cast<std::int32_t>(slot);
    slot = names::ProbeNext(slot, step, slot_count_);
  }
  return -1;
}

std::int32_t WordList::FindPrefix(const char* text, std::size_t length) const {
  if (entries_ == nullptr || text == nullptr) return -1;
  std::uint32_t slot = HashPrefix(text, length);
  for (std::uint32_t step = 1; step <= slot_count_; ++step) {
    const WordEntry& e = entries_[slot];
    if (e.text[0] == 0) return -1;
    if (PrefixMatches(e, text, length)) return static_cast<std::int32_t>(slot);
    slot = names::ProbeNext(slot, step, slot_count_);
  }
  return -1;
}

// A free slot inside the table is answered too, so a caller walking the slots must test text[0].
// Changing an entry's letters through this pointer would leave it on the wrong chain.
WordEntry* WordList::Entry(std::int32_t slot) const {
  if (entries_ == nullptr || slot < 0 || static_cast<std::uint32_t>(slot) >= slot_count_) {
    return nullptr;
  }
  return &entries_[slot];
}

int WordList::BeginScan(const char* text) {
  scan_ = Scan{};
  if (text == nullptr) return 1;
  scan_.text = text;
  std::size_t last_start, last_end, start, end;
  // A text without words leaves the window at 0 to 0, which NextMatch takes as exhausted.
  if (!WordBefore(text, std::strlen(text), &last_start, &last_end)) return 1;
  scan_.window_end = last_end;
  // With a single word, start is not set, so the window has to begin at last_start instead.
  scan_.pair = WordBefore(text, last_start, &start, &end);
  scan_.window_start = scan_.pair ? start : last_start;
  return 1;
}

int WordList::EndScan() {
  scan_ = Scan{};
  return 1;
}

// (w[k-1] w[k]) is followed by w[k]; w[k] by (w[k-2] w[k-1]), or by w[1] alone when k is 2.
void WordList::MoveWindow() {
  // On "a b c" the windows are 2-5 ("b c"), 4-5 ("c"), 0-3 ("a b"), 2-3 ("b") and 0-1 ("a"), then
  // the empty window that ends the scan.
  std::size_t start, end;
  if (scan_.pair) {
    // The result needs no test, since a pair window ends with a word.
    WordBefore(scan_.text, scan_.window_end, &start, &end);
    scan_.window_start = start;
    scan_.pair = false;
    return;
  }
  std::size_t before_start, before_end;
  if (!WordBefore(scan_.text, scan_.window_start, &before_start, &before_end)) {
    scan_.window_start = scan_.window_end = 0;
    return;
  }
  scan_.window_end = before_end;
  scan_.pair = WordBefore(scan_.text, before_start, &start, &end);
  scan_.window_start = scan_.pair ? start : before_start;
}

std::int32_t WordList::NextMatch() {
  while (scan_.text != nullptr && scan_.window_start < scan_.window_end) {
    // Start and length are saved first because MoveWindow overwrites the window. Moving on before
    // the result is examined lets the next call resume behind this match.
    std::size_t start = scan_.window_start, length = scan_.window_end - start;
    std::int32_t slot = FindPrefix(scan_.text + start, length);
    MoveWindow();
    if (slot >= 0) {
      scan_.match_start = start;
      scan_.match_length = length;
      scan_.match_slot = slot;
      return slot;
    }
  }
  return -1;
}

int WordList::MatchedText(std::int32_t slot, char* out, std::size_t size) const {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  // Only the latest match is kept, so its text must be fetched before the next match replaces it;
  // BeginScan and EndScan discard it.
  if (scan_.text == nullptr || slot < 0 || slot != scan_.match_slot) return 0;
  // One byte is reserved for the NUL: a match of 8 characters with size 4 gives 3.
  std::size_t n = scan_.match_length < size - 1 ? scan_.match_length : size - 1;
  std::memcpy(out, scan_.text + scan_.match_start, n);
  out[n] = 0;
  return 1;
}

WordList* WordList_Create() {
  void* block = Far_Alloc(sizeof(WordList), kErrHeapExhausted);
  // The list is constructed inside a Far_Alloc block, so it must be released through
  // WordList_Destroy and not with delete.
  return new (block) WordList();
}

void WordList_Destroy(WordList* list) {
  if (list == nullptr) return;
  // The destructor runs by hand to release the entries while the block still exists; Far_Free then
  // takes only the memory.
  list->~WordList();
  void* block = list;
  Far_Free(&block);
}

// Replaces whatever the list held. The list must not be null, unlike in WordList_Destroy.
int WordList_LoadPlaceWords(WordList* list) {
  std::size_t size = 0;
  const char* text = names::ProgramData(kPlaceWordsResourceId, &size);
  return list->LoadFromText(text, size);
}
