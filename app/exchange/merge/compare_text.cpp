/*
 * Turns stored values into the short texts of the comparison dialogs. A source field is read,
 * loses its line end, is cut to a window around an offset and lands in one static buffer. A walk
 * over the fields of two sources supplies such offsets, one with each field that differs.
 */
#include "app/exchange/merge/compare_text.h"

#include <cstring>

#include "app/exchange/merge/compare_dialogs.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/records/field_codes.h"
#include "wrapper/string_res.h"

void MergeDlg_TrimLineEnd(std::string* text) {
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!text->empty() && text->back() == '\r') text->pop_back();
}

std::string MergeDlg_TextWindow(std::string text, std::uint32_t offset) {
  const std::size_t n = text.size();
  if (n > kCompareWindowChars) {
    std::size_t o = offset;
    // With 300 characters, offset 290 is pulled back to 200, so s is 180 and the last 120
    // characters show; offset 150 gives s = 130 and both ends are cut.
    if (n < o + 100) o = n - 100;
    if (o < 20) o = 20;
    const std::size_t s = o - 20;
    const bool cut_end = s + kCompareWindowChars < n;
    // A cut end shows characters s + 117 to s + 120 as " ...": 121 characters in all.
    text = text.substr(s, cut_end ? kCompareWindowChars + 1 : kCompareWindowChars);
    if (s > 0) text.replace(0, 4, "... ");
    if (cut_end) text.replace(117, 4, " ...");
  }
  if (text.empty()) return String_Load(kStrCompareEmpty);
  return text;
}

std::uint32_t MergeDlg_FieldStyle(FamilyFile* file, std::uint32_t code) {
  // The shared-spouse pseudo code shows the spouse's name.
  if (code == 340) return 1;
  switch (Field_GetValueType(file, code)) {
    case kValuePersonalName:
      return 1;
    case kValueCitationList:
      return 1536;
    default:
      return 0;
  }
}

// A list needs room for eight entries: seven fields and the terminator.
int MergeDlg_DiffSources(FamilyFile* file, std::uint32_t source1, std::uint32_t source2,
                         FactPair* list) {
  static constexpr FIELDCODE kCompared[] = {SRC_AUTHOR,   SRC_PUBFACTS, SRC_MEDIUM, SRC_CALLNUM,
                                            SRC_LOCATION, SRC_COMMENTS, SRC_QUALITY};
  int count = 0;
  for (FIELDCODE code : kCompared) {
    std::uint32_t common = 0;
    // Zero means equal here; a non-zero answer makes a row.
    if (MasterSource_FieldsEqual(file, source1, source2, code, &common) == 0) continue;
    if (list != nullptr) {
      // The entry's offset has 16 bits, so a longer common part is held at 65535.
      list[count] = FactPair{code, 0, std::uint16_t(common > 0xFFFF ? 0xFFFF : common)};
    }
    ++count;
  }
  if (list != nullptr) list[count] = FactPair{};
  return count;
}

const char* MergeDlg_SourceFieldText(FamilyFile* file, std::uint32_t source, std::uint32_t code,
                                     std::uint32_t offset) {
  // Room for the longest window, 121 characters, and its NUL. The next call overwrites it, so a
  // caller showing two sides must copy the first.
  static char buffer[kCompareWindowChars + 2];
  std::string text(kCitationFootnoteUnits, '\0');
  MasterSource_GetField(file, source, FIELDCODE(code), text.data(), text.size());
  text.resize(std::strlen(text.c_str()));
  MergeDlg_TrimLineEnd(&text);
  const std::string shown = MergeDlg_TextWindow(std::move(text), offset);
  std::strncpy(buffer, shown.c_str(), sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}
