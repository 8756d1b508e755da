/*
 * Lets the user pick a folder under a fixed root and hands it back as an item list, a block
 * holding the path. SHBrowseForFolder resolves the root, loads the template and runs a
 * FolderDialog. The first display, the list and the callback's orders all go through browse, which
 * checks a folder, records it in folder_ and fills the list. confirm settles chosen_, from folder_
 * or a typed path, and ends the dialog. Folders are resolved before they are compared with the
 * root, so a link or ".." that leads outside it is refused.
 */
#include "platform/win/common_dialog_folder.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win/common_dialog_internal.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPathMax = 260;
// Counts the subfolders kept, not the entries read. The cut falls before the sorting, so which
// ones a larger folder loses depends on the order the directory gives them.
constexpr std::size_t kMaxListed = 20000;

// An item list is a block holding a NUL-terminated path; the longest a list may hold is bounded
// so that reading one never runs on.
constexpr std::size_t kMaxListPath = 4096;

std::string path_of(LPCITEMIDLIST list) {
  if (list == nullptr) return {};
  const auto* text = reinterpret_cast<const char*>(list);
  return std::string(text, strnlen(text, kMaxListPath));
}

class FolderDialog : public CommonDialog {
 public:
  FolderDialog(BROWSEINFO* info, fs::path root)
      : CommonDialog(nullptr, reinterpret_cast<LPARAM>(info)),
        info_(info),
        root_(std::move(root)) {}

  // Set by confirm just before it ends with IDOK; after another result it is empty.
  const fs::path& chosen() const { return chosen_; }

 protected:
  bool on_init() override {
    SetDlgItemText(dialog_, stc1, info_->lpszTitle != nullptr ? info_->lpszTitle : "");
    if (!(info_->ulFlags & BIF_STATUSTEXT)) {
      if (HWND c = GetDlgItem(dialog_, stc2)) ShowWindow(c, SW_HIDE);
    }
    if (!(info_->ulFlags & BIF_EDITBOX)) {
      if (HWND c = GetDlgItem(dialog_, edt1)) ShowWindow(c, SW_HIDE);
    }
    // Silent, so that BFFM_INITIALIZED is the first message the callback gets. The list is filled
    // by then, and a BFFM_SETSELECTION sent in answer moves on from the root.
    browse(root_, false);
    callback(BFFM_INITIALIZED, 0);
    return true;
  }

  bool on_command(int id, WORD code, HWND) override {
    switch (id) {
      case lst1:
        if (code == LBN_DBLCLK) open_selected();
        return true;
      case IDOK:
        // Enter in the list opens the folder there; elsewhere it chooses.
        if (GetFocus() == GetDlgItem(dialog_, lst1) &&
            SendDlgItemMessage(dialog_, lst1, LB_GETCURSEL, 0, 0) >= 0) {
          open_selected();
        } else {
          confirm();
        }
        return true;
      default:
        return false;
    }
  }

  INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) override {
    *handled = true;
    switch (message) {
      case BFFM_SETSELECTION: {
        const std::string path =
            wparam ? std::string(reinterpret_cast<LPCSTR>(lparam),
                                 strnlen(reinterpret_cast<LPCSTR>(lparam), kMaxListPath))
                   : path_of(reinterpret_cast<LPCITEMIDLIST>(lparam));
        // A folder that browse turns down leaves the dialog where it was; the sender gets 0 either
        // way.
        browse(path, true);
        return 0;
      }
      case BFFM_SETSTATUSTEXT:
        SetDlgItemText(dialog_, stc2, reinterpret_cast<LPCSTR>(lparam));
        return 0;
      case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(dialog_, IDOK), lparam != 0);
        return 0;
      default:
        *handled = false;
        return 0;
    }
  }

 private:
  // Compares text only, so both paths must be resolved already. With root "/srv", "/srv/a" passes
  // because s[4] is '/', while "/srvx" fails there. A root of "/" ends in the separator itself, so
  // the prefix alone decides.
  bool inside_root(const fs::path& p) const {
    const auto r = root_.string();
    const auto s = p.string();
    return s == r || (s.size() > r.size() && s.compare(0, r.size(), r) == 0 &&
                      (r.back() == '/' || s[r.size()] == '/'));
  }

  void browse(const fs::path& folder, bool tell) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(folder, ec);
    // Returns before anything changes: folder_, the path shown and the list stay as they were, and
    // the callback is not told.
    if (ec || !fs::is_directory(f, ec) || !inside_root(f)) return;
    folder_ = f;
    SetDlgItemText(dialog_, stc3, folder_.string().c_str());
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && names.size() < kMaxListed; it.increment(ec)) {
      std::error_code type_ec;
      const std::string name = it->path().filename().string();
      // is_directory follows links, so a link to a folder is listed too; where it leads is checked
      // when it is opened.
      if (!name.empty() && name[0] != '.' && it->is_directory(type_ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    entries_.clear();
    if (folder_ != root_) entries_.push_back("..");
    entries_.insert(entries_.end(), names.begin(), names.end());
    HWND list = GetDlgItem(dialog_, lst1);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Rows go in by the order of entries_, since open_selected uses the row number as an index; a
    // list box that sorted its rows would break that.
    for (const std::string& e : entries_) {
      const std::string shown = "[" + e + "]";
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    if (tell) notify_selection();
  }

  // The path's text already has the form of an item list and is passed as one. It lives only until
  // the callback returns, so a callback that keeps the folder must copy it.
  void notify_selection() {
    const std::string path = folder_.string();
    callback(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(path.c_str()));
  }

  // Having no callback counts as an answer of 0, which confirm takes as leave to close after a
  // failed validation.
  int callback(UINT message, LPARAM lparam) {
    if (info_->lpfn == nullptr) return 0;
    return info_->lpfn(dialog_, message, lparam, info_->lParam);
  }

  void open_selected() {
    const LRESULT i = SendDlgItemMessage(dialog_, lst1, LB_GETCURSEL, 0, 0);
    if (i < 0 || static_cast<std::size_t>(i) >= entries_.size()) return;
    const std::string& e = entries_[static_cast<std::size_t>(i)];
    browse(e == ".." ? folder_.parent_path() : folder_ / e, true);
  }

  // A typed path wins over the folder on show. With folder_ at "/srv/data", "logs" means
  // "/srv/data/logs", while "/srv/old" is taken as it stands.
  void confirm() {
    fs::path choice = folder_;
    if (info_->ulFlags & BIF_EDITBOX) {
      const std::string typed = item_text(edt1);
      if (!typed.empty()) {
        const fs::path p = fs::path(typed).is_absolute() ? fs::path(typed) : folder_ / typed;
        std::error_code ec;
        if (!fs::is_directory(p, ec) || !inside_root(fs::weakly_canonical(p, ec))) {
          if (info_->ulFlags & BIF_VALIDATE) {
            if (callback(BFFM_VALIDATEFAILED, reinterpret_cast<LPARAM>(typed.c_str())) == 0) {
              end(IDCANCEL);
            }
            return;
          }
          refuse(edt1, typed + "\nThe folder does not exist.");
          return;
        }
        choice = fs::weakly_canonical(p);
      }
    }
    chosen_ = choice;
    end(IDOK);
  }

  BROWSEINFO* info_;
  fs::path root_;
  fs::path folder_;
  fs::path chosen_;
  std::vector<std::string> entries_;
};

}  // namespace

LPITEMIDLIST ILCreateFromPath(LPCSTR path) {
  // strnlen stops at the limit, so a path of 4096 characters or more gives null, not a shortened
  // path.
  const std::size_t n = path != nullptr ? strnlen(path, kMaxListPath) : 0;
  if (n == 0 || n >= kMaxListPath) return nullptr;
  auto* block = static_cast<char*>(CoTaskMemAlloc(n + 1));
  if (block == nullptr) return nullptr;
  std::memcpy(block, path, n);
  block[n] = '\0';
  return reinterpret_cast<LPITEMIDLIST>(block);
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPSTR path) {
  const std::string p = path_of(list);
  // 259 characters and the terminator just fit; a longer path is refused whole and the buffer left
  // alone.
  if (path == nullptr || p.empty() || p.size() + 1 > kPathMax) return FALSE;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return TRUE;
}

LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO info) {
  common_dialog_set_error(0);
  if (info == nullptr) return nullptr;
  std::error_code ec;
  fs::path root = info->pidlRoot != nullptr ? fs::path(path_of(info->pidlRoot)) : fs::path("/");
  // A link or ".." left in the root would make the resolved folders below it look outside.
  root = fs::weakly_canonical(root, ec);
  if (ec || !fs::is_directory(root, ec)) return nullptr;
  DialogTemplate t;
  HINSTANCE module = nullptr;
  if (common_dialog_template(false, false, nullptr, nullptr, nullptr, FOLDERDLGORD, &t, &module) !=
      0) {
    return nullptr;
  }
  FolderDialog dialog(info, root);
  if (dialog.run(info->hwndOwner, module, t) != IDOK) return nullptr;
  const std::string chosen = dialog.chosen().string();
  if (info->pszDisplayName != nullptr) {
    std::string name = dialog.chosen().filename().string();
    // "/" has no last part, so the whole path serves as the name. The cut to 259 characters leaves
    // room for the terminator.
    if (name.empty()) name = chosen;
    name.resize(std::min(name.size(), kPathMax - 1));
    std::memcpy(info->pszDisplayName, name.c_str(), name.size() + 1);
  }
  return ILCreateFromPath(chosen.c_str());
}
