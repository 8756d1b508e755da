/*
 * Hosts one view window inside a control. MiniView_Attach fills the caller's record and posts its
 * address; on receipt the window procedure has attach() create the child and only then store the
 * address in the window's extra bytes. Scroll requests and destruction find the child again from
 * there. MiniView_Register has to run before such a control is created.
 */
#include "app/exchange/merge/mini_view.h"

#include "app/views/window/view_state.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kLabelMiniView = 35;
// Byte offset into the extra window memory, where MiniView_Register reserves room for one pointer.
constexpr int kAttachWord = 0;

MiniViewAttach* attached(HWND window) {
  return reinterpret_cast<MiniViewAttach*>(GetWindowLongPtr(window, kAttachWord));
}

void attach(HWND window, MiniViewAttach* record) {
  if (record == nullptr || record->tag != kMiniViewTag) return;
  ViewState* view = record->view_record;
  // Set before the child exists, so that the view's procedure can see it while handling its
  // creation messages; a failed creation takes it back.
  if (view != nullptr) view->hosted = 1;
  try {
    RECT client{};
    GetClientRect(window, &client);
    record->child = Wnd_Create(0, "", WS_CHILD | WS_CLIPSIBLINGS, client.left, client.top,
                               client.right - client.left, client.bottom - client.top, window,
                               nullptr, record->window_proc, record->view_record);
  } catch (...) {
    if (view != nullptr) view->hosted = 0;
    throw;
  }
  ShowWindow(record->child, SW_SHOW);
  UpdateWindow(record->child);
  // Stored last: a creation that throws leaves no record here for scrolling or WM_DESTROY to work
  // on.
  SetWindowLongPtr(window, kAttachWord, reinterpret_cast<LONG_PTR>(record));
}

}  // namespace

void MiniView_Register() {
  WNDCLASS wc{};
  wc.lpfnWndProc = MiniView_WndProc;
  wc.cbWndExtra = static_cast<int>(sizeof(void*));
  wc.hInstance = Instance();
  wc.lpszClassName = Label(kLabelMiniView);
  Class_Register(&wc);
}

void MiniView_Attach(HWND mini_view, MiniViewAttach* record, WndCallback window_proc,
                     ViewState* view_record) {
  record->size = 20;
  record->tag = kMiniViewTag;
  record->mini_view = mini_view;
  record->window_proc = window_proc;
  record->view_record = view_record;
  record->child = nullptr;
  PostMessage(mini_view, kMiniViewAttach, 0, reinterpret_cast<LPARAM>(record));
}

LRESULT MiniView_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtr(window, kAttachWord, 0);
      break;
    case kMiniViewAttach:
      attach(window, reinterpret_cast<MiniViewAttach*>(lparam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // Requests that come before the view is there have nowhere to go.
      MiniViewAttach* record = attached(window);
      if (record != nullptr && record->child != nullptr) {
        // The scroll bar handle is replaced by 0, as with a window's own scroll bar.
        SendMessage(record->child, message, MAKEWPARAM(LOWORD(wparam), HIWORD(wparam)), 0);
      }
      return 0;
    }
    case WM_DESTROY: {
      MiniViewAttach* record = attached(window);
      if (record != nullptr) {
        // The hosted flag is cleared after this, so the view still counts as hosted while it
        // handles its own destruction.
        if (record->child != nullptr) DestroyWindow(record->child);
        record->child = nullptr;
        if (record->view_record != nullptr) record->view_record->hosted = 0;
        SetWindowLongPtr(window, kAttachWord, 0);
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProc(window, message, wparam, lparam);
}
