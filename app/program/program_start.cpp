#include "app/program/program_start.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/books/book_list.h"
#include "app/books/book_print.h"
#include "app/books/book_text_view.h"
#include "app/books/book_view.h"
#include "app/books/book_view_frame.h"
#include "app/books/books_start.h"
#include "app/books/dialogs/book_dialogs.h"
#include "app/books/textitem/text_view.h"
#include "app/books/window/books_commands.h"
#include "app/books/window/books_window.h"
#include "app/charts/hourglass/hourglass_view.h"
#include "app/charts/timeline/events.h"
#include "app/charts/timeline/timeline_view.h"
#include "app/charts/view/tree_view.h"
#include "app/exchange/backup/backup.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/exchange/merge/compare_dialogs.h"
#include "app/exchange/merge/file_merge.h"
#include "app/familypage/estimate/date_estimate.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/ind_ndx.h"
#include "app/familypage/merge_two.h"
#include "app/familypage/sheet_calls.h"
#include "app/familypage/source_calls.h"
#include "app/fgs/items/field_select.h"
#include "app/kithseek/ks_file_hooks.h"
#include "app/kithseek/ks_list.h"
#include "app/kithseek/ks_stars_hooks.h"
#include "app/kithseek/center/ks_center.h"
#include "app/kithseek/view/ks_report_view.h"
#include "app/fgs/view/fgs_view.h"
#include "app/kithseek/net/ks_net.h"
#include "app/maps/map_area.h"
#include "app/kithseekcd/dialogs/ks_order.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/print/archpage_print.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/maps/map_view.h"
#include "app/maps/place_text.h"
#include "app/names/style_set.h"
#include "app/online/net_start.h"
#include "app/program/frame/individual_commands.h"
#include "app/program/frame/object_commands.h"
#include "app/program/frame/spell_command.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/records/data_hooks.h"
#include "app/program/internet/publish.h"
#include "app/program/pubcenter/pub_center.h"
#include "app/program/internet/book_publish.h"
#include "app/reports/batch/batch_print.h"
#include "app/reports/bibliography/bibliography.h"
#include "app/reports/calendar/calendar_view.h"
#include "app/reports/columns/col_report.h"
#include "app/reports/dialogs/report_dialogs.h"
#include "app/reports/labels/label_size_dialog.h"
#include "app/reports/labels/labels_view.h"
#include "app/reports/views/report_view.h"
#include "app/richtext/notes.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_dialogs.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/insert/pic_scan.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/scrapbook/photocd/pcd_picker.h"
#include "app/scrapbook/photocd/picture_verbs.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/scrapbook/view/scrap_start.h"
#include "app/scrapbook/viewer/map_crop.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/internet/online_services.h"
#include "app/sources/citations/source_dialogs.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/sources/replace/srch_rpl.h"
#include "app/sources/sources_start.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/sources/tools/sort_options.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/trees/outline/outline_view.h"
#include "app/views/draw/draw_text.h"
#include "app/trees/pages/book_dialogs.h"
#include "app/trees/pages/pages_start.h"
#include "app/trees/pedigree/pedigree_start.h"
#include "app/trees/pedigree/pedigree_walk.h"
#include "app/trees/settings/background_picture.h"
#include "app/trees/settings/view_settings.h"
#include "app/views/boxes/box_text.h"
#include "app/views/print/print_dialogs.h"
#include "app/views/textfmt/text_format.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_kinds.h"
#include "platform/richtext/booktext/book_edit.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"

// The dialog library's Customize Toolbar export, which edits the record in place.
extern "C" std::int32_t CustomTlbrDialog(HWND parent, ToolbarCustomizeRec* record);

namespace {

bool started = false;

}  // namespace

ShellHooks Program_Hooks() {
  ShellHooks hooks;
  // The frame record's per-view blocks: the views', the Family Page's and the facts pages'.
  hooks.init_view_blocks = Frame_InitViewBlocks;
  // The history and the file statistics find a view kind's settings.
  hooks.commands.View_KindToStyleSet = [](int kind) {
    return static_cast<int>(View_KindToStyleSet(static_cast<std::uint16_t>(kind)));
  };
  // The related-couples count asks the pedigree walk whether two people share an ancestor.
  hooks.commands.PedWalk_HaveCommonAncestor = PedWalk_HaveCommonAncestor;
  // The history and the saved views find books and their items.
  Books_FillShellHooks(hooks.commands);
  // Book items in their views: the frame's current item, its switch and file checks, and the
  // saved-view and book-item commands.
  BookView_FillShellHooks(hooks);
  // A text item opened from the Books window or the history edits in the text editor's window
  // over the frame.
  hooks.commands.TextView_Open = [](HWND frame, FamilyFile* file, std::uint32_t book,
                                    std::uint16_t item) {
    TextView_Open(frame, frame, file, book, item);
  };
  // The embedded objects: changed sites refreshed on 2041, open objects closed with their file.
  Frame_FillObjectHooks(hooks);
  // Delete Kithseek Report (711) and Reset Match List (716).
  hooks.commands.KsReport_Delete = KsReport_Delete;
  hooks.commands.KsList_ResetFile = KsList_ResetFile;
  // Edit > Create New To Do Item (138): the research journal's new task.
  hooks.commands.Todo_New = [](HWND view, FamilyFile* file, int view_kind) {
    KsReportView_Command(view, file, view_kind, Style_GetSet(file, kKsSetJournal));
  };
  // Edit > Edit Master Sources: the master-source editor over the frame.
  hooks.commands.MasterSources_Edit = [](HWND frame, HWND, FamilyFile* file, bool read_only) {
    EditSource_Command(frame, frame, file, read_only ? 1 : 0);
  };
  // Find and Replace on the notes page searches the page's own text first.
  hooks.commands.Replace_InNotes = SrchRpl_RunInEditor;
  // The find dialogs show a match in the view of its field; the view shown already stays (it is
  // told of the match), so that it is not made afresh for every match.
  hooks.switch_view = [](HWND frame, int kind) {
    const FrameState* state = Frame_GetState(frame);
    if (state != nullptr && state->view == kind) return;
    Frame_SwitchView(frame, kind, true, true, true, true, true);
  };
  // The user information's Update lets the user choose himself in the Index of Individuals,
  // which starts on the current individual and leaves the frame's choice alone.
  hooks.pick_individual = [](FrameState& state) -> std::uint32_t {
    IndNdxRequest request;
    IndNdx_InitRequest(&request, &state.current);
    request.allowFamilyPage = 0;
    request.trackCurrent = 0;
    request.individual = state.current.current_ind;
    return IndNdx_Box(&request) == kIndNdxChosen ? request.individual : 0;
  };
  return hooks;
}

void Program_Start() {
  if (started) return;
  started = true;
  Shell_SetHooks(Program_Hooks());
  // The store's copy driver writes and reads backups through the volume writer and reader.
  Backup_InitModule();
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
  // The find dialogs hear of a deleted individual through the data layer.
  FindDlg_Start();
  // The family group sheet's notes sections read each record's note from the rich-text storage,
  // which sits above the drawing code that lays them out.
  Draw_SetNotesLoader([](FamilyFile* file, std::uint32_t low, std::uint32_t high,
                         char16_t* buffer, std::size_t capacity) -> std::size_t {
    return Notes_Load(file, FileId{low} | FileId{high} << 32, buffer, capacity);
  });
  // The books: the saved-view book and the tree-key upgrade at open, their checks, and the books
  // of whole-file copies.
  Books_Start();
  // The Kithseek report: every commit notes the individuals deleted since for its next full
  // open, and a whole-file copy moves the report into the new file before the books go along.
  KsReport_Start();
  // The star cache, the match list and the research journal follow the file's open, close and
  // check, and a deleted individual's stars go.
  KsStars_Start();
  Data_Hooks().CopyFileData = [](FamilyFile* source, FamilyFile* target, int target_exists,
                                 int prefs_styles, int version) {
    KsReport_CopyFileData(source, target, target_exists, version);
    TodoList_CopyFileData(source, target, target_exists);
    Books_CopyFileData(source, target, target_exists, prefs_styles, version);
  };
  // Options for Book Index, opened by the view settings dispatcher for the book index view.
  BookDialogs_Start();
  // The Family Page's merge of two individuals decides it in the side-by-side comparison of the
  // file merge, which sits above the Family Page.
  MergeInd_SetCompare(MergeDlg_CompareIndividuals);
  // The data-entry services answer the likely-matches requests on the merge's pair lists as the
  // merge's own services do.
  Merge_Start();
  // The Family Page's Source command, the facts pages and the data-entry dialog open the
  // citation dialog of the source tools, which sit above them.
  FamPage_SetSourceCalls(
      {Source_Box, FactsCard_UpdateSourceMark,
       [](SearchContext* search) { FindDlg_Command(search, nullptr, kFindClose, search->kind, 0); },
       FindDlg_Reposition, FindDlg_RequestNext});
  // The toolbar's Customize command runs the dialog library's dialog.
  Tbar_SetCustomizeDialog(CustomTlbrDialog);
  // The tree views the View menu and the tool bar open: ancestor (3, 4) and descendant (61).
  AncTree_Register();
  // The ancestor tree's first build warns of moved boxes in a book item's settings.
  AncBookHooks anc_book;
  anc_book.view_is_current = [](FamilyFile* file, StyleSet set) {
    const int occupied = BookView_CurrentKind(file);
    return BookView_IsCurrent(file, occupied) && Style_GetSet(file, occupied) == set;
  };
  AncTree_SetBookHooks(anc_book);
  // A book's items print with its page numbers, headers, footers and progress, and the trees
  // rendered as book items hand it the individuals of each of their pages.
  BookPrint_Start();
  DescTreeView_Register();
  // The outline descendant tree (5), with its format and options dialogs and the data errors
  // report's options.
  Outline_Register();
  // The timeline of View > Timeline (246) and its tool-bar button.
  Timeline_Register();
  // The fans of View > Ancestor, Descendant and Hourglass Tree > Fan (412-414) and the all-in-one
  // tree (419), with their tool-bar buttons, the fans' format and the all-in-one options dialogs.
  TreeView_Register();
  // The standard hourglass chart (247) and the vertical ancestor tree (418).
  HrgView_Register();
  // The Map view of View > Map (420), its format dialog and Location Check (139).
  MapView_Register();
  // The column reports of the Report menu: custom, list and kinship reports.
  ColReportView_Register();
  // The labels and cards of View > Labels and Cards (209).
  LabelsView_Register();
  // The calendar of View > Calendar (206).
  CalendarView_Register();
  // The Kithseek report (View > Kithseek Report, 238) and the research journal (422).
  KsReportView_Register();
  // The Kithseek Center of View > Kithseek Center (421).
  KsCenterView_Register();
  // The archive-CD viewer of Kithseek > Archive CD (219) and its tool-bar button.
  ArchCD_Register();
  // Its pane sets and pages, installed at each CD's open.
  ArchPanes_Start();
  KsInfo_Start();
  // The printed page images of its image page (kind 23), which the frame prints on 609.
  ArchPage_Register();
  // The family group sheet of View > Family Group Sheet (207) and its format dialog (set 4).
  FGSheet_Register();
  // The notes window prints its note through the sheet's notes modes, above the Family Page.
  FamPage_SetSheetCalls({FGSheet_PrintNotes, FGSheet_NotesPageSetup});
  // File > Batch Print (107): the views' print routine goes through the include dialog's list.
  BatchPrint_Register();
  // The trees' book layout: the drivers that lay a tree out one chart per page.
  TreePages_Start();
  // The views' format, style, options and generations commands open the settings dialogs.
  ViewSettings_Start();
  // The genealogy, documented events and bibliography reports (kinds 41-43, 33, 34), and the
  // report option dialogs of their sets, the labels', the Map's and the kinship reports'.
  ReportViews_Register();
  ReportDialogs_Register();
  // The bibliography's options dialog (set 39).
  Bibliography_Register();
  // A book's index (44) and table of contents (45), shown, printed and exported as documents.
  BookTextViews_Register();
  // The Books window (40) of View > Books (210): an item it edits opens in its view, and its
  // spell check goes on over the family file's notes.
  BooksWindow_Register();
  BooksWindowHooks& books_window = Books_Hooks();
  books_window.GoToRecord = Frame_GoToRecord;
  // The walk's text item was opened in the editing window: its spelling is checked there, and
  // the window closes (saving what changed) before the walk goes on.
  TextView_Register();
  books_window.SpellCheckTextItem = [](HWND, FamilyFile*, std::uint32_t, std::uint16_t) {
    const bool stopped = TextView_SpellCheckOpen() != 0;
    TextViewRecord* record = TextView_ModalRecord();
    if (TextView_OpenEditorWindow() != nullptr && record != nullptr) {
      if (HWND window = BookEdit_Window(record->editor)) SendMessage(window, WM_CLOSE, 0, 0);
    }
    return !stopped;
  };
  // Publishing a book hands its PDF and names to the online services.
  books_window.Publish = Books_Publish;
  books_window.SpellCheckRest = [](HWND frame) {
    // The current book was just checked: the walk passes over it.
    FrameState* state = Frame_GetState(frame);
    if (state != nullptr) {
      Frame_SpellCheckAll(frame, *state, Books_GetCurrentBook(state->current.file));
    }
  };
  // Contents > Items to Include (290) on every chart and report view, and the books' Reduce
  // items, run the field selection dialog of the view's style set.
  ViewSettingsDialogs dialogs = View_SettingsDialogs();
  dialogs.contents = FieldSel_ViewCommand;
  // Contents > Maximum Width (312): the box, picture, fan, label picture and column widths.
  dialogs.maxWidth = LabelSizeDlg_ViewCommand;
  // Sort (313): the sort order of the view's individuals, the custom report's two levels.
  dialogs.sort = SortOpt_ViewCommand;
  View_SetSettingsDialogs(dialogs);
  BookDialogHooks book_dialogs = Book_DialogHooks();
  book_dialogs.field_selection = [](const BookDialogView& view) {
    FamilyFile* file = view.file;
    const int set = View_KindToStyleSet(static_cast<std::uint16_t>(view.kind));
    return FieldSel_Box(view.window, view.settings, set, &file, nullptr, 0, 0) != 0;
  };
  Book_SetDialogHooks(book_dialogs);
  // The text format dialog's preview control; the field selection's Font button opens the
  // dialog on the items selected there.
  TextFormat_RegisterSample();
  FieldSel_SetFontDialog([](HWND parent, const FieldSelFontRequest& request) {
    const std::vector<int> rows(request.positions, request.positions + request.count);
    return TextFormat_Dialog(parent, request.set, request.setNumber, request.file, request.dc,
                             TextFormatScope{}, request.fontSize, 0, rows);
  });
  // Pictures: the store's object entries, the file checker's record tests and the charts' box
  // and background pictures.
  Scrapbook_Start();
  // ... whose pictures open in the picture viewer and editor and the contrast dialog.
  PictureVerbs_Start();
  // The Map format's picture passes through the picture editor's map mode.
  Map_PictureCalls().ChooseArea = Pic_ChooseMapArea;
  // ... and is chosen in the picture open dialog's map mode.
  Map_PictureCalls().ChooseFile = PicDlg_ChooseMapFile;
  // The scrapbook view (kind 11) of View > Scrapbook, its cells and its settings dialogs.
  ScrapView_Start();
  // View > Publishing Center (423): the publishing center, kind 59.
  PubCenterView_Register();
  // A view's own Publish command reaches online publishing: the tree-or-report wizard on it.
  OnlineServiceHooks online;
  online.Publish_Run = [](HWND parent, HWND view, int mode, int own_view) {
    ViewState* record = View_GetState(view);
    if (record == nullptr) return false;
    Publish_Run(parent, record, mode, own_view);
    return true;
  };
  Online_SetServiceHooks(online);
  // The network module's message, window and pump hooks: the main program's own, which only
  // record the error text for the online search client.
  Online_NetStart();
  // ... which the online search connection then fills with its own: the error a failure kind
  // stands for is recorded for it.
  KsNet_Start();
  // The trees' background picture dialog and the tree templates choose pictures with the picture
  // open dialog and put picture files into the family file.
  PictureServices& pictures = Picture_Services();
  pictures.OpenFile = [](FamilyFile* file, HWND owner) {
    return PicDlg_OpenFile(file, 0, owner, 0);
  };
  pictures.InsertFromFile = [](FamilyFile* file, const char* path, HWND owner, int compression) {
    return Picture_InsertFileByName(file, path, owner, static_cast<unsigned>(compression));
  };
  // A placed item's Caption and Properties on the charts: the picture insertion's dialogs (a
  // picture's scale and fade; a free caption's widest line).
  BoxPictureHooks placed = BoxText_SetPictureHooks({});
  placed.caption = [](HWND owner, ViewState* view, FamilyFile* file, std::uint32_t attachment) {
    return Caption_Box(owner, view, 0, file, attachment);
  };
  placed.properties = [](HWND owner, ViewState* view, FamilyFile* file,
                         std::uint32_t attachment) {
    if (Attch_IsPicture(file, attachment))
      return PictureProps_Dialog(owner, view, 0, file, attachment);
    return CaptionProps_Dialog(owner, view, view->styleSet, file, attachment);
  };
  placed.insert = [](HWND owner, ViewState* view, FamilyFile* file,
                     int command) -> std::uint32_t {
    switch (command) {
      case kViewCmdInsertPicture:
        return PicDlg_OpenFile(file, 0, owner, 0);
      case kViewCmdInsertPhotoCd:
        return PicDlg_ImagePicker(file, 0, owner, 0);
      case kViewCmdInsertScanned:
        return Picture_AcquireTwain(file, owner);
      case kViewCmdInsertScrapbookPicture: {
        // The chart gets a copy of its own, showing its caption as the picker's box says.
        int show_caption = 0;
        const std::uint32_t individual = view->owner != nullptr ? view->owner->current_ind : 0;
        const std::uint32_t chosen =
            Picture_InsertDialog(file, owner, individual, owner, 0, 1, &show_caption);
        if (chosen == 0) return 0;
        const std::uint32_t copy = Attch_Duplicate(file, chosen, 0);
        Attch_SetFlag(file, copy, ATTCH_SHOW_CAPTION, show_caption != 0 ? 1 : 0);
        return copy;
      }
      default:
        return 0;
    }
  };
  BoxText_SetPictureHooks(placed);
  // The print setup dialog's Brightness button.
  Print_SetBrightnessBox(
      [](HWND owner, int* brightness) { return Brightness_Box(owner, 0, 0, 0, brightness); });
}

void Program_Stop() {
  if (!started) return;
  DateEst_Stop();
  // The timeline's historical events, read once a run.
  Events_Free();
  started = false;
}
