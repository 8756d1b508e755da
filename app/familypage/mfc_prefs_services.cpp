// The preference requests of the dialog library, answered from the file's preferences record,
// the INI file and the program's help settings. The eight services reach them for every code
// they do not answer themselves.
#include "app/familypage/mfc_prefs_services.h"

#include <cstdio>
#include <cstring>

#include "app/familypage/mfc_services.h"
#include "app/names/prefs.h"
#include "app/names/prefs_locale.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/shell/bars/help_prefs.h"
#include "gvxmfc/gvxmfc.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

using namespace mfcreq;

namespace {

// The buffer is emptied before the file is looked at, so a caller with a usable buffer gets ended
// text even when no label is found. A label that does not fit is cut and reported: 12 characters
// into a buffer of 10 leave 9 and the final zero with kMfcCopyCut, while 9 characters fit and give
// kMfcCopyWhole.
MfcCopy copy_label(FamilyFile* f, std::int32_t slot, std::int32_t kind, char* buffer,
                   std::uint32_t size) {
  if (buffer == nullptr || size == 0) return kMfcCopyNone;
  buffer[0] = '\0';
  if (f == nullptr) return kMfcCopyNone;
  // The store keeps a label to 49 characters, so a buffer of 50 or more always holds it whole.
  char whole[64] = {};
  // The result decides here, not the length: an empty text that is reported as found counts as a
  // whole copy.
  if (::Prefs_GetLabelText(f, slot, kind, whole, sizeof whole) == 0) return kMfcCopyNone;
  const std::size_t length = std::strlen(whole);
  // size is at least 1 at this point, so size - 1 cannot wrap; the place held back is for the
  // final zero.
  const std::size_t kept = length < size ? length : size - 1;
  std::memcpy(buffer, whole, kept);
  buffer[kept] = '\0';
  return kept < length ? kMfcCopyCut : kMfcCopyWhole;
}

// The reference-number switches need a file: without one they read as off and are not stored.
auto needs_file(int (*get)(FamilyFile*)) {
  return [get](FamilyFile* f) { return f != nullptr ? get(f) : 0; };
}
// The counterpart of needs_file for setters. The function pointer is captured by value, so the
// lambda stays usable after this call returns.
auto set_with_file(void (*set)(FamilyFile*, int)) {
  return [set](FamilyFile* f, std::int32_t v) {
    if (f != nullptr) set(f, v);
  };
}

}  // namespace

// This function and the ones below take a request code and its packed arguments, find the request
// type with that code and let its Answer call the function given. A plain name before :: is the
// request type from mfcreq, while a leading :: picks the program's own function of the same name;
// without it the two can clash. A code that is not listed gives 0.
std::intptr_t MfcPrefs_Read(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case DateMonthString::code:
      return DateMonthString::Answer(
          a, [](std::int32_t month, std::int32_t full) { return ::DateMonthString(month, full); });
    case Label::code:
      return Label::Answer(a, [](std::uint32_t id) { return ::Label(static_cast<int>(id)); });
    case DateToStringFormat::code:
      // The 64-bit date is split into the two halves the formatter takes. The size is held to
      // 0xFFFF because it is passed in 16 bits: 65536 would otherwise arrive as 0. The result 1
      // means that the formatter was called, not that the text fitted.
      return DateToStringFormat::Answer(a, [](FamilyFile* f, std::uint64_t date, char* buffer,
                                              std::uint32_t size, std::uint32_t word) {
        if (buffer == nullptr || size == 0) return 0;
        ::DateToStringFormat(f, date_low(date), date_high(date), buffer,
                             static_cast<std::uint16_t>(size > 0xFFFF ? 0xFFFF : size), word);
        return 1;
      });
    case Fact_NameForm::code:
      // The file of the request is not used: the answer is asked for by field and form alone.
      return Fact_NameForm::Answer(a, [](FamilyFile*, std::int32_t field, std::int32_t form) {
        return ::Fact_NameForm(static_cast<unsigned>(field), form);
      });
    case Prefs_GetRefNumAffix::code:
      return Prefs_GetRefNumAffix::Answer(
          a, [](FamilyFile* f, std::int32_t n, char* buffer, std::uint32_t size) {
            if (buffer == nullptr || size == 0) return kMfcCopyNone;
            buffer[0] = '\0';
            if (f == nullptr) return kMfcCopyNone;
            // The store keeps an affix to 4 characters; read it whole, then copy what fits.
            char whole[16] = {};
            ::Prefs_GetRefNumAffix(f, n, whole, sizeof whole);
            const std::size_t length = std::strlen(whole);
            // No result of the getter is looked at, so an empty text stands for no affix;
            // copy_label goes by the getter's result instead.
            if (length == 0) return kMfcCopyNone;
            // A buffer of 4 takes 3 characters of a 4-character affix and reports the cut; a
            // buffer of 5 holds it whole.
            const std::size_t kept = length < size ? length : size - 1;
            std::memcpy(buffer, whole, kept);
            buffer[kept] = '\0';
            return kept < length ? kMfcCopyCut : kMfcCopyWhole;
          });
    default:
      return 0;
  }
}

// The name does not limit this group to writing: beside the number parser and the INI writers it
// answers many reads of preferences whose setters are in MfcPrefs_Edit. A code is looked up only
// in the function it is sent to, so moving a case to another function changes who can reach it.
std::intptr_t MfcPrefs_Write(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case Number_ParseUnsigned::code:
      return Number_ParseUnsigned::Answer(a, [](std::uint32_t* out, const char* text,
                                                std::uint32_t blank) {
        // A null text is passed as an empty string, so the parser treats both alike.
        return ::Number_ParseUnsigned(out, text != nullptr ? text : "", static_cast<int>(blank));
      });
    case Ini_GetBool::code:
      return Ini_GetBool::Answer(
          a, [](const char* s, const char* k, std::int32_t d) { return ::Ini_GetBool(s, k, d); });
    case Ini_PutBool::code:
      return Ini_PutBool::Answer(
          a, [](const char* s, const char* k, std::int32_t v) { return ::Ini_PutBool(s, k, v); });
    case Ini_PutInt::code:
      return Ini_PutInt::Answer(
          a, [](const char* s, const char* k, std::int32_t v) { return ::Ini_PutInt(s, k, v); });
    case Ini_PutString::code:
      return Ini_PutString::Answer(
          a, [](const char* s, const char* k, const char* v) { return ::Ini_PutString(s, k, v); });
    case Prefs_GetCheckNameErrors::code:
      // A getter named without a lambda is called with the request's own arguments, so a change to
      // its parameters has to be matched in the request type.
      return Prefs_GetCheckNameErrors::Answer(a, ::Prefs_GetCheckNameErrors);
    case Prefs_GetCheckUnlikelyDates::code:
      return Prefs_GetCheckUnlikelyDates::Answer(a, ::Prefs_GetCheckUnlikelyDates);
    case Prefs_GetFastfieldNames::code:
      return Prefs_GetFastfieldNames::Answer(a, ::Prefs_GetFastfieldNames);
    case Prefs_GetFastfieldIndFacts::code:
      return Prefs_GetFastfieldIndFacts::Answer(a, ::Prefs_GetFastfieldIndFacts);
    case Prefs_GetFastfieldMrgFacts::code:
      return Prefs_GetFastfieldMrgFacts::Answer(a, ::Prefs_GetFastfieldMrgFacts);
    case Prefs_GetFastfieldSources::code:
      return Prefs_GetFastfieldSources::Answer(a, ::Prefs_GetFastfieldSources);
    case Prefs_GetFastfieldCauseOfDeath::code:
      return Prefs_GetFastfieldCauseOfDeath::Answer(a, ::Prefs_GetFastfieldCauseOfDeath);
    case Prefs_GetFastfieldCategory::code:
      return Prefs_GetFastfieldCategory::Answer(a, ::Prefs_GetFastfieldCategory);
    case Prefs_GetFastfieldAddress::code:
      return Prefs_GetFastfieldAddress::Answer(a, ::Prefs_GetFastfieldAddress);
    case Prefs_GetLabelText::code:
      // Goes through copy_label and not straight to the getter, so that the caller learns whether
      // the text was cut.
      return Prefs_GetLabelText::Answer(a, copy_label);
    case Prefs_GetLdsFormats::code:
      // The cast fixes the lambda's result as a signed 32-bit value whatever type the getter has;
      // MfcPrefs_Count does the same for its getters.
      return Prefs_GetLdsFormats::Answer(
          a, [](FamilyFile* f) { return static_cast<std::int32_t>(::Prefs_GetLdsFormats(f)); });
    case Prefs_GetIndRefNumAuto::code:
      return Prefs_GetIndRefNumAuto::Answer(a, needs_file(::Prefs_GetIndRefNumAuto));
    case Prefs_GetMrgRefNumAuto::code:
      return Prefs_GetMrgRefNumAuto::Answer(a, needs_file(::Prefs_GetMrgRefNumAuto));
    // The prefix and suffix requests here are switches as well; the affix texts themselves are
    // read through Prefs_GetRefNumAffix in MfcPrefs_Read.
    case Prefs_GetIndRefNumPrefix::code:
      return Prefs_GetIndRefNumPrefix::Answer(a, needs_file(::Prefs_GetIndRefNumPrefix));
    case Prefs_GetIndRefNumSuffix::code:
      return Prefs_GetIndRefNumSuffix::Answer(a, needs_file(::Prefs_GetIndRefNumSuffix));
    case Prefs_GetMrgRefNumPrefix::code:
      return Prefs_GetMrgRefNumPrefix::Answer(a, needs_file(::Prefs_GetMrgRefNumPrefix));
    case Prefs_GetMrgRefNumSuffix::code:
      return Prefs_GetMrgRefNumSuffix::Answer(a, needs_file(::Prefs_GetMrgRefNumSuffix));
    case Prefs_GetFactsPageSort::code:
      return Prefs_GetFactsPageSort::Answer(a, [] { return ::Prefs_GetFactsPageSort(); });
    case Prefs_GetClickToFamilyPage::code:
      // 1 when a click opens the facts card ("IndividualFactsCard" 0 or missing).
      return Prefs_GetClickToFamilyPage::Answer(a, [] { return ::Prefs_GetClickToFamilyPage(); });
    case Prefs_GetSoundexCdSearch::code:
      return Prefs_GetSoundexCdSearch::Answer(a, ::Prefs_GetSoundexCdSearch);
    default:
      return 0;
  }
}

// The lambdas in this group return nothing, so a value dropped for want of a file, or narrowed to
// 16 bits, goes unreported.
std::intptr_t MfcPrefs_Edit(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case Prefs_SetCheckNameErrors::code:
      return Prefs_SetCheckNameErrors::Answer(a, ::Prefs_SetCheckNameErrors);
    case Prefs_SetCheckUnlikelyDates::code:
      return Prefs_SetCheckUnlikelyDates::Answer(a, ::Prefs_SetCheckUnlikelyDates);
    case Prefs_SetFastfieldNames::code:
      return Prefs_SetFastfieldNames::Answer(a, ::Prefs_SetFastfieldNames);
    case Prefs_SetFastfieldIndFacts::code:
      return Prefs_SetFastfieldIndFacts::Answer(a, ::Prefs_SetFastfieldIndFacts);
    case Prefs_SetFastfieldMrgFacts::code:
      return Prefs_SetFastfieldMrgFacts::Answer(a, ::Prefs_SetFastfieldMrgFacts);
    case Prefs_SetFastfieldSources::code:
      return Prefs_SetFastfieldSources::Answer(a, ::Prefs_SetFastfieldSources);
    case Prefs_SetFastfieldCauseOfDeath::code:
      return Prefs_SetFastfieldCauseOfDeath::Answer(a, ::Prefs_SetFastfieldCauseOfDeath);
    case Prefs_SetFastfieldCategory::code:
      return Prefs_SetFastfieldCategory::Answer(a, ::Prefs_SetFastfieldCategory);
    case Prefs_SetFastfieldAddress::code:
      return Prefs_SetFastfieldAddress::Answer(a, ::Prefs_SetFastfieldAddress);
    case Prefs_SetDateFormat::code:
      return Prefs_SetDateFormat::Answer(
          a, [](FamilyFile* f, std::uint32_t word) { ::Prefs_SetDateFormat(f, word); });
    case Prefs_SetMeasureSystem::code:
      // The request carries a signed 32-bit value but the setter is given 16 bits: 65537 is passed
      // on as 1 and -1 as 65535, so callers have to keep within that range. The same holds for the
      // other casts in this function.
      return Prefs_SetMeasureSystem::Answer(a, [](FamilyFile* f, std::int32_t v) {
        ::Prefs_SetMeasureSystem(f, static_cast<std::uint16_t>(v));
      });
    case Prefs_SetDoubleDateYear::code:
      return Prefs_SetDoubleDateYear::Answer(a, [](FamilyFile* f, std::int32_t v) {
        ::Prefs_SetDoubleDateYear(f, static_cast<std::uint16_t>(v));
      });
    case Prefs_SetLabelText::code:
      // The request gives text before builtin, while the setter takes them the other way round.
      // Both are character pointers, so the compiler would not notice if they were exchanged.
      // Without a file nothing is stored.
      return Prefs_SetLabelText::Answer(a, [](FamilyFile* f, std::int32_t slot, std::int32_t kind,
                                              const char* text, const char* builtin) {
        if (f != nullptr) ::Prefs_SetLabelText(f, slot, kind, builtin, text);
      });
    case Prefs_SetPictureCompression::code:
      return Prefs_SetPictureCompression::Answer(a, [](FamilyFile* f, std::int32_t v) {
        ::Prefs_SetPictureCompression(f, static_cast<std::uint16_t>(v));
      });
    case Prefs_SetPhotoCdResolution::code:
      return Prefs_SetPhotoCdResolution::Answer(a, [](FamilyFile* f, std::int32_t v) {
        ::Prefs_SetPhotoCdResolution(f, static_cast<std::uint16_t>(v));
      });
    case Prefs_SetChildAgeLimit::code:
      return Prefs_SetChildAgeLimit::Answer(a, [](FamilyFile* f, std::int32_t v) {
        ::Prefs_SetChildAgeLimit(f, static_cast<std::uint16_t>(v));
      });
    case Prefs_SetLdsFormats::code:
      return Prefs_SetLdsFormats::Answer(a, [](FamilyFile* f, std::int32_t v) {
        ::Prefs_SetLdsFormats(f, static_cast<std::uint16_t>(v));
      });
    case Prefs_SetIndRefNumAuto::code:
      return Prefs_SetIndRefNumAuto::Answer(a, set_with_file(::Prefs_SetIndRefNumAuto));
    case Prefs_SetMrgRefNumAuto::code:
      return Prefs_SetMrgRefNumAuto::Answer(a, set_with_file(::Prefs_SetMrgRefNumAuto));
    case Prefs_SetIndRefNumPrefix::code:
      return Prefs_SetIndRefNumPrefix::Answer(a, set_with_file(::Prefs_SetIndRefNumPrefix));
    case Prefs_SetIndRefNumSuffix::code:
      return Prefs_SetIndRefNumSuffix::Answer(a, set_with_file(::Prefs_SetIndRefNumSuffix));
    case Prefs_SetMrgRefNumPrefix::code:
      return Prefs_SetMrgRefNumPrefix::Answer(a, set_with_file(::Prefs_SetMrgRefNumPrefix));
    case Prefs_SetMrgRefNumSuffix::code:
      return Prefs_SetMrgRefNumSuffix::Answer(a, set_with_file(::Prefs_SetMrgRefNumSuffix));
    case Prefs_SetRefNumAffix::code:
      return Prefs_SetRefNumAffix::Answer(a, [](FamilyFile* f, std::int32_t n, const char* text) {
        // Affixes are numbered 0 to 3; any other number, or no file, drops the request before the
        // text is touched.
        if (f == nullptr || n < 0 || n > 3) return;
        // The store trims the text in place: hand it a copy.
        char copy[kMfcCellText] = {};
        // A null text becomes an empty one, and a text too long for the copy is cut to
        // kMfcCellText - 1 characters; snprintf ends it with a zero in either case.
        std::snprintf(copy, sizeof copy, "%s", text != nullptr ? text : "");
        ::Prefs_SetRefNumAffix(f, n, copy);
      });
    case HelpPrefs_SetAllBubble::code:
      return HelpPrefs_SetAllBubble::Answer(a, ::HelpPrefs_SetAllBubble);
    case HelpPrefs_SetAllCueCards::code:
      return HelpPrefs_SetAllCueCards::Answer(a, ::HelpPrefs_SetAllCueCards);
    case Prefs_SetFactsPageSort::code:
      return Prefs_SetFactsPageSort::Answer(a, [](std::int32_t v) { ::Prefs_SetFactsPageSort(v); });
    case Prefs_SetClickToFamilyPage::code:
      return Prefs_SetClickToFamilyPage::Answer(
          a, [](std::int32_t card) { ::Prefs_SetClickToFamilyPage(card); });
    case Prefs_SetSoundexCdSearch::code:
      return Prefs_SetSoundexCdSearch::Answer(a, ::Prefs_SetSoundexCdSearch);
    default:
      return 0;
  }
}

std::intptr_t MfcPrefs_Query(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case HelpPrefs_BubbleState::code:
      return HelpPrefs_BubbleState::Answer(a, [] { return ::HelpPrefs_BubbleState(); });
    case HelpPrefs_CueCardState::code:
      return HelpPrefs_CueCardState::Answer(a, [] { return ::HelpPrefs_CueCardState(); });
    // The INI requests are spread over three functions: the integer read here, the colour in
    // MfcPrefs_Navigate and the others in MfcPrefs_Write.
    case Ini_GetInt::code:
      return Ini_GetInt::Answer(
          a, [](const char* s, const char* k, std::int32_t d) { return ::Ini_GetInt(s, k, d); });
    default:
      return 0;
  }
}

std::intptr_t MfcPrefs_Navigate(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case Prefs_GetDateFormat::code:
      return Prefs_GetDateFormat::Answer(a, ::Prefs_GetDateFormat);
    case Ini_GetColor::code:
      // The request brings only the key and the fallback. The first argument, which the other INI
      // requests bring themselves, comes from label 401 here, so a change to that label's text
      // changes where the colours are looked up.
      return Ini_GetColor::Answer(a, [](const char* key, std::uint32_t fallback) {
        return static_cast<std::uint32_t>(::Ini_GetColor(::Label(401), key, fallback));
      });
    default:
      return 0;
  }
}

// The file is handed on as it comes, without the test that needs_file makes for the
// reference-number switches, so what a null file means is left to each getter.
std::intptr_t MfcPrefs_Count(std::int32_t code, const MfcArgs* a) {
  switch (code) {
    case Prefs_GetChildAgeLimit::code:
      return Prefs_GetChildAgeLimit::Answer(
          a, [](FamilyFile* f) { return static_cast<std::int32_t>(::Prefs_GetChildAgeLimit(f)); });
    case Prefs_GetMeasureDefault::code:
      return Prefs_GetMeasureDefault::Answer(
          a, [](FamilyFile* f) { return static_cast<std::int32_t>(::Prefs_GetMeasureDefault(f)); });
    case Prefs_GetDoubleDateYear::code:
      return Prefs_GetDoubleDateYear::Answer(
          a, [](FamilyFile* f) { return static_cast<std::int32_t>(::Prefs_GetDoubleDateYear(f)); });
    case Prefs_GetPictureCompression::code:
      return Prefs_GetPictureCompression::Answer(a, [](FamilyFile* f) {
        return static_cast<std::int32_t>(::Prefs_GetPictureCompression(f));
      });
    case Prefs_GetPhotoCdResolution::code:
      return Prefs_GetPhotoCdResolution::Answer(a, [](FamilyFile* f) {
        return static_cast<std::int32_t>(::Prefs_GetPhotoCdResolution(f));
      });
    default:
      return 0;
  }
}

// There is one request only, so a plain test takes the place of a switch. The parts are narrowed
// to 16 bits without a range test: a year of 65636 would arrive as 100, so the caller has to check
// the parts first. The fourth part is the one for which interval.cpp passes kDateExact.
std::intptr_t MfcPrefs_MakeDate(std::int32_t code, const MfcArgs* a) {
  if (code != DateSet::code) return 0;
  return DateSet::Answer(a, [](std::int32_t y, std::int32_t m, std::int32_t d, std::int32_t k) {
    return ::DateSet(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(k));
  });
}

// Any dialog result other than 1 is turned into 0, so callers can treat the answer as a plain yes
// or no.
int Preferences_Run(FamilyFile* file, HWND owner) {
  return MfcSvc_PreferenceDialog(file, owner) == 1 ? 1 : 0;
}
