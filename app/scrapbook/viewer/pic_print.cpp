/*
 * Prints one picture with a caption on a single page, or writes that page to a file, by way of an
 * offscreen view window. A PicViewView is first cleared and set up, then given its caption, then
 * its window; the print dialog or a fixed percentage sets its printed rectangle, in 1/2400 inch.
 * Painting reads that rectangle but does not change it, so it has to be right before the view is
 * told to print or export. The record and the picture must both outlive the window, which works
 * from pointers to them.
 */
#include "app/scrapbook/viewer/pic_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/names/prefs.h"
#include "app/names/style_set.h"
#include "app/records/fact_display.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/scrapbook/attach_draw.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr std::uint16_t kPicViewStyleSet = 13;
constexpr unsigned kStrHigh = 16072;
constexpr unsigned kStrWide = 16073;
constexpr unsigned kStrPercentRange = 16074;
constexpr int kPrintAbsorbedLevel = 4;
constexpr int kPrintRollBackLevel = 5;
constexpr std::int32_t kUnitsPerInch = 2400;

// The kind is tested before the tag because other kinds of view have records of their own, where
// the tag's place may lie outside. The cast relies on head being the first member of PicViewView.
bool is_picture_view(const ViewState* v) {
  return v != nullptr && v->kind == kViewKindPictureView &&
         reinterpret_cast<const PicViewView*>(v)->tag == kPicViewTag;
}

PicViewView* picture_view_of(HWND window) {
  ViewState* v = View_GetState(window);
  return is_picture_view(v) ? reinterpret_cast<PicViewView*>(v) : nullptr;
}

// The page the view prints on, in 1/2400 inch.
SIZE page_size(const PicViewView* r) {
  const ViewState& v = r->head;
  return {static_cast<LONG>(std::max<std::uint32_t>(v.bodyWidth, 1)),
          static_cast<LONG>(std::max<std::uint32_t>(v.bodyHeight, 1))};
}

// The height starts at 0 and is filled by the layout in picture_paint, which lets the box grow
// with its text.
BoxFormat caption_format(std::int32_t width) {
  BoxFormat f{};
  f.border_kind = kBorderPlain;
  f.fill = kNoBrushColor;
  f.shadow_color = kNoBrushColor;
  f.width = width;
  f.height = 0;
  BoxFmt_Init(&f);
  return f;
}

void picture_rebuild(PicViewView* r) {
  ViewState* v = &r->head;
  // Redrawing is held back while items and extent change, and let go before the layout is sent.
  // Without a window only the record is brought up to date.
  if (r->window != nullptr) View_SetRedrawPending(r->window, true);
  View_LoadItems(v, 0);
  v->showTitle = 0;
  v->showFootnote = 0;
  r->box = caption_format(page_size(r).cx);
  if (r->window != nullptr) {
    View_SetExtentPages(r->window, static_cast<std::uint32_t>(page_size(r).cx), 1);
    View_SetRedrawPending(r->window, false);
    SendMessage(r->window, kMsgViewLayout, 0, 0);
  }
}

// The caption laid under the chosen rectangle, then the picture fitted into what is left above
// it. The record's rectangle is the user's choice and stays as it is: each page painted (the
// screen, the printer, a PDF) lays out from it afresh.
void picture_paint(PicViewView* r) {
  ViewState* v = &r->head;
  if (v->dc == nullptr) return;
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, nullptr, 0);
  // Errors are caught so that DrawCtx_End pairs with DrawCtx_Begin before they are raised again.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    RECT area = r->printed;
    const SIZE page = page_size(r);
    if (r->caption_length != 0) {
      BoxFormat f = caption_format(page.cx);
      const ViewItem* item = View_GetItem(v, kItemPictureCaption);
      const TextRun run{r->caption,      r->caption_length,
                        item->TextColor, item->Align,
                        item->Font,      static_cast<std::uint16_t>(item->FieldCode)};
      BoxLineSet* set = BoxText_GetWork();
      BoxText_Reset(&ctx, set);
      // As many lines as the caption needs (one-line mode keeps the engine from padding to all
      // 200).
      BoxText_Layout(&ctx, &f, set, &run, &kBoxTextBreaks, 0, 200, kBoxGrow | kBoxOneLine, 0);
      // A caption that fills the page leaves no room: it is drawn from the top, and the bottom of
      // 0 makes the test further down skip the picture.
      if (f.height + kPrintPictureGap > page.cy) {
        area.bottom = 0;
        BoxText_Draw(&ctx, set, &f, POINT{0, 0}, 0, 1);
      } else {
        // The caption takes its room from the chosen rectangle: with a bottom of 12000 and a
        // caption 400 high, it starts at 11600 and the picture's area ends one gap above that. If
        // the caption is taller than the rectangle, the area becomes empty and only the caption is
        // drawn.
        area.bottom = std::max<LONG>(area.top, area.bottom - f.height - kPrintPictureGap);
        BoxText_Draw(&ctx, set, &f, POINT{0, area.bottom + kPrintPictureGap}, 0, 1);
      }
    }
    if (!Pic_IsEmpty(r->picture) && area.bottom > area.top && area.right > area.left) {
      RECT fitted{};
      // The area has lost height to the caption, so the picture is fitted again and can come out
      // smaller than the size the dialog showed.
      Rect_FitKeepAspect(&area, static_cast<std::int32_t>(r->picture->width),
                         static_cast<std::int32_t>(r->picture->height), &fitted, 0);
      Pic_Paint(&ctx, &fitted, r->picture);
    }
  });
  DrawCtx_End(&ctx);
  if (code != 0) ErrorLongJmp(code);
}

// Returning -1 makes window creation fail, as for a record that is not a picture view's. The
// window is stored before the shared handler runs, for messages handled meanwhile, and taken back
// if the handler refuses.
LRESULT picture_on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  if (!is_picture_view(v)) return -1;
  auto* r = reinterpret_cast<PicViewView*>(v);
  r->window = window;
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  if (result == -1) r->window = nullptr;
  return result;
}

LRESULT picture_view_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) return picture_on_create(window, wparam, lparam);
  PicViewView* r = picture_view_of(window);
  if (r != nullptr) {
    switch (message) {
      case WM_DESTROY:
        // The shared handler goes first, while the record still names its window; afterwards a
        // rebuild finds no window to touch.
        View_SafeDispatch(window, message, wparam, lparam);
        r->window = nullptr;
        r->head.offscreen = 0;
        return 0;
      case kMsgViewRebuild:
      case kMsgViewIndChanged:
        picture_rebuild(r);
        return 0;
      case kMsgViewDrawBody:
        picture_paint(r);
        return 0;
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

PrintPictureRequest* request_of(HWND dialog) {
  return reinterpret_cast<PrintPictureRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// The size texts and the printed rectangle for the up-down's position; false (the focus back in
// the field) while the field holds no number of the range.
bool update_sizes(HWND dialog, PrintPictureRequest* r) {
  // UDM_GETPOS answers with the position in the low word, and with a nonzero high word when the
  // field's text is not a number in range.
  const LRESULT pos = SendDlgItemMessage(dialog, kPrintPictureSpin, UDM_GETPOS, 0, 0);
  if (HIWORD(pos) != 0) {
    SetFocus(GetDlgItem(dialog, kPrintPicturePercent));
    return false;
  }
  const double f = static_cast<double>(LOWORD(pos)) / 100.0;
  // A percentage of the fitted pixels, turned into 1/2400 inch: 768 pixels at 50 percent and 96
  // dpi give 9600, and 4.00 inches in the text. Left and top stay 0.
  r->printed->bottom =
      static_cast<LONG>(r->fitted_height * f * kUnitsPerInch / std::max(r->dpi_y, 1));
  r->printed->right =
      static_cast<LONG>(f * r->fitted_width * kUnitsPerInch / std::max(r->dpi_x, 1));
  const double high = f * r->fitted_height / std::max(r->dpi_y, 1);
  const double wide = f * r->fitted_width / std::max(r->dpi_x, 1);
  SetDlgItemText(dialog, kPrintPictureHeight,
                 PrintPicture_SizeText(high, r->metric != 0, true).c_str());
  SetDlgItemText(dialog, kPrintPictureWidth,
                 PrintPicture_SizeText(wide, r->metric != 0, false).c_str());
  return true;
}

void init_dialog(HWND dialog, PrintPictureRequest* r) {
  r->size = sizeof *r;
  r->tag = kPrintPictureTag;
  r->dialog = dialog;
  r->max_percent = kPrintPictureMax;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  // The full size is worked out before the controls are filled, since changing the field's text
  // can bring EN_UPDATE, and with it update_sizes, at once.
  PrintPicture_Fit(r->page_width, r->page_height, static_cast<std::int32_t>(r->picture->width),
                   static_cast<std::int32_t>(r->picture->height), &r->fitted_width,
                   &r->fitted_height);
  HWND edit = GetDlgItem(dialog, kPrintPicturePercent);
  SendMessage(edit, EM_LIMITTEXT, 3, 0);
  HWND spin = GetDlgItem(dialog, kPrintPictureSpin);
  SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  // The message takes the upper limit in the low word and the lower one in the high word.
  SendMessage(spin, UDM_SETRANGE, 0, MAKELONG(kPrintPictureMax, kPrintPictureMin));
  SendMessage(spin, UDM_SETPOS, 0, MAKELONG(kPrintPictureMax, 0));
  SetDlgItemText(dialog, kPrintPicturePercent, "100");
  r->printed->right = r->fitted_width * kUnitsPerInch / std::max(r->dpi_x, 1);
  r->printed->bottom = r->fitted_height * kUnitsPerInch / std::max(r->dpi_y, 1);
  update_sizes(dialog, r);
}

LRESULT print_picture_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init_dialog(dialog, reinterpret_cast<PrintPictureRequest*>(lparam));
    return TRUE;
  }
  PrintPictureRequest* r = request_of(dialog);
  if (r == nullptr) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  switch (message) {
    case WM_VSCROLL:
      update_sizes(dialog, r);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kPrintPicturePercent:
          if (HIWORD(wparam) == EN_UPDATE) update_sizes(dialog, r);
          return 0;
        case IDOK: {
          const LRESULT pos = SendDlgItemMessage(dialog, kPrintPictureSpin, UDM_GETPOS, 0, 0);
          // The field may hold nothing or a number out of range, so it is checked once more, and
          // update_sizes writes the rectangle from it. On failure the dialog stays open.
          if (HIWORD(pos) == 0 && LOWORD(pos) >= kPrintPictureMin &&
              LOWORD(pos) <= r->max_percent && update_sizes(dialog, r)) {
            Dialog_End(dialog, 1);
          } else {
            SetFocus(GetDlgItem(dialog, kPrintPicturePercent));
            MsgBox_FormatStop(dialog, kStrPercentRange, kPrintPictureMin, r->max_percent);
          }
          return 0;
        }
        case IDCANCEL:
          Dialog_End(dialog, 0);
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

FamilyFile* record_file(const PicViewView* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}

// The request as the dialog starts from it: the screen's resolution and the record's page in
// its pixels, the printed rectangle the whole page.
PrintPictureRequest make_request(PicViewView* record, const PicImage* picture) {
  HDC screen = GetDC(nullptr);
  PrintPictureRequest r{};
  r.dpi_x = std::max(GetDeviceCaps(screen, LOGPIXELSX), 1);
  r.dpi_y = std::max(GetDeviceCaps(screen, LOGPIXELSY), 1);
  ReleaseDC(nullptr, screen);
  r.size = sizeof r;
  r.tag = kPrintPictureTag;
  FamilyFile* file = record_file(record);
  r.metric = file != nullptr && Prefs_IsMetric(file) != 0 ? 1 : 0;
  r.picture = picture;
  // The request points into the record, so what the dialog works out is in place for painting when
  // it closes.
  r.printed = &record->printed;
  const SIZE page = page_size(record);
  record->printed = {0, 0, page.cx, page.cy};
  // The product is taken in 64 bits so that a large page cannot overflow it; 19200 units at 96 dpi
  // are 768 pixels.
  r.page_width = static_cast<std::int32_t>(std::int64_t{page.cx} * r.dpi_x / kUnitsPerInch);
  r.page_height = static_cast<std::int32_t>(std::int64_t{page.cy} * r.dpi_y / kUnitsPerInch);
  return r;
}

}  // namespace

// Finds the largest size with the picture's proportions inside wp by hp, enlarging small pictures
// too. One side keeps the page's measure: a 1200 by 800 picture on 600 by 800 has ratios 1.0 for
// height and 0.5 for width, so the width stays 600 and the height becomes 400.
void PrintPicture_Fit(std::int32_t wp, std::int32_t hp, std::int32_t pw, std::int32_t ph,
                      std::int32_t* fitted_width, std::int32_t* fitted_height) {
  *fitted_width = wp;
  *fitted_height = hp;
  // A picture without extent gets the whole page, which also avoids dividing by zero.
  if (pw <= 0 || ph <= 0) return;
  const double r1 = static_cast<double>(hp) / ph;
  const double r2 = static_cast<double>(wp) / pw;
  if (r1 > r2) {
    *fitted_height = static_cast<std::int32_t>(ph * r2 + 0.5);
  } else {
    *fitted_width = static_cast<std::int32_t>(pw * r1 + 0.5);
  }
}

std::string PrintPicture_SizeText(double inches, bool metric, bool height) {
  const char* word = String_Load(height ? kStrHigh : kStrWide);
  char text[96];
  if (metric) {
    std::snprintf(text, sizeof text, "%.2f cm. %s",
                  static_cast<double>(Unit_InchToCm(static_cast<float>(inches))), word);
  } else {
    std::snprintf(text, sizeof text, "%.2f\" %s", inches, word);
  }
  return text;
}

void PicView_InitState(PicViewView* r, FrameDoc* owner) {
  // Clears everything, the caption and picture pointer included, so PicView_SetCaption and
  // PicView_Create have to come after this.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  View_InitState(&r->head, kViewKindPictureView, owner);
  r->tag = kPicViewTag;
  r->size = sizeof *r;
  r->owner = owner;
  ViewState* v = &r->head;
  v->styleSetIndex = View_KindToStyleSet(kViewKindPictureView);
  if (v->styleSetIndex == 0) v->styleSetIndex = kPicViewStyleSet;
  v->pageMode = 1;
  // As the picture page: no Print Preview, People popup, generations, templates, column sort or
  // background picture.
  v->cmdFlags[0] &= ~0x100u;
  v->cmdFlags[2] &= ~(0x10u | 0x08000000u | 0x20000000u);
  v->cmdFlags[3] &= ~(0x01u | 0x04u | 0x40u);
  if (owner != nullptr && owner->file != nullptr) {
    v->styleSet = Style_GetSet(owner->file, v->styleSetIndex);
    v->itemStyleSet = v->styleSet;
  }
}

void PicView_SetCaption(PicViewView* r, const char* caption) {
  // A caption longer than the buffer is cut to leave room for the closing zero; null gives an
  // empty one, which picture_paint leaves out.
  const std::size_t length =
      caption != nullptr ? std::min(std::strlen(caption), sizeof r->caption - 1) : 0;
  if (length != 0) std::memcpy(r->caption, caption, length);
  r->caption[length] = 0;
  r->caption_length = static_cast<std::uint16_t>(length);
}

// Only the pointer is kept, so the picture has to stay loaded until the window is destroyed.
HWND PicView_Create(PicViewView* r, const PicImage* picture) {
  r->window = nullptr;
  r->picture = picture;
  return View_CreateWindow(&r->head, picture_view_proc);
}

// Sets the rectangle as the dialog would for this percentage, without showing it; the percentage
// is clamped to the dialog's range.
void PicView_SetPercent(PicViewView* record, const PicImage* picture, int percent) {
  PrintPictureRequest r = make_request(record, picture);
  PrintPicture_Fit(r.page_width, r.page_height, static_cast<std::int32_t>(picture->width),
                   static_cast<std::int32_t>(picture->height), &r.fitted_width, &r.fitted_height);
  const double f = std::clamp(percent, kPrintPictureMin, kPrintPictureMax) / 100.0;
  record->printed.right = static_cast<LONG>(f * r.fitted_width * kUnitsPerInch / r.dpi_x);
  record->printed.bottom = static_cast<LONG>(r.fitted_height * f * kUnitsPerInch / r.dpi_y);
}

// Returns 1 if the page was written. No file, no path or an id that is not an attachment gives 0;
// errors are raised again after the clean-up.
int PicView_ExportAttachment(FrameDoc* doc, std::uint32_t attachment, const char* path) {
  FamilyFile* file = doc != nullptr ? doc->file : nullptr;
  if (file == nullptr || path == nullptr || !Attch_IsAttch(file, attachment)) return 0;
  PicImage picture{};
  auto record = std::make_unique<PicViewView>();
  PicView_InitState(record.get(), doc);
  const char* caption = Rec_GetFieldText(file, attachment, ATTCH_CAPTION);
  PicView_SetCaption(record.get(), caption != nullptr ? caption : "");
  HWND window = nullptr;
  int written = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Pic_Create(&picture, file, Attch_GetObj(file, attachment, ATTCH_OBJ));
    record->head.offscreen = 1;
    window = PicView_Create(record.get(), &picture);
    if (window == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrNoMemory);
    // PicView_InitState left the printed rectangle at zero, which painting would take as no room
    // for the picture.
    PicView_SetPercent(record.get(), &picture, kPrintPictureMax);
    written = static_cast<int>(
        SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(path)));
  });
  // The window goes first, since its record still points to the picture unloaded next.
  if (window != nullptr && IsWindow(window)) Window_Destroy(&window);
  Pic_Unload(&picture);
  if (code != 0) ErrorLongJmp(code);
  return written != 0 ? 1 : 0;
}

// Returns the first attachment of an accepted type from the scrapbook positions on, or 0 if there
// is none. The count is itself a position, hence the inclusive test.
std::uint32_t PicView_FirstScrapbookPicture(FamilyFile* file, std::uint32_t individual) {
  if (file == nullptr || individual == 0) return 0;
  const std::uint32_t count = Ind_GetAttachCount(file, individual);
  for (std::uint32_t p = kAttachFirstScrapbook; p <= count; ++p) {
    const std::uint32_t a = Ind_GetAttach(file, individual, IND_ATTCHS, p);
    if (a == 0 || !Attch_IsAttch(file, a)) continue;
    const std::uint16_t type = Attch_GetType(file, a, ATTCH_TYPE);
    if (type == 3 || type == 4 || type == 6 || type == 7) return a;
  }
  return 0;
}

// Returns 1 only for OK, with the chosen rectangle in record->printed. Cancel gives 0 and leaves
// there the rectangle of the last size worked out.
int PrintPicture_Box(HWND owner, PicViewView* record, const PicImage* picture) {
  if (record == nullptr || Pic_IsEmpty(picture)) return 0;
  PrintPictureRequest r = make_request(record, picture);
  return GvxDlg_Box("GVXDlgPrintPicture", owner, print_picture_proc, nullptr,
                    reinterpret_cast<LPARAM>(&r)) == 1
             ? 1
             : 0;
}

// Creates the window, asks for the size and prints. A result of 1 means that no error was raised,
// which includes Cancel in the dialog; 0 means that a lesser error was cleared. A graver one is
// raised to the caller.
int PicView_PrintPicture(HWND owner, ViewState* context, PicViewView* r, const PicImage* picture) {
  FamilyFile* file = record_file(r);
  // After -1 there is no step of this call's own, so the error path leaves the undo steps alone.
  const bool own_step = file == nullptr || Undo_Begin(file, 0) != -1;
  HWND window = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    r->head.offscreen = 1;
    if (context != nullptr && context->hwnd != nullptr) View_SetRedrawPending(context->hwnd, true);
    window = PicView_Create(r, picture);
    if (window == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrNoMemory);
    if (PrintPicture_Box(owner, r, picture) == 1) {
      // Sent, not posted, so both are handled before the window is destroyed below. The rebuild
      // comes first, to have the items and extent ready when printing starts.
      SendMessage(window, kMsgViewRebuild, 0, 0);
      SendMessage(window, WM_COMMAND, kCmdViewPrint, 0);
    }
  });
  if (window != nullptr && IsWindow(window)) Window_Destroy(&window);
  r->head.offscreen = 0;
  if (context != nullptr && context->hwnd != nullptr && IsWindow(context->hwnd)) {
    View_SetRedrawPending(context->hwnd, false);
    PostMessage(context->hwnd, kMsgViewRebuild, 0, 0);
  }
  if (code == 0) return 1;
  if (ErrorLevel(code) > kPrintAbsorbedLevel) ErrorLongJmp(code);
  if (own_step && file != nullptr) Undo_RollBack(file, kPrintRollBackLevel);
  ErrorClear();
  return 0;
}

bool PicPrint_Picture(HWND owner, const PicImage* picture, FamilyFile* file,
                      std::uint32_t attachment, const std::string& status) {
  if (Pic_IsEmpty(picture)) return false;
  // The document of the main window when the program has one; a viewer opened without it prints
  // on the file it shows.
  FrameDoc own{};
  FrameDoc* doc = &own;
  ViewState* context = nullptr;
  if (FrameState* state = Frame_GetState(GlobalWnd())) {
    doc = &state->current;
    if (state->view_window != nullptr) context = View_GetState(state->view_window);
  } else {
    own.file = file;
    own.owner = GlobalWnd();
  }
  auto record = std::make_unique<PicViewView>();
  PicView_InitState(record.get(), doc);
  // The status text wins; the attachment's stored caption is used only when it is empty.
  std::string caption = status;
  if (caption.empty() && file != nullptr && attachment != 0 && Attch_IsAttch(file, attachment)) {
    const char* text = Rec_GetFieldText(file, attachment, ATTCH_CAPTION);
    if (text != nullptr) caption = text;
  }
  PicView_SetCaption(record.get(), caption.c_str());
  // The call returns after the window is destroyed, so the local document and record live long
  // enough.
  return PicView_PrintPicture(owner, context, record.get(), picture) == 1;
}
