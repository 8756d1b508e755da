/*
 * Keeps the preferences of a family file in one fixed-size record of little-endian fields, which
 * DB_GetPrefs hands out. Numbers and flag bits sit in the record itself, while labels, salutations
 * and affixes sit in chains whose numbers the record holds, 0 meaning no text of its own. The
 * setters write through Prefs_Put8, Prefs_Put16 or Prefs_Put32, which mark the file changed when a
 * value really differs. Many getters accept a null file and answer with a default, whereas the
 * setters need a real one. Two page options belong to the whole program and go to the INI file
 * instead.
 */
#include "app/names/prefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/prefs_internal.h"
#include "app/names/prefs_locale.h"
#include "app/names/prefs_upgrade.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_labels.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/store/block.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/map_cache.h"
#include "app/store/module_hooks.h"
#include "platform/le_bytes.h"
#include "platform/win/ini_file.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelPreferences = 470;  // the INI section "Preferences"
constexpr char kKeyFactsPageSort[] = "FactsPageSort";
constexpr char kKeyFactsCard[] = "IndividualFactsCard";

// Label slots 0-20 and the field code whose wording each holds.
constexpr FIELDCODE kSlotCodes[kPrefLabelSlots] = {
    IND_DATE_2,  IND_DATE_3,  IND_DATE_4,   IND_DATE_5,  IND_DATE_6,  IND_DATE_7,  IND_DATE_8,
    IND_DATE_9,  IND_DATE_10, IND_DATE_11,  IND_DATE_12, IND_DATE_13, IND_DATE_14, GLB_OTHER,
    MRG_HUSBAND, MRG_WIFE,    GLB_MARRIAGE, GLB_MARRIED, GLB_ABOUT,   GLB_ABT,     IND_LINE_0};
// The slots whose wording an LDS file fills in.
constexpr int kFirstLdsSlot = 14;
constexpr int kLastLdsSlot = 17;

unsigned char* Record(FamilyFile* file) { return DB_GetPrefs(file); }

// The null test has to come first because Prefs_Get16 makes none of its own; no_file is the
// default the caller wants without a record.
std::uint16_t Get16Or(FamilyFile* file, std::uint32_t at, std::uint16_t no_file) {
  return file != nullptr ? Prefs_Get16(file, at) : no_file;
}

// A bit of flag word A or B.
int GetBit(FamilyFile* file, std::uint32_t at, std::uint16_t bit) {
  // A set bit reads as -1, not 1, so callers should test for nonzero rather than compare with 1.
  if (file == nullptr) return 0;
  return (Prefs_Get16(file, at) & bit) != 0 ? -1 : 0;
}
// Only bit 0 of value counts, so both 1 and the -1 that GetBit returns set the flag, while an even
// value such as 2 clears it. The other bits of the word are written back as they were.
void SetBit(FamilyFile* file, std::uint32_t at, std::uint16_t bit, int value) {
  const std::uint16_t word = Prefs_Get16(file, at);
  Prefs_Put16(file, at, (value & 1) != 0 ? std::uint16_t(word | bit) : std::uint16_t(word & ~bit));
}
void SetByteBit(FamilyFile* file, std::uint32_t at, std::uint8_t bit, bool on) {
  const std::uint8_t was = Prefs_Get8(file, at);
  Prefs_Put8(file, at, on ? std::uint8_t(was | bit) : std::uint8_t(was & ~bit));
}

// Copies the shortest of the text, the room in the buffer less its NUL, and max_length. With size
// 10 and a text of 20 characters, 9 are copied and buffer[9] is the NUL. A null buffer or a size
// of 0 does nothing, which lets a caller ask whether a text exists without taking it.
void CopyBounded(char* buffer, std::size_t size, const char* text, std::size_t max_length) {
  if (buffer == nullptr || size == 0) return;
  const std::size_t n = std::min({std::strlen(text), size - 1, max_length});
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Equality follows the rules of the current locale, not the bytes; the -1 lengths mean that both
// texts end at their NUL.
bool SameText(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), 0, a, -1, b, -1) == 0;
}

// The chain of a text slot of the record.
std::uint32_t SlotChain(FamilyFile* file, std::uint32_t at) { return Prefs_Get32(file, at); }
// Slots are 4 bytes apart, so label slot 3 begins 12 bytes after kPrefLabelChains. Any kind other
// than the label kind is taken as a salutation, so a kind or number from outside must pass
// SlotInRange first.
std::uint32_t LabelAt(int kind, int n) {
  return kind == kPrefKindLabel ? kPrefLabelChains + 4u * unsigned(n)
                                : kPrefSalutations + 4u * unsigned(n);
}
bool SlotInRange(int kind, int n) {
  if (n < 0) return false;
  if (kind == kPrefKindLabel) return n < kPrefLabelSlots;
  if (kind == kPrefKindSalutation) return n < kPrefSalutationSlots;
  return false;
}

// Stores an 8-bit text with its NUL (at most kPrefLabelBytes bytes) in the chain at `at`, or
// frees the chain for a null text.
void StoreNarrow(FamilyFile* file, std::uint32_t at, const char* text) {
  // The local copy of the chain number is passed by address to the chain calls, and whatever it
  // holds afterwards goes back into the record at the end. Skipping that last step could leave the
  // record naming a freed chain.
  std::uint32_t chain = SlotChain(file, at);
  if (text == nullptr) {
    if (chain == 0) return;
    Chain_Free(file, &chain);
  } else {
    // The length counts the NUL: "Born" takes 5 bytes and an empty text takes 1, so an empty text
    // still gets a chain and differs from a null one. A text of 60 characters is cut to 49 plus
    // the NUL.
    const std::uint32_t length =
        std::uint32_t(std::min(std::strlen(text), kPrefLabelBytes - 1)) + 1;
    // The zeroed array supplies the terminator, as only length - 1 bytes are copied into it.
    char bytes[kPrefLabelBytes] = {};
    std::memcpy(bytes, text, length - 1);
    Chain_Write(file, &chain, bytes, 0, length, length, kPrefsChainCode, 0);
  }
  Prefs_Put32(file, at, chain);
}

// Reads the 8-bit text of the chain at `at`: at most kPrefLabelBytes bytes are read, whatever
// length the chain claims, and the text ends at its NUL or after 49 characters.
bool ReadNarrow(FamilyFile* file, std::uint32_t at, char* buffer, std::size_t size) {
  const std::uint32_t chain = SlotChain(file, at);
  // False means that the slot has no chain; a chain holding an empty text still gives true.
  if (chain == 0) return false;
  char bytes[kPrefLabelBytes + 1] = {};
  const std::uint32_t take = std::min<std::uint32_t>(Chain_GetLength(file, chain), kPrefLabelBytes);
  Chain_Read(file, chain, bytes, 0, take);
  // Ends the text even when the stored bytes hold no NUL, because strlen runs over them next.
  bytes[kPrefLabelBytes - 1] = '\0';
  CopyBounded(buffer, size, bytes, kPrefLabelBytes - 1);
  return true;
}

// Affixes: 16-bit characters without a terminator.
std::uint32_t AffixAt(int n) { return kPrefAffixChains + 4u * unsigned(n); }

// Gives an empty string both for a slot without a chain and for a chain whose first cell is 0. At
// most kPrefAffixChars characters come back.
std::string ReadAffix(FamilyFile* file, int n) {
  const std::uint32_t chain = SlotChain(file, AffixAt(n));
  if (chain == 0) return {};
  unsigned char bytes[2 * kPrefAffixChars] = {};
  const std::uint32_t length = Chain_GetLength(file, chain);
  // Clearing the low bit drops half a character at the end: a length of 7 reads 6 bytes, or three
  // cells. The array size then caps the read.
  const std::uint32_t take = std::min<std::uint32_t>(length & ~1u, sizeof bytes);
  Chain_Read(file, chain, bytes, 0, take);
  std::string text;
  for (std::uint32_t i = 0; i < take; i += 2) {
    const char c = char(bytes[i]);  // the low byte of the cell, as every narrowing does
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

// A stored number wins and is copied as it stands, without affixes. Otherwise the record number is
// used if auto_bit is set, and if it is not, the buffer stays empty. With record 12, a prefix "A"
// gives "A12" and a suffix "B" gives "12B"; the two are never joined, and the prefix goes first
// when both are enabled.
char* FormatRefNum(FamilyFile* file, const char16_t* stored, std::uint32_t record, char* buffer,
                   std::size_t size, std::uint16_t auto_bit, std::uint16_t prefix_bit,
                   std::uint16_t suffix_bit, int prefix, int suffix) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  if (stored != nullptr && stored[0] != 0) {
    std::size_t i = 0;
    // Stopping at i + 1 < size keeps one place for the NUL; each 16-bit character is reduced to
    // its low byte.
    for (; i + 1 < size && stored[i] != 0; ++i) buffer[i] = char(stored[i] & 0xFF);
    buffer[i] = '\0';
    return buffer;
  }
  if (GetBit(file, kPrefFlagWordB, auto_bit) == 0) return buffer;
  const std::string before = ReadAffix(file, prefix);
  const std::string after = ReadAffix(file, suffix);
  const unsigned long number = record;
  // The enabling bit alone is not enough: the affix slot must also have a chain, or the next
  // choice is tried, ending with the bare number.
  if (GetBit(file, kPrefFlagWordB, prefix_bit) != 0 && SlotChain(file, AffixAt(prefix)) != 0) {
    std::snprintf(buffer, size, "%s%lu", before.c_str(), number);
  } else if (GetBit(file, kPrefFlagWordB, suffix_bit) != 0 &&
             SlotChain(file, AffixAt(suffix)) != 0) {
    std::snprintf(buffer, size, "%lu%s", number, after.c_str());
  } else {
    std::snprintf(buffer, size, "%lu", number);
  }
  return buffer;
}

}  // namespace

std::string Prefs_NameForm(FIELDCODE code, int form) {
  const char* name = Fact_NameForm(code, form);
  return name != nullptr ? name : "";
}

// A change of the record is a change of the file: without it a commit that finds nothing else
// changed would not write the record, and an undo would not take it back.
void Prefs_MarkChanged(FamilyFile* file) {
  // In maintenance mode the bytes of the record still change, but the file is not flagged.
  if (DB_GetMode(file) != kModeMaintenance) DB_SetChanged(file);
}
std::uint8_t Prefs_Get8(FamilyFile* file, std::uint32_t at) { return Record(file)[at]; }
std::uint16_t Prefs_Get16(FamilyFile* file, std::uint32_t at) { return Le_Get16(Record(file), at); }
std::uint32_t Prefs_Get32(FamilyFile* file, std::uint32_t at) { return Le_Get32(Record(file), at); }
void Prefs_Put8(FamilyFile* file, std::uint32_t at, std::uint8_t value) {
  // An equal value returns before the write, so storing a setting that is already in place does
  // not make the file look changed. The 16-bit and 32-bit forms keep the same rule.
  if (Prefs_Get8(file, at) == value) return;
  Record(file)[at] = value;
  Prefs_MarkChanged(file);
}
void Prefs_Put16(FamilyFile* file, std::uint32_t at, std::uint16_t value) {
  if (Prefs_Get16(file, at) == value) return;
  Le_Put16(Record(file), at, value);
  Prefs_MarkChanged(file);
}
void Prefs_Put32(FamilyFile* file, std::uint32_t at, std::uint32_t value) {
  if (Prefs_Get32(file, at) == value) return;
  Le_Put32(Record(file), at, value);
  Prefs_MarkChanged(file);
}

// Fills the store's hook table so that the store can reach these functions without naming them.
// The lambda is needed because Prefs_Upgrade's result has to be turned into a bool, where any
// nonzero value is true.
void Prefs_InitModule() {
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.Prefs_SetFlag4000 = Prefs_SetFlag4000;
  hooks.Prefs_InitFromIntl = Prefs_InitFromIntl;
  hooks.Prefs_CheckLocaleSupport = [](FamilyFile* file, int version) {
    return Prefs_Upgrade(file, version) != 0;
  };
  hooks.Prefs_GetSortLocale = Prefs_GetSortLocale;
  hooks.Prefs_CreateRecord206 = Prefs_CreateRecord206;
  hooks.Prefs_RepairRecord206 = Prefs_RepairRecord206;
  hooks.Prefs_InitLabels = Prefs_InitLabels;
  hooks.Prefs_AddMissingFactNames = Prefs_AddMissingFactNames;
  hooks.Prefs_FixDefaultFacts = Prefs_FixDefaultFacts;
  hooks.Prefs_UpgradePass1 = Prefs_UpgradePass1;
  hooks.Prefs_UpgradePass2 = Prefs_UpgradePass2;
  // The wrapper's date code asks the file it is given for its cut-off year and date format at
  // each call, so every open file (and each change made in Preferences) is followed at once.
  FunctionSet_DBPrefsGetCutoffYear(Prefs_GetDoubleDateYear);
  FunctionSet_DBPrefsGetDateFormat(Prefs_GetDateFormat);
}

// ---- Scalars.

std::uint32_t Prefs_GetMeasureSystemRaw(FamilyFile* file) { return Prefs_GetMeasureSystem(file); }
std::uint16_t Prefs_GetMeasureSystem(FamilyFile* file) { return Prefs_GetMeasureDefault(file); }
void Prefs_SetMeasureSystem(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefMeasure, value);
}
std::uint16_t Prefs_GetMeasureDefault(FamilyFile* file) {
  if (file != nullptr) return Prefs_Get16(file, kPrefMeasure);
  // Without a file the Windows regional setting decides, where 0 is metric and 1 is U.S. measure;
  // 1 is also the value when the entry is absent.
  return std::uint16_t(GetProfileInt("intl", "iMeasure", 1));
}
// The stored word has the opposite sense for its two main values: 0 gives 1 and 1 gives 0. Any
// other word is returned unchanged and so counts as true in a plain test.
std::uint16_t Prefs_IsMetric(FamilyFile* file) {
  const std::uint16_t word = Prefs_GetMeasureSystem(file);
  if (word == 0) return 1;
  if (word == 1) return 0;
  return word;
}

std::uint16_t Prefs_GetLdsFormats(FamilyFile* file) { return Get16Or(file, kPrefLdsFormats, 0); }
void Prefs_SetLdsFormats(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefLdsFormats, value);
  // Turning the formats off leaves the label slots alone, so wordings filled in earlier stay.
  if (value == 0) return;
  for (int n = kFirstLdsSlot; n <= kLastLdsSlot; ++n) {
    const std::uint32_t at = LabelAt(kPrefKindLabel, n);
    // Only empty slots are filled, so a label that already has a text survives the switch.
    if (SlotChain(file, at) != 0) continue;
    const std::string lds = Prefs_NameForm(kSlotCodes[n], kNameFormLds);
    if (!lds.empty()) StoreNarrow(file, at, lds.c_str());
  }
}

// Prefs_InitModule registers this as the date code's source for the cut-off year, so a change here
// also changes how dates are treated.
std::uint16_t Prefs_GetDoubleDateYear(FamilyFile* file) {
  return Get16Or(file, kPrefDoubleDateYear, 1752);
}
void Prefs_SetDoubleDateYear(FamilyFile* file, std::uint16_t year) {
  Prefs_Put16(file, kPrefDoubleDateYear, year);
}
std::uint16_t Prefs_GetWord120(FamilyFile* file) { return Get16Or(file, kPrefWord120, 6); }
void Prefs_SetWord120(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefWord120, value);
}
std::uint16_t Prefs_GetWord122(FamilyFile* file) { return Get16Or(file, kPrefWord122, 9); }
void Prefs_SetWord122(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefWord122, value);
}
std::uint16_t Prefs_GetGenRptFormat(FamilyFile* file) {
  const std::uint16_t value = Get16Or(file, kPrefGenRptFormat, 41);
  // Values other than 42 and 43 read as 41, which spares callers from handling an unknown format;
  // the stored word is not corrected.
  return value == 42 || value == 43 ? value : 41;
}
void Prefs_SetGenRptFormat(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefGenRptFormat, value);
}
std::uint16_t Prefs_GetChildAgeLimit(FamilyFile* file) { return Get16Or(file, kPrefChildAge, 13); }
void Prefs_SetChildAgeLimit(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefChildAge, value);
}
std::uint16_t Prefs_GetPictureCompression(FamilyFile* file) {
  return Get16Or(file, kPrefPictureCompression, 2);
}
void Prefs_SetPictureCompression(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefPictureCompression, value);
}
std::uint16_t Prefs_GetPhotoCdResolution(FamilyFile* file) {
  return Get16Or(file, kPrefPhotoCdResolution, 2);
}
void Prefs_SetPhotoCdResolution(FamilyFile* file, std::uint16_t value) {
  Prefs_Put16(file, kPrefPhotoCdResolution, value);
}

// This getter can write: when no individual is stored and the name index is not empty, the index's
// first entry is put in the record, which may mark the file changed. An empty index gives 0.
std::uint32_t Prefs_GetCurrentInd(FamilyFile* file) {
  if (file == nullptr) return 0;
  if (Prefs_Get32(file, kPrefCurrentInd) == 0 && NameIndex_GetCount(file, 0) != 0) {
    int kind = 0;
    Prefs_Put32(file, kPrefCurrentInd, NameIndex_GetAt(file, 0, 0, &kind));
  }
  return Prefs_Get32(file, kPrefCurrentInd);
}
void Prefs_SetCurrentInd(FamilyFile* file, std::uint32_t individual) {
  Prefs_Put32(file, kPrefCurrentInd, individual);
}
std::uint32_t Prefs_GetCurrentMrg(FamilyFile* file) {
  return file != nullptr ? Prefs_Get32(file, kPrefCurrentMrg) : 0;
}
void Prefs_SetCurrentMrg(FamilyFile* file, std::uint32_t marriage) {
  Prefs_Put32(file, kPrefCurrentMrg, marriage);
}

// ---- Flags.

#define GVX_PREFS_FLAG(name, word, bit)                                     \
  int Prefs_Get##name(FamilyFile* file) { return GetBit(file, word, bit); } \
  void Prefs_Set##name(FamilyFile* file, int value) { SetBit(file, word, bit, value); }

// Each line makes a getter and a setter for one bit of word A or B. The word and the bit must
// belong together, since nothing checks the pair. A null file reads as 0, but the setters have no
// such test.
GVX_PREFS_FLAG(SoundexCdSearch, kPrefFlagWordB, kPrefWordBSoundexCd)
GVX_PREFS_FLAG(CheckNameErrors, kPrefFlagWordB, kPrefWordBCheckNames)
GVX_PREFS_FLAG(CheckUnlikelyDates, kPrefFlagWordB, kPrefWordBCheckDates)
GVX_PREFS_FLAG(FastfieldNames, kPrefFlagWordB, kPrefWordBNames)
GVX_PREFS_FLAG(FastfieldIndFacts, kPrefFlagWordA, kPrefWordAIndFacts)
GVX_PREFS_FLAG(FastfieldMrgFacts, kPrefFlagWordA, kPrefWordAMrgFacts)
GVX_PREFS_FLAG(FastfieldSources, kPrefFlagWordB, kPrefWordBSources)
GVX_PREFS_FLAG(FastfieldCauseOfDeath, kPrefFlagWordA, kPrefWordACauseOfDeath)
GVX_PREFS_FLAG(FastfieldCategory, kPrefFlagWordB, kPrefWordBCategory)
GVX_PREFS_FLAG(FastfieldAddress, kPrefFlagWordA, kPrefWordAAddress)
GVX_PREFS_FLAG(FindErrorOption1, kPrefFlagWordB, kPrefWordBFindNames)
GVX_PREFS_FLAG(FindErrorOption2, kPrefFlagWordB, kPrefWordBFindDates)
GVX_PREFS_FLAG(Flag4000, kPrefFlagWordB, kPrefWordBPrivatized)
GVX_PREFS_FLAG(IndRefNumAuto, kPrefFlagWordB, kPrefWordBIndRefAuto)
GVX_PREFS_FLAG(MrgRefNumAuto, kPrefFlagWordB, kPrefWordBMrgRefAuto)
GVX_PREFS_FLAG(IndRefNumPrefix, kPrefFlagWordB, kPrefWordBIndPrefix)
GVX_PREFS_FLAG(MrgRefNumPrefix, kPrefFlagWordB, kPrefWordBMrgPrefix)
GVX_PREFS_FLAG(IndRefNumSuffix, kPrefFlagWordB, kPrefWordBIndSuffix)
GVX_PREFS_FLAG(MrgRefNumSuffix, kPrefFlagWordB, kPrefWordBMrgSuffix)

#undef GVX_PREFS_FLAG

// ---- Index of Individuals options.

void Prefs_GetIndexOptions(FamilyFile* file, IndexOptions* options) {
  *options = IndexOptions{};
  // A null file leaves the options at the defaults of IndexOptions.
  if (file == nullptr) return;
  const std::uint8_t a = Record(file)[kPrefFlagsA];
  const std::uint8_t b = Record(file)[kPrefFlagsB];
  options->sort_key = (a & kPrefABirthOrder) != 0 ? kIndexSortByBirth : kIndexSortByName;
  // The bit is stored as "descending", so a clear bit means ascending order.
  options->ascending = (b & kPrefBDescending) != 0 ? 0 : 1;
  // use_aka has no bit of its own and is worked out from the two placement bits. With just
  // kPrefAAkaAfterMiddle set, use_aka is 1, aka_additional 0 and aka_after_middle 1.
  options->use_aka = (a & (kPrefAAkaAdditional | kPrefAAkaAfterMiddle)) != 0 ? 1 : 0;
  options->aka_additional = (a & kPrefAAkaAdditional) != 0 ? 1 : 0;
  options->aka_after_middle = (a & kPrefAAkaAfterMiddle) != 0 ? 1 : 0;
  options->married_names = (a & kPrefAMarriedNames) != 0 ? 1 : 0;
}

// Switching use_aka off clears both placement bits whatever the other two options say. As only
// those bits are stored, use_aka with neither placement chosen reads back as 0.
void Prefs_SetIndexOptions(FamilyFile* file, const IndexOptions& options) {
  SetByteBit(file, kPrefFlagsA, kPrefABirthOrder, options.sort_key == kIndexSortByBirth);
  SetByteBit(file, kPrefFlagsB, kPrefBDescending, options.ascending == 0);
  SetByteBit(file, kPrefFlagsA, kPrefAAkaAdditional,
             options.use_aka != 0 && options.aka_additional != 0);
  SetByteBit(file, kPrefFlagsA, kPrefAAkaAfterMiddle,
             options.use_aka != 0 && options.aka_after_middle != 0);
  SetByteBit(file, kPrefFlagsA, kPrefAMarriedNames, options.married_names != 0);
}

// ---- Labels and salutations.

FIELDCODE Prefs_LabelSlotOfIndex(int n) {
  // A number outside the table gives code 0 instead of reading past the array.
  return n >= 0 && n < kPrefLabelSlots ? kSlotCodes[n] : FIELDCODE(0);
}

// The reverse of kSlotCodes for slots 14 to 20, to be kept in step with that table by hand.
// IND_LINE_1 shares slot 20 with IND_LINE_0, and codes without a case here, including those of
// slots 0 to 13, give -1.
int Prefs_LabelSlotOfFact(FIELDCODE code) {
  switch (code) {
    case IND_LINE_0:
    case IND_LINE_1:
      return 20;
    case MRG_HUSBAND:
      return 14;
    case MRG_WIFE:
      return 15;
    case GLB_MARRIAGE:
      return 16;
    case GLB_MARRIED:
      return 17;
    case GLB_ABOUT:
      return 18;
    case GLB_ABT:
      return 19;
    default:
      return -1;
  }
}

// Returns the place of the 4-byte chain number inside the record itself. A write through this
// pointer bypasses Prefs_Put32, so the caller must then call Prefs_MarkChanged.
unsigned char* Prefs_LabelChainSlot(FamilyFile* file, int kind, int n) {
  if (!SlotInRange(kind, n)) return nullptr;
  return Record(file) + LabelAt(kind, n);
}

// A text that is null, empty or equal to the built-in wording frees the slot's chain instead of
// being stored. Only real departures from the built-in wording take up space, and an empty slot
// means that the built-in one applies.
void Prefs_SetLabelText(FamilyFile* file, int n, int kind, const char* builtin, const char* text) {
  if (!SlotInRange(kind, n)) return;
  const bool same =
      text == nullptr || text[0] == '\0' || (builtin != nullptr && SameText(text, builtin));
  StoreNarrow(file, LabelAt(kind, n), same ? nullptr : text);
}

int Prefs_GetLabelText(FamilyFile* file, int n, int kind, char* buffer, std::size_t size) {
  if (file == nullptr || !SlotInRange(kind, n)) return 0;
  return ReadNarrow(file, LabelAt(kind, n), buffer, size) ? 1 : 0;
}

char* Prefs_GetSalutation(FamilyFile* file, int n, char* buffer, std::size_t size) {
  if (n < 0 || n >= kPrefSalutationSlots) {
    CopyBounded(buffer, size, "", 0);
    return buffer;
  }
  // A slot without a chain falls back to the string resource numbered kStringSalutation + n, so n
  // must be in range before this point.
  if (Prefs_GetLabelText(file, n, kPrefKindSalutation, buffer, size) == 0) {
    CopyBounded(buffer, size, String_Load(kStringSalutation + unsigned(n)), size);
  }
  return buffer;
}

// Finds a fact label held outside the record's slots. 0xFFFF stands for every failure: no such
// fact, no label, or an empty one. A null buffer with size 0 asks for the number alone.
FACTNUM Prefs_FindFactLabel(FamilyFile* file, FIELDCODE code, char* buffer, std::size_t size) {
  const FACTNUM n = Fact_GetNumber(file, code);
  if (n == kNotAFact || n == kNoFact) return 0xFFFF;
  char label[kPrefLabelBytes] = {};
  if (FactLabel_Get(file, n, label, sizeof label) == 0xFFFF || label[0] == '\0') return 0xFFFF;
  CopyBounded(buffer, size, label, kPrefLabelBytes - 1);
  return n;
}

void Prefs_SetFactLabel(FamilyFile* file, FIELDCODE code, const char* text) {
  if (text == nullptr) text = "";
  const bool lds = Prefs_GetLdsFormats(file) != 0;
  const FACTNUM n = Prefs_FindFactLabel(file, code, nullptr, 0);
  if (n != 0xFFFF) {
    // While LDS formats are on, an existing fact label is left as it is, and the call ends without
    // trying the slots.
    if (!lds) FactLabel_SetText(file, n, text);
    return;
  }
  const int slot = Prefs_LabelSlotOfFact(code);
  if (slot < 0) return;
  const std::string builtin = Prefs_NameForm(code, kNameFormNormal);
  const std::string lds_wording = Prefs_NameForm(code, kNameFormLds);
  const std::uint32_t at = LabelAt(kPrefKindLabel, slot);
  // When the LDS wording differs from the normal one, the text is stored even if it equals the
  // built-in wording. Prefs_SetLabelText would free the slot in that case, and the next
  // Prefs_SetLdsFormats with a nonzero value would fill it with the LDS wording.
  if (lds && !lds_wording.empty() && !SameText(lds_wording.c_str(), builtin.c_str())) {
    StoreNarrow(file, at, text);
    return;
  }
  Prefs_SetLabelText(file, slot, kPrefKindLabel, builtin.c_str(), text);
}

// ---- Reference numbers.

char* Prefs_GetRefNumAffix(FamilyFile* file, int n, char* buffer, std::size_t size) {
  // A bad number or an empty slot returns without touching the buffer, so the caller has to give
  // it a value beforehand.
  if (n < 0 || n >= kPrefAffixSlots || SlotChain(file, AffixAt(n)) == 0) return buffer;
  CopyBounded(buffer, size, ReadAffix(file, n).c_str(), kPrefAffixChars);
  return buffer;
}

void Prefs_SetRefNumAffix(FamilyFile* file, int n, char* text) {
  if (n < 0 || n >= kPrefAffixSlots) return;
  // The trim works on the caller's own text, which is why the parameter is not const; it comes
  // before the length so that a text of blanks counts as empty and frees the chain.
  if (text != nullptr) String_Trim(text);
  std::uint32_t chain = SlotChain(file, AffixAt(n));
  const std::size_t length = text != nullptr ? std::min(std::strlen(text), kPrefAffixChars) : 0;
  if (length == 0) {
    if (chain != 0) Chain_Free(file, &chain);
  } else {
    unsigned char cells[2 * kPrefAffixChars] = {};
    // The cast to an unsigned byte prevents sign extension: the character 0xE9 becomes the cell
    // 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < length; ++i) Le_Put16(cells, 2 * i, std::uint8_t(text[i]));
    const std::uint32_t bytes = std::uint32_t(2 * length);
    Chain_Write(file, &chain, cells, 0, bytes, bytes, kPrefsChainCode, 0);
  }
  Prefs_Put32(file, AffixAt(n), chain);
}

char* RefNum_FormatInd(FamilyFile* file, const char16_t* stored, std::uint32_t record, char* buffer,
                       std::size_t size) {
  // Affix slots 0 and 1 are the prefix and suffix for individuals; slots 2 and 3 serve marriages
  // in the same way.
  return FormatRefNum(file, stored, record, buffer, size, kPrefWordBIndRefAuto, kPrefWordBIndPrefix,
                      kPrefWordBIndSuffix, 0, 1);
}

char* RefNum_FormatMrg(FamilyFile* file, const char16_t* stored, std::uint32_t record, char* buffer,
                       std::size_t size) {
  return FormatRefNum(file, stored, record, buffer, size, kPrefWordBMrgRefAuto, kPrefWordBMrgPrefix,
                      kPrefWordBMrgSuffix, 2, 3);
}

// ---- Program-wide preferences.

int Prefs_GetFactsPageSort() { return Ini_GetInt(Label(kLabelPreferences), kKeyFactsPageSort, 0); }
void Prefs_SetFactsPageSort(int value) {
  Ini_PutInt(Label(kLabelPreferences), kKeyFactsPageSort, value != 0 ? 1 : 0);
}
int Prefs_GetClickToFamilyPage() {
  // The key has the opposite sense to this function: a stored 0 or a missing key gives 1. The
  // setter inverts the value in the same way.
  return Ini_GetInt(Label(kLabelPreferences), kKeyFactsCard, 0) == 0 ? 1 : 0;
}
void Prefs_SetClickToFamilyPage(int value) {
  Ini_PutInt(Label(kLabelPreferences), kKeyFactsCard, value != 0 ? 0 : 1);
}

// ---- Copying into another file.

void Prefs_CopyToFile(FamilyFile* source, FamilyFile* target, int /*flag*/) {
  const StoreModuleHooks& hooks = Store_Hooks();
  // This must run before the memcpy, since anything the hook writes to either record later would
  // be missed or overwritten.
  if (hooks.FastField_SaveLists) {
    hooks.FastField_SaveLists(source);
    hooks.FastField_SaveLists(target);
  }
  unsigned char* to = Record(target);
  // Copies every scalar at once, but also chain numbers and record numbers that mean something
  // only in the source. Each of those is replaced below, and a new chain field in the record needs
  // its own step here.
  std::memcpy(to, Record(source), kPrefsSize);
  Le_Put32(to, kPrefFastFillLists, 0);
  auto copy_chain = [&](std::uint32_t at) {
    // Writes straight into the record, without Prefs_Put32; the one Prefs_MarkChanged near the end
    // covers all these changes.
    Le_Put32(to, at, Chain_Copy(source, Prefs_Get32(source, at), target, 0));
  };
  for (int n = 0; n < kPrefLabelSlots; ++n) copy_chain(LabelAt(kPrefKindLabel, n));
  for (int n = 0; n < kPrefSalutationSlots; ++n) copy_chain(LabelAt(kPrefKindSalutation, n));
  // The current individual is translated to its number in the target through the map cache, so the
  // mapping must be filled before this call. The marriage is not translated but looked up anew in
  // the target, and is 0 when the individual is 0.
  const std::uint32_t individual = MapCache_Get(Prefs_Get32(source, kPrefCurrentInd));
  Le_Put32(to, kPrefCurrentInd, individual);
  Le_Put32(to, kPrefCurrentMrg, individual != 0 ? Ind_GetPreferredMarriage(target, individual) : 0);
  for (int n = 0; n < kPrefAffixSlots; ++n) copy_chain(AffixAt(n));
  Prefs_MarkChanged(target);
  if (hooks.FastField_LoadLists) {
    hooks.FastField_LoadLists(target);
    hooks.FastField_LoadLists(source);
  }
  if (Data_Hooks().FastField_CopyLists) Data_Hooks().FastField_CopyLists(source, target);
}

// ---- Chains of the record.

bool Prefs_ChainIsSound(FamilyFile* file, std::uint32_t chain, std::uint16_t fc,
                        std::uint32_t* blocks) {
  *blocks = 0;
  // Chain 0 is an empty slot and counts as sound with 0 blocks. On any failure the block count
  // also stays 0, so only the result tells the two apart.
  if (chain == 0) return true;
  const std::uint32_t count = Block_GetCount(file);
  std::uint32_t length = 0;
  std::uint32_t walked = 0;
  for (std::uint32_t n = chain; n != 0; ++walked) {
    // A walk longer than any chain can be has met a cycle.
    if (walked > kMaxChainBlocks || n >= count || Block_IsFree(file, n)) return false;
    const unsigned char* block = Block_Get(file, n, 0);
    // An fc of 0 accepts blocks of any type; otherwise its low byte must match in each block of
    // the chain.
    if (fc != 0 && block[kBlockType] != std::uint8_t(fc)) return false;
    if (walked == 0) {
      // Only the first block carries the length of the whole chain. A later block with a nonzero
      // length is rejected, as it looks like the head of another chain.
      length = Le_Get32(block, kChainLength);
      if (length > kMaxChainLength) return false;
    } else if (Le_Get32(block, kChainLength) != 0) {
      return false;
    }
    n = Le_Get32(block, kChainNext);
  }
  // The number of blocks walked must be just what the length calls for, so a chain cut short or
  // with extra blocks fails. A chain of length 0 still owns its first block, hence the minimum of
  // 1.
  if (walked != std::max<std::uint32_t>(Chain_BlocksFor(length), 1)) return false;
  *blocks = walked;
  return true;
}
