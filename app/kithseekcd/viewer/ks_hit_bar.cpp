/*
 * Places, shows, enables and captions the four buttons that step through search hits, and draws
 * the frame lines of the bar they stand in. The layout creates the buttons, their visibility
 * follows the hit-mode flag, and enabling asks the database on which sides of the current entry
 * hits remain. Painting takes its positions from the live control windows instead of repeating the
 * layout sums, so a caption appears only where its control exists.
 */
#include "app/kithseekcd/viewer/ks_hit_bar.h"

#include <algorithm>
#include <string>

#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/viewer/ks_layout.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/kithseekcd/viewer/ks_text.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/progress/stepped_progress.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/string_res.h"

const char kKsBmpSearchNext[] = "GVXBmpKithscSearchNext";
const char kKsBmpSearchPrev[] = "GVXBmpKithscSearchPrev";
const char kKsBmpSearchFirst[] = "GVXBmpKithscSearchFirst";
const char kKsBmpSearchFinal[] = "GVXBmpKithscSearchFinal";

namespace {

constexpr int kWindowColour = 29999;
constexpr int kTextColour = 29998;
constexpr int kFrameBrushColour = 5;
// One index k picks from this array, kHitBitmaps, the string ids from kKsStringHitNext and
// record->hitCaptions, so all four must keep the same order. Reordering one alone would put a
// caption or picture on the wrong button.
constexpr int kHitIds[kKsHitButtons] = {kKsNextHit, kKsPreviousHit, kKsFirstHit, kKsFinalHit};
const char* const kHitBitmaps[kKsHitButtons] = {kKsBmpSearchNext, kKsBmpSearchPrev,
                                                kKsBmpSearchFirst, kKsBmpSearchFinal};

bool on_image_pane(const KsViewRecord* record) {
  return KsLook_CurrentPane(record) == kKsPaneRecord && record->recordStyle == kAdbStylePageImages;
}

// The bar's metrics: the current section's on the list panes that have a bar, else the entry
// section's (which the page-image pane also reads).
KsLookSection bar_section(const KsViewRecord* record) {
  KsLookSection s = KsLook_Current(record);
  // The whole section is replaced, not just the missing height, so that margins and gaps belong to
  // the same bar as the height.
  if (s.barHeight == kKsLookAbsent) s = KsLook::Of(record).section(KsSectionKind::kEntry);
  return s;
}

// The four hit captions: the page-image pane's strings, else the texts the list set-up gave.
std::string hit_caption(const KsViewRecord* record, int k) {
  if (on_image_pane(record)) return String_Load(kKsStringHitNext + k);
  return record->hitCaptions[k];
}

// Runs work in a device context of the window with the font selected; both are given back, also
// when an error passes through.
template <typename Work>
void in_window_dc(HWND window, HFONT font, Work&& work) {
  HDC dc = DC_Get(window);
  // The frame turns an error raised by work into a code, so the device context is released before
  // the error is raised again for the caller.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { KsText_WithFont(dc, font, [&] { work(dc); }); });
  DC_Release(&dc, window);
  if (code != 0) ErrorLongJmp(code);
}

}  // namespace

// On a list pane the entry field must be created before this call, because its rectangle decides
// where the button row starts and ends, and a later call does not move buttons that already exist.
void KsHitBar_Layout(KsViewRecord* record, int pane_left, int, int pane_right, int pane_bottom,
                     int list_left, int, int list_right, int list_bottom) {
  const bool images = on_image_pane(record);
  const KsLookSection bar = bar_section(record);
  HFONT font = images ? record->hitCaptionFontImg : record->hitCaptionFont;
  in_window_dc(record->hwnd, font, [&](HDC dc) {
    SetBkColor(dc, Color(kWindowColour));
    SetTextColor(dc, Color(kTextColour));
    RECT base{};
    int start = 0;
    if (images) {
      const KsLookSection s = KsLook::Of(record).section(KsSectionKind::kRecordImages);
      base.left = pane_left + s.viewerLeft;
      base.right = pane_right - s.viewerRight;
      base.bottom = pane_bottom - s.viewerBottom - bar.barHeight;
      // Leaves room for the lead caption with a gap on each side. With base.left 20, captionGap 6
      // and a caption 50 wide, the first button starts at 82 and KsPane_PaintFrame ends the
      // caption at 76.
      start = base.left + 2 * bar.captionGap +
              KsText_Measure(dc, String_Load(kKsStringHitBarCaption)).cx;
    } else {
      if (KsLayout_ChildRect(record->hwnd, kKsEntryField, &base)) {
        base.left -= 1;
        base.right += 1;
        base.bottom -= 1;
      } else {
        // Without a field the row takes the same left and right limits that
        // KsLayout_CreateEntryField would give one.
        base.left = list_left + bar.entryX;
        base.right = list_right - bar.barMargin;
        base.bottom = list_bottom + bar.barMargin;
      }
      start = base.left;
    }
    const SIZE bitmap = KsLayout_BitmapSize(kKsBmpSearchNext);
    const int top = base.bottom + bar.barMargin;
    const int bottom = top + bitmap.cy + 5;
    // The room a button needs with its caption.
    const auto room = [&](int k) {
      // Button width (bitmap plus 5), caption, and a gap on both sides of the caption: bitmap 16,
      // caption 40 and gap 4 make 69.
      return bitmap.cx + KsText_Measure(dc, hit_caption(record, k).c_str()).cx +
             2 * bar.captionRightGap + 5;
    };
    int left[kKsHitButtons] = {};
    left[0] = start;
    // Final is placed from the right edge inwards, so that its caption still fits inside the bar.
    const int final_right = base.right - KsText_Measure(dc, hit_caption(record, 3).c_str()).cx -
                            bar.captionRightGap - 2;
    left[3] = final_right - bitmap.cx - 5;
    // Three equal steps lead from Next to Final. With start 10 and left[3] 310 the step is 100,
    // and if each caption fits in it the buttons stand at 10, 110, 210 and 310.
    int spacing = (left[3] - start) / 3;
    const int next_room = room(0);
    if (spacing < next_room) {
      // A narrow bar: Previous and First share what the Next button and its caption leave.
      left[1] = start + next_room;
      // Example: start 10, left[3] 280 and next_room 100. The even step of 90 is too small, so
      // Previous goes to 110 and the new step is 85, which puts First at 195 if room(1) is no
      // larger.
      spacing = (left[3] - left[1]) / 2;
    } else {
      left[1] = start + spacing;
    }
    // First never starts inside Previous's caption, even when the step is smaller than that
    // caption needs.
    left[2] = left[1] + std::max(spacing, room(1));
    for (int k = 0; k < kKsHitButtons; ++k) {
      if (GetDlgItem(record->hwnd, kHitIds[k]) != nullptr) continue;
      BmButton_Create(record->hwnd, kHitBitmaps[k], left[k], top, left[k] + bitmap.cx + 5, bottom,
                      kHitIds[k], 0);
    }
  });
}

void KsHitBar_Show(KsViewRecord* record) {
  const int command = (record->flags & kKsFlagHitMode) != 0 ? SW_SHOW : SW_HIDE;
  for (const int id : kHitIds) {
    // A button that has not been created is skipped, so this may be called before the layout; the
    // layout does not call it, so the caller must do so afterwards.
    if (HWND button = GetDlgItem(record->hwnd, id)) ShowWindow(button, command);
  }
}

void KsHitBar_Enable(HWND window, int index_field, std::int32_t entry) {
  KsViewRecord* record = KsView_FromState(View_GetState(window));
  if (record == nullptr || (record->flags & kKsFlagHitMode) == 0) return;
  const auto enable = [&](int id, bool on) {
    if (HWND button = GetDlgItem(window, id)) EnableWindow(button, on ? TRUE : FALSE);
  };
  KsCdContext context{};
  KsCd_FillContext(record, &context);
  Progress_Begin(&context, kKsStringHitSearching, 0);
  int stopped = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Progress_SetRange(0, 100);
    Progress_SetTotal(AdbIndex_HitCount(record->db, index_field));
    // One question settles two buttons: if any hit lies ahead, both Next and Final have somewhere
    // to go. The question behind does the same for First and Previous.
    const bool ahead = !KsDb_NoHitBeyond(window, record->db, index_field, entry, 1, &stopped);
    // Leaves only the lambda, with the remaining buttons unchanged; the progress display is still
    // ended below.
    if (stopped != 0) return;
    enable(kKsFinalHit, ahead);
    enable(kKsNextHit, ahead);
    const bool behind = !KsDb_NoHitBeyond(window, record->db, index_field, entry, -1, &stopped);
    if (stopped != 0) return;
    enable(kKsFirstHit, behind);
    enable(kKsPreviousHit, behind);
  });
  // Ended on success, stop and error alike, and before an error is raised again or the clear
  // command is sent.
  Progress_End();
  if (code != 0) ErrorLongJmp(code);
  // A stopped question leaves the buttons unknown: the search is cleared rather than half shown.
  if (stopped != 0) SendMessage(window, WM_COMMAND, kKsCommandClearSearch, 0);
}

void KsPane_PaintCaptionRight(HDC dc, KsViewRecord* record, const char* text, int control_id) {
  RECT control{};
  // Without the control nothing is drawn. The caller must already have selected the caption font,
  // since the text is measured and drawn with whatever font dc holds.
  if (!KsLayout_ChildRect(record->hwnd, control_id, &control)) return;
  const KsLookSection entry = KsLook::Of(record).section(KsSectionKind::kEntry);
  SetBkColor(dc, Color(kWindowColour));
  SetTextColor(dc, Color(kTextColour));
  const int left = control.right + entry.captionRightGap;
  const SIZE size = KsText_Measure(dc, text);
  KsText_Draw(dc, text, left, control.top, left + size.cx, control.bottom,
              DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
}

void KsPane_PaintFrame(KsViewRecord* record, HDC dc) {
  RECT area{};
  if (!KsLayout_ChildRect(record->hwnd, kKsListOrImage, &area)) return;
  const bool images = on_image_pane(record);
  const KsLookSection bar = bar_section(record);
  RECT entry{};
  const bool has_entry = KsLayout_ChildRect(record->hwnd, kKsEntryField, &entry);
  const bool hit_mode = (record->flags & kKsFlagHitMode) != 0;
  const std::int32_t pane = KsLook_CurrentPane(record);
  if (!images) area.right -= 1;
  // With both an entry field and hit buttons the bar holds two rows, the buttons below the field,
  // so the frame has to reach further down.
  const bool tall =
      hit_mode && has_entry && !images && (pane == kKsPaneEntry || pane == kKsPaneRecord);
  const int h = tall ? bar.barHeightHits : bar.barHeight;

  HGDIOBJ old_brush = SelectObject(dc, Brush(kFrameBrushColour));
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  HPEN pen = images ? record->framePenImg : record->framePen;
  // A null old_pen means there is nothing to put back, either because the record has no pen or
  // because the pen was already restored.
  HGDIOBJ old_pen = pen != nullptr ? SelectObject(dc, pen) : nullptr;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    MoveToEx(dc, area.right, area.bottom, nullptr);
    LineTo(dc, area.right, area.bottom + h);
    MoveToEx(dc, area.left, area.bottom, nullptr);
    LineTo(dc, area.left, area.bottom + h);
    MoveToEx(dc, area.left, area.bottom, nullptr);
    LineTo(dc, area.right, area.bottom);
    MoveToEx(dc, area.left, area.bottom + h, nullptr);
    // LineTo leaves out its end point, so the extra pixel closes the lower right corner. The upper
    // right corner is already covered by the start of the first vertical line.
    LineTo(dc, area.right + 1, area.bottom + h);
    if (old_pen != nullptr) {
      SelectObject(dc, old_pen);
      old_pen = nullptr;
    }
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    KsText_WithFont(dc, images ? record->hitCaptionFontImg : record->hitCaptionFont, [&] {
      // The caption before the bar's first control ends this far left of it.
      int caption_right = area.left;
      if (!images && has_entry) {
        caption_right = entry.left - bar.captionGap;
        KsText_Draw(dc, record->listCaption, area.left + 1, entry.top, caption_right, entry.bottom,
                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      }
      RECT next{};
      // Leaves only the font lambda; the font, brush and background mode are still restored.
      if (!hit_mode || !KsLayout_ChildRect(record->hwnd, kKsNextHit, &next)) return;
      // With an entry field, the lead caption keeps the right edge of the list caption above it,
      // so the two line up; otherwise it ends just before the Next button.
      if (images || !has_entry) caption_right = next.left - bar.captionGap;
      const std::string lead =
          images ? String_Load(kKsStringHitBarCaption) : std::string(record->listCaption2);
      KsText_Draw(dc, lead.c_str(), area.left + 1, next.top, caption_right, next.bottom,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      for (int k = 0; k < kKsHitButtons; ++k) {
        KsPane_PaintCaptionRight(dc, record, hit_caption(record, k).c_str(), kHitIds[k]);
      }
    });
  });
  if (old_pen != nullptr) SelectObject(dc, old_pen);
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_brush);
  if (code != 0) ErrorLongJmp(code);
}
