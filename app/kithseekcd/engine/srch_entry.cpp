#include "app/kithseekcd/engine/srch_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/archivedb/adb_query.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/keywords.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kDateFieldCode = 108;
constexpr int kNameBufferSize = 106;
constexpr int kDateTextMax = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_wildcard(char c) { return c == '*' || c == '?'; }
bool has_wildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

bool refuse(HWND owner, unsigned id) {
  MsgBox_Warning(owner, id);
  return false;
}

bool asked_yes(HWND owner, unsigned id) {
  return MsgBox_StringId(owner, id, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int soundex_on(FamilyFile* file) {
  return file != nullptr && Prefs_GetSoundexCdSearch(file) != 0 ? 1 : 0;
}

// A word of the text (blank-separated) whose first three characters hold a wildcard.
bool word_starts_wild(const char* text) {
  const char* p = text;
  while (*p != 0) {
    while (*p == ' ') ++p;
    if (*p == 0) break;
    char word[4] = {};
    int n = 0;
    for (const char* q = p; *q != 0 && *q != ' ' && n < 3; ++q) word[n++] = *q;
    if (AdbText_HasWildcard(word)) return true;
    while (*p != 0 && *p != ' ') ++p;
  }
  return false;
}

// ---- The checks by field type ----

bool check_name(HWND owner, FamilyFile* file, const char* text) {
  StoredName name{};
  Name_Parse(&name, text);
  char buffer[kNameBufferSize + 1] = {};
  Name_Format(&name, nullptr, buffer, kNameBufferSize, 1, 0);
  if (buffer[0] == 0 || std::strcmp(buffer, ".") == 0) return refuse(owner, kSrchNothing);
  bool digit = false;
  bool letter = false;
  for (const char* p = buffer; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (SrchEntry_IsBadChar(c)) return refuse(owner, kSrchBadChar);
    if (is_digit(*p)) {
      digit = true;
    } else if (std::strchr(" .',;/-_", *p) == nullptr) {
      letter = true;
    }
  }
  if (!letter) return refuse(owner, kSrchNoLetters);
  if (digit && !asked_yes(owner, kSrchNameDigit)) return false;
  Name_Format(&name, nullptr, buffer, kNameBufferSize, 0, 0);
  if (has_wildcard(buffer) && soundex_on(file)) return refuse(owner, kSrchSoundexWildcard);
  if (word_starts_wild(buffer) && !asked_yes(owner, kSrchWildcardLead)) return false;
  return true;
}

bool check_date(HWND owner, FamilyFile* file, char* text) {
  if (has_wildcard(text)) return refuse(owner, kSrchDateWildcard);
  // The short month alone is read as the month, not as the start of a longer word.
  if (Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, text, -1, Label(628), -1) == 0) {
    std::snprintf(text, kSrchRowTextSize, "%s", Label(556));
  }
  int code = kDateOk;
  PackedDate date = DateFromString(file, text, 0, 0, &code);
  if (code != kDateOk) {
    if (Date_CheckField(file, &date, code, 1, owner, kDateFieldCode, text) != 0) return false;
  }
  int valid = 0;
  date = DateValidate(file, date_low(date), date_high(date), &valid);
  char formatted[kDateTextMax + 1] = {};
  DateToString(file, date, formatted, sizeof formatted);
  std::snprintf(text, kSrchRowTextSize, "%s", formatted);
  if (DateGetDay(date) == 0 && DateGetYear(date) == 0 && DateGetMonth(date) >= 13) {
    MsgBox_StringId(owner, kSrchDateNoParts, MB_OK | MB_ICONEXCLAMATION, text);
    return false;
  }
  return true;
}

bool check_identifier(HWND owner, const char* text) {
  std::string copy;
  for (const char* p = text; *p != 0; ++p) {
    if (*p != ' ') copy += *p;
  }
  if (has_wildcard(copy.c_str())) return refuse(owner, kSrchIdWildcard);
  int digits = 0;
  bool hyphen3 = false, hyphen6 = false;
  char separator = 0;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    const char c = copy[i];
    if (is_digit(c)) {
      ++digits;
      continue;
    }
    if (i == 3) {
      if (c == '-') {
        hyphen3 = true;
      } else {
        separator = c;
      }
    } else if (i == 6) {
      if (c == '-') {
        hyphen6 = true;
      } else if (separator != 0 && c == separator) {
        return refuse(owner, kSrchIdSeparator);
      } else {
        return refuse(owner, kSrchIdForm);
      }
    } else {
      return refuse(owner, kSrchIdForm);
    }
  }
  if (digits == 9 && hyphen3 == hyphen6 && separator == 0) return true;
  return refuse(owner, kSrchIdForm);
}

bool check_region(HWND owner, char* text) {
  String_Convert(text, LCMAP_UPPERCASE);
  if (has_wildcard(text)) return refuse(owner, kSrchRegionWildcard);
  for (const char* p = text; *p != 0; ++p) {
    if (*p != ' ' && (Char_Type(*p) & C1_ALPHA) == 0) return refuse(owner, kSrchRegionChar);
  }
  const auto name_of = [](int row) { return String_Load(kSrchRegionNameFirst + row); };
  const auto code_of = [](int row) { return String_Load(kSrchRegionCodeFirst + row); };
  if (std::strlen(text) == 2 && std::strchr(text, ' ') == nullptr) {
    for (int row = 0; row < kSrchRegionCount; ++row) {
      const char* code = code_of(row);
      if (Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, text, -1, code, -1) == 0) {
        std::snprintf(text, kSrchRowTextSize, "%s", code);
        return true;
      }
    }
    return refuse(owner, kSrchRegionCode);
  }
  // The text as the start of a region name: the window of candidate rows narrows with each
  // character; the names are in capitals and in order, so each position's characters rise.
  int first = 0, last = kSrchRegionCount - 1;
  for (std::size_t p = 0; text[p] != 0; ++p) {
    const auto wanted = static_cast<unsigned char>(text[p]);
    int matched = 0, match_row = -1;
    for (int row = first; row <= last; ++row) {
      const char* name = name_of(row);
      const auto have = std::strlen(name) > p ? static_cast<unsigned char>(name[p]) : 0u;
      if (have == wanted) {
        if (matched++ == 0) match_row = row;
      } else if (have > wanted) {
        last = row - 1;
        break;
      }
    }
    if (matched == 0) return refuse(owner, kSrchRegionName);
    first = match_row;
    if (matched == 1) {
      std::snprintf(text, kSrchRowTextSize, "%s", code_of(match_row));
      return true;
    }
  }
  return refuse(owner, kSrchRegionName);
}

bool check_five_digits(HWND owner, const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    if (!is_digit(*p)) return refuse(owner, kSrchFiveDigitsChar);
  }
  return std::strlen(text) == 5 || refuse(owner, kSrchFiveDigitsLength);
}

bool check_positive(HWND owner, const char* text) {
  bool nonzero = false;
  for (const char* p = text; *p != 0; ++p) {
    if (!is_digit(*p)) return refuse(owner, kSrchPositiveChar);
    if (*p != '0') nonzero = true;
  }
  return nonzero || refuse(owner, kSrchPositiveZero);
}

bool check_number_a(HWND owner, const char* text) {
  if (text[std::strspn(text, "0")] == 0) return refuse(owner, kSrchNumberAZero);
  const char* p = text;
  for (; *p != 0; ++p) {
    if (is_wildcard(*p)) return refuse(owner, kSrchNumberAWildcard);
    if (!is_digit(*p)) break;
  }
  if (*p == 0 || ((*p == 'a' || *p == 'A') && p[1] == 0)) return true;
  return refuse(owner, kSrchNumberAForm);
}

KsViewRecord* dialog_record(HWND dialog) {
  return reinterpret_cast<KsViewRecord*>(GetWindowLongPtr(dialog, DWL_USER));
}

FamilyFile* family_of(const KsViewRecord* record) {
  return record != nullptr && record->owner != nullptr ? record->owner->file : nullptr;
}

}  // namespace

bool SrchEntry_IsBadChar(unsigned char c) {
  if ((c >= 192 && c <= 221) || (c >= 224 && c <= 253)) return false;
  if (c == 0) return true;
  if (is_digit(static_cast<char>(c)) || std::strchr(" '*,-.?", static_cast<char>(c)) != nullptr) {
    return false;
  }
  return (Char_Type(static_cast<char>(c)) & C1_ALPHA) == 0;
}

bool SrchEntry_CheckText(HWND owner, FamilyFile* file, std::uint32_t type, char** text) {
  // Leading blanks go (the text moves to the start of its buffer), trailing ones too, and inner
  // runs of blanks become one.
  char* start = *text;
  Name_SqueezeBlanks(start);
  if (*start == 0) return true;
  switch (type >> 16) {
    case 0x0001:
      return check_name(owner, file, start);
    case 0x0002:
      return check_five_digits(owner, start);
    case 0x0004:
      return check_identifier(owner, start);
    case 0x0005:
      return check_region(owner, start);
    case 0x0006:
    case 0x0007:
    case 0x000A:
    case 0x000B:
    case 0x000C:
      return check_date(owner, file, start);
    case 0x0008:
      return check_positive(owner, start);
    case 0x0009:
      return check_number_a(owner, start);
    default:
      return true;
  }
}

bool SrchEntry_CheckRow(HWND dialog, AdbIndex* index, char** text, int row) {
  return SrchEntry_CheckText(dialog, family_of(dialog_record(dialog)),
                             AdvSearch_RowType(index, row), text);
}

bool SrchEntry_SetRowText(KsViewRecord* record, int row, const char* text) {
  AdbQuery_SetMode(record->db, kAdbModeField);
  return KsDb_SetAdvRowText(record->hwnd, record->db, row, text) == kAdbOk;
}

bool SrchEntry_RunIndQuery(HWND dialog, KsViewRecord* record, const char* name,
                           std::uint32_t individual) {
  FamilyFile* file = family_of(record);
  KsDb_SetSearchOptions(record->hwnd, record->db, soundex_on(file));
  KsDb_BeginQuery(record->hwnd, record->db);
  KsDb_ClearAdvTexts(record->hwnd, record->db);
  int code = KsDb_RunQuery(record->hwnd, record->db, name, individual, file, 0, 1);
  if (code != kAdbQueryRejected) code = KsDb_FinishQueryAll(record->hwnd, record->db);
  if (code == kAdbQueryRejected) return refuse(dialog, kSrchNoQuery);
  return code == kAdbOk;
}

bool SrchEntry_CheckFreeText(HWND dialog, KsViewRecord* record, const char* text) {
  if (text == nullptr || text[0] == 0) return refuse(dialog, kSrchNothing);
  for (const char* p = text; *p != 0; ++p) {
    if (SrchEntry_IsBadChar(static_cast<unsigned char>(*p))) return refuse(dialog, kSrchBadChar);
  }
  if (word_starts_wild(text) && !asked_yes(dialog, kSrchWildcardLead)) return false;
  return SrchEntry_RunFreeText(dialog, record, text);
}

bool SrchEntry_RunFreeText(HWND dialog, KsViewRecord* record, const char* text) {
  KsDb_BeginQuery(record->hwnd, record->db);
  const int span = record->proximityOn != 0 ? record->proximitySpan : 1;
  int code = KsDb_SetWordQuery(record->hwnd, record->db, text, span);
  if (code != kAdbQueryRejected) code = KsDb_CheckWordQuery(record->hwnd, record->db);
  if (code == kAdbQueryRejected) return refuse(dialog, kSrchNoQuery);
  return code == kAdbOk;
}
