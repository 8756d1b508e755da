/*
 * Runs the dialogs that ask whom a CD search or a copy from a CD is about, all through one window
 * procedure and one record that lives on run's stack. Most of them are small wizards: page 1 asks
 * whether the person is in the family file, page 2 picks somebody from the name index, and page 3
 * takes a typed name. The free-text search has a template of its own and stays on page 3. Choices
 * are written into the viewer record for the caller to use, and the return value is the record's
 * result, not the dialog's end code. The mode and page together decide what a command, key or
 * bubble request does.
 */
#include "app/kithseekcd/dialogs/search_expert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/archivedb/adb_query.h"
#include "app/familypage/relation_dialogs.h"
#include "app/kithseekcd/dialogs/ks_dialog_texts.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/srch_entry.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/records/index_key.h"
#include "app/records/index_tree.h"
#include "app/records/keywords.h"
#include "app/records/name_index.h"
#include "app/shell/bars/bubble_help.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "app/views/window/key_navigate.h"
#include "platform/usage/usage.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/rect.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

const char kKsExpertFreeTextTemplate[] = "GVXDlgSearchExpertVUUnfielded";

// Named, so that the unity build keeps these apart from the other dialogs' helpers.
namespace ks_expert {

// Templates by their label entries: the Search Expert on the Kithseek index and on other CDs,
// and the three copy dialogs.
constexpr int kLabelExpertKsq = 843;
constexpr int kLabelExpertVu = 844;
constexpr int kLabelCopyInformation = 845;
constexpr int kLabelCopyText = 846;
constexpr int kLabelCopyMarriage = 847;

// Start texts and labels (outside strings).
constexpr unsigned kStrStartKsq = 2667;  // %s1 whom, %s2 where (the name index)
constexpr unsigned kStrStartCd = 2668;   // %s1 whom, %s2 the CD's title
constexpr unsigned kStrWhom = 2669;      // %s1 the name
constexpr unsigned kStrNameIndex = 2670;
constexpr unsigned kStrCopyTo = 2671;          // %s1 the individual
constexpr unsigned kStrCopyToMarriage = 2672;  // %s1 the individual
constexpr unsigned kStrCopyInformation = 2673;
constexpr unsigned kStrCopyInformationNone = 2674;
constexpr unsigned kStrCopyText = 2675;
constexpr unsigned kStrCopyTextNone = 2676;
constexpr unsigned kStrCopyMarriage = 2681;
constexpr unsigned kStrCopyMarriageNone = 2682;
constexpr unsigned kStrNewIndividual = 2683;  // %s1 the record's name
constexpr unsigned kStrNewMarriage = 2684;
// The same for a record without a name.
constexpr unsigned kStrNewIndividualUnnamed = 2677;
constexpr unsigned kStrNewMarriageUnnamed = 2680;

// The name item of a CD record's entry.
constexpr int kItemRecordName = 14;
// The CD title in the caption, at most this long.
constexpr int kTitleChars = 50;
// Names in the start text, at most this long.
constexpr int kShownNameChars = 49;

constexpr const char* kUsageCategory = "Search Expert";
constexpr const char* kUsageInFile = "searching for somebody IN file";

// One row of the page table: the pages the control is shown on, and its bubble texts in modes 1
// and 5, in mode 2 and in mode 4 (mode 3 has none).
struct PageControl {
  int id;
  bool pages[3];
  int bubble[3];
};
// show_page switches each of these controls on or off by the page. on_bubble walks the rows from
// the top and takes the first that fits, and it reads a 0 in the first bubble column as no text in
// any mode, so a row with a text in a later column needs one in the first as well.
constexpr PageControl kPageTable[] = {
    {kKsExpertTitle, {true, true, true}, {0, 0, 0}},
    {kKsExpertPicture, {true, true, true}, {0, 0, 0}},
    {kKsExpertText1, {true, false, false}, {0, 0, 0}},
    {kKsExpertText2, {true, false, false}, {0, 0, 0}},
    {kKsExpertFirstChoice, {true, false, false}, {1119, 1129, 1131}},
    {kKsExpertSecondChoice, {true, false, false}, {1120, 1130, 1132}},
    {kKsExpertAllButton, {true, false, false}, {1123, 0, 0}},
    {kKsExpertListHeading, {false, true, false}, {0, 0, 0}},
    {kKsExpertListHeading + 1, {false, true, false}, {0, 0, 0}},
    {kKsExpertListHeading + 2, {false, true, false}, {0, 0, 0}},
    {kKsExpertListHeading + 3, {false, true, false}, {0, 0, 0}},
    {kKsExpertListHeading + 4, {false, true, false}, {0, 0, 0}},
    {kKsExpertList, {false, true, false}, {0, 0, 0}},
    {kKsExpertNameLabel, {false, true, false}, {0, 0, 0}},
    {kKsExpertNameField, {false, true, false}, {0, 0, 0}},
    {kKsExpertNewLabel, {false, false, true}, {0, 0, 0}},
    {kKsExpertTyped, {false, false, true}, {1122, 0, 0}},
    {kKsExpertStartText, {false, true, true}, {0, 0, 0}},
    {IDOK, {false, true, true}, {1121, 0, 0}},
    {kKsExpertCancelSide, {true, true, true}, {0, 0, 0}},
    {IDCANCEL, {true, true, true}, {0, 0, 0}},
    {kKsExpertHelpSide, {true, true, true}, {0, 0, 0}},
    {kHelpCommand, {true, true, true}, {0, 0, 0}},
};

KsExpertRecord* record_of(HWND dialog) {
  return reinterpret_cast<KsExpertRecord*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// Null when the viewer has no owning document. The callers treat that as an empty file: no rows,
// no names and no choice from the file.
FamilyFile* file_of(const KsExpertRecord* r) {
  return r->viewer->owner != nullptr ? r->viewer->owner->file : nullptr;
}

bool on_name_index(const KsExpertRecord* r) { return r->viewer->windowMode == kKsModeNameIndex; }

const char* cd_title(const KsViewRecord* viewer) {
  return viewer->cdTitle[0] != 0 ? viewer->cdTitle : viewer->windowTitleText;
}

// The limit counts bytes of the string, without the terminator.
std::string cut(const std::string& text, int chars) {
  return text.size() > static_cast<std::size_t>(chars) ? text.substr(0, chars) : text;
}

std::string item_text(HWND dialog, int id, int chars) {
  // GetDlgItemText counts the terminator in its limit, hence chars + 1 and a buffer with room to
  // spare; a field filled to kKsExpertNameMax is read whole.
  char text[kKsExpertNameMax + 2] = {};
  GetDlgItemText(dialog, id, text, std::min<int>(chars + 1, sizeof text));
  return text;
}

// Nobody chosen and no file both give an empty name, which set_start_text turns into the wording
// without a person.
std::string name_of(FamilyFile* file, std::uint32_t individual, int format) {
  if (file == nullptr || individual == 0) return "";
  return cut(Ind_FormatName(file, individual, 0, format, 0, 0), kShownNameChars);
}

// Hiding and disabling go together, so a control of another page cannot be reached from the
// keyboard. Showing enables again, so any control that must stay disabled on its own page has to
// be disabled after this call.
void show(HWND dialog, int id, bool on) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return;
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on ? TRUE : FALSE);
}

// Ids that the dialog does not have are passed over, so on_typed may call this in the copy dialogs
// as well.
void enable_span(HWND dialog, bool on) {
  for (int id = kKsExpertSpanFirst; id <= kKsExpertSpanLast; ++id) {
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
  }
}

// The start text (1200) for a name (possibly empty).
void set_start_text(KsExpertRecord* r, const std::string& name) {
  std::string text;
  switch (r->mode) {
    case kKsExpertSearch:
    case kKsExpertFreeText: {
      // The sentence is built from the inside out: the name goes into its own phrase first, then
      // that phrase and the place go into the start text. An empty name leaves the phrase empty
      // instead of formatting a phrase around nothing.
      const std::string whom = name.empty() ? "" : KsDlg_StringText(kStrWhom, name);
      const std::string format = KsDlg_String(on_name_index(r) ? kStrStartKsq : kStrStartCd);
      const std::string where =
          on_name_index(r) ? KsDlg_String(kStrNameIndex) : std::string(cd_title(r->viewer));
      text = osprintf_string(format.c_str(), whom, where);
      break;
    }
    case kKsCopyInformation:
    case kKsCopyText:
    case kKsCopyMarriage: {
      const bool marriage = r->mode == kKsCopyMarriage;
      const unsigned with = r->mode == kKsCopyInformation ? kStrCopyInformation
                            : r->mode == kKsCopyText      ? kStrCopyText
                                                          : kStrCopyMarriage;
      const unsigned none = r->mode == kKsCopyInformation ? kStrCopyInformationNone
                            : r->mode == kKsCopyText      ? kStrCopyTextNone
                                                          : kStrCopyMarriageNone;
      text = name.empty()
                 ? KsDlg_String(none)
                 : KsDlg_StringText(
                       with, KsDlg_StringText(marriage ? kStrCopyToMarriage : kStrCopyTo, name));
      // Only the typed-name page has this label. It names the person on the CD record, while the
      // start text names whom the user typed. The record's name must have been read by then, which
      // on_init does before the user can leave page 1.
      if (r->page == 3) {
        const std::string record(r->recordName);
        const std::string label =
            record.empty()
                ? KsDlg_String(marriage ? kStrNewMarriageUnnamed : kStrNewIndividualUnnamed)
                : KsDlg_StringText(marriage ? kStrNewMarriage : kStrNewIndividual, record);
        SetDlgItemText(r->window, kKsExpertNewLabel, label.c_str());
      }
      break;
    }
    default:
      break;
  }
  SetDlgItemText(r->window, kKsExpertStartText, text.c_str());
}

// The help topic is handed over as decimal text in a control of the dialog. It depends on the
// page, so show_page calls this at each page change.
void set_help_context(KsExpertRecord* r) {
  char text[16];
  std::snprintf(text, sizeof text, "%lu",
                static_cast<unsigned long>(KsExpert_HelpContext(
                    static_cast<int>(r->mode), static_cast<int>(r->page), r->viewer->windowMode)));
  SetDlgItemText(r->window, kHelpIdControl, text);
}

HWND list_of(const KsExpertRecord* r) { return GetDlgItem(r->window, kKsExpertList); }

// The list shows the whole name index: its rows are the index's, whether or not the list has
// asked for its count yet.
std::int32_t row_count(const KsExpertRecord* r) {
  FamilyFile* file = file_of(r);
  return file != nullptr ? static_cast<std::int32_t>(NameIndex_GetCount(file, kIndexViewAll)) : 0;
}

// In a dialog the emptied field reports EN_CHANGE, which brings scroll_to_name in with an empty
// text: the list stays where it is and only the remembered previous name is reset.
void clear_name_field(KsExpertRecord* r) { SetDlgItemText(r->window, kKsExpertNameField, ""); }

void show_page(KsExpertRecord* r, std::uint32_t page) {
  HWND dialog = r->window;
  // The free-text template has a single page, so the page table is not applied and r->page keeps
  // the 3 that run was given. The limit of two characters on the span bounds its length only;
  // ok_free_text checks its range.
  if (r->mode == kKsExpertFreeText) {
    SendDlgItemMessage(dialog, kKsExpertTyped, EM_LIMITTEXT, kKsExpertNameMax, 0);
    SendDlgItemMessage(dialog, kKsExpertSpan, EM_LIMITTEXT, 2, 0);
    SetFocus(GetDlgItem(dialog, kKsExpertTyped));
    set_start_text(r, "");
    set_help_context(r);
    return;
  }
  r->page = page;
  // The page indexes the table as page - 1, so it must be 1, 2 or 3 here.
  for (const PageControl& c : kPageTable) show(dialog, c.id, c.pages[page - 1]);
  FamilyFile* file = file_of(r);
  if (page == 1) {
    // Without a file or with no individuals in it there is nobody to pick, so the way to page 2 is
    // closed. This must follow the loop above, which has just enabled the button.
    if (file == nullptr || Ind_InUseCount(file) == 0) {
      EnableWindow(GetDlgItem(dialog, kKsExpertFirstChoice), FALSE);
    }
  } else if (page == 2) {
    SendDlgItemMessage(dialog, kKsExpertNameField, EM_LIMITTEXT, kKsExpertNameMax, 0);
    HWND list = list_of(r);
    IndCtrl_Setup(list, 1, 0, 15, file, 0, 0, 0, 1, 1);
    IndCtrl_Refresh(list, 0);
    // The list starts at its top; the preselected individual, where there is one, then moves it to
    // that person's row.
    SendMessage(list, VLM_GOTO, 0, 0);
    if (r->individual != 0 && file != nullptr) {
      const std::uint32_t row =
          NameIndex_FindPosition(file, r->individual, kEntryPrimary, kIndexViewAll);
      // A position at or beyond the row count is taken as not found. The individual is then
      // dropped, so that the start text below does not name somebody the list does not show.
      if (static_cast<std::int32_t>(row) < row_count(r)) {
        SendMessage(list, VLM_GOTO, 0, static_cast<LPARAM>(row));
      } else {
        r->individual = 0;  // not in the file's index (any more): nobody is preselected
      }
    }
    SetFocus(GetDlgItem(dialog, kKsExpertNameField));
    set_start_text(r, name_of(file, r->individual, 1));
  } else {
    SendDlgItemMessage(dialog, kKsExpertTyped, EM_LIMITTEXT, kKsExpertNameMax, 0);
    SetFocus(GetDlgItem(dialog, kKsExpertTyped));
    set_start_text(r, "");
  }
  set_help_context(r);
}

// The name item of the viewer's current entry, in the index list's field.
void read_record_name(KsExpertRecord* r) {
  // Emptied first, so that each early return below leaves an empty name, for which set_start_text
  // uses the unnamed wording. That covers a viewer without a window, list or database, a list with
  // no current entry, and an entry without a name item.
  r->recordName[0] = 0;
  KsViewRecord* viewer = r->viewer;
  HWND list = viewer->hwnd != nullptr ? GetDlgItem(viewer->hwnd, kKsIndexId) : nullptr;
  if (list == nullptr || viewer->db == nullptr) return;
  const auto entry = static_cast<std::int32_t>(SendMessage(list, kKsMsgListCurrent, 0, 0));
  const auto field = static_cast<int>(SendMessage(list, kKsMsgListField, 0, 0));
  if (entry < 0) return;
  const int slot = AdbIndex_SubFieldSlot(viewer->db, field, entry, kItemRecordName);
  if (slot < 0) return;
  KsDb_EntryText(viewer->hwnd, viewer->db, field, entry, slot, r->recordName, sizeof r->recordName);
}

// The rectangle of a bar of the frame, where the frame has laid it out; false without one.
bool bar_rect(HWND bar, RECT* rect) {
  // A bar without height counts as absent, so a collapsed bar does not shift the dialog.
  return bar != nullptr && GetWindowRect(bar, rect) && rect->bottom > rect->top;
}

// Over the parent horizontally, between the main frame's tool bar and its status bar vertically,
// inside the screen.
void place(KsExpertRecord* r, HWND parent) {
  RECT box{}, over{};
  GetWindowRect(r->window, &box);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  // Without a usable parent the dialog's own rectangle stands in, which keeps it at its present
  // horizontal position.
  if (parent == nullptr || !GetWindowRect(parent, &over)) over = box;
  int top = over.top;
  int bottom = over.bottom;
  if (const FrameDoc* doc = r->viewer->owner) {
    RECT area{};
    if (doc->owner != nullptr && GetClientRect(doc->owner, &area)) {
      // GetClientRect answers in the window's own coordinates, while the other rectangles here are
      // in screen coordinates, so both corners are converted before they are used.
      POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
      ClientToScreen(doc->owner, &corners[0]);
      ClientToScreen(doc->owner, &corners[1]);
      top = corners[0].y;
      bottom = corners[1].y;
    }
    RECT bar{};
    if (bar_rect(doc->tool_bar, &bar)) {
      top = bar.bottom;
    }
    if (bar_rect(doc->status_bar, &bar)) {
      bottom = bar.top;
    }
  }
  int x = over.left + (over.right - over.left - width) / 2;
  // With the tool bar ending at 60, the status bar starting at 680 and a dialog 300 high, the top
  // comes to 60 + (680 - 60 - 300) / 2 = 220.
  int y = top + (bottom - top - height) / 2;
  // The order of the two limits matters for a dialog larger than the screen: a width of 900 on a
  // screen of 800 gives at most -100, which the outer max lifts to 0, so the left and top edges
  // stay visible.
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
  SetWindowPos(r->window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

// Callback of EnumChildWindows: TRUE keeps the enumeration going. The title is left out because it
// gets its own larger font.
BOOL set_font(HWND child, LPARAM font) {
  if (GetDlgCtrlID(child) != kKsExpertTitle) SendMessage(child, WM_SETFONT, font, FALSE);
  return TRUE;
}

void on_init(HWND dialog, LPARAM lparam) {
  auto* r = GvxDlg_BindRecord<KsExpertRecord>(dialog, lparam, kKsExpertRecordTag);
  r->result = kKsExpertNew;
  KsViewRecord* viewer = r->viewer;
  // Lets the viewer find the open dialog; WM_DESTROY takes it back.
  viewer->expertWindow = dialog;
  // The record owns both fonts. They must outlive the controls' use of them, so they are deleted
  // in WM_DESTROY and not at the end of this function.
  r->titleFont =
      CreateFont(-19, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                 CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
  r->bodyFont = CreateFont(-11, 0, 0, 0, 400, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(r->bodyFont), FALSE);
  EnumChildWindows(dialog, set_font, reinterpret_cast<LPARAM>(r->bodyFont));
  SendDlgItemMessage(dialog, kKsExpertTitle, WM_SETFONT, reinterpret_cast<WPARAM>(r->titleFont),
                     FALSE);
  // Off the name index, the title control's template text is itself a format, into which the CD's
  // title is put. On the name index the text stays as the template has it.
  if (!on_name_index(r)) {
    char format[128] = {};
    GetDlgItemText(dialog, kKsExpertTitle, format, sizeof format);
    const std::string title = osprintf_string(format, cut(cd_title(viewer), kTitleChars));
    SetDlgItemText(dialog, kKsExpertTitle, title.c_str());
  }
  place(r, GetParent(dialog));
  show_page(r, r->page == 0 ? 1 : r->page);
  // Reading the name after show_page is early enough, because the copy dialogs start on page 1 and
  // need it only on page 3.
  if (r->mode >= kKsCopyInformation && r->mode <= kKsCopyMarriage) {
    read_record_name(r);
  } else if (r->mode == kKsExpertFreeText) {
    // The last accepted search text is offered again. It is cut here because an edit control's
    // text limit holds for typing, not for text set by the program.
    SetDlgItemText(dialog, kKsExpertTyped,
                   cut(Ini_GetString("ADVSRCH", "FreeText", ""), kKsExpertNameMax).c_str());
    // A span already held by the viewer wins over the stored one; 0 means none is held yet. A
    // stored value of 0 or less, or above the maximum, is replaced by the default.
    if (viewer->proximitySpan == 0) {
      const std::int32_t span = Ini_GetLong(Label(kLabelKsPreferences), "ProximitySpan", 0);
      viewer->proximitySpan = static_cast<std::uint16_t>(
          span <= 0 || span > kKsExpertSpanMax ? kKsExpertSpanDefault : span);
    }
    r->span = viewer->proximitySpan;
    SetDlgItemText(dialog, kKsExpertSpan, std::to_string(r->span).c_str());
    enable_span(dialog, false);
    // The span was just disabled, and only on_typed enables it for two or more words. This posted
    // change runs on_typed once the dialog is set up; without it a restored text of two words
    // would leave the span disabled until the user edited it.
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(kKsExpertTyped, EN_CHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, kKsExpertTyped)));
  }
}

void end(KsExpertRecord* r, INT_PTR code) { Dialog_End(r->window, code); }

bool ask_new_marriage(KsExpertRecord* r) {
  return MsgBox_StringId(r->window, kKsExpertNewMarriage, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ok_page2(KsExpertRecord* r) {
  Aq_record_event(kUsageCategory, kUsageInFile);
  KsViewRecord* viewer = r->viewer;
  FamilyFile* file = file_of(r);
  // The list's own selection decides, not the individual last shown in the start text. With nobody
  // selected, or no file, OK does nothing and the page stays.
  r->individual = IndCtrl_GetSelected(list_of(r));
  if (r->individual == 0 || file == nullptr) return;
  switch (r->mode) {
    case kKsExpertSearch: {
      const std::string name = name_of(file, r->individual, 0);
      // The query runs while the dialog is still open. If it fails, the user is put back in the
      // name field to choose again, and the viewer's query title and person keep their former
      // values, since they are set only after success.
      if (!SrchEntry_RunIndQuery(r->window, viewer, name.c_str(), r->individual)) {
        SetFocus(GetDlgItem(r->window, kKsExpertNameField));
        return;
      }
      std::snprintf(viewer->queryTitle, sizeof viewer->queryTitle, "%s", name.c_str());
      viewer->advSearchPerson = static_cast<std::int32_t>(r->individual);
      end(r, 1);
      return;
    }
    // The copy modes only note the person here; the copying is left to the caller.
    case kKsCopyInformation:
    case kKsCopyText:
      viewer->advSearchPerson = static_cast<std::int32_t>(r->individual);
      end(r, 1);
      return;
    case kKsCopyMarriage: {
      std::uint32_t marriage = 0;
      // Somebody with marriages is first asked which one is meant. An answer of 0 returns to the
      // page with nothing stored, 2 goes on to the question about a new marriage, and any other
      // answer takes the chosen marriage. Somebody without marriages comes straight to that
      // question.
      if (Ind_GetMarriageCount(file, r->individual) != 0) {
        const std::int32_t answer =
            OtherSpouse_Dialog(file, r->individual, &marriage, 1, r->window, 0, 1);
        if (answer == 0) return;
        if (answer != 2) {
          viewer->copyMarriage = marriage;
          viewer->advSearchPerson = static_cast<std::int32_t>(r->individual);
          end(r, 1);
          return;
        }
      }
      if (!ask_new_marriage(r)) return;
      // A marriage of 0 beside a person stands for a new marriage of that person, which the user
      // has just confirmed.
      viewer->copyMarriage = 0;
      viewer->advSearchPerson = static_cast<std::int32_t>(r->individual);
      end(r, 1);
      return;
    }
    default:
      return;
  }
}

// Mode 5's Start Search: the span checked when it counts, at most four words, then the query.
void ok_free_text(KsExpertRecord* r) {
  HWND dialog = r->window;
  KsViewRecord* viewer = r->viewer;
  const std::string text = item_text(dialog, kKsExpertTyped, kKsExpertNameMax);
  const int words = AdbFmt_CountWords(text.c_str());
  // The span says how words may lie to each other, so it is read only from two words on, which is
  // also when its field is enabled.
  if (words >= 2) {
    char digits[8] = {};
    GetDlgItemText(dialog, kKsExpertSpan, digits, sizeof digits);
    const long span = std::strtol(digits, nullptr, 10);
    if (span < kKsExpertSpanMin || span > kKsExpertSpanMax) {
      // A span out of range is set to the nearer bound and shown, but the search does not start:
      // the user sees the corrected value and has to press the button again. An empty field reads
      // as 0.
      r->span =
          static_cast<std::uint16_t>(span < kKsExpertSpanMin ? kKsExpertSpanMin : kKsExpertSpanMax);
      viewer->proximitySpan = r->span;
      SetDlgItemText(dialog, kKsExpertSpan, std::to_string(r->span).c_str());
      MsgBox_FormatStop(dialog, kKsExpertSpanRange, kKsExpertSpanMin, kKsExpertSpanMax);
      SetFocus(GetDlgItem(dialog, kKsExpertSpan));
      return;
    }
    r->span = static_cast<std::uint16_t>(span);
    viewer->proximitySpan = r->span;
  }
  // Four words are accepted, the fifth is refused. A bad span is reported before this, so a long
  // text can need two corrections.
  if (words >= 5) {
    MsgBox_Warning(dialog, kKsExpertTooManyWords);
    SetFocus(GetDlgItem(dialog, kKsExpertTyped));
    return;
  }
  viewer->proximityOn = 1;
  std::snprintf(viewer->queryTitle, sizeof viewer->queryTitle, "%s", text.c_str());
  if (!SrchEntry_CheckFreeText(dialog, viewer, text.c_str())) {
    SetFocus(GetDlgItem(dialog, kKsExpertTyped));
    return;
  }
  // Text and span are stored only after the text was accepted, so a refused text is not offered
  // the next time the dialog opens.
  Ini_PutString("ADVSRCH", "FreeText", text.c_str());
  if (viewer->proximitySpan != 0) {
    Ini_PutLong(Label(kLabelKsPreferences), "ProximitySpan", viewer->proximitySpan);
  }
  end(r, 1);
}

void on_ok(KsExpertRecord* r) {
  // The mode is tested before the page because the free-text dialog also stands on page 3, where
  // the branch below would close it without running a search.
  if (r->mode == kKsExpertFreeText) {
    ok_free_text(r);
  } else if (r->page == 2) {
    ok_page2(r);
  } else if (r->page == 3) {
    // A person of 0 tells the caller that nobody from the file was chosen.
    r->viewer->advSearchPerson = 0;
    end(r, 1);
  }
}

// The list moved to its first row that begins with the typed name.
void scroll_to_name(KsExpertRecord* r) {
  HWND dialog = r->window;
  const std::string typed = item_text(dialog, kKsExpertNameField, kKsExpertNameMax);
  FamilyFile* file = file_of(r);
  if (!typed.empty() && file != nullptr) {
    const std::uint32_t row =
        NameIndex_FindPrefix(file, typed.c_str(), r->previousName, kIndexViewAll);
    HWND list = list_of(r);
    // A name that nobody in the index begins with leaves the list and the chosen individual as
    // they are.
    if (static_cast<std::int32_t>(row) < row_count(r)) {
      // The caret and selection of the field are noted before the list moves and put back
      // afterwards, so that the user can type on at the same place.
      DWORD start = 0, stop = 0;
      HWND field = GetDlgItem(dialog, kKsExpertNameField);
      SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                  reinterpret_cast<LPARAM>(&stop));
      SendMessage(list, VLM_GOTO, 0, static_cast<LPARAM>(row));
      r->individual = IndCtrl_GetSelected(list);
      set_start_text(r, name_of(file, r->individual, 1));
      SetFocus(field);
      SendMessage(field, EM_SETSEL, start, static_cast<LPARAM>(stop));
    }
  }
  // Kept on each change, an emptied field included, because the next NameIndex_FindPrefix is given
  // the text that came before.
  std::snprintf(r->previousName, sizeof r->previousName, "%s", typed.c_str());
}

void on_typed(KsExpertRecord* r) {
  const std::string text = item_text(r->window, kKsExpertTyped, kKsExpertNameMax);
  set_start_text(r, text);
  enable_span(r->window, AdbFmt_CountWords(text.c_str()) >= 2);
}

void on_command(KsExpertRecord* r, int id, int code) {
  HWND dialog = r->window;
  // A code of 0 is a button click, and also what the IDOK and IDCANCEL commands posted by this
  // dialog carry. All Archives, Cancel and OK are handled ahead of the page tests, so they work
  // alike on whichever page has them.
  if (id == kKsExpertAllButton && code == 0) {
    r->result = kKsExpertAllArchives;
    end(r, 1);
  } else if (id == IDCANCEL && code == 0) {
    r->result = kKsExpertCancelled;
    end(r, 0);
  } else if (id == IDOK && code == 0) {
    on_ok(r);
  } else if (r->mode == kKsExpertFreeText || r->page == 3) {
    if (id == kKsExpertTyped && code == EN_CHANGE) on_typed(r);
  } else if (r->page == 1 && code == 0) {
    if (id == kKsExpertFirstChoice) {
      show_page(r, 2);
      // Moving to page 2 already settles the result; OK there leaves it as it is, and only Cancel
      // replaces it.
      r->result = kKsExpertFromFile;
    } else if (id == kKsExpertSecondChoice) {
      r->result = kKsExpertNew;
      // A search for somebody who is not in the file needs nothing more from this dialog and ends
      // at once. The copy dialogs go on to page 3 for the new name.
      if (r->mode == kKsExpertSearch) {
        r->result = kKsExpertNotInFile;
        end(r, 1);
      } else {
        show_page(r, 3);
      }
    }
  } else if (r->page == 2) {
    if (id == kKsExpertList && code == LBN_SELCHANGE) {
      r->individual = IndCtrl_GetSelected(list_of(r));
      set_start_text(r, name_of(file_of(r), r->individual, 1));
    } else if (id == kKsExpertList && code == LBN_DBLCLK) {
      // Posted, so that the list finishes handling the double click before OK may close the
      // dialog.
      PostMessage(dialog, WM_COMMAND, IDOK, 0);
    } else if (id == kKsExpertNameField && code == EN_CHANGE) {
      scroll_to_name(r);
    }
  }
}

// Keys on page 2: the list's scrolling, Enter and Escape; the rest to the common navigation.
LRESULT on_key(KsExpertRecord* r, UINT key, bool down) {
  HWND dialog = r->window;
  HWND list = list_of(r);
  if (Key_NoModifier()) {
    // No scrolling is marked by -1 because 0 is taken: SB_LINEUP has that value.
    int scroll = -1;
    switch (key) {
      case VK_PRIOR:
        scroll = SB_PAGEUP;
        break;
      case VK_NEXT:
        scroll = SB_PAGEDOWN;
        break;
      case VK_UP:
        scroll = SB_LINEUP;
        break;
      case VK_DOWN:
        scroll = SB_LINEDOWN;
        break;
      case VK_RETURN:
        if (down) PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return 1;
      case VK_ESCAPE:
        if (down) {
          // Escape works in two steps: the first press empties a typed name, and the next, with
          // the field empty, cancels the dialog.
          if (GetWindowTextLength(GetDlgItem(dialog, kKsExpertNameField)) > 0) {
            clear_name_field(r);
          } else {
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
          }
        }
        return 1;
      default:
        break;
    }
    if (scroll >= 0) {
      // Only the press acts, but the release is answered as handled too, so it does not go on to
      // the common navigation. The typed name is cleared because the list is about to leave the
      // row it led to.
      if (down) {
        clear_name_field(r);
        SendMessage(list, WM_VSCROLL, static_cast<WPARAM>(scroll), 0);
      }
      return 1;
    }
  } else if (Key_IsCtrlOnly() && (key == VK_END || key == VK_HOME)) {
    if (down) {
      const std::int32_t count = row_count(r);
      // Home and an empty list go to row 0, End to the last row: 24 for a count of 25.
      SendMessage(list, VLM_GOTO, 0, key == VK_HOME || count == 0 ? 0 : count - 1);
    }
    return 1;
  }
  return Key_Navigate(dialog, GetFocus(), key, down ? 1 : 0, 1);
}

// The bubble help's question: the first control of the page table with a bubble text that is
// shown on this page and holds the point.
LRESULT on_bubble(KsExpertRecord* r, BubbleRequest* request) {
  if (request == nullptr) return 0;
  // Picks the bubble column: the second for copying information, the third for copying a marriage,
  // and the first for both searches.
  const int column = r->mode == kKsCopyInformation ? 1 : r->mode == kKsCopyMarriage ? 2 : 0;
  if (r->mode == kKsCopyText) return 0;
  POINT point{request->x, request->y};
  for (const PageControl& c : kPageTable) {
    if (c.bubble[0] == 0 || r->page < 1 || r->page > 3 || !c.pages[r->page - 1]) continue;
    HWND control = GetDlgItem(r->window, c.id);
    RECT rect{};
    if (control == nullptr || !IsWindowVisible(control) || !GetWindowRect(control, &rect) ||
        !PtInRect(&rect, point)) {
      continue;
    }
    // The pointer is on this control but it has no text in this mode, so no later row is tried. In
    // the marriage dialog, for example, OK has 1121 in the first column and 0 in the third, and
    // gets no bubble.
    if (c.bubble[column] == 0) return 0;
    request->id = c.bubble[column];
    request->left = rect.left;
    request->top = rect.top;
    request->right = rect.right;
    request->bottom = rect.bottom;
    return 1;
  }
  return 0;
}

int run(HWND parent, KsViewRecord* viewer, const char* name, int mode, int page) {
  KsExpertRecord record{};
  record.size = kKsExpertRecordSize;
  record.viewer = viewer;
  record.mode = static_cast<std::uint32_t>(mode);
  record.page = static_cast<std::uint32_t>(page);
  // A negative person in the viewer becomes 0, so nobody is preselected on page 2.
  record.individual = static_cast<std::uint32_t>(std::max(0, viewer->advSearchPerson));
  // The result starts as 2 once the dialog is up: a dialog that cannot be made answers 0.
  record.result = kKsExpertCancelled;
  GvxDlg_Box(name, parent, KsExpert_WndProc, nullptr, reinterpret_cast<LPARAM>(&record));
  // The end code tells only OK from Cancel; the result also says which way the user took, so that
  // is what callers get.
  return static_cast<int>(record.result);
}

}  // namespace ks_expert

// Each page's topic lies 10000 above the one before: page 2 of a search on the name index gives
// 17350000 + 2 * 10000 = 17370000. The free-text mode has one fixed topic, whatever the page.
std::uint32_t KsExpert_HelpContext(int mode, int page, std::uint32_t window_mode) {
  std::uint32_t base = 0;
  switch (mode) {
    case kKsExpertSearch:
      base = window_mode == kKsModeNameIndex ? 17350000u : 17400000u;
      break;
    case kKsCopyInformation:
      base = 17450000u;
      break;
    case kKsCopyText:
      base = 17550000u;
      break;
    case kKsCopyMarriage:
      base = 17500000u;
      break;
    default:
      return 17441000u;
  }
  return base + 10000u * static_cast<std::uint32_t>(page);
}

LRESULT KsExpert_WndProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ks_expert::on_init(dialog, lparam);
    return 0;
  }
  KsExpertRecord* r = ks_expert::record_of(dialog);
  // Messages can arrive before WM_INITDIALOG has bound the record. Until the record names this
  // window, they get the default handling.
  if (r == nullptr || r->window != dialog)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      ks_expert::on_command(r, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Only page 2 has a list to steer; on other pages, and in the free-text dialog, keys get the
      // default handling.
      if (r->page != 2 || r->mode == kKsExpertFreeText) break;
      return ks_expert::on_key(r, static_cast<UINT>(wparam), message == WM_KEYDOWN);
    case kMsgBubbleRequest:
      return ks_expert::on_bubble(r, reinterpret_cast<BubbleRequest*>(lparam));
    case WM_DESTROY:
      // Cleared only while it still names this dialog, so a window registered since is left alone.
      // The record is still valid here because run has not yet returned from GvxDlg_Box. The break
      // lets the default handling see the message as well.
      if (r->viewer->expertWindow == dialog) r->viewer->expertWindow = nullptr;
      if (r->titleFont != nullptr) DeleteObject(r->titleFont);
      if (r->bodyFont != nullptr) DeleteObject(r->bodyFont);
      r->titleFont = nullptr;
      r->bodyFont = nullptr;
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int KsSearchExpert_Run(HWND parent, KsViewRecord* viewer) {
  // The name index is tested first, so its record style does not matter. The free-text dialog is
  // started on page 3 because OK and the bubble help go by that number.
  if (viewer->windowMode == kKsModeNameIndex) {
    return ks_expert::run(parent, viewer, Label(ks_expert::kLabelExpertKsq), kKsExpertSearch, 1);
  }
  if (viewer->recordStyle == 3) {
    return ks_expert::run(parent, viewer, kKsExpertFreeTextTemplate, kKsExpertFreeText, 3);
  }
  return ks_expert::run(parent, viewer, Label(ks_expert::kLabelExpertVu), kKsExpertSearch, 1);
}

int KsCopyDlg_Run(HWND parent, KsViewRecord* viewer, int mode) {
  switch (mode) {
    case kKsCopyInformation:
      return ks_expert::run(parent, viewer, Label(ks_expert::kLabelCopyInformation), mode, 1);
    case kKsCopyText:
      return ks_expert::run(parent, viewer, Label(ks_expert::kLabelCopyText), mode, 1);
    case kKsCopyMarriage:
      return ks_expert::run(parent, viewer, Label(ks_expert::kLabelCopyMarriage), mode, 1);
    default:
      // An unknown mode shows no dialog and is answered like the choice of somebody new.
      return kKsExpertNew;
  }
}
