// The lists of the volume tab: on a name-index CD list 1020 holds the entries of the search index
// (one a volume of the name index) and marks those whose CD the user has registered; on an
// archive CD list 1020 holds the volumes and list 1021 the items of the selected volume. Each row
// carries an entry or record number as its item data; every text is made as the row is drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/cd_registry.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/panes/archcd_page_parts.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_tabs.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/list_box.h"
#include "platform/win/messages.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Item numbers passed to KsDb_RecordItemText; the buffers built from the two sizes below add one
// byte for the terminator, so 11 and 129 bytes.
constexpr int kItemNumber = 4;  // a volume's or item's number (10 bytes)
constexpr int kItemTitle = 1;   // its title (128 bytes)
constexpr int kItemNumberSize = 10;
constexpr int kItemTitleSize = 128;
// Tags of the search index's template lines that KsVolume_SearchItemText picks out. The title
// becomes the row's text; the others fill fields of the page around the list.
constexpr int kTagTitle = 1;
constexpr int kTagLabel = 5;
constexpr int kTagFindOut = 6;
constexpr int kTagProduct = 7;
constexpr int kTagNote = 15;
// Colour codes for Brush and Color, not RGB values.
constexpr int kWhite = 29999;
constexpr int kBlack = 29998;

// The lists are owner-drawn without LBS_HASSTRINGS, so LB_ADDSTRING stores its argument as the
// row's item data rather than reading it as a string. That number comes back in
// DRAWITEMSTRUCT::itemData and from LB_GETITEMDATA.
void add_row(HWND list, std::int32_t data) {
  SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
}

// A negative entry stands for no selection and gives an empty text; callers test the first
// character instead of checking the entry themselves.
void record_item(KsViewRecord* record, std::int32_t entry, int item, char* out, int size) {
  out[0] = 0;
  if (entry < 0) return;
  KsDb_RecordItemText(record->hwnd, record->db, record->idxVolume, entry, item, out, size);
}

// Whether the header line's text changed the field (repainted then).
bool copy_changed(char (&field)[kKsEntryTextSize], const char* text) {
  // The compare stops at what the field can hold, so a text that differs only beyond that length
  // counts as unchanged and causes no repaint.
  if (std::strncmp(field, text, kKsEntryTextSize - 1) == 0) return false;
  Page_SetText(field, text);
  return true;
}

// Carries one header line of the selected volume into the record. The two labels are invalidated
// only when their text differs, because this also runs while a selected row is being drawn and
// would otherwise ask for a repaint each time.
void apply_header_line(KsViewRecord* record, int tag, const char* text) {
  switch (tag) {
    case kKsTagFirstName:
      KsView_SetStatusText(record, 1, 0, text, 0);
      break;
    case kKsTagSecondName:
      KsView_SetStatusText(record, 1, 0, text, 1);
      break;
    case kTagLabel:
      if (copy_changed(record->entryLabel, text)) KsLayout_InvalidateEntryLabel(record);
      break;
    case kTagFindOut:
      if (copy_changed(record->findOutLabel, text)) KsLayout_InvalidateFindOutLabel(record);
      break;
    case kTagProduct:
      // Reduced to its leading number: "0123x" is kept as "123", and text without a number as "0".
      // The owner page turns it back into a number for its help page.
      std::snprintf(record->cdProduct, sizeof record->cdProduct, "%ld", std::strtol(text, nullptr, 10));
      break;
    case kTagNote:
      Page_SetText(record->entryNote, text);
      break;
    default:
      break;
  }
}

// The name-index volume's CD counts as registered.
bool volume_registered(KsViewRecord* record, std::int32_t entry) {
  const char* text = KsDb_TemplateLineText(record, kTagProduct, record->idxSearch, entry);
  if (text == nullptr) return false;
  const long product = std::strtol(text, nullptr, 10);
  // strtol gives 0 for text that isn't a number, so such a line counts as not registered.
  if (product <= 0) return false;
  return ArchCD_IsOwnedCd(record, static_cast<std::uint32_t>(product));
}

// Paints the mark into the left column of the row, ownerBitmapHalf wide. A bitmap that failed to
// load leaves the row unmarked.
void draw_mark(KsViewRecord* record, HDC dc, const RECT& row) {
  if (record->ownerBitmap == nullptr || record->ownerBitmapHalf <= 0) return;
  const RECT mark{row.left, row.top, row.left + record->ownerBitmapHalf, row.bottom};
  Bitmap_PaintWithMask(dc, record->ownerBitmap, 1, 0, &mark);
}

}  // namespace

// Appends rows without clearing the list, so a caller that wants a fresh list resets it first. On
// a name-index CD the entry is ignored and the whole search index is listed; otherwise the rows
// are the children of the entry in the volume index.
void KsVolume_Fill(KsViewRecord* record, std::int32_t entry, int list_id) {
  HWND list = Page_Child(record, list_id);
  if (list == nullptr) return;
  if (record->windowMode == kKsModeNameIndex) {
    if (record->idxSearch < 0) return;
    // Starts at the first entry at or after 0 and steps on until the seek answers with a negative
    // number.
    std::int32_t at =
        KsDb_Seek(record->hwnd, record->db, record->idxSearch, 0, kAdbSeekAtOrAfter, 1);
    while (at >= 0) {
      add_row(list, at);
      at = KsDb_Seek(record->hwnd, record->db, record->idxSearch, at, kAdbSeekNext, 1);
    }
    return;
  }
  // No parent entry, for instance when no volume is selected: nothing is added.
  if (entry < 0) return;
  const std::int32_t count = KsDb_TrCount(record->hwnd, record->db, record->idxVolume, entry);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t item = KsDb_TrFirst(record->hwnd, record->db, record->idxVolume, entry, 0, i);
    // A child that can't be found is left out, so a row's index may be lower than its child
    // number. Rows are therefore identified by their item data.
    if (item != -1) add_row(list, item);
  }
}

// Empties the list and fills it again. The selection is a row of the volume list and matters only
// when the item list is filled: it names the volume whose items are shown, not the row to select
// afterwards.
void KsVolume_Refill(KsViewRecord* record, int list_id, int selection) {
  HWND list = Page_Child(record, list_id);
  if (list == nullptr) return;
  EnableWindow(list, FALSE);
  ErrorFrame frame;
  // An error in the database calls is caught here so that the list is enabled again before the
  // error is passed on; otherwise it would stay dead to input.
  const ErrorCode code = frame.Run([&] {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    if (record->windowMode == kKsModeNameIndex) {
      KsVolume_Fill(record, 0, list_id);
    } else if (list_id == kKsVolumeList) {
      // The volumes are the children of the group that belongs to the record index.
      const std::int32_t root =
          KsDb_FieldGroup(record->hwnd, record->db, record->idxVolume, record->idxRecord);
      KsVolume_Fill(record, root, list_id);
    } else {
      // Reads the number out of the volume list, which must therefore be filled before this one.
      KsVolume_Fill(record, Page_RowData(record, kKsVolumeList, selection), list_id);
    }
  });
  EnableWindow(list, TRUE);
  if (code != 0) ErrorLongJmp(code);
}

// A fixed-height owner-drawn list asks for this once, while it is being created. The owner font
// must exist and the page's message hook must be in place by then, or the rows get the wrong
// height.
int KsVolume_MeasureItem(KsViewRecord* record, MEASUREITEMSTRUCT* item) {
  if (item->CtlType != ODT_LISTBOX) return 0;
  TEXTMETRIC metrics{};
  Page_WithDc(record, [&](HDC dc) {
    KsText_WithFont(dc, record->ownerFont, [&] { GetTextMetrics(dc, &metrics); });
  });
  item->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading);
  return 1;
}

// The out buffer must hold kKsEntryTextSize bytes. An item with a number is shown through the
// string resource that joins number and title; one without a number shows the title alone.
void KsVolume_ItemText(KsViewRecord* record, std::int32_t entry, char* out) {
  char number[kItemNumberSize + 1] = {};
  char title[kItemTitleSize + 1] = {};
  record_item(record, entry, kItemNumber, number, sizeof number);
  record_item(record, entry, kItemTitle, title, sizeof title);
  if (number[0] != 0) {
    std::snprintf(out, kKsEntryTextSize, "%s",
                  osprintf_string(String_Load(kKsStringVolumeItem), number, title).c_str());
  } else {
    std::snprintf(out, kKsEntryTextSize, "%s", title);
  }
}

// Walks the entry's template lines and returns the title in out, which stays empty when the entry
// has no template. With header set it also pushes the other known lines into the status texts,
// labels, product and note, so a caller that only wants the text must pass 0.
void KsVolume_SearchItemText(KsViewRecord* record, std::int32_t entry, char* out, int header) {
  out[0] = 0;
  const int field = record->idxSearch;
  const int count = KsDb_TemplateLineCount(record->hwnd, record->db, field, entry);
  if (count == kKsNoTemplate) return;
  for (int line = 0; line < count; ++line) {
    RECT rect{};
    int font = 0, tag = 0;
    if (!KsDb_TemplateLine(record->hwnd, record->db, field, entry, line, kKsDbLookupWidth,
                           kKsDbLookupUnit, &rect, &font, &tag)) {
      return;
    }
    // Unwanted tags are skipped before the costly part, the formatting of the line's text.
    const bool wanted = tag == kTagTitle ||
                        (header && (tag == kKsTagFirstName || tag == kKsTagSecondName ||
                                    tag == kTagLabel || tag == kTagFindOut || tag == kTagProduct ||
                                    tag == kTagNote));
    if (!wanted) continue;
    int value_font = 0, label_font = 0;
    // The text lands in the record's shared buffers and is overwritten by the next formatted line,
    // so it is used up within this pass.
    KsDb_FormatTemplateLine(record->hwnd, record->db, field, entry, line, kKsDbLookupWidth,
                            kKsDbLookupUnit, &record->fmtText1, &value_font, &record->fmtText2,
                            &label_font);
    const char* text = AdbText_CStr(&record->fmtText1);
    if (tag == kTagTitle) {
      std::snprintf(out, kKsEntryTextSize, "%s", text);
    } else if (text[0] != 0) {
      apply_header_line(record, tag, text);
    }
  }
}

// Draws one row of either list. The row's text is looked up in the database here, and on a
// name-index CD drawing the selected row also refreshes the header fields around the list.
int KsVolume_DrawItem(KsViewRecord* record, const DRAWITEMSTRUCT* item) {
  if (!ArchCD_MayAct(record->hwnd, 1) || !Paint_Allowed() || (record->flags & kKsFlagBusy)) {
    return 0;
  }
  // Sent for an empty list that has the focus: there is no row to draw.
  if (item->itemID == static_cast<UINT>(-1)) return 0;
  HDC dc = item->hDC;
  HGDIOBJ font_was = SelectObject(dc, record->ownerFont);
  ErrorFrame frame;
  // Database calls may raise an error in mid-drawing. It is held until the device context has its
  // old font back, and then passed on.
  const ErrorCode code = frame.Run([&] {
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Every design gives a selected row black on a black ground with white text.
    HBRUSH brush = Brush(selected ? kBlack : kWhite);
    SetBkColor(dc, Color(selected ? kBlack : kWhite));
    SetTextColor(dc, Color(selected ? kWhite : kBlack));
    RECT row = item->rcItem;
    FillRect(dc, &row, brush);
    row.left += 2;
    if (HWND find_out = GetDlgItem(record->hwnd, kKsFindOutButton)) ShowWindow(find_out, SW_SHOW);
    const auto entry = static_cast<std::int32_t>(item->itemData);
    char text[kKsEntryTextSize] = {};
    if (record->windowMode == kKsModeNameIndex) {
      // Only the selected row passes header as 1; otherwise the header would show whichever row
      // was painted last.
      KsVolume_SearchItemText(record, entry, text, selected ? 1 : 0);
      if (volume_registered(record, entry)) draw_mark(record, dc, row);
      // Applies to unmarked rows too, which keeps the titles aligned. It must come before the text
      // is drawn, whose opaque background would otherwise cover the mark.
      row.left += record->ownerBitmapHalf;
    } else {
      KsVolume_ItemText(record, entry, text);
    }
    Text_StripControlChars(text);
    // A text starting with W begins two pixels further right, and the clip rectangle is widened by
    // the same two pixels.
    const int shift = text[0] == 'W' ? 2 : 0;
    RECT clip{row.left, row.top, row.right + shift, row.bottom};
    ExtTextOut(dc, row.left + shift, row.top, ETO_CLIPPED | ETO_OPAQUE, &clip, text,
               static_cast<UINT>(std::strlen(text)), nullptr);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
  });
  SelectObject(dc, font_was);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  if (code != 0) ErrorLongJmp(code);
  return 0;
}

// Needs the numbers of both the volume and the item. If either is missing, the label falls back to
// a string made from the level captions alone. It sets the field without repainting; that is left
// to the caller.
void KsVolume_EntryLabelFromSelection(KsViewRecord* record, std::int32_t volume,
                                      std::int32_t item) {
  char a[kKsEntryTextSize] = {};
  char b[kKsEntryTextSize] = {};
  record_item(record, volume, kItemNumber, a, sizeof a);
  record_item(record, item, kItemNumber, b, sizeof b);
  const std::string label =
      a[0] != 0 && b[0] != 0
          ? osprintf_string(String_Load(kKsStringEntryLabel), record->levelCaptions[0], a,
                            record->levelCaptions[2], b)
          : osprintf_string(String_Load(kKsStringEntryLabelNone), record->levelCaptions[0],
                            record->levelCaptions[2]);
  Page_SetText(record->entryLabel, label.c_str());
}

// Refreshes the texts that depend on the selection. On a name-index CD a list without a selection
// leaves them unchanged; on an archive CD the entry label is rebuilt from both lists.
int KsVolume_SetCaptions(KsViewRecord* record) {
  if (record->windowMode == kKsModeNameIndex) {
    const std::int32_t entry = Page_SelectedData(record, kKsVolumeList);
    if (entry >= 0) KsVolume_SearchItemText(record, entry, record->volumeCaption, 1);
    return 1;
  }
  KsVolume_EntryLabelFromSelection(record, Page_SelectedData(record, kKsVolumeList),
                                   Page_SelectedData(record, kKsVolumeList2));
  return 1;
}

// Finds a text for the record tab from the selected item. First choice is the caption line of the
// first entry the item covers, then a fixed string for items in the name index, and last a text
// made from the volume and item numbers.
void KsVolume_SetRecordTabText(KsViewRecord* record, int repaint) {
  if (record->tabOfRecord < 0) return;
  const std::int32_t d1 = Page_SelectedData(record, kKsVolumeList);
  const std::int32_t d2 = Page_SelectedData(record, kKsVolumeList2);
  int field = -1, flag = 0;
  std::int32_t first = -1, last = -1;
  if (d2 >= 0) {
    // With no item selected this is skipped, field stays -1 and the text comes from the numbers.
    KsDb_RecordRange(record->hwnd, record->db, record->idxVolume, d2, &field, &first, &last, &flag);
  }
  std::string text;
  bool found = false;
  if (field >= 0 && first >= 0 &&
      KsDb_TemplateLineCount(record->hwnd, record->db, field, first) != kKsNoTemplate) {
    const char* line = KsDb_TemplateLineText(record, kKsTagCaption, field, first);
    if (line != nullptr && line[0] != 0) {
      text = line;
      found = true;
    }
  }
  if (!found) {
    if (field >= 0 && field == record->idxName) {
      text = String_Load(kKsStringRecordTabName);
    } else {
      char a[kKsEntryTextSize] = {};
      char b[kKsEntryTextSize] = {};
      record_item(record, d1, kItemNumber, a, sizeof a);
      record_item(record, d2, kItemNumber, b, sizeof b);
      text = Page_Child(record, kKsVolumeList2) != nullptr
                 ? osprintf_string(String_Load(kKsStringRecordTab2), a, b)
                 : osprintf_string(String_Load(kKsStringRecordTab1), a);
    }
  }
  // The tab is redrawn only if KsTabs_SetText answers true and the caller asked for it.
  if (KsTabs_SetText(record, record->tabOfRecord, text.c_str()) && repaint) {
    KsTabs_RepaintTab(record, record->tabOfRecord);
  }
}

// Looks for the row whose item data is the entry. A missing list, a negative entry and an entry
// not in the list all give row 0, so the result can go straight to LB_SETCURSEL but doesn't prove
// that the entry was found.
int KsVolume_FindItem(KsViewRecord* record, int list_id, std::int32_t entry) {
  HWND list = Page_Child(record, list_id);
  if (list == nullptr || entry < 0) return 0;
  const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    const LRESULT data = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (data != LB_ERR && static_cast<std::int32_t>(data) == entry) return row;
  }
  return 0;
}
