// Couple and married names: a couple named in one line ("John and Mary Jones"), a married woman
// shown under her husband's surname, and her married name as a new stored name. Which names and
// which person come first is the caller's choice: the couple line of the fact texts passes the
// husband as A and the wife as B.
//
// Couple texts are built from two halves of at most 107 characters each joined by the
// conjunction (outside string 77). out holds max_len bytes: the whole text is cut to fit (the
// callers of the fact texts pass their shared buffer of 3201 bytes, which always holds it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/name_format.h"
#include "app/names/stored_name.h"

struct FamilyFile;

// Outside string joining the two names of a couple (" and ").
constexpr unsigned kStringCoupleConjunction = 77;
// Name styles of an individual (IND_NAME_FMT): how her married name is made.
constexpr std::uint32_t kNameStyleKeepMaiden = 0;  // Mary Smith Jones
constexpr std::uint32_t kNameStyleKeepMiddle = 1;  // Mary Ann Jones
constexpr std::uint32_t kNameStyleNoMarried = 2;

// The couple in format. With share_surname the surname of A is written once (the first name of
// a shared-surname couple takes its own surname in the middle-name slot: "Mary Smith Jones");
// only formats 1-5, 7-12, 14, 15, 17, 22, 24, 31 and 32 have a shared form, the others give two
// empty halves. With second_first B's half comes first. A person with neither given name nor
// surname is left out. Empty halves become the missing-name text when placeholder is set.
void Name_FormatCouple(const StoredName* name_a, const char* title_a, const char* nickname_a,
                       const StoredName* name_b, const char* title_b, const char* nickname_b,
                       char* out, std::uint16_t max_len, std::int32_t format, int share_surname,
                       int placeholder, int second_first, LCID locale);
// The same from names whose parts were read with Name_ReadParsed.
void Name_FormatCoupleParsed(const StoredNameParsed* name_a, const char* title_a,
                             const char* nickname_a, const StoredNameParsed* name_b,
                             const char* title_b, const char* nickname_b, char* out,
                             std::uint16_t max_len, std::int32_t format, int share_surname,
                             int placeholder, int second_first, LCID locale);
// No nicknames, program locale.
void Name_FormatCoupleLocale(const StoredName* name_a, const char* title_a,
                             const StoredName* name_b, const char* title_b, char* out,
                             std::uint16_t max_len, std::int32_t format, int share_surname,
                             int placeholder, int second_first);
// The nicknames are the also-known-as names (null: none), in format 1 between double quotes.
void Name_FormatCoupleNickname(const StoredName* name_a, const StoredName* nickname_name_a,
                               const char* title_a, const StoredName* name_b,
                               const StoredName* nickname_name_b, const char* title_b, char* out,
                               std::uint16_t max_len, std::int32_t format, int share_surname,
                               int placeholder, int second_first);

// B shown with A's surname (a wife under her husband's): without use_alt_surname, or when A
// has no surname, B's own name in the format. Otherwise name_style decides what stands between
// her given name and his surname (kNameStyle*); this form has no fall-back and no placeholder,
// and formats 16, 18-21, 23, 25-30 and 33 give the empty text.
void Name_FormatWithAltName(const StoredName* name_a, const StoredName* name_b, const char* title,
                            const char* nickname, char* out, std::uint16_t max_len,
                            std::int32_t format, int use_alt_surname, int placeholder, LCID locale,
                            std::uint32_t name_style);
void Name_FormatWithAltNameParsed(const StoredNameParsed* name_a, const StoredNameParsed* name_b,
                                  const char* title, const char* nickname, char* out,
                                  std::uint16_t max_len, std::int32_t format, int use_alt_surname,
                                  int placeholder, LCID locale, std::uint32_t name_style);
void Name_FormatWithAltNameLocale(const StoredName* name_a, const StoredName* name_b,
                                  const char* title, char* out, std::uint16_t max_len,
                                  std::int32_t format, int use_alt_surname, int placeholder,
                                  std::uint32_t name_style);
void Name_FormatWithAltNickname(const StoredName* name_a, const StoredName* name_b,
                                const StoredName* nickname_name_b, const char* title, char* out,
                                std::uint16_t max_len, std::int32_t format, int use_alt_surname,
                                int placeholder, std::uint32_t name_style);

// The individual's name (IND_NAME), or her married name when one applies: a woman (sex 2) with
// name style 0 or 1 whose preferred marriage has a husband with a surname and is not of kind 3,
// 4 or 5. Her given name, her own surname (style 0) or middle names (style 1), his surname and
// her suffix, shortened to fit 48 characters: first the suffix goes, then the middle part and
// then the given name become initials.
void Name_MarriedName(FamilyFile* file, std::uint32_t individual, StoredName* out);
