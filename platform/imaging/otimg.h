// The imaging library's interface as the picture layer calls it: a picture descriptor that the
// caller owns and the library fills, the library's start and its size-bounded cache of decoded
// pictures, loading through a table of stream operations (or from a file), storing in the
// library's stream forms, painting on any device context, editing in place and conversions to
// and from DIBs and bitmaps.
//
// Stream forms, what the picture and thumbnail streams hold: a whole PNG file (formats 1 and 10;
// 10 keeps a 1-bit picture as a 2-colour file) or a whole JPEG file (format 3, quality 100 -
// factor). Any picture file a reader knows is accepted when loading, so a stream of an unknown
// form is simply undecodable.
//
// The library knows nothing of numbered errors: each call answers an ImgResult, and a stream
// operation that failed answers kImgStream, so that the caller can raise what the stream
// operation caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/imaging/image.h"
#include "platform/win/gdi_types.h"

enum class ImgResult {
  kOk,
  kUndecodable,  // not a picture, or damaged (the picture layer's 451)
  kTooLarge,     // sides or decoded size beyond the readers' bounds (also 451)
  kNoMemory,
  kStream,  // a stream operation failed
};

// Bit 0 of the flag word: the picture is incomplete, a copy or conversion that could not be
// made whole (its pixels are not to be used).
constexpr std::uint16_t kImgIncomplete = 0x0001;

struct OTImgDesc {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t bits = 0;
  std::uint16_t flags = 0;
  // The memory image: the decoded picture and the address of its first pixel. Pictures may be
  // shared with the library's cache; editing copies first.
  std::shared_ptr<const gvx::imaging::Image> memory;
  const void* address = nullptr;
};

// Open flags of the stream table's open operation.
constexpr std::uint32_t kImgOpenRead = 0x0000;
constexpr std::uint32_t kImgOpenCreate = 0x0100;
constexpr std::uint32_t kImgOpenTruncate = 0x0200;
constexpr std::uint16_t kImgIoFailed = 0xFFFF;

// The table through which the library reads and writes a caller's streams. The reference's first
// key_length bytes are its key: the cache keeps a copy of them and tells keys apart by compare.
struct OTImgStreamOps {
  void* (*open)(void* ref, std::uint32_t flags, int mode);                 // the reference, or null
  std::uint16_t (*read)(void* ref, void* buffer, std::uint16_t n);         // kImgIoFailed
  std::uint16_t (*write)(void* ref, const void* buffer, std::uint16_t n);  // kImgIoFailed
  std::int32_t (*seek)(void* ref, std::int32_t offset, int origin);        // -1 on failure
  std::uint16_t (*close)(void* ref);                                       // 0, or kImgIoFailed
  int (*compare)(const void* a, const void* b);  // 0 the same; null: nothing is cached
  std::uint16_t key_length;
};

struct OTImgInfo {
  std::uint32_t width = 0, height = 0;
  std::uint8_t bits = 0;
};

// Life and cache.
void OTImg_Init();
void OTImg_SetPaintThreshold(int width, int height);
void OTImg_SetThumbnailThreshold(int width, int height);
void OTImg_SetCacheSize(std::size_t bytes);
void OTImg_Cleanup();
// Gives cache memory back down to `keep` bytes (0: everything); the bytes freed.
std::size_t OTImg_DeallocCacheMem(std::size_t keep);
std::size_t OTImg_CacheBytes();
std::size_t OTImg_CacheCount();

// Loading. With ops, the stream of `index` (0 picture, 1 thumbnail) through the table, from the
// cache when it holds it; without, the named file.
ImgResult OTImg_Create(const OTImgStreamOps* ops, void* ref, const char* file, OTImgDesc* image,
                       int index);
// The named file decoded at a reduced scale where its format allows (JPEG), keeping both sides
// at least min_width by min_height (or the picture's own): for previews of large photographs.
ImgResult OTImg_CreateScaled(const char* file, OTImgDesc* image, std::uint32_t min_width,
                             std::uint32_t min_height);
ImgResult OTImg_Info(const OTImgStreamOps* ops, const char* file, OTImgInfo* info);
// The memory a picture file takes once loaded; 0 when it cannot be read.
std::size_t OTImg_MemSize(const OTImgStreamOps* ops, const char* file);
// A descriptor holding the given decoded picture.
void OTImg_FromImage(gvx::imaging::Image image, OTImgDesc* out);

// Storing in a stream form (above) with a factor 0-100.
ImgResult OTImg_Store(const OTImgStreamOps* ops, void* ref, const OTImgDesc* image, int format,
                      int index, int factor);
// The same picture form written to a file instead of the stream.
ImgResult OTImg_StoreEx(const OTImgStreamOps* ops, void* ref, const OTImgDesc* image, int format,
                        int index, int factor, const char* target_file);
// The stream form's bytes, for callers that keep them elsewhere.
std::vector<unsigned char> OTImg_Encode(const OTImgDesc* image, int format, int factor);
// Drops every cached picture whose key compares equal to the reference's.
void OTImg_Invalidate(const OTImgStreamOps* ops, void* ref);

// Painting. Stored pictures (through the table, cached): mode 1 screen, 2 printer, 3 metafile;
// a device size of 0 x 0 hands the whole picture to the context (printers scale it
// themselves); otherwise it is scaled here first. Contrast and the adjustment (a brightness),
// both -100..100, are applied to a copy.
ImgResult OTImg_Paint(HDC dc, int depth, const OTImgStreamOps* ops, void* ref, const RECT* rect,
                      int device_width, int device_height, int index, int mode, int not_display,
                      int contrast, int adjustment);
ImgResult OTImg_PaintEx(HDC dc, int depth, const OTImgStreamOps* ops, void* ref, const RECT* rect,
                        int device_width, int device_height, int index, int mode, int not_display,
                        int contrast, int adjustment, int grey);
// A descriptor's rows first_row .. first_row + rows - 1, stretched into rect.
ImgResult OTImg_PaintBitmap(HDC dc, const RECT* rect, const OTImgDesc* image, int stretch,
                            int first_row, int rows, const RECT* clip);
// The descriptor as OTImg_PaintBitmap stretches it whole into rect, but only the part inside
// area drawn: the pixels of that part are picked from the picture and copied unscaled, so a
// large picture zoomed in a small window costs what the window shows, not what the picture holds.
ImgResult OTImg_PaintPart(HDC dc, const RECT* rect, const OTImgDesc* image, const RECT* area);
ImgResult OTImg_PaintMemImg(HDC dc, int depth, const OTImgDesc* image, const RECT* rect, int flags);
void OTImg_InvalMemImg(OTImgDesc* image);

// Editing in place, and copies.
ImgResult OTImg_Copy(const OTImgDesc* source, OTImgDesc* copy, int width, int height);
void OTImg_Unload(OTImgDesc* image);
ImgResult OTImg_Rotate(OTImgDesc* image, int degrees);  // 90, 180, 270 (clockwise)
ImgResult OTImg_Crop(OTImgDesc* image, const RECT* rect);
ImgResult OTImg_Flip(OTImgDesc* image);
ImgResult OTImg_Mirror(OTImgDesc* image);
ImgResult OTImg_Brightness(OTImgDesc* image, int amount);
ImgResult OTImg_Contrast(OTImgDesc* image, int amount);
ImgResult OTImg_Saturation(OTImgDesc* image, int amount);
// Reduces to at most `colours`; the palette of the result, the caller's (null on failure).
HPALETTE OTImg_ColorReduce(OTImgDesc* image, int colours);
ImgResult OTImg_ConvertToGrayScale(OTImgDesc* image);
ImgResult OTImg_Redeye(OTImgDesc* image, const RECT* rect);
// The tuned form (transform.h RedEyeTinted): colour 0x00BBGGRR, threshold 0-255, lightness 0-200.
ImgResult OTImg_RedeyeEx(OTImgDesc* image, const RECT* rect, std::uint32_t colour, int threshold,
                         int lightness);

// Palettes. The display has true colour: realising a palette maps no colour, so nothing on
// screen changes when one is realised. The picture control still registers the palette of the
// picture it shows, and a paletted DIB made of a picture without a palette of its own takes the
// registered palette's colours.
// Registers a copy of the palette's first `colours` entries (16 for 4-bit pictures, else 256;
// at most the palette's size), the previous one released; the caller keeps its palette. false,
// and nothing registered, for a palette that cannot be read.
bool OTImg_SetCustomPalette(HPALETTE palette, int colours);
void OTImg_ResetCustomPalette();
// The registered copy (the library's), or null.
HPALETTE OTImg_CustomPalette();
// Selects the black-and-white palette of 1-bit pictures into the context as a background
// palette and realises it: the entries realised, or GDI_ERROR.
UINT OTImg_Realize1BitPalette(HDC dc);
// The window's palette messages: the palette realised (as a background palette) in the
// window's context, true when a colour on screen changed and the window must be repainted,
// which never happens on true colour. A change the window caused itself is ignored.
bool OTImg_OnQueryNewPalette(HWND window, HPALETTE palette);
bool OTImg_OnPaletteChanged(HWND window, HWND changer, HPALETTE palette);
// Fills a DIB's colour table with the picture's palette (a picture of 8 bits or fewer), else
// with the registered palette's entries: the entries written, at most `count`.
UINT OTImg_ImgPaletteToDIB(const OTImgDesc* image, RGBQUAD* table, UINT count);

// Conversions. A packed DIB in global memory (the caller's), 24 bits a pixel, or 32 with alpha.
HGLOBAL OTImg_ImgToDIB(const OTImgDesc* image);
ImgResult OTImg_DIBToImg(HGLOBAL dib, OTImgDesc* image);
ImgResult OTImg_DIBBytesToImg(const void* dib, std::size_t size, OTImgDesc* image);
HBITMAP OTImg_ImgToDDB(HDC dc, const OTImgDesc* image);
// A bitmap selected into no context; width x height 0 x 0 is the bitmap's own size.
ImgResult OTImg_DDBToImg(HDC dc, HBITMAP bitmap, OTImgDesc* image, int width, int height,
                         HPALETTE palette);
