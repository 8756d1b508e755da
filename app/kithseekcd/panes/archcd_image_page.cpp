// The record image page of archive CDs of page images: built for the record tab, its picture
// loaded from the CD with the CD-change handling, its texts, keys, zoom, marks, clipboard copy
// and the hand-over of printing to the frame.
#include "app/kithseekcd/panes/archcd_image_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/panes/archcd_page_parts.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/ks_hit_bar.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/tool_bar.h"
#include "platform/usage/usage.h"
#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/cursor.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "wrapper/bitmaps.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

// Builds and runs the record tab's page for CDs whose records are page images. The build makes the
// buttons and fonts, loads the picture and lays out the viewer; after that ArchPage_ImageProc
// takes the messages, and a change of position ends in ArchPage_ImageReload, which loads the new
// picture and renews the texts. The state lives in the record: recordPos2 is the entry shown,
// pageHit the hit on its page or -1, and markSets[3] the selected pages. The pane's viewer and the
// full-screen one share one picture object, and ArchPage_CurrentViewer decides which of them is
// addressed. ArchPage_LeaveImage undoes the build.
const char kKsBmpPrintImg[] = "GVXBmpKithscPrintImg";
const char kKsBmpPrevPage[] = "GVXBmpKithscPrev";
const char kKsBmpNextPage[] = "GVXBmpKithscNext";
const char kKsBmpFullScreen[] = "GVXBmpKithscView";

namespace {

// Raised by ArchPage_LoadImage itself when a reopen is pending. Like the error below it, it leads
// to the retry handling there instead of going straight to the caller.
constexpr ErrorCode kErrCdChanged = 101;
constexpr ErrorCode kErrPictureUnreadable = 451;

// The five page buttons from the right.
struct PageButton {
  int id;
  const char* bitmap;
};
constexpr PageButton kPageButtons[] = {{kKsFullScreenButton, kKsBmpFullScreen},
                                       {kKsNextPageButton, kKsBmpNextPage},
                                       {kKsPrevPageButton, kKsBmpPrevPage},
                                       {kKsZoomOutButton, "GVXBmpLtbZoomOut"},
                                       {kKsZoomInButton, "GVXBmpLtbZoomIn"}};

KsLookSection image_look(const KsViewRecord* record) {
  return KsLook::Of(record).section(KsSectionKind::kRecordImages);
}

// A look may leave a measure out; the marker for that must not enter the sums, so it counts as 0.
int look_inset(int value) { return value == kKsLookAbsent ? 0 : value; }

// Null when the pane has no owner document, so callers test it before they post, send or read a
// menu.
HWND page_frame(const KsViewRecord* record) {
  return record->owner != nullptr ? record->owner->owner : nullptr;
}

bool in_hit_mode(const KsViewRecord* record) { return (record->flags & kKsFlagHitMode) != 0; }

// The set holds entry positions, the same numbers as recordPos2.
KsIdSet* page_marks(KsViewRecord* record) { return &record->markSets[3]; }

bool page_marked(KsViewRecord* record) {
  // recordPos2 counts only once the flag says it is current. The test for a negative value comes
  // before the cast, which would turn -1 into 4294967295.
  return (record->flags & kKsFlagRecordPosCurrent) && record->recordPos2 >= 0 &&
         KsIdSet_Contains(page_marks(record), static_cast<std::uint32_t>(record->recordPos2));
}

// Lets go of the picture's contents and its palette but keeps the descriptor for the next load.
// The palette handle is set to null so that a second call does not delete it again.
void unload_page_picture(KsViewRecord* record) {
  if (record->picture != nullptr) Pic_Unload(record->picture);
  if (record->picturePalette != nullptr) DeleteObject(record->picturePalette);
  record->picturePalette = nullptr;
}

// Shows the page's picture in a viewer: the picture at the last zoom, its palette, and the pane
// as the window its keys and notifications go to.
void show_page_picture(KsViewRecord* record, HWND viewer) {
  if (viewer == nullptr) return;
  SendMessage(viewer, kImgVwrSetPicture, static_cast<WPARAM>(std::max<int>(record->zoom, 0)),
              reinterpret_cast<LPARAM>(record->picture));
  if (record->picturePalette != nullptr) {
    SendMessage(viewer, kImgVwrSetPalette, reinterpret_cast<WPARAM>(record->picturePalette), 0);
  }
  SendMessage(viewer, kImgVwrSetKeyTarget, reinterpret_cast<WPARAM>(record->hwnd), 0);
}

// The page-number strip below the image.
RECT page_number_strip(const KsViewRecord* record) {
  // Lies between the viewer's lower edge and the caption inset. With a pane bottom of 600,
  // viewerBottom 40 and captionBottom 10, the strip runs from 560 to 590.
  const KsLookSection s = image_look(record);
  const RECT& p = record->paneRect;
  return RECT{p.left + look_inset(s.viewerLeft), p.bottom - look_inset(s.viewerBottom),
              p.right - look_inset(s.viewerRight), p.bottom - look_inset(s.captionBottom)};
}

// Where the mark is drawn: left of the title, half the bitmap wide (picture and mask).
RECT page_mark_rect(const KsViewRecord* record) {
  // Without a bitmap the info stays zero and the rectangle is empty. A bitmap 32 wide gives a half
  // of 16, so with titleX 30 and the pane at 0 the mark covers 30 - 16 + 5 = 19 to 35.
  BITMAP info{};
  if (record->markBitmap != nullptr) Bitmap_Object(record->markBitmap, &info);
  const KsLookSection s = image_look(record);
  const int half = info.bmWidth / 2;
  const int left = record->paneRect.left + look_inset(s.titleX) - half + 5;
  const int top = record->paneRect.top + look_inset(s.titleY);
  return RECT{left, top, left + half, top + info.bmHeight};
}

void invalidate_page_mark(KsViewRecord* record) {
  const RECT r = page_mark_rect(record);
  InvalidateRect(record->hwnd, &r, TRUE);
}

// The record position made current: from the entry tab's position when the CD has one, else
// the record tab's own (its first entry when it has none yet).
void make_record_pos_current(KsViewRecord* record) {
  // The position is taken over from the entry tab only while the record's own is not current;
  // otherwise a move made on this page would be overwritten.
  if (!(record->flags & kKsFlagRecordPosCurrent) && record->idxIndirect >= 0 &&
      record->indirectPos2 >= 0) {
    ArchCD_SyncRecordPos(record);
  }
  if (record->recordPos2 < 0 && record->idxRecord >= 0) {
    record->recordPos2 = KsDb_SeekFrom(record, record->db, record->idxRecord, -1, kAdbUnitEntry,
                                       kAdbSeekAtOrAfter, 1);
    record->recordPos = record->recordPos2;
  }
  // Set even when no entry was found, so users of recordPos2 still have to test it for a negative
  // value.
  record->flags |= kKsFlagRecordPosCurrent;
}

// ---- Hits ----

void find_page_hit(KsViewRecord* record, int index, std::int32_t position) {
  // Finds the hit on the page that starts at the given position and leaves -1 when there is none.
  // If the position is not a hit itself, the next hit is traced back to the start of its page.
  // With a page starting at 40 and a hit at 43, the way back gives 40, so the hit belongs here; a
  // hit at 52 on a page starting at 50 does not.
  record->pageHit = -1;
  if (position < 0) return;
  if (KsDb_IsHit(record->hwnd, record->db, index, position)) {
    record->pageHit = position;
    return;
  }
  int stop = 0;
  const std::int32_t next = KsDb_NextHit(record->hwnd, record->db, index, position, 1, &stop);
  if (next < 0 || stop) return;
  const std::int32_t back =
      KsDb_SeekFrom(record, record->db, index, next, kAdbUnitPage, kAdbSeekAtOrBefore, 1);
  if (back == position) record->pageHit = next;
}

void lay_out_page_viewer(KsViewRecord* record, bool repaint) {
  record->hitBarShown = in_hit_mode(record) ? 1 : 0;
  HWND viewer = GetDlgItem(record->hwnd, kKsImageViewer);
  const KsLookSection s = image_look(record);
  if (viewer != nullptr) {
    RECT old{};
    KsLayout_ChildRect(record->hwnd, kKsImageViewer, &old);
    RECT client{};
    GetClientRect(record->hwnd, &client);
    // The left, top and width stay, and only the height follows the mode. A pane 600 high with
    // viewerTop 50, viewerBottom 40 and barHeightHits 60 gives 510, or 450 in hit mode.
    int height = (record->paneRect.bottom - record->paneRect.top) - look_inset(s.viewerTop) -
                 look_inset(s.viewerBottom);
    if (in_hit_mode(record)) height -= look_inset(s.barHeightHits);
    height = std::max(height, 1);
    MoveWindow(viewer, old.left, old.top, old.right - old.left, height, FALSE);
    if (repaint && height != old.bottom - old.top) {
      // Reaches below the old viewer by the bar's height, so that it covers the change whether the
      // viewer shrank to make room for the bar or grew over it.
      RECT band{old.left, old.top, old.right, old.bottom + look_inset(s.barHeightHits) + 1};
      InvalidateRect(record->hwnd, &band, TRUE);
      const RECT strip = page_number_strip(record);
      InvalidateRect(record->hwnd, &strip, TRUE);
    }
  }
  KsHitBar_Show(record);
  if (!repaint && !in_hit_mode(record)) {
    const RECT strip = page_number_strip(record);
    InvalidateRect(record->hwnd, &strip, TRUE);
  }
}

// ---- Marks ----

void set_select_page_text(KsViewRecord* record) {
  HWND frame = page_frame(record);
  HMENU menu = frame != nullptr ? GetMenu(frame) : nullptr;
  if (menu == nullptr) return;
  // The menu item names what the next click will do, so this must run after a change of the marks
  // and after a change of page.
  Menu_SetItemTextId(menu, kKsCmdSelectEntry,
                     page_marked(record) ? kKsStringDeselectPage : kKsStringSelectPage);
}

void enable_page_print(KsViewRecord* record) {
  HWND bar = record->owner != nullptr ? record->owner->tool_bar : nullptr;
  // Printing works on the marked pages, so the button is enabled when at least one is marked.
  if (bar != nullptr) Tbar_EnableButton(bar, kKsCmdPrint, KsIdSet_Count(page_marks(record)) != 0);
}

void toggle_page_mark(KsViewRecord* record, bool clear) {
  make_record_pos_current(record);
  if (clear) {
    KsIdSet_Clear(page_marks(record));
  } else if (record->recordPos2 >= 0) {
    // A result of 0 means the set had no room for the page. The steps below run in either case and
    // keep the menu text, the drawn mark and the print button in line with the set.
    if (KsIdSet_Toggle(page_marks(record), static_cast<std::uint32_t>(record->recordPos2)) == 0) {
      MsgBox_Warning(record->hwnd, kKsWarnHitsFull);
    }
  }
  set_select_page_text(record);
  invalidate_page_mark(record);
  enable_page_print(record);
}

void select_matching_pages(KsViewRecord* record) {
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    std::int32_t field = -1, entry = -1;
    ArchCD_CurrentRecord(record, &field, &entry);
    int stop = 0;
    bool first = true;
    // Starting after -1 takes in a hit at entry 0. The walk ends at the last hit, when the search
    // is stopped, or when the set is full.
    for (std::int32_t hit = KsDb_NextHit(record->hwnd, record->db, field, -1, 1, &stop);
         hit >= 0 && !stop; hit = KsDb_NextHit(record->hwnd, record->db, field, hit, 1, &stop)) {
      const auto id = static_cast<std::uint32_t>(hit);
      // A page already marked is passed over, because toggling it would take its mark away.
      if (!KsIdSet_Contains(page_marks(record), id) && KsIdSet_Toggle(page_marks(record), id) == 0) {
        MsgBox_Warning(record->hwnd, kKsWarnHitsFull);
        if (!first) SetFocus(record->hwnd);
        break;
      }
      first = false;
    }
  });
  // The cursor is put back before the error goes on; the jump would otherwise leave the wait
  // cursor showing.
  Cursor_Restore();
  if (code != 0) ErrorLongJmp(code);
  set_select_page_text(record);
  invalidate_page_mark(record);
  enable_page_print(record);
}

// ---- Keys, zoom, commands ----

void zoom_page(KsViewRecord* record, bool in) {
  HWND viewer = ArchPage_CurrentViewer(record);
  if (viewer == nullptr) return;
  SendMessage(viewer, kImgVwrZoomStep, in ? 1 : 0, 0);
  // The viewer decides which zoom it really takes, so the value is read back. The next page, and
  // the other viewer when full screen is switched, start from it.
  record->zoom = static_cast<std::int16_t>(SendMessage(viewer, kImgVwrGetZoom, 0, 0));
}

void on_page_key(KsViewRecord* record, WPARAM key, LPARAM lparam) {
  switch (key) {
    case VK_CANCEL:
    case VK_ESCAPE:
      ArchPage_FullScreen(record, 0);
      return;
    case VK_PRIOR:
      // Sent as the button's command, so key, page button and bar button share one path;
      // on_page_command has no case for it and hands it to Page_DefaultProc.
      SendMessage(record->hwnd, WM_COMMAND, kKsPrevPageButton, 0);
      return;
    case VK_NEXT:
      SendMessage(record->hwnd, WM_COMMAND, kKsNextPageButton, 0);
      return;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (HWND viewer = ArchPage_CurrentViewer(record)) {
        SendMessage(viewer, WM_KEYDOWN, key, lparam);
      }
      return;
    case VK_ADD:
      zoom_page(record, true);
      return;
    case VK_SUBTRACT:
      zoom_page(record, false);
      return;
    default:
      return;
  }
}

void print_marked_pages(KsViewRecord* record, const char* detail) {
  Aq_record_event("Print", detail);
  // Posted and not sent, so this handler returns before the frame starts on the printing.
  if (HWND frame = page_frame(record)) PostMessage(frame, WM_COMMAND, kKsCmdPrintImages, 0);
}

std::intptr_t on_page_command(KsViewRecord* record, WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  // A high word of 0 is the click notification; the buttons' other notifications must not start a
  // copy.
  const bool clicked = HIWORD(wparam) == 0;
  switch (id) {
    case kKsCmdPrint:
      print_marked_pages(record, "Archive image page");
      return 0;
    case kKsCmdCopy:
      ArchPage_CopyImage(record);
      return 0;
    case kKsCmdSelectEntry:
      toggle_page_mark(record, false);
      return 0;
    case kKsCmdSelectMatching:
      select_matching_pages(record);
      return 0;
    case kKsCmdDeselectAll:
      toggle_page_mark(record, true);
      return 0;
    case kKsBarCloseButton:
      ArchPage_FullScreen(record, 0);
      return 0;
    case kKsFindOutButton:
    case kKsCopyButton:
      if (clicked) ArchPage_CopyImage(record);
      return 0;
    case kKsZoomInButton:
    case kKsZoomOutButton:
      zoom_page(record, id == kKsZoomInButton);
      return 0;
    case kKsBarPrintButton:
      print_marked_pages(record, "Archive image preview");
      return 0;
    case kKsFullScreenButton:
      ArchPage_FullScreen(record, 1);
      return 0;
    default:
      // The previous and next page buttons end up here too.
      return Page_DefaultProc(record, WM_COMMAND, wparam, lparam);
  }
}

void place_page_buttons(KsViewRecord* record) {
  const SIZE size = KsLayout_BitmapSize(kKsBmpFullScreen);
  const KsLookSection s = image_look(record);
  RECT copy{};
  // Lines the row up with the Copy button when there is one, so the tool buttons must have been
  // created before.
  const int bottom = KsLayout_ChildRect(record->hwnd, kKsCopyButton, &copy)
                         ? copy.bottom
                         : record->paneRect.bottom - look_inset(s.buttonBottom);
  int right = record->paneRect.right - look_inset(s.buttonRowRight);
  const int width = size.cx + 5, height = size.cy + 5;
  for (const PageButton& b : kPageButtons) {
    KsLayout_CreateBitmapButton(record, right - width, bottom - height, right, bottom, b.bitmap,
                                b.id);
    // Each button is the bitmap's width plus 5, and the row grows to the left. A bitmap 20 wide
    // with a right edge of 500 gives 475 to 500 for full screen, then 450 to 475, and 375 to 400
    // for the last.
    right -= width;
  }
}

void make_page_tools(KsViewRecord* record) {
  const KsLookSection s = image_look(record);
  record->markBitmap = Bitmap_Load(nullptr, kKsBmpPrintImg);
  // The bitmap, fonts and pen made here are deleted in ArchPage_LeaveImage; one added here needs
  // its release there. A look without a label font uses its text font.
  Page_MakeFonts(record, {{&record->titleFont, s.titleFont},
                          {&record->labelFont, s.labelFont != nullptr ? s.labelFont : s.textFont},
                          {&record->listCaptionFont, s.boldFont},
                          {&record->barFont, s.boldFont},
                          {&record->hitCaptionFontImg, s.captionFont}});
  record->framePenImg = CreatePen(PS_SOLID, 0, RGB(128, 128, 128));
}

void build_image_page(KsViewRecord* record) {
  // A descriptor left from before is used again, so building twice does not allocate a second one.
  if (record->picture == nullptr) record->picture = new OTImgDesc;
  Pic_Reset(record->picture);
  record->picturePalette = nullptr;
  KsTabs_Layout(record);
  Page_InstallHooks(record, ArchPage_LeaveImage, ArchPage_ImageProc, ArchPage_PaintImage);
  // The full-screen fields start empty, so ArchPage_CurrentViewer falls back to the viewer in the
  // pane.
  record->fullScreen = 0;
  record->fullScreenViewer = nullptr;
  record->bottomBar = nullptr;
  record->fullScreenStale = 0;
  record->hitBarShown = 0;
  record->pageHit = -1;
  // Has to come before the labels, whose lookups read recordPos2.
  make_record_pos_current(record);
  KsLayout_CreateToolButtons(record);
  const auto label = [&](int button, int tag, char(&field)[kKsEntryTextSize]) {
    // The text is emptied first and filled only if its button exists, so a label from an earlier
    // record is not left behind. The tool buttons must therefore be there already.
    field[0] = 0;
    if (GetDlgItem(record->hwnd, button) == nullptr) return;
    Page_SetText(field, KsDb_TemplateLineText(record, tag, record->idxRecord, record->recordPos2));
  };
  label(kKsCopyButton, kKsTagCopy, record->entryLabel);
  label(kKsFindOutButton, kKsTagFindOut, record->findOutLabel);
  place_page_buttons(record);
  make_page_tools(record);

  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  std::int32_t field = -1, entry = -1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ArchCD_CurrentRecord(record, &field, &entry);
    ArchPage_LoadImage(record, field, entry);
  });
  Cursor_Restore();
  // A page the user gave up on (455, silent once shown) or a CD being replaced leaves the page
  // without its picture; the CD stays open on its other pages.
  if (code == kErrSilent || code == kKsErrCdUnusable) {
    ErrorClear();
    unload_page_picture(record);
    Pic_Reset(record->picture);
  } else if (code != 0) {
    ErrorLongJmp(code);
  }
  const RECT& p = record->paneRect;
  if (!Pic_IsEmpty(record->picture)) {
    HWND viewer =
        KsLayout_CreateImageViewer(record, p.left, p.top, p.right, p.bottom, kKsImageViewer, 0);
    show_page_picture(record, viewer);
  }
  RECT area{};
  // Without a picture no viewer is created; the hit bar is then laid out against the area the
  // viewer would have had.
  if (!KsLayout_ChildRect(record->hwnd, kKsImageViewer, &area)) {
    const KsLookSection s = image_look(record);
    area = RECT{p.left + look_inset(s.viewerLeft), p.top + look_inset(s.viewerTop),
                p.right - look_inset(s.viewerRight), p.bottom - look_inset(s.viewerBottom)};
  }
  KsHitBar_Layout(record, p.left, p.top, p.right, p.bottom, area.left, area.top, area.right,
                  area.bottom);
  if (in_hit_mode(record)) {
    // If the load failed early the entry may still be -1, and the search then simply leaves
    // pageHit at -1.
    find_page_hit(record, field, entry);
    lay_out_page_viewer(record, false);
  }
  // The texts are only stored here; the whole pane is invalidated below.
  if (field >= 0 && entry >= 0) ArchPage_UpdateTexts(record, field, entry, false);
  RECT title{};
  KsLayout_TitleRect(record, &title, record->titleFont);
  InvalidateRect(record->hwnd, &record->paneRect, FALSE);
}

}  // namespace

// May return null, for instance when the page's picture could not be loaded and no viewer was
// made.
HWND ArchPage_CurrentViewer(const KsViewRecord* record) {
  if (record->fullScreen && record->fullScreenViewer != nullptr) return record->fullScreenViewer;
  return record->hwnd != nullptr ? GetDlgItem(record->hwnd, kKsImageViewer) : nullptr;
}

int ArchPage_BuildImage(KsViewRecord* record) {
  return Page_Build(record, ArchPage_LeaveImage, /*pass_on=*/true, [&] { build_image_page(record); });
}

std::intptr_t ArchPage_LeaveImage(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  // The hooks are cleared before the windows, picture and tools that the page's handlers work with
  // go away.
  Page_ClearHooks(record);
  for (int id : {kKsFindOutButton, kKsOpenBookButton, kKsCopyButton, kKsEntryCopyButton,
                 kKsZoomInButton, kKsZoomOutButton, kKsPrevPageButton, kKsNextPageButton,
                 kKsFullScreenButton, kKsImageViewer, 1006, 1009, 1007, 1008}) {
    if (HWND child = GetDlgItem(record->hwnd, id)) DestroyWindow(child);
  }
  Page_DeleteObject(&record->markBitmap);
  Page_DeleteObject(&record->framePenImg);
  if (record->fullScreenViewer != nullptr) DestroyWindow(record->fullScreenViewer);
  if (record->bottomBar != nullptr) DestroyWindow(record->bottomBar);
  record->fullScreenViewer = nullptr;
  record->bottomBar = nullptr;
  record->fullScreen = 0;
  // Both viewers were handed a pointer to this picture, so it is unloaded and deleted only after
  // they are destroyed.
  unload_page_picture(record);
  delete record->picture;
  record->picture = nullptr;
  for (HFONT* font : {&record->titleFont, &record->labelFont, &record->listCaptionFont,
                      &record->barFont, &record->hitCaptionFontImg}) {
    Page_DeleteFont(font);
  }
  record->titleText[0] = 0;
  return 0;
}

// Loads the picture of an entry, asking for the CD and reopening the index where needed. Returns
// true with a picture, or at once with an empty one when there is no entry, and false when a
// reopen of the CD is flagged. An error other than the two retried ones jumps to the caller.
bool ArchPage_LoadImage(KsViewRecord* record, int index, std::int32_t position) {
  unload_page_picture(record);
  Pic_Reset(record->picture);
  if (index < 0 || position < 0) return true;
  bool retry = false;
  // Each turn has its own error frame. It ends with a picture, with a caught error, or with
  // neither, and in that last case the load is simply tried again.
  for (;;) {
    bool loaded = false;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      if (retry) ArchCD_CheckCd(record);
      if (SendMessage(record->hwnd, kKsMsgReopenPending, 0, 0) != 0) Error(kErrCdChanged, 0);
      if (SendMessage(record->hwnd, kKsMsgIndexOpen, 0, 0) != 0) {
        if (record->cdMissing != 0) {
          // The user is asked for the CD; one still missing afterwards may be retried or given up.
          SendMessage(record->hwnd, kKsMsgCdMissing, 0, 0);
          ArchCD_CheckCdNow(record);
          if (record->cdMissing != 0) Error(kKsErrCdUnusable, 1);
          // Leaves only the lambda: the code is 0 and nothing is loaded, so the loop starts a new
          // turn with the CD back in place.
          return;
        }
        if (retry) {
          // After a failure the index is closed and opened afresh. dbOpen stays 0 until the open
          // has succeeded, so an error on the way does not leave it claiming an open index.
          AdbIndex_Close(&record->db);
          record->dbOpen = 0;
          FamilyFile* file = record->owner != nullptr ? record->owner->file : nullptr;
          while (AdbIndex_Open(&record->db, record->cdPath, record->hwnd, file) != kAdbOk) {
            // If Error returns, the open is tried again; giving up leaves the loop by a jump to
            // the frame.
            Error(kKsErrCdUnusable, 1);
          }
          if (in_hit_mode(record)) {
            // The reopened index starts outside hit mode, so the viewer is laid out again and
            // takes back the hit bar's height.
            record->flags &= ~kKsFlagHitMode;
            lay_out_page_viewer(record, true);
          }
          record->dbOpen = 1;
          record->cdMissing = 0;
          retry = false;
        }
        Pic_LoadFromFile(record->picture, record->db, static_cast<std::uint32_t>(index),
                         static_cast<std::uint32_t>(position));
        if (!Pic_IsEmpty(record->picture)) {
          loaded = true;
          return;
        }
      }
      // Reached when the index is not open or the picture came out empty. If Error returns, the
      // lambda ends without a picture and the outer loop goes round.
      Error(kKsErrCdUnusable, 1);
    });
    if (code == 0) {
      if (loaded) return true;
      continue;
    }
    if (code != kErrCdChanged && code != kErrPictureUnreadable) ErrorLongJmp(code);
    ErrorClear();
    retry = true;
    ArchCD_CheckCd(record);
    if (record->flags & kKsFlagReopen) return false;
    // With the CD present the failure is reported as a lost image and the load ends. With the CD
    // missing the loop goes on with retry set, so the index is reopened before the next attempt at
    // the picture.
    if (record->cdMissing == 0) Error(kKsErrImageLost, 0);
  }
}

void ArchPage_ImageReload(KsViewRecord* record) {
  Cursor_Set(Cursor_Load(nullptr, IDC_WAIT));
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    unload_page_picture(record);
    // In full screen this is the popup viewer, so the pane's own keeps the old page until
    // ArchPage_FullScreen hands it the picture on closing.
    HWND viewer = ArchPage_CurrentViewer(record);
    std::int32_t field = -1, entry = -1;
    ArchCD_CurrentRecord(record, &field, &entry);
    ArchPage_LoadImage(record, field, entry);
    // With no picture the viewer is left alone, while the texts below are still renewed for the
    // entry.
    if (!Pic_IsEmpty(record->picture) && viewer != nullptr) {
      show_page_picture(record, viewer);
      SendMessage(viewer, WM_KEYDOWN, VK_HOME, 0);
      InvalidateRect(viewer, nullptr, TRUE);
    }
    if (field >= 0 && entry >= 0) ArchPage_UpdateTexts(record, field, entry, true);
    if (record->fullScreen) record->fullScreenStale = 1;
    // The new page may be marked where the last one was not, or the other way round.
    invalidate_page_mark(record);
  });
  Cursor_Restore();
  if (code != 0) ErrorLongJmp(code);
}

// Renews the texts that depend on the entry: page number, volume name, tab caption, menu item and
// title. With repaint false they are stored without invalidating the pane, which suits the build,
// as it repaints everything afterwards.
void ArchPage_UpdateTexts(KsViewRecord* record, int index, std::int32_t position, bool repaint) {
  char number[kKsEntryTextSize] = {};
  KsDb_EntryNumberText(record->hwnd, record->db, index, position, number, sizeof number);
  Page_SetText(record->listCaption,
               osprintf_string(String_Load(kKsStringPageNumber), number).c_str());
  if (repaint) {
    const RECT strip = page_number_strip(record);
    InvalidateRect(record->hwnd, &strip, TRUE);
  }
  KsView_EntryItemText(record, record->idxVolume, index, position, 1, record->volumeName,
                       sizeof record->volumeName, 1);
  // Sent after both the page number and the volume name are stored, because the bar reads the two
  // from the record when it paints.
  if (repaint && record->fullScreen && record->bottomBar != nullptr) {
    SendMessage(record->bottomBar, kKsMsgBarText, 0, 0);
  }
  // The record tab: the entry's caption line, else the volume's item 4 and the page number.
  char before[kKsTabTextSize] = {};
  if (record->tabOfRecord >= 0) {
    std::snprintf(before, sizeof before, "%s", record->tabs[record->tabOfRecord].text);
    const std::string old = before;
    ArchCD_SetRecordTabCaption(record, index, position);
    // ArchCD_SetRecordTabCaption is not asked for a result; a text that stayed the same is taken
    // to mean that it supplied no caption, and the fallback is written.
    if (old == record->tabs[record->tabOfRecord].text) {
      char volume_item[kKsEntryTextSize] = {};
      KsView_EntryItemText(record, record->idxVolume, index, position, 4, volume_item,
                           sizeof volume_item, 0);
      KsTabs_SetText(record, record->tabOfRecord,
                     osprintf_string(String_Load(kKsStringRecordTab2), volume_item, number).c_str());
    }
    // Compared with the text from the start of the method, so a tab that ends up with the same
    // words is not redrawn.
    if (repaint && old != record->tabs[record->tabOfRecord].text) {
      KsTabs_RepaintTab(record, record->tabOfRecord);
    }
  }
  set_select_page_text(record);
  char item[kKsVolumeNameSize] = {};
  KsView_EntryItemText(record, record->idxVolume, index, position, 1, item, sizeof item, 0);
  char title[kKsEntryTextSize] = {};
  // Joins the two with a comma, so "Ohio" and "Volume 2" become "Ohio, Volume 2"; a longer result
  // is cut to the size of the title field.
  std::snprintf(title, sizeof title, "%s",
                osprintf_string("%s1, %s2", record->volumeName, item).c_str());
  // The comparison must come before the new title is stored. An unchanged title is not
  // invalidated, which spares a redraw on each turn of the page.
  if (repaint && std::strcmp(title, record->titleText) != 0) {
    const KsLookSection s = image_look(record);
    const RECT& p = record->paneRect;
    RECT area{p.left + look_inset(s.titleX), p.top + look_inset(s.titleY), p.right - look_inset(s.viewerRight),
              p.top + look_inset(s.viewerTop)};
    InvalidateRect(record->hwnd, &area, TRUE);
  }
  Page_SetText(record->titleText, title);
  if (in_hit_mode(record)) {
    // The hit bar works from the hit on this page if there is one, and otherwise from the page's
    // own position.
    KsHitBar_Enable(record->hwnd, index, record->pageHit != -1 ? record->pageHit : position);
  }
}

void ArchPage_PaintImage(KsViewRecord* record, HDC dc) {
  if (page_marked(record) && record->markBitmap != nullptr) {
    const RECT r = page_mark_rect(record);
    const int half = r.right - r.left;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, record->markBitmap);
    // The mask (right half) first, then the picture (left half) into the hole it leaves.
    BitBlt(dc, r.left, r.top, half, r.bottom - r.top, memory, half, 0, SRCAND);
    BitBlt(dc, r.left, r.top, half, r.bottom - r.top, memory, 0, 0, SRCPAINT);
    // The former bitmap goes back in before the DC is deleted, so that the mark bitmap is no
    // longer held by it.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  Page_DrawTitle(record, dc);
  KsText_DrawFindOutLabel(record, dc, record->findOutLabel, record->labelFont);
  KsText_DrawEntryLabel(record, dc, record->entryLabel, record->labelFont);
  const RECT& p = record->paneRect;
  KsText_DrawImageCaption(record, dc, record->listCaption, record->listCaptionFont, p.left, p.top,
                          p.right, p.bottom);
  if (record->hitBarShown) KsPane_PaintFrame(record, dc);
  if (in_hit_mode(record) && record->pageHit != -1 && record->hitIcon != nullptr) {
    BITMAP icon{};
    Bitmap_Object(record->hitIcon, &icon);
    const RECT strip = page_number_strip(record);
    SIZE text{};
    KsText_WithFont(dc, record->listCaptionFont,
                    [&] { text = KsText_Measure(dc, record->listCaption); });
    // The caption is centred in the strip, and the icon stands two pixels to its left. In a strip
    // from 100 to 500 a text 80 wide starts at 260, and an icon half of 12 covers 246 to 258.
    const int text_left = (strip.left + strip.right - text.cx) / 2;
    const int half = icon.bmWidth / 2;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, record->hitIcon);
    const int top = (strip.top + strip.bottom - icon.bmHeight) / 2;
    // The hit icon has the same two halves as the page mark, so the mask is again drawn first.
    BitBlt(dc, text_left - 2 - half, top, half, icon.bmHeight, memory, half, 0, SRCAND);
    BitBlt(dc, text_left - 2 - half, top, half, icon.bmHeight, memory, 0, 0, SRCPAINT);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
}

void ArchPage_CopyImage(KsViewRecord* record) {
  if (record->picture == nullptr || Pic_IsEmpty(record->picture)) return;
  HWND main = page_frame(record) != nullptr ? page_frame(record) : record->hwnd;
  if (!OpenClipboard(main)) Error(kErrClipboardOpen, 0);
  // The frame holds back a failure until the clipboard is closed; left open, it would be barred to
  // other programs.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (!EmptyClipboard()) Error(kErrClipboardEmpty, 0);
    HGLOBAL dib = OTImg_ImgToDIB(record->picture);
    if (dib == nullptr) Error(kErrNoMemory, 0);
    if (SetClipboardData(CF_DIB, dib) == nullptr) {
      // Once the call succeeds the system owns the memory, and it must not be freed here. When it
      // fails the memory is still ours.
      GlobalFree(dib);
      Error(kErrClipboardSetData, 0);
    }
  });
  CloseClipboard();
  if (code != 0) ErrorLongJmp(code);
}

// Returns 0 when the entry lies on the page already shown, and 1 otherwise, also for -1, which
// just clears the hit.
int ArchPage_GoToEntry(KsViewRecord* record, std::int32_t entry) {
  record->pageHit = entry;
  if (entry == -1) return 1;
  const std::int32_t shown = KsDb_EntryPage(record->hwnd, record->db, record->idxRecord,
                                            record->recordPos2);
  const std::int32_t wanted = KsDb_EntryPage(record->hwnd, record->db, record->idxRecord, entry);
  // Pages are compared, not entries. If entries 40 and 43 are both on page 7, only the hit bar
  // moves on and recordPos2 stays at 40. An unknown page, -1, does not count as the same and leads
  // to a reload.
  if (shown != -1 && shown == wanted) {
    if (in_hit_mode(record)) KsHitBar_Enable(record->hwnd, record->idxRecord, entry);
    return 0;
  }
  record->recordPos2 = entry;
  record->flags |= kKsFlagRecordPosCurrent;
  ArchPage_ImageReload(record);
  return 1;
}

void ArchPage_ImageRelayout(KsViewRecord* record) {
  // The fields used below belong to this page, so nothing is done while another page's handler is
  // installed.
  if (record->setHandler == nullptr || record->pageHandler != ArchPage_ImageProc) return;
  record->pageHit = -1;
  // Looked up before the layout and the hit bar update, since the latter starts from pageHit.
  if (in_hit_mode(record)) find_page_hit(record, record->idxRecord, record->recordPos2);
  lay_out_page_viewer(record, true);
  const RECT strip = page_number_strip(record);
  InvalidateRect(record->hwnd, &strip, TRUE);
  if (in_hit_mode(record)) {
    KsHitBar_Enable(record->hwnd, record->idxRecord,
                    record->pageHit != -1 ? record->pageHit : record->recordPos2);
  }
}

void ArchPage_ShownEntry(KsViewRecord* record, std::int32_t* field, std::int32_t* entry) {
  ArchCD_CurrentRecord(record, field, entry);
}

std::intptr_t ArchPage_ImageProc(KsViewRecord* record, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // Closing the page, also by way of the full-screen bar, is passed to the frame window and
      // does not close the pane alone.
      if (HWND frame = page_frame(record)) SendMessage(frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_KEYDOWN:
      on_page_key(record, wparam, lparam);
      return 1;
    case WM_COMMAND:
      return on_page_command(record, wparam, lparam);
    case WM_QUERYNEWPALETTE:
      if (HWND viewer = ArchPage_CurrentViewer(record)) {
        // The viewer's answer is passed back, as the sender learns from it whether a palette was
        // realised.
        return LOWORD(SendMessage(viewer, WM_QUERYNEWPALETTE, 0, 0));
      }
      return 0;
    case WM_PALETTECHANGED:
      // wparam names the window that caused the change. A window answering its own change would
      // realise its palette again and start an endless round of these messages.
      if (reinterpret_cast<HWND>(wparam) != record->hwnd) {
        if (HWND viewer = ArchPage_CurrentViewer(record)) {
          SendMessage(viewer, WM_PALETTECHANGED, wparam, lparam);
        }
      }
      return 0;
    case kKsMsgRecordPosChanged: {
      record->flags |= kKsFlagRecordPosCurrent;
      // The hit must be known before the reload, because ArchPage_UpdateTexts hands pageHit to the
      // hit bar.
      if (in_hit_mode(record)) find_page_hit(record, record->idxRecord, record->recordPos2);
      ArchPage_ImageReload(record);
      return 0;
    }
    case kKsMsgTakesCommand:
      // Copy is the one command claimed here, and only with an lparam of 0; 0 is answered for the
      // rest.
      return wparam == kKsCmdCopy && lparam == 0 ? 1 : 0;
    case kKsMsgGoToEntry:
      return ArchPage_GoToEntry(record, static_cast<std::int32_t>(lparam));
    default:
      return Page_DefaultProc(record, message, wparam, lparam);
  }
}
