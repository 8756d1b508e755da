// Building and fitting one ancestor chart: the size check before anything is built, the layout
// steps of one round, and the reductions applied round after round until the chart fits, stored
// in the view's settings (in one undoable step) once it does.
//
// A reduction that changes nothing is retired at once and a retired one is never offered again,
// so every fitting run ends: when no reduction is left the run raises 162 inside itself, keeps
// the last layout and stores nothing.
#pragma once

#include <cstdint>

#include "wrapper/error.h"

struct AncView;
struct AncLayoutRow;

// Reduction codes (bit sets).
constexpr std::uint32_t kAncReduceGeneration = 4;
constexpr std::uint32_t kAncReduceItem = 8;
constexpr std::uint32_t kAncReduceFont = 16;
constexpr std::uint32_t kAncReduceSiblings = 32;
constexpr std::uint32_t kAncReduceToCustom = 64;
constexpr std::uint32_t kAncReduceBorder = 128;
constexpr std::uint32_t kAncReduceFishtail = 256;
constexpr std::uint32_t kAncReducePlainBoxes = 512;
constexpr std::uint32_t kAncReduceThinLines = 1024;
constexpr std::uint32_t kAncFitReductions = 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512 | 1024;
constexpr std::uint32_t kAncCustomReductions = 4 | 8 | 32;

// No reduction left: ends a fitting run inside the build.
constexpr std::int32_t kErrAncNoReduction = 162;

// Messages (string ids).
constexpr unsigned kAncMsgTooManyBoxes = 6134;    // OK/Cancel, the count
constexpr unsigned kAncMsgTreeTooLarge = 6135;    // the limit
constexpr unsigned kAncMsgGenerationsCut = 6137;  // the new count
constexpr unsigned kAncMsgReduceQuestion = 16513;
constexpr unsigned kAncMsgDoesNotFit = 16514;
constexpr unsigned kAncMsgPageBreakBox = 215;

constexpr std::uint32_t kAncAskLimit = 10000;
constexpr std::uint16_t kAncEmptyBoxGenerations = 16;

// Lays out chart `chart` of the view for root (0 for the primary chart: the view's slot root).
// 0 when done (also when 162 ended the fitting); with Book layout on the primary chart, the book
// builder's result. A cancelled progress box unwinds with 101.
int AncLayout_Build(AncView* view, std::uint16_t chart, std::uint32_t root);
// The layout steps of one round.
void AncLayout_PlaceAll(AncView* view, AncLayoutRow* row, int font_step);
// The size check of the primary chart; false when refused.
bool AncLayout_CountCheck(AncView* view, AncLayoutRow* row, std::uint32_t root);

// The fitting state of one build, for the choosers and the reductions.
struct AncFitting {
  std::uint32_t remaining = 0;
  std::uint32_t applied = 0;
  std::uint32_t choice = 0;
  int font_step = 0;
  int saved_items = 0;
  bool told_undo = false;  // the does-not-fit message was shown once
};
std::uint32_t AncLayout_ChooseCustom(AncView* view, AncLayoutRow* row, AncFitting* fit);
std::uint32_t AncLayout_ChooseFit(AncView* view, AncLayoutRow* row, AncFitting* fit);
// True when the reduction changed the row or the view.
bool AncLayout_ApplyReduction(AncView* view, AncLayoutRow* row, AncFitting* fit,
                              std::uint32_t choice);
// True when the choice is used up (and removed from the remaining set).
bool AncLayout_RetireReduction(AncView* view, AncLayoutRow* row, AncFitting* fit,
                               std::uint32_t choice);
void AncLayout_StoreReductions(AncView* view, AncLayoutRow* row, const AncFitting& fit);

// The filter of the error frames that end on 162: 162 ends a run and is never shown.
int AncLayout_QuietNoReduction(ErrorCode* code, int* retryable, std::intptr_t data);

// The number of builds running (program-wide).
int AncLayout_BuildDepth();
