// The checks of what the user typed for a search of a data CD, before anything reaches the CD
// database engine. Each text is normalised (blanks) and checked by the kind of index field it is
// meant for: names, dates, five digits, a nine-digit identifier, a two-letter region code, a
// positive number, and a number that may end in the letter A. A refusal shows its own warning or
// question and answers false, so that the caller puts the focus back on the entry; true means the
// text may be searched. The texts are Windows-1252.
//
// Beside the checks: the hand-over of a checked row text to the engine, the query for an
// individual of the family file and the free-text query, each through the viewer's engine
// wrappers (ks_db.h), which raise 161 when the CD was exchanged and 458 when a query cannot be
// prepared.
#pragma once

#include <cstdint>

#include "app/archivedb/archive_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/types.h"

// Messages of the checks (string ids): warnings unless said.
constexpr unsigned kSrchWildcardLead = 2679;   // question: a wildcard in a word's first three
constexpr unsigned kSrchNothing = 10459;       // nothing to search for
constexpr unsigned kSrchBadChar = 10461;       // a character a search refuses
constexpr unsigned kSrchNoLetters = 10462;     // a name without a letter
constexpr unsigned kSrchNoQuery = 10463;       // the engine found nothing to search for
constexpr unsigned kSrchSoundexWildcard = 10472;
constexpr unsigned kSrchIdSeparator = 10473;   // an identifier split by another separator
constexpr unsigned kSrchIdForm = 10474;        // not nine digits in the form 123-45-6789
constexpr unsigned kSrchNameDigit = 10475;     // question: a name holding a digit
constexpr unsigned kSrchDateWildcard = 10477;
constexpr unsigned kSrchDateNoParts = 10481;   // exclamation box, formatted with the text
constexpr unsigned kSrchRegionChar = 10482;
constexpr unsigned kSrchRegionCode = 10483;    // no such two-letter code
constexpr unsigned kSrchRegionName = 10484;    // no single region begins so
constexpr unsigned kSrchFiveDigitsChar = 10485;
constexpr unsigned kSrchFiveDigitsLength = 10486;
constexpr unsigned kSrchNumberAZero = 10487;
constexpr unsigned kSrchNumberAWildcard = 10488;
constexpr unsigned kSrchNumberAForm = 10489;
constexpr unsigned kSrchPositiveZero = 10490;
constexpr unsigned kSrchPositiveChar = 10491;
constexpr unsigned kSrchRegionWildcard = 10494;
constexpr unsigned kSrchIdWildcard = 10495;
// The region table: row n is the name 2917 + n (in capitals) and the code 2977 + n.
constexpr unsigned kSrchRegionNameFirst = 2917;
constexpr unsigned kSrchRegionCodeFirst = 2977;
constexpr int kSrchRegionCount = 60;

// What a row's text buffer must hold: a date is written back in its formatted form.
constexpr int kSrchRowTextSize = 65;

// True for a character a name or free-text search refuses: anything but a letter of the code
// page (and 192-221, 224-253), a digit, blank, apostrophe, asterisk, comma, hyphen, full stop and
// question mark.
bool SrchEntry_IsBadChar(unsigned char c);

// The check of the row's field type (the high half of `type` chooses it) on a text the caller
// owns: *text is moved past leading blanks; trailing blanks go and inner runs of blanks become
// one; then the check may rewrite the text (a date formatted, a region code in place of a region
// name). The buffer *text started in holds kSrchRowTextSize bytes. Messages are owned by `owner`;
// the family file gives the Soundex preference and the date settings (null: neither).
bool SrchEntry_CheckText(HWND owner, FamilyFile* file, std::uint32_t type, char** text);
// The same for an advanced-search row of the index, for the dialog of the viewer record kept in
// the dialog's window long 8.
bool SrchEntry_CheckRow(HWND dialog, AdbIndex* index, char** text, int row);

// Sets the index's query mode to field search and hands the text to the engine as the row's query
// text: true when taken (161 is raised when the CD was exchanged meanwhile).
bool SrchEntry_SetRowText(KsViewRecord* record, int row, const char* text);

// The engine's name query for an individual of the family file (the engine also takes the
// individual's years), finished over every field. False with warning 10463 when there was nothing
// to search for.
bool SrchEntry_RunIndQuery(HWND dialog, KsViewRecord* record, const char* name,
                           std::uint32_t individual);

// Checks a free-text query (empty 10459, a refused character 10461, a leading wildcard asks 2679)
// and runs it: true when it ran.
bool SrchEntry_CheckFreeText(HWND dialog, KsViewRecord* record, const char* text);
// Begins a query, sets the word query (up to four words) with the viewer's proximity span when
// its proximity flag is set, else 1, and finishes it. False with warning 10463 when the engine
// finds nothing to search for.
bool SrchEntry_RunFreeText(HWND dialog, KsViewRecord* record, const char* text);
