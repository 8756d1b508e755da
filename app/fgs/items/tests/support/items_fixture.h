// The items dialogs in the real main frame: the settings dialogs' family file of three
// generations with the ancestor and descendant trees, Items to Include installed on view command
// 290 as the program's start-up installs it, and helpers to read a view's included items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/trees/settings/tests/support/settings_fixture.h"

class ItemsTest : public SettingsTest {
 protected:
  void SetUp() override;

  // Item n's field code and the included list of a set as stored.
  std::vector<std::uint32_t> Included(int set);
  void Include(int set, const std::vector<std::uint32_t>& codes);
  void PutItem(int set, StyleKey base, int n, std::uint32_t value);
  std::uint32_t GetItem(int set, StyleKey base, int n);
  // The texts of a list box of a dialog, and its selected positions.
  static std::vector<std::string> ListTexts(HWND dialog, int id);
  static std::vector<int> Selected(HWND dialog, int id);
  // Selects position p of a list box as the user's click does (single selection).
  static void Pick(HWND dialog, int id, int p);
  // Every entry of a set, key and value, to compare a set byte for byte before and after.
  std::vector<std::pair<StyleKey, std::uint32_t>> Snapshot(int set);
};
