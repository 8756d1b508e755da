// The maximum width dialogs of view command 312, chosen by the view: the width of each column
// and the spacing after it for the column reports (sets 8, 17, 19-26), the largest box width and
// picture width for charts, the box width alone for fan charts (kinds 47-49), and the largest
// picture width on labels and cards (set 12). Lengths are kept in inches in the view's settings;
// the dialogs show and take inches or centimetres by the file's measurement system and round
// typed values to hundredths. OK stores as one undoable step; Cancel stores nothing.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;

// Settings (set by set, item numbers 31, 124 and 154-156).
constexpr StyleKey kStyleKeyMaxBoxWidth = 0xf800;
constexpr StyleKey kStyleKeyMaxPictureWidth = 0x3e000;

// Strings of the dialogs.
constexpr unsigned kStrWidthRange = 2163;
constexpr unsigned kStrPictureTooWide = 2307;
constexpr unsigned kStrPictureReduced = 2387;
constexpr unsigned kStrColumnWidthRange = 2428;
constexpr unsigned kStrSpacingRange = 2429;
constexpr unsigned kStrWidthsAutomatic = 2464;
constexpr unsigned kStrTotalInchesPages = 2465;
constexpr unsigned kStrTotalCmPages = 2466;
constexpr unsigned kStrTotalInchesOnePage = 2467;
constexpr unsigned kStrTotalCmOnePage = 2468;

// Undo operations.
constexpr int kUndoOpWidths = 27;
constexpr int kUndoOpLabelPicture = 38;
constexpr int kUndoOpFanWidth = 72;

// Which dialog a view gets.
enum class MaxWidthDialog { kBoxAndPicture, kFan, kLabels, kColumns };
MaxWidthDialog LabelSizeDlg_Kind(const ViewState* view);

// Runs the view's dialog: 1 when the user confirmed (the settings are stored), 0 when cancelled.
int LabelSizeDlg_Run(HWND parent, ViewState* view);
// The entry of the views' settings commands (command 312): the view window's dialog.
int LabelSizeDlg_ViewCommand(HWND view, StyleSet props, int style_set, FrameDoc* doc, int kind);

// A typed length rounded to hundredths as the dialogs store it (the integer part of
// value / 0.01 + 0.55, times 0.01).
float Width_RoundHundredths(float value);
