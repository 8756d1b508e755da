// The table of view kinds, the kind classes, and the dispatch of the routines that fill a kind's
// record and create its window.
//
// The framework knows every kind's settings set, which paths may build it and which tool bar it
// reports, but not how a kind fills its record or makes its window: those routines belong to the
// subsystems that own the kinds, which register them at start-up (View_RegisterKind). Views
// therefore call no feature folder; a kind nobody registered answers false and no window, as a
// kind the dispatch does not handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/shell/view_kind_ids.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;

// Which road builds a kind's window.
enum class ViewCreator : std::uint8_t {
  kNone,           // not a kind
  kSwitch,         // the main window's view switch only
  kBoth,           // the switch, and View_CreateByKind for views built off screen
  kInsideArchive,  // inside the archive-CD viewer
  kByScrapbook,    // by the scrapbook
};

// The families of kinds that share one record in the main window, in the order the main window
// fills them.
enum ViewFamily : std::int8_t {
  kFamilyNone = -1,
  kFamilyAncestor,
  kFamilyDescendant,
  kFamilyOutline,
  kFamilyColumnReport,
  kFamilyCalendar,
  kFamilyGroupSheet,
  kFamilyLabels,
  kFamilyTimeline,
  kFamilyDocumentReport,
  kFamilyBooks,
  kFamilyTreeChart,
  kFamilyMap,
  kFamilyKithseekCenter,
  kFamilyPublishing,
  kFamilyScrapbook,
  kFamilyPicturePage,
  kFamilySlideShow,
  kFamilyArchiveCd,
  kFamilyArchiveRecord,
  kFamilyPictureView,
  kFamilyKithseekReport,
  kFamilyHourglass,
  kFamilyNarrative,
  kFamilyBookText,
  kFamilyTextEditor,
  kFamilyBoxGrid,
  kFamilyCount
};

struct ViewKindInfo {
  std::uint16_t styleSet;  // settings set index; 0 for none of its own
  ViewCreator creator;
  std::int16_t toolbar;      // reported when created; -1 for none
  std::int16_t bookToolbar;  // used instead when the view shows a book item; -1: the same
  ViewFamily family;
};

// The kind's row; a row with creator kNone for a number that is not a kind.
const ViewKindInfo& View_KindInfo(int kind);
std::uint16_t View_KindToStyleSet(std::uint16_t kind);
bool View_IsDocumentKind(std::uint16_t kind);
bool View_IsBoxTreeKind(std::uint16_t kind);
// The first kind of a family (the one the main window fills its record for).
int View_FamilyFirstKind(ViewFamily family);
// The tool-bar identifier a view reports for its kind (the book-item one when it shows a book
// item); -1 when the kind reports none.
int View_KindToolbarId(const ViewState* record);
// Kinds that View_InitByKind and View_CreateByKind build: those the table creates both ways,
// and the box-grid test kind.
bool View_IsOffscreenKind(int kind);

// ---- Registration ----

// Fills a cleared record of at least record_size bytes for the kind: writes the extension's
// header and runs View_InitState.
using ViewFillFn = void (*)(ViewState* record, FrameDoc* owner, int kind);
// Creates the window of a filled record (View_CreateWindow with the kind's procedure), posts its
// tool bar and answers the window. chart_flag reaches the tree-chart routine only.
using ViewKindCreateFn = HWND (*)(ViewState* record, int kind, int chart_flag);
// Makes a record of the kind's family fit this kind when the main window switches to it (after
// kind and styleSetIndex were rewritten); may be null.
using ViewAdoptFn = void (*)(ViewState* record, int kind);

struct ViewKindRoutines {
  std::size_t recordSize = 0;
  ViewFillFn fill = nullptr;
  ViewKindCreateFn create = nullptr;
  ViewAdoptFn adopt = nullptr;
};

// False, registering nothing, for a number that is not a kind, a missing routine or a record
// smaller than the head; a record larger than kViewRecordBytes registers only for the switch.
bool View_RegisterKind(int kind, const ViewKindRoutines& routines);
void View_UnregisterKind(int kind);
// Null when nothing is registered for the kind.
const ViewKindRoutines* View_KindRoutines(int kind);

// ---- The record ----

// Fills the common head; the extension is not touched.
void View_InitState(ViewState* record, std::uint16_t kind, FrameDoc* owner);
// The record of a view window (its state word); null for a window that holds no view record.
ViewState* View_GetState(HWND window);

// Clears the buffer and fills it for the kind through the main window's document; false, with
// the buffer left cleared, for a kind it does not handle.
bool View_InitByKind(HWND frame, std::uint16_t kind, ViewRecordBuffer* buffer, bool offscreen);
// The window of a filled record by the kind's create routine; null for a kind it does not
// handle or a record that is not one.
HWND View_CreateByKind(std::uint16_t kind, ViewState* record, int chart_flag);
