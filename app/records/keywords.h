// Field-value keywords and the checks of typed entries.
//
// Several fields hold a small code that the user sees as a word: the sex, a marriage's kind and
// status, a child's relation to a parent, the import status, yes/no answers, the kind of an
// attached object, the name style, and the sex codes of exchange files. Each has a keyword table
// of rows (value id, short text, long text) whose texts come from the string library, so they
// follow the user-interface language. The tables are filled by FldValue_Load, which the wrapper
// runs through WrapperCallbacks once it has built its locale and date tables, and emptied by
// FldValue_Unload at shutdown; FldValue_RegisterCallbacks hands both to the wrapper.
//
// Looking up a text scans the rows in order for the value id; an id that is not in the table
// gives the text of its last row. Parsing a text compares it with each row's long text, then its
// short text, in the program locale without regard to case; the first equal text gives the id.
// Before the first load (or after the unload) every text is empty and nothing parses.
//
// The checks of typed entries: whole and decimal numbers (the decimal separator of the user's
// settings), dates (asking for a missing century, or for a corrected text), and the sex. A value
// that cannot be read is reported to the user and the caller's field is left as it was; nothing
// is raised.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win/types.h"
#include "wrapper/date_packed.h"
#include "wrapper/osprintf.h"

struct FamilyFile;

// One row of a keyword table. The texts are owned by the table.
struct FldValueEntry {
  std::int16_t value;
  std::uint16_t short_id;
  std::uint16_t long_id;
  char* short_text;
  char* long_text;
};

// The tables, for callers that walk one (the search criteria, the tests).
enum class FldValueTable {
  kSex,           // IND_SEX
  kKind,          // MRG_KIND
  kKindFact,      // marriage kinds in the wording of fact labels
  kStatus,        // MRG_STATUS
  kStatusSecond,  // marriage statuses, the second wording of fact labels
  kStatusFact,    // marriage statuses in the wording of fact labels
  kParentage,     // IND_PARENTAGES_1, IND_PARENTAGES_2
  kNameStyle,     // IND_NAME_FMT choices
  kImportStatus,  // IND_IMPORT_STATUS
  kYesNo,         // yes/no fields
  kSearchYesNo,   // the search-preference yes/no fields
  kObjectKind,    // ATTCH_OBJ_TYPE
  kGedcomSex,     // the sex of exchange files
};
constexpr int kFldValueTableCount = 13;

// The longest keyword text kept (characters, with the terminator).
constexpr int kFldValueTextLimit = 3201;

std::span<const FldValueEntry> FldValue_Table(FldValueTable table);
// The text of a value in any table (long when long_text is set); the empty text before a load.
const char* FldValue_Text(FldValueTable table, int value, int long_text);
// 1 and the value id of the first row whose long or short text equals the text, else 0.
int FldValue_Parse(FldValueTable table, const char* text, int* value);

// Frees all texts, then loads every row's texts from the string library.
void FldValue_Load();
// Frees every text.
void FldValue_Unload();
// Registers FldValue_Load and FldValue_Unload as the wrapper's field-value callbacks.
void FldValue_RegisterCallbacks();

const char* FldValue_SexText(int value, int long_text);
const char* FldValue_KindText(int value, int long_text);
const char* FldValue_KindText3(int value, int long_text);
const char* FldValue_StatusText(int value, int long_text);
const char* FldValue_StatusText2(int value, int long_text);
const char* FldValue_StatusText3(int value, int long_text);
const char* FldValue_ParentageText(int value, int long_text);
const char* FldValue_NameStyleText(int value, int long_text);
const char* FldValue_ImportStatusText(int value, int long_text);
const char* FldValue_YesNoText(int value, int long_text);
const char* FldValue_SearchYesNoText(int value, int long_text);
const char* FldValue_ObjectKindText(int value, int long_text);
const char* FldValue_GedcomSexText(int value, int long_text);

int FldValue_SexParse(const char* text, int* value);
int FldValue_KindParse(const char* text, int* value);
int FldValue_StatusParse(const char* text, int* value);
int FldValue_ParentageParse(const char* text, int* value);
int FldValue_GedcomSexParse(const char* text, int* value);

// ---- Numbers.

// A whole number with white space around it: 1 and the number, 0 for anything else (a sign, a
// letter, a number that does not fit in 32 bits), blank_result for white space only. *out is
// written only for 1.
int Number_ParseUnsigned(std::uint32_t* out, const char* text, int blank_result);
// A decimal number of at most 10 characters (digits, the decimal separator, "-"), leading white
// space skipped: 0 and the number, 1 for anything else, blank_result for blank text. The text's
// first separator is changed to "." in place.
int Number_ParseReal(float* out, char* text, int blank_result);

// The decimal separator of the user's settings ([intl] sDecimal of the system profile, "." by
// default or when it is a letter or a digit); read once a run.
char Locale_ReadDecimal();
// The first separator of the text becomes "." (nothing when the separator is ".").
void Locale_SeparatorToPoint(char* text);
// Every "." of a formatted number becomes the separator, in place (nothing for null).
void Locale_DotToDecimal(char* text);
// The same, under the name the entry checks use.
void Locale_PointToSeparator(char* text);
// Test seam: the separator is read again on next use.
void Locale_ResetDecimal();

// ---- Messages.

// String id's text formatted with a and b (osprintf, at most 99 characters), after a beep, in a
// task-modal box with the stop icon.
void MsgBox_FormatStop(HWND owner, unsigned id, OsArg a, OsArg b);
// x and y written with two decimals and the locale's separator, then as MsgBox_FormatStop.
void MsgBox_FormatFloats(HWND owner, unsigned id, float x, float y);
// With flag set: the warning of string 164 (shown only while warnings are on). Answers 1.
int MsgBox_WarnIf(int ignored, int flag, HWND owner);
// With flag set: a beep and a stop box saying the kind or status typed is not one the program
// knows. Answers 1.
int MsgBox_InvalidKeyword(int ignored, int flag, HWND owner);

// String ids of the messages.
constexpr unsigned kStringFieldChanged = 164;
constexpr unsigned kStringInvalidKeyword = 163;
constexpr unsigned kStringDateMessageBase = 1634;  // + message code
// Typed numbers outside their bounds: the bounds as whole numbers, or as decimal texts.
constexpr unsigned kStringNumberRange = 2162;
constexpr unsigned kStringValueRange = 2163;

// ---- Entry checks.

// The characters a date text may hold after it has been corrected in the date entry dialog.
constexpr int kDateEntryChars = 50;

// Checks a typed date: code is the message code that parsing `text` gave (DateFromString). 0:
// the date is validated and stored in *date, answer 0. Another code without ask: answer 1. With
// ask, the user is asked: for the century of each two-digit year, or for a corrected text (the
// field named by field_code); the text is replaced by the corrected one, or emptied when the user
// gives up (answer 1). REQUIRES: text holds at least kDateEntryChars + 1 characters.
int Date_CheckField(FamilyFile* file, PackedDate* date, int code, int ask, HWND owner,
                    unsigned field_code, char* text);
// Asks the user for a person's sex: without ask, or when cancelled, 1; else 0 and the code.
int Sex_AskValue(unsigned* out, int ask, HWND owner);

// The two dialogs on their own, for the date check and its tests.
// The full year of the two-digit year yy chosen by the user; 2 when cancelled.
int Date_AskFullYear(HWND owner, int yy);
// Asks for a corrected date text: 1 OK (text and *date, *code hold the new reading), 2 cancelled
// (*date empty).
int Date_AskCorrection(FamilyFile* file, PackedDate* date, int* code, unsigned field_code,
                       char* text, HWND owner);
