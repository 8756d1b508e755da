/*
 * Turns compact 8-bit text into the value of one marriage field and stores it through the marriage
 * record's setters. The field's value type picks the form the text is read in: separated numbers,
 * a date, a letter code or plain text. Number lists are split first and then written by position
 * from 1, with a closing step that drops what the old list held beyond the new one. A value type
 * with no case of its own leaves the record as it is.
 */
#include "app/records/mrg_field_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/records/data_hooks.h"
#include "app/records/field_codes.h"
#include "app/records/marriage.h"
#include "app/store/wide_string.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"
#include "wrapper/date_parse.h"
#include "wrapper/locale.h"

namespace {

constexpr char kListSeparator = '|';

// The numbers of a "|"-separated list, each read from where the last one's separator ended.
std::vector<std::uint32_t> numbers_of(const char* text) {
  std::vector<std::uint32_t> numbers;
  const char* p = text;
  while (p != nullptr && *p != 0) {
    numbers.push_back(Number_ParseLeading(p, &p));
    const char* bar = std::strchr(p, kListSeparator);
    p = bar != nullptr ? bar + 1 : p + std::strlen(p);
  }
  return numbers;
}

std::u16string widened(const char* text) {
  // The extra cell leaves room for the terminator and counts in size(), so callers pass c_str().
  std::u16string wide(std::strlen(text) + 1, u'\0');
  WStr_FromNarrow(text, wide.data());
  return wide;
}

}  // namespace

std::uint32_t Number_ParseLeading(const char* text, const char** end) {
  std::uint64_t value = 0;
  const char* p = text;
  bool too_big = false;
  for (; p != nullptr && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + unsigned(*p - '0');
    if (value > 0xFFFFFFFFu) {
      // Zeroing value keeps the 64-bit sum from wrapping on long digit runs; the flag holds the
      // result at 0 while the loop still moves past the remaining digits.
      too_big = true;
      value = 0;
    }
  }
  if (end != nullptr) *end = p;
  return too_big ? 0 : static_cast<std::uint32_t>(value);
}

int Letter_Index(const char* letters, const char* text, int fallback) {
  if (text == nullptr || letters == nullptr) return fallback;
  while (*text != 0 && (Char_Type(*text) & C1_SPACE) != 0) ++text;
  // Without this test strchr would match the list's own terminator and return its length as an
  // index.
  if (*text == 0) return fallback;
  const char c = Char_To(*text, LCMAP_UPPERCASE);
  const char* at = std::strchr(letters, c);
  return at != nullptr ? static_cast<int>(at - letters) : fallback;
}

void Mrg_SetFieldFromString(FamilyFile* file, std::uint32_t marriage, unsigned code,
                            const char* text) {
  if (text == nullptr) text = "";
  switch (Field_GetValueType(file, code)) {
    case kValueAttachList: {
      const std::vector<std::uint32_t> numbers = numbers_of(text);
      if (code == MRG_ATTCHS) {
        for (std::uint32_t i = 0; i < numbers.size(); ++i) {
          // Positions start at 1 because 0 would append.
          Mrg_SetAttach(file, marriage, code, i + 1, numbers[i]);
        }
        // Writing entries never shortens the list, so the old tail is cut here; an empty text cuts
        // it to nothing.
        Mrg_TruncateAttach(file, marriage, static_cast<std::uint32_t>(numbers.size()));
        break;
      }
      std::uint32_t position = 1;
      for (std::uint32_t n : numbers) {
        if (n == 0) break;
        Mrg_SetAttach(file, marriage, code, position++, n);
      }
      Mrg_SetAttach(file, marriage, code, position, 0);
      break;
    }
    case kValueDate: {
      int problem = 0;
      PackedDate date = DateFromString(file, text, 0, 0, &problem);
      if (problem == kDateOk) date = DateValidate(file, date_low(date), date_high(date), &problem);
      if (problem != kDateOk) date = DateEmpty();
      Mrg_SetFactDate(file, marriage, code, date_low(date), date_high(date));
      break;
    }
    case kValueGroup:
      MessageBox(GetFocus(), "Cannot set a group", "ERROR", MB_OK);
      break;
    case kValueRecordId: {
      std::uint32_t position = 1;
      for (std::uint32_t n : numbers_of(text)) {
        if (n == 0) break;
        Mrg_SetLink(file, marriage, code, position++, n);
      }
      // For children the 0 cuts the list: "12|15" over four children writes two, then drops the
      // third and fourth. A spouse gets it only when no number was written, otherwise it would
      // undo the link just stored.
      if (code == MRG_CHILDREN || position == 1) Mrg_SetLink(file, marriage, code, position, 0);
      break;
    }
    case kValueTextLine:
      Mrg_SetFactLine(file, marriage, code, widened(text).c_str());
      break;
    case kValueMarriageKind:
      // The fallback 7 is also the index of R; "m" gives 2.
      Mrg_SetKind(file, marriage, code, Letter_Index(kMrgKindLetters, text, 7));
      break;
    case kValueMarriageStatus:
      Mrg_SetStatus(file, marriage, code, Letter_Index(kMrgStatusLetters, text, 8));
      break;
    case kValueRefNumber:
      Mrg_SetRefNum(file, marriage, code, widened(text).c_str());
      break;
    case kValueCitationList:
      // With no hook installed the citations stay unchanged.
      if (const auto replace = Data_Hooks().Citation_ReplaceMrg; replace != nullptr) {
        replace(file, marriage, code, widened(text).c_str());
      }
      break;
    default:
      break;
  }
}
