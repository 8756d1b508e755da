// The pictures a data CD brings for its About box: the bitmap control `GVXKSBmpCtrl`, which shows
// centred the picture its window text names, and the CD's bitmap pack.
//
// Everything here comes from a disc the user put in, so nothing is trusted: a BMP file or a
// bitmap of the pack is read as data and checked field by field before a byte of its pixels is
// used (bit counts 1, 4, 8, 16, 24 and 32; a colour table only up to 8 bits a pixel or as many
// entries as it says it uses, at most 256; offsets and sizes inside the bytes). A picture that
// fails the checks leaves the control empty. The pack ("KSBMP32.DLL" on the CD) is a resource
// pack in the format of the program's own packs: it is copied into the program's private
// temporary folder under a fresh name and read with the platform's pack loader. Nothing from a
// CD is ever run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "wrapper/error.h"

constexpr char kKsBmpClassName[] = "GVXKSBmpCtrl";
constexpr std::uint16_t kKsBmpRecordSize = 28;
constexpr std::uint16_t kKsBmpTag = 0x4942;
constexpr int kKsBmpNameSize = 256;
constexpr ErrorCode kKsErrBitmapPack = 621;  // the pack cannot be copied or read

// A picture that passed the checks: its 40-byte information header followed by its colour table
// (or its three colour masks), and exactly as many bytes of pixel rows as the header describes.
struct KsBmpImage {
  std::vector<unsigned char> info;
  std::vector<unsigned char> bits;
  int width = 0;
  int height = 0;  // rows, whatever their order
};

// A BMP file's bytes (14-byte file header, information header, colour table, pixels at the
// file header's offset); false for anything malformed.
bool KsBmp_ParseFile(const unsigned char* data, std::size_t size, KsBmpImage* out);
// A packed picture as a resource pack holds one (information header, colour table, pixels).
bool KsBmp_ParsePacked(const unsigned char* data, std::size_t size, KsBmpImage* out);

// Registers the control's class (start-up).
void KsView_RegisterBmpClass();
void KsView_UnregisterBmpClass();

// Copies the pack at source (a native path) into the private temporary folder and loads the
// copy; raises 621 when it cannot be copied. Null, with the copy deleted, when the copy is not a
// pack the loader reads.
HINSTANCE KsBmp_Load(const char* source);
// Frees the pack, forgets it and deletes the copy.
void KsBmp_Unload();
// The pack loaded while a CD's About box is up, or null.
HINSTANCE KsBmp_Library();
// The copy's path while the pack is loaded (empty otherwise).
std::string KsBmp_CopyPath();
