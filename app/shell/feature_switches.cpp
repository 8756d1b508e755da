/*
 * Reads a switch's text as a number; text without leading digits counts as 0.
 */
#include "app/shell/feature_switches.h"

#include <cstdlib>

#include "wrapper/string_res.h"

bool Feature_IsOff(unsigned switch_id) { return std::atoi(String_Load(switch_id)) != 0; }
