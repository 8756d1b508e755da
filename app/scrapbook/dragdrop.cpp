#include "app/scrapbook/dragdrop.h"

#include <sys/stat.h>

#include <cctype>

#include "app/names/prefs.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/error.h"

namespace {

// Picture files a drag may carry, read as the paste table's CF_DIB row, in order of preference.
constexpr const char* kDropPictureTypes[] = {"image/png", "image/jpeg", "image/tiff", "image/bmp"};
constexpr const char* kUriList = "text/uri-list";
constexpr std::size_t kMaxDropBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxUriListBytes = std::size_t{1} << 20;

DropTarget g_target;

bool has_type(DropData* data, const std::string& type) {
  for (const std::string& t : data->types()) {
    if (t == type) return true;
  }
  return false;
}

// Every entry of the record first checks that it is the record: a damaged one raises 618.
void check(const DropTarget* target) {
  if (target == nullptr || target->magic != kDropTargetMagic) Error(kErrObjSiteDamaged, 0);
}

// An entry in its error frame: an error inside answers E_FAIL instead of unwinding into the
// display.
template <typename Fn>
HRESULT guarded(Fn fn) {
  HRESULT result = E_FAIL;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { result = fn(); });
  if (code != 0) {
    ErrorClear();
    return E_FAIL;
  }
  return result;
}

DWORD effect_of(DWORD keys) { return (keys & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) <= kMaxDropBytes;
}

}  // namespace

std::uint32_t DropTarget::AddRef() { return ++refs; }

std::uint32_t DropTarget::Release() {
  if (refs > 0) --refs;
  return refs;
}

HRESULT DropTarget::DragEnter(DropData* data, DWORD keys, POINT point, DWORD* effect) {
  *effect = DROPEFFECT_NONE;
  return guarded([&] {
    check(this);
    DropDataObject object(data);
    row = Ole_FindPasteEntry(&object);
    if (row < 0 && object.OffersFiles()) row = kPasteRowFiles;
    if (row >= 0) {
      if (accept != nullptr && accept(window, point.x, point.y) != 0) *effect = effect_of(keys);
      inside = 1;
    }
    return S_OK;
  });
}

HRESULT DropTarget::DragOver(DWORD keys, POINT point, DWORD* effect) {
  *effect = DROPEFFECT_NONE;
  return guarded([&] {
    check(this);
    if (inside != 0 && accept != nullptr && accept(window, point.x, point.y) != 0) {
      *effect = effect_of(keys);
    }
    return S_OK;
  });
}

HRESULT DropTarget::DragLeave() {
  return guarded([&] {
    check(this);
    inside = 0;
    return S_OK;
  });
}

HRESULT DropTarget::Drop(DropData* data, DWORD, POINT point, DWORD* effect) {
  // The source never hears that the data moved.
  *effect = DROPEFFECT_NONE;
  return guarded([&] {
    check(this);
    if (inside == 0 || accept == nullptr || accept(window, point.x, point.y) == 0) return E_FAIL;
    inside = 0;
    DropDataObject object(data);
    if (drop != nullptr) drop(window, &object, point.x, point.y, row);
    return S_OK;
  });
}

HRESULT DropTarget_Register(HWND window, DropAcceptFn accept, DropPerformFn drop) {
  g_target = DropTarget{};
  g_target.window = window;
  g_target.accept = accept;
  g_target.drop = drop;
  g_target.AddRef();
  return RegisterDragDrop(window, &g_target);
}

HRESULT DropTarget_Revoke(HWND window) {
  const HRESULT result = RevokeDragDrop(window);
  g_target.Release();
  g_target.window = nullptr;
  g_target.inside = 0;
  return result;
}

DropTarget& DropTarget_Record() { return g_target; }

bool DropDataObject::Offers(UINT format) const {
  if (format == CF_DIB) {
    for (const char* type : kDropPictureTypes) {
      if (has_type(data_, type)) return true;
    }
    return false;
  }
  char name[256] = "";
  if (GetClipboardFormatName(format, name, sizeof name) <= 0) return false;
  return has_type(data_, name);
}

bool DropDataObject::GetData(UINT format, std::string* bytes, UINT* actual) {
  if (format == CF_DIB) {
    // Picture files, decoded by what they are.
    for (const char* type : kDropPictureTypes) {
      if (has_type(data_, type) && data_->get(type, kMaxDropBytes, bytes) && !bytes->empty()) {
        *actual = RegisterClipboardFormat(type);
        return true;
      }
    }
    return false;
  }
  char name[256] = "";
  if (GetClipboardFormatName(format, name, sizeof name) <= 0) return false;
  *actual = format;
  return data_->get(name, kMaxDropBytes, bytes);
}

bool DropDataObject::OffersFiles() const { return has_type(data_, kUriList); }

std::vector<std::string> DropDataObject::Files() {
  std::string list;
  if (!OffersFiles() || !data_->get(kUriList, kMaxUriListBytes, &list)) return {};
  std::vector<std::string> files;
  for (const std::string& path : Drop_ParseUriList(list)) {
    if (regular_file(path)) files.push_back(path);
  }
  return files;
}

std::vector<std::string> Drop_ParseUriList(const std::string& list) {
  std::vector<std::string> paths;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only this machine's files: "file:///path" or "file://localhost/path".
    std::string rest;
    if (line.rfind("file:///", 0) == 0) {
      rest = line.substr(7);
    } else if (line.rfind("file://localhost/", 0) == 0) {
      rest = line.substr(16);
    } else {
      continue;
    }
    std::string path;
    bool ok = true;
    for (std::size_t i = 0; i < rest.size() && ok; ++i) {
      if (rest[i] != '%') {
        path.push_back(rest[i]);
        continue;
      }
      const int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
      const int lo = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
      if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
        ok = false;
        break;
      }
      path.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
    if (ok && !path.empty()) paths.push_back(path);
  }
  return paths;
}

std::vector<std::uint32_t> Clip_DropAttachments(FamilyFile* file, ClipDataObject* data, int row,
                                                HWND window) {
  std::vector<std::uint32_t> made;
  if (file == nullptr || data == nullptr || DB_IsReadOnly(file)) return made;
  if (row >= 0 && row < kPasteEntryCount) {
    if (const std::uint32_t a = Ole_PasteEntry(file, 0, data, row)) made.push_back(a);
    return made;
  }
  if (row != kPasteRowFiles) return made;
  auto* drop = static_cast<DropDataObject*>(data);
  for (const std::string& path : drop->Files()) {
    // A picture file becomes a picture; any other file an object made from it.
    OTImgInfo info{};
    std::uint32_t a = 0;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      a = Pic_Info(path.c_str(), &info) == ImgResult::kOk
              ? Pic_InsertFromFile(file, path.c_str(), Prefs_GetPictureCompression(file))
              : Obj_InsertObjectDialog(file, 0, window, path.c_str());
    });
    if (code != 0) {
      if (ErrorLevel(code) > 4) ErrorLongJmp(code);
      ErrorClear();
      continue;
    }
    if (a != 0) made.push_back(a);
  }
  return made;
}

std::vector<std::uint32_t> Clip_DropIntoScrapbook(FamilyFile* file, std::uint32_t individual,
                                                  ClipDataObject* data, int row, HWND window) {
  if (file == nullptr || individual == 0 || data == nullptr || DB_IsReadOnly(file)) return {};
  if (row != kPasteRowFiles && (row < 0 || row >= kPasteEntryCount)) return {};
  if (row == kPasteRowFiles && static_cast<DropDataObject*>(data)->Files().empty()) return {};
  Undo_Begin(file, kUndoOpPaste);
  std::vector<std::uint32_t> made = Clip_DropAttachments(file, data, row, window);
  for (const std::uint32_t a : made) Clip_AddToScrapbook(file, individual, a);
  return made;
}
