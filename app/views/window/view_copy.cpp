/*
 * Records a view's whole document as a metafile, puts that picture and the view's text on the
 * clipboard, and runs the confirmation before a view is published online. Copying calls the
 * recording, which lends the view's own drawing state to a metafile device and puts it back
 * afterwards. The copying, recording and publishing each run their work in an ErrorFrame and
 * release what is left after it, so a raised error reaches the cleanup too. Errors below
 * kPassOnLevel end there; higher ones are raised again once the cleanup is done.
 */
#include "app/views/window/view_copy.h"

#include "app/shell/internet/online_services.h"
#include "app/views/draw/font_table.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/clipboard.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "wrapper/clipboard.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/memory.h"
#include "wrapper/window_wrappers.h"

namespace {

// Errors of this level and above are not the copy's to swallow.
constexpr int kPassOnLevel = 6;

// The clipboard could not be opened: there is nothing to close.
constexpr ErrorCode kErrClipboardNotOpened = kErrClipboardOpen;

void draw_pages(ViewState* v, G32Device* meta) {
  if (v->pageMode != 0) {
    for (std::uint32_t page = 1; page <= v->pagesDown; ++page) {
      // The origin moves up by the height of the pages before, which shifts the drawing down by as
      // much. With a bodyHeight of 1000, page 3 gets the origin -2000, so its top lands 2000 units
      // below the top of page 1.
      G32_SetWindowOrgEx(meta, 0, -static_cast<std::int32_t>((page - 1) * v->bodyHeight), nullptr);
      v->page = page;
      v->pageWord = 0;
      View_DrawDocument(v);
    }
  } else {
    View_DrawDocument(v);
  }
}

}  // namespace

// The view's dc, paintBackground and idle are borrowed for the recording, so each way out has to
// put them back: the success path does it inside the frame, the failure path after it. The caller
// owns the returned metafile.
HMETAFILE View_RenderMetafile(HWND window) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return nullptr;
  G32Device* meta = nullptr;
  G32Device* const old_dc = v->dc;
  const std::uint32_t old_background = v->paintBackground;
  const std::uint32_t old_idle = v->idle;
  HMETAFILE metafile = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    meta = MetaFile32_Create(nullptr);
    // View_OnMousePress ignores clicks while idle is 0, so the selection cannot change under the
    // recording.
    v->idle = 0;
    Font_ResetObjects();
    v->dc = meta;
    const auto border = static_cast<std::int32_t>(kViewCopyBorder);
    G32_SetMapMode(meta, MM_ANISOTROPIC);
    G32_SetWindowOrgEx(meta, v->docOriginX - border, v->docOriginY - border, nullptr);
    // The border counts on both sides: a document 1000 units wide gives a picture of 1000 + 2 * 36
    // = 1072.
    G32_SetMetaFileSize(meta, static_cast<std::int32_t>(v->docWidth) + 2 * border,
                        static_cast<std::int32_t>(v->docHeight) + 2 * border);
    v->paintBackground = Ini_GetBool("Options", kViewIniMetaBackColor, 0) != 0 ? 1 : 0;
    v->pageRect = {v->docOriginX - border, v->docOriginY - border,
                   v->docOriginX - border + static_cast<std::int32_t>(v->docWidth),
                   v->docOriginY - border + static_cast<std::int32_t>(v->docHeight)};
    draw_pages(v, meta);
    v->paintBackground = old_background;
    v->dc = old_dc;
    // meta is cleared before the close, so that an error raised by the close does not make the
    // cleanup below close the same device again.
    G32Device* closing = meta;
    meta = nullptr;
    metafile = MetaFile32_Close(closing);
    v->idle = 1;
  });
  if (code == 0) return metafile;
  // Whatever was recorded is dropped and the fonts measured on the recording made again.
  v->dc = old_dc;
  v->paintBackground = old_background;
  v->idle = old_idle;
  // A device still set here was never closed. Closing it yields the handle through which the
  // partial recording can be deleted.
  if (meta != nullptr) {
    HMETAFILE partial = G32_CloseMetaFile(meta);
    MetaFile_Delete(&partial);
  }
  MetaFile_Delete(&metafile);
  Font_ResetObjects();
  if (ErrorLevel(code) >= kPassOnLevel) ErrorLongJmp(code);
  ErrorClear();
  return nullptr;
}

// Header, metafile and text belong to this function as long as their variables are not null. Each
// is set to null once the clipboard has taken it, and the cleanup after the frame relies on that.
void View_CopyToClipboard(HWND window) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  WaitCursorScope wait;
  HGLOBAL header = nullptr;
  HMETAFILE metafile = nullptr;
  HGLOBAL text = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Clipboard_Open(window);
    Clipboard_Empty();
    if (v->noPictureCopy == 0) {
      header = Global_Alloc(sizeof(METAFILEPICT), kErrNoMemory);
      metafile = View_RenderMetafile(window);
      // A null metafile means a lesser error was already cleared: the copy goes on with the text
      // alone, and the unused header is freed after the frame.
      if (metafile != nullptr) {
        auto* picture = static_cast<METAFILEPICT*>(Global_Lock(header));
        MetaFile_SetPict(picture, static_cast<std::int32_t>(v->docWidth),
                         static_cast<std::int32_t>(v->docHeight), kViewCopyUnitsPerInch,
                         kViewCopyUnitsPerInch, metafile);
        Global_Unlock(header);
        // From here the clipboard owns the header and the metafile in it.
        Clipboard_SetData(CF_METAFILEPICT, header);
        header = nullptr;
        metafile = nullptr;
      }
    }
    // The kind answers by storing a global block through the pointer; text stays null when it has
    // none to offer.
    Window_SendMessage(window, kMsgViewContentsText, 0, reinterpret_cast<LPARAM>(&text));
    if (text != nullptr) {
      Clipboard_SetData(CF_TEXT, text);
      text = nullptr;
    }
    Clipboard_Close();
  });
  if (header != nullptr) Global_Free(&header);
  if (text != nullptr) Global_Free(&text);
  if (code == 0) return;
  if (code != kErrClipboardNotOpened) CloseClipboard();
  MetaFile_Delete(&metafile);
  Font_ResetObjects();
  if (ErrorLevel(code) >= kPassOnLevel) ErrorLongJmp(code);
  ErrorClear();
}

namespace {

constexpr const char* kPublishDialog = "GVXDlgOnlPubRept";
constexpr int kIdHelp = 7500;
// An online service this program does not have.
constexpr ErrorCode kErrNotAvailable = 165;

INT_PTR publish_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
    case IDCANCEL:
      // The button's id becomes the result of the dialog, which View_PublishOnline compares with
      // IDOK.
      EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    case kIdHelp:
      // Help explains; it does not answer the question.
      DlgBoxPostHelpMsg(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void View_PublishOnline(HWND window) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  WaitCursorScope wait;
  // The question comes before the kind prepares anything, so a refusal leaves nothing to release.
  if (GvxDlg_Box(kPublishDialog, window, nullptr, publish_proc, 0) != IDOK) return;
  HGLOBAL handle = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The kind prepares what it publishes; the online module sends it.
    Window_SendMessage(window, kMsgViewPublish, 0, reinterpret_cast<LPARAM>(&handle));
    const auto publish = Online_ServiceHooks().Publish_Run;
    // Raising the error leaves the frame with a code, so the block the kind may have prepared is
    // still freed below.
    if (publish == nullptr) Error(kErrNotAvailable, 0);
    publish(GetParent(window), window, 2, 1);
  });
  if (handle != nullptr) Global_Free(&handle);
  if (code == 0) return;
  Font_ResetObjects();
  if (ErrorLevel(code) >= kPassOnLevel) ErrorLongJmp(code);
  ErrorClear();
}
