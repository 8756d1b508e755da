// What the table's own files share; not for the table's owners.
#pragma once

#include <cstdint>
#include <cstring>

#include "app/reports/table/report_table.h"

// Laying out without break characters: one line, or lines ended only by CR LF.
inline const BreakSet kReportNoBreaks{"", "", 0};

// The table's break characters for wrapped cells.
inline BreakSet ReportTable_Breaks(const ReportTable* table) {
  return BreakSet{table->breakCharacters[0], table->breakCharacters[1], 0};
}

inline std::uint16_t ReportText_Length(const char* text) {
  return static_cast<std::uint16_t>(text != nullptr ? strnlen(text, 0xFFFF) : 0);
}

// The page head band of a page across a width: the heading text on page 1 or on every page with
// the flag, the band's rules; measured, or drawn with draw set. Answers the y below the band and
// the height left under it.
void ReportTable_HeadBand(ReportTable* table, std::uint16_t page, DrawCtx* dc, std::int32_t width,
                          POINT* head, std::int32_t* remaining, int draw);
