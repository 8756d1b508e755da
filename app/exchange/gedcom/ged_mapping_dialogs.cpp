// The mapping dialog's three companions: Change Fields, New Fact Name and Submitter Information.
#include <cstdio>
#include <string>

#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/help.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kTextPrompt = 2747;
constexpr unsigned kTextItem = 2748;
constexpr unsigned kTextPromptExport = 2754;
constexpr unsigned kTextItemExport = 2755;

// Each companion keeps the mapping dialog's state in its own user slot.
MapDlgState* state_of(HWND dialog) {
  // The slot is filled at WM_INITDIALOG, so the command handlers test this result for null before
  // they use it.
  return reinterpret_cast<MapDlgState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// The string resource itself is the format and receives exactly one string argument, so a resource
// loaded here may hold one %s at most. The result is cut to 511 characters when the value is long.
std::string formatted(unsigned id, const std::string& value) {
  char text[512];
  std::snprintf(text, sizeof text, String_Load(id), value.c_str());
  return text;
}

void set_help(HWND dialog, unsigned help) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", help);
  SetDlgItemText(dialog, kHelpIdControl, text);
}

// The text of a value in the list: a built-in field of mode 48 by its name form 2 with its
// placeholders left empty, anything else by its label.
std::string value_text(const MapDlgState& state, std::uint32_t value) {
  if (state.mode == kMapFileExport && !Field_IsCustom(state.file, value)) {
    return MapDlg_SlotName(value);
  }
  const char* label = Fact_LabelText(state.file, 0, 0, value, kNameFormTyped, 0, 0, 0, 0);
  return label != nullptr ? label : "";
}

// Fills the list with what the current row may receive. Each entry carries its code as item data,
// because change_fields_ok reads the choice back from there and never from the text. With no
// current row the list stays empty and OK then does nothing.
void change_fields_init(HWND dialog, MapDlgState& state) {
  const bool exporting = state.mode == kMapGedExport;
  SetDlgItemText(dialog, kMapChangePrompt,
                 String_Load(exporting ? kTextPromptExport : kTextPrompt));
  SetDlgItemText(dialog, kMapChangeItem,
                 formatted(exporting ? kTextItemExport : kTextItem, state.itemText).c_str());
  HWND list = GetDlgItem(dialog, kMapChangeList);
  int chosen = 0;
  if (state.current != nullptr) {
    for (std::uint32_t value : MapDlg_Candidates(state, *state.current)) {
      std::string text;
      if (exporting) {
        // An export entry reads as the abbreviated tag, a tab, "- " and the tag's name. A tag
        // without abbreviated text falls back to the string resource at the base plus its id.
        const char* abbreviated = GedTag_AbbrText(value);
        text = abbreviated != nullptr ? abbreviated : String_Load(kGedAbbrTextBase + value);
        text += "\t- ";
        text += MapDlg_TagName(value);
      } else {
        text = value_text(state, value);
      }
      const LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      SendMessage(list, LB_SETITEMDATA, at, value);
      // Preselects the fact that New Fact Name has just found or made, so that OK accepts it
      // directly. Without one, or when it is not among the candidates, the first entry stays
      // selected.
      if (state.createdFact != 0 && value == state.createdFact) chosen = static_cast<int>(at);
    }
  }
  SendMessage(list, LB_SETCURSEL, chosen, 0);
  set_help(dialog, MapDlg_ImportsTags(state.mode) ? 17280000 : exporting ? 17260000 : 17250000);
}

// Writes only the row's target; the table of free values is not touched here. It returns false
// when nothing is selected, and the caller then leaves the dialog open.
bool change_fields_ok(HWND dialog, MapDlgState& state) {
  const LRESULT at = SendDlgItemMessage(dialog, kMapChangeList, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR || state.current == nullptr) return false;
  state.current->target =
      static_cast<std::uint32_t>(SendDlgItemMessage(dialog, kMapChangeList, LB_GETITEMDATA, at, 0));
  return true;
}

LRESULT change_fields_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    change_fields_init(dialog, *reinterpret_cast<MapDlgState*>(lparam));
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    MapDlgState* state = state_of(dialog);
    // A double click on an entry counts as OK and goes through the same check for a selection.
    if ((id == IDOK && code == 0) || (id == kMapChangeList && code == LBN_DBLCLK)) {
      if (state != nullptr && change_fields_ok(dialog, *state)) Dialog_End(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL && code == 0) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Whether the current row's new fact belongs to an individual (else to a marriage).
bool row_is_individual(const MapDlgState& state, const MapItem& item) {
  // The meaning of source depends on the mode, so each mode has its own test. In modes 11 and 31
  // it is a field code, where 8 to 22 belong to an individual and 23 would give a marriage fact.
  // The two importers number their fields differently and so have ranges of their own. Mode 48
  // falls to the default, where the row carries its record class itself.
  switch (state.mode) {
    case kMapGedImport:
    case kMapCopyFound:
      return GedTag_InClass1(item.source) != 0;
    case kMapGedExport:
    case kMapFileImport:
      return item.source >= 8 && item.source <= 22;
    case kMapDosImport:
      return item.source >= 5 && item.source <= 19;
    case kMapPafImport:
      return item.source >= 4 && item.source <= 10;
    default:
      return item.recordClass == kRecordClassIndividual;
  }
}

// Looks the typed name up among the facts of the row's record class and defines it there if
// needed. An empty name, a missing current row or a refused definition returns false, which keeps
// the dialog open for another try.
bool create_fact_ok(HWND dialog, MapDlgState& state) {
  char name[kMapFactNameChars + 1] = {};
  GetDlgItemText(dialog, kMapFactName, name, sizeof name);
  if (name[0] == '\0' || state.current == nullptr) return false;
  const bool individual = row_is_individual(state, *state.current);
  const FIELDCODE fact = individual ? Fact_FindOrDefineInd(state.file, name, 1, 0)
                                    : Fact_FindOrDefineMrg(state.file, name, 1, 0);
  if (fact == 0 || fact == kNoSuchFact) return false;
  // The value table follows the file's fact lists again; a fact met for the first time comes in
  // free at its place among them.
  if (state.dynamicValues) MapDlg_RebuildValues(state);
  state.createdFact = fact;
  return true;
}

LRESULT create_fact_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    // The limit matches the buffer in create_fact_ok, which holds 25 characters and the
    // terminating null.
    SendDlgItemMessage(dialog, kMapFactName, EM_LIMITTEXT, kMapFactNameChars, 0);
  } else if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    MapDlgState* state = state_of(dialog);
    if (LOWORD(wparam) == IDOK) {
      if (state != nullptr && create_fact_ok(dialog, *state)) Dialog_End(dialog, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Loads the ten texts from the mapping dialog's property set and writes them back at this box's
// own OK, without waiting for the mapping dialog's OK. Edit i and key i belong together, so the
// two arrays in the header must keep the same order.
LRESULT submitter_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    const MapDlgState& state = *reinterpret_cast<MapDlgState*>(lparam);
    for (int i = 0; i < kMapSubmitterFields; ++i) {
      char text[kMapSubmitterChars + 1] = {};
      Style_GetString(state.file, state.styleSet, 0, 0, kMapSubmitterKeys[i], text, sizeof text);
      SendDlgItemMessage(dialog, kMapSubmitterEdits[i], EM_LIMITTEXT, kMapSubmitterChars, 0);
      SetDlgItemText(dialog, kMapSubmitterEdits[i], text);
    }
  } else if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    if (LOWORD(wparam) == IDOK) {
      if (const MapDlgState* state = state_of(dialog)) {
        // Every field is written, changed or not, so an edit the user has emptied replaces its
        // earlier text with an empty one.
        for (int i = 0; i < kMapSubmitterFields; ++i) {
          char text[kMapSubmitterChars + 1] = {};
          GetDlgItemText(dialog, kMapSubmitterEdits[i], text, sizeof text);
          Style_SetString(state->file, state->styleSet, 0, 0, kMapSubmitterKeys[i], text);
        }
      }
      Dialog_End(dialog, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Hands the parent's state to the companion as its creation parameter; the companion borrows it
// and frees nothing. A parent without state gives 0, which callers see as Cancel.
INT_PTR run(const char* name, HWND parent, WNDPROC proc) {
  MapDlgState* state = MapDlg_State(parent);
  if (state == nullptr) return 0;
  return GvxDlg_Box(name, parent, proc, nullptr, reinterpret_cast<LPARAM>(state));
}

}  // namespace

bool MapDlg_ChangeFieldsBox(HWND parent) {
  return run("GVXDlgChangeFields", parent, change_fields_proc) == 1;
}

bool MapDlg_CreateFactBox(HWND parent) {
  if (run("GVXDlgCreateFact", parent, create_fact_proc) != 1) return false;
  // Posted rather than sent, so the mapping dialog handles it from its message queue after this
  // function has returned. The zero notification code makes it look like a click on the button,
  // which opens Change Fields with the new fact at hand.
  PostMessage(parent, WM_COMMAND, MAKEWPARAM(kMapChange, 0), 0);
  return true;
}

bool MapDlg_SubmitterBox(HWND parent) {
  return run("GVXDlgGEDSubmFmt", parent, submitter_proc) == 1;
}
