// The outline view's record, window procedure and registration: building forwards to the
// collection and the report table, painting, printing and paging to the table.
#include "app/trees/outline/outline_view.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/reports/table/report_table.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_copy_text.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "wrapper/error.h"

namespace {

// Ties an outline window's messages to its record and its report table. A rebuild message goes
// through build, which frees the old lists, collects the rows and lays out the table; painting and
// publishing then call the table's own callbacks, and unhandled messages go on to the shared view
// dispatch. The record is the state all of this shares, so the window procedure looks it up
// through Outline_Record before it acts. Registration hands fill and create to the view switch;
// fill must come first, because it clears the whole record, the window handle included.
constexpr int kCmdGenerations = 293;
constexpr std::uint32_t kReserve = 1000000;

// The cast holds only while head stays the first member of OutlineViewState.
OutlineViewState* record_of(ViewState* v) { return reinterpret_cast<OutlineViewState*>(v); }

// An error inside the frame comes back as a code, so the redraw flag is cleared on both ways out
// before the error is passed on.
void build(HWND window, OutlineViewState* r) {
  ViewState* v = &r->head;
  View_LoadItems(v, 1);
  View_SetRedrawPending(window, true);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The old lists go first; the table is set up only after the rows exist, and fitting needs the
    // table.
    Outline_FreeLists(r);
    Outline_ReadIndent(r);
    Outline_Collect(r);
    Outline_SetupTable(r);
    Outline_FitWidth(r);
  });
  View_SetRedrawPending(window, false);
  if (code != 0) {
    // A build that stopped (cancelled, or short of memory) leaves no half-built table to paint.
    Outline_FreeLists(r);
    // The width is kept at 1 or more, so a body that has no width yet still gives a one-page
    // extent.
    View_SetExtentPages(window, std::max<std::uint32_t>(v->bodyWidth, 1), 1);
    View_Layout(window, false, v->zoom);
    ErrorLongJmp(code);
  }
  View_Layout(window, false, v->zoom);
  PostMessage(window, kMsgViewResized, 0, 0);
}

// Set up again with the fonts the framework made anew; the rows stay.
void setup_again(OutlineViewState* r) {
  // Both are missing after a failed build or a release of the contents; the next build does the
  // whole setup.
  if (r->table == nullptr || r->entries == nullptr) return;
  Outline_SetupTable(r);
  Outline_FitWidth(r);
}

// Mode 0 answers page 1 and mode 1 the last page: with 7 pages, mode 1 gives 7. Without a table,
// or with no pages, both give page 1.
LRESULT start_or_end(OutlineViewState* r, ViewLocation* location) {
  if (location == nullptr || (location->mode != 0 && location->mode != 1)) return 0;
  const ViewState* v = &r->head;
  const std::uint32_t last =
      r->table != nullptr && r->table->pageCount != 0 ? r->table->pageCount : 1;
  location->page = location->mode == 0 ? 1 : last;
  location->rect = RECT{0, 0, static_cast<LONG>(v->bodyWidth), static_cast<LONG>(v->bodyHeight)};
  return 1;
}

HGLOBAL copy_text(OutlineViewState* r) {
  if (r->table == nullptr) return nullptr;
  ViewCopyText text(&r->head);
  std::vector<char> indent, number, joined;
  for (std::uint32_t n = 1; n <= r->entryCount; ++n) {
    Outline_RowTexts(r, n, &indent, &number, &joined);
    // The root's depth 1 becomes level 0. The indent filler is left out, since the level already
    // carries the depth.
    text.AddLine(std::string(number.data()) + joined.data(), r->entries[n].depth - 1);
  }
  return text.Release();
}

void fill(ViewState* view, FrameDoc* owner, int) { Outline_InitState(record_of(view), owner); }

HWND create(ViewState* view, int, int) { return Outline_Create(record_of(view)); }

}  // namespace

void Outline_InitState(OutlineViewState* r, FrameDoc* owner) {
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->size = kOutlineRecordSize;
  r->tag[0] = 'O';
  r->tag[1] = 'D';
  r->owner = owner;
  r->generationsLimit = kOutlineMaxDepth;
  r->reserve = kReserve;
  r->nextEntry = 1;
  View_InitState(&r->head, kViewKindOutlineDescendantTree, owner);
  // A paged document whose height is counted in printed pages.
  r->head.pageMode = 1;
}

HWND Outline_Create(OutlineViewState* r) {
  r->window = nullptr;
  HWND window = View_CreateWindow(&r->head, Outline_WndProc);
  // WM_CREATE may have stored the handle already; this assignment makes a failed creation end with
  // null.
  r->window = window;
  const int toolbar = View_KindToolbarId(&r->head);
  if (window != nullptr && toolbar >= 0) View_PostToolbarId(&r->head, toolbar);
  return window;
}

void Outline_Build(OutlineViewState* r) {
  if (r->window != nullptr) build(r->window, r);
}

LRESULT Outline_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  OutlineViewState* r = Outline_Record(window);
  if (r != nullptr) {
    switch (message) {
      case WM_CREATE:
        r->window = window;
        break;
      case kMsgViewRebuild:
      case kMsgViewIndChanged:
        build(window, r);
        return 0;
      case kMsgViewDrawBody:
        if (r->table != nullptr && r->table->pagesBuilt != 0) r->table->cb.Paint(r->table);
        return 0;
      case kMsgViewCurrentBox:
        return start_or_end(r, reinterpret_cast<ViewLocation*>(lparam));
      case kMsgViewContentsText:
        if (lparam != 0) *reinterpret_cast<HGLOBAL*>(lparam) = copy_text(r);
        return 0;
      case kMsgViewRecreateFonts: {
        // The shared dispatch runs first, because setup_again has to measure with the new fonts.
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        setup_again(r);
        return result;
      }
      case kMsgViewPublish:
        if (r->table != nullptr && r->table->cb.PublishUpload != nullptr && lparam != 0) {
          r->table->cb.PublishUpload(r->table, reinterpret_cast<HGLOBAL*>(lparam));
        }
        return 0;
      case WM_INITMENUPOPUP: {
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        // The direct line goes to its target whatever the number of generations.
        HMENU popup = reinterpret_cast<HMENU>(wparam);
        // GetMenuState answers -1 for a popup without the command, so other menus are left alone.
        if ((r->options & kOutlineDirectLine) != 0 && popup != nullptr &&
            GetMenuState(popup, kCmdGenerations, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
          EnableMenuItem(popup, kCmdGenerations, MF_BYCOMMAND | MF_GRAYED);
        }
        return result;
      }
      case kMsgViewReleaseContents:
        Outline_FreeLists(r);
        return 0;
      case WM_DESTROY: {
        const LRESULT result = View_SafeDispatch(window, message, wparam, lparam);
        Outline_FreeLists(r);
        r->window = nullptr;
        return result;
      }
      default:
        break;
    }
  }
  return View_SafeDispatch(window, message, wparam, lparam);
}

OutlineViewState* Outline_Record(HWND window) {
  ViewState* view = View_GetState(window);
  // The kind is compared before the cast, as size and tag lie behind the shared head.
  if (view == nullptr || view->kind != kViewKindOutlineDescendantTree) return nullptr;
  OutlineViewState* r = record_of(view);
  return r->size == kOutlineRecordSize && r->tag[0] == 'O' && r->tag[1] == 'D' ? r : nullptr;
}

bool Outline_Register() {
  ViewKindRoutines routines;
  // This is the real size of the struct; kOutlineRecordSize is only the stamp that Outline_Record
  // compares.
  routines.recordSize = sizeof(OutlineViewState);
  routines.fill = fill;
  routines.create = create;
  Outline_RegisterDialogs();
  return View_RegisterKind(kViewKindOutlineDescendantTree, routines);
}

void Outline_Unregister() { View_UnregisterKind(kViewKindOutlineDescendantTree); }
