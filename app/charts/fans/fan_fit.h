// Fitting a fan chart to one page: after each layout that needs more than one page, one step
// relaxes one setting of the chart's style set and the view lays the chart out again. The steps
// ask first (or, for a chart that must fit, tell), clear the box items' values, raise the
// density, give up the shared box width, take a half circle, remove box items and at last lower
// the generations. Each change is an ordinary setting, so it stays in the chart's options.
//
// The file keeps one undoable step, so a sequence never takes the user's away. While the user's
// last edit is still undoable, the sequence's changes join that step (Edit > Undo takes both
// back) and the settings are kept as they were before the first change: a sequence that cannot
// make the chart fit puts them back, and the user's edit stays undoable under its own name.
// Otherwise the sequence opens an undoable step of the chart's own (operation 71) before its
// first change, and giving up takes back that step only.
#pragma once

#include <cstdint>
#include <vector>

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
  // The settings as they were before the first change, kept while the changes join the user's
  // step.
  struct KeptEntry {
    std::uint32_t kind = 0, id = 0, key = 0, value = 0;
    bool blob = false, picture = false;
    std::vector<unsigned char> bytes;  // a blob's contents
  };
  bool kept = false;
  std::vector<KeptEntry> keptEntries;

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

// What a rebuild does before it changes the chart's settings itself: with an undoable step of
// the user's pending nothing (its changes join that step); otherwise it opens the chart's own
// step (operation 71). True when it opened one.
bool Fan_BeginChartChanges(FamilyFile* file);
// The set's entries, blobs with their contents, as the fit keeps them.
void Fan_KeepSettings(FamilyFile* file, StyleSet set, std::vector<FitAttempt::KeptEntry>* out);
// Puts kept entries back into the set: entries added since go, changed values and blobs get
// their kept ones. Picture attachments are left as they are.
void Fan_RestoreSettings(FamilyFile* file, StyleSet set,
                         const std::vector<FitAttempt::KeptEntry>& kept);
