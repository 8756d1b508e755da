/*
 * Registers the control classes on the first call only; the flag is set before the work, so a
 * nested call returns at once.
 */
#include "platform/win/control_registry.h"

#include "platform/win/control_internal.h"

void controls_register_system_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  register_button_class();
  register_static_class();
  register_edit_class();
  register_list_box_class();
  register_combo_box_class();
  register_scroll_bar_class();
  register_tooltip_class();
  register_up_down_class();
  register_tab_control_class();
  register_list_view_class();
  register_rich_edit_class();
}
