// The private messages between the main frame, its views, its bars and the main loop.
#pragma once

#include "app/shell/view_kind_ids.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

// To the active view.
constexpr UINT kMsgViewMayAct = 2024;  // wParam 0: may the frame act? 3/2: suspend/resume
                                       // checks; 1 (posted): the refused command was dropped
constexpr UINT kMsgViewRebuild = 2025;
constexpr UINT kMsgViewSuspend = 2026;
constexpr UINT kMsgViewIndChanged = 2027;
constexpr UINT kMsgViewResized = 2028;
constexpr UINT kMsgViewTakesCommand = 2031;  // wParam command id, lParam 0 or 1
// A focus notice: (1, 1) a bar took the focus, (0, 0) it lost it.
constexpr UINT kMsgViewFocusNotice = 2036;
constexpr UINT kMsgViewGoToName = 2039;  // lParam: a position of the name index
// Forwarded blocks the frame frees after the view saw them (2040, 2053), the attachment ring
// (2051) and the plain notice 2042.
constexpr UINT kMsgViewBlock = 2040;
constexpr UINT kMsgViewNotice = 2042;
constexpr UINT kMsgViewAttachment = 2051;
constexpr UINT kMsgViewBlock2 = 2053;
// Nonzero when the view has a selected embedded object.
constexpr UINT kMsgViewHasObject = 2047;
constexpr UINT kMsgViewSelectedInd = 2048;
// Nonzero when the view's current record is a marriage.
constexpr UINT kMsgViewOnMarriage = 2052;
// Posted by the maintenance command 703.
constexpr UINT kMsgViewMaintenance = 2055;
// The family group sheet (or the view as PDF) to the file at the path in lParam; nonzero: written.
constexpr UINT kMsgViewExportFile = 2093;
// The view makes an individual in its empty focused place and answers it (0: none).
constexpr UINT kMsgViewCreateInFocus = 2094;
// The Family Page's own form of 2048.
constexpr UINT kMsgViewFamPageInd = 2095;
// wParam a yes/no field (81: the temporary mark): the view marks the individuals it shows.
constexpr UINT kMsgViewMarkShown = 2056;
constexpr UINT kMsgViewReload = 2057;
constexpr UINT kMsgViewErrorShown = 2058;
constexpr UINT kMsgViewRefreshesItself = 2080;
constexpr UINT kMsgViewResume = 2082;
// To the recorded focus window: refresh the text (wParam 1).
constexpr UINT kMsgFocusRefresh = 2036;
// To the frame.
constexpr UINT kMsgFrameViewArea = 2030;
constexpr UINT kMsgFrameCueCard = 2079;
constexpr UINT kMsgFrameObjectsChanged = 2041;
constexpr UINT kMsgFrameCollectionTree = 2081;
constexpr UINT kMsgFrameLiftUndoSuspension = 2092;
constexpr UINT kMsgFrameCloseFile = 2224;  // wParam: keep the window
constexpr UINT kMsgFrameErrorQuery = 3024;
constexpr UINT kMsgFrameWindowOf = 3025;  // wParam 0 view, 1 tool bar, 2 focus window
constexpr UINT kMsgFrameFocusReport = 3026;
constexpr UINT kMsgFocusTakenOver = 3027;
constexpr UINT kMsgFrameLocaleChanged = 3028;
constexpr UINT kMsgFramePendingSettings = 3029;
// Drops the view and shows none, before the family file is replaced on disk beneath it.
constexpr UINT kMsgFrameDropView = 3030;
// The queries 8192 (0: alive, 1: the view, 7: the pending error) and 8193 (2: the file check).
// They are the frame's own: no channel lets another process send them, since 8193 runs the file
// check and the block messages above carry this process's pointers.
constexpr UINT kMsgFrameOutsideQuery = 8192;
constexpr UINT kMsgFrameOutsideCheck = 8193;
// The main window's message for requests waiting on the running-copy socket.
constexpr UINT kMsgRunningCopyRequest = WM_APP + 40;
