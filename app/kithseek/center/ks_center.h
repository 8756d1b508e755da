// The Kithseek Center (View > Kithseek Center, command 421, view kind 57, settings set 51): one
// page that says where the family file's Kithseek report stands and starts what comes next.
//
// The page, in the look of the program's publishing center: a title band, the report's panel
// (its state as the report view words it, the last search's time and method, the matches it
// holds, the individuals each method searched and how long it took), the panel of buttons
// (Search on CD and Search Online with the time each is expected to take, the Kithseek report,
// the research journal and, on a computer with a CD-ROM drive, the archive-CD index) and a
// description area. The button under the mouse is highlighted and described; a click starts it.
// Tab and Shift+Tab move the highlight from button to button, Enter starts the highlighted one.
// The page is a document of the common view window, so that Print, Print Preview and the PDF
// export printer draw it as the screen does (without the highlight).
//
// The facts are read again whenever the view is rebuilt (when it is shown, printed, and after a
// search that changed nothing); a report the stream refuses is shown as needing a new search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FamilyFile;
struct FrameDoc;

// The buttons, in the order the page stacks them.
enum KsCenterButton : int {
  kKsCenterSearchCd = 0,
  kKsCenterSearchOnline,
  kKsCenterReport,
  kKsCenterJournal,
  kKsCenterCdIndex,
  kKsCenterButtons
};

// The frame's commands the buttons send (the View menu's own).
inline constexpr int kKsCenterCmdReport = 238;
inline constexpr int kKsCenterCmdJournal = 422;
inline constexpr int kKsCenterCmdCdIndex = 219;

// Texts (resources/gvxstr32/kithseek_center.rc).
inline constexpr unsigned kStrKsCenterTitle = 5230;
inline constexpr unsigned kStrKsCenterReportHeading = 5231;
inline constexpr unsigned kStrKsCenterButtonsHeading = 5232;
inline constexpr unsigned kStrKsCenterLastSearch = 5233;  // "%s1 at %s2, %s3"
inline constexpr unsigned kStrKsCenterNoSearch = 5234;
inline constexpr unsigned kStrKsCenterMethodCd = 5235;
inline constexpr unsigned kStrKsCenterMethodOnline = 5236;
inline constexpr unsigned kStrKsCenterMatches = 5237;     // "%s1 matches in the report"
inline constexpr unsigned kStrKsCenterSearchedCd = 5238;  // "%s1 individuals on CD in %s2"
inline constexpr unsigned kStrKsCenterSearchedOnline = 5239;
inline constexpr unsigned kStrKsCenterEstimate = 5240;          // "Expected to take %s1"
inline constexpr unsigned kStrKsCenterButtonFirst = 5241;       // labels 5241-5245 in button order
inline constexpr unsigned kStrKsCenterDescriptionFirst = 5246;  // descriptions 5246-5250
inline constexpr unsigned kStrKsCenterHint = 5251;
inline constexpr unsigned kStrKsCenterPrinted = 5252;

// What the page shows of the report, read from its stream.
struct KsCenterFacts {
  int headerState = 2;          // KsFile_HeaderState; 3 for a refused report, 2 without one
  unsigned stateText = 0;       // the report view's text for that state
  std::int32_t searchTime = 0;  // the last search (seconds since 1970), 0 for none
  std::uint32_t method = 0;     // the last search's method
  std::uint32_t matches = 0;
  std::uint32_t searched[2] = {};  // individuals searched by CD and online, as last recorded
  std::uint32_t duration[2] = {};  // seconds those searches took
  std::uint32_t estimate[2] = {};  // seconds a search by each method is expected to take
  bool cdIndex = false;            // the computer has a CD-ROM drive
};

struct KsCenterView {
  ViewState head;
  std::uint16_t size;  // sizeof(KsCenterView)
  char tag[2];         // "KC"
  FrameDoc* owner;
  KsCenterFacts facts;
  std::int32_t width;  // the page, in the views' units (1/2400 inch)
  std::int32_t height;
  RECT buttons[kKsCenterButtons];  // empty for a button the page does not offer
  std::int32_t hot;                // the button under the mouse, -1 for none
  HCURSOR finger;                  // shown over a button
};

// Registration of kind 57 (start-up).
bool KsCenterView_Register();
void KsCenterView_Unregister();
// The record's initialiser and the window of a filled record.
void KsCenterView_Init(KsCenterView* view, FrameDoc* owner, int kind);
HWND KsCenterView_Create(ViewState* record, int kind);
// The record of a center window; null for any other window.
KsCenterView* KsCenterView_Record(HWND window);

// The facts of the document's family file (none without a file).
KsCenterFacts KsCenter_ReadFacts(FrameDoc* doc);
// The report panel's lines for those facts, in the order the page shows them.
std::vector<std::string> KsCenter_ReportLines(FamilyFile* file, const KsCenterFacts& facts);
// A button's second line: the estimate of a search button; empty for the others.
std::string KsCenter_ButtonNote(const KsCenterFacts& facts, int button);
// The button at a page point, -1 for none.
int KsCenter_ButtonAt(const KsCenterView* view, std::int32_t x, std::int32_t y);
// Starts what a button names, as its click does. The view may be gone when it returns.
void KsCenter_Press(KsCenterView* view, int button);
