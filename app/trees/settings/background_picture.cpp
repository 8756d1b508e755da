// The background picture dialog of the tree and chart views: a picture of the family file behind
// the chart, once (centred, resized or not) or tiled, faded by a percentage.
#include "app/trees/settings/background_picture.h"

#include <cstring>

#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/module_hooks.h"
#include "app/store/style_keys.h"
#include "app/store/wide_string.h"
#include "app/trees/settings/settings_internal.h"
#include "platform/le_bytes.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr std::uint16_t kBgDlgTag = 0x5042;
constexpr int kUndoOpBackground = 79;

constexpr int kIdShow = 1001;
constexpr int kIdFileName = 1002;
constexpr int kIdChoose = 1003;
constexpr int kIdCentred = 1004;
constexpr int kIdTiled = 1005;
constexpr int kIdResize = 1006;
constexpr int kIdFade = 1007;
constexpr int kIdFadeSpin = 1008;
constexpr int kIdFileLabel = 1009;

constexpr int kFadeMost = 100;
// Where a picture's attachment data holds the path of the file it came from (16-bit cells).
constexpr std::uint32_t kSourcePathAt = 16;
constexpr unsigned kStrNone = 6643;

// Falls back to the resource text both when there is no picture and when the picture's source name
// is unknown.
void show_name(HWND dialog, FamilyFile* file, std::uint32_t picture) {
  const std::string name = picture != 0 ? BgPicture_SourceName(file, picture) : std::string();
  SetDlgItemText(dialog, kIdFileName, name.empty() ? String_Load(kStrNone) : name.c_str());
}

// Derives the enabled state from the check boxes alone, so it has to run after each change to
// them. Resizing applies to a centred picture, so it needs both Show and Centred on.
void update_enabling(HWND dialog) {
  const bool shown = Settings_IsOn(dialog, kIdShow);
  Settings_Enable(dialog, kIdCentred, shown);
  Settings_Enable(dialog, kIdTiled, shown);
  Settings_Enable(dialog, kIdResize, shown && Settings_IsOn(dialog, kIdCentred));
}

void open_dialog(HWND dialog, ViewDlgRec* r) {
  FamilyFile* file = Settings_File(r);
  // Kept apart from the chosen picture, so that cancelling can delete a new choice without
  // touching the one the view already uses.
  r->currentPicture = Settings_Get(r, kStyleKeyBgPicture);
  r->chosenPicture = 0;
  Settings_SetOn(dialog, kIdShow, Settings_Get(r, kStyleKeyBgShow) != 0);
  // One stored value sets both buttons, so exactly one of them starts on.
  const bool tiled = Settings_Get(r, kStyleKeyBgTiled) != 0;
  Settings_SetOn(dialog, kIdCentred, !tiled);
  Settings_SetOn(dialog, kIdTiled, tiled);
  Settings_SetOn(dialog, kIdResize, Settings_Get(r, kStyleKeyBgResize) != 0);
  SendDlgItemMessage(dialog, kIdFadeSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, kIdFade)), 0);
  // The low word is the upper limit and the high word the lower one, which gives 0 to 100.
  SendDlgItemMessage(dialog, kIdFadeSpin, UDM_SETRANGE, 0, MAKELONG(kFadeMost, 0));
  SendDlgItemMessage(dialog, kIdFadeSpin, UDM_SETPOS, 0,
                     LPARAM(Settings_Get(r, kStyleKeyBgFade) & 0xFFFF));
  // Choosing a picture would add an attachment to the file, so a read-only file gets these
  // controls disabled. The later update_enabling does not touch these four and so cannot turn them
  // on again.
  if (file != nullptr && DB_IsReadOnly(file)) {
    for (int id : {kIdShow, kIdFileLabel, kIdFileName, kIdChoose})
      Settings_Enable(dialog, id, false);
  }
  show_name(dialog, file, r->currentPicture);
  update_enabling(dialog);
}

// A picture chosen in this dialog and not kept is taken out of the file again.
void drop_chosen(ViewDlgRec* r) {
  // If the chosen picture is the one already in use, deleting it would take away what the stored
  // setting points to.
  if (r->chosenPicture != 0 && r->chosenPicture != r->currentPicture) {
    Attch_Delete(Settings_File(r), r->chosenPicture);
  }
  // Makes a second call harmless: Cancel drops the choice, and BgPicture_Dialog calls this again
  // once the box has closed.
  r->chosenPicture = 0;
}

void choose(HWND dialog, ViewDlgRec* r) {
  PictureServices& services = Picture_Services();
  if (services.OpenFile == nullptr) return;
  const std::uint32_t picture = services.OpenFile(Settings_File(r), dialog);
  // Cancelling the file dialog keeps an earlier choice and the name shown for it.
  if (picture == 0) return;
  // Choosing again replaces the picture chosen before, which nothing uses.
  drop_chosen(r);
  // Must come after drop_chosen, which deletes the previous choice and resets this field to 0.
  r->chosenPicture = picture;
  show_name(dialog, Settings_File(r), picture);
  // Set from code, so the dependent controls are brought into line by the explicit call that
  // follows.
  Settings_SetOn(dialog, kIdShow, true);
  update_enabling(dialog);
}

// Runs both checks before it writes anything. A false result tells the caller to keep the dialog
// open, with the settings unchanged.
bool save(HWND dialog, ViewDlgRec* r) {
  const bool shown = Settings_IsOn(dialog, kIdShow);
  // A picture chosen in this session wins over the stored one; 0 means there is neither.
  const std::uint32_t picture = r->chosenPicture != 0 ? r->chosenPicture : r->currentPicture;
  if (shown && picture == 0) {
    MsgBox_StringId(dialog, kMsgBgNeedsPicture, MB_OK | MB_ICONEXCLAMATION);
    // With Show cleared, pressing OK again passes this check and saves the background as off.
    Settings_SetOn(dialog, kIdShow, false);
    update_enabling(dialog);
    return false;
  }
  const auto position =
      static_cast<std::uint32_t>(SendDlgItemMessage(dialog, kIdFadeSpin, UDM_GETPOS, 0, 0));
  // UDM_GETPOS reports an error in the high word, for instance when the buddy's text is not a
  // number or is out of range. A fade of 40 comes back as 0x00000028 and passes.
  if ((position >> 16) != 0) {
    MsgBox_StringId(dialog, kMsgBgBadFade, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, kIdFade));
    return false;
  }
  FamilyFile* file = Settings_File(r);
  // Opened only after both checks have passed and ahead of the first change, so a refused save
  // starts no undo step.
  Settings_BeginUndo(r, kUndoOpBackground);
  if (r->chosenPicture != 0) Attch_SetFlag(file, r->chosenPicture, ATTCH_IS_PICCAPT, 1);
  // Turning the background off also clears the stored picture number, not just the show flag.
  Settings_Set(r, kStyleKeyBgPicture, shown ? picture : 0);
  Settings_Set(r, kStyleKeyBgShow, shown && picture != 0 ? 1 : 0);
  // Stored as the opposite of Centred, matching how open_dialog sets the two buttons from one
  // value.
  Settings_Set(r, kStyleKeyBgTiled, Settings_IsOn(dialog, kIdCentred) ? 0 : 1);
  Settings_Set(r, kStyleKeyBgResize, Settings_IsOn(dialog, kIdResize));
  Settings_Set(r, kStyleKeyBgFade, position & 0xFFFF);
  // The new picture becomes the current one and the choice is cleared, so a later drop_chosen
  // finds nothing to delete.
  if (r->chosenPicture != 0) r->currentPicture = r->chosenPicture;
  r->chosenPicture = 0;
  return true;
}

LRESULT background_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewDlgRec* r = Settings_Attach(dialog, lparam, kBgDlgTag);
    if (r != nullptr) open_dialog(dialog, r);
    return TRUE;
  }
  // The record is attached during WM_INITDIALOG. Commands are handled only when there is one;
  // otherwise they go to the default procedure.
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    switch (LOWORD(wparam)) {
      case kIdShow:
      case kIdCentred:
      case kIdTiled:
        update_enabling(dialog);
        return 0;
      case kIdChoose:
        choose(dialog, r);
        return 0;
      case IDOK:
        // The dialog ends with 1 only after a successful save, and BgPicture_Dialog relies on that
        // 1 to know that the picture was kept.
        if (save(dialog, r)) Dialog_End(dialog, 1);
        return 0;
      case IDCANCEL:
        drop_chosen(r);
        Dialog_End(dialog, 0);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// One shared instance, built on first use, so start-up code can fill it without depending on the
// order of static initialisation. Both pointers are null until then.
PictureServices& Picture_Services() {
  static PictureServices services;
  return services;
}

// Reads the attachment's data block, takes the 16-bit path out of it, narrows it and cuts off the
// folder: "C:\Photos\oak.jpg" gives "oak.jpg".
std::string BgPicture_SourceName(FamilyFile* file, std::uint32_t picture) {
  unsigned char data[kAttchDataSize] = {};
  const auto read = Store_Hooks().Attch_ReadData;
  // The order matters: the reader is called only once the file, the attachment and the hook itself
  // have been checked.
  if (file == nullptr || !Attch_IsAttch(file, picture) || read == nullptr ||
      !read(file, picture, data)) {
    return "";
  }
  std::u16string wide;
  // Testing at + 1 keeps both bytes of a cell inside the block, so a path without a terminating
  // zero stops at the block's end.
  for (std::uint32_t at = kSourcePathAt; at + 1 < kAttchDataSize; at += 2) {
    const char16_t c = Le_Get16(data, at);
    if (c == 0) break;
    wide.push_back(c);
  }
  std::string path(wide.size() + 1, '\0');
  WStr_ToNarrowN(wide.c_str(), path.data(), static_cast<int>(wide.size()));
  // The buffer was sized by the wide length plus one, so the string is cut back to the first zero
  // byte.
  path.resize(std::strlen(path.c_str()));
  // Accepts either kind of slash; a path with neither is returned whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int BgPicture_Dialog(HWND parent, ViewState* view, StyleSet props, FrameDoc* holder) {
  // The record lives in this stack frame and the dialog works on it through a pointer, so it can
  // still be read after the box returns.
  ViewDlgRec record = Settings_MakeRecord(parent, props, 0, holder);
  record.view = view;
  const int result = Settings_Box("GVXDlgBackgroundPicture", parent, background_proc, &record);
  // A dialog ended some other way (an error of the store) leaves no unused picture behind.
  if (result != 1) drop_chosen(&record);
  // Any result other than 1, including a failure code, is reported as 0.
  return result == 1 ? 1 : 0;
}
