// Mnemonics: the letter after '&' in a control's or a menu item's text ("&&" is a plain '&'),
// matched without regard to case. Private to platform/win (dialogs and menus).
#pragma once

#include <string_view>

// The character as the user's locale writes it in upper case (Windows-1252).
char mnemonic_upper(char c);
// The text's mnemonic in upper case; 0 when it has none.
char mnemonic_of(std::string_view text);
inline bool mnemonic_matches(std::string_view text, char c) {
  const char m = mnemonic_of(text);
  return m != 0 && m == mnemonic_upper(c);
}
