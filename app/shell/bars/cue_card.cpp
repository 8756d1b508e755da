/*
 * Runs a modal dialog that is filled, resized around its text and centred when it opens, and saves
 * the user's choice when it closes with OK. CueCard_Show checks that the card may appear and
 * passes its number through the dialog's creation to init_card, which keeps the window and number
 * for card_proc and CueCard_Close. The body texts come from bubble help's library, so bubble help
 * has to be running.
 */
#include "app/shell/bars/cue_card.h"

#include <cstdio>
#include <string>

#include "app/shell/bars/bubble_help.h"
#include "app/shell/bars/help_prefs.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kCardOms = 33;
// Card 33 has two text blocks, the second right after the first: 5304 to 5319, then 5320 to 5335.
constexpr int kOmsSecondBase = 5320;
constexpr int kMaxCaption = 50;

struct CardRow {
  int card;
  CueCardTexts texts;
};
// Cards may share captions and text blocks: 4, 28 and 29 all use the texts from 5048 on. Numbers
// without a row get kOtherCard.
constexpr CardRow kCards[] = {
    {2, {1251, 5016}},  {3, {1252, 5032}},  {4, {1253, 5048}},  {5, {1254, 5544}},
    {6, {1255, 5080}},  {7, {1256, 5096}},  {8, {1257, 5112}},  {9, {1258, 5128}},
    {10, {1259, 5144}}, {11, {1270, 5272}}, {13, {1288, 5352}}, {14, {1289, 5336}},
    {15, {1300, 5368}}, {16, {1295, 5384}}, {17, {1296, 5400}}, {18, {1297, 5416}},
    {19, {1301, 5432}}, {20, {1299, 5448}}, {21, {1261, 5464}}, {22, {1303, 5480}},
    {27, {1302, 5528}}, {28, {1251, 5048}}, {29, {1252, 5048}}, {32, {1270, 5288}},
    {33, {1270, 5304}},
};
constexpr CueCardTexts kOtherCard{1250, 5000};

HWND open_card = nullptr;
int open_card_number = 0;

std::string joined_texts(int base) {
  std::string text;
  // Each load overwrites the shared string buffer, so every piece is appended before the next is
  // loaded. Missing texts add nothing.
  for (int i = 0; i < kCueCardTextsPerCard; ++i) text += Bubble_LoadText(base + i);
  return text;
}

RECT rect_in(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // MapWindowPoints takes the rectangle as two points and turns screen into dialog coordinates,
  // which MoveWindow needs for a child.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Fills a text control and fits its height to the text; its group box grows by the difference
// and every control below the box moves down by it. The difference.
int fill_and_fit(HWND dialog, int text_id, int group_id, const std::string& text) {
  HWND control = GetDlgItem(dialog, text_id);
  HWND group = GetDlgItem(dialog, group_id);
  if (control == nullptr || group == nullptr) return 0;
  FlexText_SetText(control, text.c_str());
  const RECT r = rect_in(dialog, control);
  // Negative when the text needs less room than the control has. A control 40 high that needs 100
  // gives 60, and a button at 120 below the box then moves to 180.
  const int grow = FlexText_FitHeight(control) - (r.bottom - r.top);
  if (grow == 0) return 0;
  MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top + grow, TRUE);
  const RECT box = rect_in(dialog, group);
  MoveWindow(group, box.left, box.top, box.right - box.left, box.bottom - box.top + grow, TRUE);
  // Positions are compared with the box's bottom from before it grew; the new bottom could leave
  // out controls that still have to move.
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == control || c == group) continue;
    const RECT cr = rect_in(dialog, c);
    if (cr.top >= box.bottom) {
      MoveWindow(c, cr.left, cr.top + grow, cr.right - cr.left, cr.bottom - cr.top, TRUE);
    }
  }
  return grow;
}

void init_card(HWND dialog, int card) {
  open_card = dialog;
  open_card_number = card;
  const CueCardTexts texts = CueCard_Texts(card);
  char format[kMaxCaption + 1] = {};
  // The dialog's own title is the format string, so it may hold at most one %s, for the name. The
  // result is cut at 50 characters.
  GetWindowText(dialog, format, sizeof format);
  const std::string name = String_Load(static_cast<unsigned>(texts.caption));
  char caption[kMaxCaption + 1] = {};
  std::snprintf(caption, sizeof caption, format, name.c_str());
  SetWindowText(dialog, caption);
  int grow = fill_and_fit(dialog, kCueCardText, kCueCardGroup, joined_texts(texts.text_base));
  if (card == kCardOms) {
    // The first call has already moved the second group down, so this one measures it in its new
    // place. The dialog grows by the sum of both.
    grow += fill_and_fit(dialog, kCueCardText2, kCueCardGroup2, joined_texts(kOmsSecondBase));
  }
  RECT window{};
  GetWindowRect(dialog, &window);
  MoveWindow(dialog, window.left, window.top, window.right - window.left,
             window.bottom - window.top + grow, FALSE);
  Dialog_Center(dialog, FALSE, FALSE);
  CheckDlgButton(dialog, kCueCardDontShow, BST_UNCHECKED);
}

LRESULT card_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      init_card(dialog, static_cast<int>(lparam));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        // The check box has to be read before the dialog ends. A ticked box turns the card off, an
        // empty one keeps it on; Cancel saves nothing.
        HelpPrefs_Set(CueCard_HelpItem(open_card_number),
                      IsDlgButtonChecked(dialog, kCueCardDontShow) != BST_CHECKED);
        Dialog_End(dialog, IDOK);
        return 0;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        Dialog_End(dialog, IDCANCEL);
        return 0;
      }
      break;
    case WM_DESTROY:
      // The test keeps a dialog that is going away from clearing the handle of another card.
      if (dialog == open_card) open_card = nullptr;
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

CueCardTexts CueCard_Texts(int card) {
  for (const CardRow& row : kCards) {
    if (row.card == card) return row.texts;
  }
  return kOtherCard;
}

int CueCard_HelpItem(int card) { return card == 32 || card == kCardOms ? 11 : card; }

void CueCard_Show(HWND parent, int card) {
  if (!Bubble_IsOn() || !HelpPrefs_Get(CueCard_HelpItem(card))) return;
  CueCard_Close();
  GvxDlg_Box(card == kCardOms ? "GVXDlgCueCardOMS" : "GVXDlgCueCard", parent, card_proc, nullptr,
             card);
}

void CueCard_Close() {
  if (open_card != nullptr && IsWindow(open_card)) {
    // Goes through the OK branch of card_proc, so a box already ticked is saved too.
    SendMessage(open_card, WM_COMMAND, IDOK, 0);
  }
}

HWND CueCard_Window() { return open_card; }
