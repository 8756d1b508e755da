// The range splitter behind FGSheet_PaginateRange, with the item layout and the page header
// handed in, so that the tests can run it over items of heights they choose. Private to the
// sheet and its tests.
#pragma once

#include <cstdint>
#include <functional>

#include "app/fgs/sheet/fgs_sheet.h"

// Lays item `index` out in pass 1 from *y: the carry left for the next page, 0 when complete;
// *break_request set when the item must begin on a new page.
using FgsLayoutFn = std::function<std::int32_t(std::uint32_t index, std::int32_t* y, int first,
                                               int close, std::int32_t carry, int* break_request)>;
// Lays the page header out at the top of a page, advancing *y.
using FgsHeaderFn = std::function<void(std::int32_t* y)>;

// Kinds that may be cut across pages; any other item that does not fit moves whole.
bool FGSheet_KindIsCuttable(int kind);

// Splits items first..last into pages (page limit, reserve above a preparer block at the foot).
void FGSheet_SplitRange(FgsView* view, std::uint32_t first, std::uint32_t last,
                        std::int32_t page_limit, std::int32_t reserve, bool has_preparer,
                        const FgsLayoutFn& layout, const FgsHeaderFn& header);
