#include "app/records/tests/support/data_layer.h"

#include <gtest/gtest.h>

#include "app/records/data_start.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

void StartDataLayer() {
  Ini_Initialize(nullptr);
  String_Initialize();
  // Without the texts a new file gets empty fact labels: a test would see a file no user has.
  ASSERT_NE(String_Library(), nullptr) << "the string pack is missing from the data folder";
  Data_Start();
  Locale_Initialize();
}
