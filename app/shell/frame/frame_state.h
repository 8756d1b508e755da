// The main frame's record and its documents.
//
// FrameState is the one record of the main frame window, hung in its state word. It holds three
// document slots of type FrameDoc: the current document (the open family file and everything
// that belongs to it), the incoming one (filled while a file is opened, created, compacted or
// privatized, and copied over the current one only once the new file is open) and the saved one
// (the user's own document while a tree from a data CD is shown in its place). A FrameDoc is
// copied whole between the slots, so it holds only values and handles.
//
// Other code reaches the current file, individual, marriage and view only through the frame
// services below.
#pragma once

#include <array>
#include <cstdint>

#include "app/shell/frame/search_context.h"
#include "app/shell/frame/srch_rpl_state.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"
#include "wrapper/bitmaps.h"
#include "wrapper/wait_box.h"

struct FamilyFile;
struct OmsOrigin;
struct HistoryRing;
struct OPENFILENAME;
struct PrintBatchRecord;

constexpr std::uint16_t kFrameDocSize = 1928;
constexpr std::uint16_t kFrameDocTag = 22093;
constexpr std::uint16_t kFrameStateSize = 40332;
constexpr std::uint16_t kFrameStateTag = 20045;

constexpr int kFramePathSize = 260;
using FramePath = std::array<char, kFramePathSize>;

// The document's help files.
enum FrameHelpFile { kHelpMain = 0, kHelpGuide = 1, kHelpKithseekTips = 2, kHelpTutorial = 3 };

struct FrameDoc {
  std::uint16_t size = 0;
  std::uint16_t tag = 0;
  HWND owner = nullptr;
  FamilyFile* file = nullptr;
  std::uint32_t current_ind = 0;
  std::uint32_t current_mrg = 0;
  // The current individual and marriage when the last step that changes individuals began
  // (operation 54); undoing that step makes them current again.
  std::uint32_t saved_ind = 0;
  std::uint32_t saved_mrg = 0;
  // Set when a command changed the current individual or the file, so that the next view switch
  // refreshes.
  bool changed = false;
  HWND status_bar = nullptr;
  HWND tool_bar = nullptr;
  HWND vtool_bar = nullptr;
  HWND tooltip = nullptr;
  FramePath file_path{};
  FramePath data_folder{};
  void* search_context = nullptr;
  // While help mode is on, the next command or click shows help instead of acting.
  std::uint16_t help_mode = 0;
  std::uint16_t help_mode2 = 0;
  std::array<FramePath, 4> help_files{};
  HCURSOR help_cursor = nullptr;
  // The command of the menu item last highlighted: the help context of F1 on a menu.
  std::uint16_t last_menu_item = 0;
  // A tree from a data CD is shown in place of the family file.
  bool cd_tree_mode = false;
  std::array<std::uint16_t, 2> cd_tree_numbers{};
  // The tree the archive-CD viewer last unpacked for message 2081: the CD and tree it came from
  // and the fresh file of the private temporary folder it was unpacked into (deleted when the
  // frame leaves CD tree mode). cd_tree_cd is 0 while no tree is unpacked.
  std::uint32_t cd_tree_cd = 0;
  std::uint32_t cd_tree_file_id = 0;
  FramePath cd_tree_file{};
  // The shown tree's description for the collection ids and sources of what is copied or saved
  // from it (app/online/oms_sources.h); kept by whoever opened the tree.
  const OmsOrigin* cd_origin = nullptr;
  // The navigation history of the document (app/shell/history/history.h), owned by it.
  HistoryRing* history = nullptr;
  bool busy = false;
  std::array<std::uint32_t, 4> file_words{};
  // The file was filled by an import (GEDCOM, the older DOS format, PAF) or a restore.
  bool imported = false;
  // The older DOS-format file whose import tables build a new family file.
  FramePath import_path{};
  // File > Batch Print: set while the current view prints once per individual of a list; the
  // running batch's record (the print routine's, app/views/print/print_job.h) while it runs.
  std::uint16_t batch_printing = 0;
  PrintBatchRecord* batch = nullptr;
};

// The view-settings block that the frame keeps for the views.
struct FrameViewSettings {
  bool scrapbook_for_marriage = false;
  // The scrapbook view starts in its second mode (commands 218, 618 and 619 set it).
  bool scrapbook_mode = false;
};

// The pictures the frame tiles its client area with while it shows a tree from a data CD,
// loaded when it shows one and freed when it leaves CD tree mode: on a display of more than 7
// colour bits the 256-colour picture and the palette of its colour table, else the picture as a
// device bitmap.
struct FrameCdTreePictures {
  DibRecord picture256{};
  HPALETTE palette = nullptr;
  HBITMAP picture16 = nullptr;
};

struct FrameState {
  std::uint16_t size = 0;
  std::uint16_t tag = 0;
  HWND frame = nullptr;
  FrameDoc current;
  FrameDoc incoming;
  FrameDoc saved;
  // The view kind shown; 1 while no view exists, 0 before the first switch.
  std::uint16_t view = 0;
  std::uint16_t prev_view = 0;
  std::uint16_t last_ind_page = 0;
  std::uint16_t last_mrg_page = 0;
  HWND view_window = nullptr;
  HBRUSH fampage_brush = nullptr;
  HBRUSH readonly_brush = nullptr;
  HBRUSH private_brush = nullptr;
  HPALETTE palette = nullptr;
  FrameCdTreePictures cd_tree_pictures;
  bool overwrite_confirm = false;
  bool removable_media = false;
  bool backup_on_close = true;
  bool settings_pending = false;
  bool metrics_pending = false;
  bool exporting = false;
  // The control that last reported that it took the focus (message 3026).
  HWND focus_window = nullptr;
  FrameViewSettings view_settings;
  // The per-view blocks, owned by the view modules (through the shell's hook table).
  void* view_blocks = nullptr;
  // The find dialogs' state (app/sources/find owns its values).
  SearchContext search;
  // The search-and-replace state (app/sources/replace owns its values) and its two texts, which
  // keep the pattern and the replacement from one run to the next.
  SrchRplState replace;
  SrchRplText search_text{};
  SrchRplText replace_text{};
  WaitBoxInfo wait_box{};
  void* name_key_context = nullptr;
  // When the current view was shown and when the run began (ticks).
  std::uint32_t view_since = 0;
  std::uint32_t run_since = 0;
  // Window placement, read back when the frame closes.
  bool maximized_start = false;
  // The running file dialogs' descriptions: the main slot and the slot of a nested run.
  std::array<OPENFILENAME*, 2> file_dialog{};
};

// Resets the per-file fields of a document.
void FrameDoc_Init(FrameDoc* doc, HWND owner);
// Fills the whole record: the current document, the help files, the history, the view blocks and
// the search context; with wait_box, the frame's progress box record too.
void FrameState_Init(FrameState* state, HWND frame, bool wait_box);

// ---- Frame services: all take the main frame window. ----

// The record of a frame window; null for a window without one.
FrameState* Frame_GetState(HWND frame);
FrameDoc* Frame_GetDoc(HWND frame);
FrameViewSettings* Frame_GetViewSettings(HWND frame);
HWND Frame_GetViewWnd(HWND frame);
void Frame_SetBusy(HWND frame, bool busy);
bool Frame_IsBusy(HWND frame);
void Frame_SetSelection(HWND frame, std::uint32_t ind, std::uint32_t mrg);
void Frame_GetSelection(HWND frame, std::uint32_t* ind, std::uint32_t* mrg);
void Frame_SetPendingFlag(HWND frame, bool exporting);
bool Frame_GetCaptionMode(HWND frame);
void Frame_GetSearchContext(HWND frame, SearchContext** context);
std::uint16_t Frame_GetViewId(HWND frame);
std::uint16_t Frame_GetPrevViewId(HWND frame);
FamilyFile* Frame_GetFile(HWND frame);
// The data folder of the main window's current document.
void Frame_GetFilePath(char* buffer);
// The family file path of the frame's current document.
void Frame_GetFilePathOf(HWND frame, char* buffer);

// The path of a help file in the program folder: the folder, string 5022, '/', string 6745.
void App_HelpFilePath(char* buffer);
// 1 with the path of the Kithseek index file found in the program folder or on a CD drive; else
// 0 with the path from Options KithscanCD.
int App_FindKithseekCd(char* buffer);
// Whether another program or copy (or another open of this one) holds the file open.
bool File_IsInUse(const char* path);
// The warning that another program or copy holds the file open.
constexpr unsigned kFileInUseWarning = 204;
// 1 after warning (kFileInUseWarning) that another program or copy holds the file open, else 0.
int File_WarnIfReadOnly(HWND owner, const char* path);
