/*
 * Builds the main window's title text from the frame's current document and view.
 * Frame_UpdateCaption asks Frame_CaptionText for the whole text each time, which picks the detail,
 * calling view_detail when the caller gives none, and has Frame_FormatCaption join the parts.
 * Nothing is remembered between calls, so a detail given once is lost at the next update without
 * it.
 */
#include "app/shell/frame/caption.h"

#include <cstdint>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/style_keys.h"
#include "platform/win/window.h"
#include "wrapper/files.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kCaptionCdTree = 1607;
constexpr unsigned kCaptionPrivatized = 50;
constexpr unsigned kCaptionCustomized = 1547;
// A book's own entry in the frame's book hooks, where no item is current.
constexpr std::uint16_t kNoItem = 0xFFFF;

bool is_privatized(FamilyFile* file) { return file != nullptr && Prefs_GetFlag4000(file) != 0; }

// The detail of the current view when its caller gives none: a book item view names its book
// and item (the item alone in a book without a title); a view whose settings hold moved boxes or
// placed items says that it is customized.
std::string view_detail(FrameState& state) {
  FamilyFile* file = state.current.file;
  const ShellCommandHooks& books = Shell_Hooks().commands;
  std::uint32_t book = 0;
  std::uint16_t item = kNoItem;
  // The book hooks may be unset, so all three are tested before the first is called; otherwise the
  // view is treated as an ordinary one.
  if (books.BookView_CurrentItem != nullptr && books.Book_GetTitle != nullptr &&
      books.BookView_GetItemName != nullptr &&
      books.BookView_CurrentItem(state, state.view, &book, &item) && item != kNoItem) {
    const std::string title = books.Book_GetTitle(file, book);
    const std::string name = books.BookView_GetItemName(file, book, item);
    // The precisions bound the detail's length: at most 100 characters for a name alone, or 50 + 3
    // + 50 = 103 with the book's title.
    if (title.empty()) return osprintf_string("%.100s", name.c_str());
    return osprintf_string("%.50s - %.50s", title.c_str(), name.c_str());
  }
  if (books.View_KindToStyleSet == nullptr || state.view_window == nullptr) return "";
  const int index = books.View_KindToStyleSet(state.view);
  // Index 0 means that the view has no style set to look into.
  if (index == 0) return "";
  const StyleSet set = Style_GetSet(file, index);
  if (Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions) != 0 ||
      Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems) != 0) {
    return String_Load(kCaptionCustomized);
  }
  return "";
}

}  // namespace

// A null detail and an empty one give the same result, so no empty brackets appear. Title "Smith"
// with detail "Album - Page 3" gives "Smith (Album - Page 3) - " and then the program's name.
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
    // The loaded text is itself the format, so its conversions must match the single int passed
    // here. The caller's detail plays no part in this mode.
    return osprintf_string(String_Load(kCaptionCdTree), static_cast<int>(doc.cd_tree_numbers[1]));
  }
  char title[kFramePathSize] = {};
  File_Split(doc.file_path.data(), nullptr, title, 0);
  const bool privatized = is_privatized(doc.file);
  if (privatized) File_SetExt(title, Label(337));
  std::string shown = detail != nullptr ? detail : "";
  if (shown.empty()) shown = view_detail(*state);
  // Comes last so that it replaces both the caller's detail and the view's own.
  if (privatized) shown = String_Load(kCaptionPrivatized);
  return Frame_FormatCaption(title, shown.c_str());
}

void Frame_UpdateCaption(HWND frame, const char* detail) {
  SetWindowText(frame, Frame_CaptionText(frame, detail).c_str());
}
