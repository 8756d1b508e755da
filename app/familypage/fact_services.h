// The facts grids of the Individual Facts Card, answered for the dialog library: the same fact
// rows, fact-name rules and fact-name dialogs as the More About facts pages, reached through
// arguments instead of a page's record. The library owns the row array (it asks for one and gives
// it back) and addresses a row by the array and its index; nothing is kept between calls.
//
// "ind_page" is 1 for the individual's facts and 0 for the marriage's. Texts handed in and out
// are cells of kMfcCellText bytes. Every change falls into the undo step the card's bridge holds
// open.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

struct FamilyFile;
struct NameKeyContext;
struct PagedArray;

// Makes an empty row array and frees one (with its pages); a null array is left alone.
PagedArray* FactSvc_NewRows();
void FactSvc_FreeRows(PagedArray* rows);

// The page's fact types (freed by the caller with Huge_Free) and its rows, in the facts pages'
// order; answers the row count. A missing individual, or a missing marriage on the marriage page,
// gives no types and no rows.
std::int32_t FactSvc_BuildRows(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                               std::uint32_t** types, std::uint32_t* type_count, PagedArray* rows,
                               std::uint32_t* row_count, int ind_page);

// Text of column 0 (fact name), 1 (date, empty when the fact has none) or 2 (comment, or the
// name of a Name row) into out; answers an MfcCopy.
std::int32_t FactSvc_RowText(char* out, std::uint32_t size, FamilyFile* file, PagedArray* rows,
                             std::uint32_t index, int column);

// Question 1: the fact has a date; 3: the value's citations; 4: the fact holds other values.
std::int32_t FactSvc_RowInfo(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                             PagedArray* rows, std::uint32_t index, int question, int ind_page);
std::int32_t FactSvc_RowPreferred(PagedArray* rows, std::uint32_t index);
std::int32_t FactSvc_RowType(PagedArray* rows, std::uint32_t index);
std::int32_t FactSvc_RowValue(PagedArray* rows, std::uint32_t index);

// 1 with the label of type list entry index in out (128 bytes) when the entry combo offers it.
std::int32_t FactSvc_OfferedTypeLabel(FamilyFile* file, std::uint32_t individual,
                                      std::uint32_t marriage, const std::uint32_t* types,
                                      std::uint32_t index, char* out);

// Stores an edited cell of row index; text comes back as the cell should show it. Non-zero when
// the grid should show the text.
std::int32_t FactSvc_EditCell(char* text, FamilyFile* file, std::uint32_t individual,
                              std::uint32_t marriage, HWND owner, PagedArray* rows,
                              std::uint32_t index, int column, int ind_page,
                              std::uint32_t type_count, NameKeyContext* name_keys);

// Adds a value of the named fact from the entry line: 1 when one was added.
std::int32_t FactSvc_AddFact(HWND owner, FamilyFile* file, std::uint32_t individual,
                             std::uint32_t marriage, const char* fact_name, const char* date,
                             const char* comment, int ind_page, NameKeyContext* name_keys);

// Stores a typed name as value `value` of field (IND_NAME or IND_AKA), asking first when the
// individual's own name changes; the stored name comes back in text. 1 when stored.
std::int32_t FactSvc_SetName(HWND owner, FamilyFile* file, std::uint32_t individual,
                             std::uint32_t marriage, std::int32_t field, std::uint32_t value,
                             char* text, NameKeyContext* name_keys);

// The row's value becomes its fact's first; a Name row without a name cannot. 1 when moved.
std::int32_t FactSvc_MakePreferred(HWND owner, FamilyFile* file, std::uint32_t individual,
                                   std::uint32_t marriage, PagedArray* rows, std::uint32_t index,
                                   int ind_page);
// Deletes the row's value when it holds nothing (no line, date or citations). 1 when deleted.
std::int32_t FactSvc_DropEmptyRow(FamilyFile* file, std::uint32_t individual,
                                  std::uint32_t marriage, PagedArray* rows, std::uint32_t index,
                                  int ind_page);

// The data-error scan of one individual, and of both partners of a marriage.
std::int32_t FactSvc_CheckIndividual(HWND owner, FamilyFile* file, std::uint32_t individual);
std::int32_t FactSvc_CheckCouple(HWND owner, FamilyFile* file, std::uint32_t marriage);
// After a date of value `value` of fact `type` was stored: the scan of the individual when the
// value is the preferred birth or death, of both partners when it is the preferred marriage
// (marriage not 0: the fact is the marriage's).
std::int32_t FactSvc_CheckAfterDate(HWND owner, FamilyFile* file, std::uint32_t individual,
                                    std::uint32_t marriage, std::int32_t type, std::int32_t value);

// The father's (field 6) or mother's (7) relationship in parent family `family` from a position
// of the dialog's list (Natural, Adopted, Foster, Unknown, Step, Family member, Private).
void FactSvc_SetRelation(FamilyFile* file, std::uint32_t individual, std::int32_t field,
                         std::uint32_t family, std::int32_t position);

// The card's caption into out: for a relative being added (kind 1 parent, 2 spouse, 3 child,
// 4 sibling) or for the individual with the birth date. Answers an MfcCopy.
std::int32_t FactSvc_Title(FamilyFile* file, std::int32_t kind_flag, std::int32_t kind,
                           std::uint32_t individual, char* out, std::uint32_t size);
