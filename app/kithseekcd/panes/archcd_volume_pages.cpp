// The pages of the volume tab. On an archive CD the volume page shows the CD's volumes and the
// items of the selected volume in two owner-drawn lists, side by side or one above the other,
// with a caption over each, and jumps to an item by a double click. On a name-index CD the owner
// page shows the volumes of the name index in one list, those of registered CDs marked.
#include <cstdlib>

#include "app/kithseekcd/dialogs/ks_info.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/panes/archcd_page_parts.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/bars/bubble_request.h"
#include "platform/win/bitmap.h"
#include "platform/win/chrome.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// String resource numbers of the owner page's texts and the volume page's title.
constexpr unsigned kOwnerTitle = 8007, kOwnerFindOut = 8008, kOwnerLabel = 8012,
                   kOwnerCaption = 8013, kVolumeTitle = 8019;
// Number of the database field that decides the layout of the two lists: the value 4 puts them one
// above the other, other values side by side.
constexpr int kItemStacked = 160;
constexpr int kStackedValue = 4;
constexpr int kHelpOwnerMark = 1114;
// Without WS_VISIBLE the lists stay hidden until show_list, so no row is drawn while a page is
// half built. Without LBS_HASSTRINGS the rows carry numbers, and LBS_WANTKEYBOARDINPUT brings key
// presses to the page as WM_CHARTOITEM.
constexpr DWORD kListStyle =
    WS_CHILD | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT;

// A look that doesn't define a distance counts as 0 in the layout sums.
int inset(int value) { return value == kKsLookAbsent ? 0 : value; }

// Takes the four edges and turns them into the position and size that CreateWindowEx expects. For
// a child window the menu argument is the control's id, by which Page_Child is later asked for it.
HWND make_list(KsViewRecord* record, int id, int left, int top, int right, int bottom) {
  return CreateWindowEx(0, "listbox", "", kListStyle, left, top, right - left, bottom - top,
                        record->hwnd, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                        nullptr, nullptr);
}

void select_row(const KsViewRecord* record, int id, int row) {
  if (HWND list = Page_Child(record, id)) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

std::uint32_t stacked_item(KsViewRecord* record) {
  std::uint32_t value = 0;
  // A field that can't be read gives 0, which means side by side.
  if (Adb_GetFieldNumber(record->db, kItemStacked, &value) != kAdbOk) value = 0;
  return value;
}

// The record tab's position from the entry's tag-20 line; false when the line has no text.
bool page_of_entry(KsViewRecord* record, std::int32_t* position) {
  const char* text =
      KsDb_TemplateLineText(record, kKsTagPageNumber, record->idxIndirect, record->indirectPos2);
  // The position is left untouched in this case, so callers use it only after a true answer.
  if (text == nullptr || text[0] == 0) return false;
  *position = static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
  return true;
}

// Tells whether entries of the entry tab name a page of the record tab. If so, the two tabs are
// linked by that number rather than by the volume index.
bool entry_has_page_line(KsViewRecord* record) {
  return record->recordStyle != 3 && record->idxIndirect >= 0 &&
         KsDb_IndexHasLineTag(record, record->idxIndirect, kKsTagPageNumber);
}

// Draws a sunken edge around the list and a shadow to the right and below. For a list at 10,10 to
// 100,50 the edge runs from 8,8 to 102,52; the shadow strips cover x 102 to 105 and y 52 to 55,
// both starting 3 pixels in, at 11. It needs listBrush, which the page creates while it is built.
void paint_list_frame(KsViewRecord* record, HDC dc, int id) {
  RECT r{};
  if (!KsLayout_ChildRect(record->hwnd, id, &r)) return;
  InflateRect(&r, 2, 2);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  const RECT right{r.right, r.top + 3, r.right + 3, r.bottom + 3};
  const RECT below{r.left + 3, r.bottom, r.right + 3, r.bottom + 3};
  FillRect(dc, &right, record->listBrush);
  FillRect(dc, &below, record->listBrush);
}

// ---- Volume page (archive CDs) ----

void lay_out_lists(KsViewRecord* record) {
  // Creates both lists inside the pane, inset by the distances of the look. The fonts must exist
  // already, because the lists ask for their row height as they are created.
  const KsLookSection s = KsLook::Of(record).section(KsSectionKind::kVolume);
  const RECT& p = record->paneRect;
  const int g = inset(s.listGap);
  const int top1 = p.top + 2 + inset(s.listTop);
  const int left1 = p.left + 2 + inset(s.listLeft);
  const int right2 = p.right - inset(s.listRight) - 5;
  const int bottom2 = p.bottom - inset(s.listBottom) - 2;
  if (stacked_item(record) == kStackedValue) {
    // The 24 pixels between the lists leave room for the second caption. With top1 100 and bottom2
    // 300, mid is 212: the first list runs from 100 to 188 and the second from 212 to 300, 88
    // pixels each. The second is also shifted right by the gap plus 2.
    const int mid = top1 + (bottom2 - top1 + 24) / 2;
    make_list(record, kKsVolumeList, left1, top1, right2 - g - 2, mid - 24);
    make_list(record, kKsVolumeList2, left1 + g + 2, mid, right2, bottom2);
  } else {
    // Side by side with 24 pixels between them. With left1 0 and right2 400 the first list ends at
    // 178 and the second runs from 202 to 400. The second starts lower by the gap plus 2, and the
    // first is shortened by the same amount, so both have equal height.
    const int right1 = left1 - 22 + (right2 - left1) / 2;
    const int top2 = top1 + g + 2;
    make_list(record, kKsVolumeList, left1, top1, right1, top1 + (bottom2 - top2));
    make_list(record, kKsVolumeList2, right1 + 24, top2, right2, bottom2);
  }
}

// The entry and index the volume page opens at: those of the tab shown before.
void chosen_position(KsViewRecord* record, int* index, std::int32_t* position) {
  // With no earlier tab, the record tab decides, or the entry tab on a CD without one.
  int tab = record->prevTab;
  if (tab < 0) tab = record->tabOfRecord >= 0 ? record->tabOfRecord : record->tabOfIndirect;
  *index = -1;
  *position = 0;
  // The answer can be ignored: for a tab without a position the index stays at the -1 set above,
  // and the page then opens at the first rows.
  ArchPage_TabPosition(record, tab, index, position);
  // When the entry names a page, the page's place in the record index is used instead of the
  // entry's own. The second test keeps a prevTab of -1 from matching an entry tab that is also -1.
  if (record->prevTab == record->tabOfIndirect && record->prevTab >= 0 &&
      entry_has_page_line(record)) {
    std::int32_t page = 0;
    if (page_of_entry(record, &page)) {
      *position = page;
      *index = record->idxRecord;
    }
  }
}

// Puts a title control over each list, so the lists must have been created first. The strip
// colours come from the entry section of the look, while the font is the bold one of the volume
// section.
void make_captions(KsViewRecord* record) {
  const KsLookSection entry = KsLook::Of(record).section(KsSectionKind::kEntry);
  const KsLookSection volume = KsLook::Of(record).section(KsSectionKind::kVolume);
  Page_WithDc(record, [&](HDC dc) {
    HFONT bold = Page_Font(dc, volume.boldFont);
    TEXTMETRIC m{};
    KsText_WithFont(dc, bold, [&] { GetTextMetrics(dc, &m); });
    const int h = m.tmHeight + m.tmExternalLeading;
    const struct {
      int list;
      HWND* control;
      unsigned string;
      const char* level;
    } captions[] = {
        {kKsVolumeList, &record->captionCtl1, kKsStringCaption1, record->levelCaptions[0]},
        {kKsVolumeList2, &record->captionCtl2, kKsStringCaption2, record->levelCaptions[2]},
    };
    for (const auto& c : captions) {
      RECT r{};
      // A list that doesn't exist gets no caption.
      if (!KsLayout_ChildRect(record->hwnd, c.list, &r)) continue;
      KsTitleCtl* title = KsTitle_NewRecord(record->hwnd);
      // Colours the look doesn't give are filled with code 29998: with one strip colour defined,
      // the second and third use that code.
      for (int k = 0; k < 3; ++k) {
        title->colours[k] = entry.stripColourCount > k ? static_cast<std::int32_t>(entry.stripColours[k])
                                                       : 29998;
      }
      *c.control = KsTitle_Create(title, r.left, r.top - 4 - h, r.right, r.top - 4, 0);
      KsTitle_SetCell(dc, *c.control, 0, osprintf_string(String_Load(c.string), c.level).c_str(),
                      0, bold, 0);
    }
    if (bold != nullptr) DeleteObject(bold);
  });
}

// Saves the selection, moves the position of the tab now current to the selected item, then tears
// the page down. The order matters: rows and item numbers can be read only while the lists exist.
std::intptr_t leave_volume(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  Page_ClearHooks(record);
  // Without an open database the selection can't be turned into a position, and a page without its
  // list has none to save.
  if (record->dbOpen && Page_Child(record, kKsVolumeList) != nullptr) {
    record->listSel1 = static_cast<std::int16_t>(Page_SelectedRow(record, kKsVolumeList));
    record->listSel2 = static_cast<std::int16_t>(Page_SelectedRow(record, kKsVolumeList2));
    record->listItem2 = Page_RowData(record, kKsVolumeList2, record->listSel2);
    int index = -1;
    std::int32_t position = 0;
    ArchPage_TabPosition(record, record->curTab, &index, &position);
    // With one of these flags set, the positions are not taken from the lists but left as they
    // are.
    if (!(record->flags & (kKsFlagReopen | kKsFlagToHitTab | kKsFlagJumpPositions))) {
      std::int32_t page = 0;
      if (record->curTab == record->tabOfIndirect && entry_has_page_line(record)) {
        // The page named by the entry moves the record tab along with it. If the line has no text,
        // the record position stays.
        if (page_of_entry(record, &page)) record->recordPos = record->recordPos2 = page;
      } else if (index >= 0 && record->listItem2 >= 0 &&
                 KsDb_EntryRecordNo(record->hwnd, record->db, record->idxVolume, index,
                                    position) != record->listItem2) {
        int field = -1, flag = 0;
        std::int32_t first = -1, last = -1;
        KsDb_RecordRange(record->hwnd, record->db, record->idxVolume, record->listItem2, &field,
                         &first, &last, &flag);
        // The item's range names the index it belongs to, and only that index's position is
        // changed.
        if (first >= 0 && field == record->idxName) record->indexPos = first;
        if (first >= 0 && field == record->idxRecord) record->recordPos = record->recordPos2 = first;
      }
    }
  }
  for (int id : {kKsOpenBookButton, kKsVolumeList, kKsVolumeList2}) {
    if (HWND w = GetDlgItem(record->hwnd, id)) DestroyWindow(w);
  }
  record->titleText[0] = 0;
  Page_DeleteFont(&record->titleFont);
  Page_DeleteFont(&record->labelFont);
  Page_DeleteFont(&record->ownerFont);
  Page_DeleteObject(&record->listBrush);
  for (HWND* caption : {&record->captionCtl1, &record->captionCtl2}) {
    // A caption may have been destroyed already, hence the IsWindow test. The handle is cleared in
    // either case so that it isn't used again.
    if (*caption != nullptr && IsWindow(*caption)) DestroyWindow(*caption);
    *caption = nullptr;
  }
  return 0;
}

// The captions are set before the invalidation, as KsVolume_SetCaptions changes the entry label
// without repainting it.
void after_selection(KsViewRecord* record) {
  KsVolume_SetRecordTabText(record, 1);
  KsVolume_SetCaptions(record);
  KsLayout_InvalidateEntryLabel(record);
}

// Picks the tab that shows the index of the selected item and refreshes the panes. It sets no
// position itself: leave_volume moves the tab's position to the item's first entry. With no item
// selected, or one of another index, the current tab stays as it is.
void jump_to_item(KsViewRecord* record) {
  const std::int32_t item = Page_RowData(record, kKsVolumeList2, Page_SelectedRow(record, kKsVolumeList2));
  int field = -1, flag = 0;
  std::int32_t first = -1, last = -1;
  if (item >= 0) {
    KsDb_RecordRange(record->hwnd, record->db, record->idxVolume, item, &field, &first, &last,
                     &flag);
  }
  // Only for record style 2 and an item in the record index: the flag is set before the refresh
  // below.
  if (field >= 0 && field == record->idxRecord && record->recordStyle == 2) {
    record->flags |= kKsFlagRecordPosCurrent;
  }
  if (field >= 0 && field == record->idxName) {
    record->curTab = record->tabOfIndex;
  } else if (field >= 0 && field == record->idxIndirect) {
    record->curTab = record->tabOfIndirect;
  } else if (field >= 0 && field == record->idxRecord) {
    record->curTab = record->tabOfRecord;
  }
  ArchCD_RefreshPanesB(record);
}

// Message hook of the volume page; what it doesn't handle goes to Page_DefaultProc.
std::intptr_t volume_proc(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM:
      return KsVolume_DrawItem(record, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    case WM_MEASUREITEM:
      return KsVolume_MeasureItem(record, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_CHARTOITEM:
      // Tab moves the focus from the volume list to the item list.
      if (LOWORD(wparam) == '\t' && reinterpret_cast<HWND>(lparam) == Page_Child(record, kKsVolumeList)) {
        if (HWND second = Page_Child(record, kKsVolumeList2)) SetFocus(second);
      }
      // Tells the list box that the key has been dealt with, so it takes no action of its own.
      return -2;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == kKsVolumeList && code == LBN_SELCHANGE) {
        const int row = Page_SelectedRow(record, kKsVolumeList);
        // A notification for the row already chosen must not refill the item list, which would
        // lose the item selected there.
        if (row != record->listSel1) {
          record->listSel1 = static_cast<std::int16_t>(row);
          if (HWND second = Page_Child(record, kKsVolumeList2)) {
            // The list is emptied first because KsVolume_Fill only appends. The first item of the
            // new volume is then selected, so that the label and tab text below are made from a
            // matching pair.
            SendMessage(second, LB_RESETCONTENT, 0, 0);
            KsVolume_Fill(record, Page_RowData(record, kKsVolumeList, row), kKsVolumeList2);
            record->listSel2 = 0;
            select_row(record, kKsVolumeList2, 0);
          }
        }
        after_selection(record);
        return 0;
      }
      if (id == kKsVolumeList2 && code == LBN_SELCHANGE) {
        const int row = Page_SelectedRow(record, kKsVolumeList2);
        if (row != record->listSel2) record->listSel2 = static_cast<std::int16_t>(row);
        after_selection(record);
        return 0;
      }
      if (id == kKsVolumeList2 && code == LBN_DBLCLK) {
        jump_to_item(record);
        return 0;
      }
      return Page_DefaultProc(record, message, wparam, lparam);
    }
    default:
      return Page_DefaultProc(record, message, wparam, lparam);
  }
}

void paint_volume(KsViewRecord* record, HDC dc) {
  Page_DrawTitle(record, dc);
  KsText_DrawEntryLabel(record, dc, record->entryLabel, record->labelFont);
  paint_list_frame(record, dc, kKsVolumeList);
  paint_list_frame(record, dc, kKsVolumeList2);
}

// ---- Owner page (name-index CDs) ----

std::intptr_t leave_owner(KsViewRecord* record, UINT, WPARAM, LPARAM) {
  Page_ClearHooks(record);
  if (Page_Child(record, kKsVolumeList) != nullptr) {
    // Read before the list is destroyed below; ArchPage_BuildOwner selects this row again when the
    // page comes back.
    record->listSel1 = static_cast<std::int16_t>(Page_SelectedRow(record, kKsVolumeList));
  }
  for (int id : {kKsFindOutButton, kKsOpenBookButton, kKsCopyButton, kKsEntryCopyButton,
                 kKsVolumeList}) {
    if (HWND w = GetDlgItem(record->hwnd, id)) DestroyWindow(w);
  }
  Page_DeleteObject(&record->ownerBitmap);
  record->titleText[0] = 0;
  Page_DeleteFont(&record->titleFont);
  Page_DeleteFont(&record->labelFont);
  Page_DeleteFont(&record->ownerFont);
  Page_DeleteObject(&record->listBrush);
  return 0;
}

// Answers a help request for the column of marks at the left of the list. The column is taken from
// GetWindowRect, so the request's point and the rectangle returned are in screen coordinates.
// Outside the column it returns 0 and leaves the request unchanged.
std::intptr_t owner_help_hit(KsViewRecord* record, LPARAM lparam) {
  auto* request = reinterpret_cast<BubbleRequest*>(lparam);
  HWND list = Page_Child(record, kKsVolumeList);
  if (list == nullptr || request == nullptr) return 0;
  RECT r{};
  GetWindowRect(list, &r);
  const RECT column{r.left, r.top, r.left + record->ownerBitmapHalf, r.bottom};
  const POINT point{request->x, request->y};
  if (!PtInRect(&column, point)) return 0;
  request->id = kHelpOwnerMark;
  request->left = column.left;
  request->top = column.top;
  request->right = column.right;
  request->bottom = column.bottom;
  return 1;
}

// Message hook of the owner page, which has a single list and passes the focus on to it.
std::intptr_t owner_proc(KsViewRecord* record, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      if (HWND list = Page_Child(record, kKsVolumeList)) SetFocus(list);
      return 0;
    case WM_DRAWITEM:
      return KsVolume_DrawItem(record, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    case WM_MEASUREITEM:
      return KsVolume_MeasureItem(record, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_COMMAND:
      // A button click has notification code 0. The product was stored in cdProduct when the
      // header lines of the selected volume were applied; product 12 asks for help number 1012.
      if (LOWORD(wparam) == kKsFindOutButton && HIWORD(wparam) == 0) {
        // The help page of the CD's product, from the name-index CD.
        KsDlg_ShowCdHelp(
            record->hwnd, record,
            static_cast<std::uint32_t>(std::strtoul(record->cdProduct, nullptr, 10) + 1000));
        return 0;
      }
      if (LOWORD(wparam) == kKsVolumeList && HIWORD(wparam) == LBN_DBLCLK) {
        // A double click acts as a press of the open-book button. The command is posted, so the
        // list's notification returns before it is carried out.
        PostMessage(record->hwnd, WM_COMMAND, kKsOpenBookButton,
                    reinterpret_cast<LPARAM>(GetDlgItem(record->hwnd, kKsOpenBookButton)));
        return 0;
      }
      return Page_DefaultProc(record, message, wparam, lparam);
    case kKsMsgStatusTexts: {
      // A zero wparam clears the status text; otherwise the name parts of the selected volume are
      // shown.
      if (wparam == 0) {
        KsView_SetStatusText(record, 0, 0, "", 0);
        return 0;
      }
      // Both start empty, so with no row selected the two status parts are set to empty texts.
      char first[kKsEntryTextSize] = {};
      char second[kKsEntryTextSize] = {};
      const std::int32_t entry =
          Page_RowData(record, kKsVolumeList, Page_SelectedRow(record, kKsVolumeList));
      if (entry >= 0) KsView_EntryNameParts(record, record->idxSearch, entry, first, second);
      KsView_SetStatusText(record, 1, static_cast<int>(lparam), first, 0);
      KsView_SetStatusText(record, 1, static_cast<int>(lparam), second, 1);
      return 0;
    }
    case kKsMsgHelpHitTest:
      return owner_help_hit(record, lparam);
    default:
      return Page_DefaultProc(record, message, wparam, lparam);
  }
}

void paint_owner(KsViewRecord* record, HDC dc) {
  ArchPage_DrawOwnerLabels(record, dc);
  paint_list_frame(record, dc, kKsVolumeList);
}

// Must run before the lists are created, since KsVolume_MeasureItem takes the row height from
// ownerFont.
void make_fonts(KsViewRecord* record) {
  const KsLookSection s = KsLook::Of(record).section(KsSectionKind::kVolume);
  Page_MakeFonts(record, {{&record->titleFont, s.titleFont},
                          {&record->labelFont, s.labelFont},
                          {&record->ownerFont, s.listFont}});
}

// Shows the list and paints it at once instead of waiting for the next paint message.
void show_list(KsViewRecord* record, int id) {
  if (HWND list = Page_Child(record, id)) {
    ShowWindow(list, SW_SHOW);
    UpdateWindow(list);
  }
}

}  // namespace

// Translates a tab into the index it shows and the position in it. On false both outputs are
// untouched, so callers preset them. A true answer can still carry an index of -1 if the CD lacks
// that index, which callers test for. A position not yet set, -1, is given as 0.
bool ArchPage_TabPosition(const KsViewRecord* record, int tab, int* index, std::int32_t* position) {
  const auto answer = [&](int field, std::int32_t at) {
    *index = field;
    *position = at < 0 ? 0 : at;
    return true;
  };
  if (tab < 0) return false;
  if (tab == record->tabOfIndex) return answer(record->idxName, record->indexPos);
  if (tab == record->tabOfIndirect) return answer(record->idxIndirect, record->indirectPos2);
  if (tab == record->tabOfRecord) return answer(record->idxRecord, record->recordPos2);
  // The volume tab has no position of its own and borrows that of the record index, or of the
  // entry index if there is no record index.
  if (tab == record->tabOfSearch) {
    if (record->idxRecord >= 0) return answer(record->idxRecord, record->recordPos2);
    if (record->idxIndirect >= 0) return answer(record->idxIndirect, record->indirectPos2);
  }
  return false;
}

// Builds the page in a fixed order: hooks, fonts, lists, rows, selection, captions, texts. The
// hooks come before the lists because the lists send their measuring request to the page as they
// are created.
int ArchPage_BuildVolume(KsViewRecord* record) {
  return Page_Build(record, leave_volume, /*pass_on=*/false, [&] {
    Page_InstallHooks(record, leave_volume, volume_proc, paint_volume);
    Page_SetText(record->titleText, String_Load(kVolumeTitle));
    const RECT& p = record->paneRect;
    KsLayout_CreateToolButton2(record, kKsBmpOpenBook, p.left, p.top, p.right, p.bottom,
                               kKsOpenBookButton);
    record->listBrush = CreateSolidBrush(RGB(128, 128, 128));
    make_fonts(record);
    lay_out_lists(record);
    // Filled first, since both the search for the volume and the filling of the item list read its
    // rows.
    KsVolume_Refill(record, kKsVolumeList, 0);
    int index = -1;
    std::int32_t position = 0;
    chosen_position(record, &index, &position);
    std::int32_t item = -1, volume = -1;
    if (index >= 0) {
      // Goes from the position to the item that holds it, and from the item up to its volume. If
      // either step finds nothing, the number is negative and KsVolume_FindItem falls back to row
      // 0.
      item = KsDb_EntryRecordNo(record->hwnd, record->db, record->idxVolume, index, position);
      if (item >= 0) volume = KsDb_TrFirst(record->hwnd, record->db, record->idxVolume, item, 1, 0);
    }
    record->listSel1 = static_cast<std::int16_t>(KsVolume_FindItem(record, kKsVolumeList, volume));
    // Here listSel1 names the volume whose items are listed, so it must be settled before this
    // call.
    KsVolume_Refill(record, kKsVolumeList2, record->listSel1);
    record->listSel2 = static_cast<std::int16_t>(KsVolume_FindItem(record, kKsVolumeList2, item));
    select_row(record, kKsVolumeList, record->listSel1);
    select_row(record, kKsVolumeList2, record->listSel2);
    make_captions(record);
    // Made from the rows just selected, so it comes after both selections.
    KsVolume_EntryLabelFromSelection(record, Page_RowData(record, kKsVolumeList, record->listSel1),
                                     Page_RowData(record, kKsVolumeList2, record->listSel2));
    KsVolume_SetRecordTabText(record, 1);
    show_list(record, kKsVolumeList);
    show_list(record, kKsVolumeList2);
    if (HWND first = Page_Child(record, kKsVolumeList)) SetFocus(first);
  });
}

// Builds the page with the list of volumes. As on the volume page, hooks and fonts precede the
// list, and the bitmap is loaded before the rows are shown because its width sets where their text
// begins.
int ArchPage_BuildOwner(KsViewRecord* record) {
  return Page_Build(record, leave_owner, /*pass_on=*/false, [&] {
    KsTabs_Layout(record);
    KsLayout_CreateToolButtons(record);
    Page_InstallHooks(record, leave_owner, owner_proc, paint_owner);
    Page_SetText(record->titleText, String_Load(kOwnerTitle));
    Page_SetText(record->findOutLabel, String_Load(kOwnerFindOut));
    Page_SetText(record->entryLabel, String_Load(kOwnerLabel));
    Page_SetText(record->listCaption, String_Load(kOwnerCaption));
    make_fonts(record);
    record->ownerBitmap = Bitmap_Load(nullptr, kKsBmpCdOwner);
    BITMAP info{};
    if (record->ownerBitmap != nullptr) GetObject(record->ownerBitmap, sizeof info, &info);
    // info is zeroed, so a bitmap that failed to load gives a width of 0: no marks are drawn and
    // the text starts at the left edge.
    record->ownerBitmapHalf = static_cast<std::int16_t>(info.bmWidth / 2);
    const KsLookSection s = KsLook::Of(record).section(KsSectionKind::kVolume);
    const RECT& p = record->paneRect;
    make_list(record, kKsVolumeList, p.left + 2 + inset(s.listLeft), p.top + 2 + inset(s.listTop),
              p.right - inset(s.listRight) - 5, p.bottom - inset(s.listBottom) - 2);
    KsVolume_Refill(record, kKsVolumeList, 0);
    // The saved row is -1 if nothing was selected when it was stored; the first row is taken then.
    if (record->listSel1 == -1) record->listSel1 = 0;
    select_row(record, kKsVolumeList, record->listSel1);
    record->listBrush = CreateSolidBrush(RGB(128, 128, 128));
    // Needs the selection made above, as it reads the selected volume to fill the labels, status
    // texts and product.
    KsVolume_SetCaptions(record);
    show_list(record, kKsVolumeList);
    if (HWND list = Page_Child(record, kKsVolumeList)) SetFocus(list);
  });
}
