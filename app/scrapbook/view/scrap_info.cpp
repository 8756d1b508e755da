/*
 * Shows one attachment's texts, type, flags and preferred positions in a modal dialog and writes
 * them back on OK. ScrapInfo_Dialog builds a request on its stack, init_dialog fills the controls
 * from the file, and on_ok compares, creates the attachment if there is none yet, and stores. The
 * small preview control has no data of its own: it finds the request through its parent window and
 * paints the attachment from it. The request carries the attachment's id back to the caller,
 * including that of a newly created one.
 */
#include "app/scrapbook/view/scrap_info.h"

#include <cstdio>
#include <string>

#include "app/familypage/fast_field.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/scrap_items.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/g32.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr const char* kTemplate = "GVXDlgScrapInfo";
constexpr const char* kPreviewClass = "GVXClassScrapInfo";
constexpr int kUndoItemInfo = 37;
constexpr unsigned kStrFirstType = 2374;  // eight types: ATTCH_OBJ_TYPE 2-9
constexpr int kTypes = 8;
constexpr unsigned kStrResolution = 2295;
constexpr unsigned kInfoCategoryField = 105;

// Ties a control to a record field; limit counts characters without the terminator.
struct TextField {
  int control;
  unsigned code;
  int limit;
};
// Drives limiting, loading, comparing and storing alike, so a new row is handled by all four
// loops. The order matters in on_ok: caption and category are already stored when the date is
// checked.
constexpr TextField kTexts[] = {{kInfoCaption, ATTCH_CAPTION, 255},
                                {kInfoCategory, ATTCH_CATEGORY, 80},
                                {kInfoDate, ATTCH_DATE_ORIGIN, 49},
                                {kInfoDescription, ATTCH_DESCRIPTION, 254}};

// Null before WM_INITDIALOG has stored the pointer, and for a record with another tag; both
// procedures handle that case.
ScrapInfoRequest* request_of(HWND dialog) {
  auto* r = reinterpret_cast<ScrapInfoRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
  return r != nullptr && r->tag == kScrapInfoTag ? r : nullptr;
}

// Reads with one extra byte for the terminator, then cuts the string to the number of characters
// copied, so a failed or empty read gives an empty string.
std::string field_text(HWND dialog, int control, int limit) {
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  const int n = GetDlgItemText(dialog, control, text.data(), limit + 1);
  text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return text;
}

// A new item, id 0, and a missing field both read as empty, which lets on_ok compare plain
// strings.
std::string stored_text(FamilyFile* file, std::uint32_t attachment, unsigned code) {
  if (attachment == 0) return {};
  const char* text = Rec_GetFieldText(file, attachment, code);
  return text != nullptr ? text : "";
}

// The names of the Photo CD resolutions stand in one text, separated by '|'; a value past them
// takes the last.
std::string resolution_name(unsigned res) {
  const std::string all = String_Load(kStrResolution);
  std::size_t start = 0;
  // Skips res separators. For "A|B|C", 1 gives "B", while 7 stops at the last bar and gives "C".
  // The last name has no bar after it, and substr then cuts the huge count at the end of the text.
  for (unsigned k = 0; k < res; ++k) {
    const std::size_t bar = all.find('|', start);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return all.substr(start, all.find('|', start) - start);
}

ScrapOwner owner_of(const ScrapInfoRequest* r) {
  ScrapOwner owner;
  owner.file = r->file;
  owner.individual = r->owner_is_individual != 0;
  owner.record = r->owner_record;
  return owner;
}

void init_dialog(HWND dialog, ScrapInfoRequest* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  HWND types = GetDlgItem(dialog, kInfoType);
  for (int k = 0; k < kTypes; ++k)
    SendMessage(types, CB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(String_Load(kStrFirstType + static_cast<unsigned>(k))));
  for (const TextField& t : kTexts) SendDlgItemMessage(dialog, t.control, EM_LIMITTEXT, t.limit, 0);
  FastField_Attach(r->file, GetDlgItem(dialog, kInfoCategory), kInfoCategoryField);
  const std::uint32_t a = r->attachment;
  bool photo_cd = false;
  if (a != 0) {
    for (const TextField& t : kTexts)
      SetDlgItemText(dialog, t.control, stored_text(r->file, a, t.code).c_str());
    // The stored flag has the opposite sense of the box: the box is checked while
    // ATTCH_NOT_IN_SHOW is clear.
    CheckDlgButton(
        dialog, kInfoInShow,
        Attch_TestFlag(r->file, a, ATTCH_NOT_IN_SHOW) != 0 ? BST_UNCHECKED : BST_CHECKED);
    const ScrapOwner owner = owner_of(r);
    for (int id = kInfoPrefFirst; id <= kInfoPrefLast; ++id) {
      // The control id less 199 is the owner's position, so id 201 stands for position 2. on_ok
      // uses the same offset.
      const bool held = owner.At(static_cast<std::uint32_t>(id - 199)) == a;
      CheckDlgButton(dialog, id, held ? BST_CHECKED : BST_UNCHECKED);
    }
    CheckDlgButton(
        dialog, kInfoInScrapbook,
        Attch_TestFlag(r->file, a, ATTCH_IN_SCRAPBOOK) != 0 ? BST_CHECKED : BST_UNCHECKED);
    const std::uint16_t type = Attch_GetType(r->file, a, ATTCH_TYPE);
    if (type == 6) {
      photo_cd = true;
      Attch_ReadData(r->file, a, &r->data);
      // Twelve characters and a final zero, as the id in the data is copied without relying on a
      // terminator there.
      char disc[13] = {};
      for (int k = 0; k < 12; ++k) disc[k] = static_cast<char>(r->data[kAdDiscId + k]);
      SetDlgItemText(dialog, kInfoDisc, disc);
      // Two bytes, low one first: 2C 01 gives 300. The resolution below is read in the same way.
      const unsigned number = r->data[kAdImageNumber] | (r->data[kAdImageNumber + 1] << 8);
      char text[16];
      std::snprintf(text, sizeof text, "%u", number);
      SetDlgItemText(dialog, kInfoNumber, text);
      const unsigned res = r->data[kAdPcdRes] | (r->data[kAdPcdRes + 1] << 8);
      SetDlgItemText(dialog, kInfoResolution, resolution_name(res).c_str());
    }
    // Object types 2 to 9 are list entries 0 to 7, so type 5 selects entry 3. Anything else, such
    // as 0, selects the last entry, type 9.
    const int entry = static_cast<int>(Attch_GetObjType(r->file, a, ATTCH_OBJ_TYPE)) - 2;
    SendMessage(types, CB_SETCURSEL, entry >= 0 && entry < kTypes ? entry : kTypes - 1, 0);
    // For these kinds of attachment the type cannot be chosen. The disabled list keeps its
    // selection, which on_ok still reads.
    if (type == 3 || type == 4 || type == 6) EnableWindow(types, FALSE);
  } else {
    SendMessage(types, CB_SETCURSEL, kTypes - 1, 0);
  }
  if (!photo_cd) {
    for (int id : {kInfoDiscLabel, kInfoNumberLabel, kInfoResolutionLabel})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  if (r->read_only != 0) {
    for (const TextField& t : kTexts) SendDlgItemMessage(dialog, t.control, EM_SETREADONLY, 1, 0);
    EnableWindow(types, FALSE);
    // Runs through the preferred-position boxes up to the scrapbook box, so these ids must stay
    // consecutive.
    for (int id = kInfoPrefFirst; id <= kInfoInScrapbook; ++id)
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    EnableWindow(GetDlgItem(dialog, kInfoInShow), FALSE);
  }
  r->initialised = 1;
}

// False keeps the dialog open (a date the user went back to correct).
bool on_ok(HWND dialog, ScrapInfoRequest* r) {
  FamilyFile* file = r->file;
  // Nothing may be written, but true still closes the dialog with 1, so the caller gets the
  // attachment's id back.
  if (file == nullptr || r->read_only != 0 || DB_IsReadOnly(file)) return true;
  std::string texts[std::size(kTexts)];
  for (std::size_t k = 0; k < std::size(kTexts); ++k)
    texts[k] = field_text(dialog, kTexts[k].control, kTexts[k].limit);
  const int chosen = static_cast<int>(SendDlgItemMessage(dialog, kInfoType, CB_GETCURSEL, 0, 0));
  // Reverses the mapping in init_dialog: entry 3 becomes type 5, and no selection becomes type 9.
  const std::uint16_t obj_type =
      static_cast<std::uint16_t>((chosen >= 0 ? chosen : kTypes - 1) + 2);
  bool changed = false;
  // Covers just the texts and the type, which are shared by all items showing the object. The
  // flags and positions further down belong to this item and need no unsharing.
  if (r->attachment != 0) {
    for (std::size_t k = 0; k < std::size(kTexts); ++k)
      changed = changed || texts[k] != stored_text(file, r->attachment, kTexts[k].code);
    changed = changed || obj_type != Attch_GetObjType(file, r->attachment, ATTCH_OBJ_TYPE);
  } else {
    bool any = false;
    for (const std::string& t : texts) any = any || !t.empty();
    // A new item without any text is not created. The dialog is ended here with 0, and false keeps
    // info_proc from ending it again with 1.
    if (!any) {
      Dialog_End(dialog, 0);
      return false;
    }
    changed = true;
  }
  Undo_Begin(file, kUndoItemInfo);
  // Created after Undo_Begin, so creation and contents are undone together. The id is kept in the
  // request: if the date is refused, the next OK edits this item and does not make a second one.
  if (r->attachment == 0) r->attachment = Attch_PrepareObject(file, 0, 0);
  const std::uint32_t a = r->attachment;
  // An item whose ring leads straight back to itself shares its object with no other, so there is
  // nothing to ask.
  if (changed && Attch_GetRingNext(file, a, ATTCH_OBJ_OTHER) != a)
    Attch_Unshare(file, a, dialog, 1, 0, 1);
  // The texts and type go to every item showing the object (after unsharing, only the ones the
  // user let the change apply to).
  std::uint32_t member = a;
  // Walks the ring once, starting with the item itself. An unshared item gets exactly one pass,
  // and a next id of 0 ends the walk as well.
  do {
    for (std::size_t k = 0; k < std::size(kTexts); ++k) {
      // The call takes a writable buffer, so each member is given a fresh copy of what the user
      // typed.
      std::string text = texts[k];
      if (Rec_SetFieldFromText(file, member, kTexts[k].code, text.data(), dialog, 1) == 0 &&
          kTexts[k].code == ATTCH_DATE_ORIGIN && member == a) {
        // The date check sent the user back to the field.
        SetFocus(GetDlgItem(dialog, kInfoDate));
        return false;
      }
    }
    Attch_SetObjType(file, member, ATTCH_OBJ_TYPE, obj_type);
    member = Attch_GetRingNext(file, member, ATTCH_OBJ_OTHER);
  } while (member != 0 && member != a);
  // Shows the date as it was stored, which may differ from what was typed.
  SetDlgItemText(dialog, kInfoDate, stored_text(file, a, ATTCH_DATE_ORIGIN).c_str());
  Attch_SetFlag(file, a, ATTCH_NOT_IN_SHOW, IsDlgButtonChecked(dialog, kInfoInShow) != BST_CHECKED);
  const ScrapOwner owner = owner_of(r);
  for (int id = kInfoPrefFirst; id <= kInfoPrefLast; ++id) {
    const auto position = static_cast<std::uint32_t>(id - 199);
    // A checked box puts this item in the position, replacing whatever was there. An unchecked one
    // clears the position only if this item held it, so another attachment's place is left alone.
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
      owner.Set(position, a);
    } else if (owner.At(position) == a) {
      owner.Set(position, 0);
    }
  }
  Attch_SetFlag(file, a, ATTCH_IN_SCRAPBOOK,
                IsDlgButtonChecked(dialog, kInfoInScrapbook) == BST_CHECKED ? 1 : 0);
  // Comes last, so that anything reacting to the notice reads the finished values; it names the
  // object, not the attachment.
  Obj_NotifyObjectChanged(file, Attch_GetObj(file, a, ATTCH_OBJ), 0, 0, false);
  return true;
}

LRESULT info_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<ScrapInfoRequest*>(lparam);
    ErrorFrame frame;
    // An error while filling the controls is caught by this frame and raised again outside it,
    // with 1 when no code is set.
    if (frame.Run([&] { init_dialog(dialog, r); }) != 0)
      ErrorLongJmp(ErrorGet() != 0 ? ErrorGet() : 1);
    return TRUE;
  }
  ScrapInfoRequest* r = request_of(dialog);
  if (r == nullptr) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    // on_ok returns false when a date is to be corrected or when it has already ended the dialog.
    if (on_ok(dialog, r)) Dialog_End(dialog, 1);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    Dialog_End(dialog, 0);
    return 0;
  }
  // The request outlives the window, so its handle is cleared before it goes stale.
  if (message == WM_DESTROY) r->dialog = nullptr;
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

LRESULT preview_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wparam, lparam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  ErrorFrame frame;
  // Drawing errors are caught here so that EndPaint is still reached; without it the region would
  // stay invalid and WM_PAINT would keep coming. The error is then dropped, and the preview shows
  // whatever was painted up to that point.
  const ErrorCode code = frame.Run([&] {
    const ScrapInfoRequest* r = request_of(GetParent(window));
    RECT client;
    GetClientRect(window, &client);
    GvxDlg_DrawControl3D(dc, client.left, client.top, client.right, client.bottom);
    // Leaves the 3D edge visible around the white area, and the next shrink adds a margin. A
    // client area of 100 by 80 gives a white field of 96 by 76 and a picture area of 86 by 66.
    InflateRect(&client, -2, -2);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    InflateRect(&client, -5, -5);
    // A new item has no attachment yet and shows an empty white field.
    if (r != nullptr && r->file != nullptr && r->attachment != 0) {
      G32Device* device = G32_AllocateDC(dc);
      DrawCtx ctx{};
      DrawCtx_Begin(&ctx, device, device, 1, nullptr, 0);
      Attch_Draw(r->file, r->attachment, &ctx, &client, kDrawThumbnail | kFitNoEnlarge);
      DrawCtx_End(&ctx);
      G32_FreeDC(device);
    }
  });
  if (code != 0) ErrorClear();
  EndPaint(window, &ps);
  return 0;
}

}  // namespace

// Pass 0 as the attachment to make a new item. The result is the id after OK, newly created or
// not, and 0 after Cancel, for a null file or for a new item left without text.
std::uint32_t ScrapInfo_Dialog(FamilyFile* file, std::uint32_t attachment, HWND owner,
                               bool owner_is_individual, std::uint32_t owner_record,
                               bool read_only) {
  if (file == nullptr) return 0;
  ScrapInfoRequest r{};
  r.size = sizeof r;
  r.tag = kScrapInfoTag;
  r.file = file;
  r.attachment = attachment;
  r.owner_is_individual = owner_is_individual ? 1 : 0;
  r.owner_record = owner_record;
  // A read-only file overrides a caller that asks for editing.
  r.read_only = read_only || DB_IsReadOnly(file) ? 1 : 0;
  const INT_PTR result =
      GvxDlg_Box(kTemplate, owner, info_proc, nullptr, reinterpret_cast<LPARAM>(&r));
  return result == 1 ? r.attachment : 0;
}

// Must run before the dialog is opened, since a template's controls can only be created from
// registered classes.
void ScrapInfo_RegisterClass() {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = preview_proc;
  wc.cbWndExtra = 4;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kPreviewClass;
  Class_Register(&wc);
}

// Needs the same name and instance as the registration, and fails while a window of the class
// still exists.
void ScrapInfo_UnregisterClass() { UnregisterClass(kPreviewClass, Instance()); }
