// The viewer's look, read by name: `KsLook` is one design of the display-design table
// (archcd_design.h), the row a CD chose, and `KsFontSpec` one of its font specifications. The
// table stays bytes; these accessors only name its fields as the viewer's layout, tab strip, text
// drawing and hit bar use them, so every reader goes through the same offsets.
//
// A design holds a head (frame and tab pictures, tab metrics, window title, Search button) and
// one section for each pane: the index, volume and entry panes, and the record pane in each of
// its record styles (1 list, 2 page images, 3 list without the first button row). A field a
// section does not carry reads as kKsLookAbsent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "platform/win/gdi_types.h"

constexpr int kKsLookAbsent = -32768;

struct KsFontSpec {
  char face[40];
  std::int16_t size;  // points
  std::int16_t weight;
  std::int16_t pitchFamily;
};

// The sections of a design.
enum class KsSectionKind {
  kNone,
  kIndex,
  kVolume,
  kEntry,
  kRecordList,
  kRecordImages,
  kRecordPlain
};

// One section decoded: metrics in pixels, fonts as the bytes of their specifications (null when
// absent), colours as program colour indexes.
struct KsLookSection {
  KsSectionKind kind = KsSectionKind::kNone;
  int titleY = kKsLookAbsent, titleX = kKsLookAbsent;
  int buttonX = kKsLookAbsent, labelX = kKsLookAbsent;
  int buttonBottom = kKsLookAbsent, button2Bottom = kKsLookAbsent, copyButtonBottom = kKsLookAbsent;
  int listTop = kKsLookAbsent, listLeft = kKsLookAbsent, listRight = kKsLookAbsent,
      listBottom = kKsLookAbsent, listGap = kKsLookAbsent;
  int barHeight = kKsLookAbsent, barHeightHits = kKsLookAbsent, entryX = kKsLookAbsent,
      barMargin = kKsLookAbsent, captionGap = kKsLookAbsent;
  int barRight = kKsLookAbsent, captionRightGap = kKsLookAbsent, barGap = kKsLookAbsent;
  int viewerTop = kKsLookAbsent, viewerLeft = kKsLookAbsent, viewerBottom = kKsLookAbsent,
      viewerRight = kKsLookAbsent, captionBottom = kKsLookAbsent, buttonRowRight = kKsLookAbsent;
  int bottomTextX = kKsLookAbsent, bottomTextY = kKsLookAbsent;
  // Metrics the table carries for which the viewer has no use.
  int unused[4] = {kKsLookAbsent, kKsLookAbsent, kKsLookAbsent, kKsLookAbsent};
  const unsigned char* titleFont = nullptr;
  const unsigned char* labelFont = nullptr;
  const unsigned char* captionFont = nullptr;
  const unsigned char* textFont = nullptr;
  const unsigned char* listFont = nullptr;
  const unsigned char* boldFont = nullptr;
  std::uint32_t listColours[9] = {};
  int listColourCount = 0;
  std::uint32_t stripColours[3] = {};
  int stripColourCount = 0;
};

class KsLook {
 public:
  explicit KsLook(const unsigned char* design) : design_(design) {}
  // The record's look; design 0 before a CD chose one.
  static KsLook Of(const KsViewRecord* record);
  const unsigned char* bytes() const { return design_; }

  // Bitmap names.
  const char* frameBitmap16(int tile) const;   // tile 0-8
  const char* frameBitmap256(int tile) const;  // tile 0-8
  const char* topTabBitmap16() const;
  const char* tabBitmap16() const;
  const char* topTabBitmap256() const;
  const char* tabBitmap256() const;
  const char* tabMaskBitmap() const;
  const char* hitIconBitmap() const;

  // The tab strip and the window header.
  int tabColumnInset() const;
  int tabTopFirst() const;
  int tabCascadeStep() const;
  int tabMinOverlap() const;
  int tabRightMargin() const;
  int tabBevelTop() const;
  int tabBevelBottom() const;
  int tabUnusedMetric() const;
  int tabBottomReserve() const;
  int tabTopOther() const;
  int windowTitleY() const;
  int windowTitleX() const;
  const unsigned char* windowTitleFont() const;
  int searchButtonTop() const;
  int searchButtonRight() const;

  KsLookSection section(KsSectionKind kind) const;

 private:
  int metric(std::size_t at) const;
  const unsigned char* design_;
};

KsFontSpec KsFontSpec_Read(const unsigned char* spec);
// A font made from a specification for the device context (the shell's point-size fonts).
HFONT KsFontSpec_Create(HDC dc, const unsigned char* spec);

// The section of the current pane: the current tab's pane kind chooses the index, volume or
// entry section, and the record pane the one of its record style. Record style 4 (tree
// documents) has no section of its own and is laid out by the entry section, as is a record pane
// of no known style. kNone when the current tab has no pane (no CD yet).
KsSectionKind KsLook_CurrentKind(const KsViewRecord* record);
KsLookSection KsLook_Current(const KsViewRecord* record);
// The pane kind behind the current tab, 0 when none.
std::int32_t KsLook_CurrentPane(const KsViewRecord* record);
