// The Family Page's window: creating it over the view area, opening it, the frame's private
// messages, laying the template out at the view's size, the field colours, balloon help, moving
// to another couple, and the record the main window keeps for it.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "app/familypage/fast_field.h"
#include "app/familypage/fpage.h"
#include "app/familypage/fpage_edit.h"
#include "app/familypage/fpage_people.h"
#include "app/kithseek/ks_list.h"
#include "app/names/name_key.h"
#include "app/names/prefs.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/name_index.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr UINT kMsgShowIndividual = 2033;
constexpr UINT kMsgShowMarriageHusband = 2034;
constexpr UINT kMsgShowMarriageWife = 2035;
constexpr int kLabelTemplate = 252;
constexpr int kLabelOptions = 401;
constexpr unsigned kStringSpouses = 1621;
constexpr unsigned kStringChildren = 1622;
constexpr int kToolbarFamilyPage = 1;
// View > Kithseek Report.
constexpr int kCmdKithseekReport = 238;
constexpr int kCmdGoOnline = 229;
constexpr int kColorFieldBack = 32521;
constexpr int kColorFieldText = 32522;

// The fields bound to the fast-fill word lists, with the field code that picks the list.
struct ListBinding {
  int id;
  unsigned code;
};
constexpr ListBinding kListBindings[] = {
    {101, 1},  {130, 1},  {170, 1},  {180, 1},  {190, 1},  {200, 1},  {112, 8},  {141, 8},
    {172, 8},  {182, 8},  {192, 8},  {202, 8},  {118, 10}, {124, 10}, {147, 10}, {153, 10},
    {114, 25}, {120, 25}, {126, 25}, {143, 25}, {149, 25}, {155, 25}, {159, 86}, {165, 27},
};

FamilyFile* file_of(const FamPageState* r) {
  return r->owner != nullptr ? r->owner->file : nullptr;
}
HWND frame_of(const FamPageState* r) { return r->owner != nullptr ? r->owner->owner : nullptr; }

void attach_lists(FamPageState* r, FamilyFile* file) {
  for (const ListBinding& b : kListBindings) {
    if (HWND field = GetDlgItem(r->hwndPage, b.id)) FastField_Attach(file, field, b.code);
  }
}

bool is_deleted(FamilyFile* file, std::uint32_t person) {
  return person != 0 && Ind_GetFlag(file, person, IND_DELETED) != 0;
}

int who_of(int id) {
  const FamPageControl* row = FamPage_Control(id);
  return row != nullptr ? row->who : kWhoNone;
}

// The person of the current field: husband, wife or the row's child; 0 for the marriage's.
std::uint32_t field_person(const FamPageState* r) {
  const int who = who_of(r->focusId);
  return who == kWhoMarriage ? 0 : FamPage_PersonOf(r, who);
}

void take_current_couple(FamPageState* r) {
  FrameDoc* doc = r->owner;
  FamilyFile* file = doc->file;
  if (doc->current_ind == 0 && doc->current_mrg == 0 && NameIndex_GetCount(file, 0) != 0) {
    int kind = 0;
    doc->current_ind = NameIndex_GetAt(file, 0, 0, &kind);
  }
  attach_lists(r, file);
  if (doc->current_mrg != 0 && Mrg_GetWife(file, doc->current_mrg) != doc->current_ind &&
      Mrg_GetHusband(file, doc->current_mrg) != doc->current_ind) {
    doc->current_ind = Mrg_GetHusband(file, doc->current_mrg);
  }
  FamPage_SetCurrent(r, doc->current_mrg, doc->current_ind, 0, false, true, 0);
  doc->changed = false;
  FamPage_UpdateToolbar(r, false);
}

// Fits the template into the view area: the tab strip at the right edge, every control scaled
// by one factor and centred in what is left, the page font scaled with them.
void lay_out(FamPageState* r) {
  HWND page = r->hwndPage;
  HWND frame = frame_of(r);
  RECT items{};
  if (r->dlgItems == nullptr || !DlgItems_FindRect(r->dlgItems, page, &items)) return;
  const int big_w = std::max<int>(1, items.right);
  const int big_h = std::max<int>(1, items.bottom);
  RECT view{};
  SendMessage(frame, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&view));
  const int w = view.right - view.left;
  const int h = view.bottom - view.top;
  MoveWindow(page, view.left, view.top, w, h, FALSE);

  if (r->hwndTabs != nullptr) DestroyWindow(r->hwndTabs);
  r->hwndTabs = nullptr;
  FamPage_CreateTabs(page);
  r->tabWidth = r->tabHeight = 0;
  if (r->hwndTabs != nullptr && r->tabBitmapWidth > 0 && r->tabBitmapHeight > 0) {
    // The strip shrinks with a small view and never grows beyond its picture.
    const float fit = std::min(static_cast<float>(w) / static_cast<float>(r->tabBitmapWidth) / 2,
                               static_cast<float>(h) / static_cast<float>(r->tabBitmapHeight));
    const float scale = std::min(1.0f, fit);
    r->tabWidth = DlgItems_Coordinate(scale, r->tabBitmapWidth);
    r->tabHeight = DlgItems_Coordinate(scale, r->tabBitmapHeight);
  }

  const float s = std::max(0.05f, std::min(static_cast<float>(w - r->tabWidth - 4) / big_w,
                                           static_cast<float>(h - 4) / big_h));
  if (r->pageFont != nullptr) Font_Delete(&r->pageFont);
  float font_scale = s * 0.9f;
  HWND sample = GetDlgItem(page, kFpHusbandName);
  r->pageFont = DlgItems_CreateFont(r->dlgItems, sample, r->pageLogFont, &font_scale, FALSE);
  const float sx = s;
  const float sy = s;
  const int x0 = (w - DlgItems_Coordinate(sx, big_w) - r->tabWidth) / 2;
  const int y0 = (h - DlgItems_Coordinate(sy, big_h)) / 2;

  for (const DlgItem* i = r->dlgItems + 1; i->window != nullptr; ++i) {
    if (!IsWindow(i->window)) continue;
    const int id = GetDlgCtrlID(i->window);
    if (id == kFpChildrenScroll) continue;
    int left = DlgItems_Coordinate(sx, i->left) + x0;
    int top = DlgItems_Coordinate(sy, i->top) + y0;
    int width = DlgItems_Coordinate(sx, i->right - i->left);
    int height = DlgItems_Coordinate(sy, i->bottom - i->top);
    if (id == kFpTopLine) {
      left = 0;
      top = 0;
      width = w;
      height = 1;
    } else if (id == kFpStatusBox) {
      height = 200;
    } else if (i->right - i->left <= 1 || i->bottom - i->top <= 1) {
      // The unnamed lines keep a pixel however small the page.
      width = std::max(width, 1);
      height = std::max(height, 1);
    }
    MoveWindow(i->window, left, top, width, height, FALSE);
    SendMessage(i->window, WM_SETFONT, reinterpret_cast<WPARAM>(r->pageFont), 0);
  }

  // The children's scroll bar lies inside the right edge of their frame, which widens for it.
  HWND frame217 = GetDlgItem(page, kFpChildrenFrame);
  HWND bar = GetDlgItem(page, kFpChildrenScroll);
  HWND mark = GetDlgItem(page, 174);
  if (frame217 != nullptr && bar != nullptr) {
    RECT f{};
    Window_Position(frame217, page, &f);
    int bar_w = GetSystemMetrics(SM_CXVSCROLL);
    if (sx < 1) bar_w = DlgItems_Coordinate(sx, bar_w);
    if (mark != nullptr) {
      RECT m{};
      Window_Position(mark, page, &m);
      bar_w = std::max(1, std::min<int>(bar_w, m.left - f.right - 4));
    }
    f.right += bar_w;
    MoveWindow(frame217, f.left, f.top, f.right - f.left, f.bottom - f.top, FALSE);
    MoveWindow(bar, f.right - 1 - bar_w, f.top + 1, bar_w, f.bottom - f.top - 2, FALSE);
  }
  if (r->hwndTabs != nullptr) MoveWindow(r->hwndTabs, w - r->tabWidth, 0, r->tabWidth, h, FALSE);
  InvalidateRect(frame, nullptr, TRUE);
  InvalidateRect(page, nullptr, TRUE);
  UpdateWindow(frame);
}

// Opening: the record, the font, the recorded layout, the strip, the fields' limits and lists,
// and the couple.
void on_init(HWND page, FamPageState* r) {
  r->hwndPage = page;
  SetWindowLongPtr(page, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  SetWindowLong(page, GWL_EXSTYLE, GetWindowLong(page, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  FamilyFile* file = file_of(r);

  HFONT template_font = reinterpret_cast<HFONT>(SendMessage(page, WM_GETFONT, 0, 0));
  std::memset(&r->pageLogFont, 0, sizeof r->pageLogFont);
  if (template_font != nullptr) GetObject(template_font, sizeof r->pageLogFont, &r->pageLogFont);
  r->showTabs = Ini_GetBool(Label(kLabelOptions), Label(421), 1);
  r->dlgItems = DlgItems_Allocate(page);
  FamPage_CreateTabs(page);

  r->saving = 0;
  r->interactive = 0;
  for (int id = kFamPageFirstId; id <= kFamPageLastId; ++id) {
    const FamPageControl* row = FamPage_Control(id);
    if (row->kind == kFpEdit) {
      SendDlgItemMessage(page, id, EM_LIMITTEXT, row->textLimit, 0);
    }
  }
  HWND status = GetDlgItem(page, kFpStatusBox);
  for (int kind = 1; kind <= 7; ++kind) {
    SendMessage(status, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FldValue_KindText(kind, 0)));
  }
  // The frame's view creator binds the document's search context to the page and the file.

  FrameDoc* doc = r->owner;
  if (!doc->changed) {
    for (std::uint32_t person : {r->husband, r->wife}) {
      if (is_deleted(file, person)) doc->changed = true;
    }
    for (int row = kWhoChildRow1; row <= kWhoChildRow4; ++row) {
      if (is_deleted(file, FamPage_ChildAt(r, row))) doc->changed = true;
    }
  }
  FamPage_ResetFieldCodes();
  if (doc->changed) {
    take_current_couple(r);
  } else {
    FamPage_Fill(r, kFillAll);
    if (r->focusId != 0 && GetActiveWindow() != nullptr) {
      PostMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, r->focusId)),
                  TRUE);
    }
    attach_lists(r, file);
  }
  r->interactive = 1;
  r->moveChildPending = 0;
  r->moveChild = r->moveFromMarriage = 0;
  r->moveFromPosition = 0;
  r->prevEditedId = r->editedId = r->busy = 0;
  r->undoOp = 0;
  r->fieldUndoToggle = 1;
  FamPage_EndEdit(r, kFpOpSettle, false, true);
  lay_out(r);
  if (r->readOnly != 0) {
    for (int id = kFamPageFirstId; id <= kFamPageLastId; ++id) {
      if (FamPage_Control(id)->kind == kFpEdit) SendDlgItemMessage(page, id, EM_SETREADONLY, 1, 0);
    }
    SendDlgItemMessage(page, kFpChildrenFrame, EM_SETREADONLY, 1, 0);
  }
}

void on_destroy(FamPageState* r) {
  // The strip first, while it can still find the record it frees its picture and font from.
  if (r->hwndTabs != nullptr) DestroyWindow(r->hwndTabs);
  NameKey_Free(r->titleKeys);
  r->titleKeys = nullptr;
  if (r->pageFont != nullptr) Font_Delete(&r->pageFont);
  if (r->dlgItems != nullptr) {
    void* items = r->dlgItems;
    Far_Free(&items);
    r->dlgItems = nullptr;
  }
  r->hwndPage = nullptr;
  r->hwndTabs = nullptr;
}

bool is_field_control(HWND page, HWND control) {
  if (control == nullptr || GetParent(control) != page) return false;
  const int id = GetDlgCtrlID(control);
  if (id == kFpChildrenFrame) return true;
  const FamPageControl* row = FamPage_Control(id);
  return row != nullptr &&
         (row->kind == kFpEdit || row->kind == kFpCombo || row->kind == kFpButton);
}

// The page shows the main window's background between its controls. The main window clips its
// children, so it never paints under the page: the page has the main window paint its own
// background here, with the context's origin moved to the main window's, so that the colours (and
// a data-CD tree's tiled picture) meet without a seam, and an area a control leaves when it hides
// or shrinks shows that background rather than the control's last pixels.
LRESULT erase_background(HWND page, HDC dc) {
  HWND main = GetParent(page);
  if (main == nullptr || dc == nullptr) return 0;
  POINT at{0, 0};
  MapWindowPoints(page, main, &at, 1);
  POINT before{};
  OffsetViewportOrgEx(dc, -at.x, -at.y, &before);
  const LRESULT erased = SendMessage(main, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SetViewportOrgEx(dc, before.x, before.y, nullptr);
  return erased;
}

LRESULT on_ctl_color(HWND page, UINT message, HDC dc, HWND control) {
  const bool edit_asking =
      message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORBTN;
  // A read-only edit field asks with the static colour message.
  if ((edit_asking || message == WM_CTLCOLORSTATIC) && is_field_control(page, control)) {
    SetBkColor(dc, Color(kColorFieldBack));
    SetTextColor(dc, Color(kColorFieldText));
    return reinterpret_cast<LRESULT>(Brush(kColorFieldBack));
  }
  if (message == WM_CTLCOLORSTATIC) {
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
  }
  return GvxDlg_DefWndProc(page, message, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(control));
}

// Balloon help: the side buttons of the current field, then the first control with a help
// number under the point, then the tab strip.
LRESULT on_bubble(HWND page, FamPageState* r, BubbleRequest* q) {
  if (q == nullptr || r->readOnly != 0 || !IsWindowEnabled(page)) return 0;
  const POINT at{q->x, q->y};
  const auto answer = [&](int id, RECT box) {
    q->id = id;
    q->left = box.left;
    q->top = box.top;
    q->right = box.right;
    q->bottom = box.bottom;
    return 1;
  };
  for (const auto& [child, help] :
       {std::pair{kFastFieldTrashButtonId, 116}, std::pair{kFastFieldDateButtonId, 124}}) {
    HWND button = GetDlgItem(page, child);
    RECT box{};
    if (button != nullptr && IsWindowVisible(button) && GetWindowRect(button, &box) &&
        PtInRect(&box, at)) {
      return answer(help, box);
    }
  }
  for (int id = kFamPageFirstId; id <= kFamPageLastId; ++id) {
    const FamPageControl* row = FamPage_Control(id);
    HWND control = GetDlgItem(page, id);
    RECT box{};
    if (row->helpId == 0 || control == nullptr || !IsWindowVisible(control)) continue;
    if (GetWindowRect(control, &box) && PtInRect(&box, at)) return answer(row->helpId, box);
  }
  if (r->hwndTabs != nullptr) {
    POINT local = at;
    ScreenToClient(r->hwndTabs, &local);
    const int tab = Tabs_HitTest(r->hwndTabs, local);
    if (tab >= 0) {
      RECT box = Tabs_TabBounds(r, tab);
      MapWindowPoints(r->hwndTabs, nullptr, reinterpret_cast<POINT*>(&box), 2);
      return answer(106 + tab, box);
    }
  }
  return 0;
}

// The page's buttons: More About and the scrapbook of a person or of the marriage go to the main
// window as its commands (with the person's name field current), Spouses opens Other Spouses.
// The typing is stored first; a refused entry stops the click.
void on_button(FamPageState* r, int id) {
  if (FamPage_SaveCurrent(r, true) == 0) return;
  HWND main = frame_of(r);
  const auto post = [&](int command, int focus) {
    if (focus != 0) r->focusId = focus;
    PostMessage(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
  };
  constexpr int kCmdMoreAboutPerson = 397;
  constexpr int kCmdMoreAboutMarriage = 398;
  constexpr int kCmdScrapbookPerson = 618;
  constexpr int kCmdScrapbookMarriage = 619;
  switch (id) {
    case kFpHusbandMore:
      post(kCmdMoreAboutPerson, kFpHusbandName);
      return;
    case kFpWifeMore:
      post(kCmdMoreAboutPerson, kFpWifeName);
      return;
    case kFpHusbandScrapbook:
      post(kCmdScrapbookPerson, kFpHusbandName);
      return;
    case kFpWifeScrapbook:
      post(kCmdScrapbookPerson, kFpWifeName);
      return;
    case kFpMarriageMore:
      post(kCmdMoreAboutMarriage, 0);
      return;
    case kFpMarriageScrapbook:
      post(kCmdScrapbookMarriage, 0);
      return;
    case kFpHusbandSpouses:
    case kFpWifeSpouses:
      FamPage_OtherSpouses(r, id == kFpHusbandSpouses ? r->husband : r->wife);
      return;
    default:
      break;
  }
  for (int row = 0; row < 4; ++row) {
    if (id == kFpChildMore + 10 * row) post(kCmdMoreAboutPerson, kFpChildName + 10 * row);
    if (id == kFpChildScrapbook + 10 * row) post(kCmdScrapbookPerson, kFpChildName + 10 * row);
  }
}

void on_command(HWND page, FamPageState* r, int id, int code, HWND control) {
  if (control == nullptr) {
    // The frame's commands the page claimed, and those the frame left to the view. Command 216
    // is the Source command here: the tab strip's clicks, which share its number, come from the
    // strip's own window.
    FamPage_MenuCommand(r, page, id);
    return;
  }
  if (id == kFpTabCommand) {
    // A move stores the typing first; a refused entry keeps the page where it is.
    if (control != r->hwndTabs || FamPage_SaveCurrent(r, true) == 0) return;
    if (code == kWhoHusband || code == kWhoWife) {
      FamPage_GoToParents(r, FamPage_PersonOf(r, code));
    } else if (code >= kWhoChildRow1 && code <= kWhoChildRow4) {
      FamPage_GoToFamily(r, FamPage_ChildAt(r, code));
    }
    return;
  }
  const FamPageControl* row = FamPage_Control(id);
  if (row == nullptr) return;
  if ((row->kind == kFpEdit && code == EN_SETFOCUS) ||
      (row->kind == kFpCombo && code == CBN_SETFOCUS)) {
    const bool moved = who_of(r->focusId) != row->who;
    r->focusId = id;
    // The frame's selection is the person of the field (the marriage's for its fields) when the
    // focus moves to another person. The focus coming back to the same person's field, as when a
    // dialog closes, leaves it: the Index of Individuals has just put its choice there.
    if (moved && r->owner != nullptr) {
      const std::uint32_t person = row->who == kWhoMarriage ? 0 : FamPage_PersonOf(r, row->who);
      if (person != 0) r->owner->current_ind = person;
      r->owner->current_mrg = r->marriage;
    }
    if (HWND field = GetDlgItem(page, id); row->kind == kFpEdit && field != nullptr) {
      GetWindowText(field, r->textAtFocus, static_cast<int>(sizeof r->textAtFocus));
      r->focusTextLen = GetWindowTextLength(field);
    }
    // Every field that takes the focus refreshes the panes, not only one of another person: the
    // person may be new (a name just typed), or another one in the same row (after a removal or
    // an Undo).
    FamPage_UpdateStatusBar(r, true, true);
  }
  if (row->kind == kFpButton && code == BN_CLICKED) {
    on_button(r, id);
    return;
  }
  if (row->kind == kFpEdit && code == EN_KILLFOCUS) FamPage_SaveField(r, control, id, true);
  if (row->kind == kFpEdit && code == EN_UPDATE) FamPage_OnFieldChange(r, id);
  if (id == kFpStatusBox && code == CBN_SELCHANGE) FamPage_OnStatusChange(r);
  // A click on a match star makes its person the Kithseek report's subject, and shows it.
  if (row->kind == kFpStar && code == 0) {
    const std::uint32_t person = FamPage_PersonOf(r, row->who);
    if (person != 0 && file_of(r) != nullptr) {
      KsList_SetReport(file_of(r), person);
      if (HWND frame = frame_of(r)) PostMessage(frame, WM_COMMAND, kCmdKithseekReport, 0);
    }
  }
}

}  // namespace

FamPageState* FamPage_Record(HWND page) {
  if (page == nullptr || !IsWindow(page)) return nullptr;
  auto* r = reinterpret_cast<FamPageState*>(GetWindowLongPtr(page, kGvxDlgUserOffset));
  return r != nullptr && r->magic == kFamPageMagic && r->hwndPage == page ? r : nullptr;
}

void FamPage_InitRecord(FamPageState* r, FamPageState* snap_before, FamPageState* snap_undo,
                        FrameDoc* owner) {
  std::memset(r, 0, sizeof *r);
  r->size = sizeof(FamPageState);
  r->magic = kFamPageMagic;
  r->owner = owner;
  r->snapBefore = snap_before;
  r->snapUndo = snap_undo;
  r->tabHot = -1;
  r->firstChild = 1;
  static bool registered = false;
  if (!registered) {
    FamPage_RegisterTabsClass();
    registered = true;
  }
}

HWND FamPage_Create(FamPageState* r) {
  FrameDoc* doc = r->owner;
  if (doc == nullptr || doc->file == nullptr) return nullptr;
  r->hwndPage = nullptr;
  const std::int32_t was_read_only = r->readOnly;
  r->readOnly = doc->cd_tree_mode || DB_IsReadOnly(doc->file) ? 1 : 0;
  if (doc->changed) r->focusId = 0;
  // The checks after a typed name recognise titles by the program's titles list.
  NameKey_Free(r->titleKeys);
  r->titleKeys = NameKey_NewBuiltIn(kNameKeyVersion, 0);
  if (doc->current_ind == 0 && doc->current_mrg == 0) {
    doc->current_ind = Prefs_GetCurrentInd(doc->file);
    doc->current_mrg = Prefs_GetCurrentMrg(doc->file);
    // A record the preferences name but the file no longer holds is not shown.
    if (doc->current_ind >= Ind_Limit(doc->file)) doc->current_ind = 0;
    doc->changed = true;
  }
  if (doc->status_bar != nullptr) {
    const int children =
        StatusBar_MeasureText(1, osprintf_string(String_Load(kStringChildren), 99).c_str());
    const int spouses =
        StatusBar_MeasureText(1, osprintf_string(String_Load(kStringSpouses), 99).c_str());
    StatusBar_SetPanes(doc->status_bar, kStatusKeyAll, {100, -children, -spouses});
  }
  HWND page = GvxDlg_Create(Label(kLabelTemplate), doc->owner, FamPage_DlgProc, nullptr,
                            reinterpret_cast<LPARAM>(r));
  if (page == nullptr) return nullptr;
  ShowWindow(page, SW_SHOW);
  if (was_read_only != r->readOnly) InvalidateRect(page, nullptr, TRUE);
  UpdateWindow(page);
  if (!doc->cd_tree_mode) PostMessage(doc->owner, kMsgFrameCueCard, kToolbarFamilyPage, 0);
  return page;
}

std::uint32_t FamPage_CurrentPerson(HWND page) {
  FamPageState* r = FamPage_Record(page);
  if (r == nullptr) return 0;
  const int who = who_of(r->focusId);
  if (who == kWhoMarriage && r->husband != 0) return r->husband;
  if (const std::uint32_t person = field_person(r); person != 0) return person;
  if (r->husband != 0) return r->husband;
  if (r->wife != 0) return r->wife;
  return FamPage_ChildAt(r, kWhoChildRow1);
}

LRESULT FamPage_DlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    on_init(page, reinterpret_cast<FamPageState*>(lparam));
    return 0;
  }
  FamPageState* r = FamPage_Record(page);
  if (r == nullptr) return GvxDlg_DefWndProc(page, message, wparam, lparam);
  FamilyFile* file = file_of(r);
  switch (message) {
    case WM_DESTROY:
      on_destroy(r);
      return 0;
    case WM_ERASEBKGND:
      return erase_background(page, reinterpret_cast<HDC>(wparam));
    case WM_SETFOCUS: {
      if (r->focusId == 0) r->focusId = kFpHusbandName;
      const FamPageControl* row = FamPage_Control(r->focusId);
      if (row != nullptr && (row->kind == kFpEdit || row->kind == kFpCombo)) {
        PostMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, r->focusId)),
                    TRUE);
      }
      return 0;
    }
    case WM_COMMAND:
      on_command(page, r, LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(page, kFpChildrenScroll)) {
        FamPage_OnScrollBar(r, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
      }
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return on_ctl_color(page, message, reinterpret_cast<HDC>(wparam),
                          reinterpret_cast<HWND>(lparam));
    case kMsgViewMayAct:
      if (wparam == 2) {
        r->interactive = 1;
        return 1;
      }
      if (wparam == 3) {
        r->interactive = 0;
        return 0;
      }
      // The current field is stored before the frame acts; a refused entry stops it.
      return FamPage_SaveCurrent(r, true);
    case kMsgViewRebuild: {
      if (r->hwndTabs != nullptr) DestroyWindow(r->hwndTabs);
      r->hwndTabs = nullptr;
      FamPage_CreateTabs(page);
      lay_out(r);
      FamPage_Fill(r, kFillAll);
      attach_lists(r, file);
      if (HWND field = GetDlgItem(page, r->focusId)) {
        GetWindowText(field, r->textAtFocus, static_cast<int>(sizeof r->textAtFocus));
      }
      return 0;
    }
    case kMsgViewSuspend:
      if (r->focusId != 0 && r->owner != nullptr) {
        r->owner->current_mrg = r->marriage;
        r->owner->current_ind = FamPage_CurrentPerson(page);
      }
      return 0;
    case kMsgViewIndChanged:
      take_current_couple(r);
      return 0;
    case kMsgViewResized:
      lay_out(r);
      return 0;
    case kMsgViewTakesCommand:
      // Go Online (229) stays the frame's, but asked after the frame stored the field, the page
      // ends the typing there: what was stored is committed before the browser takes over.
      if (lparam != 0) {
        if (wparam == kCmdGoOnline) FamPage_EndEdit(r, kFpOpSettle, false, true);
        return 0;
      }
      return FamPage_TakesCommand(r, static_cast<int>(wparam)) ? 1 : 0;
    case WM_RBUTTONDOWN:
      FamPage_ContextMenu(
          page, POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
      return 0;
    case WM_INITMENUPOPUP:
      FamPage_OnInitMenu(r, reinterpret_cast<HMENU>(wparam));
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      return FamPage_OnKey(page, static_cast<int>(wparam), message == WM_KEYDOWN);
    case kMsgShowIndividual:
      FamPage_GoToIndividual(r, static_cast<std::uint32_t>(wparam),
                             static_cast<std::uint32_t>(lparam));
      return 0;
    case kMsgShowMarriageHusband:
    case kMsgShowMarriageWife:
      FamPage_GoToMarriage(r, static_cast<std::uint32_t>(wparam),
                           static_cast<std::uint32_t>(lparam), message == kMsgShowMarriageWife);
      return 0;
    case kMsgViewFocusNotice:
      FamPage_UpdateStatusBar(r, wparam != 0, lparam != 0);
      return 0;
    case kMsgViewSelectedInd:
      return static_cast<LRESULT>(field_person(r));
    case kMsgViewOnMarriage:
      return who_of(r->focusId) == kWhoMarriage ? 1 : 0;
    case kMsgViewMarkShown: {
      const auto code = static_cast<unsigned>(wparam);
      for (std::uint32_t person : {r->husband, r->wife}) {
        if (person != 0) Ind_SetFlag(file, person, code, 1);
      }
      if (r->marriage != 0) {
        const std::uint32_t n = Mrg_GetChildCount(file, r->marriage);
        for (std::uint32_t i = 1; i <= n; ++i) {
          Ind_SetFlag(file, Mrg_GetChild(file, r->marriage, i), code, 1);
        }
      }
      return 0;
    }
    case kMsgBubbleRequest:
      return on_bubble(page, r, reinterpret_cast<BubbleRequest*>(lparam));
    case kMsgViewResume:
      attach_lists(r, nullptr);
      return 0;
    case kMsgFieldContextMenu:
      return 1;
    case kMsgViewExportFile:
      return SendMessage(frame_of(r), kMsgViewExportFile, wparam, lparam);
    case kMsgViewCreateInFocus:
      return static_cast<LRESULT>(FamPage_NewForFocus(r));
    case kMsgViewFamPageInd:
      return who_of(r->focusId) != kWhoMarriage ? 1 : 0;
    default:
      break;
  }
  return GvxDlg_DefWndProc(page, message, wparam, lparam);
}

// ---- Moving the page.

void FamPage_SetCurrent(FamPageState* r, std::uint32_t m, std::uint32_t i, std::uint32_t k,
                        bool new_partner, bool settle, int focus_id) {
  FamilyFile* file = file_of(r);
  if (file == nullptr) return;
  if (r->keepRelations != 0) {
    r->keepRelations = 0;
  } else {
    r->nextFatherRel = r->nextMotherRel = 1;
  }
  if (m == 0 && i != 0 && !new_partner) m = Ind_GetPreferredMarriage(file, i);
  bool i_is_wife = false;
  if (m != 0) {
    r->marriage = m;
    r->husband = Mrg_GetHusband(file, m);
    r->wife = Mrg_GetWife(file, m);
    const std::uint32_t n = Mrg_GetChildCount(file, m);
    r->childCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 99));
    r->loneChild = n != 0 ? Mrg_GetChild(file, m, 1) : 0;
    i_is_wife = i != 0 && r->wife == i;
  } else if (i != 0) {
    i_is_wife = Ind_GetSex(file, i, IND_SEX) == 2;
    r->marriage = 0;
    r->husband = i_is_wife ? 0 : i;
    r->wife = i_is_wife ? i : 0;
    r->loneChild = 0;
    r->childCount = 0;
  } else {
    r->marriage = r->husband = r->wife = 0;
    r->loneChild = k;
    r->childCount = k != 0 ? 1 : 0;
  }
  r->firstChild = 1;
  int target = focus_id;
  if (target == 0) target = i != 0 && new_partner != i_is_wife ? kFpWifeName : kFpHusbandName;
  // What the user typed into the current field joins its word list before the field changes.
  if (r->hwndPage != nullptr) {
    const FamPageControl* row = FamPage_Control(r->focusId);
    if (row != nullptr && row->kind == kFpEdit) {
      if (HWND field = GetDlgItem(r->hwndPage, r->focusId)) FastField_AddCurrentText(field);
    }
  }
  if (r->hwndPage != nullptr) {
    if (GetActiveWindow() != nullptr) {
      if (focus_id != 0) r->focusId = focus_id;
      PostMessage(r->hwndPage, WM_NEXTDLGCTL,
                  reinterpret_cast<WPARAM>(GetDlgItem(r->hwndPage, target)), TRUE);
    }
    if (r->focusId == 0) r->focusId = target;
    FamPage_Fill(r, kFillAll);
  }
  FrameDoc* doc = r->owner;
  std::uint32_t selected = i;
  if (r->focusId == kFpHusbandName && r->husband != 0) selected = r->husband;
  if (r->focusId == kFpWifeName && r->wife != 0) selected = r->wife;
  doc->current_ind = selected;
  doc->current_mrg = r->marriage;
  if (r->husband != 0 && r->focusId == kFpHusbandName && r->hwndPage != nullptr) {
    GetDlgItemText(r->hwndPage, kFpHusbandName, r->textAtFocus,
                   static_cast<int>(sizeof r->textAtFocus));
  }
  if (r->hwndPage != nullptr && who_of(target) == who_of(r->focusId)) {
    PostMessage(r->hwndPage, kMsgViewFocusNotice, 1, 0);
  }
  if (!new_partner && settle) FamPage_EndEdit(r, kFpOpSettle, false, true);
}

void FamPage_GoToParents(FamPageState* r, std::uint32_t person) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || person == 0) return;
  const std::uint32_t parents = Ind_GetParents(file, person, 1);
  if (parents != 0) {
    std::uint32_t partner = Mrg_GetHusband(file, parents);
    if (partner == 0) partner = Mrg_GetWife(file, parents);
    FamPage_PushHistory(r, partner, parents);
  }
  FamPage_SetCurrent(r, parents, 0, person, false, true, 0);
}

void FamPage_GoToFamily(FamPageState* r, std::uint32_t child) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || child == 0) return;
  FamPage_PushHistory(r, child, Ind_GetPreferredMarriage(file, child));
  FamPage_SetCurrent(r, 0, child, 0, false, true, 0);
}

// ---- The main window's record.

namespace {

struct FrameBlock {
  FamPageState page;
  FamPageState before;
  FamPageState undo;
};

std::map<FrameState*, std::unique_ptr<FrameBlock>>& blocks() {
  static std::map<FrameState*, std::unique_ptr<FrameBlock>> map;
  return map;
}

}  // namespace

void FamPage_FreeFrameRecord(FrameState& state) {
  auto& map = blocks();
  if (auto it = map.find(&state); it != map.end()) {
    // A page still open goes first: its window would otherwise outlive its record.
    if (it->second->page.hwndPage != nullptr && IsWindow(it->second->page.hwndPage)) {
      DestroyWindow(it->second->page.hwndPage);
    }
    map.erase(it);
  }
}

HWND FamPage_CreateForSwitch(const ViewCreateContext& context) {
  FamPageState* r = FamPage_FrameRecord(*context.state);
  return r != nullptr ? FamPage_Create(r) : nullptr;
}

FamPageState* FamPage_FrameRecord(FrameState& state) {
  auto& slot = blocks()[&state];
  if (slot == nullptr) {
    slot = std::make_unique<FrameBlock>();
    FamPage_InitRecord(&slot->page, &slot->before, &slot->undo, &state.current);
  }
  return &slot->page;
}
