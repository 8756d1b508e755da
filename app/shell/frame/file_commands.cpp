#include "app/shell/frame/file_commands.h"

#include "app/shell/frame/frame_state.h"
#include "platform/usage/usage.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr int kCmdExit = 109;

// The placement start-up reads back: written only when all four values are known and the size
// is positive. A minimized window's rectangle says nothing of where the user had it.
void keep_placement(HWND frame) {
  RECT rect{};
  if (!Window_Rect(frame, &rect) || IsIconic(frame)) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  Ini_PutInt(Label(470), Label(466), rect.left);
  Ini_PutInt(Label(470), Label(467), rect.top);
  Ini_PutInt(Label(470), Label(468), width);
  Ini_PutInt(Label(470), Label(469), height);
}

}  // namespace

bool Frame_IsFileCommand(int id) {
  return (id >= 100 && id <= 104) || id == kCmdExit || id == 110 || id == 117 || id == 118 ||
         (id >= 151 && id <= 154) || id == 670;
}

void Frame_FileCommand(HWND frame, int id) {
  if (id == kCmdExit) {
    Aq_record_event("Menu->File", "Exit");
    SendMessage(frame, WM_CLOSE, 0, 0);
    return;
  }
  Frame_FileCommandNotYet(frame, id);
}

void Frame_FileCommandNotYet(HWND, int) {}

void Frame_CloseFile(HWND frame, bool keep_window) {
  keep_placement(frame);
  // join (family files): the book leave check, the object layer's agreement, closing the family
  // file and resetting the frame record.
  if (!keep_window) DestroyWindow(frame);
}
