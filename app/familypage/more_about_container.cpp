// The More About container: the view window of views 13 to 19, its page buttons, its layout, its
// title strip and the relay of the main window's view messages to the page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "app/familypage/facts_grid.h"
#include "app/familypage/more_about.h"
#include "app/familypage/notes_window.h"
#include "app/familypage/source_calls.h"
#include "app/names/name_key.h"
#include "app/records/fact_display.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/store/family_file.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Shows one page at a time in a child window of the main window, under a title that it paints
// itself. MoreAbout_Create works out the parent-family position, makes the window, the buttons and
// the page, then sends kMsgViewResized so that the layout sizes them. From then on the window
// procedure hands messages to the notes functions or to the page dialog, depending on the page
// kind in the shared record. That record points into the document, so a search request that
// changes the current individual or marriage here changes it for the main window too. keepButtons
// must be set before the old container is destroyed, because on_destroy and the next
// MoreAbout_Create both read it.
constexpr int kTitleHeight = 20;
constexpr unsigned kStringStatusFirst = 1453;
constexpr unsigned kStringTitleFirst = 4233;
constexpr int kNameFormatTitle = 31;
// Design sizes of the button column, in design units scaled by the button scale.
constexpr int kButtonColumn = 92;
constexpr int kButtonSize = 72;
// Distance from the right edge of the area to the left edge of a button: 82 less the 72 of the
// button leaves 10 units on its right, and the column of 92 leaves another 10 on its left.
constexpr int kButtonInset = 82;
// Five buttons of 72 units, the size of the larger group.
constexpr int kButtonColumnHeight = 360;
constexpr DWORD kButtonStyle = 0x50000035;
constexpr int kFrameToolbarFacts = 21;

// Menu popup numbers the container greys.
constexpr int kPopupFile = 0;
constexpr int kPopupView = 2;
constexpr int kPopupPeople = 3;
constexpr int kPopupIndPages = 9;
constexpr int kPopupMrgPages = 10;
constexpr int kPopupBooks = 15;

// What the layout needs for a page kind: the button to show pressed, and the control whose font is
// the sample for the page font. A fontSample of 0 belongs to the notes pages, which the layout
// never looks up.
struct PageInfo {
  const char* bitmap;
  int button;
  int command;
  int fontSample;
};
// Indexed by MorePageKind, so the rows must keep the order of that enumeration. Events and Notes
// appear twice because both groups use the same two buttons.
constexpr PageInfo kPages[kMorePageKinds] = {
    {"Events", kBtnEvents, 390, 1002},   {"Notes", kBtnNotes, 391, 0},
    {"Address", kBtnAddress, 392, 1087}, {"Medical", kBtnMedical, 393, 1125},
    {"Special", kBtnSpecial, 394, 1100}, {"Events", kBtnEvents, 395, 2002},
    {"Notes", kBtnNotes, 396, 0},
};

bool is_notes(int kind) { return kind == kPageIndNotes || kind == kPageMrgNotes; }
bool is_marriage_page(int kind) { return kind == kPageMrgFacts || kind == kPageMrgNotes; }
bool is_facts(int kind) { return kind == kPageIndFacts || kind == kPageMrgFacts; }

// Read through the pointer on each call, so it follows the document when its file changes; null
// means there is no file.
FamilyFile* file_of(const MoreAboutState* s) { return s->pFile != nullptr ? *s->pFile : nullptr; }
HWND frame_of(const MoreAboutState* s) { return s->owner != nullptr ? s->owner->owner : nullptr; }

// The buttons in their creation order, which is also the order they are destroyed in.
std::array<HWND*, 5> buttons(MoreAboutState* s) {
  // Returns the addresses of the record's slots, not the handles, so that destroy_buttons can
  // clear them.
  return {&s->hwndBtnNotes, &s->hwndBtnSpecial, &s->hwndBtnMedical, &s->hwndBtnAddress,
          &s->hwndBtnEvents};
}

// Fills the five slots of the record whatever the page kind; the layout later shrinks those the
// group does not use.
void make_buttons(MoreAboutState* s, HWND container) {
  struct Made {
    HWND* slot;
    const char* name;
    int id;
  };
  const Made made[] = {{&s->hwndBtnNotes, "Notes", kBtnNotes},
                       {&s->hwndBtnSpecial, "Special", kBtnSpecial},
                       {&s->hwndBtnMedical, "Medical", kBtnMedical},
                       {&s->hwndBtnAddress, "Address", kBtnAddress},
                       {&s->hwndBtnEvents, "Events", kBtnEvents}};
  for (const Made& m : made) {
    HWND b =
        CreateWindowEx(0, "BMButton", m.name, kButtonStyle, 0, 0, 0, 0, container,
                       reinterpret_cast<HMENU>(static_cast<std::intptr_t>(m.id)), nullptr, nullptr);
    // Raised inside the error frame of MoreAbout_Create, which destroys the container; the buttons
    // already stored in their slots go with it through on_destroy.
    if (b == nullptr) Error(kErrCreateWindow, 0);
    *m.slot = b;
    // From here on the button is a child of the main window, so destroying the container leaves it
    // alive and destroy_buttons has to remove it.
    SetParent(b, frame_of(s));
  }
}

// A slot may hold a handle whose window went with the main window, hence the IsWindow test. The
// slot is cleared either way, so a second call does nothing.
void destroy_buttons(MoreAboutState* s) {
  for (HWND* b : buttons(s)) {
    if (*b != nullptr && IsWindow(*b)) DestroyWindow(*b);
    *b = nullptr;
  }
}

// The buttons of the current group, top to bottom.
std::vector<HWND> group_buttons(MoreAboutState* s) {
  // The order sets the positions in the layout. A marriage page uses two of the five buttons.
  if (is_marriage_page(s->pageKind)) return {s->hwndBtnEvents, s->hwndBtnNotes};
  return {s->hwndBtnEvents, s->hwndBtnAddress, s->hwndBtnMedical, s->hwndBtnSpecial,
          s->hwndBtnNotes};
}

// Asks the main window for the area, in that window's client coordinates. The message is sent, not
// posted, so the local rectangle is filled on return; without a main window it stays empty.
RECT view_area(MoreAboutState* s) {
  RECT area{};
  if (HWND frame = frame_of(s))
    SendMessage(frame, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  return area;
}

std::string title_text(const MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return "";
  // The pattern is loaded last: the names and the role label load texts of their own.
  const auto pattern = [s] {
    // The texts follow the order of the page kinds: the medical page, kind 3, loads 4236.
    return std::string(String_Load(kStringTitleFirst + static_cast<unsigned>(s->pageKind)));
  };
  if (!is_marriage_page(s->pageKind)) {
    const std::string name = Ind_FormatName(file, *s->pCurInd, 0, kNameFormatTitle, 0, 0);
    return osprintf_string(pattern().c_str(), name);
  }
  const std::uint32_t mrg = *s->pCurMrg;
  const std::string role = Fact_SpouseRoleWord(file, mrg, 0, 1);
  const std::string husband =
      Ind_FormatName(file, Mrg_GetHusband(file, mrg), 0, kNameFormatTitle, 0, 0);
  const std::string wife = Ind_FormatName(file, Mrg_GetWife(file, mrg), 0, kNameFormatTitle, 0, 0);
  // The patterns take the role label first, then both names.
  return osprintf_string(pattern().c_str(), role, husband, wife);
}

// The status texts follow the page kinds as well, so the lineage page, kind 4, loads 1457. Without
// a status bar nothing happens.
void put_status(MoreAboutState* s, int now) {
  if (s->owner == nullptr || s->owner->status_bar == nullptr) return;
  StatusBar_SetText(s->owner->status_bar, 0,
                    String_Load(kStringStatusFirst + static_cast<unsigned>(s->pageKind)), now);
}

// Draws a line along the top edge and the title centred below it. The text is drawn transparently
// and the window erases nothing, so whatever the main window painted underneath shows through.
void paint_title(HWND window, MoreAboutState* s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  HGDIOBJ old_font = s->pageFont != nullptr ? SelectObject(dc, s->pageFont) : nullptr;
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, client.right, 0);
  SetBkMode(dc, TRANSPARENT);
  const std::string title = title_text(s);
  RECT band{0, 0, client.right - 10, 24};
  DrawText(dc, title.c_str(), -1, &band, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The font must leave the device context before painting ends, since the layout deletes and
  // remakes pageFont.
  if (old_font != nullptr) SelectObject(dc, old_font);
  EndPaint(window, &ps);
  put_status(s, 0);
}

// Invalidates the strip in the container and the same strip in the main window. The container
// paints no background, so without the second step the new title would be drawn over the old one.
void invalidate_title(MoreAboutState* s) {
  HWND c = s->hwndContainer;
  if (c == nullptr) return;
  RECT client{};
  GetClientRect(c, &client);
  RECT strip{0, 0, client.right - kButtonInset, kTitleHeight};
  InvalidateRect(c, &strip, TRUE);
  POINT corners[2] = {{strip.left, strip.top}, {strip.right, strip.bottom}};
  // The strip is in container coordinates and has to be converted before it is used on the main
  // window.
  MapWindowPoints(c, frame_of(s), corners, 2);
  RECT on_frame{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  InvalidateRect(frame_of(s), &on_frame, TRUE);
}

// Sends a message to the form page and returns its answer, or 0 when there is no page window, as
// while the page is being made or after it was destroyed.
LRESULT forward(MoreAboutState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  if (s->hwndPage == nullptr || !IsWindow(s->hwndPage)) return 0;
  return SendMessage(s->hwndPage, message, wparam, lparam);
}

// The current-individual-changed handling shared by 2027 and the searches' requests.
LRESULT individual_changed(MoreAboutState* s) {
  invalidate_title(s);
  if (is_notes(s->pageKind)) {
    NotesWnd_Show(s);
    return 0;
  }
  return forward(s, kMsgViewIndChanged, 0, 0);
}

// A match the page cannot show goes back to the search, which switches the main window to the
// Family Page and shows the match there.
LRESULT hand_on(MoreAboutState* s) {
  // The search's function is looked up at the time of the request; if it or the search context is
  // missing, the request is dropped.
  const auto request_next = FamPage_SourceCalls().FindDlg_RequestNext;
  if (request_next != nullptr && s->owner != nullptr && s->owner->search_context != nullptr) {
    request_next(static_cast<SearchContext*>(s->owner->search_context));
  }
  return 0;
}

// Navigation requests from searches: 2033 an individual, 2034 and 2035 a marriage through its
// husband or wife.
LRESULT navigate(MoreAboutState* s, UINT message, LPARAM lparam) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return 0;
  if (message == 2033) {
    const auto ind = static_cast<std::uint32_t>(lparam);
    *s->pCurInd = ind;
    // An individual page can show anyone, so only the current marriage has to follow the new
    // individual.
    if (!is_marriage_page(s->pageKind)) {
      *s->pCurMrg = Ind_GetPreferredMarriage(file, ind);
    } else {
      // A marriage page accepts the individual only if the marriage is unambiguous. With two
      // marriages `only` is 0 and the request is handed on. With one marriage it is shown if the
      // spouse is unknown or has no other marriage, but handed on if the spouse has, say, three.
      const std::uint32_t only =
          Ind_CountMarriages(file, ind) == 1 ? Ind_GetMarriage(file, ind, 1) : 0;
      const std::uint32_t other = only != 0 ? Mrg_GetSpouseOf(file, ind, only) : 0;
      if (only == 0 || (other != 0 && other != ind && Ind_CountMarriages(file, other) > 1)) {
        // The current individual is already the match at this point, while the current marriage is
        // still the old one. The marriage requests below differ: they hand on before changing
        // either.
        return hand_on(s);
      }
      *s->pCurMrg = only;
    }
    return individual_changed(s);
  }
  const auto mrg = static_cast<std::uint32_t>(lparam);
  const std::uint32_t partner =
      message == 2034 ? Mrg_GetHusband(file, mrg) : Mrg_GetWife(file, mrg);
  // The lineage page always hands the request on, and any page does for a marriage that lacks
  // that partner.
  if (s->pageKind == kPageLineage || partner == 0) return hand_on(s);
  *s->pCurMrg = mrg;
  *s->pCurInd = partner;
  return individual_changed(s);
}

// Greys the items the pages cannot serve, by popup number.
void grey_menu(MoreAboutState* s, HMENU popup) {
  const int number = Menu_GetPopupNumber(popup);
  const bool no_ind = *s->pCurInd == 0;
  const bool no_mrg = *s->pCurMrg == 0;
  switch (number) {
    case kPopupFile:
      EnableMenuItem(popup, 105, MF_BYCOMMAND | MF_GRAYED);
      EnableMenuItem(popup, 112, MF_BYCOMMAND | MF_GRAYED);
      break;
    case kPopupBooks: {
      // The facts pages are no view to save and show no book item; a saved view may be opened.
      for (UINT id : {233u, 425u, 235u}) EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
      const bool saved = Shell_CanEditSavedViews(s->pFile != nullptr ? *s->pFile : nullptr);
      EnableMenuItem(popup, 234, MF_BYCOMMAND | (saved ? MF_ENABLED : MF_GRAYED));
      break;
    }
    case kPopupView:
      // A submenu item has no command id of its own, so it is found by its popup number and greyed
      // by position.
      for (int k = 0; k < GetMenuItemCount(popup); ++k) {
        HMENU sub = GetSubMenu(popup, k);
        if (sub == nullptr) continue;
        const int n = Menu_GetPopupNumber(sub);
        if ((n == kPopupIndPages && no_ind) || (n == kPopupMrgPages && no_mrg)) {
          EnableMenuItem(popup, static_cast<UINT>(k), MF_BYPOSITION | MF_GRAYED);
        }
      }
      break;
    case kPopupIndPages:
    case kPopupMrgPages:
      // The same test as for the View popup, applied when the page menu itself opens: all of its
      // items are greyed at once.
      if ((number == kPopupIndPages && no_ind) || (number == kPopupMrgPages && no_mrg)) {
        for (int k = 0; k < GetMenuItemCount(popup); ++k) {
          EnableMenuItem(popup, static_cast<UINT>(k), MF_BYPOSITION | MF_GRAYED);
        }
      }
      break;
    case kPopupPeople:
      EnableMenuItem(popup, 264, MF_BYCOMMAND | MF_GRAYED);
      break;
    default:
      break;
  }
}

// The help hit test: the page buttons' help, else the page's balloons.
LRESULT help_hit(HWND window, MoreAboutState* s, LPARAM lparam) {
  auto* request = reinterpret_cast<BubbleRequest*>(lparam);
  // A disabled container, as under a modal dialog, offers no help.
  if (request == nullptr || !IsWindowEnabled(window)) return 0;
  const POINT at{request->x, request->y};
  struct Help {
    HWND button;
    int id;
  };
  const Help helps[] = {{s->hwndBtnEvents, 1401},
                        {s->hwndBtnAddress, 1402},
                        {s->hwndBtnMedical, 1403},
                        {s->hwndBtnSpecial, 1404},
                        {s->hwndBtnNotes, 1405}};
  // The buttons belong to the main window, so the page would not find them; they are tested here
  // first, in screen coordinates.
  for (const Help& h : helps) {
    RECT r{};
    if (h.button == nullptr || !IsWindowVisible(h.button)) continue;
    GetWindowRect(h.button, &r);
    // The buttons of the other group are visible but have been shrunk to nothing by the layout;
    // the width test passes over them.
    if (r.right > r.left && PtInRect(&r, at)) {
      request->id = h.id;
      request->left = r.left;
      request->top = r.top;
      request->right = r.right;
      request->bottom = r.bottom;
      return 1;
    }
  }
  if (is_notes(s->pageKind)) return NotesWnd_HelpHitTest(s, request);
  return forward(s, 2076, 0, lparam);
}

// Runs on WM_DESTROY, when the child windows still exist. The order matters: a pending fact is
// saved from its control before the rows and the page go, and the current marriage is put back
// before the buttons are removed.
void on_destroy(MoreAboutState* s) {
  if (is_facts(s->pageKind)) {
    if (s->editPending && s->hwndPage != nullptr) MoreAbout_SaveFact(s, s->editCtlId);
    s->editPending = 0;
    MoreAbout_FreeRows(s);
    // The rows are gone, so the next facts page has to build its list again.
    s->reloadRows = 1;
  }
  if (!s->keepButtons) {
    FamilyFile* file = file_of(s);
    // Puts the parent family back if the container was opened on one and still shows the same
    // individual. After a move to another individual, the stored position would point into the
    // wrong person's parents, so the current marriage is left as it is.
    if (file != nullptr && s->mrgIsParents && s->parentPos != 0 && *s->pCurInd == s->indShown) {
      *s->pCurMrg = Ind_GetParents(file, s->indShown, s->parentPos);
    }
    destroy_buttons(s);
  }
  // A notes page saves its text and ends here; the clean-up below is for the form pages.
  if (is_notes(s->pageKind)) {
    NotesWnd_SaveText(s);
    return;
  }
  if (s->hwndPage != nullptr && IsWindow(s->hwndPage)) DestroyWindow(s->hwndPage);
  s->hwndPage = nullptr;
  NameKey_Free(s->titleKeys);
  s->titleKeys = nullptr;
  // Deleted after the page, whose controls were using it.
  Font_Delete(&s->pageFont);
  if (s->dlgItems != nullptr) {
    // Far_Free takes the address of a void pointer, so the typed field is copied first and cleared
    // separately.
    void* items = s->dlgItems;
    Far_Free(&items);
    s->dlgItems = nullptr;
  }
}

}  // namespace

std::string MoreAbout_TitleText(const MoreAboutState* state) { return title_text(state); }

void MoreAbout_InitState(MoreAboutState* state, FrameDoc* doc) {
  // Clearing the bytes is valid only while the record holds plain data; a member with a
  // constructor, such as a string, would be broken by it.
  std::memset(static_cast<void*>(state), 0, sizeof *state);
  state->size = static_cast<std::uint16_t>(sizeof *state);
  state->magic = kMoreAboutMagic;
  state->owner = doc;
  // These point into the document, so it must neither move nor go away before the record.
  state->pFile = &doc->file;
  state->pCurInd = &doc->current_ind;
  state->pCurMrg = &doc->current_mrg;
}

// Holds for one switch. The old container's on_destroy sees it and leaves the buttons and the
// current marriage alone; the next MoreAbout_Create takes the buttons over and clears it.
void MoreAbout_SetFlag(MoreAboutState* state) { state->keepButtons = 1; }

// Recognises the record by its magic number and size, so a window with a different kind of state
// gives null. It also gives null before WM_CREATE has stored the record and after WM_DESTROY has
// removed it.
MoreAboutState* MoreAbout_Record(HWND container) {
  auto* s = static_cast<MoreAboutState*>(Wnd_GetState(container));
  return s != nullptr && s->magic == kMoreAboutMagic && s->size == sizeof *s ? s : nullptr;
}

float MoreAbout_ButtonScale(int w, int h) {
  const float across = static_cast<float>(w / 3) / static_cast<float>(kButtonInset);
  const float down = static_cast<float>(h - kTitleHeight) / static_cast<float>(kButtonColumnHeight);
  return std::max(0.0f, std::min({across, down, 1.0f}));
}

// Makes the container, its buttons if none were kept, and the page, in that order, and shows them
// once they are laid out. If a step fails, it takes everything down again and passes the error on.
HWND MoreAbout_Create(MoreAboutState* state, int pageKind) {
  FamilyFile* file = file_of(state);
  const std::uint32_t ind = *state->pCurInd;
  state->mrgIsParents = 0;
  state->indShown = ind;
  state->parentPos = 0;
  if (file != nullptr && ind != 0 && Ind_CountParents(file, ind) != 0) {
    std::uint32_t pos = 1;
    if (*state->pCurMrg != 0) {
      // With three parent families and the second one current, this gives 2 and mrgIsParents is
      // set. For a marriage of the individual's own it gives 0; the position then falls back to 1
      // and mrgIsParents stays 0, so on_destroy will not change the current marriage.
      pos = Ind_FindParents(file, *state->pCurMrg, ind);
      if (pos != 0) {
        state->mrgIsParents = 1;
      } else {
        pos = 1;
      }
    }
    state->parentPos = static_cast<std::uint16_t>(pos);
  }
  state->readOnly = (state->owner != nullptr && state->owner->cd_tree_mode) ||
                    (file != nullptr && DB_IsReadOnly(file));
  if (state->owner != nullptr && state->owner->status_bar != nullptr) {
    StatusBar_SetPanes(state->owner->status_bar, 0, {100});
  }
  // Made hidden and without a size; the layout below sizes it before it is shown. WM_CREATE stores
  // the record and its hwndContainer during this call.
  HWND container = Wnd_Create(WS_EX_TRANSPARENT, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              frame_of(state), nullptr, MoreAbout_ContainerWndProc, state);
  // Catches errors raised while the page is made, so that a half-made container is not left on the
  // main window.
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (!state->keepButtons) make_buttons(state, container);
    // Needed for kept buttons too: they would otherwise go on notifying the previous container.
    for (HWND* b : buttons(state)) BmButton_SetNotifyTarget(*b, container);
    state->pageKind = pageKind;
    if (is_notes(pageKind)) {
      NotesWnd_Create(state);
    } else {
      MoreAbout_CreatePage(state);
    }
    // Sent after the page kind is set and the page exists, because the layout uses both.
    SendMessage(container, kMsgViewResized, 0, 0);
    ShowWindow(container, SW_SHOW);
    UpdateWindow(container);
    // The container passes the focus on to the note through WM_SETFOCUS.
    if (is_notes(pageKind)) SetFocus(container);
  });
  // Cleared before the failure branch, so that destroying the container there removes the buttons
  // as well, even those taken over from the previous page.
  state->keepButtons = 0;
  if (code != 0) {
    DestroyWindow(container);
    ErrorLongJmp(code);
  }
  if (is_facts(pageKind) && state->owner != nullptr && !state->owner->cd_tree_mode) {
    PostMessage(frame_of(state), kMsgFrameCueCard, kFrameToolbarFacts, 0);
  }
  return container;
}

// Places the container and the buttons in main-window coordinates and the page's controls in page
// coordinates. The moves do not repaint; everything is invalidated and painted together at the
// end.
void MoreAbout_LayoutPage(HWND container) {
  MoreAboutState* s = MoreAbout_Record(container);
  if (s == nullptr) return;
  RECT design{};
  const bool form = !is_notes(s->pageKind) && s->hwndPage != nullptr && s->dlgItems != nullptr;
  if (form) DlgItems_FindRect(s->dlgItems, s->hwndPage, &design);
  const RECT area = view_area(s);
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  MoveWindow(container, area.left, area.top, w, h, FALSE);

  const float bs = MoreAbout_ButtonScale(w, h);
  const int column = DlgItems_Coordinate(bs, kButtonColumn);
  const int size = DlgItems_Coordinate(bs, kButtonSize);
  const int left = area.right - DlgItems_Coordinate(bs, kButtonInset);
  int top = area.top + kTitleHeight;
  const std::vector<HWND> shown = group_buttons(s);
  for (HWND* b : buttons(s)) {
    if (*b == nullptr) continue;
    const bool in_use = std::find(shown.begin(), shown.end(), *b) != shown.end();
    // Kept as a window but given no size, so the button takes no clicks and is ready for the other
    // group.
    if (!in_use) MoveWindow(*b, 0, 0, 0, 0, FALSE);
  }
  for (HWND b : shown) {
    if (b == nullptr) continue;
    MoveWindow(b, left, top, size, size, FALSE);
    // The buttons and the container are siblings and overlap, so each button in use is raised
    // above it.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    top += size;
    const bool pressed = GetDlgCtrlID(b) == kPages[s->pageKind].button;
    SendMessage(b, BM_SETCHECK, pressed ? 1 : 0, 0);
  }

  if (is_notes(s->pageKind)) NotesWnd_Resize(s, w - column, h);
  if (form) {
    const int wa = w - column;
    const int ha = h - kTitleHeight;
    MoveWindow(s->hwndPage, 0, kTitleHeight, wa, h, FALSE);
    // At least 1, because the scale divides by both sizes.
    const int dw = std::max(1, static_cast<int>(design.right));
    const int dh = std::max(1, static_cast<int>(design.bottom));
    // The largest scale at which the whole form fits with 4 pixels to spare. An area of 800 x 600
    // leaves 708 x 580 for the page; a form of 600 x 400 then gives 704/600 = 1.17 across and
    // 576/400 = 1.44 down, so 1.17 is used.
    float p = std::min(static_cast<float>(wa - 4) / static_cast<float>(dw),
                       static_cast<float>(ha - 4) / static_cast<float>(dh));
    // A view too small for the form would give zero or a negative scale.
    if (p <= 0.0f) p = 0.01f;
    Font_Delete(&s->pageFont);
    HWND sample = GetDlgItem(s->hwndPage, kPages[s->pageKind].fontSample);
    // The scale goes in by address, so the positions below are worked out after this call, from
    // the value it leaves in p.
    s->pageFont = DlgItems_CreateFont(s->dlgItems, sample, s->pageLogFont, &p,
                                      s->owner != nullptr && s->owner->cd_tree_mode);
    // Centres the scaled form in the page; the direction that limited the scale keeps about 2
    // pixels on each side.
    const int dx = (wa - DlgItems_Coordinate(p, dw)) / 2;
    const int dy = (ha - DlgItems_Coordinate(p, dh)) / 2;
    // Starts at the second entry and stops at the first one without a window.
    for (const DlgItem* item = s->dlgItems + 1; item->window != nullptr; ++item) {
      const int id = GetDlgCtrlID(item->window);
      const int x = DlgItems_Coordinate(p, item->left) + dx;
      const int y = DlgItems_Coordinate(p, item->top) + dy;
      const int width = DlgItems_Coordinate(p, item->right - item->left);
      int height = DlgItems_Coordinate(p, item->bottom - item->top);
      // These heights are fixed pixels, not scaled. For a combo box the height given to MoveWindow
      // includes the list that drops down, so a scaled height could leave no room for the list.
      if (id == kLinNameFmt || id == 2053) height = 200;
      if (id == kLinFatherRel || id == kLinMotherRel) height = 225;
      if (id == 1072 || id == 2061) height = 325;
      MoveWindow(item->window, x, y, width, height, FALSE);
      // Every control gets the new font, since the one it had was deleted above.
      SendMessage(item->window, WM_SETFONT, reinterpret_cast<WPARAM>(s->pageFont), FALSE);
    }
  }
  // The main window is included because the container paints no background; it is also updated
  // first, so that the title is drawn over the fresh background.
  InvalidateRect(frame_of(s), nullptr, TRUE);
  InvalidateRect(container, nullptr, TRUE);
  for (HWND b : shown) {
    if (b != nullptr) InvalidateRect(b, nullptr, FALSE);
  }
  UpdateWindow(frame_of(s));
  UpdateWindow(container);
}

LRESULT MoreAbout_ContainerWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
    auto* s = static_cast<MoreAboutState*>(create->lpCreateParams);
    Wnd_SetState(window, s);
    // Stored during creation, so that code running before Wnd_Create returns can already reach the
    // container through the record.
    s->hwndContainer = window;
    return 0;
  }
  MoreAboutState* s = MoreAbout_Record(window);
  if (s == nullptr) return DefWindowProc(window, message, wparam, lparam);
  const bool notes = is_notes(s->pageKind);
  switch (message) {
    case WM_DESTROY:
      on_destroy(s);
      // Detached only after on_destroy has used the record; later messages to this window get the
      // default handling.
      Wnd_SetState(window, nullptr);
      // A newer container may already have stored its own handle here, which must stay.
      if (s->hwndContainer == window) s->hwndContainer = nullptr;
      return 0;
    case WM_ERASEBKGND:
      return 0;
    case WM_SETFOCUS:
      if (notes) {
        NotesWnd_Focus(s);
      } else if (s->hwndPage != nullptr) {
        SendMessage(s->hwndPage, WM_SETFOCUS, wparam, lparam);
      }
      return 0;
    case WM_PAINT:
      paint_title(window, s);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // While a save is running a click does not switch pages; it goes on to the page like any
      // other command.
      if (!s->saving && id >= kBtnEvents && id <= kBtnSpecial) {
        if (HIWORD(wparam) != 0) return 0;
        int command = 390 + (id - kBtnEvents);
        if (id == kBtnNotes) command = 391;
        if (id == kBtnAddress) command = 392;
        if (id == kBtnMedical) command = 393;
        if (id == kBtnSpecial) command = 394;
        // Events and Notes mean different views in the two groups: button 1001 gives command 390
        // on an individual page and 395 on a marriage page.
        if (is_marriage_page(s->pageKind)) {
          if (id == kBtnEvents) command = 395;
          if (id == kBtnNotes) command = 396;
        }
        // Posted, so that this handler has returned before the command can replace the view and
        // destroy this window.
        PostMessage(frame_of(s), WM_COMMAND, static_cast<WPARAM>(command), 0);
        return 0;
      }
      if (notes) {
        NotesWnd_OnCommand(s, id, reinterpret_cast<HWND>(lparam), HIWORD(wparam));
        return 0;
      }
      return forward(s, message, wparam, lparam);
    }
    case WM_INITMENUPOPUP:
      // The general greying comes first, so the page has the last word on its own items.
      grey_menu(s, reinterpret_cast<HMENU>(wparam));
      if (notes) {
        NotesWnd_UpdateMenu(s, reinterpret_cast<HMENU>(wparam));
        return 0;
      }
      return forward(s, message, wparam, lparam);
    case kMsgViewMayAct:
      // The notes page refuses request 3 and agrees to the others.
      if (notes) return wparam == 3 ? 0 : 1;
      return forward(s, message, wparam, lparam);
    case kMsgViewRebuild:
      invalidate_title(s);
      if (notes) {
        NotesWnd_ClearTitle(s);
      } else {
        forward(s, message, wparam, lparam);
      }
      UpdateWindow(frame_of(s));
      return 0;
    case kMsgViewSuspend:
      if (!notes) forward(s, message, wparam, lparam);
      return 0;
    case kMsgViewIndChanged:
      return individual_changed(s);
    case kMsgViewResized:
      MoreAbout_LayoutPage(window);
      return 0;
    case kMsgViewTakesCommand:
      if (notes)
        return NotesWnd_CommandEnabled(s, static_cast<int>(wparam), static_cast<int>(lparam));
      return forward(s, message, wparam, lparam);
    case 2033:
    case 2034:
    case 2035:
      return navigate(s, message, lparam);
    case kMsgViewFocusNotice:
      // A nonzero wparam puts the page's status text back; zero empties the pane.
      if (wparam != 0) {
        put_status(s, static_cast<int>(lparam));
      } else if (s->owner != nullptr && s->owner->status_bar != nullptr) {
        StatusBar_SetText(s->owner->status_bar, 0, "", 0);
      }
      return 0;
    case kMsgViewOnMarriage:
      return is_marriage_page(s->pageKind) ? 1 : 0;
    case 2076:
      return help_hit(window, s, lparam);
    case kMsgViewExportFile:
      // The notes page writes its note as the sheet prints it; the other pages' sheets are the
      // frame's to write.
      if (notes) return NotesWnd_ExportPdf(s, reinterpret_cast<const char*>(lparam));
      return forward(s, message, wparam, lparam);
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// ---- The main window's record and the shell's table.

namespace {

// Keyed by the address of the main window's record, so MoreAbout_FreeFrameRecord has to run before
// that record goes. A later one at the same address would otherwise inherit the old state.
std::map<FrameState*, std::unique_ptr<MoreAboutState>>& records() {
  static std::map<FrameState*, std::unique_ptr<MoreAboutState>> map;
  return map;
}

// Works on view kinds: 13 to 17 are the individual pages, 18 and 19 the marriage pages. Going from
// 14 to 17 stays within a group; going from 17 to 18 does not.
bool same_group(int a, int b) {
  const bool ind_a = a >= 13 && a <= 17, ind_b = b >= 13 && b <= 17;
  const bool mrg_a = a == 18 || a == 19, mrg_b = b == 18 || b == 19;
  return (ind_a && ind_b) || (mrg_a && mrg_b);
}

}  // namespace

void MoreAbout_FreeFrameRecord(FrameState& state) {
  auto& map = records();
  if (auto it = map.find(&state); it != map.end()) {
    // A container still open goes first: its window would otherwise outlive its record.
    if (it->second->hwndContainer != nullptr && IsWindow(it->second->hwndContainer)) {
      // Runs on_destroy at once, while the record is still in the map, so pending edits are saved
      // before it is freed.
      DestroyWindow(it->second->hwndContainer);
    }
    map.erase(it);
  }
}

HWND MoreAbout_CreateForSwitch(const ViewCreateContext& context) {
  MoreAboutState* s = MoreAbout_FrameRecord(*context.state);
  if (s == nullptr) return nullptr;
  // View kind 15 becomes page kind 2, the address page.
  return MoreAbout_Create(s, context.kind - kMoreFirstView);
}

// Has to be called before the old view is destroyed, since on_destroy reads the flag.
void MoreAbout_ViewReplacing(FrameState& state, int old_kind, int new_kind, bool page_made) {
  // Only a page that will be made keeps the buttons: a kind without a creator shows no view, and
  // the buttons would be left behind on the main window.
  if (same_group(old_kind, new_kind) && page_made) {
    MoreAbout_SetFlag(MoreAbout_FrameRecord(state));
  }
}

MoreAboutState* MoreAbout_FrameRecord(FrameState& state) {
  // Creates an empty entry for a main window not seen before; the record itself is made just
  // below.
  auto& slot = records()[&state];
  if (slot == nullptr) {
    slot = std::make_unique<MoreAboutState>();
    MoreAbout_InitState(slot.get(), &state.current);
  }
  return slot.get();
}

// Also works when no page was opened yet: the record is made and the mark waits for the first
// fill.
void MoreAbout_MarkResort(FrameState& state) { MoreAbout_FrameRecord(state)->reloadRows = 1; }
