// The block renderers the dispatcher hands each item kind to. Every renderer works in the three
// passes and lays its texts out only through the primitives of fgs_sheet.h.
//
// The standard page's blocks are whole: the spouse block (fgs_spouse.cpp), the child rows and
// blank rows (fgs_child.cpp), the marriage picture and the preparer (fgs_preparer.cpp), over the
// row groups of fgs_rows.h. The detail sections follow: the person header, lineage, address,
// medical and marriage facts header (fgs_details.cpp), the framed fact lines and the notes
// (fgs_fact_lines.cpp).
//
// Results: a block that may continue on the next page returns 0 when it ended on this page,
// else the y at which it stopped (less the header height when it began the page); the notes
// return the character index to continue from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/fgs/sheet/fgs_sheet.h"

int FgsBlock_Spouse(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text, std::uint32_t index,
                    std::uint32_t record, std::uint32_t marriage, std::int32_t* y, int first,
                    int pass, int* break_request);
int FgsBlock_Child(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text, std::uint32_t index,
                   std::uint32_t child, std::uint32_t child_marriage, std::int32_t* y, int first,
                   int pass, int* break_request);
int FgsBlock_BlankChild(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                        std::uint32_t index, std::uint32_t record, std::uint32_t marriage,
                        std::int32_t* y, int first, int pass);
void FgsBlock_MarriagePicture(FgsView* view, DrawCtx* ctx, BoxFormat* box, std::uint32_t index,
                              std::uint32_t marriage, std::int32_t* y, int pass);
void FgsBlock_Preparer(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                       std::uint32_t index, std::int32_t* y, int pass);
int FgsBlock_PersonHeader(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                          std::int32_t* y, int close, int pass, int* break_request);
// Lineage, address, medical and marriage facts header (kinds 8, 10, 11, 13).
int FgsBlock_Lineage(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                     std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                     std::int32_t* y, int pass);
int FgsBlock_Address(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                     std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                     std::int32_t* y, int pass);
int FgsBlock_Medical(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                     std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                     std::int32_t* y, int pass);
// The lines of a medical text: a CR ends a line together with an LF or a second CR right after
// it, and a lone LF ends one too.
std::vector<std::string> FgsBlock_MedicalLines(const std::string& text);
int FgsBlock_MarriageHeader(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                            std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                            std::int32_t* y, int pass);
void FgsBlock_IndFactLine(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                          std::int32_t* y, int first, int close, int pass);
void FgsBlock_MrgFactLine(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                          std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                          std::int32_t* y, int first, int close, int pass);
std::uint32_t FgsBlock_Notes(FgsView* view, DrawCtx* ctx, BoxFormat* box, TextRun* text,
                             std::uint32_t index, std::uint32_t person, std::uint32_t marriage,
                             std::int32_t* y, std::uint32_t carry, int pass, int* break_request);
