// The preferences record: the 178 bytes of settings that belong to a family file rather than to
// the program or to a view. It is the start of the 512-byte UIInfoPerm block of GENERAL.DB
// (kGdPrefs); the store reads it with the file and writes it back at commit, so every accessor
// here works on the in-memory copy and a change is committed, undone and redone with the file.
// Texts that do not fit live in chains of field code kPrefsChainCode (owner 0) whose first
// blocks the record holds.
//
// Layout (kPref* offsets, little-endian):
//   offset  width  field                                                     new file
//        0  21x 4  label chains, slots 0-20: 8-bit texts with their NUL,     0
//                  at most 50 bytes
//       84      2  LDS formats flag                                          0
//       86      2  double-dating cut-off year                                1752
//       88      4  locale id names are sorted in                             current locale
//       92      2  date format word as stored (bits 8-10 replaced on read)   long-date picture
//       94      2  measurement system: 0 metric, 1 English                   [intl] iMeasure
//       96      4  individual the Family Page opens on, 0 none               0
//      100      4  marriage the Family Page opens on                         0
//      104      4  collation version, most significant half                  collation
//      108      4  collation version, least significant half                 collation
//      112      1  flag byte A (kPrefA*)                                     0x0F
//      113      1  flag byte B: bit 0 Index of Individuals descending        0
//      114      2  zero, cleared at every open                               0
//      116      2  last genealogy report format, 41-43 (derived at open)     41
//      118      2  stored report format code, 32-34                          32
//      120      2  view number of the frame's command 205                    6
//      122      2  view number of the frame's command 208                    9
//      124      2  age below which individuals show as children              13
//      126   6x 4  salutation chains, slots 0-5: 8-bit texts (empty: string  0
//                  71 + n)
//      150      2  picture compression level                                 2
//      152      2  Photo CD import resolution index                          2
//      154      2  flag word A (kPrefWordA*)                                 0xFFFF
//      156      2  flag word B (kPrefWordB*)                                 0x0337
//      158      4  run-time only: the fast-fill lists (meaningless on disk)  0
//      162   4x 4  reference-number affix chains: 0 individual prefix, 1     0
//                  individual suffix, 2 marriage prefix, 3 marriage suffix;
//                  16-bit texts without a terminator, at most 4 characters
// Bytes 178-511 of UIInfoPerm are zero.
//
// Getters that accept a null file answer the built-in default; flag getters answer -1 for a set
// bit and 0 for a clear one (0 without a file), and flag setters store bit 0 of their argument.
// Everything read from a chain is bounded to its field (labels 50 bytes with the NUL, affixes 4
// characters) whatever length the chain claims; a damaged chain raises 523.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/records/fact_map.h"
#include "app/records/field_codes.h"

struct FamilyFile;

constexpr std::uint32_t kPrefsSize = 178;
constexpr std::uint32_t kUIInfoPermSize = 512;
constexpr std::uint16_t kPrefsChainCode = 16;

constexpr std::uint32_t kPrefLabelChains = 0;
constexpr std::uint32_t kPrefLdsFormats = 84;
constexpr std::uint32_t kPrefDoubleDateYear = 86;
constexpr std::uint32_t kPrefSortLocale = 88;
constexpr std::uint32_t kPrefDateFormat = 92;
constexpr std::uint32_t kPrefMeasure = 94;
constexpr std::uint32_t kPrefCurrentInd = 96;
constexpr std::uint32_t kPrefCurrentMrg = 100;
constexpr std::uint32_t kPrefCollationHigh = 104;
constexpr std::uint32_t kPrefCollationLow = 108;
constexpr std::uint32_t kPrefFlagsA = 112;
constexpr std::uint32_t kPrefFlagsB = 113;
constexpr std::uint32_t kPrefSpare114 = 114;
constexpr std::uint32_t kPrefSpare115 = 115;
constexpr std::uint32_t kPrefGenRptFormat = 116;
constexpr std::uint32_t kPrefRptFormatCode = 118;
constexpr std::uint32_t kPrefWord120 = 120;
constexpr std::uint32_t kPrefWord122 = 122;
constexpr std::uint32_t kPrefChildAge = 124;
constexpr std::uint32_t kPrefSalutations = 126;
constexpr std::uint32_t kPrefPictureCompression = 150;
constexpr std::uint32_t kPrefPhotoCdResolution = 152;
constexpr std::uint32_t kPrefFlagWordA = 154;
constexpr std::uint32_t kPrefFlagWordB = 156;
constexpr std::uint32_t kPrefFastFillLists = 158;
constexpr std::uint32_t kPrefAffixChains = 162;

// Flag byte A.
constexpr std::uint8_t kPrefANewFile = 0x01;
constexpr std::uint8_t kPrefAPass1Done = 0x02;
constexpr std::uint8_t kPrefAPass2Done = 0x04;
constexpr std::uint8_t kPrefALocaleSort = 0x08;
constexpr std::uint8_t kPrefAMarriedNames = 0x10;
constexpr std::uint8_t kPrefAAkaAdditional = 0x20;
constexpr std::uint8_t kPrefAAkaAfterMiddle = 0x40;
constexpr std::uint8_t kPrefABirthOrder = 0x80;
// Flag byte B.
constexpr std::uint8_t kPrefBDescending = 0x01;
// Flag word A: the fast-fill switches; the other bits have no reader and are set in new files.
constexpr std::uint16_t kPrefWordAAddress = 0x0001;
constexpr std::uint16_t kPrefWordACauseOfDeath = 0x0004;
constexpr std::uint16_t kPrefWordAIndFacts = 0x0008;
constexpr std::uint16_t kPrefWordAMrgFacts = 0x0020;
// Flag word B.
constexpr std::uint16_t kPrefWordBCategory = 0x0001;
constexpr std::uint16_t kPrefWordBSources = 0x0002;
constexpr std::uint16_t kPrefWordBNames = 0x0004;
constexpr std::uint16_t kPrefWordBSoundexCd = 0x0008;
constexpr std::uint16_t kPrefWordBCheckNames = 0x0010;
constexpr std::uint16_t kPrefWordBCheckDates = 0x0020;
constexpr std::uint16_t kPrefWordBIndRefAuto = 0x0040;
constexpr std::uint16_t kPrefWordBMrgRefAuto = 0x0080;
constexpr std::uint16_t kPrefWordBFindNames = 0x0100;
constexpr std::uint16_t kPrefWordBFindDates = 0x0200;
constexpr std::uint16_t kPrefWordBIndPrefix = 0x0400;
constexpr std::uint16_t kPrefWordBMrgPrefix = 0x0800;
constexpr std::uint16_t kPrefWordBIndSuffix = 0x1000;
constexpr std::uint16_t kPrefWordBMrgSuffix = 0x2000;
constexpr std::uint16_t kPrefWordBPrivatized = 0x4000;
constexpr std::uint16_t kPrefWordBSpare = 0x8000;

constexpr std::uint16_t kPrefNewWordA = 0xFFFF;
constexpr std::uint16_t kPrefNewWordB = 0x0337;

constexpr int kPrefLabelSlots = 21;
constexpr int kPrefSalutationSlots = 6;
constexpr int kPrefAffixSlots = 4;
// A label or salutation holds at most this many bytes with its NUL; an affix this many
// characters.
constexpr std::size_t kPrefLabelBytes = 50;
constexpr std::size_t kPrefAffixChars = 4;
// Kinds of text slot (Prefs_LabelChainSlot).
constexpr int kPrefKindLabel = 1;
constexpr int kPrefKindSalutation = 2;
// The outside strings of the salutation defaults: kStringSalutation + n.
constexpr unsigned kStringSalutation = 71;

// The fast-fill lists are copied with the record through Data_Hooks().FastField_CopyLists
// (app/records/data_hooks.h).

// Start-up: gives the store what it asks of the preferences.
void Prefs_InitModule();

// ---- Scalars.

std::uint32_t Prefs_GetMeasureSystemRaw(FamilyFile* file);
std::uint16_t Prefs_GetMeasureSystem(FamilyFile* file);
void Prefs_SetMeasureSystem(FamilyFile* file, std::uint16_t value);
// Without a file the user's [intl] iMeasure (1 when it cannot be read).
std::uint16_t Prefs_GetMeasureDefault(FamilyFile* file);
// 1 for a word of 0, 0 for 1, otherwise the word itself.
std::uint16_t Prefs_IsMetric(FamilyFile* file);
std::uint16_t Prefs_GetLdsFormats(FamilyFile* file);
// Stores the flag; when it is not 0 each empty label slot 14-17 takes the LDS wording of its
// field code, when there is one.
void Prefs_SetLdsFormats(FamilyFile* file, std::uint16_t value);
std::uint16_t Prefs_GetDoubleDateYear(FamilyFile* file);  // 1752 without a file
void Prefs_SetDoubleDateYear(FamilyFile* file, std::uint16_t year);
std::uint16_t Prefs_GetWord120(FamilyFile* file);  // 6 without a file
void Prefs_SetWord120(FamilyFile* file, std::uint16_t value);
std::uint16_t Prefs_GetWord122(FamilyFile* file);  // 9 without a file
void Prefs_SetWord122(FamilyFile* file, std::uint16_t value);
// 42 or 43 as stored; anything else reads 41.
std::uint16_t Prefs_GetGenRptFormat(FamilyFile* file);
void Prefs_SetGenRptFormat(FamilyFile* file, std::uint16_t value);
std::uint16_t Prefs_GetChildAgeLimit(FamilyFile* file);  // 13 without a file
void Prefs_SetChildAgeLimit(FamilyFile* file, std::uint16_t value);
std::uint16_t Prefs_GetPictureCompression(FamilyFile* file);  // 2 without a file
void Prefs_SetPictureCompression(FamilyFile* file, std::uint16_t value);
std::uint16_t Prefs_GetPhotoCdResolution(FamilyFile* file);  // 2 without a file
void Prefs_SetPhotoCdResolution(FamilyFile* file, std::uint16_t value);
// The individual the Family Page opens on. When none is chosen and the name index is not
// empty, the first individual in name order becomes the choice (stored) and is answered.
std::uint32_t Prefs_GetCurrentInd(FamilyFile* file);
void Prefs_SetCurrentInd(FamilyFile* file, std::uint32_t individual);
std::uint32_t Prefs_GetCurrentMrg(FamilyFile* file);
void Prefs_SetCurrentMrg(FamilyFile* file, std::uint32_t marriage);

// ---- Flags (-1 set, 0 clear; the getters marked "needs a file" require one).

int Prefs_GetSoundexCdSearch(FamilyFile* file);
void Prefs_SetSoundexCdSearch(FamilyFile* file, int value);
int Prefs_GetCheckNameErrors(FamilyFile* file);
void Prefs_SetCheckNameErrors(FamilyFile* file, int value);
int Prefs_GetCheckUnlikelyDates(FamilyFile* file);
void Prefs_SetCheckUnlikelyDates(FamilyFile* file, int value);
int Prefs_GetFastfieldNames(FamilyFile* file);
void Prefs_SetFastfieldNames(FamilyFile* file, int value);
int Prefs_GetFastfieldIndFacts(FamilyFile* file);
void Prefs_SetFastfieldIndFacts(FamilyFile* file, int value);
int Prefs_GetFastfieldMrgFacts(FamilyFile* file);
void Prefs_SetFastfieldMrgFacts(FamilyFile* file, int value);
int Prefs_GetFastfieldSources(FamilyFile* file);
void Prefs_SetFastfieldSources(FamilyFile* file, int value);
int Prefs_GetFastfieldCauseOfDeath(FamilyFile* file);
void Prefs_SetFastfieldCauseOfDeath(FamilyFile* file, int value);
int Prefs_GetFastfieldCategory(FamilyFile* file);
void Prefs_SetFastfieldCategory(FamilyFile* file, int value);
int Prefs_GetFastfieldAddress(FamilyFile* file);
void Prefs_SetFastfieldAddress(FamilyFile* file, int value);
int Prefs_GetFindErrorOption1(FamilyFile* file);
void Prefs_SetFindErrorOption1(FamilyFile* file, int value);
int Prefs_GetFindErrorOption2(FamilyFile* file);
void Prefs_SetFindErrorOption2(FamilyFile* file, int value);
// The privatized-copy state.
int Prefs_GetFlag4000(FamilyFile* file);
void Prefs_SetFlag4000(FamilyFile* file, int value);
int Prefs_GetIndRefNumAuto(FamilyFile* file);  // needs a file
void Prefs_SetIndRefNumAuto(FamilyFile* file, int value);
int Prefs_GetMrgRefNumAuto(FamilyFile* file);  // needs a file
void Prefs_SetMrgRefNumAuto(FamilyFile* file, int value);
int Prefs_GetIndRefNumPrefix(FamilyFile* file);  // needs a file
void Prefs_SetIndRefNumPrefix(FamilyFile* file, int value);
int Prefs_GetMrgRefNumPrefix(FamilyFile* file);  // needs a file
void Prefs_SetMrgRefNumPrefix(FamilyFile* file, int value);
int Prefs_GetIndRefNumSuffix(FamilyFile* file);  // needs a file
void Prefs_SetIndRefNumSuffix(FamilyFile* file, int value);
int Prefs_GetMrgRefNumSuffix(FamilyFile* file);  // needs a file
void Prefs_SetMrgRefNumSuffix(FamilyFile* file, int value);

// ---- Index of Individuals options.

constexpr std::uint16_t kIndexOptionsTag = 0x4F49;
constexpr std::int32_t kIndexSortByName = 1;
constexpr std::int32_t kIndexSortByBirth = 8;
struct IndexOptions {
  std::uint16_t tag = kIndexOptionsTag;
  std::int32_t sort_key = kIndexSortByName;
  std::int32_t ascending = 1;
  std::int32_t use_aka = 0;
  std::int32_t aka_additional = 0;
  std::int32_t aka_after_middle = 1;
  std::int32_t married_names = 0;
};
void Prefs_GetIndexOptions(FamilyFile* file, IndexOptions* options);
void Prefs_SetIndexOptions(FamilyFile* file, const IndexOptions& options);

// ---- Labels and salutations.

// The field code whose wording label slot n holds (0 for no slot).
FIELDCODE Prefs_LabelSlotOfIndex(int n);
// The slot that holds a code's displayed name: 20 for IND_LINE_0 and IND_LINE_1, 14-19 for
// MRG_HUSBAND, MRG_WIFE, GLB_MARRIAGE, GLB_MARRIED, GLB_ABOUT, GLB_ABT; -1 for any other code.
int Prefs_LabelSlotOfFact(FIELDCODE code);
// The four stored bytes of slot n's chain handle (read and write them with platform/le_bytes.h);
// null for another kind or a slot out of range.
unsigned char* Prefs_LabelChainSlot(FamilyFile* file, int kind, int n);
// Stores text (cut to 49 characters) in slot n, or frees the slot when the text equals builtin
// in the program's collation.
void Prefs_SetLabelText(FamilyFile* file, int n, int kind, const char* builtin, const char* text);
// Copies the slot's text (cut to the buffer and to 49 characters) and answers 1; 0 when empty.
int Prefs_GetLabelText(FamilyFile* file, int n, int kind, char* buffer, std::size_t size);
// The stored salutation n, else outside string 71 + n; answers the buffer.
char* Prefs_GetSalutation(FamilyFile* file, int n, char* buffer, std::size_t size);
// The user's wording for a built-in fact name.
void Prefs_SetFactLabel(FamilyFile* file, FIELDCODE code, const char* text);
// The fact that renames code and has a label (copied, at most 49 characters), else 0xFFFF.
FACTNUM Prefs_FindFactLabel(FamilyFile* file, FIELDCODE code, char* buffer, std::size_t size);

// ---- Reference numbers.

// Affix n as 8-bit text (at most 4 characters and the buffer); the buffer is left as it was when
// the slot is empty. Answers the buffer.
char* Prefs_GetRefNumAffix(FamilyFile* file, int n, char* buffer, std::size_t size);
// Trims blanks at both ends of text (in place) and stores at most 4 characters; an empty text
// frees the slot.
void Prefs_SetRefNumAffix(FamilyFile* file, int n, char* text);
// The reference number as shown: the stored one (16-bit, may be null) when not empty; else, with
// automatic numbers on, the record number with the prefix or suffix its switches ask for.
char* RefNum_FormatInd(FamilyFile* file, const char16_t* stored, std::uint32_t record, char* buffer,
                       std::size_t size);
char* RefNum_FormatMrg(FamilyFile* file, const char16_t* stored, std::uint32_t record, char* buffer,
                       std::size_t size);

// ---- Program-wide preferences ([Preferences] of GVX.INI).

int Prefs_GetFactsPageSort();
void Prefs_SetFactsPageSort(int value);
// True when a click opens the Family Page rather than the individual facts card.
int Prefs_GetClickToFamilyPage();
void Prefs_SetClickToFamilyPage(int value);

// ---- Copying into another file.

// Copies the record with its label, salutation and affix chains from source into target, with
// the opening individual mapped through the copy's individual map and its preferred marriage
// in the target.
void Prefs_CopyToFile(FamilyFile* source, FamilyFile* target, int flag);

// ---- Chains of the record (for the upgrade and the check).

// Whether the chain's blocks can be walked as a chain of type fc: each link names a block in
// use of that type, the first holds a length that the blocks cover exactly. *blocks receives
// their number (0 for chain 0, which is sound).
bool Prefs_ChainIsSound(FamilyFile* file, std::uint32_t chain, std::uint16_t fc,
                        std::uint32_t* blocks);
