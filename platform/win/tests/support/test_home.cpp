/*
 * Points GENVORA_HOME at a per-process path under /tmp, unless the variable is already set.
 */
#include "platform/win/tests/support/test_home.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

void use_test_home() {
  if (::getenv("GENVORA_HOME") != nullptr) return;
  const std::string home = "/tmp/gvx_test_home_" + std::to_string(::getpid());
  ::setenv("GENVORA_HOME", home.c_str(), 1);
}
