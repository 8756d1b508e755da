// The common command handler of the view window. The main window forwards the menu and tool-bar
// commands it does not handle to the active view; a kind handles its own and passes the rest on
// to View_OnCommand: printing, zoom and its steps, page lines, Reset Box Positions, deleting a
// placed item, undo with its refresh. A command that fails rolls its undo step back and leaves
// the view rebuilt.
#pragma once

#include <cstdint>

#include "app/views/window/view_state.h"
#include "platform/win/types.h"

struct FrameDoc;

// Commands of the main menu that the handler acts on.
constexpr int kViewCmdPublish = 112;
constexpr int kViewCmdUndo = 120;
constexpr int kViewCmdCopy = 122;
constexpr int kViewCmdPaste = 123;
constexpr int kViewCmdPasteSpecial = 124;
constexpr int kViewCmdPageLines = 212;
constexpr int kViewCmdZoom = 217;
constexpr int kViewCmdResetBoxPositions = 314;
constexpr int kViewCmdZoomOut = 610;
constexpr int kViewCmdZoomIn = 611;
constexpr int kViewCmdDelete = 650;
// Pictures and free captions put on a box tree.
constexpr int kViewCmdInsertPicture = 270;
constexpr int kViewCmdInsertPhotoCd = 271;
constexpr int kViewCmdInsertScanned = 272;
constexpr int kViewCmdInsertScrapbookPicture = 274;
constexpr int kViewCmdInsertCaption = 275;
// The selected object's Change Contrast, Edit Picture and Replace from Source.
constexpr int kViewCmdContrast = 141;
constexpr int kViewCmdEditPicture = 142;
constexpr int kViewCmdReplaceFromSource = 144;
// The current placed item's caption and properties.
constexpr int kViewCmdPlacedCaption = 277;
constexpr int kViewCmdPlacedProperties = 278;
// The settings dialogs of the view's property set.
constexpr int kViewCmdGenerations = 293;
constexpr int kViewCmdOptions = 294;
constexpr int kViewCmdFormat = 309;
constexpr int kViewCmdStyles = 310;
constexpr int kViewCmdTitle = 292;
constexpr int kViewCmdBackground = 276;
constexpr int kViewCmdTemplates = 308;
constexpr int kViewCmdItemsToInclude = 290;
constexpr int kViewCmdMaxWidth = 312;
constexpr int kViewCmdSort = 313;
// The text format of the view's items (the dialog is this layer's own).
constexpr int kViewCmdTextFont = 311;

// The questions asked before Reset Box Positions and before deleting a placed item.
constexpr unsigned kViewAskResetPositions = 223;
constexpr unsigned kViewAskDeletePlaced = 6141;

// Undo operations of the view commands.
constexpr int kUndoOpViewZoom = 19;
constexpr int kUndoOpViewPageLines = 20;
constexpr int kUndoOpViewResetPositions = 24;
constexpr int kUndoOpViewDeletePlaced = 47;

// The zoom list: 0 fits the window; the steps use entries 1 to 5.
constexpr std::uint16_t kViewZoomList[] = {0, 25, 50, 75, 100, 200};

// lParam not 0 (a control's notice) is ignored.
void View_OnCommand(HWND window, int command, LPARAM lparam, int notification);
// The zoom a step out (in = false) or in leads to; 0xFFFF when there is no further step.
std::uint16_t View_ZoomStep(const ViewState* view, bool in);
void View_UndoAndRefresh(HWND window);
// hasStoredPositions = the settings hold a box list or placed items.
void View_UpdateHasStoredPositions(ViewState* view);
// Places a new picture or caption on the tree and makes it the current item: its top-left corner
// at `at` (logical units), or without a point the picture centred in the window. The view is
// rebuilt keeping its positions.
void View_InsertPlacedItem(HWND window, ViewState* view, std::uint32_t attachment,
                           const POINT* at);

// The settings dialogs belong to the tree subsystem above this layer, which installs them at
// start-up. Each is called with the view window, the view's property set, its style set, the
// document and the view kind, and answers non-zero when the settings changed: the view is then
// built again. An empty entry leaves its command unanswered.
using ViewSettingsDialog = int (*)(HWND view, StyleSet props, int style_set, FrameDoc* doc,
                                   int kind);
struct ViewSettingsDialogs {
  ViewSettingsDialog generations = nullptr;  // command 293
  ViewSettingsDialog options = nullptr;      // command 294
  ViewSettingsDialog format = nullptr;       // command 309
  ViewSettingsDialog styles = nullptr;       // command 310
  ViewSettingsDialog title = nullptr;        // command 292
  ViewSettingsDialog background = nullptr;   // command 276
  ViewSettingsDialog templates = nullptr;    // command 308
  ViewSettingsDialog contents = nullptr;     // command 290, Contents > Items to Include
  ViewSettingsDialog maxWidth = nullptr;     // command 312, the maximum width dialogs
  ViewSettingsDialog sort = nullptr;         // command 313, the sort order
};
void View_SetSettingsDialogs(const ViewSettingsDialogs& dialogs);
// The dialogs installed, so that a later start-up step can fill one entry more.
const ViewSettingsDialogs& View_SettingsDialogs();
