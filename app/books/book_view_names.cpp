// The default names of saved views, and the tests of which views can be saved as book items that
// the frame's menus and the saved-view dialogs ask.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/books/book_store.h"
#include "app/books/book_view.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/menu.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Menu command ids that BookView_UpdateFileMenu enables or grays.
constexpr int kCmdSaveView = 233;
constexpr int kCmdEditSavedView = 234;
constexpr int kCmdCloseBookItem = 235;
constexpr int kCmdSaveCustomView = 425;

// These two sets have no row in kTitles, because their titles depend on the view's settings and
// are built by calendar_title and timeline_title.
constexpr int kSetCalendar = 3;
constexpr int kSetTimeline = 47;
constexpr unsigned kStringCalendarTitle = 2884;
constexpr unsigned kStringTimelineTitle = 2899;
constexpr unsigned kStringSavedView = 2866;
// The calendar's multi-valued key 0: 150 and 151 are the values that change its title.
constexpr std::uint32_t kCalendarAncestors = 150;
constexpr std::uint32_t kCalendarDescendants = 151;

// With with_name set, the string is a format that receives the individual's formatted name;
// otherwise it is used as it stands.
struct TitleRow {
  int set;
  unsigned string;
  bool with_name;
};

// By the style set of the view's settings.
constexpr TitleRow kTitles[] = {
    {1, 2853, true},   {2, 2854, true},   {4, 2857, true},   {5, 2855, true},   {18, 2855, true},
    {8, 2860, false},  {9, 2856, true},   {12, 2864, false}, {16, 2792, true},  {19, 2892, false},
    {20, 2870, false}, {21, 2871, false}, {22, 2872, false}, {23, 2873, false}, {24, 2874, false},
    {25, 2903, false}, {26, 2904, false}, {32, 2862, true},  {33, 2863, true},  {34, 2861, true},
    {38, 2875, false}, {39, 2876, false}, {41, 2879, false}, {42, 2790, true},  {43, 2893, true},
    {44, 2894, true},  {45, 2895, true},  {46, 2902, true},  {49, 2901, false}, {50, 2791, false},
    {54, 3234, true},
};

// Kept apart from kTitles, and the two differ: 16 and 41 have a title row but cannot be saved,
// while 36 and 37 can be saved without a row and so get the general saved-view string.
constexpr int kSavableSets[] = {1,  2,  3,  4,  5,  8,  9,  12, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                32, 33, 34, 36, 37, 38, 39, 42, 43, 44, 45, 46, 47, 49, 50, 54};

// Cuts the text to size - 1 bytes and ends it with a zero: "Family" with size 5 becomes "Fami".
// With size 0 nothing is written, not even the terminator.
void copy_out(const std::string& text, char* out, std::size_t size) {
  if (size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Picks one of three consecutive strings from the values under key 0, then formats it with the
// generation count. The values are read by position and the first zero ends them, so anything
// stored after a gap is not seen. Without settings the base string and a count of 0 are used.
std::string calendar_title(FamilyFile* file, StyleSet settings) {
  unsigned id = kStringCalendarTitle;
  if (settings != 0) {
    for (std::uint32_t n = 0; n <= kStyleLastPositional; ++n) {
      const std::uint32_t value = Style_GetValue(file, settings, 0, 0, StyleKey_Make(0, n));
      if (value == 0) break;
      if (value == kCalendarAncestors) id += 1;
      if (value == kCalendarDescendants) id += 2;
    }
  }
  // 150 alone gives 2885 and 151 alone 2886. Both together would add 3 and reach 2887, outside the
  // three titles, so the sum is held at 2886.
  id = std::min(id, kStringCalendarTitle + 2);
  const std::uint32_t generations =
      settings != 0 ? Style_GetValue(file, settings, 0, 0, kStyleKeyGenerationCount) : 0;
  return osprintf_string(String_Load(id), static_cast<int>(generations));
}

// The stored title counts only when the automatic title is switched off and the text is not empty;
// in the other cases the standard timeline string is returned.
std::string timeline_title(FamilyFile* file, StyleSet settings) {
  if (settings != 0 && Style_GetValue(file, settings, 0, 0, kStyleKeyAutoTitle) == 0) {
    char title[kBookTextSize] = {};
    Style_GetString(file, settings, 0, 0, kStyleKeyTitleIndividual, title, sizeof title);
    if (title[0] != '\0') return title;
  }
  return String_Load(kStringTimelineTitle);
}

const FrameState* names_state_of(HWND frame) {
  return frame != nullptr ? Frame_GetState(frame) : nullptr;
}

}  // namespace

// The settings matter only for sets 3 and 47, and the individual only for rows with a name. A set
// without a row still gets a title, so out is filled for every set as long as size is not 0.
// Returning out lets the call stand inside an expression.
char* BookItem_DefaultTitle(FamilyFile* file, std::uint32_t individual, StyleSet settings,
                            int style_set, char* out, std::size_t size) {
  std::string text;
  if (style_set == kSetCalendar) {
    text = calendar_title(file, settings);
  } else if (style_set == kSetTimeline) {
    text = timeline_title(file, settings);
  } else {
    const auto row = std::find_if(std::begin(kTitles), std::end(kTitles),
                                  [&](const TitleRow& r) { return r.set == style_set; });
    if (row == std::end(kTitles)) {
      text = String_Load(kStringSavedView);
    } else if (row->with_name) {
      const std::string name = Ind_FormatName(file, individual, 0, 0, 1, 0);
      text = osprintf_string(String_Load(row->string), name.c_str());
    } else {
      text = String_Load(row->string);
    }
  }
  copy_out(text, out, size);
  return out;
}

// The saved-view book is simply the first entry under the root record, so reordering the books
// changes which one it is. 0 means no file or no books.
std::uint32_t Book_SavedViewBook(FamilyFile* file) {
  if (file == nullptr || Book_Count(file) == 0) return 0;
  return Book_GetEntry(file, kBooksRootRecord, 0);
}

// The test for 0 is needed because Book_SavedViewBook also answers 0 when there is no book, and 0
// would then match.
bool Book_IsSavedViewBook(FamilyFile* file, std::uint32_t book) {
  return book != 0 && book == Book_SavedViewBook(file);
}

// Book 0 stands for the saved-view book. If there is none either, the count is 0 and the store is
// not asked.
std::uint32_t BookView_OutlineCount(FamilyFile* file, std::uint32_t book) {
  if (book == 0) book = Book_SavedViewBook(file);
  return book != 0 ? Book_GetOutlineCount(file, book) : 0;
}

bool BookView_HasOutline(FamilyFile* file, std::uint32_t book) {
  return BookView_OutlineCount(file, book) != 0;
}

bool BookView_CanSaveSet(int set) {
  return std::find(std::begin(kSavableSets), std::end(kSavableSets), set) != std::end(kSavableSets);
}

// Set 0 counts as plain here but is missing from kSavableSets, whereas 36 and 37 are in both.
bool BookView_IsPlainSet(int set) { return set == 0 || set == 36 || set == 37; }

// A busy frame is refused whatever its view, so the save commands stay gray until it has finished.
bool BookView_CanSaveWnd(HWND frame) {
  const FrameState* state = names_state_of(frame);
  if (state == nullptr || Frame_IsBusy(frame)) return false;
  return BookView_CanSaveSet(View_KindToStyleSet(state->view));
}

bool BookView_IsPlainKindWnd(FamilyFile* file, HWND frame) {
  const FrameState* state = names_state_of(frame);
  return file != nullptr && state != nullptr &&
         BookView_IsPlainSet(View_KindToStyleSet(state->view));
}

// A single book with no outline entries leaves nothing to edit. A second book is enough to allow
// it, even when the saved-view book is empty.
bool BookView_CanEditSavedViews(FamilyFile* file) {
  return file != nullptr && (BookView_HasOutline(file, 0) || Book_Count(file) > 1);
}

// Sets the state of all four commands on each call, so a menu left over from another view or file
// is brought up to date. The two save commands share one condition.
void BookView_UpdateFileMenu(FamilyFile* file, HWND frame, HMENU menu) {
  if (menu == nullptr) return;
  const bool item = BookView_IsCurrentWnd(file, frame);
  const bool can_save = file != nullptr && BookView_CanSaveWnd(frame);
  EnableMenuItem(menu, kCmdSaveView, MF_BYCOMMAND | (can_save ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, kCmdSaveCustomView, MF_BYCOMMAND | (can_save ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, kCmdCloseBookItem, MF_BYCOMMAND | (item ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, kCmdEditSavedView,
                 MF_BYCOMMAND | (BookView_CanEditSavedViews(file) ? MF_ENABLED : MF_GRAYED));
}
