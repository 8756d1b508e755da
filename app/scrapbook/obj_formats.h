// The streams of an embedded object's sub-storage in the standard embedded-object form, read and
// written byte by byte (every length read is bounded by the bytes there are):
//   "\1Ole"        20 bytes: u32 version 0x02000001, u32 flags 0, u32 update option 0, u32 0,
//                  u32 moniker size 0;
//   "\1CompObj"    u32 0xFFFE0001, u32 OS version, u32 0xFFFFFFFF, CLSID (16), then three
//                  length-prefixed 8-bit strings with their terminator: the user type, a
//                  clipboard format (or u32 0 / 0xFFFFFFFF and a number), the program id;
//   "\1Ole10Native" u32 size, then the object's own data: a media clip's data is its clip file;
//                  a package's is u16 2, label, source path (both zero-terminated), u32
//                  0x00030000, u32 length and the temporary path, u32 size and the file's bytes;
//   "\2OlePres000" a presentation: clipboard format (as above), u32 target device size (4 when
//                  none) and device, u32 aspect, lindex, advise flags, reserved, u32 width and
//                  height (HIMETRIC), u32 size and the data (a metafile for format 3, a packed
//                  DIB for 8).
// Objects of a class this program does not serve keep every stream as it was: only these
// readers look at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

using ObjBytes = std::vector<std::uint8_t>;

extern const char16_t kObjOleStream[];
extern const char16_t kObjCompObjStream[];
extern const char16_t kObjNativeStream[];
extern const char16_t kObjPresStream[];

// The classes this program serves itself; every other class is foreign.
enum class ObjClassKind { kForeign, kMediaClip, kPackage };

constexpr std::uint32_t kCfMetafilePict = 3;
constexpr std::uint32_t kCfDib = 8;

struct ObjCompObj {
  CLSID clsid{};
  std::string user_type, prog_id;
};
struct ObjPackage {
  std::string label, source_path;
  ObjBytes data;
};
struct ObjPresentation {
  std::uint32_t format = 0, aspect = 0;
  std::int32_t width = 0, height = 0;  // HIMETRIC
  ObjBytes data;
};

// False when the bytes do not hold a whole record (nothing is then trusted).
bool ObjFormat_ReadCompObj(const ObjBytes& bytes, ObjCompObj* out);
bool ObjFormat_ReadNative(const ObjBytes& bytes, ObjBytes* native);
bool ObjFormat_ReadPackage(const ObjBytes& native, ObjPackage* out);
bool ObjFormat_ReadPresentation(const ObjBytes& bytes, ObjPresentation* out);

ObjBytes ObjFormat_CompObj(ObjClassKind kind);
ObjBytes ObjFormat_Native(const ObjBytes& native);
ObjBytes ObjFormat_Package(const std::string& label, const std::string& source_path,
                           const ObjBytes& data);
ObjBytes ObjFormat_OleStream();

// The class of a class record: ours by class id or by the user type name.
ObjClassKind ObjFormat_ClassOf(const ObjCompObj& comp);
// A static picture (a metafile or a DIB kept as an object): there is no server for it anywhere,
// only its presentation.
bool ObjFormat_IsStaticClass(const CLSID& clsid);
// The short user type name of our classes ("Media Clip", "Package").
const char* ObjFormat_TypeName(ObjClassKind kind);
// Whether a file is a sound or video clip by its name's ending.
bool ObjFormat_IsClipName(const std::string& path);

// A stream of the storage whole, at most `limit` bytes; false when it is missing or larger.
bool ObjFormat_ReadStream(IStorage* storage, const char16_t* name, ObjBytes* out,
                          std::uint64_t limit);
bool ObjFormat_WriteStream(IStorage* storage, const char16_t* name, const ObjBytes& bytes);
