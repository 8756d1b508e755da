// Field texts: everything that shows a field of an individual, a marriage or a picture as text
// goes through here. The display names of the built-in field codes in seven wordings, the labels
// of facts (the family file's own fact names, user-defined facts, the wordings of the kinds of
// union, abbreviations), a label with its value number and colon, the value of a field as text
// for every value type, and the whole text of a field (label and value of each of its values)
// that reports, charts, family group sheets, the Family Page and the exports print.
//
// Display names: form f (1-7) of built-in code n is string 12000 + 500 (f - 1) + n, loaded once
// at start-up (Fact_LoadNames). Form 1 is the plain name, 2 the name users type for a fact, 3
// and 4 further wordings, 5 a pattern taking a separator (%s1) and a file label (%s2), 6 the
// wording of ordinance formats (used for form 1 when the file asks for them), 7 the short one.
//
// A family file names fields its own way in two places: the label lists (fact_labels.h) hold
// the label of each fact, and the preferences record holds label chains in slots for the place
// word (IND_LINE_0, IND_LINE_1: slot 20), husband (14), wife (15), marriage (16), married (17),
// about (18) and abt. (19). A file's own label is read to at most kFileLabelChars characters.
//
// Texts are 8-bit; wide texts read from the file are narrowed through the code page. Every
// returned text lies in a buffer of the operation that made it and stays valid until that
// operation runs again: callers copy what they keep. Missing records, facts or labels give the
// empty text, never an error.
//
// The format word of the value texts goes unchanged to the date writer (as its DateFormatWord),
// to the place normaliser and to the citation writer; here bit 0x400 puts the values of a field
// on one line, bit 0x001 separates them with commas, and any non-zero format asks for the short
// keywords and masks reference numbers, counts and ages with asterisks. For names it is the
// name format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/prefs.h"
#include "app/records/field_codes.h"
#include "wrapper/date_packed.h"

struct FamilyFile;
struct FmtRecord;

constexpr int kNameForms = 7;
constexpr unsigned kDisplayNameBase = 12000;
constexpr unsigned kDisplayNameStride = 500;
// The room of the shared buffers (characters with the terminator).
constexpr std::size_t kFullTextSize = 40000;
constexpr std::size_t kValueTextSize = 3201;
// A family file's own label, read from its label lists or its preferences.
constexpr std::size_t kFileLabelChars = 50;
// The preferences record's ordinance-formats word (the preferences own its layout).
constexpr std::uint32_t kPrefsLdsFormatsAt = kPrefLdsFormats;

// Format word bits read here.
constexpr std::uint32_t kFieldTextOneLine = 0x400;
constexpr std::uint32_t kFieldTextCommas = 0x001;
// The citations of a field as one text, for formats that keep no citation lists: every value on
// one line, as footnotes.
constexpr std::uint32_t kCitationTextFormat = 0x600;
// Name flags of Fact_Text.
constexpr std::uint32_t kNameFlagShortKind = 0x1;
constexpr std::uint32_t kNameFlagBit27 = 0x2;

// Start-up: the wrapper takes its global strings from here (the file's words for "about").
void FieldText_InitModule();

// ---- Start-up and shut-down.

// Reads the five relationship-text offsets (strings 50-54).
void Fact_InitBuffers();
void Fact_FreeBuffers();
// The offsets Fact_InitBuffers read (0 for a string that is no number).
const std::uint32_t* Fact_RelationOffsets();
// Loads (again) and frees the display-name table. Before a load the names are read from the
// string library as they are asked for.
void Fact_LoadNames();
void Fact_FreeNames();
// Whether the display-name table is loaded.
bool Fact_NamesLoaded();

// ---- Names and labels.

// Form 1-7 of a built-in code's display name; the empty text for any other code or form.
const char* Fact_NameForm(unsigned code, int form);
// The display name of a field for a file (null file: form 1). The wrapper's global string.
const char* Fact_Name(FamilyFile* file, std::uint16_t code);
bool Fact_HasFileLabel(FamilyFile* file, unsigned code);
// The stored label of the code's fact into buffer (at most kFileLabelChars characters): its
// number, or kNotAFact when the code has no fact number or its fact no label.
std::uint16_t Fact_StoredLabel(FamilyFile* file, unsigned code, char* buffer, std::size_t size);
// The label of a field in form 0-7 (0: the empty text); short_label reads the short wording.
const char* Fact_LabelForm(FamilyFile* file, unsigned code, std::uint32_t individual,
                           std::uint32_t marriage, int form, int short_label);
// The label, lower case when it is one short character, with the value number (numbered, form
// not 0) and a colon (colon, label not empty).
const char* Fact_LabelText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                           unsigned code, int form, int colon, int short_label, int numbered,
                           std::uint32_t value_index);
// The label followed directly by number ("Birth2:"); an empty label gives "(2)".
const char* Fact_LabelTextNumbered(FamilyFile* file, std::uint32_t individual,
                                   std::uint32_t marriage, unsigned code, int form, int colon,
                                   int short_label, int number);
// The label of the fact a code belongs to, for the citation and fact-list dialogs.
const char* Fact_CustomLabel(FamilyFile* file, unsigned code, int numbered,
                             std::uint32_t value_index);

// The wordings of the kind of union (kinds 3 and 4 have their own; no marriage: the others).
const char* Fact_SpouseRoleLabel(FamilyFile* file, std::uint32_t marriage);
const char* Fact_SpouseRoleLabelShort(FamilyFile* file, std::uint32_t marriage);
const char* Fact_MarriedLabel(FamilyFile* file, std::uint32_t marriage);
// The short or plain role label with its first character upper case (capital) or lower case.
const char* Fact_SpouseRoleWord(FamilyFile* file, std::uint32_t marriage, int short_label,
                                int capital);

// ---- Values.

// The text of every value of a field: the alternative code replaces the code when use_alternative
// is set and alternative_number is 0; each value gets its label (label_code in label_form, or
// empty_label_form when the value is empty; none at all for an empty father or mother).
const char* Fact_Text(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                      int use_alternative, std::uint32_t alternative_number,
                      unsigned alternative_code, unsigned code, std::uint32_t format, int colon,
                      unsigned label_code, int label_form, int empty_label_form, int short_label,
                      std::uint32_t name_flags, int alias_flag, int numbered,
                      std::uint32_t value_index);
// How many values Fact_Text prints: the citations of a citation field, 1 for any other field,
// 0 without a record.
std::uint16_t Fact_IndValueCount(FamilyFile* file, std::uint32_t individual, unsigned code,
                                 std::uint32_t value_index);
std::uint16_t Fact_MrgValueCount(FamilyFile* file, std::uint32_t marriage, unsigned code,
                                 std::uint32_t value_index);
// Value number `number` (from 1) of one field.
const char* Fact_IndValueText(FamilyFile* file, std::uint32_t individual, unsigned code,
                              int use_alternative, std::uint32_t alternative_number,
                              std::uint32_t format, std::uint32_t name_flags, int alias_flag,
                              std::uint32_t number, std::uint32_t value_index);
const char* Fact_MrgValueText(FamilyFile* file, std::uint32_t marriage, unsigned code,
                              std::uint32_t format, std::uint32_t number,
                              std::uint32_t value_index);
const char* Fact_AttchValueText(FamilyFile* file, std::uint32_t attachment, unsigned code,
                                std::uint32_t format, std::uint32_t number);
// The computed report fields: the number of children, the ages at the first and last child's
// birth, at death and at the first marriage.
const char* Fact_OtherValueText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                                unsigned code, std::uint32_t format, std::uint32_t number);

// ---- Text helpers.

// The part of a text chain that code names, narrowed, at most kValueTextSize - 1 characters
// (longer texts are cut); the empty text for chain 0 or a missing part.
const char* Line_Text(FamilyFile* file, std::uint32_t chain, unsigned code);

// The part of text after the first separator, or the whole text when there is none.
const char* Text_AfterFirst(const char* text, const char* separator);
// n asterisks and the end of the text (buffer holds n + 1 bytes).
void Text_Stars(char* buffer, int n);
