// Reads a dialog template (the extended binary form the resource compiler writes) of a module,
// so that tests can check that a template holds the controls the code fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

struct DialogTemplateControl {
  int id = 0;
  std::string class_name;  // a class atom's number as text ("#128") when given by number
  std::string text;
};

struct DialogTemplateInfo {
  bool ok = false;  // found, and read to its end within its size
  std::uint32_t help_id = 0;
  std::uint32_t style = 0;
  std::string class_name;
  std::string title;
  std::vector<DialogTemplateControl> controls;

  bool has_control(int id) const;
};

DialogTemplateInfo read_dialog_template(HINSTANCE module, const char* name);
