// Menu operations that every window of the program uses instead of the raw menu calls: items by
// command id, whole popups of the main menu by popup number (through the anchor table), the
// retrying calls, and the round check mark of radio-style choices.
//
// A popup number names a popup of "GVXMenuMain" through its anchor: a command that lives in that
// popup and nowhere else. Numbers without a row have no anchor; operations by popup number do
// nothing for them, or when the anchor is not in the menu.
#pragma once

#include <span>

#include "platform/win/menu.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr ErrorCode kErrLoadMenu = 408;
constexpr ErrorCode kErrMenuItemCount = 409;
constexpr ErrorCode kErrWindowMenu = 410;
constexpr ErrorCode kErrCreatePopup = 412;

struct MenuAnchor {
  int popup;
  int anchor;
};
// The 23 anchors, in search order.
std::span<const MenuAnchor> Menu_AnchorTable();

// Popup numbers of the main menu.
constexpr int kPopupFile = 0;
constexpr int kPopupEdit = 1;
constexpr int kPopupView = 2;
constexpr int kPopupPeople = 3;
constexpr int kPopupPicture = 4;
constexpr int kPopupContents = 5;
constexpr int kPopupFormat = 6;
constexpr int kPopupHelp = 8;
constexpr int kPopupIndividualPages = 9;
constexpr int kPopupMarriagePages = 10;
constexpr int kPopupFixRelationships = 11;
constexpr int kPopupBooks = 15;
constexpr int kPopupInternet = 16;
constexpr int kPopupReport = 208;
constexpr int kPopupAncestorKinds = 415;
constexpr int kPopupDescendantKinds = 416;
constexpr int kPopupHourglassKinds = 417;
constexpr int kPopupKithseek = 424;
constexpr int kPopupExportView = 657;
constexpr int kPopupCopy = 676;

// Loads a menu resource; a failure raises 408 (retryable) and tries again.
HMENU Menu_Load(HINSTANCE instance, const char* name);
// A negative count raises 409 (retryable) and asks again.
int Menu_GetItemCount(HMENU menu);
// No menu bar raises 410 (retryable) and asks again.
HMENU Menu_GetForWindow(HWND window);
// A failure raises 412 (retryable) and tries again.
HMENU Menu_CreatePopup();
// Destroys the popup when there is one and clears the caller's variable.
void Menu_DestroyPopup(HMENU* menu);

// The menu that holds the item with command id `id` (depth first; a submenu is searched where it
// stands). The parent and position of the last submenu entered on the way are stored when asked.
// Null when no item matches.
HMENU Menu_FindPopup(HMENU menu, int id, HMENU* parent = nullptr, int* position = nullptr);
// −1 for a number without anchor.
int Menu_GetAnchorId(int popup);
// The number of the first anchor, in table order, that is an item of the popup; −1 for none.
int Menu_GetPopupNumber(HMENU popup);

void Menu_CheckItem(HMENU menu, int id);
void Menu_UncheckItem(HMENU menu, int id);
void Menu_EnableItem(HMENU menu, int id);
void Menu_GrayItem(HMENU menu, int id);
void Menu_CheckPopup(HMENU menu, int popup);
void Menu_UncheckPopup(HMENU menu, int popup);
void Menu_EnablePopup(HMENU menu, int popup);
void Menu_GrayPopup(HMENU menu, int popup);
// Deletes the popup's entry from its parent; with a window, redraws its menu bar.
void Menu_DeletePopup(HWND window, HMENU menu, int popup);
// Every item with a command id other than 0 (submenu entries included, separators not).
void Menu_EnableAll(HMENU popup);
void Menu_GrayAll(HMENU popup);
// Checks the item `id` and unchecks every other item of the popup (ids 0 and −1 left alone).
void Menu_CheckOnlyInPopup(HMENU popup, int id);
// For every id first..last: checked when it equals `id`, else unchecked.
void Menu_CheckRange(HMENU menu, int first, int last, int id);
BOOL Menu_Modify(HMENU menu, UINT position, UINT flags, UINT_PTR new_id, const char* text);
void Menu_SetItemText(HMENU menu, int id, const char* text);
void Menu_SetItemTextId(HMENU menu, int id, unsigned string_id);
void Menu_SetPopupText(HMENU menu, int popup, const char* text);
void Menu_SetPopupTextId(HMENU menu, int popup, unsigned string_id);
BOOL Menu_AppendItem(HMENU menu, UINT flags, UINT_PTR id, const char* text);
BOOL Menu_InsertItem(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
BOOL Menu_DeleteItem(HMENU menu, UINT position, UINT flags);
// Unless keep_tab, cuts the caller's text at its first tab (the accelerator hint) before appending.
BOOL Menu_AppendItemText(HMENU menu, UINT flags, UINT_PTR id, char* text, bool keep_tab);
// The round dot as the item's checked mark.
void Menu_SetDotMark(HMENU menu, int id);
void Menu_SetPopupDotMark(HMENU menu, int popup);
void Menu_CreateCheckBitmaps();
void Menu_DeleteCheckBitmaps();
// The dot bitmap (null outside start-up and shutdown).
HBITMAP Menu_DotBitmap();
