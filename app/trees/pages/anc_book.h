// The ancestor tree as a book: one chart per page. The primary chart shows as many generations
// as fit across a page; the parents of the boxes in its last generation, and of any box whose
// branch is too tall for the page, continue on further charts, each of which is fitted the same
// way in turn.
//
// Every trial is a full layout of one chart. Between trials a chart is cleared: the continuation
// charts the trial created are freed and the occurrence counts its boxes raised are lowered
// again, so that a trial leaves nothing behind. What persists from trial to trial is the slot's
// set of individuals whose parents were split off to another chart.
#pragma once

#include <cstdint>

#include "app/trees/ancestor/anc_chart.h"  // the results kAncBook*

struct AncView;
struct AncLayoutRow;

// The widest chart searched, in generations.
constexpr std::uint16_t kAncBookMostGenerations = 15;
// Progress label of the book layout.
constexpr int kAncBookProgressLabel = 264;

// The whole book from chart `chart` (the primary chart) for root.
int AncBook_Build(AncView* view, std::uint16_t chart, std::uint32_t root);
// Whether the parents of the box continue on another chart.
bool AncBook_NeedsContinuation(AncLayoutRow* row, std::uint32_t node);
// Fits one chart to one page; false when it cannot be made to fit.
bool AncChart_FitRow(AncView* view, std::uint16_t chart);
// Undoes a trial of the chart: frees the continuation charts it created, lowers the occurrence
// counts its boxes raised and empties it.
void AncChart_ClearRow(AncView* view, std::uint16_t chart);
// The choice offered when a chart does not fit: kAncBookStop, kAncBookBuildAgain or kAncBookUndo.
int AncChart_TooBigChoice(AncView* view);

// Called after every clearing of a chart between trials (tests check there that a trial left
// the occurrence counts and the charts as they were); null for none.
using AncBookTrialObserver = void (*)(AncView* view, std::uint16_t chart);
void AncBook_SetTrialObserver(AncBookTrialObserver observer);
