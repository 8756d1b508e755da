// The gvx program's entry: fills the shell's table of the modules above it, and makes the command
// line the one text WinMain expects.
#include <cstddef>
#include <cstdio>
#include <string>

#include "app/exchange/backup/backup.h"
#include "app/exchange/backup/backup_command.h"
#include "app/exchange/dosimport/dos_import.h"
#include "app/exchange/gedcom/ged_export.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_import.h"
#include "app/exchange/gedcom/ged_mapping.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/merge/companion_copy.h"
#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/mini_view.h"
#include "app/exchange/paf/paf_import.h"
#include "app/familypage/date_calc.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/fpage.h"
#include "app/familypage/ind_ndx.h"
#include "app/familypage/merge_two.h"
#include "app/familypage/mfc_prefs_services.h"
#include "app/familypage/mfc_services.h"
#include "app/familypage/more_about.h"
#include "app/familypage/random_edit.h"
#include "app/familypage/relation_dialogs.h"
#include "app/maps/place_text.h"
#include "app/program/winmain.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/sources/sources_start.h"
#include "app/store/family_file.h"
#include "app/store/module_hooks.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/book/book_start.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/box_text.h"
#include "app/views/draw_ctx.h"
#include "app/views/view_frame.h"
#include "app/views/view_kinds.h"
#include "platform/win/module.h"

// The dialog library's Customize Toolbar export, which edits the record in place.
extern "C" std::int32_t CustomTlbrDialog(HWND parent, ToolbarCustomizeRec* record);

namespace {

// The document a GEDCOM append fills, for the file merge that takes the imported data into it.
FrameDoc* importing_into = nullptr;

// The modules above the shell join here as they land: each view kind's creator, the per-view
// blocks of the frame record, the book layer's questions, the object layer's agreement and the
// file exchange. Entries left empty answer neutrally (a view kind without a creator shows no
// view; a file exchange that is missing says so with error 165).
ShellHooks program_hooks() {
  ShellHooks hooks;
  hooks.FastField_RegisterClass = FastField_RegisterClass;
  hooks.FastField_WriteChangedLists = FastField_WriteChangedLists;
  hooks.DateCalc_Run = DateCalc_Run;
  hooks.Draw_Init = Draw_Init;
  hooks.BoxText_InitMetrics = BoxText_InitMetrics;
  hooks.Draw_Term = Draw_Term;
  // The history and the file statistics find a view kind's settings.
  hooks.commands.View_KindToStyleSet = [](int kind) {
    return static_cast<int>(View_KindToStyleSet(static_cast<std::uint16_t>(kind)));
  };
  // The view records the frame keeps and the creator of every kind of the common view window.
  View_InstallShellHooks(hooks);
  // The Family Page, view 2, with its record beside the views' records.
  FamPage_InstallShellHooks(hooks);
  // A GEDCOM file is recognised by its header line, whatever its encoding.
  hooks.exchange.Ged_ProbeFile = Ged_ProbeFile;
  // A GEDCOM file opened (into a new family file) or appended (into the open one); a failed
  // import leaves the file it was filling as it was before.
  // Appended, it goes through a temporary family file and the file merge into the open one.
  hooks.exchange.Ged_Import = [](FrameDoc* doc, HWND owner, FamilyFile* file, const char* ged_path,
                                 bool append) {
    importing_into = doc;
    Ged_Import(file, owner, file, DB_GetPath(file), ged_path, append ? 1 : 0, nullptr, nullptr);
  };
  Ged_SetMergeRoute(
      [](FamilyFile*, HWND owner, FamilyFile* file, const char* temp_path, const char* name) {
        return Merge_ImportedFile(importing_into, owner, file, temp_path, name);
      });
  // PAF databases, recognised by their individuals file or by the single file's header; opened
  // into a new family file or appended through a temporary family file and the file merge.
  hooks.exchange.Paf_IsMultiFile = Paf_IsMultiFile;
  hooks.exchange.Paf_IsSingleFile = Paf_IsSingleFile;
  hooks.exchange.Paf_Import = [](FrameDoc* doc, HWND owner, FamilyFile* file, const char* path,
                                 bool multi, bool append) {
    importing_into = doc;
    char database[kMaxPath] = {};
    std::snprintf(database, sizeof database, "%s", path);
    if (multi) {
      Paf_ImportMulti(file, owner, file, database, DB_GetPath(file), append ? 1 : 0, nullptr,
                      nullptr);
    } else {
      Paf_ImportSingle(file, owner, file, database, DB_GetPath(file), append ? 1 : 0, nullptr,
                       nullptr);
    }
  };
  Paf_SetMergeRoute(
      [](FamilyFile*, HWND owner, FamilyFile* file, const char* temp_path, const char* name) {
        return Merge_ImportedFile(importing_into, owner, file, temp_path, name);
      });
  // An older DOS-format family file: probed, read, built (appended: through TEMP.GVX and the
  // file merge into the open file) and its tables freed.
  DosImport_InstallShellHooks(hooks);
  DosImport_SetMergeRoute(
      [](FrameDoc* doc, HWND owner, FamilyFile* file, const char* temp_path, const char* name) {
        return Merge_ImportedFile(doc, owner, file, temp_path, name);
      });
  // Copy/Export and Export View write GEDCOM through the export's option dialog.
  hooks.exchange.Ged_Export = [](HWND owner, FamilyFile* file, const char* path, int form,
                                 int flag_field, bool) {
    Ged_Export(owner, file, path, form, flag_field, nullptr);
  };
  hooks.exchange.Ged_ExportToFile = Ged_ExportToFile;
  // The export into an older family file asks which facts go into its fixed fact slots.
  hooks.exchange.Ged_MappingBox = [](HWND owner, FamilyFile* file) {
    return Ged_MappingBox(owner, kMapFileExport, file, nullptr, 0);
  };
  // Backups: recognised in the open and restore dialogs, restored, written for the compact
  // export, and the File menu's Backup with its destination dialog.
  hooks.exchange.Backup_IsBackupFile = Backup_IsBackupFile;
  hooks.exchange.Backup_RestoreRun = Backup_RestoreRun;
  hooks.exchange.Backup_Run = Backup_RunFamilyFile;
  hooks.exchange.Backup_ToCD = [](HWND frame, FamilyFile** file, const char* path) {
    return Backup_ToCD(frame, file, path, nullptr, false) ? 1 : 0;
  };
  // The family file's companion copies: FBM before a merge, FBP before a paste of individuals,
  // offered for restoring by the Edit menu while they exist and deleted as the file closes.
  FamCopy_InstallShellHooks(hooks);
  FileMerge_InstallShellHooks(hooks);
  hooks.IndNdx_Register = IndNdx_Register;
  hooks.MiniView_Register = MiniView_Register;
  // The More About pages, views 13 to 19, with their record beside the views' records.
  MoreAbout_InstallShellHooks(hooks);
  // The related-couples count asks the pedigree walk whether two people share an ancestor.
  hooks.commands.PedWalk_HaveCommonAncestor = PedWalk_HaveCommonAncestor;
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
  return hooks;
}

}  // namespace

int main(int argc, char** argv) {
  Shell_SetHooks(program_hooks());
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
  // The descendant tree view joins the view switch.
  DescTreeView_Register();
  // The lifespan rules the privacy pass asks whether someone may be living.
  DateEst_Start();
  // Places in value texts follow the place mode of their format word.
  Maps_Start();
  // The master-source list, the source images and the footnotes the data layer asks for.
  Sources_Start();
  // The comparison of two individuals lets the user settle parent relations after a merge.
  MergeDlg_SetParentDialog(SetRelParents_Dialog);
  // The Family Page's merge of two individuals decides it in the side-by-side comparison.
  MergeInd_SetCompare(MergeDlg_CompareIndividuals);
  // The toolbar's Customize command runs the dialog library's dialog.
  Tbar_SetCustomizeDialog(CustomTlbrDialog);
  // The ancestor tree view, kind 3, which the View menu and the tool bar open.
  AncTree_Register();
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
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  const int code = WinMain(GetModuleHandle(nullptr), nullptr, command_line.c_str(), 1);
  DateEst_Stop();
  // Exit statuses are 8 bits: keep a failure visible even when its low byte is 0.
  return code == 0 ? 0 : ((code & 0xFF) != 0 ? (code & 0xFF) : 1);
}
