// Fact text entry. The date loops are bounded: without a user a refused date ends the entry at
// once, and with one the correction dialogs get a fixed number of rounds.
#include "app/records/fact_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/store/attachment.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Takes a typed text, parses it by the value type of its field code and stores it in an
// individual, a marriage or an attachment. The two edit-control functions at the end fetch and
// trim the control's text, pass it to the setter for the record kind and write the accepted result
// back. The text buffer goes both ways: dates, numbers and keywords are replaced by the form the
// program shows. Return 1 means accepted and 0 refused. Emptying the first value of certain facts
// removes that value when its other parts are bare too.
constexpr int kMaxDateRounds = 16;

// Both sides of the contract matter: text must have room for kFactEntryTextSize bytes, as snprintf
// is given that limit, and value must not overlap it. A longer value is cut and still ends in a
// zero.
void rewrite(char* text, const char* value) {
  std::snprintf(text, kFactEntryTextSize, "%s", value);
}

// A typed text widened for the record layers.
struct Wide {
  // The copy stops one cell short, so the last cell keeps its zero. Used as a temporary,
  // Wide(text).cells is valid only until the end of the call it is passed to.
  explicit Wide(const char* text) { WStr_FromNarrowN(text, cells, kFactEntryTextSize - 1); }
  char16_t cells[kFactEntryTextSize] = {};
};

bool is_empty(PackedDate date) { return date == DateEmpty(); }

// "Dec" alone: the parser reads it as the dead status, but in a field without that status it
// means the month.
bool is_dec(const char* text) {
  // Ignoring case and symbols, "dec" and "Dec." match as well, while a text with more in it, such
  // as "Dec 1900", does not.
  return Locale_StringCompare(Locale_Id(), NORM_IGNORECASE | NORM_IGNORESYMBOLS, text, -1, "Dec",
                              -1) == 0;
}

// Which status dates a field accepts, and how an emptied text is treated. The callers build it
// from the field code, so read_date needs no knowledge of record kinds.
struct DateRules {
  bool married_allowed;
  bool dead_allowed;
  // Individuals: a refused date in interactive use loops again when its text was emptied.
  bool retry_emptied;
};

// Parses and checks a typed date; true with *date when accepted. A refused date with a non-empty
// text gives *keep_old (the field keeps what it held).
bool read_date(FamilyFile* file, unsigned code, char* text, HWND owner, int interactive,
               const DateRules& rules, PackedDate* date, bool* keep_old) {
  *keep_old = false;
  // A status refused in one round is carried into the next as the message for Date_CheckField,
  // because parsing the same text again would not report it.
  int forced = 0;
  // Each continue parses text afresh, so changes made to it during a round take effect. When the
  // rounds run out the date is refused with keep_old false, and the text stays as it last was.
  for (int round = 0; round < kMaxDateRounds; ++round) {
    int message = 0;
    *date = DateFromString(file, text, 0, 0, &message);
    if (forced != 0) message = forced;
    forced = 0;
    if (Date_CheckField(file, date, message, interactive, owner, code, text) != 0) {
      // For marriages and attachments an emptied text is accepted as the empty date, with or
      // without a user. For individuals it is parsed again when interactive; otherwise it falls to
      // the else branch and the old value is kept.
      if (text[0] == '\0' && (interactive || !rules.retry_emptied)) {
        *date = DateEmpty();
        if (rules.retry_emptied) continue;
      } else {
        *keep_old = true;
        return false;
      }
    }
    // Status checks come after Date_CheckField because it gets the date by pointer and may replace
    // it. Without a user the refusal leaves keep_old false, so the typed text is not overwritten.
    if (DateIsMarried(*date) && !rules.married_allowed) {
      if (!interactive) return false;
      forced = kDateMessageStatus;
      continue;
    }
    if (DateIsDead(*date) && !rules.dead_allowed) {
      // Typing "Dec" where the dead status is not allowed gives "December" here, and the next
      // round reads it as the month. This works without a user too. Where the status is allowed,
      // "Dec" never gets here and stays a status.
      if (is_dec(text)) {
        rewrite(text, "December");
        continue;
      }
      if (!interactive) return false;
      forced = kDateMessageStatus;
      continue;
    }
    return true;
  }
  return false;
}

// True when the fact's part of other_type shows nothing and the fact has no citation.
bool other_part_bare(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                     int other_type) {
  // Looks at value 0 only, so callers must have checked that index is 0. The display text lies in
  // a shared buffer, so its first character is tested before the citation count is fetched.
  const FIELDCODE other = Field_FactPart(file, static_cast<FIELDCODE>(code), other_type);
  const FIELDCODE citation = Field_FactPart(file, static_cast<FIELDCODE>(code), kValueCitationList);
  if (marriage) {
    return Mrg_GetFactText(file, record, other, 0)[0] == '\0' &&
           Mrg_FieldCitationCount(file, record, citation, 0) == 0;
  }
  return Ind_GetFactText(file, record, other, 0)[0] == '\0' &&
         Ind_FieldCitationCount(file, record, citation, 0) == 0;
}

// Removes value 0 of the fact; with further values the user is asked first (Cancel rejects).
bool remove_first_value(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                        HWND owner, int interactive) {
  // Fact_ValueCount takes both an individual and a marriage; the one that does not apply is passed
  // as 0.
  const std::uint16_t values =
      marriage ? Fact_ValueCount(file, 0, record, code) : Fact_ValueCount(file, record, 0, code);
  // Without a user the value is deleted unasked, even when others follow it.
  if (values > 1 && interactive &&
      MsgBox_StringIdExt(owner, kStringRemoveFirstValue, 0, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  // The undo step is begun only after the question, so Cancel leaves no step without a change.
  Undo_Begin(file, kUndoOpRemoveFact);
  if (marriage)
    Fact_MrgDeleteValue(file, record, code, 0);
  else
    Fact_IndDeleteValue(file, record, code, 0);
  return true;
}

// Repositions the marriage for both spouses; needed whenever its MRG_DATE_0 date may have changed,
// including by removal.
void resort_marriage(FamilyFile* file, std::uint32_t marriage) {
  Mrg_ResortInSpouse(file, marriage, MRG_HUSBAND);
  Mrg_ResortInSpouse(file, marriage, MRG_WIFE);
}

int ind_date(FamilyFile* file, std::uint32_t id, unsigned code, std::uint16_t index, char* text,
             HWND owner, int interactive) {
  PackedDate date;
  bool keep_old = false;
  // The married status is never accepted for an individual's date, and the dead status only in
  // IND_DATE_1.
  const DateRules rules{false, code == IND_DATE_1, true};
  if (!read_date(file, code, text, owner, interactive, rules, &date, &keep_old)) {
    if (keep_old) rewrite(text, Ind_GetFactText(file, id, code, index));
    return 0;
  }
  // An empty date in value 0 of these two facts removes the value if its line is empty and it has
  // no citation. If a line such as a place remains, or index is above 0, the empty date is stored
  // instead.
  if ((code == IND_DATE_0 || code == IND_DATE_1) && index == 0 && is_empty(date) &&
      other_part_bare(file, id, 0, code, kValueTextLine)) {
    if (!remove_first_value(file, id, 0, code, owner, interactive)) return 0;
  } else {
    Ind_SetFactDateEx(file, id, code, date_low(date), date_high(date), index);
  }
  // Read back from the record, so the text shows what this index holds now, also after a removal.
  // The shared display buffer is copied at once, before another display call can overwrite it.
  rewrite(text, Ind_GetFactText(file, id, code, index));
  return 1;
}

int mrg_date(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint16_t index, char* text,
             HWND owner, int interactive) {
  PackedDate date;
  bool keep_old = false;
  // The married status is accepted only in MRG_DATE_0; the dead status is refused in every
  // marriage date.
  const DateRules rules{code == MRG_DATE_0, false, false};
  if (!read_date(file, code, text, owner, interactive, rules, &date, &keep_old)) {
    if (keep_old) rewrite(text, Mrg_GetFactText(file, mrg, code, index));
    return 0;
  }
  if (code == MRG_DATE_0 && index == 0 && is_empty(date) &&
      other_part_bare(file, mrg, 1, code, kValueTextLine)) {
    if (!remove_first_value(file, mrg, 1, code, owner, interactive)) return 0;
  } else {
    Mrg_SetFactDateEx(file, mrg, code, date_low(date), date_high(date), index);
  }
  // Must follow both the store and the removal, since the order has to be worked out from the new
  // state.
  if (code == MRG_DATE_0) resort_marriage(file, mrg);
  rewrite(text, Mrg_GetFactText(file, mrg, code, index));
  return 1;
}

int number(FamilyFile* file, std::uint32_t id, unsigned code, char* text, HWND owner,
           int interactive) {
  const bool english = Prefs_GetMeasureSystemRaw(file) == kMeasureEnglish;
  // Any system other than kMeasureEnglish counts as metric. IND_PREF_MRG is no measure, so it
  // always takes the whole-number path below.
  if (!english && code != IND_PREF_MRG) {
    float value = 0.0f;
    char copy[kFactEntryTextSize];
    // Parsing works on a copy, so a refused number leaves the typed text as it was.
    rewrite(copy, text);
    if (Number_ParseReal(&value, copy, 0) != 0 || value < 0.0f) {
      MsgBox_WarnIf(0, interactive, owner);
      return 0;
    }
    // Metric entry is one decimal number, so either code of a pair sets the whole measure. Metres
    // become centimetres and kilograms become grams: 1.72 is stored as 172, and 80.5 as 80500.
    if (code == IND_HEIGHT_DIV || code == IND_HEIGHT_MOD)
      Ind_SetHeightWeight(file, id, IND_HEIGHT, value * 100.0f);
    else if (code == IND_WEIGHT_DIV || code == IND_WEIGHT_MOD)
      Ind_SetHeightWeight(file, id, IND_WEIGHT, value * 1000.0f);
    rewrite(text, copy);
    Locale_PointToSeparator(text);
    return 1;
  }
  std::uint32_t value = 0;
  if (Number_ParseUnsigned(&value, text, 1) != 1) {
    MsgBox_WarnIf(0, interactive, owner);
    return 0;
  }
  Ind_SetNumber(file, id, code, value);
  // Shows the number as stored, read back after the set, not as typed.
  rewrite(text, std::to_string(Ind_GetNumber(file, id, code)).c_str());
  return 1;
}

int citation(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
             std::uint16_t index, const char* text) {
  const auto set = Data_Hooks().Citation_SetFromText;
  // Without an installed hook the citation is refused and nothing is stored.
  if (set == nullptr) return 0;
  set(file, record, marriage, code, index, Wide(text).cells);
  return 1;
}

}  // namespace

int Ind_SetFieldFromText(FamilyFile* file, std::uint32_t id, unsigned code, std::uint16_t index,
                         char* text, HWND owner, int interactive) {
  if (id == 0) return 0;
  switch (Field_GetValueType(file, code)) {
    case kValueDate:
      return ind_date(file, id, code, index, text, owner, interactive);
    case kValueNumber:
      return number(file, id, code, text, owner, interactive);
    case kValueTextLine: {
      // The counterpart of the rule in ind_date: an emptied first line removes the value when its
      // date is empty and it has no citation. Otherwise the empty line is stored, which keeps the
      // date and citations.
      if ((code == IND_LINE_0 || code == IND_LINE_1) && index == 0 && text[0] == '\0' &&
          other_part_bare(file, id, 0, code, kValueDate))
        return remove_first_value(file, id, 0, code, owner, interactive) ? 1 : 0;
      Ind_SetFactLineEx(file, id, code, Wide(text).cells, index);
      return 1;
    }
    case kValuePersonalName: {
      // Squeezes in place, so the caller's text also shows the name with the blanks reduced.
      Name_SqueezeBlanks(text);
      StoredName name{};
      Name_Parse(&name, text);
      Ind_SetNameEx(file, id, code, name.bytes, index);
      return 1;
    }
    case kValueRefNumber: {
      Ind_SetRefNum(file, id, code, Wide(text).cells);
      return 1;
    }
    case kValueSex: {
      int value = 0;
      // An unreadable word is refused without a user; with one, the choice is asked for, and a
      // non-zero answer from the dialog refuses the entry.
      if (!FldValue_SexParse(text, &value)) {
        unsigned picked = 0;
        if (!interactive || Sex_AskValue(&picked, 1, owner) != 0) return 0;
        value = static_cast<int>(picked);
      }
      Ind_SetSex(file, id, code, static_cast<unsigned>(value));
      rewrite(text, FldValue_SexText(value, 1));
      return 1;
    }
    case kValueCitationList:
      return citation(file, id, 0, code, index, text);
    case kValueTitle: {
      // Titles have their own, separate limit: what exceeds kTitleCells - 1 cells is cut.
      char16_t title[kTitleCells] = {};
      WStr_FromNarrowN(text, title, kTitleCells - 1);
      Ind_SetTitle(file, id, code, title);
      return 1;
    }
    default:
      return 0;
  }
}

int Mrg_SetFieldFromText(FamilyFile* file, std::uint32_t mrg, unsigned code, std::uint16_t index,
                         char* text, HWND owner, int interactive) {
  if (mrg == 0) return 0;
  switch (Field_GetValueType(file, code)) {
    case kValueDate:
      return mrg_date(file, mrg, code, index, text, owner, interactive);
    case kValueTextLine: {
      if (code == MRG_LINE_0 && index == 0 && text[0] == '\0' &&
          other_part_bare(file, mrg, 1, code, kValueDate))
        return remove_first_value(file, mrg, 1, code, owner, interactive) ? 1 : 0;
      Mrg_SetFactLineEx(file, mrg, code, Wide(text).cells, index);
      return 1;
    }
    case kValueMarriageKind:
    case kValueMarriageStatus: {
      // Both keyword types share this branch, so the type is asked again to pick parser, setter
      // and text. An unknown word changes nothing; a known one is rewritten in its display form.
      const bool kind = Field_GetValueType(file, code) == kValueMarriageKind;
      int value = 0;
      if (!(kind ? FldValue_KindParse(text, &value) : FldValue_StatusParse(text, &value))) {
        MsgBox_InvalidKeyword(0, interactive, owner);
        return 0;
      }
      if (kind) {
        Mrg_SetKind(file, mrg, code, value);
        rewrite(text, FldValue_KindText(value, 1));
      } else {
        Mrg_SetStatus(file, mrg, code, value);
        rewrite(text, FldValue_StatusText(value, 0));
      }
      return 1;
    }
    case kValueRefNumber: {
      Mrg_SetRefNum(file, mrg, code, Wide(text).cells);
      return 1;
    }
    case kValueCitationList:
      return citation(file, mrg, 1, code, index, text);
    default:
      return 0;
  }
}

int Rec_SetFieldFromText(FamilyFile* file, std::uint32_t attachment, unsigned code, char* text,
                         HWND owner, int interactive) {
  if (attachment == 0) return 0;
  switch (Field_GetValueType(file, code)) {
    case kValueDate: {
      PackedDate date;
      bool keep_old = false;
      // Attachment dates accept neither the married nor the dead status, and an empty date is
      // simply stored, with no removal of a value.
      if (!read_date(file, code, text, owner, interactive, DateRules{false, false, false}, &date,
                     &keep_old)) {
        if (keep_old) rewrite(text, Rec_GetFieldText(file, attachment, code));
        return 0;
      }
      Attch_SetDateOrigin(file, attachment, code, date);
      rewrite(text, Rec_GetFieldText(file, attachment, code));
      return 1;
    }
    case kValueTextLine: {
      Attch_SetText(file, attachment, code, Wide(text).cells);
      return 1;
    }
    default:
      return 0;
  }
}

namespace {
int edit_sync(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
              std::uint16_t index, HWND edit, int interactive) {
  char text[kFactEntryTextSize] = {};
  GetWindowText(edit, text, sizeof text);
  String_Trim(text);
  const HWND owner = GetParent(edit);
  const int accepted =
      marriage ? Mrg_SetFieldFromText(file, record, code, index, text, owner, interactive)
               : Ind_SetFieldFromText(file, record, code, index, text, owner, interactive);
  // After a refusal the control keeps what was typed, even where the setter put the old value into
  // the local text.
  if (!accepted) return 0;
  // The setters do not rewrite the text for a reference number, so the stored one is fetched for
  // the control.
  if (code == (marriage ? MRG_REF_NUM : IND_REF_NUM))
    SetWindowText(edit, marriage ? Mrg_GetFactText(file, record, code, index)
                                 : Ind_GetFactText(file, record, code, index));
  else
    SetWindowText(edit, text);
  // Has to come after SetWindowText, which clears an edit control's modified flag.
  SendMessage(edit, EM_SETMODIFY, 1, 0);
  return 1;
}
}  // namespace

int Ind_FactEditSync(FamilyFile* file, std::uint32_t individual, unsigned code,
                     std::uint16_t value_index, HWND edit, int interactive) {
  // The flags are cleared before the entry, so its checks run with them off. They stay cleared
  // even when the entry is then refused.
  if (code == IND_NAME || code == IND_DATE_0 || code == IND_DATE_1) {
    for (unsigned flag : {IND_DONT_MAKE_SAME, IND_IGNORENAMEERR, IND_IGNOREDATEERR})
      Ind_SetFlag(file, individual, flag, 0);
  }
  return edit_sync(file, individual, 0, code, value_index, edit, interactive);
}

int Mrg_FactEditSync(FamilyFile* file, std::uint32_t marriage, unsigned code,
                     std::uint16_t value_index, HWND edit, int interactive) {
  return edit_sync(file, marriage, 1, code, value_index, edit, interactive);
}
