// The records the program keeps inside object sub-storages, field by field, and the checker's
// tests of them.
//
// ATTCHDATA, the first 802 bytes of "\3OBJDATA.DB" (pictures), little-endian:
//   0 u16 id 0x9300, 2 u16 wSize 802, 4 u16 wVersion 0, 6 u16 ATTCHTYPE, 8 u16 FILEID high,
//   10 u32 FILEID low, 14 u16 uCompression 0-9, then by type:
//   types 3, 4: 16 wzFileName (260 16-bit characters, zero-terminated), 536-801 zero;
//   type 6: 16 disc id (12 characters), 40 u16 image number, 42 wzImgFileName (260), 562 u16
//     PCDres 0-6, 564 u16 PCDform 0-13, 566-801 zero;
//   others: 16-801 zero.
//
// OBJSITEDATA, the first 132 bytes of "\3OBJSITE.DB" (embedded objects):
//   0 u16 id 0x9300, 2 u16 wSize 132, 4 u16 wVersion 0, 6 i32 cx, 10 i32 cy (HIMETRIC), 14 i32
//   cx, 18 i32 cy (pixels), 22 u32 dwDrawAspect 1 or 4, 26 CLSID (16), 42 type name (32 16-bit
//   characters), 106-131 zero. The older form (wSize 128) has i16 pixel sides at 14 and 16, the
//   aspect at 18, the class at 22 and the type name at 38; it is converted when read.
//
// Contrast (ATTCH_CONTRAST): byte s is contrast s for 0-100 and 100 - s for 101-200.
#pragma once

#include <array>
#include <cstdint>

#include "app/store/object_store.h"

struct FamilyFile;
struct CheckContext;

constexpr std::uint16_t kObjRecordId = 0x9300;
constexpr std::size_t kAttchDataBytes = 802;
constexpr std::size_t kObjSiteBytes = 132;
constexpr std::size_t kObjSiteOldBytes = 128;

constexpr std::size_t kAdId = 0;
constexpr std::size_t kAdSize = 2;
constexpr std::size_t kAdVersion = 4;
constexpr std::size_t kAdType = 6;
constexpr std::size_t kAdFileIdHigh = 8;
constexpr std::size_t kAdFileIdLow = 10;
constexpr std::size_t kAdCompression = 14;
constexpr std::size_t kAdFileName = 16;     // types 3, 4: 520 bytes
constexpr std::size_t kAdFileTail = 536;    // types 3, 4: zero to the end
constexpr std::size_t kAdDiscId = 16;       // type 6: 24 bytes
constexpr std::size_t kAdImageNumber = 40;  // type 6
constexpr std::size_t kAdImgFileName = 42;  // type 6: 520 bytes
constexpr std::size_t kAdPcdRes = 562;      // type 6
constexpr std::size_t kAdPcdForm = 564;     // type 6
constexpr std::size_t kAdPcdTail = 566;     // type 6: zero to the end
constexpr std::size_t kAdNameBytes = 520;

constexpr std::size_t kOsId = 0;
constexpr std::size_t kOsSize = 2;
constexpr std::size_t kOsVersion = 4;
constexpr std::size_t kOsExtentCx = 6;
constexpr std::size_t kOsExtentCy = 10;
constexpr std::size_t kOsPixelCx = 14;
constexpr std::size_t kOsPixelCy = 18;
constexpr std::size_t kOsAspect = 22;
constexpr std::size_t kOsClass = 26;
constexpr std::size_t kOsTypeName = 42;
constexpr std::size_t kOsTail = 106;

using AttchData = std::array<unsigned char, kAttchDataBytes>;
using ObjSiteData = std::array<unsigned char, kObjSiteBytes>;

// A new record: zero, id, size, version 0, the type and the attachment's FILEID.
void AttchData_Init(FamilyFile* file, std::uint32_t attachment, std::uint16_t type, AttchData* out);
// Reads the attachment's record (an empty stream leaves out as it was); writes it with the
// attachment's current FILEID.
void Attch_ReadData(FamilyFile* file, std::uint32_t attachment, AttchData* out);
void Attch_WriteData(FamilyFile* file, std::uint32_t attachment, AttchData* record);
// The object's site record, an older one converted and written back in the newer form.
void ObjSiteData_Load(FamilyFile* file, FileId id, ObjSiteData* out);
// Converts an older record in place (wSize 128); true when it did.
bool ObjSiteData_Upgrade(ObjSiteData* record);

// The checker's tests (bases 43000 and 42000).
void AttchData_Check(CheckContext* checker, std::uint32_t base, std::uint64_t id,
                     std::uint32_t attachment);
void ObjSiteData_Check(CheckContext* checker, std::uint32_t base, std::uint64_t id);

// The stored contrast byte of a contrast -100..100, and back.
constexpr std::uint8_t Contrast_ToByte(int c) {
  return static_cast<std::uint8_t>(c >= 0 ? c : 100 - c);
}
constexpr int Contrast_FromByte(std::uint8_t s) { return s <= 100 ? s : 100 - s; }

// 8-bit text widened (zero-extended) or narrowed (low bytes) into one static buffer each, at
// most 776 characters; a result stays valid until the next call of the same routine.
const char16_t* Text_ToWideStatic(const char* text);
const char* Text_FromWideStatic(const char16_t* text);

// Fills the checker's hooks for the two records.
void AttchData_InitModule();
