/*
 * Shows the outcome of a search and the notice about one individual, both as modal dialogs fed
 * from a record on the caller's stack. Each public function fills its record and passes its
 * address to GvxDlg_Box; the dialog procedure binds it on WM_INITDIALOG and takes its texts from
 * it. The result dialog hands its OK or Cancel back to the caller, while the notice reports 1
 * whatever happens.
 */
#include "app/kithseekcd/dialogs/ks_results.h"

#include <algorithm>
#include <string>

#include "app/kithseekcd/dialogs/ks_dialog_texts.h"
#include "app/records/fact_display.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kResultsTitlePoints = 12;

void results_init(HWND dialog, const KsResultsRecord* r) {
  KsDlg_SetTitleFont(dialog, kKsResultsTitle, kResultsTitlePoints);
  // The rating string is found by subtracting the stars, so they must not exceed five;
  // KsReport_ResultsDialog sees to that. Three stars give 1996 + 5 - 3 = 1998.
  if (r->stars != 0) {
    KsDlg_SetText(dialog, kKsResultsTitle, KsDlg_String(kStrKsResultsFound));
    const unsigned count = r->new_count > 1 ? kStrKsResultsMany : kStrKsResultsFew;
    KsDlg_SetText(
        dialog, kKsResultsCount,
        KsDlg_StringNumbers(count, static_cast<long>(r->new_count), static_cast<long>(r->stars)));
    // Five stars say 1996, one star 2000.
    const unsigned rating = kStrKsResultsFiveStars + kKsResultsStars - r->stars;
    KsDlg_SetText(dialog, kKsResultsRating, KsDlg_String(rating));
  } else {
    KsDlg_SetText(dialog, kKsResultsTitle, KsDlg_String(kStrKsResultsNone));
    // Without stars the total tells two cases apart: matches that are all old, or no matches,
    // which alone also gets a text in the rating's place.
    KsDlg_SetText(dialog, kKsResultsCount,
                  KsDlg_String(r->total != 0 ? kStrKsResultsNoNew : kStrKsResultsNoMatches));
    if (r->total == 0)
      KsDlg_SetText(dialog, kKsResultsRating, KsDlg_String(kStrKsResultsNoneAtAll));
  }
  // The first `stars` stars stay beside the Kithseek picture.
  for (int id = kKsResultsFirstStar + kKsResultsStars - 1;
       id >= kKsResultsFirstStar + static_cast<int>(r->stars); --id) {
    // Hides from the last star down: three stars hide 108 and 107 and leave 104 to 106. Five hide
    // none, zero hides all five.
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  }
}

LRESULT results_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    results_init(dialog, GvxDlg_BindRecord<KsResultsRecord>(dialog, lparam, kKsResultsTag));
    return 0;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    Dialog_End(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

LRESULT ind_warn_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    const KsIndWarnRecord* r = GvxDlg_BindRecord<KsIndWarnRecord>(dialog, lparam, kKsIndWarnTag);
    const std::string name = Ind_FormatName(r->file, r->individual, 0, 0, 1, 0);
    KsDlg_SetText(dialog, kKsIndWarnText, KsDlg_StringText(kStrKsIndWarn, name));
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kKsIndWarnOff) {
    // The switch is handled at the click, so closing with Cancel does not take it back.
    KsDlg_CheckBoxToSwitch(dialog, kKsIndWarnOff, kLabelKithseekCustom);
    return 0;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    Dialog_End(dialog, 1);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

bool KsReport_ResultsDialog(HWND parent, std::uint32_t stars, std::uint32_t new_count,
                            std::uint32_t total) {
  KsResultsRecord record;
  record.stars = std::min<std::uint32_t>(stars, kKsResultsStars);
  record.new_count = new_count;
  record.total = total;
  return GvxDlg_Box(Label(kLabelKsResults), parent, results_proc, nullptr,
                    reinterpret_cast<LPARAM>(&record)) == 1;
}

int KsReport_IndWarnDialog(HWND parent, FamilyFile* file, std::uint32_t individual) {
  // With the notices switched off the caller gets the same 1 as after a shown notice.
  if (!KsDlg_Switch(kLabelKithseekCustom)) return 1;
  KsIndWarnRecord record;
  record.file = file;
  record.individual = individual;
  GvxDlg_Box(Label(kLabelKsIndWarn), parent, ind_warn_proc, nullptr,
             reinterpret_cast<LPARAM>(&record));
  return 1;
}
