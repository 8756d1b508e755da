// The viewer's dialogs that the CD open needs live above it (app/kithseekcd/dialogs). The open
// reaches them through this table, which the dialogs' start-up (`KsInfo_Start`) fills; until
// then a first CD open that fails reports its error.
#pragma once

struct KsViewRecord;

struct KsDialogCalls {
  // The purchase offer (dialogs): returns when the user chose Retry, else ends the action with
  // 161.
  void (*purchaseOffer)(KsViewRecord* record) = nullptr;
};

void KsView_SetDialogCalls(const KsDialogCalls& calls);
const KsDialogCalls& KsView_DialogCalls();
