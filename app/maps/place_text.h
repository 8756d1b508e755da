// Place texts as the program writes them: reduced to the place mode of a value-text format word,
// and rewritten for map labels. Also the pair table of map points over a growable buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct HugeBuf;

// The place mode of a format word: bits 16-17, which the date writer does not read. Mode 0 keeps
// the place as it is; mode n gives form n of LocApprox_PlaceForm (n parts dropped from the front,
// down to the last part alone).
constexpr std::uint32_t kPlaceModeShift = 16;
constexpr std::uint32_t kPlaceModeMask = 0x3u << kPlaceModeShift;

// Copies `in` reduced as the format's place mode asks into out (size bytes, always terminated;
// a longer text is cut). in and out may be the same buffer.
void Place_Normalize(const char* in, char* out, std::size_t size, std::uint32_t format);
// Rewrites a place text in place (size bytes) into the form map labels show: its comma- or
// '/'-separated parts, blanks squeezed and empty parts left out, joined by ", ". Answers the new
// length.
std::size_t MapPlaces_BuildTable(char* place, std::size_t size);
// The address of 8-byte entry n of a buffer sized by PointBuf_Reserve; null past its length.
void* MapTable_Pair(const HugeBuf* buf, std::uint32_t n);

// Copies text into out (size bytes, always terminated when size is not 0), cut to fit; answers
// out. The program's texts take one byte a character, so a cut falls between characters.
char* PlaceText_Copy(std::string_view text, char* out, std::size_t size);

// Gives the data layer its place writer (the value texts' places follow the place mode).
void Maps_Start();
