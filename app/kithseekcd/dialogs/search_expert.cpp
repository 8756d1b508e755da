// Not built yet: the dialogs answer as cancelled.
#include "app/kithseekcd/dialogs/search_expert.h"

int KsSearchExpert_Run(HWND, KsViewRecord*) { return kKsExpertCancelled; }

int KsCopyDlg_Run(HWND, KsViewRecord*, int mode) {
  if (mode < kKsCopyInformation || mode > kKsCopyMarriage) return kKsExpertNew;
  return kKsExpertCancelled;
}
