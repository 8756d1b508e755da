// The picker's calls on a Photo CD's files: each file read whole (bounded) and handed to the
// reader of decode_pcd.cpp.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/imaging/photocd.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/palette.h"

namespace {

// The file's bytes, or false when it cannot be read or is larger than any Photo CD file.
bool read_file(const char* path, std::vector<unsigned char>* out) {
  if (path == nullptr) return false;
  struct stat st {};
  // Directories, pipes and devices are refused, and the size is checked before the buffer is
  // allocated, so a huge file costs no memory.
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > kPcdMaxFileBytes)
    return false;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  out->resize(static_cast<std::size_t>(st.st_size));
  // An empty file is a success with no bytes; rejecting it is left to the format checks of the
  // callers.
  const std::size_t got = out->empty() ? 0 : std::fread(out->data(), 1, out->size(), f);
  std::fclose(f);
  // A file that shrank while read is taken as far as it was read.
  out->resize(got);
  return true;
}

}  // namespace

struct PcdImageFile {
  std::vector<unsigned char> bytes;
  int resolutions = 0;
  // Starts at the largest resolution, 768 x 512, whatever the pack holds; a caller with a smaller
  // pack picks another before loading.
  int resolution = 2;
};

struct PcdOverviewFile {
  std::vector<unsigned char> bytes;
  std::uint32_t count = 0;
  // Photos are numbered from 1, so a fresh handle points at the first thumbnail.
  std::uint32_t selected = 1;
};

PcdImageFile* PCD_Open(const char* path) {
  auto* file = new PcdImageFile;
  // The order matters: the bytes must be read before they are counted, and a count of 0 means the
  // file is no image pack.
  if (!read_file(path, &file->bytes) || (file->resolutions = gvx::imaging::Pcd_ResolutionCount(
                                             file->bytes.data(), file->bytes.size())) == 0) {
    delete file;
    return nullptr;
  }
  return file;
}

int PCD_GetCount(const PcdImageFile* file) { return file != nullptr ? file->resolutions : 0; }
bool PCD_SetFormat(PcdImageFile* file, int) { return file != nullptr; }
bool PCD_SetResolution(PcdImageFile* file, int resolution) {
  // Checked against the three resolutions of the format, not those in this pack: with only one
  // present, 2 is still accepted and the load then answers kUndecodable.
  if (file == nullptr || resolution < 0 || resolution >= gvx::imaging::kPcdResolutions)
    return false;
  file->resolution = resolution;
  return true;
}
void PCD_Close(PcdImageFile* file) { delete file; }

ImgResult OTImg_LoadPCD(PcdImageFile* file, int, OTImgDesc* image) {
  if (file == nullptr || image == nullptr) return ImgResult::kUndecodable;
  gvx::imaging::Image decoded;
  const gvx::imaging::Status s = gvx::imaging::Pcd_DecodeImage(
      file->bytes.data(), file->bytes.size(), file->resolution, decoded);
  if (s == gvx::imaging::Status::kTooLarge) return ImgResult::kTooLarge;
  if (s == gvx::imaging::Status::kNoMemory) return ImgResult::kNoMemory;
  if (s != gvx::imaging::Status::kOk) return ImgResult::kUndecodable;
  // The caller's image is written only here, so every failure above leaves it as it was.
  OTImg_FromImage(std::move(decoded), image);
  return ImgResult::kOk;
}

PcdOverviewFile* PCDO_Open(const char* path) {
  auto* overview = new PcdOverviewFile;
  // A file shorter than seven bytes yields a shorter vector, which compares unequal and is refused
  // without reading past its end.
  if (!read_file(path, &overview->bytes) ||
      std::vector<unsigned char>(
          overview->bytes.begin(),
          overview->bytes.begin() + std::min<std::size_t>(7, overview->bytes.size())) !=
          std::vector<unsigned char>{'P', 'C', 'D', '_', 'O', 'P', 'A'}) {
    delete overview;
    return nullptr;
  }
  // A count of 0 does not fail the open: the signature alone decides that.
  overview->count = gvx::imaging::Pcd_OverviewCount(overview->bytes.data(), overview->bytes.size());
  return overview;
}

std::uint32_t PCDO_GetCount(const PcdOverviewFile* overview) {
  return overview != nullptr ? overview->count : 0;
}
bool PCDO_SetResolution(PcdOverviewFile* overview, int resolution) {
  // Thumbnails exist at one size only, so 0 is the sole resolution accepted.
  return overview != nullptr && resolution == 0;
}
bool PCDO_SetFormat(PcdOverviewFile* overview, int) { return overview != nullptr; }
bool PCDO_SetPalette(PcdOverviewFile* overview, HPALETTE palette) {
  // The palette is not kept; the thumbnail is decoded the same way whether or not one was set.
  return overview != nullptr && palette != nullptr;
}
bool PCDO_SetSelect(PcdOverviewFile* overview, std::uint32_t photo) {
  // Only 0 is refused. A number above the count is stored, and PCDO_LoadImage returns null when
  // the decoder does not accept it.
  if (overview == nullptr || photo == 0) return false;
  overview->selected = photo;
  return true;
}

HGLOBAL PCDO_LoadImage(PcdOverviewFile* overview) {
  if (overview == nullptr) return nullptr;
  gvx::imaging::Image thumbnail;
  if (gvx::imaging::Pcd_DecodeOverview(overview->bytes.data(), overview->bytes.size(),
                                       overview->selected, thumbnail) != gvx::imaging::Status::kOk)
    return nullptr;
  OTImgDesc desc;
  OTImg_FromImage(std::move(thumbnail), &desc);
  HGLOBAL dib = OTImg_ImgToDIB(&desc);
  // The description is only a step on the way to the DIB and is released here, while the DIB
  // passes to the caller.
  OTImg_Unload(&desc);
  return dib;
}

std::string PCDO_GetFriend(const PcdOverviewFile* overview) {
  char name[16];
  // The remainder keeps the number to four digits, so the name always fits the buffer: photo 12
  // gives IMG0012.PCD, 10003 gives IMG0003.PCD. A null overview gives IMG0000.PCD.
  std::snprintf(name, sizeof name, "IMG%04u.PCD",
                static_cast<unsigned>(overview != nullptr ? overview->selected % 10000 : 0));
  return name;
}

void PCDO_Close(PcdOverviewFile* overview) { delete overview; }
void PCD_FreeBitmap(HGLOBAL dib) {
  if (dib != nullptr) GlobalFree(dib);
}

bool PCD_ReadInfoFile(const char* path, std::string* disc_id, std::uint32_t* count) {
  std::vector<unsigned char> bytes;
  return read_file(path, &bytes) &&
         gvx::imaging::Pcd_ReadInfo(bytes.data(), bytes.size(), disc_id, count);
}

HPALETTE PCD_CreatePalette(const unsigned char* table, int colours) {
  // Clamped before the buffer is sized, so zero or negative counts still make a one-entry palette.
  colours = std::clamp(colours, 1, 256);
  std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(bytes.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(colours);
  for (int i = 0; i < colours; ++i) {
    if (table != nullptr) {
      // The table must hold three bytes for each colour after clamping, 768 for 256 colours.
      palette->palPalEntry[i] = {table[i * 3], table[i * 3 + 1], table[i * 3 + 2], 0};
    } else {
      // Six levels of red, seven of green, six of blue: an even spread over 252 entries.
      const int c = std::min(i, 251);
      // Blue changes fastest, then green, then red. Entry 100 has red 100 / 42 = 2, green 16 % 7 =
      // 2 and blue 100 % 6 = 4, giving (102, 84, 204). Entries 252 to 255 repeat entry 251, (255,
      // 252, 255).
      palette->palPalEntry[i] = {static_cast<BYTE>(c / 42 * 51), static_cast<BYTE>(c / 6 % 7 * 42),
                                 static_cast<BYTE>(c % 6 * 51), 0};
    }
  }
  return CreatePalette(palette);
}

void PCD_FreePalette(HPALETTE palette) {
  if (palette != nullptr) DeleteObject(palette);
}
