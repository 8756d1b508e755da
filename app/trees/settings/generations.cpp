// How many generations a view shows: the program's own dialog (one number, with the word for that
// generation beside it) and the records of the dialog library's generations dialogs.
#include <cstring>
#include <string>

#include "app/names/style_defaults.h"
#include "app/relationship/relation_text.h"
#include "app/shell/controls/edit_num.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_internal.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/usage/usage.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr int kNumberField = 1001;
constexpr int kWordField = 1002;
// The field's text as the usage event records it.
constexpr int kUsageTextChars = 10;

bool fit_to_page_tree(const ViewDlgRec* r) {
  return (r->styleSet == kSetAncestorTree || r->styleSet == kSetStandardPedigree) &&
         Settings_Get(r, kStyleKeyTreeType) == kTreeFitToPage;
}

// The field holds a number the dialog takes.
bool valid(HWND dialog, const ViewDlgRec* r, std::int32_t* number) {
  return Settings_ReadWhole(dialog, kNumberField, number) && *number >= 1 && *number <= r->maximum;
}

// The ancestor views count generations up from the individual, the others down.
bool counts_ancestors(const ViewDlgRec* r) {
  return r->styleSet == kSetAncestorTree || r->styleSet == kSetStandardPedigree ||
         r->styleSet == kSetAhnentafel || r->styleSet == kSetFanAncestor;
}

// The words for a number the dialog takes ("Individual through Grandparents"); a number it does
// not take leaves the last words shown, greyed.
void show_word(HWND dialog, const ViewDlgRec* r) {
  std::int32_t number = 0;
  const bool shown = valid(dialog, r, &number);
  if (shown) {
    const std::string word =
        counts_ancestors(r) ? Relation_AncestorWord(number) : Relation_DescendantWord(number);
    SetDlgItemText(dialog, kWordField, word.c_str());
  }
  Settings_Enable(dialog, kWordField, shown);
}

void on_ok(HWND dialog, ViewDlgRec* r) {
  char text[kUsageTextChars + 1] = {};
  GetDlgItemText(dialog, kNumberField, text, sizeof text);
  if (text[0] != '\0') Aq_record_event("# of Gen to Show", text);
  std::int32_t number = 0;
  if (!valid(dialog, r, &number)) {
    Settings_RefuseNumber(dialog, kNumberField, 1, r->maximum);
    return;
  }
  // A fitted tree opened at most at 6 whatever was stored: only a number the user typed replaces
  // the stored one.
  const bool store = number != r->opened && (!fit_to_page_tree(r) || r->edited != 0);
  if (store) {
    Settings_BeginUndo(r, kUndoOpGenerations);
    Settings_Set(r, kStyleKeyGenerations, std::uint32_t(number));
  }
  Dialog_End(dialog, store ? 1 : 0);
}

LRESULT generations_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag);
    if (r == nullptr) return TRUE;
    // The field's own set-up changes it: those changes are not the user's.
    r->edited = -1;
    std::int32_t shown = std::int32_t(Settings_Get(r, kStyleKeyGenerations));
    if (fit_to_page_tree(r) && shown > r->maximum) shown = r->maximum;
    r->opened = shown;
    NumEdit_SetIntRange(GetDlgItem(dialog, kNumberField), shown, 1, 1, r->maximum, r->digits - 1);
    show_word(dialog, r);
    r->edited = 0;
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    if (id == kNumberField && HIWORD(wparam) == EN_CHANGE) {
      if (r->edited < 0) return 0;
      r->edited = 1;
      show_word(dialog, r);
      return 0;
    }
    if (id == IDOK) {
      on_ok(dialog, r);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

struct OwnGenerations {
  int set;
  const char* name;
  std::int32_t maximum;
  std::int32_t digits;
};

constexpr OwnGenerations kOwnGenerations[] = {
    {kSetAncestorTree, "GVXDlgGenerationsAnc", 99, 2},
    {kSetStandardPedigree, "GVXDlgGenerationsAnc", 99, 2},
    {kSetDescendantTree, "GVXDlgGenerationsDec", 99, 2},
    {kSetRegister, "GVXDlgGenerationsGRT", 99, 2},
    {kSetRegister + 1, "GVXDlgGenerationsGRT", 99, 2},
    {kSetAhnentafel, "GVXDlgGenerationsGRT", 99, 2},
    {kSetFanAncestor, "GVXDlgGenerationsFanAnc", 99, 2},
    {kSetFanDescendant, "GVXDlgGenerationsFanDec", 99, 2},
    {kSetOutlineTree, "GVXDlgGenerationsODT", 250, 3},
};

// A fitted ancestor tree has room for six generations on its page.
constexpr std::int32_t kFitToPageGenerations = 6;

}  // namespace

const char* OwnGenerations_Template(int style_set) {
  for (const OwnGenerations& g : kOwnGenerations) {
    if (g.set == style_set) return g.name;
  }
  return nullptr;
}

int OwnGenerations_Run(HWND parent, ViewDlgRec* r, int kind) {
  (void)kind;
  for (const OwnGenerations& g : kOwnGenerations) {
    if (g.set != r->styleSet) continue;
    r->maximum = fit_to_page_tree(r) ? kFitToPageGenerations : g.maximum;
    r->digits = g.digits + 1;
    return Settings_Box(g.name, parent, generations_proc, r);
  }
  return 0;
}

int LibraryGenerations_Run(HWND parent, ViewDlgRec* r) {
  SettingsLibrary& library = Settings_Library();
  if (r->styleSet == kSetAllInOne) {
    GenerationsRec before{};
    before.show_all = std::int32_t(Settings_Get(r, kStyleKeyShowAll));
    before.companion = std::int32_t(Settings_Get(r, kStyleKeyShowAllCompanion));
    before.ancestors = std::int16_t(Settings_Get(r, kStyleKeyAncestors));
    before.descendants = std::int16_t(Settings_Get(r, kStyleKeyDescendants));
    GenerationsRec after = before;
    const int result = library.AllTreeGenerationsDialog(parent, &after);
    if (result == 0) return 0;
    if (after.show_all == before.show_all && after.companion == before.companion &&
        after.ancestors == before.ancestors && after.descendants == before.descendants) {
      return 0;
    }
    Settings_BeginUndo(r, kUndoOpGenerations);
    Settings_Set(r, kStyleKeyShowAll, std::uint32_t(after.show_all));
    Settings_Set(r, kStyleKeyShowAllCompanion, std::uint32_t(after.companion));
    Settings_Set(r, kStyleKeyAncestors, std::uint16_t(after.ancestors));
    Settings_Set(r, kStyleKeyDescendants, std::uint16_t(after.descendants));
    return result;
  }
  std::int16_t counts[2] = {std::int16_t(Settings_Get(r, kStyleKeyAncestors)),
                            std::int16_t(Settings_Get(r, kStyleKeyDescendants))};
  // The fan hourglass shows what it draws: a 0 an older file stored reads as the default.
  if (r->styleSet == kSetFanHourglass) {
    for (std::int16_t& count : counts) {
      count = std::int16_t(Style_FanHourglassGenerations(std::uint16_t(count)));
    }
  }
  const bool both = r->styleSet != kSetVerticalAncestor;
  const int result = both ? library.HrgTreeGenerationsDialog(parent, counts)
                          : library.AncVertTreeGenerationsDialog(parent, counts);
  if (result == 0) return 0;
  Settings_BeginUndo(r, kUndoOpGenerations);
  Settings_Set(r, kStyleKeyAncestors, std::uint16_t(counts[0]));
  if (both) Settings_Set(r, kStyleKeyDescendants, std::uint16_t(counts[1]));
  return result;
}
