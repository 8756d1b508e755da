/*
 * Builds the word lists from RCDATA resources and judges texts, names and family dates with them.
 * A loader works inside a Zkr_Run frame, tries the list or the flag reader with the same functions
 * callers use later, and hands the list over only after that succeeded. The checks share one
 * signed result: zero for nothing found, negative for a finding, positive for a production class.
 * A scan keeps its place in the list itself, so a list carries one scan at a time, and a scan that
 * was begun is ended before its result is returned.
 */
#include "app/production/zkr_bogus_filter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/production/zkr_strings.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "platform/win/module.h"
#include "platform/win/resources.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

// Words of the bad-word list every load must find again: a list that lost them is no list to
// judge trees by.
constexpr const char* kBogonSelfTestWords[7] = {"fuck",     "shit",         "cunt", "asshole",
                                                "bullshit", "motherfucker", "whore"};
// The animal list's self-test: two animal words, and relations that are none.
constexpr const char* kBogonAnimalWords[2] = {"bitch", "sire"};
constexpr const char* kBogonNoAnimals[3] = {"daughter 1", "son 2", "child 3"};

// Being noreturn, it lets callers test a pointer and go straight on to use it, with no else
// branch.
[[noreturn]] void bogon_raise(ZkrError error_class) { Zkr_Error(error_class, __FILE__, __LINE__); }

// The module the lists are resources of: the program's registered instance, else the running
// program.
HINSTANCE bogon_module() { return Instance() != nullptr ? Instance() : GetModuleHandle(nullptr); }

// Loads a list inside the caller's frame: any failure raises BOGON_INIT. The list is handed to
// *out only when it is whole, so that a failure leaves the caller nothing to free.
WordList* bogon_load_list(int resource) {
  HINSTANCE module = bogon_module();
  HRSRC found = FindResource(module, MAKEINTRESOURCE(resource), RT_RCDATA);
  if (found == nullptr) bogon_raise(kZkrBogonInit);
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) bogon_raise(kZkrBogonInit);
  const char* text = static_cast<const char*>(LockResource(loaded));
  if (text == nullptr) bogon_raise(kZkrBogonInit);
  // A failed measurement yields 0 and so ends in the same raise as an empty text.
  std::size_t size = SizeofResource(module, found);
  // A resource may be padded with zero bytes: the text ends at its last other byte.
  while (size > 0 && text[size - 1] == '\0') --size;
  if (size == 0) bogon_raise(kZkrBogonInit);
  WordList* list = WordList_Create();
  if (list == nullptr) bogon_raise(kZkrBogonInit);
  // The half-loaded list is destroyed before the raise, because control does not come back here
  // and nobody else holds the pointer yet.
  if (list->LoadFromText(text, size) != 1) {
    WordList_Destroy(list);
    bogon_raise(kZkrBogonInit);
  }
  FreeResource(loaded);
  return list;
}

// Owns a list while its self-test runs.
struct BogonListHolder {
  WordList* list = nullptr;
  // Also runs with a null list, after Release or when the load failed, so WordList_Destroy has to
  // accept null.
  ~BogonListHolder() { WordList_Destroy(list); }
  WordList* Release() {
    WordList* kept = list;
    list = nullptr;
    return kept;
  }
};

// Shared by all loads: the next call of bogon_reference overwrites it, so a reference that must
// last has to be copied.
char bogon_resource_text[32];

const char* bogon_reference(int resource) {
  std::snprintf(bogon_resource_text, sizeof bogon_resource_text, "RCDATA %d", resource);
  return bogon_resource_text;
}

// The text as the scan reads it: words end at punctuation as they do at blanks, so that a word
// before a comma or a full stop is found like any other ("you shit." holds "shit").
std::string bogon_words(const WordList* list, const char* text) {
  // Characters are replaced one for one, so the copy keeps the length of the text and the caller's
  // string stays untouched.
  std::string words(text);
  const unsigned char* letters = list->letter_class();
  for (char& c : words) {
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    const unsigned char k = letters[static_cast<unsigned char>(c)];
    const bool word_char = (k >= 'a' && k <= 'z') || (k >= '0' && k <= '9');
    if (!word_char && c != '\r' && c != '\n' && c != '\t') c = ' ';
  }
  return words;
}

// Only a single date with a year can be subtracted from another, so empty dates, ranges and year 0
// are all refused.
bool bogon_year_known(PackedDate date) {
  return date_low(date) != kDateEmptyLow && DateIsRange(date) == 0 && DateGetYear(date) != 0;
}

}  // namespace

ZkrError Bogon_LoadList(int resource, WordList** out) {
  *out = nullptr;
  WordList* list = nullptr;
  const ZkrError result =
      Zkr_Run(kZkrBogonInit, bogon_reference(resource), [&] { list = bogon_load_list(resource); });
  if (result == kZkrNone) *out = list;
  return result;
}

ZkrError Bogon_LoadBadWords(WordList** out) {
  *out = nullptr;
  // The holder stands outside the frame, so a list that loaded but failed its self-test is
  // destroyed when this function returns.
  BogonListHolder holder;
  const ZkrError result = Zkr_Run(kZkrBogonInit, bogon_reference(kBogonBadWordsResource), [&] {
    holder.list = bogon_load_list(kBogonBadWordsResource);
    for (const char* word : kBogonSelfTestWords) {
      // Comparing with the one expected finding makes a scan that fails count against the list
      // just as a missed word does.
      if (Bogon_ScanWords(holder.list, nullptr, word, true) != kBogonBadWord) {
        bogon_raise(kZkrBogonInvalid);
      }
    }
  });
  if (result == kZkrNone) *out = holder.Release();
  return result;
}

ZkrError Bogon_LoadFictional(WordList** out) {
  *out = nullptr;
  BogonListHolder holder;
  const ZkrError result = Zkr_Run(kZkrBogonInit, bogon_reference(kBogonFictionalResource), [&] {
    holder.list = bogon_load_list(kBogonFictionalResource);
    if (Bogon_ParseFlag(",0\r\n") != kBogonFlagFictional ||
        Bogon_ParseFlag(",1\r\n") != kBogonFlagFamous ||
        Bogon_ParseFlag(",1\r\n") != kBogonFlagFamous) {
      bogon_raise(kZkrBogonInvalid);
    }
  });
  if (result == kZkrNone) *out = holder.Release();
  return result;
}

ZkrError Bogon_LoadAnimal(AnimalCheck** out) {
  *out = nullptr;
  AnimalCheck check;
  check.mature_female = static_cast<std::uint16_t>(
      Ini_GetInt("Options", "ZKRanimal_MatureFemale", kBogonMatureFemale));
  check.mature_male =
      static_cast<std::uint16_t>(Ini_GetInt("Options", "ZKRanimal_MatureMale", kBogonMatureMale));
  BogonListHolder holder;
  const ZkrError result = Zkr_Run(kZkrBogonInit, bogon_reference(kBogonAnimalResource), [&] {
    holder.list = bogon_load_list(kBogonAnimalResource);
    // Borrowed for the self-test: the holder still owns the list, and AnimalCheck has no
    // destructor that would destroy it a second time.
    check.words = holder.list;
    bool sound = Bogon_ParseFlag(",01\r\n") == kBogonFlagAnimal;
    for (const char* word : kBogonAnimalWords) {
      sound = sound && Bogon_CheckAnimal(&check, word) == kBogonAnimal;
    }
    // The opposite test: a list that also matched ordinary relations would report harmless trees.
    for (const char* words : kBogonNoAnimals) {
      sound = sound && Bogon_CheckAnimal(&check, words) == kBogonClean;
    }
    if (!sound) bogon_raise(kZkrBogonInvalid);
  });
  if (result != kZkrNone) return result;
  *out = new AnimalCheck(check);
  // Released only once the new record holds the pointer; if the allocation throws, the holder
  // still destroys the list.
  holder.Release();
  return kZkrNone;
}

ZkrError Bogon_DestroyBadWords(WordList** list) {
  // Because the pointer is cleared below, a second call with the same variable answers BOGON_CANT
  // instead of destroying twice.
  if (list == nullptr || *list == nullptr) return kZkrBogonCant;
  WordList_Destroy(*list);
  *list = nullptr;
  return kZkrNone;
}

ZkrError Bogon_DestroyFictional(WordList** list) { return Bogon_DestroyBadWords(list); }

ZkrError Bogon_DestroyAnimal(AnimalCheck** check) {
  if (check == nullptr || *check == nullptr) return kZkrBogonCant;
  // The words go first, since their pointer is stored in the record deleted next.
  WordList_Destroy((*check)->words);
  delete *check;
  *check = nullptr;
  return kZkrNone;
}

std::uint32_t Bogon_ParseFlag(const char* text) {
  if (text == nullptr) return 0;
  while (*text != '\0' && std::isalnum(static_cast<unsigned char>(*text)) == 0) ++text;
  std::uint32_t value = 0;
  for (; std::isxdigit(static_cast<unsigned char>(*text)) != 0; ++text) {
    const int c = std::tolower(static_cast<unsigned char>(*text));
    // Each digit shifts the earlier ones up by 16: ",1a" gives 1, then 1 * 16 + 10 = 26. Reading
    // stops at the first character that is no hex digit, so a text starting with a letter past f
    // gives 0. Beyond eight digits the top ones are lost.
    value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value;
}

std::int32_t Bogon_ScanWords(const WordList* list, char* matches, const char* text,
                             bool first_only) {
  if (list == nullptr) return kZkrBogonCant;
  // Cleared before the text is looked at, so an empty text leaves an empty string rather than an
  // earlier result. Without a list the buffer is not touched.
  if (matches != nullptr) matches[0] = '\0';
  if (text == nullptr || text[0] == '\0') return kBogonClean;
  // The scan keeps its place in the list; the list's entries stay as they are.
  WordList* scanned = const_cast<WordList*>(list);
  // Kept in a local that lives past EndScan, so the scanned text cannot vanish under the scan.
  const std::string words = bogon_words(list, text);
  if (scanned->BeginScan(words.c_str()) != 1) return kZkrBogonCant;
  bool found = false;
  std::size_t sum = 0;
  for (std::int32_t slot = scanned->NextMatch(); slot >= 0; slot = scanned->NextMatch()) {
    found = true;
    const WordEntry* entry = scanned->Entry(slot);
    if (matches != nullptr && entry != nullptr) {
      // Two is added per entry for the separator, which also covers the NUL: entries of 4 and 5
      // letters bring the sum to 13, while "aaaa, bbbbb" with its NUL takes 12 bytes. A sum of up
      // to 512 therefore fits.
      sum += std::strlen(entry->text) + 2;
      if (sum <= kBogonMatchSize) {
        if (matches[0] != '\0') std::strcat(matches, ", ");
        std::strcat(matches, entry->text);
      }
    }
    // An entry that no longer fits is left out whole and ends the scan, but the text still counts
    // as a finding.
    if (matches == nullptr || first_only || sum > kBogonMatchSize) break;
  }
  // Reached after an early break too; a scan that cannot be ended overrides what was found.
  if (scanned->EndScan() != 1) return kZkrBogonCant;
  return found ? kBogonBadWord : kBogonClean;
}

std::int32_t Bogon_CheckFictional(const WordList* list, const char* name,
                                  std::uint16_t birth_year) {
  if (list == nullptr) return kZkrBogonCant;
  if (name == nullptr || name[0] == '\0') return kBogonClean;
  // The name is looked up as it stands, without the punctuation handling of the scans. A miss
  // shows as a null entry.
  const WordEntry* entry = list->Entry(list->Find(name));
  if (entry == nullptr) return kBogonClean;
  if (entry->number == kBogonFlagFamous) {
    // The limit year itself is outside: 1399 is a finding, 1400 is not.
    return birth_year < kBogonFamousBefore ? kBogonFamous : kBogonClean;
  }
  return kBogonFictional;
}

std::int32_t Bogon_CheckAnimal(const AnimalCheck* check, const char* name) {
  if (check == nullptr || check->words == nullptr) return kZkrBogonCant;
  if (name == nullptr || name[0] == '\0') return kBogonClean;
  WordList* words = check->words;
  const std::string scanned = bogon_words(words, name);
  if (words->BeginScan(scanned.c_str()) != 1) return kZkrBogonCant;
  std::int32_t result = kBogonClean;
  for (std::int32_t slot = words->NextMatch(); slot >= 0; slot = words->NextMatch()) {
    const WordEntry* entry = words->Entry(slot);
    // An entry with another flag does not end the scan, so a later animal word in the same name is
    // still found.
    if (entry != nullptr && entry->number == kBogonFlagAnimal) {
      result = kBogonAnimal;
      break;
    }
  }
  if (words->EndScan() != 1) return kZkrBogonCant;
  return result;
}

std::int32_t Bogon_CheckParentAge(const AnimalCheck* check, FamilyFile* file,
                                  std::uint32_t individual) {
  // Only the ages are needed here, so unlike the animal-word check this one works without a word
  // list.
  if (check == nullptr) return kZkrBogonCant;
  // Any sex other than female, an unknown one included, is measured against the male age.
  const int limit = Ind_GetSex(file, individual, IND_SEX) == static_cast<unsigned>(kSexFemale)
                        ? check->mature_female
                        : check->mature_male;
  const PackedDate born = Ind_GetFactDate(file, individual, IND_DATE_0);
  if (!bogon_year_known(born)) return kBogonClean;
  // Positions are 1-based and run down from the count; the unsigned counter stops at 0, so a count
  // of 0 skips the loop.
  for (std::uint32_t m = Ind_GetMarriageCount(file, individual); m >= 1; --m) {
    const std::uint32_t marriage = Ind_GetMarriage(file, individual, m);
    if (marriage == 0) continue;
    for (std::uint32_t c = Mrg_GetChildCount(file, marriage); c >= 1; --c) {
      const std::uint32_t child = Mrg_GetChild(file, marriage, c);
      if (child == 0) continue;
      const PackedDate child_born = Ind_GetFactDate(file, child, IND_DATE_0);
      if (!bogon_year_known(child_born)) continue;
      // Strictly below: with a limit of 13, a difference of 12 is a finding and 13 is not. The
      // first such child settles the answer.
      if (DateDeltaYears(born, child_born) < limit) return kBogonParentAge;
    }
  }
  return kBogonClean;
}

void Bogon_PrefKeyName(int index, char* out, int kind) {
  // The index is the position in the table, so reordering entries would give texts the wrong key
  // names.
  static constexpr const char* kLabels[22] = {
      "LABELPREFS_FACT1",    "LABELPREFS_FACT2",    "LABELPREFS_FACT3",   "LABELPREFS_FACT4",
      "LABELPREFS_FACT5",    "LABELPREFS_FACT6",    "LABELPREFS_FACT7",   "LABELPREFS_FACT8",
      "LABELPREFS_FACT9",    "LABELPREFS_FACT10",   "LABELPREFS_FACT11",  "LABELPREFS_FACT12",
      "LABELPREFS_FACT13",   "LABELPREFS_MRG_FACT", "LABELPREFS_HUSBAND", "LABELPREFS_WIFE",
      "LABELPREFS_MARRIAGE", "LABELPREFS_MARRIED",  "LABELPREFS_ABOUT",   "LABELPREFS_ABT",
      "LABELPREFS_IN",       "LABELPREFS_LDSFORMAT"};
  static constexpr const char* kSalutations[6] = {
      "SALUTATIONS_MALE_MARRIED",   "SALUTATIONS_MALE_SINGLE",   "SALUTATIONS_MALE_CHILDREN",
      "SALUTATIONS_FEMALE_MARRIED", "SALUTATIONS_FEMALE_SINGLE", "SALUTATIONS_FEMALE_CHILDREN"};
  const char* name = nullptr;
  if (kind == kBogonPrefLabel && index >= 0 && index < 22) name = kLabels[index];
  if (kind == kBogonPrefSalutation && index >= 0 && index < 6) name = kSalutations[index];
  // The fallback keeps a null pointer from reaching the format, and a name too long for the buffer
  // is cut but still terminated.
  std::snprintf(out, kZkrStringSize, "%s",
                name != nullptr ? name : Zkr_String(kZkrTextNoReference));
}
