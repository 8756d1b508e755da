/*
 * Loads, stores, scales and paints scrapbook pictures by connecting the image library to the
 * object storage of a family file. The library works through a table of stream callbacks, each
 * handed a PicStreamRef whose key names the family file and the object. A callback that fails
 * keeps its error in the reference and answers with a plain failure code; once the library has
 * returned, the kept error is raised. The same key tells cached pictures apart, so Pic_StoreObject
 * invalidates the cache entry before it writes. Pic_InitCache must run before pictures are stored,
 * because it fills the factor table.
 */
#include "app/scrapbook/pic_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "app/archivedb/archive_db.h"
#include "app/scrapbook/obj_storage.h"
#include "app/store/object.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/transform.h"
#include "platform/le_bytes.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace {

// All zero until Pic_InitFactors has run; read through Pic_Factor, which keeps the index in range.
int g_factors[10];

PicStreamRef* AsRef(void* r) { return static_cast<PicStreamRef*>(r); }

// Releases what an open left behind: the stream, the sub-storage and the write buffer. Errors
// on the way are kept in the reference, the first one winning.
void ReleaseAll(PicStreamRef* ref) {
  FamilyFile* file = PicStreamRef_File(ref);
  const FileId id = PicStreamRef_FileId(ref);
  if (ref->stream != nullptr) {
    // The pointer is cleared before the close, so an error while closing cannot lead to a second
    // close of the same stream. The storage below is handled the same way, and only after the
    // stream inside it.
    IStream* stream = std::exchange(ref->stream, nullptr);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      ObjStg_CloseStream(file, id, ref->storage, ref->mode == 1 ? kObjThumbStream : kObjImageStream,
                         stream);
    });
    if (code != 0 && ref->caught == 0) ref->caught = code;
  }
  if (ref->storage != nullptr) {
    IStorage* storage = std::exchange(ref->storage, nullptr);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { ObjStg_Close(file, id, storage); });
    if (code != 0 && ref->caught == 0) ref->caught = code;
  }
  // Bytes still in the buffer are dropped here; StreamClose flushes them beforehand.
  if (ref->buffer != nullptr) Object_Delete(std::exchange(ref->buffer, nullptr));
  ref->buffered = 0;
}

// Runs one stream operation's work in its own frame; false (the error kept) when it failed.
template <typename Work>
bool Guarded(PicStreamRef* ref, Work work) {
  // The image library is the caller of these operations, so an error is stopped here instead of
  // unwinding through the library's code. Once one is kept, the later operations on the reference
  // refuse to work.
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0 && ref->caught == 0) ref->caught = code;
  return code == 0;
}

// Must run before a read or a seek moves the stream position, or the waiting bytes would be
// written in the wrong place.
void Flush(PicStreamRef* ref) {
  if (ref->buffered == 0) return;
  ObjStream_Write(ref->stream, ref->buffer, ref->buffered, nullptr);
  ref->buffered = 0;
}

// Mode 0 opens the picture's stream and mode 1 the thumbnail's. Another mode opens the storage
// alone, and reads, writes and seeks then fail because there is no stream.
void* StreamOpen(void* r, std::uint32_t flags, int mode) {
  PicStreamRef* ref = AsRef(r);
  if (ref->caught != 0) return nullptr;
  const bool ok = Guarded(ref, [&] {
    FamilyFile* file = PicStreamRef_File(ref);
    const FileId id = PicStreamRef_FileId(ref);
    ref->mode = mode;
    ref->storage = ObjStg_Open(file, id);
    if (mode == 0 || mode == 1)
      ref->stream =
          ObjStg_OpenStream(file, id, ref->storage, mode == 1 ? kObjThumbStream : kObjImageStream);
    // Cutting the stream to nothing keeps the tail of a longer old picture from surviving behind a
    // shorter new one. Only these opens get a buffer, which is why StreamWrite fails on a stream
    // opened just for reading.
    if ((flags & (kImgOpenCreate | kImgOpenTruncate)) != 0) {
      if (ref->stream != nullptr) ObjStream_SetSize(ref->stream, 0);
      ref->buffer = static_cast<unsigned char*>(Object_New(kPicWriteBuffer));
    }
    ref->buffered = 0;
  });
  if (!ok) {
    // The open may have failed halfway, for example with the storage open but no stream; whatever
    // exists by then is released.
    ReleaseAll(ref);
    return nullptr;
  }
  return ref;
}

std::uint16_t StreamRead(void* r, void* buffer, std::uint16_t n) {
  PicStreamRef* ref = AsRef(r);
  if (ref->caught != 0 || ref->stream == nullptr) return kImgIoFailed;
  ULONG got = 0;
  if (!Guarded(ref, [&] {
        Flush(ref);
        ObjStream_Read(ref->stream, buffer, n, &got);
      }))
    return kImgIoFailed;
  // Fewer bytes than asked for is no error here; the count fits 16 bits because n does.
  return static_cast<std::uint16_t>(got);
}

std::uint16_t StreamWrite(void* r, const void* data, std::uint16_t count) {
  PicStreamRef* ref = AsRef(r);
  if (ref->caught != 0 || ref->stream == nullptr || ref->buffer == nullptr) return kImgIoFailed;
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t n = count;
  // Whole buffers go to the stream as soon as they fill: the stream sees writes of exactly
  // 32,768 bytes, and the rest at the next read, seek or close.
  const bool ok = Guarded(ref, [&] {
    // With 30,000 bytes waiting and 5,000 arriving, 2,768 fill the buffer, it is written out, and
    // 2,232 remain for the copy after the loop. A write that fills the buffer exactly goes out at
    // once, so fewer than kPicWriteBuffer bytes are waiting afterwards.
    while (ref->buffered + n >= kPicWriteBuffer) {
      const std::uint32_t part = kPicWriteBuffer - ref->buffered;
      std::memcpy(ref->buffer + ref->buffered, p, part);
      ref->buffered = kPicWriteBuffer;
      ObjStream_Write(ref->stream, ref->buffer, kPicWriteBuffer, nullptr);
      ref->buffered = 0;
      p += part;
      n -= part;
    }
    std::memcpy(ref->buffer + ref->buffered, p, n);
    ref->buffered += n;
  });
  return ok ? count : kImgIoFailed;
}

std::int32_t StreamSeek(void* r, std::int32_t offset, int origin) {
  PicStreamRef* ref = AsRef(r);
  // Origins 0, 1 and 2 are passed on unchanged as the stream's own start, current and end.
  if (ref->caught != 0 || ref->stream == nullptr || origin < 0 || origin > 2) return -1;
  std::uint64_t at = 0;
  if (!Guarded(ref, [&] {
        Flush(ref);
        ObjStream_Seek(ref->stream, offset, static_cast<DWORD>(origin), &at);
      }))
    return -1;
  // A position beyond the signed 32-bit range cannot be returned, so it counts as a failure.
  return at > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(at);
}

std::uint16_t StreamClose(void* r) {
  PicStreamRef* ref = AsRef(r);
  // A failed flush is kept in the reference and the release still follows, so the stream and
  // storage are closed either way and the answer reports the failure.
  if (ref->caught == 0 && ref->stream != nullptr) Guarded(ref, [&] { Flush(ref); });
  ReleaseAll(ref);
  return ref->caught == 0 ? 0 : kImgIoFailed;
}

// Compares the whole key, family file and object together; 0 means the same picture.
int StreamCompare(const void* a, const void* b) {
  return std::memcmp(a, b, kPicKeyLength) == 0 ? 0 : 1;
}

// The family file alone: every cached picture of the file.
int PicStream_SameFile(const void* a, const void* b) {
  // Works because PicStreamRef_Make puts the family file pointer at the front of the key.
  return std::memcmp(a, b, sizeof(FamilyFile*)) == 0 ? 0 : 1;
}

const OTImgStreamOps kPicStreamOps = {StreamOpen,  StreamRead,    StreamWrite,  StreamSeek,
                                      StreamClose, StreamCompare, kPicKeyLength};

// What a library call that used the table answers: the stream operation's caught error first,
// then the library's own result.
void RaiseResult(const PicStreamRef& ref, ImgResult result) {
  if (ref.caught != 0) ErrorLongJmp(ref.caught);
  switch (result) {
    case ImgResult::kOk:
      return;
    case ImgResult::kNoMemory:
      Error(kErrHeapExhausted, 0);
      return;
    // Results other than success and lack of memory, such as a picture that is too large, are
    // raised as undecodable.
    default:
      Error(kErrPicUndecodable, 0);
  }
}

// Runs a load into image; on any error the descriptor is left empty before it unwinds on.
template <typename Work>
void LoadGuarded(PicImage* image, Work work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  if (code != 0) {
    Pic_Unload(image);
    ErrorLongJmp(code);
  }
}

// Drops the pixels and the incomplete mark but leaves the other fields, such as the size, in
// place.
void ReleaseMemImage(PicImage* image) {
  if ((image->flags & kImgIncomplete) != 0 || image->memory) {
    image->memory.reset();
    image->address = nullptr;
    image->flags = static_cast<std::uint16_t>(image->flags & ~kImgIncomplete);
  }
}

}  // namespace

PicStreamRef PicStreamRef_Make(FamilyFile* file, FileId id) {
  PicStreamRef ref;
  // The key is the raw bytes of the pointer followed by the object id. Readers and compare
  // functions depend on that order, and the key has to stay at the start of PicStreamRef because
  // they are handed the address of the reference itself.
  std::memcpy(ref.key, &file, sizeof file);
  FileId_Store(ref.key + sizeof file, id);
  return ref;
}

FamilyFile* PicStreamRef_File(const void* ref) {
  FamilyFile* file;
  std::memcpy(&file, ref, sizeof file);
  return file;
}

FileId PicStreamRef_FileId(const void* ref) {
  return FileId_Load(static_cast<const unsigned char*>(ref) + sizeof(FamilyFile*));
}

const OTImgStreamOps* Pic_StreamOps() { return &kPicStreamOps; }

void Pic_InitFactors() {
  const int factors[10] = {2, 3, 11, 20, 28, 35, 40, 67, 77, 85};
  std::copy(std::begin(factors), std::end(factors), g_factors);
}

// Level 4 gives 28; a level above 9 is treated as 9 and gives 85.
int Pic_Factor(unsigned level) { return g_factors[std::min(level, 9u)]; }

int Pic_StoreFormat(const PicImage* image) {
  // The size test comes first, so a picture of 7 by 200 pixels gets format 1 even when it has one
  // bit per pixel.
  if (image->width < 8 || image->height < 8) return 1;
  return image->bits == 1 ? 10 : 3;
}

void Pic_InitCache() {
  OTImg_Init();
  OTImg_SetPaintThreshold(10, 10);
  OTImg_SetThumbnailThreshold(96, 96);
  const std::int32_t size = Ini_GetLong("Options", "ImageCacheSize", 4194304);
  // A negative setting becomes 0; converted directly to an unsigned size it would turn into a huge
  // cache limit.
  OTImg_SetCacheSize(size > 0 ? static_cast<std::size_t>(size) : 0);
  Pic_InitFactors();
  // A failed allocation asks the cache to give its memory back.
  FunctionSet_OTImg_DeallocCacheMem([](int) { OTImg_DeallocCacheMem(0); });
}

void Pic_Shutdown() {
  // The callback is taken out first, so a failed allocation during or after the cleanup cannot
  // call into the library's cache.
  FunctionSet_OTImg_DeallocCacheMem(nullptr);
  OTImg_Cleanup();
}

void Pic_GetSize(const PicImage* image, std::uint32_t* width, std::uint32_t* height) {
  *width = image->width;
  *height = image->height;
}
int Pic_GetDepth(const PicImage* image) { return image->bits; }
void Pic_Reset(PicImage* image) { *image = PicImage{}; }
bool Pic_IsEmpty(const PicImage* image) {
  // An incomplete image does not count as empty, even without pixels. Otherwise both the memory
  // and the address must be present.
  return (image->flags & kImgIncomplete) == 0 && !(image->memory && image->address != nullptr);
}
void Pic_Unload(PicImage* image) {
  OTImg_Unload(image);
  OTImg_InvalMemImg(image);
}

ImgResult Pic_Info(const char* file, OTImgInfo* info) { return OTImg_Info(nullptr, file, info); }
std::size_t Pic_MemSize(const char* file) { return OTImg_MemSize(nullptr, file); }

void Pic_CreateImage(PicImage* image, const char* file) { Pic_CreatePreview(image, file, 0, 0); }

void Pic_CreatePreview(PicImage* image, const char* file, std::uint32_t width,
                       std::uint32_t height) {
  Pic_Reset(image);
  const ImgResult r = OTImg_CreateScaled(file, image, width, height);
  if (r != ImgResult::kOk) {
    // The descriptor is emptied before the error is raised, because control does not come back
    // from Error.
    Pic_Unload(image);
    Error(r == ImgResult::kNoMemory ? kErrHeapExhausted : kErrPicUndecodable, 0);
  }
}

void Pic_ThumbSize(std::uint32_t width, std::uint32_t height, std::uint32_t* tw,
                   std::uint32_t* th) {
  // 96 is the same figure that Pic_InitCache sets as the thumbnail threshold.
  gvx::imaging::ThumbSize(width, height, 96, tw, th);
}

void Pic_MakeThumbnail(const PicImage* image, PicImage* thumb) {
  std::uint32_t tw, th;
  Pic_ThumbSize(image->width, image->height, &tw, &th);
  OTImg_Copy(image, thumb, static_cast<int>(tw), static_cast<int>(th));
}

namespace {
void CreateFromStream(PicImage* image, FamilyFile* file, FileId id, int index) {
  Pic_Reset(image);
  // Index 0 loads the picture and 1 the thumbnail, matching the mode that StreamOpen receives. The
  // reset above gives the clean-up after an error a clean descriptor to unload.
  LoadGuarded(image, [&] {
    PicStreamRef ref = PicStreamRef_Make(file, id);
    RaiseResult(ref, OTImg_Create(&kPicStreamOps, &ref, nullptr, image, index));
  });
}
}  // namespace

void Pic_Create(PicImage* image, FamilyFile* file, FileId id) {
  CreateFromStream(image, file, id, 0);
}
void Pic_CreateThumb(PicImage* image, FamilyFile* file, FileId id) {
  CreateFromStream(image, file, id, 1);
}

void Pic_StoreObject(FamilyFile* file, FileId id, const PicImage* picture, const PicImage* thumb,
                     unsigned level) {
  PicImage local;
  PicStreamRef ref = PicStreamRef_Make(file, id);
  // Without this a cached copy of the old contents could still be painted after the store.
  OTImg_Invalidate(&kPicStreamOps, &ref);
  // The guard covers only local, the thumbnail made here; the caller's picture and thumb are not
  // unloaded when a store fails.
  LoadGuarded(&local, [&] {
    if (picture != nullptr) {
      RaiseResult(ref, OTImg_Store(&kPicStreamOps, &ref, picture, Pic_StoreFormat(picture), 0,
                                   Pic_Factor(level)));
    }
    const PicImage* small = thumb;
    // A picture without a thumbnail gets one made from it. A thumbnail without a picture is stored
    // alone, and the picture's stream is not touched.
    if (small == nullptr && picture != nullptr) {
      Pic_MakeThumbnail(picture, &local);
      small = &local;
    }
    if (small != nullptr) RaiseResult(ref, OTImg_Store(&kPicStreamOps, &ref, small, 1, 1, 0));
  });
  Pic_Unload(&local);
}

void Pic_StoreObjectEx(FamilyFile* file, FileId id, const PicImage* picture, const char* target) {
  if (picture == nullptr) return;
  PicStreamRef ref = PicStreamRef_Make(file, id);
  // Format and factor are fixed here, whatever the picture's size or depth; 77 is what Pic_Factor
  // gives for level 8.
  RaiseResult(ref, OTImg_StoreEx(&kPicStreamOps, &ref, picture, 3, 0, 77, target));
}

void Pic_StoreFromDIB(HGLOBAL dib, FamilyFile* file, FileId id, std::uint32_t* width,
                      std::uint32_t* height, unsigned level) {
  PicImage image;
  LoadGuarded(&image, [&] {
    const ImgResult r = OTImg_DIBToImg(dib, &image);
    if (r != ImgResult::kOk)
      Error(r == ImgResult::kNoMemory ? kErrHeapExhausted : kErrPicUndecodable, 0);
    Pic_StoreObject(file, id, &image, nullptr, level);
  });
  // The size is read before the unload, and only when both pointers are given. After an error
  // neither is written, since LoadGuarded does not return.
  if (width != nullptr && height != nullptr) Pic_GetSize(&image, width, height);
  Pic_Unload(&image);
}

namespace {
void FromDDB(HDC dc, HBITMAP bitmap, HPALETTE palette, PicImage* image) {
  const ImgResult r = OTImg_DDBToImg(dc, bitmap, image, 0, 0, palette);
  if (r != ImgResult::kOk)
    Error(r == ImgResult::kNoMemory ? kErrHeapExhausted : kErrPicUndecodable, 0);
}
}  // namespace

void Pic_StoreFromDDB(HDC dc, HBITMAP bitmap, FamilyFile* file, FileId id, std::uint32_t* width,
                      std::uint32_t* height, unsigned level, HPALETTE palette) {
  PicImage image;
  LoadGuarded(&image, [&] {
    FromDDB(dc, bitmap, palette, &image);
    Pic_StoreObject(file, id, &image, nullptr, level);
  });
  if (width != nullptr && height != nullptr) Pic_GetSize(&image, width, height);
  ReleaseMemImage(&image);
}

void Pic_StoreThumbFromDDB(HDC dc, HBITMAP bitmap, FamilyFile* file, FileId id, HPALETTE palette) {
  PicImage image;
  LoadGuarded(&image, [&] {
    FromDDB(dc, bitmap, palette, &image);
    // The bitmap is passed as the finished thumbnail, so it is stored at its own size without
    // scaling.
    Pic_StoreObject(file, id, nullptr, &image, 0);
  });
  ReleaseMemImage(&image);
}

HGLOBAL Pic_ObjectToDIB(FamilyFile* file, FileId id) {
  PicImage image;
  Pic_Create(&image, file, id);
  HGLOBAL dib = OTImg_ImgToDIB(&image);
  // The pixels are released before the result is checked, so the error below does not leave them
  // behind.
  Pic_Unload(&image);
  if (dib == nullptr) Error(kErrHeapExhausted, 0);
  return dib;
}

void Pic_PaintCorrupt(HDC dc, const RECT* r) {
  // The mark is square, centred in the rectangle: a grey field crossed out in red.
  const int w = r->right - r->left, h = r->bottom - r->top;
  // In a rectangle of 100 by 60 the side is 60, the box starts 20 from the left edge, and the pen
  // is 60 / 16 = 3 wide.
  const int side = std::min(w, h);
  if (side <= 0) return;
  const RECT box = {r->left + (w - side) / 2, r->top + (h - side) / 2,
                    r->left + (w - side) / 2 + side, r->top + (h - side) / 2 + side};
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &box, grey);
  DeleteObject(grey);
  HPEN red = CreatePen(PS_SOLID, std::max(1, side / 16), RGB(200, 0, 0));
  HGDIOBJ old = SelectObject(dc, red);
  MoveToEx(dc, box.left, box.top, nullptr);
  LineTo(dc, box.right - 1, box.bottom - 1);
  MoveToEx(dc, box.right - 1, box.top, nullptr);
  LineTo(dc, box.left, box.bottom - 1);
  // GDI does not delete a pen that is still selected, so the old one goes back in first.
  SelectObject(dc, old);
  DeleteObject(red);
}

void Pic_PaintStored(DrawCtx* ctx, FamilyFile* file, FileId id, const RECT* rect, int index,
                     int contrast, int adjustment) {
  G32Device* device = ctx->dc;
  int dw = G32_DeviceWid(device, rect->right - rect->left);
  int dh = G32_DeviceHgt(device, rect->bottom - rect->top);
  // Checked before the branches below set both sizes to 0, where 0 no longer means an empty
  // rectangle but leaves the scaling to the device.
  if (dw == 0 || dh == 0) return;
  int mode, depth = ctx->color_depth;
  if (ctx->is_metafile) {
    mode = 3;
    dw = dh = 0;
  } else if (ctx->is_display) {
    mode = 1;
  } else {
    mode = 2;
    depth = Ini_GetInt("Options", "PrintColorDepth", 24);
    // A setting of 0 falls back on the colour depth of the drawing context.
    if (depth == 0) depth = ctx->color_depth;
    // Printers scale the whole picture themselves unless told otherwise.
    if (Ini_GetBool("Options", "PrintStretch", 1)) dw = dh = 0;
  }
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  G32_LPtoDP(device, corners, 2);
  const RECT target = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  PicStreamRef ref = PicStreamRef_Make(file, id);
  const ImgResult r =
      OTImg_Paint(device->dc, depth, &kPicStreamOps, &ref, &target, std::abs(dw), std::abs(dh),
                  index, mode, ctx->is_display ? 0 : 1, contrast, adjustment);
  // Must come before the result is looked at: a storage error also makes the library fail, and
  // would otherwise be shown as a corrupt picture instead of being raised.
  if (ref.caught != 0) ErrorLongJmp(ref.caught);
  if (r == ImgResult::kUndecodable || r == ImgResult::kTooLarge) {
    // A picture that cannot be decoded shows the mark; its stored bytes stay as they are.
    Pic_PaintCorrupt(device->dc, &target);
    return;
  }
  RaiseResult(ref, r);
}

void Pic_InvalidateObject(FamilyFile* file, FileId id) {
  PicStreamRef ref = PicStreamRef_Make(file, id);
  OTImg_Invalidate(&kPicStreamOps, &ref);
}

void Pic_InvalidateFile(FamilyFile* file) {
  // The table's compare, for this one call, tells pictures apart by family file alone.
  OTImgStreamOps by_file = kPicStreamOps;
  by_file.compare = PicStream_SameFile;
  // Object 0 is only a filler, since the compare function set above never looks past the family
  // file.
  PicStreamRef ref = PicStreamRef_Make(file, 0);
  OTImg_Invalidate(&by_file, &ref);
}

// Paints an image already in memory, straight from its descriptor, so no stream reference or kept
// error is involved.
void Pic_Paint(DrawCtx* ctx, const RECT* rect, const PicImage* image) {
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  G32_LPtoDP(ctx->dc, corners, 2);
  const RECT target = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  OTImg_PaintBitmap(ctx->dc->dc, &target, image, 1, 0, image->height, nullptr);
}

void Pic_PaintMemImg(HDC dc, const PicImage* picture, const RECT* rect) {
  OTImg_PaintMemImg(dc, GetDeviceCaps(dc, BITSPIXEL), picture, rect, 0);
}

HBITMAP Pic_LoadGuarded(HDC dc, const PicImage* image, int width, int height) {
  PicImage copy;
  HBITMAP bitmap = nullptr;
  LoadGuarded(&copy, [&] {
    OTImg_Copy(image, &copy, width, height);
    // An unfinished copy raises an error, so no bitmap is made from part of a picture; the guard
    // then unloads the copy.
    if ((copy.flags & kImgIncomplete) != 0) Error(kErrPicIncomplete, 0);
    bitmap = OTImg_ImgToDDB(dc, &copy);
  });
  Pic_Unload(&copy);
  return bitmap;
}

// Reads a picture from an archive record. A failed read raises an error, whereas a record that is
// empty, larger than kPicArchiveMaxBytes or not decodable returns normally with the image left
// empty, so callers have to test with Pic_IsEmpty.
void Pic_LoadFromFile(PicImage* image, void* archive, std::uint32_t field, std::uint32_t entry) {
  Pic_Reset(image);
  auto* index = static_cast<AdbIndex*>(archive);
  AdbRecord* record = nullptr;
  if (index == nullptr ||
      AdbRecord_Open(index, static_cast<int>(field), static_cast<std::int32_t>(entry), 0,
                     &record) != kAdbOk) {
    Error(kErrPicArchive, 0);
  }
  std::uint32_t length = 0;
  std::vector<unsigned char> bytes;
  int code = AdbRecord_GetLength(index, record, &length);
  // A page larger than any picture file the readers take is no picture; it is never read whole.
  if (code == kAdbOk && length > 0 && length <= kPicArchiveMaxBytes) {
    try {
      bytes.resize(length);
    } catch (const std::bad_alloc&) {
      // The record is closed here because Error does not return to the close further down.
      AdbRecord_Close(index, record);
      Error(kErrNoMemory, 0);
    }
    std::uint32_t got = length;
    code = AdbRecord_GetText(index, record, bytes.data(), &got);
    // Receiving fewer bytes than the announced length counts as a failed read, not as a shorter
    // picture.
    if (code == kAdbOk && got != length) code = kAdbEndOfRecord;
  }
  AdbRecord_Close(index, record);
  // The CD could not be read (taken out or exchanged while it was read).
  if (code != kAdbOk) Error(kErrPicArchive, 0);
  // Reached with no bytes when the length was 0 or over the limit.
  if (bytes.empty()) return;
  gvx::imaging::Image decoded;
  if (gvx::imaging::Decode(bytes.data(), bytes.size(), decoded) != gvx::imaging::Status::kOk) {
    return;
  }
  OTImg_FromImage(std::move(decoded), image);
}
