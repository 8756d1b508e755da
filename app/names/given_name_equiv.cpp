/*
 * Finds the variants of a given name in a text of NUL-terminated lines, each with a sex letter up
 * front and a comma-separated list of names. Loading copies the text and notes the offset where
 * each letter's lines begin. A search walks just the range of its own letter and keeps its place
 * as offsets in NameEquivSearch, so a later call resumes after the name answered last. Loading the
 * table again makes running searches stale, as their offsets belong to the old text.
 */
#include "app/names/given_name_equiv.h"

#include <cstring>
#include <string>

#include "app/names/program_data.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"
#include "wrapper/memory.h"

namespace {

constexpr char kEndLine[] = "EQUIVEND";

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The names of a line start at its third character, with the comma before the first.
constexpr std::uint32_t kNamesStart = 2;

// The pattern carries its commas, so ",WILL," does not match inside WILLIAM; the search stops at
// the NUL that ends the line.
bool LineHoldsName(const char* line, const char* pattern) {
  return std::strstr(line, pattern) != nullptr;
}

bool SexAccepted(char letter, std::uint32_t sex) {
  return letter == 'U' || sex == kEquivAnySex || (letter == 'M' && sex == kEquivMale) ||
         (letter == 'F' && sex == kEquivFemale);
}

}  // namespace

void NameEquiv_Load(NameEquivTable* table, const char* text, std::uint16_t size) {
  // The old copy goes first, so text must not point into this table's own text.
  NameEquiv_Free(table);
  std::size_t length = size;
  if (text == nullptr || size == 0) text = names::ProgramData(kEquivalentsResourceId, &length);
  // The copy ends with a NUL of its own, so that no line of a text without its end line or
  // terminators is read beyond the copy.
  table->text = static_cast<char*>(Far_Alloc(length + 1, kErrHeapExhausted));
  std::memcpy(table->text, text, length);
  table->text[length] = 0;

  const char* t = table->text;
  std::uint32_t pos = (length >= 2 && t[0] == ',') ? 2 : 0;
  std::uint32_t end = static_cast<std::uint32_t>(length);
  int next_letter = 0;
  while (pos < length) {
    const char* line = t + pos;
    std::size_t line_length = std::strlen(line);
    if (Locale_StringCompare(Locale_Id(), 0, line, -1, kEndLine, -1) == 0) {
      end = pos;
      break;
    }
    int letter = line_length >= 4 ? UpperAscii(line[3]) - 'A' : -1;
    if (letter >= 0 && letter < 26) {
      // Lines must be sorted by the first letter of their first name. Letters without lines take
      // the start of the next one present: with A at 0 and C at 40, B and C both get 40, which
      // leaves B an empty range.
      for (; next_letter <= letter; ++next_letter) table->letter_start[next_letter] = pos;
    }
    pos += static_cast<std::uint32_t>(line_length + 1);
  }
  for (; next_letter < 26; ++next_letter) table->letter_start[next_letter] = end;
  table->end_offset = end;
}

void NameEquiv_Free(NameEquivTable* table) {
  Far_Free(reinterpret_cast<void**>(&table->text));
  table->end_offset = 0;
}

void NameEquiv_Start(const NameEquivTable* table, NameEquivSearch* search, const char* name,
                     int sex, bool use_table, bool with_initial) {
  std::memset(search, 0, sizeof(*search));
  search->sex = static_cast<std::uint32_t>(sex);
  if (with_initial && (Char_Type(name[0]) & C1_ALPHA) != 0) {
    search->with_initial = 1;
    search->result[0] = name[0];
  }
  // A name over 15 characters is not looked up in the table, but its initial, set above, is still
  // answered.
  std::size_t length = strnlen(name, kEquivNameMax + 1);
  if (!use_table || table == nullptr || table->text == nullptr || length > kEquivNameMax) return;
  char first = UpperAscii(name[0]);
  if (first < 'A' || first > 'Z') return;
  search->pattern[0] = ',';
  std::memcpy(search->pattern + 1, name, length);
  search->pattern[length + 1] = ',';
  search->pattern[length + 2] = 0;
  int letter = first - 'A';
  search->scan_pos = table->letter_start[letter];
  search->scan_end = letter == 25 ? table->end_offset : table->letter_start[letter + 1];
  search->active = 1;
}

const char* NameEquiv_NextOnLine(const NameEquivTable* table, NameEquivSearch* search) {
  const char* text = table->text;
  std::string_view searched(search->pattern + 1, std::strlen(search->pattern) - 2);
  for (;;) {
    const char* comma = text + search->line_pos;
    if (*comma != ',') return nullptr;
    const char* name = comma + 1;
    const char* end = std::strchr(name, ',');
    if (end == nullptr || end == name) return nullptr;  // the end of the line
    // The comma that closes this name also opens the next, so the following call starts there.
    search->line_pos = static_cast<std::uint32_t>(end - text);
    std::string_view candidate(name, static_cast<std::size_t>(end - name));

    if (candidate == searched) continue;
    if (candidate.size() == 1 && !search->with_initial && candidate[0] != searched[0]) continue;
    std::string pattern = "," + std::string(candidate) + ",";
    bool returned_before = false;
    for (std::uint16_t i = 0; i < search->visited_count && !returned_before; ++i) {
      // Lines visited earlier also hold the searched name, so they have already offered this
      // candidate. The current line is left out because it always contains the candidate and would
      // suppress every name after its first.
      returned_before = search->visited[i] != search->scan_pos &&
                        LineHoldsName(text + search->visited[i], pattern.c_str());
    }
    if (returned_before) continue;

    bool recorded = false;
    for (std::uint16_t i = 0; i < search->visited_count; ++i) {
      recorded |= search->visited[i] == search->scan_pos;
    }
    if (!recorded && search->visited_count < kEquivVisitedMax) {
      search->visited[search->visited_count++] = search->scan_pos;
    }
    std::size_t n = candidate.size() < kEquivNameMax ? candidate.size() : kEquivNameMax;
    std::memcpy(search->result, candidate.data(), n);
    search->result[n] = 0;
    return search->result;
  }
}

const char* NameEquiv_Scan(const NameEquivTable* table, NameEquivSearch* search) {
  while (search->scan_pos < search->scan_end) {
    const char* line = table->text + search->scan_pos;
    // Zero can mark an unexamined line because real positions start at scan_pos + 2.
    if (search->line_pos == 0) {
      if (SexAccepted(line[0], search->sex) && LineHoldsName(line, search->pattern)) {
        search->line_pos = search->scan_pos + kNamesStart;
      }
    }
    if (search->line_pos != 0) {
      if (const char* name = NameEquiv_NextOnLine(table, search)) return name;
    }
    search->scan_pos += static_cast<std::uint32_t>(std::strlen(line) + 1);
    search->line_pos = 0;
  }
  return nullptr;
}

const char* NameEquiv_Next(const NameEquivTable* table, NameEquivSearch* search, const char* name,
                           int sex, bool use_table, bool with_initial) {
  if (name != nullptr) {
    // Clearing the search makes later calls with a null name answer null too.
    if (*name == 0) {
      std::memset(search, 0, sizeof(*search));
      return nullptr;
    }
    NameEquiv_Start(table, search, name, sex, use_table, with_initial);
  }
  // The initial waits in result and must go out before the scan overwrites it.
  if (search->with_initial && !search->initial_done) {
    search->initial_done = 1;
    return search->result;
  }
  if (!search->active) return nullptr;
  return NameEquiv_Scan(table, search);
}
