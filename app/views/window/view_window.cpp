/*
 * Runs the common view window: it joins a view record to its window, answers the window's
 * messages, paints the document and keeps the status bar, tool bar and caption in step with it.
 * View_CreateWindow hands the record to WM_CREATE, which reads the settings and builds the
 * contents. Later messages find the record through the window's state and go to input, scrolling,
 * painting or rebuilding. The kind's own procedure is reached by messages to the view's window,
 * for example to build or to draw the body. A cancelled build leaves the view busy until a later
 * rebuild clears that state.
 */
#include "app/views/window/view_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/caption.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_positions.h"
#include "app/views/boxes/placed_draw.h"
#include "app/views/boxes/placed_objects.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/font_table.h"
#include "app/views/draw/page_background.h"
#include "app/views/print/pdf_export.h"
#include "app/views/print/print_job.h"
#include "app/views/print/view_page_geometry.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_input.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_menu_state.h"
#include "app/views/window/view_messages.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Status-bar texts.
constexpr unsigned kTextCustomized = 1547;
constexpr unsigned kTextSizeInches = 1624;
constexpr unsigned kTextSizeCm = 1625;
constexpr unsigned kTextPageGrid = 1626;
constexpr unsigned kTextCount = 1627;
constexpr unsigned kTextAllShown = 1628;
constexpr unsigned kTextSelectedShown = 1629;
constexpr unsigned kTextOptionA = 1630;
constexpr unsigned kTextOptionB = 1631;
constexpr unsigned kTextSelected = 1632;
constexpr unsigned kTextGenerations = 1633;
constexpr unsigned kTextMapOn = 15732;
constexpr unsigned kTextMapOff = 15733;

// A COLORREF keeps red in its low byte, so this is red 255, green 255, blue 128, a light yellow.
constexpr COLORREF kSelectedOnlyTint = 0x80FFFF;
constexpr int kStatusNameFormat = 30;

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }
// A view hosted in a dialog has no frame of its own to tell about itself.
HWND frame_of(const ViewState* v) {
  return v->owner != nullptr && v->hosted == 0 ? v->owner->owner : nullptr;
}
// Null for a hosted view as well as for one without an owner. View_CreateWindow then sets no panes
// and View_UpdateStatusBar returns early.
HWND status_bar_of(const ViewState* v) {
  return v->owner != nullptr && v->hosted == 0 ? v->owner->status_bar : nullptr;
}

// A set of 0 stands for the view's own set. Without a family file the answer is 0, which a caller
// cannot tell from a stored 0: the zoom, for instance, then reads as 0, fit the window.
std::uint32_t setting(const ViewState* v, StyleKey key, StyleSet set = 0) {
  FamilyFile* file = file_of(v);
  if (file == nullptr) return 0;
  return Style_GetValue(file, set != 0 ? set : v->styleSet, 0, 0, key);
}

bool is_one_of(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}
// The middle test takes in a whole range of kind numbers, so a kind numbered between its two ends
// counts as a column report without being named here. The pane widths, the pane layout and the
// status texts all depend on this answer.
bool is_column_report(int kind) {
  return kind == kViewKindKinshipReport || kind == kViewKindCalendar ||
         kind == kViewKindCustomListReport ||
         (kind >= kViewKindKinshipRelationshipsOnly && kind <= kViewKindAlternateFactsReport) ||
         kind == kViewKindKithseekReport || kind == kViewKindResearchJournal;
}
bool is_tree_kind(int kind) {
  return is_one_of(
      kind, {kViewKindAncestorTree, kViewKindDescendantTree, kViewKindFanAncestorChart,
             kViewKindFanDescendantChart, kViewKindFanHourglassChart, kViewKindHourglassTree,
             kViewKindVerticalAncestorTree, kViewKindAllInOneTree, kViewKindStandardPedigree});
}

std::string page_grid_text(std::uint32_t across, std::uint32_t down) {
  return osprintf_string(String_Load(kTextPageGrid), static_cast<int>(across),
                         static_cast<int>(down));
}
// The count pane: the ancestor and descendant trees count their boxes, the fans, the all-in-one
// tree, the hourglass and vertical trees and the outline the generations they show.
bool counts_generations(int kind) {
  return is_one_of(kind, {kViewKindFanAncestorChart, kViewKindFanDescendantChart,
                          kViewKindFanHourglassChart, kViewKindHourglassTree,
                          kViewKindVerticalAncestorTree, kViewKindAllInOneTree,
                          kViewKindOutlineDescendantTree});
}
std::string count_text(int kind, int count) {
  return osprintf_string(String_Load(counts_generations(kind) ? kTextGenerations : kTextCount),
                         count);
}

// The wider of two texts in the status font.
int wider(unsigned a, unsigned b) {
  return std::max(StatusBar_MeasureText(1, String_Load(a)),
                  StatusBar_MeasureText(1, String_Load(b)));
}

// The pane widths of a kind's layout, measured on sample texts (negated pixel widths, the first
// pane 100).
std::vector<std::int32_t> pane_specs(int kind, bool english) {
  const int page = StatusBar_MeasureText(1, count_text(kind, 999).c_str());
  const int grid = StatusBar_MeasureText(1, page_grid_text(99, 99999).c_str());
  // The sample is 999 * 2400 units, that is 999 inches each way. In centimetres the same size
  // reads 2537.5, so the metric text is measured with its additional digit.
  const int size = StatusBar_MeasureText(1, View_SizeText(999 * 2400, 999 * 2400, english).c_str());
  const int selection = wider(kTextAllShown, kTextSelectedShown);
  const int option = wider(kTextOptionA, kTextOptionB);
  const int map = wider(kTextMapOn, kTextMapOff);
  // The number of widths returned for a kind must equal the pane count View_StatusLayout gives for
  // it, because View_CreateWindow passes that count together with this vector's bare data pointer.
  // A kind added to one function has to be added to the other.
  if (kind == kViewKindLabelsAndCards) return {100, -selection, -option, -grid};
  if (is_column_report(kind)) return {100, -selection, -grid};
  // The timeline's second pane shows its size, as the trees' does: measured on the same sample,
  // which holds the four-digit heights of a timeline of thousands as well.
  if (kind == kViewKindTimeline) return {100, -selection, -size};
  if (is_one_of(kind, {kViewKindFamilyGroupSheet, kViewKindPicturePage, kViewKindBookIndex,
                       kViewKindBookContents}))
    return {100, -grid};
  if (is_tree_kind(kind)) return {100, -page, -size};
  if (kind == kViewKindOutlineDescendantTree) return {100, -page, -grid};
  if (kind == kViewKindMap) return {100, -selection, -map};
  if (kind == kViewKindBooksWindow) return {90, 10};
  if (is_one_of(kind, {kViewKindRegisterReport, kViewKindNgsReport, kViewKindAhnentafelReport}))
    return {100, -grid};
  return {};
}

void set_text(HWND bar, int pane, const std::string& text, bool now) {
  StatusBar_SetText(bar, pane, text.c_str(), now ? 1 : 0);
}

// The selection pane of the reports, the timeline and the map: everyone, or only the selected
// individuals (tinted for the kinds that ask for it).
void selection_pane(ViewState* v, HWND bar, int pane, bool tint, bool now) {
  // The group shown: 1 is everybody (the settings' default), 0 none chosen; any other group
  // (the common group, a stored group) is a selection.
  const std::uint32_t group = setting(v, kStyleKeyGroup);
  const bool selected_only = group != 0 && group != 1;
  set_text(bar, pane, String_Load(selected_only ? kTextSelectedShown : kTextAllShown), now);
  if (tint) StatusBar_SetPaneBrush(bar, pane, selected_only ? 0 : 1, 0, kSelectedOnlyTint, now);
}

// Paint-time state that goes back whatever happens while the kind draws.
class PaintScope {
 public:
  // BeginPaint and EndPaint run even when nothing is going to be drawn. Without them the update
  // region would stay invalid and Windows would keep sending WM_PAINT.
  PaintScope(HWND window, ViewState* view) : window_(window), view_(view) {
    hdc_ = BeginPaint(window, &paint_);
  }
  // The view's fields are put back only if Begin ran, so a nested paint that was refused does not
  // clear the dc of the outer one. The device is freed before EndPaint because it was made on the
  // HDC that EndPaint gives back.
  ~PaintScope() {
    if (device_ != nullptr) {
      view_->dc = nullptr;
      view_->idle = 1;
      G32_FreeDC(device_);
    }
    EndPaint(window_, &paint_);
  }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC hdc() const { return hdc_; }
  const RECT& area() const { return paint_.rcPaint; }
  // Clearing idle makes View_Paint refuse to draw if it is entered again before this scope ends.
  // Setting the record's dc is what lets View_DrawDocument draw at all.
  G32Device* Begin() {
    device_ = G32_AllocateDC(hdc_);
    view_->idle = 0;
    view_->dc = device_;
    return device_;
  }

 private:
  HWND window_;
  ViewState* view_;
  PAINTSTRUCT paint_{};
  HDC hdc_ = nullptr;
  G32Device* device_ = nullptr;
};

// One-pixel lines along the client edges where the window ends with the document.
void draw_edges(HWND window, HDC hdc, const ViewState* v) {
  if (v->popup != 0) return;
  RECT c{};
  GetClientRect(window, &c);
  HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
  // The client rectangle's right and bottom lie just outside the window, so a client 800 pixels
  // wide gets its lines at x 0 and 799. LineTo leaves out its end point, which is why the lines
  // may run to c.bottom and c.right themselves.
  if (v->hScrollShown == 0) {
    for (int x : {0, static_cast<int>(c.right) - 1}) {
      MoveToEx(hdc, x, 0, nullptr);
      LineTo(hdc, x, c.bottom);
    }
  }
  // In page mode at zoom 0 the top and bottom lines are drawn even while a vertical scroll bar is
  // shown.
  if (v->vScrollShown == 0 || (v->pageMode != 0 && v->zoom == 0)) {
    for (int y : {0, static_cast<int>(c.bottom) - 1}) {
      MoveToEx(hdc, 0, y, nullptr);
      LineTo(hdc, c.right, y);
    }
  }
  SelectObject(hdc, old);
}

// The paint rectangle in logical units of the origin just set, grown by 5 units on every side.
RECT logical_paint_rect(G32Device* dc, const RECT& device) {
  POINT p[2] = {{device.left, device.top}, {device.right, device.bottom}};
  G32_DPtoLP(dc, p, 2);
  return {p[0].x - 5, p[0].y - 5, p[1].x + 5, p[1].y + 5};
}

// Off-screen and hosted views leave the caption alone: it belongs to the view the frame itself
// shows.
void update_caption(ViewState* v) {
  if (v->offscreen == 0 && frame_of(v) != nullptr) Frame_UpdateCaption(frame_of(v), "");
}

// The common procedure's creation: the record joins the window, the settings are read and the
// contents built. Any error makes the creation fail.
void on_create(HWND window, ViewState* v) {
  // The window and the record are tied together before anything else, since the calls below reach
  // the record through the window and send messages to v->hwnd.
  v->hwnd = window;
  Wnd_SetState(window, v);
  if (v->offscreen == 0 && frame_of(v) != nullptr) {
    if (FrameState* frame = Frame_GetState(frame_of(v))) frame->view_window = window;
  }
  FamilyFile* file = file_of(v);
  // The style set has to be known before the first call of setting, which reads from v->styleSet
  // when it is given no other set.
  v->styleSet = file != nullptr ? Style_GetSet(file, v->styleSetIndex) : 0;
  v->bookItem = setting(v, kStyleKeyBookItem);
  if (v->bookItem != 0) {
    v->itemStyleSet = setting(v, kStyleKeyItemSet);
    v->book = setting(v, kStyleKeyBook);
    // Only the low 16 bits are the index: a stored 0x10003 gives item 3.
    v->bookItemIndex = setting(v, kStyleKeyBookItemIndex) & 0xFFFF;
  } else {
    v->itemStyleSet = v->styleSet;
  }
  // The scroll pane of an embedded, hosted or book item view belongs to the window around the
  // view, that of an ordinary view to the frame. A view without a frame falls back to its parent
  // window.
  HWND pane_parent =
      v->embedded != 0 || v->hosted != 0 || v->bookItem != 0 ? GetParent(window) : frame_of(v);
  if (pane_parent == nullptr) pane_parent = GetParent(window);
  v->scroll = ScrollPane_Create(pane_parent, window);

  // The record can outlive its window and be used again, so sizes left by an earlier window are
  // cleared before the new layout is worked out.
  v->layoutWidth = v->layoutHeight = 0;
  v->docWidth = v->docHeight = 0;
  v->docOriginX = v->docOriginY = 0;
  v->margins = {};
  std::fill(std::begin(v->marginInches), std::end(v->marginInches), 0.0f);

  // The zoom is in percent and the scale in hundredths of a percent, so a zoom of 75 gives 7500. A
  // zoom of 0 gives a scale of 0 here. The scale has 16 bits, which holds zooms up to 655 percent
  // (65500).
  v->zoom = v->popup != 0 ? 100 : static_cast<std::uint16_t>(setting(v, kStyleKeyZoom));
  v->scale = static_cast<std::uint16_t>(v->zoom * 100);
  v->showPageLines = setting(v, kStyleKeyPageLines) != 0 ? 1 : 0;
  v->idle = 1;
  v->blankChart = 0;
  v->printWord2 = 1;
  v->ignoreEmpty = Ini_GetBool("Options", "IgnoreEmpty", 0) != 0 ? 1 : 0;
  v->centerIfEmpty = Ini_GetBool("Options", "CenterIfEmpty", 1) != 0 ? 1 : 0;
  v->stretchObjects = Ini_GetBool("Options", "StretchObjects", 1) != 0 ? 1 : 0;
  v->lastCommand = -1;
  // Placed pictures and captions are the view's from its creation; the box lists come with
  // the tree's layout.
  v->nextItemId = 1;
  if (file != nullptr && v->styleSet != 0) BoxPos_LoadForView(v, v->styleSet, kBoxPosPlacedKind);

  // While this flag is set View_Paint draws nothing but the edges, so a flag left from the
  // record's last window must not carry over.
  v->relayoutPending = 0;
  if (v->offscreen == 0 || v->bookLayout != 0 || v->kind == kViewKindCustomListReport)
    Font_ResetObjects();
  // View_UpdateStatusBar does nothing until this is set. It therefore comes before the build,
  // which ends by writing the status bar.
  v->created = 1;

  // A popup view is only built, at the fixed zoom of 100 set above; page setup and scrolling to
  // the current box are for the other views.
  if (v->popup != 0) {
    View_Rebuild(v);
    return;
  }
  View_PageSetup(v);
  View_ScrollToCurrent(window, v, 0);
  // A book item's view finds the item's settings standing in for its set: the books' walk made
  // them so before it made the view (app/books), and takes them back after it.
}

// Releases what the window's life added to the record, but not the record itself, which belongs to
// its owner. It needs the record still attached to the window, so View_WndProc clears the window's
// state only afterwards.
void on_destroy(HWND window, ViewState* v) {
  if (frame_of(v) != nullptr) {
    FrameState* frame = Frame_GetState(frame_of(v));
    // The frame's pointer is cleared only while it still names this window. If another view has
    // registered itself in the meantime, its entry stays.
    if (frame != nullptr && frame->view_window == window) frame->view_window = nullptr;
  }
  // A book item's page count is the books' walk's to store: it measures the view before it goes.
  if (v->offscreen == 0 && v->kind != kViewKindCustomListReport) Font_ReleaseAll();
  ScrollPane_Destroy(&v->scroll);
  ViewText_Free(v);
  BoxPos_FreeCopy(&v->positions);
  BoxPos_FreeCopy(&v->placedItems);
  View_EndBoxDrag(window);
  View_FreePrinter(v);
  // The record lives on after its window, and these two fields say so: with created at 0 the
  // status bar is left alone, and with a null hwnd View_PostToolbarId posts nothing.
  v->created = 0;
  v->hwnd = nullptr;
}

// Tab and printable characters go to the tool bar's name field when the bar has one.
void on_char(ViewState* v, UINT character, LPARAM key_data) {
  if (character == VK_ESCAPE || frame_of(v) == nullptr) return;
  if (character != VK_TAB && character < 32) return;
  HWND frame = frame_of(v);
  auto bar = reinterpret_cast<HWND>(Window_SendMessage(frame, kMsgFrameWindowOf, 1, 0));
  if (bar == nullptr) return;
  if ((Window_SendMessage(bar, kTbarMsgGetFlags, 0, 0) & kTbarFlagNameRow) == 0) return;
  // The frame is first told of the bar when it does not already name it as window 2, so the focus
  // is settled before the character arrives. A first letter typed over the view thus reaches the
  // name field instead of being lost.
  if (reinterpret_cast<HWND>(Window_SendMessage(frame, kMsgFrameWindowOf, 2, 0)) != bar) {
    Window_SendMessage(frame, kMsgFrameFocusReport, 2, reinterpret_cast<LPARAM>(bar));
  }
  // Tab only brings the focus to the bar; other characters are passed on as typed.
  if (character != VK_TAB) Window_SendMessage(bar, WM_CHAR, character, key_data);
}

}  // namespace

// Widths and heights are divided by 2400 to get inches and shown with one decimal. For example
// 24000 by 4800 units gives 10.0" and 2.0", or 25.4 and 5.1 in centimetres. Even the largest
// 32-bit size, about 1789569.7 inches, fits the 32-byte buffers.
std::string View_SizeText(std::uint32_t width, std::uint32_t height, bool english) {
  char w[32];
  char h[32];
  const float inches_w = static_cast<float>(width) / 2400.0f;
  const float inches_h = static_cast<float>(height) / 2400.0f;
  if (english) {
    std::snprintf(w, sizeof w, "%.1f\"", static_cast<double>(inches_w));
    std::snprintf(h, sizeof h, "%.1f\"", static_cast<double>(inches_h));
  } else {
    std::snprintf(w, sizeof w, "%.1f", static_cast<double>(Unit_InchToCm(inches_w)));
    std::snprintf(h, sizeof h, "%.1f", static_cast<double>(Unit_InchToCm(inches_h)));
  }
  // The numbers are written with a dot first and then changed to the user's decimal mark.
  Locale_DotToDecimal(w);
  Locale_DotToDecimal(h);
  return osprintf_string(String_Load(english ? kTextSizeInches : kTextSizeCm), w, h);
}

// Gives the string id of the message View_SetBusy shows for a kind, or 0 for a kind without one,
// such as the fan charts. On 0 the view becomes busy without a message box.
unsigned View_BusyMessage(int kind) {
  switch (kind) {
    case kViewKindAncestorTree:
    case kViewKindVerticalAncestorTree:
    case kViewKindStandardPedigree:
      return 2453;
    case kViewKindDescendantTree:
      return 2455;
    case kViewKindOutlineDescendantTree:
      return 2461;
    case kViewKindKinshipReport:
    case kViewKindKinshipRelationshipsOnly:
      return 2457;
    case kViewKindCalendar:
      return 2462;
    case kViewKindLabelsAndCards:
      return 2463;
    case kViewKindHourglassTree:
      return 2471;
    case kViewKindTimeline:
      return 2469;
    case kViewKindAllInOneTree:
      return 2475;
    default:
      return kind == kViewKindCustomListReport ||
                     (kind >= kViewKindDataErrorsReport && kind <= kViewKindAlternateFactsReport)
                 ? 2459
                 : 0;
  }
}

// Pane counts must agree with the widths from pane_specs and with the pane numbers
// View_UpdateStatusBar writes to. A count of 0 makes View_CreateWindow leave the bar's panes as
// they are.
ViewStatusLayout View_StatusLayout(int kind) {
  if (kind == kViewKindLabelsAndCards) return {0, 4};
  if (kind == kViewKindTimeline || is_column_report(kind)) return {0, 3};
  if (is_one_of(kind, {kViewKindFamilyGroupSheet, kViewKindPicturePage, kViewKindBookIndex,
                       kViewKindBookContents}))
    return {4, 2};
  if (is_tree_kind(kind) || kind == kViewKindOutlineDescendantTree || kind == kViewKindMap)
    return {4, 3};
  if (kind == kViewKindBooksWindow) return {4, 2};
  if (is_one_of(kind, {kViewKindRegisterReport, kViewKindNgsReport, kViewKindAhnentafelReport}))
    return {0, 2};
  return {0, 0};
}

// The record must be filled in, head included, before this call, because WM_CREATE refuses one
// without the size word and magic. An off-screen view comes back unshown and without the focus.
HWND View_CreateWindow(ViewState* record, ViewProc procedure) {
  FamilyFile* file = file_of(record);
  if (file != nullptr) Undo_Begin(file, 0);
  // The frame's view creator tells the search context of the new view (3 and then 2 for a view
  // without the find dialog), so that no search result refers to a view about to change.
  if (record->offscreen == 0 && status_bar_of(record) != nullptr) {
    // The panes are divided up before the window is made, since the build during WM_CREATE already
    // writes texts into them.
    const ViewStatusLayout layout = View_StatusLayout(record->kind);
    const bool english = file == nullptr || Prefs_GetMeasureSystem(file) == 1;
    const std::vector<std::int32_t> specs = pane_specs(record->kind, english);
    if (layout.panes != 0) {
      StatusBar_SetPanes(status_bar_of(record), layout.option, layout.panes, specs.data());
    }
  }
  const DWORD style = record->popup != 0 ? WS_POPUP : WS_CHILD | WS_CLIPSIBLINGS;
  // The window starts with no size. The record travels as the creation parameter, which is how
  // WM_CREATE finds it before the window has any state.
  HWND window = Wnd_Create(0, "", style, 0, 0, 0, 0, frame_of(record), nullptr, procedure, record);
  if (record->offscreen != 0) return window;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  if (record->scroll != nullptr) ScrollPane_Update(record->scroll);
  View_UpdateStatusBar(record, true, true);
  // This brings WM_SETFOCUS to the view, which may hand the focus straight on to the tool bar.
  SetFocus(window);
  return window;
}

// The way into View_WndProc for a kind's procedure. An error of level 2 or lower ends here: it is
// cleared and the message answers 0. A graver one is raised again for the caller's guard.
LRESULT View_SafeDispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = View_WndProc(window, message, wparam, lparam); });
  if (code == 0) return result;
  if (ErrorLevel(code) <= 2) {
    ErrorClear();
    return 0;
  }
  ErrorLongJmp(code);
}

LRESULT View_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Creation comes before the state lookup because only on_create attaches the record. Messages
  // that Windows sends earlier, such as WM_NCCREATE, find no state and get the default handling,
  // as do those after WM_DESTROY has detached it.
  if (message == WM_CREATE) {
    auto* record = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
    // A result of -1 from WM_CREATE makes Windows destroy the window and the creation fail.
    if (!View_IsState(record)) return -1;
    ErrorFrame frame;
    // The error stays pending: the creator raises it again once the window is gone.
    if (frame.Run([&] { on_create(window, record); }) != 0) return -1;
    return 0;
  }
  ViewState* v = View_GetState(window);
  if (v == nullptr) return DefWindowProc(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      on_destroy(window, v);
      Wnd_SetState(window, nullptr);
      return 0;
    case WM_SETFOCUS: {
      View_UpdateStatusBar(v, true, true);
      HWND frame = frame_of(v);
      if (frame == nullptr) return 0;
      auto first = reinterpret_cast<HWND>(Window_SendMessage(frame, kMsgFrameWindowOf, 1, 0));
      auto second = reinterpret_cast<HWND>(Window_SendMessage(frame, kMsgFrameWindowOf, 2, 0));
      // When the frame names the same window for both requests, the focus goes on to it at once
      // and the view does not keep it.
      if (first != nullptr && first == second) SetFocus(first);
      return 0;
    }
    case WM_KILLFOCUS:
      View_UpdateStatusBar(v, false, true);
      return 0;
    case WM_PAINT:
      View_Paint(window, v);
      return 0;
    case WM_WININICHANGE:
      if (file_of(v) != nullptr) Undo_Begin(file_of(v), 0);
      View_PageSetup(v);
      return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      // Pictures are drawn in true colour: there is no palette to realise.
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      View_OnKey(window, static_cast<UINT>(wparam), message == WM_KEYDOWN);
      return 0;
    case WM_TIMER:
      View_OnTimer(window, wparam);
      return 0;
    case WM_CHAR:
      on_char(v, static_cast<UINT>(wparam), lparam);
      return 0;
    case WM_COMMAND:
      View_OnCommand(window, LOWORD(wparam), lparam, HIWORD(wparam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // A nonzero lParam means the message comes from a scroll bar control; only the window's own
      // bars are handled here.
      if (lparam != 0 || v->scroll == nullptr) return 0;
      const int axis = message == WM_VSCROLL ? 1 : 0;
      const int code = LOWORD(wparam);
      // The message carries just 16 bits of thumb position, so the scroll pane turns them into a
      // position in its own range.
      const int position = ScrollPane_PosFromThumb(v->scroll, HIWORD(wparam), axis);
      View_Scroll(window, v, axis, code, position);
      return 0;
    }
    case WM_INITMENUPOPUP:
      View_OnInitMenuPopup(window, reinterpret_cast<HMENU>(wparam), LOWORD(lparam),
                           HIWORD(lparam) != 0);
      return 0;
    case WM_RBUTTONDOWN:
      Aq_record_feature("Rt Mouse Click");
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
      // A double click is passed on as a left press with the double flag set, so the press code
      // needs to know only the button-down messages.
      View_OnMousePress(window, message == WM_LBUTTONDBLCLK, GET_X_LPARAM(lparam),
                        GET_Y_LPARAM(lparam), wparam,
                        message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message);
      return 0;
    case WM_MOUSEMOVE:
      View_OnMouseMove(window, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), wparam);
      return 0;
    case WM_LBUTTONUP:
      View_OnLeftUp(window);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel delta is signed, negative when turned towards the user, hence the cast. Unlike
      // the button messages, the wheel message gives the pointer in screen coordinates.
      View_OnWheel(window, static_cast<SHORT>(HIWORD(wparam)), GET_X_LPARAM(lparam),
                   GET_Y_LPARAM(lparam));
      return 0;
    case kMsgViewMayAct:
      return 1;
    case kMsgViewLayout:
      View_Layout(window, false, v->zoom);
      return 0;
    case kMsgViewTakesCommand:
      return lparam == 0 && (wparam == 120 || wparam == 122) ? 1 : 0;
    case kMsgViewStatus:
      View_UpdateStatusBar(v, wparam != 0, lparam != 0);
      return 0;
    case kMsgViewRecreateFonts:
      // The item fonts are made again at the size last asked for; the kind hears 2037.
      View_LoadItemFonts(v, v->items.fontSizeOverride);
      return 0;
    case kMsgViewReload:
      View_Rebuild(v);
      return 1;
    case kMsgViewBusy:
      return v->busy;
    case kMsgViewHasObject:
      // On the box trees the selected object is the current placed picture or caption.
      return View_IsBoxTreeKind(v->kind) ? static_cast<LRESULT>(PlacedObj_CurrentAttachment(v)) : 0;
    case kMsgViewExportFile:
      return Pdf_ExportFile(v, reinterpret_cast<const char*>(lparam));
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// Paints the pages or the single surface that the update region touches. Entered again while a
// paint is under way, it only validates the region, because the outer paint has set idle to 0.
void View_Paint(HWND window, ViewState* v) {
  std::optional<WaitCursorScope> busy;
  if (!View_IsBoxTreeKind(v->kind)) busy.emplace();
  {
    PaintScope paint(window, v);
    if (v->idle != 0 && Paint_Allowed() != 0) {
      G32Device* dc = paint.Begin();
      v->pageRect = paint.area();
      draw_edges(window, paint.hdc(), v);
      if (v->relayoutPending == 0) {
        if (v->pageMode != 0) {
          // The last page in sight may lie beyond the end of the document, so it is limited to the
          // pages there are. If the first visible page is past that too, nothing is drawn.
          const std::uint32_t last = std::min(View_LastVisiblePage(window), v->pagesDown);
          for (std::uint32_t page = View_FirstVisiblePage(window); page <= last; ++page) {
            View_SetPageOrigin(window, dc, page);
            RECT r = logical_paint_rect(dc, paint.area());
            // The body's coordinates start below the title, since View_DrawDocument moves the
            // origin down by the title's height. The paint rectangle is moved to match: with a
            // title of 480 units, a top of 1000 becomes 520 for the body.
            r.top -= static_cast<std::int32_t>(v->titleHeight);
            r.bottom -= static_cast<std::int32_t>(v->titleHeight);
            v->pageRect = r;
            v->page = page;
            v->pageWord = 0;
            View_DrawDocument(v);
            if (v->showPageLines != 0) View_DrawPageLines(window, dc);
          }
        } else {
          View_SetOrigin(window, dc);
          v->pageRect = logical_paint_rect(dc, paint.area());
          View_DrawDocument(v);
          if (v->showPageLines != 0) View_DrawGridLines(window, dc);
        }
      }
    }
  }
  // This comes after the paint scope has closed, as idle must be 1 again for the nested paint.
  // While a layout is pending, the first paint erases the window once more through UpdateWindow.
  // Clearing repaintPending beforehand stops the second paint from asking for a third.
  if (v->relayoutPending != 0 && v->repaintPending != 0) {
    v->repaintPending = 0;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
}

// Draws one page, or the whole surface, on the record's dc in layers: background, title, footnote,
// book header, body, placed items. The origin stays moved below the title and header on return, so
// a caller sets it afresh before each page, as View_Paint does.
void View_DrawDocument(ViewState* v) {
  if (v->busy != 0 || v->dc == nullptr) return;
  // The tree's background picture lies under everything else of the document.
  if (View_IsBackgroundPictureKind(v->kind)) {
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, v->dc, v->dc, 1, nullptr, 0);
    View_DrawBackgroundPicture(v, &ctx, v->docOriginY, v->docOriginX,
                               static_cast<std::int32_t>(v->docHeight),
                               static_cast<std::int32_t>(v->docWidth));
    DrawCtx_End(&ctx);
  }
  const bool title = v->bookItem != 0 ? v->bookShowTitle != 0 : v->showTitle != 0;
  // The test for a page bottom belongs only to views outside a book; for a book item its own flag
  // alone decides.
  const bool footnote =
      v->bookItem != 0 ? v->bookShowFootnote != 0 : v->showFootnote != 0 && View_HasPageBottom(v);
  // A page printed as an item of a book carries the book's header line above its body.
  const bool header = v->bookItem != 0 && v->bookLayout != 0 && v->bookSkipBody == 0;
  if (title || footnote || header) {
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, v->dc, v->dc, 1, nullptr, 0);
    if (title) {
      View_DrawTitleBlock(v, &ctx);
      // This move is kept, so that everything drawn later lies below the title. With a title of
      // 300 units, the body's y 0 lands 300 units down the page.
      G32_OffsetWindowOrgEx(v->dc, 0, -static_cast<std::int32_t>(v->titleHeight), nullptr);
    }
    if (footnote) {
      const auto below = static_cast<std::int32_t>(v->setupHeight);
      // The footnote goes below the body's height, and the move is taken back so the body itself
      // is not shifted by it.
      G32_OffsetWindowOrgEx(v->dc, 0, -below, nullptr);
      ChartPage_DrawSecondBlock(&ctx, v);
      G32_OffsetWindowOrgEx(v->dc, 0, below, nullptr);
    }
    if (header) {
      // The header's height is known only once it has been drawn; the body then starts beneath it.
      const std::int32_t height = ChartPage_DrawTopBlock(&ctx, v);
      if (height != 0) G32_OffsetWindowOrgEx(v->dc, 0, -height, nullptr);
    }
    DrawCtx_End(&ctx);
  }
  if (v->bookLayout != 0 && v->bookSkipBody != 0) return;
  // The kind may change the origin, clipping and selected objects while it draws. Restoring them
  // lets the placed items use the same origin as the body; the moves for title and header were
  // made before the save and remain.
  const int saved = G32_SaveDC(v->dc);
  Window_SendMessage(v->hwnd, kMsgViewDrawBody, 0, 0);
  G32_RestoreDC(v->dc, saved);
  // Pictures and captions placed on a tree lie over its boxes, on the screen, paper and copies.
  if (v->placedItems.entries != nullptr) {
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, v->printDC != nullptr ? v->printDC : v->dc, v->dc, 1, nullptr, 0);
    ChartBox_ValidateSlots(v, &ctx);
    DrawCtx_End(&ctx);
  }
}

// Does nothing for individual 0, for one that is no longer live or without a file. The current
// marriage is set to 0, as the former one need not belong to the new individual.
void View_SelectionToFrame(ViewState* v, std::uint32_t individual) {
  FrameDoc* doc = v->owner;
  if (doc == nullptr || doc->file == nullptr || individual == 0) return;
  if (!Ind_IsLive(doc->file, individual)) return;
  doc->current_ind = individual;
  doc->current_mrg = 0;
  doc->changed = true;
}

// Sends the kind its build message under a guard. A kErrCancelled, such as ViewTooBig_Dialog
// raises on Cancel, turns into the busy state with its message; any other error goes on to the
// caller.
void View_Rebuild(ViewState* v) {
  View_SetBusy(v, false, false);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Window_SendMessage(v->hwnd, kMsgViewRebuild, 0, 0);
    View_UpdateStatusBar(v, true, true);
    update_caption(v);
  });
  if (code == 0) return;
  if (code != kErrCancelled) ErrorLongJmp(code);
  // The build was given up: the view waits, busy, for the user to change what made it fail.
  ErrorClear();
  View_SetBusy(v, true, true);
}

// Follows the same course as View_Rebuild but sends kMsgViewRebuildKeep, which a kind answers
// after boxes were moved or placed items changed.
void View_RebuildKeepPositions(ViewState* v) {
  View_SetBusy(v, false, false);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Window_SendMessage(v->hwnd, kMsgViewRebuildKeep, 0, 0);
    View_UpdateStatusBar(v, true, true);
    update_caption(v);
  });
  if (code == 0) return;
  if (code != kErrCancelled) ErrorLongJmp(code);
  ErrorClear();
  View_SetBusy(v, true, true);
}

// Leaving the busy state only clears the flag and offers command 233 again; it builds nothing, and
// tell has no effect. Entering it releases the contents and leaves one blank page.
void View_SetBusy(ViewState* v, bool busy, bool tell) {
  if (!busy) {
    v->busy = 0;
    v->cmdFlags[0] |= kViewCmdRefreshBit;
    View_UpdateToolBar(v);
    return;
  }
  v->busy = 1;
  // The current item is forgotten before the contents go, so that no later code takes it for one
  // that still exists.
  v->currentItem = -1;
  v->currentItemRect = {};
  Window_SendMessage(v->hwnd, kMsgViewReleaseContents, 0, 0);
  v->cmdFlags[0] &= ~kViewCmdRefreshBit;
  View_UpdateToolBar(v);
  // The extent becomes a single sheet of paper, and this has to be set before the layout message
  // below, which lays the window out again. The status bar then shows a grid of 1 by 1.
  v->pagesAcross = v->pagesDown = 1;
  v->extentWidth = v->paperWidth;
  v->extentHeight = v->paperHeight;
  v->relayoutPending = 0;
  Window_SendMessage(v->hwnd, kMsgViewLayout, 0, 0);
  View_UpdateStatusBar(v, true, true);
  update_caption(v);
  const unsigned text = View_BusyMessage(v->kind);
  // The message box comes last because it runs its own message loop: paints arriving meanwhile
  // find the busy state complete, and View_DrawDocument returns at once.
  if (tell && v->offscreen == 0 && text != 0) MsgBox_StringId(frame_of(v), text, MB_OK);
}

// With full false only the existing texts are repainted, as on losing the focus. With full true
// each pane of the kind's layout that has a text here is written again.
void View_UpdateStatusBar(ViewState* v, bool full, bool now) {
  HWND bar = status_bar_of(v);
  if (v->offscreen != 0 || v->created == 0 || bar == nullptr) return;
  if (!full) {
    InvalidateRect(bar, nullptr, TRUE);
    if (now) UpdateWindow(bar);
    return;
  }
  const int kind = v->kind;
  // The archive-CD viewer keeps its own status bar.
  if (kind == kViewKindArchiveCdViewer) return;
  FamilyFile* file = file_of(v);
  // A busy view has released its contents, so it is not asked for a selection.
  const auto selected =
      v->busy != 0
          ? 0u
          : static_cast<std::uint32_t>(Window_SendMessage(v->hwnd, kMsgViewSelectedInd, 0, 0));
  // The first pane takes the first of these that applies: a text the kind names, the selected
  // individual, the note that the view is customized, or the general status text. If the kind
  // answers 0 the pane is left empty.
  std::string first;
  if (kind == kViewKindKithseekReport || kind == kViewKindResearchJournal ||
      kind == kViewKindKithseekCenter) {
    // The view names the first pane's string itself.
    const auto id = static_cast<unsigned>(Window_SendMessage(v->hwnd, kMsgViewStateText, 0, 0));
    if (id != 0) first = String_Load(id);
  } else if (selected != 0 && file != nullptr) {
    first = osprintf_string(String_Load(kTextSelected),
                            Ind_FormatName(file, selected, 0, kStatusNameFormat, 0, 0));
  } else if (v->hasStoredPositions != 0 || v->placedItems.entries != nullptr) {
    first = String_Load(kTextCustomized);
  } else {
    first = View_StatusText(v);
  }
  set_text(bar, 0, first, now);

  const std::string grid = page_grid_text(v->pagesAcross, v->pagesDown);
  const bool english = file == nullptr || Prefs_GetMeasureSystem(file) == 1;
  // The pane numbers below follow the order of widths in pane_specs, with pane 0 already written.
  // A kind without a branch here, such as the Books window, gets only its first pane.
  if (kind == kViewKindLabelsAndCards) {
    selection_pane(v, bar, 1, true, now);
    StatusBar_SetPaneBrush(bar, 2, 1, 0, 0, now);
    set_text(bar, 2,
             String_Load(setting(v, kStyleKeyLabelOption) == 2 ? kTextOptionB : kTextOptionA), now);
    set_text(bar, 3, grid, now);
  } else if (is_column_report(kind)) {
    selection_pane(v, bar, 1, true, now);
    set_text(bar, 2, grid, now);
  } else if (is_one_of(kind,
                       {kViewKindFamilyGroupSheet, kViewKindPicturePage, kViewKindRegisterReport,
                        kViewKindNgsReport, kViewKindAhnentafelReport, kViewKindBookIndex,
                        kViewKindBookContents})) {
    set_text(bar, 1, grid, now);
  } else if (is_tree_kind(kind)) {
    set_text(bar, 1, count_text(kind, v->statusCount), now);
    set_text(bar, 2, View_SizeText(v->docWidth, v->docHeight, english), now);
  } else if (kind == kViewKindOutlineDescendantTree) {
    set_text(bar, 1, count_text(kind, v->statusCount), now);
    set_text(bar, 2, grid, now);
  } else if (kind == kViewKindTimeline) {
    selection_pane(v, bar, 1, false, now);
    set_text(bar, 2, View_SizeText(v->docWidth, v->docHeight, english), now);
  } else if (kind == kViewKindMap) {
    selection_pane(v, bar, 1, false, now);
    set_text(bar, 2, String_Load(setting(v, kStyleKeyMapLabels) == 0 ? kTextMapOff : kTextMapOn),
             now);
  }
}

// The message is posted, not sent, so the frame handles it after the caller has returned. False
// means that nothing was posted: the view is off screen, hosted, has no live window or frame, or
// its owner is in cd_tree_mode.
bool View_PostToolbarId(ViewState* v, int id) {
  if (v->hwnd == nullptr || !IsWindow(v->hwnd) || v->offscreen != 0 || v->owner == nullptr ||
      v->owner->cd_tree_mode || frame_of(v) == nullptr) {
    return false;
  }
  PostMessage(frame_of(v), kMsgFrameViewToolbar, static_cast<WPARAM>(id), 0);
  return true;
}

void View_UpdateToolBar(ViewState* v) {
  if (v->offscreen != 0 || v->owner == nullptr || v->hosted != 0) return;
  ViewCommandState state{};
  // The length copied is that of state.words, which must therefore not be larger than the four
  // words of cmdFlags.
  std::memcpy(state.words, v->cmdFlags, sizeof state.words);
  Tbar_UpdateFromState(v->owner->vtool_bar, &state);
}

// Switching it on holds back drawing: View_Paint then draws only the edges and repaints the window
// once. Switching it off leaves repaintPending alone, since that flag counts only together with
// relayoutPending.
void View_SetRedrawPending(HWND window, bool on) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  if (on) {
    v->relayoutPending = v->repaintPending = 1;
    v->layoutDone = 0;
  } else {
    v->relayoutPending = 0;
  }
}

// Call this after the window exists: the record is found through it, and on_create sets blankChart
// and printWord2 to its own values, which would overwrite these. Setting bookLayout lets
// View_DrawDocument draw the book's header line and obey bookSkipBody.
void View_SetPrintLayout(HWND window, const ViewBookLayout* layout) {
  ViewState* v = View_GetState(window);
  if (v == nullptr) return;
  v->bookLayout = 1;
  v->blankChart = layout->blankChart;
  v->printWord2 = layout->printWord2;
  v->bookPrint = layout->print;
}

void View_BeginUndoStep(ViewState* v, int operation) {
  // The main window's current individual and marriage become its saved ones, which an undo of a
  // step that changes individuals brings back.
  if (v->owner != nullptr) {
    // The current pair is saved before Undo_Begin opens the step, so it is the state from before
    // the change. Without a file the pair is still saved but no step begins.
    v->owner->saved_ind = v->owner->current_ind;
    v->owner->saved_mrg = v->owner->current_mrg;
  }
  if (file_of(v) != nullptr) Undo_Begin(file_of(v), operation);
}
