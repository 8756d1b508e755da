/*
 * Turns the raw bytes of one display design into named values for the viewer. A KsLook wraps a
 * pointer to those bytes; head values are read straight from fixed offsets, while a pane's section
 * is decoded in one go from a row of the offset table below. The free functions at the end choose
 * the section: the current tab gives the pane kind, the record style refines it for the record
 * pane, and the record's own design supplies the bytes. Nothing is copied or cached here except a
 * decoded section, whose font pointers stay valid only as long as the design bytes do.
 */
#include "app/kithseekcd/viewer/ks_look.h"

#include <cstring>
#include <initializer_list>

#include "app/kithseekcd/viewer/archcd_design.h"
#include "platform/le_bytes.h"

namespace {

// Design offsets of the head fields these accessors add to archcd_design.h's.
constexpr std::size_t kTabTopFirst = kArchCDTabInsetRight + 2;
// The tab metrics are consecutive 16-bit values, hence the steps of 2. The assert below ties the
// end of the run, 18 + 2, to the window title, so a run of another length does not compile.
constexpr std::size_t kTabCascadeStep = kArchCDTabInsetRight + 4;
constexpr std::size_t kTabMinOverlap = kArchCDTabInsetRight + 6;
constexpr std::size_t kTabRightMargin = kArchCDTabInsetRight + 8;
constexpr std::size_t kTabBevelTop = kArchCDTabInsetRight + 10;
constexpr std::size_t kTabBevelBottom = kArchCDTabInsetRight + 12;
constexpr std::size_t kTabUnused = kArchCDTabInsetRight + 14;
constexpr std::size_t kTabBottomReserve = kArchCDTabInsetRight + 16;
constexpr std::size_t kTabTopOther = kArchCDTabInsetRight + 18;
static_assert(kTabTopOther + 2 == kArchCDTitleTop);

// Where each section keeps its fields, as design offsets; 0 where it has none. The sections are
// the design's page blocks in their order; every offset is checked at compile time in
// archcd_design.cpp's table source.
struct SectionOffsets {
  // The rows of kSections are filled by position, so the order of these members must match the
  // order of the numbers there.
  KsSectionKind kind;
  std::uint16_t titleY, titleX, titleFont;
  std::uint16_t buttonX, labelX, labelFont;
  std::uint16_t buttonBottom, button2Bottom, copyButtonBottom;
  std::uint16_t listTop, listLeft, listRight, listBottom, listGap, listFont;
  std::uint16_t listColours, listColourCount, boldFont, stripColours;
  // A run member holds only the offset of its first metric; the others follow at steps of 2. In
  // the entry row bar is 1766, so captionGap is at 1774 and the caption font follows at 1776.
  std::uint16_t bar;  // barHeight, barHeightHits, entryX, barMargin, captionGap
  std::uint16_t captionFont;
  std::uint16_t barRight;  // barRight, captionRightGap, barGap
  std::uint16_t viewer;    // viewerTop, viewerLeft, viewerBottom, viewerRight, captionBottom
  std::uint16_t buttonRowRight;
  std::uint16_t bottomText;  // bottomTextX, bottomTextY
  std::uint16_t textFont;
  // The count must not exceed 4, the size of KsLookSection::unused.
  std::uint16_t unused, unusedCount;  // consecutive metrics without a use
};

// Offsets can be checked by adding sizes: 2 bytes for a metric, 4 for a colour, 46 for a font. In
// the entry row 6 colours from 1684 end at 1708, where the bold font starts, and 1708 + 46 = 1754
// is the first strip colour. A colour count must not exceed 9, the size of
// KsLookSection::listColours.
constexpr SectionOffsets kSections[] = {
    // The index pane.
    {KsSectionKind::kIndex,
     1034,
     1036,
     1038,
     0,
     0,
     0,
     0,
     0,
     0,
     1188,
     1190,
     1192,
     1194,
     0,
     1196,
     1242,
     6,
     1266,
     1312,
     0,
     1092,
     0,
     0,
     0,
     1138,
     1142,
     1084,
     4},
    // The volume pane.
    {KsSectionKind::kVolume,
     1324,
     1326,
     1328,
     1374,
     1376,
     1378,
     1424,
     1426,
     0,
     1430,
     1432,
     1434,
     1436,
     1438,
     1440,
     1486,
     9,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     1428,
     1},
    // The entry pane.
    {KsSectionKind::kEntry,
     1522,
     1524,
     1526,
     1572,
     1574,
     1576,
     1624,
     1626,
     1622,
     1630,
     1632,
     1634,
     1636,
     1628,
     1638,
     1684,
     6,
     1708,
     1754,
     1766,
     1776,
     1822,
     0,
     0,
     0,
     0,
     0,
     0},
    // The record pane of style 1.
    {KsSectionKind::kRecordList,
     1828,
     1830,
     1832,
     1878,
     1880,
     1882,
     1928,
     1930,
     0,
     1934,
     1936,
     1938,
     1940,
     1932,
     1942,
     1988,
     6,
     2012,
     2058,
     2070,
     2080,
     2126,
     0,
     0,
     0,
     0,
     0,
     0},
    // The record pane of style 3.
    {KsSectionKind::kRecordPlain,
     2132,
     2134,
     2136,
     2182,
     2184,
     2186,
     0,
     2232,
     0,
     2234,
     2236,
     2238,
     2240,
     0,
     2242,
     2288,
     6,
     2374,
     2420,
     2312,
     2322,
     2368,
     0,
     0,
     0,
     0,
     0,
     0},
    // The record pane of style 2, page images.
    {KsSectionKind::kRecordImages,
     2432,
     2434,
     2436,
     2540,
     0,
     2544,
     2590,
     2592,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     2492,
     0,
     0,
     0,
     0,
     2482,
     2538,
     0,
     0,
     2542,
     1},
};
// Each page starts with its section's titleY, so a page that moves in archcd_design.h stops the
// build here instead of shifting every metric read from it.
static_assert(kArchCDPage1 == 1034 && kArchCDPage2 == 1324 && kArchCDPage3 == 1522 &&
              kArchCDPage4Layout1 == 1828 && kArchCDPage4Layout3 == 2132 &&
              kArchCDPage4Layout2 == 2432);

// Zero can mean absent because the sections start at 1034, behind the head. Stored metrics are
// signed: the bytes FF FF read as -1.
int read16(const unsigned char* design, std::size_t at) {
  return at == 0 ? kKsLookAbsent : static_cast<std::int16_t>(Le_Get16(design, at));
}
// Consecutive metrics from `at` into the fields, when the section has them (at is not 0).
void read_run(const unsigned char* design, std::size_t at, std::initializer_list<int*> fields) {
  // The fields of an absent run keep the kKsLookAbsent they were initialised with.
  if (at == 0) return;
  for (int* field : fields) {
    *field = read16(design, at);
    at += 2;
  }
}
// The result points into the design itself, so it must not be freed or used after the design is
// gone.
const unsigned char* font_at(const unsigned char* design, std::size_t at) {
  return at == 0 ? nullptr : design + at;
}

}  // namespace

KsLook KsLook::Of(const KsViewRecord* record) {
  return KsLook(record != nullptr && record->look != nullptr ? record->look : ArchCDDesign_Get(0));
}

// Unlike read16 this has no absent case: the head fields are there in every design, so the offset
// is used as it is.
int KsLook::metric(std::size_t at) const {
  return static_cast<std::int16_t>(Le_Get16(design_, at));
}

// The names stand in slots of kArchCDNameSize bytes, so tile 3 begins three slots after tile 0.
// The caller must keep tile within 0-8; it is not checked here.
const char* KsLook::frameBitmap16(int tile) const {
  return reinterpret_cast<const char*>(design_ + kArchCDFrame16 + kArchCDNameSize * tile);
}
const char* KsLook::frameBitmap256(int tile) const {
  return reinterpret_cast<const char*>(design_ + kArchCDFrame256 + kArchCDNameSize * tile);
}
const char* KsLook::topTabBitmap16() const {
  return reinterpret_cast<const char*>(design_ + kArchCDTabFront16);
}
const char* KsLook::tabBitmap16() const {
  return reinterpret_cast<const char*>(design_ + kArchCDTab16);
}
const char* KsLook::topTabBitmap256() const {
  return reinterpret_cast<const char*>(design_ + kArchCDTabFront256);
}
const char* KsLook::tabBitmap256() const {
  return reinterpret_cast<const char*>(design_ + kArchCDTab256);
}
const char* KsLook::tabMaskBitmap() const {
  return reinterpret_cast<const char*>(design_ + kArchCDTabMask);
}
const char* KsLook::hitIconBitmap() const {
  return reinterpret_cast<const char*>(design_ + kArchCDHitIcon);
}

int KsLook::tabColumnInset() const { return metric(kArchCDTabInsetRight); }
int KsLook::tabTopFirst() const { return metric(kTabTopFirst); }
int KsLook::tabCascadeStep() const { return metric(kTabCascadeStep); }
int KsLook::tabMinOverlap() const { return metric(kTabMinOverlap); }
int KsLook::tabRightMargin() const { return metric(kTabRightMargin); }
int KsLook::tabBevelTop() const { return metric(kTabBevelTop); }
int KsLook::tabBevelBottom() const { return metric(kTabBevelBottom); }
int KsLook::tabUnusedMetric() const { return metric(kTabUnused); }
int KsLook::tabBottomReserve() const { return metric(kTabBottomReserve); }
int KsLook::tabTopOther() const { return metric(kTabTopOther); }
int KsLook::windowTitleY() const { return metric(kArchCDTitleTop); }
int KsLook::windowTitleX() const { return metric(kArchCDTitleLeft); }
// A font comes back as its specification bytes, to be handed to KsFontSpec_Read or
// KsFontSpec_Create.
const unsigned char* KsLook::windowTitleFont() const { return design_ + kArchCDTitleFont; }
int KsLook::searchButtonTop() const { return metric(kArchCDSearchButtonTop); }
int KsLook::searchButtonRight() const { return metric(kArchCDSearchButtonRight); }

// Starts with every field absent and overwrites them from the matching row. kNone has no row, so
// it returns those defaults: null fonts, no colours and all metrics kKsLookAbsent.
KsLookSection KsLook::section(KsSectionKind kind) const {
  KsLookSection s;
  for (const SectionOffsets& o : kSections) {
    // Each kind has one row, so at most one pass gets beyond this test and the loop needs no
    // break.
    if (o.kind != kind) continue;
    const unsigned char* d = design_;
    s.kind = kind;
    s.titleY = read16(d, o.titleY);
    s.titleX = read16(d, o.titleX);
    s.titleFont = font_at(d, o.titleFont);
    s.buttonX = read16(d, o.buttonX);
    s.labelX = read16(d, o.labelX);
    s.labelFont = font_at(d, o.labelFont);
    s.buttonBottom = read16(d, o.buttonBottom);
    s.button2Bottom = read16(d, o.button2Bottom);
    s.copyButtonBottom = read16(d, o.copyButtonBottom);
    s.listTop = read16(d, o.listTop);
    s.listLeft = read16(d, o.listLeft);
    s.listRight = read16(d, o.listRight);
    s.listBottom = read16(d, o.listBottom);
    s.listGap = read16(d, o.listGap);
    s.listFont = font_at(d, o.listFont);
    s.listColourCount = o.listColourCount;
    // Colours take four bytes each: in the entry pane colour 0 is at 1684 and the last, k = 5, at
    // 1704.
    for (int k = 0; k < o.listColourCount; ++k)
      s.listColours[k] = Le_Get32(d, o.listColours + 4 * k);
    s.boldFont = font_at(d, o.boldFont);
    // Strip colours come as a set of three or not at all. Without them the count stays 0, which
    // tells them apart from colours stored as 0.
    if (o.stripColours != 0) {
      s.stripColourCount = 3;
      for (int k = 0; k < 3; ++k) s.stripColours[k] = Le_Get32(d, o.stripColours + 4 * k);
    }
    // The pointers must stand in the order the metrics have in the design, as read_run pairs them
    // by position alone.
    read_run(d, o.bar, {&s.barHeight, &s.barHeightHits, &s.entryX, &s.barMargin, &s.captionGap});
    s.captionFont = font_at(d, o.captionFont);
    read_run(d, o.barRight, {&s.barRight, &s.captionRightGap, &s.barGap});
    read_run(d, o.viewer,
             {&s.viewerTop, &s.viewerLeft, &s.viewerBottom, &s.viewerRight, &s.captionBottom});
    s.buttonRowRight = read16(d, o.buttonRowRight);
    read_run(d, o.bottomText, {&s.bottomTextX, &s.bottomTextY});
    s.textFont = font_at(d, o.textFont);
    for (int k = 0; k < o.unusedCount; ++k) s.unused[k] = read16(d, o.unused + 2 * k);
  }
  return s;
}

// Copies the specification out, so the result does not depend on the design bytes afterwards.
KsFontSpec KsFontSpec_Read(const unsigned char* spec) {
  KsFontSpec f{};
  std::memcpy(f.face, spec + kArchCDFontFace, sizeof f.face);
  // A stored name may fill all 40 bytes without a terminator; the last byte is given up to make
  // the face a proper C string.
  f.face[sizeof f.face - 1] = 0;
  f.size = static_cast<std::int16_t>(Le_Get16(spec, kArchCDFontSize));
  f.weight = static_cast<std::int16_t>(Le_Get16(spec, kArchCDFontWeight));
  f.pitchFamily = static_cast<std::int16_t>(Le_Get16(spec, kArchCDFontPitchFamily));
  return f;
}

HFONT KsFontSpec_Create(HDC dc, const unsigned char* spec) {
  return ArchCDDesign_CreateFont(dc, spec);
}

std::int32_t KsLook_CurrentPane(const KsViewRecord* record) {
  // curTab is checked against the array size as well as the count, so a count above kKsMaxTabs
  // cannot lead the read past the tabs.
  if (record->curTab < 0 || record->curTab >= record->tabCount || record->curTab >= kKsMaxTabs) {
    return 0;
  }
  return record->tabs[record->curTab].kind;
}

KsSectionKind KsLook_CurrentKind(const KsViewRecord* record) {
  switch (KsLook_CurrentPane(record)) {
    case kKsPaneIndex:
      return KsSectionKind::kIndex;
    case kKsPaneVolume:
      return KsSectionKind::kVolume;
    case kKsPaneEntry:
      return KsSectionKind::kEntry;
    case kKsPaneRecord:
      // The record pane is the one kind that needs a second choice, since its layout differs by
      // record style.
      switch (record->recordStyle) {
        case 1:
          return KsSectionKind::kRecordList;
        case kAdbStylePageImages:
          return KsSectionKind::kRecordImages;
        case 3:
          return KsSectionKind::kRecordPlain;
        default:
          return KsSectionKind::kEntry;
      }
    default:
      return KsSectionKind::kNone;
  }
}

// The whole section is decoded again on each call, so keep the result when several fields are
// needed. The record must not be null here, although KsLook::Of accepts that, because choosing the
// kind reads its tabs.
KsLookSection KsLook_Current(const KsViewRecord* record) {
  return KsLook::Of(record).section(KsLook_CurrentKind(record));
}
