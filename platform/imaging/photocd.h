// Photo CD: the disc's image packs, its overview pack and its info file, read by our own
// reader. Every offset and count read is bounded by the bytes in hand before it is used.
//
// Image pack ("IMG0001.PCD"), 2048-byte sectors: "PCD_IPI" at 0x800; the orientation in the low
// two bits of byte 0xE02 (0 none, 1 a quarter turn counter-clockwise, 2 a half turn, 3 a quarter
// turn clockwise); the three uncompressed resolutions, stored landscape, each as pairs of rows
// (two luma rows of w bytes, then the two chroma rows of w / 2 bytes, shared by both):
//   0 Base/16 192 x 128 at 0x2000, 1 Base/4 384 x 256 at 0xB800, 2 Base 768 x 512 at 0x30000.
// The higher resolutions (4Base, 16Base) are residuals over Base in a compressed form this reader
// does not decode, so a pack offers at most three.
//
// Overview pack ("OVERVIEW.PCD"), the disc's thumbnails: "PCD_OPA" at 0, the photo count at 10
// (16 bits, most significant byte first), the orientation of photo n (from 1) in byte 0x800 + n
// - 1; the thumbnail of photo n, laid out as an image pack's Base/16, at 0x2000 + (n - 1) x
// 0x9000.
//
// Info file ("INFO.PCD"): "PHOTO_CD" at 0, then at 12 the disc's id (12 characters, blanks or
// zeros after it) and at 24 the photo count (16 bits, most significant byte first).
//
// Colours are read as PhotoYCC and converted with luma at its own scale:
//   R = Y + 1.3409 (C2 - 137), G = Y - 0.3168 (C1 - 156) - 0.6825 (C2 - 137), B = Y + 1.6327 (C1 -
//   156).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/otimg.h"

namespace gvx::imaging {

constexpr std::size_t kPcdSector = 0x800;
constexpr std::size_t kPcdSignatureAt = 0x800;
constexpr std::size_t kPcdOrientationAt = 0xE02;
constexpr int kPcdResolutions = 3;
struct PcdLevel {
  std::uint32_t width, height;
  std::size_t offset;
};
constexpr PcdLevel kPcdLevels[kPcdResolutions] = {
    {192, 128, 0x2000}, {384, 256, 0xB800}, {768, 512, 0x30000}};

constexpr std::size_t kPcdOverviewCountAt = 10;
constexpr std::size_t kPcdOverviewOrientationAt = 0x800;
constexpr std::size_t kPcdOverviewFirst = 0x2000;
constexpr std::size_t kPcdOverviewStride = 0x9000;
constexpr std::uint32_t kPcdOverviewMax = 0x1800;  // the orientation table's room

constexpr std::size_t kPcdInfoDiscIdAt = 12;
constexpr std::size_t kPcdInfoDiscIdLength = 12;
constexpr std::size_t kPcdInfoCountAt = 24;
constexpr std::size_t kPcdInfoBytes = 26;

// The bytes an image's resolution takes.
constexpr std::size_t PcdLevelBytes(const PcdLevel& level) {
  return static_cast<std::size_t>(level.width) * level.height * 3 / 2;
}

// An image pack's resolutions present in full (0 when it is no image pack).
int Pcd_ResolutionCount(const unsigned char* data, std::size_t size);
// Resolution 0-2, turned upright by the pack's orientation.
Status Pcd_DecodeImage(const unsigned char* data, std::size_t size, int resolution, Image& out);
// Photos in an overview pack, bounded by the thumbnails its size holds; 0 when it is none.
std::uint32_t Pcd_OverviewCount(const unsigned char* data, std::size_t size);
Status Pcd_DecodeOverview(const unsigned char* data, std::size_t size, std::uint32_t photo,
                          Image& out);
// The info file's disc id (its trailing blanks and zeros cut) and photo count.
bool Pcd_ReadInfo(const unsigned char* data, std::size_t size, std::string* disc_id,
                  std::uint32_t* count);

// The writers of the same forms, for the disc folders tests and tools make. An image is stored
// at a resolution's size as given (it must have it); rows are converted back to PhotoYCC.
void Pcd_EncodeLevel(const Image& image, unsigned char* out);
std::vector<unsigned char> Pcd_MakeOverview(const std::vector<Image>& thumbnails);
std::vector<unsigned char> Pcd_MakeInfo(const std::string& disc_id, std::uint32_t count);

}  // namespace gvx::imaging

// The picker's calls on a disc, over the reader above. Files are read whole, up to 64 MB.
struct PcdImageFile;
struct PcdOverviewFile;
constexpr std::size_t kPcdMaxFileBytes = 64u << 20;

// An image pack, or null when it cannot be read or is none.
PcdImageFile* PCD_Open(const char* path);
int PCD_GetCount(const PcdImageFile* file);
// Formats are for palette displays; the display has true colour, so any is taken.
bool PCD_SetFormat(PcdImageFile* file, int format);
bool PCD_SetResolution(PcdImageFile* file, int resolution);
void PCD_Close(PcdImageFile* file);
// The picture at the set resolution; kUndecodable for a pack shorter than its resolution needs.
ImgResult OTImg_LoadPCD(PcdImageFile* file, int flags, OTImgDesc* image);

PcdOverviewFile* PCDO_Open(const char* path);
std::uint32_t PCDO_GetCount(const PcdOverviewFile* overview);
bool PCDO_SetResolution(PcdOverviewFile* overview, int resolution);
bool PCDO_SetFormat(PcdOverviewFile* overview, int format);
bool PCDO_SetPalette(PcdOverviewFile* overview, HPALETTE palette);
bool PCDO_SetSelect(PcdOverviewFile* overview, std::uint32_t photo);
// The selected photo's thumbnail as a packed DIB (the caller's, PCD_FreeBitmap), or null.
HGLOBAL PCDO_LoadImage(PcdOverviewFile* overview);
// The selected photo's image pack name ("IMG0001.PCD").
std::string PCDO_GetFriend(const PcdOverviewFile* overview);
void PCDO_Close(PcdOverviewFile* overview);
void PCD_FreeBitmap(HGLOBAL dib);
// The info file's disc id and count; false when it cannot be read.
bool PCD_ReadInfoFile(const char* path, std::string* disc_id, std::uint32_t* count);
// The palettes of palette displays: entries of three bytes (red, green, blue) or, without a
// table, an even spread of the colours.
HPALETTE PCD_CreatePalette(const unsigned char* table, int colours);
void PCD_FreePalette(HPALETTE palette);
