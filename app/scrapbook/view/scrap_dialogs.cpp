/*
 * Runs four modal dialogs that edit the scrapbook's print and slide show settings held in a style
 * set. Each entry function hands a record to GvxDlg_Box, WM_INITDIALOG keeps its pointer in the
 * dialog window, and the later messages fetch it from there. Controls are filled from the style
 * set and written back on OK after Undo_Begin. The custom grid dialog is nested in the format
 * dialog: it changes the format request in memory, and the numbers reach the file when the format
 * dialog itself is confirmed.
 */
#include "app/scrapbook/view/scrap_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/familypage/fast_field_lists.h"
#include "app/familypage/fast_list.h"
#include "app/names/style_access.h"
#include "app/records/keywords.h"
#include "app/scrapbook/view/scrap_layout.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/view_settings.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kUndoFormat = 51;
constexpr int kUndoOptions = 52;
constexpr unsigned kStrCustomButton = 2345;
constexpr unsigned kStrAllItems = 2373;  // then the eight types 2374-2381
constexpr unsigned kStrRange = 2162;
constexpr unsigned kStrIntervalRange = 2385;
constexpr unsigned kCategoryField = 105;
constexpr std::size_t kCategoryChars = 512;

// Gives the grid dialog both the request whose across and down it edits in place and the window of
// the format dialog, whose custom button has to show the new numbers.
struct CustomRequest {
  ScrapFormatRequest* format;
  HWND format_dialog;
};

// Lives on the stack of PlayScrapbook_Box, which is enough because the box is modal and returns
// after the dialog has gone.
struct PlayRequest {
  std::uint16_t tag;
  HWND dialog;
  FamilyFile* file;
  StyleSet set;
  int style_set;
};

// Cancel ends every one of these dialogs with 0; the rest goes to the dialog class.
LRESULT cancel_or_default(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    Dialog_End(dialog, 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Null until WM_INITDIALOG has stored the pointer; messages such as WM_SETFONT arrive earlier,
// which is why the procedures test the result. The type is not checked, so T must be the type that
// the same dialog passed to keep.
template <typename T>
T* request_of(HWND dialog) {
  return reinterpret_cast<T*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

template <typename T>
void keep(HWND dialog, T* r) {
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
}

// Null at any missing link of the chain, so the callers need just one test.
FamilyFile* file_of(const ViewDlgRec* r) {
  return r != nullptr && r->holder != nullptr ? r->holder->file : nullptr;
}

// Zero counts as absent: a stored 0 and a missing file both give the fallback.
std::uint32_t stored(const ViewDlgRec* r, std::uint32_t key, std::uint32_t fallback) {
  FamilyFile* file = file_of(r);
  const std::uint32_t value = file != nullptr ? Style_GetValue(file, r->props, 0, 0, key) : 0;
  return value != 0 ? value : fallback;
}

// Rebuilds the button's bitmaps from a text holding the current grid, so across and down must be
// set in the request before this is called.
void custom_button_picture(HWND dialog, const ScrapFormatRequest* r) {
  HWND button = GetDlgItem(dialog, kFmtCustom);
  if (button == nullptr) return;
  const std::string text = osprintf_string(String_Load(kStrCustomButton), r->across, r->down);
  HDC dc = GetDC(button);
  BmButton_CreateBitmaps(button, dc, text.c_str());
  ReleaseDC(button, dc);
  InvalidateRect(button, nullptr, TRUE);
}

// Checks one button, clears the others and records the choice. store_format reads r->button and
// not the controls, so a change of layout has to pass through here.
void mark_layout(HWND dialog, ScrapFormatRequest* r, int button) {
  for (int id = kFmtFirstLayout; id <= kFmtCustom; ++id)
    SendDlgItemMessage(dialog, id, BM_SETCHECK, id == button ? 1 : 0, 0);
  r->button = static_cast<std::uint16_t>(button);
}

// Reads a number field of 1..maximum; false (after the message) when it is not one.
bool read_field(HWND dialog, int control, int digits, int maximum, unsigned message,
                std::uint32_t* out) {
  // The buffer holds seven characters and the terminator, so digits may be 7 at most. Text beyond
  // digits is cut off: with 2 digits, "123" is read as "12".
  char text[8] = {};
  GetDlgItemText(dialog, control, text, digits + 1);
  std::uint32_t value = 0;
  // The output is written on success alone, so a caller's value survives a refused entry. Zero is
  // refused here, whatever the parser says of it.
  if (Number_ParseUnsigned(&value, text, 1) != 1 || value == 0 ||
      value > static_cast<std::uint32_t>(maximum)) {
    if (message == kStrIntervalRange) MessageBeep(0);
    MsgBox_FormatStop(dialog, message, 1, maximum);
    // Puts the user back in the refused field; the callers return without ending the dialog.
    SetFocus(GetDlgItem(dialog, control));
    return false;
  }
  *out = value;
  return true;
}

LRESULT custom_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<CustomRequest*>(lparam);
    keep(dialog, r);
    NumEdit_SetIntRange(GetDlgItem(dialog, kCustomAcross), r->format->across, 1, kScrapGridMin,
                        kScrapGridMax, 2);
    NumEdit_SetIntRange(GetDlgItem(dialog, kCustomDown), r->format->down, 1, kScrapGridMin,
                        kScrapGridMax, 2);
    return TRUE;
  }
  auto* r = request_of<CustomRequest>(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      std::uint32_t across = 0, down = 0;
      // Both fields are checked before either is stored, so a bad second number leaves the request
      // as it was.
      if (!read_field(dialog, kCustomAcross, 2, kScrapGridMax, kStrRange, &across)) return 0;
      if (!read_field(dialog, kCustomDown, 2, kScrapGridMax, kStrRange, &down)) return 0;
      // An unchanged grid ends like Cancel with 0, which keeps the format dialog from marking
      // itself changed.
      if (across == r->format->across && down == r->format->down) {
        Dialog_End(dialog, 0);
        return 0;
      }
      r->format->across = static_cast<std::uint16_t>(across);
      r->format->down = static_cast<std::uint16_t>(down);
      // The picture is drawn from the request, so this follows the two assignments.
      custom_button_picture(r->format_dialog, r->format);
      Dialog_End(dialog, 1);
      return 0;
    }
  }
  return cancel_or_default(dialog, message, wparam, lparam);
}

// Writes grid, layout and slots as one undo step; Undo_Begin therefore comes before the first
// write. The grid is stored for built-in layouts too, so the custom numbers are still there when
// the dialog is next opened.
void store_format(ScrapFormatRequest* r) {
  FamilyFile* file = file_of(r->common);
  if (file == nullptr) return;
  const StyleSet set = r->common->props;
  Undo_Begin(file, kUndoFormat);
  // Compares with the button checked at the start. Going to another layout and back does not count
  // as a change, while an edited grid has already set the flag.
  if (r->button != r->start_button) r->changed = 1;
  // Button 101 gives layout 0 and button 106 gives layout 5.
  const int layout = r->button - kFmtFirstLayout;
  Style_SetValue(file, set, 0, 0, kScrapKeyAcross, r->across, 0);
  Style_SetValue(file, set, 0, 0, kScrapKeyDown, r->down, 0);
  // Layout 0 stores as an absent value, which reads back as layout 0.
  Style_SetValue(file, set, 0, 0, kScrapKeyLayout, static_cast<std::uint32_t>(layout), 0);
  // Stays null for the built-in layouts, so the cursor is put back only if it was replaced here.
  HCURSOR old = nullptr;
  if (layout == kScrapCustomLayout) old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const std::vector<ScrapSlot> slots = layout == kScrapCustomLayout
                                           ? Scrap_CustomSlots(r->across, r->down)
                                           : Scrap_BuiltInSlots(layout);
  Scrap_StoreSlots(file, set, slots, static_cast<std::uint32_t>(slots.size()));
  if (old != nullptr) SetCursor(old);
}

LRESULT format_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<ScrapFormatRequest*>(lparam);
    keep(dialog, r);
    r->common->tag = kViewDlgTag;
    r->common->dialog = dialog;
    r->changed = 0;
    // A stored layout above the custom one is cut down to it, so the button computed below is one
    // of the six.
    const std::uint32_t layout = std::min<std::uint32_t>(
        stored(r->common, kScrapKeyLayout, 0), static_cast<std::uint32_t>(kScrapCustomLayout));
    r->start_button = static_cast<std::uint16_t>(kFmtFirstLayout + layout);
    // Without stored values the grid starts as 3 across and 2 down; stored ones are brought into 1
    // to kScrapGridMax before they are used.
    r->across = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(stored(r->common, kScrapKeyAcross, 3), 1, kScrapGridMax));
    r->down = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(stored(r->common, kScrapKeyDown, 2), 1, kScrapGridMax));
    custom_button_picture(dialog, r);
    mark_layout(dialog, r, r->start_button);
    return TRUE;
  }
  auto* r = request_of<ScrapFormatRequest>(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    // Relies on the six layout buttons having consecutive ids.
    if (id >= kFmtFirstLayout && id <= kFmtCustom) {
      mark_layout(dialog, r, id);
      return 0;
    }
    if (id == kFmtEdit) {
      // May stand on the stack, since GvxDlg_Box returns after the nested dialog has ended.
      CustomRequest custom{r, dialog};
      if (GvxDlg_Box("GVXDlgEditCustom", dialog, custom_proc, nullptr,
                     reinterpret_cast<LPARAM>(&custom)) != 0)
        r->changed = 1;
      // Sends the same command as a click on the custom button, so asking for the grid selects the
      // custom layout even when the grid dialog was cancelled.
      SendMessage(dialog, WM_COMMAND, kFmtCustom, 0);
      return 0;
    }
    if (id == IDOK) {
      // Must come before Dialog_End, because it can still set the changed flag that becomes the
      // dialog's result.
      store_format(r);
      Dialog_End(dialog, static_cast<INT_PTR>(r->changed));
      return 0;
    }
  }
  return cancel_or_default(dialog, message, wparam, lparam);
}

void options_init(HWND dialog, ViewDlgRec* r) {
  keep(dialog, r);
  r->tag = kViewDlgTag;
  r->dialog = dialog;
  FamilyFile* file = file_of(r);
  // Reduced to 0 or 1 because it is added to kOptAll: 0 checks button 103, 1 checks button 104.
  const std::uint32_t printed = stored(r, kScrapKeyPrinted, 0) != 0 ? 1 : 0;
  CheckRadioButton(dialog, kOptAll, kOptByCategory, kOptAll + static_cast<int>(printed));
  HWND category = GetDlgItem(dialog, kOptCategory);
  SendMessage(category, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(String_Load(kStrAllItems)));
  if (file != nullptr) {
    if (FastListSlot* slot = FastField_GetList(file, kCategoryField); slot != nullptr) {
      const FastList* list = slot->get();
      const int n = list != nullptr ? FastList_Count(list) : 0;
      for (int k = 0; k < n; ++k)
        SendMessage(category, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FastList_GetText(list, k)));
    }
  }
  // The zero-filled buffer is cut at its first terminator, so it ends up empty when there is no
  // file or no stored category.
  std::string text(kCategoryChars + 1, '\0');
  if (file != nullptr)
    Style_GetString(file, r->props, 0, 0, kScrapKeyCategory, text.data(), text.size());
  text.resize(std::char_traits<char>::length(text.c_str()));
  if (!text.empty()) {
    // Sets the text instead of looking up an entry, so a stored category need not be in the list.
    SetWindowText(category, text.c_str());
  } else {
    SendMessage(category, CB_SETCURSEL, 0, 0);
  }
  HWND types = GetDlgItem(dialog, kOptType);
  for (unsigned id = kStrAllItems; id <= kStrAllItems + 8; ++id)
    SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(String_Load(id)));
  // The stored filter is one above the list index, which leaves 0 free to mean absent. Filter 1 is
  // entry 0, all items; filter 4 is entry 3, string 2376. Values outside 1 to 9 are brought to the
  // nearer end.
  const std::uint32_t type = std::clamp<std::uint32_t>(stored(r, kScrapKeyTypeFilter, 1), 1, 9);
  SendMessage(types, CB_SETCURSEL, type - 1, 0);
}

LRESULT options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    options_init(dialog, reinterpret_cast<ViewDlgRec*>(lparam));
    return TRUE;
  }
  auto* r = request_of<ViewDlgRec>(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    // Typing a category or opening either list implies printing by category, so the radio button
    // follows without a click of its own.
    if ((id == kOptCategory || id == kOptType) &&
        (code == CBN_EDITCHANGE || code == CBN_DROPDOWN)) {
      CheckRadioButton(dialog, kOptAll, kOptByCategory, kOptByCategory);
      return 0;
    }
    if (id == IDOK) {
      FamilyFile* file = file_of(r);
      if (file != nullptr) {
        Undo_Begin(file, kUndoOptions);
        Style_SetValue(file, r->props, 0, 0, kScrapKeyPrinted,
                       IsDlgButtonChecked(dialog, kOptByCategory) == BST_CHECKED ? 1 : 0, 0);
        std::string text(kCategoryChars + 1, '\0');
        GetDlgItemText(dialog, kOptCategory, text.data(), static_cast<int>(text.size()));
        Style_SetString(file, r->props, 0, 0, kScrapKeyCategory, text.c_str());
        // CB_GETCURSEL gives -1 with no selection, which is raised to 0 and stored as 1, all
        // items. Entry 3 is stored as 4, the reverse of what options_init does.
        const LRESULT type = SendDlgItemMessage(dialog, kOptType, CB_GETCURSEL, 0, 0);
        Style_SetValue(file, r->props, 0, 0, kScrapKeyTypeFilter,
                       static_cast<std::uint32_t>(std::max<LRESULT>(type, 0) + 1), 0);
      }
      Dialog_End(dialog, 1);
      return 0;
    }
  }
  return cancel_or_default(dialog, message, wparam, lparam);
}

LRESULT play_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<PlayRequest*>(lparam);
    keep(dialog, r);
    r->dialog = dialog;
    // An interval that was never stored reads as 0 and is shown as 5 seconds.
    const std::uint32_t seconds = Style_GetValue(r->file, r->set, 0, 0, kScrapKeyInterval);
    NumEdit_SetIntRange(GetDlgItem(dialog, kPlayInterval),
                        static_cast<int>(seconds != 0 ? seconds : 5), 1, 1, 999, 3);
    return TRUE;
  }
  auto* r = request_of<PlayRequest>(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      std::uint32_t seconds = 0;
      if (!read_field(dialog, kPlayInterval, 3, 999, kStrIntervalRange, &seconds)) return 0;
      // Undo_Begin stands on both sides of the write, so the interval shares its step neither with
      // earlier changes nor with those that follow the dialog.
      Undo_Begin(r->file, 0);
      Style_SetValue(r->file, r->set, 0, 0, kScrapKeyInterval, seconds, 0);
      Undo_Begin(r->file, 0);
      Dialog_End(dialog, 1);
      return 0;
    }
  }
  return cancel_or_default(dialog, message, wparam, lparam);
}

}  // namespace

// Returns the changed flag: 0 after Cancel, and also after OK with the same layout and an unedited
// grid, although the values are stored then too.
int ScrapFormat_Dialog(HWND parent, ViewDlgRec* record, int) {
  if (record == nullptr || file_of(record) == nullptr) return 0;
  ScrapFormatRequest r{};
  // Has to be set before the box opens, as WM_INITDIALOG reads the stored settings through it.
  r.common = record;
  return static_cast<int>(GvxDlg_Box("GVXDlgScrapbookFormat", parent, format_proc, nullptr,
                                     reinterpret_cast<LPARAM>(&r)));
}

// Passes the dispatch's record straight on, since options_proc keeps no values between messages
// besides the controls. OK gives 1 whether or not anything differs.
int ScrapOptions_Dialog(HWND parent, ViewDlgRec* record, int) {
  if (record == nullptr || file_of(record) == nullptr) return 0;
  return static_cast<int>(GvxDlg_Box("GVXDlgSBOptions", parent, options_proc, nullptr,
                                     reinterpret_cast<LPARAM>(record)));
}

int PlayScrapbook_Box(HWND owner, FamilyFile* file, StyleSet set, int style_set) {
  if (file == nullptr) return 0;
  PlayRequest r{0x5350, nullptr, file, set, style_set};
  // The comparison with 1 turns any other result of the box, Cancel included, into 0.
  return GvxDlg_Box("GVXDlgPlayScrapbook", owner, play_proc, nullptr,
                    reinterpret_cast<LPARAM>(&r)) == 1
             ? 1
             : 0;
}

// Packs each slot into 8 bytes in the order left, top, right, bottom, low byte first whatever the
// machine's own order. A left of 300 (0x012C) becomes 2C 01, and -2 becomes FE FF.
void Scrap_StoreSlots(FamilyFile* file, StyleSet set, const std::vector<ScrapSlot>& slots,
                      std::uint32_t count) {
  std::vector<unsigned char> bytes(slots.size() * 8);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const std::int16_t values[4] = {slots[k].left, slots[k].top, slots[k].right, slots[k].bottom};
    for (int v = 0; v < 4; ++v) {
      bytes[k * 8 + v * 2] = static_cast<unsigned char>(values[v] & 0xFF);
      bytes[k * 8 + v * 2 + 1] = static_cast<unsigned char>((values[v] >> 8) & 0xFF);
    }
  }
  // Written apart from the array because count may differ from the number of slots. With no slots
  // the count alone is written and the stored array is left untouched.
  Style_SetValue(file, set, 0, 0, kScrapKeySlotCount, count, 0);
  if (!slots.empty()) {
    // The last argument counts 8-byte elements, not bytes: six slots pass 6 for a buffer of 48
    // bytes.
    Style_SetArray8(file, set, 0, 0, kScrapKeySlots, bytes.data(), 0,
                    static_cast<std::uint32_t>(slots.size()));
  }
}

void ScrapDialogs_Register() {
  ViewSettings_Register(ViewSettingsCommand::kFormat, kSetScrapbook, ScrapFormat_Dialog);
  ViewSettings_Register(ViewSettingsCommand::kOptions, kSetScrapbook, ScrapOptions_Dialog);
}
