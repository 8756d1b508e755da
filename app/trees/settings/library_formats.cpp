// The dialog library's exports, and the records of its hourglass and fan hourglass format sheets,
// filled from the view's property set and stored back after OK.
#include "app/shell/view_kind_ids.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_internal.h"
#include "app/views/window/view_state.h"
#include "gvxmfc/gvxmfc.h"

// The entries are filled by position, so their order must match the fields of SettingsLibrary. The
// reference is to one shared, changeable object: replacing an entry affects every later call made
// through it.
SettingsLibrary& Settings_Library() {
  static SettingsLibrary library{
      ::TreeStylesDialog,        ::HrgTreeFormatDialog,          ::FanHrgTreeFormatDialog,
      ::HrgTreeOptionDialog,     ::AncVertTreeGenerationsDialog, ::HrgTreeGenerationsDialog,
      ::AllTreeGenerationsDialog};
  return library;
}

namespace {

// Any value other than 0 becomes 1, so a stored 2 reaches the dialog as 1.
std::uint32_t flag(std::int32_t value) { return value != 0 ? 1 : 0; }

}  // namespace

// The values are copied into the library's record, the dialog edits that copy, and a result other
// than 0 copies them back. A result of 0 leaves the property set untouched and starts no undo
// step. The lock, ancestor_only and the three style set fields only inform the dialog and are not
// stored.
int HrgFormat_Run(HWND parent, ViewDlgRec* r) {
  TFormat format{};
  // The type is reduced to 0 or 1 on the way in and again on the way out, so an OK replaces a
  // stored 2 with 1 even if the user changed nothing.
  format.layout_type = std::int32_t(flag(std::int32_t(Settings_Get(r, kStyleKeyTreeType))));
  format.center_on_page = std::int32_t(Settings_Get(r, kStyleKeyCenter));
  // The stored key means the opposite of the check: variable size 0 shows as same size 1, and
  // storing turns it round again. Both lines must change together.
  format.same_size_boxes = Settings_Get(r, kStyleKeyVariableSize) == 0 ? 1 : 0;
  format.overlap_page_breaks = std::int32_t(Settings_Get(r, kStyleKeyOverlapPages));
  format.layout_locked = std::int32_t(Settings_Get(r, kStyleKeyBookItem));
  format.general_style_set = r->styleSet;
  format.ancestor_layout = std::int32_t(Settings_Get(r, kStyleKeyLayout));
  format.descendant_layout = std::int32_t(Settings_Get(r, kStyleKeyDescArrangement));
  // The vertical ancestor tree shows no descendants: its sheet offers the ancestors' layouts only.
  format.ancestor_only = r->view != nullptr && r->view->kind == kViewKindVerticalAncestorTree;
  format.layout_style_set = r->styleSet;
  format.sheet_style_set = r->styleSet;
  const int result = Settings_Library().HrgTreeFormatDialog(parent, &format);
  if (result == 0) return 0;
  // The step is started before the first write so that the six values belong to it. They are
  // written whether or not they differ from before.
  Settings_BeginUndo(r, kUndoOpTreeFormat);
  Settings_Set(r, kStyleKeyTreeType, flag(format.layout_type));
  Settings_Set(r, kStyleKeyCenter, std::uint32_t(format.center_on_page));
  Settings_Set(r, kStyleKeyVariableSize, format.same_size_boxes != 0 ? 0 : 1);
  Settings_Set(r, kStyleKeyOverlapPages, std::uint32_t(format.overlap_page_breaks));
  Settings_Set(r, kStyleKeyLayout, std::uint32_t(format.ancestor_layout));
  Settings_Set(r, kStyleKeyDescArrangement, std::uint32_t(format.descendant_layout));
  return result;
}

// Works like HrgFormat_Run(), with the fan's shape, text flip and two densities in place of the
// layouts. type_locked is read from the book item key and is not written back.
int FanHrgFormat_Run(HWND parent, ViewDlgRec* r) {
  FanTFormat format{};
  format.type = std::int32_t(flag(std::int32_t(Settings_Get(r, kStyleKeyTreeType))));
  format.shape = std::int32_t(Settings_Get(r, kStyleKeyFanShape));
  // Inverted here and at the store below, as in the hourglass sheet.
  format.same_width_boxes = Settings_Get(r, kStyleKeyVariableSize) == 0 ? 1 : 0;
  format.flip_text = std::int32_t(Settings_Get(r, kStyleKeyFanFlipText));
  format.type_locked = std::int32_t(Settings_Get(r, kStyleKeyBookItem));
  format.ancestor_density = std::int32_t(Settings_Get(r, kStyleKeyFanDensityAncestors));
  format.descendant_density = std::int32_t(Settings_Get(r, kStyleKeyFanDensityDescendants));
  const int result = Settings_Library().FanHrgTreeFormatDialog(parent, &format);
  if (result == 0) return 0;
  Settings_BeginUndo(r, kUndoOpFanFormat);
  Settings_Set(r, kStyleKeyTreeType, flag(format.type));
  Settings_Set(r, kStyleKeyFanShape, std::uint32_t(format.shape));
  Settings_Set(r, kStyleKeyVariableSize, format.same_width_boxes != 0 ? 0 : 1);
  Settings_Set(r, kStyleKeyFanFlipText, std::uint32_t(format.flip_text));
  Settings_Set(r, kStyleKeyFanDensityAncestors, std::uint32_t(format.ancestor_density));
  Settings_Set(r, kStyleKeyFanDensityDescendants, std::uint32_t(format.descendant_density));
  return result;
}
