// The archive-CD viewer's display designs: six font rows and four designs, read-only data built
// into the program with the exact byte layout the viewer reads (all numbers little-endian, names
// 8-bit, zero-padded to 40 bytes). Rows and designs are addressed by fixed strides (46 and 2,594
// bytes) and design fields at fixed offsets, so the tables are kept as bytes and the viewer reads
// fields through the platform's little-endian codec with the offsets below.
//
// A data CD names its design (information item 159); the viewer selects and applies it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/gdi_types.h"

constexpr std::size_t kArchCDFontRowSize = 46;
constexpr std::size_t kArchCDFontRows = 6;
constexpr std::size_t kArchCDDesignSize = 2594;
constexpr std::size_t kArchCDDesigns = 4;
constexpr std::size_t kArchCDNameSize = 40;

// A font row, also inside the designs.
constexpr std::size_t kArchCDFontFace = 0;          // char[40]
constexpr std::size_t kArchCDFontSize = 40;         // i16: points
constexpr std::size_t kArchCDFontWeight = 42;       // i16
constexpr std::size_t kArchCDFontPitchFamily = 44;  // i16: only the low byte counts

// Design fields the viewer reads (the whole layout, with the fields no one reads, is the table
// source in archcd_design.cpp).
constexpr std::size_t kArchCDFrame16 = 0;     // 9 names
constexpr std::size_t kArchCDFrame256 = 360;  // 9 names
constexpr std::size_t kArchCDTabFront16 = 720;
constexpr std::size_t kArchCDTab16 = 760;
constexpr std::size_t kArchCDTabFront256 = 800;
constexpr std::size_t kArchCDTab256 = 840;
constexpr std::size_t kArchCDTabMask = 880;
constexpr std::size_t kArchCDTabInsetRight = 920;
constexpr std::size_t kArchCDTitleTop = 940;
constexpr std::size_t kArchCDTitleLeft = 942;
constexpr std::size_t kArchCDTitleFont = 944;
constexpr std::size_t kArchCDSearchButtonTop = 990;
constexpr std::size_t kArchCDSearchButtonRight = 992;
constexpr std::size_t kArchCDHitIcon = 994;
// The page blocks: pages 1 to 3, then the three layouts of page 4.
constexpr std::size_t kArchCDPage1 = 1034;
constexpr std::size_t kArchCDPage2 = 1324;
constexpr std::size_t kArchCDPage3 = 1522;
constexpr std::size_t kArchCDPage4Layout1 = 1828;
constexpr std::size_t kArchCDPage4Layout3 = 2132;
constexpr std::size_t kArchCDPage4Layout2 = 2432;

// The two tables: 276 and 10,376 bytes.
extern const unsigned char* const ArchCDFontTable;
extern const unsigned char* const ArchCDDesignTable;

// Row 0-5 of the font table; null from row 6 on.
const unsigned char* ArchCDDesign_FontRow(std::uint16_t row);
// REQUIRES: design <= 3.
const unsigned char* ArchCDDesign_Get(std::uint16_t design);
// Copies the 2,594 bytes of the design. REQUIRES: design <= 3.
void ArchCDDesign_Copy(std::uint16_t design, unsigned char* out);
// The design a CD's item 159 names: a value above 3 is 3, a negative one (read as a signed 32-bit
// number) is 0.
std::uint16_t ArchCDDesign_Clamp(std::uint32_t number);

// A font row (in the table or in a design) made a font through the shell's point-size fonts.
HFONT ArchCDDesign_CreateFont(HDC dc, const unsigned char* row);
