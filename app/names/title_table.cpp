/*
 * Builds a hash table of titles from row text, looks titles up regardless of case and punctuation,
 * and moves known titles out of a name. TitleTable_Parse places rows along a probe chain and
 * TitleTable_Find follows the same chain up to the first free slot, so both depend on the same
 * hash and step rule. TitleHash counts only letters and digits, so texts that TitleTextEquals
 * finds equal start at the same slot. ExtractTitles looks up windows of words, longest first, and
 * shortens its text after each hit.
 */
#include "app/names/title_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/names/ansi_chars.h"
#include "app/names/text_rows.h"

namespace names {

namespace {

constexpr std::uint32_t kTitlesFormat = 5;

// Unsigned wrap is part of the hash, since a digit minus 97 falls below zero. "Dr." and "dr" both
// give 3 * 47 + 17 = 158.
std::uint32_t TitleHash(std::string_view text) {
  std::uint32_t h = 0;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (Ansi_IsAlnum(c)) h = h * 47 + Ansi_Lower(c) - 97u;
  }
  return h;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsWordSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

}  // namespace

// Check words of resources/gvx/name_titles.rc: a titles text that differs is refused.
const TitlesCheck kShippedTitlesCheck = {0xC33B, 0x829C};

// Blanks must stand against blanks unless ignored.
bool TitleTextEquals(std::string_view a, std::string_view b, bool ignore_blanks) {
  // Punctuation is skipped in either mode: "Ph.D." equals "PhD", but "Ph. D." does so only when
  // blanks are ignored.
  auto skippable = [ignore_blanks](char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return !Ansi_IsAlnum(c) && (ignore_blanks || !IsBlank(ch));
  };
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && skippable(a[i])) ++i;
    while (j < b.size() && skippable(b[j])) ++j;
    // Both sides have to end together. A trailing blank that is not ignored keeps its side from
    // ending, so "Dr " differs from "Dr".
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (IsBlank(a[i]) || IsBlank(b[j])) {
      // Blanks are consumed as a run on each side, so two blanks or a tab match a single blank.
      if (!IsBlank(a[i]) || !IsBlank(b[j])) return false;
      while (i < a.size() && IsBlank(a[i])) ++i;
      while (j < b.size() && IsBlank(b[j])) ++j;
      continue;
    }
    if (Ansi_Lower(static_cast<unsigned char>(a[i])) !=
        Ansi_Lower(static_cast<unsigned char>(b[j]))) {
      return false;
    }
    ++i;
    ++j;
  }
}

TitlesCheck TitlesCheckWords(std::string_view text) {
  TitlesCheck check;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    check.sum = static_cast<std::uint16_t>(check.sum + c);
    std::uint16_t w = check.rotation ^ c;
    // Bit 15 comes back in at bit 0. Unlike the sum, this word depends on byte order: "AB" gives
    // 0x180 and "BA" gives 0x18A, while both sum to 0x83.
    check.rotation = static_cast<std::uint16_t>((w << 1) | (w >> 15));
  }
  return check;
}

// Overwrites the table without releasing entries it may hold, so a filled table has to go through
// TitleTable_Free first.
bool TitleTable_Parse(std::string_view text, TitleTable* table) {
  *table = TitleTable{};
  LineReader lines(text);
  std::string_view line;
  if (!lines.Next(&line)) return false;
  FieldReader first(line);
  std::uint32_t format = 0;
  if (!first.Number(&format) || format != kTitlesFormat || !first.AtEnd()) return false;

  // The format line uses up one line, so there are at most as many rows as line feeds and the
  // table stays less than half full. With a prime slot count the probe chain then reaches a free
  // slot: 10 line feeds ask for 21 slots and get 23.
  std::uint32_t slots = PrimeAtLeast(static_cast<std::uint32_t>(2 * CountLineFeeds(text) + 1));
  // The trailing parentheses value-initialize the slots; an empty text marks a slot as free.
  TitleEntry* entries = new (std::nothrow) TitleEntry[slots]();
  if (entries == nullptr) return false;
  table->slot_count = slots;
  table->entries = entries;

  while (lines.Next(&line)) {
    FieldReader fields(line);
    if (fields.AtEnd()) continue;
    std::string_view title = fields.Text();
    std::uint32_t kind = 0;
    if (title.empty() || !fields.Comma() || !fields.Number(&kind)) continue;  // not a row
    std::string_view alternate;
    if (fields.Comma()) alternate = fields.Text();

    TitleEntry row{};
    // The slot is computed from this stored copy, so a title that was cut is hashed in the form
    // lookups compare with.
    CopyField(row.text, sizeof(row.text), title);
    CopyField(row.alternate, sizeof(row.alternate), alternate);
    // A kind column of 256 or more also carries the flag: 258 is stored as kind 2 with flag 1.
    if (kind >= 256) {
      kind -= 256;
      row.flag = 1;
    }
    row.kind = static_cast<std::uint16_t>(kind);
    // Rows are inserted without a duplicate test; the first of two equal titles answers lookups.
    std::uint32_t slot = TitleHash(row.text) % slots;
    for (std::uint32_t step = 1; entries[slot].text[0] != 0 && step <= slots; ++step) {
      slot = ProbeNext(slot, step, slots);
    }
    if (entries[slot].text[0] == 0) entries[slot] = row;
  }
  return true;
}

void TitleTable_Free(TitleTable* table) {
  delete[] table->entries;
  *table = TitleTable{};
}

const TitleEntry* TitleTable_Find(const TitleTable& table, std::string_view text,
                                  bool ignore_blanks) {
  // Without slots the modulo below would divide by zero.
  if (table.slot_count == 0 || table.entries == nullptr) return nullptr;
  std::uint32_t slot = TitleHash(text) % table.slot_count;
  for (std::uint32_t step = 1; step <= table.slot_count; ++step) {
    const TitleEntry& entry = table.entries[slot];
    // Parsing fills the first free slot of a chain and no row is removed singly, so a free slot
    // proves the title is absent.
    if (entry.text[0] == 0) return nullptr;
    if (TitleTextEquals(entry.text, text, ignore_blanks)) return &entry;
    slot = ProbeNext(slot, step, table.slot_count);
  }
  return nullptr;
}

std::vector<WordSpan> SplitTitleWords(std::string_view text) {
  std::vector<WordSpan> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWordSeparator(text[i])) ++i;
    if (i == text.size()) break;
    std::size_t begin = i;
    while (i < text.size() && !IsWordSeparator(text[i])) ++i;
    words.push_back({begin, i});
  }
  return words;
}

std::string JoinWords(std::string_view text, const std::vector<WordSpan>& words, std::size_t first,
                      std::size_t last) {
  std::string joined;
  for (std::size_t k = first; k <= last; ++k) {
    if (k > first) joined += ' ';
    joined.append(text.substr(words[k].begin, words[k].end - words[k].begin));
  }
  return joined;
}

int ExtractTitles(const TitleTable& table, std::string& text, int mask, std::string& extracted) {
  int moved = 0;
  std::vector<WordSpan> words = SplitTitleWords(text);
  // Longer windows go first so that a title of several words is taken whole before its parts are
  // tried. A text without words skips the loop.
  for (std::size_t size = std::min<std::size_t>(5, words.size()); size >= 1; --size) {
    bool again = true;
    while (again && size <= words.size()) {
      again = false;
      // Counts down from the last window to 0 without the unsigned index passing below zero: 4
      // words and size 2 give starts 2, 1, 0.
      for (std::size_t start = words.size() - size + 1; start-- > 0;) {
        std::size_t last = start + size - 1;
        std::string window = JoinWords(text, words, start, last);
        const TitleEntry* entry = TitleTable_Find(table, window);
        if (entry == nullptr) continue;
        // The title's kind must allow the same end as the mask, and the window must touch that end
        // of what is left of the text.
        bool at_end = (mask & 1) && (entry->kind & 1) && last + 1 == words.size();
        bool at_start = (mask & 2) && (entry->kind & 2) && start == 0;
        if (!at_end && !at_start) continue;
        // Windows taken from the end come before what was taken after them, so the extracted
        // text keeps the order of the name.
        if (extracted.empty()) {
          extracted = window;
        } else if (at_start) {
          extracted += ' ' + window;
        } else {
          extracted = window + ' ' + extracted;
        }
        // Only the window goes and the separators around it stay: "Smith, Jr" leaves "Smith, ".
        // The spans are offsets into text, so they must be split anew after the erase.
        text.erase(words[start].begin, words[last].end - words[start].begin);
        words = SplitTitleWords(text);
        ++moved;
        // A removal can bring another title to the edge, so this size is tried again: "Smith Jr
        // MD" gives up MD, then Jr.
        again = true;
        break;
      }
    }
  }
  return moved;
}

}  // namespace names
