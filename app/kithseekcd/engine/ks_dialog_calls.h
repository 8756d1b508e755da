// The viewer's dialogs that the CD open and the index list need live above them
// (app/kithseekcd/dialogs). They reach them through this table, which the dialogs' start-up
// (`KsInfo_Start`) fills; until then a first CD open that fails reports its error and the index
// list's overflow button opens nothing.
#pragma once

#include "platform/win/types.h"

struct AdbText;
struct KsIndexList;
struct KsViewRecord;

struct KsDialogCalls {
  // The purchase offer (dialogs): returns when the user chose Retry, else ends the action with
  // 161.
  void (*purchaseOffer)(KsViewRecord* record) = nullptr;
  // The record-text overflow dialog (dialogs) for the list's current entry, whose line
  // `ellipsisItem` was cut: its title and body texts, held by the list.
  void (*ellipses)(HWND list_window, KsViewRecord* record, KsIndexList* list, AdbText* title,
                   AdbText* body) = nullptr;
  // To Order (dialogs): the viewer's Open on a name-index entry whose data CD is not registered.
  void (*toOrder)(KsViewRecord* record, HWND parent) = nullptr;
};

void KsView_SetDialogCalls(const KsDialogCalls& calls);
const KsDialogCalls& KsView_DialogCalls();
