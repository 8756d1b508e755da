// The standard controls as system classes: "button", "static", "edit", "listbox", "combobox",
// "scrollbar", the combo box's drop-down list "ComboLBox" and the tooltip "tooltips_class32".
// Every module finds them after its own and the global classes.
#pragma once

// Registers the classes once; the window system calls it before it looks up a system class.
void controls_register_system_classes();
