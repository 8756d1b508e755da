/*
 * Makes modal and modeless dialogs on one superclassed dialog class, tracks the open ones, and
 * offers drawing, placing and item layout helpers for them. The making functions leave the
 * caller's window procedure and modal flag in one global record; GvxDlg_ClassProc takes them from
 * there while the window is being created and keeps the procedure in the window's extra bytes. Its
 * WM_CREATE and WM_DESTROY handling fills and empties the registry, which disables modeless
 * dialogs while a modal one is open. Errors raised during a message are held until the system's
 * dialog call has returned, then carried on. GvxDlg_Initialize has to run before the first dialog.
 */
#include "wrapper/dialog_manager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/superclass.h"
#include "wrapper/window_wrappers.h"

// Invariants of the open-dialog registry:
//   (1) 0 <= count <= kMaxOpenDialogs; entries [0, count) are in the order the dialogs opened.
//   (2) A dialog is in the registry from its WM_CREATE to its WM_DESTROY, at most once.
//   (3) While an entry is modal, every registered modeless dialog has been disabled by the
//       registry (a modeless dialog that opens meanwhile is left as it is).
namespace {

// The kLabel numbers are arguments to Label, whose strings serve here as class name, font face,
// and ini section and key names.
constexpr int kLabelDialogClass = 7;
constexpr int kLabelArial = 250;
constexpr int kLabelOptions = 401;
constexpr int kLabel3D = 406;
constexpr int kLabelFamPagFont = 433;
constexpr int kLabelFamPagFontSize = 434;
constexpr ErrorCode kErrDialogMemory = kErrHeapExhausted;

constexpr int kColorShadow = 16;
constexpr int kColorHighlight = 20;
constexpr int kColorFace = 15;
constexpr int kColorFrame = 6;
constexpr int kColorFlat = 29998;
constexpr int kColorDialogBackground = 32535;

struct OpenDialog {
  HWND dialog;
  int modal;
  HWND focus;  // when it was registered
};

// Plain global state without any locking, so dialogs have to be made, run and closed on one
// thread.
struct DialogManager {
  int class_index = 0;
  // The window procedure and modal flag for the next dialog that is made.
  WNDPROC waiting_proc = nullptr;
  int waiting_modal = 0;
  bool three_d = true;
  int font_size = 0;
  OpenDialog open[kMaxOpenDialogs] = {};
  int count = 0;
  HPEN shadow = nullptr;
  HPEN highlight = nullptr;
  HPEN face = nullptr;
  HPEN frame = nullptr;
  HPEN flat = nullptr;
};
DialogManager manager;

// Stands in for a null dialog procedure. 0 means "not handled" for ordinary messages, and for
// WM_INITDIALOG it tells the system not to set the default focus.
INT_PTR answer_nothing(HWND, UINT, WPARAM, LPARAM) { return 0; }

OpenDialog* find_open(HWND dialog) {
  for (int i = 0; i < manager.count; ++i) {
    if (manager.open[i].dialog == dialog) return &manager.open[i];
  }
  return nullptr;
}

// An unregistered window counts as not modal. GvxDlg_ClassProc relies on that, because EndDialog
// is meant for modal dialogs and would not destroy a modeless one.
bool is_modal(HWND dialog) {
  const OpenDialog* d = find_open(dialog);
  return d != nullptr && d->modal != 0;
}

// Sets up the waiting procedure and flag for the dialog about to be made, and forgets them
// however the making ends.
class Waiting {
 public:
  Waiting(WNDPROC proc, int modal) {
    manager.waiting_proc = proc != nullptr ? proc : GvxDlg_DefWndProc;
    manager.waiting_modal = modal;
  }
  ~Waiting() { manager.waiting_proc = nullptr; }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;
};

// Makes a dialog with `make` (null on failure) until it works: compact memory and retry, then
// 401 with Retry, in turn. An error raised inside the dialog while it was being made is carried
// on instead.
HWND create_retrying(WNDPROC window_proc, HWND (*make)(const void*, HWND, DLGPROC, LPARAM),
                     const void* what, HWND parent, DLGPROC dialog_proc, LPARAM init_value) {
  // Failures alternate: after attempt 1 memory is compacted, after attempt 2 the user sees error
  // 401, after attempt 3 memory is compacted again, and so on.
  for (int attempt = 1;; ++attempt) {
    const ErrorCode before = ErrorGet();
    HWND dialog;
    {
      // Set up anew on each attempt, because GvxDlg_ClassProc clears the waiting procedure as soon
      // as a window has taken it. The inner scope ends before any error is raised below.
      Waiting waiting(window_proc, 0);
      dialog =
          make(what, parent, dialog_proc != nullptr ? dialog_proc : answer_nothing, init_value);
    }
    if (dialog != nullptr) return dialog;
    // Only an error that arose during this attempt is carried on; one already pending beforehand
    // must not be mistaken for the reason of the failure.
    if (before == 0 && ErrorGet() != 0) ErrorLongJmp(ErrorGet());
    if (attempt % 2 == 1) {
      GlobalCompact(0);
    } else {
      Error(kErrModelessDialog, 1);
    }
  }
}

INT_PTR run_retrying(WNDPROC window_proc, INT_PTR (*run)(const void*, HWND, DLGPROC, LPARAM),
                     const void* what, HWND parent, DLGPROC dialog_proc, LPARAM init_value) {
  for (;;) {
    const ErrorCode before = ErrorGet();
    INT_PTR result;
    {
      Waiting waiting(window_proc, 1);
      result = run(what, parent, dialog_proc != nullptr ? dialog_proc : answer_nothing, init_value);
    }
    // -1 is the system's value for a dialog box that could not be made, so a dialog run through
    // here must not end itself with -1: it would be reported as a failure and run again.
    if (result == -1) {
      if (before == 0 && ErrorGet() != 0) ErrorLongJmp(ErrorGet());
      Error(kErrModalDialog, 1);
      continue;
    }
    // An error inside the dialog ended it; it goes on from here.
    if (ErrorGet() != 0) ErrorLongJmp(ErrorGet());
    return result;
  }
}

HWND make_named(const void* name, HWND parent, DLGPROC proc, LPARAM init) {
  return CreateDialogParam(Instance(), static_cast<LPCSTR>(name), parent, proc, init);
}
HWND make_indirect(const void* t, HWND parent, DLGPROC proc, LPARAM init) {
  return CreateDialogIndirectParam(Instance(), static_cast<LPCDLGTEMPLATE>(t), parent, proc, init);
}
INT_PTR run_named(const void* name, HWND parent, DLGPROC proc, LPARAM init) {
  return DialogBoxParam(Instance(), static_cast<LPCSTR>(name), parent, proc, init);
}
INT_PTR run_indirect(const void* t, HWND parent, DLGPROC proc, LPARAM init) {
  return DialogBoxIndirectParam(Instance(), static_cast<LPCDLGTEMPLATE>(t), parent, proc, init);
}

int screen_dpi_x() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  // A driver that reports nothing yields 96, which also keeps the divisions in default_font_size
  // away from zero.
  return dpi > 0 ? dpi : 96;
}

int screen_dpi_y() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Brings the usable screen to 96 dpi, then takes the smaller of one unit per 80 across and one per
// 60 down, plus 1. For a 1920 by 1017 full-screen area, a menu of 20 and 96 dpi: 1920 / 80 = 24,
// 997 / 60 = 16, so the result is 17. It applies only when the ini file gives no size.
int default_font_size() {
  const int w = GetSystemMetrics(SM_CXFULLSCREEN) * 96 / screen_dpi_x() / 80;
  const int h =
      (GetSystemMetrics(SM_CYFULLSCREEN) - GetSystemMetrics(SM_CYMENU)) * 96 / screen_dpi_y() / 60;
  return std::min(w, h) + 1;
}

void line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

// ---- Set-up ----

int GvxDlg_Initialize() {
  manager.three_d = Ini_GetBool(Label(kLabelOptions), Label(kLabel3D), 1) != 0;
  // The extra window bytes hold each dialog's own window procedure. The index returned here is
  // what GvxDlg_DefWndProc needs to reach the original dialog class.
  manager.class_index = SuperClass_Register(Label(kLabelDialogClass), WC_DIALOG, 0, 0,
                                            kGvxDlgWindowBytes, GvxDlg_ClassProc);
  manager.font_size =
      Ini_GetInt(Label(kLabelOptions), Label(kLabelFamPagFontSize), default_font_size());
  return manager.font_size;
}

void GvxDlg_Uninitialize() {}

LRESULT GvxDlg_ClassProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(dialog, kGvxDlgProcOffset));
  // Remembered so that the check at the end can tell an error raised during this message from one
  // that was already pending.
  const ErrorCode before = ErrorGet();
  LRESULT result = 0;
  ErrorFrame frame;
  // The frame catches errors raised by the dialog's code, so that they do not unwind through the
  // system code that called this procedure. A return inside the lambda leaves only the lambda.
  const ErrorCode code = frame.Run([&] {
    if (message == WM_CREATE) {
      // The flag is for this dialog only: one made meanwhile by other means is modeless.
      const int modal = manager.waiting_modal;
      manager.waiting_modal = 0;
      Dialog_Register(dialog, modal);
    } else if (message == WM_DESTROY) {
      Dialog_UnRegister(dialog);
    }
    if (proc == nullptr) {
      // Messages can arrive before WM_NCCREATE, when no procedure is stored yet. They get default
      // processing and leave the waiting procedure for WM_NCCREATE to take.
      if (message != WM_NCCREATE) {
        result = GvxDlg_DefWndProc(dialog, message, wparam, lparam);
        return;
      }
      // A dialog made without GvxDlg_Create gets the default processing.
      proc = manager.waiting_proc != nullptr ? manager.waiting_proc : GvxDlg_DefWndProc;
      // Cleared at once, so that another dialog made while this one is still being created does
      // not pick up the same procedure.
      manager.waiting_proc = nullptr;
      SetWindowLongPtr(dialog, kGvxDlgProcOffset, reinterpret_cast<LONG_PTR>(proc));
    }
    if (message == WM_COMMAND && LOWORD(wparam) == kHelpCommand) {
      DlgBoxPostHelpMsg(dialog);
    } else if (message == WM_INITDIALOG) {
      // Comes before the dialog's own procedure, which can therefore still move the window to a
      // place of its choice.
      Dialog_Center(dialog, FALSE, FALSE);
    }
    result = CallWindowProc(proc, dialog, message, wparam, lparam);
  });
  if (code != 0) {
    if (message == WM_CREATE) {
      // A dialog whose making fails is not made at all, so that nothing half-made stays open.
      Dialog_UnRegister(dialog);
      return -1;
    }
    // Ends the system's modal loop, so that run_retrying gets control back, finds the pending
    // error and carries it on. A modeless dialog stays open.
    if (is_modal(dialog)) EndDialog(dialog, 0);
    return 0;
  }
  // Covers an error that an inner frame has already caught but that is still pending: the frame
  // above then reports 0, yet the modal dialog has to end. During WM_DESTROY it is already going
  // away.
  if (before == 0 && ErrorGet() != 0 && message != WM_DESTROY && is_modal(dialog)) {
    EndDialog(dialog, 0);
  }
  return result;
}

// ---- Dialogs ----

HWND GvxDlg_Create(LPCSTR name, HWND parent, WNDPROC window_proc, DLGPROC dialog_proc,
                   LPARAM init_value) {
  return create_retrying(window_proc, make_named, name, parent, dialog_proc, init_value);
}

HWND GvxDlg_CreateIndirect(LPCDLGTEMPLATE dialog_template, HWND parent, WNDPROC window_proc,
                           DLGPROC dialog_proc, LPARAM init_value) {
  return create_retrying(window_proc, make_indirect, dialog_template, parent, dialog_proc,
                         init_value);
}

INT_PTR GvxDlg_Box(LPCSTR name, HWND parent, WNDPROC window_proc, DLGPROC dialog_proc,
                   LPARAM init_value) {
  return run_retrying(window_proc, run_named, name, parent, dialog_proc, init_value);
}

INT_PTR GvxDlg_BoxIndirect(LPCDLGTEMPLATE dialog_template, HWND parent, WNDPROC window_proc,
                           DLGPROC dialog_proc, LPARAM init_value) {
  return run_retrying(window_proc, run_indirect, dialog_template, parent, dialog_proc, init_value);
}

LRESULT GvxDlg_DefWndProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return SuperClass_WndProc(manager.class_index, dialog, message, wparam, lparam);
}

HFONT GvxDlg_Font(HDC dc) {
  // Converts points to pixels; the minus sign asks for character height rather than cell height.
  // Size 17 at 96 dpi gives 17 * 96 / 72 = 22, so -22. Each call makes a new font, which the
  // caller has to delete.
  const int height = -(manager.font_size * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  return Font_Create(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, Label(kLabelArial));
}

int GvxDlg_Is3DOn() { return manager.three_d ? 1 : 0; }

int GvxDlg_EraseBkgnd(HWND window, HDC dc) {
  RECT r{};
  GetClientRect(window, &r);
  FillRect(dc, &r, Brush(kColorDialogBackground));
  // A nonzero answer to WM_ERASEBKGND tells the system that the background is done.
  return 1;
}

HPEN GvxDlg_3DInit() {
  // Deletes the previous pens first, so a repeated call, for instance after a colour change, does
  // not leak them.
  GvxDlg_3DDestroy();
  manager.shadow = Pen_Create(PS_SOLID, 1, Color(kColorShadow));
  manager.highlight = Pen_Create(PS_SOLID, 1, Color(kColorHighlight));
  manager.face = Pen_Create(PS_SOLID, 1, Color(kColorFace));
  manager.frame = Pen_Create(PS_SOLID, 1, Color(kColorFrame));
  manager.flat = Pen_Create(PS_SOLID, 2, Color(kColorFlat));
  return manager.shadow;
}

void GvxDlg_3DDestroy() {
  for (HPEN* pen :
       {&manager.shadow, &manager.highlight, &manager.face, &manager.frame, &manager.flat}) {
    // Pen_Delete also clears the variable. GvxDlg_DrawControl3D sees the null shadow pen and makes
    // the set again at the next drawing.
    Pen_Delete(pen);
  }
}

void GvxDlg_DrawControl3D(HDC dc, int l, int t, int r, int b) {
  if (manager.shadow == nullptr) GvxDlg_3DInit();
  // The caller's pen is put back at the end; a shared pen left selected in the device context
  // could not be deleted.
  HGDIOBJ old_pen = GetCurrentObject(dc, OBJ_PEN);
  if (!manager.three_d) {
    // The null brush keeps Rectangle from painting over the control's interior.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, manager.flat);
    Rectangle(dc, l, t, r, b);
    SelectObject(dc, old_brush);
  } else {
    // Two nested one-pixel rings, with r and b exclusive: for l = 0 and r = 10 the right edge is
    // drawn at 9. LineTo leaves out its end point, so lines run up to r or b without passing the
    // edge. The order decides the corners: drawn later, highlight wins over shadow at top right
    // and bottom left, and face wins over frame in the inner ring.
    line(dc, manager.shadow, l, t, l, b);
    line(dc, manager.shadow, l, t, r, t);
    line(dc, manager.highlight, r - 1, t, r - 1, b);
    line(dc, manager.highlight, l, b - 1, r, b - 1);
    line(dc, manager.frame, l + 1, t + 1, l + 1, b - 1);
    line(dc, manager.frame, l + 1, t + 1, r - 1, t + 1);
    line(dc, manager.face, r - 2, t + 1, r - 2, b - 1);
    line(dc, manager.face, l + 1, b - 2, r - 1, b - 2);
  }
  SelectObject(dc, old_pen);
}

// ---- The open-dialog registry ----

int Dialog_Register(HWND dialog, int modal) {
  // Raised before anything has changed. The lines below rely on this call not returning when the
  // array is full.
  if (manager.count >= kMaxOpenDialogs) Error(kErrTooManyDialogs, 0);
  // Read before the modeless dialogs are disabled, since disabling the window that has the focus
  // takes the focus away from it.
  const HWND focus = GetFocus();
  if (modal) Dialog_EnableModeless(FALSE, nullptr);
  manager.open[manager.count++] = OpenDialog{dialog, modal ? 1 : 0, focus};
  return 1;
}

void Dialog_UnRegister(HWND dialog) {
  OpenDialog* d = find_open(dialog);
  if (d == nullptr) return;
  // Copied because the shift below overwrites the entry. Removing B from A, B, C leaves A, C, so
  // the opening order is kept.
  const OpenDialog removed = *d;
  std::copy(d + 1, manager.open + manager.count, d);
  --manager.count;
  for (int i = 0; i < manager.count; ++i) {
    if (manager.open[i].modal) return;  // the modeless ones stay disabled
  }
  if (removed.modal) {
    HWND focus = removed.focus;
    // Reached when the last modal dialog closes. The focus goes back to where it was when that
    // dialog was registered, provided that window still exists.
    Dialog_EnableModeless(TRUE, &focus);
  }
}

// With enable FALSE, focus receives the current focus window; with TRUE, it names the window to
// get the focus back. Null skips either. Returns how many dialogs really changed state, leaving
// out those already in the wanted one.
int Dialog_EnableModeless(BOOL enable, HWND* focus) {
  if (!enable && focus != nullptr) *focus = GetFocus();
  // Enabling a window can run its code: work from a copy of the list.
  std::vector<HWND> modeless;
  for (int i = 0; i < manager.count; ++i) {
    if (!manager.open[i].modal) modeless.push_back(manager.open[i].dialog);
  }
  int changed = 0;
  for (HWND d : modeless) {
    // EnableWindow can run code that closes a later dialog in the copy, hence the IsWindow check.
    // Both sides are reduced to bool because a BOOL may be any nonzero value.
    if (IsWindow(d) && (IsWindowEnabled(d) != FALSE) != (enable != FALSE)) {
      EnableWindow(d, enable);
      ++changed;
    }
  }
  // Comes after the enabling, because a disabled window cannot take the keyboard focus.
  if (enable && focus != nullptr && *focus != nullptr && IsWindow(*focus)) SetFocus(*focus);
  return changed;
}

// For the message loop: true means a dialog has already processed the message, which must then not
// be translated or dispatched again. Dialogs are asked in opening order, from a copy, because
// IsDialogMessage can run code that opens or closes dialogs.
bool Message_IsDialog(MSG* msg) {
  std::vector<HWND> dialogs;
  for (int i = 0; i < manager.count; ++i) dialogs.push_back(manager.open[i].dialog);
  for (HWND d : dialogs) {
    if (IsWindow(d) && IsDialogMessage(d, msg)) return true;
  }
  return false;
}

int Dialog_RegisteredCount() { return manager.count; }

bool Dialog_IsRegistered(HWND dialog, int* modal) {
  const OpenDialog* d = find_open(dialog);
  if (modal != nullptr) *modal = d != nullptr ? d->modal : 0;
  return d != nullptr;
}

// ---- Placing dialogs ----

BOOL Dialog_Center(HWND window, BOOL within_client, BOOL repaint) {
  HWND reference = GetParent(window);
  if (reference == nullptr || IsIconic(reference) || !IsWindowVisible(reference)) {
    // Without a visible, unminimised parent there is no client area to centre in, so the window is
    // left where it is.
    if (within_client) return FALSE;
    reference = GetDesktopWindow();
  }
  RECT ref{};
  if (within_client) {
    GetClientRect(reference, &ref);
    // Turns the client rectangle's two corners into screen coordinates, to match what
    // GetWindowRect gives.
    MapWindowPoints(reference, nullptr, reinterpret_cast<POINT*>(&ref), 2);
  } else {
    GetWindowRect(reference, &ref);
  }
  RECT own{};
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // Middle of the reference minus half the own width: a reference from 100 to 500 and a width of
  // 200 give (600 - 200) / 2 = 200.
  int left = (ref.left + ref.right + own.left - own.right) / 2;
  int top = (ref.top + ref.bottom + own.top - own.bottom) / 2;
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  if (left + width > screen_w) left = screen_w - width;
  if (top + height > screen_h) top = screen_h - height;
  // The limit at 0 comes last, so a dialog larger than the screen still shows its top left corner.
  left = std::max(left, 0);
  top = std::max(top, 0);
  return MoveWindow(window, left, top, width, height, repaint);
}

BOOL Dialog_Stagger(HWND window, int dx, int dy) {
  // Without a parent this stays at zero, and the offsets count from the screen's origin.
  RECT parent{};
  if (HWND p = GetParent(window)) GetWindowRect(p, &parent);
  RECT own{};
  GetWindowRect(window, &own);
  POINT at{parent.left + dx, parent.top + dy};
  // A child moves in its parent's client coordinates.
  if (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(window), &at);
  return MoveWindow(window, at.x, at.y, own.right - own.left, own.bottom - own.top, FALSE);
}

BOOL Dialog_End(HWND dialog, INT_PTR result) { return EndDialog(dialog, result); }

HWND Dialog_Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// ---- The item layout record ----

DlgItem* DlgItems_Allocate(HWND dialog) {
  int children = 0;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    ++children;
  }
  auto* items = static_cast<DlgItem*>(
      Far_Alloc(sizeof(DlgItem) * static_cast<std::size_t>(children + 2), kErrDialogMemory));
  items[0] = DlgItem{dialog, 0, 0, 0, 0};
  int n = 1;
  // The bound on n keeps the array from overflowing if there are more children now than were
  // counted.
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr && n <= children;
       c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r{};
    Window_Position(c, dialog, &r);
    items[n++] = DlgItem{c, r.left, r.top, r.right, r.bottom};
    items[0].right = std::max<std::int32_t>(items[0].right, r.right);
    items[0].bottom = std::max<std::int32_t>(items[0].bottom, r.bottom);
  }
  items[n] = DlgItem{nullptr, 0, 0, 0, 0};
  return items;
}

// A null list finds nothing, and rect is left untouched when the window is not found, so callers
// should initialise it. The dialog itself matches entry 0.
bool DlgItems_FindRect(const DlgItem* items, HWND window, RECT* rect) {
  for (const DlgItem* i = items; i != nullptr && i->window != nullptr; ++i) {
    if (i->window == window) {
      *rect = RECT{i->left, i->top, i->right, i->bottom};
      return true;
    }
  }
  return false;
}

int DlgItems_Coordinate(float scale, int value) {
  // Adding 0.5 before the cut-off rounds values of zero or more to the nearest whole: 5 * 1.5 =
  // 7.5 becomes 8.
  return static_cast<int>(static_cast<float>(value) * scale + 0.5f);
}

// The scale is read and possibly lowered, never raised, so passing the same variable for several
// controls ends with the smallest. For a control 20 high, scale 2.0, and the defaults 10 and 35 of
// a screen wider than 1024: 40 is cut to 35, the scale falls to 35.99 / 20 = 1.7995, and the font
// height is 35 - 10 = 25.
HFONT DlgItems_CreateFont(const DlgItem* items, HWND control, LOGFONT font, float* scale,
                          BOOL collection) {
  static constexpr int kSubSize[] = {6, 9, 8, 10};
  static constexpr int kMaxSize[] = {20, 24, 29, 35};
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int width_class = screen_w <= 640 ? 0 : screen_w <= 800 ? 1 : screen_w <= 1024 ? 2 : 3;
  const char* options = Label(kLabelOptions);
  const int sub = Ini_GetInt(options, "FamPagSubFontSize", kSubSize[width_class]);
  const int maximum = Ini_GetInt(options, "FamPagMaxFontSize", kMaxSize[width_class]);

  RECT r{};
  // If the control is not listed, the rectangle stays empty and the scale is left alone.
  DlgItems_FindRect(items, control, &r);
  const int control_height = r.bottom - r.top;
  int height = std::min(DlgItems_Coordinate(*scale, control_height), maximum);
  if (control_height > 0) {
    // The added 0.99 outweighs what rounding may have cut off, so the scale drops because of the
    // maximum and not because of rounding.
    const float fits = (static_cast<float>(height) + 0.99f) / static_cast<float>(control_height);
    *scale = std::min(*scale, fits);
  }
  height -= sub;
  // A height of 0 would ask for the default size, far too big for the control.
  if (height <= 0) height = 1;

  // A positive lfHeight asks for cell height, including internal leading. The LOGFONT came by
  // value, so the caller's own is not changed.
  font.lfHeight = height;
  font.lfWeight = height <= 17 ? FW_BOLD : FW_NORMAL;
  const char* face = collection ? Ini_GetString(options, "OMSFamPagFont", "Times New Roman")
                                : Ini_GetString(options, Label(kLabelFamPagFont), "Arial");
  // A face name too long for the field is cut and still terminated.
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face);
  return Font_CreateIndirect(&font);
}
