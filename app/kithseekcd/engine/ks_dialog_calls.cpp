/*
 * Keeps one shared table of dialog callbacks, replaced whole on each set; its members are null
 * until then.
 */
#include "app/kithseekcd/engine/ks_dialog_calls.h"

namespace {
KsDialogCalls dialog_calls;
}  // namespace

void KsView_SetDialogCalls(const KsDialogCalls& calls) { dialog_calls = calls; }

const KsDialogCalls& KsView_DialogCalls() { return dialog_calls; }
