#include "app/scrapbook/obj_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/le_bytes.h"

const char16_t kObjOleStream[] = u"\1Ole";
const char16_t kObjCompObjStream[] = u"\1CompObj";
const char16_t kObjNativeStream[] = u"\1Ole10Native";
const char16_t kObjPresStream[] = u"\2OlePres000";

namespace {

// The class ids of our two classes. The package's is the system-wide one that other
// containers know; the media clip's is this program's own.
constexpr CLSID kPackageClass = {0x0003000C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr CLSID kMediaClipClass = {
    0x6D1C7E3A, 0x9B42, 0x4F0E, {0x8D, 0x61, 0x2C, 0x3B, 0x4A, 0x5D, 0x6E, 0x7F}};
constexpr std::uint32_t kCompObjHead = 0xFFFE0001;
constexpr std::uint32_t kPackageMark = 0x00030000;

// Reads little-endian fields, refusing (and staying refused) past the end.
class Cursor {
 public:
  Cursor(const ObjBytes& bytes, std::size_t at = 0) : b_(bytes), at_(at) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return ok_ ? b_.size() - at_ : 0; }
  std::uint32_t U32() {
    if (!need(4)) return 0;
    const std::uint32_t v = Le_Get32(b_.data(), at_);
    at_ += 4;
    return v;
  }
  std::uint16_t U16() {
    if (!need(2)) return 0;
    const std::uint16_t v = Le_Get16(b_.data(), at_);
    at_ += 2;
    return v;
  }
  bool Bytes(std::size_t n, ObjBytes* out) {
    if (!need(n)) return false;
    out->assign(b_.begin() + static_cast<std::ptrdiff_t>(at_),
                b_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    if (!need(n)) return false;
    at_ += n;
    return true;
  }
  // A length-prefixed 8-bit string; its terminator, when there, is not part of the text.
  bool Counted(std::string* out) {
    const std::uint32_t n = U32();
    ObjBytes text;
    if (!Bytes(n, &text)) return false;
    out->assign(text.begin(), std::find(text.begin(), text.end(), 0));
    return true;
  }
  // A zero-terminated 8-bit string.
  bool Terminated(std::string* out) {
    if (!ok_) return false;
    const auto end = std::find(b_.begin() + static_cast<std::ptrdiff_t>(at_), b_.end(), 0);
    if (end == b_.end()) return ok_ = false;
    out->assign(b_.begin() + static_cast<std::ptrdiff_t>(at_), end);
    at_ = static_cast<std::size_t>(end - b_.begin()) + 1;
    return true;
  }
  // A clipboard format: none, a standard number, or a registered name (kept as 0).
  bool Format(std::uint32_t* format) {
    const std::uint32_t mark = U32();
    *format = 0;
    if (mark == 0xFFFFFFFF || mark == 0xFFFFFFFE) {
      *format = U32();
    } else if (mark != 0) {
      if (!Skip(mark)) return false;
    }
    return ok_;
  }

 private:
  bool need(std::size_t n) {
    if (!ok_ || n > b_.size() - at_) ok_ = false;
    return ok_;
  }
  const ObjBytes& b_;
  std::size_t at_;
  bool ok_ = true;
};

void put32(ObjBytes* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(ObjBytes* b, const std::string& s) {
  b->insert(b->end(), s.begin(), s.end());
  b->push_back(0);
}
void put_counted(ObjBytes* b, const std::string& s) {
  put32(b, static_cast<std::uint32_t>(s.size() + 1));
  put_text(b, s);
}
void put_clsid(ObjBytes* b, const CLSID& c) {
  put32(b, c.Data1);
  b->push_back(static_cast<std::uint8_t>(c.Data2));
  b->push_back(static_cast<std::uint8_t>(c.Data2 >> 8));
  b->push_back(static_cast<std::uint8_t>(c.Data3));
  b->push_back(static_cast<std::uint8_t>(c.Data3 >> 8));
  b->insert(b->end(), c.Data4, c.Data4 + 8);
}

}  // namespace

bool ObjFormat_ReadCompObj(const ObjBytes& bytes, ObjCompObj* out) {
  Cursor c(bytes);
  if (c.U32() != kCompObjHead) return false;
  c.Skip(8);
  ObjBytes id;
  if (!c.Bytes(16, &id)) return false;
  out->clsid.Data1 = Le_Get32(id.data(), 0);
  out->clsid.Data2 = Le_Get16(id.data(), 4);
  out->clsid.Data3 = Le_Get16(id.data(), 6);
  std::memcpy(out->clsid.Data4, id.data() + 8, 8);
  std::uint32_t format = 0;
  if (!c.Counted(&out->user_type) || !c.Format(&format)) return false;
  // The program id is missing in the oldest records.
  if (c.left() >= 4 && !c.Counted(&out->prog_id)) out->prog_id.clear();
  return true;
}

bool ObjFormat_ReadNative(const ObjBytes& bytes, ObjBytes* native) {
  Cursor c(bytes);
  const std::uint32_t size = c.U32();
  return c.ok() && c.Bytes(size, native);
}

bool ObjFormat_ReadPackage(const ObjBytes& native, ObjPackage* out) {
  Cursor c(native);
  if (c.U16() != 2) return false;
  std::string temporary;
  if (!c.Terminated(&out->label) || !c.Terminated(&out->source_path)) return false;
  if (c.U32() != kPackageMark) return false;
  if (!c.Counted(&temporary)) return false;
  const std::uint32_t size = c.U32();
  return c.ok() && c.Bytes(size, &out->data);
}

bool ObjFormat_ReadPresentation(const ObjBytes& bytes, ObjPresentation* out) {
  Cursor c(bytes);
  if (!c.Format(&out->format)) return false;
  const std::uint32_t device = c.U32();
  if (!c.ok() || device < 4 || !c.Skip(device - 4)) return false;
  out->aspect = c.U32();
  c.Skip(12);  // lindex, advise flags, reserved
  out->width = static_cast<std::int32_t>(c.U32());
  out->height = static_cast<std::int32_t>(c.U32());
  const std::uint32_t size = c.U32();
  return c.ok() && c.Bytes(size, &out->data);
}

ObjBytes ObjFormat_CompObj(ObjClassKind kind) {
  ObjBytes b;
  put32(&b, kCompObjHead);
  put32(&b, 0x00000A03);
  put32(&b, 0xFFFFFFFF);
  put_clsid(&b, kind == ObjClassKind::kPackage ? kPackageClass : kMediaClipClass);
  put_counted(&b, ObjFormat_TypeName(kind));
  put32(&b, 0);
  put_counted(&b, kind == ObjClassKind::kPackage ? "Package" : "Genvora.MediaClip");
  put32(&b, 0x71B239F4);  // no 16-bit forms follow
  put32(&b, 0);
  put32(&b, 0);
  put32(&b, 0);
  return b;
}

ObjBytes ObjFormat_Native(const ObjBytes& native) {
  ObjBytes b;
  put32(&b, static_cast<std::uint32_t>(native.size()));
  b.insert(b.end(), native.begin(), native.end());
  return b;
}

ObjBytes ObjFormat_Package(const std::string& label, const std::string& source_path,
                           const ObjBytes& data) {
  ObjBytes b = {2, 0};
  put_text(&b, label);
  put_text(&b, source_path);
  put32(&b, kPackageMark);
  put_counted(&b, source_path);
  put32(&b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

ObjBytes ObjFormat_OleStream() {
  ObjBytes b;
  put32(&b, 0x02000001);
  for (int i = 0; i < 4; ++i) put32(&b, 0);
  return b;
}

ObjClassKind ObjFormat_ClassOf(const ObjCompObj& comp) {
  if (comp.clsid == kPackageClass) return ObjClassKind::kPackage;
  if (comp.clsid == kMediaClipClass || comp.user_type == "Media Clip")
    return ObjClassKind::kMediaClip;
  return ObjClassKind::kForeign;
}

bool ObjFormat_IsStaticClass(const CLSID& clsid) {
  // The system's static metafile and static DIB classes.
  constexpr CLSID kStaticMetafile = {0x00000315, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  constexpr CLSID kStaticDib = {0x00000316, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  return clsid == kStaticMetafile || clsid == kStaticDib;
}

const char* ObjFormat_TypeName(ObjClassKind kind) {
  switch (kind) {
    case ObjClassKind::kMediaClip:
      return "Media Clip";
    case ObjClassKind::kPackage:
      return "Package";
    default:
      return "";
  }
}

bool ObjFormat_IsClipName(const std::string& path) {
  static const char* const kEndings[] = {".wav",  ".mid",  ".midi", ".mp3",  ".ogg", ".oga",
                                         ".flac", ".avi",  ".mpg",  ".mpeg", ".mp4", ".mov",
                                         ".mkv",  ".webm", ".ogv",  ".au",   ".aif", ".aiff"};
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  for (const char* e : kEndings) {
    const std::size_t n = std::strlen(e);
    if (lower.size() > n && lower.compare(lower.size() - n, n, e) == 0) return true;
  }
  return false;
}

bool ObjFormat_ReadStream(IStorage* storage, const char16_t* name, ObjBytes* out,
                          std::uint64_t limit) {
  IStream* stream = nullptr;
  if (storage == nullptr ||
      FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
    return false;
  STATSTG stat{};
  bool ok = SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize <= limit;
  if (ok) {
    out->assign(static_cast<std::size_t>(stat.cbSize), 0);
    ULONG read = 0;
    ok = out->empty() ||
         (SUCCEEDED(stream->Read(out->data(), static_cast<ULONG>(out->size()), &read)) &&
          read == out->size());
  }
  stream->Release();
  return ok;
}

bool ObjFormat_WriteStream(IStorage* storage, const char16_t* name, const ObjBytes& bytes) {
  IStream* stream = nullptr;
  if (FAILED(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   &stream)))
    return false;
  ULONG written = 0;
  const bool ok =
      bytes.empty() ||
      (SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) &&
       written == bytes.size());
  stream->Release();
  return ok;
}
