/*
 * Creates the panes' child controls and computes the rectangles for the title and for the labels
 * beside the buttons. For tool buttons, the current pane selects an index, the tags in that
 * index's lines select the buttons, and the look's section supplies the row. Label rectangles are
 * read back from the button windows, so the buttons must exist before a label has an area.
 * Creating a child control again returns the existing window without moving it, so a changed pane
 * size needs the old control destroyed first.
 */
#include "app/kithseekcd/viewer/ks_layout.h"

#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/edit.h"
#include "platform/win/font.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

const char kKsBmpSearch[] = "GVXBmpKithscSearch";
const char kKsBmpFindOut[] = "GVXBmpKithscFindOut";
const char kKsBmpOpenBook[] = "GVXBmpKithscOpenBook";
const char kKsBmpCopy[] = "GVXBmpKithscCopy";

namespace {

constexpr int kLabelEditClass = 9;      // "GVXClassEdit1"
constexpr int kLabelImageViewer = 27;   // "GVXClassImgVwr"
constexpr DWORD kImageViewerStyle = 2;  // the image viewer's own style bit
constexpr DWORD kSearchButtonStyle = kBmsNoFocus | kBmsFromPicture | kBmsCaption;  // 0x1C
constexpr DWORD kToolButtonStyle = kBmsNoFocus | kBmsFromPicture;                  // 0x0C
constexpr int kButtonMargin = 5;  // a bitmap button is this much larger than its bitmap

HMENU id_menu(int id) { return reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)); }

// A bitmap button at (x, y), its size the bitmap's plus the margin.
HWND sized_button(KsViewRecord* record, const char* bitmap, int x, int y, DWORD style, int id) {
  // Checked before the bitmap is loaded, so a repeated call costs no load and ignores the new
  // position.
  if (HWND existing = GetDlgItem(record->hwnd, id)) return existing;
  const SIZE size = KsLayout_BitmapSize(bitmap);
  return CreateWindow("BMButton", bitmap, WS_CHILD | WS_VISIBLE | style, x, y,
                      size.cx + kButtonMargin, size.cy + kButtonMargin, record->hwnd, id_menu(id),
                      Instance(), nullptr);
}

// The section a button row is read from: the current one when it has the row, else the entry
// section, whose rows serve the panes the look gives none (the index pane, style 3's first row,
// style 4).
KsLookSection row_section(const KsViewRecord* record, bool second_row) {
  KsLookSection s = KsLook_Current(record);
  const int distance = second_row ? s.button2Bottom : s.buttonBottom;
  // Both the distance and the x position must be present. If either is absent the whole entry
  // section is used, so the two values always come from one section.
  if (distance == kKsLookAbsent || s.buttonX == kKsLookAbsent) {
    s = KsLook::Of(record).section(KsSectionKind::kEntry);
  }
  return s;
}

// The distance runs from the pane's bottom to the bitmap's height above it, not to the button's
// lower edge. With bottom 400, distance 30 and a bitmap 20 high the button starts at 350; being 25
// high, it ends at 375.
HWND row_button(KsViewRecord* record, const char* bitmap, int left, int bottom, int button_x,
                int distance, int id) {
  const SIZE size = KsLayout_BitmapSize(bitmap);
  return sized_button(record, bitmap, left + button_x, bottom - distance - size.cy,
                      kToolButtonStyle, id);
}

// The label's left edge: the volume section's labelX on the volume pane, else the entry
// section's.
int label_x(const KsViewRecord* record) {
  const KsLook look = KsLook::Of(record);
  const bool volume = KsLook_CurrentPane(record) == kKsPaneVolume;
  return look.section(volume ? KsSectionKind::kVolume : KsSectionKind::kEntry).labelX;
}

// A label beside a button: the button's top and bottom, left and right as given.
void label_beside(const KsViewRecord* record, int button, int left, int right, RECT* out) {
  RECT b{};
  *out = RECT{};
  // A missing button leaves the zero rectangle, which callers can test by its width.
  if (!KsLayout_ChildRect(record->hwnd, button, &b)) return;
  *out = RECT{left, b.top, right, b.bottom};
}

// The index behind the current tab, -1 when none.
std::int32_t current_index(const KsViewRecord* record) {
  switch (KsLook_CurrentPane(record)) {
    case kKsPaneIndex:
      return record->idxName;
    case kKsPaneVolume:
      return record->idxSearch;  // the full-text index: the volume index has no tool buttons
    case kKsPaneEntry:
      return record->idxIndirect;
    case kKsPaneRecord:
      return record->idxRecord;
    // A pane without an index of its own gets -1, and KsLayout_CreateToolButtons then makes no
    // buttons.
    default:
      return -1;
  }
}

}  // namespace

bool KsLayout_ChildRect(HWND parent, int id, RECT* out) {
  *out = RECT{};
  HWND child = GetDlgItem(parent, id);
  if (child == nullptr) return false;
  GetWindowRect(child, out);
  // The window rectangle is in screen coordinates, borders included. Passing two points converts
  // both corners in one call, relying on RECT being laid out as two consecutive POINTs.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(out), 2);
  return true;
}

// The bitmap is loaded only to be measured and is deleted before returning, so the caller owns
// nothing. Each call loads it again, which matters if it is used in a loop.
SIZE KsLayout_BitmapSize(const char* name) {
  HBITMAP bitmap = Bitmap_Load(nullptr, name);
  BITMAP info{};
  Bitmap_Object(bitmap, &info);
  Bitmap_Delete(&bitmap);
  return SIZE{info.bmWidth, info.bmHeight};
}

HWND KsLayout_CreateSearchButton(KsViewRecord* record, int, int top, int right, int, int id) {
  const KsLook look = KsLook::Of(record);
  const SIZE size = KsLayout_BitmapSize(kKsBmpSearch);
  // Subtracting the button margin as well makes the button's right edge, not the bitmap's, stand
  // searchButtonRight from the edge. With right 640, distance 10 and a bitmap 60 wide, x is 565
  // and the 65 wide button ends at 630.
  return sized_button(record, kKsBmpSearch,
                      right - look.searchButtonRight() - size.cx - kButtonMargin,
                      top + look.searchButtonTop(), kSearchButtonStyle, id);
}

void KsLayout_CreateToolButtons(KsViewRecord* record) {
  const std::int32_t field = current_index(record);
  // A negative field means the pane has no index, so there is no template to ask.
  if (field < 0) return;
  const RECT& p = record->paneRect;
  if (KsDb_IndexHasLineTag(record, field, kKsTagFindOut)) {
    KsLayout_CreateToolButton(record, kKsBmpFindOut, p.left, p.top, p.right, p.bottom,
                              kKsFindOutButton);
  }
  // Open-book and Copy both go on the second row at the same x; KsLayout_EntryLabelRect chooses
  // between them by pane.
  if (KsDb_IndexHasLineTag(record, field, kKsTagOpenBook)) {
    KsLayout_CreateToolButton2(record, kKsBmpOpenBook, p.left, p.top, p.right, p.bottom,
                               kKsOpenBookButton);
  }
  if (KsDb_IndexHasLineTag(record, field, kKsTagCopy)) {
    KsLayout_CreateToolButton2(record, kKsBmpCopy, p.left, p.top, p.right, p.bottom, kKsCopyButton);
  }
  // The entry Copy button has its own row, so it can stand together with a first-row and a
  // second-row button.
  if (KsDb_IndexHasLineTag(record, field, kKsTagEntryCopy)) {
    KsLayout_CreateCopyButton(record, kKsBmpCopy, p.left, p.top, p.right, p.bottom,
                              kKsEntryCopyButton);
  }
}

HWND KsLayout_CreateToolButton(KsViewRecord* record, const char* bitmap, int left, int, int,
                               int bottom, int id) {
  const KsLookSection s = row_section(record, false);
  return row_button(record, bitmap, left, bottom, s.buttonX, s.buttonBottom, id);
}

HWND KsLayout_CreateToolButton2(KsViewRecord* record, const char* bitmap, int left, int, int,
                                int bottom, int id) {
  // The second row differs from the first only in its distance from the bottom; buttonX serves
  // both.
  const KsLookSection s = row_section(record, true);
  return row_button(record, bitmap, left, bottom, s.buttonX, s.button2Bottom, id);
}

HWND KsLayout_CreateCopyButton(KsViewRecord* record, const char* bitmap, int left, int, int,
                               int bottom, int id) {
  // Read straight from the entry section whatever pane is current, without the fallback test of
  // the other two rows.
  const KsLookSection entry = KsLook::Of(record).section(KsSectionKind::kEntry);
  return row_button(record, bitmap, left, bottom, entry.buttonX, entry.copyButtonBottom, id);
}

HWND KsLayout_CreateBitmapButton(KsViewRecord* record, int left, int top, int right, int bottom,
                                 const char* bitmap, int id) {
  if (HWND existing = GetDlgItem(record->hwnd, id)) return existing;
  KsLayout_BitmapSize(bitmap);  // a missing bitmap raises 425 before anything is made
  // The given rectangle sets the size here; the bitmap's own size and the button margin play no
  // part.
  return CreateWindow("BMButton", bitmap, WS_CHILD | WS_VISIBLE | kSearchButtonStyle, left, top,
                      right - left, bottom - top, record->hwnd, id_menu(id), Instance(), nullptr);
}

HWND KsLayout_CreateEntryField(KsViewRecord* record, int left, int, int right, int bottom, int id) {
  if (HWND existing = GetDlgItem(record->hwnd, id)) return existing;
  const KsLookSection entry = KsLook::Of(record).section(KsSectionKind::kEntry);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER;
  // The older family of systems needs the multi-line bit for the field to take its keys.
  if (Sys_IsWin95() || Sys_IsWin98() || Sys_IsWinME()) style |= ES_MULTILINE;
  const int top = bottom + entry.barMargin;
  // The field starts barMargin below the list and ends two pixels above the bar's lower line. With
  // bottom 300, barHeight 30 and barMargin 4 it runs from 304 to 328, and the line is at 330.
  const int height = entry.barHeight - entry.barMargin - 2;
  HWND field = CreateWindow(Label(kLabelEditClass), "", style, left + entry.entryX, top,
                            right - entry.barMargin - (left + entry.entryX), height, record->hwnd,
                            id_menu(id), Instance(), nullptr);
  // The limit applies to what the user types or pastes; text set by the program through WM_SETTEXT
  // is not cut by it.
  if (field != nullptr) SendMessage(field, EM_LIMITTEXT, kKsEntryFieldLimit, 0);
  return field;
}

HWND KsLayout_CreateImageViewer(KsViewRecord* record, int left, int top, int right, int bottom,
                                int id, int popup) {
  constexpr DWORD kScrolled = WS_BORDER | WS_VSCROLL | WS_HSCROLL | kImageViewerStyle;
  // The popup has no control id and no check for an existing one, so every call makes another
  // window. Its zero size does not matter because it opens maximised. Without an owner record it
  // is created with no owner window.
  if (popup) {
    HWND frame = record->owner != nullptr ? record->owner->owner : nullptr;
    return CreateWindow(Label(kLabelImageViewer), "",
                        WS_POPUP | WS_VISIBLE | WS_MAXIMIZE | kScrolled, 0, 0, 0, 0, frame, nullptr,
                        Instance(), nullptr);
  }
  if (HWND existing = GetDlgItem(record->hwnd, id)) return existing;
  const KsLookSection s = KsLook::Of(record).section(KsSectionKind::kRecordImages);
  // The four viewer margins are taken off the given rectangle. With left 10, right 610, viewerLeft
  // 5 and viewerRight 15, x is 15 and the width 580, so the viewer ends at 595.
  const int x = left + s.viewerLeft;
  const int y = top + s.viewerTop;
  return CreateWindow(Label(kLabelImageViewer), "", WS_CHILD | WS_VISIBLE | kScrolled, x, y,
                      right - s.viewerRight - x, bottom - s.viewerBottom - y, record->hwnd,
                      id_menu(id), Instance(), nullptr);
}

void KsLayout_TitleRect(KsViewRecord* record, RECT* out, HFONT font) {
  const KsLook look = KsLook::Of(record);
  const KsLookSection s = KsLook_Current(record);
  RECT r = record->titleRect;
  // A pane without a section keeps the left and top stored in titleRect by an earlier call or by
  // other code; only right and bottom are worked out anew.
  if (s.kind != KsSectionKind::kNone) {
    r.left = record->paneRect.left + s.titleX;
    r.top = record->paneRect.top + s.titleY;
  }
  const SIZE search = KsLayout_BitmapSize(kKsBmpSearch);
  HDC dc = DC_Get(record->hwnd);
  TEXTMETRIC metrics{};
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { KsText_WithFont(dc, font, [&] { GetTextMetrics(dc, &metrics); }); });
  // Released before the error is raised again, since the jump would otherwise skip it.
  DC_Release(&dc, record->hwnd);
  if (code != 0) ErrorLongJmp(code);
  // Keeps the title clear of the Search button by about one text height. With pane right 640,
  // distance 10, bitmap width 60 and tmHeight 16 the title ends at 550, while a button laid out
  // from the same right edge starts at 565.
  r.right = record->paneRect.right - look.searchButtonRight() - search.cx - 4 - metrics.tmHeight;
  // Two full lines, each with its external leading: height 16 and leading 1 give 34 pixels.
  r.bottom = r.top + 2 * (metrics.tmHeight + metrics.tmExternalLeading);
  record->titleRect = r;
  *out = r;
}

void KsLayout_FindOutLabelRect(KsViewRecord* record, HDC, const char*, RECT* out) {
  RECT client{};
  GetClientRect(record->hwnd, &client);
  // The left and right edges come from the client area, whereas KsLayout_EntryLabelRect measures
  // from paneRect; only the top and bottom come from the button.
  label_beside(record, kKsFindOutButton, client.left + label_x(record),
               client.right - KsLook::Of(record).tabColumnInset() - 5, out);
}

void KsLayout_CopyLabelRect(KsViewRecord* record, HDC, const char*, RECT* out) {
  RECT client{};
  GetClientRect(record->hwnd, &client);
  const KsLook look = KsLook::Of(record);
  // Uses the entry section's labelX without asking label_x, matching KsLayout_CreateCopyButton,
  // which also reads the entry section on every pane.
  label_beside(record, kKsEntryCopyButton, client.left + look.section(KsSectionKind::kEntry).labelX,
               client.right - look.tabColumnInset() - 5, out);
}

void KsLayout_EntryLabelRect(KsViewRecord* record, HDC, const char*, RECT* out) {
  // The second-row button differs by pane, so the label follows Copy on the record pane and
  // Open-book elsewhere.
  const int button =
      KsLook_CurrentPane(record) == kKsPaneRecord ? kKsCopyButton : kKsOpenBookButton;
  label_beside(record, button, record->paneRect.left + label_x(record),
               record->paneRect.right - KsLook::Of(record).tabColumnInset() - 5, out);
}

void KsLayout_InvalidateEntryLabel(KsViewRecord* record) {
  RECT r{};
  // A null device context is fine here because the rectangle depends on neither the context nor
  // the text.
  KsLayout_EntryLabelRect(record, nullptr, record->entryLabel, &r);
  // The width test skips the zero rectangle that a missing button gives.
  if (r.right > r.left) InvalidateRect(record->hwnd, &r, TRUE);
}

void KsLayout_InvalidateFindOutLabel(KsViewRecord* record) {
  RECT button{};
  if (!KsLayout_ChildRect(record->hwnd, kKsFindOutButton, &button)) return;
  HDC dc = DC_Get(record->hwnd);
  SIZE words{};
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // The fixed words must be measured in the font they are painted with, or the erased area would
    // start in the wrong place.
    KsText_WithFont(dc, record->labelFont,
                    [&] { words = KsText_Measure(dc, String_Load(kKsStringFindOutWords)); });
  });
  DC_Release(&dc, record->hwnd);
  if (code != 0) ErrorLongJmp(code);
  RECT client{};
  GetClientRect(record->hwnd, &client);
  // Only the part after the fixed words is erased, up to the window's right edge, so the words
  // themselves do not flicker. With label_x 60 and words 90 wide it starts 150 from the left.
  const RECT r{client.left + label_x(record) + words.cx, button.top, client.right, button.bottom};
  InvalidateRect(record->hwnd, &r, TRUE);
}
