// The private messages between the view framework and a kind's own window procedure, beside the
// frame's (app/shell/frame/frame_messages.h), which the framework also answers.
//
// To the kind procedure: the framework asks it to build, draw and describe its contents. A kind
// answers what it knows and passes everything else on through View_SafeDispatch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/shell/frame/frame_messages.h"

// Build the contents again (kMsgViewRebuild, 2025); errors leave through View_Rebuild's guard.
// Draw the body of the current page or window on the record's dc.
constexpr UINT kMsgViewDrawBody = 2029;
// lParam: a ViewLocation to receive the current box's rectangle; 0 when there is none.
constexpr UINT kMsgViewCurrentBox = 2032;
// The view's item fonts were recreated.
constexpr UINT kMsgViewFontsChanged = 2037;
// lParam: a global handle to receive the contents as text.
constexpr UINT kMsgViewContentsText = 2038;
// A mouse button went down: wParam the mouse message, lParam the point in logical units.
constexpr UINT kMsgViewMouseDown = 2046;
// lParam: a ViewLocation to receive the selected object's rectangle.
constexpr UINT kMsgViewSelectedRect = 2054;
// The report tables' answers: the selected field of a label (null when none; kMsgViewHasObject,
// 2047), the selected individual (0 when the selection is another file's record;
// kMsgViewSelectedInd, 2048), the selected row's position in its row source.
constexpr UINT kMsgViewSelectedField = kMsgViewHasObject;
constexpr UINT kMsgViewSelectedPosition = 2077;
// The selection becomes the frame's current individual and marriage (kMsgViewSuspend, 2026).
constexpr UINT kMsgViewSelectionToFrame = kMsgViewSuspend;
// A report table writes its rows beside the family file as text (kMsgViewMaintenance, 2055).
constexpr UINT kMsgViewExportBesideFile = kMsgViewMaintenance;
// Publish the view online; lParam a global handle the kind may fill.
constexpr UINT kMsgViewPublish = 2084;
// Boxes are about to be dragged (lParam the point) / were dropped (lParam a rectangle whose first
// point is the drop offset).
constexpr UINT kMsgViewDragStart = 2086;
constexpr UINT kMsgViewDropped = 2087;
// Build again after moved boxes or placed items changed.
constexpr UINT kMsgViewRebuildKeep = 2088;
// The selected placed item was deleted.
constexpr UINT kMsgViewItemDeleted = 2090;
// The view enters the busy state: release the contents.
constexpr UINT kMsgViewReleaseContents = 2091;
// The string id of the status bar's first pane (the Kithseek report and journal; 0: none).
constexpr UINT kMsgViewStateText = 2098;
// The report table a view shows its rows through (a ReportTable*; 0: none), for the exports.
constexpr UINT kMsgViewReportTable = 2099;
// A kind whose boxes show texts of its own (the picture page: the pictures' captions and dates)
// answers a box item's text: lParam a ViewItemTextRequest, the box's record number in `record`.
constexpr UINT kMsgViewItemText = 2066;
struct ViewItemTextRequest {
  std::uint32_t record;
  std::uint32_t field;
  char* text;  // size bytes, always left terminated
  std::size_t size;
  std::uint32_t attachment;  // out: the attachment the item shows
};

// To the view from anyone: lay the window out again; recreate the item fonts; leave the busy
// state and rebuild (kMsgViewReload, 2057); answer the busy word (kMsgViewRefreshesItself, 2080).
constexpr UINT kMsgViewLayout = kMsgViewResized;        // 2028
constexpr UINT kMsgViewRecreateFonts = kMsgViewNotice;  // 2042
constexpr UINT kMsgViewBusy = kMsgViewRefreshesItself;  // 2080
constexpr UINT kMsgViewStatus = kMsgViewFocusNotice;    // 2036

// To the main frame (posted): the view's tool-bar identifier in wParam.
constexpr UINT kMsgFrameViewToolbar = kMsgFrameCueCard;  // 2079
