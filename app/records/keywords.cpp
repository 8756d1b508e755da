/*
 * Turns small stored codes into display words and back, reads numbers typed by a user, and shows
 * formatted messages. Each keyword table pairs a value with two string-resource ids, whose texts
 * are loaded into the rows at run time and freed again; lookups read those shared rows, so a load
 * must come first for real words. The number routines share one cached decimal separator, read
 * from the Windows profile at first need. Float messages go through it too, so numbers are shown
 * with the separator that parsing accepts.
 */
#include "app/records/keywords.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/records/field_codes.h"
#include "platform/win/ini_file.h"
#include "platform/win/message_box.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Rows: value id, short-text id, long-text id (texts filled in by FldValue_Load).
#define ROW(value, short_id, long_id) \
  FldValueEntry { value, short_id, long_id, nullptr, nullptr }

FldValueEntry sex_rows[] = {ROW(0, 64, 67), ROW(1, 65, 68), ROW(2, 66, 69)};
// The long ids of values 0 and 1 run opposite to their short ids (0 has 89, 1 has 88), so an id
// cannot be computed from the value.
FldValueEntry kind_rows[] = {ROW(0, 80, 89), ROW(1, 81, 88), ROW(2, 82, 90), ROW(3, 83, 91),
                             ROW(4, 84, 92), ROW(5, 85, 93), ROW(6, 86, 94), ROW(7, 87, 95)};
FldValueEntry kind_fact_rows[] = {ROW(0, 8500, 8509), ROW(1, 8501, 8508), ROW(2, 8502, 8510),
                                  ROW(3, 8503, 8511), ROW(4, 8504, 8512), ROW(5, 8505, 8513),
                                  ROW(6, 8506, 8514), ROW(7, 8507, 8515)};
FldValueEntry status_rows[] = {ROW(0, 112, 121), ROW(1, 113, 122), ROW(2, 114, 123),
                               ROW(3, 115, 124), ROW(4, 116, 125), ROW(5, 117, 126),
                               ROW(6, 118, 127), ROW(7, 119, 128), ROW(8, 120, 129)};
// Shares its long ids with status_rows; just the short texts differ.
FldValueEntry status_second_rows[] = {ROW(0, 8540, 121), ROW(1, 8541, 122), ROW(2, 8542, 123),
                                      ROW(3, 8543, 124), ROW(4, 8544, 125), ROW(5, 8545, 126),
                                      ROW(6, 8546, 127), ROW(7, 8547, 128), ROW(8, 8548, 129)};
FldValueEntry status_fact_rows[] = {ROW(0, 8520, 8529), ROW(1, 8521, 8530), ROW(2, 8522, 8531),
                                    ROW(3, 8523, 8532), ROW(4, 8524, 8533), ROW(5, 8525, 8534),
                                    ROW(6, 8526, 8535), ROW(7, 8527, 8536), ROW(8, 8528, 8537)};
FldValueEntry parentage_rows[] = {ROW(0, 144, 151), ROW(1, 145, 152), ROW(2, 146, 153),
                                  ROW(3, 147, 154), ROW(4, 148, 155), ROW(5, 149, 156),
                                  ROW(6, 150, 157)};
FldValueEntry name_style_rows[] = {ROW(0, 4614, 4617), ROW(1, 4615, 4618), ROW(2, 4616, 4619)};
FldValueEntry import_status_rows[] = {ROW(0, 130, 133), ROW(1, 131, 134), ROW(2, 132, 135)};
FldValueEntry yes_no_rows[] = {ROW(0, 4332, 4332), ROW(1, 4333, 4333)};
FldValueEntry search_yes_no_rows[] = {ROW(0, 4334, 4332), ROW(1, 4335, 4333)};
// The order of the rows is the order the choices are offered in.
FldValueEntry object_kind_rows[] = {ROW(0, 115, 115),   ROW(1, 2373, 2373), ROW(2, 2374, 2374),
                                    ROW(3, 2375, 2375), ROW(6, 2378, 2378), ROW(4, 2376, 2376),
                                    ROW(7, 2379, 2379), ROW(5, 2377, 2377), ROW(8, 2380, 2380),
                                    ROW(9, 2381, 2381)};
FldValueEntry gedcom_sex_rows[] = {ROW(0, 11790, 11793), ROW(1, 11791, 11794),
                                   ROW(2, 11792, 11795)};
#undef ROW

// Holds a pointer to mutable rows, so loading can fill in the texts through the const table list.
struct TableRef {
  FldValueEntry* rows;
  std::size_t count;
};
// Takes the row count from the array's type, so adding a row needs no second edit.
template <std::size_t N>
constexpr TableRef ref(FldValueEntry (&rows)[N]) {
  return {rows, N};
}

// In the order of FldValueTable.
const TableRef tables[kFldValueTableCount] = {
    ref(sex_rows),           ref(kind_rows),        ref(kind_fact_rows),     ref(status_rows),
    ref(status_second_rows), ref(status_fact_rows), ref(parentage_rows),     ref(name_style_rows),
    ref(import_status_rows), ref(yes_no_rows),      ref(search_yes_no_rows), ref(object_kind_rows),
    ref(gedcom_sex_rows)};

// The enum value is used directly as an index with no range check, so callers must pass a real
// table.
const TableRef& table_of(FldValueTable table) { return tables[static_cast<int>(table)]; }

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

// Case is ignored under the locale's rules. A null on either side never matches, so rows that are
// not loaded cannot be parsed.
bool same_text(const char* a, const char* b) {
  return a != nullptr && b != nullptr &&
         Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, a, -1, b, -1) == 0;
}

// ---- Numbers.

bool is_space(char c) { return (Char_Type(c) & C1_SPACE) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Zero can serve as the "not read" mark because Locale_ReadDecimal turns down digits as
// separators.
char decimal_separator = '0';  // '0': not read yet

}  // namespace

std::span<const FldValueEntry> FldValue_Table(FldValueTable table) {
  const TableRef& t = table_of(table);
  return {t.rows, t.count};
}

// The returned pointer belongs to the table and must not be freed or kept across a load or unload.
// Before any load the result is an empty string.
const char* FldValue_Text(FldValueTable table, int value, int long_text) {
  const TableRef& t = table_of(table);
  // An unknown value falls back to the last row: 9 in the sex table gives the texts of value 2.
  const FldValueEntry* row = &t.rows[t.count - 1];
  // Searched by value, not indexed, because rows may stand in offering order: object kind 6 is at
  // index 4.
  for (std::size_t i = 0; i < t.count; ++i) {
    if (t.rows[i].value == value) {
      row = &t.rows[i];
      break;
    }
  }
  return or_empty(long_text ? row->long_text : row->short_text);
}

// Returns 1 on a match and 0 otherwise, leaving *value untouched on failure. Either length of text
// is accepted, and the first matching row wins.
int FldValue_Parse(FldValueTable table, const char* text, int* value) {
  if (text == nullptr) return 0;
  const TableRef& t = table_of(table);
  for (std::size_t i = 0; i < t.count; ++i) {
    if (same_text(text, t.rows[i].long_text) || same_text(text, t.rows[i].short_text)) {
      if (value != nullptr) *value = t.rows[i].value;
      return 1;
    }
  }
  return 0;
}

void FldValue_Unload() {
  for (const TableRef& t : tables) {
    for (std::size_t i = 0; i < t.count; ++i) {
      LocalPtr_Free(&t.rows[i].short_text);
      LocalPtr_Free(&t.rows[i].long_text);
    }
  }
}

void FldValue_Load() {
  // Frees the texts of an earlier load, which would leak when the pointers are overwritten below.
  FldValue_Unload();
  for (const TableRef& t : tables) {
    for (std::size_t i = 0; i < t.count; ++i) {
      t.rows[i].short_text = LocalString_Load(t.rows[i].short_id, kFldValueTextLimit);
      t.rows[i].long_text = LocalString_Load(t.rows[i].long_id, kFldValueTextLimit);
    }
  }
}

void FldValue_RegisterCallbacks() {
  FunctionSet_FldValue_Initialize(FldValue_Load);
  FunctionSet_FldValue_Uninitialize(FldValue_Unload);
}

// The generated functions just bind a table to the general lookup, so the fallback and ownership
// rules of FldValue_Text hold for them.
#define GVX_KEYWORD_TEXT(name, table) \
  const char* name(int value, int long_text) { return FldValue_Text(table, value, long_text); }
GVX_KEYWORD_TEXT(FldValue_SexText, FldValueTable::kSex)
GVX_KEYWORD_TEXT(FldValue_KindText, FldValueTable::kKind)
GVX_KEYWORD_TEXT(FldValue_KindText3, FldValueTable::kKindFact)
GVX_KEYWORD_TEXT(FldValue_StatusText, FldValueTable::kStatus)
GVX_KEYWORD_TEXT(FldValue_StatusText2, FldValueTable::kStatusSecond)
GVX_KEYWORD_TEXT(FldValue_StatusText3, FldValueTable::kStatusFact)
GVX_KEYWORD_TEXT(FldValue_ParentageText, FldValueTable::kParentage)
GVX_KEYWORD_TEXT(FldValue_NameStyleText, FldValueTable::kNameStyle)
GVX_KEYWORD_TEXT(FldValue_ImportStatusText, FldValueTable::kImportStatus)
GVX_KEYWORD_TEXT(FldValue_YesNoText, FldValueTable::kYesNo)
GVX_KEYWORD_TEXT(FldValue_SearchYesNoText, FldValueTable::kSearchYesNo)
GVX_KEYWORD_TEXT(FldValue_ObjectKindText, FldValueTable::kObjectKind)
GVX_KEYWORD_TEXT(FldValue_GedcomSexText, FldValueTable::kGedcomSex)
#undef GVX_KEYWORD_TEXT

#define GVX_KEYWORD_PARSE(name, table) \
  int name(const char* text, int* value) { return FldValue_Parse(table, text, value); }
GVX_KEYWORD_PARSE(FldValue_SexParse, FldValueTable::kSex)
GVX_KEYWORD_PARSE(FldValue_KindParse, FldValueTable::kKind)
GVX_KEYWORD_PARSE(FldValue_StatusParse, FldValueTable::kStatus)
GVX_KEYWORD_PARSE(FldValue_ParentageParse, FldValueTable::kParentage)
GVX_KEYWORD_PARSE(FldValue_GedcomSexParse, FldValueTable::kGedcomSex)
#undef GVX_KEYWORD_PARSE

// ---- Numbers.

int Number_ParseUnsigned(std::uint32_t* out, const char* text, int blank_result) {
  // Null, empty and all-space texts give the caller's blank_result. Otherwise 1 means success and
  // 0 failure, the reverse of Number_ParseReal.
  if (text == nullptr) return blank_result;
  while (*text != 0 && is_space(*text)) ++text;
  if (*text == 0) return blank_result;
  std::uint64_t value = 0;
  // The limit is tested after each digit, so the 64-bit value cannot overflow itself: 4294967295
  // passes, 4294967296 is refused.
  for (; is_digit(*text); ++text) {
    value = value * 10 + unsigned(*text - '0');
    // A number past 32 bits used to wrap round into a small one; it is refused instead.
    if (value > 0xFFFFFFFFu) return 0;
  }
  // Only spaces may follow the digits: "12 " is accepted, while "1 2", "-5" and "abc" are refused.
  for (const char* rest = text; *rest != 0; ++rest) {
    if (!is_space(*rest)) return 0;
  }
  if (out != nullptr) *out = static_cast<std::uint32_t>(value);
  return 1;
}

// Returns 0 on success and 1 on failure, with *out written on success only. The caller's text is
// changed in place, since its separator becomes a point.
int Number_ParseReal(float* out, char* text, int blank_result) {
  if (text == nullptr) return blank_result;
  Locale_SeparatorToPoint(text);
  while (*text != 0 && is_space(*text)) ++text;
  // Counts the characters and refuses anything but digits, points and minus signs. This rules out
  // exponents and also trailing spaces, unlike the unsigned parser.
  std::size_t n = 0;
  for (; text[n] != 0; ++n) {
    if (!is_digit(text[n]) && text[n] != '.' && text[n] != '-') return 1;
  }
  // Ten characters plus the sentinel and the terminator take 12 of the 16 bytes in scan.
  if (n > 10) return 1;
  if (n == 0) return blank_result;
  // The sentinel after the text tells a whole number from one that stopped early ("1-2").
  char scan[16];
  std::memcpy(scan, text, n);
  scan[n] = static_cast<char>(0xBF);
  scan[n + 1] = 0;
  float value = 0;
  char after = 0;
  // Both conversions must succeed and the character after the number must be the sentinel. For
  // "1-2", %f stops after 1 and %c reads the minus, so the text is refused.
  if (std::sscanf(scan, "%f%c", &value, &after) != 2 || after != static_cast<char>(0xBF)) {
    return 1;
  }
  if (out != nullptr) *out = value;
  return 0;
}

char Locale_ReadDecimal() {
  char setting[8] = {};
  GetProfileString("intl", "sDecimal", ".", setting, sizeof setting);
  const char c = setting[0];
  const bool alnum = (Char_Type(c) & (C1_ALPHA | C1_DIGIT)) != 0;
  // An empty, letter or digit setting becomes a point; otherwise the first character of the
  // setting is used.
  decimal_separator = c == 0 || alnum ? '.' : c;
  return decimal_separator;
}

// Makes the next conversion read the profile again, needed after the setting has changed.
void Locale_ResetDecimal() { decimal_separator = '0'; }

namespace {
char separator() { return decimal_separator == '0' ? Locale_ReadDecimal() : decimal_separator; }
}  // namespace

// Replaces the first separator only. With a comma as separator "1,2,3" becomes "1.2,3", which
// Number_ParseReal then refuses for its remaining comma.
void Locale_SeparatorToPoint(char* text) {
  const char s = separator();
  if (s == '.' || text == nullptr) return;
  if (char* p = std::strchr(text, s)) *p = '.';
}

// Unlike the opposite conversion, this replaces every point in the text, so pass it a bare number
// and not a sentence.
void Locale_DotToDecimal(char* text) {
  const char s = separator();
  if (text == nullptr) return;
  for (char* p = text; *p != 0; ++p) {
    if (*p == '.') *p = s;
  }
}

void Locale_PointToSeparator(char* text) { Locale_DotToDecimal(text); }

// ---- Messages.

void MsgBox_FormatStop(HWND owner, unsigned id, OsArg a, OsArg b) {
  char format[kStringBufferSize];
  String_LoadBuffer(id & 0xFFFF, format, sizeof format);
  const OsArg args[] = {a, b};
  // The text of a translated library may ask for more than fits: it is cut, never overrun.
  char text[100];
  ovsprintf(text, sizeof text, format, args);
  MessageBeep(0);
  MsgBox_StringExt(owner, text, 0, MB_ICONHAND);
}

// Two decimals are shown, and each number is cut to 12 characters by its buffer. The message text
// must take two strings, not floats, because the numbers are already formatted here.
void MsgBox_FormatFloats(HWND owner, unsigned id, float x, float y) {
  char a[13];
  char b[13];
  std::snprintf(a, sizeof a, "%.2f", x);
  std::snprintf(b, sizeof b, "%.2f", y);
  Locale_PointToSeparator(a);
  Locale_PointToSeparator(b);
  MsgBox_FormatStop(owner, id, a, b);
}

// Returns 1 whether or not the warning is shown, so the result does not tell the caller about the
// flag.
int MsgBox_WarnIf(int, int flag, HWND owner) {
  if (flag) MsgBox_Warning(owner, kStringFieldChanged);
  return 1;
}

// Like MsgBox_WarnIf, this returns 1 in both cases; the flag decides only whether the beep and the
// message happen.
int MsgBox_InvalidKeyword(int, int flag, HWND owner) {
  if (flag) {
    MessageBeep(0);
    MsgBox_StringId(owner, kStringInvalidKeyword, MB_ICONHAND);
  }
  return 1;
}
