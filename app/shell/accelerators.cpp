/*
 * Loads two accelerator tables and keeps a third handle on the one that suits the current view;
 * selecting a view swaps that handle and loads nothing. App_LoadAccelerators has to run first,
 * because the handles are null until then.
 */
#include "app/shell/accelerators.h"

#include "app/shell/view_kind_ids.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

HACCEL main_table = nullptr;
HACCEL kithseek_table = nullptr;
HACCEL active_table = nullptr;

}  // namespace

void App_LoadAccelerators() {
  main_table = LoadAccelerators(Instance(), Label(48));
  kithseek_table = LoadAccelerators(Instance(), Label(49));
  active_table = main_table;
}

void App_SelectAccelerators(int view_kind) {
  switch (view_kind) {
    case kViewKindArchiveCdViewer:
      active_table = kithseek_table;
      break;
    case kViewKindTextEditor:
      active_table = nullptr;
      break;
    default:
      active_table = main_table;
      break;
  }
}

HACCEL App_ActiveAccelerators() { return active_table; }
HACCEL App_MainAccelerators() { return main_table; }
