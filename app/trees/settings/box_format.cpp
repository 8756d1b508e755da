// The box, line and border formats of the calendar, kinship, list, outline, labels and scrapbook
// views: six templates with the same controls, each showing the ones its view draws. A control a
// template hides keeps the stored value, since it was set from it.
#include <string>

#include "app/shell/controls/color_list.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_internal.h"
#include "platform/usage/usage.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/owner_draw.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

// A run of consecutive control ids that act as one choice. The stored value is the offset from the
// first id, and it also indexes names: control 1103 is line style 2, "Dashed". The names array
// therefore needs last - first + 1 entries, in the order of the controls.
struct PictureGroup {
  int first, last;
  StyleKey key;
  const char* usage;
  const char* const* names;
};
constexpr const char* kBoxStyles[] = {"None",  "Solid", "Notched", "Double", "Notched with Shadow",
                                      "Shadow"};
constexpr const char* kLineStyles[] = {"Solid", "Dotted", "Dashed"};
constexpr const char* kBorderStyles[] = {"None",   "Single",       "Single Fancy",
                                         "Double", "Double Fancy", "Double Box"};
constexpr PictureGroup kGroups[] = {
    {1001, 1006, kStyleKeyBoxStyle, "BoxStyle", kBoxStyles},
    {1101, 1103, kStyleKeyLineStyle, "LineStyle", kLineStyles},
    {1201, 1206, kStyleKeyBorderStyle, "BorderStyle", kBorderStyles},
};

// Ties a colour combo to its style key. A template may lack the combo, in which case the stored
// colour is kept; with_none is handed to ColorList_Fill.
struct ColorField {
  int id;
  StyleKey key;
  int with_none;
  const char* usage;
};
constexpr ColorField kColors[] = {
    {1010, kStyleKeyBoxFill, 1, "BoxFill"},
    {1011, kStyleKeyBoxShadow, 0, "BoxShadow"},
    {1104, kStyleKeyLineColor, 0, "LineColor"},
    {1210, kStyleKeyBorderColor, 0, "BorderColor"},
    {1211, kStyleKeyBackground, 1, "BackgroundColor"},
};

constexpr int kItemHeight = 14;
constexpr int kItemWidth = 30;

// Compares the colours held as item data and takes the first match. A stored colour that is not in
// the list leaves the selection alone, so chosen_color can still return the stored value.
void select_color(HWND combo, COLORREF value) {
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (COLORREF(SendMessage(combo, CB_GETITEMDATA, WPARAM(i), 0)) == value) {
      SendMessage(combo, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
  }
}

// The stored colour unless the user picked one.
COLORREF chosen_color(HWND combo, COLORREF stored) {
  // CB_GETCURSEL answers -1 when nothing is selected, which is why the result is kept signed.
  const LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
  return at < 0 ? stored : COLORREF(SendMessage(combo, CB_GETITEMDATA, WPARAM(at), 0));
}

struct Caption {
  int set;
  unsigned id;
};
constexpr Caption kCaptions[] = {
    {kSetCalendar, 2137},       {kSetKinship, 2138},         {kSetKinshipRelOnly, 2138},
    {kSetList, 2139},           {kSetDocEvents, 2139},       {kSetBibliography, 2139},
    {kSetAlternateFacts, 2139}, {kSetOutlineTree, 2140},     {kSetLabels, 2141},
    {kSetScrapbook, 2282},      {kSetResearchJournal, 2189},
};
constexpr unsigned kCaptionArchive = 2838;
constexpr unsigned kCaptionArchiveHandler = 2844;

// The archive index's caption depends on whether its handler came along.
unsigned caption_of(const ViewDlgRec* r) {
  if (r->styleSet == kSetArchiveIndex) {
    return r->archiveHandler != nullptr ? kCaptionArchiveHandler : kCaptionArchive;
  }
  // This range shares the list caption and is tested before the table, so these sets need no rows
  // there.
  if (r->styleSet >= 19 && r->styleSet <= 26) return 2139;
  for (const Caption& c : kCaptions) {
    if (c.set == r->styleSet) return c.id;
  }
  // 0 means no caption of its own; init then leaves the title the template came with.
  return 0;
}

// Fills the controls from the stored styles. Whatever cannot be shown, such as an unknown style
// number or a missing combo, is left unselected, and save writes the old value back for it.
void init(HWND dialog, ViewDlgRec* r) {
  if (const unsigned caption = caption_of(r)) SetWindowText(dialog, String_Load(caption));
  for (const PictureGroup& g : kGroups) {
    Settings_CaptionPictures(dialog, g.first, g.names, g.last - g.first + 1);
    const std::uint32_t stored = Settings_Get(r, g.key);
    // Guards the step from value to control id: a stored line style of 3 would give 1104, which is
    // the line colour combo and not a line style.
    if (stored <= std::uint32_t(g.last - g.first)) {
      Settings_PickOne(dialog, g.first, g.last, g.first + int(stored));
    }
  }
  for (const ColorField& c : kColors) {
    HWND combo = GetDlgItem(dialog, c.id);
    // Not every template has every combo; the colour is skipped here and kept by save.
    if (combo == nullptr) continue;
    ColorList_Fill(combo, c.with_none);
    // Selecting searches the items, so the list has to be filled first.
    select_color(combo, COLORREF(Settings_Get(r, c.key)));
  }
}

// Writes every group and colour, changed or not, inside one undo step, and records the names of
// the values for usage. It reads the controls, so it must run before the dialog ends.
void save(HWND dialog, const ViewDlgRec* r) {
  Settings_BeginUndo(r, kUndoOpStyles);
  Aq_record_group_start("Box, Line, Border Style Options");
  for (const PictureGroup& g : kGroups) {
    const int on = Settings_WhichOn(dialog, g.first, g.last);
    // With no picture on, the stored value is written back, so opening the dialog and pressing OK
    // does not alter a style it could not show.
    const std::uint32_t value = on >= 0 ? std::uint32_t(on) : Settings_Get(r, g.key);
    Settings_Set(r, g.key, value);
    // The stored value may lie outside the group; the check keeps it from indexing past the end of
    // names.
    if (value <= std::uint32_t(g.last - g.first)) Aq_record_group_add(g.usage, g.names[value]);
  }
  for (const ColorField& c : kColors) {
    HWND combo = GetDlgItem(dialog, c.id);
    const COLORREF stored = COLORREF(Settings_Get(r, c.key));
    // Covers both a combo the template lacks and one with no selection: either way the stored
    // colour survives.
    const COLORREF value = combo != nullptr ? chosen_color(combo, stored) : stored;
    Settings_Set(r, c.key, value);
    char name[64] = {};
    Color_GetName(value, name, sizeof name);
    Aq_record_group_add(c.usage, name);
  }
}

LRESULT box_format_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Without a record there are no settings to read, so the controls stay unfilled.
      if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag)) init(dialog, r);
      return TRUE;
    // Windows can send this for an owner-drawn combo before WM_INITDIALOG, so the answer uses
    // constants and not the record.
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      item->itemHeight = kItemHeight;
      item->itemWidth = kItemWidth;
      return TRUE;
    }
    case WM_DRAWITEM:
      ColorList_DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    // The dialog gets WM_DESTROY while its children still exist, so the combos can still be found
    // and what their lists hold released. It then goes on to the default procedure.
    case WM_DESTROY:
      for (const ColorField& c : kColors) {
        if (HWND combo = GetDlgItem(dialog, c.id)) ColorList_Release(combo);
      }
      break;
    case WM_COMMAND: {
      ViewDlgRec* r = Settings_Record(dialog);
      const int id = LOWORD(wparam);
      // A click on any picture of a group makes it the one that is on: 1102 picks it within 1101
      // to 1103 and leaves the other groups alone. Nothing is stored until OK.
      for (const PictureGroup& g : kGroups) {
        if (id >= g.first && id <= g.last) {
          Settings_PickOne(dialog, g.first, g.last, id);
          return 0;
        }
      }
      // Saving needs the record; without one, OK falls through to the default procedure.
      if (id == IDOK && r != nullptr) {
        save(dialog, r);
        Dialog_End(dialog, 1);
        return 0;
      }
      // Only save writes settings, so cancelling has nothing to restore.
      if (id == IDCANCEL) {
        Dialog_End(dialog, 0);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// Several sets share a template. Null means the set has no format dialog, and BoxFormat_Run then
// opens nothing.
const char* BoxFormat_Template(int set) {
  switch (set) {
    case kSetCalendar:
      return "GVXDlgBoxFmtCal";
    case kSetKinship:
    case kSetKinshipRelOnly:
      return "GVXDlgBoxFmtKin";
    case kSetList:
    case kSetArchiveIndex:
    case kSetDocEvents:
    case kSetBibliography:
    case kSetAlternateFacts:
    case kSetResearchJournal:
      return "GVXDlgBoxFmtLst";
    case kSetOutlineTree:
      return "GVXDlgBoxFmtODT";
    case kSetLabels:
      return "GVXDlgBoxFmtLab";
    case kSetScrapbook:
      return "GVXDlgBoxFmtSB";
    default:
      // The remaining list-like sets are matched as a range, so a set number above 26 gets no
      // template unless it has a case above.
      return set >= kSetDataErrors && set <= 26 ? "GVXDlgBoxFmtLst" : nullptr;
  }
}

// Returns 1 after OK and 0 after Cancel or when the set has no template; other results of the box
// pass through unchanged.
int BoxFormat_Run(HWND parent, ViewDlgRec* r, void* archive_handler) {
  const char* name = BoxFormat_Template(r->styleSet);
  if (name == nullptr) return 0;
  // Stored before the box opens, because the caption is picked during WM_INITDIALOG and depends on
  // it.
  r->archiveHandler = archive_handler;
  return Settings_Box(name, parent, box_format_proc, r);
}
