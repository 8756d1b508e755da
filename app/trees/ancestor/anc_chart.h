// The parts of the book layout that every ancestor layout uses: the ancestor count with its
// duplicate set, the occurrence counts of repeated individuals, and the questions the layout
// asks of the book drivers.
//
// The ancestor count marks the individuals that appear more than once (IND_TEMP_1) and enters
// them in the view's duplicate set, each with a duplicate number (the entry's value) and an
// occurrence counter (the entry's counter) that the node building raises for every box it makes
// of the individual. A box whose individual's counter is above 1 is a repeat.
#pragma once

#include <cstdint>

struct AncView;
struct AncLayoutRow;

// Results of AncChart_BuildBook.
constexpr int kAncBookDone = 0;
constexpr int kAncBookStop = 1;
constexpr int kAncBookBuildAgain = 2;
// The user chose Undo in the too-big dialog; kept apart from a stop so that a view never undoes
// a change the user did not ask to undo.
constexpr int kAncBookUndo = 3;

// More boxes than this stop the count.
constexpr std::uint32_t kAncCountLimit = 100000;
constexpr int kAncCountLabel = 6136;

// The number of boxes of the individual's chart down to *generations generations (0 when there
// are more than kAncCountLimit); lowers *generations to the generations that hold ancestors.
std::uint32_t AncChart_CountAncestors(AncView* view, std::uint32_t individual,
                                      std::uint16_t* generations);
bool AncChart_IsRepeat(AncLayoutRow* row, std::uint32_t node);
void AncChart_CountOccurrence(AncLayoutRow* row, std::uint32_t node);
// Never lowers a counter below 0.
void AncChart_UncountOccurrence(AncLayoutRow* row, std::uint32_t node);
// Whether the box's parents continue on another chart: the book drivers' answer
// (AncLayoutHooks::needs_continuation), false while they are not installed.
bool AncChart_NeedsContinuation(AncLayoutRow* row, std::uint32_t node);
// The book: the book drivers' (AncLayoutHooks::build_book); while they are not installed the
// chart is laid out once as it stands. 0 done, 1 stop, 2 build again, 3 the user chose Undo.
int AncChart_BuildBook(AncView* view, std::uint16_t chart, std::uint32_t root);
// Frees the rows from the last down to n; false when n is above the count or not in use.
bool AncChart_FreeRowsFrom(AncView* view, std::uint16_t n);
