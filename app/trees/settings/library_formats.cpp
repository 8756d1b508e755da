// The dialog library's exports, and the records of its hourglass and fan hourglass format sheets,
// filled from the view's property set and stored back after OK.
#include "app/trees/settings/settings_internal.h"
#include "gvxmfc/gvxmfc.h"

SettingsLibrary& Settings_Library() {
  static SettingsLibrary library{
      ::TreeStylesDialog,        ::HrgTreeFormatDialog,          ::FanHrgTreeFormatDialog,
      ::HrgTreeOptionDialog,     ::AncVertTreeGenerationsDialog, ::HrgTreeGenerationsDialog,
      ::AllTreeGenerationsDialog};
  return library;
}

namespace {

constexpr StyleKey kKeyFanDensityAncestors = 0x63800;
constexpr StyleKey kKeyFanFlipText = 0x65800;
constexpr StyleKey kKeyFanDensityDescendants = 0x76000;
constexpr StyleKey kKeyFanShape = 0x76800;

std::uint32_t flag(std::int32_t value) { return value != 0 ? 1 : 0; }

}  // namespace

int HrgFormat_Run(HWND parent, ViewDlgRec* r) {
  TFormat format{};
  format.layout_type = std::int32_t(flag(std::int32_t(Settings_Get(r, kKeyTreeType))));
  format.center_on_page = std::int32_t(Settings_Get(r, kKeyCenter));
  format.same_size_boxes = Settings_Get(r, kKeyVariableSize) == 0 ? 1 : 0;
  format.overlap_page_breaks = std::int32_t(Settings_Get(r, kKeyOverlapPages));
  format.layout_locked = std::int32_t(Settings_Get(r, kKeyBookItem));
  format.general_style_set = r->styleSet;
  format.ancestor_layout = std::int32_t(Settings_Get(r, kKeyLayout));
  format.descendant_layout = std::int32_t(Settings_Get(r, kKeyDescArrangement));
  // join (hourglass charts): the view's ancestors-only switch comes from the chart's record once
  // the hourglass view is in the program; until then the sheet offers both halves.
  format.ancestor_only = 0;
  format.layout_style_set = r->styleSet;
  format.sheet_style_set = r->styleSet;
  const int result = Settings_Library().HrgTreeFormatDialog(parent, &format);
  if (result == 0) return 0;
  Settings_BeginUndo(r, kUndoOpTreeFormat);
  Settings_Set(r, kKeyTreeType, flag(format.layout_type));
  Settings_Set(r, kKeyCenter, std::uint32_t(format.center_on_page));
  Settings_Set(r, kKeyVariableSize, format.same_size_boxes != 0 ? 0 : 1);
  Settings_Set(r, kKeyOverlapPages, std::uint32_t(format.overlap_page_breaks));
  Settings_Set(r, kKeyLayout, std::uint32_t(format.ancestor_layout));
  Settings_Set(r, kKeyDescArrangement, std::uint32_t(format.descendant_layout));
  return result;
}

int FanHrgFormat_Run(HWND parent, ViewDlgRec* r) {
  FanTFormat format{};
  format.type = std::int32_t(flag(std::int32_t(Settings_Get(r, kKeyTreeType))));
  format.shape = std::int32_t(Settings_Get(r, kKeyFanShape));
  format.same_width_boxes = Settings_Get(r, kKeyVariableSize) == 0 ? 1 : 0;
  format.flip_text = std::int32_t(Settings_Get(r, kKeyFanFlipText));
  format.type_locked = std::int32_t(Settings_Get(r, kKeyBookItem));
  format.ancestor_density = std::int32_t(Settings_Get(r, kKeyFanDensityAncestors));
  format.descendant_density = std::int32_t(Settings_Get(r, kKeyFanDensityDescendants));
  const int result = Settings_Library().FanHrgTreeFormatDialog(parent, &format);
  if (result == 0) return 0;
  Settings_BeginUndo(r, kUndoOpFanFormat);
  Settings_Set(r, kKeyTreeType, flag(format.type));
  Settings_Set(r, kKeyFanShape, std::uint32_t(format.shape));
  Settings_Set(r, kKeyVariableSize, format.same_width_boxes != 0 ? 0 : 1);
  Settings_Set(r, kKeyFanFlipText, std::uint32_t(format.flip_text));
  Settings_Set(r, kKeyFanDensityAncestors, std::uint32_t(format.ancestor_density));
  Settings_Set(r, kKeyFanDensityDescendants, std::uint32_t(format.descendant_density));
  return result;
}
