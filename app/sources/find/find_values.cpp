// Building the engine's criterion from the find dialogs' values.
#include "app/sources/find/find_values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/sources/find/search.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr std::size_t kDateTextChars = 50;  // one date as the file's format writes it

// The dialogs' one message routine: the dialog is disabled while the message is up.
void Message(const SearchContext* context, unsigned id, bool beep) {
  if (beep) MessageBeep(MB_ICONEXCLAMATION);
  if (context->dialog != nullptr) EnableWindow(context->dialog, FALSE);
  MsgBox_StringId(context->owner, id, MB_ICONEXCLAMATION);
  if (context->dialog != nullptr) EnableWindow(context->dialog, TRUE);
}

unsigned NotFoundMessage(const SearchContext* context) {
  return context->kind == kFindKindObject ? kMsgFindNoObject : kMsgFindNoIndividual;
}

// A refused value: its message, nothing set.
int Refuse(const SearchContext* context, unsigned id) {
  Message(context, id, true);
  return 0;
}

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// "<=", "<", ">=", ">" at p (moved past it), or kSearchOpOpen.
unsigned ReadOperator(const char*& p) {
  if (p[0] == '<' && p[1] == '=') return p += 2, kSearchOpAtMost;
  if (p[0] == '<') return p += 1, kSearchOpBefore;
  if (p[0] == '>' && p[1] == '=') return p += 2, kSearchOpAtLeast;
  if (p[0] == '>') return p += 1, kSearchOpAfter;
  return kSearchOpOpen;
}

// At a range mark: the first operator may only open the range from below (none means ">="); the
// second half's operator is read after the mark (none means "<="). false for a first operator
// that closes it.
bool RangeStart(const char*& p, unsigned* op, unsigned* op2) {
  if (*op == kSearchOpEqual || *op == kSearchOpBefore || *op == kSearchOpAtMost) return false;
  if (*op == kSearchOpOpen) *op = kSearchOpAtLeast;
  p += 2;
  SkipBlanks(p);
  *op2 = ReadOperator(p);
  return true;
}
// The second half may only close the range from above.
bool ClosesRange(unsigned* op2) {
  if (*op2 == kSearchOpOpen) *op2 = kSearchOpAtMost;
  return *op2 == kSearchOpAtMost || *op2 == kSearchOpBefore;
}

// "=" and "!=" at the start: the field is empty, or not; the value becomes the operator alone.
bool EmptinessOperator(char* text, unsigned* op) {
  if (text[0] == '=') {
    *op = kSearchOpEmpty;
    std::strcpy(text, "=");
    return true;
  }
  if (text[0] == '!' && text[1] == '=') {
    *op = kSearchOpNotEmpty;
    std::strcpy(text, "!=");
    return true;
  }
  return false;
}

// The text before ".." (from p, moved to the mark or the end), trimmed, into out.
void CopyHalf(const char*& p, char* out, std::size_t size) {
  const char* end = std::strstr(p, "..");
  if (end == nullptr) end = p + std::strlen(p);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - p), size - 1);
  std::memcpy(out, p, n);
  out[n] = '\0';
  String_Trim(out);
  p = end;
}

// One date of a value: parsed, checked, and a date qualified before or after turned into the
// operator "<" or ">" on the plain date (refused when an operator was typed too). false: refused
// with 4278 (the date check has shown its own dialogs).
bool ReadDate(SearchContext* context, const char* half, unsigned field, unsigned* op,
              PackedDate* date) {
  if (half[0] == '\0') return false;
  int code = 0;
  PackedDate d = DateFromString(context->file, half, 0, 0, &code);
  context->criteria.lastDate = d;
  char checked[kDateEntryChars + 1] = {};
  std::snprintf(checked, sizeof checked, "%s", half);
  if (Date_CheckField(context->file, &d, code, context->dialog != nullptr ? 1 : 0, context->owner,
                      field, checked) != 0) {
    return false;
  }
  const unsigned kind = date_low(d) & 7u;
  if (kind == kDateBefore || kind == kDateAfter) {
    if (*op != kSearchOpOpen) return false;
    *op = kind == kDateBefore ? kSearchOpBefore : kSearchOpAfter;
    d = DateSet(DateGetYear(d), DateGetMonth(d), DateGetDay(d), kDateExact);
  }
  *date = d;
  return true;
}

const char* OperatorText(unsigned op) {
  switch (op) {
    case kSearchOpAtLeast:
      return ">= ";
    case kSearchOpAfter:
      return "> ";
    case kSearchOpAtMost:
      return "<= ";
    case kSearchOpBefore:
      return "< ";
    default:
      return "";
  }
}

// The trimmed typed text of a text or name field, with its emptiness operators.
int BuildText(SearchContext* context, char* text, unsigned field) {
  String_Trim(text);
  if (text[0] == '\0') return Refuse(context, kMsgFindEmpty);
  unsigned op = kSearchOpContains;
  EmptinessOperator(text, &op);
  Search_SetText(context->file, field, op, text);
  return 1;
}

void WriteBack(const SearchContext* context, int control, const char* text) {
  if (context->dialog != nullptr) SetDlgItemText(context->dialog, control, text);
}

void ReadBack(const SearchContext* context, int control, char* text, int size) {
  if (context->dialog != nullptr) GetDlgItemText(context->dialog, control, text, size);
}

// A date or number typed in the value edit: parsed, then the canonical text written back, or
// the control's text read again after a refusal.
int Typed(SearchContext* context, int (*parse)(SearchContext*, char*, unsigned), unsigned field) {
  char* text = context->criteria.text;
  if (parse(context, text, field)) {
    WriteBack(context, kFindValueEdit, text);
    return 1;
  }
  ReadBack(context, kFindValueEdit, text, kFindTextChars + 1);
  return 0;
}

// A choice list: its stored index names a value, or, past the list's plain entries, the same
// value negated.
int Choice(SearchContext* context, FieldValueType type, unsigned field) {
  const SearchCriteria& v = context->criteria;
  struct List {
    FieldValueType type;
    std::uint16_t SearchCriteria::*index;
    unsigned entries;
    void (*set)(unsigned field, unsigned op, unsigned value);
  };
  static constexpr List kLists[] = {
      {kValueParentRelation, &SearchCriteria::parentage, 7, Search_SetParentage},
      {kValueMarriageKind, &SearchCriteria::marriageKind, 8, Search_SetMarriageKind},
      {kValueMarriageStatus, &SearchCriteria::marriageStatus, 9, Search_SetMarriageStatus},
      {kValueObjectType, &SearchCriteria::objectType, 10, Search_SetObjectType},
      {kValueSex, &SearchCriteria::sex, 3, Search_SetSex},
      {kValueImportStatus, &SearchCriteria::importStatus, 3, Search_SetImportStatus},
  };
  for (const List& list : kLists) {
    if (list.type != type) continue;
    const unsigned index = v.*list.index;
    list.set(field, index >= list.entries ? kSearchOpNot : kSearchOpEqual, index % list.entries);
    return 1;
  }
  return 0;
}

}  // namespace

int FindDlg_ParseDate(SearchContext* context, char* text, unsigned field) {
  String_Trim(text);
  if (text[0] == '\0') return Refuse(context, kMsgFindEmpty);
  unsigned op = kSearchOpOpen;
  if (EmptinessOperator(text, &op)) {
    Search_SetDate(context->file, field, op, DateEmpty(), kSearchOpEqual, DateEmpty());
    return 1;
  }
  const char* p = text;
  op = ReadOperator(p);
  char half[kFindTextChars + 1];
  CopyHalf(p, half, sizeof half);
  PackedDate first = DateEmpty();
  if (!ReadDate(context, half, field, &op, &first)) return Refuse(context, kMsgFindUnreadable);
  unsigned op2 = kSearchOpEqual;
  PackedDate second = DateEmpty();
  const bool range = p[0] == '.' && p[1] == '.';
  if (!range) {
    if (op == kSearchOpOpen) op = kSearchOpEqual;
  } else {
    if (!RangeStart(p, &op, &op2)) return Refuse(context, kMsgFindUnreadable);
    SkipBlanks(p);
    if (*p == '\0') return Refuse(context, kMsgFindUnreadable);
    CopyHalf(p, half, sizeof half);
    if (*p != '\0' || !ReadDate(context, half, field, &op2, &second)) {
      return Refuse(context, kMsgFindUnreadable);
    }
    if (!ClosesRange(&op2) || date_low(second) == kDateEmptyLow) {
      return Refuse(context, kMsgFindUnreadable);
    }
    if (DateCompare(date_low(first), date_high(first), date_low(second), date_high(second)) > 0) {
      return Refuse(context, NotFoundMessage(context));
    }
  }
  // The canonical form, in the file's date format.
  char date[kDateTextChars + 1] = {};
  DateToString(context->file, first, date, sizeof date);
  std::string out = std::string(OperatorText(op)) + date;
  if (range) {
    DateToString(context->file, second, date, sizeof date);
    out += " .. ";
    out += op2 == kSearchOpBefore ? "< " : "<= ";
    out += date;
  }
  std::snprintf(text, kFindTextChars + 1, "%s", out.c_str());
  Search_SetDate(context->file, field, op, first, op2, second);
  return 1;
}

int FindDlg_ParseNumber(SearchContext* context, char* text, unsigned field) {
  String_Trim(text);
  if (text[0] == '\0') return Refuse(context, kMsgFindEmpty);
  unsigned op = kSearchOpOpen;
  if (EmptinessOperator(text, &op)) {
    Search_SetNumber(context->file, field, op, 0, kSearchOpEqual, kSearchNoUpperBound);
    return 1;
  }
  const char* p = text;
  op = ReadOperator(p);
  char half[kFindTextChars + 1];
  CopyHalf(p, half, sizeof half);
  float lower = 0;
  if (half[0] == '\0' || Number_ParseReal(&lower, half, 1) != 0) {
    return Refuse(context, kMsgFindUnreadable);
  }
  unsigned op2 = kSearchOpEqual;
  float upper = kSearchNoUpperBound;
  if (p[0] == '.' && p[1] == '.') {
    if (!RangeStart(p, &op, &op2)) return Refuse(context, kMsgFindUnreadable);
    CopyHalf(p, half, sizeof half);
    if (*p != '\0' || half[0] == '\0' || Number_ParseReal(&upper, half, 1) != 0) {
      return Refuse(context, kMsgFindUnreadable);
    }
    if (!ClosesRange(&op2) || upper == 0) {
      return Refuse(context, kMsgFindUnreadable);
    }
    if (upper < lower) return Refuse(context, NotFoundMessage(context));
    upper = Measure_ToStored(context->file, field, upper);
  } else if (op == kSearchOpOpen) {
    op = kSearchOpEqual;
  }
  lower = Measure_ToStored(context->file, field, lower);
  Search_SetNumber(context->file, field, op, lower, op2, upper);
  return 1;
}

int FindDlg_BuildCriterion(SearchContext* context) {
  SearchCriteria& v = context->criteria;
  const unsigned field = v.fieldCode;
  int control = field == ATTCH_CATEGORY ? kFindCategoryCombo : kFindValueEdit;
  int built = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Search_Begin(context->file);
    if (context->savedCriteria != nullptr) context->savedCriteria->state = 0;
    switch (Field_GetValueType(context->file, field)) {
      case kValueYesNo: {
        unsigned value = v.yesNo;
        if ((field >= SRCH_PREF_TREE_1 && field <= SRCH_PREF_FAM_GRP) || field == SRCH_PREF_HP) {
          // Find Picture/Object looks for the pictures that are preferred.
          value = context->kind == kFindKindObject ? 1 : v.prefYesNo;
        } else if (field == IND_IN_CALENDAR || field == ATTCH_NOT_IN_SHOW) {
          value = 1 - v.yesNo;
        }
        Search_SetFlag(context->file, field, kSearchOpEqual, value);
        built = 1;
        break;
      }
      case kValueDate:
        v.lastDate = DateSet(100, 0, 0, kDateAfter);
        built = Typed(context, FindDlg_ParseDate, field);
        break;
      case kValueMeasure:
        built = Typed(context, FindDlg_ParseNumber, field);
        break;
      case kValueObject:
      case kValueTextLine:
      case kValueRefNumber:
      case kValueCitationList: {
        char* text = field == ATTCH_CATEGORY ? v.category : v.text;
        built = BuildText(context, text, field);
        if (built) WriteBack(context, control, text);
        break;
      }
      case kValuePersonalName:
        built = BuildText(context, v.nameText, field);
        if (built) WriteBack(context, kFindNameEdit, v.nameText);
        break;
      case kValueParentRelation:
      case kValueMarriageKind:
      case kValueMarriageStatus:
      case kValueObjectType:
      case kValueSex:
      case kValueImportStatus:
        built = Choice(context, Field_GetValueType(context->file, field), field);
        break;
      default:
        if (field == SRCH_NO_CHILDREN_OR_PARENTS) {
          Search_SetNoValue(field);
          built = 1;
        }
        break;
    }
  });
  if (code != 0) {
    ErrorClear();
    built = 0;
  }
  if (!built && context->dialog != nullptr) {
    if (HWND item = GetDlgItem(context->dialog, control)) SetFocus(item);
  }
  return built;
}
