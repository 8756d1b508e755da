// The menus that change with the selected attachment: the Edit menu's Cut, Copy, Paste and
// Delete with texts naming what they act on, the Picture/Object popup's items for the
// attachment's type (an embedded object's own verbs, 160-199, among them), and the context menu
// a view opens at the mouse (printing, exporting, copying, pasting, inserting pictures and
// objects, the view's contents and format commands). The main window calls the builders when a
// popup opens; views call them for their context menus.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;
struct ViewState;

// Popup numbers, known by the first anchor command of the popup.
constexpr int kObjPopupEdit = 1;
constexpr int kObjPopupPicture = 4;
constexpr int kObjPopupObject = 12;
constexpr int kObjPopupCopy = 676;
constexpr int kObjPopupExportView = 657;
// The invisible last item of a scrapbook context menu: the popup handling removes it instead of
// building the menu again.
constexpr UINT kObjMenuMarker = 21;
constexpr int kObjFirstVerbCommand = 160;
constexpr int kObjLastVerbCommand = 199;

// The popup's number by its first anchor command (120 Edit, 270 Picture/Object, 140 the object
// popup, 122 the Copy popup, 658 Export View); 0 for any other.
int Ole_PopupNumber(HMENU popup);

void Ole_BuildObjectMenu(int view_kind, FamilyFile* file, std::uint32_t attachment, bool enabled,
                         HMENU popup);
// Takes out of a Picture/Object or object popup what the builder added for an attachment (its
// items, its verbs 160-199 and the separators left at the end), for a view whose selection no
// longer names one.
void Ole_RemoveObjectItems(HMENU popup);
void Ole_AppendCommonItems(int view_kind, HMENU menu, bool keep_accelerators);
void Ole_AppendPictureItems(int view_kind, FamilyFile* file, std::uint32_t attachment, HMENU menu,
                            bool keep_accelerators);
void Ole_AppendObjectVerbs(int view_kind, FamilyFile* file, std::uint32_t attachment, HMENU menu,
                           bool keep_accelerators);

// The context menu of a view as Ole_TrackObjectMenu shows it, built from the main menu (whose
// Export View and Copy popups it borrows); null when the view has none or nothing was added.
// The borrowed popups are detached again by Ole_FreeContextMenu.
HMENU Ole_BuildContextMenu(const ViewState* view, FamilyFile* file, std::uint32_t attachment,
                           HMENU main_menu, bool main_menu_item_selected);
void Ole_FreeContextMenu(HMENU menu, HMENU main_menu);
// Builds and runs the context menu at (x, y) of the window (client coordinates); its commands go
// to the main window.
void Ole_TrackObjectMenu(const ViewState* view, FamilyFile* file, std::uint32_t attachment,
                         HWND window, int x, int y);

// Edit > Paste with the name of what the clipboard offers; with Paste Special grey when it offers
// nothing acceptable or without enabled.
void Ole_UpdatePasteItems(HMENU popup, bool enabled);

// The Edit items while a text field has the focus: with texts (Ole_UpdateEditMenu) or without.
void Ole_UpdateEditMenu(HMENU menu, HWND edit);
void Ole_UpdateEditMenuForEdit(HMENU menu, HWND edit);

// The individuals transfer file (the individuals clipboard family file in the user's private
// folder, which Copy Individuals writes and Paste Individuals reads): its path, and whether it
// is there and not held by another program.
std::string ProgFile_Path();
bool ProgFile_IsUnlocked();
// Deletes it when it is; true when it was deleted.
bool ProgFile_DeleteIfUnlocked();
// Test seam: another place for the transfer file (empty: the user's folder).
void progfile_set_path(const std::string& path);
