// Fact display texts: every datum shown as one line of 8-bit text. A field code's value type
// decides how the stored value of an individual, a marriage or an attachment is written; names
// and couples are formatted here too, with the small tests the entry side and the reports ask
// (citation counts, empty reference numbers).
//
// Every operation writes into one shared buffer (FactText_InitBuffer at start-up, 40000 bytes)
// and returns it: the text stays valid until the next display call. Before the buffer is
// allocated, and after it is freed, a static fallback of the same size is used, so a display
// call never writes through a null pointer. Names are formatted with the limit kValueTextSize.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/names/name_format.h"

struct FamilyFile;
struct IndRecordView;
struct MrgRecordView;

constexpr std::size_t kFactTextBufferSize = 40000;
// Sentences of heights and weights: English height, weight, then metric height, weight.
constexpr unsigned kStringHeightEnglish = 2510;
constexpr unsigned kStringWeightEnglish = 2511;
constexpr unsigned kStringHeightMetric = 2512;
constexpr unsigned kStringWeightMetric = 2513;
// Measurement systems as the preferences give them.
constexpr std::uint32_t kMeasureMetric = 0;
constexpr std::uint32_t kMeasureEnglish = 1;

// Raises kErrHeapExhausted when the buffer cannot be had.
void FactText_InitBuffer();
void FactText_FreeBuffer();
// The shared buffer, emptied.
char* FactText_Buffer();

// The display text of one value of a field (empty for record 0 or a type not shown here).
char* Ind_GetFactText(FamilyFile* file, std::uint32_t individual, unsigned code,
                      std::uint16_t value_index);
char* Mrg_GetFactText(FamilyFile* file, std::uint32_t marriage, unsigned code,
                      std::uint16_t value_index);
char* Rec_GetFieldText(FamilyFile* file, std::uint32_t attachment, unsigned code);

// Citation n (from 1) of a citation field as its footnote; empty for another type or record 0.
char* Ind_GetCitationText(FamilyFile* file, std::uint32_t individual, unsigned code,
                          std::uint16_t n, std::uint16_t value_index);
char* Mrg_GetCitationText(FamilyFile* file, std::uint32_t marriage, unsigned code, std::uint16_t n,
                          std::uint16_t value_index);
// The number of citations of a citation field; 1 for any other field; 0 for record 0.
std::uint16_t Ind_FieldCitationCount(FamilyFile* file, std::uint32_t individual, unsigned code,
                                     std::uint16_t value_index);
std::uint16_t Mrg_FieldCitationCount(FamilyFile* file, std::uint32_t marriage, unsigned code,
                                     std::uint16_t value_index);

// True when code is a reference number, automatic numbers are on for the record kind and the
// stored number is missing or empty.
bool Ind_RefNumIsEmpty(FamilyFile* file, std::uint32_t individual, unsigned code);
bool Mrg_RefNumIsEmpty(FamilyFile* file, std::uint32_t marriage, unsigned code);

// True only for a line (type 10) whose fact shows no date and has no citation.
bool Ind_FactNoDateNoCitation(FamilyFile* file, std::uint32_t individual, unsigned code,
                              std::uint16_t value_index, int value_type);
bool Mrg_FactNoDateNoCitation(FamilyFile* file, std::uint32_t marriage, unsigned code,
                              std::uint16_t value_index, int value_type);

// The individual's name (IND_AKA when asked and not empty, else IND_NAME) in a name format. No
// individual: the missing-name text when flags are non-zero, else empty.
char* Ind_FormatName(FamilyFile* file, std::uint32_t individual, int use_alternative,
                     std::int32_t name_format, std::uint32_t flags, std::uint16_t value_index);
// The four parts of the name into buffers of kNamePartSize bytes each. No individual: the parts
// are empty, and with placeholder the shared buffer holds the missing-name text. Returns the
// shared buffer.
char* Ind_GetNameParts(FamilyFile* file, std::uint32_t individual, int use_alternative,
                       int placeholder, std::uint16_t value_index, char* first, char* middle,
                       char* surname, char* suffix);
// The names of a couple, or of one of them with the other's name as alternative (see the table
// in fact_display.cpp). Mode 0 with alternatives: each person's alternative name when there is
// one; mode 1: the alternative as a nickname; any other mode with alternatives: empty.
char* Mrg_FormatCoupleName(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                           int alternatives, int mode, std::int32_t name_format, int married_form,
                           std::uint32_t flags);

// Mrg_FormatCoupleName in three steps, for a caller that keeps people's names from one couple to
// the next: whose names it writes, each person's names as read from the file, and the text.
enum CoupleNameForm : int {
  kCoupleNameNone,      // the empty text
  kCoupleNameAlone,     // first's name
  kCoupleNameBoth,      // the couple: first the husband, second the wife
  kCoupleNameWithHers,  // the husband's name with the wife's as alternative, in her name style
};
struct CoupleNameRoles {
  CoupleNameForm form = kCoupleNameNone;
  std::uint32_t first = 0, second = 0;  // the people named (0: a missing husband or wife)
  int chosen = 0;                       // IND_AKA where it is not empty, else IND_NAME
  bool nickname = false;                // IND_AKA as a nickname
};
// A person's names as the roles read them: the chosen name with its parts, and IND_AKA for the
// nickname form (hasAka: read and not empty).
struct CoupleNamePerson {
  StoredNameParsed name;
  StoredName aka;
  bool hasAka = false;
};
CoupleNameRoles Mrg_CoupleNameRoles(FamilyFile* file, std::uint32_t marriage,
                                    std::uint32_t individual, int alternatives, int mode);
void Mrg_ReadCoupleNames(FamilyFile* file, std::uint32_t person, const CoupleNameRoles& roles,
                         CoupleNamePerson* out);
// first and second: the names of roles.first and roles.second (second unused for one name).
char* Mrg_FormatCoupleNameOf(FamilyFile* file, std::uint32_t marriage, std::uint32_t individual,
                             const CoupleNameRoles& roles, const CoupleNamePerson* first,
                             const CoupleNamePerson* second, std::int32_t name_format,
                             int married_form, std::uint32_t flags);
// The same steps from record views read by the caller (record_view.h), for a caller that reads
// each record once for many fields: the roles from the marriage's view (id 0: no marriage), a
// person's names from theirs (Mrg_ReadCoupleNameOf: the chosen name alone, for the forms
// without a nickname), and the text from the names, the IND_AKA names of the nickname form
// (null: none), the marriage's kind (MRG_KIND, read where the form names her) and the
// individual's name style (IND_NAME_FMT, for kCoupleNameWithHers).
CoupleNameRoles Mrg_CoupleNameRolesOf(const MrgRecordView& marriage, std::uint32_t individual,
                                      int alternatives, int mode);
void Mrg_ReadCoupleNamesOf(const IndRecordView& person, const CoupleNameRoles& roles,
                           CoupleNamePerson* out);
void Mrg_ReadCoupleNameOf(const IndRecordView& person, const CoupleNameRoles& roles,
                          StoredNameParsed* out);
char* Mrg_FormatCoupleNameWith(const CoupleNameRoles& roles, const StoredNameParsed* first,
                               const StoredNameParsed* second, const StoredName* first_aka,
                               const StoredName* second_aka, int kind, std::uint32_t style,
                               std::int32_t name_format, int married_form, std::uint32_t flags);

// A height or weight (code IND_HEIGHT or IND_WEIGHT) as a sentence, into out (size bytes).
void Ind_MeasureText(FamilyFile* file, std::uint32_t individual, unsigned code, char* out,
                     std::size_t size);
void Ind_MeasureTextDecimal(FamilyFile* file, std::uint32_t individual, unsigned code, char* out,
                            std::size_t size);
// Metric numbers: centimetres as metres ("1.72"), grams as kilograms ("80", "80.5"), with the
// locale separator; empty below 0.005 m or 0.05 kg.
void FactText_MetricHeight(float centimetres, char* out, std::size_t size);
void FactText_MetricWeight(float grams, char* out, std::size_t size);
