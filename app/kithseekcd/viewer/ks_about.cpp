/*
 * Picks the source of a CD's About box and runs the dialog for it. KsCd_ShowAbout tries the pack
 * first and keeps it loaded while the box is up; without one it runs the program's own dialog and
 * passes the folder as its lparam. KsAbout_Proc takes a null lparam to mean pictures named inside
 * the pack and a folder to mean files. It writes the chosen name as the bitmap control's window
 * text, which the control reads when it paints.
 */
#include "app/kithseekcd/viewer/ks_about.h"

#include <string>

#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_template.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"

namespace {

constexpr char kPackFile[] = "KSBMP32.DLL";
constexpr char kCdPicture[] = "KSCD.BMP";
constexpr char kPicture256[] = "KS256.BMP";
constexpr char kPicture16[] = "KS.BMP";
constexpr char kPackPicture256[] = "GVXBmpVu256";
constexpr char kPackPicture16[] = "GVXBmpVu16";
// Both limits are compared with a strict greater-than, so 8 bits a pixel or 236 palette entries
// are enough, while 7 and 235 are not.
constexpr int kLeast256 = 7;
constexpr int kLeastPaletteEntries = 235;

void (*shown_hook)(HWND) = nullptr;

// A dialog that cannot be made from a CD's template is no reason to ask the user to retry.
int quiet_dialog_failure(ErrorCode* code, int*, std::intptr_t) {
  return *code == kErrModalDialog ? 0 : 1;
}

// The pack's About dialog, run while the pack is loaded so that its bitmap control finds its
// pictures in it. A pack without the dialog shows nothing.
void show_pack_about(HWND parent, HINSTANCE pack) {
  std::vector<unsigned char> dialog;
  if (!KsAbout_PackTemplate(pack, &dialog)) return;
  GvxDlg_BoxIndirect(reinterpret_cast<LPCDLGTEMPLATE>(dialog.data()), parent, KsAbout_Proc, nullptr,
                     0);
}

}  // namespace

bool KsAbout_PackTemplate(HINSTANCE pack, std::vector<unsigned char>* out) {
  out->clear();
  HRSRC found = FindResource(pack, kKsAboutDialog, RT_DIALOG);
  HGLOBAL held = found != nullptr ? LoadResource(pack, found) : nullptr;
  const void* bytes = held != nullptr ? LockResource(held) : nullptr;
  if (bytes == nullptr) return false;
  DialogTemplate dialog;
  // The resource's own size bounds the parse, and the output is written from the parsed dialog,
  // not copied from these bytes.
  const bool read = parse_dialog_template(bytes, SizeofResource(pack, found), &dialog);
  FreeResource(held);
  if (!read) return false;
  const std::vector<BYTE> written = write_dialog_template(dialog);
  out->assign(written.begin(), written.end());
  return !out->empty();
}

void KsAbout_SetShownHook(void (*hook)(HWND dialog)) { shown_hook = hook; }

bool KsAbout_Is256Colours() {
  HDC dc = GetDC(nullptr);
  // One large value is enough: a display with one plane and 24 bits a pixel passes on BITSPIXEL,
  // whatever its palette size.
  const bool many = GetDeviceCaps(dc, PLANES) > kLeast256 ||
                    GetDeviceCaps(dc, COLORRES) > kLeast256 ||
                    GetDeviceCaps(dc, BITSPIXEL) > kLeast256 ||
                    GetDeviceCaps(dc, SIZEPALETTE) > kLeastPaletteEntries;
  ReleaseDC(nullptr, dc);
  return many;
}

LRESULT KsAbout_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* folder = reinterpret_cast<const char*>(lparam);
      const bool many = KsAbout_Is256Colours();
      std::string name;
      if (folder != nullptr) {
        // Nothing is put between the two parts, so the folder has to end with its separator.
        name = std::string(folder) + (many ? kPicture256 : kPicture16);
      } else {
        name = many ? kPackPicture256 : kPackPicture16;
      }
      SetDlgItemText(dialog, kKsAboutBitmap, name.c_str());
      if (shown_hook != nullptr) shown_hook(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if ((LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) && HIWORD(wparam) == 0) {
        ShowWindow(GetDlgItem(dialog, kKsAboutBitmap), SW_HIDE);
        EndDialog(dialog, 1);
        return 0;
      }
      break;
    case WM_QUERYNEWPALETTE:
      // Palette messages go to top-level windows, so the dialog hands them on to the control,
      // which owns the palette.
      return static_cast<std::uint16_t>(
          SendMessage(GetDlgItem(dialog, kKsAboutBitmap), message, wparam, lparam));
    case WM_PALETTECHANGED:
      SendMessage(GetDlgItem(dialog, kKsAboutBitmap), message, wparam, lparam);
      return 0;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void KsCd_ShowAbout(HWND parent, const char* folder) {
  ErrorFrame frame(quiet_dialog_failure, 0);
  const ErrorCode code = frame.Run([&] {
    const std::string pack = KsCd_FindFile(folder, kPackFile);
    if (!pack.empty()) {
      if (HINSTANCE loaded = KsBmp_Load(pack.c_str())) {
        ErrorFrame inner(quiet_dialog_failure, 0);
        // An error jump out of the box would skip the unload, so it is caught here and raised
        // again for the outer frame once the pack and its copy are gone.
        const ErrorCode shown = inner.Run([&] { show_pack_about(parent, loaded); });
        KsBmp_Unload();
        if (shown != 0) ErrorLongJmp(shown);
        // A pack that loaded ends the search even when it has no About dialog; KSCD.BMP is not
        // tried after it.
        return;
      }
      // A pack that does not read is as if the CD had none.
    }
    if (!KsCd_FindFile(folder, kCdPicture).empty()) {
      GvxDlg_Box(kKsAboutDialog, parent, KsAbout_Proc, nullptr, reinterpret_cast<LPARAM>(folder));
    }
  });
  // The box is a greeting: nothing it meets stops the CD from opening.
  if (code != 0) ErrorClear();
}
