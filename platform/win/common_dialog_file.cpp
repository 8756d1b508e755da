// The open and save dialogs (see common_dialog_file.h).
#include "platform/win/common_dialog_file.h"

#include <fnmatch.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_internal.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

// Bounds on what the caller hands over and on what a folder may show.
constexpr int kMaxFilters = 256;
constexpr std::size_t kMaxFilterText = 4096;
// Counts files and folders together; the ".." row comes on top.
constexpr std::size_t kMaxListed = 20000;
// EndDialog's answer when the chosen path does not fit the caller's buffer.
constexpr INT_PTR kBufferTooSmall = -2;

struct Filter {
  std::string name;
  std::vector<std::string> patterns;
};

// A NUL-terminated text of at most `max` bytes; the rest of a longer one is left out.
std::string bounded(LPCSTR text, std::size_t max) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, max));
}

// Splits at semicolons, trims blanks and drops empty pieces: "*.txt; *.md;" gives "*.txt" and
// "*.md". The loop ends because the last piece sets start to size + 1.
std::vector<std::string> split_patterns(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::string p = text.substr(start, end - start);
    p.erase(0, p.find_first_not_of(' '));
    p.erase(p.find_last_not_of(' ') + 1);
    if (!p.empty()) out.push_back(p);
    start = end + 1;
  }
  return out;
}

// Reads pairs of NUL-terminated texts until an empty name: "Text\0*.txt\0All\0*.*\0\0" gives two
// filters. The caller must end the list with that extra NUL, since nothing here knows its length.
std::vector<Filter> parse_filters(LPCSTR list) {
  std::vector<Filter> out;
  if (list == nullptr) return out;
  const char* p = list;
  while (*p != '\0' && static_cast<int>(out.size()) < kMaxFilters) {
    Filter f;
    f.name = bounded(p, kMaxFilterText);
    p += f.name.size();
    if (*p != '\0') break;  // a name longer than the bound: the list is not trusted further
    ++p;
    const std::string patterns = bounded(p, kMaxFilterText);
    p += patterns.size();
    if (*p != '\0') break;
    ++p;
    f.patterns = split_patterns(patterns);
    out.push_back(std::move(f));
  }
  return out;
}

// "*.*" is taken as everything before fnmatch sees it, because fnmatch would demand a dot and hide
// a name such as "Makefile". An empty list matches everything too.
bool matches(const std::string& name, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  for (const std::string& p : patterns) {
    if (p == "*.*" || p == "*") return true;
    if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool less_nocase(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string folder_of(const fs::path& p) {
  std::string s = p.parent_path().string();
  return s.empty() ? "/" : s;
}

// One dialog serves both directions and both styles. In the explorer style the caller's hook
// belongs to a child dialog and hears of events through WM_NOTIFY; in the old style CommonDialog
// gets it and it is called directly. folder_, filter_ and typed_patterns_ decide what fill_list
// shows, and confirm turns the name field into the path written to the caller's record.
class FileDialog : public CommonDialog {
 public:
  FileDialog(OPENFILENAME* ofn, bool save, bool explorer)
      : CommonDialog(explorer                        ? nullptr
                     : (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook
                                                     : nullptr,
                     reinterpret_cast<LPARAM>(ofn)),
        ofn_(ofn),
        save_(save),
        explorer_(explorer) {
    fileok_message_ = RegisterWindowMessage(FILEOKSTRING);
    selchange_message_ = RegisterWindowMessage(LBSELCHSTRING);
  }

  // Must be called before run, since on_init builds the child. The template is held by pointer and
  // has to outlive the dialog's run.
  void set_child_template(const DialogTemplate* t, HINSTANCE module) {
    child_template_ = t;
    child_module_ = module;
  }

 protected:
  bool on_init() override {
    const std::string title = bounded(ofn_->lpstrTitle, 1024);
    SetWindowText(dialog_, !title.empty() ? title.c_str() : save_ ? "Save As" : "Open");
    // An old-style template named by the caller keeps its own button text.
    if (explorer_ || !(ofn_->Flags & OFN_ENABLETEMPLATE)) {
      SetDlgItemText(dialog_, IDOK, save_ ? "&Save" : "&Open");
    }
    if (HWND ro = GetDlgItem(dialog_, chx1)) {
      if (ofn_->Flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
      CheckDlgButton(dialog_, chx1, (ofn_->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
    }
    if (!(ofn_->Flags & OFN_SHOWHELP)) {
      if (HWND help = GetDlgItem(dialog_, psh15)) ShowWindow(help, SW_HIDE);
    }
    def_ext_ = bounded(ofn_->lpstrDefExt, 64);
    filters_ = parse_filters(ofn_->lpstrFilter);
    for (const Filter& f : filters_) {
      SendDlgItemMessage(dialog_, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
    }
    if (!filters_.empty()) {
      const DWORD index = ofn_->nFilterIndex;
      // nFilterIndex counts from 1 and filter_ from 0: 2 selects the second filter, while 0 or a
      // number past the end falls back to the first.
      filter_ = index >= 1 && index <= filters_.size() ? static_cast<int>(index) - 1 : 0;
      SendDlgItemMessage(dialog_, cmb1, CB_SETCURSEL, static_cast<WPARAM>(filter_), 0);
    }
    // The first folder: the path of the first name, the initial folder, or the current one.
    const std::string first = bounded(ofn_->lpstrFile, ofn_->nMaxFile);
    std::error_code ec;
    fs::path start = fs::current_path(ec);
    const std::string initial = bounded(ofn_->lpstrInitialDir, 4096);
    if (!initial.empty()) start = fs::absolute(initial, ec);
    std::string name = first;
    // A path in lpstrFile outweighs the initial folder: with "/srv" as the initial folder and
    // "data/a.txt" as the name, the dialog starts in "/srv/data" with "a.txt" in the field. An
    // absolute name replaces start in the join, and a bare name leaves the folder alone.
    if (first.find('/') != std::string::npos) {
      const fs::path p = fs::absolute(start / first, ec).lexically_normal();
      start = p.parent_path();
      name = p.filename().string();
    }
    if (!fs::is_directory(start, ec)) start = fs::current_path(ec);
    SetDlgItemText(dialog_, edt1, name.c_str());
    // The folder is set before the child is made, so a hook can already ask for CDM_GETFOLDERPATH
    // in its WM_INITDIALOG.
    browse(start, false);
    if (explorer_) make_child();
    // The hook has run by now and may have destroyed the dialog.
    if (!IsWindow(dialog_)) return false;
    notify(CDN_INITDONE);
    if (HWND field = GetDlgItem(dialog_, edt1)) dialog_set_focus(dialog_, field);
    return false;
  }

  bool on_command(int id, WORD code, HWND) override {
    switch (id) {
      case IDOK:
        confirm();
        return true;
      case psh15:
        help_pressed();
        return true;
      case lst1:
        if (code == LBN_SELCHANGE) list_selected(false);
        if (code == LBN_DBLCLK) list_selected(true);
        return true;
      case cmb1:
        if (code == CBN_SELCHANGE) type_changed();
        return true;
      case cmb2:
        if (code == CBN_SELCHANGE) {
          const LRESULT i = SendDlgItemMessage(dialog_, cmb2, CB_GETCURSEL, 0, 0);
          if (i >= 0 && static_cast<std::size_t>(i) < look_in_.size()) {
            browse(look_in_[static_cast<std::size_t>(i)], true);
          }
        }
        return true;
      default:
        return false;
    }
  }

  INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) override {
    *handled = true;
    switch (message) {
      case CDM_GETSPEC:
        return copy_out(item_text(edt1), wparam, lparam);
      case CDM_GETFILEPATH:
        return copy_out(full_path(item_text(edt1)).string(), wparam, lparam);
      case CDM_GETFOLDERPATH:
        return copy_out(folder_.string(), wparam, lparam);
      case CDM_SETCONTROLTEXT:
        SetDlgItemText(dialog_, static_cast<int>(wparam), reinterpret_cast<LPCSTR>(lparam));
        return 0;
      case CDM_HIDECONTROL:
        if (HWND c = GetDlgItem(dialog_, static_cast<int>(wparam))) ShowWindow(c, SW_HIDE);
        return 0;
      case CDM_SETDEFEXT:
        def_ext_ = bounded(reinterpret_cast<LPCSTR>(lparam), 64);
        return 0;
      default:
        *handled = false;
        return 0;
    }
  }

 private:
  // A row of the list: the index in entries_ is the list box index, so the list must keep the
  // order in which fill_list adds rows.
  struct Entry {
    std::string name;
    bool folder;
  };

  // ---- Browsing ----

  void browse(const fs::path& folder, bool tell) {
    std::error_code ec;
    // Links and ".." are resolved here, so the parents listed by fill_look_in are real ones. A
    // folder that cannot be resolved or is gone leaves folder_ and the lists untouched.
    fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || !fs::is_directory(f, ec)) return;
    folder_ = f;
    fill_list();
    fill_look_in();
    if (tell) notify(CDN_FOLDERCHANGE);
  }

  // Wildcards typed into the name field come before the chosen filter; with neither, the empty
  // list lets each name through. Answers a reference into the dialog's state, valid until that
  // state changes.
  const std::vector<std::string>& patterns() const {
    static const std::vector<std::string> all;
    if (!typed_patterns_.empty()) return typed_patterns_;
    if (filter_ >= 0 && filter_ < static_cast<int>(filters_.size())) {
      return filters_[static_cast<std::size_t>(filter_)].patterns;
    }
    return all;
  }

  void fill_list() {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::error_code ec;
    const bool hidden = (ofn_->Flags & OFN_FORCESHOWHIDDEN) != 0;
    for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && folders.size() + files.size() < kMaxListed; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!hidden && !name.empty() && name[0] == '.') continue;
      // A separate code, so that an entry whose type cannot be told is treated as a file and does
      // not end the loop through ec.
      std::error_code type_ec;
      if (it->is_directory(type_ec)) {
        folders.push_back(name);
      } else if (matches(name, patterns())) {
        files.push_back(name);
      }
    }
    std::sort(folders.begin(), folders.end(), less_nocase);
    std::sort(files.begin(), files.end(), less_nocase);
    entries_.clear();
    // Row 0 is ".." except in the root, which has no parent to go to.
    if (folder_ != folder_.root_path()) entries_.push_back(Entry{"..", true});
    for (auto& f : folders) entries_.push_back(Entry{std::move(f), true});
    for (auto& f : files) entries_.push_back(Entry{std::move(f), false});
    HWND list = GetDlgItem(dialog_, lst1);
    if (list == nullptr) return;
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : entries_) {
      const std::string shown = e.folder ? "[" + e.name + "]" : e.name;
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }

  void fill_look_in() {
    look_in_.clear();
    // Walks up and inserts at the front: "/srv/data" gives "/", "/srv", "/srv/data". The root is
    // its own parent, so without the break the walk would not end.
    for (fs::path p = folder_;; p = p.parent_path()) {
      look_in_.insert(look_in_.begin(), p);
      if (p == p.root_path() || p.parent_path() == p) break;
    }
    HWND combo = GetDlgItem(dialog_, cmb2);
    if (combo == nullptr) return;
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const fs::path& p : look_in_) {
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.string().c_str()));
    }
    // The current folder is the last row. CB_SETCURSEL raises no CBN_SELCHANGE, so this does not
    // lead back into browse.
    SendMessage(combo, CB_SETCURSEL, look_in_.size() - 1, 0);
  }

  void list_selected(bool open) {
    const LRESULT i = SendDlgItemMessage(dialog_, lst1, LB_GETCURSEL, 0, 0);
    if (i < 0 || static_cast<std::size_t>(i) >= entries_.size()) return;
    // A copy, because browse refills entries_ and a reference into it would dangle.
    const Entry e = entries_[static_cast<std::size_t>(i)];
    if (e.folder) {
      if (open) browse(e.name == ".." ? folder_.parent_path() : folder_ / e.name, true);
      return;
    }
    SetDlgItemText(dialog_, edt1, e.name.c_str());
    if (explorer_) {
      notify(CDN_SELCHANGE);
    } else if (hook_ != nullptr) {
      // The row sits in the low word and the kind of change in the high word; kMaxListed keeps the
      // row well inside 16 bits.
      hook_(dialog_, selchange_message_, lst1, MAKELPARAM(static_cast<int>(i), CD_LBSELCHANGE));
    }
    if (open && IsWindow(dialog_)) confirm();
  }

  void type_changed() {
    const LRESULT i = SendDlgItemMessage(dialog_, cmb1, CB_GETCURSEL, 0, 0);
    if (i < 0 || i >= static_cast<LRESULT>(filters_.size())) return;
    filter_ = static_cast<int>(i);
    // Choosing a type drops wildcards typed earlier, which would otherwise go on hiding the new
    // filter.
    typed_patterns_.clear();
    ofn_->nFilterIndex = static_cast<DWORD>(filter_ + 1);
    fill_list();
    notify(CDN_TYPECHANGE);
  }

  void help_pressed() {
    if (explorer_) notify(CDN_HELP);
    help(ofn_->hwndOwner);
  }

  // ---- The explorer-style child ----

  void make_child() {
    // With a hook but no template the child is made from a default DialogTemplate, so that the
    // hook still has a window in which to get WM_NOTIFY.
    const bool hook = (ofn_->Flags & OFN_ENABLEHOOK) && ofn_->lpfnHook != nullptr;
    if (child_template_ == nullptr && !hook) return;
    DialogTemplate t;
    if (child_template_ != nullptr) t = *child_template_;
    // The caller's template may describe a popup with a caption; inside the dialog it has to be a
    // child without its own frame.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD |
              WS_VISIBLE | WS_CLIPSIBLINGS | DS_CONTROL;
    t.x = 0;
    t.y = 0;
    child_ = dialog_create(child_module_, t, dialog_, hook ? ofn_->lpfnHook : nullptr,
                           reinterpret_cast<LPARAM>(ofn_), false);
    if (child_ == nullptr || !IsWindow(dialog_)) return;
    place_child();
  }

  // The standard controls stand where the child's stc32 is, or the child goes below them.
  void place_child() {
    // With a dialog client area of 400 by 300 and a child of 500 by 400 whose stc32 is at (100,
    // 50), the controls move by (100, 50) and the result is max(500, 500) by max(400, 350), so 500
    // by 400. Without stc32 the controls stay, and the size is 500 by 300 + 400 = 700.
    RECT client{};
    GetClientRect(dialog_, &client);
    RECT child{};
    GetClientRect(child_, &child);
    POINT offset{0, 0};
    int width = std::max(client.right, child.right);
    int height = client.bottom + child.bottom;
    if (HWND place = GetDlgItem(child_, stc32)) {
      RECT r{};
      GetWindowRect(place, &r);
      MapWindowPoints(nullptr, child_, reinterpret_cast<POINT*>(&r), 2);
      offset = POINT{r.left, r.top};
      width = std::max<int>(child.right, r.left + client.right);
      height = std::max<int>(child.bottom, r.top + client.bottom);
      for (HWND c = GetWindow(dialog_, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == child_) continue;
        RECT cr{};
        GetWindowRect(c, &cr);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&cr), 2);
        SetWindowPos(c, nullptr, cr.left + offset.x, cr.top + offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // At the bottom of the order the child, which now covers the client area, stays behind the
      // standard controls.
      SetWindowPos(child_, HWND_BOTTOM, 0, 0, width, height, SWP_NOACTIVATE);
    } else {
      SetWindowPos(child_, HWND_BOTTOM, 0, client.bottom, width, child.bottom, SWP_NOACTIVATE);
    }
    RECT frame{0, 0, width, height};
    // Client size to window size: borders and title are added before centring. The max with 0
    // keeps the top left corner on the screen when the dialog is larger than it.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(dialog_, GWL_EXSTYLE)));
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    SetWindowPos(dialog_, nullptr, std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2),
                 std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2), w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Tells an explorer-style hook; answers its result (nonzero refuses a name).
  LRESULT notify(UINT code) {
    if (!explorer_ || child_ == nullptr || !IsWindow(child_) || !(ofn_->Flags & OFN_ENABLEHOOK)) {
      return 0;
    }
    // Cleared first, so that a hook that answers TRUE without setting a result counts as 0 and not
    // as an answer left from an earlier message.
    SetWindowLongPtr(child_, DWLP_MSGRESULT, 0);
    OFNOTIFY n{};
    n.hdr.hwndFrom = dialog_;
    n.hdr.code = code;
    n.lpOFN = ofn_;
    // The caller's buffer: at CDN_FILEOK it already holds the chosen path, as confirm calls
    // write_back first.
    n.pszFile = ofn_->lpstrFile;
    return SendMessage(child_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  }

  // The registered message of a confirmed name: nonzero refuses it.
  bool hook_refuses_name() {
    // An explorer-style hook is asked twice, by CDN_FILEOK and then by the registered message;
    // either can refuse. The child is tested again in between, as the first call may have
    // destroyed it.
    if (explorer_) {
      if (notify(CDN_FILEOK) != 0) return true;
      if (child_ == nullptr || !IsWindow(child_) || !(ofn_->Flags & OFN_ENABLEHOOK)) return false;
      SetWindowLongPtr(child_, DWLP_MSGRESULT, 0);
      return SendMessage(child_, fileok_message_, 0, reinterpret_cast<LPARAM>(ofn_)) != 0;
    }
    if (hook_ == nullptr) return false;
    return hook_(dialog_, fileok_message_, 0, reinterpret_cast<LPARAM>(ofn_)) != 0;
  }

  // ---- Confirming a name ----

  fs::path full_path(const std::string& name) const {
    // In "/srv/data" the name "../a.txt" gives "/srv/a.txt"; the folding works on the text and
    // does not touch the disk.
    if (name.empty()) return folder_;
    const fs::path p(name);
    return (p.is_absolute() ? p : folder_ / p).lexically_normal();
  }

  void refuse_name(const std::string& text) { refuse(edt1, text); }

  void focus_name() {
    if (HWND field = GetDlgItem(dialog_, edt1)) dialog_set_focus(dialog_, field);
  }

  // Decides in order what the typed text means: empty opens the selected row, a wildcard refilters
  // the list, a folder is entered, and the rest is a file name. That name gets its extension
  // first, then passes the checks the flags ask for, then goes into the record, then to the hook;
  // a refusal at a check leaves the dialog open.
  void confirm() {
    std::string name = item_text(edt1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty()) {
      list_selected(true);
      return;
    }
    if (has_wildcard(name)) {
      typed_patterns_ = split_patterns(name);
      fill_list();
      return;
    }
    fs::path p = full_path(name);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      browse(p, true);
      SetDlgItemText(dialog_, edt1, "");
      return;
    }
    const std::string file = p.filename().string();
    if (!(ofn_->Flags & OFN_NOVALIDATE) && (file.empty() || file == "." || file == "..")) {
      refuse_name(name + "\nThe file name is not valid.");
      return;
    }
    // The default extension, unless the name has one (or, when opening, names a file as it is).
    if (!def_ext_.empty() && file.find('.') == std::string::npos &&
        (save_ || !fs::is_regular_file(p, ec))) {
      // Here "notes" with the extension "txt" becomes "notes.txt", while "notes.md" stays. The
      // tests below must follow this line, since they concern the file that will be returned.
      p += "." + def_ext_;
    }
    const std::string shown = p.filename().string();
    const bool exists = fs::exists(p, ec);
    if ((ofn_->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) &&
        !fs::is_directory(p.parent_path(), ec)) {
      refuse_name(p.string() + "\nPath does not exist.\nCheck the path and try again.");
      return;
    }
    if (!save_ && (ofn_->Flags & OFN_FILEMUSTEXIST) && !exists) {
      refuse_name(shown + "\nFile not found.\nCheck the file name and try again.");
      return;
    }
    if (!exists && (ofn_->Flags & OFN_CREATEPROMPT) &&
        message(shown + "\nThis file does not exist.\nDo you want to create it?",
                MB_YESNO | MB_ICONQUESTION) != IDYES) {
      focus_name();
      return;
    }
    if (save_ && exists && (ofn_->Flags & OFN_OVERWRITEPROMPT) &&
        message(shown + " already exists.\nDo you want to replace it?",
                MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      focus_name();
      return;
    }
    if (exists && (ofn_->Flags & OFN_NOREADONLYRETURN) && access(p.c_str(), W_OK) != 0) {
      refuse_name(shown + "\nThis file is write-protected.\nTry again with a different file name.");
      return;
    }
    // Written before the hook is asked, because the hook reads the path from the record. A path
    // that does not fit closes the dialog, and run_file_dialog reports FNERR_BUFFERTOOSMALL.
    if (!write_back(p)) {
      end(kBufferTooSmall);
      return;
    }
    if (!IsWindow(dialog_) || hook_refuses_name()) {
      if (IsWindow(dialog_)) focus_name();
      return;
    }
    // Changes the working directory of the entire process, so relative paths elsewhere in the
    // program shift unless the caller sets OFN_NOCHANGEDIR.
    if (!(ofn_->Flags & OFN_NOCHANGEDIR)) {
      if (chdir(folder_of(p).c_str()) != 0) {
        // The folder exists (it was checked or browsed); a refusal leaves the old one.
      }
    }
    end(IDOK);
  }

  // Writes the chosen path into the caller's record; false when it does not fit.
  bool write_back(const fs::path& p) {
    const std::string path = p.string();
    if (path.size() + 1 > ofn_->nMaxFile) {
      // The first two bytes say how much room the path needs.
      const std::size_t need = path.size() + 1;
      // Low byte first: a need of 300 bytes is stored as 0x2C, 0x01. A one-byte buffer has no room
      // for it and is left alone.
      if (ofn_->nMaxFile >= 2) {
        Le_Put16(reinterpret_cast<unsigned char*>(ofn_->lpstrFile), 0,
                 static_cast<std::uint16_t>(need));
      }
      return false;
    }
    std::memcpy(ofn_->lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t slash = path.rfind('/');
    // For "/srv/data/a.txt" the last slash is at 9, so nFileOffset is 10; the dot at 11 gives
    // nFileExtension 12.
    ofn_->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = path.rfind('.');
    // A dot counts when it comes after the first character of the name, so ".profile" and a dot in
    // a folder's name give no extension; the offset then points at the closing NUL.
    ofn_->nFileExtension = static_cast<WORD>(
        dot != std::string::npos && dot > ofn_->nFileOffset ? dot + 1 : path.size());
    if (ofn_->lpstrFileTitle != nullptr && ofn_->nMaxFileTitle > 0) {
      const std::string title = path.substr(ofn_->nFileOffset);
      const std::size_t n = std::min<std::size_t>(title.size(), ofn_->nMaxFileTitle - 1);
      std::memcpy(ofn_->lpstrFileTitle, title.data(), n);
      ofn_->lpstrFileTitle[n] = '\0';
    }
    if (!filters_.empty()) ofn_->nFilterIndex = static_cast<DWORD>(filter_ + 1);
    if (GetDlgItem(dialog_, chx1) != nullptr) {
      if (IsDlgButtonChecked(dialog_, chx1) == BST_CHECKED) {
        ofn_->Flags |= OFN_READONLY;
      } else {
        ofn_->Flags &= ~OFN_READONLY;
      }
    }
    const std::string ext =
        ofn_->nFileExtension < path.size() ? path.substr(ofn_->nFileExtension) : std::string();
    // Told against the caller's own default extension, whatever the hook made of it since.
    const std::string asked = bounded(ofn_->lpstrDefExt, 64);
    // Case does not count, so "A.TXT" agrees with "txt"; a name without an extension differs from
    // a nonempty default.
    if (!asked.empty() && strcasecmp(ext.c_str(), asked.c_str()) != 0) {
      ofn_->Flags |= OFN_EXTENSIONDIFFERENT;
    } else {
      ofn_->Flags &= ~OFN_EXTENSIONDIFFERENT;
    }
    return true;
  }

  // Answers the size needed with its NUL, whether or not anything was copied: "a.txt" gives 6. A
  // sender can thus ask with a null buffer, make room and ask again.
  static LRESULT copy_out(const std::string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size < text.size() + 1) return static_cast<LRESULT>(text.size() + 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size() + 1);
  }

  OPENFILENAME* ofn_;
  bool save_;
  bool explorer_;
  const DialogTemplate* child_template_ = nullptr;
  HINSTANCE child_module_ = nullptr;
  HWND child_ = nullptr;
  fs::path folder_;
  std::vector<Filter> filters_;
  // Index into filters_, from 0; -1 while the caller gave no filters.
  int filter_ = -1;
  std::vector<std::string> typed_patterns_;
  std::string def_ext_;
  std::vector<Entry> entries_;
  std::vector<fs::path> look_in_;
  UINT fileok_message_ = 0;
  UINT selchange_message_ = 0;
};

// The size of a record that ends before pvReserved. Such a shorter record is accepted too, so
// fields from pvReserved on must not be read without looking at lStructSize.
constexpr DWORD kSizeWithoutExtras = offsetof(OPENFILENAME, pvReserved);

// Checks the record before a window exists and turns the dialog's answer into TRUE or FALSE. A
// plain cancel leaves the error at 0, which is how the caller tells it from a failure.
BOOL run_file_dialog(OPENFILENAME* ofn, bool save) {
  common_dialog_set_error(0);
  if (ofn == nullptr ||
      (ofn->lStructSize != sizeof(OPENFILENAME) && ofn->lStructSize != kSizeWithoutExtras)) {
    common_dialog_set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    common_dialog_set_error(FNERR_INVALIDFILENAME);
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook == nullptr) {
    common_dialog_set_error(CDERR_NOHOOK);
    return FALSE;
  }
  const bool explorer = (ofn->Flags & OFN_EXPLORER) != 0;
  const bool by_name = (ofn->Flags & OFN_ENABLETEMPLATE) != 0;
  const bool by_handle = (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) != 0;
  DialogTemplate main_template;
  DialogTemplate child_template;
  HINSTANCE main_module = nullptr;
  HINSTANCE child_module = nullptr;
  DWORD error = 0;
  if (explorer) {
    // The platform's dialog, with the caller's template as a child inside it.
    error = common_dialog_template(false, false, nullptr, nullptr, nullptr, FILEOPENORD,
                                   &main_template, &main_module);
    if (error == 0 && (by_name || by_handle)) {
      error = common_dialog_template(by_name, by_handle, ofn->hInstance, ofn->lpTemplateName,
                                     reinterpret_cast<HGLOBAL>(ofn->hInstance), FILEOPENORD,
                                     &child_template, &child_module);
    }
  } else {
    error = common_dialog_template(by_name, by_handle, ofn->hInstance, ofn->lpTemplateName,
                                   reinterpret_cast<HGLOBAL>(ofn->hInstance), FILEOPENORD,
                                   &main_template, &main_module);
  }
  if (error != 0) {
    common_dialog_set_error(error);
    return FALSE;
  }
  FileDialog dialog(ofn, save, explorer);
  if (explorer && (by_name || by_handle)) dialog.set_child_template(&child_template, child_module);
  const INT_PTR result = dialog.run(ofn->hwndOwner, main_module, main_template);
  if (result == kBufferTooSmall) {
    common_dialog_set_error(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  return result == IDOK ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return run_file_dialog(ofn, false); }

BOOL GetSaveFileName(LPOPENFILENAME ofn) { return run_file_dialog(ofn, true); }

// Answers 0 when the title was copied, -1 for a null or empty path, and otherwise the size needed:
// "/srv/a.txt" with room for 5 bytes gives 6 and leaves the buffer untouched.
short GetFileTitle(LPCSTR path, LPSTR buffer, WORD size) {
  const std::string p = bounded(path, 4096);
  if (p.empty()) return -1;
  const std::size_t slash = p.rfind('/');
  const std::string title = slash == std::string::npos ? p : p.substr(slash + 1);
  if (buffer == nullptr || size < title.size() + 1) return static_cast<short>(title.size() + 1);
  std::memcpy(buffer, title.c_str(), title.size() + 1);
  return 0;
}
