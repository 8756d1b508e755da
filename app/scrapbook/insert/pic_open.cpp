/*
 * Runs the system's file-open dialog with an added preview and buttons, for choosing a picture to
 * attach or a map's image, and stores the picture in the family file. One state record on the
 * stack of the opening function is shared by the dialog hook, its button handlers and the preview
 * control, which all find it through a control of the dialog. The hook completes the typed name,
 * loads the preview and, on OK, loads the whole picture and offers the editor. After the dialog
 * closes the picture is inserted or the map renamed, and the dialog's settings are saved. The
 * classes must be registered before the template is opened.
 */
#include "app/scrapbook/insert/pic_open.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/maps/map_image.h"
#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_dialogs.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/shell/help/app_registration.h"
#include "app/sources/tools/find_file.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/file_copy.h"
#include "app/store/style_keys.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/store/wide_string.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/le_bytes.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_file.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/drives.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/g32.h"
#include "wrapper/help.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelInsertPicture95 = 772;
constexpr int kLabelPreviewClass = 782;
constexpr int kLabelFirstExtension = 773;  // BMP FPX JPG PCD PCT PSD PCX TIF WMF from here

constexpr unsigned kStrPictureTitle = 2842;
constexpr unsigned kStrPictureFilters = 2270;  // and 2271
constexpr unsigned kStrFinderFilters = 2411;   // and 2412
constexpr unsigned kStrMapFilters = 3072;
constexpr unsigned kStrMapTitle = 3073;
// Room a map copied from a CD leaves on the disk besides its own size.
constexpr std::uint64_t kMapCopySpare = 500000;

constexpr std::uint32_t kSet13 = 13;
// Errors of this level and above are passed on to the caller's frame; lower ones are cleared where
// they are caught and the work goes on or answers 0. file_ok draws the line just above this level.
constexpr int kOpenLevelKept = 5;
constexpr int kNameChars = 260;

// The label of each file-type index's extension (the table's own order differs from the
// dialog's: PCT stands between PCD and PSD there).
const int kTypeLabels[] = {773, 774, 775, 776, 779, 778, 780, 781};

bool file_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool has_extension(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // A dot in a folder's name does not count, nor does one that opens the file name after a slash:
  // "/a.b/c" and "/a/.c" have no extension, "/a/c.jpg" has.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

std::string lower(std::string s) {
  // Only ASCII letters change, so the bytes of other characters pass through whole.
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The name with the extension, in the case under which a file exists (lower case first).
std::string with_extension(const std::string& name, const char* extension, bool* exists) {
  const std::string small = name + "." + lower(extension);
  if (file_exists(small)) {
    *exists = true;
    return small;
  }
  const std::string as_is = name + "." + extension;
  *exists = file_exists(as_is);
  return as_is;
}

OPENFILENAME* request_of(InsPixState* s) { return s != nullptr ? s->request : nullptr; }

// The hook receives the window made from the added template; the system's own dialog, with its
// name field and type list, is that window's parent.
HWND system_dialog(HWND child) { return GetParent(child); }

// The name in the system dialog's field, with its folder.
std::string field_path(HWND child) {
  char path[kNameChars * 4] = {};
  SendMessage(system_dialog(child), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
  // The length is bounded by the buffer, so a missing terminator cannot carry the read past its
  // end.
  return std::string(path, strnlen(path, sizeof path));
}

int chosen_type(HWND child) {
  const LRESULT index = SendMessage(GetDlgItem(system_dialog(child), cmb1), CB_GETCURSEL, 0, 0);
  // With no selection the list answers a negative value, which counts as the first type.
  return index < 0 ? 0 : static_cast<int>(index);
}

void enable(HWND child, int id, bool on) {
  // An absent control is passed over, so one handler serves templates that lack some of the
  // buttons.
  if (HWND item = GetDlgItem(child, id)) EnableWindow(item, on ? TRUE : FALSE);
}

void repaint_preview(HWND child) {
  if (HWND preview = GetDlgItem(child, kInsPixPreview)) InvalidateRect(preview, nullptr, TRUE);
}

// The picture shown for a file that has gone: a pale page crossed out.
void file_gone_picture(PicImage* picture) {
  using namespace gvx::imaging;
  Image image;
  // Without memory the picture simply stays empty and nothing is drawn.
  if (Image_Allocate(image, 64, 80) != Status::kOk) return;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const bool edge = x < 2 || y < 2 || x + 2 >= image.width || y + 2 >= image.height;
      // Scaling x by the height and y by the width puts both on one scale, so the diagonals are
      // compared without division. On the 64 by 80 page the point (32, 40) gives 2560 for both and
      // is red; a difference under 192 still counts, about two pixels to each side.
      const std::uint32_t dx = x * image.height, dy = y * image.width;
      // The values are unsigned, so the larger is chosen first; a plain difference would wrap.
      const bool cross = (dx > dy ? dx - dy : dy - dx) < 3 * image.width ||
                         (dx + dy > image.width * image.height - 3 * image.width &&
                          dx + dy < image.width * image.height + 3 * image.width);
      image.at(x, y) = edge    ? Argb(255, 128, 128, 128)
                       : cross ? Argb(255, 200, 0, 0)
                               : Argb(255, 250, 250, 240);
    }
  }
  OTImg_FromImage(std::move(image), picture);
}

// Loads the file's preview into the state's picture (PicOpen_LoadPreview). With the existence
// test, a missing file shows the file-gone picture.
void load_preview(HWND child, InsPixState* s, const std::string& name, bool existence_test) {
  // Dropped before loading, so a failure cannot leave the previous file's picture on show.
  Pic_Unload(&s->picture);
  // A file that cannot be previewed only turns the buttons off: browsing past it shows no box.
  ErrorFrame frame([](ErrorCode*, int*, std::intptr_t) { return 0; });
  const ErrorCode code = frame.Run([&] {
    if (existence_test && !file_exists(name)) {
      file_gone_picture(&s->picture);
      s->previewOnly = 0;
      s->fileGone = 1;
    } else {
      // Decoded only as large as the preview shows it: a photograph of many megapixels would
      // otherwise be decoded whole at each selection.
      RECT area{};
      GetClientRect(GetDlgItem(child, kInsPixPreview), &area);
      Pic_CreatePreview(&s->picture, name.c_str(), static_cast<std::uint32_t>(area.right),
                        static_cast<std::uint32_t>(area.bottom));
      // Marks the picture as a reduced decoding: view_pressed and file_ok must load the file again
      // before they use it.
      s->previewOnly = 1;
      s->fileGone = 0;
    }
  });
  if (code != 0) {
    Pic_Unload(&s->picture);
    if (ErrorLevel(code) >= kOpenLevelKept) ErrorLongJmp(code);
    ErrorClear();
    enable(child, kInsPixCompress, false);
    enable(child, kInsPixView, false);
    repaint_preview(child);
    return;
  }
  // Compression is offered only for an attachment picture with more than one bit per pixel whose
  // file exists; a map's image is never compressed here.
  enable(child, kInsPixCompress, s->map == nullptr && s->picture.bits != 1 && !s->fileGone);
  enable(child, kInsPixView, !s->fileGone);
  repaint_preview(child);
}

// The current name of the field, completed, or empty when it names no file.
std::string current_name(HWND child) {
  const std::string typed = field_path(child);
  // An empty field or one ending in a slash names a folder at most, so there is nothing to
  // complete.
  if (typed.empty() || typed.back() == '/') return {};
  return PicOpen_CompleteName(typed, chosen_type(child));
}

// A change of the file name field (a selection in the list, a type change, OK).
void name_changed(HWND child, InsPixState* s) {
  // While init_dialog sets up a replacement it loads the starting picture itself; notices arriving
  // meanwhile must not replace it.
  if (s->replaceOrEditing != 0) return;
  const std::string name = current_name(child);
  // The same name is not loaded twice, unless the finder supplied it or a wanted preview is
  // missing, as after a failed load. The comparison ignores case.
  if (!s->foundByFinder && strcasecmp(name.c_str(), s->lastPreviewed) == 0 &&
      (!Pic_IsEmpty(&s->picture) || !s->preview)) {
    return;
  }
  if (!file_exists(name)) {
    enable(child, kInsPixCompress, false);
    enable(child, kInsPixView, false);
    return;
  }
  std::snprintf(s->lastPreviewed, sizeof s->lastPreviewed, "%s", name.c_str());
  if (s->preview) {
    load_preview(child, s, name, false);
    return;
  }
  // With the preview off only the picture's description is read, enough to set the buttons without
  // building a preview.
  OTImgInfo info;
  const bool read = Pic_Info(name.c_str(), &info) == ImgResult::kOk;
  enable(child, kInsPixCompress, read && info.bits > 1 && s->map == nullptr);
  enable(child, kInsPixView, true);
}

// The file the dialog starts on: its folder and first name.
std::string bounded_initial(const OPENFILENAME* ofn) {
  // The field's size bounds the read, as it does for the folder below.
  const std::string name(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (name.empty()) return {};
  // A full path stands by itself; a bare name is joined to the starting folder, so "/pics" and
  // "a.jpg" give "/pics/a.jpg".
  if (name[0] == '/' || ofn->lpstrInitialDir == nullptr) return name;
  std::string folder(ofn->lpstrInitialDir, strnlen(ofn->lpstrInitialDir, kNameChars * 4));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

void init_dialog(HWND child, OPENFILENAME* ofn) {
  auto* s = reinterpret_cast<InsPixState*>(ofn->lCustData);
  // Bound first, because every later message finds the state through this link. The state itself
  // comes from open_run by way of lCustData.
  InsPix_Bind(child, s);
  s->tag = kInsPixTag;
  s->request = ofn;
  Pic_Reset(&s->picture);
  s->compression = Prefs_GetPictureCompression(s->file);
  const std::string initial = bounded_initial(ofn);
  enable(child, kInsPixCompress, s->map == nullptr && file_exists(initial));
  if (s->replaceOrEditing != 0) {
    CheckDlgButton(child, kInsPixPreviewBox, BST_CHECKED);
    s->preview = 1;
    // A replacement starts with its preview on whatever the saved setting, and with the existence
    // test, so a file that has since gone shows the crossed-out page.
    load_preview(child, s, initial, true);
  } else {
    s->preview =
        s->file != nullptr && Style_GetValue(s->file, s->styleSet, 0, 0, kStyleKeyPicPreview) != 0
            ? 1
            : 0;
    CheckDlgButton(child, kInsPixPreviewBox, s->preview ? BST_CHECKED : BST_UNCHECKED);
    // Nothing is selected yet; name_changed enables the button when a file is.
    enable(child, kInsPixView, false);
  }
  if (s->map != nullptr) SetDlgItemText(child, kInsPixHelpContext, "19980000");
  // From here the hook handles messages; before this it lets them all pass. Clearing
  // replaceOrEditing afterwards lets name_changed work and the preview control draw the picture.
  s->initialised = 1;
  s->replaceOrEditing = 0;
}

void preview_toggled(HWND child, InsPixState* s) {
  s->preview = IsDlgButtonChecked(child, kInsPixPreviewBox) == BST_CHECKED ? 1 : 0;
  const std::string name = current_name(child);
  if (s->preview && file_exists(name)) {
    std::snprintf(s->lastPreviewed, sizeof s->lastPreviewed, "%s", name.c_str());
    load_preview(child, s, name, false);
  } else {
    // Switching the preview off also frees the picture, so the control repaints empty.
    Pic_Unload(&s->picture);
    repaint_preview(child);
  }
}

void view_pressed(HWND child, InsPixState* s) {
  if (s->fileGone) return;
  // The state's picture when it is the whole file; a preview decoded at a fraction, or none,
  // gives way to the whole file for the time the viewer shows it.
  if (!Pic_IsEmpty(&s->picture) && s->previewOnly == 0) {
    Pic_View(system_dialog(child), &s->picture);
    return;
  }
  const std::string name = current_name(child);
  if (!file_exists(name)) return;
  PicImage whole;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Pic_CreateImage(&whole, name.c_str());
    Pic_View(system_dialog(child), &whole);
  });
  // Freed before the error is examined, because passing it on leaves this function at once.
  Pic_Unload(&whole);
  if (code != 0) {
    if (ErrorLevel(code) >= kOpenLevelKept) ErrorLongJmp(code);
    ErrorClear();
  }
}

void compress_pressed(HWND child, InsPixState* s) {
  const std::string name = current_name(child);
  std::uint16_t resolution = 1;
  std::uint16_t level = s->compression;
  // A file has a single resolution, so 1 of 1 goes in and the result is not read. The level is
  // only kept in the state here and takes effect when open_run stores the picture.
  if (Compress_Box(child, s->file, kCompressModeFile, &resolution, &level, name.c_str(), 1))
    s->compression = level;
}

void find_pressed(HWND child, InsPixState* s) {
  std::string filters = String_Load(s->map != nullptr ? kStrMapFilters : kStrFinderFilters);
  if (s->map == nullptr) filters += String_Load(kStrFinderFilters + 1);
  char found[kFindFilePathSize] = "";
  if (FindFile_Box(child, filters.c_str(), found) == 0 || found[0] == 0) return;
  // Makes name_changed load the found file even when it has the name previewed last.
  s->foundByFinder = 1;
  SetDlgItemText(system_dialog(child), edt1, found);
  Pic_Unload(&s->picture);
  // Posted, not sent, so this handler finishes first; the system dialog then takes its normal OK
  // path, which leads to file_ok.
  PostMessage(system_dialog(child), WM_COMMAND, IDOK, 0);
}

// The user pressed OK: the name is accepted (FALSE) or refused (TRUE, the dialog stays).
INT_PTR file_ok(HWND child, InsPixState* s) {
  OPENFILENAME* ofn = request_of(s);
  bool refuse = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Runs while foundByFinder is still set, since it reads that flag; the flag is cleared just
    // after.
    name_changed(child, s);
    const std::string name = current_name(child);
    s->foundByFinder = 0;
    // Kept because the type list is gone once the dialog closes; open_run saves it as the starting
    // type for the next time.
    s->typeIndex = static_cast<std::uint16_t>(chosen_type(child));
    if (!file_exists(name)) {
      MessageBox(system_dialog(child),
                 (name + "\nFile not found.\nCheck the file name and try again.").c_str(), nullptr,
                 MB_OK | MB_ICONEXCLAMATION);
      refuse = true;
      return;
    }
    // A reduced preview must not be what gets stored, so it is dropped and the whole file loaded
    // in its place. A picture already whole is used as it is.
    if (s->previewOnly) Pic_Unload(&s->picture);
    if (Pic_IsEmpty(&s->picture)) Pic_CreateImage(&s->picture, name.c_str());
    s->previewOnly = 0;
    // The chosen name, completed, is what the caller reads back.
    std::snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", name.c_str());
    // The picture is shown in the editor before it is stored; Cancel there keeps the dialog
    // open with the file's preview as it was.
    if (s->map == nullptr &&
        (Pic_Edit(system_dialog(child), &s->picture, 0) & kPicEditCancelled) != 0) {
      Pic_Unload(&s->picture);
      if (s->preview) load_preview(child, s, name, false);
      repaint_preview(child);
      refuse = true;
    }
  });
  if (code != 0) {
    Pic_Unload(&s->picture);
    s->replaceOrEditing = 0;
    // Three outcomes: a level above 5 goes to the outer frame, one below 5 keeps the dialog open
    // with its buttons off, and exactly 5 lets the dialog close with no picture loaded, so
    // open_run inserts nothing.
    if (ErrorLevel(code) > kOpenLevelKept) ErrorLongJmp(code);
    ErrorClear();
    refuse = ErrorLevel(code) < kOpenLevelKept;
    if (refuse) {
      enable(child, kInsPixCompress, false);
      enable(child, kInsPixView, false);
      repaint_preview(child);
    }
  }
  // The system dialog reads the refusal from this window word as well as from the hook's answer,
  // and nonzero keeps it open.
  SetWindowLongPtr(child, DWLP_MSGRESULT, refuse ? 1 : 0);
  return refuse ? TRUE : FALSE;
}

UINT fileok_message() {
  // Registered on first use and kept; the number is known only at run time, which is why the hook
  // tests it outside its switch.
  static UINT message = RegisterWindowMessage(FILEOKSTRING);
  return message;
}

INT_PTR hook_proc(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init_dialog(child, reinterpret_cast<OPENFILENAME*>(lparam));
    return TRUE;
  }
  InsPixState* s = InsPix_State(child);
  // Also covers a dialog whose holder control is missing: no state is found and the system dialog
  // keeps its own behaviour.
  if (s == nullptr || s->initialised == 0) return FALSE;
  if (message == fileok_message()) return file_ok(child, s);
  switch (message) {
    case WM_NOTIFY: {
      const auto* notify = reinterpret_cast<const OFNOTIFY*>(lparam);
      if (notify == nullptr) return FALSE;
      if (notify->hdr.code == CDN_SELCHANGE) name_changed(child, s);
      if (notify->hdr.code == CDN_TYPECHANGE) {
        // The default extension follows the type before the name is completed again under that
        // type.
        SendMessage(system_dialog(child), CDM_SETDEFEXT, 0,
                    reinterpret_cast<LPARAM>(PicOpen_DefaultExtension(chosen_type(child))));
        name_changed(child, s);
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kInsPixPreviewBox:
          preview_toggled(child, s);
          return TRUE;
        case kInsPixView:
          view_pressed(child, s);
          return TRUE;
        case kInsPixCompress:
          compress_pressed(child, s);
          return TRUE;
        case kInsPixFindFile:
          find_pressed(child, s);
          return TRUE;
        case kInsPixHelp:
          DlgBoxPostHelpMsg(child);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// The picture open dialog of both modes (PicOpen_Run).
std::uint32_t open_run(FamilyFile* file, std::uint32_t attachment, HWND owner, int replace,
                       void* map, const char* initial_folder) {
  // The program registers the class at start; a dialog opened before (or by a tool that starts
  // less) registers it itself.
  InsPix_RegisterClass();
  // Lives on this stack frame for as long as the dialog runs; the hook and the preview control
  // hold only pointers to it.
  InsPixState state;
  state.file = file;
  state.replaceOrEditing = replace;
  state.styleSet = file != nullptr ? Style_GetSet(file, kSet13) : 0;
  state.map = map;
  state.owner = owner;
  const std::uint32_t stored_type =
      file != nullptr ? Style_GetValue(file, state.styleSet, 0, 0, kStyleKeyPicturesShown) : 0;
  // The filter texts end in their separator, which becomes the NULs between the entries.
  std::string filter = String_Load(map != nullptr ? kStrMapFilters : kStrPictureFilters);
  if (map == nullptr) filter += String_Load(kStrPictureFilters + 1);
  // The text names its own separator by its last character: "Bitmaps|*.bmp|" becomes two NUL-ended
  // strings. The NUL pushed afterwards makes the double NUL that ends the filter list.
  const char separator = filter.empty() ? '|' : filter.back();
  for (char& c : filter) c = c == separator ? '\0' : c;
  filter.push_back('\0');
  char name[kNameChars] = {};
  std::string folder = initial_folder != nullptr ? initial_folder : "";
  if (replace != 0) {
    const std::string stored = PicOpen_StoredFileName(file, attachment);
    // The stored path is split into starting folder and bare name; a name that
    // PicOpen_StoredFileName rejects comes back empty and leaves the caller's folder in force.
    const std::size_t slash = stored.rfind('/');
    if (slash != std::string::npos) {
      folder = stored.substr(0, slash + 1);
      std::snprintf(name, sizeof name, "%s", stored.c_str() + slash + 1);
    }
  }
  const std::string title = String_Load(map != nullptr ? kStrMapTitle : kStrPictureTitle);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = Instance();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrFilter = filter.c_str();
  // Filter numbers count from 1, while the stored type counts from 0.
  ofn.nFilterIndex = map != nullptr ? 1 : stored_type + 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // The name is checked by the hook after it completes it (a name typed without an extension
  // under "all pictures" names the first file that exists), so the system dialog does not ask
  // for the file to exist itself.
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              OFN_EXPLORER | OFN_NOCHANGEDIR;
  ofn.lpstrDefExt = PicOpen_DefaultExtension(static_cast<int>(stored_type));
  ofn.lpfnHook = hook_proc;
  ofn.lpTemplateName = Label(kLabelInsertPicture95);
  ofn.lCustData = reinterpret_cast<LPARAM>(&state);
  // Cancel answers the attachment unchanged, whereas 0 reports a failed insertion.
  std::uint32_t result = attachment;
  auto* map_image = static_cast<MapImage*>(map);
  // Copied before the dialog, since both a refused copy from a CD and an error put this name back.
  const std::string map_before = map_image != nullptr ? map_image->fileName : std::string();
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The hook has already completed the name, loaded the picture and run the editor by the time
    // this answers true; the steps below rely on what it left in the state.
    const BOOL ok = GetOpenFileName(&ofn);
    if (ok && map == nullptr && !Pic_IsEmpty(&state.picture)) {
      result = Picture_InsertFromFile(file, attachment, ofn.lpstrFile, owner, replace,
                                      &state.picture, state.compression, 1);
    }
    if (ok && map != nullptr) {
      MapImage_SetFileName(map_image, ofn.lpstrFile);
      if (!PicOpen_CopyMapFromCd(owner, map_image)) MapImage_SetFileName(map_image, map_before);
    }
    Pic_Unload(&state.picture);
    // Settings are saved only after OK and only in a writable file, once the picture has been
    // committed. The map dialog has its own type list, so it leaves the saved picture type alone.
    if (ok && file != nullptr && !DB_IsReadOnly(file)) {
      DB_Commit(file);
      if (map == nullptr)
        Style_SetValue(file, state.styleSet, 0, 0, kStyleKeyPicturesShown, state.typeIndex, 0);
      Style_SetValue(file, state.styleSet, 0, 0, kStyleKeyPicPreview, state.preview ? 1 : 0, 0);
    }
  });
  // Needed again for the path where an error left the block before its own unload.
  Pic_Unload(&state.picture);
  if (code != 0) {
    // A map whose copy was given up keeps the name it had.
    if (map_image != nullptr) MapImage_SetFileName(map_image, map_before);
    if (ErrorLevel(code) >= kOpenLevelKept) ErrorLongJmp(code);
    ErrorClear();
    // Undoes what a half-finished insertion had already written to the file.
    if (file != nullptr) Undo_RollBack(file, kOpenLevelKept);
    return 0;
  }
  return result;
}

}  // namespace

const char* PicOpen_DefaultExtension(int type_index) {
  // Types with no extension of their own, past the end of the table, fall back on the first label.
  if (type_index < 0 || type_index >= static_cast<int>(std::size(kTypeLabels)))
    return Label(kLabelFirstExtension);
  return Label(kTypeLabels[type_index]);
}

std::string PicOpen_CompleteName(const std::string& name, int type_index) {
  if (name.empty() || has_extension(name)) return name;
  bool exists = false;
  if (type_index == kPicTypeAllPictures || type_index == kPicTypeAllFiles) {
    // Under the collective types the first type with an existing file wins, in the order of the
    // type list: with both tree.bmp and tree.jpg present, "tree" becomes tree.bmp.
    for (int i = 0; i <= kPicTypeAllPictures; ++i) {
      const std::string tried = with_extension(name, PicOpen_DefaultExtension(i), &exists);
      if (exists) return tried;
    }
  }
  // Reached for a single type, or when none of the tries exists; the result may name a missing
  // file, so callers test it.
  return with_extension(name, PicOpen_DefaultExtension(type_index), &exists);
}

std::string PicOpen_StoredFileName(FamilyFile* file, std::uint32_t attachment) {
  if (file == nullptr || attachment == 0) return {};
  AttchData record{};
  Attch_ReadData(file, attachment, &record);
  // The stored name is read within its field: an unterminated one ends at the field's end.
  std::u16string wide;
  for (std::size_t i = 0; i < kAdNameBytes / 2; ++i) {
    const char16_t c = static_cast<char16_t>(Le_Get16(record.data(), kAdFileName + 2 * i));
    if (c == 0) break;
    // A control character means the field holds no usable name, and the whole name is dropped, not
    // just that character.
    if (c < 0x20 || c == 0x7F) return {};
    wide.push_back(c);
  }
  // Longer names would not fit the dialog's name buffer with its terminator.
  if (wide.empty() || wide.size() >= kNameChars) return {};
  char narrow[kNameChars * 3] = {};
  // The last byte is held back and stays zero, so the converted text is terminated even when cut.
  WStr_ToNarrowN(wide.c_str(), narrow, sizeof narrow - 1);
  const std::string path = narrow;
  // Names of another system ("C:\..."), relative names and names with a folder-up step are
  // not a place to start the dialog in.
  if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos) return {};
  return path;
}

std::uint32_t PicDlg_OpenFile(FamilyFile* file, std::uint32_t attachment, HWND owner, int replace) {
  return open_run(file, attachment, owner, replace, nullptr, nullptr);
}

std::uint32_t PicDlg_OpenMapFile(FamilyFile* file, std::uint32_t attachment, HWND owner,
                                 int replace, MapImage* map, const char* initial_folder) {
  if (map == nullptr) return attachment;
  // The outcome is left in the map's file name, so the dialog's own answer is not used and the
  // attachment returns unchanged.
  open_run(file, attachment, owner, replace, map, initial_folder);
  return attachment;
}

bool PicDlg_ChooseMapFile(HWND owner, FamilyFile* file, char* path, std::size_t size) {
  // The path serves both ways: on entry it must be a terminated string, whose folder the dialog
  // starts in, and on success it receives the chosen file. It is untouched on Cancel or when the
  // new name does not fit.
  const std::string current = path;
  const std::size_t slash = current.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : current.substr(0, slash);
  MapImage map;
  MapImage_Init(&map);
  PicDlg_OpenMapFile(file, 0, owner, 0, &map, folder.empty() ? nullptr : folder.c_str());
  // The map began with no name, so any name now means a choice; strictly less than the size leaves
  // room for the terminator.
  const bool chosen = !map.fileName.empty() && map.fileName.size() < size;
  if (chosen) std::snprintf(path, size, "%s", map.fileName.c_str());
  MapImage_Reset(&map);
  return chosen;
}

std::string PicOpen_MapsFolder() {
  // Ends in a slash, because the copy appends the bare file name directly.
  const std::string home = AppReg_DataHome();
  return home.empty() ? std::string() : home + "/genvora/MAPS/";
}

bool PicOpen_CopyMapFromCd(HWND, MapImage* map) {
  const std::string source = map->fileName;
  // Only a file on a CD drive is copied; for the others true means the map keeps the name it has.
  if (source.empty() || GetDriveType(source.c_str()) != DRIVE_CDROM) return true;
  const std::string folder = PicOpen_MapsFolder();
  if (folder.empty()) return false;
  std::filesystem::create_directories(folder);
  const std::size_t slash = source.rfind('/');
  const std::string target = folder + source.substr(slash == std::string::npos ? 0 : slash + 1);
  // A file of that name already in the folder is used without copying.
  if (!file_exists(target)) {
    const std::uint64_t size = File_Size(source.c_str());
    for (;;) {
      std::uint64_t free_bytes = 0;
      // When the free space cannot be read the copy is tried anyway, and its own result decides.
      if (!GetDiskFreeSpaceEx(folder.c_str(), &free_bytes, nullptr, nullptr)) break;
      // A map of 2000000 bytes needs 2500000 free before the copy starts.
      if (free_bytes >= size + kMapCopySpare) break;
      // Retry after the user made room; Cancel ends the choice with no change.
      Error(kErrDbMediumFull, 1);
    }
    if (DB_CopyFile(target.c_str(), source.c_str()) != 1) return false;
  }
  // Renamed only after the copy succeeded, so a false answer never leaves the map naming a file
  // that was not written.
  MapImage_SetFileName(map, target);
  return true;
}

// Stores a loaded picture as a new attachment's object or over an existing one, then rewrites the
// record with the level and the file name. It answers the attachment, or 0 when there is nothing
// to store or the work failed and was rolled back. With undo 0 no step is begun here.
std::uint32_t Picture_InsertFromFile(FamilyFile* file, std::uint32_t attachment, const char* name,
                                     HWND owner, int replace, const PicImage* picture,
                                     unsigned compression, int undo) {
  if (file == nullptr || picture == nullptr || Pic_IsEmpty(picture)) return 0;
  if (compression > 9) compression = 9;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // One-bit pictures get their own attachment type; the rest share the other.
  const std::uint16_t type = picture->bits == 1 ? 4 : 3;
  std::uint32_t result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (replace != 0 && attachment != 0) {
      if (undo != 0) Undo_Begin(file, kUndoOpReplacePicture);
      Attch_ReplacePicture(file, attachment, type, owner, picture);
      result = attachment;
      // The replaced picture was stored at the old record's level: store it again at the one
      // chosen now.
      AttchData old{};
      Attch_ReadData(file, attachment, &old);
      // Skipped when the levels already agree, which saves compressing the same picture twice.
      if (Le_Get16(old.data(), kAdCompression) != compression) {
        Pic_StoreObject(file, Attch_GetObj(file, attachment, ATTCH_OBJ), picture, nullptr,
                        compression);
      }
    } else {
      if (undo != 0) Undo_Begin(file, kUndoOpInsertPicture);
      // Answers the attachment that holds the new object, so the lines after it use the result and
      // not the number passed in.
      result = Attch_PrepareObject(file, attachment, type);
      Pic_StoreObject(file, Attch_GetObj(file, result, ATTCH_OBJ), picture, nullptr, compression);
      Attch_SetSizeOnRing(file, result, picture->width, picture->height, 0);
    }
    AttchData record{};
    AttchData_Init(file, result, type, &record);
    Le_Put16(record.data(), kAdCompression, static_cast<std::uint16_t>(compression));
    char16_t wide[kAdNameBytes / 2] = {};
    // One unit is held back in the zeroed array, so the name ends within its field and the copy
    // loop stops there.
    WStr_FromNarrowN(name != nullptr ? name : "", wide, kAdNameBytes / 2 - 1);
    for (std::size_t i = 0; i < kAdNameBytes / 2 && wide[i] != 0; ++i)
      Le_Put16(record.data(), kAdFileName + 2 * i, wide[i]);
    Attch_WriteData(file, result, &record);
  });
  // Before the error is examined, since passing it on would leave the wait cursor showing.
  SetCursor(old);
  if (code != 0) {
    if (ErrorLevel(code) >= kOpenLevelKept) ErrorLongJmp(code);
    ErrorClear();
    Undo_RollBack(file, kOpenLevelKept);
    return 0;
  }
  return result;
}

std::uint32_t Picture_InsertFileByName(FamilyFile* file, const char* name, HWND owner,
                                       unsigned compression) {
  PicImage picture;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { Pic_CreateImage(&picture, name); });
  if (code != 0) {
    // Each way out frees the picture, including the one that passes the error on.
    Pic_Unload(&picture);
    if (ErrorLevel(code) >= kOpenLevelKept) ErrorLongJmp(code);
    ErrorClear();
    return 0;
  }
  // Goes in as a new attachment with undo 0, so an undo step, if wanted, has to be begun by the
  // caller.
  const std::uint32_t made =
      Picture_InsertFromFile(file, 0, name, owner, 0, &picture, compression, 0);
  Pic_Unload(&picture);
  return made;
}

// ---- The preview control ----

namespace {

LRESULT preview_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      GvxDlg_DrawControl3D(dc, client.left, client.top, client.right, client.bottom);
      RECT inside{client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
      FillRect(dc, &inside, GetSysColorBrush(COLOR_WINDOW));
      // The state belongs to the parent dialog; without one, or with the preview off, only the
      // frame and the blank window show.
      InsPixState* s = InsPix_State(GetParent(window));
      if (s != nullptr && s->preview && s->selected != 0 && s->file != nullptr) {
        // The scrapbook picker shows the selected item as the scrapbook draws it.
        RECT area{client.left + 5, client.top + 5, client.right - 5, client.bottom - 5};
        // Drawing errors are stopped here, so they do not travel out through the window procedure
        // in the middle of a paint.
        ErrorFrame frame;
        const ErrorCode code = frame.Run([&] {
          G32Device* device = G32_AllocateDC(dc);
          DrawCtx ctx{};
          DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
          Attch_Draw(s->file, s->selected, &ctx, &area, kFitNoEnlarge);
          DrawCtx_End(&ctx);
          G32_FreeDC(device);
        });
        if (code != 0) {
          if (ErrorLevel(code) >= kOpenLevelKept) {
            // The paint is closed before the early return, as each BeginPaint needs its EndPaint.
            // A serious error then ends the whole dialog with 0.
            EndPaint(window, &ps);
            EndDialog(GetParent(window), 0);
            return 0;
          }
          ErrorClear();
        }
      } else if (s != nullptr && s->preview && !Pic_IsEmpty(&s->picture) &&
                 s->replaceOrEditing == 0) {
        RECT area{client.left + 5, client.top + 5, client.right - 5, client.bottom - 5};
        RECT fitted;
        // Small pictures keep their own size and larger ones shrink to the area in proportion.
        Rect_FitKeepAspect(&area, s->picture.width, s->picture.height, &fitted, kFitNoEnlarge);
        Pic_PaintMemImg(dc, &s->picture, &fitted);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      InsPixState* s = InsPix_State(GetParent(window));
      // A double click acts as the View button, sent through the parent so that the hook's own
      // handler does the work.
      if (s != nullptr && !Pic_IsEmpty(&s->picture))
        PostMessage(GetParent(window), WM_COMMAND, kInsPixView, 0);
      return 0;
    }
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

void InsPix_RegisterClass() {
  WNDCLASS wc{};
  if (GetClassInfo(Instance(), Label(kLabelPreviewClass), &wc)) return;
  // CS_DBLCLKS is what makes the control receive double clicks at all; CS_GLOBALCLASS lets dialogs
  // of other modules use the class.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = preview_proc;
  wc.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelPreviewClass);
  RegisterClass(&wc);
}

InsPixState* InsPix_State(HWND dialog) {
  HWND holder = dialog != nullptr ? GetDlgItem(dialog, kInsPixControl) : nullptr;
  // Null for a missing dialog or control, an unset pointer or a wrong tag, so callers need a
  // single test.
  if (holder == nullptr) return nullptr;
  auto* s = reinterpret_cast<InsPixState*>(GetWindowLongPtr(holder, 0));
  return s != nullptr && s->tag == kInsPixTag ? s : nullptr;
}

void InsPix_Bind(HWND dialog, InsPixState* state) {
  HWND holder = GetDlgItem(dialog, kInsPixControl);
  if (holder == nullptr) return;
  // Only the pointer is stored: the caller keeps ownership, and the state must outlive the dialog.
  // The control's class must reserve extra bytes for it.
  SetWindowLongPtr(holder, 0, reinterpret_cast<LONG_PTR>(state));
  state->control = holder;
}
