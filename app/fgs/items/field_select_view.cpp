// Items to Include as a view command: the dialog opens over the main window with the view's
// property set and the document's family file.
#include "app/fgs/items/field_select.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/window/view_kinds.h"

int FieldSel_ViewCommand(HWND view, StyleSet set, int set_number, FrameDoc* doc, int /*kind*/) {
  if (doc == nullptr || doc->file == nullptr) return 0;
  const ViewState* v = View_GetState(view);
  HWND parent = doc->owner != nullptr ? doc->owner : view;
  return FieldSel_Box(parent, set, set_number, &doc->file, nullptr,
                      v != nullptr ? v->items.fontSizeOverride : 0, 0);
}
