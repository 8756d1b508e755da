// The text format dialog: the shared values of the selected items, the font, size and style
// lists, the sample, and the writing of what the user changed.
#include "app/views/textfmt/text_format.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/keywords.h"
#include "app/shell/controls/color_list.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

// Runs a modal dialog that edits font, size, style, underline, colour and alignment of the rows
// selected in a list. One Request, owned by TextFormat_Dialog, carries the state through the
// window procedure to the handlers. show_shared reads the stored values of the selection and fills
// the controls. User edits then set touched bits, and apply writes just those attributes to the
// selected items. A new selection is applied first and shown second, so edits reach the rows they
// were made for. Writes go to the family file while the dialog is open, and Cancel reverts them
// through the undo step begun in init.
constexpr std::uint16_t kRequestTag = 0x5453;
constexpr int kLabelSetText = 691;
constexpr unsigned kStrRegular = 2485;  // 2485-2488 style names, 2489-2491 alignment names
constexpr unsigned kStrTrueType = 2305;
constexpr unsigned kStrPrinterFont = 2306;
constexpr unsigned kStrSizeRange = 2162;
constexpr unsigned kStrNotesWarning = 2275;
constexpr int kNotesSet = 7;
constexpr int kFamilySheetSet = 4;
// show_shared adds 3 points for this item when a forced size is in effect and it is the first one
// selected.
constexpr std::uint32_t kTitleItem = 2047;
constexpr int kColorItemHeight = 14;
constexpr int kColorItemWidth = 30;
// The charset a Choice keeps when the face typed is not among the combo's entries, since there is
// then no item data to take it from.
constexpr BYTE kDefaultCharset = 1;

// What the user changed since the shared values were last shown.
constexpr unsigned kTouchFace = 1;
// Each flag is a separate bit, so edits add up in Request::touched: a new size and a new colour
// give 2 | 16 = 18.
constexpr unsigned kTouchSize = 2;
constexpr unsigned kTouchStyle = 4;
constexpr unsigned kTouchUnderline = 8;
constexpr unsigned kTouchColor = 16;
constexpr unsigned kTouchAlign = 32;

// The state of one dialog run. It lives on the stack of TextFormat_Dialog, and the window holds
// just a pointer to it, so it must outlive the window.
struct Request {
  std::uint16_t tag = kRequestTag;
  HWND dialog = nullptr;
  std::uint16_t styleSet = 0;
  StyleSet settings = 0;
  // Kept as a pointer to the caller's pointer and followed at each use by file_of, so a file
  // pointer that is null or has been replaced is noticed.
  FamilyFile** file = nullptr;
  TextFormatScope scope;
  HDC dc = nullptr;
  // Positions in rows, not item ids; item_at translates them. They are the rows whose values the
  // controls now show, and change only after pending edits have been applied.
  std::vector<int> selected;
  HWND face = nullptr, size = nullptr, style = nullptr;
  bool sizesFilled = false;
  // Edits are waiting to be written for the current selection. apply clears it, whereas changed
  // stays set until Cancel, because it decides the dialog's result.
  bool pending = false;
  bool changed = false;
  unsigned touched = 0;
  TextFormatConfig config;
  std::vector<TextFormatRow> rows;
  int forcedSize = 0;
  int titleVariant = 0;
  std::string names[7];  // regular, bold, italic, bold italic, then the alignments by string id
  bool ready = false;    // the controls are filled: their notifications are the user's
  std::vector<int> preselected;
};

// The rows chosen last, by style set, for the next opening in the run.
std::map<int, std::vector<int>>& remembered() {
  // Static, so the choice survives from one dialog to the next. Looking up a style set not seen
  // before creates an empty list, which init treats as no choice.
  static std::map<int, std::vector<int>> map;
  return map;
}

// Null until WM_INITDIALOG has stored the pointer, as controls can send WM_COMMAND earlier. The
// tag check also rejects a pointer to something other than a Request.
Request* request_of(HWND dialog) {
  auto* r = reinterpret_cast<Request*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kRequestTag ? r : nullptr;
}

FamilyFile* file_of(const Request* r) { return r->file != nullptr ? *r->file : nullptr; }

bool locked(const Request* r, unsigned lock) { return (r->config.locks & lock) != 0; }

// The text of a list entry, or an empty string when the index is invalid, as CB_GETLBTEXTLEN then
// returns a negative value. The extra byte is for the terminator that CB_GETLBTEXT writes, and the
// final resize drops it.
std::string combo_text(HWND combo, LRESULT index) {
  const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length < 0) return "";
  std::string text(std::size_t(length) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// At most limit characters: GetWindowText counts the terminator in its size, hence limit + 1 in
// both the buffer and the call.
std::string window_text(HWND window, int limit) {
  std::string text(std::size_t(limit) + 1, '\0');
  GetWindowText(window, text.data(), limit + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// A face entry's text without the TrueType or printer-font suffix.
std::string strip_suffix(std::string text) {
  // At most one suffix is removed. An empty resource string is skipped, since it would match at
  // the end of every text and end the loop before the second suffix is tried.
  for (unsigned id : {kStrTrueType, kStrPrinterFont}) {
    const std::string suffix = String_Load(id);
    if (!suffix.empty() && text.size() >= suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
      text.resize(text.size() - suffix.size());
      break;
    }
  }
  return text;
}

// The style's name: regular, bold, both as "Bold Italic", italic.
std::string style_name(const Request* r, bool bold, bool italic) {
  std::string name;
  if (!bold && !italic) name += r->names[0];
  if (bold) name += r->names[1];
  if (bold && italic) name += " ";
  if (italic) name += r->names[2];
  return name;
}

// ---- The values the controls hold (undetermined: no value) ----

struct Choice {
  // Each has flag tells whether its control shows a definite value. A mixed selection leaves it
  // false, and apply then leaves that attribute of the items alone.
  bool hasFace = false;
  char face[LF_FACESIZE] = {};
  BYTE charset = kDefaultCharset;
  bool hasStyle = false;
  bool bold = false, italic = false;
  bool hasSize = false;
  int size = 0;
  bool hasUnderline = false;
  bool underline = false;
  bool hasColor = false;
  COLORREF color = 0;
  bool hasAlign = false;
  std::uint32_t align = 0;
};

// The face entry whose text (without suffix) is the face, searched from the last: -1 none.
LRESULT find_face(HWND combo, const std::string& face) {
  // Compares without regard to case. Going backwards means that, of several entries with the same
  // face, the last one supplies the charset.
  const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = count - 1; i >= 0; --i) {
    if (strcasecmp(strip_suffix(combo_text(combo, i)).c_str(), face.c_str()) == 0) return i;
  }
  return -1;
}

// Step 5 of reading: with messages a size out of range is told, and the reading fails.
bool read_controls(HWND d, Request* r, Choice* c, bool messages) {
  // Reads the edit text and not the list selection, so a face that was typed counts even if it is
  // not listed.
  const std::string face = strip_suffix(window_text(r->face, LF_FACESIZE - 1));
  if (!face.empty()) {
    c->hasFace = true;
    std::snprintf(c->face, sizeof c->face, "%s", face.c_str());
    const LRESULT at = find_face(r->face, face);
    if (at >= 0) c->charset = BYTE(SendMessage(r->face, CB_GETITEMDATA, WPARAM(at), 0));
  }
  const std::string style = window_text(r->style, 64);
  for (int k = 0; k < 4 && !c->hasStyle; ++k) {
    // k follows the order of names: 0 regular, 1 bold, 2 italic, 3 both. For k = 3 bold and italic
    // are both true, and the text may match either the resource string or the name style_name
    // joins from two parts.
    const bool bold = k == 1 || k == 3, italic = k >= 2;
    if (strcasecmp(style.c_str(), r->names[k].c_str()) == 0 ||
        strcasecmp(style.c_str(), style_name(r, bold, italic).c_str()) == 0) {
      c->hasStyle = true;
      c->bold = bold;
      c->italic = italic;
    }
  }
  const std::string size = window_text(r->size, 8);
  if (!size.empty()) {
    // An empty size is not an error but an undetermined one. Otherwise the text must consist of
    // digits alone, so "12a" and "-5" fail although strtol would accept them, and "0" fails the
    // lower bound. With at most 8 characters read, the number cannot overflow a long.
    const int most = r->styleSet == kNotesSet ? 99 : 999;
    char* end = nullptr;
    const long n = std::strtol(size.c_str(), &end, 10);
    const bool digits =
        std::all_of(size.begin(), size.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!digits || n < 1 || n > most) {
      if (messages) {
        MsgBox_FormatStop(d, kStrSizeRange, 1, most);
        SetFocus(r->size);
      }
      // The fields after the size are still unset here, so a caller must not use the Choice once
      // this returns false.
      return false;
    }
    c->hasSize = true;
    c->size = int(n);
  }
  const UINT underline = IsDlgButtonChecked(d, kTextFmtUnderline);
  // The third state of the check box stands for items that differ, so it yields no value.
  if (underline != BST_INDETERMINATE) {
    c->hasUnderline = true;
    c->underline = underline == BST_CHECKED;
  }
  HWND color = GetDlgItem(d, kTextFmtColor);
  const LRESULT color_at = SendMessage(color, CB_GETCURSEL, 0, 0);
  if (color_at >= 0) {
    c->hasColor = true;
    c->color = COLORREF(SendMessage(color, CB_GETITEMDATA, WPARAM(color_at), 0));
  }
  const LRESULT align_at = SendDlgItemMessage(d, kTextFmtAlign, CB_GETCURSEL, 0, 0);
  if (align_at >= 0) {
    c->hasAlign = true;
    // The position in the list is the stored value itself, which holds because init adds the
    // alignments in the order of their values.
    c->align = std::uint32_t(align_at);
  }
  return true;
}

// ---- Lists ----

struct FaceFill {
  HWND combo;
  bool trueTypeOnly;
  std::string suffix;
};

// Font_EnumFamilies callback: adds one family to the combo. It returns 1 for skipped fonts as
// well, because 0 would end the enumeration.
int add_family(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
  auto* fill = reinterpret_cast<FaceFill*>(data);
  const bool true_type = (type & TRUETYPE_FONTTYPE) != 0;
  if (fill->trueTypeOnly && !true_type) return 1;
  std::string text = font->lfFaceName;
  if (true_type) text += fill->suffix;
  const LRESULT at =
      SendMessage(fill->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The charset travels as item data at the index CB_ADDSTRING returned. read_controls fetches it
  // from there when the face is chosen.
  if (at >= 0) SendMessage(fill->combo, CB_SETITEMDATA, WPARAM(at), LPARAM(font->lfCharSet));
  return 1;
}

// Gathers what the enumeration of one face reports, so that refill_sizes_and_styles can sort the
// sizes before they go into the combo.
struct FaceStyles {
  Request* r = nullptr;
  bool scalableSeen = false;
  std::vector<int> sizes;
  std::vector<std::string> styles;
};

int add_face_font(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM data) {
  auto* fs = reinterpret_cast<FaceStyles*>(data);
  const bool raster = (type & RASTER_FONTTYPE) != 0;
  // The internal leading is taken off to get the character height. For example, a height of 460
  // with a leading of 60 gives 400 * 72 / 2400 = 12 points. Results of 0 and sizes already listed
  // are skipped.
  if (raster) {
    // A raster face offers the heights it has, in points.
    const int points = int((metrics->tmHeight - metrics->tmInternalLeading) * 72 / 2400);
    if (points > 0 && std::find(fs->sizes.begin(), fs->sizes.end(), points) == fs->sizes.end())
      fs->sizes.push_back(points);
  } else if (!fs->scalableSeen) {
    // A scalable face is reported once for each of its styles, but its size list does not depend
    // on them, so it is added for the first report alone.
    fs->scalableSeen = true;
    const std::vector<int> list = TextFormat_SizesFor(type);
    fs->sizes.insert(fs->sizes.end(), list.begin(), list.end());
  }
  // A weight of FW_BOLD or more counts as bold, so heavier variants share one name and the list
  // shows it once.
  const std::string name = style_name(fs->r, font->lfWeight >= FW_BOLD, font->lfItalic != 0);
  if (std::find(fs->styles.begin(), fs->styles.end(), name) == fs->styles.end())
    fs->styles.push_back(name);
  return 1;
}

// Step 3: the sizes and styles of a face, keeping the size text and the style chosen.
void refill_sizes_and_styles(Request* r, const std::string& face) {
  // Both texts are read before the reset, because CB_RESETCONTENT also clears the edit part of a
  // combo.
  const std::string size_text = window_text(r->size, 8);
  const std::string style_text = window_text(r->style, 64);
  SendMessage(r->size, CB_RESETCONTENT, 0, 0);
  SendMessage(r->style, CB_RESETCONTENT, 0, 0);
  FaceStyles fs;
  fs.r = r;
  // A mixed or empty face has no fonts to enumerate, so this one supplies the sizes and styles to
  // choose from.
  const std::string name = face.empty() ? "Times New Roman" : face;
  DC_EnumFontFamilies(r->dc, name.c_str(), add_face_font, reinterpret_cast<LPARAM>(&fs));
  // Sorted while they are still numbers; as text, "10" would come before "8".
  std::sort(fs.sizes.begin(), fs.sizes.end());
  for (int s : fs.sizes) {
    const std::string text = std::to_string(s);
    SendMessage(r->size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  for (const std::string& s : fs.styles)
    SendMessage(r->style, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  r->sizesFilled = true;
  SetWindowText(r->size, size_text.c_str());
  // If the new face lacks the former style, or there was none, the first entry is selected.
  // show_shared sets the style again after this call for that reason.
  const LRESULT style_at = style_text.empty()
                               ? -1
                               : SendMessage(r->style, CB_FINDSTRINGEXACT, WPARAM(-1),
                                             reinterpret_cast<LPARAM>(style_text.c_str()));
  SendMessage(r->style, CB_SETCURSEL, WPARAM(style_at >= 0 ? style_at : 0), 0);
}

// Step 4: the sample shows the choice once everything it draws with is known.
void update_sample(HWND d, Request* r) {
  Choice c;
  HWND sample = GetDlgItem(d, kTextFmtSample);
  if (sample == nullptr) return;
  const bool read = read_controls(d, r, &c, false);
  // Alignment is not among the conditions, as the sample draws centred whatever it is. If
  // something else is missing, a null font makes the sample blank instead of showing a value the
  // items do not share.
  if (!read || !c.hasFace || !c.hasSize || !c.hasUnderline || !c.hasStyle || !c.hasColor) {
    SendMessage(sample, kMsgSampleFont, 0, 0);
    return;
  }
  LOGFONT lf{};
  // In points and positive, as in the stored record. The sample turns it into a negative pixel
  // height for its own device context when it paints.
  lf.lfHeight = c.size;
  lf.lfWeight = c.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = c.italic ? 1 : 0;
  lf.lfUnderline = c.underline ? 1 : 0;
  lf.lfCharSet = c.charset;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", c.face);
  SendMessage(sample, kMsgSampleColor, 0, LPARAM(c.color));
  // The sample copies the record while handling the message, so passing the address of a local is
  // enough.
  SendMessage(sample, kMsgSampleFont, 0, reinterpret_cast<LPARAM>(&lf));
}

// ---- Shared values (step 2) ----

std::vector<int> list_selection(HWND d) {
  HWND list = GetDlgItem(d, kTextFmtItems);
  const LRESULT count = SendMessage(list, LB_GETSELCOUNT, 0, 0);
  // LB_GETSELCOUNT returns a negative value on error, which is treated as an empty selection.
  std::vector<int> picked(std::size_t(std::max<LRESULT>(count, 0)));
  if (!picked.empty())
    SendMessage(list, LB_GETSELITEMS, WPARAM(picked.size()),
                reinterpret_cast<LPARAM>(picked.data()));
  return picked;
}

std::uint32_t item_at(const Request* r, int position) {
  return position >= 0 && std::size_t(position) < r->rows.size()
             ? r->rows[std::size_t(position)].item
             : 0;
}

COLORREF read_color(const Request* r, std::uint32_t item) {
  FamilyFile* file = file_of(r);
  return file != nullptr ? COLORREF(Style_GetValue(file, r->settings, r->scope.kind, r->scope.id,
                                                   StyleKey_Make(kTextItemColor, item)))
                         : 0;
}

// Fills the controls from the selected items: a value they share is shown, one that differs is
// left blank or undetermined. Stored values are read afresh, so pending edits must be applied
// before the call.
void show_shared(HWND d, Request* r) {
  // Setting texts and selections can make the controls notify the dialog. While ready is false,
  // touch ignores this and does not count it as a user edit.
  r->ready = false;
  FamilyFile* file = file_of(r);
  bool first = true;
  bool same_face = true, same_size = true, same_underline = true, same_style = true,
       same_color = true, same_align = true;
  LOGFONT shared{};
  COLORREF color = 0;
  std::uint32_t align = 0, first_item = 0;
  for (int position : r->selected) {
    const std::uint32_t item = item_at(r, position);
    const LOGFONT lf = TextFormat_ReadFont(file, r->settings, r->scope, item);
    const COLORREF c = read_color(r, item);
    const std::uint32_t a = TextFormat_ReadAlign(file, r->settings, r->scope, item);
    // The first item is the reference for the rest. With sizes 10, 10 and 12, same_size survives
    // the second item and falls at the third, so the size box stays empty.
    if (first) {
      shared = lf;
      color = c;
      align = a;
      first_item = item;
      first = false;
      continue;
    }
    same_face = same_face && strcasecmp(shared.lfFaceName, lf.lfFaceName) == 0;
    same_size = same_size && shared.lfHeight == lf.lfHeight;
    same_underline = same_underline && (shared.lfUnderline != 0) == (lf.lfUnderline != 0);
    // Compares the style as displayed, not the exact weight: 700 and 900 are both bold and count
    // as the same.
    same_style = same_style && (shared.lfWeight >= FW_BOLD) == (lf.lfWeight >= FW_BOLD) &&
                 (shared.lfItalic != 0) == (lf.lfItalic != 0);
    same_color = same_color && color == c;
    same_align = same_align && align == a;
  }
  // With nothing selected there was no reference, and the flags still hold their initial true.
  // Clearing them makes the controls show no value.
  if (first) same_face = same_size = same_underline = same_style = same_color = same_align = false;

  // A shared face that is not in the list is still shown, as plain edit text. Position -1 clears
  // the combo's selection.
  const LRESULT face_at = same_face ? find_face(r->face, shared.lfFaceName) : -1;
  SendMessage(r->face, CB_SETCURSEL, WPARAM(face_at), 0);
  if (face_at < 0) SetWindowText(r->face, same_face ? shared.lfFaceName : "");

  std::string size;
  // The order matters: the fixed 8 points win over a forced size, and a forced size wins over the
  // stored one. A forced 10 shows as 13 if the first selected item is the title. These sizes are
  // only displayed, as apply writes a size when the user has touched it.
  if (r->styleSet == kFamilySheetSet && file != nullptr && Prefs_GetLdsFormats(file) != 0) {
    size = std::to_string(8);  // the LDS forms print in 8 points
  } else if (r->forcedSize != 0 && !first) {
    size = std::to_string(r->forcedSize + (first_item == kTitleItem ? 3 : 0));
  } else if (same_size) {
    size = std::to_string(shared.lfHeight);
  }
  SetWindowText(r->size, size.c_str());
  // Emptied so that the refill does not carry over the style of the items shown before.
  SetWindowText(r->style, "");
  refill_sizes_and_styles(r, same_face ? shared.lfFaceName : "");
  SetWindowText(r->size, size.c_str());
  const std::string style =
      same_style ? style_name(r, shared.lfWeight >= FW_BOLD, shared.lfItalic != 0) : "";
  // Overrides the first entry that the refill selected. A mixed style, or one the face does not
  // offer, gives -1 and so no selection.
  SendMessage(r->style, CB_SETCURSEL,
              WPARAM(style.empty() ? -1
                                   : SendMessage(r->style, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                 reinterpret_cast<LPARAM>(style.c_str()))),
              0);
  CheckDlgButton(
      d, kTextFmtUnderline,
      same_underline ? (shared.lfUnderline != 0 ? BST_CHECKED : BST_UNCHECKED) : BST_INDETERMINATE);
  HWND color_combo = GetDlgItem(d, kTextFmtColor);
  LRESULT color_at = -1;
  if (same_color) {
    const LRESULT count = SendMessage(color_combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && color_at < 0; ++i) {
      if (COLORREF(SendMessage(color_combo, CB_GETITEMDATA, WPARAM(i), 0)) == color) color_at = i;
    }
  }
  SendMessage(color_combo, CB_SETCURSEL, WPARAM(color_at), 0);
  SendDlgItemMessage(d, kTextFmtAlign, CB_SETCURSEL, WPARAM(same_align ? LRESULT(align) : -1), 0);
  // Reset last, after the controls have been filled, so that what follows is counted as the user's
  // edits to these items.
  r->touched = 0;
  r->ready = true;
  update_sample(d, r);
}

// ---- Writing (step 6) ----

bool same_font(const LOGFONT& a, const LOGFONT& b) {
  return std::strcmp(a.lfFaceName, b.lfFaceName) == 0 && a.lfCharSet == b.lfCharSet &&
         a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline;
}

// Writes what the user changed into every selected item; false (nothing written) when the
// controls cannot be read.
bool apply(HWND d, Request* r) {
  // Reads all controls before the first write, so an invalid size cannot leave some of the items
  // changed and others not.
  Choice c;
  if (!read_controls(d, r, &c, true)) return false;
  FamilyFile* file = file_of(r);
  // Without a file there is nothing to write, and true lets OK still close the dialog.
  if (file == nullptr) return true;
  const unsigned t = r->touched;
  for (int position : r->selected) {
    const std::uint32_t item = item_at(r, position);
    // Starts from the item's own font and replaces just the touched parts. If one item has size 10
    // and another 12 and the user picks bold, both become bold and keep their sizes.
    const LOGFONT stored = TextFormat_ReadFont(file, r->settings, r->scope, item);
    LOGFONT lf = stored;
    if (c.hasFace && (t & kTouchFace) != 0) {
      std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", c.face);
      lf.lfCharSet = c.charset;
    }
    // A locked size or underline is held back here too, besides its control being disabled in
    // init.
    if (c.hasSize && (t & kTouchSize) != 0 && !locked(r, kTextLockSize)) lf.lfHeight = c.size;
    if (c.hasUnderline && (t & kTouchUnderline) != 0 && !locked(r, kTextLockUnderline))
      lf.lfUnderline = c.underline ? 1 : 0;
    if (c.hasStyle && (t & kTouchStyle) != 0) {
      lf.lfWeight = c.bold ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = c.italic ? 1 : 0;
    }
    // Face, size, style and underline are stored as one record, so a single write covers them, and
    // it is left out when nothing differs.
    if (!same_font(lf, stored)) {
      Style_SetFont(file, r->settings, r->scope.kind, r->scope.id,
                    StyleKey_Make(kTextItemFont, item), &lf);
    }
    if (c.hasAlign && (t & kTouchAlign) != 0 &&
        c.align != TextFormat_ReadAlign(file, r->settings, r->scope, item)) {
      Style_SetValue(file, r->settings, r->scope.kind, r->scope.id,
                     StyleKey_Make(kTextItemAlign, item), c.align, 0);
    }
    if (c.hasColor && (t & kTouchColor) != 0 && c.color != read_color(r, item)) {
      Style_SetValue(file, r->settings, r->scope.kind, r->scope.id,
                     StyleKey_Make(kTextItemColor, item), c.color, 0);
    }
  }
  r->pending = false;
  return true;
}

// Reports the values as stored, not as shown in the controls, so it has to run after apply.
void record_usage(Request* r) {
  FamilyFile* file = file_of(r);
  for (int position : r->selected) {
    const std::uint32_t item = item_at(r, position);
    const LOGFONT lf = TextFormat_ReadFont(file, r->settings, r->scope, item);
    std::string group = position >= 0 && std::size_t(position) < r->rows.size()
                            ? r->rows[std::size_t(position)].text
                            : std::string();
    // Limits the row text to 49 bytes before it becomes the group name.
    if (group.size() > 49) group.resize(49);
    Aq_record_group_start(group.c_str());
    Aq_record_group_add("Font", lf.lfFaceName);
    Aq_record_group_add("Size", std::to_string(lf.lfHeight).c_str());
    Aq_record_group_add("Style", style_name(r, lf.lfWeight >= FW_BOLD, lf.lfItalic != 0).c_str());
    Aq_record_group_add("Underline", lf.lfUnderline != 0 ? "True" : "False");
    char color[64] = {};
    Color_GetName(read_color(r, item), color, sizeof color);
    Aq_record_group_add("Color", color);
    const std::uint32_t align = TextFormat_ReadAlign(file, r->settings, r->scope, item);
    // Names follow the string ids, not the stored values, so they are mapped: 0 to names[4] left,
    // 1 to names[6] right, anything else to names[5] centre.
    Aq_record_group_add("Alignment", r->names[4 + (align == 0 ? 0 : align == 1 ? 2 : 1)].c_str());
  }
}

// ---- The dialog ----

void init(HWND d, Request* r) {
  r->dialog = d;
  // Loaded first, because the alignment list, the style names and show_shared below depend on
  // them. Index 5, for example, is string 2490.
  for (int k = 0; k < 7; ++k) r->names[k] = String_Load(kStrRegular + unsigned(k));
  r->face = GetDlgItem(d, kTextFmtFace);
  r->size = GetDlgItem(d, kTextFmtSize);
  r->style = GetDlgItem(d, kTextFmtStyle);
  FamilyFile* file = file_of(r);
  // Begun before the user can write anything, so that Cancel can take back the whole session as
  // one step.
  if (file != nullptr) Undo_Begin(file, kUndoOpTextFormat);
  FaceFill fill{r->face, r->config.trueTypeOnly, String_Load(kStrTrueType)};
  Font_EnumFamilies(r->dc, nullptr, add_family, reinterpret_cast<LPARAM>(&fill));
  ColorList_Fill(GetDlgItem(d, kTextFmtColor), 0);
  // The alignments in the order of their values: left (2489), right (2491), centre (2490).
  for (int k : {4, 6, 5}) {
    SendDlgItemMessage(d, kTextFmtAlign, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(r->names[k].c_str()));
  }
  HWND list = GetDlgItem(d, kTextFmtItems);
  for (const TextFormatRow& row : r->rows)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str()));
  // Positions given by the caller take precedence over the ones remembered for this style set.
  std::vector<int> chosen = r->preselected.empty() ? remembered()[r->styleSet] : r->preselected;
  // Remembered positions may come from a dialog with more rows. With four rows, {0, 5} becomes
  // {0}, and if nothing is left the first row is selected.
  chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                              [&](int p) { return p < 0 || std::size_t(p) >= r->rows.size(); }),
               chosen.end());
  if (chosen.empty() && !r->rows.empty()) chosen = {0};
  for (int p : chosen) SendMessage(list, LB_SETSEL, TRUE, LPARAM(p));
  // LB_SETSEL sends no LBN_SELCHANGE, so the selection is recorded here by hand before its values
  // are shown.
  r->selected = chosen;
  show_shared(d, r);
  const struct {
    unsigned lock;
    int ids[2];
  } locks[] = {{kTextLockColor, {kTextFmtColor, kTextFmtColorLabel}},
               {kTextLockAlign, {kTextFmtAlign, kTextFmtAlignLabel}},
               {kTextLockSize, {kTextFmtSize, kTextFmtSizeLabel}},
               {kTextLockUnderline, {kTextFmtUnderline, kTextFmtUnderline}}};
  // Disables each locked control together with its label. Underline has no separate label, so its
  // id is there twice, which does no harm.
  for (const auto& l : locks) {
    if (!locked(r, l.lock)) continue;
    for (int id : l.ids) EnableWindow(GetDlgItem(d, id), FALSE);
  }
  // Two digits for the notes set and three for the others match the upper limits of 99 and 999 in
  // read_controls.
  SendMessage(r->size, CB_LIMITTEXT, WPARAM(r->styleSet == kNotesSet ? 2 : 3), 0);
  SetWindowText(d, r->config.title != 0 ? String_Load(r->config.title) : "");
}

// Records an edit by the user. Alignment passes false for sample, since it does not alter the
// drawing.
void touch(HWND d, Request* r, unsigned what, bool sample) {
  if (!r->ready) return;
  r->touched |= what;
  r->changed = true;
  r->pending = true;
  if (sample) update_sample(d, r);
}

void on_command(HWND d, Request* r, int id, int code) {
  switch (id) {
    case kTextFmtFace:
      if (code == CBN_SELCHANGE) {
        // The text of the entry picked, as the edit shows it once the list closes.
        const LRESULT at = SendMessage(r->face, CB_GETCURSEL, 0, 0);
        if (at >= 0) SetWindowText(r->face, combo_text(r->face, at).c_str());
        if (r->ready) refill_sizes_and_styles(r, strip_suffix(window_text(r->face, 40)));
        touch(d, r, kTouchFace, true);
      } else if (code == CBN_EDITCHANGE) {
        const std::string typed = window_text(r->face, LF_FACESIZE - 1);
        // While a name is being typed, the lists are refilled only when the text matches a listed
        // face. A partial name leaves sizes and styles as they are, but still counts as an edit.
        if (find_face(r->face, strip_suffix(typed)) >= 0 && r->ready)
          refill_sizes_and_styles(r, strip_suffix(typed));
        touch(d, r, kTouchFace, true);
      }
      return;
    case kTextFmtSize:
      if (code == CBN_SELCHANGE) {
        const LRESULT at = SendMessage(r->size, CB_GETCURSEL, 0, 0);
        // The edit text is set here because update_sample, called through touch, reads the size
        // from it.
        if (at >= 0) SetWindowText(r->size, combo_text(r->size, at).c_str());
      }
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) touch(d, r, kTouchSize, true);
      return;
    case kTextFmtStyle:
      if (code == CBN_SELCHANGE) touch(d, r, kTouchStyle, true);
      return;
    case kTextFmtColor:
      if (code == CBN_SELCHANGE) touch(d, r, kTouchColor, true);
      return;
    case kTextFmtAlign:
      if (code == CBN_SELCHANGE) touch(d, r, kTouchAlign, false);
      return;
    case kTextFmtUnderline:
      if (code == BN_CLICKED) {
        // The new state is set by hand: unchecked becomes checked, while checked and undetermined
        // both become unchecked. A click therefore never leads back to the undetermined state.
        const UINT now = IsDlgButtonChecked(d, kTextFmtUnderline);
        CheckDlgButton(d, kTextFmtUnderline, now == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
        touch(d, r, kTouchUnderline, true);
      }
      return;
    case kTextFmtItems:
      if (code == LBN_SELCHANGE) {
        // r->selected still names the previous rows here, though the list box already shows the
        // new ones. That is why apply has to come before list_selection.
        if (r->pending && !apply(d, r)) {
          // The reading failed: the selection goes back to the items the values belong to.
          HWND list = GetDlgItem(d, kTextFmtItems);
          // Index -1 addresses all rows, so the new selection is cleared before the old one is
          // restored.
          SendMessage(list, LB_SETSEL, FALSE, -1);
          for (int p : r->selected) SendMessage(list, LB_SETSEL, TRUE, LPARAM(p));
          return;
        }
        r->selected = list_selection(d);
        remembered()[r->styleSet] = r->selected;
        show_shared(d, r);
      }
      return;
    case IDOK:
      // Called even if nothing is pending: without touched bits it writes nothing, but a size out
      // of range still keeps the dialog open.
      if (!apply(d, r)) return;
      record_usage(r);
      remembered()[r->styleSet] = r->selected;
      Dialog_End(d, r->changed ? 1 : 0);
      return;
    case IDCANCEL:
      if (FamilyFile* file = file_of(r)) {
        // Everything written since the dialog opened is one step: it is taken back whole.
        Undo_Toggle(file);
        Undo_Begin(file, 0);
      }
      // TextFormat_Dialog returns this flag, so after Cancel the caller is told that nothing
      // changed, even if edits had been written in between.
      r->changed = false;
      Dialog_End(d, 0);
      return;
    default:
      return;
  }
}

LRESULT text_format_proc(HWND d, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* r = reinterpret_cast<Request*>(lparam);
      // Stored before init, so that notifications sent while the controls are being filled find
      // their Request.
      SetWindowLongPtr(d, kGvxDlgUserOffset, lparam);
      init(d, r);
      return TRUE;
    }
    // For an owner-drawn combo this arrives before WM_INITDIALOG, when no Request is attached yet,
    // so it relies on constants alone.
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlID == UINT(kTextFmtColor)) {
        item->itemHeight = kColorItemHeight;
        item->itemWidth = kColorItemWidth;
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlID == UINT(kTextFmtColor)) {
        ColorList_DrawItem(item);
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      // The child windows still exist during the parent's WM_DESTROY, so the colour combo can
      // still be reached to release what belongs to its list.
      if (HWND combo = GetDlgItem(d, kTextFmtColor)) ColorList_Release(combo);
      break;
    case WM_COMMAND:
      if (Request* r = request_of(d)) {
        on_command(d, r, LOWORD(wparam), HIWORD(wparam));
        return 0;
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(d, message, wparam, lparam);
}

}  // namespace

// Returns 1 if the user edited something and confirmed with OK, otherwise 0. An edit that restores
// the former value also counts.
int TextFormat_Dialog(HWND parent, StyleSet settings, int style_set, FamilyFile** file, HDC dc,
                      TextFormatScope scope, int forced_size, int title_variant,
                      const std::vector<int>& preselected) {
  // The class must exist before the dialog creates its sample control. Repeated calls are
  // harmless, as registration returns early when the class is found.
  TextFormat_RegisterSample();
  Request r;
  r.styleSet = std::uint16_t(style_set);
  r.settings = settings;
  r.file = file;
  r.scope = scope;
  r.dc = dc;
  r.forcedSize = forced_size;
  r.titleVariant = title_variant;
  r.preselected = preselected;
  FamilyFile* f = file != nullptr ? *file : nullptr;
  r.config = TextFormat_Config(f, settings, style_set, title_variant);
  // Built once per opening. Positions in the list box, in selected and in preselected all index
  // this vector, so it must not be reordered while the dialog is open.
  r.rows = TextFormat_Rows(f, settings, r.config, scope);
  if (r.config.warnFirst) MsgBox_StringId(parent, kStrNotesWarning, MB_OK | MB_ICONEXCLAMATION);
  GvxDlg_Box(Label(kLabelSetText), parent, text_format_proc, nullptr, reinterpret_cast<LPARAM>(&r));
  // Read from the Request after the modal box has returned, not from the box's own result. If the
  // dialog never opened, changed is still false and the answer is 0.
  return r.changed ? 1 : 0;
}
