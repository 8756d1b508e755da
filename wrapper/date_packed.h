// The packed genealogy date: one 64-bit value for every date the system stores, indexes, compares
// or prints, held as two 32-bit halves (low half first).
//
// Low half, kinds 0-3 and 6 (plain layout): bits 0-2 kind, 3-8 day, 9-15 month (13 and above a
// status code), 16-31 year.
// Low half, kinds 4 and 5 (range layout): bits 0-2 kind, 4-15 last year, 20-31 first year (0 = an
// open start).
// High half: 0, except for a two-part date (kind 6) whose second part it holds: bits 0-2 second
// kind (1 = the parts form a range), 3-8 second day, 9-12 second month, 16-31 second year
// (0 = the first part's year; 0xFFFE = not given, a transient value of the parser).
//
// The empty date is low half 2, high half 0; a date is empty exactly when its low half is 2.
// Many records store the low half alone (the compact form).
#pragma once

#include <cstdint>

using PackedDate = std::uint64_t;  // the low half in the low 32 bits
using DateFormatWord = std::uint32_t;

// Kinds (bits 0-2 of the low half).
constexpr unsigned kDateBefore = 0;
constexpr unsigned kDateAbout = 1;
constexpr unsigned kDateExact = 2;
constexpr unsigned kDateAfter = 3;
constexpr unsigned kDateYearRange = 4;
constexpr unsigned kDateEstimatedRange = 5;
constexpr unsigned kDateTwoPart = 6;

// Status codes, held in the month field of an exact date without day or year.
constexpr unsigned kDateStatusFirstOrdinance = 13;  // 13-25
constexpr unsigned kDateStatusDeadA = 26;
constexpr unsigned kDateStatusDeadB = 27;
constexpr unsigned kDateStatusMarried = 28;
constexpr unsigned kDateStatusUnknown = 30;
constexpr unsigned kDateStatusPrivate = 63;

constexpr std::uint32_t kDateEmptyLow = 2;
constexpr std::uint16_t kDateYearNotGiven = 0xFFFE;  // -2 as a signed 16-bit number
constexpr std::uint16_t kDateMaxYear = 4095;
constexpr std::uint16_t kDateMinYear = 100;

// DateFormatWord fields.
constexpr DateFormatWord kDateFmtOrderMask = 0x7;  // 0 month first; other values day first
constexpr DateFormatWord kDateFmtYearOnlyStage = 0x4;
constexpr DateFormatWord kDateFmtNumericMonth = 0x8;
constexpr DateFormatWord kDateFmtSeparatorMask = 0x30;  // blank, "/", "-", "."
constexpr int kDateFmtSeparatorShift = 4;
constexpr DateFormatWord kDateFmtShortMonth = 0x40;  // or a two-digit numeric month
constexpr DateFormatWord kDateFmtTwoDigitDay = 0x80;
constexpr DateFormatWord kDateFmtShortQualifier = 0x100;
constexpr DateFormatWord kDateFmtUpperCase = 0x200;
constexpr DateFormatWord kDateFmtLowerCase = 0x400;
constexpr DateFormatWord kDateFmtEnglishMonths = 0x800;
constexpr DateFormatWord kDateFmtRangeWordMask = 0x3000;
constexpr int kDateFmtRangeWordShift = 12;
constexpr DateFormatWord kDateFmtConnectorMask = 0xC000;
constexpr int kDateFmtConnectorShift = 14;
constexpr DateFormatWord kDateFmtShorten1 = 0x100000;
constexpr DateFormatWord kDateFmtShorten2 = 0x200000;
constexpr DateFormatWord kDateFmtShorten3 = 0x400000;
constexpr DateFormatWord kDateFmtNoRangePrefix = 0x800000;

inline constexpr std::uint32_t date_low(PackedDate date) {
  return static_cast<std::uint32_t>(date);
}
inline constexpr std::uint32_t date_high(PackedDate date) {
  return static_cast<std::uint32_t>(date >> 32);
}
inline constexpr PackedDate make_date(std::uint32_t low, std::uint32_t high) {
  return static_cast<PackedDate>(high) << 32 | low;
}

// Constructors.
PackedDate DateEmpty();
std::uint32_t Date1stHalfEmpty();
std::uint32_t Date2ndHalfEmpty();
// A plain date; kind 6 is written as 2; oversized values keep only their low bits (no checks).
PackedDate DateSet(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t kind);
PackedDate DateRangeSet(std::uint16_t first, std::uint16_t last, std::uint16_t kind);
PackedDate DateNew(std::uint32_t compact);
PackedDate DateCompactToDate(std::uint32_t compact);
std::uint32_t DateOld(std::uint32_t low, std::uint32_t high);
std::uint32_t DateToDateCompact(std::uint32_t low, std::uint32_t high);

// Accessors ("two-part" means kind 6 whose second kind is 1; any other kind-6 date reads as a
// plain date).
std::uint16_t DateGetQualifier(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetDay(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetMonth(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetDay2(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetMonth2(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetYear(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetYear2(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetFirstYear(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetLastYear(std::uint32_t low, std::uint32_t high);
std::uint16_t DateGetMidYear(std::uint32_t low, std::uint32_t high);
std::uint16_t DateLastDayOfMonth(std::uint16_t month, std::uint16_t year);

// Tests (0 or 1).
int DateIsRange(std::uint32_t low, std::uint32_t high);
int DateIsOMS(std::uint32_t low, std::uint32_t high);
int DateIsLDS(std::uint32_t low, std::uint32_t high);
int DateIsUnknown(std::uint32_t low, std::uint32_t high);
int DateIsPrivate(std::uint32_t low, std::uint32_t high);
int DateIsDead(std::uint32_t low, std::uint32_t high);
int DateIsMarried(std::uint32_t low, std::uint32_t high);
int DateIsComplete(std::uint32_t low, std::uint32_t high);
int DateAssert(std::uint32_t low, std::uint32_t high);
int DateIsValid(std::uint32_t low, std::uint32_t high);

// The same operations on a whole PackedDate, for callers that hold one.
#define GVX_DATE_WHOLE(ret, name) \
  inline ret name(PackedDate d) { return name(date_low(d), date_high(d)); }
GVX_DATE_WHOLE(std::uint32_t, DateOld)
GVX_DATE_WHOLE(std::uint32_t, DateToDateCompact)
GVX_DATE_WHOLE(std::uint16_t, DateGetQualifier)
GVX_DATE_WHOLE(std::uint16_t, DateGetDay)
GVX_DATE_WHOLE(std::uint16_t, DateGetMonth)
GVX_DATE_WHOLE(std::uint16_t, DateGetDay2)
GVX_DATE_WHOLE(std::uint16_t, DateGetMonth2)
GVX_DATE_WHOLE(std::uint16_t, DateGetYear)
GVX_DATE_WHOLE(std::uint16_t, DateGetYear2)
GVX_DATE_WHOLE(std::uint16_t, DateGetFirstYear)
GVX_DATE_WHOLE(std::uint16_t, DateGetLastYear)
GVX_DATE_WHOLE(std::uint16_t, DateGetMidYear)
GVX_DATE_WHOLE(int, DateIsRange)
GVX_DATE_WHOLE(int, DateIsOMS)
GVX_DATE_WHOLE(int, DateIsLDS)
GVX_DATE_WHOLE(int, DateIsUnknown)
GVX_DATE_WHOLE(int, DateIsPrivate)
GVX_DATE_WHOLE(int, DateIsDead)
GVX_DATE_WHOLE(int, DateIsMarried)
GVX_DATE_WHOLE(int, DateIsComplete)
GVX_DATE_WHOLE(int, DateAssert)
GVX_DATE_WHOLE(int, DateIsValid)
#undef GVX_DATE_WHOLE
