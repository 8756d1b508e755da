/*
 * Points the usage recorder at usage.log when the setting is on and ensure_config_folder succeeds;
 * otherwise, and at shutdown, it passes null instead.
 */
#include "wrapper/usage.h"

#include <string>

#include "platform/usage/usage.h"
#include "platform/win/folders.h"
#include "wrapper/ini.h"

namespace {
constexpr const char* kSectionUsage = "Usage";
}  // namespace

int Usage_Initialize() {
  if (Ini_GetBool(kSectionUsage, "Record", 0) == 0 || !ensure_config_folder()) {
    usage_record_to(nullptr);
    return 0;
  }
  usage_record_to((config_folder() + "/usage.log").c_str());
  return 1;
}

void Usage_Uninitialize() { usage_record_to(nullptr); }
