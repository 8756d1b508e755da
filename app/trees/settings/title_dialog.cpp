// The title and footnote dialog of every chart and report view: which template a style set
// gets and which of its sections it fills, the automatic title and the custom title bound to the
// subject it was chosen for, the footnote with its soft line breaks, page numbering, the date and
// time of printing and the preparer lines.
#include "app/trees/settings/title_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/marriage.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_internal.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kUndoOpTitle = 22;

constexpr int kIdAuto = 1001;
constexpr int kIdCustom = 1002;
constexpr int kIdAutoText = 1003;
constexpr int kIdTitle = 1004;
constexpr int kIdFootnote = 1005;
constexpr int kIdFootnoteBox = 1006;
constexpr int kIdPageNumber = 1008;
constexpr int kIdStartLabel = 1009;
constexpr int kIdStart = 1010;
constexpr int kIdEveryPage = 1021;
constexpr int kIdDate = 1023;
constexpr int kIdTime = 1024;

constexpr int kTitleChars = 100;
// Five digits are just enough for kLastPageNumber, so the field's length limit and the range check
// agree.
constexpr int kStartDigits = 5;
constexpr int kLastPageNumber = 99999;

// Ties an edit control to the style key that stores its line. Opening and saving both walk the
// table, so a new line needs just one entry here.
struct Preparer {
  int id;
  StyleKey key;
};
constexpr Preparer kPreparer[] = {{1012, 0x24800}, {1014, 0x25000}, {1015, 0x25800},
                                  {1016, 0x26000}, {1018, 0x26800}, {1020, 0x27000},
                                  {1042, 0x27800}, {1044, 0x28000}};

constexpr unsigned kStrSpouses = 2383;
constexpr unsigned kStrAnd = 2384;

// The footnote as last accepted while the user types: a change that would not fit with its soft
// breaks is taken back to it. One title dialog is up at a time.
std::string accepted_footnote;

// True if the set is in the list; used where the style sets of a group don't form a range.
bool in(int set, std::initializer_list<int> sets) {
  for (int s : sets) {
    if (s == set) return true;
  }
  return false;
}

// The sets whose custom title is bound through 0x22800 alone and is on whenever it is set.
bool bound_by_individual_only(int set) { return in(set, {8, 17, 36, 37, 41, 50, 52}); }

// Titles for an individual and for a marriage are stored apart, so a custom title written for one
// kind of subject does not overwrite the other's.
StyleKey title_key(const ViewDlgRec* r) {
  return r->subjectIsIndividual != 0 ? kStyleKeyTitleIndividual : kStyleKeyTitleMarriage;
}

// The key that holds the subject a custom title was chosen for. The sets bound by individual alone
// use the individual's key even when the subject is a marriage, though title_key still goes by the
// kind of subject.
StyleKey binding_key(const ViewDlgRec* r) {
  return r->subjectIsIndividual != 0 || bound_by_individual_only(r->styleSet)
             ? kStyleKeyBoundIndividual
             : kStyleKeyBoundMarriage;
}

// Reads a string setting through a buffer of size bytes, the terminator included, then cuts it at
// the first zero. Callers therefore pass one more than the characters they want.
std::string get_text(const ViewDlgRec* r, StyleKey key, std::size_t size) {
  std::string text(size, '\0');
  Style_GetString(Settings_File(r), r->props, 0, 0, key, text.data(), size);
  text.resize(std::strlen(text.c_str()));
  return text;
}

void set_text(const ViewDlgRec* r, StyleKey key, const std::string& text) {
  Style_SetString(Settings_File(r), r->props, 0, 0, key, text.c_str());
}

// Reads at most size characters of a control. The extra byte is for the terminator, which
// GetDlgItemText counts in its limit.
std::string dialog_text(HWND dialog, int id, int size) {
  std::string text(std::size_t(size) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), size + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The format with "%s" replaced by the text (the format strings are the program's own).
std::string fill(const std::string& format, const std::string& text) {
  // Replaces the first "%s" and nothing more. The inserted text is not scanned again, so a percent
  // sign in a name stays as it is. A format without the mark comes back unchanged.
  const std::size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + text + format.substr(at + 2);
}

// The format string of the automatic title, 0 for none.
unsigned auto_format(FamilyFile* file, StyleSet props, int set, std::uint32_t subject,
                     bool individual) {
  const bool direct = Style_GetValue(file, props, 0, 0, kStyleKeyDirectLine) != 0;
  // These nine sets have consecutive strings: set 18 gives 1336, set 20 gives 1338 and set 26
  // gives 1344.
  if (set >= 18 && set <= 26) return 1336u + unsigned(set - 18);
  switch (set) {
    case 1:
    case 34:
    case 42:
    case 43:
      return 1315;
    case 2:
    case 44:
      return direct ? 1316 : 1380;
    case 3:
      return 2130;
    case 4:
      return Prefs_GetLdsFormats(file) != 0 ? 1384 : 1320;
    case 5:
      return 1318;
    case 8:
      return 1321;
    case 9:
      return direct ? 1317 : 1381;
    case 13: {
      if (individual) return 1323;
      const int kind = subject != 0 ? Mrg_GetKind(file, subject, MRG_KIND) : 0;
      return kind == kViewKindAncestorTree || kind == kViewKindDescendantTree ? 2388 : 2382;
    }
    case 16:
      return 1367;
    case 17:
      return 1334;
    case 32:
    case 33:
      return 1316;
    case 36:
      return 1356;
    case 37:
      return 1357;
    case 38:
      return 1345;
    case 39:
      return 1346;
    case 41:
      return 1364;
    case 45:
    case 46:
      return 1363;
    case 47:
      return 1365;
    case 49:
      return 1347;
    case 50:
      return 1368;
    case 51:
      return 1369;
    case 52:
      return 1370;
    case 53:
      return 1371;
    case 54:
      return 1373;
    default:
      return 0;
  }
}

// Turns a null name into an empty string, since building a std::string from a null pointer is
// undefined.
std::string name_of(FamilyFile* file, std::uint32_t individual) {
  const char* name = Ind_FormatName(file, individual, 0, 0, 0, 0);
  return name != nullptr ? name : "";
}

// Removes the soft breaks ("\r\r\n") the stored footnote carries where its lines wrapped.
std::string without_soft_breaks(std::string text) {
  // After an erase the search goes on at the same place, where the following text has moved up.
  // "ab \r\r\ncd" becomes "ab cd", while an ordinary "\r\n" typed by the user is kept.
  for (std::size_t at = text.find("\r\r\n"); at != std::string::npos; at = text.find("\r\r\n", at))
    text.erase(at, 3);
  return text;
}

// The footnote as the edit shows it, with a soft break where a line wraps.
std::string with_soft_breaks(HWND edit) {
  std::string text(std::size_t(GetWindowTextLength(edit)) + 1, '\0');
  GetWindowText(edit, text.data(), int(text.size()));
  text.resize(std::strlen(text.c_str()));
  // The edit control knows where it wrapped, so its own line starts are used. The result thus
  // depends on the width and font of the control at this moment.
  const auto lines = int(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
  std::string out;
  std::size_t from = 0;
  for (int line = 1; line < lines; ++line) {
    const auto start = std::size_t(SendMessage(edit, EM_LINEINDEX, WPARAM(line), 0));
    // Skips a line start that makes no progress or lies past the text. The -1 that EM_LINEINDEX
    // gives for a missing line becomes a huge unsigned number and is caught here too.
    if (start <= from || start > text.size()) continue;
    out.append(text, from, start - from);
    const bool hard = start >= 2 && text.compare(start - 2, 2, "\r\n") == 0;
    if (!hard) out += "\r\r\n";
    from = start;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// Only the text shown in the dialog is shortened; ViewTitle_AutoTitle itself returns the title in
// full.
void show_auto_title(HWND dialog, const ViewDlgRec* r) {
  const std::string title = ViewTitle_AutoTitle(Settings_File(r), r->props, r->styleSet, r->subject,
                                                r->subjectIsIndividual != 0);
  SetDlgItemText(dialog, kIdAutoText, ViewTitle_Shorten(title).c_str());
}

// Fills the controls of the sections that the template has and disables what doesn't apply. The
// order matters at the end: ready is set last, and until then title_proc ignores the change
// messages that filling the edits causes.
void open_dialog(HWND dialog, ViewDlgRec* r) {
  const unsigned caption = ViewTitle_Caption(r->styleSet, r->archiveHandler != nullptr);
  if (caption != 0) SetWindowText(dialog, String_Load(caption));
  const bool book_item = Settings_Get(r, kStyleKeyBookItem) != 0;
  // For a map with this label setting, page numbering and the date and time can't be changed. The
  // boxes still receive their stored values below, as setting a box doesn't enable it.
  const bool map_single = r->styleSet == kSetMap && Settings_Get(r, kStyleKeyMapLabels) == 1;
  if ((r->sections & kTitlePageNumber) != 0) {
    Settings_SetOn(dialog, kIdPageNumber, Settings_Get(r, kStyleKeyPageNumber) != 0);
    SendDlgItemMessage(dialog, kIdStart, EM_LIMITTEXT, kStartDigits, 0);
    SetDlgItemInt(dialog, kIdStart, UINT(Settings_Get(r, kStyleKeyFirstPage)), FALSE);
    if (book_item || map_single) {
      for (int id : {kIdPageNumber, kIdStartLabel, kIdStart}) Settings_Enable(dialog, id, false);
    }
    if (map_single) {
      Settings_Enable(dialog, kIdDate, false);
      Settings_Enable(dialog, kIdTime, false);
    }
  }
  if ((r->sections & kTitlePrinted) != 0) {
    // Bit 0 is the time and bit 1 the date, so 3 means both and 2 the date alone. The save puts
    // the value together the same way.
    const std::uint32_t printed = Settings_Get(r, kStyleKeyPrinted);
    Settings_SetOn(dialog, kIdTime, (printed & 1) != 0);
    Settings_SetOn(dialog, kIdDate, (printed & 2) != 0);
    if (book_item) {
      Settings_Enable(dialog, kIdDate, false);
      Settings_Enable(dialog, kIdTime, false);
    }
  } else {
    // Without the printed section both boxes are shown off and disabled, and the save then leaves
    // the stored value untouched.
    for (int id : {kIdDate, kIdTime}) {
      Settings_SetOn(dialog, id, false);
      Settings_Enable(dialog, id, false);
    }
  }
  if ((r->sections & kTitlePreparer) != 0) {
    for (const Preparer& p : kPreparer) {
      SendDlgItemMessage(dialog, p.id, EM_LIMITTEXT, kTitleChars, 0);
      SetDlgItemText(dialog, p.id, get_text(r, p.key, kTitleChars + 1).c_str());
    }
  }
  if ((r->sections & kTitleFootnote) != 0) {
    SendDlgItemMessage(dialog, kIdFootnote, EM_LIMITTEXT, kFootnoteChars, 0);
    // The stored marks must go before the text is shown. The control wraps anew, and the save adds
    // marks for the new wraps; old ones left in would pile up.
    accepted_footnote = without_soft_breaks(get_text(r, kStyleKeyFootnote, kFootnoteBytes));
    SetDlgItemText(dialog, kIdFootnote, accepted_footnote.c_str());
    Settings_SetOn(dialog, kIdFootnoteBox, Settings_Get(r, kStyleKeyFootnoteBox) != 0);
  }
  SendDlgItemMessage(dialog, kIdTitle, EM_LIMITTEXT, kTitleChars, 0);
  // The custom title is filled in even when the automatic one is in use, so switching to custom
  // brings back the earlier text.
  SetDlgItemText(dialog, kIdTitle, get_text(r, title_key(r), kTitleChars + 1).c_str());
  if ((r->sections & kTitleChoice) != 0) {
    bool custom = false;
    if (bound_by_individual_only(r->styleSet)) {
      custom = Settings_Get(r, kStyleKeyBoundIndividual) != 0;
    } else {
      // A custom title counts just for the subject it was chosen for. If the stored subject is 12
      // and the dialog opens for 15, the automatic title is selected.
      custom = r->subject != 0 && Settings_Get(r, binding_key(r)) == r->subject;
    }
    Settings_SetOn(dialog, kIdAuto, !custom);
    Settings_SetOn(dialog, kIdCustom, custom);
    show_auto_title(dialog, r);
  }
  if ((r->sections & kTitleEveryPage) != 0) {
    Settings_SetOn(dialog, kIdEveryPage, Settings_Get(r, kStyleKeyEveryPage) != 0);
  } else if (HWND every = GetDlgItem(dialog, kIdEveryPage)) {
    ShowWindow(every, SW_HIDE);
  }
  // From here on a change in an edit comes from the user, so title_proc may switch to the custom
  // title and check the footnote's length.
  r->ready = 1;
}

// A change of the footnote that would not fit with its soft breaks is taken back.
void footnote_changed(HWND dialog) {
  HWND edit = GetDlgItem(dialog, kIdFootnote);
  // Measured with soft breaks because that is the form stored: each wrap costs three more bytes
  // than the user typed. Staying strictly below the limit leaves room for the terminator.
  if (with_soft_breaks(edit).size() < std::size_t(kFootnoteBytes)) {
    accepted_footnote = dialog_text(dialog, kIdFootnote, kFootnoteChars);
    return;
  }
  DWORD start = 0;
  // The caret must be read before the text is replaced, since setting the text moves it. It is
  // then cut to the length of the restored text, which may be shorter than the refused one.
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  SetWindowText(edit, accepted_footnote.c_str());
  const auto caret = std::min<std::size_t>(start, accepted_footnote.size());
  SendMessage(edit, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  MessageBeep(0);
}

// Stores the sections that the template has as one undo step. False means the first page number
// was refused: nothing has been written and the dialog must stay open.
bool save(HWND dialog, ViewDlgRec* r) {
  std::int32_t first = 1;
  if ((r->sections & kTitlePageNumber) != 0) {
    const bool numbered = Settings_IsOn(dialog, kIdPageNumber);
    if (!Settings_ReadWhole(dialog, kIdStart, &first) || first < 1 || first > kLastPageNumber) {
      // A bad number is refused only if pages are numbered. With numbering off, an empty or zero
      // field must not block OK, so 1 is stored instead.
      if (numbered) {
        Settings_RefuseNumber(dialog, kIdStart, 1, kLastPageNumber);
        return false;
      }
      first = 1;
    }
  }
  // Begins after the one check that can fail, so a refusal leaves no empty undo step.
  Settings_BeginUndo(r, kUndoOpTitle);
  set_text(r, title_key(r), dialog_text(dialog, kIdTitle, kTitleChars));
  if ((r->sections & kTitleChoice) != 0) {
    const bool automatic = Settings_IsOn(dialog, kIdAuto);
    // Choosing the automatic title clears the binding but not the custom text stored just above,
    // which is there again when the dialog is next opened.
    Settings_Set(r, binding_key(r), automatic ? 0 : r->subject);
    Settings_Set(r, kStyleKeyAutoTitle, automatic ? 1 : 0);
  }
  if ((r->sections & kTitlePageNumber) != 0) {
    Settings_Set(r, kStyleKeyPageNumber, Settings_IsOn(dialog, kIdPageNumber));
    Settings_Set(r, kStyleKeyFirstPage, std::uint32_t(first));
  }
  if ((r->sections & kTitlePrinted) != 0) {
    Settings_Set(
        r, kStyleKeyPrinted,
        (Settings_IsOn(dialog, kIdDate) ? 2u : 0u) | (Settings_IsOn(dialog, kIdTime) ? 1u : 0u));
  }
  if ((r->sections & kTitlePreparer) != 0) {
    for (const Preparer& p : kPreparer) {
      // Not every template need have all the preparer lines. A missing control would read as empty
      // and wipe the stored line, so its key is skipped.
      if (GetDlgItem(dialog, p.id) != nullptr)
        set_text(r, p.key, dialog_text(dialog, p.id, kTitleChars));
    }
  }
  if ((r->sections & kTitleFootnote) != 0) {
    Settings_Set(r, kStyleKeyFootnoteBox, Settings_IsOn(dialog, kIdFootnoteBox));
    std::string footnote = with_soft_breaks(GetDlgItem(dialog, kIdFootnote));
    // The edit never lets it grow this far; a text set from outside is cut, not its store.
    if (footnote.size() >= std::size_t(kFootnoteBytes)) footnote.resize(kFootnoteBytes - 1);
    set_text(r, kStyleKeyFootnote, footnote);
  }
  if ((r->sections & kTitleEveryPage) != 0) {
    Settings_Set(r, kStyleKeyEveryPage, Settings_IsOn(dialog, kIdEveryPage));
  }
  return true;
}

// Message handler of all the title templates. The sections in the record, not the template's name,
// decide which parts it treats, and messages that arrive before a record is attached go to the
// default handler.
LRESULT title_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag);
    if (r != nullptr) open_dialog(dialog, r);
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    const int notification = HIWORD(wparam);
    if (id == kIdCustom && notification == BN_CLICKED) {
      SetFocus(GetDlgItem(dialog, kIdTitle));
      return 0;
    }
    if (id == kIdTitle && notification == EN_CHANGE) {
      // Typing in the title selects the custom title for the user. The ready test keeps the text
      // set at opening from doing the same, which would override a stored automatic choice.
      if (r->ready != 0 && (r->sections & kTitleChoice) != 0) {
        Settings_SetOn(dialog, kIdAuto, false);
        Settings_SetOn(dialog, kIdCustom, true);
      }
      return 0;
    }
    if (id == kIdFootnote && notification == EN_CHANGE) {
      if (r->ready != 0) footnote_changed(dialog);
      return 0;
    }
    if (id == IDOK) {
      if (save(dialog, r)) Dialog_End(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// Picks the dialog template and the sections that go with it. Opening and saving trust these
// flags, so a flag must match the controls the template has. Sets not named here get the plain
// dialog with a footnote and the title choice.
ViewTitleTemplate ViewTitle_Template(FamilyFile* file, int set) {
  if (set == kSetCalendar) return {"GVXDlgTitleCal", kTitleFootnote};
  if (set == kSetFamGroupSheet) {
    return {Prefs_GetLdsFormats(file) != 0 ? "GVXDlgTitleFGR" : "GVXDlgTitleFGS",
            kTitlePageNumber | kTitlePrinted | kTitleChoice | kTitlePreparer};
  }
  if (in(set, {5, 8, 9, 41, 49, 52}) || (set >= 17 && set <= 26)) {
    return {"GVXDlgTitleODT",
            kTitleFootnote | kTitlePageNumber | kTitlePrinted | kTitleChoice | kTitleEveryPage};
  }
  if (set == kSetMap) {
    // Shares its template with the reports above but lacks the every-page section, so open_dialog
    // hides that box.
    return {"GVXDlgTitleODT", kTitleFootnote | kTitlePageNumber | kTitlePrinted | kTitleChoice};
  }
  if (set == kSetScrapbook) {
    return {"GVXDlgTitleSB", kTitlePageNumber | kTitleChoice | kTitleEveryPage};
  }
  if (in(set, {32, 33, 34, 36, 37, 38, 39})) {
    return {"GVXDlgTitleGRT", kTitlePageNumber | kTitlePrinted | kTitleChoice};
  }
  return {"GVXDlgTitle", kTitleFootnote | kTitleChoice};
}

unsigned ViewTitle_Caption(int set, bool archive_handler) {
  // Starts at 19, unlike the range for automatic titles; set 18 has a caption of its own in the
  // switch. A result of 0 makes open_dialog leave the template's caption alone.
  if (set >= 19 && set <= 26) return 2133;
  switch (set) {
    case 1:
    case 42:
    case 54:
      return 2128;
    case 2:
      return 2129;
    case 3:
      return 2130;
    case 4:
      return 2131;
    case 5:
    case 18:
      return 2132;
    case 8:
    case 38:
    case 39:
    case 49:
      return 2133;
    case 9:
      return 2134;
    case 13:
      return 2354;
    case 16:
      return 2477;
    case 17:
      return archive_handler ? 2843 : 2837;
    case 32:
    case 33:
    case 34:
      return 2355;
    case 36:
      return 2360;
    case 37:
      return 2359;
    case 41:
      return 2361;
    case 43:
      return 2473;
    case 44:
      return 2474;
    case 45:
    case 46:
      return 2145;
    case 47:
      return 2176;
    case 50:
      return 2147;
    case 52:
      return 2186;
    default:
      return 0;
  }
}

// Builds the title from a format string and the names of the subject. It is empty if the set has
// no format. An individual's name goes into the "%s", while for a marriage the mark is removed and
// the names are added at the end.
std::string ViewTitle_AutoTitle(FamilyFile* file, StyleSet props, int set, std::uint32_t subject,
                                bool individual) {
  const unsigned format = auto_format(file, props, set, subject, individual);
  if (format == 0 || file == nullptr) return "";
  const std::string pattern = String_Load(format);
  if (individual) return fill(pattern, name_of(file, subject));
  std::string title = fill(pattern, "");
  const std::uint32_t husband = subject != 0 ? Mrg_GetHusband(file, subject) : 0;
  const std::uint32_t wife = subject != 0 ? Mrg_GetWife(file, subject) : 0;
  // A marriage with one known partner gets that name alone. The joining word is added only between
  // two names, and with neither partner known the title ends with the pattern.
  if (husband != 0 || wife != 0) {
    title += String_Load(kStrSpouses);
    if (husband != 0) title += name_of(file, husband);
    if (husband != 0 && wife != 0) title += String_Load(kStrAnd);
    if (wife != 0) title += name_of(file, wife);
  }
  return title;
}

std::string ViewTitle_Shorten(const std::string& title) {
  // Up to 31 characters fit as they are. A longer title keeps 28 and gets three dots, which makes
  // 31 again: one of 40 loses its last 12.
  if (title.size() <= 31) return title;
  return title.substr(0, 28) + "...";
}

// Sets up the record, runs the dialog modally and answers 1 only if the user's changes were
// stored. The record lives on this stack frame, which lasts as long as the modal dialog needs it.
int ViewTitle_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int /*kind*/,
                     std::uint32_t subject, int subject_is_individual, void* archive_handler) {
  ViewDlgRec record = Settings_MakeRecord(parent, props, style_set, holder);
  record.subject = subject;
  record.subjectIsIndividual = subject_is_individual != 0 ? 1 : 0;
  // The handler is passed on for the archive index alone, where its presence selects the other of
  // two captions.
  record.archiveHandler = style_set == kSetArchiveIndex ? archive_handler : nullptr;
  const ViewTitleTemplate chosen = ViewTitle_Template(Settings_File(&record), style_set);
  record.sections = chosen.sections;
  const int result = Settings_Box(chosen.name, parent, title_proc, &record);
  // The accepted footnote is shared by the whole file, so it is emptied once the dialog is gone
  // and no text carries over to the next one.
  accepted_footnote.clear();
  return result == 1 ? 1 : 0;
}
