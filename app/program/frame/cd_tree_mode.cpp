#include "app/program/frame/cd_tree_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/names/style_access.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/view_switch.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/frame/caption.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/finddlg/find_dialog.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/window/view_frame.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/paint.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/system_info.h"

namespace {

// The style sets a tree from a data CD writes into: the custom report's (its title) and the
// kinship report's (which parental links it follows).
constexpr int kStyleSetCustomReport = 8;
constexpr int kStyleSetKinship = 5;
constexpr unsigned kStrCdTreeTitle = 1612;
// Kithseek > Archive CD, whose button the tool bar shows pressed while the viewer is shown.
constexpr int kCmdArchiveCd = 219;

// The archive-CD viewer's record in the frame, or null.
KsViewRecord* viewer_record(FrameState& state) {
  return KsView_FromState(View_FrameRecord(state, kViewKindArchiveCdViewer));
}

void forget_cd_tree(FrameDoc& doc) {
  doc.cd_tree_cd = 0;
  doc.cd_tree_file_id = 0;
  doc.cd_tree_file[0] = 0;
}

void delete_tree_file(const char* path) {
  if (path[0] == 0) return;
  ::chmod(path, 0600);
  ::unlink(path);
}

// What a tree from a data CD says of itself: its custom report is titled with the tree's number
// in place of the automatic title, and its kinship report shows every parental relationship, not
// only natural ones. The tree is the CD's copy, so nothing of it reaches the user's file.
void write_tree_settings(FamilyFile* tree, std::uint16_t number) {
  const StyleSet report = Style_GetSet(tree, kStyleSetCustomReport);
  const std::string title = osprintf_string(String_Load(kStrCdTreeTitle), static_cast<int>(number));
  Style_SetString(tree, report, 0, 0, kStyleKeyTitleIndividual, title.c_str());
  Style_SetValue(tree, report, 0, 0, kStyleKeyAutoTitle, 0, 0);
  Style_SetValue(tree, Style_GetSet(tree, kStyleSetKinship), 0, 0, kStyleKeyKinNatural, 0, 0);
}

// The collection's picture for the display: as a DIB with its palette where the screen shows
// 256 colours or more, else as a bitmap. A pack without it leaves the frame its plain colour.
void load_pictures(FrameCdTreePictures& pictures) {
  if (pictures.picture256.dib != nullptr || pictures.picture16 != nullptr) return;
  HDC screen = DC_Get(nullptr);
  const bool many_colours = SysInfo_GetNumColors(screen) >= 256;
  DC_Release(&screen, nullptr);
  if (many_colours) {
    DIB_Load(Instance(), kCdTreePicture, &pictures.picture256);
    pictures.palette = DIB_CreatePalette(&pictures.picture256);
  } else {
    pictures.picture16 = Bitmap_Load(Instance(), kCdTreePicture);
  }
}

}  // namespace

void Frame_FreeCdTreePictures(FrameState& state) {
  FrameCdTreePictures& pictures = state.cd_tree_pictures;
  if (pictures.palette != nullptr) DeleteObject(pictures.palette);
  pictures.palette = nullptr;
  DIB_Delete(&pictures.picture256);
  Bitmap_Delete(&pictures.picture16);
}

HPALETTE Frame_ShownPalette(const FrameState& state) {
  const FrameCdTreePictures& pictures = state.cd_tree_pictures;
  if (state.current.cd_tree_mode && pictures.palette != nullptr &&
      (pictures.picture256.dib != nullptr || pictures.picture16 != nullptr)) {
    return pictures.palette;
  }
  return state.palette;
}

bool Frame_TileCdTreeBackground(const FrameState& state, HDC dc, const RECT& rect) {
  if (!state.current.cd_tree_mode) return false;
  const FrameCdTreePictures& pictures = state.cd_tree_pictures;
  if (pictures.palette != nullptr && pictures.picture256.dib != nullptr) {
    DC_FillArea(dc, &pictures.picture256, nullptr, nullptr, pictures.palette, &rect);
    return true;
  }
  if (pictures.picture16 != nullptr) {
    DC_FillArea(dc, nullptr, pictures.picture16, nullptr, nullptr, &rect);
    return true;
  }
  return false;
}

namespace {

// Leaves CD tree mode; with viewer_follows the archive-CD viewer is made next and shows again the
// CD it kept open while the tree was shown, so that CD stays open.
void leave_cd_tree(HWND frame, std::string* kept, bool viewer_follows) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || !state->current.cd_tree_mode) return;
  // What the find tools keep of the tree goes with it.
  FindDlg_Open(&state->search, state->view_window, state->current.file, kFindFree, kFindKindNone);
  if (state->current.file != nullptr) DB_Close(state->current.file);
  // The undo steps were the tree's: none may stay on a closed file.
  Undo_Begin(nullptr, 0);
  const std::string tree = state->current.file_path.data();
  state->current = state->saved;
  forget_cd_tree(state->current);
  state->current.changed = true;
  if (kept != nullptr) {
    *kept = tree;
  } else {
    delete_tree_file(tree.c_str());
  }
  Frame_FreeCdTreePictures(*state);
  // The viewer kept its CD open while the tree was shown; it closes unless the viewer is shown
  // again on it.
  if (KsViewRecord* record = viewer_record(*state);
      !viewer_follows && record != nullptr && record->hwnd == nullptr && record->recreate != 0) {
    record->recreate = 0;
    ArchCD_Close(record);
  }
  Frame_UpdateCaption(frame, "");
  Tbar_SetBackground(state->current.tool_bar, 0, 1);
  InvalidateRect(frame, nullptr, TRUE);
  for (HWND bar : {state->current.tool_bar, state->current.vtool_bar, state->current.status_bar}) {
    if (bar != nullptr) InvalidateRect(bar, nullptr, TRUE);
  }
}

}  // namespace

void Frame_LeaveCdTree(HWND frame) { leave_cd_tree(frame, nullptr, false); }

void Frame_LeaveCdTreeKeeping(HWND frame, std::string* kept) { leave_cd_tree(frame, kept, false); }

void Frame_LeaveCdTreeForViewer(HWND frame) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || !state->current.cd_tree_mode) return;
  leave_cd_tree(frame, nullptr, true);
  Tbar_SetView(state->current.tool_bar, kViewKindArchiveCdViewer);
  Tbar_SetChecked(state->current.tool_bar, kCmdArchiveCd, 1);
}

void Frame_OpenCdTree(HWND frame, std::uint32_t individual) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr) return;
  FrameDoc& doc = state->current;
  const std::string path = doc.cd_tree_file.data();
  if (path.empty()) return;
  const bool shown = doc.cd_tree_mode && path == doc.file_path.data();
  if (!shown) {
    int version = 0;
    FamilyFile* tree = nullptr;
    ErrorFrame error_frame;
    const ErrorCode code = error_frame.Run([&] {
      tree = DB_OpenReadOnly(path.c_str(), &version);
      if (tree != nullptr) write_tree_settings(tree, doc.cd_tree_numbers[1]);
    });
    if (code != 0 || tree == nullptr) {
      // The open has said why; the family file stays as it was, and the tree's file goes.
      if (code != 0) ErrorClear();
      if (tree != nullptr) DB_Close(tree);
      forget_cd_tree(doc);
      delete_tree_file(path.c_str());
      return;
    }
    // What the find tools keep of the file shown goes before another is shown.
    FindDlg_Open(&state->search, state->view_window, doc.file, kFindFree, kFindKindNone);
    const std::uint32_t cd = doc.cd_tree_cd;
    const std::uint32_t id = doc.cd_tree_file_id;
    const auto numbers = doc.cd_tree_numbers;
    if (doc.cd_tree_mode) {
      Frame_LeaveCdTree(frame);
    }
    state->saved = state->current;
    forget_cd_tree(state->saved);
    FrameDoc& now = state->current;
    now.file = tree;
    std::snprintf(now.file_path.data(), now.file_path.size(), "%s", path.c_str());
    now.cd_tree_mode = true;
    now.cd_tree_cd = cd;
    now.cd_tree_file_id = id;
    std::snprintf(now.cd_tree_file.data(), now.cd_tree_file.size(), "%s", path.c_str());
    now.cd_tree_numbers = numbers;
    now.current_ind = 0;
    now.current_mrg = 0;
    // The history is the user's document's: a tree shown from a CD keeps none.
    now.history = nullptr;
  }
  if (individual != 0) state->current.current_ind = individual;
  state->current.changed = true;
  // The viewer keeps its CD open while the tree is shown.
  if (KsViewRecord* record = viewer_record(*state); record != nullptr && record->dbOpen) {
    record->recreate = 1;
  }
  // The tool bar shows its collection background and the frame the collection's picture while a
  // tree is shown.
  Tbar_SetBackground(state->current.tool_bar, 1, 1);
  load_pictures(state->cd_tree_pictures);
  Frame_UpdateCaption(frame, "");
  Frame_RealizePalette(frame, false, false);
  InvalidateRect(frame, nullptr, TRUE);
  Frame_SwitchView(frame, kViewKindFamilyPage, true, true, false, true, true);
}
