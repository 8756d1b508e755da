// The date vocabulary: the words the date parser reads and the formatter writes (qualifiers,
// statuses, connectors; string ids 0-20, 32-50 and 51-58), the locale's month and weekday names
// and private copies of the identifier table's six sets of month names. Built by Date_Initialize
// (whenever the locale changes), freed by Date_Uninitialize, read-only in between.
#pragma once

#include <cstdint>

void Date_Initialize();
void Date_Uninitialize();

// String ids of the date words.
constexpr int kDateWordBefore = 0;  // qualifiers 0-5 stand for kinds 0-5
constexpr int kDateWordYearRange = 4;
constexpr int kDateWordEstimated = 5;
constexpr int kDateWordAboutShort = 8;
constexpr int kDateWordAfterShort = 9;
constexpr int kDateWordBeforeShort = 10;
constexpr int kDateWordRangeOpen = 18;  // 18-20 open a two-part date
constexpr int kDateWordRangeOpenAlt = 19;
constexpr int kDateWordLastQualifier = 20;
constexpr int kDateWordFirstStatus = 32;
constexpr int kDateWordUnknown = 48;
constexpr int kDateWordPrivate = 50;
constexpr int kDateWordFirstConnector = 51;
constexpr int kDateWordLastConnector = 58;

// Longest text each kind of word keeps (without its terminator).
constexpr int kDateQualifierMax = 14;
constexpr int kDateStatusMax = 19;
constexpr int kDateConnectorMax = 14;
constexpr int kDateNameMax = 18;  // month and weekday names

constexpr int kDateLabelMonthSets = 6;

// The word with string id `id`; the empty text for an id that is not a date word and before
// Date_Initialize.
const char* date_word(int id);
// The locale's month name (1-12) or weekday name (1-7, Monday first); empty for other numbers.
const char* date_month_name(int month, bool full);
const char* date_day_name(int weekday, bool full);
// The identifier table's month name of set 0-5 (English, French, German, Spanish, Dutch, the
// lower-case set), as the vocabulary copied it.
const char* date_label_month_name(int set, int month, bool full);

// The word tables the parser reads: connectors (ids 51-58), statuses (32-50), qualifiers (0-20),
// the locale's month names (12 full, then 12 short) and the identifier table's (72 full names,
// set by set, then 72 short ones).
enum class DateWordTable { kConnectors, kStatuses, kQualifiers, kMonths, kAllMonths };

// The word of `table` that matches the input at `in` (which begins with something other than a
// blank): its index in the table, or -1. A word matches when min(3, its length) characters agree
// without regard to case (one trailing blank of the word not counted), or when word and input
// end together; a blank in the word matches any run of blanks in the input. The longest match
// wins, the later word on equal lengths. *end is then just past the matched characters.
int date_match_word(DateWordTable table, const char* in, const char** end);

// Case mapping of 8-bit characters in the program locale, as the vocabulary was built for it.
unsigned char date_char_upper(unsigned char c);
unsigned char date_char_lower(unsigned char c);
