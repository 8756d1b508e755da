#include "app/program/program_start.h"

#include <cstdint>

#include "app/books/books_start.h"
#include "app/exchange/backup/backup.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/merge/compare_dialogs.h"
#include "app/familypage/date_calc.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/ind_ndx.h"
#include "app/familypage/merge_two.h"
#include "app/familypage/mfc_prefs_services.h"
#include "app/familypage/mfc_services.h"
#include "app/familypage/random_edit.h"
#include "app/familypage/relation_dialogs.h"
#include "app/maps/place_text.h"
#include "app/program/frame/view_creators.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_state.h"
#include "app/sources/sources_start.h"
#include "app/store/module_hooks.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/book/book_start.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/export_name.h"
#include "app/views/view_kinds.h"

// The dialog library's Customize Toolbar export, which edits the record in place.
extern "C" std::int32_t CustomTlbrDialog(HWND parent, ToolbarCustomizeRec* record);

namespace {

bool started = false;

}  // namespace

ShellHooks Program_Hooks() {
  ShellHooks hooks;
  // The frame record's per-view blocks: the views', the Family Page's and the facts pages'.
  hooks.init_view_blocks = Frame_InitViewBlocks;
  hooks.DateCalc_Run = DateCalc_Run;
  // The history and the file statistics find a view kind's settings.
  hooks.commands.View_KindToStyleSet = [](int kind) {
    return static_cast<int>(View_KindToStyleSet(static_cast<std::uint16_t>(kind)));
  };
  // The related-couples count asks the pedigree walk whether two people share an ancestor.
  hooks.commands.PedWalk_HaveCommonAncestor = PedWalk_HaveCommonAncestor;
  // Export View asks for the file name in the view framework's save-as dialog.
  hooks.commands.ExportView_GetFileName = [](HWND owner, int kind, char* path, int size,
                                             const char* filter) {
    return ExportView_GetFileName(owner, kind, path, size, filter) != 0;
  };
  // The Individual Facts Card: the dialog library's data-entry dialog.
  hooks.commands.MfcSvc_DataEntryDialog = MfcSvc_DataEntryDialog;
  // File > Preferences: the dialog library's Preferences sheet.
  hooks.commands.Preferences_Run = Preferences_Run;
  // The random-edit self-test, which does nothing unless [RandomEdit] Seed names a seed.
  hooks.commands.RandomEdit_Run = RandomEdit_Run;
  // F2 over the frame's current document; the frame's command records the place in the history.
  hooks.commands.IndNdx_Box = [](HWND, FrameState& state, bool choose_spouse, bool without_spouse) {
    return IndNdx_FrameBox(&state.current, choose_spouse, without_spouse);
  };
  // The history and the saved views find books and their items.
  Books_FillShellHooks(hooks.commands);
  return hooks;
}

void Program_Start() {
  if (started) return;
  started = true;
  Shell_SetHooks(Program_Hooks());
  // The store's copy driver writes and reads backups through the volume writer and reader.
  Backup_InitModule();
  // The undo steps name the operation they would undo or redo in the Edit menu.
  Store_Hooks().Menu_SetItemText = Menu_SetItemText;
  Store_Hooks().Menu_EnableItem = Menu_EnableItem;
  Store_Hooks().Menu_GrayItem = Menu_GrayItem;
  // The GEDCOM fact table, which every new family file's fact labels are made from.
  Ged_InitModule();
  // The fast-fill word lists load, save and copy with every family file.
  FastField_InitModule();
  // The pedigree walk frees its visit hash as a file closes.
  Pedigree_Start();
  // The lifespan rules the privacy pass asks whether someone may be living.
  DateEst_Start();
  // Places in value texts follow the place mode of their format word.
  Maps_Start();
  // The master-source list, the source images and the footnotes the data layer asks for.
  Sources_Start();
  // The books: the saved-view book and the tree-key upgrade at open, their checks, and the books
  // of whole-file copies.
  Books_Start();
  // The comparison of two individuals lets the user settle parent relations after a merge.
  MergeDlg_SetParentDialog(SetRelParents_Dialog);
  // The Family Page's merge of two individuals decides it in the side-by-side comparison.
  MergeInd_SetCompare(MergeDlg_CompareIndividuals);
  // The toolbar's Customize command runs the dialog library's dialog.
  Tbar_SetCustomizeDialog(CustomTlbrDialog);
  // The tree views the View menu and the tool bar open: ancestor (3, 4) and descendant (61).
  AncTree_Register();
  DescTreeView_Register();
  // The trees' book layout: the drivers that lay a tree out one chart per page.
  Book_Start();
  // The views' format, style, options and generations commands open the settings dialogs; the
  // highlighted relationship's individuals are picked in the Index of Individuals.
  ViewSettings_Start();
  ViewSettings_SetPicker([](HWND, FrameDoc* doc, std::uint32_t current, std::uint32_t* picked) {
    IndNdxRequest request;
    IndNdx_InitRequest(&request, doc);
    request.listView = 1;
    request.individual = current;
    if (IndNdx_Box(&request) != kIndNdxChosen) return 0;
    *picked = request.individual;
    return 1;
  });
}

void Program_Stop() {
  if (!started) return;
  DateEst_Stop();
  started = false;
}
