/*
 * Lets the user pick a photo from a Photo CD and stores it in a family file as a picture
 * attachment. PicDlg_ImagePicker runs a modal dialog over a PcdPickState on its own stack; load
 * opens the disc and chooses the starting photo, and show then carries out later moves of view or
 * selection, whether they come from keys, the scroll bar, a click or the find box. Eight buttons
 * show consecutive photos and keep what they paint in their window words, while the thumbnail
 * bitmaps belong to a cache in the state. OK reads the full picture into the state, and
 * PcdPick_Insert writes it to the file after the dialog has closed.
 */
#include "app/scrapbook/photocd/pcd_picker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/pic_dialogs.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/imaging/photocd.h"
#include "platform/le_bytes.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/drives.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelPicker = 769;
constexpr int kLabelPcdButton = 770;
constexpr int kLabelPcdFind = 784;
// Marks a PcdPickState. The window procedures and the exported functions compare it before using
// the state a dialog's user word points to.
constexpr std::uint16_t kPickTag = 0x5049;

constexpr unsigned kStrFindRange = 2162;
constexpr unsigned kStrOverviewPath = 2268;
constexpr unsigned kStrImagesPath = 2269;
constexpr unsigned kStrTitle = 2272;
constexpr unsigned kStrInfoPath = 2311;
constexpr unsigned kStrNoOverview = 2312;
constexpr unsigned kStrOtherDisc = 2318;
constexpr int kUndoOpNewPhoto = 42;
constexpr int kUndoOpReplacePhoto = 44;
// Errors at or above this level are raised again by PcdPick_Insert; lower ones are rolled back
// there and end in a result of 0.
constexpr int kPickLevelKept = 5;
constexpr std::uint16_t kTypePcdPicture = 6;

constexpr int kColorBlack = 29998;
constexpr int kColorWhite = 29999;
constexpr int kColorGrey = 29996;

// The button's window words, each pointer-sized: the thumbnail, the photo, the id, selected.
constexpr int kWordThumb = 0;
constexpr int kWordPhoto = static_cast<int>(sizeof(LONG_PTR));
constexpr int kWordId = 2 * static_cast<int>(sizeof(LONG_PTR));
constexpr int kWordSelected = 3 * static_cast<int>(sizeof(LONG_PTR));

// Sixteen entries of three bytes each, handed to PCD_CreatePalette in init.
constexpr unsigned char kPalette16[16 * 3] = {
    0x00, 0x9c, 0x89, 0x1b, 0x8b, 0xb8, 0x37, 0x7a, 0x5f, 0x53, 0x69, 0x91, 0x0a, 0xcf, 0x81, 0x27,
    0xbe, 0xb2, 0x42, 0xad, 0x58, 0x8d, 0x9c, 0x89, 0x5b, 0x9c, 0x89, 0x38, 0x79, 0xeb, 0x6e, 0x58,
    0x37, 0xa6, 0x36, 0x99, 0x16, 0xff, 0x79, 0x4e, 0xdf, 0xdb, 0x84, 0xbe, 0x26, 0xbc, 0x9c, 0x89};

// One thumbnail held by the state. The entry owns the bitmap; the buttons only borrow the handle,
// so freeing an entry must go with rewriting or clearing the words that refer to it. A null thumb
// marks a free entry.
struct CacheEntry {
  std::uint16_t photo = 0;
  HGLOBAL thumb = nullptr;
};

// All that one run of the picker knows. It outlives the dialog window, because PicDlg_ImagePicker
// reads the picture, path and choices from it once the dialog has ended.
struct PcdPickState {
  FamilyFile* file = nullptr;
  StyleSet set = 0;
  std::uint32_t attachment = 0;
  std::uint16_t tag = kPickTag;
  // Number of the photo on the first button, counted from 1 and of the form 4k + 1, since the view
  // moves by whole rows of four.
  std::uint16_t first = 1;
  std::uint16_t count = 0;
  // Highest row the view can start at, counted from 0; the last view therefore starts at photo
  // lastRow * 4 + 1.
  std::uint16_t lastRow = 0;
  HWND dialog = nullptr;
  HWND scroll = nullptr;
  int depth = 24;
  // Control id of the selected button, not a photo number; the photo is first + (selected -
  // kPcdFirstButton).
  std::uint16_t selected = kPcdFirstButton;
  std::uint16_t findNumber = 1;
  // Copy of the selected button's photo word, 0 when that button is empty. Refresh it after each
  // change of view or selection, since the resolution command and the final insert read it.
  std::uint16_t selectedPhoto = 0;
  HPEN selPen = nullptr, unselPen = nullptr, thinPen = nullptr, facePen = nullptr;
  int charWidth = 6, lineHeight = 13;
  std::string discId;
  // Path of the last image file load_picture tried; its base name goes into the attachment record.
  std::string imagePath;
  std::string pcdPath;
  int resolution = 2;
  // The format number choose_format settled on for the thumbnails; it is also written to the
  // attachment record.
  int format = 11;
  PcdOverviewFile* overview = nullptr;
  CacheEntry cache[kPcdCacheSize];
  // Slot the next loaded thumbnail goes into; it wraps at kPcdCacheSize.
  std::uint16_t nextEntry = 0;
  HPALETTE palette16 = nullptr, palette256 = nullptr;
  unsigned compression = 2;
  // Filled by load_picture. destroy leaves it alone because the insert still needs it after the
  // window is gone.
  PicImage picture;
  int resolutions = 0;
  bool replace = false;
  // Set after the first successful load, so that a later load knows there may be thumbnails to
  // free.
  bool initialised = false;
  std::string infoPath;
};

// The open picker, for PcdPicker_Flush, which gets no window from its caller. Set only once the
// disc has loaded and cleared in destroy.
HWND g_picker = nullptr;

PcdPickState* pick_state(HWND dialog) {
  return reinterpret_cast<PcdPickState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// A disc's file, found as named or in lower case (discs mounted without case folding).
std::string disc_file(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return path;
  std::string lower = path;
  // Only the part from "/PHOTO_CD" on is lowered, because the mount point before it may itself be
  // case-sensitive: "/mnt/CD/PHOTO_CD/X" becomes "/mnt/CD/photo_cd/x".
  const std::size_t from = path.size() > 0 ? path.find("/PHOTO_CD") : std::string::npos;
  if (from != std::string::npos)
    std::transform(lower.begin() + static_cast<long>(from), lower.end(),
                   lower.begin() + static_cast<long>(from),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // When neither spelling exists the original path goes back, and the caller's open is what fails.
  return stat(lower.c_str(), &st) == 0 ? lower : path;
}

void free_cache(PcdPickState* s) {
  for (CacheEntry& e : s->cache) {
    PCD_FreeBitmap(e.thumb);
    e = CacheEntry{};
  }
  s->nextEntry = 0;
}

// Looks the photo up in the cache and otherwise reads it from the overview into the next slot,
// freeing what that slot held. The result stays the cache's property; null means the photo could
// not be selected or loaded, and the cache is then unchanged.
HGLOBAL cached_thumb(PcdPickState* s, std::uint16_t photo) {
  for (const CacheEntry& e : s->cache)
    if (e.photo == photo && e.thumb != nullptr) return e.thumb;
  if (!PCDO_SetSelect(s->overview, photo)) return nullptr;
  HGLOBAL thumb = PCDO_LoadImage(s->overview);
  if (thumb == nullptr) return nullptr;
  // The oldest entry makes room once all 64 are taken.
  CacheEntry& e = s->cache[s->nextEntry];
  PCD_FreeBitmap(e.thumb);
  e = {photo, thumb};
  s->nextEntry = static_cast<std::uint16_t>((s->nextEntry + 1) % kPcdCacheSize);
  return thumb;
}

// False when the photo's thumbnail cannot be read.
bool set_button(PcdPickState* s, int id, std::uint32_t photo, bool selected) {
  HWND button = GetDlgItem(s->dialog, id);
  bool ok = true;
  HGLOBAL thumb = nullptr;
  // A position past the last photo becomes an empty button: photo 0 and no thumbnail. That counts
  // as success, so a half-filled last row does not look like a read failure.
  if (photo > s->count) {
    photo = 0;
  } else {
    thumb = cached_thumb(s, static_cast<std::uint16_t>(photo));
    ok = thumb != nullptr;
  }
  SetWindowLongPtr(button, kWordThumb, reinterpret_cast<LONG_PTR>(thumb));
  SetWindowLongPtr(button, kWordPhoto, static_cast<LONG_PTR>(photo));
  SetWindowLongPtr(button, kWordId, id);
  SetWindowLongPtr(button, kWordSelected, selected ? 1 : 0);
  InvalidateRect(button, nullptr, TRUE);
  return ok;
}

std::uint32_t button_photo(PcdPickState* s, int id) {
  return static_cast<std::uint32_t>(GetWindowLongPtr(GetDlgItem(s->dialog, id), kWordPhoto));
}

// Gives the eight buttons consecutive photos starting at first, so first and selected must be set
// beforehand. False when at least one thumbnail could not be read.
bool fill_buttons(PcdPickState* s) {
  bool ok = true;
  // set_button stands to the left of && so that it still runs after an earlier button has failed;
  // the other way round, the remaining buttons would keep their old photos.
  for (int id = kPcdFirstButton; id <= kPcdLastButton; ++id)
    ok = set_button(s, id, s->first + static_cast<std::uint32_t>(id - kPcdFirstButton),
                    id == s->selected) &&
         ok;
  s->selectedPhoto = static_cast<std::uint16_t>(button_photo(s, s->selected));
  return ok;
}

// Moves the selection frame without touching photos or thumbnails, for when the view stays where
// it is. The background is not erased here, as paint_button fills the whole button anyway.
void reframe(PcdPickState* s) {
  for (int id = kPcdFirstButton; id <= kPcdLastButton; ++id) {
    HWND b = GetDlgItem(s->dialog, id);
    SetWindowLongPtr(b, kWordSelected, id == s->selected ? 1 : 0);
    InvalidateRect(b, nullptr, FALSE);
  }
  s->selectedPhoto = static_cast<std::uint16_t>(button_photo(s, s->selected));
}

bool read_info(PcdPickState* s, std::string* id, std::uint32_t* count) {
  return PCD_ReadInfoFile(disc_file(s->infoPath).c_str(), id, count);
}

// The overview and the info file; false when the folder holds no disc.
bool open_disc(PcdPickState* s) {
  // The old overview is closed and its pointer cleared first, so a failed open leaves null rather
  // than a closed handle for destroy to close again.
  PCDO_Close(s->overview);
  s->overview = nullptr;
  const std::string overview = disc_file(s->pcdPath + String_Load(kStrOverviewPath));
  s->overview = PCDO_Open(overview.c_str());
  if (s->overview == nullptr) return false;
  PCDO_SetResolution(s->overview, 0);
  std::string id;
  std::uint32_t count = 0;
  // Without a readable info file the disc still opens: its id is empty and the count comes from
  // the overview.
  if (!read_info(s, &id, &count)) {
    id.clear();
    count = PCDO_GetCount(s->overview);
  }
  // Only photos whose thumbnails the overview holds can be shown.
  count = std::min(count, PCDO_GetCount(s->overview));
  // Twelve characters are what the attachment record stores, so the id is cut here to make later
  // comparisons match.
  s->discId = id.substr(0, 12);
  // The cap of 9999 fits the four digits the find box accepts.
  s->count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 9999));
  s->lastRow = PcdPick_LastRow(s->count);
  return true;
}

// The resolution (1 Base/16 ... 3 Base, as the compression dialog counts) and the compression
// level of the preferences; a file that never chose a resolution gets Base/4.
void reset_choices(PcdPickState* s) {
  const int resolution = s->file != nullptr ? Prefs_GetPhotoCdResolution(s->file) : 2;
  s->resolution = resolution >= 1 ? resolution : 2;
  s->compression =
      s->file != nullptr ? std::min<unsigned>(Prefs_GetPictureCompression(s->file), 9) : 2;
}

// Reads the id back as PcdPick_Insert wrote it: up to twelve 16-bit units, one character in the
// low byte of each, ending early at a zero unit.
std::string stored_disc_id(const AttchData& record) {
  std::string id;
  for (std::size_t i = 0; i < 12; ++i) {
    const std::uint16_t c = Le_Get16(record.data(), kAdDiscId + 2 * i);
    if (c == 0) break;
    id.push_back(static_cast<char>(c & 0xFF));
  }
  return id;
}

// Tries the formats from the screen depth down and records the first one the overview accepts. At
// depth 24 the first three tests fail on depth alone, so the 16-entry palette is set and the
// format is 11. When nothing is accepted the earlier value stays. This must follow open_disc,
// which replaces the overview the format is set on.
void choose_format(PcdPickState* s) {
  if (s->depth < 4 && PCDO_SetFormat(s->overview, 10))
    s->format = 10;
  else if (s->depth >= 4 && s->depth <= 8 && PCDO_SetFormat(s->overview, 13))
    s->format = 13;
  else if (s->depth < 8 && PCDO_SetPalette(s->overview, s->palette256))
    s->format = 12;
  else if (PCDO_SetPalette(s->overview, s->palette16))
    s->format = 11;
}

// False to end the picker (no disc, or Cancel to the question about another disc).
bool load(PcdPickState* s) {
  // Runs again when show finds a different disc, and the thumbnails of the former disc must go:
  // the cache is keyed by photo number alone, so photo 5 of the old disc would be shown as photo 5
  // of the new one.
  if (s->initialised) free_cache(s);
  for (CacheEntry& e : s->cache) e = CacheEntry{};
  s->nextEntry = 0;
  if (!open_disc(s)) {
    MsgBox_StringId(s->dialog, kStrNoOverview, MB_OK | MB_ICONSTOP, s->pcdPath);
    return false;
  }
  std::uint32_t start = 1;
  // When replacing, start at the photo the attachment came from, provided its disc is in the
  // drive.
  if (s->replace && s->attachment != 0) {
    AttchData record{};
    Attch_ReadData(s->file, s->attachment, &record);
    const std::string stored = stored_disc_id(record);
    for (;;) {
      if (stored == s->discId) {
        start = Le_Get16(record.data(), kAdImageNumber);
        break;
      }
      // Yes opens the disc again and compares once more, which gives the user time to change it;
      // No carries on with the present disc from photo 1; Cancel ends the picker.
      const int answer = MsgBox_StringId(s->dialog, kStrOtherDisc,
                                         MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL, stored);
      if (answer == IDCANCEL) return false;
      if (answer == IDNO) break;
      if (!open_disc(s)) {
        MsgBox_StringId(s->dialog, kStrNoOverview, MB_OK | MB_ICONSTOP, s->pcdPath);
        return false;
      }
    }
  } else if (s->file != nullptr) {
    // For a new photo, resume at the last one inserted, but only if the style set remembers this
    // same disc. Both values are written at the end of PcdPick_Insert.
    char id[14] = "";
    Style_GetString(s->file, s->set, 0, 0, kStyleKeyPcdDiscId, id, sizeof id);
    if (!s->discId.empty() && s->discId == id)
      start = Style_GetValue(s->file, s->set, 0, 0, kStyleKeyPcdLastPhoto);
  }
  // The stored number may exceed what this disc holds. The inner max keeps the upper bound at 1
  // for an empty disc, as clamp needs bounds in order.
  start = std::clamp<std::uint32_t>(start, 1, std::max<std::uint32_t>(s->count, 1));
  // With start 10 and enough rows below, the view begins at 9 and the second button is selected.
  s->first = PcdPick_RowStart(start, s->lastRow);
  s->selected = static_cast<std::uint16_t>(
      kPcdFirstButton + std::clamp<int>(static_cast<int>(start) - s->first, 0, 7));
  // The scroll bar counts rows, not photos: a view starting at photo 9 is position 9 / 4 = 2.
  SetScrollRange(s->scroll, SB_CTL, 0, s->lastRow, FALSE);
  SetScrollPos(s->scroll, SB_CTL, s->first / 4, TRUE);
  reset_choices(s);
  // The format has to be set before fill_buttons, which loads the thumbnails through the overview.
  choose_format(s);
  fill_buttons(s);
  SetWindowText(s->dialog, osprintf_string(String_Load(kStrTitle), s->discId).c_str());
  SetFocus(GetDlgItem(s->dialog, s->selected));
  return true;
}

// Common end of each move. Callers may pass a view or button out of range, such as first - 8 near
// the top, and rely on the clamping here. A changed view checks the disc and refills the buttons;
// a changed selection alone only redraws frames.
void show(PcdPickState* s, int first, int selected) {
  first = std::clamp(first, 1, s->lastRow * 4 + 1);
  selected = std::clamp(selected, kPcdFirstButton, kPcdLastButton);
  // A button past the last photo: the row above.
  if (first + (selected - kPcdFirstButton) > s->count && selected - 4 >= kPcdFirstButton)
    selected -= 4;
  const bool moved = selected != s->selected;
  s->selected = static_cast<std::uint16_t>(selected);
  if (first != s->first) {
    // Stored before the test below because fill_buttons numbers the photos from it.
    s->first = static_cast<std::uint16_t>(first);
    std::string id;
    std::uint32_t count = 0;
    // The info file is read again at each change of view to notice a swapped disc before
    // thumbnails are taken from it; fill_buttons runs only when the id still matches.
    if (!read_info(s, &id, &count) || id.substr(0, 12) != s->discId || !fill_buttons(s)) {
      // Another disc, or one that cannot be read as it was: load it anew.
      if (!load(s)) Dialog_End(s->dialog, 0);
      // load has already set its own view, selection, scroll position and focus, so the requested
      // ones are dropped.
      return;
    }
    SetScrollPos(s->scroll, SB_CTL, s->first / 4, TRUE);
  } else if (moved) {
    reframe(s);
  }
  s->selectedPhoto = static_cast<std::uint16_t>(button_photo(s, s->selected));
  SetFocus(GetDlgItem(s->dialog, s->selected));
}

// Button of the last photo in the current view, or the last button when the view is full. With 10
// photos and the view at 5 it is the sixth button.
int last_photo_button(PcdPickState* s) {
  return kPcdFirstButton + std::clamp<int>(s->count - s->first, 0, 7);
}

void on_key(PcdPickState* s, WPARAM key) {
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // Values from before the move; show changes the state, so the cases below work from these
  // copies.
  const int first = s->first, b = s->selected, last_view = s->lastRow * 4 + 1;
  if (shift) return;
  if (ctrl) {
    if (key == VK_END) {
      s->first = static_cast<std::uint16_t>(s->first);
      // Ctrl+End goes to the last photo of the disc: with 10 photos the last view starts at 5 and
      // the button is 10 - 5 = 5 places after the first.
      show(s, last_view, kPcdFirstButton + std::clamp<int>(s->count - last_view, 0, 7));
    } else if (key == VK_HOME) {
      show(s, 1, kPcdFirstButton);
    }
    return;
  }
  switch (key) {
    case VK_RETURN:
      // Posted rather than called, so that the key message is finished before the dialog can end.
      PostMessage(s->dialog, WM_COMMAND, IDOK, 0);
      return;
    case VK_ESCAPE:
      PostMessage(s->dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    case VK_PRIOR:
      show(s, first - 8, b);
      return;
    case VK_NEXT:
      // Two rows down, or one when two would pass the last view; show stops a step from the last
      // view itself.
      show(s, first + 8 > last_view ? first + 4 : first + 8, b);
      return;
    case VK_END:
      // Before the last view all eight buttons hold photos, so the last button will do; in the
      // last view the final row may be short.
      show(s, first, first == last_view ? last_photo_button(s) : kPcdLastButton);
      return;
    case VK_HOME:
      show(s, first, kPcdFirstButton);
      return;
    case VK_LEFT:
      // From the first button the view goes up a row and the selection to the end of the new top
      // row: photo 9 in view 9 becomes the fourth button of view 5, photo 8.
      if (b > kPcdFirstButton)
        show(s, first, b - 1);
      else if (first > 1)
        show(s, first - 4, b + 3);
      return;
    case VK_UP:
      if (b >= kPcdFirstButton + 4)
        show(s, first, b - 4);
      else
        show(s, first - 4, b);
      return;
    case VK_RIGHT: {
      // Nothing lies to the right of the last photo. From the eighth button the view drops a row
      // and the selection starts the new lower row: photo 8 in view 1 becomes photo 9 in view 5.
      const int photo = first + (b - kPcdFirstButton);
      if (photo >= s->count) return;
      if (b < kPcdLastButton)
        show(s, first, b + 1);
      else
        show(s, first + 4, kPcdFirstButton + 4);
      return;
    }
    case VK_DOWN: {
      // In the lower row the view moves and the button stays. If the next row is too short for
      // that button, show pulls the selection up a row: with 10 photos, Down from photo 8 gives
      // view 5 with photo 8 still selected.
      if (b >= kPcdFirstButton + 4) {
        show(s, first + 4, b);
        return;
      }
      const int below = b + 4;
      if (first + (below - kPcdFirstButton) <= s->count)
        show(s, first, below);
      else
        show(s, first, last_photo_button(s));
      return;
    }
    default:
      return;
  }
}

// Scrolls by the row numbers that load gave the bar.
void on_scroll(PcdPickState* s, int code, int thumb) {
  const int first = s->first, b = s->selected, last_view = s->lastRow * 4 + 1;
  switch (code) {
    case SB_LINEUP:
      // Keeps the same photo selected while it remains visible: photo 6 in view 5 is the second
      // button and becomes the sixth in view 1. A selection in the lower row would leave the view,
      // so there the button is kept and the photo changes.
      if (first > 1) show(s, first - 4, b < kPcdFirstButton + 4 ? b + 4 : b);
      return;
    case SB_LINEDOWN:
      if (first < last_view) show(s, first + 4, b >= kPcdFirstButton + 4 ? b - 4 : b);
      return;
    case SB_PAGEUP:
      show(s, first - 8, b);
      return;
    case SB_PAGEDOWN:
      show(s, first + 8 > last_view ? first + 4 : first + 8, b);
      return;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The reverse of first / 4, the position show sets.
      show(s, thumb * 4 + 1, b);
      return;
    default:
      return;
  }
}

// The selected photo at the resolution (1 Base/16, 2 Base/4, 3 Base; more is Base), into the
// state's picture; false, with nothing loaded, when it cannot be read.
bool load_picture(PcdPickState* s, int resolution) {
  // Drops the picture of an earlier attempt, so a failure on any path below leaves none behind.
  Pic_Unload(&s->picture);
  const std::uint32_t photo = button_photo(s, s->selected);
  if (photo == 0 || !PCDO_SetSelect(s->overview, photo)) return false;
  const std::string name = PCDO_GetFriend(s->overview);
  s->imagePath = disc_file(s->pcdPath + String_Load(kStrImagesPath) + name);
  PcdImageFile* pack = PCD_Open(s->imagePath.c_str());
  if (pack == nullptr) return false;
  s->resolutions = PCD_GetCount(pack);
  PCD_SetFormat(pack, 11);
  // Choices count from 1 and the file's resolutions from 0; a choice beyond what the file offers
  // falls back to its largest index. With five resolutions, choice 3 is index 2 and choice 9 is
  // index 4.
  PCD_SetResolution(pack, std::clamp(resolution - 1, 0, s->resolutions - 1));
  const bool ok = OTImg_LoadPCD(pack, 0, &s->picture) == ImgResult::kOk;
  PCD_Close(pack);
  s->selectedPhoto = static_cast<std::uint16_t>(photo);
  return ok;
}

// The box asking for a photo number. It leaves the number in findNumber and ends with 1, or ends
// with 0 and changes nothing.
LRESULT find_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<PcdPickState*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    SendDlgItemMessage(dialog, kPcdFindNumber, EM_LIMITTEXT, 4, 0);
    SetDlgItemText(dialog, kPcdFindNumber, "1");
    return TRUE;
  }
  if (message == WM_COMMAND && s != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      char text[8] = {};
      GetDlgItemText(dialog, kPcdFindNumber, text, sizeof text);
      char* end = nullptr;
      const long n = std::strtol(text, &end, 10);
      // The whole text must be a number from 1 to the photo count; "12a" or an empty field brings
      // the message, and the box stays open.
      if (end == text || *end != '\0' || n < 1 || n > s->count) {
        MsgBox_StringId(dialog, kStrFindRange, MB_OK | MB_ICONSTOP, 1, static_cast<int>(s->count));
        SetFocus(GetDlgItem(dialog, kPcdFindNumber));
        return 0;
      }
      s->findNumber = static_cast<std::uint16_t>(n);
      Dialog_End(dialog, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

void find(PcdPickState* s) {
  if (GvxDlg_Box(Label(kLabelPcdFind), s->dialog, find_proc, nullptr,
                 reinterpret_cast<LPARAM>(s)) != 1)
    return;
  const int n = s->findNumber;
  // A photo already in view keeps the view; only the selection moves.
  int first = s->first;
  if (!(n > s->first && n < s->first + 8)) first = PcdPick_RowStart(n, s->lastRow);
  // With the view at 9, photo 14 keeps the view and selects the sixth button.
  show(s, first, kPcdFirstButton + (n - first));
}

void command(PcdPickState* s, int id, int code) {
  if (id >= kPcdFirstButton && id <= kPcdLastButton) {
    // An empty button past the last photo cannot be selected.
    if (button_photo(s, id) == 0) return;
    // Clicking a photo returns resolution and compression to the preferences, so choices made for
    // the previous photo do not carry over.
    reset_choices(s);
    show(s, s->first, id);
    if (code == BN_DOUBLECLICKED) PostMessage(s->dialog, WM_COMMAND, IDOK, 0);
    return;
  }
  switch (id) {
    case kPcdResolution: {
      // The image file is opened only to learn how many resolutions it offers. If that fails, the
      // box is told there is one.
      int count = 0;
      if (PCDO_SetSelect(s->overview, s->selectedPhoto)) {
        const std::string path =
            disc_file(s->pcdPath + String_Load(kStrImagesPath) + PCDO_GetFriend(s->overview));
        if (PcdImageFile* pack = PCD_Open(path.c_str())) {
          count = PCD_GetCount(pack);
          PCD_Close(pack);
        }
      }
      // The box works on copies, so cancelling it leaves the state's choices as they were.
      std::uint16_t resolution = static_cast<std::uint16_t>(s->resolution);
      std::uint16_t level = static_cast<std::uint16_t>(s->compression);
      if (Compress_Box(s->dialog, s->file, kCompressModePhotoCd, &resolution, &level, nullptr,
                       static_cast<std::uint16_t>(std::max(count, 1)))) {
        s->resolution = resolution;
        s->compression = level;
      }
      return;
    }
    case kPcdView:
      if (load_picture(s, s->resolution)) Pic_View(s->dialog, &s->picture);
      Pic_Unload(&s->picture);
      return;
    case kPcdFind:
      find(s);
      return;
    case IDOK:
      // If the picture cannot be read, the picker simply stays open.
      if (!load_picture(s, s->resolution)) return;
      // When the edit is not cancelled the picture is left loaded and the dialog ends with 1,
      // which tells PicDlg_ImagePicker to insert it. A cancelled edit returns to the picker
      // without the picture.
      if ((Pic_Edit(s->dialog, &s->picture, 0) & kPicEditCancelled) == 0) {
        Dialog_End(s->dialog, 1);
        return;
      }
      Pic_Unload(&s->picture);
      return;
    case IDCANCEL:
      Dialog_End(s->dialog, 0);
      return;
    default:
      return;
  }
}

void init(HWND dialog, PcdPickState* s) {
  s->dialog = dialog;
  s->tag = kPickTag;
  // Set before load, so that the buttons can find the pens and text sizes when they paint, and so
  // that WM_DESTROY cleans up even if load fails.
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(s));
  s->scroll = GetDlgItem(dialog, kPcdScrollBar);
  const bool three_d = GvxDlg_Is3DOn() != 0;
  s->selPen = CreatePen(PS_SOLID, 3, Color(kColorBlack));
  // The same system colours paint_button fills with, so the frame of an unselected button vanishes
  // into the background.
  s->unselPen = CreatePen(PS_SOLID, 3, three_d ? GetSysColor(15) : GetSysColor(5));
  s->thinPen = CreatePen(PS_SOLID, 1, Color(kColorWhite));
  s->facePen = CreatePen(PS_SOLID, 1, Color(kColorGrey));
  HDC dc = GetDC(dialog);
  TEXTMETRIC tm{};
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  // Average width and line height of the dialog's font place the photo number on the buttons; the
  // defaults remain if the metrics cannot be read.
  if (GetTextMetrics(dc, &tm)) {
    s->charWidth = tm.tmAveCharWidth;
    s->lineHeight = tm.tmHeight + tm.tmExternalLeading;
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  s->depth = ImgVwr_ScreenDepth();
  s->palette16 = PCD_CreatePalette(kPalette16, 16);
  s->palette256 = PCD_CreatePalette(nullptr, 256);
  char path[512] = "";
  Path_PhotoCD(path);
  s->pcdPath = path;
  s->infoPath = s->pcdPath + String_Load(kStrInfoPath);
  if (!load(s)) {
    Dialog_End(dialog, 0);
    return;
  }
  s->initialised = true;
  g_picker = dialog;
}

// Frees what init and load created. The state itself and its picture belong to PicDlg_ImagePicker.
void destroy(PcdPickState* s) {
  DeleteObject(s->selPen);
  DeleteObject(s->unselPen);
  DeleteObject(s->thinPen);
  DeleteObject(s->facePen);
  PCD_FreePalette(s->palette16);
  PCD_FreePalette(s->palette256);
  s->palette16 = s->palette256 = nullptr;
  free_cache(s);
  PCDO_Close(s->overview);
  s->overview = nullptr;
  if (g_picker == s->dialog) g_picker = nullptr;
}

LRESULT picker_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init(dialog, reinterpret_cast<PcdPickState*>(lparam));
    // FALSE keeps the dialog manager from moving the focus away from the button load has just
    // focused.
    return FALSE;
  }
  PcdPickState* s = pick_state(dialog);
  // Messages sent before WM_INITDIALOG find no state yet and take the default path.
  if (s == nullptr || s->tag != kPickTag) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      command(s, LOWORD(wparam), HIWORD(wparam));
      return 0;
    // Key messages come from the buttons, which pass them on to their parent.
    case WM_KEYDOWN:
      on_key(s, wparam);
      return 0;
    case WM_VSCROLL:
      on_scroll(s, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
      return 0;
    case WM_CLOSE:
      Dialog_End(dialog, 0);
      return 0;
    case WM_DESTROY:
      destroy(s);
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Paints from the window words alone, plus pens and text sizes from the parent's state:
// background, then card, thumbnail and number if there is a photo, and the frame last so nothing
// covers it.
void paint_button(HWND button) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(button, &ps);
  RECT r{};
  GetClientRect(button, &r);
  const bool three_d = GvxDlg_Is3DOn() != 0;
  FillRect(dc, &r, GetSysColorBrush(three_d ? 15 : 5));
  const LONG_PTR photo = GetWindowLongPtr(button, kWordPhoto);
  HWND dialog = GetParent(button);
  PcdPickState* s = dialog != nullptr ? pick_state(dialog) : nullptr;
  if (photo != 0 && s != nullptr && s->tag == kPickTag) {
    // A shadow, then the face, then the thumbnail at its own size in the middle.
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ old_brush = SelectObject(dc, Brush(kColorBlack));
    RoundRect(dc, r.left + 4 + 2, r.top + 4 + 2, r.right - 4 + 2, r.bottom - 4 + 2, 25, 25);
    SelectObject(dc, s->facePen);
    SelectObject(dc, Brush(kColorWhite));
    RoundRect(dc, r.left + 4, r.top + 4, r.right - 4, r.bottom - 4, 25, 25);
    // The original brush and pen go back into the DC, so none of the picker's own objects is still
    // selected when the DC is released.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    if (HGLOBAL thumb = reinterpret_cast<HGLOBAL>(GetWindowLongPtr(button, kWordThumb))) {
      const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(thumb));
      // A top-down bitmap has a negative height, and centring needs its size. In a button 120
      // wide, a thumbnail 96 wide starts at 60 - 48 + 2 = 14.
      const int w = header->biWidth,
                h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
      GlobalUnlock(thumb);
      DIB_PaintPacked(dc, thumb, r.right / 2 - w / 2 + 2, r.bottom / 2 - h / 2);
    }
    SetBkMode(dc, TRANSPARENT);
    const std::string number = std::to_string(photo);
    TextOut(dc, r.left + s->charWidth, r.bottom - s->lineHeight - 3, number.c_str(),
            static_cast<int>(number.size()));
  }
  if (s != nullptr && s->tag == kPickTag) {
    HGDIOBJ old_pen =
        SelectObject(dc, GetWindowLongPtr(button, kWordSelected) != 0 ? s->selPen : s->unselPen);
    // The hollow brush lets Rectangle draw only the frame; a filled one would cover the thumbnail.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
  }
  EndPaint(button, &ps);
}

LRESULT button_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint_button(button);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(button);
      // Sent on the press, not the release, so the selection moves at once. A double click arrives
      // after this, with its button already selected.
      SendMessage(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                  reinterpret_cast<LPARAM>(button));
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongPtr(button, kWordPhoto) != 0)
        SendMessage(GetParent(button), WM_COMMAND,
                    MAKEWPARAM(GetDlgCtrlID(button), BN_DOUBLECLICKED),
                    reinterpret_cast<LPARAM>(button));
      return 0;
    case WM_GETDLGCODE:
      // Without this the dialog manager would use the arrow keys to move the focus itself, and
      // on_key would not see them.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return SendMessage(GetParent(button), message, wparam, lparam);
    default:
      return DefWindowProc(button, message, wparam, lparam);
  }
}

}  // namespace

std::uint16_t PcdPick_LastRow(std::uint32_t count) {
  // Rows are rounded up and two are visible at a time: 10 photos make 3 rows and a last start row
  // of 1, while 8 or fewer give 0. The max keeps the unsigned subtraction from wrapping.
  const std::uint32_t rows = (count + 3) / 4;
  return static_cast<std::uint16_t>(std::max<std::uint32_t>(rows, 2) - 2);
}

std::uint16_t PcdPick_RowStart(std::uint32_t n, std::uint16_t last_row) {
  // Start of the view for photo n, limited to the last view. With 20 photos last_row is 3, so
  // photo 20 gives 20 / 4 = 5 > 3 and view 13; photo 10 gives 9 / 4 * 4 + 1 = 9.
  if (n / 4 > last_row) return static_cast<std::uint16_t>(last_row * 4 + 1);
  if (n <= 7) return 1;
  return static_cast<std::uint16_t>((n - 1) / 4 * 4 + 1);
}

// Must run before the dialog is created, since its buttons are windows of this class. Calling it
// again is harmless: a class already registered is left as it is.
void PcdButton_RegisterClass() {
  WNDCLASS wc{};
  if (GetClassInfo(Instance(), Label(kLabelPcdButton), &wc)) return;
  // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK to the buttons.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = button_proc;
  // Room for the four kWord values; a further word needs this raised too.
  wc.cbWndExtra = 4 * static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = Label(kLabelPcdButton);
  RegisterClass(&wc);
}

void PcdPicker_Flush() {
  if (g_picker == nullptr) return;
  PcdPickState* s = pick_state(g_picker);
  if (s == nullptr || s->tag != kPickTag) return;
  // Gives the thumbnail memory back while the picker stays open; cached_thumb reads the photos
  // again when the buttons are next filled. The words are cleared afterwards because paint_button
  // would otherwise lock freed handles.
  free_cache(s);
  // The buttons show what they can load again when next painted or moved.
  for (int id = kPcdFirstButton; id <= kPcdLastButton; ++id)
    SetWindowLongPtr(GetDlgItem(s->dialog, id), kWordThumb, 0);
}

// Copies the picker's state out for inspection without changing it. False, with out untouched,
// when the window has no picker state; free cache slots report photo 0.
bool PcdPick_Describe(HWND dialog, PcdPickView* out) {
  PcdPickState* s = dialog != nullptr ? pick_state(dialog) : nullptr;
  if (s == nullptr || s->tag != kPickTag || out == nullptr) return false;
  out->first = s->first;
  out->selected_button = s->selected;
  out->selected_photo = s->selectedPhoto;
  out->count = s->count;
  out->disc_id = s->discId;
  out->cached = 0;
  for (std::uint32_t i = 0; i < kPcdCacheSize; ++i) {
    out->cache_photo[i] = s->cache[i].thumb != nullptr ? s->cache[i].photo : 0;
    out->cached += s->cache[i].thumb != nullptr ? 1 : 0;
  }
  out->resolution = s->resolution;
  out->compression = s->compression;
  return true;
}

std::uint32_t PcdPick_Insert(FamilyFile* file, std::uint32_t attachment, const char* image_file,
                             HWND owner, int resolution, int format, std::uint16_t photo,
                             const std::string& disc_id, PicImage* picture, unsigned compression,
                             int replace, StyleSet set) {
  std::uint32_t result = 0;
  ErrorFrame frame;
  // An error raised inside the lambda ends it and comes back as the code, so the steps below are
  // either all done or handled together after the frame.
  const ErrorCode code = frame.Run([&] {
    if (replace != 0 && attachment != 0) {
      Undo_Begin(file, kUndoOpReplacePhoto);
      Attch_ReplacePicture(file, attachment, kTypePcdPicture, owner, picture);
      result = attachment;
    } else {
      Undo_Begin(file, kUndoOpNewPhoto);
      // The attachment prepared here may differ from the one passed in, so the record and the
      // result use the returned id.
      result = Attch_PrepareObject(file, attachment, kTypePcdPicture);
      Pic_StoreObject(file, Attch_GetObj(file, result, ATTCH_OBJ), picture, nullptr, compression);
      std::uint32_t w = 0, h = 0;
      Pic_GetSize(picture, &w, &h);
      Attch_SetSizeOnRing(file, result, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                          0);
    }
    AttchData record{};
    AttchData_Init(file, result, kTypePcdPicture, &record);
    Le_Put16(record.data(), kAdCompression, static_cast<std::uint16_t>(compression));
    // One character per 16-bit unit, the layout stored_disc_id reads; a shorter id leaves the
    // other units as AttchData_Init set them.
    for (std::size_t i = 0; i < disc_id.size() && i < 12; ++i)
      Le_Put16(record.data(), kAdDiscId + 2 * i, static_cast<unsigned char>(disc_id[i]));
    Le_Put16(record.data(), kAdImageNumber, photo);
    const std::string name = image_file != nullptr ? image_file : "";
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only the name after the last slash is kept, and the loop stops one unit short of the field
    // so that a long name does not fill the last one.
    for (std::size_t i = 0; i < base.size() && i < kAdNameBytes / 2 - 1; ++i)
      Le_Put16(record.data(), kAdImgFileName + 2 * i, static_cast<unsigned char>(base[i]));
    Le_Put16(record.data(), kAdPcdRes, static_cast<std::uint16_t>(resolution));
    Le_Put16(record.data(), kAdPcdForm, static_cast<std::uint16_t>(format));
    Attch_WriteData(file, result, &record);
    // Remembered in the style set so that the next new photo from this disc starts here.
    Style_SetValue(file, set, 0, 0, kStyleKeyPcdLastPhoto, photo, 0);
    Style_SetString(file, set, 0, 0, kStyleKeyPcdDiscId, disc_id.c_str());
  });
  if (code != 0) {
    // Raising again skips the Pic_Unload in PicDlg_ImagePicker, so the picture has to be released
    // first. On the rollback path the function returns normally and the caller unloads it.
    if (ErrorLevel(code) >= kPickLevelKept) {
      Pic_Unload(picture);
      ErrorLongJmp(code);
    }
    Undo_RollBack(file, kPickLevelKept);
    ErrorClear();
    return 0;
  }
  return result;
}

std::uint32_t PicDlg_ImagePicker(FamilyFile* file, std::uint32_t attachment, HWND owner,
                                 int replace) {
  // Without a file, or with a read-only one, nothing is shown and the attachment comes back
  // unchanged, just as it does after Cancel.
  if (file == nullptr || DB_IsReadOnly(file)) return attachment;
  PcdButton_RegisterClass();
  PcdPickState s;
  s.file = file;
  s.set = Style_GetSet(file, 13);
  s.attachment = attachment;
  s.replace = replace != 0;
  std::uint32_t result = attachment;
  if (GvxDlg_Box(Label(kLabelPicker), owner, picker_proc, nullptr, reinterpret_cast<LPARAM>(&s)) ==
      1) {
    result = PcdPick_Insert(file, attachment, s.imagePath.c_str(), owner, s.resolution, s.format,
                            s.selectedPhoto, s.discId, &s.picture, s.compression, replace, s.set);
  }
  // Runs whether or not a picture was inserted; the picture remains the state's until here.
  Pic_Unload(&s.picture);
  return result;
}
