// The tree summary: how a tree's contents record gets its values while the merge run walks the
// family file. Begin starts the record from the submission data; every individual and every
// marriage is added (surnames and regions counted, the five earliest and the latest year, the
// region list, the attachment counts); End builds the title and releases the counting arrays,
// leaving the ranked tables in the record.
#pragma once

#include <cstdint>

#include "app/production/zkr_contents.h"
#include "app/production/zkr_error.h"

struct FamilyFile;
struct LocApprox;
struct SubmissionRecord;

constexpr int kTreeSummaryTitleLength = 64;         // the title field, its NUL included
constexpr int kTreeSummarySurnameLimit = 3;         // surnames a title starts with
constexpr int kTreeSummaryRegionLimit = 2;          // regions a title starts with
constexpr std::int32_t kTreeSummaryNameFormat = 7;  // the submitter's name
constexpr std::uint8_t kMarriageKindLeftOut = 7;

// Texts: the title's years and regions (production pack), the word that keeps a text from
// counting as a surname (user-interface strings).
constexpr unsigned kZkrTextTitleYears = 9832;
constexpr unsigned kZkrTextTitleRegions = 9833;
constexpr unsigned kStringNotSurname = 48;

// Clears the record and starts it; with a submission record its number, submitter's name, date
// (submitted, else received) and size. check_date: a date that reads from neither is
// TREE_DATA_BAD.
ZkrError TreeSummary_Begin(ContentsRecord* record, FamilyFile* file,
                           const SubmissionRecord* submission, LocApprox* matcher, bool check_date);
// keep_out (one who may be living): only the surname counts.
ZkrError TreeSummary_AddIndividual(ContentsRecord* record, FamilyFile* file,
                                   std::uint32_t individual, bool keep_out);
ZkrError TreeSummary_AddMarriage(ContentsRecord* record, FamilyFile* file, std::uint32_t marriage);
// The title, the check that some surname counted (COMMON_TOO_FEW_MOST), the arrays released.
ZkrError TreeSummary_End(ContentsRecord* record);

// The five smallest distinct years, ascending (0 ignored).
void TreeSummary_AddEarlyYear(std::uint16_t year, std::uint16_t* years, int count);
// A larger year not beyond the current one replaces the latest.
void TreeSummary_AddLateYear(std::uint16_t year, std::uint16_t* latest);
// The distinct codes, ascending (0 and 255 ignored; a full list drops its largest).
void TreeSummary_AddRegion(int code, std::uint8_t* list, int count);
bool TreeSummary_IsSurname(const char* text);
// The title within `length` bytes (its NUL included): at most three surnames, two regions and
// the years; surnames that do not fit are left out, and regions give way when no surname fits.
ZkrError TreeSummary_MakeName(char* title, int length, ContentsRecord* record);
