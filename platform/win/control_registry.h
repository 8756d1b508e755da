// The standard controls as system classes: "button", "static", "edit", "listbox", "combobox",
// "scrollbar", the combo box's drop-down list "ComboLBox", and the common controls: the tooltip
// "tooltips_class32", the up-down "msctls_updown32", the tab control "SysTabControl32", the list
// view "SysListView32" and the rich-edit "RICHEDIT". Every module finds them after its own and
// the global classes.
#pragma once

// Registers the classes once; the window system calls it before it looks up a system class.
void controls_register_system_classes();
