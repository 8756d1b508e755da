// The checks of typed dates and sexes, with the dialogs that ask the user to complete or correct
// them (keywords.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "app/records/fact_labels.h"
#include "app/records/fact_map.h"
#include "app/records/field_codes.h"
#include "app/records/keywords.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_parse.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelDateErrorDialog = 291;
constexpr int kLabelSexErrorDialog = 292;
constexpr const char* kDateErrorNewDialog = "GVXDlgDateErrorNew";

// GVXDlgDateError.
constexpr int kYearCombo = 101;
constexpr int kYearTextLimit = 64;
// GVXDlgDateErrorNew.
constexpr int kMessageText = 110;
constexpr int kFieldLabel = 111;
constexpr int kDateEdit = 112;
constexpr int kAutoFix = 115;
// GVXDlgSexError.
constexpr int kSexList = 100;

// Field labels of the correction dialog.
constexpr unsigned kStringLabelCut = 4261;          // put where a label was cut
constexpr unsigned kStringFactDateSuffix = 11990;   // after a user fact's label
constexpr unsigned kStringFactDateAlone = 11991;    // a user fact without a label
constexpr unsigned kStringOriginDate = 11992;       // ATTCH_DATE_ORIGIN
constexpr unsigned kStringDisplayNameBase = 12000;  // form 1 of the field's display name

std::string load(unsigned id) { return String_Load(id); }

// ---- The full year of a two-digit year.

int this_century() { return DateGetYear(DateSystem()) / 100 * 100; }

INT_PTR year_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const int yy = static_cast<int>(lparam);
      const int century = this_century();
      // Offers the year in this century and in earlier ones, newest first. With yy 85 in a year of
      // the 2000s the entries are 2085, 1985 and so on down to 185. The test c > 99 keeps out a
      // bare two-digit year, which would be refused on OK.
      for (int c = century; c > 99 && century - c <= 2000; c -= 100) {
        const std::string year = std::to_string(c + yy);
        SendDlgItemMessage(dialog, kYearCombo, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(year.c_str()));
      }
      SendDlgItemMessage(dialog, kYearCombo, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        char text[kYearTextLimit + 1] = {};
        GetDlgItemText(dialog, kYearCombo, text, sizeof text);
        std::uint32_t year = 0;
        // A year the dialog's answer could not tell from Cancel (2), or no number at all, is
        // not taken: the user is asked again.
        if (Number_ParseUnsigned(&year, text, 0) != 1 || year < 100 || year > kDateMaxYear) {
          MessageBeep(0);
          return TRUE;
        }
        Dialog_End(dialog, year);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        Dialog_End(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- A corrected date text.

struct CorrectionState {
  FamilyFile* file;
  PackedDate* date;
  // On the way in, the finding that picks the message shown; on the way out, the parser's finding
  // on the corrected text.
  int* code;
  unsigned field_code;
  // The caller's buffer, shown at first and overwritten on OK. It must hold kDateEntryChars + 1
  // bytes, which is what the edit limit and the read-back count on.
  char* text;
};

// The label's room in the field-label control, in average characters.
int label_room(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  HDC dc = GetDC(control);
  HGDIOBJ old = nullptr;
  // A fresh DC carries the system font, so the control's own font is selected before measuring. A
  // null answer to WM_GETFONT means that the control uses the system font anyway.
  if (HFONT font = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0))) {
    old = SelectObject(dc, font);
  }
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(control, dc);
  // A control 140 pixels wide with an average character of 7 pixels has room for 20. The answer 0
  // makes field_label leave the label whole.
  return tm.tmAveCharWidth > 0 ? (r.right - r.left) / tm.tmAveCharWidth : 0;
}

// The field's label followed by ":".
std::string field_label(const CorrectionState& s, HWND control) {
  std::string label;
  if (s.field_code == ATTCH_DATE_ORIGIN) {
    label = "&" + load(kStringOriginDate);
  } else if (Field_IsCustomCode(s.file, FIELDCODE(s.field_code))) {
    char stored[kMaxLabelRead + 1] = {};
    const FACTNUM n = Fact_GetNumber(s.file, FIELDCODE(s.field_code));
    if (n < kNoFact) FactLabel_Get(s.file, n, stored, sizeof stored);
    const std::string suffix = load(kStringFactDateSuffix);
    if (stored[0] == 0) {
      label = load(kStringFactDateAlone);
    } else {
      label = stored;
      // The subtraction is signed: a control narrower than the suffix gives a negative room, and
      // the label is then not cut. With room for 20 characters and a suffix of 6, a label longer
      // than 14 is cut to 14.
      const int room = label_room(control) - static_cast<int>(suffix.size());
      if (room > 0 && static_cast<int>(label.size()) > room) {
        label = label.substr(0, room) + load(kStringLabelCut);
      }
      label += suffix;
    }
  } else {
    label = "&" + load(kStringDisplayNameBase + s.field_code);
    // These two display names are patterns with a place for one more word, taken from string 12163
    // or 12166.
    if (s.field_code == MRG_DATE_0 || s.field_code == MRG_DATE_2) {
      const unsigned word = kStringDisplayNameBase + (s.field_code == MRG_DATE_0 ? 163 : 166);
      label = osprintf_string(label.c_str(), load(word));
    }
  }
  return label + ":";
}

// The state arrives in lparam with WM_INITDIALOG and is kept in DWLP_USER, where later messages
// fetch it.
INT_PTR correction_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<CorrectionState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<CorrectionState*>(lparam);
      SetWindowLongPtr(dialog, DWLP_USER, lparam);
      SetDlgItemText(dialog, kMessageText, load(kStringDateMessageBase + *s->code).c_str());
      SetDlgItemText(dialog, kFieldLabel, field_label(*s, GetDlgItem(dialog, kFieldLabel)).c_str());
      SendDlgItemMessage(dialog, kDateEdit, EM_LIMITTEXT, kDateEntryChars, 0);
      SetDlgItemText(dialog, kDateEdit, s->text);
      EnableWindow(GetDlgItem(dialog, kAutoFix), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      // A command that comes before WM_INITDIALOG has stored the state finds a null pointer here.
      if (s == nullptr) return FALSE;
      if (LOWORD(wparam) == IDOK) {
        // The caller's text changes even when the dialog then stays open. An emptied text closes
        // it with IDOK, which Date_CheckField takes as giving up. Another finding, such as a
        // two-digit year, also closes it and is left to that function's loop.
        GetDlgItemText(dialog, kDateEdit, s->text, kDateEntryChars + 1);
        *s->code = 0;
        *s->date = DateFromString(s->file, s->text, 0, 0, s->code);
        // A text nothing can be read from keeps the dialog open.
        if (*s->code != kDateNotUnderstood || s->text[0] == 0) Dialog_End(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        *s->date = DateEmpty();
        Dialog_End(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// ---- The sex.

INT_PTR sex_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Rows run opposite to the values: row 0 is sex 2 and row 2 is sex 0. The answer computed on
      // OK depends on the list box keeping this order.
      for (int sex = 2; sex >= 0; --sex) {
        SendDlgItemMessage(dialog, kSexList, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(FldValue_SexText(sex, 0)));
      }
      SendDlgItemMessage(dialog, kSexList, LB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDOK || (id == kSexList && HIWORD(wparam) == LBN_DBLCLK)) {
        const LRESULT row = SendDlgItemMessage(dialog, kSexList, LB_GETCURSEL, 0, 0);
        // Answers with the sex plus 1, so that 0 can mean no answer: row 0 gives 3 for sex 2, row
        // 2 gives 1 for sex 0. A list without a selection reports -1 and ends with 0 too.
        Dialog_End(dialog, row >= 0 && row <= 2 ? 3 - row : 0);
        return TRUE;
      }
      if (id == IDCANCEL) {
        Dialog_End(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int Date_AskFullYear(HWND owner, int yy) {
  return static_cast<int>(GvxDlg_Box(Label(kLabelDateErrorDialog), owner, nullptr, year_proc, yy));
}

// The state can live on the stack because its address is needed only until the box returns.
// Results come back through date, code and text; the return value tells just how the dialog was
// closed.
int Date_AskCorrection(FamilyFile* file, PackedDate* date, int* code, unsigned field_code,
                       char* text, HWND owner) {
  CorrectionState state{file, date, code, field_code, text};
  return static_cast<int>(GvxDlg_Box(kDateErrorNewDialog, owner, nullptr, correction_proc,
                                     reinterpret_cast<LPARAM>(&state)));
}

namespace {

// The missing year mark of the parser's parts.
int year_part(std::uint16_t year) {
  return year == kDateYearNotGiven ? kDateMissing : static_cast<int>(year);
}

// Asks the full year of a two-digit year in place; false when the user cancelled.
bool complete_year(HWND owner, int* year) {
  // A year outside 0 to 99 needs no question and counts as complete.
  if (*year < 0 || *year > 99) return true;
  const int answer = Date_AskFullYear(owner, *year);
  if (answer == IDCANCEL || answer <= 0) return false;
  *year = static_cast<int>(answer);
  return true;
}

}  // namespace

// Returns 0 with a usable date, else 1. Without ask, a finding returns 1 at once and leaves date
// and text untouched; with ask, a return of 1 also means that text has been emptied.
int Date_CheckField(FamilyFile* file, PackedDate* date, int code, int ask, HWND owner,
                    unsigned field_code, char* text) {
  if (code == kDateOk) {
    int ignored = 0;
    *date = DateValidate(file, date_low(*date), date_high(*date), &ignored);
    return 0;
  }
  if (!ask) return 1;
  // Each round either asks the user something or ends; a user who keeps answering keeps it
  // going, which is the point.
  while (code != kDateOk) {
    const std::uint32_t low = date_low(*date);
    const std::uint32_t high = date_high(*date);
    const unsigned kind = DateGetQualifier(low, high);
    const bool two_part = kind == kDateTwoPart && (high & 7) == 1;
    // Both forms can hold two short years, so both are completed before one call rebuilds the
    // date. For a range from 85 to 90 the user is asked about 85, then 90, and 1985 and 1990 might
    // go to DateCheck2. A range has years alone, so its months and days go in as 0.
    if (code == kDateTwoDigitYear && (two_part || kind == kDateYearRange)) {
      int y1 = year_part(DateGetYear(low, high));
      int m1 = DateGetMonth(low, high), d1 = DateGetDay(low, high);
      int y2 = 0, m2 = 0, d2 = 0;
      if (kind == kDateYearRange) {
        y2 = year_part(DateGetLastYear(low, high));
        m1 = d1 = 0;
      } else {
        y2 = year_part(DateGetYear2(low, high));
        m2 = DateGetMonth2(low, high);
        d2 = DateGetDay2(low, high);
      }
      // A second year of 0 stands for the first part's year: there is nothing to ask.
      const bool second_given = y2 != 0 && y2 != kDateMissing;
      // The second year is asked for only after the first is complete. Cancelling either leaves
      // *date as it was, and the code set here sends the next round to the correction dialog.
      if (!complete_year(owner, &y1) || (second_given && !complete_year(owner, &y2))) {
        code = kDateNotUnderstood;
        continue;
      }
      *date = DateCheck2(file, -1, y1, m1, d1, kDateTwoPart, -1, y2, m2, d2, 1, 0, &code);
    } else if (code == kDateTwoDigitYear) {
      int year = year_part(DateGetYear(low, high));
      if (!complete_year(owner, &year)) {
        code = kDateNotUnderstood;
        continue;
      }
      *date =
          DateCheck(file, -1, year, DateGetMonth(low, high), DateGetDay(low, high), kind, 0, &code);
    } else {
      // The corrected text can bring a new finding. If it holds a two-digit year, the next round
      // opens the year dialog instead of this one.
      const int answer = Date_AskCorrection(file, date, &code, field_code, text, owner);
      if (answer != IDOK || text[0] == 0) {
        text[0] = 0;
        return 1;
      }
      if (code == kDateOk) {
        int ignored = 0;
        *date = DateValidate(file, date_low(*date), date_high(*date), &ignored);
      }
    }
  }
  return 0;
}

// *out is written only when the return is 0; the dialog's answers 1 to 3 become the sexes 0 to 2.
// A null out is accepted and the answer is then dropped.
int Sex_AskValue(unsigned* out, int ask, HWND owner) {
  if (!ask) return 1;
  const INT_PTR answer = GvxDlg_Box(Label(kLabelSexErrorDialog), owner, nullptr, sex_proc, 0);
  if (answer <= 0) return 1;
  if (out != nullptr) *out = static_cast<unsigned>(answer - 1);
  return 0;
}
