// The display designs read back from their raw bytes with the platform's little-endian codec, at
// the offsets of the viewer's layout: the values where the four designs differ, a sample of every
// block, every font row and every bitmap name; the font table's rows and their edge; fonts made
// from the rows on a device, their face resolved through fontconfig; and the clamp of a CD's
// design number.
#include "app/kithseekcd/viewer/archcd_design.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/le_bytes.h"
#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"

namespace {

// Reads up to the first zero byte, so it relies on the name being terminated within the design.
std::string NameAt(const unsigned char* design, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(design + at));
}

// Each row gives an offset, the width of the number there and the value expected in designs 0 to
// 3. For example, offset 1086 holds 72 in designs 0 and 2 but 58 in 1 and 3, while offset 1636
// differs in design 3 alone.
TEST(ArchCDDesign, NumbersAtTheirOffsetsInEveryDesign) {
  struct Row {
    std::size_t at;
    int width;  // 2 (signed) or 4
    std::int32_t value[4];
  } rows[] = {
      {920, 2, {49, 49, 49, 49}},
      {922, 2, {6, 6, 6, 6}},
      {926, 2, {17, 17, 17, 17}},
      {934, 2, {20, 20, 20, 20}},
      {938, 2, {18, 18, 18, 18}},
      {942, 2, {34, 34, 34, 34}},
      {992, 2, {62, 62, 62, 62}},
      {1034, 2, {32, 32, 32, 32}},
      {1086, 2, {72, 58, 72, 58}},
      {1090, 2, {54, 54, 54, 54}},
      {1140, 2, {52, 41, 52, 41}},
      {1192, 2, {68, 62, 68, 62}},
      {1194, 2, {72, 72, 72, 72}},
      {1242, 4, {29999, 29999, 29999, 29999}},
      {1250, 4, {29998, 29998, 29998, 29998}},
      {1262, 4, {29999, 29999, 29999, 29999}},
      {1312, 4, {5, 5, 5, 5}},
      {1320, 4, {29998, 29998, 29998, 29998}},
      {1376, 2, {65, 65, 65, 65}},
      {1428, 2, {4, 4, 4, 4}},
      {1430, 2, {95, 93, 95, 93}},
      {1432, 2, {108, 34, 108, 34}},
      {1434, 2, {143, 62, 143, 62}},
      {1436, 2, {124, 78, 124, 78}},
      {1438, 2, {0, 28, 0, 28}},
      {1486, 4, {29999, 29999, 29999, 29999}},
      {1518, 4, {29999, 29999, 29999, 29999}},
      {1622, 2, {95, 95, 95, 95}},
      {1636, 2, {86, 86, 86, 113}},
      {1766, 2, {25, 25, 25, 25}},
      {1770, 2, {169, 169, 169, 169}},
      {1822, 2, {142, 142, 142, 142}},
      {1826, 2, {5, 5, 5, 5}},
      {1880, 2, {65, 65, 65, 65}},
      {1940, 2, {106, 86, 106, 86}},
      {2074, 2, {169, 169, 169, 169}},
      {2130, 2, {5, 5, 5, 5}},
      {2232, 2, {41, 41, 41, 41}},
      {2240, 2, {92, 92, 92, 92}},
      {2316, 2, {169, 169, 169, 169}},
      {2428, 4, {29998, 29998, 29998, 29998}},
      {2482, 2, {68, 68, 68, 68}},
      {2490, 2, {76, 76, 76, 76}},
      {2538, 2, {62, 62, 62, 62}},
      {2542, 2, {79, 79, 79, 79}},
      {2592, 2, {41, 41, 41, 41}},
  };
  for (std::uint16_t d = 0; d < kArchCDDesigns; ++d) {
    const unsigned char* design = ArchCDDesign_Get(d);
    // Compares addresses, not contents: the designs lie one after another in the table, and the
    // getter must return a pointer into it rather than a copy.
    EXPECT_EQ(design, ArchCDDesignTable + d * kArchCDDesignSize);
    for (const Row& r : rows) {
      // Two-byte numbers go through int16_t so that the sign is carried into the 32-bit result:
      // stored bytes FF FF would read as -1, not 65535.
      const std::int32_t got = r.width == 2 ? static_cast<std::int16_t>(Le_Get16(design, r.at))
                                            : static_cast<std::int32_t>(Le_Get32(design, r.at));
      EXPECT_EQ(got, r.value[d]) << "design " << d << " offset " << r.at;
    }
  }
}

// Font rows are embedded in a design at the listed offsets. Face and size are given for each
// design, since both may vary, while weight and pitch are single values that must hold in all
// four.
TEST(ArchCDDesign, FontRowsAndBitmapNamesInEveryDesign) {
  struct Font {
    std::size_t at;
    const char* face[4];
    int size[4];
    int weight, pitch;
  } fonts[] = {
      {944,
       {"Times New Roman", "Times New Roman", "Times New Roman", "Times New Roman"},
       {14, 14, 14, 14},
       700,
       16},
      {1092, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 400, 32},
      {1196, {"Courier New", "Courier New", "Courier New", "Courier New"}, {8, 8, 8, 8}, 400, 49},
      {1266, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 700, 32},
      {1440, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 400, 32},
      {1776, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 400, 32},
      {1832,
       {"Times New Roman", "Times New Roman", "Times New Roman", "Times New Roman"},
       {14, 10, 14, 10},
       700,
       16},
      {2136,
       {"Times New Roman", "Times New Roman", "Times New Roman", "Times New Roman"},
       {14, 10, 14, 10},
       700,
       16},
      {2242, {"Courier New", "Courier New", "Courier New", "Courier New"}, {8, 8, 8, 8}, 400, 49},
      {2374, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 700, 32},
      {2436,
       {"Times New Roman", "Times New Roman", "Times New Roman", "Times New Roman"},
       {14, 14, 14, 10},
       700,
       16},
      {2492, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 700, 32},
      {2544, {"Arial", "Arial", "Arial", "Arial"}, {8, 8, 8, 8}, 400, 32},
  };
  for (std::uint16_t d = 0; d < kArchCDDesigns; ++d) {
    const unsigned char* design = ArchCDDesign_Get(d);
    for (const Font& f : fonts) {
      // The field offsets used below count from the start of the font row, not from the start of
      // the design.
      const unsigned char* row = design + f.at;
      EXPECT_EQ(NameAt(row, kArchCDFontFace), f.face[d]) << "design " << d << " at " << f.at;
      EXPECT_EQ(Le_Get16(row, kArchCDFontSize), f.size[d]) << "design " << d << " at " << f.at;
      EXPECT_EQ(Le_Get16(row, kArchCDFontWeight), f.weight) << "design " << d << " at " << f.at;
      EXPECT_EQ(Le_Get16(row, kArchCDFontPitchFamily), f.pitch) << "design " << d << " at " << f.at;
      // Names are zero-padded to their 40 bytes.
      for (std::size_t i = NameAt(row, 0).size(); i < kArchCDNameSize; ++i) {
        // For "Arial" this covers bytes 5 to 39, terminator included. ASSERT ends the whole test
        // at the first stray byte instead of reporting each one.
        ASSERT_EQ(row[i], 0) << "design " << d << " at " << f.at;
      }
    }
    // Designs 0 and 2 share one set of 256 names, and 1 and 3 the other; the names ending in 16
    // and a digit are the same in all designs.
    const bool even = d % 2 == 0;
    for (int k = 0; k < 9; ++k) {
      // Nine names stand 40 bytes apart and are numbered from 1, so k = 0 expects "GVXBmpVU161" at
      // the block's start.
      EXPECT_EQ(NameAt(design, kArchCDFrame16 + 40 * k), "GVXBmpVU16" + std::to_string(k + 1));
      EXPECT_EQ(NameAt(design, kArchCDFrame256 + 40 * k),
                (even ? "GVXBmpKSQ256" : "GVXBmpVU256") + std::to_string(k + 1));
    }
    EXPECT_EQ(NameAt(design, kArchCDTabFront16), "GVXBmpKSTopTab");
    EXPECT_EQ(NameAt(design, kArchCDTab16), "GVXBmpKSTab");
    EXPECT_EQ(NameAt(design, kArchCDTabFront256), even ? "GVXBmpKSQTopTab" : "GVXBmpVUTopTab");
    EXPECT_EQ(NameAt(design, kArchCDTab256), even ? "GVXBmpKSQTab" : "GVXBmpVUTab");
    EXPECT_EQ(NameAt(design, kArchCDTabMask), "GVXBmpKSQMask");
    EXPECT_EQ(NameAt(design, kArchCDHitIcon), "GVXBmpKSHitIcon");
  }
  // The buffer is exactly one design long, so the copy must write no more than that. Design 3 is
  // the last one, where a wrong stride would show.
  unsigned char copy[kArchCDDesignSize];
  ArchCDDesign_Copy(3, copy);
  EXPECT_EQ(std::memcmp(copy, ArchCDDesign_Get(3), sizeof copy), 0);
}

// Checks each row's raw fields first, then creates a font from it and compares what GDI reports
// with the same expected values. Rows 0 and 4 are meant to be equal.
TEST(ArchCDDesign, TheFontTableAndFontsMadeFromItsRows) {
  struct Row {
    const char* face;
    int weight, pitch;
  } rows[] = {{"Arial", 400, 32},           {"Arial", 700, 32}, {"Times New Roman", 700, 32},
              {"Times New Roman", 400, 32}, {"Arial", 400, 32}, {"Courier New", 400, 49}};
  HDC dc = CreateCompatibleDC(nullptr);
  for (std::uint16_t i = 0; i < kArchCDFontRows; ++i) {
    const unsigned char* row = ArchCDDesign_FontRow(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, ArchCDFontTable + i * kArchCDFontRowSize);
    EXPECT_EQ(NameAt(row, 0), rows[i].face);
    EXPECT_EQ(Le_Get16(row, kArchCDFontSize), 8);
    EXPECT_EQ(Le_Get16(row, kArchCDFontWeight), rows[i].weight);
    EXPECT_EQ(Le_Get16(row, kArchCDFontPitchFamily), rows[i].pitch);
    HFONT font = ArchCDDesign_CreateFont(dc, row);
    ASSERT_NE(font, nullptr);
    LOGFONT lf{};
    ASSERT_NE(GetObject(font, sizeof lf, &lf), 0);
    // The height is negative because it gives the character height rather than the cell height. 8
    // points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded to 11.
    EXPECT_EQ(lf.lfHeight, -11) << "8 points";
    EXPECT_EQ(lf.lfWeight, rows[i].weight);
    EXPECT_EQ(lf.lfPitchAndFamily, rows[i].pitch);
    // The face is found on the system through fontconfig.
    HGDIOBJ old = SelectObject(dc, font);
    // GetTextFace answers for the font selected in the dc, which may be a substitute, so this
    // shows the requested face was really found; lfFaceName would only repeat the request.
    char face[64] = {};
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, rows[i].face);
    // The font has to leave the dc before it is deleted, since GDI does not delete a font that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  // Valid rows are 0 to 5, so 6 is the first number past the end and 65535 the largest the
  // parameter type can hold.
  EXPECT_EQ(ArchCDDesign_FontRow(6), nullptr);
  EXPECT_EQ(ArchCDDesign_FontRow(65535), nullptr);
  // The title font of a design (14 points) and a 10-point heading.
  for (const auto& [at, design, height] :
       {std::tuple{kArchCDTitleFont, 0, -19}, std::tuple{std::size_t{1832}, 1, -13}}) {
    // A font row inside a design has the same form as one in the font table, so its address goes
    // straight to the same function. By the same rounding, 14 points give 18.67, so 19, and 10
    // points give 13.33, so 13.
    HFONT font =
        ArchCDDesign_CreateFont(dc, ArchCDDesign_Get(static_cast<std::uint16_t>(design)) + at);
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, height) << at;
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST(ArchCDDesign, ACdsDesignNumberIsClampedToTheLastDesignAndANegativeOneIsTheFirst) {
  // The number arrives unsigned but is judged as signed: 0x7FFFFFFF is the largest positive value
  // and clamps to 3, while 0x80000000 and 0xFFFFFFFF (-1) have the top bit set and give 0. The
  // pair 3 and 4 tests the upper edge itself.
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {0, 0},     {2, 2},           {3, 3},           {4, 3},          {7, 3},
      {65535, 3}, {0x7FFFFFFFu, 3}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& [number, design] : cases)
    EXPECT_EQ(ArchCDDesign_Clamp(number), design) << number;
}

}  // namespace
