// The facts grid the Facts and Marriage pages share: five columns (fact, date, place or comment,
// preferred, sources), one row per fact value, filled through the fact services.
#pragma once

#include <cstdint>
#include <string>

class CGridCtrl;
struct DataEntryContext;
struct PagedArray;

// Typing limits of the fact fields, the same on both pages.
constexpr int kDataEntryDateMax = 49;
constexpr int kDataEntryPlaceMax = 256;
constexpr int kDataEntryFactNameMax = 25;

// Fills the grid with `rows` rows of `facts`; `row_kind` is the fact services' flag for whose
// facts they are (1 an individual's, 0 a marriage's).
void DataEntry_FillFactsGrid(CGridCtrl* grid, DataEntryContext* context, PagedArray* facts,
                             std::uint32_t rows, int row_kind);

// Redraws the source indicators of the grid's rows after citations changed.
void DataEntry_RefreshGridSources(CGridCtrl* grid);

// The text without leading and trailing blanks.
std::string DataEntry_Trimmed(const std::string& text);
