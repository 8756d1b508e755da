// A word list: a hashed table of short texts, each with a number, loaded from a two-column text
// ("AK,0x0201"). Lookups ignore case, accents and punctuation through accent-blind letter
// classes taken from the locale's collation; a phrase scan finds the known one- and two-word
// phrases of a longer text, from its end towards its start.
#pragma once

#include <cstddef>
#include <cstdint>

// Resource id of the built-in place words (state and place names).
constexpr int kPlaceWordsResourceId = 10000;

struct WordEntry {  // 128 bytes; free when text[0] is 0
  char text[124];
  std::uint32_t number;
};
static_assert(sizeof(WordEntry) == 128);

class WordList {
 public:
  WordList();
  ~WordList();
  WordList(const WordList&) = delete;
  WordList& operator=(const WordList&) = delete;

  // Sizes the table for the text's rows and inserts every row (a duplicate is skipped); 1.
  int LoadFromText(const char* text, std::size_t length);
  // LoadFromText of a file's bytes; 0 when the file cannot be opened, measured or read.
  int LoadFromFile(const char* path);
  // 1 when entries were released.
  int FreeEntries();
  // The slot of a text's hash (over at most length characters for the prefix form).
  std::uint32_t Hash(const char* text) const;
  std::uint32_t HashPrefix(const char* text, std::size_t length) const;
  // 1 when inserted; 0 when an entry with exactly the same text exists (or nothing is loaded).
  int Insert(const WordEntry& entry);
  // The slot of the entry that matches text, or -1: letters and digits compared by class, all
  // else skipped.
  std::int32_t Find(const char* text) const;
  // The slot of the entry that matches the first length characters of text as whole words, or
  // -1.
  std::int32_t FindPrefix(const char* text, std::size_t length) const;
  // The entry of a slot; null for a slot outside the table.
  WordEntry* Entry(std::int32_t slot) const;

  // Phrase scan over text (which must stay valid during the scan): the windows (w[n-1] w[n]),
  // w[n], (w[n-2] w[n-1]), w[n-1], ... w[1] are looked up in that order.
  int BeginScan(const char* text);
  int EndScan();
  // The slot of the next phrase found, or -1 when the scan is exhausted.
  std::int32_t NextMatch();
  // 1 and the text of the last match (at most size - 1 characters) when slot is that match's;
  // else out is empty and 0.
  int MatchedText(std::int32_t slot, char* out, std::size_t size) const;

  std::uint32_t slot_count() const { return slot_count_; }
  // The accent-blind class of each character: the letter a-z it collates with (or the lower of
  // the two it falls between), or its own code outside a-z.
  const unsigned char* letter_class() const { return letter_class_; }

 private:
  bool IsWordChar(unsigned char c) const;
  bool Matches(const WordEntry& entry, const char* text) const;
  bool PrefixMatches(const WordEntry& entry, const char* text, std::size_t length) const;
  void MoveWindow();

  std::uint32_t slot_count_ = 0;
  WordEntry* entries_ = nullptr;
  struct Scan {
    const char* text = nullptr;
    bool pair = false;  // the window holds two words
    std::size_t window_start = 0;
    std::size_t window_end = 0;  // window_start == window_end: exhausted
    std::size_t match_start = 0;
    std::size_t match_length = 0;
    std::int32_t match_slot = -1;
  } scan_;
  unsigned char letter_class_[256];
};

// A new word list with its letter classes in the current locale (406 when memory is short).
WordList* WordList_Create();
// Frees the entries and the list; null is accepted.
void WordList_Destroy(WordList* list);
// Loads the program's built-in place words (RCDATA 10000).
int WordList_LoadPlaceWords(WordList* list);
