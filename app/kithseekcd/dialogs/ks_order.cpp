/*
 * Puts up the purchase offer and To Order, and registers both, together with the record-text
 * dialog, in the table the viewer calls its dialogs through; KsInfo_Start must have run before
 * that table leads here. The offer can open To Order on top of itself. The offer's answer travels
 * back as the code given to Dialog_End, which decides whether the caller carries on, while To
 * Order's answer is dropped.
 */
#include "app/kithseekcd/dialogs/ks_order.h"

#include <cstdlib>

#include "app/kithseekcd/dialogs/ks_info.h"
#include "app/kithseekcd/engine/ks_dialog_calls.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/browser.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/flex_text.h"

namespace {

struct TextFont {
  int control;
  const char* face;
  int points;
  BOOL bold;
};
constexpr TextFont kToOrderFonts[] = {
    {300, "Times New Roman", 14, TRUE}, {301, "Arial", 8, TRUE},  {302, "Arial", 8, FALSE},
    {303, "Arial", 8, FALSE},           {304, "Arial", 8, FALSE}, {305, "Arial", 8, TRUE},
    {307, "Arial", 10, TRUE},
};

// The product number is kept as text, and strtoul reads its leading digits: "110" gives 110, and
// text that starts with no number gives 0, the same as having no viewer.
unsigned long store_product(const KsViewRecord* record) {
  if (record == nullptr) return 0;
  return std::strtoul(record->cdProduct, nullptr, 10);
}

LRESULT to_order_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    GvxDlg_BindRecord<KsToOrderRecord>(dialog, lparam, kKsToOrderTag);
    for (const TextFont& f : kToOrderFonts) {
      FlexText_SetFont(GetDlgItem(dialog, f.control), f.face, f.points, f.bold, FALSE, FALSE);
    }
    return 1;
  }
  if (message == WM_COMMAND) {
    switch (LOWORD(wparam)) {
      case IDOK:
        Dialog_End(dialog, 1);
        return 0;
      case IDCANCEL:
        Dialog_End(dialog, 0);
        return 0;
      case kKsToOrderOnline: {
        const auto* r =
            reinterpret_cast<const KsToOrderRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
        const int code = Online_OpenCdStore(store_product(r->viewer));
        // A failure is reported while the dialog is still up to own the message; To Order then
        // closes whether or not the store opened.
        if (code != 0) Online_ReportError(dialog, code);
        Dialog_End(dialog, 1);
        return 0;
      }
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

LRESULT purchase_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) {
    switch (LOWORD(wparam)) {
      case kKsPurchaseRetry:
        Dialog_End(dialog, 1);
        return 0;
      case IDCANCEL:
        Dialog_End(dialog, 0);
        return 0;
      case kKsOrderButton:
        // No Dialog_End here: the offer is still open when To Order returns, so the user can go on
        // to Retry or Cancel.
        KsToOrder_Show(nullptr, dialog);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

void KsToOrder_Show(KsViewRecord* record, HWND parent) {
  KsToOrderRecord data;
  data.viewer = record;
  GvxDlg_Box(kKsToOrderTemplate, parent, to_order_proc, nullptr, reinterpret_cast<LPARAM>(&data));
}

void KsPurchase_Offer(KsViewRecord* record) {
  HWND parent = record != nullptr ? record->hwnd : nullptr;
  // Only Retry's 1 lets the caller go on; any other answer reaches Error.
  if (GvxDlg_Box(kKsPurchaseTemplate, parent, purchase_proc, nullptr, 0) == 1) return;
  Error(kErrSilent, 0);
}

void KsInfo_Start() {
  KsDialogCalls calls;
  calls.purchaseOffer = KsPurchase_Offer;
  calls.ellipses = KsEllipses_Show;
  calls.toOrder = KsToOrder_Show;
  KsView_SetDialogCalls(calls);
}
