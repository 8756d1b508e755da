// "View Picture": one picture, or the pictures of a source paged through.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/pic_print.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/shell/controls/bm_button.h"
#include "app/sources/src_images.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelViewer = 293;
constexpr std::uint16_t kViewRecSize = 58;
constexpr std::uint16_t kViewRecTag = 0x5242;

constexpr int kViewImage = 1000;
constexpr int kViewZoomOut = 1002;
constexpr int kViewZoomIn = 1003;
constexpr int kViewZoomText = 1004;
constexpr int kViewPrint = 1005;
constexpr int kViewDelete = 1113;
// layout and update_controls reach the four buttons as kViewFirst + i and their texts as
// kViewNavLabel + i, so both runs must stay consecutive and in the order first, previous, next,
// final. kNavBitmaps follows the same order.
constexpr int kViewFirst = 1114;
constexpr int kViewPrev = 1115;
constexpr int kViewNext = 1116;
constexpr int kViewFinal = 1117;
constexpr int kViewNavLabel = 1118;  // 1118-1121 beneath the four
constexpr int kViewStatus = 1122;
constexpr int kViewHelp = 7500;

constexpr unsigned kStrRemoveFromSource = 6195;
constexpr unsigned kStrBrowseStatus = 6196;
constexpr unsigned kStrViewCaption = 6197;
constexpr unsigned kStrViewCaptionCount = 6198;
constexpr UINT kCmdDelete = 650;
// load swallows errors below this level and shows no picture; from this level up it raises them
// again for the frame outside.
constexpr int kViewLevelKept = 5;

constexpr std::uint32_t kFlagClosing = 0x1;
constexpr std::uint32_t kFlagBrowsing = 0x2;
// The caller keeps ownership of a given picture: unload leaves it alone, and load neither reads
// nor replaces it.
constexpr std::uint32_t kFlagGiven = 0x4;
constexpr std::uint32_t kFlagReadOnly = 0x8;

constexpr const char* kNavBitmaps[] = {"GVXBmpSrcNavFirst", "GVXBmpSrcNavPrev", "GVXBmpSrcNavNext",
                                       "GVXBmpSrcNavFinal"};

// State of one open viewer. It lives on the stack of ImgView_Show or Pic_ViewSource for as long as
// the dialog runs, and the window finds it through the pointer stored at kGvxDlgUserOffset.
struct ImgViewRec {
  std::uint16_t size = kViewRecSize;
  std::uint16_t tag = kViewRecTag;
  HWND dialog = nullptr;
  PicImage picture;
  // Owned by the record; null unless load had to reduce the picture's colours for the screen.
  HPALETTE palette = nullptr;
  HWND owner = nullptr;
  std::uint32_t flags = 0;
  // The browsing state: the source's image list and where in it the viewer is.
  FamilyFile* file = nullptr;
  std::uint32_t source = 0;
  // Points at the caller's own variable, so a removal works on the caller's list head and
  // read_entries sees its new value on the next pass.
  std::uint32_t* chain = nullptr;
  // The list's pictures that are still there: entries naming an attachment that is gone are
  // passed over.
  std::vector<std::uint32_t> entries;
  // Zero-based index into entries, kept below count while there are entries and 0 when there are
  // none. Texts show position + 1.
  std::uint16_t position = 0;
  std::uint16_t count = 0;
  // The attachment on show; 0 means there is nothing to load, which also turns off the zoom, Print
  // and Delete buttons unless the picture was given.
  std::uint32_t current = 0;
  std::string title;
  // Filled by load when browsing and otherwise left empty. It is also passed to the printing code,
  // where an empty text makes the attachment's own caption the printed one.
  std::string status;
};

ImgViewRec* view_record(HWND dialog) {
  return reinterpret_cast<ImgViewRec*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

bool given(const ImgViewRec* r) { return (r->flags & kFlagGiven) != 0; }
bool browsing(const ImgViewRec* r) { return (r->flags & kFlagBrowsing) != 0; }
// A picture given by its caller with nothing to page through: no Print, no Delete.
bool bare(const ImgViewRec* r) { return given(r) && r->file == nullptr; }
bool shown(const ImgViewRec* r) { return given(r) || r->current != 0; }

void enable(HWND dialog, int id, bool on) {
  EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}
void show(HWND dialog, int id, bool on) {
  ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE);
}

void show_zoom(ImgViewRec* r) {
  const int percent =
      static_cast<int>(SendDlgItemMessage(r->dialog, kViewImage, kImgVwrGetZoom, 0, 0));
  SetDlgItemText(r->dialog, kViewZoomText, (std::to_string(percent) + "%").c_str());
}

// The control lets go of the palette before it is deleted, so it never draws with a dead handle.
// Calling this twice is harmless for the palette, since the handle is cleared.
void unload(ImgViewRec* r) {
  if (r->palette != nullptr) {
    SendDlgItemMessage(r->dialog, kViewImage, kImgVwrSetPalette, 0, 0);
    DeleteObject(r->palette);
    r->palette = nullptr;
  }
  if (!given(r)) Pic_Unload(&r->picture);
}

// Must run after each change of position, count or current. The buttons it enables match the
// conditions view_proc tests again when a command arrives.
void update_controls(ImgViewRec* r) {
  HWND d = r->dialog;
  const bool on = shown(r);
  enable(d, kViewZoomIn, on);
  enable(d, kViewZoomOut, on);
  enable(d, kViewPrint, on && !bare(r));
  enable(d, kViewDelete, on && !given(r) && (r->flags & kFlagReadOnly) == 0);
  if (browsing(r) && !given(r)) {
    // The sums are done as int, so position 65535 cannot wrap. With 3 pictures, position 0 gives
    // forward only, 1 gives both and 2 gives back only; with no pictures both are false.
    const bool forward = r->position + 1 < r->count, back = r->position > 0;
    const bool nav[] = {back, back, forward, forward};
    for (int i = 0; i < 4; ++i) {
      enable(d, kViewFirst + i, nav[i]);
      enable(d, kViewNavLabel + i, nav[i]);
    }
  }
  const std::string caption = String_Load(kStrViewCaption);
  // The counted title needs a picture on show and a filled list: position 0 of 3 passes 1 and 3 to
  // the format. Otherwise the plain caption is used.
  SetWindowText(d, on && browsing(r) && r->count > 0
                       ? osprintf_string(String_Load(kStrViewCaptionCount), caption,
                                         r->position + 1, r->count)
                             .c_str()
                       : caption.c_str());
}

// Brings the control and the status text in line with current. The returns inside the lambda leave
// only the lambda, so the steps after it run for a missing picture and for a swallowed error too.
void load(ImgViewRec* r) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (!given(r)) {
      unload(r);
      if (r->current == 0 || r->file == nullptr) return;
      const FileId id = Attch_GetObj(r->file, r->current, ATTCH_OBJ);
      if (id == 0) return;
      Pic_Create(&r->picture, r->file, id);
      // A stored contrast of 0 means no adjustment. It is applied before the colour reduction
      // below, so the palette is made from the adjusted picture.
      const int contrast = Attch_GetContrast(r->file, r->current);
      if (contrast != 0) OTImg_Contrast(&r->picture, contrast);
    }
    const int depth = ImgVwr_ScreenDepth();
    // Reduction is for screens below 24 bits whose depth differs from the picture's; 1-bit
    // pictures are left as they are. A 24-bit picture gets 16 colours on a 4-bit screen and 256 on
    // an 8-bit one.
    if (depth != Pic_GetDepth(&r->picture) && r->picture.bits != 1 && depth < 24)
      r->palette = OTImg_ColorReduce(&r->picture, depth == 4 ? 16 : 256);
    SendDlgItemMessage(r->dialog, kViewImage, kImgVwrSetPicture, 0,
                       reinterpret_cast<LPARAM>(&r->picture));
    SendDlgItemMessage(r->dialog, kViewImage, kImgVwrSetPalette,
                       reinterpret_cast<WPARAM>(r->palette), 0);
    show_zoom(r);
    if (browsing(r))
      r->status =
          osprintf_string(String_Load(kStrBrowseStatus), r->title, r->position + 1, r->count);
  });
  if (code != 0) {
    if (ErrorLevel(code) >= kViewLevelKept) ErrorLongJmp(code);
    ErrorClear();
    Pic_Reset(&r->picture);
  }
  // Covers no attachment, an attachment without an object and a failed load alike: the control
  // must not go on showing the previous picture.
  if (Pic_IsEmpty(&r->picture)) SendDlgItemMessage(r->dialog, kViewImage, kImgVwrSetPicture, 0, 0);
  SetDlgItemText(r->dialog, kViewStatus, r->status.c_str());
}

// The picture a square of 80 % of the screen's smaller side, the buttons in a column beside it.
void layout(ImgViewRec* r) {
  HWND d = r->dialog;
  HDC screen = GetDC(nullptr);
  // On a 1920 x 1080 screen the side is 1080 * 4 / 5 = 864, which puts the button column at 30 +
  // 864 + 15 = 909.
  const int side = std::min(GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)) * 4 / 5;
  ReleaseDC(nullptr, screen);
  constexpr int kMargin = 30;
  MoveWindow(GetDlgItem(d, kViewImage), kMargin, kMargin, side, side, FALSE);
  RECT close{};
  GetWindowRect(GetDlgItem(d, IDOK), &close);
  // Window rectangles come in screen coordinates while MoveWindow places a child in its parent's
  // client area, so both corners are converted.
  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&close), 2);
  const int column = kMargin + side + kMargin / 2;
  // The IDOK button is the anchor: it lands at the column's left edge, level with the picture's
  // top, and the other controls move by the same distance.
  const int dx = column - close.left;
  // Every button and text keeps its place in the column, moved beside the picture.
  int right = column;
  for (HWND child = GetWindow(d, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    // These two are placed on their own: the picture above, the zoom text below, where its bottom
    // lines up with the picture's.
    if (id == kViewImage || id == kViewZoomText) continue;
    RECT c{};
    GetWindowRect(child, &c);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&c), 2);
    MoveWindow(child, c.left + dx, c.top + kMargin - close.top, c.right - c.left, c.bottom - c.top,
               FALSE);
    right = std::max<int>(right, c.right + dx);
  }
  RECT t{};
  HWND zoom = GetDlgItem(d, kViewZoomText);
  GetWindowRect(zoom, &t);
  MoveWindow(zoom, column, kMargin + side - (t.bottom - t.top), t.right - t.left, t.bottom - t.top,
             FALSE);
  RECT frame{}, client{};
  GetWindowRect(d, &frame);
  GetClientRect(d, &client);
  // The last term is the width of the borders, the window's outer width less its client width; the
  // height adds title bar and borders in the same way.
  const int width = right + kMargin + (frame.right - frame.left - client.right);
  const int height = side + 2 * kMargin + (frame.bottom - frame.top - client.bottom);
  HDC dc = GetDC(nullptr);
  const int sw = GetDeviceCaps(dc, HORZRES), sh = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(nullptr, dc);
  MoveWindow(d, std::max(0, (sw - width) / 2), std::max(0, (sh - height) / 2), width, height, TRUE);
  if (bare(r)) {
    show(d, kViewPrint, false);
    show(d, kViewDelete, false);
  }
  for (int i = 0; i < 4; ++i) {
    if (!browsing(r)) {
      show(d, kViewFirst + i, false);
      show(d, kViewNavLabel + i, false);
      continue;
    }
    HWND old = GetDlgItem(d, kViewFirst + i);
    RECT b{};
    GetWindowRect(old, &b);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&b), 2);
    // Runs after the move above so that the bitmap button takes the plain button's final place and
    // its id. The plain button is destroyed only once the new one exists, so a failed creation
    // still leaves a working button.
    HWND bitmap =
        BmButton_Create(d, kNavBitmaps[i], b.left, b.top, b.right, b.bottom, kViewFirst + i, 1);
    if (bitmap != nullptr) DestroyWindow(old);
  }
}

// Rebuilds the list from the file and sets count, position and current to agree with it. Needed at
// the start and after each removal, before load.
void read_entries(ImgViewRec* r) {
  r->entries.clear();
  for (std::uint32_t a : SrcImages_Entries(r->file, *r->chain)) {
    if (a != 0 && Attch_IsAttch(r->file, a)) r->entries.push_back(a);
  }
  // count is 16 bits wide, so entries past 65535 cannot be reached.
  r->count = static_cast<std::uint16_t>(std::min<std::size_t>(r->entries.size(), 0xFFFF));
  if (r->position >= r->count) r->position = r->count > 0 ? r->count - 1 : 0;
  r->current = r->count > 0 ? r->entries[r->position] : 0;
}

void navigate(ImgViewRec* r, int position) {
  // An empty list would make the upper bound -1, below the lower one, which std::clamp does not
  // allow.
  if (r->count == 0) return;
  // Callers may pass one step too far: Previous at position 0 passes -1 and stays at 0, and Next
  // at the last picture stays there.
  r->position = static_cast<std::uint16_t>(std::clamp(position, 0, r->count - 1));
  r->current = r->entries[r->position];
  load(r);
  update_controls(r);
}

void delete_pressed(ImgViewRec* r) {
  if (!browsing(r)) {
    // A single attachment is deleted by the owner window. SendMessage returns after the owner has
    // handled the command, so the test below sees whether the attachment is really gone; if it is
    // still there, the picture stays.
    SendMessage(r->owner, WM_COMMAND, kCmdDelete, 0);
    if (r->file != nullptr && !Attch_IsAttch(r->file, r->current)) {
      r->current = 0;
      load(r);
    }
    update_controls(r);
    return;
  }
  if (MsgBox_StringId(r->dialog, kStrRemoveFromSource,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  unload(r);
  SendDlgItemMessage(r->dialog, kViewImage, kImgVwrSetPicture, 0, 0);
  // The list's holder (a source or a citation) is written by the caller, in the caller's own
  // step: a commit here would keep a holder naming a list already freed.
  SrcImages_Remove(r->file, r->source, r->current, r->chain);
  // Steps back to the picture before the removed one: removing index 2 of 5 shows index 1.
  // Removing index 0 shows the one that followed it.
  if (r->position > 0) --r->position;
  read_entries(r);
  // load returns before it writes the status when nothing is left, so the removed picture's text
  // would stay on screen.
  if (r->count == 0) r->status.clear();
  load(r);
  update_controls(r);
}

void print_pressed(ImgViewRec* r) {
  // Keeps the viewer from taking clicks and keys while the picture it holds is being printed.
  EnableWindow(r->dialog, FALSE);
  PicPrint_Picture(r->dialog, &r->picture, r->file, r->current, r->status);
  EnableWindow(r->dialog, TRUE);
}

void close(ImgViewRec* r) {
  // Set before the picture and palette go, so that view_proc no longer passes palette messages to
  // the control during the teardown.
  r->flags |= kFlagClosing;
  unload(r);
  SendDlgItemMessage(r->dialog, kViewImage, kImgVwrSetPicture, 0, 0);
  Dialog_End(r->dialog, 1);
}

LRESULT view_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<ImgViewRec*>(lparam);
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    r->flags &= ~kFlagClosing;
    layout(r);
    // Pic_ViewSource starts with current at 0 and leaves the list to be read here, before load and
    // update_controls need count and current.
    if (browsing(r) && r->current == 0 && r->chain != nullptr) read_entries(r);
    load(r);
    update_controls(r);
    return TRUE;
  }
  ImgViewRec* r = view_record(dialog);
  // Messages that arrive before WM_INITDIALOG has stored the record find a null pointer and take
  // the default handling.
  if (r == nullptr || r->tag != kViewRecTag)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
          close(r);
          return 0;
        case kViewZoomOut:
        case kViewZoomIn:
          // The control answers nonzero when the percentage text needs refreshing.
          if (SendDlgItemMessage(dialog, kViewImage, kImgVwrZoomStep,
                                 LOWORD(wparam) == kViewZoomIn ? 1 : 0, 0) != 0)
            show_zoom(r);
          return 0;
        case kViewPrint:
          if (shown(r) && !bare(r)) print_pressed(r);
          return 0;
        case kViewDelete:
          if (shown(r) && !given(r) && (r->flags & kFlagReadOnly) == 0) delete_pressed(r);
          return 0;
        case kViewFirst:
          navigate(r, 0);
          return 0;
        case kViewPrev:
          navigate(r, r->position - 1);
          return 0;
        case kViewNext:
          navigate(r, r->position + 1);
          return 0;
        case kViewFinal:
          navigate(r, r->count - 1);
          return 0;
        case kViewHelp:
          break;
        default:
          break;
      }
      break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      if ((r->flags & kFlagClosing) == 0)
        return SendDlgItemMessage(dialog, kViewImage, message, wparam, lparam);
      return 0;
    case WM_CLOSE:
      close(r);
      return 0;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

int run_viewer(ImgViewRec* r) {
  // The program registers the classes at start; a tool that starts less gets them here.
  PicViewer_RegisterClasses();
  return static_cast<int>(
      GvxDlg_Box(Label(kLabelViewer), r->owner, view_proc, nullptr, reinterpret_cast<LPARAM>(r)));
}

}  // namespace

int ImgView_Show(HWND owner, FamilyFile* file, std::uint32_t attachment, PicImage* picture,
                 int browse, int picture_given) {
  ImgViewRec r;
  r.owner = owner;
  r.file = file;
  if (browse != 0) r.flags |= kFlagBrowsing;
  // The given flag needs a real picture; with a null one the viewer falls back to loading the
  // attachment.
  if (picture_given != 0 && picture != nullptr) {
    r.flags |= kFlagGiven;
    r.picture = *picture;
  }
  if (file != nullptr && DB_IsReadOnly(file)) r.flags |= kFlagReadOnly;
  r.current = attachment;
  return run_viewer(&r);
}

int Pic_View(HWND owner, PicImage* picture) {
  return ImgView_Show(owner, nullptr, 0, picture, 0, 1);
}

int Pic_ViewAttachment(HWND owner, FamilyFile* file, void*, std::uint32_t attachment, int, int) {
  // Browsing needs the source's image list, which only Pic_ViewSource is given.
  return ImgView_Show(owner, file, attachment, nullptr, 0, 0);
}

// Returns 0 without opening a window when file or chain is missing. Removals in the viewer act on
// *chain at once, so the caller must store its value in the list's holder afterwards.
int Pic_ViewSource(HWND owner, FamilyFile* file, std::uint32_t source, std::uint32_t* chain,
                   const char* title) {
  if (file == nullptr || chain == nullptr) return 0;
  ImgViewRec r;
  r.owner = owner;
  r.file = file;
  r.flags = kFlagBrowsing | (DB_IsReadOnly(file) ? kFlagReadOnly : 0);
  r.source = source;
  r.chain = chain;
  r.title = title != nullptr ? title : "";
  return run_viewer(&r);
}
