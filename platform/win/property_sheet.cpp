// Property sheets and wizards over the dialog manager: the sheet is a dialog of its own made from
// a template built here (its font and size from the pages' templates), holding the tab control,
// the pages as child dialogs and the buttons; its dialog procedure below runs the pages.
#include "platform/win/property_sheet.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/rect.h"
#include "platform/win/resources.h"
#include "platform/win/static_control.h"
#include "platform/win/tab_control.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"

// The record behind an HPROPSHEETPAGE, made by CreatePropertySheetPage and freed by release_page.
// Its window comes later: `window` stays null until make_page creates the dialog, and a sheet may
// end without some pages ever having one.
struct PropSheetPageData {
  PROPSHEETPAGE* psp = nullptr;  // the copy the page's WM_INITDIALOG points at
  // Bytes allocated for `psp`: at least sizeof(PROPSHEETPAGE), more when the caller's dwSize is
  // larger.
  std::size_t size = 0;
  DialogTemplate templ;
  SIZE pixels{0, 0};
  WORD template_id = 0;  // the template's resource number, for PSM_SETCURSELID and skipping
  HWND window = nullptr;
};

namespace {

// The largest dwSize CreatePropertySheetPage accepts, the caller's own trailing bytes included.
constexpr std::size_t kMaxPageBytes = 64 * 1024;
constexpr std::size_t kMaxText = 1024;

// The registry of live handles. Callers pass raw pointers in messages and headers, so is_page
// looks the address up here before anything dereferences it.
std::set<HPROPSHEETPAGE>& live_pages() {
  static std::set<HPROPSHEETPAGE> all;
  return all;
}

bool is_page(HPROPSHEETPAGE page) { return page != nullptr && live_pages().count(page) != 0; }

// Takes a string pointer or a resource number packed into the pointer. Null or a failed load gives
// an empty string, and an ordinary string is cut at kMaxText characters.
std::string resource_text(HINSTANCE instance, LPCSTR text) {
  if (text == nullptr) return {};
  if (IS_INTRESOURCE(text)) {
    char buffer[kMaxText];
    const int n = LoadString(instance, static_cast<UINT>(reinterpret_cast<std::uintptr_t>(text)),
                             buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(std::max(n, 0)));
  }
  return std::string(text, strnlen(text, kMaxText));
}

void release_page(HPROPSHEETPAGE page) {
  if (!is_page(page)) return;
  // The handle leaves the registry before the callback runs, so a callback that tries to release
  // the same page again finds it no longer live.
  live_pages().erase(page);
  if ((page->psp->dwFlags & PSP_USECALLBACK) && page->psp->pfnCallback != nullptr) {
    page->psp->pfnCallback(nullptr, PSPCB_RELEASE, page->psp);
  }
  // The record lives in raw storage of `size` bytes, so destructor and memory are dealt with
  // separately; a plain delete would not match how it was allocated.
  page->psp->~PROPSHEETPAGE();
  ::operator delete(page->psp);
  delete page;
}

// ---- The sheet's state ----

struct Sheet {
  DWORD flags = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  std::string caption;
  PFNPROPSHEETCALLBACK callback = nullptr;
  // Owned by the sheet: the destructor releases them. A position here is also the page's tab
  // index, so an insertion or removal must change both.
  std::vector<HPROPSHEETPAGE> pages;
  int start = 0;
  // The page on show, -1 before the first one. add_page and remove_page shift it so that it keeps
  // naming the same page.
  int current = -1;
  HWND tab = nullptr;
  // In the sheet's client coordinates; build sets it and make_page fits each page's window into
  // it.
  RECT page_area{};
  bool has_help = false;
  bool ended = false;
  // Finish is kept here as ID_WIZFINISH and becomes 1 only where PSM_GETRESULT hands it out.
  std::intptr_t result = 0;
  int restart = 0;  // ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM once a page asked for it
  std::set<HWND> changed;

  ~Sheet() {
    for (HPROPSHEETPAGE p : pages) release_page(p);
  }
  bool wizard() const { return (flags & PSH_WIZARD) != 0; }
  int count() const { return static_cast<int>(pages.size()); }
  bool valid(int i) const { return i >= 0 && i < count(); }
};

// Owns the state of each started sheet, from on_init until WM_NCDESTROY.
std::map<HWND, std::unique_ptr<Sheet>>& sheets() {
  static std::map<HWND, std::unique_ptr<Sheet>> all;
  return all;
}

// Null once the sheet is gone. A message to a page or a callback can destroy the sheet, so a Sheet
// pointer held across one must be fetched again here before further use.
Sheet* sheet_of(HWND window) {
  auto it = sheets().find(window);
  return it == sheets().end() ? nullptr : it->second.get();
}

int index_of(const Sheet& s, HPROPSHEETPAGE page) {
  const auto it = std::find(s.pages.begin(), s.pages.end(), page);
  return it == s.pages.end() ? -1 : static_cast<int>(it - s.pages.begin());
}

int index_of_window(const Sheet& s, HWND window) {
  for (int i = 0; i < s.count(); ++i) {
    // A null window must match nothing, since pages not made yet hold null too.
    if (s.pages[static_cast<std::size_t>(i)]->window == window && window != nullptr) return i;
  }
  return -1;
}

// The first page with this template number. Pages from an in-memory or string-named template have
// number 0, so show_page and press_step deal with an answer of 0 before asking here.
int index_of_id(const Sheet& s, LRESULT id) {
  for (int i = 0; i < s.count(); ++i) {
    if (s.pages[static_cast<std::size_t>(i)]->template_id == id) return i;
  }
  return -1;
}

HWND current_page(const Sheet& s) {
  return s.valid(s.current) ? s.pages[static_cast<std::size_t>(s.current)]->window : nullptr;
}

// Sends the notification synchronously and returns the page's answer. A page without a window
// yields 0, which callers take as consent, so a page never visited cannot hold up PSM_APPLY or a
// cancel.
LRESULT notify(HWND sheet, HWND page, UINT code, LPARAM lparam = 0) {
  if (page == nullptr || !IsWindow(page)) return 0;
  PSHNOTIFY nm{};
  nm.hdr.hwndFrom = sheet;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = lparam;
  return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// ---- Pages ----

std::string page_title(const PropSheetPageData& p) {
  if (p.psp->dwFlags & PSP_USETITLE) return resource_text(p.psp->hInstance, p.psp->pszTitle);
  return p.templ.title;
}

// Makes the page's window when it has none; false when it cannot be made.
bool make_page(HWND sheet, Sheet* s, HPROPSHEETPAGE page) {
  if (page->window != nullptr && IsWindow(page->window)) return true;
  PROPSHEETPAGE* psp = page->psp;
  // An answer of 0 to PSPCB_CREATE refuses the page; show_page then moves on to the next index.
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback != nullptr &&
      psp->pfnCallback(nullptr, PSPCB_CREATE, psp) == 0) {
    return false;
  }
  DialogTemplate t = page->templ;
  // The template may describe a free-standing dialog, so its frame, caption and pop-up styles go.
  // Without WS_VISIBLE the page stays hidden until show_page has its consent and shows it.
  t.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | DS_MODALFRAME |
               WS_DISABLED);
  t.style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
  t.ex_style &= ~(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  t.x = 0;
  t.y = 0;
  HWND window = dialog_create(psp->hInstance, t, sheet, psp->pfnDlgProc,
                              reinterpret_cast<LPARAM>(psp), false);
  // Creating the dialog runs the page's own initialisation, which may destroy the sheet or the
  // page. Both are looked up again before either pointer is used.
  if (window == nullptr || sheet_of(sheet) != s || !is_page(page)) return false;
  page->window = window;
  const RECT& a = s->page_area;
  // In front of everything: the tab control behind it does not paint over it, and Tab runs from
  // the page through the buttons to the tabs and back into the page.
  SetWindowPos(window, HWND_TOP, a.left, a.top, a.right - a.left, a.bottom - a.top, SWP_NOACTIVATE);
  return IsWindow(window) != FALSE;
}

bool focus_inside(HWND window) {
  HWND f = GetFocus();
  // IsChild leaves out the window itself, hence the separate comparison.
  return f != nullptr && (f == window || IsChild(window, f));
}

void enable_help(HWND sheet, const Sheet& s) {
  HWND help = GetDlgItem(sheet, IDHELP);
  if (help == nullptr || !s.valid(s.current)) return;
  // Help follows the page on show: it is enabled when that page has help or the sheet as a whole
  // does.
  const bool page_help = (s.pages[static_cast<std::size_t>(s.current)]->psp->dwFlags & PSP_HASHELP);
  EnableWindow(help, page_help || (s.flags & PSH_HASHELP));
}

// The focus after a change of page: it stays on the tabs when it was there, else it goes to the
// new page's first control (a wizard's Next or Finish when the page has none).
void focus_after_change(HWND sheet, const Sheet& s, bool was_on_tabs) {
  if (was_on_tabs && !s.wizard()) return;
  HWND page = current_page(s);
  HWND target = page != nullptr ? GetNextDlgTabItem(page, nullptr, FALSE) : nullptr;
  if (target == nullptr) {
    const LRESULT def = SendMessage(sheet, DM_GETDEFID, 0, 0);
    const int defined = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
    // Tried in order: the sheet's default button, Finish, Next, Cancel. Hidden and disabled
    // buttons are passed over, and 0 stands for a sheet without a default.
    for (int id : {defined, ID_WIZFINISH, ID_WIZNEXT, IDCANCEL}) {
      HWND button = id != 0 ? GetDlgItem(sheet, id) : nullptr;
      if (button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button)) {
        target = button;
        break;
      }
    }
  }
  // No focus is set while the sheet is still hidden; on_init leaves the first one in focus_save
  // instead.
  if (target != nullptr && IsWindowVisible(sheet)) dialog_set_focus(sheet, target);
}

// Shows page `index`, asking it first (PSN_SETACTIVE); a wizard's page that answers -1 is passed
// over in the direction of travel (+1 or -1), and one that names another page's template sends
// the sheet there. The page being left has already agreed to go. False when no page took it.
bool show_page(HWND sheet, int index, int direction) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr) return false;
  if (direction == 0) direction = 1;
  // Noted before anything changes, because making, showing and hiding windows can move the focus.
  const bool was_on_tabs = GetFocus() == s->tab && s->tab != nullptr;
  const bool focus_in_old = current_page(*s) != nullptr && focus_inside(current_page(*s));
  // At most count() + 1 attempts, so pages that keep naming one another cannot loop for ever; an
  // index past either end stops it too. With 3 pages, going from 0 in direction 1, a -1 from page
  // 1 makes index 2; when page 2 refuses as well, 3 is invalid and page 0 stays.
  for (int tries = 0; s->valid(index) && tries <= s->count(); ++tries) {
    HPROPSHEETPAGE page = s->pages[static_cast<std::size_t>(index)];
    if (!make_page(sheet, s, page)) {
      if ((s = sheet_of(sheet)) == nullptr) return false;
      index += direction;
      continue;
    }
    const LRESULT answer = notify(sheet, page->window, PSN_SETACTIVE);
    if ((s = sheet_of(sheet)) == nullptr || !is_page(page)) return false;
    if (answer == -1) {
      // The index is looked up afresh, since the page may have had others added or removed while
      // it handled PSN_SETACTIVE.
      index = index_of(*s, page) + direction;
      continue;
    }
    if (answer != 0) {
      const int named = index_of_id(*s, answer);
      // A number no page has, or the page's own, counts as consent.
      if (named >= 0 && named != index_of(*s, page)) {
        index = named;
        continue;
      }
    }
    index = index_of(*s, page);
    HWND old = current_page(*s);
    s->current = index;
    SendMessage(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Shown before the old page is hidden, so that the page area does not stand empty in between.
    ShowWindow(page->window, SW_SHOW);
    if (old != nullptr && old != page->window && IsWindow(old)) ShowWindow(old, SW_HIDE);
    if ((s = sheet_of(sheet)) == nullptr) return false;
    enable_help(sheet, *s);
    if (was_on_tabs || focus_in_old || s->wizard()) focus_after_change(sheet, *s, was_on_tabs);
    return true;
  }
  // Nothing took it: the tabs show the page that stays.
  if ((s = sheet_of(sheet)) != nullptr && s->valid(s->current)) {
    SendMessage(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
  }
  return false;
}

// Asks the current page to let go (PSN_KILLACTIVE); true when it agreed or there is none.
bool leave_current(HWND sheet) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr) return false;
  HWND page = current_page(*s);
  if (page == nullptr) return true;
  // The page may destroy the sheet while it answers, so its consent counts only when the sheet
  // still exists.
  return notify(sheet, page, PSN_KILLACTIVE) == 0 && sheet_of(sheet) != nullptr;
}

// Another page as the user asks for it: the current page may refuse to go.
bool change_page(HWND sheet, int index, int direction) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr || !s->valid(index)) return false;
  // Asking for the page already on show succeeds without any notification.
  if (index == s->current) return true;
  if (!leave_current(sheet)) {
    if ((s = sheet_of(sheet)) != nullptr) {
      SendMessage(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
    }
    return false;
  }
  return show_page(sheet, index, direction);
}

// Records the result, and for a modal sheet also ends its loop. A modeless window is not destroyed
// here: its owner learns of the end when PSM_GETCURRENTPAGEHWND answers 0, and reads the outcome
// with PSM_GETRESULT.
void end_sheet(HWND sheet, std::intptr_t result) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr) return;
  s->ended = true;
  s->result = result;
  if (!(s->flags & PSH_MODELESS)) EndDialog(sheet, result);
}

// ---- The buttons ----

void press_ok(HWND sheet) {
  // The page on show must first agree to go; then the pages apply in tab order. The first that
  // answers with an invalid code stops the run and keeps the sheet open, though the pages before
  // it have already applied.
  if (!leave_current(sheet)) return;
  Sheet* s = sheet_of(sheet);
  for (int i = 0; s != nullptr && i < s->count(); ++i) {
    HPROPSHEETPAGE page = s->pages[static_cast<std::size_t>(i)];
    // A page never visited has no window and so nothing the user could have changed.
    if (page->window == nullptr) continue;
    const LRESULT answer = notify(sheet, page->window, PSN_APPLY, TRUE);
    if ((s = sheet_of(sheet)) == nullptr) return;
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) {
      if (is_page(page) && index_of(*s, page) != s->current)
        show_page(sheet, index_of(*s, page), 1);
      return;
    }
    if (answer == PSNRET_INVALID) return;
  }
  // A restart or reboot that a page asked for becomes the result; otherwise OK ends with 1.
  if (s != nullptr) end_sheet(sheet, s->restart != 0 ? s->restart : 1);
}

void press_cancel(HWND sheet, bool close_box) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr) return;
  HWND cancel = GetDlgItem(sheet, IDCANCEL);
  // A disabled Cancel, as after PSM_CANCELTOCLOSE, stops the close box as well, because both come
  // through here.
  if (cancel != nullptr && !IsWindowEnabled(cancel)) return;
  // Only the page on show can refuse. After that the pages with windows hear PSN_RESET, whose
  // answer is ignored, before the sheet ends.
  if (notify(sheet, current_page(*s), PSN_QUERYCANCEL) != 0) return;
  for (int i = 0; (s = sheet_of(sheet)) != nullptr && i < s->count(); ++i) {
    notify(sheet, s->pages[static_cast<std::size_t>(i)]->window, PSN_RESET, close_box);
  }
  // A plain cancel gives 0, but a restart request outlives it, since PSM_APPLY may already have
  // put changes into effect.
  if (s != nullptr) end_sheet(sheet, s->restart != 0 ? s->restart : 0);
}

// Back or Next: the page may stay (-1), move on by one, or name the page to go to.
void press_step(HWND sheet, int direction) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr || current_page(*s) == nullptr) return;
  HWND button = GetDlgItem(sheet, direction < 0 ? ID_WIZBACK : ID_WIZNEXT);
  // PSM_PRESSBUTTON posts the command without a real click, so the button's state is checked here
  // too.
  if (button != nullptr && !IsWindowEnabled(button)) return;
  const LRESULT answer = notify(sheet, current_page(*s), direction < 0 ? PSN_WIZBACK : PSN_WIZNEXT);
  if ((s = sheet_of(sheet)) == nullptr || answer == -1) return;
  // From page 2, an answer of 0 gives 3 for Next and 1 for Back. A number no page has gives -1,
  // and the wizard stays where it is.
  const int target = answer == 0 ? s->current + direction : index_of_id(*s, answer);
  if (!s->valid(target)) return;
  // Asked only once the target is known to exist, so a page is not told to let go when there is
  // nowhere to move.
  if (!leave_current(sheet)) return;
  show_page(sheet, target, direction);
}

void press_finish(HWND sheet) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr) return;
  HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
  if (finish != nullptr && !IsWindowEnabled(finish)) return;
  // The answer to PSN_WIZFINISH alone decides: any value but 0 keeps the wizard open, and no
  // PSN_KILLACTIVE is sent.
  if (notify(sheet, current_page(*s), PSN_WIZFINISH) != 0) return;
  end_sheet(sheet, ID_WIZFINISH);
}

// IsWindowVisible takes the ancestors into account, so this is false as well while the sheet
// itself is hidden.
bool shows(HWND button) { return button != nullptr && IsWindowVisible(button); }
bool usable(HWND button) { return shows(button) && IsWindowEnabled(button); }

// A wizard's hidden OK stands for the default of the moment: Finish when it shows, else Next.
void press_wizard_ok(HWND sheet) {
  if (usable(GetDlgItem(sheet, ID_WIZFINISH))) {
    press_finish(sheet);
  } else if (usable(GetDlgItem(sheet, ID_WIZNEXT))) {
    press_step(sheet, 1);
  }
}

// The default push button follows what the wizard's buttons show, and the focus leaves a button
// that can no longer take it.
void set_wizard_default(HWND sheet, int id) {
  HWND focus = GetFocus();
  SendMessage(sheet, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  // Only direct children of the sheet are considered; a control inside a page has the page as its
  // parent and keeps the focus. Cancel is the fallback when the new default cannot take it either.
  if (focus != nullptr && GetParent(focus) == sheet && !usable(focus)) {
    HWND target = GetDlgItem(sheet, id);
    if (!usable(target)) target = GetDlgItem(sheet, IDCANCEL);
    dialog_set_focus(sheet, target);
  }
}

void set_wizard_buttons(HWND sheet, DWORD flags) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr || !s->wizard()) return;
  HWND back = GetDlgItem(sheet, ID_WIZBACK);
  HWND next = GetDlgItem(sheet, ID_WIZNEXT);
  HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
  EnableWindow(back, (flags & PSWIZB_BACK) != 0);
  // PSWIZB_DISABLEDFINISH counts as finishing but does not enable the button, so Finish then shows
  // greyed.
  const bool finishing = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  // With PSH_WIZARDHASFINISH, Next and Finish have places of their own, so they are only enabled
  // or disabled and neither is hidden.
  if (s->flags & PSH_WIZARDHASFINISH) {
    EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
    EnableWindow(finish, (flags & PSWIZB_FINISH) != 0);
    set_wizard_default(sheet, finishing && (flags & PSWIZB_FINISH) ? ID_WIZFINISH : ID_WIZNEXT);
    return;
  }
  // Finish takes Next's place.
  EnableWindow(finish, (flags & PSWIZB_FINISH) != 0);
  ShowWindow(finish, finishing ? SW_SHOW : SW_HIDE);
  EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
  ShowWindow(next, finishing ? SW_HIDE : SW_SHOW);
  // Comes after the buttons have their new state, because it tests whether the focused button can
  // still be used.
  set_wizard_default(sheet, finishing ? ID_WIZFINISH : ID_WIZNEXT);
}

// Gives Finish a new label and makes it the only step left, with Next and Back hidden; the default
// moves last, once Finish is visible and enabled.
void set_finish_text(HWND sheet, LPCSTR text) {
  HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
  if (finish == nullptr) return;
  const std::string t = resource_text(nullptr, text);
  SetWindowText(finish, t.c_str());
  EnableWindow(finish, TRUE);
  ShowWindow(finish, SW_SHOW);
  ShowWindow(GetDlgItem(sheet, ID_WIZNEXT), SW_HIDE);
  ShowWindow(GetDlgItem(sheet, ID_WIZBACK), SW_HIDE);
  set_wizard_default(sheet, ID_WIZFINISH);
}

// ---- Building the sheet ----

struct Layout {
  // All in pixels, converted from dialog units by layout_of.
  int margin_x, margin_y, gap, button_w, button_h;
};

Layout layout_of(HWND sheet) {
  // One rectangle carries four measures through MapDialogRect: left and top become the margins,
  // right the button width and bottom the button height. With a font whose horizontal base unit is
  // 6, the width of 50 gives 50 * 6 / 4 = 75 pixels and the gap of 4 below gives 6.
  RECT r{7, 7, 50, 14};
  MapDialogRect(sheet, &r);
  RECT g{4, 0, 0, 0};
  MapDialogRect(sheet, &g);
  return Layout{r.left, r.top, g.left, r.right, r.bottom};
}

// The control gets the sheet's font, which a new window does not take over by itself.
// WS_EX_NOPARENTNOTIFY keeps its creation and clicks from reaching the sheet as WM_PARENTNOTIFY.
HWND make_child(HWND sheet, LPCSTR class_name, LPCSTR text, DWORD style, int id, RECT r) {
  HWND w = CreateWindowEx(WS_EX_NOPARENTNOTIFY, class_name, text, WS_CHILD | style, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, sheet,
                          menu_from_id(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  if (w != nullptr) {
    SendMessage(w, WM_SETFONT, static_cast<WPARAM>(SendMessage(sheet, WM_GETFONT, 0, 0)), FALSE);
  }
  return w;
}

// Only the pages present when build runs count. One added later does not enlarge the sheet;
// make_page fits it into the existing area.
SIZE largest_page(const Sheet& s) {
  SIZE size{0, 0};
  for (HPROPSHEETPAGE p : s.pages) {
    size.cx = std::max(size.cx, p->pixels.cx);
    size.cy = std::max(size.cy, p->pixels.cy);
  }
  return size;
}

void add_tab(const Sheet& s, int index) {
  const std::string title = page_title(*s.pages[static_cast<std::size_t>(index)]);
  TCITEM item{};
  item.mask = TCIF_TEXT;
  // The structure wants a non-const pointer; `title` stays alive until the synchronous SendMessage
  // returns.
  item.pszText = const_cast<LPSTR>(title.c_str());
  SendMessage(s.tab, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Lays out the tabs and the page area, then the buttons below, and sizes the sheet to hold them.
void build(HWND sheet, Sheet* s) {
  const Layout l = layout_of(sheet);
  const SIZE page = largest_page(*s);
  // A wizard has the tab control too, only hidden, so the rest of the code can keep a selection in
  // it for both kinds of sheet.
  const DWORD tab_style = WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS | (s->wizard() ? 0 : WS_VISIBLE);
  s->tab = make_child(sheet, WC_TABCONTROL, "", tab_style, ID_PSTABCONTROL, RECT{0, 0, 0, 0});
  for (int i = 0; i < s->count(); ++i) add_tab(*s, i);
  int right = 0;
  int y = 0;
  if (s->wizard()) {
    s->page_area = RECT{l.margin_x, l.margin_y, l.margin_x + page.cx, l.margin_y + page.cy};
    right = s->page_area.right;
    y = s->page_area.bottom + l.margin_y / 2;
    make_child(sheet, "static", "", WS_VISIBLE | SS_ETCHEDHORZ, -1,
               RECT{l.margin_x, y, right, y + 2});
    y += l.margin_y;
  } else {
    RECT tab{0, 0, page.cx, page.cy};
    // TRUE turns the page rectangle into the control's outer one, which can begin at negative
    // coordinates. It is then moved to the margins, and FALSE below gives back the area inside the
    // tabs where the pages go.
    SendMessage(s->tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
    OffsetRect(&tab, l.margin_x - tab.left, l.margin_y - tab.top);
    MoveWindow(s->tab, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, FALSE);
    s->page_area = tab;
    SendMessage(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s->page_area));
    right = tab.right;
    y = tab.bottom + l.gap;
  }
  // The buttons, right-aligned under the pages, in tab order.
  std::vector<std::pair<int, const char*>> row;
  if (s->wizard()) {
    row = {{ID_WIZBACK, "< &Back"},
           {ID_WIZNEXT, "&Next >"},
           {ID_WIZFINISH, "Finish"},
           {IDCANCEL, "Cancel"}};
  } else {
    row = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  }
  if (s->has_help) row.push_back({IDHELP, "&Help"});
  // Places from the right; Finish shares Next's place unless it has one of its own, and Back
  // stands against Next.
  const bool own_finish = (s->flags & PSH_WIZARDHASFINISH) != 0;
  // With `right` 400, buttons 75 wide, a gap of 6 and no Help: Cancel stands at 325 and x becomes
  // 319; Finish goes to 244 with no gap taken; Next copies 244; Back goes to 169 and so touches
  // Next. With a Finish of its own, x drops to 238 after it, Next stands at 163 and Back at 88.
  int x = right;
  std::map<int, int> place;
  for (auto it = row.rbegin(); it != row.rend(); ++it) {
    const int id = it->first;
    if (id == ID_WIZNEXT && !own_finish) {
      // Finish already has its place, because the row is walked from the right and Finish stands
      // after Next in it.
      place[id] = place[ID_WIZFINISH];
      continue;
    }
    x -= l.button_w;
    place[id] = x;
    x -= id == ID_WIZNEXT || (id == ID_WIZFINISH && !own_finish) ? 0 : l.gap;
  }
  for (const auto& [id, text] : row) {
    DWORD style = WS_TABSTOP | WS_VISIBLE | BS_PUSHBUTTON;
    // Where the two share a place, Finish starts hidden; set_wizard_buttons swaps them later.
    if (id == ID_WIZFINISH && !own_finish) style &= ~WS_VISIBLE;
    if (id == (s->wizard() ? ID_WIZNEXT : IDOK)) style |= BS_DEFPUSHBUTTON;
    make_child(sheet, "button", text, style, id,
               RECT{place[id], y, place[id] + l.button_w, y + l.button_h});
  }
  if (s->wizard()) {
    // The hidden OK: Enter on the sheet's default of 1 reaches Finish or Next through it.
    make_child(sheet, "button", "OK", BS_PUSHBUTTON, IDOK, RECT{0, 0, 0, 0});
  }
  SendMessage(sheet, DM_SETDEFID, static_cast<WPARAM>(s->wizard() ? ID_WIZNEXT : IDOK), 0);
  // The tabs last in the order: the pages go in front of them.
  SetWindowPos(s->tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT client{0, 0, right + l.margin_x, y + l.button_h + l.margin_y};
  const DWORD style = static_cast<DWORD>(GetWindowLong(sheet, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLong(sheet, GWL_EXSTYLE));
  // Adds the frame and caption to the client size the controls need; the sheet's position is left
  // alone.
  AdjustWindowRectEx(&client, style, FALSE, ex_style);
  SetWindowPos(sheet, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void set_title(HWND sheet, Sheet* s, DWORD flags, LPCSTR text) {
  // `text` may be the sheet's own caption buffer, as on_init passes it, so it is copied before
  // `caption` is assigned.
  std::string title = resource_text(s->instance, text);
  if (flags & PSH_PROPTITLE) title = "Properties for " + title;
  s->caption = title;
  SetWindowText(sheet, title.c_str());
}

LRESULT on_init(HWND sheet, std::unique_ptr<Sheet>* owner) {
  Sheet* s = owner->get();
  // From here the state belongs to sheets() and the caller's pointer is empty, so WM_NCDESTROY
  // frees it. It has to be registered before build and the page code run, since they find the
  // sheet through its window.
  sheets()[sheet] = std::move(*owner);
  set_title(sheet, s, s->flags, s->caption.c_str());
  build(sheet, s);
  for (HPROPSHEETPAGE p : s->pages) {
    // These pages get their windows before they are first shown. A failure is not final: show_page
    // tries to make the page again.
    if (p->psp->dwFlags & PSP_PREMATURE) make_page(sheet, s, p);
    if ((s = sheet_of(sheet)) == nullptr) return FALSE;
  }
  // The wizard's buttons before the first page shows, so that the page may change them.
  if (s->wizard()) set_wizard_buttons(sheet, PSWIZB_BACK | PSWIZB_NEXT);
  if ((s = sheet_of(sheet)) == nullptr) return FALSE;
  // A start outside the pages falls back to 0. When no page from there onwards agrees to show, a
  // wizard makes a second attempt from page 0.
  const int start = s->valid(s->start) ? s->start : 0;
  if (!show_page(sheet, start, 1) && (s = sheet_of(sheet)) != nullptr && s->wizard()) {
    show_page(sheet, 0, 1);
  }
  if ((s = sheet_of(sheet)) == nullptr) return FALSE;
  if ((s->flags & PSH_USECALLBACK) && s->callback != nullptr) {
    s->callback(sheet, PSCB_INITIALIZED, 0);
  }
  // The first focus: the tabs, or a wizard page's first control, once the sheet is active.
  if ((s = sheet_of(sheet)) != nullptr) {
    HWND first = s->wizard() && current_page(*s) != nullptr
                     ? GetNextDlgTabItem(current_page(*s), nullptr, FALSE)
                     : s->tab;
    if (first == nullptr) first = dialog_first_tab_item(sheet);
    if (DialogState* d = dialog_state(sheet); d != nullptr) d->focus_save = first;
  }
  // FALSE keeps the dialog manager from giving the focus to a control of its own choice.
  return FALSE;
}

// ---- Messages ----

bool sheet_keys(HWND sheet, MSG* msg) {
  Sheet* s = sheet_of(sheet);
  if (s == nullptr || msg == nullptr || s->wizard() || msg->message != WM_KEYDOWN) return false;
  if (msg->hwnd != sheet && !IsChild(sheet, msg->hwnd)) return false;
  // GetKeyState sets the high bit for a pressed key, which makes the value negative; 0 or above
  // means Ctrl is up.
  if (GetKeyState(VK_CONTROL) >= 0) return false;
  int step = 0;
  if (msg->wParam == VK_TAB) step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
  if (msg->wParam == VK_NEXT) step = 1;
  if (msg->wParam == VK_PRIOR) step = -1;
  // With a single page there is nowhere to go, yet the key still counts as handled.
  if (step == 0 || s->count() < 2) return step != 0;
  // Adding the count keeps the sum from going negative, so both ends wrap: with 3 pages, going
  // back from 0 gives (0 - 1 + 3) % 3 = 2, and going on from 2 gives 4 % 3 = 0.
  const int target = (s->current + step + s->count()) % s->count();
  change_page(sheet, target, step);
  return true;
}

bool on_command(HWND sheet, Sheet* s, WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  // 1 is the notification code of an accelerator; other codes are not presses.
  if (code != BN_CLICKED && code != 1) return false;
  switch (id) {
    case IDOK:
      if (s->wizard()) {
        press_wizard_ok(sheet);
      } else {
        press_ok(sheet);
      }
      return true;
    case IDCANCEL:
      press_cancel(sheet, false);
      return true;
    case IDHELP:
      notify(sheet, current_page(*s), PSN_HELP);
      return true;
    case ID_APPLY_NOW:
      return true;  // there is no Apply button
    case ID_WIZBACK:
      press_step(sheet, -1);
      return true;
    case ID_WIZNEXT:
      press_step(sheet, 1);
      return true;
    case ID_WIZFINISH:
      press_finish(sheet);
      return true;
    default:
      // A command of no button of the sheet's own (Enter on a default a page set): the page's.
      if (HWND page = current_page(*s); page != nullptr && GetDlgItem(sheet, id) == nullptr) {
        SendMessage(page, WM_COMMAND, wparam, lparam);
        return true;
      }
      return false;
  }
}

LRESULT on_notify(HWND sheet, Sheet* s, const NMHDR* nm) {
  if (nm == nullptr || nm->hwndFrom != s->tab) return 0;
  // TRUE forbids the change of tab. The old page is asked here, so TCN_SELCHANGE below calls
  // show_page directly; going through change_page would ask it a second time.
  if (nm->code == TCN_SELCHANGING) return leave_current(sheet) ? FALSE : TRUE;
  if (nm->code == TCN_SELCHANGE) {
    const int index = static_cast<int>(SendMessage(s->tab, TCM_GETCURSEL, 0, 0));
    show_page(sheet, index, 1);
  }
  return 0;
}

// On success the sheet owns the page and will release it; on false the caller still does. A page
// the sheet already holds is refused.
bool add_page(HWND sheet, Sheet* s, int at, HPROPSHEETPAGE page) {
  if (!is_page(page) || index_of(*s, page) >= 0) return false;
  at = std::clamp(at, 0, s->count());
  s->pages.insert(s->pages.begin() + at, page);
  // With page 1 on show, an insertion at 0 or 1 makes it page 2, while one at 2 leaves it at 1.
  if (s->current >= at) ++s->current;
  add_tab(*s, at);
  if (page->psp->dwFlags & PSP_PREMATURE) make_page(sheet, s, page);
  return true;
}

void remove_page(HWND sheet, Sheet* s, int index) {
  if (!s->valid(index)) return;
  HPROPSHEETPAGE page = s->pages[static_cast<std::size_t>(index)];
  if (index == s->current && s->count() > 1) {
    // Another page takes its place before it goes; it is not asked to let go.
    show_page(sheet, index + 1 < s->count() ? index + 1 : index - 1,
              index + 1 < s->count() ? 1 : -1);
    if ((s = sheet_of(sheet)) == nullptr) return;
    // Showing the neighbour ran page code that may have changed the list, so the page is found
    // again, and nothing is left to do if it has gone.
    index = index_of(*s, page);
    if (index < 0) return;
  }
  s->pages.erase(s->pages.begin() + index);
  SendMessage(s->tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
  // Still the current page when it was the only one or when no other agreed to show; the sheet
  // then has no page on show.
  if (s->current == index) {
    s->current = -1;
  } else if (s->current > index) {
    --s->current;
  }
  if (s->valid(s->current)) {
    SendMessage(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
  }
  s->changed.erase(page->window);
  // The page has already left the list, so messages sent while its window goes no longer meet it
  // there.
  if (page->window != nullptr && IsWindow(page->window)) DestroyWindow(page->window);
  page->window = nullptr;
  release_page(page);
}

// The index a PSM_SETCURSEL or PSM_REMOVEPAGE names: by handle when one is given, else wParam.
int named_index(const Sheet& s, WPARAM wparam, LPARAM lparam) {
  if (lparam != 0) return index_of(s, reinterpret_cast<HPROPSHEETPAGE>(lparam));
  return static_cast<int>(wparam);
}

LRESULT on_sheet_message(HWND sheet, Sheet* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case PSM_SETCURSEL:
      return change_page(sheet, named_index(*s, wparam, lparam), 1);
    case PSM_SETCURSELID:
      return change_page(sheet, index_of_id(*s, lparam), 1);
    case PSM_REMOVEPAGE:
      remove_page(sheet, s, named_index(*s, wparam, lparam));
      return 0;
    case PSM_ADDPAGE:
      return add_page(sheet, s, s->count(), reinterpret_cast<HPROPSHEETPAGE>(lparam));
    case PSM_INSERTPAGE: {
      // wParam is an index when small, else the page to insert after.
      int at = static_cast<int>(wparam);
      // Inserting after the page at index 1 gives 2. A handle the sheet does not hold gives -1 + 1
      // = 0, the front.
      if (wparam > 0xFFFF) at = index_of(*s, reinterpret_cast<HPROPSHEETPAGE>(wparam)) + 1;
      return add_page(sheet, s, at, reinterpret_cast<HPROPSHEETPAGE>(lparam));
    }
    case PSM_CHANGED:
      s->changed.insert(reinterpret_cast<HWND>(wparam));
      return 0;
    case PSM_UNCHANGED:
      s->changed.erase(reinterpret_cast<HWND>(wparam));
      return 0;
    case PSM_APPLY:
      // FALSE in lParam tells the pages that the sheet stays open, where press_ok sends TRUE. The
      // first refusal ends the run, but the pages before it have applied.
      for (int i = 0; (s = sheet_of(sheet)) != nullptr && i < s->count(); ++i) {
        if (notify(sheet, s->pages[static_cast<std::size_t>(i)]->window, PSN_APPLY, FALSE) != 0) {
          return FALSE;
        }
      }
      return TRUE;
    case PSM_RESTARTWINDOWS:
      // The maximum keeps an earlier reboot request, whose number is the higher one, from being
      // lowered to a restart.
      s->restart = std::max(s->restart, ID_PSRESTARTWINDOWS);
      return 0;
    case PSM_REBOOTSYSTEM:
      s->restart = ID_PSREBOOTSYSTEM;
      return 0;
    case PSM_CANCELTOCLOSE:
      SetDlgItemText(sheet, IDOK, "Close");
      EnableWindow(GetDlgItem(sheet, IDCANCEL), FALSE);
      return 0;
    case PSM_QUERYSIBLINGS:
      // The first answer other than 0 ends the round and goes back to the asking page. The sheet
      // is looked up on each turn because a page may destroy it.
      for (int i = 0; (s = sheet_of(sheet)) != nullptr && i < s->count(); ++i) {
        HWND page = s->pages[static_cast<std::size_t>(i)]->window;
        if (page == nullptr) continue;
        if (const LRESULT r = SendMessage(page, PSM_QUERYSIBLINGS, wparam, lparam); r != 0) {
          return r;
        }
      }
      return 0;
    case PSM_SETTITLE:
      set_title(sheet, s, static_cast<DWORD>(wparam), reinterpret_cast<LPCSTR>(lparam));
      return 0;
    case PSM_SETWIZBUTTONS:
      set_wizard_buttons(sheet, static_cast<DWORD>(lparam));
      return 0;
    case PSM_SETFINISHTEXT:
      set_finish_text(sheet, reinterpret_cast<LPCSTR>(lparam));
      return 0;
    case PSM_PRESSBUTTON: {
      // Indexed by the PSBTN_ numbers, so the order matters: 3, for one, gives IDOK. The press is
      // posted and not sent, so the caller has its answer before the button acts.
      static constexpr int kIds[] = {ID_WIZBACK,   ID_WIZNEXT, ID_WIZFINISH, IDOK,
                                     ID_APPLY_NOW, IDCANCEL,   IDHELP};
      if (wparam >= std::size(kIds)) return 0;
      PostMessage(sheet, WM_COMMAND, MAKEWPARAM(kIds[wparam], BN_CLICKED), 0);
      return 0;
    }
    case PSM_GETTABCONTROL:
      return reinterpret_cast<LRESULT>(s->tab);
    case PSM_GETCURRENTPAGEHWND:
      return s->ended ? 0 : reinterpret_cast<LRESULT>(current_page(*s));
    case PSM_ISDIALOGMESSAGE: {
      auto* msg = reinterpret_cast<MSG*>(lparam);
      // The page-switching keys are tried before the ordinary dialog keys. This serves a modeless
      // sheet, whose owner runs the message loop; a modal one gets the same filter from
      // PropertySheet.
      if (sheet_keys(sheet, msg)) return TRUE;
      return IsDialogMessage(sheet, msg);
    }
    case PSM_HWNDTOINDEX:
      return index_of_window(*s, reinterpret_cast<HWND>(wparam));
    case PSM_INDEXTOHWND:
      return s->valid(static_cast<int>(wparam))
                 ? reinterpret_cast<LRESULT>(s->pages[wparam]->window)
                 : 0;
    case PSM_PAGETOINDEX:
      return index_of(*s, reinterpret_cast<HPROPSHEETPAGE>(lparam));
    case PSM_INDEXTOPAGE:
      return s->valid(static_cast<int>(wparam)) ? reinterpret_cast<LRESULT>(s->pages[wparam]) : 0;
    case PSM_IDTOINDEX:
      return index_of_id(*s, lparam);
    case PSM_INDEXTOID:
      return s->valid(static_cast<int>(wparam)) ? s->pages[wparam]->template_id : 0;
    case PSM_GETRESULT:
      // -1 while the sheet is still running. Finish reads as 1, just as PropertySheet returns it
      // for a modal sheet.
      return s->ended ? (s->result == ID_WIZFINISH ? 1 : s->result) : -1;
    default:
      return 0;
  }
}

bool is_sheet_message(UINT message) {
  // The sheet's messages lie in two separate ranges; a number outside both does not reach
  // on_sheet_message.
  return (message >= PSM_SETCURSEL && message <= PSM_INSERTPAGE) ||
         (message >= PSM_HWNDTOINDEX && message <= PSM_GETRESULT);
}

// The sheet's dialog procedure.
INT_PTR sheet_proc(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    return on_init(sheet, reinterpret_cast<std::unique_ptr<Sheet>*>(lparam));
  }
  Sheet* s = sheet_of(sheet);
  if (s == nullptr) return FALSE;
  // A dialog procedure returns only whether it handled the message; the value the sender sees
  // travels in DWLP_MSGRESULT.
  auto answer = [sheet](LRESULT result) {
    SetWindowLongPtr(sheet, DWLP_MSGRESULT, result);
    return TRUE;
  };
  switch (message) {
    case WM_COMMAND:
      return on_command(sheet, s, wparam, lparam);
    case WM_NOTIFY:
      return answer(on_notify(sheet, s, reinterpret_cast<const NMHDR*>(lparam)));
    case WM_CLOSE:
      // The close box is Cancel, and the pages hear that it was the close box.
      press_cancel(sheet, true);
      return answer(0);
    case WM_NCDESTROY:
      // The pages' windows went with the sheet's; their records go with the sheet's state.
      for (HPROPSHEETPAGE p : s->pages) p->window = nullptr;
      sheets().erase(sheet);
      return FALSE;
    default:
      if (is_sheet_message(message))
        return answer(on_sheet_message(sheet, s, message, wparam, lparam));
      return FALSE;
  }
}

// The sheet's template: a pop-up dialog in the first page's font, sized to its largest page.
DialogTemplate sheet_template(const Sheet& s) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT |
            DS_CONTEXTHELP | WS_CLIPSIBLINGS;
  t.ex_style = WS_EX_CONTROLPARENT;
  t.title = s.caption;
  t.point_size = 8;
  t.face = "MS Sans Serif";
  // Dialog units depend on the font, so taking the first page's font keeps the margins and buttons
  // in proportion to the pages.
  if (!s.pages.empty() && (s.pages.front()->templ.style & DS_SETFONT)) {
    const DialogTemplate& first = s.pages.front()->templ;
    t.point_size = first.point_size;
    t.weight = first.weight;
    t.italic = first.italic;
    t.face = first.face;
  }
  // Provisional; build sets the real size from the pages, tabs and buttons.
  t.cx = 100;
  t.cy = 60;
  return t;
}

// Lets the caller's callback change the template (PSCB_PRECREATE), as the plain binary form.
bool precreate(const Sheet& s, DialogTemplate* t) {
  if (!(s.flags & PSH_USECALLBACK) || s.callback == nullptr) return true;
  t->extended = false;
  std::vector<BYTE> bytes = write_dialog_template(*t);
  // The callback edits the bytes in place, so it can change fields such as the style but cannot
  // lengthen the template. When the result no longer parses, PropertySheet gives up with -1.
  s.callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(bytes.data()));
  return parse_dialog_template(bytes.data(), bytes.size(), t);
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPage(LPCPROPSHEETPAGE psp) {
  // A record may stop just before pfnCallback; the fields it lacks read as zero in the copy made
  // below.
  if (psp == nullptr || psp->dwSize < offsetof(PROPSHEETPAGE, pfnCallback) ||
      psp->dwSize > kMaxPageBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto page = std::make_unique<PropSheetPageData>();
  const bool ok = (psp->dwFlags & PSP_DLGINDIRECT)
                      ? dialog_parse_indirect(psp->pResource, &page->templ)
                      : dialog_load_template(psp->hInstance, psp->pszTemplate, &page->templ);
  if (!ok) return nullptr;
  page->pixels = dialog_template_pixels(page->templ);
  if (!(psp->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(psp->pszTemplate)) {
    page->template_id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(psp->pszTemplate));
  }
  // The caller's whole record, with any bytes of its own after the structure.
  page->size = std::max<std::size_t>(psp->dwSize, sizeof(PROPSHEETPAGE));
  void* bytes = ::operator new(page->size);
  // Zeroed first so that a short record leaves pfnCallback null, which make_page and release_page
  // test before calling it.
  std::memset(bytes, 0, page->size);
  std::memcpy(bytes, psp, psp->dwSize);
  page->psp = static_cast<PROPSHEETPAGE*>(bytes);
  // From here only raw pointers name the page, and release_page is what frees it.
  HPROPSHEETPAGE handle = page.release();
  live_pages().insert(handle);
  return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!is_page(page)) return FALSE;
  for (const auto& [window, sheet] : sheets()) {
    if (index_of(*sheet, page) >= 0) return FALSE;  // the sheet's now: it releases it
  }
  release_page(page);
  return TRUE;
}

std::intptr_t PropertySheet(LPCPROPSHEETHEADER header) {
  if (header == nullptr || header->dwSize < offsetof(PROPSHEETHEADER, pfnCallback)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto sheet = std::make_unique<Sheet>();
  sheet->flags = header->dwFlags;
  sheet->instance = header->hInstance;
  sheet->parent = header->hwndParent;
  sheet->caption = resource_text(header->hInstance, header->pszCaption);
  // A shorter header ends before this field, so it is not read and the sheet has no callback.
  if (header->dwSize >= sizeof(PROPSHEETHEADER)) sheet->callback = header->pfnCallback;
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE page = nullptr;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      // The records lie one after another, each as long as the first says.
      const auto* psp =
          reinterpret_cast<LPCPROPSHEETPAGE>(reinterpret_cast<const BYTE*>(header->ppsp) +
                                             static_cast<std::size_t>(i) * header->ppsp->dwSize);
      page = CreatePropertySheetPage(psp);
    } else if (is_page(header->phpage[i])) {
      page = header->phpage[i];
    }
    // Unknown handles and records that make no page are left out, so the sheet may open with fewer
    // pages than nPages says.
    if (page != nullptr) sheet->pages.push_back(page);
  }
  if (sheet->pages.empty()) return -1;
  sheet->has_help = (header->dwFlags & PSH_HASHELP) != 0;
  for (HPROPSHEETPAGE p : sheet->pages) sheet->has_help |= (p->psp->dwFlags & PSP_HASHELP) != 0;
  if (header->dwFlags & PSH_USEPSTARTPAGE) {
    const std::string wanted = resource_text(header->hInstance, header->pStartPage);
    for (int i = 0; i < sheet->count(); ++i) {
      // The last of several equal titles wins; without a match the start stays 0.
      if (page_title(*sheet->pages[static_cast<std::size_t>(i)]) == wanted) sheet->start = i;
    }
  } else {
    sheet->start = static_cast<int>(header->nStartPage);
  }

  DialogTemplate t = sheet_template(*sheet);
  // Leaving here destroys the Sheet and with it the pages, so the caller's handles are used up
  // even when the answer is -1.
  if (!precreate(*sheet, &t)) return -1;
  // The caption was written into the template for the callback to see; the header's flag
  // decides its prefix when the sheet starts.
  const bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
  std::unique_ptr<Sheet> owner = std::move(sheet);
  // sheet_proc receives the address of `owner` with WM_INITDIALOG, and on_init moves the state out
  // of it.
  HWND window = dialog_create(header->hInstance, t, header->hwndParent, sheet_proc,
                              reinterpret_cast<LPARAM>(&owner), !modeless);
  // When the sheet never started, `owner` still holds its state and releases the pages.
  if (window == nullptr) return -1;
  if (modeless) return reinterpret_cast<std::intptr_t>(window);
  const std::intptr_t ended = dialog_run_modal(
      window, MSGF_DIALOGBOX, [window](MSG& msg) { return sheet_keys(window, &msg); });
  // Finish is reported as 1, like OK; 0 for a cancel and the restart numbers pass through
  // unchanged.
  return ended == ID_WIZFINISH ? 1 : ended;
}
