// The four dispatchers: which dialog a style set opens, as tables, and the table of dialogs other
// subsystems registered for their sets.
#include <map>
#include <utility>

#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/trees/settings/settings_internal.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_state.h"
#include "app/views/window/view_window.h"
#include "wrapper/message_boxes.h"
#include "wrapper/window_wrappers.h"

namespace {

// What a style set opens.
enum class Route {
  kNone,
  kRegistered,      // another subsystem's dialog
  kNotImplemented,  // the message of that name
  kAncFormat,
  kDescFormat,
  kReportChoice,
  kHrgFormat,
  kFanHrgFormat,
  kTimeline,
  kGenReportChoice,  // registered, with the result handled here
  kAncOptions,
  kAncFanOptions,
  kDescOptions,
  kDescFanOptions,
  kHrgOptions,
  kOwnGenerations,
  kLibraryGenerations,
};

// Both ends of the range belong to it, so a single set has first equal to last. run() picks the
// dialog by the route alone; the name is only what ViewSettings_Route() reports. Changing a name
// here does not change which dialog opens.
struct Entry {
  int first, last;  // a range of style sets
  Route route;
  const char* name;  // the template or export
};

// No two ranges overlap, so the order of the rows is free. A set without a row, such as 16, has no
// format dialog and run() answers 0. Set 20 falls inside 17 to 26 and gets the report choice.
constexpr Entry kFormat[] = {
    {1, 1, Route::kAncFormat, "GVXDlgAncTreeStyle"},
    {54, 54, Route::kAncFormat, "GVXDlgAncTreeStyle"},
    {2, 2, Route::kDescFormat, "GVXDlgDscTreeStyle"},
    {4, 4, Route::kRegistered, "FgsFmtDlg_Box"},
    {5, 5, Route::kReportChoice, "GVXDlgCannedReportFormat"},
    {8, 8, Route::kReportChoice, "GVXDlgCannedReportFormat"},
    {17, 26, Route::kReportChoice, "GVXDlgCannedReportFormat"},
    {38, 39, Route::kReportChoice, "GVXDlgCannedReportFormat"},
    {49, 49, Route::kReportChoice, "GVXDlgCannedReportFormat"},
    {9, 9, Route::kRegistered, "GVXDlgODTTreeStyle"},
    {12, 12, Route::kRegistered, "GVXDlgLabelCardsFormat"},
    {13, 13, Route::kRegistered, "GVXDlgScrapbookFormat"},
    {32, 34, Route::kGenReportChoice, "GVXDlgGenealogyReportFmt"},
    {42, 42, Route::kHrgFormat, "HrgTreeFormatDialog"},
    {46, 46, Route::kHrgFormat, "HrgTreeFormatDialog"},
    {43, 43, Route::kRegistered, "GVXDlgFanAncTreeStyle"},
    {44, 44, Route::kRegistered, "GVXDlgFanDescTreeStyle"},
    {45, 45, Route::kFanHrgFormat, "FanHrgTreeFormatDialog"},
    {47, 47, Route::kTimeline, "GVXDlgTimelineStyle"},
    {50, 50, Route::kRegistered, "MapFormat_Box"},
};

// Having a format row does not imply having one here: set 5 has a format dialog but no options,
// and 18 lies in a format range while only 17 and 19 are listed here. Sets 42, 45 and 46 share one
// route, and run() tells them apart by the mode it passes.
constexpr Entry kOptions[] = {
    {1, 1, Route::kAncOptions, "GVXDlgAncTreeOptions"},
    {54, 54, Route::kAncOptions, "GVXDlgAncTreeOptions"},
    {43, 43, Route::kAncFanOptions, "GVXDlgAncFanTreeOptions"},
    {2, 2, Route::kDescOptions, "GVXDlgDecTreeOptions"},
    {44, 44, Route::kDescFanOptions, "GVXDlgDecFanTreeOptions"},
    {8, 8, Route::kNotImplemented, "Not implemented yet!"},
    {17, 17, Route::kNotImplemented, "Not implemented yet!"},
    {9, 9, Route::kRegistered, "GVXDlgODTTreeOptions"},
    {19, 19, Route::kRegistered, "GVXDlgDataCleanupOptions"},
    {12, 12, Route::kRegistered, "GVXDlgLabelOptions"},
    {13, 13, Route::kRegistered, "GVXDlgSBOptions"},
    {16, 16, Route::kRegistered, "GVXDlgAllInOneTreeOptions"},
    {32, 34, Route::kRegistered, "GVXDlgGenReptOptions"},
    {36, 36, Route::kRegistered, "GVXDlgBookIndexOptions"},
    {38, 38, Route::kRegistered, "GVXDlgEvntReptOptions"},
    {39, 39, Route::kRegistered, "GVXDlgBibliographyOptions"},
    {50, 50, Route::kRegistered, "GVXDlgMapOptions"},
    {42, 42, Route::kHrgOptions, "HrgTreeOptionDialog"},
    {45, 46, Route::kHrgOptions, "HrgTreeOptionDialog"},
};

// The own dialogs carry no name because OwnGenerations_Template() looks the template up by set. A
// set given kOwnGenerations here also needs a row in the table of generations.cpp, or
// OwnGenerations_Run() finds nothing to open and returns 0.
constexpr Entry kGenerations[] = {
    {1, 2, Route::kOwnGenerations, nullptr},
    {54, 54, Route::kOwnGenerations, nullptr},
    {9, 9, Route::kOwnGenerations, nullptr},
    {32, 34, Route::kOwnGenerations, nullptr},
    {43, 44, Route::kOwnGenerations, nullptr},
    {16, 16, Route::kLibraryGenerations, "AllTreeGenerationsDialog"},
    {42, 42, Route::kLibraryGenerations, "AncVertTreeGenerationsDialog"},
    {45, 46, Route::kLibraryGenerations, "HrgTreeGenerationsDialog"},
};

// The tree types of the tree styles sheet by style set; -1: not a tree.
int tree_type_of(int set) {
  // The number has two uses: TreeStyles_Run() receives it as the tree type, and a value of 0 or
  // more is what sends a set to the tree styles sheet instead of the box format. A new case here
  // therefore also changes which dialog opens. The ancestor tree and the standard pedigree share
  // type 0.
  switch (set) {
    case kSetAncestorTree:
    case kSetStandardPedigree:
      return 0;
    case kSetDescendantTree:
      return 1;
    case kSetHourglass:
      return 2;
    case kSetAllInOne:
      return 3;
    case kSetFanAncestor:
      return 4;
    case kSetFanDescendant:
      return 5;
    case kSetFanHourglass:
      return 6;
    case kSetTimeline:
      return 7;
    case kSetVerticalAncestor:
      return 8;
    default:
      return -1;
  }
}

// The kinship report of kinds 6 and 24 has its own generations dialog, under its own set.

template <std::size_t N>
const Entry* find(const Entry (&table)[N], int set) {
  // The first matching row wins. The pointer refers to a table with static storage, so it stays
  // valid after the call.
  for (const Entry& e : table) {
    if (set >= e.first && set <= e.last) return &e;
  }
  return nullptr;
}

// Each command has its own table, so one set can take a different route for each command: 17 is a
// report choice for the format and "not implemented" for the options.
const Entry* table_entry(ViewSettingsCommand command, int set) {
  switch (command) {
    case ViewSettingsCommand::kFormat:
      return find(kFormat, set);
    case ViewSettingsCommand::kOptions:
      return find(kOptions, set);
    case ViewSettingsCommand::kGenerations:
      return find(kGenerations, set);
  }
  return nullptr;
}

// The map is built on the first call, so a subsystem can register even while static objects are
// still being set up, whatever the order of the source files.
std::map<std::pair<ViewSettingsCommand, int>, ViewSettingsHandler>& registered() {
  static std::map<std::pair<ViewSettingsCommand, int>, ViewSettingsHandler> table;
  return table;
}

// The key uses the set in the record, not one passed by the caller, so whoever redirects a set
// must change r->styleSet first. find() is used because operator[] would insert an empty entry on
// a mere lookup. A missing or null handler gives 0.
int run_registered(ViewSettingsCommand command, HWND parent, ViewDlgRec* r, int kind) {
  const auto it = registered().find({command, r->styleSet});
  return it != registered().end() && it->second != nullptr ? it->second(parent, r, kind) : 0;
}

// The table decides first: a handler registered for a set without a suitable row is not reached
// from here. The result is that of the dialog chosen, and 0 also stands for a set that has no row.
int run(ViewSettingsCommand command, HWND parent, ViewDlgRec* r, int kind) {
  const Entry* e = table_entry(command, r->styleSet);
  if (e == nullptr) return 0;
  switch (e->route) {
    case Route::kRegistered:
      return run_registered(command, parent, r, kind);
    case Route::kNotImplemented:
      MsgBox_NotImplemented(parent);
      return 0;
    case Route::kAncFormat:
      return AncFormat_Run(parent, r);
    case Route::kDescFormat:
      return DescFormat_Run(parent, r);
    case Route::kReportChoice:
      return ReportChoice_Run(parent, r);
    case Route::kHrgFormat:
      return HrgFormat_Run(parent, r);
    case Route::kFanHrgFormat:
      return FanHrgFormat_Run(parent, r);
    case Route::kTimeline:
      return TimelineStyle_Run(parent, r);
    case Route::kGenReportChoice: {
      // The registered dialog runs first, as the argument, so GenReport_AfterChoice() sees the
      // record as that dialog left it. It is called even when the result is 0 or no handler is
      // registered. The caller of run() gets 0 whatever was chosen.
      GenReport_AfterChoice(r, run_registered(command, parent, r, kind));
      return 0;
    }
    case Route::kAncOptions:
      // The last argument tells the fan form from the plain one; both forms share one function,
      // here and for the descendant options below.
      return AncOptions_Run(parent, r, false);
    case Route::kAncFanOptions:
      return AncOptions_Run(parent, r, true);
    case Route::kDescOptions:
      return DescOptions_Run(parent, r, false);
    case Route::kDescFanOptions:
      return DescOptions_Run(parent, r, true);
    case Route::kHrgOptions: {
      // These are the same numbers tree_type_of() gives the three sets: 8 for the vertical
      // ancestor tree, 6 for the fan hourglass and 2 for the hourglass, which is the remaining
      // case. Another set routed to kHrgOptions would be shown as an hourglass unless it is added
      // here.
      const int mode = r->styleSet == kSetVerticalAncestor ? 8
                       : r->styleSet == kSetFanHourglass   ? 6
                                                           : 2;
      return HrgOptions_Run(parent, r, mode);
    }
    case Route::kOwnGenerations:
      return OwnGenerations_Run(parent, r, kind);
    case Route::kLibraryGenerations:
      return LibraryGenerations_Run(parent, r);
    case Route::kNone:
      return 0;
  }
  return 0;
}

}  // namespace

int ViewFormat_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind) {
  // The record lives in this call, so a handler must not keep its address after returning. The
  // same holds for the three functions below.
  ViewDlgRec r = Settings_MakeRecord(parent, props, style_set, holder);
  return run(ViewSettingsCommand::kFormat, parent, &r, kind);
}

int ViewStyles_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind,
                      void* archive_handler) {
  ViewDlgRec r = Settings_MakeRecord(parent, props, style_set, holder);
  // A tree goes to the tree styles sheet, which takes the kind but not the archive handler; other
  // sets go to the box format, which takes the handler but not the kind. The tables above play no
  // part here.
  const int tree_type = tree_type_of(style_set);
  if (tree_type >= 0) return TreeStyles_Run(parent, &r, tree_type, kind);
  return BoxFormat_Run(parent, &r, archive_handler);
}

int ViewOptions_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder) {
  ViewDlgRec r = Settings_MakeRecord(parent, props, style_set, holder);
  // The caller passes no kind, so it comes from the view's own state, with 0 when there is no
  // parent or no state. Registered handlers receive this value.
  const int kind = r.view != nullptr ? r.view->kind : 0;
  return run(ViewSettingsCommand::kOptions, parent, &r, kind);
}

int ViewGenerations_Dialog(HWND parent, StyleSet props, int style_set, FrameDoc* holder, int kind) {
  ViewDlgRec r = Settings_MakeRecord(parent, props, style_set, holder);
  // The kind overrides the set here. The record must get the kinship set before the lookup, since
  // run_registered() reads it from there; going through run() with the caller's set would open
  // that set's own generations dialog. The property set stays the one passed in.
  if (kind == kViewKindKinshipReport || kind == kViewKindKinshipRelationshipsOnly) {
    r.styleSet = kSetKinship;
    return run_registered(ViewSettingsCommand::kGenerations, parent, &r, kind);
  }
  return run(ViewSettingsCommand::kGenerations, parent, &r, kind);
}

void ViewSettings_Register(ViewSettingsCommand command, int style_set, ViewSettingsHandler dialog) {
  // A second registration for the same command and set replaces the first, and a null handler acts
  // as none. Registering alone is not enough for a new set: its table row must also be kRegistered
  // or kGenReportChoice, except for the kinship generations, which skip the table.
  registered()[{command, style_set}] = dialog;
}

// Sets with a registered route open nothing after this, and their calls return 0 until handlers
// are registered again.
void ViewSettings_UnregisterAll() { registered().clear(); }

// Tells where a command would go without opening anything. "registered" describes the table row
// only, not whether a handler is present. For the format command, set 33 gives "registered", set
// 20 "GVXDlgCannedReportFormat" and set 16 an empty string.
const char* ViewSettings_Route(ViewSettingsCommand command, int style_set) {
  const Entry* e = table_entry(command, style_set);
  if (e == nullptr) return "";
  if (e->route == Route::kRegistered || e->route == Route::kGenReportChoice) return "registered";
  if (e->route == Route::kNotImplemented) return "not implemented";
  if (e->route == Route::kOwnGenerations) return OwnGenerations_Template(style_set);
  return e->name;
}

const char* ViewSettings_StylesRoute(int style_set) {
  // This test must stay the same as the one in ViewStyles_Dialog(), or the name reported would
  // differ from the dialog opened.
  if (tree_type_of(style_set) >= 0) return "TreeStylesDialog";
  const char* name = BoxFormat_Template(style_set);
  return name != nullptr ? name : "";
}

void ViewSettings_Start() {
  ViewSettingsDialogs dialogs;
  dialogs.generations = ViewGenerations_Dialog;
  // The options dialog finds the kind itself, so this adapter drops the last argument.
  dialogs.options = [](HWND view, StyleSet props, int set, FrameDoc* doc, int) {
    return ViewOptions_Dialog(view, props, set, doc);
  };
  dialogs.format = ViewFormat_Dialog;
  dialogs.styles = [](HWND view, StyleSet props, int set, FrameDoc* doc, int kind) {
    const ViewState* v = View_GetState(view);
    return ViewStyles_Dialog(view, props, set, doc, kind,
                             set == kSetArchiveIndex && v != nullptr ? v->kindObject : nullptr);
  };
  dialogs.title = [](HWND view, StyleSet props, int set, FrameDoc* doc, int kind) {
    const ViewState* v = View_GetState(view);
    // A marriage's scrapbook names the couple: its marriage is the subject.
    const bool marriage = kind == kViewKindScrapbook && doc != nullptr &&
                          Window_SendMessage(view, kMsgViewOnMarriage, 0, 0) != 0;
    const std::uint32_t subject = doc == nullptr ? 0
                                  : marriage     ? doc->current_mrg
                                                 : doc->current_ind;
    // The flag after the subject is 0 for a marriage and 1 otherwise, so without a document the
    // dialog gets subject 0 with flag 1.
    return ViewTitle_Dialog(view, props, set, doc, kind, subject, marriage ? 0 : 1,
                            set == kSetArchiveIndex && v != nullptr ? v->kindObject : nullptr);
  };
  dialogs.background = [](HWND view, StyleSet props, int, FrameDoc* doc, int) {
    return BgPicture_Dialog(view, View_GetState(view), props, doc);
  };
  dialogs.templates = [](HWND view, StyleSet props, int, FrameDoc* doc, int kind) {
    return TreeTemplate_Dialog(view, props, kind, doc);
  };
  View_SetSettingsDialogs(dialogs);
}
