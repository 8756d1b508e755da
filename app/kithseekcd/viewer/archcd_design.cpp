/*
 * Builds six font rows and four display designs as compile-time constants and hands them out as
 * raw bytes. Byte-only structs give the layout, design() fills one design from shared pieces and a
 * few values that depend on its number, and the static_asserts tie member offsets to the numbers
 * the viewer reads by. At run time ArchCDDesign_Clamp turns a CD's number into a valid index,
 * ArchCDDesign_Get or ArchCDDesign_Copy takes the design at that index, and
 * ArchCDDesign_CreateFont decodes a font row back into numbers.
 */
#include "app/kithseekcd/viewer/archcd_design.h"

#include <cstring>

#include "app/shell/controls/small_utilities.h"
#include "platform/le_bytes.h"

namespace {

// The table source. Every field is bytes (alignment 1), so the structs have no padding and their
// bytes are the stored layout; the values are written little-endian by the constructors below.
struct Le16 {
  unsigned char b[2];
};
struct Le32 {
  unsigned char b[4];
};
struct Name {
  char text[kArchCDNameSize];
};

// Low byte first whatever the host's byte order: 169 becomes A9 00 and 700 (0x2BC) becomes BC 02.
// Only the low 16 bits of v are kept.
constexpr Le16 le16(int v) {
  return {{static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF)}};
}
// Same order over four bytes: 29999 (0x752F) is stored as 2F 75 00 00.
constexpr Le32 le32(std::uint32_t v) {
  return {{static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF),
           static_cast<unsigned char>((v >> 16) & 0xFF), static_cast<unsigned char>(v >> 24)}};
}
// A name, with a digit after it when one is given.
constexpr Name name(const char* text, int digit = -1) {
  // Starting from all zeros supplies both the terminator and the padding up to 40 bytes, so the
  // loop copies characters only.
  Name n{};
  std::size_t i = 0;
  // Text and digit together must stay below 40 characters to leave a terminating zero. A longer
  // text would index past the array, which a constant expression rejects, so the build fails.
  for (; text[i] != 0; ++i) n.text[i] = text[i];
  // Adds a single character, so digit must be 0 to 9: "GVXBmpVU16" with 3 gives "GVXBmpVU163". The
  // default -1 adds nothing.
  if (digit >= 0) n.text[i] = static_cast<char>('0' + digit);
  return n;
}

// 40 + 2 + 2 + 2 = 46 bytes, the stride of the font table and also the size of each font inside a
// design.
struct FontRow {
  Name face;
  Le16 size;
  Le16 weight;
  Le16 pitchFamily;
};
constexpr FontRow font(const char* face, int size, int weight, int pitch_family) {
  return {name(face), le16(size), le16(weight), le16(pitch_family)};
}

// Colours are the wrapper's colour-table indexes.
constexpr std::uint32_t kWhite = 29999;
constexpr std::uint32_t kBlack = 29998;

struct ListColours {
  Le32 normalBrush, normalBackground, normalText, selectedBrush, selectedBackground, selectedText;
};
// The selected colours are the normal ones swapped: black on white becomes white on black.
constexpr ListColours kListColours{le32(kWhite), le32(kWhite), le32(kBlack),
                                   le32(kBlack), le32(kBlack), le32(kWhite)};

struct HeadingStrip {
  Le32 a, b, colour;
};
constexpr HeadingStrip kHeadingStrip{le32(5), le32(5), le32(kBlack)};

struct SearchRow {
  Le16 rowHeight, blockHeight, fieldLeft, gap, textPad;
};
constexpr SearchRow kSearchRow{le16(25), le16(44), le16(169), le16(2), le16(10)};

// Takes the first 1,034 bytes of a design. A member called spare with a number carries its offset
// from the start of the design (spare934 is at 934); it has to keep its two bytes, or the fields
// after it would move.
struct Head {
  Name frame16[9];
  Name frame256[9];
  Name tabFront16, tab16, tabFront256, tab256, tabMask;
  Le16 tabInsetRight, tabTopFront0, tabStep, tabMinOverlap, tabTextInset, tabTopSlant,
      tabBottomSlant, spare934, tabBottomReserve, tabTopOther, titleTop, titleLeft;
  FontRow titleFont;
  Le16 searchButtonTop, searchButtonRight;
  Name hitIcon;
};

// The list and search row of page 3 and of page 4's first layout, which is laid out like page 3
// without the extra button.
struct ListAndSearch {
  FontRow listFont;
  ListColours listColours;
  FontRow listBoldFont;
  HeadingStrip headingStrip;
  SearchRow search;
  FontRow searchFont;
  // This spare has no number because the struct is used at two places: it falls at 1822 in page 3
  // and at 2126 in page 4's first layout.
  Le16 spare, searchLabelGap, hitIconGap;
};

struct Page1 {
  Le16 headingTop, headingLeft;
  FontRow headingFont;
  Le16 spare1084, spare1086, spare1088, spare1090;
  FontRow textFont;
  Le16 captionLeft, captionBottom;
  FontRow captionFont;
  Le16 listTop, listLeft, listRight, listBottom;
  FontRow listFont;
  ListColours listColours;
  FontRow listBoldFont;
  HeadingStrip headingStrip;
};

struct Page2 {
  Le16 headingTop, headingLeft;
  FontRow headingFont;
  Le16 buttonLeft, fieldLeft;
  FontRow textFont;
  Le16 button1Bottom, button2Bottom, spare1428, resultTop, resultLeft, resultRight, resultBottom,
      resultOffset;
  FontRow resultFont;
  // Nine colours, against the six of ListColours: the table gives the same six followed by the
  // selected three once more.
  Le32 resultColours[9];
};

struct Page3 {
  Le16 headingTop, headingLeft;
  FontRow headingFont;
  Le16 buttonLeft, fieldLeft;
  FontRow textFont;
  Le16 extraButtonBottom, button1Bottom, button2Bottom, headingStripGap, listTop, listLeft,
      listRight, listBottomButton1;
  ListAndSearch rest;
};

struct Page4Layout1 {
  Le16 headingTop, headingLeft;
  FontRow headingFont;
  Le16 buttonLeft, spare1880;
  FontRow textFont;
  Le16 button1Bottom, button2Bottom, spare1932, listTop, listLeft, listRight, listBottomButton1;
  ListAndSearch rest;
};

// Holds the same list and search pieces as ListAndSearch, but with the bold font and heading strip
// after the search row instead of before it, so that struct can't be reused here.
struct Page4Layout3 {
  Le16 headingTop, headingLeft;
  FontRow headingFont;
  Le16 buttonLeft, spare2184;
  FontRow textFont;
  Le16 button2Bottom, listTop, listLeft, listRight, listBottom;
  FontRow listFont;
  ListColours listColours;
  SearchRow search;
  FontRow searchFont;
  Le16 spare2368, searchLabelGap, hitIconGap;
  FontRow listBoldFont;
  HeadingStrip headingStrip;
};

// The page-image layout.
struct Page4Layout2 {
  Le16 headingTop, headingLeft;
  FontRow headingFont;
  // Bottom comes before right here, while the list fields of the other pages run top, left, right,
  // bottom. Initialisers must follow this order: 68, 34, 92, 62 means bottom 92 and right 62.
  Le16 imageTop, imageLeft, imageBottom, imageRight, captionBottom;
  FontRow boldFont;
  Le16 imageButtonsRight, buttonLeft, spare2542;
  FontRow textFont;
  Le16 button1Bottom, button2Bottom;
};

// The member order is the stored order, and layout 3 comes before layout 2. Putting them in
// numeric order would shift both blocks away from their offsets.
struct Design {
  Head head;
  Page1 page1;
  Page2 page2;
  Page3 page3;
  Page4Layout1 page4Layout1;
  Page4Layout3 page4Layout3;
  Page4Layout2 page4Layout2;
};

// The viewer finds fields by number and not through these structs, so a member added, removed or
// resized would make it read the wrong bytes without any error. These checks turn such a change
// into a failed build. They cover positions only, not the values stored there.
static_assert(sizeof(FontRow) == kArchCDFontRowSize);
static_assert(offsetof(FontRow, size) == kArchCDFontSize);
static_assert(offsetof(FontRow, weight) == kArchCDFontWeight);
static_assert(offsetof(FontRow, pitchFamily) == kArchCDFontPitchFamily);
static_assert(sizeof(Design) == kArchCDDesignSize);
static_assert(offsetof(Head, frame256) == kArchCDFrame256);
static_assert(offsetof(Head, tabFront16) == kArchCDTabFront16);
static_assert(offsetof(Head, tab16) == kArchCDTab16);
static_assert(offsetof(Head, tabFront256) == kArchCDTabFront256);
static_assert(offsetof(Head, tab256) == kArchCDTab256);
static_assert(offsetof(Head, tabMask) == kArchCDTabMask);
static_assert(offsetof(Head, tabInsetRight) == kArchCDTabInsetRight);
static_assert(offsetof(Head, spare934) == 934);
static_assert(offsetof(Head, titleTop) == kArchCDTitleTop);
static_assert(offsetof(Head, titleLeft) == kArchCDTitleLeft);
static_assert(offsetof(Head, titleFont) == kArchCDTitleFont);
static_assert(offsetof(Head, searchButtonTop) == kArchCDSearchButtonTop);
static_assert(offsetof(Head, searchButtonRight) == kArchCDSearchButtonRight);
static_assert(offsetof(Head, hitIcon) == kArchCDHitIcon);
static_assert(offsetof(Design, page1) == kArchCDPage1);
static_assert(offsetof(Design, page2) == kArchCDPage2);
static_assert(offsetof(Design, page3) == kArchCDPage3);
static_assert(offsetof(Design, page4Layout1) == kArchCDPage4Layout1);
static_assert(offsetof(Design, page4Layout3) == kArchCDPage4Layout3);
static_assert(offsetof(Design, page4Layout2) == kArchCDPage4Layout2);
// Field offsets inside the page blocks, as absolute design offsets.
#define GVX_ARCHCD_AT(block, field, at) \
  static_assert(offsetof(Design, block) + offsetof(decltype(Design::block), field) == (at))
// For example, page1 starts at 1034 and textFont lies 4 + 46 + 8 = 58 bytes into it, which gives
// 1092.
GVX_ARCHCD_AT(page1, textFont, 1092);
GVX_ARCHCD_AT(page1, captionBottom, 1140);
GVX_ARCHCD_AT(page1, listTop, 1188);
GVX_ARCHCD_AT(page1, listFont, 1196);
GVX_ARCHCD_AT(page1, listColours, 1242);
GVX_ARCHCD_AT(page1, listBoldFont, 1266);
GVX_ARCHCD_AT(page1, headingStrip, 1312);
GVX_ARCHCD_AT(page2, buttonLeft, 1374);
GVX_ARCHCD_AT(page2, textFont, 1378);
GVX_ARCHCD_AT(page2, button1Bottom, 1424);
GVX_ARCHCD_AT(page2, resultTop, 1430);
GVX_ARCHCD_AT(page2, resultOffset, 1438);
GVX_ARCHCD_AT(page2, resultFont, 1440);
GVX_ARCHCD_AT(page2, resultColours, 1486);
GVX_ARCHCD_AT(page3, buttonLeft, 1572);
GVX_ARCHCD_AT(page3, extraButtonBottom, 1622);
GVX_ARCHCD_AT(page3, listBottomButton1, 1636);
GVX_ARCHCD_AT(page3, rest.listFont, 1638);
GVX_ARCHCD_AT(page3, rest.listColours, 1684);
GVX_ARCHCD_AT(page3, rest.listBoldFont, 1708);
GVX_ARCHCD_AT(page3, rest.headingStrip, 1754);
GVX_ARCHCD_AT(page3, rest.search, 1766);
GVX_ARCHCD_AT(page3, rest.searchFont, 1776);
GVX_ARCHCD_AT(page3, rest.spare, 1822);
GVX_ARCHCD_AT(page3, rest.hitIconGap, 1826);
GVX_ARCHCD_AT(page4Layout1, buttonLeft, 1878);
GVX_ARCHCD_AT(page4Layout1, textFont, 1882);
GVX_ARCHCD_AT(page4Layout1, button1Bottom, 1928);
GVX_ARCHCD_AT(page4Layout1, listBottomButton1, 1940);
GVX_ARCHCD_AT(page4Layout1, rest.listFont, 1942);
GVX_ARCHCD_AT(page4Layout1, rest.listColours, 1988);
GVX_ARCHCD_AT(page4Layout1, rest.listBoldFont, 2012);
GVX_ARCHCD_AT(page4Layout1, rest.headingStrip, 2058);
GVX_ARCHCD_AT(page4Layout1, rest.search, 2070);
GVX_ARCHCD_AT(page4Layout1, rest.searchFont, 2080);
GVX_ARCHCD_AT(page4Layout1, rest.hitIconGap, 2130);
GVX_ARCHCD_AT(page4Layout3, buttonLeft, 2182);
GVX_ARCHCD_AT(page4Layout3, textFont, 2186);
GVX_ARCHCD_AT(page4Layout3, button2Bottom, 2232);
GVX_ARCHCD_AT(page4Layout3, listBottom, 2240);
GVX_ARCHCD_AT(page4Layout3, listFont, 2242);
GVX_ARCHCD_AT(page4Layout3, listColours, 2288);
GVX_ARCHCD_AT(page4Layout3, search, 2312);
GVX_ARCHCD_AT(page4Layout3, searchFont, 2322);
GVX_ARCHCD_AT(page4Layout3, hitIconGap, 2372);
GVX_ARCHCD_AT(page4Layout3, listBoldFont, 2374);
GVX_ARCHCD_AT(page4Layout3, headingStrip, 2420);
GVX_ARCHCD_AT(page4Layout2, imageTop, 2482);
GVX_ARCHCD_AT(page4Layout2, captionBottom, 2490);
GVX_ARCHCD_AT(page4Layout2, boldFont, 2492);
GVX_ARCHCD_AT(page4Layout2, imageButtonsRight, 2538);
GVX_ARCHCD_AT(page4Layout2, textFont, 2544);
GVX_ARCHCD_AT(page4Layout2, button2Bottom, 2592);
#undef GVX_ARCHCD_AT

// The position in this array is the row number given to ArchCDDesign_FontRow, so rows must not be
// reordered. Rows 0 and 4 are equal, yet both are needed to keep the numbering.
constexpr FontRow kFonts[kArchCDFontRows] = {
    font("Arial", 8, 400, 32),           font("Arial", 8, 700, 32),
    font("Times New Roman", 8, 700, 32), font("Times New Roman", 8, 400, 32),
    font("Arial", 8, 400, 32),           font("Courier New", 8, 400, 49),
};

constexpr FontRow kHeading14 = font("Times New Roman", 14, 700, 16);
constexpr FontRow kArial = font("Arial", 8, 400, 32);
constexpr FontRow kArialBold = font("Arial", 8, 700, 32);
constexpr FontRow kCourier = font("Courier New", 8, 400, 49);
constexpr ListAndSearch kListAndSearch{kArial, kListColours, kArialBold, kHeadingStrip, kSearchRow,
                                       kArial, le16(142),    le16(5),    le16(5)};

// Designs 0 and 2 share their pieces and their insets, as do designs 1 and 3; design 3 differs
// from 1 in two values only.
constexpr Design design(int d) {
  const bool even = d % 2 == 0;
  // Chooses by parity alone, so designs 0 and 2 come out byte for byte the same. What sets design
  // 3 apart from design 1 is tested with d == 3 instead.
  const auto pick = [even](int even_value, int odd_value) {
    return le16(even ? even_value : odd_value);
  };
  Design x{};
  // k runs from 0 but the names count from 1: frame256[0] is "GVXBmpKSQ2561" in an even design and
  // "GVXBmpVU2561" in an odd one. The 16 set is the same in all four designs.
  for (int k = 0; k < 9; ++k) {
    x.head.frame16[k] = name("GVXBmpVU16", k + 1);
    x.head.frame256[k] = name(even ? "GVXBmpKSQ256" : "GVXBmpVU256", k + 1);
  }
  x.head.tabFront16 = name("GVXBmpKSTopTab");
  x.head.tab16 = name("GVXBmpKSTab");
  x.head.tabFront256 = name(even ? "GVXBmpKSQTopTab" : "GVXBmpVUTopTab");
  x.head.tab256 = name(even ? "GVXBmpKSQTab" : "GVXBmpVUTab");
  x.head.tabMask = name("GVXBmpKSQMask");
  x.head.tabInsetRight = le16(49);
  x.head.tabTopFront0 = le16(6);
  x.head.tabStep = le16(6);
  x.head.tabMinOverlap = le16(17);
  x.head.tabTextInset = le16(2);
  x.head.tabTopSlant = le16(10);
  x.head.tabBottomSlant = le16(10);
  x.head.spare934 = le16(20);
  x.head.tabBottomReserve = le16(30);
  x.head.tabTopOther = le16(18);
  x.head.titleTop = le16(10);
  x.head.titleLeft = le16(34);
  x.head.titleFont = kHeading14;
  x.head.searchButtonTop = le16(10);
  x.head.searchButtonRight = le16(62);
  x.head.hitIcon = name("GVXBmpKSHitIcon");

  // These lists are positional and most neighbours are plain Le16 values, so two swapped numbers
  // still compile and pass the offset checks. Compare with the member order of the struct when
  // changing one.
  x.page1 = {le16(32), le16(34), kHeading14,   le16(34),   pick(72, 58), le16(13), le16(54),
             kArial,   le16(34), pick(52, 41), kArial,     le16(77),     le16(34), pick(68, 62),
             le16(72), kCourier, kListColours, kArialBold, kHeadingStrip};
  x.page2 = {le16(32),
             le16(34),
             kHeading14,
             le16(34),
             le16(65),
             kArial,
             le16(68),
             le16(41),
             le16(4),
             pick(95, 93),
             pick(108, 34),
             pick(143, 62),
             pick(124, 78),
             pick(0, 28),
             kArial,
             {le32(kWhite), le32(kWhite), le32(kBlack), le32(kBlack), le32(kBlack), le32(kWhite),
              le32(kBlack), le32(kBlack), le32(kWhite)}};
  x.page3 = {
      le16(32),      le16(34), kHeading14, le16(34), le16(65), kArial,   le16(95),
      le16(68),      le16(41), le16(0),    le16(82), le16(34), le16(62), le16(d == 3 ? 113 : 86),
      kListAndSearch};
  // Shared by layouts 1 and 3 of page 4: 14 points in designs 0 and 2, 10 points in 1 and 3.
  const FontRow heading = font("Times New Roman", even ? 14 : 10, 700, 16);
  x.page4Layout1 = {le16(32), le16(34), heading,       le16(34),      le16(65),
                    kArial,   le16(68), le16(41),      le16(0),       le16(82),
                    le16(34), le16(62), pick(106, 86), kListAndSearch};
  x.page4Layout3 = {le16(32), le16(34),  heading,  le16(34), le16(65),   kArial,       le16(41),
                    le16(77), le16(34),  le16(62), le16(92), kCourier,   kListColours, kSearchRow,
                    kArial,   le16(142), le16(5),  le16(5),  kArialBold, kHeadingStrip};
  // The heading doesn't use the shared one above because design 1 differs: it has 10 points in
  // layouts 1 and 3 but 14 here. Only design 3 has 10 in all three.
  x.page4Layout2 = {le16(32), le16(34), font("Times New Roman", d == 3 ? 10 : 14, 700, 16),
                    le16(68), le16(34), le16(92),
                    le16(62), le16(76), kArialBold,
                    le16(62), le16(34), le16(79),
                    kArial,   le16(68), le16(41)};
  return x;
}

// The argument must equal the array index, since ArchCDDesign_Get finds a design by its position.
constexpr Design kDesigns[kArchCDDesigns] = {design(0), design(1), design(2), design(3)};
// 6 rows of 46 bytes, and below 4 designs of 2,594: no padding between the elements, so stepping
// by the fixed strides lands on each one.
static_assert(sizeof kFonts == 276);
static_assert(sizeof kDesigns == 10376);

}  // namespace

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header is what makes these two pointers visible elsewhere.
const unsigned char* const ArchCDFontTable = reinterpret_cast<const unsigned char*>(kFonts);
const unsigned char* const ArchCDDesignTable = reinterpret_cast<const unsigned char*>(kDesigns);

const unsigned char* ArchCDDesign_FontRow(std::uint16_t row) {
  // Row 2 starts at byte 92. A caller must test for null before passing the result to
  // ArchCDDesign_CreateFont, which reads from it at once.
  return row < kArchCDFontRows ? ArchCDFontTable + row * kArchCDFontRowSize : nullptr;
}

const unsigned char* ArchCDDesign_Get(std::uint16_t design) {
  // Design 3 starts at 3 * 2594 = 7782. The index isn't checked here; a number returned by
  // ArchCDDesign_Clamp is within range.
  return ArchCDDesignTable + std::size_t{design} * kArchCDDesignSize;
}

void ArchCDDesign_Copy(std::uint16_t design, unsigned char* out) {
  // The caller provides out with room for the full kArchCDDesignSize bytes.
  std::memcpy(out, ArchCDDesign_Get(design), kArchCDDesignSize);
}

std::uint16_t ArchCDDesign_Clamp(std::uint32_t number) {
  // A 32-bit item is signed on the CD: a negative design is no design, the first one.
  const auto value = static_cast<std::int32_t>(number);
  // Must come before the upper limit is applied: 0xFFFFFFFF is -1 here and gives 0, whereas
  // compared as unsigned it would give 3.
  if (value < 0) return 0;
  // The count is made an int so that the comparison stays signed; 7 gives 3, and 2 stays 2.
  return static_cast<std::uint16_t>(value > int{kArchCDDesigns} - 1 ? kArchCDDesigns - 1 : value);
}

HFONT ArchCDDesign_CreateFont(HDC dc, const unsigned char* row) {
  FontPoints points{};
  std::memcpy(points.face, row + kArchCDFontFace, sizeof points.face);
  // Ends the name even if the row's bytes fill the whole field without a zero.
  points.face[sizeof points.face - 1] = 0;
  points.points = static_cast<std::int16_t>(Le_Get16(row, kArchCDFontSize));
  points.weight = static_cast<std::int16_t>(Le_Get16(row, kArchCDFontWeight));
  // Reads one byte of the two-byte field, which is its low byte because the table is
  // little-endian: 49 is stored as 31 00 and read as 49.
  points.pitch_and_family = Le_Get8(row, kArchCDFontPitchFamily);
  return Font_CreatePoints(dc, &points);
}
