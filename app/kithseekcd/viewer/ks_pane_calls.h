// The pane sets the viewer installs when it opens a CD live above the viewer (app/kithseekcd/panes
// builds their pages around the index list, which itself draws with the viewer). The open reaches
// them through this table, which the panes' start-up (`ArchPanes_Start`) fills; until then a CD
// opens without panes. The same start-up fills the print of marked entries (app/kithseekcd/print,
// the marked-entry list report above the viewer), which the viewer's Print and Copy reach.
#pragma once

#include "app/kithseekcd/engine/ks_view_record.h"

struct KsPaneSetCalls {
  // Pane set A (name-index CDs, window mode 1) and B (archive CDs, window mode 2): install the
  // set's hooks, the Search button and the first page; 1 when installed.
  int (*installA)(KsViewRecord* record) = nullptr;
  int (*installB)(KsViewRecord* record) = nullptr;
  // The marked entries of the current tab printed (command 106) or copied (122) as the
  // marked-entry list report.
  void (*printMarked)(HWND window, int command) = nullptr;
};

void ArchCD_SetPaneSetCalls(const KsPaneSetCalls& calls);
const KsPaneSetCalls& ArchCD_PaneSetCalls();

// The Search button (1001) at the top right of the pane area, unless the CD's folder holds VU.INI
// and the CD is numbered 9899 or below; the button, or null.
HWND ArchCD_CreateSearchButton(KsViewRecord* record);
