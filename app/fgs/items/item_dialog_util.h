// Control and key helpers shared by the item dialogs (private to this folder).
#pragma once

#include <cstdint>
#include <string>

#include "app/fgs/items/item_format.h"
#include "app/names/style_set.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "wrapper/dialog_manager.h"

namespace items {

bool IsOn(HWND dialog, int id);
void SetOn(HWND dialog, int id, bool on);
void Enable(HWND dialog, int id, bool enabled);
bool IsEnabled(HWND dialog, int id);
// The text of a control, at most max characters.
std::string Text(HWND dialog, int id, int max);
void SetText(HWND dialog, int id, const std::string& text);

// The item's keys (base | sub-index) in the request's set, and set-level keys.
std::uint32_t Get(const ItemFormatRequest* r, StyleKey base);
void Put(const ItemFormatRequest* r, StyleKey base, std::uint32_t value);
std::uint32_t GetSet(const ItemFormatRequest* r, StyleKey key);
void PutSet(const ItemFormatRequest* r, StyleKey key, std::uint32_t value);

// Ties the request to the dialog as every format dialog does when it opens.
ItemFormatRequest* Attach(HWND dialog, LPARAM lparam);
// The list entry of the item refreshed, when the request names a list.
void RefreshEntry(const ItemFormatRequest* r);
// The list entry replaced by text, selected.
void ReplaceEntry(const ItemFormatRequest* r, const std::string& text);

// Adds the texts of strings first..last to a list box or combo box.
void FillList(HWND dialog, int id, unsigned first, unsigned last, bool combo);

// Controls the name dialogs share.
constexpr int kIdUseAka = 1002;
constexpr int kIdCaps = 1003;
constexpr int kIdWrap = 1004;
constexpr int kIdMarried = 1016;
constexpr int kIdSource = 1017;
constexpr int kIdSourceLabel = 1018;
constexpr int kIdFull = 1019;
constexpr int kIdShort = 1020;
constexpr int kIdFullSample = 1021;
constexpr int kIdShortSample = 1022;
constexpr int kIdEmptyLabels = 1023;
constexpr int kIdInstead = 1024;
constexpr int kIdBetween = 1025;

// The frame of every format dialog: at its opening the request is tied to it (attach; a nested
// dialog without a request of its own finds its parent's) and open runs; OK ends it with 1 when
// ok answers true; Cancel ends it with 0; every other command goes to click with its id and
// notification.
template <typename Open, typename Ok, typename Click>
LRESULT FormatProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, bool attach, Open open,
                   Ok ok, Click click) {
  if (message == WM_INITDIALOG) {
    ItemFormatRequest* r = attach ? Attach(dialog, lparam) : ItemFmt_Request(dialog);
    if (r != nullptr) open(dialog, r);
    return 1;
  }
  if (message != WM_COMMAND) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  ItemFormatRequest* r = ItemFmt_Request(dialog);
  if (r == nullptr) return 0;
  const int id = LOWORD(wparam);
  if (id == IDOK) {
    if (ok(dialog, r)) EndDialog(dialog, 1);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, 0);
  } else {
    click(dialog, r, id, int(HIWORD(wparam)));
  }
  return 0;
}

}  // namespace items
