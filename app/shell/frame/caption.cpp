#include "app/shell/frame/caption.h"

#include "app/names/prefs.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/window.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kCaptionCdTree = 1607;
constexpr unsigned kCaptionPrivatized = 50;

bool is_privatized(FamilyFile* file) { return file != nullptr && Prefs_GetFlag4000(file) != 0; }

}  // namespace

std::string Frame_FormatCaption(const char* title, const char* detail) {
  if (detail != nullptr && detail[0] != 0) {
    return osprintf_string("%s (%s) - %s", title, detail, Gvx_GetAppName());
  }
  return osprintf_string("%s - %s", title, Gvx_GetAppName());
}

std::string Frame_CaptionText(HWND frame, const char* detail) {
  FrameState* state = Frame_GetState(frame);
  if (state == nullptr || state->current.file == nullptr) return Gvx_GetAppName();
  const FrameDoc& doc = state->current;
  if (doc.cd_tree_mode) {
    return osprintf_string(String_Load(kCaptionCdTree), static_cast<int>(doc.cd_tree_numbers[1]));
  }
  char title[kFramePathSize] = {};
  File_Split(doc.file_path.data(), nullptr, title, 0);
  const bool privatized = is_privatized(doc.file);
  if (privatized) File_SetExt(title, Label(337));
  std::string shown = detail != nullptr ? detail : "";
  // join (books, view framework): the book item's title and name, or string 1547 when the view's
  // record holds stored box positions.
  if (privatized) shown = String_Load(kCaptionPrivatized);
  return Frame_FormatCaption(title, shown.c_str());
}

void Frame_UpdateCaption(HWND frame, const char* detail) {
  SetWindowText(frame, Frame_CaptionText(frame, detail).c_str());
}
