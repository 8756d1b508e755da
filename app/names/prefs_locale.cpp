/*
 * Turns the user's Windows settings, the program's INI options and the ICU collation version into
 * the locale-dependent part of a file's preferences record. A new file's record is zeroed and
 * filled from those settings, passing through the same upgrade routine that an older record meets
 * at open. That routine compares the stored collation version and locale with the present ones,
 * stores the present ones, and answers whether the name indexes need rebuilding. Switching locale
 * sorting by hand rebuilds them directly. The date qualifier style and ICU's version are cached
 * for the process, so neither depends on which file is open.
 */
#include "app/names/prefs_locale.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/prefs_internal.h"
#include "app/records/name_index.h"
#include "app/store/chain.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "platform/win/ini_file.h"
#include "platform/win/nls.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOptions = 401;  // the INI section "Options"
// Union of the three style bits below (0x100, 0x200 and 0x400); reading a date word clears all of
// them before the program's own are put in.
constexpr std::uint32_t kQualifierBits = 0x700;
constexpr std::uint32_t kQualifierAbbreviated = 0x100;
constexpr std::uint32_t kQualifierUpper = 0x200;
constexpr std::uint32_t kQualifierLower = 0x400;
// The long-date picture is read into a buffer of this many characters with the NUL.
constexpr unsigned kPictureBuffer = 27;
constexpr std::uint8_t kNewFileFlagsA =
    kPrefANewFile | kPrefAPass1Done | kPrefAPass2Done | kPrefALocaleSort;

CollationVersionFn g_collation_source = nullptr;

// bits means something only once read is true; resetting the struct makes the next date format
// request go back to the INI file.
struct QualifierStyle {
  bool read = false;
  std::uint32_t bits = 0;
};
QualifierStyle g_qualifier;

std::uint32_t QualifierBits() {
  if (!g_qualifier.read) {
    const char* section = Label(kLabelOptions);
    // The three switches are independent and may combine: with DateQAbbrev and DateQUpper both
    // true the result is 0x300.
    g_qualifier.bits = (Ini_GetBool(section, "DateQAbbrev", 1) ? kQualifierAbbreviated : 0) |
                       (Ini_GetBool(section, "DateQUpper", 0) ? kQualifierUpper : 0) |
                       (Ini_GetBool(section, "DateQLower", 0) ? kQualifierLower : 0);
    g_qualifier.read = true;
  }
  return g_qualifier.bits;
}

std::uint32_t CurrentLocale() {
  const LCID locale = Locale_Id();
  // A program locale of 0 counts as none chosen, and the Windows user default stands in, so that
  // index comparisons have a real locale id to work with.
  return locale != 0 ? locale : GetUserDefaultLCID();
}

bool IcuCollationVersion(std::uint32_t* high, std::uint32_t* low) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);
  // ICU's warning codes are not failures, so a collator opened by fallback still counts. On
  // failure the outputs stay untouched; the caller has already zeroed them.
  if (U_FAILURE(status) || collator == nullptr) return false;
  // Version bytes 1, 2, 3, 4 would become high 0x00010002 and low 0x00030004.
  UVersionInfo version = {};
  ucol_getVersion(collator, version);
  ucol_close(collator);
  *high = std::uint32_t(version[0]) << 16 | version[1];
  *low = std::uint32_t(version[2]) << 16 | version[3];
  return true;
}

// Reads the byte back before writing, because the other bits hold unrelated options that must
// survive.
void SetFlagA(FamilyFile* file, std::uint8_t bit, bool on) {
  const std::uint8_t was = Prefs_Get8(file, kPrefFlagsA);
  Prefs_Put8(file, kPrefFlagsA, on ? std::uint8_t(was | bit) : std::uint8_t(was & ~bit));
}

void SetLocaleSort(FamilyFile* file, bool on) {
  Undo_Begin(file, 0);
  // Flag and locale are stored before the rebuild, so the indexes are built with the new settings
  // in place. Switching off leaves the saved locale as it was.
  SetFlagA(file, kPrefALocaleSort, on);
  if (on) Prefs_Put32(file, kPrefSortLocale, CurrentLocale());
  Index_RebuildAll(file);
  // Starts a fresh undo step, so that later edits do not join this one.
  Undo_Begin(file, 0);
}

// Older files kept the affixes as 8-bit text: a chain with no 0 byte in it is one, and becomes
// 16-bit cells (at most the four characters an affix holds).
void WidenAffix(FamilyFile* file, std::uint32_t at) {
  std::uint32_t chain = Prefs_Get32(file, at);
  std::uint32_t blocks = 0;
  // A damaged chain is left for the file check to report; reading it would fail the open.
  if (chain == 0 || !Prefs_ChainIsSound(file, chain, 0, &blocks)) return;
  std::vector<unsigned char> bytes(Chain_GetLength(file, chain));
  if (bytes.empty()) return;
  Chain_Read(file, chain, bytes.data(), 0, std::uint32_t(bytes.size()));
  // Latin text in 16-bit cells has a 0 in each high byte, so an affix already widened stops here
  // and repeated runs leave it alone. The 8-bit text "A1" (41 31) goes on and becomes 41 00 31 00.
  if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) return;
  const std::size_t length = std::min(bytes.size(), kPrefAffixChars);
  unsigned char cells[2 * kPrefAffixChars] = {};
  for (std::size_t i = 0; i < length; ++i) Le_Put16(cells, 2 * i, bytes[i]);
  const std::uint32_t size = std::uint32_t(2 * length);
  Chain_Write(file, &chain, cells, 0, size, size, kPrefsChainCode, 0);
  // The write takes the handle by address, so the slot is stored again from the variable
  // afterwards.
  Prefs_Put32(file, at, chain);
}

}  // namespace

void prefs_set_collation_source(CollationVersionFn source) { g_collation_source = source; }
void prefs_locale_reset() { g_qualifier = QualifierStyle{}; }

bool Prefs_CollationVersion(std::uint32_t* high, std::uint32_t* low) {
  *high = *low = 0;
  // A substituted source bypasses the cache, so switching sources takes effect at once.
  if (g_collation_source != nullptr) return g_collation_source(high, low);
  // The rules do not change while the program runs.
  static std::uint32_t cached_high = 0, cached_low = 0;
  // The initializer runs once and fills the two values declared above it, so they must stay first.
  // A failed read is remembered as well and keeps answering false with zeros.
  static const bool cached_ok = IcuCollationVersion(&cached_high, &cached_low);
  *high = cached_high;
  *low = cached_low;
  return cached_ok;
}

std::uint32_t Prefs_GetDateFormat(FamilyFile* file) {
  const std::uint32_t word =
      file != nullptr ? Prefs_Get16(file, kPrefDateFormat) : Prefs_DefaultDateOrder();
  // A stored 0x0180 with only DateQUpper on reads as 0x0280: the layout bits come from the file,
  // the style from the program.
  return (word & ~kQualifierBits) | QualifierBits();
}

void Prefs_SetDateFormat(FamilyFile* file, std::uint32_t word) {
  Prefs_Put16(file, kPrefDateFormat, std::uint16_t(word));
}

std::uint32_t Prefs_DefaultDateOrder() {
  char order[8] = {};
  // LOCALE_IDATE is "0" for month first, "1" for day first and "2" for year first; a failed call
  // counts as month first.
  if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, sizeof order) <= 0) return 0;
  return std::atoi(order) != 0 ? 1 : 0;
}

std::uint32_t Prefs_GetSortLocale(FamilyFile* file) {
  return file != nullptr ? Prefs_Get32(file, kPrefSortLocale) : CurrentLocale();
}
void Prefs_SetSortLocale(FamilyFile* file, std::uint32_t locale) {
  Prefs_Put32(file, kPrefSortLocale, locale);
}

int Prefs_GetLocaleSort(FamilyFile* file) {
  return file != nullptr && (Prefs_Get8(file, kPrefFlagsA) & kPrefALocaleSort) != 0 ? 1 : 0;
}
void Prefs_EnableLocaleSort(FamilyFile* file) { SetLocaleSort(file, true); }
void Prefs_DisableLocaleSort(FamilyFile* file) { SetLocaleSort(file, false); }

bool Prefs_DateWordFromPicture(const char* picture, std::uint32_t* word) {
  *word = 0;
  if (picture == nullptr || picture[0] != 'd') return false;
  const char* p = picture;
  while (*p == 'd') ++p;  // the day of the week
  while (*p != '\0' && *p != 'M' && *p != 'd' && *p != 'y') ++p;
  // The first letter after the weekday decides the order: "dddd, d MMM yyyy" stops at d and sets
  // bit 0, and with three M's (0x40) the word is 0x41.
  if (*p != 'M') *word |= 0x01;
  unsigned months = 0, days = 0;
  char separator = ' ';
  for (; *p != '\0'; ++p) {
    if (*p == 'M') {
      ++months;
    } else if (*p == 'd') {
      ++days;
    } else {
      separator = *p;
    }
  }
  // Counts outside the table's range fall back to the one-letter form, which also keeps the index
  // into kMonthForm valid.
  if (months == 0 || months > 4) months = 1;
  if (days == 0 || days > 2) days = 1;
  static constexpr std::uint32_t kMonthForm[] = {0, 0x08, 0x48, 0x40, 0x00};
  *word |= kMonthForm[months];
  if (days == 2) *word |= 0x80;
  switch (separator) {
    case '/':
      *word |= 1u << 4;
      break;
    case '-':
      *word |= 2u << 4;
      break;
    case '.':
      *word |= 3u << 4;
      break;
    default:
      break;
  }
  return true;
}

void Prefs_InitFromIntl(FamilyFile* file) {
  for (std::uint32_t at = 0; at < kPrefsSize; ++at) Prefs_Put8(file, at, 0);
  char picture[kPictureBuffer] = {};
  GetProfileString("intl", "sLongDate", "", picture, sizeof picture);
  std::uint32_t word = 0;
  if (!Prefs_DateWordFromPicture(picture, &word)) word = Prefs_DefaultDateOrder();
  Prefs_Put8(file, kPrefFlagsA, kNewFileFlagsA);
  Prefs_SetDateFormat(file, word | kQualifierAbbreviated);
  Prefs_Put16(file, kPrefDoubleDateYear, 1752);
  Prefs_Put32(file, kPrefSortLocale, CurrentLocale());
  // At the current version the version-bound steps are skipped, but the zeroed words still receive
  // 6, 9 and 32, and the collation version is recorded. The values those skipped steps would
  // supply are therefore written below.
  Prefs_Upgrade(file, kPrefsCurrentVersion);
  Prefs_Put16(file, kPrefChildAge, 13);
  Prefs_Put16(file, kPrefPictureCompression, 2);
  Prefs_Put16(file, kPrefPhotoCdResolution, 2);
  Prefs_Put16(file, kPrefFlagWordA, kPrefNewWordA);
  Prefs_Put16(file, kPrefFlagWordB, kPrefNewWordB);
  Prefs_Put16(file, kPrefMeasure, std::uint16_t(GetProfileInt("intl", "iMeasure", 1)));
}

int Prefs_Upgrade(FamilyFile* file, int version) {
  Prefs_Put8(file, kPrefFlagsB, Prefs_Get8(file, kPrefFlagsB) & kPrefBDescending);
  Prefs_Put8(file, kPrefSpare114, 0);
  Prefs_Put8(file, kPrefSpare115, 0);

  std::uint32_t high = 0, low = 0;
  const bool known = Prefs_CollationVersion(&high, &low);
  if (!known) {
    MsgBox_Warning(nullptr, kMsgCollationUnknown);
    high = low = 0;
  }
  // Must be worked out before the puts below overwrite the stored values. An unreadable version
  // forces a rebuild and is stored as zeros.
  int rebuild = !known || Prefs_Get32(file, kPrefCollationHigh) != high ||
                Prefs_Get32(file, kPrefCollationLow) != low ||
                Prefs_Get32(file, kPrefSortLocale) != CurrentLocale();
  Prefs_Put32(file, kPrefCollationHigh, high);
  Prefs_Put32(file, kPrefCollationLow, low);
  Prefs_Put32(file, kPrefSortLocale, CurrentLocale());

  if (version <= 27) {
    SetFlagA(file, kPrefALocaleSort, true);
    rebuild = 1;
  } else if (Prefs_GetLocaleSort(file) == 0) {
    // With locale sorting off, a changed collation or locale does not call for a rebuild, so the
    // comparison's result is discarded.
    rebuild = 0;
  }
  if (version <= 22) {
    Prefs_Put16(file, kPrefChildAge, 13);
    Prefs_Put16(file, kPrefPictureCompression, 2);
    Prefs_Put16(file, kPrefPhotoCdResolution, 2);
    Prefs_Put16(file, kPrefFlagWordA, kPrefNewWordA);
    Prefs_Put16(file, kPrefFlagWordB,
                Prefs_Get16(file, kPrefFlagWordB) | kPrefWordBCategory | kPrefWordBSources);
  }
  if (version <= 25) {
    constexpr std::uint16_t kOn = kPrefWordBNames | kPrefWordBCheckNames | kPrefWordBCheckDates |
                                  kPrefWordBFindNames | kPrefWordBFindDates;
    // A version 20 file whose word was 0 has 0x0003 from the step above; adding 0x0334 here gives
    // 0x0337, the same as a new file.
    Prefs_Put16(file, kPrefFlagWordB,
                std::uint16_t((Prefs_Get16(file, kPrefFlagWordB) | kOn) & ~kPrefWordBSoundexCd));
    Prefs_Put16(file, kPrefMeasure, std::uint16_t(GetProfileInt("intl", "iMeasure", 1)));
  }
  // The two view numbers are reset as a pair: a zero in either one replaces both.
  if (version < 28 || Prefs_Get16(file, kPrefWord120) == 0 ||
      Prefs_Get16(file, kPrefWord122) == 0) {
    Prefs_Put16(file, kPrefWord120, 6);
    Prefs_Put16(file, kPrefWord122, 9);
  }
  if (version < 28 || Prefs_Get16(file, kPrefRptFormatCode) == 0) {
    Prefs_Put16(file, kPrefRptFormatCode, 32);
  }
  // Before version 28 the slot of the first affix held something else: it is let go unread.
  if (version <= 27) Prefs_Put32(file, kPrefAffixChains, 0);
  if (version <= 30) {
    const std::uint32_t first = Prefs_Get32(file, kPrefAffixChains);
    std::uint32_t blocks = 0;
    // Matters for versions 28 to 30, as older files had the slot zeroed just above. A handle is
    // kept only if its chain is sound under the preferences' own type and spans one to four
    // blocks.
    if (first != 0 &&
        (!Prefs_ChainIsSound(file, first, kPrefsChainCode, &blocks) || blocks == 0 || blocks > 4)) {
      Prefs_Put32(file, kPrefAffixChains, 0);
    }
    for (int n = 0; n < kPrefAffixSlots; ++n) WidenAffix(file, kPrefAffixChains + 4u * n);
  }
  return rebuild;
}

FIELDCODE Prefs_LocaleFieldId() {
  // Text that is not a number converts to 0 and so selects the city-first field.
  return std::atoi(String_Load(kStringZipBeforeCity)) != 0 ? IND_ZIPCITY : IND_CITYSTZIP;
}
