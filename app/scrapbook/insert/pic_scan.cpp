/*
 * Brings one scanned page into the family file. Listing the devices and getting the page may both
 * take long, so each runs as a job inside a modal wait box; the job gets a callback that handles
 * waiting messages and tells it whether to go on. The outcome returns through a WaitRec on the
 * stack of the function that opened the box. The device name is remembered in the ini file for the
 * next choice. A page that arrives goes through the editor and is then stored in an undo step,
 * which is rolled back when an error is cleared.
 */
#include "app/scrapbook/insert/pic_scan.h"

#include <cstring>
#include <functional>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace {

namespace img = gvx::imaging;

constexpr int kLabelScanWait = 766;
constexpr char kScanSourceDialog[] = "GVXDlgScanSource";
constexpr char kScanListDialog[] = "GVXDlgScanList";
constexpr int kScanSourceList = 101;
constexpr UINT kMsgScanStart = WM_USER + 766;
// Errors from this level up are passed on to the caller's error handling; lower ones are cleared
// here and end in a result of 0.
constexpr int kScanLevelKept = 5;

struct SourceRec {
  const std::vector<img::ScanDevice>* devices;
  // Stays -1 until a row is accepted. LB_GETCURSEL also gives -1 when no row is selected, so one
  // range check in the caller covers both cases.
  int chosen = -1;
};

LRESULT source_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    auto* r = reinterpret_cast<SourceRec*>(lparam);
    const std::string last = Ini_GetString("Scanner", "Device", "");
    // The first row is selected when the remembered device is not in the list.
    int select = 0;
    for (std::size_t i = 0; i < r->devices->size(); ++i) {
      const img::ScanDevice& d = (*r->devices)[i];
      const std::string row = d.vendor + " " + d.model + " (" + d.name + ")";
      SendDlgItemMessage(dialog, kScanSourceList, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(row.c_str()));
      // The row number serves as an index into devices, here and in the caller, so the list box
      // has to keep the order in which the rows were added.
      if (d.name == last) select = static_cast<int>(i);
    }
    SendDlgItemMessage(dialog, kScanSourceList, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
    return TRUE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the pointer; it is null then and they go
  // to the default procedure.
  auto* r = reinterpret_cast<SourceRec*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (message == WM_COMMAND && r != nullptr) {
    const bool chosen = LOWORD(wparam) == IDOK ||
                        (LOWORD(wparam) == kScanSourceList && HIWORD(wparam) == LBN_DBLCLK);
    if (chosen) {
      r->chosen = static_cast<int>(SendDlgItemMessage(dialog, kScanSourceList, LB_GETCURSEL, 0, 0));
      Dialog_End(dialog, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// A wait for the scanning helper (the device list, or a page) in a box whose Cancel stops it.
struct WaitRec {
  std::function<img::ScanStatus(const std::function<bool()>& keep_going)> job;
  // Starts as cancelled, so a box that ends before its job has run reads as cancelled to the
  // caller.
  img::ScanStatus status = img::ScanStatus::kCancelled;
  bool cancel = false;
  // Set while the job is on the stack. It keeps a second job from starting and keeps Cancel from
  // ending the box under a job at work.
  bool running = false;
};

// While the helper works the box answers its messages: closing it or Cancel stops the job.
bool pump(WaitRec* r) {
  MSG msg;
  // The cancel flag is tested before each message, so once a dispatched message has set it the
  // rest stay in the queue.
  while (!r->cancel && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessage has taken WM_QUIT out of the queue; it is posted again so that the outer
      // message loops end as well.
      PostQuitMessage(static_cast<int>(msg.wParam));
      r->cancel = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return !r->cancel;
}

LRESULT wait_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    // Shown at once, because the job then holds this thread.
    ShowWindow(dialog, SW_SHOW);
    // The job is started by a posted message so that WM_INITDIALOG can return and the dialog is
    // set up before the long work begins.
    PostMessage(dialog, kMsgScanStart, 0, 0);
    return TRUE;
  }
  auto* r = reinterpret_cast<WaitRec*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (r == nullptr) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  if (message == kMsgScanStart && !r->running) {
    r->running = true;
    // The call returns only when the job is over. Until then other messages reach this procedure
    // through pump, nested inside this one.
    r->status = r->job([r] { return pump(r); });
    r->running = false;
    Dialog_End(dialog, r->status == img::ScanStatus::kOk ? 1 : 0);
    return 0;
  }
  if ((message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) || message == WM_CLOSE) {
    r->cancel = true;
    // With a job running, only the flag is set: pump then returns false, the job returns, and the
    // branch above ends the box. Ending it here would be too early, since the job still uses the
    // record.
    if (!r->running) Dialog_End(dialog, 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Runs the job in the wait box of the template; what it answered (kCancelled when the user
// stopped it).
img::ScanStatus run_in_wait_box(const char* box, HWND owner,
                                std::function<img::ScanStatus(const std::function<bool()>&)> job) {
  WaitRec r;
  r.job = std::move(job);
  // The box is modal, so r outlives the dialog that points to it. The box's own result is not
  // needed, as the status says more.
  GvxDlg_Box(box, owner, wait_proc, nullptr, reinterpret_cast<LPARAM>(&r));
  return r.status;
}

}  // namespace

// Splits at ';' and then at the first '='. For "mode=Color;resolution=150" the first end is 10 and
// the next start 11, giving two pairs. A piece without '=' or with nothing before it is dropped,
// "a=" gives an empty value, and "a=b=c" gives the value "b=c".
img::ScanOptions Scan_ParseOptions(const std::string& text) {
  img::ScanOptions out;
  std::size_t start = 0;
  // Takes at most 64 options; dropped pieces do not count towards that.
  while (start < text.size() && out.size() < 64) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && eq > 0)
      out.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

std::string Scan_SelectSource(HWND owner) {
  std::string why;
  std::vector<img::ScanDevice> devices;
  // Drivers may probe for long (up to half a minute): the user can stop them.
  const img::ScanStatus listed =
      run_in_wait_box(kScanListDialog, owner, [&](const std::function<bool()>& keep_going) {
        return img::Scan_ListDevicesWhile(keep_going, &devices, &why);
      });
  // A cancelled search ends without a message; the warning below is for a search that ended and
  // found nothing.
  if (listed == img::ScanStatus::kCancelled) return {};
  if (devices.empty()) {
    MsgBox_StringId(owner, kStrScanNoDevice, MB_OK | MB_ICONEXCLAMATION);
    return {};
  }
  std::size_t chosen = 0;
  // A single device is taken without asking.
  if (devices.size() > 1) {
    SourceRec r{&devices};
    if (GvxDlg_Box(kScanSourceDialog, owner, source_proc, nullptr, reinterpret_cast<LPARAM>(&r)) !=
            1 ||
        r.chosen < 0 || static_cast<std::size_t>(r.chosen) >= devices.size()) {
      return {};
    }
    chosen = static_cast<std::size_t>(r.chosen);
  }
  // The name is kept rather than the row, since the same device may stand at another place in the
  // next list.
  Ini_PutString("Scanner", "Device", devices[chosen].name.c_str());
  return devices[chosen].name;
}

int Scan_AcquireWithBox(HWND owner, const std::string& device, PicImage* picture) {
  const img::ScanOptions options = Scan_ParseOptions(Ini_GetString("Scanner", "Options", ""));
  img::Image page;
  std::string error;
  const img::ScanStatus status =
      run_in_wait_box(Label(kLabelScanWait), owner, [&](const std::function<bool()>& keep_going) {
        return img::Scan_AcquirePage(device, options, &page, keep_going, &error);
      });
  if (status == img::ScanStatus::kOk) {
    OTImg_FromImage(std::move(page), picture);
    return 1;
  }
  // A cancel was the user's own choice and needs no message.
  if (status != img::ScanStatus::kCancelled)
    MsgBox_StringId(owner, kStrScanFailed, MB_OK | MB_ICONEXCLAMATION, error);
  return 0;
}

std::uint32_t Picture_InsertScanned(FamilyFile* file, const PicImage* picture) {
  if (file == nullptr || picture == nullptr || Pic_IsEmpty(picture)) return 0;
  const std::uint16_t type = picture->bits == 1 ? 4 : 7;
  std::uint32_t made = 0;
  ErrorFrame frame;
  // Errors raised inside the block end it and come back as a code, so the steps after the failing
  // one are skipped.
  const ErrorCode code = frame.Run([&] {
    Undo_Begin(file, kUndoOpScanPicture);
    // The attachment has to exist first, because the picture is stored in the object that belongs
    // to it.
    made = Attch_PrepareObject(file, 0, type);
    Pic_StoreObject(file, Attch_GetObj(file, made, ATTCH_OBJ), picture, nullptr, 0);
    Attch_SetSizeOnRing(file, made, picture->width, picture->height, 0);
    AttchData record{};
    AttchData_Init(file, made, type, &record);
    Attch_WriteData(file, made, &record);
  });
  if (code != 0) {
    // Tested before anything is cleared, so a serious error leaves with its code intact and
    // without the rollback below.
    if (ErrorLevel(code) >= kScanLevelKept) ErrorLongJmp(code);
    ErrorClear();
    Undo_RollBack(file, kScanLevelKept);
    // Returns 0 and not made, which may already hold the number of an attachment that has just
    // been rolled back.
    return 0;
  }
  return made;
}

std::uint32_t Picture_AcquireTwain(FamilyFile* file, HWND owner) {
  // A read-only file is refused before the scan, so the user does not wait for a page that could
  // not be stored.
  if (file == nullptr || DB_IsReadOnly(file)) return 0;
  const std::string device = Scan_SelectSource(owner);
  if (device.empty()) return 0;
  PicImage picture;
  std::uint32_t made = 0;
  if (Scan_AcquireWithBox(owner, device, &picture) != 0) {
    // The page is shown in the editor before it is stored; Cancel there stores nothing.
    if ((Pic_Edit(owner, &picture, 0) & kPicEditCancelled) == 0)
      made = Picture_InsertScanned(file, &picture);
  }
  // Reached after a failed scan, a cancelled edit and a stored page alike, so the picture is
  // released on each of these paths.
  Pic_Unload(&picture);
  return made;
}
