// The map format dialog (format 50, "GVXDlgMapFormat"): the background map picture, the events
// whose places the map shows and the label styles. It reads the map's settings as it opens and
// stores what OK changed as one undoable step; a picture that cannot be read is refused with its
// message before anything is stored.
#include <cstring>
#include <string>

#include "app/maps/map_area.h"
#include "app/maps/map_image.h"
#include "app/maps/map_view.h"
#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"

namespace {

constexpr int kUndoOpMapFormat = 71;
constexpr int kPicture = 1000;
constexpr int kBrowse = 1001;
constexpr int kNoPicture = 1002;
constexpr int kBirths = 1010;   // to 1013: births, deaths, marriages, other facts
constexpr int kNations = 1020;  // to 1022: nation labels, state labels, people
constexpr std::size_t kPathMost = 1024;

struct FormatDialog {
  FrameDoc* holder = nullptr;
  StyleSet props = 0;
  // The page the map is fitted to, and the area chosen for the picture named in the dialog.
  SIZE page{0, 0};
  std::string area;
};
FormatDialog* g_format = nullptr;

FamilyFile* fmt_file(const FormatDialog* f) {
  return f != nullptr && f->holder != nullptr ? f->holder->file : nullptr;
}

std::uint32_t fmt_get(const FormatDialog* f, StyleKey key) {
  FamilyFile* file = fmt_file(f);
  return file != nullptr ? Style_GetValue(file, f->props, 0, 0, key) : 0;
}

std::string fmt_picture(const FormatDialog* f) {
  char name[kPathMost] = "";
  if (FamilyFile* file = fmt_file(f)) {
    Style_GetString(file, f->props, 0, 0, kStyleKeyMapPicture, name, sizeof name);
  }
  return name;
}

std::uint32_t hidden_bits(HWND dialog, int first, int count) {
  std::uint32_t bits = 0;
  for (int n = 0; n < count; ++n) {
    if (IsDlgButtonChecked(dialog, first + n) == 0) bits |= 1u << n;
  }
  return bits;
}

std::string fmt_area(const FormatDialog* f) {
  FamilyFile* file = fmt_file(f);
  char text[96] = "";
  if (file != nullptr) Style_GetString(file, f->props, 0, 0, kStyleKeyMapArea, text, sizeof text);
  return text;
}

void fmt_init(HWND dialog, FormatDialog* f) {
  SetDlgItemText(dialog, kPicture, fmt_picture(f).c_str());
  f->area = fmt_area(f);
  const std::uint32_t events = fmt_get(f, kStyleKeyMapEventsHidden);
  for (int n = 0; n < 4; ++n) CheckDlgButton(dialog, kBirths + n, (events >> n & 1) == 0 ? 1 : 0);
  const std::uint32_t labels = fmt_get(f, kStyleKeyMapLabelsHidden);
  for (int n = 0; n < 3; ++n) CheckDlgButton(dialog, kNations + n, (labels >> n & 1) == 0 ? 1 : 0);
}

// The picture file as the plain open dialog asks it, where the picture dialogs are not started.
bool plain_choose(HWND dialog, char* path, std::size_t size) {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter =
      "Map pictures\0*.fpx;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.pcx\0All files\0*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  return GetOpenFileName(&ofn) != 0;
}

void fmt_browse(HWND dialog, FormatDialog* f) {
  char path[kPathMost] = "";
  GetDlgItemText(dialog, kPicture, path, sizeof path);
  char shown[kPathMost] = "";
  GetDlgItemText(dialog, kPicture, shown, sizeof shown);
  // The picture open dialog's map mode, with its preview and file finder.
  const MapPictureCalls& calls = Map_PictureCalls();
  const bool chosen = calls.ChooseFile != nullptr
                          ? calls.ChooseFile(dialog, fmt_file(f), path, sizeof path)
                          : plain_choose(dialog, path, sizeof path);
  if (!chosen) return;
  // The chosen picture passes through the picture editor's map mode, where the user picks the
  // part of it the view shows and its scale; Cancel there keeps the picture named before.
  if (calls.ChooseArea != nullptr) {
    MapArea area;
    if (std::strcmp(shown, path) != 0 || !MapArea_Parse(f->area.c_str(), &area)) area = MapArea{};
    if (!calls.ChooseArea(dialog, fmt_file(f), path, f->page, &area)) return;
    f->area = MapArea_Format(area);
  } else if (std::strcmp(shown, path) != 0) {
    f->area.clear();
  }
  SetDlgItemText(dialog, kPicture, path);
}

// 1 when OK changed something, 0 when nothing changed, -1 when the picture was refused (the
// dialog stays open).
int fmt_ok(HWND dialog, FormatDialog* f) {
  FamilyFile* file = fmt_file(f);
  if (file == nullptr) return 0;
  char path[kPathMost] = "";
  GetDlgItemText(dialog, kPicture, path, sizeof path);
  const std::string picture = path;
  if (!picture.empty() && picture != fmt_picture(f)) {
    MapImage probe;
    MapImage_Init(&probe);
    MapImage_SetFileName(&probe, picture);
    const ErrorCode refused = MapImage_Open(&probe);
    if (refused != 0) {
      MsgBox_StringId(dialog, static_cast<unsigned>(10000 + refused), MB_OK | MB_ICONEXCLAMATION);
      return -1;
    }
  }
  bool changed = false;
  auto begin = [&] {
    if (!changed) Undo_Begin(file, kUndoOpMapFormat);
    changed = true;
  };
  if (picture != fmt_picture(f)) {
    begin();
    Style_SetString(file, f->props, 0, 0, kStyleKeyMapPicture, picture.c_str());
  }
  const std::string area = picture.empty() ? std::string() : f->area;
  if (area != fmt_area(f)) {
    begin();
    Style_SetString(file, f->props, 0, 0, kStyleKeyMapArea, area.c_str());
  }
  const std::uint32_t events = hidden_bits(dialog, kBirths, 4);
  if (events != fmt_get(f, kStyleKeyMapEventsHidden)) {
    begin();
    Style_SetValue(file, f->props, 0, 0, kStyleKeyMapEventsHidden, events, 0);
  }
  const std::uint32_t labels = hidden_bits(dialog, kNations, 3);
  if (labels != fmt_get(f, kStyleKeyMapLabelsHidden)) {
    begin();
    Style_SetValue(file, f->props, 0, 0, kStyleKeyMapLabelsHidden, labels, 0);
  }
  return changed ? 1 : 0;
}

LRESULT fmt_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (g_format != nullptr) fmt_init(dialog, g_format);
    return TRUE;
  }
  if (message == WM_COMMAND && g_format != nullptr) {
    switch (LOWORD(wparam)) {
      case IDOK: {
        const int answer = fmt_ok(dialog, g_format);
        if (answer >= 0) EndDialog(dialog, answer);
        return 0;
      }
      case IDCANCEL:
        EndDialog(dialog, 0);
        return 0;
      case kBrowse:
        fmt_browse(dialog, g_format);
        return 0;
      case kNoPicture:
        SetDlgItemText(dialog, kPicture, "");
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int map_format_dialog(HWND parent, ViewDlgRec* record, int) {
  SIZE page{0, 0};
  if (record->view != nullptr && record->view->kind == kViewKindMap) {
    const auto* view = reinterpret_cast<const MapViewState*>(record->view);
    if (view->tag == kMapViewTag && view->data != nullptr) page = view->data->page;
  }
  return MapFormat_Box(record->holder, record->props, parent, page);
}

}  // namespace

int MapFormat_Box(FrameDoc* holder, StyleSet props, HWND owner, SIZE page) {
  FormatDialog dialog;
  dialog.holder = holder;
  dialog.props = props;
  dialog.page = page;
  g_format = &dialog;
  const auto answer = GvxDlg_Box("GVXDlgMapFormat", owner, fmt_proc, nullptr, 0);
  g_format = nullptr;
  return answer > 0 ? 1 : 0;
}

void MapView_RegisterDialogs() {
  ViewSettings_Register(ViewSettingsCommand::kFormat, kMapViewStyleSet, map_format_dialog);
}
