/*
 * Runs two dialogs of an archive CD's viewer: one shows the text behind an index entry, the other
 * a text line of an entry, with steps to its neighbours and printing. Both get a record built on
 * the stack of their Show function, bind it to the dialog at WM_INITDIALOG and fetch it back for
 * commands, so it must outlive the box. The first reads the engine's template lines itself; the
 * second starts from texts its caller supplies and rewrites those buffers when a step moves the
 * list.
 */
#include "app/kithseekcd/dialogs/ks_info.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/archive_db.h"
#include "app/familypage/fast_field.h"
#include "app/kithseekcd/dialogs/ks_dialog_texts.h"
#include "app/kithseekcd/dialogs/ks_order.h"
#include "app/kithseekcd/engine/ks_db.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/viewer/ks_look.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"

namespace {

constexpr std::uint32_t kTextBufferSize = 8192;
constexpr ErrorCode kErrNoMemory = 406;
constexpr char kArchiveModeHelp[] = "17121000";
constexpr std::size_t kMoreAboutCaptionChars = 84;
constexpr std::size_t kRecordCaptionChars = 83;
constexpr std::size_t kCdTitleChars = 255;
constexpr int kEditBack = 5;
constexpr int kCmdViewerPrint = 106;
constexpr int kTagRecordText = 1;
constexpr int kTagRecordText2 = 18;

// The engine's two text buffers of a dialog, given back however the dialog's start ends.
class TextBuffers {
 public:
  // A nonzero result is a failed start; if Error comes back, the same buffer is tried again, so
  // code after the constructor can count on both buffers.
  TextBuffers() {
    while (AdbText_Init(&first, kTextBufferSize) != 0) Error(kErrNoMemory, 1);
    while (AdbText_Init(&second, kTextBufferSize) != 0) Error(kErrNoMemory, 1);
  }
  ~TextBuffers() {
    AdbText_Free(&first);
    AdbText_Free(&second);
  }
  // A copy would hand the same two buffers to AdbText_Free twice.
  TextBuffers(const TextBuffers&) = delete;
  TextBuffers& operator=(const TextBuffers&) = delete;
  AdbText first{};
  AdbText second{};
};

// A text of the engine as the dialog's text control takes it: no more than its buffer held.
std::string bounded(AdbText* text) {
  std::string s = AdbText_CStr(text);
  // A text of 8192 characters or more is cut to 8191, one below the buffer size, which leaves room
  // for a closing null.
  if (s.size() >= kTextBufferSize) s.resize(kTextBufferSize - 1);
  return s;
}

std::string cut(std::string text, std::size_t chars) {
  if (text.size() > chars) text.resize(chars);
  return text;
}

void hide(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return;
  // Hiding alone is not enough: a hidden but enabled button still answers to its keyboard
  // mnemonic.
  EnableWindow(control, FALSE);
  ShowWindow(control, SW_HIDE);
}

// ---- More About ----

void more_about_init(HWND dialog, KsMoreAboutRecord* data) {
  KsViewRecord* record = data->viewer;
  TextBuffers buffers;
  if (record->windowMode != kKsModeNameIndex) {
    hide(dialog, kKsOrderButton);
    hide(dialog, kKsMoreAboutArchive);
    SetDlgItemText(dialog, kHelpIdControl, kArchiveModeHelp);
  } else {
    hide(dialog, kKsMoreAboutArchive);
  }
  HWND text = GetDlgItem(dialog, kKsInfoText);
  FastField_SetWindowData(text, true);
  SetWindowText(
      dialog,
      cut(KsDlg_StringText(kKsStringMoreAbout, record->cdTitle), kMoreAboutCaptionChars).c_str());
  // A negative entry is treated like one without a template, so the loop below is skipped.
  const int lines = data->entry >= 0
                        ? KsDb_TemplateLineCount(record->hwnd, record->db, data->field, data->entry)
                        : kKsNoTemplate;
  for (int line = 0; lines != kKsNoTemplate && line < lines; ++line) {
    // This lookup is made for the tag; the rectangle and font it returns are not used. A failed
    // lookup ends the loop and keeps what was formatted so far.
    RECT rect{};
    int font = 0, tag = 0;
    if (!KsDb_TemplateLine(record->hwnd, record->db, data->field, data->entry, line,
                           kKsDbLookupWidth, kKsDbLookupUnit, &rect, &font, &tag)) {
      break;
    }
    if (tag != kKsTagMoreAbout) continue;
    // Each line formatted replaces the last: the last tag-8 line is the one shown.
    int value_font = 0, label_font = 0;
    // The label goes to the second buffer, which is not shown; the dialog takes the first.
    KsDb_FormatTemplateLine(record->hwnd, record->db, data->field, data->entry, line,
                            kKsDbLookupWidth, kKsDbLookupUnit, &buffers.first, &value_font,
                            &buffers.second, &label_font);
  }
  SetWindowText(text, bounded(&buffers.first).c_str());
  SetFocus(text);
}

// ---- Record text ----

bool on_record_pane_of_style(const KsViewRecord* record, int style) {
  return KsLook_CurrentPane(record) == kKsPaneRecord && record->recordStyle == style;
}

// A step is offered unless the current entry already stands at that end of the list: with entries
// 0 to 9 and 9 current, Next is off and Previous on. A list of one entry turns both off.
void enable_steps(HWND dialog, const KsEllipsesRecord* data) {
  const KsIndexList* list = data->list;
  EnableWindow(GetDlgItem(dialog, kKsEllipsesNext), list->currentEntry != list->lastEntry);
  EnableWindow(GetDlgItem(dialog, kKsEllipsesPrevious), list->currentEntry != list->firstEntry);
}

void show_texts(HWND dialog, KsEllipsesRecord* data) {
  KsViewRecord* record = data->viewer;
  std::string caption;
  const std::string title = bounded(data->title);
  // Record style 3 on the record pane comes first and uses a fixed caption, even when there is a
  // title.
  if (on_record_pane_of_style(record, 3)) {
    caption = KsDlg_String(kKsStringRecordText);
  } else if (!title.empty()) {
    caption = osprintf_string(KsDlg_String(kKsStringRecordTitled).c_str(),
                              cut(record->cdTitle, kCdTitleChars), title);
  } else {
    caption = KsDlg_StringText(kKsStringRecordUntitled, cut(record->cdTitle, kCdTitleChars));
  }
  // This cut applies to the finished caption, after the CD title was limited to 255 on its own: a
  // caption of 120 characters loses its last 37.
  SetWindowText(dialog, cut(caption, kRecordCaptionChars).c_str());
  HWND text = GetDlgItem(dialog, kKsInfoText);
  SetWindowText(text, bounded(data->body).c_str());
  FastField_SetWindowData(text, true);
  enable_steps(dialog, data);
}

// After a step: the texts of the same template line of the list's new current entry.
void refresh(HWND dialog, KsEllipsesRecord* data) {
  KsIndexList* list = data->list;
  KsViewRecord* record = data->viewer;
  // The lookup and the formatting must use the same width and line height, here the list window's
  // own, so that ellipsisItem means the same line in both.
  RECT client{};
  GetClientRect(list->listWindow, &client);
  RECT rect{};
  int font = 0, tag = 0;
  const bool found = list->currentEntry >= 0 &&
                     KsDb_TemplateLine(record->hwnd, record->db, list->field, list->currentEntry,
                                       list->ellipsisItem, client.right - client.left,
                                       list->lineHeight, &rect, &font, &tag) != 0;
  // For a missing line or another tag, body and title keep their previous texts, while show_texts
  // still updates the step buttons.
  if (found && (tag == kTagRecordText || tag == kTagRecordText2)) {
    int value_font = 0, label_font = 0;
    KsDb_FormatTemplateLine(record->hwnd, record->db, list->field, list->currentEntry,
                            list->ellipsisItem, client.right - client.left, list->lineHeight,
                            data->body, &value_font, data->title, &label_font);
  }
  show_texts(dialog, data);
  // The step button just pressed may now be disabled, and a disabled control holding the focus
  // would leave the keyboard dead.
  SetFocus(GetDlgItem(dialog, IDOK));
}

// Moves the real list as its arrow key would, so the list and the dialog stay on the same entry.
// The move must come first, because refresh reads the list's new currentEntry.
void step(HWND dialog, KsEllipsesRecord* data, int key) {
  KsIndex_Navigate(data->list, key, 1, 0);
  refresh(dialog, data);
}

void print(KsEllipsesRecord* data) {
  KsViewRecord* record = data->viewer;
  // The entry shown is marked for the print where the list prints its marked entries.
  if (KsLook_CurrentPane(record) == kKsPaneEntry || on_record_pane_of_style(record, 1)) {
    SendMessage(data->listWindow, WM_KEYDOWN, VK_SELECT, 0);
  }
  // Sent after the mark, and not posted, so the entry is already marked when the viewer handles
  // the print command.
  SendMessage(record->hwnd, WM_COMMAND, kCmdViewerPrint, 0);
}

}  // namespace

void KsDlg_ShowCdHelp(HWND owner, KsViewRecord* record, std::uint32_t topic) {
  char found[kKsPathSize] = {};
  // With an owner, the search works in its stored help path, so the result outlasts this call;
  // otherwise a local buffer serves.
  char* path = record->owner != nullptr ? record->owner->help_files[kHelpGuide].data() : found;
  // Asks for the CD again until it is found or the user cancels, which leaves without opening a
  // page.
  while (!App_FindKithseekCd(path)) {
    if (MsgBox_StringId(owner, kKsStringInsertIndexCd, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
      return;
  }
  // The page is taken from a help folder beside the file found: D:\X\A.HLP with topic 1110 gives
  // D:\X\help\1110.htm.
  const std::filesystem::path page =
      std::filesystem::path(path).parent_path() / "help" / (std::to_string(topic) + ".htm");
  Help_ShowPage(page.string().c_str());
}

// Products 110, 111 and 112 share topic 1110; others just add 1000, so 57 gives 1057. Text that is
// not a number arrives here as 0 and gives 1000.
std::uint32_t KsMoreAbout_ArchiveTopic(unsigned long product) {
  if (product == 111 || product == 112) product = 110;
  return static_cast<std::uint32_t>(product + 1000);
}

LRESULT KsMoreAbout_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      more_about_init(dialog, GvxDlg_BindRecord<KsMoreAboutRecord>(dialog, lparam, kKsInfoTag));
      // Returning 0 keeps the focus set during the start; 1 would let Windows choose the control.
      return 0;
    case WM_CTLCOLOREDIT:
      // Sets just the colour behind the characters; the message still goes on to
      // GvxDlg_DefWndProc, whose answer is returned.
      SetBkColor(reinterpret_cast<HDC>(wparam), Color(kEditBack));
      break;
    case WM_COMMAND: {
      auto* data = KsDlg_Record<KsMoreAboutRecord>(dialog);
      switch (LOWORD(wparam)) {
        case IDOK:
          Dialog_End(dialog, 1);
          return 0;
        case IDCANCEL:
          Dialog_End(dialog, 0);
          return 0;
        case kKsOrderButton:
          KsToOrder_Show(data->viewer, dialog);
          return 0;
        case kKsMoreAboutArchive:
          KsDlg_ShowCdHelp(
              dialog, data->viewer,
              KsMoreAbout_ArchiveTopic(std::strtoul(data->viewer->cdProduct, nullptr, 10)));
          return 0;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

LRESULT KsEllipses_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* data = GvxDlg_BindRecord<KsEllipsesRecord>(dialog, lparam, kKsInfoTag);
    // Shows the caller's texts as they came; the engine is not asked for a line until the first
    // step.
    show_texts(dialog, data);
    data->viewer->ellipsesOpen = 1;
    SetFocus(GetDlgItem(dialog, IDOK));
    return 0;
  }
  if (message == WM_COMMAND) {
    auto* data = KsDlg_Record<KsEllipsesRecord>(dialog);
    switch (LOWORD(wparam)) {
      case IDOK:
      case IDCANCEL:
        // OK and Cancel close alike, since there is nothing to take back: steps have already moved
        // the list.
        data->viewer->ellipsesOpen = 0;
        Dialog_End(dialog, 1);
        return 0;
      case kKsEllipsesNext:
        step(dialog, data, VK_DOWN);
        return 0;
      case kKsEllipsesPrevious:
        step(dialog, data, VK_UP);
        return 0;
      case kKsEllipsesPrint:
        print(data);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void KsMoreAbout_Show(HWND window, KsViewRecord* record, std::int32_t entry, std::int32_t field) {
  KsMoreAboutRecord data;
  data.viewer = record;
  data.entry = entry;
  data.field = field;
  GvxDlg_Box(kKsMoreAboutTemplate, window, KsMoreAbout_DlgProc, nullptr,
             reinterpret_cast<LPARAM>(&data));
  // Repaints the area the dialog covered at once, without waiting for the message loop to reach
  // it.
  UpdateWindow(window);
}

void KsEllipses_Show(HWND window, KsViewRecord* record, KsIndexList* list, AdbText* title,
                     AdbText* body) {
  // The title and body buffers stay the caller's: stepping overwrites their contents, and they are
  // not freed here.
  KsEllipsesRecord data;
  data.viewer = record;
  data.title = title;
  data.body = body;
  data.list = list;
  data.listWindow = window;
  // The flag goes back also when an error ends the dialog.
  struct OpenFlag {
    KsViewRecord* record;
    ~OpenFlag() { record->ellipsesOpen = 0; }
  } open_flag{record};
  // The viewer window owns the box, while the window passed in is kept as the list that receives
  // the marking key.
  GvxDlg_Box(kKsEllipsesTemplate, record->hwnd, KsEllipses_DlgProc, nullptr,
             reinterpret_cast<LPARAM>(&data));
}
