/*
 * Prints the record images of an archive CD viewer one to a page with a caption below, or writes
 * the same pages to a PDF file. Both go through run_offscreen, which makes a window around a
 * caller-owned record, sends it one message and destroys the window. The framework calls back into
 * ArchPage_WndProc to set up the page count and caption style and to draw the view state's current
 * page. The record must be initialised before its window is made and must outlive it. Marks are
 * read anew at each draw, so they must stay unchanged during a print.
 */
#include "app/kithseekcd/print/archpage_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/names/style_access.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/pic_image.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/boxes/box_text.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_messages.h"
#include "app/views/window/view_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

// Errors up to this level were shown to the user before they reached the print.
constexpr int kArchPageShownLevel = 4;
constexpr std::size_t kDateTextSize = 50;
constexpr std::size_t kCdItemSize = 256;

// The kind is tested before the cast, so the tag is read only from a state that claims to be this
// view's larger record. The casts rely on head being the record's first member.
bool is_page_record(const ViewState* v) {
  return v != nullptr && v->kind == kViewKindArchiveRecordView &&
         reinterpret_cast<const ArchPageRecord*>(v)->tag == kArchPageTag;
}

ArchPageRecord* page_of(HWND window) {
  ViewState* v = View_GetState(window);
  return is_page_record(v) ? reinterpret_cast<ArchPageRecord*>(v) : nullptr;
}

FamilyFile* family_file(const ArchPageRecord* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}

void page_setup(ArchPageRecord* r) {
  ViewState* v = &r->head;
  HWND window = r->window;
  if (window != nullptr) View_SetRedrawPending(window, true);
  ErrorFrame frame;
  // Errors are caught here so that the redraw-pending state is switched off again before they are
  // passed on. The layout message is sent only after a setup without error.
  const ErrorCode code = frame.Run([&] {
    if (family_file(r) != nullptr) View_LoadItems(v, 0);
    r->caption = BoxFormat{};
    r->caption.fill = kNoBrushColor;
    r->caption.ring[0].color = kNoBrushColor;
    r->caption.ring[1].color = kNoBrushColor;
    r->caption.shadow_color = kNoBrushColor;
    BoxFmt_Init(&r->caption);
    const ViewItem* item = View_GetItem(v, kItemPageNumber);
    r->captionFont = item->Font;
    r->captionColor = item->TextColor;
    r->captionStyle = item->Align;
    if (window != nullptr) {
      // Width and page count are both kept at 1 or more, so a view without marks still has a page
      // to print.
      View_SetExtentPages(window, std::max<std::uint32_t>(v->setupWidth, 1),
                          ArchPage_PageCount(r->viewer));
    }
  });
  if (window != nullptr) View_SetRedrawPending(window, false);
  if (code != 0) ErrorLongJmp(code);
  if (window != nullptr) SendMessage(window, kMsgViewLayout, 0, 0);
}

// Draws page n: the caption at the bottom of what the picture leaves, the picture fitted above.
void page_draw(ArchPageRecord* r) {
  ViewState* v = &r->head;
  if (v->dc == nullptr || r->viewer == nullptr) return;
  // The picture and the drawing context live outside the error frame, because both must be
  // released below whether the drawing ends normally, returns early or fails.
  PicImage picture;
  Pic_Reset(&picture);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, v->dc, v->dc, 1, &v->pageRect, 0);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    int index = -1;
    std::int32_t entry = -1;
    // A page number of 0 is drawn as page 1. The return leaves just the lambda, so the clean-up
    // after it still runs.
    if (!ArchPage_EntryOfPage(r->viewer, std::max<std::uint32_t>(v->page, 1), &index, &entry)) {
      return;
    }
    // A picture that cannot be loaded leaves the page without one; the caption still prints.
    ErrorFrame load;
    if (load.Run([&] {
          Pic_LoadFromFile(&picture, r->viewer->db, static_cast<std::uint32_t>(index),
                           static_cast<std::uint32_t>(entry));
        }) != 0) {
      ErrorClear();
      Pic_Reset(&picture);
    }
    RECT area = v->pageRect;
    const std::string text = ArchPage_CaptionText(r->viewer, index, entry);
    BoxFormat fmt = r->caption;
    // The height starts at 0 and grows with the wrapped lines during layout. It is therefore known
    // only after BoxText_Layout, and the picture's area has to be worked out after that.
    fmt.width = area.right - area.left;
    fmt.height = 0;
    BoxFmt_Init(&fmt);
    TextRun run{};
    run.text = text.c_str();
    // The run's length has 16 bits, so a longer text is cut at 65535 characters instead of
    // wrapping round to a small length.
    run.length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
    run.color = r->captionColor;
    run.align = r->captionStyle;
    run.font = r->captionFont;
    run.item = static_cast<std::uint16_t>(kItemPageNumber);
    BoxLineSet* set = BoxText_GetWork();
    BoxText_Reset(&ctx, set);
    // The caption wraps onto the lines its text needs (the one-line flag ends it with the text):
    // held to one line, a caption wider than the page was left out whole.
    BoxText_Layout(&ctx, &fmt, set, &run, &kBoxTextBreaks, 0, kBoxLinesMax, kBoxGrow | kBoxOneLine,
                   0);
    const std::int32_t page_height = area.bottom - area.top;
    if (fmt.height + kArchPageCaptionGap > page_height) {
      area.bottom = area.top;
    } else {
      // The picture gets what the caption and the gap leave. With a page from 0 to 24000 and a
      // caption 400 high, the area ends at 23300 and the caption runs from 23600 to 24000.
      area.bottom -= fmt.height + kArchPageCaptionGap;
      BoxText_Draw(&ctx, set, &fmt, POINT{area.left, area.bottom + kArchPageCaptionGap}, 0, 1);
      // A caption that uses up the page exactly leaves an area of no height, and then no picture
      // is fitted.
      if (!Pic_IsEmpty(&picture) && area.bottom > area.top) {
        RECT fitted{};
        Rect_FitKeepAspect(&area, picture.width, picture.height, &fitted, 0);
        Pic_Paint(&ctx, &fitted, &picture);
      }
    }
  });
  DrawCtx_End(&ctx);
  Pic_Unload(&picture);
  if (code != 0) ErrorLongJmp(code);
}

LRESULT page_on_create(HWND window, WPARAM wparam, LPARAM lparam) {
  auto* v = static_cast<ViewState*>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams);
  // Returning -1 from WM_CREATE makes Windows abandon the window, so a wrong record never gets
  // one.
  if (!is_page_record(v)) return -1;
  auto* r = reinterpret_cast<ArchPageRecord*>(v);
  r->window = window;
  const LRESULT result = View_SafeDispatch(window, WM_CREATE, wparam, lparam);
  // The handle was stored before the dispatch so that messages sent during creation find it; a
  // failed creation must take it back.
  if (result == -1) r->window = nullptr;
  return result;
}

void page_fill(ViewState* view, FrameDoc* owner, int) {
  ArchPage_Init(reinterpret_cast<ArchPageRecord*>(view), owner);
}

// The view has no window of its own on screen: it exists only while it prints.
HWND page_create(ViewState*, int, int) { return nullptr; }

template <typename Work>
int run_offscreen(ArchPageRecord* r, KsViewRecord* viewer, Work&& work) {
  HWND window = nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    r->head.offscreen = 1;
    window = ArchPage_CreateWindow(r, viewer);
    // A creation that failed without setting an error is reported as lack of memory, so the caller
    // can't take it for success.
    if (window == nullptr) ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : kErrNoMemory);
    work(window);
  });
  // The work may already have closed the window, hence the IsWindow test.
  if (window != nullptr && IsWindow(window)) Window_Destroy(&window);
  r->head.offscreen = 0;
  return code;
}

}  // namespace

void ArchPage_Init(ArchPageRecord* r, FrameDoc* owner) {
  // Clears the whole record, the viewer included; ArchPage_CreateWindow sets the viewer later.
  // Size and tag must follow the clearing, since is_page_record refuses a record without the tag.
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->size = kArchPageSize;
  r->tag = kArchPageTag;
  r->owner = owner;
  ViewState* v = &r->head;
  View_InitState(v, kViewKindArchiveRecordView, owner);
  v->styleSetIndex = kArchPageStyleSet;
  // A plain picture page: one page down the grid, no title, footnote or page lines.
  v->pageMode = 1;
  v->multiPage = 1;
  v->showPageLines = 0;
  v->showTitle = 0;
  v->showFootnote = 0;
  v->joinPages = 0;
  // Without an open family file the style set stays as View_InitState left it.
  if (owner != nullptr && owner->file != nullptr) {
    v->styleSet = Style_GetSet(owner->file, kArchPageStyleSet);
    v->itemStyleSet = v->styleSet;
  }
}

HWND ArchPage_CreateWindow(ArchPageRecord* r, KsViewRecord* viewer) {
  r->window = nullptr;
  r->viewer = viewer;
  return View_CreateWindow(&r->head, ArchPage_WndProc);
}

int ArchPage_Create(ArchPageRecord* r, KsViewRecord* viewer) {
  // SendMessage returns when the command has been handled, so the window is not destroyed under a
  // running print. The result 1 means that no error came out of it.
  const ErrorCode code = run_offscreen(
      r, viewer, [](HWND window) { SendMessage(window, WM_COMMAND, kCmdViewPrint, 0); });
  if (code == 0) return 1;
  if (ErrorLevel(code) > kArchPageShownLevel) ErrorLongJmp(code);
  // The print never wrote the family file: nothing of it is rolled back.
  ErrorClear();
  return 0;
}

int ArchPage_ExportPdf(FrameDoc* owner, KsViewRecord* viewer, const char* path) {
  auto page = std::make_unique<ArchPageRecord>();
  ArchPage_Init(page.get(), owner);
  int written = 0;
  const ErrorCode code = run_offscreen(page.get(), viewer, [&](HWND window) {
    written = static_cast<int>(
        SendMessage(window, kMsgViewExportFile, 0, reinterpret_cast<LPARAM>(path)));
  });
  // Unlike ArchPage_Create, this passes on errors of any level; 0 is returned just when the export
  // message itself answers 0.
  if (code != 0) ErrorLongJmp(code);
  return written != 0 ? 1 : 0;
}

std::uint32_t ArchPage_PageCount(const KsViewRecord* viewer) {
  if (viewer == nullptr) return 1;
  // No marks count as one page, the record shown: 0 marks give 1 page and 5 marks give 5.
  return std::max<std::uint32_t>(KsIdSet_Count(&viewer->markSets[3]), 1);
}

bool ArchPage_EntryOfPage(KsViewRecord* viewer, std::uint32_t page, int* index,
                          std::int32_t* entry) {
  *index = -1;
  *entry = -1;
  const KsIdSet* marks = &viewer->markSets[3];
  const std::uint32_t count = KsIdSet_Count(marks);
  if (count != 0) {
    // Pages count from 1 and set positions from 0: with three marks, page 3 reads position 2 and
    // page 4 is refused. Without marks the page number isn't looked at.
    if (page == 0 || page > count) return false;
    *index = viewer->idxRecord;
    *entry = static_cast<std::int32_t>(KsIdSet_At(marks, page - 1));
  } else {
    ArchCD_CurrentRecord(viewer, index, entry);
  }
  // The indexes start at -1, so a value left negative tells that there is no entry to print.
  return *index >= 0 && *entry >= 0;
}

std::string ArchPage_CaptionText(KsViewRecord* viewer, int index, std::int32_t entry) {
  char item[kCdItemSize] = {};
  KsDb_Retry(viewer->hwnd, [&] {
    const int code = Adb_GetFieldString(viewer->db, kArchPageCdItem, item, sizeof item);
    // A CD without the item prints none.
    return code == kAdbNoItem ? kAdbOk : code;
  });
  char part1[kKsVolumeNameSize] = {};
  char part0[kKsVolumeNameSize] = {};
  // The two texts are fetched apart, differing in the last argument, and go into the caption with
  // part 1 before part 0.
  KsView_EntryItemText(viewer, viewer->idxVolume, index, entry, 1, part1, sizeof part1, 1);
  KsView_EntryItemText(viewer, viewer->idxVolume, index, entry, 1, part0, sizeof part0, 0);
  char date[kDateTextSize] = {};
  FamilyFile* file = viewer->owner != nullptr ? viewer->owner->file : nullptr;
  DateToString(file, DateSystem(), date, sizeof date);
  char number[16] = {};
  // The caption string takes its values as text. Sixteen bytes hold the ten digits of the largest
  // 32-bit number and the final zero.
  std::snprintf(number, sizeof number, "%u", viewer->cdNumber);
  return osprintf_string(String_Load(kArchPageStringCaption), number, viewer->windowTitleText,
                         part1, part0, item, date);
}

bool ArchPage_Register() {
  ViewKindRoutines routines;
  routines.recordSize = sizeof(ArchPageRecord);
  routines.fill = page_fill;
  routines.create = page_create;
  return View_RegisterKind(kViewKindArchiveRecordView, routines);
}

void ArchPage_PrintFromFrame(FrameState& state) {
  if (state.view != kViewKindArchiveCdViewer) return;
  KsViewRecord* viewer = ArchCD_RecordOf(state.view_window);
  // Other views and record styles are left alone without a message.
  if (viewer == nullptr || viewer->recordStyle != 2) return;
  auto page = std::make_unique<ArchPageRecord>();
  ArchPage_Init(page.get(), &state.current);
  ArchPage_Create(page.get(), viewer);
}

LRESULT ArchPage_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Must come before page_of: creation takes the record from the create parameters, not from the
  // window's state. Messages that Windows sends earlier find no record and go to the framework.
  if (message == WM_CREATE) return page_on_create(window, wparam, lparam);
  ArchPageRecord* r = page_of(window);
  if (r == nullptr) return View_SafeDispatch(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      // The framework handles the destruction first, and the record is written afterwards, so
      // nothing in that dispatch may free it.
      View_SafeDispatch(window, WM_DESTROY, wparam, lparam);
      r->window = nullptr;
      r->head.offscreen = 0;
      return 0;
    case kMsgViewRebuild:
    case kMsgViewIndChanged:
      page_setup(r);
      return 0;
    case kMsgViewDrawBody:
      page_draw(r);
      return 0;
    default:
      return View_SafeDispatch(window, message, wparam, lparam);
  }
}
