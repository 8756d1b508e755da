// Fitting a fan chart to one page: after each layout that needs more than one page, one step
// relaxes one setting of the chart's style set and the view lays the chart out again. The steps
// ask first (or, for a chart that must fit, tell), clear the box items' values, raise the
// density, give up the shared box width, take a half circle, remove box items and at last lower
// the generations. Each change is an ordinary setting, so it stays in the chart's options.
//
// Every change of a sequence is made inside an undoable step of the chart's own (operation 71),
// opened before the first change. A sequence that cannot make the chart fit takes back that step
// only: the settings are as they were when it began, and the user's own earlier edits stay (the
// step's opening commits them).
#pragma once

#include <cstdint>

#include "app/names/style_set.h"
#include "platform/win/types.h"

class ChartShape;
class HrgFanShape;
struct FamilyFile;

constexpr int kFitLayOutAgain = 0;
constexpr int kFitStop = 1;
constexpr int kFitAccept = 2;

constexpr int kUndoOpFanFormat = 71;
constexpr unsigned kStringFanFitQuestion = 16513;
constexpr unsigned kStringFanCannotFit = 16514;
constexpr unsigned kStringFanMustFit = 16515;

// One sequence of attempts.
class FitAttempt {
 public:
  int Step() const { return step_; }
  // Steps 9 and above are ignored.
  void SetStep(int step) {
    if (step >= 0 && step <= 8) step_ = step;
  }
  std::uint32_t RecordedPages() const { return std::uint32_t(across) * down; }

  std::uint16_t across = 0;
  std::uint16_t down = 0;
  // The sequence's own undoable step is open.
  bool stepOpened = false;

 private:
  int step_ = 0;
};

// What a fit step needs of the view: its file and style set, the page grid of the layout just
// made, the owner of the messages, the box-item count and the fit-to-page flag (both changed by
// the steps).
struct FanFitView {
  FamilyFile* file = nullptr;
  StyleSet set = 0;
  int pagesAcross = 1;
  int pagesDown = 1;
  HWND owner = nullptr;
  int itemCount = 0;
  int fitToPage = 1;
};

// One step for a single fan: kFitLayOutAgain, kFitStop or kFitAccept.
int Fan_FitStep(ChartShape* shape, FanFitView* view, FitAttempt* attempt);
// One step for the hourglass fan.
int Fan_HrgFitStep(HrgFanShape* shape, FanFitView* view, FitAttempt* attempt);
