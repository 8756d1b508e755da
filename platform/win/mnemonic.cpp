/*
 * Finds the character after the first unpaired '&' and upper-cases it through the user's locale; a
 * final '&' marks nothing.
 */
#include "platform/win/mnemonic.h"

#include "platform/win/nls.h"

char mnemonic_upper(char c) {
  char out = c;
  if (LCMapString(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, &c, 1, &out, 1) != 1) return c;
  return out;
}

char mnemonic_of(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return mnemonic_upper(text[i + 1]);
  }
  return 0;
}
