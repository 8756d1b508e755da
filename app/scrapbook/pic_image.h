// Picture objects: the thin layer between the program and the imaging library. A picture lives
// in its object's sub-storage in two streams only the library reads and writes ("\3IMAGE.DB",
// stream index 0, and "\3THUMBNAIL.DB", index 1); the library reaches them through
// PicStreamOps, whose operations go through the object storage cache and catch every error, so
// that a storage failure inside the library comes back here and is raised again as the same
// error once the library returns.
//
// PicStreamRef: its first 14 bytes are the key the library caches pictures by, packed without
// gaps: the family file (a pointer, 8 bytes) and the FILEID (u16 high part, u32 low part).
//
// Store formats: 1 (PNG) for a picture under 8 pixels on a side, 10 (PNG, two colours kept) for
// 1 bit a pixel, else 3 (JPEG, the factor of the attachment's compression level 0-9).
//
// Numbered errors: 451 an undecodable picture (painting shows the corrupt-picture mark instead),
// 442 a guarded load whose copy came back incomplete, 101 an archive record that could not be
// read; storage errors as the object storage cache raises them.
#pragma once

#include <array>
#include <cstdint>

#include "app/store/object_store.h"
#include "platform/imaging/otimg.h"
#include "platform/storage/storage.h"

struct FamilyFile;
struct DrawCtx;

using PicImage = OTImgDesc;

constexpr std::int32_t kErrPicUndecodable = 451;
constexpr std::int32_t kErrPicIncomplete = 442;
constexpr std::int32_t kErrPicArchive = 101;

constexpr std::uint16_t kPicKeyLength = sizeof(FamilyFile*) + 6;
constexpr std::uint32_t kPicWriteBuffer = 32768;

struct PicStreamRef {
  unsigned char key[kPicKeyLength];
  IStorage* storage = nullptr;
  IStream* stream = nullptr;
  unsigned char* buffer = nullptr;  // kPicWriteBuffer bytes while open for writing
  std::uint32_t buffered = 0;
  std::int32_t caught = 0;
  int mode = -1;
};

// A reference to the object's streams (no storage, stream, buffer or error yet).
PicStreamRef PicStreamRef_Make(FamilyFile* file, FileId id);
FamilyFile* PicStreamRef_File(const void* ref);
FileId PicStreamRef_FileId(const void* ref);
// The table handed to the library with every object-picture call.
const OTImgStreamOps* Pic_StreamOps();

// The compression factors of levels 0-9: 2, 3, 11, 20, 28, 35, 40, 67, 77, 85.
void Pic_InitFactors();
int Pic_Factor(unsigned level);
// The store format of a picture (above).
int Pic_StoreFormat(const PicImage* image);

// Start-up and shutdown: the library, its thresholds, its cache size ([Options] ImageCacheSize,
// default 4,194,304 bytes) and the memory-release callback.
void Pic_InitCache();
void Pic_Shutdown();

void Pic_GetSize(const PicImage* image, std::uint32_t* width, std::uint32_t* height);
int Pic_GetDepth(const PicImage* image);
void Pic_Reset(PicImage* image);
bool Pic_IsEmpty(const PicImage* image);
void Pic_Unload(PicImage* image);
// A picture file: its sides and depth, the memory it takes loaded, the picture itself (451 when
// it cannot be decoded).
ImgResult Pic_Info(const char* file, OTImgInfo* info);
std::size_t Pic_MemSize(const char* file);
void Pic_CreateImage(PicImage* image, const char* file);
// The same for a preview no smaller than width x height: large photographs decode at a fraction.
void Pic_CreatePreview(PicImage* image, const char* file, std::uint32_t width,
                       std::uint32_t height);
void Pic_ThumbSize(std::uint32_t width, std::uint32_t height, std::uint32_t* tw, std::uint32_t* th);
void Pic_MakeThumbnail(const PicImage* image, PicImage* thumb);

// Stored pictures of an object.
void Pic_Create(PicImage* image, FamilyFile* file, FileId id);
// Loads the thumbnail (stream index 1).
void Pic_CreateThumb(PicImage* image, FamilyFile* file, FileId id);
void Pic_StoreObject(FamilyFile* file, FileId id, const PicImage* picture, const PicImage* thumb,
                     unsigned level);
void Pic_StoreObjectEx(FamilyFile* file, FileId id, const PicImage* picture, const char* target);
void Pic_StoreFromDIB(HGLOBAL dib, FamilyFile* file, FileId id, std::uint32_t* width,
                      std::uint32_t* height, unsigned level);
void Pic_StoreFromDDB(HDC dc, HBITMAP bitmap, FamilyFile* file, FileId id, std::uint32_t* width,
                      std::uint32_t* height, unsigned level, HPALETTE palette);
void Pic_StoreThumbFromDDB(HDC dc, HBITMAP bitmap, FamilyFile* file, FileId id, HPALETTE palette);
HGLOBAL Pic_ObjectToDIB(FamilyFile* file, FileId id);
// Paints the stored picture (0) or thumbnail (1) into the drawing context's rectangle (its
// logical units); a picture that cannot be decoded paints the corrupt-picture mark.
void Pic_PaintStored(DrawCtx* ctx, FamilyFile* file, FileId id, const RECT* rect, int index,
                     int contrast, int adjustment);
void Pic_InvalidateObject(FamilyFile* file, FileId id);
void Pic_InvalidateFile(FamilyFile* file);

// Pictures in memory.
void Pic_Paint(DrawCtx* ctx, const RECT* rect, const PicImage* image);
void Pic_PaintMemImg(HDC dc, const PicImage* picture, const RECT* rect);
HBITMAP Pic_LoadGuarded(HDC dc, const PicImage* image, int width, int height);

// The page image of an archive-CD record: the bytes of the entry's record (archive: the open
// AdbIndex) decoded by any reader of the library. 101 when the record cannot be read (the CD was
// taken out or exchanged); a record of no picture the library reads, or past the size bound,
// leaves the picture empty, as does one without bytes.
constexpr std::uint32_t kPicArchiveMaxBytes = 128u << 20;
void Pic_LoadFromFile(PicImage* image, void* archive, std::uint32_t field, std::uint32_t entry);

// The corrupt-picture mark, fitted into a device rectangle.
void Pic_PaintCorrupt(HDC dc, const RECT* device_rect);
