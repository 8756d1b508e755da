/*
 * Turns a failed page fit into a decision. The remedies on offer are packed into a bit mask, the
 * too-big dialog answers with one of them, and that answer may open a second dialog whose outcome
 * settles the BookChoice. Dialogs are looked up in one hook table shared by the whole program; the
 * too-big and text format dialogs fall back to the real ones while their hook is null.
 */
#include "app/trees/pages/book_dialogs.h"

#include "app/views/textfmt/text_format.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"

namespace {

BookDialogHooks g_hooks;

// The view's text format, listed from the view's own screen with its forced text size.
bool text_format(const BookDialogView& view) {
  if (g_hooks.text_format != nullptr) return g_hooks.text_format(view);
  FamilyFile* file = view.file;
  // Without a window or a view state, the size override passed on is 0.
  const ViewState* v = view.window != nullptr ? View_GetState(view.window) : nullptr;
  HDC dc = GetDC(view.window);
  const int changed = TextFormat_Dialog(
      view.window, view.settings, View_KindToStyleSet(std::uint16_t(view.kind)), &file, dc,
      TextFormatScope{}, v != nullptr ? v->items.fontSizeOverride : 0, 0);
  ReleaseDC(view.window, dc);
  return changed != 0;
}

}  // namespace

// Replaces the whole table, so a caller that wants to keep the other hooks starts from a copy of
// Book_DialogHooks().
void Book_SetDialogHooks(const BookDialogHooks& hooks) { g_hooks = hooks; }
const BookDialogHooks& Book_DialogHooks() { return g_hooks; }

int Book_TooBigDialog(HWND window, int remedies, int kind) {
  if (g_hooks.too_big != nullptr) return g_hooks.too_big(window, remedies, kind);
  return ViewTooBig_Dialog(window, remedies, kind);
}

BookChoice Book_TooBigChoice(const BookDialogView& view, bool can_undo, bool custom_tree) {
  int remedies = kTooBigReduceItems | kTooBigChangeFont;
  if (can_undo) remedies |= kTooBigUndo;
  if (custom_tree) remedies |= kTooBigCustomTree;
  const int answer = Book_TooBigDialog(view.window, remedies, view.kind);
  switch (answer) {
    case kTooBigReduceItems:
      // A cancelled dialog changed nothing: the layout stops, and nothing is undone.
      return g_hooks.field_selection != nullptr && g_hooks.field_selection(view)
                 ? BookChoice::kBuildAgain
                 : BookChoice::kStop;
    case kTooBigChangeFont:
      return text_format(view) ? BookChoice::kBuildAgain : BookChoice::kStop;
    case kTooBigCustomTree:
      // An answer that was not on offer counts as a stop, whatever a hook returns; Undo below is
      // held to the same rule.
      return custom_tree ? BookChoice::kCustomTree : BookChoice::kStop;
    case kTooBigUndo:
      return can_undo ? BookChoice::kUndo : BookChoice::kStop;
    default:
      return BookChoice::kStop;
  }
}
