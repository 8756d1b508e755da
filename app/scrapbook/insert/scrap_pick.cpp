/*
 * Lets the user take an attachment from an individual's scrapbook or from that individual's
 * marriages. First the live individuals with a qualifying item are marked, the marked lists are
 * built from those marks, and the Index offers them; asking for another individual inside the
 * dialog goes through the same round. A PickRequest on the stack of Picture_InsertDialog holds the
 * state and the list entries while the dialog procedure changes them. When the box ends with OK,
 * the choices are read from that state, saved if the file can be written, and an undo step is
 * begun.
 */
#include "app/scrapbook/insert/scrap_pick.h"

#include <string>

#include "app/familypage/ind_ndx.h"
#include "app/names/style_access.h"
#include "app/records/attach_runs.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/name_index.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/page_pool.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kTemplate = "GVXDlgInsertScrapbookPicture";

constexpr unsigned kStrIndexTitle = 4800;
constexpr unsigned kStrOwnPicture = 4801;
constexpr unsigned kStrListTitle = 4802;
constexpr unsigned kStrNobodyHasPictures = 4803;
constexpr unsigned kStrMarriagePicture = 4812;
constexpr unsigned kStrMarriageNumberPicture = 4813;
constexpr unsigned kStrPartnerPicture = 4814;
constexpr unsigned kStrPartnerNumberPicture = 4815;

constexpr std::uint32_t kPicturesSet = 13;
// Positions count from 1 and vector indexes from 0, so the first album item is at index 9. The
// entries before it are passed over wherever a list is walked.
constexpr std::uint32_t kFirstItem = 10;  // album positions start here

// Stops at the first qualifying item. A list with fewer than ten entries gives false, as the loop
// never starts.
bool has_item(FamilyFile* file, const std::vector<std::uint32_t>& list, bool include_objects) {
  for (std::size_t p = kFirstItem - 1; p < list.size(); ++p) {
    if (InsScrap_Qualifies(file, list[p], include_objects)) return true;
  }
  return false;
}

// The range is tested before the flag is read. Ind_Limit is exclusive: with a limit of 5 the ids 1
// to 4 can be live, and 0 stands for nobody.
bool live(FamilyFile* file, std::uint32_t id) {
  return id != 0 && id < Ind_Limit(file) && Ind_GetFlag(file, id, IND_DELETED) == 0;
}

// The text of an entry: the caption, else the default text numbered by the album position.
std::string entry_text(FamilyFile* file, std::uint32_t attachment, unsigned string_id,
                       std::uint32_t position, std::uint32_t marriage_number) {
  const char* caption = Rec_GetFieldText(file, attachment, ATTCH_CAPTION);
  if (caption != nullptr && caption[0] != '\0') return caption;
  // Position 10 gives "1" and position 12 gives "3". Items that do not qualify still use up a
  // number, so the numbers in the list may have gaps.
  const std::string number = std::to_string(position - (kFirstItem - 1));
  if (marriage_number == 0) return osprintf_string(String_Load(string_id), number);
  // The marriage number comes first and the item number second; the strings chosen for this case
  // have to take their arguments in that order.
  return osprintf_string(String_Load(string_id), std::to_string(marriage_number), number);
}

// Must stay in place while the dialog is open, because both the dialog and the preview binding
// keep its address.
struct PickRequest {
  InsPixState state;
  std::vector<InsScrapItem> items;
};

PickRequest* pick_request(HWND dialog) {
  // Null until pick_init has stored the pointer, which pick_proc tests for.
  return reinterpret_cast<PickRequest*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

void repaint_list_preview(HWND dialog) {
  if (HWND preview = GetDlgItem(dialog, kInsPixPreview)) InvalidateRect(preview, nullptr, TRUE);
}

// Fills the list for the state's individual, the first entry selected.
void fill_list(HWND dialog, PickRequest* r) {
  InsPixState& s = r->state;
  // The entries are replaced as a whole, so nothing of the previous individual remains in the list
  // or in the selection.
  r->items = InsScrap_Items(s.file, s.individual, s.includeObjects != 0);
  HWND list = GetDlgItem(dialog, kInsScrapList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const InsScrapItem& item : r->items) {
    const LRESULT at =
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
    // Each row carries its attachment, so a later selection is read from the row itself and not
    // looked up in items.
    if (at >= 0) SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), item.attachment);
  }
  SendMessage(list, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the selection has to be set by hand here. An empty
  // list leaves it at 0, which makes OK act as Cancel.
  s.selected = r->items.empty() ? 0 : r->items.front().attachment;
  const char* name = Ind_FormatName(s.file, s.individual, 0, 0, 0, 0);
  SetDlgItemText(dialog, kInsScrapTitle,
                 osprintf_string(String_Load(kStrListTitle), name != nullptr ? name : "").c_str());
  repaint_list_preview(dialog);
}

void selection_changed(HWND dialog, PickRequest* r) {
  HWND list = GetDlgItem(dialog, kInsScrapList);
  const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  // Without a selected row LB_GETCURSEL gives a negative value, and the selection becomes 0.
  r->state.selected = at >= 0 ? static_cast<std::uint32_t>(
                                    SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0))
                              : 0;
  repaint_list_preview(dialog);
}

void pick_init(HWND dialog, PickRequest* r) {
  // Stored first, so that messages sent by the steps below already find the request.
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  InsPixState& s = r->state;
  InsPix_Bind(dialog, &s);
  s.tag = kInsPixTag;
  Pic_Reset(&s.picture);
  // Both choices are read before the list is filled, since filling it asks the preview to repaint.
  s.preview = Style_GetValue(s.file, s.styleSet, 0, 0, kStyleKeyPicPreview) != 0 ? 1 : 0;
  s.showCaption = Style_GetValue(s.file, s.styleSet, 0, 0, kStyleKeyPicShowCaption) != 0 ? 1 : 0;
  CheckDlgButton(dialog, kInsPixPreviewBox, s.preview ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kInsScrapShowCaption, s.showCaption ? BST_CHECKED : BST_UNCHECKED);
  fill_list(dialog, r);
  // The box is only disabled: it still shows the stored choice, and OK still reads it.
  if (s.hideCaptionOption != 0) EnableWindow(GetDlgItem(dialog, kInsScrapShowCaption), FALSE);
  s.initialised = 1;
}

LRESULT pick_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    pick_init(dialog, reinterpret_cast<PickRequest*>(lparam));
    return TRUE;
  }
  PickRequest* r = pick_request(dialog);
  if (r == nullptr || message != WM_COMMAND)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  InsPixState& s = r->state;
  switch (LOWORD(wparam)) {
    case kInsScrapNewIndividual: {
      const std::uint32_t chosen =
          InsScrap_PickIndividual(s.file, dialog, s.individual, s.includeObjects != 0);
      // 0 means that the Index was cancelled or had nobody to offer; the list and its selection
      // then stay as they were.
      if (chosen != 0) {
        s.individual = chosen;
        fill_list(dialog, r);
      }
      return 0;
    }
    case kInsScrapList:
      if (HIWORD(wparam) == LBN_SELCHANGE) selection_changed(dialog, r);
      // Posted and not handled here, so the list box finishes with the double click first and the
      // choice takes the same path as the OK button.
      if (HIWORD(wparam) == LBN_DBLCLK && s.selected != 0) PostMessage(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    case kInsPixPreviewBox:
      s.preview = IsDlgButtonChecked(dialog, kInsPixPreviewBox) == BST_CHECKED ? 1 : 0;
      repaint_list_preview(dialog);
      return 0;
    case IDOK:
      // An empty list has nothing to choose: OK is Cancel then.
      s.showCaption = IsDlgButtonChecked(dialog, kInsScrapShowCaption) == BST_CHECKED ? 1 : 0;
      Dialog_End(dialog, s.selected != 0 ? 1 : 0);
      return 0;
    case IDCANCEL:
      // Cleared so that the state agrees with the result of 0.
      s.selected = 0;
      Dialog_End(dialog, 0);
      return 0;
    default:
      return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  }
}

}  // namespace

bool InsScrap_Qualifies(FamilyFile* file, std::uint32_t attachment, bool include_objects) {
  // The type is read only after the number has proved to be an attachment.
  if (file == nullptr || attachment == 0 || !Attch_IsAttch(file, attachment)) return false;
  const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
  if (type == 3 || type == 4 || type == 6 || type == 7) return true;
  // Type 5, for example, is accepted only when objects are included, while type 2 is refused
  // either way.
  return include_objects && (type == 1 || type == 5);
}

std::uint32_t InsScrap_MarkIndividuals(FamilyFile* file, bool include_objects) {
  if (file == nullptr) return 0;
  // Marks left from earlier use have to go first, or individuals without a qualifying item would
  // be offered too.
  Cache_ResetKind9(file, 0);
  std::uint32_t marked = 0;
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (!live(file, id)) continue;
    bool has = has_item(file, Ind_GetAttachAll(file, id), include_objects);
    // A marriage's items are offered through both spouses.
    const std::uint32_t marriages = Ind_GetMarriageCount(file, id);
    // Marriages are numbered from 1. They are not looked at once an item is found, because one is
    // enough for a mark.
    for (std::uint32_t m = 1; !has && m <= marriages; ++m) {
      const std::uint32_t mrg = Ind_GetMarriage(file, id, m);
      if (mrg != 0) has = has_item(file, Mrg_GetAttachAll(file, mrg), include_objects);
    }
    if (has) {
      Ind_SetFlag(file, id, IND_TEMP_1, 1);
      ++marked;
    }
  }
  return marked;
}

std::vector<InsScrapItem> InsScrap_Items(FamilyFile* file, std::uint32_t individual,
                                         bool include_objects) {
  std::vector<InsScrapItem> out;
  if (file == nullptr || !live(file, individual)) return out;
  const std::vector<std::uint32_t> own = Ind_GetAttachAll(file, individual);
  for (std::size_t p = kFirstItem - 1; p < own.size(); ++p) {
    if (!InsScrap_Qualifies(file, own[p], include_objects)) continue;
    // The index p becomes a position by adding 1: p = 9 is position 10, which entry_text shows as
    // item 1.
    out.push_back(
        {own[p], entry_text(file, own[p], kStrOwnPicture, static_cast<std::uint32_t>(p + 1), 0)});
  }
  const std::uint32_t marriages = Ind_GetMarriageCount(file, individual);
  for (std::uint32_t m = 1; m <= marriages; ++m) {
    const std::uint32_t mrg = Ind_GetMarriage(file, individual, m);
    // A missing marriage is skipped but keeps its number, so the marriage after it is not
    // renumbered.
    if (mrg == 0) continue;
    const int kind = Mrg_GetKind(file, mrg, MRG_KIND);
    // Kinds 3 and 4 get the partner wording, other kinds the marriage wording.
    const bool partners = kind == 3 || kind == 4;
    // With a single marriage its number says nothing, so the text without it is used and 0 is
    // passed to entry_text. With two marriages, index 10 in the second is shown with the numbers 2
    // and 2 (marriage 2, item 11 - 9).
    const bool one = marriages == 1;
    const unsigned string_id = partners ? (one ? kStrPartnerPicture : kStrPartnerNumberPicture)
                                        : (one ? kStrMarriagePicture : kStrMarriageNumberPicture);
    const std::vector<std::uint32_t> list = Mrg_GetAttachAll(file, mrg);
    for (std::size_t p = kFirstItem - 1; p < list.size(); ++p) {
      if (!InsScrap_Qualifies(file, list[p], include_objects)) continue;
      out.push_back({list[p], entry_text(file, list[p], string_id,
                                         static_cast<std::uint32_t>(p + 1), one ? 0 : m)});
    }
  }
  return out;
}

std::uint32_t InsScrap_PickIndividual(FamilyFile* file, HWND owner, std::uint32_t current,
                                      bool include_objects) {
  if (file == nullptr) return 0;
  // The marks are made anew on each call, since include_objects may differ from the last time.
  if (InsScrap_MarkIndividuals(file, include_objects) == 0) {
    MsgBox_StringId(owner, kStrNobodyHasPictures, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The Index lists the marked individuals from the indexes' marked lists, built from these
  // marks.
  NameIndex_BuildMarkedLists(file);
  // The Index chooses for this dialog only: the frame's current individual stays.
  FrameDoc doc;
  doc.file = file;
  doc.owner = owner;
  IndNdxRequest request;
  IndNdx_InitRequest(&request, &doc);
  request.hwndParent = owner;
  request.listView = 1;
  request.trackCurrent = 0;
  request.allowFamilyPage = 0;
  request.titleId = static_cast<std::uint16_t>(kStrIndexTitle);
  request.helpContext = kInsScrapHelpContext;
  // The current individual is preset only when it carries a mark; otherwise it would not be among
  // those the Index lists.
  request.individual =
      live(file, current) && Ind_GetFlag(file, current, IND_TEMP_1) != 0 ? current : 0;
  // A result that is neither a choice nor a cancel opens the Index again with the same request.
  for (;;) {
    const int result = IndNdx_Box(&request);
    if (result == kIndNdxChosen) return request.individual;
    if (result == kIndNdxCancelled) return 0;
  }
}

std::uint32_t Picture_InsertDialog(FamilyFile* file, HWND owner, std::uint32_t individual,
                                   HWND window, int hide_caption_option, int include_objects,
                                   int* show_caption) {
  if (file == nullptr) return 0;
  // The window class has to exist before the box creates its controls.
  InsPix_RegisterClass();
  PickRequest r;
  InsPixState& s = r.state;
  s.file = file;
  s.styleSet = Style_GetSet(file, kPicturesSet);
  s.hideCaptionOption = hide_caption_option;
  s.includeObjects = include_objects;
  s.owner = window != nullptr ? window : owner;
  s.individual = InsScrap_PickIndividual(file, owner, individual, include_objects != 0);
  // Leaving the Index ends the whole pick; the dialog is never opened without an individual.
  if (s.individual == 0) return 0;
  const INT_PTR result =
      GvxDlg_Box(kTemplate, owner, pick_proc, nullptr, reinterpret_cast<LPARAM>(&r));
  // Comes before the result is tested, so the preview picture is released after a cancel as well.
  Pic_Unload(&s.picture);
  if (result != 1) return 0;
  // In a read-only file the pick still succeeds, but the choices are not saved and no undo step is
  // begun.
  if (!DB_IsReadOnly(file)) {
    Style_SetValue(file, s.styleSet, 0, 0, kStyleKeyPicPreview, s.preview ? 1 : 0, 0);
    // When the caption choice was disabled the user could not change it, so the stored one is left
    // alone.
    if (hide_caption_option == 0)
      Style_SetValue(file, s.styleSet, 0, 0, kStyleKeyPicShowCaption, s.showCaption ? 1 : 0, 0);
    // Begun after the choices are written, so they come before this step. It is not ended here;
    // the caller goes on with it open.
    Undo_Begin(file, kUndoOpInsertScrapPicture);
  }
  // Written only on success: after a cancel the caller's variable keeps its old value.
  if (show_caption != nullptr) *show_caption = s.showCaption;
  return s.selected;
}
