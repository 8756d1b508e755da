/*
 * Gets the text of one citation by having Citation_ComposeText build the wide footnote in a static
 * buffer, reused by every call, and then narrowing as much of it as fits.
 */
#include "app/sources/citation_text.h"

#include <algorithm>
#include <string>

#include "app/names/citation.h"
#include "platform/win/code_page.h"

void Citation_FieldText(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                        std::uint32_t n, std::uint32_t value_index, std::uint32_t format, char* out,
                        std::size_t size) {
  if (size == 0) return;
  static char16_t footnote[kCitationFootnoteUnits];
  Citation_ComposeText(file, record, marriage, FIELDCODE(code), n, value_index, format, footnote,
                       kCitationFootnoteUnits);
  // The code page has one byte a character: the text is cut to the room by characters.
  const int length =
      static_cast<int>(std::min(std::char_traits<char16_t>::length(footnote), size - 1));
  const int written =
      length == 0 ? 0
                  : WideCharToMultiByte(CP_ACP, 0, footnote, length, out, length, nullptr, nullptr);
  // An explicit length converts no terminator, so it is added here; a failed conversion returns 0
  // and leaves an empty string.
  out[written] = '\0';
}
